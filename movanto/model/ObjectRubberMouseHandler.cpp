#include "model/ObjectRubberMouseHandler.h"

#include "model/ArrangerMouse.h"
#include "model/CurveEditing.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/TrackViews.h"

#include <com/unknown.h>

#include <new>

namespace {

class CObjectRubberMouseHandler final : public CUnknown, public IMouseHandler {
public:
    CObjectRubberMouseHandler() : CUnknown("CObjectRubberMouseHandler", nullptr) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IMouseHandler))
            return GetInterface(static_cast<IMouseHandler*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    STDMETHODIMP_(BOOL) OnLButtonDown(ProjektInfo* arrangement, int32_t x, int32_t y) override {
        m_state = RubberMouseState{};
        SampleInfo* track = nullptr;
        TrackViewState* view = HitTestTrackView(arrangement, x, y, &track);
        PlayListEntry* object = view ? FindObjectAtPoint(arrangement, x, y) : nullptr;
        RubberCurve* curve = object ? FindEditCurve(object) : nullptr;
        if (!curve)
            return FALSE;
        ClearPointSelection(curve);
        RubberPoint* point = NearestHandleInView(arrangement, track, view, object, x, y);
        uint32_t flags = RUBBER_MOUSE_DRAGGING;
        if (!point) {
            if (!HitTestEditCurve(arrangement, track, view, object, x, y))
                return FALSE;
            point = AddPointByClick(arrangement, track, view, object, x, y);
            if (!point)
                return FALSE;
            flags |= RUBBER_MOUSE_CREATED;
        }
        SelectPoint(point, 1);
        SyncObjectPointMarks(arrangement, object, view);
        m_state = RubberMouseState{view, object, curve, point, flags};
        return TRUE;
    }

    const RubberMouseState& State() const { return m_state; }

private:
    RubberMouseState m_state{};
};

} // namespace

IMouseHandler* CreateObjectRubberMouseHandler() {
    auto* handler = new (std::nothrow) CObjectRubberMouseHandler();
    if (!handler)
        return nullptr;
    IMouseHandler* result = nullptr;
    handler->NonDelegatingQueryInterface(IID_IMouseHandler, reinterpret_cast<void**>(&result));
    return result;
}

const RubberMouseState* GetRubberMouseState(IMouseHandler* handler) {
    auto* own = dynamic_cast<CObjectRubberMouseHandler*>(handler);
    return own ? &own->State() : nullptr;
}
