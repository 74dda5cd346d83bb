// Helpers for building reading graphs: connecting filters, rendering a pin of a major type into
// a filter, reading a connection's picture format, setting up seeking, making a filter from a
// module file by class id and taking a filter out of its graph.
#pragma once

#include "dshow.h"

namespace dshow {

// The first free output of upstream connected directly to the first free input of downstream
// (each pair tried in turn); VFW_E_CANNOT_CONNECT when none connects.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
// The first free output of upstream connected to the first free input of downstream: with direct
// through ConnectDirect with the type (unless it is null or its major type GUID_NULL), the type
// then receiving the connection's; else through the graph's Connect, which may insert a decoder.
// The connection's result, or 1 (S_FALSE) for a missing argument or pin.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream, AM_MEDIA_TYPE* mt,
                       BOOL direct);

// A filter of the class made in process and added to the graph under the name (when a graph is
// given), with the interface asked for (when an out interface is given); on failure the filter
// goes and the outs are null. The first failing step's result; E_POINTER without out filter.
HRESULT AddFilterByCLSID(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter, REFIID iid,
                         void** object);
// The same with the filter from the named module of the component folder through its class
// factory, without registration.
HRESULT AddFilterFromModule(IGraphBuilder* graph, const char* moduleName, REFCLSID clsid, IBaseFilter** filter,
                            LPCWSTR name, REFIID iid, void** object);

// The first free output pin, with a reference: 0 when found, 1 otherwise (the out null).
int FindUnconnectedOutputPin(IBaseFilter* filter, IPin** pin);
// The first input pin (the first free one with skipConnected), with a reference: 0 or 1 as above.
int FindInputPin(IBaseFilter* filter, IPin** pin, BOOL skipConnected);
// True when an output pin of a is connected to a pin of b.
bool AreFiltersConnected(IBaseFilter* a, IBaseFilter* b);
// Every connected pin of the filter and its peer disconnected through the graph; the last
// disconnection's result (S_OK with none), E_POINTER for a missing argument.
HRESULT DisconnectFilterPins(IGraphBuilder* graph, IBaseFilter* filter);

// As AddFilterByCLSID; when the class cannot be made, the filter comes from the module
// <component folder>/RegModule/<fileStem>.ax through its class factory. Nothing is registered
// on demand (the register switch alone registers the modules).
HRESULT AddFilterByCLSIDRegistering(IGraphBuilder* graph, const char* fileStem, REFCLSID clsid,
                                    IBaseFilter** filter, LPCWSTR name, REFIID iid, void** object);

// The first free output of upstream whose types are of the major type, connected to the first
// free input of downstream through whatever the graph inserts; VFW_E_NOT_FOUND without such an
// output.
HRESULT RenderPinOfType(IGraphBuilder* graph, IBaseFilter* upstream, REFGUID majorType,
                        IBaseFilter* downstream);
// Whether the pin is connected; whether it offers a type of the major type (any, for GUID_NULL).
bool IsPinConnected(IPin* pin);
bool PinOffersMajorType(IPin* pin, REFGUID major);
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

// ---------------------------------------------------------------------------------------------
// The graph and pin utilities of the capture code, with its result conventions: pin searches
// answer 0 when a pin was found and 1 when none was; predicates 1 or 0.
namespace dshow {

// New strings in the system code page (the caller deletes them); null when memory runs out.
WCHAR* AnsiToWide(const char* text);
char* WideToAnsi(LPCWSTR text);
// The text copied into task memory: 1, or 0 for a null argument or no memory.
int CoTaskStrDup(char** out, const char* text);
// Whether the class is the AVI import reader module's.
bool IsAviReaderClass(CLSID clsid);
// E_POINTER without a graph, else 0; writes nothing.
HRESULT DumpGraph(IGraphBuilder* graph, const char* headline, const char* graphFile);

// The pin's category through its IKsPropertySet: E_POINTER for a null argument, 1 when the pin has
// no property set, else the Get result.
HRESULT GetPinCategory(IPin* pin, GUID* category);
// 1 when one preferred type has the subtype (both the major and the format type), else 0.
int PinOffersSubtype(IPin* pin, REFGUID subtype);
int PinOffersMajorAndFormat(IPin* pin, REFGUID major, REFGUID format);
// S_OK when a preferred type is DV ('dvsl', 'dvsd', 'dvhd'); E_FAIL otherwise.
HRESULT PinOffersDV(IPin* pin);
// The connection's picture: width to size->right, height to size->bottom, the rate (when the type
// says one), for a VIDEOINFOHEADER2 layout the aspect and interlace flags, the 40-byte header.
// E_POINTER when pin or size is null, else 0 (outputs untouched for other types).
HRESULT GetConnectedVideoFormat(IPin* pin, RECT* size, double* frameRate, double* aspect, DWORD* interlace,
                                BITMAPINFOHEADER* header);

int FindOutputPin(IBaseFilter* filter, IPin** pin);
int FindPinByName(IBaseFilter* filter, IPin** pin, LPCWSTR name);
// Any direction; only the pin's first preferred type counts.
int FindPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin);
int FindAudioPin(IBaseFilter* filter, IPin** pin);
int FindOutputPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin, BOOL unconnectedOnly);
int FindAudioOutputPin(IBaseFilter* filter, IPin** pin, BOOL unconnectedOnly);

// The first failure of disconnecting the pin's peer and then the pin.
HRESULT DisconnectPinPair(IGraphBuilder* graph, IPin* pin);
// Every filter out (a fresh walk after each removal); E_POINTER without a graph, else 0.
HRESULT RemoveAllFilters(IGraphBuilder* graph);
// Every filter without a connected pin out, counted; E_POINTER without a graph, else 0.
HRESULT RemoveUnconnectedFilters(IGraphBuilder* graph, int* removed);
// Adds the filter's input and output pins (connected ones only) to the counters.
HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs);
HRESULT CountConnectedPins(IBaseFilter* filter, int* inputs, int* outputs);
// The filter's reference clock made the graph's; E_POINTER when anything is missing.
HRESULT SetGraphSyncSource(IGraphBuilder* graph, IBaseFilter* filter);
// The path handed to the filter's IFileSinkFilter / IFileSourceFilter: E_POINTER for a null
// argument, E_FAIL without the interface, else its answer.
HRESULT SetFileSinkName(IBaseFilter* filter, const char* path);
HRESULT LoadFileSource(IBaseFilter* filter, const char* path);

// The upstream pin found by major type (by id), connected to the downstream filter's first free
// input: directly (the connection's type copied into out when given) or through the graph's
// Connect. 1 for a missing graph, filter or pin, else the connection's result.
HRESULT ConnectPinOfTypeToFilter(IGraphBuilder* graph, IBaseFilter* upstream, REFGUID major,
                                 IBaseFilter* downstream, BOOL direct, AM_MEDIA_TYPE* out);
HRESULT ConnectNamedPinToFilter(IGraphBuilder* graph, IBaseFilter* upstream, LPCWSTR pinId,
                                IBaseFilter* downstream, BOOL direct, AM_MEDIA_TYPE* out);

// Everything downstream of the filter (of the output pin) out of the graph; the filter stays.
void RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter);
void RemoveDownstreamOfPin(IGraphBuilder* graph, IPin* pin);
// The filter and its upstream chain out, stopping below a filter with more than one output
// (E_INVALIDARG there) and at a source; 0, or E_FAIL when the pins cannot be walked.
HRESULT RemoveFilterAndUpstream(IGraphBuilder* graph, IBaseFilter* filter);
// A terminal filter (a connected input, no connected output) not of the class, the last in graph
// order, handed out: 1 when there is none, E_INVALIDARG when no terminal filter is of the class,
// else 0.
HRESULT FindOtherTerminalFilter(IGraphBuilder* graph, IBaseFilter** out, REFCLSID keptClass);
// The chain of that other terminal filter out: 1 when there was nothing to remove.
HRESULT RemoveOtherRendererChain(IGraphBuilder* graph, REFCLSID keptClass);
// The first filter in graph order of one of the classes (GUID_NULL ignored) with a connected
// output pin: *found set, the filter handed out when asked.
HRESULT FindFilterByClassWithConnectedOutput(IGraphBuilder* graph, CLSID a, CLSID b, CLSID c, CLSID d,
                                             IBaseFilter** out, bool* found);
// A new filter of the class (from the module, when named) put into the connection that feeds the
// first filter of beforeClass; E_FAIL when the graph has none with a connected output.
HRESULT InsertFilterBefore(IGraphBuilder* graph, const char* moduleFile, REFCLSID newClass,
                           REFCLSID beforeClass, AM_MEDIA_TYPE* mt, LPCWSTR name, IBaseFilter** out);
// The first pin with IMediaSeeking whose connection carries 16-bit PCM (FORMAT_WaveFormatEx, tag
// 1), with its type left in *mt for the caller to free.
HRESULT FindPcmSeekingPin(IGraphBuilder* graph, IMediaSeeking** out, AM_MEDIA_TYPE* mt);
// The graph's media control and seeking interface (when asked), its length in frames and in 100 ns
// units, and the final time format; the first failure.
HRESULT GetSeekingAndDuration(IGraphBuilder* graph, IMediaControl** control, IMediaSeeking** seeking,
                              LONGLONG* frames, LONGLONG* duration, GUID finalFormat);

} // namespace dshow
