/*
 * Gives the rest of the program one set of free functions for driving the explorer, so callers
 * need no access to its window classes. They work through a single shared window pointer: from it
 * come the current configuration, then that configuration's active file list, and where a link is
 * missing the functions give a neutral answer such as 0, false or an empty text. Locations are
 * texts with a four-character scheme in front, and paths handed in without one are treated as file
 * system paths. RegisterExplorerAccessFunctions plugs these functions into the service tables of
 * the document, transport, settings and import code. The window is set separately through
 * SetExplorerLayoutWindow, so registration may come before or after it.
 */
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerContentFolders.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerClipboard.h"
#include "ExplorerV3/ExplorerFileTypes.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerSubWindows.h"
#include "Formate/audioimport/AlbumImportServices.h"
#include "audio/TransportServices.h"
#include "dialogs/CleaningWizardParts.h"
#include "dialogs/SystemSettingsServices.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "model/ArrangerMouse.h"
#include "model/FileLists.h"
#include "model/ModelFileServices.h"
#include "project/ProjectFileHelpers.h"
#include "project/ProjectLoaderSeam.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"
#include "core/ProgramOptionBits.h"
#include "views/DocCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace {

// Borrowed pointer without a lock. It is null until SetExplorerLayoutWindow is called and again
// after ExplorerDestroyLayoutWindow, so its users test it first.
IExplorerLayoutWindow* g_window = nullptr; // GUI thread only

// The location schemes in the order they are tried.
const char* const kSchemePrefixes[] = {"fs::", "db::", "oa::", "cl::", "vb::", "vi::"};

// Compares exactly four characters, so a new scheme must also be two letters and "::". The test is
// case-sensitive, and a text shorter than four characters matches nothing.
bool HasSchemePrefix(const std::string& text) {
    for (const char* p : kSchemePrefixes)
        if (text.compare(0, 4, p) == 0)
            return true;
    return false;
}

// Looked up afresh on each call instead of being stored, because the window decides which
// configuration is current. The result can be null, and callers check for that.
CExplorerConfigZeza* CurrentConfig() {
    return g_window ? g_window->GetCurrentConfig() : nullptr;
}

// A non-null result also proves that CurrentConfig() is non-null at that moment.
// ExplorerGetLocationText, ExplorerGetSelectionText and CollectListPaths rely on this and use the
// configuration without a second test.
CWOXExplorerWoxtlcFileList* ActiveList() {
    CExplorerConfigZeza* config = CurrentConfig();
    return config ? config->GetActiveFileList() : nullptr;
}

// Each row holds the menu command, the explorer view to activate and the button of the page to
// press there. The ids run without a gap from 52601 to 52639, and RunExplorerCommand's range test
// has to be kept in step when rows are added.
const ExplorerSubPageCommand kSubPageCommands[] = {
    {52601, 1394, "IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE"},
    {52602, 1394, "IDC_BUTTON_SM_COLOR_SUB_PAGE"},
    {52603, 1394, "IDC_BUTTON_SM_SHARPEN_SUB_PAGE"},
    {52604, 1394, "IDC_BUTTON_EFFECTS_1CLICK_OPTIMIZATION"},
    {52605, 1394, "IDC_BUTTON_SM_ARTFILTERS_SUB_PAGE"},
    {52606, 1394, "IDC_BUTTON_SM_DISTORTION_SUB_PAGE"},
    {52607, 1394, "IDC_BUTTON_SM_PLAYSPEED_SUB_PAGE"},
    {52608, 1394, "IDC_BUTTON_EFFECTS_1CLICK_ANIMATION"},
    {52609, 1394, "IDC_BUTTON_SM_MOVE_SUB_PAGE"},
    {52610, 1394, "IDC_BUTTON_SM_SIZEPOS_SUB_PAGE"},
    {52611, 1394, "IDC_BUTTON_SM_ROT_SUB_PAGE"},
    {52612, 1394, "IDC_BUTTON_SM_3DDIST_SUB_PAGE"},
    {52613, 1394, "IDC_BUTTON_EFFECTS_MOVE"},
    {52614, 1394, "IDC_BUTTON_FUN"},
    {52615, 1394, "IDC_BUTTON_DEKO"},
    {52616, 1394, "IDC_BUTTON_COMIC"},
    {52617, 1394, "IDC_BUTTON_POINTER"},
    {52618, 1394, "IDC_BUTTON_TEXT"},
    {52619, 1394, "IDC_BUTTON_BORDER"},
    {52620, 1394, "IDC_BUTTON_FULL"},
    {52621, 1394, "IDC_BUTTON_MIX"},
    {52622, 1394, "IDC_STYLEFX"},
    {52623, 1394, "IDC_BUTTON_PORTRAIT_FX"},
    {52624, 1394, "IDC_BUTTON_BACKGROUNDS"},
    {52625, 1394, "IDC_BUTTON_INTROS_OUTROS"},
    {52626, 1394, "IDC_BUTTON_COLLAGEN_FX"},
    {52627, 1392, "IDC_BUTTON_PLUGINS_STANDARD"},
    {52628, 1392, "IDC_BUTTON_3D_STANDARD"},
    {52629, 1392, "IDC_BUTTON_3D_SERIES"},
    {52630, 1392, "IDC_BUTTON_3D_MORPH"},
    {52631, 1392, "IDC_BUTTON_3D_TILES"},
    {52632, 1392, "IDC_BUTTON_SYMMETRY"},
    {52633, 1392, "IDC_BUTTON_WIPES"},
    {52634, 1392, "IDC_BUTTON_SLIDES"},
    {52635, 1392, "IDC_BUTTON_OBJECTS"},
    {52636, 1392, "IDC_BUTTON_IRIS"},
    {52637, 1392, "IDC_BUTTON_RANDOM"},
    {52638, 1392, "IDC_BUTTON_PIP"},
    {52639, 1392, "IDC_BUTTON_WIDESCREEN"},
};

} // namespace

// Replaces the pointer only; a window set earlier is not destroyed here. Passing null detaches the
// explorer.
void SetExplorerLayoutWindow(IExplorerLayoutWindow* window) {
    g_window = window;
}

IExplorerLayoutWindow* GetExplorerLayoutWindow() {
    return g_window;
}

// ---- Window and view access ----

CWOXExplorerMainWindow* GetExplorerMainWindow() {
    CExplorerConfigZeza* config = CurrentConfig();
    return config ? config->GetMainWindow() : nullptr;
}

HWND ExplorerGetCommandWindow(int) {
    return nullptr;
}

// The answer is 0 when there is no window handle to work on. CWnd::FromHandle may give a temporary
// object, so it is used at once and not kept.
int ExplorerEnableToolTips(BOOL enable) {
    HWND own = g_window ? g_window->GetWindowHandle() : nullptr;
    return own ? CExplorerLayoutWindow::EnableToolTipsDeep(CWnd::FromHandle(own), enable) : 0;
}

void ExplorerDestroyLayoutWindow() {
    // The shared pointer is cleared before Destroy runs, so anything called back during the
    // teardown already sees that there is no explorer instead of a half-destroyed window.
    IExplorerLayoutWindow* window = g_window;
    g_window = nullptr;
    if (window)
        window->Destroy();
}

// Answers -1 without a window, which callers recognise by its sign. Callers in this file also pass
// 42 and read the answer as the id of the tab in front.
int ExplorerActivateView(int viewId) {
    return g_window ? g_window->ActivateView(viewId) : -1;
}

bool IsInExplorerWindow(HWND window) {
    HWND own = g_window ? g_window->GetWindowHandle() : nullptr;
    if (!own || !window)
        return false;
    // IsChild follows the whole parent chain, so controls nested at any depth count, not just
    // direct children.
    return window == own || ::IsChild(own, window);
}

// Takes screen coordinates, since GetWindowRect delivers those. Both the layout window and its
// current main window must be visible, but the rectangle tested is the main window's. PtInRect
// leaves out the right and bottom edges: with a rectangle from 100 to 300, x = 299 hits and x =
// 300 does not.
bool ExplorerHitTest(int x, int y) {
    HWND own = g_window ? g_window->GetWindowHandle() : nullptr;
    HWND main = g_window ? g_window->GetCurrentMainWindowHandle() : nullptr;
    if (!own || !main || !::IsWindowVisible(own) || !::IsWindowVisible(main))
        return false;
    RECT r{};
    if (!::GetWindowRect(main, &r))
        return false;
    const POINT p{x, y};
    return ::PtInRect(&r, p) != FALSE;
}

// ---- Configuration state ----

int ExplorerSetConfigFlag(int on) {
    CExplorerConfigZeza* config = CurrentConfig();
    if (!config)
        return 0;
    // A nonzero argument suspends the folder watch and zero resumes it. The result is what the
    // configuration answered, not the new state.
    return config->SetFolderWatchSuspended(on != 0) ? 1 : 0;
}

// Any nonzero answer is a screen mode other than 1 and means that no refresh took place. Without a
// main frame window the mode is not asked for and the marks are refreshed directly.
int ExplorerRefreshUsedMarks() {
    CExplorerConfigZeza* config = CurrentConfig();
    if (!config)
        return 0;
    // Off the editing screen the marks wait; the screen's number is the answer.
    if (GetMainFrameWindow()) {
        const int mode = GetMainScreenMode();
        if (mode != 1)
            return mode;
    }
    config->RefreshUsedMarks();
    return 0;
}

// The page kind is the index into the table, so the order of the entries must not change. Kind 0
// gives 33288, kind 12 gives 33623, and a negative kind or one from 13 up gives 0, which
// ExplorerSelectPage reads as "no command".
unsigned ExplorerPageKindCommand(int pageKind) {
    static const unsigned kCommands[] = {33288, 33286, 33285, 33391, 33293, 33408, 33621,
                                         33622, 33415, 33421, 34523, 34524, 33623};
    return pageKind >= 0 && pageKind < static_cast<int>(std::size(kCommands)) ? kCommands[pageKind] : 0;
}

int ExplorerSelectPage(int pageKind) {
    CExplorerConfigZeza* config = CurrentConfig();
    if (!config)
        return 0;
    // Kinds 0 to 12 end here with the dispatched command's result. Of the others only 15, 16 and
    // 20 have an action below; the rest fall through to 0.
    if (const unsigned command = ExplorerPageKindCommand(pageKind))
        return config->DispatchCommand(command);
    if (pageKind == 15) {
        // One folder up only in the media tab; another tab answers its id and nothing moves.
        const int view = ExplorerActivateView(42);
        if (view != 1391)
            return view;
        config->BrowseUp();
        return 0;
    }
    if (pageKind == 20)
        return config->OnAddButton(); // the selected file lines of every list
    if (pageKind == 16) {
        // The current line of every list, when it is a file, goes into the arrangement.
        int added = 0;
        // GetFileListAt marks the end with null, so the loop needs no count. Lists whose current
        // line is a folder or has no entry are passed over, and only successful insertions are
        // counted.
        for (int i = 0; CWOXExplorerWoxtlcFileList* list = config->GetFileListAt(i); ++i)
            if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(list->GetCurrentItem());
                entry && entry->IsFile())
                added += CExplorerConfigZeza::InsertFileAtPlayCursor(entry->GetPath(), FALSE) ? 1 : 0;
        return added;
    }
    return 0;
}

int ExplorerQueryHook1() {
    return 0;
}

int ExplorerQueryHook2() {
    return 0;
}

void ExplorerGetExtraRange(int* outA, int* outB) {
    if (outA)
        *outA = 0;
    if (outB)
        *outB = 0;
}

bool ExplorerRestoreGroupPaths() {
    CExplorerConfigZeza* config = CurrentConfig();
    return config && config->RestoreGroupPaths();
}

void ExplorerResetListViewModes() {
    CExplorerConfigZeza* config = CurrentConfig();
    // A missing configuration yields null on the first pass, so the loop body is not entered.
    for (int i = 0; CWOXExplorerWoxtlcFileList* list = config ? config->GetFileListAt(i) : nullptr; ++i) {
        if (list->GetViewMode() == kViewTree)
            continue;
        // The configuration is told while the list still has its old view mode; the refill comes
        // last, so that the lines are built for the new one.
        config->OnFileListViewChanging(list, kViewList);
        list->SetViewMode(kViewList);
        list->RefillList();
    }
}

void ExplorerSortListsOnce() {
    constexpr int kModifiedColumn = 6;
    CExplorerConfigZeza* config = CurrentConfig();
    // Lists in tree view keep their own order; the others are sorted by the column numbered 6.
    for (int i = 0; CWOXExplorerWoxtlcFileList* list = config ? config->GetFileListAt(i) : nullptr; ++i)
        if (list->GetViewMode() != kViewTree)
            list->SetSortColumn(kModifiedColumn, TRUE, TRUE);
}

void* ExplorerGetSoundPoolInfo() {
    return nullptr;
}

bool ExplorerIsFileSystemLocation() {
    // A configuration alone is not enough: without a current main window handle the answer is
    // false. ExplorerIsDiscLocation and ExplorerOnDeviceChange apply the same condition.
    CExplorerConfigZeza* config = g_window && g_window->GetCurrentMainWindowHandle() ? CurrentConfig() : nullptr;
    return config && config->GetCurrentScheme() == 1;
}

bool ExplorerIsDiscLocation() {
    CExplorerConfigZeza* config = g_window && g_window->GetCurrentMainWindowHandle() ? CurrentConfig() : nullptr;
    return config && config->GetCurrentScheme() == 5;
}

void ExplorerOnDeviceChange(UINT event, DWORD_PTR data) {
    if (CExplorerConfigZeza* config = g_window && g_window->GetCurrentMainWindowHandle() ? CurrentConfig() : nullptr)
        config->OnDeviceChange(event, data);
}

// ---- Locations and entries ----

std::string ExplorerWithLocationPrefix(const std::string& text) {
    // "C:/Media" becomes "fs::C:/Media", while "db::x" is returned unchanged. An empty text
    // becomes "fs::", so the result has at least four characters, which ExplorerGetCurrentFolder
    // depends on.
    return HasSchemePrefix(text) ? text : "fs::" + text;
}

// A null text is opened like an empty one, as the bare "fs::" location. Without an active list
// nothing happens.
void ExplorerOpenLocationText(const char* text) {
    if (CWOXExplorerWoxtlcFileList* list = ActiveList())
        list->SetExplorerListFolder(ExplorerWithLocationPrefix(text ? text : ""));
}

void ExplorerOpenLocation(int pageKind, const char* path) {
    if (!g_window)
        return;
    // Kind 0 brings the media tab to the front first, because ExplorerOpenLocationText looks up
    // the active list only afterwards. Kind 1 needs a path; other kinds open the location in
    // whichever list is active.
    if (pageKind == 0)
        ExplorerActivateView(1391);
    if (pageKind == 1 && (!path || !*path))
        return;
    ExplorerOpenLocationText(path);
}

// The answer tells whether the file reached the clipboard, not whether its folder could be opened.
// An empty path or the program option that turns the display off ends the call before either step.
bool ExplorerShowExportedFile(const char* path) {
    if (!path || !*path || (QueryProgramOptionWord() & PROGRAM_OPTION_NO_EXPORT_DISPLAY))
        return false;
    HWND owner = g_window ? g_window->GetWindowHandle() : nullptr;
    const bool copied = explorerv3::CopyFilesToClipboard(owner, {path}, false);
    const std::string file = path;
    const size_t slash = file.find_last_of("/\\");
    // The separator stays on the folder, so "C:\a.mp4" opens "C:\" and not "C:". A bare file name
    // has no folder to show and leaves the list where it is.
    if (slash != std::string::npos)
        ExplorerOpenLocation(0, file.substr(0, slash + 1).c_str());
    return copied;
}

std::string ExplorerGetLocationText(bool) {
    return ActiveList() ? CurrentConfig()->GetCurrentLocation() : std::string();
}

std::string ExplorerGetFocusedPath() {
    return {};
}

// Writes the paths quoted and separated by commas, and returns the length the full text needs
// without its terminator, even if the buffer is too small. An answer of size or more therefore
// means that paths were left out. For "a" and "bc" the text is "a","bc" with length 8; a buffer of
// 6 receives just "a" with its quotes, and the answer is still 8.
int ExplorerFormatSelectionText(const std::vector<std::string>& paths, char* buffer, int size) {
    if (!buffer || size < 1)
        return -1;
    buffer[0] = '\0';
    int length = 0;
    int written = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Two quotes for each path, and a comma for each one after the first.
        const int item = static_cast<int>(paths[i].size()) + 2 + (i ? 1 : 0);
        length += item;
        // The strict comparison leaves room for the terminator. The second test holds only while
        // no earlier path was dropped, so a short path cannot slip in behind a long one that did
        // not fit, and the buffer ends on a whole path.
        if (length < size && written == length - item) {
            std::string text = (i ? ",\"" : "\"") + paths[i] + "\"";
            std::memcpy(buffer + written, text.c_str(), text.size() + 1);
            written = length;
        }
    }
    return length;
}

// -1 stands for no active list or no usable buffer, and leaves the buffer untouched; an empty
// selection gives 0 and an empty text.
int ExplorerGetSelectionText(char* buffer, int size) {
    if (!ActiveList() || !buffer || size < 1)
        return -1;
    std::vector<std::string> paths;
    CurrentConfig()->GetSelectedLocalPaths(&paths);
    return ExplorerFormatSelectionText(paths, buffer, size);
}

namespace {

// A media file by the explorer's known extensions: a video, a picture or a sound.
bool IsMediaFile(const std::string& file) {
    const explorerv3::PreviewKind kind = explorerv3::ExtensionPreviewKind(file);
    return kind == explorerv3::kPreviewMedia || kind == explorerv3::kPreviewPicture ||
           kind == explorerv3::kPreviewWave;
}

// Judges by the folder the list currently stands in, taken from its path history, not by the
// selected lines. No list or no current entry counts as not being on a network.
bool OnNetworkPlace(CWOXExplorerWoxtlcFileList* list) {
    const CWOXExplorerFileEntry* here = list ? list->GetPathHistory()->GetCurrentEntry() : nullptr;
    return here && here->IsOnNetworkDrive();
}

// The paths of the active list's selected (or all) lines, expanded with the test.
void CollectListPaths(std::vector<std::string>* paths, bool selectedOnly, bool (*accept)(const std::string&)) {
    if (!paths)
        return;
    // Cleared before the checks, so the caller gets an empty list, not old content, when there is
    // no active list or it shows a network place.
    paths->clear();
    CWOXExplorerWoxtlcFileList* list = ActiveList();
    if (!list || OnNetworkPlace(list))
        return;
    std::vector<std::string> collected;
    if (selectedOnly) {
        CurrentConfig()->GetSelectedPaths(&collected);
    } else {
        for (CWOX_WOXTLCViewItem* line = list->GetItemByIndex(0); line; line = list->GetNextItem(line))
            if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(line))
                collected.push_back(entry->GetPath());
    }
    *paths = ExplorerExpandPaths(collected, accept);
}

} // namespace

// Replaces each folder by the files directly inside it and keeps the order of the given paths.
// Anything that is not a folder passes through untested, even if it does not exist or fails the
// accept function. Subfolders are not entered. With {"z.txt", "dir"} and a test for media files,
// the result is z.txt followed by the sorted media files of dir.
std::vector<std::string> ExplorerExpandPaths(const std::vector<std::string>& paths,
                                             bool (*accept)(const std::string& file)) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            out.push_back(path);
            continue;
        }
        std::vector<std::string> inside;
        // The error_code overloads keep an unreadable folder from throwing; the walk ends and the
        // files found so far are kept.
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            std::error_code fileError;
            // Empty files are skipped. If file_size fails it returns a huge value instead of 0, so
            // fileError has to be tested as well, and after the call.
            if (!it->is_regular_file(fileError) || it->file_size(fileError) == 0 || fileError)
                continue;
            const std::string file = it->path().string();
            // Without an accept function no file from inside a folder is taken, so folders then
            // contribute nothing.
            if (accept && accept(file))
                inside.push_back(file);
        }
        // A directory_iterator delivers files in no defined order; sorting each folder by itself
        // makes the result repeatable.
        std::sort(inside.begin(), inside.end());
        out.insert(out.end(), inside.begin(), inside.end());
    }
    return out;
}

void ExplorerGetSelectedPaths(std::vector<std::string>* paths) {
    CollectListPaths(paths, true, &IsMediaFile);
}

void ExplorerGetAllPaths(std::vector<std::string>* paths) {
    CollectListPaths(paths, false, &IsMediaFile);
}

void ExplorerGetSelectedPathsForExport(std::vector<std::string>* paths) {
    // The missing test means two things in ExplorerExpandPaths: selected files of every type are
    // passed on, and selected folders drop out.
    CollectListPaths(paths, true, nullptr);
}

// Returns the folder without a scheme and with a closing separator, or an empty text if there is
// no current entry. "C:/Media" comes back as "C:/Media/".
std::string ExplorerGetCurrentFolder() {
    CWOXExplorerWoxtlcFileList* list = ActiveList();
    const CWOXExplorerFileEntry* here = list ? list->GetPathHistory()->GetCurrentEntry() : nullptr;
    if (!here)
        return {};
    std::string folder = here->GetPath();
    // A sub-window place lists the folder inside it.
    if (dynamic_cast<CExplorerConfigZezaHRTQ*>(CurrentConfig()))
        if (std::string inner = explorerv3::SubWindowInnerLocation(CurrentConfig()->GetCurrentLocation());
            !inner.empty())
            folder = inner.size() > 4 && inner[2] == ':' && inner[3] == ':' ? inner.substr(4) : inner;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    // Adding the prefix first makes it valid to cut four characters in every case: a plain path
    // loses the "fs::" it was just given, and one with another scheme loses that.
    folder = ExplorerWithLocationPrefix(folder);
    return folder.substr(4);
}

// The null for other kinds tells ExplorerOpenRecordingFolder to do nothing. The kinds listed in
// RegisterExplorerAccessFunctions must all have a button here, because the result goes straight
// into strcmp there.
const char* ExplorerRecordingFolderButton(int kind) {
    switch (kind) {
    case 1:
        return "IDC_RECORDS";
    case 2:
        return "IDC_BUTTON_MYOWN";
    case 15:
        return "IDC_BUTTON_TAKES";
    default:
        return nullptr;
    }
}

std::string ExplorerRecordingFolderLocation(const char* folder) {
    std::string text = folder ? folder : "";
    // Drops one closing backslash but spares a drive root: "D:\Takes\" becomes "D:\Takes", while
    // "C:\" with its three characters stays whole.
    if (text.size() > 3 && text.back() == '\\')
        text.pop_back();
    return ExplorerWithLocationPrefix(text);
}

// Every path returns 0, so the result does not tell whether the folder was opened.
int ExplorerOpenRecordingFolder(const char* folder, int kind) {
    const char* button = ExplorerRecordingFolderButton(kind);
    CExplorerConfigZeza* config = CurrentConfig();
    if (!button || !config || !folder)
        return 0;
    auto& pages = config->Pages();
    // The lookup comes first because operator[] below would otherwise create a page for an unknown
    // button.
    if (pages.find(button) == pages.end())
        return 0;
    // The new location is stored before the press, so that the page opens with it. g_window needs
    // no test here, since the configuration was obtained through it.
    pages[button].location = ExplorerRecordingFolderLocation(folder);
    g_window->PressPageButton(button);
    return 0;
}

int ExplorerClickCdromButton() {
    return g_window && g_window->PressPageButton("IDC_BUTTON_CDROM") ? 1 : 0;
}

// True means that the explorer was able to take the press; the result of PressPageButton itself is
// not passed on, unlike in ExplorerClickCdromButton.
bool ExplorerSelectPageButton(const char* buttonName) {
    if (!buttonName || !g_window || !g_window->GetCurrentMainWindowHandle())
        return false;
    g_window->PressPageButton(buttonName);
    return true;
}

int SetMainFrameMouseMode(int mode) {
    return SetArrangerMouseMode(mode);
}

void ExplorerOpenOnlineCatalogue() {
    if (void (*open)() = ExplorerServices().openOnlineCatalogue)
        open();
    else
        NoteAbsentNeighbour("online media catalogue", 0);
}

// ---- Sub-page commands ----

const ExplorerSubPageCommand* FindExplorerSubPageCommand(int commandId) {
    // The returned pointer leads into the constant table, so it stays valid and must not be freed.
    for (const ExplorerSubPageCommand& c : kSubPageCommands)
        if (c.commandId == commandId)
            return &c;
    return nullptr;
}

void OnExplorerSubPageCommand(int commandId) {
    const ExplorerSubPageCommand* c = FindExplorerSubPageCommand(commandId);
    if (!c || !g_window)
        return;
    // The view comes first, then the page button, as the button belongs to a page of that view.
    ExplorerActivateView(c->viewId);
    ExplorerSelectPageButton(c->pageButton);
}

// ---- Registration ----

namespace {

// The handler that was registered before RunExplorerCommand took its place; null if there was
// none.
bool (*g_explorerCommandBefore)(UINT) = nullptr; // GUI thread only

// The document's explorer commands: a sub-page command shows its tab and page in the explorer,
// or, while the explorer cannot show pages, the effect page of that button where the effect
// pages show it; other commands go to the entry set before.
bool RunExplorerCommand(UINT id) {
    // The result tells the caller whether the command was handled. Commands from the table do not
    // reach the earlier handler, even when neither the explorer nor the effect pages can show
    // them.
    if (const ExplorerSubPageCommand* c = FindExplorerSubPageCommand(static_cast<int>(id))) {
        if (g_window && g_window->GetCurrentMainWindowHandle()) {
            OnExplorerSubPageCommand(c->commandId);
            return true;
        }
        if (const auto show = GetDocumentNeighbours().explorerShowSubPage) {
            show(c->viewId, c->pageButton);
            return true;
        }
        return false;
    }
    // The table covers 52601 to 52639, so just 52600 arrives here. It is reported as handled and
    // is not passed on.
    if (id >= 52600 && id <= 52639)
        return true; // outside the table: nothing to do
    // The editing menus' ways into the explorer: the views of the transitions, the titles and the
    // video effects, and the program's folder of audio effects.
    switch (id) {
    case 32828:
        // ExplorerActivateView answers -1 without a window, which makes the command count as not
        // handled.
        return ExplorerActivateView(1392) >= 0;
    case 32829:
        return ExplorerActivateView(1393) >= 0;
    case 33388:
        return ExplorerActivateView(1394) >= 0;
    case 33389:
        if (!g_window)
            return false;
        // Kind 3 neither switches the tab nor requires a path, so the folder opens in the list
        // that is active now.
        ExplorerOpenLocation(3, explorerv3::CurrentContentFolders()[explorerv3::kFolderAudioEffects].c_str());
        return true;
    default:
        break;
    }
    return g_explorerCommandBefore ? g_explorerCommandBefore(id) : false;
}

} // namespace

// Most tables are fetched, changed in the explorer's own entries and set again, so that entries
// filled in by others survive. Calling this a second time is allowed.
void RegisterExplorerAccessFunctions() {
    DocumentNeighbours doc = GetDocumentNeighbours();
    // On a second call the table already holds RunExplorerCommand. Saving it as its own
    // predecessor would make an unknown command call itself without end.
    if (doc.runExplorerCommand != &RunExplorerCommand)
        g_explorerCommandBefore = doc.runExplorerCommand;
    doc.runExplorerCommand = &RunExplorerCommand;
    doc.explorerRefreshUsedMarks = [] { ExplorerRefreshUsedMarks(); };
    SetDocumentNeighbourServices(&doc);

    // The cleaning wizard and the new-project list show the explorer's file-type pictures.
    SetFileTypeIconIndexHook(&explorerv3::FileTypeImageIndex);

    TFileListServices lists = FileListServices();
    lists.explorerRefreshUsedMarks = [] { return static_cast<intptr_t>(ExplorerRefreshUsedMarks()); };
    SetFileListServices(&lists);

    TModelFileServices model = ModelFileServices();
    model.refreshExplorerMarks = [] { ExplorerRefreshUsedMarks(); };
    SetModelFileServices(&model);

    // Static, so that the address passed on stays valid after this function returns. Unlike the
    // other tables it starts zeroed, not from the current entries.
    static ArrangerNeighbourHooks mouse{};
    mouse.isPointOverExplorer = [](int32_t x, int32_t y) { return ExplorerHitTest(x, y); };
    SetArrangerNeighbourHooks(&mouse);

    // This is a reference to the live table, so the assignments take effect at once and no setter
    // call follows.
    TTransportNeighbours& transport = TransportNeighbours();
    transport.getExplorerSelectedFile = [](char* path, int size) {
        if (!path || size < 1)
            return;
        path[0] = '\0';
        std::vector<std::string> paths;
        ExplorerGetSelectedPaths(&paths);
        // Only the first path is handed over, cut to the buffer size with its terminator. If a
        // folder is selected, that is the first media file in it by sort order; with nothing to
        // offer the text stays empty.
        if (!paths.empty())
            std::snprintf(path, static_cast<size_t>(size), "%s", paths.front().c_str());
    };
    transport.getExplorerViewFlag = [] {
        const int view = ExplorerActivateView(42);
        // The transport code gets 0 instead of a negative answer when there is no explorer window.
        return view < 0 ? 0 : view;
    };

    static TSystemSettingsServices settings{};
    settings = SystemSettingsServices();
    settings.explorerFolderChanged = [](const char* button, const char* folder) {
        // The settings dialog names its folder settings by their page buttons.
        if (!button || !folder)
            return;
        // These are exactly the kinds for which ExplorerRecordingFolderButton returns a name;
        // another kind would hand strcmp a null pointer. A button that matches none of them is
        // ignored.
        for (int kind : {1, 2, 15})
            if (std::strcmp(button, ExplorerRecordingFolderButton(kind)) == 0)
                ExplorerOpenRecordingFolder(folder, kind);
    };
    SetSystemSettingsServices(&settings);

    // A file the list shows from a camcorder or disc place is copied in when it is taken.
    loaderseam::SetExplorerLoaderQueries([] { return ExplorerIsDiscLocation(); });

    TAlbumImportServices album = GetAlbumImportServices();
    album.RefreshUsedMarks = [] { ExplorerRefreshUsedMarks(); };
    SetAlbumImportServices(album);
}
