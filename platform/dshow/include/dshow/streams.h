// The filter base classes: media types, locks, samples and allocators, pins, filters, the
// in-place transform and persistence to a stream. Filters of the program and of loaded modules
// derive from these; delivery is synchronous (Receive runs in the caller's thread).
#pragma once

#include "com/unknown.h"
#include "dshow.h"
#include "win32/mmsystem.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Handing out new objects.

// The interface of a new object (made without a reference), which goes with the answer's last
// reference, or at once when it does not have the interface.
HRESULT QueryNewObject(CUnknown* object, REFIID riid, void** out);

// A class object that makes its instances through a function; context is the function's own.
class CClassFactory final : public CUnknown, public IClassFactory {
public:
    // The new object without a reference, or null; outer is the aggregating owner, when allowed.
    using Make = CUnknown* (*)(IUnknown* outer, const void* context, HRESULT* result);
    CClassFactory(Make make, const void* context, bool aggregatable = false);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    // The classes of this process live as long as it does.
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    Make m_make;
    const void* m_context;
    bool m_aggregatable;
};

// Class objects registered for in-process creation: one factory per class id.
struct ClassObjectEntry {
    const CLSID* clsid;
    CClassFactory::Make make;
    const void* context = nullptr;
};
// The first failing registration's result, else S_OK.
HRESULT RegisterClassObjects(const ClassObjectEntry* entries, size_t count);

// ---------------------------------------------------------------------------------------------
// Locks.
class CCritSec {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    std::recursive_mutex& Native() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
    ~CAutoLock() { m_lock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_lock;
};

// ---------------------------------------------------------------------------------------------
// A media type that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    ~CMediaType();
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    // Same major type, subtype, format type and format bytes.
    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    HRESULT Set(const AM_MEDIA_TYPE& other);
    bool IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies bytes into a new format block; false when out of memory.
    bool SetFormat(const BYTE* format, ULONG length);
    void SetType(const GUID* type) { majortype = *type; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    void SetSampleSize(ULONG size);
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
    void ResetFormatBuffer();
    // Each GUID_NULL field of partial matches anything.
    bool MatchesPartial(const CMediaType* partial) const;
    bool IsPartiallySpecified() const;
};

// An audio media type around a WAVEFORMATEX (fixed-size samples of one block each).
HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* mt, BOOL setFormat);

// ---------------------------------------------------------------------------------------------
// Samples and allocators.
class CBaseAllocator;

class CMediaSample : public IMediaSample {
public:
    CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG length);
    virtual ~CMediaSample();

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // The last release hands the sample back to its allocator.
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** buffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL sync) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL preroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** mt) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL discontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;

    // Clears times, flags and the type before the sample is handed out again.
    void ResetForReuse();

private:
    friend class CBaseAllocator;
    CBaseAllocator* m_allocator;
    std::atomic<LONG> m_ref{0};
    BYTE* m_buffer;
    LONG m_size;
    LONG m_actual;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_end = 0;
    LONGLONG m_mediaStart = 0;
    LONGLONG m_mediaEnd = 0;
    bool m_timeValid = false;
    bool m_stopValid = false;
    bool m_mediaTimeValid = false;
    bool m_sync = false;
    bool m_preroll = false;
    bool m_discontinuity = false;
    AM_MEDIA_TYPE* m_type = nullptr;
};

// Hands out a fixed set of samples; GetBuffer waits for a free one unless AM_GBF_NOWAIT.
class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(const char* name, IUnknown* outer, HRESULT* result);
    ~CBaseAllocator() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                           DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

protected:
    // Makes the samples for the committed properties; frees them.
    virtual HRESULT Alloc() = 0;
    virtual void Free() = 0;

    std::mutex m_lock;
    std::condition_variable m_freed;
    ALLOCATOR_PROPERTIES m_props{};
    bool m_committed = false;
    bool m_decommitPending = false;
    std::vector<CMediaSample*> m_free;
    std::vector<CMediaSample*> m_all;
    LONG m_outstanding = 0;
};

// Samples in one block of memory, made at commit and kept until the allocator goes or the
// properties change.
class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(const char* name, IUnknown* outer, HRESULT* result);
    ~CMemAllocator() override;
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;
    void ReallyFree();

private:
    BYTE* m_memory = nullptr;
    ALLOCATOR_PROPERTIES m_made{};
};

// ---------------------------------------------------------------------------------------------
// Pins and filters.
class CBaseFilter;

class CBasePin : public CUnknown, public IPin {
public:
    CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
             PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    // A pin lives as long as its filter: its count is the filter's.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // What derived pins decide.
    virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
    // The position-th preferred type: S_OK, VFW_S_NO_MORE_ITEMS past the end, E_INVALIDARG below 0.
    virtual HRESULT GetMediaType(int position, CMediaType* mt);
    virtual HRESULT SetMediaType(const CMediaType* mt);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT BreakConnect();
    // The filter's state changes, pin by pin.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    bool IsConnected() const { return m_connected != nullptr; }
    IPin* GetConnected() const { return m_connected; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    bool IsStopped() const;
    const std::wstring& PinName() const { return m_pinName; }
    CBaseFilter* Filter() const { return m_filter; }

protected:
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* mt);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
    HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* partial);
    HRESULT DisconnectInternal();

    CBaseFilter* m_filter;
    CCritSec* m_lock;
    std::wstring m_pinName;
    PIN_DIRECTION m_dir;
    IPin* m_connected = nullptr; // with a reference
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_rate = 1.0;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                   LPCWSTR pinName);
    ~CBaseOutputPin() override;

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Sets the buffer count and size on the allocator the connection uses.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // The downstream pin's allocator, else one of our own.
    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
    virtual HRESULT InitAllocator(IMemAllocator** allocator);

    virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                      DWORD flags);
    virtual HRESULT Deliver(IMediaSample* sample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // Output pins take no data from upstream.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    IMemAllocator* Allocator() const { return m_allocator; }

protected:
    IMemAllocator* m_allocator = nullptr;
    IMemInputPin* m_inputPin = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                  LPCWSTR pinName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    // Checks the state; derived pins process the sample after calling this.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    // S_OK while samples may be taken: running or paused, not flushing, no error.
    virtual HRESULT CheckStreaming();
    // A sample that carries a type (its upstream changed the type while connected, after asking
    // QueryAccept) makes that the connection's type when the pin accepts it now, before the
    // sample is taken; VFW_E_INVALIDMEDIATYPE refuses the sample.
    virtual HRESULT ReceiveTypeChange(const CMediaType* mt);
    bool IsFlushing() const { return m_flushing.load(std::memory_order_acquire); }
    bool IsReadOnly() const { return m_readOnly; }

protected:
    IMemAllocator* m_allocator = nullptr;
    bool m_readOnly = false;
    // Set by the control thread (flushes, state changes) and read by the streaming thread on
    // every sample, which does not take the filter lock.
    std::atomic<bool> m_flushing{false};
    std::atomic<bool> m_runTimeError{false};
};

// An input pin of a renderer: the end of its stream is the end of the graph's run.
class CRenderedInputPin : public CBaseInputPin {
public:
    using CBaseInputPin::CBaseInputPin;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;
    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME start) override;

protected:
    // Under the filter's lock (the pin's lock).
    bool m_atEndOfStream = false;
    bool m_completeNotified = false;
};

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    CBaseFilter(const char* objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid,
                HRESULT* result = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    // By pin name.
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;
    // Pins are added and removed while the filter runs only by filters that say so.
    virtual LONG GetPinVersion() { return m_pinVersion; }
    void IncrementPinVersion() { ++m_pinVersion; }

    // Sends an event to the graph (IMediaEventSink), when in one.
    HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);

    bool IsActive() const { return State() != State_Stopped; }
    bool IsStopped() const { return State() == State_Stopped; }
    FILTER_STATE State() const { return m_state.load(std::memory_order_acquire); }
    IFilterGraph* Graph() const { return m_graph; }
    CCritSec* FilterLock() const { return m_lock; }

protected:
    CCritSec* m_lock;
    CLSID m_clsid;
    // Changed under the filter lock by the control thread; the streaming thread reads it
    // without the lock before it takes each sample.
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    IReferenceClock* m_clock = nullptr; // with a reference
    REFERENCE_TIME m_start = 0;
    IFilterGraph* m_graph = nullptr;   // no reference: the graph holds the filter
    IMediaEventSink* m_sink = nullptr; // no reference, as m_graph
    std::wstring m_name;
    LONG m_pinVersion = 1;
};

// ---------------------------------------------------------------------------------------------
// A filter with one input and one output that changes samples where they are and passes the
// same sample on: no copy, nothing allocated per sample. Both pins take the same type.
class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CBaseInputPin {
public:
    CTransInPlaceInputPin(CTransInPlaceFilter* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    // With both pins connected a new type passes when the filter and the pin behind it take it:
    // the samples go on with the type they carry.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT ReceiveTypeChange(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CTransInPlaceFilter* m_transform;
};

class CTransInPlaceOutputPin : public CBaseOutputPin {
public:
    CTransInPlaceOutputPin(CTransInPlaceFilter* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CTransInPlaceFilter* m_transform;
};

class CTransInPlaceFilter : public CBaseFilter {
public:
    CTransInPlaceFilter(const char* objectName, IUnknown* outer, REFCLSID clsid, HRESULT* result);
    ~CTransInPlaceFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    // S_OK when the filter takes that type on both pins.
    virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
    // Works on the sample in place; S_FALSE drops it (nothing delivered), a failure stops the stream.
    virtual HRESULT Transform(IMediaSample* sample) = 0;
    // The connected type is known (after both pins agreed on it, or the input did).
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT Receive(IMediaSample* sample);

    CTransInPlaceInputPin* InputPin() const { return m_input; }
    CTransInPlaceOutputPin* OutputPin() const { return m_output; }

protected:
    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CTransInPlaceInputPin* m_input = nullptr;
    CTransInPlaceOutputPin* m_output = nullptr;
};

// ---------------------------------------------------------------------------------------------
// IPersistStream over a header (class id, version, data size: 24 bytes) and the filter's data.
class CPersistStream : public IPersistStream {
public:
    static constexpr ULONG kHeaderBytes = 24;

    CPersistStream(IUnknown* owner, HRESULT* result);
    virtual ~CPersistStream();

    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    // What derived classes keep: the data after the header, at most SizeMax bytes.
    virtual HRESULT WriteToStream(IStream* stream) = 0;
    virtual HRESULT ReadFromStream(IStream* stream) = 0;
    virtual int SizeMax() = 0;
    virtual DWORD GetSoftwareVersion() { return 0; }
    HRESULT SetDirty(BOOL dirty);

protected:
    bool m_dirty = false;
    DWORD m_loadedVersion = 0;
};

// Reads or writes exactly bytes, a short transfer being E_FAIL.
HRESULT ReadStreamExact(IStream* stream, void* buffer, ULONG bytes);
HRESULT WriteStreamExact(IStream* stream, const void* buffer, ULONG bytes);
