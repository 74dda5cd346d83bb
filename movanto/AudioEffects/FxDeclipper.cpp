/*
 * Offers clipping repair as an effect: it registers the parameters and presets and passes blocks
 * to an engine holder that it owns and makes on demand. Both calculation calls meet in Calculate,
 * which settles the format and lets the holder work on the buffer. Play start makes the holder or
 * asks it to re-initialise, and play stop resets it. Command uses the same holder for measuring
 * and for switching the metering.
 */
#include "AudioEffects/FxDeclipper.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/SpectralEngine.h"

#include <new>

namespace {

// This is 2 to the power 32, which a float holds exactly, so the == test in the constructor is
// reliable. It lies far outside the parameter ranges and cannot be mistaken for a setting.
constexpr float kCurrent = 4294967296.0f; // stands for the parameter's value when the preset is made

// The position in values is the parameter id, 0 to 5.
struct PresetRow {
    const char* name;
    float values[6];
};

constexpr PresetRow kPresets[] = {
    {"None", {2.01f, kCurrent, kCurrent, kCurrent, kCurrent, kCurrent}},
    {"Default", {kCurrent, kCurrent, kCurrent, kCurrent, kCurrent, kCurrent}},
    {"Reduce Digital Clipping with 0 dB", {2, -1, -0.1f, kCurrent, 1, kCurrent}},
    {"Reduce Digital&Analogue Clipping with 0 dB (Voice)", {2, -1, -0.5f, kCurrent, 2, kCurrent}},
    {"Reduce Digital&Analogue Clipping with 0 dB (Classic Music)", {1, -1.5f, -1, kCurrent, 0, kCurrent}},
};

} // namespace

// The parameters have to be added before the presets, because the preset loop reads their current
// values.
CAEDeclipper::CAEDeclipper(const TAudioEffectSettings* s) : CAudioEffect(PLAYMODE_OFF, 5, s) {
    SetProperty(1, 44100);
    AddParameter(DECLIP_MAX_CLIP_SAMPLES, "DeclipMaxClipSamples", 2, 100, 2, 0);
    AddParameter(DECLIP_OUTPUT_LEVEL_SCALE, "DeclipOutputLevelScale", -15, 0, -0.5f, 0);
    AddParameter(DECLIP_CLIPPING_LEVEL, "DeclipClippingLevel", -15, 0, -0.1f, 0);
    AddParameter(DECLIP_ADJUST_MAX_TO_0DB, "DeclipFlagAdjustMaxLevelTo0dB", 0, 1, 1, 0);
    AddParameter(DECLIP_REMOVE_DIGITAL_CLIPPING, "DeclipRemDigitalClippingFlag", 0, 2, 2, 0);
    AddParameter(DECLIP_SMOOTH, "DeclipSmooth", 0, 10, 1, 0);
    AddParameter(DECLIP_INVERSE, "DeclipFlagInverse", 0, 1, 0, 0x1);
    AddParameter(DECLIP_CLIPPING_LEVEL_FOUND, "DeclipClippingLevelFound", -15, 0.1f, 0.1f, 0);
    AddParameter(DECLIP_VOL_IN, "DeclipVolIn", -50, 12, -50, 0x1);
    AddParameter(DECLIP_VOL_IN_MAX, "DeclipVolInMax", -100, 12, -100, 0x1);
    AddParameter(DECLIP_VOL_OUT, "DeclipVolOut", -50, 12, -50, 0x1);
    AddParameter(DECLIP_VOL_OUT_MAX, "DeclipVolOutMax", -100, 12, -100, 0x1);
    AddParameter(DECLIP_CLIPPING, "DeclipClipping", -100, 12, -100, 0x1);
    // Presets cover only these six settings. The inverse flag, the level found and the meters stay
    // as they are when a preset is made.
    const int32_t ids[6] = {0, 1, 2, 3, 4, 5};
    for (const PresetRow& row : kPresets) {
        float values[6];
        // In "Reduce Digital Clipping with 0 dB", entry 2 is stored as -0.1, while entry 3 is
        // kCurrent and takes whatever parameter 3 holds at this moment.
        for (int32_t i = 0; i < 6; ++i)
            values[i] = row.values[i] == kCurrent ? GetParameterValueById(ids[i]) : row.values[i];
        AddPreset(row.name, values, ids, 6, 0);
    }
}

CAEDeclipper::~CAEDeclipper() {
    delete holder;
}

int32_t CAEDeclipper::SetProperty(int32_t kind, int32_t value) {
    // A rate of 0 or less would leave the engine without time base.
    if (kind == 1 && value <= 0)
        value = 44100;
    return CAudioEffect::SetProperty(kind, value);
}

// An existing holder comes back untouched, so wire matters only on the call that makes it.
DeclipEngineHolder* CAEDeclipper::EnsureHolder(bool wire) {
    if (holder)
        return holder;
    int32_t rate = 44100;
    GetProperty(1, &rate);
    holder = new (std::nothrow) DeclipEngineHolder(rate > 0 ? rate : 44100);
    if (holder && wire) {
        holder->RequestReinit();
        holder->Bind(this);
    }
    return holder;
}

int32_t CAEDeclipper::Command(int32_t code, void* data) {
    (void)data;
    // Unknown codes are turned away before EnsureHolder, so they never cause an engine holder to
    // be made.
    if (code < 1 || code > 3)
        return AE_ERR_NOT_SUPPORTED;
    if (!EnsureHolder(false))
        return AE_ERR_NOT_INITIALISED;
    switch (code) {
    case 1: {
        if (!holder->Engine())
            return AE_ERR_NOT_SUPPORTED;
        double level = MeasureClippingLevel(this);
        // Written as a negated comparison so that NaN is refused too, along with -200 and below.
        if (!(level > -200.0))
            return AE_ERR_FAILED;
        // Clamping is asked for here, unlike in the meter resets: a measured -20 is kept as -15,
        // the low end of the range.
        SetParameterValueById(DECLIP_CLIPPING_LEVEL_FOUND, static_cast<float>(level), true, true);
        return 0;
    }
    case 2:
        return holder->SetMetering(true) ? 0 : AE_ERR_NOT_INITIALISED;
    // Only code 3 can get here, given the range check above.
    default:
        return holder->SetMetering(false) ? 0 : AE_ERR_NOT_INITIALISED;
    }
}

int32_t CAEDeclipper::UserGlobalPlayStart() {
    // The engine and its delay line are made here, away from the audio thread; a block without
    // them (no memory) makes them then.
    if (holder)
        holder->RequestReinit();
    else
        EnsureHolder(true);
    return 0;
}

int32_t CAEDeclipper::UserLocalPlayStart() {
    SetParameterValueById(DECLIP_CLIPPING, -100, true, false);
    if (holder)
        holder->RequestReinit();
    return 0;
}

int32_t CAEDeclipper::UserGlobalPlayStop() {
    if (holder)
        holder->Reset();
    return 0;
}

// The running meters drop to their low ends so that no stale level stays on show. The two maximum
// meters are not touched here.
int32_t CAEDeclipper::UserLocalPlayStop() {
    SetParameterValueById(DECLIP_CLIPPING, -100, true, false);
    SetParameterValueById(DECLIP_VOL_IN, -50, true, false);
    SetParameterValueById(DECLIP_VOL_OUT, -50, true, false);
    if (holder)
        holder->Reset();
    return 0;
}

// The checks run from cheap to costly: a switched-off effect returns 0 with the buffer unchanged
// and makes no holder. noHolder is the error the calling method wants when the holder cannot be
// made.
int32_t CAEDeclipper::Calculate(void* buffer, int32_t bytes, void* context, int32_t noHolder) {
    if (!buffer || bytes == 0)
        return AE_ERR_NULL;
    if (!IsSwitchedOn())
        return 0;
    int32_t format = 0;
    GetProperty(11, &format);
    if (format == 0)
        return AE_ERR_FAILED;
    if (!EnsureHolder(true))
        return noHolder;
    // The lowest bit of the format selects sample type 2, otherwise 1. The holder also receives
    // the low eight bits, so 0x0102 arrives as type 1 and value 2.
    int32_t sampleType = (format & 0x1) ? 2 : 1;
    return holder->Process(buffer, bytes, this, sampleType, static_cast<uint8_t>(format), context)
               ? 0
               : AE_ERR_FAILED;
}

int32_t CAEDeclipper::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    return Calculate(buffer, bytes, nullptr, AE_ERR_FAILED);
}

int32_t CAEDeclipper::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState*,
                                        TChannelBufferSet* set) {
    // Only a negative answer stops the call; zero and positive ones go on to Calculate.
    int32_t r = CheckCalcArguments(destination, bytes, set);
    if (r < 0)
        return r;
    return Calculate(destination, bytes, set, AE_ERR_NOT_INITIALISED);
}

int32_t CAEDeclipper::UserQueryCapability() {
    if (!EnsureHolder(false))
        return AE_ERR_FAILED;
    // Binding happens on each query, for a new holder or an old one, which is why EnsureHolder is
    // called without wiring.
    holder->Bind(this);
    int32_t mode = holder->QueryMode(0, this);
    // Mode -1 answers 1, mode 1 answers 2, and any other mode answers 3.
    return mode == -1 ? 1 : mode == 1 ? 2 : 3;
}

namespace {
IAudioEffect* BuildDeclipper(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CAEDeclipper(s);
}
} // namespace

void RegisterDeclipperEffectClasses() {
    RegisterAudioEffectClass(193, BuildDeclipper);
}
