// The path box and the browse buttons follow the active list; the keys of the lists.
#include "ExplorerV3/ExplorerPathBox.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "core/TextHelpers.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"
#include "project/RecentMediaFolders.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXComboBox.h"
#include "WOXUniButton.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace explorerv3 {
namespace {

constexpr UINT kComputerText = 3806; // "Poste de travail"

std::string ComputerRoot() {
    return std::string("fs::") + explorer::kDriveListPath;
}

// Falls back to the fixed text when the resource is missing or empty, so the name compared and
// shown for the root is not blank.
std::string ComputerName() {
    const char* text = LoadResString(kComputerText);
    return text && *text ? text : "Poste de travail";
}

// "/a/b" becomes "fs::/a/b"; a text that already has a scheme passes unchanged.
std::string WithFileSystemScheme(const std::string& path) {
    return explorer::SchemeOf(path) == kSchemeNone ? "fs::" + path : path;
}

bool IsComputerRoot(const std::string& location) {
    return location == "fs::" || location == ComputerRoot();
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The length runs from the first to the last character that is not blank, both included: " ab
    // " has them at 1 and 2, which gives 2 characters.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// Translates between the root of the drives and its name in the user's language. From the display
// the name is matched without case. In both directions any other path only gains the file system
// scheme if it has none, so the result for a folder is a location and not yet a display text.
std::string TranslateComputerRoot(const std::string& path, bool fromDisplay) {
    if (fromDisplay)
        return strcasecmp(path.c_str(), ComputerName().c_str()) == 0 ? ComputerRoot() : WithFileSystemScheme(path);
    const std::string location = WithFileSystemScheme(path);
    return IsComputerRoot(location) ? ComputerName() : location;
}

std::string PathBoxTextOf(const std::string& location, const std::function<BOOL(std::string*)>& display) {
    if (location.empty())
        return {};
    std::string text = TranslateComputerRoot(location, false);
    // The name of the root is not a path, so it is returned before the path shortening can touch
    // it.
    if (text == ComputerName())
        return text;
    // A caller's own display rule takes precedence over the general one; NavigateTo passes the
    // rule of its explorer.
    if (display)
        display(&text);
    else
        MakeExplorerDisplayPath(&text);
    // Removes one closing separator, a line break counting as one too. The length test keeps a
    // lone "/" from becoming an empty text.
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\' || text.back() == '\n'))
        text.pop_back();
    return text;
}

void AddRecentLocation(const std::string& location) {
    if (location.empty())
        return;
    // The root goes into the recent list under its display name. PathBoxLocation turns that name
    // back into the root when the row is chosen.
    const std::string text = TranslateComputerRoot(location, false);
    if (text.empty())
        return;
    const int scheme = explorer::SchemeOf(text);
    if (scheme == kSchemeAlbum || scheme == kSchemeDisc)
        return;
    // The list keeps the folder of what it is given: a location ending with its separator is
    // kept as the location without it.
    const char separator = scheme == kSchemeNone ? explorer::kPathSeparator : explorer::SchemeSeparator(scheme);
    AddRecentFolder(explorer::WithSeparator(text, separator).c_str());
}

// Accepts only folders of the file system that exist and can be opened. The location is written on
// success alone, so a caller's value survives a failure.
bool TypedFolderLocation(const std::string& typed, const std::string& currentLocation, std::string* location) {
    std::string path = Trimmed(typed);
    if (path.empty() || !location)
        return false;
    const int scheme = explorer::SchemeOf(path);
    // The four characters removed are "fs::", since the file functions below need the bare path. A
    // text with any other scheme is refused.
    if (scheme == kSchemeFileSystem)
        path.erase(0, 4);
    else if (scheme != kSchemeNone)
        return false;
    std::filesystem::path folder(path);
    if (!folder.is_absolute()) {
        // A relative text is taken from the current folder. When the list shows something outside
        // the file system there is no such folder, and the text is refused.
        const std::string current = explorer::SchemeOf(currentLocation) == kSchemeFileSystem
                                        ? currentLocation.substr(4)
                                        : std::string();
        if (current.empty() || current.front() != '/')
            return false;
        folder = std::filesystem::path(current) / folder;
    }
    // Resolves "." and ".." from the text alone, without following links: "/a/b/../c" becomes
    // "/a/c".
    std::string normal = folder.lexically_normal().string();
    struct stat st {};
    // A folder needs read permission to be listed and execute permission to be entered, so both
    // are asked for.
    if (::stat(normal.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(normal.c_str(), R_OK | X_OK) != 0)
        return false;
    *location = "fs::" + explorer::WithSeparator(normal);
    return true;
}

} // namespace explorerv3

namespace {

constexpr char kPathBox[] = "IDC_CBB_EXPPATH";
constexpr char kBrowsePrevious[] = "IDC_BTN_EXPBROWSEPREV";
constexpr char kBrowseNext[] = "IDC_BTN_EXPBROWSENEXT";
constexpr char kBrowseUp[] = "IDC_BTN_EXPBROWSEUP";
constexpr unsigned kDeleteCommand = 33621;
constexpr UINT kPathNotFound = 1778; // "Chemin d'accès introuvable"
constexpr unsigned kSelectAllCommand = 35192;

template <class T> T* MainControl(CWOXExplorerMainWindow* main, const char* name) {
    return explorerv3::MainWindowControlOf<T>(main, name);
}

void EnableControl(CWnd* control, bool enable) {
    // Acts only when the state really changes, so repeated navigation does not repaint the
    // buttons. A missing control or one without a window is ignored.
    if (control && control->GetSafeHwnd() && (control->IsWindowEnabled() != FALSE) != enable) {
        control->EnableWindow(enable ? TRUE : FALSE);
        control->Invalidate();
    }
}

bool IsEditWindow(HWND window) {
    char name[16] = "";
    return window && ::GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, "Edit") == 0;
}

} // namespace

void CExplorerConfigZeza::OnEntryActivated(CWOXExplorerWoxtlcFileEntry* line) {
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    if (!entry)
        return;
    // Takes its own copy of the location, because NavigateTo receives only a pointer to the text
    // and uses it while refilling the box.
    const std::string location = entry->GetLocation();
    // An owner of another type casts to null, which NavigateTo takes as the active list.
    NavigateTo(dynamic_cast<CWOXExplorerWoxtlcFileList*>(line->GetOwnerList()), location.c_str(), true);
}

bool CExplorerConfigZeza::BrowsesUpHere() const {
    return ExplorerActivateView(42) == 1391;
}

// Brings the path box and the three browse buttons in line with the active list; calls for another
// list are ignored. A null location updates only the shown text and the buttons, while a text,
// even an empty one, also refills the drop-down. The list itself is not moved here.
void CExplorerConfigZeza::NavigateTo(CWOXExplorerWoxtlcFileList* list, const char* location, bool remember) {
    CWOXExplorerWoxtlcFileList* active = GetActiveFileList();
    if (!active || (list && list != active))
        return;
    CWOXExplorerMainWindow* main = GetMainWindow();
    auto* box = MainControl<CWOX_ComboBox>(main, kPathBox);
    if (!box || !box->GetSafeHwnd())
        return;
    const auto display = [this](std::string* text) { return MakeDisplayPath(text); };
    if (location) {
        box->ResetContent();
        // Comes before the recent folders are read, so that the new place is already among the
        // rows.
        if (remember && *location)
            explorerv3::AddRecentLocation(location);
        // Each recent location as the box shows places, its index in the list as item data.
        const std::vector<std::string> recent = GetRecentFolders();
        for (size_t i = 0; i < recent.size(); ++i) {
            // Skipped entries make row numbers and list indexes differ: if entry 1 is empty, row 1
            // can hold entry 2. That is why the index travels as item data.
            if (recent[i].empty())
                continue;
            const int at = box->AddString(explorerv3::PathBoxTextOf(recent[i], display).c_str());
            if (at >= 0)
                box->SetItemData(at, DWORD_PTR(i));
        }
    }
    CWOXExplorerPathHistory* history = active->GetPathHistory();
    const CWOXExplorerFileEntry* current = history->GetCurrentEntry();
    if (current) {
        // Remembered for two uses: GoToTypedLocation compares typed text with it to see whether
        // anything changed, and AnswerMissingPlace puts it back after a failed entry.
        m_pathBoxText = explorerv3::PathBoxTextOf(current->GetPath(), display);
        if (CWnd* text = box->GetTextWindow(); text && text != box)
            text->SetWindowText(m_pathBoxText.c_str());
    }
    EnableControl(MainControl<CWOX_UniButton>(main, kBrowsePrevious), history->CanGo(FALSE) != FALSE);
    EnableControl(MainControl<CWOX_UniButton>(main, kBrowseNext), history->CanGo(TRUE) != FALSE);
    std::string parent;
    // At the top a place may have no parent or name itself as parent; the button is off in both
    // cases. Both locations go through CompleteLocation so that they are compared in the same
    // form.
    const bool up = current && BrowsesUpHere() && current->GetParentLocation(&parent) && !parent.empty() &&
                    explorer::CompleteLocation(parent) != explorer::CompleteLocation(current->GetPath());
    EnableControl(MainControl<CWOX_UniButton>(main, kBrowseUp), up);
}

CWOXExplorerWoxtlcFileList* CExplorerConfigZeza::ListOfHistorySender(const CWOX_Sender* sender) const {
    if (!sender)
        return nullptr;
    // The sender's owner is a path history, so the list is found by comparing pointers with each
    // list's history. The walk ends at the first index without a list.
    for (int i = 0; CWOXExplorerWoxtlcFileList* list = GetFileListAt(i); ++i)
        if (sender->GetOwner() == list->GetPathHistory())
            return list;
    return nullptr;
}

void CExplorerConfigZeza::OnHistoryNavigated(CWOX_Sender* sender, const char* path) {
    CWOXExplorerConfig::OnHistoryNavigated(sender, path);
    // A history that belongs to none of the lists gets only the base class handling. A null path
    // is passed on as an empty text, so the drop-down is still refilled.
    if (CWOXExplorerWoxtlcFileList* list = ListOfHistorySender(sender))
        NavigateTo(list, path ? path : "", false);
}

void CExplorerConfigZeza::OnHistoryPositionChanged(CWOX_Sender* sender, int age) {
    CWOXExplorerConfig::OnHistoryPositionChanged(sender, age);
    CWOXExplorerWoxtlcFileList* list = ListOfHistorySender(sender);
    if (!list)
        return;
    const CWOXExplorerFileEntry* current = list->GetPathHistory()->GetCurrentEntry();
    const std::string place = current ? current->GetPath() : std::string();
    // Stepping through the history does not add to the recent folders. Without a current entry
    // null is passed, and the drop-down rows stay as they are.
    NavigateTo(list, current ? place.c_str() : nullptr, false);
    // The step is the list's new place: the screen shows what belongs to it.
    if (current && list == GetActiveFileList()) {
        // The incoming sender is owned by the history, so a new one is made with the list as its
        // owner before the change of place is announced.
        CWOX_Sender announced(list, 0);
        OnPathChanged(&announced, place);
    }
}

std::string CExplorerConfigZeza::PathBoxLocation(int index) const {
    auto* box = MainControl<CWOX_ComboBox>(GetMainWindow(), kPathBox);
    if (!box || index < 0 || index >= box->GetCount())
        return {};
    const std::vector<std::string> recent = GetRecentFolders();
    // The item data was stored when the box was filled. If the recent list has become shorter
    // since, the index may lie past its end, and the answer is then empty.
    const size_t at = size_t(box->GetItemData(index));
    return at < recent.size() ? explorerv3::TranslateComputerRoot(recent[at], true) : std::string();
}

void CExplorerConfigZeza::OnPathDropDown() {
    auto* box = MainControl<CWOX_ComboBox>(GetMainWindow(), kPathBox);
    if (!box)
        return;
    // Goes from the last row to the first, so that deleting a row does not shift those still to be
    // checked. Only the rows go; the recent list is not changed here.
    for (int i = box->GetCount() - 1; i >= 0; --i)
        if (!ExplorerLocationExists(PathBoxLocation(i).c_str()))
            box->DeleteString(UINT(i));
}

// False means that there is no active list or that the place does not exist; the list then stays
// where it is.
bool CExplorerConfigZeza::OpenInActiveList(const std::string& location) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !ExplorerLocationExists(location.c_str()))
        return false;
    list->SetExplorerListFolder(explorer::CompleteLocation(location));
    return true;
}

void CExplorerConfigZeza::OnPathSelected(int index) {
    auto* box = MainControl<CWOX_ComboBox>(GetMainWindow(), kPathBox);
    const std::string location = PathBoxLocation(index);
    if (!box || location.empty())
        return;
    if (!OpenInActiveList(location))
        AnswerMissingPlace(explorerv3::PathBoxTextOf(location));
}

// Handles the text entered in the path box. True means that the list was sent to a new folder;
// false covers unchanged text as well as a place that could not be opened, and only the latter
// shows a message.
bool CExplorerConfigZeza::GoToTypedLocation(const std::string& typed) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list)
        return false;
    std::string text = typed;
    // Closing blanks are dropped first, so that adding a space to the shown path does not count as
    // a new place.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.empty() || text == m_pathBoxText)
        return false;
    std::string location = explorerv3::TranslateComputerRoot(text, true);
    const CWOXExplorerFileEntry* current = list->GetPathHistory()->GetCurrentEntry();
    // The root of the drives is no real folder and skips the disk check. Otherwise the raw text is
    // passed and not the translated one, because the added scheme would get in the way of nothing
    // but says nothing about relative paths: "sub" typed in "fs::/a" is looked up as "/a/sub", and
    // the checked result replaces location.
    if (location != std::string("fs::") + explorer::kDriveListPath &&
        !explorerv3::TypedFolderLocation(text, current ? current->GetPath() : std::string(), &location)) {
        AnswerMissingPlace(text);
        return false;
    }
    list->SetExplorerListFolder(location);
    return true;
}

void CExplorerConfigZeza::AnswerMissingPlace(const std::string& text) {
    const char* title = LoadResString(kPathNotFound);
    // Without the resource text the message still names the place that was not found.
    const std::string message = (title && *title ? std::string(title) : std::string()) + " :\n" + text;
    CWOXExplorerMainWindow* main = GetMainWindow();
    ::MessageBoxA(main ? main->GetSafeHwnd() : nullptr, message.c_str(), "Movanto", MB_OK | MB_ICONEXCLAMATION);
    // The box shows the current place again; nothing else changes.
    if (auto* box = MainControl<CWOX_ComboBox>(main, kPathBox))
        if (CWnd* edit = box->GetTextWindow(); edit && edit != box)
            edit->SetWindowText(m_pathBoxText.c_str());
}

BOOL CExplorerConfigZeza::PreTranslateExplorerMessage(MSG* message) {
    if (!message)
        return FALSE;
    const HWND focus = ::GetFocus();
    // Has to come before the test for edit windows below, which would leave the key to the box.
    // Return is consumed even when the typed place cannot be opened, so it does not go on to other
    // handlers.
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
        auto* box = MainControl<CWOX_ComboBox>(GetMainWindow(), kPathBox);
        CWnd* edit = box ? box->GetTextWindow() : nullptr;
        if (edit && edit != box && message->hwnd == edit->GetSafeHwnd()) {
            CString typed;
            edit->GetWindowText(typed);
            GoToTypedLocation(static_cast<const char*>(typed));
            return TRUE;
        }
    }
    // An edit with the focus (the path box, a label being renamed) keeps its keys.
    if (IsEditWindow(focus) || IsEditWindow(message->hwnd))
        return FALSE;
    // The base class gets the message first, so a key it handles does not reach the switch below.
    if (CWOXExplorerConfig::PreTranslateExplorerMessage(message))
        return TRUE;
    if (message->message != WM_KEYDOWN)
        return FALSE;
    switch (message->wParam) {
    case VK_BACK:
        BrowseUp();
        return TRUE;
    case VK_DELETE:
        DispatchCommand(kDeleteCommand);
        return TRUE;
    case 'A':
        // GetKeyState is negative while the key is held, so a plain A without Ctrl goes on to the
        // lists.
        if (::GetKeyState(VK_CONTROL) >= 0)
            return FALSE;
        DispatchCommand(kSelectAllCommand);
        return TRUE;
    // The plus and minus keys of the number pad go to the main window's key handler as one press,
    // with a repeat count of 1 and no flags.
    case VK_ADD:
    case VK_SUBTRACT:
        OnMainWindowKeyDown(UINT(message->wParam), 1, 0);
        return TRUE;
    default:
        return FALSE; // the arrows and the rest go on to the lists and the main frame
    }
}
