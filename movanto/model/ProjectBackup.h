// Backing a whole disc project or one movie up into a folder of the user's choice: the folder
// dialog, the saver's options, the configured media folder during a movie backup, and the refusal
// of a CD-ROM target. The saving itself is the project saver's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

#define IDS_BACKUP_FOLDER_TITLE 2706
#define IDS_BACKUP_FOLDER_LABEL 1626

// The saver's eight switches for a movie and for a disc-project backup.
extern const int32_t kMovieBackupOptions[8];
extern const int32_t kDiscProjectBackupOptions[8];

// The command: saves the disc project, asks for the folder and saves the disc project with every
// movie into it.
void ProjektBackupInVerzeichnis();
// E_FAIL when the dialog was cancelled, else the result of SaveArrangementIntoFolder.
HRESULT FilmBackupInVerzeichnis(ProjektInfo* arrangement);
// The saver's result; E_FAIL (text 1645) for a folder on a CD-ROM drive, or a folder of MAX_PATH
// characters or more. The configured media folder is the target meanwhile and is put back.
HRESULT SaveArrangementIntoFolder(ProjektInfo* arrangement, const char* folder);
