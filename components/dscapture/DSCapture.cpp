// "DSCapture.ax": the record writer. Its "Video" and "Audio" inputs render into the recording's
// exporter: each video sample as a packed picture (its header, then its pixels) with the frame
// number of its start time, each sound sample at the sample-frame position of its start time.
#include "dscapture/DSCapture.h"
#include "Formate/ExportInterfaces.h"
#include "dshow/ModuleServer.h"
#include "dshow/streams.h"

// After the export contract it builds on.
#include "dscapture/ExporterWriterFilter.h"

#include <amvideo.h>
#include <devenum.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// C linkage keeps the four entry points under their plain names and default visibility keeps them
// exported even when the library is built with hidden symbols.
#define DSCAPTURE_EXPORT extern "C" __attribute__((visibility("default")))

// The JPEG-frame video subtype and the MPEG-2 video subtype, offered by the exporters' writers.
DEFINE_GUID(MEDIASUBTYPE_WOXJpegFrames, 0xAFA28FD6, 0x006B, 0x49B9, 0xB6, 0x75, 0xE7, 0xE4, 0xAB, 0x39, 0xCB,
            0xF9);

namespace {

class CDSCaptureFilter;

// One class serves both inputs; the flag given at construction picks the type check and the write
// path. The filter holds its pins as members, so the plain back pointer lives as long as the pin
// does.
class CWriterPin final : public CRenderedInputPin {
public:
    CWriterPin(CDSCaptureFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    CDSCaptureFilter* m_writer;
    bool m_video;
};

// Samples arrive at a pin's Receive and end in WriteVideo or WriteAudio, which call the exporter
// under the write lock, so picture and sound threads never enter it together through these paths.
// That lock also covers the position, the packed picture and the next frame number; the filter
// lock covers the accepted subtypes.
class CDSCaptureFilter final : public CExporterStatusWriterFilter {
public:
    explicit CDSCaptureFilter(HRESULT* result)
        : CExporterStatusWriterFilter("DSCapture", CLSID_DSCaptureFilter),
          m_video(this, &m_filterLock, result, DSCAPTURE_VIDEO_PIN, true),
          m_audio(this, &m_filterLock, result, DSCAPTURE_AUDIO_PIN, false) {
        m_position.dcp_Size = sizeof m_position;
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        return index == 0   ? static_cast<CBasePin*>(&m_video)
               : index == 1 ? static_cast<CBasePin*>(&m_audio)
                            : nullptr;
    }
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        {
            // Numbering and counters restart with each Run. They are cleared before the base class
            // starts the run, and under the write lock, so a write in progress never sees them
            // half reset.
            std::lock_guard<std::mutex> guard(m_writeLock);
            m_position = DSCapturePosition{};
            m_position.dcp_Size = sizeof m_position;
            m_nextFrame = 0;
        }
        return CBaseFilter::Run(start);
    }

    // IWOXInviteVideoExport: 1 the exporter (the base's), 2 an accepted subtype, 3 the position
    // report.
    STDMETHODIMP Operation2(uintptr_t subtype, uintptr_t) override {
        // The argument is a pointer to a GUID carried as an integer. The first subtype added
        // replaces the whole default list in AcceptsVideo: after adding only YUY2, RGB24 is
        // refused. Adding one twice succeeds and changes nothing.
        if (!subtype)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        const GUID& g = *reinterpret_cast<const GUID*>(subtype);
        if (std::find(m_accepted.begin(), m_accepted.end(), g) == m_accepted.end())
            m_accepted.push_back(g);
        return S_OK;
    }
    STDMETHODIMP Operation3(uintptr_t position, uintptr_t size) override {
        if (!position)
            return E_POINTER;
        auto* out = reinterpret_cast<DSCapturePosition*>(position);
        // The caller must fill in dcp_Size before the call; both it and the size argument have to
        // match exactly, so a caller built with another layout gets an error and not a partial
        // record.
        if (size != sizeof *out || out->dcp_Size != sizeof *out)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_writeLock);
        *out = m_position;
        out->dcp_Size = sizeof *out;
        return S_OK;
    }

    // IWOXStatus: the position report out; the host information handed to the exporter.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (!size)
            return E_POINTER;
        // A null buffer asks for the size only. Otherwise the buffer may be larger than the
        // record, and the size is set to what was written.
        if (!buffer) {
            *size = sizeof(DSCapturePosition);
            return S_OK;
        }
        if (*size < int64_t(sizeof(DSCapturePosition)))
            return E_INVALIDARG;
        auto* out = static_cast<DSCapturePosition*>(buffer);
        // Operation3 refuses a record whose size field is not set, so it is filled in here and
        // callers of GetStatus need not do it.
        out->dcp_Size = sizeof *out;
        *size = sizeof *out;
        return Operation3(reinterpret_cast<uintptr_t>(out), sizeof *out);
    }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override {
        if (!host)
            return E_POINTER;
        IWOXVideoExport* exporter = nullptr;
        {
            // The lock is held only while taking a reference. The reference keeps the exporter
            // alive if the member changes meanwhile, and the call into it then runs without
            // holding up the streaming threads.
            std::lock_guard<std::mutex> guard(m_writeLock);
            exporter = m_exporter;
            if (exporter)
                exporter->AddRef();
        }
        if (!exporter)
            return S_FALSE; // nothing to hand it to
        IWOXStatus* status = nullptr;
        HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (SUCCEEDED(hr) && status) {
            hr = status->SetHostInfo(host);
            status->Release();
        } else {
            // An exporter without the status interface is no error: the caller gets S_FALSE, as
            // when there is no exporter.
            hr = S_FALSE;
        }
        exporter->Release();
        return hr;
    }

    bool AcceptsVideo(const GUID& subtype) const {
        static const GUID kDefault[] = {MEDIASUBTYPE_YUY2,          MEDIASUBTYPE_YV12,
                                        MEDIASUBTYPE_I420,          MEDIASUBTYPE_RGB24,
                                        MEDIASUBTYPE_WOXJpegFrames, MEDIASUBTYPE_MPEG2_VIDEO};
        if (m_accepted.empty())
            return std::find(std::begin(kDefault), std::end(kDefault), subtype) != std::end(kDefault);
        return std::find(m_accepted.begin(), m_accepted.end(), subtype) != m_accepted.end();
    }

    // The streaming threads' writes.
    HRESULT WriteVideo(IMediaSample* sample, const CMediaType& mt) {
        BYTE* data = nullptr;
        size_t length = 0;
        if (!SampleBytes(sample, &data, &length))
            return S_OK; // nothing to write
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        REFERENCE_TIME start = 0, stop = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (!m_exporter)
            return S_OK;
        // The frame number of the start time, never behind the one before.
        uint64_t frame = m_nextFrame;
        // Times are in 100 ns units. At 400000 per frame, a start of 1200000 gives frame 3; if 2
        // was next, 2 is left out. A second sample with the same start gets 4, because m_nextFrame
        // is 4 by then. Samples without a usable time simply take the next number.
        if (timed && vih->AvgTimePerFrame > 0 && start >= 0)
            frame = std::max<uint64_t>(frame, uint64_t(std::llround(double(start) / vih->AvgTimePerFrame)));
        // The buffer only grows, so it can be longer than the current picture; the exporter has to
        // go by biSizeImage, not by the buffer.
        const size_t needed = sizeof(BITMAPINFOHEADER) + length;
        if (m_picture.size() < needed)
            m_picture.resize(needed);
        BITMAPINFOHEADER header = vih->bmiHeader;
        // The connection's header describes the format in general, while compressed frames differ
        // in length, so the real byte count of this sample goes in.
        header.biSizeImage = DWORD(length);
        std::memcpy(m_picture.data(), &header, sizeof header);
        std::memcpy(m_picture.data() + sizeof header, data, length);
        uint32_t written = 0;
        const HRESULT hr = m_exporter->WriteVideoFrame(
            EXPORT_VIDEO_FORMAT, frame, reinterpret_cast<BITMAPINFOHEADER*>(m_picture.data()), &written, 0);
        // A failed picture leaves m_nextFrame alone, so its number stays free for the next sample.
        // The error goes back to the sender of the sample.
        if (FAILED(hr)) {
            ++m_position.dcp_Failures;
            return hr;
        }
        ++m_position.dcp_VideoFrames;
        m_position.dcp_LastFrameNumber = frame;
        if (timed)
            m_position.dcp_VideoEnd = stop;
        m_nextFrame = frame + 1;
        return S_OK;
    }
    HRESULT WriteAudio(IMediaSample* sample, const CMediaType& mt) {
        BYTE* data = nullptr;
        size_t length = 0;
        const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        if (wf->nBlockAlign == 0 || !SampleBytes(sample, &data, &length))
            return S_OK;
        REFERENCE_TIME start = 0, stop = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        // Whole sample frames only: 4098 bytes of 16-bit stereo, at 4 bytes each, give 1024 and
        // the last 2 bytes are dropped.
        const uint32_t frames = uint32_t(length) / wf->nBlockAlign;
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (!m_exporter)
            return S_OK;
        uint64_t position = m_position.dcp_AudioFrames;
        // A start of 5000000 (half a second) at 48000 Hz gives position 24000. Unlike picture
        // numbers, this is not held to be ascending. Without a time, the count of sample frames
        // written since Run is used.
        if (timed && start >= 0)
            position = uint64_t(std::llround(double(start) * wf->nSamplesPerSec / 1e7));
        uint32_t written = 0;
        const HRESULT hr = m_exporter->WriteAudioBuffer(
            EXPORT_AUDIO_FORMAT, position, reinterpret_cast<const short*>(data), frames, &written, 0);
        if (FAILED(hr)) {
            ++m_position.dcp_Failures;
            return hr;
        }
        m_position.dcp_AudioFrames += frames;
        if (timed)
            m_position.dcp_AudioEnd = stop;
        return S_OK;
    }
    // Enlarges the packed picture's buffer ahead of streaming and never shrinks it; WriteVideo
    // still grows it when a sample turns out larger.
    void Reserve(size_t pictureBytes) {
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (m_picture.size() < pictureBytes)
            m_picture.resize(pictureBytes);
    }

private:
    CWriterPin m_video;
    CWriterPin m_audio;
    std::vector<GUID> m_accepted; // under the filter lock; set while stopped
    std::vector<BYTE> m_picture;  // under the write lock, as the position
    DSCapturePosition m_position{};
    // The lowest number the next picture may get, one past the last picture written; under the
    // write lock.
    uint64_t m_nextFrame = 0;
};

CWriterPin::CWriterPin(CDSCaptureFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video)
    : CRenderedInputPin("CWriterPin", filter, lock, result, name), m_writer(filter), m_video(video) {}

HRESULT CWriterPin::CheckMediaType(const CMediaType* mt) {
    if (!mt || !mt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The length check matters because WriteVideo reads the format block as a VIDEOINFOHEADER
    // without checking again.
    if (m_video)
        return mt->majortype == MEDIATYPE_Video && mt->formattype == FORMAT_VideoInfo &&
                       mt->cbFormat >= sizeof(VIDEOINFOHEADER) && m_writer->AcceptsVideo(mt->subtype)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    // 16 bytes are enough: a plain PCM format may end before the cbSize field of WAVEFORMATEX,
    // which is not read here.
    if (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx || mt->cbFormat < 16)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    // WriteAudio passes the bytes on as 16-bit values, so only tightly packed PCM is let in: a
    // block of 2 bytes for mono, 4 for stereo.
    return wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 && wf->nChannels >= 1 &&
                   wf->nChannels <= 2 && wf->nSamplesPerSec > 0 && wf->nBlockAlign == 2 * wf->nChannels
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CWriterPin::CompleteConnect(IPin* receivePin) {
    // The base class goes first, and its failure is returned with nothing reserved. Uncompressed
    // formats may state an image size of 0; then only the header's room is made and the first
    // sample enlarges it.
    const HRESULT hr = CRenderedInputPin::CompleteConnect(receivePin);
    // The packed picture's room is made here, not on the streaming thread.
    if (SUCCEEDED(hr) && m_video)
        m_writer->Reserve(
            sizeof(BITMAPINFOHEADER) +
            reinterpret_cast<const VIDEOINFOHEADER*>(CurrentMediaType().pbFormat)->bmiHeader.biSizeImage);
    return hr;
}

STDMETHODIMP CWriterPin::Receive(IMediaSample* sample) {
    const HRESULT hr = CRenderedInputPin::Receive(sample);
    // Anything but S_OK, including the S_FALSE of a flush, means the sample must not be used, so
    // it is returned without writing.
    if (hr != S_OK)
        return hr;
    return m_video ? m_writer->WriteVideo(sample, CurrentMediaType())
                   : m_writer->WriteAudio(sample, CurrentMediaType());
}

CUnknown* MakeWriter(IUnknown*, const void*, HRESULT* result) {
    return new CDSCaptureFilter(result);
}

} // namespace

DSCAPTURE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_DSCaptureFilter, &MakeWriter, riid, object);
}

DSCAPTURE_EXPORT HRESULT DllCanUnloadNow() {
    // COM is always told that the library is still in use, so it is not unloaded when COM frees
    // unused libraries.
    return S_FALSE;
}

DSCAPTURE_EXPORT HRESULT DllRegisterServer() {
    // The order matches GetPin: video, then audio. The table is static, so its address lies inside
    // this library and can serve to find the module's file. The merit keeps the filter out of
    // automatic graph building; a program has to add it explicitly.
    static const dshow::FilterServerPin kPins[] = {{false, &MEDIATYPE_Video}, {false, &MEDIATYPE_Audio}};
    return dshow::RegisterFilterServer(CLSID_DSCaptureFilter, u"DSCapture", dshow::ModuleFileOf(&kPins),
                                       MERIT_DO_NOT_USE, kPins, 2);
}

DSCAPTURE_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_DSCaptureFilter);
}
