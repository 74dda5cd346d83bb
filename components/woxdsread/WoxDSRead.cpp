// "woxdsread.dll": the MPEG import module that reads through the filter graph: the file source,
// the codec kit's MPEG demultiplexer, the graph's decoder and the frame-delivering renderer, all
// from "RegModule" beside this module. It delivers RGB24 or YUY2 pictures as the renderer has
// them; it offers no hardware frame getter.
#include "Formate/import/ImportInterfaces.h"
#include <com/comutil.h>

#include <dshow.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/FrameAccess.h>
#include <dshow/GraphFrameReader.h>
#include <dshow/graph.h>
#include <com/classfactory.h>
#include <objbase.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

const CLSID kMpegDemux = {0x136DCBF5, 0x3874, 0x4B70, {0xAE, 0x3E, 0x15, 0x99, 0x7D, 0x63, 0x34, 0xF7}};
// Extensions without dots, parted by '|'. GetModuleInfo hands out a copy of this list as the
// include list.
const char* const kExtensions = "MPG|MPEG|MPE|M1V|M2V|MPV|VOB|TS|M2T|M2TS|MTS";
IUnknown* g_host = nullptr;

// The folder this module was loaded from: the codec kit's filters lie beside it.
std::string ModuleFolder() {
    Dl_info info{};
    // Looking up this function's own address finds the module that holds it, whatever program
    // loaded it. Without a usable path the current folder stands in.
    if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname)
        return ".";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // "/opt/kit/woxdsread.dll" gives "/opt/kit", and a bare file name gives ".". Callers append
    // "/" and the filter's file name, so the result must not end in a slash.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Copies the text with its terminator into COM task memory, so that the receiver can free it with
// CoTaskMemFree. Null when the allocation fails, which GetModuleInfo turns into E_OUTOFMEMORY.
char* TaskCopy(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(CoTaskMemAlloc(n));
    if (out)
        std::memcpy(out, text, n);
    return out;
}

// A reader is closed, open or running. InitVideoStream opens it, BeginFrameRead sets it running,
// and GetVideoFrame works only then; EndFrameRead goes back to open, so reading can begin again
// without a new graph. The one mutex guards all of this state, and the public stream methods take
// it before they look at the state.
class CDSMpegReader final : public IWOXVideoStream, public IWOXVideoImportPlugIn {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both bases lead to IUnknown, so one has to be picked. It must stay the same one, since
        // COM compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IWOXVideoImportPlugIn)
            *object = static_cast<IWOXVideoImportPlugIn*>(this);
        else if (riid == IID_IWOXVideoStream)
            *object = static_cast<IWOXVideoStream*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete. The atomic
        // decrement lets just one caller see zero.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // Answers by trying: S_OK when the demultiplexer connects to the file's source, S_FALSE for
    // any failure on the way, a filter that can't be created included. The graph is held in
    // locals, so a stream that is already open keeps its own.
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override {
        if (!path)
            return E_POINTER;
        if (reserved)
            *reserved = 0;
        if (importType)
            *importType = 0;
        std::lock_guard<std::mutex> lock(m_lock);
        // A graph of its own up to the demultiplexer: whether it takes the file.
        IGraphBuilder* graph = nullptr;
        IBaseFilter *source = nullptr, *demux = nullptr;
        HRESULT hr = BuildFront(path, &graph, &source, &demux);
        // Released whatever the result, as BuildFront leaves the objects it had made in these
        // pointers even when a later step failed.
        SafeRelease(demux);
        SafeRelease(source);
        SafeRelease(graph);
        return SUCCEEDED(hr) ? S_OK : S_FALSE;
    }

    // Builds the whole graph and leaves it open but not yet running. The earlier stream is closed
    // first, so it is gone even when the new file fails. Each step runs only if those before it
    // succeeded, and the first error falls through to the single cleanup below.
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t) override {
        if (!path)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        Close();
        HRESULT hr = BuildFront(path, &m_graph, &m_source, &m_demux);
        if (SUCCEEDED(hr))
            hr = dshow::CreateFilterFromModule((ModuleFolder() + "/qzvrend2.ax").c_str(),
                                               CLSID_FrameDeliveringRenderer, &m_renderer);
        if (SUCCEEDED(hr))
            hr = m_graph->AddFilter(m_renderer, reinterpret_cast<LPCWSTR>(u"Video Renderer"));
        IRendererFrameAccess* access = nullptr;
        if (SUCCEEDED(hr))
            hr = m_renderer->QueryInterface(IID_IRendererFrameAccess, reinterpret_cast<void**>(&access));
        // Any subtype but YUY2 gets RGB24 instead of an error.
        const GUID wanted = subtype == MEDIASUBTYPE_YUY2 ? MEDIASUBTYPE_YUY2 : MEDIASUBTYPE_RGB24;
        // The request has to come before the pins are connected, because the connection settles
        // the picture format.
        if (SUCCEEDED(hr))
            hr = access->SetRequestedSubtype(&wanted);
        // The demultiplexer's pictures reach the renderer through the graph's decoder.
        if (SUCCEEDED(hr))
            hr = dshow::RenderPinOfType(m_graph, m_demux, MEDIATYPE_Video, m_renderer);
        // Start and stop come back in 100-nanosecond units. The 25.0 is provisional: the true rate
        // is known only from the connected pin and is set further down.
        if (SUCCEEDED(hr))
            hr = m_reader.Attach(m_graph, access, TIME_FORMAT_MEDIA_TIME, 25.0, &m_start, &m_stop);
        SafeRelease(access);
        IPin* input = SUCCEEDED(hr) ? dshow::FindPinOf(m_renderer, PINDIR_INPUT, true) : nullptr;
        dshow::ConnectionVideoFormat format{};
        if (SUCCEEDED(hr))
            hr = input ? dshow::GetConnectionVideoFormat(input, &format) : VFW_E_NOT_CONNECTED;
        if (input)
            input->Release();
        // Close also takes down a half-built graph, so a failed open leaves the reader closed.
        if (FAILED(hr)) {
            Close();
            return hr;
        }
        m_width = format.header.biWidth;
        // A negative height in the bitmap header marks a top-down picture: -576 is reported as 576
        // lines.
        m_height = std::abs(format.header.biHeight);
        m_rate = format.frameRate > 0 ? format.frameRate : 25.0;
        m_aspect = format.aspectRatio;
        // 0 for progressive pictures, 1 for interlaced with field 1 first, 2 for interlaced
        // otherwise.
        m_fieldOrder = !(format.interlaceFlags & AMINTERLACE_IsInterlaced) ? 0
                       : (format.interlaceFlags & AMINTERLACE_Field1First) ? 1
                                                                           : 2;
        m_reader.SetFrameRate(m_rate);
        m_open = true;
        return S_OK;
    }
    STDMETHODIMP CloseVideoStream() override {
        std::lock_guard<std::mutex> lock(m_lock);
        Close();
        return S_OK;
    }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        if (!info)
            return E_POINTER;
        // The caller must fill in the size before the call; it is checked here, not set.
        if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_open)
            return OLE_E_ADVF;
        // Clears all but the first four bytes, so that fields not set below read as zero.
        std::memset(reinterpret_cast<uint8_t*>(info) + 4, 0, sizeof *info - 4);
        info->vsi_ValidMask =
            VSI_VALID_SOURCE | VSI_VALID_FRAME_RATE | VSI_VALID_FIELD_ORDER | VSI_VALID_TARGET;
        // An aspect ratio of zero means none is known, and its valid bit then stays unset.
        if (m_aspect > 0) {
            info->vsi_ValidMask |= VSI_VALID_ASPECT_RATIO;
            info->vsi_AspectRatio = m_aspect;
        }
        info->vsi_Source = RECT{0, 0, m_width, m_height};
        info->vsi_Target = info->vsi_Source;
        info->vsi_FrameRate = m_rate;
        info->vsi_FieldOrder = uint32_t(m_fieldOrder);
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_open)
            return OLE_E_ADVF;
        // Begins are not counted: a second one changes nothing, and a single EndFrameRead stops
        // the reading.
        if (m_running)
            return S_OK;
        const HRESULT hr = m_reader.Run();
        m_running = hr == S_OK;
        return hr;
    }
    STDMETHODIMP EndFrameRead() override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running)
            return OLE_E_ADVF;
        m_reader.Stop();
        m_running = false;
        return S_OK;
    }
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t, uint32_t flags) override {
        if (!position || !frame)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running)
            return OLE_E_ADVF;
        if (unit != WOX_UNIT_MILLISECONDS)
            return WOX_E_UNSUPPORTED_UNIT;
        // Only these two flags reach the reader; other bits are dropped.
        return m_reader.GetFrame(position, duration, frame, flags & (GFR_CURRENT | GFR_SEQUENTIAL), true);
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_open ? S_OK : OLE_E_ADVF;
    }
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override {
        if (!time)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_open)
            return OLE_E_ADVF;
        if (unit != WOX_UNIT_MILLISECONDS)
            return WOX_E_UNSUPPORTED_UNIT;
        // 10000 units of 100 nanoseconds make a millisecond: 405000 becomes 40, the rest cut off.
        if (kind == WOX_STREAM_TIME_START)
            *time = m_start / 10000;
        else if (kind == WOX_STREAM_TIME_END)
            *time = m_stop / 10000;
        else
            return E_INVALIDARG;
        return S_OK;
    }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override {
        if (!info)
            return E_POINTER;
        info->imi_Size = IMPORT_MODULE_INFO_SIZE;
        info->imi_ModuleId = CLSID_WOXDSReader;
        info->imi_KindFlags = IMI_KIND_INCLUDE_LIST;
        info->imi_ExcludeExtensions = nullptr;
        // Both strings are new allocations that pass to the caller.
        info->imi_IncludeExtensions = TaskCopy(kExtensions);
        info->imi_Name = TaskCopy("DirectShow MPEG Import");
        return info->imi_IncludeExtensions && info->imi_Name ? S_OK : E_OUTOFMEMORY;
    }

    // How often the graph was positioned since the stream was opened.
    int64_t PositionCount() const { return m_reader.PositionCount(); }

private:
    // Private, so that a reader can end only through Release.
    ~CDSMpegReader() {
        std::lock_guard<std::mutex> lock(m_lock);
        Close();
    }

    // Makes the graph, the file source and the demultiplexer and connects them, for CheckFile and
    // InitVideoStream alike. The pointers must come in null: steps that are not reached leave them
    // untouched, and the caller releases whatever was made, on failure too.
    static HRESULT BuildFront(const char* path, IGraphBuilder** graph, IBaseFilter** source,
                              IBaseFilter** demux) {
        dshow::RegisterGraphClasses();
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(graph));
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(source));
        if (SUCCEEDED(hr))
            hr = (*graph)->AddFilter(*source, reinterpret_cast<LPCWSTR>(u"AsyncReader"));
        IFileSourceFilter* load = nullptr;
        if (SUCCEEDED(hr))
            hr = (*source)->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        if (SUCCEEDED(hr)) {
            // Held in a named variable so that the text outlives the Load call.
            const std::u16string wide = WideFromUtf8(path);
            hr = load->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr);
            load->Release();
        }
        if (SUCCEEDED(hr))
            hr = dshow::CreateFilterFromModule((ModuleFolder() + "/ckmpgdmx.ax").c_str(), kMpegDemux, demux);
        if (SUCCEEDED(hr))
            hr = (*graph)->AddFilter(*demux, reinterpret_cast<LPCWSTR>(u"MPEG Demultiplexer"));
        if (SUCCEEDED(hr))
            hr = dshow::ConnectFilters(*graph, *source, *demux);
        return hr;
    }

    // The caller must hold m_lock. The mutex is not recursive, so methods inside the lock call
    // this and not CloseVideoStream. It may run on a reader that is closed or only partly built.
    void Close() {
        if (m_running)
            m_reader.Stop();
        // The reader lets go before the filters and the graph it was attached to are released.
        m_reader.Reset();
        SafeRelease(m_renderer);
        SafeRelease(m_demux);
        SafeRelease(m_source);
        SafeRelease(m_graph);
        m_open = m_running = false;
        m_width = m_height = 0;
        m_rate = 25.0;
        m_aspect = 0;
        m_fieldOrder = 0;
        m_start = m_stop = 0;
    }

    // Starts at zero, so the creator has to take the first reference.
    std::atomic<ULONG> m_refs{0};
    std::mutex m_lock;
    IGraphBuilder* m_graph = nullptr;
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_demux = nullptr;
    IBaseFilter* m_renderer = nullptr;
    dshow::GraphFrameReader m_reader;
    bool m_open = false;
    bool m_running = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_rate = 25.0;
    double m_aspect = 0;
    int m_fieldOrder = 0;
    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;
};

} // namespace

#define WOXDSREAD_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXDSREAD_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXDSREAD_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetSimpleClassObject(clsid, CLSID_WOXDSReader, iid, object,
                                [] { return NewReferencedObject<CDSMpegReader>(); });
}
