/*
 * Serves noise values from a 512-entry table and keeps one image for reuse between calls. The
 * noise side draws on a per-thread generator, both to fill a table and to pick a new window into
 * it every 256 steps. The image side replaces its buffer only when the requested format differs,
 * under a lock.
 */
#include "model/NoiseTable.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

thread_local uint32_t t_seed = 1;

NoiseTable g_noise;
std::once_flag g_noiseOnce;

std::mutex g_imageLock;
IplImage* g_image = nullptr;

bool SameFormat(const IplImage* image, const EffectImageFormat& f) {
    // The fifth byte stays zero, so the four copied characters end as a string.
    char model[5] = {}, sequence[5] = {};
    std::memcpy(model, image->colorModel, 4);
    std::memcpy(sequence, image->channelSeq, 4);
    return image->width == f.width && image->height == f.height && image->nChannels == f.channels &&
           image->alphaChannel == f.alphaChannel && image->depth == f.depth &&
           strncasecmp(model, f.colorModel, 4) == 0 && strncasecmp(sequence, f.channelSequence, 4) == 0 &&
           image->dataOrder == f.dataOrder && image->origin == f.origin &&
           image->align == (f.alignment == 8 ? 8 : 4);
}

} // namespace

int CrtRand() {
    // From seed 1 the state becomes 2745024, whose bits 16 to 30 give 41.
    t_seed = t_seed * 214013u + 2531011u;
    return int((t_seed >> 16) & 0x7FFF);
}

void CrtSrand(unsigned seed) {
    t_seed = seed;
}

void FillNoiseTable(NoiseTable* table) {
    if (!table)
        return;
    for (float& v : table->values)
        v = float(double(CrtRand()) * 32769.0 / double(1u << 29) - 1.0);
    table->counter = 0;
    table->offset = 0;
}

float NextNoiseValue(NoiseTable* table) {
    if (!table)
        return 0.0f;
    if (table->counter == 255) {
        table->counter = 0;
        table->offset = int32_t(double(CrtRand()) * 32769.0 / double(1u << 30) * 256.0);
    } else {
        // Stepping precedes reading: a freshly filled table yields values[1] first.
        ++table->counter;
    }
    // Counter and offset stay within the table whatever a caller stored in them.
    const int32_t index = (table->offset & 0xFF) + (table->counter & 0xFF);
    return table->values[index];
}

NoiseTable* GetProgramNoiseTable() {
    // The first caller's thread supplies the seed, and its sequence advances by 512 draws.
    std::call_once(g_noiseOnce, [] { FillNoiseTable(&g_noise); });
    return &g_noise;
}

IplImage* EnsureEffectImage(const EffectImageFormat& format) {
    std::lock_guard<std::mutex> lock(g_imageLock);
    if (g_image && SameFormat(g_image, format))
        return g_image;
    // The old image goes first, so pointers to it die here and a failure below leaves the cache
    // empty.
    iplDeallocate(g_image, IPL_IMAGE_ALL);
    g_image = nullptr;
    IplImage* image = iplCreateImageHeader(format.channels, format.alphaChannel, format.depth,
                                           format.colorModel, format.channelSequence, format.dataOrder,
                                           format.origin, format.alignment, format.width, format.height);
    const bool allocated = image && (format.depth == IPL_DEPTH_32F ? iplAllocateImageFP(image, 0, 0.0f)
                                                                   : iplAllocateImage(image, 0, 0));
    if (!allocated) {
        iplDeallocate(image, IPL_IMAGE_ALL);
        return nullptr;
    }
    // Stored only once its pixels exist, so later calls never match a bare header.
    g_image = image;
    return g_image;
}

IplImage* GetEffectImage() {
    std::lock_guard<std::mutex> lock(g_imageLock);
    return g_image;
}

void ReleaseEffectImage() {
    std::lock_guard<std::mutex> lock(g_imageLock);
    iplDeallocate(g_image, IPL_IMAGE_ALL);
    g_image = nullptr;
}
