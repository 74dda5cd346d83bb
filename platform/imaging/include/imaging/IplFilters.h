// Neighbourhood filters of the image-processing library: the fixed contour filters (Laplacian
// 3 x 3 and 5 x 5, Sobel horizontal and vertical), the convolution with an integer kernel and a
// right shift, and the general filter with a float kernel.
//
// All work on 8-bit pixel-order images of 1 to 4 channels, each channel filtered alone (a fourth
// channel counts as a colour). Kernels are laid over memory rows: kernel row 0 meets the memory
// row above the anchor's (for a bottom-left origin, the picture line below it). The source and
// the destination are two images of one size, channel count and origin; the source is read only.
//
// The vector forms (SSE2, AVX2) give the same bytes as the plain form; the form in use follows
// ImageKernelLevel() (imaging/ImageKernels.h).
#pragma once

#include "imaging/RuviIpl.h"

// The fixed filters of iplFixedFilter (the library's numbering).
#define IPL_SOBEL_3x3_V 2
#define IPL_SOBEL_3x3_H 3
#define IPL_LAPLACIAN_3x3 4
#define IPL_LAPLACIAN_5x5 5
typedef int IplFilter;

// The fixed filters' kernels, row by row from memory row -anchor; the anchor is the centre.
inline constexpr int kIplSobel3x3V[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
inline constexpr int kIplSobel3x3H[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
inline constexpr int kIplLaplacian3x3[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
inline constexpr int kIplLaplacian5x5[25] = {-1, -3, -4, -3, -1, -3, 0,  6,  0,  -3, -4, 6, 20,
                                             6,  -4, -3, 0,  6,  0,  -3, -1, -3, -4, -3, -1};

// Combination of several kernels' results in iplConvolve2D; only one kernel is taken.
#define IPL_SUM 0

// An integer kernel: nCols x nRows values row by row, the anchor the tap that meets the pixel
// being computed, and the right shift applied to the sum.
struct IplConvKernel {
    int nCols;
    int nRows;
    int anchorX;
    int anchorY;
    int* values;
    int nShiftR;
};

// A kernel owning a copy of the values; null for sizes below 1 or above 15, an anchor outside the
// kernel, a shift outside 0..31 or no values. Deleted with iplDeleteConvKernel (null accepted).
IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, const int* values,
                                   int nShiftR);
void iplDeleteConvKernel(IplConvKernel* kernel);

// dst = the kernel's weighted sum of src around each pixel, edges replicated (taps outside the
// image take the nearest edge pixel), saturated to 0..255. IPL_StsBadArg (nothing written) for a
// filter other than the four above or images the library cannot take; IPL_StsOk when done.
void iplFixedFilter(const IplImage* srcImage, IplImage* dstImage, IplFilter filter);

// dst = (weighted sum of src by the kernel, edges replicated) >> nShiftR (arithmetic), saturated to
// 0..255. One kernel and IPL_SUM only; anything else, or unusable images, set IPL_StsBadArg and
// write nothing.
void iplConvolve2D(const IplImage* srcImage, IplImage* dstImage, IplConvKernel** kernel, int nKernels,
                   int combineMethod);

// The float-kernel filter: for the pixels whose whole kernel lies inside the image (the interior:
// anchorX <= x < width - nCols + 1 + anchorX, likewise for rows), dst = sum over the taps, row by
// row, of weight x src in single precision, clamped to 0..255 and rounded to nearest (ties to
// even). Pixels outside the interior are not written. Sizes 1..15 with the anchor inside; other
// arguments set IPL_StsBadArg and write nothing.
void iplFilterFloat2D(const IplImage* srcImage, IplImage* dstImage, const float* kernel, int nCols, int nRows,
                      int anchorX, int anchorY);
