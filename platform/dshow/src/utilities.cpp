// Graph-building helpers for the readers.
#include "dshow/DirectShowUtilities.h"
#include "win32/errors.h"
#include "win32/shellfolders.h"
#include "win32/sysinfo.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace dshow {

namespace {

// Every pin of the direction, in order, each with a reference.
template <typename F> void ForEachPin(IBaseFilter* filter, PIN_DIRECTION direction, F&& f) {
    // The callback returns true to go on and false to stop. The reference on the pin is dropped
    // right after each callback, so a callback that keeps the pin has to AddRef it. A null filter
    // counts as one without pins.
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return;
    IPin* pin = nullptr;
    ULONG fetched = 0;
    bool more = true;
    while (more && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        PIN_DIRECTION dir;
        // A pin that fails to report its direction is skipped and the walk goes on.
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction)
            more = f(pin);
        pin->Release();
    }
    pins->Release();
}

} // namespace

// ConnectedTo hands out a reference on the peer. Just its presence matters here, so it is given
// back at once. A null pin counts as unconnected.
bool IsPinConnected(IPin* pin) {
    IPin* other = nullptr;
    if (pin && SUCCEEDED(pin->ConnectedTo(&other)) && other) {
        other->Release();
        return true;
    }
    return false;
}

// GUID_NULL stands for any type and is answered before the pin is looked at, so it gives true even
// for a null pin.
bool PinOffersMajorType(IPin* pin, REFGUID major) {
    if (major == GUID_NULL)
        return true;
    IEnumMediaTypes* types = nullptr;
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || !types)
        return false;
    bool found = false;
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    // Each type belongs to this loop once fetched, so the answer is taken before DeleteMediaType
    // frees the structure and its format block.
    while (!found && types->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
        found = mt->majortype == major;
        DeleteMediaType(mt);
    }
    types->Release();
    return found;
}

// The pin comes back with a reference of its own, taken before ForEachPin drops the walk's, and
// the caller releases it. Null means that no pin was in the wanted state.
IPin* FindPinOf(IBaseFilter* filter, PIN_DIRECTION direction, bool connected) {
    IPin* found = nullptr;
    ForEachPin(filter, direction, [&](IPin* pin) {
        if (IsPinConnected(pin) != connected)
            return true;
        pin->AddRef();
        found = pin;
        return false;
    });
    return found;
}

// Takes the first free input downstream and tries it against each free output upstream until one
// connects. ConnectDirect puts no filters in between. When every try fails the last error is
// returned; with no free output it stays VFW_E_CANNOT_CONNECT.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
    if (!graph || !upstream || !downstream)
        return E_POINTER;
    IPin* in = FindPinOf(downstream, PINDIR_INPUT, false);
    if (!in)
        return VFW_E_CANNOT_CONNECT;
    HRESULT result = VFW_E_CANNOT_CONNECT;
    ForEachPin(upstream, PINDIR_OUTPUT, [&](IPin* out) {
        if (IsPinConnected(out))
            return true;
        const HRESULT hr = graph->ConnectDirect(out, in, nullptr);
        if (SUCCEEDED(hr)) {
            result = S_OK;
            return false;
        }
        result = hr;
        return true;
    });
    in->Release();
    return result;
}

// Unlike the overload above, this one tries a single pair, the first free output and the first
// free input. Missing arguments or pins give S_FALSE, which passes SUCCEEDED, so a caller has to
// compare with S_OK to know that a connection was made.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream, AM_MEDIA_TYPE* mt,
                       BOOL direct) {
    if (!graph || !upstream || !downstream)
        return S_FALSE;
    IPin* out = nullptr;
    IPin* in = nullptr;
    if (FindUnconnectedOutputPin(upstream, &out) != 0)
        return S_FALSE;
    if (FindInputPin(downstream, &in, TRUE) != 0) {
        out->Release();
        return S_FALSE;
    }
    HRESULT hr;
    if (direct) {
        // A major type of GUID_NULL means the caller has no wish, so the pins settle the type
        // between themselves.
        const bool typed = mt && mt->majortype != GUID_NULL;
        hr = graph->ConnectDirect(out, in, typed ? mt : nullptr);
        if (SUCCEEDED(hr) && mt) {
            AM_MEDIA_TYPE connected{};
            if (SUCCEEDED(out->ConnectionMediaType(&connected))) {
                // The caller's type is replaced by the one agreed on, so its old format block has
                // to go first or it would leak. This needs an initialised structure on entry.
                FreeMediaType(*mt);
                *mt = connected; // takes over the format block
            }
        }
    } else {
        // Connect, unlike ConnectDirect, may put other filters between the two pins. The caller's
        // media type is neither used nor updated on this path.
        hr = graph->Connect(out, in);
    }
    in->Release();
    out->Release();
    return hr;
}

namespace {

// Adds a made filter and queries the interface asked for; on failure the filter goes.
HRESULT FinishAddedFilter(HRESULT hr, IGraphBuilder* graph, LPCWSTR name, IBaseFilter** filter, REFIID iid,
                          void** object) {
    // The steps below dereference the filter, so a success that brought none is turned into an
    // error first.
    if (SUCCEEDED(hr) && !*filter)
        hr = E_NOINTERFACE;
    if (SUCCEEDED(hr) && graph)
        hr = graph->AddFilter(*filter, name);
    // On success the caller holds two references, one through the filter and one through the
    // object, and releases both.
    if (SUCCEEDED(hr) && object)
        hr = (*filter)->QueryInterface(iid, object);
    if (FAILED(hr)) {
        if (*filter && graph)
            graph->RemoveFilter(*filter);
        if (*filter)
            (*filter)->Release();
        *filter = nullptr;
        if (object)
            *object = nullptr;
    }
    return hr;
}

} // namespace

// Both results are cleared before anything can fail, so a caller finds null after an error. A null
// graph is allowed: the filter is then created but not added anywhere.
HRESULT AddFilterByCLSID(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter, REFIID iid,
                         void** object) {
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (object)
        *object = nullptr;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    return FinishAddedFilter(hr, graph, name, filter, iid, object);
}

// Tries the registered class first and, whatever the reason it failed, loads the module itself. A
// stem of "abc" leads to "RegModule/abc.ax" below the program component folder. Without a stem the
// first error stands.
HRESULT AddFilterByCLSIDRegistering(IGraphBuilder* graph, const char* fileStem, REFCLSID clsid,
                                    IBaseFilter** filter, LPCWSTR name, REFIID iid, void** object) {
    const HRESULT hr = AddFilterByCLSID(graph, clsid, name, filter, iid, object);
    if (SUCCEEDED(hr) || !filter || !fileStem)
        return hr;
    return AddFilterFromModule(graph, (std::string("RegModule/") + fileStem + ".ax").c_str(), clsid, filter,
                               name, iid, object);
}

HRESULT AddFilterFromModule(IGraphBuilder* graph, const char* moduleName, REFCLSID clsid, IBaseFilter** filter,
                            LPCWSTR name, REFIID iid, void** object) {
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (object)
        *object = nullptr;
    if (!moduleName)
        return E_POINTER;
    // Module names are relative to the component folder, so they may carry subfolders.
    const std::string path = win32::ProgramComponentFolder() + "/" + moduleName;
    const HRESULT hr = CreateFilterFromModule(path.c_str(), clsid, filter);
    return FinishAddedFilter(hr, graph, name, filter, iid, object);
}

// Returns 0 for found and 1 for not found, not an HRESULT. A pin that is found carries a reference
// for the caller.
int FindUnconnectedOutputPin(IBaseFilter* filter, IPin** pin) {
    if (!pin)
        return 1;
    *pin = FindPinOf(filter, PINDIR_OUTPUT, false);
    return *pin ? 0 : 1;
}

// With skipConnected false the first input pin is taken whatever its state. The return values and
// the reference are as in FindUnconnectedOutputPin.
int FindInputPin(IBaseFilter* filter, IPin** pin, BOOL skipConnected) {
    if (!pin)
        return 1;
    *pin = nullptr;
    ForEachPin(filter, PINDIR_INPUT, [&](IPin* p) {
        if (skipConnected && IsPinConnected(p))
            return true;
        p->AddRef();
        *pin = p;
        return false;
    });
    return *pin ? 0 : 1;
}

// Looks from the outputs of the first filter to the second, so the order of the arguments matters,
// and a link through a third filter does not count.
bool AreFiltersConnected(IBaseFilter* a, IBaseFilter* b) {
    if (!a || !b)
        return false;
    bool connected = false;
    ForEachPin(a, PINDIR_OUTPUT, [&](IPin* p) {
        IPin* other = nullptr;
        if (SUCCEEDED(p->ConnectedTo(&other)) && other) {
            PIN_INFO info{};
            // QueryPinInfo adds a reference to the filter it reports. The pointers are compared
            // before that reference is given back.
            if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter) {
                connected = info.pFilter == b;
                info.pFilter->Release();
            }
            other->Release();
        }
        return !connected;
    });
    return connected;
}

HRESULT DisconnectFilterPins(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return E_POINTER;
    HRESULT result = S_OK;
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT})
        ForEachPin(filter, dir, [&](IPin* p) {
            IPin* other = nullptr;
            if (SUCCEEDED(p->ConnectedTo(&other)) && other) {
                // Disconnect breaks one end at a time, so it is called for the peer and then for
                // this pin. The reference from ConnectedTo keeps the peer alive meanwhile.
                result = graph->Disconnect(other);
                if (SUCCEEDED(result))
                    result = graph->Disconnect(p);
                other->Release();
            }
            // A failure on one pin does not keep the later ones from being tried.
            return true;
        });
    return result;
}

// Picks the first free output that offers the major type; GUID_NULL takes the first free one.
// VFW_E_NOT_FOUND means that no output suited, VFW_E_CANNOT_CONNECT that downstream had no free
// input. Connect may add filters between them.
HRESULT RenderPinOfType(IGraphBuilder* graph, IBaseFilter* upstream, REFGUID majorType,
                        IBaseFilter* downstream) {
    if (!graph || !upstream || !downstream)
        return E_POINTER;
    IPin* out = nullptr;
    ForEachPin(upstream, PINDIR_OUTPUT, [&](IPin* pin) {
        if (IsPinConnected(pin) || !PinOffersMajorType(pin, majorType))
            return true;
        pin->AddRef();
        out = pin;
        return false;
    });
    if (!out)
        return VFW_E_NOT_FOUND;
    IPin* in = FindPinOf(downstream, PINDIR_INPUT, false);
    HRESULT hr = in ? graph->Connect(out, in) : VFW_E_CANNOT_CONNECT;
    if (in)
        in->Release();
    out->Release();
    return hr;
}

HRESULT GetConnectionVideoFormat(IPin* pin, ConnectionVideoFormat* format) {
    if (!pin || !format)
        return E_POINTER;
    *format = ConnectionVideoFormat{};
    AM_MEDIA_TYPE mt{};
    HRESULT hr = pin->ConnectionMediaType(&mt);
    if (FAILED(hr))
        return hr;
    // Stays the answer unless one of the two known header layouts is found below.
    hr = VFW_E_INVALIDMEDIATYPE;
    if (mt.majortype == MEDIATYPE_Video && mt.pbFormat) {
        REFERENCE_TIME perFrame = 0;
        // The length is checked before the cast, since a shorter block would be read past its end.
        if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
            const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
            format->header = v->bmiHeader;
            perFrame = v->AvgTimePerFrame;
            format->interlaceFlags = v->dwInterlaceFlags;
            if (v->dwPictAspectRatioX > 0 && v->dwPictAspectRatioY > 0)
                format->aspectRatio = double(v->dwPictAspectRatioX) / double(v->dwPictAspectRatioY);
            hr = S_OK;
        } else if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
            format->header = v->bmiHeader;
            perFrame = v->AvgTimePerFrame;
            hr = S_OK;
        }
        if (SUCCEEDED(hr) && perFrame > 0) {
            // 100 ns per frame cannot hold the 1001-based rates exactly; those are restored.
            double rate = 1e7 / double(perFrame);
            // For 333667 units, rate is 29.97000003; times 1.001 it rounds to 30, and 30 / 1.001
            // is 29.97002997. They differ by 0.00003, so the exact rate is taken. For 400000
            // units, 25 / 1.001 is 0.025 away and 25 stays.
            const double ntsc = std::round(rate * 1.001) / 1.001;
            if (std::fabs(ntsc - rate) < 1e-4 && std::fabs(ntsc - std::round(ntsc)) > 1e-3)
                rate = ntsc;
            format->frameRate = rate;
        }
    }
    // The header was copied by value, so nothing in the result points into the block freed here.
    FreeMediaType(mt);
    return hr;
}

HRESULT SetupSeeking(IGraphBuilder* graph, REFGUID timeFormat, IMediaSeeking** seeking, LONGLONG* start,
                     LONGLONG* stop) {
    if (!graph || !seeking || !start || !stop)
        return E_POINTER;
    *seeking = nullptr;
    IMediaSeeking* s = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s));
    if (FAILED(hr) || !s)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    // The format is set before the positions are asked for, as they are reported in the current
    // format.
    hr = s->SetTimeFormat(&timeFormat);
    LONGLONG first = 0, last = 0;
    if (SUCCEEDED(hr))
        hr = s->GetAvailable(&first, &last);
    LONGLONG stopAt = 0;
    if (SUCCEEDED(hr))
        hr = s->GetStopPosition(&stopAt);
    // Start and stop are handed back as media time, in 100 ns units, while the interface itself
    // stays in the caller's format.
    if (SUCCEEDED(hr) && timeFormat != TIME_FORMAT_MEDIA_TIME) {
        LONGLONG a = 0, b = 0;
        hr = s->ConvertTimeFormat(&a, &TIME_FORMAT_MEDIA_TIME, first, &timeFormat);
        if (SUCCEEDED(hr))
            hr = s->ConvertTimeFormat(&b, &TIME_FORMAT_MEDIA_TIME, stopAt, &timeFormat);
        first = a;
        stopAt = b;
    }
    // Start and stop are written only on success, where the caller also takes over the reference
    // on the interface.
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *start = first;
    *stop = stopAt;
    *seeking = s;
    return S_OK;
}

// Creates a filter without any registration, by asking the module's own class factory for it.
HRESULT CreateFilterFromModule(const char* modulePath, REFCLSID clsid, IBaseFilter** filter) {
    if (!modulePath || !filter)
        return E_POINTER;
    *filter = nullptr;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    static std::mutex lock;
    // Allocated and never deleted, so no destructor unloads anything while the process ends.
    static auto* modules = new std::map<std::string, HMODULE>;
    HMODULE module = nullptr;
    {
        // The lock covers both search and load, so two threads asking for one path cannot both
        // load and enter it. The key is the path as spelled.
        std::lock_guard<std::mutex> guard(lock);
        auto it = modules->find(modulePath);
        if (it != modules->end())
            module = it->second;
        else {
            module = LoadLibraryExA(modulePath, nullptr, 0x00000008 /* with the altered search path */);
            if (!module) {
                const DWORD error = GetLastError();
                // An error code of 0 would turn into S_OK, so a definite error takes its place.
                return HRESULT_FROM_WIN32(error ? error : ERROR_MOD_NOT_FOUND);
            }
            modules->emplace(modulePath, module); // kept: the filters' code lives in it
        }
    }
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get)
        return CLASS_E_CLASSNOTAVAILABLE;
    IClassFactory* factory = nullptr;
    HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    factory->Release();
    return hr;
}

HRESULT RemoveFilterFromGraph(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return E_POINTER;
    return graph->RemoveFilter(filter);
}

} // namespace dshow
