// The 128-bit effect flag set.
#include "model/records/EffFlags.h"

#include "core/Logger.h"

#include <atomic>

namespace {

constexpr char kIndexError[] = "CEffFlags::%s error: index = %ld is out of bounds.\n";

CEffFlags g_initialFlags; // set at start-up

} // namespace

CEffFlags::CEffFlags(uint32_t word, int32_t index) {
    // The words start at zero, so returning early leaves a valid empty set.
    if (index < 0 || index >= kWords) {
        TraceLog(kIndexError, "CEffFlags", index);
        return;
    }
    m_Words[index] = word;
}

CEffFlags CEffFlags::FromFlagNumber(int32_t n) {
    CEffFlags flags;
    // Must come before the division: -5 / 32 is 0 and would pass the word test, and the shift by
    // -5 would then be undefined.
    if (n < 0)
        return flags;
    if (n / 32 >= kWords) {
        TraceLog(kIndexError, "FromFlagNumber", n / 32);
        return flags;
    }
    // Flag 37 goes to word 1, bit 5, so that word becomes 0x20.
    flags.m_Words[n / 32] = 1u << (n % 32);
    return flags;
}

// Works on a copy, so this set stays unchanged; AndWith is the form that changes it in place.
CEffFlags CEffFlags::And(const CEffFlags& other) const {
    CEffFlags result(*this);
    return result.AndWith(other);
}

CEffFlags& CEffFlags::AndWith(const CEffFlags& other) {
    for (int i = 0; i < kWords; ++i)
        m_Words[i] &= other.m_Words[i];
    return *this;
}

CEffFlags CEffFlags::Or(const CEffFlags& other) const {
    CEffFlags result(*this);
    return result.OrWith(other);
}

CEffFlags& CEffFlags::OrWith(const CEffFlags& other) {
    for (int i = 0; i < kWords; ++i)
        m_Words[i] |= other.m_Words[i];
    return *this;
}

// Flips all 128 bits, including those no effect uses: the inverse of an empty set has every bit
// on.
CEffFlags CEffFlags::Not() const {
    CEffFlags result;
    for (int i = 0; i < kWords; ++i)
        result.m_Words[i] = ~m_Words[i];
    return result;
}

// Clears the bits that are set in the other set: 0110 without 0011 leaves 0100.
CEffFlags& CEffFlags::Remove(const CEffFlags& other) {
    for (int i = 0; i < kWords; ++i)
        m_Words[i] &= ~other.m_Words[i];
    return *this;
}

bool CEffFlags::IsEqual(const CEffFlags& other) const {
    for (int i = 0; i < kWords; ++i)
        if (m_Words[i] != other.m_Words[i])
            return false;
    return true;
}

bool CEffFlags::Any() const {
    for (uint32_t w : m_Words)
        if (w)
            return true;
    return false;
}

bool CEffFlags::Intersects(const CEffFlags& other) const {
    for (int i = 0; i < kWords; ++i)
        if (m_Words[i] & other.m_Words[i])
            return true;
    return false;
}

namespace {

// Gives atomic access to a plain word, which keeps the class freely copyable. While other threads
// use a word this way, the non-atomic methods must not touch it.
std::atomic_ref<uint32_t> WordRef(const uint32_t& word) {
    // The words are never placed in read-only memory when shared with readers; a const set is
    // only read here.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word));
}

} // namespace

void CEffFlags::AtomicSetBit(int32_t n) {
    // Out-of-range numbers are dropped silently here, unlike in FromFlagNumber, which traces those
    // that are too high.
    if (n < 0 || n >= kBits)
        return;
    // The release order pairs with the acquire loads in AtomicLoad and AtomicIsSet: a thread that
    // sees the bit also sees what was written before it.
    WordRef(m_Words[n / 32]).fetch_or(1u << (n % 32), std::memory_order_release);
}

void CEffFlags::AtomicClearBit(int32_t n) {
    if (n < 0 || n >= kBits)
        return;
    WordRef(m_Words[n / 32]).fetch_and(~(1u << (n % 32)), std::memory_order_release);
}

// Each word is read atomically but the four are not read as one, so a change spanning two words
// may be seen half done.
CEffFlags CEffFlags::AtomicLoad() const {
    CEffFlags result;
    for (int i = 0; i < kWords; ++i)
        result.m_Words[i] = WordRef(m_Words[i]).load(std::memory_order_acquire);
    return result;
}

void CEffFlags::AtomicRemove(const CEffFlags& other) {
    for (int i = 0; i < kWords; ++i)
        if (other.m_Words[i])
            WordRef(m_Words[i]).fetch_and(~other.m_Words[i], std::memory_order_release);
}

void CEffFlags::AtomicAdd(const CEffFlags& other) {
    for (int i = 0; i < kWords; ++i)
        if (other.m_Words[i])
            WordRef(m_Words[i]).fetch_or(other.m_Words[i], std::memory_order_release);
}

// Goes word by word, so a concurrent reader may find some words cleared and others not yet.
void CEffFlags::AtomicClear() {
    for (int i = 0; i < kWords; ++i)
        WordRef(m_Words[i]).store(0, std::memory_order_release);
}

const CEffFlags& GetInitialEffFlags() {
    return g_initialFlags;
}

// A plain assignment without a lock, so no other thread may be reading the initial set meanwhile.
void SetInitialEffFlags(const CEffFlags& flags) {
    g_initialFlags = flags;
}
