/*
 * Checks the bulk copy and zero routines over many lengths and misalignments, with guard bytes
 * around the destination to reveal a write outside the range. CheckCopy tests one combination,
 * while CheckAllCopies and CheckZero take a routine as a function object and drive it through the
 * whole matrix. The general entry points run once with streaming on and once with it off; the
 * kernels are called directly. The streaming setting outlives a single test, so the fixture
 * reloads it afterwards.
 */
#include "RuViCore/CoreMemory.h"
#include "RuViCore/FastMemoryKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Wide enough that a stray 16- or 32-byte vector store beside the range still lands inside the
// buffer and shows up as a changed guard byte.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Lengths around the kernels' piece sizes and the streaming thresholds.
const size_t kLengths[] = {fastmem::StreamingCopyThreshold() + 45,
                           fastmem::StreamingZeroThreshold() + 3,
                           0,
                           1,
                           15,
                           16,
                           31,
                           63,
                           64,
                           65,
                           100,
                           4095,
                           4096,
                           4097,
                           65535,
                           65536,
                           65537,
                           201727,
                           201728,
                           262143,
                           262144,
                           262144 + 77,
                           (1u << 20) + 13};
const size_t kOffsets[] = {0, 1, 7, 15};

// The target starts out full of guard bytes and the source with pseudo-random ones, so a skipped
// or shifted piece shows up in the comparison.
struct TBuffers {
    std::vector<uint8_t> source;
    std::vector<uint8_t> target;
    TBuffers(size_t length) : source(length + 2 * kGuard), target(length + 2 * kGuard, kGuardByte) {
        // Seeding from the length gives the same bytes on every run. The unsigned arithmetic
        // wraps, so its overflow is well defined.
        uint32_t x = static_cast<uint32_t>(length) * 2654435761u + 1;
        for (uint8_t& b : source) {
            x = x * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator have short periods; bit
            // 0 merely alternates.
            b = static_cast<uint8_t>(x >> 24);
        }
    }
};

using CopyFn = std::function<void(void*, const void*, size_t)>;

// Copies length bytes between the given misalignments and checks the bytes copied and the
// guard bytes on both sides. copied: how many bytes the kernel is meant to move.
void CheckCopy(const CopyFn& copy, size_t length, size_t dstOffset, size_t srcOffset, size_t copied) {
    // The 16 extra bytes make room for the largest offset, 15, and still leave at least 65 guard
    // bytes behind the range.
    TBuffers b(length + 16);
    uint8_t* dst = b.target.data() + kGuard + dstOffset;
    const uint8_t* src = b.source.data() + kGuard + srcOffset;
    copy(dst, src, length);
    ASSERT_EQ(std::memcmp(dst, src, copied), 0)
        << "length " << length << " dst+" << dstOffset << " src+" << srcOffset;
    for (size_t i = 0; i < kGuard + dstOffset; ++i)
        ASSERT_EQ(b.target[i], kGuardByte) << "before, length " << length;
    // Starts at copied, not at length: with length 31 and copied 16, the 15 bytes left out must
    // still hold the guard value.
    for (size_t i = kGuard + dstOffset + copied; i < b.target.size(); ++i)
        ASSERT_EQ(b.target[i], kGuardByte) << "after, length " << length;
}

// With wholePiecesOnly, a length of 100 expects 100 / 16 * 16 = 96 bytes and a length of 15
// expects none. A failed assertion leaves only that CheckCopy call, so the loops carry on.
void CheckAllCopies(const CopyFn& copy, bool wholePiecesOnly = false) {
    for (size_t length : kLengths)
        for (size_t d : kOffsets)
            for (size_t s : {size_t{0}, size_t{3}})
                CheckCopy(copy, length, d, s, wholePiecesOnly ? length / 16 * 16 : length);
}

// Filling the buffer with a nonzero guard value makes a missed byte visible as well as an extra
// one. A failed assertion here ends the whole matrix.
void CheckZero(const std::function<void(void*, size_t)>& zero) {
    for (size_t length : kLengths) {
        for (size_t d : kOffsets) {
            std::vector<uint8_t> buffer(length + 2 * kGuard + 16, kGuardByte);
            uint8_t* start = buffer.data() + kGuard + d;
            zero(start, length);
            const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(kGuard + d + length);
            const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(kGuard + d);
            auto isGuard = [](uint8_t v) { return v == kGuardByte; };
            ASSERT_TRUE(std::all_of(buffer.begin(), begin, isGuard)) << "before, length " << length;
            ASSERT_TRUE(std::all_of(begin, end, [](uint8_t v) { return v == 0; })) << "length " << length;
            ASSERT_TRUE(std::all_of(end, buffer.end(), isGuard)) << "after, length " << length;
        }
    }
}

class FastMemoryTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetFastMemoryStreaming(GetParam()); }
    void TearDown() override { ReloadFastMemorySettings(); }
};

TEST_P(FastMemoryTest, CopyMatchesMemcpyOnEveryPath) {
    CheckAllCopies(FastCopyMemory);
}

TEST_P(FastMemoryTest, ZeroClearsExactlyTheRange) {
    CheckZero(FastZeroMemory);
}

// A null on either side must make the call return without writing. Only the first and last bytes
// are sampled.
TEST_P(FastMemoryTest, NullBuffersChangeNothing) {
    std::vector<uint8_t> data(300000, kGuardByte);
    FastCopyMemory(data.data(), nullptr, data.size());
    FastCopyMemory(nullptr, data.data(), data.size());
    FastZeroMemory(nullptr, data.size());
    EXPECT_EQ(data[0], kGuardByte);
    EXPECT_EQ(data.back(), kGuardByte);
}

INSTANTIATE_TEST_SUITE_P(StreamingOnAndOff, FastMemoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Streaming" : "Plain");
                         });

TEST(FastMemoryKernelTest, StreamingVariantsMatchMemcpy) {
    CheckAllCopies(fastmem::StreamingCopySse2);
    CheckZero(fastmem::StreamingZeroSse2);
    // The SSE2 checks above have already run by this point, so the skip drops only the AVX2 half.
    if (!fastmem::CpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    CheckAllCopies(fastmem::StreamingCopyAvx2);
    CheckZero(fastmem::StreamingZeroAvx2);
}

TEST(FastMemoryKernelTest, NamedCopyKernelsMatchMemcpy) {
    CheckAllCopies(CopyMemoryBlockPrefetch);
    CheckAllCopies(CopyMemoryStreamingSse);
}

TEST(FastMemoryKernelTest, SixteenBytePieceKernelsLeaveTheRemainder) {
    if (!HasStreamingExtensions())
        GTEST_SKIP() << "without the extensions these kernels copy everything";
    CheckAllCopies(CopyMemoryStreamingMmx, true);
    CheckAllCopies(CopyMemoryStreamingMmxPrefetch, true);
}

// Asking for streaming takes effect only where the processor has the extensions, hence the
// comparison with HasStreamingExtensions() instead of true.
TEST(FastMemorySettingsTest, SettingSwitchesTheStreamingPathOff) {
    SetFastMemoryStreaming(false);
    EXPECT_FALSE(IsFastMemoryStreaming());
    SetFastMemoryStreaming(true);
    EXPECT_EQ(IsFastMemoryStreaming(), HasStreamingExtensions());
    ReloadFastMemorySettings(); // no settings file: "usekatmai" defaults to 1
    EXPECT_EQ(IsFastMemoryStreaming(), HasStreamingExtensions());
}

} // namespace
