/*
 * Adds reverb to stereo blocks in place, in 16-bit or float samples. UpdateParameter turns the
 * parameters into line lengths and comb gains, the global play start allocates one block that
 * holds the lines end to end, and UserSynchronCalc sends each frame through the combs, then the
 * allpasses, then the mix. The lock reverbLock guards both design and memory; the audio side lets
 * a block pass unchanged when another thread holds it. Until a global play start has made the
 * memory, blocks also pass unchanged. The end of the code registers the reverb and a variant with
 * other defaults.
 */
#include "AudioEffects/FxReverb.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxDisplayMap.h"
#include "RuViCore/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Each entry stretches one comb by entry * kSpreadScale + 1, so 0 keeps the first reflection and
// 37 doubles it. The first six feed the left channel, the last six the right; unequal lengths keep
// the echoes from falling together.
constexpr int32_t kSpread[CReverb::COMBS] = {0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17};
constexpr float kSpreadScale = 0.027027028f;
constexpr float kAllpassShare = 0.7f;
// The allpass step in UserSynchronCalc has a flat response only because this value squared is one
// half. Each stage then has a gain of sqrt(2), so the two in series double the level.
const float kAllpass = 1.0f / std::sqrt(2.0f);
constexpr float kCross = 0.2f;
constexpr float kSilence = 0.00001f;

// The eleven values match the four head rows and seven tail rows of the parameters. The presets
// below name four, and the language sets the other seven to zero.
struct ReverbPreset {
    const char* name;
    float values[11];
};

constexpr ReverbPreset kPresets[] = {
    {"None", {20, 1500, 0, 0.75f}},      {"Medium", {20, 1500, 0.5f, 0.75f}}, {"Long", {40, 3000, 0.5f, 0.75f}},
    {"Short", {30, 900, 0.5f, 0.85f}},   {"Huge", {50, 8000, 0.5f, 0.85f}},   {"Dark", {35, 4500, 0.7f, 0.4f}},
    {"Metallic", {14, 1300, 0.85f, 1.0f}},
};

struct ParameterRow {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
};

void AddRows(CAudioEffect* e, const ParameterRow* rows, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        e->AddParameter(rows[i].id, rows[i].name, rows[i].minimum, rows[i].maximum, rows[i].def, 0);
}

constexpr ParameterRow kTail[] = {
    {4, "full drymix", 0, 1, 0}, {5, "vintage mode", 0, 6, 1},   {6, "predelay", 0, 1, 0.5f},
    {7, "diffusion", 0, 1, 0.5f}, {8, "er/tail mix", 0, 1, 0.5f}, {9, "width", 0, 1, 0.5f},
    {10, "damping freq", 0, 1, 0.5f},
};

struct LockScope {
    explicit LockScope(CRITICAL_SECTION* cs) : cs(cs) { EnterCriticalSection(cs); }
    ~LockScope() { LeaveCriticalSection(cs); }
    CRITICAL_SECTION* cs;
};

} // namespace

CReverb::CReverb(bool withParameters) : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    InitializeCriticalSection(&reverbLock);
    // A virtual call from this constructor reaches CReverb's own rows, not those of a derived
    // class. A class with other defaults therefore passes false and adds its rows itself.
    if (withParameters)
        CreateParameters();
    for (const ReverbPreset& p : kPresets)
        AddPresetAllParameters(p.name, p.values, 11, 0);
    Reset();
}

CReverb::~CReverb() {
    FreeMemory();
    DeleteCriticalSection(&reverbLock);
}

int32_t CReverb::CreateParameters() {
    static constexpr ParameterRow kHead[] = {
        {0, "first reflection[ms]", 1, 50, 10},
        {1, "max. reverb time[ms]", 20, 10000, 50},
        {2, "dry/wet mix", 0, 1, 0.5f},
        {3, "cutoff freequency", 0, 1, 0.5f},
    };
    AddRows(this, kHead, 4);
    AddRows(this, kTail, 7);
    return 0;
}

void CReverb::FreeMemory() {
    if (memory)
        EffectFree(memory, memoryBytes);
    memory = nullptr;
    memoryBytes = 0;
}

// Rebuilds the whole design whatever the id, so any parameter change drops the tail. The lines are
// packed by length: after a change the old samples would lie in the wrong lines, which is why
// positions, damping and memory are cleared together.
int32_t CReverb::UpdateParameter(int32_t) {
    LockScope guard(&reverbLock);
    int32_t rate = 0;
    GetProperty(1, &rate);
    const float fs = rate < 1 ? 44100.0f : static_cast<float>(rate);
    std::memset(position, 0, sizeof position);
    std::memset(damping, 0, sizeof damping);

    float first = GetParameterValueById(0);
    if (first > 50.0f)
        first = 50.0f;
    else if (!(first >= 0.0f))
        first = 1.0f;
    float time = GetParameterValueById(1);
    if (!(time >= 20.0f))
        time = 20.0f; // also a NaN
    else if (time > 10000.0f)
        time = 10000.0f;
    firstReflection = first;
    reverbTime = time;
    wet = GetParameterValueById(2);
    cutoff = GetParameterValueById(3);

    total = LineLengths(first, fs, length);
    // A comb loses 60 dB in the reverb time whatever its length, since longer lines get a smaller
    // gain. With 441 samples, 1500 ms and 44100 Hz the exponent is -3 * 441 / 66150 = -0.02 and
    // the gain about 0.955.
    for (int32_t i = 0; i < COMBS; ++i)
        combGain[i] = std::pow(10.0f, -3.0f * static_cast<float>(length[i]) / (time * 0.001f * fs));
    designed = true;
    if (memory)
        std::memset(memory, 0, static_cast<size_t>(memoryBytes));
    return 1;
}

// At 10 ms and 44100 Hz the base is 441 samples: a spread of 5 gives 500, a spread of 43 gives
// 953, and each allpass gets 308. Sixteen lines below 2^24 samples keep the sum under 2^28, so the
// byte count, four times that, still fits an int32_t.
int32_t CReverb::LineLengths(float first, float fs, int32_t* out) {
    const float r = first * 0.001f;
    // Every line holds at least one sample; a sample rate so high that the lines would not fit
    // the effect memory leaves no design (the processing then refuses).
    constexpr double kMostPerLine = 1 << 24;
    bool fits = true;
    auto lineLength = [&fits](float samples) {
        if (!(samples < kMostPerLine)) {
            fits = false;
            return 1;
        }
        return std::max(1, static_cast<int32_t>(samples));
    };
    int32_t sum = 0;
    for (int32_t i = 0; i < COMBS; ++i)
        out[i] = lineLength(r * (static_cast<float>(kSpread[i]) * kSpreadScale + 1.0f) * fs);
    for (int32_t i = COMBS; i < LINES; ++i)
        out[i] = lineLength(r * fs * kAllpassShare);
    for (int32_t i = 0; i < LINES; ++i)
        sum += out[i];
    return fits ? sum : 0;
}

int32_t CReverb::UserGlobalPlayStart() {
    LockScope guard(&reverbLock);
    // Enters reverbLock a second time on the same thread, which a Windows critical section
    // permits.
    UpdateParameter(-1);
    int32_t rate = 0;
    GetProperty(1, &rate);
    int32_t longest[LINES];
    // The longest first reflection the parameter allows: any one chosen while playing fits.
    const int32_t most = LineLengths(50.0f, rate < 1 ? 44100.0f : static_cast<float>(rate), longest);
    // A block that is already large enough is kept. At 44100 Hz the longest design takes about
    // 44,000 floats, some 176 KB.
    if (most > 0 && memoryBytes < most * 4) {
        FreeMemory();
        memory = static_cast<float*>(EffectAlloc(most * 4));
        if (memory)
            memoryBytes = most * 4;
        else
            TraceLog("%s: no memory for the reverb's lines: it plays its input unchanged\n", GetName());
    }
    if (memory)
        std::memset(memory, 0, static_cast<size_t>(memoryBytes));
    std::memset(position, 0, sizeof position);
    std::memset(damping, 0, sizeof damping);
    clearPending = false;
    return 0;
}

int32_t CReverb::UserGlobalPlayStop() {
    LockScope guard(&reverbLock);
    FreeMemory();
    unprepared.Report(GetName());
    return 0;
}

// A wet share of zero counts as off, so an effect with the CReverbNone defaults leaves its input
// alone until that parameter is raised.
bool CReverb::IsSwitchedOn() {
    if (DoublesNearlyEqual(GetParameterValueById(2), 0.0, 1e-6))
        return false;
    return !(playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF));
}

int32_t CReverb::UserLocalPlayStop() {
    // The memory stays; the next block starts the lines cleared.
    clearPending = true;
    return 0;
}

void CReverb::ClearDecayedTail() {
    // The step yields at most 128 probes: a total of 10000 gives a step of 79 and 127 probes. A
    // loud tail ends the loop after the first few.
    const int32_t step = total / 128 + 1;
    float sum = 0.0f;
    for (int32_t i = 0; i < total; i += step) {
        sum += std::fabs(memory[i]);
        if (sum >= kSilence)
            return;
    }
    // A sum that is not a number also ends here: the tail is lost either way.
    std::memset(memory, 0, static_cast<size_t>(total) * 4);
    std::memset(damping, 0, sizeof damping);
}

int32_t CReverb::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return AE_ERR_FAILED;
    if (!IsSwitchedOn())
        return 0;
    // The lines are interleaved stereo; a mono stream is not this effect's.
    int32_t channels = 2, type = 1;
    GetProperty(2, &channels);
    GetProperty(3, &type);
    if (channels != 2)
        return AE_ERR_FAILED;
    // The audio thread never waits: while the design changes on another thread, this block
    // passes unchanged and the next one carries on.
    if (!EnterProcessingLock(&reverbLock))
        return 0;
    // Releases the lock on every return below, including the early ones.
    struct Leave {
        CRITICAL_SECTION* cs;
        ~Leave() { LeaveCriticalSection(cs); }
    } leave{&reverbLock};
    const bool isFloat = type == 2;
    // A frame is two samples, so 4096 bytes are 512 float frames or 1024 frames of 16 bits; an
    // incomplete frame at the end is left untouched.
    const int32_t frames = (bytes / (isFloat ? 4 : 2)) / 2;
    if (!designed)
        UpdateParameter(-1);
    if (total <= 0)
        return AE_ERR_FAILED;
    if (!memory) {
        // Not started for play (or no memory): the block passes unchanged.
        unprepared.Note();
        return 0;
    }
    // The sample rate may have risen since the play start, and the lines would then reach past the
    // block.
    if (total > memoryBytes / 4)
        return AE_ERR_FAILED;
    if (clearPending.exchange(false)) {
        std::memset(memory, 0, static_cast<size_t>(memoryBytes));
        std::memset(position, 0, sizeof position);
        std::memset(damping, 0, sizeof damping);
    }
    ClearDecayedTail();

    const float w = GetParameterValueById(2);
    // With full drymix on, the input keeps its full level beside the wet part; otherwise the two
    // shares add up to one.
    const float dry = GetParameterValueById(4) > 0.5f ? 1.0f : 1.0f - w;
    const float c = GetParameterValueById(3);
    const float keep = 1.0f - c;
    float* cell[LINES];
    int32_t offset = 0;
    for (int32_t i = 0; i < LINES; ++i) {
        cell[i] = memory + offset;
        offset += length[i];
    }
    float* f = static_cast<float*>(buffer);
    int16_t* s = static_cast<int16_t*>(buffer);
    constexpr float kSixth = 0.16666667f;
    for (int32_t n = 0; n < frames; ++n) {
        float xL, xR;
        if (isFloat) {
            // Float input is raised to the 16-bit scale, so kSilence and the clamp below mean the
            // same for both formats.
            xL = f[2 * n] * 32768.0f;
            xR = f[2 * n + 1] * 32768.0f;
        } else {
            xL = s[2 * n];
            xR = s[2 * n + 1];
        }
        // A sample that is not a number would ring in the lines for good: it enters as silence.
        if (!std::isfinite(xL))
            xL = 0.0f;
        if (!std::isfinite(xR))
            xR = 0.0f;
        float sL = 0.0f, sR = 0.0f;
        for (int32_t i = 0; i < COMBS; ++i) {
            float* p = cell[i] + position[i];
            // The position moves on while p still points at the old cell: it is read first and
            // overwritten afterwards, which makes the delay exactly length[i] samples.
            if (++position[i] >= length[i])
                position[i] = 0;
            const float v = *p;
            // A one-pole low-pass on the feedback only; the output takes the undamped v. With c at
            // 1 the feedback is unfiltered, with c at 0 the state stays at zero and the comb gives
            // a single echo.
            damping[i] = v * c + keep * damping[i];
            if (i < 6) {
                *p = xL - damping[i] * combGain[i];
                sL += v;
            } else {
                *p = xR - damping[i] * combGain[i];
                sR += v;
            }
        }
        float t[2] = {sL * kSixth, sR * kSixth};
        for (int32_t i = COMBS; i < LINES; ++i) {
            float* p = cell[i] + position[i];
            if (++position[i] >= length[i])
                position[i] = 0;
            float& u = t[(i - COMBS) / 2];
            const float v = *p;
            *p = (u + v) * kAllpass;
            u = v - u;
        }
        const float tL = t[0], tR = t[1];
        float outL = w * ((1.0f - kCross) * tL + kCross * tR) + dry * xL;
        float outR = w * ((1.0f - kCross) * tR + kCross * tL) + dry * xR;
        // The clamp must come before the cast to int16_t, which is undefined for values out of
        // range. Full scale in float therefore ends at 32767 / 32768.
        outL = std::clamp(outL, -32768.0f, 32767.0f);
        outR = std::clamp(outR, -32768.0f, 32767.0f);
        if (isFloat) {
            f[2 * n] = outL / 32768.0f;
            f[2 * n + 1] = outR / 32768.0f;
        } else {
            s[2 * n] = static_cast<int16_t>(outL);
            s[2 * n + 1] = static_cast<int16_t>(outR);
        }
    }
    return 0;
}

// Display control 0 drives parameter 2, the wet share, and control 1 drives parameter 1, the
// reverb time. GetDisplayValue uses the same pairs.
int32_t* CZezaReverb::NewDisplayHandle(int32_t index, float value) {
    if (index == 0)
        SetParameterFromDisplay(this, 0, 2, value);
    else if (index == 1)
        SetParameterFromDisplay(this, 1, 1, value);
    return CAudioEffect::NewDisplayHandle(index, value);
}

float CZezaReverb::GetDisplayValue(int32_t index) {
    if (index == 0)
        return DisplayFromParameter(this, 0, 2);
    if (index == 1)
        return DisplayFromParameter(this, 1, 1);
    return 0.0f;
}

CReverbNone::CReverbNone() : CZezaReverb(false) {
    CReverbNone::CreateParameters();
    Reset();
}

int32_t CReverbNone::CreateParameters() {
    static constexpr ParameterRow kHead[] = {
        {0, "first reflection[ms]", 1, 50, 20},
        {1, "max. reverb time[ms]", 100, 10000, 1500},
        {2, "dry/wet mix", 0, 1, 0},
        {3, "cutoff frequency", 0, 1, 0.75f},
    };
    AddRows(this, kHead, 4);
    AddRows(this, kTail, 7);
    return 0;
}

namespace {
// Returns null when memory runs out instead of throwing.
IAudioEffect* BuildReverb(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CReverb(true);
}
IAudioEffect* BuildReverbNone(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CReverbNone();
}
} // namespace

void RegisterReverbEffectClasses() {
    RegisterAudioEffectClassIfAbsent(22, BuildReverb);
    for (int32_t type = 24; type <= 30; ++type)
        RegisterAudioEffectClassIfAbsent(type, BuildReverbNone);
}
