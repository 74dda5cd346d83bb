/*
 * Holds the engine's two option words as atomics and does the bit arithmetic on a word: merging
 * stored bits and extracting the kernel code.
 */
#include "video/VideoEngineFlags.h"

#include "frames/bm_lpbi_scale.h"
#include "video/ObjectSizes.h"

std::atomic<uint32_t> VideoEngineFlags{VIDENG_FLAGS_DEFAULT};
std::atomic<uint32_t> ExportVideoEngineFlags{0};

uint32_t MergeStoredVideoEngineFlags(uint32_t current, uint32_t stored) {
    return (current & ~VIDENG_FLAGS_STORED_BITS) | (stored & VIDENG_FLAGS_STORED_BITS);
}

uint32_t GetVideoEngineKernelCode(uint32_t flags) {
    const uint32_t code = (flags & VIDENG_KERNEL_MASK) >> VIDENG_KERNEL_SHIFT;
    // 0x10000007 has kernel bits 0, giving 1; 0x30 gives 3.
    return code >= 2 && code <= 5 ? code : 1;
}

void RegisterVideoEngineGeometry() {
    UseVideoEngineFlagsWord(&VideoEngineFlags);
    RegisterObjectGeometryFacts();
}
