/*
 * Builds the control strip of a track and carries values both ways between its controls and the
 * track record. A user's move reaches an onChange callback, which converts the control value and
 * stores it in the track; the NSMShow and NSMUpdate functions go the other way and set the
 * controls from the stored values. The conversions between control position, decibels and stored
 * number sit in between, in pairs that must stay inverse to each other. Data kept per strip lives
 * in a map keyed by the strip's address, and its built mark tells whether the strip may be
 * refreshed.
 */
#include "NewStyleMixer/nsm_strip.h"

#include "NewStyleMixer/nsm_master.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_controlmaps.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/PlugInSlots.h"
#include "model/ModelWalk.h"
#include "model/Ruler.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

using namespace nsmmaps;

// The tracks' data by strip record; GUI thread only.
std::unordered_map<const SCtrl*, std::unique_ptr<NSMTrackData>>& TrackData() {
    static std::unordered_map<const SCtrl*, std::unique_ptr<NSMTrackData>> data;
    return data;
}

// Set while strips are built: mute and solo record no undo; GUI thread only.
bool g_building = false;
// Position -1 means no click yet and matches no track index.
struct ClickMemory {
    int32_t position = -1;
    DWORD time = 0;
};
// The double-click memories of mute and solo; GUI thread only.
ClickMemory g_muteClick;
// GUI thread only.
ClickMemory g_soloClick;

// Paired break points of the volume curve: fader travel in kP, level in kL, where dB = level * 76
// - 70. Each table serves as the x axis in one direction, so both must rise, have the same length
// and end in the -1.0 that stops NSMInterpolate.
const double kP[] = {0.0, 0.1739, 0.3665, 0.4658, 0.5714, 0.6646, 0.7826, 0.9, 1.0, -1.0};
const double kL[] = {0.0, 0.3947, 0.6579, 0.7895, 0.8421, 0.88, 0.921, 0.96, 1.0, -1.0};

double UserPan(SCtrl*, void*, int32_t, int32_t, double v) {
    return NSMPanToDB(v);
}
double ValuePan(SCtrl*, void*, int32_t, int32_t, double db) {
    return NSMDBToPan(db);
}
void PanText(SCtrl* c) {
    auto* f = SCtrlAsFader(c);
    NSMPanText(f->value, f->valueText, sizeof f->valueText);
}

// Redraws the track in the other views once the mouse lets go, rather than on every step of the
// move. Control 210 is let through without a track, so the callback can receive a null one; the
// pan knob 201 is passed over unless the track has exactly two channels.
int OnStripRelease(SCtrl* c, void* owner, int32_t index, int32_t, float) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track && c->id != 210)
        return 0;
    if (c->id == 201 && track && track->si_Channels != 2)
        return 0;
    if (GetMixerServices().redrawTrackInViews)
        GetMixerServices().redrawTrackInViews(project, track);
    return 0;
}

int OnDirXButton(SCtrl* c, void* owner, int32_t index, int32_t, float) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track)
        return 0;
    auto* graph = static_cast<FilterGraph*>(track->si_MixerBlock.tf_Plugin);
    if (graph)
        ToggleSlotBypass(project, 0, graph, 1);
    // Read from the track again instead of testing graph, so a slot that is empty after the toggle
    // also gets the look of an unused button.
    if (!track->si_MixerBlock.tf_Plugin) {
        SCtrlAsButton(c)->buttonState = 0;
        track->si_MixerBlock.tf_Flags &= ~0x800u;
        SCtrlSetText(c, "Pas d'effet", 12);
    }
    NSMShowTrackDirX(project, track);
    NSMMarkChanged(project, track);
    return 0;
}

int OnSelectTrack(SCtrl*, void* owner, int32_t index, int32_t, float) {
    if (GetMixerServices().setCurrentTrackIndex)
        GetMixerServices().setCurrentTrackIndex(Owner(owner), index);
    return 0;
}

// Creates the control at a placeholder place outside the strip; the skin's control pass gives it
// its real rectangle. Returns null when creation fails.
SCtrl* Make(SCtrl* strip, int32_t kind, int32_t id, int32_t position, int32_t column, int32_t group) {
    SCtrl* c = SCtrlCreate(strip, kind, -100, -100, 10, 10);
    if (!c)
        return nullptr;
    SCtrlSetIds(c, id, position, column);
    c->visualGroup = -group;
    return c;
}

// Shows a value without calling onChange, so a refresh does not write back into the track. A fader
// takes the value unclamped and is always repainted; a button is on above 0.5 and is repainted
// only when its state changes.
void SetFaderValue(SCtrl* c, double v) {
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

} // namespace

// Forgets the data of a strip record that goes with its track.
void NSMForgetTrackStrip(SCtrl* strip) {
    // Needed because the map is keyed by address: a new strip allocated at the same place would
    // otherwise inherit the old data, with its built mark.
    TrackData().erase(strip);
}

// Finds the strip's data or creates it on first use; null only when the track has no strip. The
// record is on the heap, so the pointer stays valid when the map grows, until NSMForgetTrackStrip
// erases the entry.
NSMTrackData* NSMTrackDataOf(SampleInfo* track) {
    SCtrl* strip = GetTrackStrip(track);
    if (!strip)
        return nullptr;
    auto& map = TrackData();
    auto it = map.find(strip);
    if (it != map.end())
        return it->second.get();
    auto data = std::make_unique<NSMTrackData>();
    // Wipes the whole record, so the nonzero starting values have to be set after it.
    std::memset(static_cast<void*>(data.get()), 0, sizeof(NSMTrackData));
    data->linkCapacity = kNSMTrackLinks;
    data->links[0].id = -1;
    for (NSMMeterRecord& m : data->meters)
        NSMInitMeterRecord(&m, -1, 0, 0, 0, 0);
    NSMTrackData* raw = data.get();
    map.emplace(strip, std::move(data));
    return raw;
}

// Piecewise linear lookup. An x at or below the first point gives the first y, one beyond the last
// point gives the last y. The loop has no length to go by: xs must rise and then fall once, at the
// sentinel.
double NSMInterpolate(double x, const double* xs, const double* ys) {
    if (!xs || !ys)
        return 0.0;
    if (x <= xs[0])
        return ys[0];
    for (int i = 1;; ++i) {
        if (xs[i] < xs[i - 1]) // the sentinel
            return ys[i - 1];
        if (x <= xs[i]) {
            const double t = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
            return ys[i - 1] + t * (ys[i] - ys[i - 1]);
        }
    }
}

// Travel 0 gives -70 dB and 1 gives +6 dB. For 0.5, between 0.4658 and 0.5714, the level is about
// 0.8065, and 0.8065 * 76 - 70 is about -8.7 dB.
double NSMPosToDB(double value) {
    return NSMInterpolate(value, kP, kL) * 76.0 - 70.0;
}

// Inverse of NSMPosToDB with the tables swapped: 0 dB is level 70 / 76 = 0.92105, which gives a
// travel of about 0.783. Everything from -70 dB down is 0, everything above +6 dB is 1.
double NSMDBToPos(double db) {
    const double level = (db + 70.0) / 76.0;
    if (level <= 0.0)
        return 0.0;
    return NSMInterpolate(level, kL, kP);
}

double NSMVolumeScale(double value, int inverse) {
    return inverse ? NSMInterpolate(value, kL, kP) : NSMInterpolate(value, kP, kL);
}

// Stores linear gain shifted down by 32768, so 0 dB is 65535 - 32768 = 32767. The top of the
// fader, +6 dB, gives 97991, which is outside the signed 16-bit range.
int32_t NSMVolumeWord(double value) {
    const double db = NSMPosToDB(value);
    int32_t v = static_cast<int32_t>(std::pow(10.0, db / 20.0) * 65535.0) - 32768;
    // Pulls values within a few hundredths of a decibel of 0 dB onto exactly 0 dB. Travel 0.7826
    // is about -0.004 dB and would give 32736.
    if (v >= 32501 && v <= 32999)
        v = 32767;
    return v;
}

int32_t NSMClampVolume(int32_t volume) {
    return volume < -32768 ? -32768 : (volume > 97992 ? 97992 : volume);
}

double NSMVolumeToPos(int32_t volume) {
    volume = NSMClampVolume(volume);
    // Only -32768 takes the first branch; its gain is zero and has no logarithm.
    const double db = volume < -32767 ? -70.0 : 20.0 * std::log10((volume + 32768.0) / 65535.0);
    return NSMDBToPos(db);
}

void NSMVolumeText(double db, char* out, int size) {
    if (!out || size <= 0)
        return;
    // Written as a negated comparison so that NaN reads "off" too. The next case keeps a tiny
    // negative such as -0.0005 from printing as "-0.0".
    if (!(db >= -69.999999))
        std::snprintf(out, static_cast<size_t>(size), "%s", "off");
    else if (std::fabs(db) < 0.001)
        std::snprintf(out, static_cast<size_t>(size), "%s", " 0.0");
    else
        std::snprintf(out, static_cast<size_t>(size), " %.1f", db);
}

// Each side measures how far the opposite channel is turned down: 0.25 gives b = 50 and -6.02,
// 0.75 gives b = 150 and +6.02. The last step at either end jumps from about 40 to 90, which
// stands for fully to one side.
double NSMPanToDB(double value) {
    const double b = value * 200.0;
    if (b == 100.0)
        return 0.0;
    if (b < 1.0)
        return -90.0;
    if (b > 199.0)
        return 90.0;
    return b < 100.0 ? 20.0 * std::log10(b / 100.0) : -20.0 * std::log10((200.0 - b) / 100.0);
}

// Inverse of NSMPanToDB: +6.02 gives (200 - 50) * 0.005 = 0.75. Input between 40 and 90 on either
// side lands within the last step of the knob, so it reads back as 90.
double NSMDBToPan(double x) {
    if (x <= -90.0)
        return 0.0;
    if (x >= 90.0)
        return 1.0;
    if (x > 0.0)
        return (200.0 - std::pow(10.0, -x / 20.0) * 100.0) * 0.005;
    return std::pow(10.0, x / 20.0) * 100.0 * 0.005;
}

// Maps 0 to -32768, 0.5 to 0 and 1 to 32767. The fraction is cut off, so a stored centre comes
// back in NSMUpdateTrack as 32768 / 65535, slightly above 0.5, and still prints "0.0".
int32_t NSMPanWord(double value) {
    return static_cast<int32_t>(value * 65535.0 - 32768.0);
}

void NSMPanText(double value, char* out, int size) {
    if (!out || size <= 0)
        return;
    const double b = value * 200.0;
    if (b == 100.0)
        std::snprintf(out, static_cast<size_t>(size), "%s", "0.0");
    else if (b < 1.0)
        std::snprintf(out, static_cast<size_t>(size), "%s", "-90");
    else if (b > 199.0)
        std::snprintf(out, static_cast<size_t>(size), "%s", "90");
    else
        std::snprintf(out, static_cast<size_t>(size), "%.1f", NSMPanToDB(value));
}

// Half travel is 0 dB and full travel gain 2, about +6 dB. Below 0.005 the result stays at -40
// instead of running to minus infinity.
double NSMAuxToDB(double value) {
    return value * 200.0 >= 1.0 ? 20.0 * std::log10(value * 200.0 / 100.0) : -40.0;
}

double NSMDBToAux(double db) {
    const double g = std::pow(10.0, db / 20.0) * 100.0;
    return g >= 1.0 ? g * 0.005 : 0.0;
}

void NSMAuxText(double value, char* out, int size) {
    if (!out || size <= 0)
        return;
    // The number is tested before it is printed: nothing, less than nothing and what is not a
    // finite level all read "off".
    const double db = NSMAuxToDB(value);
    // A small positive value such as 0.001 is not "off": it prints the floor, "-40.0".
    if (!(value > 0.0) || !std::isfinite(value) || !std::isfinite(db))
        std::snprintf(out, static_cast<size_t>(size), "%s", "off");
    else
        std::snprintf(out, static_cast<size_t>(size), "%.1f", db);
}

// A negative mode asks for a finished strip and gives null until NSMBuildTrackStrip has set the
// built mark; other modes return the strip in any state.
SCtrl* NSMGetStrip(SampleInfo* track, int mode) {
    if (!track)
        return nullptr;
    SCtrl* strip = GetTrackStrip(track);
    if (mode < 0) {
        NSMTrackData* d = NSMTrackDataOf(track);
        if (!d || !d->built)
            return nullptr;
    }
    return strip;
}

// With flag 0x100 set the volume is never written from the fader, while NSMOnPanKnob refuses only
// during playback.
int NSMOnVolumeFader(SCtrl*, void* owner, int32_t index, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track || (track->si_MixerBlock.tf_Flags & 0x100))
        return 0;
    StoreWord(track->si_MixerBlock.tf_Volume, NSMVolumeWord(value));
    NSMMarkChanged(project, track);
    return 0;
}

int NSMOnPanKnob(SCtrl*, void* owner, int32_t index, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track)
        return 0;
    const MixerServices& s = GetMixerServices();
    if ((track->si_MixerBlock.tf_Flags & 0x100) && s.isPlaying && s.isPlaying())
        return 0;
    StoreWord(track->si_MixerBlock.tf_Pan, NSMPanWord(value));
    NSMMarkChanged(project, track);
    return 0;
}

// The index check guards si_AuxSendLevel, used here with two entries. The stored level is value *
// 32768, so half travel is 16384; NSMUpdateTrack divides by the same number.
int NSMOnAuxKnob(SCtrl*, void* owner, int32_t index, int32_t extra, float value) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track || !GetMasterFXParamBlock(project, 0) || extra < 0 || extra > 1)
        return 0;
    StoreWord(track->si_AuxSendLevel[extra], static_cast<int32_t>(value * 32768.0));
    NSMUpdateAuxActivity(project);
    NSMMarkChanged(project, track);
    return 0;
}

namespace {

// Shift, or a second click on the same track within the double-click time, makes the click
// exclusive. The second click counts only while the flag is on: a first click mutes track 3, a
// quick second one finds it muted and becomes exclusive. The unsigned subtraction stays right when
// the tick count wraps.
bool Exclusive(ClickMemory& memory, int32_t position, bool flagged) {
    const DWORD now = ::GetTickCount();
    bool exclusive = SCtrlShiftHeld();
    if (!exclusive && memory.position == position && now - memory.time <= ::GetDoubleClickTime() && flagged)
        exclusive = true;
    memory.position = position;
    memory.time = now;
    return exclusive;
}

} // namespace

int NSMOnMute(SCtrl*, void* owner, int32_t index, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track)
        return 0;
    bool on = value > 0.5f;
    const bool muted = (track->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE) != 0;
    // The muted state is read before SetTrackMute changes it. An exclusive second click arrives
    // from a button that has just toggled off, so the value is forced back to on.
    const bool exclusive = Exclusive(g_muteClick, index, muted);
    if (exclusive)
        on = true;
    SetTrackMute(project, index, exclusive ? 1 : 0, on ? 1 : 0, 1, 0);
    NSMMarkChanged(project, track);
    return 0;
}

int NSMOnSolo(SCtrl*, void* owner, int32_t index, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    SampleInfo* track = GetSubProject(project, index);
    if (!track)
        return 0;
    bool on = value > 0.5f;
    const bool soloed = (track->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO) != 0;
    const bool exclusive = Exclusive(g_soloClick, index, soloed);
    if (exclusive)
        on = true;
    SetTrackSolo(project, index, exclusive ? 1 : 0, on ? 1 : 0, 1, 0);
    return 0;
}

void NSMResetAllMeters(ProjektInfo* project) {
    NSMResetMeters(project, 1);
}

// Creates the strip's controls and attaches their callbacks; the optional ones depend on the
// layout flags. It does not test the built mark, so calling it again for the same strip creates
// the controls again.
void NSMBuildTrackStrip(ProjektInfo* project, SampleInfo* track, SCtrl* strip, int32_t position) {
    if (!project || !track || !strip)
        return;
    const NSMLayout* l = NSMGetLayout(1);
    g_building = true;
    for (int ch = 0; ch < 2; ++ch) {
        SCtrl* m = Make(strip, SCTRL_METER, 220, position, ch, 3);
        if (m) {
            m->onPress = ResetMeters;
            static_cast<SCtrlMeter*>(m)->meterFlags |= 0x08;
        }
    }
    if (l && (l->flagsB & NSMB_CLIP_BUTTON))
        if (SCtrl* clip = Make(strip, SCTRL_BUTTON, 307, position, 0, 3))
            clip->onChange = [](SCtrl* c, void* owner, int32_t index, int32_t, float v) {
                // The button springs back at once and so acts as a push button: each change resets
                // both channel meters.
                if (v != 0.0f)
                    SCtrlAsButton(c)->buttonState = 0;
                SampleInfo* t = GetSubProject(Owner(owner), index);
                for (int ch = 0; ch < 2; ++ch) {
                    NSMResetMeterRecord(NSMTrackMeter(t, ch), 1);
                    SCtrlRedraw(SCtrlFindInStrip(t, 220, -1, ch, -1));
                }
                return 0;
            };
    if (l && (l->flagsB & NSMB_PEAKMETER_TYPE))
        if (SCtrl* type = Make(strip, SCTRL_BUTTON, 225, position, 0, 3))
            type->onPress = ResetMeters;
    if (auto* f = SCtrlAsFader(Make(strip, SCTRL_VFADER, 200, position, 0, 3))) {
        f->onChange = NSMOnVolumeFader;
        f->onRelease = OnStripRelease;
        f->onValueText = VolumeText;
        f->toUser = UserVolume;
        f->fromUser = ValueVolume;
        // About 0.783 of the travel, not the middle, because of the volume curve.
        f->defaultValue = NSMDBToPos(0.0);
        f->style |= 0x40000;
    }
    if (auto* k = SCtrlAsFader(Make(strip, SCTRL_KNOB, 201, position, 0, 4))) {
        k->onChange = NSMOnPanKnob;
        k->onRelease = OnStripRelease;
        k->onValueText = PanText;
        k->toUser = UserPan;
        k->fromUser = ValuePan;
        k->defaultValue = 0.5;
        k->style |= 0x40000;
    }
    // At least one and at most two aux knobs, whatever the skin asks for: a count of 0 gives one,
    // 4 gives two. The column a is the index under which NSMUpdateTrack finds the knob again.
    const int auxes = l && l->visibleAuxes > 0 ? l->visibleAuxes : 1;
    for (int a = 0; a < auxes && a < 2; ++a)
        if (auto* k = SCtrlAsFader(Make(strip, SCTRL_KNOB, 202, position, a, 2))) {
            k->onChange = NSMOnAuxKnob;
            k->onValueText = AuxText;
            k->toUser = UserAux;
            k->fromUser = ValueAux;
            k->style |= 0x40000;
            k->colours2[3] = static_cast<int32_t>(NSMColourSet().greyedPeak);
        }
    if (SCtrl* dirx = Make(strip, SCTRL_BUTTON, 303, position, 0, 2)) {
        dirx->onChange = OnDirXButton;
        dirx->style |= SCS_SMALLFONT | SCS_CENTRED;
    }
    if (auto* sel = SCtrlAsButton(Make(strip, SCTRL_BUTTON, 306, position, 0, 2)))
        sel->mode = 1;
    if (auto* mute = SCtrlAsButton(Make(strip, SCTRL_BUTTON, 301, position, 0, 3))) {
        mute->onChange = NSMOnMute;
        mute->onRightClick = OnSelectTrack;
        mute->mode = 1;
        mute->style |= 0x400000;
    }
    if (auto* solo = SCtrlAsButton(Make(strip, SCTRL_BUTTON, 302, position, 0, 3))) {
        solo->onChange = NSMOnSolo;
        solo->onRightClick = OnSelectTrack;
        solo->mode = 1;
        solo->style |= 0x400000;
    }
    if (auto* number = SCtrlAsButton(Make(strip, SCTRL_BUTTON, 304, position, 0, 3))) {
        number->mode = 1;
        number->style |= SCS_CENTRED;
    }
    // Set last, so that NSMUpdateTrack passes over the strip until all its controls have been
    // created.
    if (NSMTrackData* d = NSMTrackDataOf(track))
        d->built = true;
    g_building = false;
}

void NSMShowTrackVolume(ProjektInfo*, SampleInfo* track, int32_t flags) {
    SCtrl* fader = SCtrlFindInStrip(track, 200, -1, 0, -1);
    if (!fader)
        return;
    SetFaderValue(fader, NSMVolumeToPos(track->si_MixerBlock.tf_Volume));
    if (flags & 0x4000)
        SCtrlRedraw(NSMGetStrip(track, 0));
}

// The index counts from zero, so the first track shows "1".
void NSMShowTrackNumber(ProjektInfo*, SampleInfo* track) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", NSMTrackIndex(track) + 1);
    for (int32_t id : {304, 277})
        if (SCtrl* c = SCtrlFindInStrip(track, id, -1, -1, -1))
            SCtrlSetText(c, text, -1);
}

// The button shows the plug-in's short name and is lit only while the slot is active, so an
// inactive plug-in keeps its name on an unlit button.
void NSMShowTrackDirX(ProjektInfo* project, SampleInfo* track) {
    SCtrl* c = SCtrlFindInStrip(track, 303, -1, 0, -1);
    if (!c)
        return;
    auto* graph = static_cast<FilterGraph*>(track->si_MixerBlock.tf_Plugin);
    if (graph) {
        char name[16] = "";
        SlotShortName(project, 0, name, 11, graph, 1);
        SCtrlSetText(c, name, 10);
        SetFaderValue(c, IsSlotActive(project, 0, graph, 1) ? 1.0 : 0.0);
    } else {
        SetFaderValue(c, 0.0);
        SCtrlSetText(c, "Pas d'effet", -1);
    }
}

// Each flag bit selects one part to refresh, and -1 selects them all. Nothing happens before the
// strip is built.
void NSMUpdateTrack(ProjektInfo* project, SampleInfo* track, int, int32_t flags) {
    if (!track || !NSMGetStrip(track, -1))
        return;
    const uint32_t f = static_cast<uint32_t>(flags);
    if (f & 0x20)
        NSMShowTrackVolume(project, track, 0);
    if (f & 0x40)
        if (SCtrl* pan = SCtrlFindInStrip(track, 201, -1, 0, -1))
            SetFaderValue(pan, (track->si_MixerBlock.tf_Pan + 32768.0) / 65535.0);
    if (f & 0x10)
        for (int a = 0; a < 2; ++a)
            if (SCtrl* aux = SCtrlFindInStrip(track, 202, -1, a, -1))
                SetFaderValue(aux, track->si_AuxSendLevel[a] / 32768.0);
    if (f & 0x1)
        NSMShowTrackNumber(project, track);
    // Only odd indices have their link button set, the second track of each pair: index 1 for the
    // pair 0 and 1, index 3 for 2 and 3.
    if (f & 0x10000) {
        const int32_t position = NSMTrackIndex(track);
        if (position & 1)
            if (SCtrl* link = SCtrlFindInStrip(track, 300, -1, 0, -1))
                SetFaderValue(link, (track->si_MixerBlock.tf_Flags & 1) ? 1.0 : 0.0);
    }
}

// Returns 0 when the strip lacks the control and -1 when style bit 0x10 is set, unless strict asks
// for the stored group regardless. The linked output is filled in all cases.
int32_t NSMGetLinkGroup(ProjektInfo*, SampleInfo* track, int32_t id, int strict, int* linked) {
    SCtrl* c = SCtrlFindInStrip(track, id, -1, -1, -1);
    if (linked)
        *linked = c && (c->linkOptions & 2) ? 1 : 0;
    if (!c)
        return 0;
    if (!strict && (c->style & 0x10))
        return -1;
    return c->linkGroup;
}

// Accepts exactly the mute or the solo bit. The clearing pass covers the given track too, so its
// own bit is set afterwards: with A and B soloed, an exclusive solo of C leaves only C. A null
// track with clearOthers just clears the bit everywhere. The flags must be final before
// ApplyTrackMuteSolo runs.
void NSMSetTrackFlag(ProjektInfo* project, SampleInfo* track, int32_t, int on, uint32_t bit, int clearOthers,
                     int recordUndo) {
    (void)recordUndo;
    if (!project || (bit != TFX_FLAG_MUTE && bit != TFX_FLAG_SOLO))
        return;
    const int32_t id = bit == TFX_FLAG_MUTE ? 301 : 302;
    if (clearOthers)
        for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t)) {
            t->si_MixerBlock.tf_Flags &= ~bit;
            if (SCtrl* b = SCtrlFindInStrip(t, id, -1, 0, -1))
                SetFaderValue(b, 0.0);
        }
    if (track) {
        if (on)
            track->si_MixerBlock.tf_Flags |= bit;
        else
            track->si_MixerBlock.tf_Flags &= ~bit;
    }
    NSMUpdateMaster(project);
    ApplyTrackMuteSolo(project);
}

// A mask of 0 stands for mute and solo together.
void NSMClearTrackFlags(ProjektInfo* project, uint32_t bits) {
    if (!project)
        return;
    if (bits == 0)
        bits = TFX_FLAG_MUTE | TFX_FLAG_SOLO;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        t->si_MixerBlock.tf_Flags &= ~bits;
    NSMUpdateAll(project);
    if (GetMixerServices().updateProjectViews)
        GetMixerServices().updateProjectViews(project);
}

// Refreshes the master and every strip from the stored values. The change counter is saved first
// and put back at the end, so a refresh does not count as an edit; it is restored before the
// caption callback runs, which is called only when there were no changes.
void NSMUpdateAll(ProjektInfo* project) {
    if (!project)
        return;
    const int32_t kept = project->pi_MixerChanges;
    NSMUpdateMaster(project);
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMUpdateTrack(project, t, -1, -1);
    NSMRefreshMasterVolume(project);
    NSMRefreshMasterAux(project);
    NSMRefreshMasterLink(project);
    project->pi_MixerChanges = kept;
    if (kept == 0 && GetMixerServices().refreshCaption)
        GetMixerServices().refreshCaption(project);
}
