// The arranger's mouse handler for curve points: a press picks the handle of the object's edited
// curve under the mouse (or adds a point on its line) and selects it, moves drag the point, and
// the release records one undo step. The views keep the handler for the gesture. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <com/guid.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// {9B895982-9C6E-4CC5-A217-919A093203AD}
DEFINE_GUID(IID_IMouseHandler, 0x9B895982, 0x9C6E, 0x4CC5, 0xA2, 0x17, 0x91, 0x9A, 0x09, 0x32, 0x03, 0xAD);

DECLARE_INTERFACE_(IMouseHandler, IUnknown) {
    // Joins the handler to the window it serves; true.
    STDMETHOD_(BOOL, Attach)(HWND window) PURE;
    // True when the handler takes the press (and with it the gesture).
    STDMETHOD_(BOOL, OnLButtonDown)(ProjektInfo * arrangement, int32_t x, int32_t y) PURE;
    // Whether the gesture is still the handler's.
    STDMETHOD_(BOOL, IsActive)() PURE;
    // Key flags are the MK_ word of the message. False when the handler holds no gesture.
    STDMETHOD_(BOOL, OnMouseMove)(ProjektInfo * arrangement, uint32_t keyFlags, int32_t x, int32_t y) PURE;
    STDMETHOD_(BOOL, OnLButtonUp)(ProjektInfo * arrangement, uint32_t keyFlags) PURE;
    // Notifications this handler does not take: -1.
    STDMETHOD_(LRESULT, OnKeyDown)(ProjektInfo * arrangement, uint32_t key) PURE;
    STDMETHOD_(LRESULT, OnCancel)(ProjektInfo * arrangement) PURE;
};

// Handler state flags.
#define RUBBER_MOUSE_DRAGGING 0x1u
#define RUBBER_MOUSE_MOVED 0x2u       // the point moved in time
#define RUBBER_MOUSE_VALUE_MOVED 0x4u // the point's value changed
#define RUBBER_MOUSE_CREATED 0x8u

// The state a press leaves for the move and release steps.
struct RubberMouseState {
    TrackViewState* rms_View;
    PlayListEntry* rms_Object;
    RubberCurve* rms_Curve;
    RubberPoint* rms_Point;
    uint32_t rms_Flags;
    SampleInfo* rms_Track; // the track of the view
};

// Which of time and value a drag step changes: Shift alone keeps the time, Control alone the
// value, anything else moves both.
struct RubberDragAxes {
    bool time;
    bool value;
};
RubberDragAxes RubberDragAxesFor(uint32_t keyFlags);

// A new handler with one reference (null when out of memory).
IMouseHandler* CreateObjectRubberMouseHandler();
// A press on the edited curve of the object under the point: the handler that took it (one
// reference, the caller's), else null.
IMouseHandler* PressObjectRubberMouseHandler(ProjektInfo* arrangement, int32_t x, int32_t y);
// The state of a handler made by CreateObjectRubberMouseHandler; null for another object.
const RubberMouseState* GetRubberMouseState(IMouseHandler* handler);
