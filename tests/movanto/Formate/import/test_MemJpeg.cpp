/*
 * Checks the in-memory JPEG codec from two sides: against djpeg and ffmpeg decoding the same
 * streams, and against its own rules for buffers, uncovered areas and bad input. MakeWoxv builds a
 * video in memory, its JPEG frames are taken out, and the Codec of each test holds the context
 * that its decode and encode calls share. A decoded picture is a 40-byte BITMAPINFOHEADER with the
 * pixels straight after it, which is why pixel pointers start at offset 40. The tests read bitmaps
 * and encoded blocks while the Codec is in scope and do not free them.
 */
#include "Formate/import/MemJpeg.h"

#include "TestSupport.h"
#include "WoxvWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The JPEG streams of a written file, cut out by their table entries (chunk data less the filler
// is not needed: decoders stop at the end-of-image marker).
std::vector<std::vector<uint8_t>> CutOut(const WoxvLayout& file) {
    std::vector<std::vector<uint8_t>> out;
    // An entry's size counts from its position and includes the 16 bytes in front of the JPEG.
    // With position 100 and size 516 the stream is bytes 116 to 615, possibly with filler at its
    // end.
    for (const auto& e : file.video)
        out.emplace_back(file.bytes.begin() + e.position + 16, file.bytes.begin() + e.position + e.sztSize);
    return out;
}

// Ties the context to the scope, so that it is also destroyed when an ASSERT macro returns early
// from a test. The member initializer sets the pointer to null before the constructor body hands
// its address to the create call.
struct Codec {
    Codec() { CreateMemJpegContext(&context); }
    ~Codec() { DestroyMemJpegContext(&context); }
    MemJpegContext* context = nullptr;
};

TEST(MemJpegOutside, EveryFrameDecodesWithDjpegToOurRgb) {
    if (!testsupport::HaveTool("djpeg"))
        GTEST_SKIP() << "djpeg missing";
    testsupport::ScopedTempDir dir;
    WoxvSpec spec;
    spec.width = 70; // rows padded to 4 bytes
    spec.height = 38;
    const WoxvLayout file = MakeWoxv(spec);
    Codec codec;
    int n = 0;
    for (const auto& jpeg : CutOut(file)) {
        const std::string in = dir.file("f.jpg"), ppm = dir.file("f.ppm");
        WriteWoxv(in, jpeg);
        ASSERT_EQ(testsupport::RunCommand("djpeg -outfile '" + ppm + "' '" + in + "'"), 0);
        const std::vector<uint8_t> theirs = ReadAll(ppm);
        const std::string magic = "P6\n70 38\n255\n";
        // The header has to match byte for byte, because its 13 characters are also the offset of
        // the first pixel in the comparison below.
        ASSERT_EQ(std::string(theirs.begin(), theirs.begin() + magic.size()), magic);
        BITMAPINFOHEADER* ours = nullptr;
        // Target 0 asks for 24-bit RGB, and 0 for the last two arguments keeps the picture's own
        // size, here 70 x 38.
        ASSERT_TRUE(CopyJpegBuffToDib(codec.context, jpeg.data(), int32_t(jpeg.size()), &ours, 0, 0, 0));
        ASSERT_EQ(ours->biWidth, 70);
        const uint8_t* bits = reinterpret_cast<uint8_t*>(ours) + 40;
        // 70 pixels take 210 bytes, rounded up to 212; the two padding bytes are not compared.
        const int stride = (70 * 3 + 3) & ~3;
        int differing = 0;
        // The DIB is stored bottom row first with blue, green, red, while the PPM runs top row
        // first with red, green, blue and no padding. So y = 0 is found at 212 * 37 = 7844, and 2
        // - c swaps the channel order.
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 70; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += bits[stride * (37 - y) + x * 3 + (2 - c)] != theirs[magic.size() + (y * 70 + x) * 3 + c];
        EXPECT_EQ(differing, 0) << "frame " << n;
        // Reports the sampling of the stream, not of the output: RGB was asked for, yet a 4:2:0
        // stream gives YV12.
        EXPECT_EQ(codec.context->NativeColorFormat, int32_t(MEMJPEG_YV12));
        ++n;
    }
    // Without this count the test would also pass if no stream had been cut out.
    EXPECT_EQ(n, spec.frames);
}

// Our planar and packed decodes beside ffmpeg's raw decode of the same streams.
TEST(MemJpegOutside, YuvEqualsFfmpegWithinOne) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    WoxvSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 2;
    const WoxvLayout file = MakeWoxv(spec);
    Codec codec;
    for (const auto& jpeg : CutOut(file)) {
        const std::string in = dir.file("f.jpg"), raw = dir.file("f.yuv");
        WriteWoxv(in, jpeg);
        // yuvj420p is the full-range format that JPEG uses, so ffmpeg does not rescale the levels
        // before the comparison.
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + in + "' -f rawvideo -pix_fmt yuvj420p '" + raw + "'"), 0);
        const std::vector<uint8_t> theirs = ReadAll(raw);
        ASSERT_EQ(theirs.size(), 64u * 48u * 3u / 2u);
        BITMAPINFOHEADER* ours = nullptr;
        ASSERT_TRUE(CopyJpegBuffToDib(codec.context, jpeg.data(), int32_t(jpeg.size()), &ours, MEMJPEG_YV12, 0, 0));
        EXPECT_EQ(ours->biBitCount, 12);
        const uint8_t* y = reinterpret_cast<uint8_t*>(ours) + 40;
        // YV12 puts V before U, whereas ffmpeg writes U first. V is at 3072 and U at 3840 in our
        // bitmap, the other way round in theirs. Both have the top row first, unlike the RGB
        // bitmap, so one index serves both.
        const uint8_t* v = y + 64 * 48;
        const uint8_t* u = v + 32 * 24;
        int worst = 0;
        for (int i = 0; i < 64 * 48; ++i)
            worst = std::max(worst, std::abs(int(y[i]) - theirs[i]));
        for (int i = 0; i < 32 * 24; ++i) {
            worst = std::max(worst, std::abs(int(u[i]) - theirs[64 * 48 + i]));
            worst = std::max(worst, std::abs(int(v[i]) - theirs[64 * 48 + 32 * 24 + i]));
        }
        // Decoders may round differently in the inverse transform, so a difference of one level is
        // accepted.
        EXPECT_LE(worst, 1);
        // A 4:2:2 stream into YUY2, beside ffmpeg's yuvj422p of it.
        std::vector<uint8_t> picture = WoxvTestPicture(64, 48, 3);
        // YUY2 takes two bytes per pixel, in groups of Y0 U Y1 V for two pixels.
        std::vector<uint8_t> packed(64 * 48 * 2);
        for (int r = 0; r < 48; ++r)
            for (int x = 0; x < 64; ++x) {
                // The source rows are read from the last to the first, which turns the picture
                // over for the packed buffer.
                const uint8_t* p = &picture[size_t(64 * 3) * (47 - r) + size_t(x) * 3];
                packed[size_t(r) * 128 + size_t(x) * 2] = uint8_t((p[0] + p[1] + p[2]) / 3);
                // Even pixels fill the U byte and odd ones the V byte: x = 2 writes byte 5 of the
                // row, x = 3 byte 7. Plain channel values serve as chroma, since both decoders get
                // the same stream and true colours do not matter.
                packed[size_t(r) * 128 + size_t(x) * 2 + 1] = uint8_t(x & 1 ? p[2] : p[0]);
            }
        BITMAPINFOHEADER h = {40, 64, 48, 1, 16, MEMJPEG_YUY2, 0, 0, 0, 0, 0};
        uint8_t* block = nullptr;
        // On entry the size is the room to leave in front of the stream, so 0 makes the JPEG start
        // at block[0].
        int32_t size = 0;
        ASSERT_TRUE(CopyDibToJpegBuff(codec.context, &block, &size, &h, packed.data(), 90));
        const std::vector<uint8_t> stream(block, block + size);
        WriteWoxv(in, stream);
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + in + "' -f rawvideo -pix_fmt yuvj422p '" + raw + "'"), 0);
        const std::vector<uint8_t> theirs422 = ReadAll(raw);
        ASSERT_EQ(theirs422.size(), 64u * 48u * 2u);
        ASSERT_TRUE(CopyJpegBuffToDib(codec.context, stream.data(), size, &ours, MEMJPEG_YUY2, 0, 0));
        EXPECT_EQ(codec.context->NativeColorFormat, int32_t(MEMJPEG_YUY2));
        const uint8_t* o = reinterpret_cast<uint8_t*>(ours) + 40;
        worst = 0;
        for (int r = 0; r < 48; ++r)
            for (int x = 0; x < 32; ++x) {
                // Four packed bytes are set against three planes, with U starting at 3072 and V at
                // 4608. For r = 1, x = 2 the group is at byte 136, its lumas at 68 and 69, U at
                // 3106 and V at 4642.
                const uint8_t* q = o + r * 128 + x * 4;
                worst = std::max(worst, std::abs(int(q[0]) - theirs422[r * 64 + 2 * x]));
                worst = std::max(worst, std::abs(int(q[2]) - theirs422[r * 64 + 2 * x + 1]));
                worst = std::max(worst, std::abs(int(q[1]) - theirs422[64 * 48 + r * 32 + x]));
                worst = std::max(worst, std::abs(int(q[3]) - theirs422[64 * 48 + 32 * 48 + r * 32 + x]));
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(MemJpeg, ReservesRoomInFrontAndGrowsForAnyResult) {
    Codec codec;
    // Noise at quality 100 compresses to more than the first buffer holds.
    std::vector<uint8_t> noise(size_t(((33 * 3 + 3) & ~3)) * 17);
    uint32_t seed = 1;
    // The fixed seed and the wrapping unsigned arithmetic give the same noise in each run; the top
    // byte of the state is used.
    for (auto& b : noise)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    // 33 x 17 is no multiple of the 8-pixel block in either direction, so the edge blocks are only
    // partly covered.
    BITMAPINFOHEADER h = {40, 33, 17, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    uint8_t* block = nullptr;
    // Asks for 16 free bytes before the JPEG. On return the size counts them too, so the stream is
    // size - 16 bytes long and its end marker is the last two bytes of the block.
    int32_t size = 16;
    ASSERT_TRUE(CopyDibToJpegBuff(codec.context, &block, &size, &h, noise.data(), 100));
    ASSERT_GT(size, 16 + 2);
    EXPECT_EQ(block[16], 0xFF);
    EXPECT_EQ(block[17], 0xD8);
    EXPECT_EQ(block[size - 2], 0xFF);
    EXPECT_EQ(block[size - 1], 0xD9);
    // Odd width decodes back at its size.
    BITMAPINFOHEADER* out = nullptr;
    ASSERT_TRUE(CopyJpegBuffToDib(codec.context, block + 16, size - 16, &out, 0, 0, 0));
    EXPECT_EQ(out->biWidth, 33);
    EXPECT_EQ(out->biHeight, 17);
}

TEST(MemJpeg, ClearsWhatThePictureDoesNotCover) {
    Codec codec;
    WoxvSpec spec;
    spec.frames = 1;
    const WoxvLayout file = MakeWoxv(spec);
    const std::vector<uint8_t>& jpeg = file.streams[0];
    BITMAPINFOHEADER* out = nullptr;
    // A larger bitmap first, so that its memory holds pixels of an earlier picture.
    ASSERT_TRUE(CopyJpegBuffToDib(codec.context, jpeg.data(), int32_t(jpeg.size()), &out, 0, 80, 60));
    // Marks the pixels with a value that is neither black nor left by a decode, so a byte that the
    // second call does not write in reused memory shows up as 0xEE.
    std::memset(reinterpret_cast<uint8_t*>(out) + 40, 0xEE, out->biSizeImage);
    ASSERT_TRUE(CopyJpegBuffToDib(codec.context, jpeg.data(), int32_t(jpeg.size()), &out, 0, 80, 60));
    const uint8_t* bits = reinterpret_cast<uint8_t*>(out) + 40;
    const int stride = 80 * 3;
    EXPECT_EQ(bits[0], 0);                         // bottom row, below the picture
    // The picture lies at the top left of the 80 x 60 bitmap. Rows are stored bottom first, so the
    // top row starts at 240 * 59, and column 79 is in the part that must be black.
    EXPECT_EQ(bits[stride * 59 + 79 * 3], 0);      // top row, right of the picture
    EXPECT_NE(bits[stride * 59 + 63 * 3], 0xEE);   // inside the picture
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct BadCase {
    const char* name;
    uint32_t target;
    bool corrupt;
};

class MemJpegBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(MemJpegBadTest, RefusesWithoutAPicture) {
    Codec codec;
    WoxvSpec spec;
    spec.frames = 1;
    std::vector<uint8_t> jpeg = MakeWoxv(spec).streams[0];
    // The two bytes of the start marker stay, so the stream still opens like a JPEG. Byte 2, where
    // the 0xFF of the next marker belongs, becomes 14. The size test keeps a short stream in
    // bounds.
    if (GetParam().corrupt)
        for (size_t i = 2; i < 200 && i < jpeg.size(); ++i)
            jpeg[i] = uint8_t(i * 7);
    // A pointer that is not null shows that the refusal itself sets it to null. It is no real
    // address and must not be dereferenced.
    BITMAPINFOHEADER* out = reinterpret_cast<BITMAPINFOHEADER*>(1);
    EXPECT_FALSE(CopyJpegBuffToDib(codec.context, jpeg.data(), int32_t(jpeg.size()), &out, GetParam().target, 0, 0));
    EXPECT_EQ(out, nullptr);
}

// The last two cases use an intact stream, so there the target alone causes the refusal: 4:2:0 is
// not converted to YUY2, and an unknown code is not replaced by a default.
INSTANTIATE_TEST_SUITE_P(Cases, MemJpegBadTest,
                         ::testing::Values(BadCase{"CorruptToYv12", MEMJPEG_YV12, true},
                                           BadCase{"CorruptToRgb", 0, true},
                                           BadCase{"FourTwoZeroToYuy2", MEMJPEG_YUY2, false},
                                           BadCase{"UnknownTarget", MEMJPEG_FOURCC('A', 'B', 'C', 'D'), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
