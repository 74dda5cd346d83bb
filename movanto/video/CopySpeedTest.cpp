/*
 * Measures how fast an arrangement renders by drawing a fixed stretch of it frame by frame against
 * the clock. RunCopySpeedTest does one run: it takes over the frame cache flags and the play
 * range, renders, puts both back and computes the figures. CompareCopyRoutines repeats that run
 * quietly for six memory copy methods and builds a table from them. The per-stage columns come
 * from counters registered through SetEnginePerformanceCounters; without them only the whole frame
 * time is filled in.
 */
#include "video/CopySpeedTest.h"

#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "frames/CacheMonitorMarks.h"
#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "model/Markers.h"
#include "model/ViewServices.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<const EnginePerformanceCounters*> g_counters{nullptr};

// Indexed by the number given to SetFastCopyMethod, so the order must match those numbers.
constexpr const char* kRowNames[] = {"ORVEL Intel:\t\t",       "AMD: \t\t\t",
                                     "memcpy(): \t\t",         "MMX NoCache 16: \t\t",
                                     "MMX NoCache 16 Pre: \t", "SSE C-Linux: \t\t"};

// The arrangement's START/END as they were, put back after the run.
class PlayRangeKeeper {
public:
    explicit PlayRangeKeeper(ProjektInfo* arrangement)
        : m_arrangement(arrangement), m_start(GetRangeStartPos(arrangement)),
          m_end(GetRangeEndPos(arrangement)) {}
    // A negative position means the marker was absent. With START absent and END at 5000, the
    // range is set to 0..5000 and the START marker is then deleted; with START at 300 and END
    // absent, it becomes 300..301 and the END marker goes.
    ~PlayRangeKeeper() {
        if (m_start >= 0 && m_end > m_start) {
            SetRangeMarkers(m_arrangement, m_start, m_end);
            return;
        }
        // A marker that was there goes back to its place; one made for the run goes again.
        const int32_t start = m_start >= 0 ? m_start : 0;
        SetRangeMarkers(m_arrangement, start, m_end > start ? m_end : start + 1);
        MarkerListEntry* startMarker = GetRangeStartMarker(m_arrangement);
        // END is found by way of START, so both are looked up before either is deleted.
        MarkerListEntry* endMarker = startMarker ? GetEndOfStart(m_arrangement, startMarker) : nullptr;
        if (m_end < 0 && endMarker)
            DeleteCursorEntry(m_arrangement, endMarker);
        if (m_start < 0 && startMarker)
            DeleteCursorEntry(m_arrangement, startMarker);
    }

private:
    ProjektInfo* m_arrangement;
    int32_t m_start, m_end;
};

} // namespace

void SetEnginePerformanceCounters(const EnginePerformanceCounters* counters) {
    g_counters.store(counters);
}

std::string FormatCopySpeedReport(const TCopySpeedResult& r) {
    char text[160];
    snprintf(text, sizeof(text), "Duration: %ld ms\nAverage per Frame %ld ms\nPercent Realtime %d",
             static_cast<long>(r.elapsedMs), static_cast<long>(r.averageMs), r.percentRealtime);
    return text;
}

// Returns quiet unchanged when it is nonzero or when there is nothing to run on; otherwise the
// answer of the report box. out may be null, and without an arrangement it receives an untouched
// default result.
int RunCopySpeedTest(ProjektInfo* arrangement, int32_t runIndex, int quiet, TCopySpeedResult* out) {
    TCopySpeedResult result;
    if (!arrangement || !SampleBase) {
        if (out)
            *out = result;
        return quiet;
    }
    SetCopySpeedTestRunning(true);
    const uint32_t savedFlags = SampleBase->sb_FrameCacheFlags;
    SampleBase->sb_FrameCacheFlags = FCF_BUSY;
    {
        // The inner block ends the keeper's life before the report appears, so the user's range is
        // already back while the box is open.
        PlayRangeKeeper range(arrangement);
        SetRangeMarkers(arrangement, 0, COPY_SPEED_TEST_SAMPLES);
        StartStatusProgress(0, COPY_SPEED_TEST_SAMPLES, IDS_COPY_SPEED_PROGRESS, 0, 0, PROGRESS_MODE_PLAIN);
        const DWORD start = timeGetTime();
        for (int32_t p = 0; p < COPY_SPEED_TEST_SAMPLES; p += COPY_SPEED_FRAME_SAMPLES) {
            // The high bit tells that Escape is down at this moment. The frames drawn so far still
            // count towards the averages.
            if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) {
                result.cancelled = true;
                break;
            }
            UpdateStatusProgress(p + runIndex * COPY_SPEED_TEST_SAMPLES, 0);
            DrawRealTimeBMPandAvi(arrangement, p, 0);
            UpdateCacheMonitor(-1);
            PurgeStaleInFrames(arrangement, p);
            TrimOutFrameCache(arrangement);
            ++result.frames;
        }
        // The unsigned subtraction stays correct when the millisecond timer wraps around during
        // the run.
        result.elapsedMs = static_cast<int64_t>(timeGetTime() - start);
        EndStatusProgress();
    }
    // Each rendered frame stands for 40 ms of play time.
    if (result.frames > 0) {
        result.averageMs = result.elapsedMs / result.frames;
        // Lower is faster: 50 frames in 1000 ms average 20 ms, and 1000 * 100 / (50 * 40) gives
        // 50, half the play time. Both divisions drop the fraction, and no frames leaves the
        // defaults.
        result.percentRealtime = static_cast<int32_t>(result.elapsedMs * 100 / (int64_t{result.frames} * 40));
    }
    if (out)
        *out = result;
    int answer = quiet;
    if (!quiet)
        answer = RequesterMessage(FormatCopySpeedReport(result).c_str());
    SampleBase->sb_FrameCacheFlags = savedFlags;
    SetCopySpeedTestRunning(false);
    return answer;
}

std::string CompareCopyRoutines(ProjektInfo* arrangement) {
    const EnginePerformanceCounters* counters = g_counters.load();
    const int32_t savedMethod = GetFastCopyMethod();
    std::string table = "memcpy\t\t\treader\t\tin cache\t\tengine\t\tout cache\t\tframe\t\t\n\n";
    for (int index = 0; index < 6; ++index) {
        // Cleared before each run so that a row holds the times of its own method only.
        if (counters && counters->reset)
            counters->reset();
        SetFastCopyMethod(index);
        TCopySpeedResult run;
        RunCopySpeedTest(arrangement, index, 1, &run);
        // Column order is that of the table heading: reader, in cache, engine, out cache, frame.
        // Columns not marked as measured print n/a, so a missing time is not mistaken for zero.
        double averages[5] = {0, 0, 0, 0, 0};
        bool measured[5] = {false, false, false, false, false};
        if (counters && counters->averages) {
            counters->averages(averages);
            for (bool& m : measured)
                m = true;
        } else if (run.frames > 0) {
            averages[4] = static_cast<double>(run.elapsedMs) / run.frames;
            measured[4] = true;
        }
        averages[1] /= 2.0; // the source cache is passed twice per frame
        std::string line = kRowNames[index];
        const char* separators[] = {"\t ", "\t ", "\t ", "\t ", "\n"};
        char cell[32];
        for (int c = 0; c < 5; ++c) {
            if (measured[c])
                snprintf(cell, sizeof(cell), "%6.3lf ms", averages[c]);
            else
                snprintf(cell, sizeof(cell), "   n/a   ");
            line += (c == 0 ? " " : "") + std::string(cell) + separators[c];
        }
        table += line;
    }
    // The copy method is a setting outside this function, so the one in use before the comparison
    // is put back before the table is shown.
    SetFastCopyMethod(savedMethod);
    RequesterMessageBox(table.c_str(), MB_OK, 0);
    return table;
}
