// Media thumbnails: scaling to the size limit, fitted drawing, the stored record and its stamps,
// the picture and video loaders, and thumbnails switched off.
#include "model/MediaThumbnails.h"

#include "RuViCore/CoreMemory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Follows thumbnails from a picture or video frame through scaling and the file-related cache back
// to a DIB or a drawn bitmap. A record is bound to a media file with SetFile, StoreScaledThumbnail
// writes the scaled picture with its stamps, and a later lookup trusts it only while the stamps
// still match the file. Size, format and the on/off switch come from the registry, which SetUp
// resets before each test of the fixture. DIBs handed out belong to the caller and are freed with
// the length that came with them. The last test covers the DIB allocator by itself.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Writes low byte first, as BMP headers need, whatever the host's byte order. The vector must
// already reach at + 4, since nothing is appended.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A 24-bit BMP of one colour.
void WriteBmp(const std::string& path, int w, int h, uint8_t blue, uint8_t green, uint8_t red) {
    // BMP rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes and a row of 304,
    // while 400 pixels fill 1200 exactly.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> b(54 + stride * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    // Pixel data begin at 54: the 14-byte file header plus the 40-byte info header whose size goes
    // in next.
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    Put32(b, 34, uint32_t(stride * size_t(h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are stored as blue, green, red. A positive height means bottom row first,
            // which makes no difference to a picture of one colour.
            uint8_t* p = b.data() + 54 + stride * size_t(y) + size_t(x) * 3;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Holds a 24-bit DIB for the length of a scope. The length reported by the allocation is kept
// because freeing needs it; tests assert b before they use it.
struct Dib {
    Dib(int w, int h) { b = AllocThumbnailDIB(w, h, 24, &length); }
    ~Dib() { FreeThumbnailDIB(b, length); }
    BITMAPINFOHEADER* b = nullptr;
    int32_t length = 0;
};

// Returns void because ASSERT_EQ can only be used in such a function; a failed assertion ends this
// helper, not the calling test.
void SetSetting(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Gives the caller a DIB to free with the returned length, or null when the record yields no
// thumbnail. On failure length keeps its old value. A null length suits only calls that expect no
// picture, as the size would otherwise be lost.
BITMAPINFOHEADER* Load(CWoxExtendedThumbnailInfoObject& record, int32_t* length) {
    BITMAPINFOHEADER* picture = nullptr;
    int32_t bytes = 0;
    if (!record.LoadThumbnail(&picture, &bytes))
        return nullptr;
    if (length)
        *length = bytes;
    return picture;
}

class MediaThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree goes first, so that a switch or quality left by an earlier test can't change
        // this one; the two values below are then the known start.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvel");
        SetSetting("Size", 160);
        SetSetting("Format", THUMBNAIL_FORMAT_BITMAP);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(MediaThumbnailsTest, StoredThumbnailsFitTheSizeLimit) {
    // The longer side becomes 160 and the other follows the ratio: 4000 x 3000 gives 3000 x 160 /
    // 4000 = 120, and 100 x 80 gives 80 x 1.6 = 128. With an aspect of 16:9 the pixel size is
    // ignored, so 720 x 576 gives 160 / (16 / 9) = 90. An aspect of 0 falls back to the pixels.
    struct Case {
        int w, h;
        double aspect;
        int storedW, storedH;
    } cases[] = {
        {4000, 3000, kThumbnailNoAspect, 160, 120},
        {160, 100, kThumbnailNoAspect, 160, 100}, // unchanged
        {100, 80, kThumbnailNoAspect, 160, 128},  // scaled up
        {720, 576, 16.0 / 9.0, 160, 90},          // the stream's aspect wins
        {300, 300, 0.0, 160, 160},                // no usable aspect
    };
    CFileRelatedCacheObject_SimpleFileAccess factory;
    CFileRelatedCacheObject cache(&factory);
    for (const Case& c : cases) {
        // Each case has its own width and so its own file and record; p160.bmp is read again after
        // the loop.
        const std::string media = dir.file("p" + std::to_string(c.w) + ".bmp");
        testsupport::WriteFileText(media, "x");
        Dib picture(c.w, c.h);
        ASSERT_TRUE(picture.b);
        CWoxStretchedExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        ASSERT_TRUE(StoreScaledThumbnail(&record, picture.b, c.aspect)) << c.w;
        ASSERT_TRUE(record.IsUpToDate());
        int32_t length = 0;
        BITMAPINFOHEADER* stored = Load(record, &length);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->biWidth, c.storedW) << c.w;
        EXPECT_EQ(stored->biHeight, c.storedH) << c.w;
        // The reported length has to be exactly header plus pixels, because it is what the block
        // is freed with.
        EXPECT_EQ(length, PackedDIBLength(stored));
        FreeThumbnailDIB(stored, length);
    }
    // The record's layout: format word and bitmap, then the two stamps.
    const std::string media = dir.file("p160.bmp");
    // The loop left the cache on the last case's file, so the 160 x 100 one is selected again
    // before its raw objects are read.
    ASSERT_TRUE(cache.SelectFile(media.c_str(), nullptr));
    uint32_t format = 0;
    ASSERT_TRUE(cache.ReadObject(THUMBNAIL_OBJECT_PICTURE, &format, 4, 0));
    EXPECT_EQ(format, 1u);
    // Format word, info header and 100 rows of 480 bytes, which need no padding: 48044 bytes in
    // all.
    EXPECT_EQ(cache.GetObjectSize(THUMBNAIL_OBJECT_PICTURE), 4 + 40 + 160 * 3 * 100);
    uint8_t stamps[32];
    ASSERT_EQ(cache.GetObjectSize(THUMBNAIL_OBJECT_STAMPS), 32);
    ASSERT_TRUE(cache.ReadObject(THUMBNAIL_OBJECT_STAMPS, stamps, 32, 0));
    uint64_t size = 0;
    // The media file's size sits at byte 8 of the first 16-byte stamp; the file holds the single
    // character x. The second stamp belongs to the companion file.
    std::memcpy(&size, stamps + 8, 8);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(std::vector<uint8_t>(stamps + 16, stamps + 32), std::vector<uint8_t>(16, 0)); // no .jpx
}

TEST_F(MediaThumbnailsTest, ChangedFilesOrDamagedRecordsCountAsMissing) {
    CFileRelatedCacheObject_SimpleFileAccess factory;
    CFileRelatedCacheObject cache(&factory);
    const std::string media = dir.file("clip.avi");
    testsupport::WriteFileText(media, "x");
    Dib picture(160, 120);
    // Each lookup binds a fresh record, as the loaders do.
    const struct {
        const char* change; // the file written before the lookup, with its text
        const char* text;
        bool upToDate;
    } steps[] = {
        {nullptr, nullptr, true},
        {"clip.jpx", "side", false}, // the companion counts too
        {nullptr, nullptr, true},
        {"clip.avi", "longer", false},
    };
    // A step without a change stores the thumbnail and expects it to be current. A step with one
    // writes a file after the last store, so the stamps no longer fit. The store in the third step
    // takes in the new companion, which makes the record current again.
    for (const auto& step : steps) {
        CWoxStretchedExtendedThumbnailInfoObject record(&cache);
        if (step.change)
            testsupport::WriteFileText(dir.file(step.change), step.text);
        else {
            ASSERT_TRUE(record.SetFile(media.c_str(), 0));
            ASSERT_TRUE(StoreScaledThumbnail(&record, picture.b, kThumbnailNoAspect));
        }
        // Binding comes after the write, so the lookup compares the stored stamps with the files
        // as they are now.
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        EXPECT_EQ(record.IsUpToDate() != FALSE, step.upToDate) << (step.change ? step.change : "stored");
    }
    {
        // The last step left the record out of date. Storing again makes the damaged header below
        // the one reason for a refusal.
        CWoxStretchedExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        ASSERT_TRUE(StoreScaledThumbnail(&record, picture.b, kThumbnailNoAspect));
    }
    // A bitmap header that claims more than the object holds is no thumbnail.
    ASSERT_TRUE(cache.SelectFile(media.c_str(), nullptr));
    const int32_t huge = 30000;
    // Offset 8 is the format word plus biSize, which is where biWidth lies. A width of 30000 asks
    // for 90000 bytes a row over 120 rows, against the 57600 pixel bytes stored.
    ASSERT_TRUE(
        cache.WriteObject(THUMBNAIL_OBJECT_PICTURE, &huge, 4, 4 + 4, unsigned(cache.GetObjectSize(1))));
    CWoxStretchedExtendedThumbnailInfoObject record(&cache);
    ASSERT_TRUE(record.SetFile(media.c_str(), 0));
    EXPECT_EQ(Load(record, nullptr), nullptr);
}

TEST_F(MediaThumbnailsTest, JpegFormatIsStoredAndReadBack) {
    SetSetting("Format", THUMBNAIL_FORMAT_JPEG);
    SetSetting("JpgQuality", 90);
    CFileRelatedCacheObject_SimpleFileAccess factory;
    CFileRelatedCacheObject cache(&factory);
    const std::string media = dir.file("shot.png");
    testsupport::WriteFileText(media, "x");
    Dib picture(400, 300);
    uint8_t* pixels = reinterpret_cast<uint8_t*>(picture.b) + 40;
    // Rows of 400 pixels take 1200 bytes without padding, so one running index can cross from row
    // to row.
    for (int i = 0; i < 400 * 300; ++i)
        pixels[i * 3] = 200; // blue
    CWoxStretchedExtendedThumbnailInfoObject record(&cache);
    ASSERT_TRUE(record.SetFile(media.c_str(), 0));
    ASSERT_TRUE(StoreScaledThumbnail(&record, picture.b, kThumbnailNoAspect));
    const int size = cache.GetObjectSize(THUMBNAIL_OBJECT_PICTURE);
    std::vector<uint8_t> object(size_t(size > 0 ? size : 0));
    ASSERT_TRUE(cache.ReadObject(THUMBNAIL_OBJECT_PICTURE, object.data(), unsigned(size), 0));
    // The checks below read bytes 4 and 5, and the JPEG data start after the 4-byte format word.
    ASSERT_GT(size, 8);
    // The format word is 2 here, where the bitmap record has 1; 0xFF 0xD8 is the marker that opens
    // a JPEG stream.
    EXPECT_EQ(object[0], 2);
    EXPECT_EQ(object[4], 0xFF);
    EXPECT_EQ(object[5], 0xD8);
    // ImageMagick reads the stored JPEG data as a 160 x 120 picture.
    const std::string jpeg = dir.file("stored.jpg");
    std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(object.data()) + 4, size - 4);
    std::string out;
    // The size is compared only when the command succeeds, so the test also passes where
    // ImageMagick is not installed.
    if (testsupport::RunCommand("identify -format %wx%h '" + jpeg + "' 2>/dev/null", &out) == 0) {
        EXPECT_EQ(out, "160x120");
    }
    int32_t length = 0;
    BITMAPINFOHEADER* stored = Load(record, &length);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->biWidth, 160);
    EXPECT_EQ(stored->biHeight, 120);
    // This is the blue byte of pixel 80 in the first stored row. JPEG is lossy, so a difference of
    // up to 3 is allowed.
    EXPECT_NEAR(reinterpret_cast<uint8_t*>(stored)[40 + 3 * 80], 200, 3);
    FreeThumbnailDIB(stored, length);
    // Damaged JPEG data are no thumbnail.
    ASSERT_TRUE(cache.WriteObject(THUMBNAIL_OBJECT_PICTURE, "garbage!", 8, 4, unsigned(size)));
    EXPECT_EQ(Load(record, &length), nullptr);
}

TEST_F(MediaThumbnailsTest, DrawingFitsAndCentres) {
    Dib picture(160, 120);
    uint8_t* pixels = reinterpret_cast<uint8_t*>(picture.b) + 40;
    // Red is the third byte of a pixel; 160 pixels make 480 bytes, so there is no padding to step
    // over.
    for (int i = 0; i < 160 * 120; ++i)
        pixels[i * 3 + 2] = 255; // red
    const COLORREF blue = RGB(0, 0, 255);
    // 160 x 120 fits into 100 x 100 as 100 x 75. The 25 spare rows leave 25 / 2 = 12 above, so the
    // picture covers rows 12 to 86 and the background shows at 11 and 87.
    HBITMAP drawn = DrawThumbnailFitted(picture.b, nullptr, 100, 100, blue, kThumbnailNoAspect);
    ASSERT_TRUE(drawn);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, drawn);
    EXPECT_EQ(GetPixel(dc, 50, 11), blue);
    EXPECT_EQ(GetPixel(dc, 50, 12), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 86), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 87), blue);
    EXPECT_EQ(GetPixel(dc, 0, 50), RGB(255, 0, 0));
    // GDI doesn't delete a bitmap that is still selected into a device context, so the old one is
    // put back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(drawn);
    EXPECT_EQ(DrawThumbnailFitted(picture.b, nullptr, 0, 10, 0, kThumbnailNoAspect), nullptr);
    EXPECT_EQ(DrawThumbnailFitted(nullptr, nullptr, 10, 10, 0, kThumbnailNoAspect), nullptr);

    // 100 / (16 / 9) is 56.25, cut to 56; the 44 spare rows put the top at 22.
    const RECT r = FitRectToAspect(16.0 / 9.0, 100, 100);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 56);
    EXPECT_EQ(r.top, 22);
}

TEST_F(MediaThumbnailsTest, PictureLoaderStoresAndThenAnswersFromTheCache) {
    const std::string media = dir.file("Photo.bmp");
    WriteBmp(media, 400, 300, 0, 255, 0);
    int32_t length = 0;
    // The first load returns the picture at its full size and stores the reduced one on the way;
    // the cached lookup below then finds 160 x 120.
    BITMAPINFOHEADER* full = LoadImageThumbnail(media.c_str(), &length, FALSE);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->biWidth, 400);
    FreeThumbnailDIB(full, length);
    BITMAPINFOHEADER* cached = LoadCachedThumbnail(media.c_str(), &length);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->biWidth, 160);
    EXPECT_EQ(cached->biHeight, 120);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(cached)[40 + 1], 255); // green survived the scaling
    FreeThumbnailDIB(cached, length);
    HBITMAP drawn = GetCachedThumbnailBitmap(media.c_str(), nullptr, 80, 80, 0);
    EXPECT_TRUE(drawn);
    DeleteObject(drawn);
    // A file that doesn't exist gives null, so there is nothing to free.
    EXPECT_EQ(LoadImageThumbnail(dir.file("none.bmp").c_str(), &length, FALSE), nullptr);
}

TEST_F(MediaThumbnailsTest, APictureOfAnOddWidthIsDecodedAsAnOutsideReaderDecodesIt) {
    // PIL writes a JPEG of a pattern, then decodes it into raw RGB rows, top row first.
    const std::string jpeg = dir.file("odd.jpg"), raw = dir.file("odd.rgb");
    // PIL decodes the JPEG it has just written, not the original pattern, so both readers start
    // from the same lossy data and can be compared closely.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                  "Image.frombytes('RGB', (101, 67), bytes((x * 5 + c * 80 + (y // 8) * 40) % 256 "
                  "for y in range(67) for x in range(101) for c in range(3))).save(sys.argv[1], quality=95); "
                  "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
                  jpeg + "' '" + raw + "'"),
              0);
    const std::string rgb = testsupport::ReadFileText(raw);
    ASSERT_EQ(rgb.size(), size_t(101 * 67 * 3));
    SetImageFileLoader(nullptr);
    int32_t length = 0;
    BITMAPINFOHEADER* full = LoadImageThumbnail(jpeg.c_str(), &length, FALSE);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->biWidth, 101);
    EXPECT_EQ(full->biHeight, 67);
    EXPECT_EQ(full->biBitCount, 24);
    // 101 pixels take 303 bytes, padded to 304: 40 + 304 x 67 = 20408.
    EXPECT_EQ(length, 40 + 304 * 67);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(full) + 40;
    int worst = 0;
    for (int y = 0; y < 67; ++y) {
        // PIL's row 0 is the top one and the DIB's first row the bottom one, so row y lies at 66 -
        // y.
        const uint8_t* row = rows + size_t(66 - y) * 304; // bottom-up
        // The DIB holds blue, green, red and PIL's data red, green, blue, hence 2 - c on the other
        // side.
        for (int x = 0; x < 101; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(row[x * 3 + c]) -
                                                 int(uint8_t(rgb[(size_t(y) * 101 + x) * 3 + (2 - c)]))));
        // Byte 303 is the one padding byte of a row and must be zero, not left over from the
        // decoder.
        EXPECT_EQ(row[303], 0) << "row " << y << "'s padding";
    }
    // Two JPEG decoders may round differently, so up to 2 levels per channel pass; a wrong row
    // step or channel order would give far more with this pattern.
    EXPECT_LE(worst, 2);
    FreeThumbnailDIB(full, length);
}

TEST_F(MediaThumbnailsTest, SwitchedOffStoresNothingButStillLoads) {
    SetSetting("Enabled", 0);
    const std::string media = dir.file("off.bmp");
    WriteBmp(media, 64, 48, 9, 9, 9);
    int32_t length = 0;
    // Switching thumbnails off affects the storing only: the picture is still decoded for the
    // caller, and drawing it below works as well.
    BITMAPINFOHEADER* full = LoadImageThumbnail(media.c_str(), &length, TRUE);
    ASSERT_TRUE(full);
    FreeThumbnailDIB(full, length);
    HBITMAP drawn = GetImageThumbnailBitmap(media.c_str(), FALSE, nullptr, 32, 32, 0);
    EXPECT_TRUE(drawn);
    DeleteObject(drawn);
    // Switched on again before the lookup, so a null answer means that nothing was stored, not
    // that the cache is disabled.
    SetSetting("Enabled", 1);
    EXPECT_EQ(LoadCachedThumbnail(media.c_str(), &length), nullptr);
}

// A video source without a decoder: it hands out one fixed 32 x 24 frame and notes the position
// asked for and the number of Close calls.
class FakeVideo : public IThumbnailVideoSource {
public:
    int32_t GetImportType(const char*) override { return type; }
    bool Open(const char*, const DWORD*) override { return true; }
    int64_t GetDuration() override { return duration; }
    const BITMAPINFOHEADER* GetFrame(int64_t position, const uint8_t** image) override {
        asked = position;
        *image = reinterpret_cast<const uint8_t*>(frame.b) + 40;
        // The header and the image pointer both refer to the member frame, which stays owned by
        // this object; the caller must not free them.
        return frame.b;
    }
    bool GetAspect(double* aspect) override {
        *aspect = 4.0 / 3.0;
        return true;
    }
    void Close() override { ++closed; }

    int32_t type = 45;
    int64_t duration = 0;
    // -1 can't be a real position, so it shows that no frame was requested.
    int64_t asked = -1;
    int closed = 0;
    Dib frame{32, 24};
};

TEST_F(MediaThumbnailsTest, VideoFramesAreTakenByDuration) {
    FakeVideo video;
    // The registration keeps using this local object, so it has to be withdrawn before the test
    // ends.
    SetThumbnailVideoSource(&video);
    const std::string media = dir.file("movie.mpg");
    testsupport::WriteFileText(media, "m");
    struct Case {
        // The frame is taken at half the duration, at most at 1000: 2001 / 2 is cut to 1000, and
        // 2002 / 2 = 1001 is capped. The last duration doesn't fit into 32 bits; cut to 32 bits it
        // would be 0 and give position 0.
        int64_t duration, position;
    } cases[] = {{1000, 500}, {2001, 1000}, {2002, 1000}, {int64_t(1) << 33, 1000}};
    const DWORD arguments[4] = {1, 2, 3, 4};
    size_t round = 0;
    for (const Case& c : cases) {
        // Each round makes the file one byte longer. The size is part of the stamp, so from the
        // second round on the stored thumbnail is refused and the source is asked again.
        testsupport::WriteFileText(media, std::string(++round, 'm')); // the stored frame is stale
        video.duration = c.duration;
        double aspect = kThumbnailNoAspect;
        int32_t length = 0;
        BITMAPINFOHEADER* frame = LoadVideoThumbnail(media.c_str(), &length, 0, arguments, &aspect);
        ASSERT_TRUE(frame) << c.duration;
        EXPECT_EQ(video.asked, c.position) << c.duration;
        EXPECT_DOUBLE_EQ(aspect, 4.0 / 3.0);
        // The caller gets the frame in its own size; only the stored copy is scaled.
        EXPECT_EQ(frame->biWidth, 32);
        FreeThumbnailDIB(frame, length);
    }
    // One Close for each of the four loads, so no load leaves the source open.
    EXPECT_EQ(video.closed, 4);
    int32_t length = 0;
    BITMAPINFOHEADER* cached = LoadCachedThumbnail(media.c_str(), &length);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->biWidth, 160); // stored with the 4:3 aspect
    EXPECT_EQ(cached->biHeight, 120);
    FreeThumbnailDIB(cached, length);

    video.type = 12; // another import type: nothing, even with a stored thumbnail
    video.asked = -1;
    EXPECT_EQ(LoadVideoThumbnail(media.c_str(), &length, 0, arguments, nullptr), nullptr);
    EXPECT_EQ(video.asked, -1);
    SetThumbnailVideoSource(nullptr);
    // With no source registered the result is null, although the cache lookup above found a
    // thumbnail for this file.
    EXPECT_EQ(GetVideoThumbnailBitmap(media.c_str(), 0, arguments, nullptr, 50, 50, 0), nullptr);
}

} // namespace

// Traces the row rule by case: 3 pixels of 24 bits are 9 bytes, + 3 gives 12, so two rows and the
// header make 64. Ten 4-bit pixels are 5 bytes, + 3 gives 8, so 40 + 16 = 56. Five 1-bit pixels
// divide to 0, leaving the header alone. A zero width, a negative height or zero bits is refused,
// and so is 65536 x 65536 at 32 bits, whose 2^34 bytes exceed the int32_t count.
TEST(CreateThumbnailDib, HeaderAndLengthFollowTheRowRule) {
    struct Case {
        int32_t w, h;
        int bits;
        int32_t memoryType;
        int32_t bytes; // 0: refused
    };
    // Rows are (w x bits / 8 + 3) rounded down to 4: 1-bit rows narrower than 8 pixels hold 0 bytes.
    const Case cases[] = {
        {1, 1, 24, 17, 44},         {3, 2, 24, 17, 64},  {48, 36, 24, 12, 40 + 36 * 144},
        {5, 3, 32, 17, 40 + 60},    {10, 2, 4, 17, 56},  {5, 1, 1, 17, 40},
        {0, 5, 24, 17, 0},          {5, -2, 24, 17, 0},  {5, 5, 0, 17, 0},
        {65536, 65536, 32, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "x" << c.bits);
        // The counter for this memory type is read first, so the growth can be compared with the
        // reported bytes and the release with the starting value.
        const int64_t before = GetMemoryTypeBytes(c.memoryType);
        // Starting at -1 shows that a refusal really writes 0 to the count.
        int32_t bytes = -1;
        BITMAPINFOHEADER* h = CreateThumbnailDib(c.w, c.h, c.bits, c.memoryType, &bytes);
        EXPECT_EQ(bytes, c.bytes);
        if (!c.bytes) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetMemoryTypeBytes(c.memoryType) - before, c.bytes);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, c.w);
        EXPECT_EQ(h->biHeight, c.h);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biBitCount, c.bits);
        EXPECT_EQ(h->biCompression, DWORD(BI_RGB));
        EXPECT_EQ(int64_t(h->biSizeImage), int64_t(c.bytes) - 40);
        EXPECT_EQ(h->biXPelsPerMeter, 0);
        EXPECT_EQ(h->biClrUsed, 0u);
        // The release takes the same size and type as the allocation, and the type's counter must
        // then be back where it started.
        CoreFree(h, bytes, c.memoryType);
        EXPECT_EQ(GetMemoryTypeBytes(c.memoryType), before);
    }
    BITMAPINFOHEADER* uncounted = CreateThumbnailDib(2, 2, 24, 17, nullptr);
    ASSERT_NE(uncounted, nullptr) << "the count is optional";
    // No count came back, so the size is worked out by hand: 2 x 3 + 3 = 9, rounded down to 8 a
    // row, twice, plus 40 is 56.
    CoreFree(uncounted, 56, 17);
}
