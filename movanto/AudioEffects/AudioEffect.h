// The base class of the audio effects: the state machine, play-mode and capability bits, sample
// formats, settings, reference counting and lock; parameters and presets; the play brackets and
// the four processing schemes. A concrete effect overrides what makes it particular.
#pragma once

#include "AudioEffects/AEDataBuffer.h"
#include "AudioEffects/AFXInterface.h"
#include "AudioEffects/AudioParameterBuffer.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/MRList.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

struct TAudioParameter {
    char* name;
    int32_t id;
    int32_t ownerType;
    int32_t useCount;
    uint32_t flags;
    int32_t tableSlot;
    float maximum, minimum, def, value;
    int32_t attachment; // the stored form keeps it as a 32-bit value
    int32_t reserved;
};

struct AudioEffectPreset {
    char name[65];
    float** values;
    int32_t* ids;
    int32_t count;
    uint8_t underscoreMark;
    uint8_t dashMark;
};

// A backup: the saved effect (one reference) and where the working copy holding this record
// stands, in a chain (one reference) or in an owner's slot.
struct TAudioEffectBackup {
    IAudioEffect* savedEffect;
    IAudioEffect* chain;
    IAudioEffect** location;
    bool acceptOnClone;
};

class CAudioEffect : public IAudioEffect, public CAFXGraphicContextInterface {
public:
    CAudioEffect(uint32_t playMode, uint32_t capabilities, const TAudioEffectSettings* settings);
    ~CAudioEffect() override;
    CAudioEffect(const CAudioEffect&) = delete;
    CAudioEffect& operator=(const CAudioEffect&) = delete;

    bool BelongsToEffect() const override { return true; }

    // 1
    int64_t GetPosition(int32_t kind) override;
    int32_t GetProcessingFormat() override { return latencyValid; }
    IAudioHost* GetHost() override { return host; }
    void SetHost(IAudioHost* h) override;
    bool IsInterfaceDelegate() override { return false; }
    int32_t GetInterfaceVersion() override { return 32; }
    int32_t Release(int32_t ignored = 0) override;
    // 2
    void Reset() override;
    void ResetParameters() override;
    void ResetDataParameters() override;
    TAsynchFillRecord* GetFillContext() override { return fillContext; }
    void* GetReservedPointer1() override { return nullptr; }
    void* GetReservedPointer2() override { return nullptr; }
    // 3
    uint32_t SetActive(bool on, int32_t ignored = 0, bool remember = false) override;
    bool RestoreActive() override;
    bool IsActive(bool = true) override { return !(playMode & PLAYMODE_OFF); }
    uint32_t SetBypass(bool bypass, int32_t ignored = 0, bool remember = false) override;
    bool RestoreBypass() override;
    bool IsBypassed(bool = true) override { return (playMode & PLAYMODE_BYPASSED) != 0; }
    // 4
    const char* GetName() override;
    const char* GetTranslatedName() override;
    bool GetStorageName(char* buffer, int32_t size, int32_t group) override;
    int32_t GetTypeId() override { return typeId; }
    void SetTypeId(int32_t id) override { typeId = id; }
    int32_t GetEffectKind() override { return 0; }
    TAudioEffectSettings* GetSettings() override { return &settings; }
    int32_t GetSettingsWord8() override { return settings.scheme; }
    int32_t GetSettingsWord5() override { return settings.word5; }
    bool TestPlayScheme(uint32_t bits, bool ignoreOwn) override;
    uint32_t SetSettings(const TAudioEffectSettings* s) override;
    void CopySourceFlags(const TAudioEffectSettings* other) override;
    void SetSettingsWord5(int32_t value) override { settings.word5 = value; }
    IAudioEffect* GetCompoundEffect() override { return nullptr; }
    // 5
    int32_t GetParameterCount() override { return parameterCount; }
    const char* GetParameterNameById(int32_t id) override;
    const char* GetParameterNameByIndex(int32_t index) override;
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) override;
    int32_t GetParameterRangeByIndex(int32_t index, float* minimum, float* maximum, float* def) override;
    float GetParameterValueById(int32_t id) override;
    float GetParameterValueByIndex(int32_t index) override;
    int32_t GetParameterIdByIndex(int32_t index) override;
    int32_t RemoveParameter(int32_t id) override;
    bool TestParameterFlagsById(int32_t id, uint32_t mask) override;
    bool TestParameterFlagsByIndex(int32_t index, uint32_t mask) override;
    void SetParameterValueById(int32_t id, float value, bool notify, bool clamp) override;
    void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) override;
    int32_t ExchangeSettings(int32_t) override { return 1; }
    int32_t UpdateParameter(int32_t) override { return 1; }
    // 6
    int32_t GetDataParameterSize(int32_t id) override;
    int32_t GetDataParameterCapacity(int32_t id) override;
    int32_t GrowDataParameter(int32_t id, int32_t bytes) override;
    int32_t SetDataParameterString(const char* text, int32_t id, bool toSecond) override;
    int32_t GetDataParameterData(void* destination, int32_t id, int32_t length) override;
    void LockDataParameters() override;
    void UnlockDataParameters() override;
    void* GetNextDataParameter(int32_t selector, int32_t* outBytes, int32_t minimumBytes, int32_t* outId,
                               char* nameBuffer, int32_t nameLength) override;
    int32_t ReleaseDataParameter(int32_t selector) override;
    int32_t SetDataParameter(int32_t id, const void* data, int32_t length, bool resize) override;
    int32_t SetDataParameterEx(int32_t id, const void* data, int32_t length, int32_t offset,
                               int32_t elementSize, bool resize) override;
    bool TestDataParameterFlags(int32_t id, uint32_t mask) override;
    void* AcquireSharedBlock(bool exclusive) override;
    bool ResetSharedBlock() override;
    void ReleaseSharedBlock(void* block) override;
    int32_t* NewDisplayHandle(int32_t index, float value) override;
    float GetDisplayValue(int32_t index) override;
    bool GetDisplayBounds(int32_t index, float* low, float* high, float* mid) override;
    // 7
    float SetPresetTolerance(float tolerance) override;
    intptr_t GetPresetBankTag(int32_t bank) override;
    int32_t FindPreset(int32_t bank) override;
    const char* GetFirstPresetName(bool* outDash, int32_t bank) override;
    const char* GetNextPresetName(bool* outUnderscore, bool* outDash, int32_t bank) override;
    const char* GetPresetName(int32_t number, int32_t bank) override;
    const char* FindPresetName(int32_t bank) override;
    const char* GetFirstPresetDisplayName(bool* outDash, int32_t bank) override;
    const char* GetNextPresetDisplayName(bool* outUnderscore, bool* outDash, int32_t bank) override;
    const char* GetPresetDisplayName(int32_t number, int32_t bank) override;
    const char* FindPresetDisplayName(int32_t* outNumber, int32_t bank) override;
    int32_t FindPresetMatchingExcept(const int32_t* ids, int32_t idCount, int32_t bank) override;
    int32_t FindPresetMatchingSubset(const int32_t* ids, int32_t idCount, int32_t bank) override;
    bool HasPresetBank(int32_t bank) override;
    bool HasPreset(int32_t number, int32_t bank) override;
    void ApplyPreset(int32_t number, int32_t ignored, int32_t bank) override;
    // 8
    int32_t SetProperty(int32_t kind, int32_t value) override;
    int32_t GetProperty(int32_t kind, int32_t* out) override;
    void SetState(uint32_t value) override;
    uint32_t GetState() override { return stateWord & 0xFF; }
    uint32_t GetStateFlags() override { return stateWord & ~0xFFu; }
    bool CheckState(uint32_t required, int32_t severity, bool negate, const char* context) override;
    uint32_t SetStateFlags(uint32_t mask) override;
    uint32_t ClearStateFlags(uint32_t mask) override;
    uint32_t CheckStateFlag(uint32_t mask, int32_t severity, bool expectClear, const char* context) override;
    uint32_t SetPlayMode(uint32_t mode, bool notify) override;
    uint32_t GetPlayMode() override { return OwnPlayMode(playMode); }
    uint32_t SetPlayModeBits(uint32_t bits, bool notify) override {
        return SetPlayMode(GetPlayMode() | bits, notify);
    }
    uint32_t ClearPlayModeBits(uint32_t bits, bool notify) override {
        return SetPlayMode(GetPlayMode() & ~bits, notify);
    }
    // The processing path's bypass of a bypassed chain's effects for one block. The bypass bit is
    // set with its mark (PLAYMODE_BLOCK_BYPASS) without a lock, a notification or a change mark;
    // a chain passes it on to its effects and holds its list, tried, until the block ends. 1 when
    // a bit was set here, 0 when all were set already, -1 (nothing changed, nothing held) while
    // a chain among them is held by another thread. EndBlockBypass follows every answer from 0
    // on: it clears the marked bits when the answer was 1 and leaves the lists; a play mode set
    // meanwhile keeps its own bypass.
    virtual int32_t BypassForBlock();
    virtual void EndBlockBypass(bool clear);
    static uint32_t OwnPlayMode(uint32_t mode) {
        return (mode & PLAYMODE_BLOCK_BYPASS) ? mode & ~(PLAYMODE_BLOCK_BYPASS | PLAYMODE_BYPASSED) : mode;
    }
    bool TestPlayModeBits(uint32_t bits) override { return (playMode & bits) != 0; }
    bool TakeModified(bool clear) override;
    bool TakeWasReset(bool clear) override;
    bool IsSwitchedOn() override { return IsActive(true); }
    bool IsProcessingNeeded() override { return true; }
    uint32_t SetCapabilities(uint32_t bits) override;
    uint32_t ClearCapabilities(uint32_t bits) override;
    bool TestCapabilities(uint32_t bits) override { return (capabilities & bits) != 0; }
    uint32_t GetCapabilities() override { return capabilities; }
    int32_t GetEffectInfo(TAudioEffectInfo* info) override;
    int32_t GetUserValue() override { return userValue; }
    void SetUserValue(int32_t value) override { userValue = value; }
    // 9
    // The chunk form (EffectChunks.cpp): one LIST "AFXE" per effect.
    bool LoadFromRiff(HMMIO file, MMCKINFO* list, const uint32_t* header, void* format) override;
    bool SaveToRiff(HMMIO file, int32_t dataParameterMode, int32_t version) override;
    bool PrepareLoad() override { return false; }
    int32_t LoadFromProfile(const char* profile, int32_t group, int32_t ignored) override;
    int32_t SaveToProfile(const char* profile, int32_t group, int32_t ignored) override;
    int32_t GetFillBlockSize() override;
    int32_t GetProcessingCost() override;
    int32_t AcceptSampleRate(int32_t) override { return 1; }
    // 10: editing answers "not a chain", queries answer nothing
    int32_t AddEffect(IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t AddEffectOfType(int32_t, IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t AddEffectAtPosition(IAudioEffect*, IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffect(IAudioEffect*, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsOfTypes(const int32_t*, int32_t, bool) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveAllEffects() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveEffectsNotOfTypes(const int32_t*, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t RemoveInactiveEffects() override { return AE_ERR_NOT_A_CHAIN; }
    int32_t GetDefaultConfiguration(int32_t*, int32_t) override { return 0; }
    bool LockEffects() override { return Lock(0); }
    bool UnlockEffects() override { return Unlock(0); }
    int32_t GetEffectCount() override { return 0; }
    IAudioEffect* GetEffectAt(int32_t) override { return nullptr; }
    IAudioEffect* FindFirstEff(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEff(int32_t, uint32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffect(IAudioEffect*, IAudioEffect*, bool, int32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectWithType(IAudioEffect*, int32_t, bool, int32_t) override { return nullptr; }
    IAudioEffect* ReplaceEffectAt(int32_t, int32_t, bool, int32_t) override { return nullptr; }
    int32_t InterchangeTwoEffects(IAudioEffect*, IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t SortToDefaultConfiguration(bool, IAudioEffect*) override { return AE_ERR_NOT_A_CHAIN; }
    int32_t SetDefaultConfiguration(const int32_t*, int32_t) override { return AE_ERR_NOT_A_CHAIN; }
    // 11
    bool HasBackup() override { return backup != nullptr; }
    IAudioEffect* CloneBackup(uint32_t flags) override;
    IAudioEffect* BackupInChain(IAudioEffect* chain, bool acceptOnClone) override;
    IAudioEffect* BackupEffect(IAudioEffect** location, bool acceptOnClone) override;
    int32_t RemoveBackup() override;
    IAudioEffect* RestoreAudioEffectBackup(IAudioEffect** location) override;
    IAudioEffect* RestoreBackupOfClone() override;
    // 12
    int32_t DetermineLatency(bool force) override;
    int32_t GetPreviewOffset() override { return QueryPreviewOffset(); }
    int32_t GetLatency(bool withoutExtra, bool withoutFurther) override;
    int32_t Command(int32_t, void*) override { return -1; }
    IAudioEffect* FindEffectForSource(int32_t kind) override;
    // 14
    int32_t CopyDataParametersFrom(IAudioEffect* source, int32_t selector) override;
    int32_t CopyDataParametersTo(IAudioEffect* sink) override;
    int32_t CopyEffectSettings(IAudioEffect* source, uint32_t flags) override;
    IAudioEffect* Clone(uint32_t flags) override;
    IAudioEffect* CloneIf(bool doIt) override { return doIt ? Clone(0) : this; }
    int32_t GlobalPlayStart(TAudioEffectSettings* s) override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart(uint32_t flags) override;
    int32_t LocalPlayStop() override;
    int32_t GetPreferredFormat(int32_t query) override;
    int32_t StartUserGlobal() override;
    int32_t StopUserGlobal() override;
    int32_t StartUserLocal() override;
    int32_t StopUserLocal() override;
    int32_t SetAsynchFillFunc(const TAEISpecificData* owner, uint32_t startLow, int32_t startHigh,
                              TAsynchFillFunc fillCallback) override;
    int32_t SetAsynchFillSource(IAudioEffect* source) override;
    int32_t ResetPositions(int32_t code) override { return ResetPositionsHook(code); }
    int32_t GetBufferedBytes() override;
    int32_t DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                     TChannelBufferSet* bufferSet, int32_t ignored = 0) override;
    int32_t DoAsynchronEffect(void* destination, int32_t bytes, TAEISpecificData* owner,
                              TChannelBufferSet* bufferSet) override;
    int32_t FillAudioBufferAsynchron(void* destination, int32_t bytes, TAEISpecificData* owner,
                                     uint32_t startLow, int32_t startHigh, int32_t inputFormat,
                                     int32_t outputFormat, TAsynchFillFunc fillCallback) override;
    int32_t GetMarkers(TAsynchFillRecord* fillRecord) override;
    int32_t GetPreviewOffsetCached(bool determine, bool raw) override;
    int32_t GetLatencyCached() override { return cachedLatency[0]; }
    int32_t GetPreviewOffsetRaw(bool raw) override {
        return (rawPreviewOffset < 0 && !raw) ? 0 : rawPreviewOffset;
    }
    int32_t QueryPreviewOffset() override;
    int32_t InvalidateLatency(bool force) override;
    // 15
    bool Lock(int32_t code, int32_t ignored = 0) override;
    bool Unlock(int32_t code) override;
    // The processing path's take of the lock. On playback it never waits and answers false
    // while another thread holds the lock (the holder's own nested take succeeds); offline
    // (ProcessesOffline) it waits and answers true. Left with LeaveTaken.
    bool TakeLock();
    void LeaveTaken();
    // What processing a block holds: the effect's lock (a chain adds its list's), tried only.
    virtual bool TakeForBlock() { return TakeLock(); }
    virtual void UnlockAfterBlock() { LeaveTaken(); }
    // Clears a block (the buffer, or every channel of the set): the answer of the processing path
    // while an effect it pulls from is being changed on another thread.
    static void SilenceBlock(void* destination, int32_t bytes, TChannelBufferSet* set);
    int32_t GetReferenceCount() override { return referenceCount.load(); }
    int32_t WaitWhileCalculating() override;
    int32_t QueryCapabilityHook() override;
    int32_t ApplyDeferredChange(IAudioEffect* source, uint32_t mask) override;
    int32_t UserApplyDeferredChange(uint32_t, uint32_t) override { return 0; }
    uint32_t* GetStateBlob(int32_t* countOut) override;
    void FreeStateBlob() override;
    int32_t LoadEffectSpecFromDWORDBuf(const uint32_t* words) override;
    int32_t QueryGraphicInterface(uint32_t requestedKinds, void** out) override;
    int32_t ReleaseGraphicInterface() override;
    int32_t SignalGraphicContexts(int32_t ignored) override;
    int32_t DrawGraphicContext(int32_t key, void* target, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int32_t extra) override;
    int32_t GetInterfaceBuild() override { return 8001; }
    intptr_t Control(int32_t code, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override;

    // ---- operations of the base class ----
    virtual int32_t GetObjectSize() { return sizeof(CAudioEffect); }
    virtual int32_t LoadProfileParameters(const char* profile, const char* name);
    virtual int32_t SaveProfileParameters(const char* profile, const char* name);
    virtual int32_t ResetPositionsHook(int32_t) { return 10; }
    virtual int32_t CreateParameters() { return 0; }
    int32_t SetParameterRangeById(int32_t id, float minimum, float maximum, float def);
    int32_t SetParameterRangeByIndex(int32_t index, float minimum, float maximum, float def);
    int32_t GetParameterIdAt(int32_t index) { return parameters[index]->id; }
    virtual int32_t UserGlobalPlayStart() { return 0; }
    virtual int32_t UserGlobalPlayStop() { return 0; }
    virtual int32_t UserLocalPlayStart() { return 0; }
    virtual int32_t UserLocalPlayStop() { return 0; }
    virtual void UserReset() {}
    virtual int32_t UserGetPreviewOffsetInSamples() { return 0; }
    void SetExtraPreviewLatency(int32_t frames) { extraPreviewLatency = frames > 0 ? frames : 0; }
    int32_t GetExtraPreviewLatency() { return extraPreviewLatency; }
    // Frames after each fill request whose markers the fill adds without their data (0: none).
    // A playing effect tops up the marker pool for them at once, otherwise its play start does.
    void SetMarkerLookAhead(int32_t frames);
    int32_t GetMarkerLookAhead() const { return markerLookAhead.load(std::memory_order_relaxed); }
    // Frames of one fill request by the play settings (the fill's default without a block).
    int32_t FillBlockFrames();
    virtual int32_t UserSynchronCalc(void*, int32_t, TChannelBufferSet*) { return 0; }
    virtual int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                                      TChannelBufferSet* bufferSet);
    virtual int32_t UserQueryCapability() { return -1; }
    // State beyond the scalar parameters that an effect carries in its state blob.
    virtual const void* GetUserStateData(int32_t* sizeOut) {
        if (sizeOut)
            *sizeOut = 0;
        return nullptr;
    }
    virtual int32_t SetUserStateData(const void* data, int32_t, int32_t) { return data ? 0 : AE_ERR_NULL; }
    virtual const char* TranslatePresetName(int32_t number, const char* name, int32_t* outFound,
                                            int32_t bank);
    AudioEffectPreset* NewPresetRecord(const char* name, const float* values, const int32_t* ids,
                                       int32_t count);
    void DeletePresetBanks(int32_t bank);
    AudioEffectPreset* GetPresetRecord(int32_t number, int32_t bank);
    AudioEffectPreset* FindPresetRecord(int32_t* outNumber, const int32_t* ids, int32_t idCount,
                                        bool ignoreListed, int32_t bank);
    int32_t AddPreset(const char* name, const float* values, const int32_t* ids, int32_t count, int32_t bank);
    int32_t AddPresetAllParameters(const char* name, const float* values, int32_t count, int32_t bank);
    int32_t InsertPreset(int32_t position, const char* name, const float* values, const int32_t* ids,
                         int32_t count, int32_t bank);
    int32_t InsertPresetAllParameters(int32_t position, const char* name, const float* values, int32_t count,
                                      int32_t bank);

    // The chunk and profile forms of the settings (EffectChunks.cpp, EffectProfile.cpp).
    virtual bool ReadParameterChunk(HMMIO file, int32_t size);
    virtual bool ReadUserDataList(HMMIO file, MMCKINFO* list);
    virtual bool WriteEffectData(HMMIO file, int32_t mode);
    virtual bool WriteParameterChunk(HMMIO file, int32_t position);
    virtual bool WriteDataParameterChunk(HMMIO file, CAudioParameterBuffer* parameter, int32_t mode);
    virtual bool WriteUserDataList(HMMIO file, const void* data, int32_t length, uint32_t id, uint32_t kind);
    virtual bool LoadProfileParameter(const char* profile, const char* section, int32_t position);
    virtual bool LoadProfileDataParameter(const char* profile, const char* section,
                                          CAudioParameterBuffer* parameter);
    virtual bool SaveProfileParameter(const char* profile, const char* section, int32_t position);
    virtual bool SaveProfileDataParameter(const char* profile, const char* section,
                                          CAudioParameterBuffer* parameter);
    // The last step of every LoadFromRiff: the stored capability word against the class's.
    bool CheckLoadedCapabilities(const uint32_t* header);

    // Non-virtual helpers of the Parts' operations.
    int32_t AddParameter(int32_t id, const char* name, float minimum, float maximum, float def,
                         uint32_t flags);
    int32_t InternalAddParameter(int32_t id, const char* name, float minimum, float maximum, float def,
                                 uint32_t flags);
    int32_t GetParameterAttachment(int32_t id);
    void SetParameterAttachment(int32_t id, int32_t value);
    int32_t AddDataParameter(int32_t id, CAudioParameterBuffer* buffer);
    int32_t AddFloatDataParameter(int32_t id, const char* name, int32_t elements, const float* init,
                                  int32_t initElements, uint32_t flags);
    int32_t AddByteDataParameter(int32_t id, const char* name, int32_t elements, const void* init,
                                 int32_t initElements, uint32_t flags);
    // Adds a buffer just made (null when it could not be); one that is not taken is deleted.
    int32_t AdoptDataParameter(int32_t id, CAudioParameterBuffer* made);
    CAudioParameterBuffer* GetDataParameterById(int32_t selector);
    CAudioParameterBuffer* GetFirstDataParameter();
    CAudioParameterBuffer* GetFollowingDataParameter();
    void* GetDataParameterPointer(int32_t id, int32_t elements, int32_t* outElements);
    int32_t GetPresetTranslationFromResourceStringID(int32_t type, int32_t number, const char* name,
                                                     char* destination, int32_t* outFound, int32_t bank);
    int32_t ConvertLength(int32_t bytes, int32_t targetFormat, int32_t sourceFormat);
    int32_t ConvertSamples(void* buffer, int32_t bytes, int32_t sourceFormat, int32_t targetFormat);
    int32_t CheckCalcArguments(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet);
    int32_t ClearAsynchFillFunc();
    void* FillDataBuffer(int32_t bytes, bool rewind, TChannelBufferSet* bufferSet);
    int32_t FillFromSource(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet);
    int32_t GetBufferedFrames();
    int32_t GetBlockLayout(TAEBlockLayout* layout, TAudioEffectSettings* s);
    int32_t RequestDeferredChange(uint32_t mask);
    int32_t ApplyDeferredChanges();
    int32_t CreateDataBuffer(int32_t sizeHint);
    void FreeDataBuffers();
    CAEDataBuffer* GetDataBuffer() { return dataBuffer; }
    int32_t GetRequestBytes() const { return requestBytes; }
    uint32_t GetStateWord() const { return stateWord.load(); }
    bool IsReleasePending() const { return releasePending; }

protected:
    // The common part of BackupEffect and BackupInChain; the record is the caller's on failure.
    IAudioEffect* Backup(TAudioEffectBackup* record);
    // Ends a backup (the effect's own when record is null); with inherit the effect takes over the
    // saved effect's own backup.
    void RemoveBackupRecord(TAudioEffectBackup* record, bool inherit);
    int32_t FillViaCallback(void* buffer, int32_t bytes);
    int32_t FillFromDataBuffer(void* buffer, int32_t bytes);
    void MoveFillMarkersToDataBuffer(BYTE* space);
    void LogStateFailure(const char* message, int32_t severity, const char* context);

    std::atomic<int32_t> referenceCount{1};
    // The GUI thread sets flags while the audio thread changes the state value: every change is one
    // atomic step, so neither overwrites the other's.
    std::atomic<uint32_t> stateWord{static_cast<uint32_t>(EFFECT_OPENED) |
                                    static_cast<uint32_t>(EFFECT_DEFAULT)};
    // Switched on the GUI thread (under the effect's lock) while the audio thread reads it to
    // decide whether the effect runs: one atomic word, so each reader sees a whole mode.
    std::atomic<uint32_t> playMode;
    int32_t sampleRate;
    uint32_t capabilities;
    int32_t userValue = 0;
    int32_t typeId = 3;
    uint8_t inputFormat = 0, processingFormat = 6, outputFormat = 0;
    int64_t inputBytes = 0, outputBytes = 0, fillStartPosition = -1;
    int32_t requestBytes = 0;
    // Frames, handed to the fill record with every request (set from any thread).
    std::atomic<int32_t> markerLookAhead{0};
    TAsynchFillFunc fillCallback = nullptr;
    TAEISpecificData* ownerData = nullptr; // owned copy, or lent for one call
    bool ownerLent = false;
    TAsynchFillRecord* fillContext = nullptr;
    // What a fill function needs is kept from one start of local play to the next, so that a
    // start takes no memory: the owner copies of ownerData (0) and of the fill record (1), and
    // the fill record the last fill function left.
    TOwnerCopySlot ownerCopies[2] = {};
    TAsynchFillRecord* spareFillRecord = nullptr;
    void DropFillRecord();
    TAsynchFillRecord* TakeFillRecord();
    CAEDataBuffer* dataBuffer = nullptr;
    CAEDataBuffer* secondDataBuffer = nullptr;
    TAudioEffectSettings settings;
    CRITICAL_SECTION lock;
    std::atomic<int32_t> sharedBlockUsers{0};
    TAudioEffectBackup* backup = nullptr;
    uint32_t* stateBlob = nullptr;
    int32_t stateBlobWords = 0;
    int32_t previewOffset = -4, latency = -4, extraPreviewLatency = -4, furtherLatency = -4;
    int32_t cachedLatency[2] = {-4, -4};
    int32_t rawPreviewOffset = -4;
    uint8_t latencyValid = 0;
    uint32_t deferredChangeMask = 0, deferredChangeMask2 = 0;
    int16_t parameterCount = 0;
    TAudioParameter** parameters = nullptr;
    CMRList<CAudioParameterBuffer>* dataParameters = nullptr;
    int32_t* displayHandle = nullptr;
    float displayValue[2] = {0, 0};
    int32_t presetIndex[2] = {0, 0};
    CMRList<AudioEffectPreset>* presetBanks[2] = {nullptr, nullptr};
    char presetName[2][64] = {};
    char translatedName[64] = {};
    float presetTolerance = 1e-6f;
    IAudioHost* host;
    bool releasePending = false;
};
