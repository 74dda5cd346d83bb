// The window-free parts of the cleaning assistant: the ids of its templates and controls, the
// templates themselves, the queue that brings the cleaner's notifications from its search thread
// to the window's thread in the order they were fired, the page rules, the summary text, the
// deletion with its check of every path, the emptied disc-image folders, and the file-type icons.
#pragma once

#include "dialogs/CleanerEntries.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CBitmap;
class CImageList;

// ---- Templates and controls ----
#define IDD_HDC_WIZARD 5299
#define IDC_HDC_FRAME 5298
#define IDD_HDC_PAGE_CHOICE 5300
#define IDD_HDC_PAGE_SEARCH 5303
#define IDD_HDC_PAGE_RESULTS 5330
#define IDD_HDC_PAGE_NOTHING 5344
#define IDC_HDC_BACK 5301
#define IDC_HDC_NEXT 5302
// Page 1.
#define IDC_HDC_MODE_CHOSEN 5304
#define IDC_HDC_MODE_SEARCH 5305
#define IDC_HDC_ADVANCED 5323
#define IDC_HDC_TEXT_CHOSEN 5325
#define IDC_HDC_TEXT_SEARCH 5324
// Page 2.
#define IDC_HDC_WAIT 5331
#define IDC_HDC_PROGRESS 5336
#define IDC_HDC_FOLDER 5337
#define IDC_HDC_STOP 5344
// Page 3.
#define IDC_HDC_TOP_TEXT 5345
#define IDC_HDC_PLACEHOLDER 5322
#define IDC_HDC_REMARKS 5321
#define IDC_HDC_SUMMARY 5348
#define IDC_HDC_ALL_REMARKS 5294
#define IDC_HDC_REFRESH 5295
#define IDC_HDC_SELECT_ALL 8204
#define IDC_HDC_SELECT_NONE 8205
// Page 4.
#define IDC_HDC_NOTHING_TEXT 5350

// The page indexes.
enum { HDC_PAGE_CHOICE = 0, HDC_PAGE_SEARCH = 1, HDC_PAGE_RESULTS = 2, HDC_PAGE_NOTHING = 3 };

// Registers the wizard's template and its four pages' (once).
void RegisterCleaningWizardTemplates();

// ---- Notifications carried to the window's thread ----
struct THDCEvent {
    enum Kind { Added = 1, Removed, Cleared, Range, Step, Visited, Finished, Folder, Phase };
    Kind kind = Cleared;
    uint32_t search = 0;         // the cleaner's search number when it was fired
    IDelFile* entry = nullptr;   // Added, Removed
    IDelFile* parent = nullptr;  // Added: the entry's parent as it was when fired
    int low = 0, high = 0;       // Range; Phase in low
    std::string text;            // Folder
};

// A first-in first-out queue of notifications, filled on any thread, emptied on the window's.
class CHDCEventQueue {
public:
    void Push(THDCEvent e);
    // The oldest notification; false when there is none.
    bool Pop(THDCEvent* out);
    // Drops every notification of a search numbered below search; how many were dropped.
    int DropOlderThan(uint32_t search);
    size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::deque<THDCEvent> m_events;
};

// ---- Page rules ----
struct THDCButtons {
    BOOL backEnabled;
    BOOL nextEnabled;
    UINT nextTextId; // "Supprimer" on the results page, else "Continuer"
};
// The buttons for a page of pageCount pages: "Retour" from the second page on but not during the
// search, the next button before the last page but not during the search.
THDCButtons CleaningWizardButtons(int index, int pageCount);
// "Retour" from the results and the nothing-found page leads to the first page.
int CleaningWizardPrevPage(int index);
// What the next button does from page current towards next.
enum THDCNextAction { HDC_NEXT_NOTHING, HDC_NEXT_DELETE, HDC_NEXT_ACTIVATE };
THDCNextAction CleaningWizardNextAction(int current, int next, int pageCount);

// "%ld fichier(s), %s sélectionnés pour la suppression." with the count and the total's size text.
CString FormatCleaningSummary(long count, int64_t total);

// ---- Deletion ----
// One ticked result as the deletion takes it.
struct THDCTicked {
    std::string path;
    BOOL discImage;   // the file belongs to a disc image: its folder may be emptied
    BOOL usedByKept;  // a file that is kept still uses it
};
struct THDCDeletionPlan {
    std::string from;                     // the paths, each NUL-terminated, and a closing NUL
    std::vector<std::string> paths;
    std::vector<std::string> folders;     // disc-image folders, each once, in order of first use
    int warnings = 0;                     // ticked files kept files still use
};
THDCDeletionPlan MakeDeletionPlan(const std::vector<THDCTicked>& ticked);

struct THDCDeletionOutcome {
    std::vector<std::string> gone;   // checked after the operation: no longer there
    std::vector<std::string> stayed; // still there (in use, no right, ...)
};
// Deletes the plan's paths in one shell operation without recycle bin or confirmation, then
// checks every path (a link is looked at itself): a path that is gone counts as deleted, also when
// the operation failed or the file had vanished before. count gets the extension (with its dot)
// of every path that went.
THDCDeletionOutcome DeletePlannedFiles(HWND owner, const THDCDeletionPlan& plan, const char* progressTitle,
                                       const std::function<void(const char* extension)>& count);
// Tries to remove each existing folder (only an empty one goes) and counts ".folder" for each
// folder tried; the folders removed.
std::vector<std::string> RemoveEmptiedFolders(const std::vector<std::string>& folders,
                                              const std::function<void(const char* extension)>& count);
// The message that lists the files that stayed.
CString FormatStayedMessage(const std::vector<std::string>& stayed);

// ---- File-type icons ----
// The index of the file's type picture in the explorer's icon strips (both hold the same pictures
// in the same order): the explorer's own answer once it has set the hook, before that a picture
// by extension (project, video, audio, picture and disc files); -1 for a type without picture.
int GetFileTypeIconIndex(const char* path, int, int, int, int);
// The explorer's picture index of a file by its path; null restores the answer by extension.
using FileTypeIconIndexHook = int (*)(const char* path);
void SetFileTypeIconIndexHook(FileTypeIconIndexHook hook);
// The explorer's small ("") or large ("Large") file-type strip "explorer/ImagesExplorer%s.bmp" of
// the skin folder, loaded into bitmap; FALSE when missing.
BOOL LoadExplorerIconStrip(CBitmap* bitmap, BOOL large);
// A 16×16 list of the small strip with magenta transparent; null when the list cannot be made
// or the strip is missing.
CImageList* CreateFileTypeImageList();
