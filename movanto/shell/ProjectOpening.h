// Opening the project file named on the command line (or chosen from the recent files).
#pragma once

#include "shell/Forward.h"

// What the document views provide for opening: the file as an arrangement in its document
// window, entered in the recent files (null: not opened, the reader has told the user why).
struct TProjectOpeningHooks {
    ProjektInfo* (*openDocument)(const char* path);
};
// Null removes them; the file is then read without a document window.
void SetProjectOpeningHooks(const TProjectOpeningHooks* hooks);

// Opens the file as a document (or, without the views' hooks, loads it through the project reader)
// and logs what was loaded: its kind, name, tracks, length, markers and ranges. The project, or
// null when it could not be read.
ProjektInfo* OpenProjectFile(const char* path);
// The same as the life cycle's file opener: what was opened comes first in the recent files.
bool OpenProjectFileForStartUp(const char* path);
