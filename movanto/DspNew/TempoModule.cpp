// The offline tempo module (see TempoModule.h).
#include "DspNew/TempoModule.h"

#include "DspNew/BeatMarkers.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/Logger.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tempo {

namespace {

// Frames handed to DetectBeats per call; the progress bar advances, and a cancel is noticed, once
// per block.
constexpr int32_t kAnalysisBlock = 16000;
constexpr const char* kStretchText = "Rééchantillonnage en cours...";
constexpr const char* kAnalysisText = "Analyse des battements...";

// Fade lengths of the beat-slice grains.
constexpr int32_t kSliceFade = 900;
// Fade lengths at the joins of the beat-slot segments.
constexpr int64_t kJoinFade = 32;
// Frames before each beat the beat-slot stretch keeps as they are.
constexpr int64_t kSlotTail = 2048;

// The tempo-pitch effect's algorithm numbers of the grain engine's stretches.
constexpr int32_t kEffectCorrelation = 1;
constexpr int32_t kEffectVocoder = 5;

// Settings, marker copies and the beat array stay here between calls, so one step of a command
// sees what the step before it left.
TempoModule g_module; // GUI thread only

std::vector<SampleInfo*> Tracks(ProjektInfo* p) {
    std::vector<SampleInfo*> v;
    if (p)
        for (auto* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); s; s = CountedListNext(s))
            v.push_back(s);
    return v;
}

// A project without a positive rate counts as 44100 Hz.
int32_t RateOf(const ProjektInfo* p) {
    return p && p->pi_Periods > 0 ? p->pi_Periods : 44100;
}

// The progress of a run: Escape (or any clear of the continue flag) stops it.
struct Progress {
    // Raising the flag first keeps an earlier cancel from stopping this run at its first step. The
    // total is at least 1 even for an empty job.
    explicit Progress(int32_t total, const char* text) {
        SetContinueFlag(true);
        StartStatusProgressText(0, std::max(total, 1), text, 0, 0, PROGRESS_MODE_PLAIN);
    }
    ~Progress() { EndStatusProgress(); }
    bool Step(int32_t position) {
        UpdateStatusProgress(position, 1);
        return GetContinueFlag();
    }
};

// The frames of all of the project's tracks read as one mix for the analysis: interleaved
// stereo in 16-bit scale (two mono tracks give the two channels).
bool AnalysisFrames(ProjektInfo* p, std::vector<float>* out, bool* mono) {
    const std::vector<SampleInfo*> tracks = Tracks(p);
    if (tracks.empty())
        return false;
    std::vector<float> a, b;
    if (!ReadTrackValues(tracks[0], &a))
        return false;
    // A stereo first track, or a single track of either kind, is the whole input, and further
    // tracks are not read. Otherwise the first two tracks become left and right.
    if (tracks[0]->si_Channels == 2 || tracks.size() == 1) {
        *mono = tracks[0]->si_Channels == 1;
        out->resize(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            (*out)[i] = a[i] * 32768.0f;
        return true;
    }
    if (!ReadTrackValues(tracks[1], &b))
        return false;
    *mono = false;
    // The shorter track sets the length, so the interleaving stays inside both.
    const size_t n = std::min(a.size(), b.size());
    out->resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
        (*out)[2 * i] = a[i] * 32768.0f;
        (*out)[2 * i + 1] = b[i] * 32768.0f;
    }
    return true;
}

// The beats of the module's engine array (up to its terminator).
std::vector<int32_t> BeatsOfArray(const TempoModule& m, int32_t length) {
    std::vector<int32_t> v;
    // FillBeatArray writes the source length behind the last beat and leaves zeros after it. A 0
    // is therefore a beat just in first place, and later it ends the list: {0, 22050, 44100,
    // 88200, 0, ...} with length 88200 gives 0, 22050, 44100. Repeated positions are dropped, so
    // the result ascends strictly.
    for (int32_t x : m.beatArray) {
        if (x >= length || (x == 0 && !v.empty()))
            break;
        if (v.empty() || x > v.back())
            v.push_back(x);
    }
    return v;
}

// RunStretch calls this at its start, so these rows replace the modes that ConfigureTempoModule
// chose. Type 5, for example, is configured with slice mode 4 but runs with 1. A type outside 1 to
// 6 keeps the modes as they are.
void ApplyRunRow(TempoModule* m, int32_t type) {
    static const int32_t kRows[6][5] = {{1, 1, 1, 1, 0}, {2, 2, 0, 2, 0}, {0, 0, 1, 0, 0},
                                        {3, 3, 2, 3, 1}, {1, 1, 1, 4, 0}, {1, 6, 1, 6, 0}};
    if (type < 1 || type > 6)
        return;
    const int32_t* r = kRows[type - 1];
    m->trackerMode = r[0];
    m->sliceMode = r[1];
    m->pitchAnalysis = r[2];
    m->grainAlgorithm = r[3];
    m->fadeShape = r[4];
}

// One track stretched by the module's algorithm into the target track's whole length.
int32_t StretchTrack(SampleInfo* s, SampleInfo* t, int32_t rate, double factor, const TempoModule& m,
                     const std::vector<int32_t>& beatPositions, Progress* progress, int32_t* done,
                     int32_t total) {
    std::vector<float> in, out;
    if (!ReadTrackValues(s, &in))
        return kNothingRan;
    const int32_t ch = s->si_Channels;
    const int64_t outFrames = t->si_Size / ch;
    bool ok = true;
    // Each track owns 100 steps of the bar, and its segments are scaled into them: segment 8 of 32
    // in the second track reports 100 + 25 = 125. With no segments the division is skipped.
    const SegmentStep step = [&](int32_t i, int32_t n) {
        return progress->Step(*done + (n > 0 ? static_cast<int32_t>(int64_t(i) * 100 / n) : 0));
    };
    switch (m.grainAlgorithm) {
    case 0: // beat-slice
        ok = RenderBeatSlice(in, ch, beatPositions, factor, outFrames, &out, step);
        break;
    case 4: // beat-slot
        ok = RenderBeatSlot(in, ch, rate, beatPositions, factor, outFrames, &out, step);
        break;
    default: {
        // The module's algorithm numbers are not those of the effect: 2 selects the vocoder, and
        // the remaining ones that get here (1, 3 and 6 in the rows) use correlation.
        const int32_t algorithm = m.grainAlgorithm == 2 ? kEffectVocoder : kEffectCorrelation;
        ok = StretchFrames(in, ch, rate, factor, 1.0, &out, algorithm, [&](size_t d, size_t w) {
            return progress->Step(*done + static_cast<int32_t>(w ? int64_t(d) * 100 / int64_t(w) : 0));
        });
        break;
    }
    }
    *done += 100;
    // The renderers return false both for a cancel and for a failure. The continue flag tells them
    // apart: still set means failure, cleared means the user stopped the run.
    if (!progress->Step(std::min(*done, total)) || !ok)
        return GetContinueFlag() ? kNothingRan : kCancelled;
    // The target track is written after its whole output is rendered, so a cancel during rendering
    // leaves that track as it was.
    return WriteTrackValues(t, out) ? kDone : kNothingRan;
}

void DeleteAllMarkers(ProjektInfo* p) {
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m;) {
        // The successor is fetched before the deletion, because the entry's link can't be relied
        // on afterwards.
        auto* next = CountedListNext(m);
        DeleteCursorEntry(p, m);
        m = next;
    }
}

} // namespace

TempoModule& Module() {
    return g_module;
}

void InitTempoModule(ProjektInfo* source, ProjektInfo* target) {
    // Replaces the whole state, so factor, beat array and saved markers of an earlier command are
    // gone; the settings below are the ones that differ from the defaults or depend on the call.
    g_module = TempoModule{};
    g_module.source = source;
    g_module.target = target;
    g_module.sensitivity = 50.0f;
    g_module.markRingSize = beats::kEngineRing;
}

void ConfigureTempoModule(ProjektInfo* source, ProjektInfo* target, double factor, double, int32_t type) {
    TempoModule& m = g_module;
    m.factor = factor;
    m.settingsMode = type;
    m.sensitivity = 50.0f;
    static const int32_t kRows[6][5] = {{-1, 1, 1, 1, 0}, {3, 3, 2, 2, 1}, {0, 0, 1, 0, 0},
                                        {3, 3, 2, 3, 1},  {4, 4, 1, 4, 0}, {6, 6, 1, 6, 0}};
    if (type >= 1 && type <= 6) {
        // Type 1 changes no mode here: its tracker entry is -1 and the other columns are skipped.
        // A following RunStretch sets the modes from its own row.
        const int32_t* r = kRows[type - 1];
        if (r[0] >= 0)
            m.trackerMode = r[0];
        if (type != 1) {
            m.sliceMode = r[1];
            m.pitchAnalysis = r[2];
            m.grainAlgorithm = r[3];
            m.fadeShape = r[4];
        }
    }
    m.source = source;
    m.target = target;
    // One entry more than the beat limit leaves room for the terminator. Earlier beats are wiped,
    // so FillBeatArray has to run again after a configuration before beats can be read.
    m.beatArray.assign(kMaxBeatEntries + 1, 0);
}

bool SaveMarkerPositions() {
    TempoModule& m = g_module;
    // A refusal comes before anything is copied; RunTempoCommand then neither tries the marker
    // grid nor restores markers.
    if (!m.target || m.target->pi_CursorList.count > kMaxSavedMarkers)
        return false;
    m.saved.clear();
    for (auto* e = CountedListFirst<MarkerListEntry>(m.target->pi_CursorList); e; e = CountedListNext(e))
        m.saved.push_back({e->mle_StartSample, e->mle_Type, e->mle_Name});
    m.savedValid = true;
    return true;
}

void RestoreBeatMarkers() {
    TempoModule& m = g_module;
    if (!m.target || !m.savedValid)
        return;
    // The markers the stretch found go; the saved ones come back as they were.
    DeleteAllMarkers(m.target);
    for (const SavedMarker& s : m.saved) {
        // The descriptor borrows the name from the saved entry, so FreeAnalysisBuffers may run
        // only after the restore.
        MarkerDescriptor d{s.position, s.position, 0x7FFF, -0x8000, s.name.c_str()};
        NewCursorEntry(m.target, s.type, &d, nullptr);
    }
}

void AddBeatMarkerAt(int32_t position) {
    if (g_module.target)
        InsertBeatMarker(position, "Beat", g_module.target);
}

bool FillBeatArray() {
    TempoModule& m = g_module;
    if (m.beatArray.empty() || !m.target || m.target->pi_CursorList.count == 0)
        return false;
    // The markers hang on the target, but their positions are measured against the source, which
    // is what the stretch reads. The target's length serves just when no source is set.
    const int32_t length = m.source ? m.source->pi_Size : m.target->pi_Size;
    std::fill(m.beatArray.begin(), m.beatArray.end(), 0);
    int32_t n = 0;
    for (auto* e = CountedListFirst<MarkerListEntry>(m.target->pi_CursorList); e; e = CountedListNext(e)) {
        // Stopping at the first marker past the end relies on the list being sorted by position.
        if (e->mle_StartSample >= length)
            break;
        if (e->mle_StartSample < 0)
            continue;
        // At most kMaxBeatEntries beats: the terminator stays inside the array.
        if (n >= kMaxBeatEntries)
            break;
        m.beatArray[n++] = e->mle_StartSample;
    }
    // The limit in the loop keeps n at kMaxBeatEntries or less, which is the last index of an
    // array sized by ConfigureTempoModule. BeatsOfArray stops at this length.
    m.beatArray[n] = length;
    return true;
}

bool CheckMarkerGaps() {
    TempoModule& m = g_module;
    // Slice modes 1 to 3 pass without a look at the markers.
    if (m.sliceMode == 1 || m.sliceMode == 2 || m.sliceMode == 3)
        return true;
    if (!m.target || !m.source)
        return false;
    // -1 stands for no marker behind position 0, and that fails the check. The first gap counts
    // from 0, and the stretch after the last marker is not measured: markers at 60000 and 150000
    // give gaps of 60000 and 90000 and pass.
    int32_t previous = 0, largest = -1;
    for (auto* e = CountedListFirst<MarkerListEntry>(m.target->pi_CursorList);
         e && e->mle_StartSample < m.source->pi_Size; e = CountedListNext(e)) {
        if (e->mle_StartSample > 0)
            largest = std::max(largest, e->mle_StartSample - previous);
        previous = e->mle_StartSample;
    }
    return largest >= 0 && largest <= 100000;
}

bool CheckBeatGrid(ProjektInfo* source, ProjektInfo* target, bool strict) {
    if (!source || !target || target->pi_CursorList.count == 0)
        return false;
    const std::vector<SampleInfo*> tracks = Tracks(source);
    // Computed in 64 bits, since frames times channels can exceed a 32-bit integer.
    const int64_t values =
        static_cast<int64_t>(source->pi_Size) * (tracks.empty() ? 1 : std::max(tracks[0]->si_Channels, 1));
    if (values > kMaxGridSource)
        return false;
    const int32_t length = source->pi_Size;
    int32_t previous = 0, largest = -1;
    std::vector<int32_t> positions;
    for (auto* e = CountedListFirst<MarkerListEntry>(target->pi_CursorList); e; e = CountedListNext(e)) {
        positions.push_back(e->mle_StartSample);
        if (e->mle_StartSample > length)
            continue;
        if (e->mle_StartSample >= 0)
            largest = std::max(largest, e->mle_StartSample - previous);
        previous = e->mle_StartSample;
    }
    if (largest < 0 || largest > 50000)
        return false;
    // Windows of 100000 frames start while more than 100000 frames remain, so a source of 250000
    // has windows at 0 and 100000 and its last 50000 frames are not counted. A window needs 2 to
    // 15 markers, or 3 to 15 when strict. A source of 100000 frames or fewer has no window and
    // passes on its gaps alone.
    for (int64_t k = 0; k < static_cast<int64_t>(length) - 100000; k += 100000) {
        int32_t n = 0;
        for (int32_t p : positions)
            n += (p > k && p < k + 100000) ? 1 : 0;
        if (n > 15 || n <= (strict ? 2 : 1))
            return false;
    }
    return true;
}

// Works on its own tracker, beat list and status and leaves the module's settings and markers
// alone. The frames are interleaved unless mono, and count is in frames, not in values.
bool AnalyseFrames(const float* frames, int64_t count, bool mono, BeatAnalysis* out, bool progress) {
    auto tracker = std::make_unique<beats::BeatTracker>();
    auto list = std::make_unique<beats::BeatList>();
    auto status = std::make_unique<beats::TempoStatus>();
    beats::ResetBeatTracker(tracker.get(), 1);
    tracker->sensitivity = 48.0f;
    tracker->searchFlag = true;
    list->ringSize = beats::kAnalysisRing;
    out->beats.clear();
    const int32_t ch = mono ? 1 : 2;
    const int32_t blocks = static_cast<int32_t>(count / kAnalysisBlock) + 1;
    std::unique_ptr<Progress> bar;
    if (progress)
        bar = std::make_unique<Progress>(blocks, kAnalysisText);
    SetOfflineBusy(true);
    bool cancelled = false;
    int32_t index = 0;
    for (int64_t at = 0; at < count; at += kAnalysisBlock, ++index) {
        // Without a progress bar the continue flag is not looked at, so such a run can't be
        // cancelled here.
        if (bar && !bar->Step(index)) {
            cancelled = true;
            break;
        }
        beats::BeatBlock b;
        b.block = frames + at * ch;
        b.length = static_cast<int32_t>(std::min<int64_t>(kAnalysisBlock, count - at));
        b.blockStart = static_cast<int32_t>(at);
        b.mono = mono;
        b.totalLength = count;
        b.firstBlock = at == 0;
        b.list = list.get();
        b.endBound = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        beats::DetectBeats(tracker.get(), b);
        // Every beat the ring took since the last block is collected in order.
        int32_t ordered[beats::kAnalysisRing];
        const int32_t n = beats::UnrollBeatList(*list, ordered, beats::kAnalysisRing);
        // The unrolled ring still holds beats of earlier blocks, so a position counts as new when
        // it lies above the last one collected. This keeps the list strictly ascending, which
        // FitBeatGrid needs because it stops at the first beat too far away.
        for (int32_t i = 0; i < n; ++i)
            if (ordered[i] > 0 && ordered[i] < count &&
                (out->beats.empty() || ordered[i] > out->beats.back()))
                out->beats.push_back(ordered[i]);
        // The histogram is updated once more than 60000 frames have gathered, which with full
        // blocks is every fourth one (64000). The block with index 13 forces an update, after
        // 224000 frames, and the count starts again from there.
        beats::EvaluateTempo(*tracker, *list, status.get(), b.length, index == 13);
    }
    // Takes in the beats found since the last periodic update; a short piece may get its only
    // update here.
    if (!cancelled)
        beats::UpdateTempoHistogram(*tracker, *list, status.get());
    out->tempo = beats::FinishTempoAnalysis(*status, out->beats);
    // The flags are reset on every exit, a cancel included.
    SetOfflineBusy(false);
    // Raised again so that a cancel of this analysis does not stop the next operation.
    SetContinueFlag(true);
    return !cancelled;
}

int32_t AnalyseBeats(ProjektInfo* source, ProjektInfo* target, int32_t type, int32_t, const int32_t* start,
                     const int32_t* end, int32_t) {
    if (!source || (type != 0 && type != 2))
        return kNothingRan;
    const int32_t length = source->pi_Size;
    // A missing or negative start means the beginning, and a missing or too large end means the
    // whole length.
    const int32_t from = start && *start >= 0 ? *start : 0;
    const int32_t to = end && *end <= length ? *end : length;
    std::vector<float> frames;
    bool mono = false;
    if (!AnalysisFrames(source, &frames, &mono))
        return kNothingRan;
    const int32_t ch = mono ? 1 : 2;
    // The range is also held to the frames really read, which can be fewer than the project's
    // length. An end before the start gives a count of 0, and the block loop does not run.
    const int64_t first = std::min<int64_t>(from, static_cast<int64_t>(frames.size()) / ch);
    const int64_t count =
        std::max<int64_t>(0, std::min<int64_t>(to, static_cast<int64_t>(frames.size()) / ch) - first);
    auto tracker = std::make_unique<beats::BeatTracker>();
    auto list = std::make_unique<beats::BeatList>();
    beats::ResetBeatTracker(tracker.get(), g_module.sliceMode);
    tracker->sensitivity = g_module.sensitivity;
    list->ringSize = g_module.markRingSize;
    if (target) {
        // Old markers go first, then one is set at the range's start; its end gets one after the
        // last block. AddBeatMarkerAt writes to the module's target and not to this argument, so
        // both have to be the same project, as InitTempoModule arranges for RunTempoCommand.
        DeleteMarkersInRange(target, 0, length, nullptr, 0);
        AddBeatMarkerAt(from);
    }
    SetOfflineBusy(true);
    bool cancelled = false;
    {
        // Lives in a block of its own so that the bar is closed before the end marker is set and
        // the beat array is filled.
        Progress bar(static_cast<int32_t>(count / kAnalysisBlock) + 1, kAnalysisText);
        int32_t index = 0;
        for (int64_t at = 0; at < count; at += kAnalysisBlock, ++index) {
            if (!bar.Step(index)) {
                cancelled = true;
                break;
            }
            beats::BeatBlock b;
            b.block = frames.data() + (first + at) * ch;
            b.length = static_cast<int32_t>(std::min<int64_t>(kAnalysisBlock, count - at));
            // Positions count from the start of the range, and startOffset carries the range's
            // place in the project. With a start of 44100 the second block has blockStart 16000
            // but reads from frame 60100.
            b.blockStart = static_cast<int32_t>(at);
            b.mono = mono;
            b.totalLength = count;
            b.firstBlock = at == 0;
            b.startOffset = from;
            b.markerMode = target != nullptr;
            b.project = target;
            b.list = list.get();
            b.endBound = static_cast<int32_t>(count);
            beats::DetectBeats(tracker.get(), b);
        }
    }
    // A cancel skips the end marker and the beat array; markers already set stay on the target.
    if (target && !cancelled) {
        AddBeatMarkerAt(to);
        FillBeatArray();
        TraceLog("TempoModule: %d beats found in %s\n", CountBeatMarkers(target, 0), source->pi_FileName);
    }
    SetOfflineBusy(false);
    SetContinueFlag(true);
    return cancelled ? kCancelled : kDone;
}

bool RenderBeatSlice(const std::vector<float>& in, int32_t ch, const std::vector<int32_t>& beatPositions,
                     double factor, int64_t outFrames, std::vector<float>* out, const SegmentStep& step) {
    const int64_t frames = static_cast<int64_t>(in.size()) / ch;
    out->assign(static_cast<size_t>(outFrames * ch), 0.0f);
    // Boundaries run from 0 to the last frame and ascend strictly between them, so a beat at 0, a
    // repeated one or one past the end opens no segment of its own. Sound before the first beat
    // forms the first segment.
    std::vector<int64_t> starts{0};
    for (int32_t b : beatPositions)
        if (b > starts.back() && b < frames)
            starts.push_back(b);
    starts.push_back(frames);
    const int32_t segments = static_cast<int32_t>(starts.size()) - 1;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (i % 16 == 0 && step && !step(static_cast<int32_t>(i), segments))
            return false;
        const int64_t s = starts[i], e = starts[i + 1];
        // Places are computed from the source position and not added up, so rounding errors do not
        // grow along the track.
        const int64_t place = static_cast<int64_t>(std::trunc(s * factor));
        const int64_t nextPlace = static_cast<int64_t>(std::trunc(e * factor));
        // The segment goes whole to its place; where the next segment begins earlier than its
        // end (a shortening), it is cut one fade after that start, fading out, so no attack is
        // smeared by the tail before it.
        int64_t n = e - s;
        // At factor 0.5 a segment of 20000 frames from 0 has its successor at 10000 and is cut to
        // 10900, its last 900 frames fading under the next attack. At 0.98 the successor starts at
        // 19600, within one fade of the end, so nothing is cut and the 400 frames overlap. At 1.5
        // the frames from 20000 to 30000 stay silent.
        const bool cut = place + n > nextPlace + kSliceFade;
        if (cut)
            n = nextPlace + kSliceFade - place;
        const int64_t fade = cut ? std::min<int64_t>(kSliceFade, n / 2) : 0;
        for (int64_t k = 0; k < n && place + k < outFrames; ++k) {
            // Runs from fade / (fade + 1) down to 1 / (fade + 1). With a fade of 0 the condition
            // is never met, so the gain stays 1.
            const float g = k >= n - fade ? static_cast<float>(n - k) / static_cast<float>(fade + 1) : 1.0f;
            for (int32_t c = 0; c < ch; ++c)
                (*out)[static_cast<size_t>((place + k) * ch + c)] +=
                    g * in[static_cast<size_t>((s + k) * ch + c)];
        }
    }
    return true;
}

bool RenderBeatSlot(const std::vector<float>& in, int32_t ch, int32_t rate,
                    const std::vector<int32_t>& beatPositions, double factor, int64_t outFrames,
                    std::vector<float>* out, const SegmentStep& step) {
    const int64_t frames = static_cast<int64_t>(in.size()) / ch;
    out->assign(static_cast<size_t>(outFrames * ch), 0.0f);
    std::vector<int64_t> starts{0};
    for (int32_t b : beatPositions)
        if (b > starts.back() && b < frames)
            starts.push_back(b);
    starts.push_back(frames);
    const int32_t segments = static_cast<int32_t>(starts.size()) - 1;
    std::vector<float> segment, stretched;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (step && !step(static_cast<int32_t>(i), segments))
            return false;
        const int64_t s = starts[i], e = starts[i + 1];
        const int64_t place = static_cast<int64_t>(std::trunc(s * factor));
        // The last segment runs to outFrames and not to its own rounded end, so the output is
        // filled to its length. A segment squeezed to no room is left out.
        const int64_t room =
            (i + 2 == starts.size() ? outFrames : static_cast<int64_t>(std::trunc(e * factor))) - place;
        if (room <= 0)
            continue;
        // Each segment is stretched on its own to fill its place: its attack stays at its start.
        // Its last frames, just before the next attack, are kept as they are: a splice there
        // would read as an attack of its own right before the beat.
        const int64_t length = e - s;
        // A segment of 22050 frames at factor 1.5 gets room for 33075. The tail is 2048, so the
        // body of 20002 frames has to fill 31027 and is stretched by about 1.551 to make up for
        // the untouched tail. The limits of a quarter keep body and remaining room above zero for
        // short segments.
        const int64_t tail = std::min<int64_t>({kSlotTail, length / 4, room / 4});
        segment.assign(in.begin() + s * ch, in.begin() + (e - tail) * ch);
        if (!StretchFrames(segment, ch, rate,
                           static_cast<double>(room - tail) / static_cast<double>(length - tail), 1.0,
                           &stretched, kEffectCorrelation))
            return false;
        // Brings the body to its exact length, whatever count the stretch returned, because the
        // crossfade and the tail are placed by that length.
        stretched.resize(static_cast<size_t>((room - tail) * ch), 0.0f);
        const int64_t mix = std::min<int64_t>(kJoinFade, tail);
        for (int64_t k = 0; k < tail; ++k)
            for (int32_t c = 0; c < ch; ++c) {
                const float v = in[static_cast<size_t>((e - tail + k) * ch + c)];
                if (k < mix) {
                    // The body's end crossfades into the tail.
                    const float g = static_cast<float>(k + 1) / static_cast<float>(mix + 1);
                    // The last frames of the body are blended towards the source frames that lead
                    // into the tail, so the tail continues them without a break. A tail of at most
                    // a quarter keeps both indices inside the segment.
                    float& b = stretched[static_cast<size_t>((room - tail - mix + k) * ch + c)];
                    b = (1.0f - g) * b + g * in[static_cast<size_t>((e - tail - mix + k) * ch + c)];
                }
                stretched.push_back(v);
            }
        const int64_t n = std::min<int64_t>(room, static_cast<int64_t>(stretched.size()) / ch);
        // Short fades at the joins: a segment's stretched end does not continue the next one's
        // start, and a hard join would read as an attack of its own just before the beat.
        const int64_t fade = std::min<int64_t>(kJoinFade, n / 4);
        for (int64_t k = 0; k < n && place + k < outFrames; ++k) {
            float g = 1.0f;
            // The first segment has no fade-in and the last no fade-out, so the track's own
            // beginning and end keep their level.
            if (i > 0 && k < fade)
                g = static_cast<float>(k + 1) / static_cast<float>(fade + 1);
            if (i + 2 < starts.size() && k >= n - fade)
                g = std::min(g, static_cast<float>(n - k) / static_cast<float>(fade + 1));
            // Assigned and not added as in RenderBeatSlice: n never exceeds the room up to the
            // next place, so segments do not overlap.
            for (int32_t c = 0; c < ch; ++c)
                (*out)[static_cast<size_t>((place + k) * ch + c)] =
                    g * stretched[static_cast<size_t>(k * ch + c)];
        }
    }
    return true;
}

int32_t RunStretch(ProjektInfo* source, ProjektInfo* target, int32_t, int32_t, int32_t type) {
    TempoModule& m = g_module;
    SetContinueFlag(true);
    ApplyRunRow(&m, type);
    const std::vector<SampleInfo*> from = Tracks(source), to = Tracks(target);
    // Tracks are paired by their order in the two lists. This and the format test for 16-bit
    // samples and equal channels come before the first write, so a refused pair leaves the target
    // as it was.
    if (from.empty() || from.size() != to.size())
        return kNothingRan;
    for (size_t i = 0; i < from.size(); ++i)
        if (to[i]->si_BytesPerSample != 2 || from[i]->si_BytesPerSample != 2 ||
            from[i]->si_Channels != to[i]->si_Channels)
            return kNothingRan;
    std::vector<int32_t> beatPositions;
    if (m.grainAlgorithm == 0 || m.grainAlgorithm == 4) {
        // FillBeatArray reads the projects from the module, not from arguments, so they have to be
        // set before it. The algorithms other than slice and slot run without beats.
        m.source = source;
        m.target = target;
        if (m.beatArray.empty())
            m.beatArray.assign(kMaxBeatEntries + 1, 0);
        if (!FillBeatArray())
            return kNothingRan;
        beatPositions = BeatsOfArray(m, source->pi_Size);
        // With a single boundary there is nothing to place; the caller can then fall back to
        // another algorithm.
        if (beatPositions.size() < 2)
            return kNothingRan;
    }
    const int32_t total = static_cast<int32_t>(from.size()) * 100;
    int32_t result = kNothingRan;
    {
        Progress bar(total, kStretchText);
        int32_t done = 0;
        for (size_t i = 0; i < from.size(); ++i) {
            result =
                StretchTrack(from[i], to[i], RateOf(source), m.factor, m, beatPositions, &bar, &done, total);
            // The first failure or cancel ends the run; tracks written before it keep their
            // stretched contents.
            if (result != kDone)
                break;
        }
    }
    // Whatever the result: the overview, the change count, the run's buffers.
    BuildAllSubSamples(target, 0);
    target->pi_ChangeCount = source->pi_ChangeCount + 1;
    // The result is already fixed at this point, so raising the flag can't turn a cancel into a
    // failure.
    SetContinueFlag(true);
    return result;
}

int32_t RunBeatSyncStretch(ProjektInfo* source, ProjektInfo* target, int32_t, int32_t) {
    // Row 3 sets slice mode 0, without which CheckMarkerGaps could pass without looking at the
    // markers. RunStretch applies the same row again.
    ApplyRunRow(&g_module, 3);
    if (!CheckMarkerGaps())
        return kNothingRan;
    return RunStretch(source, target, 0, 0, 3);
}

void FreeAnalysisBuffers() {
    // Just the marker copies are dropped; the beat array and the settings stay.
    g_module.saved.clear();
    g_module.savedValid = false;
}

int32_t RunTempoCommand(ProjektInfo* source, ProjektInfo* target, double factor) {
    if (!source || !target)
        return kNothingRan;
    const uint32_t kind = source->pi_BeatInfo.bi_KindWord;
    int32_t state = static_cast<int32_t>(kind & 0xffu);
    const bool beatFlag = (kind & 0x200u) != 0;
    InitTempoModule(source, target);
    int32_t done = kNothingRan;
    bool saved = false;
    // Attempts go from special to general: first the markers already on the target, then freshly
    // detected beats, then the type belonging to the state, and last type 1. A step is tried while
    // the result is still kNothingRan, and a cancel ends the chain.
    if (state == 0 || state == 1) {
        ConfigureTempoModule(source, target, factor, 1.0, 3);
        if (!beatFlag) {
            saved = SaveMarkerPositions();
            // State 0 uses the beat-slot stretch and state 1 the beat-slice one, both on the
            // looser marker check.
            if (saved && CheckBeatGrid(source, target, false))
                done = state == 0 ? RunStretch(source, target, 0, 0, 5)
                                  : RunBeatSyncStretch(source, target, 0, 0);
        } else if (CheckBeatGrid(source, target, true)) {
            done = RunStretch(source, target, 0, 0, 5);
            if (done == kDone)
                state = 5;
        } else {
            done = RunStretch(source, target, 0, 0, 1);
            if (done == kDone)
                state = 2;
        }
    }
    if (done == kNothingRan && (state == 0 || state == 1)) {
        ConfigureTempoModule(source, target, factor, 1.0, 5);
        // Existing beat markers are used as they are. A finished analysis still counts as nothing
        // run, because no sound has been stretched yet.
        if (CountBeatMarkers(target, 0) == 0)
            done = AnalyseBeats(source, target, 0, 1, nullptr, nullptr, 0) == kCancelled ? kCancelled
                                                                                         : kNothingRan;
        if (done != kCancelled && CheckBeatGrid(source, target, true))
            done = RunStretch(source, target, 0, 0, 5);
    }
    // Comes before the copies are freed and before the cancel return, so the target gets its old
    // markers back in either case. Markers set by the analysis go with it.
    if (saved)
        RestoreBeatMarkers();
    FreeAnalysisBuffers();
    if (done == kCancelled)
        return kCancelled;
    if (done == kNothingRan) {
        // States 0 to 2 and unknown ones lead to type 1, state 3 to 2, while 4 and 5 keep their
        // number.
        static const int32_t kTypes[6] = {1, 1, 1, 2, 4, 5};
        const int32_t type = state >= 0 && state <= 5 ? kTypes[state] : 1;
        ConfigureTempoModule(source, target, factor, 1.0, type);
        // A factor this close to 1 skips the chosen type and falls through to type 1 below: state
        // 4 at 1.002 ends up with correlation.
        if (!(factor > 0.9963 && factor < 1.0042))
            done = RunStretch(source, target, 0, 0, type);
        FreeAnalysisBuffers();
    }
    if (done == kNothingRan) {
        // Also reached when the chosen type refused, such as type 5 with fewer than two beats;
        // type 1 needs no markers.
        ConfigureTempoModule(source, target, factor, 1.0, 1);
        done = RunStretch(source, target, 0, 0, 1);
    }
    TraceLog("TempoModule: %s stretched by %.6f with algorithm %d: %d\n", source->pi_FileName, factor,
             g_module.grainAlgorithm, done);
    return done;
}

void RegisterTempoModuleServices() {
    SetTempoCommandHook(&RunTempoCommand);
}

} // namespace tempo
