// The chain as a whole: its duplicate, the settings it takes from another chain, and its state
// blob (u32 words: total, type, play mode, record count, record words, then per sub-effect its
// position word and its own blob).
#include "AudioEffects/AudioEffChain.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

// Returns this same chain when the base class answers with it, and a new chain otherwise. In a new
// chain a compound's parts only receive values, while other chains receive their own copies of the
// sub-effects. A sub-effect that cannot be cloned is left out without failing the whole call.
IAudioEffect* CAudioEffChain::Clone(uint32_t flags) {
    EffectLockGuard guard(this, 3);
    IAudioEffect* base = CAudioEffect::Clone(flags);
    if (!base || base == this)
        return base;
    // A duplicate: it receives duplicates of the sub-effects (a compound already holds its parts).
    flags |= 0x4;
    // Remembers what the new chain already holds before any copy goes in, so that the loop below
    // can tell those effects from the copies it places itself.
    std::set<IAudioEffect*> madeByCopy;
    {
        EffectWalkGuard theirs(base);
        for (IAudioEffect* e = base->FindFirstEff(4, FIND_NO_CREATE); e;
             e = base->FindNextEff(4, FIND_NO_CREATE))
            madeByCopy.insert(e);
    }
    EffectWalkGuard walk(this);
    for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
        if (IsCompound()) {
            IAudioEffect* part = base->FindFirstEff(c->GetTypeId(), 0);
            if (!part)
                continue;
            // Parts are matched by type id and get values and play mode in place, so the compound
            // keeps the part objects it already has.
            for (int32_t i = 0, n = c->GetParameterCount(); i < n; ++i)
                part->SetParameterValueByIndex(i, c->GetParameterValueByIndex(i), false, false);
            part->SetPlayMode(c->GetPlayMode(), true);
            continue;
        }
        IAudioEffect* copy = c->Clone(flags);
        if (!copy)
            continue;
        // Only an effect the new chain made for itself is replaced, never a copy placed before.
        IAudioEffect* existing = nullptr;
        // A virtual effect skips the search and is simply added. For other kinds the search goes
        // by type group, so an effect the new chain made itself gives way to a copy of the same
        // group.
        if (copy->GetEffectKind() != EFFECT_KIND_VIRTUAL) {
            existing = base->FindFirstEff(c->GetTypeId(), FIND_BY_GROUP | FIND_NO_CREATE);
            if (existing && !madeByCopy.count(existing))
                existing = nullptr;
        }
        if (existing) {
            // The pointer must leave the set before the old effect is released. A later copy could
            // be allocated at the same address and would then be taken for one the chain made
            // itself. It also means each such effect is replaced once at most.
            madeByCopy.erase(existing);
            // ReplaceEffect takes over the copy's reference on success. When it answers null the
            // copy still belongs to this method and is released here.
            if (!base->ReplaceEffect(existing, copy, true, 0))
                copy->Release();
        } else {
            base->AddEffect(copy);
        }
    }
    return base;
}

// Merges the source into this chain. The result is assembled in a duplicate of the source, in the
// source's order, and this chain's list is emptied only when that is complete, so a failed
// duplication leaves the list as it was. Effects then move over as the same objects, with Clone(0)
// used for an extra reference.
int32_t CAudioEffChain::CopyEffectSettings(IAudioEffect* source, uint32_t flags) {
    if (!source)
        return AE_ERR_NULL;
    if (source == this)
        return 0;
    // A source of another kind, a compound included, is not an error: nothing is copied and the
    // answer is 0.
    if (source->GetEffectKind() != EFFECT_KIND_CHAIN)
        return 0;
    // Flag 0x1 lets unchanged effects of the source lose against this chain's own. Flag 0x2
    // cancels it, so 0x3 acts as 0x2.
    if ((flags & 0x2) && (flags & 0x1))
        flags &= ~0x1u;
    // With 0x10 only the chain's own parameters are copied and the sub-effects stay untouched.
    // Indexes for which the source reports no range are skipped, and UpdateParameter runs once
    // after the last value.
    if (flags & 0x10) {
        EffectLockGuard theirs(source, 28);
        float lo, hi, def;
        for (int32_t i = 0, n = CAudioEffect::GetParameterCount(); i < n; ++i)
            if (source->GetParameterRangeByIndex(i, &lo, &hi, &def) > 0)
                CAudioEffect::SetParameterValueByIndex(i, source->GetParameterValueByIndex(i), false, false);
        UpdateParameter(-1);
        return 0;
    }
    IAudioEffect* duplicate = source->Clone(4);
    if (!duplicate)
        return AE_ERR_FAILED;
    if (duplicate->GetEffectKind() != EFFECT_KIND_CHAIN) {
        duplicate->Release();
        return AE_ERR_FAILED;
    }
    // Finds this chain's first effect with exactly this type id. The guard saves the list
    // position, because the search moves it.
    auto firstOfType = [this](int32_t type) -> IAudioEffect* {
        EffectWalkGuard walk(this);
        for (IAudioEffect* e = FindFirstEff(0, FIND_NO_CREATE); e; e = FindNextEff(0, FIND_NO_CREATE))
            if (e->GetTypeId() == type)
                return e;
        return nullptr;
    };
    {
        EffectWalkGuard theirs(duplicate);
        // Decide first, change afterwards: the walk does not run over its own edits.
        std::vector<IAudioEffect*> walked;
        for (IAudioEffect* c = duplicate->FindFirstEff(0, FIND_NO_CREATE); c;
             c = duplicate->FindNextEff(0, FIND_NO_CREATE)) {
            // Every listed entry carries one reference, dropped at the end of its decision below.
            // A virtual effect stands for its compound, so several parts of one compound lead to
            // the same pointer; the repeats are released at once and the compound is decided on
            // only once.
            IAudioEffect* standing =
                c->GetEffectKind() == EFFECT_KIND_VIRTUAL ? c->GetCompoundEffect() : c->Clone(0);
            if (!standing)
                continue;
            bool seen = false;
            for (IAudioEffect* w : walked)
                seen = seen || w == standing;
            if (seen)
                standing->Release();
            else
                walked.push_back(standing);
        }
        for (IAudioEffect* c : walked) {
            // Decides whose effect survives for this type. With flags 0x1, a changed plain effect
            // of the source stays in the duplicate, while an unchanged one is replaced by this
            // chain's own if there is one and otherwise removed. Flag 0x8 removes each effect this
            // chain lacks, changed or not.
            IAudioEffect* t = firstOfType(c->GetTypeId());
            bool compound = c->GetEffectKind() == EFFECT_KIND_COMPOUND;
            bool changed = c->TakeModified(false);
            if (!t) {
                if ((flags & 0x8) || ((flags & 0x1) && !changed))
                    duplicate->RemoveEffect(c, true);
            } else if (compound && t->GetEffectKind() == EFFECT_KIND_COMPOUND) {
                // For compounds on both sides this chain's object is kept: it takes over the
                // source's settings, unless 0x4 forbids it, and then stands in the duplicate in
                // place of the copy.
                if (!(flags & 0x4))
                    t->CopyEffectSettings(c, flags);
                if (IAudioEffect* mine = t->Clone(0); mine && !duplicate->ReplaceEffect(c, mine, true, 0))
                    mine->Release();
            } else if (!compound && (flags & 0x1) && !changed) {
                if (IAudioEffect* mine = t->Clone(0); mine && !duplicate->ReplaceEffect(c, mine, true, 0))
                    mine->Release();
            }
            c->Release();
        }
    }
    {
        // The chain's effects the duplicate lacks keep their place among those it has.
        EffectWalkGuard walk(this);
        // A snapshot, since the insertions below look both at an effect and at those that follow
        // it.
        std::vector<IAudioEffect*> mine;
        for (IAudioEffect* x = effects.GetFirst(); x; x = effects.GetNext())
            mine.push_back(x);
        // The duplicate's first effect of a type, or null.
        auto ofType = [duplicate](int32_t type) -> IAudioEffect* {
            EffectWalkGuard theirs(duplicate);
            for (IAudioEffect* d = duplicate->FindFirstEff(4, FIND_NO_CREATE); d;
                 d = duplicate->FindNextEff(4, FIND_NO_CREATE))
                if (d->GetTypeId() == type)
                    return d;
            return nullptr;
        };
        // When this chain is marked modified, the source is asked for its backup. An effect the
        // backup has but the duplicate lacks is then not carried over. Without a backup, each type
        // the duplicate lacks is carried.
        IAudioEffect* savedSource = nullptr;
        if (!(flags & 0x4) && CAudioEffect::TakeModified(false))
            savedSource = source->RestoreBackupOfClone();
        for (size_t i = 0; !(flags & 0x4) && i < mine.size(); ++i) {
            IAudioEffect* x = mine[i];
            if (ofType(x->GetTypeId()))
                continue;
            if (savedSource && savedSource->FindFirstEff(x->GetTypeId(), FIND_NO_CREATE))
                continue;
            // The anchor is the next own effect whose type the duplicate also has, and x goes
            // right before it. With own effects A, X, Y, C and a duplicate of A, C, first X and
            // then Y go before C, giving A, X, Y, C. Without an anchor, x is added the way
            // AddEffect does it.
            IAudioEffect* later = nullptr;
            for (size_t j = i + 1; j < mine.size() && !later; ++j)
                later = ofType(mine[j]->GetTypeId());
            // x is still in this chain, so the duplicate needs a reference of its own;
            // RemoveAllEffects below gives up the chain's.
            x->Clone(0);
            duplicate->AddEffectAtPosition(x, later, later == nullptr);
        }
        if (savedSource)
            savedSource->Release();
    }
    RemoveAllEffects();
    {
        EffectWalkGuard theirs(duplicate);
        // Collected first, then added. Each effect gets a second reference, because releasing the
        // duplicate at the end drops the one it holds.
        std::vector<IAudioEffect*> result;
        for (IAudioEffect* d = duplicate->FindFirstEff(4, FIND_NO_CREATE); d;
             d = duplicate->FindNextEff(4, FIND_NO_CREATE))
            result.push_back(d);
        for (IAudioEffect* d : result) {
            d->Clone(0);
            AddEffect(d);
        }
    }
    duplicate->Release();
    return 0;
}

// ---- state blob ---------------------------------------------------------------------------------

uint32_t* CAudioEffChain::GetStateBlob(int32_t* countOut) {
    if (!countOut)
        return nullptr;
    // Returns a buffer the chain itself keeps in stateBlob, valid until the next FreeStateBlob. If
    // one sub-effect yields no blob the whole call answers null, and countOut is then left
    // unwritten.
    EffectWalkGuard walk(this);
    struct Record {
        IAudioEffect* effect;
        const uint32_t* words;
        int32_t count;
    };
    std::vector<Record> records;
    bool failed = false;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        int32_t n = 0;
        uint32_t* words = e->GetStateBlob(&n);
        if (!words) {
            failed = true;
            break;
        }
        records.push_back({e, words, n});
    }
    int64_t subWords = 0;
    for (const Record& r : records)
        subWords += r.count <= 3 ? 4 : r.count;
    // Five header words, one position word per record, and the records. Sub-blobs of 10 and 3
    // words count as 10 + 4 = 14, so the total is 5 + 2 + 14 = 21, while word 4 holds 14 without
    // the position words.
    int64_t total = 5 + static_cast<int64_t>(records.size()) + subWords;
    FreeStateBlob();
    // The limit keeps total * 4, the size in bytes, within int32_t.
    if (!failed && total < INT32_MAX / 4) {
        stateBlob = static_cast<uint32_t*>(EffectAlloc(static_cast<int32_t>(total * 4)));
        if (stateBlob) {
            stateBlobWords = static_cast<int32_t>(total);
            stateBlob[0] = static_cast<uint32_t>(total);
            stateBlob[1] = static_cast<uint32_t>(GetTypeId());
            stateBlob[2] = GetPlayMode();
            stateBlob[3] = static_cast<uint32_t>(records.size());
            stateBlob[4] = static_cast<uint32_t>(subWords);
            uint32_t* p = stateBlob + 5;
            for (size_t i = 0; i < records.size(); ++i) {
                *p++ = static_cast<uint32_t>(i);
                if (records[i].count <= 3) {
                    // Too short to describe an effect: a placeholder of four words.
                    p[0] = 4;
                    p += 4;
                } else {
                    std::memcpy(p, records[i].words, records[i].count * sizeof(uint32_t));
                    p += records[i].count;
                }
            }
        }
    }
    // The records point into buffers owned by the sub-effects, so these are freed only after the
    // copying, and also when the call has failed.
    for (const Record& r : records)
        r.effect->FreeStateBlob();
    if (!stateBlob)
        return nullptr;
    *countOut = stateBlobWords;
    return stateBlob;
}

namespace {
// Chains nest a few levels in practice; a blob nesting deeper is damaged or hostile and would
// otherwise take the stack with it.
constexpr int32_t kMaxChainNesting = 32;
thread_local int32_t t_loadDepth = 0;

// Counts the loads in progress on this thread; a chain within a chain enters the loader again
// through its sub-effect. The destructor counts down on each return path. Depth 32 still passes,
// the 33rd level is refused.
struct LoadDepth {
    LoadDepth() { ++t_loadDepth; }
    ~LoadDepth() { --t_loadDepth; }
    bool TooDeep() const { return t_loadDepth > kMaxChainNesting; }
};
} // namespace

int32_t CAudioEffChain::LoadEffectSpecFromDWORDBuf(const uint32_t* words) {
    if (!words)
        return AE_ERR_NULL;
    LoadDepth depth;
    if (depth.TooDeep()) {
        TraceLog("CAudioEffChain - LoadEffectSpecFromDWORDBuf: chains nested deeper than %d levels\n",
                 kMaxChainNesting);
        return AE_ERR_FAILED;
    }
    // Word 0 bounds everything read: the header takes five words.
    uint32_t total = words[0];
    // The count is tested first, so word 1 is not read when fewer than five words are announced.
    if (total < 5 || words[1] != static_cast<uint32_t>(GetTypeId()))
        return AE_ERR_FAILED;
    // Applied before the records are read. If a later record fails, the play mode and the
    // sub-effects loaded so far remain in the chain.
    SetPlayMode(words[2], true);
    uint32_t wanted = words[3];
    // The records end where word 4 says, counted with the position words already read, so the
    // reader stops exactly behind what GetStateBlob wrote.
    uint64_t recordWords = words[4];
    uint32_t read = 0;
    int32_t result = 0;
    uint64_t at = 5;
    while (read < wanted) {
        // Example with word 4 = 14 and records of 10 and 4 words: the first position word is at 5
        // and the next at 16, and reading ends at 21, which equals 5 + 14 + 2. If word 3 asked for
        // a third record, the loop would stop here and the load would fail.
        if (at >= total || at >= 5 + recordWords + read)
            break;
        uint64_t record = at + 1;
        // Both the length and the type word must lie within the total before they are read.
        if (record + 2 > total) {
            result = AE_ERR_FAILED;
            break;
        }
        uint32_t length = words[record];
        if (length < 4 || record + length > total) {
            result = AE_ERR_FAILED;
            break;
        }
        int32_t type = static_cast<int32_t>(words[record + 1]);
        // A placeholder creates nothing but still counts as read, otherwise the check after the
        // loop would report a failure.
        bool placeholder = length == 4 && type == 0;
        if (!placeholder) {
            IAudioEffect* sub = nullptr;
            bool made = false;
            // A compound loads into the part it already has and keeps ownership of it. Other
            // chains create the effect, so `made` marks the reference that must end up either in
            // the chain or released.
            if (IsCompound()) {
                sub = FindFirstEff(type, FIND_NO_CREATE);
            } else {
                sub = CreateAudioEffect(type, nullptr, 0, GetHost());
                made = sub != nullptr;
            }
            if (!sub) {
                result = AE_ERR_FAILED;
                break;
            }
            result = sub->LoadEffectSpecFromDWORDBuf(words + record);
            if (made) {
                if (result >= 0)
                    AddEffect(sub);
                else
                    sub->Release();
            }
            if (result < 0)
                break;
        }
        ++read;
        at = record + length;
    }
    // Each failure leaves the loop before the record is counted, so they all end here with
    // AE_ERR_FAILED, whatever code the sub-effect gave. Past this point the result is that of the
    // last loaded sub-effect, or 0 if none was loaded.
    if (read < wanted) {
        TraceLog("CAudioEffChain - LoadEffectSpecFromDWORDBuf: parameter buffer corrupt\n");
        return AE_ERR_FAILED;
    }
    return result;
}

// ---- effect sets of older project files -----------------------------------------------------------

void FreeEffectSet(TEffectSet* set) {
    if (!set)
        return;
    // A set without entries skips the loop. With the pointer and count cleared afterwards, a
    // second call finds nothing left to free.
    for (uint32_t i = 0; set->entries && i < set->count; ++i)
        delete[] set->entries[i].pairs;
    delete[] set->entries;
    set->entries = nullptr;
    set->count = 0;
}

// Each range maps a run of ids onto a run of types with a constant offset. Id 18 lies in 16 to 32,
// which starts at type 39, so it gives 39 + 2 = 41, the echo.
int32_t LegacyEffectType(int32_t id) {
    struct Range {
        int32_t first, last, type;
    };
    static constexpr Range ranges[] = {
        {1, 3, 1},     {4, 4, 10},    {5, 15, 20},   {16, 32, 39},  {33, 41, 59},
        {42, 58, 79},  {59, 59, 99},  {60, 60, 101}, {61, 68, 120}, {69, 69, 139},
        {70, 71, 190}, {72, 79, 140}, {80, 80, 169}, {81, 82, 171}, {83, 83, 192},
    };
    for (const Range& r : ranges)
        if (id >= r.first && id <= r.last)
            return r.type + (id - r.first);
    return 0;
}

namespace {

// The scale is a double because a float cannot hold all 32 bits of a value. 0x80000000 gives 0.5,
// and the largest value stays just below 1, so the upper end of a range is approached but not
// quite met before rounding.
constexpr double kWordScale = 1.0 / 4294967296.0; // a stored value spans the whole 32-bit range

// 0x10000007 gives id 7 wherever the pair stands, whereas 7 without bit 28 is ignored and the
// pair's position serves as the id.
int32_t PairId(const TEffectSetPair& p, uint32_t position) {
    return (p.parameter & 0x10000000u) ? static_cast<int32_t>(p.parameter & 0x0FFFFFFFu)
                                       : static_cast<int32_t>(position);
}

} // namespace

int32_t CAudioEffChain::FXSet(const TEffectSet* set) {
    if (!set)
        return AE_ERR_NULL;
    EffectWalkGuard walk(this);
    // The old effects go first, so a failure further down leaves the chain empty. RemoveHead hands
    // over the chain's reference, which is released here.
    while (IAudioEffect* e = effects.RemoveHead())
        e->Release();
    // The trailing parentheses set every slot to null, which is how the last loop recognizes a
    // place that got no effect.
    std::unique_ptr<IAudioEffect*[]> slots(new (std::nothrow) IAudioEffect*[set->count]());
    if (set->count && (!slots || !set->entries))
        return AE_ERR_FAILED;
    for (uint32_t i = 0; i < set->count; ++i) {
        const TEffectSetEntry& entry = set->entries[i];
        if (entry.position >= set->count) {
            TraceLog("error in FXSet\n");
            continue;
        }
        IAudioEffect* e =
            CreateAudioEffect(LegacyEffectType(static_cast<int32_t>(entry.storedId)), nullptr, 0, GetHost());
        if (!e)
            continue;
        const TEffectSetPair* pairs = entry.pairs;
        uint32_t n = pairs ? entry.parameterCount : 0;
        float lo, hi, def;
        if (e->GetTypeId() == EFFECT_TYPE_ECHO) {
            // The echo's range set comes first: it decides the ranges of the other values.
            for (uint32_t j = 0; j < n; ++j) {
                // Only the first pair with id 3 and a valid range counts. For a range of 0 to 10,
                // a stored 0x80000000 selects set 5.
                if (PairId(pairs[j], j) != 3 || e->GetParameterRangeById(3, &lo, &hi, &def) <= 0)
                    continue;
                int32_t rangeSet =
                    RoundToInt(lo + pairs[j].value * kWordScale * (static_cast<double>(hi) - lo), 0.5);
                if (rangeSet >= 0 && rangeSet <= 10)
                    e->Command(1, reinterpret_cast<void*>(static_cast<intptr_t>(rangeSet)));
                break;
            }
        }
        e->SetPlayMode(entry.playMode, true);
        for (uint32_t j = 0; j < n; ++j) {
            int32_t id = PairId(pairs[j], j);
            // Ids for which the effect reports no range are skipped. Others are placed linearly:
            // for a range of -20 to 20, 0x40000000 is a quarter of the way and gives -10.
            if (e->GetParameterRangeById(id, &lo, &hi, &def) > 0)
                e->SetParameterValueById(
                    id, static_cast<float>(lo + pairs[j].value * kWordScale * (static_cast<double>(hi) - lo)),
                    true, true);
        }
        slots[i] = e;
    }
    for (uint32_t i = 0; i < set->count; ++i) {
        // An empty place keeps its position with an effect that does nothing.
        IAudioEffect* e = slots[i] ? slots[i] : CreateAudioEffect(3, nullptr, 0, GetHost());
        if (e)
            AddEffect(e);
    }
    SetStateFlags(EFFECT_MODIFIED);
    // An empty set also arrives here: the chain is then empty, marked modified, and the answer is
    // 1.
    return 1;
}
