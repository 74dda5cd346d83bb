// The engine's program-wide option word ("VEFlags", section "Video Settings") and the word of
// exports ("ExportVEFlags"). Read afresh at each test: the options dialog writes it on the GUI
// thread while the render and export threads read it, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#define VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS 0x1u
#define VIDENG_FLAG_HQ_SUBPIXEL_MOVE 0x2u
#define VIDENG_FLAG_SUPERSAMPLE 0x4u
#define VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS 0x8u
#define VIDENG_KERNEL_MASK 0x70u
#define VIDENG_KERNEL_SHIFT 4
#define VIDENG_FLAG_FIELD_RESTORE 0x10000000u // interlaced sources restored also outside exports
// The start value of the word, and the bits the stored setting gives back at start-up.
#define VIDENG_FLAGS_DEFAULT 0x10000007u
#define VIDENG_FLAGS_STORED_BITS 0xF0000000u

extern std::atomic<uint32_t> VideoEngineFlags;
extern std::atomic<uint32_t> ExportVideoEngineFlags;

// Whether a bit of the word is set now.
inline bool IsVideoEngineFlagSet(uint32_t bit) {
    return (VideoEngineFlags.load(std::memory_order_relaxed) & bit) != 0;
}
// The word at start-up: its current value with the four top bits replaced by the stored ones.
uint32_t MergeStoredVideoEngineFlags(uint32_t current, uint32_t stored);
// The kernel code of the word: 2..5 as stored, 0, 1, 6 and 7 count as 1.
uint32_t GetVideoEngineKernelCode(uint32_t flags);

// The scalers of the bitmap layer read this word from here on, and the model's render facts
// (original size, output rectangle) are the engine's.
void RegisterVideoEngineGeometry();
