// The program's own exporter of audio files: the mixed 16-bit PCM of an export as one RIFF WAVE
// file (mono, stereo or six-channel surround in the extensible layout), or one mono file per
// channel (clip_1.wav, clip_2.wav ...).
#pragma once

#include "Formate/ExporterObject.h"

#include <string>
#include <vector>

// The status block of IWOXStatus: channels, rate, split flag (12 bytes).
struct WavExportStatus {
    uint32_t ws_Channels;
    uint32_t ws_SampleRate;
    uint32_t ws_Split;
};
static_assert(sizeof(WavExportStatus) == 12);

class CWAVExport final : public CExporterObject {
public:
    CWAVExport();
    ~CWAVExport() override;

    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t exporterFlags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples, uint32_t frames,
                                  uint32_t* written, uint32_t flags) override;
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t flags) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;

    // The file names of split mode, in channel order.
    const std::vector<std::string>& ChannelFiles() const { return m_names; }

private:
    HRESULT OpenFile(const std::string& path, int32_t channels, uint32_t rate, bool extensible);

    // The chunk records of one open file: the RIFF form and its "data" chunk.
    struct WaveChunks {
        MMCKINFO riff;
        MMCKINFO data;
    };

    uint32_t m_channels = 2;
    uint32_t m_rate = 44100;
    bool m_split = false;
    std::string m_target;
    std::vector<std::string> m_names;
    std::vector<HMMIO> m_files;
    std::vector<WaveChunks> m_chunks;
    std::vector<int16_t> m_channelBuffer;
};

// The creation function of the built-in WAV exporter: one reference, null when memory is short.
IWOXVideoExport* CreateWAVExport();
// A program-wide override of the WAV rate (the soundtrack composer's renderings); 0 when none.
void SetWavRateOverride(uint32_t rate);
