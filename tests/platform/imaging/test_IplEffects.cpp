// The image library's erosion, dilation, linear remap, copies and fills, and the colour-effect
// library's operations: the vector forms against the plain one, and every operation against an
// outside peer (ffmpeg, OpenCV, ImageMagick, colorsys) on ffmpeg's test pictures.
#include "imaging/IplEffects.h"
#include "imaging/ImageKernels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the image library's and the colour-effect library's picture operations and compares the
// results with known values, with each other, or with outside programs. The first four tests need
// no outside tool: they build small pictures with Make and look at the bytes directly. The fixture
// tests pass one picture along a chain: Source has ffmpeg write in.bgr, ToImage or ToLead loads
// it, the operation runs, FromImage or FromLead packs the result, and Check hands it to a Python
// script whose printed numbers Value picks out. Source must run before Check, because the script
// finds in.bgr in the directory the two share.
struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, Deleter>;
// The unique_ptr calls this only for a handle that isn't null, so a failed LeadCreateBitmap never
// reaches LeadFreeBitmap.
struct LeadDeleter {
    void operator()(LeadBitmapHandle* b) const { LeadFreeBitmap(b); }
};
using Lead = std::unique_ptr<LeadBitmapHandle, LeadDeleter>;

// Rows are padded to a multiple of four bytes, so a 6-pixel row of three channels takes 20 bytes:
// 18 of pixels and 2 of padding. The tests rely on the 0xEE fill in those spare bytes.
Image Make(int channels, int width, int height, int origin = IPL_ORIGIN_BL) {
    Image image(iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, channels == 1 ? "GRAY" : "RGB",
                                     channels == 1 ? "G" : (channels == 4 ? "BGRA" : "BGR"),
                                     IPL_DATA_ORDER_PIXEL, origin, IPL_ALIGN_DWORD, width, height));
    // The && keeps a null header from reaching iplAllocateImage. EXPECT is used because the ASSERT
    // macros return without a value and so don't compile in a function that returns an image.
    EXPECT_TRUE(image && iplAllocateImage(image.get(), 1, 0xEE)); // pads show any stray write
    return image;
}

// Counts rows in memory order and ignores the origin, so row 0 is the picture's top row only in a
// top-left image. The product is widened to 64 bits before it is added to the pointer.
uint8_t* Row(IplImage* image, int y) {
    return reinterpret_cast<uint8_t*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}

void Write(const std::string& path, const Bytes& b) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a later command opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// A file that can't be opened gives an empty result and no error; Source notices that by checking
// the size.
Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Finds the first "key number" pair in the script's output, so "max_difference 1.0" gives 1.0. A
// missing key gives -1, which would pass an upper bound alone; callers therefore also test for at
// least 0 or for an exact value.
double Value(const std::string& out, const std::string& key) {
    const size_t at = out.find(key + " ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + key.size() + 1));
}

// A picture of ffmpeg's test sources: blue, green, red, top row first, no padding.
struct Picture {
    int width = 0, height = 0;
    Bytes bgr;
};

// The command asks for a single frame of a generated picture, for example testsrc2=s=720x576. Each
// call overwrites in.bgr, so Check compares with the picture of the latest call.
Picture Source(const testsupport::ScopedTempDir& dir, const std::string& source, int width, int height) {
    Picture p{width, height, {}};
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i " + source +
                            "=s=" + std::to_string(width) + "x" + std::to_string(height) +
                            " -frames:v 1 -pix_fmt bgr24 -f rawvideo " + dir.file("in.bgr");
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    p.bgr = Read(dir.file("in.bgr"));
    // For 720 x 576 this is 1,244,160 bytes. A short or missing file would otherwise show up later
    // as a puzzling difference.
    EXPECT_EQ(p.bgr.size(), size_t(width) * height * 3);
    return p;
}

// The picture as a library image with the picture's top row first in memory.
Image ToImage(const Picture& p) {
    // The origin is top-left so that memory order equals the order in in.bgr and no row flip is
    // needed. Rows are copied one at a time because widthStep may be longer than the pixels.
    Image image = Make(3, p.width, p.height, IPL_ORIGIN_TL);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(Row(image.get(), y), &p.bgr[size_t(y) * p.width * 3], size_t(p.width) * 3);
    return image;
}
// Drops the row padding, since the script is given only a width and a height. The factor 3 means
// this suits three-channel images only.
Bytes FromImage(IplImage* image) {
    Bytes out;
    for (int y = 0; y < image->height; ++y)
        out.insert(out.end(), Row(image, y), Row(image, y) + image->width * 3);
    return out;
}

// The picture as a bottom-up handle of the colour-effect library, and back.
Lead ToLead(const Picture& p) {
    // Picture row y lands in memory row height - 1 - y, so in a 576-row picture row 0 goes to row
    // 575. FromLead applies the same flip, and the two must change together.
    Lead b(LeadCreateBitmap(p.width, p.height, 24, true));
    for (int y = 0; y < p.height; ++y)
        std::memcpy(b->data + size_t(p.height - 1 - y) * b->bytesPerRow, &p.bgr[size_t(y) * p.width * 3],
                    size_t(p.width) * 3);
    return b;
}
Bytes FromLead(const LeadBitmapHandle* b) {
    Bytes out;
    for (int y = 0; y < b->height; ++y) {
        const uint8_t* row = b->data + size_t(b->height - 1 - y) * b->bytesPerRow;
        out.insert(out.end(), row, row + b->width * 3);
    }
    return out;
}

// A new fixture object is made for each test, so each has its own directory. Skipping in SetUp
// also keeps the test body from running, so the bodies can take Python and ffmpeg for granted.
class IplEffectsOutside : public testing::Test {
protected:
    void SetUp() override {
        python_ = testsupport::SystemPython();
        if (python_.empty() || testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 with numpy or ffmpeg is not installed";
    }
    // Runs the checker on in.bgr (written by Source) and our result.
    std::string Check(const std::string& op, const Picture& p, const Bytes& ours, const std::string& arg) {
        // The script reads our result from this file, so it must be written before the command
        // starts. Files beyond in.bgr and ours.bgr, such as the remap's maps, are the caller's job
        // to write first.
        Write(dir_.file("ours.bgr"), ours);
        std::string out;
        const std::string cmd =
            python_ + " " MOVANTO_SOURCE_DIR "/tests/platform/imaging/ipl_effects_check.py " + op + " " +
            dir_.path().string() + " " + std::to_string(p.width) + " " + std::to_string(p.height) + " " + arg;
        // The script's error output is joined to its normal output, so a Python traceback appears
        // in the failure message.
        EXPECT_EQ(testsupport::RunCommand(cmd + " 2>&1", &out), 0) << cmd << "\n" << out;
        return out;
    }
    std::string python_;
    testsupport::ScopedTempDir dir_;
};

} // namespace

TEST(IplEffects, MorphologyFormsAgreeByteForByte) {
    // Widths around every vector group, one to four channels, in place and not.
    struct Case {
        // Row lengths run from 1 byte to 280. For example, 33 pixels of three channels are 99
        // bytes: three 32-byte groups and a tail of 3.
        int width, height, channels, passes;
    } cases[] = {{1, 1, 3, 2},  {1, 7, 1, 1},  {5, 3, 4, 3},  {11, 2, 3, 1},
                 {33, 9, 3, 2}, {70, 5, 4, 1}, {257, 6, 1, 4}};
    std::mt19937 rng(3);
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const Case& c : cases)
        for (int erode = 0; erode < 2; ++erode) {
            SCOPED_TRACE(testing::Message()
                         << c.width << "x" << c.height << "x" << c.channels << " " << erode);
            Image src = Make(c.channels, c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int i = 0; i < c.width * c.channels; ++i)
                    Row(src.get(), y)[i] = uint8_t(rng());
            std::vector<Bytes> results;
            for (TImageKernelLevel level :
                 {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2}) {
                // Relies on the enum's order Plain, Sse2, Avx2: levels above what the machine
                // supports are left out, and Plain comes first so that results[0] is the plain
                // form.
                if (level > supported)
                    continue;
                SetImageKernelLevel(level);
                for (bool inPlace : {false, true}) {
                    // Each run starts from a new clone because the in-place run overwrites its
                    // input.
                    Image copy(iplCloneImage(src.get()));
                    Image dst = Make(c.channels, c.width, c.height);
                    IplImage* target = inPlace ? copy.get() : dst.get();
                    (erode ? iplErode : iplDilate)(copy.get(), target, c.passes);
                    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
                    // The whole buffer is kept, padding included. The padding is 0xEE in both the
                    // clone and the new image, so a stray write there also breaks the comparison.
                    results.emplace_back(target->imageData, target->imageData + target->imageSize);
                }
            }
            // The level is shared by the tests in this process, so it is put back before later
            // ones run.
            SetImageKernelLevel(supported);
            for (const Bytes& r : results)
                EXPECT_EQ(r, results[0]);
        }
}

// The three dark pixels sit in different channels and their squares may overlap, so the test also
// shows that channels don't mix. With 0 passes the picture must stay as it was.
TEST(IplEffects, ErosionGrowsDarkPixelsIntoSquares) {
    // One dark pixel per channel in a 6 x 5 picture: each grows into a (2n + 1) square clipped by
    // the edges; the row padding stays.
    for (int passes : {0, 1, 2}) {
        SCOPED_TRACE(passes);
        Image src = Make(3, 6, 5);
        for (int y = 0; y < 5; ++y)
            std::memset(Row(src.get(), y), 200, 18);
        // With one pass this blue pixel at (2, 2) covers columns 1 to 3 and rows 1 to 3. The green
        // one in the corner (0, 0) covers only columns 0 to 1 and rows 0 to 1, as the rest falls
        // outside.
        Row(src.get(), 2)[2 * 3 + 0] = 10;
        Row(src.get(), 0)[0 * 3 + 1] = 20;
        Row(src.get(), 4)[5 * 3 + 2] = 30;
        iplErode(src.get(), src.get(), passes);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const uint8_t* p = Row(src.get(), y) + x * 3;
                EXPECT_EQ(p[0], std::abs(x - 2) <= passes && std::abs(y - 2) <= passes ? 10 : 200)
                    << x << "," << y;
                EXPECT_EQ(p[1], x <= passes && y <= passes ? 20 : 200) << x << "," << y;
                EXPECT_EQ(p[2], x >= 5 - passes && y >= 4 - passes ? 30 : 200) << x << "," << y;
            }
        // The last byte of the 20-byte row is padding, because the pixels end at byte 17.
        EXPECT_EQ(uint8_t(src->imageData[src->widthStep - 1]), 0xEE);
    }
}

TEST(IplEffects, BadImagesAndValuesAreRefused) {
    Image rgb = Make(3, 4, 4), grey = Make(1, 4, 4), other = Make(3, 5, 4);
    // The image is the source in some refused calls and the destination in others, so one snapshot
    // of it covers both roles.
    const Bytes before(rgb->imageData, rgb->imageData + rgb->imageSize);
    iplErode(rgb.get(), other.get(), 1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplErode(rgb.get(), grey.get(), 1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplErode(rgb.get(), rgb.get(), -1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplErode(nullptr, rgb.get(), 1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    EXPECT_EQ(Bytes(rgb->imageData, rgb->imageData + rgb->imageSize), before);
    EXPECT_EQ(iplCloneImage(nullptr), nullptr);

    Lead b(LeadCreateBitmap(4, 4, 24, true));
    ASSERT_TRUE(b);
    // The calls run while this table is being filled, all on the same handle, and the loop below
    // only looks at the stored results. Most values lie just past a limit, such as 1001 or 256.
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"saturation -1001", LeadChangeSaturation(b.get(), -1001)},
        {"saturation 1001", LeadChangeSaturation(b.get(), 1001)},
        {"hue 361", LeadChangeHue(b.get(), 361)},
        {"emboss direction 1", LeadEmboss(b.get(), 1, 10)},
        {"emboss depth 1001", LeadEmboss(b.get(), 0, 1001)},
        {"mosaic 0", LeadMosaic(b.get(), 0)},
        {"posterize 1", LeadPosterize(b.get(), 1)},
        {"solarize 256", LeadSolarize(b.get(), 256)},
        {"null", LeadMosaic(nullptr, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, LEAD_ERROR_BAD_ARG) << c.what;
    EXPECT_EQ(LeadCreateBitmap(0, 4, 24, true), nullptr);
    EXPECT_EQ(LeadCreateBitmap(4, 4, 16, true), nullptr);
    // This would need 70000 x 70000 x 4 = 19.6 billion bytes, more than 32 bits can count, so a
    // size reckoned in 32 bits would wrap to a smaller number.
    EXPECT_EQ(LeadCreateBitmap(70000, 70000, 32, true), nullptr);
}

TEST(IplEffects, CloneCopiesAndSetFillsTheRegion) {
    Image src = Make(4, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 20; ++i)
            Row(src.get(), y)[i] = uint8_t(y * 20 + i);
    // The region is columns 1 to 3 of rows 1 and 2. Bytes hold y * 20 + i, at most 59, so each one
    // tells where it came from.
    src->roi = iplCreateROI(0, 1, 1, 3, 2);
    Image copy(iplCloneImage(src.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->imageData, src->imageData);
    EXPECT_EQ(Bytes(copy->imageData, copy->imageData + copy->imageSize),
              Bytes(src->imageData, src->imageData + src->imageSize));
    ASSERT_TRUE(copy->roi);
    EXPECT_NE(copy->roi, src->roi); // its own region, freed by the caller like every region
    EXPECT_EQ(copy->roi->xOffset, 1);
    EXPECT_EQ(copy->roi->height, 2);
    iplSet(copy.get(), 7);
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(Row(copy.get(), y)[x * 4 + c], x >= 1 && x < 4 && y >= 1 ? 7 : y * 20 + x * 4 + c)
                    << x << "," << y;
    EXPECT_EQ(Row(src.get(), 1)[4], 24); // the original is its own
    // Regions are released by hand and the pointers cleared, so that the image's deleter doesn't
    // meet a region that is already gone.
    iplDeleteROI(copy->roi);
    copy->roi = nullptr;
    iplDeleteROI(src->roi);
    src->roi = nullptr;
    // Without a region the fill covers the whole picture. The byte checked next held 59 and lies
    // in column 4, outside the old region.
    iplSet(src.get(), 0);
    EXPECT_EQ(Row(src.get(), 2)[19], 0);
}

TEST_F(IplEffectsOutside, DilationAndErosionEqualFfmpegAndOpenCv) {
    struct Case {
        const char* source;
        int width, height, passes;
    } cases[] = {{"testsrc2", 720, 576, 1}, {"testsrc2", 720, 576, 3}, {"gradients", 1920, 1080, 2}};
    for (const Case& c : cases) {
        const Picture p = Source(dir_, c.source, c.width, c.height);
        for (int erode = 0; erode < 2; ++erode) {
            SCOPED_TRACE(testing::Message() << c.source << " " << c.passes << " " << erode);
            // A new image for each operation, since the filter works in place and dilation would
            // otherwise start from the eroded picture or the reverse.
            Image image = ToImage(p);
            (erode ? iplErode : iplDilate)(image.get(), image.get(), c.passes);
            const Bytes ours = FromImage(image.get());
            for (const char* peer : {"ffmpeg", "opencv"}) {
                const std::string out = Check(std::string(erode ? "erode-" : "dilate-") + peer, p, ours,
                                              std::to_string(c.passes));
                // Asking for exactly 0 also fails on the -1 that Value gives for a missing line.
                EXPECT_EQ(Value(out, "max_difference"), 0.0) << out;
            }
        }
    }
}

TEST_F(IplEffectsOutside, LinearRemapAgreesWithOpenCvAndKeepsOutsidePixels) {
    const Picture p = Source(dir_, "testsrc2", 720, 576);
    Image src = ToImage(p);
    Image dst = Make(3, p.width, p.height, IPL_ORIGIN_TL);
    Image xMap(iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                    IPL_ALIGN_DWORD, p.width, p.height));
    Image yMap(iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                    IPL_ALIGN_DWORD, p.width, p.height));
    ASSERT_TRUE(iplAllocateImageFP(xMap.get(), 0, 0.0f) && iplAllocateImageFP(yMap.get(), 0, 0.0f));
    // A whirl with a random shake, reaching past every edge.
    std::mt19937 rng(5);
    // The points lie on OpenCV's 1/32 pixel grid, which it reads its float maps in.
    std::uniform_int_distribution<int> shake(-96, 96);
    // Packed copies of the two maps in row order, so the script can read them without knowing the
    // library's row length.
    std::vector<float> xs, ys;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The angle is 0.4 radians at the centre and fades outward: 200 pixels away it is 0.4
            // / e, about 0.15.
            const float dx = x - 360.0f, dy = y - 288.0f,
                        a = 0.4f * std::exp(-(dx * dx + dy * dy) / 40000.0f);
            const auto grid = [](float v) { return std::round(v * 32.0f) / 32.0f; };
            // The factor 1.05 pushes the borders outward: in the middle row, column 0 reads from
            // about x = -18. The shake adds up to 3 pixels either way in steps of 1/32, so the
            // point stays on the grid.
            IplFloatAt(xMap.get(), x, y) =
                grid(360.0f + dx * std::cos(a) * 1.05f - dy * std::sin(a)) + shake(rng) / 32.0f;
            IplFloatAt(yMap.get(), x, y) =
                grid(288.0f + dy * std::cos(a) * 1.05f + dx * std::sin(a)) + shake(rng) / 32.0f;
            xs.push_back(IplFloatAt(xMap.get(), x, y));
            ys.push_back(IplFloatAt(yMap.get(), x, y));
        }
    // Random bytes make an untouched pixel recognisable; with a flat fill, a write of the same
    // colour would go unnoticed.
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width * 3; ++i)
            Row(dst.get(), y)[i] = uint8_t(rng());
    const Bytes before = FromImage(dst.get());
    ASSERT_EQ(iplRemap(src.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_LINEAR), IPL_StsOk);
    std::ofstream(dir_.file("xmap.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(xs.data()), std::streamsize(xs.size() * 4));
    std::ofstream(dir_.file("ymap.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ys.data()), std::streamsize(ys.size() * 4));
    Write(dir_.file("before.bgr"), before);
    const std::string out = Check("remap", p, FromImage(dst.get()), "");
    EXPECT_LE(Value(out, "max_difference"), 1.0) << out;
    // The lower bound catches a missing number, which Value reports as -1.
    EXPECT_GE(Value(out, "max_difference"), 0.0) << out;
    EXPECT_EQ(Value(out, "outside_changed"), 0.0) << out;
}

TEST_F(IplEffectsOutside, ColourEffectsAgreeWithTheirPeers) {
    // tolerance: exact for the integer effects, within 1 where the peer reckons in floats.
    struct Case {
        const char* op;
        int arg;
        double tolerance;
    } cases[] = {
        {"mosaic", 7, 0},       {"mosaic", 49, 0},    {"solarize", 127, 0},     {"solarize", 0, 0},
        {"posterize", 4, 1},    {"posterize", 17, 1}, {"posterize", 64, 1},     {"emboss", 500, 1},
        {"emboss", 900, 1},     {"emboss", 999, 1},   {"saturation", -1000, 1}, {"saturation", 500, 1},
        {"saturation", 999, 1}, {"hue", -180, 1},     {"hue", 45, 1},           {"hue", 179, 1},
    };
    // The large picture gets only three effects, which keeps the number of slow runs down.
    const Case large[] = {{"mosaic", 49, 0}, {"posterize", 4, 1}, {"solarize", 200, 0}};
    struct Input {
        const char* name;
        int width, height;
        const Case* begin;
        const Case* end;
    } sources[] = {{"testsrc2", 720, 576, std::begin(cases), std::end(cases)},
                   {"gradients", 720, 576, std::begin(cases), std::end(cases)},
                   {"gradients", 1920, 1080, std::begin(large), std::end(large)}};
    for (const Input& s : sources) {
        const char* source = s.name;
        const Picture p = Source(dir_, source, s.width, s.height);
        for (const Case* it = s.begin; it != s.end; ++it) {
            const Case& c = *it;
            SCOPED_TRACE(testing::Message() << source << " " << c.op << " " << c.arg);
            // The effects change the handle itself, so each case starts again from the source
            // picture.
            Lead b = ToLead(p);
            // As a std::string the name is compared by its text; comparing the char pointers with
            // == would compare addresses.
            const std::string op = c.op;
            // The last branch takes whatever name is left as a hue change, so a new operation in
            // the table needs its own branch here.
            const int result = op == "mosaic"       ? LeadMosaic(b.get(), c.arg)
                               : op == "solarize"   ? LeadSolarize(b.get(), c.arg)
                               : op == "posterize"  ? LeadPosterize(b.get(), c.arg)
                               : op == "emboss"     ? LeadEmboss(b.get(), LEAD_EMBOSS_N, c.arg)
                               : op == "saturation" ? LeadChangeSaturation(b.get(), c.arg)
                                                    : LeadChangeHue(b.get(), c.arg);
            ASSERT_EQ(result, LEAD_SUCCESS);
            const std::string out = Check(c.op, p, FromLead(b.get()), std::to_string(c.arg));
            const double d = Value(out, "max_difference");
            EXPECT_GE(d, 0.0) << out;
            EXPECT_LE(d, c.tolerance) << out;
        }
    }
}
