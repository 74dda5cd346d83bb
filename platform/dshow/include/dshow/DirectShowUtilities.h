// Helpers for building reading graphs: connecting filters, rendering a pin of a major type into
// a filter, reading a connection's picture format, setting up seeking, making a filter from a
// module file by class id and taking a filter out of its graph.
#pragma once

#include "dshow.h"

namespace dshow {

// The first free output of upstream connected directly to the first free input of downstream
// (each pair tried in turn); VFW_E_CANNOT_CONNECT when none connects.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
// The first free output of upstream whose types are of the major type, connected to the first
// free input of downstream through whatever the graph inserts; VFW_E_NOT_FOUND without such an
// output.
HRESULT RenderPinOfType(IGraphBuilder* graph, IBaseFilter* upstream, REFGUID majorType,
                        IBaseFilter* downstream);
// The first pin of the direction (connected or not, as asked), with a reference, or null.
IPin* FindPinOf(IBaseFilter* filter, PIN_DIRECTION direction, bool connected);

// What a video connection carries.
struct ConnectionVideoFormat {
    BITMAPINFOHEADER header;
    double frameRate;     // 0 when the type does not say
    double aspectRatio;   // picture width over height; 0 when the type does not say
    DWORD interlaceFlags; // AMINTERLACE_* (0 for a VIDEOINFOHEADER type)
};
// The pin's connection type read into the record; VFW_E_NOT_CONNECTED, VFW_E_INVALIDMEDIATYPE
// for a type that is not video with a picture header.
HRESULT GetConnectionVideoFormat(IPin* pin, ConnectionVideoFormat* format);

// Sets the graph's time format and hands out its seeking interface (with a reference) with the
// start and stop positions in 100 ns units.
HRESULT SetupSeeking(IGraphBuilder* graph, REFGUID timeFormat, IMediaSeeking** seeking, LONGLONG* start,
                     LONGLONG* stop);

// A filter of the class from the module file (loaded once and kept), through its
// DllGetClassObject, with a reference. The module's last error when it cannot be loaded,
// CLASS_E_CLASSNOTAVAILABLE when it does not have the class.
HRESULT CreateFilterFromModule(const char* modulePath, REFCLSID clsid, IBaseFilter** filter);

// Takes the filter out of its graph with its connections.
HRESULT RemoveFilterFromGraph(IGraphBuilder* graph, IBaseFilter* filter);

} // namespace dshow
