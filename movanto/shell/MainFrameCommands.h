// The main frame's own commands: what the frame does with a command of its menus, keys and caption
// buttons, the program's accelerator keys that reach them, and the menus of the menu-bar buttons.
// The frame offers a command to the active movie and the application first; what none of them
// takes comes here. Commands whose owner is not part of the program yet are disabled, and a try
// to run one is logged once.
#pragma once

#include <utility>
#include <vector>

#include <afx.h>
#include <windows.h>

// "Assistant de suppression..." (Ctrl+Maj+Suppr): the hard-disk cleaning wizard, modal on the
// main frame.
constexpr UINT ID_TOOLS_HARDDISK_CLEANING = 33499;
// Ctrl+Alt+Maj+A opens the video allocator debug window.
constexpr UINT ID_VIDEO_ALLOCATOR_DEBUG = 35304;

constexpr UINT ID_MAINFRAME_NEW_MOVIE = 33114; // "Nouveau film"
constexpr UINT ID_MAINFRAME_LOAD_FILM = 33115; // loads an existing film (its handler is the views')
// The movie's commands of the file menu, which the active movie takes.
constexpr UINT ID_MAINFRAME_SAVE_MOVIE = 33116;   // "Enregistrer le film" (Ctrl+S)
constexpr UINT ID_MAINFRAME_SAVE_AS = 57604;      // "Enregistrer sous..."
constexpr UINT ID_MAINFRAME_SAVE_ALL = 33134;     // the movie with its media copied into a folder
constexpr UINT ID_MAINFRAME_EXPORT_MOVIE = 33473; // the movie written into a movie file
constexpr UINT ID_MAINFRAME_DV_TRANSFER = 34170;  // "Transfert DV...": a DV file to the camcorder
constexpr UINT ID_MAINFRAME_PLAYOUT_CHOICE = 33406; // how a movie is played out (full screen, DV)
constexpr UINT ID_MAINFRAME_IMPORT = 36858;       // "Importer..." (its handler is the disc host's)
constexpr UINT ID_MAINFRAME_STOP = 33191;         // playback stop
// The main screen's tabs: import and recording, editing, the disc screen ("Graver").
constexpr UINT ID_MAINFRAME_IMPORT_TAB = 1074;
constexpr UINT ID_MAINFRAME_EDIT_TAB = 1075;
constexpr UINT ID_MAINFRAME_BURN_TAB = 1076;
constexpr UINT ID_MAINFRAME_ADVANCED = 8044; // "Mode avancé" of the disc screen
constexpr UINT ID_MAINFRAME_DEMO_PROJECT = 35156;
constexpr UINT ID_MAINFRAME_TUTORIAL_FIRST = 33338; // to 33342
constexpr UINT ID_MAINFRAME_TUTORIAL_LAST = 33342;
constexpr UINT ID_MAINFRAME_GUIDE = 36843;
constexpr UINT ID_MAINFRAME_RECORDING = 34229;
constexpr UINT ID_MAINFRAME_ABOUT = 57664;
// The program settings dialog on its audio/video page (key A).
constexpr UINT ID_MAINFRAME_SETTINGS = 33275;
constexpr UINT ID_MAINFRAME_EXIT = 57665;
constexpr UINT ID_MAINFRAME_MONITOR_MAXIMIZE = 34263;
constexpr UINT ID_MAINFRAME_MAXIMIZE = 33280;
constexpr UINT ID_MAINFRAME_MINIMIZE = 33281;
constexpr UINT ID_MAINFRAME_CLOSE = 33282;
constexpr UINT ID_MAINFRAME_RESTORE = 34956;
constexpr UINT ID_MAINFRAME_HIDE_POPUPS = 1186;
// The recent files of the file menu: the first entry, then one id per entry.
constexpr UINT ID_MAINFRAME_RECENT_FIRST = 57616;
constexpr int kMainFrameRecentCount = 4;

// The menu-bar buttons and the menus they open.
constexpr UINT IDC_MENU_FILE = 5819;
constexpr UINT IDC_MENU_EDIT = 5820;
constexpr UINT IDC_MENU_EFFECTS = 5821;
constexpr UINT IDC_MENU_WINDOW = 5822;
constexpr UINT IDC_MENU_HELP = 5823;
constexpr UINT IDC_MENU_EXTRA = 5824;
constexpr UINT IDC_MENU_WIZARD = 5825;
constexpr UINT IDC_MENU_SERVICES = 5826;
constexpr UINT IDR_MENU_FILE = 979;
constexpr UINT IDR_MENU_FILE_DISC = 2474;
// "Créer un nouveau projet de disque": the disc host's command, offered in the disc screen's file
// menu while an owner takes it.
constexpr UINT ID_MAINFRAME_NEW_DISC_PROJECT = 33478;
constexpr UINT IDR_MENU_EDIT = 1118;
constexpr UINT IDR_MENU_EFFECTS = 1122;
constexpr UINT IDR_MENU_WINDOW = 422;
constexpr UINT IDR_MENU_HELP = 980;
constexpr UINT IDR_MENU_EXTRA = 1062;
constexpr UINT IDR_MENU_SERVICES = 3857;
constexpr UINT IDR_MENU_WIZARD = 3861;
// The program's accelerator table.
constexpr UINT IDR_MAINFRAME_KEYS = 101;

// Runs one of the main frame's commands on the GUI thread; false when the command is not one of
// them or its owner is absent (then it is logged, once per command).
bool RunMainFrameCommand(UINT command);
// The frame's part of the command routing: for a command of the table, CN_UPDATE_COMMAND_UI
// enables it exactly when it has a handler, CN_COMMAND runs it (or logs the absent owner once).
// FALSE for ids in no table: they are ignored.
BOOL RouteMainFrameCommand(UINT command, int code, void* extra);
// A menu or key command (not 0) that only the frame's part of the routing takes: asked whether it
// is enabled, as RouteMainFrameCommand answers the update, and run only then. TRUE when handled.
BOOL RouteMainFrameMenuCommand(UINT command);
// True when the command is in the table and has a handler.
bool HasMainFrameCommandHandler(UINT command);
// A table command's handler now and its condition (null: none), for a way kept while the command
// routes' change number holds: setting a table handler moves the number on. False for ids outside
// the table and for the recent files.
struct TMainFrameTableCommand {
    void (*run)();
    bool (*enabled)();
    bool (*checked)() = nullptr;
};
bool GetMainFrameTableCommand(UINT command, TMainFrameTableCommand* out);
// RouteMainFrameCommand's answer for a table command from its entry so found.
BOOL RouteMainFrameTableCommand(const TMainFrameTableCommand& entry, UINT command, int code, void* extra);
// Owners that come later register their handler of a table command (null takes it away); false
// for a command outside the table.
bool SetMainFrameCommandHandler(UINT command, void (*run)());
// An owner's check of a table command's menu item (null: never checked), set on the GUI thread;
// false for a command outside the table.
bool SetMainFrameCommandCheck(UINT command, bool (*checked)());
// Owners above the shell add whole command ranges of their own, each with its body and update
// checks (checked may be null: never checked). The frame routes them after its table; the first
// range that holds an id answers. Adding a range twice keeps one.
struct TMainFrameOwnerCommands {
    UINT first;
    UINT last;
    void (*run)(UINT command);
    bool (*enabled)(UINT command);
    bool (*checked)(UINT command);
};
void AddMainFrameOwnerCommands(const TMainFrameOwnerCommands* commands);
void RemoveMainFrameOwnerCommands(const TMainFrameOwnerCommands* commands);
// The handler a table command runs now; null outside the table, for the recent files and while
// its owner is absent.
void (*GetMainFrameCommandHandler(UINT command))();
// What the frame's own actions are (closing, the window states); set by the frame while it exists.
struct TMainFrameWindowActions {
    void (*close)();           // 33282, 57665
    void (*show)(int command); // SW_MINIMIZE, SW_MAXIMIZE, SW_RESTORE
};
void SetMainFrameWindowActions(const TMainFrameWindowActions* actions);

// The main frame's accelerator table (the program's keys and the rows owners added), made on
// first use; a new table after AddMainFrameKeys.
HACCEL GetMainFrameAccelerators();
// Adds an owner's key rows to the table (the program's own rows stay first).
void AddMainFrameKeys(const ACCEL* rows, int count);

// The text cut at its first tab, then a tab and the names of every key bound to the command in
// the main frame's table, joined by ", "; without a key the text is only cut.
CString AppendShortcutText(const char* text, UINT command);

// The menus whose commands belong to owners above the frame (edit 1118, effects 1122, extras
// 1062): the owner names the commands its handlers take, in menu order, 0 for a separator; each
// entry's text is the command string's tip (its info line without one) cut at '(' with the keys of
// the frame's table after a tab, and a command without a string is left out. A submenu is the
// entries between MainFrameSubmenu (its title's string id) and kMainFrameSubmenuEnd. Null or no
// commands take the menu away; false for other menus.
constexpr UINT kMainFrameSubmenuBegin = 0x10000;
constexpr UINT kMainFrameSubmenuEnd = 0x1FFFF;
constexpr UINT MainFrameSubmenu(UINT titleStringId) {
    return kMainFrameSubmenuBegin + titleStringId;
}
bool SetMainFrameOwnerMenu(UINT menuId, const UINT* commands, int count);
// The online services' entries of the "Services" menu, command and caption in order (empty: none);
// the menus are made again. The entries' commands are routed as owner commands.
void SetMainFrameServiceEntries(const std::vector<std::pair<UINT, CString>>& entries);
// Told when the service list was updated (message 2069 to the main frame); null: nobody.
void SetMainFrameServiceListUpdated(void (*updated)());
// The main frame's window procedure hands message 2069 here.
void NotifyMainFrameServiceListUpdated();
// The text of an owner menu's entry: its string's tip, or the frame table's text for a command of
// the table without a string (empty without either).
CString MainFrameOwnerMenuText(UINT command);

// Registers the menus of the menu-bar buttons as menu data: each holds its commands whether their
// owner is there or not (a command nobody takes is greyed when the menu opens), each with its
// text and the keys of the frame's table; the file menu holds the recent files. Called again
// after the recent files changed.
void RegisterMainFrameMenus();
// The menu a menu-bar button opens (0 for unknown buttons); the file button opens the disc file
// menu while the disc screen is shown.
UINT MainMenuOfButton(UINT buttonId, bool discScreen);
// Who opens a chosen recent file as the movie worked on, in place of the open movies (their
// questions asked); null: the file opens as a file named at the start does.
void SetRecentFileOpenHook(bool (*open)(const char* path));
// The command of a recent-file entry (index from 0), and the entry of a command (-1 for others).
inline UINT RecentFileCommand(int index) {
    return ID_MAINFRAME_RECENT_FIRST + UINT(index);
}
inline int RecentFileIndexOfCommand(UINT command) {
    if (command >= ID_MAINFRAME_RECENT_FIRST && command < ID_MAINFRAME_RECENT_FIRST + kMainFrameRecentCount)
        return int(command - ID_MAINFRAME_RECENT_FIRST);
    return -1;
}
