// The plain row forms of the neighbourhood filters.
#include "IplFiltersInternal.h"

namespace iplfilters {

namespace {

// Computes one byte at a time through the shared byte functions and covers the whole span. That
// makes this table both the fallback and the finisher of rows the vector forms leave incomplete.
int ConvolveIntPlain(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                     int channels, int begin, int end, int shift, BYTE* out) {
    const int offset = anchorX * channels;
    for (int k = begin; k < end; ++k)
        out[k] = ConvolveByte(rows, nRows, nCols, taps, offset, channels, k, shift);
    // An empty span, with begin equal to end, writes nothing.
    return end;
}

int FilterFloatPlain(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                     int channels, int begin, int end, BYTE* out) {
    const int offset = anchorX * channels;
    for (int k = begin; k < end; ++k)
        out[k] = FilterFloatByte(rows, nRows, nCols, taps, offset, channels, k);
    return end;
}

} // namespace

const TFilterRows& PlainRows() {
    // ConvolveIntPlain fills both integer entries, since its int sums also hold the narrow
    // kernels.
    static const TFilterRows table{ConvolveIntPlain, ConvolveIntPlain, FilterFloatPlain};
    return table;
}

} // namespace iplfilters
