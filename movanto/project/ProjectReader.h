// Opening a project-family file by its import type, with the name-clash question and the
// post-processing of every arrangement read.
#pragma once

#include "project/MediaTypeDetection.h"
#include "project/Forward.h"

#include <cstdint>

// The album file of the media player part (its importer is not part of this program yet).
#define IFI_TYPE_ALBUM 126

#define IDS_NOT_A_PROJECT_FILE 1523
#define IDS_NAME_CLASH_QUESTION 2596
#define IDS_BUTTON_NEW_NAME 2597

// The import type of the file: an import filter's, else the program's own file kind by its first
// chunk (IFI_TYPE_CANNOT_OPEN when it cannot be opened). Asks nothing.
int32_t ProjectFileTypeOf(const char* path);

// The project read (for a movie file the last of its arrangements), or null.
ProjektInfo* LoadProjektFileByType(const char* path, int windowFlag, int addToDisc, uint32_t openFlags);

// For an arrangement of a movie file: asks about a clash with another visible arrangement of the
// same folder and name. Returns the arrangement (renamed when asked), or null when the user chose
// "Annuler" and it was closed.
ProjektInfo* CheckArrangementNameClash(ProjektInfo* arrangement);
