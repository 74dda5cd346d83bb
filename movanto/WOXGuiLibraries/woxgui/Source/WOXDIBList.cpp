// The shared skin-bitmap list.
#include "WOXDIBList.h"

#include "WOXDIB.h"

#include <cstring>
#include <new>

// Keeps one heap entry per loaded path in a vector that owns both the entries and their bitmaps.
// Acquire either counts another use of a listed path or loads the file. Release finds the entry by
// bitmap pointer and drops it through RemoveAt once its uses run out, unless it is marked to stay.
// The byte total is charged at load and credited back in RemoveAt, so entries must leave through
// that method.
CWOX_DIBList::~CWOX_DIBList() {
    RemoveAll();
}

int32_t CWOX_DIBList::SizeOf(const CWOX_DIB& bitmap) {
    if (bitmap.IsEmpty())
        return 0;
    // The cast makes the whole product 64-bit, so large dimensions reach the clamp below instead
    // of overflowing.
    const int64_t bytes = int64_t(bitmap.GetAbsHeight()) * bitmap.GetWidth() * bitmap.GetBitCount() / 8 + 40;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

DIBListEntry* CWOX_DIBList::FindByName(const char* path, int* index) const {
    for (size_t i = 0; path && i < m_entries.size(); ++i) {
        if (std::strcmp(m_entries[i]->name, path) == 0) {
            if (index)
                *index = int(i);
            return m_entries[i];
        }
    }
    // A miss yields the entry count as index, which RemoveAt ignores as out of range.
    if (index)
        *index = int(m_entries.size());
    return nullptr;
}

DIBListEntry* CWOX_DIBList::FindByDIB(const CWOX_DIB* bitmap, int* index) const {
    for (size_t i = 0; bitmap && i < m_entries.size(); ++i) {
        if (m_entries[i]->bitmap == bitmap) {
            if (index)
                *index = int(i);
            return m_entries[i];
        }
    }
    if (index)
        *index = int(m_entries.size());
    return nullptr;
}

CWOX_DIB* CWOX_DIBList::Acquire(const char* path, bool keep) {
    // At most 259 characters pass, so the later strcpy fits with its terminator.
    if (!path || !*path || std::strlen(path) >= sizeof(DIBListEntry::name))
        return nullptr;
    // A hit leaves the entry's keep mark as the first load set it; the argument is not looked at.
    if (DIBListEntry* entry = FindByName(path)) {
        ++entry->useCount;
        return entry->bitmap;
    }
    auto* entry = new (std::nothrow) DIBListEntry;
    if (!entry)
        return nullptr;
    m_entries.push_back(entry);
    auto* bitmap = new (std::nothrow) CWOX_DIB;
    if (!bitmap || !bitmap->LoadFile(path)) {
        delete bitmap;
        m_entries.pop_back();
        delete entry;
        return nullptr;
    }
    std::strcpy(entry->name, path);
    entry->bitmap = bitmap;
    entry->keep = keep ? 1 : 0;
    entry->useCount = 1;
    m_memoryInUse += SizeOf(*bitmap);
    return bitmap;
}

bool CWOX_DIBList::Release(CWOX_DIB** bitmap) {
    if (!bitmap || !*bitmap)
        return false;
    int index = 0;
    DIBListEntry* entry = FindByDIB(*bitmap, &index);
    if (!entry)
        return false;
    if (--entry->useCount <= 0 && !entry->keep)
        RemoveAt(index);
    *bitmap = nullptr;
    return true;
}

void CWOX_DIBList::RemoveAt(int index) {
    if (index < 0 || index >= int(m_entries.size()))
        return;
    DIBListEntry* entry = m_entries[size_t(index)];
    if (entry->bitmap) {
        // The size is read from the bitmap itself, so the total must be reduced before the delete.
        m_memoryInUse -= SizeOf(*entry->bitmap);
        delete entry->bitmap;
    }
    delete entry;
    m_entries.erase(m_entries.begin() + index);
}

void CWOX_DIBList::RemoveAll() {
    // Going from the back, each erase leaves the lower indexes valid and moves no entries.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        RemoveAt(i);
}
