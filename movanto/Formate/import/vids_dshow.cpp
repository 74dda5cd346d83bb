/*
 * Plays MP4, M2TS and AVI files through a DirectShow graph whose renderer hands single frames back
 * to the caller. CDShowStream holds the graph, the frame reader and the values reported about the
 * stream; CAviDSStream builds the filter chain and converts the delivered frames. Opening sets up
 * source and renderer, lets BuildDecodingGraph connect them and then attaches the frame reader;
 * BeginFrameRead runs it, and only then does GetVideoFrame work. Bit 0x1 of m_state means opened
 * and 0x2 running, and the methods check them before they act. A failed opening takes everything
 * down again through ResetGraph.
 */
#include "Formate/import/vids_dshow.h"

#include "com/comutil.h"
#include "core/TextHelpers.h"

#include "core/ComponentLibrary.h"
#include "core/Logger.h"

#include <dshow/AvFilters.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/MediaProbe.h>
#include <dshow/ModuleParameters.h>
#include <dshow/graph.h>
#include <dshow/vfw.h>
#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The codec kit's filters in "RegModule".
const CLSID CLSID_CodecKitMp4Demux = {
    0x2A55FF12, 0x1657, 0x41D7, {0x9D, 0x2D, 0xA2, 0xCD, 0xC6, 0x97, 0x8F, 0xF2}};
const CLSID CLSID_CodecKitMpegDemux = {
    0x136DCBF5, 0x3874, 0x4B70, {0xAE, 0x3E, 0x15, 0x99, 0x7D, 0x63, 0x34, 0xF7}};
const CLSID CLSID_CodecKitAvcDecoder = {
    0x5A157B06, 0xE2F2, 0x4109, {0x99, 0x4D, 0x49, 0x39, 0x82, 0x07, 0xFF, 0x22}};
const CLSID CLSID_CodecKitMpeg4Decoder = {
    0xFC86AD6C, 0x894A, 0x44E9, {0xA2, 0x83, 0x4B, 0x5A, 0x9D, 0xD6, 0xCA, 0x65}};
// Ids of settings passed to the demultiplexer and the decoder in BuildDecodingGraph. SetParameter
// asks for each id first, so a filter that does not know one is left as it is.
const GUID kDemuxSpan = {0xFE8522C7, 0xE8E6, 0x44A2, {0xB6, 0x1A, 0xDF, 0x72, 0xEC, 0xA6, 0xDB, 0x45}};
const GUID kDemuxFlagA = {0x64B52AAA, 0xC4E5, 0x45BE, {0xAD, 0x97, 0x82, 0xB5, 0xE2, 0x47, 0xFF, 0xCA}};
const GUID kDemuxFlagB = {0x25A0589F, 0xC6AE, 0x40B1, {0x99, 0x8E, 0xFD, 0xF1, 0x45, 0xAC, 0xA5, 0xEC}};
const GUID kDecoderMode = {0x23E71B01, 0xF642, 0x4A66, {0x8C, 0x90, 0x97, 0x49, 0xA5, 0xC0, 0x94, 0xA4}};
// A decoder that connected but asks for a reconnection of its output.
constexpr HRESULT kDecoderConnectedLater = static_cast<HRESULT>(0x80040011L);

// Items are in upper case because UpperExtension brings the file's extension to that form. The
// first two lists also go into the extension list that GetModuleInfo reports.
const char* const kMp4List = "MP4|MPEG4|MPEG-4|M4V|3GP|3G2";
const char* const kM2tsList = "M2TS|MTS";
// Counted among the codec kit's files by IsCodecFirmMediaFile, but BuildDecodingGraph has no
// branch for them and answers VFW_E_UNSUPPORTED_STREAM.
const char* const kAacList = "AAC|M4A";

// Looks for the dot only behind the last slash, so "dir.v1/clip" has no extension. "clip.old.mp4"
// gives "MP4".
std::string UpperExtension(const char* path) {
    if (!path)
        return {};
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    if (!dot)
        return {};
    std::string ext(dot + 1);
    // The cast matters for non-ASCII names: toupper is undefined for negative values other than
    // EOF.
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Whole "|"-separated items only: "MP" is not in "MP4|M4V".
bool InList(const std::string& ext, const char* list) {
    return IsWholeToken(list, ext.c_str());
}

std::string ModulePath(const char* file) {
    return GetComponentFolder() + "/RegModule/" + file;
}

// Makes the filter (from the module file when one is named), adds it and connects the upstream
// filter to it: directly, or from upstream's output of the major type. On failure the filter
// leaves the graph again.
HRESULT AddFilterAndConnect(IGraphBuilder* graph, IBaseFilter* upstream, REFCLSID clsid,
                            const GUID* majorType, IBaseFilter** out, const char* moduleFile,
                            const char16_t* name) {
    *out = nullptr;
    // The reference from the creation goes to the caller through out on success; the graph takes
    // its own when the filter is added. Each failing path therefore has to release this one.
    IBaseFilter* filter = nullptr;
    HRESULT hr = moduleFile ? dshow::CreateFilterFromModule(ModulePath(moduleFile).c_str(), clsid, &filter)
                            : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                               reinterpret_cast<void**>(&filter));
    // A creation that reports success without giving a filter must not pass for success.
    if (FAILED(hr) || !filter)
        return FAILED(hr) ? hr : E_FAIL;
    hr = graph->AddFilter(filter, reinterpret_cast<LPCWSTR>(name));
    if (FAILED(hr)) {
        filter->Release();
        return hr;
    }
    // The major type is needed where upstream has several kinds of output, as a demultiplexer with
    // picture and sound.
    hr = majorType ? dshow::RenderPinOfType(graph, upstream, *majorType, filter)
                   : dshow::ConnectFilters(graph, upstream, filter);
    // This code counts as a failure for FAILED, yet the filter is connected and stays in the
    // graph. Callers can thus get a failed result together with a valid filter, and have to test
    // for the code or for the pointer.
    if (FAILED(hr) && hr != kDecoderConnectedLater) {
        dshow::RemoveFilterFromGraph(graph, filter);
        filter->Release();
        return hr;
    }
    *out = filter;
    return hr;
}

// The size passed on is that of T, so T has to fit the type code, as int16_t does with
// MODPARAM_I2. An unknown id gives S_FALSE, which SUCCEEDED still accepts.
template <typename T> HRESULT SetParameter(IModuleParameters* p, const GUID& id, DWORD type, T value) {
    if (p->IsSupported(&id) != S_OK)
        return S_FALSE;
    return p->SetValue(&id, type, &value, sizeof value);
}

} // namespace

// Goes by the extension alone and never opens the file. AVI is not among these types, so AVI files
// skip the size, rotation and rate steps that are tied to this test.
bool IsCodecFirmMediaFile(const char* path) {
    const std::string ext = UpperExtension(path);
    return InList(ext, kMp4List) || InList(ext, kM2tsList) || InList(ext, kAacList);
}

// Reads the format of a connected pin, the output first and the input second; a renderer has just
// an input. Widths up to 768 count as standard. False without the flag means that no format could
// be read, false with the flag that the picture is wider.
bool IsStandardDefinition(IBaseFilter* filter, uint32_t* flags) {
    if (!filter)
        return false;
    IPin* pin = dshow::FindPinOf(filter, PINDIR_OUTPUT, true);
    if (!pin)
        pin = dshow::FindPinOf(filter, PINDIR_INPUT, true);
    if (!pin)
        return false;
    dshow::ConnectionVideoFormat format{};
    const HRESULT hr = dshow::GetConnectionVideoFormat(pin, &format);
    pin->Release();
    if (FAILED(hr))
        return false;
    if (format.header.biWidth <= 768)
        return true;
    if (flags)
        *flags |= DSR_FLAG_HIGH_DEFINITION;
    return false;
}

// Settles a difference between the container's rate and the one measured on the connection. If
// they agree within 0.01, the file's value stays. Otherwise a measured rate near a table entry
// gives that entry: 59.9 misses 60 by 0.1 but lies within 0.3 of 59.94, so 59.94 comes back. A
// measured rate that matches no entry leaves the file's value.
double SnapFrameRate(double fileRate, double measuredRate) {
    if (std::fabs(fileRate - measuredRate) <= 0.01)
        return fileRate;
    const struct {
        double near;
        double tolerance;
        double rate;
    } standards[] = {{12, 0.01, 12},       {15, 0.01, 15}, {24, 0.01, 25}, {25, 0.01, 25},
                     {29.97, 0.01, 29.97}, {30, 0.01, 30}, {60, 0.01, 60}, {59.94, 0.3, 59.94}};
    // 60 is looked at before the wide window around 59.94, which would otherwise take it too.
    for (const auto& s : standards)
        if (std::fabs(measuredRate - s.near) <= s.tolerance)
            return s.rate;
    return fileRate;
}

// The size code is the divisor of the picture size: 2 for half, 4 for a quarter, 8 for the
// smallest. Other values select full resolution. A filter without the DV decoder interface gives
// an error and is not changed.
HRESULT SetDVDecoderResolution(IBaseFilter* filter, int32_t sizeCode) {
    if (!filter)
        return E_POINTER;
    IIPDVDec* dv = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv));
    if (FAILED(hr) || !dv)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    const int value = sizeCode == 2   ? DVRESOLUTION_HALF
                      : sizeCode == 4 ? DVRESOLUTION_QUARTER
                      : sizeCode == 8 ? DVRESOLUTION_DC
                                      : DVRESOLUTION_FULL;
    hr = dv->put_IPDisplay(value);
    dv->Release();
    return hr;
}

// Gives the decoder's own display value, not the size code that SetDVDecoderResolution takes. Zero
// stands for a null filter, one that is no DV decoder or a failed query.
int32_t GetDVDecoderResolution(IBaseFilter* filter) {
    if (!filter)
        return 0;
    IIPDVDec* dv = nullptr;
    if (FAILED(filter->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv))) || !dv)
        return 0;
    int value = 0;
    if (FAILED(dv->get_IPDisplay(&value)))
        value = 0;
    dv->Release();
    return value;
}

// ---------------------------------------------------------------------------------------------

CDShowStream::CDShowStream() : m_timeFormat(TIME_FORMAT_FRAME) {}

// In a destructor the call cannot reach a derived override, and the qualified name says so. A
// derived class has to clean up its own filters in its own destructor.
CDShowStream::~CDShowStream() {
    CDShowStream::ResetGraph();
}

// Stops a running graph first, then detaches the frame reader, then releases the interfaces it was
// attached to. The values return to their defaults, with -1 for an unknown aspect ratio or
// interlacing. It must work on an empty object, since destroying a CAviDSStream runs it twice.
void CDShowStream::ResetGraph() {
    if (m_control && (m_state & 0x2))
        m_control->Stop();
    m_reader.Reset();
    SafeRelease(m_access);
    SafeRelease(m_control);
    SafeRelease(m_graph);
    m_state = 0;
    m_formatCode = VSI_FORMAT_AVI;
    m_stopPosition = m_startPosition = 0;
    m_frameRate = 25.0;
    m_aspect = -1.0;
    m_width = 320;
    m_height = 240;
    m_timeFormat = TIME_FORMAT_FRAME;
    m_interlace = -1;
    m_infoFlags = 0;
}

STDMETHODIMP CDShowStream::CloseVideoStream() {
    ResetGraph();
    return S_OK;
}

// The caller sets vsi_Size beforehand. Optional fields are marked in the mask only when they are
// known, so a caller has to look there before using them.
STDMETHODIMP CDShowStream::GetStreamInfo(VideoStreamInfo* info) {
    if (!info)
        return E_POINTER;
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
        return E_INVALIDARG;
    // The two masks differ in bit 0x200, which is set exactly when the aspect ratio is filled in.
    info->vsi_ValidMask = m_aspect > 0 ? 0x60F : 0x40F;
    if (m_aspect > 0)
        info->vsi_AspectRatio = m_aspect;
    // Zero is a known answer, not interlaced; only -1 leaves the field order unmarked.
    if (m_interlace >= 0) {
        info->vsi_ValidMask |= VSI_VALID_FIELD_ORDER;
        info->vsi_FieldOrder = uint32_t(m_interlace);
    }
    info->vsi_FormatCode = m_formatCode;
    info->vsi_Flags = m_infoFlags;
    info->vsi_FrameRate = m_frameRate;
    info->vsi_Source = RECT{0, 0, m_width, m_height};
    info->vsi_Target = info->vsi_Source;
    return S_OK;
}

// A second call while running succeeds without starting again. The reading bit is set for S_OK
// alone, so GetVideoFrame keeps refusing after any other result.
STDMETHODIMP CDShowStream::BeginFrameRead(uint32_t, uint32_t, uint32_t) {
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    if (m_state & 0x2)
        return S_OK;
    const HRESULT hr = m_reader.Run();
    if (hr == S_OK)
        m_state |= 0x2;
    return hr;
}

STDMETHODIMP CDShowStream::EndFrameRead() {
    if (!(m_state & 0x2))
        return OLE_E_ADVF;
    m_reader.Stop();
    m_state &= ~0x2u;
    return S_OK;
}

STDMETHODIMP CDShowStream::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    if (!time)
        return E_POINTER;
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    // Positions are held in units of 100 nanoseconds: 50000000 / 10000 = 5000 ms. An unknown kind
    // leaves time as it was.
    if (kind == WOX_STREAM_TIME_START)
        *time = m_startPosition / 10000;
    else if (kind == WOX_STREAM_TIME_END)
        *time = m_stopPosition / 10000;
    else
        return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CDShowStream::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                         BITMAPINFOHEADER** frame, uint32_t, uint32_t flags) {
    if (!position || !frame)
        return E_POINTER;
    if (!(m_state & 0x2))
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    if (!m_reader.Attached())
        return E_FAIL;
    // Only these two flags reach the frame reader; others, such as DSR_READ_AS_DELIVERED, are
    // dealt with by the derived class.
    return m_reader.GetFrame(position, duration, frame, flags & (GFR_CURRENT | GFR_SEQUENTIAL),
                             m_formatCode != 8);
}

// ---------------------------------------------------------------------------------------------

CAviDSStream::CAviDSStream() = default;

CAviDSStream::~CAviDSStream() {
    CAviDSStream::ResetGraph();
}

// The graph is stopped before its filters are released. The base part comes after that, because it
// clears m_state and m_control, which the test at the top needs.
void CAviDSStream::ResetGraph() {
    if (m_control && (m_state & 0x2))
        m_control->Stop();
    SafeRelease(m_decoder);
    SafeRelease(m_demux);
    SafeRelease(m_renderer);
    SafeRelease(m_source);
    CDShowStream::ResetGraph();
    m_fieldMode = false;
    m_openFlags = 0;
    m_output = BITMAPINFOHEADER{};
    m_yuy2Output = BITMAPINFOHEADER{};
    m_fileRate = 0.0;
}

// MP4 and M2TS files are accepted by extension, without opening them. Other files have to open as
// AVI and then connect to the AVI splitter in a trial graph. On the way m_fileRate is set from the
// video stream found last among the first three, which InitVideoStream makes use of.
STDMETHODIMP CAviDSStream::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    if (!path)
        return E_POINTER;
    const std::string ext = UpperExtension(path);
    if (InList(ext, kMp4List) || InList(ext, kM2tsList))
        return S_OK;
    PAVIFILE file = nullptr;
    if (FAILED(AVIFileOpenA(&file, path, OF_READ, nullptr)) || !file)
        return S_FALSE;
    for (LONG i = 0; i < 3; ++i) {
        PAVISTREAM stream = nullptr;
        if (FAILED(AVIFileGetStream(file, &stream, 0, i)) || !stream)
            break;
        AVISTREAMINFOA info{};
        // The scale is tested first because it is the divisor; 30000 / 1001 gives 29.97.
        if (SUCCEEDED(AVIStreamInfoA(stream, &info, sizeof info)) && info.fccType == streamtypeVIDEO &&
            info.dwScale > 0)
            m_fileRate = double(info.dwRate) / double(info.dwScale);
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    if (reserved)
        *reserved = 0;
    if (importType)
        *importType = 0;
    // Whether the AVI splitter takes the file, in a graph of its own.
    dshow::RegisterGraphClasses();
    // The trial graph lives in local variables, so a graph this reader has already built is not
    // disturbed. Each step runs only while the ones before it succeeded.
    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* splitter = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&source));
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(source, reinterpret_cast<LPCWSTR>(u"AsyncReader"));
    IFileSourceFilter* load = nullptr;
    if (SUCCEEDED(hr))
        hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    if (SUCCEEDED(hr)) {
        // Kept in a named variable because Load gets a pointer into it, which has to stay valid
        // during the call.
        const std::u16string wide = WideFromUtf8(path);
        hr = load->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr);
        load->Release();
    }
    // This connection is the real test, and its result is what the method returns: a file the
    // splitter refuses gives an error code, not S_FALSE.
    if (SUCCEEDED(hr))
        hr = AddFilterAndConnect(graph, source, CLSID_AviSplitter, nullptr, &splitter, nullptr,
                                 u"AVI Splitter");
    SafeRelease(splitter);
    SafeRelease(source);
    SafeRelease(graph);
    return hr;
}

// Connects source, demultiplexer, decoder and renderer for the codec kit's containers; for AVI the
// splitter's video output is rendered to the renderer. On failure, filters made so far stay in the
// members and the graph, so the caller has to run ResetGraph.
HRESULT CAviDSStream::BuildDecodingGraph(const char* path, IBaseFilter* source, IBaseFilter* renderer) {
    const std::string ext = UpperExtension(path);
    HRESULT hr = E_FAIL;
    if (InList(ext, kMp4List) || InList(ext, kM2tsList)) {
        hr = AddFilterAndConnect(m_graph, source, CLSID_CodecKitMp4Demux, nullptr, &m_demux, "ckmp4demux.ax",
                                 u"MP4 Demultiplexer");
        // The second demultiplexer is tried only when the first cannot connect; the failed one has
        // already been taken out of the graph.
        if (FAILED(hr))
            hr = AddFilterAndConnect(m_graph, source, CLSID_CodecKitMpegDemux, nullptr, &m_demux,
                                     "ckmpgdmx.ax", u"MPEG Demultiplexer");
        if (FAILED(hr)) {
            TraceLog("vids_dshow reader using failed.\n");
            return hr;
        }
        // The demultiplexer is set up before a decoder is connected to it. A filter without this
        // interface runs with its own settings.
        IModuleParameters* params = nullptr;
        if (SUCCEEDED(m_demux->QueryInterface(IID_IModuleParameters, reinterpret_cast<void**>(&params))) &&
            params) {
            SetParameter<int32_t>(params, kDemuxSpan, MODPARAM_I4, 20000000);
            SetParameter<int16_t>(params, kDemuxFlagA, MODPARAM_I2, 1);
            SetParameter<int16_t>(params, kDemuxFlagB, MODPARAM_I2, 0);
            params->CommitSettings();
            params->Release();
        }
        // The container's own rate, before any decoder speaks.
        if (IPin* out = dshow::FindPinOf(m_demux, PINDIR_OUTPUT, false)) {
            AM_MEDIA_TYPE mt{};
            IEnumMediaTypes* types = nullptr;
            if (SUCCEEDED(out->EnumMediaTypes(&types)) && types) {
                AM_MEDIA_TYPE* first = nullptr;
                ULONG fetched = 0;
                if (types->Next(1, &first, &fetched) == S_OK && fetched == 1) {
                    // Both the format type and the block size are checked before the cast, since
                    // the block comes from the filter and may be of another kind.
                    if (first->formattype == FORMAT_VideoInfo2 &&
                        first->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
                        const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(first->pbFormat);
                        // The time per frame is in units of 100 nanoseconds: 400000 gives 1e7 /
                        // 400000 = 25 fps. Zero means unknown and must not become a divisor.
                        if (v->AvgTimePerFrame > 0)
                            m_fileRate = 1e7 / double(v->AvgTimePerFrame);
                    }
                    // Next hands over ownership of the media type; this frees the struct together
                    // with its format block.
                    DeleteMediaType(first);
                }
                types->Release();
            }
            (void)mt;
            out->Release();
        }
        hr = AddFilterAndConnect(m_graph, m_demux, CLSID_CodecKitAvcDecoder, &MEDIATYPE_Video, &m_decoder,
                                 "ckstdavcvd.ax", u"AVC Video Decoder");
        // The second test is needed because the code for a later connection counts as a failure.
        // Without it, a decoder that is already connected would be joined by the MPEG-4 one.
        if (SUCCEEDED(hr) || hr == kDecoderConnectedLater) {
            if (InList(ext, kM2tsList))
                m_infoFlags |= DSR_FLAG_AVCHD;
        } else
            hr = AddFilterAndConnect(m_graph, m_demux, CLSID_CodecKitMpeg4Decoder, &MEDIATYPE_Video,
                                     &m_decoder, "ckm4vd.ax", u"MPEG-4 Video Decoder");
        // Null here means that neither decoder connected; hr then still holds the failure of the
        // second attempt and is handled below.
        if (m_decoder) {
            IModuleParameters* params = nullptr;
            if (SUCCEEDED(
                    m_decoder->QueryInterface(IID_IModuleParameters, reinterpret_cast<void**>(&params))) &&
                params) {
                // Set before the decoder's output is connected to the renderer.
                SetParameter<uint32_t>(params, kDecoderMode, MODPARAM_UI4, 2u);
                params->CommitSettings();
                params->Release();
            }
            // This result replaces the one from adding the decoder, so a decoder that asked for a
            // later connection is judged by whether its output connects.
            hr = dshow::ConnectFilters(m_graph, m_decoder, renderer);
            if (SUCCEEDED(hr))
                m_infoFlags |= DSR_FLAG_CODEC_KIT_DECODER;
        }
    } else if (ext == "AVI") {
        hr = AddFilterAndConnect(m_graph, source, CLSID_AviSplitter, nullptr, &m_demux, nullptr,
                                 u"AVI Splitter");
        if (FAILED(hr)) {
            TraceLog("vids_dshow reader using failed.\n");
            return hr;
        }
        hr = dshow::RenderPinOfType(m_graph, m_demux, MEDIATYPE_Video, renderer);
    } else
        hr = VFW_E_UNSUPPORTED_STREAM;
    if (FAILED(hr)) {
        TraceLog("vids_dshow reader using failed.\n");
        return hr;
    }
    if (IsCodecFirmMediaFile(path)) {
        // The width is read where the pictures arrive, at the renderer's input. A file 1920 pixels
        // wide fails here and leaves DSR_FLAG_HIGH_DEFINITION in m_infoFlags, which
        // InitVideoStream keeps for the caller.
        if (!IsStandardDefinition(renderer, &m_infoFlags)) {
            TraceLog("vids_dshow reader using failed.\n");
            return E_FAIL;
        }
        // The codec kit's decoders hand pictures out as stored: a file that turns its pictures
        // upright (a phone's portrait video) is left to the next module, which turns them.
        dshow::MediaProbe probe;
        // A file that cannot be probed is not refused; only a rotation that was found turns it
        // away.
        if (dshow::ProbeMediaFile(path, &probe) && probe.rotation != 0) {
            TraceLog("vids_dshow reader using failed.\n");
            return E_FAIL;
        }
        TraceLog("File supported by CodecKit decoders.\n");
    }
    TraceLog("vids_dshow reader using successfully.\n");
    return S_OK;
}

// Builds the graph step by step, each step depending on hr from the one before. Then it reads the
// connected format, prepares the conversion and sets the opened bit.
STDMETHODIMP CAviDSStream::InitVideoStream(const char* path, GUID subtype, uint32_t flags) {
    if (!path)
        return E_POINTER;
    CloseVideoStream();
    // Called for the rate it stores, not for its verdict: building the graph decides whether the
    // file can be read. It has to follow the close, which sets m_fileRate to zero.
    CheckFile(path, nullptr, nullptr);
    const double fileRate = m_fileRate;
    dshow::RegisterGraphClasses();
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_graph));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&m_source));
    if (SUCCEEDED(hr))
        hr = m_graph->AddFilter(m_source, reinterpret_cast<LPCWSTR>(u"AsyncReader"));
    if (SUCCEEDED(hr))
        hr = dshow::CreateFilterFromModule(ModulePath("qzvrend2.ax").c_str(), CLSID_FrameDeliveringRenderer,
                                           &m_renderer);
    if (SUCCEEDED(hr))
        hr = m_graph->AddFilter(m_renderer, reinterpret_cast<LPCWSTR>(u"Video Renderer"));
    if (SUCCEEDED(hr))
        hr = m_renderer->QueryInterface(IID_IRendererFrameAccess, reinterpret_cast<void**>(&m_access));
    // Any subtype other than YUY2 is treated as RGB24 and not refused. The renderer has to know
    // the choice before BuildDecodingGraph connects it, because the picture format is settled
    // during the connection.
    const GUID wanted = subtype == MEDIASUBTYPE_YUY2 ? MEDIASUBTYPE_YUY2 : MEDIASUBTYPE_RGB24;
    if (SUCCEEDED(hr))
        hr = m_access->SetRequestedSubtype(&wanted);
    if (SUCCEEDED(hr)) {
        IFileSourceFilter* load = nullptr;
        hr = m_source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        if (SUCCEEDED(hr)) {
            const std::u16string wide = WideFromUtf8(path);
            hr = load->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr);
            load->Release();
        }
    }
    if (SUCCEEDED(hr))
        hr = BuildDecodingGraph(path, m_source, m_renderer);
    if (SUCCEEDED(hr))
        hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
    if (SUCCEEDED(hr)) {
        m_timeFormat = TIME_FORMAT_FRAME;
        // Codec kit files may be positioned by media time when the graph prefers that; a
        // preference other than the two formats named here is ignored. AVI files stay with frame
        // numbers.
        if (IsCodecFirmMediaFile(path)) {
            IMediaSeeking* s = nullptr;
            GUID preferred = TIME_FORMAT_NONE;
            if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s))) && s) {
                if (SUCCEEDED(s->QueryPreferredFormat(&preferred)) &&
                    (preferred == TIME_FORMAT_FRAME || preferred == TIME_FORMAT_MEDIA_TIME))
                    m_timeFormat = preferred;
                s->Release();
            }
        }
        // The rate of 25 is provisional, as the real one is not known yet; SetFrameRate replaces
        // it at the end.
        hr = m_reader.Attach(m_graph, m_access, m_timeFormat, 25.0, &m_startPosition, &m_stopPosition);
    }
    IPin* input = SUCCEEDED(hr) ? dshow::FindPinOf(m_renderer, PINDIR_INPUT, true) : nullptr;
    dshow::ConnectionVideoFormat format{};
    if (SUCCEEDED(hr))
        hr = input ? dshow::GetConnectionVideoFormat(input, &format) : VFW_E_NOT_CONNECTED;
    if (input)
        input->Release();
    if (FAILED(hr)) {
        // The reason stays readable: a picture too wide for the codec kit's path says so.
        const uint32_t reason = m_infoFlags & DSR_FLAG_HIGH_DEFINITION;
        ResetGraph();
        m_infoFlags = reason;
        return hr;
    }
    m_width = format.header.biWidth;
    // The height is negative for a picture stored from the top, but callers are told the plain
    // size.
    m_height = std::abs(format.header.biHeight);
    if (format.frameRate > 0)
        m_frameRate = format.frameRate;
    m_aspect = format.aspectRatio > 0 ? format.aspectRatio : -1.0;
    // Reports 1 when the first field leads, 2 when the second does and 0 for whole frames. From
    // here on the field order counts as known in GetStreamInfo.
    if (format.interlaceFlags & AMINTERLACE_IsInterlaced)
        m_interlace = (format.interlaceFlags & AMINTERLACE_Field1First) ? 1 : 2;
    else
        m_interlace = 0;
    // Unlike in CAVIStream, the picture's height plays no part in this decision.
    m_fieldMode = (flags & (VS_OPEN_FIELDS | VS_OPEN_DEINTERLACE_B | VS_OPEN_DEINTERLACE_A)) != 0;
    BITMAPINFOHEADER delivered = format.header;
    delivered.biSize = sizeof(BITMAPINFOHEADER);
    // RGB24 pictures keep the delivered format on both sides of the conversion. YUY2 pictures get
    // a written-out 24-bit target with a positive height, thus stored from the bottom.
    if (wanted == MEDIASUBTYPE_RGB24) {
        m_output = delivered;
        hr = m_conversion.SetFormats(&delivered, &m_output, 0);
    } else {
        m_yuy2Output = BITMAPINFOHEADER{};
        m_yuy2Output.biSize = sizeof(BITMAPINFOHEADER);
        m_yuy2Output.biWidth = m_width;
        m_yuy2Output.biHeight = m_height;
        m_yuy2Output.biPlanes = 1;
        m_yuy2Output.biBitCount = 24;
        m_yuy2Output.biCompression = BI_RGB;
        m_yuy2Output.biSizeImage = DWORD(((3 * m_width + 3) & ~3) * m_height);
        m_output = m_yuy2Output;
        hr = m_conversion.SetFormats(&delivered, &m_output, 0);
    }
    if (FAILED(hr)) {
        ResetGraph();
        return hr;
    }
    m_state |= 0x1;
    m_formatCode = VSI_FORMAT_AVI;
    m_openFlags = flags;
    if (IsCodecFirmMediaFile(path)) {
        const double containerRate = m_fileRate > 0 ? m_fileRate : fileRate;
        // Only a real difference between the container and the connection is settled by
        // SnapFrameRate. With 50 in the container and 48 measured, the result is 50, because 48 is
        // near none of its table entries.
        if (containerRate > 0 && std::fabs(containerRate - m_frameRate) > 0.01)
            m_frameRate = SnapFrameRate(containerRate, m_frameRate);
    }
    m_reader.SetFrameRate(m_frameRate);
    return S_OK;
}

STDMETHODIMP CAviDSStream::CloseVideoStream() {
    m_conversion.Reset();
    ResetGraph();
    return S_OK;
}

// In field mode each frame gives two pictures, so a file of 25 frames reports 50. The stored rate
// stays undoubled, as ChooseFieldMode needs the frame period.
STDMETHODIMP CAviDSStream::GetStreamInfo(VideoStreamInfo* info) {
    const HRESULT hr = CDShowStream::GetStreamInfo(info);
    if (SUCCEEDED(hr) && m_fieldMode)
        info->vsi_FrameRate *= 2.0;
    return hr;
}

STDMETHODIMP CAviDSStream::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                         BITMAPINFOHEADER** frame, uint32_t reserved, uint32_t flags) {
    // Saved before the base call, which passes the position to the frame reader by pointer. The
    // choice of field depends on the time asked for; the start time of the frame would always fall
    // into the first half of its period.
    const int64_t asked = position ? *position : 0;
    HRESULT hr = CDShowStream::GetVideoFrame(unit, position, duration, frame, reserved, flags);
    // With DSR_READ_AS_DELIVERED the caller gets the renderer's picture itself, in its delivered
    // format and without any field work.
    if (FAILED(hr) || (flags & DSR_READ_AS_DELIVERED))
        return hr;
    int32_t code = 0;
    if (m_fieldMode) {
        code = ChooseFieldMode(m_openFlags, unit, asked, m_frameRate);
        if (code < 0)
            code = 0;
    }
    BITMAPINFOHEADER* converted = nullptr;
    // If the conversion fails, the frame is set to null, so that the unconverted picture is not
    // taken for one in the output format.
    hr = m_conversion.Convert(*frame, &m_output, &converted, uint32_t(code));
    *frame = SUCCEEDED(hr) ? converted : nullptr;
    return hr;
}

// Always succeeds, whether or not a file is open, and looks at none of its arguments.
STDMETHODIMP CAviDSStream::QueryState(uint32_t, uint32_t, uint32_t, uint32_t) {
    return S_OK;
}

STDMETHODIMP CAviDSStream::GetModuleInfo(ImportModuleInfo* info) {
    // The joined text lives only until the method returns; DescribeIncludeListModule puts a
    // task-memory copy into the struct.
    const std::string list = std::string(kMp4List) + "|AVI|" + kM2tsList;
    return DescribeIncludeListModule(info, WOX_MODULE_ID_INTERNAL_DSHOW_AVI, list.c_str(),
                                     DSHOW_AVI_MODULE_NAME);
}

IWOXVideoImportPlugIn* CreateDShowVideoReader() {
    auto* reader = new (std::nothrow) CAviDSStream;
    if (!reader)
        return nullptr;
    // Lifts the count from zero to one, so the caller owns the reader and its matching Release
    // destroys it.
    reader->AddRef();
    return static_cast<IWOXVideoImportPlugIn*>(reader);
}
