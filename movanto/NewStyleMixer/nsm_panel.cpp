/*
 * Builds, shows, scrolls and frees the mixer panel of an arrangement and ties it to the one mixer
 * window. Each project owns its panel through pi_MixerPanel, while the window, its entry and the
 * mixer project are shared, so changing the project means moving the window pointer from one
 * surface to another. Track strips belong to their tracks and outlive the panel; their child
 * controls are freed and rebuilt when the track list changes. The mixer timer drives the running
 * state: it syncs the strips, feeds the played peaks, draws the meters and then handles pending
 * redraws. Changes to the visible strip count are followed by a relayout and usually a window fit.
 */
#include "NewStyleMixer/nsm_panel.h"

#include "NewStyleMixer/nsm_edit.h"
#include "NewStyleMixer/nsm_layout.h"
#include "NewStyleMixer/nsm_links.h"
#include "NewStyleMixer/nsm_master.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "AudioEffects/ProjectAccess.h"
#include "audio/PlayCursor.h"
#include "audio/PlugInSlots.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "model/ModelMessages.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "layout/RuviToolTip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// What the panel asks of the program (set at start-up).
MixerServices g_services;
// The project whose strips are being freed (the engine's walk over strip areas then takes its
// tracks); GUI thread only.
ProjektInfo* g_stripsOf = nullptr;
// The window's last normal rectangle (top -1 until first placed); GUI thread only.
RECT g_remembered = {0, -1, 0, 0};
// Whether the window was open when the mixer project's panel was freed; GUI thread only.
bool g_wasOpen = false;

constexpr const char* kSkinFile = "mixer.ini";
// The meters' display timer of the mixer window.
constexpr UINT_PTR kMeterTimer = 1;

const NSMLayout& Layout() {
    return *NSMGetLayout(1);
}

// Strips per column. Strip counts are divided by this to get columns, so 8 visible strips take 8
// columns at 1 and 4 columns at 2.
int P() {
    return NSMTracksPerColumn(&Layout());
}

// The group's memory comes from the caller, not from SCtrlCreate, yet it is linked into the
// surface's child list. It must therefore be unlinked before the surface is freed, as
// NSMDestroyMixer does.
void InitGroup(SCtrlContainer* g, SCtrlSurface* s, int32_t kind, int32_t id, int x, int y, int w, int h) {
    SCtrlInit(g, kind, x, y, w, h);
    g->children = &g->list;
    ListInit(g->children, &g->count);
    g->words[0] = -2;
    g->words[1] = 0;
    g->surface = s;
    g->parent = s;
    g->relX = x;
    g->relY = y;
    g->id = id;
    ListAddTail(s->children, &g->node, &s->count, 0);
}

// The button starts at -100, -100, outside the panel, and has no useful place until it is laid
// out. The index 0xFFFF is the value for which GetSubProject returns no track.
SCtrl* PanelButton(SCtrl* parent, int32_t id, int32_t column, SCtrlCallback change) {
    SCtrl* c = SCtrlCreate(parent, SCTRL_BUTTON, -100, -100, 10, 10);
    if (!c)
        return nullptr;
    SCtrlSetIds(c, id, 0xFFFF, column);
    c->onChange = change;
    return c;
}

ProjektInfo* Owner(void* owner) {
    return static_cast<ProjektInfo*>(owner);
}

void Caption(ProjektInfo* project, char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "%s - %s", "Mixer", project ? project->pi_FileName : "");
}

// Redraws the whole surface, not just the strips and the scroll bar.
void RedrawTracksAndBar(ProjektInfo* project) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return;
    SCtrlRedraw(s);
}

void Relayout(ProjektInfo* project) {
    NSMRelayout(project, Layout().trackWidth, 0);
}

// The scroll arrows: column 0 scrolls, column 1 (or Shift) changes the visible count.
int OnScrollButton(SCtrl* c, void* owner, int32_t, int32_t extra, float value) {
    if (value == 0.0f)
        return 0;
    ProjektInfo* project = Owner(owner);
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return 0;
    const bool right = c->id == 504;
    if (extra == 0 && !SCtrlShiftHeld()) {
        NSMScrollTo(project, s->firstStrip + (right ? P() : -P()), 0);
        return 0;
    }
    // A count of 0 means the strips are hidden, so the change starts from the layout's initial
    // count, or from 8 if that is 0 too.
    int v = s->visibleStrips ? s->visibleStrips
                             : (Layout().initialVisibleTracks ? Layout().initialVisibleTracks : 8);
    // Steps of 2 keep an even count even when two strips share a column. Growing may pass the
    // total: with one strip per column, 9 tracks and 8 visible, this gives 10, and NSMFitVisible
    // then cuts it to 9. That is why the fit has to follow.
    if (!right && v > 4)
        v -= 2;
    else if (right && v < s->totalStrips)
        v += 2;
    s->visibleStrips = v;
    NSMFitVisible(project);
    Relayout(project);
    RedrawTracksAndBar(project);
    NSMFitWindow(project, -1, -1, 0, 1);
    NSMSetRememberedVisibleTracks(s->visibleStrips);
    return 0;
}

int OnScrollBar(SCtrl*, void* owner, int32_t, int32_t, float value) {
    ProjektInfo* project = Owner(owner);
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return 0;
    // Values from 0 to 1 are a position along all strips: 0.5 with 24 strips scrolls to strip 12.
    // Larger values are command codes, 16 and 17 for a page and 18 and 19 for one column.
    // NSMScrollTo clamps the result, so no limits are checked here.
    if (value >= 0.0f && value <= 1.0f) {
        NSMScrollTo(project, static_cast<int32_t>(value * s->totalStrips), 0);
        return 0;
    }
    switch (static_cast<int>(value + 0.5f)) {
    case 16:
        NSMScrollTo(project, s->firstStrip - s->visibleStrips, 0);
        break;
    case 17:
        NSMScrollTo(project, s->firstStrip + s->visibleStrips, 0);
        break;
    case 18:
        NSMScrollTo(project, s->firstStrip - P(), 0);
        break;
    case 19:
        NSMScrollTo(project, s->firstStrip + P(), 0);
        break;
    default:
        break;
    }
    return 0;
}

int OnShowTracks(SCtrl*, void* owner, int32_t, int32_t, float value) {
    // The button value is inverted on its way to the hide argument: 0 hides the tracks, 1 shows
    // them.
    NSMShowTracks(Owner(owner), value < 0.5f ? 1 : 0, 0);
    return 0;
}

int OnLoadSetup(SCtrl*, void* owner, int32_t, int32_t, float) {
    NSMMarkChanged(Owner(owner), nullptr);
    return 0;
}

// Attaches the track's strip record to this panel and builds its controls. Each call adds one to
// totalStrips, so a rebuild must zero that count first, as NSMOnTracksChanging does. The state is
// overwritten, not merged, so earlier state bits of the strip are lost.
void AddTrackStrip(ProjektInfo* project, SampleInfo* track, int32_t position) {
    NSMPanel* panel = NSMPanelOf(project);
    if (!panel)
        return;
    SCtrl* strip = GetTrackStrip(track);
    if (!strip)
        return;
    SCtrlSurface* s = panel->surface;
    SCtrl* area = panel->groups[1];
    const NSMLayout& l = Layout();
    // The strip is held by its track, not by the area's list: it names no parent.
    strip->surface = s;
    strip->parent = nullptr;
    strip->id = 704;
    strip->index = position;
    strip->extra = 0;
    strip->left = area->left;
    strip->top = area->top;
    strip->relX = strip->relY = 0;
    strip->width = l.trackWidth;
    strip->height = l.trackHeight;
    strip->right = strip->left + strip->width;
    strip->bottom = strip->top + strip->height;
    strip->state = SCF_WANTED | SCF_VISIBLE;
    track->si_MixerChannelRecord.tmc_Strip = strip;
    NSMBuildTrackStrip(project, track, strip, position);
    if (position >= P())
        SCtrlMove(strip, 0, 0, 0, 0);
    ++s->totalStrips;
    strip->state |= SCF_WANTED;
}

// The strips' control trees freed (the strip records stay with their tracks).
// The project's tip lives with the mixer window it belongs to.
void MakeTip(ProjektInfo* project, HWND window) {
    // One tip per project; an existing one is kept. If the tip window cannot be made the pointer
    // stays null, so the next opening tries again.
    if (!project || project->pi_MixerToolTip)
        return;
    auto* tip = new CWOXRuvi_ToolTip();
    if (!tip->Create(CWnd::FromHandle(window), 0, "TT_DEFAULT_STYLE")) {
        delete tip;
        return;
    }
    project->pi_MixerToolTip = tip;
}

// May be called repeatedly, since closing the window and freeing the panel both come here. The
// project's pointer is cleared first, so nothing that runs during the teardown can reach the tip
// through the project.
void DropTip(ProjektInfo* project) {
    auto* tip = project ? static_cast<CWOXRuvi_ToolTip*>(project->pi_MixerToolTip) : nullptr;
    if (!tip)
        return;
    project->pi_MixerToolTip = nullptr;
    tip->StopTimer();
    if (tip->m_hWnd && ::IsWindow(tip->m_hWnd))
        tip->DestroyWindow();
    delete tip;
}

// Clearing the built flag makes NSMIsStripShown return 0, which keeps the meter code away from
// controls that no longer exist.
void FreeStrips(ProjektInfo* project) {
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t)) {
        SCtrl* strip = NSMGetStrip(t, -1);
        if (!strip)
            continue;
        SCtrlFreeChildren(strip);
        if (NSMTrackData* d = NSMTrackDataOf(t))
            d->built = false;
    }
}

void SaveAllLinks(ProjektInfo* project) {
    NSMSavePILinkGroups(project);
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMSaveSILinkGroups(project, t);
}

void RestoreAllLinks(ProjektInfo* project) {
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMRestoreSILinkGroups(project, t);
    NSMRestorePILinkGroups(project);
}

// Moves the controls right of the strips by dx (negative: left).
void ShiftRightPart(ProjektInfo* project, int dx) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s || dx == 0)
        return;
    for (int32_t id : {702, 703})
        if (SCtrl* g = NSMGetGroup(s, id))
            SCtrlMove(g, dx, 0, -1, 0);
    for (int32_t column : {0, 1})
        if (SCtrl* r = SCtrlFind(s, 504, -1, column))
            SCtrlMove(r, dx, 0, -1, 0);
    if (SCtrl* l = SCtrlFind(s, 503, -1, 1))
        SCtrlMove(l, dx, 0, -1, 0);
    // The strip area and the scroll bar keep their left edge and change width, while the controls
    // handled above are moved. The surface is resized by the same amount to match.
    for (SCtrl* c : {NSMGetGroup(s, 701), SCtrlFind(s, 502, -1, -1)})
        if (c) {
            c->width += dx;
            c->right += dx;
        }
    s->width += dx;
    s->right += dx;
}

} // namespace

// The tracks whose strips the shown panel holds (the engine's walk over strip areas).
TListHeader* NSMPanelTracks() {
    ProjektInfo* p = g_stripsOf ? g_stripsOf : GetMixerProject();
    return p ? &p->pi_SampleInfoList.list : nullptr;
}

void NSMDrawPanelBackground(SCtrlSurface* s, HDC dc) {
    NSMPanel* panel = s ? NSMPanelOf(static_cast<ProjektInfo*>(s->owner)) : nullptr;
    if (!panel || !dc)
        return;
    RECT all{0, 0, static_cast<LONG>(s->width * NSMZoomX()) + 1,
             static_cast<LONG>(s->height * NSMZoomY()) + 1};
    const NSMLayout& l = Layout();
    SCtrl* strips = panel->groups[1];
    NSMBitmap* b = strips->bitmaps[0];
    // Rounded up, so a half-filled column still gets its picture: 7 visible strips at 2 per column
    // make (7 + 1) / 2 = 4 columns.
    const int columns = b && l.trackWidth > 0 ? (s->visibleStrips + P() - 1) / P() : 0;
    // The background colour goes where the strips' opaque, side by side pictures leave room.
    RECT covered{0, 0, 0, 0};
    // Skipping the fill under the pictures is only right if they leave no gaps: they must be
    // opaque, at least one column wide and unzoomed. With columns of 60, a picture 62 wide and 4
    // columns, the covered width is 3 * 60 + 62 = 242. In other cases the rectangle stays empty
    // and the whole panel is filled.
    if (columns > 0 && b->state == NSM_DIB && b->width >= l.trackWidth && NSMZoomX() == 1.0 &&
        NSMZoomY() == 1.0)
        covered = RECT{strips->left, strips->top, strips->left + (columns - 1) * l.trackWidth + b->width,
                       strips->top + b->height};
    HBRUSH brush = ::CreateSolidBrush(0x3A3026);
    if (covered.right > covered.left) {
        const RECT bands[] = {{all.left, all.top, all.right, covered.top},
                              {all.left, covered.bottom, all.right, all.bottom},
                              {all.left, covered.top, covered.left, covered.bottom},
                              {covered.right, covered.top, all.right, covered.bottom}};
        for (const RECT& r : bands)
            if (r.right > r.left && r.bottom > r.top)
                ::FillRect(dc, &r, brush);
    } else {
        ::FillRect(dc, &all, brush);
    }
    ::DeleteObject(brush);
    if (b) {
        for (int k = 0; k < columns; ++k)
            NSMDrawBitmap(b, dc, strips->left + k * l.trackWidth, strips->top, nullptr, 0);
    }
    // Drawn after the track pictures, so the master picture covers what the last track picture may
    // stick out beyond its column. A group without a picture is passed over.
    for (int g : {0, 2, 3})
        if (NSMBitmap* b = panel->groups[g]->bitmaps[0])
            NSMDrawBitmap(b, dc, panel->groups[g]->left, panel->groups[g]->top, nullptr, 0);
}

// The table is copied, so the caller's structure need not live on. Entries may be null; the users
// here test each one before the call.
void SetMixerServices(const MixerServices& services) {
    NoteServiceSeam("SetMixerServices", services.refreshCaption != nullptr);
    g_services = services;
    NoteServiceTable("SetMixerServices", &g_services);
}

const MixerServices& GetMixerServices() {
    return g_services;
}

// Forgets the mixer project and the window place but frees no panel. A top of -1 again means that
// no place is known.
void NSMResetPanelState() {
    SetMixerProject(nullptr);
    g_remembered = {0, -1, 0, 0};
    g_wasOpen = false;
}

// Gives null for a null project and for one that is not an arrangement. Functions here rely on
// this single test instead of checking the type themselves.
NSMPanel* NSMPanelOf(ProjektInfo* project) {
    return project && project->pi_Type == PI_TYPE_ARRANGEMENT ? static_cast<NSMPanel*>(project->pi_MixerPanel)
                                                              : nullptr;
}

SCtrlSurface* NSMGetPanel(ProjektInfo* project, int kind) {
    if (kind != -1 && kind != 1)
        return nullptr;
    NSMPanel* p = NSMPanelOf(project);
    return p ? p->surface : nullptr;
}

// Group ids 700 to 703 are the panel's groups 0 to 3, so 702 is the master group. Other ids give
// null.
SCtrl* NSMGetGroup(SCtrlSurface* surface, int32_t id) {
    if (!surface || id < 700 || id > 703)
        return nullptr;
    NSMPanel* p = NSMPanelOf(static_cast<ProjektInfo*>(surface->owner));
    return p ? p->groups[id - 700] : nullptr;
}

// Two index values are special: 0xFFFF means no track and 0x10000 means the current track. A
// negative index or one past the last track gives null, and the search walks the list from the
// start.
SampleInfo* GetSubProject(ProjektInfo* project, int32_t index) {
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT || index == 0xFFFF)
        return nullptr;
    if (index == 0x10000)
        index = project->pi_CurrentTrack;
    if (index < 0)
        return nullptr;
    int32_t i = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++i)
        if (i == index)
            return t;
    return nullptr;
}

const char* NSMTrackName(const SampleInfo* track) {
    return track && track->si_Name[0] ? track->si_Name : "???";
}

// Read from the strip record, not counted in the list, so it is out of date after tracks are moved
// until NSMSyncStrips has run. A track without a strip gives -1.
int32_t NSMTrackIndex(const SampleInfo* track) {
    SCtrl* strip = track ? GetTrackStrip(const_cast<SampleInfo*>(track)) : nullptr;
    return strip ? strip->index : -1;
}

// Counts the wanted strips before the given track. With track 1 hidden, position 3 becomes 2,
// because only tracks 0 and 2 count. A position that is not found gives 0, the same as the first
// track.
int32_t NSMVisibleIndex(ProjektInfo* project, int32_t position) {
    int32_t i = 0, shown = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++i) {
        if (i == position)
            return shown;
        SCtrl* strip = NSMGetStrip(t, -1);
        if (strip && (strip->state & SCF_WANTED))
            ++shown;
    }
    return 0;
}

void NSMMarkChanged(ProjektInfo* project, SampleInfo*) {
    if (!project)
        return;
    // The caption is refreshed only when the count leaves 0; later changes just add to it. The
    // track argument is not used.
    if (project->pi_MixerChanges++ == 0 && g_services.refreshCaption)
        g_services.refreshCaption(project);
}

// Does nothing if the project already has a panel. The order matters: skin values before the
// layout widths, widths before the groups, and strips before NSMFitVisible, which needs their
// total.
void NSMCreateMixer(ProjektInfo* project, int kind) {
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT || project->pi_MixerPanel)
        return;
    if (kind < 0)
        kind = 1;
    auto* panel = new (std::nothrow) NSMPanel();
    if (!panel)
        return;
    auto* s = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
    if (!s) {
        delete panel;
        return;
    }
    panel->surface = s;
    panel->windowX = panel->windowY = 10;
    for (NSMMeterRecord& m : panel->masterMeters)
        NSMInitMeterRecord(&m, -1, 0, 0, 0, 0);
    // Set before the panel is complete because NSMGetPanel and NSMGetGroup find it through the
    // project, also for the calls made further down. A later failure must set it back to null.
    project->pi_MixerPanel = panel;
    NSMWindowEntry* entry = NSMFindWindowEntryByKind(1);
    const bool skin = NSMSkinFileExists(kSkinFile, nullptr) != 0;
    if (skin) {
        NSMLayoutDefaults(0);
        NSMLoadSkinFile(nullptr, kSkinFile, nullptr, 1);
    }
    NSMComputeLayoutWidths(NSMGetLayout(1));
    const NSMLayout& l = Layout();
    SCtrlInit(s, SCTRL_ROOT, 0, 0, l.panelWidth, l.mixerHeight);
    s->kind = SCTRL_ROOT;
    s->children = &s->list;
    ListInit(s->children, &s->count);
    s->surface = s;
    s->owner = project;
    s->id = 708;
    s->zoomMode = 0;
    s->backgroundMode = 4;
    s->interaction |= 0x100;
    s->windowFlags = skin ? SCW_NOBITMAPS : 0;
    s->visibleStrips = 8;
    NSMInitBitmapCache(&s->cache, entry ? entry->bitmaps.searchPath : NSMState().sharedCache.searchPath);
    s->windowFlags &= ~SCW_NOBITMAPS;
    // The groups: head, tracks, master, tail.
    const int head = l.headWidth, strips = 8 * l.trackWidth / P();
    // All four groups are one array. NSMDestroyMixer takes panel->groups[0] as its start for
    // delete[], so the groups must not be allocated singly or reordered.
    auto* groups = new (std::nothrow) SCtrlContainer[4];
    if (!groups) {
        SCtrlFree(s);
        delete panel;
        project->pi_MixerPanel = nullptr;
        return;
    }
    InitGroup(&groups[0], s, 101, 700, 0, 0, head, l.mixerHeight);
    InitGroup(&groups[1], s, 103, 701, head, 0, strips, l.mixerHeight);
    InitGroup(&groups[2], s, 101, 702, head + strips, 0, l.masterWidth, l.mixerHeight);
    InitGroup(&groups[3], s, 101, 703, head + strips + l.masterWidth, 0, l.tailWidth, l.mixerHeight);
    for (int i = 0; i < 4; ++i)
        panel->groups[i] = &groups[i];
    SCtrlSetBitmaps(&groups[0], "ms_left.bmp", "ms_left1.bmp", nullptr);
    SCtrlSetBitmaps(&groups[1], "ms_track.bmp", "ms_track1.bmp", nullptr);
    SCtrlSetBitmaps(&groups[2], "ms_master.bmp", "ms_master1.bmp", nullptr);
    for (int32_t id : {427, 428, 411, 407, 408, 413}) {
        SCtrl* b = PanelButton(&groups[0], id, 0,
                               id == 428   ? OnShowTracks
                               : id == 407 ? OnLoadSetup
                                           : nullptr);
        if (b)
            b->visualGroup = -3;
    }
    // The position given to each strip becomes its index, which NSMSyncStrips later compares with
    // the order of the track list.
    int32_t position = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++position)
        AddTrackStrip(project, t, position);
    NSMBuildMaster(project, &groups[2]);
    PanelButton(s, 503, 0, OnScrollButton);
    if (SCtrl* bar = SCtrlCreate(s, SCTRL_SCROLLBAR, -100, -100, 10, 10)) {
        SCtrlSetIds(bar, 502, 0xFFFF, 0);
        bar->onChange = OnScrollBar;
    }
    PanelButton(s, 504, 0, OnScrollButton);
    PanelButton(s, 503, 1, OnScrollButton);
    PanelButton(s, 504, 1, OnScrollButton);
    if (SCtrl* back = SCtrlCreate(s, SCTRL_DRAGBAR, 0, 0, 200 * l.panelWidth, l.mixerHeight))
        SCtrlSetIds(back, 604, 0xFFFF, 1);
    if (skin) {
        s->windowFlags = (s->windowFlags & ~SCW_NOBITMAPS) | SCW_FADERMODE4;
        NSMApplySkin(project, nullptr, kind);
    }
    NSMFitVisible(project);
    Relayout(project);
    if (project->pi_Block9600)
        NSMRestorePILinkGroups(project);
    // The tracks' own tables, as a movie file gave them.
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMRestoreSILinkGroups(project, t);
    NSMUpdateAll(project);
    NSMScrollTo(project, 0, 0);
}

// Frees the panel but leaves the strip records with their tracks. With clearMixerProject 0 the
// mixer project stays set, which lets NSMRefreshAll show the same project again after the rebuild.
void NSMDestroyMixer(ProjektInfo* project, int clearMixerProject) {
    NSMPanel* panel = NSMPanelOf(project);
    if (!panel)
        return;
    SCtrlSurface* s = panel->surface;
    if (project == GetMixerProject() || modelwalk::FirstArrangement() == project) {
        g_wasOpen = NSMIsMixerOpen() != 0;
        // The window goes first, while the panel is still whole, because WM_DESTROY is sent during
        // this call and closing work such as saving the mixer state still looks at the panel.
        if (s->window && ::IsWindow(s->window) && s->window == NSMGetMixerWindow(nullptr)) {
            ::DestroyWindow(s->window);
            NSMSetMixerWindow(nullptr);
        }
    }
    // An open edit has to end before the control it belongs to is freed.
    NSMEndEdit(s->edited, 0);
    DropTip(project);
    s->windowFlags |= SCW_CLOSING;
    // The strip records stay with their tracks; what they hold goes now.
    ProjektInfo* kept = g_stripsOf;
    g_stripsOf = project;
    FreeStrips(project);
    // The strips outlive the surface, so their pointers to it are cleared here; otherwise they
    // would point to freed memory.
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        if (SCtrl* strip = GetTrackStrip(t)) {
            strip->surface = nullptr;
            strip->parent = nullptr;
        }
    SCtrlContainer* groups = static_cast<SCtrlContainer*>(panel->groups[0]);
    // The groups are unlinked, the surface and its cache freed.
    s->windowFlags &= ~SCW_CLOSING;
    // The groups are part of one array and must not be freed as list members. Their children are
    // freed and they are unlinked first, then the surface goes, and the array is deleted last.
    for (int i = 0; i < 4; ++i) {
        SCtrlFreeChildren(panel->groups[i]);
        ListRemove(&panel->groups[i]->node, &s->count, 0);
    }
    g_stripsOf = kept;
    SCtrlFree(s);
    delete[] groups;
    // The window entry is shared by all panels, so it is cleared only if it still names this
    // surface.
    if (NSMWindowEntry* e = NSMFindWindowEntryByKind(1))
        if (e->surface == s) {
            e->surface = nullptr;
            e->window = nullptr;
        }
    project->pi_MixerPanel = nullptr;
    delete panel;
    if (clearMixerProject && GetMixerProject() == project)
        SetMixerProject(nullptr);
}

void NSMOnProjectFreed(ProjektInfo* project) {
    NSMDestroyMixer(project, 1);
}

namespace {

void ApplyPlacement(ProjektInfo* project, HWND window) {
    NSMStateRecord r{};
    // A right edge of 0 means that no place was stored; the window is then only fitted to the
    // panel.
    if (NSMReadStateRecord(project, &r) && r.placement.rcNormalPosition.right != 0) {
        WINDOWPLACEMENT p = r.placement;
        p.length = sizeof p;
        // A stored place off the desktop is moved back on.
        if (NSMCheckOnScreen(&p.rcNormalPosition)) {
            const int w = p.rcNormalPosition.right - p.rcNormalPosition.left;
            const int h = p.rcNormalPosition.bottom - p.rcNormalPosition.top;
            p.rcNormalPosition = {0, 0, w, h};
        }
        // The place is set with the window hidden and shown afterwards, so it appears where it
        // belongs. Only a stored maximised state is restored; a minimised one comes back as a
        // normal window.
        p.showCmd = SW_HIDE;
        ::SetWindowPlacement(window, &p);
        ::ShowWindow(window, r.placement.showCmd == 3 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        return;
    }
    NSMFitWindow(project, -1, -1, 0, 1);
}

} // namespace

// A null project is allowed: it leaves the mixer without a project and the window entry without a
// surface. A project that is not an arrangement is ignored and the current one stays.
void NSMShowProject(ProjektInfo* project) {
    if (project && project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    if (project && !project->pi_MixerPanel)
        NSMCreateMixer(project, 1);
    HWND window = NSMGetMixerWindow(nullptr);
    // Only one surface may name the window, so the previous project's panel gives it up before the
    // new one takes it.
    if (GetMixerProject() && GetMixerProject() != project)
        if (SCtrlSurface* old = NSMGetPanel(GetMixerProject(), 1))
            old->window = nullptr;
    if (!project || project->pi_Type == PI_TYPE_ARRANGEMENT)
        SetMixerProject(project);
    SCtrlSurface* s = NSMGetPanel(project, 1);
    NSMWindowEntry* e = NSMFindWindowEntryByKind(1);
    if (e)
        e->surface = s;
    if (!s)
        return;
    NSMSyncStrips(project);
    s->window = window;
    if (window && ::IsWindow(window)) {
        ApplyPlacement(project, window);
        char caption[1024];
        Caption(project, caption, sizeof caption);
        ::SetWindowTextA(window, caption);
        SCtrlRedraw(s);
    }
}

// Closes an open mixer whatever project is passed. With a null project the current mixer project
// is opened.
void NSMToggleMixer(ProjektInfo* project) {
    if (NSMIsMixerOpen()) {
        NSMCloseMixerWindow(GetMixerProject(), 1);
        return;
    }
    if (project && project != GetMixerProject())
        NSMShowProject(project);
    project = GetMixerProject();
    SCtrlSurface* s = NSMGetPanel(project, 1);
    NSMWindowEntry* e = NSMFindWindowEntryByKind(1);
    if (!s || !e) {
        GlobalLogPrintfOwnLevel("mixer: no window (%s)", !project ? "no arrangement"
                                                         : !s     ? "no panel"
                                                                  : "no entry");
        return;
    }
    char caption[1024];
    Caption(project, caption, sizeof caption);
    HWND window = NSMCreateMixerWindow(s, caption, nullptr);
    if (!window) {
        GlobalLogPrintfOwnLevel("mixer: the window could not be made");
        return;
    }
    NSMSetMixerWindow(window);
    s->window = window;
    MakeTip(project, window);
    e->window = window;
    e->surface = s;
    e->onTimer = NSMOnMixerTimer;
    ::SetTimer(window, kMeterTimer, 40, nullptr);
    SetFloatingWindow(FLOATING_MIXER_1, window);
    NSMStateRecord r{};
    if (NSMReadStateRecord(project, &r) && r.placement.rcNormalPosition.right != 0) {
        Relayout(project);
        ApplyPlacement(project, window);
    } else {
        const NSMLayout& l = Layout();
        HWND frame = g_services.mainFrameWindow ? g_services.mainFrameWindow() : nullptr;
        // Without a remembered place the window is put near the lower edge of the main window: a
        // frame bottom of 1000 gives a top of 565. The remembered place is kept for later
        // openings.
        if (g_remembered.top == -1 && frame) {
            WINDOWPLACEMENT p{};
            p.length = sizeof p;
            ::GetWindowPlacement(frame, &p);
            g_remembered.top = p.rcNormalPosition.bottom - 435;
            g_remembered.left = p.rcNormalPosition.left;
        }
        RECT screen;
        NSMVirtualScreenRect(&screen);
        int need = l.mixerHeight + 25;
        // The room from the window's top to the lower edge of the desktop, less a margin. A
        // negative top counts as 0.
        const int available = screen.bottom - std::max<int>(g_remembered.top, 0) - 25;
        NSMPanel* panel = NSMPanelOf(project);
        struct Collapse {
            int section;
            int32_t button;
            bool subtract;
        };
        // Sections are collapsed in this order until the panel fits. With a need of 625, room for
        // 490 and sections 9 and 8 each 80 high, the need drops to 545 and then 465, and 7 and 1
        // stay open. Section 1 needs no subtraction because no test follows it.
        const Collapse order[] = {{9, 439, true}, {8, 438, true}, {7, 434, true}, {1, 421, false}};
        for (const Collapse& c : order) {
            if (available >= need)
                break;
            // NSMToggleSectionInWindow is a toggle, so a section that is already collapsed must be
            // passed over.
            if (panel->collapsed & static_cast<uint32_t>(l.sectionBit[c.section]))
                continue;
            NSMToggleSectionInWindow(project, c.section, 3, 1);
            if (SCtrl* b = SCtrlFind(s, c.button, -1, -1))
                SCtrlSetValue(b, 1.0, 0);
            if (c.subtract)
                need -= l.sectionHeight[c.section];
        }
        Relayout(project);
        NSMFitWindow(project, -1, -1, 0, 1);
        // The size is taken after NSMFitWindow has set it; only the corner comes from the
        // remembered place. A rectangle off the desktop keeps its size and moves to 0, 0.
        RECT w;
        ::GetWindowRect(window, &w);
        const int x = g_remembered.top == -1 ? w.left : g_remembered.left;
        const int y = g_remembered.top == -1 ? w.top : g_remembered.top;
        RECT moved{x, y, x + (w.right - w.left), y + (w.bottom - w.top)};
        if (NSMCheckOnScreen(&moved))
            moved = {0, 0, w.right - w.left, w.bottom - w.top};
        ::MoveWindow(window, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top, TRUE);
        ::ShowWindow(window, SW_SHOWNORMAL);
    }
    if (g_services.countUsage)
        g_services.countUsage("MODULES", "Mixer");
}

// SendMessage returns only after WM_CLOSE has been handled, so callers can go on with the teardown
// at once. The result says whether there is a panel, not whether a window was open.
int NSMCloseMixerWindow(ProjektInfo* project, int kind) {
    SCtrlSurface* s = NSMGetPanel(project, kind);
    if (!s)
        return 0;
    if (s->window && ::IsWindow(s->window))
        ::SendMessageA(s->window, WM_CLOSE, 0, 0);
    s->window = nullptr;
    return 1;
}

void NSMOnMixerTimer(HWND, UINT, WPARAM id, LPARAM) {
    if (id != kMeterTimer)
        return;
    ProjektInfo* project = GetMixerProject();
    if (!project)
        return;
    // Strips are synced first so that the positions that come with the peaks match the current
    // track order.
    NSMSyncStrips(project);
    // The levels the engine played since the last tick, then the meters drawn.
    int32_t tracks[128], lefts[128], rights[128];
    // Feeding comes before drawing, and drawing lets the levels fall first: a new peak of 1000
    // shows as 900 in the same tick, while the held value has already taken the full peak.
    const int32_t n = TakePassedMeterPeaks(tracks, lefts, rights, 128);
    for (int32_t i = 0; i < n; ++i)
        NSMFeedLevels(project, tracks[i], lefts[i], rights[i]);
    NSMDrawMeters(project);
    // The redraws the slot commands asked for.
    MixerRedraws& pending = PendingMixerRedraws();
    if (pending.masterSection || pending.trackStrip) {
        // Cleared before the update, so a request raised while it runs stays for the next tick.
        pending.masterSection = pending.trackStrip = 0;
        NSMUpdateMaster(project);
    }
}

void NSMOnMixerDestroy(HWND window, UINT, WPARAM, LPARAM) {
    ::KillTimer(window, kMeterTimer);
    DropTip(GetMixerProject());
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    // Taken while the window still exists. This becomes the place of the next opening if the
    // project has no stored one.
    if (::GetWindowPlacement(window, &p))
        g_remembered = p.rcNormalPosition;
    // The state is saved before the edit is ended and the window pointers are cleared, so the
    // panel is still attached to its window at this point.
    NSMSaveMixerState(GetMixerProject(), 0);
    if (SCtrlSurface* s = NSMGetPanel(GetMixerProject(), 1)) {
        NSMEndEdit(s->edited, 0);
        s->window = nullptr;
    }
    if (NSMWindowEntry* e = NSMFindWindowEntryByKind(1))
        e->window = nullptr;
    NSMSetMixerWindow(nullptr);
    SetFloatingWindow(FLOATING_MIXER_1, nullptr);
}

void NSMOnMixerSize(HWND window, UINT, WPARAM, LPARAM lParam) {
    ProjektInfo* project = GetMixerProject();
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return;
    const NSMLayout& l = Layout();
    if (s->visibleStrips > s->totalStrips)
        s->visibleStrips = s->totalStrips;
    // With two strips per column an odd count would leave half a column, so it is rounded up to an
    // even one.
    if (P() == 2 && (s->visibleStrips & 1))
        ++s->visibleStrips;
    Relayout(project);
    if (s->edited)
        NSMEndEdit(s->edited, 0);
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    const int wanted = l.headWidth + l.masterWidth + l.tailWidth + s->visibleStrips * l.trackWidth / P();
    // A size less than 6 pixels off in both directions is accepted and saved; any other size is
    // replaced by the wanted one. With 100 + 200 + 20 for the fixed parts and 8 strips of 60, 800
    // is wanted: 797 is accepted, 790 is not.
    if (std::abs(width - wanted) < 6 && std::abs(height - l.mixerHeight) < 6) {
        SCtrlRedraw(s);
        ::InvalidateRect(window, nullptr, FALSE);
        NSMSaveMixerState(project, 0);
    } else {
        NSMFitWindow(project, wanted, l.mixerHeight, 0, 1);
    }
}

// With ensureVisible the position is a track position and is converted to a count of wanted
// strips; without it the position is the first strip to show. Nothing is laid out again if the
// first strip stays the same.
void NSMScrollTo(ProjektInfo* project, int32_t position, int ensureVisible) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return;
    const int p = P();
    if (ensureVisible) {
        const int32_t strip = NSMVisibleIndex(project, position);
        if (strip >= s->firstStrip && strip < s->firstStrip + s->visibleStrips) {
            SCtrlRedraw(s);
            return;
        }
        // A strip beyond the right edge becomes the last one shown: strip 12 with 8 visible gives
        // 12 - 8 + 1 = 5. Two strips per column add one more, giving 6.
        if (strip >= s->firstStrip + s->visibleStrips)
            position = strip - s->visibleStrips + 1 + (p == 2 ? 1 : 0);
        else
            position = strip;
    }
    // With two strips per column the limit is made even so that the last strip can be reached: 13
    // strips with 8 visible give 5, raised to 6.
    int32_t limit = s->totalStrips - s->visibleStrips;
    if ((limit & 1) && p == 2)
        ++limit;
    // The 0 is applied last, so a negative limit, when all strips fit, still gives 0.
    position = std::max(0, std::min(position, limit));
    if (position != s->firstStrip) {
        s->firstStrip = position;
        Relayout(project);
        RedrawTracksAndBar(project);
    }
}

void NSMFitVisible(ProjektInfo* project) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s)
        return;
    const NSMLayout& l = Layout();
    const int p = P();
    int n = s->totalStrips;
    if (p == 1 && l.trackWidth > 400)
        n = 1;
    const int v = s->visibleStrips, i = l.initialVisibleTracks;
    // f is the number of columns to take away, or to add if negative. With one strip per column,
    // 10 visible and 7 tracks give 3, leaving 7. With two per column, 4 visible, 10 tracks and an
    // initial count of 8 it is -2, giving 8. An initial count of 0 turns the growing off.
    int f = 0;
    if (v > n)
        f = p == 2 ? (v - n + 1) / 2 : v - n;
    else if (i && v < n && v < i)
        f = -((std::min(n, i) - v) / p);
    if (f != 0) {
        s->visibleStrips -= f * p;
        // The controls to the right follow by whole columns, so the count and the width must
        // change together.
        ShiftRightPart(project, -f * l.trackWidth);
    }
    for (int32_t id : {502, 504, 503})
        if (SCtrl* c = SCtrlFind(s, id, -1, -1))
            c->state |= 0x3;
}

// Calling it twice with the same direction changes nothing, because a visible count of 0 is what
// marks the tracks as hidden.
void NSMShowTracks(ProjektInfo* project, int hide, int keepCorner) {
    NSMPanel* panel = NSMPanelOf(project);
    SCtrlSurface* s = panel ? panel->surface : nullptr;
    if (!s || !panel->groups[1])
        return;
    const NSMLayout& l = Layout();
    if (hide) {
        if (s->visibleStrips == 0)
            return;
        panel->savedVisible = s->visibleStrips;
        // The shift is worked out from the visible count, so it has to come before that count is
        // set to 0.
        ShiftRightPart(project, -s->visibleStrips * l.trackWidth / P());
        s->visibleStrips = 0;
    } else {
        if (s->visibleStrips != 0)
            return;
        int v = panel->savedVisible;
        // The saved count may no longer fit if tracks were removed while hidden; then up to 8
        // strips are shown.
        if (v == 0 || v > s->totalStrips)
            v = std::min(s->totalStrips, 8);
        s->visibleStrips = v;
        ShiftRightPart(project, v * l.trackWidth / P());
    }
    Relayout(project);
    NSMFitWindow(project, -1, -1, keepCorner, 1);
}

void NSMSyncStrips(ProjektInfo* project) {
    NSMPanel* panel = NSMPanelOf(project);
    if (!panel)
        return;
    int32_t tracks = 0;
    bool missing = false;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++tracks)
        missing |= NSMGetStrip(t, -1) == nullptr || NSMTrackIndex(t) != tracks;
    // The count is compared as well because the loop cannot see a track removed at the end: with
    // the last of 5 gone, strips 0 to 3 still match and only 4 against 5 reveals it. This test
    // runs on each timer tick, so the rebuild below must stay the exception.
    if (!missing && tracks == panel->surface->totalStrips)
        return;
    NSMOnTracksChanging(project);
    NSMOnTracksChanged(project);
}

// First half of a rebuild, to be followed by NSMOnTracksChanged. The link groups are saved before
// the controls are freed, and totalStrips is zeroed because AddTrackStrip counts up from it.
void NSMOnTracksChanging(ProjektInfo* project) {
    NSMPanel* panel = NSMPanelOf(project);
    if (!panel)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMSaveSILinkGroups(project, t);
    ProjektInfo* kept = g_stripsOf;
    g_stripsOf = project;
    FreeStrips(project);
    g_stripsOf = kept;
    panel->surface->totalStrips = 0;
    panel->hiddenCount = 0;
}

// Second half of the rebuild, for the new track list. The link groups are restored only once the
// strips have controls again, and NSMFitVisible comes after the strips because it depends on the
// new total.
void NSMOnTracksChanged(ProjektInfo* project) {
    NSMPanel* panel = NSMPanelOf(project);
    if (!panel)
        return;
    int32_t position = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t), ++position)
        AddTrackStrip(project, t, position);
    if (NSMSkinFileExists(kSkinFile, nullptr))
        NSMApplySkinToStrips(project, 1);
    NSMUpdateAll(project);
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMRestoreSILinkGroups(project, t);
    NSMFitVisible(project);
    Relayout(project);
    SCtrlRedraw(panel->surface);
    NSMFitWindow(project, -1, -1, 0, 1);
}

void NSMRefreshAll() {
    // Only a window that was open is opened again.
    const bool wasOpen = NSMIsMixerOpen() != 0;
    if (wasOpen)
        NSMCloseMixerWindow(GetMixerProject(), 1);
    // All panels go before the shared resources are freed, and the new ones are made only after
    // the mixer is registered again. The links are saved per project because freeing the panel
    // removes the controls they belong to.
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p)) {
        SaveAllLinks(p);
        NSMDestroyMixer(p, 0);
    }
    NSMFreeSharedResources();
    NSMRegisterArrangementMixer();
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p)) {
        NSMCreateMixer(p, -1);
        RestoreAllLinks(p);
    }
    // The mixer project is still set because the panels were freed with clearMixerProject 0. The
    // window was closed above, so the toggle can only open it.
    if (ProjektInfo* p = GetMixerProject()) {
        NSMShowProject(p);
        if (wasOpen)
            NSMToggleMixer(p);
    }
}
