// Files dropped on an arrangement's view: the dropped list expanded by the import layer (folders,
// project files), then every file inserted at the drop point one after the other, on the track
// under the point, with a status-bar progress for batches and one undo step for the whole drop.
#pragma once

#include "model/FileLists.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace views {

// The longest path a drop takes; longer ones are skipped and logged.
constexpr size_t kMaxDropPath = 260;

// The program-wide record the import layer fills and reads while a batch of files is added: 280
// bytes, its first word the size, its fifth a flag word.
struct TMultiSelectionRecord {
    uint32_t words[70];
};
#define MULTISEL_RECORD_SIZE 280u
#define MULTISEL_FOLLOWING_FILE 0x100000u // set for every file after the first of a batch
TMultiSelectionRecord& MultiSelectionRecord();
void ClearMultiSelectionRecord();

// Guards the record over a batch: at its end the record is restored from the copy taken at the
// start when restore is set, otherwise cleared.
class CWoxMultiSelectionInfo {
public:
    explicit CWoxMultiSelectionInfo(bool restore = false);
    ~CWoxMultiSelectionInfo();
    CWoxMultiSelectionInfo(const CWoxMultiSelectionInfo&) = delete;
    CWoxMultiSelectionInfo& operator=(const CWoxMultiSelectionInfo&) = delete;

private:
    TMultiSelectionRecord m_copy;
    bool m_restore;
};

// Where a drop lands.
struct TDropPlace {
    ProjektInfo* arrangement = nullptr;
    int32_t track = 0;
    int32_t position = 0;
    bool storyboard = false; // a storyboard-type draw mode
};

// What a drop did.
struct TDropOutcome {
    int32_t inserted = 0;      // objects made
    int32_t failed = 0;        // files that made no object
    int32_t applied = 0;       // files put onto objects already there (transitions dropped on a cut)
    int32_t skipped = 0;       // files of the program's file-import module
    bool stoppedByEscape = false;
    bool undoPushed = false;
    bool takenElsewhere = false; // project files opened, an effect preset applied, a question refused
};

// The paths of a drop block, the longest skipped (and logged).
std::vector<std::string> ReadDroppedPaths(HDROP drop);

// The loader's insert flags for a file dropped from the desktop.
constexpr uint32_t kDropInsertFlags = 0x20001020u;

// How a batch of dropped files goes in; the defaults are the desktop drop's.
struct TDropInsertRules {
    uint32_t flags = kDropInsertFlags;  // the loader's insert flags
    bool progressForBatch = true;       // a progress for two files or more; else for a series only
    bool series = false;                // the files are a series of pictures
    bool seriesOfFrames = false;        // each picture of a series 100 frames long, all in one new group
    bool stopOnFailure = false;         // a file that makes no object ends the batch
    bool skipImportModuleFiles = true;  // files of the program's file-import module make no object
    bool followingFileMark = false;     // files after the first carry MULTISEL_FOLLOWING_FILE
    bool defaultTrackInStoryboard = true; // on a storyboard's first track a file goes to its kind's track
    bool styleFiles = false;            // ".cfx" files as clip styles (and video presets) showing the selected
                                        // object's first frame, ".tfx" at the track's end, takes keep their path
};

// Inserts the files in turn from the place on: each next file at the end of the object the last
// one made; a file that makes none leaves the position. escapeHeld (null: the keyboard's Escape) is
// asked before every file and ends the batch. One undo step is pushed when any object was made or a
// file changed the objects there (a transition onto a cut).
TDropOutcome InsertDroppedFiles(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place,
                                bool (*escapeHeld)() = nullptr);
// The same under other rules. On track 0 of a storyboard the position is an object index, one
// more for each object made.
TDropOutcome InsertDroppedFiles(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place,
                                const TDropInsertRules& rules, bool (*escapeHeld)() = nullptr);

// The dropped paths expanded by the import layer (folders into their files, each file once) and
// settled against the project files among them; false when the user stopped it there.
bool ExpandDroppedPaths(const std::vector<std::string>& paths, CStringArray* files, CFileTypeArray* types,
                        TFileKindCounts* counts);
// The first file, an effect preset, taken by the selected object under the place.
bool DropEffectPresetOnObject(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place);

// The chain after the paths are read: the list expanded and settled by the import layer, project
// files opened, an effect preset given to the effect layer, else the files inserted.
TDropOutcome DropFilesAt(const std::vector<std::string>& paths, const TDropPlace& place,
                         bool (*escapeHeld)() = nullptr);

// The place of a drop at a point of the window (in its client coordinates): the arrangement's
// track under it and the position its row gives there.
TDropPlace DropPlaceAt(ProjektInfo* arrangement, HWND window, POINT clientPoint);
// The same for a point of the screen.
TDropPlace DropPlaceAtScreen(ProjektInfo* arrangement, POINT screen);

// WM_DROPFILES of the arrangement's view or arranger window: the whole drop; the block is freed.
TDropOutcome OnDropFiles(ProjektInfo* arrangement, HWND window, HDROP drop);

} // namespace views
