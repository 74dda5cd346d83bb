// Media samples and the allocators that hand them out.
#include "dshow/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The buffer is borrowed from the allocator's block; the destructor frees only the media type.
CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG length)
    : m_allocator(allocator), m_buffer(buffer), m_size(length), m_actual(length) {}

CMediaSample::~CMediaSample() {
    DeleteMediaType(m_type);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IMediaSample || riid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IMediaSample*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return static_cast<ULONG>(m_ref.fetch_add(1) + 1);
}

// At zero the sample goes back to its allocator's free list instead of being deleted. The count is
// returned from a local because another thread may already have taken the sample again by then.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
    const LONG left = m_ref.fetch_sub(1) - 1;
    if (left == 0)
        m_allocator->ReleaseBuffer(this);
    return static_cast<ULONG>(left);
}

// Run by GetBuffer so that no time, flag or media type of the previous use reaches the next one.
// The data length starts as the whole buffer, not zero.
void CMediaSample::ResetForReuse() {
    m_timeValid = m_stopValid = m_mediaTimeValid = false;
    m_sync = m_preroll = m_discontinuity = false;
    m_actual = m_size;
    if (m_type) {
        DeleteMediaType(m_type);
        m_type = nullptr;
    }
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer) {
    if (!buffer)
        return E_POINTER;
    *buffer = m_buffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_size;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start || !end)
        return E_POINTER;
    if (!m_timeValid)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = m_start;
    // A start without a stop still succeeds: a start of 400000 reports an end of 400001 with
    // VFW_S_NO_STOP_TIME.
    if (!m_stopValid) {
        *end = m_start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *end = m_end;
    return S_OK;
}

// A null start clears both times; a null end keeps the start and marks the stop as unset.
STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start) {
        m_timeValid = m_stopValid = false;
        return S_OK;
    }
    m_start = *start;
    m_timeValid = true;
    m_stopValid = end != nullptr;
    if (end)
        m_end = *end;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return m_sync ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL sync) {
    m_sync = sync != FALSE;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return m_preroll ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL preroll) {
    m_preroll = preroll != FALSE;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_actual;
}

// Accepts 0 up to the buffer size; a refused length leaves the previous one in force.
STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
    if (length < 0 || length > m_size)
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

// Hands out a new copy that the caller must free. S_FALSE with null means no type is attached to
// this sample.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** mt) {
    if (!mt)
        return E_POINTER;
    if (!m_type) {
        *mt = nullptr;
        return S_FALSE;
    }
    *mt = CreateMediaType(m_type);
    return *mt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* mt) {
    // The old type goes first, so when the copy fails the sample carries none.
    DeleteMediaType(m_type);
    m_type = nullptr;
    if (!mt)
        return S_OK;
    m_type = CreateMediaType(mt);
    return m_type ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return m_discontinuity ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL discontinuity) {
    m_discontinuity = discontinuity != FALSE;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!start || !end)
        return E_POINTER;
    if (!m_mediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *start = m_mediaStart;
    *end = m_mediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!start) {
        m_mediaTimeValid = false;
        return S_OK;
    }
    // Unlike SetTime, a start needs an end here; without it the earlier media times stay as they
    // were.
    if (!end)
        return E_POINTER;
    m_mediaStart = *start;
    m_mediaEnd = *end;
    m_mediaTimeValid = true;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CBaseAllocator::CBaseAllocator(const char* name, IUnknown* outer, HRESULT* result)
    : CUnknown(name, outer, result) {}

CBaseAllocator::~CBaseAllocator() = default;

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// Properties can change only while decommitted and with every sample back, since existing samples
// point into memory laid out for the old ones. The request is taken exactly as given, without
// rounding.
STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    if (m_outstanding > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbAlign <= 0 || request->cbPrefix < 0)
        return E_INVALIDARG;
    m_props = *request;
    *actual = m_props;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *props = m_props;
    return S_OK;
}

// Needs accepted properties first. Alloc runs with m_lock held, and m_committed is set only after
// it succeeds, so a failed commit leaves GetBuffer refusing.
STDMETHODIMP CBaseAllocator::Commit() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_committed)
        return S_OK;
    if (m_props.cBuffers <= 0 || m_props.cbBuffer <= 0)
        return VFW_E_SIZENOTSET;
    m_decommitPending = false;
    // Samples made before and not freed since are reused as they are.
    if (m_all.empty()) {
        HRESULT hr = Alloc();
        if (FAILED(hr))
            return hr;
    }
    m_committed = true;
    return S_OK;
}

// Frees no memory: samples still out remain usable and return through ReleaseBuffer as usual.
STDMETHODIMP CBaseAllocator::Decommit() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_committed)
        return S_OK;
    m_committed = false;
    m_freed.notify_all(); // waiters in GetBuffer give up
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    std::unique_lock<std::mutex> guard(m_lock);
    // Both conditions are checked again after each wake-up, because a wait can end through a
    // returned sample, a decommit or spuriously.
    for (;;) {
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        if (!m_free.empty())
            break;
        if (flags & AM_GBF_NOWAIT)
            return VFW_E_TIMEOUT;
        m_freed.wait(guard);
    }
    // The sample returned last is handed out first.
    CMediaSample* s = m_free.back();
    m_free.pop_back();
    ++m_outstanding;
    s->ResetForReuse();
    // A pooled sample's count is zero; this one reference belongs to the caller.
    s->m_ref.store(1);
    *sample = s;
    AddRef(); // an outstanding sample keeps its allocator
    return S_OK;
}

// Reached from CMediaSample::Release at count zero. The cast is unchecked, so the sample must be
// one of this allocator's own.
STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_free.push_back(static_cast<CMediaSample*>(sample));
        --m_outstanding;
        m_freed.notify_one();
    }
    // Pairs with the AddRef in GetBuffer. It must come after the lock is released: this may be the
    // last reference, and the CMemAllocator destructor takes m_lock itself.
    Release();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* result)
    : CBaseAllocator(name, outer, result) {}

// The freeing happens here because the base destructor can no longer reach this class's members.
CMemAllocator::~CMemAllocator() {
    std::lock_guard<std::mutex> guard(m_lock);
    ReallyFree();
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual)
        return E_POINTER;
    // Alignment must be a power of two; the block's own alignment covers up to 16.
    if (request->cbAlign <= 0 || (request->cbAlign & (request->cbAlign - 1)) != 0)
        return VFW_E_BADALIGN;
    HRESULT hr = CBaseAllocator::SetProperties(request, actual);
    if (FAILED(hr))
        return hr;
    // Taken only now because the base method locks the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(m_lock);
    // New properties: the samples of the old ones go at the next commit.
    if (m_outstanding == 0 && (m_made.cBuffers != m_props.cBuffers || m_made.cbBuffer != m_props.cbBuffer ||
                               m_made.cbAlign != m_props.cbAlign || m_made.cbPrefix != m_props.cbPrefix))
        ReallyFree();
    return S_OK;
}

HRESULT CMemAllocator::Alloc() {
    const LONG align = m_props.cbAlign;
    // Prefix and buffer are rounded up together to the alignment: 1000 bytes with a prefix of 4
    // and an alignment of 16 take 1008.
    const size_t stride =
        (static_cast<size_t>(m_props.cbBuffer) + m_props.cbPrefix + align - 1) / align * align;
    const size_t total = stride * static_cast<size_t>(m_props.cBuffers);
    // Dividing back exposes a product that wrapped around.
    if (total / stride != static_cast<size_t>(m_props.cBuffers))
        return E_OUTOFMEMORY;
    const size_t blockAlign = std::max<size_t>(static_cast<size_t>(align), 16);
    // aligned_alloc expects a size that is a multiple of the alignment, so a total of 3012 becomes
    // 3024 for 16.
    m_memory = static_cast<BYTE*>(
        std::aligned_alloc(blockAlign, (total + blockAlign - 1) / blockAlign * blockAlign));
    if (!m_memory)
        return E_OUTOFMEMORY;
    std::memset(m_memory, 0, total);
    for (LONG i = 0; i < m_props.cBuffers; ++i) {
        // The sample's pointer starts after the prefix, leaving those bytes directly in front of
        // the data.
        auto* s = new CMediaSample(this, m_memory + stride * i + m_props.cbPrefix, m_props.cbBuffer);
        m_all.push_back(s);
        m_free.push_back(s);
    }
    m_made = m_props;
    return S_OK;
}

void CMemAllocator::Free() {
    // Kept until the properties change or the allocator goes.
}

// The caller holds m_lock and no sample may be outstanding, as both the sample objects and their
// shared block go. Clearing m_made records that no block exists.
void CMemAllocator::ReallyFree() {
    for (CMediaSample* s : m_all)
        delete s;
    m_all.clear();
    m_free.clear();
    std::free(m_memory);
    m_memory = nullptr;
    m_made = ALLOCATOR_PROPERTIES{};
}
