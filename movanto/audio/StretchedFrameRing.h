// A fixed single-producer single-consumer ring of mix-format frames, each marked with the timeline
// position it plays at. The feeder's read-ahead side writes an object's stretched frames into it
// (away from the real-time mix); the mix takes the frames of the positions it mixes and nothing
// else: no allocation, no lock, no wait. The memory is sized on the producer's side while no mix
// reads the ring.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

class StretchedFrameRing {
public:
    // Neither side running: room for `frames` frames of `frameBytes` bytes, emptied. False (and
    // no room) when memory fails.
    bool Size(int32_t frames, int32_t frameBytes) {
        Clear();
        try {
            if (frames != m_capacity || frameBytes != m_frameBytes) {
                m_bytes.assign(static_cast<size_t>(frames) * static_cast<size_t>(frameBytes), 0);
                m_positions.assign(static_cast<size_t>(frames), 0);
            }
        } catch (const std::bad_alloc&) {
            m_bytes.clear();
            m_positions.clear();
            m_capacity = m_frameBytes = 0;
            return false;
        }
        m_capacity = frames;
        m_frameBytes = frameBytes;
        return true;
    }
    // Neither side running.
    void Clear() {
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }
    int32_t Capacity() const { return m_capacity; }
    int32_t FrameBytes() const { return m_frameBytes; }

    // ---- producer ----
    int32_t FreeFrames() const {
        const uint64_t used = m_head.load(std::memory_order_relaxed) - m_tail.load(std::memory_order_acquire);
        return m_capacity - static_cast<int32_t>(used);
    }
    // Where the next frames go, and how many of them lie there without wrapping.
    uint8_t* WriteArea(int32_t* contiguous) {
        const uint64_t head = m_head.load(std::memory_order_relaxed);
        const int32_t at = m_capacity > 0 ? static_cast<int32_t>(head % static_cast<uint64_t>(m_capacity)) : 0;
        *contiguous = std::min(FreeFrames(), m_capacity - at);
        return m_bytes.data() + static_cast<size_t>(at) * static_cast<size_t>(m_frameBytes);
    }
    // Hands the `frames` frames written at the write area to the consumer: they play at the
    // positions from `firstPosition` on.
    void Publish(int32_t frames, int32_t firstPosition) {
        const uint64_t head = m_head.load(std::memory_order_relaxed);
        for (int32_t i = 0; i < frames; ++i)
            m_positions[static_cast<size_t>((head + static_cast<uint64_t>(i)) % static_cast<uint64_t>(m_capacity))] =
                firstPosition + i;
        m_head.store(head + static_cast<uint64_t>(frames), std::memory_order_release);
    }
    // The position of the oldest frame the consumer has not taken; false when there is none.
    bool OldestPosition(int32_t* position) const {
        const uint64_t tail = m_tail.load(std::memory_order_acquire);
        if (tail == m_head.load(std::memory_order_relaxed))
            return false;
        *position = m_positions[static_cast<size_t>(tail % static_cast<uint64_t>(m_capacity))];
        return true;
    }

    // ---- consumer ----
    // Copies the frames of positions `position` ... `position + frames - 1` into `destination`,
    // as far as the ring holds them in a row, after dropping the frames before them (those of
    // positions the mix went past, or of another run). Returns the frames copied.
    int32_t Take(void* destination, int32_t position, int32_t frames) {
        uint64_t tail = m_tail.load(std::memory_order_relaxed);
        const uint64_t head = m_head.load(std::memory_order_acquire);
        const auto slot = [&](uint64_t k) { return static_cast<size_t>(k % static_cast<uint64_t>(m_capacity)); };
        while (tail != head && m_positions[slot(tail)] != position)
            ++tail;
        int32_t n = 0;
        auto* out = static_cast<uint8_t*>(destination);
        while (n < frames && tail != head && m_positions[slot(tail)] == position + n) {
            // The run up to the ring's end, copied at once when its positions follow on.
            const int32_t at = static_cast<int32_t>(slot(tail));
            int32_t run = static_cast<int32_t>(std::min<uint64_t>(head - tail, static_cast<uint64_t>(frames - n)));
            run = std::min(run, m_capacity - at);
            while (run > 1 && m_positions[static_cast<size_t>(at + run - 1)] != position + n + run - 1)
                run = 1;
            std::memcpy(out + static_cast<size_t>(n) * m_frameBytes,
                        m_bytes.data() + static_cast<size_t>(at) * m_frameBytes,
                        static_cast<size_t>(run) * m_frameBytes);
            n += run;
            tail += static_cast<uint64_t>(run);
        }
        m_tail.store(tail, std::memory_order_release);
        return n;
    }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<int32_t> m_positions;
    int32_t m_capacity = 0, m_frameBytes = 0;
    std::atomic<uint64_t> m_head{0}, m_tail{0};
};
