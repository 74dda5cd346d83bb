/*
 * Puts numbered slots in front of the effect chains of an owner, either an arrangement's master or
 * one object in it, so that a caller can read and change effects by slot and parameter id. The
 * owner's chains are entered into m_Combined, RebuildEffectSlots finds the effect for a slot
 * there, and the forwarders act on what the slot holds. The two owner classes supply the chains,
 * the pan and tempo values and the reaction to a change. For an object, PushBackup opens an edit
 * that AcceptBackup or RevertBackup closes, and ApplyEffects renders its switched-on slot effects
 * into the audio.
 */
#include "AudioEffects/AudioObject.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectLabels.h"
#include "AudioEffects/FxTempoPitchWrapper.h"
#include "AudioEffects/LockOrder.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "RuViCore/NumericHelpers.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Indexed by slot: the effect type to look for in the combined chain. Slots 6, 16 and 20 hold 3
// (kNoEffect) and stay empty. The 150 of slot 5 is answered by LegacySlotType but not used for the
// search, which has its own rules in RebuildEffectSlots. Slot 11 must stay the enhancer (235),
// because the karaoke switch works through that slot number.
constexpr int32_t kSlotTypes[AUDIO_OBJECT_SLOTS] = {101, 102, 21,  40,  80,  150, 3,   60,  120, 190, 191,
                                                    235, 350, 201, 155, 238, 3,   241, 237, 242, 3};
// Doubles as the type of the placeholder effect that ReloadCombinedChain creates and as the answer
// of the type queries for an empty or unknown slot.
constexpr int32_t kNoEffect = 3;
constexpr int32_t kResample = 149;
constexpr int32_t kTempoPitch = 148;
constexpr int32_t kTempoGroup = 140;
constexpr int32_t kEnhancer = 235;
// Marks the effects of an object that are being rendered into its audio.
constexpr uint32_t kPlayModeRendering = 0x100;

// Both pointers refer to the table of whoever registered it and no copy is made, so a table must
// outlive its registration. Users load the pointer once into a local, which keeps the null test
// and the call on the same table if another is registered in between.
std::atomic<const AudioObjectFileServices*> g_fileServices{nullptr};
std::atomic<const AudioObjectEngineServices*> g_engineServices{nullptr};

bool IsSlot(int32_t slot) {
    return slot >= 0 && slot < AUDIO_OBJECT_SLOTS;
}

// A chain settings record when the owner has no chain 0: 16-bit, no rate, play flag 1.
void DefaultChainSettings(TAudioEffectSettings* s) {
    InitEffectSettings(s);
    // The sample format sits in the top byte of word6; the mask keeps the low 24 bits that
    // InitEffectSettings put there.
    s->word6 = (s->word6 & 0x00FFFFFFu) | (static_cast<uint32_t>(FORMAT_STEREO16) << 24);
    s->preferredBlock = -1;
    s->minimumBlock = -1;
    s->sampleRate = 0;
    s->playScheme = 1;
}

// Frees a plug-in chain that a backup record kept. Without the plug-in host nothing could have
// been kept; a chain found anyway is traced and left.
void FreeKeptPlugInChain(void*& chain) {
    if (!chain)
        return;
    if (const auto& parts = GetObjectPartServices(); parts.freeDxPlugins) {
        // The engine lock is held for the free alone, so the branch without a plug-in host doesn't
        // touch it.
        EnterAudioEngineLock("AudioObject", __LINE__);
        parts.freeDxPlugins(&chain, 0);
        LeaveAudioEngineLock();
    } else {
        TraceLog("CPlayListEntryAudioObject: no plug-in host to free a kept plug-in chain\n");
    }
    // Cleared on both paths through the reference, so a second call for the same record does
    // nothing.
    chain = nullptr;
}

} // namespace

// Slot 5 gives 150, for example, while -1 or 21 lies outside the table and gives 3.
int32_t LegacySlotType(int32_t slot) {
    return IsSlot(slot) ? kSlotTypes[slot] : kNoEffect;
}

// The louder side carries the full volume and only the other one is reduced. Pan 0.25 with volume
// 40000 gives left 40000 * 0.75 = 30000 and right 40000. Pan is expected within -1 to 1; beyond
// that one gain would turn negative. Either output may be null.
void PanToGains(double pan, int32_t volume, double* left, double* right) {
    const double v = volume;
    if (left)
        *left = pan > 0.0 ? v * (1.0 - pan) : v;
    if (right)
        *right = pan < 0.0 ? v * (1.0 + pan) : v;
}

// The inverse of PanToGains: the larger gain is the volume and the difference relative to it is
// the pan. Left 30000 and right 40000 give volume 40000 and pan 10000 / 40000 = 0.25. With both
// sides at zero or below there is no ratio to work from, so the pan becomes 0 and an earlier
// position is lost.
void GainsToPan(double left, double right, double* pan, int32_t* volume) {
    const double v = std::max(left, right);
    double p = v > 0.0 ? (right - left) / v : 0.0;
    // Gains rounded to whole steps leave a tiny pan on a centred object: 40000 against 39999 would
    // give -0.000025. Snapping it to 0 keeps the centre exact.
    if (std::fabs(p) < 0.0001)
        p = 0.0;
    if (pan)
        *pan = p;
    if (volume)
        *volume = static_cast<int32_t>(std::lround(v));
}

void SetAudioObjectFileServices(const AudioObjectFileServices* services) {
    NoteServiceSeam("SetAudioObjectFileServices", services != nullptr);
    g_fileServices.store(services);
    NoteServiceTableSource("SetAudioObjectFileServices", [] { return g_fileServices.load(); });
}

void SetAudioObjectEngineServices(const AudioObjectEngineServices* services) {
    NoteServiceSeam("SetAudioObjectEngineServices", services != nullptr);
    g_engineServices.store(services);
    NoteServiceTableSource("SetAudioObjectEngineServices", [] { return g_engineServices.load(); });
}

const AudioObjectEngineServices* GetAudioObjectEngineServices() {
    return g_engineServices.load();
}

// For an empty slot the three outputs are left untouched, so they may be read only after a true
// answer.
bool CAudioObject::GetSlotDisplayLimits(int32_t slot, int32_t id, float* low, float* high, float* mid) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetDisplayBounds(id, low, high, mid) : false;
}

// The caller receives a new object built around the owner pointer, which is kept and not copied.
// The owner is cast according to kind, so a kind that does not match the pointer's real type would
// go unnoticed here.
CAudioObject* CAudioObject::Instantiate(int32_t kind, void* owner) {
    if (kind != AUDIO_OBJECT_MASTER && kind != AUDIO_OBJECT_PLAYLIST_ENTRY) {
        TraceLog("CAudioObject::Instantiate: unknown object type\n");
        return nullptr;
    }
    if (!owner)
        return nullptr;
    CMultipleEffectChainAudioObject* made =
        kind == AUDIO_OBJECT_MASTER ? static_cast<CMultipleEffectChainAudioObject*>(
                                          new CMasterAudioObject(static_cast<ProjektInfo*>(owner)))
                                    : new CPlayListEntryAudioObject(static_cast<PlayListEntry*>(owner));
    // This call loads the owner's chains into m_Combined, but an "all" rebuild skips empty slots,
    // and at this point the slots are still empty. The loop after it therefore asks for each slot
    // by number, without loading the chains again.
    made->RebuildEffectSlots(AUDIO_OBJECT_ALL_SLOTS, true);
    // A first build fills every slot the chains can give.
    for (int32_t s = 0; s < AUDIO_OBJECT_SLOTS; ++s)
        made->RebuildEffectSlots(s, false);
    return made;
}

// --- the slot forwarders ---

CMultipleEffectChainAudioObject::CMultipleEffectChainAudioObject() {
    InitializeCriticalSection(&m_Lock);
}

CMultipleEffectChainAudioObject::~CMultipleEffectChainAudioObject() {
    // Records still stacked here are dropped without an accept or a revert. The kept plug-in chain
    // is a plain pointer in the record, so it has to be freed before the record is deleted.
    while (TAudioFXBackup* b = m_Backups.RemoveHead()) {
        FreeKeptPlugInChain(b->directX);
        delete b;
    }
    ReleaseSlots();
    if (m_Combined)
        m_Combined->Release();
    DeleteCriticalSection(&m_Lock);
}

// Each slot holds a reference of its own, apart from the one in the combined chain. Setting it to
// null prevents a second release by a later rebuild.
void CMultipleEffectChainAudioObject::ReleaseSlots() {
    for (IAudioEffect*& e : m_Slots) {
        if (e)
            e->Release();
        e = nullptr;
    }
}

// A critical section can be entered again by the thread that holds it. RebuildEffectSlots and the
// slot forwarders don't take it themselves, so a caller that shares this object between threads
// has to bracket its calls with the lock and unlock pair.
void CMultipleEffectChainAudioObject::LockAudioObject() {
    EnterCriticalSection(&m_Lock);
}

void CMultipleEffectChainAudioObject::UnlockAudioObject() {
    LeaveCriticalSection(&m_Lock);
}

// Entry i of the combined chain stands for chain i of the owner. A null chain gets a placeholder
// effect, because leaving it out would shift the later entries, and PushBackup finds the entry of
// a chain by that same index.
void CMultipleEffectChainAudioObject::ReloadCombinedChain() {
    int32_t count = 0;
    IAudioEffect** chains = OwnerChains(&count);
    // An existing combined chain is emptied and filled again instead of being recreated, so a
    // pointer obtained for AUDIO_OBJECT_COMBINED keeps naming the same chain.
    if (m_Combined) {
        m_Combined->RemoveAllEffects();
    } else {
        TAudioEffectSettings s;
        if (chains && count > 0 && chains[0] && chains[0]->GetSettings())
            s = *chains[0]->GetSettings();
        else
            DefaultChainSettings(&s);
        m_Combined = CreateAudioEffect(EFFECT_TYPE_CHAIN, &s, 0, nullptr);
        // Without a combined chain the object still exists, but the slot searches find nothing and
        // ChangeSlotEffectType answers null.
        if (!m_Combined)
            return;
    }
    for (int32_t i = 0; i < count; ++i) {
        IAudioEffect* entry =
            chains[i] ? chains[i]->Clone(0) : CreateAudioEffect(kNoEffect, nullptr, 0, nullptr);
        if (entry)
            m_Combined->AddEffect(entry);
    }
}

void CMultipleEffectChainAudioObject::RebuildEffectSlots(int32_t which, bool reload) {
    if (reload)
        ReloadChains();
    // The range starts out empty (0 to -1), so an unknown value of which changes no slot, though
    // with reload set the chains have been loaded by then.
    int32_t first = 0, last = -1;
    if (which == AUDIO_OBJECT_ALL_SLOTS) {
        // "All" without a reload does nothing: the slots would be looked up in an unchanged
        // combined chain.
        if (!reload)
            return;
        first = 0;
        last = AUDIO_OBJECT_SLOTS - 1;
    } else if (which == AUDIO_OBJECT_TOGGLE_SLOT5) {
        first = last = 5;
    } else if (IsSlot(which)) {
        first = last = which;
    }
    for (int32_t s = first; s <= last; ++s) {
        // "all" refreshes only the slots that hold an effect.
        if (which == AUDIO_OBJECT_ALL_SLOTS && !m_Slots[s])
            continue;
        // The old reference goes before the search. If the effect is no longer in the chains, the
        // slot stays empty, and later "all" rebuilds pass over it; it takes a rebuild of that
        // single slot to fill it again.
        if (m_Slots[s])
            m_Slots[s]->Release();
        m_Slots[s] = nullptr;
        if (!m_Combined)
            continue;
        IAudioEffect* found = nullptr;
        // Slot 5 can show one of several effects. If parameter 5 of the container is 1, the
        // resample (149) inside it is taken; otherwise, or if there is none, the tempo and pitch
        // effect (148). Only when the container gives neither is the whole combined chain searched
        // for group 140.
        if (s == 5) {
            IAudioEffect* container = FindEffectOfGroup(m_Combined, EFFECT_TYPE_TEMPO_PITCH_CONTAINER, false);
            // The toggle writes parameter 5 before the lines below read it, so the same pass
            // already picks the other effect. A value of 1 becomes 0 and anything else becomes 1.
            // The change is made under the container's effect lock, and the combined chain is then
            // marked as reconfigured.
            if (container && which == AUDIO_OBJECT_TOGGLE_SLOT5) {
                EffectLockGuard guard(container, 0);
                container->SetParameterValueById(5, container->GetParameterValueById(5) != 1.0f ? 1.0f : 0.0f,
                                                 true, false);
                m_Combined->SetStateFlags(EFFECT_CONFIG_CHANGED);
            }
            if (container && DoublesNearlyEqual(container->GetParameterValueById(5), 1.0, 1e-6))
                found = FindEffectOfGroup(container, kResample, false);
            if (!found && container)
                found = FindEffectOfGroup(container, kTempoPitch, false);
            if (!found)
                found = FindEffectOfGroup(m_Combined, kTempoGroup, false);
        } else if (kSlotTypes[s] != kNoEffect) {
            found = FindEffectOfGroup(m_Combined, kSlotTypes[s], false);
        }
        if (found) {
            m_Slots[s] = found->Clone(0);
            // Filling a slot normally switches its effect on when m_SwitchOn is set. The backup
            // methods clear that member around their rebuilds so that looking effects up again
            // does not alter their switches.
            if (m_SwitchOn)
                m_Slots[s]->SetActive(true);
        }
    }
}

// Replaces the effect in the combined chain and moves the slot to the new one, carrying over the
// active and bypass states. These are read first, from the old effect. The slot's own reference is
// released only after the replacement worked, so a failure returns null and leaves the slot as it
// was. An empty slot passes a null old effect and starts with both states off.
IAudioEffect* CMultipleEffectChainAudioObject::ChangeSlotEffectType(int32_t slot, int32_t type, int32_t arg) {
    if (!IsSlot(slot) || !m_Combined)
        return nullptr;
    IAudioEffect* old = m_Slots[slot];
    const bool active = old && old->IsActive(false);
    const bool bypass = old && old->IsBypassed(false);
    IAudioEffect* made = m_Combined->ReplaceEffectWithType(old, type, arg != 0, 1);
    if (!made)
        return nullptr;
    made->SetActive(active);
    made->SetBypass(bypass);
    if (old)
        old->Release();
    m_Slots[slot] = made->Clone(0);
    return m_Slots[slot];
}

// The common lookup of the forwarders. The pointer is borrowed, with no reference added, so it is
// good only until the slot is rebuilt or changed. Empty slots and numbers out of range both give
// null, which each forwarder turns into its own "nothing there" answer.
IAudioEffect* CMultipleEffectChainAudioObject::GetSlotEffect(int32_t slot) {
    if (slot == AUDIO_OBJECT_COMBINED)
        return m_Combined;
    return IsSlot(slot) ? m_Slots[slot] : nullptr;
}

IAudioEffect* CMultipleEffectChainAudioObject::GetSlotContainer(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e && e->GetEffectKind() == 4 ? e : nullptr;
}

int32_t CMultipleEffectChainAudioObject::GetSlotEffectType(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetTypeId() : kNoEffect;
}

bool CMultipleEffectChainAudioObject::CheckParameterChanged(int32_t, int32_t) {
    return false;
}

const char* CMultipleEffectChainAudioObject::GetSlotEffectName(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    const char* name = e ? e->GetName() : nullptr;
    return name ? name : "";
}

uint32_t CMultipleEffectChainAudioObject::GetSlotPlayMode(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetPlayMode() : AUDIO_OBJECT_NO_PLAY_MODE;
}

// Only a positive notify asks the effect to report; 0 and negative values count as no.
uint32_t CMultipleEffectChainAudioObject::SetSlotPlayMode(int32_t slot, uint32_t mode, int32_t notify) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->SetPlayMode(mode, notify > 0) : AUDIO_OBJECT_NO_PLAY_MODE;
}

// Karaoke is no slot of its own but a state of the enhancer: switched on, with a preset named
// "karaoke" in any letter case. The effect is looked up in the combined chain, so the answer does
// not depend on slot 11 being filled.
bool CMultipleEffectChainAudioObject::IsSlotEffectActive(int32_t slot) {
    if (slot == AUDIO_OBJECT_KARAOKE) {
        IAudioEffect* e = FindEffectOfGroup(m_Combined, kEnhancer, false);
        if (!e || !e->IsSwitchedOn())
            return false;
        const char* preset = e->FindPresetName(0);
        return preset && strcasecmp(preset, "karaoke") == 0;
    }
    IAudioEffect* e = GetSlotEffect(slot);
    return e && e->IsSwitchedOn();
}

bool CMultipleEffectChainAudioObject::IsSlotEffectDelegate(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e && e->IsInterfaceDelegate();
}

uint32_t CMultipleEffectChainAudioObject::SetSlotEffectActive(int32_t slot, bool on) {
    if (slot == AUDIO_OBJECT_KARAOKE) {
        if (on) {
            // Switching on fills slot 11 if needed, applies preset 8 and lifts a bypass before
            // activating. For IsSlotEffectActive to answer true afterwards, that preset has to
            // report the name it compares with.
            if (!m_Slots[11])
                RebuildEffectSlots(11, false);
            IAudioEffect* e = m_Slots[11];
            if (!e)
                return 0;
            e->ApplyPreset(8, 0, 0);
            e->SetBypass(false);
            return e->SetActive(true);
        }
        // Switching off also empties the slot, so "all" rebuilds pass over it until karaoke is
        // switched on again or slot 11 is rebuilt by number.
        if (IAudioEffect* e = m_Slots[11]) {
            const uint32_t r = e->SetActive(false);
            e->Release();
            m_Slots[11] = nullptr;
            return r;
        }
        return 0;
    }
    IAudioEffect* e = GetSlotEffect(slot);
    if (!e)
        return 0;
    const uint32_t r = e->SetActive(on);
    // Slot 5 can change the length of an object, so its switch is reported like a change of
    // parameter 0. The order matters for an object: ParameterChanged updates the time factor and
    // sets PLE_CHANGED, and NotifyChanged redraws because it finds that flag set.
    if (slot == 5) {
        ParameterChanged(5, 0);
        NotifyChanged(5, 0);
    }
    return r;
}

uint32_t CMultipleEffectChainAudioObject::SetSlotEffectBypass(int32_t slot, bool on) {
    IAudioEffect* e = GetSlotEffect(slot);
    if (!e)
        return 0;
    const uint32_t r = e->SetBypass(on);
    if (slot == 5) {
        ParameterChanged(5, 0);
        NotifyChanged(5, 0);
    }
    return r;
}

int32_t CMultipleEffectChainAudioObject::GetSlotParameterCount(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetParameterCount() : -1;
}

int32_t CMultipleEffectChainAudioObject::GetSlotParameterRange(int32_t slot, int32_t id, float* minimum,
                                                               float* maximum, float* def) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetParameterRangeById(id, minimum, maximum, def) : AE_ERR_FAILED;
}

float CMultipleEffectChainAudioObject::GetSlotParameterValue(int32_t slot, int32_t id) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetParameterValueById(id) : AUDIO_OBJECT_NO_VALUE;
}

void CMultipleEffectChainAudioObject::SetSlotParameterValue(int32_t slot, int32_t id, float value,
                                                            int32_t notify) {
    if (IAudioEffect* e = GetSlotEffect(slot))
        e->SetParameterValueById(id, value, notify > 0, false);
}

float CMultipleEffectChainAudioObject::GetSlotDisplayValue(int32_t slot, int32_t id) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetDisplayValue(id) : AUDIO_OBJECT_NO_VALUE;
}

int32_t* CMultipleEffectChainAudioObject::NewSlotDisplayHandle(int32_t slot, int32_t index, float value) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->NewDisplayHandle(index, value) : nullptr;
}

intptr_t CMultipleEffectChainAudioObject::GetSlotPresetBankTag(int32_t slot) {
    IAudioEffect* e = GetSlotEffect(slot);
    return e ? e->GetPresetBankTag(0) : -1;
}

void CMultipleEffectChainAudioObject::ApplySlotPreset(int32_t slot, int32_t preset) {
    if (IAudioEffect* e = GetSlotEffect(slot))
        e->ApplyPreset(preset, 0, 0);
}

void CMultipleEffectChainAudioObject::ApplySlotPresetEx(int32_t slot, int32_t preset, int32_t) {
    ApplySlotPreset(slot, preset);
}

const char* CMultipleEffectChainAudioObject::GetSlotFirstPresetDisplayName(int32_t) {
    return "";
}

const char* CMultipleEffectChainAudioObject::GetSlotNextPresetDisplayName(int32_t) {
    return "";
}

const char* CMultipleEffectChainAudioObject::GetSlotPresetDisplayName(int32_t, int32_t) {
    return "";
}

// The second argument is ignored. For an empty slot number is not written, and the result is empty
// text rather than null.
const char* CMultipleEffectChainAudioObject::FindSlotPresetDisplayName(int32_t slot, int32_t,
                                                                       int32_t* number) {
    IAudioEffect* e = GetSlotEffect(slot);
    const char* name = e ? e->FindPresetDisplayName(number, 0) : nullptr;
    return name ? name : "";
}

const char* CMultipleEffectChainAudioObject::FindSlotPresetDisplayName2(int32_t slot, int32_t* number) {
    return FindSlotPresetDisplayName(slot, 0, number);
}

int32_t CMultipleEffectChainAudioObject::GetBackupCount() {
    return m_BackupCount;
}

// --- change reports ---

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::ReportSlotChange(int32_t slot) {
    // The id -1 stands for all parameters at once and makes ParameterChanged run its tempo and
    // pitch branches together. NotifyChanged comes second because it acts on the flag set there.
    ParameterChanged(slot, -1);
    NotifyChanged(slot, 0);
}

uint32_t CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SetSlotPlayMode(int32_t slot,
                                                                                          uint32_t mode,
                                                                                          int32_t notify) {
    IAudioEffect* e = GetSlotEffect(slot);
    if (!e)
        return AUDIO_OBJECT_NO_PLAY_MODE;
    const uint32_t before = e->GetPlayMode();
    const uint32_t r = e->SetPlayMode(mode, notify > 0);
    // The mode is compared before and after instead of relying on the return value, so setting the
    // mode an effect already has causes no report and no redraw.
    if (e->GetPlayMode() != before)
        ReportSlotChange(slot);
    return r;
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::SetSlotParameterValue(int32_t slot,
                                                                                            int32_t id,
                                                                                            float value,
                                                                                            int32_t notify) {
    // Unlike the base version this one takes real slots only: AUDIO_OBJECT_COMBINED is refused,
    // since a change there could not be reported for a slot.
    if (!IsSlot(slot) || !m_Slots[slot])
        return;
    m_Slots[slot]->SetParameterValueById(id, value, notify > 0, false);
    ParameterChanged(slot, id);
    // Resampling changes length and pitch together. A change of any of its parameters is therefore
    // reported again as -1, or a change of id 1, for example, would leave the object's time factor
    // as it was.
    if (slot == 5 && m_Slots[5]->GetTypeId() == kResample)
        ParameterChanged(5, -1);
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::ApplySlotPreset(int32_t slot,
                                                                                      int32_t preset) {
    CMultipleEffectChainAudioObject::ApplySlotPreset(slot, preset);
    ReportSlotChange(slot);
}

void CMultipleEffectChainAudioObjectWithStandardParamChangedHandling::ApplySlotPresetEx(int32_t slot,
                                                                                        int32_t preset,
                                                                                        int32_t) {
    ApplySlotPreset(slot, preset);
}

// --- the master ---

CMasterAudioObject::CMasterAudioObject(ProjektInfo* arrangement) : m_Arrangement(arrangement) {}

// The count is 0 whenever there is no array, so loops over the chains need no test of their own.
// The array is the owner's own and its entries may be null.
IAudioEffect** CMasterAudioObject::OwnerChains(int32_t* count) {
    *count = m_Arrangement && m_Arrangement->pi_MasterAudioFXChains
                 ? m_Arrangement->pi_MasterAudioFXChainCount
                 : 0;
    return *count > 0 ? m_Arrangement->pi_MasterAudioFXChains : nullptr;
}

void CMasterAudioObject::ReloadChains() {
    ReloadCombinedChain();
}

int32_t CMasterAudioObject::GetBackupDepth() {
    return 0;
}

// The master keeps no backups.
bool CMasterAudioObject::PushBackup() {
    return false;
}
bool CMasterAudioObject::AcceptBackup() {
    return false;
}
bool CMasterAudioObject::RevertBackup() {
    return false;
}

// Kind 0 tells the owners apart: -1 here, 1 for an object. Kind 3 is not known for a master and
// ends in the default, like a missing arrangement, with AUDIO_OBJECT_NO_VALUE.
double CMasterAudioObject::GetOwnerValue(int32_t kind) {
    switch (kind) {
    case 0:
        return -1.0;
    case 1:
        return m_Arrangement ? m_Arrangement->pi_BPM : AUDIO_OBJECT_NO_VALUE;
    case 2:
        return m_Arrangement ? m_Arrangement->pi_Periods : AUDIO_OBJECT_NO_VALUE;
    case 4:
        return 1.0;
    default:
        return AUDIO_OBJECT_NO_VALUE;
    }
}

void CMasterAudioObject::Reserved38() {}
void CMasterAudioObject::NotifyChanged(int32_t, int32_t) {}

int32_t CMasterAudioObject::ApplyEffects(bool) {
    return AE_ERR_NOT_SUPPORTED; // the master's effects are not rendered into audio
}

// The same -1.0 that an object gives for a channel it does not have, so a negative gain means that
// there is no value.
double CMasterAudioObject::GetPanGain(int32_t) {
    return -1.0;
}
void CMasterAudioObject::SetPanGain(int32_t, double) {}

void CMasterAudioObject::PlayOwner() {
    if (const AudioObjectEngineServices* engine = GetAudioObjectEngineServices();
        engine && engine->togglePlayback)
        engine->togglePlayback(m_Arrangement, 0);
    else
        TraceLog("CMasterAudioObject::PlayOwner: no playback\n");
}

ProjektInfo* CMasterAudioObject::GetOwnerArrangement() {
    return m_Arrangement;
}

void** CMasterAudioObject::GetDirectXChainSlot() {
    return nullptr;
}

int32_t CMasterAudioObject::SaveEffectsToFile(const char* fileName) {
    const AudioObjectFileServices* files = g_fileServices.load();
    if (!fileName || !*fileName || !files || !files->saveMaster)
        return AE_ERR_FAILED;
    return files->saveMaster(fileName, m_Arrangement) ? 0 : AE_ERR_FAILED;
}

int32_t CMasterAudioObject::LoadEffectsFromFile(const char* fileName) {
    const AudioObjectFileServices* files = g_fileServices.load();
    if (!fileName || !*fileName || !files || !files->loadMaster)
        return AE_ERR_FAILED;
    // Loading and rebuilding share one hold of the lock, so another thread that takes it does not
    // meet slots of the old chains beside the loaded ones. The rebuild also runs after a failed
    // load, which keeps the slots in step with whatever chains the arrangement then has.
    LockAudioObject();
    const bool ok = files->loadMaster(fileName, m_Arrangement);
    RebuildEffectSlots(AUDIO_OBJECT_ALL_SLOTS, true);
    UnlockAudioObject();
    return ok ? 0 : AE_ERR_FAILED;
}

void CMasterAudioObject::ParameterChanged(int32_t slot, int32_t id) {
    if (slot != 5)
        return;
    // Parameter 0 of slot 5, or -1 for all, is passed on as the play speed. Parameter 3 changes no
    // speed and only marks the first master chain as reconfigured.
    if ((id == -1 || id == 0) && m_Slots[5]) {
        if (const AudioObjectEngineServices* engine = GetAudioObjectEngineServices();
            engine && engine->setPlaySpeed)
            engine->setPlaySpeed(m_Slots[5]->GetParameterValueById(0));
    } else if (id == 3 && m_Arrangement && m_Arrangement->pi_MasterAudioFXChains &&
               m_Arrangement->pi_MasterAudioFXChainCount > 0 && m_Arrangement->pi_MasterAudioFXChains[0]) {
        m_Arrangement->pi_MasterAudioFXChains[0]->SetStateFlags(EFFECT_CONFIG_CHANGED);
    }
}

// --- an object ---

CPlayListEntryAudioObject::CPlayListEntryAudioObject(PlayListEntry* object) : m_Object(object) {}

IAudioEffect** CPlayListEntryAudioObject::OwnerChains(int32_t* count) {
    *count = m_Object ? GetObjectChainCount(m_Object) : 0;
    return *count > 0 ? GetObjectChains(m_Object) : nullptr;
}

void CPlayListEntryAudioObject::ReloadChains() {
    ReloadCombinedChain();
}

bool CPlayListEntryAudioObject::IsMidiObject() const {
    return m_Object && m_Object->ple_Sample && (m_Object->ple_Sample->si_Flags & SI_MIDI);
}

void CPlayListEntryAudioObject::RebuildEffectSlots(int32_t which, bool reload) {
    CMultipleEffectChainAudioObject::RebuildEffectSlots(which, reload);
    // A MIDI object's tempo and transposition are its own settings: slot 5 is their facade.
    if (IsMidiObject()) {
        // This runs on every rebuild, even one for a different slot, and replaces what the base
        // class may have put into slot 5. A pointer to the earlier facade must not be kept across
        // a rebuild.
        if (m_Slots[5])
            m_Slots[5]->Release();
        m_Slots[5] = new CPLETempoPitchSimple(m_Object);
    }
}

int32_t CPlayListEntryAudioObject::GetBackupDepth() {
    return 4;
}

namespace {

// Whether the copy is still one of the arrangement's undo history (newer steps may have gone).
bool IsInUndoHistory(ProjektInfo* arrangement, const void* copy) {
    if (!arrangement || !copy)
        return false;
    // Only addresses are compared. The copy may have been deleted together with its undo step, so
    // nothing may be read through that pointer until this search has found it.
    for (auto* c = CountedListFirst<ProjektInfo>(arrangement->pi_UndoPIList); c; c = CountedListNext(c))
        if (c == copy)
            return true;
    return false;
}

} // namespace

// The object's plug-in chain goes into the record and the object plays a copy of it while the
// dialog lasts; making the copy counts no change of the projects.
void CPlayListEntryAudioObject::BackUpPlugInChain(TAudioFXBackup* record) {
    const ObjectPartServices& parts = GetObjectPartServices();
    // All four functions are required before anything is touched: a copy that could not be
    // restarted, or an original that could not be freed later, would leave the backup half done.
    if (!parts.closeDxPluginsEditor || !parts.copyDxPlugins || !parts.restartDxPlugins ||
        !parts.freeDxPlugins) {
        if (m_Object->ple_DxPlugins)
            TraceLog("CPlayListEntryAudioObject::PushBackup: no plug-in host; the plug-in chain of %s "
                     "stays on it without a backup\n",
                     m_Object->ple_Name);
        return;
    }
    // A chain chosen while the dialog lasts goes again with a revert.
    record->holdsDirectX = true;
    if (!m_Object->ple_DxPlugins)
        return;
    ProjektInfo* arrangement = GetOwnerArrangement();
    ProjektInfo* source = m_Object->ple_PI;
    // Both counters are noted before the copy is made, and further down only a rise is taken back.
    // Without that, merely opening a dialog would make the projects look changed.
    const int32_t arrangementChanges = arrangement ? arrangement->pi_ChangeCount : 0;
    const int32_t sourceChanges = source ? source->pi_ChangeCount : 0;
    EnterAudioEngineLock("AudioObject", __LINE__);
    void** slot = &m_Object->ple_DxPlugins;
    // The editor is closed through the address of the field, which may be null afterwards, hence
    // the second test of the slot.
    parts.closeDxPluginsEditor(slot); // an empty chain is freed here
    if (*slot) {
        void* copy = parts.copyDxPlugins(arrangement ? arrangement : source, *slot);
        if (copy) {
            // The original moves into the record and the object plays the copy, so edits reach the
            // copy alone. An accept then frees the original, while a revert frees the copy and
            // puts the original back.
            record->directX = *slot;
            *slot = copy;
            parts.restartDxPlugins(copy);
        } else {
            // Without a copy the object keeps its own chain, which an accept must not free.
            record->holdsDirectX = false;
            TraceLog("CPlayListEntryAudioObject::PushBackup: the plug-in chain of %s could not be "
                     "copied; it stays on it without a backup\n",
                     m_Object->ple_Name);
        }
    }
    LeaveAudioEngineLock();
    if (arrangement && arrangement->pi_ChangeCount > arrangementChanges)
        arrangement->pi_ChangeCount = arrangementChanges;
    if (source && source->pi_ChangeCount > sourceChanges)
        source->pi_ChangeCount = sourceChanges;
}

bool CPlayListEntryAudioObject::PushBackup() {
    if (!m_Combined || !m_Object)
        return false;
    auto* record = new TAudioFXBackup;
    // Only the outermost push saves any state; nested ones stack an empty record so that each push
    // has its accept or revert. After push, push, accept, revert, the accept removes the inner
    // marker and the revert restores the state from before the first push.
    if (m_BackupCount == 0) {
        record->holdsChains = true;
        // The arrangement as it is now, kept in its history while the backup lasts.
        record->undoCopy = MarkCurrentUndoProjekt(GetOwnerArrangement());
        int32_t count = 0;
        IAudioEffect** chains = OwnerChains(&count);
        for (int32_t i = 0; i < count; ++i) {
            if (!chains[i])
                continue;
            // The combined entry is fetched before BackupEffect, which gets the address of the
            // array entry and can put another effect there. If it did, the combined chain still
            // names the old one and is switched to the new working effect.
            IAudioEffect* old = m_Combined->GetEffectAt(i);
            IAudioEffect* working = chains[i]->BackupEffect(&chains[i], false);
            if (working && old && old != chains[i])
                m_Combined->ReplaceEffect(old, chains[i]->Clone(0), true, 0);
        }
        record->leftGain = static_cast<float>(GetPanGain(0));
        record->rightGain = static_cast<float>(GetPanGain(1));
        if (IsMidiObject()) {
            // If slot 5 is empty, a temporary facade reads the object's tempo and pitch and is
            // released again. These two values are settings of the object itself, so the chain
            // backup does not cover them.
            IAudioEffect* facade = m_Slots[5] ? m_Slots[5] : new CPLETempoPitchSimple(m_Object);
            record->midiTempo = facade->GetParameterValueById(0);
            record->midiPitch = facade->GetParameterValueById(1);
            if (facade != m_Slots[5])
                facade->Release();
        }
        BackUpPlugInChain(record);
        const int32_t keep = m_SwitchOn;
        m_SwitchOn = 0;
        RebuildEffectSlots(AUDIO_OBJECT_ALL_SLOTS, true);
        m_SwitchOn = keep;
    }
    m_Backups.AddHead(record);
    ++m_BackupCount;
    return true;
}

bool CPlayListEntryAudioObject::AcceptBackup() {
    TAudioFXBackup* record = m_Backups.RemoveHead();
    if (!record)
        return false;
    ProjektInfo* arrangement = GetOwnerArrangement();
    if (record->holdsChains) {
        int32_t count = 0;
        IAudioEffect** chains = OwnerChains(&count);
        // Removing the backup drops the saved state; the edited effects stay in the chains.
        for (int32_t i = 0; i < count; ++i)
            if (chains[i] && chains[i]->HasBackup())
                chains[i]->RemoveBackup();
    }
    FreeKeptPlugInChain(record->directX); // the object keeps the edited copy
    // The copy was protected from being dropped while the dialog lasted. That protection ends
    // here, but only if the copy is still in the history, since otherwise the pointer may be
    // stale.
    if (IsInUndoHistory(arrangement, record->undoCopy))
        static_cast<ProjektInfo*>(record->undoCopy)->pi_StateFlags &= ~PI_STATE_UNDO_IN_USE;
    delete record;
    --m_BackupCount;
    // What the dialog changed becomes one undo step.
    if (m_BackupCount == 0 && arrangement)
        PushUndoProjekt(arrangement);
    NotifyChanged(AUDIO_OBJECT_ALL_SLOTS, 1);
    return true;
}

bool CPlayListEntryAudioObject::RevertBackup() {
    TAudioFXBackup* record = m_Backups.RemoveHead();
    if (!record)
        return false;
    if (record->holdsChains) {
        // Taken before the chains are restored, so that the comparison further down can tell
        // whether the revert changed the object's length. Only then are the tempo change reported
        // and the view redrawn.
        const double factorBefore = GetPLETSPSFactorOf(m_Object, TSPS_RES_FLAG_TOTAL_FACTORS, nullptr);
        int32_t count = 0;
        IAudioEffect** chains = OwnerChains(&count);
        EnterAudioEngineLock("AudioObject", __LINE__);
        for (int32_t i = 0; i < count; ++i)
            if (chains[i] && chains[i]->HasBackup())
                chains[i]->RestoreAudioEffectBackup(&chains[i]);
        if (record->holdsDirectX) {
            // The edited copy goes, with the editor window the dialog may have opened on it; the
            // chain as it was comes back.
            if (const auto& parts = GetObjectPartServices(); parts.freeDxPlugins && m_Object->ple_DxPlugins)
                parts.freeDxPlugins(&m_Object->ple_DxPlugins, 1);
            // The free works through the field's address, so a null here means that the edited
            // copy is gone. Clearing the record's pointer after the move keeps FreeKeptPlugInChain
            // below from freeing the chain that was just given back.
            if (!m_Object->ple_DxPlugins) {
                m_Object->ple_DxPlugins = record->directX;
                record->directX = nullptr;
            }
        }
        LeaveAudioEngineLock();
        SetPanGain(0, record->leftGain);
        SetPanGain(1, record->rightGain);
        const int32_t keep = m_SwitchOn;
        m_SwitchOn = 0;
        RebuildEffectSlots(AUDIO_OBJECT_ALL_SLOTS, true);
        m_SwitchOn = keep;
        if (!DoublesNearlyEqual(factorBefore,
                                GetPLETSPSFactorOf(m_Object, TSPS_RES_FLAG_TOTAL_FACTORS, nullptr), 1e-6)) {
            ParameterChanged(5, -1);
            NotifyChanged(5, 0);
        }
        // Values at or above AUDIO_OBJECT_NO_VALUE count as never read and are not written back.
        // This comes after the rebuild because the values are set through the new facade in slot
        // 5.
        if (IsMidiObject() && m_Slots[5] && record->midiTempo < AUDIO_OBJECT_NO_VALUE &&
            record->midiPitch < AUDIO_OBJECT_NO_VALUE) {
            m_Slots[5]->SetParameterValueById(0, record->midiTempo, true, false);
            m_Slots[5]->SetParameterValueById(1, record->midiPitch, true, false);
            ReportSlotChange(5);
        }
    }
    // The arrangement goes back to the kept copy. That replaces the object's record, so this
    // audio object lets go of it.
    ProjektInfo* arrangement = GetOwnerArrangement();
    // The arrangement and the copy are read out first: GetOwnerArrangement needs m_Object, which
    // is cleared below, and the record is deleted two lines on.
    auto* copy = static_cast<ProjektInfo*>(record->undoCopy);
    FreeKeptPlugInChain(record->directX); // only when the object's copy could not be freed
    delete record;
    --m_BackupCount;
    if (IsInUndoHistory(arrangement, copy)) {
        EnterAudioEngineLock("AudioObject", __LINE__);
        // From here on this audio object has no owner: GetOwnerValue gives AUDIO_OBJECT_NO_VALUE,
        // PushBackup and ApplyEffects refuse, and OwnerChains counts 0. To go on editing, a new
        // one has to be made for the restored object.
        m_Object = nullptr;
        RestoreUndoProjekt(arrangement, copy); // current again, newer steps dropped, keep bit cleared
        LeaveAudioEngineLock();
        RedrawArrangement(arrangement, 0);
    } else if (copy) {
        TraceLog("CPlayListEntryAudioObject::RevertBackup: the kept undo copy is no longer in the history\n");
    }
    return true;
}

double CPlayListEntryAudioObject::GetOwnerValue(int32_t kind) {
    if (!m_Object)
        return AUDIO_OBJECT_NO_VALUE;
    ProjektInfo* source = m_Object->ple_PI;
    switch (kind) {
    case 0:
        return 1.0;
    case 1: {
        const uint32_t flags = m_Object->ple_Sample ? m_Object->ple_Sample->si_Flags : 0;
        // The tempo comes from the first source that has one: the arrangement's reference tempo
        // for a MIDI sample with none of the bits in 0x23 set, then the beat information of the
        // source project, then its BPM if above 0, and at last the BPM of the arrangement.
        if ((flags & SI_MIDI) && !(flags & 0x23u)) {
            const double t = GetReferenceTempo(GetOwnerArrangement());
            if (t > 0.0)
                return t;
        }
        if (source && IsBeatInfoValueValid(&source->pi_BeatInfo, 0))
            return GetBeatInfoRecordValue(&source->pi_BeatInfo, 0);
        if (source && source->pi_BPM > 0.0)
            return source->pi_BPM;
        ProjektInfo* a = GetOwnerArrangement();
        return a ? a->pi_BPM : AUDIO_OBJECT_NO_VALUE;
    }
    case 2:
        return source ? source->pi_Periods : AUDIO_OBJECT_NO_VALUE;
    case 3:
        // The value is the low byte of the word; 0 there means that none is set.
        if (source && (source->pi_BeatInfo.bi_KindWord & 0xFFu))
            return source->pi_BeatInfo.bi_KindWord & 0xFFu;
        return AUDIO_OBJECT_NO_VALUE;
    case 4:
        return GetPLETSPSFactorOf(m_Object, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION, nullptr);
    default:
        return AUDIO_OBJECT_NO_VALUE;
    }
}

void CPlayListEntryAudioObject::Reserved38() {}

void CPlayListEntryAudioObject::NotifyChanged(int32_t slot, int32_t flag) {
    if ((slot != 5 && slot != AUDIO_OBJECT_ALL_SLOTS) || !m_Object)
        return;
    if (flag)
        m_Object->ple_Flags |= PLE_CHANGED;
    // The flag bit is tested rather than the argument, so a PLE_CHANGED set earlier, for example
    // by ParameterChanged, is enough for a redraw with flag 0.
    if (m_Object->ple_Flags & PLE_CHANGED)
        RedrawArrangement(GetOwnerArrangement(), 0);
}

namespace {

// Every effect below a chain, depth first, each chain walked under its effects lock. Chains,
// containers and compounds are walked into unless `stop` takes them as they are.
template <class Visit, class Stop>
void WalkChainEffects(IAudioEffect* chain, const Visit& visit, const Stop& stop) {
    EffectWalkGuard walk(chain);
    // The count is read once, so a visitor must not add effects to this chain or remove them. An
    // inner chain is locked while the outer ones are still held, from the outside in.
    for (int32_t k = 0, n = chain->GetEffectCount(); k < n; ++k) {
        IAudioEffect* e = chain->GetEffectAt(k);
        if (!e)
            continue;
        const int32_t kind = e->GetEffectKind();
        const bool inner = kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND || kind == 4;
        // An effect that stop accepts is visited as one whole and its inner effects are not seen.
        // Both walks in ApplyEffects pass the same test and thus reach the same effects.
        if (inner && !stop(e))
            WalkChainEffects(e, visit, stop);
        else
            visit(e);
    }
}

} // namespace

int32_t CPlayListEntryAudioObject::ApplyEffects(bool keepDirectX) {
    if (!m_Object)
        return AE_ERR_FAILED;
    if (m_Object->ple_Sample && (m_Object->ple_Sample->si_Flags & SI_MIDI)) {
        ShowMessageByID(1957, MB_OK | MB_ICONEXCLAMATION);
        return AE_ERR_NOT_SUPPORTED;
    }
    // The effects that go into the audio are gathered in a chain of their own for the time.
    IAudioEffect* rendered = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
    if (!rendered) {
        TraceLog("CPlayListEntryAudioObject::ApplyEffects: no chain for the rendered effects\n");
        return AE_ERR_FAILED;
    }
    // From here on the method has a single way out at the end; an early return would leave the
    // applying flag set and effects switched off.
    SetApplyingFlag();
    TakeRenderFailure(); // only this rendering counts
    int32_t count = 0;
    IAudioEffect** chains = OwnerChains(&count);
    // Compared by address: an effect counts only if a slot holds that very object, not one of the
    // same type. Empty slots match nothing, as the walk skips null entries.
    auto isSlotEffect = [this](IAudioEffect* e) {
        for (IAudioEffect* s : m_Slots)
            if (s == e)
                return true;
        return false;
    };
    bool tempo = false;
    // Only the switched-on slot effects (and an invisible resample) are rendered: every other
    // effect is switched off for the time, remembering its switch.
    for (int32_t i = 0; i < count; ++i) {
        if (!chains[i])
            continue;
        WalkChainEffects(
            chains[i],
            [&](IAudioEffect* e) {
                const int32_t type = e->GetTypeId();
                // A kept effect must be switched on and be either in a slot or an inverse
                // resampler. A resample with parameter 0 at 1.0 is dropped again, as it would
                // leave the audio unchanged.
                bool keep = (isSlotEffect(e) || type == EFFECT_TYPE_INVERSE_RESAMPLER) && e->IsSwitchedOn();
                if (keep && type == kResample && e->IsActive(false) &&
                    DoublesNearlyEqual(e->GetParameterValueById(0), 1.0, 1e-6))
                    keep = false; // a neutral resample renders nothing
                if (!keep) {
                    // The last argument makes the effect remember its switch, which RestoreActive
                    // brings back in the second walk.
                    e->SetActive(false, 0, true);
                } else if (type == EFFECT_TYPE_INVERSE_RESAMPLER) {
                    // The inverse resampler goes in as Clone(4) and without the rendering mark.
                    // The one in the chain is switched off separately in the second walk, once the
                    // rendering has succeeded.
                    if (IAudioEffect* copy = e->Clone(4))
                        rendered->AddEffect(copy);
                } else {
                    e->SetPlayModeBits(kPlayModeRendering, false);
                    rendered->AddEffect(e->Clone(0));
                    tempo = tempo || type == kTempoPitch || type == kResample;
                }
            },
            isSlotEffect);
    }
    // Noted before the rendering: once the rendered effects are switched off, the object may
    // answer a different algorithm. It is set back at the end if it differs.
    const int32_t algorithm = tempo ? GetPLETSPSResAlgorithm(m_Object, TSPS_RES_FLAG_USER_DEFINED_EFFECT) : 0;
    void* directX = nullptr;
    // Unless keepDirectX is set, the plug-in chain is taken off the object so that it has no part
    // in the rendering. It is put back afterwards if the field is still empty.
    if (!keepDirectX) {
        directX = m_Object->ple_DxPlugins;
        m_Object->ple_DxPlugins = nullptr;
    }
    const bool handed = ApplyObjectAudioFX(GetOwnerArrangement(), m_Object, false);
    // Being handed over is not enough, because a failure during the rendering is reported
    // separately. If the handover itself failed, a pending failure is not taken here; the next
    // call discards it before it starts.
    const bool done = handed && !TakeRenderFailure();
    for (int32_t i = 0; i < count; ++i) {
        if (!chains[i])
            continue;
        WalkChainEffects(
            chains[i],
            [done](IAudioEffect* e) {
                e->RestoreActive();
                // The source's rate is adapted in the audio now.
                if (done && e->GetTypeId() == EFFECT_TYPE_INVERSE_RESAMPLER && e->IsActive(false))
                    e->SetActive(false);
            },
            isSlotEffect);
    }
    if (!keepDirectX && !m_Object->ple_DxPlugins)
        m_Object->ple_DxPlugins = directX;
    // What is in the audio now is neutral in the chains. An object whose audio did not change
    // keeps its effects as they were.
    if (done)
        SwitchEffectOff(rendered);
    {
        // The block ends the guard before the chain is emptied and released; otherwise the guard
        // would still hold the lock of a chain that may be gone.
        EffectWalkGuard walk(rendered);
        for (int32_t k = 0, n = rendered->GetEffectCount(); k < n; ++k)
            if (IAudioEffect* e = rendered->GetEffectAt(k))
                e->ClearPlayModeBits(kPlayModeRendering, false);
    }
    rendered->RemoveAllEffects();
    rendered->Release();
    if (tempo && GetPLETSPSResAlgorithm(m_Object, TSPS_RES_FLAG_USER_DEFINED_EFFECT) != algorithm)
        SetPLETSPSResAlgorithm(m_Object, algorithm, TSPS_RES_FLAG_USER_DEFINED_EFFECT);
    ClearApplyingFlag();
    NotifyChanged(AUDIO_OBJECT_ALL_SLOTS, 1);
    if (!done)
        TraceLog("CPlayListEntryAudioObject::ApplyEffects: the effects of %s were not rendered\n",
                 m_Object->ple_Name);
    return done ? 0 : AE_ERR_FAILED;
}

// Gains run from 0 to 1, with 65535 as full volume. Volume 65535 with balance 0.5 gives 0.5 on the
// left and 1.0 on the right.
double CPlayListEntryAudioObject::GetPanGain(int32_t channel) {
    if (!m_Object || (channel != 0 && channel != 1))
        return -1.0;
    double left = 0.0, right = 0.0;
    PanToGains(m_Object->ple_Balance, m_Object->ple_Volume, &left, &right);
    return (channel == 0 ? left : right) / 65535.0;
}

void CPlayListEntryAudioObject::SetPanGain(int32_t channel, double gain) {
    if (!m_Object || (channel != 0 && channel != 1))
        return;
    // One side is replaced and the other kept, then both are turned back into balance and volume.
    // Starting from full and centred, setting the left to 0.5 gives 32768 against 65535, a balance
    // near 0.5 with the volume still at 65535. Setting the right to 0.25 then gives 32768 against
    // 16384: balance -0.5, volume 32768.
    double left = 0.0, right = 0.0;
    PanToGains(m_Object->ple_Balance, m_Object->ple_Volume, &left, &right);
    (channel == 0 ? left : right) = std::lround(gain * 65535.0);
    double pan = 0.0;
    int32_t volume = 0;
    GainsToPan(left, right, &pan, &volume);
    m_Object->ple_Balance = pan;
    if (volume != m_Object->ple_Volume) {
        // The limit is applied after the pan was worked out, so the ratio of the sides survives. A
        // left gain of 1.2 beside a full right one gives 78642 against 65535, hence a balance of
        // about -0.167 and a volume of 65535.
        m_Object->ple_Volume = std::min(volume, 65535);
        m_Object->ple_Flags |= PLE_CHANGED;
    }
}

void CPlayListEntryAudioObject::PlayOwner() {
    const AudioObjectEngineServices* engine = GetAudioObjectEngineServices();
    if (engine && engine->playObject)
        engine->playObject(GetOwnerArrangement(), m_Object);
    else
        TraceLog("CPlayListEntryAudioObject::PlayOwner: no playback\n");
}

ProjektInfo* CPlayListEntryAudioObject::GetOwnerArrangement() {
    return m_Object ? FindArrangementOfObject(m_Object) : nullptr;
}

// The address of the object's own field, so the caller can replace the chain in place. It must not
// be kept beyond the life of the object's record, which a revert may replace.
void** CPlayListEntryAudioObject::GetDirectXChainSlot() {
    return m_Object ? &m_Object->ple_DxPlugins : nullptr;
}

int32_t CPlayListEntryAudioObject::SaveEffectsToFile(const char* fileName) {
    const AudioObjectFileServices* files = g_fileServices.load();
    if (!fileName || !*fileName || !files || !files->saveObject)
        return AE_ERR_FAILED;
    return files->saveObject(fileName, m_Object) ? 0 : AE_ERR_FAILED;
}

int32_t CPlayListEntryAudioObject::LoadEffectsFromFile(const char* fileName) {
    const AudioObjectFileServices* files = g_fileServices.load();
    if (!fileName || !*fileName || !files || !files->loadObject)
        return AE_ERR_FAILED;
    LockAudioObject();
    const bool ok = files->loadObject(fileName, m_Object, 0);
    RebuildEffectSlots(AUDIO_OBJECT_ALL_SLOTS, true);
    UnlockAudioObject();
    return ok ? 0 : AE_ERR_FAILED;
}

void CPlayListEntryAudioObject::ParameterChanged(int32_t slot, int32_t id) {
    if (slot != 5 || !m_Object)
        return;
    ProjektInfo* a = GetOwnerArrangement();
    // Parameter 0 changes the time factor, which is updated in the arrangement before the object
    // is marked as changed.
    if (id == -1 || id == 0) {
        if (a)
            UpdateObjectTimeFactor(a, m_Object, false);
        m_Object->ple_Flags |= PLE_CHANGED;
    }
    if (id == -1 || id == 1) {
        const AudioObjectEngineServices* engine = GetAudioObjectEngineServices();
        // Parameter 1 alone marks the object only while the engine reports the tested transport
        // state for this arrangement; with no engine registered it leaves the flags alone.
        if (engine && engine->testTransportState && engine->testTransportState(0x4000, a))
            m_Object->ple_Flags |= PLE_CHANGED;
    }
    // Parameters 3 and 6 change how the effect is set up, so the object's first chain is marked as
    // reconfigured. The id -1 does not include this step.
    if ((id == 3 || id == 6) && GetObjectChain(m_Object, 0))
        GetObjectChain(m_Object, 0)->SetStateFlags(EFFECT_CONFIG_CHANGED);
}
