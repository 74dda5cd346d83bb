// The video source filter of "RegModule/qzvideosource.ax", made from the module's class factory
// without registration: the program pushes its rendered frames into it and the filter delivers
// a copy of each downstream while the graph runs. While it runs and no frame came for one frame
// period, it asks the registered user-interface callback for one (SetMode with mode 0).
#pragma once

#include <dshow.h>

#include <cstddef>
#include <cstdint>

struct IWOXVideoFrame;

#define QZVIDEOSOURCE_MODULE "RegModule/qzvideosource.ax"
#define QZVIDEOSOURCE_FILTER_NAME u"QZVideoSourceFilter"

// {B0F14E3B-048E-4C29-B2E2-49BF07BDBCA5}
DEFINE_GUID(CLSID_QZVideoSource, 0xB0F14E3B, 0x048E, 0x4C29, 0xB2, 0xE2, 0x49, 0xBF, 0x07, 0xBD, 0xBC, 0xA5);
// {D72140FD-BE79-4586-9834-963965E8FE4D}
DEFINE_GUID(IID_IQZVideoSource2, 0xD72140FD, 0xBE79, 0x4586, 0x98, 0x34, 0x96, 0x39, 0x65, 0xE8, 0xFE, 0x4D);

struct IQZVideoSource2 : public IUnknown {
    // The row length in pixels of the frames to come, read through the address (0: the width).
    STDMETHOD(SetPitch)(const int32_t* pitch) PURE;
    // A copy of the frame's picture delivered downstream; VFW_E_WRONG_STATE while the graph is
    // stopped, VFW_E_NOT_CONNECTED without a connection.
    STDMETHOD(SendFrame)(IWOXVideoFrame* frame, int flags) PURE;
    // The type the output pin offers (a complete copy is kept). While connected, a type the pin
    // behind takes (its QueryAccept) that fits the connection's buffers becomes the connection's
    // type and goes with the next sample delivered; VFW_E_TYPE_NOT_ACCEPTED for any other (the
    // connection keeps its type). The connection's own type changes nothing.
    STDMETHOD(SetOutputMediaType)(const AM_MEDIA_TYPE* mt) PURE;

protected:
    ~IQZVideoSource2() = default;
};

// The callback registration is the status interface's host record ({8D69F388-...}, slot 5,
// Formate/import/ImportInterfaces.h): every field zero but the last, the callback (an
// IWOXUserInterfaceCallback). Its size is that of the record at native width on both sides.
#define QZVIDEOSOURCE_CALLBACK_RECORD_SIZE (sizeof(void*) == 8 ? 64u : 56u)
