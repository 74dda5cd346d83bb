/*
 * Times a whole export and, one at a time, the objects of the project's first track, and writes
 * the results as text. The start call reads the setting and resets the shared state, the frame
 * call is made with each position, and the end call writes the total and switches logging off.
 * With g_on false the frame and end calls do nothing. The state is file-wide and has no lock, so
 * it serves one export at a time.
 */
#include "Formate/ExportPerformanceLog.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

bool g_on = false;
std::chrono::steady_clock::time_point g_start;
uint32_t g_objects = 0;
const PlayListEntry* g_timed = nullptr;
std::chrono::steady_clock::time_point g_timedStart;

// Whole seconds only, the rest is dropped: 3725999 ms gives 3725 s and prints as 01:02:05.
std::string Clock(int64_t ms) {
    char text[32];
    const int64_t s = ms / 1000;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return text;
}

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%d  %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

void Write(const std::string& line) {
    // The line goes through "%s" because it can hold project and object names, whose percent signs
    // must not be read as formats.
    GlobalLogPrintf(1, "%s", line.c_str());
    const std::string path = std::string(GetProgramFolder()) + "performance.log";
    // Opened for appending and closed again for each entry, so earlier runs stay in the file and
    // nothing waits in a buffer between entries.
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

int64_t MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// Samples to milliseconds: 96000 samples at pi_Periods 48000 give 2000. A rate of zero or less
// gives 0, which the callers also guard against when they divide.
int64_t LengthMs(const ProjektInfo* a, int64_t samples) {
    return a->pi_Periods > 0 ? samples * 1000 / a->pi_Periods : 0;
}

} // namespace

void StartBouncePerformanceLog(ProjektInfo* a) {
    g_on = a && CAppServices::ReadSettingInt("Special", "BouncingPerformanceLog", 0) != 0;
    if (!g_on)
        return;
    Write("\n" + std::string(102, '-') + "\nbounce performance logging of '" + std::string(a->pi_FileName) +
          "' started " + Now() + "\n");
    g_start = std::chrono::steady_clock::now();
    g_objects = 0;
    g_timed = nullptr;
}

void BouncePerformanceLogFrame(ProjektInfo* a, int64_t position) {
    if (!g_on || !a)
        return;
    const SampleInfo* first = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    if (!first)
        return;
    // Positions come in steps and may miss an object's exact edge, so a window of 1/25 second is
    // used: 1920 samples at 48000.
    const int64_t tolerance = a->pi_Periods / 25;
    for (auto* o = CountedListFirst<PlayListEntry>(first->si_PlayListEntryList); o; o = CountedListNext(o)) {
        // Only one object is timed at once; another that starts meanwhile is passed over.
        if (!g_timed && position >= o->ple_StartZeit && position < o->ple_StartZeit + tolerance) {
            g_timed = o;
            g_timedStart = std::chrono::steady_clock::now();
            char line[96];
            std::snprintf(line, sizeof line, "\n\tstarted obj #%03u @ position %s\n", ++g_objects,
                          Clock(LengthMs(a, position)).c_str());
            std::string text = line;
            // Lists what starts at exactly the same position on all tracks, the timed object
            // included.
            int track = 1;
            for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t;
                 t = CountedListNext(t), ++track)
                for (auto* other = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); other;
                     other = CountedListNext(other))
                    if (other->ple_StartZeit == o->ple_StartZeit) {
                        char row[96];
                        std::snprintf(row, sizeof row, "\t\ttrack %02d: '%s'\n", track, other->ple_Name);
                        text += row;
                    }
            // Ends the timing only for the object that began it, inside the last window before its
            // end. An object later in the list can then start within the same call.
            Write(text);
        } else if (g_timed == o && position >= o->ple_EndZeit - tolerance && position < o->ple_EndZeit) {
            const int64_t elapsed = MsSince(g_timedStart),
                          length = LengthMs(a, o->ple_EndZeit - o->ple_StartZeit);
            char line[192];
            // The factor is rendering time over object length: 5000 ms for a 10000 ms object
            // prints 0.50.
            std::snprintf(line, sizeof line,
                          "\tfinished\t\t\t\t\tduration: %s (%lld msec)  object length %lld ms (%.2f x RT)\n",
                          Clock(elapsed).c_str(), static_cast<long long>(elapsed),
                          static_cast<long long>(length), length ? double(elapsed) / double(length) : 0.0);
            Write(line);
            g_timed = nullptr;
        }
    }
}

void EndBouncePerformanceLog(ProjektInfo* a) {
    if (!g_on || !a)
        return;
    const int64_t elapsed = MsSince(g_start), length = LengthMs(a, a->pi_Size);
    char line[256];
    std::snprintf(
        line, sizeof line,
        "\nbounce performance logging properly closed: %s --- duration: %s (%lld msec)  proj length %lld ms "
        "(%.2f x RT)\n\n",
        Now().c_str(), Clock(elapsed).c_str(), static_cast<long long>(elapsed),
        static_cast<long long>(length), length ? double(elapsed) / double(length) : 0.0);
    Write(line);
    g_on = false;
}
