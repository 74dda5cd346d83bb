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
// Added to the interpolation of the warps and the rotation: destination pixels on the edge of
// the mapped region are mixed with what they held by the share of the pixel the region covers.
#define IPL_SMOOTH_EDGE 16

// Directions of iplWarpPerspective: the coefficients map the source region onto the quad
// (rectangle to quad) or the quad onto the region.
#define IPL_R_TO_Q 0
#define IPL_Q_TO_R 1

// What iplDeallocate frees.
#define IPL_IMAGE_HEADER 1
#define IPL_IMAGE_DATA 2
#define IPL_IMAGE_ALL 3

// Results of iplRemap, and the error status the other operations leave.
#define IPL_StsOk 0
#define IPL_StsBadArg (-5)
#define IPL_StsNoMem (-4)
#define IPL_StsNotSupported (-15)

#define IPL_StsNullPtr (-2)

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

// dst(x, y) = src(round(xMap(x, y)), round(yMap(x, y))) with IPL_INTER_NN, the bilinear mix of
// the four source pixels around (xMap, yMap) rounded with IPL_INTER_LINEAR; pixels whose source
// lies outside src (or whose map value is not a number) keep their value. src and dst are
// distinct three- or four-channel 8-bit pixel-order images of one origin and channel count, the
// maps one-channel float images of dst's size. Returns IPL_StsOk, or a negative status without
// touching dst.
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

// The error status and mode, one of each per thread (a new thread starts with IPL_StsOk and
// IPL_ErrModeLeaf).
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
// the source region takes the source there (IPL_INTER_NN nearest, IPL_INTER_LINEAR bilinear;
// with IPL_SMOOTH_EDGE added, pixels on the region's edge are mixed by their coverage);
// the others keep their value. Both images 8-bit pixel order of one channel count and origin;
// a map without inverse or other images give IPL_StsBadArg, nothing written.
void iplWarpAffine(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate);

// The text of a status ("IPL_StsBadArg: Bad argument" ...; "Unknown status" for others).
const char* iplErrorStr(int status);

// The shift that makes iplRotate turn about (xCenter, yCenter) instead of the origin.
void iplGetRotateShift(double xCenter, double yCenter, double angle, double* xShift, double* yShift);
// Turns the source region by angle degrees and shifts it: the source point (x, y) (memory
// coordinates, pixel edges on whole numbers, so pixel centres at halves) lands on
//   x' = x cos a + y sin a + xShift,  y' = -x sin a + y cos a + yShift,
// which turns a bottom-up picture clockwise as it is seen for a positive angle. Destination
// pixels of the destination region whose source lies inside the source region are written
// (IPL_INTER_NN or IPL_INTER_LINEAR, optionally with IPL_SMOOTH_EDGE); the others keep their
// value. Images as for iplWarpAffine; IPL_StsBadArg (nothing written) otherwise.
void iplRotate(const IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int interpolate);
// iplRotate that also gives, for each row of the destination region (memory order), the pixels
// [spans[2 y], spans[2 y + 1]) of the region it may have written: every pixel outside keeps its
// value. spans holds two numbers per row of the region; on IPL_StsBadArg it is untouched.
void iplRotateSpans(const IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int interpolate,
                    int32_t* spans);

// The perspective map of the region onto the quad (memory coordinates, pixel edges on whole
// numbers): the region's corners (x, y), (x + width, y), (x + width, y + height) and
// (x, y + height) go to quad[0] to quad[3]. coeffs maps (x, y, 1) to homogeneous destination
// coordinates. IPL_StsBadArg (the coefficients untouched) for a null region or quad, a quad that
// is not finite, empty, concave or not simple, or a map without inverse.
void iplGetPerspectiveTransformROI(const IplROI* roi, double coeffs[3][3], const double quad[4][2]);
// Warps the source region through the coefficients (IPL_R_TO_Q: they map source to destination;
// IPL_Q_TO_R: destination to source) into the destination region (the same coordinates): each
// destination pixel centre whose source point lies inside the region takes the source there (IPL_INTER_NN or
// IPL_INTER_LINEAR, optionally with IPL_SMOOTH_EDGE); others keep their value. Images as for
// iplWarpAffine; IPL_StsBadArg (nothing written) otherwise.
void iplWarpPerspective(const IplImage* src, IplImage* dst, const double coeffs[3][3], int warpFlag,
                        int interpolate);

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
