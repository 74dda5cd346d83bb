// PNG, GIF, TIFF, TGA, PPM/PGM and PCX into top-down BGRA rows.
#include "imaging/PictureFormats.h"
#include "imaging/ImageRecordLayouts.h"
#include "imaging/JpegDecoder.h"

#include <win32/png.h>

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The product is taken in 64 bits: the sizes passed in fit 32 bits, so even the largest pair
// cannot overflow before it meets the pixel limit.
bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

// The decoders share this gate: it checks the size, records it and fills the plane with zeros,
// which is transparent black. DecodeGif relies on that fill for the canvas around its frame. A
// false return may leave fields already set; DecodePictureFormat resets the picture then.
bool Allocate(PictureImage* image, int32_t format, int64_t width, int64_t height) {
    if (!SizeAllowed(width, height))
        return false;
    image->format = format;
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->hasAlpha = false;
    try {
        image->bgra.assign(size_t(width * height * 4), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

inline void Put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

// ---- PNG ----------------------------------------------------------------------------------------

bool PngHeader(const uint8_t* data, size_t size, PictureFormatInfo* info) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, checksum
    // 4. The fixed offsets read below, up to 25, lie within them.
    if (size < 33 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    info->format = PICTURE_FORMAT_PNG;
    info->width = int32_t(Be32(data + 16));
    info->height = int32_t(Be32(data + 20));
    const uint8_t colourType = data[25];
    info->hasAlpha = colourType == 4 || colourType == 6;
    // A transparency chunk gives a palette or a colour key an alpha too.
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = Be32(data + at);
        if (std::memcmp(data + at + 4, "tRNS", 4) == 0)
            info->hasAlpha = true;
        // The transparency chunk has to precede the pixel data, so the walk ends at IDAT. It also
        // ends at a chunk that claims more bytes than are left, since no chunk can be found behind
        // it.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0 || length > size - at - 8)
            break;
        at += 12 + size_t(length);
    }
    return info->width > 0 && info->height > 0;
}

// The header's size is tested against the pixel limit before the loader runs, so an oversized
// picture costs no decoding. The plane takes its size from the loaded surface, while the alpha
// flag comes from the header chunks.
bool DecodePng(const uint8_t* data, size_t size, PictureImage* image) {
    PictureFormatInfo info;
    if (!PngHeader(data, size, &info) || !SizeAllowed(info.width, info.height))
        return false;
    win32::SurfacePtr surface = win32::LoadPngFromMemory(data, size, false);
    if (!surface || !Allocate(image, PICTURE_FORMAT_PNG, surface->width(), surface->height()))
        return false;
    for (int y = 0; y < surface->height(); ++y)
        std::memcpy(&image->bgra[size_t(y) * size_t(image->width) * 4], surface->row(y), size_t(image->width) * 4);
    image->hasAlpha = info.hasAlpha;
    return true;
}

// ---- GIF ----------------------------------------------------------------------------------------

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// giflib's read callback. Near the end it returns fewer bytes than asked for, and 0 at the end,
// which giflib takes as a read error. A negative count is treated as 0, so that the cast to size_t
// cannot make it huge.
int GifRead(GifFileType* gif, GifByteType* buffer, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(count, 0)), reader->size - reader->at);
    std::memcpy(buffer, reader->data + reader->at, n);
    reader->at += n;
    return int(n);
}

bool GifHeader(const uint8_t* data, size_t size, PictureFormatInfo* info) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    info->format = PICTURE_FORMAT_GIF;
    info->width = Le16(data + 6);
    info->height = Le16(data + 8);
    info->hasAlpha = false;
    return info->width > 0 && info->height > 0;
}

// Draws the first frame only, at its place on a canvas of the logical screen's size; DGifSlurp
// parses later frames, but they are not drawn. Once the file is open, failures only clear ok, so
// that control still reaches DGifCloseFile, which frees the frames and colour maps used here.
bool DecodeGif(const uint8_t* data, size_t size, PictureImage* image) {
    PictureFormatInfo info;
    if (!GifHeader(data, size, &info) || !SizeAllowed(info.width, info.height))
        return false;
    MemoryReader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GifRead, &error);
    if (!gif)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& desc = frame.ImageDesc;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        // Set beforehand because a GIF without a graphics control extension leaves the block
        // unfilled, and index 0 would then count as transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        ok = map && frame.RasterBits && desc.Width > 0 && desc.Height > 0 &&
             Allocate(image, PICTURE_FORMAT_GIF, gif->SWidth, gif->SHeight);
        if (ok) {
            image->hasAlpha = control.TransparentColor != NO_TRANSPARENT_COLOR;
            // Outside the first image the canvas is transparent (opaque background without a
            // transparent colour).
            if (!image->hasAlpha) {
                const GifColorType bg = gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount
                                            ? gif->SColorMap->Colors[gif->SBackGroundColor]
                                            : GifColorType{0, 0, 0};
                for (size_t i = 0; i < image->bgra.size(); i += 4)
                    Put(&image->bgra[i], bg.Red, bg.Green, bg.Blue, 255);
            }
            for (int y = 0; y < desc.Height; ++y) {
                // The frame may stick out of the canvas, and those pixels are dropped. With Left
                // 5, Width 10 and a canvas 12 wide, x from 0 to 6 lands on columns 5 to 11 and the
                // rest is skipped.
                const int cy = desc.Top + y;
                if (cy < 0 || cy >= image->height)
                    continue;
                for (int x = 0; x < desc.Width; ++x) {
                    const int cx = desc.Left + x;
                    if (cx < 0 || cx >= image->width)
                        continue;
                    const int index = frame.RasterBits[size_t(y) * size_t(desc.Width) + size_t(x)];
                    uint8_t* p = &image->bgra[(size_t(cy) * size_t(image->width) + size_t(cx)) * 4];
                    if (index == control.TransparentColor) {
                        Put(p, 0, 0, 0, 0);
                        continue;
                    }
                    const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                    Put(p, c.Red, c.Green, c.Blue, 255);
                }
            }
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// ---- TIFF ---------------------------------------------------------------------------------------

struct TiffMemory {
    const uint8_t* data;
    toff_t size;
    toff_t at;
};

// libtiff's read callback. TiffSeek may leave the position beyond size, so that is tested before
// the subtraction, which is unsigned and would wrap.
tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (count <= 0 || m->at >= m->size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(count), m->size - m->at);
    std::memcpy(buffer, m->data + m->at, size_t(n));
    m->at += n;
    return tmsize_t(n);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}
// Accepts a position past the end; TiffRead then returns 0. A negative step arrives as a very
// large unsigned offset, and the addition wraps round to the right place.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + offset;
    return m->at;
}
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->size;
}
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

void TiffSilence(const char*, const char*, va_list) {}

bool TiffSignature(const uint8_t* data, size_t size) {
    return size >= 8 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

// The handlers are process-wide in libtiff, so the first call silences other users of the library
// in this process too. The static's initialiser runs once, even with several threads. memory has
// to outlive the returned handle, which keeps the pointer for the callbacks.
TIFF* OpenTiff(TiffMemory* memory) {
    static const bool silenced = [] {
        TIFFSetErrorHandler(TiffSilence);
        TIFFSetWarningHandler(TiffSilence);
        return true;
    }();
    (void)silenced;
    return TIFFClientOpen("memory", "rm", memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                          TiffUnmap);
}

// Opens the TIFF just to read tags of the first directory and closes it again; DecodeTiff opens a
// handle of its own. An absent size tag leaves width or height at 0, which the final test refuses.
bool TiffHeader(const uint8_t* data, size_t size, PictureFormatInfo* info) {
    if (!TiffSignature(data, size))
        return false;
    TiffMemory memory{data, toff_t(size), 0};
    TIFF* tif = OpenTiff(&memory);
    if (!tif)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t compression = COMPRESSION_NONE, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Evaluated before TIFFClose, because extra points into memory the handle owns. Only the first
    // extra sample decides.
    const bool alpha = extraCount > 0 && extra &&
                       (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    TIFFClose(tif);
    info->format = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG ? PICTURE_FORMAT_JPEG_IN_TIFF
                                                                                      : PICTURE_FORMAT_TIFF;
    info->width = int32_t(std::min<uint32_t>(width, INT32_MAX));
    info->height = int32_t(std::min<uint32_t>(height, INT32_MAX));
    info->hasAlpha = alpha;
    return info->width > 0 && info->height > 0;
}

// Leaves strips, tiles, compression and colour models to libtiff's RGBA reader, which fills one
// packed 32-bit value per pixel, and then unpacks those values into the plane.
bool DecodeTiff(const uint8_t* data, size_t size, PictureImage* image) {
    PictureFormatInfo info;
    if (!TiffHeader(data, size, &info) || !SizeAllowed(info.width, info.height))
        return false;
    TiffMemory memory{data, toff_t(size), 0};
    TIFF* tif = OpenTiff(&memory);
    if (!tif)
        return false;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool unassociated = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
    std::vector<uint32_t> raster;
    bool ok = Allocate(image, info.format, info.width, info.height);
    if (ok) {
        raster.resize(size_t(info.width) * size_t(info.height));
        // ORIENTATION_TOPLEFT asks for the top row first, as the plane needs it; the reader's
        // plain form delivers the bottom row first. The closing 0 lets reading go on past errors
        // in the data.
        ok = TIFFReadRGBAImageOriented(tif, uint32_t(info.width), uint32_t(info.height), raster.data(),
                                       ORIENTATION_TOPLEFT, 0) == 1;
    }
    TIFFClose(tif);
    if (!ok)
        return false;
    image->hasAlpha = info.hasAlpha;
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t v = raster[i];
        uint8_t r = uint8_t(TIFFGetR(v)), g = uint8_t(TIFFGetG(v)), b = uint8_t(TIFFGetB(v)),
                a = uint8_t(TIFFGetA(v));
        // The RGBA reader premultiplies an unassociated alpha; the plane is kept straight.
        if (unassociated && a != 0 && a != 255) {
            // Undoes the multiplication with rounding: a stored 100 at alpha 128 becomes (100 *
            // 255 + 64) / 128 = 199. The cap at 255 catches a colour larger than its alpha. Alpha
            // 0 is left out because it would divide by zero, and 255 because nothing would change.
            r = uint8_t(std::min(255, (r * 255 + a / 2) / a));
            g = uint8_t(std::min(255, (g * 255 + a / 2) / a));
            b = uint8_t(std::min(255, (b * 255 + a / 2) / a));
        }
        Put(&image->bgra[i * 4], r, g, b, info.hasAlpha ? a : 255);
    }
    return true;
}

// ---- TGA ----------------------------------------------------------------------------------------

bool TgaHeader(const uint8_t* data, size_t size, const char* extension, PictureFormatInfo* info) {
    if (size < 18)
        return false;
    // TGA has no signature at its start. The 18 bytes compared are 17 characters and the closing
    // zero at the very end of the file; 44 is the 18-byte header plus the 26-byte footer. Without
    // the footer, only the .tga extension admits the data.
    const bool footer = size >= 44 && std::memcmp(data + size - 18, "TRUEVISION-XFILE.", 18) == 0;
    if (!footer && Lower(extension) != ".tga")
        return false;
    const uint8_t mapType = tgaheader::MapType.Read(data), type = tgaheader::ImageType.Read(data),
                  depth = tgaheader::Depth.Read(data);
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    if (mapType > 1 || !typeOk)
        return false;
    if ((type == 1 || type == 9) && (mapType != 1 || depth != 8))
        return false;
    if ((type == 2 || type == 10) && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    if ((type == 3 || type == 11) && depth != 8)
        return false;
    info->format = PICTURE_FORMAT_TGA;
    info->width = tgaheader::Width.Read(data);
    info->height = tgaheader::Height.Read(data);
    // The low four descriptor bits count the alpha bits. A 32-bit picture that declares none is
    // treated as opaque, and its fourth byte is ignored.
    info->hasAlpha = depth == 32 && (tgaheader::Descriptor.Read(data) & 0x0F) != 0;
    return info->width > 0 && info->height > 0;
}

// Reads forward through the id text, the colour map and then the pixels. Pixels are numbered in
// file order, and store turns that index into a place in the plane, so the raw and the run-length
// paths share one placement and conversion. Map and pixel bytes are checked against size before
// they are read.
bool DecodeTga(const uint8_t* data, size_t size, const char* extension, PictureImage* image) {
    PictureFormatInfo info;
    if (!TgaHeader(data, size, extension, &info) || !Allocate(image, PICTURE_FORMAT_TGA, info.width, info.height))
        return false;
    const uint8_t idLength = tgaheader::IdLength.Read(data), mapType = tgaheader::MapType.Read(data),
                  type = tgaheader::ImageType.Read(data), depth = tgaheader::Depth.Read(data),
                  descriptor = tgaheader::Descriptor.Read(data);
    const uint16_t mapFirst = tgaheader::MapFirst.Read(data), mapLength = tgaheader::MapLength.Read(data);
    const uint8_t mapDepth = tgaheader::MapDepth.Read(data);
    size_t at = tgaheader::kSize + idLength;
    std::vector<uint8_t> palette; // BGRA per entry
    if (mapType == 1) {
        const size_t entryBytes = (size_t(mapDepth) + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4 || at + entryBytes * mapLength > size)
            return false;
        // Pixel values count from entry 0, so the palette keeps mapFirst zeroed entries in front.
        // With mapFirst 16 and mapLength 16 it has 32 entries, and pixel value 16 picks the first
        // one stored.
        palette.resize(size_t(mapFirst + mapLength) * 4, 0);
        for (size_t i = 0; i < mapLength; ++i, at += entryBytes) {
            const uint8_t* p = data + at;
            uint8_t* q = &palette[(mapFirst + i) * 4];
            if (entryBytes == 2) {
                const uint16_t v = Le16(p);
                // Two-byte entries hold five bits each of red, green and blue, from high to low.
                // The factor 255 / 31 stretches them to the full range: 31 gives 255 and 16 gives
                // 131.
                Put(q, uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31),
                    uint8_t((v & 31) * 255 / 31), 255);
            } else {
                Put(q, p[2], p[1], p[0], entryBytes == 4 ? p[3] : 255);
            }
        }
    }
    const size_t pixelBytes = (size_t(depth) + 7) / 8;
    const bool rle = type >= 9;
    const size_t count = size_t(info.width) * size_t(info.height);
    const bool bottomUp = (descriptor & 0x20) == 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    auto store = [&](size_t index, const uint8_t* p) -> bool {
        // In a picture 4 wide and 4 high, index 6 is row 1, column 2. Stored bottom-up it lands on
        // y = 4 - 1 - 1 = 2, and stored right to left on x = 4 - 1 - 2 = 1.
        const size_t row = index / size_t(info.width), column = index % size_t(info.width);
        const size_t y = bottomUp ? size_t(info.height) - 1 - row : row;
        const size_t x = rightToLeft ? size_t(info.width) - 1 - column : column;
        uint8_t* q = &image->bgra[(y * size_t(info.width) + x) * 4];
        if (type == 1 || type == 9) {
            if (size_t(p[0]) * 4 + 4 > palette.size())
                return false;
            std::memcpy(q, &palette[size_t(p[0]) * 4], 4);
        } else if (type == 3 || type == 11) {
            Put(q, p[0], p[0], p[0], 255);
        } else if (pixelBytes == 2) {
            const uint16_t v = Le16(p);
            Put(q, uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31),
                uint8_t((v & 31) * 255 / 31), 255);
        } else {
            Put(q, p[2], p[1], p[0], pixelBytes == 4 && info.hasAlpha ? p[3] : 255);
        }
        return true;
    };
    for (size_t index = 0; index < count;) {
        if (!rle) {
            if (at + pixelBytes > size || !store(index, data + at))
                return false;
            at += pixelBytes;
            ++index;
            continue;
        }
        if (at >= size)
            return false;
        const uint8_t packet = data[at++];
        // The low seven bits hold the run length less one: 0x83 is one pixel repeated 4 times,
        // 0x03 is 4 separate pixels. A run may continue into the next row, since index is linear,
        // but not past the picture's last pixel.
        const size_t run = size_t(packet & 0x7F) + 1;
        if (index + run > count)
            return false;
        if (packet & 0x80) {
            if (at + pixelBytes > size)
                return false;
            for (size_t i = 0; i < run; ++i)
                if (!store(index + i, data + at))
                    return false;
            at += pixelBytes;
        } else {
            if (at + pixelBytes * run > size)
                return false;
            for (size_t i = 0; i < run; ++i, at += pixelBytes)
                if (!store(index + i, data + at))
                    return false;
        }
        index += run;
    }
    image->hasAlpha = info.hasAlpha;
    return true;
}

// ---- PPM / PGM ----------------------------------------------------------------------------------

// Reads the next unsigned number of a netpbm header (comments skipped). False at the end.
bool NetpbmNumber(const uint8_t* data, size_t size, size_t* at, uint32_t* value) {
    size_t i = *at;
    for (;;) {
        while (i < size && std::isspace(data[i]))
            ++i;
        if (i < size && data[i] == '#') {
            while (i < size && data[i] != '\n' && data[i] != '\r')
                ++i;
            continue;
        }
        break;
    }
    if (i >= size || !std::isdigit(data[i]))
        return false;
    uint64_t v = 0;
    while (i < size && std::isdigit(data[i])) {
        v = v * 10 + uint64_t(data[i] - '0');
        if (v > 0xFFFFFFFFull)
            return false;
        ++i;
    }
    *at = i;
    *value = uint32_t(v);
    return true;
}

struct NetpbmHeader {
    char kind = 0; // '2', '3', '5', '6'
    uint32_t width = 0, height = 0, maxValue = 0;
    size_t dataStart = 0;
};

bool ReadNetpbmHeader(const uint8_t* data, size_t size, NetpbmHeader* header) {
    if (size < 3 || data[0] != 'P' || (data[1] != '2' && data[1] != '3' && data[1] != '5' && data[1] != '6'))
        return false;
    header->kind = char(data[1]);
    size_t at = 2;
    if (!NetpbmNumber(data, size, &at, &header->width) || !NetpbmNumber(data, size, &at, &header->height) ||
        !NetpbmNumber(data, size, &at, &header->maxValue))
        return false;
    // Just one whitespace byte separates the header from the samples. Skipping more would swallow
    // binary samples that happen to equal a space or a newline.
    if (header->maxValue == 0 || header->maxValue > 65535 || at >= size || !std::isspace(data[at]))
        return false;
    header->dataStart = at + 1;
    return header->width > 0 && header->height > 0;
}

bool NetpbmInfo(const uint8_t* data, size_t size, PictureFormatInfo* info) {
    NetpbmHeader header;
    if (!ReadNetpbmHeader(data, size, &header) || header.width > INT32_MAX || header.height > INT32_MAX)
        return false;
    info->format = header.kind == '2' || header.kind == '5' ? PICTURE_FORMAT_PGM : PICTURE_FORMAT_PPM;
    info->width = int32_t(header.width);
    info->height = int32_t(header.height);
    info->hasAlpha = false;
    return true;
}

bool DecodeNetpbm(const uint8_t* data, size_t size, PictureImage* image) {
    NetpbmHeader header;
    PictureFormatInfo info;
    if (!NetpbmInfo(data, size, &info) || !ReadNetpbmHeader(data, size, &header) ||
        !Allocate(image, info.format, info.width, info.height))
        return false;
    const bool grey = info.format == PICTURE_FORMAT_PGM;
    const bool ascii = header.kind == '2' || header.kind == '3';
    const size_t channels = grey ? 1 : 3;
    const size_t sampleBytes = header.maxValue > 255 ? 2 : 1;
    const size_t count = size_t(info.width) * size_t(info.height);
    size_t at = header.dataStart;
    // Checks the whole binary size once, so sample can read without bounds checks. Dividing avoids
    // an overflow in count times the pixel size. Text samples have no fixed size; there
    // NetpbmNumber reports the end.
    if (!ascii && (size - at) / (channels * sampleBytes) < count)
        return false;
    // Hands out the next sample, from text or binary, scaled to 0..255 with rounding: with
    // maxValue 1023, 512 becomes (512 * 255 + 511) / 1023 = 128. Even 65535 * 255 + 32767 fits 32
    // bits. Two-byte samples are big-endian.
    auto sample = [&](uint32_t* value) -> bool {
        if (ascii) {
            if (!NetpbmNumber(data, size, &at, value))
                return false;
        } else if (sampleBytes == 2) {
            *value = (uint32_t(data[at]) << 8) | data[at + 1];
            at += 2;
        } else {
            *value = data[at++];
        }
        if (*value > header.maxValue)
            return false;
        *value = (*value * 255 + header.maxValue / 2) / header.maxValue;
        return true;
    };
    for (size_t i = 0; i < count; ++i) {
        uint32_t c[3] = {0, 0, 0};
        for (size_t k = 0; k < channels; ++k)
            if (!sample(&c[k]))
                return false;
        if (grey)
            c[1] = c[2] = c[0];
        Put(&image->bgra[i * 4], uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255);
    }
    return true;
}

// ---- PCX ----------------------------------------------------------------------------------------

bool PcxHeader(const uint8_t* data, size_t size, PictureFormatInfo* info) {
    if (size < pcxheader::kSize || pcxheader::Manufacturer.Read(data) != 0x0A || pcxheader::Version.Read(data) > 5 ||
        pcxheader::Encoding.Read(data) != 1)
        return false;
    const uint8_t bits = pcxheader::BitsPerPixel.Read(data), planes = pcxheader::Planes.Read(data);
    // These are the combinations DecodePcx can draw: 8 bits with one plane uses the 256-colour
    // palette, and with three or four planes holds the colours directly; 1 bit with one plane is
    // black and white, and with four planes a 16-colour index.
    const bool supported = (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                           (bits == 1 && (planes == 1 || planes == 4));
    if (!supported)
        return false;
    const int32_t xMin = pcxheader::XMin.Read(data), yMin = pcxheader::YMin.Read(data),
                  xMax = pcxheader::XMax.Read(data), yMax = pcxheader::YMax.Read(data);
    if (xMax < xMin || yMax < yMin || pcxheader::BytesPerLine.Read(data) == 0)
        return false;
    info->format = PICTURE_FORMAT_PCX;
    info->width = xMax - xMin + 1;
    info->height = yMax - yMin + 1;
    info->hasAlpha = bits == 8 && planes == 4;
    return true;
}

// Expands one scan line at a time into line, where the planes lie one after another, bytesPerLine
// apart, and then gathers each pixel from them. bytesPerLine may exceed the visible width; the
// excess is padding that has to be decoded but is not drawn.
bool DecodePcx(const uint8_t* data, size_t size, PictureImage* image) {
    PictureFormatInfo info;
    if (!PcxHeader(data, size, &info) || !Allocate(image, PICTURE_FORMAT_PCX, info.width, info.height))
        return false;
    const uint8_t bits = pcxheader::BitsPerPixel.Read(data), planes = pcxheader::Planes.Read(data);
    const size_t bytesPerLine = pcxheader::BytesPerLine.Read(data);
    // This bound keeps the per-pixel reads of each plane inside line: 10 pixels at 1 bit need 10
    // bits, so bytesPerLine must be at least 2.
    if (bytesPerLine * 8 < size_t(info.width) * bits)
        return false;
    const size_t lineBytes = bytesPerLine * planes;
    std::vector<uint8_t> line(lineBytes);
    const uint8_t* palette256 = nullptr;
    if (bits == 8 && planes == 1) {
        // The 256-colour palette stands at the end of the file: a 0x0C byte and then 256 * 3 = 768
        // bytes, hence 769. The size check keeps it from overlapping the 128-byte header.
        if (size < 128 + 769 || data[size - 769] != 0x0C)
            return false;
        palette256 = data + size - 768;
    }
    size_t at = pcxheader::kSize;
    for (int32_t y = 0; y < info.height; ++y) {
        // Run-length coded; runs may cross plane boundaries within the scan line.
        for (size_t filled = 0; filled < lineBytes;) {
            if (at >= size)
                return false;
            uint8_t value = data[at++];
            size_t run = 1;
            // The top two bits mark a run: 0xC5 0x20 stands for five bytes of 0x20. A run of 0
            // writes nothing but still consumes two bytes, so the loop comes to an end on any
            // input.
            if ((value & 0xC0) == 0xC0) {
                run = value & 0x3F;
                if (at >= size)
                    return false;
                value = data[at++];
            }
            // A run longer than the rest of the line is cut, and the surplus does not carry over
            // into the next line.
            for (size_t i = 0; i < run && filled < lineBytes; ++i)
                line[filled++] = value;
        }
        uint8_t* row = &image->bgra[size_t(y) * size_t(info.width) * 4];
        for (int32_t x = 0; x < info.width; ++x) {
            uint8_t* q = row + size_t(x) * 4;
            if (bits == 8 && planes == 1) {
                const uint8_t* c = palette256 + size_t(line[size_t(x)]) * 3;
                Put(q, c[0], c[1], c[2], 255);
            } else if (bits == 8) {
                Put(q, line[size_t(x)], line[bytesPerLine + size_t(x)], line[2 * bytesPerLine + size_t(x)],
                    planes == 4 ? line[3 * bytesPerLine + size_t(x)] : 255);
            } else {
                int index = 0;
                // Each plane adds one bit of the index, plane 0 the lowest. The leftmost pixel is
                // in the high bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5. With four
                // planes the index runs from 0 to 15, with three palette bytes for each.
                for (int p = 0; p < planes; ++p)
                    index |= ((line[size_t(p) * bytesPerLine + size_t(x) / 8] >> (7 - x % 8)) & 1) << p;
                if (planes == 1) {
                    const uint8_t v = index ? 255 : 0;
                    Put(q, v, v, v, 255);
                } else {
                    const uint8_t* c = data + pcxheader::Palette16.offset + index * 3;
                    Put(q, c[0], c[1], c[2], 255);
                }
            }
        }
    }
    image->hasAlpha = info.hasAlpha;
    return true;
}

// ---- JPEG streams (a JPEG behind another extension) -----------------------------------------

bool JpegInfo(const uint8_t* data, size_t size, PictureFormatInfo* info, PictureImage* image) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    JpegDecoder decoder;
    if (!decoder.Open(data, size))
        return false;
    info->format = PICTURE_FORMAT_JPEG;
    info->width = decoder.Info().width;
    info->height = decoder.Info().height;
    info->hasAlpha = false;
    // A null image asks only for the format and size, as ProbePictureFormat does; with an image,
    // the same open decoder goes on to the pixels.
    if (!image)
        return true;
    if (!Allocate(image, PICTURE_FORMAT_JPEG, info->width, info->height))
        return false;
    // Any warning (data run out, corrupt data) refuses the picture.
    return decoder.DecodeRows(TopDownPixelRows(image->bgra.data(), info->width, info->height,
                                               ptrdiff_t(info->width) * 4, PixelLayout::Bgra32)) &&
           decoder.Warnings() == 0;
}

} // namespace

bool IsJpegLikePictureFormat(int32_t code) {
    return code == 10 || code == 11 || (code >= 21 && code <= 24) || code == 98 || code == 101;
}

// Tries the formats in turn, and the first that accepts wins. TGA comes last because the extension
// can stand in for a signature there, so a PNG named .tga is still found to be a PNG. info may be
// null; when given, it is reset first and keeps the defaults on failure.
bool ProbePictureFormat(const uint8_t* data, size_t size, const char* extension, PictureFormatInfo* info) {
    PictureFormatInfo scratch;
    PictureFormatInfo* out = info ? info : &scratch;
    *out = PictureFormatInfo();
    if (!data)
        return false;
    // Gathered apart from the caller's record because a header reader may fill in some fields and
    // then refuse. The one that succeeds sets all four, so nothing of an earlier try remains.
    PictureFormatInfo found;
    const bool ok = PngHeader(data, size, &found) || GifHeader(data, size, &found) ||
                    TiffHeader(data, size, &found) || NetpbmInfo(data, size, &found) ||
                    PcxHeader(data, size, &found) || JpegInfo(data, size, &found, nullptr) ||
                    TgaHeader(data, size, extension, &found);
    if (!ok)
        return false;
    *out = found;
    return true;
}

// The content decides the decoder; the extension counts only for TGA. The decoders read the header
// again themselves, so info mainly serves to choose the case. On failure the picture is reset, so
// the caller does not get a half-filled plane or a size without its pixels.
bool DecodePictureFormat(const uint8_t* data, size_t size, const char* extension, PictureImage* image) {
    if (!data || !image)
        return false;
    *image = PictureImage();
    PictureFormatInfo info;
    if (!ProbePictureFormat(data, size, extension, &info))
        return false;
    bool ok = false;
    switch (info.format) {
    case PICTURE_FORMAT_PNG: ok = DecodePng(data, size, image); break;
    case PICTURE_FORMAT_GIF: ok = DecodeGif(data, size, image); break;
    case PICTURE_FORMAT_TIFF:
    case PICTURE_FORMAT_JPEG_IN_TIFF: ok = DecodeTiff(data, size, image); break;
    case PICTURE_FORMAT_PPM:
    case PICTURE_FORMAT_PGM: ok = DecodeNetpbm(data, size, image); break;
    case PICTURE_FORMAT_PCX: ok = DecodePcx(data, size, image); break;
    case PICTURE_FORMAT_JPEG: ok = JpegInfo(data, size, &info, image); break;
    case PICTURE_FORMAT_TGA: ok = DecodeTga(data, size, extension, image); break;
    default: break;
    }
    if (!ok)
        *image = PictureImage();
    return ok;
}
