// The picture side of the album export: the box and scale rules as tables, the quality search
// for byte limits, and real JPEG files made by ImageMagick rendered and read back by PIL.
#include "TestSupport.h"

#include "online/OrvelOxu.h"
#include "online/WebExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the picture and web export in two ways: small functions are called directly with tables
// of inputs, and RenderPictureItem is run on real files. A request passes through the box rules
// and the byte limits and comes back as a JPEG block, which is measured, compared with its source
// or opened by another program. Requests and bitmap headers start zeroed, and the tests rely on
// zero meaning no limit or the default. Blocks returned through a data pointer belong to the test
// and are freed before the pointer is used again. The rendering tests need ImageMagick's convert
// and Python with PIL.
TOXUExportRequest Request(int32_t type, int32_t sizeClass, int32_t width, int32_t height) {
    TOXUExportRequest r{};
    r.size = sizeof r;
    r.type = type;
    r.sizeClass = sizeClass;
    r.width = width;
    r.height = height;
    return r;
}

TEST(PictureExport, ScaleRulesOfTheBoxes) {
    // The width goes to the nearest multiple of 4 and a tie goes up: 3000x4000 in 800x600 scales
    // by 0.15 to 450x600, and 450 becomes 452, while 1001 becomes 1000. In the minimum-box row the
    // scales are 120/4000 = 0.03 and 1000/4000 = 0.25, so their mean 0.14 gives 560x420.
    struct Case {
        int32_t sizeClass, reqWidth, reqHeight, minWidth, minHeight, width, height, outWidth, outHeight;
    } cases[] = {
        {1, 0, 0, 0, 0, 4000, 3000, 120, 90},      // thumbnail box 120x120
        {2, 0, 0, 0, 0, 4000, 3000, 800, 600},     // screen box
        {0, 800, 600, 0, 0, 4000, 3000, 800, 600}, // the request's box
        {0, 0, 0, 0, 0, 1001, 500, 1000, 500},     // own size: width to a multiple of 4
        {2, 0, 0, 0, 0, 3000, 4000, 452, 600},     // portrait in the screen box
        // Minimum box above the maximum: the mean of both scales (0.03 and 0.25).
        {1, 0, 0, 1000, 750, 4000, 3000, 560, 420},
        {1, 0, 0, 0, 0, 30, 20, 120, 80}, // small pictures are enlarged to the box
    };
    for (const Case& c : cases) {
        TOXUExportRequest r = Request(1, c.sizeClass, c.reqWidth, c.reqHeight);
        r.minWidth = c.minWidth;
        r.minHeight = c.minHeight;
        TPictureBoxes boxes{};
        // The boxes must be worked out first, because the scaling reads them and no longer sees
        // the request. A failure here stops the test, as the sizes after it would come from an
        // empty box.
        ASSERT_TRUE(PictureBoxesOfRequest(r, c.width, c.height, &boxes));
        int32_t w = 0, h = 0;
        ScalePictureToBoxes(c.width, c.height, boxes, &w, &h);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " class " << c.sizeClass;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " class " << c.sizeClass;
        // With a width divisible by 4, a 24-bit row of width * 3 bytes is already a multiple of 4
        // bytes and needs no padding.
        EXPECT_EQ(w % 4, 0);
    }
    TPictureBoxes boxes{};
    // A picture without a size is refused even though the thumbnail class alone would name a box.
    EXPECT_FALSE(PictureBoxesOfRequest(Request(1, 1, 0, 0), 0, 0, &boxes));
    TOXUExportRequest q = Request(1, 0, 0, 0);
    // Quality is brought into range, not refused: 250 is cut to 100, and 0 selects the default of
    // 85.
    q.quality = 250;
    ASSERT_TRUE(PictureBoxesOfRequest(q, 10, 10, &boxes));
    EXPECT_EQ(boxes.quality, 100);
    q.quality = 0;
    ASSERT_TRUE(PictureBoxesOfRequest(q, 10, 10, &boxes));
    EXPECT_EQ(boxes.quality, 85);
}

std::vector<uint8_t> NoisyBitmap(int32_t width, int32_t height, BITMAPINFOHEADER* header) {
    // Rows of a 24-bit DIB are padded to 4 bytes: 400 pixels take exactly 1200 bytes, 401 would
    // take 1203 and be padded to 1204.
    const int32_t stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height);
    // The fixed seed gives the same noise on each run, so the encoded sizes can be compared with
    // limits. Noise compresses badly, which keeps the file large enough for a byte limit to
    // matter.
    std::mt19937 random(7);
    for (auto& b : bits)
        b = static_cast<uint8_t>(random());
    *header = {};
    header->biSize = sizeof *header;
    header->biWidth = width;
    // A positive height means the rows are stored bottom-up. The fields left at zero mean
    // uncompressed RGB, for which the image size may stay 0.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    return bits;
}

TEST(PictureExport, QualitySearchKeepsByteLimits) {
    BITMAPINFOHEADER header{};
    const auto bits = NoisyBitmap(400, 300, &header);
    void* data = nullptr;
    int32_t size = 0;
    int32_t quality = 0;
    // The two numbers after the starting quality are the minimum and maximum byte counts. With
    // both at 0 nothing is searched for, and the quality comes back as the 85 passed in.
    ASSERT_EQ(EncodeJpegToSize(&header, bits.data(), 85, 0, 0, &data, &size, &quality), S_OK);
    const int32_t unlimited = size;
    EXPECT_EQ(quality, 85);
    std::free(data);
    ASSERT_EQ(EncodeJpegToSize(&header, bits.data(), 85, 0, 50000, &data, &size, &quality), S_OK);
    EXPECT_LE(size, 50000);
    EXPECT_LT(quality, 85);
    // FF D8 is the marker that starts a JPEG stream, so the limited result is still a picture and
    // not one cut off at 50000 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 0xFF);
    EXPECT_EQ(static_cast<uint8_t*>(data)[1], 0xD8);
    std::free(data);
    // A minimum that cannot be reached ends near the top of the search with a smaller file.
    ASSERT_EQ(EncodeJpegToSize(&header, bits.data(), 85, 1000000, 0, &data, &size, &quality), S_OK);
    EXPECT_LT(size, 1000000);
    EXPECT_GE(quality, 95);
    // Reaching for the minimum raises the quality above 85, so the file outgrows the one made
    // without limits. The call still reports S_OK although the minimum is missed.
    EXPECT_GT(size, unlimited);
    std::free(data);
    EXPECT_EQ(EncodeJpegToSize(nullptr, bits.data(), 85, 0, 0, &data, &size), E_INVALIDARG);
}

class PictureItems : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so TearDown removes the variable again and
    // tests run later do not inherit this path.
    void SetUp() override { setenv("MOVANTO_COMPONENT_DIR", "/nonexistent", 1); }
    void TearDown() override { unsetenv("MOVANTO_COMPONENT_DIR"); }
    testsupport::ScopedTempDir dir_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // Stream buffer iterators copy raw bytes and skip no whitespace. A file that cannot be opened
    // gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PictureItems, RenderedPictureIsInsideTheBoxAndFittingJpegArrivesUnchanged) {
    const std::string big = dir_.file("big.jpg");
    ASSERT_EQ(testsupport::RunCommand("convert -size 4000x3000 plasma:fractal -quality 90 '" + big + "'"), 0);
    const std::string small = dir_.file("small.jpg");
    ASSERT_EQ(testsupport::RunCommand("convert -size 100x75 gradient:red-blue -quality 80 '" + small + "'"),
              0);

    COrvelOxu host(0);
    COrvelOxu::_TExtPicInfo item;
    item.nType = kOxuTypePicture;
    item.strFile = big.c_str();
    TOXUExportResult result{};
    // Size class 1 is the 120x120 box, so the 4:3 source must come out as 120x90.
    TOXUExportRequest request = Request(1, 1, 0, 0);
    ASSERT_EQ(host.RenderPictureItem(item, &request, &result), S_OK);
    EXPECT_EQ(result.part.nWidth, 120);
    EXPECT_EQ(result.part.nHeight, 90);
    const std::string out = dir_.file("out.jpg");
    {
        std::ofstream o(out, std::ios::binary);
        o.write(static_cast<const char*>(result.part.pData), result.part.nDataSize);
    }
    std::free(result.part.pData);
    std::string size;
    // PIL opens the written file independently of the exporter, so the format and size are read
    // from the JPEG itself and not from the result's fields.
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + out +
                                          "'); print(im.format, im.size[0], im.size[1])\"",
                                      &size),
              0);
    EXPECT_EQ(size, "JPEG 120 90\n");

    // With a byte limit the picture is still inside the box and inside the limit.
    request = Request(1, 2, 0, 0);
    // The full 800 pixels are still expected below, so the limit has to be met by lowering the
    // quality and not by shrinking the picture.
    request.maxBytes = 60000;
    result = {};
    ASSERT_EQ(host.RenderPictureItem(item, &request, &result), S_OK);
    EXPECT_EQ(result.part.nWidth, 800);
    EXPECT_LE(result.part.nDataSize, 60000);
    std::free(result.part.pData);

    // A JPEG that fits, unedited, without quality: its own bytes.
    item.strFile = small.c_str();
    // The box rules alone would enlarge 100x75 by 8 to 800x600. Getting the original bytes back
    // shows that a fitting JPEG is passed through before any scaling.
    request = Request(1, 2, 0, 0);
    result = {};
    ASSERT_EQ(host.RenderPictureItem(item, &request, &result), S_OK);
    const auto original = ReadBytes(small);
    // The sizes must agree before memcmp, which reads that many bytes from both blocks.
    ASSERT_EQ(result.part.nDataSize, static_cast<int32_t>(original.size()));
    EXPECT_EQ(std::memcmp(result.part.pData, original.data(), original.size()), 0);
    std::free(result.part.pData);

    // Unreadable pictures are refused.
    const std::string broken = dir_.file("broken.jpg");
    testsupport::WriteFileText(broken, "not a picture");
    item.strFile = broken.c_str();
    result = {};
    EXPECT_EQ(host.RenderPictureItem(item, &request, &result), E_FAIL);
    // The file is still the broken one, yet the error changes from E_FAIL to E_INVALIDARG: a wrong
    // item type is reported ahead of an unreadable picture.
    item.nType = kOxuTypeMp3;
    EXPECT_EQ(host.RenderPictureItem(item, &request, &result), E_INVALIDARG);
}

TEST(PictureExport, WholeFilesAreReadOrRefused) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("a.mp3");
    testsupport::WriteFileText(file, "ID3 data");
    void* data = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(ReadWholeFile(file.c_str(), &data, &size));
    EXPECT_EQ(size, 8);
    std::free(data);
    // The pointer and the size still hold values from the successful read, so the next two checks
    // prove that a failed read resets both.
    EXPECT_FALSE(ReadWholeFile(dir.file("missing").c_str(), &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    // 2 GiB and more cannot be handed over in one block: a sparse file of that size is refused.
    const std::string huge = dir.file("huge.bin");
    // 2G is 2147483648 bytes, one more than an int32_t size can hold. Being sparse, the file takes
    // almost no disk space.
    ASSERT_EQ(testsupport::RunCommand("truncate -s 2G '" + huge + "'"), 0);
    EXPECT_FALSE(ReadWholeFile(huge.c_str(), &data, &size));
    EXPECT_EQ(size, 0);
}

TEST(WebExport, BufferWindowAndPresets) {
    // The window shrinks as the rate grows, from 8 seconds at 10000 and 22000 to 3 seconds at
    // 2000000 and above. A rate of 0 is a case of its own with 2 seconds, not the longest window.
    struct Window {
        int32_t rate;
        double seconds;
    } windows[] = {{1000000, 4.4}, {450000, 6.0}, {10000, 8.0},  {3000000, 3.0},
                   {0, 2.0},       {22000, 8.0},  {2000000, 3.0}};
    for (const Window& w : windows)
        EXPECT_NEAR(WmvBufferWindowSeconds(w.rate), w.seconds, 1e-9) << w.rate;

    // The frame rate must come very close to 30 for a 30FPS preset: 30000/1001, about 29.97, gets
    // it, while 29.9 falls to 25FPS. Width 1280 is refused, but the name and the nearest usable
    // width, 768, are still filled in.
    struct Preset {
        int32_t width;
        double fps, aspect;
        const char* name;
        int32_t used;
        HRESULT result;
    } presets[] = {
        {1280, 30, 16.0 / 9.0, "WebDVD_SD_16to9_30FPS.prs", 768, E_INVALIDARG},
        {640, 25, 4.0 / 3.0, "WebDVD_LD_4to3_25FPS.prs", 640, S_OK},
        {720, 30000.0 / 1001, 4.0 / 3.0, "WebDVD_SD_4to3_30FPS.prs", 720, S_OK},
        {720, 29.9, 4.0 / 3.0, "WebDVD_SD_4to3_25FPS.prs", 720, S_OK},
        {768, 25, 16.0 / 9.0, "WebDVD_SD_16to9_25FPS.prs", 768, S_OK},
    };
    for (const Preset& p : presets) {
        CString name;
        int32_t used = 0;
        EXPECT_EQ(ChooseWebDvdPreset(p.width, p.fps, p.aspect, &name, &used), p.result);
        EXPECT_STREQ(name, p.name);
        EXPECT_EQ(used, p.used);
    }
    // These are all eight combinations of LD or SD, aspect and frame rate, so a name put together
    // by the chooser has a file behind it.
    for (const char* f : {"WebDVD_LD_4to3_25FPS.prs", "WebDVD_LD_4to3_30FPS.prs", "WebDVD_LD_16to9_25FPS.prs",
                          "WebDVD_LD_16to9_30FPS.prs", "WebDVD_SD_4to3_25FPS.prs", "WebDVD_SD_4to3_30FPS.prs",
                          "WebDVD_SD_16to9_25FPS.prs", "WebDVD_SD_16to9_30FPS.prs"})
        EXPECT_TRUE(std::filesystem::exists(std::string(MOVANTO_SOURCE_DIR "/resources/Presets/") + f)) << f;
}

TEST(WebExport, ModuleRecordsAtTheirOffsets) {
    TOXUExportRequest r = Request(4, 0, 640, 480);
    r.frameRate = 25;
    r.audioBitRate = 128000;
    r.channels = 2;
    r.videoBitRate = 1850000;
    const auto wm = MakeWmModuleRecord(48000, r);
    // The size is asserted first because the readers below copy from fixed offsets without a
    // bounds check.
    ASSERT_EQ(wm.size(), 1472u);
    auto word = [&](const std::vector<uint8_t>& rec, size_t at) {
        int32_t v;
        std::memcpy(&v, rec.data() + at, 4);
        return v;
    };
    // Some doubles lie at offsets that are not multiples of 8, such as 132, so they are copied out
    // with memcpy and not read through a cast pointer.
    auto real = [&](const std::vector<uint8_t>& rec, size_t at) {
        double v;
        std::memcpy(&v, rec.data() + at, 8);
        return v;
    };
    EXPECT_EQ(word(wm, 0), 1472);
    EXPECT_EQ(word(wm, 20), 0);
    EXPECT_EQ(word(wm, 24), 48000);
    EXPECT_EQ(word(wm, 28), 2);
    EXPECT_EQ(word(wm, 32), 16);
    EXPECT_EQ(word(wm, 64), 128000);
    EXPECT_EQ(word(wm, 80), 640);
    EXPECT_EQ(word(wm, 84), 480);
    EXPECT_DOUBLE_EQ(real(wm, 88), 25.0);
    EXPECT_DOUBLE_EQ(real(wm, 120), 4.0 / 3.0);
    EXPECT_NEAR(real(wm, 132), 3.2, 1e-9);
    EXPECT_EQ(word(wm, 144), 0);
    // A video bit rate of 0 turns the word at 144 from 0 to 1. The rate is put back afterwards
    // because the later records are built from the same request; wm was built before and does not
    // change.
    r.videoBitRate = 0;
    EXPECT_EQ(word(MakeWmModuleRecord(48000, r), 144), 1);
    r.videoBitRate = 1850000;
    EXPECT_EQ(wm[148], 75);
    EXPECT_EQ(word(wm, 152), 1850000);
    // Type 3 changes the word at 20 to 2 and clears the width at 80, although the request still
    // says 640.
    r.type = 3;
    const auto wma = MakeWmModuleRecord(44100, r);
    EXPECT_EQ(word(wma, 20), 2);
    EXPECT_EQ(word(wma, 80), 0);
    const auto mp3 = MakeMp3ModuleRecord(44100, r);
    ASSERT_EQ(mp3.size(), 20u);
    EXPECT_EQ(word(mp3, 8), 128000);
    EXPECT_EQ(word(mp3, 16), 1);
    // The request still has type 3 here, but this record keeps the width of 640, unlike the one
    // from MakeWmModuleRecord.
    const auto mp4 = MakeMp4PresetRecord(48000, r);
    EXPECT_EQ(word(mp4, 4), 640);
    EXPECT_DOUBLE_EQ(real(mp4, 24), 25.0);
    EXPECT_EQ(word(mp4, 40), 48000);
}

} // namespace
