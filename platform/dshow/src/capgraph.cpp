// The capture graph builder over the filter graph manager: a source's output rendered through an
// optional compressor into a given filter (or whatever the graph picks), and interfaces and pins
// found around a filter. Capture files are not made here: those operations answer E_NOTIMPL.
#include "dshow/DirectShowUtilities.h"
#include "dshow/streams.h"

#include <set>
#include <vector>

namespace dshow {

namespace {

// Only the preview stream (or any, with no category) is rendered: there are no capture files.
bool CategoryServed(const GUID* category) {
    return !category || *category == GUID_NULL || *category == PIN_CATEGORY_PREVIEW ||
           *category == PIN_CATEGORY_CAPTURE;
}

class CCaptureGraphBuilder final : public CUnknown,
                                   public ICaptureGraphBuilder,
                                   public ICaptureGraphBuilder2 {
public:
    CCaptureGraphBuilder() : CUnknown("CCaptureGraphBuilder", nullptr) {}
    ~CCaptureGraphBuilder() override {
        if (m_graph)
            m_graph->Release();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_ICaptureGraphBuilder)
            return GetInterface(static_cast<ICaptureGraphBuilder*>(this), object);
        if (riid == IID_ICaptureGraphBuilder2)
            return GetInterface(static_cast<ICaptureGraphBuilder2*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    STDMETHODIMP SetFiltergraph(IGraphBuilder* graph) override {
        if (!graph)
            return E_POINTER;
        if (m_graph)
            return E_UNEXPECTED; // a builder serves one graph
        graph->AddRef();
        m_graph = graph;
        return S_OK;
    }
    STDMETHODIMP GetFiltergraph(IGraphBuilder** graph) override {
        if (!graph)
            return E_POINTER;
        *graph = m_graph;
        if (!m_graph)
            return E_UNEXPECTED;
        m_graph->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetOutputFileName(const GUID*, LPCOLESTR, IBaseFilter** multiplexer,
                                   IFileSinkFilter** sink) override {
        if (multiplexer)
            *multiplexer = nullptr;
        if (sink)
            *sink = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid,
                               void** object) override {
        return FindInterface(category, nullptr, filter, riid, object);
    }
    STDMETHODIMP RenderStream(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                              IBaseFilter* renderer) override {
        return RenderStream(category, nullptr, source, compressor, renderer);
    }
    STDMETHODIMP ControlStream(const GUID*, IBaseFilter*, REFERENCE_TIME*, REFERENCE_TIME*, WORD,
                               WORD) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP AllocCapFile(LPCOLESTR, DWORDLONG) override { return E_NOTIMPL; }
    STDMETHODIMP CopyCaptureFile(LPOLESTR, LPOLESTR, int, IAMCopyCaptureFileProgress*) override {
        return E_NOTIMPL;
    }

    // The filter's own interface, else one of its pins', else one of the filters downstream and
    // then upstream of it (only upstream or only downstream for the LOOK_ categories).
    STDMETHODIMP FindInterface(const GUID* category, const GUID*, IBaseFilter* filter, REFIID riid,
                               void** object) override {
        if (!filter || !object)
            return E_POINTER;
        *object = nullptr;
        const bool upOnly = category && *category == LOOK_UPSTREAM_ONLY;
        const bool downOnly = category && *category == LOOK_DOWNSTREAM_ONLY;
        std::set<IBaseFilter*> seen;
        for (PIN_DIRECTION way : {PINDIR_OUTPUT, PINDIR_INPUT}) {
            if ((upOnly && way == PINDIR_OUTPUT) || (downOnly && way == PINDIR_INPUT))
                continue;
            if (Search(filter, way, riid, object, seen, 0))
                return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                              IBaseFilter* compressor, IBaseFilter* renderer) override {
        if (!source)
            return E_POINTER;
        if (!m_graph)
            return E_UNEXPECTED;
        if (!CategoryServed(category))
            return E_NOTIMPL;
        IPin* out = nullptr;
        if (FAILED(source->QueryInterface(IID_IPin, reinterpret_cast<void**>(&out))) || !out) {
            HRESULT hr = FindPin(source, PINDIR_OUTPUT, category, type, TRUE, 0, &out);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = S_OK;
        if (compressor) {
            IPin* in = nullptr;
            hr = FindInputPin(compressor, &in, TRUE) == 0 ? m_graph->Connect(out, in) : VFW_E_CANNOT_CONNECT;
            if (in)
                in->Release();
            out->Release();
            out = nullptr;
            if (FAILED(hr))
                return hr;
            if (FindUnconnectedOutputPin(compressor, &out) != 0)
                return VFW_E_CANNOT_CONNECT;
        }
        if (renderer) {
            IPin* in = nullptr;
            hr = FindInputPin(renderer, &in, TRUE) == 0 ? m_graph->Connect(out, in) : VFW_E_CANNOT_CONNECT;
            if (in)
                in->Release();
        } else {
            hr = m_graph->Render(out);
        }
        out->Release();
        return hr;
    }
    STDMETHODIMP ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*, REFERENCE_TIME*, WORD,
                               WORD) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID*, const GUID* type,
                         BOOL unconnected, int index, IPin** pin) override {
        if (!source || !pin)
            return E_POINTER;
        *pin = nullptr;
        IBaseFilter* filter = nullptr;
        if (FAILED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter))) || !filter)
            return E_NOINTERFACE;
        IEnumPins* pins = nullptr;
        HRESULT hr = filter->EnumPins(&pins);
        filter->Release();
        if (FAILED(hr) || !pins)
            return FAILED(hr) ? hr : E_FAIL;
        IPin* p = nullptr;
        ULONG fetched = 0;
        int left = index;
        while (!*pin && pins->Next(1, &p, &fetched) == S_OK && fetched == 1) {
            PIN_DIRECTION dir;
            if (SUCCEEDED(p->QueryDirection(&dir)) && dir == direction &&
                (!unconnected || !IsPinConnected(p)) && PinOffersMajorType(p, type ? *type : GUID_NULL) &&
                left-- == 0) {
                *pin = p;
                break;
            }
            p->Release();
        }
        pins->Release();
        return *pin ? S_OK : E_FAIL;
    }

private:
    bool Search(IBaseFilter* filter, PIN_DIRECTION way, REFIID riid, void** object,
                std::set<IBaseFilter*>& seen, int depth) {
        if (depth > 32 || !seen.insert(filter).second)
            return false;
        if (SUCCEEDED(filter->QueryInterface(riid, object)) && *object)
            return true;
        std::vector<IBaseFilter*> next;
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
            IPin* p = nullptr;
            ULONG fetched = 0;
            while (pins->Next(1, &p, &fetched) == S_OK && fetched == 1) {
                PIN_DIRECTION dir;
                if (!*object && SUCCEEDED(p->QueryInterface(riid, object)) && *object) {
                    p->Release();
                    break;
                }
                IPin* other = nullptr;
                if (SUCCEEDED(p->QueryDirection(&dir)) && dir == way && SUCCEEDED(p->ConnectedTo(&other)) &&
                    other) {
                    PIN_INFO info{};
                    if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter)
                        next.push_back(info.pFilter); // with the reference QueryPinInfo gave
                    other->Release();
                }
                p->Release();
            }
            pins->Release();
        }
        bool found = *object != nullptr;
        for (IBaseFilter* f : next) {
            if (!found)
                found = Search(f, way, riid, object, seen, depth + 1);
            f->Release();
        }
        return found;
    }

    IGraphBuilder* m_graph = nullptr;
};

} // namespace

CUnknown* MakeCaptureGraphBuilder(IUnknown*, const void*, HRESULT*) {
    return new CCaptureGraphBuilder;
}

} // namespace dshow
