// Video for Windows drawing: DrawDibOpen, DrawDibDraw and DrawDibClose draw a device-independent
// bitmap into a device context, stretched to the destination, over StretchDIBits.
#pragma once

#include <windows.h>

typedef HANDLE HDRAWDIB;

// wFlags of DrawDibDraw (accepted; drawing is always immediate here).
#define DDF_UPDATE 0x0002u
#define DDF_SAME_HDC 0x0004u
#define DDF_SAME_DRAW 0x0008u
#define DDF_DONTDRAW 0x0010u
#define DDF_BACKGROUNDPAL 0x0200u

// A drawing handle, or null when none can be made.
HDRAWDIB DrawDibOpen();
// Draws the source rectangle of the bitmap (bits null: the rows right after the header and its
// colours) into the destination rectangle. A width or height of -1 in the destination takes the
// source's, one of -1 in the source the bitmap's. FALSE for a null or closed handle, a missing
// header, or when StretchDIBits draws nothing; with DDF_DONTDRAW nothing is drawn (TRUE).
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* lpbi,
                 void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags);
// Releases the handle: TRUE, FALSE for one that is not open.
BOOL DrawDibClose(HDRAWDIB hdd);
