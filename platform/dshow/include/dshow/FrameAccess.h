// The frame-delivering video renderer: the class the reader loads from its module file, and the
// interface through which the reading thread takes the pictures the graph renders, one by one.
#pragma once

#include "dshow.h"
#include "win32/gdi.h"

DEFINE_GUID(CLSID_FrameDeliveringRenderer, 0x0083AA80, 0x357D, 0x11D4, 0x87, 0x6E, 0xCA, 0x5F, 0x65, 0x13,
            0x90, 0x36);
DEFINE_GUID(IID_IRendererFrameAccess, 0x71BE4FA0, 0xB956, 0x11D3, 0x9A, 0x36, 0x00, 0xE0, 0x7D, 0x70, 0xBB,
            0xA0);

struct IRendererFrameAccess : public IUnknown {
    // The subtype the renderer takes (MEDIASUBTYPE_RGB24 or MEDIASUBTYPE_YUY2); before it connects.
    STDMETHOD(SetRequestedSubtype)(const GUID* subtype) PURE;
    // Waits at most timeout ms (INFINITE: no limit) for the next picture and takes it: a packed
    // bitmap (header, then the rows) owned by the renderer and valid until the next call, with its
    // stream times in 100 ns. S_OK; S_FALSE at the end of the stream; VFW_E_TIMEOUT;
    // VFW_E_WRONG_STATE while the graph is stopped.
    STDMETHOD(GetNextFrame)
    (DWORD timeout, BITMAPINFOHEADER** frame, REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;

protected:
    ~IRendererFrameAccess() = default;
};
