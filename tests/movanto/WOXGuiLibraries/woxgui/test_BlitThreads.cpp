// Threads drawing at once, each into its own device contexts, get the pixels one thread gets.
#include "WOXNinePart.h"

#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using drawtest::Surface;

namespace {

constexpr int kWidth = 100, kHeight = 60;

// A 30 x 30 half-transparent premultiplied source whose colour encodes its coordinates: a plain
// copy and a blend of it give different pixels everywhere.
void FillSource(Surface& src) {
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            src.Set(x, y, 0x80000000u | (uint32_t(x * 4) << 16) | (uint32_t(y * 4) << 8) | 0x40u);
}

WOXBitmapPaintInfo Record(bool transparent) {
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    record.source = RECT{0, 0, 30, 30};
    record.borders = RECT{10, 10, 10, 10};
    record.left = WOXDIB_IMG_TILEY;
    record.top = WOXDIB_IMG_TILEX;
    if (transparent)
        record.flags = WOXDIB_IMG_FLAG_TRANSPARENT;
    return record;
}

// Kind 0 blends (AlphaBlend), 1 copies (BitBlt), 2 copies through the colour-key layer.
std::vector<uint32_t> Draw(int kind) {
    Surface src(30, 30);
    FillSource(src);
    Surface dst(kWidth, kHeight, RGB(50, 60, 70));
    const WOXBitmapPaintInfo record = Record(kind == 2);
    std::vector<uint32_t> pixels;
    if (!DrawBitmapGeneric(dst.dc(), RECT{0, 0, kWidth, kHeight}, src.dc(), record, kind == 0))
        return pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(dst.Raw(x, y) & 0xFFFFFFu);
    return pixels;
}

} // namespace

TEST(BlitThreads, ThreadsDrawingAtOnceGetTheOneThreadPixels) {
    constexpr int kKinds = 3;
    std::vector<uint32_t> expected[kKinds];
    for (int kind = 0; kind < kKinds; ++kind) {
        expected[kind] = Draw(kind);
        ASSERT_EQ(expected[kind].size(), size_t(kWidth * kHeight)) << kind;
    }
    ASSERT_NE(expected[0], expected[1]); // the kinds are told apart by their pixels

    constexpr int kThreads = 6, kRounds = 25;
    std::atomic<int> wrongPixels{0}, failedDraws{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int kind = (t + round) % kKinds;
                const std::vector<uint32_t> pixels = Draw(kind);
                if (pixels.size() != expected[kind].size()) {
                    ++failedDraws;
                    continue;
                }
                for (size_t i = 0; i < pixels.size(); ++i)
                    if (pixels[i] != expected[kind][i])
                        ++wrongPixels;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failedDraws.load(), 0);
    EXPECT_EQ(wrongPixels.load(), 0);
}
