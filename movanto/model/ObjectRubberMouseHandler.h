// The arranger's mouse handler for curve points: a press picks the handle of the object's edited
// curve under the mouse and selects it. The arranger views own the handler's move and release.
#pragma once

#include "model/Forward.h"

#include <com/guid.h>
#include <unknwn.h>

#include <cstdint>

// {9B895982-9C6E-4CC5-A217-919A093203AD}
DEFINE_GUID(IID_IMouseHandler, 0x9B895982, 0x9C6E, 0x4CC5, 0xA2, 0x17, 0x91, 0x9A, 0x09, 0x32, 0x03, 0xAD);

DECLARE_INTERFACE_(IMouseHandler, IUnknown) {
    // True when the handler takes the press (and with it the gesture).
    STDMETHOD_(BOOL, OnLButtonDown)(ProjektInfo * arrangement, int32_t x, int32_t y) PURE;
};

// Handler state flags.
#define RUBBER_MOUSE_DRAGGING 0x1u
#define RUBBER_MOUSE_MOVED 0x2u
#define RUBBER_MOUSE_CREATED 0x8u

// The state a press leaves for the move and release steps.
struct RubberMouseState {
    TrackViewState* rms_View;
    PlayListEntry* rms_Object;
    RubberCurve* rms_Curve;
    RubberPoint* rms_Point;
    uint32_t rms_Flags;
};

// A new handler with one reference (null when out of memory).
IMouseHandler* CreateObjectRubberMouseHandler();
// The state of a handler made by CreateObjectRubberMouseHandler; null for another object.
const RubberMouseState* GetRubberMouseState(IMouseHandler* handler);
