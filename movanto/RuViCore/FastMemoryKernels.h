// The copy and clear kernels behind FastCopyMemory, FastZeroMemory and the named copy kernels.
// Internal to the typed-memory unit; every kernel gives exactly the result of memcpy/memset.
#pragma once

#include <cstddef>

namespace fastmem {

// From these sizes on the non-temporal stores beat the cached ones (see bench/fast_memory.cpp):
// below them the bytes touched fit the last-level cache and the C library's routines are faster.
// Both follow the processor's last-level cache and are never below 256 KiB.
size_t StreamingCopyThreshold();
size_t StreamingZeroThreshold();
// The size of the last-level cache one processor shares (8 MiB when it cannot be learned).
size_t LastLevelCacheSize();

bool CpuHasSse2();
bool CpuHasAvx2();

// Non-temporal copy and clear of a whole block (any alignment, any length).
void StreamingCopy(void* destination, const void* source, size_t length);
void StreamingZero(void* buffer, size_t length);
// The same on a chosen instruction set, for the tests that compare the variants.
void StreamingCopySse2(void* destination, const void* source, size_t length);
void StreamingZeroSse2(void* buffer, size_t length);
void StreamingCopyAvx2(void* destination, const void* source, size_t length);
void StreamingZeroAvx2(void* buffer, size_t length);

// pieces x 16 bytes with non-temporal 8-byte stores, optionally prefetching 768 bytes ahead.
void CopyPieces16(void* destination, const void* source, size_t pieces, bool prefetch);
// 64-byte pieces, non-temporal above 64 KiB, with a backwards cache fill of 8 KiB blocks above
// 201727 bytes.
void BlockPrefetchCopy(void* destination, const void* source, size_t length);
// 64-byte pieces with 16-byte non-temporal stores and a prefetch 320 bytes ahead.
void StreamingSseCopy(void* destination, const void* source, size_t length);

} // namespace fastmem
