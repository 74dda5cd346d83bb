// The controller of a capture card that encodes MPEG-2 itself: its presets are the card's DVD,
// SVCD and custom MPEG presets, programmed through the card's encoder property set, and its
// format is read back from the card. Its preview runs the card's program stream through the
// MPEG-2 demultiplexer and the codec kit's decoders; its recording hands the stream unchanged,
// through the Infinite Pin Tee and the stream writer, to the hardware-encoder export module.
// GUI thread only.
#pragma once

#include "capture/DSCaptureCtrl.h"

#include <vector>

// {D2185A40-0398-11D3-A53E-00A0C9EF506A}
DEFINE_GUID(KSPROPSETID_EncoderSettings, 0xD2185A40, 0x0398, 0x11D3, 0xA5, 0x3E, 0x00, 0xA0, 0xC9, 0xEF, 0x50, 0x6A);

// The encoder property set's ids.
enum : DWORD {
    kEncoderMode = 0,
    kEncoderBitRate = 1,
    kEncoderResolution = 3,
    kEncoderProperty5 = 5,
    kEncoderProperty6 = 6,
    kEncoderAudioRate = 11,
};
// QueryEncoderFormat's flags: the resolution, the audio rate, the bit rate.
constexpr uint32_t kQueryResolution = 0x1;
constexpr uint32_t kQueryAudioRate = 0x4;
constexpr uint32_t kQueryBitRate = 0x8;

class CMPEG2HWEncoderController : public CDirectShowController {
public:
    CMPEG2HWEncoderController(const char* name, IUnknown* outer, HRESULT* result);

    STDMETHODIMP OpenVideoDevice(const WOXDeviceOpenRecord* record) override;
    // The encoder's property pages: with bit 6 of the flags its encoder pages (then the custom
    // preset is read back from the card), otherwise its video pages.
    STDMETHODIMP ShowDriverDialog(HWND window, int which) override;
    HRESULT ShowDriverDialog(HWND window) override { return ShowEncoderPropertyPages(window, 0); }
    STDMETHODIMP_(int) IsHardwareEncoder() override { return 1; }
    STDMETHODIMP_(int) IsFormatSupportedByList(CaptureFormatRequest) override { return 1; }
    STDMETHODIMP ShowPresetSettingsDialog(HWND) override { return 1; }
    STDMETHODIMP CheckPresetSettings() override;
    STDMETHODIMP RebuildPresets(int withMpeg) override;
    STDMETHODIMP SetCaptureFormat(const CaptureFormatRecord* record) override;
    STDMETHODIMP_(CaptureFormatRecord*) GetCurrentFormat(CaptureFormatRecord* out, int which) override;
    STDMETHODIMP SetAudioDevice(IMoniker* device) override;
    STDMETHODIMP GetVideoStatistics(CaptureProgress* out) override;
    STDMETHODIMP GetAudioStatistics(CaptureProgress*) override { return S_OK; }
    STDMETHODIMP SetupPreview(DWORD flags) override;
    STDMETHODIMP TearDownPreview() override;
    STDMETHODIMP BuildRecordGraph(IWOXRecordItem* item) override;
    STDMETHODIMP TearDownRecordGraph() override;
    STDMETHODIMP SelectPreset(int index) override;
    STDMETHODIMP BuildAudioPreview() override;
    ~CMPEG2HWEncoderController() override;

    // The card's current format: size, time per frame and bit rate as the flags ask (an all-zero
    // entry when the card does not answer); with a preset its size, frame rate and audio rate too.
    HRESULT QueryEncoderFormat(CaptureFormatRecord* out, uint32_t flags, CCapturePresetData* preset);

    // The card's property pages of the kind (64 its encoder pages, 0 its video pages) in one frame
    // captioned with the device's name; E_FAIL without device, owner or graph builder, else 0.
    HRESULT ShowEncoderPropertyPages(HWND parent, int kind);

    // The preset the card is programmed with (-1 for none).
    void SelectPresetIndex(int index) { m_currentPreset = index; }
    static constexpr uint32_t kCustomPresetKey = 49;

    // The record tee and the stream writer of a recording (null outside one).
    IBaseFilter* RecordTee() const { return m_recordTee; }
    IBaseFilter* StreamWriter() const { return m_recordWriter; }

protected:
    HRESULT ConnectRendererInput(IGraphBuilder* graph, IPin* source, IPin* in, int direct) override;
    // The demultiplexer and its two outputs, the decoders, the record tee.
    HRESULT SetupDemux(bool withRecordTee);
    HRESULT AddDecoders();
    void RemoveStreamFilters();
    HRESULT ConnectWithFallbacks(IPin* out, IBaseFilter* downstream, IPin* in);

    IBaseFilter* m_demux = nullptr;
    IBaseFilter* m_videoDecoder = nullptr;
    IBaseFilter* m_audioDecoder = nullptr;
    IBaseFilter* m_recordTee = nullptr;
    IPin* m_demuxAudio = nullptr;
    IPin* m_demuxVideo = nullptr;
    int m_rendererConfigured = 0;
    int m_offsetApplied = 0;
    DWORD m_offsetTimer = 0;
    uint32_t m_AudioRecordFrequency = 0;
    DWORD m_recordStart = 0; // timeGetTime at the recording's start, 0 outside one
};

// The program-stream demultiplexer of the preview, added to the graph as "Demux" with the outputs
// "AudioPin" (stream id 0xC0) and "VideoPin" (0xE0) of the two types, in that order. S_OK with
// the filter and both pins referenced; otherwise the error, and nothing left in the graph.
HRESULT MakeProgramStreamDemultiplexer(IGraphBuilder* graph, AM_MEDIA_TYPE* audioType,
                                       AM_MEDIA_TYPE* videoType, IBaseFilter** demux, IPin** audioPin,
                                       IPin** videoPin);

// The pages of an encoder card's filter that its kind of property frame shows, in their order:
// kind 64 the four encoder pages (the last one first), kind 0 the two video pages.
std::vector<GUID> FilterEncoderPages(const GUID* pages, size_t count, int kind);

// The decoder's picture into a display input as YUY2: directly with the first of the output's
// types that is YUY2 (none: VFW_E_NO_ACCEPTABLE_TYPES).
HRESULT ConnectAsYuy2(IGraphBuilder* graph, IPin* out, IPin* in);

// The hardware-encoder export module's exporter, or null when the module is not there.
IWOXVideoExport* CreateHwEncoderExporter();
