// Backups of the open modified movies in the folder "Crash": written from a timer while nothing
// plays and by the crash handling, listed in "Backups.ini" there, offered at the next start after
// a run that did not end normally, and removed when the program ends normally.
#pragma once

#include "shell/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

// One movie kept in the folder "Crash".
struct TCrashBackup {
    std::string file;     // the backup file in the crash folder
    std::string folder;   // where the movie itself lives (its file, or where it would be saved)
    std::string name;     // the movie's file name
    bool hadFile = false; // the movie had been saved before
    int64_t written = 0;  // when the backup was written (seconds since 1970)
};

// Writes a backup of every open modified movie whose last backup is older than its last change,
// into the folder (with a separator). The number written. Safe to call from the crash handling.
int WriteCrashBackups(const char* folder);
// The backups the index lists whose files exist and whose movie was not saved after them.
std::vector<TCrashBackup> ListCrashBackups(const char* folder);
// Opens the backup as its movie: named and placed as the movie was, marked modified, with the
// movie's own file in the recent files. The movie, or null when the backup could not be read.
ProjektInfo* ReopenCrashBackup(const TCrashBackup& backup);
// Removes every backup and the index from the folder.
void DiscardCrashBackups(const char* folder);

// The start-up's offer: each backup named in a question; the chosen ones are opened, and then
// every backup goes. The number of movies reopened.
int OfferCrashBackups();
// The timer's period: "AutoBackupSeconds" of section "COMMON" (60 s, at least 5).
int AutomaticBackupSeconds();
// The timer that writes the backups while nothing plays.
void StartAutomaticBackups(int seconds);
void StopAutomaticBackups();
// One tick of the timer: WriteCrashBackups when nothing plays or exports.
void RunAutomaticBackup();
