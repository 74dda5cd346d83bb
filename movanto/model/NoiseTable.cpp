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
EffectImage* g_image = nullptr;

bool SameFormat(const EffectImageFormat& a, const EffectImageFormat& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           a.alphaChannel == b.alphaChannel && a.depth == b.depth &&
           strncasecmp(a.colorModel, b.colorModel, 4) == 0 &&
           strncasecmp(a.channelSequence, b.channelSequence, 4) == 0 && a.dataOrder == b.dataOrder &&
           a.origin == b.origin && a.alignment == b.alignment;
}

void FreeImage(EffectImage* image) {
    if (image) {
        free(image->data);
        delete image;
    }
}

} // namespace

int CrtRand() {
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
        ++table->counter;
    }
    // Counter and offset stay within the table whatever a caller stored in them.
    const int32_t index = (table->offset & 0xFF) + (table->counter & 0xFF);
    return table->values[index];
}

NoiseTable* GetProgramNoiseTable() {
    std::call_once(g_noiseOnce, [] { FillNoiseTable(&g_noise); });
    return &g_noise;
}

EffectImage* EnsureEffectImage(const EffectImageFormat& format) {
    std::lock_guard<std::mutex> lock(g_imageLock);
    if (g_image && SameFormat(g_image->format, format))
        return g_image;
    FreeImage(g_image);
    g_image = nullptr;
    if (format.width <= 0 || format.height <= 0 || format.channels <= 0 || format.channels > 4 ||
        (format.depth != 8 && format.depth != 16 && format.depth != 32))
        return nullptr;
    const int64_t alignment = format.alignment == 8 ? 8 : 4;
    const int64_t bytesPerSample = format.depth / 8;
    const int64_t rowSamples = format.dataOrder == 1 ? format.width : int64_t(format.width) * format.channels;
    const int64_t step = (rowSamples * bytesPerSample + alignment - 1) / alignment * alignment;
    const int64_t size = step * format.height * (format.dataOrder == 1 ? format.channels : 1);
    if (step > INT32_MAX || size > (int64_t(1) << 32))
        return nullptr;
    auto* image =
        new EffectImage{format, int32_t(step), size, static_cast<uint8_t*>(calloc(1, size_t(size)))};
    if (!image->data) {
        delete image;
        return nullptr;
    }
    g_image = image;
    return g_image;
}

EffectImage* GetEffectImage() {
    std::lock_guard<std::mutex> lock(g_imageLock);
    return g_image;
}

void ReleaseEffectImage() {
    std::lock_guard<std::mutex> lock(g_imageLock);
    FreeImage(g_image);
    g_image = nullptr;
}
