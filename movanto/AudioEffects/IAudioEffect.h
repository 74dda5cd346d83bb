// The one interface through which every audio effect is used: single effects, chains, compound
// effects and the effects of the DSP libraries. The operations stand in the order of their
// families; reserved slots that nothing calls are left out.
#pragma once

#include "AudioEffects/AudioEffectTypes.h"

#include <windows.h>

#include <cstdint>

class CAudioParameterBuffer;

// Apart from the destructor and ProbeRecord, every operation is pure virtual, so a concrete effect
// needs a body for each, inherited or its own. Callers reach the operations through the virtual
// table: adding, removing or reordering one moves the slots after it, and everything built against
// this header, effect libraries included, must then be rebuilt together.
class IAudioEffect {
public:
    // 1. Lifetime and identity
    virtual ~IAudioEffect() = default;
    virtual int64_t GetPosition(int32_t kind) = 0;
    virtual int32_t GetProcessingFormat() = 0;
    virtual IAudioHost* GetHost() = 0;
    virtual void SetHost(IAudioHost* host) = 0;
    virtual bool IsInterfaceDelegate() = 0;
    virtual int32_t GetInterfaceVersion() = 0;
    // Default arguments come from the static type of the pointer, not from the override that runs.
    // An override should therefore repeat the same defaults, here and in the switches below, or
    // the same call would mean different things through different types.
    virtual int32_t Release(int32_t ignored = 0) = 0;

    // 2. Reset
    virtual void Reset() = 0;
    virtual void ResetParameters() = 0;
    virtual void ResetDataParameters() = 0;
    virtual TAsynchFillRecord* GetFillContext() = 0;
    virtual void* GetReservedPointer1() = 0;
    virtual void* GetReservedPointer2() = 0;

    // 3. Switches
    virtual uint32_t SetActive(bool on, int32_t ignored = 0, bool remember = false) = 0;
    // Counterpart of SetActive. The remember argument there defaults to false, so a switch that is
    // to be undone later has to ask for it explicitly.
    virtual bool RestoreActive() = 0;
    virtual bool IsActive(bool any = true) = 0;
    virtual uint32_t SetBypass(bool bypass, int32_t ignored = 0, bool remember = false) = 0;
    virtual bool RestoreBypass() = 0;
    // Bypass is a switch of its own beside activity: an effect can be active and bypassed at once,
    // and CVirtualDenoiser then counts as not switched on.
    virtual bool IsBypassed(bool any = true) = 0;

    // 4. Names and settings
    virtual const char* GetName() = 0;
    virtual const char* GetTranslatedName() = 0;
    // The caller owns the buffer and passes its size, unlike the name queries above, which return
    // a pointer to text that the caller must not change or free.
    virtual bool GetStorageName(char* buffer, int32_t size, int32_t group) = 0;
    // The number under which the factory knows the class; CVolume, for example, answers 192 and is
    // registered under 192.
    virtual int32_t GetTypeId() = 0;
    virtual void SetTypeId(int32_t id) = 0;
    virtual int32_t GetEffectKind() = 0;
    virtual TAudioEffectSettings* GetSettings() = 0;
    virtual int32_t GetSettingsWord8() = 0;
    virtual int32_t GetSettingsWord5() = 0;
    virtual bool TestPlayScheme(uint32_t bits, bool ignoreOwn) = 0;
    virtual uint32_t SetSettings(const TAudioEffectSettings* settings) = 0;
    virtual void CopySourceFlags(const TAudioEffectSettings* other) = 0;
    virtual void SetSettingsWord5(int32_t value) = 0;
    virtual IAudioEffect* GetCompoundEffect() = 0;

    // 5. Scalar parameters
    virtual int32_t GetParameterCount() = 0;
    // Parameters are reached in two ways: by id, which names a parameter, or by index, its place
    // from 0 to GetParameterCount() - 1. The two need not be equal, so translate with
    // GetParameterIdByIndex before calling an operation that takes an id.
    virtual const char* GetParameterNameById(int32_t id) = 0;
    virtual const char* GetParameterNameByIndex(int32_t index) = 0;
    // Check the result before using the outputs: CVolume returns 0 and leaves them untouched when
    // one of the pointers is null for a linked value.
    virtual int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) = 0;
    virtual int32_t GetParameterRangeByIndex(int32_t index, float* minimum, float* maximum, float* def) = 0;
    virtual float GetParameterValueById(int32_t id) = 0;
    virtual float GetParameterValueByIndex(int32_t index) = 0;
    virtual int32_t GetParameterIdByIndex(int32_t index) = 0;
    virtual int32_t RemoveParameter(int32_t id) = 0;
    virtual bool TestParameterFlagsById(int32_t id, uint32_t mask) = 0;
    virtual bool TestParameterFlagsByIndex(int32_t index, uint32_t mask) = 0;
    // With notify set, the implementation calls UpdateParameter after storing. Code inside
    // UpdateParameter that writes dependent values must pass false, or two linked parameters would
    // keep updating each other. Do not count on clamp being obeyed: CVolume limits its values even
    // when it is false.
    virtual void SetParameterValueById(int32_t id, float value, bool notify, bool clamp) = 0;
    virtual void SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) = 0;
    virtual int32_t ExchangeSettings(int32_t direction) = 0;
    // Runs after the new value is stored, since it reads that value to bring dependent ones in
    // line. CVolume returns 1 for an id it handles and 0 for others.
    virtual int32_t UpdateParameter(int32_t id) = 0;

    // 6. Data parameters
    virtual int32_t GetDataParameterSize(int32_t id) = 0;
    virtual int32_t GetDataParameterCapacity(int32_t id) = 0;
    virtual int32_t GrowDataParameter(int32_t id, int32_t bytes) = 0;
    virtual int32_t SetDataParameterString(const char* text, int32_t id, bool toSecond) = 0;
    // Copies into the caller's memory, so length must not exceed the room at destination.
    virtual int32_t GetDataParameterData(void* destination, int32_t id, int32_t length) = 0;
    // Pair with UnlockDataParameters on every way out, early returns included, or the data stay
    // locked for other users.
    virtual void LockDataParameters() = 0;
    virtual void UnlockDataParameters() = 0;
    // Gives several answers at once: the data pointer as the result, and size, id and name through
    // the arguments. ReleaseDataParameter takes the same selector and ends the use of the data.
    virtual void* GetNextDataParameter(int32_t selector, int32_t* outBytes, int32_t minimumBytes,
                                       int32_t* outId, char* nameBuffer, int32_t nameLength) = 0;
    virtual int32_t ReleaseDataParameter(int32_t selector) = 0;
    virtual int32_t SetDataParameter(int32_t id, const void* data, int32_t length, bool resize) = 0;
    // The offset allows part of a block to be replaced without passing the whole block again.
    virtual int32_t SetDataParameterEx(int32_t id, const void* data, int32_t length, int32_t offset,
                                       int32_t elementSize, bool resize) = 0;
    virtual bool TestDataParameterFlags(int32_t id, uint32_t mask) = 0;
    // Hand the returned pointer back to ReleaseSharedBlock when done; state through exclusive
    // whether others may hold the block meanwhile.
    virtual void* AcquireSharedBlock(bool exclusive) = 0;
    virtual bool ResetSharedBlock() = 0;
    virtual void ReleaseSharedBlock(void* block) = 0;
    virtual int32_t* NewDisplayHandle(int32_t index, float value) = 0;
    virtual float GetDisplayValue(int32_t index) = 0;
    virtual bool GetDisplayBounds(int32_t index, float* low, float* high, float* mid) = 0;

    // 7. Presets
    virtual float SetPresetTolerance(float tolerance) = 0;
    virtual intptr_t GetPresetBankTag(int32_t bank) = 0;
    virtual int32_t FindPreset(int32_t bank) = 0;
    virtual const char* GetFirstPresetName(bool* outDash, int32_t bank) = 0;
    // Continues the walk begun by GetFirstPresetName. No cursor is passed, so the effect itself
    // must remember the place; starting a second walk on the same effect before the first has
    // ended can disturb it.
    virtual const char* GetNextPresetName(bool* outUnderscore, bool* outDash, int32_t bank) = 0;
    virtual const char* GetPresetName(int32_t number, int32_t bank) = 0;
    virtual const char* FindPresetName(int32_t bank) = 0;
    virtual const char* GetFirstPresetDisplayName(bool* outDash, int32_t bank) = 0;
    virtual const char* GetNextPresetDisplayName(bool* outUnderscore, bool* outDash, int32_t bank) = 0;
    virtual const char* GetPresetDisplayName(int32_t number, int32_t bank) = 0;
    virtual const char* FindPresetDisplayName(int32_t* outNumber, int32_t bank) = 0;
    // Compares all parameters but the listed ids, while the Subset form below compares the listed
    // ones alone. The count must match the array, as nothing else marks its end.
    virtual int32_t FindPresetMatchingExcept(const int32_t* ids, int32_t idCount, int32_t bank) = 0;
    virtual int32_t FindPresetMatchingSubset(const int32_t* ids, int32_t idCount, int32_t bank) = 0;
    virtual bool HasPresetBank(int32_t bank) = 0;
    virtual bool HasPreset(int32_t number, int32_t bank) = 0;
    virtual void ApplyPreset(int32_t number, int32_t ignored, int32_t bank) = 0;

    // 8. Properties and state
    virtual int32_t SetProperty(int32_t kind, int32_t value) = 0;
    virtual int32_t GetProperty(int32_t kind, int32_t* out) = 0;
    virtual void SetState(uint32_t value) = 0;
    virtual uint32_t GetState() = 0;
    virtual uint32_t GetStateFlags() = 0;
    virtual bool CheckState(uint32_t required, int32_t severity, bool negate, const char* context) = 0;
    virtual uint32_t SetStateFlags(uint32_t mask) = 0;
    virtual uint32_t ClearStateFlags(uint32_t mask) = 0;
    // With expectClear false the flag is expected to be set; with true it is expected to be clear.
    virtual uint32_t CheckStateFlag(uint32_t mask, int32_t severity, bool expectClear,
                                    const char* context) = 0;
    virtual uint32_t SetPlayMode(uint32_t mode, bool notify) = 0;
    virtual uint32_t GetPlayMode() = 0;
    // Changes single bits where SetPlayMode replaces the whole word: from mode 5, setting bit
    // value 2 gives 7, and clearing 1 then gives 6.
    virtual uint32_t SetPlayModeBits(uint32_t bits, bool notify) = 0;
    virtual uint32_t ClearPlayModeBits(uint32_t bits, bool notify) = 0;
    virtual bool TestPlayModeBits(uint32_t bits) = 0;
    // Passing true reads and resets the mark, so the next reader no longer sees the change. Pass
    // false to look without taking it.
    virtual bool TakeModified(bool clear) = 0;
    virtual bool TakeWasReset(bool clear) = 0;
    virtual bool IsSwitchedOn() = 0;
    virtual bool IsProcessingNeeded() = 0;
    virtual uint32_t SetCapabilities(uint32_t bits) = 0;
    virtual uint32_t ClearCapabilities(uint32_t bits) = 0;
    virtual bool TestCapabilities(uint32_t bits) = 0;
    virtual uint32_t GetCapabilities() = 0;
    virtual int32_t GetEffectInfo(TAudioEffectInfo* info) = 0;
    virtual int32_t GetUserValue() = 0;
    virtual void SetUserValue(int32_t value) = 0;

    // 9. Persistence
    virtual bool LoadFromRiff(HMMIO file, MMCKINFO* list, const uint32_t* header, void* format) = 0;
    // The handle is a Windows multimedia file that the caller has opened. Its position is shared
    // state, so nothing else should move it during the call.
    virtual bool SaveToRiff(HMMIO file, int32_t dataParameterMode, int32_t version) = 0;
    virtual bool PrepareLoad() = 0;
    virtual int32_t LoadFromProfile(const char* profile, int32_t group, int32_t ignored) = 0;
    // Use the same profile and group for loading, or the saved values will not be found.
    virtual int32_t SaveToProfile(const char* profile, int32_t group, int32_t ignored) = 0;
    virtual int32_t GetFillBlockSize() = 0;
    virtual int32_t GetProcessingCost() = 0;
    virtual int32_t AcceptSampleRate(int32_t rate) = 0;

    // 10. Chain management: only a chain edits; a plain effect stands where a chain is searched
    virtual int32_t AddEffect(IAudioEffect* effect) = 0;
    virtual int32_t AddEffectOfType(int32_t type, IAudioEffect* reference, bool after) = 0;
    // The place is relative to reference: in a chain A, B with reference A, after set gives A, X,
    // B, and after false gives X, A, B.
    virtual int32_t AddEffectAtPosition(IAudioEffect* effect, IAudioEffect* reference, bool after) = 0;
    // With release false the removed effect stays alive and becomes the caller's to release; with
    // true the pointer must not be used afterwards.
    virtual int32_t RemoveEffect(IAudioEffect* effect, bool release) = 0;
    virtual int32_t RemoveEffectsOfTypes(const int32_t* types, int32_t count, bool release) = 0;
    virtual int32_t RemoveAllEffects() = 0;
    // The list names the types to keep, the reverse of RemoveEffectsOfTypes. With types 5, 7 and
    // 192 in the chain and 192 listed, this leaves 192, the other leaves 5 and 7.
    virtual int32_t RemoveEffectsNotOfTypes(const int32_t* types, int32_t count) = 0;
    virtual int32_t RemoveInactiveEffects() = 0;
    virtual int32_t GetDefaultConfiguration(int32_t* buffer, int32_t maximum) = 0;
    // Check the result, and hold the lock while walking by index: an edit in between can change
    // both the count and the effect at a given index.
    virtual bool LockEffects() = 0;
    virtual bool UnlockEffects() = 0;
    virtual int32_t GetEffectCount() = 0;
    virtual IAudioEffect* GetEffectAt(int32_t index) = 0;
    virtual IAudioEffect* FindFirstEff(int32_t type, uint32_t flags) = 0;
    // Like the preset walk, this carries no cursor, so finish one search before starting another
    // on the same chain.
    virtual IAudioEffect* FindNextEff(int32_t type, uint32_t flags) = 0;
    virtual IAudioEffect* ReplaceEffect(IAudioEffect* old, IAudioEffect* replacement, bool releaseOld,
                                        int32_t ignored) = 0;
    virtual IAudioEffect* ReplaceEffectWithType(IAudioEffect* old, int32_t type, bool releaseOld,
                                                int32_t ignored) = 0;
    virtual IAudioEffect* ReplaceEffectAt(int32_t index, int32_t type, bool releaseOld, int32_t ignored) = 0;
    virtual int32_t InterchangeTwoEffects(IAudioEffect* a, IAudioEffect* b) = 0;
    virtual int32_t SortToDefaultConfiguration(bool keepRemovedApart, IAudioEffect* target) = 0;
    virtual int32_t SetDefaultConfiguration(const int32_t* entries, int32_t count) = 0;

    // 11. Backups
    virtual bool HasBackup() = 0;
    virtual IAudioEffect* CloneBackup(uint32_t flags) = 0;
    virtual IAudioEffect* BackupInChain(IAudioEffect* chain, bool acceptOnClone) = 0;
    // Takes the address of the caller's pointer, so the call can put another effect there. Read
    // the pointer again afterwards and do not rely on copies made before.
    virtual IAudioEffect* BackupEffect(IAudioEffect** location, bool acceptOnClone) = 0;
    virtual int32_t RemoveBackup() = 0;
    virtual IAudioEffect* RestoreAudioEffectBackup(IAudioEffect** location) = 0;
    virtual IAudioEffect* RestoreBackupOfClone() = 0;

    // 12. Latency
    virtual int32_t DetermineLatency(bool force) = 0;
    virtual int32_t GetPreviewOffset() = 0;
    virtual int32_t GetLatency(bool withoutExtra, bool withoutFurther) = 0;
    // The type behind data depends on code and the compiler cannot check it, so sender and
    // receiver must agree on it for each code.
    virtual int32_t Command(int32_t code, void* data) = 0;
    virtual IAudioEffect* FindEffectForSource(int32_t kind) = 0;

    // 14. Copying and playback
    virtual int32_t CopyDataParametersFrom(IAudioEffect* source, int32_t selector) = 0;
    virtual int32_t CopyDataParametersTo(IAudioEffect* sink) = 0;
    virtual int32_t CopyEffectSettings(IAudioEffect* source, uint32_t flags) = 0;
    virtual IAudioEffect* Clone(uint32_t flags) = 0;
    virtual IAudioEffect* CloneIf(bool doIt) = 0;
    virtual int32_t GlobalPlayStart(TAudioEffectSettings* settings) = 0;
    // Playback starts and stops on two levels, global and local. Match each start with the stop of
    // its own level.
    virtual int32_t GlobalPlayStop() = 0;
    virtual int32_t LocalPlayStart(uint32_t flags) = 0;
    virtual int32_t LocalPlayStop() = 0;
    virtual int32_t GetPreferredFormat(int32_t query) = 0;
    virtual int32_t StartUserGlobal() = 0;
    virtual int32_t StopUserGlobal() = 0;
    virtual int32_t StartUserLocal() = 0;
    virtual int32_t StopUserLocal() = 0;
    // The start position is 64 bits wide but passed in halves, the low one unsigned: 5,000,000,000
    // goes as startHigh 1 and startLow 705,032,704.
    virtual int32_t SetAsynchFillFunc(const TAEISpecificData* owner, uint32_t startLow, int32_t startHigh,
                                      TAsynchFillFunc fillCallback) = 0;
    virtual int32_t SetAsynchFillSource(IAudioEffect* source) = 0;
    virtual int32_t ResetPositions(int32_t code) = 0;
    virtual int32_t GetBufferedBytes() = 0;
    // Works in place: buffer holds the input and receives the result. The asynchronous calls below
    // have a destination instead and draw their input through a fill function.
    virtual int32_t DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                             TChannelBufferSet* bufferSet, int32_t ignored = 0) = 0;
    virtual int32_t DoAsynchronEffect(void* destination, int32_t bytes, TAEISpecificData* owner,
                                      TChannelBufferSet* bufferSet) = 0;
    virtual int32_t FillAudioBufferAsynchron(void* destination, int32_t bytes, TAEISpecificData* owner,
                                             uint32_t startLow, int32_t startHigh, int32_t inputFormat,
                                             int32_t outputFormat, TAsynchFillFunc fillCallback) = 0;
    virtual int32_t GetMarkers(TAsynchFillRecord* fillRecord) = 0;
    virtual int32_t GetPreviewOffsetCached(bool determine, bool raw) = 0;
    virtual int32_t GetLatencyCached() = 0;
    virtual int32_t GetPreviewOffsetRaw(bool raw) = 0;
    virtual int32_t QueryPreviewOffset() = 0;
    // Call this after a change that alters the delay; otherwise the cached queries above may go on
    // giving the old value.
    virtual int32_t InvalidateLatency(bool force) = 0;

    // 15. Locking and life
    virtual bool Lock(int32_t code, int32_t ignored = 0) = 0;
    // Pass the code given to Lock, and call this only when Lock returned true.
    virtual bool Unlock(int32_t code) = 0;
    virtual int32_t GetReferenceCount() = 0;
    virtual int32_t WaitWhileCalculating() = 0;
    virtual int32_t QueryCapabilityHook() = 0;
    virtual int32_t ApplyDeferredChange(IAudioEffect* source, uint32_t mask) = 0;
    virtual int32_t UserApplyDeferredChange(uint32_t mask, uint32_t mask2) = 0;
    virtual uint32_t* GetStateBlob(int32_t* countOut) = 0;
    // Ends the life of the block from GetStateBlob, so copy what is still needed first.
    virtual void FreeStateBlob() = 0;
    // No length is passed, so the buffer must hold the complete record.
    virtual int32_t LoadEffectSpecFromDWORDBuf(const uint32_t* words) = 0;
    virtual int32_t QueryGraphicInterface(uint32_t requestedKinds, void** out) = 0;
    // Counterpart of QueryGraphicInterface; drop the pointer received through out when calling
    // this.
    virtual int32_t ReleaseGraphicInterface() = 0;
    virtual int32_t SignalGraphicContexts(int32_t ignored) = 0;
    virtual int32_t DrawGraphicContext(int32_t key, void* target, int32_t left, int32_t top, int32_t right,
                                       int32_t bottom, int32_t extra) = 0;
    virtual int32_t GetInterfaceBuild() = 0;
    // The arguments are intptr_t so that each can carry either a number or a pointer, in 32-bit
    // and 64-bit builds alike. Their meaning depends on code.
    virtual intptr_t Control(int32_t code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                             intptr_t a6) = 0;
    // The host's responsiveness probe: answers the first byte of the record.
    virtual int32_t ProbeRecord(const uint8_t* record) { return record ? record[0] : 0; }
};
