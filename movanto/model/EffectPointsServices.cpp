// Stand-ins for the export engine, the bitmap cache and the video engine facts the effect code
// reads.
#include "model/EffectPointsServices.h"

#include "core/ServiceSeams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// Answers the effect code's questions about exports, cached bitmaps and the video engine from a
// nesting counter and a few registered pointers, all atomic. Callers ask through plain functions;
// these load the pointer once into a local, so the test and the call use the same one, and fall
// back to a fixed answer when nothing is registered. Registering null brings the fallback back.
std::atomic<int32_t> g_exportNesting{0};
std::atomic<ExportModeFlushHook> g_exportFlushHook{nullptr};
std::atomic<PLEBitmapCacheInvalidator> g_bitmapInvalidator{nullptr};
std::atomic<const VideoEngineRenderFacts*> g_videoFacts{nullptr};

uint32_t SampleFlagsOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

} // namespace

bool IsExportModeActive() {
    return g_exportNesting.load(std::memory_order_acquire) > 0;
}

void EnterExportMode() {
    // fetch_add returns the count before the call, so the hook runs for 0 to 1 but not for 1 to 2.
    // The counter is already raised by then, so the hook itself sees export mode as active.
    if (g_exportNesting.fetch_add(1, std::memory_order_acq_rel) == 0)
        if (ExportModeFlushHook hook = g_exportFlushHook.load(std::memory_order_acquire))
            hook();
}

void SetExportModeFlushHook(ExportModeFlushHook hook) {
    NoteServiceSeam("SetExportModeFlushHook", hook != nullptr);
    g_exportFlushHook.store(hook, std::memory_order_release);
}

void LeaveExportMode() {
    int32_t n = g_exportNesting.load(std::memory_order_acquire);
    // A failed exchange reloads n and the loop tests it again, so a surplus call ends at 0. A
    // plain decrement could reach -1, and the next EnterExportMode would then neither run the hook
    // nor make the mode active.
    while (n > 0 && !g_exportNesting.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
        ;
}

void SetPLEBitmapCacheInvalidator(PLEBitmapCacheInvalidator invalidator) {
    g_bitmapInvalidator.store(invalidator, std::memory_order_release);
}

void InvalidatePLEBitmapCache(PlayListEntry* object, int32_t kind) {
    PLEBitmapCacheInvalidator invalidator = g_bitmapInvalidator.load(std::memory_order_acquire);
    if (object && invalidator)
        invalidator(object, kind);
}

void SetVideoEngineRenderFacts(const VideoEngineRenderFacts* facts) {
    // Only the pointer is kept, so the structure must outlive its registration.
    g_videoFacts.store(facts, std::memory_order_release);
}

bool IsObjectSelfKeyed(const PlayListEntry* object) {
    if (!object)
        return false;
    uint32_t kinds = SampleFlagsOf(object);
    if (kinds & SI_TITLE)
        return true;
    if (!(kinds & SI_PICTURE) || !(object->ple_PictureFlags & 0x10000000u))
        return false;
    const VideoEngineRenderFacts* facts = g_videoFacts.load(std::memory_order_acquire);
    // Each member of the facts may be null on its own, so it is tested as well as the structure.
    return facts && facts->isPictureKeyedBySelf && facts->isPictureKeyedBySelf(object);
}

bool NeedsPictureStage(const PlayListEntry* object, uint32_t mode) {
    if (!object || IsBypassGroupSet(object, 0x20000000u, mode))
        return false;
    const VideoEngineRenderFacts* facts = g_videoFacts.load(std::memory_order_acquire);
    return facts && facts->needsPictureStage && facts->needsPictureStage(object, mode);
}

SIZE GetPLEOriginalSize(const PlayListEntry* object) {
    SIZE size{0, 0};
    if (!object)
        return size;
    const VideoEngineRenderFacts* facts = g_videoFacts.load(std::memory_order_acquire);
    if (facts && facts->originalSize)
        return facts->originalSize(object);
    // Without an answer from the engine the resolution of the object's project serves; without a
    // project the size stays 0 x 0.
    if (object->ple_PI) {
        size.cx = object->ple_PI->pi_Res[0];
        size.cy = object->ple_PI->pi_Res[1];
    }
    return size;
}

SIZE SwapSizeForRotation(SIZE size, uint32_t rotationBits) {
    // Other bits in the word are masked off. A size of 720 x 576 becomes 576 x 720 for 1 and 3,
    // and stays for 0 and 2.
    uint32_t quarter = rotationBits & PLE_FX_ROTATION_MASK;
    if (quarter == 1 || quarter == 3)
        return SIZE{size.cy, size.cx};
    return size;
}

RECT GetPLEOutputRect(const PlayListEntry* object, uint32_t fxFlags, SIZE mediaSize) {
    const VideoEngineRenderFacts* facts = g_videoFacts.load(std::memory_order_acquire);
    if (object && facts && facts->outputRect)
        return facts->outputRect(object, fxFlags, mediaSize);
    return RECT{0, 0, mediaSize.cx, mediaSize.cy};
}

int32_t GetArrangementVideoLevel(const ProjektInfo* arrangement) {
    return arrangement ? arrangement->pi_VideoLevel : ARRANGEMENT_VIDEO_LEVEL_FULL;
}

void SetArrangementVideoLevel(ProjektInfo* arrangement, int32_t level) {
    if (!arrangement)
        return;
    // Levels outside the range are clamped, not refused: 40000 is stored as 32767.
    arrangement->pi_VideoLevel = level < -32768 ? -32768 : level > 32767 ? 32767 : level;
}
