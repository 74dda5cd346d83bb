// The part of the image-processing library interface the program uses: images described by an
// IPL header (channels, depth, colour model, data order, origin, row alignment), their pixel
// memory, and the remap of a three-channel 8-bit picture through two float coordinate maps.
//
// Row numbers are memory rows: with the bottom-left origin row 0 is the picture's bottom row,
// and the coordinates in remap maps count the same way.
#pragma once

#include <cstdint>

#define IPL_DEPTH_8U 8
#define IPL_DEPTH_16U 16
#define IPL_DEPTH_32F 32

#define IPL_DATA_ORDER_PIXEL 0
#define IPL_DATA_ORDER_PLANE 1
#define IPL_ORIGIN_TL 0
#define IPL_ORIGIN_BL 1
#define IPL_ALIGN_DWORD 4
#define IPL_ALIGN_QWORD 8

#define IPL_INTER_NN 0
#define IPL_INTER_LINEAR 1
#define IPL_INTER_CUBIC 2
#define IPL_INTER_SUPER 3

// What iplDeallocate frees.
#define IPL_IMAGE_HEADER 1
#define IPL_IMAGE_DATA 2
#define IPL_IMAGE_ALL 3

// Results of iplRemap, and the error status the other operations leave.
#define IPL_StsOk 0
#define IPL_StsBadArg (-5)
#define IPL_StsNoMem (-4)
#define IPL_StsNotSupported (-15)

// Error modes: report (leave) the status and go on; IPL_ErrModeSilent is what callers set.
#define IPL_ErrModeLeaf 0
#define IPL_ErrModeParent 1
#define IPL_ErrModeSilent 2

// A region of interest: a rectangle in memory rows (row 0 is the first row in memory) and the
// channel of interest (0: all channels).
struct IplROI {
    int coi;
    int xOffset;
    int yOffset;
    int width;
    int height;
};

struct IplImage {
    int nSize;          // sizeof(IplImage)
    int ID;             // 0
    int nChannels;      // 1..4
    int alphaChannel;   // 0 none, else the alpha channel's number
    int depth;          // IPL_DEPTH_8U, IPL_DEPTH_16U, IPL_DEPTH_32F
    char colorModel[4]; // "GRAY", "RGB", "RGBA" ... (not terminated when four characters long)
    char channelSeq[4]; // "G", "BGR", "BGRA" ...
    int dataOrder;      // IPL_DATA_ORDER_*
    int origin;         // IPL_ORIGIN_*
    int align;          // IPL_ALIGN_DWORD or IPL_ALIGN_QWORD
    int width;
    int height;
    int imageSize;   // bytes of imageData
    int widthStep;   // bytes per row (per plane row for planar data)
    char* imageData; // null until allocated
    IplROI* roi;     // null: the whole image
};

// A header for the format, or null when the format is unusable (sizes below 1, 0 or more than 4
// channels, another depth, or more bytes than 31 bits hold). An alignment other than 8 counts
// as 4.
IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align, int width,
                               int height);
// Pixel memory for an integer (8- or 16-bit) or a float image, filled with the value when
// doFill is set (else cleared); false for a null header, the wrong kind of depth or no memory.
bool iplAllocateImage(IplImage* image, int doFill, int fillValue);
bool iplAllocateImageFP(IplImage* image, int doFill, float fillValue);
// Frees the data, the header or both; null is accepted.
void iplDeallocate(IplImage* image, int flag);

// dst(x, y) = src(round(xMap(x, y)), round(yMap(x, y))) with nearest interpolation; pixels
// whose source lies outside src (or whose map value is not a number) keep their value. src and
// dst are distinct three-channel 8-bit pixel-order images of one origin, the maps one-channel float
// images of dst's size. Returns IPL_StsOk, or a negative status without touching dst.
int iplRemap(const IplImage* src, const IplImage* xMap, const IplImage* yMap, IplImage* dst, int interpolate);

// The float at column x of memory row y of a one-channel float image (no checks).
inline float& IplFloatAt(IplImage* image, int x, int y) {
    return reinterpret_cast<float*>(image->imageData + static_cast<int64_t>(y) * image->widthStep)[x];
}
inline float IplFloatAt(const IplImage* image, int x, int y) {
    return reinterpret_cast<const float*>(image->imageData + static_cast<int64_t>(y) * image->widthStep)[x];
}

// A region (null for negative offsets or sizes below 1); its owner deletes it (null accepted).
IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height);
void iplDeleteROI(IplROI* roi);

// The process-wide error status and mode.
int iplGetErrStatus();
void iplSetErrStatus(int status);
int iplGetErrMode();
void iplSetErrMode(int mode);

// Resizes the source region into the destination region by the factors xDst / xSrc and
// yDst / ySrc (region origin onto region origin, pixel centres onto pixel centres), with
// IPL_INTER_NN, IPL_INTER_LINEAR, IPL_INTER_CUBIC or IPL_INTER_SUPER (area averaging; linear on
// an enlarging axis). Both images 8-bit pixel order with equal channel counts (1, 3 or 4) and
// one origin. Sets the error status to IPL_StsBadArg (nothing written) for anything else, to
// IPL_StsOk when done.
void iplResize(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate);

// The affine map (dst = A src + b, coeffs[0] = {a00, a01, b0}, coeffs[1] = {a10, a11, b1}) that
// takes the picture's top-left, top-right and bottom-left pixel centres of the source region
// (memory coordinates, the top depending on the origin) onto quad[0], quad[1] and quad[2]
// (x, y in memory rows). The region must be at least 2 x 2 pixels; else IPL_StsBadArg.
void iplGetAffineTransform(const IplImage* src, double coeffs[2][3], const double quad[3][2]);
// Every pixel of the destination region whose source point (through the inverse map) lies in
// the source region takes the source there (IPL_INTER_NN nearest, IPL_INTER_LINEAR bilinear);
// the others keep their value. Both images 8-bit pixel order of one channel count and origin;
// a map without inverse or other images give IPL_StsBadArg, nothing written.
void iplWarpAffine(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate);

// A header over a packed bitmap's own pixels (8-bit: one channel; 24 and 32 bits: three and
// four channels) behind its header and colour table, bottom-left origin for a positive height;
// the pixels are not copied (cloneData false) and must be detached (imageData = nullptr) before
// the header is released. Null for other bitmaps or sizes past 31 bits.
struct tagBITMAPINFOHEADER;
IplImage* iplTranslateDIB(const tagBITMAPINFOHEADER* dib, bool* cloneData);

// Colour-space conversion of 8-bit three-channel pixel-order images of one size. The RGB image's
// channel sequence ("RGB", "BGR", ...) says where red, green and blue lie in a pixel; the HLS
// image holds hue (0..179, degrees halved), lightness and saturation (0..255) in that order.
// Sets IPL_StsBadArg (nothing written) for other images, IPL_StsOk when done. The two images
// may be one (converted in place).
void iplRGB2HLS(const IplImage* rgbImage, IplImage* hlsImage);
void iplHLS2RGB(const IplImage* hlsImage, IplImage* rgbImage);

// Grey-level dilation with the 3 x 3 square, nIterations times: each channel of each pixel
// becomes the largest value of that channel among the pixel and its neighbours inside the
// image. 8-bit pixel-order images of one size and channel count (1 to 4); src and dst may be
// one image. Sets IPL_StsBadArg (nothing written) for other images or iterations below 0.
void iplDilate(const IplImage* srcImage, IplImage* dstImage, int nIterations);
