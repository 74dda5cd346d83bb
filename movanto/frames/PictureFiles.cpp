// Picture files: kind test, BMP, JPEG, WOXB and the other formats into 24-bit packed DIBs; BMP and
// JPEG writing.
#include "frames/PictureFiles.h"

#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "WOXGuiLibraries/woxgui/Source/WOXDIBLoaders.h"
#include "core/ImageImport.h"
#include "core/JpegMemory.h"
#include "core/Logger.h"
#include "core/ScrambledFileBuffer.h"
#include "imaging/BmpDecoder.h"
#include "imaging/ImageRecordLayouts.h"
#include "imaging/JpegDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The DIBs allocated here carry this type and are freed with it, so a picture handed to a caller
// goes back through FreePictureDIB, not through a plain free.
constexpr TMemoryType kType = PICTURE_MEMORY_TYPE;
// The whole-file reads of the other formats stop here (no picture file is larger).
constexpr uint64_t kMaxWholeFile = uint64_t(1) << 31;

// Gives the extension in lower case with its dot: "Photo.JPG" becomes ".jpg". A null path or a
// name without a dot gives an empty string. A dot before the last separator belongs to a folder,
// so "pics.old/scan" has no extension.
std::string ExtensionOf(const char* path) {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    const size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string e = p.substr(dot);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool IsSideDataCache(const char* path) {
    const std::string e = ExtensionOf(path);
    return e == ".woxc" || e == ".woxc2";
}

// Reads the file in one piece. An empty file counts as read and gives an empty vector, so callers
// leave it to the decoders to refuse it. When the file cannot be opened the vector stays as it
// was; after a later failure it is empty.
bool ReadWhole(const char* path, std::vector<uint8_t>* data) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && uint64_t(length) <= kMaxWholeFile && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // A file too big for the memory at hand becomes a failed read here, so the exception never
        // skips the fclose below.
        try {
            data->resize(size_t(length));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // A short read is a failure: the decoders get the whole file or nothing.
    ok = ok && std::fread(data->data(), 1, data->size(), f) == data->size();
    std::fclose(f);
    if (!ok)
        data->clear();
    return ok;
}

// ---- JPEG through the imaging library's decoder ---------------------------------------------

// Reads the header (and with rows the whole picture, bottom-up BGR at the DIB's stride) from
// memory. Strict: a picture whose data run out is a failure, not a grey lower half.
bool DecodeJpegMemory(const uint8_t* data, size_t size, int32_t* width, int32_t* height,
                      BITMAPINFOHEADER** dib) {
    JpegDecoder decoder;
    if (!decoder.Open(data, size, true))
        return false;
    const int32_t w = decoder.Info().width, h = decoder.Info().height;
    BITMAPINFOHEADER* out = nullptr;
    // Without dib only the header is read, which is how the kind test checks a stream without
    // paying for the pixels.
    if (dib) {
        out = AllocDIB(w, h, 24, kType);
        if (!out)
            return false;
        // The row target writes straight into the new DIB, so a decoder that fails midway leaves
        // it half filled; it is freed and the caller sees no picture.
        if (!decoder.DecodeRows(BottomUpPixelRows(GetDIBBits(out), w, h, GetDIBStride(out), PixelLayout::Bgr24))) {
            FreeDIB(out, kType);
            return false;
        }
    }
    // The outputs are written only after everything has succeeded, so on failure the caller's
    // variables keep their values.
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (dib)
        *dib = out;
    return true;
}

// The header-only DIB of a JPEG picture: 40 bytes whose image size is that of the full picture.
BITMAPINFOHEADER* HeaderOnlyDIB(int32_t width, int32_t height) {
    // Bytes that fill a 24-bit row up to a multiple of 4. Width 5 has 15 bytes and needs 1, so a
    // row takes 16 and a picture 10 high takes 160. The outer % 4 turns a pad of 4 into 0 for rows
    // that already fit.
    const int64_t pad = (4 - (int64_t(width) * 3) % 4) % 4;
    const int64_t image = (int64_t(width) * 3 + pad) * height;
    // The callers report 40 + biSizeImage as an int32_t, so the sum has to fit in one. The
    // products above are 64-bit, so the test sees the true size.
    if (image > INT32_MAX - 40)
        return nullptr;
    // Only the header is allocated. No pixels follow it, so the result must not be read or written
    // as a picture although biSizeImage names the full size.
    auto* header = static_cast<BITMAPINFOHEADER*>(CoreAlloc(40, kType));
    if (!header)
        return nullptr;
    std::memset(header, 0, 40);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image);
    return header;
}

// The JPEG parameters of a file through the core's importer.
bool JpegFileSize(const char* path, int32_t* width, int32_t* height) {
    // The importer's own choice goes by the extension; the content decides here.
    CJpgImport importer;
    ImagePictureInfo info;
    importer.Open(path);
    if (importer.GetInfo(&info, 1) != IMPORT_OK)
        return false;
    *width = info.width;
    *height = info.height;
    return info.width != 0 || info.height != 0;
}

// The three steps depend on each other and stop at the first failure. After Scramble() the buffer
// holds the plain JPEG stream the callers decode. The caller owns the buffer and keeps it alive
// for as long as it uses data.
bool DescrambledFile(const char* path, CScrambledFileBuffer* buffer, const uint8_t** data, uint64_t* size) {
    return buffer->ReadFile(path) && buffer->Scramble() && buffer->GetBuffer(data, size);
}

// ---- BMP ------------------------------------------------------------------------------------

int64_t Stride(int64_t width, int bits) {
    // Rows are rounded up to whole 32-bit words. Width 5 at 24 bits is 120 bits, (120 + 31) / 32 =
    // 4 words, 16 bytes; width 33 at 1 bit gives 2 words, 8 bytes.
    return ((width * bits + 31) / 32) * 4;
}

// Codes used by LoadBMPToDIB24: 11 file not readable, 12 shorter than the file header, 13 not a
// BMP, 14 truncated, 15 other header errors or too large, 16 no memory.
void ReportBmpError(int code) {
    TraceLog("Graphic Error # %ld !\n", int32_t(code));
}

} // namespace

void FreePictureDIB(BITMAPINFOHEADER* dib) {
    FreeDIB(dib, kType);
}

int32_t PictureDIBTotalSize(const BITMAPINFOHEADER* dib) {
    return dib ? int32_t(GetDIBPackedSize(const_cast<BITMAPINFOHEADER*>(dib))) : 0;
}

// ---- Kind ---------------------------------------------------------------------------------------

int GetPictureFileKind(HMMIO file, const char* path) {
    // The tests run in a fixed order and the first match wins. Only the BMP test reads through the
    // handle; the later ones open the path again, so both must name the same file.
    if (!file || !path || !*path)
        return PICTURE_KIND_UNKNOWN;
    // 1. BMP by content: a file whose headers read is one, even when its picture is refused later.
    uint8_t head[bmpfile::kSize + bmpinfo::kSizeV5 + 16];
    // The handle may stand anywhere, so the read begins with a seek to the start. The position is
    // not restored afterwards.
    CoreFileSeek(file, 0, COREFILE_SEEK_BEGIN);
    const int32_t got = CoreFileRead(file, head, int32_t(sizeof head), path, 0);
    if (got >= 2 && LooksLikeBmp(head, size_t(got))) {
        BmpHeader header;
        BmpError error = BmpError::None;
        const bool read = ReadBmpHeader(head, size_t(got), &header, &error);
        // Any error other than these two means the headers were recognised but their content was
        // refused, which still makes the file a BMP. A truncated or unknown header may just be
        // another format that happens to start like a BMP, so the tests below get their turn.
        if (read || (error != BmpError::Truncated && error != BmpError::UnknownHeader)) {
            if (read)
                TraceLog("BitCount %d Compression %ld\n", int(header.bitCount), int32_t(header.compression));
            return PICTURE_KIND_BMP;
        }
        // These messages do not end the search; control goes on to the next test.
        if (error == BmpError::UnknownHeader)
            TraceLog("Datei hat kein Windows oder PM DIB-Format");
        else if (got < int32_t(bmpfile::kSize))
            TraceLog("Fehler beim Lesen des Dateivorspannes der Hintergrund-Bitmap-Datei!");
        else
            TraceLog("Fehler beim Lesen des BITMAPINFOHEADER");
    }
    // 2. The side-data cache files are never pictures.
    if (IsSideDataCache(path))
        return PICTURE_KIND_UNKNOWN;
    // 3. JPEG, unless the extension names a format that may hold a JPEG stream of its own.
    const std::string extension = ExtensionOf(path);
    const std::string excluded = ".psd|.tif|.tiff|.woxc|.woxc2";
    // An empty extension is let through on its own, because find would report an empty string as
    // found at position 0 and shut such files out of the JPEG test.
    if (extension.empty() || excluded.find(extension) == std::string::npos) {
        int32_t width = 0, height = 0;
        if (JpegFileSize(path, &width, &height))
            return PICTURE_KIND_JPEG;
    }
    // 4. WOXB.
    if (extension == ".woxb") {
        // The extension alone is not enough: the descrambled content must also have a readable
        // JPEG header.
        CScrambledFileBuffer buffer;
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        int32_t width = 0, height = 0;
        if (DescrambledFile(path, &buffer, &data, &size) &&
            DecodeJpegMemory(data, size_t(size), &width, &height, nullptr))
            return PICTURE_KIND_WOXB;
    }
    // 5. The other formats.
    std::vector<uint8_t> bytes;
    PictureFormatInfo info;
    // This is the costly test, since the whole file is read into memory, so it comes last.
    if (ReadWhole(path, &bytes) && ProbePictureFormat(bytes.data(), bytes.size(), extension.c_str(), &info) &&
        info.format != PICTURE_FORMAT_NONE)
        return PICTURE_KIND_OTHER;
    return PICTURE_KIND_UNKNOWN;
}

// This runs the full kind test, so it costs as much and moves the file position in the same way.
bool IsPictureFileKindKnown(HMMIO file, const char* path) {
    return GetPictureFileKind(file, path) != PICTURE_KIND_UNKNOWN;
}

// Accepts JPEG files and, unless jpegOnly is set, files of other formats that count as JPEG-like.
// The size is checked first, so files that are too large are never opened.
bool IsJpegPictureFile(const char* path, int64_t sizeLimit, bool jpegOnly) {
    if (!path || !*path)
        return false;
    const int64_t size = CoreFileGetSize64(path);
    // The limit itself is excluded: with 1000, a file of 999 bytes passes and one of 1000 does
    // not. -1 switches the limit off.
    if (size < 0 || (sizeLimit != -1 && size >= sizeLimit))
        return false;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return false;
    const int kind = GetPictureFileKind(file, path);
    CoreFileClose(file);
    if (kind == PICTURE_KIND_JPEG)
        return true;
    if (jpegOnly || IsSideDataCache(path))
        return false;
    // The kind alone does not tell which of the other formats the file has, so it is read again
    // and probed for its format.
    std::vector<uint8_t> bytes;
    PictureFormatInfo info;
    return ReadWhole(path, &bytes) &&
           ProbePictureFormat(bytes.data(), bytes.size(), ExtensionOf(path).c_str(), &info) &&
           IsJpegLikePictureFormat(info.format);
}

// ---- Loading ------------------------------------------------------------------------------------

bool LoadImageFileToDIB(BITMAPINFOHEADER** dib, BITMAPINFOHEADER** alpha, const char* path, DWORD* loadFlags) {
    // Both outputs are cleared before anything can fail, so after false the caller holds no stale
    // pointer and has nothing to free.
    if (dib)
        *dib = nullptr;
    if (alpha)
        *alpha = nullptr;
    if (!path || !*path)
        return false;
    DWORD scratch = 0;
    // The flags go both ways: the caller sets what it would like, and the branches below clear the
    // bits they could not honour. The scratch word lets the code write to them when the caller
    // passed none.
    DWORD& flags = loadFlags ? *loadFlags : scratch;
    // Open failures are left to the caller to show: the loaders may run on any thread.
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    int kind = PICTURE_KIND_UNKNOWN;
    if (file) {
        kind = GetPictureFileKind(file, path);
        // The handle is closed before loading, since the loaders take the path and open the file
        // themselves.
        CoreFileClose(file);
    } else if (!(flags & PICTURE_LOAD_QUIET)) {
        TraceLog("Cannot open picture file %s\n", path);
    }
    BITMAPINFOHEADER* picture = nullptr;
    BITMAPINFOHEADER* plane = nullptr;
    int32_t total = 0;
    bool ok = false;
    const bool headerOnly = (flags & PICTURE_LOAD_HEADER_ONLY) != 0;
    switch (kind) {
    case PICTURE_KIND_BMP:
        // A header alone is offered only for JPEG. The call fails with the bit cleared, which
        // tells the caller to ask again for the full picture. With the thumbnail bit set as well,
        // the full picture is loaded at once.
        if (headerOnly && !(flags & PICTURE_LOAD_THUMBNAIL)) {
            flags &= ~PICTURE_LOAD_HEADER_ONLY;
            return false;
        }
        flags &= ~(PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_THUMBNAIL);
        picture = LoadBMPToDIB24(path);
        ok = picture != nullptr;
        break;
    case PICTURE_KIND_JPEG:
        if (headerOnly) {
            ok = LoadJPEGToDIB(path, &picture, &total, true);
        } else {
            // A missing EXIF thumbnail is no failure: the bit is cleared and the full picture is
            // loaded instead, so a bit still set tells the caller that it got the small one.
            if (flags & PICTURE_LOAD_THUMBNAIL) {
                ok = LoadExifThumbnail(path, &picture, &total);
                if (!ok)
                    flags &= ~PICTURE_LOAD_THUMBNAIL;
            }
            if (!ok)
                ok = LoadJPEGToDIB(path, &picture, &total, false);
        }
        if (!ok) {
            // The JPEG reader refused it: perhaps another format takes it.
            flags &= ~(PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_THUMBNAIL);
            // The alpha plane is requested only when the caller can take it.
            ok = LoadKitPictureToDIB(&picture, alpha ? &plane : nullptr, path);
        }
        break;
    case PICTURE_KIND_OTHER:
        if (headerOnly && !(flags & PICTURE_LOAD_THUMBNAIL)) {
            flags &= ~PICTURE_LOAD_HEADER_ONLY;
            return false;
        }
        flags &= ~(PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_THUMBNAIL);
        ok = LoadKitPictureToDIB(&picture, alpha ? &plane : nullptr, path);
        break;
    case PICTURE_KIND_WOXB:
        if (headerOnly && !(flags & PICTURE_LOAD_THUMBNAIL)) {
            flags &= ~PICTURE_LOAD_HEADER_ONLY;
            return false;
        }
        // The thumbnail bit is left alone here, because LoadWOXBToDIB reads it and clears it
        // itself when it falls back to the full picture.
        flags &= ~PICTURE_LOAD_HEADER_ONLY;
        ok = LoadWOXBToDIB(path, &picture, &total, &flags);
        break;
    default:
        break;
    }
    if (!ok)
        return false;
    // Ownership passes to the caller only for the outputs it gave. Without dib the call merely
    // tests whether the picture loads; both blocks are freed and alpha stays null.
    if (dib) {
        *dib = picture;
        if (alpha)
            *alpha = plane;
        else
            FreeDIB(plane, kType);
    } else {
        FreeDIB(picture, kType);
        FreeDIB(plane, kType);
    }
    return true;
}

// Returns a 24-bit bottom-up DIB that the caller owns, whatever bit depth the file has, or null.
BITMAPINFOHEADER* LoadBMPToDIB24(const char* path) {
    if (!path || !*path) {
        ReportBmpError(11);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, &bytes)) {
        ReportBmpError(11);
        return nullptr;
    }
    BmpHeader h;
    BmpError error = BmpError::None;
    if (!ReadBmpHeader(bytes.data(), bytes.size(), &h, &error)) {
        // The length comes first: a file too short for the file header gets 12 whatever error the
        // reader gave for it.
        ReportBmpError(bytes.size() < bmpfile::kSize  ? 12
                 : error == BmpError::NotBmp          ? 13
                 : error == BmpError::Truncated       ? 14
                                                      : 15);
        return nullptr;
    }
    // The GUI loader's limits: absurd sizes are refused before any allocation.
    if (h.width > WOXDIB_MAX_DIMENSION || h.height > WOXDIB_MAX_DIMENSION) {
        ReportBmpError(15);
        return nullptr;
    }
    BITMAPINFOHEADER* picture = AllocDIB(h.width, h.height, 24, kType);
    if (!picture) {
        ReportBmpError(16);
        return nullptr;
    }
    if (!DecodeBmp(bytes.data(), bytes.size(),
                   BottomUpPixelRows(GetDIBBits(picture), h.width, h.height, GetDIBStride(picture), PixelLayout::Bgr24))) {
        FreeDIB(picture, kType);
        return nullptr;
    }
    // The old core header has no resolution fields, so a fixed 2953 pixels per metre, about 75 per
    // inch, stands in. Other headers pass on their own values.
    const bool core = h.headerSize == bmpcore::kSize;
    picture->biXPelsPerMeter = core ? 2953 : h.xPelsPerMeter;
    picture->biYPelsPerMeter = core ? 2953 : h.yPelsPerMeter;
    return picture;
}

// The importer must accept the header in both modes before a DIB is made. The output is written
// only on success, and the caller owns it.
bool LoadJPEGToDIB(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize, bool headerOnly) {
    if (!path || !dib)
        return false;
    int32_t width = 0, height = 0;
    if (!JpegFileSize(path, &width, &height)) {
        TraceLog("Cannot read JPEG file header from file:  %s\n", path);
        return false;
    }
    BITMAPINFOHEADER* out = nullptr;
    if (headerOnly) {
        out = HeaderOnlyDIB(width, height);
        if (!out) {
            TraceLog("Cannot allocate memory for image\n");
            return false;
        }
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(path, &bytes) || !DecodeJpegMemory(bytes.data(), bytes.size(), nullptr, nullptr, &out)) {
            TraceLog("Cannot read image data from %s file\n", path);
            return false;
        }
    }
    *dib = out;
    // The total is that of the full picture even for a header-only DIB: 100 by 50 pixels give 300
    // * 50 + 40 = 15040, although only 40 bytes were allocated. It must not be used as the size to
    // copy in that case.
    if (totalSize)
        *totalSize = int32_t(40 + out->biSizeImage);
    return true;
}

bool LoadWOXBToDIB(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize, DWORD* loadFlags) {
    if (!path || !dib)
        return false;
    // Without loadFlags the full picture is loaded. When the thumbnail cannot be had, its bit is
    // cleared so that the caller knows what it received.
    if (loadFlags && (*loadFlags & PICTURE_LOAD_THUMBNAIL)) {
        if (LoadWOXBThumbnail(path, dib, totalSize))
            return true;
        *loadFlags &= ~PICTURE_LOAD_THUMBNAIL;
    }
    CScrambledFileBuffer buffer;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (!DescrambledFile(path, &buffer, &data, &size)) {
        TraceLog("Cannot read JPEG file header from %s file\n", path);
        return false;
    }
    BITMAPINFOHEADER* out = nullptr;
    if (!DecodeJpegMemory(data, size_t(size), nullptr, nullptr, &out)) {
        TraceLog("Cannot read image data from %s file\n", path);
        return false;
    }
    *dib = out;
    if (totalSize)
        *totalSize = int32_t(40 + out->biSizeImage);
    return true;
}

// Decodes one of the other formats into a 24-bit DIB and, when wanted and present, an 8-bit alpha
// plane of the same size. The caller owns both.
bool LoadKitPictureToDIB(BITMAPINFOHEADER** dib, BITMAPINFOHEADER** alpha, const char* path) {
    if (!dib || !path)
        return false;
    std::vector<uint8_t> bytes;
    PictureImage image;
    if (!ReadWhole(path, &bytes) || !DecodePictureFormat(bytes.data(), bytes.size(), ExtensionOf(path).c_str(), &image))
        return false;
    // The file's bytes are no longer needed once decoded; assigning an empty vector gives their
    // memory back before the DIBs are allocated, which clear() would not do.
    bytes = std::vector<uint8_t>();
    BITMAPINFOHEADER* picture = AllocDIB(image.width, image.height, 24, kType);
    if (!picture)
        return false;
    BITMAPINFOHEADER* plane = nullptr;
    bool planeUsed = false;
    if (alpha && image.hasAlpha) {
        plane = AllocDIB(image.width, image.height, 8, kType);
        // A plane that cannot be allocated is only traced: the picture is still delivered, without
        // its alpha.
        if (!plane)
            TraceLog("Couldn't get alpha channel");
    }
    const int64_t stride = GetDIBStride(picture);
    const int64_t planeStride = plane ? GetDIBStride(plane) : 0;
    BYTE* bits = GetDIBBits(picture);
    BYTE* planeBits = plane ? GetDIBBits(plane) : nullptr;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = &image.bgra[size_t(y) * size_t(image.width) * 4];
        // The decoded image has its top row first and the DIB its bottom row first. With height 3,
        // source row 0 goes to DIB row 2 and row 2 to DIB row 0. The plane is flipped in the same
        // way so that both stay aligned.
        BYTE* row = bits + stride * (image.height - 1 - y);
        BYTE* planeRow = planeBits ? planeBits + planeStride * (image.height - 1 - y) : nullptr;
        for (int32_t x = 0; x < image.width; ++x) {
            row[x * 3] = source[x * 4];
            row[x * 3 + 1] = source[x * 4 + 1];
            row[x * 3 + 2] = source[x * 4 + 2];
            if (planeRow) {
                planeRow[x] = source[x * 4 + 3];
                // One value other than 0 anywhere is enough to keep the plane.
                planeUsed |= planeRow[x] != 0;
            }
        }
    }
    // A plane that is 0 everywhere counts as none.
    if (plane && !planeUsed) {
        FreeDIB(plane, kType);
        plane = nullptr;
    }
    *dib = picture;
    // Written even when there is no plane, so null tells the caller to treat the picture as
    // opaque.
    if (alpha)
        *alpha = plane;
    return true;
}

// ---- Writing ------------------------------------------------------------------------------------

HRESULT SaveDIBAsBMP(const char* path, const BITMAPINFOHEADER* header, const BYTE* bits) {
    if (!path || !header || !bits)
        return E_FAIL;
    // The header is changed below for the file, so this works on a copy and leaves the caller's
    // untouched.
    BITMAPINFOHEADER h = *header;
    // An image size of 0 is allowed for uncompressed DIBs and is computed here. A negative height
    // marks a top-down picture: its absolute value counts for the size, while the sign stays in
    // the header that is written.
    const int64_t image = h.biSizeImage ? int64_t(h.biSizeImage)
                                        : Stride(h.biWidth, h.biBitCount) * (h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    // The colour table of a paletted picture is written and counted (without it an 8-bit file
    // has no colours).
    int64_t colours = h.biClrUsed;
    // 0 colours means the full table for the bit depth. At 8 bits that is 256 entries, 1024 bytes,
    // so the pixels start at 14 + 40 + 1024 = 1078.
    if (colours == 0 && h.biBitCount <= 8)
        colours = int64_t(1) << h.biBitCount;
    // With BI_BITFIELDS three 32-bit colour masks take the place of the table.
    const int64_t table = h.biCompression == BI_BITFIELDS ? 12 : colours * 4;
    const int64_t offset = bmpfile::kSize + bmpinfo::kSize + table;
    // The file header holds the total size and the offset in 32 bits. The test comes before fopen,
    // so an existing file is not emptied for a picture that cannot be written.
    if (offset + image > UINT32_MAX)
        return E_FAIL;
    FILE* f = std::fopen(path, "w+b");
    if (!f)
        return E_FAIL;
    uint8_t fileHeader[bmpfile::kSize];
    WriteBmpFileRecord(fileHeader, uint32_t(offset + image), uint32_t(offset));
    h.biSize = bmpinfo::kSize;
    h.biSizeImage = DWORD(image);
    uint8_t info[bmpinfo::kSize];
    WriteBmpInfoRecord(info, h);
    // The table follows the caller's header, whose size may differ from the 40 bytes written, so
    // the offset comes from header and not from h.
    const uint8_t* tableBytes = reinterpret_cast<const uint8_t*>(header) + header->biSize;
    // The order is that of the file format, and the first short write stops the chain. With 24
    // bits and no colours the table is 0 bytes long and its write passes as 0 == 0.
    bool ok = std::fwrite(fileHeader, 1, 14, f) == 14 && std::fwrite(info, 1, 40, f) == 40 &&
              std::fwrite(tableBytes, 1, size_t(table), f) == size_t(table) &&
              std::fwrite(bits, 1, size_t(image), f) == size_t(image);
    // fclose stands first so that it runs after a failed write too. Its result counts, because
    // buffered data may fail to reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    return ok ? S_OK : E_FAIL;
}

bool SaveDIBAsJPEG(const char* path, const BITMAPINFOHEADER* header, const BYTE* bits, int quality) {
    if (!path || !header || !bits)
        return false;
    // A quality of 0 or below selects 75, and anything above 100 counts as 100. The writer takes a
    // fraction, so 75 is passed on as 0.75.
    if (quality <= 0)
        quality = 75;
    quality = std::min(quality, 100);
    // The record only borrows the caller's header and pixels for the duration of the call. The
    // casts are needed because its fields are not const.
    WOXDIBData record;
    record.header = reinterpret_cast<BITMAPINFO*>(const_cast<BITMAPINFOHEADER*>(header));
    record.bits = const_cast<BYTE*>(bits);
    record.flags = 0;
    if (!SaveDIBToJPGFile(&record, path, float(quality) / 100.0f)) {
        TraceLog("Can't write image\n");
        return false;
    }
    return true;
}

// ---- Thumbnails ---------------------------------------------------------------------------------

bool DecodeJpegBufferToDIB(const uint8_t* buffer, size_t count, BITMAPINFOHEADER** dib, int32_t* totalSize) {
    if (!dib)
        return false;
    // The result goes through a local pointer, so *dib keeps its value when decoding fails. On
    // success the caller owns the new DIB and frees it with FreePictureDIB.
    BITMAPINFOHEADER* out = nullptr;
    if (!DecodeJpegMemory(buffer, count, nullptr, nullptr, &out))
        return false;
    *dib = out;
    if (totalSize)
        *totalSize = int32_t(40 + out->biSizeImage);
    return true;
}
