/*
 * Adds echoes by writing scaled copies of the input ahead into a ring and mixing in what the ring
 * holds at the current position. UserGlobalPlayStart has to reserve the ring first; without it
 * UserSynchronCalc leaves the audio unchanged. Presets and range sets change the parameter ranges
 * under echoLock, which the audio thread tries without waiting. madeFeedback and madeMaximum hold
 * the settings the ring was last laid out for, and -1 in them makes the next block lay it out
 * again. A block then runs one of four loops: tap echo or five-tap pattern, in float or 16-bit.
 */
#include "AudioEffects/FxEcho.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDisplayMap.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

struct RangeSet {
    float wet, delayMin, delayMax, delayDef, feedback;
};

// Delays count samples of the interleaved stream, not frames or milliseconds: 44100 is half a
// second of stereo at 44.1 kHz.
constexpr RangeSet kRangeSets[CEchoDelay::RANGE_SET_COUNT] = {
    {0.0f, 2205, 88200, 22050, 5}, {0.75f, 2205, 132300, 44100, 1}, {0.75f, 2205, 88200, 22050, 1},
    {0.75f, 2205, 88200, 11025, 1}, {0.6f, 2205, 88200, 22050, 5},  {0.78f, 44.1f, 2205, 882, 5},
    {0.8f, 0, 11025, 11025, 1},     {0.66f, 0, 88200, 34839, 1},    {0.78f, 0, 441, 0, 5},
    {0.78f, 4410, 17240, 10000, 5}, {0.78f, 0, 88200, 44100, 2},
};

struct EchoPreset {
    const char* name;
    float values[4];
};

// The values are wet, delay, feedback and range set. The first eleven presets repeat the defaults
// of the range set with the same index, so a change in one table belongs in the other too.
// ApplyRangeSetOfPreset has the last index, 11, written into its check.
constexpr EchoPreset kPresets[] = {
    {"no echo", {0, 22050, 5, 0}},       {"1/2 delay", {0.75f, 44100, 1, 1}}, {"1/4 delay", {0.75f, 22050, 1, 2}},
    {"1/8 delay", {0.75f, 11025, 1, 3}}, {"Normal", {0.6f, 22050, 5, 4}},     {"Metallic", {0.78f, 882, 5, 5}},
    {"One delay", {0.8f, 11025, 1, 6}},  {"__Multi tap", {0.66f, 34839, 1, 7}}, {"__Robotize", {0.78f, 0, 5, 8}},
    {"Medium", {0.78f, 10000, 5, 9}},    {"Long", {0.78f, 44100, 2, 10}},     {"", {0, 0, 0, 0}},
};

// The ring of the longest delay of any range set at the most taps (feedback 4 of 5): reserved
// at the play start, so that no range set, delay or feedback chosen while playing needs memory.
constexpr uint32_t kMaxFeedback = 5;
// With the present table this is 132300 x 4 bytes x 4 taps = 2116800 bytes, the largest size
// UserSynchronCalc asks for with these sets. Four bytes per sample are counted for 16-bit audio as
// well.
constexpr uint32_t RingCapacity() {
    float longest = 0;
    for (const RangeSet& r : kRangeSets)
        longest = r.delayMax > longest ? r.delayMax : longest;
    return static_cast<uint32_t>(longest) * 4u * (kMaxFeedback - 1);
}

// Tap steps of the five-tap pattern as shares of half the delay, and their gains.
constexpr float kFiveTapShare[5] = {0.29f, 0.15f, 0.12f, 0.16f, 0.27f};
constexpr int32_t kFiveTapGain[5] = {30000, -25000, 16000, -9000, 7000};

// A critical section can be entered again by the thread that holds it, so SetRangeSet may be
// called while ApplyPresetWithTempo or UserSynchronCalc already has the lock.
struct LockScope {
    explicit LockScope(CRITICAL_SECTION* cs) : cs(cs) { EnterCriticalSection(cs); }
    ~LockScope() { LeaveCriticalSection(cs); }
    CRITICAL_SECTION* cs;
};

inline int32_t Saturate16(int32_t v) {
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// A value that recirculates in the ring: NaN, infinities and values far below audibility are
// dropped so that neither poisons nor slows the memory for the rest of the play.
inline float Recirculable(float v) {
    const float a = std::fabs(v);
    const bool keep = (a >= 1e-20f) & (a < 1e20f);
    return keep ? v : 0.0f;
}

// The tap step of the tap echo, d - 2 samples of the interleaved stream, taken down to whole
// frames so that an echo stays in the channel it came from whatever the delay length.
int32_t TapStep(int32_t d, int32_t channels) {
    // For d = 22051 and 2 channels, 22049 is taken down to 22048. A delay of 2 or less gives step
    // 0, and the tap is then written at the current position itself.
    const int32_t s = std::max(d - 2, 0);
    return s - s % channels;
}

// A value stored into the 16-bit ring or the block, rounded to the nearest step.
inline int32_t Round16(float v) {
    return static_cast<int32_t>(std::lrintf(std::clamp(v, -65536.0f, 65536.0f)));
}

int32_t RoundHalfUp(float v) {
    return static_cast<int32_t>(std::floor(v + 0.5f));
}

} // namespace

CEchoDelay::CEchoDelay() : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    InitializeCriticalSection(&echoLock);
    const RangeSet& r = kRangeSets[0];
    AddParameter(0, "dry/wet relation", 0.0f, 1.0f, r.wet, 0);
    AddParameter(1, "delay length", r.delayMin, r.delayMax, r.delayDef, 0);
    AddParameter(2, "feedback", 1.0f, 5.0f, r.feedback, 0);
    AddParameter(3, "range set type", 0.0f, 999.0f, 0.0f, 0);
    for (const EchoPreset& p : kPresets)
        AddPresetAllParameters(p.name, p.values, 4, 0);
}

CEchoDelay::~CEchoDelay() {
    DeleteCriticalSection(&echoLock);
    ring.FreeBuffer();
}

int32_t* CEchoDelay::NewDisplayHandle(int32_t index, float value) {
    if (index == 0 || index == 1)
        SetParameterFromDisplay(this, index, index, value);
    return CAudioEffect::NewDisplayHandle(index, value);
}

float CEchoDelay::GetDisplayValue(int32_t index) {
    if (index != 0 && index != 1)
        return 0.0f;
    return DisplayFromParameter(this, index, index);
}

bool CEchoDelay::IsSwitchedOn() {
    return IsProcessingNeeded() && !(playMode & (PLAYMODE_OFF | PLAYMODE_BYPASSED));
}

// The range set travels in the pointer value itself, not in memory it points to. A null pointer is
// refused, so set 0 cannot be chosen by this command.
int32_t CEchoDelay::Command(int32_t code, void* data) {
    if (code != 1)
        return -10;
    if (!data)
        return -1;
    return SetRangeSet(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
}

int32_t CEchoDelay::SetRangeSet(int32_t set) {
    if (set < 0 || set >= RANGE_SET_COUNT)
        return AE_ERR_RANGE;
    if (set == rangeSet)
        return 0;
    LockScope guard(&echoLock);
    rangeSet = set;
    const RangeSet& r = kRangeSets[set];
    SetParameterRangeById(0, 0.0f, 1.0f, r.wet);
    SetParameterRangeById(1, r.delayMin, r.delayMax, r.delayDef);
    SetParameterRangeById(2, 1.0f, 5.0f, r.feedback);
    // Makes the next block lay the ring out anew even if the new set has the same maximum, as sets
    // 2 and 3 do.
    madeMaximum = -1;
    return 0;
}

int32_t CEchoDelay::ApplyRangeSetOfPreset(int32_t index) {
    if (index < 0 || index > 11)
        return AE_ERR_FAILED;
    AudioEffectPreset* p = GetPresetRecord(index, 0);
    if (!p || !p->ids || !p->values)
        return AE_ERR_FAILED;
    for (int32_t i = 0; i < p->count; ++i) {
        if (p->ids[i] != 3 || !p->values[i])
            continue;
        const int32_t set = static_cast<int32_t>(*p->values[i]);
        return set == -1 ? AE_ERR_FAILED : SetRangeSet(set);
    }
    return AE_ERR_FAILED;
}

void CEchoDelay::ApplyPreset(int32_t number, int32_t, int32_t bank) {
    ApplyPresetWithTempo(number, nullptr, bank);
}

void CEchoDelay::ApplyPresetWithTempo(int32_t number, const TEchoTempo* tempo, int32_t bank) {
    LockScope guard(&echoLock);
    // The range set goes first so that the preset's values are applied under the ranges they
    // belong to: a delay of 882 lies below the 2205 minimum of set 0 but inside set 5.
    ApplyRangeSetOfPreset(number);
    CAudioEffect::ApplyPreset(number, 0, bank);
    const int32_t type = static_cast<int32_t>(GetParameterValueById(3));
    if (type < 1 || type > 3 || !tempo)
        return;
    // Types 1, 2 and 3 give the divisions 2, 4 and 8. A tempo division of 1 takes the type's own,
    // a larger one replaces it, and 0 or less leaves the length at 0, so that the preset's delay
    // stays.
    const int32_t noteDivision = 1 << type; // 2, 4 or 8
    const int32_t n = tempo->division == 1 ? noteDivision : tempo->division;
    double length = 0.0;
    if (n > 1 && tempo->a != 0.0 && tempo->c != 0.0)
        length = 2.0 * tempo->b * 240.0 / tempo->c / tempo->a / n;
    // Written as a negation so that NaN returns here too.
    if (!(length > 0.0))
        return;
    float lo = 0, hi = 0, def = 0;
    if (GetParameterRangeById(1, &lo, &hi, &def) <= 0)
        return;
    SetParameterValueById(1, std::clamp(static_cast<float>(length), lo, hi), true, false);
}

AudioEffectPreset* CEchoDelay::FindEchoPresetRecord(int32_t* outNumber, int32_t bank) {
    const int32_t type = static_cast<int32_t>(std::floor(GetParameterValueById(3) + 0.01f + 0.5f));
    if (type >= 1 && type <= 3) {
        static const int32_t kDelay[1] = {1};
        return FindPresetRecord(outNumber, kDelay, 1, true, bank);
    }
    return FindPresetRecord(outNumber, nullptr, 0, true, bank);
}

int32_t CEchoDelay::FindPreset(int32_t bank) {
    int32_t n = -1;
    FindEchoPresetRecord(&n, bank);
    return n;
}

const char* CEchoDelay::FindPresetName(int32_t bank) {
    AudioEffectPreset* p = FindEchoPresetRecord(nullptr, bank);
    return p ? p->name : "";
}

const char* CEchoDelay::FindPresetDisplayName(int32_t* outNumber, int32_t bank) {
    int32_t n = -1;
    AudioEffectPreset* p = FindEchoPresetRecord(&n, bank);
    if (outNumber)
        *outNumber = n;
    return p ? TranslatePresetName(n, p->name, nullptr, 0) : "";
}

int32_t CEchoDelay::UserGlobalPlayStart() {
    LockScope guard(&echoLock);
    if (ring.GetCapacity() < RingCapacity() && !ring.Reserve(RingCapacity()))
        TraceLog("%s: no memory for the echo's ring: it plays its input unchanged\n", GetName());
    // -1 matches no real setting, so the first block lays the ring out in any case, and a restart
    // left over from the last play can be dropped.
    madeFeedback = -1;
    madeMaximum = -1;
    restartPending = false;
    return 0;
}

int32_t CEchoDelay::UserGlobalPlayStop() {
    LockScope guard(&echoLock);
    ring.FreeBuffer();
    madeFeedback = -1;
    madeMaximum = -1;
    unprepared.Report(GetName());
    return 0;
}

int32_t CEchoDelay::UserLocalPlayStop() {
    // The ring stays; the next block starts it cleared. The stop may come on the audio thread:
    // it only leaves word for that block.
    restartPending = true;
    return 0;
}

int32_t CEchoDelay::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) {
    int32_t r = CheckCalcArguments(buffer, bytes, bufferSet);
    if (r < 0)
        return r;
    if (!buffer)
        return AE_ERR_FAILED;
    if (!IsSwitchedOn())
        return 0;
    // The audio thread never waits: while a preset or a range set is being applied on another
    // thread, this block passes unchanged and the next one carries on.
    if (!EnterProcessingLock(&echoLock))
        return 0;
    struct Leave {
        CRITICAL_SECTION* cs;
        ~Leave() { LeaveCriticalSection(cs); }
    } leave{&echoLock};
    // The parameter leads and rangeSet follows it. This has to come before the ranges are read
    // below, because SetRangeSet replaces them.
    const int32_t wanted = RoundHalfUp(GetParameterValueById(3));
    if (wanted != rangeSet)
        SetRangeSet(wanted); // a set outside the table keeps the current one

    float fbMin = 0, fbMax = 0, dMin = 0, dMax = 0, def = 0;
    GetParameterRangeById(2, &fbMin, &fbMax, &def);
    GetParameterRangeById(1, &dMin, &dMax, &def);
    const int32_t F = std::max(1, static_cast<int32_t>(fbMax));
    // A feedback past its ends still makes at least one and at most the endless tap.
    const float fv = GetParameterValueById(2);
    const int32_t f = std::clamp(std::isfinite(fv) ? static_cast<int32_t>(fv) : 1, 1, F);
    const int32_t maximum = std::max(0, static_cast<int32_t>(dMax));
    if (!ring.GetBlock()) {
        // Not started for play (or no memory): the block passes unchanged.
        unprepared.Note();
        return 0;
    }
    // restartPending stands first so that its word is consumed even when another condition would
    // hold as well. A new delay within the same range does not come in here, so moving it keeps
    // the sounding echoes.
    if (restartPending.exchange(false) || f != madeFeedback || maximum != madeMaximum) {
        // With a maximum of 88200, feedback 1 needs 352800 bytes and feedback 4 needs 1411200. At
        // the top feedback a single tap is fed back endlessly, so 352800 are enough again.
        const uint64_t want = static_cast<uint64_t>(maximum) * 4u * static_cast<uint64_t>(f >= F ? 1 : f);
        if (want == 0 || want > UINT32_MAX || !ring.Use(static_cast<uint32_t>(want)))
            return AE_ERR_FAILED;
        madeFeedback = f;
        madeMaximum = maximum;
    }

    int32_t type = 1;
    GetProperty(3, &type);
    const bool isFloat = type == 2;
    int32_t channels = 1;
    GetProperty(2, &channels);
    channels = std::max(1, channels);
    const int32_t sampleBytes = isFloat ? 4 : 2;
    const int32_t count = bytes / sampleBytes;
    const float m = std::clamp(GetParameterValueById(0), 0.0f, 1.0f);
    const float dv = GetParameterValueById(1);
    // The taps stay inside the memory made for the maximum delay.
    const int32_t d = std::clamp(std::isfinite(dv) ? static_cast<int32_t>(dv) : 0, 0, maximum);
    const bool endless = f >= F;
    const int32_t taps = endless ? 1 : f;
    const int32_t echoes = std::min(f, F - 1);
    if (std::fabs(GetParameterValueById(3) - static_cast<float>(FIVE_TAP_SET)) <= 1e-6f) {
        if (isFloat)
            FiveTapFloat(static_cast<float*>(buffer), count, m, d);
        else
            FiveTap16(static_cast<int16_t*>(buffer), count, m, d);
    } else if (isFloat) {
        TapEchoFloat(static_cast<float*>(buffer), count, m, TapStep(d, channels), taps, endless, echoes);
    } else {
        TapEcho16(static_cast<int16_t*>(buffer), count, m, TapStep(d, channels), taps, endless, echoes);
    }
    return 0;
}

namespace {

// The ring as an array of samples of one format, its length and the current index.
template <typename T> struct RingView {
    // Takes the position up from the ring's current pointer, and the destructor writes it back, so
    // that the next block goes on where this one stopped. A pointer outside the samples falls back
    // to 0.
    RingView(CRingBuffer& ring) : ring(ring) {
        data = reinterpret_cast<T*>(ring.GetBlock());
        length = static_cast<int32_t>(ring.GetSize() / sizeof(T));
        position = static_cast<int32_t>((ring.GetCurrent() - ring.GetBlock()) / static_cast<ptrdiff_t>(sizeof(T)));
        if (position < 0 || position >= length)
            position = 0;
    }
    ~RingView() { ring.SetCurrent(ring.GetBlock() + static_cast<ptrdiff_t>(position) * sizeof(T)); }
    // Subtracts the length at most once, so step must stay below length; the callers cap it at
    // length - 1.
    int32_t Ahead(int32_t from, int32_t step) const {
        int32_t p = from + step;
        return p >= length ? p - length : p;
    }
    CRingBuffer& ring;
    T* data;
    int32_t length;
    int32_t position;
};

} // namespace

// Writes each sample ahead at taps positions, weaker by m at each step, then adds the ring's
// current sample to the dry input. With m = 0.75 and one tap, N is 1.75 and the echo has 0.75 /
// 1.75 = 0.43 of the input. In endless mode the ring's sample joins the value before it is written
// on, so a repeat is m times the one before: with m = 0.6 and 4 echoes counted, N is 2.3056 and
// the echoes are 0.26, 0.156 and so on.
void CEchoDelay::TapEchoFloat(float* x, int32_t count, float m, int32_t step, int32_t taps, bool endless,
                              int32_t echoes) {
    RingView<float> v(ring);
    float N = 1.0f, power = 1.0f;
    for (int32_t k = 1; k <= echoes; ++k)
        N += (power *= m);
    const int32_t s = std::min(step, v.length - 1);
    float* ringData = v.data;
    int32_t r = v.position;
    for (int32_t i = 0; i < count; ++i) {
        float value = x[i] / N;
        if (endless)
            value = Recirculable(value + ringData[r]);
        int32_t p = r;
        for (int32_t k = 1; k <= taps; ++k) {
            p = v.Ahead(p, s);
            value *= m;
            // The farthest tap is the first to reach a position in each lap, so it overwrites what
            // the last lap left there, and the nearer taps add to it later. Adding here would let
            // old echoes pile up.
            if (k == taps)
                ringData[p] = Recirculable(value);
            else
                ringData[p] += Recirculable(value);
        }
        x[i] += ringData[r];
        if (++r == v.length)
            r = 0;
    }
    v.position = r;
}

void CEchoDelay::TapEcho16(int16_t* x, int32_t count, float m, int32_t step, int32_t taps, bool endless,
                           int32_t echoes) {
    RingView<int16_t> v(ring);
    float N = 1.0f, power = 1.0f;
    for (int32_t k = 1; k <= echoes; ++k)
        N += (power *= m);
    // The gains are carried in float and each value put into the ring is rounded, so that the
    // 16-bit echo is the float echo to within the rounding of what the ring holds.
    const float g = 1.0f / N;
    const int32_t s = std::min(step, v.length - 1);
    int16_t* ringData = v.data;
    int32_t r = v.position;
    for (int32_t i = 0; i < count; ++i) {
        float value = static_cast<float>(x[i]) * g;
        if (endless)
            value = std::clamp(value + static_cast<float>(ringData[r]), -32768.0f, 32767.0f);
        int32_t p = r;
        for (int32_t k = 1; k <= taps; ++k) {
            p = v.Ahead(p, s);
            value *= m;
            const int32_t q = Round16(value);
            ringData[p] = static_cast<int16_t>(k == taps ? Saturate16(q) : Saturate16(ringData[p] + q));
        }
        x[i] = static_cast<int16_t>(Saturate16(x[i] + ringData[r]));
        if (++r == v.length)
            r = 0;
    }
    v.position = r;
}

// The input plus m times the ring's sample is both the output and what is fed on, so the whole
// pattern repeats. The taps lie ahead at running sums of their steps: with d = 34839, h is 17419,
// the steps are 10102, 5224, 4180, 5574 and 9406, and the last tap lies 34486 ahead, still inside
// the delay.
void CEchoDelay::FiveTapFloat(float* x, int32_t count, float m, int32_t d) {
    RingView<float> v(ring);
    const int32_t h = d / 2;
    int32_t tap[5];
    float gain[5];
    int32_t p = 0;
    for (int32_t t = 0; t < 5; ++t) {
        // Doubling after the truncation makes the step even, so a stereo echo stays in its
        // channel.
        p = v.Ahead(p, std::min(2 * static_cast<int32_t>(h * kFiveTapShare[t]), v.length - 1));
        tap[t] = p; // distance ahead of the current position, inside the ring
        gain[t] = 0.7f * m * static_cast<float>(kFiveTapGain[t]) / 32768.0f;
    }
    float* ringData = v.data;
    int32_t r = v.position;
    int32_t i = 0;
    while (i < count) {
        // A run of samples in which neither the current position nor any tap wraps.
        int32_t q[5];
        // The run is at least 1, because r and each q are below the length, so the outer loop
        // moves on. Splitting at the wraps lets the inner loop do without index checks.
        int32_t run = std::min(count - i, v.length - r);
        for (int32_t t = 0; t < 5; ++t) {
            q[t] = v.Ahead(r, tap[t]);
            run = std::min(run, v.length - q[t]);
        }
        float* now = ringData + r;
        float* at0 = ringData + q[0];
        float* at1 = ringData + q[1];
        float* at2 = ringData + q[2];
        float* at3 = ringData + q[3];
        float* at4 = ringData + q[4];
        float* in = x + i;
        for (int32_t j = 0; j < run; ++j) {
            const float y = in[j] + m * now[j];
            in[j] = y;
            const float fed = Recirculable(y);
            at0[j] += fed * gain[0];
            at1[j] += fed * gain[1];
            at2[j] += fed * gain[2];
            at3[j] += fed * gain[3];
            // Assigned, not added, for the same reason as the last tap in TapEchoFloat.
            at4[j] = fed * gain[4];
        }
        i += run;
        r += run;
        if (r == v.length)
            r = 0;
    }
    v.position = r;
}

// The same pattern as FiveTapFloat, but the steps are kept one by one and walked from r for each
// sample, so that Ahead handles the wraps.
void CEchoDelay::FiveTap16(int16_t* x, int32_t count, float m, int32_t d) {
    RingView<int16_t> v(ring);
    const int32_t h = d / 2;
    int32_t step[5];
    float gain[5];
    for (int32_t t = 0; t < 5; ++t) {
        step[t] = std::min(2 * static_cast<int32_t>(h * kFiveTapShare[t]), v.length - 1);
        gain[t] = 0.7f * m * static_cast<float>(kFiveTapGain[t]) / 32768.0f;
    }
    int16_t* ringData = v.data;
    int32_t r = v.position;
    for (int32_t i = 0; i < count; ++i) {
        int32_t y = x[i] + Round16(m * static_cast<float>(ringData[r]));
        // The ring's share alone fits 16 bits, so the sum can leave the range only on the side of
        // the input's sign: 30000 + 10000 becomes 32767.
        if (y > 32767 || y < -32768)
            y = x[i] >= 0 ? 32767 : -32768;
        x[i] = static_cast<int16_t>(y);
        const float fed = static_cast<float>(y);
        int32_t p = r;
        for (int32_t t = 0; t < 4; ++t) {
            p = v.Ahead(p, step[t]);
            ringData[p] = static_cast<int16_t>(ringData[p] + Round16(fed * gain[t]));
        }
        p = v.Ahead(p, step[4]);
        ringData[p] = static_cast<int16_t>(Round16(fed * gain[4]));
        if (++r == v.length)
            r = 0;
    }
    v.position = r;
}

namespace {
IAudioEffect* BuildEcho(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CEchoDelay();
}
} // namespace

void RegisterEchoEffectClasses() {
    for (int32_t type : {41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 55})
        RegisterAudioEffectClassIfAbsent(type, BuildEcho);
}
