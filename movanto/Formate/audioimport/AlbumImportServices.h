// What the album import asks of the titles, the explorer and the program settings, which stand
// above it: registered by them, with the least behaviour while they are not.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define ALBUM_INSERT_FLAGS 0x20001021u
#define ALBUM_INSERT_FLAGS_SECOND 0x20009021u // the program's global option bit 28

struct TAlbumImportServices {
    // True when the program's global option bit 28 asks for the second insert flags.
    bool (*UsesSecondInsertFlags)() = nullptr;
    // Gives a still picture its length in samples; unset, the object's end is moved.
    void (*SetPictureLength)(PlayListEntry* object, int32_t samples) = nullptr;
    // A transition of the type with a length in samples; unset, none is applied (logged).
    bool (*ApplyTransition)(ProjektInfo* arrangement, PlayListEntry* object, int32_t type,
                            int32_t samples) = nullptr;
    // Aligns the objects linked to an object of the picture track; unset, nothing moves.
    void (*AlignLinkedObjects)(ProjektInfo* arrangement, PlayListEntry* object) = nullptr;
    // Refreshes the explorer's marks of used files; unset, there is no explorer to refresh.
    void (*RefreshUsedMarks)() = nullptr;
};

void SetAlbumImportServices(const TAlbumImportServices& services);
const TAlbumImportServices& GetAlbumImportServices();
