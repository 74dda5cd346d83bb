// The mix kernels on small pictures, both the plain loops (SSE switched off) and the choice of
// the vector path, and VideoMixPrimitive's checks on frames. numpy checks the formulas on random
// frames (mix_kernels_check.py through frametool).
#include "video/MixPrimitives.h"

#include "../model/TraceLogCapture.h"
#include "audio/samples/ProcessorFeatures.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// SSE paths on or off for one test; the setting is restored afterwards.
class SsePaths {
public:
    // The features are copied in the initialiser, before the body changes them through the shared
    // reference, so the destructor can put back what was there. A test holds the object for as
    // long as it mixes, and overlapping ones have to end in reverse order of their creation.
    explicit SsePaths(bool on) : m_saved(GetProcessorFeatures()) {
        ApplyUseKatmaiSetting(&GetProcessorFeatures(), on);
    }
    ~SsePaths() { GetProcessorFeatures() = m_saved; }

private:
    ProcessorFeatures m_saved;
};

// Owns one DIB: the constructor allocates it and the destructor frees it with the same 12. Copying
// is deleted because two owners would free the same header.
struct Bitmap {
    Bitmap(int w, int h, WORD bits, uint8_t fill) : header(AllocDIB(w, h, bits, 12)) {
        // The fill covers stride times height, so the padding bytes at the end of each row hold
        // the fill value as well.
        std::memset(Bits(), fill, GetDIBStride(header) * h);
    }
    ~Bitmap() { FreeDIB(header, 12); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    BYTE* Bits() const { return GetDIBBits(header); }
    // Byte c of picture pixel (x, y).
    BYTE& At(int x, int y, int c = 0) const {
        // Rows are stored bottom-up, so picture row y is stored row biHeight - 1 - y. In a 5 x 3
        // picture of 24 bits the stride is 16, and At(4, 2, 2) is byte 0 * 16 + 4 * 3 + 2 = 14,
        // the last one before the padding. Coordinates are not checked.
        return Bits()[GetDIBStride(header) * (header->biHeight - 1 - y) + x * (header->biBitCount / 8) + c];
    }
    BITMAPINFOHEADER* header;
};

RECT All(const Bitmap& b) {
    return {0, 0, b.header->biWidth, b.header->biHeight};
}

// Builds a frame with a 24-bit image and, if asked for, an 8-bit alpha plane of the same size,
// both filled with one value, padding included. The tests free neither DIB themselves; they only
// call Release on the frame, once for each one made.
IWOXVideoFrame* Frame(int w, int h, uint8_t fill, bool alpha = false, uint8_t alphaFill = 255) {
    BITMAPINFOHEADER* image = AllocDIB(w, h, 24, 18);
    std::memset(GetDIBBits(image), fill, GetDIBStride(image) * h);
    BITMAPINFOHEADER* a = nullptr;
    if (alpha) {
        a = AllocDIB(w, h, 8, 18);
        std::memset(GetDIBBits(a), alphaFill, GetDIBStride(a) * h);
    }
    return NewVideoFrame(image, a, 1.0, w, true, 18);
}

} // namespace

// A volume of 300 has to give the same bytes as 256, so strengths above full do not overshoot. The
// clear mix comes first and leaves 40 in place, which lets the opaque mix start from the same
// destination.
TEST(MixPrimitives, StraightBlendIsExactAtTheEndsAndRoundsBetween) {
    SsePaths off(false);
    for (uint32_t volume : {256u, 300u}) {
        Bitmap dst(5, 3, 24, 40), src(5, 3, 24, 200), opaque(5, 3, 8, 255), clear(5, 3, 8, 0);
        EXPECT_TRUE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(),
                                            All(src), clear.header, clear.Bits(), volume, 256, false, false));
        EXPECT_EQ(dst.At(4, 2, 2), 40);
        EXPECT_TRUE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(),
                                            All(src), opaque.header, opaque.Bits(), volume, 256, false,
                                            false));
        EXPECT_EQ(dst.At(0, 0), 200);
        EXPECT_EQ(dst.At(4, 2, 2), 200);
    }
    // In between the blend rounds to nearest: alpha 64 of 50 over 255 is 203.54.
    Bitmap under(5, 3, 24, 255), over(5, 3, 24, 50), quarter(5, 3, 8, 64);
    EXPECT_TRUE(AlphaMixWithAlphaBitmap(under.header, under.Bits(), All(under), over.header, over.Bits(),
                                        All(over), quarter.header, quarter.Bits(), 256, 256, false, false));
    // The sum is 64 * 50 + 191 * 255 = 51905, and divided by 255 that is just under 203.55.
    // Truncation would give 203, so 204 tells the two apart.
    EXPECT_EQ(under.At(2, 1), 204);
    Bitmap dst(5, 3, 24, 40), src(5, 3, 24, 200), opaque(5, 3, 8, 255);
    // Volume 0 is reported as FALSE, unlike a mix through an all-zero alpha plane, which returns
    // TRUE although it changes nothing either.
    EXPECT_FALSE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(), All(src),
                                         opaque.header, opaque.Bits(), 0, 256, false, false));
}

// Whole rows count as one run of pixels only when no padding lies between them. 64 pixels take 192
// bytes, a multiple of 4, while 63 take 189 and are padded to 192, so that width goes through the
// plain loop even with SSE on.
TEST(MixPrimitives, BlendTakesTheVectorPathOnlyForWholeAlignedRows) {
    // Opaque alpha: the vector blend copies its 16-pixel blocks, but its single-step pixels before
    // the first 16-byte aligned one and after the last block become (255 s) >> 8; the plain loop
    // gives s everywhere.
    for (bool sse : {false, true})
        for (int width : {64, 63}) {
            SsePaths paths(sse);
            Bitmap dst(width, 2, 24, 0), src(width, 2, 24, 200), opaque(width, 2, 8, 255);
            ASSERT_TRUE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(),
                                                All(src), opaque.header, opaque.Bits(), 256, 256, false,
                                                false));
            size_t head = 0;
            // Steps whole pixels of 3 bytes until the address is a multiple of 16. As 3 and 16
            // share no factor this ends after at most 15 pixels. From an address 8 past such a
            // multiple it takes 8 pixels, since 8 + 24 = 32.
            if (sse && width % 4 == 0)
                for (uintptr_t at = reinterpret_cast<uintptr_t>(dst.Bits()); at % 16 != 0; at += 3)
                    ++head;
            // The two rows of 64 make one run of 128 pixels. With a head of 8, (128 - 8) / 16 * 16
            // = 112 pixels go in blocks, so blocksEnd is 120 and pixels 120 to 127 are single
            // steps again.
            const size_t pixels = 2 * width,
                         blocksEnd = sse && width % 4 == 0 ? head + (pixels - head) / 16 * 16 : pixels;
            for (size_t i = 0; i < pixels; ++i) {
                const int x = static_cast<int>(i) % width,
                          y = 1 - static_cast<int>(i) / width; // bottom row first
                // Single steps give (255 * 200) >> 8 = 199, the blocks and the plain loop give
                // 200. Without the vector path head is 0 and blocksEnd is the pixel count, so 200
                // is expected everywhere.
                ASSERT_EQ(dst.At(x, y), i < head || i >= blocksEnd ? 199 : 200)
                    << "sse " << sse << " width " << width << " pixel " << i;
            }
        }
}

// At alpha 0 the whole destination stays and the source is added on top: 100 + 200 = 300, which is
// 255 when saturating and 300 - 256 = 44 when the byte wraps.
TEST(MixPrimitives, PremultipliedOverAddsAtZeroAlphaAndWrapsUnlessSaturating) {
    for (bool saturate : {false, true}) {
        Bitmap dst(3, 2, 24, 100), src(3, 2, 24, 200), clear(3, 2, 8, 0);
        EXPECT_TRUE(AlphaMix(dst.header, dst.Bits(), All(dst), src.header, src.Bits(), All(src), clear.header,
                             clear.Bits(), 256, saturate));
        EXPECT_EQ(dst.At(1, 1), saturate ? 255 : (300 & 255));
    }
    Bitmap dst(3, 2, 24, 100), src(3, 2, 24, 200), opaque(3, 2, 8, 255);
    EXPECT_TRUE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(), All(src),
                                        opaque.header, opaque.Bits(), 256, 256, true, true));
    // Opaque alpha drops the destination's 100 altogether, so the sum is the plain 200 and
    // saturation has nothing to cut.
    EXPECT_EQ(dst.At(2, 0), 200);
}

TEST(MixPrimitives, AlphaOfAnotherSizeIsRefused) {
    modeltest::TraceLogCapture log;
    Bitmap dst(8, 8, 24, 1), src(8, 8, 24, 2), alpha(4, 8, 8, 255), cut(4, 4, 8, 255);
    // The alpha plane is 4 wide while the source rectangle is 8 wide. The mix has to refuse before
    // the first write, so the destination keeps its 1.
    EXPECT_FALSE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(), All(src),
                                         alpha.header, alpha.Bits(), 256, 256, false, false));
    EXPECT_TRUE(log.Has("AlphaMix failed to GetBits for source alpha bitmap"));
    EXPECT_EQ(dst.At(0, 0), 1);
    // An alpha of exactly the source rectangle's size is read relative to that rectangle.
    const RECT part{4, 4, 8, 8};
    // For the rectangle that starts at (4, 4) this alpha pixel belongs to picture pixel (4, 4).
    // That pixel keeps 1, its neighbour (5, 4) takes 2, and (3, 4) lies outside the rectangle. The
    // plane is only 4 x 4, so indexing it with picture coordinates would run past it.
    cut.At(0, 0) = 0;
    EXPECT_TRUE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), part, src.header, src.Bits(), part,
                                        cut.header, cut.Bits(), 256, 256, false, false));
    EXPECT_EQ(dst.At(4, 4), 1);
    EXPECT_EQ(dst.At(5, 4), 2);
    EXPECT_EQ(dst.At(3, 4), 1);
}

// The over mix adds the whole source to the destination scaled by what the volume leaves: at 128
// that is 100 + 200 / 2 = 200, not the average 150. The add scales the source instead: 200 + 100 /
// 2 = 250, cut at 255. At 65536 the two differ: the over mix leaves the destination as at 0, while
// the add acts as at full volume.
TEST(MixPrimitives, OverAndAddMixes) {
    SsePaths off(false);
    struct Case {
        uint32_t volume;
        uint8_t over, added;
    };
    // d = 200, s = 100.
    for (const Case& c : {Case{256, 100, 255}, Case{0, 200, 200}, Case{65536, 200, 255}, Case{128, 200, 250},
                          Case{300, 100, 255}}) {
        Bitmap dst(4, 2, 24, 200), src(4, 2, 24, 100), add(4, 2, 24, 200);
        OverMix24(dst.header, dst.Bits(), src.header, src.Bits(), All(dst), c.volume);
        EXPECT_EQ(dst.At(3, 1, 2), c.over) << c.volume;
        AddMix24Scaled(add.header, add.Bits(), src.header, src.Bits(), All(add), c.volume);
        EXPECT_EQ(add.At(3, 1, 2), c.added) << c.volume;
    }
    // Half of 200 on top of 200 is 300, so the scaled add has to saturate at partial volume too; a
    // wrapped byte would read 44.
    Bitmap dst(4, 2, 24, 200), src(4, 2, 24, 200);
    AddMix24Scaled(dst.header, dst.Bits(), src.header, src.Bits(), All(dst), 128);
    EXPECT_EQ(dst.At(0, 0), 255);
    // The region is cut to both pictures; pictures of other widths are left alone.
    Bitmap wide(6, 2, 24, 10), narrow(4, 2, 24, 10);
    // The widths 6 and 4 differ, so nothing is added although the region cut to both pictures
    // would not be empty.
    AddMix24(wide.header, wide.Bits(), narrow.header, narrow.Bits(), RECT{-5, -5, 50, 50});
    EXPECT_EQ(wide.At(5, 1), 10);
    Bitmap a(4, 2, 24, 10), b(4, 2, 24, 10);
    // Cut to the 4 x 2 pictures the region is row 1 alone: there 10 + 10 = 20, and row 0 keeps its
    // 10.
    AddMix24(a.header, a.Bits(), b.header, b.Bits(), RECT{-5, 1, 50, 50});
    EXPECT_EQ(a.At(3, 1), 20);
    EXPECT_EQ(a.At(3, 0), 10);
}

TEST(MixPrimitives, CrossFadeOverflowAndPlainCopy) {
    SsePaths off(false);
    {
        modeltest::TraceLogCapture log;
        Bitmap dst(3, 2, 24, 255), src(3, 2, 24, 0);
        BOOL active = FALSE;
        // The volumes 200 and 100 add up to 300 and are scaled down to a sum of 256: 100 * 256 /
        // 300 gives 85 and the destination gets the remaining 171. White under black then comes
        // out at 170 rather than wrapping.
        EXPECT_EQ(CrossFade(dst.header, dst.Bits(), All(dst), nullptr, nullptr, &active, 200, src.header,
                            src.Bits(), All(src), nullptr, nullptr, 100),
                  S_OK);
        EXPECT_EQ(dst.At(0, 0), (255 * 171) >> 8); // sv 85, dv 171
        EXPECT_TRUE(log.Has("overflow likely because ulDstVolume + ulSrcVolume > 256"));
    }
    Bitmap dst(4, 4, 24, 77), src(2, 2, 24, 9);
    BOOL active = FALSE;
    // With one volume at 0 there is nothing to blend, which is reported as S_FALSE. A destination
    // volume of 0 also clears the pixels outside the rectangle, so callers cannot count on those
    // being kept.
    EXPECT_EQ(CrossFade(dst.header, dst.Bits(), RECT{1, 1, 3, 3}, nullptr, nullptr, &active, 0, src.header,
                        src.Bits(), All(src), nullptr, nullptr, 256),
              S_FALSE);
    EXPECT_EQ(dst.At(0, 0), 0); // outside the rectangle: cleared
    EXPECT_EQ(dst.At(1, 1), 9);
    EXPECT_EQ(dst.At(2, 2, 2), 9);
    EXPECT_EQ(CrossFade(dst.header, dst.Bits(), All(dst), nullptr, nullptr, &active, 256, src.header,
                        src.Bits(), All(src), nullptr, nullptr, 0),
              S_FALSE);
    // A rectangle wholly beside the destination has its own result code, distinct from the
    // E_INVALIDARG that missing bits give below.
    EXPECT_EQ(CrossFade(dst.header, dst.Bits(), RECT{9, 9, 12, 12}, nullptr, nullptr, &active, 128,
                        src.header, src.Bits(), All(src), nullptr, nullptr, 128),
              VIDEO_MIX_E_CLIPPED);
    EXPECT_EQ(CrossFade(dst.header, nullptr, All(dst), nullptr, nullptr, &active, 128, src.header, src.Bits(),
                        All(src), nullptr, nullptr, 128),
              E_INVALIDARG);
}

// The destination's alpha plane holds 0, but active comes in as FALSE and the destination still
// counts with its whole volume: 128 + ((128 * 255) >> 8) = 255. The call then sets active to TRUE
// to tell the caller that the plane now holds alpha.
TEST(MixPrimitives, CrossFadeWithAlphaPlanesMarksTheDestinationAlpha) {
    SsePaths off(false);
    Bitmap dst(2, 1, 24, 100), src(2, 1, 24, 200), dstAlpha(2, 1, 8, 0), srcAlpha(2, 1, 8, 255);
    BOOL active = FALSE;
    EXPECT_EQ(CrossFade(dst.header, dst.Bits(), All(dst), dstAlpha.header, dstAlpha.Bits(), &active, 128,
                        src.header, src.Bits(), All(src), srcAlpha.header, srcAlpha.Bits(), 128),
              S_OK);
    EXPECT_TRUE(active);
    // The expected value uses the shared scale factor and the same cut of 24 bits, so its rounding
    // follows that factor. int64_t keeps the sum of the two products from overflowing.
    const int64_t ts = MixScaleFactor(128);
    EXPECT_EQ(dst.At(1, 0), (200 * ts * 255 + 100 * 128 * 65536) >> 24);
    EXPECT_EQ(dstAlpha.At(1, 0), 128 + ((128 * 255) >> 8));
}

// The DIB stores blue, green, red, so byte 2 of a pixel is the red of RGB(255, 128, 0). Only pixel
// (0, 0) has alpha 0; the others take the fill at full strength.
TEST(MixPrimitives, FillsThroughAlpha) {
    Bitmap dst(3, 2, 24, 0), alpha(3, 2, 8, 255), grey(3, 2, 8, 10);
    alpha.At(0, 0) = 0;
    EXPECT_TRUE(FillColourThroughAlpha(dst.header, dst.Bits(), All(dst), RGB(255, 128, 0), alpha.header,
                                       alpha.Bits()));
    EXPECT_EQ(dst.At(1, 0, 2), 255); // red
    EXPECT_EQ(dst.At(1, 0, 1), 128);
    EXPECT_EQ(dst.At(1, 0, 0), 0);
    EXPECT_EQ(dst.At(0, 0, 2), 0); // alpha 0 keeps the destination
    EXPECT_TRUE(FillValueThroughAlpha(grey.header, grey.Bits(), All(grey), 200, alpha.header, alpha.Bits()));
    EXPECT_EQ(grey.At(2, 1), 200);
    // The value fill truncates: 10 * 255 * 257 = 655350 is just below 10 * 65536, so a grey of 10
    // becomes 9 even where alpha is 0.
    EXPECT_EQ(grey.At(0, 0), (10 * 255 * 257) >> 16);
    Bitmap other(2, 2, 8, 0);
    // The alpha plane has to match the filled rectangle; 2 x 2 for a 3 x 2 one is refused.
    EXPECT_FALSE(FillColourThroughAlpha(dst.header, dst.Bits(), All(dst), 0, other.header, other.Bits()));
}

TEST(VideoMixPrimitive, RefusalsLeaveTheDestinationAndTraceWhy) {
    modeltest::TraceLogCapture log;
    IWOXVideoFrame* dst = Frame(8, 6, 50);
    IWOXVideoFrame* src = Frame(8, 6, 150);
    EXPECT_EQ(VideoMixPrimitive(nullptr, src, 256, 1, nullptr, nullptr, nullptr), E_INVALIDARG);
    const RECT outside{20, 20, 30, 30};
    src->SetRect(&outside);
    // A content rectangle outside the 8 x 6 picture is not an error: the call returns S_FALSE with
    // a trace line, whereas a null destination gives E_INVALIDARG.
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 1, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_TRUE(log.Has("empty region of interest"));
    const RECT whole{0, 0, 8, 6};
    src->SetRect(&whole);
    IWOXVideoFrame* small = Frame(4, 6, 150);
    SampleInfo sample{};
    sample.si_Flags = SI_VIDEO;
    PlayListEntry object{};
    object.ple_Sample = &sample;
    object.ple_PictureFlags = GRAPHIC_WHITE_KEYING;
    const VideoMixContext context{&object, 0, 0, whole};
    // Keying needs both pictures to be of one size. The 4 x 6 source is refused with a trace line,
    // and the destination still holds 50 afterwards.
    EXPECT_EQ(VideoMixPrimitive(dst, small, 256, VIDEO_MIX_COLOUR_KEY, &context, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_TRUE(log.Has("needs a source of the dest's size"));
    EXPECT_EQ(GetDIBBits(dst->GetBitmapInfo())[0], 50);
    small->Release();
    src->Release();
    dst->Release();
}

TEST(VideoMixPrimitive, MixesAndMergesTheContentRectangles) {
    modeltest::TraceLogCapture log;
    IWOXVideoFrame* dst = Frame(8, 6, 50);
    IWOXVideoFrame* src = Frame(8, 6, 150);
    const RECT left{0, 0, 2, 2}, right{6, 4, 8, 6};
    dst->SetRect(&left);
    src->SetRect(&right);
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 7, nullptr, nullptr, nullptr), E_INVALIDARG); // no context
    const VideoMixContext context{nullptr, 0, 0, left};
    // With a context an unknown mix type still succeeds: it draws nothing and traces, yet the
    // destination's rectangle grows to the union of {0, 0, 2, 2} and {6, 4, 8, 6}, which is {0, 0,
    // 8, 6}.
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 7, &context, nullptr, nullptr), S_OK);
    EXPECT_TRUE(log.Has("invalid mix type"));
    RECT merged{};
    dst->GetRect(&merged);
    EXPECT_EQ(merged.left, 0);
    EXPECT_EQ(merged.bottom, 6);
    EXPECT_EQ(merged.right, 8);
    // Type 1 without mask and context copies the source's region (volume 256).
    EXPECT_EQ(VideoMixPrimitive(dst, src, 999, 1, nullptr, nullptr, nullptr), S_OK);
    BITMAPINFOHEADER* h = dst->GetBitmapInfo();
    // The picture is 6 rows high and bottom-up, so picture row 5 is stored first and needs no
    // stride in its offset. Row 0 stays at 50 because the copy follows the source's own rectangle,
    // not the merged one.
    EXPECT_EQ(GetDIBBits(h)[3 * 7], 150);              // picture row 5, column 7
    EXPECT_EQ(GetDIBBits(h)[GetDIBStride(h) * 5], 50); // picture row 0 untouched
    src->Release();
    dst->Release();
}

TEST(VideoMixPrimitive, ReliefOfAReadOnlySourceLeavesTheSource) {
    IWOXVideoFrame* dst = Frame(6, 4, 10);
    IWOXVideoFrame* src = Frame(6, 4, 100);
    ASSERT_EQ(src->SetFlags(src->GetFlags() | 0x1u), S_OK); // read-only
    SampleInfo sample{};
    sample.si_Flags = SI_VIDEO;
    PlayListEntry object{};
    object.ple_Sample = &sample;
    object.ple_PictureFlags = GRAPHIC_RELIEF;
    object.ple_VideoWords[VKW_RELIEF_SOURCE_SHIFT] = 2;
    const VideoMixContext context{&object, 0, 0, RECT{0, 0, 6, 4}};
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, VIDEO_MIX_RELIEF, &context, nullptr, nullptr), S_OK);
    BITMAPINFOHEADER* sh = src->GetBitmapInfo();
    // Runs over whole strides, here 20 bytes for 18 of pixels, so a write into the padding of the
    // read-only source would show as well.
    for (DWORD i = 0; i < GetDIBStride(sh) * 4; ++i)
        ASSERT_EQ(GetDIBBits(sh)[i], 100) << i;
    EXPECT_EQ(GetDIBBits(dst->GetBitmapInfo())[GetDIBStride(sh)], 10 + 25); // stored row 1 lit
    src->Release();
    dst->Release();
}

TEST(MixPrimitives, OtherFormatsAndRectanglesOutsideChangeNothing) {
    // Planar and 32-bit pictures have no 24-bit rows: every kernel refuses them untouched.
    for (DWORD compression : {FOURCC_YV12, FOURCC_I420, FOURCC_YUY2, DWORD{BI_RGB}}) {
        Bitmap dst(8, 4, 24, 9), src(8, 4, 24, 200), alpha(8, 4, 8, 255);
        // Only the header is changed; the bits remain those of a 24-bit picture. Rows of 32 bits
        // would need 32 bytes where 24 are allocated, so a kernel has to refuse from the header
        // before it touches a pixel. The FOURCC cases keep a bit count of 24, so checking the bit
        // count alone is not enough.
        BITMAPINFOHEADER odd = *src.header;
        odd.biCompression = compression;
        if (compression == BI_RGB)
            odd.biBitCount = 32;
        const RECT all = All(dst);
        EXPECT_FALSE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), all, &odd, src.Bits(), all, alpha.header,
                                             alpha.Bits(), 256, 256, false, false));
        EXPECT_FALSE(AlphaMix(dst.header, dst.Bits(), all, &odd, src.Bits(), all, alpha.header, alpha.Bits(),
                              256, true));
        // These two results are not looked at here, so the pixel check at the end of the loop has
        // to show that they wrote nothing.
        AddMix24(dst.header, dst.Bits(), &odd, src.Bits(), all);
        OverMix24(dst.header, dst.Bits(), &odd, src.Bits(), all, 256);
        BOOL active = FALSE;
        EXPECT_EQ(CrossFade(dst.header, dst.Bits(), all, nullptr, nullptr, &active, 128, &odd, src.Bits(),
                            all, nullptr, nullptr, 128),
                  E_FAIL);
        EXPECT_FALSE(FillColourThroughAlpha(&odd, src.Bits(), all, 0, alpha.header, alpha.Bits()));
        EXPECT_EQ(dst.At(7, 3), 9) << compression;
    }
    // Rectangles wholly outside either picture leave everything as it was.
    Bitmap dst(8, 4, 24, 9), src(8, 4, 24, 200), alpha(8, 4, 8, 255);
    // The inverted rectangle has right below left and bottom below top; it has to count as empty
    // rather than give negative widths to the loops.
    const RECT outside{20, 20, 30, 30}, inverted{6, 3, 2, 1};
    EXPECT_FALSE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), outside, src.header, src.Bits(), All(src),
                                         alpha.header, alpha.Bits(), 256, 256, false, false));
    EXPECT_FALSE(AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), All(dst), src.header, src.Bits(), inverted,
                                         alpha.header, alpha.Bits(), 256, 256, false, false));
    AddMix24Scaled(dst.header, dst.Bits(), src.header, src.Bits(), inverted, 100);
    EXPECT_FALSE(
        FillColourThroughAlpha(dst.header, dst.Bits(), outside, 0xFFFFFF, alpha.header, alpha.Bits()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(dst.At(x, y), 9) << x << "," << y;
}

// The state bits of the context choose between kernels for the same mix type, so each case pairs a
// type with a state and a volume. The object is the same plain video object throughout and has no
// picture flags set.
TEST(VideoMixPrimitive, DispatchesByMixTypeAndContext) {
    SsePaths off(false);
    SampleInfo sample{};
    sample.si_Flags = SI_VIDEO;
    PlayListEntry object{};
    object.ple_Sample = &sample;
    const RECT whole{0, 0, 8, 4};
    struct Case {
        int32_t type;
        uint32_t state;
        bool alpha; // the source carries an alpha plane of 64
        uint32_t volume;
        uint8_t want; // destination 100 under source 60
    };
    // With alpha 64 the add gives 100 + 15 = 115. The straight blend gives (60 * 64 + 100 * 191) /
    // 255 = 89.96, rounded to 90. The premultiplied one keeps 100 * 191 / 255 = 74 of the
    // destination, cut off, and adds the whole 60 for 134. The last case has no alpha and gives
    // 110, the whole source over half the destination.
    const Case cases[] = {
        {VIDEO_MIX_ADD, 0, false, 128, 100 + 30},
        {VIDEO_MIX_ADD, VMC_FULL_VOLUME_ADD, false, 128, 160},
        {VIDEO_MIX_ADD, 0, true, 256, 100 + 64 * 60 / 255},
        {VIDEO_MIX_ADD, VMC_PREMULTIPLIED, true, 128, 160},       // premultiplied: full volume, no mask
        {VIDEO_MIX_ALPHA, 0, true, 256, 90},                      // (60 K + 100 (2^24 - K) + 2^23) >> 24
        {VIDEO_MIX_ALPHA, VMC_PREMULTIPLIED, true, 256, 60 + 74}, // 60 + (100 J >> 24)
        {VIDEO_MIX_ALPHA, 0, false, 128, 60 + 50},
    };
    for (const Case& c : cases) {
        IWOXVideoFrame* dst = Frame(8, 4, 100);
        IWOXVideoFrame* src = Frame(8, 4, 60, c.alpha, 64);
        src->SetRect(&whole);
        const VideoMixContext context{&object, c.state, 0, whole};
        EXPECT_EQ(VideoMixPrimitive(dst, src, c.volume, c.type, &context, nullptr, nullptr), S_OK);
        EXPECT_EQ(GetDIBBits(dst->GetBitmapInfo())[5], c.want) << c.type << " " << c.state << " " << c.alpha;
        src->Release();
        dst->Release();
    }
    // An alpha source replaces the source's own alpha: its image is the mask.
    IWOXVideoFrame* dst = Frame(8, 4, 100);
    IWOXVideoFrame* src = Frame(8, 4, 60, true, 255);
    BITMAPINFOHEADER* clearMask = AllocDIB(8, 4, 8, 18);
    std::memset(GetDIBBits(clearMask), 0, GetDIBStride(clearMask) * 4);
    IWOXVideoFrame* mask = NewVideoFrame(clearMask, nullptr, 1.0, 8, true, 18);
    src->SetRect(&whole);
    // The source's own alpha of 255 would turn the pixel into 60. It stays at 100, so the zeros of
    // the mask were used in its place.
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, VIDEO_MIX_ALPHA, nullptr, nullptr, mask), S_OK);
    EXPECT_EQ(GetDIBBits(dst->GetBitmapInfo())[0], 100);
    mask->Release();
    src->Release();
    dst->Release();
}

namespace {

// The bytes depend on the seed alone, so a failing case repeats on the next run. The top byte of
// the state is taken because the low bits of such a generator repeat quickly; the lowest one
// merely alternates.
void FillRandom(BYTE* bytes, size_t count, uint32_t seed) {
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = BYTE(seed >> 24);
    }
}

// Counts the padding too: a frame 37 wide and 11 high has rows of 111 bytes stored in 112, so 1232
// bytes. The height has to be positive.
size_t PictureBytes(IWOXVideoFrame* f) {
    return size_t(GetDIBStride(f->GetBitmapInfo())) * size_t(f->GetBitmapInfo()->biHeight);
}

} // namespace

TEST(VideoMixPrimitive, MixOnCopyEqualsCopyThenMix) {
    // The mix written into a fresh frame while reading the shared one below gives every byte
    // (row padding included) that copying and mixing in place gives, for rectangles inside,
    // touching each edge, partly outside, one pixel, and the whole frame; with alpha planes
    // holding runs of 0 and 255 and mixed values, and opaque layers.
    struct Placement {
        const char* name;
        RECT rect;
    };
    // Width 37 leaves a padding byte in each row, and width 64 leaves none, which is what the
    // vector path for whole rows needs.
    for (const SIZE size : {SIZE{37, 11}, SIZE{64, 9}}) {
        const LONG w = size.cx, h = size.cy;
        const Placement placements[] = {
            {"inside", {5, 2, 20, 8}},
            {"left edge", {0, 3, 9, 7}},
            {"right edge", {w - 9, 1, w, 6}},
            {"top edge", {4, 0, 30, 5}},
            {"bottom edge", {3, 6, 25, h}},
            {"out top left", {-5, -3, 10, 4}},
            {"out bottom right", {w - 3, h - 2, w + 10, h + 5}},
            {"one pixel", {7, 4, 8, 5}},
            {"whole", {0, 0, w, h}},
        };
        for (const bool sse : {false, true}) {
            SsePaths paths(sse);
            for (const Placement& p : placements)
                for (const bool alpha : {false, true})
                    for (const uint32_t volume : {256u, 128u}) {
                        SCOPED_TRACE(testing::Message()
                                     << w << "x" << h << " " << p.name << (alpha ? " alpha" : "")
                                     << " volume " << volume << (sse ? " sse" : ""));
                        IWOXVideoFrame* under = Frame(w, h, 0);
                        IWOXVideoFrame* src = Frame(w, h, 0, alpha);
                        FillRandom(under->GetBits(), PictureBytes(under), 1);
                        FillRandom(src->GetBits(), PictureBytes(src), 2);
                        if (alpha) {
                            BYTE* a = src->GetAlphaBits();
                            const int64_t stride = GetDIBStride(src->GetAlphaBitmapInfo());
                            FillRandom(a, size_t(stride * h), 3);
                            for (int y = 0; y < h; ++y)
                                for (int x = 0; x < w; ++x) {
                                    // Makes runs of five equal pixels that shift by one run per
                                    // row: row 0 starts with five of 0, then five of 255, then
                                    // five random ones, and row 1 starts with 255. The blend so
                                    // meets clear, opaque and mixed pixels next to each other.
                                    const int run = (x / 5 + y) % 3;
                                    if (run < 2)
                                        a[stride * y + x] = run == 0 ? 0 : 255;
                                }
                        }
                        src->SetRect(&p.rect);
                        const VideoMixContext context{nullptr, 0, 0, p.rect};
                        // Taken before any mix: it seeds the reference frame and later proves that
                        // the shared frame underneath was only read.
                        const std::vector<BYTE> below(under->GetBits(),
                                                      under->GetBits() + PictureBytes(under));
                        IWOXVideoFrame* want = Frame(w, h, 0);
                        std::memcpy(want->GetBits(), below.data(), below.size());
                        ASSERT_TRUE(SUCCEEDED(VideoMixPrimitive(want, src, volume, VIDEO_MIX_ALPHA, &context,
                                                                nullptr, nullptr)));
                        // The fill of 0xA5 makes gaps visible: after S_OK every byte has to equal
                        // the reference, after S_FALSE every byte has to be 0xA5 still, so the
                        // caller can fall back to copying and mixing.
                        IWOXVideoFrame* target = Frame(w, h, 0xA5);
                        const HRESULT hr =
                            VideoMixPrimitiveOnCopy(target, under, src, volume, VIDEO_MIX_ALPHA, &context);
                        const std::vector<BYTE> got(target->GetBits(),
                                                    target->GetBits() + PictureBytes(target));
                        // SimdPixel's whole-row blend and the opaque layer at part strength
                        // stay with the copy and the mix in place.
                        const bool wholeRows = p.rect.left <= 0 && p.rect.right >= w && w % 4 == 0;
                        // With SSE and alpha, the "whole" placement is declined at width 64 but
                        // taken at 37, where the padded rows rule out the vector path. Without
                        // alpha the volume alone decides: 256 is taken and 128 declined.
                        const bool expected = alpha ? !(sse && wholeRows) : volume == 256;
                        EXPECT_EQ(hr, expected ? S_OK : S_FALSE);
                        if (hr == S_OK)
                            EXPECT_EQ(got, std::vector<BYTE>(want->GetBits(),
                                                             want->GetBits() + PictureBytes(want)));
                        else
                            EXPECT_EQ(got, std::vector<BYTE>(got.size(), 0xA5));
                        EXPECT_EQ(std::vector<BYTE>(under->GetBits(), under->GetBits() + below.size()),
                                  below);
                        target->Release();
                        want->Release();
                        src->Release();
                        under->Release();
                    }
        }
    }
    // Premultiplied blends, other mix types and frames of another size stay with the mix in place.
    IWOXVideoFrame* under = Frame(8, 4, 10);
    IWOXVideoFrame* src = Frame(8, 4, 100, true, 128);
    IWOXVideoFrame* target = Frame(8, 4, 0xA5);
    IWOXVideoFrame* small = Frame(4, 4, 0xA5);
    const RECT whole{0, 0, 8, 4};
    const VideoMixContext premultiplied{nullptr, VMC_PREMULTIPLIED, 0, whole}, plain{nullptr, 0, 0, whole};
    EXPECT_EQ(VideoMixPrimitiveOnCopy(target, under, src, 256, VIDEO_MIX_ALPHA, &premultiplied), S_FALSE);
    EXPECT_EQ(VideoMixPrimitiveOnCopy(target, under, src, 256, VIDEO_MIX_ADD, &plain), S_FALSE);
    EXPECT_EQ(VideoMixPrimitiveOnCopy(small, under, src, 256, VIDEO_MIX_ALPHA, &plain), S_FALSE);
    // A missing target is declined with S_FALSE like the other cases, not with the E_INVALIDARG
    // that VideoMixPrimitive gives for a null destination.
    EXPECT_EQ(VideoMixPrimitiveOnCopy(nullptr, under, src, 256, VIDEO_MIX_ALPHA, &plain), S_FALSE);
    EXPECT_EQ(target->GetBits()[0], 0xA5);
    small->Release();
    target->Release();
    src->Release();
    under->Release();
}
