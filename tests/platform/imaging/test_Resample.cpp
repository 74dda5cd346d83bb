// The separable resampler against its two sums written out: each destination pixel of a row the
// rounded weighted sum of its source pixels across, then the rows' weighted sum down, rounded
// and clamped. The across sums of three and four channels take vector code wherever a pixel's
// taps allow it, and the sums down AVX2 code where it is allowed; every byte must be the
// written-out rule's, at every kernel level.
#include "imaging/Resample.h"

#include "imaging/ImageKernels.h"
#include "imaging/PictureBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Model(const std::vector<uint8_t>& src, int stride, int channels, const TResampleTaps& x,
                           const TResampleTaps& y) {
    constexpr int kMid = 7, kMidShift = kResampleWeightBits - kMid, kOutShift = kResampleWeightBits + kMid;
    const int w = x.Size(), h = y.Size();
    std::vector<uint8_t> out(size_t(w) * channels * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < channels; ++c) {
                int64_t down = 0;
                for (int q = y.start[j]; q < y.start[j + 1]; ++q) {
                    const int r = y.first[j] + q - y.start[j];
                    int32_t across = 0;
                    for (int t = x.start[i]; t < x.start[i + 1]; ++t)
                        across += x.weights[t] * src[size_t(r) * stride + size_t(x.first[i] + t - x.start[i]) * channels + c];
                    down += int64_t{y.weights[q]} * ((across + (1 << (kMidShift - 1))) >> kMidShift);
                }
                const int64_t v = (down + (int64_t{1} << (kOutShift - 1))) >> kOutShift;
                out[(size_t(j) * w + i) * channels + c] = uint8_t(std::clamp<int64_t>(v, 0, 255));
            }
    return out;
}

} // namespace

TEST(Resample, SeparablePassesGiveTheWrittenOutSums) {
    struct Case {
        const char* kind;
        int channels, srcW, srcH, dstW, dstH;
    };
    // Shrinking by area (several taps: rows of three and four taps go down in one pass, more in a
    // running sum), enlarging (two), cubic (four, negative weights, folded at the edges), rows
    // exactly as wide as their pixels (no padding to read into).
    const Case cases[] = {{"area", 3, 97, 41, 38, 17},   {"area", 4, 64, 20, 25, 9},  {"area", 3, 100, 30, 99, 29},
                          {"linear", 3, 20, 11, 57, 23}, {"cubic", 3, 45, 19, 31, 40}, {"cubic", 4, 33, 12, 70, 5},
                          {"area", 3, 4, 4, 1, 1},       {"cubic", 3, 4, 3, 9, 7},     {"area", 1, 50, 13, 21, 6},
                          {"area", 3, 60, 50, 7, 6}};
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const TImageKernelLevel level : {TImageKernelLevel::Plain, TImageKernelLevel::Avx2})
    for (const Case& k : cases) {
        if (level > supported)
            continue;
        SetImageKernelLevel(level);
        SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(k.channels) + " " + std::to_string(k.srcW));
        const int stride = k.srcW * k.channels;
        std::vector<uint8_t> src(size_t(stride) * k.srcH);
        std::mt19937 rng(k.srcW * 31 + k.dstW);
        for (uint8_t& v : src)
            v = uint8_t(rng());
        TResampleTaps x, y;
        auto build = [&](TResampleTaps& t, int d, int s) {
            const std::string kind = k.kind;
            return kind == "area"     ? BuildAreaTaps(t, d, s, d, s)
                   : kind == "linear" ? BuildLinearTaps(t, d, s, d, s)
                                      : BuildCubicTaps(t, d, s, d, s);
        };
        ASSERT_TRUE(build(x, k.dstW, k.srcW));
        ASSERT_TRUE(build(y, k.dstH, k.srcH));
        // The source on its own in memory: a read past its last byte is a read past the block.
        std::vector<uint8_t> exact(src);
        std::vector<uint8_t> out(size_t(k.dstW) * k.channels * k.dstH);
        TResampleWork work;
        ASSERT_TRUE(ResampleSeparable(exact.data(), stride, out.data(), k.dstW * k.channels, k.channels, x, y, work));
        EXPECT_EQ(out, Model(src, stride, k.channels, x, y)) << "level " << int(level);
    }
    SetImageKernelLevel(supported);
}

TEST(Resample, RowsWithOneColourAtTheirEndsGiveTheWrittenOutSums) {
    // The pixels of a row that read only its leading or trailing run of one colour take that
    // colour without their sums: runs ending on every pixel (across tap and 8-byte boundaries),
    // a colour on each side, rows of one colour throughout, and a table whose weights add up to
    // half (the runs then must not be taken as whole).
    struct Case {
        const char* kind;
        int channels, srcW, dstW;
    };
    const Case cases[] = {{"area", 3, 97, 38}, {"area", 4, 64, 25}, {"area", 1, 50, 21},
                          {"linear", 3, 20, 57}, {"cubic", 3, 45, 31}, {"half", 3, 30, 30}};
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const TImageKernelLevel level : {TImageKernelLevel::Plain, TImageKernelLevel::Avx2})
    for (const Case& k : cases) {
        if (level > supported)
            continue;
        SetImageKernelLevel(level);
        SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(k.channels));
        const int rows = 2 * k.srcW + 2, stride = k.srcW * k.channels;
        std::vector<uint8_t> src(size_t(stride) * rows);
        std::mt19937 rng(k.srcW);
        for (uint8_t& v : src)
            v = uint8_t(rng());
        for (int r = 0; r < rows; ++r) {
            uint8_t* row = &src[size_t(r) * stride];
            // Row r: a leading run of r / 2 pixels (or a trailing one) in a colour of its own.
            const int lead = r < k.srcW + 1 ? r : 0, trail = r >= k.srcW + 1 ? r - k.srcW - 1 : (r * 7) % 5;
            for (int i = 0; i < lead && i < k.srcW; ++i)
                for (int c = 0; c < k.channels; ++c)
                    row[i * k.channels + c] = uint8_t(40 + c);
            for (int i = k.srcW - trail; i < k.srcW; ++i)
                for (int c = 0; c < k.channels; ++c)
                    row[i * k.channels + c] = uint8_t(200 - c);
        }
        TResampleTaps x, y;
        const std::string kind = k.kind;
        if (kind == "half") {
            x.Reset(k.dstW);
            for (int i = 0; i < k.dstW; ++i) {
                x.first.push_back(i);
                x.weights.push_back(1 << (kResampleWeightBits - 1));
                x.start.push_back(int32_t(x.weights.size()));
            }
            x.maxTaps = 1;
        } else {
            ASSERT_TRUE(kind == "area"     ? BuildAreaTaps(x, k.dstW, k.srcW, k.dstW, k.srcW)
                        : kind == "linear" ? BuildLinearTaps(x, k.dstW, k.srcW, k.dstW, k.srcW)
                                           : BuildCubicTaps(x, k.dstW, k.srcW, k.dstW, k.srcW));
        }
        // One source row for each destination row, as it is.
        ASSERT_TRUE(BuildNearestTaps(y, rows, rows, rows, rows));
        std::vector<uint8_t> out(size_t(k.dstW) * k.channels * rows);
        TResampleWork work;
        ASSERT_TRUE(ResampleSeparable(src.data(), stride, out.data(), k.dstW * k.channels, k.channels, x, y, work));
        const std::vector<uint8_t> model = Model(src, stride, k.channels, x, y);
        EXPECT_EQ(out, model) << "level " << int(level);
        // The same runs told by spans instead of found: exactly, and narrower than they are.
        for (const int narrower : {0, 1}) {
            std::vector<int32_t> spans;
            for (int r = 0; r < rows; ++r) {
                const int lead = r < k.srcW + 1 ? r : 0, trail = r >= k.srcW + 1 ? r - k.srcW - 1 : (r * 7) % 5;
                int first = std::min(lead, k.srcW - trail), end = k.srcW - trail;
                const bool one = first >= end && (trail == 0 || trail == k.srcW);
                if (first >= end && !one)
                    first = end - 1;
                if (one && narrower)
                    first = k.srcW / 2, end = first + 1;
                else if (one)
                    first = 1, end = 0;
                else if (narrower)
                    first = std::max(0, first - r % 3), end = std::min(k.srcW, end + r % 2);
                spans.push_back(first);
                spans.push_back(end);
            }
            std::fill(out.begin(), out.end(), 0);
            ASSERT_TRUE(ResampleSeparable(src.data(), stride, out.data(), k.dstW * k.channels, k.channels, x, y,
                                          work, spans.data()));
            EXPECT_EQ(out, model) << "level " << int(level) << ", spans narrower " << narrower;
        }
    }
    SetImageKernelLevel(supported);
}

TEST(Resample, BandsOnHelperThreadsGiveTheWrittenOutSums) {
    // A thread lending helpers to its pictures makes them in bands of rows, each band making the
    // source rows its taps reach afresh: shrinking with rows shared by two bands (up to four taps
    // down, and more in the running sum), enlarging, every channel count. The rows start and end
    // in runs of one colour that change from row to row, whose sums the ring of rows keeps from
    // one row to the next within a band.
    struct Case {
        const char* kind;
        int channels, srcW, srcH, dstW, dstH;
    };
    const Case cases[] = {{"area", 3, 640, 360, 300, 128},
                          {"area", 3, 1200, 1000, 300, 100},
                          {"cubic", 4, 100, 60, 220, 150},
                          {"area", 1, 800, 600, 400, 300}};
    TPictureBands helpers(3);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(k.channels) + " " + std::to_string(k.srcW));
        const int stride = k.srcW * k.channels;
        std::vector<uint8_t> src(size_t(stride) * k.srcH);
        std::mt19937 rng(k.srcW + k.dstH);
        for (uint8_t& v : src)
            v = uint8_t(rng());
        for (int r = 0; r < k.srcH; ++r)
            for (int i = 0; i < (r * 13) % (k.srcW / 3); ++i)
                for (int c = 0; c < k.channels; ++c) {
                    src[size_t(r) * stride + size_t(i) * k.channels + c] = uint8_t(16 + (r / 40) + c);
                    src[size_t(r) * stride + size_t(k.srcW - 1 - i) * k.channels + c] = uint8_t(235 - c);
                }
        TResampleTaps x, y;
        const bool area = std::string(k.kind) == "area";
        ASSERT_TRUE(area ? BuildAreaTaps(x, k.dstW, k.srcW, k.dstW, k.srcW)
                         : BuildCubicTaps(x, k.dstW, k.srcW, k.dstW, k.srcW));
        ASSERT_TRUE(area ? BuildAreaTaps(y, k.dstH, k.srcH, k.dstH, k.srcH)
                         : BuildCubicTaps(y, k.dstH, k.srcH, k.dstH, k.srcH));
        const std::vector<uint8_t> model = Model(src, stride, k.channels, x, y);
        const int rowBytes = k.dstW * k.channels;
        TResampleWork work;
        std::vector<TResampleWork> bandWork;
        std::vector<uint8_t> out(model.size());
        {
            const TPictureBandsScope lent(&helpers);
            // Twice: the second time with the work memory the first left behind.
            for (int pass = 0; pass < 2; ++pass) {
                std::fill(out.begin(), out.end(), 0);
                ASSERT_TRUE(ResampleSeparableBands(src.data(), stride, out.data(), rowBytes, k.channels, x, y,
                                                   work, bandWork));
                EXPECT_EQ(out, model) << "pass " << pass;
            }
        }
        EXPECT_FALSE(bandWork.empty()) << "the picture was made in one band";
        // Without the scope the thread works alone, with the same bytes; rows out of range are refused.
        std::fill(out.begin(), out.end(), 0);
        ASSERT_TRUE(ResampleSeparableBands(src.data(), stride, out.data(), rowBytes, k.channels, x, y, work,
                                           bandWork));
        EXPECT_EQ(out, model);
        EXPECT_FALSE(ResampleSeparableRows(src.data(), stride, out.data(), rowBytes, k.channels, x, y, work,
                                           0, k.dstH + 1));
        EXPECT_FALSE(
            ResampleSeparableRows(src.data(), stride, out.data(), rowBytes, k.channels, x, y, work, 5, 5));
    }
}

TEST(PictureBands, EveryBandRunsOnceAndAFailureReachesTheCaller) {
    TPictureBands helpers(4);
    ASSERT_EQ(helpers.Threads(), 5);
    for (const int bands : {1, 3, 5, 64}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(bands));
        helpers.Run(bands, [&](int band) { runs[static_cast<size_t>(band)].fetch_add(1); });
        for (int b = 0; b < bands; ++b)
            EXPECT_EQ(runs[static_cast<size_t>(b)].load(), 1) << bands << " bands, band " << b;
    }
    // A band that throws: the others still run, the caller gets the exception once they are done,
    // and the helpers take the next run as before.
    std::atomic<int> done{0};
    EXPECT_THROW(helpers.Run(20,
                             [&](int band) {
                                 if (band == 7)
                                     throw std::runtime_error("band 7");
                                 done.fetch_add(1);
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 19);
    done = 0;
    helpers.Run(20, [&](int) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 20);
    // A band that asks for bands of its own makes them itself.
    std::atomic<int> inner{0};
    helpers.Run(6, [&](int) { helpers.Run(4, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 24);
    // The scope marks only its own thread, and is undone when it ends.
    EXPECT_EQ(ThreadPictureBands(), nullptr);
    {
        const TPictureBandsScope lent(&helpers);
        EXPECT_EQ(ThreadPictureBands(), &helpers);
        TPictureBands* seen = &helpers;
        std::thread([&] { seen = ThreadPictureBands(); }).join();
        EXPECT_EQ(seen, nullptr);
    }
    EXPECT_EQ(ThreadPictureBands(), nullptr);
}
