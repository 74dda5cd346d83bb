/*
 * Finds scene changes in the video behind an arrangement object and turns them into markers, cuts
 * or take files. StartSceneDetection compares recording times for a DV file if the user agrees,
 * and otherwise opens a dialog for image analysis by CSceneRecognition. Both detectors put markers
 * into the source project, with their measurements stored in each marker as words.
 * EvaluateSceneMarker decides from these words and one shared sensitivity which markers count. The
 * ones that count are copied to the arrangement's timeline, where CutObjectAtScenes splits the
 * object.
 */
#include "objects/SceneDetection.h"

#include "Formate/import/DvRecordingDate.h"
#include "Formate/import/FrameFetch.h"
#include "RuViCore/CoreLists.h"
#include "audio/Playback.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"
#include "objects/SceneDetectionDialogs.h"
#include "project/ProjectWriter.h"
#include "project/TakeFiles.h"
#include "project/Thumbnails.h"
#include "project/VideoDescriptionFile.h"
#include "shell/UsageCounters.h"
#include "views/DocCommands.h"

#include <win32/commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Shared by every marker and read at each evaluation, so a new value changes the verdict on
// existing markers without analysing the video again.
double g_sensitivity = SCENE_FACTOR_DEFAULT;

inline bool EscapePressed() {
    // The high bit says that the key is down at this moment.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

MarkerListEntry* FirstMarker(ProjektInfo* p) {
    return p ? CountedListFirst<MarkerListEntry>(p->pi_CursorList) : nullptr;
}

// Limits to the 32-bit range first, because converting a larger double would be undefined. The
// fraction is cut off, 99.7 giving 99, so callers that want rounding add 0.5 beforehand.
int32_t ToInt(double v) {
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The differences of the three channels over the bins 0..254, from the histograms of the two
// analyses (the scene words are defined without the top bin).
void ChannelDifferences(const CImageInfo& current, const CImageInfo& previous, int32_t out[3]) {
    const int32_t* now[3] = {current.m_Red, current.m_Green, current.m_Blue};
    const int32_t* before[3] = {previous.m_Red, previous.m_Green, previous.m_Blue};
    for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int v = 0; v < 255; ++v)
            sum += std::llabs(static_cast<int64_t>(before[c][v]) - now[c][v]);
        // A pixel that changes its bin counts twice in the sum, once where it left and once where
        // it arrived, so 50 turns the sum into percent. With 1000 pixels of which 200 moved, the
        // sum is 400 and the result 20. An image without pixels gives 0.
        out[c] = current.m_PixelCount > 0 ? static_cast<int32_t>(sum * 50 / current.m_PixelCount) : 0;
    }
}

// The pieces of an object that are cut: the next split of the current piece.
struct PieceCutter {
    // piece is the part still to be cut and number its place in the sequence, counted from 1,
    // which makes number the count of pieces as well.
    ProjektInfo* arrangement;
    PlayListEntry* piece;
    int32_t number = 1;
    // The cuts have to come in rising order, since work goes on with the right half only. A split
    // that fails changes neither piece nor number, so the next position is tried on the same
    // piece.
    bool Cut(int32_t at) {
        PlayListEntry* right = CutSceneAt(arrangement, piece, at, number);
        if (!right)
            return false;
        ++number;
        piece = right;
        return true;
    }
    // CutSceneAt names left halves only, so the last piece gets its number here. After two cuts
    // the pieces are numbered 1 and 2 and this adds 3. An object that was never cut keeps its
    // name.
    void NameLast() {
        if (number > 1)
            NumberObjectName(piece, number);
    }
};

} // namespace

// ---- Words ----

SceneWords GetSceneWords(const MarkerListEntry* m) {
    // A null marker gives all zero words.
    SceneWords w{};
    if (m)
        std::memcpy(w.w, m->mle_DisplayBlock, sizeof w.w);
    return w;
}

void SetSceneWords(MarkerListEntry* m, const SceneWords& w) {
    if (m)
        std::memcpy(m->mle_DisplayBlock, w.w, sizeof w.w);
}

namespace {

// The 64-bit values the words hold in two 32-bit words from index on.
template <typename T> T WordsValue(const SceneWords& w, int index) {
    static_assert(sizeof(T) == 8);
    T v;
    // Copied bytewise, because reading 32-bit elements through a pointer to another type would
    // break the aliasing rules.
    std::memcpy(&v, &w.w[index], sizeof v);
    return v;
}
template <typename T> void SetWordsValue(SceneWords* w, int index, T v) {
    static_assert(sizeof(T) == 8);
    std::memcpy(&w->w[index], &v, sizeof v);
}

} // namespace

// Layout of the words: 0 to 5 are three pairs of difference and reference, 6 and 7 the factor, 8
// and 9 the position, 10 the flags.
double SceneWordsFactor(const SceneWords& w) {
    return WordsValue<double>(w, 6);
}

void SetSceneWordsFactor(SceneWords* w, double factor) {
    SetWordsValue(w, 6, factor);
}

int64_t SceneWordsPosition(const SceneWords& w) {
    return WordsValue<int64_t>(w, 8);
}

void SetSceneWordsPosition(SceneWords* w, int64_t position) {
    SetWordsValue(w, 8, position);
}

// All three pairs get the same reference. The flags decide how position is read later: as a frame
// number with SCENE_FLAG_FRAME_NUMBER, otherwise as milliseconds.
SceneWords MakeSceneWords(const int32_t differences[3], int32_t reference, int64_t position, uint32_t flags) {
    SceneWords w{};
    for (int c = 0; c < 3; ++c) {
        w.w[2 * c] = differences[c];
        w.w[2 * c + 1] = reference;
    }
    SetSceneWordsFactor(&w, SCENE_FACTOR_NEW);
    SetSceneWordsPosition(&w, position);
    w.w[10] = static_cast<int32_t>(flags);
    return w;
}

void SetSceneSensitivity(double factor) {
    // Zero, negative, infinite and NaN factors fall back to the default, so the threshold
    // computation can rely on a positive finite factor.
    g_sensitivity = std::isfinite(factor) && factor > 0.0 ? factor : SCENE_FACTOR_DEFAULT;
}

double GetSceneSensitivity() {
    return g_sensitivity;
}

// ---- Markers ----

int IsSceneMarker(const MarkerListEntry* m) {
    return m && m->mle_Type == MT_SCENE;
}

// Counts markers below the threshold too, unlike the functions with Passing in their names.
int HasSceneMarker(ProjektInfo* p) {
    for (MarkerListEntry* m = FirstMarker(p); m; m = CountedListNext(m))
        if (IsSceneMarker(m))
            return 1;
    return 0;
}

int AnyObjectSourceHasSceneMarkers(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    // Looks at the sources of the objects, not at the arrangement's own markers. Objects that play
    // from the arrangement itself are passed over.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI && o->ple_PI != a && HasSceneMarker(o->ple_PI))
                return 1;
    return 0;
}

MarkerListEntry* AddSceneMarker(ProjektInfo* p, int32_t position, const SceneWords& words) {
    if (!p)
        return nullptr;
    MarkerDescriptor d{position, position, 0x7FFF, -0x8000, nullptr};
    MarkerListEntry* m = NewCursorEntry(p, MT_SCENE, &d, nullptr);
    SetSceneWords(m, words);
    return m;
}

// This is more than a query: it writes the current sensitivity into the marker before judging it.
// The factor stored earlier has no influence on the verdict.
int EvaluateSceneMarker(MarkerListEntry* m) {
    if (!m)
        return 0;
    SceneWords w = GetSceneWords(m);
    const double factor = g_sensitivity;
    SetSceneWordsFactor(&w, factor);
    SetSceneWords(m, w);
    // 64-bit sums: the DV words are the largest 32-bit value.
    const int64_t reference = (static_cast<int64_t>(w.w[1]) + w.w[3] + w.w[5]) / 3;
    // A reference of 10 and a factor of 2.5 give 25, so differences of 30, 26 and 5 pass with two
    // channels above it, while 25 itself would not count. The minimum of 15 keeps small
    // differences in quiet footage from passing.
    double threshold = std::max(15.0, std::trunc(static_cast<double>(reference) * factor));
    // A threshold beyond the 32-bit range (the DV markers' words) counts as the minimum: those
    // markers always pass.
    if (threshold > 2147483647.0)
        threshold = 15.0;
    int above = 0;
    for (int c = 0; c < 3; ++c)
        above += static_cast<double>(w.w[2 * c]) > threshold;
    return above >= 2;
}

// Falls back to 1 for a null object or an unusable factor, since the conversions divide by this
// value.
double ObjectStretch(const PlayListEntry* o) {
    const double s = o ? GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, nullptr) : 1.0;
    return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

// The distance from the object's first source sample is divided by the stretch. With start time
// 1000, first sample 5000 and stretch 2, source position 7000 lands at 2000. The object must not
// be null.
int32_t SourceToTimeline(const PlayListEntry* o, int32_t source) {
    return ToInt(o->ple_StartZeit + (static_cast<double>(source) - o->ple_StartSample) / ObjectStretch(o));
}

// The inverse of SourceToTimeline: with the same numbers 2000 leads back to 5000 + 1000 * 2 =
// 7000.
int32_t TimelineToSource(const PlayListEntry* o, int32_t timeline) {
    return ToInt(o->ple_StartSample + (static_cast<double>(timeline) - o->ple_StartZeit) * ObjectStretch(o));
}

int32_t SceneMarkerPosition(const MarkerListEntry* m, ProjektInfo* p, double frameRate, const PlayListEntry* o) {
    if (!m || !p)
        return 0;
    const SceneWords w = GetSceneWords(m);
    const int64_t stored = SceneWordsPosition(w);
    int32_t position;
    // Without a frame rate the marker's own sample position is used. Otherwise the stored position
    // is converted: frame 50 at 48000 Hz and 25 frames a second is sample 96000, and milliseconds
    // are snapped to a frame.
    if (frameRate <= 0.0) {
        position = m->mle_StartSample;
    } else if (w.w[10] & SCENE_FLAG_FRAME_NUMBER) {
        position = ToInt(static_cast<double>(stored) * p->pi_Periods / frameRate + 0.5);
    } else {
        position = SnapSamplePosToFrame(p->pi_Periods, VipMsToSamples(p, static_cast<double>(stored)) + 0.5,
                                        frameRate, 0.5);
    }
    // Only with an object and an arrangement is the result a timeline position; in all other cases
    // it stays a sample position of the project.
    if (o && modelwalk::IsArrangement(p))
        position = SnapPositionToGrid(p, SourceToTimeline(o, position), 0.5, 6);
    return position;
}

// Takes the first match in list order, so it finds the nearest one only while the list is sorted
// by position. The comparison is strict: a marker exactly at position is not found.
MarkerListEntry* FindSceneMarkerAfter(ProjektInfo* p, int32_t position, double frameRate, const PlayListEntry* o) {
    for (MarkerListEntry* m = FirstMarker(p); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && SceneMarkerPosition(m, p, frameRate, o) > position)
            return m;
    return nullptr;
}

MarkerListEntry* FindPassingSceneMarkerAfter(ProjektInfo* p, int32_t position, double frameRate,
                                             const PlayListEntry* o) {
    // The evaluation stands last in the condition, so only markers behind the position get the
    // current factor written into them.
    for (MarkerListEntry* m = FirstMarker(p); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && SceneMarkerPosition(m, p, frameRate, o) > position && EvaluateSceneMarker(m))
            return m;
    return nullptr;
}

void SetSceneMarkerHighlight(ProjektInfo* p, int32_t position, double frameRate, int on) {
    // Acts on the first scene marker strictly behind position; to reach a certain marker, pass a
    // value just before it.
    MarkerListEntry* m = FindSceneMarkerAfter(p, position, frameRate, nullptr);
    if (!m)
        return;
    SceneWords w = GetSceneWords(m);
    w.w[10] = on ? (w.w[10] | SCENE_FLAG_HIGHLIGHT) : (w.w[10] & ~SCENE_FLAG_HIGHLIGHT);
    SetSceneWords(m, w);
}

void DeleteSceneMarkersInRange(ProjektInfo* p, int32_t from, int32_t to, int redraw) {
    if (!p)
        return;
    for (MarkerListEntry *m = FirstMarker(p), *next = nullptr; m; m = next) {
        // The successor is fetched first because the marker may be deleted in this round. Both
        // ends of the range belong to it, so INT32_MIN and INT32_MAX remove every scene marker.
        next = CountedListNext(m);
        if (IsSceneMarker(m) && m->mle_StartSample >= from && m->mle_StartSample <= to)
            DeleteCursorEntry(p, m);
    }
    if (redraw)
        RedrawArrangement(p, 0);
}

int32_t CountPassingSceneMarkersInRange(ProjektInfo* p, int32_t from, int32_t to) {
    // An empty range counts 0 even with a marker exactly there; otherwise both ends are included.
    if (!p || from >= to)
        return 0;
    int32_t n = 0;
    for (MarkerListEntry* m = FirstMarker(p); m; m = CountedListNext(m))
        if (IsSceneMarker(m) && m->mle_StartSample >= from && m->mle_StartSample <= to && EvaluateSceneMarker(m))
            ++n;
    return n;
}

void AddSceneMarkersOfObject(ProjektInfo* a, PlayListEntry* o, int onlySelected) {
    if (!a || !o || !o->ple_PI || (onlySelected && !modelwalk::IsSelected(o)))
        return;
    const double s = ObjectStretch(o);
    // The copies are collected before any marker is added, so the list being walked does not grow
    // even if the object plays from the arrangement itself. The words are read after the
    // evaluation and thus carry the current factor.
    std::vector<std::pair<int32_t, SceneWords>> copies;
    for (MarkerListEntry* m = FirstMarker(o->ple_PI); m; m = CountedListNext(m)) {
        if (!IsSceneMarker(m) || !EvaluateSceneMarker(m))
            continue;
        const int32_t q = ToInt(m->mle_StartSample / s);
        // The end is left out, so a scene that starts exactly there belongs to no part of this
        // object.
        if (q >= o->ple_StartSample && q < o->ple_EndSample)
            copies.emplace_back(SnapPositionToGrid(a, SourceToTimeline(o, q), 0.5, 6), GetSceneWords(m));
    }
    for (const auto& [position, words] : copies)
        AddSceneMarker(a, position, words);
}

// All scene markers of the arrangement are thrown away first, and only selected objects bring
// theirs back. Markers of unselected objects therefore vanish from the timeline until they are
// selected and this runs again.
void RebuildArrangementSceneMarkers(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    DeleteSceneMarkersInRange(a, INT32_MIN, INT32_MAX, 0);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI != a)
                AddSceneMarkersOfObject(a, o, 1);
}

void RedrawSceneMarkersIfAny(ProjektInfo* a) {
    if (AnyObjectSourceHasSceneMarkers(a))
        RedrawArrangement(a, 0);
}

// Asks for more marker types than AnyObjectSourceHasSceneMarkers: bar markers and the MT_COMM
// range also count.
int HasTimelineMarkersToDraw(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!o->ple_PI || o->ple_PI == a)
                continue;
            for (MarkerListEntry* m = FirstMarker(o->ple_PI); m; m = CountedListNext(m))
                if (m->mle_Type == MT_SCENE || m->mle_Type == MT_BPM_BAR ||
                    (m->mle_Type >= MT_COMM_START && m->mle_Type <= MT_COMM_MID))
                    return 1;
        }
    return 0;
}

void RedrawMarkersIfNeeded(ProjektInfo* a) {
    if (HasTimelineMarkersToDraw(a))
        RedrawArrangement(a, 0);
}

std::vector<MarkerListEntry> KeepSceneMarkers(ProjektInfo* p) {
    std::vector<MarkerListEntry> kept;
    for (MarkerListEntry* m = FirstMarker(p); m; m = CountedListNext(m))
        if (IsSceneMarker(m)) {
            MarkerListEntry copy{};
            std::memcpy(&copy, m, sizeof copy);
            // The copy must not keep links into the list, nor text pointers that belong to the
            // original, because that marker may be deleted while the copy lives on.
            copy.mle_Node = {};
            for (char*& text : copy.mle_Texts)
                text = nullptr; // scene markers carry no texts
            kept.push_back(copy);
        }
    return kept;
}

void RestoreSceneMarkers(ProjektInfo* p, const std::vector<MarkerListEntry>& kept) {
    if (!p)
        return;
    // Scene markers added since KeepSceneMarkers go as well, so the project ends up with exactly
    // the kept set.
    DeleteSceneMarkersInRange(p, INT32_MIN, INT32_MAX, 0);
    for (const MarkerListEntry& k : kept)
        NewCursorEntry(p, MT_SCENE, nullptr, &k);
}

double SourceFrameRate(ProjektInfo* source) {
    // 0.0 stands for no usable video, and callers test for that. The size field is filled in
    // before the reader is asked.
    if (!source || !source->pi_VideoReader)
        return 0.0;
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (FAILED(source->pi_VideoReader->GetStreamInfo(&info)) || !(info.vsi_FrameRate > 0.0) ||
        !std::isfinite(info.vsi_FrameRate))
        return 0.0;
    return info.vsi_FrameRate;
}

// ---- Cutting ----

void NumberObjectName(PlayListEntry* o, int32_t n) {
    if (!o)
        return;
    char title[MAX_PATH] = {};
    SplitPathFolderFile(o->ple_Name, nullptr, title);
    // The extension goes and the title is cut to 26 characters before three digits are added:
    // Holiday.avi with number 2 becomes Holiday002. Numbers wrap after 999, so the thousandth
    // piece gets 000.
    if (char* dot = std::strrchr(title, '.'))
        *dot = '\0';
    title[26] = '\0';
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s%.3d", title, static_cast<int>(n % 1000));
}

PlayListEntry* CutSceneAt(ProjektInfo* a, PlayListEntry* piece, int32_t at, int32_t number) {
    if (!a || !piece)
        return nullptr;
    // The sound that belongs to the video object is looked up and split at the same place, so
    // picture and sound stay cut alike. An object without such a partner is simply split alone.
    if (PlayListEntry* partner = GetAudioOfVideoObject(a, piece))
        SplitObject(a, partner, at);
    PlayListEntry* right = SplitObject(a, piece, at);
    if (!right)
        return nullptr;
    NumberObjectName(piece, number);
    RenumberGroupsOfPastedObjects(a);
    return right;
}

int32_t CutObjectAtScenes(PlayListEntry* o, int32_t from, int32_t to, double frameRate, int keepMarkers) {
    ProjektInfo* a = o ? FindArrangementOfObject(o) : nullptr;
    if (!a)
        return 0;
    // By default the arrangement's scene markers are replaced by those of this object's source.
    // With keepMarkers set, the cuts follow the markers that already stand on the timeline.
    if (!keepMarkers) {
        DeleteSceneMarkersInRange(a, INT32_MIN, INT32_MAX, 0);
        AddSceneMarkersOfObject(a, o, 0);
    }
    // Taken before the first cut, which shortens the object.
    const int32_t start = o->ple_StartZeit, end = o->ple_EndZeit;
    const int32_t first = SourceToTimeline(o, from), last = SourceToTimeline(o, to);
    PieceCutter cutter{a, o};
    // The cuts change the list: the positions are taken first.
    std::vector<int32_t> cuts;
    (void)frameRate; // the timeline copies stand at their snapped positions already
    for (MarkerListEntry* m = FirstMarker(a); m; m = CountedListNext(m)) {
        if (!IsSceneMarker(m) || m->mle_StartSample <= first - 1)
            continue;
        const int32_t d = m->mle_StartSample;
        // Ends the walk at the first scene marker at or behind the range, which presumes a list
        // sorted by position.
        if (d >= last)
            break;
        // A cut exactly on the object's start or end would leave an empty piece.
        if (EvaluateSceneMarker(m) && d != start && d != end)
            cuts.push_back(d);
    }
    for (int32_t d : cuts) {
        // Escape stops between two cuts; pieces already made stay and still get numbered.
        if (EscapePressed())
            break;
        cutter.Cut(d);
    }
    cutter.NameLast();
    return cutter.number;
}

void CutObjectsAtScenes(PlayListEntry* const* objects, int32_t count) {
    for (int32_t i = 0; objects && i < count; ++i) {
        PlayListEntry* o = objects[i];
        // Objects whose source gives no frame rate are left uncut, and so are null entries.
        const double rate = o ? SourceFrameRate(o->ple_PI) : 0.0;
        if (rate > 0.0)
            CutObjectAtScenes(o, o->ple_StartSample, o->ple_EndSample, rate, 0);
    }
}

// ---- The image detector ----

CSceneRecognition::CSceneRecognition() = default;

void CSceneRecognition::Init(PlayListEntry* object) {
    m_object = object;
    ProjektInfo* source = object ? object->ple_PI : nullptr;
    const double rate = SourceFrameRate(source);
    // Without a readable rate the frame fields keep their values; Run does nothing unless the
    // samples per frame are positive. 48000 Hz at 25 frames a second gives 1920.
    if (rate > 0.0) {
        m_frameRate = rate;
        m_samplesPerFrame = static_cast<float>(source->pi_Periods / rate);
    }
}

// Walks the source from sample from to sample to, both included, one frame at a time, and returns
// how many frames could be analysed. Markers are added to the source project while it runs.
int32_t CSceneRecognition::Run(int32_t from, int32_t to, BITMAPINFOHEADER* bitmap, int showProgress) {
    ProjektInfo* source = m_object ? m_object->ple_PI : nullptr;
    if (!m_object || !FindArrangementOfObject(m_object) || !source || !source->pi_VideoReader ||
        !(m_samplesPerFrame > 0.0f))
        return 0;
    m_running = 1;
    GetAsyncKeyState(VK_ESCAPE);
    if (showProgress)
        StartStatusProgress(from, to, IDS_SCENE_RUNNING, 0, 0, PROGRESS_MODE_PLAIN);
    // Each run starts a new analysis: its first frame decides no cut.
    m_current = CImageInfo();
    m_previous = CImageInfo();
    const int32_t rate = source->pi_Periods;
    int32_t analysed = 0;
    bool sequential = false;
    // The position stays a double, so the fraction of a sample per frame is not lost at rates such
    // as 29.97; each step is then snapped to a frame on its own.
    for (double position = from; position <= to; position += m_samplesPerFrame) {
        const int32_t p = SnapSamplePosToFrame(rate, position, m_frameRate, 0.5);
        const int64_t n = static_cast<int64_t>(static_cast<double>(p) * m_frameRate / rate + 0.5);
        // The added millisecond makes up for the cut-off fraction. At 29.97 frames a second frame
        // 1 starts at 33.37 ms: plain truncation gives 33, still inside frame 0, while 34 lies in
        // frame 1.
        int64_t time = static_cast<int64_t>(VipSamplesToMs(source, p) + 1.0);
        IWOXVideoFrame* frame = nullptr;
        const HRESULT hr = GetRGB24FrameFromSample(source, &time, &frame, sequential ? WOX_READ_SEQUENTIAL : 0,
                                                   __FILE__, __LINE__);
        // The first read has to find its place; the following ones may go on from there.
        sequential = true;
        if (SUCCEEDED(hr) && frame) {
            const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
            const uint8_t* bits = frame->GetBits();
            if (header && bits) {
                m_current.AnalyseFrame(header, bits, &m_previous, IMAGEINFO_SCENE_CUT);
                MarkerListEntry* raised = nullptr;
                if (m_current.m_ResultFlags & IMAGEINFO_SCENE_CUT) {
                    int32_t differences[3];
                    ChannelDifferences(m_current, m_previous, differences);
                    raised = AddSceneMarker(source, p,
                                            MakeSceneWords(differences, m_current.m_MeanHistory[6], n,
                                                           SCENE_FLAG_FRAME_NUMBER));
                }
                ++analysed;
                // The listener hears of each analysed frame, but gets a marker only if one was
                // raised here and passes the current sensitivity.
                if (m_listener)
                    m_listener->OnSceneFrame(p, raised && EvaluateSceneMarker(raised) ? raised : nullptr);
                // The preview is filled only if width, height and depth agree, since the copy
                // length comes from the frame's header. Rows are padded to 4 bytes: 5 pixels of 24
                // bits take 16 bytes. The pixels are written right behind the bitmap's own header.
                if (bitmap && bitmap->biWidth == header->biWidth && bitmap->biHeight == header->biHeight &&
                    bitmap->biBitCount == header->biBitCount) {
                    const int64_t stride = ((static_cast<int64_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
                    std::memcpy(reinterpret_cast<uint8_t*>(bitmap) + bitmap->biSize, bits,
                                static_cast<size_t>(stride * std::abs(header->biHeight)));
                }
                // The copy has to come before the reset. A frame that could not be read skips
                // both, so the next one is compared with the last frame that was analysed.
                m_previous.CopyFrom(m_current);
                m_current.Reset();
            }
            frame->Release();
        }
        if (showProgress)
            UpdateStatusProgress(p, 1);
        // With a listener the Escape key is not asked here; cancelling is the listener's decision.
        if (m_listener ? m_listener->CancelRequested() : EscapePressed())
            break;
    }
    if (showProgress)
        EndStatusProgress();
    m_running = 0;
    return analysed;
}

// Repeats the detection in a small window around each scene marker and replaces what stood there.
// Markers in the window are deleted first, so one that is not found again is gone.
void ImproveSceneMarkers(CSceneRecognition* r, HWND progress) {
    ProjektInfo* source = r && r->m_object ? r->m_object->ple_PI : nullptr;
    if (!source || !source->pi_VideoReader)
        return;
    int32_t count = 0;
    for (MarkerListEntry* m = FirstMarker(source); m; m = CountedListNext(m))
        count += IsSceneMarker(m);
    StartStatusProgress(0, count, IDS_SCENE_IMPROVE, 0, 0, PROGRESS_MODE_PLAIN);
    if (progress)
        SendMessage(progress, PBM_SETRANGE32, 0, count);
    const double spf = r->m_samplesPerFrame;
    int32_t done = 0, windowEnd = -1;
    for (;;) {
        // The search starts from the head each time, because deleting and detecting change the
        // list and an earlier marker pointer may no longer be valid.
        MarkerListEntry* m = nullptr;
        for (MarkerListEntry* k = FirstMarker(source); k; k = CountedListNext(k))
            if (IsSceneMarker(k) && k->mle_StartSample > windowEnd) {
                m = k;
                break;
            }
        if (!m)
            break;
        const int32_t a = m->mle_StartSample;
        // Ten frames before the marker and three after, limited to the source. With 1920 samples
        // per frame a marker at 96000 is examined from 76800 to 101760. The lead is needed because
        // the first frame of a run can raise no marker.
        const int32_t start = std::max(0, ToInt(a - 10 * spf));
        const int32_t end = std::min(source->pi_Size, ToInt(a + 3 * spf));
        if (a < source->pi_Size) {
            DeleteSceneMarkersInRange(source, start, end, 0);
            r->Run(start, end, nullptr, 0);
        } else {
            DeleteCursorEntry(source, m);
        }
        // The next marker has to lie behind this window, so markers just raised in it are not
        // examined again and the loop comes to an end.
        windowEnd = std::max(end, a);
        UpdateStatusProgress(++done, 0);
        if (progress)
            SendMessage(progress, PBM_SETPOS, done, 0);
    }
    EndStatusProgress();
}

// ---- The DV detector ----

namespace {

std::string SourcePath(ProjektInfo* source) {
    // An empty result makes DetectDVScenes give up before it opens anything.
    if (source->pi_OpenedPath[0])
        return source->pi_OpenedPath;
    return std::string();
}

} // namespace

bool DetectDVScenes(PlayListEntry* o, HWND progress) {
    ProjektInfo* source = o ? o->ple_PI : nullptr;
    if (!source)
        return false;
    const std::string path = SourcePath(source);
    if (path.empty() || !IsDvFile(path.c_str()))
        return false;
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    IUnknown* reader = CreateDVDateReader();
    IWOXVideoStream* stream = nullptr;
    IWOXDVDateFile* file = nullptr;
    bool found = false;
    // One reader has to offer both interfaces. Each condition depends on the one before it, and
    // EndFrameRead is reached only if BeginFrameRead succeeded; the releases further down run in
    // either case.
    if (reader && SUCCEEDED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) &&
        SUCCEEDED(reader->QueryInterface(IID_IWOXDVDateFile, reinterpret_cast<void**>(&file))) &&
        file->Open(path.c_str()) == S_OK && SUCCEEDED(stream->BeginFrameRead(2, 0, 0))) {
        int64_t duration = 0, frames = 0;
        double rate = 0.0;
        if (SUCCEEDED(stream->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &duration)) &&
            SUCCEEDED(file->GetFrameCount(&frames, &rate)) && rate > 0.0) {
            // At 25 frames a second a frame lasts 40 ms, so 10000 ms make 250 frames.
            const double frameMs = 1000.0 / rate;
            const int64_t n = static_cast<int64_t>(duration / frameMs + 0.5);
            StartStatusProgress(0, ToInt(static_cast<double>(n)), IDS_SCENE_RUNNING, 0, 0, PROGRESS_MODE_PLAIN);
            if (progress)
                SendMessage(progress, PBM_SETRANGE32, 0, ToInt(static_cast<double>(n)));
            int64_t previous = 0;
            for (int64_t i = 0; i < n; ++i) {
                DvRecordingTime t{};
                // The first frame without a readable date ends the scan; scenes found up to there
                // are kept.
                if (file->ReadDate(static_cast<int64_t>(i * frameMs + 0.5), &t) != S_OK)
                    break;
                const int64_t seconds = DvRecordingSeconds(t);
                // Recording time normally stands still or moves on by one second from frame to
                // frame. A step from 101 to 103 or back to 50 means that the camera was stopped in
                // between. The first frame has nothing to compare with.
                if (i > 0 && (seconds - previous > 1 || seconds < previous)) {
                    SceneWords w{};
                    // Every word gets the same large value, which EvaluateSceneMarker treats
                    // specially when the threshold leaves the 32-bit range.
                    for (int k = 0; k < 6; ++k)
                        w.w[k] = SCENE_WORD_ALWAYS;
                    SetSceneWordsFactor(&w, SCENE_FACTOR_NEW);
                    SetSceneWordsPosition(&w, i);
                    w.w[10] = SCENE_FLAG_FRAME_NUMBER;
                    AddSceneMarker(source, ToInt(static_cast<double>(VipFramesToSamples(source, double(i)))), w);
                    found = true;
                }
                previous = seconds;
                UpdateStatusProgress(ToInt(static_cast<double>(i)), 0);
                if (progress)
                    SendMessage(progress, PBM_SETPOS, static_cast<WPARAM>(i), 0);
            }
            EndStatusProgress();
        }
        stream->EndFrameRead();
    }
    if (file)
        file->Release();
    if (stream)
        stream->Release();
    if (reader)
        reader->Release();
    SaveVideoDescriptionFile(source, nullptr, nullptr);
    SetCursor(before);
    return found;
}

// ---- Takes ----

namespace {

// Writes one stretch of the object into a new numbered file named after its source. The bool
// result is added up by the caller as 0 or 1.
bool WriteTake(ProjektInfo* a, SampleInfo* track, PlayListEntry* o, const char* folder, int32_t sourceFrom,
               int32_t sourceTo) {
    ProjektInfo* source = o->ple_PI;
    char path[MAX_PATH] = {};
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    base += source->pi_FileName;
    if (base.size() >= MAX_PATH || !MakeNumberedTakeFileName(path, base.c_str()))
        return false;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file)
        return false;
    // Both ends are handed over twice, as source positions and as timeline positions. A failed
    // write has to be aborted, so that only complete files reach Commit.
    if (WriteObjectRangeFile(a, track, o, path, file, sourceFrom, SourceToTimeline(o, sourceFrom), sourceTo,
                             SourceToTimeline(o, sourceTo)) != 1) {
        save.Abort();
        return false;
    }
    return save.Commit() == 1;
}

} // namespace

// Writes up to one take more than there are cuts: an object from 0 to 1000 with cuts at 300 and
// 700 gives 0 to 300, 300 to 700 and 700 to 1000. from and to only choose the markers; the takes
// still cover the whole object. Without a passing marker nothing is written and the result is 0.
int32_t SaveScenesAsTakes(PlayListEntry* o, ProjektInfo* markerProject, int32_t from, int32_t to,
                          const char* folder) {
    SampleInfo* track = nullptr;
    ProjektInfo* a = o ? FindArrangementAndTrack(o, &track) : nullptr;
    if (!a || !track || !o->ple_PI || !markerProject || !folder)
        return 0;
    const int32_t c = CountPassingSceneMarkersInRange(markerProject, from, to);
    if (c < 1)
        return 0;
    StartStatusProgress(0, c, IDS_SCENE_SAVING_TAKES, 0, 0, PROGRESS_MODE_PLAIN);
    // The markers may come from the arrangement or the source, and from and to are positions of
    // that same project. Timeline positions are converted, source positions are used as they are.
    const bool onTimeline = modelwalk::IsArrangement(markerProject);
    // Marker positions to source samples of the object.
    auto toSource = [&](int32_t position) { return onTimeline ? TimelineToSource(o, position) : position; };
    std::vector<int32_t> cuts;
    for (MarkerListEntry* m = FirstMarker(markerProject); m; m = CountedListNext(m)) {
        if (!IsSceneMarker(m) || m->mle_StartSample <= from - 1)
            continue;
        if (m->mle_StartSample >= to)
            break;
        if (EvaluateSceneMarker(m))
            cuts.push_back(toSource(m->mle_StartSample));
    }
    int32_t written = 0, previous = o->ple_StartSample;
    for (int32_t cut : cuts) {
        // Cuts outside the object or not behind the previous one would give an empty or reversed
        // take.
        if (cut <= previous || cut >= o->ple_EndSample)
            continue;
        written += WriteTake(a, track, o, folder, previous, cut);
        // Moves on even when the take could not be written, so one failure costs only its own
        // stretch and the count tells how many files exist.
        previous = cut;
        UpdateStatusProgress(written, 0);
    }
    written += WriteTake(a, track, o, folder, previous, o->ple_EndSample);
    EndStatusProgress();
    return written;
}

// ---- The command ----

int32_t GetSceneDetectionState(PlayListEntry* o) {
    // The first reason that applies is returned, and each test relies on the earlier ones: the
    // reader is asked only once object and source are known.
    if (!o)
        return SCENE_STATE_NO_OBJECT;
    if (o->ple_Loop)
        return SCENE_STATE_LOOPED;
    if (!o->ple_PI || !o->ple_PI->pi_VideoReader)
        return SCENE_STATE_NO_READER;
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (FAILED(o->ple_PI->pi_VideoReader->GetStreamInfo(&info)))
        return SCENE_STATE_NO_STREAM_INFO;
    return SCENE_STATE_READY;
}

void ShowSceneDetectionRefusal(int32_t code) {
    // All refusal states share one message; any other code is taken as the id of a message itself.
    ShowMessageByID(code >= SCENE_STATE_NO_STREAM_INFO && code <= SCENE_STATE_NO_OBJECT ? IDS_SCENE_NO_VIDEO_OBJECT
                                                                                        : static_cast<UINT>(code),
                    MB_OK);
}

UINT RunDVSceneDetection(ProjektInfo* a, PlayListEntry* o) {
    ProjektInfo* source = o->ple_PI;
    // Old markers are removed only within the part of the source that the object plays, so that
    // detecting twice does not double them there.
    if (HasSceneMarker(source))
        DeleteSceneMarkersInRange(source, o->ple_StartSample, o->ple_EndSample, 0);
    UINT message = IDS_SCENE_DV_NONE;
    if (DetectDVScenes(o, nullptr)) {
        double rate = SourceFrameRate(source);
        if (rate <= 0.0)
            rate = a->pi_FrameRate > 0.0 ? a->pi_FrameRate : 25.0;
        CutObjectAtScenes(o, o->ple_StartSample, o->ple_EndSample, rate, 0);
        // Redrawing and the undo step belong to the cutting, so they are left out when no scene
        // was found. The message shown is also the return value.
        RedrawDirtyTrackViews(a);
        PushUndoProjekt(a);
        message = IDS_SCENE_DV_DONE;
    }
    ShowMessageByID(message, MB_OK);
    return message;
}

void StartSceneDetection(PlayListEntry* o) {
    ProjektInfo* a = o ? FindArrangementOfObject(o) : nullptr;
    const int32_t state = GetSceneDetectionState(o);
    // Ready without an arrangement still cannot run, and is reported as if there were no object.
    if (!a || state != SCENE_STATE_READY) {
        ShowSceneDetectionRefusal(state == SCENE_STATE_READY ? SCENE_STATE_NO_OBJECT : state);
        return;
    }
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count("RunScenefinder", "MODULES", 1, 1, 1);
    // Playback stops before the source's video is read for analysis.
    StopPlaybackNow();
    const DocumentNeighbours& neighbours = GetDocumentNeighbours();
    ProjektInfo* source = o->ple_PI;
    if (IsDvFile(SourcePath(source).c_str())) {
        char format[512] = {}, dv[128] = {}, image[128] = {}, text[1024] = {};
        LoadStringA(nullptr, IDS_SCENE_DV_QUESTION, format, sizeof format);
        LoadStringA(nullptr, IDS_SCENE_DV_DETECTION, dv, sizeof dv);
        LoadStringA(nullptr, IDS_SCENE_IMAGE_ANALYSIS, image, sizeof image);
        std::string pattern = format;
        // The two places are filled by the program, never read as a format from the table.
        for (const char* fill : {dv, image}) {
            const size_t at = pattern.find("%s");
            if (at != std::string::npos)
                pattern.replace(at, 2, fill);
        }
        std::snprintf(text, sizeof text, "%s", pattern.c_str());
        // Answer 1 takes the DV way, which cuts and returns without any dialog for sensitivity.
        // Any other answer goes on to the image analysis.
        if (AskQuestion(text, IDS_SCENE_DV_DETECTION, IDS_SCENE_IMAGE_ANALYSIS, MB_ICONQUESTION) == 1) {
            RunDVSceneDetection(a, o);
            if (neighbours.updateDiscFillLevel)
                neighbours.updateDiscFillLevel();
            return;
        }
    }
    RedrawSceneMarkersIfAny(a);
    // Kept before the dialog opens, because the analysis adds its markers to the source right
    // away. Leaving with anything but OK brings the earlier set back.
    const std::vector<MarkerListEntry> kept = KeepSceneMarkers(source);
    const INT_PTR answer = RunSceneRecognitionDialog(GetMainFrameHwnd(), o);
    if (answer != IDOK)
        RestoreSceneMarkers(source, kept);
    // Runs after OK and Cancel alike, since the timeline copies have to match whichever markers
    // the source holds now.
    RebuildArrangementSceneMarkers(a);
    RedrawArrangement(a, 0);
    SaveVideoDescriptionFile(source, nullptr, nullptr);
    if (neighbours.updateDiscFillLevel)
        neighbours.updateDiscFillLevel();
}

void RegisterSceneDetectionNeighbours() {
    // The other entries stay as their owners set them.
    static DocumentNeighbours neighbours;
    // The table is copied before the two entries are replaced, so the others survive. It is static
    // because its address is passed on and has to stay valid after this function returns.
    neighbours = GetDocumentNeighbours();
    neighbours.sceneDetectionState = &GetSceneDetectionState;
    neighbours.startSceneDetection = [](ProjektInfo*, PlayListEntry* o) { StartSceneDetection(o); };
    SetDocumentNeighbourServices(&neighbours);
}
