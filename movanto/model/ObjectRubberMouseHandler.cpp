/*
 * Turns a mouse gesture on an object's edited curve into a moved, added or deleted curve point.
 * PressObjectRubberMouseHandler makes the handler and hands it the press, which stores view,
 * track, object, curve and point in one RubberMouseState. Each move drags that point and adds
 * flags for what really changed; the release reads the flags, finishes the curve, pushes the undo
 * step and empties the state. The state holds bare pointers, so what they point to has to live
 * until the release. A move or release with no press held answers FALSE and changes nothing.
 */
#include "model/ObjectRubberMouseHandler.h"

#include "model/ArrangerMouse.h"
#include "model/CurveEditing.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <com/unknown.h>

#include <new>

namespace {

// Reference counted through CUnknown. The null outer object makes the handler its own owner, so
// the last Release deletes it.
class CObjectRubberMouseHandler final : public CUnknown, public IMouseHandler {
public:
    CObjectRubberMouseHandler() : CUnknown("CObjectRubberMouseHandler", nullptr) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The cast picks the IMouseHandler base, whose address differs from that of the CUnknown
        // base. GetInterface stores that pointer and adds the caller's reference.
        if (IsEqualIID(riid, IID_IMouseHandler))
            return GetInterface(static_cast<IMouseHandler*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    STDMETHODIMP_(BOOL) Attach(HWND) override { return TRUE; }

    STDMETHODIMP_(BOOL) OnLButtonDown(ProjektInfo* arrangement, int32_t x, int32_t y) override {
        // Emptied first, so a press refused at one of the returns below leaves no earlier gesture
        // active.
        m_state = RubberMouseState{};
        SampleInfo* track = nullptr;
        TrackViewState* view = HitTestTrackView(arrangement, x, y, &track);
        PlayListEntry* object = view ? FindObjectAtPoint(arrangement, x, y) : nullptr;
        RubberCurve* curve = object ? FindEditCurve(object) : nullptr;
        if (!curve)
            return FALSE;
        // The old selection goes before the new point is selected, which leaves the pressed point
        // as the curve's selected one.
        ClearPointSelection(curve);
        RubberPoint* point = NearestHandleInView(arrangement, track, view, object, x, y);
        uint32_t flags = RUBBER_MOUSE_DRAGGING;
        // A handle near the mouse wins over the line. Only without one is the line tested and a
        // point inserted; the CREATED flag then makes the release count as an edit even if the
        // mouse never moves.
        if (!point) {
            if (!HitTestEditCurve(arrangement, track, view, object, x, y))
                return FALSE;
            point = InsertPointAtMouse(arrangement, track, view, object, curve, x, y);
            if (!point)
                return FALSE;
            flags |= RUBBER_MOUSE_CREATED;
        }
        SelectPoint(point, 1);
        SyncObjectPointMarks(arrangement, object, view);
        // The values follow the member order of RubberMouseState, where the flags come before the
        // track.
        m_state = RubberMouseState{view, object, curve, point, flags, track};
        return TRUE;
    }

    STDMETHODIMP_(BOOL) IsActive() override { return (m_state.rms_Flags & RUBBER_MOUSE_DRAGGING) != 0; }

    STDMETHODIMP_(BOOL)
    OnMouseMove(ProjektInfo* arrangement, uint32_t keyFlags, int32_t x, int32_t y) override {
        if (!Holding())
            return FALSE;
        RubberPoint* point = m_state.rms_Point;
        const RubberDragAxes axes = RubberDragAxesFor(keyFlags);
        // An axis that is not dragged is given the point's present value. Example: with Shift held
        // the time stays rp_Position and only y is converted.
        const int32_t time =
            axes.time ? TimelinePosToPointPos(m_state.rms_Object, ViewXToPosition(m_state.rms_View, x))
                      : point->rp_Position;
        const int32_t value = axes.value ? CurveViewYToValue(arrangement, m_state.rms_Track, m_state.rms_View,
                                                             m_state.rms_Object, m_state.rms_Curve, y)
                                         : point->rp_Value;
        // Kept to compare with what the point holds after the move, not with what the mouse asked
        // for. A move that leaves the point where it was sets no flag and draws nothing.
        const int32_t oldTime = point->rp_Position, oldValue = point->rp_Value;
        MovePointClamped(m_state.rms_Object, m_state.rms_Curve, point, time, value);
        const bool timeMoved = point->rp_Position != oldTime, valueMoved = point->rp_Value != oldValue;
        // The flags only add up during a gesture, so a point dragged away and back again still
        // counts as edited.
        if (timeMoved)
            m_state.rms_Flags |= RUBBER_MOUSE_MOVED;
        if (valueMoved)
            m_state.rms_Flags |= RUBBER_MOUSE_VALUE_MOVED;
        if (timeMoved || valueMoved) {
            RedrawObject(m_state.rms_Object, arrangement);
            ShowPointInfo(point);
        }
        return TRUE;
    }

    STDMETHODIMP_(BOOL) OnLButtonUp(ProjektInfo* arrangement, uint32_t keyFlags) override {
        if (!Holding())
            return FALSE;
        constexpr uint32_t both = MK_SHIFT | MK_CONTROL;
        const uint32_t edited = RUBBER_MOUSE_MOVED | RUBBER_MOUSE_VALUE_MOVED | RUBBER_MOUSE_CREATED;
        bool changed = (m_state.rms_Flags & edited) != 0;
        // Shift and Control together delete the point, but only after a plain click: a point that
        // was moved or has just been added stays.
        if ((keyFlags & both) == both && !changed) {
            DeleteCurvePoint(m_state.rms_Point, m_state.rms_Curve);
            changed = true;
        }
        // After a delete rms_Point must not be used again; the steps from here on take only the
        // object and the curve.
        UpdatePointRelativePositions(m_state.rms_Object, m_state.rms_Curve);
        RedrawObject(m_state.rms_Object, arrangement);
        if (changed)
            IncProjektChangeCount(arrangement);
        PushUndoProjekt(arrangement);
        m_state = RubberMouseState{};
        return TRUE;
    }

    STDMETHODIMP_(LRESULT) OnKeyDown(ProjektInfo*, uint32_t) override { return -1; }
    STDMETHODIMP_(LRESULT) OnCancel(ProjektInfo*) override { return -1; }

    const RubberMouseState& State() const { return m_state; }

private:
    // The track is not tested, since the press gets it from the same hit test as the view.
    bool Holding() const {
        return (m_state.rms_Flags & RUBBER_MOUSE_DRAGGING) && m_state.rms_View && m_state.rms_Object &&
               m_state.rms_Curve && m_state.rms_Point;
    }
    RubberMouseState m_state{};
};

} // namespace

RubberDragAxes RubberDragAxesFor(uint32_t keyFlags) {
    // MK_SHIFT is 4 and MK_CONTROL is 8, so the shift gives 1 for Shift, 2 for Control, 3 for both
    // and 0 for neither; 3 and 0 share the default. The mask drops the mouse button bits.
    switch ((keyFlags & (MK_SHIFT | MK_CONTROL)) >> 2) {
    case 1:
        return {false, true}; // Shift: only the value
    case 2:
        return {true, false}; // Control: only the time
    default:
        return {true, true};
    }
}

IMouseHandler* CreateObjectRubberMouseHandler() {
    auto* handler = new (std::nothrow) CObjectRubberMouseHandler();
    if (!handler)
        return nullptr;
    IMouseHandler* result = nullptr;
    // A new CUnknown starts with a count of zero; this query adds the one reference the caller
    // gets.
    handler->NonDelegatingQueryInterface(IID_IMouseHandler, reinterpret_cast<void**>(&result));
    return result;
}

// The object and its curve are looked up before a handler is made, so a press elsewhere costs no
// allocation. OnLButtonDown can still refuse, when the press is on neither a handle nor the line,
// and the Release below then destroys the handler.
IMouseHandler* PressObjectRubberMouseHandler(ProjektInfo* arrangement, int32_t x, int32_t y) {
    PlayListEntry* under = arrangement ? FindObjectAtPoint(arrangement, x, y) : nullptr;
    if (!under || !FindEditCurve(under))
        return nullptr;
    IMouseHandler* handler = CreateObjectRubberMouseHandler();
    if (handler && handler->OnLButtonDown(arrangement, x, y) && handler->IsActive())
        return handler;
    if (handler)
        handler->Release();
    return nullptr;
}

const RubberMouseState* GetRubberMouseState(IMouseHandler* handler) {
    // The cast gives null for a null handler and for an IMouseHandler of another class. The
    // returned pointer leads into the handler, so it ends with the handler and its contents change
    // with each step of the gesture.
    auto* own = dynamic_cast<CObjectRubberMouseHandler*>(handler);
    return own ? &own->State() : nullptr;
}
