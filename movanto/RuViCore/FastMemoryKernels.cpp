// Non-temporal copy and clear kernels. SSE2 is part of every x86-64 processor; the AVX2 forms
// are compiled for that instruction set alone and called only when the processor has it.
#include "RuViCore/FastMemoryKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fastmem {

namespace {

// Decides from which block size on the stores should bypass the caches, and carries out those
// copies and clears. The x86-64 kernels typically bring the destination to the alignment their
// stores need, stream whole pieces, finish the odd bytes with memcpy or memset and end with a
// store fence. StreamingCopy and StreamingZero pick the AVX2 or SSE2 form from a flag set once
// during static initialisation. On other processors the same functions are plain memcpy and memset
// calls, so callers need no conditional code.
constexpr size_t kMinimumThreshold = size_t{256} << 10;

// sysfs knows the cache one core shares (the C library's figure may be the whole package's).
size_t ReadLastLevelCacheSize() {
    // Level 3 is asked first; level 2 stands in on processors that list no third level.
    for (const char* index : {"index3", "index2"}) {
        char path[96];
        std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu0/cache/%s/size", index);
        if (FILE* f = std::fopen(path, "r")) {
            unsigned long long value = 0;
            char unit = 0;
            const int fields = std::fscanf(f, "%llu%c", &value, &unit);
            std::fclose(f);
            // One field is enough: a bare number is taken as bytes. With a unit, "32768K" gives
            // 32768 << 10 = 33554432 bytes.
            if (fields >= 1 && value > 0) {
                if (unit == 'K')
                    value <<= 10;
                else if (unit == 'M')
                    value <<= 20;
                return static_cast<size_t>(value);
            }
        }
    }
    // Reached when neither sysfs entry can be opened or read as a positive number. sysconf answers
    // 0 or -1 when it does not know the size either, and then 8 MiB is assumed.
    const long size = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return size > 0 ? static_cast<size_t>(size) : size_t{8} << 20;
}

} // namespace

size_t LastLevelCacheSize() {
    // A function-local static, because FastMemory.cpp asks for the thresholds during its own
    // static initialisation, which may run before this unit's globals are set. The clamp keeps an
    // odd reading within 1 MiB to 1 GiB.
    static const size_t size = std::clamp(ReadLastLevelCacheSize(), size_t{1} << 20, size_t{1} << 30);
    return size;
}

// A copy touches twice its length; both leave a quarter of the cache to everything else.
size_t StreamingCopyThreshold() {
    // With an 8 MiB cache this gives 3 MiB: such a copy reads 3 MiB and writes 3 MiB, together
    // three quarters of the cache.
    return std::max(kMinimumThreshold, LastLevelCacheSize() / 8 * 3);
}
size_t StreamingZeroThreshold() {
    // A clear touches its length only once, so the limit is twice that of a copy: 6 MiB for an 8
    // MiB cache.
    return std::max(kMinimumThreshold, LastLevelCacheSize() / 4 * 3);
}

#if defined(__x86_64__)

namespace {

constexpr size_t kBlock = 4096;

// Copies the bytes up to the next `alignment` boundary of the destination.
inline size_t AlignHead(uint8_t*& dst, const uint8_t*& src, size_t length, uintptr_t alignment) {
    // The alignment must be a power of two for the masks to work. A destination ending in 5 with
    // alignment 16 gives 16 - 5 = 11 head bytes; an aligned one gives 16, which the outer mask
    // turns into 0.
    size_t head = (alignment - (reinterpret_cast<uintptr_t>(dst) & (alignment - 1))) & (alignment - 1);
    if (head > length)
        head = length;
    std::memcpy(dst, src, head);
    // Both pointers belong to the caller and move on together; the return value is what is left to
    // copy. Only the destination ends up aligned, so the source still needs unaligned loads.
    dst += head;
    src += head;
    return length - head;
}

// The 8-byte streaming store takes any address, and memcpy makes the load legal for an unaligned
// source.
inline void Stream8(uint8_t* dst, const uint8_t* src) {
    long long value;
    std::memcpy(&value, src, sizeof(value));
    _mm_stream_si64(reinterpret_cast<long long*>(dst), value);
}

inline void Stream64By8(uint8_t* dst, const uint8_t* src) {
    for (int i = 0; i < 64; i += 8)
        Stream8(dst + i, src + i);
}

// Read during static initialisation, possibly before the runtime's own processor probe ran.
bool Detect(bool avx2) {
    // The compiler's feature test needs this call first when it runs before the runtime's
    // constructors.
    __builtin_cpu_init();
    return avx2 ? __builtin_cpu_supports("avx2") : __builtin_cpu_supports("sse2");
}
// Both flags are still false until this unit's initialisers have run, so an earlier query is told
// that the feature is absent.
const bool g_sse2 = Detect(false);
const bool g_avx2 = Detect(true);

} // namespace

bool CpuHasSse2() {
    return g_sse2;
}
bool CpuHasAvx2() {
    return g_avx2;
}

// Traced for 10000 bytes and a destination ending in 8: 8 head bytes leave 9992, two 4096-byte
// blocks leave 1800, 56 steps of 32 bytes leave 8 for the final memcpy.
void StreamingCopySse2(void* destination, const void* source, size_t length) {
    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    // _mm_stream_si128 faults on an address that is not a multiple of 16. Every later step
    // advances by a multiple of 32, which keeps the alignment.
    size_t n = AlignHead(dst, src, length, 16);
    while (n >= kBlock) {
        for (size_t i = 0; i < kBlock; i += 64) {
            // One block ahead, so that the loads of the next block meet the cache.
            _mm_prefetch(reinterpret_cast<const char*>(src + kBlock + i), _MM_HINT_NTA);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
        }
        dst += kBlock;
        src += kBlock;
        n -= kBlock;
    }
    while (n >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
        dst += 32;
        src += 32;
        n -= 32;
    }
    std::memcpy(dst, src, n);
    // Streaming stores are weakly ordered. The fence makes them visible before any later store,
    // such as a flag telling another thread that the block is ready.
    _mm_sfence();
}

void StreamingZeroSse2(void* buffer, size_t length) {
    auto* dst = static_cast<uint8_t*>(buffer);
    // Same head calculation as AlignHead, without a source to move along. For 100 bytes at an
    // address ending in 4 the head is 12, one 64-byte step follows and 24 bytes remain for memset.
    size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    if (head > length)
        head = length;
    std::memset(dst, 0, head);
    dst += head;
    size_t n = length - head;
    const __m128i zero = _mm_setzero_si128();
    while (n >= 64) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), zero);
        dst += 64;
        n -= 64;
    }
    std::memset(dst, 0, n);
    _mm_sfence();
}

// The attribute lets the compiler use AVX2 in this function only. Calling it on a processor
// without AVX2 ends in an illegal instruction, so a direct caller must check CpuHasAvx2 first.
__attribute__((target("avx2"))) void StreamingCopyAvx2(void* destination, const void* source, size_t length) {
    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    // The 32-byte streaming stores need a destination that is a multiple of 32.
    size_t n = AlignHead(dst, src, length, 32);
    while (n >= kBlock) {
        for (size_t i = 0; i < kBlock; i += 128) {
            // Each round covers 128 bytes, two 64-byte cache lines, hence two prefetches. In the
            // last block they may point past the source, which is harmless because a prefetch
            // never faults.
            _mm_prefetch(reinterpret_cast<const char*>(src + kBlock + i), _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(src + kBlock + i + 64), _MM_HINT_NTA);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), a);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 64), c);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 96), d);
        }
        dst += kBlock;
        src += kBlock;
        n -= kBlock;
    }
    while (n >= 32) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
        dst += 32;
        src += 32;
        n -= 32;
    }
    std::memcpy(dst, src, n);
    _mm_sfence();
}

// Needs AVX2 like the copy above. Up to 31 head bytes and up to 127 tail bytes go through memset.
__attribute__((target("avx2"))) void StreamingZeroAvx2(void* buffer, size_t length) {
    auto* dst = static_cast<uint8_t*>(buffer);
    size_t head = (32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31;
    if (head > length)
        head = length;
    std::memset(dst, 0, head);
    dst += head;
    size_t n = length - head;
    const __m256i zero = _mm256_setzero_si256();
    while (n >= 128) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), zero);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 32), zero);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 64), zero);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 96), zero);
        dst += 128;
        n -= 128;
    }
    std::memset(dst, 0, n);
    _mm_sfence();
}

void StreamingCopy(void* destination, const void* source, size_t length) {
    // The SSE2 branch needs no test of its own, since x86-64 guarantees SSE2.
    if (g_avx2)
        StreamingCopyAvx2(destination, source, length);
    else
        StreamingCopySse2(destination, source, length);
}

void StreamingZero(void* buffer, size_t length) {
    if (g_avx2)
        StreamingZeroAvx2(buffer, length);
    else
        StreamingZeroSse2(buffer, length);
}

// Copies exactly pieces * 16 bytes and has no tail step. A caller that passes length / 16 for 100
// bytes gets 6 pieces, 96 bytes, and the last 4 stay untouched.
void CopyPieces16(void* destination, const void* source, size_t pieces, bool prefetch) {
    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < pieces; ++i) {
        if (prefetch)
            _mm_prefetch(reinterpret_cast<const char*>(src + 768), _MM_HINT_NTA);
        Stream8(dst, src);
        Stream8(dst + 8, src + 8);
        dst += 16;
        src += 16;
    }
    _mm_sfence();
}

// Chooses its method by the full length: cached 64-byte copies up to 65535 bytes, streaming from
// 65536 on, and cache filling in front of the streaming above 201727. For 210000 bytes to an
// aligned destination there are 3281 pieces: 25 blocks of 128, then 81 single pieces and a 16-byte
// tail.
void BlockPrefetchCopy(void* destination, const void* source, size_t length) {
    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    if (length < 64) {
        std::memcpy(dst, src, length);
        return;
    }
    const bool streaming = length > 65535;
    const bool backfill = length > 201727;
    size_t n = length;
    // Lengths from 32769 to 65536 skip the alignment. That is allowed even for 65536, which
    // streams, because Stream8 accepts any address.
    if (length < 32769 || length > 65536)
        n = AlignHead(dst, src, n, 8);
    size_t pieces = n / 64;
    if (backfill) {
        constexpr size_t kFill = 128; // pieces of one 8 KiB block
        while (pieces >= kFill) {
            // Read the block backwards first: the copy then streams out of the cache.
            uint8_t sink = 0;
            // Reads one byte per 64-byte line, from offset 8128 down to 0. The volatile access
            // keeps the compiler from dropping loads whose result is unused.
            for (size_t off = kFill * 64; off > 0; off -= 64)
                sink ^= *reinterpret_cast<const volatile uint8_t*>(src + off - 64);
            (void)sink;
            for (size_t i = 0; i < kFill; ++i)
                Stream64By8(dst + i * 64, src + i * 64);
            dst += kFill * 64;
            src += kFill * 64;
            pieces -= kFill;
        }
    }
    // Takes all pieces when there was no backfill, otherwise the fewer than 128 left over from it.
    for (; pieces > 0; --pieces) {
        if (streaming)
            Stream64By8(dst, src);
        else
            std::memcpy(dst, src, 64);
        dst += 64;
        src += 64;
    }
    // n was not reduced by the loops, so its remainder is exactly the part that no 64-byte piece
    // covered.
    std::memcpy(dst, src, n % 64);
    _mm_sfence();
}

void StreamingSseCopy(void* destination, const void* source, size_t length) {
    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < 320; i += 64)
        _mm_prefetch(reinterpret_cast<const char*>(src + i), _MM_HINT_NTA);
    size_t n = length;
    if (n >= 64) {
        // The head can take n below 64: 70 bytes with a 12-byte head leave 58, the loop is skipped
        // and memcpy does the rest.
        n = AlignHead(dst, src, n, 16);
        // Must be tested after AlignHead has moved src. It holds only when source and destination
        // had the same offset within 16 bytes, and steps of 64 keep it true for the whole loop.
        const bool alignedSource = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
        while (n >= 64) {
            _mm_prefetch(reinterpret_cast<const char*>(src + 320), _MM_HINT_NTA);
            const auto* s = reinterpret_cast<const __m128i*>(src);
            __m128i a, b, c, d;
            if (alignedSource) {
                a = _mm_load_si128(s);
                b = _mm_load_si128(s + 1);
                c = _mm_load_si128(s + 2);
                d = _mm_load_si128(s + 3);
            } else {
                a = _mm_loadu_si128(s);
                b = _mm_loadu_si128(s + 1);
                c = _mm_loadu_si128(s + 2);
                d = _mm_loadu_si128(s + 3);
            }
            auto* t = reinterpret_cast<__m128i*>(dst);
            _mm_stream_si128(t, a);
            _mm_stream_si128(t + 1, b);
            _mm_stream_si128(t + 2, c);
            _mm_stream_si128(t + 3, d);
            dst += 64;
            src += 64;
            n -= 64;
        }
    }
    std::memcpy(dst, src, n);
    _mm_sfence();
}

#else // not x86-64: the C library does it all

// False here makes HasStreamingExtensions false, so FastMemory.cpp stays on its memcpy and memset
// paths.
bool CpuHasSse2() {
    return false;
}
bool CpuHasAvx2() {
    return false;
}
void StreamingCopySse2(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}
void StreamingZeroSse2(void* b, size_t n) {
    std::memset(b, 0, n);
}
void StreamingCopyAvx2(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}
void StreamingZeroAvx2(void* b, size_t n) {
    std::memset(b, 0, n);
}
void StreamingCopy(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}
void StreamingZero(void* b, size_t n) {
    std::memset(b, 0, n);
}
// Keeps the whole-pieces rule of the x86-64 form: the count is in units of 16 bytes.
void CopyPieces16(void* d, const void* s, size_t pieces, bool) {
    std::memcpy(d, s, pieces * 16);
}
void BlockPrefetchCopy(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}
void StreamingSseCopy(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}

#endif

} // namespace fastmem
