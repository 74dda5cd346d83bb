// PNG files of surfaces: captures for tests and people, pictures loaded as BGRA surfaces.
#pragma once

#include "win32/gdi.h"

#include <string>

namespace win32 {

enum class PngAlpha {
    Opaque,        // write RGB; the alpha byte of the surface is ignored (windows, the screen)
    Straight,      // write RGBA as stored
    Premultiplied, // the surface holds premultiplied alpha: unpremultiply when writing
};

// Writes the surface (or the part `area` of it, clipped to the surface) as a PNG file.
// False with the last error set when the file cannot be written.
bool SaveSurfacePng(const Surface& surface, const std::string& path, PngAlpha alpha = PngAlpha::Opaque);
bool SaveSurfacePng(const Surface& surface, const RECT& area, const std::string& path,
                    PngAlpha alpha = PngAlpha::Opaque);

// Reads a PNG file into a new BGRA surface (any PNG colour type and depth); premultiply for
// AlphaBlend with AC_SRC_ALPHA. Null with the last error set on a missing or malformed file.
SurfacePtr LoadPng(const std::string& path, bool premultiply = false);
// The same from memory.
SurfacePtr LoadPngFromMemory(const void* data, size_t size, bool premultiply = false);

} // namespace win32
