/*
 * Filters interleaved stereo through ten CParametricEQ objects in series, all working on the same
 * buffer. Frequency and quality are set once in the constructor; afterwards a gain parameter
 * reaches only the band of the same index, through UpdateParameter. That redesign holds eqLock,
 * and processing gives the block up rather than filter with bands that are being changed. Starting
 * and stopping are passed on to the bands in order and end at the first non-zero result.
 */
#include "AudioEffects/FxGraphicEq.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "RuViCore/NumericHelpers.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr float kCentres[CGraphicEQ::kBands] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};

struct GraphicPreset {
    const char* name;
    float gains[CGraphicEQ::kBands];
};

// Gains stand in the order of kCentres: Phone Simulation cuts 60, 170, 310, 12000 and 16000 Hz by
// 12.5 dB and lifts 800, 1000 and 3000 Hz. They stay within the -12.5 to 12.5 range that the
// constructor gives each parameter.
constexpr GraphicPreset kPresets[] = {
    {"None", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Voice Enhancing 1", {0, 0, 0, 0, 0, 0, 1, 3, 3, 0}},
    {"Voice Enhancing 2", {0, 0, 0, 0, 0, 0, 0, 3, 0, 0}},
    {"Noise Dumping", {0, 0, 0, 0, 0, 0, 0, 0, -2, -12}},
    {"Voice Filter", {-12.5f, 0, 0, 0, 0, 0, 0, 0, -2.9f, -12.5f}},
    {"Voice Filter Female Voice", {-12.5f, -5, 0, 0, 0, 0, 0, 0, -2.9f, -12.5f}},
    {"Low Frequency dumping", {-12.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Phone Simulation", {-12.5f, -12.5f, -12.5f, 0, 3.3f, 5.8f, 5.3f, 0, -12.5f, -12.5f}},
    {"HIFI", {4.3f, 3.3f, 0, 0, 0, 0, 0, 0, 3.3f, 5.2f}},
};

} // namespace

float CGraphicEQ::CentreFrequency(int32_t i) {
    return i >= 0 && i < kBands ? kCentres[i] : 0.0f;
}

// The lock comes first because UpdateParameter enters it. A band that cannot be allocated stays
// null; the methods test for that, and the start and stop calls then answer AE_ERR_FAILED.
CGraphicEQ::CGraphicEQ(const TAudioEffectSettings*) : CAudioEffect(PLAYMODE_OFF, 3, nullptr) {
    InitializeCriticalSection(&eqLock);
    for (int32_t i = 0; i < kBands; ++i) {
        CParametricEQ* band = new (std::nothrow) CParametricEQ(true);
        bands[i] = band;
        if (band) {
            // The frequency parameter is logarithmic, in decades above 20 Hz: 60 Hz gives
            // log10(3), about 0.477, and 16000 Hz gives log10(800), about 2.903.
            band->SetParameterValueById(PEQ_FREQUENCY, float(std::log10(kCentres[i] * 0.05)), false, false);
            band->SetParameterValueById(PEQ_QUALITY, 1.0f, IsActive(), false);
        }
        char name[32];
        std::snprintf(name, sizeof name, "eq band %d", int(i));
        AddParameter(i, name, -12.5f, 12.5f, 0.0f, 0);
    }
    if (GetParameterNameById(0))
        for (const GraphicPreset& p : kPresets)
            AddPresetAllParameters(p.name, p.gains, kBands, 0);
    Reset();
}

CGraphicEQ::~CGraphicEQ() {
    for (CParametricEQ*& band : bands)
        if (band) {
            band->Release();
            band = nullptr;
        }
    DeleteCriticalSection(&eqLock);
}

const char* CGraphicEQ::GetName() {
    return GetEffectTypeName(101, false);
}

// An id of -1 pushes every gain to its band, another id only the matching one; an id that fits no
// band changes nothing and still answers 1.
int32_t CGraphicEQ::UpdateParameter(int32_t id) {
    EnterCriticalSection(&eqLock);
    for (int32_t i = 0; i < kBands; ++i)
        if ((id == -1 || id == i) && bands[i])
            bands[i]->SetParameterValueById(PEQ_DAMPING, GetParameterValueById(i), true, true);
    LeaveCriticalSection(&eqLock);
    return 1;
}

void CGraphicEQ::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    // The comparison has to come before the base stores the new value. The base gets false for
    // notify, which leaves the redesign to the call below.
    const bool changed = GetParameterValueByIndex(index) != value;
    CAudioEffect::SetParameterValueByIndex(index, value, false, clamp);
    if (notify && changed && IsActive())
        UpdateParameter(GetParameterIdByIndex(index));
}

bool CGraphicEQ::IsSwitchedOn() {
    if (playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF))
        return false;
    for (CParametricEQ* band : bands)
        if (band && band->IsSwitchedOn())
            return true;
    return false;
}

int32_t CGraphicEQ::Command(int32_t code, void* value) {
    if (code != 1)
        return -10;
    if (!value)
        return -1;
    float* f = static_cast<float*>(value);
    const int32_t index = RoundToInt(*f, 0.5);
    if (index < 0 || index >= kBands) {
        *f = 0.0f;
        return -1;
    }
    *f = kCentres[index];
    return 0;
}

TAudioEffectSettings CGraphicEQ::BandSettings() {
    TAudioEffectSettings s = *GetSettings();
    // Bits 4 to 7 of the scheme are replaced by 2 and the rest is kept, so 0x35 becomes 0x25. This
    // changes the copy, not the effect's own settings.
    s.playScheme = (s.playScheme & ~0xF0u) | 0x20u;
    if (s.sampleRate <= 0)
        s.sampleRate = sampleRate;
    return s;
}

int32_t CGraphicEQ::UserGlobalPlayStart() {
    TAudioEffectSettings s = BandSettings();
    for (CParametricEQ* band : bands) {
        TAudioEffectSettings copy = s;
        const int32_t r = band ? band->GlobalPlayStart(&copy) : AE_ERR_FAILED;
        if (r != 0)
            return r;
    }
    return 0;
}

int32_t CGraphicEQ::UserGlobalPlayStop() {
    for (CParametricEQ* band : bands) {
        const int32_t r = band ? band->GlobalPlayStop() : AE_ERR_FAILED;
        if (r != 0)
            return r;
    }
    return 0;
}

int32_t CGraphicEQ::UserLocalPlayStart() {
    int32_t format = 1, channels = 2;
    GetProperty(3, &format);
    GetProperty(2, &channels);
    // 16-bit stereo gives 6 and float stereo 7; mono gives 4 or 5. Each band is told before its
    // LocalPlayStart.
    const int32_t bandFormat = (format == 2 ? 5 : 4) + (channels == 2 ? 2 : 0);
    TAudioEffectSettings s = BandSettings();
    for (CParametricEQ* band : bands) {
        if (!band)
            return AE_ERR_FAILED;
        int32_t r = 0;
        if (!(band->GetStateFlags() & EFFECT_GLOBAL_PLAYING)) {
            TAudioEffectSettings copy = s;
            r = band->GlobalPlayStart(&copy);
        }
        if (r == 0) {
            band->SetProperty(4, bandFormat);
            band->SetProperty(5, bandFormat);
            r = band->LocalPlayStart(0);
        }
        if (r != 0)
            return r;
    }
    return 0;
}

int32_t CGraphicEQ::UserLocalPlayStop() {
    for (CParametricEQ* band : bands) {
        const int32_t r = band ? band->LocalPlayStop() : AE_ERR_FAILED;
        if (r != 0)
            return r;
    }
    return 0;
}

int32_t CGraphicEQ::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    const int32_t checked = CheckCalcArguments(buffer, bytes, set);
    if (checked < 0)
        return checked;
    if (!buffer || bytes < 4)
        return AE_ERR_FORMAT;
    int32_t channels = 2;
    GetProperty(2, &channels);
    if (channels != 2)
        return AE_ERR_FAILED; // the bands run on interleaved stereo only
    // While the bands change on another thread, this block passes unchanged.
    if (!EnterProcessingLock(&eqLock))
        return 0;
    // The lock is held across the whole series, so UpdateParameter cannot change a gain halfway
    // through a block.
    for (CParametricEQ* band : bands)
        if (band && band->IsSwitchedOn())
            band->DoEffect(buffer, bytes, -1, nullptr, set);
    LeaveCriticalSection(&eqLock);
    return 0;
}

namespace {

IAudioEffect* BuildGraphic(int32_t, const TAudioEffectSettings* settings) {
    return new (std::nothrow) CGraphicEQ(settings);
}

} // namespace

void RegisterGraphicEqClass() {
    RegisterAudioEffectClassIfAbsent(101, BuildGraphic);
}
