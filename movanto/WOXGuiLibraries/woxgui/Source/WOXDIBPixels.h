// Header helpers shared by all bitmap code, row converters to 24 bits and to 8-bit grey, and
// the routines that build and prepare a per-pixel alpha channel.
#pragma once

#include <windows.h>

#include <cstdint>

// True for an information header, false for a 12-byte OS/2 core header.
bool IsDIBHeaderInfo(const BITMAPINFOHEADER* header);
// Colour-table entries: 2, 16 or 256 by bit count (0 above 8), or a non-zero colours-used value.
int GetDIBPaletteSize(const BITMAPINFOHEADER* header);
int GetDIBWidthFromHeader(const BITMAPINFOHEADER* header);
int GetDIBAbsHeightFromHeader(const BITMAPINFOHEADER* header);
// ((width x bit count + 31) / 32) x 4; 0 for a null header or a negative width.
int64_t GetDIBStrideFromHeader(const BITMAPINFOHEADER* header);
int64_t GetDIBImageSizeFromHeader(const BITMAPINFOHEADER* header);
bool IsDIB32(const BITMAPINFOHEADER* header, const uint8_t* bits);
// Bytes per pixel of the depths with whole bytes per channel: 8, 24 and 32 bits; 0 otherwise.
int GetDIBChannelBytes(int bitCount);
// Makes the header a 40-byte BI_RGB header of one plane; the other fields are left as they are.
void SetDIBHeaderRGB(BITMAPINFOHEADER& header, int width, int height, int bitCount);
// The one row copy of the rectangle cuts: rows of `bytes` bytes from the first source row to the
// first destination row, each side stepping by its own signed row distance.
void CopyDIBRows(uint8_t* to, int64_t toStep, const uint8_t* from, int64_t fromStep, int rows, size_t bytes);

// Row converters: destination rows of 24 bits from source rows, in stored order. False for null
// pointers or a width or height of 0 or below.
bool ConvertDIB1To24(uint8_t* destination, const uint8_t* source, int width, int height);
bool ConvertDIB4To24(uint8_t* destination, const uint8_t* source, const RGBQUAD* colours, int width,
                     int height);
bool ConvertDIB8To24(uint8_t* destination, const uint8_t* source, const RGBQUAD* colours, int width,
                     int height);
bool ConvertDIB16To24(uint8_t* destination, const uint8_t* source, uint16_t redMask, uint16_t greenMask,
                      uint16_t blueMask, int width, int height);
bool ConvertDIB32To24(uint8_t* destination, const uint8_t* source, uint32_t redMask, uint32_t greenMask,
                      uint32_t blueMask, int width, int height);
// One grey byte per pixel; the destination's 256 colour entries become the grey ramp (reserved
// bytes untouched), also when the conversion fails.
bool ConvertDIB24To8Grey(uint8_t* destination, RGBQUAD* destinationColours, const uint8_t* source, int width,
                         int height);

// 32-bit bitmaps only: colour channels multiplied by alpha / 255 (truncating).
bool PremultiplyDIBAlpha(const BITMAPINFOHEADER* header, uint8_t* bits);
// 32-bit only: alpha := keyAlpha where the colour equals the key, otherAlpha elsewhere.
bool SetDIBAlphaByColorKey(const BITMAPINFOHEADER* header, uint8_t* bits, BYTE keyAlpha, COLORREF key,
                           BYTE otherAlpha);
// A colour of three 16-bit components of which the low bytes are used.
struct WOXColour16 {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};
// 32-bit only: alpha := the pixel's grey level (blue + green + red) / 3, colour := the colour.
bool SetDIBAlphaFromGrey(const BITMAPINFOHEADER* header, uint8_t* bits, const WOXColour16& colour);
