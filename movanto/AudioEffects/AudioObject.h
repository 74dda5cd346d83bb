// Audio objects: the effect chain set of an arrangement's master or of one object seen through 21
// numbered effect slots, the way the effect pages and dialogs address effects (slot 0 the graphic
// equaliser, slot 5 the tempo/pitch/resample setting, ...). Index 22 is the karaoke setting of
// slot 11 and index 25 the combined chain itself.
#pragma once

#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/MRList.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

#define AUDIO_OBJECT_SLOTS 21
#define AUDIO_OBJECT_KARAOKE 22 // the karaoke setting of slot 11
#define AUDIO_OBJECT_ALL_SLOTS 23
#define AUDIO_OBJECT_TOGGLE_SLOT5 24
#define AUDIO_OBJECT_COMBINED 25 // the combined chain

// Kinds of CAudioObject::Instantiate.
enum : int32_t { AUDIO_OBJECT_MASTER = 0, AUDIO_OBJECT_PLAYLIST_ENTRY = 4 };

// The neutral answers of an empty slot.
#define AUDIO_OBJECT_NO_VALUE 3.4028235e38f
#define AUDIO_OBJECT_NO_PLAY_MODE 0x80000000u

// The effect type a slot stands for (3 "no effect" for free slots; group ids are searched).
int32_t LegacySlotType(int32_t slot);

// An object's pan (-1..1) and volume (65535 unity) as two channel gains and back.
void PanToGains(double pan, int32_t volume, double* left, double* right);
void GainsToPan(double left, double right, double* pan, int32_t* volume);

class CAudioObject {
public:
    virtual ~CAudioObject() = default;
    virtual void LockAudioObject() = 0;
    virtual void UnlockAudioObject() = 0;
    virtual void RebuildEffectSlots(int32_t which, bool reload) = 0;
    virtual void ReloadChains() = 0;
    // The new effect (the slot keeps a reference), or null for a bad slot.
    virtual IAudioEffect* ChangeSlotEffectType(int32_t slot, int32_t type, int32_t arg) = 0;
    virtual IAudioEffect* GetSlotEffect(int32_t slot) = 0;
    virtual IAudioEffect* GetSlotContainer(int32_t slot) = 0;
    virtual int32_t GetSlotEffectType(int32_t slot) = 0;
    virtual bool CheckParameterChanged(int32_t slot, int32_t id) = 0;
    virtual const char* GetSlotEffectName(int32_t slot) = 0;
    virtual uint32_t GetSlotPlayMode(int32_t slot) = 0;
    virtual uint32_t SetSlotPlayMode(int32_t slot, uint32_t mode, int32_t notify) = 0;
    virtual bool IsSlotEffectActive(int32_t slot) = 0;
    virtual bool IsSlotEffectDelegate(int32_t slot) = 0;
    virtual uint32_t SetSlotEffectActive(int32_t slot, bool on) = 0;
    virtual uint32_t SetSlotEffectBypass(int32_t slot, bool on) = 0;
    virtual int32_t GetSlotParameterCount(int32_t slot) = 0;
    virtual int32_t GetSlotParameterRange(int32_t slot, int32_t id, float* minimum, float* maximum,
                                          float* def) = 0;
    virtual float GetSlotParameterValue(int32_t slot, int32_t id) = 0;
    virtual void SetSlotParameterValue(int32_t slot, int32_t id, float value, int32_t notify) = 0;
    virtual bool GetSlotDisplayLimits(int32_t slot, int32_t id, float* low, float* high, float* mid);
    virtual float GetSlotDisplayValue(int32_t slot, int32_t id) = 0;
    virtual int32_t* NewSlotDisplayHandle(int32_t slot, int32_t index, float value) = 0;
    virtual intptr_t GetSlotPresetBankTag(int32_t slot) = 0;
    virtual void ApplySlotPreset(int32_t slot, int32_t preset) = 0;
    virtual void ApplySlotPresetEx(int32_t slot, int32_t preset, int32_t ignored) = 0;
    virtual const char* GetSlotFirstPresetDisplayName(int32_t slot) = 0;
    virtual const char* GetSlotNextPresetDisplayName(int32_t slot) = 0;
    virtual const char* GetSlotPresetDisplayName(int32_t slot, int32_t index) = 0;
    virtual const char* FindSlotPresetDisplayName(int32_t slot, int32_t ignored, int32_t* number) = 0;
    virtual const char* FindSlotPresetDisplayName2(int32_t slot, int32_t* number) = 0;
    virtual int32_t GetBackupDepth() = 0;
    // false when no backup could be made (the master keeps none)
    virtual bool PushBackup() = 0;
    virtual bool AcceptBackup() = 0;
    virtual bool RevertBackup() = 0;
    virtual int32_t GetBackupCount() = 0;
    virtual double GetOwnerValue(int32_t kind) = 0;
    virtual void Reserved38() = 0;
    virtual void NotifyChanged(int32_t slot, int32_t flag) = 0;
    // 0 when the effects were rendered into the object's audio, a negative code otherwise.
    virtual int32_t ApplyEffects(bool keepDirectX) = 0;
    virtual double GetPanGain(int32_t channel) = 0;
    virtual void SetPanGain(int32_t channel, double gain) = 0;
    virtual void PlayOwner() = 0;
    virtual ProjektInfo* GetOwnerArrangement() = 0;
    virtual void** GetDirectXChainSlot() = 0;
    // 0 on success, -2 on failure or without a name.
    virtual int32_t SaveEffectsToFile(const char* fileName) = 0;
    virtual int32_t LoadEffectsFromFile(const char* fileName) = 0;

    // kind AUDIO_OBJECT_MASTER with an arrangement, AUDIO_OBJECT_PLAYLIST_ENTRY with an object;
    // null for other kinds (logged) or without owner. Deleted through its destructor.
    static CAudioObject* Instantiate(int32_t kind, void* owner);

    // When set, every rebuild switches the slot effects on.
    int32_t m_SwitchOn = 0;
};

// One level of backup of an object's settings, newest first in the backup list.
struct TAudioFXBackup {
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    float midiTempo = 3.4028235e38f; // unset
    float midiPitch = 3.4028235e38f;
    void* directX = nullptr;   // the object's plug-in chain as it was (null: it had none)
    bool holdsDirectX = false; // the chain was moved here: a revert puts it back on the object
    void* undoCopy = nullptr;
    bool holdsChains = false; // only the outermost push saves the chains
};

class CMultipleEffectChainAudioObject : public CAudioObject {
public:
    CMultipleEffectChainAudioObject();
    ~CMultipleEffectChainAudioObject() override;
    void LockAudioObject() override;
    void UnlockAudioObject() override;
    void RebuildEffectSlots(int32_t which, bool reload) override;
    IAudioEffect* ChangeSlotEffectType(int32_t slot, int32_t type, int32_t arg) override;
    IAudioEffect* GetSlotEffect(int32_t slot) override;
    IAudioEffect* GetSlotContainer(int32_t slot) override;
    int32_t GetSlotEffectType(int32_t slot) override;
    bool CheckParameterChanged(int32_t slot, int32_t id) override;
    const char* GetSlotEffectName(int32_t slot) override;
    uint32_t GetSlotPlayMode(int32_t slot) override;
    uint32_t SetSlotPlayMode(int32_t slot, uint32_t mode, int32_t notify) override;
    bool IsSlotEffectActive(int32_t slot) override;
    bool IsSlotEffectDelegate(int32_t slot) override;
    uint32_t SetSlotEffectActive(int32_t slot, bool on) override;
    uint32_t SetSlotEffectBypass(int32_t slot, bool on) override;
    int32_t GetSlotParameterCount(int32_t slot) override;
    int32_t GetSlotParameterRange(int32_t slot, int32_t id, float* minimum, float* maximum,
                                  float* def) override;
    float GetSlotParameterValue(int32_t slot, int32_t id) override;
    void SetSlotParameterValue(int32_t slot, int32_t id, float value, int32_t notify) override;
    float GetSlotDisplayValue(int32_t slot, int32_t id) override;
    int32_t* NewSlotDisplayHandle(int32_t slot, int32_t index, float value) override;
    intptr_t GetSlotPresetBankTag(int32_t slot) override;
    void ApplySlotPreset(int32_t slot, int32_t preset) override;
    void ApplySlotPresetEx(int32_t slot, int32_t preset, int32_t ignored) override;
    const char* GetSlotFirstPresetDisplayName(int32_t slot) override;
    const char* GetSlotNextPresetDisplayName(int32_t slot) override;
    const char* GetSlotPresetDisplayName(int32_t slot, int32_t index) override;
    const char* FindSlotPresetDisplayName(int32_t slot, int32_t ignored, int32_t* number) override;
    const char* FindSlotPresetDisplayName2(int32_t slot, int32_t* number) override;
    int32_t GetBackupCount() override;
    virtual void ParameterChanged(int32_t slot, int32_t id) = 0;

protected:
    // The owner's chain set; null with a count of 0 when it has none.
    virtual IAudioEffect** OwnerChains(int32_t* count) = 0;
    void ReloadCombinedChain();
    void ReleaseSlots();

    IAudioEffect* m_Combined = nullptr;
    IAudioEffect* m_Slots[AUDIO_OBJECT_SLOTS] = {};
    CMRList<TAudioFXBackup> m_Backups;
    int32_t m_BackupCount = 0;
    CRITICAL_SECTION m_Lock;
};

class CMultipleEffectChainAudioObjectWithStandardParamChangedHandling
    : public CMultipleEffectChainAudioObject {
public:
    uint32_t SetSlotPlayMode(int32_t slot, uint32_t mode, int32_t notify) override;
    void SetSlotParameterValue(int32_t slot, int32_t id, float value, int32_t notify) override;
    void ApplySlotPreset(int32_t slot, int32_t preset) override;
    void ApplySlotPresetEx(int32_t slot, int32_t preset, int32_t ignored) override;

protected:
    void ReportSlotChange(int32_t slot);
};

class CMasterAudioObject : public CMultipleEffectChainAudioObjectWithStandardParamChangedHandling {
public:
    explicit CMasterAudioObject(ProjektInfo* arrangement);
    void ReloadChains() override;
    int32_t GetBackupDepth() override;
    bool PushBackup() override;
    bool AcceptBackup() override;
    bool RevertBackup() override;
    double GetOwnerValue(int32_t kind) override;
    void Reserved38() override;
    void NotifyChanged(int32_t slot, int32_t flag) override;
    int32_t ApplyEffects(bool keepDirectX) override;
    double GetPanGain(int32_t channel) override;
    void SetPanGain(int32_t channel, double gain) override;
    void PlayOwner() override;
    ProjektInfo* GetOwnerArrangement() override;
    void** GetDirectXChainSlot() override;
    int32_t SaveEffectsToFile(const char* fileName) override;
    int32_t LoadEffectsFromFile(const char* fileName) override;
    void ParameterChanged(int32_t slot, int32_t id) override;

protected:
    IAudioEffect** OwnerChains(int32_t* count) override;

private:
    ProjektInfo* m_Arrangement;
};

class CPlayListEntryAudioObject : public CMultipleEffectChainAudioObjectWithStandardParamChangedHandling {
public:
    explicit CPlayListEntryAudioObject(PlayListEntry* object);
    void RebuildEffectSlots(int32_t which, bool reload) override;
    void ReloadChains() override;
    int32_t GetBackupDepth() override;
    bool PushBackup() override;
    bool AcceptBackup() override;
    bool RevertBackup() override;
    double GetOwnerValue(int32_t kind) override;
    void Reserved38() override;
    void NotifyChanged(int32_t slot, int32_t flag) override;
    int32_t ApplyEffects(bool keepDirectX) override;
    double GetPanGain(int32_t channel) override;
    void SetPanGain(int32_t channel, double gain) override;
    void PlayOwner() override;
    ProjektInfo* GetOwnerArrangement() override;
    void** GetDirectXChainSlot() override;
    int32_t SaveEffectsToFile(const char* fileName) override;
    int32_t LoadEffectsFromFile(const char* fileName) override;
    void ParameterChanged(int32_t slot, int32_t id) override;
    PlayListEntry* OwnerObject() const { return m_Object; }

protected:
    IAudioEffect** OwnerChains(int32_t* count) override;

private:
    bool IsMidiObject() const;
    void BackUpPlugInChain(TAudioFXBackup* record);
    PlayListEntry* m_Object;
};

// The effect-file services of the chain-set code, set when it is linked in; without them the
// file operations answer -2.
struct AudioObjectFileServices {
    bool (*saveMaster)(const char* fileName, ProjektInfo* arrangement);
    bool (*loadMaster)(const char* fileName, ProjektInfo* arrangement);
    bool (*saveObject)(const char* fileName, PlayListEntry* object);
    bool (*loadObject)(const char* fileName, PlayListEntry* object, int32_t mode);
};
void SetAudioObjectFileServices(const AudioObjectFileServices* services); // null: none

// The playback services of the audio engine above, set by the engine; without them playing the
// owner is traced and the play speed is left alone.
struct AudioObjectEngineServices {
    int32_t (*togglePlayback)(ProjektInfo* arrangement, int32_t position);
    // plays the object (and its partner) solo from its start
    void (*playObject)(ProjektInfo* arrangement, PlayListEntry* object);
    void (*setPlaySpeed)(double speed);
    bool (*testTransportState)(uint32_t bits, ProjektInfo* arrangement);
};
void SetAudioObjectEngineServices(const AudioObjectEngineServices* services); // null: none
const AudioObjectEngineServices* GetAudioObjectEngineServices();
