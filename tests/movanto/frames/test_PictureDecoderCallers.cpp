// Every reader of the program that takes BMP or JPEG files, over the corpus of outside-made files:
// each gives the pixels ImageMagick or djpeg reads from them (a reader that widens 16-bit fields
// by shifting gives their top bits). PNG, GIF and TIFF through the picture loader as well.
#include "PictureCorpus.h"
#include "PictureTestSupport.h"

#include "Formate/import/MemJpeg.h"
#include "core/ImageImport.h"
#include "core/ThumbnailCache.h"
#include "frames/bm_cdib.h"
#include "frames/bm_lpbi_pixels.h"

#include <WOXDIB.h>
#include <WOXDIBLoaders.h>

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using picturecorpus::Kind;

// Top-down RGB bytes of the corpus pixels.
std::string Rgb(const picturecorpus::File& f) {
    // The step reads whole four-byte pixels and drops the fourth byte, the alpha. A tail shorter
    // than a pixel is left out, so the result's length is a multiple of three.
    std::string rgb;
    for (size_t i = 0; i + 3 < f.rgba.size(); i += 4)
        rgb += f.rgba.substr(i, 3);
    return rgb;
}

// The top bits of each field of a 16-bit file (5-6-5 or 5-5-5), as a shifting reader keeps them.
std::string TopBitsOf16(const picturecorpus::File& f, const std::string& rgb) {
    // Files of other depths come back unchanged, so the caller may pass each picture of a shifting
    // reader through here.
    if (f.bitCount != 16)
        return rgb;
    // The field layout is taken from the file's name, so a 5-6-5 picture has to carry 565 in it;
    // without that, green is cut to five bits.
    const bool green6 = f.name.find("565") != std::string::npos;
    std::string kept = rgb;
    // Bytes run red, green, blue, so i % 3 == 1 is green. A five-bit field of 31 shifted left by
    // three gives 0xF8, which is what 0xFF & 0xF8 leaves; a six-bit green of 63 shifted by two
    // gives 0xFC.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = char(uint8_t(kept[i]) & (i % 3 == 1 && green6 ? 0xFC : 0xF8));
    return kept;
}

// A failure is returned as a word instead of pixels. Its length (7 for "refused", 13 for "not
// converted") is no multiple of three, so it can't equal the expected pixels and the comparison
// fails for that reader and file.
std::string WoxDibRgb(const char* path) {
    CWOX_DIB dib;
    if (!dib.LoadFile(path))
        return "refused";
    // Its depth conversion and pixel reads take 1-bit pictures as masks; their colours are
    // looked up in the table below.
    if (dib.GetBitCount() > 1 && dib.GetBitCount() < 24 && !dib.ConvertDepth(24))
        return "not converted";
    std::string rgb;
    for (int y = 0; y < dib.GetRect().bottom; ++y)
        for (int x = 0; x < dib.GetRect().right; ++x) {
            if (dib.GetBitCount() == 1) {
                // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted
                // right by 5. The bit is then the index into the colour table, 0 or 1.
                const RGBQUAD& q = dib.GetHeader()->bmiColors[(dib.GetRowPointer(y)[x / 8] >> (7 - x % 8)) & 1];
                rgb += {char(q.rgbRed), char(q.rgbGreen), char(q.rgbBlue)};
                continue;
            }
            const COLORREF c = dib.GetPixel(POINT{x, y});
            rgb += {char(GetRValue(c)), char(GetGValue(c)), char(GetBValue(c))};
        }
    return rgb;
}

// LoadImage runs only after Open succeeded. The pixels are copied into the result before import is
// destroyed at the end of the function.
std::string ImporterRgb(const char* path) {
    CImageImport import;
    BITMAPINFOHEADER* bitmap = nullptr;
    int32_t size = 0;
    if (import.Open(path) != IMPORT_OK || import.LoadImage(&bitmap, &size, nullptr) != IMPORT_OK)
        return "refused";
    return picturetest::DibToRgb(bitmap); // the importer frees its own block
}

// Takes over the block: the pixels are copied first and the block freed after, so the caller must
// not use the pointer again. Null, the loaders' answer for failure, counts as refused.
std::string OwnedDibRgb(BITMAPINFOHEADER* dib) {
    if (!dib)
        return "refused";
    const std::string rgb = picturetest::DibToRgb(dib);
    FreePictureDIB(dib);
    return rgb;
}

std::string CdibRgb(const char* path) {
    CDIB* made = nullptr;
    // Success without an object counts as refused too, so GetHeader below has an object to work
    // on.
    if (!LoadDIBFromFile(path, &made, false, false) || !made)
        return "refused";
    std::unique_ptr<CDIB> held(made);
    // The 24-bit picture is a block of its own beside the one in the CDIB. It is released with
    // FreeDIB and the picture memory type, while held deletes the CDIB on each way out.
    BITMAPINFOHEADER* wide = ConvertToDIB24(held->GetHeader());
    if (!wide)
        return "not converted";
    const std::string rgb = picturetest::DibToRgb(wide);
    FreeDIB(wide, PICTURE_MEMORY_TYPE);
    return rgb;
}

std::string LoaderRgb(const char* path) {
    picturetest::DibHolder held;
    DWORD flags = 0;
    if (!LoadImageFileToDIB(&held.dib, &held.alpha, path, &flags))
        return "refused";
    return picturetest::DibToRgb(held.dib);
}

// One row of the table below: takes picks the files, read gives top-down RGB bytes or a word of
// failure, and shifts16 picks which expected bytes apply.
struct Reader {
    const char* name;
    std::function<bool(const picturecorpus::File&)> takes; // the files this reader is meant for
    std::function<std::string(const picturecorpus::File&)> read;
    // False by default, so a row without this value is held to the exact pixels, 16-bit files
    // included.
    bool shifts16 = false;
};

} // namespace

TEST(PictureDecoderCallers, EveryReaderGivesTheOutsideReadersPixels) {
    // A message box raised by a reader is answered with OK, so the run does not wait for a person.
    win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
    testsupport::ScopedTempDir dir;
    // The files lie in dir, which is declared first and so outlives their use by the readers.
    const std::vector<picturecorpus::File> files = picturecorpus::Make(dir);
    if (files.empty())
        GTEST_SKIP() << "ImageMagick or libjpeg-turbo's tools are not installed";
    auto bmp = [](const picturecorpus::File& f) { return f.kind == Kind::Bmp; };
    auto jpeg = [](const picturecorpus::File& f) { return f.kind == Kind::Jpeg; };
    auto bytesOf = [](const picturecorpus::File& f) { return picturecorpus::ReadBytes(f.path); };
    // One reader may have two rows, as the GUI bitmap does: its BMP row expects shifted 16-bit
    // fields, its JPEG row the exact pixels.
    const Reader readers[] = {
        {"the picture loader", [](const picturecorpus::File&) { return true; },
         [](const picturecorpus::File& f) { return LoaderRgb(f.path.c_str()); }},
        // BMP.
        {"LoadBMPToDIB24", bmp, [](const picturecorpus::File& f) { return OwnedDibRgb(LoadBMPToDIB24(f.path.c_str())); }},
        // The GUI bitmap takes uncompressed files.
        {"the GUI bitmap", [](const picturecorpus::File& f) { return f.kind == Kind::Bmp && f.compression != 1 && f.compression != 2; },
         [](const picturecorpus::File& f) { return WoxDibRgb(f.path.c_str()); }, true},
        // The bitmap class takes bottom-up files without bit fields.
        {"the bitmap class",
         [](const picturecorpus::File& f) { return f.kind == Kind::Bmp && !f.topDown && f.compression != 3; },
         [](const picturecorpus::File& f) { return CdibRgb(f.path.c_str()); }},
        // The image importer takes uncompressed files with an information header.
        {"the image importer",
         [](const picturecorpus::File& f) { return f.kind == Kind::Bmp && f.compression == 0 && f.headerSize >= 40; },
         [](const picturecorpus::File& f) { return ImporterRgb(f.path.c_str()); }, true},
        // JPEG.
        {"the JPEG importer", jpeg, [](const picturecorpus::File& f) { return ImporterRgb(f.path.c_str()); }},
        {"LoadJPEGToDIB", jpeg,
         [](const picturecorpus::File& f) {
             BITMAPINFOHEADER* dib = nullptr;
             int32_t total = 0;
             // OwnedDibRgb is called, and the block freed, only when the load succeeded.
             return LoadJPEGToDIB(f.path.c_str(), &dib, &total, false) ? OwnedDibRgb(dib) : "refused";
         }},
        {"DecodeJpegBufferToDIB", jpeg,
         [bytesOf](const picturecorpus::File& f) {
             const auto bytes = bytesOf(f);
             BITMAPINFOHEADER* dib = nullptr;
             int32_t total = 0;
             return DecodeJpegBufferToDIB(bytes.data(), bytes.size(), &dib, &total) ? OwnedDibRgb(dib) : "refused";
         }},
        {"the thumbnail cache", jpeg,
         [bytesOf](const picturecorpus::File& f) -> std::string {
             const auto bytes = bytesOf(f);
             CThumbnailCacheObjectBase cache;
             // The cache is set to the corpus width because its result is compared with the
             // full-size pixels, not with a reduced picture.
             cache.m_size = picturecorpus::kWidth;
             BITMAPINFOHEADER* picture = nullptr;
             int32_t size = 0;
             if (!cache.JpgBufferToCBitmap(bytes.data(), int32_t(bytes.size()), &picture, &size))
                 return "refused";
             const std::string rgb = picturetest::DibToRgb(picture);
             // Free needs the size that the decoder reported, and it comes after the pixels have
             // been copied.
             cache.Free(picture, size);
             return rgb;
         }},
        {"the video-frame codec", jpeg,
         [bytesOf](const picturecorpus::File& f) -> std::string {
             const auto bytes = bytesOf(f);
             MemJpegContext* context = nullptr;
             if (!CreateMemJpegContext(&context))
                 return "no context";
             BITMAPINFOHEADER* bitmap = nullptr;
             // The bitmap is read while the context still exists and is not freed here by itself;
             // the context is destroyed after that, on failure as well.
             const bool ok = CopyJpegBuffToDib(context, bytes.data(), int32_t(bytes.size()), &bitmap, 0, 0, 0);
             const std::string rgb = ok ? picturetest::DibToRgb(bitmap) : "refused";
             DestroyMemJpegContext(&context);
             return rgb;
         }},
        {"the GUI bitmap", jpeg, [](const picturecorpus::File& f) { return WoxDibRgb(f.path.c_str()); }},
        {"the bitmap class", jpeg,
         [](const picturecorpus::File& f) -> std::string {
             CDIB dib;
             if (!dib.LoadJPEG(f.path.c_str()))
                 return "refused";
             // The header belongs to dib, so the pixels are copied before it goes out of scope.
             return picturetest::DibToRgb(dib.GetHeader());
         }},
    };
    for (const Reader& r : readers)
        for (const auto& f : files) {
            // A file outside the reader's range is passed over without a message, so a filter that
            // is too narrow shows no failure.
            if (!r.takes(f))
                continue;
            const std::string expected = r.shifts16 ? TopBitsOf16(f, Rgb(f)) : Rgb(f);
            const std::string got = r.read(f);
            // An expectation, not an assertion: one bad pair is reported by reader and file name
            // and the others still run.
            EXPECT_TRUE(picturetest::SameBytes(got, expected)) << r.name << " reading " << f.name;
        }
}
