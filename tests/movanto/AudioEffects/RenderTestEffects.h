// Effects for the rendering tests and the benchmark: a feedback echo whose delay line runs across
// blocks (so a wrong block order or a repeated block shows), and a chain that fails from a given
// call of its processing on.
#pragma once

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"

#include <cmath>
#include <vector>

namespace rendertest {

// y[n] = x[n] + feedback * y[n - delay], per channel of stereo float frames; type 41 (echo group).
class CTestEcho : public CAudioEffect {
public:
    explicit CTestEcho(int32_t delayFrames = 441, float feedback = 0.5f,
                       const TAudioEffectSettings* s = nullptr)
        : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT, s), feedback(feedback),
          line(static_cast<size_t>(2 * delayFrames), 0.0f) {}
    int32_t GetTypeId() override { return 41; }
    const char* GetName() override { return "Test Echo"; }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) override {
        auto* f = static_cast<float*>(buffer);
        for (int32_t i = 0, n = bytes / 4; i < n; ++i) {
            const float y = f[i] + feedback * line[at];
            line[at] = y;
            f[i] = y;
            at = at + 1 == line.size() ? 0 : at + 1;
        }
        return 0;
    }
    float feedback;
    std::vector<float> line;
    size_t at = 0;
};

// A stereo float gain of gain dB; type 191.
class CTestGain : public CAudioEffect {
public:
    explicit CTestGain(float db, const TAudioEffectSettings* s = nullptr)
        : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT, s),
          factor(static_cast<float>(std::pow(10.0, db / 20.0))) {}
    int32_t GetTypeId() override { return 191; }
    const char* GetName() override { return "Test Gain"; }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) override {
        auto* f = static_cast<float*>(buffer);
        for (int32_t i = 0, n = bytes / 4; i < n; ++i)
            f[i] *= factor;
        return 0;
    }
    float factor;
};

// A chain whose processing fails from call failAt on (1 = the first block).
class CFailingChain : public CAudioEffChain {
public:
    explicit CFailingChain(int32_t failAt, const TAudioEffectSettings* s = nullptr)
        : CAudioEffChain(0, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT, s), failAt(failAt) {}
    int32_t DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                     TChannelBufferSet* set, int32_t ignored) override {
        if (++calls >= failAt)
            return AE_ERR_FAILED;
        return CAudioEffChain::DoEffect(buffer, bytes, processBytes, owner, set, ignored);
    }
    int32_t failAt;
    int32_t calls = 0;
};

} // namespace rendertest
