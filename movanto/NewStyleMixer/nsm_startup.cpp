/*
 * Brings the mixer up at program start and takes it down at exit. NSMStartup settles the skin,
 * builds the shared resources, registers the window classes and the arrangement mixer, and last
 * plugs the mixer's own functions into the engine's service table. NSMShutdown closes an open
 * mixer window before it frees the bitmaps, pens and fonts. The pens and the shared bitmaps live
 * in the NSMState record, while the window entry and a second bitmap cache are held here. The
 * space key and the menu commands act on the project that GetMixerProject returns.
 */
#include "NewStyleMixer/nsm_startup.h"

#include "NewStyleMixer/nsm_edit.h"
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/PlugInSlots.h"

#include <cstdio>
#include <cstring>

namespace {

// The arrangement mixer's window entry and the second bitmap cache; set at start-up.
NSMWindowEntry g_entry;
NSMBitmapCache g_secondCache;

// COLORREF holds 0x00BBGGRR, so 0x0000FF in the table is pure red and 0x96FFFF a light yellow. An
// entry's place in the table is its slot in NSMState().pens.
struct PenDef {
    COLORREF colour;
    int width;
};
// The mixer's pens (colour, width); set at start-up.
const PenDef kPens[] = {{0x141414, 1}, {0xDCDCDC, 1}, {0x000000, 1}, {0x96FFFF, 2},
                        {0xC87878, 1}, {0x7878C8, 1}, {0x505050, 1}, {0x5050C8, 1},
                        {0x0000FF, 1}, {0x00FF00, 1}, {0x969696, 2}, {0x9696FF, 2}};

struct KnobDef {
    const char* name;
    int value;
};
// The knob bitmaps and their user values; set at start-up.
const KnobDef kKnobs[] = {{"knob_pan.bmp", 1}, {"knob_equ.bmp", 2}, {"knob_dyn.bmp", 3},
                          {"knob_del.bmp", 4}, {"knob_aux.bmp", 5}, {"knob_eqd.bmp", 6}};

int ReturnsOne() {
    return 1;
}

} // namespace

void NSMInitResources(const char* folder, int full) {
    NSMProgramState& s = NSMState();
    NSMInitBitmapCache(&s.sharedCache, folder);
    s.sharedCacheReady = true;
    NSMInitBitmapCache(&g_secondCache, folder);
    for (const auto& k : kKnobs)
        NSMFindSharedBitmap(k.name, k.value);
    // 20 is 0x10 + 0x04, that is NSM_FLAG_EDIT_COMMIT and NSM_FLAG_REPORT_MISSING; the assignment
    // drops every other bit.
    s.mixerFlags = 20;
    if (!full)
        return;
    NSMResetPanelState();
    NSMSetZoom(1.0, 1.0);
    for (size_t i = 0; i < std::size(kPens); ++i) {
        if (s.pens[i])
            ::DeleteObject(s.pens[i]);
        s.pens[i] = ::CreatePen(PS_SOLID, kPens[i].width, kPens[i].colour);
    }
    NSMInitFontTable();
    NSMResetHostState();
    s.faderMaxWidth = 150;
    s.faderMaxHeight = 300;
    NSMLayoutDefaults(-1);
    s.layoutReady = true;
}

void NSMFreeSharedResources() {
    NSMProgramState& s = NSMState();
    if (s.sharedCacheReady)
        NSMFreeBitmapCache(&s.sharedCache);
}

void NSMFreeResources(int full) {
    NSMFreeSharedResources();
    if (!full)
        return;
    NSMProgramState& s = NSMState();
    for (HPEN& pen : s.pens) {
        if (pen)
            ::DeleteObject(pen);
        // Cleared so that a later full NSMInitResources does not delete the same handle again.
        pen = nullptr;
    }
    NSMDeleteFonts();
}

void NSMRegisterArrangementMixer() {
    NSMRegisterWindow(&g_entry, 1, nullptr);
    if (NSMSkinName()[0]) {
        char path[sizeof g_entry.bitmaps.searchPath + 80];
        std::snprintf(path, sizeof path, "%s%s\\", g_entry.bitmaps.searchPath, NSMSkinName());
        // The joined path is taken only if it fits with its closing zero; a longer one leaves the
        // search path as it was. "C:\App\Bitmaps\" with the skin "Dark" becomes
        // "C:\App\Bitmaps\Dark\".
        if (std::strlen(path) < sizeof g_entry.bitmaps.searchPath)
            std::memcpy(g_entry.bitmaps.searchPath, path, std::strlen(path) + 1);
    }
    g_entry.onDestroy = NSMOnMixerDestroy;
    g_entry.onSize = NSMOnMixerSize;
    g_entry.onKey = NSMOnMixerKey;
    g_entry.onMenuCommand = NSMOnMixerMenuCommand;
    g_entry.reservedCallback = ReturnsOne;
    g_entry.valueTip = NSMDescribeControl;
    g_entry.masterTable = NSMMasterControls();
    g_entry.trackTable = NSMTrackControls();
}

int NSMStartup() {
    char folder[MAX_PATH];
    NSMGetBitmapFolder(folder, sizeof folder);
    // Has to precede the registration below, which appends the skin name to the search path.
    if (NSMSkinName()[0] && !NSMMixerSkinExists(1))
        NSMSetSkinName("");
    NSMInitWindowRegistry();
    NSMInitResources(folder, 1);
    NSMRegisterWindowClass(1);
    NSMRegisterWindowClass(0);
    NSMRegisterEditClass();
    NSMRegisterArrangementMixer();
    // Works on a copy of the current table, so entries that are not assigned here keep their
    // earlier values.
    NSMEngineServices services = NSMServices();
    services.mixerTracks = NSMPanelTracks;
    services.drawPanelBackground = NSMDrawPanelBackground;
    services.openEditor = NSMBeginEdit;
    services.endEditor = [](SCtrl* surface, bool commit) {
        if (surface && surface->surface)
            NSMEndEdit(surface->surface->edited, commit ? 1 : 0);
    };
    services.placementAllowed = [](HWND, const RECT& r) { return NSMCheckOnScreen(&r) == 0; };
    SetNSMEngineServices(services);
    return 1;
}

int NSMShutdown() {
    if (GetMixerProject() && NSMIsMixerOpen())
        NSMCloseMixerWindow(GetMixerProject(), 1);
    NSMFreeNumericEdit();
    NSMFreeBitmapCache(&g_secondCache);
    NSMFreeResources(1);
    return 1;
}

void NSMOnShellNotify(int state) {
    if (state == 1)
        NSMRefreshAll();
}

int NSMOnMixerKey(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_KEYDOWN)
        return 0;
    if (wParam == VK_SPACE) {
        ProjektInfo* project = GetMixerProject();
        if (!project)
            return 0;
        // Space returns 1 once there is a project, even when no playback callback is set.
        if (GetMixerServices().togglePlayback)
            GetMixerServices().togglePlayback(project);
        return 1;
    }
    return wParam == VK_F1 ? 1 : 0;
}

int NSMOnMixerMenuCommand(HWND, UINT, WPARAM wParam, LPARAM) {
    ProjektInfo* project = GetMixerProject();
    if (!project)
        return 0;
    OnPlugInMenuCommand(project, static_cast<uint32_t>(LOWORD(wParam)));
    return 1;
}
