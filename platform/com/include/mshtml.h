// The page document of the program's embedded browsers, as far as the program reads it.
#pragma once

#include "oleauto.h"
#include "unknwn.h"
#include "com/guid.h"

// {332C4425-26CB-11D0-B483-00C04FD90119}
DEFINE_GUID(IID_IHTMLDocument2, 0x332C4425, 0x26CB, 0x11D0, 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19);

struct IHTMLDocument2 : IUnknown {
    // The page's title ("" without one).
    STDMETHOD(get_title)(BSTR* title) PURE;
    STDMETHOD(get_URL)(BSTR* url) PURE;
};
