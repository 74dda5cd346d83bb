// The ten-band graphic equaliser: ten parametric sections at fixed centre frequencies in series,
// one gain parameter per band.
#pragma once

#include "AudioEffects/FxParametric.h"

class CGraphicEQ : public CAudioEffect {
public:
    static constexpr int32_t kBands = 10;

    explicit CGraphicEQ(const TAudioEffectSettings* settings);
    ~CGraphicEQ() override;

    int32_t GetTypeId() override { return 101; }
    const char* GetName() override;
    int32_t UpdateParameter(int32_t id) override;
    // A change reaches the redesign whenever the effect is on, also while the section is still
    // flat (the base asks only switched-on effects, and a flat section counts as off).
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    bool IsSwitchedOn() override;
    // Code 1: the float holds a band index on entry (rounded) and its centre frequency on return.
    int32_t Command(int32_t code, void* value) override;
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    CParametricEQ* Band(int32_t i) const { return i >= 0 && i < kBands ? bands[i] : nullptr; }
    static float CentreFrequency(int32_t i);

private:
    TAudioEffectSettings BandSettings();

    CRITICAL_SECTION eqLock;
    CParametricEQ* bands[kBands] = {};
};

void RegisterGraphicEqClass();
