// The plain forms of the image kernels, which define their results. Internal to the kernel
// units: every unit that includes this gets its own copies (internal linkage), compiled for that
// unit's instruction set, so the processor-specific units can build on them without sharing code
// compiled for another processor.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

#define KERNEL_INLINE __attribute__((always_inline)) inline

KERNEL_INLINE int KMin(int a, int b) {
    return a < b ? a : b;
}
KERNEL_INLINE int KMax(int a, int b) {
    return a > b ? a : b;
}
KERNEL_INLINE int KClampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

KERNEL_INLINE void EchoBlendSpan(BYTE* dst, const BYTE* src, int alpha, size_t count) {
    const int inverse = 0x7FFF - alpha;
    for (size_t i = 0; i < count; ++i)
        dst[i] = static_cast<BYTE>((src[i] * inverse + dst[i] * alpha) >> 15);
}

KERNEL_INLINE void MaskAddSpan(BYTE* bytes, size_t count, BYTE mask, BYTE offset) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(offset + (bytes[i] & mask));
}

KERNEL_INLINE void SignMaskSpan(BYTE* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] >= 128 ? 0xFF : 0x00;
}

KERNEL_INLINE void RotateLeftRow(BYTE* p, int width) {
    for (int x = 0; x < width; ++x, p += 3) {
        const BYTE b0 = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = b0;
    }
}

KERNEL_INLINE void RotateRightRow(BYTE* p, int width) {
    for (int x = 0; x < width; ++x, p += 3) {
        const BYTE b2 = p[2];
        p[2] = p[1];
        p[1] = p[0];
        p[0] = b2;
    }
}

KERNEL_INLINE void MaskChannelsRow(BYTE* p, int width) {
    for (int x = 0; x < width; ++x, p += 3) {
        p[0] &= 0x70;
        p[1] &= 0x70;
        p[2] &= 0xE0;
    }
}

// One interior row of the edge-preserving smoothing (see EdgePreservingSmooth24).
KERNEL_INLINE void SmoothRow(const BYTE* src, BYTE* dst, int stride, int width, int y, int strength,
                             int radius) {
    const int side = 2 * radius + 1;
    const int64_t a = static_cast<int64_t>(side * side - 1) * strength;
    const int64_t e = 65536 / a;
    const int t = strength & 0xFF;
    for (int x = radius; x < width - radius; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
            const int c = src[static_cast<size_t>(y) * stride + x * 3 + ch];
            int w = 0;
            int s = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                const BYTE* row = src + static_cast<ptrdiff_t>(y + dy) * stride + ch;
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const int n = row[(x + dx) * 3];
                    const int d = c > n ? c - n : n - c;
                    const int wi = t > d ? t - d : 0;
                    w += wi;
                    s += wi * (n >> 1);
                }
            }
            const int64_t value = ((c * (a - w) + 2 * static_cast<int64_t>(s)) * e) >> 16;
            dst[static_cast<size_t>(y) * stride + x * 3 + ch] = static_cast<BYTE>(value > 255 ? 255 : value);
        }
    }
}

KERNEL_INLINE void SmoothInteriorBody(const BYTE* src, BYTE* dst, int stride, int width, int height,
                                      int strength, int radius) {
    for (int y = radius; y < height - radius; ++y)
        SmoothRow(src, dst, stride, width, y, strength, radius);
}

KERNEL_INLINE void Rgb24PairToYuy2(const BYTE* p, BYTE* out) {
    const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
    const int y0 = (6416 * b0 + 33039 * g0 + 16829 * r0 + 0x108000) >> 16;
    const int y1 = (6416 * b1 + 33039 * g1 + 16829 * r1 + 0x108000) >> 16;
    const int s = (y0 + y1) * 38155 - 1220960;
    const int u = KClampByte((((((b0 + b1) << 15) - s) >> 10) * 507 + 0x808000) >> 16);
    const int v = KClampByte((((((r0 + r1) << 15) - s) >> 10) * 642 + 0x808000) >> 16);
    out[0] = static_cast<BYTE>(y0);
    out[1] = static_cast<BYTE>(u);
    out[2] = static_cast<BYTE>(y1);
    out[3] = static_cast<BYTE>(v);
}

// Pixel pairs [firstPair, pairs) of one row.
KERNEL_INLINE void Rgb24RowToYuy2(const BYTE* src, BYTE* out, int firstPair, int pairs) {
    for (int i = firstPair; i < pairs; ++i)
        Rgb24PairToYuy2(src + i * 6, out + i * 4);
}

// The single-precision coefficients of the YV12 conversion.
constexpr float kYR = 0.257f, kYG = 0.504f, kYB = 0.098f;
constexpr float kUR = 0.148f, kUG = 0.291f, kUB = 0.439f;
constexpr float kVR = 0.439f, kVG = 0.368f, kVB = 0.071f;

KERNEL_INLINE BYTE RoundYv12(float x) {
    if (x < 0.0f)
        return 0;
    if (x > 254.5f)
        return 255;
    return static_cast<BYTE>(static_cast<int>(x + 0.5f));
}

KERNEL_INLINE BYTE Yv12Luma(int b, int g, int r) {
    return RoundYv12(16.0f + static_cast<float>(r) * kYR + static_cast<float>(g) * kYG +
                     static_cast<float>(b) * kYB);
}
KERNEL_INLINE BYTE Yv12U(float b, float g, float r) {
    return RoundYv12(128.0f - r * kUR - g * kUG + b * kUB);
}
KERNEL_INLINE BYTE Yv12V(float b, float g, float r) {
    return RoundYv12(128.0f + r * kVR - g * kVG - b * kVB);
}

// Luma of pixels [first, width) of one source row.
KERNEL_INLINE void Yv12LumaRow(const BYTE* src, BYTE* y, int first, int width) {
    for (int x = first; x < width; ++x)
        y[x] = Yv12Luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
}

// Chroma of blocks [first, blocks) from the mean of each block's four pixels (its two pixels in
// the row pair's top and bottom rows).
KERNEL_INLINE void Yv12ChromaRow(const BYTE* top, const BYTE* bottom, BYTE* u, BYTE* v, int first,
                                 int blocks) {
    for (int i = first; i < blocks; ++i) {
        const BYTE* a = top + 6 * i;
        const BYTE* c = bottom + 6 * i;
        const float b = static_cast<float>(a[0] + a[3] + c[0] + c[3]) * 0.25f,
                    g = static_cast<float>(a[1] + a[4] + c[1] + c[4]) * 0.25f,
                    r = static_cast<float>(a[2] + a[5] + c[2] + c[5]) * 0.25f;
        u[i] = Yv12U(b, g, r);
        v[i] = Yv12V(b, g, r);
    }
}

KERNEL_INLINE void Yuy2LumaRow(const BYTE* src, BYTE* y, int first, int width) {
    for (int x = first; x < width; ++x)
        y[x] = src[2 * x];
}

KERNEL_INLINE void Yuy2ChromaRow(const BYTE* row0, const BYTE* row1, BYTE* u, BYTE* v, int first, int pairs) {
    for (int i = first; i < pairs; ++i) {
        u[i] = static_cast<BYTE>((row0[4 * i + 1] + row1[4 * i + 1]) >> 1);
        v[i] = static_cast<BYTE>((row0[4 * i + 3] + row1[4 * i + 3]) >> 1);
    }
}

KERNEL_INLINE void Yv12RowToYuy2(const BYTE* y, const BYTE* u, const BYTE* v, BYTE* out, int first,
                                 int pairs) {
    for (int i = first; i < pairs; ++i) {
        out[4 * i] = y[2 * i];
        out[4 * i + 1] = u[i];
        out[4 * i + 2] = y[2 * i + 1];
        out[4 * i + 3] = v[i];
    }
}

// Area averaging along a line of count inputs into outCount outputs: input i covers outCount
// units, output o collects count units, so an output is the integer mean of the inputs' shares
// it covers. The steps list each (input, output, shared units) in input order; outputs come
// complete and in order.
struct TAreaStep {
    int32_t in, out, units;
};

KERNEL_INLINE int AreaSteps(int count, int outCount, TAreaStep* steps) {
    int n = 0, filled = 0, written = 0;
    for (int i = 0; i < count && written < outCount; ++i) {
        int remaining = outCount;
        while (filled + remaining >= count && written < outCount) {
            const int take = count - filled;
            if (take > 0)
                steps[n++] = {i, written, take};
            ++written;
            filled = 0;
            remaining -= take;
        }
        if (remaining > 0 && written < outCount) {
            steps[n++] = {i, written, remaining};
            filled += remaining;
        }
    }
    return n;
}

// Exact division of sums up to 255 x divisor: a multiply and a shift while the divisor stays
// below 65536 (the rounding error stays under one divisor's share), else a plain division.
struct TAreaDivider {
    uint32_t divisor;
    uint64_t factor;
};

KERNEL_INLINE TAreaDivider MakeAreaDivider(int divisor) {
    const uint32_t d = static_cast<uint32_t>(divisor);
    return {d, d < 65536 ? (uint64_t{1} << 40) / d + 1 : 0};
}

KERNEL_INLINE BYTE AreaDivide(const TAreaDivider& d, uint32_t sum) {
    return static_cast<BYTE>(d.factor ? (sum * d.factor) >> 40 : sum / d.divisor);
}

// One output of a line: the share of its first input, the inputs it covers whole, the share of
// its last input (count 1: the first input alone).
struct TAreaSpan {
    int32_t first, count;
    uint32_t firstUnits, lastUnits;
};

// The spans of the outputs from their steps; false unless every input between an output's first
// and last one gives its whole outCount units (a reduction always does).
KERNEL_INLINE bool AreaSpans(const TAreaStep* steps, int n, int outCount, TAreaSpan* spans) {
    for (int k = 0; k < n;) {
        int end = k + 1;
        while (end < n && steps[end].out == steps[k].out)
            ++end;
        for (int j = k + 1; j + 1 < end; ++j)
            if (steps[j].units != outCount || steps[j].in != steps[k].in + (j - k))
                return false;
        if (end - k > 1 && steps[end - 1].in != steps[k].in + (end - 1 - k))
            return false;
        spans[steps[k].out] = {steps[k].in, end - k, static_cast<uint32_t>(steps[k].units),
                               static_cast<uint32_t>(steps[end - 1].units)};
        k = end;
    }
    return true;
}

// A pixel's three channels in fields of 21 bits: sums of up to 8224 whole pixels stay apart.
constexpr int kAreaField = 21;
constexpr uint64_t kAreaFieldMask = (uint64_t{1} << kAreaField) - 1;
KERNEL_INLINE uint64_t AreaPixelFields(const BYTE* p) {
    return p[0] | static_cast<uint64_t>(p[1]) << kAreaField | static_cast<uint64_t>(p[2]) << (2 * kAreaField);
}

// Bytes of scratch AreaDownscaleBody needs: the rows averaged across, one row of sums, both
// lines' steps, the spans across and, for the forms that average eight rows at once, a block of
// eight rows' pixels column by column (32-byte aligned inside).
constexpr int kAreaBlockRows = 8;
KERNEL_INLINE size_t AreaDownscaleTempBytes(int sw, int sh, int dw, int dh) {
    const size_t rows = (static_cast<size_t>(sh) * dw * 3 + 3) / 4 * 4;
    return rows + static_cast<size_t>(dw) * 3 * sizeof(uint32_t) +
           static_cast<size_t>(sw + dw + sh + dh) * sizeof(TAreaStep) + static_cast<size_t>(dw) * sizeof(TAreaSpan) +
           static_cast<size_t>(sw) * kAreaBlockRows * sizeof(uint32_t) + 32;
}

// A form's averaging across of whole blocks of rows from the top (spans as AreaSpans gives them,
// each row into temp at tempRow bytes a row, a byte per channel, exactly as the plain loop):
// the rows it did, the plain loop does the rest. columns: the scratch block, 32-byte aligned.
using TAreaAcrossRows = int (*)(const BYTE* const* srcRows, int sw, int sh, int dw, const TAreaSpan* spans,
                                const TAreaDivider& byWidth, BYTE* temp, size_t tempRow, uint32_t* columns);

// Rows are given top-down as pointers to their first pixel; temp holds AreaDownscaleTempBytes.
// Each row is averaged across into temp (a byte per channel), then temp's rows down into the
// destination.
KERNEL_INLINE void AreaDownscaleBody(const BYTE* const* srcRows, int sw, int sh, BYTE* const* dstRows, int dw,
                                     int dh, BYTE* temp, TAreaAcrossRows blocks = nullptr) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const size_t tempRow = static_cast<size_t>(dw) * 3;
    auto* sums = reinterpret_cast<uint32_t*>(temp + (static_cast<size_t>(sh) * tempRow + 3) / 4 * 4);
    auto* across = reinterpret_cast<TAreaStep*>(sums + tempRow);
    TAreaStep* down = across + sw + dw;
    const int acrossSteps = AreaSteps(sw, dw, across), downSteps = AreaSteps(sh, dh, down);
    const TAreaDivider byWidth = MakeAreaDivider(sw), byHeight = MakeAreaDivider(sh);

    auto* spans = reinterpret_cast<TAreaSpan*>(down + sh + dh);
    // The channels of a pixel summed together in one word when the sums keep apart (the whole
    // pixels of a span added first, their share multiplied once), else channel by channel.
    if (sw <= static_cast<int>(kAreaFieldMask / 255) && AreaSpans(across, acrossSteps, dw, spans)) {
        const uint64_t whole = static_cast<uint64_t>(dw);
        auto* columns = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(spans + dw) + 31) & ~uintptr_t{31});
        const int done = blocks ? blocks(srcRows, sw, sh, dw, spans, byWidth, temp, tempRow, columns) : 0;
        for (int y = done; y < sh; ++y) {
            const BYTE* row = srcRows[y];
            BYTE* t = temp + static_cast<size_t>(y) * tempRow;
            for (int o = 0; o < dw; ++o) {
                const TAreaSpan span = spans[o];
                const BYTE* p = row + 3 * span.first;
                uint64_t sum = span.firstUnits * AreaPixelFields(p);
                if (span.count > 1) {
                    uint64_t inner = 0;
                    for (int j = 1; j + 1 < span.count; ++j)
                        inner += AreaPixelFields(p + 3 * j);
                    sum += whole * inner + span.lastUnits * AreaPixelFields(p + 3 * (span.count - 1));
                }
                BYTE* out = t + 3 * o;
                out[0] = AreaDivide(byWidth, static_cast<uint32_t>(sum & kAreaFieldMask));
                out[1] = AreaDivide(byWidth, static_cast<uint32_t>((sum >> kAreaField) & kAreaFieldMask));
                out[2] = AreaDivide(byWidth, static_cast<uint32_t>(sum >> (2 * kAreaField)));
            }
        }
    } else {
        for (int y = 0; y < sh; ++y) {
            const BYTE* row = srcRows[y];
            BYTE* t = temp + static_cast<size_t>(y) * tempRow;
            uint32_t s0 = 0, s1 = 0, s2 = 0;
            for (int k = 0; k < acrossSteps; ++k) {
                const TAreaStep step = across[k];
                const BYTE* p = row + 3 * step.in;
                const uint32_t u = static_cast<uint32_t>(step.units);
                s0 += u * p[0];
                s1 += u * p[1];
                s2 += u * p[2];
                if (k + 1 == acrossSteps || across[k + 1].out != step.out) {
                    BYTE* o = t + 3 * step.out;
                    o[0] = AreaDivide(byWidth, s0);
                    o[1] = AreaDivide(byWidth, s1);
                    o[2] = AreaDivide(byWidth, s2);
                    s0 = s1 = s2 = 0;
                }
            }
        }
    }

    std::memset(sums, 0, tempRow * sizeof(uint32_t));
    for (int k = 0; k < downSteps; ++k) {
        const TAreaStep step = down[k];
        const BYTE* t = temp + static_cast<size_t>(step.in) * tempRow;
        const uint32_t u = static_cast<uint32_t>(step.units);
        for (size_t i = 0; i < tempRow; ++i)
            sums[i] += u * t[i];
        if (k + 1 == downSteps || down[k + 1].out != step.out) {
            BYTE* o = dstRows[step.out];
            for (size_t i = 0; i < tempRow; ++i)
                o[i] = AreaDivide(byHeight, sums[i]);
            std::memset(sums, 0, tempRow * sizeof(uint32_t));
        }
    }
}

// ---- Whole-image drivers shared by every form; the Row callbacks are the form's own. ----

KERNEL_INLINE size_t EchoSpanBytes(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const size_t rowBytes = static_cast<size_t>((width * 24 + 31) / 32 * 4);
    return rowBytes * static_cast<size_t>(height - 1) + static_cast<size_t>(width) * 3;
}

KERNEL_INLINE int ClampAlpha(int alpha) {
    return alpha < 0 ? 0 : (alpha > 0x7FFF ? 0x7FFF : alpha);
}

} // namespace
