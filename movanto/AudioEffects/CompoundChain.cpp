/*
 * Makes a chain of effects act as one effect, and maps the type ids of the spectral compounds to
 * those of their parts. Searches, properties and copied settings go through the chain's own walk,
 * whose position is held in the chain, so the walks here run under an EffectWalkGuard. The id
 * helpers at the end all read one table of generations, and ChangeCompoundType uses them to move
 * the parts along with the compound.
 */
#include "AudioEffects/CompoundChain.h"

#include "AudioEffects/AudioEffectFactory.h"

#include <vector>

CCompoundEffChain::CCompoundEffChain(int32_t type, uint32_t mode, uint32_t caps,
                                     const TAudioEffectSettings* s)
    : CAudioEffChain(mode, caps, s) {
    // Derived compounds read their own type from here.
    typeId = type;
}

void CCompoundEffChain::Reset() {
    ResetParameters();
    ResetDataParameters();
    CAudioEffChain::Reset();
}

// The caller's argument is ignored: the chain is asked with true, whatever was passed.
bool CCompoundEffChain::IsActive(bool) {
    return CAudioEffChain::IsActive(true);
}

bool CCompoundEffChain::IsBypassed(bool) {
    return CAudioEffChain::IsBypassed(true);
}

// Kinds 4 and 5 reach the parts as well as the compound. The parts' results are dropped; the
// caller gets the result of the compound's own setting.
int32_t CCompoundEffChain::SetProperty(int32_t kind, int32_t value) {
    if (kind == 4 || kind == 5) {
        EffectWalkGuard walk(this);
        for (IAudioEffect* e = FindFirstEff(0, 0); e; e = FindNextEff(0, 0))
            e->SetProperty(kind, value);
    }
    return CAudioEffect::SetProperty(kind, value);
}

int32_t CCompoundEffChain::AddEffectOfType(int32_t type, IAudioEffect* reference, bool after) {
    IAudioEffect* made = CreateSubEffect(type, false);
    if (!made)
        return AE_ERR_FAILED;
    return AddEffectAtPosition(made, reference, after);
}

// The chain is searched first even when the compound itself is wanted, so the compound answers
// only if a matching part exists, and null otherwise.
IAudioEffect* CCompoundEffChain::FindFirstEff(int32_t type, uint32_t flags) {
    IAudioEffect* found = CAudioEffChain::FindFirstEff(type, flags);
    return (found && (flags & FIND_COMPOUND_ITSELF)) ? this : found;
}

IAudioEffect* CCompoundEffChain::FindNextEff(int32_t type, uint32_t flags) {
    // The compound itself was the one answer.
    if (flags & FIND_COMPOUND_ITSELF)
        return nullptr;
    return CAudioEffChain::FindNextEff(type, flags);
}

// Type 0 and the present type are refused with false. From 203 to 353, a part 200 becomes 350, 201
// becomes 351 and 202 becomes 352; other parts keep their type.
bool CCompoundEffChain::ChangeCompoundType(int32_t type) {
    if (type == 0 || type == GetTypeId())
        return false;
    SetTypeId(type);
    UpdateParameter(-1);
    EffectWalkGuard walk(this);
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        int32_t part = e->GetTypeId();
        if (IsDehisserType(part))
            e->SetTypeId(DehisserTypeOf(type));
        else if (IsDenoiserType(part))
            e->SetTypeId(DenoiserTypeOf(type));
        else if (IsFFTFilterType(part))
            e->SetTypeId(FFTFilterTypeOf(type));
    }
    return GetTypeId() == type;
}

int32_t CCompoundEffChain::CopyEffectSettings(IAudioEffect* source, uint32_t flags) {
    if (!source)
        return AE_ERR_NULL;
    if (source == this)
        return 0;
    // Flag 0x2 copies regardless of changes and overrules 0x1, so 0x3 is handled as 0x2. With 0x1
    // alone a part is copied only when its counterpart answers true to TakeModified.
    if ((flags & 0x2) && (flags & 0x1))
        flags &= ~0x1u;
    EffectWalkGuard mine(this);
    EffectWalkGuard theirs(source);
    // The parts are listed before copying begins, so no search made during a copy can move this
    // walk's position. A part without a counterpart of its type keeps its settings.
    std::vector<IAudioEffect*> parts;
    for (IAudioEffect* p = FindFirstEff(0, FIND_NO_CREATE); p; p = FindNextEff(0, FIND_NO_CREATE))
        parts.push_back(p);
    for (IAudioEffect* p : parts) {
        IAudioEffect* r = source->FindFirstEff(p->GetTypeId(), FIND_NO_CREATE | FIND_SKIP_MODIFYING);
        if (r && ((flags & 0x2) || ((flags & 0x1) && r->TakeModified(false))))
            p->CopyEffectSettings(r, flags);
    }
    return 0;
}

// ---- spectral type ids --------------------------------------------------------------------------

namespace {

// compound, denoiser, dehisser, FFT filter of each generation
constexpr int32_t kGenerations[3][4] = {{203, 200, 201, 202}, {353, 350, 351, 352}, {363, 360, 361, 362}};

// The row in which the id stands in the given column, or -1. Generation(351, 2) is 1, while
// Generation(351, 1) is -1.
int32_t Generation(int32_t id, int32_t column) {
    for (int32_t g = 0; g < 3; ++g)
        if (kGenerations[g][column] == id)
            return g;
    return -1;
}

int32_t PartOf(int32_t compound, int32_t column) {
    int32_t g = Generation(compound, 0);
    return g < 0 ? EFFECT_TYPE_COMPOUND : kGenerations[g][column];
}

} // namespace

bool IsCompoundSpectralType(int32_t id) {
    return Generation(id, 0) >= 0;
}
bool IsDenoiserType(int32_t id) {
    return Generation(id, 1) >= 0;
}
bool IsDehisserType(int32_t id) {
    return Generation(id, 2) >= 0;
}
bool IsFFTFilterType(int32_t id) {
    return Generation(id, 3) >= 0;
}
bool IsSpectralPartType(int32_t id) {
    return IsDenoiserType(id) || IsDehisserType(id) || IsFFTFilterType(id);
}

// Column 0 is left out, so a compound's own id is no part: 351 gives 353, but 353 gives
// EFFECT_TYPE_COMPOUND.
int32_t CompoundTypeOfPart(int32_t id) {
    for (int32_t column = 1; column < 4; ++column)
        if (int32_t g = Generation(id, column); g >= 0)
            return kGenerations[g][0];
    return EFFECT_TYPE_COMPOUND;
}

int32_t DenoiserTypeOf(int32_t compound) {
    return PartOf(compound, 1);
}
int32_t DehisserTypeOf(int32_t compound) {
    return PartOf(compound, 2);
}
int32_t FFTFilterTypeOf(int32_t compound) {
    return PartOf(compound, 3);
}

// A spectral part answers its compound, ids 211 to 230 answer 210, and others 0: 202 gives 203,
// 215 gives 210, 203 gives 0.
int32_t ContainerTypeOf(int32_t id) {
    int32_t compound = CompoundTypeOfPart(id);
    if (compound != EFFECT_TYPE_COMPOUND)
        return compound;
    return (id >= 211 && id <= 230) ? 210 : 0;
}
