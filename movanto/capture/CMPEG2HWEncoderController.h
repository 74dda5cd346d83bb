// The controller of a capture card that encodes MPEG-2 itself: its presets are the card's DVD,
// SVCD and custom MPEG presets, programmed through the card's encoder property set, and its
// format is read back from the card. The stream filters its preview and recording need (the
// MPEG-2 demultiplexer, the codec kit's decoders, the stream writer and the hardware-encoder
// export module) are not part of the program yet: the preview and the recording answer that
// they cannot be built. GUI thread only.
#pragma once

#include "capture/DSCaptureCtrl.h"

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
    // The stream filters are missing: no preview and no recording of the card's stream yet.
    STDMETHODIMP SetupPreview(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP BuildRecordGraph(IWOXRecordItem*) override { return E_NOTIMPL; }

    // The card's current format: size, time per frame and bit rate as the flags ask (an all-zero
    // entry when the card does not answer); with a preset its size, frame rate and audio rate too.
    HRESULT QueryEncoderFormat(CaptureFormatRecord* out, uint32_t flags, CCapturePresetData* preset);

    // The preset the card is programmed with (-1 for none).
    void SelectPresetIndex(int index) { m_currentPreset = index; }
    static constexpr uint32_t kCustomPresetKey = 49;
};

// The hardware-encoder export module's exporter, or null when the module is not there.
IWOXVideoExport* CreateHwEncoderExporter();
