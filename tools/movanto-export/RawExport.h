// A test exporter of the tool: every frame as top-down packed BGR24 rows into one raw file (the
// layout of ffmpeg's rawvideo bgr24), the audio beside it as a WAVE file of the same name with the
// extension ".wav".
#pragma once

#include "Formate/ExportInterfaces.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

class CRawExport final : public IWOXVideoExport {
public:
    CRawExport(int32_t channels, int32_t rate);
    ~CRawExport();
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t exporterFlags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t reserved) override;
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteVideoFrame(uint32_t format, uint64_t frame, BITMAPINFOHEADER* picture,
                                 uint32_t* written, uint32_t flags) override;
    STDMETHODIMP WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples, uint32_t frames,
                                  uint32_t* written, uint32_t flags) override;
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_FAIL; }

    // The frame size the tool asks for instead of the arrangement's (0: the arrangement's).
    void SetSize(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
    }

private:
    std::atomic<ULONG> m_refs{1};
    int32_t m_width = 0, m_height = 0;
    double m_frameRate = 25.0, m_aspect = 0.0;
    int32_t m_channels, m_rate;
    FILE* m_frames = nullptr;
    IWOXVideoExport* m_audio = nullptr;
    std::vector<uint8_t> m_row;
};
