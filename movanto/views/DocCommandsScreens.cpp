// The document's screen, window, recording and program commands: draw modes and the simple or
// advanced interface, screen layouts and tool windows, the monitor's options, recording and
// capture, the shuttle keys, the media explorer's pages, the program's settings, diagnostics and
// companion programs, the popup menus, and the commands the document takes without action.
#include "views/DocCommands.h"

#include "audio/TransportCommands.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "shell/AppObject.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "model/AddFileToArrangement.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "shell/MainFrameApp.h"
#include "core/ProgramOptionBits.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerView.h"
#include "views/DocCommandConditions.h"
#include "views/DocumentInterface.h"
#include "views/DocumentRoutines.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

namespace {
// Raised by RequestLayout and lowered by TakePendingLayoutRequest. Several requests made before it
// is taken collapse into one, because a flag keeps no count.
bool g_layoutRequestPending = false; // GUI thread only
} // namespace

// Hands the request over once: the flag is read and cleared together, so a second call before the
// next request returns false. Clearing it also makes the command available again, since
// UpdateRequestLayout greys the item while the flag is up. It stands outside the unnamed namespace
// so that other source files can call it.
bool TakePendingLayoutRequest() {
    const bool pending = g_layoutRequestPending;
    g_layoutRequestPending = false;
    return pending;
}

namespace {

#define LAYOUT_MONITOR_WINDOW 0x2u
#define LAYOUT_MEDIA_POOL_WINDOW 0x4u
// LayoutEmbedded tests this bit by name, while StandardLayout and UpdateStandardLayout use the
// literals 3u and 0x1u for the same option word. A new value here has to be carried into both.
#define LAYOUT_STYLE_EMBEDDED 0x1u
#define LAYOUT_COMMAND_STYLE 1058u
#define LAYOUT_SCENE_OVERVIEW 257
#define VIEW_SIMPLE_OBJECTS_COMMAND 33065u
#define SETTINGS_AUDIO_VIDEO_PAGE 0x2000000u
#define SETTINGS_SECOND_PAGES 0x4000000u
#define EXPLORER_EFFECTS_PAGE 16
// Start of the first of two runs of eleven command ids that stand for the same insert modes.
// InsertModeOf subtracts these bases, so they must stay equal to the first ids of the two ranges
// in kEntries.
#define INSERT_MODE_FIRST_ID 34559u
#define INSERT_MODE_SECOND_FIRST_ID 35194u
// The arrangement's view flag of the simple object display (switched by the view's own command).
#define PI_VIEW_SIMPLE_OBJECTS 0x40u
// The download page when the settings name none.
#define DOWNLOAD_PAGE_DEFAULT "https://www.movanto.org/download"

// The program's display options that these commands switch.
uint32_t g_videoDrawOptions = 0; // 0x1: the play position written into the monitor picture; GUI thread only
// Switched by command 34544, whose item reads the other way round: it is checked while the bit is
// clear.
uint32_t g_viewOptions = 0;      // 0x4; GUI thread only
// Switched by command 33347. The word holds for the whole program, so ToggleOption redraws more
// than the current arrangement after a change.
uint32_t g_displayOptions = 0;   // 0x40; GUI thread only

// The table of functions that other parts of the program register. An entry may be null, so
// callers here test it first or hand it to CallDocNeighbour together with a name and the command
// id.
const DocumentNeighbours& N() {
    return GetDocumentNeighbours();
}

// A null project counts as not playing, which lets callers pass the command's project unchecked.
bool Playing(ProjektInfo* p) {
    return p && IsPlaying(p, 0);
}

// Neither enables nor checks the item, so it keeps the state it came with. It fills the update
// place in rows that have nothing to decide.
void DocNoUpdate(ProjektInfo*, CCmdUI*, UINT) {}

// --- Draw modes and the interface ---

void DrawModeCommand(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    if (id == 35227) {
        SwitchArrangementDrawMode(p, -1);
        return;
    }
    // kEntries sends only 34734 to 34736 and 35227 here, so the last branch below means 34736.
    // That command has no fixed mode: it takes the first mode with the default or the arranger
    // property, depending on the chosen arranger variant.
    int32_t mode = -1;
    if (id == 34734)
        mode = FirstDrawModeWith(DRAWMODE_MULTI_LINE);
    else if (id == 34735)
        mode = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    else
        mode = FirstDrawModeWith(SecondArrangerVariantChosen() ? DRAWMODE_DEFAULT : DRAWMODE_ARRANGER);
    SwitchArrangementDrawMode(p, mode);
    if (id == 34736)
        RedrawArrangement(p, 0);
}

// The three items behave as a radio group that is worked out anew from the project's draw mode at
// each update.
void UpdateDrawModeChoice(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(TRUE);
    const int32_t multi = FirstDrawModeWith(DRAWMODE_MULTI_LINE), single = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    const int32_t mode = p ? p->pi_DrawMode : -2;
    // The third item is checked by exclusion: any mode that is neither the multi-line nor the
    // single-line one marks 34736, including modes that this command would not choose itself.
    const bool checked = id == 34734 ? mode == multi : id == 34735 ? mode == single : mode != multi && mode != single;
    ui->SetCheck(p && checked ? 1 : 0);
}

void InterfaceSwitch(ProjektInfo*, UINT) {
    SwitchSimpleInterface();
}

void SimpleObjects(ProjektInfo* p, UINT) {
    // The switch is left to the view's own command, so the flag is changed in one place. A missing
    // project, view or window makes the command do nothing. SendMessage returns only after the
    // view has handled it.
    if (CWnd* view = p ? static_cast<CWnd*>(p->pi_View) : nullptr; view && view->GetSafeHwnd())
        view->SendMessage(WM_COMMAND, MAKEWPARAM(VIEW_SIMPLE_OBJECTS_COMMAND, 0), 0);
}

void UpdateSimpleObjects(ProjektInfo* p, CCmdUI* ui, UINT) {
    // The check is inverted: with bit 0x40 set the item is unchecked, with it clear the item is
    // checked. Without a project it stays unchecked.
    ui->SetCheck(p && !(p->pi_ViewFlags & PI_VIEW_SIMPLE_OBJECTS) ? 1 : 0);
}

bool LayoutEmbedded() {
    // The manager is tested first, so the layout options are not read when there is no layout
    // manager.
    return GetScreenLayoutManager() && (GetActiveLayoutOptions() & LAYOUT_STYLE_EMBEDDED);
}

// Entry and exit of the scene overview: 34737 goes in and 34740 comes back. Both are ignored
// unless the active layout is an embedded one.
void SceneOverview(ProjektInfo*, UINT id) {
    if (!LayoutEmbedded())
        return;
    if (id == 34737) {
        // The current number must be saved before the overview becomes active. In the other order
        // 257 would be saved, and 34740 would lead back to the overview itself.
        SetReturnLayoutNumber(GetActiveLayoutNumber());
        SetActiveLayoutNumber(LAYOUT_SCENE_OVERVIEW);
        CountDocUse("UseFotoOverviewMAXInSessions", "MODULES");
    } else {
        SetActiveLayoutNumber(GetReturnLayoutNumber());
    }
}

void UpdateSceneOverview(ProjektInfo*, CCmdUI* ui, UINT id) {
    ui->Enable(TRUE);
    const bool overview = GetScreenLayoutManager() && GetActiveLayoutNumber() == LAYOUT_SCENE_OVERVIEW;
    // The two buttons take turns, so one of them is visible at a time. Outside the overview 34737
    // gives true != false and is shown, while 34740 gives false != false and is hidden; inside the
    // overview both results flip. Items without a control window, such as menu items, are left
    // alone.
    if (ui->m_pOther && ui->m_pOther->GetSafeHwnd())
        ui->m_pOther->ShowWindow((id == 34737) != overview ? SW_SHOW : SW_HIDE);
}

// --- Tool windows and layout ---

void ToggleLayoutWindow(ProjektInfo*, UINT id) {
    // Only 33321 means the media pool. The other ids routed here, 33474, 34214 and 34269, all
    // toggle the monitor window.
    if (CScreenLayoutManager* manager = GetScreenLayoutManager())
        manager->ToggleWindows(id == 33321 ? LAYOUT_MEDIA_POOL_WINDOW : LAYOUT_MONITOR_WINDOW);
    else
        NoteAbsentNeighbour("screen layout", id);
}

void UpdateLayoutWindow(ProjektInfo*, CCmdUI* ui, UINT id) {
    const uint32_t bit = id == 33321 ? LAYOUT_MEDIA_POOL_WINDOW : LAYOUT_MONITOR_WINDOW;
    ui->SetCheck(GetScreenLayoutManager() && (static_cast<uint32_t>(GetActiveLayoutNumber()) & bit) ? 1 : 0);
}

void StandardLayout(ProjektInfo*, UINT id) {
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    // A busy manager is treated like an absent one: the command is noted and dropped, not queued
    // for later.
    if (!manager || manager->IsBusy()) {
        NoteAbsentNeighbour("screen layout", id);
        return;
    }
    // The exclusive or flips the two lowest option bits together and keeps the rest: 1 becomes 2,
    // 2 becomes 1, 0 becomes 3 and 3 becomes 0. The window set is passed on as it is, so only the
    // style changes. A second call with the same options brings the first state back.
    ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions() ^ 3u, LAYOUT_COMMAND_STYLE, 0, 0);
}

void UpdateStandardLayout(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->SetCheck(GetScreenLayoutManager() && (GetActiveLayoutOptions() & 0x1u) ? 1 : 0);
}

void Mixer(ProjektInfo*, UINT id) {
    // While the disc editing tab is active the command is dropped silently. If nobody registered
    // the query, the tab counts as inactive and the mixer is toggled.
    if (N().isDiscEditTabActive && N().isDiscEditTabActive())
        return;
    CallDocNeighbour(N().toggleMixer, "mixer", id);
}

void UpdateMixer(ProjektInfo*, CCmdUI* ui, UINT) {
    // The item depends on the toggle function alone. The visibility query is a separate entry and
    // is tested on its own, so a mixer that cannot report its state shows as unchecked.
    ui->Enable(N().toggleMixer != nullptr);
    ui->SetCheck(N().isMixerVisible && N().isMixerVisible() ? 1 : 0);
}

// A bit of an option word: switched by the command, checked by the update (clear with invert).
struct OptionBit {
    UINT id;
    // Points at the live word, which may belong to another module as ProgramOptionWord does. The
    // command therefore changes the option in place, with no copy to write back.
    uint32_t* word;
    uint32_t bit;
    // Turns the check round for options whose set bit means that something is off.
    bool checkedWhenClear;
};
// ToggleOption and UpdateOption both work from this table. A new option needs a row here and an
// entry in kEntries under the same id; with the entry alone, both functions find no row and
// return.
const OptionBit kOptionBits[] = {
    {33312, &g_videoDrawOptions, 0x1u, false},
    {34456, &ProgramOptionWord, PROGRAM_OPTION_TOOLTIPS, false},
    {34544, &g_viewOptions, 0x4u, true},
    {33347, &g_displayOptions, 0x40u, false},
};

void ToggleOption(ProjektInfo* p, UINT id) {
    const OptionBit* o = FindDocRow(kOptionBits, id);
    if (!o)
        return;
    *o->word ^= o->bit;
    // The bit has already been flipped at this point, so the redraw shows the new state. The
    // option changes even without an open arrangement; only the redraw is skipped then.
    if (id == 33312 && IsOpenArrangement(p))
        RedrawCurrentFrame(p);
    // The option is not tied to one movie, so the walk goes through the loaded projects from the
    // first arrangement on. Those without a view have nothing on screen and are passed over.
    if (id == 33347)
        for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m))
            if (m->pi_View)
                RedrawArrangement(m, 0);
}

void UpdateOption(ProjektInfo*, CCmdUI* ui, UINT id) {
    const OptionBit* o = FindDocRow(kOptionBits, id);
    if (!o)
        return;
    if (id == 34544)
        ui->Enable(TRUE);
    const bool set = (*o->word & o->bit) != 0;
    // For 34544 with bit 0x4 set, both sides are true and the item is unchecked; with the bit
    // clear they differ and it is checked. For the other rows the check simply follows the bit.
    ui->SetCheck(set != o->checkedWhenClear ? 1 : 0);
}

void WholeMovieInMonitor(ProjektInfo* p, UINT id) {
    if (IsOpenArrangement(p))
        CallDocNeighbour(N().showMovieInMonitor, "video monitor", id, p);
}

void UpdateWholeMovieInMonitor(ProjektInfo* p, CCmdUI* ui, UINT) {
    // Greyed when no monitor function is registered, and also while the arrangement is in a
    // storyboard draw mode.
    ui->Enable(N().showMovieInMonitor && !views::IsStoryboardDrawMode(p));
    ui->SetCheck(0);
}

void RedrawMonitor(ProjektInfo*, UINT id) {
    CallDocNeighbour(N().redrawVideoMonitor, "video monitor", id);
}

void UpdateChecked(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->SetCheck(1);
}

// Does no layout work itself. It only leaves the request for whoever calls
// TakePendingLayoutRequest next.
void RequestLayout(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        g_layoutRequestPending = true;
}

void UpdateRequestLayout(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(IsOpenArrangement(p) && !g_layoutRequestPending);
}

void ProjectProperties(ProjektInfo* p, UINT id) {
    // Both commands open the same dialog and differ in its last argument: 33087 passes 1, 33310
    // passes 0.
    if (IsOpenArrangement(p))
        ShowProjectPropertiesDialog(p, 1, id == 33087 ? 1 : 0);
}

// --- Recording, playout and the transport's shuttle ---

void Recording(ProjektInfo* p, UINT id) {
    // Of the many ids that arrive here, only these two are counted. Counting comes before the
    // call, so a use is recorded even when no recording function is registered.
    if (id == 33405 || id == 35298)
        CountDocUse(id == 33405 ? "Audio/Video Record" : "Screen Capture", "MODULES");
    // The id is given twice: first to CallDocNeighbour itself, then as an argument of the
    // recording function, which needs it to tell the commands apart.
    CallDocNeighbour(N().runRecordingCommand, "recording", id, p, id);
}

// Inserting audio files behind the sound track's objects and fitting them to the selected object
// is not part of the program yet.
void InsertAudioFiles(ProjektInfo*, UINT id) {
    NoteAbsentNeighbour("audio file insertion", id);
}

void Record(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        TransportRecord(p);
}

struct ShuttleRow {
    UINT id;
    int direction; // 1 forward, -1 backward, 0 stop
    // Set for the Shift forms of J and L and for the two keyless commands 36812 and 36813.
    bool fine;
    // Set for 36810 to 36813, the commands that have no key in kEntries.
    bool plain;
};
// The keyless ids do not run in order of direction: 36810 and 36812 go backward, 36811 and 36813
// forward. The direction therefore has to come from the row and cannot be computed from the id.
const ShuttleRow kShuttle[] = {
    {36778, 1, false, false}, {36779, 1, true, false}, {36780, -1, false, false}, {36781, -1, true, false},
    {36782, 0, false, false}, {36811, 1, false, true}, {36813, 1, true, true},    {36810, -1, false, true},
    {36812, -1, true, true},
};

void Shuttle(ProjektInfo*, UINT id) {
    const ShuttleRow* r = FindDocRow(kShuttle, id);
    if (!r)
        return;
    // Only the sign of the direction counts. The stop command ignores both flags.
    if (r->direction > 0)
        ShuttleForward(r->fine, r->plain);
    else if (r->direction < 0)
        ShuttleBackward(r->fine, r->plain);
    else
        ShuttleStop();
}

// --- Media explorer ---

void Explorer(ProjektInfo* p, UINT id) {
    // Playback is ended before the explorer receives 36862; its other commands leave a running
    // movie alone.
    if (id == 36862 && Playing(p))
        StopPlayback();
    // The effects page is opened directly when page selection is registered. Otherwise 34525 falls
    // through and is sent to the explorer as an ordinary command.
    if (id == 34525 && N().explorerSelectPage) {
        N().explorerSelectPage(EXPLORER_EFFECTS_PAGE);
        return;
    }
    CallDocNeighbour(N().runExplorerCommand, "media explorer", id, id);
}

void MixerTrackDisplay(ProjektInfo*, UINT id) {
    // Command 34507 passes 4 and 34508 passes 2.
    CallDocNeighbour(N().setMixerTrackDisplay, "mixer", id, id == 34507 ? 4u : 2u);
}

void UpdateMixerTrackDisplay(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(N().setMixerTrackDisplay != nullptr);
}

// --- Settings, diagnostics and companion programs ---

void ProgramSettings(ProjektInfo*, UINT id) {
    RunNewSystemPropertyDialog(nullptr, id == 33275 ? SETTINGS_AUDIO_VIDEO_PAGE : SETTINGS_SECOND_PAGES);
}

void ProgramTool(ProjektInfo* p, UINT id) {
    CallDocNeighbour(N().runProgramTool, "program tools", id, p, id);
}

// Greyed while no part of the program runs the tool.
void UpdateProgramTool(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // The item is available only if the tool runner and its query are both registered and the
    // query accepts this id. The null tests must stay in front of the call.
    if (!N().runProgramTool || !N().canRunProgramTool || !N().canRunProgramTool(id)) {
        ui->Enable(FALSE);
        return;
    }
    // Being runnable is not enough for 34169: its final state comes from document condition 17
    // instead of a plain enable.
    if (id == 34169)
        UpdateDocCondition17(p, ui, id);
    else
        ui->Enable(TRUE);
}

// The edit-screen switch: on (34291) the editing screen, off (34292) the import screen; both
// through the screen's tab, as its click.
void EditScreen(ProjektInfo*, UINT id) {
    SetMainScreenMode(id == 34291 ? 1 : 0, 1);
}

// Prepares the screen before running the tool: first the editing screen, then draw mode 0, then
// the command itself. The last step goes through ProgramTool, so the menu item can share
// UpdateProgramTool.
void Soundtrack(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    SetMainScreenMode(1, 1);
    // An arrangement already in draw mode 0 is spared the switch and the redraw.
    if (p->pi_DrawMode != 0) {
        SwitchArrangementDrawMode(p, 0);
        RedrawArrangement(p, 0);
    }
    ProgramTool(p, id);
}

void OptimiseTimeline(ProjektInfo* p, UINT) {
    // Help mode is asked first, so it is left even when no arrangement is open. A click that ended
    // help mode does nothing further.
    if (LeaveHelpModeIfActive() || !IsOpenArrangement(p))
        return;
    // Playback is stopped before the arrangement's length is refreshed below, so the length does
    // not change under a running movie.
    if (Playing(p))
        StopPlaybackAndSetMarker(p, 0);
    CountDocUse("UseFitButton", "MODULES");
    RefreshSubArrangementLength(p);
    const uint64_t mode = GetDrawModeProperties(p->pi_DrawMode);
    // In the single-line and multi-line modes the work ends with the refreshed length; only the
    // other modes have their view invalidated here.
    if (mode & (DRAWMODE_SINGLE_LINE | DRAWMODE_MULTI_LINE))
        return;
    // This only marks the window as needing paint, background included. The drawing itself follows
    // with the next paint message.
    if (CWnd* view = static_cast<CWnd*>(p->pi_View); view && view->GetSafeHwnd())
        view->Invalidate(TRUE);
}

struct CompanionRow {
    UINT id;
    const char* linkKey;
    const char* pathSection; // null: the program has no stored path
    const char* pathKey;
};
// 33211 and 36856 are two commands for the same program, so their rows must be kept alike.
const CompanionRow kCompanions[] = {
    {33211, "VQDDownloadLink", "install", "PhotoDesignPath"}, {36856, "VQDDownloadLink", "install", "PhotoDesignPath"},
    {34633, "SonbrixDownloadLink", nullptr, nullptr},         {34634, "FenMarDownloadLink", nullptr, nullptr},
    {36857, "CovaloDownloadLink", nullptr, nullptr},          {36882, "BrenvoDownloadLink", "install", "BurnerPath"},
};

void Companion(ProjektInfo*, UINT id) {
    const CompanionRow* c = FindDocRow(kCompanions, id);
    if (!c)
        return;
    // Rows without a section have no key either, so the settings are read only when a section is
    // given.
    const CString path = c->pathSection ? CNelk4App::ReadSettingString(c->pathSection, c->pathKey, "") : CString();
    // The path points into the local string and is valid only until this function returns. A
    // callee that needs it longer has to copy it.
    CallDocNeighbour(N().runOrDownload, "companion programs", id, c->linkKey, static_cast<const char*>(path));
}

void UpdateCondition2(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 2, p, id);
}

void DownloadPage(ProjektInfo*, UINT) {
    // The address in the settings wins over the built-in one, so the page can be changed without a
    // new build.
    const CString page = CNelk4App::ReadSettingString("Application", "DownloadPage", DOWNLOAD_PAGE_DEFAULT);
    OpenWebAddress(page);
}

// --- Popup menus and insert modes ---

// The window of the control the command came from, when the current message is a control's
// command.
CWnd* CommandControl(UINT id) {
    const MSG* msg = AfxGetCurrentMessage();
    // Commands from menus and accelerator keys carry a zero lParam, so they yield null here and
    // ShowUnder then opens no menu.
    if (!msg || msg->message != WM_COMMAND || !msg->lParam || LOWORD(msg->wParam) != id)
        return nullptr;
    // FromHandle may return a temporary object that MFC discards in idle time, so the pointer is
    // for immediate use and must not be stored.
    return CWnd::FromHandle(reinterpret_cast<HWND>(msg->lParam));
}

// Returns false without showing anything when the control is null or has no window, so PopupMenu
// can pass on whatever its lookup gave.
bool ShowUnder(CWnd* control, UINT menu) {
    if (!control || !control->GetSafeHwnd())
        return false;
    // GetWindowRect fills in screen coordinates, so the menu's position does not depend on the
    // control's parent.
    RECT r{};
    ::GetWindowRect(control->GetSafeHwnd(), &r);
    return ShowDocPopupMenu(menu, r, true, true);
}

void PopupMenu(ProjektInfo* p, UINT id) {
    if (id == 33489) {
        ShowUnder(CommandControl(id), IDR_MENU_CUT);
        return;
    }
    CWnd* control = nullptr;
    // The movie menu finds its button by id among the view's children and does not depend on where
    // the command came from. If the view or the button is absent, the control stays null and no
    // menu opens.
    if (id == 33490) {
        if (CWnd* view = p ? static_cast<CWnd*>(p->pi_View) : nullptr; view && view->GetSafeHwnd())
            control = view->GetDlgItem(33490);
    } else {
        control = CommandControl(id);
    }
    // kEntries routes three ids here and 33489 has already returned, so the second menu belongs to
    // 34666.
    ShowUnder(control, id == 33490 ? IDR_MENU_MOVIE : IDR_MENU_APPLICATION_MODES);
}

void UpdateCondition16(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 16, p, id);
}

// Maps both id runs onto modes 1 to 11: 34559 and 35194 give 1, 34569 and 35204 give 11. The
// higher base is tested first. An id below 34559 would wrap in the unsigned subtraction, so only
// the ranges in kEntries may be passed.
int32_t InsertModeOf(UINT id) {
    return static_cast<int32_t>((id >= INSERT_MODE_SECOND_FIRST_ID ? id - INSERT_MODE_SECOND_FIRST_ID
                                                                   : id - INSERT_MODE_FIRST_ID) + 1);
}

void InsertMode(ProjektInfo*, UINT id) {
    SetInsertMode(InsertModeOf(id));
}

void UpdateInsertMode(ProjektInfo*, CCmdUI* ui, UINT id) {
    CLSID classId{};
    const int32_t mode = InsertModeOf(id);
    // A mode is offered only if it maps to a class id. The id itself is not used; the call serves
    // as the test.
    ui->Enable(SUCCEEDED(CAddFileToArrangement::ModeToClassID(&classId, mode)));
    const bool current = GetInsertMode() == mode;
    // A control of its own is shown or hidden, so the button of the current mode is the visible
    // one. Menu items have no such window and get a check mark instead.
    if (ui->m_pOther && ui->m_pOther->GetSafeHwnd())
        ui->m_pOther->ShowWindow(current ? SW_SHOW : SW_HIDE);
    else
        ui->SetCheck(current ? 1 : 0);
}

// The arranger's mouse modes (the main screen's mode buttons): one program-wide mode for every
// movie, the cursor over the arranger following at once.
void MouseModeCommand(ProjektInfo* p, UINT id) {
    // The new mode is stored before the cursor refresh and the redraw, so that both run with it
    // already in force.
    SetEditToolWord(MouseModeBitsOfCommand(static_cast<int32_t>(id)));
    views::RefreshArrangerCursor(p);
    RedrawArrangement(p, 0);
}

// Checked for the current mode; the smart mode does not count where the track layout forbids
// moves between tracks.
void UpdateMouseMode(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(TRUE);
    // The stored bits are translated back into one command id, so at most one mode button can
    // match.
    const bool current = static_cast<UINT>(MouseModeCommandOfBits(GetEditToolWord())) == id &&
                         (id != MOUSEMODE_CMD_SMART || IsEditToolBit(EDIT_TOOL_SMART, p));
    ui->SetCheck(current ? 1 : 0);
}

void ZoomLevelButton(ProjektInfo* p, UINT) {
    views::ShowZoomLevelMenu(p);
}

// The export of the movie (its format chosen by the person), stopping playback first.
void ExportMovieAs(ProjektInfo* p, UINT id) {
    if (LeaveHelpModeIfActive() || !IsOpenArrangement(p))
        return;
    CallDocNeighbour(GetDocumentNeighbours().exportMovieAs, "export engine", id, p);
}

void UpdateExportMovieAs(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Without a registered export the item is greyed outright, and condition 17 is evaluated only
    // when there is something to run.
    if (!GetDocumentNeighbours().exportMovieAs)
        ui->Enable(FALSE);
    else
        EvaluateDocCommandCondition(ui, 17, p, id);
}

// With FVIRTKEY the key of an entry is a virtual key code, not a character. Letters must therefore
// be written in upper case: 'R' is the R key, whereas 'r' has the value 0x72, which is F3.
constexpr BYTE kPlain = FVIRTKEY;
constexpr BYTE kShift = FVIRTKEY | FSHIFT;
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kCtrlAltShift = FVIRTKEY | FCONTROL | FALT | FSHIFT;

// A row that takes the command through DocNoAction and brings no update handler and no key. The
// name is dropped again right after the table.
#define EMPTY(first, last) {first, last, &DocNoAction, nullptr, 0, 0, 0}

// A last id of 0 means a single command; otherwise the row covers the whole range. Several ids
// share one handler, which tells them apart by the id it receives, so a wider range may also need
// new rows in kShuttle, kCompanions or kOptionBits. Some ids appear twice, one row giving the
// update and another the handler, as with 33182; changing such a command means looking at both.
const DocCommandEntry kEntries[] = {
    // Draw modes and the interface.
    {34734, 34736, &DrawModeCommand, &UpdateDrawModeChoice, 0, 0, 0},
    {35227, 0, &DrawModeCommand, nullptr, 0, 0, 0},
    {33475, 0, &InterfaceSwitch, nullptr, kPlain, VK_TAB, 0},
    {33466, 0, &SimpleObjects, &UpdateSimpleObjects, 0, 0, 0},
    {34737, 0, &SceneOverview, &UpdateSceneOverview, 0, 0, 0},
    // The arranger's mouse modes and the zoom-level button.
    {482, 491, &MouseModeCommand, &UpdateMouseMode, 0, 0, 0},
    {IDC_VIP_ZOOM_MENU_BUTTON, 0, &ZoomLevelButton, &UpdateDocEnabled, 0, 0, 0},
    {34740, 0, &SceneOverview, &UpdateSceneOverview, 0, 0, 0},
    // Tool windows and layout.
    {33474, 0, &ToggleLayoutWindow, nullptr, 0, 0, 0},
    {34214, 0, &ToggleLayoutWindow, &UpdateLayoutWindow, 0, 0, 0},
    {34269, 0, &ToggleLayoutWindow, nullptr, 0, 0, 0},
    {33321, 0, &ToggleLayoutWindow, &UpdateLayoutWindow, 0, 0, 0},
    {33320, 0, &StandardLayout, &UpdateStandardLayout, 0, 0, 0},
    {33169, 0, &Mixer, &UpdateMixer, 0, 0, 0},
    {33312, 0, &ToggleOption, &UpdateOption, 0, 0, 33312},
    {33314, 0, &WholeMovieInMonitor, &UpdateWholeMovieInMonitor, 0, 0, 0},
    {34664, 0, &RedrawMonitor, &UpdateChecked, 0, 0, 0},
    {34456, 0, &ToggleOption, &UpdateOption, 0, 0, 0},
    {34544, 0, &ToggleOption, &UpdateOption, 0, 0, 0},
    {33347, 0, &ToggleOption, nullptr, 0, 0, 0},
    {33104, 0, &RequestLayout, &UpdateRequestLayout, 0, 0, 0},
    {33087, 0, &ProjectProperties, nullptr, 0, 0, 0},
    {33310, 0, &ProjectProperties, nullptr, 0, 0, 0},
    // Recording and playout.
    {33192, 0, &Recording, nullptr, kPlain, 'R', 0},
    {33048, 0, &Record, nullptr, kPlain, 'G', 0},
    {33049, 0, &Recording, nullptr, 0, 0, 0},
    {33405, 0, &Recording, nullptr, kCtrl, 'R', 0},
    {35298, 0, &Recording, nullptr, 0, 0, 0},
    {33311, 0, &Recording, nullptr, kShift, 'R', 0},
    {33419, 0, &Recording, nullptr, 0, 0, 0},
    {35093, 0, &Recording, nullptr, 0, 0, 0},
    {34175, 0, &Recording, nullptr, 0, 0, 0},
    {33406, 0, &Recording, nullptr, 0, 0, 0},
    {34170, 0, &Recording, nullptr, 0, 0, 0},
    {34745, 0, &Recording, nullptr, kPlain, 'I', 0},
    {33491, 0, &InsertAudioFiles, &UpdateDocDisabled, kCtrl, 'M', 0},
    // The transport's jog and shuttle.
    {36778, 0, &Shuttle, nullptr, kPlain, 'L', 0},
    {36779, 0, &Shuttle, nullptr, kShift, 'L', 0},
    {36780, 0, &Shuttle, nullptr, kPlain, 'J', 0},
    {36781, 0, &Shuttle, nullptr, kShift, 'J', 0},
    {36782, 0, &Shuttle, nullptr, kPlain, 'K', 0},
    {36810, 36813, &Shuttle, nullptr, 0, 0, 0},
    {33396, 33399, &Recording, nullptr, 0, 0, 0},
    // Media explorer and mixer display.
    {32828, 32829, &Explorer, nullptr, 0, 0, 0},
    {33388, 33389, &Explorer, nullptr, 0, 0, 0},
    {33434, 33435, &Explorer, nullptr, 0, 0, 0},
    {35274, 35275, &Explorer, nullptr, 0, 0, 0},
    {34525, 0, &Explorer, nullptr, 0, 0, 0},
    {52600, 52699, &Explorer, nullptr, 0, 0, 0},
    {36862, 0, &Explorer, nullptr, 0, 0, 0},
    {34507, 34508, &MixerTrackDisplay, &UpdateMixerTrackDisplay, 0, 0, 0},
    // Program settings, diagnostics and companion programs.
    {33275, 0, &ProgramSettings, nullptr, kPlain, 'A', 0},
    {34290, 0, &ProgramSettings, nullptr, 0, 0, 0},
    {33160, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {33109, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {36786, 0, &ProgramTool, &UpdateProgramTool, kCtrlAltShift, 'O', 0},
    {33303, 0, &ProgramTool, &UpdateProgramTool, kCtrlAltShift, 'P', 0},
    {35304, 0, &ProgramTool, &UpdateProgramTool, kCtrlAltShift, 'A', 0},
    {34258, 0, &ProgramTool, &UpdateProgramTool, kCtrlAltShift, 'C', 0},
    {34259, 0, &ProgramTool, &UpdateProgramTool, kCtrlAltShift, 'D', 0},
    {34270, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {34308, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {34291, 34292, &EditScreen, nullptr, 0, 0, 0},
    {34178, 0, &ProgramTool, &UpdateProgramTool, kPlain, 'W', 0},
    {7055, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {34750, 0, &Soundtrack, &UpdateProgramTool, kShift, 'M', 0},
    {34955, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {33122, 0, &OptimiseTimeline, nullptr, kShift, 'B', 0},
    {33211, 0, &Companion, nullptr, 0, 0, 0},
    {36856, 36857, &Companion, nullptr, 0, 0, 0},
    {34633, 34634, &Companion, nullptr, 0, 0, 0},
    {36882, 0, &Companion, nullptr, 0, 0, 0},
    {34169, 0, &ProgramTool, &UpdateProgramTool, 0, 0, 0},
    {35219, 0, &DownloadPage, &DocNoUpdate, 0, 0, 0},
    // The export of the movie into a file.
    {33473, 0, &ExportMovieAs, &UpdateExportMovieAs, 0, 0, 0},
    // Popup menus and insert modes.
    {33489, 0, &PopupMenu, &UpdateCondition16, 0, 0, 0},
    {33490, 0, &PopupMenu, nullptr, 0, 0, 0},
    {34666, 0, &PopupMenu, nullptr, 0, 0, 0},
    {34559, 34569, &InsertMode, &UpdateInsertMode, 0, 0, 0},
    {35194, 35204, &InsertMode, &UpdateInsertMode, 0, 0, 0},
    // Updates without a handler of their own here.
    {34182, 0, &DocNoAction, &UpdateCondition2, 0, 0, 0},
    {33182, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {33212, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {33257, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {33273, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {33343, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {33540, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {34648, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {34713, 34714, nullptr, &DocNoUpdate, 0, 0, 0},
    {35092, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {35237, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {36824, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {36827, 0, nullptr, &DocNoUpdate, 0, 0, 0},
    {36832, 36833, nullptr, &DocNoUpdate, 0, 0, 0},
    // Accepted without action.
    EMPTY(32783, 0),
    EMPTY(32830, 0),
    EMPTY(33161, 0),
    EMPTY(33182, 0),
    EMPTY(33187, 33189),
    EMPTY(33194, 0),
    EMPTY(33212, 0),
    EMPTY(33263, 0),
    EMPTY(33270, 0),
    EMPTY(33273, 0),
    EMPTY(33307, 33309),
    EMPTY(33325, 33326),
    EMPTY(33329, 0),
    EMPTY(33345, 0),
    EMPTY(33386, 0),
    EMPTY(33412, 0),
    EMPTY(33417, 0),
    EMPTY(33422, 33424),
    EMPTY(33426, 0),
    EMPTY(33432, 33433),
    EMPTY(33437, 0),
    EMPTY(33465, 0),
    EMPTY(33476, 0),
    EMPTY(33488, 0),
    EMPTY(33492, 33493),
    EMPTY(33495, 0),
    EMPTY(33497, 0),
    EMPTY(33511, 33512),
    EMPTY(33514, 33516),
    EMPTY(33540, 0),
    EMPTY(33580, 0),
    EMPTY(33582, 0),
    EMPTY(33594, 0),
    EMPTY(33597, 33598),
    EMPTY(33602, 0),
    EMPTY(33673, 0),
    EMPTY(34184, 0),
    EMPTY(34200, 0),
    EMPTY(34206, 34207),
    EMPTY(34217, 0),
    EMPTY(34221, 0),
    EMPTY(34354, 0),
    EMPTY(34376, 0),
    EMPTY(34411, 0),
    EMPTY(34419, 0),
    EMPTY(34461, 34462),
    EMPTY(34464, 34465),
    EMPTY(34503, 0),
    EMPTY(34641, 0),
    EMPTY(34648, 0),
    EMPTY(34698, 34699),
    EMPTY(34710, 0),
    EMPTY(34713, 34714),
    EMPTY(34718, 0),
    EMPTY(34723, 34724),
    EMPTY(34726, 0),
    EMPTY(34729, 0),
    EMPTY(34809, 0),
    EMPTY(34947, 34948),
    EMPTY(34950, 34953),
    EMPTY(35181, 0),
    EMPTY(35186, 0),
    EMPTY(35188, 0),
    EMPTY(35211, 35212),
    EMPTY(35218, 0),
    EMPTY(35222, 35223),
    EMPTY(35234, 35235),
    EMPTY(35237, 0),
    EMPTY(35287, 0),
    EMPTY(35290, 0),
    EMPTY(35300, 0),
    EMPTY(35326, 0),
    EMPTY(35406, 0),
    EMPTY(36824, 0),
    EMPTY(36827, 0),
    EMPTY(36831, 36833),
    EMPTY(36849, 0),
    EMPTY(36879, 0),
    EMPTY(32784, 0),
    EMPTY(34205, 0),
    EMPTY(34458, 34460),
    EMPTY(34725, 0),
    // The explorer's CD drive page, on the window menu, is not part of the program: greyed.
    {32826, 0, &DocNoAction, &UpdateDocDisabled, 0, 0, 0},
    {33428, 33431, &DocNoAction, &DocNoUpdate, 0, 0, 0},
    {34576, 34595, &DocNoAction, &DocNoUpdate, 0, 0, 0},
    {52040, 52239, &DocNoAction, &DocNoUpdate, 0, 0, 0},
};

#undef EMPTY

} // namespace

// The family is built on the first call and then lives until the program ends, as does the table
// it points to, so the reference may be kept. The count comes from the array itself and follows
// when rows are added.
const DocCommandFamily& ScreenCommandFamily() {
    static const DocCommandFamily family{"screens, windows, recording and programs", kEntries, std::size(kEntries)};
    return family;
}
