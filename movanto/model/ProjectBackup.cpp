// The backup commands over the project saver.
#include "model/ProjectBackup.h"

#include "RuViCore/CoreFile.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"

#include <cstdio>
#include <cstring>
#include <string>

// The extern declarations in the header give both tables external linkage; a const array at
// namespace scope would otherwise be local to this unit.
const int32_t kMovieBackupOptions[8] = {1, 1, 1, 1, 0, 0, 0, 0};
// Differs from the movie's set in the seventh switch only.
const int32_t kDiscProjectBackupOptions[8] = {1, 1, 1, 1, 0, 0, 1, 0};

namespace {

// The folder dialog, starting at the export folder; false for any button but OK. The chosen
// folder is counted under the command's name and never stored back.
bool ChooseBackupFolder(ProjektInfo* arrangement, const char* command, char* folder) {
    char start[MAX_PATH] = "";
    GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, arrangement, start, MAX_PATH, 0);
    CFolderChoice dialog(start, 0, 1, nullptr);
    dialog.m_strTitle = LoadResString(IDS_BACKUP_FOLDER_TITLE);
    dialog.m_strLabel = LoadResString(IDS_BACKUP_FOLDER_LABEL);
    // A path too long for the caller's buffer is treated like a cancelled dialog: nothing is
    // copied and no usage is counted.
    if (dialog.DoModal() != IDOK || dialog.GetPath().empty() || dialog.GetPath().size() >= MAX_PATH)
        return false;
    SafeStrCopy(folder, dialog.GetPath().c_str(), MAX_PATH);
    ImportCountUsage("MODULES", command);
    return true;
}

} // namespace

void ProjektBackupInVerzeichnis() {
    const TModelFileServices& s = ModelFileServices();
    // The disc project is saved before the folder is asked for; if that save fails or no saver is
    // registered, the command ends without a dialog.
    if (!s.saveVIPWithDiscProject || !s.saveVIPWithDiscProject())
        return;
    char folder[MAX_PATH];
    if (!ChooseBackupFolder(GetCurrentArrangement(), "ProjektBackupInVerzeichnis", folder))
        return;
    if (s.saveDiscProjectInto)
        s.saveDiscProjectInto(folder, kDiscProjectBackupOptions);
}

HRESULT FilmBackupInVerzeichnis(ProjektInfo* arrangement) {
    char folder[MAX_PATH];
    if (!ChooseBackupFolder(arrangement, "FilmBackupInVerzeichnis", folder))
        return E_FAIL;
    return SaveArrangementIntoFolder(arrangement, folder);
}

HRESULT SaveArrangementIntoFolder(ProjektInfo* arrangement, const char* folder) {
    if (!folder || !*folder || std::strlen(folder) >= MAX_PATH)
        return E_FAIL;
    char remembered[MAX_PATH] = "";
    // Remembers whether the folder could be read, so that a failed read never puts an empty folder
    // back below.
    const bool hadFolder =
        GetConfiguredDirectory(CONFIGURED_DIR_HD, arrangement, remembered, MAX_PATH, 0) == S_OK;
    SetConfiguredDirectory(CONFIGURED_DIR_HD, arrangement, folder, 0);
    // Stays E_FAIL when the target is on a CD-ROM drive and when no saver is registered.
    HRESULT hr = E_FAIL;
    if (IsCdRomPath(folder)) {
        char text[1024];
        std::snprintf(text, sizeof text, LoadResString(IDS_PATH_IS_CDROM), folder);
        RequesterMessage(text);
    } else if (const auto save = ModelFileServices().saveArrangementInto) {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        hr = save(arrangement, folder, kMovieBackupOptions);
        SetCursor(previous);
    }
    // Both branches above come through here, so a refused target does not stay configured either.
    if (hadFolder)
        SetConfiguredDirectory(CONFIGURED_DIR_HD, arrangement, remembered, 0);
    return hr;
}
