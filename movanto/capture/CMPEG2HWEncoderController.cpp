#include "capture/CMPEG2HWEncoderController.h"

#include "capture/CaptureFormats.h"
#include "capture/CapturePresets.h"
#include "capture/DeviceIdentification.h"
#include "core/Logger.h"

#include <strmif.h>

#include <cstring>

namespace {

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
    // The module "WoxMpegHWEncExp" is not part of the program yet.
    return nullptr;
}

CMPEG2HWEncoderController::CMPEG2HWEncoderController(const char* name, IUnknown* outer, HRESULT* result)
    : CDirectShowController(name ? name : "CMPEG2HWEncoderController", outer, result) {
    GlobalLogPrintf(1, "CMPEG2HWEncoderController\n");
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

STDMETHODIMP CMPEG2HWEncoderController::GetVideoStatistics(CaptureProgress* out) {
    if (!out)
        return E_POINTER;
    *out = CaptureProgress{};
    return S_OK;
}
