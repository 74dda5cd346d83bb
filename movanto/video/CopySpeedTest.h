// The measuring commands of the cache dialogs: render the first 40 seconds of the arrangement
// frame by frame (25 frames per second at 44100 Hz) and report the time per frame, once or for
// each of the six frame copy routines.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <string>

#define IDS_COPY_SPEED_PROGRESS 1544
#define COPY_SPEED_TEST_SAMPLES 1764000
#define COPY_SPEED_FRAME_SAMPLES 1764

// What a run measured.
struct TCopySpeedResult {
    int32_t frames = 0; // frames rendered (fewer after Escape)
    int64_t elapsedMs = 0;
    int64_t averageMs = 0;       // per rendered frame
    int32_t percentRealtime = 0; // of the play time of the rendered frames
    bool cancelled = false;
};

// The averages of the engine's five performance counters (reader, source cache, engine, output
// cache, frame) in milliseconds. The engine's diagnostics register them; without them the
// comparison shows its own time per frame as the frame column and "n/a" for the others.
struct EnginePerformanceCounters {
    void (*reset)();
    void (*averages)(double milliseconds[5]);
};
void SetEnginePerformanceCounters(const EnginePerformanceCounters* counters); // null: none

// Runs the test: sets the test flag and the cache flags word, sets the play range to the 40
// seconds and restores both afterwards. Escape ends the run early; the report covers the frames
// rendered. Unless quiet the report is shown and its answer returned; otherwise quiet is returned.
int RunCopySpeedTest(ProjektInfo* arrangement, int32_t runIndex, int quiet,
                     TCopySpeedResult* result = nullptr);
// "Duration: %ld ms\nAverage per Frame %ld ms\nPercent Realtime %d"
std::string FormatCopySpeedReport(const TCopySpeedResult& result);
// Document command 34308: the test once per copy routine, then the table in a message box (OK
// only). "MemCpyIndex" is restored. The table's text.
std::string CompareCopyRoutines(ProjektInfo* arrangement);
