// The deinterlacer: the filter's bytes on small pictures, the field geometry, the same bytes from
// every kernel, the kernel choice with its log lines, the conditions under which it works and the
// results that stay the caller's own. Its pixels are checked against numpy and ffmpeg's pp=fd in
// deinterlace_check.py.
#include "frames/DeInterlacer.h"

#include "TestSupport.h"
#include "audio/samples/ProcessorFeatures.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTopOn = 0x11;    // method 1, keep the top field
constexpr uint32_t kBottomOn = 0x12; // method 1, keep the bottom field

// The log of a test in a fresh file.
class LogCapture {
public:
    // The logger's old file name and level are read before they are replaced, so the destructor
    // can put them back.
    LogCapture() : m_path(m_dir.file("deinterlacer.log")) {
        CLogger* g = GetGlobalLogger();
        g->GetFileName(m_oldName, sizeof m_oldName);
        m_oldLevel = g->GetLevel();
        g->SetFileName(m_path.c_str());
        g->SetLevel(1);
    }
    // This body runs before the members are destroyed, so the logger has left the file by the time
    // the temporary directory goes. An empty old name is handed back as null.
    ~LogCapture() {
        CLogger* g = GetGlobalLogger();
        g->SetLevel(m_oldLevel);
        g->SetFileName(m_oldName[0] ? m_oldName : nullptr);
    }
    // Reads the file again every 10 ms, up to 300 times, so a line that arrives late is still
    // found. A missing line costs about three seconds before the answer is false.
    bool Has(const std::string& text) const {
        for (int i = 0; i < 300; ++i) {
            if (testsupport::ReadFileText(m_path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Text() const { return testsupport::ReadFileText(m_path); }

private:
    // Must stay declared before m_path, whose initialiser asks it for the file path.
    testsupport::ScopedTempDir m_dir;
    std::string m_path;
    char m_oldName[MAX_PATH + 1] = {};
    int32_t m_oldLevel = 0;
};

// A picture in a block of its own with its bits at a chosen offset from a 16-byte boundary.
struct Picture {
    // The 32 spare bytes cover up to 15 bytes of alignment plus the offset, so an offset may be at
    // most 17. A copied Picture would still point into the storage of the one it was copied from,
    // so pass it by reference.
    Picture(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB, size_t offset = 0) {
        InitDIBHeaderEx(&header, w, h, bits, compression, 0, 0, 0, 0, 0);
        stride = GetDIBStride(&header);
        storage.assign(stride * size_t(std::abs(h)) + 32, 0);
        // The distance to the next 16-byte boundary: an address ending in 8 gives 8, and one
        // ending in 0 gives 16, which the outer mask turns into 0.
        const size_t base = (16 - (reinterpret_cast<uintptr_t>(storage.data()) & 15)) & 15;
        data = storage.data() + base + offset;
    }
    // Rows count in memory order. In a bottom-up picture row 0 is the lowest line, so the top
    // field sits in the odd memory rows; in YUY2, stored top-down, it sits in the even ones.
    BYTE* Row(LONG m) { return data + size_t(m) * stride; }
    // The same seed gives the same bytes on each run. The padding at the end of each row is filled
    // too, so whole strides can be compared.
    void Random(uint32_t seed) {
        std::mt19937 rng(seed);
        for (size_t i = 0; i < stride * size_t(std::abs(header.biHeight)); ++i)
            data[i] = static_cast<BYTE>(rng());
    }
    BITMAPINFOHEADER header{};
    size_t stride = 0;
    std::vector<BYTE> storage;
    BYTE* data = nullptr;
};

// The processor features for the test, restored afterwards: "c", "mmx", "sse" or "sse2" allowed.
class KernelLimit {
public:
    // The features are copied before any flag changes. Each level includes the ones below it:
    // "sse" also allows MMX but not SSE2. The flags are set without asking the processor, so it
    // must have the instructions that are allowed here.
    explicit KernelLimit(const std::string& best) : m_saved(GetProcessorFeatures()) {
        ProcessorFeatures& f = GetProcessorFeatures();
        f.pf_UseMMX = best != "c";
        f.pf_HasMMX = f.pf_UseMMX;
        f.pf_UseSSE = best == "sse" || best == "sse2";
        f.pf_HasSSE = f.pf_UseSSE;
        f.pf_SSEUsable = f.pf_UseSSE;
        f.pf_HasSSE2 = best == "sse2";
    }
    ~KernelLimit() { GetProcessorFeatures() = m_saved; }

private:
    ProcessorFeatures m_saved;
};

class DeinterlaceFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_options = SaveSampleBase.ssb_VideoOptions;
        // With the preview option on, DeinterlaceFrame works without an export, so the tests of
        // its results need no services of their own.
        SaveSampleBase.ssb_VideoOptions |= VIDEO_OPTION_PREVIEW_DEINTERLACE;
    }
    void TearDown() override {
        SaveSampleBase.ssb_VideoOptions = m_options;
        // A test may install services that are local to its body, so the pointer is dropped before
        // the next test can use it.
        SetDeinterlaceServices(nullptr);
    }
    uint32_t m_options = 0;
};

// "c" must stay first: the kernel comparison builds its reference from that pass and measures the
// later ones against it.
const char* const kKernels[] = {"c", "mmx", "sse", "sse2"};

// The rebuilt byte is a quarter of the row itself, plus half the sum of its neighbours, minus an
// eighth of the sum of the rows two away. Rows 0, 255, 255, 255, 0 give 63 + 255 - 0 = 318, held
// at 255; rows 255, 0, 0, 0, 255 give 0 - 63, held at 0.
TEST(DeInterlacer, FilterClampsAtBothEnds) {
    // Five grey rows, bottom-up; keeping the top field keeps the odd memory rows and rebuilds
    // row 2 from rows 0 to 4.
    const struct {
        BYTE rows[5];
        BYTE want;
    } cases[] = {
        {{0, 255, 255, 255, 0}, 255},
        {{255, 0, 0, 0, 255}, 0},
        {{100, 100, 100, 100, 100}, 100 / 4 + 100 - 200 / 8},
        {{8, 40, 200, 41, 9}, 200 / 4 + 81 / 2 - 17 / 8},
        {{255, 255, 255, 255, 255}, 255},
    };
    for (const char* kernel : kKernels) {
        KernelLimit limit(kernel);
        for (const auto& c : cases) {
            // 64 pixels of 8 bits make a stride of 64, a multiple of 16, and both pictures start
            // on a boundary, so the size and position keep no kernel from being used.
            Picture in(64, 5, 8), out(64, 5, 8);
            for (LONG m = 0; m < 5; ++m)
                std::memset(in.Row(m), c.rows[m], in.stride);
            ASSERT_TRUE(DeinterlaceBits(&in.header, in.data, out.data,
                                        DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF));
            for (size_t i = 0; i < out.stride; ++i)
                ASSERT_EQ(out.Row(2)[i], c.want) << kernel << " byte " << i;
            // Row 0 has no kept row before it to interpolate from, so it repeats row 1, while rows
            // 1 and 3 come through unchanged.
            EXPECT_EQ(0, std::memcmp(out.Row(0), in.Row(1), in.stride)) << kernel;
            EXPECT_EQ(0, std::memcmp(out.Row(1), in.Row(1), in.stride)) << kernel;
            EXPECT_EQ(0, std::memcmp(out.Row(3), in.Row(3), in.stride)) << kernel;
        }
    }
}

TEST(DeInterlacer, Yuy2TopFieldKeepsEvenRowsAndAveragesRowOne) {
    Picture in(32, 8, 16, FOURCC_YUY2), out(32, 8, 16, FOURCC_YUY2);
    in.Random(5);
    ASSERT_TRUE(
        DeinterlaceBits(&in.header, in.data, out.data, DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF));
    for (LONG m : {0, 2, 4, 6})
        EXPECT_EQ(0, std::memcmp(out.Row(m), in.Row(m), in.stride)) << m;
    for (size_t i = 0; i < in.stride; ++i) {
        // Each value is halved before the sum, so both lose their lowest bit: 255 and 255 give 127
        // + 127 = 254. Adding first would give a different byte.
        ASSERT_EQ(out.Row(1)[i], (in.Row(0)[i] >> 1) + (in.Row(2)[i] >> 1)) << i;
        // Row 3 is the first with two rows on either side, so it gets the full filter. With 200 in
        // row 3, 40 and 41 beside it and 8 and 9 further out, t is 50 + 40 = 90, u is 2 and the
        // result is 88.
        const unsigned t = (in.Row(3)[i] >> 2) + ((in.Row(2)[i] + in.Row(4)[i]) >> 1);
        const unsigned u = (in.Row(1)[i] + in.Row(5)[i]) >> 3;
        // The values are unsigned, so t is compared with u before the subtraction; otherwise a
        // negative result would wrap round to a large number and end up as 255 instead of 0.
        ASSERT_EQ(out.Row(3)[i], std::min(255u, t > u ? t - u : 0u)) << i;
        // One row left after rows 5 and 6: it copies the last kept row.
        ASSERT_EQ(out.Row(7)[i], in.Row(6)[i]) << i;
    }
}

// Asking for the top field in the second half must give the same picture as asking for the bottom
// field in the first half.
TEST(DeInterlacer, SecondHalfSwapsTheKeptField) {
    Picture in(16, 9, 24), first(16, 9, 24), swapped(16, 9, 24), bottom(16, 9, 24);
    in.Random(7);
    ASSERT_TRUE(
        DeinterlaceBits(&in.header, in.data, swapped.data, DEINTERLACE_KEEP_TOP | DEINTERLACE_SECOND_HALF));
    ASSERT_TRUE(
        DeinterlaceBits(&in.header, in.data, bottom.data, DEINTERLACE_KEEP_BOTTOM | DEINTERLACE_FIRST_HALF));
    ASSERT_TRUE(
        DeinterlaceBits(&in.header, in.data, first.data, DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF));
    EXPECT_EQ(swapped.storage, bottom.storage);
    // Guards against a filter that ignores the field word, which would pass the equality above.
    EXPECT_NE(swapped.storage, first.storage);
    // Bottom field of a bottom-up picture: the even memory rows stay.
    for (LONG m : {0, 2, 4, 6, 8})
        EXPECT_EQ(0, std::memcmp(bottom.Row(m), in.Row(m), in.stride)) << m;
}

// The sizes cover rows shorter than one MMX or SSE register, strides and offsets that rule out the
// wider kernels, and pictures of only one or two rows. A kernel name here is the best one allowed,
// not a forced one, so the fallback is compared as well.
TEST(DeInterlacer, EveryKernelGivesTheSameBytes) {
    const struct {
        LONG w, h;
        WORD bits;
        DWORD compression;
        size_t offset;
    } cases[] = {
        {720, 31, 16, FOURCC_YUY2, 0}, {637, 20, 24, BI_RGB, 0}, {640, 17, 24, BI_RGB, 4},
        {96, 12, 32, BI_RGB, 8},       {7, 6, 8, BI_RGB, 12},    {1920, 9, 24, BI_RGB, 0},
        {5, 4, 24, BI_RGB, 0},         {3, 2, 8, BI_RGB, 0},     {3, 1, 8, BI_RGB, 0},
        // Aligned rows of 16 to 400 bytes at heights that end the groups of four and the pairs
        // of the SSE2 pass at every row, and the full PAL frame.
        {16, 9, 24, BI_RGB, 0},        {16, 10, 24, BI_RGB, 0},  {16, 11, 24, BI_RGB, 0},
        {16, 12, 24, BI_RGB, 0},       {16, 13, 24, BI_RGB, 0},  {16, 14, 24, BI_RGB, 0},
        {16, 15, 24, BI_RGB, 0},       {16, 16, 24, BI_RGB, 0},  {16, 17, 24, BI_RGB, 0},
        {8, 21, 16, FOURCC_YUY2, 0},   {100, 40, 32, BI_RGB, 0}, {720, 576, 16, FOURCC_YUY2, 0},
    };
    for (const auto& c : cases) {
        Picture in(c.w, c.h, c.bits, c.compression, c.offset);
        // The seed comes from the size, so a failing case has the same picture on the next run.
        in.Random(uint32_t(c.w * 131 + c.h));
        std::vector<BYTE> reference;
        for (const char* kernel : kKernels) {
            KernelLimit limit(kernel);
            for (uint32_t word : {DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF,
                                  DEINTERLACE_KEEP_BOTTOM | DEINTERLACE_FIRST_HALF}) {
                Picture out(c.w, c.h, c.bits, c.compression, c.offset);
                ASSERT_TRUE(DeinterlaceBits(&in.header, in.data, out.data, word));
                // Bytes are taken from data rather than storage, because the padding in front of
                // the picture depends on where each block was allocated.
                std::vector<BYTE> bytes(out.data, out.data + out.stride * size_t(c.h));
                if (std::string(kernel) == "c") {
                    reference.insert(reference.end(), bytes.begin(), bytes.end());
                } else {
                    // The reference holds the result for the top field followed by the one for the
                    // bottom field. For 16 x 9 at 24 bits each is 48 x 9 = 432 bytes, so the
                    // second starts at 432.
                    const size_t at =
                        (word == (DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF)) ? 0 : bytes.size();
                    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reference.begin() + at))
                        << kernel << " " << c.w << "x" << c.h << "x" << c.bits << " +" << c.offset;
                }
            }
        }
    }
}

// SSE2 needs the stride and both addresses to be multiples of 16, and MMX needs multiples of 8. A
// destination offset of 8 therefore costs only SSE2, while an offset of 4 costs both.
TEST(DeInterlacer, KernelFollowsStrideAlignmentAndFeatures) {
    LogCapture log;
    KernelLimit limit("sse2");
    const struct {
        LONG w;
        size_t srcOffset, dstOffset;
        EDeinterlaceKernel want;
        const char* line;
    } cases[] = {
        {640, 0, 0, DEINTERLACE_KERNEL_SSE2, "Selected SSE2 Deinterlacer"},
        // Stride 1912: a multiple of 8, not of 16.
        {637, 0, 0, DEINTERLACE_KERNEL_MMX, "Can not use SSE2 due to misaligned image-size!"},
        {640, 0, 8, DEINTERLACE_KERNEL_MMX, "Can not use SSE2 due to misaligned image!"},
        {640, 0, 4, DEINTERLACE_KERNEL_C, "Can not use MMX due to misaligned image!"},
        // Stride 1908: not even a multiple of 8.
        {635, 0, 0, DEINTERLACE_KERNEL_C, "Can not use MMX due to misaligned image-size!"},
    };
    for (const auto& c : cases) {
        Picture in(c.w, 8, 24, BI_RGB, c.srcOffset), out(c.w, 8, 24, BI_RGB, c.dstOffset);
        ASSERT_TRUE(
            DeinterlaceBits(&in.header, in.data, out.data, DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF));
        EXPECT_EQ(GetSelectedDeinterlaceKernel(), c.want) << c.w << " +" << c.dstOffset;
        // The log grows over all the cases, so a line could stem from an earlier one; the selected
        // kernel checked above belongs to this call alone. The exclamation mark matters, as it
        // tells "image!" from "image-size!".
        EXPECT_TRUE(log.Has(c.line)) << c.line;
    }
    EXPECT_TRUE(log.Has("Can not use SSE due to misaligned image-size!"));
    EXPECT_TRUE(log.Has("Selected MMX Deinterlacer"));
    EXPECT_TRUE(log.Has("Selected C Deinterlacer"));
    {
        // Stride 1920 and the addresses would suit SSE2, so only the missing features can lead to
        // the C kernel. This limit ends with the block and puts back the outer one.
        KernelLimit plain("c");
        Picture in(640, 8, 24), out(640, 8, 24);
        ASSERT_TRUE(
            DeinterlaceBits(&in.header, in.data, out.data, DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF));
        EXPECT_EQ(GetSelectedDeinterlaceKernel(), DEINTERLACE_KERNEL_C);
    }
}

// An export works regardless of the preview option; without one, the option must be on and nothing
// live. In either case the setting must name both a method and a field: 0x10 has no field and 0x01
// no method, so both give null.
TEST_F(DeinterlaceFrameTest, WorksOnlyWhenExportingOrAskedAndTheObjectWantsIt) {
    Picture in(64, 8, 24);
    in.Random(3);
    // Static, so the service functions can read them without capturing anything and the loop can
    // change their answers between calls.
    static bool exporting = false, live = false;
    const DeinterlaceServices services{[] { return exporting; }, [] { return live; }};
    SetDeinterlaceServices(&services);
    const struct {
        bool previewOption, exporting, live;
        uint32_t setting;
        bool works;
    } cases[] = {
        {true, false, false, kTopOn, true},   {false, false, false, kTopOn, false},
        {false, true, false, kTopOn, true},   {true, false, true, kTopOn, false},
        {true, false, false, 0x10, false},    {true, false, false, 0x01, false},
        {true, true, false, kBottomOn, true}, {true, false, false, 0, false},
    };
    for (const auto& c : cases) {
        if (c.previewOption)
            SaveSampleBase.ssb_VideoOptions |= VIDEO_OPTION_PREVIEW_DEINTERLACE;
        else
            SaveSampleBase.ssb_VideoOptions &= ~VIDEO_OPTION_PREVIEW_DEINTERLACE;
        exporting = c.exporting;
        live = c.live;
        BITMAPINFOHEADER* out = DeinterlaceFrame(c.setting, &in.header, in.data, true, 0);
        EXPECT_EQ(out != nullptr, c.works) << c.previewOption << c.exporting << c.live << " " << c.setting;
        FreeDIB(out, 18);
    }
}

TEST_F(DeinterlaceFrameTest, EachResultIsTheCallersOwn) {
    Picture a(64, 9, 24), b(64, 9, 24), wantA(64, 9, 24);
    a.Random(11);
    b.Random(12);
    // The expected picture is made by the direct filter with the same setting, so the test checks
    // who owns the result and not the arithmetic again.
    ASSERT_TRUE(DeinterlaceBits(&a.header, a.data, wantA.data, MakeDeinterlaceFieldWord(kTopOn, true, 0)));
    const int64_t before = GetMemoryTypeBytes(18);
    BITMAPINFOHEADER* first = DeinterlaceFrame(kTopOn, &a.header, a.data, true, 0x123);
    // Both calls pass the same last argument and the same size but different pixels. A result
    // buffer shared between calls would show as equal pointers or as changed bytes in the first
    // picture.
    BITMAPINFOHEADER* second = DeinterlaceFrame(kTopOn, &b.header, b.data, true, 0x123);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The second call leaves the first result as it was.
    EXPECT_EQ(0, std::memcmp(GetDIBBits(first), wantA.data, wantA.stride * 9));
    EXPECT_EQ(first->biWidth, 64);
    EXPECT_EQ(first->biHeight, 9);
    EXPECT_EQ(first->biSizeImage, DWORD(a.stride * 9));
    EXPECT_GT(GetMemoryTypeBytes(18), before);
    FreeDIB(first, 18);
    FreeDIB(second, 18);
    // 18 is the memory type the results are counted under. The total returns to its old value only
    // if both results were separate blocks and each was freed under that type.
    EXPECT_EQ(GetMemoryTypeBytes(18), before);
}

TEST_F(DeinterlaceFrameTest, GreyTableTravelsWithTheResult) {
    // A 40-byte header, 256 colours of 4 bytes and six rows of 16 bytes, one after the other, so
    // the bits follow the table directly.
    std::vector<BYTE> block(40 + 1024 + 16 * 6);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    InitDIBHeader(h, 16, 6, 8, 256, true);
    BITMAPINFOHEADER* out = DeinterlaceFrame(kTopOn, h, GetDIBBits(h), true, 0);
    ASSERT_NE(out, nullptr);
    // The table must lie right behind the header of the result; without it the 8-bit pixels would
    // have no colours.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<BYTE*>(out) + 40, block.data() + 40, 1024));
    FreeDIB(out, 18);
}

TEST_F(DeinterlaceFrameTest, BadHeadersGiveNull) {
    std::vector<BYTE> bits(4096);
    // The fields are filled in by hand so that sizes and formats that make no sense reach the
    // functions unchanged.
    auto header = [](LONG w, LONG h, WORD b, DWORD compression) {
        BITMAPINFOHEADER x{};
        x.biSize = 40;
        x.biWidth = w;
        x.biHeight = h;
        x.biPlanes = 1;
        x.biBitCount = b;
        x.biCompression = compression;
        return x;
    };
    const BITMAPINFOHEADER cases[] = {
        header(0, 8, 24, BI_RGB),  header(-4, 8, 24, BI_RGB),        header(8, 0, 24, BI_RGB),
        header(8, 8, 4, BI_RGB),   header(8, 8, 1, BI_RGB),          header(8, 8, 0, BI_RGB),
        header(8, 8, 24, BI_JPEG), header(8, INT32_MIN, 24, BI_RGB),
    };
    // The fixture has the preview option on and the setting is complete, so null here comes from
    // the header. The height INT32_MIN is a case of its own because its positive value doesn't fit
    // in 32 bits.
    for (const BITMAPINFOHEADER& h : cases) {
        EXPECT_EQ(DeinterlaceFrame(kTopOn, &h, bits.data(), true, 0), nullptr)
            << h.biWidth << "x" << h.biHeight;
        EXPECT_FALSE(DeinterlaceBits(&h, bits.data(), bits.data() + 2048, DEINTERLACE_KEEP_TOP));
    }
    const BITMAPINFOHEADER good = header(8, 8, 24, BI_RGB);
    // In place, or overlapping by a row: refused.
    EXPECT_FALSE(DeinterlaceBits(&good, bits.data(), bits.data(), DEINTERLACE_KEEP_TOP));
    // Eight rows of 24 bytes take 192 bytes. An output 24 bytes further on still covers seven
    // input rows, while one that starts at 192 only touches the end of the input and is accepted.
    EXPECT_FALSE(DeinterlaceBits(&good, bits.data(), bits.data() + 24, DEINTERLACE_KEEP_TOP));
    EXPECT_TRUE(DeinterlaceBits(&good, bits.data(), bits.data() + 8 * 24, DEINTERLACE_KEEP_TOP));
    EXPECT_EQ(DeinterlaceFrame(kTopOn, nullptr, bits.data(), true, 0), nullptr);
    EXPECT_EQ(DeinterlaceFrame(kTopOn, &good, nullptr, true, 0), nullptr);
}

} // namespace
