// What the preview asks of a media project beside its frames: the DrawDib handle it paints the
// project's pictures with, an object's picture aspect ratio (read and set), and the project's
// thumbnail slot.
#pragma once

#include "model/Forward.h"

#include <vfw.h>
#include <windows.h>

#include <cstdint>

// The slot a project keeps its thumbnail in.
struct SampleThumbnailSlot {
    uint32_t sts_BitmapSize;      // bytes of the bitmap, header and pixels
    BITMAPINFOHEADER* sts_Bitmap; // null: none
    int32_t sts_Height;
    int32_t sts_Width;
    int64_t sts_SourcePosition; // ms
    intptr_t sts_CallerValue;
    int64_t sts_SourceFrame; // -1: not known
    bool sts_Owned;          // the slot made the bitmap (a thumbnail copy) and frees it
};

// The handle for a project with a picture kind (0x16000), else its video handle (the one the
// reader's frame read opens, closed with it: SampleReaders.h); opened on first use and kept in the
// project. Null for a null project or when none can be opened.
HDRAWDIB GetSampleDrawDib(ProjektInfo* project);

// The aspect ratio of the object's source project (0 for a null object or source).
double GetPLEAspectRatio(PlayListEntry* object);
// E_INVALIDARG for a null object or an aspect outside 0.1 .. 10; S_FALSE when the source already
// has it within 0.01; else stored in the source, the object's picture made again and the change
// counted (S_OK).
HRESULT SetPLEAspectRatio(PlayListEntry* object, double aspect);

// Stores the bitmap in the project's slot `slot` (only slot 0 exists) with its source position
// and the caller's value; with `copy` a thumbnail-sized copy with a red border mark is stored
// instead (null when it cannot be made). The frame number comes from the position through the
// project's reader (-1 without one or for a negative position). The stored bitmap, or null.
BITMAPINFOHEADER* SetSampleThumbnailBitmap(int32_t slot, ProjektInfo* project, BITMAPINFOHEADER* bitmap,
                                           int64_t sourcePosition, intptr_t callerValue, bool copy);
const SampleThumbnailSlot* GetSampleThumbnailSlot(const ProjektInfo* project, int32_t slot);

// The freed-project hook: closes the handles and frees the slot. Registered at start-up.
void RegisterSampleGeometryServices();
