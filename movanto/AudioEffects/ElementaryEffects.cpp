#include "AudioEffects/ElementaryEffects.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "core/Logger.h"

#include <new>

CNULLEffect::CNULLEffect() : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH, nullptr) {}

const char* CNULLEffect::GetName() {
    return GetEffectTypeName(3, false);
}

CAFXShortFloatConverter::CAFXShortFloatConverter(const TAudioEffectSettings* s)
    : CAudioEffect(0, 0x802393, s) {}

int32_t CAFXShortFloatConverter::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                                                   TChannelBufferSet* bufferSet) {
    int32_t in = 0, processing = 0, out = 0;
    GetProperty(4, &in);
    GetProperty(11, &processing);
    GetProperty(5, &out);
    // A 16-bit output is produced without the float step. The block was measured in the float
    // format; it is measured again in the new one so that the caller's buffer is not overrun.
    if ((processing & 0x1) && !(out & 0x1) && IsValidSampleFormat(out) && IsValidSampleFormat(processing)) {
        bytes = ConvertLength(bytes, out, processing);
        requestBytes = bytes;
        // Property 11 and requestBytes change together before the base call, so that format and
        // length describe the same block.
        SetProperty(11, out);
    }
    return CAudioEffect::UserAsynchronCalc(destination, bytes, rateState, bufferSet);
}

CAFXMonoStereoConverter::CAFXMonoStereoConverter(const TAudioEffectSettings* s)
    : CAudioEffect(0, 0x80238b, s) {}

CVirtualAudioEffect::CVirtualAudioEffect(IAudioEffect* compound, uint32_t caps, const TAudioEffectSettings* s)
    : CAudioEffect(PLAYMODE_OFF, caps, s), owner(compound) {
    if (!owner)
        TraceLog("%s: this is not a real audio effect, use corresponding effect chain class!\n", "");
}

void CVirtualAudioEffect::TraceMissingOwner() {
    TraceLog("virtual effect %s: can't find corresponding compound effect class!\n", GetName());
}

// The caller receives the result of Clone(0), which Lock, Unlock and RestoreAudioEffectBackup pair
// with a Release.
IAudioEffect* CVirtualAudioEffect::GetCompoundEffect() {
    if (!owner) {
        TraceMissingOwner();
        return nullptr;
    }
    return owner->Clone(0);
}

bool CVirtualAudioEffect::HasBackup() {
    if (!owner) {
        TraceMissingOwner();
        return false;
    }
    return owner->HasBackup();
}

// The whole compound is backed up, and the part of this effect's own type is then looked up in the
// copy. The flag passed in is ignored; the owner is given false.
IAudioEffect* CVirtualAudioEffect::BackupInChain(IAudioEffect* chain, bool) {
    if (!owner)
        return nullptr;
    IAudioEffect* copy = owner->BackupInChain(chain, false);
    return copy ? copy->FindFirstEff(GetTypeId(), 0x40) : nullptr;
}

int32_t CVirtualAudioEffect::RemoveBackup() {
    if (!owner) {
        TraceMissingOwner();
        return AE_ERR_FAILED;
    }
    return owner->RemoveBackup();
}

IAudioEffect* CVirtualAudioEffect::RestoreAudioEffectBackup(IAudioEffect**) {
    if (!owner) {
        TraceMissingOwner();
        return nullptr;
    }
    // The compound may be exchanged while it restores; it stays alive for the call.
    IAudioEffect* held = owner->Clone(0);
    if (!held)
        return nullptr;
    IAudioEffect* restored = held->RestoreAudioEffectBackup(nullptr);
    IAudioEffect* part = restored ? restored->FindFirstEff(GetTypeId(), 0x40) : nullptr;
    // Released last, so that the compound lives through both the restore and the search for the
    // part.
    held->Release();
    return part;
}

bool CVirtualAudioEffect::Lock(int32_t code, int32_t ignored) {
    IAudioEffect* compound = owner ? owner->Clone(0) : nullptr;
    if (!compound)
        return false;
    // The answer is kept in r because compound must not be touched after its Release.
    bool r = compound->Lock(code, ignored);
    compound->Release();
    return r;
}

bool CVirtualAudioEffect::Unlock(int32_t code) {
    IAudioEffect* compound = owner ? owner->Clone(0) : nullptr;
    if (!compound)
        return false;
    bool r = compound->Unlock(code);
    compound->Release();
    return r;
}

// The global, local and asynchronous play calls end here: the trace names the compound to use, and
// the caller gets an error instead of silence.
int32_t CVirtualAudioEffect::Refuse() {
    TraceLog("%s: this is not a real audio effect,", GetName());
    if (owner)
        TraceLog(" use corresponding compound effect class %s!\n", owner->GetName());
    else
        TraceLog(" can't find corresponding compound effect class!\n");
    return AE_ERR_FAILED;
}

namespace {
// The builders answer null when memory runs out, as new is asked not to throw.
IAudioEffect* BuildNull(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CNULLEffect();
}
IAudioEffect* BuildShortFloat(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CAFXShortFloatConverter(s);
}
IAudioEffect* BuildMonoStereo(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CAFXMonoStereoConverter(s);
}
} // namespace

// Each number has to equal the GetTypeId of the class its builder makes.
void RegisterElementaryEffects() {
    RegisterAudioEffectClass(3, BuildNull);
    RegisterAudioEffectClass(15, BuildShortFloat);
    RegisterAudioEffectClass(17, BuildMonoStereo);
}
