// The file source (CLSID_AsyncReader): loads a file by name and hands its bytes to the filter
// downstream through IAsyncReader on its one output pin, read where they are asked for. Queued
// requests are read at once and handed back in order by WaitForNext.
#include "dshow/AsyncReader.h"
#include "dshow/streams.h"
#include "StreamPuller.h"
#include "win32/strings.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace {

// Load opens the file and makes the single output pin visible. Reads, queued or direct, then go
// from the pin to the filter's ReadAt, which serialises them on one shared FILE. Byte positions
// travel in sample times, at 10,000,000 units a byte. Request does its read on the caller's thread
// and queues the outcome for WaitForNext; the queue and the flushing flag share a lock of their
// own, and BeginFlush and EndFlush switch the flag.
class CAsyncFileSource;

class CAsyncOutputPin final : public CBasePin, public IAsyncReader {
public:
    CAsyncOutputPin(CAsyncFileSource* filter, CCritSec* lock, HRESULT* hr);
    ~CAsyncOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IAsyncReader)
            return GetInterface(static_cast<IAsyncReader*>(this), object);
        return CBasePin::NonDelegatingQueryInterface(riid, object);
    }

    HRESULT CheckMediaType(const CMediaType* mt) override {
        // Only the major type counts here, so a stream of any subtype passes.
        return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        mt->SetSubtype(&MEDIASUBTYPE_NULL);
        // A plain byte stream: fixed samples of one byte, with no claim about what the bytes
        // contain.
        mt->bFixedSizeSamples = TRUE;
        mt->lSampleSize = 1;
        return S_OK;
    }
    // The downstream pin pulls: it needs no allocator or IMemInputPin of ours.
    HRESULT CheckConnect(IPin* pin) override;

    // Uses the caller's allocator if there is one, else makes its own. Either way the caller
    // receives one reference on success, and that reference is dropped again if the properties are
    // refused.
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                  IMemAllocator** actual) override {
        if (!props || !actual)
            return E_POINTER;
        *actual = nullptr;
        IMemAllocator* allocator = preferred;
        if (allocator)
            allocator->AddRef();
        else {
            HRESULT hr = S_OK;
            auto* made = new CMemAllocator("AsyncReader allocator", nullptr, &hr);
            // A new base-class object starts with no references; this query takes the first one,
            // so a later Release can destroy it.
            made->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&allocator));
        }
        ALLOCATOR_PROPERTIES got{};
        // This changes the caller's own structure, not a copy.
        if (props->cbAlign < 1)
            props->cbAlign = 1;
        HRESULT hr = allocator->SetProperties(props, &got);
        if (FAILED(hr)) {
            allocator->Release();
            return hr;
        }
        *actual = allocator;
        return S_OK;
    }
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override {
        if (!sample)
            return E_POINTER;
        REFERENCE_TIME start = 0, end = 0;
        if (FAILED(sample->GetTime(&start, &end)))
            return VFW_E_SAMPLE_TIME_NOT_SET;
        // Times divide back into bytes: a start of 20,480,000,000 is byte 2048, and an end of
        // 40,960,000,000 makes the length 2048.
        const LONGLONG position = start / 10000000;
        const LONG length = static_cast<LONG>((end - start) / 10000000);
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        // Checked before reading, so that a request cannot write past the sample's buffer.
        if (length < 0 || length > sample->GetSize())
            return E_INVALIDARG;
        // Held across the read as well, so results are queued in the order the requests got the
        // lock, and BeginFlush waits for a read under way.
        std::unique_lock<std::mutex> guard(m_queueLock);
        // A refused sample is not queued and so does not come back through WaitForNext.
        if (m_flushing)
            return VFW_E_WRONG_STATE;
        LONG read = 0;
        // A failed or short read does not fail the request. Its result is stored with the sample
        // and is what WaitForNext returns for it.
        HRESULT hr = ReadAt(position, length, buffer, &read);
        sample->SetActualDataLength(read);
        // The caller's own reference stays with the queued sample and comes back by WaitForNext:
        // it releases the sample once, as for any sample it got from GetBuffer.
        m_done.push_back({sample, user, hr});
        m_ready.notify_all();
        return S_OK;
    }
    STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override {
        if (!sample || !user)
            return E_POINTER;
        *sample = nullptr;
        *user = 0;
        std::unique_lock<std::mutex> guard(m_queueLock);
        // Flushing also satisfies the wait, so that a thread blocked on an empty queue gets out.
        const auto ready = [&] { return !m_done.empty() || m_flushing; };
        // INFINITE is kept apart because, taken as a number of milliseconds, it would be a finite
        // wait of about 49 days.
        if (timeout == INFINITE)
            m_ready.wait(guard, ready);
        else if (!m_ready.wait_for(guard, std::chrono::milliseconds(timeout), ready))
            return VFW_E_TIMEOUT;
        // The wait ended with nothing queued, so a flush is on: the caller gets an error and a
        // null sample.
        if (m_done.empty())
            return VFW_E_WRONG_STATE;
        const Done d = m_done.front();
        m_done.pop_front();
        *sample = d.sample; // the caller's own sample, handed back
        *user = d.user;
        // During a flush the sample is still handed back, but its own read result is replaced by
        // the error.
        return m_flushing ? VFW_E_WRONG_STATE : d.result;
    }
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override {
        if (!sample)
            return E_POINTER;
        REFERENCE_TIME start = 0, end = 0;
        if (FAILED(sample->GetTime(&start, &end)))
            return VFW_E_SAMPLE_TIME_NOT_SET;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        // The same byte arithmetic as in Request. This path uses neither the queue nor the
        // flushing flag, so it also works during a flush.
        const LONG length = static_cast<LONG>((end - start) / 10000000);
        if (length < 0 || length > sample->GetSize())
            return E_INVALIDARG;
        LONG read = 0;
        HRESULT hr = ReadAt(start / 10000000, length, buffer, &read);
        sample->SetActualDataLength(read);
        return hr;
    }
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        if (!buffer && length > 0)
            return E_POINTER;
        // The byte count is dropped here; the caller learns of a short read only from S_FALSE.
        LONG read = 0;
        return ReadAt(position, length, buffer, &read);
    }
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    STDMETHODIMP BeginFlush() override {
        // The flag changes under the lock, so a waiter cannot test it, miss the notification and
        // then go to sleep.
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_flushing = true;
        m_ready.notify_all();
        return S_OK;
    }
    STDMETHODIMP EndFlush() override {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_flushing = false;
        // The caller collects flushed samples by WaitForNext before this (they come back with
        // VFW_E_WRONG_STATE); any left are forgotten, not released: the reference is the caller's.
        m_done.clear();
        return S_OK;
    }

private:
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read);

    struct Done {
        IMediaSample* sample;
        DWORD_PTR user;
        HRESULT result;
    };
    // Not a counted reference: the filter owns the pin and deletes it in its destructor.
    CAsyncFileSource* m_source;
    // Guards m_done and m_flushing. Request takes it before the filter's m_readLock, so code
    // holding m_readLock must not call back into the queue.
    std::mutex m_queueLock;
    std::condition_variable m_ready;
    std::deque<Done> m_done;
    bool m_flushing = false;
};

class CAsyncFileSource final : public CBaseFilter, public IFileSourceFilter {
public:
    CAsyncFileSource() : CBaseFilter("AsyncReader", nullptr, &m_filterLock, CLSID_AsyncReader) {
        HRESULT hr = S_OK;
        // The pin exists from the start, but GetPinCount and GetPin hide it until a file is
        // loaded.
        m_pin = new CAsyncOutputPin(this, &m_filterLock, &hr);
    }
    ~CAsyncFileSource() override {
        // Deleted in the body, while m_filterLock, which the pin was given, still exists.
        delete m_pin;
        if (m_file)
            fclose(m_file);
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return m_file ? 1 : 0; }
    CBasePin* GetPin(int index) override { return index == 0 && m_file ? m_pin : nullptr; }

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) override {
        if (!fileName)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        if (m_file)
            return E_UNEXPECTED; // one file per source
        // The name is kept in UTF-16 so that GetCurFile can return it as it was given, while fopen
        // gets UTF-8.
        std::u16string wide;
        for (const OLECHAR* p = fileName; *p; ++p)
            wide.push_back(static_cast<char16_t>(*p));
        // The count includes the terminating null: "a.avi" gives 6, and the path is cut to 5
        // below. A failed conversion gives 0, which leaves an empty path and the not-found result.
        const int n = WideCharToMultiByte(CP_UTF8, 0, fileName, -1, nullptr, 0, nullptr, nullptr);
        std::string path(n > 1 ? size_t(n) : 1, '\0');
        if (n > 1)
            WideCharToMultiByte(CP_UTF8, 0, fileName, -1, path.data(), n, nullptr, nullptr);
        path.resize(n > 1 ? size_t(n - 1) : 0);
        FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
        if (!f)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (fseeko(f, 0, SEEK_END) != 0) {
            fclose(f);
            return E_FAIL;
        }
        // The size is taken once, at the end of the file. Bytes added to the file later are not
        // served, because ReadAt compares positions with this value.
        m_size = ftello(f);
        m_file = f;
        m_name = wide;
        // Tells pin enumerators already handed out that the set of pins has changed.
        IncrementPinVersion();
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) override {
        if (!fileName)
            return E_POINTER;
        *fileName = nullptr;
        CAutoLock lock(&m_filterLock);
        if (!m_file)
            return E_FAIL;
        // Allocated with the COM task allocator because the caller has to free it with
        // CoTaskMemFree.
        auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(OLECHAR)));
        if (!out)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < m_name.size(); ++i)
            out[i] = static_cast<OLECHAR>(m_name[i]);
        out[m_name.size()] = 0;
        *fileName = out;
        if (mt) {
            CMediaType type;
            m_pin->GetMediaType(0, &type);
            CopyMediaType(mt, &type);
        }
        return S_OK;
    }

    // S_OK means every byte asked for was read. In a file of 1000 bytes, 200 bytes from 900 give
    // S_FALSE with *read at 100, and a start at 1000 or later gives S_FALSE with 0.
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) {
        *read = 0;
        if (position < 0 || length < 0)
            return E_INVALIDARG;
        // Seek and read use the one file position, so both must happen under the same lock or two
        // callers would read from each other's place.
        std::lock_guard<std::mutex> guard(m_readLock);
        if (!m_file)
            return E_UNEXPECTED;
        // Tested before the end of the file, so an empty read there succeeds. It also returns
        // before the buffer is used, which SyncRead allows to be null when the length is 0.
        if (length == 0)
            return S_OK;
        if (position >= m_size)
            return S_FALSE;
        if (fseeko(m_file, position, SEEK_SET) != 0)
            return E_FAIL;
        const size_t got = fread(buffer, 1, size_t(length), m_file);
        *read = static_cast<LONG>(got);
        if (got == size_t(length))
            return S_OK;
        // A short count alone does not tell the end of the file from a device error; ferror does.
        return ferror(m_file) ? E_FAIL : S_FALSE;
    }
    LONGLONG Size() const { return m_size; }

private:
    CCritSec m_filterLock;
    CAsyncOutputPin* m_pin = nullptr;
    std::mutex m_readLock;
    FILE* m_file = nullptr;
    LONGLONG m_size = 0;
    std::u16string m_name;
};

CAsyncOutputPin::CAsyncOutputPin(CAsyncFileSource* filter, CCritSec* lock, HRESULT* hr)
    : CBasePin("AsyncReader output", filter, lock, hr, u"Output", PINDIR_OUTPUT), m_source(filter) {}

CAsyncOutputPin::~CAsyncOutputPin() {
    // Forgets samples still queued without releasing them, as their references belong to the
    // caller.
    EndFlush();
}

HRESULT CAsyncOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    // Only a pin that pulls takes this stream: one that waits for samples pushed to it does not,
    // unless it says it pulls too.
    IMemInputPin* pushed = nullptr;
    if (SUCCEEDED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pushed))) && pushed) {
        // The query only asks whether the interface exists, so its reference is given back at
        // once.
        pushed->Release();
        IUnknown* puller = nullptr;
        if (SUCCEEDED(pin->QueryInterface(IID_IStreamPuller, reinterpret_cast<void**>(&puller))) && puller) {
            puller->Release();
            return S_OK;
        }
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
    // The whole file can be read from the moment it is loaded, so the total and the available
    // length are the same.
    if (!total || !available)
        return E_POINTER;
    *total = *available = m_source->Size();
    return S_OK;
}

HRESULT CAsyncOutputPin::ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) {
    return m_source->ReadAt(position, length, buffer, read);
}

CUnknown* MakeAsyncReader(IUnknown*, const void*, HRESULT*) {
    return new CAsyncFileSource;
}

} // namespace

namespace dshow {
CClassFactory::Make AsyncReaderMaker() {
    return &MakeAsyncReader;
}
} // namespace dshow
