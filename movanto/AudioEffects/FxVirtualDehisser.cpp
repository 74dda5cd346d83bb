/*
 * Connects the dehisser and FFT-filter members of a cleaning compound with the spectral engine,
 * which they reach through their owner. Constructors turn tables into parameters, presets and
 * buffers; later parameter changes travel up to the owner as a general update. Switching a member
 * on first makes the compound create its engine, and a refusal leaves the play mode as it was.
 * Commands also create a missing engine host before they use it. In the FFT filter an analysis
 * outside playback fills buffer 13, from which a later command publishes the working curve, and
 * analysisMade records that an analysis has succeeded.
 */
#include "AudioEffects/FxVirtualDehisser.h"

#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/SpectralEngine.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct ParameterRow {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
    uint32_t flags;
};

// Code addresses these parameters by id, and the rows are not sorted by it. Id 34, for instance,
// is the one CVirtualDehisser::SetPlayMode compares with 1.
constexpr ParameterRow kDehisserParameters[] = {
    {0, "strenghtdehiss", 0, 100, 35, 0},
    {1, "mix", 0, 30, 6, 0},
    {6, "bypdehissflag", 0, 1, 0, 0},
    {11, "removedhissflag", 0, 1, 0, 0},
    {15, "modefftfilter", 1, 2, 1, 0},
    {20, "histo", 1, 2, 1, 0},
    {21, "hznote", 1, 2, 1, 0},
    {22, "scalex", 1, 2, 2, 0},
    {23, "scaley", 1, 2, 2, 0},
    {17, "scrolly", 0, 1000, 500, 0},
    {34, "WorkQuality", -1, 1, 0, 0},
    {35, "AudioType", -1, 3, 3, 0},
    {33, "AdaptiveThresholdFlag", 0, 1, 0, 0},
    {38, "CurrentOutput", 0, 100, 50, 0x1},
    {39, "StrenghtAdaptive", -25, 25, 0, 0},
};

// A preset carries values for parameters 0 and 1 only, in that order, matching the ids array in
// the constructor.
struct DehisserPreset {
    const char* name;
    float strength, mix;
};
constexpr DehisserPreset kDehisserPresets[] = {
    {"None", 54, 6}, {"Schwach", 30, 6}, {"Mittel", 55, 6}, {"Stark", 75, 6}, {"Sehr stark", 95, 6},
};

constexpr int32_t kCurveBins = 2050;
constexpr int32_t kAnalysisBins = 2048;

// Switching on (flag 2 leaves the mode) makes the compound create its engine first; 0 from it
// keeps the mode.
bool EngineRefusesSwitchOn(IAudioEffect* owner, bool active, uint32_t mode) {
    // An effect that is already active, or a mode that carries the off flag, is no switch-on, so
    // no engine is created for it.
    if (active || (mode & PLAYMODE_OFF))
        return false;
    // An owner of another class cannot refuse; only a compound whose CreateFXObject answers 0
    // does.
    CCompoundDenoisDehiss* compound = AsCleaningCompound(owner);
    return compound && compound->CreateFXObject() == 0;
}

// Copies as many floats of one of the effect's buffers into another as fit; false when missing.
bool CopyFloats(IAudioEffect* e, int32_t from, int32_t to) {
    int32_t bytes = e->GetDataParameterSize(from);
    if (bytes <= 0)
        return false;
    // Sizes are in bytes and the vector holds floats: 8192 bytes become 2048 values, and n values
    // are written back as n * 4 bytes.
    std::vector<float> data(static_cast<size_t>(bytes / 4));
    int32_t n = ReadEffectFloats(e, from, data.data(), static_cast<int32_t>(data.size()));
    return n > 0 && e->SetDataParameter(to, data.data(), n * 4, true) == 0;
}

} // namespace

CCompoundDenoisDehiss* AsCleaningCompound(IAudioEffect* owner) {
    // The cast gives null for a null owner as well as for a foreign class, so callers need only
    // one test.
    return dynamic_cast<CCompoundDenoisDehiss*>(owner);
}

// ---- CVirtualDehisser ---------------------------------------------------------------------------

CVirtualDehisser::CVirtualDehisser(IAudioEffect* owner, const TAudioEffectSettings* s)
    : CVirtualAudioEffect(owner, 4, s) {
    for (const ParameterRow& p : kDehisserParameters)
        AddParameter(p.id, p.name, p.minimum, p.maximum, p.def, p.flags);
    AddByteDataParameter(41, "presetname", 25, nullptr, 0, 8);
    const int32_t ids[2] = {0, 1};
    for (const DehisserPreset& p : kDehisserPresets) {
        const float values[2] = {p.strength, p.mix};
        AddPreset(p.name, values, ids, 2, 0);
    }
}

// The type is worked out from the owner on first use and then kept; EFFECT_TYPE_COMPOUND stands
// for "not yet known". Without an owner 201 is answered but not stored, so an owner set later can
// still decide.
int32_t CVirtualDehisser::GetTypeId() {
    if (typeId != EFFECT_TYPE_COMPOUND)
        return typeId;
    if (!GetOwner())
        return 201;
    typeId = DehisserTypeOf(GetOwner()->GetTypeId());
    if (typeId == EFFECT_TYPE_COMPOUND)
        typeId = 201;
    return typeId;
}

// The id is dropped: the compound is told with -1 that something changed, not what.
int32_t CVirtualDehisser::UpdateParameter(int32_t) {
    return GetOwner() ? GetOwner()->UpdateParameter(-1) : 0;
}

uint32_t CVirtualDehisser::SetPlayMode(uint32_t mode, bool notify) {
    if (EngineRefusesSwitchOn(GetOwner(), IsActive(true), mode))
        return GetPlayMode();
    // The old mode must be read before the base class changes it. The exclusive-or then keeps just
    // the bypass and off bits that really flipped: going from neither to bypassed leaves only
    // PLAYMODE_BYPASSED.
    const uint32_t before = GetPlayMode();
    uint32_t r = CVirtualAudioEffect::SetPlayMode(mode, notify);
    const uint32_t changed = (before ^ GetPlayMode()) & (PLAYMODE_BYPASSED | PLAYMODE_OFF);
    // The flip matters to the compound only while parameter 34 is 1, tested with a small tolerance
    // because it is a float.
    if (changed && std::fabs(GetParameterValueById(34) - 1.0f) <= 1e-6f && GetOwner())
        GetOwner()->ApplyDeferredChange(this, 256);
    return r;
}

int32_t CVirtualDehisser::Command(int32_t code, void* data) {
    if (code != 1)
        return -10;
    CCompoundDenoisDehiss* compound = AsCleaningCompound(GetOwner());
    // The engine host is created before data is checked, so a call with null data still brings the
    // engine up, although it answers AE_ERR_NULL.
    if (compound && !compound->GetEngineHost())
        compound->CreateFXObject();
    if (!data)
        return AE_ERR_NULL;
    if (!compound)
        return AE_ERR_NOT_INITIALISED;
    *static_cast<void**>(data) = compound->GetEngineHost();
    return 0;
}

// There is no separate reset for this part: the request goes to the owner and so affects the
// compound as a whole.
void CVirtualDehisser::UserReset() {
    if (auto* compound = dynamic_cast<CAudioEffect*>(GetOwner()))
        compound->UserReset();
}

int32_t CVirtualDehisser::UserQueryCapability() {
    CCompoundDenoisDehiss* compound = AsCleaningCompound(GetOwner());
    return compound ? compound->DehisserCapability(0) : AE_ERR_FAILED;
}

// ---- CVirtualFFT_Filter -------------------------------------------------------------------------

CVirtualFFT_Filter::CVirtualFFT_Filter(IAudioEffect* owner, const TAudioEffectSettings* s, bool simulation)
    : CVirtualAudioEffect(owner, 0x30004, s) {
    // The table is local, not a constant like the dehisser's, because the default of id 29 depends
    // on the constructor argument.
    const ParameterRow rows[] = {
        {7, "vol2", -40, 20, 0, 0},
        {9, "vol2old", -40, 20, 0, 0},
        {17, "scrolly", 0, 1000, 0, 0},
        {18, "scrollyfilter", 0, 1000, 714, 0},
        {16, "scrollx", 0, 10000, 0, 0},
        {19, "zoomx", 0, 1000, 0, 0},
        {20, "histo", 1, 2, 1, 0},
        {21, "hznote", 1, 2, 1, 0},
        {22, "scalex", 1, 2, 2, 0},
        {23, "scaley", 1, 2, 2, 0},
        {29, "specsimflag", 0, 1, simulation ? 1.0f : 0.0f, 0},
        {1, "mix", 0, 40, 20, 0},
        {30, "mixold", 0, 40, 20, 0},
    };
    for (const ParameterRow& p : rows)
        AddParameter(p.id, p.name, p.minimum, p.maximum, p.def, p.flags);
    // Number 17 is also the id of "scrolly" above. Value parameters and data parameters are looked
    // up by different methods, so the two do not collide.
    AddByteDataParameter(17, "pathname", 260, "", 1, 0);
    // The filter curve starts with a gain of 1 in every bin, which IsProcessingNeeded recognises
    // as having no effect.
    std::vector<float> flat(kCurveBins, 1.0f);
    AddFloatDataParameter(10, "bufferfilter", kCurveBins, flat.data(), kCurveBins, 0);
    AddFloatDataParameter(13, "analyse_temp", kAnalysisBins, nullptr, 0, 1);
    AddFloatDataParameter(28, "load_temp", kAnalysisBins, nullptr, 0, 1);
    AddFloatDataParameter(29, "analyse_learn_temp", kAnalysisBins, nullptr, 0, 1);
    AddByteDataParameter(41, "presetname", 25, "", 1, 8);
}

int32_t CVirtualFFT_Filter::GetTypeId() {
    if (typeId != EFFECT_TYPE_COMPOUND)
        return typeId;
    if (!GetOwner())
        return 202;
    typeId = FFTFilterTypeOf(GetOwner()->GetTypeId());
    if (typeId == EFFECT_TYPE_COMPOUND)
        typeId = 202;
    return typeId;
}

// Ids 7 and 1 additionally mark deferred change 1 at the owner, before the general update that all
// ids cause.
int32_t CVirtualFFT_Filter::UpdateParameter(int32_t id) {
    if ((id == 7 || id == 1) && GetOwner())
        GetOwner()->ApplyDeferredChange(this, 1);
    return GetOwner() ? GetOwner()->UpdateParameter(-1) : 0;
}

uint32_t CVirtualFFT_Filter::SetPlayMode(uint32_t mode, bool notify) {
    if (EngineRefusesSwitchOn(GetOwner(), IsActive(true), mode))
        return GetPlayMode();
    return CVirtualAudioEffect::SetPlayMode(mode, notify);
}

// Answers false only when the curve is present, readable and exactly 1 everywhere; a single bin of
// 0.99 is enough for true. A missing or unreadable curve counts as needing processing.
bool CVirtualFFT_Filter::IsProcessingNeeded() {
    CAudioParameterBuffer* curve = GetDataParameterById(10);
    if (!curve)
        return true;
    bool needed = curve->GetKind() != 2 || !curve->data;
    if (!needed) {
        const auto* v = static_cast<const float*>(curve->data);
        const int32_t n = curve->dataBytes / 4;
        needed = std::any_of(v, v + n, [](float g) { return g != 1.0f; });
    }
    // The lookup hands out the buffer with its use count raised, so the count is given back here.
    // An early return after the null test would leave the buffer marked as in use.
    curve->useCount.fetch_sub(1);
    return needed;
}

// Runs one numbered command. The engine host is created for any code in range, before the switch,
// and engine stays null without a compound, which is why the cases test it themselves.
int32_t CVirtualFFT_Filter::Command(int32_t code, void* data) {
    if (code < 1 || code > 11)
        return AE_ERR_NOT_SUPPORTED;
    CCompoundDenoisDehiss* compound = AsCleaningCompound(GetOwner());
    if (compound && !compound->GetEngineHost())
        compound->CreateFXObject();
    SpectralEngine* engine = compound ? compound->GetEngine() : nullptr;
    const bool playing = (GetStateFlags() & 0x200) != 0;
    switch (code) {
    case 2:
        if (!data)
            return AE_ERR_FAILED;
        if (!compound)
            return AE_ERR_NOT_INITIALISED;
        *static_cast<void**>(data) = compound->GetEngineHost();
        return 0;
    case 3:
        return AE_ERR_FAILED;
    case 4:
    case 5:
        if (engine)
            engine->holdFlags[0] = engine->holdFlags[1] = (code == 4);
        return AE_ERR_NOT_SUPPORTED;
    case 6: {
        if (!engine || engine->AnalyseAudioObject(this, true) <= 0) {
            RequesterMessage(LoadResStringDefault(4050, "There was an error on analysing the audio object."));
            return AE_ERR_FAILED;
        }
        // During playback the buffers are left alone; only the flags below record the analysis.
        if (!playing) {
            std::vector<float> zeros(static_cast<size_t>(std::max(0, GetDataParameterSize(30) / 4)), 0.0f);
            if (!zeros.empty())
                SetDataParameter(30, zeros.data(), static_cast<int32_t>(zeros.size() * 4), false);
            // Buffer 13 is what command 7 publishes as the working curve, so the fresh analysis
            // has to arrive there first.
            CopyFloats(this, 29, 13);
        }
        analysisMade = true;
        engine->analysisMade = 1.0f;
        // The compound needs no test of its own here: engine is not null at this point, and it can
        // only have come from the compound.
        if (!playing && compound->GetEngineHost())
            compound->GetEngineHost()->Refresh();
        return 0;
    }
    case 7: {
        Reset();
        if (!engine || !engine->GetParameterEffect())
            return AE_ERR_FAILED;
        int32_t bytes = GetDataParameterSize(13);
        if (bytes <= 0)
            return AE_ERR_FAILED;
        std::vector<float> analysis(static_cast<size_t>(bytes / 4));
        if (ReadEffectFloats(this, 13, analysis.data(), static_cast<int32_t>(analysis.size())) <= 0)
            return AE_ERR_FAILED;
        // The analysis becomes the working curve the processing applies.
        if (compound->GetEngineHost())
            compound->GetEngineHost()->PublishFilterCurve(analysis.data(),
                                                          static_cast<int32_t>(analysis.size()));
        return 0;
    }
    case 8: {
        const bool loaded = engine && engine->LoadFilterSettings(static_cast<const char*>(data));
        // Once an analysis exists, it is repeated after loading, and the buffers are passed to the
        // engine again. A failure here only shows a message; the answer depends on the loading
        // alone.
        if (engine && analysisMade) {
            if (engine->AnalyseAudioObject(this, false) <= 0) {
                RequesterMessage(
                    LoadResStringDefault(4050, "There was an error on analysing the actual audio object."));
            } else {
                // Gives the engine direct pointers into the effect's own buffers instead of
                // copies. The element count is required by the call but not used.
                auto floats = [this](int32_t id) {
                    int32_t n = 0;
                    return static_cast<float*>(GetDataParameterPointer(id, 0, &n));
                };
                // Nothing is learned; the loaded settings stand either way.
                engine->LearnFilterCurve(floats(29), floats(28), floats(10), GetParameterValueById(1));
            }
        }
        return loaded ? 0 : AE_ERR_FAILED;
    }
    case 9:
        // data: a MAX_PATH path buffer (empty: the user chooses), which receives the file written.
        // A spectral simulator keeps its target, the plain filter its curve.
        return engine &&
                       engine->SaveFilterSettings(static_cast<char*>(data), GetParameterValueById(29) > 0.5f)
                   ? 0
                   : AE_ERR_FAILED;
    case 10:
        return engine && engine->DeleteFilterPreset(static_cast<const char*>(data), true) ? 0 : AE_ERR_FAILED;
    case 11:
        if (!engine || !data)
            return AE_ERR_FAILED;
        *static_cast<int32_t*>(data) = engine->GetFftLength();
        return 0;
    default:
        return AE_ERR_NOT_SUPPORTED;
    }
}

void CVirtualFFT_Filter::UserReset() {
    if (auto* compound = dynamic_cast<CAudioEffect*>(GetOwner()))
        compound->UserReset();
}

int32_t CVirtualFFT_Filter::UserQueryCapability() {
    CCompoundDenoisDehiss* compound = AsCleaningCompound(GetOwner());
    return compound ? compound->FFTFilterCapability(nullptr) : AE_ERR_FAILED;
}
