// The dehisser and FFT-filter parts of the compound denoiser. They compute nothing: they hold the
// parameters and buffers that the spectral engine reads, forward changes to their compound, make
// sure the engine exists before they are switched on, and answer a few commands; the FFT filter
// also analyses the audio object it belongs to and loads and saves its filter settings.
#pragma once

#include "AudioEffects/ElementaryEffects.h"

class CCompoundDenoisDehiss;

class CVirtualDehisser : public CVirtualAudioEffect {
public:
    CVirtualDehisser(IAudioEffect* owner, const TAudioEffectSettings* settings);
    const char* GetName() override { return "Dehisser"; }
    int32_t GetTypeId() override;
    int32_t GetObjectSize() override { return sizeof(CVirtualDehisser); }
    int32_t UpdateParameter(int32_t id) override;
    uint32_t SetPlayMode(uint32_t mode, bool notify) override;
    bool IsSwitchedOn() override { return IsActive(true) && !IsBypassed(true); }
    int32_t Command(int32_t code, void* data) override;
    void UserReset() override;
    int32_t UserQueryCapability() override;
};

class CVirtualFFT_Filter : public CVirtualAudioEffect {
public:
    CVirtualFFT_Filter(IAudioEffect* owner, const TAudioEffectSettings* settings, bool spectralSimulation);
    const char* GetName() override { return "FFT Filter"; }
    int32_t GetTypeId() override;
    int32_t GetObjectSize() override { return sizeof(CVirtualFFT_Filter); }
    int32_t UpdateParameter(int32_t id) override;
    uint32_t SetPlayMode(uint32_t mode, bool notify) override;
    bool IsSwitchedOn() override { return IsActive(true) && !IsBypassed(true); }
    bool IsProcessingNeeded() override;
    int32_t Command(int32_t code, void* data) override;
    void UserReset() override;
    int32_t UserQueryCapability() override;
    bool AnalysisMade() const { return analysisMade; }

private:
    bool analysisMade = false;
};

// A compound owner as the compound class; null for none or another class.
CCompoundDenoisDehiss* AsCleaningCompound(IAudioEffect* owner);
