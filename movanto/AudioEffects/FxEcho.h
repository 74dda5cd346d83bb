// The built-in echo and delay: the input is written into a ring memory at one or more tap
// distances with decaying gains and what comes back out is mixed with the input. Eleven range
// sets give the delay, feedback and mix ranges of the echo kinds; range set 7 is a fixed five-tap
// pattern. Factory types 40, 41, 43-51, 53 and 55 all build this class (type id 41).
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/FxRingBuffer.h"
#include "AudioEffects/UnpreparedBlocks.h"

#include <atomic>

// The tempo a preset's note delay follows: delay = 2 * b * 240 / c / a / division samples.
struct TEchoTempo {
    double a, b, c;
    int16_t division;
};

class CEchoDelay : public CAudioEffect {
public:
    enum : int32_t { RANGE_SET_COUNT = 11, FIVE_TAP_SET = 7 };

    CEchoDelay();
    ~CEchoDelay() override;

    int32_t GetTypeId() override { return 41; }
    const char* GetName() override { return "Echo/Delay"; }
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;
    void ApplyPreset(int32_t number, int32_t ignored, int32_t bank) override;
    bool IsSwitchedOn() override;
    bool IsProcessingNeeded() override { return GetParameterValueById(0) > 0.0f; }
    int32_t Command(int32_t code, void* data) override;
    // The play start reserves the ring for every range set, the play stop gives it back; a block
    // without it passes unchanged.
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;
    int32_t FindPreset(int32_t bank) override;
    const char* FindPresetName(int32_t bank) override;
    const char* FindPresetDisplayName(int32_t* outNumber, int32_t bank) override;

    // Applies a preset; for the note delays (range sets 1-3) the delay follows the tempo record.
    void ApplyPresetWithTempo(int32_t number, const TEchoTempo* tempo, int32_t bank);
    // 0 (also for the current set), or -16 for a set outside 0..10.
    int32_t SetRangeSet(int32_t set);
    // Selects the range set a preset names: 0, -2 or -16.
    int32_t ApplyRangeSetOfPreset(int32_t index);
    int32_t GetRangeSet() const { return rangeSet; }
    const CRingBuffer& GetRingBuffer() const { return ring; }

private:
    AudioEffectPreset* FindEchoPresetRecord(int32_t* outNumber, int32_t bank);
    // step: the tap distance in samples of the interleaved stream, a whole number of frames.
    void TapEchoFloat(float* samples, int32_t count, float m, int32_t step, int32_t taps, bool endless,
                      int32_t echoes);
    void TapEcho16(int16_t* samples, int32_t count, float m, int32_t step, int32_t taps, bool endless,
                   int32_t echoes);
    void FiveTapFloat(float* samples, int32_t count, float m, int32_t d);
    void FiveTap16(int16_t* samples, int32_t count, float m, int32_t d);

    CRITICAL_SECTION echoLock;
    CRingBuffer ring;
    CUnpreparedBlocks unprepared;
    std::atomic<bool> restartPending{false};
    int32_t rangeSet = 0;
    int32_t madeFeedback = -1;
    int32_t madeMaximum = -1;
};

// Registers the echo for its factory types.
void RegisterEchoEffectClasses();
