// The compound denoiser, dehisser and FFT filter: one compound effect holding the three
// parameter-only parts and the host of the spectral engine that does the processing for all three.
// It makes the engine on demand, tells it which parts run, hands it the audio and keeps the
// settings of all three as one.
#pragma once

#include "AudioEffects/CompoundChain.h"

class SpectralCompoundHost;
class SpectralEngine;

class CCompoundDenoisDehiss : public CCompoundEffChain {
public:
    CCompoundDenoisDehiss(int32_t type, const TAudioEffectSettings* settings);
    ~CCompoundDenoisDehiss() override;

    const char* GetName() override { return "Denoiser/Dehisser/FFT Filter"; }
    int32_t GetTypeId() override { return typeId == EFFECT_TYPE_COMPOUND ? 203 : typeId; }
    int32_t GetObjectSize() override { return sizeof(CCompoundDenoisDehiss); }
    int32_t SetProperty(int32_t kind, int32_t value) override;
    int32_t UpdateParameter(int32_t id) override;
    bool IsSwitchedOn() override;
    IAudioEffect* Clone(uint32_t flags) override;
    int32_t UserApplyDeferredChange(uint32_t mask, uint32_t mask2) override;
    uint32_t* GetStateBlob(int32_t* countOut) override;
    int32_t LoadEffectSpecFromDWORDBuf(const uint32_t* words) override;
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserGetPreviewOffsetInSamples() override;
    // Fills the block from the compound's source, then cleans it as the in-place call does.
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    // Cleans the block in place (an object's chain runs its effects so).
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;
    int32_t UserQueryCapability() override { return AE_ERR_FAILED; }

    // Makes and wires the engine host; the update's answer, or 0 when nothing could be made.
    int32_t CreateFXObject();
    int32_t DenoiserCapability(int32_t argument);
    int32_t DehisserCapability(int32_t argument);
    int32_t FFTFilterCapability(void* request);
    int32_t GetDehisserMode();

    SpectralCompoundHost* GetEngineHost() { return engineHost; }
    SpectralEngine* GetEngine();
    // The parts of this compound's generation (found under the chain lock); null when missing.
    IAudioEffect* FindDenoiser();
    IAudioEffect* FindDehisser();
    IAudioEffect* FindFFTFilter();

private:
    IAudioEffect* FindPart(int32_t type);
    // The refusals of a block the compound cannot clean (its arguments, sample type, engine); 0 when
    // it can.
    int32_t RefuseBlock(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet);
    int32_t ProcessInPlace(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet);
    SpectralCompoundHost* engineHost = nullptr;
};

// Registers the compound (types 203, 353, 363) and its parts (200-202, 350-352, 360-362).
void RegisterCleaningEffectClasses();
