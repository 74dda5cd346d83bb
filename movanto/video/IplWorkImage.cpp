// The work image of the built-in effects.
#include "video/IplWorkImage.h"

#include <cstdint>
#include <cstring>

namespace {

IplImage* g_work = nullptr; // under the built-in video-effect lock

struct FreeAtExit {
    ~FreeAtExit() { FreeIplWorkImage(); }
} g_freeAtExit;

} // namespace

IplImage* GetIplWorkImage(const IplImage* like) {
    if (!like)
        return nullptr;
    // On a match the old pixels come back too, so the caller has to fill the image before reading
    // it.
    if (g_work && g_work->nChannels == like->nChannels && g_work->depth == like->depth &&
        g_work->origin == like->origin && g_work->align == like->align && g_work->width == like->width &&
        g_work->height == like->height && g_work->dataOrder == like->dataOrder)
        return g_work;
    // The old image goes first: a pointer from an earlier call is dead once another shape is asked
    // for, and a failure below leaves g_work null instead of dangling.
    FreeIplWorkImage();
    IplImage* image =
        iplCreateImageHeader(like->nChannels, 0, like->depth, like->colorModel, like->channelSeq,
                             like->dataOrder, like->origin, like->align, like->width, like->height);
    if (!image)
        return nullptr;
    const bool allocated =
        like->depth == IPL_DEPTH_32F ? iplAllocateImageFP(image, 0, 0.0f) : iplAllocateImage(image, 0, 0);
    if (!allocated) {
        // The header already exists here and would leak; g_work is set only once the pixels are
        // there too.
        iplDeallocate(image, IPL_IMAGE_ALL);
        return nullptr;
    }
    g_work = image;
    return g_work;
}

void FreeIplWorkImage() {
    if (g_work)
        iplDeallocate(g_work, IPL_IMAGE_ALL);
    g_work = nullptr;
}

bool CopyIplPixels(const IplImage* src, IplImage* dst) {
    if (!src || !dst || !src->imageData || !dst->imageData || src->width != dst->width ||
        src->height != dst->height || src->nChannels != dst->nChannels || src->depth != dst->depth ||
        src->dataOrder != IPL_DATA_ORDER_PIXEL || dst->dataOrder != IPL_DATA_ORDER_PIXEL)
        return false;
    // Pixel bytes of a row without its padding: 101 pixels of three 8-bit channels give 303, while
    // a DWORD-aligned widthStep is 304. Depths other than 8U and 16U count four bytes a channel.
    const int64_t rowBytes = int64_t{src->width} * src->nChannels *
                             (src->depth == IPL_DEPTH_8U ? 1 : (src->depth == IPL_DEPTH_16U ? 2 : 4));
    if (rowBytes > src->widthStep || rowBytes > dst->widthStep)
        return false;
    // Each side advances by its own widthStep, so the paddings may differ.
    for (int y = 0; y < src->height; ++y)
        std::memcpy(dst->imageData + int64_t{y} * dst->widthStep,
                    src->imageData + int64_t{y} * src->widthStep, static_cast<size_t>(rowBytes));
    return true;
}
