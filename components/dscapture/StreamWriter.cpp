// "StreamWriter.ax": the stream writer of an encoder card's recordings. Its one input takes the
// card's byte stream and hands each sample's bytes unchanged to the recording's exporter.
#include "dscapture/DSCapture.h"
#include "dscapture/StreamWriter.h"
#include "Formate/ExportInterfaces.h"
#include "dshow/ModuleServer.h"
#include "dshow/streams.h"

// After the export contract it builds on.
#include "dscapture/ExporterWriterFilter.h"

#include <cstring>
#include <mutex>

// C linkage keeps the entry point names unmangled, and default visibility keeps them exported, so
// a host can look them up by name.
#define STREAMWRITER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class CStreamWriterFilter;

class CStreamPin final : public CRenderedInputPin {
public:
    // Defined after the filter class, because passing the filter to the base constructor needs the
    // complete type.
    CStreamPin(CStreamWriterFilter* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // Only the major type is compared, so a stream of whatever subtype connects; a null type
        // is refused.
        return mt && mt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    // Not owned: the pin is a member of this filter and so can't outlive it.
    CStreamWriterFilter* m_writer;
};

class CStreamWriterFilter final : public CExporterStatusWriterFilter {
public:
    // The pin shares m_filterLock, which lives in a base class and is therefore built before the
    // pin. Pin construction errors come back through result.
    explicit CStreamWriterFilter(HRESULT* result)
        : CExporterStatusWriterFilter("StreamWriter", CLSID_StreamWriterFilter),
          m_pin(this, &m_filterLock, result) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }
    // Starts the counters afresh for each run but carries the host's option over. The write lock
    // is dropped before the base call: Operation1 takes the filter lock first and the write lock
    // second, and holding them the other way round here could deadlock.
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        {
            std::lock_guard<std::mutex> guard(m_writeLock);
            const uint32_t option = m_status.swr_Option;
            m_status = StreamWriterStatus{};
            // The value-initialised block has size 0, so the size is set again; -1 below means no
            // timed sample yet.
            m_status.swr_Size = sizeof m_status;
            m_status.swr_Option = option;
            m_status.swr_FirstStart = -1;
        }
        return CBaseFilter::Run(start);
    }

    // IWOXStatus: the status block out; a whole block in sets the option value.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (!size)
            return E_POINTER;
        // A null buffer asks for the size only: the caller gets 56 and can call again with a block
        // that large.
        if (!buffer) {
            *size = sizeof(StreamWriterStatus);
            return S_OK;
        }
        if (*size != int64_t(sizeof(StreamWriterStatus)))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_writeLock);
        std::memcpy(buffer, &m_status, sizeof m_status);
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t) override {
        if (!buffer)
            return E_POINTER;
        StreamWriterStatus in{};
        if (size != int64_t(sizeof in))
            return E_INVALIDARG;
        // Copied to a local first, so the caller's buffer needs no particular alignment and the
        // lock is held just for the one assignment.
        std::memcpy(&in, buffer, sizeof in);
        if (in.swr_Size != sizeof in)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_writeLock);
        m_status.swr_Option = in.swr_Option;
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return E_NOTIMPL; }

    // The streaming thread's write.
    HRESULT Write(IMediaSample* sample) {
        BYTE* data = nullptr;
        size_t length = 0;
        if (!SampleBytes(sample, &data, &length))
            return S_OK;
        REFERENCE_TIME start = 0, stop = 0;
        // Untimed samples are still written and counted; they merely leave the two stream times
        // alone.
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        // Held across the exporter call, so Operation1 can't release the exporter during a write.
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (!m_exporter)
            return S_OK;
        // The sample count so far serves as the block's number: 0, 1, 2 and so on. A refused write
        // doesn't advance it, so the next sample gets the same number. The length came from a
        // positive LONG and fits 32 bits.
        const HRESULT hr =
            m_exporter->WriteProprietaryData(0, m_status.swr_Samples, data, uint32_t(length), 0);
        if (FAILED(hr)) {
            ++m_status.swr_Failures;
            return hr;
        }
        m_status.swr_Bytes += uint64_t(length);
        ++m_status.swr_Samples;
        if (timed) {
            if (m_status.swr_FirstStart < 0)
                m_status.swr_FirstStart = start;
            m_status.swr_LastStop = stop;
        }
        return S_OK;
    }

private:
    CStreamPin m_pin;
    StreamWriterStatus m_status{sizeof(StreamWriterStatus), 0, 0, 0, -1, 0, 0, {}};
};

CStreamPin::CStreamPin(CStreamWriterFilter* filter, CCritSec* lock, HRESULT* result)
    : CRenderedInputPin("CStreamPin", filter, lock, result, STREAMWRITER_PIN), m_writer(filter) {}

STDMETHODIMP CStreamPin::Receive(IMediaSample* sample) {
    const HRESULT hr = CRenderedInputPin::Receive(sample);
    // Compared with S_OK rather than tested with FAILED, because S_FALSE, the base's answer while
    // flushing, must also keep the sample from the exporter.
    if (hr != S_OK)
        return hr;
    return m_writer->Write(sample);
}

CUnknown* MakeStreamWriter(IUnknown*, const void*, HRESULT* result) {
    return new CStreamWriterFilter(result);
}

} // namespace

STREAMWRITER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_StreamWriterFilter, &MakeStreamWriter, riid, object);
}

STREAMWRITER_EXPORT HRESULT DllCanUnloadNow() {
    // Always refuses, so COM keeps the module loaded.
    return S_FALSE;
}

STREAMWRITER_EXPORT HRESULT DllRegisterServer() {
    // Static, so its address lies inside this module and ModuleFileOf can find the file from it.
    static const dshow::FilterServerPin kPins[] = {{false, &MEDIATYPE_Stream}};
    // This merit keeps the filter out of automatic graph building; a host has to create it by its
    // class id.
    return dshow::RegisterFilterServer(CLSID_StreamWriterFilter, u"StreamWriter", dshow::ModuleFileOf(&kPins),
                                       MERIT_DO_NOT_USE, kPins, 1);
}

STREAMWRITER_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_StreamWriterFilter);
}
