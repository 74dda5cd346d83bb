// The denoiser part of the compound denoiser: it holds the denoiser's parameters and buffers,
// which the spectral engine reads, and is the program's handle on the noise prints, whose list the
// noise-print manager of the engine keeps. Its presets are that list.
#pragma once

#include "AudioEffects/ElementaryEffects.h"

#include <string>

class CCompoundDenoisDehiss;
struct SampleInfo;
class CDSP1;

// The default noise-print names and the program-wide index of the default one (initially 6).
const char* DefaultNoisePrintName();
void SetDefaultNoisePrintIndex(int32_t index);

class CVirtualDenoiser : public CVirtualAudioEffect {
public:
    CVirtualDenoiser(IAudioEffect* owner, const TAudioEffectSettings* settings);
    ~CVirtualDenoiser() override;

    const char* GetName() override { return "Denoiser"; }
    int32_t GetTypeId() override;
    int32_t GetObjectSize() override { return sizeof(CVirtualDenoiser); }
    int32_t UpdateParameter(int32_t id) override;
    const char* GetFirstPresetName(bool* outDash, int32_t bank) override;
    const char* GetNextPresetName(bool* outUnderscore, bool* outDash, int32_t bank) override;
    const char* GetPresetName(int32_t number, int32_t bank) override;
    const char* FindPresetName(int32_t bank) override;
    const char* GetFirstPresetDisplayName(bool* outDash, int32_t bank) override;
    const char* GetNextPresetDisplayName(bool* outUnderscore, bool* outDash, int32_t bank) override;
    const char* GetPresetDisplayName(int32_t number, int32_t bank) override;
    const char* FindPresetDisplayName(int32_t* outNumber, int32_t bank) override;
    void ApplyPreset(int32_t number, int32_t ignored, int32_t bank) override;
    uint32_t SetPlayMode(uint32_t mode, bool notify) override;
    bool IsSwitchedOn() override { return IsActive(true) && !IsBypassed(true); }
    int32_t Command(int32_t code, void* data) override;
    void UserReset() override;
    int32_t UserQueryCapability() override;
    const void* GetUserStateData(int32_t* sizeOut) override { return GetUserStateData(sizeOut, 0); }
    int32_t SetUserStateData(const void* data, int32_t length, int32_t kind) override;
    const void* GetUserStateData(int32_t* sizeOut, int32_t kind);

    virtual void EnsureNoisePrintManager();
    virtual int32_t CopyNoisePrintFrom(IAudioEffect* other, uint32_t target);

    CCompoundDenoisDehiss* GetCompound();
    CDSP1* GetNoisePrintManager();
    int32_t GetNoisePrintIndex();
    void SelectNoisePrint(int32_t index, const char* name, bool quiet);
    bool TakeNoisePrint();
    int32_t FindDefaultNoisePrint();
    void PlayNoiseSample();
    void LearnNoisePrint(void* sample, void* otherSample, float value);
    // The noise sample of the dialogs: the print learned from `frames` frames of the sample from
    // frame `start`; false when nothing was learned.
    bool LearnNoisePrintAt(SampleInfo* sample, int64_t start, int64_t frames);
    bool IsNoisePrintLoaded() const { return loaded != 0; }

private:
    const char* Keep(const std::string& text);
    char* noisePrintName = nullptr;
    int32_t nameBytes = 0;
    uint8_t loaded = 0;
    std::string answer;
};
