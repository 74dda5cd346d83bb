// The virtual clip's preparation for a template placeholder and its move into the template.
#include "core/ProgramListeners.h"
#include "model/ArrangementEditing.h"
#include "model/EffectParams.h"
#include "model/EffectPointsServices.h"
#include "model/InsertModeLog.h"
#include "model/MediaThumbnails.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlaceholderDescription.h"
#include "model/PlayListEntry.h"
#include "model/TemplatePlaceholders.h"
#include "model/VideoEffectClipboard.h"
#include "model/VirtualClip.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <vector>

namespace {

// Prepares the objects of a virtual clip to stand in for a template placeholder and then moves
// them into the target arrangement. The preparing methods give the clip's objects a shared filled
// description, the template object's video effects and a crop to the placeholder's aspect. They
// work on the clip's own open arrangement and do nothing without one. They have to run before
// MoveInto, which empties the clip track by track. The walk reads the next object after calling f,
// so f must not unlink or delete the object it is given.
template <typename F> void ForEachClipObject(ProjektInfo* c, F f) {
    for (SampleInfo* t = modelwalk::FirstTrack(c); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            f(o);
}

} // namespace

// An unfilled description is cloned before it is marked, so that the placeholder it came from
// stays unfilled. A filled one is shared, which lets the new material join the existing run under
// the same id.
void CVirtClip::AttachPlaceholder(PlayListEntry* object) {
    PlaceholderInfo* description = PlaceholderOf(object);
    ProjektInfo* c = IsOwnClipOpen() ? m_clip : nullptr;
    if (!description || !c)
        return;
    PlaceholderInfo* filled = description;
    if (!(description->ph_Flags & PH_FLAG_FILLED)) {
        filled = ClonePlaceholder(description);
        if (!filled)
            return;
        filled->ph_Flags |= PH_FLAG_FILLED;
    } else {
        // Matches the release at the end, which the clone path pays with the reference it got at
        // creation.
        AddPlaceholderRef(filled);
    }
    ForEachClipObject(c, [&](PlayListEntry* o) { SetObjectPlaceholder(o, filled); });
    ReleasePlaceholderRef(filled); // the clip's objects hold theirs
}

// The effects are read once and added to each object of the clip. The set belongs to this method,
// so it does not start unless the service that destroys it is there too.
void CVirtClip::ApplyVideoEffectsOf(PlayListEntry* object) {
    const VideoEffectSetServices& services = GetVideoEffectSetServices();
    ProjektInfo* c = IsOwnClipOpen() ? m_clip : nullptr;
    if (!object || !c || !services.readObjectEffects || !services.addToObject || !services.destroyEffects)
        return;
    CVideoEffects* set = services.readObjectEffects(object);
    if (!set)
        return;
    // The template object's fades are not the material's: each object keeps its own.
    ForEachClipObject(c, [&](PlayListEntry* o) {
        const int32_t fades[2] = {o->ple_StartOffset, o->ple_EndOffset};
        services.addToObject(set, o);
        o->ple_StartOffset = fades[0];
        o->ple_EndOffset = fades[1];
        o->ple_Flags |= PLE_CHANGED;
    });
    services.destroyEffects(set);
}

void CVirtClip::FitToPlaceholderAspect(PlayListEntry* object) {
    const PlaceholderInfo* description = PlaceholderOf(object);
    ProjektInfo* c = IsOwnClipOpen() ? m_clip : nullptr;
    if (!description || !c || description->ph_AspectDenominator <= 0 || description->ph_AspectNumerator <= 0)
        return;
    const double aspect =
        static_cast<double>(description->ph_AspectNumerator) / description->ph_AspectDenominator;
    // Aspects outside 1:10 to 10:1 are ignored and the pictures stay uncropped.
    if (aspect < 0.1 || aspect > 10.0)
        return;
    ForEachClipObject(c, [&](PlayListEntry* o) {
        if (!modelwalk::IsKind(o, OBJ_KIND_VIDEO_PICTURE))
            return;
        // The size is taken as the picture appears after rotation, so the crop margins below refer
        // to the rotated picture.
        const SIZE size = SwapSizeForRotation(GetPLEOriginalSize(o), o->ple_FXFlags);
        if (size.cx <= 0 || size.cy <= 0)
            return;
        // The largest centred part of the picture with the placeholder's aspect, as a crop.
        const RECT r = FitRectToAspect(aspect, size.cx, size.cy);
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        // The crop holds margins from the four edges, not a rectangle. A 1920 x 1080 picture for a
        // 1:1 placeholder keeps the columns 420 to 1500, which gives 420, 0, 420, 0. With a
        // matching aspect all four are zero and the object is left untouched.
        const int32_t crop[4] = {r.left, r.top, size.cx - r.right, size.cy - r.bottom};
        if (!crop[0] && !crop[1] && !crop[2] && !crop[3])
            return;
        for (int32_t i = 0; i < 4; ++i)
            o->ple_FXValues[FX_CROP + i] = crop[i];
        o->ple_FXFlags |= PLE_FX_CROP_PICTURE;
        o->ple_Flags |= PLE_CHANGED;
    });
}

// Clip tracks go to successive target tracks from the given one on, passing over locked ones.
// There is no rollback: on E_FAIL some objects may already be in the target while the rest are
// still in the clip.
HRESULT CVirtClip::MoveInto(ProjektInfo* target, int32_t position, int32_t track) {
    ProjektInfo* c = IsOwnClipOpen() ? m_clip : nullptr;
    SampleInfo* to = GetTrackByIndex(target, track);
    if (!c || !to || position < 0)
        return E_INVALIDARG;
    const int32_t size = target->pi_Size;
    // The offset is subtracted from an object's time. With the clip's first object at 1000 and
    // position 48000 it is -47000, so that object lands at 48000 and the others keep their
    // distance to it.
    const int32_t offset = GetStartOfFirstObject(c) - position;
    bool all = true;
    for (SampleInfo* from = modelwalk::FirstTrack(c); from; from = modelwalk::NextTrack(from)) {
        while (to && IsTrackPasteLocked(to))
            to = modelwalk::NextTrack(to);
        if (!modelwalk::FirstObject(from)) {
            // An empty clip track still uses up a target track, so the vertical layout of the clip
            // is kept.
            if (to)
                to = modelwalk::NextTrack(to);
            continue;
        }
        if (!to) {
            all = false; // the rest stays in the clip
            break;
        }
        // Each successful move takes the object off the source track, so the first object is a new
        // one every time round. A failed move must leave the loop, or it would try the same object
        // forever.
        while (PlayListEntry* o = modelwalk::FirstObject(from))
            if (!MoveObjectToTrack(to, from, o, offset)) {
                all = false;
                break;
            }
        to = modelwalk::NextTrack(to);
    }
    // The target's size is put back to its value before the moves, so pasting does not change it.
    target->pi_Size = size;
    NotifyProjectListeners(target, c, PE_PROJECT_PASTED, 0);
    if (!all)
        INSERT_LOG("CVirtClip::MoveInto:  WARNING not every clip object found a place in the target\n");
    return all ? S_OK : E_FAIL;
}
