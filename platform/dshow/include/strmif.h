// The filter graph's interfaces: media types, pins, filters, samples and allocators, the graph
// and its builder, the filter mapper and its enumerators, with their well-known ids.
#pragma once

#include "objbase.h"
#include "objidl.h"
#include "vfwmsgs.h"
#include "win32/types.h"

#include <cstddef>

typedef LONGLONG REFERENCE_TIME; // 100 ns units
typedef REFERENCE_TIME* LPREFERENCE_TIME;
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;
typedef double REFTIME; // seconds

DEFINE_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IReferenceClock, 0x56A86897, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IFilterMapper, 0x56A868A3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumRegFilters, 0x56A868A4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(IID_IFilterMapper2, 0xB79BB0B0, 0x33C1, 0x11D1, 0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75);

// The preset interface some audio plug-ins answer (declared below).
DEFINE_GUID(IID_IPlugInPresets, 0x36A22460, 0x0CC9, 0x11D0, 0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12);

// ---------------------------------------------------------------------------------------------
// Media types.
typedef struct _AMMediaType {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat; // task memory (CoTaskMemAlloc)
} AM_MEDIA_TYPE;

typedef enum _PinDirection { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

struct IBaseFilter;
struct IFilterGraph;
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IMemAllocator;

typedef struct _PinInfo {
    IBaseFilter* pFilter; // with a reference
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

typedef enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;

typedef struct _FilterInfo {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph; // with a reference
} FILTER_INFO;

typedef struct _AllocatorProperties {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
} ALLOCATOR_PROPERTIES;

// ---------------------------------------------------------------------------------------------
struct IPin : public IUnknown {
    STDMETHOD(Connect)(IPin* receivePin, const AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(Disconnect)() PURE;
    STDMETHOD(ConnectedTo)(IPin** pin) PURE;
    STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(QueryPinInfo)(PIN_INFO* info) PURE;
    STDMETHOD(QueryDirection)(PIN_DIRECTION* dir) PURE;
    STDMETHOD(QueryId)(LPWSTR* id) PURE;
    STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** types) PURE;
    STDMETHOD(QueryInternalConnections)(IPin** pins, ULONG* count) PURE;
    STDMETHOD(EndOfStream)() PURE;
    STDMETHOD(BeginFlush)() PURE;
    STDMETHOD(EndFlush)() PURE;
    STDMETHOD(NewSegment)(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) PURE;

protected:
    ~IPin() = default;
};

struct IEnumPins : public IUnknown {
    STDMETHOD(Next)(ULONG count, IPin** pins, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumPins** clone) PURE;

protected:
    ~IEnumPins() = default;
};

struct IEnumMediaTypes : public IUnknown {
    // Each type handed out is task memory with its format block (DeleteMediaType frees both).
    STDMETHOD(Next)(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMediaTypes** clone) PURE;

protected:
    ~IEnumMediaTypes() = default;
};

struct IReferenceClock : public IUnknown {
    STDMETHOD(GetTime)(REFERENCE_TIME* time) PURE;
    STDMETHOD(AdviseTime)(REFERENCE_TIME base, REFERENCE_TIME offset, HANDLE event, DWORD_PTR* cookie) PURE;
    STDMETHOD(AdvisePeriodic)
    (REFERENCE_TIME start, REFERENCE_TIME period, HANDLE semaphore, DWORD_PTR* cookie) PURE;
    STDMETHOD(Unadvise)(DWORD_PTR cookie) PURE;

protected:
    ~IReferenceClock() = default;
};

struct IMediaFilter : public IPersist {
    STDMETHOD(Stop)() PURE;
    STDMETHOD(Pause)() PURE;
    STDMETHOD(Run)(REFERENCE_TIME start) PURE;
    STDMETHOD(GetState)(DWORD milliseconds, FILTER_STATE* state) PURE;
    STDMETHOD(SetSyncSource)(IReferenceClock* clock) PURE;
    STDMETHOD(GetSyncSource)(IReferenceClock** clock) PURE;

protected:
    ~IMediaFilter() = default;
};

struct IBaseFilter : public IMediaFilter {
    STDMETHOD(EnumPins)(IEnumPins** pins) PURE;
    STDMETHOD(FindPin)(LPCWSTR id, IPin** pin) PURE;
    STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) PURE;
    STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) PURE;
    STDMETHOD(QueryVendorInfo)(LPWSTR* vendorInfo) PURE;

protected:
    ~IBaseFilter() = default;
};

struct IEnumFilters : public IUnknown {
    STDMETHOD(Next)(ULONG count, IBaseFilter** filters, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumFilters** clone) PURE;

protected:
    ~IEnumFilters() = default;
};

// ---------------------------------------------------------------------------------------------
// Samples and allocators.
struct IMediaSample : public IUnknown {
    STDMETHOD(GetPointer)(BYTE** buffer) PURE;
    STDMETHOD_(LONG, GetSize)() PURE;
    STDMETHOD(GetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
    STDMETHOD(SetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
    STDMETHOD(IsSyncPoint)() PURE;
    STDMETHOD(SetSyncPoint)(BOOL sync) PURE;
    STDMETHOD(IsPreroll)() PURE;
    STDMETHOD(SetPreroll)(BOOL preroll) PURE;
    STDMETHOD_(LONG, GetActualDataLength)() PURE;
    STDMETHOD(SetActualDataLength)(LONG length) PURE;
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** mt) PURE;
    STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(IsDiscontinuity)() PURE;
    STDMETHOD(SetDiscontinuity)(BOOL discontinuity) PURE;
    STDMETHOD(GetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;
    STDMETHOD(SetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;

protected:
    ~IMediaSample() = default;
};

// GetBuffer flags.
#define AM_GBF_PREVFRAMESKIPPED 1u
#define AM_GBF_NOTASYNCPOINT 2u
#define AM_GBF_NOWAIT 4u

struct IMemAllocator : public IUnknown {
    STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) PURE;
    STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* props) PURE;
    STDMETHOD(Commit)() PURE;
    STDMETHOD(Decommit)() PURE;
    STDMETHOD(GetBuffer)(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) PURE;
    STDMETHOD(ReleaseBuffer)(IMediaSample* sample) PURE;

protected:
    ~IMemAllocator() = default;
};

struct IMemInputPin : public IUnknown {
    STDMETHOD(GetAllocator)(IMemAllocator** allocator) PURE;
    STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) PURE;
    STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* props) PURE;
    STDMETHOD(Receive)(IMediaSample* sample) PURE;
    STDMETHOD(ReceiveMultiple)(IMediaSample** samples, LONG count, LONG* processed) PURE;
    // S_OK when Receive may block, S_FALSE when it never does.
    STDMETHOD(ReceiveCanBlock)() PURE;

protected:
    ~IMemInputPin() = default;
};

// ---------------------------------------------------------------------------------------------
// The graph.
struct IFilterGraph : public IUnknown {
    STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) PURE;
    STDMETHOD(RemoveFilter)(IBaseFilter* filter) PURE;
    STDMETHOD(EnumFilters)(IEnumFilters** filters) PURE;
    STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** filter) PURE;
    // Connects the two pins with the given type only, inserting nothing between them.
    STDMETHOD(ConnectDirect)(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(Reconnect)(IPin* pin) PURE;
    STDMETHOD(Disconnect)(IPin* pin) PURE;
    STDMETHOD(SetDefaultSyncSource)() PURE;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : public IFilterGraph {
    STDMETHOD(Connect)(IPin* out, IPin* in) PURE;
    STDMETHOD(Render)(IPin* out) PURE;
    STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR playList) PURE;
    STDMETHOD(AddSourceFilter)(LPCWSTR file, LPCWSTR filterName, IBaseFilter** filter) PURE;
    STDMETHOD(SetLogFile)(DWORD_PTR file) PURE;
    STDMETHOD(Abort)() PURE;
    STDMETHOD(ShouldOperationContinue)() PURE;

protected:
    ~IGraphBuilder() = default;
};

// The graph's control and event interfaces. On the platform they sit on IDispatch for scripting;
// here they are plain IUnknown interfaces with the methods that do not need automation types.
struct IMediaControl : public IUnknown {
    STDMETHOD(Run)() PURE;
    STDMETHOD(Pause)() PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD(GetState)(LONG milliseconds, OAFilterState* state) PURE;
    STDMETHOD(StopWhenReady)() PURE;

protected:
    ~IMediaControl() = default;
};

// Event codes.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

struct IMediaEvent : public IUnknown {
    STDMETHOD(GetEventHandle)(OAEVENT* event) PURE;
    STDMETHOD(GetEvent)(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) PURE;
    STDMETHOD(WaitForCompletion)(LONG milliseconds, LONG* code) PURE;
    STDMETHOD(CancelDefaultHandling)(LONG code) PURE;
    STDMETHOD(RestoreDefaultHandling)(LONG code) PURE;
    STDMETHOD(FreeEventParams)(LONG code, LONG_PTR param1, LONG_PTR param2) PURE;

protected:
    ~IMediaEvent() = default;
};

// A plug-in's presets: how many, the name of entry i (UTF-16, at most 128 characters with the
// terminator), and choosing entry i.
#define PLUGIN_PRESET_NAME_CHARS 128
struct IPlugInPresets : public IUnknown {
    STDMETHOD(GetPresetCount)(LONG* count) PURE;
    STDMETHOD(GetPresetName)(LONG index, WCHAR* name) PURE;
    STDMETHOD(SelectPreset)(LONG index) PURE;

protected:
    ~IPlugInPresets() = default;
};

// What filters tell the graph (EC_COMPLETE from a renderer at the end of its stream).
struct IMediaEventSink : public IUnknown {
    STDMETHOD(Notify)(LONG code, LONG_PTR param1, LONG_PTR param2) PURE;

protected:
    ~IMediaEventSink() = default;
};

// ---------------------------------------------------------------------------------------------
// The filter mapper: registered filters, found by the types their pins take.
#define MERIT_PREFERRED 0x800000
#define MERIT_NORMAL 0x600000
#define MERIT_UNLIKELY 0x400000
#define MERIT_DO_NOT_USE 0x200000
#define MERIT_SW_COMPRESSOR 0x100000
#define MERIT_HW_COMPRESSOR 0x100050

typedef struct {
    CLSID Clsid;
    LPWSTR Name;
} REGFILTER;

struct IEnumRegFilters : public IUnknown {
    // Each REGFILTER handed out is one task-memory block holding its name (CoTaskMemFree it).
    STDMETHOD(Next)(ULONG count, REGFILTER** filters, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumRegFilters** clone) PURE;

protected:
    ~IEnumRegFilters() = default;
};

struct IFilterMapper : public IUnknown {
    STDMETHOD(RegisterFilter)(CLSID clsid, LPCWSTR name, DWORD merit) PURE;
    STDMETHOD(RegisterFilterInstance)(CLSID clsid, LPCWSTR name, CLSID* instance) PURE;
    STDMETHOD(RegisterPin)
    (CLSID filter, LPCWSTR name, BOOL rendered, BOOL output, BOOL zero, BOOL many, CLSID connectsToFilter,
     LPCWSTR connectsToPin) PURE;
    STDMETHOD(RegisterPinType)(CLSID filter, LPCWSTR pinName, CLSID majorType, CLSID subType) PURE;
    STDMETHOD(UnregisterFilter)(CLSID filter) PURE;
    STDMETHOD(UnregisterFilterInstance)(CLSID instance) PURE;
    STDMETHOD(UnregisterPin)(CLSID filter, LPCWSTR name) PURE;
    STDMETHOD(EnumMatchingFilters)
    (IEnumRegFilters** filters, DWORD merit, BOOL inputNeeded, CLSID inMajor, CLSID inSub, BOOL render,
     BOOL outputNeeded, CLSID outMajor, CLSID outSub) PURE;

protected:
    ~IFilterMapper() = default;
};

typedef struct {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
} REGPINTYPES;

// Pin flags of REGFILTERPINS2.
#define REG_PINFLAG_B_ZERO 0x1u
#define REG_PINFLAG_B_RENDERER 0x2u
#define REG_PINFLAG_B_MANY 0x4u
#define REG_PINFLAG_B_OUTPUT 0x8u

typedef struct {
    LPWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
} REGFILTERPINS;

typedef struct {
    DWORD dwFlags;
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const void* lpMedium;
    const CLSID* clsPinCategory;
} REGFILTERPINS2;

typedef struct {
    DWORD dwVersion; // 1: rgPins, 2: rgPins2
    DWORD dwMerit;
    union {
        struct {
            ULONG cPins;
            const REGFILTERPINS* rgPins;
        };
        struct {
            ULONG cPins2;
            const REGFILTERPINS2* rgPins2;
        };
    };
} REGFILTER2;

struct IMoniker;
struct IEnumMoniker;

struct IFilterMapper2 : public IUnknown {
    STDMETHOD(CreateCategory)(REFCLSID category, DWORD merit, LPCWSTR description) PURE;
    STDMETHOD(UnregisterFilter)(const CLSID* category, LPCOLESTR instance, REFCLSID filter) PURE;
    // category null: the legacy DirectShow filter category. moniker may be null.
    STDMETHOD(RegisterFilter)
    (REFCLSID filter, LPCWSTR name, IMoniker** moniker, const CLSID* category, LPCOLESTR instance,
     const REGFILTER2* data) PURE;
    STDMETHOD(EnumMatchingFilters)
    (IEnumMoniker** enumerator, DWORD flags, BOOL exactMatch, DWORD merit, BOOL inputNeeded, DWORD inputTypes,
     const GUID* inTypes, const void* inMedium, const GUID* inPinCategory, BOOL render, BOOL outputNeeded,
     DWORD outputTypes, const GUID* outTypes, const void* outMedium, const GUID* outPinCategory) PURE;

protected:
    ~IFilterMapper2() = default;
};

// Frees the format block and the pUnk reference of a media type, not the record itself.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a media type handed out in task memory, with its format block.
void DeleteMediaType(AM_MEDIA_TYPE* mt);
// A deep copy into target (format block in task memory); E_OUTOFMEMORY leaves target empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A deep copy in task memory, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

// ---------------------------------------------------------------------------------------------
// Seeking, file sources and pulled byte streams.
DEFINE_GUID(IID_IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
DEFINE_GUID(IID_IFileSourceFilter, 0x56A868A6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IAsyncReader, 0x56A868AA, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(TIME_FORMAT_NONE, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(TIME_FORMAT_FRAME, 0x7B785570, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
DEFINE_GUID(TIME_FORMAT_MEDIA_TIME, 0x7B785574, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);

// Seeking capabilities.
#define AM_SEEKING_CanSeekAbsolute 0x1u
#define AM_SEEKING_CanSeekForwards 0x2u
#define AM_SEEKING_CanSeekBackwards 0x4u
#define AM_SEEKING_CanGetCurrentPos 0x8u
#define AM_SEEKING_CanGetStopPos 0x10u
#define AM_SEEKING_CanGetDuration 0x20u
// Positioning flags of SetPositions (the low bits say how the value counts).
#define AM_SEEKING_NoPositioning 0x0u
#define AM_SEEKING_AbsolutePositioning 0x1u
#define AM_SEEKING_RelativePositioning 0x2u
#define AM_SEEKING_IncrementalPositioning 0x3u
#define AM_SEEKING_PositioningBitsMask 0x3u

struct IMediaSeeking : public IUnknown {
    STDMETHOD(GetCapabilities)(DWORD* capabilities) PURE;
    STDMETHOD(CheckCapabilities)(DWORD* capabilities) PURE;
    STDMETHOD(IsFormatSupported)(const GUID* format) PURE;
    STDMETHOD(QueryPreferredFormat)(GUID* format) PURE;
    STDMETHOD(GetTimeFormat)(GUID* format) PURE;
    STDMETHOD(IsUsingTimeFormat)(const GUID* format) PURE;
    STDMETHOD(SetTimeFormat)(const GUID* format) PURE;
    STDMETHOD(GetDuration)(LONGLONG* duration) PURE;
    STDMETHOD(GetStopPosition)(LONGLONG* stop) PURE;
    STDMETHOD(GetCurrentPosition)(LONGLONG* current) PURE;
    STDMETHOD(ConvertTimeFormat)
    (LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) PURE;
    STDMETHOD(SetPositions)(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) PURE;
    STDMETHOD(GetPositions)(LONGLONG* current, LONGLONG* stop) PURE;
    STDMETHOD(GetAvailable)(LONGLONG* earliest, LONGLONG* latest) PURE;
    STDMETHOD(SetRate)(double rate) PURE;
    STDMETHOD(GetRate)(double* rate) PURE;
    STDMETHOD(GetPreroll)(LONGLONG* preroll) PURE;

protected:
    ~IMediaSeeking() = default;
};

struct IFileSourceFilter : public IUnknown {
    STDMETHOD(Load)(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) PURE;
    // The name in task memory; the type when asked for.
    STDMETHOD(GetCurFile)(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) PURE;

protected:
    ~IFileSourceFilter() = default;
};

// Bytes of a source pulled by the filter downstream: queued requests, or synchronous reads.
struct IAsyncReader : public IUnknown {
    STDMETHOD(RequestAllocator)
    (IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) PURE;
    // Reads into the sample from the sample's start time (a byte offset times 10^7); the answer
    // comes through WaitForNext with the user value.
    STDMETHOD(Request)(IMediaSample* sample, DWORD_PTR user) PURE;
    STDMETHOD(WaitForNext)(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) PURE;
    STDMETHOD(SyncReadAligned)(IMediaSample* sample) PURE;
    // S_OK for all bytes, S_FALSE for fewer at the end of the source.
    STDMETHOD(SyncRead)(LONGLONG position, LONG length, BYTE* buffer) PURE;
    STDMETHOD(Length)(LONGLONG* total, LONGLONG* available) PURE;
    STDMETHOD(BeginFlush)() PURE;
    STDMETHOD(EndFlush)() PURE;

protected:
    ~IAsyncReader() = default;
};

// The display resolution of the DV decoder.
DEFINE_GUID(IID_IIPDVDec, 0xB8E8BD60, 0x0BFE, 0x11D0, 0xAF, 0x91, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);
enum _DVRESOLUTION {
    DVRESOLUTION_FULL = 1000,
    DVRESOLUTION_HALF = 1001,
    DVRESOLUTION_QUARTER = 1002,
    DVRESOLUTION_DC = 1003
};
struct IIPDVDec : public IUnknown {
    STDMETHOD(get_IPDisplay)(int* displayPix) PURE;
    STDMETHOD(put_IPDisplay)(int displayPix) PURE;

protected:
    ~IIPDVDec() = default;
};

// ---------------------------------------------------------------------------------------------
// Capture devices: the formats a pin offers and takes, its dropped frames, its compression
// settings, the crossbar that routes the device's inputs and the television sound's mode.
DEFINE_GUID(IID_IAMStreamConfig, 0xC6E13340, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
DEFINE_GUID(IID_IAMVideoCompression, 0xC6E13343, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89,
            0x56);
DEFINE_GUID(IID_IAMDroppedFrames, 0xC6E13344, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
DEFINE_GUID(IID_IAMVideoProcAmp, 0xC6E13360, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
DEFINE_GUID(IID_IAMCrossbar, 0xC6E13380, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
DEFINE_GUID(IID_IAMTVAudio, 0x83EC1C30, 0x23D1, 0x11D1, 0x99, 0xE6, 0x00, 0xA0, 0xC9, 0x56, 0x02, 0x66);

// What a video pin can deliver for one of its types (GetStreamCaps): 128 bytes. Sizes in pixels,
// intervals in 100 ns units; the granularities step the sizes between their bounds.
typedef struct _VIDEO_STREAM_CONFIG_CAPS {
    GUID guid; // the format type (FORMAT_VideoInfo, ...)
    ULONG VideoStandard;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    int CropGranularityX;
    int CropGranularityY;
    int CropAlignX;
    int CropAlignY;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX;
    int OutputGranularityY;
    int StretchTapsX;
    int StretchTapsY;
    int ShrinkTapsX;
    int ShrinkTapsY;
    LONGLONG MinFrameInterval;
    LONGLONG MaxFrameInterval;
    LONG MinBitsPerSecond;
    LONG MaxBitsPerSecond;
} VIDEO_STREAM_CONFIG_CAPS;
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS keeps its 128 bytes");
static_assert(offsetof(VIDEO_STREAM_CONFIG_CAPS, MinFrameInterval) == 104, "intervals at byte 104");

// What a sound pin can deliver for one of its types: 52 bytes.
typedef struct _AUDIO_STREAM_CONFIG_CAPS {
    GUID guid; // MEDIATYPE_Audio
    ULONG MinimumChannels;
    ULONG MaximumChannels;
    ULONG ChannelsGranularity;
    ULONG MinimumBitsPerSample;
    ULONG MaximumBitsPerSample;
    ULONG BitsPerSampleGranularity;
    ULONG MinimumSampleFrequency;
    ULONG MaximumSampleFrequency;
    ULONG SampleFrequencyGranularity;
} AUDIO_STREAM_CONFIG_CAPS;
static_assert(sizeof(AUDIO_STREAM_CONFIG_CAPS) == 52, "AUDIO_STREAM_CONFIG_CAPS keeps its 52 bytes");

// VideoStandard bits of the caps and of the analogue decoder.
#define AnalogVideo_None 0x00000000u
#define AnalogVideo_NTSC_M 0x00000001u
#define AnalogVideo_PAL_B 0x00000010u
#define AnalogVideo_PAL_G 0x00000040u
#define AnalogVideo_PAL_I 0x00000100u
#define AnalogVideo_SECAM_L 0x00080000u

struct IAMStreamConfig : public IUnknown {
    // The pin's type from now on (also while connected, when the pin can reconnect); null puts
    // back the first type. VFW_E_INVALIDMEDIATYPE for a type the device refuses.
    STDMETHOD(SetFormat)(AM_MEDIA_TYPE* mt) PURE;
    // The current type (the chosen one, else the first offered), in task memory.
    STDMETHOD(GetFormat)(AM_MEDIA_TYPE** mt) PURE;
    // How many types the pin offers and the size of each caps record (128 video, 52 sound).
    STDMETHOD(GetNumberOfCapabilities)(int* count, int* size) PURE;
    // Type index (in task memory) with its caps written into caps (of the size above);
    // S_FALSE past the last one.
    STDMETHOD(GetStreamCaps)(int index, AM_MEDIA_TYPE** mt, BYTE* caps) PURE;

protected:
    ~IAMStreamConfig() = default;
};

// A capture pin's count of frames it could not deliver.
struct IAMDroppedFrames : public IUnknown {
    STDMETHOD(GetNumDropped)(long* dropped) PURE;
    STDMETHOD(GetNumNotDropped)(long* delivered) PURE;
    // The numbers of the last dropped frames, oldest first, at most size of them.
    STDMETHOD(GetDroppedInfo)(long size, long* frames, long* copied) PURE;
    STDMETHOD(GetAverageFrameSize)(long* bytes) PURE;

protected:
    ~IAMDroppedFrames() = default;
};

// Compression settings of a pin that compresses (key frames, quality, window). The capture
// devices here deliver raw frames: they answer E_NOTIMPL.
struct IAMVideoCompression : public IUnknown {
    STDMETHOD(put_KeyFrameRate)(long rate) PURE;
    STDMETHOD(get_KeyFrameRate)(long* rate) PURE;
    STDMETHOD(put_PFramesPerKeyFrame)(long frames) PURE;
    STDMETHOD(get_PFramesPerKeyFrame)(long* frames) PURE;
    STDMETHOD(put_Quality)(double quality) PURE;
    STDMETHOD(get_Quality)(double* quality) PURE;
    STDMETHOD(put_WindowSize)(ULONGLONG size) PURE;
    STDMETHOD(get_WindowSize)(ULONGLONG* size) PURE;
    STDMETHOD(GetInfo)
    (LPWSTR version, int* versionBytes, LPWSTR description, int* descriptionBytes, long* keyFrameRate,
     long* pFramesPerKey, double* quality, long* capabilities) PURE;
    STDMETHOD(OverrideKeyFrame)(long frame) PURE;
    STDMETHOD(OverrideFrameSize)(long frame, long size) PURE;

protected:
    ~IAMVideoCompression() = default;
};

// The picture controls of a device (brightness, contrast, ...), each with its range.
enum tagVideoProcAmpProperty {
    VideoProcAmp_Brightness = 0,
    VideoProcAmp_Contrast = 1,
    VideoProcAmp_Hue = 2,
    VideoProcAmp_Saturation = 3,
    VideoProcAmp_Sharpness = 4,
    VideoProcAmp_Gamma = 5,
    VideoProcAmp_ColorEnable = 6,
    VideoProcAmp_WhiteBalance = 7,
    VideoProcAmp_BacklightCompensation = 8,
    VideoProcAmp_Gain = 9
};
#define VideoProcAmp_Flags_Auto 0x0001L
#define VideoProcAmp_Flags_Manual 0x0002L

struct IAMVideoProcAmp : public IUnknown {
    // E_PROP_ID_UNSUPPORTED for a control the device lacks.
    STDMETHOD(GetRange)
    (long property, long* minimum, long* maximum, long* step, long* defaultValue, long* capsFlags) PURE;
    // E_INVALIDARG for a value outside the range.
    STDMETHOD(Set)(long property, long value, long flags) PURE;
    STDMETHOD(Get)(long property, long* value, long* flags) PURE;

protected:
    ~IAMVideoProcAmp() = default;
};

// The crossbar's pins: the physical connectors of the inputs, the decoders of the outputs.
enum tagPhysicalConnectorType {
    PhysConn_Video_Tuner = 1,
    PhysConn_Video_Composite = 2,
    PhysConn_Video_SVideo = 3,
    PhysConn_Video_RGB = 4,
    PhysConn_Video_YRYBY = 5,
    PhysConn_Video_SerialDigital = 6,
    PhysConn_Video_ParallelDigital = 7,
    PhysConn_Video_SCSI = 8,
    PhysConn_Video_AUX = 9,
    PhysConn_Video_1394 = 10,
    PhysConn_Video_USB = 11,
    PhysConn_Video_VideoDecoder = 12,
    PhysConn_Video_VideoEncoder = 13,
    PhysConn_Video_SCART = 14,
    PhysConn_Video_Black = 15,
    PhysConn_Audio_Tuner = 0x1000,
    PhysConn_Audio_Line = 0x1001,
    PhysConn_Audio_Mic = 0x1002,
    PhysConn_Audio_AESDigital = 0x1003,
    PhysConn_Audio_SPDIFDigital = 0x1004,
    PhysConn_Audio_SCSI = 0x1005,
    PhysConn_Audio_AUX = 0x1006,
    PhysConn_Audio_1394 = 0x1007,
    PhysConn_Audio_USB = 0x1008,
    PhysConn_Audio_AudioDecoder = 0x1009
};

struct IAMCrossbar : public IUnknown {
    STDMETHOD(get_PinCounts)(long* outputs, long* inputs) PURE;
    // S_OK when the output can take the input, S_FALSE otherwise; E_INVALIDARG past the pins.
    STDMETHOD(CanRoute)(long output, long input) PURE;
    // Input -1 disconnects the output. S_FALSE for a route the crossbar cannot make.
    STDMETHOD(Route)(long output, long input) PURE;
    // The input routed to the output, -1 for none.
    STDMETHOD(get_IsRoutedTo)(long output, long* input) PURE;
    // A pin's connector type and the index of its related pin (the sound of a video input and
    // back), -1 for none.
    STDMETHOD(get_CrossbarPinInfo)(BOOL isInput, long index, long* related, long* physicalType) PURE;

protected:
    ~IAMCrossbar() = default;
};

// The television sound's modes (bits).
#define AMTVAUDIO_MODE_MONO 0x0001L
#define AMTVAUDIO_MODE_STEREO 0x0002L
#define AMTVAUDIO_MODE_LANG_A 0x0010L
#define AMTVAUDIO_MODE_LANG_B 0x0020L
#define AMTVAUDIO_MODE_LANG_C 0x0040L

struct IAMTunerNotification;

struct IAMTVAudio : public IUnknown {
    // The modes the hardware has, and those the current signal offers.
    STDMETHOD(GetHardwareSupportedTVAudioModes)(long* modes) PURE;
    STDMETHOD(GetAvailableTVAudioModes)(long* modes) PURE;
    STDMETHOD(get_TVAudioMode)(long* mode) PURE;
    // E_INVALIDARG for a mode the hardware lacks.
    STDMETHOD(put_TVAudioMode)(long mode) PURE;
    // Notifications are not sent: E_NOTIMPL.
    STDMETHOD(RegisterNotificationCallBack)(IAMTunerNotification* notify, long events) PURE;
    STDMETHOD(UnRegisterNotificationCallBack)(IAMTunerNotification* notify) PURE;

protected:
    ~IAMTVAudio() = default;
};

// ---------------------------------------------------------------------------------------------
// The analogue television tuner and the video decoder behind it.
DEFINE_GUID(IID_IAMTuner, 0x211A8761, 0x03AC, 0x11D1, 0x8D, 0x13, 0x00, 0xAA, 0x00, 0xBD, 0x83, 0x39);
DEFINE_GUID(IID_IAMTVTuner, 0x211A8766, 0x03AC, 0x11D1, 0x8D, 0x13, 0x00, 0xAA, 0x00, 0xBD, 0x83, 0x39);
DEFINE_GUID(IID_IAMAnalogVideoDecoder, 0xC6E13350, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89,
            0x56);
// The tuner's property set (IKsPropertySet on the tuner's filter).
DEFINE_GUID(PROPSETID_TUNER, 0x6A2E0605, 0x28E4, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);

#define AMTUNER_SUBCHAN_NO_TUNE (-2)
#define AMTUNER_SUBCHAN_DEFAULT (-1)
#define AMTUNER_HASNOSIGNALSTRENGTH (-1)
#define AMTUNER_NOSIGNAL 0
#define AMTUNER_SIGNALPRESENT 1
#define AMTUNER_MODE_DEFAULT 0x0000L
#define AMTUNER_MODE_TV 0x0001L
#define AMTUNER_MODE_FM_RADIO 0x0002L
#define AMTUNER_MODE_AM_RADIO 0x0004L
#define AMTUNER_MODE_DSS 0x0008L
#define TunerInputCable 0L
#define TunerInputAntenna 1L

// The property ids of PROPSETID_TUNER and the fields of their records (a 24-byte property
// header first): mode caps {mode, standards, min Hz, max Hz, granularity Hz, inputs, settling
// ms, strategy} 56 bytes; frequency {Hz, last Hz, tuning flags, video and audio sub-channel,
// channel, country, reserved} 56 bytes; status {current Hz, PLL offset, signal strength, busy}
// 40 bytes.
#define KSPROPERTY_TUNER_CAPS 0
#define KSPROPERTY_TUNER_MODE_CAPS 1
#define KSPROPERTY_TUNER_MODE 2
#define KSPROPERTY_TUNER_STANDARD 3
#define KSPROPERTY_TUNER_FREQUENCY 4
#define KSPROPERTY_TUNER_INPUT 5
#define KSPROPERTY_TUNER_STATUS 6
#define KSPROPERTY_TUNER_MODE_TV 0x0001
#define KS_TUNER_TUNING_EXACT 1
#define KS_TUNER_TUNING_FINE 2
#define KS_TUNER_TUNING_COARSE 3
#define KS_TUNER_STRATEGY_PLL 0x01
#define KS_TUNER_STRATEGY_SIGNAL_STRENGTH 0x02
#define KS_TUNER_STRATEGY_DRIVER_TUNES 0x04

struct IAMTuner : public IUnknown {
    // Channel and sub-channels; E_INVALIDARG outside ChannelMinMax.
    STDMETHOD(put_Channel)(long channel, long videoSubChannel, long audioSubChannel) PURE;
    STDMETHOD(get_Channel)(long* channel, long* videoSubChannel, long* audioSubChannel) PURE;
    STDMETHOD(ChannelMinMax)(long* minimum, long* maximum) PURE;
    STDMETHOD(put_CountryCode)(long code) PURE;
    STDMETHOD(get_CountryCode)(long* code) PURE;
    STDMETHOD(put_TuningSpace)(long space) PURE;
    STDMETHOD(get_TuningSpace)(long* space) PURE;
    STDMETHOD(Logon)(HANDLE current) PURE;
    STDMETHOD(Logout)() PURE;
    // AMTUNER_SIGNALPRESENT, AMTUNER_NOSIGNAL or AMTUNER_HASNOSIGNALSTRENGTH.
    STDMETHOD(SignalPresent)(long* strength) PURE;
    STDMETHOD(put_Mode)(long mode) PURE;
    STDMETHOD(get_Mode)(long* mode) PURE;
    STDMETHOD(GetAvailableModes)(long* modes) PURE;
    STDMETHOD(RegisterNotificationCallBack)(IAMTunerNotification* notify, long events) PURE;
    STDMETHOD(UnRegisterNotificationCallBack)(IAMTunerNotification* notify) PURE;

protected:
    ~IAMTuner() = default;
};

struct IAMTVTuner : public IAMTuner {
    STDMETHOD(get_AvailableTVFormats)(long* standards) PURE;
    STDMETHOD(get_TVFormat)(long* standard) PURE;
    // found: 1 when a picture was found near the channel's frequency.
    STDMETHOD(AutoTune)(long channel, long* found) PURE;
    STDMETHOD(StoreAutoTune)() PURE;
    STDMETHOD(get_NumInputConnections)(long* count) PURE;
    STDMETHOD(put_InputType)(long index, long type) PURE;
    STDMETHOD(get_InputType)(long index, long* type) PURE;
    STDMETHOD(put_ConnectInput)(long index) PURE;
    STDMETHOD(get_ConnectInput)(long* index) PURE;
    STDMETHOD(get_VideoFrequency)(long* frequency) PURE;
    STDMETHOD(get_AudioFrequency)(long* frequency) PURE;

protected:
    ~IAMTVTuner() = default;
};

struct IAMAnalogVideoDecoder : public IUnknown {
    STDMETHOD(get_AvailableTVFormats)(long* standards) PURE;
    // E_INVALIDARG for a standard not offered.
    STDMETHOD(put_TVFormat)(long standard) PURE;
    STDMETHOD(get_TVFormat)(long* standard) PURE;
    STDMETHOD(get_HorizontalLocked)(long* locked) PURE;
    STDMETHOD(put_VCRHorizontalLocking)(long locking) PURE;
    STDMETHOD(get_VCRHorizontalLocking)(long* locking) PURE;
    STDMETHOD(get_NumberOfLines)(long* lines) PURE;
    STDMETHOD(put_OutputEnable)(long enable) PURE;
    STDMETHOD(get_OutputEnable)(long* enable) PURE;

protected:
    ~IAMAnalogVideoDecoder() = default;
};
