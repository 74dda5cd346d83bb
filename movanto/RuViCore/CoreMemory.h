// Typed memory: blocks allocated and freed with one of 56 memory types, with a byte counter per
// type, a block counter and a loud report of every misuse in the program log; a plain counted
// heap for untyped blocks; and the bulk copy and clear functions used on large buffers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

typedef int32_t TMemoryType;

#define MEMORY_TYPE_COUNT 56

// Failure codes (one bit each); the latest stays available through GetLastAllocationError.
#define ALLOCATION_ERROR_BAD_MEMTYPE 1
#define ALLOCATION_ERROR_NULL_POINTER 2
#define ALLOCATION_ERROR_ZERO_SIZE 4
#define ALLOCATION_ERROR_NEGATIVE_SIZE 8

// Flags of FormatMemoryStatistics; the program always passes both.
#define MEMSTAT_NAMES 1u
#define MEMSTAT_VALUES 2u

// Resource texts of the failure report.
#define IDS_MEMORY_ALLOCATION_FAILED 3822
#define IDS_MEMORY_DEALLOCATION_FAILED 3824

extern "C" {

// A block of size bytes (cleared for the zero-filled types), or null for size <= 0 or no memory.
// A type outside 0..55 still gives a block, which no type counter holds, and is reported.
void* CoreAlloc(int32_t size, TMemoryType type);
// Size and type must be those of the allocation. A null block or a size <= 0 frees nothing.
void CoreFree(void* block, int32_t size, TMemoryType type);

// The type's table name, or "name n.a."; nothing for a null buffer or one below 64 bytes.
void GetMemoryTypeName(TMemoryType type, char* buffer, int32_t bufferSize);
// Writes the failure details (size, type, code, statistics, stack trace) into the program log.
void LogAllocationFailure(int32_t code, TMemoryType type, int32_t size);

// The statistics table. With a null buffer only *length is set (a bound of the text including
// its terminator); with a buffer of *length bytes the rows that fit are written. Always true
// unless length is null.
bool FormatMemoryStatistics(char* buffer, int32_t* length, DWORD flags);

// Thread-local-storage slots the process can still allocate (0 when 2000 all succeeded).
int32_t CountFreeTlsSlots();

// Counter readings for diagnostics and tests.
int64_t GetMemoryTypeBytes(TMemoryType type); // 0 for a type outside 0..55
int64_t GetMemoryTypeBytesTotal();            // sum over all 56 types
int32_t GetAllocatedBlockCount();
int32_t GetLastAllocationError();

// Moves bytes of live blocks into or out of a type's counter (a holder that re-types its blocks
// before freeing them under the new type); nothing for a type outside 0..55.
void AdjustMemoryTypeBytes(TMemoryType type, int32_t delta);
// Test hook: while set, an allocation for which it answers true fails as an exhausted heap does.
typedef bool (*CoreAllocFailureHook)(int32_t size, TMemoryType type);
void SetCoreAllocFailureHook(CoreAllocFailureHook hook);

// The untyped counted heap. The file and line are accepted for diagnostics.
void* CountedMalloc(size_t size, const char* sourceFile, int sourceLine);
void CountedFree(void* block);
size_t CountedBlockSize(void* block); // the heap size of the block, 0 for null
int64_t GetCountedMallocBytes();

// Bulk copy (non-overlapping ranges) and clear. Blocks too large for the last-level cache (and
// never below 256 KiB) use non-temporal stores when the processor has them and the setting
// "usekatmai" (section "system") allows it; smaller ones go through memcpy/memset, which are
// faster while the data stays in the caches. Null pointers do nothing.
void FastCopyMemory(void* destination, const void* source, size_t length);
void FastZeroMemory(void* buffer, size_t length);

// Copy kernels picked by the bitmap code. The two Mmx forms copy length / 16 pieces of 16 bytes
// only (a remainder is not copied).
void CopyMemoryStreamingMmx(void* destination, const void* source, size_t length);
void CopyMemoryStreamingMmxPrefetch(void* destination, const void* source, size_t length);
void CopyMemoryBlockPrefetch(void* destination, const void* source, size_t length);
void CopyMemoryStreamingSse(void* destination, const void* source, size_t length);

// True when the processor has the streaming SIMD extensions used by the kernels.
bool HasStreamingExtensions();
// Re-reads "usekatmai" from the settings (done once on first use; the shell calls this after
// the settings file is known). SetFastMemoryStreaming overrides it (tests, diagnostics).
void ReloadFastMemorySettings();
void SetFastMemoryStreaming(bool allowed);
bool IsFastMemoryStreaming();

} // extern "C"

// Figures of other subsystems shown in the statistics table. The video engine, the audio engine
// and the GUI library register their sources when they start; a missing source counts 0.
struct TMemoryStatisticsSources {
    void (*videoFrameCounts)(int64_t* first, int64_t* second); // the video-frame allocator
    int32_t (*frameCacheSize)();                               // SbGlobals' frame-cache size
    int64_t (*guiMemoryTotal)();                               // the GUI library's memory total
};
void SetMemoryStatisticsSources(const TMemoryStatisticsSources& sources);
