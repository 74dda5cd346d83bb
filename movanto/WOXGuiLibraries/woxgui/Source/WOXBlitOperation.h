// The three copy primitives of the nine-part drawing behind one interface (plain BitBlt and
// StretchBlt, colour-key TransparentBlt, per-pixel AlphaBlend), the shared instances, and the
// nine-part engine that draws a WOXBitmapPaintInfo from a source DC into a destination area.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXSmartPointer.h"

class IWOXGenericBltOperation {
public:
    virtual ~IWOXGenericBltOperation() = default;
    // Unscaled copy of width x height from (srcX, srcY).
    virtual bool Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                     const WOXBitmapPaintInfo* record) = 0;
    virtual bool BltStretched(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                              int srcWidth, int srcHeight, const WOXBitmapPaintInfo* record) = 0;
};

// AlphaBlend, source-over, constant alpha from the record (255 without one), premultiplied source.
class CWOXGenericBltOperationAlphaBlend : public IWOXGenericBltOperation {
public:
    bool Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
             const WOXBitmapPaintInfo* record) override;
    bool BltStretched(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                      int srcHeight, const WOXBitmapPaintInfo* record) override;
};

// TransparentBlt with the record's transparency colour (magenta without one).
class CWOXGenericBltOperationTransparentBlt : public IWOXGenericBltOperation {
public:
    bool Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
             const WOXBitmapPaintInfo* record) override;
    bool BltStretched(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                      int srcHeight, const WOXBitmapPaintInfo* record) override;
};

// BitBlt / HALFTONE StretchBlt with the record's raster operation; needs a record.
class CWOXGenericBltOperationBitBlt : public IWOXGenericBltOperation {
public:
    bool Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
             const WOXBitmapPaintInfo* record) override;
    bool BltStretched(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                      int srcHeight, const WOXBitmapPaintInfo* record) override;
};

using WOXBltOperationPtr = SmartPointer<IWOXGenericBltOperation>;

// Shared instances: made by InitGenericBltOperations (idempotent), dropped by
// ReleaseGenericBltOperations; any thread may call these. There is no process-wide "current"
// operation: the nine-part engine is handed the one it draws with on every call.
void InitGenericBltOperations();
void ReleaseGenericBltOperations();
WOXBltOperationPtr GetAlphaBlendOperation();
WOXBltOperationPtr GetTransparentBltOperation();
WOXBltOperationPtr GetBitBltOperation();

// Windows generation, computed once: 0 Windows 9x (or unknown), 1 other, 2 Windows 2000, 3 Vista.
int GetOSGeneration();
bool IsOSGenerationWin9x();
bool IsOSGenerationWin2000();
bool IsOSGenerationVista();

// Colour-key copy of srcRect onto destRect (the mask emulation on generation 0).
bool TransparentCopy(HDC dst, const RECT& destRect, HDC src, const RECT& srcRect, COLORREF colour);
// Unscaled colour-key copy from the source's origin with plain BitBlts and masks; the source DC
// shows its picture again afterwards.
bool TransparentBltEmulation(HDC dst, int x, int y, HDC src, int width, int height, COLORREF colour);
// Per-pixel alpha copy of destRect's size from srcPoint.
bool AlphaBlendCopy(HDC dst, const RECT& destRect, HDC src, POINT srcPoint);
