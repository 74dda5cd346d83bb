/*
 * Carries a mouse gesture on an object's curve from press to release, one at a time. The press
 * obtains a handler and stores it with its arrangement; moves are passed to it, and release or
 * cancel sends it the button-up and lets it go. The arrangement is checked for being open before
 * the handler is given it, since it may close in mid-gesture. The single-click edit at the end
 * works without this state.
 */
#include "views/RubberCurveMouse.h"

#include "model/ArrangerMouse.h"
#include "model/CurveEditing.h"
#include "model/EffectParams.h"
#include "model/ObjectListServices.h"
#include "model/ObjectRubberMouseHandler.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerCursors.h"

namespace views {

namespace {

IMouseHandler* g_handler = nullptr;   // GUI thread only
ProjektInfo* g_arrangement = nullptr; // GUI thread only

// Ends the gesture without telling the handler of a button-up, which is all that can be done once
// the arrangement is closed.
void Drop() {
    if (g_handler)
        g_handler->Release();
    g_handler = nullptr;
    g_arrangement = nullptr;
}

// In the curve mouse mode the volume curve of the sound object under the press is shown for
// editing, so the press can take its line.
void OfferVolumeCurve(ProjektInfo* a, int32_t x, int32_t y) {
    if (GetEditToolWord() != MOUSEMODE_RUBBER)
        return;
    PlayListEntry* under = FindObjectAtPoint(a, x, y);
    // An object that already has a curve in editing keeps it; only sound objects without one get
    // the volume curve.
    if (!under || !under->ple_Sample || !(under->ple_Sample->si_Flags & SI_AUDIO_MASK) ||
        FindEditCurve(under))
        return;
    SetRubberCurveActive(under, RFX_VOLUME);
    if (SetCurveFlags(under, RFX_VOLUME, RC_EDIT_CURVE))
        RedrawObject(under, a);
}

} // namespace

bool RubberMouseDown(ProjektInfo* a, int32_t x, int32_t y, uint32_t) {
    // A gesture still open here missed its release, so it is finished before a new handler
    // replaces it.
    if (g_handler)
        CancelRubberMouse();
    if (!a || !IsOpenArrangement(a) || IsEditToolBit(ARR_TOOL_PREVIEW | ARR_TOOL_SCRUB, a))
        return false;
    // This must come before the handler is asked for, or the press could not find the line just
    // shown.
    OfferVolumeCurve(a, x, y);
    IMouseHandler* handler = PressObjectRubberMouseHandler(a, x, y);
    if (!handler)
        return false;
    g_handler = handler;
    g_arrangement = a;
    return true;
}

bool RubberMouseMove(ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    if (!g_handler)
        return false;
    if (!IsOpenArrangement(g_arrangement)) {
        Drop();
        return false;
    }
    // Moves over another arrangement are reported as handled but not passed on, as their
    // coordinates belong to a different view.
    if (a == g_arrangement)
        g_handler->OnMouseMove(a, keys, x, y);
    return true;
}

bool RubberMouseUp(ProjektInfo* a, uint32_t keys) {
    if (!g_handler)
        return false;
    (void)a; // the gesture's own arrangement takes the release wherever the button goes up
    if (IsOpenArrangement(g_arrangement))
        g_handler->OnLButtonUp(g_arrangement, keys);
    Drop();
    return true;
}

void CancelRubberMouse() {
    if (g_handler && IsOpenArrangement(g_arrangement))
        g_handler->OnLButtonUp(g_arrangement, 0);
    Drop();
}

bool RubberMouseActive() {
    return g_handler != nullptr;
}

bool ClickRubberCurve(ProjektInfo* a, TrackViewState* view, SampleInfo* track, PlayListEntry* object,
                      int32_t x, int32_t y) {
    RubberCurve* curve = object ? FindEditCurve(object) : nullptr;
    if (!a || !view || !curve)
        return false;
    // A handle near the click is moved to it. Otherwise the click must hit the line, where a new
    // point is inserted; a miss returns false with no change counted and no undo step.
    if (RubberPoint* point = NearestHandleInView(a, track, view, object, x, y)) {
        MovePointClamped(object, curve, point, TimelinePosToPointPos(object, ViewXToPosition(view, x)),
                         CurveViewYToValue(a, track, view, object, curve, y));
    } else if (!HitTestEditCurve(a, track, view, object, x, y) ||
               !InsertPointAtMouse(a, track, view, object, curve, x, y)) {
        return false;
    }
    RedrawObject(object, a);
    IncProjektChangeCount(a);
    // The undo step is pushed after the edit, so it is taken with the curve already changed.
    PushUndoProjekt(a);
    return true;
}

} // namespace views
