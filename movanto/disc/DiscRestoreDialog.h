// The dialog that restores a project backup from a disc: the disc drive, the target folder, the
// images-only switch and the disc's movies to restore, each with a tick.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#define IDD_RESTORE_PROJECT_BACKUP 1078
// "Restaurer la sauvegarde des données du DVD (S)VCD / vidéo..." (Ctrl+Maj+P).
#define ID_RESTORE_PROJECT_BACKUP 33599

// The roots of the CD-ROM drives that hold a readable disc, in drive order.
std::vector<std::string> ListReadableDiscDrives();
// The movies a disc's content list names ("File" with ".OVQ"), in track order; empty for a disc
// that is no backup disc.
std::vector<std::string> ListDiscBackupMovies(const char* discRoot);
// The target folder and the images-only switch, kept between the dialog's runs.
std::string GetRestoreTargetFolder();
void SetRestoreTargetFolder(const char* folder);
bool GetRestoreImagesOnly();
void SetRestoreImagesOnly(bool imagesOnly);
// Runs the dialog modally on the main frame; the result of the last restore run in it, or -1 when
// none ran.
int RunRestoreProjectBackupDialog();
// The main frame's command and key (Ctrl+Maj+P) and its entry in the extras menu.
void ConnectDiscRestoreCommand(bool connect);
