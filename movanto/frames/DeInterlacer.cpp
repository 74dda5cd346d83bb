#include "frames/DeInterlacer.h"

#include "audio/samples/ProcessorFeatures.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "frames/bm_lpbi.h"
#include "RuViCore/CoreMemory.h"
#include "core/ServiceSeams.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr TMemoryType kVideoMemory = 18;

// ---- The line filter ----------------------------------------------------------------------
// out = clamp((y >> 2) + ((a + b) >> 1) - ((c + d) >> 3)): a, b the kept lines around the rebuilt
// line y, c, d the rebuilt field's lines two above and below.

struct LineInputs {
    const BYTE* c; // m - 2
    const BYTE* a; // m - 1
    const BYTE* y; // m
    const BYTE* b; // m + 1
    const BYTE* d; // m + 2
};

inline BYTE FilterByte(unsigned c, unsigned a, unsigned y, unsigned b, unsigned d) {
    const unsigned t = (y >> 2) + ((a + b) >> 1);
    const unsigned u = (c + d) >> 3;
    const unsigned v = t > u ? t - u : 0;
    return static_cast<BYTE>(v > 255 ? 255 : v);
}

inline void FilterBytes(BYTE* out, const LineInputs& in, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        out[i] = FilterByte(in.c[i], in.a[i], in.y[i], in.b[i], in.d[i]);
}

// The formula on sixteen bytes without widening, worked on the complements of the rows
// (n = 255 - x), where the rounding-up byte average gives the floor one: 255 - pavgb(na, nb) is
// floor((a + b) / 2) = s, pavgb(nc, nd) is 255 - t with t = floor((c + d) / 2), and a quarter of a
// complement is the complement of the quarter in six bits, (nx >> 2) = 63 - (x >> 2). So
// v = (ny >> 2) - (pavgb(nc, nd) >> 2) = (t >> 2) - (y >> 2) = u - q exactly, with
// u = (c + d) >> 3 and q = y >> 2, both at most 63. The result's complement is
// min(255, max(0, (255 - s) + v)), which the signed saturating add gives on bytes offset by 128;
// complementing back, out = adds_epi8((255 - s) ^ 0x80, v) ^ 0x7F = min(255, max(0, s + q - u)).
struct ComplementFilter {
    __m128i k80 = _mm_set1_epi8(char(0x80)), k7F = _mm_set1_epi8(0x7F), k3F = _mm_set1_epi8(0x3F);
    __m128i ones = _mm_set1_epi8(char(0xFF));

    __m128i Quarter(__m128i v) const { return _mm_and_si128(_mm_srli_epi16(v, 2), k3F); }
    __m128i Not(__m128i v) const { return _mm_xor_si128(v, ones); }
    // The rebuilt line from the complements of its five rows.
    __m128i operator()(__m128i nc, __m128i na, __m128i ny, __m128i nb, __m128i nd) const {
        const __m128i s = _mm_xor_si128(_mm_avg_epu8(na, nb), k80);
        const __m128i v = _mm_sub_epi8(Quarter(ny), Quarter(_mm_avg_epu8(nc, nd)));
        return _mm_xor_si128(_mm_adds_epi8(s, v), k7F);
    }
};

inline __m128i FilterVector(__m128i c, __m128i a, __m128i y, __m128i b, __m128i d) {
    const ComplementFilter f;
    return f(f.Not(c), f.Not(a), f.Not(y), f.Not(b), f.Not(d));
}

inline __m128i Load16(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Filter16(const LineInputs& in, size_t i) {
    return FilterVector(Load16(in.c + i), Load16(in.a + i), Load16(in.y + i), Load16(in.b + i),
                        Load16(in.d + i));
}

inline __m128i Load8(const BYTE* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Each kernel filters line y into out and copies the kept line b below it into copy.
void FilterLineC(BYTE* out, BYTE* copy, const LineInputs& in, size_t bytes) {
    FilterBytes(out, in, 0, bytes);
    std::memcpy(copy, in.b, bytes);
}

// Eight bytes a step; four first when the destination is not 8-byte aligned, four at the end.
void FilterLine8(BYTE* out, BYTE* copy, const LineInputs& in, size_t bytes) {
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(out) & 7) != 0 && bytes >= 4) {
        FilterBytes(out, in, 0, 4);
        i = 4;
    }
    for (; i + 8 <= bytes; i += 8) {
        const __m128i w =
            FilterVector(Load8(in.c + i), Load8(in.a + i), Load8(in.y + i), Load8(in.b + i), Load8(in.d + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), w);
    }
    FilterBytes(out, in, i, bytes);
    std::memcpy(copy, in.b, bytes);
}

// Sixteen bytes a step between four-byte steps up to the first 16-byte-aligned destination and
// after the last full step. With kCopy the kept line below (b) is written to copy in the same
// pass, so it is read once. (Non-temporal stores measured slower here: the kept lines go through
// the cache anyway, and the next stage reads the frame at once.)
template <bool kCopy> void FilterLine16(BYTE* out, BYTE* copy, const LineInputs& in, size_t bytes) {
    size_t i = 0;
    while ((reinterpret_cast<uintptr_t>(out + i) & 15) != 0 && i + 4 <= bytes && i < 16) {
        FilterBytes(out, in, i, i + 4);
        i += 4;
    }
    const size_t head = i;
    bool copied = false;
    if ((reinterpret_cast<uintptr_t>(out + i) & 15) != 0) { // a destination off the 4-byte grid
        for (; i + 16 <= bytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Filter16(in, i));
    } else if constexpr (kCopy) {
        for (; i + 16 <= bytes; i += 16) {
            const __m128i b = Load16(in.b + i);
            _mm_store_si128(
                reinterpret_cast<__m128i*>(out + i),
                FilterVector(Load16(in.c + i), Load16(in.a + i), Load16(in.y + i), b, Load16(in.d + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), b);
        }
        copied = true;
    } else {
        for (; i + 16 <= bytes; i += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(out + i), Filter16(in, i));
    }
    const size_t end = i;
    FilterBytes(out, in, i, bytes);
    if (kCopy && copied) {
        std::memcpy(copy, in.b, head);
        std::memcpy(copy + end, in.b + end, bytes - end);
    } else {
        std::memcpy(copy, in.b, bytes);
    }
}

using LineFilter = void (*)(BYTE* out, BYTE* copy, const LineInputs& in, size_t bytes);

LineFilter FilterFor(EDeinterlaceKernel kernel) {
    switch (kernel) {
    case DEINTERLACE_KERNEL_SSE2:
        return FilterLine16<true>;
    case DEINTERLACE_KERNEL_SSE:
        return FilterLine16<false>;
    case DEINTERLACE_KERNEL_MMX:
        return FilterLine8;
    default:
        return FilterLineC;
    }
}

// Each byte halved before the two are added.
void AverageLine(BYTE* out, const BYTE* a, const BYTE* b, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<BYTE>((a[i] >> 1) + (b[i] >> 1));
}

// The same sixteen bytes a step, for the SSE2 kernel.
void AverageLine16(BYTE* out, const BYTE* a, const BYTE* b, size_t bytes) {
    const __m128i k7F = _mm_set1_epi8(0x7F);
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i ha = _mm_and_si128(_mm_srli_epi16(Load16(a + i), 1), k7F);
        const __m128i hb = _mm_and_si128(_mm_srli_epi16(Load16(b + i), 1), k7F);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(ha, hb));
    }
    AverageLine(out + i, a + i, b + i, bytes - i);
}

// Two rebuilt lines m and m + 2 with the kept lines m + 1 and m + 3 in one pass over rows m - 2 to
// m + 4, so that each row is loaded once per pair: the SSE2 kernel's form for a 16-byte-aligned
// destination. r[0..6] are the rows m - 2 .. m + 4 of the source, o[0..3] the rows m .. m + 3 of
// the output. Below the last group of four (FilterQuad16) the pairs finish the picture.
// The rows the next pair reads first (m + 5 .. m + 8, one block of memory) are fetched into the
// second-level cache as the pass goes, one cache line per step, so that seven short row streams
// do not each wait for memory at their start.
void FilterPair16(BYTE* const o[4], const BYTE* const r[7], size_t bytes, const BYTE* ahead) {
    const ComplementFilter f;
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * i), _MM_HINT_T1);
        const __m128i r3 = Load16(r[3] + i), r5 = Load16(r[5] + i);
        const __m128i n2 = f.Not(Load16(r[2] + i)), n3 = f.Not(r3), n4 = f.Not(Load16(r[4] + i));
        _mm_store_si128(reinterpret_cast<__m128i*>(o[0] + i),
                        f(f.Not(Load16(r[0] + i)), f.Not(Load16(r[1] + i)), n2, n3, n4));
        _mm_store_si128(reinterpret_cast<__m128i*>(o[1] + i), r3);
        _mm_store_si128(reinterpret_cast<__m128i*>(o[2] + i),
                        f(n2, n3, n4, f.Not(r5), f.Not(Load16(r[6] + i))));
        _mm_store_si128(reinterpret_cast<__m128i*>(o[3] + i), r5);
    }
    if (i < bytes) {
        FilterBytes(o[0], LineInputs{r[0], r[1], r[2], r[3], r[4]}, i, bytes);
        FilterBytes(o[2], LineInputs{r[2], r[3], r[4], r[5], r[6]}, i, bytes);
        std::memcpy(o[1] + i, r[3] + i, bytes - i);
        std::memcpy(o[3] + i, r[5] + i, bytes - i);
    }
}

// Four rebuilt lines m, m + 2, m + 4, m + 6 with the kept lines m + 1 .. m + 7 between them, from
// the rows m - 2 .. m + 8 starting at in into the rows m .. m + 7 starting at out: the SSE2
// kernel's form for the body of an aligned picture. Each row is loaded once per group and each
// complement made once, eleven loads for eight rows where pairs take fourteen. The next group's
// eight new rows (one block of memory from ahead) and the eight rows it writes (from aheadOut) are
// fetched into the second-level cache as the pass goes, two cache lines of each per step. (Stores
// past the caches measured two to three times slower here, on SD and full HD frames alike.)
void FilterQuad16(BYTE* out, const BYTE* in, size_t stride, const BYTE* ahead, const BYTE* aheadOut) {
    const ComplementFilter f;
    const size_t s = stride;
    for (size_t i = 0; i + 16 <= stride; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 8 * i), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 8 * i + 64), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(aheadOut + 8 * i), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(aheadOut + 8 * i + 64), _MM_HINT_T1);
        const BYTE* p = in + i;
        BYTE* q = out + i;
        const __m128i n0 = f.Not(Load16(p)), n1 = f.Not(Load16(p + s)), n2 = f.Not(Load16(p + 2 * s));
        const __m128i k3 = Load16(p + 3 * s), n3 = f.Not(k3), n4 = f.Not(Load16(p + 4 * s));
        _mm_store_si128(reinterpret_cast<__m128i*>(q), f(n0, n1, n2, n3, n4));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + s), k3);
        const __m128i k5 = Load16(p + 5 * s), n5 = f.Not(k5), n6 = f.Not(Load16(p + 6 * s));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 2 * s), f(n2, n3, n4, n5, n6));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 3 * s), k5);
        const __m128i k7 = Load16(p + 7 * s), n7 = f.Not(k7), n8 = f.Not(Load16(p + 8 * s));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 4 * s), f(n4, n5, n6, n7, n8));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 5 * s), k7);
        const __m128i k9 = Load16(p + 9 * s), n9 = f.Not(k9), n10 = f.Not(Load16(p + 10 * s));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 6 * s), f(n6, n7, n8, n9, n10));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + 7 * s), k9);
    }
}

// The field geometry in memory row order: the kept rows copied, the others rebuilt.
void RunFields(LineFilter filter, const BYTE* src, BYTE* dst, size_t stride, LONG height, bool keepEven) {
    // The SSE2 kernel takes the rebuilt lines in fours, then pairs, where the destination rows are
    // aligned.
    const bool pairs =
        filter == FilterLine16<true> && (reinterpret_cast<uintptr_t>(dst) & 15) == 0 && stride % 16 == 0;
    const auto average = filter == FilterLine16<true> ? AverageLine16 : AverageLine;
    auto in = [&](LONG m) { return src + size_t(m) * stride; };
    auto out = [&](LONG m) { return dst + size_t(m) * stride; };
    LONG m;
    if (keepEven) {
        std::memcpy(out(0), in(0), stride);
        if (height == 1)
            return;
        if (height == 2) {
            std::memcpy(out(1), in(0), stride);
            return;
        }
        average(out(1), in(0), in(2), stride);
        std::memcpy(out(2), in(2), stride);
        m = 3;
    } else {
        if (height == 1) {
            std::memcpy(out(0), in(0), stride);
            return;
        }
        std::memcpy(out(0), in(1), stride);
        std::memcpy(out(1), in(1), stride);
        m = 2;
    }
    while (m < height) {
        const LONG left = height - m;
        if (pairs && left >= 9) {
            // At the bottom the last eight rows of the picture are fetched again.
            FilterQuad16(out(m), in(m - 2), stride, in(std::min<LONG>(m + 9, height - 8)),
                         out(std::min<LONG>(m + 8, height - 8)));
            m += 8;
        } else if (pairs && left >= 5) {
            BYTE* const o[4] = {out(m), out(m + 1), out(m + 2), out(m + 3)};
            const BYTE* const r[7] = {in(m - 2), in(m - 1), in(m),    in(m + 1),
                                      in(m + 2), in(m + 3), in(m + 4)};
            // The next pair's new rows; at the bottom the last four rows of the picture.
            FilterPair16(o, r, stride, in(std::min<LONG>(m + 5, height - 4)));
            m += 4;
        } else if (left >= 3) {
            filter(out(m), out(m + 1), LineInputs{in(m - 2), in(m - 1), in(m), in(m + 1), in(m + 2)}, stride);
            m += 2;
        } else if (left == 2) {
            average(out(m), in(m - 1), in(m + 1), stride);
            std::memcpy(out(m + 1), in(m + 1), stride);
            m += 2;
        } else {
            std::memcpy(out(m), in(m - 1), stride);
            m += 1;
        }
    }
}

// ---- The kernel choice ----------------------------------------------------------------------

CLoggerRegistryItem& DeinterlacerLog() {
    static auto* item = new CLoggerRegistryItem("DeInterlacer", 1);
    return *item;
}

void Log(const char* text) {
    GlobalLogPrintf(DeinterlacerLog().GetLevel(), "%s", text);
}

constexpr uint32_t kUseMMX = 0x1, kUseSSE = 0x2, kUseSSE2 = 0x4;

struct DeinterlacerState {
    // Geometry for which the usable kernels were worked out, with the features they assumed.
    LONG width = -1, height = 0;
    DWORD compression = 0;
    WORD bitCount = 0;
    uint32_t features = 0xFFFFFFFFu;
    uint32_t usable = 0;
    size_t stride = 0;
    bool bottomUp = true;
    // Alignment (mod 16) of the source and destination for which the kernel was chosen: a new
    // destination per result keeps its alignment, so the choice and its log line stay put.
    int sourceAlignment = -1, destinationAlignment = -1;
    EDeinterlaceKernel kernel = DEINTERLACE_KERNEL_C;
};

std::mutex g_lock;
DeinterlacerState g_state;
std::atomic<int32_t> g_selected{DEINTERLACE_KERNEL_C};
std::atomic<const DeinterlaceServices*> g_services{nullptr};
DeinterlaceServices g_servicesCopy{}; // set at start-up

uint32_t AvailableKernels() {
    const ProcessorFeatures& f = GetProcessorFeatures();
    return (IsMmxPathEnabled(f) ? kUseMMX : 0) | (IsSsePathEnabled(f) ? kUseSSE : 0) |
           (IsSse2Enabled(f) ? kUseSSE2 : 0);
}

// Under g_lock.
void UpdateGeometry(DeinterlacerState& s, const BITMAPINFOHEADER* h, LONG height, size_t stride) {
    const uint32_t available = AvailableKernels();
    if (s.width == h->biWidth && s.height == h->biHeight && s.compression == h->biCompression &&
        s.bitCount == h->biBitCount && s.features == available)
        return;
    s.width = h->biWidth;
    s.height = h->biHeight;
    s.compression = h->biCompression;
    s.bitCount = h->biBitCount;
    s.features = available;
    s.stride = stride;
    s.usable = 0;
    if (available & kUseSSE2) {
        if (stride % 16 == 0)
            s.usable |= kUseSSE2;
        else
            Log("Can not use SSE2 due to misaligned image-size!");
    }
    if (available & kUseSSE) {
        if (stride % 16 == 0)
            s.usable |= kUseSSE;
        else
            Log("Can not use SSE due to misaligned image-size!");
    }
    if (available & kUseMMX) {
        if (stride % 8 == 0)
            s.usable |= kUseMMX;
        else
            Log("Can not use MMX due to misaligned image-size!");
    }
    // Rows are stored bottom-up except in YUY2 and in pictures whose header says top-down.
    s.bottomUp = !IsYUYVCompression(h->biCompression) && height == h->biHeight;
    s.sourceAlignment = s.destinationAlignment = -1;
}

// Under g_lock.
void ChooseKernel(DeinterlacerState& s, const BYTE* src, const BYTE* dst) {
    const int sa = int(reinterpret_cast<uintptr_t>(src) & 15),
              da = int(reinterpret_cast<uintptr_t>(dst) & 15);
    if (sa == s.sourceAlignment && da == s.destinationAlignment)
        return;
    s.sourceAlignment = sa;
    s.destinationAlignment = da;
    s.kernel = DEINTERLACE_KERNEL_C;
    bool chosen = false;
    if (s.usable & kUseSSE2) {
        if (sa == da) {
            s.kernel = DEINTERLACE_KERNEL_SSE2;
            chosen = true;
        } else {
            Log("Can not use SSE2 due to misaligned image!");
        }
    }
    if (!chosen && (s.usable & kUseSSE)) {
        if (sa == da) {
            s.kernel = DEINTERLACE_KERNEL_SSE;
            chosen = true;
        } else {
            Log("Can not use SSE due to misaligned image!");
        }
    }
    if (!chosen && (s.usable & kUseMMX)) {
        if ((sa & 7) == (da & 7)) {
            s.kernel = DEINTERLACE_KERNEL_MMX;
            chosen = true;
        } else {
            Log("Can not use MMX due to misaligned image!");
        }
    }
    static const char* const kSelected[] = {"Selected C Deinterlacer", "Selected MMX Deinterlacer",
                                            "Selected SSE Deinterlacer", "Selected SSE2 Deinterlacer"};
    Log(kSelected[s.kernel]);
}

// The geometry the filter can work on: rows of 8, 16, 24 or 32 bits.
bool Workable(const BITMAPINFOHEADER* h, LONG* height, size_t* stride) {
    if (!h || h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN)
        return false;
    if (h->biBitCount != 8 && h->biBitCount != 16 && h->biBitCount != 24 && h->biBitCount != 32)
        return false;
    if (!IsRowDIBCompression(h->biCompression))
        return false;
    const DWORD s = GetDIBStride(h);
    if (s == 0)
        return false;
    *height = std::abs(h->biHeight);
    *stride = s;
    return uint64_t(s) * uint64_t(*height) <= 0x7FFFFFFFull;
}

} // namespace

void SetDeinterlaceServices(const DeinterlaceServices* services) {
    NoteServiceSeam("SetDeinterlaceServices", services != nullptr);
    NoteServiceTableSource("SetDeinterlaceServices", [] { return g_services.load(); });
    std::lock_guard lock(g_lock);
    if (services) {
        g_servicesCopy = *services;
        g_services.store(&g_servicesCopy);
    } else {
        g_services.store(nullptr);
    }
}

uint32_t MakeDeinterlaceFieldWord(uint32_t objectSetting, bool firstHalf, uint32_t callerValue) {
    const uint32_t keep = (objectSetting & 1u) ? DEINTERLACE_KEEP_TOP : DEINTERLACE_KEEP_BOTTOM;
    const uint32_t half = firstHalf ? DEINTERLACE_FIRST_HALF : DEINTERLACE_SECOND_HALF;
    return keep | half | (callerValue & 0x0FFFFFFFu);
}

bool DeinterlaceBits(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination,
                     uint32_t fieldWord) {
    LONG height = 0;
    size_t stride = 0;
    if (!source || !destination || !Workable(header, &height, &stride))
        return false;
    // The filter reads rows it has already written past: the two must not overlap.
    const size_t bytes = stride * size_t(height);
    if (destination < source + bytes && source < destination + bytes)
        return false;
    uint32_t keep = fieldWord >> 28;
    if (((fieldWord >> 24) & 0xF) == 2)
        keep = keep == 1 ? 2 : 1;
    LineFilter filter;
    bool bottomUp;
    {
        std::lock_guard lock(g_lock);
        UpdateGeometry(g_state, header, height, stride);
        ChooseKernel(g_state, source, destination);
        filter = FilterFor(g_state.kernel);
        bottomUp = g_state.bottomUp;
        g_selected.store(g_state.kernel);
    }
    // The kernels are pure functions of their rows: the lock covers only the choice.
    const bool keepEven = bottomUp != (keep == 1);
    RunFields(filter, source, destination, stride, height, keepEven);
    return true;
}

BITMAPINFOHEADER* DeinterlaceFrame(uint32_t objectSetting, const BITMAPINFOHEADER* header, const BYTE* bits,
                                   bool firstHalf, uint32_t callerValue) {
    if (!header || !bits)
        return nullptr;
    const DeinterlaceServices* services = g_services.load();
    const bool exporting = services && services->isExportActive && services->isExportActive();
    if (!exporting && !(SaveSampleBase.ssb_VideoOptions & VIDEO_OPTION_PREVIEW_DEINTERLACE))
        return nullptr;
    if ((objectSetting & DEINTERLACE_METHOD_MASK) == 0 || (objectSetting & DEINTERLACE_FIELD_MASK) == 0)
        return nullptr;
    if (services && services->isLiveDisplayActive && services->isLiveDisplayActive())
        return nullptr;
    LONG height = 0;
    size_t stride = 0;
    if (!Workable(header, &height, &stride))
        return nullptr;
    // The header (its own size, at least 40 bytes) and colour table are copied as they are.
    BITMAPINFOHEADER copy = *header;
    const DWORD headerSize = std::max<DWORD>(GetDIBHeaderSize(&copy), DWORD(sizeof(BITMAPINFOHEADER)));
    const DWORD tableSize = GetDIBTableSize(&copy);
    const uint64_t imageSize = uint64_t(stride) * uint64_t(height);
    const uint64_t total = uint64_t(headerSize) + tableSize + imageSize;
    if (total > 0x7FFFFFFFull || headerSize > 1024 || tableSize > 1024)
        return nullptr;
    auto* block = static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(total), kVideoMemory));
    if (!block)
        return nullptr;
    const DWORD given =
        header->biSize > sizeof(BITMAPINFOHEADER) ? headerSize : DWORD(sizeof(BITMAPINFOHEADER));
    std::memcpy(block, header, given);
    auto* out = reinterpret_cast<BITMAPINFOHEADER*>(block);
    out->biSize = headerSize;
    out->biSizeImage = static_cast<DWORD>(imageSize);
    if (tableSize)
        std::memcpy(block + headerSize, reinterpret_cast<const BYTE*>(header) + headerSize, tableSize);
    DeinterlaceBits(header, bits, block + headerSize + tableSize,
                    MakeDeinterlaceFieldWord(objectSetting, firstHalf, callerValue));
    return out;
}

BITMAPINFOHEADER* RestoreYUY2Fields(uint32_t objectSetting, const BITMAPINFOHEADER* header, const BYTE* bits,
                                    int field, int32_t setting) {
    return DeinterlaceFrame(objectSetting, header, bits, field != 0, uint32_t(setting) & 0x0FFFFFFFu);
}

EDeinterlaceKernel GetSelectedDeinterlaceKernel() {
    return static_cast<EDeinterlaceKernel>(g_selected.load());
}
