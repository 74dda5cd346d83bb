// The declipper: parameters, presets and meters of the clipping repair, which runs in the
// spectral engine's dynamics part (made on first use and fed with each buffer), and a command that
// measures the clipping level of the audio the effect belongs to.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/SpectralEngine.h"

class DeclipEngineHolder;

enum : int32_t {
    DECLIP_MAX_CLIP_SAMPLES = 0,
    DECLIP_OUTPUT_LEVEL_SCALE = 1,
    DECLIP_CLIPPING_LEVEL = 2,
    DECLIP_ADJUST_MAX_TO_0DB = 3,
    DECLIP_REMOVE_DIGITAL_CLIPPING = 4,
    DECLIP_SMOOTH = 5,
    DECLIP_INVERSE = 6,
    DECLIP_CLIPPING_LEVEL_FOUND = 7,
    DECLIP_VOL_IN = 10,
    DECLIP_VOL_IN_MAX = 11,
    DECLIP_VOL_OUT = 12,
    DECLIP_VOL_OUT_MAX = 13,
    DECLIP_CLIPPING = 14,
};

class CAEDeclipper : public CAudioEffect {
public:
    explicit CAEDeclipper(const TAudioEffectSettings* settings);
    ~CAEDeclipper() override;

    const char* GetName() override { return "Declipper"; }
    int32_t GetTypeId() override { return 193; }
    int32_t GetObjectSize() override { return sizeof(CAEDeclipper); }
    int32_t SetProperty(int32_t kind, int32_t value) override;
    int32_t Command(int32_t code, void* data) override;
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    void UserReset() override {}
    int32_t UserGetPreviewOffsetInSamples() override { return kDeclipperDelay; }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    int32_t UserQueryCapability() override;

    DeclipEngineHolder* GetEngineHolder() { return holder; }

private:
    // The holder, made when missing; with `wire` a new one is also re-initialised and bound.
    DeclipEngineHolder* EnsureHolder(bool wire);
    int32_t Calculate(void* buffer, int32_t bytes, void* context, int32_t noHolder);

    DeclipEngineHolder* holder = nullptr;
};

// Registers the declipper (type 193) with the effect factory.
void RegisterDeclipperEffectClasses();
