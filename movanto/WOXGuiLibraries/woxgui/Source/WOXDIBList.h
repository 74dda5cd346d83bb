// The process-wide cache of skin bitmaps by file name: each file is loaded once and shared by
// every control and template that names it, with a use count per file and the memory the
// bitmaps take. The library start-up makes the single list and its shut-down deletes it.
#pragma once

#include "Forward.h"

#include <cstdint>
#include <vector>

struct DIBListEntry {
    char name[260] = {}; // the path exactly as acquired
    CWOX_DIB* bitmap = nullptr;
    uint8_t keep = 0; // stays listed after its last release
    int32_t useCount = 0;
};

class CWOX_DIBList {
public:
    CWOX_DIBList() = default;
    CWOX_DIBList(const CWOX_DIBList&) = delete;
    CWOX_DIBList& operator=(const CWOX_DIBList&) = delete;
    // Removes every entry with its bitmap, whatever its use count.
    virtual ~CWOX_DIBList();

    // The bitmap of the path (byte-exact, case-sensitive), loaded on first use; each call counts
    // a use. Null when the file does not load, or for a path of 260 bytes or more.
    CWOX_DIB* Acquire(const char* path, bool keep);
    // Gives one use back and clears the caller's pointer; false (pointer untouched) when the list
    // does not hold that bitmap.
    bool Release(CWOX_DIB** bitmap);
    DIBListEntry* FindByName(const char* path, int* index = nullptr) const;
    DIBListEntry* FindByDIB(const CWOX_DIB* bitmap, int* index = nullptr) const;
    void RemoveAt(int index);
    void RemoveAll();

    int GetCount() const { return int(m_entries.size()); }
    int32_t GetMemoryInUse() const { return m_memoryInUse; }
    // What a bitmap is charged: |height| x width x bits / 8 plus the 40-byte header.
    static int32_t SizeOf(const CWOX_DIB& bitmap);

private:
    std::vector<DIBListEntry*> m_entries;
    int32_t m_memoryInUse = 0;
};

// The list made by InitWoxGuiLibrary; null before and after the library's life.
CWOX_DIBList* GetWoxDIBList();
