// The lazily opened libraries: nothing is loaded before the first call, the first call of any
// function opens the library whatever the call's shape, and the media libraries the program
// links this way are the system's.

#include "LazyLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>

long lazy_weighted(long, long, long, long, long, long, long, long);
double lazy_doubles(double, double, double, double, double, double, double, double, int);
int lazy_format(char*, int, const char*, ...);
struct LazyQuad {
    long v[4];
};
LazyQuad lazy_quad(long);
int lazy_was_opened(void);
extern __attribute__((visibility("hidden"))) LazyLibraryTable lazysample_lazy_table;
}

namespace {

bool Loaded(const char* name)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

// Each case runs in a process of its own, so each call below is the library's first.
TEST(LazyLibrary, TheFirstCallOpensTheLibraryWithEveryArgumentInPlace)
{
    ASSERT_FALSE(Loaded(LAZY_SAMPLE_FILE));
    ASSERT_FALSE(LazyLibraryIsOpen(lazysample_lazy_table));
    // Eight integers: two of them on the stack.
    EXPECT_EQ(lazy_weighted(1, 2, 3, 4, 5, 6, 7, 8), 204);
    EXPECT_TRUE(Loaded(LAZY_SAMPLE_FILE));
    EXPECT_TRUE(LazyLibraryIsOpen(lazysample_lazy_table));
    EXPECT_EQ(lazy_was_opened(), 1);
    EXPECT_DOUBLE_EQ(lazy_doubles(1, 2, 3, 4, 5, 6, 7, 8, 2), 408.0);
}

TEST(LazyLibrary, AFirstCallThroughVectorRegistersArrivesWhole)
{
    EXPECT_DOUBLE_EQ(lazy_doubles(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 3), 3 * 186.0);
}

TEST(LazyLibrary, AFirstVariadicCallAndAFirstStructReturnArriveWhole)
{
    char text[64];
    EXPECT_EQ(lazy_format(text, sizeof text, "%d %s %.2f %ld", 7, "sept", 7.25, 70000000000L), 23);
    EXPECT_STREQ(text, "7 sept 7.25 70000000000");
    const LazyQuad q = lazy_quad(40);
    EXPECT_EQ(q.v[0], 40);
    EXPECT_EQ(q.v[3], 43);
}

TEST(LazyLibrary, ThreadsCallingFirstAtOnceAllGetTheLibrary)
{
    std::atomic<int> go{0};
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (long t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            if (lazy_weighted(t, 0, 0, 0, 0, 0, 0, 1) == t + 8)
                ++right;
        });
    }
    go = 1;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(right.load(), 8);
}

TEST(LazyMedia, TheMediaLibrariesOpenOnTheirFirstUseAndAreTheSystems)
{
#ifdef MOVANTO_MEDIA_LINKED
    GTEST_SKIP() << "this build links the media libraries as usual";
#else
    EXPECT_FALSE(Loaded("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)));
    EXPECT_FALSE(Loaded("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)));
    EXPECT_EQ(avformat_version(), static_cast<unsigned>(LIBAVFORMAT_VERSION_INT));
    EXPECT_TRUE(LazyLibraryIsOpen(avformat_lazy_table));
    EXPECT_FALSE(LazyLibraryIsOpen(avcodec_lazy_table));
    const AVCodec* encoder = avcodec_find_encoder_by_name("mpeg2video");
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->id, AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_TRUE(LazyLibraryIsOpen(avcodec_lazy_table));
    // The muxer list comes from the library itself.
    EXPECT_NE(av_guess_format("dvd", nullptr, nullptr), nullptr);
#endif
}
