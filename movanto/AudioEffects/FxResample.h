// The resample effects: playback speed changed by linear interpolation of a stereo stream, the
// factor given directly or in semitones. The invisible one is the same effect kept for the
// program's own sample-rate adaption.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/LinearStereoResampler.h"

#include <vector>

enum : int32_t {
    RESAMPLE_FACTOR = 0,
    RESAMPLE_PITCH = 1,
    RESAMPLE_ALGORITHM = 3,
    RESAMPLE_AUTOMATION = 17,
};

class CResampleEff : public CAudioEffect {
public:
    explicit CResampleEff(const TAudioEffectSettings* settings);
    ~CResampleEff() override;

    const char* GetName() override { return "Resample Effect"; }
    int32_t GetTypeId() override { return 149; }
    int32_t GetObjectSize() override { return sizeof(CResampleEff); }
    int32_t UpdateParameter(int32_t id) override;
    bool IsProcessingNeeded() override;
    int32_t UserApplyDeferredChange(uint32_t general, uint32_t deferred) override;
    int32_t UserGlobalPlayStart() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    void UserReset() override;
    int32_t UserGetPreviewOffsetInSamples() override { return 0; }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    int32_t UserQueryCapability() override { return 4; }

    // Clears the interpolator and sets it up for a format (2 float, 1 16-bit); -16 for others.
    int32_t InitInterpolator(int32_t format);
    void ClearInterpolator();
    // The automation flag reported with the last block.
    bool LastAutomationFlag() const { return m_automation; }

    // The input source of the float interpolator (the held input block, pulled as needed).
    struct BlockSource {
        CResampleEff* e;
        const float* Next();
        void Advance() { ++e->m_blockPos; }
    };

protected:
    bool PullBlock();
    int32_t CalcInt16(int16_t* out, int32_t frames, double factor);

    LinearStereoState m_float;
    uint32_t m_position16 = 0; // 16.16 fixed point
    int32_t m_held16[2] = {0, 0};
    // The input block being consumed; sized at the play start, so that a block pulled while
    // playing only uses the room made then (a larger request is pulled in pieces).
    std::vector<uint8_t> m_block;
    int32_t m_blockBytes = 0, m_blockFrames = 0, m_blockPos = 0, m_blockBpf = 0;
    bool m_pullFailed = false;
    bool m_automation = false;
};

class CInvResampleEffect : public CResampleEff {
public:
    explicit CInvResampleEffect(const TAudioEffectSettings* settings);
    const char* GetName() override { return "Invisible Resample Effect"; }
    int32_t GetTypeId() override { return 156; }
    int32_t GetObjectSize() override { return sizeof(CInvResampleEffect); }
    int32_t UserLocalPlayStart() override;
};
