// The size and position conversions that bring objects of older files to today's geometry:
// pictures of releases before 14.2, the title placement of January 2006, rotated pictures of one
// release, the first to the current scale encoding, zoom folded into width and height, and the
// completion of partial position curve sets. Each checks its object and arrangement and stops
// silently without them (the title placement logs).
#pragma once

#include "model/Forward.h"

#include <cstdint>

struct FileVersionRecord;

void ConvertPre142Pictures(PlayListEntry* object, uint32_t flag, ProjektInfo* arrangement,
                           const FileVersionRecord* record);
void ConvertToJan06TitlePositioning(PlayListEntry* object, ProjektInfo* arrangement, int32_t formatVersion);
void ConvertRotatedPictures(PlayListEntry* object, ProjektInfo* arrangement, int32_t formatVersion,
                            const FileVersionRecord* record);
void ConvertResizePosOfOldObject(PlayListEntry* object, ProjektInfo* arrangement, bool force);
void ConvertResizePosV1ToResizePosV2(PlayListEntry* object, ProjektInfo* arrangement);
void ConvertZoomToWidthHeight(PlayListEntry* object);
void AddNeutralResizePosCurves(PlayListEntry* object);

// The title services these conversions ask, answered as for a title without text layout until
// titles keep one: no text sizes to scale, placement fractions 0.5, centred alignment (0).
bool ScaleOldTitleTextSize(PlayListEntry* title);
bool GetTitlePlacementFractions(const PlayListEntry* title, double* horizontal, double* vertical);
void SetTitlePlacementFractions(PlayListEntry* title, double horizontal, double vertical);
int32_t TTL_GetAlignment(const PlayListEntry* title);
