// The waveshaping distortion: below a threshold it amplifies, above it the signal bends with a
// square-root curve towards full scale, and an output volume follows. The easy distortion adds a
// resonant "cut off" stage and is the base of the preset classes the effect pages offer.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/FxCommon.h"
#include "AudioEffects/FxResonator.h"

class CDistortionEff : public CAudioEffect {
public:
    // With parameters set the three parameters of the plain distortion are registered.
    explicit CDistortionEff(bool withParameters);
    ~CDistortionEff() override = default;
    int32_t GetTypeId() override { return 61; }
    const char* GetName() override;
    int32_t UpdateParameter(int32_t id) override;
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;
    bool IsSwitchedOn() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    float GetDistortion() const { return m_distortion; }
    float GetOutputGain() const { return m_gain; }

protected:
    // G = 2^(v / 6), v tripled below 0 dB.
    static float OutputGain(float volumeDb);

    float m_distortion = 0; // D
    float m_thresholdDb = -20;
    float m_volumeDb = 0;
    float m_gain = 1; // G

private:
    fx::DisplayKnobs m_knobs;
};

class CZezaDistortion : public CDistortionEff {
public:
    explicit CZezaDistortion(bool withParameters);
    int32_t UpdateParameter(int32_t id) override;
    bool IsSwitchedOn() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    float GetCutOff() const { return m_cutOff; }
    const ResonatorFilter& GetResonator() const { return m_resonator; }

protected:
    // The four parameters of the easy family with one class's defaults.
    void RegisterEasyParameters(float distortion, float cutOff, float volume, float threshold);

private:
    ResonatorFilter m_resonator{};
    float m_cutOff = 1;         // c
    float m_previousCutOff = 1; // c of the buffer before
};

class CDistortionNone : public CZezaDistortion {
public:
    CDistortionNone();
    int32_t GetTypeId() override { return 62; }
};
class CDistortionSoft : public CZezaDistortion {
public:
    CDistortionSoft();
    int32_t GetTypeId() override { return 63; }
};
class CDistortionMedium : public CZezaDistortion {
public:
    CDistortionMedium();
    int32_t GetTypeId() override { return 64; }
};
class CDistortionHard : public CZezaDistortion {
public:
    CDistortionHard();
    int32_t GetTypeId() override { return 65; }
};
class CDistortionWarm : public CZezaDistortion {
public:
    CDistortionWarm();
    int32_t GetTypeId() override { return 66; }
};
class CDistortionSweep : public CZezaDistortion {
public:
    CDistortionSweep();
    int32_t GetTypeId() override { return 67; }
};

// Registers the classes above with the effect factory (types 60 to 67).
void RegisterDistortionEffectClasses();
