/*
 * Gets a file, a folder or a decision from the user. File and folder requests go to a registered
 * function if there is one; otherwise AskPath puts them to the win32::Ask hook and turns anything
 * but OK into an empty path. The registered pointers are atomic, and each request loads its
 * pointer once, so the null check and the call see the same value. The question functions look for
 * a stored answer before they ask, but do not store a new one: that is left to a call of
 * RememberDialogAnswer.
 */
#include "model/RequesterServices.h"

#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kHiddenDialogs = "Hidden Dialogs";

std::string HiddenKey(const char* key) {
    return std::string("DONT_SHOW_AGAIN_") + (key ? key : "");
}

// -1 when nothing is remembered.
int RememberedAnswer(const char* key) {
    // Without a key nothing can be looked up, so the question is asked each time. The default of
    // -1 keeps "never stored" apart from a stored 0.
    if (!key || !*key)
        return -1;
    return CAppServices::ReadSettingInt(kHiddenDialogs, HiddenKey(key).c_str(), -1);
}

// A chosen path through the hook; empty when cancelled.
std::string AskPath(const char* kind, const char* caption, const std::string& proposal) {
    std::string chosen;
    win32::Question q;
    q.kind = kind;
    q.caption = caption ? caption : "";
    q.text = proposal;
    q.defaultAnswer = IDCANCEL; // headless: cancelled
    q.pathAnswer = &chosen;
    // Outside the GUI thread the hook is not called at all and the request counts as cancelled.
    if (!IsGuiThread() || win32::Ask(q) != IDOK)
        return {};
    return chosen;
}

} // namespace

namespace {
std::atomic<TRunFileDialogID> g_fileDialog{nullptr};
} // namespace

void SetFileDialogService(TRunFileDialogID run) {
    NoteServiceSeam("SetFileDialogService", run != nullptr);
    g_fileDialog = run;
}

int RunFileDialogID(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags) {
    if (TRunFileDialogID run = g_fileDialog.load())
        return run(outPath, titleId, folder, name, filterId, flags);
    // Emptied before asking, so a cancelled or refused choice leaves no old path behind. The
    // folder and name buffers keep their proposal in that case.
    if (outPath)
        outPath[0] = '\0';
    std::string proposal = CombinePathString(folder ? folder : "", name ? name : "").GetString();
    const std::string caption = LoadResString(titleId);
    std::string filter = LoadResString(filterId);
    if (!filter.empty())
        proposal += "\n" + filter;
    const std::string chosen = AskPath("FileDialog", caption.c_str(), proposal);
    // MAX_PATH counts the terminator, so the longest accepted path has 259 characters.
    if (chosen.empty() || chosen.size() >= MAX_PATH)
        return 0;
    if (outPath)
        std::snprintf(outPath, MAX_PATH, "%s", chosen.c_str());
    char chosenFolder[MAX_PATH] = {}, chosenName[MAX_PATH] = {};
    SplitPathFolderFile(chosen.c_str(), chosenFolder, chosenName);
    if (folder)
        std::snprintf(folder, MAX_PATH, "%s", chosenFolder);
    if (name)
        std::snprintf(name, MAX_PATH, "%s", chosenName);
    return 1;
}

namespace {
std::atomic<TRunPresetFileDialog> g_presetDialog{nullptr};
} // namespace

void SetPresetFileDialogService(TRunPresetFileDialog run) {
    NoteServiceSeam("SetPresetFileDialogService", run != nullptr);
    g_presetDialog = run;
}

BOOL RunPresetFileDialog(char* outPath, HWND owner, const char* title, const char* folder, const char* name,
                         const char* filter) {
    if (TRunPresetFileDialog run = g_presetDialog.load())
        return run(outPath, owner, title, folder, name, filter);
    // Here folder and name are only read; the choice comes back through outPath alone.
    if (outPath)
        outPath[0] = '\0';
    std::string proposal = CombinePathString(folder ? folder : "", name ? name : "").GetString();
    if (filter && *filter)
        proposal += std::string("\n") + filter;
    const std::string chosen = AskPath("FileDialog", title ? title : "", proposal);
    if (chosen.empty() || chosen.size() >= MAX_PATH)
        return FALSE;
    if (outPath)
        std::snprintf(outPath, MAX_PATH, "%s", chosen.c_str());
    return TRUE;
}

namespace {
std::atomic<TBrowseFolderService> g_browseFolder{nullptr};
} // namespace

void SetBrowseFolderService(TBrowseFolderService browse) {
    NoteServiceSeam("SetBrowseFolderService", browse != nullptr);
    g_browseFolder = browse;
}

CFolderChoice::CFolderChoice(const char* initialFolder, int reserved, int showEdit, HWND parent)
    : m_path(initialFolder ? initialFolder : ""), m_parent(parent), m_showEdit(showEdit) {
    (void)reserved;
}

int CFolderChoice::DoModal() {
    if (TBrowseFolderService browse = g_browseFolder.load()) {
        // The service works on a copy, so m_path still holds the start folder after a cancel.
        std::string folder = m_path;
        if (browse(folder, m_strTitle.c_str(), m_strLabel.c_str(), m_showEdit, m_parent) != IDOK ||
            folder.empty() || folder.size() + 1 >= MAX_PATH)
            return IDCANCEL;
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        m_path = folder;
        return IDOK;
    }
    std::string chosen = AskPath("DirDialog", m_strTitle.c_str(), m_path);
    // One character is kept for the separator added below: 258 characters are accepted, 259 are
    // refused even if they already end with one.
    if (chosen.empty() || chosen.size() + 1 >= MAX_PATH)
        return IDCANCEL;
    if (chosen.back() != '/' && chosen.back() != '\\')
        chosen += '/';
    m_path = chosen;
    return IDOK;
}

void RememberDialogAnswer(const char* key, int answer) {
    // Any nonzero answer is stored as 1. The second button must therefore be passed as 0, not as
    // the 2 that AskTwoWayRemembered returns for it.
    if (key && *key)
        CAppServices::WriteSettingInt(kHiddenDialogs, HiddenKey(key).c_str(), answer ? 1 : 0);
}

bool AskYesNoRemembered(UINT yesTextId, UINT noTextId, const char* message, const char* key, bool forceYes) {
    // Checked before the stored answer, so it also overrides a remembered no.
    if (forceYes)
        return true;
    const int remembered = RememberedAnswer(key);
    if (remembered >= 0)
        return remembered != 0;
    return AskQuestion(message, yesTextId, noTextId, MB_ICONQUESTION) == 1;
}

int AskTwoWayRemembered(const char* message, UINT firstId, UINT secondId, const char* key) {
    const int remembered = RememberedAnswer(key);
    if (remembered >= 0)
        return remembered ? 1 : 2;
    // Only the first button gives 1; every other result of the question counts as the second
    // choice.
    return AskQuestion(message, firstId, secondId, MB_ICONEXCLAMATION) == 1 ? 1 : 2;
}

bool MediaMatchesSource(const char* mediaPath, const char* sourceField) {
    if (!mediaPath || !*mediaPath || !sourceField || !*sourceField)
        return false;
    // Compares plain text: "a/b.wav" matches "A/B.WAV", but two spellings of one file with
    // different separators do not match.
    return strcasecmp(mediaPath, sourceField) == 0;
}

bool AudioProjectNameForMedia(char* target, const char* mediaPath) {
    if (!target)
        return false;
    // From here on every failure leaves an empty target.
    target[0] = '\0';
    if (!mediaPath || !*mediaPath)
        return false;
    char folder[MAX_PATH] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, MAX_PATH, 0) != S_OK)
        return false;
    char name[MAX_PATH] = {};
    SplitPathFolderFile(mediaPath, nullptr, name);
    // Only the last extension goes: "clip.take1.mpg" becomes "clip.take1".
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    const CString joined = CombinePathString(folder, name);
    // A name that is too long is refused, because snprintf would cut it and so name a different
    // project.
    if (joined.GetLength() >= MAX_PATH)
        return false;
    std::snprintf(target, MAX_PATH, "%s", joined.GetString());
    return true;
}
