// The thumbnail record of the side-data cache: its settings, the two streams checked from outside
// (a python walk of the cache file, djpeg, jpeginfo, ImageMagick, os.stat), the size and format
// rules, and stored data that lie.
#include "core/ThumbnailCache.h"

#include "test_FileRelatedCacheSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace frctest;

namespace {

// The type only labels the four bytes. Size is passed as REG_NONE throughout these tests because
// the settings code itself is expected to write Size under that type. The helper returns void
// because gtest's fatal assertions need that.
void SetValue(const char* name, DWORD value, DWORD type = REG_DWORD) {
    HKEY key = OpenThumbnailCacheKey();
    ASSERT_NE(key, nullptr);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Opens the key with RegOpenKeyExA, which never creates one, so asking for a value cannot make it
// appear. False means no key, no value, or data that is not exactly four bytes; longer data
// already fails the query because size limits the buffer.
bool GetValue(const char* name, DWORD* value, DWORD* type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = sizeof *value;
    const bool ok =
        RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        size == 4;
    RegCloseKey(key);
    return ok;
}

// A 24-bit bottom-up packed DIB with a colour ramp, so that every pixel differs.
std::vector<uint8_t> MakeDib(int w, int h) {
    // Rows are padded to a multiple of four bytes: 48 pixels need 144 bytes and stay at 144, 30
    // pixels need 90 and take 92, one pixel needs 3 and takes 4.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    // There is no palette, so the pixels follow the 40-byte header directly. A 48x36 picture takes
    // 40 + 144 * 36 = 5224 bytes.
    std::vector<uint8_t> b(40 + stride * size_t(h), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(b.data());
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = DWORD(stride * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.data() + 40 + stride * size_t(y) + size_t(x) * 3;
            // The bytes are blue, green and red and wrap at 256. Because 5 and 7 are odd, blue
            // alone tells up to 256 columns apart and green up to 256 rows; row 47 gives 329,
            // stored as 73.
            p[0] = uint8_t(x * 5);
            p[1] = uint8_t(y * 7);
            p[2] = uint8_t(128 + x - y);
        }
    return b;
}

void WriteBmpFile(const std::string& path, const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put(file, 2, int32_t(14 + dib.size()));
    // The pixels start at 54, the 14-byte file header plus the 40-byte picture header, which holds
    // only for a DIB without a palette.
    Put(file, 10, 54);
    file.resize(14);
    file.insert(file.end(), dib.begin(), dib.end());
    WriteBytes(path, file);
}

// A view into the vector, not a copy: it becomes invalid when the vector dies or reallocates.
// SaveThumbnail is handed no length, so the pixels must lie right behind a header that describes
// them truthfully.
const BITMAPINFOHEADER* Header(const std::vector<uint8_t>& dib) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
}

// Each test starts without stored settings, so a record made before any SetValue call meets
// missing values. The folder and the factory are members so that they outlive the caches and
// records, which the tests create as locals.
class ThumbnailCacheTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvel"); }
    testsupport::ScopedTempDir dir;
    CLockedWriteThroughCacheFileFactory factory;
};

TEST_F(ThumbnailCacheTest, MissingSettingsAreWrittenWithTheirDefaultsAndOutOfRangeOnesClamped) {
    CThumbnailCacheObjectBase settings;
    EXPECT_EQ(settings.m_enabled, 1);
    EXPECT_EQ(settings.m_format, 2);
    EXPECT_EQ(settings.m_size, 48);
    EXPECT_EQ(settings.m_jpgQuality, 75);
    // Size is expected under REG_NONE, unlike the other three, so the type is compared as well as
    // the value. The record above has to exist first, since making it is what writes the missing
    // values.
    const struct {
        const char* name;
        DWORD value, type;
    } written[] = {{"Enabled", 1, REG_DWORD},
                   {"Format", 2, REG_DWORD},
                   {"Size", 48, REG_NONE},
                   {"JpgQuality", 75, REG_DWORD}};
    for (const auto& w : written) {
        DWORD value = 0, type = 0;
        ASSERT_TRUE(GetValue(w.name, &value, &type)) << w.name;
        EXPECT_EQ(value, w.value) << w.name;
        EXPECT_EQ(type, w.type) << w.name;
    }
    // Size is held to 16..1024 and quality to 1..100, so 8 becomes 16 and 500 becomes 100. The
    // last row shows that the stored DWORD is taken as signed: 0xFFFFFFFF is -1 and 0x80000000 the
    // lowest int, so both end at the lower bound, not the upper one.
    const struct {
        DWORD size, quality;
        int gotSize, gotQuality;
    } clamps[] = {{8, 0, 16, 1}, {5000, 500, 1024, 100}, {64, 90, 64, 90}, {0xFFFFFFFFu, 0x80000000u, 16, 1}};
    for (const auto& c : clamps) {
        SetValue("Size", c.size, REG_NONE);
        SetValue("JpgQuality", c.quality);
        CThumbnailCacheObjectBase s;
        EXPECT_EQ(s.m_size, c.gotSize) << c.size;
        EXPECT_EQ(s.m_jpgQuality, c.gotQuality) << c.quality;
        EXPECT_EQ(GetThumbnailCacheSize(), unsigned(c.gotSize));
    }
    // Switched off, the other values are neither read nor made.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvel");
    SetValue("Enabled", 0);
    EXPECT_EQ(IsThumbnailCacheEnabled(), 0);
    DWORD value = 0, type = 0;
    EXPECT_FALSE(GetValue("Format", &value, &type));
}

// Records are made for every look-up and keep what they read; a value another process writes
// is still seen by the next record.
TEST_F(ThumbnailCacheTest, SettingsChangedByAnotherProcessAreSeenByTheNextRecord) {
    SetValue("Size", 64, REG_NONE);
    EXPECT_EQ(CThumbnailCacheObjectBase().m_size, 64);
    // Two rounds, so that a value remembered after the first change would show up in the second.
    for (const DWORD size : {96u, 200u}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens a key handle of its own and reports through its exit code, because a
            // gtest failure recorded in the child would never reach the parent.
            HKEY key = nullptr;
            bool ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, KEY_WRITE, &key) == ERROR_SUCCESS;
            ok = ok && RegSetValueExA(key, "Size", 0, REG_NONE, reinterpret_cast<const BYTE*>(&size),
                                      sizeof size) == ERROR_SUCCESS;
            // _exit skips the exit handlers and the flushing of stdio buffers, which the child
            // inherited from the parent and which must run only there.
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        // Waiting for the child guarantees that its write is finished before the next record reads
        // the value.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(CThumbnailCacheObjectBase().m_size, int(size));
    }
    // The key removed under the open handle: the next record makes it again with the defaults.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvel");
    EXPECT_EQ(CThumbnailCacheObjectBase().m_size, 48);
    DWORD value = 0, type = 0;
    EXPECT_TRUE(GetValue("Size", &value, &type));
}

// A key that can be neither opened nor made (the machine-wide store and the user's own one lie
// below a plain file): the records keep the defaults in memory, write nothing, and the cache
// still stores and finds pictures at the default size. Settings read before are not kept.
TEST_F(ThumbnailCacheTest, AnUnusableKeyGivesTheDefaultsInMemory) {
    SetValue("Size", 64, REG_NONE);
    SetValue("JpgQuality", 90);
    ASSERT_EQ(CThumbnailCacheObjectBase().m_size, 64);
    // A path that leads through a plain file cannot be created by anyone, so this also works for a
    // user whom folder permissions would not stop.
    const std::string blocker = dir.file("not-a-folder");
    testsupport::WriteFileText(blocker, "x");
    // The old values are copied into strings because setenv may invalidate the pointers that
    // getenv returned. They are put back further down, before the last two checks and for the
    // tests that follow in this process.
    const std::string shared = getenv("MOVANTO_SHARED_DIR"), data = getenv("XDG_DATA_HOME");
    setenv("MOVANTO_SHARED_DIR", (blocker + "/shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
    HKEY key = OpenThumbnailCacheKey();
    EXPECT_EQ(key, nullptr) << "the key should be unusable";
    if (key)
        RegCloseKey(key);
    CThumbnailCacheObjectBase settings;
    const int got[] = {settings.m_enabled, settings.m_format, settings.m_size, settings.m_jpgQuality};
    const int defaults[] = {1, 2, 48, 75};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], defaults[i]) << i;
    EXPECT_EQ(IsThumbnailCacheEnabled(), 1);
    EXPECT_EQ(GetThumbnailCacheSize(), 48u);
    const std::string media = dir.file("clip.avi");
    testsupport::WriteFileText(media, "media");
    CFileRelatedCacheObject cache(&factory);
    {
        CWoxExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        // The longer side equals the default size of 48; a picture of another size would be
        // refused when it is loaded.
        const std::vector<uint8_t> dib = MakeDib(48, 27);
        EXPECT_TRUE(record.SaveThumbnail(Header(dib)));
    }
    {
        CWoxExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        EXPECT_TRUE(record.IsUpToDate());
        BITMAPINFOHEADER* picture = nullptr;
        int32_t bytes = 0;
        ASSERT_TRUE(record.LoadThumbnail(&picture, &bytes));
        EXPECT_EQ(picture->biWidth, 48);
        EXPECT_EQ(picture->biHeight, 27);
        record.Free(picture, bytes);
    }
    // This check has to come before the variables are restored and after the cache was used, so
    // that it covers the saving and loading as well as the settings.
    EXPECT_FALSE(std::filesystem::exists(blocker + "/shared")) << "nothing written";
    setenv("MOVANTO_SHARED_DIR", shared.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The key usable again: its values are read as they were left.
    EXPECT_EQ(CThumbnailCacheObjectBase().m_size, 64);
    EXPECT_EQ(CThumbnailCacheObjectBase().m_jpgQuality, 90);
}

TEST_F(ThumbnailCacheTest, StoredStreamsPassAWalkOfTheCacheFileAndTheImageTools) {
    for (int format : {THUMBNAIL_FORMAT_JPEG, THUMBNAIL_FORMAT_BITMAP}) {
        // A new folder for each format keeps the cache file that the script walks down to records
        // of one format.
        testsupport::ScopedTempDir folder;
        SetValue("Format", DWORD(format));
        const std::vector<uint8_t> dib = MakeDib(48, 36);
        const std::string source = folder.file("source.bmp");
        WriteBmpFile(source, dib);
        testsupport::WriteFileText(folder.file("clip.avi"), "some video");
        testsupport::WriteFileText(folder.file("clip.jpx"), "companion");
        testsupport::WriteFileText(folder.file("photo.jpg"), "a photo of more bytes");
        {
            CFileRelatedCacheObject cache(&factory);
            for (const char* name : {"clip.avi", "photo.jpg"}) {
                CWoxExtendedThumbnailInfoObject record(&cache);
                ASSERT_TRUE(record.SetFile(folder.file(name).c_str(), 0)) << name;
                EXPECT_FALSE(record.IsUpToDate());
                ASSERT_TRUE(record.SaveThumbnail(Header(dib))) << name;
                // Selecting the file again makes the same record look at what was just stored, so
                // the checks below do not rest on its state from before the save.
                ASSERT_TRUE(record.SetFile(folder.file(name).c_str(), 0));
                EXPECT_TRUE(record.IsUpToDate()) << name;
                BITMAPINFOHEADER* picture = nullptr;
                int32_t bytes = 0;
                ASSERT_TRUE(record.LoadThumbnail(&picture, &bytes)) << name;
                // Both formats hand back a complete DIB, header and pixels, so the length is 5224
                // bytes even when the stored stream is JPEG.
                EXPECT_EQ(bytes, int32_t(dib.size()));
                EXPECT_EQ(picture->biWidth, 48);
                EXPECT_EQ(picture->biHeight, 36);
                // Only the bitmap format must return the same bytes; JPEG is lossy, so for it the
                // size and dimensions are compared here and the rest is left to the script.
                if (format == THUMBNAIL_FORMAT_BITMAP) {
                    EXPECT_EQ(std::memcmp(picture, dib.data(), dib.size()), 0);
                }
                record.Free(picture, bytes);
            }
        }
        std::string out;
        // The cache object is gone by now, so the script reads the file after its owner has
        // finished with it. Error output is merged into the captured text so that a failing script
        // explains itself in the test message.
        const std::string command = "/usr/bin/python3 " + std::string(MOVANTO_SOURCE_DIR) +
                                    "/tests/movanto/core/scripts/thumbnail_cache_walk.py '" +
                                    CacheFileOf(folder) + "' '" + folder.str() + "' 48 '" + source + "' 2>&1";
        EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << out;
        EXPECT_NE(out.find("OK"), std::string::npos) << out;
    }
}

TEST_F(ThumbnailCacheTest, ChangedSizeOrFormatRefusesTheStoredPicture) {
    // A stored picture is accepted when its format matches the current setting and its longer side
    // equals the current size. 30x48 passes at 48 because of its height. 48x36 saved and read at
    // 64 is refused, so the picture's own dimensions decide and not the size set when it was
    // saved.
    const struct {
        int storedFormat, storedSize, w, h;
        int readFormat, readSize;
        bool accepted;
    } cases[] = {
        {2, 48, 48, 36, 2, 48, true},  {2, 48, 48, 36, 2, 64, false}, {1, 48, 48, 36, 1, 48, true},
        {1, 48, 48, 36, 2, 48, false}, {1, 48, 30, 48, 1, 48, true},  {1, 64, 48, 36, 1, 64, false},
        {2, 48, 36, 48, 1, 48, false},
    };
    const std::string media = dir.file("m.avi");
    testsupport::WriteFileText(media, "m");
    CFileRelatedCacheObject cache(&factory);
    for (const auto& c : cases) {
        SetValue("Format", DWORD(c.storedFormat));
        SetValue("Size", DWORD(c.storedSize), REG_NONE);
        const std::vector<uint8_t> dib = MakeDib(c.w, c.h);
        {
            CWoxExtendedThumbnailInfoObject record(&cache);
            ASSERT_TRUE(record.SetFile(media.c_str(), 0));
            ASSERT_TRUE(record.SaveThumbnail(Header(dib)));
        }
        // A record keeps the settings it read when it was made, so the change has to come before
        // the reading record is constructed.
        SetValue("Format", DWORD(c.readFormat));
        SetValue("Size", DWORD(c.readSize), REG_NONE);
        CWoxExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        EXPECT_TRUE(record.IsUpToDate()); // the files did not change
        BITMAPINFOHEADER* picture = nullptr;
        int32_t bytes = 0;
        EXPECT_EQ(record.LoadThumbnail(&picture, &bytes) != FALSE, c.accepted)
            << c.storedFormat << "/" << c.storedSize << " read as " << c.readFormat << "/" << c.readSize;
        EXPECT_EQ(picture != nullptr, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(bytes, 0);
        }
        // This is reached after a refusal too, with a null picture and a length of 0.
        record.Free(picture, bytes);
    }
}

TEST_F(ThumbnailCacheTest, LyingHeadersShortStreamsAndDamagedJpegAreRefused) {
    SetValue("Format", THUMBNAIL_FORMAT_BITMAP);
    const std::string media = dir.file("m.avi");
    testsupport::WriteFileText(media, "m");
    CFileRelatedCacheObject cache(&factory);
    const std::vector<uint8_t> good = MakeDib(48, 36);
    // (offset inside the picture, new 32-bit value) or a new stream length.
    const struct {
        int offset;
        uint32_t value;
        int length;
    } lies[] = {
        {0, 41, 0},               // biSize
        {12, 2 | (24u << 16), 0}, // two planes
        {12, 1 | (32u << 16), 0}, // 32 bits
        {16, 1, 0},               // compressed
        {20, 1000, 0},            // image size
        {8, uint32_t(-36), 0},    // top-down height
        {4, 0x7FFFFFFF, 0},       // width beyond every size
        {-1, 0, 40 + 100},        // stream cut short
        {-1, 0, 1},               // no picture at all
    };
    for (const auto& lie : lies) {
        std::vector<uint8_t> picture = good;
        if (lie.offset >= 0)
            Put(picture, size_t(lie.offset), int32_t(lie.value));
        if (lie.length)
            picture.resize(size_t(lie.length));
        // The stream is written through the cache itself, because SaveThumbnail would build it
        // from a truthful picture.
        ASSERT_TRUE(cache.SelectFile(media.c_str(), nullptr));
        uint8_t word[4] = {1, 0, 0, 0};
        // The picture sits behind a four-byte word, and both writes must name the same total: 5228
        // for the full picture, 144 for the one cut to 140 bytes.
        const unsigned total = unsigned(picture.size()) + 4;
        ASSERT_TRUE(cache.WriteObject(THUMBNAIL_OBJECT_PICTURE, word, 4, 0, total));
        ASSERT_TRUE(
            cache.WriteObject(THUMBNAIL_OBJECT_PICTURE, picture.data(), unsigned(picture.size()), 4, total));
        CWoxExtendedThumbnailInfoObject record(&cache);
        ASSERT_TRUE(record.SetFile(media.c_str(), 0));
        BITMAPINFOHEADER* out = nullptr;
        // Starting at -1 shows that a refused load sets the length to 0 itself.
        int32_t bytes = -1;
        EXPECT_FALSE(record.LoadThumbnail(&out, &bytes)) << lie.offset << "/" << lie.length;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(bytes, 0);
    }
    // JPEG data: truncated, not JPEG at all, empty.
    CThumbnailCacheObjectBase coder;
    uint8_t* jpeg = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(coder.CreateJpgBufferFromBitmap(Header(good), int32_t(good.size()), &jpeg, &length));
    const std::vector<uint8_t> encoded(jpeg, jpeg + length);
    // The JPEG buffer belongs to the caller and is released with std::free, while a decoded
    // picture goes back through Free together with its length.
    std::free(jpeg);
    BITMAPINFOHEADER* out = nullptr;
    int32_t bytes = 0;
    // The undamaged stream must decode first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE(coder.JpgBufferToCBitmap(encoded.data(), int32_t(encoded.size()), &out, &bytes));
    coder.Free(out, bytes);
    for (size_t cut : {size_t(2), size_t(20), encoded.size() / 2}) {
        EXPECT_FALSE(coder.JpgBufferToCBitmap(encoded.data(), int32_t(cut), &out, &bytes)) << cut;
        EXPECT_EQ(out, nullptr);
    }
    const uint8_t garbage[] = "not a jpeg at all, just text";
    EXPECT_FALSE(coder.JpgBufferToCBitmap(garbage, int32_t(sizeof garbage), &out, &bytes));
    EXPECT_FALSE(coder.JpgBufferToCBitmap(nullptr, 10, &out, &bytes));
    EXPECT_FALSE(coder.JpgBufferToCBitmap(encoded.data(), 0, &out, &bytes));
    // A picture whose header claims more pixels than it has is not encoded.
    EXPECT_FALSE(coder.CreateJpgBufferFromBitmap(Header(good), int32_t(good.size() - 1), &jpeg, &length));
    EXPECT_EQ(jpeg, nullptr);
    // The smallest picture is encoded all the same.
    const std::vector<uint8_t> dot = MakeDib(1, 1);
    ASSERT_TRUE(coder.CreateJpgBufferFromBitmap(Header(dot), int32_t(dot.size()), &jpeg, &length));
    // The 1x1 DIB has only 44 bytes, yet its JPEG is longer than 100 because of the headers and
    // tables. An output buffer sized by the picture alone would be too small.
    EXPECT_GT(length, 100);
    std::free(jpeg);
}

TEST_F(ThumbnailCacheTest, SwitchedOffTheRecordOpensButAnswersNothing) {
    // This has to be set before the record is made, since the record reads the switch in its
    // constructor.
    SetValue("Enabled", 0);
    const std::string media = dir.file("m.avi");
    testsupport::WriteFileText(media, "m");
    CFileRelatedCacheObject cache(&factory);
    CWoxExtendedThumbnailInfoObject record(&cache);
    EXPECT_TRUE(record.SetFile(media.c_str(), 0));
    const std::vector<uint8_t> dib = MakeDib(48, 36);
    EXPECT_FALSE(record.SaveThumbnail(Header(dib)));
    EXPECT_FALSE(record.IsUpToDate());
    BITMAPINFOHEADER* picture = nullptr;
    int32_t bytes = 0;
    EXPECT_FALSE(record.LoadThumbnail(&picture, &bytes));
    // Without a cache or a file nothing works either.
    CWoxExtendedThumbnailInfoObject none(nullptr);
    EXPECT_FALSE(none.SetFile(media.c_str(), 0));
    EXPECT_FALSE(none.IsUpToDate());
    CWoxExtendedThumbnailInfoObject missing(&cache);
    SetValue("Enabled", 1);
    // Enabling the cache again needs a new record. SetFile accepts a path that does not exist; the
    // missing file is noticed only when saving or asking whether the entry is up to date.
    CWoxExtendedThumbnailInfoObject on(&cache);
    ASSERT_TRUE(on.SetFile(dir.file("gone.avi").c_str(), 0));
    EXPECT_FALSE(on.SaveThumbnail(Header(dib))); // a media file that cannot be found
    EXPECT_FALSE(on.IsUpToDate());
}

} // namespace
