// The offline tempo module: the one place where a whole wave project is time-stretched at once,
// with the algorithm its beat state calls for, and where the beats of a project are analysed
// into "Beat" markers. One static record; GUI thread, synchronous, with the status-bar progress
// (Escape clears the continue flag and the run reports a cancel apart from success).
#pragma once

#include "DspNew/BeatDetector.h"
#include "DspNew/TempoEstimate.h"

#include "project/Forward.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tempo {

// Results of the runs.
constexpr int32_t kNothingRan = 0;
constexpr int32_t kDone = 1;
constexpr int32_t kCancelled = -1;

// Most entries of the engine's beat array (a terminating source length follows).
constexpr int32_t kMaxBeatEntries = 15000;
// Most markers kept over a stretch.
constexpr int32_t kMaxSavedMarkers = 100000;
// Longest source (values) a beat grid is trusted on.
constexpr int64_t kMaxGridSource = 264600000;

struct SavedMarker {
    int32_t position, type;
    std::string name;
};

struct TempoModule {
    ProjektInfo* source = nullptr;
    ProjektInfo* target = nullptr;
    double factor = 1.0;
    int32_t settingsMode = 0;
    // The row of the stretch type.
    int32_t trackerMode = 0, sliceMode = 0, pitchAnalysis = 0, grainAlgorithm = 1, fadeShape = 0;
    float sensitivity = 50.0f;
    int32_t markRingSize = beats::kEngineRing;
    std::vector<int32_t> beatArray; // kMaxBeatEntries + 1 entries once configured
    std::vector<SavedMarker> saved;
    bool savedValid = false;
};

TempoModule& Module();

void InitTempoModule(ProjektInfo* source, ProjektInfo* target);
void ConfigureTempoModule(ProjektInfo* source, ProjektInfo* target, double factor, double pitchFactor,
                          int32_t type);
// Stretches every track of source into target by the row of the type (1 correlation, 2 phase
// vocoder, 3 beat-slice, 4 pitch-synchronous, 5 beat-slot, 6 as 1): kDone, kNothingRan (a target
// neither 16-bit nor of source's layout, no beats for a beat type) or kCancelled.
int32_t RunStretch(ProjektInfo* source, ProjektInfo* target, int32_t, int32_t, int32_t type);
int32_t RunBeatSyncStretch(ProjektInfo* source, ProjektInfo* target, int32_t, int32_t);
// Beat analysis of source: type 0 replaces the target's markers in [start, end] by "Beat"
// markers at the beats found (and at start and end), type 2 likewise. kDone or kCancelled; the
// busy and continue flags are reset on every exit.
int32_t AnalyseBeats(ProjektInfo* source, ProjektInfo* target, int32_t type, int32_t value,
                     const int32_t* start, const int32_t* end, int32_t limitType);
bool CheckMarkerGaps();
bool CheckBeatGrid(ProjektInfo* source, ProjektInfo* target, bool strict);
bool SaveMarkerPositions();
void RestoreBeatMarkers();
void AddBeatMarkerAt(int32_t position);
bool FillBeatArray();
void FreeAnalysisBuffers();

// The tempo command's order of algorithms for the stretch of source into target by the length
// factor (the hook of the wave tempo change): kDone, kNothingRan or kCancelled.
int32_t RunTempoCommand(ProjektInfo* source, ProjektInfo* destination, double factor);

// The beats of interleaved 16-bit-scale frames (mono or stereo) and their tempo, as the tempo
// search of the BPM tools runs it (sensitivity 48). False when cancelled.
struct BeatAnalysis {
    std::vector<int32_t> beats;
    beats::TempoResult tempo;
};
bool AnalyseFrames(const float* frames, int64_t count, bool mono, BeatAnalysis* out, bool progress);

// The stretch renderers on interleaved float frames (full scale 1.0), exposed for the tests:
// the beat-slice copies each segment between beats whole to its stretched place; the beat-slot
// stretches each segment to fill its place. outFrames frames; false when step (asked with the
// segment and the count) answers false.
using SegmentStep = std::function<bool(int32_t, int32_t)>;
bool RenderBeatSlice(const std::vector<float>& in, int32_t channels,
                     const std::vector<int32_t>& beatPositions, double factor, int64_t outFrames,
                     std::vector<float>* out, const SegmentStep& step = {});
bool RenderBeatSlot(const std::vector<float>& in, int32_t channels, int32_t rate,
                    const std::vector<int32_t>& beatPositions, double factor, int64_t outFrames,
                    std::vector<float>* out, const SegmentStep& step = {});

// Connects the wave tempo change to the module (start-up).
void RegisterTempoModuleServices();

} // namespace tempo
