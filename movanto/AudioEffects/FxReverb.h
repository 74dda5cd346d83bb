// The built-in stereo reverb: twelve damped feedback combs (six per channel), two allpass
// diffusers per channel and a dry/wet mix. CZezaReverb adds the two easy display controls (wet
// amount and reverb time); CReverbNone only changes the parameter defaults.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/UnpreparedBlocks.h"

#include <atomic>

class CReverb : public CAudioEffect {
public:
    enum : int32_t { COMBS = 12, LINES = 16 };

    explicit CReverb(bool withParameters);
    ~CReverb() override;

    int32_t GetTypeId() override { return 22; }
    int32_t UpdateParameter(int32_t id) override;
    bool IsSwitchedOn() override;
    int32_t CreateParameters() override;
    // The play start makes the lines' memory for the longest first reflection at the sample rate,
    // the play stop gives it back; a block without it passes unchanged. A local stop clears the
    // lines for the next start.
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;

    // What the design made (for the tests and the display).
    int32_t GetLineLength(int32_t line) const { return line >= 0 && line < LINES ? length[line] : 0; }
    float GetCombGain(int32_t comb) const { return comb >= 0 && comb < COMBS ? combGain[comb] : 0.0f; }
    int32_t GetTotalLength() const { return total; }
    bool HasDelayMemory() const { return memory != nullptr; }

protected:
    void FreeMemory();

private:
    // The sixteen line lengths for a first reflection in ms at a sample rate, and their sum (0
    // when they do not fit the effect memory).
    static int32_t LineLengths(float first, float fs, int32_t* out);
    // Clears a tail that has decayed below audibility (or turned into NaN) to exact zeros.
    void ClearDecayedTail();

    CRITICAL_SECTION reverbLock;
    CUnpreparedBlocks unprepared;
    std::atomic<bool> clearPending{false};
    float* memory = nullptr;
    int32_t total = 0; // floats of all sixteen lines
    bool designed = false;
    int32_t memoryBytes = 0; // bytes of the block held, at least total floats while playing
    int32_t length[LINES] = {};
    float combGain[COMBS] = {};
    float damping[LINES] = {};
    int32_t position[LINES] = {};
    float firstReflection = 10.0f, reverbTime = 50.0f, wet = 0.5f, cutoff = 0.5f;
};

class CZezaReverb : public CReverb {
public:
    explicit CZezaReverb(bool withParameters) : CReverb(withParameters) {}
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;
};

class CReverbNone : public CZezaReverb {
public:
    CReverbNone();
    int32_t GetTypeId() override { return 24; }
    int32_t CreateParameters() override;
};

// Registers the reverbs for types 22 and 24 to 30.
void RegisterReverbEffectClasses();
