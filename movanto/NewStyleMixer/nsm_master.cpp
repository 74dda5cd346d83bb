/*
 * Builds the master column of the mixer and keeps it in step with the project's master effect
 * block. Callbacks turn control values into gains, returns and flags; the refresh functions turn
 * those back into control values. NSMUpdateMaster derives the flags from tracks and effects before
 * it shows them, so the buttons match the stored state. Changing an aux return also decides
 * whether its effect needs to run, by way of the effect button's own callback. The reset writes
 * the default values first and updates the controls afterwards.
 */
#include "NewStyleMixer/nsm_master.h"

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_controlmaps.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/PlugInSlots.h"
#include "core/ProgramListeners.h"
#include "model/ModelWalk.h"
#include "model/RubberCurves.h"
#include "model/Ruler.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

using namespace nsmmaps;

constexpr int32_t kMasterLinkGroup = 64000;

// The store is atomic, so another thread reading the word through an atomic gets the old or the
// new value and never a mix. Relaxed order means nothing is promised about other words written
// around it.
void StoreFloat(float& word, float value) {
    std::atomic_ref<float>(word).store(value, std::memory_order_relaxed);
}

SCtrl* Panel(ProjektInfo* project, int32_t id, int32_t column) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    return s ? SCtrlFind(s, id, -1, column) : nullptr;
}

// Writes the state directly instead of going through onChange, so a refresh does not write back
// into the project. Callers that need the callback's effect use SCtrlSetValue with SCV_CALLBACK.
// Values above 0.5 count as on, and a button is repainted just when its state changes.
void Show(SCtrl* c, double v) {
    if (SCtrlFader* f = SCtrlAsFader(c)) {
        f->value = v;
        SCtrlFormatValue(f);
        SCtrlInvalidate(f);
    } else if (SCtrlButton* b = SCtrlAsButton(c)) {
        const int32_t s = v > 0.5 ? 1 : 0;
        if (b->buttonState != s) {
            b->buttonState = s;
            SCtrlInvalidate(b);
        }
    }
}

// Position and size are placeholders outside the visible area. The section number is stored
// negated, which SCtrlMove allows for by comparing absolute values. Creation can fail, so each
// caller tests the result.
SCtrl* Make(SCtrl* group, int32_t kind, int32_t id, int32_t column, int32_t visual) {
    SCtrl* c = SCtrlCreate(group, kind, -100, -100, 10, 10);
    if (!c)
        return nullptr;
    SCtrlSetIds(c, id, 0xFFFF, column);
    c->visualGroup = -visual;
    return c;
}

int OnClose(SCtrl*, void* owner, int32_t, int32_t, float) {
    NSMCloseMixerWindow(Owner(owner), 1);
    return 0;
}

// An aux counts as filled when it has a plug-in or its reverb flag is set.
bool AuxHasSlot(const MasterFXParamBlock* b, int aux) {
    const uint32_t reverb = aux == 0 ? MFX_FLAG_REVERB_AUX1 : MFX_FLAG_REVERB_AUX2;
    return (aux == 0 ? b->mf_Aux1Plugin : b->mf_Aux2Plugin) != nullptr || (b->mf_Flags & reverb);
}

bool AuxActive(ProjektInfo* project, const MasterFXParamBlock* b, int aux) {
    if (!AuxHasSlot(b, aux))
        return false;
    const uint32_t off = aux == 0 ? MFX_FLAG_REVERB_AUX1_OFF : MFX_FLAG_REVERB_AUX2_OFF;
    // A plug-in takes precedence over the reverb: its slot, 3 for the first aux and 6 for the
    // second, decides, and the reverb's off flag is read just when there is no plug-in.
    auto* graph = static_cast<FilterGraph*>(aux == 0 ? b->mf_Aux1Plugin : b->mf_Aux2Plugin);
    if (graph)
        return IsSlotActive(project, 0, graph, aux == 0 ? 3 : 6) != 0;
    return !(b->mf_Flags & off);
}

int OnMasterAuxDirX(SCtrl*, void* owner, int32_t, int32_t extra, float value) {
    ProjektInfo* project = Owner(owner);
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b || extra < 0 || extra > 1)
        return 0;
    const bool wanted = value > 0.5f;
    // Both ways of switching are toggles, so the present state is compared first; without that, a
    // repeated call with the same value would undo the first. For an aux with no effect nothing is
    // switched, and the update below sets the button back to off.
    if (AuxActive(project, b, extra) != wanted) {
        auto* graph = static_cast<FilterGraph*>(extra == 0 ? b->mf_Aux1Plugin : b->mf_Aux2Plugin);
        if (graph)
            ToggleSlotBypass(project, 0, graph, extra == 0 ? 3 : 6);
        else if (AuxHasSlot(b, extra))
            b->mf_Flags ^= extra == 0 ? MFX_FLAG_REVERB_AUX1_OFF : MFX_FLAG_REVERB_AUX2_OFF;
    }
    NSMUpdateMaster(project);
    NSMMarkChanged(project, nullptr);
    return 0;
}

} // namespace

// The fader's position becomes decibels and then a linear gain, 10 to the power of dB / 20: -6 dB
// gives about 0.501 and 0 dB gives 1. An extra of 1 writes the right channel, any other value the
// left.
int NSMOnMasterVolume(SCtrl*, void* owner, int32_t, int32_t extra, float value) {
    ProjektInfo* project = Owner(owner);
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return 0;
    const float gain = static_cast<float>(std::pow(10.0, NSMPosToDB(value) * 0.05));
    StoreFloat(extra == 1 ? b->mf_GainRight : b->mf_GainLeft, gain);
    NSMMarkChanged(project, nullptr);
    NotifyProjectListeners(project, nullptr, static_cast<TProgramEvent>(29), 2);
    return 0;
}

// Bit 0 of the master flags remembers the link, while the shared link group on the two volume
// faders makes them act as linked. Both must change together; group 0 takes the faders out again.
int NSMOnMasterLink(SCtrl*, void* owner, int32_t, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return 0;
    const bool on = value != 0.0f;
    if (on)
        b->mf_Flags |= 1u;
    else
        b->mf_Flags &= ~1u;
    for (int c = 0; c < 2; ++c)
        SCtrlSetLinkGroup(Panel(project, 210, c), on ? kMasterLinkGroup : 0, on ? 4u : 0u);
    return 0;
}

int NSMOnMasterAux(SCtrl*, void* owner, int32_t, int32_t extra, float value) {
    ProjektInfo* project = Owner(owner);
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b || extra < 0 || extra > 1)
        return 0;
    // The knob's 0 to 1 covers returns from 0 to 2, so the middle position 0.5 is a return of 1.
    // NSMRefreshMasterAux halves the value to get back.
    StoreFloat(extra == 0 ? b->mf_Aux1Return : b->mf_Aux2Return, value * 2.0f);
    // A return that was opened or closed can change whether the aux effect is needed, so this
    // follows the store and reads the new value.
    NSMUpdateAuxActivity(project);
    NSMMarkChanged(project, nullptr);
    return 0;
}

// Creates the controls with their callbacks and converters but without current values; those come
// from the refresh functions. Two knobs, faders, meters and peak fields share an id and are told
// apart by column, which reaches the callbacks as extra. The last argument of Make is the section
// that hides and moves with the control.
void NSMBuildMaster(ProjektInfo* project, SCtrl* group) {
    if (!project || !group)
        return;
    const NSMLayout* l = NSMGetLayout(1);
    for (int a = 0; a < 2; ++a) {
        if (auto* k = SCtrlAsFader(Make(group, SCTRL_KNOB, 211, a, 2))) {
            k->onChange = NSMOnMasterAux;
            k->onValueText = AuxText;
            k->toUser = UserAux;
            k->fromUser = ValueAux;
            k->defaultValue = 0.5;
        }
        if (SCtrl* d = Make(group, SCTRL_BUTTON, 316, a, 2)) {
            d->onChange = OnMasterAuxDirX;
            d->style |= SCS_SMALLFONT | SCS_CENTRED;
        }
        if (auto* sel = SCtrlAsButton(Make(group, SCTRL_BUTTON, 323, a, 2)))
            sel->mode |= SCB_MOMENTARY;
    }
    if (auto* link = SCtrlAsButton(Make(group, SCTRL_BUTTON, 310, 0, 3)))
        link->onChange = NSMOnMasterLink;
    for (int c = 0; c < 2; ++c)
        if (auto* f = SCtrlAsFader(Make(group, SCTRL_VFADER, 210, c, 3))) {
            f->onChange = NSMOnMasterVolume;
            f->onValueText = VolumeText;
            f->toUser = UserVolume;
            f->fromUser = ValueVolume;
            f->defaultValue = NSMDBToPos(-6.0);
        }
    for (int c = 0; c < 2; ++c)
        if (SCtrl* m = Make(group, SCTRL_METER, 221, c, 3)) {
            m->onPress = ResetMeters;
            static_cast<SCtrlMeter*>(m)->meterFlags |= 0x0A;
        }
    for (int c = 0; c < 2; ++c)
        if (SCtrl* p = Make(group, SCTRL_STATIC, 223, c, 3))
            p->style |= SCS_CENTRED;
    if (SCtrl* d = Make(group, SCTRL_BUTTON, 311, 0, 3))
        d->style |= SCS_SMALLFONT | SCS_CENTRED;
    if (auto* sel = SCtrlAsButton(Make(group, SCTRL_BUTTON, 321, 0, 3)))
        sel->mode |= SCB_MOMENTARY;
    if (auto* info = SCtrlAsButton(Make(group, SCTRL_BUTTON, 315, 0, 3))) {
        info->mode |= SCB_MOMENTARY;
        info->style |= SCS_SMALLFONT | SCS_CENTRED;
    }
    // Without a layout no plug-in slots are made. NSMRefreshMasterPlugins uses the same limit of
    // 8, so the two must be changed together.
    const int slots = l ? l->visibleMasterSlots : 0;
    for (int i = 0; i < slots && i < 8; ++i) {
        if (auto* slot = SCtrlAsButton(Make(group, SCTRL_BUTTON, 329, i, 1)))
            slot->mode |= SCB_FIXED;
        if (auto* menu = SCtrlAsButton(Make(group, SCTRL_BUTTON, 336, i, 1)))
            menu->mode |= SCB_MOMENTARY;
    }
    // Section 0 matches no single section, so closing or moving one leaves this button in place.
    if (auto* close = SCtrlAsButton(Make(group, SCTRL_BUTTON, 605, 0, 0))) {
        close->mode |= SCB_MOMENTARY;
        close->onChange = OnClose;
    }
    if (auto* reset = SCtrlAsButton(Make(group, SCTRL_BUTTON, 405, 0, 3))) {
        reset->mode |= SCB_MOMENTARY;
        reset->onChange = NSMOnMixerReset;
    }
}

// Takes two passes, since one soloed track anywhere changes the result for all the others. With a
// solo set, bit 0x40 goes to the soloed tracks, even muted ones; with none, to those not muted.
void NSMSyncMasterFlags(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    bool anySolo = false;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        anySolo |= (t->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO) != 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t)) {
        uint32_t& f = t->si_MixerBlock.tf_Flags;
        const bool audible = anySolo ? (f & TFX_FLAG_SOLO) != 0 : !(f & TFX_FLAG_MUTE);
        f = audible ? (f | 0x40u) : (f & ~0x40u);
    }
    for (int a = 0; a < 2; ++a) {
        const uint32_t active = a == 0 ? MFX_FLAG_AUX1_RETURNS : MFX_FLAG_AUX2_RETURNS;
        const uint32_t enabled = a == 0 ? MFX_FLAG_AUX1_SENDS : MFX_FLAG_AUX2_SENDS;
        if (AuxHasSlot(b, a)) {
            if (AuxActive(project, b, a))
                b->mf_Flags |= active;
            // The sends flag follows the presence of an effect, so it stays set while the effect
            // is bypassed.
            b->mf_Flags |= enabled;
        } else {
            b->mf_Flags &= ~(active | enabled);
        }
    }
    b->mf_Flags = (b->mf_Flags & ~0x400000u) | 0x800000u;
}

void NSMRefreshMasterPlugins(ProjektInfo* project) {
    if (!project)
        project = GetMixerProject();
    const NSMLayout* l = NSMGetLayout(1);
    const int slots = l ? l->visibleMasterSlots : 0;
    for (int i = 0; i < slots && i < 8; ++i) {
        SCtrl* c = Panel(project, 329, i);
        if (!c)
            continue;
        char name[129] = "";
        MasterSlotName(project, i, name, sizeof name, SLOT_NAME_SHORT);
        // An empty name stands for an empty slot, whose button loses its text and goes off. A
        // filled slot is lit unless it is muted.
        if (name[0]) {
            SCtrlSetText(c, name, -1);
            Show(c, MasterSlotOperation(project, i, SLOT_OP_IS_MUTED) ? 0.0 : 1.0);
        } else {
            SCtrlSetText(c, "", -1);
            Show(c, 0.0);
        }
    }
}

// The flags are synchronised first because the buttons below are drawn from them. Nothing here
// calls NSMUpdateAuxActivity, whose callback ends in this function, so the two do not call each
// other in a circle.
void NSMUpdateMaster(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    NSMSyncMasterFlags(project);
    int32_t position = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++position) {
        const uint32_t f = t->si_MixerBlock.tf_Flags;
        Show(SCtrlFindInStrip(t, 301, -1, 0, -1), (f & TFX_FLAG_MUTE) ? 1.0 : 0.0);
        Show(SCtrlFindInStrip(t, 302, -1, 0, -1), (f & TFX_FLAG_SOLO) ? 1.0 : 0.0);
        NSMShowTrackDirX(project, t);
        // The link button is set on the second track of each pair, at positions 1, 3, 5 and so on.
        if (position & 1)
            Show(SCtrlFindInStrip(t, 300, -1, 0, -1), (f & 1) ? 1.0 : 0.0);
    }
    Show(Panel(project, 310, 0), (b->mf_Flags & 1) ? 1.0 : 0.0);
    Show(Panel(project, 311, 0), (b->mf_Flags & MFX_FLAG_PLUGIN) ? 1.0 : 0.0);
    NSMRefreshMasterPlugins(project);
    for (int a = 0; a < 2; ++a)
        if (SCtrl* c = Panel(project, 316, a)) {
            if (AuxHasSlot(b, a)) {
                auto* graph = static_cast<FilterGraph*>(a == 0 ? b->mf_Aux1Plugin : b->mf_Aux2Plugin);
                // The preset name stays for an aux that runs the reverb; a plug-in puts its own
                // short name over it.
                char name[16] = "Reverb";
                if (graph)
                    SlotShortName(project, 0, name, 11, graph, a == 0 ? 3 : 6);
                SCtrlSetText(c, name, 10);
                Show(c, AuxActive(project, b, a) ? 1.0 : 0.0);
            } else {
                Show(c, 0.0);
                SCtrlSetText(c, "Pas d'effet", -1);
            }
        }
}

void NSMRefreshMasterVolume(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    const float gains[2] = {b->mf_GainLeft, b->mf_GainRight};
    // A gain of zero has no logarithm, so anything not above zero is shown at -70 dB.
    for (int c = 0; c < 2; ++c)
        Show(Panel(project, 210, c), NSMDBToPos(gains[c] > 0.0f ? 20.0 * std::log10(gains[c]) : -70.0));
}

void NSMRefreshMasterAux(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    Show(Panel(project, 211, 0), b->mf_Aux1Return * 0.5);
    Show(Panel(project, 211, 1), b->mf_Aux2Return * 0.5);
}

void NSMRefreshMasterLink(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    SCtrl* link = Panel(project, 310, 0);
    if (!b || !link)
        return;
    // The callback is wanted here: NSMOnMasterLink puts the faders into their link group, which
    // setting the button's look alone would not do.
    SCtrlSetValue(link, (b->mf_Flags & 1) ? 1.0 : 0.0, SCV_CALLBACK);
}

// An aux effect should run when its return is above practically zero and something feeds it: a
// track's send level or an active aux curve on one of its objects, curve 4 for the first aux and 5
// for the second. With return 1, all sends 0 and one active curve 4, the first aux is switched on.
// The scan stops once both auxes are known to be used.
void NSMUpdateAuxActivity(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    const bool open[2] = {b->mf_Aux1Return >= 0.00001f, b->mf_Aux2Return >= 0.00001f};
    bool used[2] = {false, false};
    if (open[0] || open[1])
        for (SampleInfo* t = modelwalk::FirstTrack(project); t && !(used[0] && used[1]);
             t = modelwalk::NextTrack(t)) {
            for (int a = 0; a < 2; ++a)
                used[a] |= t->si_AuxSendLevel[a] != 0;
            for (PlayListEntry* o = modelwalk::FirstObject(t); o && !(used[0] && used[1]);
                 o = modelwalk::NextObject(o))
                for (int a = 0; a < 2; ++a)
                    used[a] |= IsRubberCurveActive(o, 4 + a, 0) != 0;
        }
    for (int a = 0; a < 2; ++a) {
        const bool wanted = open[a] && used[a];
        if (AuxActive(project, b, a) != wanted)
            if (SCtrl* c = Panel(project, 316, a))
                SCtrlSetValue(c, wanted ? 1.0 : 0.0, SCV_CALLBACK);
    }
}

void NSMResetMixer(ProjektInfo* project) {
    MasterFXParamBlock* b = GetMasterFXParamBlock(project, 0);
    if (!b)
        return;
    int32_t i = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++i) {
        TrackFXParamBlock& m = t->si_MixerBlock;
        m.tf_Flags &= ~(TFX_FLAG_MUTE | TFX_FLAG_SOLO);
        StoreWord(m.tf_Volume, 32767);
        // A track with one channel is treated as half of a stereo pair: even positions are panned
        // hard left, odd ones hard right, and the link bit is set. Other tracks go to the centre.
        const bool pair = t->si_Channels == 1;
        if (pair) {
            StoreWord(m.tf_Pan, (i & 1) ? 32767 : -32768);
            m.tf_Flags |= 1u;
        } else {
            StoreWord(m.tf_Pan, 0);
        }
        // The aux sends too, so that the knobs show what plays.
        StoreWord(t->si_AuxSendLevel[0], 0);
        StoreWord(t->si_AuxSendLevel[1], 0);
        m.tf_Words[0] = m.tf_Words[1] = 0;
    }
    // The trip through the fader position stores exactly the gain that the fader would produce at
    // its default setting.
    StoreFloat(b->mf_GainLeft, static_cast<float>(std::pow(10.0, NSMPosToDB(NSMDBToPos(-6.0)) * 0.05)));
    StoreFloat(b->mf_GainRight, b->mf_GainLeft);
    b->mf_Flags |= 1u;
    StoreFloat(b->mf_Aux1Return, 1.0f);
    StoreFloat(b->mf_Aux2Return, 1.0f);
    b->mf_Flags &= ~(0x800u | 0x40000u | 0x80000u | 0x100000u | 0x200000u | 0x800000u | 0x1000000u);
    NSMUpdateAll(project);
    // Setting the flag above does not link the faders, so the callback is run by hand with a null
    // control, which it does not use.
    NSMOnMasterLink(nullptr, project, 0xFFFF, 0, 1.0f);
    if (SCtrlSurface* s = NSMGetPanel(project, 1))
        SCtrlRedraw(s);
    NSMMarkChanged(project, nullptr);
    if (GetMixerServices().updateProjectViews)
        GetMixerServices().updateProjectViews(project);
    ApplyTrackMuteSolo(project);
}

int NSMOnMixerReset(SCtrl*, void* owner, int32_t, int32_t, float) {
    ProjektInfo* project = Owner(owner);
    const MixerServices& s = GetMixerServices();
    // With no question service the reset is refused, just as it is when the user declines.
    if (!s.askQuestion || !s.askQuestion(767, 2719, 1583))
        return 0;
    NSMResetMixer(project);
    return 0;
}
