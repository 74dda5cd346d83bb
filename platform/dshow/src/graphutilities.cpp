// The capture code's graph and pin utilities.
#include "dshow/DirectShowUtilities.h"
#include "devenum.h"
#include "win32/strings.h"

#include <cstring>

namespace dshow {

namespace {

DEFINE_GUID(CLSID_AviReaderModule, 0xB9C7DA5C, 0x0ADE, 0x459A, 0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67,
            0x26);

// Every pin in the filter's order, each with a reference, until f answers false.
template <typename F> bool EachPin(IBaseFilter* filter, F&& f) {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return false;
    IPin* pin = nullptr;
    bool more = true;
    while (more && pins->Next(1, &pin, nullptr) == S_OK) {
        more = f(pin);
        pin->Release();
    }
    pins->Release();
    return true;
}

PIN_DIRECTION Direction(IPin* pin) {
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

// Whether a preferred type of the pin satisfies the test (only the first with firstOnly).
template <typename T> bool AnyType(IPin* pin, bool firstOnly, T&& test) {
    IEnumMediaTypes* types = nullptr;
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || !types)
        return false;
    bool found = false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        found = test(*mt);
        DeleteMediaType(mt);
        if (firstOnly)
            break;
    }
    types->Release();
    return found;
}

int Hand(IPin* found, IPin** out) {
    if (out)
        *out = found;
    else if (found)
        found->Release();
    return found ? 0 : 1;
}

} // namespace

WCHAR* AnsiToWide(const char* text) {
    if (!text)
        text = "";
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    auto* out = new (std::nothrow) WCHAR[static_cast<size_t>(n > 0 ? n : 1)];
    if (!out)
        return nullptr;
    out[0] = 0;
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
    return out;
}

char* WideToAnsi(LPCWSTR text) {
    static const WCHAR empty[1] = {0};
    if (!text)
        text = empty;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    auto* out = new (std::nothrow) char[static_cast<size_t>(n > 0 ? n : 1)];
    if (!out)
        return nullptr;
    out[0] = 0;
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, n, nullptr, nullptr);
    return out;
}

int CoTaskStrDup(char** out, const char* text) {
    if (!out || !text)
        return 0;
    const size_t n = std::strlen(text) + 1;
    *out = static_cast<char*>(CoTaskMemAlloc(n));
    if (!*out)
        return 0;
    std::memcpy(*out, text, n);
    return 1;
}

bool IsAviReaderClass(CLSID clsid) {
    return clsid == CLSID_AviReaderModule;
}

HRESULT DumpGraph(IGraphBuilder* graph, const char*, const char*) {
    return graph ? 0 : E_POINTER;
}

HRESULT GetPinCategory(IPin* pin, GUID* category) {
    if (!pin || !category)
        return E_POINTER;
    IKsPropertySet* ks = nullptr;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks))) || !ks)
        return 1;
    GUID value = GUID_NULL;
    DWORD returned = 0;
    const HRESULT hr =
        ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &value, sizeof value, &returned);
    if (SUCCEEDED(hr))
        *category = value;
    ks->Release();
    return hr;
}

int PinOffersSubtype(IPin* pin, REFGUID subtype) {
    return AnyType(pin, false, [&](const AM_MEDIA_TYPE& mt) { return mt.subtype == subtype; }) ? 1 : 0;
}

int PinOffersMajorAndFormat(IPin* pin, REFGUID major, REFGUID format) {
    if (major == GUID_NULL || format == GUID_NULL)
        return 0;
    return AnyType(pin, false,
                   [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major && mt.formattype == format; })
               ? 1
               : 0;
}

HRESULT PinOffersDV(IPin* pin) {
    if (!pin)
        return E_FAIL;
    auto dv = [](const AM_MEDIA_TYPE& mt) {
        const GUID& s = mt.subtype;
        const bool fourccBase = s.Data2 == 0 && s.Data3 == 0x10 && s.Data4[0] == 0x80 && s.Data4[1] == 0 &&
                                s.Data4[2] == 0 && s.Data4[3] == 0xAA && s.Data4[4] == 0 &&
                                s.Data4[5] == 0x38 && s.Data4[6] == 0x9B && s.Data4[7] == 0x71;
        return fourccBase && (s.Data1 == 0x6C737664 || s.Data1 == 0x64737664 || s.Data1 == 0x64687664);
    };
    return AnyType(pin, false, dv) ? S_OK : E_FAIL;
}

HRESULT GetConnectedVideoFormat(IPin* pin, RECT* size, double* frameRate, double* aspect, DWORD* interlace,
                                BITMAPINFOHEADER* header) {
    if (!pin || !size)
        return E_POINTER;
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt)))
        return 0;
    const BITMAPINFOHEADER* bih = nullptr;
    REFERENCE_TIME perFrame = 0;
    const bool first = mt.formattype == FORMAT_MPEGVideo || mt.formattype == FORMAT_VideoInfo;
    const bool second = mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video;
    // A format block too short for its layout is read as no format at all.
    if (first && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        perFrame = vih->AvgTimePerFrame;
    } else if (second && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        perFrame = vih->AvgTimePerFrame;
        if (aspect && vih->dwPictAspectRatioY)
            *aspect = static_cast<double>(vih->dwPictAspectRatioX) / vih->dwPictAspectRatioY;
        if (interlace)
            *interlace = vih->dwInterlaceFlags;
    }
    if (bih) {
        if (frameRate && perFrame > 0)
            *frameRate = 10000000.0 / static_cast<double>(perFrame);
        size->right = bih->biWidth;
        size->bottom = bih->biHeight;
        if (header)
            std::memcpy(header, bih, sizeof(BITMAPINFOHEADER));
    }
    FreeMediaType(mt);
    return 0;
}

int FindOutputPin(IBaseFilter* filter, IPin** pin) {
    if (!filter)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        if (Direction(p) != PINDIR_OUTPUT)
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindPinByName(IBaseFilter* filter, IPin** pin, LPCWSTR name) {
    if (!filter || !name)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        PIN_INFO info{};
        if (FAILED(p->QueryPinInfo(&info)))
            return true;
        if (info.pFilter)
            info.pFilter->Release();
        std::u16string a(info.achName), b(name);
        if (a != b)
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin) {
    if (!filter)
        return 1;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        if (!AnyType(p, true, [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major; }))
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindAudioPin(IBaseFilter* filter, IPin** pin) {
    return FindPinByMajorType(filter, MEDIATYPE_Audio, pin);
}

int FindOutputPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin, BOOL unconnectedOnly) {
    if (!filter)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        if (Direction(p) != PINDIR_OUTPUT || (unconnectedOnly && IsPinConnected(p)) ||
            !AnyType(p, true, [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major; }))
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindAudioOutputPin(IBaseFilter* filter, IPin** pin, BOOL unconnectedOnly) {
    return FindOutputPinByMajorType(filter, MEDIATYPE_Audio, pin, unconnectedOnly);
}

HRESULT DisconnectPinPair(IGraphBuilder* graph, IPin* pin) {
    if (!pin)
        return E_POINTER;
    IPin* peer = nullptr;
    HRESULT hr = pin->ConnectedTo(&peer);
    if (FAILED(hr) || !peer)
        return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    hr = graph ? graph->Disconnect(peer) : peer->Disconnect();
    if (SUCCEEDED(hr))
        hr = graph ? graph->Disconnect(pin) : pin->Disconnect();
    peer->Release();
    return hr;
}

HRESULT RemoveAllFilters(IGraphBuilder* graph) {
    if (!graph)
        return E_POINTER;
    for (;;) {
        IEnumFilters* filters = nullptr;
        if (FAILED(graph->EnumFilters(&filters)) || !filters)
            break;
        IBaseFilter* f = nullptr;
        const bool any = filters->Next(1, &f, nullptr) == S_OK;
        filters->Release();
        if (!any)
            break;
        const HRESULT hr = RemoveFilterFromGraph(graph, f);
        f->Release();
        if (FAILED(hr))
            break;
    }
    return 0;
}

HRESULT RemoveUnconnectedFilters(IGraphBuilder* graph, int* removed) {
    if (!graph)
        return E_POINTER;
    if (removed)
        *removed = 0;
    for (bool again = true; again;) {
        again = false;
        IEnumFilters* filters = nullptr;
        if (FAILED(graph->EnumFilters(&filters)) || !filters)
            break;
        IBaseFilter* f = nullptr;
        while (!again && filters->Next(1, &f, nullptr) == S_OK) {
            bool connected = false;
            EachPin(f, [&](IPin* p) {
                connected = IsPinConnected(p);
                return !connected;
            });
            if (!connected && SUCCEEDED(RemoveFilterFromGraph(graph, f))) {
                if (removed)
                    ++*removed;
                again = true;
            }
            f->Release();
        }
        filters->Release();
    }
    return 0;
}

HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs) {
    if (!filter)
        return E_POINTER;
    EachPin(filter, [&](IPin* p) {
        int* counter = Direction(p) == PINDIR_INPUT ? inputs : outputs;
        if (counter)
            ++*counter;
        return true;
    });
    return 0;
}

HRESULT CountConnectedPins(IBaseFilter* filter, int* inputs, int* outputs) {
    if (!filter)
        return E_POINTER;
    EachPin(filter, [&](IPin* p) {
        int* counter = Direction(p) == PINDIR_INPUT ? inputs : outputs;
        if (counter && IsPinConnected(p))
            ++*counter;
        return true;
    });
    return 0;
}

HRESULT SetGraphSyncSource(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return E_POINTER;
    IReferenceClock* clock = nullptr;
    IMediaFilter* media = nullptr;
    HRESULT hr = E_POINTER;
    if (SUCCEEDED(filter->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock))) && clock &&
        SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&media))) && media)
        hr = media->SetSyncSource(clock);
    if (clock)
        clock->Release();
    if (media)
        media->Release();
    return hr;
}

} // namespace dshow
