// Internal to the filter units: the row forms of the neighbourhood filters, one table per
// instruction set.
//
// A row form computes the output bytes [begin, end) of one row. rows[j] is the source row that
// kernel row j meets; the tap (i, j) of output byte k reads rows[j][k + (i - anchorX) x channels],
// so every byte in [begin, end) must have its whole kernel inside the rows. The plain forms do
// the whole span; the vector forms do what their width allows and return where they stopped.
#pragma once

#include <windows.h>

namespace iplfilters {

struct TFilterRows {
    int (*convolveInt)(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                       int channels, int begin, int end, int shift, BYTE* out);
    // The same as convolveInt for kernels whose sums stay within 16 bits (the positive taps times
    // 255 at most 32767, the negative ones at least -32768).
    int (*convolveNarrow)(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                          int channels, int begin, int end, int shift, BYTE* out);
    int (*filterFloat)(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                       int channels, int begin, int end, BYTE* out);
};

const TFilterRows& PlainRows();
const TFilterRows& Sse2Rows();
const TFilterRows& Avx2Rows();

// The plain forms of one output byte, shared by every table's finishing loop.
inline BYTE ConvolveByte(const BYTE* const* rows, int nRows, int nCols, const int* taps, int offset,
                         int channels, int k, int shift) {
    int sum = 0;
    for (int j = 0; j < nRows; ++j) {
        const BYTE* s = rows[j] + k - offset;
        const int* t = taps + j * nCols;
        for (int i = 0; i < nCols; ++i)
            sum += t[i] * s[i * channels];
    }
    sum >>= shift;
    return static_cast<BYTE>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
}

inline BYTE FilterFloatByte(const BYTE* const* rows, int nRows, int nCols, const float* taps, int offset,
                            int channels, int k) {
    float sum = 0.0f;
    for (int j = 0; j < nRows; ++j) {
        const BYTE* s = rows[j] + k - offset;
        const float* t = taps + j * nCols;
        for (int i = 0; i < nCols; ++i)
            sum = sum + t[i] * static_cast<float>(s[i * channels]);
    }
    sum = sum < 0.0f ? 0.0f : (sum > 255.0f ? 255.0f : sum);
    return static_cast<BYTE>(__builtin_lrintf(sum));
}

} // namespace iplfilters
