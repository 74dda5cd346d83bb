// The small classes of the effect base: the placeholder for "no effect", the two format converters
// that only let the base's processing path change the sample format, and the base of the virtual
// effects, which stand for one part of a compound effect while the compound does the work.
#pragma once

#include "AudioEffects/AudioEffect.h"

class CNULLEffect : public CAudioEffect {
public:
    CNULLEffect();
    int32_t GetTypeId() override { return 3; }
    const char* GetName() override;
};

class CAFXShortFloatConverter : public CAudioEffect {
public:
    explicit CAFXShortFloatConverter(const TAudioEffectSettings* settings);
    int32_t GetTypeId() override { return 15; }
    const char* GetName() override { return "short to float converter"; }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
};

class CAFXMonoStereoConverter : public CAudioEffect {
public:
    explicit CAFXMonoStereoConverter(const TAudioEffectSettings* settings);
    int32_t GetTypeId() override { return 17; }
    const char* GetName() override { return "mono to stereo converter"; }
};

// One part of a compound effect. owner is the compound (no reference is held), null when the
// virtual effect was made on its own; then nothing is forwarded and the traces say so.
class CVirtualAudioEffect : public CAudioEffect {
public:
    CVirtualAudioEffect(IAudioEffect* owner, uint32_t capabilities, const TAudioEffectSettings* settings);
    IAudioEffect* GetOwner() const { return owner; }
    void SetOwner(IAudioEffect* compound) { owner = compound; }

    int32_t GetEffectKind() override { return 1; }
    IAudioEffect* GetCompoundEffect() override;
    bool HasBackup() override;
    IAudioEffect* BackupInChain(IAudioEffect* chain, bool acceptOnClone) override;
    IAudioEffect* BackupEffect(IAudioEffect**, bool) override { return nullptr; }
    int32_t RemoveBackup() override;
    IAudioEffect* RestoreAudioEffectBackup(IAudioEffect** location) override;
    IAudioEffect* CloneIf(bool doIt) override { return doIt ? GetCompoundEffect() : owner; }
    bool Lock(int32_t code, int32_t ignored = 0) override;
    bool Unlock(int32_t code) override;
    int32_t UserGlobalPlayStart() override { return Refuse(); }
    int32_t UserGlobalPlayStop() override { return Refuse(); }
    int32_t UserLocalPlayStart() override { return Refuse(); }
    int32_t UserLocalPlayStop() override { return Refuse(); }
    int32_t UserAsynchronCalc(void*, int32_t, TAERateState*, TChannelBufferSet*) override { return Refuse(); }

private:
    void TraceMissingOwner();
    int32_t Refuse();
    IAudioEffect* owner;
};

// Registers the classes above with the effect factory (types 3, 15 and 17).
void RegisterElementaryEffects();
