/*
 * Keeps the denoiser's settings and the name of its noise print, and passes work on noise prints
 * to a manager reached through owner, compound and engine host. That path is walked anew on each
 * use, and a gap anywhere in it gives a null manager, which the methods turn into an empty,
 * negative or failing answer. The first access to the list sets the manager up once, recorded in
 * loaded. Listing starts with GetFirstPresetName and goes on with GetNextPresetName; both return
 * text from one shared string, so a caller must use or copy a name before asking for the next.
 */
#include "AudioEffects/FxVirtualDenoiser.h"

#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/FxVirtualDehisser.h"
#include "AudioEffects/SpectralEngine.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The position in this table is the index that SetDefaultNoisePrintIndex takes. The initial index
// 6 is "Buzz_50Hz_Bright_1", counted from 0.
constexpr char kDefaultNoisePrintNames[][64] = {
    "TapeNoise_Weak",   "TapeNoise_Strong",   "Buzz_Hiss_1",        "Buzz_Hiss_2",        "Buzz_50Hz_Deep_1",
    "Buzz_50Hz_Deep_2", "Buzz_50Hz_Bright_1", "Buzz_50Hz_Bright_2", "Mains_Humm_50Hz",    "Recorder",
    "Buzz_60Hz_Deep_1", "Buzz_60Hz_Deep_2",   "Buzz_60Hz_Bright_1", "Buzz_60Hz_Bright_2", "Mains_Humm_60Hz",
};
constexpr int32_t kDefaultNoisePrintCount = static_cast<int32_t>(std::size(kDefaultNoisePrintNames));
// One value for all denoisers of the process; it is atomic so that one thread can set it while
// another reads it.
std::atomic<int32_t> g_defaultNoisePrint{6};

constexpr int32_t kNameBytes = 256;

struct ParameterRow {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
    uint32_t flags;
};

constexpr ParameterRow kParameters[] = {
    {0, "strenghtdehiss", 0, 100, 50, 0},
    {1, "mix", 0, 40, 12, 0},
    {2, "SubBassFilterFlag", 0, 1, 0, 0},
    {3, "Length", 500, 25000, 2500, 0},
    {4, "AutoLengthFlag", 0, 1, 1, 0},
    {50, "SpektrMin", 0.1f, 100000, 8, 0},
    {51, "SpektrMax", 0.1f, 100000, 1600, 0},
    {12, "RemovedNoiseFlag", 0, 1, 0, 0},
    {26, "CamcorderNoiseFlag", 0, 1, 1, 0},
    {27, "LanguageOptimizedFlag", 0, 1, 1, 0},
    {28, "HumNoiseRatio", 0, 100, 100, 0},
    {24, "SpektrMinBackup", 0.1f, 100000, 8, 0},
    {25, "SpektrMaxBackup", 0.1f, 100000, 1600, 0},
    {31, "WorkMode", -1, 1, 0, 0},
    {34, "WorkQuality", -1, 1, 0, 0},
    {35, "AudioType", -1, 3, 3, 0},
    {32, "VideoOptimizedFlag", 0, 1, 0, 0},
    {33, "AdaptiveThresholdFlag", 0, 1, 0, 0},
    {38, "CurrentOutput", 0, 100, 50, 0x1},
    {39, "StrenghtAdaptive", -25, 25, 0, 0},
    {37, "ShowSpecgram", 0, 1, 0, 0},
    {40, "NoisePrintFFTSize", 512, 32768, 2048, 0},
};

// The length counts floats when isFloat is set and bytes otherwise.
struct DataRow {
    int32_t id;
    const char* name;
    bool isFloat;
    int32_t length;
    uint32_t flags;
};

// Address these rows by id: ids 35 and 18, like 36 and 41, have names that differ only in case.
// Ids 11 to 13 must stay together, because the user state methods compute them as 10 + kind.
constexpr DataRow kDataParameters[] = {
    {11, "NBQKanal1", true, 2049, 0},           {12, "NBQKanal2", true, 2049, 0},
    {13, "Analysebuffer", true, 2049, 0},       {14, "NBQKanal1Backup", true, 2049, 0},
    {15, "NBQKanal2Backup", true, 2049, 0},     {51, "NBQMonoBackup", true, 2049, 0},
    {16, "AnalysebufferBackup", true, 2049, 0}, {35, "NoiseSampleName", false, 260, 8},
    {36, "PresetName", false, 260, 8},          {37, "LastPresetNameTemp", false, 260, 9},
    {30, "draw_temp", true, 4098, 1},           {18, "noisesamplename", false, 25, 8},
    {41, "presetname", false, 25, 8},
};

} // namespace

const char* DefaultNoisePrintName() {
    // The index is loaded once, so the value tested is also the value used even if another thread
    // changes it in between.
    int32_t i = g_defaultNoisePrint.load();
    return kDefaultNoisePrintNames[(i >= 0 && i < kDefaultNoisePrintCount) ? i : 6];
}

void SetDefaultNoisePrintIndex(int32_t index) {
    // An index outside the table is ignored and the previous default stays.
    if (index >= 0 && index < kDefaultNoisePrintCount)
        g_defaultNoisePrint.store(index);
}

CVirtualDenoiser::CVirtualDenoiser(IAudioEffect* owner, const TAudioEffectSettings* s)
    : CVirtualAudioEffect(owner, 4, s) {
    for (const ParameterRow& p : kParameters)
        AddParameter(p.id, p.name, p.minimum, p.maximum, p.def, p.flags);
    for (const DataRow& d : kDataParameters) {
        if (d.isFloat)
            AddFloatDataParameter(d.id, d.name, d.length, nullptr, 0, d.flags);
        else
            AddByteDataParameter(d.id, d.name, d.length, nullptr, 0, d.flags);
    }
    // The name lives in effect memory, and nameBytes must hold the exact size of the allocation
    // because EffectFree is given it. If the allocation fails the pointer stays null, which the
    // readers of the name allow for.
    noisePrintName = static_cast<char*>(EffectAlloc(kNameBytes));
    if (noisePrintName) {
        nameBytes = kNameBytes;
        std::snprintf(noisePrintName, kNameBytes, "%s", "Default");
    }
}

CVirtualDenoiser::~CVirtualDenoiser() {
    if (noisePrintName)
        EffectFree(noisePrintName, nameBytes);
}

// Resolved once from the owner and then kept. Without an owner the answer is 200 but nothing is
// stored, so a later call can still find the real type.
int32_t CVirtualDenoiser::GetTypeId() {
    if (typeId != EFFECT_TYPE_COMPOUND)
        return typeId;
    if (!GetOwner())
        return 200;
    typeId = DenoiserTypeOf(GetOwner()->GetTypeId());
    if (typeId == EFFECT_TYPE_COMPOUND)
        typeId = 200;
    return typeId;
}

int32_t CVirtualDenoiser::UpdateParameter(int32_t) {
    return GetOwner() ? GetOwner()->UpdateParameter(-1) : 0;
}

CCompoundDenoisDehiss* CVirtualDenoiser::GetCompound() {
    return AsCleaningCompound(GetOwner());
}

// Looks only at what exists and creates nothing. Methods that need the engine call
// EnsureNoisePrintManager or CreateFXObject beforehand.
CDSP1* CVirtualDenoiser::GetNoisePrintManager() {
    CCompoundDenoisDehiss* compound = GetCompound();
    SpectralCompoundHost* host = compound ? compound->GetEngineHost() : nullptr;
    return host ? host->GetNoisePrintManager() : nullptr;
}

// Creates the engine if necessary and runs the manager's set-up once. If no manager can be
// reached, loaded stays 0 and the next call tries again.
void CVirtualDenoiser::EnsureNoisePrintManager() {
    if (loaded)
        return;
    CCompoundDenoisDehiss* compound = GetCompound();
    if (!compound)
        return;
    if (compound->CreateFXObject() != 0 && compound->GetEngineHost()) {
        if (CDSP1* manager = GetNoisePrintManager()) {
            // Set before the set-up calls, so a call that came back into this method meanwhile
            // would return at once.
            loaded = 1;
            // The inverted state is read first and written back last, so it survives whatever the
            // two set-up calls do to it.
            bool inverted = manager->IsInverted();
            manager->PrepareAnalysis();
            manager->EndAnalysisSetup();
            manager->SetInverted(inverted);
        }
    }
}

// Stores the text in the effect so that a plain pointer can be returned. The pointer is good only
// until the next call of Keep on the same object.
const char* CVirtualDenoiser::Keep(const std::string& text) {
    answer = text;
    return answer.c_str();
}

// Starts a listing over the manager's own list position. Without a manager the text is empty,
// which is also what ends the loop in FindDefaultNoisePrint.
const char* CVirtualDenoiser::GetFirstPresetName(bool* outDash, int32_t) {
    EnsureNoisePrintManager();
    if (outDash)
        *outDash = false;
    CDSP1* manager = GetNoisePrintManager();
    return Keep(manager ? manager->List().First() : std::string());
}

const char* CVirtualDenoiser::GetNextPresetName(bool* outUnderscore, bool* outDash, int32_t) {
    if (outUnderscore)
        *outUnderscore = false;
    if (outDash)
        *outDash = false;
    // The manager is not set up here, since a listing has already begun with GetFirstPresetName,
    // which does that.
    CDSP1* manager = GetNoisePrintManager();
    return Keep(manager ? manager->List().Next() : std::string());
}

const char* CVirtualDenoiser::GetPresetName(int32_t number, int32_t) {
    EnsureNoisePrintManager();
    std::string text;
    CDSP1* manager = GetNoisePrintManager();
    if (manager && manager->List().GetText(number, &text))
        return Keep(text);
    // Number 0 always has a name: if the list cannot supply one, the process-wide default is used.
    // Other numbers give an empty text.
    return number == 0 ? DefaultNoisePrintName() : "";
}

// Searches nothing: it returns the name currently held, or the default name if there is none. The
// pointer becomes invalid when the name is replaced.
const char* CVirtualDenoiser::FindPresetName(int32_t) {
    return noisePrintName ? noisePrintName : DefaultNoisePrintName();
}

const char* CVirtualDenoiser::GetFirstPresetDisplayName(bool* outDash, int32_t bank) {
    return TranslatePresetName(-1, GetFirstPresetName(outDash, bank), nullptr, bank);
}

const char* CVirtualDenoiser::GetNextPresetDisplayName(bool* outUnderscore, bool* outDash, int32_t bank) {
    return TranslatePresetName(-1, GetNextPresetName(outUnderscore, outDash, bank), nullptr, bank);
}

const char* CVirtualDenoiser::GetPresetDisplayName(int32_t number, int32_t bank) {
    return TranslatePresetName(-1, GetPresetName(number, bank), nullptr, bank);
}

const char* CVirtualDenoiser::FindPresetDisplayName(int32_t* outNumber, int32_t bank) {
    // The number is written only if a manager already exists. Otherwise the caller's variable
    // keeps its value, so it should be initialised before the call.
    if (outNumber && GetNoisePrintManager())
        *outNumber = GetNoisePrintIndex();
    return TranslatePresetName(-1, FindPresetName(bank), nullptr, bank);
}

int32_t CVirtualDenoiser::GetNoisePrintIndex() {
    EnsureNoisePrintManager();
    CDSP1* manager = GetNoisePrintManager();
    // The list counts from 0 and this answer from 1, so list position 3 is reported as 4; -1 means
    // there is no manager.
    return manager ? manager->List().GetCurSel() + 1 : -1;
}

void CVirtualDenoiser::SelectNoisePrint(int32_t index, const char* name, bool quiet) {
    EnsureNoisePrintManager();
    CDSP1* manager = GetNoisePrintManager();
    if (!manager)
        return;
    // The name is used only with a negative index. If it is not found, the negative index goes on
    // to the list as it is.
    if (index < 0 && name) {
        int32_t at = manager->List().FindStringExact(-1, name);
        if (at >= 0)
            index = at;
    }
    manager->List().SetCurSel(index);
    // Deferred change 8 tells the compound of the new selection; quiet suppresses this, not the
    // selection itself.
    if (!quiet && GetOwner())
        GetOwner()->ApplyDeferredChange(this, 8);
}

// Loads the selected print, then copies the current name into data parameter 35. The local buffer
// has the 260 bytes that the parameter's row declares.
bool CVirtualDenoiser::TakeNoisePrint() {
    CDSP1* manager = GetNoisePrintManager();
    if (!manager)
        return false;
    manager->LoadSelectedNoisePrint();
    char name[260];
    std::snprintf(name, sizeof name, "%s", FindPresetName(0));
    SetDataParameterString(name, 35, false);
    return true;
}

// Walks the list from the start and counts from 0, so a match on the third entry gives 2. The walk
// moves the list's position, so it must not be called in the middle of another listing.
int32_t CVirtualDenoiser::FindDefaultNoisePrint() {
    int32_t position = 0;
    for (const char* n = GetFirstPresetName(nullptr, 0); n && *n;
         n = GetNextPresetName(nullptr, nullptr, 0)) {
        if (std::strcmp(n, "Default") == 0)
            return position;
        ++position;
    }
    return -1;
}

void CVirtualDenoiser::PlayNoiseSample() {
    // The manager holds no noise sample yet (no noise-print files are kept), so there is nothing
    // to play; a learned or loaded sample would be previewed here.
    CDSP1* manager = GetNoisePrintManager();
    if (manager && manager->HasNoiseSample())
        manager->LoadNoiseSample();
}

void CVirtualDenoiser::LearnNoisePrint(void* sample, void* otherSample, float value) {
    CDSP1* manager = GetNoisePrintManager();
    if (!manager)
        return;
    // A given sample decides the source and value is then unused; without one the manager learns
    // from this effect.
    if (sample)
        manager->LearnNoisePrintFrom(sample, otherSample);
    else
        manager->LearnNoisePrint(this, value);
}

bool CVirtualDenoiser::LearnNoisePrintAt(SampleInfo* sample, int64_t start, int64_t frames) {
    CCompoundDenoisDehiss* compound = GetCompound();
    if (compound && !compound->GetEngineHost())
        compound->CreateFXObject();
    CDSP1* manager = GetNoisePrintManager();
    if (!manager || !manager->LearnNoisePrintRange(sample, start, frames))
        return false;
    // The manager counts as set up from here on, so the next access to the list does not run the
    // set-up after the learning.
    loaded = 1;
    return true;
}

void CVirtualDenoiser::ApplyPreset(int32_t number, int32_t, int32_t) {
    SelectNoisePrint(number, nullptr, false);
    // Number 0 counts as the reset state. The flags are changed after the selection, so nothing
    // done while selecting can leave the effect marked as modified.
    if (number == 0) {
        SetStateFlags(EFFECT_WAS_RESETED);
        ClearStateFlags(EFFECT_MODIFIED);
    }
}

uint32_t CVirtualDenoiser::SetPlayMode(uint32_t mode, bool notify) {
    if (!(mode & PLAYMODE_OFF)) {
        // Unlike the dehisser, this does not ask whether the effect is already active:
        // CreateFXObject is called for each mode without the off flag, and 0 from it keeps the
        // current mode.
        CCompoundDenoisDehiss* compound = GetCompound();
        if (compound && compound->CreateFXObject() == 0)
            return GetPlayMode();
    }
    return CVirtualAudioEffect::SetPlayMode(mode, notify);
}

int32_t CVirtualDenoiser::Command(int32_t code, void* data) {
    if (code < 1 || code > 24)
        return -10;
    CCompoundDenoisDehiss* compound = GetCompound();
    // Done for any code in range, including those that only touch loaded or the name.
    if (compound && !compound->GetEngineHost())
        compound->CreateFXObject();
    switch (code) {
    case 1: {
        if (!data)
            return AE_ERR_NULL;
        const char* text = static_cast<const char*>(data);
        if (!*text)
            return AE_ERR_NOT_SUPPORTED;
        // The length includes the terminator, so "Default" takes 8 bytes. The copy is made before
        // the old name is freed: a failed allocation keeps the old name, and data may even point
        // to it.
        const int32_t length = static_cast<int32_t>(std::strlen(text)) + 1;
        char* copy = static_cast<char*>(EffectAlloc(length));
        if (!copy)
            return AE_ERR_FAILED;
        std::memcpy(copy, text, static_cast<size_t>(length));
        if (noisePrintName)
            EffectFree(noisePrintName, nameBytes);
        noisePrintName = copy;
        nameBytes = length;
        return 0;
    }
    case 2:
        if (!data)
            return AE_ERR_NULL;
        std::memcpy(data, noisePrintName ? noisePrintName : "",
                    noisePrintName ? std::strlen(noisePrintName) + 1 : 1);
        return 0;
    case 3:
        if (!data)
            return AE_ERR_NULL;
        if (!compound)
            return AE_ERR_NOT_INITIALISED;
        *static_cast<void**>(data) = compound->GetEngineHost();
        return 0;
    // Codes 4 and 5 set loaded by hand: after 5 the next list access runs the manager's set-up
    // again, after 4 it is skipped.
    case 4:
        loaded = 1;
        return 0;
    case 5:
        loaded = 0;
        return 0;
    case 10: {
        SpectralEngine* engine = compound ? compound->GetEngine() : nullptr;
        if (!engine || !data)
            return AE_ERR_FAILED;
        *static_cast<int32_t*>(data) = engine->GetFftLength();
        return 0;
    }
    case 11:
        if (!data)
            return AE_ERR_FAILED;
        SelectNoisePrint(*static_cast<int32_t*>(data), nullptr, false);
        return 0;
    case 14:
        PlayNoiseSample();
        return 0;
    case 15: {
        if (!data)
            return AE_ERR_NOT_SUPPORTED;
        // A missing manager is reported as 0, the same as a manager without a sample, and the
        // command itself still succeeds.
        CDSP1* manager = GetNoisePrintManager();
        *static_cast<int32_t*>(data) = manager && manager->HasNoiseSample() ? 1 : 0;
        return 0;
    }
    case 16:
        if (CDSP1* manager = GetNoisePrintManager())
            manager->SavePrivateNoiseSample();
        return 0;
    case 17: {
        CDSP1* manager = GetNoisePrintManager();
        return manager && manager->WriteDefaultNoiseSample(this) ? 0 : AE_ERR_FAILED;
    }
    // The answer is a truth value, 1 for success, whereas the neighbouring commands use 0 for
    // success.
    case 18: {
        CDSP1* manager = GetNoisePrintManager();
        return manager && manager->SelectDefaultNoisePrint() ? 1 : 0;
    }
    case 19: {
        if (!data)
            return AE_ERR_FAILED;
        // The position is written even if nothing was found; data then holds -1 and the answer is
        // a failure.
        int32_t at = FindDefaultNoisePrint();
        *static_cast<int32_t*>(data) = at;
        return at < 0 ? AE_ERR_FAILED : 0;
    }
    case 20:
        if (!data)
            return AE_ERR_FAILED;
        // Eight bytes are the seven letters and the terminator.
        std::memcpy(data, "Default", 8);
        return 0;
    default:
        return AE_ERR_NOT_SUPPORTED;
    }
}

void CVirtualDenoiser::UserReset() {
    if (auto* compound = dynamic_cast<CAudioEffect*>(GetOwner()))
        compound->UserReset();
}

int32_t CVirtualDenoiser::UserQueryCapability() {
    CCompoundDenoisDehiss* compound = GetCompound();
    return compound ? compound->DenoiserCapability(0) : AE_ERR_FAILED;
}

// Gives out the parts to be stored with the effect: kind 0 is the print's name, kinds 1 to 3 are
// data parameters 11 to 13. The pointer refers to the effect's own memory. The size is cleared
// first, so each null answer comes with size 0.
const void* CVirtualDenoiser::GetUserStateData(int32_t* sizeOut, int32_t kind) {
    if (sizeOut)
        *sizeOut = 0;
    if (kind == 0) {
        if (!noisePrintName)
            return nullptr;
        if (sizeOut)
            *sizeOut = static_cast<int32_t>(std::strlen(noisePrintName)) + 1;
        return noisePrintName;
    }
    if (kind < 1 || kind > 3)
        return nullptr;
    // Buffers of an effect that is switched off and still marked as default are not handed out;
    // the name above is not subject to this test.
    if ((GetStateFlags() & EFFECT_DEFAULT) && !IsActive(true))
        return nullptr;
    int32_t elements = 0;
    void* p = GetDataParameterPointer(10 + kind, 0, &elements);
    if (p && sizeOut)
        *sizeOut = GetDataParameterSize(10 + kind);
    return p;
}

// Counterpart of GetUserStateData with the same kinds. A new name is allocated and filled before
// the old one is freed, so a failure leaves the old name in place.
int32_t CVirtualDenoiser::SetUserStateData(const void* data, int32_t length, int32_t kind) {
    if (!data || length <= 0)
        return AE_ERR_FAILED;
    if (kind == 0) {
        char* copy = static_cast<char*>(EffectAlloc(length + 1));
        if (!copy)
            return AE_ERR_FAILED;
        std::memcpy(copy, data, static_cast<size_t>(length));
        if (noisePrintName)
            EffectFree(noisePrintName, nameBytes);
        noisePrintName = copy;
        nameBytes = length + 1;
        return 0;
    }
    if (kind >= 1 && kind <= 3)
        return SetDataParameter(10 + kind, data, length, false) == 0 ? 0 : AE_ERR_FAILED;
    return AE_ERR_FAILED;
}

int32_t CVirtualDenoiser::CopyNoisePrintFrom(IAudioEffect* other, uint32_t target) {
    auto* source = dynamic_cast<CVirtualDenoiser*>(other);
    // The source must be a denoiser as well; otherwise nothing is changed.
    if (!source)
        return AE_ERR_NULL;
    // The name passes through a local buffer and is cut to 255 characters. If the source has none,
    // the empty text is refused by command 1 and this effect keeps its own name.
    char name[kNameBytes] = "";
    if (source->noisePrintName)
        std::snprintf(name, sizeof name, "%s", source->noisePrintName);
    Command(1, name);
    SelectNoisePrint(source->GetNoisePrintIndex(), nullptr, false);
    if (CDSP1* manager = GetNoisePrintManager())
        manager->SetNoisePrintActive(true);
    return CopyEffectSettings(source, target);
}
