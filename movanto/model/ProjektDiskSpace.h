// The disk-space check made before hard-disk projects are created.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define IDS_PATH_NOT_FOUND 1778
#define IDS_DISK_SPACE_QUESTION 1611
#define IDS_BUTTON_GO_ON 1633

// Bytes the description's tracks need on disk (count tracks; with a project its header too).
int64_t EstimateProjektDiskBytes(const ProjektInfo* project, const ProjektDescription* description,
                                 int32_t count);
// True to go on: the drive of the description's folder has the bytes (plus 1000) free, or the
// user chose to continue. False when the folder's drive cannot be found (the user is told) or
// the user cancelled.
bool CheckDiskSpaceForProjekt(const ProjektInfo* project, const ProjektDescription* description,
                              int32_t count, int32_t flag);
