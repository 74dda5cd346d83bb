/*
 * Stands in front of a video and audio reader so that the reader can be taken away and replaced
 * while callers keep the same object. Calls go through Forward, which takes the wrapper's own
 * lock, then the process-wide shared lock, has CheckReaderInstance fetch an instance from the pool
 * if needed, and then calls the reader. Calls that set state leave a record, which ReplayState
 * applies to a new instance. Code needing both locks must take them in that order, or two threads
 * can block each other. Frame requests are counted per module between the engine's frame begin and
 * end.
 */
#include "Formate/import/VideoReaderWrapper.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ReaderAspect.h"
#include "Formate/import/ReaderPool.h"
#include "Formate/import/vids_avi.h"

#include "core/Logger.h"
#include "frames/bm_lpbi.h"

#include <dshow.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Shared by the wrappers of the process and guarded by the shared reader lock. inFrame is true
// from the first OnEngineFrameBegin to the next OnEngineFrameEnd.
struct EngineState {
    bool inFrame = false;
    std::map<GUID, uint32_t, GuidLess> uses; // per module: processor uses low, hardware uses high
    std::vector<VideoEngineListener*> listeners;
};

// Lives until the process ends, like the lock that guards it.
EngineState& Engine() {
    static auto* state = new EngineState;
    return *state;
}

// A listener already in the list is not added again. InitVideoStream registers at each open, so
// without the check a file opened twice would be told twice and one RemoveListener call would have
// to find both.
void RegisterListener(VideoEngineListener* listener) {
    std::lock_guard shared(GetSharedReaderLock());
    auto& list = Engine().listeners;
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

// Removing a listener that is not in the list changes nothing, which lets the destructor call it
// after CloseVideoStream already did.
void RemoveListener(VideoEngineListener* listener) {
    std::lock_guard shared(GetSharedReaderLock());
    auto& list = Engine().listeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// The result always ends in a zero: the buffer is cleared first and at most 259 characters are
// copied, so a longer path is cut. A null path gives an empty string.
void CopyPath(char (&to)[260], const char* from) {
    std::memset(to, 0, sizeof to);
    if (from)
        std::strncpy(to, from, sizeof to - 1);
}

// Sets the pointer to null after the release, so a second call on the same member does nothing.
template <typename I> void ReleaseInto(I*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// Orders the kept colour format answers by the bytes of the GUID, then false before true. The
// order has no meaning of its own; the map just needs it to be consistent.
bool CWOXVideoReaderWrapper::AnswerKeyLess::operator()(const std::pair<GUID, bool>& a,
                                                      const std::pair<GUID, bool>& b) const {
    const int c = std::memcmp(&a.first, &b.first, sizeof(GUID));
    return c != 0 ? c < 0 : a.second < b.second;
}

// Recursive because the methods that hold it call each other: Forward, CheckReaderInstance,
// ReplayState and AttachReader each take it again on the same thread. It is not destroyed, so a
// wrapper released late in the process still finds it.
std::recursive_mutex& GetSharedReaderLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// ---------------------------------------------------------------------------------------------
// The guarded frame

STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::QueryInterface(REFIID riid, void** object) {
    // Success goes through AddRef and so takes the frame's lock as well as a reference; the
    // pointer must be released on the same thread.
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWOXVideoFrame)) {
        AddRef();
        *object = static_cast<IWOXVideoFrame*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// A reference to this frame is also one level of its lock. Another thread waits here until the
// holder has released all its references. The holder and the count are written after the lock is
// taken, so they belong to the thread that owns it.
STDMETHODIMP_(ULONG) CWOXVideoStreamWrapperVideoFrame::AddRef() {
    m_lock.lock();
    m_holder = std::this_thread::get_id();
    return ULONG(++m_refs);
}

STDMETHODIMP_(ULONG) CWOXVideoStreamWrapperVideoFrame::Release() {
    // Only the holding thread owns the lock: a release from elsewhere cannot leave it.
    if (m_refs <= 0 || m_holder != std::this_thread::get_id()) {
        TraceLog("%s(%ld): ERROR! The guarded video frame was released by a thread that does not hold it\n",
                 __FILE__, int32_t(__LINE__));
        return 0;
    }
    // Reaching zero deletes nothing, since the frame is a member of its wrapper and is used again
    // for the next request.
    const LONG left = --m_refs;
    if (left == 0)
        m_holder = std::thread::id();
    // The unlock comes last: once the final level is gone, a waiting thread may set the holder and
    // the count at once. For the same reason the answer comes from left, not from m_refs.
    m_lock.unlock();
    return ULONG(left);
}

STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoStreamWrapperVideoFrame::GetBitmapInfo() { return m_bitmap; }

namespace {
// Bytes between the header and the pixels. BI_BITFIELDS has three colour masks of 4 bytes, so 12.
// An 8-bit bitmap with biClrUsed 0 means a full table of 256 colours, 1024 bytes; a 24-bit one
// with biClrUsed 0 has none.
DWORD ColourBytes(const BITMAPINFOHEADER* h) {
    if (h->biCompression == BI_BITFIELDS)
        return 12;
    DWORD colours = h->biClrUsed;
    if (colours == 0 && h->biBitCount <= 8 && h->biBitCount > 0)
        colours = 1u << h->biBitCount;
    return colours * 4;
}

// Tells whether GetSize may work out the image size from width, height and bit count. The four
// letters are packed with the first in the lowest byte, as biCompression holds them: "YUY2"
// becomes 0x32595559.
bool SizeComputable(DWORD compression) {
    static const char* const fourccs[] = {"I420", "Y411", "YV12", "V422", "YUY2", "RGBA", "YUNV", "IYUV", "YUYV"};
    if (compression == BI_RGB || compression == BI_BITFIELDS)
        return true;
    for (const char* f : fourccs)
        if (compression == (DWORD(uint8_t(f[0])) | DWORD(uint8_t(f[1])) << 8 | DWORD(uint8_t(f[2])) << 16 | DWORD(uint8_t(f[3])) << 24))
            return true;
    return false;
}
} // namespace

// The pixels follow the header and the colour table in one block. A 24-bit bitmap with a 40-byte
// header and no table has them at offset 40, an 8-bit one with 256 colours at 40 + 1024 = 1064.
STDMETHODIMP_(BYTE*) CWOXVideoStreamWrapperVideoFrame::GetBits() {
    if (!m_bitmap)
        return nullptr;
    // A header size left at 0 is filled in within the reader's own bitmap; with 0 the pointer
    // would land inside the header.
    if (m_bitmap->biSize == 0)
        m_bitmap->biSize = sizeof(BITMAPINFOHEADER);
    return reinterpret_cast<BYTE*>(m_bitmap) + m_bitmap->biSize + ColourBytes(m_bitmap);
}

STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoStreamWrapperVideoFrame::GetAlphaBitmapInfo() { return nullptr; }
STDMETHODIMP_(BYTE*) CWOXVideoStreamWrapperVideoFrame::GetAlphaBits() { return nullptr; }

// Size of the whole block: header, colours and pixels. For 320 by 240 at 24 bits without a colour
// table that is 40 + 960 * 240 = 230440 bytes.
STDMETHODIMP_(DWORD) CWOXVideoStreamWrapperVideoFrame::GetSize() {
    if (!m_bitmap)
        return 0;
    const DWORD header = m_bitmap->biSize ? m_bitmap->biSize : DWORD(sizeof(BITMAPINFOHEADER));
    // A missing image size is worked out once and stored in the header, where the next call finds
    // it. For a compression not in the list it stays 0, and the answer then covers just the header
    // and the colours.
    if (m_bitmap->biSizeImage == 0 && SizeComputable(m_bitmap->biCompression)) {
        const int64_t width = m_bitmap->biWidth;
        // Rows are padded to 4 bytes. Width 10 at 24 bits gives (240 + 31) / 8 = 33, and clearing
        // the low two bits leaves 32 for 30 bytes of pixels. The 64-bit product cannot overflow
        // here.
        const int64_t row = width < 0 ? 0 : ((width * m_bitmap->biBitCount + 31) / 8) & ~int64_t(3);
        // A negative height marks a bitmap stored top row first; the size needs its absolute
        // value.
        const int64_t height = m_bitmap->biHeight < 0 ? -int64_t(m_bitmap->biHeight) : m_bitmap->biHeight;
        m_bitmap->biSizeImage = DWORD(row * height);
    }
    return header + ColourBytes(m_bitmap) + m_bitmap->biSizeImage;
}

// A null record answers E_INVALIDARG, a frame without a bitmap E_POINTER. The temporary frame
// lives just long enough to fill the record.
STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::GetFormat(VideoFrameRequest* format) {
    if (!format)
        return E_INVALIDARG;
    if (!m_bitmap)
        return E_POINTER;
    // The record for a bitmap as any wrapped bitmap gets it (frames/VideoFrame.h).
    IWOXVideoFrame* wrapped = NewVideoFrame(m_bitmap, nullptr, GetAspectRatio(), m_width, false, 12);
    if (!wrapped)
        return E_POINTER;
    const HRESULT hr = wrapped->GetFormat(format);
    wrapped->Release();
    return hr;
}

// The width is that of the picture, which can be smaller than the buffer's (see GetBufferWidth);
// the height is given without its sign. Without a bitmap the answer is 0 by 0, still with S_OK.
STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::GetDimensions(SIZE* size) {
    if (!size)
        return E_POINTER;
    size->cx = m_bitmap ? m_width : 0;
    size->cy = m_bitmap ? (m_bitmap->biHeight < 0 ? -m_bitmap->biHeight : m_bitmap->biHeight) : 0;
    return S_OK;
}

// -1.0 stands for a ratio not known from the stream info. Then the bitmap's own shape is used: 640
// by 480 gives 1.333. Without a bitmap, or with height 0, the caller gets the -1.0 itself.
STDMETHODIMP_(double) CWOXVideoStreamWrapperVideoFrame::GetAspectRatio() {
    if (m_aspect == -1.0 && m_bitmap && m_bitmap->biHeight != 0)
        return double(m_bitmap->biWidth) / double(m_bitmap->biHeight);
    return m_aspect;
}

// The width of a row in the buffer, including any columns beyond the picture that a requested
// pitch adds.
STDMETHODIMP_(LONG) CWOXVideoStreamWrapperVideoFrame::GetBufferWidth() { return m_bitmap ? m_bitmap->biWidth : 0; }

STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::GetRect(RECT* rect) {
    if (!rect)
        return E_POINTER;
    *rect = m_rect;
    return S_OK;
}

STDMETHODIMP_(DWORD) CWOXVideoStreamWrapperVideoFrame::GetFlags() { return m_flags; }

STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::SetRect(const RECT* rect) {
    if (!rect)
        return E_INVALIDARG;
    m_rect = *rect;
    return S_OK;
}

// VFF_READONLY and VFF_BORROWED can be added but not taken away: on a frame that has VFF_READONLY,
// flags without it are refused. VFF_ALPHA_HIDDEN is refused in any case. A refused call leaves the
// old flags in place.
STDMETHODIMP CWOXVideoStreamWrapperVideoFrame::SetFlags(DWORD flags) {
    const DWORD kept = VFF_READONLY | VFF_BORROWED;
    if ((m_flags & kept & ~flags) != 0 || (flags & VFF_ALPHA_HIDDEN))
        return E_INVALIDARG;
    m_flags = flags;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The wrapper

CWOXVideoReaderWrapper::CWOXVideoReaderWrapper(uint32_t flags, GUID moduleId, ReaderFactory factory)
    : m_factory(factory), m_moduleId(moduleId) {
    // Bit 0x4 of the request is the one taken over here. RWF_NEEDS_INSTANCE starts unset;
    // CreatePooledReaderWrapper sets it, CreateReaderWrapper attaches a reader at once instead.
    m_wrapperFlags = (flags & 0x4) ? RWF_HARDWARE_WANTED : 0;
    m_streamInfo.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    // The id under which FrameRequestAccounting asks the pool how many entries belong to this
    // wrapper.
    CoCreateGuid(&m_wrapperId);
    // Called for its side effect: the shared lock exists from here on.
    GetSharedReaderLock();
}

CWOXVideoReaderWrapper::~CWOXVideoReaderWrapper() {
    // Comes first, because NotifyEngineFrame calls the listeners through plain pointers; while the
    // wrapper is in the list it could be called during its own destruction.
    RemoveListener(this);
    std::lock_guard own(m_ownLock);
    if (m_pool) {
        // The entries stay in the pool with their instances, ownerless.
        std::lock_guard shared(GetSharedReaderLock());
        m_pool->OrphanPoolEntriesOf(this);
        m_poolEntry = nullptr;
    }
    ReleaseInterfaces();
    ClearAudioRecord();
    ReleaseInto(m_invited);
    // The strings belong to the cached module record, from which GetModuleInfo hands out plain
    // pointers. CoTaskMemFree accepts null, so a record that was never filled needs no test.
    CoTaskMemFree(m_moduleInfo.imi_ExcludeExtensions);
    CoTaskMemFree(m_moduleInfo.imi_IncludeExtensions);
    CoTaskMemFree(m_moduleInfo.imi_Name);
}

// Answers just for the interfaces the attached reader has, so a caller can learn from the wrapper
// what the reader supports. The exceptions are IUnknown and the guarded frame's interface, which
// the wrapper serves itself.
STDMETHODIMP CWOXVideoReaderWrapper::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A mask of 0 means that no reader is attached, as with a new pooled wrapper or after
    // DetachReaderInstance. One is fetched now, since the mask cannot be answered without it.
    if (m_interfaceMask == 0) {
        std::lock_guard own(m_ownLock);
        std::lock_guard shared(GetSharedReaderLock());
        CheckReaderInstance();
    }
    const uint32_t mask = m_interfaceMask;
    struct Entry {
        const GUID* iid;
        uint32_t bit;
        void* base;
    };
    // Each interface has its own base pointer inside the object, so the matching cast must be
    // returned rather than this. IUnknown always goes through the same base, because COM compares
    // those pointers to tell whether two objects are one. The bits are those AttachReader sets; 0
    // needs no support from the reader.
    const Entry entries[] = {
        {&IID_IUnknown, 0, static_cast<IWOXVideoStream*>(this)},
        {&IID_IWOXVideoStream, 0x4, static_cast<IWOXVideoStream*>(this)},
        {&IID_IWOXBasicAudioReader, 0x8, static_cast<IWOXBasicAudioReader*>(this)},
        {&IID_IWOXStatus, 0x10, static_cast<IWOXStatus*>(this)},
        {&IID_IWOXVideoImportPlugIn, 0x20, static_cast<IWOXVideoImportPlugIn*>(this)},
        {&IID_IWOXColorFormatSupport, 0x40, static_cast<IWOXColorFormatSupport*>(this)},
        {&IID_IWOXInviteAbstractStreamRead, 0x80, static_cast<IWOXInviteAbstractStreamRead*>(this)},
        {&IID_IWOXInviteVideoExport, 0x100, static_cast<IWOXInviteVideoExport*>(this)},
        {&IID_IWOXAudioStream, 0x800, static_cast<IWOXAudioStream*>(this)},
        {&IID_IWOXStreamingBufferCallback, 0x1000, static_cast<IWOXStreamingBufferCallback*>(this)},
        {&IID_IWOXVideoStreamCodecKitOffset, 0x2000, static_cast<IWOXVideoStreamCodecKitOffset*>(this)},
        {&IID_IWOXVideoStreamFrameGetter, 0x4000, static_cast<IWOXVideoStreamFrameGetter*>(this)},
        {&IID_IWOXVideoStreamWrapperSafeBuffer, 0, static_cast<IWOXVideoStreamWrapperSafeBuffer*>(this)},
        {&IID_IWOXClientServerExchange2, 0x40000, static_cast<IWOXClientServerExchange2*>(this)},
    };
    for (const Entry& e : entries) {
        if (IsEqualGUID(riid, *e.iid)) {
            if (e.bit != 0 && (mask & e.bit) == 0)
                return E_NOINTERFACE;
            AddRef();
            *object = e.base;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWOXVideoReaderWrapper::AddRef() { return ULONG(++m_refs); }

STDMETHODIMP_(ULONG) CWOXVideoReaderWrapper::Release() {
    // The count is kept in a local because the object may be gone after the delete.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

// The common path of the forwarded calls; fn runs with both locks held. The pointer comes as a
// reference to the member, not as a copy, since CheckReaderInstance may attach another reader and
// the member must be read after that. A reader without the interface answers E_NOTIMPL.
template <typename I, typename Fn> HRESULT CWOXVideoReaderWrapper::Forward(I* const& pointer, Fn fn) {
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    const StateAnswerForgetter forget(*this);
    CheckReaderInstance();
    if (!pointer)
        return E_NOTIMPL;
    return fn(pointer);
}

template <typename I, typename Fn> HRESULT CWOXVideoReaderWrapper::ForwardStateless(I* const& pointer, Fn fn) {
    // A question that changes no recorded state needs only the shared lock while the wrapper holds
    // its instance; the instance cannot change under that lock.
    if ((m_wrapperFlags.load(std::memory_order_acquire) & RWF_NEEDS_INSTANCE) == 0) {
        // The flag is read again under the lock: between the first test and the lock another
        // thread may have detached the instance, and the pointer would be null or about to change.
        std::lock_guard shared(GetSharedReaderLock());
        if ((m_wrapperFlags.load(std::memory_order_relaxed) & RWF_NEEDS_INSTANCE) == 0)
            return pointer ? fn(pointer) : E_NOTIMPL;
    }
    // The wrapper needs an instance, which takes both locks, so the full path is used.
    return Forward(pointer, fn);
}

// Publishes an answer so that it can be read without a lock. An odd sequence means there is no
// usable answer, an even one that the fields belong together. From 4 it goes to 5 while the fields
// are written and then to 6; from 5, left by ForgetStateAnswer, straight to 6. AskReaderState
// calls this under the shared lock, so two writers cannot mix.
void CWOXVideoReaderWrapper::KeepStateAnswer(uint32_t a, uint32_t b, uint32_t c, uint32_t d, HRESULT answer) {
    uint32_t sequence = m_stateSequence.load(std::memory_order_relaxed);
    if ((sequence & 1) == 0)
        m_stateSequence.store(++sequence, std::memory_order_relaxed);
    // Keeps the field writes from becoming visible before the odd number; otherwise a reader could
    // accept half-written arguments under the old even number.
    std::atomic_thread_fence(std::memory_order_release);
    m_stateArguments[0].store(a, std::memory_order_relaxed);
    m_stateArguments[1].store(b, std::memory_order_relaxed);
    m_stateArguments[2].store(c, std::memory_order_relaxed);
    m_stateArguments[3].store(d, std::memory_order_relaxed);
    m_stateAnswer.store(answer, std::memory_order_relaxed);
    // The release store makes the fields visible before the even number that declares them valid.
    m_stateSequence.store(sequence + 1, std::memory_order_release);
}

// Makes the sequence odd, for example 6 to 7, and leaves the fields as they are. If it is odd
// already there is nothing to forget, and adding 1 would wrongly make the old answer valid.
void CWOXVideoReaderWrapper::ForgetStateAnswer() {
    const uint32_t sequence = m_stateSequence.load(std::memory_order_relaxed);
    if ((sequence & 1) == 0)
        m_stateSequence.store(sequence + 1, std::memory_order_relaxed);
}

// Gets an instance from the pool when the wrapper has none. If that fails, RWF_NEEDS_INSTANCE
// stays set and the next forwarded call tries again.
void CWOXVideoReaderWrapper::CheckReaderInstance() {
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    // Without a reader pool a wrapper that lost its instance has nothing to ask: its operations
    // answer E_NOTIMPL.
    if ((m_wrapperFlags & RWF_NEEDS_INSTANCE) == 0 || !m_pool)
        return;
    // This is just traced; the instance is fetched all the same.
    if (IsReaderSwitchRunning())
        TraceLog("CWOXVideoReaderWrapper::CheckReaderInstance () Called on a stolen reader while switching \n");
    IWOXVideoImportPlugIn* instance = nullptr;
    VideoReaderPoolInfo* entry = nullptr;
    const HRESULT hr = m_pool->GetReaderInstance(this, &instance, &entry);
    if (FAILED(hr) || !instance)
        return;
    m_poolEntry = entry;
    // With RWF_NO_REPLAY the instance is attached as it is, without the recorded state. Otherwise
    // ReplayState attaches it and clears the flag itself once the state has been applied.
    if (m_wrapperFlags & RWF_NO_REPLAY) {
        if (AttachReader(instance))
            m_wrapperFlags &= ~RWF_NEEDS_INSTANCE;
    } else {
        ReplayState(instance);
    }
}

// Saves the status of the reader about to be given up, so that the next one can be given it. The
// first GetStatus passes no buffer and asks for the size, the second fetches the bytes.
void CWOXVideoReaderWrapper::SnapshotStatus() {
    if (!m_status)
        return;
    const StateAnswerForgetter forget(*this);
    int64_t size = 0;
    if (FAILED(m_status->GetStatus(nullptr, &size, 0)) || size <= 0 || size > INT32_MAX)
        return;
    // A recorded blob of the same size is kept without reading again: with 64 bytes held and 64
    // reported nothing happens, with 80 reported the blob is replaced.
    if ((m_stateFlags & RWS_STATUS_BLOB) && int64_t(m_blob.size()) == size)
        return;
    // Read into a separate buffer, so a failing second call leaves the recorded blob as it was.
    std::vector<uint8_t> blob(size_t(size), 0);
    int64_t got = size;
    if (FAILED(m_status->GetStatus(blob.data(), &got, 0)))
        return;
    m_blob = std::move(blob);
    m_blobReserved = 0;
    m_stateFlags |= RWS_STATUS_BLOB;
    m_presence |= 0x8;
}

// Attaches the instance and brings it into the recorded state. A null instance or one without a
// stream interface also answers 0, which equals S_OK; whether the replay succeeded shows in
// RWF_NEEDS_INSTANCE.
HRESULT CWOXVideoReaderWrapper::ReplayState(IWOXVideoImportPlugIn* instance) {
    if (!instance)
        return 0;
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    const StateAnswerForgetter forget(*this);
    if (!AttachReader(instance) || !m_stream)
        return 0;
    const HRESULT hr = ApplyRecordedState(m_reader);
    // Cleared only after the state was applied, so after a failed replay the next forwarded call
    // starts over.
    if (SUCCEEDED(hr))
        m_wrapperFlags = (m_wrapperFlags & ~RWF_NEEDS_INSTANCE) | RWF_REPLAYED;
    return hr;
}

// Makes the calls in a fixed order: status, host info, file, frame reading, colour format, then
// audio. It works on the instance directly, not through the wrapper's own methods, which would
// record the calls again.
HRESULT CWOXVideoReaderWrapper::ApplyRecordedState(IUnknown* instance) {
    const StateAnswerForgetter forget(*this);
    auto query = [instance](const GUID& iid) -> IUnknown* {
        void* p = nullptr;
        return instance && SUCCEEDED(instance->QueryInterface(iid, &p)) ? static_cast<IUnknown*>(p) : nullptr;
    };
    // Releases the queried interface on whichever return is taken; the many early exits below rely
    // on it.
    struct Held {
        IUnknown* p;
        ~Held() {
            if (p)
                p->Release();
        }
    };
    Held stream{query(IID_IWOXVideoStream)}, status{query(IID_IWOXStatus)}, formats{query(IID_IWOXColorFormatSupport)},
        audio{query(IID_IWOXBasicAudioReader)}, exchange{query(IID_IWOXClientServerExchange2)},
        invite{query(IID_IWOXInviteAbstractStreamRead)};
    // The cast back is valid because the pointer came from a query for exactly this interface.
    auto* s = static_cast<IWOXVideoStream*>(stream.p);
    if (!s)
        return 0;
    if (m_stateFlags & RWS_STATUS_BLOB) {
        if (!(m_presence & 0x8) || !status.p ||
            FAILED(static_cast<IWOXStatus*>(status.p)->SetStatus(m_blob.data(), int64_t(m_blob.size()), m_blobReserved)))
            return E_FAIL;
    }
    if (m_stateFlags & RWS_HOST_INFO) {
        // SetHostInfo records just that it was called, not the caller's structure. The current
        // arrangement is therefore asked for again at replay, and null is passed when there is no
        // such service.
        const VideoSourceServices& services = GetVideoSourceServices();
        ApplyReaderStatus(instance, services.currentArrangement ? services.currentArrangement() : nullptr, nullptr);
    }
    if (m_stateFlags & RWS_FILE_OPEN) {
        // m_presence tells which values were recorded: without bit 0x1 the subtype falls back to
        // RGB24, without 0x2 the flags to 0.
        if (FAILED(s->InitVideoStream(m_path, (m_presence & 0x1) ? m_openSubtype : MEDIASUBTYPE_RGB24,
                                      (m_presence & 0x2) ? m_openFlags : 0)))
            return E_FAIL;
    }
    if ((m_stateFlags & RWS_FRAME_READING) && FAILED(s->BeginFrameRead(2, 0, 0)))
        return E_FAIL;
    // A reader without colour format support is passed over, and the answer of SetColorFormat does
    // not stop the replay, unlike a failure to open the file.
    if ((m_stateFlags & RWS_COLOR_FORMAT) && formats.p) {
        if (!(m_presence & 0x40))
            return E_FAIL;
        static_cast<IWOXColorFormatSupport*>(formats.p)->SetColorFormat(m_formatSubtype, m_formatPitch, m_formatMode);
    }
    if (m_stateFlags & RWS_AUDIO_OPEN) {
        auto* a = static_cast<IWOXBasicAudioReader*>(audio.p);
        if (!a)
            return E_FAIL;
        if (exchange.p) {
            // A copy is passed, so the reader cannot change the recorded value. It must arrive
            // before OpenAudio.
            uint32_t value = m_exchangeValue;
            static_cast<IWOXClientServerExchange2*>(exchange.p)->Exchange(WOX_PROPERTY_READER_VALUE, 5, 4, &value, 0);
        }
        // m_audioState points into m_audioData, the wrapper's own copy, so its data is still there
        // long after the first caller's buffer is gone.
        if (FAILED(a->OpenAudio(m_audioPath, &m_audioState, m_audioFlags, m_audioCallback)))
            return E_FAIL;
    }
    if (m_stateFlags & RWS_AUDIO_READING) {
        auto* a = static_cast<IWOXBasicAudioReader*>(audio.p);
        if (!a || FAILED(a->BeginAudioRead(0, 0)))
            return E_FAIL;
    }
    if ((m_stateFlags & RWS_INVITED) && (!invite.p || !m_invited))
        return E_FAIL;
    return S_OK;
}

// Each pointer holds a reference of its own. m_reader goes last, and the mask becomes 0, which
// makes the next QueryInterface fetch an instance again.
void CWOXVideoReaderWrapper::ReleaseInterfaces() {
    const StateAnswerForgetter forget(*this);
    ReleaseInto(m_unknown);
    ReleaseInto(m_stream);
    ReleaseInto(m_audio);
    ReleaseInto(m_status);
    ReleaseInto(m_colorFormat);
    ReleaseInto(m_invite);
    ReleaseInto(m_inviteExport);
    ReleaseInto(m_audioStream);
    ReleaseInto(m_bufferCallback);
    ReleaseInto(m_codecKit);
    ReleaseInto(m_frameGetter);
    ReleaseInto(m_exchange);
    ReleaseInto(m_reader);
    m_interfaceMask = 0;
}

// Takes over the caller's reference to the instance; there is no AddRef here. Attaching the same
// instance again just renews the interface pointers. True means that the reader offers a stream
// interface, without which the wrapper has no use for it.
bool CWOXVideoReaderWrapper::AttachReader(IWOXVideoImportPlugIn* instance) {
    if (!instance)
        return false;
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    const StateAnswerForgetter forget(*this);
    if (instance != m_reader) {
        if (m_pool) {
            // The reference to the instance given up passes to its pool entry.
            SnapshotStatus();
            m_pool->MarkPoolEntryDetached(m_reader, instance);
            // Set to null so that ReleaseInterfaces does not release the reference that now
            // belongs to the pool entry.
            m_reader = nullptr;
        }
        ReleaseInterfaces();
        m_reader = instance;
    }
    // Bit 0x20 needs no query: the instance already comes as an IWOXVideoImportPlugIn.
    uint32_t mask = 0x20;
    auto query = [&](auto*& into, const GUID& iid, uint32_t bit) {
        // On a second attach of the same instance the old pointer still holds a reference, which
        // would otherwise be lost.
        ReleaseInto(into);
        if (SUCCEEDED(instance->QueryInterface(iid, reinterpret_cast<void**>(&into))) && into)
            mask |= bit;
        else
            into = nullptr;
    };
    query(m_unknown, IID_IUnknown, 0x2);
    if (!m_unknown) {
        ReleaseInto(m_reader);
        m_interfaceMask = mask;
        return false;
    }
    query(m_stream, IID_IWOXVideoStream, 0x4);
    query(m_audio, IID_IWOXBasicAudioReader, 0x8);
    query(m_status, IID_IWOXStatus, 0x10);
    query(m_colorFormat, IID_IWOXColorFormatSupport, 0x40);
    query(m_invite, IID_IWOXInviteAbstractStreamRead, 0x80);
    query(m_inviteExport, IID_IWOXInviteVideoExport, 0x100);
    query(m_audioStream, IID_IWOXAudioStream, 0x800);
    query(m_bufferCallback, IID_IWOXStreamingBufferCallback, 0x1000);
    query(m_codecKit, IID_IWOXVideoStreamCodecKitOffset, 0x2000);
    query(m_frameGetter, IID_IWOXVideoStreamFrameGetter, 0x4000);
    query(m_exchange, IID_IWOXClientServerExchange2, 0x40000);
    m_interfaceMask = mask;
    return m_stream != nullptr && m_reader != nullptr;
}

// Gives the reader up but keeps the recorded state. RWF_NO_REPLAY is cleared so that the next
// instance gets the file and formats back.
void CWOXVideoReaderWrapper::DetachReaderInstance() {
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    ReleaseInterfaces();
    m_wrapperFlags = (m_wrapperFlags & ~RWF_NO_REPLAY) | RWF_NEEDS_INSTANCE;
}

// Counts a frame request and makes sure that the wrapper has an instance for it. It may replace
// the reader, so callers must read m_stream or m_frameGetter again afterwards.
void CWOXVideoReaderWrapper::FrameRequestAccounting(const int64_t* position) {
    std::lock_guard own(m_ownLock);
    std::lock_guard shared(GetSharedReaderLock());
    EngineState& engine = Engine();
    // Requests count only inside an engine frame and on the thread that created the pool; others
    // leave m_useCount as it is.
    if (m_pool && engine.inFrame && std::this_thread::get_id() == m_pool->CreatorThread()) {
        ++m_useCount;
        const bool hardware = m_frameGetter && (m_wrapperFlags & RWF_HARDWARE_WANTED);
        uint32_t& uses = engine.uses[m_moduleId];
        // Two counts share one number. Three processor requests and two hardware requests of a
        // module give 0x00020003.
        uses += hardware ? 0x10000u : 1u;
    }
    if (position)
        m_lastPosition = *position;
    if (!m_pool)
        return;
    int32_t count = 0;
    m_pool->CountWrapperEntries(m_wrapperId, &count);
    // A wrapper asked more often in one engine frame than it has pool entries needs a further
    // instance. With one entry the first request passes (1 < 1 is false) and the second fetches
    // another (1 < 2).
    if (count == 0 || uint32_t(count) < m_useCount) {
        // The further instance does not have the file open yet, so InitVideoStream may not skip
        // the reader's open.
        m_wrapperFlags = (m_wrapperFlags & ~RWF_INSTANCE_HAS_FILE) | RWF_NEEDS_INSTANCE;
        CheckReaderInstance();
        return;
    }
    IWOXVideoImportPlugIn* instance = nullptr;
    VideoReaderPoolInfo* entry = nullptr;
    if (FAILED(m_pool->GetReaderInstance(this, &instance, &entry)) || !instance)
        return;
    m_poolEntry = entry;
    // An instance that does not hold this wrapper's file yet is brought into its state.
    if (m_wrapperFlags & RWF_NO_REPLAY) {
        if (AttachReader(instance))
            m_wrapperFlags &= ~RWF_NEEDS_INSTANCE;
    } else {
        ReplayState(instance);
    }
}

// The state is reset together with the data because its ars_Data points into that vector.
// RWS_AUDIO_OPEN is left to the caller.
void CWOXVideoReaderWrapper::ClearAudioRecord() {
    ReleaseInto(m_audioCallback);
    m_audioData.clear();
    m_audioState = {};
    m_audioFlags = 0;
    m_presence &= ~0x20u;
}

// IWOXVideoStream ------------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    return Forward(m_stream, [&](IWOXVideoStream* s) { return s->CheckFile(path, reserved, importType); });
}

STDMETHODIMP CWOXVideoReaderWrapper::InitVideoStream(const char* path, GUID subtype, uint32_t flags) {
    {
        // The kept colour format answers were given for the previous file and may not hold for the
        // new one.
        std::lock_guard answers(m_answerLock);
        m_answers.clear();
    }
    RegisterListener(this);
    return Forward(m_stream, [&](IWOXVideoStream* s) {
        {
            std::lock_guard cache(m_cacheLock);
            m_streamInfoCached = false;
        }
        m_initFlags = flags;
        // With RWF_INSTANCE_HAS_FILE the instance already has the file open, so the reader is not
        // asked and just the record below is written.
        if ((m_wrapperFlags & RWF_INSTANCE_HAS_FILE) == 0) {
            const HRESULT hr = s->InitVideoStream(path, subtype, flags);
            if (FAILED(hr))
                return hr;
        }
        // Recorded after the reader accepted the file: a failed open returns before this point,
        // and a later replay does not try it again.
        CopyPath(m_path, path);
        m_openSubtype = subtype;
        m_openFlags = flags;
        m_stateFlags |= RWS_FILE_OPEN;
        m_presence |= 0x1 | 0x2 | 0x4;
        return S_OK;
    });
}

// Clears the record before it forwards the call. If Forward has to fetch an instance first, the
// replay then does not open the file that is about to be closed. The record is gone even when the
// reader answers with an error.
STDMETHODIMP CWOXVideoReaderWrapper::CloseVideoStream() {
    m_wrapperFlags &= ~RWF_INSTANCE_HAS_FILE;
    std::lock_guard own(m_ownLock);
    RemoveListener(this);
    m_initFlags = 0;
    std::memset(m_path, 0, sizeof m_path);
    m_openSubtype = {};
    m_openFlags = 0;
    m_stateFlags &= ~RWS_FILE_OPEN;
    m_presence &= ~0xFu;
    ReleaseInto(m_invited);
    m_stateFlags &= ~RWS_INVITED;
    m_presence &= ~0x80u;
    {
        std::lock_guard cache(m_cacheLock);
        m_streamInfoCached = false;
    }
    return Forward(m_stream, [](IWOXVideoStream* s) { return s->CloseVideoStream(); });
}

// The caller must set vsi_Size first. The reader's answer is kept and served until the file is
// opened or closed, unless the file was opened with VS_OPEN_NO_INFO_CACHE.
STDMETHODIMP CWOXVideoReaderWrapper::GetStreamInfo(VideoStreamInfo* info) {
    if (!info)
        return E_POINTER;
    if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
        return E_INVALIDARG;
    {
        // Held just for the look-up and let go before Forward. The lambda below takes it while
        // holding the other two locks, so keeping it here would reverse the order and could block
        // two threads.
        std::lock_guard cache(m_cacheLock);
        if (m_streamInfoCached) {
            if ((m_initFlags & VS_OPEN_NO_INFO_CACHE) == 0) {
                *info = m_streamInfo;
                return S_OK;
            }
            m_streamInfoCached = false;
        }
    }
    return Forward(m_stream, [&](IWOXVideoStream* s) {
        if (m_initFlags & VS_OPEN_NO_INFO_CACHE)
            return s->GetStreamInfo(info);
        // A separate record leaves the caller's untouched when the reader fails.
        VideoStreamInfo fresh = {};
        fresh.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        const HRESULT hr = s->GetStreamInfo(&fresh);
        if (FAILED(hr))
            return hr;
        *info = fresh;
        // Doubtful info still goes to the caller but is not cached, so the next call asks the
        // reader again.
        if (IsVideoStreamInfoLikelyInvalid(fresh)) {
            TraceLog("%s(%ld): CWOXVideoReaderWrapper::GetStreamInfo WARNING: the stream info is likely invalid\n",
                     __FILE__, int32_t(__LINE__));
            return hr;
        }
        std::lock_guard cache(m_cacheLock);
        m_streamInfo = fresh;
        m_streamInfoCached = true;
        return hr;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) {
    return Forward(m_stream, [&](IWOXVideoStream* s) {
        const HRESULT hr = s->BeginFrameRead(a, b, c);
        // A refused start is not recorded; otherwise a replay would begin reading on the new
        // instance and could fail as a whole.
        if (SUCCEEDED(hr))
            m_stateFlags |= RWS_FRAME_READING;
        return hr;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::EndFrameRead() {
    return Forward(m_stream, [&](IWOXVideoStream* s) {
        // Cleared whatever the reader answers, so a later replay does not begin reading again.
        m_stateFlags &= ~RWS_FRAME_READING;
        return s->EndFrameRead();
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                                   BITMAPINFOHEADER** frame, uint32_t reserved, uint32_t flags) {
    return Forward(m_stream, [&](IWOXVideoStream*) {
        // Accounting may move the wrapper to another instance.
        FrameRequestAccounting(position);
        // m_stream is read here again rather than through the lambda's parameter, which may belong
        // to the reader just given up.
        return m_stream ? m_stream->GetVideoFrame(unit, position, duration, frame, reserved, flags) : E_NOTIMPL;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The readers' answer follows their open file, which changes only through calls the wrapper
    // forwards, each of which forgets the kept answer: until then the same question gets it again.
    HRESULT answer = S_OK;
    if (KeptStateAnswer(a, b, c, d, &answer))
        return answer;
    return AskReaderState(a, b, c, d);
}

// Asks the reader and keeps the answer for QueryState. It is kept inside the lambda, while the
// shared lock still rules out a change of instance.
HRESULT CWOXVideoReaderWrapper::AskReaderState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return ForwardStateless(m_stream, [&](IWOXVideoStream* s) {
        const HRESULT answer = s->QueryState(a, b, c, d);
        KeepStateAnswer(a, b, c, d, answer);
        return answer;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    // Some readers begin reading to answer it.
    return ForwardStateless(m_stream, [&](IWOXVideoStream* s) {
        // Reading begun by this call may change what QueryState would answer, so the kept answer
        // is dropped here, which ForwardStateless does not do by itself.
        const StateAnswerForgetter forget(*this);
        return s->GetStreamTime(kind, unit, time);
    });
}

// IWOXBasicAudioReader -------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::CheckAudioFile(const char* path) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) { return a->CheckAudioFile(path); });
}

STDMETHODIMP CWOXVideoReaderWrapper::OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                                               IUnknown* userInterface) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) {
        const HRESULT hr = a->OpenAudio(path, state, flags, userInterface);
        if (FAILED(hr))
            return hr;
        // The old record is replaced only now, so a failed open leaves it as it was.
        ClearAudioRecord();
        m_audioFlags = flags;
        if (userInterface) {
            userInterface->AddRef();
            m_audioCallback = userInterface;
        }
        CopyPath(m_audioPath, path);
        if (state) {
            m_audioState = *state;
            // The caller's data may be gone after this call, so the bytes are copied and the
            // recorded state is pointed at the copy. Without data the pointer becomes null.
            if (state->ars_Data && state->ars_Size > 0) {
                const auto* bytes = static_cast<const uint8_t*>(state->ars_Data);
                m_audioData.assign(bytes, bytes + state->ars_Size);
                m_audioState.ars_Data = m_audioData.data();
                m_presence |= 0x20;
            } else {
                m_audioState.ars_Data = nullptr;
            }
        }
        m_stateFlags |= RWS_AUDIO_OPEN;
        return hr;
    });
}

// The record is cleared whatever the reader answers; the callback object is released with it.
STDMETHODIMP CWOXVideoReaderWrapper::CloseAudio() {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) {
        m_stateFlags &= ~RWS_AUDIO_OPEN;
        ClearAudioRecord();
        return a->CloseAudio();
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) { return a->GetAudioInfo(info, mode); });
}

STDMETHODIMP CWOXVideoReaderWrapper::BeginAudioRead(int32_t x, int32_t y) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) {
        const HRESULT hr = a->BeginAudioRead(x, y);
        // Recorded only when reading really began: a replay must not begin what never was.
        if (SUCCEEDED(hr))
            m_stateFlags |= RWS_AUDIO_READING;
        return hr;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::EndAudioRead() {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) {
        m_stateFlags &= ~RWS_AUDIO_READING;
        return a->EndAudioRead();
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) { return a->GetAudioBuffer(start, buffer, bytes, reserved); });
}

STDMETHODIMP CWOXVideoReaderWrapper::GetAudioFileDetails(void* details) {
    return Forward(m_audio, [&](IWOXBasicAudioReader* a) { return a->GetAudioFileDetails(details); });
}

// IWOXStatus -----------------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::GetStatus(void* buffer, int64_t* size, uint32_t reserved) {
    return Forward(m_status, [&](IWOXStatus* s) { return s->GetStatus(buffer, size, reserved); });
}

STDMETHODIMP CWOXVideoReaderWrapper::SetStatus(const void* buffer, int64_t size, uint32_t reserved) {
    return Forward(m_status, [&](IWOXStatus* s) {
        const HRESULT hr = s->SetStatus(buffer, size, reserved);
        if (SUCCEEDED(hr)) {
            const uint32_t bytes = uint32_t(uint64_t(size) & 0xFFFFFFFFu);
            const auto* from = static_cast<const uint8_t*>(buffer);
            // A null buffer that the reader accepted is recorded as an empty blob, and a replay
            // passes it on with size 0.
            if (from)
                m_blob.assign(from, from + bytes);
            else
                m_blob.clear();
            m_blobReserved = reserved;
            m_stateFlags |= RWS_STATUS_BLOB;
            m_presence |= 0x8;
        }
        return hr;
    });
}

STDMETHODIMP CWOXVideoReaderWrapper::SetHostInfo(const WOXHostInfo* host) {
    return Forward(m_status, [&](IWOXStatus* s) {
        const HRESULT hr = s->SetHostInfo(host);
        // Just the fact is noted, not the host structure, which belongs to the caller.
        if (SUCCEEDED(hr))
            m_stateFlags |= RWS_HOST_INFO;
        return hr;
    });
}

// IWOXVideoImportPlugIn ------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::GetModuleInfo(ImportModuleInfo* info) {
    // The record is a plain copy whose strings remain the wrapper's: callers must not free them,
    // and they last as long as the wrapper. It is fetched once and kept even when the reader is
    // replaced.
    if (!info)
        return E_POINTER;
    {
        std::lock_guard cache(m_cacheLock);
        if (m_moduleInfoCached) {
            *info = m_moduleInfo;
            return S_OK;
        }
    }
    return Forward(m_reader, [&](IWOXVideoImportPlugIn* r) {
        ImportModuleInfo fresh = {};
        fresh.imi_Size = IMPORT_MODULE_INFO_SIZE;
        const HRESULT hr = r->GetModuleInfo(&fresh);
        if (FAILED(hr))
            return hr;
        std::lock_guard cache(m_cacheLock);
        if (m_moduleInfoCached) {
            // Asked twice at once: keep the record handed out first, free this one's strings.
            CoTaskMemFree(fresh.imi_ExcludeExtensions);
            CoTaskMemFree(fresh.imi_IncludeExtensions);
            CoTaskMemFree(fresh.imi_Name);
        } else {
            m_moduleInfo = fresh;
            m_moduleInfoCached = true;
        }
        *info = m_moduleInfo;
        return hr;
    });
}

// IWOXColorFormatSupport -----------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) {
    // The answer may differ between readers with and without a frame getter, so that is part of
    // the key.
    const std::pair<GUID, bool> key{subtype, m_frameGetter != nullptr};
    // Mode 4 is treated as a question: its answer is kept per key, a refusal too, and nothing is
    // recorded for replay. Other modes set the format and always reach the reader.
    if (mode == 4) {
        std::lock_guard answers(m_answerLock);
        const auto hit = m_answers.find(key);
        if (hit != m_answers.end())
            return hit->second;
    }
    const HRESULT hr = Forward(m_colorFormat, [&](IWOXColorFormatSupport* c) {
        const HRESULT answer = c->SetColorFormat(subtype, pitch, mode);
        if (mode != 4) {
            // A refused format also drops the one recorded before, so a replay then sets no
            // format.
            if (FAILED(answer)) {
                m_stateFlags &= ~RWS_COLOR_FORMAT;
                m_presence &= ~0x40u;
                m_formatSubtype = {};
                m_formatPitch = 0;
                m_formatMode = 0;
            } else {
                m_stateFlags |= RWS_COLOR_FORMAT;
                m_presence |= 0x40;
                m_formatSubtype = subtype;
                m_formatPitch = pitch;
                m_formatMode = mode;
            }
        }
        return answer;
    });
    if (mode == 4) {
        std::lock_guard answers(m_answerLock);
        m_answers[key] = hr;
    }
    return hr;
}

// IWOXInviteAbstractStreamRead -----------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::Invite(IUnknown* object) {
    return Forward(m_invite, [&](IWOXInviteAbstractStreamRead* i) {
        const HRESULT hr = i->Invite(object);
        if (SUCCEEDED(hr) && object) {
            // The new object gets its reference before the old one is released; if both are the
            // same, releasing first could destroy it.
            object->AddRef();
            ReleaseInto(m_invited);
            m_invited = object;
            m_presence |= 0x80;
            m_stateFlags |= RWS_INVITED;
        }
        return hr;
    });
}

// Forwarded unchanged --------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::Operation1(uintptr_t a) {
    return Forward(m_inviteExport, [&](IWOXInviteVideoExport* i) { return i->Operation1(a); });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation2(uintptr_t a, uintptr_t b) {
    return Forward(m_inviteExport, [&](IWOXInviteVideoExport* i) { return i->Operation2(a, b); });
}
// Has a name of its own because IWOXVideoStreamCodecKitOffset has an Operation3 with the same
// parameters, and one method of that name would have to serve both interfaces. CodecKitOperation3
// is its counterpart.
HRESULT CWOXVideoReaderWrapper::InviteExportOperation3(uintptr_t a, uintptr_t b) {
    return Forward(m_inviteExport, [&](IWOXInviteVideoExport* i) { return i->Operation3(a, b); });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    return Forward(m_inviteExport, [&](IWOXInviteVideoExport* i) { return i->Operation4(a, b, c, d); });
}
STDMETHODIMP CWOXVideoReaderWrapper::GetAudioFormat(void* format) {
    return Forward(m_audioStream, [&](IWOXAudioStream* s) { return s->GetAudioFormat(format); });
}
// The methods named Operation4 are told apart by their number of arguments: four go to the video
// export interface, one to the audio stream, six to the frame getter and eight to the exchange
// interface.
STDMETHODIMP CWOXVideoReaderWrapper::Operation4(uintptr_t a) {
    return Forward(m_audioStream, [&](IWOXAudioStream* s) { return s->Operation4(a); });
}
STDMETHODIMP CWOXVideoReaderWrapper::GetStatusCode(HRESULT* status) {
    return Forward(m_audioStream, [&](IWOXAudioStream* s) { return s->GetStatusCode(status); });
}
STDMETHODIMP CWOXVideoReaderWrapper::SetStreamingBufferCallback(IWOXStreamingBufferCallback* callback) {
    return Forward(m_audioStream, [&](IWOXAudioStream* s) { return s->SetStreamingBufferCallback(callback); });
}
STDMETHODIMP CWOXVideoReaderWrapper::OnStreamData(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d,
                                                  const void* data, uint32_t bytes) {
    return Forward(m_bufferCallback,
                   [&](IWOXStreamingBufferCallback* s) { return s->OnStreamData(a, b, c, d, data, bytes); });
}
STDMETHODIMP CWOXVideoReaderWrapper::GetAvailableBytes(uint32_t* count) {
    return Forward(m_bufferCallback, [&](IWOXStreamingBufferCallback* s) { return s->GetAvailableBytes(count); });
}
STDMETHODIMP CWOXVideoReaderWrapper::ReadStreamData(void* buffer, uint32_t bytes) {
    return Forward(m_bufferCallback, [&](IWOXStreamingBufferCallback* s) { return s->ReadStreamData(buffer, bytes); });
}
STDMETHODIMP CWOXVideoReaderWrapper::GetReadPosition(int64_t* position) {
    return Forward(m_bufferCallback, [&](IWOXStreamingBufferCallback* s) { return s->GetReadPosition(position); });
}
STDMETHODIMP CWOXVideoReaderWrapper::SetReadPosition(int64_t position) {
    return Forward(m_bufferCallback, [&](IWOXStreamingBufferCallback* s) { return s->SetReadPosition(position); });
}
STDMETHODIMP CWOXVideoReaderWrapper::GetFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                              IWOXVideoFrame** frame, uint32_t reserved, uint32_t flags) {
    return Forward(m_frameGetter, [&](IWOXVideoStreamFrameGetter*) {
        // As in GetVideoFrame, the reader may be replaced here, so m_frameGetter is read again and
        // may be null if the new reader has none.
        FrameRequestAccounting(position);
        return m_frameGetter ? m_frameGetter->GetFrame(unit, position, duration, frame, reserved, flags) : E_NOTIMPL;
    });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                                uintptr_t f) {
    return Forward(m_frameGetter, [&](IWOXVideoStreamFrameGetter* g) { return g->Operation4(a, b, c, d, e, f); });
}
HRESULT CWOXVideoReaderWrapper::CodecKitOperation3(uintptr_t a, uintptr_t b) {
    return Forward(m_codecKit, [&](IWOXVideoStreamCodecKitOffset* k) { return k->Operation3(a, b); });
}
STDMETHODIMP CWOXVideoReaderWrapper::Exchange(GUID property, uint32_t type, uint32_t size, void* value,
                                              uint32_t reserved) {
    return Forward(m_exchange, [&](IWOXClientServerExchange2* x) {
        const HRESULT hr = x->Exchange(property, type, size, value, reserved);
        if (value)
            std::memcpy(&m_exchangeValue, value, sizeof m_exchangeValue);
        return hr;
    });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                                uintptr_t f, uintptr_t g, uintptr_t h) {
    return Forward(m_exchange, [&](IWOXClientServerExchange2* x) { return x->Operation4(a, b, c, d, e, f, g, h); });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation5(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                                uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t i) {
    return Forward(m_exchange,
                   [&](IWOXClientServerExchange2* x) { return x->Operation5(a, b, c, d, e, f, g, h, i); });
}
STDMETHODIMP CWOXVideoReaderWrapper::Operation6(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                                uintptr_t f) {
    return Forward(m_exchange, [&](IWOXClientServerExchange2* x) { return x->Operation6(a, b, c, d, e, f); });
}

// VideoEngineListener --------------------------------------------------------------------------

bool CWOXVideoReaderWrapper::OnEngineFrameBegin() {
    std::lock_guard shared(GetSharedReaderLock());
    EngineState& engine = Engine();
    // The first listener told opens the frame and clears the counts. The others find inFrame set
    // and leave them alone; otherwise each would wipe what was counted since.
    if (!engine.inFrame) {
        m_useCount = 0;
        engine.uses.clear();
        engine.inFrame = true;
    }
    return true;
}

// The per-module counts stay readable after the frame, until the next one begins or
// ClearEngineFrameUses is called.
bool CWOXVideoReaderWrapper::OnEngineFrameEnd() {
    std::lock_guard shared(GetSharedReaderLock());
    m_useCount = 0;
    Engine().inFrame = false;
    return true;
}

// The guarded frame ----------------------------------------------------------------------------

STDMETHODIMP CWOXVideoReaderWrapper::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                                   IWOXVideoFrame** frame, uint32_t reserved, const GUID* subtype,
                                                   uint32_t pitch, uint32_t flags) {
    // On success the caller holds the guarded frame and its lock, and must release it on the same
    // thread before another thread can get one.
    if (!frame || !position)
        return E_POINTER;
    // Taking the frame takes the own lock first, then the shared lock (see the header).
    m_frame.AddRef();
    // More than one reference means that this thread still holds the earlier frame. It is the same
    // object, so the request goes on and the earlier picture's bitmap pointer is overwritten.
    if (m_frame.m_refs > 1)
        TraceLog("%s(%ld): WARNING! GetVideoFrame called recursivly without releasing the previously given video "
                 "frame!\n",
                 __FILE__, int32_t(__LINE__));
    HRESULT hr = S_OK;
    {
        // Let go at the end of this block, so a caller that keeps the frame does not hold up the
        // other wrappers.
        std::lock_guard shared(GetSharedReaderLock());
        const StateAnswerForgetter forget(*this);
        CheckReaderInstance();
        if (m_stream)
            FrameRequestAccounting(position);
        // Tested after the accounting, which may have changed the reader.
        if (!m_stream) {
            hr = E_UNEXPECTED;
        } else {
            // Cleared so that a failing reader does not leave the previous frame's bitmap behind.
            m_frame.m_bitmap = nullptr;
            const GUID wanted = subtype ? *subtype : MEDIASUBTYPE_RGB24;
            // RGB24 comes at the reader's own pitch.
            const int32_t askedPitch = IsEqualGUID(wanted, MEDIASUBTYPE_RGB24) ? 0 : int32_t(pitch);
            // Mode 1 goes with the reader's own pitch, mode 9 with a requested one. Both are
            // recorded, so a replay sets the same format.
            if (m_colorFormat)
                SetColorFormat(wanted, uint32_t(askedPitch), askedPitch <= 0 ? 1 : 9);
            hr = m_stream->GetVideoFrame(unit, position, duration, &m_frame.m_bitmap, reserved, flags);
            // Some readers accept a pitch and still deliver another: asked for 720, a bitmap 736
            // wide would be read with shifted rows. The frame is then fetched again as RGB24 at
            // the reader's own pitch.
            if (askedPitch > 0 && m_colorFormat && m_frame.m_bitmap && m_frame.m_bitmap->biWidth != askedPitch) {
                TraceLog("%s(%ld): ERROR! The videoframe given by reader has a wrong pitch (should be: %ld, but is: "
                         "%ld) try RGB24...\n",
                         __FILE__, int32_t(__LINE__), int32_t(askedPitch), int32_t(m_frame.m_bitmap->biWidth));
                SetColorFormat(MEDIASUBTYPE_RGB24, 0, 1);
                m_frame.m_bitmap = nullptr;
                hr = m_stream->GetVideoFrame(unit, position, duration, &m_frame.m_bitmap, reserved, flags);
            }
            // Starting values for when no stream info can be had: the ratio and width then come
            // from the bitmap.
            m_frame.m_aspect = -1.0;
            m_frame.m_width = m_frame.m_bitmap ? m_frame.m_bitmap->biWidth : 0;
            VideoStreamInfo info = {};
            info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
            if (SUCCEEDED(GetStreamInfo(&info))) {
                m_frame.m_aspect = GetStreamAspectRatio(info);
                if (info.vsi_ValidMask & VSI_VALID_SOURCE) {
                    m_frame.m_rect = info.vsi_Source;
                    // With a requested pitch the bitmap can be wider than the picture. For a
                    // source from 0 to 702 at pitch 720, GetDimensions gives 702 and
                    // GetBufferWidth 720.
                    if (askedPitch > 0)
                        m_frame.m_width = info.vsi_Source.right - info.vsi_Source.left;
                }
            }
        }
    }
    // The caller gets no frame and so cannot release it; the reference taken above must go here or
    // the lock would stay held.
    if (FAILED(hr)) {
        m_frame.Release();
        return hr;
    }
    *frame = &m_frame;
    return hr;
}

// Creation and the process-wide functions ------------------------------------------------------

IWOXVideoImportPlugIn* CreateReaderWrapper(ReaderFactory factory) {
    if (!factory)
        return nullptr;
    auto* wrapper = new CWOXVideoReaderWrapper(0, GUID{}, factory);
    wrapper->AddRef();
    // The wrapper owns what factory returns from here on. If that is null or has no stream
    // interface, the Release below destroys the wrapper, and an attached reader with it.
    if (!wrapper->AttachReader(factory())) {
        wrapper->Release();
        return nullptr;
    }
    return static_cast<IWOXVideoImportPlugIn*>(wrapper);
}

// Processor requests are in the low 16 bits, hardware requests in the high ones. find is used so
// that asking for an unknown module adds no entry; it gives 0.
uint32_t GetEngineFrameUses(const GUID& moduleId) {
    std::lock_guard shared(GetSharedReaderLock());
    const auto& uses = Engine().uses;
    const auto it = uses.find(moduleId);
    return it == uses.end() ? 0 : it->second;
}

void ClearEngineFrameUses() {
    std::lock_guard shared(GetSharedReaderLock());
    Engine().uses.clear();
}

// Creates no reader yet: RWF_NEEDS_INSTANCE makes the first QueryInterface or forwarded call fetch
// one from the pool. Without a pool a reader is attached at once, and without a factory the result
// is null.
IWOXVideoImportPlugIn* CreatePooledReaderWrapper(ReaderFactory factory, CVideoReaderPoolManager* pool,
                                                 uint32_t requestFlags, GUID moduleId) {
    if (!factory || !pool)
        return CreateReaderWrapper(factory);
    auto* wrapper = new CWOXVideoReaderWrapper(requestFlags, moduleId, factory);
    wrapper->AddRef();
    wrapper->m_pool = pool;
    wrapper->m_wrapperFlags = (wrapper->m_wrapperFlags & ~RWF_INSTANCE_HAS_FILE) | RWF_NEEDS_INSTANCE;
    return static_cast<IWOXVideoImportPlugIn*>(wrapper);
}

bool RemoveFromPool(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    if (!w || !w->Pool())
        return false;
    // Dropping the entries detaches the wrapper, which takes its own lock: it comes first.
    std::lock_guard own(w->OwnLock());
    std::lock_guard shared(GetSharedReaderLock());
    return w->Pool()->RemovePoolEntriesOf(w);
}

// The answer is that of the last listener, or true with none. A listener must not add or remove
// listeners during the call: the lock is recursive and would let it, but the loop is walking that
// list.
bool NotifyEngineFrame(bool begin) {
    std::lock_guard shared(GetSharedReaderLock());
    bool answer = true;
    for (VideoEngineListener* listener : Engine().listeners)
        answer = begin ? listener->OnEngineFrameBegin() : listener->OnEngineFrameEnd();
    return answer;
}

size_t CountEngineListeners() {
    std::lock_guard shared(GetSharedReaderLock());
    return Engine().listeners.size();
}

// Null for a stream that is not a wrapper. The functions below build on this and then answer
// false, 0 or null, so they can be asked about a plain reader too.
CWOXVideoReaderWrapper* AsReaderWrapper(IUnknown* stream) {
    return stream ? dynamic_cast<CWOXVideoReaderWrapper*>(stream) : nullptr;
}

// Looks at the flag and fetches nothing, so asking does not cause a reader to be attached.
bool IsReaderAttached(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w && (w->WrapperFlags() & RWF_NEEDS_INSTANCE) == 0;
}

bool IsHardwareReaderWanted(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w && (w->WrapperFlags() & RWF_HARDWARE_WANTED) != 0;
}

bool WantHardwareReader(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w && (w->SetWrapperFlags(RWF_HARDWARE_WANTED) & RWF_HARDWARE_WANTED) != 0;
}

// True says that the stream is a wrapper, not that it had a reader. Its next forwarded call
// fetches an instance if it has a pool.
bool DetachReaderInstance(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    if (!w)
        return false;
    w->DetachReaderInstance();
    return true;
}

bool ForgetStreamInfo(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    if (!w)
        return false;
    w->ForgetStreamInfo();
    return true;
}

// A caller that also needs the shared lock must take this one first, as Forward does.
std::recursive_mutex* GetWrapperLock(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w ? &w->OwnLock() : nullptr;
}

uint32_t GetInitFlags(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w ? w->InitFlags() : 0;
}

namespace {
// Atomic because it is read and written without a lock. In CheckReaderInstance it decides just
// whether a trace line is written.
std::atomic<bool> g_readerSwitchRunning{false};
} // namespace

void SetReaderSwitchRunning(bool running) {
    g_readerSwitchRunning.store(running);
}

bool IsReaderSwitchRunning() {
    return g_readerSwitchRunning.load();
}

// The RWS_ bits that ApplyRecordedState goes by: they tell what a new instance would be given.
uint32_t GetRecordedStateFlags(IWOXVideoStream* stream) {
    auto* w = AsReaderWrapper(stream);
    return w ? w->StateFlags() : 0;
}
