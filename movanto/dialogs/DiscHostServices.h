// What the project dialogs need of the disc host: the current disc kind, chosen and read by the
// string id of its name, and the kind number the disc maker is told. The disc host registers its
// own choice of type; without it the kind is kept here.
// The disc project's file name and the arrangement's disc mark are project/MovieDiscLink.h and
// project/SaveLinks.h.
#pragma once

#include <windows.h>

#include <cstdint>

// String ids of the disc kinds.
#define IDS_DISC_KIND_DVD 2884
#define IDS_DISC_KIND_SVCD 2885
#define IDS_DISC_KIND_VCD 2886
#define IDS_DISC_KIND_MINI_DVD 2887

// Sets the current disc kind by the string id of its name and tells the disc maker its kind
// number; false (nothing changed) for an id that names no disc kind.
bool SelectDiscTypeByStringId(UINT stringId);
// The string id of the current disc kind (DVD until one is chosen); always true.
bool GetCurrentDiscKindStringId(UINT* stringId, int flags);
// The kind number last told to the disc maker (0 DVD at start).
int32_t GetDiscMakerKindNumber();
// The kind number of a disc kind's string id, -1 for other ids.
int32_t DiscKindNumberOfStringId(UINT stringId);

// The disc host's type choice by string id and its current id (false: refused or unknown).
struct TDiscTypeServices {
    bool (*selectById)(UINT stringId);
    bool (*getId)(UINT* stringId, bool useCurrent);
};
void SetDiscTypeServices(const TDiscTypeServices* services);
