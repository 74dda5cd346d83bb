// The legacy transition modules the program ships: one source, three modules. VFX_EFFECT picks
// the picture: 1 the wipe (the second picture comes in from the left edge, its boundary at
// round(width x position / total)), 2 the tile flip (a grid of tiles turning over one after the
// other), 3 the dissolve. Every module checks the record and each pixel map it is handed, works
// on the area all three maps share, and may write the output over an input (the host hands the
// first frame as both).
#include "VfxPluginAbi.h"

#include <algorithm>
#include <cstring>

#ifndef VFX_EFFECT
#error "VFX_EFFECT picks the module"
#endif

namespace {

// What the module keeps in a record's parameter block.
struct Parameters {
    uint32_t size; // the block's own size, as the memory functions write it
    uint32_t version;
    uint32_t effect;
    uint32_t frames; // renders done with this record
};

// The host's 3D callback, when the host connected it (tiles and morph only).
VfxHost3DCallback g_host3D = nullptr;

bool Usable(const VfxEffectRecord* r) {
    return VfxRecordUsable(r) && VfxPixelMapUsable(r->inputA) && VfxPixelMapUsable(r->inputB) &&
           VfxPixelMapUsable(r->output) && r->total > 0;
}

const uint8_t* Row(const VfxPixelMap* m, int32_t y) {
    return m->pixels + size_t(m->rowBytes) * size_t(y);
}
uint8_t* Row(VfxPixelMap* m, int32_t y) {
    return m->pixels + size_t(m->rowBytes) * size_t(y);
}

int32_t Clamp(int64_t v, int32_t hi) {
    return int32_t(std::clamp<int64_t>(v, 0, hi));
}

void Wipe(const VfxEffectRecord* r, int32_t width, int32_t height) {
    const int64_t total = r->total;
    const int32_t boundary = Clamp((2 * int64_t(width) * r->position + total) / (2 * total), width);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = Row(r->output, y);
        const uint8_t* a = Row(r->inputA, y);
        const uint8_t* b = Row(r->inputB, y);
        std::memmove(out, b, size_t(boundary) * 3);
        if (out != a)
            std::memmove(out + size_t(boundary) * 3, a + size_t(boundary) * 3, size_t(width - boundary) * 3);
    }
}

void Dissolve(const VfxEffectRecord* r, int32_t width, int32_t height) {
    const int64_t total = r->total;
    const int64_t t = std::clamp<int64_t>(r->position, 0, total);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = Row(r->output, y);
        const uint8_t* a = Row(r->inputA, y);
        const uint8_t* b = Row(r->inputB, y);
        for (int32_t i = 0; i < width * 3; ++i)
            out[i] = uint8_t((a[i] * (total - t) + b[i] * t + total / 2) / total);
    }
}

// An 8 x 6 grid; tile k turns when the position passes its place in a fixed scattered order.
void TileFlip(const VfxEffectRecord* r, int32_t width, int32_t height) {
    const int32_t columns = 8, rows = 6, count = columns * rows;
    const int64_t turned = std::clamp<int64_t>(int64_t(r->position) * count / r->total, 0, count);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = Row(r->output, y);
        const uint8_t* a = Row(r->inputA, y);
        const uint8_t* b = Row(r->inputB, y);
        const int32_t ty = int32_t(int64_t(y) * rows / height);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t tx = int32_t(int64_t(x) * columns / width);
            const int32_t place = ((ty * columns + tx) * 29) % count; // 29 is prime to 48: a permutation
            const uint8_t* from = place < turned ? b : a;
            out[x * 3] = from[x * 3], out[x * 3 + 1] = from[x * 3 + 1], out[x * 3 + 2] = from[x * 3 + 2];
        }
    }
}

int16_t Render(VfxEffectRecord* r) {
    if (!Usable(r))
        return 1;
    const auto w = [](const VfxPixelMap* m) { return m->right - m->left; };
    const auto h = [](const VfxPixelMap* m) { return m->bottom - m->top; };
    const int32_t width = std::min({w(r->inputA), w(r->inputB), w(r->output)});
    const int32_t height = std::min({h(r->inputA), h(r->inputB), h(r->output)});
    switch (VFX_EFFECT) {
    case 1:
        Wipe(r, width, height);
        break;
    case 2:
        TileFlip(r, width, height);
        break;
    default:
        Dissolve(r, width, height);
        break;
    }
    if (auto* p = static_cast<Parameters*>(r->parameters))
        ++p->frames;
    return 0;
}

bool HaveMemory(const VfxEffectRecord* r) {
    return r->utilities && r->utilities->size == sizeof(VfxUtilityTable) && r->utilities->memory &&
           r->utilities->memory->size == sizeof(VfxMemoryTable);
}

int16_t Prepare(VfxEffectRecord* r) {
    if (!VfxRecordUsable(r) || !HaveMemory(r))
        return 1;
    if (!r->parameters)
        r->parameters = r->utilities->memory->alloc(int32_t(sizeof(Parameters)));
    auto* p = static_cast<Parameters*>(r->parameters);
    if (!p)
        return 1;
    p->version = 1;
    p->effect = VFX_EFFECT;
    return 0;
}

int16_t Dispose(VfxEffectRecord* r) {
    if (!VfxRecordUsable(r) || !HaveMemory(r))
        return 1;
    if (r->parameters)
        r->utilities->memory->free(r->parameters);
    r->parameters = nullptr;
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int16_t xEffect(int16_t selector, VfxEffectRecord** record) {
    if (!record || !*record)
        return 1;
    VfxEffectRecord* r = *record;
    switch (selector) {
    case VFX_SELECT_RENDER:
        return Render(r);
    case VFX_SELECT_SETUP:
        return VfxRecordUsable(r) ? 0 : 1;
    case VFX_SELECT_PREPARE:
        return Prepare(r);
    case VFX_SELECT_DISPOSE:
        return Dispose(r);
    case VFX_SELECT_CONNECT_3D:
        if (!VfxRecordUsable(r))
            return 1;
        g_host3D = r->host3D;
        return 0;
    default:
        return 0;
    }
}
