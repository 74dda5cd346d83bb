// The encoded stream of an exporter handed to a receiver instead of a file: the receiver's sink
// (IWOXDataSink) and the exporter's side that takes one (IExporterDataSinkTarget). The sink is
// called on the thread that writes the export, with the bytes in the order of the stream.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

DEFINE_GUID(IID_IWOXDataSink, 0x13CAA48D, 0x386E, 0x456D, 0x9A, 0x7F, 0x88, 0xDE, 0xEF, 0x74, 0x2B, 0x51);
DEFINE_GUID(IID_IExporterDataSinkTarget, 0x6D233173, 0x123A, 0x4D73, 0xA8, 0xEC, 0x83, 0x1A, 0x0B, 0x92, 0x86,
            0x68);

struct IWOXDataSink : public IUnknown {
    // S_OK when the receiver took the bytes; a failure stops the export.
    STDMETHOD(PushData)(const void* data, uint32_t size, uint32_t reserved) PURE;
};

struct IExporterDataSinkTarget : public IUnknown {
    // A sink (the exporter keeps a reference until it is replaced) or null to write files again.
    STDMETHOD(SetDataSink)(IWOXDataSink* sink, uint32_t reserved) PURE;
};
