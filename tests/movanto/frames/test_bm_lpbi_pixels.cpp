// Pixel kernels and GDI conversions: what is refused without touching pixels, the run-length
// skips, grey drawing of low-depth pictures, blits and the key-colour blit. The kernels' exact
// results are checked against numpy in pixel_kernels_check.py.
#include "frames/bm_lpbi_pixels.h"

#include "FramesTestSupport.h"
#include "WOXBlitOperation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Owns one AllocDIB block for the length of a test; copying is deleted so that the block is freed
// once. The same 12 goes to AllocDIB and FreeDIB.
struct DIB {
    BITMAPINFOHEADER* header;
    DIB(LONG w, LONG h, WORD bits) : header(AllocDIB(w, h, bits, 12)) {
        // Byte i holds i * 37 + 11 modulo 256: 11, 48, 85 and so on. The odd step gives 256
        // different values before repeating, so a moved or swapped byte shows up in a comparison.
        // Row padding is filled too.
        BYTE* b = GetDIBBits(header);
        for (DWORD i = 0; i < header->biSizeImage; ++i)
            b[i] = static_cast<BYTE>(i * 37 + 11);
    }
    ~DIB() { FreeDIB(header, 12); }
    BYTE* bits() const { return GetDIBBits(header); }
    // Copies the 40 header bytes and the pixels in one piece, so a kernel that altered a header
    // field would fail the comparison as well. This relies on the pixels following the header
    // directly, with no colour table between them.
    std::vector<BYTE> Snapshot() const {
        const BYTE* b = reinterpret_cast<const BYTE*>(header);
        return std::vector<BYTE>(b, b + 40 + header->biSizeImage);
    }
    DIB(const DIB&) = delete;
    DIB& operator=(const DIB&) = delete;
};

// A memory context over a 32-bit DIB section of the given size filled with one colour.
class Surface {
public:
    // The section is made from a header with no colour table, and the DC starts with its own
    // default bitmap, which SelectObject hands back and m_old keeps for the destructor.
    Surface(int w, int h, COLORREF colour = 0) {
        BITMAPINFOHEADER info{};
        InitDIBHeader(&info, w, h, 32, 0, false);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(m_dc, x, y, colour);
    }
    ~Surface() {
        // The old bitmap goes back first: GDI does not delete a bitmap that is still selected into
        // a DC.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    HDC dc() const { return m_dc; }
    // Coordinates must lie inside the surface: GetPixel answers CLR_INVALID outside it, which the
    // mask would turn into 0xFFFFFF, the same as white.
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0xFFFFFF; }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

} // namespace

// Null pointers, empty, negative or planar pictures and planes of another depth or size: refused
// with every byte of picture and plane as it was, and no memory kept.
TEST(PixelKernels, BadArgumentsAreRefusedWithoutTouchingPixels) {
    // A 24-bit row of 6 pixels takes 18 bytes, padded to 20, so the picture has 100 bytes. The
    // 8-bit plane pads 6 to 8 and has 40.
    DIB picture(6, 5, 24), plane(6, 5, 8), wrongSize(6, 4, 8), wrongDepth(6, 5, 24), tall(6, 5, 24);
    // These are bare header copies with no pixels behind them, which is why the cases pass pb
    // separately. Each copy is spoilt in one respect and otherwise matches the real picture.
    BITMAPINFOHEADER zero = *picture.header, negative = *picture.header, planar = *picture.header;
    zero.biHeight = 0;
    negative.biHeight = -5;
    planar.biCompression = FOURCC_YV12;
    planar.biBitCount = 12;
    BITMAPINFOHEADER shortImage = *picture.header;
    // Five rows of 20 bytes need 100, so a stated size of 10 cannot hold the picture.
    shortImage.biSizeImage = 10;

    using Op = std::function<bool()>;
    BYTE* pb = picture.bits();
    // Each entry wraps one call as a yes or no. Functions that return a pointer are compared with
    // nullptr, so that for them too false means refused.
    const struct {
        const char* name;
        Op op;
    } cases[] = {
        {"null picture", [&] { return MirrorVertical(nullptr, pb, nullptr, nullptr, true); }},
        {"null bits", [&] { return FlipVertical(picture.header, nullptr, nullptr, nullptr); }},
        {"zero height", [&] { return MirrorHorizontal(&zero, pb, nullptr, nullptr, true); }},
        {"negative height", [&] { return FlipHorizontal(&negative, pb, nullptr, nullptr); }},
        {"planar picture", [&] { return MirrorQuadrant(&planar, pb, nullptr, nullptr, true, true); }},
        {"image size too small", [&] { return FlipVertical(&shortImage, pb, nullptr, nullptr); }},
        {"plane of another height",
         [&] { return MirrorVertical(picture.header, pb, wrongSize.header, wrongSize.bits(), true); }},
        {"plane of 24 bits", [&] { return FlipHorizontal(picture.header, pb, wrongDepth.header, wrongDepth.bits()); }},
        {"plane header without bits", [&] { return FlipVertical(picture.header, pb, plane.header, nullptr); }},
        {"picture of 8 bits", [&] { return MirrorHorizontal(plane.header, plane.bits(), nullptr, nullptr, false); }},
        {"expand into 8 bits",
         [&] { return ExpandPlaneTo24(plane.header, plane.bits(), plane.header, plane.bits()); }},
        {"take into another size",
         [&] { return TakePlaneFrom24(picture.header, pb, wrongSize.header, wrongSize.bits()); }},
        {"mask from 8 bits", [&] { return MaskPlaneFrom24(plane.header, plane.bits(), plane.header, plane.bits()); }},
        {"split of a 24-bit picture",
         [&] { return SplitAlpha32(tall.header, tall.bits(), picture.header, pb, plane.header, plane.bits()); }},
        {"combine of another size",
         [&] { return CombineAlpha32(picture.header, pb, wrongSize.header, wrongSize.bits()) != nullptr; }},
        {"expanded plane of 24 bits", [&] { return AllocExpandedPlane(picture.header, pb, 12) != nullptr; }},
        {"tint at a negative row",
         [&] { return TintWithMask(picture.header, -1, 0, tall.header, 0, 0, 2, 2, RGB(1, 2, 3), false); }},
        {"tint with an 8-bit mask",
         [&] { return TintWithMask(picture.header, 0, 0, plane.header, 0, 0, 2, 2, RGB(1, 2, 3), false); }},
        {"tint into nothing",
         [&] { return TintWithMask(nullptr, 0, 0, tall.header, 0, 0, 2, 2, RGB(1, 2, 3), false); }},
    };
    // Four of the blocks are recorded, and all four are compared after every case, so a write into
    // a block the case was not about is noticed too.
    const std::vector<BYTE> before = picture.Snapshot(), planeBefore = plane.Snapshot(),
                            sizeBefore = wrongSize.Snapshot(), depthBefore = wrongDepth.Snapshot();
    // Made after the case table and the snapshots, so their memory already exists at this point.
    // The vectors built inside the loop are gone again by the end of their statements.
    const framestest::AllocationSnapshot memory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.op());
        EXPECT_EQ(picture.Snapshot(), before);
        EXPECT_EQ(plane.Snapshot(), planeBefore);
        EXPECT_EQ(wrongSize.Snapshot(), sizeBefore);
        EXPECT_EQ(wrongDepth.Snapshot(), depthBefore);
    }
    EXPECT_TRUE(memory.Unchanged());
}

// When the plane's temporary cannot be had, neither picture nor plane changes.
TEST(PixelKernels, NoTemporaryLeavesPictureAndPlaneAlone) {
    DIB picture(6, 5, 24), plane(6, 5, 8);
    const std::vector<BYTE> before = picture.Snapshot(), planeBefore = plane.Snapshot();
    // Declared after the pictures and snapshots, which need memory of their own, and destroyed
    // before the pictures are freed.
    framestest::FailingCoreAlloc failing;
    // Picture and plane agree in size and have the right depths, so the failed allocation is the
    // one reason left to refuse. A kernel that turned the picture before asking for the temporary
    // would fail the next check.
    EXPECT_FALSE(MirrorVertical(picture.header, picture.bits(), plane.header, plane.bits(), true));
    EXPECT_EQ(picture.Snapshot(), before);
    EXPECT_EQ(plane.Snapshot(), planeBefore);
}

// Run-length data that ends rows early and jumps leave black pixels, though colour 0 is white.
TEST(GdiConversions, RunLengthSkipsStayBlack) {
    // Header, colour table and data lie one after another as in a packed bitmap: the 6 colours
    // take 24 bytes, so the data starts 64 bytes in.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[6];
        BYTE data[14];
    } rle{};
    // Width 4, height 3, 8 bits. The positive height means bottom-up rows, and the colour count of
    // 6 matches the table's length.
    rle.header = BITMAPINFOHEADER{40, 4, 3, 1, 8, BI_RLE8, sizeof rle.data, 0, 0, 6, 0};
    // White at index 0 tells the two outcomes apart: skipped pixels filled with index 0 would come
    // out white, pixels left at zero come out black.
    rle.colours[0] = RGBQUAD{255, 255, 255, 0};
    rle.colours[5] = RGBQUAD{0, 0, 200, 0}; // red
    // A zero byte followed by 2 is a jump, and the two bytes after it are the distance right and
    // up. In row 1 the jump goes from column 0 to column 3, so the single pixel lands in the last
    // column. The final four bytes are one such jump.
    const BYTE data[14] = {2, 5, 0, 0,        // stored row 0: two of colour 5, end of row
                           0, 2, 3, 0, 1, 5,  // row 1: jump three right, one of colour 5
                           0, 2, 0, 1};       // jump a row up, end (row 2 all skipped)
    std::memcpy(rle.data, data, sizeof data);
    // The constructor's pattern has no zero among these 36 bytes, so the black expected below has
    // to be written by the conversion.
    DIB out(4, 3, 24);
    ASSERT_TRUE(ConvertDIB(out.header, out.bits(), &rle.header, rle.data));
    const COLORREF red = RGB(200, 0, 0), black = 0;
    // Indexed by stored row, so the first group is the bottom line of the picture. GetPixel24 gets
    // the same row number, with a stride of 4 * 3 = 12 bytes.
    const COLORREF want[3][4] = {{red, red, black, black}, {black, black, black, red}, {black, black, black, black}};
    for (LONG row = 0; row < 3; ++row)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel24(out.header, out.bits(), 12, x, row), want[row][x]) << x << "," << row;

    // Not drawable, or of another size: refused, the destination untouched.
    const std::vector<BYTE> before = out.Snapshot();
    // Size and depth stay those of the good header, so the compression code alone causes the
    // refusal.
    BITMAPINFOHEADER jpeg = rle.header;
    jpeg.biCompression = MakeFourCC('M', 'J', 'P', 'G');
    EXPECT_FALSE(ConvertDIB(out.header, out.bits(), &jpeg, rle.data));
    BITMAPINFOHEADER rle4 = rle.header;
    rle4.biCompression = BI_RLE4; // RLE4 needs 4 bits
    EXPECT_FALSE(ConvertDIB(out.header, out.bits(), &rle4, rle.data));
    // Five columns against four: ConvertDIB does not scale, so the sizes have to agree.
    DIB other(5, 3, 24);
    EXPECT_FALSE(ConvertDIB(out.header, out.bits(), other.header, other.bits()));
    EXPECT_FALSE(ConvertDIB(out.header, nullptr, &rle.header, rle.data));
    EXPECT_EQ(out.Snapshot(), before);
    // The allocating form reports the same refusals as a null pointer.
    EXPECT_EQ(ConvertToDIB24(&jpeg), nullptr);
    EXPECT_EQ(ConvertToDIB24(nullptr), nullptr);
}

// The colour count in the header is 0, which for a 1-bit bitmap means the full table of two
// entries. The caller owns the palette and deletes it.
TEST(GdiConversions, PaletteComesFromTheColourTable) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{{40, 2, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
    HPALETTE palette = CreateDIBPalette(&info.header);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[2];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 2, entries), 2u);
    // RGBQUAD stores blue, green, red while PALETTEENTRY starts with red, so {10, 20, 30} must
    // come out as red 30 and blue 10. A copy without the swap would fail here.
    EXPECT_EQ(entries[0].peRed, 30);
    EXPECT_EQ(entries[0].peBlue, 10);
    EXPECT_EQ(entries[1].peGreen, 50);
    DeleteGdiObject(palette);
    // A 24-bit picture has no colour table, so there is nothing to build a palette from.
    DIB truecolour(2, 2, 24);
    EXPECT_EQ(CreateDIBPalette(truecolour.header), nullptr);
}

// An 8-bit picture with a colourful table is shown with its index values as grey levels.
TEST(GdiConversions, LowDepthPicturesAreDrawnInGrey) {
    // Three 8-bit pixels take 3 bytes, padded to 4, hence rows of four with an unused last byte.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
        BYTE rows[2][4];
    } picture{};
    picture.header = BITMAPINFOHEADER{40, 3, 2, 1, 8, BI_RGB, 8, 0, 0, 256, 0};
    // Every entry is pure red, so a drawing that went through the table would give RGB(255, 0, 0)
    // whatever the index.
    for (int i = 0; i < 256; ++i)
        picture.colours[i] = RGBQUAD{0, 0, 255, 0};
    const BYTE indices[2][4] = {{0, 90, 255, 0}, {7, 128, 200, 0}}; // stored rows: bottom first
    std::memcpy(picture.rows, indices, sizeof indices);
    // The starting colour is no grey, so a pixel that was not drawn cannot pass for one that was.
    Surface target(3, 2, RGB(1, 2, 3));
    const RECT all{0, 0, 3, 2};
    ASSERT_TRUE(DrawDIBToDC(target.dc(), &all, &picture.header, &picture.rows[0][0], nullptr));
    for (int x = 0; x < 3; ++x) {
        // Stored row 0 is the bottom line, y = 1 on the surface: index 90 at column 1 must read
        // RGB(90, 90, 90) there.
        EXPECT_EQ(target.At(x, 1), RGB(indices[0][x], indices[0][x], indices[0][x])) << x;
        EXPECT_EQ(target.At(x, 0), RGB(indices[1][x], indices[1][x], indices[1][x])) << x;
    }
    const RECT empty{2, 2, 2, 2};
    EXPECT_FALSE(DrawDIBToDC(target.dc(), &empty, &picture.header, &picture.rows[0][0], nullptr));
}

// Equal rectangles are copied as they are; others stretched by pixel picking with the caller's
// stretch mode given back.
TEST(GdiConversions, BlitCopiesOrStretchesAndRestoresTheMode) {
    // Four different colours, one for each pixel, so that a flip, a swap or an average of
    // neighbours would be visible in the checks below.
    Surface source(2, 2);
    SetPixel(source.dc(), 0, 0, RGB(10, 0, 0));
    SetPixel(source.dc(), 1, 0, RGB(0, 20, 0));
    SetPixel(source.dc(), 0, 1, RGB(0, 0, 30));
    SetPixel(source.dc(), 1, 1, RGB(40, 40, 40));
    // With no rectangle the capture is used below as the full 2 by 2 surface. The bitmap belongs
    // to the caller.
    HBITMAP captured = CaptureDCRect(source.dc(), nullptr);
    ASSERT_NE(captured, nullptr);
    // Left equals right, so the rectangle has height but no width.
    const RECT empty{1, 1, 1, 3};
    EXPECT_EQ(CaptureDCRect(source.dc(), &empty), nullptr);

    Surface target(6, 6, RGB(9, 9, 9));
    // HALFTONE averages pixels when stretching. Setting it beforehand shows both that the blit
    // does not use it, since the stretched colours stay exact, and that it is back afterwards.
    SetStretchBltMode(target.dc(), HALFTONE);
    // Both rectangles are 2 by 2. Right and bottom are exclusive, so the copy ends at (2, 2) and
    // (3, 3) keeps the background.
    const RECT same{1, 1, 3, 3}, whole{0, 0, 2, 2};
    ASSERT_TRUE(BlitBitmap(target.dc(), &same, captured, &whole));
    EXPECT_EQ(target.At(1, 1), RGB(10, 0, 0));
    EXPECT_EQ(target.At(2, 2), RGB(40, 40, 40));
    EXPECT_EQ(target.At(3, 3), RGB(9, 9, 9));
    // Four by four from two by two: columns 2 and 3 take source column 0, columns 4 and 5 take
    // column 1, and the rows likewise. So (3, 2) is still the top-left colour and (4, 2) the
    // top-right one.
    const RECT doubled{2, 2, 6, 6};
    ASSERT_TRUE(BlitBitmap(target.dc(), &doubled, captured, &whole));
    EXPECT_EQ(target.At(3, 2), RGB(10, 0, 0));
    EXPECT_EQ(target.At(4, 2), RGB(0, 20, 0));
    EXPECT_EQ(target.At(2, 5), RGB(0, 0, 30));
    EXPECT_EQ(target.At(5, 5), RGB(40, 40, 40));
    EXPECT_EQ(GetStretchBltMode(target.dc()), HALFTONE);

    BITMAPINFOHEADER header;
    BYTE* bits = nullptr;
    // The call fills in header and bits. The bits are the section's own memory, so they may be
    // read only until the section is deleted.
    HBITMAP section = CreateDIBSectionCopy(captured, &header, &bits);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(header.biBitCount, 24);
    // Two 24-bit pixels take 6 bytes, padded to a stride of 8.
    EXPECT_EQ(GetPixel24(&header, bits, 8, 1, 0), RGB(40, 40, 40)); // stored row 0 is the bottom
    // Created without initial bits, so its contents are undefined until CopyDeviceBitmap fills it.
    HBITMAP copy = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_TRUE(CopyDeviceBitmap(captured, &header, copy));
    // One pixel is taken from column 1 of the top row, which shows that the source offset is
    // honoured and not just the size.
    const RECT one{0, 0, 1, 1}, corner{1, 0, 2, 1};
    ASSERT_TRUE(BlitBitmap(target.dc(), &one, copy, &corner));
    EXPECT_EQ(target.At(0, 0), RGB(0, 20, 0));
    DeleteGdiObject(copy);
    DeleteGdiObject(section);
    DeleteGdiObject(captured);
    DeleteGdiObject(nullptr);
    EXPECT_FALSE(BlitBitmap(target.dc(), &empty, captured, &whole));
}

// The key-colour blit goes through the GUI library's mask method once it is registered.
TEST(GdiConversions, TransparentBitmapLeavesTheKeyColourOut) {
    // Filled with the key colour except for two pixels in different rows and columns, so that a
    // transposed or flipped blit would miss them.
    Surface picture(3, 2, RGB(255, 0, 255));
    SetPixel(picture.dc(), 1, 0, RGB(1, 2, 3));
    SetPixel(picture.dc(), 2, 1, RGB(200, 100, 50));
    HBITMAP bitmap = CaptureDCRect(picture.dc(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    Surface target(6, 4, RGB(7, 7, 7));

    // With no method registered the call has to report failure and draw nothing. The pixel
    // checked, (3, 1), is where picture pixel (1, 0) would land.
    SetTransparentBlit(nullptr);
    EXPECT_FALSE(DrawTransparentBitmap(target.dc(), bitmap, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(target.At(3, 1), RGB(7, 7, 7));

    SetTransparentBlit(&TransparentBltEmulation);
    ASSERT_TRUE(DrawTransparentBitmap(target.dc(), bitmap, 2, 1, RGB(255, 0, 255)));
    // Picture pixel (x, y) goes to (x + 2, y + 1). So (0, 0) lands here as key colour and leaves
    // the background, while (2, 1) lands on (4, 2) and is drawn.
    EXPECT_EQ(target.At(2, 1), RGB(7, 7, 7));
    EXPECT_EQ(target.At(3, 1), RGB(1, 2, 3));
    EXPECT_EQ(target.At(4, 2), RGB(200, 100, 50));
    EXPECT_EQ(target.At(2, 2), RGB(7, 7, 7));
    EXPECT_EQ(target.At(0, 0), RGB(7, 7, 7));
    EXPECT_FALSE(DrawTransparentBitmap(target.dc(), nullptr, 0, 0, 0));
    // The registration outlives the test, so it is taken back to keep later tests from finding it
    // set.
    SetTransparentBlit(nullptr);
    DeleteGdiObject(bitmap);
}

// A part of the source drawn through DrawDib over the whole destination; unusable arguments give
// E_INVALIDARG with the destination untouched.
TEST(GdiConversions, DrawDibRendersTheSourceRectangle) {
    DIB source(4, 4, 24);
    const LONG stride = static_cast<LONG>(GetDIBStride(source.header));
    // Red carries the column and green the row, so a colour read back tells which source pixel it
    // came from. 3 - y turns a top-down row into a stored one.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            SetPixel24(source.header, source.bits(), stride, x, 3 - y, RGB(x * 40, y * 40, 99));
    DIB out(2, 2, 24);
    const RECT corner{2, 2, 4, 4}; // the bottom-right quarter, top-down
    // The corner is 2 by 2 like the destination, so nothing is scaled and the colours can be
    // compared exactly.
    ASSERT_EQ(RenderDIBThroughDrawDib(out.header, out.bits(), source.header, source.bits(), &corner), S_OK);
    // The source offset of 2 shows in the colour: the top-left result pixel must be RGB(80, 80,
    // 99). Two 24-bit pixels give the stride of 8.
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 2; ++x)
            EXPECT_EQ(GetPixel24(out.header, out.bits(), 8, x, 1 - y), RGB((x + 2) * 40, (y + 2) * 40, 99))
                << x << "," << y;

    BITMAPINFOHEADER planar = *out.header, wide = *out.header;
    planar.biCompression = FOURCC_YV12;
    planar.biBitCount = 12;
    // Two rows of 8 bytes need 16, so a stated image size of 4 is too small.
    wide.biSizeImage = 4;
    const RECT empty{1, 1, 1, 2}, inverted{3, 3, 1, 1};
    // Taken after the successful drawing, so the refusals have to keep that result.
    const std::vector<BYTE> before = out.Snapshot();
    EXPECT_EQ(RenderDIBThroughDrawDib(&planar, out.bits(), source.header, source.bits(), &corner), E_INVALIDARG);
    EXPECT_EQ(RenderDIBThroughDrawDib(&wide, out.bits(), source.header, source.bits(), &corner), E_INVALIDARG);
    EXPECT_EQ(RenderDIBThroughDrawDib(out.header, nullptr, source.header, source.bits(), &corner), E_INVALIDARG);
    EXPECT_EQ(RenderDIBThroughDrawDib(out.header, out.bits(), source.header, nullptr, &corner), E_INVALIDARG);
    EXPECT_EQ(RenderDIBThroughDrawDib(out.header, out.bits(), source.header, source.bits(), &empty), E_INVALIDARG);
    EXPECT_EQ(RenderDIBThroughDrawDib(out.header, out.bits(), source.header, source.bits(), &inverted),
              E_INVALIDARG);
    // The variant without a rectangle is checked for the same answer, here with a missing source
    // header.
    EXPECT_EQ(RenderWholeDIBThroughDrawDib(out.header, out.bits(), nullptr, source.bits()), E_INVALIDARG);
    EXPECT_EQ(out.Snapshot(), before);
}

// The 24-bit header of the source's size is written in front of the converted rows.
TEST(GdiConversions, ConvertIntoWritesHeaderAndRows) {
    // Three 4-bit pixels take 12 bits, padded to a 4-byte row. The 16-entry table lies between
    // header and rows.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
        BYTE rows[2][4];
    } picture{};
    picture.header = BITMAPINFOHEADER{40, 3, 2, 1, 4, BI_RGB, 8, 0, 0, 16, 0};
    picture.colours[1] = RGBQUAD{1, 2, 3, 0};
    picture.colours[15] = RGBQUAD{200, 150, 100, 0};
    // The high half of a byte is the left pixel: 1 is column 0, F is column 1, and column 2 comes
    // from the next byte, still zero.
    picture.rows[0][0] = 0x1F; // stored row 0: colours 1, 15, 0
    picture.rows[1][1] = 0x10; // stored row 1: colours 0, 0, 1
    // Room for the header and two rows of 9 bytes padded to 12. The 0xAA filling means that the
    // header fields checked below have to be written; the zero colour count cannot be there by
    // chance.
    std::vector<BYTE> block(40 + 2 * 12, 0xAA);
    auto* made = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    ASSERT_TRUE(ConvertToDIB24Into(made, &picture.header, &picture.rows[0][0]));
    EXPECT_EQ(made->biBitCount, 24);
    EXPECT_EQ(made->biWidth, 3);
    EXPECT_EQ(made->biHeight, 2);
    EXPECT_EQ(made->biClrUsed, 0u);
    BYTE* bits = block.data() + 40;
    // The table entry {1, 2, 3} is blue, green, red, which reads as RGB(3, 2, 1).
    EXPECT_EQ(GetPixel24(made, bits, 12, 0, 0), RGB(3, 2, 1));
    EXPECT_EQ(GetPixel24(made, bits, 12, 1, 0), RGB(100, 150, 200));
    EXPECT_EQ(GetPixel24(made, bits, 12, 2, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel24(made, bits, 12, 2, 1), RGB(3, 2, 1));
    // The width is negated in a copy, so that everything else about the source remains valid.
    BITMAPINFOHEADER negativeWidth = picture.header;
    negativeWidth.biWidth = -3;
    EXPECT_FALSE(ConvertToDIB24Into(made, &negativeWidth, &picture.rows[0][0]));
}
