// The capture engine's capture graph builders: thin wrappers over the platform's that forward the
// standard operations and add rendering a stream into a filter-graph display mode, so that a
// capture preview runs through the same modes as playback.
#pragma once

#include "video/VideoModeInterfaces.h"

#include <dshow.h>

#include <atomic>

DEFINE_GUID(IID_IWoxCaptureGraphBuilder, 0x401793DD, 0x4D35, 0x48EF, 0x8D, 0x5B, 0xE9, 0x78, 0x42, 0x80, 0x49,
            0x60);
DEFINE_GUID(IID_IWoxCaptureGraphBuilder2, 0xF022C9E1, 0x2C90, 0x47E0, 0x8E, 0x02, 0x03, 0x74, 0x9F, 0xA1,
            0x87, 0xC6);

struct IWoxCaptureGraphBuilder : public ICaptureGraphBuilder {
    // Makes the inner builder (a new one in place of any held); the creation's result.
    STDMETHOD(Init)() PURE;
    // The stream into the mode's input filter, else into its renderer filter.
    STDMETHOD(RenderStreamToVideoMode)
    (const GUID* category, IUnknown* source, IBaseFilter* compressor, IUnknown* mode) PURE;
    // Lets go of the inner builder; E_FAIL when there was none.
    STDMETHOD(Reset)() PURE;

protected:
    ~IWoxCaptureGraphBuilder() = default;
};

struct IWoxCaptureGraphBuilder2 : public ICaptureGraphBuilder2 {
    STDMETHOD(RenderStreamToVideoMode)
    (const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor, IUnknown* mode) PURE;

protected:
    ~IWoxCaptureGraphBuilder2() = default;
};

class CWoxCaptureGraphBuilder : public IWoxCaptureGraphBuilder {
public:
    CWoxCaptureGraphBuilder() = default;
    CWoxCaptureGraphBuilder(const CWoxCaptureGraphBuilder&) = delete;
    CWoxCaptureGraphBuilder& operator=(const CWoxCaptureGraphBuilder&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP SetFiltergraph(IGraphBuilder* graph) override;
    STDMETHODIMP GetFiltergraph(IGraphBuilder** graph) override;
    STDMETHODIMP SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                   IFileSinkFilter** sink) override;
    STDMETHODIMP FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid,
                               void** object) override;
    STDMETHODIMP RenderStream(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                              IBaseFilter* renderer) override;
    STDMETHODIMP ControlStream(const GUID* category, IBaseFilter* filter, REFERENCE_TIME* start,
                               REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) override;
    STDMETHODIMP AllocCapFile(LPCOLESTR file, DWORDLONG size) override;
    STDMETHODIMP CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                                 IAMCopyCaptureFileProgress* callback) override;

    STDMETHODIMP Init() override;
    STDMETHODIMP RenderStreamToVideoMode(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                                         IUnknown* mode) override;
    STDMETHODIMP Reset() override;

protected:
    virtual ~CWoxCaptureGraphBuilder() { Reset(); }
    virtual REFCLSID BuilderClass() const { return CLSID_CaptureGraphBuilder; }

    ICaptureGraphBuilder* m_inner = nullptr;

private:
    std::atomic<LONG> m_refs{1};
};

class CWoxCaptureGraphBuilder2 final : public CWoxCaptureGraphBuilder, public IWoxCaptureGraphBuilder2 {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxCaptureGraphBuilder::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxCaptureGraphBuilder::Release(); }

    // ICaptureGraphBuilder2, each through the inner builder's own second interface.
    STDMETHODIMP SetFiltergraph(IGraphBuilder* graph) override {
        return CWoxCaptureGraphBuilder::SetFiltergraph(graph);
    }
    STDMETHODIMP GetFiltergraph(IGraphBuilder** graph) override {
        return CWoxCaptureGraphBuilder::GetFiltergraph(graph);
    }
    STDMETHODIMP SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                   IFileSinkFilter** sink) override {
        return CWoxCaptureGraphBuilder::SetOutputFileName(type, file, multiplexer, sink);
    }
    STDMETHODIMP FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid,
                               void** object) override;
    STDMETHODIMP RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                              IBaseFilter* compressor, IBaseFilter* renderer) override;
    STDMETHODIMP ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter,
                               REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie,
                               WORD stopCookie) override;
    STDMETHODIMP AllocCapFile(LPCOLESTR file, DWORDLONG size) override {
        return CWoxCaptureGraphBuilder::AllocCapFile(file, size);
    }
    STDMETHODIMP CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                                 IAMCopyCaptureFileProgress* callback) override {
        return CWoxCaptureGraphBuilder::CopyCaptureFile(oldFile, newFile, allowEscAbort, callback);
    }
    STDMETHODIMP FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                         BOOL unconnected, int index, IPin** pin) override;
    STDMETHODIMP RenderStreamToVideoMode(const GUID* category, const GUID* type, IUnknown* source,
                                         IBaseFilter* compressor, IUnknown* mode) override;
    using CWoxCaptureGraphBuilder::ControlStream;
    using CWoxCaptureGraphBuilder::FindInterface;
    using CWoxCaptureGraphBuilder::RenderStream;
    using CWoxCaptureGraphBuilder::RenderStreamToVideoMode;

protected:
    REFCLSID BuilderClass() const override { return CLSID_CaptureGraphBuilder2; }
};

// A builder of the first kind, or with builder2 of the second (both outs with a reference each);
// E_POINTER without the first out, else Init's result.
HRESULT CreateCaptureGraphBuilder(IWoxCaptureGraphBuilder** builder, IWoxCaptureGraphBuilder2** builder2);
