// Single-object files and takes: one object with its audio partner and a 48 x 36 preview picture
// ("KVOR": "tmbi"/"tmbd", "SOBJ", the media list, the objects), numbered take files of a medium
// or of the selected objects, and the thumbnail of a movie file.
//
// Without a video engine no frame of a video can be fetched: video objects are written without
// a picture (the thumbnail chunks are simply missing, as for any picture that cannot be made).
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

#define IDS_TAKE_SAVE_TITLE 2708
#define IDS_TAKE_FILTER 258
#define IDS_TAKE_SAVING 1555

// The folder takes are saved in (the folder last chosen in the take dialog; empty: the
// configured project folder). Kept here: the configured folders know no takes folder yet.
void SetTakesFolder(const char* folder);
void GetTakesFolder(char* buffer, int size);

// The preview picture of an object file: a 48 x 36 picture of the object (audio: the ".jpg"
// beside its medium, else the program's "bitmaps/audiotakes.jpg"; title: the program's
// "Icons/title.jpg"), or null (memory type 12, freed with FreePackedBitmap).
BITMAPINFOHEADER* MakeObjectPreviewPicture(const PlayListEntry* object);

// Writes the form into the open file: the object (null: 0) and the audio partner found below a
// video object. 1, or 0 after a short header write or a failed object write; a missing picture
// never fails the file.
int WriteObjectClipboardFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                             const char* path, HMMIO file);
// The same with the object's range set to the given values for the write (the partner shifted by
// the same amounts); every value is restored afterwards.
int WriteObjectRangeFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, const char* path,
                         HMMIO file, int32_t sourceStart, int32_t startTime, int32_t sourceEnd,
                         int32_t endTime);
// The medium loaded into the virtual clip and its first video object (the first object of an
// audio-only medium) written: 1 or 0.
int WriteMediaAsObjectFile(ProjektInfo* mediaProject, const char* path, HMMIO file);
// The medium as the first free numbered ".tak" in the folder (null: the takes folder, after the
// take dialog and its overwrite question). Written beside the target and renamed when complete.
// 1 when the take was written.
int SaveTakeFile(ProjektInfo* mediaProject, const char* folder);

// The movie file's picture: the disc project's picture description with the thumbnail of the
// first visible arrangement (the picture file the user chose, else the description's own
// thumbnail; a picture of the arrangement itself needs the video engine). Without a thumbnail
// nothing is written. 1, or 0 for a missing argument, when no arrangement is open or a chunk
// cannot be written.
int WriteMovieThumbnail(const DiscProjectInfo* disc, const char* path, HMMIO file);

// Selected video objects, titles and audio objects without a video partner.
int32_t CountSavableSelectedObjects(ProjektInfo* arrangement);
// Each of them as a take in the takes folder (a title as a title preset): 1 when at least one
// file was written.
int SaveSelectedObjectsAsTakes(ProjektInfo* arrangement, int reserved1, int reserved2, int reserved3);
