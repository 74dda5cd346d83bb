#include "preview/CaptureGraphBuilder.h"

namespace {

// The filter of a mode: its input filter, or its renderer filter.
HRESULT ModeFilter(IUnknown* mode, bool renderer, IBaseFilter** filter) {
    *filter = nullptr;
    IWoxDShowVideoMode* graphMode = nullptr;
    HRESULT hr = mode->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode));
    if (FAILED(hr))
        return hr;
    IUnknown* unknown = nullptr;
    hr = renderer ? graphMode->GetRendererFilter(&unknown) : graphMode->GetInputFilter(&unknown);
    graphMode->Release();
    if (FAILED(hr))
        return hr;
    hr = unknown->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    unknown->Release();
    return hr;
}

// The stream into the mode's input filter, else into its renderer filter (that result).
template <typename Render> HRESULT RenderIntoMode(IUnknown* mode, Render render) {
    IBaseFilter* input = nullptr;
    HRESULT hr = ModeFilter(mode, false, &input);
    if (FAILED(hr) && hr != E_FAIL)
        return hr;
    if (input) {
        hr = render(input);
        input->Release();
        if (SUCCEEDED(hr))
            return hr;
    }
    IBaseFilter* renderer = nullptr;
    hr = ModeFilter(mode, true, &renderer);
    if (FAILED(hr))
        return hr;
    hr = render(renderer);
    renderer->Release();
    return hr;
}

} // namespace

STDMETHODIMP CWoxCaptureGraphBuilder::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxCaptureGraphBuilder) ||
        IsEqualGUID(riid, IID_ICaptureGraphBuilder)) {
        *object = static_cast<IWoxCaptureGraphBuilder*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWoxCaptureGraphBuilder::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

STDMETHODIMP CWoxCaptureGraphBuilder::Init() {
    Reset();
    return CoCreateInstance(BuilderClass(), nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                            IID_ICaptureGraphBuilder, reinterpret_cast<void**>(&m_inner));
}

STDMETHODIMP CWoxCaptureGraphBuilder::Reset() {
    if (!m_inner)
        return E_FAIL;
    m_inner->Release();
    m_inner = nullptr;
    return S_OK;
}

STDMETHODIMP CWoxCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
    return m_inner ? m_inner->SetFiltergraph(graph) : E_FAIL;
}
STDMETHODIMP CWoxCaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph) {
    return m_inner ? m_inner->GetFiltergraph(graph) : E_UNEXPECTED;
}
STDMETHODIMP CWoxCaptureGraphBuilder::SetOutputFileName(const GUID* type, LPCOLESTR file,
                                                        IBaseFilter** multiplexer, IFileSinkFilter** sink) {
    return m_inner ? m_inner->SetOutputFileName(type, file, multiplexer, sink) : E_UNEXPECTED;
}
STDMETHODIMP CWoxCaptureGraphBuilder::FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid,
                                                    void** object) {
    return m_inner ? m_inner->FindInterface(category, filter, riid, object) : E_FAIL;
}
STDMETHODIMP CWoxCaptureGraphBuilder::RenderStream(const GUID* category, IUnknown* source,
                                                   IBaseFilter* compressor, IBaseFilter* renderer) {
    return m_inner ? m_inner->RenderStream(category, source, compressor, renderer) : E_UNEXPECTED;
}
STDMETHODIMP CWoxCaptureGraphBuilder::ControlStream(const GUID* category, IBaseFilter* filter,
                                                    REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                                    WORD startCookie, WORD stopCookie) {
    return m_inner ? m_inner->ControlStream(category, filter, start, stop, startCookie, stopCookie)
                   : E_UNEXPECTED;
}
STDMETHODIMP CWoxCaptureGraphBuilder::AllocCapFile(LPCOLESTR file, DWORDLONG size) {
    return m_inner ? m_inner->AllocCapFile(file, size) : E_UNEXPECTED;
}
STDMETHODIMP CWoxCaptureGraphBuilder::CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                                                      IAMCopyCaptureFileProgress* callback) {
    return m_inner ? m_inner->CopyCaptureFile(oldFile, newFile, allowEscAbort, callback) : E_UNEXPECTED;
}

STDMETHODIMP CWoxCaptureGraphBuilder::RenderStreamToVideoMode(const GUID* category, IUnknown* source,
                                                              IBaseFilter* compressor, IUnknown* mode) {
    if (!mode)
        return E_POINTER;
    if (!m_inner)
        return E_UNEXPECTED;
    return RenderIntoMode(
        mode, [&](IBaseFilter* f) { return m_inner->RenderStream(category, source, compressor, f); });
}

// ---------------------------------------------------------------------------------------------

STDMETHODIMP CWoxCaptureGraphBuilder2::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_ICaptureGraphBuilder2) || IsEqualGUID(riid, IID_IWoxCaptureGraphBuilder2)) {
        *object = static_cast<IWoxCaptureGraphBuilder2*>(this);
        AddRef();
        return S_OK;
    }
    return CWoxCaptureGraphBuilder::QueryInterface(riid, object);
}

namespace {

// The inner builder's second interface for one call, released after it.
template <typename Call> HRESULT WithSecond(ICaptureGraphBuilder* inner, HRESULT missing, Call call) {
    if (!inner)
        return missing;
    ICaptureGraphBuilder2* second = nullptr;
    HRESULT hr = inner->QueryInterface(IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&second));
    if (FAILED(hr))
        return hr;
    hr = call(second);
    second->Release();
    return hr;
}

} // namespace

STDMETHODIMP CWoxCaptureGraphBuilder2::FindInterface(const GUID* category, const GUID* type,
                                                     IBaseFilter* filter, REFIID riid, void** object) {
    return WithSecond(m_inner, E_FAIL, [&](ICaptureGraphBuilder2* b) {
        return b->FindInterface(category, type, filter, riid, object);
    });
}
STDMETHODIMP CWoxCaptureGraphBuilder2::RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                                                    IBaseFilter* compressor, IBaseFilter* renderer) {
    return WithSecond(m_inner, E_UNEXPECTED, [&](ICaptureGraphBuilder2* b) {
        return b->RenderStream(category, type, source, compressor, renderer);
    });
}
STDMETHODIMP CWoxCaptureGraphBuilder2::ControlStream(const GUID* category, const GUID* type,
                                                     IBaseFilter* filter, REFERENCE_TIME* start,
                                                     REFERENCE_TIME* stop, WORD startCookie,
                                                     WORD stopCookie) {
    return WithSecond(m_inner, E_UNEXPECTED, [&](ICaptureGraphBuilder2* b) {
        return b->ControlStream(category, type, filter, start, stop, startCookie, stopCookie);
    });
}
STDMETHODIMP CWoxCaptureGraphBuilder2::FindPin(IUnknown* source, PIN_DIRECTION direction,
                                               const GUID* category, const GUID* type, BOOL unconnected,
                                               int index, IPin** pin) {
    return WithSecond(m_inner, E_UNEXPECTED, [&](ICaptureGraphBuilder2* b) {
        return b->FindPin(source, direction, category, type, unconnected, index, pin);
    });
}
STDMETHODIMP CWoxCaptureGraphBuilder2::RenderStreamToVideoMode(const GUID* category, const GUID* type,
                                                               IUnknown* source, IBaseFilter* compressor,
                                                               IUnknown* mode) {
    if (!mode)
        return E_POINTER;
    if (!m_inner)
        return E_UNEXPECTED;
    return RenderIntoMode(
        mode, [&](IBaseFilter* f) { return RenderStream(category, type, source, compressor, f); });
}

HRESULT CreateCaptureGraphBuilder(IWoxCaptureGraphBuilder** builder, IWoxCaptureGraphBuilder2** builder2) {
    if (!builder)
        return E_POINTER;
    *builder = nullptr;
    if (builder2)
        *builder2 = nullptr;
    CWoxCaptureGraphBuilder* made = builder2 ? new CWoxCaptureGraphBuilder2 : new CWoxCaptureGraphBuilder;
    const HRESULT hr = made->Init();
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *builder = made; // the first reference
    if (builder2)
        static_cast<CWoxCaptureGraphBuilder2*>(made)->QueryInterface(IID_IWoxCaptureGraphBuilder2,
                                                                     reinterpret_cast<void**>(builder2));
    return S_OK;
}
