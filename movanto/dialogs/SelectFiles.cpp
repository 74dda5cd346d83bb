#include "dialogs/SelectFiles.h"

#include "dialogs/FileDialogs.h"

#include "core/TextHelpers.h"

#include <string>

BOOL SelectFilesByID(CStringArray& paths, UINT titleId, const char* startFolder, const char* startName,
                     UINT filterId, DWORD flags, CWnd* /*owner*/) {
    const std::string title = LoadResString(titleId);
    const std::string filter = LoadResString(filterId);
    flags &= ~(FILE_DIALOG_FORCE_SAVE | FILE_DIALOG_FORCE_OPEN);
    const char* name = startName && *startName ? startName : nullptr;
    return RunFileDialogMulti(paths, title.empty() ? nullptr : title.c_str(), startFolder ? startFolder : "",
                              name, filter.c_str(), flags)
               ? TRUE
               : FALSE;
}
