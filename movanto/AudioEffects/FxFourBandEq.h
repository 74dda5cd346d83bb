// The four-band parametric equaliser (Low, Mid1, Mid2, High: gain, frequency, quality and filter
// function each) with an output volume, on up to 32 channels, interleaved or as channel buffers.
// The bands are designed on the editing side into design records and handed to the processing
// through three record sets exchanged atomically: the designer fills its own set and swaps it
// with the one ready; the processing swaps the ready one for its own when a new one is flagged.
// Neither ever reads a set the other writes, and the latest design always arrives.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/Equaliser.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CParamEQ : public CAudioEffect {
public:
    static constexpr int32_t kBands = 4;
    static constexpr int32_t kChannels = 32;

    explicit CParamEQ(const TAudioEffectSettings* settings);
    ~CParamEQ() override;

    int32_t GetTypeId() override { return 102; }
    const char* GetName() override;
    // Off only when every gain and the volume are 0 dB and no band is a low- or high-pass.
    bool IsSwitchedOn() override;
    // Code 1: fills the EqualiserCurve the pointer gives with the response of the current design.
    int32_t Command(int32_t code, void* value) override;
    int32_t UserGlobalPlayStart() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) override;

    // Designs the bands whose settings changed (all with force); answers 1.
    int32_t Design(bool force);
    // The design records (editing side) and the working records (processing side).
    const EQBandParams& DesignBand(int32_t slot) const { return design.bands[slot]; }
    const FilterCoeffState& DesignSection(int32_t channel, int32_t slot) const {
        return design.sections[channel * kBands + slot];
    }
    const EQBandParams& WorkingBand(int32_t slot) const { return working->bands[slot]; }
    const FilterCoeffState& WorkingSection(int32_t channel, int32_t slot) const {
        return working->sections[channel * kBands + slot];
    }
    int32_t RecordCount() const { return recordCount; }

private:
    struct RecordSet {
        EQBandParams bands[kBands];
        FilterCoeffState sections[kChannels * kBands];
        int32_t count; // channels the records cover
    };
    int32_t ChannelCount(bool zeroIsAll);
    void Publish();  // editing side, under designLock
    void TakeOver(); // processing side

    std::mutex designLock;
    RecordSet design;                  // the editing side's records
    RecordSet sets[3];                 // the hand-over sets
    int32_t writerSet = 0;             // the editing side's set
    std::atomic<uint32_t> readySet{1}; // index of the set ready, plus kFresh when not yet taken
    int32_t readerSet = 2;
    RecordSet* working = &sets[2];
    int32_t recordCount = -1;
    int32_t designRate = 0; // the rate the design records were made for
};

void RegisterFourBandEqClass();
