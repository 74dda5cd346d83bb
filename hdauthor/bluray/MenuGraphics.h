// Blu-ray menu graphics: the interactive-graphics segment stream of one menu (composition with
// its buttons and commands, palette, run-length coded button objects), the BMP reader shared
// with the HD DVD subpicture encoder, and the three menu-graphics exports.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdProject.h"
#include "hdauthor.h"
#include "support/HdMem.h"

#include <cstdint>
#include <vector>

inline constexpr HdResult kBdErrNot32BitBitmap = HdCode403(5024);
inline constexpr HdResult kBdErrBitmapSize = HdCode403(5025);
inline constexpr HdResult kBdErrOpenBitmap = HdCode403(5027);
inline constexpr HdResult kBdErrNotBmp = HdCode401(1101);
inline constexpr HdResult kBdErrBmpContent = HdCode401(1103);

inline constexpr uint32_t kBdMaxSpuMenus = 100;
inline constexpr uint32_t kBdObjectFragment = 65515;

// Pixel rows bottom-up as BMP stores them (a top-down file is turned over), 8-bit rows padded
// to 4 bytes, 32-bit rows B, G, R, A. The data must cover width x height (1103). The numeric
// outs are optional.
HdResult ReadBmpFile(const wchar_t* path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                     HdMemBlock* pixels);

// The whole segment stream of one menu. With 32-bit button bitmaps the menu's palette is
// rebuilt from them. Buttons must lie inside the 8-bit menu bitmap (1103).
HdResult EncodeBdMenuGraphics(BdRecord* menu, const wchar_t* subpicturePath, HdMemBlock* out);

// One row of palette entries, run-length coded and ended with 00 00.
void AppendRunLengthRow(std::vector<uint8_t>& out, const uint8_t* entries, uint32_t width);

// The zbd* exports are declared in hdauthor.h.
