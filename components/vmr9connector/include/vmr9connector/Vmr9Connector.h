// The "VMR9 Connector" of the component folder ("vmr9connector.ax", registered with the filter
// mapper when the mapper loads the folder's modules): an in-place pass-through between an outside
// source and a display mode's renderer. Its control sets the type its output offers (null: the
// upstream's own) and the row pitch of the pictures.
#pragma once

#include <dshow.h>

#include <cstdint>

#define VMR9CONNECTOR_FILTER_NAME u"VMR9 Connector"

// {CA96B3CB-BADB-4FA2-B690-E24BE5865C3F}
DEFINE_GUID(CLSID_VMR9Connector, 0xCA96B3CB, 0xBADB, 0x4FA2, 0xB6, 0x90, 0xE2, 0x4B, 0xE5, 0x86, 0x5C, 0x3F);
// {2E400DF8-E320-4BFD-BEE5-D5906CDEDADD}
DEFINE_GUID(IID_IVMR9ConnectorControl, 0x2E400DF8, 0xE320, 0x4BFD, 0xBE, 0xE5, 0xD5, 0x90, 0x6C, 0xDE, 0xDA,
            0xDD);

struct IVMR9ConnectorControl : public IUnknown {
    // The type the output offers over the upstream's pictures, which must have its subtype and
    // size (an input connected later takes only such pictures); null offers the upstream's type.
    // Refused while the output is connected.
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* mt) PURE;
    // The row length in pixels, read through the address (0: the width); reserved is 0.
    STDMETHOD(SetPitch)(const int32_t* pitch, int reserved) PURE;

protected:
    ~IVMR9ConnectorControl() = default;
};
