// The property frame: a modal window holding the property pages of objects, with OK, Cancel and
// Apply (OleCreatePropertyFrame), and the page of a capture device's picture controls.
#pragma once

#include "ocidl.h"
#include "win32/types.h"

// The page of a device's picture controls (IAMVideoProcAmp): one slider per control the device
// has, with its range and step; "Par défaut" puts back the defaults.
DEFINE_GUID(CLSID_VideoProcAmpPropertyPage, 0x71F96464, 0x78F3, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11,
            0x89, 0x56);

// Shows the pages (class ids made through CoCreateInstance, the capture device's page among
// them) over the objects until the user closes the frame; OK and Apply apply every dirty page.
// S_OK when the frame was shown, E_INVALIDARG without objects or pages, E_POINTER for null
// arrays, the first page's failure when none of the pages could be made. x and y place the
// frame in the owner's client area; the caption is the frame's title (null: "Propriétés").
extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                                 ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                                 const CLSID* pages, LCID locale, DWORD reserved,
                                                 void* reserved2);
