/*
 * Keeps the tempo wizard's state in one global wrapper and turns it into preview clicks and beat
 * markers. An analysis fills a result with tempo sets; selecting a set or phase, typing a tempo or
 * tapping then changes the result's tempo, phase and bar start. PublishChoices copies these to a
 * lock-free record that the audio fill reads, so a changed result is not heard until it is called.
 * For the markers, the grid of tempo and phase is laid over the analysed range, collected into the
 * wrapper's vectors and written to the project's DSP marker list.
 */
#include "DspNew/BpmTools.h"

#include "DspNew/BeatMarkers.h"
#include "DspNew/TempoModule.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/StatusProgress.h"
#include "model/DspMarker.h"
#include "model/ObjectListServices.h"
#include "model/ProjectSaving.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bpm {

namespace {

// GUI thread only.
BpmWrapper g_wrapper;

bool Near(double a, double b, double within) {
    return std::fabs(a - b) <= within;
}

void ClearTapValues(BpmAnalysisResult& r) {
    r.taps[0] = r.taps[2] = r.taps[3] = 0;
}

// The entry's phase keys become the result's.
void TakeEntry(const AlternativeTempoSet& s, int32_t entry) {
    BpmAnalysisResult& r = g_wrapper.result;
    // An entry outside 0 to 3 leaves the phase of the result and of the choices as they were.
    if (entry < 0 || entry > 3)
        return;
    r.phase = s.entries[entry].phase;
    r.subPhase = s.entries[entry].subPhase;
    r.phaseKind = s.entries[entry].kind;
    g_wrapper.choices.phase = r.phase;
}

// The choice list of the current set: its non-empty slots in order.
int32_t PhaseChoices(const AlternativeTempoSet& s, int32_t* list) {
    // The caller's list needs room for all slots; the callers here give it four places.
    int32_t n = 0;
    for (int32_t slot : s.slots)
        if (slot != kEmpty)
            list[n++] = slot;
    return n;
}

AlternativeTempoSet* CurrentSet() {
    int32_t i = 0, n = 0;
    if (!GetCurrentTempoSet(&i, &n))
        return nullptr;
    // GetCurrentTempoSet checks the index against the array size only, so the test against the set
    // count is made here.
    return i < n ? &g_wrapper.result.sets[i] : nullptr;
}

} // namespace

// The sequence number is odd while the fields are being changed and even when they agree, for
// example 6, 7, then 8. It is loaded and stored without an exchange, so a single thread may
// publish.
void PublishedChoices::Publish(const PreviewChoices& c) {
    const uint32_t s = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(s + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the field stores: a reader that sees a new field cannot then
    // find the old even number unchanged.
    std::atomic_thread_fence(std::memory_order_release);
    m_clickGain.store(c.clickGain, std::memory_order_relaxed);
    m_musicGain.store(c.musicGain, std::memory_order_relaxed);
    m_muted.store(c.clicksMuted, std::memory_order_relaxed);
    m_lowClick.store(c.lowClick, std::memory_order_relaxed);
    m_barStart.store(c.barStartBeat, std::memory_order_relaxed);
    m_phase.store(c.phase, std::memory_order_relaxed);
    m_tempo.store(c.tempo, std::memory_order_relaxed);
    m_sequence.store(s + 2, std::memory_order_release);
}

// Tries at most four times and does not wait, so the audio thread cannot be held up by the writer.
// On false *out is untouched and the caller's own values stay in force.
bool PublishedChoices::Read(PreviewChoices* out) const {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        PreviewChoices c;
        c.clickGain = m_clickGain.load(std::memory_order_relaxed);
        c.musicGain = m_musicGain.load(std::memory_order_relaxed);
        c.clicksMuted = m_muted.load(std::memory_order_relaxed);
        c.lowClick = m_lowClick.load(std::memory_order_relaxed);
        c.barStartBeat = m_barStart.load(std::memory_order_relaxed);
        c.phase = m_phase.load(std::memory_order_relaxed);
        c.tempo = m_tempo.load(std::memory_order_relaxed);
        // Keeps the field loads before the second look at the sequence; if it still has the same
        // even number, the copy is not a mix of two publications.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_sequence.load(std::memory_order_relaxed) == before) {
            *out = c;
            return true;
        }
    }
    return false;
}

BpmWrapper& Bpm() {
    return g_wrapper;
}

// Tempo, phase and bar start are overwritten from the result here, so set them in the result;
// gains, mute and click choice are kept in the choices themselves.
void PublishChoices() {
    g_wrapper.choices.tempo = g_wrapper.result.tempo;
    g_wrapper.choices.phase = g_wrapper.result.phase;
    g_wrapper.choices.barStartBeat = g_wrapper.result.barStart[0];
    g_wrapper.published.Publish(g_wrapper.choices);
}

// The live result, the project and the preview choices are not touched; ClearAnalysisResult
// empties the result.
void ResetBpmWrapper() {
    BpmWrapper& w = g_wrapper;
    w.waveColour = 0;
    w.backgroundColour = 0xC0C0C0;
    // Bar colours that already differ are kept; equal ones would make the bars indistinguishable
    // and get the defaults.
    if (w.barColour1 == w.barColour2) {
        w.barColour1 = 0;
        w.barColour2 = 0xC0C0C0;
    }
    w.statusText.clear();
    w.analysisDone = false;
    w.saved = BpmAnalysisResult{};
    w.targetArrangement = nullptr;
    w.analysedObject = nullptr;
    w.createdObject = nullptr;
    w.cursor = -1;
    w.tempoToApply = 0.0;
    w.actionFlags = kEscapeKeepsWizard;
    w.tapState = -1;
    w.tapPositions.clear();
}

// Nothing is published, so the preview goes on with the last choices until the next
// PublishChoices.
void ClearAnalysisResult() {
    g_wrapper.result = BpmAnalysisResult{};
}

// All the given bits must be set, not just one of them.
bool TestActionFlag(uint32_t bits) {
    return (g_wrapper.actionFlags & bits) == bits;
}

void SetActionFlag(uint32_t bits) {
    g_wrapper.actionFlags |= bits;
}

void ClearActionFlag(uint32_t bits) {
    g_wrapper.actionFlags &= ~bits;
}

void SetAnalysisStatusText(const std::string& text) {
    // The search leaves out the first letter so that both "Unlocked" and "unlocked" match; an
    // empty text counts as unlocked too.
    if (text.empty() || text.find("nlocked") != std::string::npos)
        ClearActionFlag(kLocked);
    else
        SetActionFlag(kLocked);
    g_wrapper.statusText = text;
}

double GetWizardTempo() {
    const double t = g_wrapper.result.tempo;
    // A tempo of practically zero means none was found; the beat info of the project stands in if
    // markers are to be used.
    if (std::fabs(t) < 1e-6 && TestActionFlag(kUseMarkers) && g_wrapper.project)
        return GetBeatInfoValue(g_wrapper.project, 0);
    return t;
}

float FaderClickGain(int32_t position) {
    // The integer division gives steps of 1 dB: position 100 is 0 dB or factor 1, 104 is the same,
    // and 0 is -20 dB or factor 0.1.
    return static_cast<float>(std::pow(10.0, (position / 5 - 20) * 0.05));
}

void SetClickGain(float factor) {
    g_wrapper.choices.clickGain = factor;
    PublishChoices();
}

void SetClicksMuted(bool muted) {
    g_wrapper.choices.clicksMuted = muted;
    PublishChoices();
}

bool AreClicksMuted() {
    return g_wrapper.choices.clicksMuted;
}

void SetBarEmphasis(bool on) {
    // Stored inverted: with lowClick set, WriteClicks uses the low table for downbeats as well.
    g_wrapper.choices.lowClick = !on;
    PublishChoices();
}

bool IsBarEmphasis() {
    return !g_wrapper.choices.lowClick;
}

bool GetCurrentTempoSet(int32_t* index, int32_t* count) {
    const BpmAnalysisResult& r = g_wrapper.result;
    if (r.setCount > 0 && r.currentSet >= 0 && r.currentSet < kMaxSets) {
        *index = r.currentSet;
        *count = r.setCount;
        return true;
    }
    *index = *count = 0;
    return false;
}

bool SelectTempoSet(int32_t i) {
    BpmAnalysisResult& r = g_wrapper.result;
    if (i < 0 || i >= r.setCount || i >= kMaxSets)
        return false;
    // The set's tempo and its remembered entry move into the result together, and tap values are
    // cleared since they belong to another tempo. Publishing comes last so that the preview gets
    // the finished state.
    r.currentSet = i;
    ClearTapValues(r);
    const AlternativeTempoSet& s = r.sets[i];
    r.tempo = static_cast<float>(s.tempo);
    TakeEntry(s, s.currentEntry);
    PublishChoices();
    return true;
}

bool SelectNextTempoSet() {
    const BpmAnalysisResult& r = g_wrapper.result;
    const bool valid = r.currentSet >= 0 && r.currentSet < kMaxSets;
    // Does not wrap: after the last set SelectTempoSet refuses the index and the selection stays.
    // An invalid or empty current set starts again at 0.
    return SelectTempoSet(valid && r.sets[r.currentSet].tempo != 0.0 ? r.currentSet + 1 : 0);
}

// Takes the first set in list order within the inclusive bounds, not the nearest one. Without
// select it only answers whether there is one.
bool FindTempoSet(double low, double high, bool select) {
    const BpmAnalysisResult& r = g_wrapper.result;
    for (int32_t i = 0; i < r.setCount && i < kMaxSets; ++i) {
        const double t = r.sets[i].tempo;
        if (low <= t && t <= high) {
            if (select)
                SelectTempoSet(i);
            return true;
        }
    }
    return false;
}

bool SelectDoubleTempo(bool select) {
    const AlternativeTempoSet* s = CurrentSet();
    if (!s)
        return false;
    // At 120 BPM this accepts sets from 236.5 to 243.5.
    return FindTempoSet(2 * s->tempo - 3.5, 2 * s->tempo + 3.5, select);
}

bool SelectHalfTempo(bool select) {
    const AlternativeTempoSet* s = CurrentSet();
    if (!s)
        return false;
    // At 120 BPM this accepts sets from 56.5 to 63.5.
    return FindTempoSet(s->tempo / 2 - 3.5, s->tempo / 2 + 3.5, select);
}

// The index is a place in the list of filled slots, not an entry number. The count leaves out the
// main choice, so valid indices run from 0 to count inclusive.
bool GetPhaseAlternative(int32_t* index, int32_t* count) {
    const AlternativeTempoSet* s = CurrentSet();
    *index = 0;
    *count = s ? s->alternatives : 0;
    if (!s || s->alternatives <= 0)
        return false;
    int32_t list[4];
    const int32_t n = PhaseChoices(*s, list);
    for (int32_t k = 0; k < n; ++k)
        if (list[k] == s->currentEntry)
            *index = k;
    return true;
}

bool SelectPhaseAlternative(int32_t i) {
    AlternativeTempoSet* s = CurrentSet();
    if (!s || s->alternatives <= 0)
        return false;
    int32_t list[4];
    const int32_t n = PhaseChoices(*s, list);
    int32_t current = 0;
    for (int32_t k = 0; k < n; ++k)
        if (list[k] == s->currentEntry)
            current = k;
    int32_t chosen = current;
    // A negative i steps to the next choice and wraps: with one alternative, 0 goes to 1 and 1
    // back to 0. An i above the number of alternatives keeps the current choice.
    if (i < 0)
        chosen = current + 1 > s->alternatives ? 0 : current + 1;
    else if (i <= s->alternatives)
        chosen = i;
    // The count of alternatives and the filled slots are separate fields; this keeps the index
    // inside the part of the list that was filled.
    if (chosen >= n)
        return false;
    // Remembered in the set itself, so that selecting this tempo again later brings back the same
    // phase.
    s->currentEntry = list[chosen];
    ClearTapValues(g_wrapper.result);
    TakeEntry(*s, s->currentEntry);
    PublishChoices();
    return true;
}

bool SetBarStartBeat(int32_t i, int32_t beatsPerBar) {
    BpmAnalysisResult& r = g_wrapper.result;
    const int32_t n = std::max(1, beatsPerBar);
    // An index out of range is still stored, clamped, and reported by false: 5 with four beats a
    // bar stores 3.
    const int32_t clamped = std::clamp(i, 0, n - 1);
    r.barStart[0] = r.barStart[1] = clamped;
    r.barStartCompanion = 0;
    PublishChoices();
    return clamped == i;
}

int32_t GetBarStartBeat() {
    return g_wrapper.result.barStart[0];
}

void RestoreAnalysisResult() {
    // Replaces the whole result, including sets and taps; after ResetBpmWrapper the saved copy is
    // an empty one.
    g_wrapper.result = g_wrapper.saved;
    PublishChoices();
}

double EnterTypedTempo(const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Text that does not start with a number counts as 20; trailing text is ignored, so "128 bpm"
    // gives 128.
    if (text.empty() || end == text.c_str() || !std::isfinite(v))
        v = 20.0;
    BpmAnalysisResult& r = g_wrapper.result;
    for (int32_t i = 0; i < r.setCount && i < kMaxSets; ++i)
        if (Near(r.sets[i].tempo, v, 3.5)) {
            // Selecting the set brings in its phase, but the typed value replaces its tempo below:
            // with a set at 120, typing 122 gives that set's phase and a tempo of 122.
            SelectTempoSet(i);
            break;
        }
    v = std::clamp(v, 20.0, 300.0);
    r.tempo = static_cast<float>(v);
    PublishChoices();
    return v;
}

// Runs on tapState: -1 is idle, the first tap sets 0 and starts the preview if needed, the second
// sets 1 and becomes the time base, and from the third on a tempo is worked out. Times are in
// milliseconds, positions in frames of the project.
void TapBeatAt(BpmHost* host, uint32_t now) {
    BpmWrapper& w = g_wrapper;
    if (!host || !w.project)
        return;
    const int32_t rate = std::max(1, w.project->pi_Periods);
    // Each tap puts this timer off by another two seconds; when it fires, HandleTapTimer clears
    // the tap values and unmutes the clicks.
    host->SetTimer(103, 2000);
    if (w.tapState == -1) {
        w.tapState = 0;
        if (!host->EnginePlaying()) {
            w.project->pi_StateFlags &= ~0x40u;
            w.firstTapPosition = w.startMarker;
            host->StartPreview();
        } else {
            w.firstTapPosition = host->PlayPosition() * w.positionFactor + w.result.analysisStart;
        }
        const int64_t toEnd = static_cast<int64_t>(w.endMarker) - w.firstTapPosition;
        // Fires when playing reaches the end marker: 441000 frames left at 44100 Hz give 10000 ms.
        // The 64-bit product avoids overflow.
        host->SetTimer(101, static_cast<uint32_t>(std::max<int64_t>(0, toEnd * 1000 / rate)));
        w.firstTapTime = now;
        w.tapReference = w.firstTapPosition - w.result.analysisStart;
        w.tapPositions.clear();
        w.tapPositions.push_back(w.firstTapPosition);
        return;
    }
    // Tested before the state is raised, so the clicks sound at the second tap and are muted from
    // the third on.
    SetClicksMuted(w.tapState > 0);
    ++w.tapState;
    host->SetTimer(100, 2000);
    if (w.tapState == 1) {
        if (!host->EnginePlaying())
            return;
        host->KillTimer(101);
        w.secondTapTime = now;
        // Taken from the time between taps, not from the play position: 500 ms at 44100 Hz adds
        // 22050 frames. The unsigned subtraction stays right when the millisecond counter wraps.
        w.secondTapPosition = w.firstTapPosition +
                              static_cast<int32_t>(static_cast<int64_t>(now - w.firstTapTime) * rate / 1000);
        w.tapPositions.push_back(w.secondTapPosition);
        return;
    }
    // Measured from the second tap, so the first interval does not enter the tempo.
    const int32_t d = static_cast<int32_t>(now - w.secondTapTime);
    if (d <= 0) {
        w.result.taps[0] = w.result.taps[1] = w.result.taps[2] = w.result.taps[3] = 0;
        SetClicksMuted(false);
        return;
    }
    const int32_t at = w.secondTapPosition + static_cast<int32_t>(static_cast<int64_t>(d) * rate / 1000);
    // A tap at or past the end marker, or one more than five seconds into a series of several
    // taps, ends the series; the next tap begins a new one.
    if (at >= w.endMarker || (w.tapState > 4 && d > 5000)) {
        w.tapState = -1;
        w.result.taps[0] = w.result.taps[1] = w.result.taps[2] = w.result.taps[3] = 0;
        host->KillTimer(100);
        return;
    }
    w.result.taps[3] = w.tapState;
    w.result.taps[0] = w.secondTapPosition / 4;
    w.result.taps[1] = at / 4;
    w.result.taps[2] = d / 4;
    w.tapPositions.push_back(at);
    // The tapped tempo: the taps after the first span d milliseconds over state - 1 beats.
    if (w.tapState >= 2) {
        // The fourth tap has state 3; 1000 ms after the second tap it gives 60000 x 2 / 1000 = 120
        // BPM. Averaging over the whole span evens out single uneven taps.
        const double tapped = 60000.0 * (w.tapState - 1) / d;
        if (tapped >= 20.0 && tapped <= 300.0) {
            w.result.tempo = static_cast<float>(tapped);
            // The second tap becomes the beat the grid hangs on, counted from the analysis start
            // like the phases of the sets.
            w.result.phase = w.secondTapPosition - w.result.analysisStart;
        }
    }
    PublishChoices();
}

void HandleTapTimer(BpmHost* host, int id) {
    BpmWrapper& w = g_wrapper;
    if (!host)
        return;
    // These two timers drop the series but leave the tap values and the mute alone; timer 103
    // resets those as well.
    if (id == 100 || id == 101) {
        host->KillTimer(100);
        host->KillTimer(101);
        w.tapPositions.clear();
        w.tapState = -1;
    } else if (id == 103) {
        host->KillTimer(103);
        w.result.taps[0] = w.result.taps[1] = w.result.taps[2] = w.result.taps[3] = 0;
        SetClicksMuted(false);
        w.tapState = -1;
        w.tapPositions.clear();
    }
}

// Follows the visible length within the material, but stays between 1 and 10 seconds: 20 s visible
// of 6 s gives 6 s, while material of half a second still gives 1 s.
int32_t ComputePreviewLength(int32_t rate, int32_t visible, int32_t length) {
    const int64_t r = std::max(1, rate);
    const int64_t v = std::max<int64_t>(visible, r);
    return static_cast<int32_t>(
        std::min<int64_t>(10 * r, std::max<int64_t>(r, std::min<int64_t>(length, v))));
}

namespace {

// A set at the tempo with the phase as its chosen entry (and, when given, the alternative).
AlternativeTempoSet MakeSet(double tempo, int32_t phase, int32_t alternative) {
    AlternativeTempoSet s;
    s.tempo = tempo;
    s.entries[0].phase = phase;
    s.entries[0].kind = 1;
    s.slots[0] = 0;
    // Only the extra choice is counted, so a set with an alternative has two filled slots and a
    // count of 1.
    if (alternative != kEmpty) {
        s.entries[1].phase = alternative;
        s.entries[1].kind = 2;
        s.slots[1] = 1;
        s.alternatives = 1;
    }
    return s;
}

// The first track's frames of [start, end) at 16-bit scale; the channel count, 0 when unusable.
int32_t ReadRange(ProjektInfo* project, int32_t start, int32_t end, std::vector<float>* frames) {
    SampleInfo* s = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
    if (!s || s->si_Bits != 16 || s->si_Channels < 1 || s->si_Channels > 2)
        return 0;
    std::vector<float> all;
    if (!ReadTrackValues(s, &all))
        return 0;
    const int32_t ch = s->si_Channels;
    const int64_t count = static_cast<int64_t>(all.size()) / ch;
    const int64_t a = std::clamp<int64_t>(start, 0, count);
    // An end not after the start means up to the end of the track.
    const int64_t b = end > start ? std::clamp<int64_t>(end, a, count) : count;
    frames->assign(all.begin() + a * ch, all.begin() + b * ch);
    for (float& x : *frames)
        x *= 32768.0f;
    return ch;
}

} // namespace

bool AnalyseTempoForWizard(ProjektInfo* project, BpmAnalysisResult* result, int32_t mode) {
    std::vector<float> frames;
    const int32_t ch = ReadRange(project, result->analysisStart, result->analysisEnd, &frames);
    // Cleared before anything can fail, so a failed analysis leaves no selectable sets.
    result->setCount = 0;
    if (ch == 0)
        return false;
    tempo::BeatAnalysis a;
    if (!tempo::AnalyseFrames(frames.data(), static_cast<int64_t>(frames.size()) / ch, ch == 1, &a,
                              mode != 0))
        return false;
    // The detector counts beats in samples of 44100 Hz material: other rates scale the tempi.
    const double scale = project->pi_Periods > 0 ? project->pi_Periods / 44100.0 : 1.0;
    // A detected 120 becomes about 130.6 BPM for material of 48000 Hz.
    const double t = a.tempo.bpm * scale;
    result->tempo = static_cast<float>(t);
    result->status = a.tempo.status;
    result->markerValue = a.beats.empty() ? kEmpty : 0;
    // Frames per beat at the project's own rate: 120 BPM at 44100 Hz gives 22050, which puts the
    // off-beat 11025 frames after the phase.
    const int32_t period = t > 0 ? static_cast<int32_t>(std::lround(project->pi_Periods * 60.0 / t)) : 0;
    const int32_t phase = a.tempo.phase == kEmpty ? 0 : a.tempo.phase;
    // The main set: the chosen phase, the off-beat its alternative.
    result->sets[0] = MakeSet(t, phase, phase + period / 2);
    int32_t n = 1;
    // Double and half tempo come first so that they get places before kMaxSets is reached; the
    // detector's own alternatives are added only if they do not repeat these two.
    std::vector<double> others = {t * 2.0, t / 2.0};
    for (double x : a.tempo.alternatives) {
        x *= scale;
        if (!Near(x, t * 2.0, 0.01) && !Near(x, t / 2.0, 0.01))
            others.push_back(x);
    }
    // With 160 BPM the double, 320, is dropped and the half, 80, stays.
    for (double x : others)
        if (x >= 20.0 && x <= 300.0 && n < kMaxSets)
            result->sets[n++] = MakeSet(x, phase, kEmpty);
    result->setCount = n;
    result->currentSet = 0;
    result->phase = phase;
    result->subPhase = 0;
    result->phaseKind = 1;
    return true;
}

// Walks the beat grid and hands positions and kinds to the wrapper's collect vectors, when set.
// Positions count from the analysis start. Without a tempo, a marker value or a project it sets
// status 3 and collects nothing.
void RelockForWizard(ProjektInfo* project, BpmAnalysisResult* result) {
    BpmWrapper& w = g_wrapper;
    if (result->markerValue == kEmpty || result->tempo <= 0.0f || !project) {
        result->status = 3;
        return;
    }
    const double rate = std::max(1, project->pi_Periods);
    const double p = rate * 60.0 / result->tempo;
    const int32_t length =
        (result->analysisEnd > result->analysisStart ? result->analysisEnd : project->pi_Size) -
        result->analysisStart;
    const int32_t beatsPerBar = std::max(1, w.beatsPerBar);
    const int32_t barStart = GetBarStartBeat();
    // Beats of the grid reach back before the phase to the range start.
    const double phase = result->phase == kEmpty ? 0.0 : result->phase;
    // The first beat not before the range start: phase 30000 with a period of 22050 gives k = -1
    // and position 7950. The small term keeps rounding from losing a beat that falls exactly on 0.
    const int64_t first = static_cast<int64_t>(std::ceil(-phase / p - 1e-9));
    for (int64_t k = first;; ++k) {
        const double x = phase + k * p;
        if (x >= length)
            break;
        if (x < 0)
            continue;
        // The remainder of a negative number is negative in C++, hence the second step: k = -1
        // with bar start 0 and four beats gives 3, the last beat of the bar before.
        const int64_t beat = ((k - barStart) % beatsPerBar + beatsPerBar) % beatsPerBar;
        if (w.collectPositions)
            w.collectPositions->push_back(static_cast<int32_t>(std::lround(x)));
        if (w.collectKinds)
            w.collectKinds->push_back(beat == 0 ? 3 : 2);
    }
}

// A negative count takes all downbeats. Entries that do not lie after the last one taken are
// passed over and do not use up the count.
bool CopyBarPositionsFromPhysicalProject(ProjektInfo* project, int32_t count) {
    BpmWrapper& w = g_wrapper;
    w.barPositions.clear();
    if (!project)
        return false;
    int32_t taken = 0;
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m; m = CountedListNext(m)) {
        if (count >= 0 && taken >= count)
            break;
        if ((m->dme_Status & 0x1u) &&
            (w.barPositions.empty() || static_cast<uint32_t>(w.barPositions.back()) < m->dme_Position)) {
            w.barPositions.push_back(static_cast<int32_t>(m->dme_Position));
            ++taken;
        }
    }
    return !w.barPositions.empty();
}

int32_t FirstBarMarkerPosition(const ProjektInfo* project) {
    if (!project)
        return -1;
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m; m = CountedListNext(m))
        if (m->dme_Status & 0x1u)
            return static_cast<int32_t>(m->dme_Position);
    return -1;
}

void AppendBarPosition(int32_t position) {
    std::vector<int32_t>& b = g_wrapper.barPositions;
    if (position < 0)
        return;
    // Keeps the list strictly ascending; a repeated or earlier position is dropped without notice.
    if (!b.empty() && static_cast<uint32_t>(b.back()) >= static_cast<uint32_t>(position))
        return;
    b.push_back(position);
}

int32_t CollectBeatMarkerPositions(ProjektInfo* project, bool withKinds) {
    BpmWrapper& w = g_wrapper;
    // A collection target that is already set means a collection is under way; its vectors must
    // not be cleared.
    if (!project || w.collectPositions)
        return 0;
    w.barPositions.clear();
    w.markerKinds.clear();
    // The targets are set just for this call and taken back after it, so that other runs of
    // RelockForWizard add nothing. Afterwards barPositions holds every beat of the grid, not just
    // the bar starts.
    w.collectPositions = &w.barPositions;
    w.collectKinds = withKinds ? &w.markerKinds : nullptr;
    RelockForWizard(project, &w.result);
    w.collectPositions = nullptr;
    w.collectKinds = nullptr;
    // From positions in the analysed range to positions in the project.
    if (w.result.analysisStart > 0)
        for (int32_t& p : w.barPositions)
            p += w.result.analysisStart;
    return static_cast<int32_t>(w.barPositions.size());
}

int32_t WriteBeatMarkerList(ProjektInfo* project, const std::vector<int32_t>& positions,
                            const std::vector<int32_t>& kinds) {
    // Lists of different length are refused before the deletion, so the present markers survive.
    if (!project || positions.size() != kinds.size())
        return 0;
    // The mask takes downbeats and beats; markers that carry only type 4 stay.
    DeleteBeatMarkers(project, 0, project->pi_Size, 0, 0x3u);
    int32_t added = 0;
    uint32_t last = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        const uint32_t p = static_cast<uint32_t>(positions[i]);
        // The first marker is let in even at position 0; after that each must lie past the last
        // one added, which drops duplicates. A failed insertion does not move that limit.
        if ((added == 0 || p > last) && AddBeatMarker(project, positions[i], kinds[i] == 3 ? 3u : 2u)) {
            last = p;
            ++added;
        }
    }
    return added;
}

// Without a usable grid the collection is empty, so the project ends up with its old beats removed
// and none added.
int32_t WriteBeatMarkers(ProjektInfo* project) {
    if (!project)
        return 0;
    DeleteBeatMarkers(project, 0, project->pi_Size, 0, 0x3u);
    CollectBeatMarkerPositions(project, true);
    BpmWrapper& w = g_wrapper;
    return WriteBeatMarkerList(project, w.barPositions, w.markerKinds);
}

void StoreAnalysisInProject(ProjektInfo* project) {
    if (!project || !CountedListFirst<SampleInfo>(project->pi_SampleInfoList))
        return;
    WriteBeatMarkers(project);
    if (!GetContinueFlag()) {
        // Stopped by the user: both kinds written above, 2 and 3, carry bit 2, so this mask
        // removes them all again. The beats from before are not brought back.
        DeleteBeatMarkers(project, 0, project->pi_Size, 0, 0x2u);
        return;
    }
    // The markers stay in the project, but its header is not saved.
    if (TestActionFlag(kMarkersForActionsOnly))
        return;
    SaveHdpHeaderIfNeeded(project);
    if (TestActionFlag(kActionFileInfo) || TestActionFlag(kKeepMarkers))
        project->pi_Flags |= 0x1000u;
}

} // namespace bpm
