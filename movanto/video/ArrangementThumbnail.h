// The thumbnail of an arrangement: made on demand from a picture file, from the arrangement's
// picture at a position, or by default from the first frame near the start that is not black,
// and kept in the arrangement's picture description (pi_Picture), which the project files store.
#pragma once

#include "frames/VideoFrame.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdint>
#include <string>

// pi_Picture.pd_Kind: 0 the automatic search, 1 a picture file, 2 a position of the arrangement.
#define THUMBNAIL_SOURCE_AUTOMATIC PICTURE_KIND_NONE
#define THUMBNAIL_SOURCE_FILE PICTURE_KIND_FILE
#define THUMBNAIL_SOURCE_POSITION PICTURE_KIND_POSITION
// pd_Flags: set by the editors of the record, cleared when a thumbnail is made.
#define THUMBNAIL_RENEW PICTURE_FLAG_MAKE_THUMBNAIL
// pi_StateFlags: the arrangement changed since its thumbnail was made (a part of
// PI_STATE_CHANGED), and its media may lie in the second media folder.
#define PI_STATE_THUMBNAIL_OUTDATED 0x80000u
#define PI_STATE_SECOND_MEDIA_FOLDER 0x100000u
// Memory type of the stored thumbnail: "Bitmap".
#define THUMBNAIL_BITMAP_MEMORY_TYPE 52

// The arrangement's thumbnail as a new frame (one reference for the caller, over a copy of the
// stored picture), or null. record chooses the source (null: the arrangement's own); the result
// is always kept in the arrangement's own record.
IWOXVideoFrame* GetThumbnailFromVIP(ProjektInfo* arrangement, PictureDescription* record);
// The settings "ProjectThumbnailX" and "ProjectThumbnailY" of section "Project" (128 each).
void GetProjectThumbnailSize(int32_t* width, int32_t* height);
// A picture file that no longer exists is looked for by name in the folder of the project file,
// then in the second media folder for projects with PI_STATE_SECOND_MEDIA_FOLDER; the first found
// replaces the path. None found: the record falls back to the automatic search.
void ValidateThumbnailPath(ProjektInfo* arrangement, PictureDescription* record);

// The program's second media folder, kept by the path services; without them there is none.
using TSecondMediaFolderQuery = std::string (*)();
void SetSecondMediaFolderQuery(TSecondMediaFolderQuery query);
