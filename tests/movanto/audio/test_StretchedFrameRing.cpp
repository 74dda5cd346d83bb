// The ring of stretched frames between the feeder's read-ahead and the mix: the mix takes the
// frames of its positions in a row, drops what lies before them, and a short ring answers fewer.
#include "audio/StretchedFrameRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Publishes frames whose single int32 value is their position, `count` of them from `first`, in
// as many writes as the ring's end asks for; false when the ring has no room.
bool Put(StretchedFrameRing& ring, int32_t first, int32_t count) {
    while (count > 0) {
        int32_t contiguous = 0;
        auto* area = reinterpret_cast<int32_t*>(ring.WriteArea(&contiguous));
        const int32_t n = std::min(count, contiguous);
        if (n <= 0)
            return false;
        for (int32_t i = 0; i < n; ++i)
            area[i] = first + i;
        ring.Publish(n, first);
        first += n;
        count -= n;
    }
    return true;
}

TEST(StretchedFrameRing, TheMixTakesItsPositionsInARowAcrossTheRingsEnd) {
    StretchedFrameRing ring;
    ASSERT_TRUE(ring.Size(8, 4));
    struct Run {
        int32_t first, count; // published
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        int32_t position, frames;
        int32_t taken;
        int32_t oldestAfter; // -1: empty
    } cases[] = {
        {"all it holds", {{100, 6}}, 100, 6, 6, -1},
        {"a short ring", {{100, 3}}, 100, 6, 3, -1},
        {"older frames dropped", {{100, 6}}, 103, 2, 2, 105},
        {"a run of another stream before", {{500, 3}, {100, 4}}, 100, 4, 4, -1},
        {"nothing of the position", {{100, 4}}, 300, 2, 0, -1},
        {"a jump inside the ring stops the run", {{100, 3}, {200, 3}}, 100, 6, 3, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start where the last case left the ring, so that the frames wrap round its end.
        int32_t drop = 0;
        while (ring.OldestPosition(&drop)) {
            int32_t scratch = 0;
            ring.Take(&scratch, drop, 1);
        }
        for (const Run& r : c.runs)
            ASSERT_TRUE(Put(ring, r.first, r.count));
        std::vector<int32_t> out(static_cast<size_t>(c.frames), -7);
        ASSERT_EQ(ring.Take(out.data(), c.position, c.frames), c.taken);
        for (int32_t i = 0; i < c.frames; ++i)
            EXPECT_EQ(out[static_cast<size_t>(i)], i < c.taken ? c.position + i : -7) << i;
        int32_t oldest = -1;
        EXPECT_EQ(ring.OldestPosition(&oldest), c.oldestAfter >= 0);
        if (c.oldestAfter >= 0)
            EXPECT_EQ(oldest, c.oldestAfter);
    }
    // A full ring takes no more.
    ring.Clear();
    EXPECT_TRUE(Put(ring, 0, 8));
    EXPECT_EQ(ring.FreeFrames(), 0);
    EXPECT_FALSE(Put(ring, 8, 1));
}

} // namespace
