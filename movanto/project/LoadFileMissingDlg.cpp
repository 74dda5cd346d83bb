#include "project/LoadFileMissingDlg.h"

#include "project/PhysicalProjects.h"

#include "core/TextHelpers.h"

#include <afx.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(UINT id) {
    CString text;
    LoadResourceText(text, id);
    return std::string(static_cast<const char*>(text));
}

} // namespace

void FormatLoadFileMissingText(char* out, size_t outSize, const char* missingPath, int32_t loaded,
                               int32_t total, int flags) {
    if (!out || !outSize)
        return;
    const UINT id = (flags & LFM_KIND_MOVIE)        ? IDS_MISSING_FILE_OF_MOVIE
                    : (flags & LFM_KIND_THIRD_TEXT) ? IDS_MISSING_FILE_THIRD
                                                    : IDS_MISSING_FILE_OF_EFFECT;
    const std::string pattern = Text(id);
    // The pattern is ours, but only the three fields it is known to take are handed to it.
    CString text;
    text.Format(pattern.c_str(), missingPath ? missingPath : "", static_cast<int>(loaded),
                static_cast<int>(total));
    std::snprintf(out, outSize, "%s", static_cast<const char*>(text));
}

HRESULT ShowLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded, int32_t total,
                               ProjektInfo* arrangement, int flags) {
    (void)pathBuffer;
    (void)arrangement;
    char message[2048];
    FormatLoadFileMissingText(message, sizeof(message), missingPath, loaded, total, flags);
    win32::Question q;
    q.kind = "CLoadFileMissingDlg";
    q.caption = Text(IDS_MISSING_FILE_CAPTION);
    q.text = message;
    q.type = MB_ICONEXCLAMATION;
    q.buttons = {Text(IDS_MISSING_BUTTON_RETRY), Text(IDS_MISSING_BUTTON_SKIP),
                 Text(IDS_MISSING_BUTTON_SKIP_ALL)};
    if (!(flags & LFM_KIND_SMALL))
        q.buttons.push_back(Text(IDS_MISSING_BUTTON_CANCEL));
    // Unanswered (headless) the file is skipped: retrying unasked would ask for ever.
    q.defaultAnswer = 2;
    switch (win32::Ask(q)) {
    case 1:
        return LFM_RETRY;
    case 2:
        return LFM_SKIP;
    case 3:
        return LFM_SKIP_ALL;
    default: // closed without a choice: the small dialog has no "Annuler", so that skips
        return (flags & LFM_KIND_SMALL) ? LFM_SKIP : LFM_CANCEL;
    }
}
