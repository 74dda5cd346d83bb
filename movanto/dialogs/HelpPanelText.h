// Helpers of the help panel: its text values (escapes, word wrap around tags) and its pictures
// (24-bit bottom-up DIBs in one block the caller frees with std::free).
#pragma once

#include "core/ImageImport.h"

#include <windows.h>

constexpr int kHelpTextBufferSize = 4096;

// "\\n", "\\t" and "\\\\" translated; trailing blanks removed. dst holds at least strlen(src) + 1.
void UnescapeHelpText(char* dst, const char* src);
BOOL IsHelpTextBreak(int ch);
// Breaks the text in place with " \n" before lineLength characters outside tags; text is a buffer
// of at least 4096 bytes. Insertions stop where the text would pass 4095 characters.
void WrapHelpText(char* text, int lineLength);
BITMAPINFOHEADER* LoadPictureAs24BitDib(const char* path, ImagePictureInfo* info);
// The rectangle (edges inclusive) of the picture as a new DIB; the edges are clamped to the
// picture, null when nothing of it is left.
BITMAPINFOHEADER* CropDib(const BITMAPINFOHEADER* dib, const BYTE* pixels, int left, int top, int right,
                          int bottom);
