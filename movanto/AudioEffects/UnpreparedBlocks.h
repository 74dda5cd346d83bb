// The working memory of an effect is made by its play start, away from the audio thread, so that
// processing a block allocates nothing. A block that arrives before that start (or after the
// memory could not be had) passes through unchanged: the audio thread only counts it here, and
// the play stop traces the count.
#pragma once

#include "core/Logger.h"

#include <atomic>
#include <cstdint>

class CUnpreparedBlocks {
public:
    // On the audio thread: one block passed through unprepared.
    void Note() {
        count.fetch_add(1, std::memory_order_relaxed);
        total.fetch_add(1, std::memory_order_relaxed);
    }
    // Off the audio thread: traces the blocks since the last report under the effect's name.
    void Report(const char* name) {
        const int32_t n = count.exchange(0, std::memory_order_relaxed);
        if (n > 0)
            TraceLog("%s: %d blocks passed through unchanged before the play start prepared the effect\n",
                     name ? name : "effect", n);
    }
    int32_t Pending() const { return count.load(std::memory_order_relaxed); }
    // Blocks of every effect passed through unprepared since the process started.
    static int64_t Total() { return total.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> count{0};
    static inline std::atomic<int64_t> total{0};
};
