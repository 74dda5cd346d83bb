// The single-band parametric filter: one peaking section (an all-pass mixed with its input) with
// centre frequency, band gain, bandwidth divisor and output volume, and the six filter presets that
// give the same section other ranges and defaults. The graphic equaliser is built from ten of them.
#pragma once

#include "AudioEffects/AudioEffect.h"

#include <windows.h>

#include <cstdint>

// Parameter ids of the section.
enum : int32_t { PEQ_FREQUENCY = 0, PEQ_DAMPING = 1, PEQ_QUALITY = 2, PEQ_VOLUME = 3 };

// The words of the coefficient and state block.
enum : int32_t {
    PEQ_G0 = 0,
    PEQ_K1 = 1,
    PEQ_K2 = 2,
    PEQ_K1K2 = 3,
    PEQ_D = 4,
    PEQ_1MD = 5,
    PEQ_MEMORY = 6, // left x1, x2, y1, y2, then right x1, x2, y1, y2
    PEQ_BLOCK_WORDS = 14,
};
// The words of a design record: f0, B, gain dB, then g0, k1, k2, d.
enum : int32_t { PEQ_DESIGN_WORDS = 7 };

class CParametricEQ : public CAudioEffect {
public:
    explicit CParametricEQ(bool addParameters = true);
    ~CParametricEQ() override;

    int32_t GetTypeId() override { return 121; }
    const char* GetName() override;
    int32_t UpdateParameter(int32_t id) override;
    // A change reaches the redesign whenever the effect is on, also while the section is still
    // flat (the base asks only switched-on effects, and a flat section counts as off).
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    bool IsSwitchedOn() override;
    int32_t CreateParameters() override;
    int32_t UserLocalPlayStart() override;
    void UserReset() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    // Read access for the equaliser above and the tests.
    const float* Block() const { return block; }
    const float* CurrentDesign() const { return design; }
    const float* PreviousDesign() const { return previousDesign; }
    float OutputGain() const { return outputGain; }
    // How many section designs were made (each changed setting that could be measured).
    int32_t DesignCount() const { return designCount; }

protected:
    // Adds the four parameters with the given ranges and defaults.
    void AddSectionParameters(const float* frequency, const float* damping, const float* quality,
                              const float* volume);

private:
    // Coefficients and the normalisation gain of the current design record at rate fs; false when
    // the measurement buffers could not be had (nothing is then written).
    bool DeriveCoefficients(float* record, int32_t fs);

    CRITICAL_SECTION filterLock;
    float block[PEQ_BLOCK_WORDS];
    float design[PEQ_DESIGN_WORDS];
    float previousDesign[PEQ_DESIGN_WORDS];
    float outputGain = 1.0f;
    float measurementMemory[4];
    int32_t designCount = 0;
    int32_t designRate = 0; // the rate the current design was made for
};

// The preset filters: the same section with their own ranges and defaults, created switched off.
// Display value 0 drives "frequency", display value 1 "damping" ("quality" for the wah).
class CFilterPreset : public CParametricEQ {
public:
    // type 120/122 none, 123 wah, 124 low cut, 125 high cut, 126 mid boost, 127 high boost
    explicit CFilterPreset(int32_t type);
    int32_t GetTypeId() override { return presetType; }
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;

private:
    int32_t DisplayParameter(int32_t index) const;
    int32_t presetType;
};

// The filter classes by name, as the effect set knows them.
class CFilterNone : public CFilterPreset {
public:
    CFilterNone() : CFilterPreset(122) {}
};
class CFilterWah : public CFilterPreset {
public:
    CFilterWah() : CFilterPreset(123) {}
};
class CFilterLowCut : public CFilterPreset {
public:
    CFilterLowCut() : CFilterPreset(124) {}
};
class CFilterHighCut : public CFilterPreset {
public:
    CFilterHighCut() : CFilterPreset(125) {}
};
class CFilterMidBoost : public CFilterPreset {
public:
    CFilterMidBoost() : CFilterPreset(126) {}
};
class CFilterHighBoost : public CFilterPreset {
public:
    CFilterHighBoost() : CFilterPreset(127) {}
};

// Registers the parametric filter, the filter presets, both equalisers and the meters with the
// effect factory.
void RegisterFilterEffectClasses();
