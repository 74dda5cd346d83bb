// HD DVD menu subpictures: one run-length coded subpicture unit (2-bit with 16- or 32-bit
// addresses, or 8-bit with a 256-colour palette) built from an 8-bit BMP of colour numbers.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"
#include "support/HdString.h"

#include <cstdint>

// The subpicture attributes are the HD DVD description's record.
#include "hddvd/HdDvdDescription.h"
using hdauthor::HdDvdSubpictureAttributes;
static_assert(sizeof(HdDvdSubpictureAttributes) == 1088);

inline constexpr uint32_t kSpuDepth2Bit16 = 0;
inline constexpr uint32_t kSpuDepth2Bit32 = 1;
inline constexpr uint32_t kSpuDepth8Bit = 4;

inline constexpr HdResult kSpuErrNullOut = HdCode401(87);      // 0x04010057
inline constexpr HdResult kSpuErrBitmapSize = HdCode401(1102); // 0x0401044E
inline constexpr HdResult kSpuErrBitmapContent = HdCode401(1103);
// A 16-bit-address unit that would not fit its 16-bit size field (Win32 ERROR_ARITHMETIC_OVERFLOW).
inline constexpr HdResult kSpuErrUnitTooLarge = 534;

// Encodes the bitmap into one subpicture unit (*unit is a new block the caller frees).
HdResult EncodeSubpictureUnit(const HdDvdSubpictureAttributes* attributes, uint32_t videoMode,
                              const wchar_t* bitmapPath, HdMemBlock* unit);

// Writes the unit into a new temporary file ("hdspu" prefix) and hands its name back; the
// caller reads and deletes the file and frees the name. On error *fileName stays null.
HdResult WriteHdSubpictureFile(const HdDvdSubpictureAttributes* attributes, const wchar_t* bitmapPath,
                               HdBstr* fileName, uint32_t videoMode);

// Reads a BMP of one byte per pixel whose stored width and height must equal the picture size
// (1102): the rows as stored.
HdResult ReadBmpFileOfSize(const HdDvdSubpictureAttributes* attributes, uint32_t videoMode,
                           const wchar_t* bitmapPath, HdMemBlock* pixels);
