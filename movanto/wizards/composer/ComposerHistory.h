// The composer's choice histories: a ring of recently used items (borrowed pointers), each
// with a use count, whose newest end holds the item used last. Items are compared by the
// engine's identity rules, never by address.
#pragma once

#include "wizards/composer/ComposerRecords.h"

#include <cstdint>
#include <vector>

#include "core/Logger.h"

// The cursor is shared by the walk and the edits: First, Prev and Contains move it, and Bump and
// ReplaceEntry act on the slot where it stands. Any search therefore changes what ItemAtCursor and
// CountAtCursor return.
template <class T> class CECAHistory {
public:
    struct Entry {
        T* item = nullptr;
        int32_t count = 0;
    };

    // At least one slot is kept, so the modulo by Capacity() never divides by zero.
    explicit CECAHistory(int capacity) : m_entries(capacity > 0 ? capacity : 1) {}

    int Capacity() const { return static_cast<int>(m_entries.size()); }
    int Size() const { return m_size; }
    int Cursor() const { return m_cursor; }
    int Last() const { return m_last; }
    int Next() const { return m_next; }
    const Entry& At(int slot) const { return m_entries[slot]; }
    // On an empty ring the cursor stands on a default entry, which gives count 0 and a null item.
    int CountAtCursor() const { return m_entries[m_cursor].count; }
    T* ItemAtCursor() const { return m_entries[m_cursor].item; }

    // In a full ring m_next is the oldest slot, so a push overwrites the oldest entry and the size
    // stays.
    void Push(T* item) {
        m_entries[m_next] = {item, 1};
        m_cursor = m_last = m_next;
        m_next = (m_next + 1) % Capacity();
        if (m_size < Capacity())
            ++m_size;
    }
    bool First(T*& out) {
        if (!m_entries[m_last].item)
            return false;
        m_cursor = m_last;
        out = m_entries[m_cursor].item;
        return true;
    }
    bool Prev(T*& out) {
        if (m_size == 0 || m_cursor == Oldest())
            return false;
        m_cursor = m_cursor == 0 ? Capacity() - 1 : m_cursor - 1;
        out = m_entries[m_cursor].item;
        return true;
    }
    // Walks from newest to oldest and leaves the cursor on the match, which Use and ReplaceEntry
    // depend on; after a miss it rests on the oldest entry.
    bool Contains(const T* item) {
        T* at = nullptr;
        if (!First(at))
            return false;
        do {
            if (Same(at, item))
                return true;
        } while (Prev(at));
        return false;
    }
    void Bump() {
        ++m_entries[m_cursor].count;
        MoveCursorToNewest();
    }
    void Use(T* item) {
        if (Contains(item)) {
            if (Same(m_entries[m_cursor].item, item))
                Bump();
        } else {
            Push(item);
        }
    }
    bool ReplaceEntry(const T* old, T* replacement) {
        // The search for old has to come last, because it leaves the cursor on the slot to
        // overwrite. Refusing a replacement already present keeps items unique.
        if (Contains(replacement) || !Contains(old))
            return false;
        m_entries[m_cursor] = {replacement, 1};
        MoveCursorToNewest();
        return true;
    }
    void Resize(int n) {
        if (n <= 0 || n == Capacity())
            return;
        if (n < m_size)
            TraceLog("\nHistory warning: new size is lower than the old --> loss of data\n");
        std::vector<Entry> fresh(n);
        const int keep = m_size < n ? m_size : n;
        const int k = keep - 1;
        int slot = m_last;
        // Copies backwards from the newest entry, so shrinking drops the oldest: A, B, C, D
        // resized to 2 leaves C, D in slots 0 and 1, with m_next back at 0.
        for (int i = k; i >= 0; --i) {
            fresh[i] = m_entries[slot];
            slot = slot == 0 ? Capacity() - 1 : slot - 1;
        }
        m_cursor = m_last = k > 0 ? k : 0;
        m_size = k + 1;
        m_next = k < n - 1 ? k + 1 : 0;
        m_entries.swap(fresh);
    }
    void Clear() {
        for (Entry& e : m_entries)
            e = {};
        m_size = m_cursor = m_last = m_next = 0;
    }

private:
    static bool Same(const SECAPattern* a, const SECAPattern* b) { return SamePattern(a, b); }
    static bool Same(const SECATrack* a, const SECATrack* b) { return SameTrack(a, b); }
    int Oldest() const {
        // The difference is negative once the ring has wrapped: capacity 3 after four pushes gives
        // (1 - 3) % 3 = -2, corrected to slot 1.
        int o = (m_next - m_size) % Capacity();
        return o < 0 ? o + Capacity() : o;
    }
    // Swaps the entry forward one slot at a time, so the others keep their order: moving A in A,
    // B, C gives B, C, A. A plain exchange with the newest would break the order of use.
    void MoveCursorToNewest() {
        while (m_cursor != m_last) {
            int h = (m_cursor + 1) % Capacity();
            if (h == m_next)
                break;
            std::swap(m_entries[m_cursor], m_entries[h]);
            m_cursor = h;
        }
    }

    std::vector<Entry> m_entries;
    int m_size = 0;
    int m_cursor = 0;
    int m_last = 0;
    int m_next = 0;
};

typedef CECAHistory<SECAPattern> CECAPatternHistory;
typedef CECAHistory<SECATrack> CECATrackHistory;
