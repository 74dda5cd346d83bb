// The measuring effects: the object volume meter (two peak levels) and the analyzer (two peak
// levels and a ten-band spectrum per channel). Both leave the audio untouched and publish their
// levels as read-only parameters in dB; levels are kept on the 16-bit scale (0 to 32768).
#pragma once

#include "AudioEffects/AudioEffect.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

// The meter rule: stored = max(stored / divisor, measured), at most 32768 with cap; truncated.
// A divisor of 0 leaves the stored value alone.
void UpdateMeterLevel(int32_t* stored, double measured, int32_t divisor, bool cap);

class CObjectVolume : public CAudioEffect {
public:
    CObjectVolume();
    ~CObjectVolume() override;

    void Reset() override;
    int32_t GetTypeId() override { return 191; }
    const char* GetName() override;
    int32_t GetParameterCount() override { return 2; }
    const char* GetParameterNameById(int32_t id) override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    // Reading a level lets it fall: the stored value is divided by 4 on every read.
    float GetParameterValueById(int32_t id) override;
    void SetParameterValueById(int32_t, float, bool, bool) override {}
    void SetParameterValueByIndex(int32_t, float, bool, bool) override {}
    int32_t UpdateParameter(int32_t) override { return 1; }
    // The levels are readings, not settings: the chunk form stores none of them.
    bool WriteEffectData(HMMIO, int32_t) override { return true; }
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

private:
    CRITICAL_SECTION meterLock;
    int32_t level[2] = {0, 0};
};

class CAnalyzer : public CAudioEffect {
public:
    static constexpr int32_t kBands = 10;
    static constexpr int32_t kWindow = 2048;

    CAnalyzer();
    ~CAnalyzer() override;

    void Reset() override;
    int32_t GetTypeId() override { return 190; }
    const char* GetName() override;
    int32_t GetParameterCount() override { return 22; }
    const char* GetParameterNameById(int32_t id) override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    // 0, 1: left and right peak; 2 to 11 the left bands, 12 to 21 the right bands.
    float GetParameterValueById(int32_t id) override;
    void SetParameterValueById(int32_t, float, bool, bool) override {}
    void SetParameterValueByIndex(int32_t, float, bool, bool) override {}
    int32_t UpdateParameter(int32_t) override { return 1; }
    // The levels are readings, not settings: the chunk form stores none of them.
    bool WriteEffectData(HMMIO, int32_t) override { return true; }
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    // The stored levels on the 16-bit scale, for the display and the tests.
    int32_t PeakLevel(int32_t channel) const;
    int32_t BandLevel(int32_t channel, int32_t band) const;
    // Where the next sample goes in the analysis windows (each analyzer keeps its own).
    int32_t FillPosition() const { return fillPosition; }

private:
    void AnalyseWindows(int32_t n);

    float* window[2] = {nullptr, nullptr}; // 2050 floats each: the window, then its transform
    std::atomic<int32_t> peak[2] = {0, 0};
    std::atomic<int32_t> bands[2][kBands] = {};
    int32_t fillPosition = 0;
};

void RegisterMeterClasses();
