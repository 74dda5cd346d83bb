// Duplicating an effect, taking over another's settings, its state blob of u32 words, and the
// backup that puts a working copy in an effect's place while the saved effect waits aside.
#include "AudioEffects/AudioEffect.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double kFullScale = 2147483648.0; // 2^31: a parameter's whole range

// Puts `replacement` into the owner's slot in place of the effect there, bringing it to the old
// effect's play state; the old effect is stopped and, with `release`, released.
bool ExchangeInSlot(IAudioEffect** slot, IAudioEffect* replacement, bool release) {
    if (!slot || !*slot || !replacement)
        return false;
    IAudioEffect* old = *slot;
    // The settings are copied up front, so the replacement starts with the values the old effect
    // had before any of the stops below.
    TAudioEffectSettings copy = *old->GetSettings();
    old->Lock(0);
    int32_t in = 0, out = 0;
    // Properties 4 and 5 are the input and output format, as Clone uses them. Zero means none is
    // set, and then the replacement keeps its own.
    old->GetProperty(4, &in);
    old->GetProperty(5, &out);
    if (in)
        replacement->SetProperty(4, in);
    if (out)
        replacement->SetProperty(5, out);
    // The flags are read once, so both tests of EFFECT_GLOBAL_PLAYING see the state from before
    // the stops. The replacement is started before the old effect stops. Local play is stopped
    // here but not started on the replacement.
    uint32_t flags = old->GetStateFlags();
    if (flags & EFFECT_GLOBAL_PLAYING)
        replacement->GlobalPlayStart(&copy);
    if (flags & EFFECT_LOCAL_PLAYING)
        old->LocalPlayStop();
    if (flags & EFFECT_GLOBAL_PLAYING)
        old->GlobalPlayStop();
    *slot = replacement;
    // The unlock has to come before the release, which may give up the last reference to the old
    // effect.
    old->Unlock(0);
    if (release)
        old->Release();
    return true;
}

} // namespace

// ---- duplicating ------------------------------------------------------------------------------

IAudioEffect* CAudioEffect::Clone(uint32_t flags) {
    // Without 0x4 the "clone" is this same effect with one more reference, which is how the backup
    // code below takes its references. With 0x4 a second effect is built through the factory and
    // given the state piece by piece.
    EffectLockGuard guard(this, 3);
    // With 0x20 a working copy is settled first. If its backup accepts on cloning, the saved
    // effect is dropped and the copy stands for itself; otherwise a separate effect is forced, so
    // the caller doesn't share one that may still be rolled back.
    if ((flags & 0x20) && backup) {
        if (backup->acceptOnClone)
            RemoveBackupRecord(nullptr, true);
        else
            flags |= 0x4;
    }
    if (!(flags & 0x4)) {
        referenceCount.fetch_add(1);
        return this;
    }
    int32_t type = GetTypeId();
    TAudioEffectSettings copy = settings;
    // User local play is stopped before the state is tested, because an effect in another state
    // than EFFECT_OPENED gives null.
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        StopUserLocal();
    if (GetState() != EFFECT_OPENED || GetEffectKind() == 4)
        return nullptr;
    uint32_t factoryFlags = ((flags & 0x2) ? static_cast<uint32_t>(FACTORY_ALLOW_VIRTUAL) : 0u) |
                            ((copy.playScheme & 0x800) ? static_cast<uint32_t>(FACTORY_DSP_PASS) : 0u);
    IAudioEffect* made = CreateAudioEffect(type, &copy, factoryFlags, host);
    if (!made)
        return nullptr;
    // A virtual effect made in place of the wanted type takes over the type id, so lookups by type
    // still find it.
    if (made->GetTypeId() != type && made->GetEffectKind() == EFFECT_KIND_VIRTUAL)
        made->SetTypeId(type);
    made->SetUserValue(userValue);
    // The copying bit is taken off both effects while values move across and is put back at the
    // end. SetPlayMode below therefore hands over a mode without this effect's bit, and the new
    // effect ends with the bit only if it had it before.
    bool ownCopying = (playMode & PLAYMODE_COPYING) != 0;
    bool madeCopying = made->TestPlayModeBits(PLAYMODE_COPYING);
    playMode &= ~PLAYMODE_COPYING;
    if (madeCopying)
        made->ClearPlayModeBits(PLAYMODE_COPYING, false);
    if (type == EFFECT_TYPE_ECHO)
        Command(1, reinterpret_cast<void*>(static_cast<intptr_t>(GetParameterValueById(3))));
    float lo, hi, def;
    // Matching by index works because both effects were made for the same type. Indexes for which
    // no range is reported are skipped.
    for (int32_t i = 0, n = GetParameterCount(); i < n; ++i)
        if (GetParameterRangeByIndex(i, &lo, &hi, &def) > 0)
            made->SetParameterValueByIndex(i, GetParameterValueByIndex(i), false, false);
    if (auto* target = dynamic_cast<CAudioEffect*>(made); target && dataParameters) {
        LockDataParameters();
        for (CAudioParameterBuffer* b = GetFirstDataParameter(); b; b = GetFollowingDataParameter()) {
            // Buffers are matched by id, and those the new effect lacks are skipped. Each
            // successful lookup by id is paired with one fetch_sub on useCount, here and in
            // CopyDataParametersFrom; keep the two together. An element size of 0 or less is
            // passed as 1.
            if (CAudioParameterBuffer* theirs = target->GetDataParameterById(b->id)) {
                theirs->SetBufferData(b->data, b->dataBytes, 0, b->elementSize > 0 ? b->elementSize : 1,
                                      true);
                theirs->useCount.fetch_sub(1);
            }
        }
        UnlockDataParameters();
    }
    if (inputFormat)
        made->SetProperty(4, inputFormat);
    if (outputFormat)
        made->SetProperty(5, outputFormat);
    // Clearing first makes the result a copy of this effect's capabilities instead of a union with
    // what the factory set. A virtual effect gets one bit more.
    made->ClearCapabilities(made->GetCapabilities());
    made->SetCapabilities(capabilities | (made->GetEffectKind() == EFFECT_KIND_VIRTUAL ? 0x100000u : 0u));
    made->SetPlayMode(playMode, type != EFFECT_TYPE_TEMPO_PITCH_CONTAINER);
    // The flags go one way each: EFFECT_DEFAULT is only added, the other two are only taken away.
    // They come after the parameter and play mode setters, so they have the last word over what
    // those did to the flags.
    if (stateWord & EFFECT_DEFAULT)
        made->SetStateFlags(EFFECT_DEFAULT);
    if (!(stateWord & EFFECT_MODIFIED))
        made->ClearStateFlags(EFFECT_MODIFIED);
    if (!(stateWord & EFFECT_WAS_RESETED))
        made->ClearStateFlags(EFFECT_WAS_RESETED);
    made->SetProperty(1, sampleRate);
    // Property 12 tells whether there is a data buffer. Just its presence carries over, not its
    // contents.
    int32_t hasBuffer = 0;
    made->GetProperty(12, &hasBuffer);
    if (!hasBuffer && dataBuffer)
        made->SetProperty(12, 1);
    if (ownCopying)
        playMode |= PLAYMODE_COPYING;
    if (madeCopying)
        made->SetPlayModeBits(PLAYMODE_COPYING, false);
    return made;
}

// ---- settings copy --------------------------------------------------------------------------------

int32_t CAudioEffect::CopyEffectSettings(IAudioEffect* source, uint32_t flags) {
    if (!source)
        return AE_ERR_NULL;
    // With 0x40, two effects of the same kind may exchange settings although their types differ;
    // the search then goes by the source's type instead of this effect's.
    int32_t type = GetTypeId();
    if ((flags & 0x40) && source->GetEffectKind() == GetEffectKind())
        type = source->GetTypeId();
    // The source may contain other effects, so the settings come from the first match the search
    // finds in it, which need not be the source itself.
    EffectWalkGuard walk(source);
    IAudioEffect* found = source->FindFirstEff(type, FIND_NO_CREATE);
    if (!found)
        return AE_ERR_NO_MATCH;
    EffectLockGuard guard(this, 28);
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        StopUserLocal();
    // Any state but EFFECT_OPENED aborts before a value has changed; the two branches differ only
    // in the log text.
    uint32_t state = GetState();
    if (state != EFFECT_OPENED) {
        if (state == EFFECT_CALC || state == EFFECT_CALC_ASYNCH)
            TraceLog("eror CAudioEffect::CopyEffectSettings() - %s : effect in calc state, aborting\n",
                     GetName());
        else
            TraceLog("error CAudioEffect::CopyEffectSettings()- %s : effect in unknown state, aborting\n",
                     GetName());
        return AE_ERR_FAILED;
    }
    EffectLockGuard theirs(found, 28);
    // Both bits are read before either is cleared, since the effect found can be the source
    // itself.
    bool sourceCopying = source->TestPlayModeBits(PLAYMODE_COPYING);
    bool foundCopying = found->TestPlayModeBits(PLAYMODE_COPYING);
    if (sourceCopying)
        source->ClearPlayModeBits(PLAYMODE_COPYING, false);
    if (foundCopying)
        found->ClearPlayModeBits(PLAYMODE_COPYING, false);
    float lo, hi, def;
    for (int32_t i = 0, n = GetParameterCount(); i < n; ++i)
        if (found->GetParameterRangeByIndex(i, &lo, &hi, &def) > 0)
            SetParameterValueByIndex(i, found->GetParameterValueByIndex(i), false, false);
    // The search can lead back to this effect, for instance when the source is this effect; its
    // data parameters are then left alone.
    if (found != this)
        CopyDataParametersFrom(found, -1);
    ClearCapabilities(capabilities);
    SetCapabilities(found->GetCapabilities());
    SetPlayMode(found->GetPlayMode(), true);
    uint32_t theirFlags = found->GetStateFlags();
    if (theirFlags & EFFECT_DEFAULT)
        SetStateFlags(EFFECT_DEFAULT);
    if (!(theirFlags & EFFECT_MODIFIED))
        ClearStateFlags(EFFECT_MODIFIED);
    int32_t rate = 0, hasBuffer = 0;
    // A rate of 0 or less counts as unknown and leaves this effect's rate as it is.
    found->GetProperty(1, &rate);
    if (rate > 0 && rate != sampleRate)
        SetProperty(1, rate);
    found->GetProperty(12, &hasBuffer);
    if (hasBuffer && !dataBuffer)
        CreateDataBuffer(0);
    if (sourceCopying)
        source->SetPlayModeBits(PLAYMODE_COPYING, false);
    if (foundCopying)
        found->SetPlayModeBits(PLAYMODE_COPYING, false);
    return 0;
}

// Copies one data parameter for a selector of 0 or more, or all of them for a negative one: -10
// starts the walk and -9 continues it. Finding nothing is no error and still returns 0.
int32_t CAudioEffect::CopyDataParametersFrom(IAudioEffect* source, int32_t selector) {
    if (!source)
        return AE_ERR_FAILED;
    LockDataParameters();
    source->LockDataParameters();
    for (int32_t s = selector < 0 ? -10 : selector;; s = -9) {
        // INT32_MIN marks "no parameter": if the call leaves id untouched, the walk is over.
        int32_t bytes = 0, id = INT32_MIN;
        void* data = source->GetNextDataParameter(s, &bytes, 0, &id, nullptr, 0);
        if (id == INT32_MIN)
            break;
        if (CAudioParameterBuffer* mine = GetDataParameterById(id)) {
            mine->SetBufferData(data, bytes, 0, mine->elementSize > 0 ? mine->elementSize : 1, true);
            mine->useCount.fetch_sub(1);
        }
        // The source's parameter is given back only after its bytes were copied, and before the
        // next one is fetched.
        source->ReleaseDataParameter(-8);
        if (selector >= 0)
            break;
    }
    source->UnlockDataParameters();
    UnlockDataParameters();
    return 0;
}

// The pushing counterpart of CopyDataParametersFrom: it locks this effect's parameters alone and
// leaves it to the sink to deal with an id it doesn't have.
int32_t CAudioEffect::CopyDataParametersTo(IAudioEffect* sink) {
    if (!sink)
        return AE_ERR_FAILED;
    LockDataParameters();
    for (CAudioParameterBuffer* b = GetFirstDataParameter(); b; b = GetFollowingDataParameter())
        sink->SetDataParameter(b->id, b->data, b->dataBytes, true);
    UnlockDataParameters();
    return 0;
}

// ---- state blob ---------------------------------------------------------------------------------

void CAudioEffect::FreeStateBlob() {
    // EffectFree is told the size, so stateBlobWords must always describe the block that stateBlob
    // points to.
    if (stateBlob)
        EffectFree(stateBlob, stateBlobWords * static_cast<int32_t>(sizeof(uint32_t)));
    stateBlob = nullptr;
    stateBlobWords = 0;
}

// Builds the words LoadEffectSpecFromDWORDBuf reads: total, type, play mode, parameter count and
// number of pair words, then the id and value pairs, then optionally a byte count and the user
// data rounded up to whole words. Three parameters and 10 user bytes make 6 + 5 + 1 + 3 = 15
// words. The block stays the effect's own and is freed by the next call.
uint32_t* CAudioEffect::GetStateBlob(int32_t* countOut) {
    if (!countOut)
        return nullptr;
    int32_t n = GetParameterCount();
    int32_t userBytes = 0;
    const void* user = GetUserStateData(&userBytes);
    bool withUser = user && userBytes > 0;
    int64_t total =
        2 * static_cast<int64_t>(n) + 5 + (withUser ? 1 + (static_cast<int64_t>(userBytes) + 3) / 4 : 0);
    FreeStateBlob();
    // The size is summed in 64 bits and bounded here, so total * 4 fits the allocator's int32_t.
    // The previous blob is already gone at this point, even if the call fails.
    if (total >= INT32_MAX / 4)
        return nullptr;
    stateBlob = static_cast<uint32_t*>(EffectAlloc(static_cast<int32_t>(total * 4)));
    if (!stateBlob)
        return nullptr;
    stateBlobWords = static_cast<int32_t>(total);
    stateBlob[0] = static_cast<uint32_t>(total);
    stateBlob[1] = static_cast<uint32_t>(GetTypeId());
    stateBlob[2] = GetPlayMode();
    stateBlob[3] = static_cast<uint32_t>(n);
    stateBlob[4] = static_cast<uint32_t>(2 * n);
    // Each pair carries the parameter's own id, so effects whose ids are not 0, 1, 2 ... load back
    // one to one.
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = GetParameterIdByIndex(i);
        float lo = 0, hi = 0, def = 0;
        uint32_t word = 0;
        // The value is stored as its place in the range, scaled to 2^31: 5 in a range of -10 to 10
        // is 0.75, or 1610612736. The top of the range gives 2^31 itself, which needs the unsigned
        // word. Without a usable range the word stays 0.
        if (GetParameterRangeById(id, &lo, &hi, &def) > 0 && hi > lo) {
            double v = std::clamp(static_cast<double>(GetParameterValueById(id)), static_cast<double>(lo),
                                  static_cast<double>(hi));
            word =
                static_cast<uint32_t>(std::llround((v - lo) / (static_cast<double>(hi) - lo) * kFullScale));
        }
        stateBlob[5 + 2 * i] = static_cast<uint32_t>(id);
        stateBlob[6 + 2 * i] = word;
    }
    if (withUser) {
        stateBlob[5 + 2 * n] = static_cast<uint32_t>(userBytes);
        std::memcpy(stateBlob + 6 + 2 * n, user, userBytes);
    }
    *countOut = stateBlobWords;
    return stateBlob;
}

// Loads what GetStateBlob wrote. The buffer must really hold as many words as its first one says,
// because that count bounds the reads that follow. Words of another type or parameter count change
// nothing and return 0. An error found later leaves the play mode and the parameters before it
// already set.
int32_t CAudioEffect::LoadEffectSpecFromDWORDBuf(const uint32_t* words) {
    if (!words)
        return AE_ERR_NULL;
    uint32_t total = words[0];
    if (total < 5)
        return AE_ERR_FAILED;
    uint32_t n = static_cast<uint32_t>(GetParameterCount());
    bool matches = words[3] == n && words[1] == static_cast<uint32_t>(GetTypeId()) &&
                   static_cast<uint64_t>(words[4]) + 5 <= total;
    // Another effect's words describe another effect's state: neither parameters nor user data.
    if (!matches)
        return 0;
    SetPlayMode(words[2], true);
    uint64_t pairWords = words[4];
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t at = 5 + 2 * static_cast<uint64_t>(k);
        // A pair has to fit both the whole blob and its declared pair section; the sums are in 64
        // bits so that they can't wrap.
        if (at + 1 >= total || 2 * static_cast<uint64_t>(k) + 2 > pairWords)
            return AE_ERR_FAILED;
        int32_t id = static_cast<int32_t>(words[at]);
        // The ids must come in this effect's own index order.
        if (id != GetParameterIdByIndex(static_cast<int32_t>(k)))
            return AE_ERR_FAILED;
        float lo, hi, def;
        if (GetParameterRangeById(id, &lo, &hi, &def) > 0) {
            // Words above 2^31 count as the top of the range. The reverse of the example in
            // GetStateBlob: 1610612736 in -10 to 10 gives 5 again.
            double w = std::min(static_cast<double>(words[at + 1]), kFullScale);
            SetParameterValueById(
                id, static_cast<float>(lo + (static_cast<double>(hi) - lo) * w / kFullScale), true, true);
        }
    }
    // A blob that ends with its pairs has no user data. In the 15-word example the byte count is
    // word 11, which leaves (15 - 11 - 1) * 4 = 12 bytes of room for the 10 stored.
    uint64_t user = 5 + 2 * static_cast<uint64_t>(n);
    if (user >= total || words[user] == 0)
        return 0;
    uint64_t size = words[user];
    uint64_t room = (total - user - 1) * 4;
    if (size > room) {
        TraceLog(
            "CAudioEffect::LoadEffectSpecFromDWORDBuf (%s) error: %llu bytes of user data in %llu bytes\n",
            GetName(), static_cast<unsigned long long>(size), static_cast<unsigned long long>(room));
        return AE_ERR_FAILED;
    }
    return SetUserStateData(words + user + 1, static_cast<int32_t>(size), 0);
}

// ---- backup -------------------------------------------------------------------------------------

IAudioEffect* CAudioEffect::Backup(TAudioEffectBackup* record) {
    // Puts a fresh copy in this effect's place and keeps this effect in the record. On success the
    // record belongs to the copy; on null it is still the caller's to free.
    uint32_t state = GetState();
    if (state == EFFECT_CALC || state == EFFECT_CALC_ASYNCH) {
        TraceLog("CAudioEffect::BackupEffect (%s 0x%p) error: effect is in calc state\n", GetName(),
                 static_cast<void*>(this));
        return nullptr;
    }
    IAudioEffect* chain = record->chain;
    // The chain is locked before the effect. RestoreAudioEffectBackup keeps the same order, and
    // reversing it in one of them could deadlock the two.
    if (chain)
        chain->Lock(0);
    Lock(30);
    CAEDataBuffer* taken = nullptr;
    // The buffered preview is detached before Clone, which stops user local play, so that it can
    // move to the working copy below.
    if ((stateWord & EFFECT_USER_LOCAL_STARTED) && dataBuffer && dataBuffer->Preview() > 0) {
        taken = dataBuffer;
        dataBuffer = nullptr;
        taken->RewindPreview();
    }
    IAudioEffect* copy = Clone(0x4);
    auto* working = dynamic_cast<CAudioEffect*>(copy);
    // The backup and buffer fields are reached directly, so another implementation of IAudioEffect
    // can't serve as working copy. The detached buffer then goes back, unless a new one has
    // appeared meanwhile.
    if (!working) {
        if (copy)
            copy->Release();
        if (taken && !dataBuffer)
            dataBuffer = taken;
        else
            delete taken;
        Unlock(30);
        if (chain)
            chain->Unlock(0);
        return nullptr;
    }
    // Flags 0 just add a reference: the saved effect is this one, kept alive after its place has
    // let go of it.
    record->savedEffect = Clone(0);
    int64_t lag = 0;
    if (chain) {
        chain->ReplaceEffect(this, copy, true, 0);
        chain->TakeModified(true);
    } else if (record->location) {
        // The lag is what went in but has not come out yet: 48000 bytes in and 44000 out give
        // 4000. The working copy then starts with 4000 in and 0 out, which keeps the distance. A
        // negative difference counts as 0.
        lag = std::max<int64_t>(0, static_cast<int32_t>(inputBytes - outputBytes));
        if (stateWord & EFFECT_GLOBAL_PLAYING) {
            TAudioEffectSettings s = settings;
            copy->GlobalPlayStart(&s);
        }
        if (stateWord & EFFECT_LOCAL_PLAYING)
            LocalPlayStop();
        if (stateWord & EFFECT_GLOBAL_PLAYING)
            GlobalPlayStop();
        // ExchangeInSlot reads the play flags afresh, after the stops above. It also releases the
        // slot's reference to the old effect; the record's own reference remains.
        ExchangeInSlot(record->location, copy, true);
    }
    working->Lock(30);
    working->backup = record;
    if (taken) {
        // The copy's own buffer is deleted first, since the detached one takes over its pointer.
        delete working->dataBuffer;
        working->dataBuffer = taken;
        working->inputBytes = lag;
        working->outputBytes = 0;
    }
    working->Unlock(30);
    Unlock(30);
    if (chain)
        chain->Unlock(0);
    return copy;
}

// Backs up an effect that sits in a plain slot. The slot's address is kept in the record and later
// compared with the one given for restoring, so the slot should outlive the backup.
IAudioEffect* CAudioEffect::BackupEffect(IAudioEffect** location, bool acceptOnClone) {
    auto* record = new (std::nothrow) TAudioEffectBackup{nullptr, nullptr, location, acceptOnClone};
    if (!record)
        return nullptr;
    IAudioEffect* copy = Backup(record);
    if (!copy)
        delete record;
    return copy;
}

// Backs up an effect inside a chain; null if the chain doesn't contain it. The record holds a
// reference to the chain, so the chain lives at least as long as the backup.
IAudioEffect* CAudioEffect::BackupInChain(IAudioEffect* chain, bool acceptOnClone) {
    if (!chain || chain->GetEffectKind() != EFFECT_KIND_CHAIN)
        return nullptr;
    EffectLockGuard guard(chain, 0);
    EffectWalkGuard walk(chain);
    bool found = false;
    int32_t type = GetTypeId();
    // The type merely narrows the search; the match is by identity, as a chain may hold several
    // effects of one type.
    for (IAudioEffect* e = chain->FindFirstEff(type, FIND_NO_CREATE); e && !found;
         e = chain->FindNextEff(type, FIND_NO_CREATE))
        found = e == this;
    if (!found)
        return nullptr;
    auto* record = new (std::nothrow) TAudioEffectBackup{nullptr, chain->Clone(0), nullptr, acceptOnClone};
    if (!record)
        return nullptr;
    IAudioEffect* copy = Backup(record);
    if (!copy) {
        // Deleting the record releases nothing by itself, so its chain reference is given back
        // first.
        record->chain->Release();
        delete record;
    }
    return copy;
}

// Gives the saved effect, not the working copy: one more reference to it, or with 0x4 a separate
// effect. Null without a backup.
IAudioEffect* CAudioEffect::CloneBackup(uint32_t flags) {
    EffectLockGuard guard(this, 3);
    return (backup && backup->savedEffect) ? backup->savedEffect->Clone(flags) : nullptr;
}

// Puts nothing back: it returns the saved effect with a reference for the caller, and the working
// copy stays in place. CloneBackup takes the same lock again, so the lock has to allow nesting on
// one thread.
IAudioEffect* CAudioEffect::RestoreBackupOfClone() {
    EffectLockGuard guard(this, 3);
    // The extra reference holds this effect during the call. The count is lowered directly, not
    // through Release.
    referenceCount.fetch_add(1);
    IAudioEffect* r = CloneBackup(0);
    referenceCount.fetch_sub(1);
    return r;
}

// Accepts the working copy as it is: the saved effect is given up and can't be restored through
// this backup any more.
int32_t CAudioEffect::RemoveBackup() {
    if (!backup)
        return AE_ERR_FAILED;
    RemoveBackupRecord(nullptr, true);
    return 0;
}

// Frees a backup record. With null it detaches the effect's own record first; a record passed in
// must already be detached, as RestoreAudioEffectBackup does. With inherit, the saved effect's own
// backup moves up to this effect.
void CAudioEffect::RemoveBackupRecord(TAudioEffectBackup* record, bool inherit) {
    if (!record) {
        Lock(3);
        record = backup;
        backup = nullptr;
        Unlock(3);
        if (!record)
            return;
    }
    // Accepting a working copy of a working copy keeps the older backup alive.
    TAudioEffectBackup* older = nullptr;
    // If C is the working copy of B and B that of A, removing C's record leaves C with the backup
    // that holds A. It must be taken from B before B is released.
    if (auto* saved = inherit ? dynamic_cast<CAudioEffect*>(record->savedEffect) : nullptr) {
        saved->Lock(3);
        older = saved->backup;
        saved->backup = nullptr;
        saved->Unlock(3);
    }
    if (record->savedEffect)
        record->savedEffect->Release();
    if (record->chain)
        record->chain->Release();
    delete record;
    Lock(3);
    // Without an older record this sets the backup to null.
    backup = older;
    Unlock(3);
}

// Puts the saved effect back into the given slot, or else into the chain of the record, and gives
// up the working copy. With neither, the saved effect is just handed to the caller. A failed
// exchange returns null and keeps the backup.
IAudioEffect* CAudioEffect::RestoreAudioEffectBackup(IAudioEffect** location) {
    if (!backup || !backup->savedEffect) {
        TraceLog("CAudioEffect::RestoreAudioEffectBackup: failed, effect will not be closed\n");
        return nullptr;
    }
    // The record is detached under a short lock that is dropped again, so that the chain can be
    // locked before the effect.
    Lock(31);
    TAudioEffectBackup* record = backup;
    backup = nullptr;
    Unlock(31);
    IAudioEffect* chain = record->chain;
    if (chain)
        chain->Lock(0);
    Lock(31);
    IAudioEffect* saved = record->savedEffect;
    IAudioEffect* result = nullptr;
    bool failed = false;
    if (location) {
        if (location != record->location)
            TraceLog("CAudioEffect::RestoreAudioEffectBackup: warning - the effect is restored to another "
                     "location\n");
        // This reference is for the slot; the record's own one is released with the record. The
        // exchange doesn't release the working copy, as this effect is still used below and lets
        // go of itself at the end.
        IAudioEffect* back = saved->Clone(0);
        if (ExchangeInSlot(location, back, false)) {
            result = saved;
            if (stateWord & EFFECT_LOCAL_PLAYING)
                LocalPlayStop();
            if (stateWord & EFFECT_GLOBAL_PLAYING)
                GlobalPlayStop();
        } else {
            back->Release();
            failed = true;
        }
    } else if (chain) {
        CAEDataBuffer* taken = nullptr;
        // The buffer is detached before the replacement, so it can follow playback to the saved
        // effect.
        if ((stateWord & EFFECT_USER_LOCAL_STARTED) && dataBuffer) {
            taken = dataBuffer;
            dataBuffer = nullptr;
            taken->RewindPreview();
        }
        IAudioEffect* back = saved->Clone(0);
        if (chain->ReplaceEffect(this, back, false, 0)) {
            result = saved;
        } else {
            back->Release();
            failed = true;
        }
        auto* original = dynamic_cast<CAudioEffect*>(saved);
        // The flag is read after the replacement: only a saved effect that is now playing locally
        // takes the buffer, along with both byte counts unchanged. Otherwise the buffer returns to
        // this effect, or is deleted if there is a new one.
        if (result && original && (original->GetStateFlags() & EFFECT_LOCAL_PLAYING)) {
            original->Lock(31);
            delete original->dataBuffer;
            original->dataBuffer = taken;
            original->inputBytes = inputBytes;
            original->outputBytes = outputBytes;
            original->Unlock(31);
        } else if (taken && !dataBuffer) {
            dataBuffer = taken;
        } else {
            delete taken;
        }
        chain->TakeModified(true);
    } else {
        TraceLog("CAudioEffect::RestoreAudioEffectBackup: no location to restore the original effect\n");
        // Here the caller gets a reference of its own, whereas in the other two cases the
        // reference belongs to the slot or chain.
        result = saved->Clone(0);
    }
    Unlock(31);
    if (chain)
        chain->Unlock(0);
    if (failed) {
        // Nothing changed places: the backup stays as it was.
        Lock(31);
        backup = record;
        Unlock(31);
        TraceLog("CAudioEffect::RestoreAudioEffectBackup: failed, effect will not be closed\n");
        return nullptr;
    }
    // The saved effect is back in its place with its own backup, if it had one.
    RemoveBackupRecord(record, false);
    // The reference the working copy's place held goes with it.
    Release();
    // The Release above may have ended this effect, so nothing but the local result may be used
    // from there on.
    return result;
}
