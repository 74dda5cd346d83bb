// A fixed ring of values between one producing and one consuming thread, without locks: the
// producer publishes a slot with a release store of the tail, the consumer frees it with a
// release store of the head. Either side may change threads only through some other
// synchronisation (a stopped stream, a mutex of that side).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace win32::audio {

template <class T, size_t N> class SpscRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "the capacity is a power of two");

public:
    static constexpr size_t kCapacity = N;

    // False when the ring is full.
    bool Push(const T& value) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == N)
            return false;
        slots_[tail & (N - 1)] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The oldest value, left in the ring; false when it is empty.
    bool Front(T* value) const {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (tail_.load(std::memory_order_acquire) == head)
            return false;
        *value = slots_[head & (N - 1)];
        return true;
    }
    // Drops the oldest value; only after Front answered true.
    void Drop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    bool Pop(T* value) {
        if (!Front(value))
            return false;
        Drop();
        return true;
    }
    // Either side, or a third thread, may ask; the answers may be old by the time they are used.
    size_t Size() const {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
    }
    bool Empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> slots_{};
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

} // namespace win32::audio
