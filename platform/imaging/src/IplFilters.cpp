// The neighbourhood filters: argument checks, the replicated edges, and the row forms of the
// instruction set in use for everything whose kernel lies inside the image.
#include "imaging/IplFilters.h"

#include "imaging/ImageKernels.h"

#include "IplFiltersInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using iplfilters::TFilterRows;

// Checks the arguments of the public filter calls, then filters 8-bit interleaved images row by
// row. Each output row gets an array of source row pointers, a vector row form fills what it can,
// and the plain form continues from the byte it returned. The integer filters also compute the
// border from the nearest pixels, while the float filter leaves its border unwritten. Calls that
// return no value report through iplSetErrStatus. The limit here sizes the row pointer arrays, so
// IsKernelShape must pass before they are filled.
const int kMaxKernel = 15;

// Accepts whole images only: one with a region set is refused. The products are taken in 64 bits
// so large sizes can't overflow; 100 pixels of 3 channels need a widthStep of at least 300, which
// also rules out negative steps.
bool IsFilterImage(const IplImage* image) {
    return image && image->imageData && !image->roi && image->depth == IPL_DEPTH_8U &&
           image->dataOrder == IPL_DATA_ORDER_PIXEL && image->nChannels >= 1 && image->nChannels <= 4 &&
           image->width > 0 && image->height > 0 &&
           int64_t{image->widthStep} >= int64_t{image->width} * image->nChannels &&
           int64_t{image->widthStep} * image->height <= image->imageSize;
}

// Filtering in place is refused because later rows still read source pixels that earlier output
// would have overwritten.
bool IsFilterPair(const IplImage* src, const IplImage* dst) {
    return IsFilterImage(src) && IsFilterImage(dst) && src != dst && src->imageData != dst->imageData &&
           src->width == dst->width && src->height == dst->height && src->nChannels == dst->nChannels &&
           src->origin == dst->origin;
}

// The anchor must be a cell of the kernel. With both sides at most 15, nCols * nRows stays within
// 225.
bool IsKernelShape(int nCols, int nRows, int anchorX, int anchorY) {
    return nCols >= 1 && nRows >= 1 && nCols <= kMaxKernel && nRows <= kMaxKernel && anchorX >= 0 &&
           anchorY >= 0 && anchorX < nCols && anchorY < nRows;
}

const TFilterRows& ActiveRows() {
    switch (ImageKernelLevel()) {
    case TImageKernelLevel::Avx2:
        return iplfilters::Avx2Rows();
    case TImageKernelLevel::Sse2:
        return iplfilters::Sse2Rows();
    default:
        return iplfilters::PlainRows();
    }
}

// The offset is widened to 64 bits before the multiplication, so tall images don't overflow int.
const BYTE* RowOf(const IplImage* image, int y) {
    return reinterpret_cast<const BYTE*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}

// The integer convolution over the whole image with replicated edges.
void ConvolveImage(const IplImage* src, IplImage* dst, const int* taps, int nCols, int nRows, int anchorX,
                   int anchorY, int shift) {
    // The vector forms multiply 16-bit taps.
    const bool wide = std::any_of(taps, taps + nCols * nRows, [](int t) { return t < -32768 || t > 32767; });
    // A tap outside 16 bits would be cut by the vector forms, so such a kernel uses the plain
    // table for the whole image.
    const TFilterRows& forms = wide ? iplfilters::PlainRows() : ActiveRows();
    int64_t positive = 0, negative = 0;
    for (int i = 0; i < nCols * nRows; ++i)
        (taps[i] > 0 ? positive : negative) += taps[i];
    // Positive and negative taps are summed apart because partial sums may reach either extreme
    // before they cancel. Positive taps totalling 128 give 32640 and fit; 129 give 32895 and
    // don't.
    const bool narrow = positive * 255 <= 32767 && negative * 255 >= -32768;
    const auto rowForm = narrow ? forms.convolveNarrow : forms.convolveInt;
    const int width = src->width, height = src->height, channels = src->nChannels;
    const int rowBytes = width * channels;
    const int innerBegin = std::min(anchorX * channels, rowBytes);
    // Bytes in [innerBegin, innerEnd) have all their columns inside the row. For 10 one-channel
    // pixels and 3 columns anchored at 1 that is [1, 9). When the kernel is too wide the span is
    // empty and the edge loop does the whole row.
    const int innerEnd = std::max(innerBegin, std::min(rowBytes, (width - nCols + 1 + anchorX) * channels));
    const BYTE* rows[kMaxKernel];
    for (int y = 0; y < height; ++y) {
        // Rows above or below the image repeat the first or last one, so the row forms need no
        // vertical edge case.
        for (int j = 0; j < nRows; ++j)
            rows[j] = RowOf(src, std::clamp(y + j - anchorY, 0, height - 1));
        BYTE* out = reinterpret_cast<BYTE*>(dst->imageData) + static_cast<int64_t>(y) * dst->widthStep;
        const int done =
            rowForm(rows, nRows, nCols, taps, anchorX, channels, innerBegin, innerEnd, shift, out);
        // Finishes the bytes left over by the vector width; done equals innerEnd when nothing
        // remains.
        iplfilters::PlainRows().convolveInt(rows, nRows, nCols, taps, anchorX, channels, done, innerEnd,
                                            shift, out);
        // The edge columns take the nearest pixel for taps outside the image.
        for (int k = 0; k < rowBytes; ++k) {
            // Jumps over the finished span. With an empty span k stays put, and the next test ends
            // the loop when the span reached the row's end.
            if (k == innerBegin)
                k = innerEnd;
            if (k >= rowBytes)
                break;
            const int x = k / channels, c = k % channels;
            int sum = 0;
            for (int j = 0; j < nRows; ++j)
                for (int i = 0; i < nCols; ++i)
                    sum += taps[j * nCols + i] *
                           rows[j][std::clamp(x + i - anchorX, 0, width - 1) * channels + c];
            // The shift rounds towards minus infinity, so 7 >> 1 gives 3; clamping comes after it,
            // as in the row forms.
            sum >>= shift;
            out[k] = static_cast<BYTE>(std::clamp(sum, 0, 255));
        }
    }
}

} // namespace

// Returns a kernel with its own copy of the values, to be released with iplDeleteConvKernel, or
// null for bad arguments. Shifts stop at 31 because the sums are 32-bit.
IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, const int* values,
                                   int nShiftR) {
    if (!values || !IsKernelShape(nCols, nRows, anchorX, anchorY) || nShiftR < 0 || nShiftR > 31)
        return nullptr;
    auto* kernel = new IplConvKernel{
        nCols, nRows, anchorX, anchorY, new int[static_cast<size_t>(nCols * nRows)], nShiftR};
    std::memcpy(kernel->values, values, sizeof(int) * static_cast<size_t>(nCols * nRows));
    return kernel;
}

// Null is accepted. The values go first, since their pointer lives in the kernel.
void iplDeleteConvKernel(IplConvKernel* kernel) {
    if (!kernel)
        return;
    delete[] kernel->values;
    delete kernel;
}

void iplFixedFilter(const IplImage* srcImage, IplImage* dstImage, IplFilter filter) {
    const int* taps = nullptr;
    int size = 3;
    switch (filter) {
    case IPL_SOBEL_3x3_V:
        taps = kIplSobel3x3V;
        break;
    case IPL_SOBEL_3x3_H:
        taps = kIplSobel3x3H;
        break;
    case IPL_LAPLACIAN_3x3:
        taps = kIplLaplacian3x3;
        break;
    case IPL_LAPLACIAN_5x5:
        taps = kIplLaplacian5x5;
        size = 5;
        break;
    default:
        break;
    }
    // An unlisted filter leaves taps null and ends here as a bad argument.
    if (!taps || !IsFilterPair(srcImage, dstImage)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    ConvolveImage(srcImage, dstImage, taps, size, size, size / 2, size / 2, 0);
    iplSetErrStatus(IPL_StsOk);
}

void iplConvolve2D(const IplImage* srcImage, IplImage* dstImage, IplConvKernel** kernel, int nKernels,
                   int combineMethod) {
    // Exactly one kernel is supported; its fields are checked again because the structure can be
    // filled without iplCreateConvKernel.
    const IplConvKernel* k = kernel && nKernels == 1 ? kernel[0] : nullptr;
    if (!k || combineMethod != IPL_SUM || !k->values ||
        !IsKernelShape(k->nCols, k->nRows, k->anchorX, k->anchorY) || k->nShiftR < 0 || k->nShiftR > 31 ||
        !IsFilterPair(srcImage, dstImage)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    ConvolveImage(srcImage, dstImage, k->values, k->nCols, k->nRows, k->anchorX, k->anchorY, k->nShiftR);
    iplSetErrStatus(IPL_StsOk);
}

// Writes only pixels whose whole kernel lies inside the image. A 10x10 image with a centred 3x3
// kernel gets rows and columns 1 to 8; the rest of dstImage keeps its content. An image smaller
// than the kernel is left untouched and still reports success.
void iplFilterFloat2D(const IplImage* srcImage, IplImage* dstImage, const float* kernel, int nCols, int nRows,
                      int anchorX, int anchorY) {
    if (!kernel || !IsKernelShape(nCols, nRows, anchorX, anchorY) || !IsFilterPair(srcImage, dstImage)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const TFilterRows& forms = ActiveRows();
    const int width = srcImage->width, height = srcImage->height, channels = srcImage->nChannels;
    const int begin = anchorX * channels, end = (width - nCols + 1 + anchorX) * channels;
    const BYTE* rows[kMaxKernel];
    for (int y = anchorY; y < height - nRows + 1 + anchorY && begin < end; ++y) {
        for (int j = 0; j < nRows; ++j)
            rows[j] = RowOf(srcImage, y + j - anchorY);
        BYTE* out =
            reinterpret_cast<BYTE*>(dstImage->imageData) + static_cast<int64_t>(y) * dstImage->widthStep;
        const int done = forms.filterFloat(rows, nRows, nCols, kernel, anchorX, channels, begin, end, out);
        iplfilters::PlainRows().filterFloat(rows, nRows, nCols, kernel, anchorX, channels, done, end, out);
    }
    iplSetErrStatus(IPL_StsOk);
}
