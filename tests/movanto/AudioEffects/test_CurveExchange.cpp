/*
 * Checks the handover of float curves from a publishing side to a reading side. The reader holds
 * the curve from its last Acquire until it calls Acquire again, and curves published in between
 * may be skipped.
 */
#include "AudioEffects/CurveExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(CurveExchange, TheReaderKeepsItsCurveUntilItTakesTheNewest) {
    CCurveExchange x;
    ASSERT_TRUE(x.Prepare(8, 1.0f));
    const float* first = x.Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[7], 1.0f);
    const std::vector<float> a(8, 0.5f), b{0.25f, 0.25f};
    x.Publish(a.data(), a.size(), 1.0f);
    x.Publish(b.data(), b.size(), 2.0f);
    // Two curves published while the reader held its own: that one is untouched.
    EXPECT_EQ(first[0], 1.0f);
    const float* now = x.Acquire();
    EXPECT_EQ(now[0], 0.25f);
    EXPECT_EQ(now[1], 0.25f);
    EXPECT_EQ(now[2], 2.0f); // the rest takes the fill
    // With nothing new published, Acquire returns the same pointer.
    EXPECT_EQ(x.Acquire(), now);
}

// A curve is filled with one value, its number k, so two different values inside it would reveal a
// torn write, and a falling value an older curve.
TEST(CurveExchange, ACurveIsNeverSeenHalfWritten) {
    CCurveExchange x;
    ASSERT_TRUE(x.Prepare(4096, 0.0f));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<float> c(4096);
        for (int k = 1; k <= 2000; ++k) {
            std::fill(c.begin(), c.end(), static_cast<float>(k));
            x.Publish(c.data(), c.size(), 0.0f);
        }
        done = true;
    });
    float last = 0;
    bool torn = false, backwards = false;
    while (!done.load() && !torn) {
        const float* c = x.Acquire();
        for (int i = 1; i < 4096; ++i)
            torn |= c[i] != c[0];
        backwards |= c[0] < last;
        last = c[0];
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    // After the join the last published curve must be the one acquired.
    EXPECT_EQ(x.Acquire()[4095], 2000.0f);
}
