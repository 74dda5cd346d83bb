// An effect chain: an effect holding an ordered list of effects that it plays, processes and
// describes as one. Chains nest; master, track and object chains and the containers built on them
// are chains. The chain holds one reference on every effect in it.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/LockOrder.h"
#include "AudioEffects/MRList.h"

#include <cstdint>
#include <vector>

// Chain results beside the common effect codes.
enum : int32_t {
    AE_CHAIN_RESORTED = 6,
};

// Search flags of FindFirstEff / FindNextEff.
enum : uint32_t {
    FIND_SKIP_MODIFYING = 0x08, // skip effects with capability 0x80
    FIND_BY_GROUP = 0x10,       // match type groups instead of exact ids
    FIND_SWITCHED_ON = 0x20,    // only effects that are switched on; never creates
    FIND_NO_CREATE = 0x40,      // do not consult the default configuration
    FIND_COMPOUND_ITSELF = 0x80 // a compound answers with itself
};

// Type ids of the chain classes.
enum : int32_t {
    EFFECT_TYPE_CHAIN = 1,
    EFFECT_TYPE_COMPOUND = 3,
    EFFECT_TYPE_ECHO = 41,
    EFFECT_TYPE_TEMPO_PITCH_CONTAINER = 150,
    EFFECT_TYPE_INVERSE_RESAMPLER = 156,
};

// Kinds answered by GetEffectKind.
enum : int32_t {
    EFFECT_KIND_PLAIN = 0,
    EFFECT_KIND_VIRTUAL = 1,
    EFFECT_KIND_CHAIN = 2,
    EFFECT_KIND_COMPOUND = 3,
};

// The settings of a chain's sub-effect derived from the chain's (or from `in`): 0, -14 for a
// scheme that cannot be derived, -16 without `out`.
int32_t DeriveSubEffectSettings(IAudioEffect* chain, TAudioEffectSettings* out,
                                const TAudioEffectSettings* in);

// The owner callback a chain gives its fill-driven sub-effects (owner record of kind 5 naming the
// chain and the sub-effect).
int32_t ChainOwnerCallback(TAsynchFillRecord* record);

// Rewrites a marker name of the form "LEN_F_<n>" / "LEN_O_<n>" for a resampling factor; false
// when the name does not carry the tag (it then stays as it is).
bool RescaleMarkerName(char* name, int32_t size, double factor);

// Holds an effect's lock, or its lock and a saved list position (LockEffects), for a scope.
class EffectLockGuard {
public:
    EffectLockGuard(IAudioEffect* e, int32_t code) : m_effect(e), m_code(code) { m_effect->Lock(code); }
    ~EffectLockGuard() { m_effect->Unlock(m_code); }
    EffectLockGuard(const EffectLockGuard&) = delete;
    EffectLockGuard& operator=(const EffectLockGuard&) = delete;

private:
    IAudioEffect* m_effect;
    int32_t m_code;
};
class EffectWalkGuard {
public:
    explicit EffectWalkGuard(IAudioEffect* e) : m_effect(e) { m_effect->LockEffects(); }
    ~EffectWalkGuard() { m_effect->UnlockEffects(); }
    EffectWalkGuard(const EffectWalkGuard&) = delete;
    EffectWalkGuard& operator=(const EffectWalkGuard&) = delete;

private:
    IAudioEffect* m_effect;
};
// Holds an effect's lock for a scope the processing path's way (TakeLock): on playback only
// when it is free. Held() says whether the scope got it.
class EffectTakeScope {
public:
    explicit EffectTakeScope(CAudioEffect* e) : m_effect(e), m_held(e->TakeLock()) {}
    ~EffectTakeScope() {
        if (m_held)
            m_effect->LeaveTaken();
    }
    bool Held() const { return m_held; }
    EffectTakeScope(const EffectTakeScope&) = delete;
    EffectTakeScope& operator=(const EffectTakeScope&) = delete;

private:
    CAudioEffect* m_effect;
    bool m_held;
};

class CAudioEffChain;
// A walk of a chain's effects on the processing path (TakeEffects) for a scope.
class ChainTakeWalk {
public:
    explicit ChainTakeWalk(CAudioEffChain* chain);
    ~ChainTakeWalk();
    bool Held() const { return m_held; }
    ChainTakeWalk(const ChainTakeWalk&) = delete;
    ChainTakeWalk& operator=(const ChainTakeWalk&) = delete;

private:
    CAudioEffChain* m_chain;
    bool m_held;
};

// An effect set as read from older project files: per entry the slot position, the stored
// (legacy) effect id, the play mode and its parameter pairs (a parameter word and a value of the
// full 32-bit range).
struct TEffectSetPair {
    uint32_t parameter; // bit 28 set: the parameter id in the low 28 bits; else the pair's position
    uint32_t value;
};
struct TEffectSetEntry {
    uint32_t position;
    uint32_t storedId;
    uint32_t playMode;
    uint32_t parameterCount;
    TEffectSetPair* pairs; // owned by the set, allocated with new[]
};
struct TEffectSet {
    uint32_t count;
    TEffectSetEntry* entries; // allocated with new[]
};
// Frees every entry's pairs, then the entries; the count becomes 0.
void FreeEffectSet(TEffectSet* set);
// The effect type of a stored legacy effect id; 0 for ids that name none.
int32_t LegacyEffectType(int32_t storedId);

// The factory's builder of type 1, and its registration (also made when this unit is linked).
IAudioEffect* BuildAudioEffChain(int32_t type, const TAudioEffectSettings* settings);
bool RegisterEffectChainClass();

class CAudioEffChain : public CAudioEffect {
public:
    CAudioEffChain(uint32_t playMode, uint32_t capabilities, const TAudioEffectSettings* settings);
    ~CAudioEffChain() override;

    // identity and life
    int32_t GetTypeId() override { return EFFECT_TYPE_CHAIN; }
    int32_t GetEffectKind() override { return EFFECT_KIND_CHAIN; }
    const char* GetName() override { return "Audio Effect Chain"; }
    int32_t GetObjectSize() override { return sizeof(CAudioEffChain); }
    void SetHost(IAudioHost* host) override;
    int32_t Release(int32_t ignored = 0) override;
    void Reset() override;

    // switches
    uint32_t SetActive(bool on, int32_t self = 0, bool remember = false) override;
    bool RestoreActive() override;
    bool IsActive(bool any = true) override;
    uint32_t SetBypass(bool bypass, int32_t self = 0, bool remember = false) override;
    bool RestoreBypass() override;
    bool IsBypassed(bool any = true) override;
    int32_t BypassForBlock() override;
    void EndBlockBypass(bool clear) override;
    uint32_t SetPlayMode(uint32_t mode, bool notify) override;
    // Deep: the chain's own mark and every sub-effect's.
    bool TakeModified(bool clear) override { return TakeModified(clear, true); }
    bool TakeModified(bool clear, bool deep);
    bool IsSwitchedOn() override;
    bool IsProcessingNeeded() override;
    int32_t GetProcessingCost() override;

    // Parameters of a sub-effect: type 0 addresses the chain itself, otherwise the occurrence-th
    // (zero-based) effect of that type in the depth-first search answers.
    using CAudioEffect::GetParameterCount;
    using CAudioEffect::GetParameterNameById;
    using CAudioEffect::GetParameterNameByIndex;
    using CAudioEffect::GetParameterRangeById;
    using CAudioEffect::GetParameterRangeByIndex;
    using CAudioEffect::GetParameterValueById;
    using CAudioEffect::GetParameterValueByIndex;
    using CAudioEffect::SetParameterValueById;
    using CAudioEffect::SetParameterValueByIndex;
    int32_t GetParameterCount(int32_t type, int32_t occurrence);
    const char* GetParameterNameById(int32_t id, int32_t type, int32_t occurrence);
    const char* GetParameterNameByIndex(int32_t index, int32_t type, int32_t occurrence);
    int32_t GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def, int32_t type,
                                  int32_t occurrence);
    int32_t GetParameterRangeByIndex(int32_t index, float* minimum, float* maximum, float* def, int32_t type,
                                     int32_t occurrence);
    float GetParameterValueById(int32_t id, int32_t type, int32_t occurrence);
    float GetParameterValueByIndex(int32_t index, int32_t type, int32_t occurrence);
    void SetParameterValueById(int32_t id, float value, int32_t type, int32_t occurrence);
    void SetParameterValueByIndex(int32_t index, float value, int32_t type, int32_t occurrence);

    // membership and order
    int32_t AddEffect(IAudioEffect* effect) override { return AddEffectAtPosition(effect, nullptr, true); }
    int32_t AddEffectOfType(int32_t type, IAudioEffect* reference, bool after) override;
    int32_t AddEffectAtPosition(IAudioEffect* effect, IAudioEffect* reference, bool after) override;
    int32_t RemoveEffect(IAudioEffect* effect, bool release) override;
    int32_t RemoveEffectsOfTypes(const int32_t* types, int32_t count, bool release) override;
    int32_t RemoveAllEffects() override;
    int32_t RemoveEffectsNotOfTypes(const int32_t* types, int32_t count) override;
    int32_t RemoveInactiveEffects() override;
    int32_t GetDefaultConfiguration(int32_t* buffer, int32_t maximum) override;
    int32_t SetDefaultConfiguration(const int32_t* entries, int32_t count) override;
    bool LockEffects() override;
    bool UnlockEffects() override;
    // The processing path's walk: the chain's lock and a saved position. On playback the list's
    // lock too, all taken only when no other thread holds them (false leaves nothing taken);
    // offline the walk waits for the chain. A success ends with LeaveTakenEffects.
    bool TakeEffects();
    void LeaveTakenEffects();
    bool TakeForBlock() override { return TakeEffects(); }
    void UnlockAfterBlock() override { LeaveTakenEffects(); }
    // Walks the effects for a question about them: inside an effect's block (ProcessesBlock) by a
    // try, answering `whileHeld` when another thread holds the chain; elsewhere waiting for it.
    template <typename Walk>
    bool AskEffects(bool whileHeld, Walk&& walk);

protected:
    bool RunsInPlace(IAudioEffect* e);
    bool CollectRate(TAERateState* rate);

public:
    int32_t GetEffectCount() override;
    IAudioEffect* GetEffectAt(int32_t index) override;
    IAudioEffect* FindFirstEff(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEff(int32_t type, uint32_t flags) override;
    IAudioEffect* ReplaceEffect(IAudioEffect* old, IAudioEffect* replacement, bool releaseOld,
                                int32_t ignored = 0) override;
    IAudioEffect* ReplaceEffectWithType(IAudioEffect* old, int32_t type, bool releaseOld,
                                        int32_t ignored = 0) override;
    IAudioEffect* ReplaceEffectAt(int32_t index, int32_t type, bool releaseOld, int32_t ignored = 0) override;
    int32_t InterchangeTwoEffects(IAudioEffect* a, IAudioEffect* b) override;
    int32_t SortToDefaultConfiguration(bool keepRemovedApart, IAudioEffect* target) override;
    // Index of the first configuration entry matching the type id; -1 when none.
    int32_t IndexInDefaultConfiguration(int32_t typeId);

    // copying
    int32_t CopyEffectSettings(IAudioEffect* source, uint32_t flags) override;
    IAudioEffect* Clone(uint32_t flags) override;

    // playback and processing
    TChannelBufferSet* GetChannelBuffers(int32_t count, int32_t bytes);
    int32_t GlobalPlayStart(TAudioEffectSettings* settings) override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart(uint32_t flags) override;
    int32_t LocalPlayStop() override;
    int32_t PropagateSampleFormats(bool relaxed, int32_t input, int32_t output);
    int32_t ResetPositions(int32_t code) override;
    int32_t DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                     TChannelBufferSet* bufferSet, int32_t ignored = 0) override;
    virtual int32_t HandleSubEffectRequest(TAsynchFillRecord* request);
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    // Fill-driven: the chain pulls its input through a fill function (latency and offset schemes
    // included); `relaxed` lets scheme 0x10 alone count.
    bool IsFillDriven(bool relaxed = false);

    // Rebuilds the chain from an effect set: 1, or -3 without a set, -2 when memory runs out.
    int32_t FXSet(const TEffectSet* set);

    // The chunk form: the chain's own parameters, then one LIST "AFXE" per written sub-effect.
    bool SaveToRiff(HMMIO file, int32_t dataParameterMode, int32_t version) override;
    bool LoadFromRiff(HMMIO file, MMCKINFO* list, const uint32_t* header, void* format) override;

    // state blob
    uint32_t* GetStateBlob(int32_t* countOut) override;
    int32_t LoadEffectSpecFromDWORDBuf(const uint32_t* words) override;

    IAudioEffect* GetCalculatingEffect() const { return calculatingEffect; }

protected:
    // Sub-effect creation through the factory, with a copy of the chain's settings (null: none).
    IAudioEffect* CreateSubEffect(int32_t type, bool withSettings);
    // A temporary chain of the same settings; null when it cannot be made.
    CAudioEffChain* NewTemporaryChain();
    // The owner record naming this chain and `sub` (kind 5, payload chain pointer + sub pointer).
    int32_t GiveOwnerCallback(IAudioEffect* sub);
    void StopOwnUserHooks();
    bool IsCompound() { return GetEffectKind() == EFFECT_KIND_COMPOUND; }
    // One search step shared by FindFirstEff and FindNextEff.
    IAudioEffect* Search(int32_t type, uint32_t flags, bool fromCurrent);
    // Creates an effect of the configuration and puts it between its configured neighbours.
    IAudioEffect* InsertConfiguredEffect(int32_t type, uint32_t flags, const char* caller);
    // The direct sub-effects to remove: those not of the listed types, or the unused ones.
    int32_t CollectRemovable(std::vector<IAudioEffect*>& collected, const int32_t* types, int32_t count,
                             bool inactive);

    CMRList<IAudioEffect> effects{false};
    int32_t* defaultConfiguration = nullptr;
    int32_t defaultConfigurationCount = 0;
    IAudioEffect* calculatingEffect = nullptr;
    TChannelBufferSet* channelBuffers = nullptr;
};

template <typename Walk>
bool CAudioEffChain::AskEffects(bool whileHeld, Walk&& walk) {
    if (ProcessesBlock() && !ProcessesOffline()) {
        ChainTakeWalk take(this);
        return take.Held() ? walk() : whileHeld;
    }
    EffectWalkGuard guard(this);
    return walk();
}
