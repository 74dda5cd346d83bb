// A multiset of object numbers: how many objects (in the open arrangements and their undo copies)
// carry each number. An open-addressed table of (number, count) kept at most half full: a change
// touches its own number only, whatever the size of the set, and allocates only when the table
// doubles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class NumbersInUse {
public:
    NumbersInUse() = default;
    // May throw std::bad_alloc.
    explicit NumbersInUse(const std::vector<int32_t>& taken) {
        Rehash(TableSizeFor(taken.size()));
        for (int32_t n : taken)
            Place(n, 1);
    }
    bool Contains(int32_t n) const { return !slots_.empty() && slots_[Find(n)].count != 0; }
    // May throw std::bad_alloc; the set is then unchanged.
    void Add(int32_t n) {
        if ((used_ + 1) * 2 > slots_.size())
            Rehash(TableSizeFor(used_ + 1));
        Place(n, 1);
    }
    // One occurrence of n goes; nothing when n is not in the set.
    void Remove(int32_t n) {
        if (slots_.empty())
            return;
        size_t hole = Find(n);
        if (slots_[hole].count == 0 || --slots_[hole].count != 0)
            return;
        --used_;
        // The numbers after the hole that would no longer be found across it move back into it.
        const size_t mask = slots_.size() - 1;
        for (size_t j = (hole + 1) & mask; slots_[j].count != 0; j = (j + 1) & mask) {
            const size_t home = Home(slots_[j].number);
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                slots_[hole] = slots_[j];
                slots_[j].count = 0;
                hole = j;
            }
        }
    }

private:
    struct Slot {
        int32_t number = 0;
        uint32_t count = 0; // 0: empty
    };

    // A power of two at least twice the numbers to hold, 16 at the least.
    static size_t TableSizeFor(size_t numbers) {
        size_t size = 16;
        while (size < 2 * numbers)
            size *= 2;
        return size;
    }
    // Runs of 16 consecutive numbers (what the counter draws) share one scattered block of 16
    // slots: an arrangement's numbers, noted and looked up in order, touch the table a cache line
    // after the other instead of one line per number.
    size_t Home(int32_t n) const {
        const uint32_t u = uint32_t(n);
        const size_t block = static_cast<size_t>((uint64_t(u >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
        return ((block << 4) | (u & 15u)) & (slots_.size() - 1);
    }
    // The slot of n, or the empty slot where it would go (the table always has one).
    size_t Find(int32_t n) const {
        const size_t mask = slots_.size() - 1;
        size_t i = Home(n);
        while (slots_[i].count != 0 && slots_[i].number != n)
            i = (i + 1) & mask;
        return i;
    }
    void Place(int32_t n, uint32_t count) {
        Slot& s = slots_[Find(n)];
        if (s.count == 0) {
            s.number = n;
            ++used_;
        }
        s.count += count;
    }
    void Rehash(size_t size) {
        if (size <= slots_.size())
            return;
        std::vector<Slot> old(size); // may throw: nothing has changed yet
        old.swap(slots_);
        int bits = 0;
        while ((size_t(1) << bits) < size)
            ++bits;
        shift_ = 64 - std::max(bits - 4, 1); // the block index: the slot's bits above the low 4
        used_ = 0;
        for (const Slot& s : old)
            if (s.count != 0)
                Place(s.number, s.count);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0; // numbers with a count
    int shift_ = 64;
};
