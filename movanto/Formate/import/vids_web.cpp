/*
 * Wraps a streaming reader created through COM and offers it as an import module: video calls are
 * passed on to that reader, while the audio of ".wma" addresses goes through a ring buffer.
 * InitVideoStream installs the callback through which the reader pushes audio bytes into the
 * queue. BeginFrameRead then empties the queue and zeroes the play position,
 * FillWebStreamAudioBuffer drains it into play buffers, and EndFrameRead clears it. Queue and
 * position are shared between threads and are touched under WebLock. The play list helpers turn a
 * direct media address into a temporary list file, which EndFrameRead deletes.
 */
#include "Formate/import/vids_web.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/WebPlayList.h"
#include "Formate/import/WebStreamReader.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"

#include <mmsystem.h>
#include <objbase.h>
#include <uuids.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The process-wide web-stream lock: the queue, the pushes of the streaming reader's thread, the
// audio engine's pulls and the frame reads.
class WebLock {
public:
    // The choice between the global section and the fallback is made once here and kept in
    // m_section, so the destructor leaves the same lock that was entered.
    WebLock() : m_section(GetGlobalCriticalSection(GL_WEB_STREAM_READER)) {
        if (m_section)
            EnterCriticalSectionCounted(m_section, __FILE__, __LINE__);
        else
            Fallback().lock();
    }
    ~WebLock() {
        if (m_section)
            LeaveCriticalSectionCounted(m_section);
        else
            Fallback().unlock();
    }
    // A copy would leave the lock a second time when it is destroyed.
    WebLock(const WebLock&) = delete;
    WebLock& operator=(const WebLock&) = delete;

private:
    // One mutex for the whole process, made on first use. It must be recursive, as a critical
    // section is: FillWebStreamAudioBuffer holds the lock while it calls callback methods that
    // take it again.
    static std::recursive_mutex& Fallback() {
        static std::recursive_mutex s_mutex;
        return s_mutex;
    }
    // Null means that Fallback() is held instead.
    CRITICAL_SECTION* m_section;
};

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The pointer returned carries a reference that the caller must release. A null source and a
// refused interface both give null.
template <typename I> I* Ask(IUnknown* from, REFIID iid) {
    void* object = nullptr;
    if (!from || FAILED(from->QueryInterface(iid, &object)))
        return nullptr;
    return static_cast<I*>(object);
}

// The length test comes first so that text + n - m cannot point before the start of a text shorter
// than the tail.
bool EndsWithNoCase(const char* text, const char* tail) {
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

// The play list written for a direct Windows Media address, until the next EndFrameRead.
std::mutex g_playListLock;
// Guarded by g_playListLock. Empty means that there is no list file to delete.
std::string g_playListPath;

} // namespace

// ---------------------------------------------------------------------------------------------

CRingBufferQueue::CRingBufferQueue() {
    InitializeCriticalSection(&m_section);
}

CRingBufferQueue::~CRingBufferQueue() {
    if (m_buffer)
        HeapFree(GetProcessHeap(), 0, m_buffer);
    DeleteCriticalSection(&m_section);
}

// Drops the contents only; the buffer and its capacity stay for the next use. The queue's methods
// take no lock themselves, so callers that share it hold WebLock.
void CRingBufferQueue::Reset() {
    m_fill = 0;
    m_read = 0;
    m_write = 0;
}

// Makes an empty queue of at least the given size, returning 1 on success and 0 on failure. Unread
// data is lost. A buffer that is already larger is kept, so the queue never shrinks here.
int CRingBufferQueue::Reserve(uint32_t bytes) {
    if (bytes == 0)
        return 0;
    if (!m_buffer) {
        m_buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        if (!m_buffer)
            return 0;
        m_capacity = bytes;
        Reset();
        return 1;
    }
    // Emptied before growing, so that Grow has no wrapped data to move.
    Reset();
    return m_capacity < bytes ? Grow(bytes) : 1;
}

// Enlarges the buffer and keeps the unread bytes in order. Both callers ask for more than the
// current capacity, and the subtraction that gives the room behind the old end relies on this.
int CRingBufferQueue::Grow(uint32_t bytes) {
    if (bytes == 0 || bytes < m_fill)
        return 0;
    uint8_t* grown = m_buffer ? static_cast<uint8_t*>(HeapReAlloc(GetProcessHeap(), 0, m_buffer, bytes))
                              : static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    // A failed HeapReAlloc leaves the old block valid, so m_buffer is replaced only after this
    // test and the queue stays usable.
    if (!grown)
        return 0;
    const uint32_t old = m_capacity;
    m_buffer = grown;
    m_capacity = bytes;
    if (m_fill == 0) {
        Reset();
        return 1;
    }
    // Data that wrapped around the old end: its wrapped part (at the start) moves behind the old
    // end as far as the new room allows, the remainder to the buffer start.
    if (m_read + m_fill > old) {
        // With an old size of 8, m_read 6 and m_fill 5, three bytes are wrapped at 0 to 2. Growing
        // to 16 moves all three to 8 to 10 and m_write becomes 11. Growing to 10 leaves room for
        // two, at 8 and 9; the third slides to 0 and m_write becomes 1.
        const uint32_t wrapped = m_read + m_fill - old;
        const uint32_t room = bytes - old;
        const uint32_t moved = std::min(wrapped, room);
        std::memcpy(m_buffer + old, m_buffer, moved);
        // Source and destination may overlap here, hence memmove. The copy above cannot overlap,
        // because the wrapped bytes end before the old end.
        std::memmove(m_buffer, m_buffer + moved, wrapped - moved);
        m_write = wrapped > room ? wrapped - moved : old + moved;
    } else {
        m_write = m_read + m_fill;
    }
    // Data that ends exactly at the new end continues at the start: growing the example from 8 to
    // 11 gives m_write 11, which becomes 0.
    if (m_write >= m_capacity)
        m_write = 0;
    return 1;
}

// Appends the whole block or nothing. A full queue grows instead of overwriting unread bytes, and
// on failure the contents stay as they were.
int CRingBufferQueue::WriteQueue(const void* data, uint32_t bytes) {
    if (!data || bytes == 0) {
        GlobalLogPrintfOwnLevel("bad parameter to WriteQueue\n");
        return 0;
    }
    if (m_capacity - m_fill < bytes) {
        if (uint64_t(m_fill) + bytes > UINT32_MAX) {
            GlobalLogPrintfOwnLevel("cannot realloc buffer\n");
            return 0;
        }
        // Doubling keeps reallocations rare for a steady stream of small blocks. With capacity
        // 1000, fill 900 and 1500 new bytes, 2400 are needed, so the size goes from 2000 to 4000.
        // The sum is 64 bits wide so that doubling cannot wrap; past the 32-bit limit the exact
        // need is used.
        uint64_t capacity = m_capacity ? m_capacity : bytes;
        while (capacity < uint64_t(m_fill) + bytes)
            capacity *= 2;
        if (capacity > UINT32_MAX)
            capacity = uint64_t(m_fill) + bytes;
        if (!Grow(uint32_t(capacity))) {
            GlobalLogPrintfOwnLevel("cannot realloc buffer\n");
            return 0;
        }
    }
    const auto* src = static_cast<const uint8_t*>(data);
    // The copy is split at the buffer end. With capacity 8 and m_write 6, five bytes go to 6 and
    // 7, then to 0 to 2, and m_write becomes 3. Without a wrap the second copy has length zero.
    const uint32_t first = std::min(bytes, m_capacity - m_write);
    std::memcpy(m_buffer + m_write, src, first);
    std::memcpy(m_buffer, src + first, bytes - first);
    m_write = (m_write + bytes) % m_capacity;
    m_fill += bytes;
    return 1;
}

// Copies at most what is queued and returns 1 even for a short or empty read, without telling how
// much was copied. Callers that need the amount must ask for the fill first, under the same lock.
int CRingBufferQueue::ReadQueue(void* buffer, uint32_t bytes) {
    if (!buffer || bytes == 0) {
        GlobalLogPrintfOwnLevel("bad parameter in ReadQueue\n");
        return 0;
    }
    const uint32_t n = std::min(bytes, m_fill);
    if (n == 0)
        return 1;
    auto* dst = static_cast<uint8_t*>(buffer);
    const uint32_t first = std::min(n, m_capacity - m_read);
    std::memcpy(dst, m_buffer + m_read, first);
    std::memcpy(dst + first, m_buffer, n - first);
    m_read = (m_read + n) % m_capacity;
    m_fill -= n;
    return 1;
}

// ---------------------------------------------------------------------------------------------

CWebStream::CWebStream() {
    // The callback and audio objects are parts of this object and reach its queue, position and
    // reference count through the owner pointer.
    m_callback.owner = this;
    m_audio.owner = this;
    void* inner = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WOXStreamingReader, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWOXVideoStream, &inner)) &&
        inner) {
        m_inner = static_cast<IWOXVideoStream*>(inner);
        // Matches the one reference that CoCreateInstance gave on the inner reader. From here
        // AddRef and Release move both counts together.
        m_refs = 1;
        GlobalLogPrintfOwnLevel("\tCWebStream (%p) CREATED!\n", static_cast<const void*>(this));
    }
}

CWebStream::~CWebStream() {
    // The streaming reader holds the callback without a reference; it lets go of it here, after
    // which its thread pushes nothing more.
    if (m_innerAudio) {
        m_innerAudio->SetStreamingBufferCallback(nullptr);
        m_innerAudio->Release();
    }
    if (m_inner) {
        m_inner->Release();
        GlobalLogPrintfOwnLevel("\tCWebStream (%p) DELETED!\n", static_cast<const void*>(this));
    }
}

// All interfaces except IWOXStatus share this object's count. IWOXStatus comes from the inner
// reader, whose own QueryInterface counts the reference, so that branch returns before the AddRef
// below.
STDMETHODIMP CWebStream::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IWOXVideoStream))
        *object = static_cast<IWOXVideoStream*>(this);
    else if (SameGuid(riid, IID_IWOXVideoImportPlugIn))
        *object = static_cast<IWOXVideoImportPlugIn*>(this);
    else if (SameGuid(riid, IID_IWOXStreamingBufferCallback))
        *object = static_cast<IWOXStreamingBufferCallback*>(&m_callback);
    else if (SameGuid(riid, IID_IWOXAudioStream))
        *object = static_cast<IWOXAudioStream*>(&m_audio);
    else if (SameGuid(riid, IID_IWOXStatus))
        return m_inner ? m_inner->QueryInterface(riid, object) : E_NOINTERFACE;
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The inner reader's count follows this object's, so it lives exactly as long.
STDMETHODIMP_(ULONG) CWebStream::AddRef() {
    if (m_inner)
        m_inner->AddRef();
    return ULONG(++m_refs);
}

STDMETHODIMP_(ULONG) CWebStream::Release() {
    const LONG left = --m_refs;
    if (left == 0) {
        delete this; // releases the inner reader's last reference
        return 0;
    }
    if (m_inner)
        m_inner->Release();
    return ULONG(left);
}

STDMETHODIMP CWebStream::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    if (reserved)
        *reserved = 0;
    if (!path ||
        !(EndsWithNoCase(path, ".asx") || EndsWithNoCase(path, ".xml") || EndsWithNoCase(path, ".url")))
        return E_FAIL;
    if (importType)
        *importType = WEB_IMPORT_TYPE_STREAM;
    // Accepted whatever the file holds: a play list that cannot be read fails when it is opened.
    std::string address;
    // The result is ignored on purpose of the rule above; an address that stays empty has no
    // ".wma" ending and keeps the stream type.
    ResolveWebStreamAddress(path, &address);
    if (importType && EndsWithNoCase(address.c_str(), ".wma"))
        *importType = WEB_IMPORT_TYPE_AUDIO;
    return S_OK;
}

// The caller's open flags are ignored; the inner reader gets m_openMode, which is audio-only for
// ".wma" addresses and 0 otherwise.
STDMETHODIMP CWebStream::InitVideoStream(const char* path, GUID subtype, uint32_t) {
    std::string address;
    const HRESULT resolved = ResolveWebStreamAddress(path, &address);
    GlobalLogPrintfOwnLevel("CWebStream::InitVideoStream with %s\n", address.c_str());
    if (!m_inner)
        return E_FAIL;
    const VideoSourceServices& services = GetVideoSourceServices();
    ApplyReaderStatus(m_inner, services.currentArrangement ? services.currentArrangement() : nullptr,
                      nullptr);
    if (FAILED(resolved))
        return resolved;
    // The lower-case copy serves only the search below. The reader gets the address with its case
    // unchanged, since the path part of an address can depend on it.
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    m_openMode = 0;
    // An earlier open may have left its audio interface behind. It is detached and released first,
    // and for a video address m_innerAudio then stays null, which makes the audio stream's calls
    // fail.
    if (m_innerAudio) {
        m_innerAudio->SetStreamingBufferCallback(nullptr);
        m_innerAudio->Release();
        m_innerAudio = nullptr;
    }
    // The search covers the whole address, so "song.wma?id=3" counts as audio too, unlike the test
    // of the ending in CheckFile.
    if (lower.find(".wma") != std::string::npos) {
        m_openMode = WEB_OPEN_AUDIO_ONLY;
        subtype = MEDIASUBTYPE_PCM;
        m_innerAudio = Ask<IWOXAudioStream>(m_inner, IID_IWOXAudioStream);
        // Installed before the reader opens the address, so that the callback is in place for the
        // first data pushed.
        if (m_innerAudio)
            m_innerAudio->SetStreamingBufferCallback(&m_callback);
    }
    const HRESULT hr = m_inner->InitVideoStream(address.c_str(), subtype, m_openMode);
    if (m_innerAudio) {
        uint32_t value = 0;
        m_innerAudio->Operation4(reinterpret_cast<uintptr_t>(&value));
        m_reportedValue = value;
    }
    // The length is optional: when the reader cannot give it, m_durationMs keeps its value and the
    // result of the open is unaffected.
    int64_t end = 0;
    if (SUCCEEDED(m_inner->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)))
        m_durationMs = end;
    return hr;
}

STDMETHODIMP CWebStream::CloseVideoStream() {
    return m_inner ? m_inner->CloseVideoStream() : E_FAIL;
}

STDMETHODIMP CWebStream::GetStreamInfo(VideoStreamInfo* info) {
    return m_inner ? m_inner->GetStreamInfo(info) : E_FAIL;
}

// The queue is emptied and the position zeroed before the inner reader starts, so its first pushes
// already belong to the new run. The lock is released before the inner call.
STDMETHODIMP CWebStream::BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) {
    {
        WebLock lock;
        if (!m_queue.Reserve(WEB_QUEUE_START_BYTES))
            return E_OUTOFMEMORY;
        m_readPosition = 0;
    }
    return m_inner ? m_inner->BeginFrameRead(a, b, c) : E_FAIL;
}

// Bytes pushed after this reset and before the inner reader has ended stay queued until the next
// BeginFrameRead discards them.
STDMETHODIMP CWebStream::EndFrameRead() {
    {
        WebLock lock;
        m_queue.Reset();
    }
    DeleteWebStreamPlaylist();
    // Outside the lock: the inner reader's thread may be pushing and must be able to finish.
    return m_inner ? m_inner->EndFrameRead() : E_FAIL;
}

STDMETHODIMP CWebStream::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                       BITMAPINFOHEADER** frame, uint32_t reserved, uint32_t) {
    if (!m_inner)
        return E_FAIL;
    // Held throughout the inner call, so pushes through OnStreamData on another thread wait until
    // the frame is read. The caller's flags are ignored and 1 is passed instead.
    WebLock lock;
    return m_inner->GetVideoFrame(unit, position, duration, frame, reserved, 1);
}

STDMETHODIMP CWebStream::QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return m_inner ? m_inner->QueryState(a, b, c, d) : E_FAIL;
}

STDMETHODIMP CWebStream::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    return m_inner ? m_inner->GetStreamTime(kind, unit, time) : E_FAIL;
}

STDMETHODIMP CWebStream::GetModuleInfo(ImportModuleInfo* info) {
    if (!m_inner)
        return E_FAIL;
    if (!info)
        return E_POINTER;
    const HRESULT hr =
        DescribeIncludeListModule(info, CLSID_WOXStreamingReader, WEB_MODULE_EXTENSIONS, WEB_MODULE_NAME);
    // Set after the helper has filled the structure, so that this value is the one that stands.
    info->imi_KindFlags = WEB_MODULE_KIND;
    return hr;
}

// The streaming-buffer callback ---------------------------------------------------------------

STDMETHODIMP CWebStream::BufferCallback::QueryInterface(REFIID riid, void** object) {
    // Identity and counting belong to the owner: a pointer to this part keeps the whole CWebStream
    // alive, and any interface of it can be reached from here.
    return owner->QueryInterface(riid, object);
}
STDMETHODIMP_(ULONG) CWebStream::BufferCallback::AddRef() {
    return owner->AddRef();
}
STDMETHODIMP_(ULONG) CWebStream::BufferCallback::Release() {
    return owner->Release();
}

STDMETHODIMP CWebStream::BufferCallback::OnStreamData(uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                                      const void* data, uint32_t bytes) {
    // WriteQueue copies the bytes, so the queue does not need the reader's buffer after this call.
    WebLock lock;
    owner->m_queue.WriteQueue(data, bytes);
    return S_OK;
}

STDMETHODIMP CWebStream::BufferCallback::GetAvailableBytes(uint32_t* count) {
    if (!count)
        return E_POINTER;
    WebLock lock;
    *count = owner->m_queue.Fill();
    return S_OK;
}

STDMETHODIMP CWebStream::BufferCallback::ReadStreamData(void* buffer, uint32_t bytes) {
    WebLock lock;
    // An empty queue must be caught here, because ReadQueue would report success without touching
    // the buffer. A partly filled request still succeeds.
    if (owner->m_queue.Fill() == 0)
        return E_FAIL;
    return owner->m_queue.ReadQueue(buffer, bytes) ? S_OK : E_FAIL;
}

STDMETHODIMP CWebStream::BufferCallback::GetReadPosition(int64_t* position) {
    if (!position)
        return E_POINTER;
    WebLock lock;
    *position = owner->m_readPosition;
    return S_OK;
}

STDMETHODIMP CWebStream::BufferCallback::SetReadPosition(int64_t position) {
    WebLock lock;
    // A byte count of the audio played. It is only stored here; FillWebStreamAudioBuffer advances
    // it and BeginFrameRead sets it back to zero.
    owner->m_readPosition = position;
    return S_OK;
}

// The web stream's audio stream ---------------------------------------------------------------

STDMETHODIMP CWebStream::AudioStream::QueryInterface(REFIID riid, void** object) {
    return owner->QueryInterface(riid, object);
}
STDMETHODIMP_(ULONG) CWebStream::AudioStream::AddRef() {
    return owner->AddRef();
}
STDMETHODIMP_(ULONG) CWebStream::AudioStream::Release() {
    return owner->Release();
}
STDMETHODIMP CWebStream::AudioStream::GetAudioFormat(void* format) {
    // There is an inner audio interface only after a ".wma" address was opened; before that, and
    // for video, the call fails.
    return owner->m_innerAudio ? owner->m_innerAudio->GetAudioFormat(format) : E_FAIL;
}
STDMETHODIMP CWebStream::AudioStream::Operation4(uintptr_t) {
    return E_NOTIMPL;
}
STDMETHODIMP CWebStream::AudioStream::GetStatusCode(HRESULT* status) {
    return owner->m_innerAudio ? owner->m_innerAudio->GetStatusCode(status) : E_FAIL;
}
STDMETHODIMP CWebStream::AudioStream::SetStreamingBufferCallback(IWOXStreamingBufferCallback*) {
    // Callers cannot replace the callback: the owner installs its own in the inner reader.
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------

IWOXVideoImportPlugIn* CreateWebStream() {
    auto* stream = new (std::nothrow) CWebStream;
    if (!stream)
        return nullptr;
    // A constructor cannot return a failure, so the missing reader shows only here. The object is
    // deleted directly because the constructor sets the count to 1 only when it has an inner
    // reader.
    if (!stream->HasInnerReader()) {
        delete stream;
        return nullptr;
    }
    return static_cast<IWOXVideoImportPlugIn*>(stream);
}

std::string WebStreamPlaylistPath() {
    // The path is copied under the lock, so the caller's string is unaffected when the list is
    // replaced or deleted later.
    std::lock_guard lock(g_playListLock);
    return g_playListPath;
}

// Clearing the path makes a repeated call do nothing.
void DeleteWebStreamPlaylist() {
    std::lock_guard lock(g_playListLock);
    if (!g_playListPath.empty())
        DeleteFileA(g_playListPath.c_str());
    g_playListPath.clear();
}

// Replaces the address in the caller's buffer with the path of a new play list that refers to it.
// The size includes the terminator. Whenever the address does not qualify or a step fails, the
// buffer keeps its text, so the caller can use it either way.
char* WrapWindowsMediaAddress(char* path, size_t size) {
    if (!path || size == 0)
        return path;
    if (!EndsWithNoCase(path, ".wma") && !EndsWithNoCase(path, ".wmv"))
        return path;
    if (strncasecmp(path, "mms://", 6) != 0 && strncasecmp(path, "http:/", 6) != 0)
        return path;
    // A file of its own in the temporary folder: never the project's folder, never one another
    // program instance or stream uses.
    char folder[MAX_PATH] = {};
    const DWORD n = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so
    // both cases are turned away.
    if (n == 0 || n >= sizeof folder)
        return path;
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // Each attempt takes a new random name, so a failed write is tried again under another one.
    // After 16 failures the address stays unchanged.
    for (int attempt = 0; attempt < 16; ++attempt) {
        GUID id = {};
        CoCreateGuid(&id);
        char name[64];
        std::snprintf(name, sizeof name, "ruvi-%08x%04x%04x.xml", unsigned(id.Data1), unsigned(id.Data2),
                      unsigned(id.Data3));
        const std::string list = base + name;
        // Tested before the file is written, so that no list is left behind whose path cannot be
        // returned. A buffer of 260 takes a path of at most 259 characters.
        if (list.size() + 1 > size)
            return path;
        if (!WriteWebPlayList(list, path))
            continue;
        std::lock_guard lock(g_playListLock);
        // Only one play list at a time is remembered: the one before goes now.
        if (!g_playListPath.empty())
            DeleteFileA(g_playListPath.c_str());
        g_playListPath = list;
        std::memcpy(path, list.c_str(), list.size() + 1);
        return path;
    }
    return path;
}

// Fills the next play buffer in the ring and returns 1 when it holds stream data, 0 when it is
// silent or the unit is incomplete. Without stream data it also decides whether playback stops,
// goes on silently or still waits for its start.
int FillWebStreamAudioBuffer(const WebStreamPlayUnit* unit) {
    if (!unit || !unit->reader || !unit->buffers || unit->bufferBytes <= 0 || unit->bufferCount <= 0 ||
        !unit->bufferIndex)
        return 0;
    auto* audio = Ask<IWOXAudioStream>(unit->reader, IID_IWOXAudioStream);
    auto* queue = Ask<IWOXStreamingBufferCallback>(unit->reader, IID_IWOXStreamingBufferCallback);
    if (!audio || !queue) {
        if (audio)
            audio->Release();
        if (queue)
            queue->Release();
        return 0;
    }
    if (unit->counters)
        unit->counters[0] = unit->counters[1] = 0;
    int delivered = 0;
    {
        // One lock covers the count, the read and the position, so a push cannot come between them
        // and the amount counted matches the amount copied.
        WebLock lock;
        *unit->bufferIndex = (*unit->bufferIndex + 1) % unit->bufferCount;
        // The remainder of a negative index can be negative: with 4 buffers, -6 gives -5 % 4 = -1,
        // which is set to 0. A starting index of -1 selects buffer 0 directly.
        if (*unit->bufferIndex < 0)
            *unit->bufferIndex = 0;
        char* buffer = unit->buffers[*unit->bufferIndex];
        const uint32_t size = uint32_t(unit->bufferBytes);
        uint32_t available = 0;
        queue->GetAvailableBytes(&available);
        available = std::min(available, size);
        int64_t position = 0;
        queue->GetReadPosition(&position);
        int64_t counted = 0;
        // What the queue cannot supply is silence, never the buffer's last contents.
        std::memset(buffer, 0, size - available);
        // A short supply goes to the end of the buffer, so it runs on without a gap into the next
        // one. With 4096 bytes wanted and 1000 queued, 3096 bytes of silence come first and only
        // 1000 are counted.
        if (available > 0 && SUCCEEDED(queue->ReadStreamData(buffer + (size - available), available))) {
            counted = available;
            delivered = 1;
        } else {
            std::memset(buffer, 0, size);
            HRESULT status = WEBSTREAM_STATUS_CLOSED;
            audio->GetStatusCode(&status);
            WAVEFORMATEX format = {};
            audio->GetAudioFormat(&format);
            // Zero stands for an unknown length. A known one is turned into bytes to compare with
            // the position: 10000 ms at 176400 bytes per second end at 1764000.
            int64_t durationMs = 0;
            if (auto* stream = Ask<IWOXVideoStream>(unit->reader, IID_IWOXVideoStream)) {
                stream->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &durationMs);
                stream->Release();
            }
            // A stream of unknown length (live) has no end to reach by position.
            const bool atEnd = durationMs > 0 && double(position) >= double(durationMs) * 0.001 *
                                                                         double(format.nAvgBytesPerSec);
            const bool stopping =
                status == 0 || status == 4 || status == 12 || status == 13 || status == 23 || status == 33;
            if (atEnd || stopping) {
                // Runs with the web lock held, so the handler must not wait for another thread
                // that needs this lock.
                if (unit->stopPlayback)
                    unit->stopPlayback(unit->context);
            } else if (status == 11 || status == 14 || position != 0) {
                // Silence in the middle of a stream counts as played, so the position keeps pace
                // with the output. Before the first data, with the position at 0 and any other
                // status, nothing is counted and the stream still starts from zero.
                counted = size;
            }
        }
        position += counted;
        queue->SetReadPosition(position);
        // A running total owned by the caller; it is added to here and never reset.
        if (unit->playedBytes)
            *unit->playedBytes += counted;
    }
    audio->Release();
    queue->Release();
    return delivered;
}
