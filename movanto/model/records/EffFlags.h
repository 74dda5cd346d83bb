// CEffFlags: a set of 128 effect bits held in four 32-bit words (bit n in word n / 32).
// Objects carry three of them (effects switched on, curves switched on, effects bypassed).
// The video-effect code owns the meaning of the bits; the set itself is a plain value.
#pragma once

#include <atomic>
#include <cstdint>

class CEffFlags {
public:
    static constexpr int kWords = 4;
    static constexpr int kBits = 128;

    // The default set: empty.
    CEffFlags() = default;
    CEffFlags(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : m_Words{w0, w1, w2, w3} {}
    // The set with one word at index 0..3; any other index traces and leaves the set empty.
    CEffFlags(uint32_t word, int32_t index);

    // Only bit n; n < 0 or n >= 128 gives the empty set (the latter traced).
    static CEffFlags FromFlagNumber(int32_t n);

    CEffFlags And(const CEffFlags& other) const;
    CEffFlags& AndWith(const CEffFlags& other);
    CEffFlags Or(const CEffFlags& other) const;
    CEffFlags& OrWith(const CEffFlags& other);
    CEffFlags Not() const;
    CEffFlags& Remove(const CEffFlags& other);
    bool IsEqual(const CEffFlags& other) const;
    bool Any() const;
    bool Intersects(const CEffFlags& other) const;

    bool IsSet(int32_t n) const;
    uint32_t Word(int32_t index) const { return index >= 0 && index < kWords ? m_Words[index] : 0; }

    bool operator==(const CEffFlags& other) const { return IsEqual(other); }

    // For sets the render threads read without a lock (an object's switches): each change is one
    // atomic operation on the word that holds the bit, each read one atomic load per word.
    void AtomicSetBit(int32_t n);   // n outside 0..127: nothing
    void AtomicClearBit(int32_t n); // n outside 0..127: nothing
    bool AtomicIsSet(int32_t n) const;
    CEffFlags AtomicLoad() const;
    void AtomicRemove(const CEffFlags& other); // one atomic AND per word
    void AtomicAdd(const CEffFlags& other);    // one atomic OR per word
    void AtomicClear();

private:
    uint32_t m_Words[kWords] = {0, 0, 0, 0};
};

static_assert(sizeof(CEffFlags) == 16, "four 32-bit words");

// A negative n becomes a number far above the bits.
inline bool CEffFlags::IsSet(int32_t n) const {
    const uint32_t bit = static_cast<uint32_t>(n);
    if (bit >= kBits)
        return false;
    return (m_Words[bit / 32] >> (bit % 32)) & 1u;
}

inline bool CEffFlags::AtomicIsSet(int32_t n) const {
    const uint32_t bit = static_cast<uint32_t>(n);
    if (bit >= kBits)
        return false;
    // A const set shared with readers is never placed in read-only memory: it is only read here.
    const uint32_t word =
        std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_Words[bit / 32])).load(std::memory_order_acquire);
    return (word >> (bit % 32)) & 1u;
}

// The program-wide initial flag set that every new object and track copies. Empty until the
// effect code sets it.
const CEffFlags& GetInitialEffFlags();
void SetInitialEffFlags(const CEffFlags& flags);
