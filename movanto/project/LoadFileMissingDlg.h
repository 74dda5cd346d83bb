// The question shown when a media file of a project being loaded cannot be found: retry (after
// inserting a removable disk), skip this file, skip every further missing file, or stop loading.
// It goes through the program's answer hook as a requester of its own ("CLoadFileMissingDlg").
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

// Texts of the dialog.
#define IDS_MISSING_FILE_OF_MOVIE 5153
#define IDS_MISSING_FILE_OF_EFFECT 5448
#define IDS_MISSING_FILE_THIRD 8939
#define IDS_MISSING_FILE_CAPTION 5146
#define IDS_MISSING_BUTTON_RETRY 5147
#define IDS_MISSING_BUTTON_SKIP 5148
#define IDS_MISSING_BUTTON_SKIP_ALL 5149
#define IDS_MISSING_BUTTON_CANCEL 1583

// The message as the dialog shows it for the flags (LFM_KIND_ bits of PhysicalProjects.h).
void FormatLoadFileMissingText(char* out, size_t outSize, const char* missingPath, int32_t loaded,
                               int32_t total, int flags);

// Shows the dialog: LFM_RETRY, LFM_SKIP, LFM_SKIP_ALL or LFM_CANCEL (also when it is closed without a
// choice). With LFM_KIND_SMALL there is no "Annuler". pathBuffer (MAX_PATH) is left as it is:
// choosing a new place needs the file dialog, which is not part of this program yet.
HRESULT ShowLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded, int32_t total,
                               ProjektInfo* arrangement, int flags);
