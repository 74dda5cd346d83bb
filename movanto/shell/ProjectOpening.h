// Opening the project file named on the command line.
#pragma once

#include "shell/Forward.h"

// Loads the file through the project reader (no document window yet) and logs what was loaded:
// its kind, name, tracks, length, markers and ranges. The project, or null when it could not be
// read (the reader has told the user why).
ProjektInfo* OpenProjectFile(const char* path);
// The same as the life cycle's file opener.
bool OpenProjectFileForStartUp(const char* path);
