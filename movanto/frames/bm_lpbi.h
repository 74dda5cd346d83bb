// Packed bitmaps: a BITMAPINFOHEADER, an optional colour table and bottom-up rows padded to
// 32 bits in one block, passed around as a (header, bits) pair. Size arithmetic, allocation,
// clearing and filling with clipping, single pixels and lines, and 1:1 rectangle copies.
//
// Rectangles are top-down (y = 0 is the top row) with exclusive right and bottom; picture row y
// is stored row (height - 1 - y). SetPixel24 and GetPixel24 count stored rows instead.
#pragma once

#include "RuViCore/CoreMemory.h"

#include <com/guid.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifndef BI_BITFIELDS
#define BI_BITFIELDS 3
#endif

// The four characters of a compression code read as a little-endian number.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<uint8_t>(a)) | (static_cast<DWORD>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<DWORD>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<DWORD>(static_cast<uint8_t>(d)) << 24);
}
inline constexpr DWORD FOURCC_I420 = MakeFourCC('I', '4', '2', '0');
inline constexpr DWORD FOURCC_IYUV = MakeFourCC('I', 'Y', 'U', 'V');
inline constexpr DWORD FOURCC_Y411 = MakeFourCC('Y', '4', '1', '1');
inline constexpr DWORD FOURCC_YV12 = MakeFourCC('Y', 'V', '1', '2');
inline constexpr DWORD FOURCC_V422 = MakeFourCC('V', '4', '2', '2');
inline constexpr DWORD FOURCC_YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
inline constexpr DWORD FOURCC_RGBA = MakeFourCC('R', 'G', 'B', 'A');
inline constexpr DWORD FOURCC_YUNV = MakeFourCC('Y', 'U', 'N', 'V');
inline constexpr DWORD FOURCC_YUYV = MakeFourCC('Y', 'U', 'Y', 'V');
inline constexpr DWORD FOURCC_YVU9 = MakeFourCC('Y', 'V', 'U', '9');
inline constexpr DWORD FOURCC_YVYU = MakeFourCC('Y', 'V', 'Y', 'U');
inline constexpr DWORD FOURCC_UYVY = MakeFourCC('U', 'Y', 'V', 'Y');
inline constexpr DWORD FOURCC_VYUY = MakeFourCC('V', 'Y', 'U', 'Y');

// Formats whose image size is stride x height, and those of them that have rows.
bool IsSizedDIBCompression(DWORD compression);
bool IsRowDIBCompression(DWORD compression);
// A packed YUYV-style format (pairs of pixels as Y, U, Y, V).
bool IsYUYVCompression(DWORD compression);

// Header size (a biSize of 0 reads as 40 and is written back), colour-table bytes by the packed
// rule (12 for BI_BITFIELDS, else 4 x biClrUsed), row stride (0 for negative widths and formats
// without rows), image size (biSizeImage, or computed for the sized set and stored back; 0 when
// unknown or above 32 bits). The header must be readable for 40 bytes; null gives 0.
DWORD GetDIBHeaderSize(BITMAPINFOHEADER* header);
DWORD GetDIBTableSize(BITMAPINFOHEADER* header);
DWORD GetDIBStride(const BITMAPINFOHEADER* header);
DWORD GetDIBImageSize(BITMAPINFOHEADER* header);
// The pixels of a packed bitmap: header + header size + table bytes; null for a null header.
BYTE* GetDIBBits(BITMAPINFOHEADER* header);

LONG GetDIBWidth(const BITMAPINFOHEADER* header);
// The palette rule: colour count (biClrUsed, or 2^bits below 16 bits), table bytes, and the bits
// pointer behind header + 40 + table.
DWORD GetDIBColorCount(const BITMAPINFOHEADER* header);
DWORD GetDIBColorTableSize(const BITMAPINFOHEADER* header);
BYTE* GetDIBPaletteBits(BITMAPINFOHEADER* header);
// Header + table + image, 0 when any part is unknown or the sum passes 32 bits.
DWORD GetDIBPackedSize(BITMAPINFOHEADER* header);

void SetGreyColorTable(BITMAPINFOHEADER* header);
bool InitDIBHeader(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitCount, DWORD colorCount,
                   bool grey);
bool InitDIBHeaderEx(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitCount, DWORD compression,
                     DWORD imageSize, LONG xPelsPerMeter, LONG yPelsPerMeter, DWORD colorsUsed,
                     DWORD colorsImportant);

// Header-only info with a grey table (memory type 52).
BITMAPINFOHEADER* AllocBitmapInfo(LONG width, LONG height, WORD bitCount);
void FreeBitmapInfo(BITMAPINFOHEADER* info);
// 40 + stride x |height| bytes, header without colour table, pixels not cleared.
BITMAPINFOHEADER* AllocDIB(LONG width, LONG height, WORD bitCount, TMemoryType memoryType);
BITMAPINFOHEADER* AllocFilledDIB(LONG width, LONG height, WORD bitCount, TMemoryType memoryType,
                                 COLORREF color);
BITMAPINFOHEADER* DuplicateDIB(BITMAPINFOHEADER* header, const BYTE* bits, TMemoryType memoryType);
// Frees a packed bitmap made here with its packed size under the type; null is accepted.
void FreeDIB(BITMAPINFOHEADER* header, TMemoryType memoryType);

void MediaSubtypeFromDIB(GUID* subtype, const BITMAPINFOHEADER* header);
DWORD FourCCFromMediaSubtype(const GUID& subtype);

bool ClearBitmap(BITMAPINFOHEADER* header, BYTE* bits, const RECT* rect);
bool FillBitmapBytes(BITMAPINFOHEADER* header, BYTE* bits, BYTE value, const RECT* rect);
// colour as 0x00RRGGBB.
bool FillBitmapRGB(BITMAPINFOHEADER* header, BYTE* bits, DWORD color, const RECT* rect);
bool FillBitmapColorRef(BITMAPINFOHEADER* header, BYTE* bits, COLORREF color, const RECT* rect);
bool FillBitmapYUYV(BITMAPINFOHEADER* header, BYTE* bits, BYTE y, BYTE u, BYTE v, const RECT* rect);

void SetPixel24(const BITMAPINFOHEADER* header, BYTE* bits, LONG stride, LONG x, LONG y, COLORREF color);
COLORREF GetPixel24(const BITMAPINFOHEADER* header, const BYTE* bits, LONG stride, LONG x, LONG y);
void DrawHLine24(const BITMAPINFOHEADER* header, BYTE* bits, LONG x0, LONG x1, LONG y, COLORREF color);
void DrawVLine24(const BITMAPINFOHEADER* header, BYTE* bits, LONG x, LONG y0, LONG y1, COLORREF color);
void DrawFrame24(const BITMAPINFOHEADER* header, BYTE* bits, LONG left, LONG top, LONG right, LONG bottom,
                 COLORREF color);

bool ClipBlitRects(const BITMAPINFOHEADER* destination, RECT* destinationRect, const BITMAPINFOHEADER* source,
                   RECT* sourceRect);
bool CopyBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, LONG x, LONG y,
                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);
void CopyRows(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
              LONG bytesPerRow, LONG rows);
void CopyPlane(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
               LONG bytesPerRow, LONG rows);
void CopyBlock24(BITMAPINFOHEADER* destination, LONG destinationRow, LONG destinationX,
                 const BITMAPINFOHEADER* source, LONG sourceRow, LONG sourceX, LONG rows, LONG columns);
bool FastCopy(void* destination, const void* source, size_t bytes);
bool CopyDIBSameSize(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                     const BYTE* sourceBits);

// The copy method of FastCopy ("MemCpyIndex", section "Special"); -1 the default.
void SetFastCopyMethod(int32_t method);
int32_t GetFastCopyMethod();
