/*
 * Turns Standard MIDI files into arrays of `MidiEvent` and writes such arrays back. Reading first
 * collects the tempo map and music length from meta events, then merges the tracks by tick into a
 * `MidiFileContent`. The two import functions copy that content into a `CoreAlloc` block held by a
 * project, together with its size. Export and the project files' writer share one writing routine,
 * which places events by `timeSeconds` at a single tempo. The last lines register both writers
 * during static initialization.
 */
#include "audio/MidiImportExport.h"

#include "audio/MidiFile.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "audio/MidiProjects.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/SaveLinks.h"
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <windows.h>

namespace {

// Deltas this large are taken as damage, not time.
constexpr uint32_t kMaxDelta = 0x78000000u;
// Stands in when a file or a project gives no positive division, which would otherwise be a
// divisor of zero or less in the tempo formulas.
constexpr int32_t kDefaultDivision = 384;
const char kSequencerText[] = "Movanto";

// A stretch of constant tempo. `startSeconds` sums up everything before it, so a lookup needs just
// one segment. Start ticks rise strictly and the first is 0.
struct TempoSegment {
    int64_t tick;
    double bpm;
    double secondsPerTick;
    double startSeconds;
};

double SecondsAt(const std::vector<TempoSegment>& map, int64_t tick) {
    // The segment with the largest start tick not after `tick`.
    size_t lo = 0, hi = map.size();
    // Segment `lo` starts at or before `tick`, and segment `hi`, if there is one, starts after it;
    // the search ends when they are neighbours.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (map[mid].tick <= tick)
            lo = mid;
        else
            hi = mid;
    }
    const TempoSegment& s = map[lo];
    return s.startSeconds + double(tick - s.tick) * s.secondsPerTick;
}

// Read position in one track: the event waiting to be merged and its absolute tick, summed from
// the deltas.
struct TrackCursor {
    int32_t track;
    int64_t tick;
    SmfEvent event;
    bool live;
};

// At the end of the track only `live` changes; the old event stays in the cursor, so callers must
// test `live` or the result first.
bool NextEvent(SmfFile* file, TrackCursor& c) {
    SmfEvent e;
    if (SmfReadEvents(file, c.track, &e, 1) != 1) {
        c.live = false;
        return false;
    }
    // The unsigned cast makes a negative delta huge, so it fails this test too. The event itself
    // is kept, at the tick of the one before it.
    if (uint32_t(e.delta) < kMaxDelta)
        c.tick += e.delta;
    c.event = e;
    return true;
}

} // namespace

bool IsMidiFileHeader(const void* bytes, size_t size) {
    const char* b = static_cast<const char*>(bytes);
    if (!b || size < 4)
        return false;
    if (std::memcmp(b, "MThd", 4) == 0)
        return true;
    // Bytes 4 to 7 hold the RIFF size and are not compared, so this form needs 12 bytes where
    // "MThd" needs 4.
    return size >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "RMID", 4) == 0;
}

bool ReadMidiFileEvents(const char* path, MidiFileContent& content) {
    // Clears what an earlier read left, so a failed open leaves an empty result with the default
    // values.
    content = MidiFileContent{};
    SmfFile* file = nullptr;
    int32_t format = 0;
    int32_t tracks = SmfOpen(&file, path, &format, 'r');
    if (tracks < 0)
        return false;
    if (tracks > kMaxMidiImportTracks)
        tracks = kMaxMidiImportTracks;
    int32_t division = SmfGetDivision(file);
    if (division <= 0)
        division = kDefaultDivision;
    content.division = division;
    // SMPTE timing counts ticks at a fixed rate; tempo events do not change it.
    const double smpteTicksPerSecond = SmfGetSmpteTicksPerSecond(file);

    // Tempo map from track 0; it grows with the file. Before the first tempo event the music runs
    // at 120 BPM; tempo events on one tick leave the last of them.
    std::vector<TempoSegment> map;
    // A segment at tick 0 must exist before any lookup: `SecondsAt` and `map.back()` below rely on
    // a map that is never empty.
    map.push_back({0, 120.0, 60.0 / (division * 120.0), 0.0});
    const uint8_t* data = nullptr;
    int32_t length = 0;
    // The bytes 07 A1 20 make 500000 microseconds per quarter, which is 120 BPM. Short data or a
    // zero value gives 0.0, which the loop below skips, so nothing is divided by zero.
    auto tempoOf = [&](const uint8_t* d, int32_t n) {
        const uint32_t micros = n >= 3 && d ? (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2] : 0;
        return micros ? 60000000.0 / micros : 0.0;
    };
    for (int32_t tick = tracks > 0 ? SmfReadMeta(file, 0, 0x51, &data, &length) : -1; tick >= 0;
         tick = SmfReadMeta(file, 0, 0x51, &data, &length)) {
        const double t = tempoOf(data, length);
        if (t <= 0.0)
            continue;
        // A tempo at tick 0 lands here and replaces the assumed 120 BPM. `startSeconds` can stay,
        // since it depends only on the segments before this one.
        if (tick <= map.back().tick) {
            map.back().bpm = t;
            map.back().secondsPerTick = 60.0 / (division * t);
        } else {
            // `SecondsAt` runs before the new segment is added, so its start time comes from the
            // tempos in force up to this tick.
            map.push_back({tick, t, 60.0 / (division * t), SecondsAt(map, tick)});
        }
    }
    // The tempo at tick 0. A file whose first tempo event comes later keeps 120 here.
    content.initialBpm = map.front().bpm;
    auto secondsOf = [&](int64_t tick) {
        return smpteTicksPerSecond > 0.0 ? double(tick) / smpteTicksPerSecond : SecondsAt(map, tick);
    };
    // Quarter notes: of the division, or for SMPTE timing of a quarter at 120 BPM.
    auto quartersOf = [&](int64_t tick) {
        // At 1000 SMPTE ticks per second, tick 3000 is 3 s, or 6 quarters of half a second each.
        return smpteTicksPerSecond > 0.0 ? double(tick) * 2.0 / smpteTicksPerSecond : double(tick) / division;
    };

    // Music length: end of the last track, or the last time signature of track 0.
    int64_t lengthTicks = tracks > 0 ? SmfReadMeta(file, tracks - 1, 0x2F, &data, &length) : -1;
    int64_t signatureTick = -1;
    for (int32_t t = tracks > 0 ? SmfReadMeta(file, 0, 0x58, &data, &length) : -1; t >= 0;
         t = SmfReadMeta(file, 0, 0x58, &data, &length))
        if (length == 4)
            signatureTick = t;
    // The signature wins even when it lies before the end of the track; events after it lengthen
    // the music again during the merge.
    if (signatureTick >= 0)
        lengthTicks = signatureTick;
    double quarters = lengthTicks > 0 ? quartersOf(lengthTicks) : 0.0;

    // Track names go to the trace log only.
    for (int32_t t = 1; t < tracks; ++t)
        while (SmfReadMeta(file, t, 0x03, &data, &length) >= 0)
            if (data)
                TraceLog("MIDI Name: %s\n", reinterpret_cast<const char*>(data));

    // Every track's events count, track 0's too; the numbers start at track 1 when track 0 is a
    // tempo track without events of its own.
    std::vector<TrackCursor> cursors;
    // Each cursor starts with its first event loaded. Tracks without events get no cursor, so
    // `cursors.front()` is track 0 only when that track has events.
    for (int32_t t = 0; t < tracks; ++t) {
        TrackCursor c{t, 0, {}, true};
        if (NextEvent(file, c))
            cursors.push_back(c);
    }
    const int32_t firstUsed = tracks > 1 && (cursors.empty() || cursors.front().track != 0) ? 1 : 0;
    // Merge: the smallest tick first, the lower track on equal ticks.
    std::vector<bool> used(size_t(tracks), false);
    content.events.reserve(cursors.size() * 64);
    for (;;) {
        TrackCursor* best = nullptr;
        // Cursors stand in track order and the comparison is strict, which settles ties. Within a
        // track the file order is kept.
        for (TrackCursor& c : cursors)
            if (c.live && (!best || c.tick < best->tick))
                best = &c;
        if (!best)
            break;
        MidiEvent m{};
        const double seconds = secondsOf(best->tick);
        // The nearest millisecond.
        const double ms = std::min(std::floor(seconds * 1000.0 + 0.5), 65535999.0);
        // Splitting after the rounding carries into the seconds: 1.9996 s becomes 2000 ms, stored
        // as 2 and 0, not 1 and 1000. The cap of 65535999 ms is the most the 16-bit seconds can
        // hold; `timeSeconds` keeps the exact time.
        m.seconds = uint16_t(ms / 1000.0);
        m.milliseconds = uint16_t(ms - double(m.seconds) * 1000.0);
        m.track = uint16_t(best->track - firstUsed);
        m.status = best->event.status;
        m.data1 = best->event.data1;
        m.data2 = best->event.data2;
        m.data3 = best->event.data3;
        m.timeSeconds = seconds;
        m.quarters = quartersOf(best->tick);
        if (m.quarters > quarters)
            quarters = m.quarters;
        // A note-on with velocity 0 means note-off in MIDI, so it is not counted.
        if ((m.status & 0xF0) == 0x90 && m.data2 > 0)
            ++content.noteCount;
        used[size_t(best->track)] = true;
        content.events.push_back(m);
        NextEvent(file, *best);
    }
    for (int32_t t = firstUsed; t < tracks; ++t)
        if (used[size_t(t)]) {
            // Gaps count towards `trackCount` but not `usedTracks`: with a tempo-only track 0 and
            // events on tracks 1 and 3, the results are 3 and 2.
            ++content.usedTracks;
            content.trackCount = t - firstUsed + 1;
        }
    content.quarterLength = quarters;
    SmfClose(&file);
    return true;
}

// Puts everything on track 0, so the events' `track` values are not written. The stored seconds
// and milliseconds serve only the log message. Without events the file still gets its tempo.
bool WriteMidiEventsFile(const char* path, const MidiEvent* events, int32_t count, int32_t division,
                         double bpm) {
    SmfFile* file = nullptr;
    int32_t format = 0;
    if (!path || SmfOpen(&file, path, &format, 'w') < 0)
        return false;
    if (bpm <= 0.0)
        bpm = 120.0;
    if (division <= 0)
        division = kDefaultDivision;
    const uint32_t micros = uint32_t(std::lround(60000000.0 / bpm));
    // Most significant byte first: 120 BPM is 500000, written as 07 A1 20.
    SmfEvent tempo{0, 0, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
    SmfWriteEvents(file, 0, &tempo, 1);
    SmfWriteMeta(file, 0, 0x7F, kSequencerText, 0);
    SmfSetDivision(file, division);
    // At 120 BPM and 384 ticks per quarter this is 0.768, so an event at 1.5 s lands on tick 1152.
    const double ticksPerMs = bpm * division / 60000.0;
    int64_t previous = 0;
    for (int32_t i = 0; events && i < count; ++i) {
        const MidiEvent& e = events[i];
        if (e.status == 0xFF)
            continue;
        // Rounded to the nearest tick: the time read back then lies within half a tick.
        const int64_t tick = std::llround(e.timeSeconds * 1000.0 * ticksPerMs);
        // Going back would need a negative delta. `previous` moves only with written events, so a
        // skipped one does not shift those after it.
        if (tick < previous) {
            char when[64] = {};
            const std::time_t now = std::time(nullptr);
            std::snprintf(when, sizeof when, "%s", std::asctime(std::localtime(&now)));
            // `asctime` ends its text with a newline, which would break the log line in two.
            when[std::strcspn(when, "\n")] = '\0';
            const uint32_t bytes = uint32_t(e.status) | (uint32_t(e.data1) << 8) | (uint32_t(e.data2) << 16) |
                                   (uint32_t(e.data3) << 24);
            const int32_t ms = int32_t(e.seconds) * 1000 + e.milliseconds;
            TraceLog("%s: ExportMidi: exported array not sorted, event %lx at %ld ticks / %ld ms", when,
                     bytes, int32_t(tick), ms);
            GlobalLogPrintf(5, "%s: ExportMidi: exported array not sorted, event %lx at %ld ticks / %ld ms",
                            when, bytes, int32_t(tick), ms);
            continue;
        }
        SmfEvent s{int32_t(tick - previous), e.status, e.data1, e.data2, e.data3};
        SmfWriteEvents(file, 0, &s, 1);
        previous = tick;
    }
    // The results of the single writes are not checked above, because closing reports a failure of
    // any of them.
    return SmfClose(&file);
}

namespace {
// The export's file dialog (title, filter) and its overwrite question with its two buttons.
constexpr UINT kExportTitleId = 402;
constexpr UINT kExportFilterId = 440;
constexpr UINT kOverwriteQuestionId = 1642;
constexpr UINT kOverwriteButtonId = 1643;
constexpr UINT kCancelButtonId = 1583;
} // namespace

// The project's name, folder and change count are touched only after a successful write with at
// least one event; each earlier exit leaves them alone.
int ExportMidi(const char* path, ProjektInfo* project, double bpm, int ask) {
    if (!project)
        return 0;
    char chosen[MAX_PATH] = {};
    if (!path || !*path) {
        // The file dialog proposes the project's name as a MIDI file.
        char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
        std::snprintf(folder, sizeof folder, "%s", project->pi_DirName);
        std::snprintf(name, sizeof name, "%s", project->pi_FileName);
        SetExtensionMID(name, true);
        if (!RunFileDialogID(chosen, kExportTitleId, folder, name, kExportFilterId, 0) || !chosen[0])
            return 0;
        path = chosen;
    }
    std::string target(path);
    const size_t slash = target.find_last_of('/');
    const size_t dot = target.find_last_of('.');
    // A dot before the last slash belongs to a folder: "my.songs/tune" gets the extension added,
    // while "tune.wav" becomes "tune.MID".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        target += ".MID";
    else
        target.replace(dot, std::string::npos, ".MID");
    if (ask && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::string text(LoadResString(kOverwriteQuestionId));
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, target);
        if (AskQuestion(text.c_str(), kOverwriteButtonId, kCancelButtonId, MB_ICONQUESTION) != 1)
            return 0;
    }
    const int32_t count = MidiEventCount(project);
    if (!WriteMidiEventsFile(target.c_str(), static_cast<const MidiEvent*>(project->pi_MidiArray), count,
                             project->pi_TicksPerBeat, bpm))
        return 0; // the project stays modified
    if (!count)
        return 0; // the file holds only the tempo
    SplitPathFolderFile(target.c_str(), project->pi_DirName, project->pi_FileName);
    project->pi_ChangeCount = 0;
    return 1;
}

// The old events are freed only after the new ones are read and copied, so a failure leaves the
// project unchanged. Times stay as the file gives them, without the tempo scaling of
// `ImportMidiFile`.
bool ImportMidiEventsInto(const char* path, ProjektInfo* project) {
    if (!project)
        return false;
    MidiFileContent content;
    if (!ReadMidiFileEvents(path, content))
        return false;
    const int64_t bytes = int64_t(content.events.size()) * int64_t(sizeof(MidiEvent));
    if (bytes > INT32_MAX)
        return false;
    void* block = nullptr;
    if (bytes > 0) {
        block = CoreAlloc(int32_t(bytes), MEMTYPE_MIDIARRAY);
        if (!block)
            return false;
        std::memcpy(block, content.events.data(), size_t(bytes));
    }
    // The block is freed with the size stored beside it, so `pi_MidiArray` and `pi_MidiArraySize`
    // must change together. A file without events leaves null and 0.
    if (project->pi_MidiArray)
        CoreFree(project->pi_MidiArray, project->pi_MidiArraySize, MEMTYPE_MIDIARRAY);
    project->pi_MidiArray = block;
    project->pi_MidiArraySize = int32_t(bytes);
    project->pi_TicksPerBeat = content.division;
    project->pi_BPM = content.initialBpm;
    return true;
}

ProjektInfo* ImportMidiFile(const char* path, ProjektInfo* arrangement, ProjektInfo* existing,
                            ProjektInfo** out, uint32_t* flags) {
    if (out)
        *out = nullptr;
    MidiFileContent content;
    if (!path || !ReadMidiFileEvents(path, content))
        return nullptr;
    const int32_t rate =
        arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetDefaultSampleRate();
    double factor = 1.0;
    if (!arrangement || !arrangement->pi_FrameWnd) {
        // A file at 90 BPM gives 0.75: its quarters of 0.667 s shrink to 0.5 s, the length of a
        // quarter at 120 BPM.
        factor = content.initialBpm / 120.0;
        if (arrangement && CountObjectsWithTempo(arrangement) == 0)
            arrangement->pi_BPM = content.initialBpm;
    }
    double lastSecond = 0.0;
    for (MidiEvent& e : content.events) {
        if (factor != 1.0) {
            e.timeSeconds *= factor;
            const double whole = std::floor(e.timeSeconds);
            // The split fields must follow the scaled time. `quarters` stays, since a change of
            // tempo does not move an event's musical position.
            e.seconds = uint16_t(std::min(whole, 65535.0));
            e.milliseconds = uint16_t(std::min(999.0, (e.timeSeconds - whole) * 1000.0));
        }
        lastSecond = std::max(lastSecond, double(e.seconds));
    }
    // The extra second covers the dropped fraction: a last event at 3.4 s gives 4 s.
    const double byEvents = (lastSecond + 1.0) * rate;
    // Rounded up to whole quarters: 7.2 quarters at 90 BPM with factor 0.75 give 8 * 60 / 90 *
    // 0.75 = 4 s. The longer of the two lengths is used.
    const double byMusic = std::ceil(content.quarterLength) * 60.0 / content.initialBpm * factor * rate;
    const double samples = std::min(std::max(byEvents, byMusic), double(INT32_MAX));
    const int64_t bytes = int64_t(content.events.size()) * int64_t(sizeof(MidiEvent));
    if (bytes > INT32_MAX)
        return nullptr;
    void* block = nullptr;
    if (bytes) {
        block = CoreAlloc(int32_t(bytes), MEMTYPE_MIDIARRAY);
        if (!block)
            return nullptr;
        std::memcpy(block, content.events.data(), size_t(bytes));
    }
    ProjektInfo* p = existing;
    if (!p) {
        char folder[MAX_PATH], name[MAX_PATH];
        SplitPathFolderFile(path, folder, name);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_Sample.sd_Flags = SI_MIDI;
        d.pd_Sample.sd_Length = int32_t(samples);
        d.pd_TrackCount = 1;
        d.pd_FileName = name;
        d.pd_Folder = folder;
        d.pd_CreationFlags = PD_CREATE_UNLISTED;
        d.pd_SampleRate = rate;
        d.pd_Tempo = content.initialBpm;
        p = NewProjekt(&d, NP_NO_MASTER | NP_NO_SUBSAMPLES);
        if (!p) {
            // No project has taken the block yet, so it must be freed here.
            if (block)
                CoreFree(block, int32_t(bytes), MEMTYPE_MIDIARRAY);
            return nullptr;
        }
        p->pi_SampleFlags |= PI_SAMPLE_MIDI;
        if (arrangement) {
            MarkAsMidiProjectMember(p);
            ListAddTail(&arrangement->pi_MidiProjects.list, &p->pi_Node, &arrangement->pi_MidiProjects.count,
                        0);
        }
    } else if (p->pi_MidiArray) {
        // Nothing below can fail, so the old events may go now.
        CoreFree(p->pi_MidiArray, p->pi_MidiArraySize, MEMTYPE_MIDIARRAY);
    }
    p->pi_MidiArray = block;
    p->pi_MidiArraySize = int32_t(bytes);
    p->pi_Size = int32_t(samples);
    p->pi_MidiTrackCount = content.trackCount;
    p->pi_MidiUsedTracks = content.usedTracks;
    p->pi_MidiNoteCount = content.noteCount;
    p->pi_TicksPerBeat = content.division;
    p->pi_BPM = content.initialBpm;
    if (out)
        *out = p;
    uint32_t f = flags ? *flags : 0;
    if (arrangement && !existing) {
        // Without `IMF_DECIDED` the incoming flags are replaced as a whole, an `IMF_HOLD` among
        // them, and the type of the arrangement decides whether the new project stays.
        if (!(f & IMF_DECIDED))
            f = arrangement->pi_Type == PI_TYPE_ARRANGEMENT ? IMF_DECIDED : IMF_DROP;
        // The project leaves the list before it is closed, and `out` is cleared so that the caller
        // keeps no pointer to it.
        if (f & IMF_DROP) {
            ListRemove(&p->pi_Node, &arrangement->pi_MidiProjects.count, 0);
            CloseProjekt(p);
            if (out)
                *out = nullptr;
            p = nullptr;
        }
    }
    if (flags)
        *flags = f;
    return f & (IMF_DROP | IMF_HOLD) ? nullptr : p;
}

namespace {
// Unlike `ExportMidi`, this takes the path as given, asks nothing, leaves the project's name and
// change count alone, and also answers 1 for a project without events.
int WriteProjectMidiFile(ProjektInfo* project, const char* path, double bpm) {
    if (!project || !path)
        return 0;
    const int32_t count = MidiEventCount(project);
    return WriteMidiEventsFile(path, static_cast<const MidiEvent*>(project->pi_MidiArray), count,
                               project->pi_TicksPerBeat, bpm)
               ? 1
               : 0;
}
} // namespace

void RegisterMidiFileServices() {
    // Starts from the current table, so the other services in it are kept when it is set again.
    TModelFileServices services = ModelFileServices();
    services.writeMidiProject = &ExportMidi;
    SetModelFileServices(&services);
    SetStandardMidiFileWriter(&WriteProjectMidiFile);
}

namespace {
// Exists for its initializer, which runs the registration. Globals of other source files may not
// be constructed at that point, so the registration must not depend on them.
const bool kMidiFileServicesRegistered = (RegisterMidiFileServices(), true);
} // namespace
