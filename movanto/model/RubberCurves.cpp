// The curves of an object: finding, creating, switching, deleting and copying them.
#include "model/RubberCurves.h"

#include "core/ProgramListeners.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberCurvesServices.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"

using namespace rubbercurves;

namespace {

// The four corner curves of the 3D placement give way to the X and Y rotations.
constexpr int32_t kCornerCurves[] = {FX_3D_VIDEO_LEFT, FX_3D_VIDEO_TOP, FX_3D_VIDEO_RIGHT, FX_3D_VIDEO_BOT};

// These three ids share one effect on an audio object: it goes on with any of them and off when
// the last one goes off.
bool Is3DPosition(int32_t id) {
    return id == FX_3D_XPOSITION || id == FX_3D_YPOSITION || id == FX_3D_ZPOSITION;
}

// The count is tested first, so the links of a list that counts no curves are not read.
bool HasCurves(const PlayListEntry* object) {
    return object->ple_CurveList.count > 0 && CountedListFirst<RubberCurve>(object->ple_CurveList);
}

} // namespace

namespace rubbercurves {

int32_t DefaultValue(int32_t id, int32_t fallback) {
    return GetSFXDefaultValue(id, fallback);
}

bool IsPictureOrTitle(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & (SI_PICTURE | SI_TITLE));
}

bool IsAudioObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & SFX_KINDS_AUDIO);
}

void SendCurveEvent(ProjektInfo* arrangement, PlayListEntry* object, int32_t event, int32_t id) {
    NotifyObjectListenersEx(arrangement, object, event, id);
}

// Pictures and titles keep bitmaps that depend on filter and frame parameters; dropping them has
// them made again with the curve's new state. Other ids leave both caches alone.
void RefreshCurveCaches(PlayListEntry* object, int32_t id) {
    if (!IsPictureOrTitle(object))
        return;
    if (IsFilterEffect(id))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_FILTER);
    else if (IsFrameEffect(id))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_FRAME);
}

} // namespace rubbercurves

void SetRubberCurveActive(PlayListEntry* object, int32_t id, const GUID* plugin, const GUID* param) {
    // A curve that is already on returns here, so repeated calls send no further events and drop
    // no caches.
    if (!object || !ValidId(id) || CurveBit(object, id))
        return;
    // Done before the rotation's own bit is set, so corners and rotation are not on together. A
    // corner that was on sends its own PE_CURVE_OFF.
    if (id == FX_ROTATION_X || id == FX_ROTATION_Y)
        for (int32_t corner : kCornerCurves)
            SetRubberCurvePassive(object, corner);
    RefreshCurveCaches(object, id);
    if (IsAudioObject(object) && Is3DPosition(id))
        SwitchObject3DPositionEffect(object, true);
    if (id != RUBBER_NO_CURVE_ID)
        SetCurveBit(object, id, true);
    // The 1 asks for the curve to be made if the object has none. The result is not looked at, so
    // the parameter stays on even when no curve could be had.
    FindRubberCurveChecked(object, id, plugin, param, 1);
    // Sent last, so listeners find the switch already set.
    SendCurveEvent(nullptr, object, PE_CURVE_ON, id);
}

void SetRubberCurvePassive(PlayListEntry* object, int32_t id, const GUID* plugin, const GUID* param) {
    (void)plugin, (void)param;
    if (!object || !ValidId(id))
        return;
    // RUBBER_NO_CURVE_ID has no switch bit here, so for it every call goes on to send the event.
    if (id != RUBBER_NO_CURVE_ID) {
        if (!CurveBit(object, id))
            return;
        SetCurveBit(object, id, false);
    }
    // Has to come after the bit is cleared, or the id's own bit would keep the effect on. With X
    // and Y on, switching off X leaves the effect running and switching off Y then ends it.
    if (IsAudioObject(object) && Is3DPosition(id) && !CurveBit(object, FX_3D_XPOSITION) &&
        !CurveBit(object, FX_3D_YPOSITION) && !CurveBit(object, FX_3D_ZPOSITION))
        SwitchObject3DPositionEffect(object, false);
    RefreshCurveCaches(object, id);
    // Only the switch has changed: the curve and its points stay in the list for the next time it
    // is switched on.
    SendCurveEvent(nullptr, object, PE_CURVE_OFF, id);
}

void DeleteRubberCurve(PlayListEntry* object, int32_t id, const GUID* plugin, const GUID* param) {
    (void)plugin, (void)param;
    if (!object || !HasCurves(object))
        return;
    RubberCurve* curve = FindRubberCurve(object, id, 0);
    if (!curve)
        return;
    // Unlinked before it is freed, so the list never holds a freed curve. The parameter's switch
    // is left as it is; DeleteAndSwitchOffCurve handles both.
    ListRemove(&curve->rc_Node, &object->ple_CurveList.count, 0);
    FreeRubberCurve(&curve);
    SendCurveEvent(nullptr, object, PE_CURVE_POINTS, id);
}

void DeleteAndSwitchOffCurve(PlayListEntry* object, int32_t id, const GUID* plugin, const GUID* param) {
    DeleteRubberCurve(object, id, plugin, param);
    // Runs even when there was no curve to delete, since the switch is separate from the curve.
    SetRubberCurvePassive(object, id, plugin, param);
}

void DeleteInactiveCurves(PlayListEntry* object) {
    if (!object)
        return;
    // Goes by id, so no list position has to survive a deletion. RUBBER_NO_CURVE_ID is left out
    // because it has no switch to judge it by.
    for (int32_t id = 0; id < PLE_FX_COUNT; ++id)
        if (id != RUBBER_NO_CURVE_ID && !CurveBit(object, id))
            DeleteRubberCurve(object, id);
}

void RemoveAllCurves(PlayListEntry* object) {
    if (!object)
        return;
    // The switches go off while the curves still exist, so each parameter that was on sends its
    // event and ends its effects before the list is freed.
    for (int32_t id = 0; id < PLE_FX_COUNT; ++id)
        SetRubberCurvePassive(object, id);
    FreeAllCurvesInList(&object->ple_CurveList);
}

void FreeAllObjectCurves(PlayListEntry* object) {
    // Leaves the switches as they are and sends no curve events from here, unlike RemoveAllCurves.
    if (object)
        FreeAllCurvesInList(&object->ple_CurveList);
}

bool CopyObjectCurves(PlayListEntry* target, PlayListEntry* source, int activeOnly) {
    // Copying an object onto itself is refused because the next step frees the target's curves,
    // which would be the source's.
    if (!target || !source || target == source)
        return false;
    FreeAllCurvesInList(&target->ple_CurveList);
    bool ok = true;
    for (auto* c = CountedListFirst<RubberCurve>(source->ple_CurveList); c; c = CountedListNext(c)) {
        const int32_t id = c->rc_EffectId;
        const bool on = IsRubberCurveActive(source, id, 0) != 0;
        // The target may have had this parameter on from before, so leaving out the curve also
        // switches it off.
        if (activeOnly && !on) {
            SetRubberCurvePassive(target, id);
            continue;
        }
        RubberCurve* copy = CreateRubberCurveOnObject(target, id);
        const bool copied = copy && CopyCurvePoints(copy, c);
        // One failure makes the result false but does not stop the loop: the failed curve is
        // switched off on the target and the others are still copied.
        ok = ok && copied;
        if (copied && on)
            SetRubberCurveActive(target, id);
        else
            SetRubberCurvePassive(target, id);
    }
    return ok;
}

bool CopyCurveToObject(PlayListEntry* object, const RubberCurve* curve) {
    if (!object || !curve || !ValidId(curve->rc_EffectId))
        return false;
    const int32_t id = curve->rc_EffectId;
    // The old curve goes first, so a failed copy leaves the object without a curve of this id. The
    // switch is not touched either way.
    DeleteRubberCurve(object, id);
    RubberCurve* copy = CreateRubberCurveOnObject(object, id);
    if (copy && CopyCurvePoints(copy, curve))
        return true;
    DeleteRubberCurve(object, id); // never leave half a copy behind
    return false;
}

void AttachRubberCurve(PlayListEntry* object, RubberCurve* curve) {
    if (object && curve)
        AddCurveToList(&object->ple_CurveList, curve);
}

RubberCurve* CreateRubberCurveOnObject(PlayListEntry* object, int32_t id) {
    if (!object)
        return nullptr;
    // Does not look for an existing curve of this id; callers that want just one delete the old
    // one first, as RecreateRubberCurve does.
    RubberCurve* curve = CreateRubberCurve(id);
    // Must come before the curve is added at the tail, and leaves a ready list even when no curve
    // could be made.
    MakeListReady(&object->ple_CurveList);
    if (curve)
        ListAddTail(&object->ple_CurveList.list, &curve->rc_Node, &object->ple_CurveList.count, 0);
    return curve;
}

RubberCurve* RecreateRubberCurve(PlayListEntry* object, int32_t id) {
    if (!object || !ValidId(id))
        return nullptr;
    DeleteRubberCurve(object, id);
    // Null here means the old curve is gone as well.
    return CreateRubberCurveOnObject(object, id);
}

bool CurveHasNonDefaultPoint(PlayListEntry* object, int32_t id) {
    const RubberCurve* curve = FindRubberCurve(object, id, 0);
    if (!curve)
        return false;
    const int32_t def = GetCurveDefaultValue(curve);
    // Stops at the first point that differs. A curve without points gives false, like a missing
    // curve.
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (LoadPointValue(p) != def)
            return true;
    return false;
}

bool IsCurveNeutral(PlayListEntry* object, int32_t id, int32_t mode, const GUID* plugin, const GUID* param) {
    // A curve that is off is neutral whatever its points say, so they are looked at only when it
    // is on.
    if (!IsRubberCurveActive(object, id, mode, plugin, param))
        return true;
    return !CurveHasNonDefaultPoint(object, id);
}

uint32_t GetCurveFlags(PlayListEntry* object, int32_t id, const GUID* plugin, const GUID* param) {
    const RubberCurve* curve = FindRubberCurveChecked(object, id, plugin, param, 0);
    // 0 means either no curve or a curve with no flags set.
    return curve ? LoadCurveFlags(curve) : 0;
}

RubberCurve* SetCurveFlags(PlayListEntry* object, int32_t id, uint32_t bits, const GUID* plugin,
                           const GUID* param) {
    RubberCurve* curve = FindRubberCurveChecked(object, id, plugin, param, 1);
    // An atomic OR, so a change made to other bits at the same moment is not lost.
    if (curve)
        CurveFlagsRef(curve).fetch_or(bits, std::memory_order_acq_rel);
    return curve;
}

RubberCurve* ClearCurveFlags(PlayListEntry* object, int32_t id, uint32_t bits, const GUID* plugin,
                             const GUID* param) {
    RubberCurve* curve = FindRubberCurveChecked(object, id, plugin, param, 0);
    if (curve)
        CurveFlagsRef(curve).fetch_and(~bits, std::memory_order_acq_rel);
    return curve;
}

RubberCurve* FindCurveWithFlags(PlayListEntry* object, uint32_t bits) {
    if (!object)
        return nullptr;
    // All asked bits must be set: for bits 5, flags 7 match and flags 4 do not. The id is checked
    // before its switch is read, and a curve that is off never matches.
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c))
        if ((LoadCurveFlags(c) & bits) == bits && ValidId(c->rc_EffectId) && CurveBit(object, c->rc_EffectId))
            return c;
    return nullptr;
}

RubberCurve* FindEditCurve(PlayListEntry* object) {
    return FindCurveWithFlags(object, RC_EDIT_CURVE);
}

int32_t GetEditCurveId(PlayListEntry* object) {
    (void)object; // no click picks a curve by id in this program
    return -1;
}

void SwitchOnCurveOfSelectedAudioObjects(ProjektInfo* arrangement, int32_t id) {
    if (!arrangement)
        return;
    bool visited = false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = CountedListNext(o)) {
            if (!(o->ple_Flags & PLE_SELECTED) || !IsAudioObject(o))
                continue;
            // Set for each selected audio object, even one whose curve was already on, so the undo
            // step and the change count depend on the selection and not on whether a switch
            // changed.
            visited = true;
            if (!IsRubberCurveActive(o, id, 0)) {
                SetRubberCurveActive(o, id);
                SendCurveEvent(arrangement, o, PE_CURVE_POINTS, id);
            }
            o->ple_Flags |= PLE_CHANGED;
        }
    // Without a selected audio object there is nothing to redraw and no undo step is made.
    if (!visited)
        return;
    RedrawDirtyTrackViews(arrangement);
    // One undo step covers all the objects, so it comes after the loop.
    PushUndoProjekt(arrangement);
    SetProjektChangeCount(arrangement, 1);
}

bool DeleteSelectedPointsOfSelectedObjects(ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    bool deleted = false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = CountedListNext(o)) {
            if (!(o->ple_Flags & PLE_SELECTED))
                continue;
            // Only a switched-on curve marked for editing is treated; selected points on the
            // object's other curves stay.
            RubberCurve* curve = FindEditCurve(o);
            if (!curve)
                continue;
            for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p;) {
                // Fetched before the deletion, after which the point can no longer lead to the
                // next one.
                RubberPoint* next = CountedListNext(p);
                if (PointFlagsRef(p).load(std::memory_order_acquire) & RP_SELECTED) {
                    DeleteCurvePoint(p, curve);
                    deleted = true;
                }
                p = next;
            }
            o->ple_Flags |= PLE_CHANGED;
        }
    // Redraws nothing and pushes no undo step; the result tells the caller whether a point was
    // really deleted.
    return deleted;
}
