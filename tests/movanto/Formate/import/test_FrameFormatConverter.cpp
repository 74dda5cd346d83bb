// The readers' frame format stage: which pairs of formats it takes, the YUY2 conversion's row
// order, copies, stretches and the field processing, and one destination frame per format pair.
#include "Formate/import/FrameFormatConverter.h"
#include "RuViCore/CoreMemory.h"

#include <dshow/vfw.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// YUY2 packs luma and chroma into two bytes a pixel. The code is stored with its first character
// in the lowest byte, as biCompression expects.
constexpr DWORD kYuy2 = mmioFOURCC('Y', 'U', 'Y', '2');
// Serves as a source format the converter has to refuse.
constexpr DWORD kYv12 = mmioFOURCC('Y', 'V', '1', '2');

// Builds the format descriptions for these tests. The sign of the height gives the row direction,
// so the size uses its magnitude. RGB rows are padded to four bytes, other formats count two bytes
// a pixel: 8 x 4 in RGB24 is 24 * 4 = 96 bytes, 4 x 2 in YUY2 is 16.
BITMAPINFOHEADER Header(LONG width, LONG height, DWORD compression, WORD bits) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    const LONG rows = height < 0 ? -height : height;
    h.biSizeImage =
        compression == BI_RGB ? DWORD(((width * bits + 31) / 32) * 4 * rows) : DWORD(width * 2 * rows);
    return h;
}

// A packed frame: header then pixels, every byte of the pixels `fill`.
std::vector<uint8_t> Frame(const BITMAPINFOHEADER& h, uint8_t fill) {
    // Fills the whole block first and then lays the header over its start. The length comes from
    // biSizeImage, so that field must be set beforehand.
    std::vector<uint8_t> f(sizeof h + h.biSizeImage, fill);
    std::memcpy(f.data(), &h, sizeof h);
    return f;
}

// The pointer leads into the vector and holds as long as the vector is neither resized nor
// destroyed.
BITMAPINFOHEADER* AsHeader(std::vector<uint8_t>& f) {
    return reinterpret_cast<BITMAPINFOHEADER*>(f.data());
}

// Skips just the header, which is right for these formats because no colour table follows it.
const uint8_t* Pixels(const BITMAPINFOHEADER* h) {
    return reinterpret_cast<const uint8_t*>(h) + h->biSize;
}

} // namespace

// RGB24 may change size, YUY2 may not: 64 x 48 into 32 x 24 fails. Field flags go with an RGB24
// destination, as the 0x11 row shows, but 0x8 on a YUY2 copy is refused. The converter is new for
// each case, so its state comes from that one SetFormats call.
TEST(FrameFormatConverter, TakesOnlyPairsItCanConvert) {
    struct Case {
        const char* what;
        BITMAPINFOHEADER source, destination;
        uint32_t flags;
        HRESULT expected;
    } cases[] = {
        {"RGB24 copy", Header(64, 48, BI_RGB, 24), Header(64, 48, BI_RGB, 24), 0, S_OK},
        {"RGB24 stretch", Header(720, 576, BI_RGB, 24), Header(360, 288, BI_RGB, 24), 0x4, S_OK},
        {"YUY2 to RGB24", Header(64, 48, kYuy2, 16), Header(64, 48, BI_RGB, 24), 0x11, S_OK},
        {"YUY2 copy", Header(64, 48, kYuy2, 16), Header(64, 48, kYuy2, 16), 0, S_OK},
        {"YV12 to RGB24", Header(64, 48, kYv12, 12), Header(64, 48, BI_RGB, 24), 0, E_FAIL},
        {"YUY2 resized", Header(64, 48, kYuy2, 16), Header(32, 24, BI_RGB, 24), 0, E_FAIL},
        {"fields into YUY2", Header(64, 48, kYuy2, 16), Header(64, 48, kYuy2, 16), 0x8, E_FAIL},
        {"RGB32 into RGB24", Header(64, 48, BI_RGB, 32), Header(64, 48, BI_RGB, 24), 0, E_FAIL},
    };
    for (const Case& c : cases) {
        FrameFormatConverter converter;
        EXPECT_EQ(converter.SetFormats(&c.source, &c.destination, c.flags), c.expected) << c.what;
        // A refused pair leaves the converter passing through and without a destination frame; an
        // accepted pair gives the opposite of both.
        EXPECT_EQ(converter.PassingThrough(), FAILED(c.expected)) << c.what;
        EXPECT_EQ(converter.DestinationFrame() != nullptr, SUCCEEDED(c.expected)) << c.what;
    }
    FrameFormatConverter converter;
    const BITMAPINFOHEADER h = Header(8, 8, BI_RGB, 24);
    EXPECT_EQ(converter.SetFormats(nullptr, &h, 0), E_POINTER);
    EXPECT_EQ(converter.SetFormats(&h, nullptr, 0), E_POINTER);
    BITMAPINFOHEADER* out = nullptr;
    std::vector<uint8_t> f = Frame(h, 0);
    // Convert is called without a successful SetFormats before it, so the null checks have to come
    // first.
    EXPECT_EQ(converter.Convert(nullptr, &h, &out, 0), E_POINTER);
    EXPECT_EQ(converter.Convert(AsHeader(f), &h, nullptr, 0), E_POINTER);
}

TEST(FrameFormatConverter, KeepsOneDestinationWhileTheFormatsStay) {
    FrameFormatConverter converter;
    const BITMAPINFOHEADER source = Header(16, 8, BI_RGB, 24), destination = Header(8, 4, BI_RGB, 24);
    std::vector<uint8_t> a = Frame(source, 40), b = Frame(source, 200);
    BITMAPINFOHEADER* first = nullptr;
    // Convert sets up the formats by itself on first use; no SetFormats call is needed.
    ASSERT_EQ(converter.Convert(AsHeader(a), &destination, &first, 0), S_OK);
    // Taken after the first conversion, so the baseline already includes the destination frame.
    // The second conversion must then add neither a block nor a byte.
    const int32_t blocks = GetAllocatedBlockCount();
    const int64_t bytes = GetMemoryTypeBytes(MEMTYPE_FRAME_CONVERSION);
    BITMAPINFOHEADER* second = nullptr;
    ASSERT_EQ(converter.Convert(AsHeader(b), &destination, &second, 0), S_OK);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetAllocatedBlockCount(), blocks);
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_FRAME_CONVERSION), bytes);
    // 40 bytes of header and 4 rows of 24 make 136. The exact match also requires that nothing
    // else holds memory of this type at this point.
    EXPECT_EQ(bytes, int64_t(sizeof(BITMAPINFOHEADER)) + 8 * 3 * 4);
    // The stretched picture of a flat source is flat, at the destination's size.
    EXPECT_EQ(second->biWidth, 8);
    EXPECT_EQ(second->biHeight, 4);
    for (DWORD i = 0; i < second->biSizeImage; ++i)
        ASSERT_EQ(Pixels(second)[i], 200) << i;
    // A new destination format rebuilds the frame; a reset gives the memory back.
    const BITMAPINFOHEADER bigger = Header(32, 16, BI_RGB, 24);
    // The frame belongs to the converter, so pointers from earlier conversions must not be used
    // after this call.
    ASSERT_EQ(converter.Convert(AsHeader(b), &bigger, &second, 0), S_OK);
    EXPECT_EQ(second->biWidth, 32);
    converter.Reset();
    EXPECT_TRUE(converter.PassingThrough());
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_FRAME_CONVERSION), bytes - int64_t(sizeof(BITMAPINFOHEADER)) - 96);
}

TEST(FrameFormatConverter, CopiesEqualYuy2FramesHeaderIncluded) {
    FrameFormatConverter converter;
    BITMAPINFOHEADER h = Header(8, 2, kYuy2, 16);
    // A value that plays no part in converting pixels, so finding it in the output shows that the
    // header was copied whole.
    h.biXPelsPerMeter = 1234;
    std::vector<uint8_t> f = Frame(h, 0);
    for (size_t i = sizeof h; i < f.size(); ++i)
        f[i] = uint8_t(i * 7);
    BITMAPINFOHEADER* out = nullptr;
    ASSERT_EQ(converter.Convert(AsHeader(f), &h, &out, 0), S_OK);
    // Even with equal formats the result lies in the converter's own frame, not in the source
    // buffer.
    ASSERT_NE(out, AsHeader(f));
    EXPECT_EQ(std::memcmp(out, f.data(), f.size()), 0);
}

TEST(FrameFormatConverter, Yuy2BecomesBottomUpRgb24) {
    // A white top row over a black one; the destination states no image size.
    const BITMAPINFOHEADER source = Header(4, 2, kYuy2, 16);
    BITMAPINFOHEADER destination = Header(4, 2, BI_RGB, 24);
    // Zero is allowed for uncompressed RGB, so the converter has to work the size out: 4 pixels
    // are 12 bytes, two rows make the 24 expected below.
    destination.biSizeImage = 0;
    // 128 is neutral chroma, so only the luma bytes decide between black and white.
    std::vector<uint8_t> f = Frame(source, 128);
    for (int x = 0; x < 4; ++x) {
        // Luma sits at the even bytes, and 235 is white and 16 black in video range. The second
        // row starts 4 * 2 = 8 bytes after the first.
        f[sizeof source + 2 * x] = 235;
        f[sizeof source + 8 + 2 * x] = 16;
    }
    FrameFormatConverter converter;
    BITMAPINFOHEADER* out = nullptr;
    ASSERT_EQ(converter.Convert(AsHeader(f), &destination, &out, 0), S_OK);
    EXPECT_EQ(out->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(out->biSizeImage, 24u);
    const uint8_t* p = Pixels(out);
    // The limits of 2 and 253 leave room for rounding in the colour conversion. The source's
    // second row, the black one, has to fill the first 12 bytes.
    for (int i = 0; i < 12; ++i) {
        EXPECT_LE(p[i], 2) << "the bottom row comes first in memory, " << i;
        EXPECT_GE(p[12 + i], 253) << i;
    }
}

// Flags 0x11 double rows 0 and 2, and 0x22 double rows 1 and 3. With 0x4, row 1 becomes (10 + 50)
// / 2 = 30, and row 3, with no row below it, repeats 50. With 0x8, row 0 takes 20 and row 2
// becomes (20 + 80) / 2 = 50. In 0x14 both the 0x10 and the 0x4 bit are set and the result is
// doubling, so doubling is matched before averaging.
TEST(FrameFormatConverter, RebuildsOneFieldByTheFirstMatchingRule) {
    // Four one-pixel rows from the top: 10, 20, 50, 80 (stored bottom-up).
    const BITMAPINFOHEADER h = Header(1, 4, BI_RGB, 24);
    const uint8_t top[4] = {10, 20, 50, 80};
    struct Case {
        uint32_t flags;
        uint8_t expected[4];
    } cases[] = {
        {0x11, {10, 10, 50, 50}}, {0x22, {20, 20, 80, 80}}, {0x4, {10, 30, 50, 50}},
        {0x8, {20, 20, 50, 80}},  {0x14, {10, 10, 50, 50}}, {0, {10, 20, 50, 80}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = Frame(h, 0);
        for (int r = 0; r < 4; ++r)
            std::memset(f.data() + sizeof h + 4 * (3 - r), top[r], 3);
        FrameFormatConverter converter;
        BITMAPINFOHEADER* out = nullptr;
        ASSERT_EQ(converter.Convert(AsHeader(f), &h, &out, c.flags), S_OK);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(Pixels(out)[4 * (3 - r)], c.expected[r]) << "flags " << c.flags << " row " << r;
    }
}

TEST(FrameFormatConverter, ShortMemoryResetsAndFails) {
    FrameFormatConverter converter;
    const BITMAPINFOHEADER h = Header(16, 16, BI_RGB, 24);
    // Fails allocations of the converter's memory type alone, so the rest of the program can still
    // allocate.
    SetCoreAllocFailureHook([](int32_t, TMemoryType type) { return type == MEMTYPE_FRAME_CONVERSION; });
    EXPECT_EQ(converter.SetFormats(&h, &h, 0), E_FAIL);
    // The hook is global and has to go before other tests run. The check above is an EXPECT, which
    // does not return, so this line is reached even when it fails.
    SetCoreAllocFailureHook(nullptr);
    EXPECT_TRUE(converter.PassingThrough());
    EXPECT_EQ(converter.DestinationFrame(), nullptr);
}
