// Effects made for the tests: a gain with scalar and data parameters, presets in both banks and
// translated names; a latency effect whose preview offset the test sets; an asynchronous effect
// that consumes its input at another rate; and a fill callback handing out a numbered ramp.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/FillRecords.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace aetest {

enum : int32_t { GAIN_DB = 0, GAIN_MIX = 1, GAIN_CURVE = 20, GAIN_TEXT = 21 };

// A stereo float gain; type 101 so that its presets translate through the resource base 2947.
class CGainEffect : public CAudioEffect {
public:
    explicit CGainEffect(const TAudioEffectSettings* s = nullptr,
                         uint32_t caps = CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT)
        : CAudioEffect(0, caps, s) {
        AddParameter(GAIN_DB, "Gain", -24.0f, 24.0f, 0.0f, 0);
        AddParameter(GAIN_MIX, "Mix", 0.0f, 1.0f, 1.0f, 0x20);
        const float curve[4] = {0.0f, 0.25f, 0.5f, 1.0f};
        AddFloatDataParameter(GAIN_CURVE, "Curve", 8, curve, 4, 0x1);
        AddByteDataParameter(GAIN_TEXT, "Text", 4, nullptr, 0, 0);
        const float reset[2] = {0.0f, 1.0f}, def[2] = {0.0f, 1.0f}, loud[2] = {6.0f, 1.0f};
        AddPresetAllParameters("Reset", reset, 2, 0);
        AddPresetAllParameters("Default", def, 2, 0);
        AddPresetAllParameters("__--Loud", loud, 2, 0);
        const int32_t ids[1] = {GAIN_DB};
        const float quiet[1] = {-6.0f};
        AddPreset("Quiet", quiet, ids, 1, 1);
    }
    int32_t GetTypeId() override { return 101; }
    const char* GetName() override { return "Test Gain"; }
    int32_t UpdateParameter(int32_t id) override {
        updates.push_back(id);
        factor.store(static_cast<float>(std::pow(10.0, GetParameterValueById(GAIN_DB) / 20.0)));
        return 1;
    }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) override {
        float g = factor.load(std::memory_order_relaxed);
        auto* f = static_cast<float*>(buffer);
        for (int32_t i = 0, n = bytes / 4; i < n; ++i)
            f[i] *= g;
        ++calcs;
        return 0;
    }
    std::vector<int32_t> updates;
    std::atomic<float> factor{1.0f};
    std::atomic<int32_t> calcs{0};
};

// Passes its input through and reports the preview offset the test gives it.
class CLatencyEffect : public CAudioEffect {
public:
    explicit CLatencyEffect(uint32_t caps = CAP_ASYNCH | CAP_SYNCH) : CAudioEffect(0, caps, nullptr) {}
    int32_t GetTypeId() override { return 210; }
    int32_t UserGetPreviewOffsetInSamples() override { return offsetFrames; }
    int32_t offsetFrames = 0;
};

// Produces its output from its input at a rate other than 1: every output frame takes `rate`
// input frames (nearest), and it tells the base so through the rate state.
class CRateEffect : public CAudioEffect {
public:
    explicit CRateEffect(float r) : CAudioEffect(0, CAP_ASYNCH | CAP_STEREO, nullptr), rate(r) {}
    int32_t GetTypeId() override { return 203; }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* state,
                              TChannelBufferSet*) override {
        int32_t frames = bytes / 4;
        int32_t inFrames = static_cast<int32_t>(std::ceil(frames * rate));
        void* in = FillDataBuffer(inFrames * 4, false, nullptr);
        if (!in)
            return AE_ERR_FAILED;
        auto* src = static_cast<int16_t*>(in);
        auto* dst = static_cast<int16_t*>(destination);
        for (int32_t i = 0; i < frames; ++i) {
            int32_t j = static_cast<int32_t>(i * rate);
            dst[2 * i] = src[2 * j];
            dst[2 * i + 1] = src[2 * j + 1];
        }
        state->factor = rate;
        return 0;
    }
    float rate;
};

// The producer of a numbered ramp of stereo 16-bit frames (left = frame number, right = -frame
// number), with a plain marker on every frame that is a multiple of markerEvery.
struct RampSource {
    int64_t next = 0;
    int32_t markerEvery = 0;
    int32_t calls = 0;
    bool fail = false;
};

inline int32_t RampFill(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord ||
        record->ownerRecord->size < static_cast<int32_t>(sizeof(void*)))
        return 0;
    RampSource* src = nullptr;
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    ++src->calls;
    if (src->fail)
        return 0;
    auto* out = static_cast<int16_t*>(record->destination);
    int32_t frames = record->byteCount / 4;
    for (int32_t i = 0; i < frames; ++i, ++src->next) {
        out[2 * i] = static_cast<int16_t>(src->next);
        out[2 * i + 1] = static_cast<int16_t>(-src->next);
        if (src->markerEvery > 0 && src->next % src->markerEvery == 0) {
            TAEMarker m{};
            m.type = 0x20;
            m.position = i;
            m.fill.value = src->next;
            AddFillMarker(record, m);
        }
    }
    return 1;
}

// An owner record naming a ramp source (the record copies the pointer, not the source).
inline TAEISpecificData RampOwner(RampSource** holder) {
    return TAEISpecificData{4, holder, static_cast<int32_t>(sizeof(void*)), 0, nullptr};
}

inline TAudioEffectSettings Settings(uint32_t scheme) {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = scheme;
    s.sampleRate = 44100;
    return s;
}

} // namespace aetest
