// The mixer's DIB files: a BMP file (with or without its 14-byte file header, core headers widened
// to 40 bytes, run-length rows expanded) read into one movable, zero-filled global memory block of
// BITMAPINFOHEADER, colour table (RGBQUADs; the three masks of bit-field files) and pixel rows,
// the palette made from such a block and the device bitmap made of it. The bytes are read by the
// program's one BMP decoder (imaging/BmpDecoder.h); every count and size is checked there and here
// before a block is sized from it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Largest width or height, and largest pixel block, the mixer takes from a file.
inline constexpr int32_t kNSMDibMaxSide = 16384;
inline constexpr uint64_t kNSMDibMaxBytes = 256ull << 20;

// The colour count: biClrUsed of a 40-byte header when set, else by the bit count (1: 2, 4: 16,
// 8: 256, others 0). The header is a BITMAPINFOHEADER or a BITMAPCOREHEADER (its first word says).
uint32_t NSMDibNumColors(const void* header);
// Bytes of the colour table: the count times 3 for a core header, times 4 otherwise.
uint32_t NSMDibPaletteSize(const void* header);
// Offset of the pixel rows in a block: header, colour table and, for bit-field DIBs, the masks.
uint32_t NSMDibBitsOffset(const BITMAPINFOHEADER* header);

// Header and colour table of the file from its current position; the file position is left at the
// pixel rows. Null when the file holds no legitimate DIB (nothing stays allocated).
HGLOBAL NSMReadDibHeader(HANDLE file);
// The whole DIB of the file: header, colour table and rows. Null when the file cannot be opened,
// holds no legitimate DIB or ends before its rows do.
HGLOBAL NSMReadDibFile(const char* path);
// The same two from bytes in memory (what the file functions read; the fuzz targets' entry).
HGLOBAL NSMReadDibHeaderBytes(const uint8_t* data, size_t size, uint32_t* pixelStart = nullptr);
HGLOBAL NSMReadDibBytes(const uint8_t* data, size_t size);

// The first 40 bytes of the block, with a zero image size and colour count filled in. False for a
// null or too small block.
bool NSMDibInfo(HGLOBAL block, BITMAPINFOHEADER* out);
// The palette of a header with a colour table (one entry per colour), the 256-colour cube for a
// 24-bit DIB without one, null for other headers.
HPALETTE NSMCreateDibPalette(const BITMAPINFOHEADER* header);
HPALETTE NSMCreateDibPaletteFromBlock(HGLOBAL block);
// A device bitmap of the block's pixels (CreateDIBitmap on a screen DC, the palette realised while
// it is made when one is given).
HBITMAP NSMBitmapFromDib(HGLOBAL block, HPALETTE palette);
