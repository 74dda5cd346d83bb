// The last step of every GDI preview paint (PaintVideo, through DrawDib) and the geometry a media
// source is asked for: its picture aspect ratio (with the table of standard frame sizes), its
// frame rate, and thumbnail-sized copies of bitmaps. Readers answer through the hooks of
// SourceGeometryHooks.h.
#pragma once

#include "frames/bm_lpbi.h"

#include <vfw.h>
#include <windows.h>

struct ProjektInfo;

// Bits of "DebugMarkFrames" (section "Special") that these functions read.
#define DEBUG_MARK_OUTCACHE_FRAMES 0x1u
#define DEBUG_MARK_COLORED_BARS 0x2u
void SetDebugMarkFrames(DWORD flags);
DWORD GetDebugMarkFrames();

// The video monitor's output rectangle, registered by the preview windows; without one no
// rectangle is a full output rectangle.
using TVideoMonitorRectQuery = bool (*)(RECT* out);
void SetVideoMonitorRectQuery(TVideoMonitorRectQuery query);
bool IsFullOutputRect(const RECT& rect);

// Draws the bitmap's source rectangle into the destination rectangle; without header or bits
// the destination is filled dark grey. Nothing without a handle or a device context.
void PaintVideo(HDRAWDIB drawDib, HDC dc, const RECT& destination, BITMAPINFOHEADER* header, BYTE* bits,
                const RECT& source, bool waitForVerticalBlank);
// Orange lines on the top height / 8 rows (at most 20) of a 24-bit BI_RGB picture.
void DrawColoredBars(BITMAPINFOHEADER* header, BYTE* bits);

// True and the aspect of (width, height) when it is one of the standard frame sizes.
bool LookupStandardFrameAspect(LONG width, LONG height, double* aspect);

// The project's picture aspect ratio (cached; 0 for null or a project without picture or video).
double GetSampleAspectRatio(ProjektInfo* project);
double ComputeSampleAspectRatio(ProjektInfo* project);
// The project's frame rate (cached; 0 when unknown).
double GetSampleFrameRate(ProjektInfo* project);
double ComputeSampleFrameRate(ProjektInfo* project);

// The thumbnail size: height ("MaxWaveLen", section "Factors", 72) and width ("Width", section
// "VideoCache"; THUMBNAIL_AUTO_WIDTH follows the picture's aspect ratio).
#define THUMBNAIL_AUTO_WIDTH 0x80000000u
void SetThumbnailCopySize(LONG height, DWORD width);
// A new 24-bit packed bitmap (memory type 19 "Video Cache") of the thumbnail size holding the
// whole picture, with a three-pixel border in the colour when out-cache frames are marked; null
// for a null bitmap or when memory runs out. Free it with FreeDIB(..., 19).
BITMAPINFOHEADER* MakeThumbnailCopy(BITMAPINFOHEADER* bitmap, COLORREF border);
