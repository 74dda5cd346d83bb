/*
 * Keeps drawing handles and a thumbnail with a media project and frees them when the project goes.
 * The kind of the project's first track decides which of its two handle fields is used. The
 * thumbnail slot is created on first store and may hold either a copy it owns or a bitmap that
 * belongs to the caller. The freed-project hook closes the handles and empties the slot; a handle
 * request registers that hook before opening anything. Aspect ratios are read and written on an
 * object's source project, so objects with the same source share them.
 */
#include "video/SampleGeometry.h"

#include "Formate/import/ReaderAspect.h"
#include "frames/PreviewGeometry.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cmath>
#include <mutex>
#include <new>

namespace {

constexpr uint32_t kPictureKinds = SI_PICTURE | SI_EFFECTLIB | SI_TITLE; // 0x16000
constexpr TMemoryType kVideoCache = TMemoryType(19);

// The kind is read from the first track; a project without one counts as no picture kind and gets
// the video handle.
uint32_t KindOf(const ProjektInfo* project) {
    const SampleInfo* first = modelwalk::FirstTrack(project);
    return first ? first->si_Flags : 0;
}

// Frees the bitmap only when the slot owns it; a borrowed one is just forgotten. The frame goes
// back to -1 because 0 is a valid frame number.
void ClearSlot(SampleThumbnailSlot* slot) {
    if (slot->sts_Owned && slot->sts_Bitmap)
        FreeDIB(slot->sts_Bitmap, kVideoCache);
    *slot = SampleThumbnailSlot{};
    slot->sts_SourceFrame = -1;
}

// Runs when a project is freed. The fields are nulled after use so that no closed handle stays
// behind in the project.
void ProjectFreed(ProjektInfo* project) {
    if (project->pi_PictureDrawDib)
        DrawDibClose(static_cast<HDRAWDIB>(project->pi_PictureDrawDib));
    if (project->pi_VideoDrawHandle)
        DrawDibClose(static_cast<HDRAWDIB>(project->pi_VideoDrawHandle));
    project->pi_PictureDrawDib = project->pi_VideoDrawHandle = nullptr;
    if (SampleThumbnailSlot* slot = project->pi_ThumbnailSlot) {
        ClearSlot(slot);
        delete slot;
        project->pi_ThumbnailSlot = nullptr;
    }
}

// The frame the position (ms) shows, through the reader's stated frame rate; -1 when unknown.
int64_t FrameAtPosition(ProjektInfo* project, int64_t position) {
    const double rate = position >= 0 ? GetProjektReaderFrameRate(project) : 0.0;
    // At 25 frames a second, 1000 ms gives 25 and 1039 ms still gives 25. The tiny addend keeps a
    // product just under a whole number from falling one frame back.
    return rate > 0.0 ? int64_t(std::floor(double(position) * rate / 1000.0 + 1e-9)) : -1;
}

} // namespace

HDRAWDIB GetSampleDrawDib(ProjektInfo* project) {
    if (!project)
        return nullptr;
    // The handle is closed with its project, whoever opened it.
    RegisterSampleGeometryServices();
    // The render thread and the GUI thread paint: one handle is opened, never two.
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    // A reference to the project's own field, so the opened handle is stored there at once. A
    // failed open leaves null and the next call tries again.
    void*& handle = (KindOf(project) & kPictureKinds) ? project->pi_PictureDrawDib : project->pi_VideoDrawHandle;
    if (!handle)
        handle = DrawDibOpen();
    return static_cast<HDRAWDIB>(handle);
}

double GetPLEAspectRatio(PlayListEntry* object) {
    return object ? GetSampleAspectRatio(object->ple_PI) : 0.0;
}

HRESULT SetPLEAspectRatio(PlayListEntry* object, double aspect) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!object || !(aspect >= 0.1 && aspect <= 10.0))
        return E_INVALIDARG;
    ProjektInfo* source = object->ple_PI;
    if (!source)
        return E_INVALIDARG;
    if (std::fabs(source->pi_AspectRatio - aspect) <= 0.01)
        return S_FALSE;
    source->pi_AspectRatio = aspect;
    // The new ratio is already in the source when the object's cached picture is invalidated, so a
    // rebuild reads the new value.
    InvalidatePLEBitmapCache(object, 4);
    IncProjektChangeCount(source);
    return S_OK;
}

// A copy is made before the slot is touched, so a failed copy leaves the old thumbnail in place. A
// null bitmap empties the slot but still records position, caller value and frame.
BITMAPINFOHEADER* SetSampleThumbnailBitmap(int32_t slotIndex, ProjektInfo* project, BITMAPINFOHEADER* bitmap,
                                           int64_t sourcePosition, intptr_t callerValue, bool copy) {
    if (slotIndex != 0 || !project)
        return nullptr;
    BITMAPINFOHEADER* stored = bitmap;
    if (copy && bitmap) {
        stored = MakeThumbnailCopy(bitmap, RGB(255, 0, 0));
        if (!stored)
            return nullptr;
    }
    if (!project->pi_ThumbnailSlot) {
        project->pi_ThumbnailSlot = new (std::nothrow) SampleThumbnailSlot{};
        if (!project->pi_ThumbnailSlot) {
            // Without a slot nobody would own the fresh copy, so it is freed here.
            if (copy && stored)
                FreeDIB(stored, kVideoCache);
            return nullptr;
        }
    }
    SampleThumbnailSlot* slot = project->pi_ThumbnailSlot;
    // Storing the bitmap the slot already holds must not free it first.
    if (slot->sts_Bitmap != stored)
        ClearSlot(slot);
    slot->sts_Bitmap = stored;
    // Only a copy made here is owned; a bitmap stored as given must outlive its stay in the slot.
    slot->sts_Owned = copy && stored;
    slot->sts_BitmapSize = stored ? uint32_t(GetDIBHeaderSize(stored) + GetDIBImageSize(stored)) : 0;
    slot->sts_Height = stored ? std::abs(int32_t(stored->biHeight)) : 0;
    slot->sts_Width = stored ? int32_t(stored->biWidth) : 0;
    slot->sts_SourcePosition = sourcePosition;
    slot->sts_CallerValue = callerValue;
    slot->sts_SourceFrame = FrameAtPosition(project, sourcePosition);
    return stored;
}

const SampleThumbnailSlot* GetSampleThumbnailSlot(const ProjektInfo* project, int32_t slot) {
    return project && slot == 0 ? project->pi_ThumbnailSlot : nullptr;
}

// May be called from many places and threads; the hook is added once.
void RegisterSampleGeometryServices() {
    static std::once_flag once;
    std::call_once(once, [] { AddProjektFreedHook(&ProjectFreed); });
}
