/*
 * Runs one peaking filter section over interleaved stereo and lets the preset types reuse it with
 * other parameter ranges. A parameter change goes through UpdateParameter, which turns the four
 * values into a design record and spreads its coefficients into block, where the audio call reads
 * them. That block also holds the filter memory of both channels, so the redesign and the audio
 * call both take filterLock. UserLocalPlayStart rebuilds the coefficients from the last design and
 * clears the memory.
 */
#include "AudioEffects/FxParametric.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDisplayMap.h"
#include "AudioEffects/FxFourBandEq.h"
#include "AudioEffects/FxGraphicEq.h"
#include "AudioEffects/FxMeters.h"
#include "AudioEffects/Equaliser.h"
#include "RuViCore/CoreMemory.h"
#include "RuViCore/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Frequency is an exponent over 20 Hz (3.0 gives 20 * 10^3 = 20000 Hz), damping is the band gain
// in dB, quality divides the centre frequency into a bandwidth, and volume is in dB before
// UpdateParameter triples its negative side.
struct SectionRow {
    int32_t type;
    float frequency[3], damping[3], quality[3], volume[3]; // min, max, default
};

// RowOf falls back to the second entry by position, so the 122 row has to stay there.
constexpr SectionRow kRows[] = {
    {121, {0.477f, 3.0f, 2.0f}, {-20.5f, 20.5f, 0.0f}, {0.1f, 5.0f, 1.0f}, {-12.5f, 12.5f, 0.0f}},
    {122, {0.5f, 3.0f, 2.0f}, {-18.0f, 18.0f, 0.0f}, {0.1f, 5.0f, 1.0f}, {-12.5f, 12.5f, 0.0f}},
    {123, {1.0f, 2.0f, 2.0f}, {-18.0f, 18.0f, 16.0f}, {0.1f, 1.0f, 1.0f}, {-12.5f, 12.5f, 0.0f}},
    {124, {0.5f, 3.0f, 1.0f}, {-18.0f, 18.0f, -16.0f}, {0.1f, 5.0f, 4.0f}, {-12.5f, 12.5f, 0.0f}},
    {125, {0.5f, 3.0f, 2.8f}, {-18.0f, 18.0f, -16.0f}, {0.1f, 5.0f, 4.0f}, {-12.5f, 12.5f, 0.0f}},
    {126, {0.5f, 3.0f, 2.0f}, {-18.0f, 18.0f, 16.0f}, {0.1f, 5.0f, 2.0f}, {-12.5f, 12.5f, 0.0f}},
    {127, {0.5f, 3.0f, 2.8f}, {-18.0f, 18.0f, 16.0f}, {0.1f, 5.0f, 2.0f}, {-12.5f, 12.5f, 0.0f}},
};

const SectionRow& RowOf(int32_t type) {
    for (const SectionRow& r : kRows)
        if (r.type == type)
            return r;
    return kRows[1]; // 120 is the filter without preset, as 122
}

// A filter memory word left tiny (denormal) or not finite starts again from 0.
void FlushMemory(float* m) {
    // One bad word clears all four, because the recursion would carry a NaN or infinity into later
    // output; tiny words are cleared one by one.
    bool finite = true;
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(m[i]);
    for (int i = 0; i < 4; ++i)
        if (!finite || std::fabs(m[i]) < 1e-30f)
            m[i] = 0.0f;
}

// Runs an all-pass and mixes its output a with its input w: the sum is weighted by d, the
// difference by 1 - d. With d = 0.5 the a terms cancel and w passes unchanged; with d = 1 the
// result is w + a. The caller picks the channel through p, and store converts the double back to
// the sample type.
template <typename Sample, typename Store>
void RunSection(const float* k, float* memory, Sample* p, int32_t frames, double scaleIn, Store store) {
    const double g0 = k[PEQ_G0], k2 = k[PEQ_K2], k1k2 = k[PEQ_K1K2], d = k[PEQ_D], e = k[PEQ_1MD];
    double x1 = memory[0], x2 = memory[1], y1 = memory[2], y2 = memory[3];
    for (int32_t i = 0; i < frames; ++i, p += 2) {
        const double w = double(*p) * scaleIn * g0;
        const double a = x2 + k2 * w + k1k2 * x1 - k1k2 * y1 - k2 * y2;
        *p = store((w + a) * d + (w - a) * e);
        x2 = x1;
        x1 = w;
        y2 = y1;
        y1 = a;
    }
    memory[0] = float(x1);
    memory[1] = float(x2);
    memory[2] = float(y1);
    memory[3] = float(y2);
    FlushMemory(memory);
}

// NaN gets its own exit because converting it to an integer is undefined. Rounding comes before
// the limit, so 32767.6 becomes 32768 and is then held to 32767.
inline int16_t Clamp16(double y) {
    if (std::isnan(y))
        return 0;
    return int16_t(std::clamp(std::nearbyint(y), -32768.0, 32767.0));
}

} // namespace

// The lock is created first because UpdateParameter and UserReset enter it. CFilterPreset passes
// false, adds its own ranges afterwards and resets again.
CParametricEQ::CParametricEQ(bool addParameters) : CAudioEffect(0, 3, nullptr) {
    InitializeCriticalSection(&filterLock);
    FastZeroMemory(block, sizeof block);
    FastZeroMemory(measurementMemory, sizeof measurementMemory);
    if (addParameters) {
        CreateParameters();
        Reset();
    }
    FastZeroMemory(design, sizeof design);
    FastZeroMemory(previousDesign, sizeof previousDesign);
    Reset();
}

CParametricEQ::~CParametricEQ() {
    DeleteCriticalSection(&filterLock);
}

const char* CParametricEQ::GetName() {
    return GetEffectTypeName(GetTypeId(), false);
}

void CParametricEQ::AddSectionParameters(const float* f, const float* g, const float* q, const float* v) {
    AddParameter(PEQ_FREQUENCY, "frequency", f[0], f[1], f[2], 0);
    AddParameter(PEQ_DAMPING, "damping", g[0], g[1], g[2], 0);
    AddParameter(PEQ_QUALITY, "quality", q[0], q[1], q[2], 0);
    AddParameter(PEQ_VOLUME, "volume", v[0], v[1], v[2], 0);
}

int32_t CParametricEQ::CreateParameters() {
    const SectionRow& r = RowOf(121);
    AddSectionParameters(r.frequency, r.damping, r.quality, r.volume);
    return 0;
}

bool CParametricEQ::DeriveCoefficients(float* record, int32_t fs) {
    const PeakingCoefficients c = PeakingCoefficientsFor(record[0], record[1], record[2], fs);
    double g0 = 1.0;
    if (!MeasurePeakingNormalisation(c, record[0], fs, &g0, measurementMemory))
        return false;
    record[3] = float(g0);
    record[4] = float(c.k1);
    record[5] = float(c.k2);
    record[6] = float(c.d);
    return true;
}

// Redesigns from all four values whichever id is passed, so callers may use -1.
int32_t CParametricEQ::UpdateParameter(int32_t) {
    EnterCriticalSection(&filterLock);
    float value[4];
    for (int32_t id = 0; id < 4; ++id) {
        float lo, hi, def;
        if (!GetParameterNameById(id) || !GetParameterRangeById(id, &lo, &hi, &def)) {
            LeaveCriticalSection(&filterLock);
            return 1;
        }
        const float v = GetParameterValueById(id);
        // A value that is not finite takes the default, since a clamp cannot bring NaN into range.
        value[id] = std::isfinite(v) ? std::clamp(v, lo, hi) : def;
    }
    double volume = value[PEQ_VOLUME];
    // Cuts count three times: -12.5 becomes -37.5 dB, a gain of about 0.013, while +12.5 stays
    // 12.5 dB, about 4.2.
    if (volume < 0)
        volume *= 3.0;
    // Set before the comparison below, so a change of volume alone takes effect without a new
    // design.
    outputGain = float(std::pow(10.0, volume * 0.05));
    const double f0 = 20.0 * std::pow(10.0, double(value[PEQ_FREQUENCY]));
    const double gainDb = value[PEQ_DAMPING];
    // At f0 = 2000 Hz and quality 1 a boost gets 2000 Hz of bandwidth, while a cut or a gain of 0
    // gets 4000 Hz.
    const double bandwidth = gainDb > 0 ? f0 / value[PEQ_QUALITY] : 2.0 * f0 / value[PEQ_QUALITY];
    if (DoublesNearlyEqual(gainDb, previousDesign[2], 1e-6) &&
        DoublesNearlyEqual(f0, previousDesign[0], 1e-6) &&
        DoublesNearlyEqual(bandwidth, previousDesign[1], 1e-6)) {
        LeaveCriticalSection(&filterLock);
        return 1;
    }
    float record[PEQ_DESIGN_WORDS] = {float(f0), float(bandwidth), float(gainDb), 0, 0, 0, 0};
    int32_t fs = 0;
    GetProperty(1, &fs);
    if (fs <= 0)
        fs = 44100;
    // A design that cannot be measured keeps the section on its old coefficients and is not
    // recorded, so the next change tries again.
    if (DeriveCoefficients(record, fs)) {
        std::copy(record, record + PEQ_DESIGN_WORDS, design);
        std::copy(record, record + PEQ_DESIGN_WORDS, previousDesign);
        // Only the coefficient words change; the filter memory behind them stays, so sound already
        // running carries on through the new setting.
        block[PEQ_G0] = design[3];
        block[PEQ_K1] = design[4];
        block[PEQ_K2] = design[5];
        block[PEQ_K1K2] = design[4] * (1.0f + design[5]);
        block[PEQ_D] = design[6];
        block[PEQ_1MD] = 1.0f - design[6];
        designRate = fs;
        ++designCount;
    }
    LeaveCriticalSection(&filterLock);
    return 1;
}

void CParametricEQ::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    // Compares the value as requested, before any clamping. A repeated request beyond the range
    // can count as a change again, but UpdateParameter then finds the design unchanged.
    const bool changed = GetParameterValueByIndex(index) != value;
    CAudioEffect::SetParameterValueByIndex(index, value, false, clamp);
    if (notify && changed && IsActive())
        UpdateParameter(GetParameterIdByIndex(index));
}

bool CParametricEQ::IsSwitchedOn() {
    if (playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF))
        return false;
    const float gain = GetParameterValueById(PEQ_DAMPING);
    return !(gain >= -0.1f && gain <= 0.1f && outputGain == 1.0f);
}

int32_t CParametricEQ::UserLocalPlayStart() {
    // A design made for another rate than the one now playing is made again for this one.
    if (designRate > 0 && sampleRate > 0 && sampleRate != designRate && IsActive()) {
        EnterCriticalSection(&filterLock);
        // The design record holds no rate, so without this clearing UpdateParameter would see
        // equal values and keep the old coefficients.
        FastZeroMemory(previousDesign, sizeof previousDesign);
        LeaveCriticalSection(&filterLock);
        UpdateParameter(-1);
    }
    // UserReset clears block but not design, so the coefficients can be restored from there. The
    // memory starts at zero so that no tail of an earlier play is heard.
    block[PEQ_G0] = design[3];
    block[PEQ_K1] = design[4];
    block[PEQ_K2] = design[5];
    block[PEQ_K1K2] = design[4] * (1.0f + design[5]);
    block[PEQ_D] = design[6];
    block[PEQ_1MD] = 1.0f - design[6];
    std::fill(block + PEQ_MEMORY, block + PEQ_BLOCK_WORDS, 0.0f);
    return 0;
}

void CParametricEQ::UserReset() {
    EnterCriticalSection(&filterLock);
    FastZeroMemory(block, sizeof block);
    // The redesign that follows a reset compares with the previous design: cleared, it always
    // designs afresh, so the section does not stay silent after a reset while playing.
    FastZeroMemory(previousDesign, sizeof previousDesign);
    LeaveCriticalSection(&filterLock);
}

int32_t CParametricEQ::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    const int32_t checked = CheckCalcArguments(buffer, bytes, set);
    if (checked < 0)
        return checked;
    if (!buffer || bytes < 4)
        return AE_ERR_FORMAT;
    int32_t channels = 2, format = 1;
    GetProperty(2, &channels);
    GetProperty(3, &format);
    if (channels != 2)
        return AE_ERR_FAILED; // the section runs on interleaved stereo only
    // The audio thread never waits: while a design changes on another thread, this block passes
    // unchanged and the next one carries on.
    if (!EnterProcessingLock(&filterLock))
        return 0;
    const bool isFloat = format == 2;
    const int32_t frames = isFloat ? bytes / 8 : bytes / 4;
    if (IsSwitchedOn()) {
        for (int c = 0; c < 2; ++c) {
            // Left uses words 6 to 9 and right words 10 to 13, matching the start offset c in the
            // interleaved buffer.
            float* memory = block + PEQ_MEMORY + 4 * c;
            // Floats are raised to the 16-bit scale and divided back in the store, so the filter
            // memory and its flush limit mean the same in both formats.
            if (isFloat)
                RunSection(block, memory, static_cast<float*>(buffer) + c, frames, 32768.0,
                           [](double y) { return float(y / 32768.0); });
            else
                RunSection(block, memory, static_cast<int16_t*>(buffer) + c, frames, 1.0, Clamp16);
        }
    }
    if (outputGain != 1.0f) {
        const int32_t samples = 2 * frames;
        if (isFloat) {
            float* p = static_cast<float*>(buffer);
            for (int32_t i = 0; i < samples; ++i)
                p[i] *= outputGain;
        } else {
            int16_t* p = static_cast<int16_t*>(buffer);
            for (int32_t i = 0; i < samples; ++i)
                p[i] = Clamp16(double(p[i]) * outputGain);
        }
    }
    LeaveCriticalSection(&filterLock);
    return 0;
}

// ---- the preset filters ------------------------------------------------------------------------

CFilterPreset::CFilterPreset(int32_t type) : CParametricEQ(false), presetType(type == 120 ? 122 : type) {
    const SectionRow& r = RowOf(presetType);
    AddSectionParameters(r.frequency, r.damping, r.quality, r.volume);
    Reset();
    SetPlayModeBits(PLAYMODE_OFF, true);
}

// Maps a display slot to a parameter id; other slots give -1, which the two callers turn into a
// null handle or a value of -1.
int32_t CFilterPreset::DisplayParameter(int32_t index) const {
    if (index == 0)
        return PEQ_FREQUENCY;
    if (index == 1)
        return presetType == 123 ? PEQ_QUALITY : PEQ_DAMPING;
    return -1;
}

int32_t* CFilterPreset::NewDisplayHandle(int32_t index, float value) {
    const int32_t id = DisplayParameter(index);
    // The parameter is set before the handle is made: a refused value returns null with
    // displayValue untouched, while a failed handle leaves the new parameter value standing.
    if (id < 0 || !SetParameterFromDisplay(this, index, id, value))
        return nullptr;
    int32_t* handle = CAudioEffect::NewDisplayHandle(index, value);
    displayValue[index] = value;
    if (handle)
        *handle = id;
    return handle;
}

float CFilterPreset::GetDisplayValue(int32_t index) {
    const int32_t id = DisplayParameter(index);
    return id < 0 ? -1.0f : DisplayFromParameter(this, index, id);
}

// ---- registration ------------------------------------------------------------------------------

namespace {

IAudioEffect* BuildParametric(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CParametricEQ(true);
}
IAudioEffect* BuildPreset(int32_t type, const TAudioEffectSettings*) {
    return new (std::nothrow) CFilterPreset(type);
}

} // namespace

// Type 121 has its own builder, and the loop gives the other seven types from 120 to 127 to
// BuildPreset.
void RegisterFilterEffectClasses() {
    RegisterAudioEffectClassIfAbsent(121, BuildParametric);
    for (int32_t type = 120; type <= 127; ++type)
        if (type != 121)
            RegisterAudioEffectClassIfAbsent(type, BuildPreset);
    RegisterGraphicEqClass();
    RegisterFourBandEqClass();
    RegisterMeterClasses();
}
