// The chain's structure: membership, search, order and the default configuration.
#include "AudioEffects/AudioEffChain.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectTypeGroups.h"
#include "AudioEffects/FillRecords.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Keeps an ordered list of effects and lets outside calls search, extend, thin out, swap and sort
// it while the chain may be playing. Changes funnel into AddEffectAtPosition, RemoveEffect and
// ReplaceEffect, which work under the chain's lock, mark the chain as modified and keep running
// state in step with the list. Walks share one list cursor, so nested walks save and restore its
// position. An optional default configuration, an array of type numbers, drives creation on demand
// during a search, the choice of what to drop, and the sort order. The list owns one reference to
// each effect it holds.
IAudioEffect* BuildAudioEffChain(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CAudioEffChain(0, 3, s);
}

bool RegisterEffectChainClass() {
    return RegisterAudioEffectClass(EFFECT_TYPE_CHAIN, BuildAudioEffChain);
}

namespace {
// The constant exists for its initializer: the registration runs as a side effect of static
// initialization, before the chain type is first asked of the factory by ordinary code.
const bool g_chainClassRegistered = RegisterEffectChainClass();
} // namespace

CAudioEffChain::CAudioEffChain(uint32_t mode, uint32_t caps, const TAudioEffectSettings* s)
    : CAudioEffect(mode, caps, s) {
    typeId = EFFECT_TYPE_CHAIN;
}

CAudioEffChain::~CAudioEffChain() {
    // The last Release emptied the list; an effect left over (a chain deleted without it) is let go.
    while (IAudioEffect* e = effects.RemoveHead())
        e->Release();
    delete[] defaultConfiguration;
    if (channelBuffers) {
        FreeOwnedBuffers(channelBuffers);
        delete channelBuffers;
    }
}

// The last reference is recognised before the base class drops it, so the sub-effects are let go
// while the chain is still a complete object and can stop its hooks and set its flags. With more
// than one reference left, the list stays as it is.
int32_t CAudioEffChain::Release(int32_t ignored) {
    if (referenceCount.load() == 1) {
        Lock(2);
        RemoveAllEffects();
        Unlock(2);
    }
    return CAudioEffect::Release(ignored);
}

// Without settings the factory gets a null pointer; with them it gets a local copy of the chain's
// own. The extra playScheme bit is set on that copy, so the chain's settings stay unchanged.
IAudioEffect* CAudioEffChain::CreateSubEffect(int32_t type, bool withSettings) {
    if (!withSettings)
        return CreateAudioEffect(type, nullptr, 0, GetHost());
    TAudioEffectSettings copy = settings;
    if (capabilities & 0x20000)
        copy.playScheme |= 0x800;
    return CreateAudioEffect(type, &copy, 0, GetHost());
}

void CAudioEffChain::StopOwnUserHooks() {
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        StopUserLocal();
    if (stateWord & EFFECT_USER_GLOBAL_STARTED)
        StopUserGlobal();
}

// ---- locking and plain queries ------------------------------------------------------------------

bool CAudioEffChain::LockEffects() {
    // The position is pushed only once the lock is held, because the cursor belongs to whoever
    // holds the lock. UnlockEffects undoes both in the opposite order, so each call needs its
    // matching partner.
    Lock(0);
    effects.PushPosition();
    return true;
}

bool CAudioEffChain::UnlockEffects() {
    effects.PopPosition();
    Unlock(0);
    return false;
}

// Offline processing may wait and takes the ordinary lock. Otherwise both locks are only tried,
// and a false result means that nothing is held and the caller must not walk the list or call
// LeaveTakenEffects.
bool CAudioEffChain::TakeEffects() {
    if (ProcessesOffline())
        return LockEffects();
    if (!TakeLock())
        return false;
    // The list's own lock stays held for the walk, so its getters only nest in it.
    if (!effects.TryLock()) {
        // The chain's lock was already taken at this point; it has to be given back, or the failed
        // attempt would leave it held with no one to release it.
        LeaveTaken();
        return false;
    }
    effects.PushPosition();
    return true;
}

void CAudioEffChain::LeaveTakenEffects() {
    // The same question as in TakeEffects picks the matching way out, so the answer must not
    // change between the two calls. The saved position is restored before the locks go.
    if (ProcessesOffline()) {
        UnlockEffects();
        return;
    }
    effects.PopPosition();
    effects.UnlockTried();
    LeaveTaken();
}

ChainTakeWalk::ChainTakeWalk(CAudioEffChain* chain) : m_chain(chain), m_held(chain->TakeEffects()) {}

ChainTakeWalk::~ChainTakeWalk() {
    // The destructor leaves only what the constructor managed to take; after a failed attempt
    // there is no saved position to pop and no lock to give back.
    if (m_held)
        m_chain->LeaveTakenEffects();
}

int32_t CAudioEffChain::GetEffectCount() {
    EffectWalkGuard walk(this);
    return effects.Count();
}

// Counts from zero and yields null for a negative index or one past the end. No reference is added
// for the caller, so the pointer is good only as long as something else keeps the effect alive.
IAudioEffect* CAudioEffChain::GetEffectAt(int32_t index) {
    if (index < 0)
        return nullptr;
    EffectWalkGuard walk(this);
    IAudioEffect* e = effects.GetFirst();
    for (int32_t i = 0; e && i < index; ++i)
        e = effects.GetNext();
    return e;
}

// ---- default configuration --------------------------------------------------------------------

int32_t CAudioEffChain::SetDefaultConfiguration(const int32_t* entries, int32_t count) {
    EffectLockGuard guard(this, 0);
    // The old configuration goes before the arguments are checked. A null array or a count of zero
    // or less therefore clears the configuration, although the call reports AE_ERR_RANGE.
    delete[] defaultConfiguration;
    defaultConfiguration = nullptr;
    defaultConfigurationCount = 0;
    if (!entries || count <= 0)
        return AE_ERR_RANGE;
    defaultConfiguration = new (std::nothrow) int32_t[count];
    if (!defaultConfiguration)
        return AE_ERR_FAILED;
    std::memcpy(defaultConfiguration, entries, count * sizeof(int32_t));
    // The count is set only after the array exists and is filled; after a failed allocation it
    // stays 0 and agrees with the null pointer.
    defaultConfigurationCount = count;
    return 0;
}

// The result is the full number of entries, not the number copied. With 5 entries and a maximum of
// 3, three are copied and 5 is returned; a null buffer with maximum 0 just asks for the size.
int32_t CAudioEffChain::GetDefaultConfiguration(int32_t* buffer, int32_t maximum) {
    EffectLockGuard guard(this, 0);
    if (buffer && maximum > 0)
        std::memcpy(buffer, defaultConfiguration,
                    std::min(maximum, defaultConfigurationCount) * sizeof(int32_t));
    return defaultConfigurationCount;
}

// Entries are compared by group through MatchesEffectType, and the first match wins. Without a
// configuration the result is -1, the same as for an unlisted type. It takes no lock itself.
int32_t CAudioEffChain::IndexInDefaultConfiguration(int32_t type) {
    for (int32_t i = 0; defaultConfiguration && i < defaultConfigurationCount; ++i)
        if (MatchesEffectType(type, defaultConfiguration[i]))
            return i;
    return -1;
}

// ---- search -------------------------------------------------------------------------------------

namespace {

// Applies the flags that concern the effect itself; the matching of types is done by the caller
// beforehand.
bool Accepted(IAudioEffect* candidate, uint32_t flags) {
    if ((flags & FIND_SKIP_MODIFYING) && candidate->TestCapabilities(CAP_MODIFIES))
        return false;
    if ((flags & FIND_SWITCHED_ON) && !candidate->IsSwitchedOn())
        return false;
    return true;
}

bool IsChainKind(IAudioEffect* e) {
    int32_t k = e->GetEffectKind();
    return k == EFFECT_KIND_CHAIN || k == EFFECT_KIND_COMPOUND;
}

} // namespace

IAudioEffect* CAudioEffChain::InsertConfiguredEffect(int32_t type, uint32_t flags, const char* caller) {
    // The neighbours the configuration order implies: the last effect configured before the
    // type and the first configured after it.
    int32_t index = IndexInDefaultConfiguration(type);
    IAudioEffect *lower = nullptr, *upper = nullptr;
    {
        EffectWalkGuard walk(this);
        for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
            // Say the configuration is A, B, C and the chain holds A and C. For B the index is 1,
            // A (0) becomes lower and C (2) becomes upper, so B goes in front of C. With A alone
            // it goes to the tail, and in an empty chain to the head. An unlisted effect has index
            // -1 and so counts as lower.
            int32_t own = IndexInDefaultConfiguration(c->GetTypeId());
            if (own < index)
                lower = c;
            else if (own > index && !upper)
                upper = c;
        }
    }
    IAudioEffect* made = CreateSubEffect(type, true);
    if (!made)
        return nullptr;
    // The capability can be asked only of a finished effect, so an unwanted one is created first
    // and then dropped before it ever enters the list.
    if ((flags & FIND_SKIP_MODIFYING) && made->TestCapabilities(CAP_MODIFIES)) {
        made->Release();
        return nullptr;
    }
    // The insertion takes over the factory's reference; this one keeps the effect for the trace.
    made->Clone(0);
    int32_t r = upper ? AddEffectAtPosition(made, upper, false)
                      : AddEffectAtPosition(made, nullptr, lower != nullptr);
    if (r < 0) {
        TraceLog("CAudioEffChain::%s failed to add effect %s 0x%08x\n", caller, made->GetName(),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
        // A failed insertion has already released the factory's reference, so this releases only
        // the extra one from Clone, which kept the name readable for the trace.
        made->Release();
        return nullptr;
    }
    // The chain holds it now; the search hands out no reference.
    made->Release();
    // The cursor stands on the new effect, so that a following FindNextEff goes on behind it.
    for (IAudioEffect* c = effects.GetFirst(); c && c != made; c = effects.GetNext()) {
    }
    return made;
}

// Runs on the list's shared cursor and leaves it on the entry where the search ended, which is
// where the next FindNextEff resumes. Type 4 stands for any entry: it returns the first or next
// one directly, without testing the flags.
IAudioEffect* CAudioEffChain::Search(int32_t type, uint32_t flags, bool fromCurrent) {
    bool create = false;
    // Only a type listed in the default configuration can be created by a search, and either of
    // these two flags prevents it. A listed type is also matched by group, which confines the
    // search to this chain's own entries, since the group branch does not descend into sub-chains.
    if (!(flags & (FIND_SWITCHED_ON | FIND_NO_CREATE))) {
        int32_t index = IndexInDefaultConfiguration(type);
        if (index >= 0) {
            flags |= FIND_BY_GROUP;
            create = true;
        }
    }
    IAudioEffect* c;
    if (fromCurrent) {
        // A null cursor means that the walk has already run off the end; returning null here keeps
        // a FindNextEff loop from starting over.
        IAudioEffect* current = effects.GetCurrent();
        if (!current)
            return nullptr;
        // A later search creates nothing once the walk reached the type's place in the configuration
        // or went past it, so that repeated FindNextEff calls never add one effect after another.
        if (create && IndexInDefaultConfiguration(current->GetTypeId()) >= IndexInDefaultConfiguration(type))
            create = false;
        // An earlier hit may have come from inside the current sub-chain, whose own cursor still
        // marks it. That sub-chain is asked for its next match before this chain's cursor moves
        // on.
        if (IsChainKind(current) && type != 4 && type != EFFECT_TYPE_CHAIN && !(flags & FIND_BY_GROUP)) {
            IAudioEffect* inner = current->FindNextEff(type, flags);
            if (inner && Accepted(inner, flags))
                return inner;
        }
        c = effects.GetNext();
        if (type == 4)
            return c;
    } else {
        c = effects.GetFirst();
        if (type == 4)
            return c;
    }
    for (; c; c = effects.GetNext()) {
        IAudioEffect* candidate = nullptr;
        if (flags & FIND_BY_GROUP) {
            if (MatchesEffectType(c->GetTypeId(), type))
                candidate = c;
        } else if (c->GetTypeId() == type) {
            candidate = c;
        } else {
            // Depth-first into sub-chains; a plain effect answers itself when its type matches.
            candidate = c->FindFirstEff(type, flags);
        }
        if (candidate && Accepted(candidate, flags))
            return candidate;
    }
    // Reached only when the walk found no acceptable entry. The caller's name is passed along just
    // for the trace text.
    if (create)
        return InsertConfiguredEffect(type, flags, fromCurrent ? "FindNextEff" : "FindFirstEff");
    return nullptr;
}

IAudioEffect* CAudioEffChain::FindFirstEff(int32_t type, uint32_t flags) {
    EffectLockGuard guard(this, 0);
    return Search(type, flags, false);
}

IAudioEffect* CAudioEffChain::FindNextEff(int32_t type, uint32_t flags) {
    EffectLockGuard guard(this, 0);
    return Search(type, flags, true);
}

// ---- adding -------------------------------------------------------------------------------------

int32_t CAudioEffChain::AddEffectOfType(int32_t type, IAudioEffect* reference, bool after) {
    IAudioEffect* made = CreateSubEffect(type, true);
    if (!made)
        return AE_ERR_FAILED;
    // No release is needed here on failure, because AddEffectAtPosition takes over the reference
    // to a non-null effect whatever the outcome.
    return AddEffectAtPosition(made, reference, after);
}

namespace {

// Kind 4 is used in this code for the input format and 5 for the output format. The value stays 0
// when GetProperty writes nothing.
int32_t FormatOf(IAudioEffect* e, int32_t kind) {
    int32_t v = 0;
    e->GetProperty(kind, &v);
    return v;
}

// Whether `reference` is a place for an effect of kind `newKind` in a chain of kind `chainKind`.
bool ReferenceFits(IAudioEffect* reference, int32_t chainKind, int32_t newKind) {
    if (reference->GetTypeId() == EFFECT_TYPE_TEMPO_PITCH_CONTAINER && newKind == EFFECT_KIND_PLAIN)
        return true;
    switch (reference->GetEffectKind()) {
    case EFFECT_KIND_VIRTUAL:
        return chainKind == EFFECT_KIND_COMPOUND;
    case EFFECT_KIND_COMPOUND:
        return newKind == EFFECT_KIND_PLAIN || newKind == EFFECT_KIND_CHAIN ||
               newKind == EFFECT_KIND_COMPOUND;
    default:
        return chainKind == EFFECT_KIND_CHAIN || newKind == EFFECT_KIND_COMPOUND;
    }
}

bool KindFits(int32_t chainKind, int32_t newKind) {
    if (chainKind == EFFECT_KIND_COMPOUND)
        return newKind == EFFECT_KIND_VIRTUAL;
    return newKind == EFFECT_KIND_PLAIN || newKind == EFFECT_KIND_CHAIN || newKind == EFFECT_KIND_COMPOUND;
}

} // namespace

// Takes over the caller's reference to the effect, on failure too, so the caller must not release
// it afterwards. Without a usable reference effect, the new one goes to the tail or the head
// depending on `after`.
int32_t CAudioEffChain::AddEffectAtPosition(IAudioEffect* effect, IAudioEffect* reference, bool after) {
    if (!effect)
        return AE_ERR_FAILED;
    IAudioEffect* ref = nullptr;
    // The list holds a compound and not its parts, so a part given as reference is exchanged for
    // its compound. Either way this is a reference of its own, which must be released on each way
    // out.
    if (reference)
        ref = reference->GetEffectKind() == EFFECT_KIND_VIRTUAL ? reference->GetCompoundEffect()
                                                                : reference->Clone(0);
    EffectLockGuard guard(this, 0);
    // The chain's own formats are read before anything changes; they serve as the defaults for an
    // effect that ends up with no neighbour on one side.
    int32_t chainIn = FormatOf(this, 4), chainOut = FormatOf(this, 5);
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        StopUserLocal();
    int32_t chainKind = GetEffectKind();

    if (effect->GetEffectKind() == EFFECT_KIND_VIRTUAL && chainKind != EFFECT_KIND_COMPOUND) {
        // A part of a compound goes to its compound: offered to the compounds here first, else the
        // compound itself stands in for it.
        {
            EffectWalkGuard walk(this);
            for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
                if (c->GetEffectKind() == EFFECT_KIND_COMPOUND &&
                    c->AddEffectAtPosition(effect, reference, after) == 0) {
                    if (ref)
                        ref->Release();
                    SetStateFlags(EFFECT_MODIFIED);
                    return 0;
                }
            }
        }
        IAudioEffect* compound = effect->GetCompoundEffect();
        effect->Release();
        if (!compound) {
            if (ref)
                ref->Release();
            return AE_ERR_FAILED;
        }
        // From here on the compound is the effect being added: the reference to the part has been
        // given up, and the one from GetCompoundEffect takes its place.
        effect = compound;
    }
    int32_t newKind = effect->GetEffectKind();

    if (chainKind == EFFECT_KIND_COMPOUND || newKind == EFFECT_KIND_VIRTUAL || newKind == EFFECT_KIND_CHAIN) {
        // The very same object is never held twice: an earlier occurrence goes first.
        EffectWalkGuard walk(this);
        for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
            if (c == effect) {
                effects.RemoveCurrent();
                // This drops the reference that belonged to the list entry. The caller's own
                // reference keeps the object alive until it is inserted again.
                effect->Release();
                break;
            }
        }
    }

    EffectWalkGuard walk(this);
    bool found = false;
    IAudioEffect* lastVisited = nullptr;
    if (ref) {
        for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
            // When the reference is not found or does not fit, the loop runs to the end and this
            // is the last entry of the list, which is just the one that will stand in front of an
            // effect added at the tail.
            lastVisited = c;
            if (c == ref) {
                if (ReferenceFits(ref, chainKind, newKind)) {
                    found = true;
                    break;
                }
                continue;
            }
        }
    }
    // Counted after a repeated entry was taken out, so that growth by one proves the insertion.
    // With 3 entries of which one was removed, this is 2 and success shows as 3.
    int32_t before = effects.Count();
    bool placed = false;
    IAudioEffect* previous = nullptr; // the sub-effect in front of the insertion point
    if (found && KindFits(chainKind, newKind)) {
        if (after) {
            previous = ref;
            // Insertion in front of the reference is done by stepping back and inserting behind
            // the previous entry. For X, R and a new E before R, the cursor moves to X and the
            // list becomes X, E, R; if R comes first there is no previous entry and E becomes the
            // head.
            effects.InsertAfterCurrent(effect);
        } else if ((previous = effects.GetPrev()) != nullptr) {
            effects.InsertAfterCurrent(effect);
        } else {
            effects.AddHead(effect);
        }
        placed = effects.Count() == before + 1;
    }
    // Catches a reference that is absent or of an unfitting kind as well as an insertion that did
    // not take, and falls back to an end of the list.
    if (!placed) {
        if (after) {
            previous = effects.GetLast();
            effects.AddTail(effect);
        } else {
            previous = nullptr;
            effects.AddHead(effect);
        }
    }
    bool inserted = effects.Count() == before + 1;
    int32_t result = inserted ? 0 : AE_ERR_FAILED;

    if (inserted) {
        // The neighbours give the formats: the output of the one in front, the input of the one behind.
        int32_t in = chainIn;
        // With A, E, B and E added behind A, E gets A's output format as its input and B's input
        // format as its output. At the tail there is no next entry, and the chain's own output
        // format remains.
        if (ref && after && lastVisited)
            in = FormatOf(lastVisited, 5);
        else if (ref && !after && previous)
            in = FormatOf(previous, 5);
        int32_t out = chainOut;
        for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
            if (c == effect) {
                if (IAudioEffect* next = effects.GetNext())
                    out = FormatOf(next, 4);
                break;
            }
        }
        bool isVirtual = newKind == EFFECT_KIND_VIRTUAL;
        // A chain already playing must bring the newcomer to its own state: first the global
        // start, then the local one, and the second only if the first succeeded. A failure to
        // derive the settings counts as a failed start and takes the effect out again.
        if ((stateWord & EFFECT_GLOBAL_PLAYING) && !isVirtual) {
            TAudioEffectSettings derived;
            int32_t d = DeriveSubEffectSettings(this, &derived, nullptr);
            effect->SetProperty(4, in);
            effect->SetProperty(5, out);
            result = d < 0 ? d : effect->GlobalPlayStart(&derived);
        }
        if (result >= 0 && (stateWord & EFFECT_LOCAL_PLAYING)) {
            effect->SetProperty(4, in);
            effect->SetProperty(5, out);
            uint32_t scheme = effect->GetSettings()->playScheme & SCHEME_MASK;
            if (scheme != SCHEME_SYNCH) {
                if (scheme == SCHEME_ASYNCH) {
                    if (IsFillDriven())
                        GiveOwnerCallback(effect);
                } else if (scheme != SCHEME_LATENCY && scheme != SCHEME_OFFSET) {
                    // A scheme outside the known ones is only traced; the local start below is
                    // still tried and alone decides the result.
                    TraceLog("CAudioEffChain::AddEffectAtPosition error: wrong play mode of sub effect\n");
                }
            }
            result = effect->LocalPlayStart(0);
        }
        if (result < 0) {
            // Taken out again. The chain took the caller's reference in every case, so it lets go.
            for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext())
                if (c == effect) {
                    effects.RemoveCurrent();
                    break;
                }
            effect->Release();
        }
    } else {
        effect->Release();
    }
    if (ref)
        ref->Release();
    SetStateFlags(EFFECT_MODIFIED);
    return result;
}

// ---- removing -----------------------------------------------------------------------------------

int32_t CAudioEffChain::RemoveEffect(IAudioEffect* effect, bool release) {
    if (!effect)
        return AE_ERR_RANGE;
    EffectLockGuard guard(this, 0);
    EffectWalkGuard walk(this);
    // A caller's walk may already stand on the effect; the search from the head is then skipped
    // and exactly that entry is removed.
    bool found = effects.GetCurrent() == effect;
    for (IAudioEffect* c = found ? nullptr : effects.GetFirst(); c; c = effects.GetNext())
        if (c == effect) {
            found = true;
            break;
        }
    if (!found)
        return AE_ERR_NO_MATCH;
    StopOwnUserHooks();
    effects.RemoveCurrent();
    if (effect == calculatingEffect) {
        TraceLog(
            "CAudioEffChain::RemoveEffect warning: an effect is going to be removed during the calculation "
            "process\n");
        // The pointer is cleared before the release, since the effect may be destroyed by it and
        // the pointer would then refer to a dead object.
        calculatingEffect = nullptr;
    }
    if (release)
        effect->Release();
    SetStateFlags(EFFECT_MODIFIED);
    return 0;
}

int32_t CAudioEffChain::RemoveEffectsOfTypes(const int32_t* types, int32_t count, bool release) {
    if (!types)
        return AE_ERR_RANGE;
    EffectLockGuard guard(this, 0);
    // Takes out at most one effect per array entry, the first that the search finds.
    // FIND_NO_CREATE matters here: without it, the search could create a configured effect just to
    // have it removed.
    for (int32_t i = 0; i < count; ++i)
        if (IAudioEffect* e = FindFirstEff(types[i], FIND_NO_CREATE))
            RemoveEffect(e, release);
    return 0;
}

int32_t CAudioEffChain::RemoveAllEffects() {
    EffectLockGuard guard(this, 0);
    // The user hooks are stopped while the effects are still in the list, before the first of them
    // is released.
    StopOwnUserHooks();
    EffectWalkGuard walk(this);
    while (IAudioEffect* e = effects.RemoveHead()) {
        if (e == calculatingEffect) {
            TraceLog("CAudioEffChain::RemoveEffect warning: an effect is going to be removed during the "
                     "calculation process\n");
            calculatingEffect = nullptr;
        }
        e->Release();
    }
    SetStateFlags(EFFECT_MODIFIED);
    return 0;
}

namespace {

// `exact` compares type numbers one to one; otherwise a type also counts as listed when it belongs
// to the group of an entry.
bool Listed(int32_t type, const int32_t* types, int32_t count, bool exact) {
    for (int32_t i = 0; i < count; ++i)
        if (exact ? type == types[i] : MatchesEffectType(type, types[i]))
            return true;
    return false;
}

// Whether an effect counts as unused: switched off, reset and not changed since.
bool Unused(IAudioEffect* e) {
    return !e->IsActive(true) && e->TakeWasReset(true) && !e->TakeModified(true);
}

} // namespace

// Only gathers candidates from this chain and leaves their removal to the caller, because removing
// entries here would move the cursor under the running walk. Sub-chains, however, are already
// thinned out during the gathering and are themselves collected once they are empty.
int32_t CAudioEffChain::CollectRemovable(std::vector<IAudioEffect*>& collected, const int32_t* types,
                                         int32_t count, bool inactive) {
    EffectWalkGuard walk(this);
    for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
        bool move = false;
        switch (c->GetEffectKind()) {
        case EFFECT_KIND_PLAIN:
            if (inactive) {
                move = Unused(c);
            } else {
                // An effect whose type can no longer be made goes as well.
                TAudioEffectSettings own = *c->GetSettings();
                // The probe is built only to see whether the factory can still make this type, and
                // is released at once. It gets a copy of the effect's settings, so the originals
                // are not touched.
                IAudioEffect* probe = CreateAudioEffect(c->GetTypeId(), &own, 0, GetHost());
                bool creatable = probe != nullptr;
                if (probe)
                    probe->Release();
                move = !creatable || !Listed(c->GetTypeId(), types, count, false);
            }
            break;
        case EFFECT_KIND_CHAIN:
            if (inactive) {
                c->RemoveInactiveEffects();
                move = c->GetEffectCount() == 0;
            } else if (!Listed(c->GetTypeId(), types, count, true)) {
                // A sub-chain with a default configuration is judged by that one: null and 0 make
                // the nested call fall back to its own array. One without a configuration is
                // measured by the caller's list.
                if (c->GetDefaultConfiguration(nullptr, 0) > 0)
                    c->RemoveEffectsNotOfTypes(nullptr, 0);
                else
                    c->RemoveEffectsNotOfTypes(types, count);
                move = c->GetEffectCount() == 0;
            }
            break;
        case EFFECT_KIND_COMPOUND:
            if (inactive) {
                // A compound is dropped only as a whole. The loop stops at the first part still in
                // use, and a compound without parts counts as unused.
                move = true;
                c->LockEffects();
                for (IAudioEffect* p = c->FindFirstEff(4, FIND_NO_CREATE); p && move;
                     p = c->FindNextEff(4, FIND_NO_CREATE))
                    move = Unused(p);
                c->UnlockEffects();
            } else {
                move = !Listed(c->GetTypeId(), types, count, true);
            }
            break;
        default:
            move = inactive;
            break;
        }
        if (move)
            collected.push_back(c);
    }
    return static_cast<int32_t>(collected.size());
}

int32_t CAudioEffChain::RemoveEffectsNotOfTypes(const int32_t* types, int32_t count) {
    EffectLockGuard guard(this, 0);
    // Without a list the chain's own configuration decides. If there is none either, nothing is
    // removed, so a missing configuration does not empty the chain.
    if (!types || count == 0) {
        types = defaultConfiguration;
        count = defaultConfigurationCount;
    }
    if (!types || count <= 0)
        return 0;
    std::vector<IAudioEffect*> collected;
    CollectRemovable(collected, types, count, false);
    for (IAudioEffect* e : collected)
        if (RemoveEffect(e, false) == 0)
            e->Release();
    // Returns how many effects were gathered for removal, whereas RemoveInactiveEffects returns
    // how many are left in the chain.
    return static_cast<int32_t>(collected.size());
}

int32_t CAudioEffChain::RemoveInactiveEffects() {
    EffectLockGuard guard(this, 0);
    std::vector<IAudioEffect*> collected;
    CollectRemovable(collected, nullptr, 0, true);
    for (IAudioEffect* e : collected)
        if (RemoveEffect(e, false) == 0)
            e->Release();
    return GetEffectCount();
}

// ---- replacing and reordering -------------------------------------------------------------------

namespace {

// Whether `chain` holds `effect` somewhere below it (compared by identity).
bool Holds(IAudioEffect* chain, IAudioEffect* effect) {
    bool held = false;
    chain->LockEffects();
    int32_t type = effect->GetTypeId();
    for (IAudioEffect* e = chain->FindFirstEff(type, FIND_NO_CREATE); e && !held;
         e = chain->FindNextEff(type, FIND_NO_CREATE))
        held = e == effect;
    chain->UnlockEffects();
    return held;
}

} // namespace

// Returns the replacement on success and null when the old effect is neither here nor below. On
// success the caller's reference to the replacement goes to the list; on null it stays with the
// caller. With `releaseOld` false the list's reference to the old effect passes to the caller.
IAudioEffect* CAudioEffChain::ReplaceEffect(IAudioEffect* old, IAudioEffect* replacement, bool releaseOld,
                                            int32_t ignored) {
    if (!old || !replacement)
        return nullptr;
    EffectLockGuard guard(this, 0);
    EffectWalkGuard walk(this);
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        StopUserLocal();
    IAudioEffect* result = nullptr;
    for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext()) {
        if (c == old) {
            result = replacement;
            uint32_t flags = replacement->GetStateFlags();
            // The replacement is started before it enters the list, and only for those states it
            // is not in already; a replacement that is already playing keeps running undisturbed.
            if ((stateWord & EFFECT_GLOBAL_PLAYING) && replacement->GetEffectKind() != EFFECT_KIND_VIRTUAL &&
                !(flags & EFFECT_GLOBAL_PLAYING)) {
                TAudioEffectSettings derived;
                if (DeriveSubEffectSettings(this, &derived, nullptr) < 0)
                    derived = settings;
                replacement->GlobalPlayStart(&derived);
            }
            if ((stateWord & EFFECT_LOCAL_PLAYING) && !(flags & EFFECT_LOCAL_PLAYING)) {
                if (IsFillDriven())
                    GiveOwnerCallback(replacement);
                replacement->SetProperty(4, FormatOf(old, 4));
                replacement->SetProperty(5, FormatOf(old, 5));
                replacement->LocalPlayStart(0);
            }
            // The entry is exchanged in place, so the order and the number of effects stay the
            // same. No reference is counted up or down by this code at that point.
            effects.SetCurrentData(replacement);
            if (old == calculatingEffect)
                calculatingEffect = nullptr;
            if (releaseOld) {
                // The old effect is stopped locally before its reference goes, as it might
                // otherwise be destroyed or live on elsewhere while still playing.
                if (old->GetStateFlags() & EFFECT_LOCAL_PLAYING)
                    old->LocalPlayStop();
                old->Release();
            }
            break;
        }
        if (IsChainKind(c) && Holds(c, old)) {
            // The nested chain does the whole exchange, including the start of the replacement
            // according to its own playing state.
            result = c->ReplaceEffect(old, replacement, releaseOld, ignored);
            break;
        }
    }
    SetStateFlags(EFFECT_MODIFIED);
    return result;
}

IAudioEffect* CAudioEffChain::ReplaceEffectWithType(IAudioEffect* old, int32_t type, bool releaseOld,
                                                    int32_t ignored) {
    if (!old)
        return nullptr;
    IAudioEffect* made = CreateSubEffect(type, true);
    if (!made)
        return nullptr;
    IAudioEffect* r = ReplaceEffect(old, made, releaseOld, ignored);
    // A null result means the new effect was not put in anywhere, so the reference from its
    // creation is still held here and must be dropped.
    if (!r)
        made->Release();
    return r;
}

IAudioEffect* CAudioEffChain::ReplaceEffectAt(int32_t index, int32_t type, bool releaseOld, int32_t ignored) {
    IAudioEffect* e = GetEffectAt(index);
    return e ? ReplaceEffectWithType(e, type, releaseOld, ignored) : nullptr;
}

int32_t CAudioEffChain::InterchangeTwoEffects(IAudioEffect* a, IAudioEffect* b) {
    if (!a || !b)
        return AE_ERR_FAILED;
    if (IsCompound())
        return AE_ERR_NOT_SUPPORTED;
    // Parts of a compound are exchanged through the compound that stands in the list. Both
    // branches yield a reference, which is released at the end; a null compound makes the exchange
    // fail.
    auto own = [](IAudioEffect* e) {
        return e->GetEffectKind() == EFFECT_KIND_VIRTUAL ? e->GetCompoundEffect() : e->Clone(0);
    };
    IAudioEffect* ra = own(a);
    IAudioEffect* rb = own(b);
    IAudioEffect *first = nullptr, *second = nullptr;
    {
        EffectWalkGuard walk(this);
        // Finds both effects in list order, so that `first` is the one nearer the head whichever
        // way the arguments were given. The exchange below depends on this.
        for (IAudioEffect* c = effects.GetFirst(); c && !second; c = effects.GetNext()) {
            if (c->GetEffectKind() == EFFECT_KIND_CHAIN) {
                TraceLog(
                    "CAudioEffChain::InterchangeTwoEffects: interchanging of effects in sub chains not yet "
                    "supported");
                continue;
            }
            if (!first) {
                if (c == ra || c == rb) {
                    first = c;
                    if (ra == rb)
                        second = effects.GetNext();
                }
            } else if (c == (first == ra ? rb : ra)) {
                second = c;
            }
        }
    }
    int32_t result = AE_ERR_FAILED;
    {
        EffectLockGuard guard(this, 0);
        if (stateWord & EFFECT_USER_LOCAL_STARTED)
            StopUserLocal();
        if (first && second && ra && rb) {
            // The order of the two steps matters because ReplaceEffect takes the first match. A, B
            // becomes A, A and then B, A. Started at the other end, A, B would become B, B and
            // then A, B again. Nothing is released in between, so both references remain with the
            // list.
            bool ok = ReplaceEffect(second, first, false) == first;
            ok = ReplaceEffect(first, second, false) == second && ok;
            result = ok ? 0 : AE_ERR_FAILED;
        }
    }
    if (ra)
        ra->Release();
    if (rb)
        rb->Release();
    return result;
}

// Returns 0 without touching the list when it is already in order, and AE_CHAIN_RESORTED once it
// has been rebuilt.
int32_t CAudioEffChain::SortToDefaultConfiguration(bool keepRemovedApart, IAudioEffect* target) {
    EffectLockGuard guard(this, 0);
    if (!defaultConfiguration)
        return AE_ERR_RANGE;
    if (keepRemovedApart && target && target->GetEffectCount() > 0)
        TraceLog(
            "CAudioEffChain::SortToDefaultConfiguration warning: target chain for removed effects is not "
            "empty\n");
    EffectWalkGuard walk(this);
    std::vector<IAudioEffect*> current;
    for (IAudioEffect* c = effects.GetFirst(); c; c = effects.GetNext())
        current.push_back(c);
    bool sorted = true;
    // Each effect must match an entry behind the one used by its predecessor. With A, B, C
    // configured, A and C pass at 0 and 2; C and then A fail, since nothing is left to search
    // after 2. An unlisted effect, or a second one for a single entry, also makes the chain count
    // as unsorted.
    for (int32_t i = 0, at = -1; i < static_cast<int32_t>(current.size()) && sorted; ++i) {
        int32_t next = at + 1;
        while (next < defaultConfigurationCount &&
               !MatchesEffectType(current[i]->GetTypeId(), defaultConfiguration[next]))
            ++next;
        sorted = next < defaultConfigurationCount;
        at = next;
    }
    if (sorted)
        return 0;
    // Each entry takes the first effect of its group that is still to place.
    std::vector<IAudioEffect*> order;
    for (int32_t i = 0; i < defaultConfigurationCount; ++i) {
        for (IAudioEffect*& e : current) {
            if (e && MatchesEffectType(e->GetTypeId(), defaultConfiguration[i])) {
                order.push_back(e);
                // The slot is emptied once its effect is placed, so no effect is taken twice, and
                // what remains non-null afterwards are the leftovers.
                e = nullptr;
                break;
            }
        }
    }
    // The entries are taken out without a release: their references stay in force through the
    // pointers in `order` and `current`, and go back to the list with AddTail.
    while (effects.RemoveHead()) {
    }
    for (IAudioEffect* e : order)
        effects.AddTail(e);
    for (IAudioEffect* e : current) {
        if (!e)
            continue;
        // Leftovers normally follow behind the sorted effects in their old relative order. When
        // they are to be kept apart they go to the target chain, and without a target they are
        // released.
        if (!keepRemovedApart)
            effects.AddTail(e);
        else if (!target || target->AddEffect(e) < 0)
            e->Release();
    }
    effects.GetFirst();
    SetStateFlags(EFFECT_MODIFIED);
    return AE_CHAIN_RESORTED;
}
