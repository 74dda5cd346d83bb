// What the import asks of the requesters before their dialogs exist: the file dialog and the
// folder dialog (through the platform's answer hook, which a test answers with a path; headless
// they count as cancelled), questions whose answer the user may have the program remember, and
// the folder rules that name the wave project of a media file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The chosen file in outPath (MAX_PATH); folder and name (MAX_PATH each, may be null) propose the
// start and receive the choice. 0 when cancelled, or when the chosen path has 260 characters or
// more (refused, never cut); 1 for a plain confirmation.
int RunFileDialogID(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags);

// The file box of the dialogs layer, registered when it starts (null removes it). Until then
// RunFileDialogID asks the answer hook (kind "FileDialog", the proposed path and the filter in
// its text), and headless it counts as cancelled.
using TRunFileDialogID = int (*)(char* outPath, UINT titleId, char* folder, char* name, UINT filterId,
                                 DWORD flags);
void SetFileDialogService(TRunFileDialogID run);

// The program's preset file box (an open box, no read-only box) with the folder, the proposed name
// and the filter ("|" between descriptions and patterns): TRUE with the chosen path in outPath
// (MAX_PATH). Until the dialogs layer registers its box, the answer hook as for RunFileDialogID.
BOOL RunPresetFileDialog(char* outPath, HWND owner, const char* title, const char* folder, const char* name,
                         const char* filter);
using TRunPresetFileDialog = BOOL (*)(char* outPath, HWND owner, const char* title, const char* folder,
                                      const char* name, const char* filter);
void SetPresetFileDialogService(TRunPresetFileDialog run);

// The folder-choosing dialog of the layers below the dialogs: the dialogs' folder dialog once
// registered, until then the answer hook (kind "DirDialog"; headless it counts as cancelled).
class CFolderChoice {
public:
    CFolderChoice(const char* initialFolder, int reserved, int showEdit, HWND parent);
    // IDOK with the chosen folder (ending with a separator) in GetPath; IDCANCEL otherwise.
    int DoModal();
    const std::string& GetPath() const { return m_path; }

    std::string m_strTitle;
    std::string m_strLabel;

private:
    std::string m_path;
    HWND m_parent;
    int m_showEdit;
};
// The folder dialog of the dialogs layer: folder holds the start and receives the choice (with a
// trailing separator); IDOK or IDCANCEL. Null removes it.
using TBrowseFolderService = int (*)(std::string& folder, const char* title, const char* label, int showEdit,
                                     HWND parent);
void SetBrowseFolderService(TBrowseFolderService browse);

// Asked under the key of the section "Hidden Dialogs" ("DONT_SHOW_AGAIN_" + key): a remembered
// answer (1 yes, 0 no) is taken without asking; forceYes answers yes at once.
bool AskYesNoRemembered(UINT yesTextId, UINT noTextId, const char* message, const char* key, bool forceYes);
// The same with two button texts: 1 for the first button, 2 for the second.
int AskTwoWayRemembered(const char* message, UINT firstId, UINT secondId, const char* key);
// Stores the answer a "do not ask again" check box gives (1 yes / first, 0 no / second).
void RememberDialogAnswer(const char* key, int answer);

// The media file is the project's source (paths compared without case; an empty side never
// matches).
bool MediaMatchesSource(const char* mediaPath, const char* sourceField);
// The name the folder rules give a media file's wave project: the configured folder for large
// media files joined with the media file's name without extension (MAX_PATH; false when it
// does not fit or there is no path).
bool AudioProjectNameForMedia(char* target, const char* mediaPath);
