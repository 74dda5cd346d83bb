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

// The title services these conversions ask, registered by the title code. Without them (or
// without an entry) a title answers as one without text layout: no text sizes to scale,
// placement fractions 0.5, centred alignment (0).
struct OldTitleConversionHooks {
    // The title's picture made for the arrangement's frame size and aspect (its size is the
    // title's size the placement works with).
    void (*prepareForFrame)(PlayListEntry* title, ProjektInfo* arrangement);
    // The character heights of an old file's title brought to today's scale, stored in its text.
    void (*scaleTextSizes)(PlayListEntry* title);
    // The placement fractions of the older positioning scheme: false without text layout.
    bool (*getPlacementFractions)(const PlayListEntry* title, double* horizontal, double* vertical);
    void (*setPlacementFractions)(PlayListEntry* title, double horizontal, double vertical);
    // 0 none, 1 left, 2 right, 3 centre.
    int (*alignment)(PlayListEntry* title);
};
// Null takes the hooks away again.
void SetOldTitleConversionHooks(const OldTitleConversionHooks* hooks);

// The conversions' calls of those services: true when the sizes were scaled.
bool ScaleOldTitleTextSize(PlayListEntry* title);
void PrepareTitleForFrame(PlayListEntry* title, ProjektInfo* arrangement);
bool GetTitlePlacementFractions(const PlayListEntry* title, double* horizontal, double* vertical);
void SetTitlePlacementFractions(PlayListEntry* title, double horizontal, double vertical);
int32_t GetOldTitleAlignment(PlayListEntry* title);
