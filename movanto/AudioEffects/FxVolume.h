// The volume of one channel pair, held in linked forms: a level in dB per channel, a linear gain
// per channel, and a balance with a master value (65535 = unity). Setting one form updates the
// others. The effect computes nothing itself; its users read the values.
#pragma once

#include "AudioEffects/AudioEffect.h"

class CVolume : public CAudioEffect {
public:
    CVolume(float leftGain, float rightGain);
    ~CVolume() override = default;
    int32_t GetTypeId() override { return 192; }
    const char* GetName() override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    float GetParameterValueById(int32_t id) override;
    void SetParameterValueById(int32_t id, float value, bool notify, bool clamp) override;
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    int32_t UpdateParameter(int32_t id) override;
    // The buffer is left as it is: the users of the effect apply the values.
    int32_t UserSynchronCalc(void*, int32_t, TChannelBufferSet*) override { return 0; }

    enum : int32_t { VOL_LEFT_DB, VOL_RIGHT_DB, VOL_LEFT_GAIN, VOL_RIGHT_GAIN, VOL_BALANCE, VOL_MASTER };

private:
    void DeriveBalanceAndMaster();
    void DeriveLevelsFromBalance();

    float m_leftGain = 1.0f;
    float m_rightGain = 1.0f;
    float m_balance = 0.0f;
    int32_t m_master = 65535;
};

// Registers the class above with the effect factory (type 192).
void RegisterVolumeEffectClasses();
