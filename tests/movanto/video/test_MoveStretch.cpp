// Moves, stretches, turns, quarter turns, mirrors and perspective warps of pictures, against
// ffmpeg's filters and opencv on ffmpeg's test pictures, and the flag word's choice of way.
#include "video/MoveStretch.h"
#include "video/PerspectiveWarp.h"
#include "video/QuarterTurns.h"
#include "video/SmoothMoves.h"

#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "imaging/RuviIpl.h"
#include "model/EffectParams.h"
#include "model/PlayListEntry.h"
#include "video/Video1.h"
#include "video/VideoEngineFrames.h"
#include "video/VideoFrameAllocator.h"

#include "../model/TraceLogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A bottom-up bitmap of 24 or 8 bits with its own header.
struct TPicture {
    BITMAPINFOHEADER header{};
    Bytes bits;
    TPicture(int width, int height, int bitCount, BYTE fill = 0) {
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitCount);
        header.biCompression = BI_RGB;
        bits.assign(size_t(Stride()) * height, fill);
    }
    int Stride() const { return (header.biWidth * header.biBitCount + 31) / 32 * 4; }
    int Bpp() const { return header.biBitCount / 8; }
    BYTE* Row(int y) { return bits.data() + size_t(header.biHeight - 1 - y) * Stride(); } // y from the top
    // Top-down rows of width x bpp bytes.
    Bytes TopDown() {
        Bytes out;
        for (int y = 0; y < header.biHeight; ++y)
            out.insert(out.end(), Row(y), Row(y) + header.biWidth * Bpp());
        return out;
    }
    void SetTopDown(const Bytes& rows) {
        const size_t line = size_t(header.biWidth) * Bpp();
        for (int y = 0; y < header.biHeight; ++y)
            std::memcpy(Row(y), rows.data() + y * line, line);
    }
};

void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool HaveTools() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") == 0 &&
           testsupport::RunCommand("/usr/bin/python3 -c 'import cv2, numpy' >/dev/null 2>&1") == 0;
}

std::string Size(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// One frame of an ffmpeg source ("testsrc2", "gradients") as top-down rows of the format.
Bytes Source(const testsupport::ScopedTempDir& dir, const std::string& source, int w, int h,
             const char* format = "bgr24") {
    const std::string out = dir.file("source.raw");
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i " + source +
                            (source.find('=') == std::string::npos ? "=s=" : ":s=") + Size(w, h) +
                            ":r=25 -frames:v 1 -pix_fmt " + format + " -f rawvideo " + out;
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    return ReadBytes(out);
}

// The raw top-down picture through an ffmpeg filter graph.
Bytes Filter(const testsupport::ScopedTempDir& dir, const Bytes& in, int w, int h, const std::string& graph,
             const char* format = "bgr24") {
    WriteBytes(dir.file("in.raw"), in);
    const std::string cmd = std::string("ffmpeg -loglevel error -y -f rawvideo -pix_fmt ") + format + " -s " +
                            Size(w, h) + " -i " + dir.file("in.raw") + " -vf \"" + graph + "\" -pix_fmt " + format +
                            " -f rawvideo " + dir.file("out.raw");
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    return ReadBytes(dir.file("out.raw"));
}

std::string Check() {
    return std::string("/usr/bin/python3 ") + MOVANTO_SOURCE_DIR + "/tests/movanto/video/warp_check.py";
}

} // namespace

TEST(QuarterTurns, EqualFfmpegTransposeByteForByte) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    constexpr int W = 98, H = 54; // rows padded in both directions
    struct TCase {
        uint32_t turn;
        const char* graph;
    };
    const TCase cases[] = {{1, "transpose=1"}, {2, "hflip,vflip"}, {3, "transpose=2"}};
    for (const char* format : {"bgr24", "gray"}) {
        const int bpp = std::string(format) == "gray" ? 1 : 3;
        const Bytes rows = Source(dir, "testsrc2", W, H, format);
        TPicture picture(W, H, 8 * bpp);
        picture.SetTopDown(rows);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(format) + " " + c.graph);
            BITMAPINFOHEADER* turned = CreateQuarterTurnedDIB(&picture.header, picture.bits.data(), c.turn);
            ASSERT_NE(turned, nullptr);
            const int tw = turned->biWidth, th = turned->biHeight;
            EXPECT_EQ(tw, c.turn == 2 ? W : H);
            TPicture mine(tw, th, 8 * bpp);
            std::memcpy(mine.bits.data(), GetDIBBits(turned), mine.bits.size());
            FreeDIB(turned, 17);
            EXPECT_EQ(mine.TopDown(), Filter(dir, rows, W, H, c.graph, format));
        }
    }
}

TEST(QuarterTurns, RegionRulesAndRoundTrip) {
    TPicture picture(7, 5, 24);
    for (size_t i = 0; i < picture.bits.size(); ++i)
        picture.bits[i] = BYTE(i * 37);
    const RECT all{0, 0, 7, 5};
    TPicture turned(5, 7, 24), back(7, 5, 24);
    ASSERT_TRUE(QuarterTurnRegion(&turned.header, turned.bits.data(), &picture.header, picture.bits.data(), &all, 1));
    const RECT turnedAll{0, 0, 5, 7};
    ASSERT_TRUE(QuarterTurnRegion(&back.header, back.bits.data(), &turned.header, turned.bits.data(), &turnedAll, 3));
    EXPECT_EQ(back.TopDown(), picture.TopDown());
    TPicture grey(7, 5, 8);
    const RECT empty{2, 1, 2, 4}, outside{0, 0, 8, 5};
    EXPECT_FALSE(QuarterTurnRegion(&grey.header, grey.bits.data(), &picture.header, picture.bits.data(), &all, 1));
    EXPECT_FALSE(QuarterTurnRegion(&turned.header, turned.bits.data(), &picture.header, picture.bits.data(), &empty, 1));
    EXPECT_FALSE(QuarterTurnRegion(&turned.header, turned.bits.data(), &picture.header, picture.bits.data(), &outside, 2));
    EXPECT_FALSE(QuarterTurnRegion(&turned.header, turned.bits.data(), &picture.header, picture.bits.data(), &all, 0));
    // The destination too small for the turned region.
    TPicture small(4, 7, 24);
    EXPECT_FALSE(QuarterTurnRegion(&small.header, small.bits.data(), &picture.header, picture.bits.data(), &all, 1));
}

TEST(MirrorSymFX, EqualFfmpegFlipsAndMirrorGraph) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    constexpr int W = 98, H = 54;
    const Bytes rows = Source(dir, "testsrc2", W, H);
    struct TCase {
        std::vector<EffectParamId> ids;
        const char* graph;
    };
    const TCase cases[] = {
        {{FX_MIRROR_VERT}, "vflip"},
        {{FX_MIRROR_HORIZ}, "hflip"},
        {{FX_SYM_HORIZ}, "crop=iw/2:ih:0:0,split[l][r];[r]hflip[f];[l][f]hstack"},
        {{FX_MIRROR_VERT, FX_MIRROR_HORIZ}, "vflip,hflip"},
    };
    // The alpha plane goes the same way (an ffmpeg grey picture stands for it).
    const Bytes greys = Source(dir, "testsrc2", W, H, "gray");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.graph);
        PlayListEntry object{};
        for (const EffectParamId id : c.ids)
            object.ple_FXActive.AtomicSetBit(id);
        TPicture picture(W, H, 24), alpha(W, H, 8);
        picture.SetTopDown(rows);
        alpha.SetTopDown(greys);
        DoMirrorSymFX(&picture.header, picture.bits.data(), &alpha.header, alpha.bits.data(), &object, nullptr,
                      CEffFlags(), 8, 0);
        EXPECT_EQ(picture.TopDown(), Filter(dir, rows, W, H, c.graph));
        EXPECT_EQ(alpha.TopDown(), Filter(dir, greys, W, H, c.graph, "gray"));
    }
    // Both symmetries are the four-fold one; a skipped id is not computed.
    PlayListEntry both{}, four{};
    both.ple_FXActive.AtomicSetBit(FX_SYM_VERT);
    both.ple_FXActive.AtomicSetBit(FX_SYM_HORIZ);
    four.ple_FXActive.AtomicSetBit(FX_SYM_BOTH);
    TPicture a(W, H, 24), b(W, H, 24), skipped(W, H, 24);
    a.SetTopDown(rows);
    b.SetTopDown(rows);
    skipped.SetTopDown(rows);
    DoMirrorSymFX(&a.header, a.bits.data(), nullptr, nullptr, &both, nullptr, CEffFlags(), 0, 0);
    DoMirrorSymFX(&b.header, b.bits.data(), nullptr, nullptr, &four, nullptr, CEffFlags(), 0, 0);
    EXPECT_EQ(a.bits, b.bits);
    DoMirrorSymFX(&skipped.header, skipped.bits.data(), nullptr, nullptr, &four, nullptr,
                  CEffFlags::FromFlagNumber(FX_SYM_BOTH), 0, 0);
    EXPECT_EQ(skipped.TopDown(), rows);
    // An odd height keeps the middle line under the vertical mirror; one pixel wide stays as is.
    PlayListEntry flips{};
    flips.ple_FXActive.AtomicSetBit(FX_MIRROR_VERT);
    flips.ple_FXActive.AtomicSetBit(FX_MIRROR_HORIZ);
    TPicture odd(1, 5, 24);
    for (int y = 0; y < 5; ++y)
        odd.Row(y)[0] = BYTE(y);
    DoMirrorSymFX(&odd.header, odd.bits.data(), nullptr, nullptr, &flips, nullptr, CEffFlags(), 0, 0);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(odd.Row(y)[0], 4 - y);
}

TEST(SmoothMoves, QuarterStepsEqualOpencvTranslation) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    constexpr int w = 120, h = 64, W = 200, H = 120;
    const Bytes rows = Source(dir, "gradients=seed=5", w, h);
    const Bytes back = Source(dir, "testsrc2", W, H);
    WriteBytes(dir.file("src.raw"), rows);
    WriteBytes(dir.file("bg.raw"), back);
    TPicture source(w, h, 24);
    source.SetTopDown(rows);
    const RECT region{0, 0, w, h};
    for (const bool vertical : {false, true})
        for (const double fraction : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(std::to_string(vertical) + " " + std::to_string(fraction));
            TPicture dst(W, H, 24);
            dst.SetTopDown(back);
            const double dx = vertical ? 31 : 31 + fraction, dy = vertical ? 17 + fraction : 17;
            const HRESULT hr =
                vertical ? SmoothMoveRGBVert(&dst.header, dst.bits.data(), 31, dy, &source.header, source.bits.data(),
                                             &region)
                         : SmoothMoveRGBHoriz(&dst.header, dst.bits.data(), dx, 17, &source.header,
                                              source.bits.data(), &region);
            EXPECT_EQ(hr, S_OK);
            WriteBytes(dir.file("ours.raw"), dst.TopDown());
            const std::string cmd = Check() + " shift " + dir.file("src.raw") + " " + std::to_string(w) + " " +
                                    std::to_string(h) + " " + dir.file("ours.raw") + " " + dir.file("bg.raw") + " " +
                                    std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(dx) + " " +
                                    std::to_string(dy);
            std::string out;
            EXPECT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd << "\n" << out;
        std::cout << out;
        }
}

TEST(SmoothMoves, EdgeRules) {
    TPicture src(4, 2, 24), dst(10, 4, 24, 100);
    for (size_t i = 0; i < src.bits.size(); ++i)
        src.bits[i] = 200;
    const RECT region{0, 0, 4, 2};
    struct TCase {
        double x;
        HRESULT result;
    };
    for (const TCase& c : {TCase{10.0, SMOOTHMOVE_E_WHOLE_PIXEL}, TCase{2.99999, SMOOTHMOVE_E_WHOLE_PIXEL},
                           TCase{std::nan(""), E_INVALIDARG}, TCase{100.5, S_OK}})
        EXPECT_EQ(SmoothMoveRGBHoriz(&dst.header, dst.bits.data(), c.x, 1, &src.header, src.bits.data(), &region),
                  c.result)
            << c.x;
    EXPECT_EQ(SmoothMoveRGBHoriz(nullptr, dst.bits.data(), 1.5, 1, &src.header, src.bits.data(), &region), E_INVALIDARG);
    // A region at the source's left edge moved by a half: the first column mixes with the
    // destination's own ((a * 128 + b * 128) >> 8); the last one likewise past the right edge.
    ASSERT_EQ(SmoothMoveRGBHoriz(&dst.header, dst.bits.data(), 2.5, 1, &src.header, src.bits.data(), &region), S_OK);
    EXPECT_EQ(dst.Row(1)[3 * 2], (200 * 128 + 100 * 128) >> 8);
    EXPECT_EQ(dst.Row(1)[3 * 3], 200);
    EXPECT_EQ(dst.Row(1)[3 * 6], (200 * 128 + 100 * 128) >> 8);
    EXPECT_EQ(dst.Row(1)[3 * 7], 100);
    // x = -0.5 clips the first position and writes the rest.
    TPicture clipped(10, 4, 24, 100);
    ASSERT_EQ(SmoothMoveRGBHoriz(&clipped.header, clipped.bits.data(), -0.5, 0, &src.header, src.bits.data(), &region),
              S_OK);
    EXPECT_EQ(clipped.Row(0)[0], 200);
    EXPECT_EQ(clipped.Row(0)[3 * 3], (200 * 128 + 100 * 128) >> 8);
    // Alpha on the destination only: colours moved, the plane untouched.
    TPicture alpha(10, 4, 8, 9);
    EXPECT_EQ(SmoothMoveBitmapHoriz(&dst.header, dst.bits.data(), &alpha.header, alpha.bits.data(), 1.25, 0,
                                    &src.header, src.bits.data(), nullptr, nullptr, &region),
              S_OK);
    EXPECT_TRUE(std::all_of(alpha.bits.begin(), alpha.bits.end(), [](BYTE b) { return b == 9; }));
    // Both planes: the alpha written too, colours premultiplied.
    TPicture srcAlpha(4, 2, 8, 255);
    EXPECT_EQ(SmoothMoveBitmapHoriz(&dst.header, dst.bits.data(), &alpha.header, alpha.bits.data(), 1.25, 0,
                                    &src.header, src.bits.data(), &srcAlpha.header, srcAlpha.bits.data(), &region),
              SMOOTHMOVE_S_ALPHA);
    EXPECT_EQ(alpha.Row(0)[3], 255);
}

TEST(MoveStretchFrameBuffers, FlagWordChoosesTheWay) {
    TPicture src(200, 100, 24, 80), srcAlpha(200, 100, 8, 255);
    const RECT srcRect{0, 0, 200, 100};
    const DRECT moved{10.5, 20.0, 210.5, 120.0};
    const RECT whole{10, 20, 210, 120};
    struct TCase {
        uint32_t in, out;
    };
    // The sub-pixel move keeps the word (or adds bit 31 when the plain form wrote alpha); a size
    // animation with only the sub-pixel bit moves on to the affine warp, for good.
    for (const TCase& c : {TCase{0x204, 0x80000204}, TCase{0x80000204, 0x80000204}, TCase{0x206, 0x106},
                           TCase{0x100, 0x100}, TCase{0x0, 0x0}, TCase{0x400, 0x400}}) {
        SCOPED_TRACE(c.in);
        TPicture dst(320, 200, 24), dstAlpha(320, 200, 8);
        uint32_t flags = c.in;
        MoveStretchFrameBuffers(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(), &whole, &moved,
                                &src.header, src.bits.data(), &srcAlpha.header, srcAlpha.bits.data(), &srcRect,
                                &flags);
        EXPECT_EQ(flags, c.out);
        // Inside, every way draws the picture (the plain smooth form premultiplies: 80 * 255 / 256).
        EXPECT_NEAR(dst.Row(60)[3 * 100], 80, 1);
        EXPECT_EQ(dstAlpha.Row(60)[100], 255);
    }
    // The high-quality way without a source alpha puts the rectangle's coverage into the plane.
    TPicture dst(320, 200, 24), dstAlpha(320, 200, 8);
    uint32_t flags = 0x400;
    MoveStretchFrameBuffers(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(), &whole, &moved,
                            &src.header, src.bits.data(), nullptr, nullptr, &srcRect, &flags);
    EXPECT_EQ(dstAlpha.Row(60)[100], 255);
    EXPECT_EQ(dstAlpha.Row(60)[10], 128);
    EXPECT_EQ(dstAlpha.Row(60)[210], 128);
    EXPECT_EQ(dstAlpha.Row(60)[5], 0);
    // A source wider than 8191 pixels skips the affine warp: the plain stretch draws it.
    TPicture wide(9000, 2, 24, 50);
    const RECT wideRect{0, 0, 9000, 2};
    const DRECT into{0, 0, 300, 2};
    const RECT intoWhole{0, 0, 300, 2};
    TPicture narrow(320, 4, 24);
    flags = 0x100;
    MoveStretchFrameBuffers(&narrow.header, narrow.bits.data(), nullptr, nullptr, &intoWhole, &into, &wide.header,
                            wide.bits.data(), nullptr, nullptr, &wideRect, &flags);
    EXPECT_EQ(narrow.Row(1)[3 * 150], 50);
    EXPECT_EQ(flags, 0x100u);
    // A rectangle over the whole 32-bit range is clipped to the picture (the nearest stretch
    // once stepped to the row before the source there).
    TPicture tiny(22, 22, 24, 9), out(10, 1, 24);
    const RECT tinyRect{0, 0, 22, 22};
    const RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const DRECT hugeD{-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0};
    flags = 0;
    MoveStretchFrameBuffers(&out.header, out.bits.data(), nullptr, nullptr, &huge, &hugeD, &tiny.header,
                            tiny.bits.data(), nullptr, nullptr, &tinyRect, &flags);
    EXPECT_EQ(out.Row(0)[0], 9);
}

TEST(MoveStretchFrameBuffers, DrawingOverAFillGivesTheBytesOfFillingFirst) {
    // The fill around an upright object is left to the move/stretch, which skips the pixels its
    // warp is sure to overwrite. The bytes must be those of filling first and drawing after, for
    // every way of drawing, placements inside, across each edge, over the whole picture, a few
    // pixels small or not finite, fill areas of the placement, the whole picture, some of it or
    // beside it, with alpha planes or without, sources the warp refuses (one pixel wide), and
    // pictures with padding between rows (whose padding bytes stay those of one fill).
    struct TCase {
        DRECT at;
        uint32_t flags;
        int area; // 0 the placement's pixels, 1 the whole picture, 2 some of it, 3 beside it
        bool alpha;
    };
    const double nan = std::nan("");
    const TCase cases[] = {{{10.3, 7.6, 61.8, 40.2}, 0x100, 0, false},  {{-12.5, 3.25, 30.5, 44.0}, 0x100, 0, true},
                           {{50.7, -9.1, 120.2, 30.3}, 0x100, 1, false}, {{-5.5, -5.5, 110.5, 70.5}, 0x100, 0, false},
                           {{20.0, 10.0, 57.0, 33.0}, 0x100, 2, true},   {{40.2, 30.6, 41.9, 32.1}, 0x100, 0, false},
                           {{10.3, 7.6, 61.8, 40.2}, 0x000, 0, false},   {{10.3, 7.6, 61.8, 40.2}, 0x400, 0, true},
                           {{10.3, 7.0, 47.3, 30.0}, 0x204, 0, false},   {{15.1, 12.9, 80.4, 50.5}, 0x106, 3, false},
                           {{nan, 7.6, 61.8, 40.2}, 0x100, 1, false},    {{70.4, 40.4, 96.6, 60.6}, 0x100, 0, true}};
    TPicture src(37, 23, 24), srcAlpha(37, 23, 8), line(1, 23, 24, 99);
    for (size_t i = 0; i < src.bits.size(); ++i)
        src.bits[i] = BYTE(i * 131 + (i >> 5) * 7);
    for (size_t i = 0; i < srcAlpha.bits.size(); ++i)
        srcAlpha.bits[i] = BYTE(i * 29);
    const COLORREF colour = 0x123456;
    for (const int width : {96, 97})
    for (const bool oneColumn : {false, true})
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.left << "," << c.at.top << " " << c.at.right << "," << c.at.bottom
                                        << " flags " << c.flags << (oneColumn ? " one column" : "") << " width "
                                        << width);
        TPicture& from = oneColumn ? line : src;
        const RECT fromRect{0, 0, from.header.biWidth, 23};
        RECT whole{};
        if (std::isfinite(c.at.left))
            whole = RECT{LONG(std::floor(c.at.left)), LONG(std::floor(c.at.top)), LONG(std::ceil(c.at.right)),
                         LONG(std::ceil(c.at.bottom))};
        const RECT areas[] = {{std::max<LONG>(whole.left, 0), std::max<LONG>(whole.top, 0),
                               std::min<LONG>(whole.right, width), std::min<LONG>(whole.bottom, 61)},
                              {0, 0, width, 61},
                              {25, 15, 45, 50},
                              {80, 0, width, 20}};
        const RECT* area = c.area == 1 ? nullptr : &areas[c.area];
        TPicture first(width, 61, 24), over(width, 61, 24), firstAlpha(width, 61, 8), overAlpha(width, 61, 8);
        for (size_t i = 0; i < first.bits.size(); ++i)
            first.bits[i] = over.bits[i] = BYTE(i * 17 + 3);
        for (size_t i = 0; i < firstAlpha.bits.size(); ++i)
            firstAlpha.bits[i] = overAlpha.bits[i] = BYTE(i * 5);
        BITMAPINFOHEADER* sa = c.alpha ? &srcAlpha.header : nullptr;
        BYTE* sab = c.alpha && !oneColumn ? srcAlpha.bits.data() : nullptr;
        uint32_t flagsFirst = c.flags, flagsOver = c.flags;
        FillBitmapColorRef(&first.header, first.bits.data(), colour, area);
        MoveStretchFrameBuffers(&first.header, first.bits.data(), &firstAlpha.header, firstAlpha.bits.data(), &whole,
                                &c.at, &from.header, from.bits.data(), sa, sab, &fromRect, &flagsFirst);
        MoveStretchFrameBuffersOverFill(&over.header, over.bits.data(), &overAlpha.header, overAlpha.bits.data(),
                                        &whole, &c.at, &from.header, from.bits.data(), sa, sab, &fromRect, &flagsOver,
                                        colour, area);
        EXPECT_EQ(flagsOver, flagsFirst);
        ASSERT_EQ(over.bits, first.bits);
        ASSERT_EQ(overAlpha.bits, firstAlpha.bits);
    }
}

TEST(TurnedDrawing, HighQualityTurnsOverAFillGiveTheBytesOfFillingFirst) {
    // The high-quality turn leaves the fill around the object to its scaler, which skips the
    // pixels it covers whole. The bytes must be those of filling first: turned by a fraction, a
    // quarter or not at all, across the picture's edges, with an alpha plane (the scaler then
    // copies its rows, and the coverage goes over the alpha plane's zeros) or without (it mixes
    // the edge pixels over the fill), fill areas of the placement, the whole picture or beside
    // it, and pictures with padding between rows.
    struct TCase {
        DRECT at;
        double degrees;
        int area; // 0 the placement's bounds, 1 the whole picture, 2 beside it
        bool alpha;
    };
    const TCase cases[] = {{{20.3, 10.6, 70.8, 44.2}, 17, 0, true},   {{20.3, 10.6, 70.8, 44.2}, 17, 0, false},
                           {{-15.5, 5.25, 40.5, 50.0}, -31, 1, true}, {{10.0, 8.0, 50.0, 38.0}, 90, 0, false},
                           {{12.7, 9.1, 60.2, 40.3}, 0, 0, true},     {{60.4, 30.4, 110.6, 75.6}, 200, 0, true},
                           {{20.3, 10.6, 70.8, 44.2}, 17, 2, false}};
    TPicture src(41, 27, 24);
    for (size_t i = 0; i < src.bits.size(); ++i)
        src.bits[i] = BYTE(i * 131 + (i >> 5) * 7);
    const RECT srcRect{0, 0, 41, 27};
    const COLORREF colour = 0x203040;
    for (const int width : {96, 97})
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees at " << c.at.left << "," << c.at.top << " width "
                                        << width << (c.alpha ? " alpha" : ""));
        const RECT areas[] = {{std::max<LONG>(LONG(c.at.left) - 10, 0), std::max<LONG>(LONG(c.at.top) - 10, 0),
                               std::min<LONG>(LONG(c.at.right) + 10, width), std::min<LONG>(LONG(c.at.bottom) + 10, 61)},
                              {0, 0, width, 61},
                              {0, 0, 15, 61}};
        const RECT* area = c.area == 1 ? nullptr : &areas[c.area];
        TPicture first(width, 61, 24), over(width, 61, 24), firstAlpha(width, 61, 8), overAlpha(width, 61, 8);
        for (size_t i = 0; i < first.bits.size(); ++i)
            first.bits[i] = over.bits[i] = BYTE(i * 17 + 3);
        for (size_t i = 0; i < firstAlpha.bits.size(); ++i)
            firstAlpha.bits[i] = overAlpha.bits[i] = BYTE(i * 5 + 1);
        // With an area, the alpha plane's zeros there go with the drawing too.
        const bool clearAlpha = c.alpha && area;
        if (clearAlpha)
            FillBitmapBytes(&firstAlpha.header, firstAlpha.bits.data(), 0, area);
        BITMAPINFOHEADER* fa = c.alpha ? &firstAlpha.header : nullptr;
        BITMAPINFOHEADER* oa = c.alpha ? &overAlpha.header : nullptr;
        const double angle = c.degrees * M_PI / 180;
        uint32_t flagsFirst = 0x400, flagsOver = 0x400;
        FillBitmapColorRef(&first.header, first.bits.data(), colour, area);
        MoveStretchRotateBuffers_HQ(&first.header, first.bits.data(), fa, firstAlpha.bits.data(), &src.header,
                                    src.bits.data(), nullptr, nullptr, 16.0 / 9.0, &c.at, &srcRect, &flagsFirst, angle,
                                    0);
        MoveStretchRotateBuffersOverFill_HQ(&over.header, over.bits.data(), oa, overAlpha.bits.data(), &src.header,
                                            src.bits.data(), nullptr, nullptr, 16.0 / 9.0, &c.at, &srcRect, &flagsOver,
                                            angle, 0, colour, area, clearAlpha);
        EXPECT_EQ(flagsOver, flagsFirst);
        ASSERT_EQ(over.bits, first.bits);
        ASSERT_EQ(overAlpha.bits, firstAlpha.bits);
    }
}

TEST(TurnedDrawing, AffineAndHighQualityAt17DegreesAgainstFfmpegRotate) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    constexpr int W = 320, H = 180;
    const Bytes rows = Source(dir, "testsrc2", W, H);
    WriteBytes(dir.file("src.raw"), rows);
    TPicture src(W, H, 24);
    src.SetTopDown(rows);
    const RECT srcRect{0, 0, W, H};
    const DRECT rect{0, 0, W, H};
    const double angle = 17.0 * std::acos(-1.0) / 180.0;
    for (const uint32_t way : {0u, 0x400u}) {
        SCOPED_TRACE(way);
        TPicture dst(W, H, 24);
        uint32_t flags = way;
        RECT visible{};
        MoveStretchRotateBuffers(&dst.header, dst.bits.data(), nullptr, nullptr, &src.header, src.bits.data(), nullptr,
                                 nullptr, double(W) / H, &rect, &srcRect, &flags, angle, &visible, 0);
        WriteBytes(dir.file("ours.raw"), dst.TopDown());
        const std::string cmd = Check() + " rotate " + dir.file("src.raw") + " " + std::to_string(W) + " " +
                                std::to_string(H) + " " + dir.file("ours.raw") + " 17";
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd << "\n" << out;
        std::cout << out;
        EXPECT_EQ(visible.left, 0);
        EXPECT_EQ(visible.right, W);
    }
}

TEST(TurnedDrawing, HighQualityScratchAndQuarterTurns) {
    TPicture src(64, 36, 24), srcAlpha(64, 36, 8, 255);
    for (size_t i = 0; i < src.bits.size(); ++i)
        src.bits[i] = BYTE(i % 251);
    const RECT srcRect{0, 0, 64, 36};
    const double pi = std::acos(-1.0);
    // A half turn with the quarter-turn copies equals the exact 180 degree copy.
    TPicture dst(64, 36, 24), dstAlpha(64, 36, 8), exact(64, 36, 24);
    uint32_t flags = 0x400;
    const DRECT rect{0, 0, 64, 36};
    ASSERT_EQ(MoveStretchRotateBuffers_HQ(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(),
                                          &src.header, src.bits.data(), &srcAlpha.header, srcAlpha.bits.data(),
                                          64.0 / 36, &rect, &srcRect, &flags, pi, -1),
              S_OK);
    ASSERT_TRUE(QuarterTurnRegion(&exact.header, exact.bits.data(), &src.header, src.bits.data(), &srcRect, 2));
    EXPECT_EQ(dst.bits, exact.bits);
    EXPECT_TRUE(std::all_of(dstAlpha.bits.begin(), dstAlpha.bits.end(), [](BYTE b) { return b == 255; }));
    // Odd sizes: the scratch is rounded up to even sides, and only the turned picture is drawn
    // (not the padding row and column), so the half turn is still the exact copy.
    {
        TPicture odd(63, 35, 24), out(63, 35, 24), copy(63, 35, 24);
        for (size_t i = 0; i < odd.bits.size(); ++i)
            odd.bits[i] = BYTE(i % 249);
        const RECT oddRect{0, 0, 63, 35};
        const DRECT oddD{0, 0, 63, 35};
        uint32_t f = 0x400;
        ASSERT_EQ(MoveStretchRotateBuffers_HQ(&out.header, out.bits.data(), nullptr, nullptr, &odd.header,
                                              odd.bits.data(), nullptr, nullptr, 63.0 / 35, &oddD, &oddRect, &f, pi,
                                              -1),
                  S_OK);
        ASSERT_TRUE(QuarterTurnRegion(&copy.header, copy.bits.data(), &odd.header, odd.bits.data(), &oddRect, 2));
        EXPECT_EQ(out.TopDown(), copy.TopDown());
    }
    // A full turn is no turn: one direct move.
    TPicture same(64, 36, 24);
    flags = 0x400;
    ASSERT_EQ(MoveStretchRotateBuffers_HQ(&same.header, same.bits.data(), nullptr, nullptr, &src.header,
                                          src.bits.data(), nullptr, nullptr, 64.0 / 36, &rect, &srcRect, &flags,
                                          2 * pi, -1),
              S_OK);
    EXPECT_EQ(same.bits, src.bits);
    EXPECT_EQ(MoveStretchRotateBuffers_HQ(nullptr, nullptr, nullptr, nullptr, &src.header, src.bits.data(), nullptr,
                                          nullptr, 1.0, &rect, &srcRect, &flags, 1.0, -1),
              E_INVALIDARG);
}

TEST(TurnedDrawing, ATurnAfterAnotherGivesTheBytesOfAFreshOne) {
    // The high-quality turn keeps the fill of its scratch from one call to the next when the
    // turn is the same; any other turn before it (another angle, fill, source part or picture,
    // with or without alpha) must not leave anything of its own in the result.
    struct Setup {
        const char* name;
        double degrees;
        int32_t fill;
        bool alpha;
        RECT part;
        int width, height, seed;
    };
    const Setup setups[] = {
        {"base", 17, 0, true, {0, 0, 64, 36}, 64, 36, 1},
        {"other picture", 17, 0, true, {0, 0, 64, 36}, 64, 36, 2},
        {"other angle", 20, 0, true, {0, 0, 64, 36}, 64, 36, 1},
        {"other fill", 17, 0x204060, true, {0, 0, 64, 36}, 64, 36, 1},
        {"no alpha", 17, 0, false, {0, 0, 64, 36}, 64, 36, 1},
        {"smaller part", 17, 0, true, {0, 0, 48, 30}, 64, 36, 1},
        {"moved part", 17, 0, true, {8, 2, 56, 32}, 64, 36, 1},
        {"taller picture", 17, 0, true, {0, 0, 64, 36}, 64, 44, 1},
    };
    const double pi = std::acos(-1.0);
    auto draw = [&](const Setup& t) {
        TPicture src(t.width, t.height, 24), srcAlpha(t.width, t.height, 8);
        for (size_t i = 0; i < src.bits.size(); ++i)
            src.bits[i] = BYTE((i * 7 + size_t(t.seed) * 91) % 253);
        for (size_t i = 0; i < srcAlpha.bits.size(); ++i)
            srcAlpha.bits[i] = BYTE(i % 3 ? 255 : i % 256);
        TPicture dst(96, 64, 24, 9), dstAlpha(96, 64, 8, 9);
        uint32_t flags = 0x400;
        const DRECT rect{12, 10, 76, 46};
        EXPECT_EQ(MoveStretchRotateBuffers_HQ(&dst.header, dst.bits.data(), t.alpha ? &dstAlpha.header : nullptr,
                                              t.alpha ? dstAlpha.bits.data() : nullptr, &src.header, src.bits.data(),
                                              t.alpha ? &srcAlpha.header : nullptr,
                                              t.alpha ? srcAlpha.bits.data() : nullptr, 96.0 / 64, &rect, &t.part,
                                              &flags, t.degrees * pi / 180, t.fill),
                  S_OK);
        Bytes out = dst.bits;
        out.insert(out.end(), dstAlpha.bits.begin(), dstAlpha.bits.end());
        return out;
    };
    // A turn of its own before each fresh one: a large picture at 45 degrees in white.
    const Setup reset{"reset", 45, 0xFFFFFF, true, {0, 0, 150, 90}, 150, 90, 3};
    for (const Setup& first : setups)
        for (const Setup& second : setups) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            draw(reset);
            const Bytes fresh = draw(second);
            draw(first);
            EXPECT_EQ(draw(second), fresh);
        }
}

TEST(PerspectiveWarp, QuadsAgainstOpencvAndFfmpeg) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    constexpr int w = 320, h = 180;
    const Bytes rows = Source(dir, "gradients=seed=5", w, h);
    const Bytes back = Source(dir, "testsrc2", w, h);
    WriteBytes(dir.file("src.raw"), rows);
    WriteBytes(dir.file("bg.raw"), back);
    TPicture src(w, h, 24);
    src.SetTopDown(rows);
    const RECT srcRect{0, 0, w, h};
    const DQUAD quads[] = {
        {{{40, 20}, {290, 35}, {260, 170}, {15, 150}}},
        {{{100.5, 10.25}, {200.75, 10.25}, {310, 175}, {5, 175}}},
        {{{290, 170}, {30, 160}, {50, 10}, {280, 30}}}, // turned by about 180 degrees: not mirrored
        {{{280, 20}, {40, 30}, {60, 160}, {300, 150}}}, // mirrored left to right
    };
    for (const DQUAD& q : quads) {
        SCOPED_TRACE(q.p[0].x);
        TPicture dst(w, h, 24);
        dst.SetTopDown(back);
        RECT bounds{};
        ASSERT_EQ(WarpPerspectiveQuad(&dst.header, dst.bits.data(), nullptr, nullptr, &q, &bounds, &src.header,
                                      src.bits.data(), nullptr, nullptr, &srcRect),
                  S_OK);
        WriteBytes(dir.file("ours.raw"), dst.TopDown());
        std::string cmd = Check() + " perspective " + dir.file("src.raw") + " 320 180 " + dir.file("ours.raw") + " " +
                          dir.file("bg.raw") + " 320 180";
        for (const DPOINT& p : q.p)
            cmd += " " + std::to_string(p.x) + " " + std::to_string(p.y);
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd << "\n" << out;
        std::cout << out;
    }
}

TEST(PerspectiveWarp, BadQuadsDrawNothing) {
    TPicture src(16, 16, 24, 200), srcAlpha(16, 16, 8, 255);
    const RECT srcRect{0, 0, 16, 16};
    const double nan = std::nan("");
    const DQUAD bad[] = {
        {{{0, 0}, {10, 0}, {2, 2}, {0, 10}}},      // concave
        {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},    // crossed
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},        // empty
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},    // fine, but see the NaN below
    };
    for (size_t i = 0; i < 4; ++i) {
        DQUAD q = bad[i];
        if (i == 3)
            q.p[2].x = nan;
        TPicture dst(16, 16, 24, 7), dstAlpha(16, 16, 8, 3);
        EXPECT_EQ(WarpPerspectiveQuad(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(), &q,
                                      nullptr, &src.header, src.bits.data(), &srcAlpha.header, srcAlpha.bits.data(),
                                      &srcRect),
                  E_FAIL)
            << i;
        EXPECT_TRUE(std::all_of(dst.bits.begin(), dst.bits.end(), [](BYTE b) { return b == 7; }));
        EXPECT_TRUE(std::all_of(dstAlpha.bits.begin(), dstAlpha.bits.end(), [](BYTE b) { return b == 3; }));
    }
    TPicture dst(16, 16, 24);
    EXPECT_EQ(WarpPerspectiveQuad(nullptr, nullptr, nullptr, nullptr, &bad[3], nullptr, &src.header, src.bits.data(),
                                  nullptr, nullptr, &srcRect),
              E_INVALIDARG);
    // The alpha goes with the picture through the same map.
    TPicture dstAlpha(16, 16, 8);
    const DQUAD full{{{0, 0}, {16, 0}, {16, 16}, {0, 16}}};
    RECT bounds{};
    EXPECT_EQ(WarpPerspectiveQuad(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(), &full,
                                  &bounds, &src.header, src.bits.data(), &srcAlpha.header, srcAlpha.bits.data(),
                                  &srcRect),
              S_OK);
    EXPECT_EQ(dst.bits, src.bits);
    EXPECT_TRUE(std::all_of(dstAlpha.bits.begin(), dstAlpha.bits.end(), [](BYTE b) { return b == 255; }));
    EXPECT_EQ(bounds.right, 16);
}

TEST(QuarterTurns, VideoFrameTurnsWithItsAlpha) {
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&pool), S_OK);
    VideoFrameRequest format;
    InitVideoFrameRequest(&format, MEDIASUBTYPE_RGB24, SIZE{16, 8}, -1.0, 0);
    IWOXVideoFrame* frame = nullptr;
    ASSERT_EQ(pool->AllocVideoFrame(&frame, &format, AVF_ALPHA, __FILE__, __LINE__), S_OK);
    // Picture pixel (x, y) = x + 16 y in blue, its alpha 255 - that.
    BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const int stride = (3 * 16 + 3) & ~3, alphaStride = 16;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            frame->GetBits()[(h->biHeight - 1 - y) * stride + 3 * x] = BYTE(x + 16 * y);
            frame->GetAlphaBits()[(h->biHeight - 1 - y) * alphaStride + x] = BYTE(255 - x - 16 * y);
        }
    for (const uint32_t turn : {1u, 3u}) {
        SCOPED_TRACE(turn);
        IWOXVideoFrame* turned = RotateVideoFrameQuarterTurns(frame, turn, nullptr, 0, nullptr, 0);
        ASSERT_NE(turned, nullptr);
        BITMAPINFOHEADER* t = turned->GetBitmapInfo();
        ASSERT_EQ(t->biWidth, 8);
        ASSERT_EQ(t->biHeight, 16);
        ASSERT_NE(turned->GetAlphaBits(), nullptr);
        const int ts = (3 * 8 + 3) & ~3, tas = 8;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                // Clockwise: (x, y) takes (y, 7 - x); counter-clockwise: (15 - y, x).
                const int sx = turn == 1 ? y : 15 - y, sy = turn == 1 ? 7 - x : x;
                ASSERT_EQ(turned->GetBits()[(15 - y) * ts + 3 * x], BYTE(sx + 16 * sy));
                ASSERT_EQ(turned->GetAlphaBits()[(15 - y) * tas + x], BYTE(255 - sx - 16 * sy));
            }
        turned->Release();
    }
    EXPECT_EQ(RotateVideoFrameQuarterTurns(frame, 0, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(RotateVideoFrameQuarterTurns(nullptr, 1, nullptr, 0, nullptr, 0), nullptr);
    frame->Release();
}

TEST(DrawingTrace, FailuresAreTracedAndDrawNothingWrong) {
    modeltest::TraceLogCapture log;
    // Alpha on one side only: the warning, and a colour-only move.
    TPicture src(4, 2, 24, 200), dst(10, 4, 24, 100), dstAlpha(10, 4, 8, 9);
    const RECT region{0, 0, 4, 2};
    EXPECT_EQ(SmoothMoveBitmapVert(&dst.header, dst.bits.data(), &dstAlpha.header, dstAlpha.bits.data(), 1, 0.5,
                                   &src.header, src.bits.data(), nullptr, nullptr, &region),
              S_OK);
    EXPECT_TRUE(log.Has("Video4("));
    EXPECT_TRUE(log.Has(" SmoothMoveBitmapVert WARNING: src or dest alpha channel missing"));
    // A concave quad: the transform's trace, nothing drawn.
    const DQUAD concave{{{0, 0}, {10, 0}, {2, 2}, {0, 10}}};
    EXPECT_EQ(WarpPerspectiveQuad(&dst.header, dst.bits.data(), nullptr, nullptr, &concave, nullptr, &src.header,
                                  src.bits.data(), nullptr, nullptr, &region),
              E_FAIL);
    EXPECT_TRUE(log.Has("iplGetPerspectiveTransformParams ERROR: iplStatus = IPL_StsBadArg: Bad argument  (Bad "
                        "argument -> most likely a concave or empty quad)."));
    // An alpha plane the rotation cannot take (24 bits): the colour is drawn, the destination's
    // plane stays, the line is traced.
    TPicture big(40, 20, 24, 150), wrongAlpha(40, 20, 24, 255), out(60, 40, 24), outAlpha(60, 40, 8, 7);
    const RECT all{0, 0, 40, 20};
    const DRECT rect{10, 10, 50, 30};
    uint32_t flags = 0x400;
    EXPECT_EQ(MoveStretchRotateBuffers_HQ(&out.header, out.bits.data(), &outAlpha.header, outAlpha.bits.data(),
                                          &big.header, big.bits.data(), &wrongAlpha.header, wrongAlpha.bits.data(),
                                          60.0 / 40, &rect, &all, &flags, 0.3, 0),
              S_OK);
    EXPECT_TRUE(log.Has("(3834) MoveStretchRotateBuffers_HQ ERROR: failed to rotate alpha channel"));
    EXPECT_NEAR(out.Row(20)[3 * 30], 150, 2);
    EXPECT_TRUE(std::all_of(outAlpha.bits.begin(), outAlpha.bits.end(), [](BYTE b) { return b == 7; }));
}
