// Inserting an object file (forms whose header is "SOBJ", "SCFX" or "STFX") into an arrangement:
// its objects on the chosen tracks at the chosen position, the media they need reopened, and
// fresh group and link numbers so that they do not merge with objects already there.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <climits>
#include <cstdint>

#define OBJECT_FILE_AUTO_TRACK (-1)
#define OBJECT_FILE_AUTO_POSITION INT32_MAX

// Options: redraw after each object, update the arrangement's length.
#define OBJECT_FILE_REDRAW 0x1u
#define OBJECT_FILE_UPDATE_LENGTH 0x2u

// Inserted objects: ple_Flags2.
#define PLE2_INSERTED_FROM_FILE 0x1000u

struct ObjectFileInsertion {
    const char* fileName = nullptr;
    HMMIO file = nullptr; // open for reading
    ProjektInfo* arrangement = nullptr;
    int32_t trackIndex = OBJECT_FILE_AUTO_TRACK;
    int32_t position = OBJECT_FILE_AUTO_POSITION;
    uint32_t loadFlags = 0; // of the media projects
    uint32_t options = 0;
};

// The last object read, or null when the file is no "KVOR" form, an object list comes before any
// header, a read falls short or the form cannot be left (objects inserted before stay).
PlayListEntry* ReadObjectFile(const ObjectFileInsertion& request);
