/*
 * Creates the JPEG video exporter and configures it from the movie, with the caller's size taking
 * precedence. The settings are filled with defaults, overridden field by field and handed over in
 * one SetStatus call. The caller receives one reference, or null if any step fails.
 */
#include "WoxvExport.h"

#include "Formate/JpegVideoExport.h"
#include "model/records/ProjektInfo.h"

IWOXVideoExport* MakeWoxvExporter(const ProjektInfo* movie, int32_t width, int32_t height, int32_t channels,
                                  int32_t rate, bool noAudio) {
    IWOXVideoExport* exporter = CreateJpegVideoExport();
    IWOXStatus* status = nullptr;
    if (!exporter || FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        if (exporter)
            exporter->Release();
        return nullptr;
    }
    JpegExportSettings s;
    InitJpegExportSettings(&s);
    s.jes_Width = width > 0 ? width : movie->pi_Res[0];
    s.jes_Height = height > 0 ? height : movie->pi_Res[1];
    // Without a usable rate in the movie, the default from the initialisation stays.
    if (movie->pi_FrameRate > 0)
        s.jes_FrameRate = movie->pi_FrameRate;
    // Needs the final width and height, so it follows them.
    s.jes_AspectRatio = movie->pi_AspectRatio > 0 ? movie->pi_AspectRatio : double(s.jes_Width) / s.jes_Height;
    s.jes_Content = noAudio ? 1 : 0;
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = uint16_t(channels);
    f.nSamplesPerSec = uint32_t(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = uint16_t(channels * 2);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    SetJpegSettingsWaveFormat(&s, f);
    const HRESULT hr = status->SetStatus(&s, sizeof s, 0);
    status->Release();
    // Rejected settings make the exporter useless, so its reference is dropped here.
    if (FAILED(hr)) {
        exporter->Release();
        return nullptr;
    }
    return exporter;
}
