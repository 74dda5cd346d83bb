// Scene cuts, black frames and bars on synthetic frames (ffmpeg's clips are checked by
// frame_statistics_check.py through frametool).
#include "video/FrameStatistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Frame {
    Frame(int w, int h, DWORD compression = BI_RGB, WORD bits = 24) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = bits;
        header.biCompression = compression;
        stride = compression == BI_RGB ? ((w * 24 + 31) / 32) * 4 : (2 * w + 3) & ~3;
        pixels.assign(static_cast<size_t>(stride) * h, 0);
    }
    // Picture row y (top-down) of an RGB frame.
    uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(stride) * (header.biHeight - 1 - y); }
    void Fill(uint8_t v) { std::fill(pixels.begin(), pixels.end(), v); }
    BITMAPINFOHEADER header{};
    int stride;
    std::vector<uint8_t> pixels;
};

// One analysis step as a stream caller does it; answers the flags.
uint32_t Step(CImageInfo& info, CImageInfo& previous, Frame& f, uint32_t mode) {
    info.AnalyseFrame(&f.header, f.pixels.data(), &previous, mode);
    const uint32_t flags = info.m_ResultFlags;
    previous.CopyFrom(info);
    info.Reset();
    return flags;
}

} // namespace

TEST(FrameStatistics, BlackFrameSetsBlackAndBars) {
    Frame f(720, 576);
    CImageInfo info, previous;
    EXPECT_EQ(Step(info, previous, f, IMAGEINFO_BLACK_FRAME | IMAGEINFO_BARS),
              IMAGEINFO_BLACK_FRAME | IMAGEINFO_BARS);
    f.Fill(40);
    EXPECT_EQ(Step(info, previous, f, IMAGEINFO_BLACK_FRAME | IMAGEINFO_BARS), 0u);
}

TEST(FrameStatistics, HistogramChangeCountsEveryValue) {
    struct Case {
        uint8_t from, to;
        int32_t change;
    };
    // 255 is counted like every other value: black to white changes as much as black to grey.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 128, 100}, Case{0, 255, 100}, Case{10, 11, 100}}) {
        Frame f(320, 240);
        CImageInfo info, previous;
        f.Fill(c.from);
        Step(info, previous, f, IMAGEINFO_SCENE_CUT);
        f.Fill(c.to);
        const uint32_t flags = Step(info, previous, f, IMAGEINFO_SCENE_CUT);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(info.m_DiffHistory[ch][0], c.change) << int(c.from) << "->" << int(c.to);
        EXPECT_EQ(flags, c.change ? IMAGEINFO_SCENE_CUT : 0u);
    }
}

TEST(FrameStatistics, FirstFrameOfANewAnalysisDecidesNoCut) {
    Frame f(64, 48);
    f.Fill(200);
    CImageInfo info, previous; // previous has empty histograms
    EXPECT_EQ(Step(info, previous, f, IMAGEINFO_SCENE_CUT), 0u);
    EXPECT_EQ(info.m_DiffHistory[0][0], 50); // all counts against none: it still enters the history
}

TEST(FrameStatistics, DarkRegionToleratesOneBrightPixelButNotNoise) {
    Frame f(64, 64);
    CImageInfo info;
    const RECT r{8, 8, 40, 40};
    EXPECT_TRUE(info.IsRegionDark(r, &f.header, f.pixels.data()));
    f.Row(8)[3 * 8] = f.Row(8)[3 * 8 + 1] = f.Row(8)[3 * 8 + 2] = 40; // mean stays far below 5
    EXPECT_TRUE(info.IsRegionDark(r, &f.header, f.pixels.data()));
    for (int y = 8; y < 40; y += 2)
        for (int x = 8; x < 40; x += 8)
            f.Row(y)[3 * x + 1] = 30; // every fourth sample 17.6: mean 4.4, variance about 58
    EXPECT_FALSE(info.IsRegionDark(r, &f.header, f.pixels.data()));
}

TEST(FrameStatistics, RegionEdgesAreExclusive) {
    Frame f(32, 32);
    CImageInfo info;
    // Column 31 and row 31 lie outside (24, 24, 32, 32)'s samples only when they are exclusive.
    for (int y = 0; y < 32; ++y)
        std::fill(f.Row(y) + 3 * 31, f.Row(y) + 3 * 32, 255);
    std::fill(f.Row(31), f.Row(31) + 3 * 32, 255);
    EXPECT_TRUE(info.IsRegionDark(RECT{24, 24, 32, 32}, &f.header, f.pixels.data()));
    EXPECT_FALSE(info.IsRegionDark(RECT{24, 24, 33, 32}, &f.header, f.pixels.data()));
    EXPECT_FALSE(info.IsRegionDark(RECT{-2, 0, 8, 8}, &f.header, f.pixels.data()));
}

TEST(FrameStatistics, YuyvBlackAtLuma16IsDark) {
    Frame f(64, 48, mmioFOURCC('Y', 'U', 'Y', '2'), 16);
    for (size_t i = 0; i < f.pixels.size(); i += 2)
        f.pixels[i] = 16, f.pixels[i + 1] = 128;
    CImageInfo info, previous;
    EXPECT_TRUE(info.IsRegionDark(RECT{0, 0, 64, 48}, &f.header, f.pixels.data()));
    for (size_t i = 0; i < f.pixels.size(); i += 2)
        f.pixels[i] = 22; // above the 21 per sample of the threshold 5
    EXPECT_FALSE(info.IsRegionDark(RECT{0, 0, 64, 48}, &f.header, f.pixels.data()));
}

TEST(FrameStatistics, LetterboxSetsBarsWithoutBlack) {
    // 16:9 picture inside a 4:3 frame: 60 black rows above and below.
    Frame f(640, 480);
    for (int y = 60; y < 420; ++y)
        for (int x = 0; x < 640; ++x)
            f.Row(y)[3 * x] = static_cast<uint8_t>(x), f.Row(y)[3 * x + 1] = static_cast<uint8_t>(y),
                         f.Row(y)[3 * x + 2] = 90;
    CImageInfo info, previous;
    EXPECT_EQ(Step(info, previous, f, IMAGEINFO_BLACK_FRAME | IMAGEINFO_BARS), IMAGEINFO_BARS);
}

TEST(FrameStatistics, OtherFormatsAndMissingBitsChangeNothing) {
    Frame f(64, 48, BI_RGB, 32);
    CImageInfo info, previous;
    info.AnalyseFrame(&f.header, f.pixels.data(), &previous, 7);
    EXPECT_EQ(info.m_ResultFlags, 0u);
    Frame g(64, 48);
    info.AnalyseFrame(&g.header, nullptr, &previous, 7);
    info.AnalyseFrame(nullptr, g.pixels.data(), &previous, 7);
    EXPECT_EQ(info.m_ResultFlags, 0u);
    g.header.biWidth = -64;
    info.AnalyseFrame(&g.header, g.pixels.data(), &previous, 7);
    EXPECT_EQ(info.m_ResultFlags, 0u);
}
