// A window region cut to a bitmap's shape: every pixel whose colour differs from the key colour
// belongs to it. Each row's runs of such pixels are one rectangle apiece, so the region is built
// in one go from at most a few rectangles per row instead of one union per pixel; the region of a
// file is made once and kept for the process (the shapes are skin files that do not change while
// the program runs).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class CWOX_DIB;

// The rectangles of the row runs of a 32-bit BGRA (or 24-bit BGR) picture, rows from the top;
// bytesPerPixel 3 or 4, stride in bytes.
std::vector<RECT> BitmapRowRuns(const uint8_t* pixels, int width, int height, int stride, int bytesPerPixel,
                                COLORREF key);
// The region of the rectangles (null for none).
HRGN RegionFromRects(const std::vector<RECT>& rects);
// The region of a loaded bitmap; null when it is empty or of another depth than 24 or 32 bits.
HRGN CreateRegionFromBitmap(const CWOX_DIB& bitmap, COLORREF key);
// The region of a bitmap file, made the first time the file is asked for and kept: a new
// region the caller owns, a copy of the kept one; null when the file cannot be read.
HRGN CachedRegionFromBitmapFile(const char* path, COLORREF key);
