// IPL images and the nearest remap.
#include "imaging/RuviIpl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void CopyName(char (&target)[4], const char* name) {
    std::memset(target, 0, sizeof target);
    if (name)
        std::strncpy(target, name, sizeof target);
}

bool Allocate(IplImage* image, const void* fill) {
    if (!image || image->imageSize <= 0)
        return false;
    std::free(image->imageData);
    image->imageData = static_cast<char*>(std::calloc(1, static_cast<size_t>(image->imageSize)));
    if (!image->imageData)
        return false;
    if (!fill)
        return true;
    const int bytes = image->depth / 8;
    // Pads between rows take the value too: harmless, and one pass.
    for (int offset = 0; offset + bytes <= image->imageSize; offset += bytes)
        std::memcpy(image->imageData + offset, fill, static_cast<size_t>(bytes));
    return true;
}

bool IsRemapImage(const IplImage* image) {
    return image && image->imageData && image->nChannels == 3 && image->depth == IPL_DEPTH_8U &&
           image->dataOrder == IPL_DATA_ORDER_PIXEL && image->widthStep >= image->width * 3;
}

bool IsMap(const IplImage* map, const IplImage* dst) {
    return map && map->imageData && map->nChannels == 1 && map->depth == IPL_DEPTH_32F &&
           map->width == dst->width && map->height == dst->height && map->widthStep >= map->width * 4;
}

} // namespace

IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align, int width,
                               int height) {
    if (width <= 0 || height <= 0 || nChannels <= 0 || nChannels > 4 ||
        (depth != IPL_DEPTH_8U && depth != IPL_DEPTH_16U && depth != IPL_DEPTH_32F))
        return nullptr;
    const int64_t alignment = align == IPL_ALIGN_QWORD ? 8 : 4;
    const int64_t rowSamples = dataOrder == IPL_DATA_ORDER_PLANE ? width : int64_t{width} * nChannels;
    const int64_t step = (rowSamples * (depth / 8) + alignment - 1) / alignment * alignment;
    const int64_t size = step * height * (dataOrder == IPL_DATA_ORDER_PLANE ? nChannels : 1);
    if (step > INT32_MAX || size > INT32_MAX)
        return nullptr;
    auto* image = new (std::nothrow) IplImage{};
    if (!image)
        return nullptr;
    image->nSize = sizeof(IplImage);
    image->nChannels = nChannels;
    image->alphaChannel = alphaChannel;
    image->depth = depth;
    CopyName(image->colorModel, colorModel);
    CopyName(image->channelSeq, channelSeq);
    image->dataOrder = dataOrder;
    image->origin = origin;
    image->align = static_cast<int>(alignment);
    image->width = width;
    image->height = height;
    image->widthStep = static_cast<int>(step);
    image->imageSize = static_cast<int>(size);
    return image;
}

bool iplAllocateImage(IplImage* image, int doFill, int fillValue) {
    if (!image || image->depth == IPL_DEPTH_32F)
        return false;
    const uint8_t byte = static_cast<uint8_t>(fillValue);
    const uint16_t word = static_cast<uint16_t>(fillValue);
    return Allocate(image, doFill ? (image->depth == IPL_DEPTH_8U ? static_cast<const void*>(&byte) : &word)
                                  : nullptr);
}

bool iplAllocateImageFP(IplImage* image, int doFill, float fillValue) {
    if (!image || image->depth != IPL_DEPTH_32F)
        return false;
    return Allocate(image, doFill ? &fillValue : nullptr);
}

void iplDeallocate(IplImage* image, int flag) {
    if (!image)
        return;
    if (flag & IPL_IMAGE_DATA) {
        std::free(image->imageData);
        image->imageData = nullptr;
    }
    if (flag & IPL_IMAGE_HEADER) {
        std::free(image->imageData);
        delete image;
    }
}

int iplRemap(const IplImage* src, const IplImage* xMap, const IplImage* yMap, IplImage* dst,
             int interpolate) {
    if (src == dst || !IsRemapImage(src) || !IsRemapImage(dst) || !IsMap(xMap, dst) || !IsMap(yMap, dst))
        return IPL_StsBadArg;
    if (interpolate != IPL_INTER_NN || src->origin != dst->origin)
        return IPL_StsNotSupported;
    for (int y = 0; y < dst->height; ++y) {
        unsigned char* out =
            reinterpret_cast<unsigned char*>(dst->imageData + static_cast<int64_t>(y) * dst->widthStep);
        for (int x = 0; x < dst->width; ++x) {
            const float fx = IplFloatAt(xMap, x, y), fy = IplFloatAt(yMap, x, y);
            // Nearest: halves go up; NaN fails both comparisons below and is left out.
            const double sx = std::floor(static_cast<double>(fx) + 0.5),
                         sy = std::floor(static_cast<double>(fy) + 0.5);
            if (!(sx >= 0 && sx < src->width && sy >= 0 && sy < src->height))
                continue;
            const unsigned char* in = reinterpret_cast<const unsigned char*>(src->imageData) +
                                      static_cast<int64_t>(sy) * src->widthStep +
                                      static_cast<int64_t>(sx) * 3;
            out[x * 3] = in[0];
            out[x * 3 + 1] = in[1];
            out[x * 3 + 2] = in[2];
        }
    }
    return IPL_StsOk;
}
