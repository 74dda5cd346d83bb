// A compound effect: a chain presented to its owner as one effect. Its parts are one processing
// unit; they are not started or processed one by one, and a search with FIND_COMPOUND_ITSELF
// answers the compound itself. Also the type ids of the spectral compound and its parts.
#pragma once

#include "AudioEffects/AudioEffChain.h"

#include <cstdint>

class CCompoundEffChain : public CAudioEffChain {
public:
    CCompoundEffChain(int32_t typeId, uint32_t playMode, uint32_t capabilities,
                      const TAudioEffectSettings* settings);
    ~CCompoundEffChain() override = default;

    void Reset() override;
    bool IsActive(bool any = true) override;
    bool IsBypassed(bool any = true) override;
    const char* GetName() override { return "compound effect base class"; }
    int32_t GetTypeId() override { return EFFECT_TYPE_COMPOUND; }
    int32_t GetEffectKind() override { return EFFECT_KIND_COMPOUND; }
    int32_t GetObjectSize() override { return sizeof(CCompoundEffChain); }
    int32_t SetProperty(int32_t kind, int32_t value) override;
    int32_t GetProcessingCost() override { return CAudioEffect::GetProcessingCost(); }
    int32_t AddEffectOfType(int32_t type, IAudioEffect* reference, bool after) override;
    int32_t RemoveEffectsNotOfTypes(const int32_t*, int32_t) override { return 0; }
    int32_t RemoveInactiveEffects() override { return 0; }
    IAudioEffect* FindFirstEff(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEff(int32_t type, uint32_t flags) override;
    int32_t CopyEffectSettings(IAudioEffect* source, uint32_t flags) override;
    int32_t GlobalPlayStart(TAudioEffectSettings* settings) override {
        return CAudioEffect::GlobalPlayStart(settings);
    }
    int32_t GlobalPlayStop() override { return CAudioEffect::GlobalPlayStop(); }
    int32_t LocalPlayStart(uint32_t flags) override { return CAudioEffect::LocalPlayStart(flags); }
    int32_t LocalPlayStop() override { return CAudioEffect::LocalPlayStop(); }

    // Moves the compound and its spectral parts to another generation; true when the compound now
    // has that type.
    virtual bool ChangeCompoundType(int32_t type);
};

// The spectral compound's three generations: compound, denoiser, dehisser, FFT filter.
bool IsCompoundSpectralType(int32_t id);
bool IsDenoiserType(int32_t id);
bool IsDehisserType(int32_t id);
bool IsFFTFilterType(int32_t id);
bool IsSpectralPartType(int32_t id);
int32_t CompoundTypeOfPart(int32_t id);   // 3 for any id that is no part
int32_t DenoiserTypeOf(int32_t compound); // 3 for an id that is no compound
int32_t DehisserTypeOf(int32_t compound);
int32_t FFTFilterTypeOf(int32_t compound);
int32_t ContainerTypeOf(int32_t id);
