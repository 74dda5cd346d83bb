#include "capture/CMPEG2HWEncoderController.h"

#include "Formate/import/ImportModules.h"
#include "RuViCore/CoreFile.h"
#include "capture/CaptureFormats.h"
#include "capture/CapturePresets.h"
#include "capture/ControllerFactory.h"
#include "capture/DeviceIdentification.h"
#include "capture/ExportCaptureProxy.h"
#include "capture/RecordItem.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dscapture/DSCapture.h"
#include "dscapture/StreamWriter.h"
#include "woxmpeghwencexp/HwEncExport.h"

#include <com/comutil.h>

#include <devenum.h>
#include <olectl.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/ProgramStreamDemux.h>
#include <framegrab/FrameGrab.h>
#include <mmsystem.h>
#include <strmif.h>
#include <uuids.h>

#include <cstring>

// The record chain's writer cannot be made.
#ifndef CO_E_SCM_ERROR
#define CO_E_SCM_ERROR static_cast<HRESULT>(0x80080002L)
#endif

namespace {

template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The codec kit's decoders of the card's stream, as modules of "RegModule".
// {881EF842-7C08-4B0E-BF7D-5568E2E08789} and {881EF832-7C08-4B0E-BF7D-5568E2E08789}
const GUID kMcVideo = {0x881EF842, 0x7C08, 0x4B0E, {0xBF, 0x7D, 0x55, 0x68, 0xE2, 0xE0, 0x87, 0x89}};
const GUID kMcAudio = {0x881EF832, 0x7C08, 0x4B0E, {0xBF, 0x7D, 0x55, 0x68, 0xE2, 0xE0, 0x87, 0x89}};
// The demultiplexer's sound subtype {E436EB81-524F-11CE-9F53-0020AF0BA770}.
const GUID kMpeg1AudioPayload = {
    0xE436EB81, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// The renderer's status interface {2277246E-FB3D-452F-8A7D-5A1315258411}.
const GUID kRendererStatus = {0x2277246E, 0xFB3D, 0x452F, {0x8A, 0x7D, 0x5A, 0x13, 0x15, 0x25, 0x84, 0x11}};

// The MPEG-2 video format block of the demultiplexer's video output: the picture header, then the
// stream's start time code, sequence header length, profile, level and flags.
struct Mpeg2VideoFormat {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    DWORD dwSequenceHeader[1];
};
static_assert(sizeof(Mpeg2VideoFormat) == 136, "the MPEG-2 video format block is 136 bytes");
constexpr DWORD kMainProfile = 2, kMainLevel = 2;

// The bit rate the card is programmed with for a preset of this width.
uint32_t BitRateForWidth(int32_t width) {
    return width == 352 ? 1140000u : width == 480 ? 2500000u : 6000000u;
}

HRESULT ReadProperty(IBaseFilter* filter, DWORD id, void* data, DWORD size) {
    DWORD returned = 0;
    const HRESULT hr = KsPropertyGet(filter, KSPROPSETID_EncoderSettings, id, nullptr, 0, data, size, &returned);
    return SUCCEEDED(hr) && returned != size ? E_FAIL : hr;
}

HRESULT WriteProperty(IBaseFilter* filter, DWORD id, const void* data, DWORD size) {
    return KsPropertySet(filter, KSPROPSETID_EncoderSettings, id, nullptr, 0, const_cast<void*>(data), size);
}

} // namespace

IWOXVideoExport* CreateHwEncoderExporter() {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll(WOXMPEGHWENCEXP_MODULE, CLSID_WoxMpegHWEncExp, IID_IWOXVideoExport,
                                           &object, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, nullptr)))
        return nullptr;
    return static_cast<IWOXVideoExport*>(object);
}

HRESULT MakeProgramStreamDemultiplexer(IGraphBuilder* graph, AM_MEDIA_TYPE* audioType,
                                       AM_MEDIA_TYPE* videoType, IBaseFilter** demux, IPin** audioPin,
                                       IPin** videoPin) {
    if (!graph || !demux || !audioPin || !videoPin || !audioType || !videoType)
        return E_POINTER;
    *demux = nullptr;
    *audioPin = *videoPin = nullptr;
    // The platform's program-stream demultiplexer, its two outputs fixed at its making.
    const dshow::ProgramStreamOutput outputs[] = {{u"AudioPin", 0xC0, audioType},
                                                  {u"VideoPin", 0xE0, videoType}};
    HRESULT hr = dshow::MakeProgramStreamDemux(outputs, 2, demux);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(*demux, u"Demux");
    if (SUCCEEDED(hr) && (dshow::FindPinByName(*demux, audioPin, u"AudioPin") != 0 ||
                          dshow::FindPinByName(*demux, videoPin, u"VideoPin") != 0))
        hr = E_FAIL;
    if (FAILED(hr)) {
        Drop(*audioPin);
        Drop(*videoPin);
        if (*demux)
            dshow::RemoveFilterFromGraph(graph, *demux);
        Drop(*demux);
    }
    return hr;
}

HRESULT ConnectAsYuy2(IGraphBuilder* graph, IPin* out, IPin* in) {
    if (!graph || !out || !in)
        return E_POINTER;
    IEnumMediaTypes* types = nullptr;
    if (FAILED(out->EnumMediaTypes(&types)) || !types)
        return VFW_E_NO_ACCEPTABLE_TYPES;
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* mt = nullptr;
    while (hr == VFW_E_NO_ACCEPTABLE_TYPES && types->Next(1, &mt, nullptr) == S_OK) {
        GlobalLogPrintf(1, "demux_audio_out mediatype found\n");
        if (IsEqualGUID(mt->subtype, MEDIASUBTYPE_YUY2))
            hr = graph->ConnectDirect(out, in, mt);
        DeleteMediaType(mt);
    }
    types->Release();
    return hr;
}

// With the direct flag the YUY2 picture, else the graph's intelligent connection.
HRESULT CMPEG2HWEncoderController::ConnectRendererInput(IGraphBuilder* graph, IPin* source, IPin* in,
                                                        int direct) {
    return direct ? ConnectAsYuy2(graph, source, in) : graph->Connect(source, in);
}

std::vector<GUID> FilterEncoderPages(const GUID* pages, size_t count, int kind) {
    // {A2574AE1..4-19D3-11D3-BD75-00500473F96A} and {71F96466/4-78F3-11D0-A18C-00A0C9118956}.
    const auto encoder = [](unsigned long first) {
        return GUID{first, 0x19D3, 0x11D3, {0xBD, 0x75, 0x00, 0x50, 0x04, 0x73, 0xF9, 0x6A}};
    };
    const auto video = [](unsigned long first) {
        return GUID{first, 0x78F3, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
    };
    std::vector<GUID> wanted;
    if (kind == 64)
        wanted = {encoder(0xA2574AE4), encoder(0xA2574AE1), encoder(0xA2574AE2), encoder(0xA2574AE3)};
    else if (kind == 0)
        wanted = {video(0x71F96466), video(0x71F96464)};
    std::vector<GUID> kept;
    for (const GUID& w : wanted)
        for (size_t i = 0; pages && i < count; ++i)
            if (IsEqualGUID(pages[i], w)) {
                kept.push_back(w);
                break;
            }
    return kept;
}

HRESULT CMPEG2HWEncoderController::ShowEncoderPropertyPages(HWND parent, int kind) {
    if (!m_captureFilter || !parent || !m_builder)
        return E_FAIL;
    if (!IsGrabsterAv400Device(m_moniker))
        return 0;
    ISpecifyPropertyPages* specify = nullptr;
    if (FAILED(
            m_captureFilter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) ||
        !specify)
        return 0;
    CAUUID pages{};
    if (SUCCEEDED(specify->GetPages(&pages))) {
        const std::vector<GUID> kept = FilterEncoderPages(pages.pElems, pages.cElems, kind);
        if (!kept.empty()) {
            IUnknown* object = m_captureFilter;
            const std::u16string caption = WideFromUtf8(m_videoDeviceName);
            OleCreatePropertyFrame(parent, 10, 10, caption.c_str(), 1, &object, ULONG(kept.size()),
                                   kept.data(), 0, 0, nullptr);
        }
        CoTaskMemFree(pages.pElems);
    }
    specify->Release();
    return 0;
}

STDMETHODIMP CMPEG2HWEncoderController::ShowDriverDialog(HWND window, int which) {
    if (!(which & 0x40))
        return ShowEncoderPropertyPages(window, 0);
    if (ShowEncoderPropertyPages(window, 64) == 0 && m_currentPreset >= 0 &&
        static_cast<size_t>(m_currentPreset) < m_presets.size() &&
        m_presets[static_cast<size_t>(m_currentPreset)].key == kCustomPresetKey) {
        // The card's settings as the pages left them become the custom preset's.
        const int index = m_currentPreset;
        CaptureFormatRecord f{};
        QueryEncoderFormat(&f, 7, &m_presets[static_cast<size_t>(index)]);
        if (m_exporter) {
            IWOXStatus* status = nullptr;
            if (SUCCEEDED(m_exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
                status) {
                HwEncExportParameters block{};
                int64_t size = sizeof block;
                if (SUCCEEDED(status->GetStatus(&block, &size, 0))) {
                    const CCapturePresetData& p = m_presets[static_cast<size_t>(index)];
                    block.hep_Width = uint32_t(p.width);
                    block.hep_Height = uint32_t(p.height);
                    block.hep_FrameRate = p.frameRate;
                    block.hep_Aspect = 4.0 / 3.0;
                    block.hep_SampleRate = uint32_t(p.sampleRate);
                    block.hep_Channels = 2;
                    status->SetStatus(&block, sizeof block, 0);
                }
                status->Release();
            }
        }
        m_currentPreset = -1;
        SelectPreset(index);
    }
    return 0;
}

CMPEG2HWEncoderController::CMPEG2HWEncoderController(const char* name, IUnknown* outer, HRESULT* result)
    : CDirectShowController(name ? name : "CMPEG2HWEncoderController", outer, result) {
    GlobalLogPrintf(1, "CMPEG2HWEncoderController\n");
}

CMPEG2HWEncoderController::~CMPEG2HWEncoderController() {
    RemoveStreamFilters();
}

// The card's capture pin is its program stream, not a picture.
STDMETHODIMP CMPEG2HWEncoderController::OpenVideoDevice(const WOXDeviceOpenRecord* record) {
    if (!record)
        return E_POINTER;
    WOXDeviceOpenRecord open = *record;
    open.flags |= WOX_OPEN_MAJOR_TYPE;
    open.majorType = MEDIATYPE_Stream;
    return CDirectShowController::OpenVideoDevice(&open);
}

HRESULT CMPEG2HWEncoderController::QueryEncoderFormat(CaptureFormatRecord* out, uint32_t flags,
                                                     CCapturePresetData* preset) {
    if (!out)
        return E_POINTER;
    CaptureFormatRecord entry{};
    const auto zero = [&] {
        *out = CaptureFormatRecord{};
        return E_FAIL;
    };
    int32_t width = 0, height = 0;
    const bool ntsc = m_videoStandard == 1;
    if (flags & kQueryResolution) {
        uint32_t index = 0;
        if (FAILED(ReadProperty(m_captureFilter, kEncoderResolution, &index, 4)))
            return zero();
        static const int32_t kNtsc[3][2] = {{720, 480}, {480, 480}, {352, 240}};
        static const int32_t kPal[3][2] = {{720, 576}, {480, 576}, {352, 288}};
        const auto& table = ntsc ? kNtsc : kPal;
        const uint32_t row = index < 3 ? index : 0;
        width = table[row][0];
        height = table[row][1];
    }
    if (flags & kQueryBitRate) {
        uint8_t rate[10] = {};
        if (FAILED(ReadProperty(m_captureFilter, kEncoderBitRate, rate, sizeof rate)))
            return zero();
        uint16_t units = 0;
        std::memcpy(&units, rate + 4, 2);
        entry.vih.dwBitRate = static_cast<DWORD>(units) * 2700u;
    }
    uint32_t audioIndex = 1;
    if (flags & kQueryAudioRate) {
        if (FAILED(ReadProperty(m_captureFilter, kEncoderAudioRate, &audioIndex, 4)))
            return zero();
    }
    if (m_captureFilter) {
        IAMAnalogVideoDecoder* decoder = nullptr;
        if (SUCCEEDED(m_captureFilter->QueryInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) &&
            decoder) {
            long standard = 0;
            if (SUCCEEDED(decoder->get_TVFormat(&standard)) && standard)
                m_videoStandard = standard;
            decoder->Release();
        }
    }
    const bool pal = m_videoStandard == 16;
    entry.vih.AvgTimePerFrame = pal ? 400000 : 333667;
    entry.vih.bmiHeader.biWidth = width;
    entry.vih.bmiHeader.biHeight = height;
    if (preset) {
        preset->sampleRate = audioIndex == 0 ? 44100 : audioIndex == 2 ? 32000 : 48000;
        preset->width = width;
        preset->height = height;
        preset->frameRate = pal ? 25.0 : 29.97002997002997;
    }
    *out = entry;
    return S_OK;
}

STDMETHODIMP_(CaptureFormatRecord*) CMPEG2HWEncoderController::GetCurrentFormat(CaptureFormatRecord* out, int which) {
    if (out && which == CAPTURE_FORMAT_CAPTURE && m_capturePin) {
        QueryEncoderFormat(out, kQueryResolution, nullptr);
        return out;
    }
    return CDirectShowController::GetCurrentFormat(out, which);
}

STDMETHODIMP CMPEG2HWEncoderController::SetCaptureFormat(const CaptureFormatRecord*) {
    if (!m_captureFilter || m_currentPreset < 0 || static_cast<size_t>(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    StopGraph();
    const CCapturePresetData& p = m_presets[static_cast<size_t>(m_currentPreset)];
    if (p.key == kCustomPresetKey)
        return S_OK;
    const uint32_t audio = p.sampleRate == 32000 ? 2 : p.sampleRate == 44100 ? 0 : 1;
    WriteProperty(m_captureFilter, kEncoderAudioRate, &audio, 4);
    const uint8_t five = 10;
    WriteProperty(m_captureFilter, kEncoderProperty5, &five, 1);
    uint32_t resolution = 0, mode = 0;
    if (p.width == 720) {
        resolution = 0;
        mode = 10;
    } else if (p.width == 480) {
        resolution = 1;
        mode = 12;
    } else if (p.width == 352) {
        resolution = 2;
        mode = 11;
    }
    WriteProperty(m_captureFilter, kEncoderResolution, &resolution, 4);
    WriteProperty(m_captureFilter, kEncoderMode, &mode, 4);
    const uint32_t six[2] = {15, 3};
    WriteProperty(m_captureFilter, kEncoderProperty6, six, sizeof six);
    const uint32_t bitRate = mode == 11 ? 1140000 : mode == 12 ? 2500000 : 6000000;
    GlobalLogPrintf(1, "set video format MBits : %d\n", static_cast<int>(bitRate));
    uint8_t rate[10] = {};
    const uint16_t units16 = static_cast<uint16_t>(bitRate / 2700);
    const uint32_t units32 = bitRate / 2700;
    std::memcpy(rate + 4, &units16, 2);
    std::memcpy(rate + 6, &units32, 4);
    return WriteProperty(m_captureFilter, kEncoderBitRate, rate, sizeof rate);
}

STDMETHODIMP CMPEG2HWEncoderController::RebuildPresets(int withMpeg) {
    if (m_firstRebuildArgument < 0)
        m_firstRebuildArgument = withMpeg;
    m_currentPreset = -1;
    m_presets.clear();
    if (IWOXVideoExport* module = CreateHwEncoderExporter()) {
        AddMpegPreset(48, 4399, module, 0);
        AddMpegPreset(46, 4400, module, 1);
        AddMpegPreset(kCustomPresetKey, 4401, module, 1);
        module->Release();
    }
    int stored = -1;
    int index = -1;
    if (LoadPresetSelection(&stored) == S_OK && stored >= 0)
        index = stored;
    else if (FindPresetByKey(46, &index) != S_OK)
        index = 0;
    if (index >= 0 && static_cast<size_t>(index) < m_presets.size())
        SelectPreset(index);
    return m_presets.empty() ? E_FAIL : S_OK;
}

STDMETHODIMP CMPEG2HWEncoderController::CheckPresetSettings() {
    const bool custom = m_currentPreset >= 0 && static_cast<size_t>(m_currentPreset) < m_presets.size() &&
                        m_presets[static_cast<size_t>(m_currentPreset)].key == kCustomPresetKey;
    return m_exporter && custom ? S_FALSE : S_OK;
}

// The card delivers its sound in the stream: the video device's own sound.
STDMETHODIMP CMPEG2HWEncoderController::SetAudioDevice(IMoniker*) {
    if (!m_captureFilter)
        return E_FAIL;
    m_audioDeviceName = m_videoDeviceName;
    m_audioSource = kNoOwnDeviceHandle;
    return AddAudioRenderer();
}

// The recording's time: its first 64-bit field in 100 ns, its third in frames.
STDMETHODIMP CMPEG2HWEncoderController::GetVideoStatistics(CaptureProgress* out) {
    if (!out)
        return E_POINTER;
    *out = CaptureProgress{};
    const uint64_t elapsed = m_recordStart ? uint64_t(timeGetTime() - m_recordStart) : 0;
    const uint64_t time = elapsed * 10000;
    const double rate = m_videoStandard == 16 ? 25.0 : 29.97002997002997;
    const uint64_t frames = uint64_t(double(elapsed) * rate / 1000.0);
    std::memcpy(&out->values[0], &time, 8);
    std::memcpy(&out->values[4], &frames, 8);
    return S_OK;
}

// A new exporter is always the capture proxy in front of the hardware-encoder export module.
STDMETHODIMP CMPEG2HWEncoderController::SelectPreset(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_presets.size())
        return E_INVALIDARG;
    CCapturePresetData& p = m_presets[static_cast<size_t>(index)];
    const int before = m_currentPreset;
    const auto readInfo = [this](ExporterStreamInfo* info) {
        *info = ExporterStreamInfo{};
        info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info->vsi_ValidMask = VSI_MASK_ALL;
        return m_exporter && SUCCEEDED(m_exporter->GetExportInfo(info, nullptr));
    };
    ExporterStreamInfo info;
    if (m_exporter && (before < 0 || !readInfo(&info) || info.vsi_FormatCode != p.kind))
        ReleaseExporter();
    bool made = false;
    if (!m_exporter) {
        if (IWOXVideoExport* module = CreateHwEncoderExporter()) {
            CExportCaptureProxy* proxy = CreateExportCaptureProxy();
            if (proxy && SUCCEEDED(proxy->SetExporter(module, 0)))
                m_exporter = static_cast<IWOXVideoExport*>(proxy);
            else if (proxy)
                proxy->Release();
            module->Release();
        }
        made = m_exporter != nullptr;
    }
    if (made || (m_exporter && index != before)) {
        // The module describes the stream of the preset's key; the rest of the binding is the card's.
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(m_exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
            status) {
            status->SetStatus(nullptr, 0, p.key);
            status->Release();
        }
        ApplyPreset(&p);
    }
    if (m_currentPreset != index)
        m_previousPreset = m_currentPreset;
    m_currentPreset = index;
    if (readInfo(&info)) {
        p.width = info.vsi_Source.right - info.vsi_Source.left;
        p.height = info.vsi_Source.bottom - info.vsi_Source.top;
        p.frameRate = info.vsi_FrameRate;
        if (info.vsi_nSamplesPerSec)
            p.sampleRate = static_cast<int32_t>(info.vsi_nSamplesPerSec);
    }
    CCaptureControllerBase::StopGraph();
    TearDownPreview();
    return ApplyCurrentPreset();
}

void CMPEG2HWEncoderController::RemoveStreamFilters() {
    for (IBaseFilter** f : {&m_demux, &m_videoDecoder, &m_audioDecoder, &m_recordTee}) {
        if (*f && m_graph) {
            dshow::DisconnectFilterPins(m_graph, *f);
            dshow::RemoveFilterFromGraph(m_graph, *f);
        }
        Drop(*f);
    }
    Drop(m_demuxAudio);
    Drop(m_demuxVideo);
}

// A direct connection, else an intelligent one, else the filters' first free pins.
HRESULT CMPEG2HWEncoderController::ConnectWithFallbacks(IPin* out, IBaseFilter* downstream, IPin* in) {
    if (!out || !downstream || !m_graph)
        return E_POINTER;
    HRESULT hr = in ? m_graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (FAILED(hr) && in)
        hr = m_graph->Connect(out, in);
    if (FAILED(hr)) {
        PIN_INFO info{};
        if (SUCCEEDED(out->QueryPinInfo(&info)) && info.pFilter) {
            hr = dshow::ConnectFilters(m_graph, info.pFilter, downstream);
            info.pFilter->Release();
        }
    }
    return hr;
}

HRESULT CMPEG2HWEncoderController::SetupDemux(bool withRecordTee) {
    if (!m_graph)
        return E_FAIL;
    RemoveStreamFilters();
    if (!m_capturePin)
        return E_FAIL;
    IPin* source = m_capturePin;
    source->AddRef();
    HRESULT hr = S_OK;
    if (withRecordTee) {
        hr = CoCreateInstance(CLSID_InfTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&m_recordTee));
        if (SUCCEEDED(hr) && m_recordTee)
            hr = m_graph->AddFilter(m_recordTee, u"InfinitePinTee Record");
        IPin* in = nullptr;
        if (SUCCEEDED(hr))
            dshow::FindInputPin(m_recordTee, &in, TRUE);
        if (SUCCEEDED(hr))
            hr = ConnectWithFallbacks(source, m_recordTee, in);
        Drop(in);
        Drop(source);
        if (SUCCEEDED(hr) && dshow::FindPinByName(m_recordTee, &source, u"Preview") != 0)
            hr = E_FAIL;
        if (FAILED(hr)) {
            Drop(source);
            RemoveStreamFilters();
            return hr;
        }
    }
    // The two outputs of the preset's stream: MPEG audio on 0xC0, MPEG-2 video on 0xE0.
    int32_t width = 720, height = 576;
    if (m_currentPreset >= 0 && static_cast<size_t>(m_currentPreset) < m_presets.size()) {
        width = m_presets[static_cast<size_t>(m_currentPreset)].width;
        height = m_presets[static_cast<size_t>(m_currentPreset)].height;
    }
    const bool pal = m_videoStandard == 16;
    WAVEFORMATEX wf{};
    AM_MEDIA_TYPE audio{};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = kMpeg1AudioPayload;
    audio.formattype = FORMAT_WaveFormatEx;
    audio.cbFormat = sizeof wf;
    audio.pbFormat = reinterpret_cast<BYTE*>(&wf);
    Mpeg2VideoFormat mv{};
    mv.hdr.rcSource = RECT{0, 0, width, height};
    mv.hdr.dwBitRate = BitRateForWidth(width);
    GlobalLogPrintf(1, "load demux - set default bitrate: %d\n", static_cast<int>(mv.hdr.dwBitRate));
    mv.hdr.dwPictAspectRatioX = 4;
    mv.hdr.dwPictAspectRatioY = 3;
    mv.hdr.AvgTimePerFrame = pal ? 400000 : 333667;
    mv.hdr.bmiHeader.biSize = 40;
    mv.hdr.bmiHeader.biWidth = width;
    mv.hdr.bmiHeader.biHeight = height;
    mv.dwProfile = kMainProfile;
    mv.dwLevel = kMainLevel;
    AM_MEDIA_TYPE video{};
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    video.formattype = FORMAT_MPEG2Video;
    video.cbFormat = sizeof mv;
    video.pbFormat = reinterpret_cast<BYTE*>(&mv);
    hr = MakeProgramStreamDemultiplexer(m_graph, &audio, &video, &m_demux, &m_demuxAudio, &m_demuxVideo);
    if (SUCCEEDED(hr)) {
        IPin* in = nullptr;
        dshow::FindInputPin(m_demux, &in, TRUE);
        hr = ConnectWithFallbacks(source, m_demux, in);
        Drop(in);
    }
    Drop(source);
    if (FAILED(hr)) {
        // The record tee stays: the stream can be recorded without its picture.
        for (IBaseFilter** f : {&m_demux}) {
            if (*f)
                dshow::RemoveFilterFromGraph(m_graph, *f);
            Drop(*f);
        }
        Drop(m_demuxAudio);
        Drop(m_demuxVideo);
        return hr;
    }
    // The demultiplexer's outputs stand for the base's sound preview and video capture pins.
    Drop(m_audioPreviewPin);
    (m_audioPreviewPin = m_demuxAudio)->AddRef();
    return S_OK;
}

HRESULT CMPEG2HWEncoderController::AddDecoders() {
    if (!m_graph || !m_demux)
        return E_FAIL;
    HRESULT hr = dshow::AddFilterByCLSIDRegistering(m_graph, "mcvideo", kMcVideo, &m_videoDecoder,
                                                    u"MC Video", IID_IBaseFilter, nullptr);
    if (FAILED(hr) || !m_videoDecoder)
        return FAILED(hr) ? hr : E_FAIL;
    IPin* in = nullptr;
    dshow::FindInputPin(m_videoDecoder, &in, TRUE);
    hr = in && m_demuxVideo ? m_graph->ConnectDirect(m_demuxVideo, in, nullptr) : E_FAIL;
    Drop(in);
    if (FAILED(hr))
        return hr;
    // The sound's decoder is the preview's only when it is there: the picture does without it.
    if (SUCCEEDED(dshow::AddFilterByCLSIDRegistering(m_graph, "mcaudio", kMcAudio, &m_audioDecoder,
                                                     u"MC Audio", IID_IBaseFilter, nullptr)) &&
        m_audioDecoder) {
        dshow::FindInputPin(m_audioDecoder, &in, TRUE);
        if (!in || !m_demuxAudio || FAILED(m_graph->ConnectDirect(m_demuxAudio, in, nullptr))) {
            dshow::RemoveFilterFromGraph(m_graph, m_audioDecoder);
            Drop(m_audioDecoder);
        }
        Drop(in);
    } else {
        GlobalLogPrintf(1, "CMPEG2HWEncoderController: no MC Audio, the preview is silent\n");
    }
    return S_OK;
}

STDMETHODIMP CMPEG2HWEncoderController::BuildAudioPreview() {
    if (!m_graph || !m_audioDecoder)
        return E_FAIL;
    HRESULT hr = AddAudioRenderer();
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, m_audioDecoder, m_audioRenderer);
    return hr;
}

STDMETHODIMP CMPEG2HWEncoderController::SetupPreview(DWORD flags) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_graph || !m_capturePin || !m_builder || !m_captureFilter)
        return E_FAIL;
    std::vector<GUID> subtypes;
    GetPreferredSubtypes(&subtypes);
    if (subtypes.empty())
        subtypes.push_back(MEDIASUBTYPE_YUY2);
    std::vector<int> modes;
    GetRendererModes(&modes);
    CaptureFormatRecord current{};
    GetCurrentFormat(&current, CAPTURE_FORMAT_CAPTURE);
    const RECT source{0, 0, current.vih.bmiHeader.biWidth, std::abs(current.vih.bmiHeader.biHeight)};
    ClearFormatRecord(&current);
    HRESULT result = E_FAIL;
    bool done = false;
    for (int pass = 0; pass < 2 && !done; ++pass) {
        for (size_t k = 0; k < subtypes.size() && !done; ++k) {
            result = SetupDemux((flags & 0x100000u) != 0);
            if (SUCCEEDED(result))
                result = AddDecoders();
            if (FAILED(result))
                break; // no demultiplexer or decoder: no picture of any kind
            if (flags & 2u)
                BuildAudioPreview();
            IPin* out = nullptr;
            if (dshow::FindUnconnectedOutputPin(m_videoDecoder, &out) != 0 || !out)
                break;
            // The snapshot branch: the frame grabber passes the decoded picture on in place.
            if (m_frameGrabber) {
                dshow::RemoveFilterFromGraph(m_graph, m_frameGrabber);
                Drop(m_frameGrabber);
            }
            if (!(flags & 0x40u) &&
                SUCCEEDED(dshow::AddFilterByCLSIDRegistering(m_graph, "FrameGrab", CLSID_FrameGrabFilter,
                                                             &m_frameGrabber, u"FrameGrab", IID_IBaseFilter,
                                                             nullptr)) &&
                m_frameGrabber) {
                IPin* in = nullptr;
                IPin* grabbed = nullptr;
                dshow::FindInputPin(m_frameGrabber, &in, TRUE);
                if (in && SUCCEEDED(m_graph->Connect(out, in)) &&
                    dshow::FindUnconnectedOutputPin(m_frameGrabber, &grabbed) == 0 && grabbed) {
                    out->Release();
                    out = grabbed;
                    grabbed = nullptr;
                } else {
                    dshow::RemoveFilterFromGraph(m_graph, m_frameGrabber);
                    Drop(m_frameGrabber);
                }
                Drop(in);
                Drop(grabbed);
            }
            for (const int mode : modes) {
                IUnknown* renderer = nullptr;
                result = CreateVideoRenderer(&renderer, mode, m_graph, out, &subtypes[k], &source, 4.0 / 3.0,
                                             pass == 0);
                if (SUCCEEDED(result) && renderer) {
                    Drop(m_videoMode);
                    m_videoMode = renderer;
                    done = true;
                    break;
                }
            }
            out->Release();
            if (!done)
                RemoveRendererChain();
        }
        if (FAILED(result) && !m_demux)
            break;
    }
    if (!done) {
        // A recording keeps its tee: the stream is written even when no picture can be shown.
        if (!(flags & 0x100000u))
            RemoveStreamFilters();
        return FAILED(result) ? result : E_FAIL;
    }
    if (m_frameGrabber) {
        IQZGrabberCallbackControl* control = nullptr;
        if (SUCCEEDED(m_frameGrabber->QueryInterface(IID_IQZGrabberCallbackControl,
                                                     reinterpret_cast<void**>(&control))) &&
            control) {
            m_snapShot.SetGrabber(control);
            control->Release();
        }
    }
    OpenMediaEvents();
    GlobalLogPrintf(1, "Preview Graph O.K.");
    // The renderer's status: bit 1 of its second parameter.
    if (m_videoRenderer) {
        IUnknown* statusObject = nullptr;
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(
                m_videoRenderer->QueryInterface(kRendererStatus, reinterpret_cast<void**>(&statusObject))) &&
            statusObject &&
            SUCCEEDED(statusObject->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
            status) {
            uint32_t value = 0;
            int64_t size = 4;
            if (SUCCEEDED(status->GetStatus(&value, &size, 2))) {
                value |= 2u;
                status->SetStatus(&value, 4, 2);
            }
        }
        Drop(status);
        Drop(statusObject);
    }
    m_rendererConfigured = 1;
    return S_OK;
}

STDMETHODIMP CMPEG2HWEncoderController::TearDownPreview() {
    m_rendererConfigured = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        RemoveStreamFilters();
    }
    return CDirectShowController::TearDownPreview();
}

STDMETHODIMP CMPEG2HWEncoderController::TearDownRecordGraph() {
    TearDownPreview();
    m_recordStart = 0;
    return CDirectShowController::TearDownRecordGraph();
}

STDMETHODIMP CMPEG2HWEncoderController::BuildRecordGraph(IWOXRecordItem* item) {
    if (!item)
        return E_POINTER;
    HRESULT hr = SetupPreview(0x100042u);
    if (FAILED(hr)) {
        GlobalLogPrintf(1, "CMPEG2HWEncoderController::SetupPreview fails\n");
        // Without a picture the card's stream is still recorded, when its tee stands.
        if (!m_recordTee)
            return hr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_offsetApplied = 0;
    m_insertedFrames = 0;
    RecordItemBaseInfo* base = nullptr;
    if (FAILED(item->GetBaseInfoPtr(&base)) || !base) {
        GlobalLogPrintf(1, "pItem->GetBaseInfoPtr fails\n");
        return E_FAIL;
    }
    if (FAILED(item->StartRecording())) {
        GlobalLogPrintf(1, "pItem->StartRecording fails\n");
        return E_FAIL;
    }
    GUID subtype = GUID_NULL;
    GetRecordSubtype(&subtype);
    if (IsEqualGUID(subtype, MEDIASUBTYPE_Overlay))
        return S_OK;
    if (!m_exporter)
        return E_FAIL;
    hr = dshow::AddFilterByCLSIDRegistering(m_graph, STREAMWRITER_MODULE_STEM, CLSID_StreamWriterFilter,
                                            &m_recordWriter, u"Streamwriter", IID_IWOXInviteVideoExport,
                                            reinterpret_cast<void**>(&m_recordControl));
    if (FAILED(hr) || !m_recordControl) {
        GlobalLogPrintf(1, "no m_pInvite\n");
        if (m_recordWriter)
            dshow::RemoveFilterFromGraph(m_graph, m_recordWriter);
        Drop(m_recordWriter);
        Drop(m_recordControl);
        return CO_E_SCM_ERROR;
    }
    if (m_captureOption) {
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(m_recordWriter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
            status) {
            StreamWriterStatus block{};
            block.swr_Size = sizeof block;
            block.swr_Option = m_captureOption;
            status->SetStatus(&block, sizeof block, 0);
            status->Release();
        }
    }
    DSCaptureSetExporter(m_recordControl, m_exporter);
    hr = dshow::ConnectFilters(m_graph, m_recordTee, m_recordWriter);
    if (FAILED(hr))
        return hr;
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = 0xFFFFFFFFu;
    hr = m_exporter->GetExportInfo(&info, nullptr);
    if (FAILED(hr)) {
        GlobalLogPrintf(1, "m_pVideoExporteur->GetExportInfo fails\n");
        return hr;
    }
    // The take's file with the exporter's own extension.
    CString name(base->basePath);
    const int slash = name.ReverseFind('/');
    const int dot = name.ReverseFind('.');
    if (dot > slash)
        name = name.Left(dot);
    if (info.vsi_Extension[0])
        name += CString(".") + CString(info.vsi_Extension);
    m_outputFile = name;
    m_recordPath = base->basePath;
    const int64_t largest = GetMaxFileSizeForPath(nullptr, name);
    IWOXExportFileSplitter* splitter = nullptr;
    if (largest > 0 &&
        SUCCEEDED(
            m_exporter->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&splitter))) &&
        splitter) {
        splitter->SetSplitSize(static_cast<uint64_t>(largest), 0);
        splitter->Release();
    }
    BITMAPINFOHEADER none{};
    const uint64_t perFrame =
        info.vsi_FrameRate > 0 ? static_cast<uint64_t>(double(info.vsi_nSamplesPerSec) / info.vsi_FrameRate)
                               : 0;
    try {
        hr = m_exporter->InitWriter(name, &none, perFrame, nullptr, 0x100442u);
        if (FAILED(hr))
            throw CInfoException(hr);
    } catch (const CInfoException& e) {
        GlobalLogPrintf(1, "%s(%d): CInfoException created/thrown: 0x%.8x\n", __FILE__, __LINE__,
                        static_cast<unsigned>(e.GetResult()));
        return e.GetResult();
    }
    Drop(m_recordItem);
    (m_recordItem = item)->AddRef();
    m_recordStart = timeGetTime();
    if (!m_recordStart)
        m_recordStart = 1;
    return S_OK;
}
