// A stream's input queue: copied and kept pieces come out in the order they went in, across the
// ring's end, when kept pieces outnumber the runs, and a piece that does not fit leaves it as it was.
#include "mux/MuxErrors.h"
#include "mux/MuxInputQueue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using hdauthor::MuxInputQueue;

namespace {

// Random pieces, copied or kept (some following the kept piece before them), read in random
// amounts, against a plain list of the bytes. Kept pieces are slices of `source`, which stays.
TEST(MuxQueue, PiecesComeOutInOrder) {
    struct Case {
        const char* what;
        uint32_t maxPiece;
        int keepPercent;
        int followPercent; // of the kept pieces: those that go on where the last one ended
        int writePercent;  // of the steps; the others read
        uint32_t maxRead;
        bool roundTheRing; // more than twice the capacity goes through
    };
    const Case cases[] = {
        {"copied only", 400000, 0, 0, 50, 300000, true},
        {"kept only, one after the other", 200000, 100, 100, 50, 150000, true},
        {"kept apart, more than the runs", 6000, 100, 0, 90, 60000, true},
        {"mixed, small reads", 400, 50, 50, 30, 184, false},
        {"mixed, large reads", 900000, 60, 30, 50, 2000000, true},
        {"mixed, full most of the time", 100000, 50, 20, 80, 100000, true},
    };
    std::vector<uint8_t> source(MuxInputQueue::kCapacity * 3);
    std::mt19937 rng(7);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(rng());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MuxInputQueue q;
        ASSERT_EQ(q.Create(0), 0u);
        std::vector<uint8_t> model; // from `head` on
        size_t head = 0;
        std::vector<uint8_t> out(2000000);
        size_t keptEnd = 0; // where the last kept piece ended in `source`
        uint64_t written = 0;
        for (int step = 0; step < 5000; ++step) {
            if (static_cast<int>(rng() % 100) < c.writePercent) {
                const uint32_t n = 1 + rng() % c.maxPiece;
                const bool keep = static_cast<int>(rng() % 100) < c.keepPercent;
                size_t at = rng() % (source.size() - n);
                if (keep && static_cast<int>(rng() % 100) < c.followPercent && keptEnd + n <= source.size())
                    at = keptEnd;
                const uint8_t* p = source.data() + at;
                const uint32_t r = keep ? q.Keep(p, n) : q.Write(p, n);
                if (model.size() - head + n > MuxInputQueue::kCapacity) {
                    ASSERT_EQ(r, hdauthor::kMuxErrQueueOverflow);
                } else {
                    ASSERT_EQ(r, 0u);
                    model.insert(model.end(), p, p + n);
                    written += n;
                    if (keep)
                        keptEnd = at + n;
                }
            } else {
                const uint32_t n = 1 + rng() % c.maxRead;
                uint32_t got = 0;
                const uint32_t r = q.Read(out.data(), n, &got);
                if (model.size() == head) {
                    ASSERT_EQ(r, hdauthor::kMuxErrQueueOverflow);
                    ASSERT_EQ(got, 0u);
                    continue;
                }
                ASSERT_EQ(r, 0u);
                ASSERT_EQ(got, std::min<size_t>(n, model.size() - head));
                ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin() + head))
                    << "step " << step;
                head += got;
                if (head > MuxInputQueue::kCapacity) {
                    model.erase(model.begin(), model.begin() + head);
                    head = 0;
                }
            }
            ASSERT_EQ(q.Fill(), model.size() - head);
        }
        if (c.roundTheRing) {
            EXPECT_GT(written, 2ull * MuxInputQueue::kCapacity);
        }
    }
}

} // namespace
