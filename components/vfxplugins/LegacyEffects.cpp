// The legacy entry of the transition modules the program ships: one source, three modules.
// VFX_EFFECT picks the picture: 1 the wipe (the second picture comes in from the left edge, its
// boundary at round(width x position / total)), 2 the tile flip (a grid of tiles turning over one
// after the other), 3 the dissolve. Every module checks the record and each pixel map it is
// handed before it draws.
#include "EffectKernels.h"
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

int16_t Render(VfxEffectRecord* r) {
    if (!Usable(r))
        return 1;
    const vfxkernels::Area area = vfxkernels::Common(r->inputA, r->inputB, r->output);
    switch (VFX_EFFECT) {
    case 1:
        vfxkernels::Wipe(area, r->position, r->total);
        break;
    case 2:
        vfxkernels::TileFlip(area, r->position, r->total);
        break;
    default:
        vfxkernels::Blend(area,
                          int32_t(std::clamp<int64_t>(int64_t(r->position) * 65536 / r->total, 0, 65536)));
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

extern "C" __attribute__((visibility("default"))) int16_t xEffect(int16_t selector,
                                                                  VfxEffectRecord** record) {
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
