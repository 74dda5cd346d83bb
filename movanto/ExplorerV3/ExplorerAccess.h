// How the rest of the program reaches the main screen's explorer: plain functions that find the
// explorer layout window, ask it for the configuration of its current view and call one operation
// there. Every function answers neutrally (0, -1, false, an empty text) and changes nothing while
// no explorer window exists. Beside them the handler of the object menus' sub-page commands.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CExplorerConfigZeza;

// What the explorer layout window of the main screen offers the access functions. The window
// names itself while it exists (there is at most one).
class IExplorerLayoutWindow {
public:
    virtual ~IExplorerLayoutWindow() = default;
    // The configuration of the current view (null when it has none yet).
    virtual CExplorerConfigZeza* GetCurrentConfig() = 0;
    // Shows the view and answers the previous view id (42 only reports the current one); -1 for a
    // window without views. 1396 and 1397 (the buttons beside the tabs) open the online catalogue
    // and keep the view.
    virtual int ActivateView(int viewId) = 0;
    // Presses the page button of that name in the current configuration; false when it cannot.
    virtual bool PressPageButton(const char* buttonName) = 0;
    // The window itself, and whether it and its current main window are visible.
    virtual HWND GetWindowHandle() = 0;
    virtual HWND GetCurrentMainWindowHandle() = 0;
    virtual void Destroy() = 0;
};

void SetExplorerLayoutWindow(IExplorerLayoutWindow* window); // null: none
IExplorerLayoutWindow* GetExplorerLayoutWindow();

// ---- Window and view access ----
// The main window of the current view, null without one.
class CWOXExplorerMainWindow;
CWOXExplorerMainWindow* GetExplorerMainWindow();
// The window that carries out a command for the explorer: none in this program.
HWND ExplorerGetCommandWindow(int commandId);
// The tool tips of the explorer window and all its descendants; 0 without window.
int ExplorerEnableToolTips(BOOL enable);
void ExplorerDestroyLayoutWindow();
int ExplorerActivateView(int viewId);
bool IsInExplorerWindow(HWND window);
bool ExplorerHitTest(int x, int y);

// ---- Configuration state ----
int ExplorerSetConfigFlag(int on);
int ExplorerRefreshUsedMarks();
// The page kinds 0 to 12 run a list command, 14 the group paths, 15 one folder up, 16 and 20 add
// files to the arrangement; the result is the action's.
int ExplorerSelectPage(int pageKind);
// The list command a page kind runs (0: none).
unsigned ExplorerPageKindCommand(int pageKind);
int ExplorerQueryHook1();
int ExplorerQueryHook2();
void ExplorerGetExtraRange(int* outA, int* outB);
// The current configuration's lists go back to the places of their groups; false without it.
bool ExplorerRestoreGroupPaths();
// Every list of the current configuration but the folder trees shows its place as a list again.
void ExplorerResetListViewModes();
// Every list of the current configuration but the folder trees is sorted once by the modified
// column, newest first, keeping its own sort setting.
void ExplorerSortListsOnce();
// No sound pool is offered to the rest of the program: always null.
void* ExplorerGetSoundPoolInfo();
bool ExplorerIsFileSystemLocation();
bool ExplorerIsDiscLocation();
void ExplorerOnDeviceChange(UINT event, DWORD_PTR data);

// ---- Locations and entries ----
// A text without a known scheme prefix gets "fs::" in front.
std::string ExplorerWithLocationPrefix(const std::string& text);
void ExplorerOpenLocationText(const char* text);
void ExplorerOpenLocation(int pageKind, const char* path);
// After an export: the file goes on the clipboard as a file list and the explorer's list opens
// its folder, unless the program's options switch that display off. False for no path, the
// display switched off or a clipboard that took nothing.
bool ExplorerShowExportedFile(const char* path);
std::string ExplorerGetLocationText(bool displayForm);
std::string ExplorerGetFocusedPath();
// The selected paths, quoted and separated by ","; -1 without list, buffer or room. Items are
// appended while the running length stays below size; the answer is the length all items need.
int ExplorerGetSelectionText(char* buffer, int size);
int ExplorerFormatSelectionText(const std::vector<std::string>& paths, char* buffer, int size);
// The selected lines' paths, in display order (none on a network location); a folder stands
// for the non-empty media files directly inside it, by name.
void ExplorerGetSelectedPaths(std::vector<std::string>* paths);
// The same for every line of the active list, in its order.
void ExplorerGetAllPaths(std::vector<std::string>* paths);
// The selected files only: a selected folder gives none (the batch export takes files).
void ExplorerGetSelectedPathsForExport(std::vector<std::string>* paths);
// Files as they are; a folder replaced by the files directly inside it that are not empty and
// that the test accepts (none without test), sorted by name.
std::vector<std::string> ExplorerExpandPaths(const std::vector<std::string>& paths,
                                             bool (*accept)(const std::string& file));
// The folder of the active list's place without its scheme, ending in a separator (a sub-window
// place names the folder it lists); empty without list or place.
std::string ExplorerGetCurrentFolder();
// The page button a recording folder is given to: 1 "IDC_RECORDS", 2 "IDC_BUTTON_MYOWN", 15
// "IDC_BUTTON_TAKES" (null for other kinds).
const char* ExplorerRecordingFolderButton(int kind);
// The folder as the location of that page: less one trailing backslash when longer than three
// characters, with "fs::" in front when it has no scheme.
std::string ExplorerRecordingFolderLocation(const char* folder);
int ExplorerOpenRecordingFolder(const char* folder, int kind);
int ExplorerClickCdromButton();
bool ExplorerSelectPageButton(const char* buttonName);
// The arranger's mouse mode, as the main frame's switch answers.
int SetMainFrameMouseMode(int mode);
// The online media catalogue's dialog; in a program without it nothing opens (noted once).
void ExplorerOpenOnlineCatalogue();

// ---- Sub-page commands of the object menus (52600 to 52639) ----
struct ExplorerSubPageCommand {
    int commandId;
    int viewId;
    const char* pageButton;
};
// The entry of a command, null for commands outside the table (52600 included).
const ExplorerSubPageCommand* FindExplorerSubPageCommand(int commandId);
// Shows the command's tab and presses its page button; nothing for another command.
void OnExplorerSubPageCommand(int commandId);

// Connects these functions to the seams of the program that ask the explorer (the file lists,
// the arranger mouse, the transport, the settings dialog, the album import); each answers as
// without explorer until the explorer window exists.
void RegisterExplorerAccessFunctions();
