// Hands a curve of floats from the settings side to the audio thread without a lock and without
// memory on either side after Prepare: three slots of the same length, one the writer fills, one
// the reader uses, one in between. Publishing swaps the filled slot with the middle one; the
// reader takes the middle slot in exchange for its own when a newer curve waits there. The reader
// keeps its slot for as long as it uses it, so a curve is never changed or freed under it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

class CCurveExchange {
public:
    // Three slots of `values` floats set to `fill`; false when the memory cannot be had. Not
    // while a reader or writer uses the exchange.
    bool Prepare(size_t values, float fill) {
        try {
            for (std::vector<float>& s : slots)
                s.assign(values, fill);
        } catch (const std::bad_alloc&) {
            for (std::vector<float>& s : slots)
                s = {};
            return false;
        }
        back = 0;
        middle.store(1, std::memory_order_relaxed);
        front = 2;
        return true;
    }

    size_t Size() const { return slots[0].size(); }

    // Off the audio thread: makes the first values of `curve` (the rest keep `fill`) the curve the
    // reader takes next. Writers wait for each other, never for the reader.
    void Publish(const float* curve, size_t count, float fill) {
        std::lock_guard<std::mutex> guard(writer);
        std::vector<float>& s = slots[back];
        const size_t n = curve ? std::min(count, s.size()) : 0;
        std::copy(curve, curve + n, s.begin());
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(n), s.end(), fill);
        back = middle.exchange(static_cast<uint8_t>(back | kFresh), std::memory_order_acq_rel) & kIndex;
    }

    // On the audio thread: the newest published curve, valid until the next call. Allocates
    // nothing and never waits; null before Prepare.
    const float* Acquire() {
        if (middle.load(std::memory_order_relaxed) & kFresh)
            front = middle.exchange(front, std::memory_order_acq_rel) & kIndex;
        return slots[front].empty() ? nullptr : slots[front].data();
    }

private:
    static constexpr uint8_t kIndex = 0x3, kFresh = 0x4;
    std::vector<float> slots[3];
    std::mutex writer;
    uint8_t back = 0;               // the writer's, under its lock
    std::atomic<uint8_t> middle{1}; // index, and kFresh when the reader has not taken it
    uint8_t front = 2;              // the reader's
};
