// The stereo enhancer widens or narrows the stereo image: each output channel is its own channel
// plus a signed share of the other, with per-channel levels, polarity switches and a channel-copy
// mode; it publishes the output peaks as meters and a picture of the output for an X/Y scope.
// CKaraoke is the same effect with only the width and the levels, at full width by default, where
// what is equal in both channels cancels.
#pragma once

#include "AudioEffects/AudioEffect.h"

class CEnhancer : public CAudioEffect {
public:
    explicit CEnhancer(bool withParameters);
    ~CEnhancer() override = default;

    int32_t GetTypeId() override { return 171; }
    int32_t UpdateParameter(int32_t id) override;
    // Every notified change recomputes the members, also while the effect is still neutral (and
    // so not switched on): otherwise it could never leave the neutral setting.
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;
    bool IsSwitchedOn() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;
    int32_t InitInterface(int32_t kind) override;
    int32_t OnDrawGraphicContext(int32_t key, void* target, const RECT* rectangle, void* data,
                                 int32_t size) override;

    float GetWidth() const { return width; }
    float GetLeftGain() const { return leftGain; }
    float GetRightGain() const { return rightGain; }
    int32_t GetCopyMode() const { return copyMode; }

    static constexpr int32_t kScopeBytes = 2048;

private:
    // The combined level range of the display (lo..hi dB); false when a range is missing.
    bool LevelRange(float* lo, float* hi);
    void PublishMeters(const void* buffer, int32_t bytes);

    // Written by UpdateParameter, read by the calculation: each a single 32-bit value.
    float width = 0.0f;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    int32_t copyMode = 0;
    COLORREF scopeColour = RGB(255, 10, 10);
};

class CKaraoke : public CEnhancer {
public:
    CKaraoke();
    ~CKaraoke() override = default;
    int32_t GetTypeId() override { return 172; }
};

// Registers the enhancer (171) and the karaoke effect (172).
void RegisterEnhancerEffectClasses();
