/*
 * Turns sample peaks into lit meter segments in two stages. NSMFeedLevels only raises the level of
 * a record; NSMRefreshMeters later lets it fall, converts it to a segment and passes that to the
 * meter control, which is drawn only if something changed. The records live in the track data and
 * in the panel, and a missing one is handed on as null, which the record functions accept. The
 * master dB texts come from a separate pair of values, not from the records. A reset has to clear
 * records, controls and that pair together, or the next refresh brings old marks back.
 */
#include "NewStyleMixer/nsm_meters.h"

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "model/ModelWalk.h"

#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The master peak values in dB the peak displays show; GUI thread only.
double g_masterPeak[2] = {-100.0, -100.0};

// Segments 1 to 37 are evenly spaced in fader position, not in dB or amplitude, with 32768
// standing for 0 dB. Segment 19, for instance, sits at 18/37 of the position of 6 dB. The top two
// segments have fixed values outside this formula.
int32_t ThresholdOf(int k) {
    if (k <= 0)
        return 0;
    if (k == 38)
        return 65534;
    if (k >= 39)
        return 66000;
    const double db = NSMPosToDB((k - 1) / 37.0 * NSMDBToPos(6.0));
    return static_cast<int32_t>(32768.0 * std::pow(10.0, db / 20.0));
}

// Keeps the threshold of the highest segment reached, not its index, and never lowers it;
// NSMResetMeterRecord takes it back to 0.
void RaiseHeld(NSMMeterRecord* r) {
    const int s = NSMLitSegments(r);
    if (s >= 0 && r->segments[s].threshold > r->held)
        r->held = r->segments[s].threshold;
}

} // namespace

int32_t NSMSegmentThreshold(int k) {
    return ThresholdOf(k);
}

// Sets thresholds, colours and the fall factor but leaves level, held and riseTime alone, so the
// record must already be zeroed or be reset separately. The flags are overwritten, which drops a
// clip mark unless it is passed in. An x of -1 leaves the rectangles untouched.
void NSMInitMeterRecord(NSMMeterRecord* r, int x, int y, int width, int height, int32_t flags) {
    if (!r)
        return;
    r->decay = 0.9;
    r->count = kNSMMeterSegments;
    r->flags = flags;
    if (x != -1) {
        r->x = x;
        r->y = y;
        r->width = width;
        r->height = height;
        // Integer division: a height of 200 gives steps of 5. As bottom is then top + 4 and
        // FillRect leaves out the bottom edge, each lamp fills 4 rows and leaves one free.
        const int h = height / kNSMMeterSegments;
        const bool wide = width >= 5;
        for (int i = 0; i < kNSMMeterSegments; ++i) {
            // From the top down: segment 39 first.
            NSMMeterSegment& s = r->segments[kNSMMeterSegments - 1 - i];
            s.top = y - 3 + i * h;
            s.bottom = s.top + h - 1;
            s.left = wide ? x + 1 : x;
            s.right = wide ? x + width - 1 : x + width;
        }
    }
    for (int k = 0; k < kNSMMeterSegments; ++k) {
        NSMMeterSegment& s = r->segments[k];
        s.state = 0;
        s.threshold = ThresholdOf(k);
        // COLORREF order is 0x00BBGGRR, so 0x00FFFF is yellow and 0x0080FF is orange, not cyan or
        // blue.
        if (k <= 20) {
            s.lit = 0x00FF00;
            s.unlit = 0x404040;
        } else if (k <= 37) {
            s.lit = 0x00FFFF;
            s.unlit = 0x808080;
        } else if (k == 38) {
            s.lit = 0x0080FF;
            s.unlit = 0x404040;
        } else {
            s.lit = 0x0000FF;
            s.unlit = 0x404040;
        }
    }
}

int NSMLitSegments(const NSMMeterRecord* r) {
    if (!r)
        return -1;
    int s = -1;
    for (int k = 0; k < kNSMMeterSegments; ++k)
        if (r->level >= r->segments[k].threshold)
            s = k;
    return s;
}

// A lower peak is ignored here, so of several peaks between two refreshes the largest one stays.
// An equal peak still renews riseTime, and 32767 or more sets the clip flag, which does not go
// away when the level falls.
void NSMFeedMeter(NSMMeterRecord* r, int32_t level, DWORD time) {
    if (!r)
        return;
    if (level >= r->level) {
        r->level = level;
        r->riseTime = static_cast<int32_t>(time);
        if (level >= 32767)
            r->flags |= NSM_METER_CLIP;
    }
    RaiseHeld(r);
}

// A level of -1 makes this a pure fall: 1000 becomes 900, then 810. Truncation brings small values
// down to 0, where the level stops because 0 is still greater than -1. No clip flag is set on this
// path.
void NSMDecayMeter(NSMMeterRecord* r, int32_t level, DWORD time) {
    if (!r)
        return;
    if (level > r->level) {
        r->level = level;
        r->riseTime = static_cast<int32_t>(time);
    } else {
        const int32_t fallen = static_cast<int32_t>(r->level * r->decay);
        r->level = fallen > level ? fallen : level;
    }
    RaiseHeld(r);
}

void NSMResetMeterRecord(NSMMeterRecord* r, int clearPeak) {
    if (!r)
        return;
    r->decay = 0.9;
    r->level = 0;
    if (clearPeak) {
        r->held = 0;
        r->flags &= ~NSM_METER_CLIP;
    }
}

NSMMeterRecord* NSMTrackMeter(SampleInfo* track, int channel) {
    NSMTrackData* d = NSMTrackDataOf(track);
    return d && (channel == 0 || channel == 1) ? &d->meters[channel] : nullptr;
}

NSMMeterRecord* NSMMasterMeter(ProjektInfo* project, int channel) {
    NSMPanel* p = NSMPanelOf(project);
    return p && (channel == 0 || channel == 1) ? &p->masterMeters[channel] : nullptr;
}

int NSMShowsMasterMeters(ProjektInfo* project) {
    return project && project->pi_MixerMasterMeters == 1 ? 1 : 0;
}

// The context argument is unused. The built flag matters because FreeStrips clears it while the
// strip record stays with its track, so a strip without controls counts as not shown.
int NSMIsStripShown(void*, SampleInfo* track) {
    SCtrl* strip = NSMGetStrip(track, 0);
    NSMTrackData* d = NSMTrackDataOf(track);
    return strip && d && d->built && (strip->state & SCF_VISIBLE) ? 1 : 0;
}

int NSMTrackMeterShown(SampleInfo* track, int inputMode) {
    // The program has no recording state in the mixer: every track's meter is shown in normal
    // mode, none in input mode.
    return track && !inputMode ? 1 : 0;
}

void NSMFeedLevels(ProjektInfo* project, int32_t position, int32_t left, int32_t right) {
    if (!project)
        return;
    const DWORD now = timeGetTime();
    if (position == -1) {
        if (!NSMShowsMasterMeters(project))
            return;
        NSMFeedMeter(NSMMasterMeter(project, 0), left, now);
        NSMFeedMeter(NSMMasterMeter(project, 1), right, now);
        return;
    }
    SampleInfo* track = GetSubProject(project, position);
    // A track whose strip is not shown is not fed, so its held value and clip flag do not follow
    // what plays meanwhile.
    if (!track || !NSMTrackMeterShown(track, 0) || !NSMIsStripShown(nullptr, track))
        return;
    if (track->si_Channels == 2) {
        NSMFeedMeter(NSMTrackMeter(track, 0), left, now);
        NSMFeedMeter(NSMTrackMeter(track, 1), right, now);
    } else {
        // A track without exactly two channels drives both meters with one value: peaks of 500 and
        // 800 give 800 on both if flag 0x1000 is set, otherwise 500.
        const int32_t v = (track->si_Flags & 0x1000) ? right : left;
        NSMFeedMeter(NSMTrackMeter(track, 0), v, now);
        NSMFeedMeter(NSMTrackMeter(track, 1), v, now);
    }
}

// One decimal is kept from -9.9 upwards and none below: -4.5 gives "-4.5" and -12.3 gives "-12".
// Anything under -70, an infinity or a NaN gives "-99".
void NSMPeakText(double db, char* out, int size) {
    if (!out || size <= 0)
        return;
    if (!std::isfinite(db) || db < -70.0)
        std::snprintf(out, static_cast<size_t>(size), "%s", "-99");
    else if (db >= -9.9)
        std::snprintf(out, static_cast<size_t>(size), "%.1f", db);
    else
        std::snprintf(out, static_cast<size_t>(size), "%.0f", db);
}

void NSMSetMasterPeaks(double left, double right) {
    g_masterPeak[0] = left;
    g_masterPeak[1] = right;
}

void NSMUpdateMeterControl(NSMMeterRecord* r, HDC dc, SCtrl* meter, int muted) {
    if (!r || !meter || meter->kind != SCTRL_METER || !(meter->state & SCF_VISIBLE))
        return;
    auto* m = static_cast<SCtrlMeter*>(meter);
    int s = -1;
    for (int k = 0; k < kNSMMeterSegments; ++k) {
        const bool lit = r->level >= r->segments[k].threshold;
        r->segments[k].state = lit ? 4 : 8;
        if (lit)
            s = k;
    }
    // Segments 0 to 37 map to 0 to 1, so segment 18 gives about 0.49. The two above are held at
    // 1.0, since 38/37 would leave the range.
    const double level = s >= 38 ? 1.0 : (s < 0 ? 0.0 : s / 37.0);
    const bool changedLevel = level != m->level;
    m->level = level;
    if (level > m->peak)
        m->peak = level;
    bool look = false;
    // The clip state is only set here. NSMResetMeters has to clear both this bit and the record's
    // flag, otherwise the next refresh would set it again.
    if ((r->flags & NSM_METER_CLIP) && !(meter->state & SCF_CLIPPED)) {
        meter->state |= SCF_CLIPPED;
        look = true;
    }
    if ((muted != 0) != ((meter->state & 0x40000) != 0)) {
        meter->state ^= 0x40000;
        look = true;
    }
    if ((changedLevel || look) && dc)
        SCtrlDrawMeter(meter, dc, !look, false);
}

// Levels fall by one step per call, whatever the time argument says, so the speed depends on the
// call rate: at the mixer's 40 ms timer a level is below half after seven calls. A negative end
// means no upper limit, and skipDraw still lets the levels fall.
void NSMRefreshMeters(ProjektInfo* project, HDC dc, int count, int first, int end, int skipMaster,
                      int skipDraw, int inputMode, DWORD time) {
    (void)count;
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    if (time == 0)
        time = timeGetTime();
    SCtrlSurface* surface = NSMGetPanel(project, 1);
    int position = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++position) {
        if (position < first || (end >= 0 && position >= end))
            continue;
        if (!NSMTrackMeterShown(t, inputMode) || !NSMIsStripShown(nullptr, t))
            continue;
        for (int ch = 0; ch < 2; ++ch) {
            NSMDecayMeter(NSMTrackMeter(t, ch), -1, time);
            if (!skipDraw)
                NSMUpdateMeterControl(NSMTrackMeter(t, ch), dc, SCtrlFindInStrip(t, 220, -1, ch, -1),
                                      (t->si_MixerBlock.tf_Flags & 0x80000000u) ? 1 : 0);
        }
    }
    const bool master = !inputMode && !skipMaster && NSMShowsMasterMeters(project);
    if (master)
        for (int ch = 0; ch < 2; ++ch) {
            NSMDecayMeter(NSMMasterMeter(project, ch), -1, time);
            if (!skipDraw && surface)
                NSMUpdateMeterControl(NSMMasterMeter(project, ch), dc, SCtrlFind(surface, 221, -1, ch), 0);
        }
    if (!inputMode && surface && !skipDraw)
        for (int ch = 0; ch < 2; ++ch)
            if (SCtrl* display = SCtrlFind(surface, 223, -1, ch)) {
                char text[16];
                if (g_masterPeak[ch] <= -100.0)
                    text[0] = 0;
                else
                    NSMPeakText(g_masterPeak[ch], text, sizeof text);
                // Compared first because this runs on each timer tick; only a changed text costs a
                // redraw.
                if (std::strcmp(text, display->text) != 0) {
                    SCtrlSetText(display, text, -1);
                    SCtrlRedraw(display);
                }
            }
}

void NSMDrawMeters(ProjektInfo* project) {
    HWND window = NSMGetMixerWindow(project);
    if (!window)
        return;
    HDC dc = ::GetDC(window);
    NSMRefreshMeters(project, dc, 1, 0, -1, 0, 0, 0, 0);
    ::ReleaseDC(window, dc);
}

// Without clearPeak the peak marks and clip states survive and just the levels drop. The dB
// displays are blanked in either case.
void NSMResetMeters(ProjektInfo* project, int clearPeak) {
    if (!project)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        for (int ch = 0; ch < 2; ++ch) {
            NSMResetMeterRecord(NSMTrackMeter(t, ch), clearPeak);
            if (SCtrl* c = SCtrlFindInStrip(t, 220, -1, ch, -1)) {
                auto* m = static_cast<SCtrlMeter*>(c);
                m->level = 0;
                if (clearPeak) {
                    m->peak = 0;
                    c->state &= ~SCF_CLIPPED;
                }
                SCtrlRedraw(c);
            }
        }
    SCtrlSurface* surface = NSMGetPanel(project, 1);
    for (int ch = 0; ch < 2; ++ch) {
        NSMResetMeterRecord(NSMMasterMeter(project, ch), clearPeak);
        if (SCtrl* c = surface ? SCtrlFind(surface, 221, -1, ch) : nullptr) {
            auto* m = static_cast<SCtrlMeter*>(c);
            m->level = 0;
            if (clearPeak) {
                m->peak = 0;
                c->state &= ~SCF_CLIPPED;
            }
            SCtrlRedraw(c);
        }
        if (SCtrl* d = surface ? SCtrlFind(surface, 223, -1, ch) : nullptr) {
            SCtrlSetText(d, "", -1);
            SCtrlRedraw(d);
        }
    }
    // Without this the next refresh would write the old peak back into the displays just emptied.
    NSMSetMasterPeaks(-100.0, -100.0);
}

void NSMFillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (!dc)
        return;
    HBRUSH brush = ::CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// A negative lit draws the states stored by the last NSMUpdateMeterControl; otherwise the first
// lit segments are on, so 5 lights segments 0 to 4. Segments outside 0 to 39 are skipped, so the
// caller need not clamp the range.
void NSMDrawMeterLamps(NSMMeterRecord* r, HDC dc, int first, int end, int lit) {
    if (!r || !dc)
        return;
    for (int k = first; k < end && k < kNSMMeterSegments; ++k) {
        if (k < 0)
            continue;
        const NSMMeterSegment& s = r->segments[k];
        const bool on = lit < 0 ? (s.state & 4) != 0 : k < lit;
        NSMFillRect(dc, s.left, s.top, s.right, s.bottom, static_cast<COLORREF>(on ? s.lit : s.unlit));
    }
}
