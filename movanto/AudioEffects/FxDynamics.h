// The compressor of the effect chains, a leveler: quiet material is raised by up to the ratio,
// loud material stays near unity gain, and the gain follows the block peaks in linear ramps over
// the attack and release times. An optional gate mutes blocks below its level. Peak and
// compression meters are read through four read-only parameter ids, each read decaying them.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/FxCommon.h"

#include <atomic>

// One channel's running state.
struct TCompressorChannel {
    float attackLength;  // samples (ms x 44.1, whatever the rate)
    float releaseLength; // samples
    float gateLevel;     // 16-bit units
    float ratio;
    float knee;   // T / ratio
    float slope;  // A = (1 - T) / (1.00001 - knee)
    float offset; // 1 - A
    float blockPeak;
    float previousBlockPeak;
    float gain;
    float gainStep;
    int32_t blockLength;
    int32_t samplesLeft;
};

class CCompressor : public CAudioEffect {
public:
    CCompressor();
    ~CCompressor() override;
    int32_t GetTypeId() override { return 81; }
    const char* GetName() override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    float GetParameterValueById(int32_t id) override;
    int32_t UpdateParameter(int32_t id) override;
    bool IsSwitchedOn() override;
    int32_t CreateParameters() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    void UserReset() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    // Mode flags.
    enum : uint32_t { MODE_COMPRESSING = 0x1, MODE_METERING = 0x2, MODE_GAIN_ONLY = 0x4 };
    uint32_t GetModeFlags() const { return m_mode.load(); }
    const TCompressorChannel& GetChannel(int32_t i) const { return m_channel[i ? 1 : 0]; }
    float GetOutputGain() const { return m_outputGain; }

private:
    // Runs the gain curve over n samples of one channel, stride samples apart.
    template <typename S>
    void ChannelPass(S* samples, int32_t n, int32_t stride, TCompressorChannel& c, uint32_t* peak,
                     uint32_t* compression);
    template <typename S> void GainPairs(S* samples, int32_t pairs, uint32_t* peaks);
    template <typename S> void PeakPairs(const S* samples, int32_t pairs, uint32_t* peaks);
    void UpdateChannel(TCompressorChannel& c, float attack, float release, float ratio, float t,
                       float gateLevel, bool keepStep);
    void Enter();
    void Leave();
    void RestartChannels(); // under the lock

    CRITICAL_SECTION m_lock;
    float m_outputGain = 1.0f;
    bool m_gateOn = false;
    std::atomic<uint32_t> m_mode{0};
    std::atomic<bool> m_restart{true}; // the channels start afresh with the next block
    TCompressorChannel m_channel[2] = {};
    // peak 1, peak 2, compression 1, compression 2 (16-bit units; compression x 32767).
    std::atomic<uint32_t> m_meter[4] = {};
};

// The one-knob page's compressor: display knob 0 drives "ratio", knob 1 "threshold".
class CZezaCompressor : public CCompressor {
public:
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;

private:
    fx::DisplayKnobs m_knobs;
};

// The same effect under the type id of the "no compressor" entries.
class CCompressorNone : public CZezaCompressor {
public:
    int32_t GetTypeId() override { return 84; }
};

// Registers the classes above with the effect factory (types 81 and 84 to 88).
void RegisterDynamicsEffectClasses();
