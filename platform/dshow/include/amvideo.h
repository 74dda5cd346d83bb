// The format blocks of video media types.
#pragma once

#include "strmif.h"
#include "win32/gdi.h"

// Lays out two video format blocks that share their leading fields up to AvgTimePerFrame; the
// second then adds interlace, copy-protection and aspect fields, so bmiHeader sits at offset 48 in
// one and 72 in the other.
typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

typedef struct tagVIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER2;

// 32 bytes of rectangles, 16 of rates and frame time, and 40 of bitmap header make 88.
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER keeps its stored size");
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 keeps its stored size");

// dwInterlaceFlags of VIDEOINFOHEADER2.
#define AMINTERLACE_IsInterlaced 0x00000001u
#define AMINTERLACE_1FieldPerSample 0x00000002u
#define AMINTERLACE_Field1First 0x00000004u
// Mask first, then compare for equality: the pattern spans two bits.
#define AMINTERLACE_FieldPatternMask 0x00000030u
#define AMINTERLACE_FieldPatBothRegular 0x00000020u
#define AMINTERLACE_DisplayModeMask 0x000000C0u
#define AMINTERLACE_DisplayModeBobOrWeave 0x00000080u
