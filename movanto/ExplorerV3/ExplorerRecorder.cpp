/*
 * Runs the explorer that the recorder embeds: it fills a page table, two button bars and a folder
 * tree, and talks to the recorder through a table of optional callbacks. The helpers in explorerv3
 * turn plain values into layout numbers, views, columns and playlists, and the configuration's
 * methods apply the results to the windows. On creation the layout keys come first, then the
 * chained buttons, the user buttons and the saved state, each step relying on the earlier ones.
 * Button, scroll and save code share the page table, the shown bar and its scroll position. The
 * last part is a separate screen that lends the recorder callbacks of its own while it exists.
 */
#include "ExplorerV3/ExplorerRecorder.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerBarButtons.h"
#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerDeviceChanges.h"
#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerMainPages.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageLayout.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "project/ProjectFileHelpers.h"
#include "core/ProgramOptionBits.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLabelDlg.h"
#include "WOXTemplateCache.h"
#include "core/IniFileReader.h"
#include "WOXLayoutManager.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXScrollBar.h"
#include "WOXTLCView.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using explorerv3::HeightOf;
using explorerv3::WindowRectOf;

// Any callback in the table may be unset, so each use tests it first; an empty table simply leaves
// the explorer without a recorder to talk to.
TRecorderServices g_recorder{}; // GUI thread only

constexpr const char kFolderTree[] = "IDC_WOXTLC1";
constexpr const char kFolderTreeButton[] = "IDC_BTN_EXPDIRECTORIES";
constexpr const char kDatabaseButton[] = "IDC_BUTTON_DATABASE";
constexpr int kMusicPage = 6615;
constexpr UINT kPlaybackCommand = 4182;

// A missing key yields the one-character text "\x01", which no number parser accepts, so callers
// handle an absent key just like a malformed one and keep their defaults.
std::string ProfileText(const std::string& file, const char* key) {
    char text[128] = {};
    ::GetPrivateProfileStringA("initialization", key, "\x01", text, sizeof text, file.c_str());
    return text;
}

// A scheme is two characters followed by "::", so the shortest location that has one is four long:
// "db::" passes, while "C:\Clips" fails because its third character is a backslash.
bool HasScheme(const std::string& location) {
    return location.size() >= 4 && location.compare(2, 2, "::") == 0;
}

// Makes the prefix uniform without doubling it: "C:\Clips" becomes "fs::C:\Clips", "db::" stays as
// it is, and an empty text becomes the root "fs::".
std::string WithScheme(const std::string& location) {
    return HasScheme(location) ? location : "fs::" + location;
}

// Null for a null item and also for an item of another class, so callers need just one test before
// using the line.
CWOXExplorerWoxtlcFileEntry* LineOf(CWOX_WOXTLCViewItem* item) {
    return dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
}

// The window inside the list's view is the one that gets focus and key messages, hence the three
// steps from list to view to control. Null as long as any of them is missing.
HWND TreeWindowOf(CWOXExplorerWoxtlcFileList* list) {
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    return view && view->GetControl() ? view->GetControl()->GetSafeHwnd() : nullptr;
}

// The line becomes the list's current line: scrolled into view and selected alone (the list
// hears of it); true when it is current now.
bool MakeCurrent(CWOXExplorerWoxtlcFileList* list, CWOX_WOXTLCViewItem* item) {
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    if (!view || !item)
        return false;
    view->EnsureVisible(item);
    view->SelectItem(item, TRUE, FALSE);
    // The answer is read back from the view instead of assumed, so a selection that did not take
    // effect is reported as false.
    return view->GetCurrentItem() == item;
}

} // namespace

// Copies the caller's table, so that table may be a local variable. Null puts an empty table in
// place, which switches every callback off.
void SetRecorderServices(const TRecorderServices* services) {
    NoteServiceSeam("SetRecorderServices", services != nullptr);
    g_recorder = services ? *services : TRecorderServices{};
    NoteServiceTable("SetRecorderServices", &g_recorder);
}

// The reference follows later SetRecorderServices calls. Whoever wants to put the present table
// back afterwards must copy it first, as OpenRecorderExplorerScreen does.
const TRecorderServices& RecorderServices() {
    return g_recorder;
}

namespace explorerv3 {

// The single source for the two bars' ids, control names and description files. The order matters:
// the first entry is the bar that takes user buttons without a valid bar of their own, and
// RenumberUserButtons counts in this order. The ids 1391 and 1394 are also written out elsewhere
// in the code and must stay in step.
const std::vector<RecorderToolBarInfo>& RecorderToolBars() {
    static const std::vector<RecorderToolBarInfo> kBars = {{1391, "IDC_TOOLBAR_IMPORT", "ToolBarImport.ini"},
                                                           {1394, "IDC_TOOLBAR_EFFECTS", "ToolBarEffects.ini"}};
    return kBars;
}

namespace {

// The layout's numbers are pixels: one beyond any screen (or beyond an int) is refused like a
// malformed one, so that the sums and icon sizes made of them stay in range.
constexpr int kMaxLayoutPixels = 4096;

// Exactly count whole numbers separated by commas (blanks around each allowed), each within the
// layout's range: false otherwise, out untouched.
bool ReadLayoutNumbers(const std::string& text, int count, int* out) {
    // Room for four numbers, so count must not exceed four. The numbers are gathered here first
    // and copied out at the end, which keeps out unchanged when a later one fails.
    int values[4] = {};
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // The last number takes all the remaining text, so surplus values are refused: "4,8,9"
        // read for two numbers leaves "8,9" as the second, which is not a number. Too few fail as
        // well, because the search for the comma finds none.
        const size_t comma = i + 1 < count ? text.find(',', at) : text.size();
        if (comma == std::string::npos || !ParseIntText(text.substr(at, comma - at), &values[i]) ||
            values[i] < -kMaxLayoutPixels || values[i] > kMaxLayoutPixels)
            return false;
        at = comma + 1;
    }
    std::copy(values, values + count, out);
    return true;
}

} // namespace

// Each key stands alone: a missing, malformed or out-of-range one leaves its field at the value it
// had, and the others are still read. "toolbarMargins" is read in the order left, top, right,
// bottom.
void ReadRecorderLayoutKeys(const std::string& description, RecorderLayoutKeys* keys) {
    if (!keys)
        return;
    int v[4] = {};
    if (ReadLayoutNumbers(ProfileText(description, "browseControlsDistance"), 1, v))
        keys->browseControlsDistance = v[0];
    if (ReadLayoutNumbers(ProfileText(description, "toolbarMargins"), 4, v))
        keys->toolbarMargins = RECT{v[0], v[1], v[2], v[3]};
    if (ReadLayoutNumbers(ProfileText(description, "iconExpansion"), 2, v))
        keys->iconExpansion = SIZE{v[0], v[1]};
}

// Adds to the table or overwrites entries with the same name; pages already there under other
// names stay. A source that cannot supply captions or content paths gives empty texts.
void BuildRecorderPages(std::map<std::string, ExplorerPageInfo>* pages, const MainPageSources& s,
                        const std::map<std::string, ExplorerPageInfo>& userButtons) {
    if (!pages)
        return;
    const auto caption = [&](int id) { return s.text ? s.text(id) : std::string(); };
    const auto content = [&](const char* name) { return s.contentPath ? s.contentPath(name) : std::string(); };
    const struct {
        const char* button;
        int caption;
        std::string location;
    } table[] = {
        {"IDC_BUTTON_DRIVES", 2132, "fs::"},
        {"IDC_BUTTON_MYOWN", 2600, s.projects},
        {"IDC_RECORDS", 2602, s.capture},
        {"IDC_BUTTON_TAKES", 1792, s.takes},
        {"IDC_TITLE", 1759, content("Titles\\")},
        {"IDC_BUTTON_TRANSITION", 1760, s.transitions},
        {"IDC_VIDEOFX", 1793, s.videoEffects},
        {"IDC_STYLEFX", 3669, s.styles},
        {"IDC_AUDIOFX", 1794, s.audioEffects},
        {"IDC_BUTTON_SYNTHESIZER", 2754, s.synthesizer},
        {"IDC_VISUALS", 2543, s.visuals},
        {"IDC_BUTTON_FRAMES", 1795, s.borders},
        {"IDC_BUTTON_OWN_MUSIC", 2609, s.myAudio},
        {"IDC_BUTTON_OWN_VIDEOS", 2610, s.myVideos},
        {"IDC_BUTTON_OWN_PICTURES", 2608, s.myPictures},
        {"IDC_BUTTON_DATABASE", 6269, "db::"},
        {"IDC_BUTTON_DOWNLOADS", 6443, s.downloads},
        {"IDC_BUTTON_ONLINE_ALBUM", 6779, "oa::"},
    };
    for (const auto& row : table)
        (*pages)[row.button] = ExplorerPageInfo{caption(row.caption), ExplorerWithLocationPrefix(row.location), {}, -1};
    // User buttons come after the fixed rows, so a saved entry with the same name replaces the
    // fixed page. The location gets its prefix on a copy, because the saved record is const here.
    for (const auto& [name, info] : userButtons) {
        ExplorerPageInfo copy = info;
        copy.location = ExplorerWithLocationPrefix(copy.location);
        (*pages)[name] = copy;
    }
}

// The range ends 10 pixels beyond the content, and the page is the window's height, never
// negative. Content of 400 in a window of 150 gives 0 to 410 with a page of 150. The position is
// passed through without being limited to the range.
RecorderScrollRange RecorderToolBarScrollRange(int contentHeight, int windowHeight, int position, bool reset) {
    return RecorderScrollRange{0, contentHeight + 10, std::max(0, windowHeight), reset ? 0 : position};
}

// One step is the first button's height plus 3 pixels. The sign is that of the content's movement:
// going back moves the buttons down, so a height of 24 gives +27 for less and -27 for more.
int RecorderScrollStep(int firstButtonHeight, bool less) {
    const int step = firstButtonHeight + 3;
    return less ? step : -step;
}

// A negative scroll bar width stands for "no scroll bar" and costs 3 pixels. An area of
// 0,0,100,200 with margins 2,4,6,8 and a bar 12 wide gives 2,4,82,192; with -1 the right edge is
// 91.
RECT RecorderToolBarArea(const RECT& area, const RECT& margins, int scrollBarWidth) {
    RECT r{area.left + margins.left, area.top + margins.top, area.right - margins.right, area.bottom - margins.bottom};
    r.right -= scrollBarWidth < 0 ? 3 : scrollBarWidth;
    return r;
}

// Shows a page's location without its four-character scheme: "fs::C:\Clips" gives "C:\Clips", and
// the bare root "fs::" gives an empty text. A button without a page gives an empty text too.
std::string RecorderHoverText(const std::map<std::string, ExplorerPageInfo>& pages, const std::string& button) {
    auto page = pages.find(button);
    if (page == pages.end())
        return {};
    std::string text = WithScheme(page->second.location);
    if (text.size() > 3)
        text.erase(0, 4);
    return text;
}

// A negative id means that no container is known and is answered with -1, which sends
// GetViewForPath to the base class. Zero counts as a known container and gets pictures.
int RecorderViewForContainer(int containerId) {
    if (containerId < 0)
        return -1;
    return containerId == kMusicPage ? kViewDetails : kViewPictures;
}

// The ids, widths and titles are lists matched by place. All three must keep five entries when a
// column is added or removed.
std::string RecorderColumnIds() {
    return "0,4,2,5,6";
}

// The second column takes what the fixed ones leave: 49 + 140 + 208 = 397, so a client width of
// 797 gives "0,400,49,140,208". A width of zero or less, as for a list without a usable window,
// gets a fixed set instead.
std::string RecorderColumnWidths(int clientWidth) {
    if (clientWidth <= 0)
        return "0,200,50,100,200";
    char text[64];
    std::snprintf(text, sizeof text, "0,%d,49,140,208", clientWidth - 397);
    return text;
}

// Each title is quoted, so an empty one still holds its place: an empty title followed by "Nom"
// gives "\"\",\"Nom\"". That first pair of quotes also makes the list non-empty, which is what
// brings the comma before the next title.
std::string RecorderColumnTitles(const std::vector<std::string>& titles) {
    std::string list;
    for (const std::string& t : titles) {
        if (!list.empty())
            list += ',';
        list += '"' + t + '"';
    }
    return list;
}

// Keeps the available files whose icon equals the focused one's, in the level's order. With a, b
// and c all matching and b focused, the result is a, b, c and index 1. False means that no start
// index was found; paths may hold entries even then.
bool CollectPlaylistPaths(const std::vector<PlaylistCandidate>& level, int focusedIcon,
                          const std::vector<std::string>& selected, std::vector<std::string>* paths, int* index) {
    if (!paths || !index)
        return false;
    // A single selected path is ignored, because it is normally just the focused line; it takes
    // two or more to narrow the playlist to the selection.
    const bool multi = selected.size() > 1;
    paths->clear();
    *index = -1;
    for (const PlaylistCandidate& c : level) {
        if (c.icon != focusedIcon || !c.isFile || !c.available)
            continue;
        if (multi && std::find(selected.begin(), selected.end(), c.path) == selected.end())
            continue;
        paths->push_back(c.path);
        if (c.focused)
            *index = static_cast<int>(paths->size()) - 1;
    }
    // A multiple selection starts at its first entry, even when the focused file is another one or
    // lies outside it. If nothing passed the filters, index 0 is out of range and the return below
    // answers false.
    if (multi)
        *index = 0;
    return *index >= 0 && *index < static_cast<int>(paths->size());
}

} // namespace explorerv3

// ---- the configuration ----

CExplorerConfigZezaVCR::CExplorerConfigZezaVCR() {
    // The page state must be set before the windows are made: BuildPages, OnMainWindowCreated and
    // the restore steps all read it through GetPageState. The folder in the second file name
    // matters as well, since the bars' own descriptions are looked for beside it.
    SetPageState(ExplorerPageStateRecord(0));
    SetToolBarDescriptionFile("ToolBar.ini");
    SetDescription(CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr), "vcr/CExplorerV3MainWin_VCR.ini");
}

// Saves first, while the bars and the pointers to them still exist: SaveRecorderState reads the
// shown bar and asks the bars for their layouts.
CExplorerConfigZezaVCR::~CExplorerConfigZezaVCR() {
    SaveRecorderState();
    m_pageWindow = nullptr;
    m_databaseButton = nullptr;
}

// Writes the present state into the page record. Without a record or a main window it changes
// nothing, so the values saved earlier survive a configuration whose window was never made.
void CExplorerConfigZezaVCR::SaveRecorderState() {
    ExplorerPageState* state = GetPageState();
    if (!state || !GetMainWindow())
        return;
    // The recorder never takes the record into use: what it keeps reaches the settings only when
    // the main screen's first tab used the record too.
    state->activeButton = m_activeButton;
    // Without an active list the location kept before stays, instead of being overwritten by an
    // empty one.
    if (CWOXExplorerWoxtlcFileList* list = GetActiveFileList())
        state->lastLocation = list->GetCurrentLocation();
    state->pageFlag = m_folderTreeShown;
    // The user buttons, and the bars' arrangements naming them by the keys they are saved under.
    RenumberUserButtons();
    // The keys are made after the renumbering, because they have to match the numbers just given
    // out. The same keys serve the buttons below and the names inside the bars' arrangements;
    // saved from different numberings, an arrangement would name the wrong button.
    const std::map<std::string, std::string> keys = explorerv3::UserButtonSavedKeys(Pages());
    explorerv3::PutUserButtonsForSaving(Pages(), state->userButtons);
    for (const auto& [viewId, map] : {std::pair{1391, &state->pageLayout}, std::pair{1394, &state->secondPageLayout}}) {
        CWOX_ToolBar* bar = GetToolBar(viewId);
        const CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
        if (!layout)
            continue;
        // Controls without a saved key, such as the bars' fixed buttons, go in under their own
        // names.
        const auto nameOf = [&](CWnd* control) {
            std::string name = explorerv3::BarControlName(bar, control);
            if (auto key = keys.find(name); key != keys.end())
                name = key->second;
            return name;
        };
        explorerv3::SavePageLayout(*layout, nameOf, viewId == 1391 ? "align" : "secondalign", map);
    }
    // The bar's offset goes negative as its content moves up, and the record keeps the positive
    // distance: an offset of -120 is saved as 120. Without a shown bar the last known position is
    // kept.
    state->scrollPosition = m_pageWindow ? -m_pageWindow->GetScrollOffset(false) : m_toolBarScrollPos;
}

// The base class still fills in size; just the answer is changed to FALSE, so the caller does not
// get the base's verdict.
BOOL CExplorerConfigZezaVCR::GetListItemSize(SIZE* size, BOOL large) {
    CExplorerConfigZeza::GetListItemSize(size, large);
    return FALSE;
}

// Large cells are 4 to 3 (152 x 114), small ones square. A null size is left to the base class to
// deal with.
BOOL CExplorerConfigZezaVCR::GetThumbnailSize(SIZE* size, BOOL large) {
    if (!size)
        return CExplorerConfigZeza::GetThumbnailSize(size, large);
    *size = large ? SIZE{152, 114} : SIZE{70, 70};
    return TRUE;
}

// Inside a recorder container the container decides the view and the location is ignored; without
// one, the base class chooses by location.
int CExplorerConfigZezaVCR::GetViewForPath(const std::string& location) {
    const int containerId = g_recorder.currentContainerId ? g_recorder.currentContainerId() : -1;
    const int view = explorerv3::RecorderViewForContainer(containerId);
    return view < 0 ? CExplorerConfigZeza::GetViewForPath(location) : view;
}

// Uses the setup's folder paths if there are any, else the program's current ones. Without a page
// record the table is built with no user buttons.
void CExplorerConfigZezaVCR::BuildPages() {
    const ExplorerPageState* state = GetPageState();
    const std::optional<explorerv3::ContentFolderPaths> folders = TakeSetupFolders();
    explorerv3::BuildRecorderPages(&Pages(),
                                   folders ? explorerv3::CurrentMainPageSources(*folders)
                                           : explorerv3::CurrentMainPageSources(),
                                   state ? state->userButtons : std::map<std::string, ExplorerPageInfo>());
}

// The bitmaps are loaded while the callback's resource module is selected. It is switched back
// only if the switch succeeded, so a refused selection is not undone by mistake.
void CExplorerConfigZezaVCR::CreateExplorerImageLists(HWND owner) {
    const bool selected = g_recorder.selectResourceModule && g_recorder.selectResourceModule(true);
    CreateImageListsFromBitmaps(owner, UINT(GetIconBitmapId(true)), UINT(GetIconBitmapId(false)));
    if (selected)
        g_recorder.selectResourceModule(false);
}

BOOL CExplorerConfigZezaVCR::InitMainWindow(CWnd* window) {
    if (!CExplorerConfigZeza::InitMainWindow(window))
        return FALSE;
    // Buttons the description does not contain are skipped. The folder tree's button has to be
    // among those listened to, because its click reaches ToggleFolderTree through OnLButtonUp.
    for (const char* name : {"IDC_BTN_EXPONECLICK", "IDC_BTN_EXPINTERNET", "IDC_BTN_EXPONLINE", "IDC_BTN_EXPADD",
                             kFolderTreeButton})
        if (auto* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(GetMainWindow(), name))
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
    return TRUE;
}

void CExplorerConfigZezaVCR::ApplyListTemplates() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!main)
        return;
    // The list's look is a tree-list record of the description's template files (its own first);
    // the designer hands only records of the classes it knows to the lists it makes.
    CWOX_BeautyDialogDesigner& designer = main->GetDesigner();
    for (const char* name : {kFolderTree, "IDC_WOXTLC2"}) {
        WOXControlDescription info;
        CWOXExplorerWoxtlcFileList* list = GetFileList(name);
        if (!list || designer.GetControlInfo(name, &info) == -1 || info.strTemplate.empty())
            continue;
        // Entry 1 is tried before entry 0, and the first one whose file has the template's section
        // wins; the break keeps the second from overwriting it.
        for (int which : {1, 0})
            if (CWOXControlTemplateCacheEntry* entry = designer.GetTemplateEntry(which);
                entry && entry->GetReader() && entry->GetReader()->HasSection(info.strTemplate.c_str())) {
                list->ApplyTemplate(entry, info.strTemplate);
                break;
            }
    }
}

// The order counts. The layout keys and the tree flag are read before anything is placed beside
// the left column, and the buttons are hidden, chained and joined by the user's own before the
// saved state, which may name any of them, is restored.
BOOL CExplorerConfigZezaVCR::OnMainWindowCreated() {
    ApplyListTemplates();
    // Every list but the folder tree becomes the active one once, the last one staying so.
    for (CWOXExplorerWoxtlcFileList* list : GetFileLists())
        if (list != GetFileList(kFolderTree))
            SetActiveFileList(list);
    SetupTypeFilters();
    ExplorerPageState* state = GetPageState();
    // These keys must be in m_keys before RestoreRecorderState runs, since it leads to
    // AlignFileList, which adds browseControlsDistance to the column's width.
    explorerv3::ReadRecorderLayoutKeys(GetDescriptionFolder() + GetDescriptionFileName(), &m_keys);
    m_folderTreeShown = state && state->pageFlag;
    // The bars' buttons take their captions from the page table; a button without page is not
    // offered.
    for (auto& [id, bar] : m_toolBars)
        for (const auto& [name, page] : Pages())
            if (auto* button = bar->GetSafeHwnd() ? dynamic_cast<CWOX_UniButton*>(bar->GetControlByName(name.c_str()))
                                                  : nullptr) {
                if (page.location.empty())
                    button->ShowWindow(SW_HIDE);
                else
                    button->SetWindowText(page.tooltip.c_str());
            }
    // Runs after the loop that hides buttons without a page, because the chain takes only visible
    // buttons. It also runs before RestoreUserButtons: a user button gives its bar a layout set,
    // and a bar that has one is skipped here, which would leave its fixed buttons unchained.
    ChainBarButtons();
    RestoreGroupPaths();
    RestoreUserButtons();
    RestoreRecorderState();
    PlaceTabToolBars();
    SetThumbnailsKeepAspect(true);
    return TRUE;
}

void CExplorerConfigZezaVCR::OnMainWindowShown() {
    PlaceTabToolBars();
    CWOX_ToolBar* bar = GetToolBar(1391);
    // Until this lookup m_databaseButton is null, and the mouse handlers treat a click on that
    // button like one on any other.
    m_databaseButton = bar ? dynamic_cast<CWOX_UniButton*>(bar->GetControlByName(kDatabaseButton)) : nullptr;
    if (m_databaseButton)
        m_databaseButton->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
}

// The group is made once, with the first list that arrives, whichever that is. The folder tree
// alone joins it here and is set to the tree view.
void CExplorerConfigZezaVCR::OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) {
    if (GetListGroupCount() == 0)
        AddListGroup();
    if (name == kFolderTree && list) {
        AddToListGroup(0, list);
        list->SetViewMode(kViewTree);
    }
}

// The base class handles the activation first. Playing follows only for a file and only while a
// recorder window is open, so opening a folder never starts playback here.
void CExplorerConfigZezaVCR::OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int how) {
    CExplorerConfigZeza::OnFileListItemActivated(line, how);
    const CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    if (entry && entry->IsFile() && g_recorder.playActivatedEntry && g_recorder.activeRecorderWindow &&
        g_recorder.activeRecorderWindow())
        g_recorder.playActivatedEntry();
}

BOOL CExplorerConfigZezaVCR::NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) {
    const BOOL result = CExplorerConfigZeza::NavigateFileList(path, list);
    // Gives the keyboard to the list after a navigation, so the arrow keys work at once. The test
    // avoids a needless focus change when the list already has it.
    if (HWND tree = TreeWindowOf(list); tree && ::GetFocus() != tree)
        ::SetFocus(tree);
    return result;
}

// The shown path is taken from the list's path history, not from the location argument. An empty
// history gives an empty text.
void CExplorerConfigZezaVCR::NavigateTo(CWOXExplorerWoxtlcFileList* list, const char* location, bool remember) {
    if (g_recorder.showPathText) {
        const CString shown = AbbreviatePath(CString(GetRecorderLocation().c_str()), 70, false);
        g_recorder.showPathText(static_cast<const char*>(shown));
    }
    CExplorerConfigZeza::NavigateTo(list, location, remember);
}

// The hot key callback comes first and can take a message away from everything below. Enter on a
// file is used up here; the mouse and page keys are only reported, and the base class still gets
// them.
BOOL CExplorerConfigZezaVCR::PreTranslateExplorerMessage(MSG* message) {
    if (!message)
        return FALSE;
    if (g_recorder.postHotKey && g_recorder.postHotKey(message))
        return TRUE;
    // Enter on a folder falls through to the base class; only a file line is activated and the key
    // swallowed.
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
        CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
        CWOXExplorerWoxtlcFileEntry* line = list ? LineOf(list->GetCurrentItem()) : nullptr;
        if (line && line->GetEntry() && line->GetEntry()->IsFile()) {
            OnFileListItemActivated(line, 0);
            return TRUE;
        }
    }
    // The recorder gets its own copy of these mouse messages, posted so that its handler does not
    // run inside this one.
    if ((message->message == WM_RBUTTONDOWN || message->message == WM_MOUSEMOVE) && g_recorder.activeRecorderWindow) {
        if (HWND recorder = g_recorder.activeRecorderWindow()) {
            // The coordinates in lParam are relative to the window that got the message. They are
            // mapped to the recorder's client area, since the same numbers would mean another
            // point there.
            POINT p{GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
            ::MapWindowPoints(message->hwnd, recorder, &p, 1);
            ::PostMessageA(recorder, message->message, message->wParam, MAKELPARAM(p.x, p.y));
        }
    }
    // Page up and page down are reported here when released and in OnKeyDown when pressed, so the
    // bottom bar sees both halves of the key press.
    if (message->message == WM_KEYUP && (message->wParam == VK_PRIOR || message->wParam == VK_NEXT) &&
        g_recorder.bottomBarKey)
        g_recorder.bottomBarKey(WM_KEYUP, static_cast<UINT>(message->wParam));
    return CExplorerConfigZeza::PreTranslateExplorerMessage(message);
}

// Space sends a single command, while the page keys are passed on as key presses whose release
// follows through PreTranslateExplorerMessage.
void CExplorerConfigZezaVCR::OnKeyDown(UINT key) {
    if (key == VK_SPACE && g_recorder.bottomBarCommand)
        g_recorder.bottomBarCommand(kPlaybackCommand);
    else if ((key == VK_PRIOR || key == VK_NEXT) && g_recorder.bottomBarKey)
        g_recorder.bottomBarKey(WM_KEYDOWN, key);
}

// Turns the screen point into one relative to the list's inner window, which is what
// OnListMouseMove hands to the hit test. Without that window nothing is reported.
void CExplorerConfigZezaVCR::OnFileListMouseMove(CWOXExplorerWoxtlcFileList* list, POINT screen, BOOL) {
    if (HWND tree = TreeWindowOf(list)) {
        ::ScreenToClient(tree, &screen);
        OnListMouseMove(list, screen);
    }
}

// Shows the text of the line under the mouse in the status area. Nothing happens, and the
// remembered line does not change, while the area is hidden or a callback is unset.
void CExplorerConfigZezaVCR::OnListMouseMove(CWOXExplorerWoxtlcFileList* list, POINT point) {
    if (!list || !g_recorder.statusAreaShown || !g_recorder.statusAreaShown() || !g_recorder.showStatusText)
        return;
    CWOX_WOXTLCViewItem* item = list->HitTest(point.x, point.y);
    const int index = item ? list->GetItemIndex(item) : -1;
    const int group = 0;
    if (index >= 0 && index < list->GetItemCount()) {
        if (group != m_hoverGroup || index != m_hoverIndex) {
            std::string text;
            if (CWOXExplorerWoxtlcFileEntry* line = LineOf(item))
                GetListEntryText(line, &text);
            g_recorder.showStatusText(text.c_str(), 4, 8);
            m_hoverTextShown = true;
        }
    } else if (m_hoverTextShown) {
        // Leaving the lines clears the text once. The flag keeps further moves over empty space
        // from clearing it again and again.
        g_recorder.showStatusText("", 5, 0);
        m_hoverTextShown = false;
    }
    m_hoverGroup = group;
    m_hoverIndex = index;
}

BOOL CExplorerConfigZezaVCR::OnDeviceChange(UINT event, DWORD_PTR data) {
    // Goes straight to CWOXExplorerConfig, unlike most handlers here, which call
    // CExplorerConfigZeza. The volume changes are then followed by the shared helper.
    CWOXExplorerConfig::OnDeviceChange(event, data);
    explorerv3::FollowVolumeChanges(*this, event, data);
    return TRUE;
}

// ---- the tab tool bars ----

bool CExplorerConfigZezaVCR::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                   CWnd** control) {
    const std::string name = info.pszName ? info.pszName : "";
    for (const explorerv3::RecorderToolBarInfo& bar : explorerv3::RecorderToolBars()) {
        if (name != bar.controlName)
            continue;
        // A second request for a bar that exists is refused, because replacing the map entry would
        // delete a bar whose pointer has already been handed out.
        if (!control || m_toolBars.count(bar.viewId))
            return false;
        // The map owns the bar and the dialog gets a plain pointer. The bar has no window yet;
        // OnCreateCustomControlWindow makes it, and until then GetToolBar answers null.
        auto made = std::make_unique<CWOX_ToolBar>();
        *control = made.get();
        m_toolBars[bar.viewId] = std::move(made);
        return true;
    }
    return CExplorerConfigZeza::OnCreateCustomControl(sender, info, control);
}

bool CExplorerConfigZezaVCR::OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                         HWND* window, UINT* id) {
    const std::string name = info.pszName ? info.pszName : "";
    for (const explorerv3::RecorderToolBarInfo& bar : explorerv3::RecorderToolBars()) {
        if (name != bar.controlName)
            continue;
        auto it = m_toolBars.find(bar.viewId);
        CWOXExplorerMainWindow* main = GetMainWindow();
        if (it == m_toolBars.end() || !main)
            return false;
        // The bar's description lies beside the view's own: a view named "vcr/Main.ini" leads to
        // "vcr/ToolBarImport.ini", and a name without a slash to "ToolBarImport.ini" alone.
        const std::string view = GetDescriptionFileName();
        const size_t slash = view.rfind('/');
        const std::string path = (slash == std::string::npos ? std::string() : view.substr(0, slash + 1)) +
                                 bar.descriptionFile;
        it->second->SetContentScrolling(true);
        if (!CreateToolBarWindow(it->second.get(), window, id, GetDescriptionFolder(), path, main,
                                 static_cast<CWOX_ToolBarListener*>(this))) {
            // A bar whose window could not be made is dropped again, so the loops over m_toolBars
            // do not carry it along.
            m_toolBars.erase(it);
            return false;
        }
        // Gives each bar a control id of its own: 1391 becomes 4300 and 1394 becomes 4303. The
        // window, the caller and the main window's name table must all get the same number.
        const UINT own = 4300 + UINT(bar.viewId - 1391);
        ::SetWindowLongPtrA(it->second->GetSafeHwnd(), GWLP_ID, LONG_PTR(own));
        if (id)
            *id = own;
        it->second->MoveWindow(&info.rcPlacement, FALSE);
        main->RegisterControlName(name.c_str(), int(own));
        return true;
    }
    return CExplorerConfigZeza::OnCreateCustomControlWindow(sender, info, window, id);
}

void CExplorerConfigZezaVCR::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    for (const explorerv3::RecorderToolBarInfo& bar : explorerv3::RecorderToolBars())
        if (name && std::strcmp(name, bar.controlName) == 0)
            return; // the bars live as long as the configuration
    CExplorerConfigZeza::OnDestroyCustomControl(sender, name);
}

// Null also for a bar that exists but has no window, so callers may use its controls without a
// further test of the window.
CWOX_ToolBar* CExplorerConfigZezaVCR::GetToolBar(int viewId) const {
    auto it = m_toolBars.find(viewId);
    return it != m_toolBars.end() && it->second->GetSafeHwnd() ? it->second.get() : nullptr;
}

// The database button acts when pressed, not when released. The button is cast to CWOX_ControlBase
// before it becomes a void pointer, because the sender holds that base's address, which may differ
// from the address of the whole object.
void CExplorerConfigZezaVCR::OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) {
    if (m_databaseButton && sender.GetOwner() == static_cast<void*>(static_cast<CWOX_ControlBase*>(m_databaseButton))) {
        EnsureDatabaseTree();
        return;
    }
    CWOX_UniButtonListener::OnLButtonDown(sender, flags, point);
}

// The release of the database button is swallowed, as the press has already done the work. The
// folder tree's button acts on release.
void CExplorerConfigZezaVCR::OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    if (m_databaseButton && sender.GetOwner() == static_cast<void*>(static_cast<CWOX_ControlBase*>(m_databaseButton)))
        return;
    auto* tree = explorerv3::MainWindowControlOf<CWOX_UniButton>(GetMainWindow(), kFolderTreeButton);
    if (tree && sender.GetOwner() == static_cast<void*>(static_cast<CWOX_ControlBase*>(tree))) {
        ToggleFolderTree();
        return;
    }
    CExplorerConfigZeza::OnLButtonUp(sender, flags, point);
}

void CExplorerConfigZezaVCR::woxtbButtonPressed(const CWOX_Sender& sender, std::string name, UINT flags,
                                                const CPoint* point) {
    // The bars name no button of their own: the pressed one is looked up in them.
    std::string page = name;
    for (const auto& [id, bar] : m_toolBars)
        if (std::string own = explorerv3::PressedBarButtonName(sender, bar.get()); !own.empty()) {
            page = own;
            break;
        }
    // The name found in the bars is tried as a page first. If it has no page, the base class gets
    // the name as it came in, not the one looked up.
    if (!PressPageButton(page))
        CExplorerConfigZeza::woxtbButtonPressed(sender, name, flags, point);
}

// False, with nothing changed, if the button has no page, its page has no location, or there is no
// active list. The button is remembered before the list moves, so the saved state names it.
bool CExplorerConfigZezaVCR::PressPageButton(const std::string& name) {
    auto page = Pages().find(name);
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (page == Pages().end() || page->second.location.empty() || !list)
        return false;
    m_activeButton = name;
    list->SetExplorerListFolder(page->second.location);
    return true;
}

CWOX_ToolBar* CExplorerConfigZezaVCR::ToolBarNamed(const std::string& controlName) const {
    for (const explorerv3::RecorderToolBarInfo& info : explorerv3::RecorderToolBars())
        if (controlName == info.controlName)
            return GetToolBar(info.viewId);
    return nullptr;
}

void CExplorerConfigZezaVCR::ChainBarButtons() {
    for (const auto& [id, owned] : m_toolBars) {
        CWOX_ToolBar* bar = owned.get();
        CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
        // GetLayoutSetCount above zero means that rules exist already, be it from the description
        // or from an earlier call; adding the chain to them would place the same buttons twice.
        if (!bar->GetSafeHwnd() || !layout || layout->GetLayoutSetCount() > 0)
            continue; // a description with rules of its own keeps them
        // The buttons offered (those with a page) close up one below the other, in the
        // description's order.
        std::vector<CWnd*> offered;
        CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
        for (int i = 0; i < designer.GetControlCount(); ++i) {
            const WOXControlDescription* d = designer.GetControlDescription(i);
            auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
            // The style bit is tested rather than IsWindowVisible, which is false for every button
            // while a parent window is still hidden.
            if (!button || !button->GetSafeHwnd() ||
                !(::GetWindowLongA(button->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE))
                continue;
            offered.push_back(button);
        }
        if (offered.empty())
            continue;
        layout->SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
        CWnd* above = nullptr;
        // Each rule ties a button to the one before it; the first gets null and so starts the
        // chain. For A, B, C the pairs are (null, A), (A, B), (B, C).
        for (CWnd* button : offered) {
            explorerv3::AddChainRule(layout, 0, above, button);
            above = button;
        }
        layout->SelectLayoutSet(0);
        layout->ApplyLayout();
        bar->LayoutButtons();
    }
}

void CExplorerConfigZezaVCR::RestoreUserButtons() {
    const ExplorerPageState* state = GetPageState();
    if (!state)
        return;
    // Saved in chain order from the highest number down.
    for (auto it = state->userButtons.rbegin(); it != state->userButtons.rend(); ++it) {
        ExplorerPageInfo info = it->second;
        // An entry whose bar is unknown or has no window goes to the first bar instead of being
        // lost.
        if (!ToolBarNamed(info.extra))
            info.extra = explorerv3::RecorderToolBars().front().controlName;
        info.location = ExplorerWithLocationPrefix(info.location);
        Pages().erase(it->first); // AddUserButton enters it again with its button
        if (!AddUserButton(it->first, info))
            Pages()[it->first] = info; // no button: the page is kept for the next save
    }
}

// The names in the order of the layout's chain, which is the order on screen. Empty for a bar
// without window or layout.
std::vector<std::string> CExplorerConfigZezaVCR::ButtonChain(int viewId) const {
    std::vector<std::string> chain;
    CWOX_ToolBar* bar = GetToolBar(viewId);
    if (const CWOXLayoutManager* layout = explorerv3::BarLayout(bar))
        for (CWnd* control : explorerv3::ChainOf(layout))
            chain.push_back(explorerv3::BarControlName(bar, control));
    return chain;
}

// Numbers run down from 6666 through the first bar and on into the second: A and B on the import
// bar and C on the effects bar get 6666, 6665 and 6664. It must run after each change of order,
// because the saved keys and the order at the next start follow from these numbers.
void CExplorerConfigZezaVCR::RenumberUserButtons() {
    int number = 6666;
    for (const explorerv3::RecorderToolBarInfo& info : explorerv3::RecorderToolBars())
        for (const std::string& name : ButtonChain(info.viewId))
            if (auto page = Pages().find(name); explorerv3::IsUserButtonName(name) && page != Pages().end())
                page->second.commandId = number--;
}

// The bars are asked as well as the page table, since a bar may still hold a control whose page
// has already been erased. An empty text means that all 100000 names are taken.
std::string CExplorerConfigZezaVCR::NextUserButtonName() const {
    for (int i = 0; i <= 99999; ++i) {
        const std::string name = explorerv3::UserButtonKey(i);
        bool taken = Pages().count(name) != 0;
        for (const auto& [id, bar] : m_toolBars)
            taken = taken || (bar->GetSafeHwnd() && bar->GetControlByName(name.c_str()));
        if (!taken)
            return name;
    }
    return {};
}

// Appends the button to the end of the chain in every layout set, then enters its page. It refuses
// a name that already has a page, which is why RestoreUserButtons erases the entry first. On
// failure neither the chains nor the page table have changed.
bool CExplorerConfigZezaVCR::AddUserButton(const std::string& name, const ExplorerPageInfo& info) {
    const std::string barName = info.extra.empty() ? explorerv3::RecorderToolBars().front().controlName : info.extra;
    CWOX_ToolBar* bar = ToolBarNamed(barName);
    CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
    if (!layout || !explorerv3::IsUserButtonName(name) || Pages().count(name))
        return false;
    CWOX_UniButton* button =
        explorerv3::MakeUserBarButton(bar, name, info.tooltip, static_cast<CWOX_UniButtonListener*>(this));
    if (!button)
        return false;
    // The bar shows its first buttons again.
    bar->Scroll(0, -bar->GetScrollOffset(false));
    UpdateToolBarScrollRange(bar, true);
    if (layout->GetLayoutSetCount() == 0)
        layout->SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
    const int kept = layout->GetCurrentLayoutSet();
    // A layout without any set still needs one pass, which creates set 0. With existing sets every
    // one gets the button; otherwise it would have no place once another set is selected.
    const int sets = std::max(1, layout->GetLayoutSetCount());
    for (int set = 0; set < sets; ++set) {
        CWnd* last = nullptr;
        if (set < layout->GetLayoutSetCount()) {
            // The chain is read from the selected set, so each set is selected before its last
            // button is looked up. The set that was current is selected again after the loop.
            layout->SelectLayoutSet(set);
            const std::vector<CWnd*> chain = explorerv3::ChainOf(layout);
            last = chain.empty() ? nullptr : chain.back();
        }
        explorerv3::AddChainRule(layout, set, last == button ? nullptr : last, button);
    }
    layout->SelectLayoutSet(kept >= 0 ? kept : 0);
    layout->ApplyLayout();
    bar->LayoutButtons();
    ExplorerPageInfo page = info;
    page.extra = barName;
    page.location = ExplorerWithLocationPrefix(page.location);
    Pages()[name] = page;
    RenumberUserButtons();
    // The second update lets the range cover the added button; the first, made before the button
    // was laid out, only put the position back to the start.
    UpdateToolBarScrollRange(bar, false);
    return true;
}

// Works on the shown bar alone and refuses fixed buttons. The button leaves the chains before it
// is hidden, so that its neighbours are tied to each other and close the gap.
bool CExplorerConfigZezaVCR::RemoveUserButton(const std::string& name) {
    CWOX_ToolBar* bar = m_pageWindow;
    CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
    CWnd* button = layout && explorerv3::IsUserButtonName(name) ? bar->GetControlByName(name.c_str()) : nullptr;
    if (!button)
        return false;
    explorerv3::TakeOutOfChains(layout, button);
    layout->ApplyLayout();
    // The button may be the one whose menu is being answered: it goes once the message is done.
    button->ShowWindow(SW_HIDE);
    bar->RemoveButton(name.c_str(), true);
    bar->LayoutButtons();
    Pages().erase(name);
    // The saved record is cleared along with the page table; an entry left there could bring the
    // button back when the pages are next built.
    if (ExplorerPageState* state = GetPageState())
        state->userButtons.erase(name);
    if (m_activeButton == name)
        m_activeButton.clear();
    // The scroll bar starts again at the top, and the buttons with it.
    const int before = m_toolBarScrollPos;
    // Sets the scroll position to 0 but does not move the buttons, and it overwrites
    // m_toolBarScrollPos. That is why the old position was read beforehand: after a scroll of 60,
    // the call below moves the buttons down by the same 60.
    UpdateToolBarScrollRange(bar, true);
    bar->Scroll(0, before);
    RenumberUserButtons();
    return true;
}

// Exchanges the button with its neighbour on the chain. A button already at that end has no
// neighbour there and is refused before any layout work. The numbers are given out again, since
// they encode the order.
bool CExplorerConfigZezaVCR::MoveUserButton(const std::string& name, bool towardsStart) {
    CWOX_ToolBar* bar = m_pageWindow;
    CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
    CWnd* button = layout && explorerv3::IsUserButtonName(name) ? bar->GetControlByName(name.c_str()) : nullptr;
    if (!button || !explorerv3::HasChainNeighbour(layout, button, towardsStart))
        return false;
    const bool moved = explorerv3::ExchangeOnChains(layout, button, towardsStart, nullptr);
    layout->ApplyLayout();
    bar->LayoutButtons();
    bar->InvalidateAll();
    RenumberUserButtons();
    return moved;
}

void CExplorerConfigZezaVCR::woxtbRightButtonDown(const CWOX_Sender& sender, std::string name, UINT flags,
                                                  const CPoint* point) {
    CExplorerConfigZeza::woxtbRightButtonDown(sender, name, flags, point);
    // The bars name no button of their own: the pressed one is looked up in them.
    for (const auto& [id, bar] : m_toolBars)
        if (std::string own = explorerv3::PressedBarButtonName(sender, bar.get()); !own.empty()) {
            name = own;
            break;
        }
    if (!m_pageWindow || name.empty())
        return;
    CWOXExplorerMainWindow* main = GetMainWindow();
    // The menu belongs to the main window if there is one, else to the bar itself. The call waits
    // for the choice, and a result of 0 passes through HandleButtonCommand without effect.
    const unsigned command = explorerv3::TrackBarButtonMenu(name, GetActiveFileList() != nullptr,
                                                            main ? main->GetSafeHwnd() : m_pageWindow->GetSafeHwnd());
    HandleButtonCommand(command, name);
}

// The answer says whether the command is known, not whether it succeeded: removing a fixed button
// does nothing and still returns true. Command 0 counts as handled; any other unknown one gives
// false.
bool CExplorerConfigZezaVCR::HandleButtonCommand(unsigned command, const std::string& name) {
    switch (command) {
    case 33413:
        if (explorerv3::IsUserButtonName(name) && m_pageWindow)
            m_pageWindow->EditButtonLabel(name.c_str());
        return true;
    case 33414:
        RemoveUserButton(name);
        return true;
    case 33418: {
        CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
        CWOXExplorerMainWindow* main = GetMainWindow();
        const std::string folder = explorerv3::ChooseLinkFolder(list ? list->GetCurrentLocation() : std::string(),
                                                                main ? main->GetSafeHwnd() : nullptr);
        if (!folder.empty())
            AddFolderAsUserButton(folder);
        return true;
    }
    // The two commands differ only in direction: 34232 moves the button towards the start of the
    // chain, 34233 towards its end.
    case 34232:
    case 34233:
        MoveUserButton(name, command == 34232);
        return true;
    default:
        return command == 0;
    }
}

void CExplorerConfigZezaVCR::woxtbLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog,
                                                CWOX_UniButton* button) {
    CExplorerConfigZeza::woxtbLabelEditDone(sender, dialog, button);
    if (!dialog || !button)
        return;
    // The dialog names no button, so the bars are searched for the one that was edited. The page's
    // text and the button's caption are changed together; the page is what gets saved.
    for (const auto& [id, bar] : m_toolBars)
        if (auto page = Pages().find(explorerv3::BarControlName(bar.get(), button));
            page != Pages().end() && explorerv3::IsUserButtonName(page->first)) {
            page->second.tooltip = dialog->GetText();
            button->SetWindowText(page->second.tooltip.c_str());
        }
}

bool CExplorerConfigZezaVCR::AddFolderAsUserButton(const std::string& folder) {
    if (folder.empty() || !m_pageWindow)
        return false;
    ExplorerPageInfo info = explorerv3::FolderLinkPage(folder, "");
    // The new button goes to the bar being shown. If no bar matches, the entry keeps what
    // FolderLinkPage gave it, and AddUserButton falls back to the first bar when that is empty.
    for (const explorerv3::RecorderToolBarInfo& bar : explorerv3::RecorderToolBars())
        if (GetToolBar(bar.viewId) == m_pageWindow)
            info.extra = bar.controlName;
    return AddUserButton(NextUserButtonName(), info);
}

void CExplorerConfigZezaVCR::ToggleFolderTree() {
    auto* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(GetMainWindow(), kFolderTreeButton);
    // The button's check state decides, so the flag cannot drift away from what the button shows.
    // Without the button the flag is simply flipped.
    m_folderTreeShown = button ? button->GetCheck() != FALSE : !m_folderTreeShown;
    if (ExplorerPageState* state = GetPageState())
        state->pageFlag = m_folderTreeShown;
    CheckRememberedButton(-1);
}

// Lists the bars even before they have windows, plus the shown one if it is not among them, each
// once.
std::vector<CWOX_ToolBar*> CExplorerConfigZezaVCR::GetPageControlWindows() const {
    std::vector<CWOX_ToolBar*> bars;
    for (const auto& [id, bar] : m_toolBars)
        if (bar)
            bars.push_back(bar.get());
    if (m_pageWindow && std::find(bars.begin(), bars.end(), m_pageWindow) == bars.end())
        bars.push_back(m_pageWindow);
    return bars;
}

bool CExplorerConfigZezaVCR::CheckRememberedButton(int viewId) {
    ShowLeftColumn(viewId);
    return true;
}

// A view id of 0 or -1, or one without a bar window, keeps the bar chosen before; ToggleFolderTree
// relies on this to return to the same bar. The tree and the bars share one column, so at most one
// of them is shown.
void CExplorerConfigZezaVCR::ShowLeftColumn(int viewId) {
    if (viewId != 0 && viewId != -1)
        if (CWOX_ToolBar* bar = GetToolBar(viewId))
            m_pageWindow = bar;
    CWOXExplorerWoxtlcFileList* tree = GetFileList(kFolderTree);
    explorerv3::ShowFileListWindows(tree, m_folderTreeShown);
    for (auto& [id, bar] : m_toolBars)
        if (bar->GetSafeHwnd())
            bar->ShowWindow(!m_folderTreeShown && bar.get() == m_pageWindow ? SW_SHOW : SW_HIDE);
    AlignFileList(m_folderTreeShown || m_pageWindow);
}

void CExplorerConfigZezaVCR::AlignFileList(bool apply) {
    CWOXExplorerWoxtlcFileList* tree = GetFileList(kFolderTree);
    int offset = 0;
    if (apply) {
        // Without the tree the width is taken from the import bar, even while the effects bar is
        // the one shown.
        CWnd* column = m_folderTreeShown ? static_cast<CWnd*>(tree) : GetToolBar(1391);
        if (column && column->GetSafeHwnd()) {
            const RECT r = WindowRectOf(column->GetSafeHwnd());
            // The offset is negative: a column 180 wide with a distance of 4 gives -184. Without
            // apply, or without a column window, it stays 0.
            offset = -((r.right - r.left) + m_keys.browseControlsDistance);
        }
    }
    explorerv3::PlaceBesideLeftColumn(GetMainWindow(), tree, offset);
}

// Two kinds of sender belong to a bar: the bar itself, and the two arrows of its scroll bar. The
// arrows are compared by their CWOX_ControlBase address, the form in which a button reports
// itself.
CWOX_ToolBar* CExplorerConfigZezaVCR::BarOfSender(const CWOX_Sender& sender) const {
    for (const auto& [id, bar] : m_toolBars) {
        if (!bar->GetSafeHwnd())
            continue;
        if (sender.GetOwner() == static_cast<void*>(bar.get()))
            return bar.get();
        CWOX_ScrollBar* scrollBar = bar->GetScrollBar();
        for (int part : {1, 2})
            if (auto* arrow = scrollBar ? dynamic_cast<CWOX_UniButton*>(scrollBar->GetPart(part, false)) : nullptr;
                arrow && static_cast<void*>(static_cast<CWOX_ControlBase*>(arrow)) == sender.GetOwner())
                return bar.get();
    }
    return nullptr;
}

void CExplorerConfigZezaVCR::OnToolBarScrollButton(CWOX_ToolBar* bar, bool less) {
    if (!bar)
        return;
    ::OutputDebugStringA(less ? "CExplorerConfigZezaRuViFileManager::woxtbScrollBarButtonPressed button less was pressed.\n"
                              : "CExplorerConfigZezaRuViFileManager::woxtbScrollBarButtonPressed button more was pressed.\n");
    const CWOX_UniButton* first = bar->GetFirstVisibleButton(false);
    const int height = first && first->GetSafeHwnd() ? HeightOf(WindowRectOf(first->GetSafeHwnd())) : 0;
    bar->Scroll(0, explorerv3::RecorderScrollStep(height, less));
    // The position is read back from the bar after the scroll instead of being computed from the
    // step, so it matches where the buttons really are. It is stored before the scroll bar is
    // told, so a report of the same position ends early in OnToolBarScrolled.
    m_toolBarScrollPos = -bar->GetScrollOffset(false);
    if (CWOX_ScrollBar* scrollBar = bar->GetScrollBar(); scrollBar && scrollBar->GetSafeHwnd())
        scrollBar->SetScrollPos(m_toolBarScrollPos, TRUE);
}

void CExplorerConfigZezaVCR::OnToolBarScrolled(CWOX_ToolBar* bar, int position) {
    if (!bar || position == m_toolBarScrollPos)
        return;
    // The difference is old minus new, as a higher position moves the content up: going from 30 to
    // 50 scrolls by -20.
    bar->Scroll(0, m_toolBarScrollPos - position);
    m_toolBarScrollPos = position;
}

bool CExplorerConfigZezaVCR::OnToolBarLayout(CWOX_ToolBar* bar, RECT* area) {
    if (!bar || !area)
        return true;
    CWOX_ScrollBar* scrollBar = bar->GetScrollBar();
    HWND scrollWindow = scrollBar ? scrollBar->GetSafeHwnd() : nullptr;
    if (scrollWindow) {
        // The scroll bar shows only if the buttons need more height than the area has. It is sized
        // to the area before any margins are taken off.
        if (HeightOf(bar->GetSheetRect()) > HeightOf(*area)) {
            const RECT r = WindowRectOf(scrollWindow);
            ::SetWindowPos(scrollWindow, nullptr, 0, 0, r.right - r.left, HeightOf(*area),
                           SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            scrollBar->Show(SW_SHOW);
        } else {
            scrollBar->Show(SW_HIDE);
        }
    }
    // Its width is subtracted even while the scroll bar is hidden, so the buttons do not change
    // width when it comes and goes. Only a bar without a scroll bar window passes -1.
    const RECT scrollRect = WindowRectOf(scrollWindow);
    *area = explorerv3::RecorderToolBarArea(*area, m_keys.toolbarMargins,
                                            scrollWindow ? int(scrollRect.right - scrollRect.left) : -1);
    UpdateToolBarScrollRange(bar, false);
    return true;
}

void CExplorerConfigZezaVCR::OnToolBarButtonHover(const std::string& buttonName) {
    const std::string text = explorerv3::RecorderHoverText(Pages(), buttonName);
    explorerv3::ShowFolderHelp(text, std::string());
    explorerv3::ShowFolderStatusText(text, -1);
}

void CExplorerConfigZezaVCR::woxtbScrollBarButtonPressed(const CWOX_Sender& sender, int value) {
    CWOX_ToolBar* bar = BarOfSender(sender);
    if (!bar)
        return;
    // For an arrow, a value other than 0 means back. From the bar itself the value is a scroll
    // code, where SB_LINEUP is 0 and means back, so the two tests must not be merged.
    if (sender.GetOwner() != static_cast<void*>(bar)) {
        OnToolBarScrollButton(bar, value != 0); // the first arrow (1) goes back, the second on
        return;
    }
    if (value == SB_LINEUP || value == SB_LINEDOWN)
        OnToolBarScrollButton(bar, value == SB_LINEUP);
    else
        OnToolBarScrolled(bar, bar->GetLastScrollInfo().nPos);
}

bool CExplorerConfigZezaVCR::woxtbLayoutScrollArea(const CWOX_Sender& sender, RECT* area) {
    CWOX_ToolBar* bar = BarOfSender(sender);
    return bar ? OnToolBarLayout(bar, area) : false;
}

void CExplorerConfigZezaVCR::woxtbScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info) {
    if (CWOX_ToolBar* bar = BarOfSender(sender); bar && info)
        OnToolBarScrolled(bar, info->nPos);
}

// Finds the button under the mouse and reports it when it changes. The message itself is always
// passed on to the base class.
bool CExplorerConfigZezaVCR::woxtbPreTranslateMessage(MSG* message) {
    if (message && message->message == WM_MOUSEMOVE && message->hwnd) {
        for (const auto& [id, bar] : m_toolBars) {
            if (!bar->GetSafeHwnd() || !::IsChild(bar->GetSafeHwnd(), message->hwnd))
                continue;
            std::string name;
            // The message may come from a window inside a button, so the search climbs from there
            // to the bar until a described control matches. FromHandlePermanent is used because it
            // makes no temporary object for windows the program does not own.
            CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
            for (HWND at = message->hwnd; at && at != bar->GetSafeHwnd() && name.empty(); at = ::GetParent(at))
                if (CWnd* control = CWnd::FromHandlePermanent(at))
                    for (int i = 0; i < designer.GetControlCount() && name.empty(); ++i)
                        if (const WOXControlDescription* d = designer.GetControlDescription(i); d && d->pControl == control)
                            name = d->strName;
            // An empty name is remembered too: leaving a button for the gap and coming back to it
            // reports the button again.
            if (name != m_hoveredButton) {
                m_hoveredButton = name;
                if (!name.empty())
                    OnToolBarButtonHover(name);
            }
        }
    }
    return CExplorerConfigZeza::woxtbPreTranslateMessage(message);
}

// Measures the content and the bar anew and passes both to the scroll bar. With reset the position
// becomes 0, but the buttons are not moved; a caller that resets must scroll them itself. False,
// with m_toolBarScrollPos unchanged, if there is no scroll bar window.
bool CExplorerConfigZezaVCR::UpdateToolBarScrollRange(CWOX_ToolBar* bar, bool reset) {
    CWOX_ScrollBar* scrollBar = bar ? bar->GetScrollBar() : nullptr;
    if (!scrollBar || !scrollBar->GetSafeHwnd())
        return false;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    scrollBar->GetScrollInfo(&info, SIF_ALL);
    const explorerv3::RecorderScrollRange range = explorerv3::RecorderToolBarScrollRange(
        HeightOf(bar->GetSheetRect()), HeightOf(WindowRectOf(bar->GetSafeHwnd())), info.nPos, reset);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = range.minimum;
    info.nMax = range.maximum;
    info.nPage = static_cast<UINT>(range.page);
    info.nPos = range.position;
    scrollBar->SetScrollInfo(&info, TRUE);
    m_toolBarScrollPos = range.position;
    return true;
}

void CExplorerConfigZezaVCR::PlaceTabToolBars() {
    const BOOL tips = (QueryProgramOptionWord() & PROGRAM_OPTION_TOOLTIPS) ? TRUE : FALSE;
    for (auto& [id, bar] : m_toolBars) {
        if (!bar->GetSafeHwnd())
            continue;
        UpdateToolBarScrollRange(bar.get(), false);
        bar->EnableToolTips(tips);
    }
}

// Prefers the button to the location: if a bar holds the active button, its page is opened, even
// if the saved location was a folder deeper inside. The saved location is used only if no bar has
// the button.
void CExplorerConfigZezaVCR::RestoreRecorderState() {
    ExplorerPageState* state = GetPageState();
    const std::string location = state ? state->lastLocation : std::string();
    m_activeButton = state ? state->activeButton : std::string();
    // A location that is gone also makes the saved button doubtful, so the default button takes
    // its place.
    if (location.empty() || !ExplorerLocationExists(location.c_str()))
        m_activeButton = CExplorerConfigZezaHRTQ::GetOwnButtonName();
    // A bar that holds the active button shows and the button opens its page, as a click does;
    // else the import bar shows beside the kept location.
    CWnd* holder = nullptr;
    auto* button = dynamic_cast<CWOX_UniButton*>(GetPageControl(m_activeButton, &holder));
    for (const explorerv3::RecorderToolBarInfo& info : explorerv3::RecorderToolBars()) {
        // GetToolBar is null for a bar without a window. As holder is known to be set at that
        // point, such a bar never matches.
        if (!button || !holder || holder != GetToolBar(info.viewId))
            continue;
        ShowLeftColumn(info.viewId);
        button->SetCheck(TRUE, FALSE);
        PressPageButton(m_activeButton);
        RestoreBarLayouts();
        return;
    }
    ShowLeftColumn(1391);
    if (CWOXExplorerWoxtlcFileList* list = GetActiveFileList())
        list->SetExplorerListFolder(location);
    RestoreBarLayouts();
}

void CExplorerConfigZezaVCR::RestoreBarLayouts() {
    const ExplorerPageState* state = GetPageState();
    if (!state)
        return;
    for (const auto& [viewId, map] : {std::pair{1391, &state->pageLayout}, std::pair{1394, &state->secondPageLayout}}) {
        CWOX_ToolBar* bar = GetToolBar(viewId);
        CWOXLayoutManager* layout = explorerv3::BarLayout(bar);
        const WOXControlFinder find = [bar](const std::string& name) { return bar->GetControlByName(name.c_str()); };
        // A bar without a layout, without saved rules, or with none that could be restored keeps
        // the arrangement it has. The name lookup is used only after the layout test has passed.
        if (!layout || map->empty() || explorerv3::RestorePageLayout(layout, find, *map) == 0)
            continue;
        layout->ApplyLayout();
        bar->LayoutButtons();
    }
    // The shown bar goes back to where it was.
    if (m_pageWindow && state->scrollPosition > 0) {
        // Resets first, so that the scroll starts from a known position, then moves by the saved
        // distance: 120 scrolls by -120. This must follow the layouts above, which decide how tall
        // the content is.
        UpdateToolBarScrollRange(m_pageWindow, true);
        m_pageWindow->Scroll(0, -state->scrollPosition);
        m_toolBarScrollPos = -m_pageWindow->GetScrollOffset(false);
        if (CWOX_ScrollBar* scrollBar = m_pageWindow->GetScrollBar(); scrollBar && scrollBar->GetSafeHwnd())
            scrollBar->SetScrollPos(m_toolBarScrollPos, TRUE);
    }
}

// ---- what the recorder asks ----

bool CExplorerConfigZezaVCR::MoveSelection(UINT key, bool forward, bool viaKey) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !list->GetSafeHwnd())
        return false;
    CWOX_WOXTLCView* view = list->GetView();
    CWOX_WOXTLCViewItem* focused = list->GetCurrentItem();
    // Without a key the line next to the current one is selected directly, and reaching the end of
    // the list counts as success. With a key the answer tells whether the selected index changed,
    // so the end gives false.
    if (!viaKey) {
        CWOX_WOXTLCViewItem* next = forward ? list->GetNextItem(focused) : list->GetPrevItem(focused);
        if (!next)
            return true;
        return MakeCurrent(list, next);
    }
    const int before = view ? view->GetSelectedIndex() : -1;
    if (m_thumbnailView) {
        // The list's own handling of the arrow key: it moves in its grid of thumbnails.
        list->OnKeyDown(key, 1, 0, TRUE);
    } else if (CWOX_WOXTLCViewItem* next = forward ? list->GetNextItem(focused) : list->GetPrevItem(focused)) {
        MakeCurrent(list, next);
    }
    // Without a view nothing can be compared; before is then -1 and the answer false.
    return view ? view->GetSelectedIndex() != before : before != -1;
}

bool CExplorerConfigZezaVCR::ActivateFocusedEntry() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !list->GetSafeHwnd())
        return false;
    CWOXExplorerWoxtlcFileEntry* line = LineOf(list->GetCurrentItem());
    // Having nothing focused is not an error: true means that a list was there to ask, not that
    // something was opened.
    if (!line || !line->GetEntry())
        return true;
    // Files are activated directly. For a folder the Enter key is sent, not posted: a sent message
    // goes straight to the window procedure and past the message loop, where the hot key callback
    // could send it back to this method.
    if (line->GetEntry()->IsFile())
        OnFileListItemActivated(line, 0);
    else if (HWND tree = TreeWindowOf(list))
        ::SendMessageA(tree, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

void CExplorerConfigZezaVCR::ShowRecorderLocation(const std::string& location) {
    if (CWOXExplorerWoxtlcFileList* list = GetActiveFileList())
        list->SetExplorerListFolder(WithScheme(location));
}

std::vector<CWOX_WOXTLCViewItem*> CExplorerConfigZezaVCR::FocusedLevel() {
    std::vector<CWOX_WOXTLCViewItem*> level;
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    CWOX_WOXTLCViewItem* focused = list ? list->GetCurrentItem() : nullptr;
    if (!focused)
        return level;
    CWOX_WOXTLCViewItem* parent = list->GetParentItem(focused);
    CWOX_WOXTLCViewItem* first = parent ? list->GetFirstChildItem(parent) : focused;
    // Top-level lines have no parent to ask for a first child, so the walk goes back through the
    // siblings to the first one.
    if (!parent)
        while (CWOX_WOXTLCViewItem* before = list->GetPrevSiblingItem(first))
            first = before;
    for (CWOX_WOXTLCViewItem* item = first; item; item = list->GetNextSiblingItem(item))
        level.push_back(item);
    return level;
}

void CExplorerConfigZezaVCR::SelectEntryByPath(const std::string& path) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list)
        return;
    for (CWOX_WOXTLCViewItem* item : FocusedLevel()) {
        CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
        // Availability is settled before the path is compared. The comparison is exact, so a path
        // that differs only in upper and lower case does not match, and the selection then stays
        // as it was.
        if (entry && entry->IsFile() && EnsureEntryAvailable(entry, FALSE) && entry->GetPath() == path) {
            MakeCurrent(list, item);
            return;
        }
    }
}

void CExplorerConfigZezaVCR::SetThumbnailView(bool large) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list)
        return;
    if (large && list->GetViewMode() == kViewPictures)
        OnFileListViewChanging(list, kViewPictures); // already among pictures: they and the cells fit
    else
        list->SetViewMode(large ? kViewPictures : kViewDetails);
    // MoveSelection reads this flag to decide whether arrow keys move in the list's grid or line
    // by line, so it must change together with the view.
    m_thumbnailView = large;
}

// Collects the candidates on the focused line's level and leaves the choice to
// CollectPlaylistPaths. False with the outputs untouched if an argument or the focused line is
// missing; otherwise paths is replaced, even when the result is false.
bool CExplorerConfigZezaVCR::CollectPlaylist(CStringArray* paths, int* index, int* icon) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    CWOXExplorerWoxtlcFileEntry* focused = list ? LineOf(list->GetCurrentItem()) : nullptr;
    if (!list || !paths || !index || !icon || !focused)
        return false;
    // The kind's picture in the small strip: the thumbnail a picture or a clip gets is its own, so
    // it would leave every other file of the kind out.
    const auto kindIcon = [this](CWOXExplorerWoxtlcFileEntry* line) {
        const CWOXExplorerFileEntry* entry = line->GetEntry();
        return entry ? GetFileIcon(entry->GetPath(), entry->IsFile(), IconEntryKind(entry), FALSE, nullptr) : -1;
    };
    *icon = kindIcon(focused);
    std::vector<std::string> selected;
    GetSelectedPaths(&selected);
    std::vector<explorerv3::PlaylistCandidate> level;
    for (CWOX_WOXTLCViewItem* item : FocusedLevel()) {
        CWOXExplorerWoxtlcFileEntry* line = LineOf(item);
        CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
        if (!entry)
            continue;
        explorerv3::PlaylistCandidate c;
        c.path = entry->GetPath();
        c.icon = kindIcon(line);
        c.isFile = entry->IsFile();
        // Folders are not asked for availability; the filter drops them anyway.
        c.available = c.isFile && EnsureEntryAvailable(entry, FALSE);
        c.focused = line == focused;
        level.push_back(std::move(c));
    }
    std::vector<std::string> found;
    const bool result = explorerv3::CollectPlaylistPaths(level, *icon, selected, &found, index);
    paths->RemoveAll();
    for (const std::string& p : found)
        paths->Add(CString(p.c_str()));
    return result;
}

void CExplorerConfigZezaVCR::ApplyRecorderColumns() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    if (!view)
        return;
    // The leading empty title belongs to the first column, which is 0 wide. With the four loaded
    // below it makes five, matching the ids and widths.
    std::vector<std::string> titles{""};
    for (UINT id : {1770u, 1771u, 1772u, 1773u}) {
        char text[128] = {};
        // One missing text is enough to fall back to the ordinary columns, since a shorter list
        // would put titles over the wrong columns.
        if (::LoadStringA(nullptr, id, text, sizeof text) <= 0) {
            SetupFileListColumns(list);
            return;
        }
        titles.push_back(text);
    }
    RECT client{0, 0, 0, 0};
    if (list->GetSafeHwnd())
        ::GetClientRect(list->GetSafeHwnd(), &client);
    const bool empty = client.right <= client.left || client.bottom <= client.top;
    const std::string widths = explorerv3::RecorderColumnWidths(empty ? 0 : client.right - client.left);
    view->SetColumns(explorerv3::RecorderColumnIds().c_str(), widths.c_str(),
                     explorerv3::RecorderColumnTitles(titles).c_str());
}

// Comes from the path history, so it is empty until the list has been somewhere.
std::string CExplorerConfigZezaVCR::GetRecorderLocation() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    const CWOXExplorerFileEntry* entry = list ? list->GetPathHistory()->GetCurrentEntry() : nullptr;
    return entry ? entry->GetPath() : std::string();
}

bool CExplorerConfigZezaVCR::CanBrowse(bool forward) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    return list && list->GetPathHistory()->CanGo(forward ? TRUE : FALSE);
}

void CExplorerConfigZezaVCR::SelectFirstSibling() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // A selection that exists is left alone; the method only makes sure that there is one.
    if (!list || !list->GetView() || list->GetView()->GetSelectedIndex() >= 0)
        return;
    const std::vector<CWOX_WOXTLCViewItem*> level = FocusedLevel();
    // Without a focused line there is no level, and the list's top line is used instead. If that
    // is missing too, MakeCurrent does nothing.
    CWOX_WOXTLCViewItem* first = !level.empty() ? level.front() : list->GetTopItem();
    MakeCurrent(list, first);
}

// ---- the recorder screen of the command line ----

namespace {

// The window of the recorder screen: it holds the explorer's main window, hears the drives that
// come and go, and shows the explorer's location in its title.
class CRecorderScreenWindow : public CWnd {
public:
    static constexpr const char* kTitle = "Enregistreur";
    // A member, so the explorer lives exactly as long as the screen object. It may have no main
    // window yet, or none any more, when messages arrive.
    CExplorerConfigZezaVCR config;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_DEVICECHANGE:
            config.OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
            return TRUE;
        case WM_SIZE:
            // lParam carries the new client size, so the explorer's window always fills the
            // screen's. Size messages that come before the explorer's window exists are let
            // through.
            if (CWOXExplorerMainWindow* main = config.GetMainWindow(); main && main->GetSafeHwnd())
                ::MoveWindow(main->GetSafeHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            break;
        case WM_CLOSE:
            // Closing hides the window and returns before the default handling would destroy it.
            // The explorer, its state and the borrowed callbacks stay until
            // CloseRecorderExplorerScreen.
            ShowWindow(SW_HIDE);
            return 0;
        case WM_KEYDOWN:
            // The remote control's keys, as the recorder takes them from its explorer.
            switch (wParam) {
            case VK_RIGHT:
                config.SelectNextEntry(true);
                return 0;
            case VK_LEFT:
                config.SelectPreviousEntry(true);
                return 0;
            case VK_UP:
                config.SelectEntryAbove();
                return 0;
            case VK_DOWN:
                config.SelectEntryBelow();
                return 0;
            case VK_RETURN:
                config.ActivateFocusedEntry();
                return 0;
            default:
                break;
            }
            break;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::unique_ptr<CRecorderScreenWindow> g_screen; // GUI thread only
// The table that was in force before the screen opened. The screen's callbacks forward to it while
// a recorder is open, and closing the screen puts it back.
TRecorderServices g_servicesBefore{};            // GUI thread only

// The screen's window takes the remote control's keys pressed in the explorer's list.
bool PostScreenHotKey(const MSG* message) {
    if (!g_screen || !g_screen->GetSafeHwnd() || !message || message->message != WM_KEYDOWN)
        return false;
    // The four arrow keys have consecutive codes, from VK_LEFT through up and right to VK_DOWN, so
    // one range test covers them.
    const bool remote = (message->wParam >= VK_LEFT && message->wParam <= VK_DOWN) || message->wParam == VK_RETURN;
    // Only keys aimed at the list's own window are taken, so typing in other controls is left
    // alone. The copy posted below is addressed to the screen's window and therefore fails this
    // test, which keeps it from being forwarded again.
    if (!remote || !message->hwnd || message->hwnd != TreeWindowOf(g_screen->config.GetActiveFileList()))
        return false;
    ::PostMessageA(g_screen->GetSafeHwnd(), WM_KEYDOWN, message->wParam, message->lParam);
    return true;
}

void ShowLocationInTitle(const char* text) {
    if (!g_screen || !g_screen->GetSafeHwnd())
        return;
    std::string title = std::string(CRecorderScreenWindow::kTitle) + " - " + (text ? text : "");
    std::replace(title.begin(), title.end(), '\n', ' '); // a disc place names its drive on a second line
    ::SetWindowTextA(g_screen->GetSafeHwnd(), title.c_str());
}

// Asks the earlier table, not the current one, whether a recorder has a window. It is evaluated at
// each call, so a recorder opened later takes its path text and hot keys back at once.
bool RecorderOpen() {
    return g_servicesBefore.activeRecorderWindow && g_servicesBefore.activeRecorderWindow() != nullptr;
}

} // namespace

bool OpenRecorderExplorerScreen() {
    // A screen that exists is not made twice; the answer then tells whether its window is still
    // there.
    if (g_screen)
        return g_screen->GetSafeHwnd() != nullptr;
    auto screen = std::make_unique<CRecorderScreenWindow>();
    if (!screen->CreateEx(0, nullptr, CRecorderScreenWindow::kTitle, WS_OVERLAPPEDWINDOW, 40, 40, 1024, 768, nullptr,
                          nullptr))
        return false;
    screen->config.SetupTypeFilters();
    if (!screen->config.CreateMainWindow(screen.get(), CExplorerConfigZezaHRTQ::FirstFreeControlId(screen->GetSafeHwnd()),
                                         TRUE) ||
        !screen->config.GetMainWindow()) {
        // The window is destroyed while the object is still whole, because its message handler
        // uses config.
        screen->DestroyWindow();
        return false;
    }
    // From here on the callbacks can find the screen, so this has to come before they are
    // installed. Until now a failure only had to drop the local object, with no global state to
    // undo.
    g_screen = std::move(screen);
    // Without an open recorder the screen's title shows where its explorer is and the screen
    // takes the hot keys; an open recorder keeps them.
    g_servicesBefore = RecorderServices();
    // Starts from a copy and replaces two entries, so the other callbacks keep working as before.
    TRecorderServices services = g_servicesBefore;
    services.showPathText = [](const char* text) {
        if (RecorderOpen() && g_servicesBefore.showPathText)
            g_servicesBefore.showPathText(text);
        else
            ShowLocationInTitle(text);
    };
    services.postHotKey = [](const MSG* message) {
        if (RecorderOpen() && g_servicesBefore.postHotKey)
            return g_servicesBefore.postHotKey(message);
        return PostScreenHotKey(message);
    };
    SetRecorderServices(&services);
    CExplorerConfigZezaVCR& config = g_screen->config;
    config.SetThumbnailView(true);
    config.ApplyRecorderColumns();
    RECT client{};
    // The size is set explicitly, since the explorer's window was made after the screen had its
    // size and may have missed the message that would have fitted it.
    g_screen->GetClientRect(&client);
    ::MoveWindow(config.GetMainWindow()->GetSafeHwnd(), 0, 0, client.right, client.bottom, TRUE);
    config.OnMainWindowShown();
    // The explorer may have reached its first location while it was being made, before the title
    // callback was in place, so the title is set once by hand.
    ShowLocationInTitle(config.GetRecorderLocation().c_str());
    g_screen->ShowWindow(SW_SHOW);
    explorerv3::StartExplorerDeviceWatch();
    return true;
}

void SaveRecorderExplorerScreenState() {
    if (g_screen)
        g_screen->config.SaveRecorderState();
}

void CloseRecorderExplorerScreen() {
    if (!g_screen)
        return;
    // The earlier callbacks return before the window goes, so messages sent during the destruction
    // no longer reach the screen's own. Resetting the pointer last then runs the configuration's
    // destructor.
    SetRecorderServices(&g_servicesBefore);
    if (g_screen->GetSafeHwnd())
        g_screen->DestroyWindow();
    g_screen.reset();
}

// The pointer is valid only until CloseRecorderExplorerScreen and should be asked for anew rather
// than kept. Null while no screen exists.
CExplorerConfigZezaVCR* RecorderExplorerConfig() {
    return g_screen ? &g_screen->config : nullptr;
}
