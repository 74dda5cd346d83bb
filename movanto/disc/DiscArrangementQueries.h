// The disc host's recurring reads of an arrangement: where an object starts and how long it runs
// on the disc, the objects that become chapters and the chapter markers linked to them, the media
// kinds of the objects of a picture disc, and the picture size of each disc type. They change
// nothing in the model.
#pragma once

#include "disc/DiscSlideShow.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// How long the object runs on the disc: from where its picture starts (GetPLEStartPosition, or its
// stored start when that has none) to its stored end, or to the stored start of the next object
// of its track when that one is joined to it (PLE_MAY_OVERLAP) and starts before this end. -1 for
// null.
int32_t GetObjectSpan(const PlayListEntry* object);

// An object becomes a chapter unless it is a transition object (bit 0x10000 of its second flag
// word); false for null.
bool IsChapterObject(const PlayListEntry* object);
// The first chapter marker of the arrangement linked to the object (its link number is the
// object's number); null when none, or for a null argument.
MarkerListEntry* FindChapterMarkerOfObject(const ProjektInfo* arrangement, const PlayListEntry* object);
// The chapter markers of the arrangement; 0 for one that is not a valid project.
int32_t CountChapterMarkers(const ProjektInfo* arrangement);

// Deletes each element that is there and leaves null in its place.
template <typename T> void FreePointerArray(T** array, size_t count) {
    if (!array)
        return;
    for (size_t i = 0; i < count; ++i) {
        delete array[i];
        array[i] = nullptr;
    }
}

// The media kind of the object's sample (si_Flags): a picture (0x2000), audio (any of 0x23),
// video (0x10); false without a sample.
bool IsPictureKindObject(const PlayListEntry* object);
bool IsAudioKindObject(const PlayListEntry* object);
bool IsVideoKindObject(const PlayListEntry* object);
// The track of a picture disc that holds its sounds (the slides are on SLIDE_TRACK).
constexpr bool IsAudioTrackIndex(int32_t index) {
    return index == SLIDE_AUDIO_TRACK;
}

// The picture size of the disc type id (the type's menu string id); the height follows the PAL
// switch of the program settings. Any type id not known gets the full PAL or NTSC frame.
// Nothing for a null out.
void GetPictureSizeForDiscType(SIZE* out, int32_t typeId);
