// The web browser control's interface as the program's embedded browsers offer it (the online
// media catalogue's). Only what the program calls is declared; the control answers the rest of
// the system's interface by failing (E_NOTIMPL), which the program does not reach.
#pragma once

#include "oleauto.h"
#include "unknwn.h"
#include "com/guid.h"

// OLECMDID values of ExecWB.
enum OLECMDID : int32_t {
    OLECMDID_ZOOM = 19,
    OLECMDID_GETZOOMRANGE = 20,
    OLECMDID_OPTICAL_ZOOM = 63,
    OLECMDID_OPTICAL_GETZOOMRANGE = 64,
};
enum OLECMDEXECOPT : int32_t {
    OLECMDEXECOPT_DODEFAULT = 0,
    OLECMDEXECOPT_PROMPTUSER = 1,
    OLECMDEXECOPT_DONTPROMPTUSER = 2,
};

// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
DEFINE_GUID(IID_IWebBrowser2, 0xD30C1661, 0xCDAF, 0x11D0, 0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E);

struct IWebBrowser2 : IUnknown {
    STDMETHOD(GoBack)() PURE;
    STDMETHOD(GoForward)() PURE;
    STDMETHOD(Refresh)() PURE;
    STDMETHOD(Stop)() PURE;
    // The page document (an IHTMLDocument2, one reference); S_FALSE and null without a page.
    STDMETHOD(get_Document)(IUnknown** document) PURE;
    STDMETHOD(get_Width)(LONG* width) PURE;
    STDMETHOD(get_Height)(LONG* height) PURE;
    STDMETHOD(get_Busy)(VARIANT_BOOL* busy) PURE;
    STDMETHOD(get_LocationURL)(BSTR* url) PURE;
    STDMETHOD(Navigate)(BSTR url) PURE;
    // Zoom: set (in: VT_I4) and read (out: VT_I4) the zoom, or read its range (out: VT_I4, the
    // maximum in the high 16 bits, the minimum in the low ones).
    STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) PURE;
};
