// The tempo-pitch/resample container, which keeps one of its tempo-pitch and resample members
// working and hands the speed over when the selection changes, and the object tempo-pitch
// wrapper, a parameter facade on a MIDI object's own tempo and transposition.
#pragma once

#include "AudioEffects/AudioEffChain.h"
#include "model/Forward.h"

enum : int32_t {
    CONTAINER_SELECTION = 5,
};

class CTempoPitchResampleEffContainer : public CAudioEffChain {
public:
    explicit CTempoPitchResampleEffContainer(const TAudioEffectSettings* settings);
    const char* GetName() override { return "Tempo-Pitch/Resample"; }
    int32_t GetTypeId() override { return 150; }
    int32_t GetObjectSize() override { return sizeof(CTempoPitchResampleEffContainer); }
    int32_t UpdateParameter(int32_t id) override;
    // Removes both members only when both are idle; the members left (-1 when one is a chain).
    int32_t RemoveInactiveEffects() override;
    int32_t UserApplyDeferredChange(uint32_t general, uint32_t deferred) override;
    int32_t CreateParameters() override;
};

class CPLETempoPitchSimple : public CAudioEffect {
public:
    explicit CPLETempoPitchSimple(PlayListEntry* entry);
    const char* GetName() override { return "Tempo-Pitch Wrapper"; }
    int32_t GetTypeId() override { return 141; }
    int32_t GetObjectSize() override { return sizeof(CPLETempoPitchSimple); }
    int32_t GetParameterCount() override { return 2; }
    const char* GetParameterNameById(int32_t id) override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    float GetParameterValueById(int32_t id) override;
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    void SetParameterValueById(int32_t id, float value, bool notify, bool clamp) override;
    // The same with the answer: the entry's setting operation's result, (id - 1) for other ids.
    int32_t SetValue(int32_t id, float value);
    void UserReset() override;
    PlayListEntry* GetEntry() const { return m_entry; }

private:
    PlayListEntry* m_entry = nullptr;
};

// Registers the resample, tempo-pitch and container classes with the factory (rows 142-144,
// 147-150, 156), each only where no class is registered yet.
void RegisterTempoPitchEffectClasses();
// The model's pitch setting of an object goes to the object's tempo-pitch wrapper (made when this
// unit is linked).
void RegisterObjectPitchService();
