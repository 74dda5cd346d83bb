// Heaps, global/local memory and virtual memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

// Checks the memory calls by what a caller can observe: returned pointers, reported sizes, zeroed
// or kept bytes, and error codes. Refused calls are mixed in with accepted ones on the same block,
// so a refusal must also leave that block usable. Marker bytes are written before a resize or
// decommit to tell kept contents from fresh zeros. The steps in a test build on one another,
// because later checks rely on the size, lock count or commit state left by earlier ones.
TEST(MemoryHeap, AllocZeroReallocSizeFree) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    std::memset(p, 0xAB, 100);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[99], 0xAB);
    EXPECT_EQ(p[100], 0);
    EXPECT_EQ(p[299], 0);
    EXPECT_EQ(HeapSize(heap, 0, p), 300u);
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 5000), nullptr) << "cannot grow in place";
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 10), p);
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_EQ(HeapSize(heap, 0, p), static_cast<SIZE_T>(-1));
    int local = 0;
    EXPECT_FALSE(HeapFree(heap, 0, &local)) << "not a block of the heap";
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(MemoryHeap, PrivateHeapsKeepTheirLimitAndFreeOnDestroy) {
    // The third argument caps the heap at 1000 bytes: one block of 600 fits, but a second would
    // bring the total to 1200.
    HANDLE heap = HeapCreate(0, 0, 1000);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, 600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr) << "over the maximum";
    // The refused free must leave the block with its own heap, where HeapDestroy then releases it;
    // that is why `a` is not freed separately.
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, a)) << "a block of another heap";
    EXPECT_TRUE(HeapDestroy(heap));
    // The destroyed heap's handle must be refused from now on, and the process heap cannot be
    // destroyed at all.
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

TEST(MemoryGlobal, FixedBlocksAreTheirOwnPointer) {
    HGLOBAL h = GlobalAlloc(GPTR, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), static_cast<LPVOID>(h));
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[63], 0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 64u);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr) << "a fixed block may not move without GMEM_MOVEABLE";
    // The handle of a fixed block is its address, so a move changes the handle. After this call
    // only `moved` may be used; the refused attempt before it left `h` valid.
    HGLOBAL moved = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(moved))[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(MemoryGlobal, MovableBlocksLockCountAndResize) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // The handle of a movable block is not its address: GlobalLock supplies the pointer, and
    // GlobalHandle leads back from it.
    EXPECT_NE(static_cast<void*>(p), static_cast<void*>(h));
    EXPECT_EQ(p[15], 0);
    std::strcpy(p, "clipboard");
    EXPECT_EQ(GlobalLock(h), p);
    // The low byte of the flags is the lock count, 2 after two GlobalLock calls that returned the
    // same address.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_TRUE(GlobalUnlock(h));
    // GlobalUnlock returns FALSE both when the last lock goes and when it fails, so only the last
    // error tells them apart. The 12345 shows that the call itself sets NO_ERROR.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "last lock gone";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << "the handle stays";
    // The resize may have moved the contents, so the old pointer is dropped and the block locked
    // again.
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(p, "clipboard");
    EXPECT_EQ(p[4095], 0);
    EXPECT_EQ(GlobalSize(h), 4096u);
    GlobalUnlock(h);
    // A discarded block has lost its memory but keeps its handle, which still has to be freed.
    ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h) << "resized to nothing: discarded";
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_NE(GlobalFlags(h) & 0x4000u, 0u) << "GMEM_DISCARDED";
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), h) << "freeing twice fails";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(MemoryGlobal, LocalAllocSharesTheAllocator) {
    HLOCAL a = LocalAlloc(LPTR, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LocalSize(a), 10u);
    EXPECT_EQ(GlobalFree(a), nullptr) << "freed by either family";
    HLOCAL b = LocalAlloc(LHND, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LocalLock(b), nullptr) << "a movable block of size 0 is discarded";
    EXPECT_EQ(LocalFree(b), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    // The address of a local variable is no allocation, so LocalFree hands it back to signal
    // failure.
    int x;
    EXPECT_EQ(LocalFree(static_cast<HLOCAL>(static_cast<void*>(&x))),
              static_cast<HLOCAL>(static_cast<void*>(&x)));
}

TEST(MemoryVirtual, ReserveCommitDecommitRelease) {
    const SIZE_T size = 1 << 20;
    // Reserving only sets addresses aside: nothing in the range may be touched until it is
    // committed.
    auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u) << "reservations start on the granularity";
    // Offset 8192 is the start of a 4096-byte page, so the returned address is the one asked for.
    // The 100 bytes are rounded up to the whole page.
    ASSERT_EQ(VirtualAlloc(base + 8192, 100, MEM_COMMIT, PAGE_READWRITE), base + 8192);
    base[8192] = 7;
    base[8192 + 99] = 9;
    ASSERT_TRUE(VirtualFree(base + 8192, 100, MEM_DECOMMIT));
    ASSERT_EQ(VirtualAlloc(base + 8192, 100, MEM_COMMIT, PAGE_READWRITE), base + 8192);
    EXPECT_EQ(base[8192], 0) << "a decommitted page comes back zeroed";
    // Neither refused release may free anything, or the correct one below would fail. Once that
    // has succeeded, repeating it must fail.
    EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE)) << "release needs size 0";
    EXPECT_FALSE(VirtualFree(base + 4096, 0, MEM_RELEASE)) << "and the base address";
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));

    auto* committed =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, 5000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(committed[4999], 0);
    committed[4999] = 1;
    EXPECT_TRUE(VirtualFree(committed, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
    // PAGE_GUARD only modifies another protection such as PAGE_READWRITE and is not valid alone.
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_GUARD), nullptr);
    int outside;
    EXPECT_EQ(VirtualAlloc(&outside, 16, MEM_COMMIT, PAGE_READWRITE), nullptr) << "not inside a reservation";
}
