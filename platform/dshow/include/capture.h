// The capture graph builder: streams of a capture source rendered into a graph, through a
// compressor when one is given, and interfaces and pins found around a filter.
#pragma once

#include "strmif.h"
#include "win32/sysinfo.h"

// Declares two COM interfaces for the same job, with their class, interface and category ids. The
// second repeats the first's methods, adds a media type beside the category in the find, render
// and control calls, and gains a pin lookup. Neither derives from the other, so a pointer to one
// cannot be cast to the other; each is asked for by its own id.
DEFINE_GUID(CLSID_CaptureGraphBuilder, 0xBF87B6E0, 0x8C27, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61,
            0xC5);
DEFINE_GUID(CLSID_CaptureGraphBuilder2, 0xBF87B6E1, 0x8C27, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61,
            0xC5);
// This value equals CLSID_CaptureGraphBuilder; class and interface ids are looked up separately,
// so they do not clash. The second builder's two ids differ.
DEFINE_GUID(IID_ICaptureGraphBuilder, 0xBF87B6E0, 0x8C27, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61,
            0xC5);
DEFINE_GUID(IID_ICaptureGraphBuilder2, 0x93E5A4E0, 0x2D50, 0x11D2, 0xAB, 0xFA, 0x00, 0xA0, 0xC9, 0xC6, 0xE3,
            0x8D);
DEFINE_GUID(PIN_CATEGORY_CAPTURE, 0xFB6C4281, 0x0353, 0x11D1, 0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
DEFINE_GUID(PIN_CATEGORY_PREVIEW, 0xFB6C4282, 0x0353, 0x11D1, 0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
// FindInterface's categories that search the filter, its pins and then only one way.
DEFINE_GUID(LOOK_UPSTREAM_ONLY, 0xAC798BE0, 0x98E3, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
DEFINE_GUID(LOOK_DOWNSTREAM_ONLY, 0xAC798BE1, 0x98E3, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);

// Only pointers to these types appear below, so forward declarations are enough.
struct IFileSinkFilter;
struct IAMCopyCaptureFileProgress;

// The order of the methods fixes their vtable slots, so inserting or moving one breaks callers
// already built against it.
struct ICaptureGraphBuilder : public IUnknown {
    STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) PURE;
    STDMETHOD(GetFiltergraph)(IGraphBuilder** graph) PURE;
    STDMETHOD(SetOutputFileName)
    (const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer, IFileSinkFilter** sink) PURE;
    STDMETHOD(FindInterface)(const GUID* category, IBaseFilter* filter, REFIID riid, void** object) PURE;
    STDMETHOD(RenderStream)
    (const GUID* category, IUnknown* source, IBaseFilter* compressor, IBaseFilter* renderer) PURE;
    STDMETHOD(ControlStream)
    (const GUID* category, IBaseFilter* filter, REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie,
     WORD stopCookie) PURE;
    STDMETHOD(AllocCapFile)(LPCOLESTR file, DWORDLONG size) PURE;
    STDMETHOD(CopyCaptureFile)
    (LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort, IAMCopyCaptureFileProgress* callback) PURE;

protected:
    // Protected and non-virtual: clients cannot delete through the interface and must call
    // Release, and the destructor takes no vtable slot.
    ~ICaptureGraphBuilder() = default;
};

struct ICaptureGraphBuilder2 : public IUnknown {
    STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) PURE;
    STDMETHOD(GetFiltergraph)(IGraphBuilder** graph) PURE;
    STDMETHOD(SetOutputFileName)
    (const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer, IFileSinkFilter** sink) PURE;
    // The type comes second, right after the category, so calls written for the first interface
    // need an extra argument here.
    STDMETHOD(FindInterface)
    (const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid, void** object) PURE;
    STDMETHOD(RenderStream)
    (const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor,
     IBaseFilter* renderer) PURE;
    STDMETHOD(ControlStream)
    (const GUID* category, const GUID* type, IBaseFilter* filter, REFERENCE_TIME* start, REFERENCE_TIME* stop,
     WORD startCookie, WORD stopCookie) PURE;
    STDMETHOD(AllocCapFile)(LPCOLESTR file, DWORDLONG size) PURE;
    STDMETHOD(CopyCaptureFile)
    (LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort, IAMCopyCaptureFileProgress* callback) PURE;
    // The index-th pin of the direction (and of the major type, and free, when asked).
    STDMETHOD(FindPin)
    (IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type, BOOL unconnected,
     int index, IPin** pin) PURE;

protected:
    ~ICaptureGraphBuilder2() = default;
};
