// What the explorer configurations take from parts of the program that register themselves
// later (the help pane, the status window, the export engine, online services, the task packages,
// the object editor). Each owner copies the current table, sets its own entries and hands it back;
// an empty entry gives the answer of a program without that part, noted beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One element of a video style: its display name and the files it lists.
class COAScanner;

struct TExplorerStyleElement {
    std::string name;
    std::vector<std::string> files;
};

struct TExplorerServices {
    // The help pane: shows a text with its topic (nothing is shown).
    void (*showContextHelp)(int show, int textId, const char* topic, int x, int y);
    // The main frame's status window: shows the text; false when there is none (nothing shown).
    bool (*showStatusText)(const char* text);
    // The program-wide CD-access flag (clear).
    bool (*cdAccessFlag)();
    // The export engine: an export is running (none).
    bool (*exportRunning)();
    // The progress display: starts with a text and a count, steps, ends (no display).
    void (*progressStart)(int textId, int count);
    void (*progressStep)();
    void (*progressEnd)();
    // Online services: the picture of a task package into out (none: false).
    bool (*taskPackagePicture)(const char* package, std::string* picture);
    // The media database: a file was copied, moved (newPath set) or deleted (not told).
    void (*syncDatabaseFileOperation)(const char* oldPath, const char* newPath, bool move);
    // The explorer window: its lists that show the folder read it again (no window: none).
    void (*notifyFolderChanged)(const char* folder);
    // The effect pages: the window of the page a "cl::" location names ("IDC_DIALOG_..."), made
    // as a child of parent (none: a plain page with its name on the skin's background).
    HWND (*createSubPage)(const char* name, HWND parent);
    // The effect pages: a window createSubPage made is bound to the current movie's selected
    // object (active) or to nothing (none: it stays as it is).
    void (*activateSubPage)(HWND page, bool active);
    // The production wizards: the elements, in order, of the video style of a folder, loading it
    // first when the folder holds a "style.ini" (none: false, the files keep their names).
    bool (*styleOfFolder)(const char* folder, std::vector<TExplorerStyleElement>* elements);
    // Online services: a new scanner of the online photo album, the caller's (none: a scanner
    // that never connects, the album stays unavailable).
    COAScanner* (*createAlbumScanner)();
    // Online services: the online media catalogue's dialog, modal over the main frame (none:
    // nothing opens).
    void (*openOnlineCatalogue)();
    // The program's internet page (none: nothing opens).
    void (*openInternetPage)();
};

// Replaces the whole table (null: every entry empty); the table is copied.
void SetExplorerServices(const TExplorerServices* services);
const TExplorerServices& ExplorerServices();
