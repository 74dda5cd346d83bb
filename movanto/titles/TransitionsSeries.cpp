// 3D transition series put on consecutive cuts of the first track, and the cuts between the clips
// of the first track moved onto the beat and bar markers of the arrangement's audio objects.
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "core/AppServices.h"
#include "core/ConfigPathText.h"
#include "model/DspMarker.h"
#include "model/ModelWalk.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ArrangementLength.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/UsageCounters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace transitions {

namespace {

// Reads settings from "key = value" lines, spreads the numbered transition files of a series
// folder over a run of clips, and shifts cuts onto markers. The series path first lengthens still
// clips that are too short, then walks the same run again and applies one file per cut. The beat
// path gathers the markers of the audio objects sorted by position, picks one per cut within a
// window, and lets each shift travel on to the later clips. Both paths work in samples of the
// arrangement's rate, so lengths given in milliseconds are converted before they are compared with
// object positions.
constexpr size_t kLineMax = 4096;
constexpr int32_t kDefaultLengthMs = 3000, kStaticLengthMs = 2000;

// Message ids of the cuts to beats.
constexpr UINT IDS_NO_CUT_ON_FIRST_TRACK = 5124;
constexpr UINT IDS_CUTS_ALREADY_ON_BEATS = 3983;
constexpr UINT IDS_NO_MARKER_IN_REACH = 3973;
constexpr UINT IDS_NO_BEAT_MARKERS = 3968;

// The fallback is stored before anything is read, so *out is usable even when the result is false
// and callers may ignore the result. Text after the digits is accepted: "2500ms" gives 2500.
bool ReadNumber(const std::string& path, const char* key, int32_t fallback, int32_t* out) {
    std::string value;
    *out = fallback;
    if (!ReadKeyLine(path, key, &value))
        return false;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The closing slash stays on, so that a file name can be appended directly; a bare file name gives
// an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool CanOpen(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Rounds to the nearest sample and clamps to 0..INT32_MAX: 3000 ms at 44100 give 132300, a
// negative length gives 0.
int32_t MsToSamples(int32_t ms, int32_t rate) {
    return static_cast<int32_t>(std::clamp<int64_t>(std::llround(static_cast<double>(ms) * rate / 1000.0), 0, INT32_MAX));
}

// With fromPrevious the length counts from the end of the previous clip, so the part under an
// overlap with it is not used twice. A clip at 100..500 whose predecessor ends at 180 has 320
// left, not 400.
bool IsObjectLongEnough(PlayListEntry* object, int32_t length, bool fromPrevious) {
    if (!IsVisualClip(object))
        return false;
    int64_t len = int64_t{object->ple_EndZeit} - object->ple_StartZeit;
    if (fromPrevious)
        if (PlayListEntry* prev = GetPrevClipObject(object))
            len = int64_t{object->ple_EndZeit} - prev->ple_EndZeit;
    return len >= length;
}

// The series dialog: the count of transitions confirmed (the count given), 0 on Cancel.
int32_t AskSeriesCount(int32_t count) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Vous avez sélectionné une série de transitions avec %d transitions individuelles. Plusieurs "
                  "transitions 3D seront insérées, les effets de transitions existants seront remplacés et la "
                  "longueur des objets adaptée.\nCliquez sur OK pour poursuivre.",
                  count);
    return ::MessageBoxA(nullptr, text, "Ajout d'une série de transitions", MB_OKCANCEL) == IDCANCEL ? 0 : count;
}

// Returns the last clip of the series, or null on Cancel. Bit 2 takes the last clip of the track
// and wins over bit 1, which goes as many clips ahead as were confirmed: 3 from clip A ends at D,
// three cuts later. On a shorter track the walk stops at its last clip, which may be start itself.
PlayListEntry* RunTransition3DSeriesDialog(SampleInfo* track, PlayListEntry* start, int32_t count, uint32_t flags) {
    const int32_t confirmed = AskSeriesCount(count);
    if (confirmed <= 0 || !start)
        return nullptr;
    if (flags & 2u)
        return GetLastClipObject(track);
    if (!(flags & 1u))
        return nullptr;
    PlayListEntry* end = start;
    for (int32_t i = 0; i < confirmed; ++i) {
        PlayListEntry* next = GetNextClipObject(end);
        if (!next)
            break;
        end = next;
    }
    return end;
}

} // namespace

// "DefaultLength = 2500" gives "2500". The key is compared with its case, and the value ends at
// the first blank, so a value can't contain spaces. *value is left alone when the result is false.
bool ParseKeyLine(const char* line, const char* key, std::string* value) {
    if (!line || !key || !*key)
        return false;
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    const size_t n = std::strlen(key);
    if (std::strncmp(p, key, n) != 0)
        return false;
    p += n;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Requiring the sign here also turns away a longer key that merely begins with the wanted one.
    if (*p != '=')
        return false;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n')
        ++end;
    if (end == p || end - p >= TRANSITION_PATH_SIZE)
        return false;
    value->assign(p, end);
    return true;
}

// The first line that yields a value wins; a line with the key but an empty value is passed over
// and the search goes on.
bool ReadKeyLine(const std::string& path, const char* key, std::string* value) {
    if (path.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Room for a line of kLineMax characters, its newline and the terminating zero.
    char line[kLineMax + 2];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        const size_t len = std::strlen(line);
        // The last line of a file may lack its newline, hence the test for the end of the file.
        const bool complete = (len > 0 && line[len - 1] == '\n') || std::feof(f);
        if (!complete && len > kLineMax) {
            // A line longer than the limit is no key line: the rest of it is passed over.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        found = ParseKeyLine(line, key, value);
    }
    std::fclose(f);
    return found;
}

// Gives 3000 when the key is missing or no number. A zero or negative number from the file is
// passed on; Apply3DTransitionSeries refuses it.
int32_t ReadDefaultLength(const std::string& path) {
    int32_t v;
    ReadNumber(path, "DefaultLength", kDefaultLengthMs, &v);
    return v;
}

int32_t ReadStaticLength(const std::string& path) {
    int32_t v;
    ReadNumber(path, "StaticLength", kStaticLengthMs, &v);
    return v;
}

int32_t GetDefaultLengthSamples(const std::string& path, int32_t rate) {
    return MsToSamples(ReadDefaultLength(path), rate);
}

// The value is taken relative to the folder of the settings file. Two dots in a row are refused
// anywhere in it, even inside a name such as "a..b.bmp", and a preview that can't be opened counts
// as none.
std::string ReadPreviewFile(const std::string& path) {
    std::string value;
    if (!ReadKeyLine(path, "PreviewFile", &value) || value.find("..") != std::string::npos)
        return {};
    const std::string preview = FolderOf(path) + value;
    return CanOpen(preview) ? preview : std::string();
}

// "Sets/Cube.s3d" gives "Cube". With a null out it merely tests whether the path is a series file.
bool GetSeriesName(const std::string& path, std::string* out) {
    const size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.size() < 4 || strcasecmp(file.c_str() + file.size() - 4, ".S3D") != 0)
        return false;
    if (out)
        *out = file.substr(0, file.size() - 4);
    return true;
}

int32_t Count3DFilesInFolder(const std::string& folder) {
    return static_cast<int32_t>(FindFiles(folder, ".T3D").size() + FindFiles(folder, ".M3D").size());
}

// The run goes from "from" to "to", both included, and the transitions lie on the cuts between
// them. A null "from" means the current object, a null "to" asks the user. False means that no
// transition was inserted, though still clips may already have been lengthened by then.
bool Apply3DTransitionSeries(PlayListEntry* from, PlayListEntry* to, int32_t step, const std::string& seriesName,
                             int32_t defaultLengthMs, int32_t staticLengthMs, uint32_t dialogFlags) {
    // The name becomes one folder below the series folder, so a separator or ".." in it would lead
    // elsewhere.
    if (seriesName.empty() || defaultLengthMs <= 0 || staticLengthMs <= 0 || step <= 0 ||
        seriesName.find_first_of("/\\") != std::string::npos || seriesName == "..")
        return false;
    const std::string series = SeriesFolder();
    if (series.empty())
        return false;
    const std::string folder = series + seriesName + "/";
    if (!configPath::IsDirectory(folder.c_str()))
        return false;
    const int32_t n = Count3DFilesInFolder(folder);
    if (n <= 0)
        return false;
    ProjektInfo* arrangement = from ? FindArrangementOfObject(from) : GetCurrentArrangement();
    if (!from)
        from = GetCurrentObject(arrangement);
    SampleInfo* track = from && arrangement ? FindTrackOfObjectIn(arrangement, from) : nullptr;
    if (!track)
        return false;
    const int32_t rate = RateOf(arrangement);
    const int32_t len = MsToSamples(defaultLengthMs, rate), still = MsToSamples(staticLengthMs, rate);
    if (!to)
        to = RunTransition3DSeriesDialog(track, from, n, dialogFlags);
    // With one clip there is no cut to work on.
    if (!to || to == from)
        return false;

    // Objects too short for the transitions are lengthened first.
    int32_t i = 0;
    for (PlayListEntry* p = from; p; p = GetNextClipObject(p), ++i) {
        if (i % step == 0) {
            // At 44100 with 3000 and 2000 ms, len is 132300 and still is 88200. A clip with a
            // transition at one end needs 220500 samples; an inner clip with step 1 has one at
            // both ends and needs 352800. With a larger step the treated cuts don't share a clip,
            // so one length is enough.
            const int32_t e = still + ((step > 1 || p == from || p == to) ? len : 2 * len);
            const auto lengthen = [&](PlayListEntry* o) {
                if (o && o->ple_EndZeit - o->ple_StartZeit < e && IsStillClip(o))
                    ChangePLELength(arrangement, o, e, false, false);
            };
            lengthen(p);
            if (step > 1)
                lengthen(GetNextClipObject(p));
        }
        // The test stands after the work so that the last clip is lengthened too.
        if (p == to)
            break;
    }

    ThreeDList().ForgetLoaded();
    ThreeDList().Load();
    SetTreatAsFirst(from, false);
    bool inserted = false;
    int32_t k = 1;
    i = 0;
    // Stops before "to", because o is the clip in front of the cut and "to" has no cut of the
    // series behind it.
    for (PlayListEntry* o = from; o && o != to; o = GetNextClipObject(o), ++i) {
        PlayListEntry* p = GetNextClipObject(o);
        // o is measured from the end of its predecessor, since a transition just put on the cut
        // before has already used up its beginning; p still has its whole length at this point.
        if (i % step != 0 || !p || !IsObjectLongEnough(o, len, true) || !IsObjectLongEnough(p, len, false))
            continue;
        char number[16];
        // Pads to two digits: 1 gives "01", 12 gives "12". The .T3D file of a number is preferred
        // to its .M3D file.
        std::snprintf(number, sizeof number, "%2.2d", k);
        std::string file = folder + seriesName + number + ".T3D";
        if (!CanOpen(file))
            file = folder + seriesName + number + ".M3D";
        if (CanOpen(file)) {
            CTransitionInfo t;
            if (t.SetType(TRANSITION_NOT_SET, file) && t.ApplyToPLE(o, len, false)) {
                // The number advances only once a transition is on the cut, so a refused cut
                // doesn't use up a file.
                inserted = true;
                ++k;
            }
        }
        // A run longer than the series starts it again: with three files the cuts get 01, 02, 03,
        // 01.
        if (k > n)
            k = 1;
    }
    if (inserted)
        RedrawTransitionTracks(arrangement);
    return inserted;
}

// ---- Cuts to beats ----

int32_t ChooseBeatMarker(const std::vector<BeatMarker>& sorted, int32_t lower, int32_t upper, int32_t mid) {
    // Gives an index into sorted, or -1 when no marker lies in lower..upper, both ends included. A
    // bar beats any plain beat, and among equals the one nearer to mid wins, the earlier on a tie.
    // With mid 50, a beat at 48 loses to a bar at 90, while of two beats at 40 and 60 the one at
    // 40 stays.
    int32_t best = -1;
    // The binary search, and the break below, rely on the markers being sorted by position.
    const auto from = std::lower_bound(sorted.begin(), sorted.end(), lower,
                                       [](const BeatMarker& m, int32_t at) { return m.position < at; });
    for (size_t i = static_cast<size_t>(from - sorted.begin()); i < sorted.size(); ++i) {
        const BeatMarker& m = sorted[i];
        if (m.position < lower)
            continue;
        if (m.position > upper)
            break;
        if (best < 0) {
            best = static_cast<int32_t>(i);
            continue;
        }
        const BeatMarker& b = sorted[static_cast<size_t>(best)];
        const bool mBar = (m.type & 0x20u) != 0, bBar = (b.type & 0x20u) != 0;
        if (mBar != bBar) {
            if (mBar)
                best = static_cast<int32_t>(i);
            continue;
        }
        if (std::llabs(int64_t{m.position} - mid) < std::llabs(int64_t{b.position} - mid))
            best = static_cast<int32_t>(i);
    }
    return best;
}

namespace {

std::vector<BeatMarker> CollectBeatMarkers(ProjektInfo* arrangement, int32_t from, int32_t to) {
    std::vector<BeatMarker> out;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!modelwalk::IsKind(o, 0x01u | 0x02u | 0x20u) || !o->ple_PI || o->ple_EndZeit <= from ||
                o->ple_StartZeit >= to)
                continue;
            // Source samples per arrangement sample; an unknown rate on either side counts as
            // equal rates.
            const double factor = o->ple_PI->pi_Periods > 0 && arrangement->pi_Periods > 0
                                      ? static_cast<double>(o->ple_PI->pi_Periods) / arrangement->pi_Periods
                                      : 1.0;
            for (DspMarkerEntry* m = CountedListFirst<DspMarkerEntry>(o->ple_PI->pi_DspMarkerList); m;
                 m = CountedListNext(m)) {
                const uint32_t type = m->dme_Status & (0x01u | 0x20u);
                if (!type)
                    continue;
                // The marker is converted to the arrangement's rate before the start offset comes
                // off. With a factor of 2, a marker at 60000 in an object at 100000 with offset
                // 10000 lands at 120000.
                const int64_t at = int64_t{o->ple_StartZeit} + std::llround(m->dme_Position / factor) -
                                   o->ple_StartSample;
                // Drops markers in the parts trimmed off the object, and those outside the range;
                // a marker exactly at "to" still counts.
                if (at < o->ple_StartZeit || at >= o->ple_EndZeit || at < from || at > to)
                    continue;
                out.push_back({type, static_cast<int32_t>(at)});
            }
        }
    // ChooseBeatMarker and the use of the last marker in AdaptCutsToBeatsWith need this order.
    std::stable_sort(out.begin(), out.end(),
                     [](const BeatMarker& a, const BeatMarker& b) { return a.position < b.position; });
    return out;
}

// How far l's end may move by reach (and m with the clips after it, the last ending at
// lastEnd), as the trial moves of the model allow.
int32_t LimitReach(PlayListEntry* l, PlayListEntry* m, int64_t lastEnd, int32_t reach) {
    ClampEndEdgeDelta(l, &reach);
    // A shift that would push the last clip past the 32-bit range or m before zero is given up
    // whole, not shortened.
    if (lastEnd + reach > INT32_MAX || int64_t{m->ple_StartZeit} + reach < 0)
        reach = 0;
    return reach;
}

// m and the clips after it move by d.
void ShiftClipsFrom(ProjektInfo* arrangement, PlayListEntry* m, int32_t d) {
    for (PlayListEntry* o = m; o; o = GetNextClipObject(o))
        ShiftObject(arrangement, o, d);
}

} // namespace

// Expects markers sorted by position. Returns 0 when clips moved, otherwise the id of a message.
int32_t AdaptCutsToBeatsWith(ProjektInfo* arrangement, const std::vector<BeatMarker>& markers) {
    SampleInfo* first = modelwalk::FirstTrack(arrangement);
    if (!arrangement || !first)
        return IDS_NO_CUT_ON_FIRST_TRACK;
    const int32_t r = RateOf(arrangement);
    // The clip under the last marker is the anchor: its end, kept in e0, is restored after the
    // cuts have moved.
    PlayListEntry* reference =
        markers.empty() ? nullptr : FindObjectAtPosOnTrack(arrangement, markers.back().position, 0);
    const int32_t e0 = reference ? reference->ple_EndZeit : 0;
    bool anyCut = false, anyChosen = false;
    std::vector<PlayListEntry*> clips;
    std::vector<int32_t> startsBefore;
    for (PlayListEntry* o = GetFirstClipObject(first); o; o = GetNextClipObject(o)) {
        clips.push_back(o);
        startsBefore.push_back(o->ple_StartZeit);
    }
    // Without a reference among the clips this equals clips.size(), for which the lambda below
    // adds no carry.
    const size_t referenceAt =
        static_cast<size_t>(std::find(clips.begin(), clips.end(), reference) - clips.begin());
    // A cut moved moves the clips after it along, so that the cuts behind keep their distances
    // and the pictures stay joined (a move of the next clip alone leaves a gap or an overlap at
    // its end, and the cut there off its beat). The clips take that shift when their cut comes.
    int64_t carry = 0;
    for (size_t i = 0; i + 1 < clips.size(); ++i) {
        PlayListEntry* l = clips[i];
        PlayListEntry* m = clips[i + 1];
        ShiftObject(arrangement, m, static_cast<int32_t>(carry));
        anyCut = true;
        // Where o ends once the pending shift is counted in. Clips behind i + 1 haven't taken the
        // carry yet, so it is added for them: with a carry of 300, an end at 1000 counts as 1300.
        const auto now = [&](size_t k, const PlayListEntry* o) {
            return int64_t{o->ple_EndZeit} + (k > i + 1 && k < clips.size() ? carry : 0);
        };
        const int64_t referenceEnd = reference ? now(referenceAt, reference) : 0;
        const int64_t lastEnd = now(clips.size() - 1, clips.back());
        // For overlapping clips this is the middle of the overlap: an end at 1200 and a start at
        // 1000 give 1100.
        const int32_t mid = static_cast<int32_t>((int64_t{l->ple_EndZeit} + m->ple_StartZeit) / 2);
        int32_t forward = 5 * r;
        // Once the anchor's end has drifted later, cuts may only move back, and below the other
        // way round, so that the drift doesn't build up.
        if (reference && referenceEnd > e0)
            forward = 0;
        forward = LimitReach(l, m, lastEnd, forward);
        const int64_t upper = int64_t{mid} + forward;
        int32_t boundary = SnapProjektPosToFrame(arrangement, l->ple_StartZeit, 1.0);
        if (boundary == l->ple_StartZeit)
            boundary = SnapProjektPosToFrame(arrangement, l->ple_StartZeit + 3, 1.0);
        // At most five seconds back, and not beyond the frame position found near the start of l.
        // At 44100, a boundary of 1764 and an end at 100000 allow -98236; an end at 500000 is held
        // to -220500.
        int32_t backward = std::clamp(boundary - l->ple_EndZeit, -5 * r, 0);
        if (reference && referenceEnd < e0)
            backward = 0;
        backward = LimitReach(l, m, lastEnd, backward);
        const int64_t lower = int64_t{mid} + backward;
        const int32_t chosen = ChooseBeatMarker(markers, static_cast<int32_t>(std::max<int64_t>(lower, INT32_MIN)),
                                                static_cast<int32_t>(std::min<int64_t>(upper, INT32_MAX)), mid);
        if (chosen < 0)
            continue;
        anyChosen = true;
        const int32_t n = markers[static_cast<size_t>(chosen)].position;
        if (n <= 0)
            continue;
        // Measured from the end of l, not from mid, and applied to both clips, which keeps their
        // overlap. An end at 1200, a start at 1000 and a marker at 1150 become 1150 and 950.
        const int32_t d = n - l->ple_EndZeit;
        ShiftObjectEnd(arrangement, l, d);
        ShiftObject(arrangement, m, d);
        carry += d;
    }
    // The picture under the music's last beat ends where it did, the clips after it with it.
    if (reference) {
        // The loop is through, so each clip has taken its share of the carry and the end read here
        // is the real one.
        const int32_t diff = e0 - reference->ple_EndZeit;
        if (PlayListEntry* after = GetNextClipObject(reference))
            ShiftClipsFrom(arrangement, after, diff);
        ShiftObjectEnd(arrangement, reference, diff);
    }
    bool moved = false;
    // Comparing starts after the restoring step finds the net change; shifts that cancelled out
    // don't count as a move.
    for (size_t k = 0; k < clips.size(); ++k)
        moved = moved || clips[k]->ple_StartZeit != startsBefore[k];
    if (!anyCut) {
        ShowMessageByID(IDS_NO_CUT_ON_FIRST_TRACK, MB_OK);
        return IDS_NO_CUT_ON_FIRST_TRACK;
    }
    if (moved) {
        UpdateArrangementLength(arrangement, 1, 0, 0);
        RedrawTransitionTracks(arrangement);
        IncProjektChangeCount(arrangement);
        PushUndoProjekt(arrangement);
        return 0;
    }
    const UINT id = anyChosen ? IDS_CUTS_ALREADY_ON_BEATS : IDS_NO_MARKER_IN_REACH;
    ShowMessageByID(id, MB_OK);
    return static_cast<int32_t>(id);
}

int32_t AdaptCutsToBeats(ProjektInfo* arrangement) {
    if (!arrangement)
        return IDS_NO_CUT_ON_FIRST_TRACK;
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count("Cuts To Beats", "MODULES", 0, 0, 1);
    int32_t from = GetRangeStartPos(arrangement), to = GetRangeEndPos(arrangement);
    // A missing or empty range means the whole arrangement.
    if (from < 0 || to <= from) {
        from = 0;
        to = INT32_MAX;
    }
    const std::vector<BeatMarker> markers = CollectBeatMarkers(arrangement, from, to);
    if (markers.empty()) {
        // The tempo wizard that would find the beats is not part of the program.
        ShowMessageByID(IDS_NO_BEAT_MARKERS, MB_OK);
        return IDS_NO_BEAT_MARKERS;
    }
    return AdaptCutsToBeatsWith(arrangement, markers);
}

} // namespace transitions
