/*
 * Builds, configures, copies and frees the sets of effect chains that arrangements and objects
 * carry, and gives the model access to them through registered functions. A set is an EffectAlloc
 * array of chain pointers with its count beside it; the default tables give the types and their
 * order for chains 0 and 1. A request for an object's effect leads to chain 0 and, if creation is
 * wanted, on to the ordered insertion. Edits reach playing chains through a state flag that
 * StopChangedChain acts on. Freeing the master set and resetting an object take the audio engine
 * lock.
 */
#include "AudioEffects/AudioFXMainRuVi.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/CompoundChain.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/EffectTypeGroups.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/LockOrder.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/RubberCurvesServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/TimeStretch.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kInvisible = 0x80; // AFX_PROP_INVISIBLE

// Each table lists effect types in chain order and ends at the first 0 or at CHAIN_CONFIG_MAX, so
// 0 cannot serve as an entry. The order also steers where AddEffectAtDefaultPosition puts a new
// object effect.
const int32_t kMasterChain0[CHAIN_CONFIG_MAX] = {84, 101, 102, 235, 0};
const int32_t kMasterChain1[CHAIN_CONFIG_MAX] = {24, 40, 190, 0};
const int32_t kObjectChain0[CHAIN_CONFIG_MAX] = {156, 150, 15, 193, 203, 353, 120, 60, 84, 101, 235, 0};
const int32_t kObjectChain1[CHAIN_CONFIG_MAX] = {24, 40, 191, 0};

std::atomic<ObjectEditCommandEntry> g_editCommand{nullptr};

// Returns a reference to the object's own field with the effect type put on it, so an assignment
// through it stores the array in the object.
IAudioEffect**& ObjectSlots(PlayListEntry* o) {
    return reinterpret_cast<IAudioEffect**&>(o->ple_AudioFXChains);
}

bool IsChain(IAudioEffect* e) {
    return e && e->GetEffectKind() == EFFECT_KIND_CHAIN;
}

IAudioEffect** AllocChainArray(int32_t count) {
    return static_cast<IAudioEffect**>(EffectAlloc(count * static_cast<int32_t>(sizeof(IAudioEffect*))));
}

// Frees just the pointer array and leaves the effects alone. The count must be the one it was
// allocated with, as the size is computed from it.
void FreeArrayBlock(IAudioEffect** chains, int32_t count) {
    EffectFree(chains, count * static_cast<int32_t>(sizeof(IAudioEffect*)));
}

// The compound type standing for a part of a compound (3 for an id that is none).
int32_t CompoundOf(int32_t type) {
    return CompoundTypeOfPart(type);
}
bool IsCompoundPart(int32_t type) {
    return CompoundOf(type) != 3;
}

bool TableHas(const int32_t* table, int32_t type) {
    for (int32_t i = 0; table && i < CHAIN_CONFIG_MAX && table[i]; ++i)
        if (table[i] == type)
            return true;
    return false;
}

// Applies the default tables to each chain of a set: missing effects created, order restored.
void ConfigureChains(IAudioEffect** chains, int32_t count, int32_t index, const char* changedText) {
    for (int32_t i = 0; i < count && i < CHAIN_SET_SIZE; ++i) {
        IAudioEffect* c = chains[i];
        if (!IsChain(c))
            continue;
        // The table is lent to the chain for this pass: set first so that FindFirstEff can create
        // what is missing and the sort knows the order, and taken away again at the end.
        const int32_t* table = GetDefaultChainTable(index, i);
        const int32_t n = DefaultChainTableCount(table);
        c->SetDefaultConfiguration(table, n);
        for (int32_t k = 0; k < n; ++k)
            c->FindFirstEff(table[k], 0);
        // The effects the table does not name stay, after the ordered ones: a loaded chain keeps
        // what the person put into it.
        if (c->SortToDefaultConfiguration(false, nullptr) == AE_CHAIN_RESORTED)
            TraceLog("%s", changedText);
        c->SetDefaultConfiguration(nullptr, 0);
    }
}

// Adds up the results of the removal over the set. A chain that fails does not stop the others,
// but it turns the whole result into -1, as does a missing set.
int32_t CheckChains(IAudioEffect** chains, int32_t count, int32_t index) {
    if (!chains || count <= 0)
        return -1;
    int32_t sum = 0;
    bool failed = false;
    for (int32_t i = 0; i < count && i < CHAIN_SET_SIZE; ++i) {
        IAudioEffect* c = chains[i];
        if (!IsChain(c))
            continue;
        const int32_t* table = GetDefaultChainTable(index, i);
        int32_t r = c->RemoveEffectsNotOfTypes(table, DefaultChainTableCount(table));
        if (r < 0)
            failed = true;
        else
            sum += r;
    }
    return failed ? -1 : sum;
}

ProjektInfo* ArrangementOf(const PlayListEntry* object, ProjektInfo* given) {
    return given ? given : FindArrangementOfObject(object);
}

} // namespace

// An index other than object or master, or a chain other than 0 and 1, gives null.
// DefaultChainTableCount turns that into 0, so callers can pass both on without a check.
const int32_t* GetDefaultChainTable(int32_t index, int32_t chain) {
    if (chain < 0 || chain > 1)
        return nullptr;
    if (index == CHAIN_CONFIG_OBJECT)
        return chain == 0 ? kObjectChain0 : kObjectChain1;
    if (index == CHAIN_CONFIG_MASTER)
        return chain == 0 ? kMasterChain0 : kMasterChain1;
    return nullptr;
}

int32_t DefaultChainTableCount(const int32_t* table) {
    int32_t n = 0;
    while (table && n < CHAIN_CONFIG_MAX && table[n])
        ++n;
    return n;
}

namespace {
void FillSettings(TAudioEffectSettings* s, const ProjektInfo* project, int32_t format, bool defaultRate) {
    InitEffectSettings(s);
    s->playScheme = SCHEME_ASYNCH;
    // The block is counted in bytes of stereo 16-bit audio.
    s->preferredBlock = EngineBlockLength * 4;
    // The sample format sits in the top byte of the word and the lower 24 bits are kept:
    // FORMAT_STEREOFLOAT (7) gives 0x07000000 there.
    s->word6 = (s->word6 & 0x00FFFFFFu) | (static_cast<uint32_t>(format) << 24);
    // A project's own rate wins if it is positive. A project without one takes the default rate;
    // with no project at all defaultRate decides between the default and 0, meaning unknown.
    if (project && project->pi_Periods > 0)
        s->sampleRate = project->pi_Periods;
    else if (project || defaultRate)
        s->sampleRate = GetDefaultSampleRate();
    else
        s->sampleRate = 0;
}
} // namespace

void FillMasterEffectFormat(TAudioEffectSettings* settings, const ProjektInfo* project) {
    if (settings)
        FillSettings(settings, project, FORMAT_STEREOFLOAT, true);
}

// Unlike the master version this follows the mix format and leaves the rate at 0 when there is no
// project, so a caller that needs a rate must fill it in, as InitObjectAudioFX does.
void FillEffectSettingsForPlay(TAudioEffectSettings* settings, const ProjektInfo* project) {
    if (settings)
        FillSettings(settings, project, MixSampleFormat == 2 ? FORMAT_STEREOFLOAT : FORMAT_STEREO16, false);
}

// ---- creation and freeing ----------------------------------------------------------------------

void InitMasterAudioFX(ProjektInfo* a) {
    if (!a) {
        TraceLog("InitMasterAudioFX: NULL pointer parameter\n");
        return;
    }
    // An existing array is kept, but the chains in it are released and rebuilt below. Calling this
    // on a filled set therefore discards its effects and their settings.
    if (!a->pi_MasterAudioFXChains) {
        a->pi_MasterAudioFXChains = AllocChainArray(CHAIN_SET_SIZE);
        a->pi_MasterAudioFXChainCount = a->pi_MasterAudioFXChains ? CHAIN_SET_SIZE : 0;
        if (!a->pi_MasterAudioFXChains) {
            TraceLog("InitMasterAudioFX:fatal error, no memory available\n");
            return;
        }
    }
    TAudioEffectSettings s;
    FillMasterEffectFormat(&s, a);
    for (int32_t i = 0; i < CHAIN_SET_SIZE && i < a->pi_MasterAudioFXChainCount; ++i) {
        IAudioEffect*& slot = a->pi_MasterAudioFXChains[i];
        if (slot) {
            slot->Release();
            slot = nullptr;
        }
        const int32_t* table = GetDefaultChainTable(CHAIN_CONFIG_MASTER, i);
        slot = CreateEffectChainOfTypes(table, DefaultChainTableCount(table), &s, nullptr);
    }
}

// Drops this set's reference to each chain and then frees the array; a chain that others still
// hold is not ended by that. The result counts the filled slots, and the count passed in must be
// the allocated one.
int32_t FreeChainArray(IAudioEffect** chains, int32_t count) {
    if (!chains)
        return 0;
    int32_t released = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (chains[i]) {
            chains[i]->Release();
            chains[i] = nullptr;
            ++released;
        }
    }
    FreeArrayBlock(chains, count);
    return released;
}

void FreeMasterAudioFX(ProjektInfo* a) {
    if (!a || !a->pi_MasterAudioFXChains)
        return;
    // The output stage may be playing the master chains.
    EnterAudioEngineLock("AudioFXMainRuVi", __LINE__);
    // Under the lock the set is just detached from the arrangement, so whoever takes the lock next
    // finds none. The releasing happens afterwards on the local copies and does not hold up the
    // engine.
    IAudioEffect** chains = a->pi_MasterAudioFXChains;
    const int32_t count = a->pi_MasterAudioFXChainCount;
    a->pi_MasterAudioFXChains = nullptr;
    a->pi_MasterAudioFXChainCount = 0;
    LeaveAudioEngineLock();
    FreeChainArray(chains, count);
}

// Rebuilds the object's chains, releasing those present. An entryCount of -1 takes the default
// object tables, 0 or a null table makes empty chains, and otherwise the one given table is used
// for every chain of the set.
void InitObjectAudioFX(ProjektInfo* a, PlayListEntry* o, const int32_t* table, int32_t entryCount) {
    if (!o)
        return;
    a = ArrangementOf(o, a);
    TAudioEffectSettings s;
    FillEffectSettingsForPlay(&s, a);
    if (s.sampleRate <= 0)
        s.sampleRate = GetDefaultSampleRate();
    // A reference, so storing the new array in chains also stores it in the object.
    IAudioEffect**& chains = ObjectSlots(o);
    if (!chains) {
        chains = AllocChainArray(CHAIN_SET_SIZE);
        o->ple_AudioFXChainCount = chains ? CHAIN_SET_SIZE : 0;
        if (!chains) {
            TraceLog("InitObjectAudioFX:fatal error, no memory available\n");
            return;
        }
    }
    for (int32_t i = 0; i < CHAIN_SET_SIZE && i < o->ple_AudioFXChainCount; ++i) {
        if (chains[i]) {
            chains[i]->Release();
            chains[i] = nullptr;
        }
        if (entryCount == -1) {
            const int32_t* t = GetDefaultChainTable(CHAIN_CONFIG_OBJECT, i);
            chains[i] = CreateEffectChainOfTypes(t, DefaultChainTableCount(t), &s, nullptr);
        } else if (entryCount == 0 || !table) {
            chains[i] = CreateAudioEffect(EFFECT_TYPE_CHAIN, &s, 0, nullptr);
        } else {
            chains[i] = CreateEffectChainOfTypes(table, entryCount, &s, nullptr);
        }
    }
}

int32_t FreeObjectAudioFX(PlayListEntry* o) {
    if (!o)
        return 0;
    IAudioEffect** chains = ObjectSlots(o);
    const int32_t count = o->ple_AudioFXChainCount;
    // The fields are cleared before the release, so the object does not point at freed chains
    // while they go away. No lock is taken here; ResetObjectAudioFX holds it around its call.
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    return FreeChainArray(chains, count);
}

// Gives a full copy of the set or null, never a partial one: if one clone fails, those already
// made are released. Empty slots are skipped and stay empty, which relies on EffectAlloc returning
// zeroed memory, as does freeing a half-filled copy.
IAudioEffect** CloneChainArray(IAudioEffect* const* chains, int32_t count, uint32_t flags) {
    if (!chains || count <= 0)
        return nullptr;
    IAudioEffect** copy = AllocChainArray(count);
    if (!copy)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (!chains[i])
            continue;
        copy[i] = chains[i]->Clone(flags);
        if (!copy[i]) {
            FreeChainArray(copy, count);
            return nullptr;
        }
    }
    return copy;
}

// Works on chains with more than one holder. True means that a shared chain was met, even if
// BackupEffect returned nothing for it, so it is no proof that the copying succeeded.
bool MakeObjectChainsPrivate(PlayListEntry* o) {
    if (!o || !ObjectSlots(o))
        return false;
    bool shared = false;
    IAudioEffect** chains = ObjectSlots(o);
    for (int32_t i = 0; i < o->ple_AudioFXChainCount; ++i) {
        IAudioEffect* c = chains[i];
        if (!c || c->GetReferenceCount() <= 1)
            continue;
        shared = true;
        // BackupEffect gets the address of the slot and works on the set directly; the backup it
        // returns is not needed and is removed at once.
        if (IAudioEffect* copy = c->BackupEffect(&chains[i], false))
            copy->RemoveBackup();
    }
    return shared;
}

// ---- configuration -----------------------------------------------------------------------------

bool UpdateMasterChainConfiguration(ProjektInfo* a) {
    if (!a)
        return false;
    if (!a->pi_MasterAudioFXChains)
        InitMasterAudioFX(a);
    // Tested a second time because the creation above can run out of memory.
    if (!a->pi_MasterAudioFXChains)
        return false;
    ConfigureChains(a->pi_MasterAudioFXChains, a->pi_MasterAudioFXChainCount, CHAIN_CONFIG_MASTER,
                    "--> MASTER CHAIN CONFIGURATION WAS CHANGED\n");
    return true;
}

bool UpdateObjectChainConfiguration(PlayListEntry* o, ProjektInfo* a) {
    if (!o)
        return false;
    if (!ObjectSlots(o))
        InitObjectAudioFX(ArrangementOf(o, a), o, nullptr, -1);
    if (!ObjectSlots(o))
        return false;
    ConfigureChains(ObjectSlots(o), o->ple_AudioFXChainCount, CHAIN_CONFIG_OBJECT,
                    "--> OBJECT CHAIN CONFIGURATION WAS CHANGED\n");
    return true;
}

// Unlike the update functions this does not create a missing set: CheckChains answers -1 for it.
int32_t CheckMasterChainConfiguration(ProjektInfo* a) {
    return a ? CheckChains(a->pi_MasterAudioFXChains, a->pi_MasterAudioFXChainCount, CHAIN_CONFIG_MASTER)
             : -1;
}

int32_t CheckObjectChainConfiguration(PlayListEntry* o) {
    return o ? CheckChains(ObjectSlots(o), o->ple_AudioFXChainCount, CHAIN_CONFIG_OBJECT) : -1;
}

// The sum is taken after the removal, so it counts the effects that are left. An object without
// chains gives 0 and a null object -1.
int32_t CompactObjectChains(PlayListEntry* o) {
    if (!o)
        return -1;
    int32_t sum = 0;
    IAudioEffect** chains = ObjectSlots(o);
    for (int32_t i = 0; chains && i < o->ple_AudioFXChainCount; ++i) {
        if (!IsChain(chains[i]))
            continue;
        chains[i]->RemoveInactiveEffects();
        sum += chains[i]->GetEffectCount();
    }
    return sum;
}

int32_t GetObjectEffectCount(PlayListEntry* o) {
    int32_t sum = 0;
    IAudioEffect** chains = o ? ObjectSlots(o) : nullptr;
    for (int32_t i = 0; chains && i < o->ple_AudioFXChainCount; ++i)
        if (IsChain(chains[i]))
            sum += chains[i]->GetEffectCount();
    return sum;
}

// The order of the tests matters: 21 to 59 are taken out first, so the third range really covers 0
// to 20 and 60 to 99. Thus 24 gives 21, 15 and 84 both give 80, and a type outside the ranges,
// such as 101, is its own group.
int32_t EffectTypeGroup(int32_t t) {
    if (t >= 21 && t <= 39)
        return 21;
    if (t >= 40 && t <= 59)
        return 40;
    if (t >= 0 && t <= 99)
        return 80;
    if (t >= 211 && t <= 220)
        return 211;
    if (t >= 221 && t <= 230)
        return 221;
    return t;
}

bool IsTypeInDefaultConfiguration(int32_t type, int32_t index) {
    // The tables name compounds and not their parts, so a part is looked up by the compound that
    // holds it.
    if (IsCompoundPart(type))
        type = CompoundOf(type);
    if (index != CHAIN_CONFIG_OBJECT && index != CHAIN_CONFIG_MASTER)
        return false;
    return TableHas(GetDefaultChainTable(index, 0), type) || TableHas(GetDefaultChainTable(index, 1), type);
}

namespace {

// The first effect of the chain whose group is the group, met walking the chain's list forward
// or, for a place behind the group, backward from its end.
IAudioEffect* FirstOfGroup(IAudioEffect* chain, int32_t group, bool fromEnd = false) {
    const int32_t n = chain->GetEffectCount();
    for (int32_t k = 0; k < n; ++k) {
        // Counting from the end maps k = 0 to the last effect, so the result is the last member of
        // the group and an insertion after it lands behind the whole group.
        IAudioEffect* e = chain->GetEffectAt(fromEnd ? n - 1 - k : k);
        if (e && EffectTypeGroup(e->GetTypeId()) == group)
            return e;
    }
    return nullptr;
}

IAudioEffect* FirstOfType(IAudioEffect* chain, int32_t type) {
    for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i) {
        IAudioEffect* e = chain->GetEffectAt(i);
        if (e && e->GetTypeId() == type)
            return e;
    }
    return nullptr;
}

// Inserts a new effect of the type after (or before) the reference; the new effect or null.
IAudioEffect* InsertOfType(IAudioEffect* chain, int32_t type, IAudioEffect* reference, bool after) {
    if (chain->AddEffectOfType(type, reference, after) < 0)
        return nullptr;
    // The new effect is the one of its type next to the reference.
    const int32_t n = chain->GetEffectCount();
    // Stays -1 if the reference is null or not in the chain; the end where the new effect was
    // requested is then looked at instead.
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i)
        if (chain->GetEffectAt(i) == reference)
            at = i;
    if (reference && at >= 0) {
        IAudioEffect* e = chain->GetEffectAt(after ? at + 1 : at - 1);
        if (e && e->GetTypeId() == type)
            return e;
    }
    IAudioEffect* e = after ? chain->GetEffectAt(n - 1) : chain->GetEffectAt(0);
    if (e && e->GetTypeId() == type)
        return e;
    return FirstOfType(chain, type);
}

} // namespace

// Puts a new effect where the default order wants it and returns it, or null if nothing could be
// added. A part of a compound is never added alone: its compound is added in its place, and that
// is what the caller gets back.
IAudioEffect* AddEffectAtDefaultPosition(IAudioEffect* chain, int32_t type, int32_t index, IAudioEffect*) {
    if (!IsChain(chain))
        return nullptr;
    const int32_t requested = type;
    if (IsCompoundPart(type)) {
        const int32_t compound = CompoundOf(type);
        if (IAudioEffect* present = FirstOfType(chain, compound)) {
            // The compound is already in the chain, perhaps hidden, so it is made visible and
            // returned instead of a second one being added.
            present->ClearCapabilities(kInvisible);
            return present;
        }
        type = compound;
    }
    IAudioEffect* made = nullptr;
    if (type == EFFECT_TYPE_INVERSE_RESAMPLER) {
        made = InsertOfType(chain, type, nullptr, false);
    } else if (type == EFFECT_TYPE_TEMPO_PITCH_CONTAINER) {
        // The container stands directly behind the inverse resampler, or at the start of the chain
        // if there is none.
        IAudioEffect* inverse = FirstOfType(chain, EFFECT_TYPE_INVERSE_RESAMPLER);
        made = inverse ? InsertOfType(chain, type, inverse, true) : InsertOfType(chain, type, nullptr, false);
    } else {
        // Only object chains are ordered by a table here. For the others n is 0, the searches
        // below find nothing and the effect is appended.
        const int32_t* table = index == CHAIN_CONFIG_OBJECT ? GetDefaultChainTable(index, 0) : nullptr;
        const int32_t n = DefaultChainTableCount(table);
        const int32_t group = EffectTypeGroup(type);
        int32_t p = -1;
        // Places are compared by group, so the first entry of the same group counts: a type 84 is
        // placed by entry 15 at place 2, since both belong to group 80.
        for (int32_t i = 0; i < n; ++i)
            if (EffectTypeGroup(table[i]) == group) {
                p = i;
                break;
            }
        IAudioEffect* after = nullptr;
        // Walks back from the type's own place to the nearest group present in the chain. For type
        // 353 at place 5 and a chain holding 156 and 120, places 5 to 1 find nothing and place 0
        // finds 156, so the new effect goes between the two.
        for (int32_t i = p; i >= 0 && i < n && !after; --i)
            after = FirstOfGroup(chain, EffectTypeGroup(table[i]), true);
        if (p < 0 && n > 0) {
            // A type the object's table does not order stands after the ordered ones, where the
            // configuration keeps it when the chain is sorted again.
            made = InsertOfType(chain, type, nullptr, true);
        } else {
            p = std::max(p, 0);
            if (!after && index == CHAIN_CONFIG_OBJECT) {
                // The first type found wins: 15, then 150, then 156. This is reached when no group
                // at or before the type's own place is in the chain.
                for (int32_t t : {15, 150, 156})
                    if (!after)
                        after = FirstOfType(chain, t);
            }
            if (after) {
                made = InsertOfType(chain, type, after, true);
            } else {
                IAudioEffect* before = nullptr;
                // With nothing to stand behind, the nearest later group in the chain is looked for
                // and the effect goes in front of it; if there is none either, it is appended.
                for (int32_t i = p + 1; i < n && !before; ++i)
                    before = FirstOfGroup(chain, EffectTypeGroup(table[i]));
                made = before ? InsertOfType(chain, type, before, false)
                              : InsertOfType(chain, type, nullptr, true);
            }
        }
    }
    // The caller asked for one part, so in the newly made compound that part is shown and the
    // others are hidden.
    if (made && type != requested && IsCompoundSpectralType(type))
        ActivateCompoundSubEffect(chain, requested);
    if (made && index == CHAIN_CONFIG_TRACK && type == 241) {
        made->SetParameterValueById(1017, 1.0f, false, false);
        made->SetParameterValueById(1019, 1024.0f, false, false);
    }
    return made;
}

void ActivateCompoundSubEffect(IAudioEffect* chain, int32_t type) {
    if (!chain)
        return;
    // The search goes by the container type of the part. If it finds nothing the function returns
    // without a change.
    IAudioEffect* found =
        chain->FindFirstEff(ContainerTypeOf(type), FIND_SKIP_MODIFYING | FIND_COMPOUND_ITSELF);
    if (!found)
        return;
    // Leaves one part of a compound visible and hides the rest. The effects are locked meanwhile,
    // because the walk goes by index and relies on the count read at its start.
    auto show = [type](IAudioEffect* compound) {
        compound->LockEffects();
        for (int32_t i = 0, n = compound->GetEffectCount(); i < n; ++i) {
            IAudioEffect* part = compound->GetEffectAt(i);
            if (!part)
                continue;
            if (part->GetTypeId() == type)
                part->ClearCapabilities(kInvisible);
            else
                part->SetCapabilities(kInvisible);
        }
        compound->UnlockEffects();
    };
    // A container holds compounds of its own.
    if (found->GetEffectKind() == 4) {
        found->LockEffects();
        for (int32_t i = 0, n = found->GetEffectCount(); i < n; ++i)
            if (IAudioEffect* inner = found->GetEffectAt(i);
                inner && inner->GetEffectKind() == EFFECT_KIND_COMPOUND)
                show(inner);
        found->UnlockEffects();
    } else {
        show(found);
    }
}

// Looks in chain 0 alone. Without create, a missing set or effect gives null; with it, both are
// made on the way.
IAudioEffect* GetObjectChainEffect(PlayListEntry* o, int32_t type, bool create, IAudioEffect*** chainsOut,
                                   ProjektInfo* a) {
    if (!o || !type)
        return nullptr;
    if (!ObjectSlots(o)) {
        if (!create)
            return nullptr;
        // The current arrangement is preferred over the one passed in, provided it is a real
        // arrangement and not another kind of project.
        ProjektInfo* user = GetCurrentArrangement();
        ProjektInfo* where = (user && user->pi_Type == PI_TYPE_ARRANGEMENT) ? user : a;
        // A one-entry table, so the new set starts with the wanted effect alone and not with the
        // default configuration. A part is replaced by its compound and then made the visible one.
        const int32_t single[1] = {IsCompoundPart(type) ? CompoundOf(type) : type};
        InitObjectAudioFX(where, o, single, 1);
        if (ObjectSlots(o) && IsCompoundPart(type))
            ActivateCompoundSubEffect(ObjectSlots(o)[0], type);
    }
    IAudioEffect** chains = ObjectSlots(o);
    // Written from here on, so the early returns above leave the caller's variable as it was.
    if (chainsOut)
        *chainsOut = chains;
    IAudioEffect* chain0 = chains ? chains[0] : nullptr;
    if (!chain0)
        return nullptr;
    IAudioEffect* e = chain0->FindFirstEff(type, FIND_SKIP_MODIFYING);
    if (!e && create)
        e = AddEffectAtDefaultPosition(chain0, type, CHAIN_CONFIG_OBJECT, nullptr);
    return e;
}

// Moves the settings of older effect types to their successors. The result says whether settings
// were moved, so a chain in which successors were just added still gives false.
bool UpgradeChainEffects(IAudioEffect* chain, int32_t index) {
    if (!IsChain(chain))
        return false;
    struct Pair {
        int32_t old, successor;
    } pairs[] = {{200, 350}, {202, 362}, {237, 3}};
    bool moved = false;
    for (const Pair& p : pairs) {
        if (!IsTypeInDefaultConfiguration(p.successor, index))
            continue;
        IAudioEffect* old = chain->FindFirstEff(p.old, FIND_NO_CREATE);
        if (!old)
            continue;
        // An effect 237 whose parameter 31 lies above 8000 keeps working itself and is not moved.
        if (p.old == 237 && old->GetParameterValueById(31) > 8000.0f)
            continue;
        // Read before anything is changed. A hidden old effect counts as inactive, except for 237.
        // Since a moved effect is switched off and hidden below, a second run does not move it
        // again over newer settings.
        const bool oldActive = old->IsActive(true) && (p.old == 237 || !old->TestCapabilities(kInvisible));
        IAudioEffect* successor = chain->FindFirstEff(p.successor, FIND_NO_CREATE);
        if (!successor) {
            successor = AddEffectAtDefaultPosition(chain, p.successor, index, nullptr);
            // A new successor starts switched off, so that the old and the new effect do not both
            // work; it is switched on after the settings have been copied.
            if (successor)
                successor->SetActive(false);
        }
        if (!successor || !oldActive)
            continue;
        old->SetActive(false);
        successor->CopyEffectSettings(old, 64);
        successor->SetActive(true);
        old->SetCapabilities(kInvisible);
        moved = true;
    }
    return moved;
}

// The result reports whether the expected chains were there, not whether an upgrade took place. A
// null arrangement or object is skipped and does not count as missing.
bool UpgradeAllChainEffects(ProjektInfo* a, PlayListEntry* o) {
    bool missing = false;
    if (a && a->pi_Type == PI_TYPE_ARRANGEMENT) {
        if (!a->pi_MasterAudioFXChains || !a->pi_MasterAudioFXChains[0])
            missing = true;
        else
            UpgradeChainEffects(a->pi_MasterAudioFXChains[0], CHAIN_CONFIG_MASTER);
    }
    if (o) {
        IAudioEffect* c0 = GetObjectChain(o, 0);
        if (!c0)
            missing = true;
        else
            UpgradeChainEffects(c0, CHAIN_CONFIG_OBJECT);
    }
    return !missing;
}

// ---- use by other subsystems -------------------------------------------------------------------

bool ObjectHasAudio(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & (SI_MEMORY | SI_HARDDISK));
}

IAudioEffect** GetObjectChains(const PlayListEntry* o) {
    return o ? static_cast<IAudioEffect**>(o->ple_AudioFXChains) : nullptr;
}

// Answers 0 when there is no array, whatever the count field holds, so a loop over the result does
// not touch a null set.
int32_t GetObjectChainCount(const PlayListEntry* o) {
    return o && o->ple_AudioFXChains ? o->ple_AudioFXChainCount : 0;
}

IAudioEffect* GetObjectChain(const PlayListEntry* o, int32_t index) {
    // A negative index means the first chain. An object without audio data gives null even if it
    // carries a set, which also holds for the functions here that go through this one.
    if (index < 0)
        index = 0;
    if (!ObjectHasAudio(o) || index >= GetObjectChainCount(o))
        return nullptr;
    return GetObjectChains(o)[index];
}

void MarkObjectChainChanged(PlayListEntry* o) {
    IAudioEffect* c0 = GetObjectChain(o, 0);
    // Just a chain playing at this moment needs the mark; StopChangedChain consumes it later.
    if (c0 && (c0->GetStateFlags() & EFFECT_LOCAL_PLAYING))
        c0->SetStateFlags(EFFECT_CONFIG_CHANGED);
}

// Counts the selected objects, including those whose chain is not playing and so gets no mark.
int32_t MarkSelectedObjectChainsChanged(ProjektInfo* a) {
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Flags & PLE_SELECTED) {
                MarkObjectChainChanged(o);
                ++n;
            }
    return n;
}

bool StopChangedChain(IAudioEffect* c) {
    if (!IsChain(c) || !(c->GetStateFlags() & EFFECT_CONFIG_CHANGED))
        return false;
    // The mark is cleared before the play state is looked at, so it is used up even if there is
    // nothing to stop. True means that a local play was really ended.
    c->ClearStateFlags(EFFECT_CONFIG_CHANGED);
    const uint32_t f = c->GetStateFlags();
    if ((f & EFFECT_GLOBAL_PLAYING) && (f & EFFECT_LOCAL_PLAYING))
        return c->LocalPlayStop() == 0;
    return false;
}

bool HasActiveShortToFloatConverter(const PlayListEntry* o) {
    IAudioEffect* c0 = GetObjectChain(o, 0);
    if (!c0)
        return false;
    IAudioEffect* e = FirstOfType(c0, 15);
    return e && e->IsSwitchedOn();
}

int32_t GetObjectChainFormats(PlayListEntry* o, int32_t* in, int32_t* out) {
    if (!o)
        return AE_ERR_FAILED;
    // Both start as FORMAT_STEREO16 (6); setting bit 0x1 turns that into FORMAT_STEREOFLOAT (7).
    int32_t input = FORMAT_STEREO16, output = FORMAT_STEREO16;
    IAudioEffect* c0 = GetObjectChain(o, 0);
    int32_t chainRate = GetDefaultSampleRate();
    if (c0)
        c0->GetProperty(1, &chainRate);
    const ProjektInfo* source = o->ple_PI;
    const bool rateDiffers = source && source->pi_Periods != chainRate;
    const int32_t bits = o->ple_Sample ? o->ple_Sample->si_BytesPerSample * 8 : 16;
    // 24-bit data that must be converted to another rate enters as float, even if the mix runs in
    // 16 bits.
    if (bits == 24 && rateDiffers)
        input |= 0x1;
    if (MixSampleFormat == 2) {
        output = FORMAT_STEREOFLOAT;
        // In a float mix the input stays 16-bit just if the data is neither 24 nor 32 bits wide
        // and effect 15 in the chain is on to do the conversion. Such an object has input 6 and
        // output 7.
        if (bits == 32 || bits == 24 || !HasActiveShortToFloatConverter(o))
            input = FORMAT_STEREOFLOAT;
    }
    if (!(input & 0x1) && rateDiffers && c0) {
        IAudioEffect* inverse = FirstOfType(c0, EFFECT_TYPE_INVERSE_RESAMPLER);
        // An active setting of parameter 22 in the inverse resampler also asks for float input,
        // but this is looked at only if the rates differ.
        if (inverse && inverse->GetParameterValueById(22) > 0.5f)
            input |= 0x1;
    }
    if (in)
        *in = input;
    if (out)
        *out = output;
    return 0;
}

void SetObjectEditCommandEntry(ObjectEditCommandEntry entry) {
    g_editCommand = entry;
}

// Runs the object editing on one object. True says that an entry was set and called, not that the
// rendering succeeded.
bool ApplyObjectAudioFX(ProjektInfo* a, PlayListEntry* o, bool removeAfterwards) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT || !o || !ObjectSlots(o))
        return false;
    bool found = false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t && !found; t = modelwalk::NextTrack(t))
        for (PlayListEntry* e = modelwalk::FirstObject(t); e && !found; e = modelwalk::NextObject(e))
            found = e == o;
    // The object must be in this arrangement, since the edit command goes by the selection there
    // and would not meet it otherwise.
    if (!found) {
        TraceLog("ApplyObjectAudioFX: the PLE is not in the VIP\n");
        return false;
    }
    // The object editing renders the selected objects: the object alone is selected while it
    // runs, and the user's selection is given back afterwards.
    const uint32_t wasSelected = o->ple_Flags & PLE_SELECTED;
    std::vector<PlayListEntry*> parked;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* e = modelwalk::FirstObject(t); e; e = modelwalk::NextObject(e)) {
            if (e == o) {
                e->ple_Flags |= PLE_SELECTED;
            } else if ((e->ple_Flags & PLE_SELECTED) && !(e->ple_Flags & PLE_WAS_SELECTED)) {
                // The flag is moved to PLE_WAS_SELECTED and the object remembered, so that the
                // restoration touches just what was changed here.
                e->ple_Flags = (e->ple_Flags & ~PLE_SELECTED) | PLE_WAS_SELECTED;
                parked.push_back(e);
            }
        }
    // Read once, so the value tested is also the one called, even if SetObjectEditCommandEntry
    // runs meanwhile.
    ObjectEditCommandEntry entry = g_editCommand.load();
    if (entry)
        entry(32817, a);
    else
        TraceLog("ApplyObjectAudioFX: no object editing to render the effects of %s\n", o->ple_Name);
    // Only objects still in the arrangement are touched: the render may have replaced some.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* e = modelwalk::FirstObject(t); e; e = modelwalk::NextObject(e))
            if (std::find(parked.begin(), parked.end(), e) != parked.end())
                e->ple_Flags = (e->ple_Flags & ~PLE_WAS_SELECTED) | PLE_SELECTED;
    // Gives back just the selection bit as it was at the start; other flags the rendering changed
    // are kept.
    o->ple_Flags = (o->ple_Flags & ~PLE_SELECTED) | wasSelected;
    if (removeAfterwards)
        ResetObjectAudioFX(o, a, false, false);
    return entry != nullptr;
}

void ResetObjectAudioFX(PlayListEntry* o, ProjektInfo* a, bool useUserFactor, bool noRedraw) {
    a = o ? ArrangementOf(o, a) : nullptr;
    if (!a || !o)
        return;
    // Held from the volume to the curves, so the engine does not meet the object half reset. It is
    // left before the redraw.
    EnterAudioEngineLock("AudioFXMainRuVi", __LINE__);
    o->ple_Volume = PLE_DEFAULT_VOLUME; // 0 dB
    if (ObjectSlots(o)) {
        // Both factors are read before the chains are freed and written back afterwards, so
        // dropping the effects does not change the object's rate adaption or tempo. A factor
        // within 1e-6 of 1.0 is the neutral one and is not written.
        const double adaption = GetPLETSPSFactorOf(o, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION, a);
        const double user = useUserFactor ? GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a)
                                          : GetObjectTempoSyncFactor(o, a);
        FreeObjectAudioFX(o);
        if (!DoublesNearlyEqual(adaption, 1.0, 1e-6))
            SetPLETSPSFactor(o, adaption, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION | TSPS_RES_FLAG_SWITCH_EFFECT,
                             a);
        if (!DoublesNearlyEqual(user, 1.0, 1e-6))
            SetPLETSPSFactor(o, user, TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT, a);
        UpdateObjectTimeFactor(a, o, false);
        o->ple_Flags |= PLE_CHANGED;
    }
    // The object's DirectX plug-in chain goes through the engine's part service.
    if (const auto& parts = GetObjectPartServices(); parts.releaseDxPlugins)
        parts.releaseDxPlugins(o);
    for (int32_t id : {69, 70, 71})
        DeleteRubberCurve(o, id);
    LeaveAudioEngineLock();
    if ((o->ple_Flags & PLE_CHANGED) && !noRedraw)
        RedrawArrangement(a, 0);
}

void SwitchEffectOff(IAudioEffect* e) {
    if (!e)
        return;
    e->Reset();
    e->SetActive(false);
}

bool IsAnyEffectOfGroupActive(IAudioEffect* c) {
    if (!c)
        return false;
    EnterAudioEngineLock("AudioFXMainRuVi", __LINE__);
    c->LockEffects();
    bool active = false;
    // Stops at the first effect that is on. FIND_NO_CREATE keeps a mere question from adding
    // effects to the chain.
    for (IAudioEffect* e = c->FindFirstEff(20, FIND_NO_CREATE); e && !active;
         e = c->FindNextEff(20, FIND_NO_CREATE))
        active = e->IsSwitchedOn();
    c->UnlockEffects();
    LeaveAudioEngineLock();
    return active;
}

// Puts the replacement into the slot while the old effect is locked, taking over its formats and
// its global play. With releaseOld false the caller remains responsible for the old effect.
bool ExchangeEffectInPlace(IAudioEffect** slot, IAudioEffect* replacement, bool releaseOld) {
    if (!slot || !*slot || !replacement)
        return false;
    IAudioEffect* old = *slot;
    // A copy, since the old effect is stopped and may be released before this function ends.
    TAudioEffectSettings copied = *old->GetSettings();
    old->Lock(1);
    int32_t in = 0, out = 0;
    old->GetProperty(4, &in);
    old->GetProperty(5, &out);
    // A value of 0 counts as not set and does not overwrite what the replacement already has.
    if (in)
        replacement->SetProperty(4, in);
    if (out)
        replacement->SetProperty(5, out);
    const uint32_t flags = old->GetStateFlags();
    const bool global = flags & EFFECT_GLOBAL_PLAYING, local = flags & EFFECT_LOCAL_PLAYING;
    // The replacement is started before the old effect is stopped, so one that is ready for play
    // goes into the slot. On the old effect local play ends before global play.
    if (global)
        replacement->GlobalPlayStart(&copied);
    if (local)
        old->LocalPlayStop();
    if (global)
        old->GlobalPlayStop();
    *slot = replacement;
    // Unlocked before the release, which may destroy the effect together with its lock.
    old->Unlock(1);
    if (releaseOld)
        old->Release();
    return true;
}

IAudioEffect* BackupChainSlot(IAudioEffect** slot) {
    return slot && *slot ? (*slot)->BackupEffect(slot, false) : nullptr;
}

IAudioEffect* RestoreChainSlot(IAudioEffect** slot) {
    return slot && *slot ? (*slot)->RestoreAudioEffectBackup(slot) : nullptr;
}

// A negative result of RemoveBackup is a failure; 0 and above count as success.
bool RemoveEffectBackup(IAudioEffect* e) {
    return e && e->RemoveBackup() >= 0;
}

IAudioEffect* BackupEffectInChain(IAudioEffect* chain, IAudioEffect* e) {
    return chain && e ? e->BackupInChain(chain, false) : nullptr;
}

// ---- registration with the model ---------------------------------------------------------------

namespace {

// This and the functions below adapt the chain functions to the signatures of the model's service
// records, in which chains and effects travel as void pointers.
void FreeChainsOf(PlayListEntry* o) {
    FreeObjectAudioFX(o);
}

void* CopyChains(void* chains, int32_t count, uint32_t flags) {
    return CloneChainArray(static_cast<IAudioEffect* const*>(chains), count, flags);
}

// A set that is present is left untouched, because InitObjectAudioFX would rebuild it and lose the
// settings. The second look covers a failed creation.
bool EnsureChains(PlayListEntry* o, ProjektInfo* a) {
    if (!GetObjectChains(o))
        InitObjectAudioFX(a, o, nullptr, -1);
    return GetObjectChains(o) != nullptr;
}

void* FindChainEffect(PlayListEntry* o, int32_t type, bool create) {
    return GetObjectChainEffect(o, type, create, nullptr, nullptr);
}

bool IsEffectOn(void* e) {
    return e && static_cast<IAudioEffect*>(e)->IsSwitchedOn();
}

void SwitchEffect(void* e, bool on) {
    if (e)
        static_cast<IAudioEffect*>(e)->SetActive(on);
}

double TempoFactor(const PlayListEntry* o, uint32_t flags, ProjektInfo* a) {
    return GetPLETSPSFactorOf(o, flags, a);
}

bool TempoParams(PlayListEntry* o, double t, double p, uint32_t flags, ProjektInfo* a) {
    return SetPlayListEntryTSPSResParamsOf(o, t, p, flags, a);
}

// The output stage restarts a chain flagged as changed.
void RestartObjectEffects(PlayListEntry* o) {
    MarkObjectChainChanged(o);
}

} // namespace

void RegisterChainSetParts() {
    // Starts from the services already registered and replaces two entries, so the others, such as
    // the plug-in release used by the reset, survive.
    ObjectPartServices parts = GetObjectPartServices();
    parts.freeEffectChain = FreeChainsOf;
    parts.copyEffectChain = CopyChains;
    SetObjectPartServices(&parts);
    // Static because just its address is handed over and the record must outlive this call.
    static const CurveAudioEffectServices curves{EnsureChains, FindChainEffect, IsEffectOn, SwitchEffect};
    SetCurveAudioEffectServices(&curves);
    AddProjektFreedHook(FreeMasterAudioFX);
}

namespace {
std::atomic<bool> g_tempoRegistered{false};
} // namespace

void RegisterAudioFXMainServices() {
    RegisterChainSetParts();
    // Both restart entries lead to the same function, which marks a playing chain as changed. The
    // record is static for the same reason as the curve services.
    static const ObjectTempoServices tempo{TempoFactor, TempoParams, RestartObjectEffects,
                                           RestartObjectEffects};
    SetObjectTempoServices(&tempo);
    g_tempoRegistered = true;
}

bool AudioFXMainServicesRegistered() {
    return g_tempoRegistered;
}

// Takes back the tempo services alone; the chain copying and freeing stays registered, as objects
// may still hold sets.
void UnregisterAudioFXMainServices() {
    SetObjectTempoServices(nullptr);
    g_tempoRegistered = false;
}

namespace {
// Objects and arrangements free and copy the chain sets they hold from the moment the effects are
// linked in.
const bool g_partsRegistered = (RegisterChainSetParts(), true);
} // namespace
