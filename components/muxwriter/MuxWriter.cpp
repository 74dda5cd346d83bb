// "MuxWriter.ax": the multiplex writer of the DVB recordings. Video PES payload on the first
// input, audio on the second; headers off, the elementary bytes to the recording's exporter.
#include "muxwriter/MuxWriter.h"

#include "Formate/ExportInterfaces.h"
#include "Formate/MPEGMuxExport.h"
#include "dshow/ModuleServer.h"
#include "dshow/streams.h"

// After the export contract it builds on.
#include "dscapture/ExporterWriterFilter.h"

#include <mutex>

#define MUXWRITER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class CMuxWriterFilter;

class CMuxPin final : public CRenderedInputPin {
public:
    CMuxPin(CMuxWriterFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, uint32_t stream);
    // Whatever the demultiplexer's pin was made with: the writer looks at the bytes.
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    CMuxWriterFilter* m_writer;
    uint32_t m_stream;
};

class CMuxWriterFilter final : public CExporterWriterFilter {
public:
    explicit CMuxWriterFilter(HRESULT* result)
        : CExporterWriterFilter("MuxWriter", CLSID_MuxWriterFilter),
          m_video(this, &m_filterLock, result, MUXWRITER_VIDEO_PIN, MUX_STREAM_VIDEO),
          m_audio(this, &m_filterLock, result, MUXWRITER_AUDIO_PIN, MUX_STREAM_AUDIO) {}
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_video : index == 1 ? &m_audio : nullptr; }

    // The streaming threads' write; the two inputs take turns at the exporter.
    HRESULT Write(IMediaSample* sample, uint32_t stream) {
        BYTE* data = nullptr;
        size_t length = 0;
        if (!SampleBytes(sample, &data, &length))
            return S_OK;
        const size_t header = MuxWriterPesHeaderBytes(data, length);
        if (length <= header)
            return S_OK;
        REFERENCE_TIME start = 0, stop = 0;
        if (FAILED(sample->GetTime(&start, &stop)))
            start = 0;
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (!m_exporter)
            return S_OK;
        return m_exporter->WriteProprietaryData(0, static_cast<uint64_t>(start), data + header,
                                                static_cast<uint32_t>(length - header), stream);
    }

private:
    CMuxPin m_video, m_audio;
};

CMuxPin::CMuxPin(CMuxWriterFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, uint32_t stream)
    : CRenderedInputPin("CMuxPin", filter, lock, result, name), m_writer(filter), m_stream(stream) {}

STDMETHODIMP CMuxPin::Receive(IMediaSample* sample) {
    const HRESULT hr = CRenderedInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_writer->Write(sample, m_stream);
}

CUnknown* MakeMuxWriter(IUnknown*, const void*, HRESULT* result) {
    return new CMuxWriterFilter(result);
}

} // namespace

MUXWRITER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_MuxWriterFilter, &MakeMuxWriter, riid, object);
}

MUXWRITER_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}

MUXWRITER_EXPORT HRESULT DllRegisterServer() {
    static const dshow::FilterServerPin kPins[] = {{false, &MEDIATYPE_Video}, {false, &MEDIATYPE_Audio}};
    return dshow::RegisterFilterServer(CLSID_MuxWriterFilter, u"MuxWriter", dshow::ModuleFileOf(&kPins),
                                       MERIT_DO_NOT_USE, kPins, 2);
}

MUXWRITER_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_MuxWriterFilter);
}
