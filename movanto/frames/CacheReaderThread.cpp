// The cache reader threads, their queues and message windows, and the reader parameters.
#include "frames/CacheReaderThread.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/MessageDrain.h"
#include "frames/bm_lpbi.h"
#include "frames/TextBitmaps.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi_scale.h"
#include "core/ServiceSeams.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// A plain copy without a lock: the worker threads read it, so it has to be set before the first
// request.
CacheReadServices g_readServices{}; // set at start-up
std::atomic<WorkerCrashHandler> g_crashHandler{nullptr};
std::atomic<uint32_t> g_serial{0};

constexpr const char* kWindowClass = "WoxCacheThreadMsgWindow";
// "DebugMarkFrames": "Mark Bitmaps loaded by separate thread".
constexpr int32_t kMarkThreadBitmaps = 0x20;
// wParam of a frame-ready message whose read failed: the element is only released.
constexpr WPARAM kCacheReadFailed = 1;

} // namespace

void SetCacheReadServices(const CacheReadServices* services) {
    NoteServiceSeam("SetCacheReadServices", services != nullptr);
    // Copies the table, so the caller's need not live on. Null empties every entry, after which
    // the Read methods here answer E_FAIL.
    g_readServices = services ? *services : CacheReadServices{};
    NoteServiceTable("SetCacheReadServices", &g_readServices);
}
const CacheReadServices& GetCacheReadServices() {
    return g_readServices;
}

// Gives a new small copy that the caller owns and frees as MEMTYPE_VIDEO_CACHE, or null. The
// service does the whole job when it is set; the code below it handles only uncompressed 24-bit
// bitmaps.
BITMAPINFOHEADER* MakeCacheThumbnail(BITMAPINFOHEADER* header, const BYTE* bits) {
    if (!header || !bits)
        return nullptr;
    if (g_readServices.makeThumbnailCopy)
        return g_readServices.makeThumbnailCopy(header, bits);
    if (header->biBitCount != 24 || header->biCompression != BI_RGB)
        return nullptr;
    // A height setting of 0 or less falls back to 72 rows.
    const LONG height = SaveSampleBase.ssb_VideoCacheHeight > 0 ? SaveSampleBase.ssb_VideoCacheHeight : 72;
    // A negative height marks a top-down bitmap; only its size matters here.
    const LONG sourceHeight = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (sourceHeight <= 0 || header->biWidth <= 0)
        return nullptr;
    // Keeps the proportions: 1920 by 1080 at 72 rows gives 1920 * 72 / 1080 = 128. The product is
    // formed in 64 bits so that it cannot overflow, and a very narrow source still gets one
    // column.
    const LONG width = std::max<LONG>(1, static_cast<LONG>(static_cast<int64_t>(header->biWidth) * height / sourceHeight));
    BITMAPINFOHEADER* copy = AllocDIB(width, height, 24, MEMTYPE_VIDEO_CACHE);
    if (copy && !ResampleBitmap(copy, GetDIBBits(copy), header, bits, false)) {
        FreeDIB(copy, MEMTYPE_VIDEO_CACHE);
        copy = nullptr;
    }
    return copy;
}

void SetWorkerCrashHandler(WorkerCrashHandler handler) {
    g_crashHandler = handler;
}

// Runs a thread body so that a C++ exception does not leave the thread function, which would end
// the process. The handler is told, and the thread's exit code becomes 0xFFFFFFFF.
DWORD RunGuardedWorker(DWORD (*body)(void*), void* argument) {
    try {
        return body(argument);
    } catch (...) {
        if (WorkerCrashHandler handler = g_crashHandler.load())
            handler(WORKER_EXCEPTION_CODE, nullptr);
        return static_cast<DWORD>(-1);
    }
}

// ---- reader parameters ----------------------------------------------------------------------

CReaderParams::CReaderParams(IUnknown* reader, int64_t position) : m_reader(reader), m_position(position) {
    // The reference keeps the reader alive from the request until the parameters end, across both
    // threads.
    if (m_reader)
        m_reader->AddRef();
}

CReaderParams::~CReaderParams() {
    if (m_reader)
        m_reader->Release();
}

// Called by the worker in ProcessQueue. The frame is only borrowed for the copy; what stays is the
// thumbnail in m_result, which the window procedure later hands to the callback.
HRESULT CThumbReaderParams::Read() {
    if (!m_reader || !g_readServices.readRGB24Frame)
        return E_FAIL;
    IWOXVideoFrame* frame = g_readServices.readRGB24Frame(m_reader, m_position, __FILE__, __LINE__);
    if (!frame)
        return E_FAIL;
    if (!m_result) // only the first result is kept
        m_result = MakeCacheThumbnail(frame->GetBitmapInfo(), frame->GetBits());
    frame->Release();
    // A second call that keeps the earlier result still answers S_OK, provided the frame could be
    // read again.
    return m_result ? S_OK : E_FAIL;
}

// Used when the callback refuses the frame. Clearing the pointer makes a second call harmless.
void CThumbReaderParams::FreeResult() {
    if (m_result)
        FreeDIB(m_result, MEMTYPE_VIDEO_CACHE);
    m_result = nullptr;
}

HRESULT CVideoEngineReaderParams::Read() {
    if (!m_reader || !g_readServices.readRGB24Frame)
        return E_FAIL;
    IWOXVideoFrame* frame = g_readServices.readRGB24Frame(m_reader, m_position, __FILE__, __LINE__);
    if (!frame)
        return E_FAIL;
    // Keeps the picture at full size, where CThumbReaderParams keeps a thumbnail.
    if (!m_result)
        m_result = DuplicateDIB(frame->GetBitmapInfo(), frame->GetBits(), MEMTYPE_VIDEO_CACHE);
    frame->Release();
    return m_result ? S_OK : E_FAIL;
}

// The holder takes the reader's place and the position is fixed at -1, as a still picture has no
// frame number.
CBitmapReaderParams::CBitmapReaderParams(IUnknown* engine, IUnknown* holder)
    : CReaderParams(holder, -1), m_engine(engine) {
    if (m_engine)
        m_engine->AddRef();
}

CBitmapReaderParams::~CBitmapReaderParams() {
    if (m_engine)
        m_engine->Release();
}

// Leaves m_result alone: the work is done by preparePicture on the engine and holder, and the
// frame it gives is used here only for the diagnostic text.
HRESULT CBitmapReaderParams::Read() {
    if (!m_reader || !m_engine || !g_readServices.preparePicture)
        return E_FAIL;
    IWOXVideoFrame* frame = nullptr;
    const HRESULT hr = g_readServices.preparePicture(m_engine, m_reader, &frame);
    if (SUCCEEDED(hr) && frame && (VideoSettings.vs_DebugMarkFrames & kMarkThreadBitmaps)) {
        // Diagnostics: pictures prepared here say so where they are shown.
        if (BITMAPINFOHEADER* h = frame->GetBitmapInfo()) {
            const LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
            // The fourth argument grows with the picture but not below 14: 1080 rows give 36,
            // while 240 rows give 14 and not 8.
            DrawTextToBitmap(h, 10, height / 2, std::max<LONG>(height / 30, 14), "LOADED BY THREAD", 255, 0, 0);
        }
    }
    // Released whatever the result was, since a failed call could still have set a frame.
    if (frame)
        frame->Release();
    return hr;
}

// ---- keys and elements ----------------------------------------------------------------------

bool IsSameFrameRequestKey(const FrameRequestKey& a, const FrameRequestKey& b) {
    if (a.frk_Kind != b.frk_Kind || a.frk_Position != b.frk_Position || a.frk_KindFlags != b.frk_KindFlags)
        return false;
    // The flags were found equal above, so testing one key is enough. With this bit the path
    // decides, without regard to case; otherwise the source does.
    if (a.frk_KindFlags & 0x2000u)
        return strcasecmp(a.frk_Path, b.frk_Path) == 0;
    return a.frk_Source == b.frk_Source;
}

bool IsPictureRequestKey(const FrameRequestKey& key) {
    // This choice also picks the worker: pictures go to worker 1, the rest to worker 0.
    return key.frk_Kind == 2;
}

// Takes its own references on the parameters and the callback, so the caller can drop its
// references once the request is queued. The serial comes from an atomic counter, so it differs
// between elements made on different threads, and the first one is 1.
CThreadCacheElement::CThreadCacheElement(CReaderParams* params, IThreadedGetFrameCallback* callback, uint32_t mode,
                                         void* owner, int32_t kind, const FrameRequestKey& key)
    : m_params(params), m_callback(callback), m_mode(mode), m_owner(owner), m_kind(kind), m_key(key),
      m_serial(++g_serial) {
    if (m_params)
        m_params->AddRefReleasable();
    if (m_callback)
        m_callback->AddRef();
}

// The last release can end the callback and what the parameters hold, which is why the code tries
// to let it happen on the GUI thread.
CThreadCacheElement::~CThreadCacheElement() {
    if (m_params)
        m_params->ReleaseReleasable();
    if (m_callback)
        m_callback->Release();
}

// ---- the worker ------------------------------------------------------------------------------

// The worker's state, shared by the worker object and its thread (each holds a reference), so
// that a thread still finishing a read after a bounded stop never touches freed memory.
class CacheWorkerCore : public CReleasable {
public:
    explicit CacheWorkerCore(int32_t index) : m_index(index) {
        InitializeCriticalSection(&m_queueLock);
        // Manual-reset and open at the start: it lets the worker through before every read until
        // Pause closes it.
        m_gate = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        m_readEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    // Runs on whichever thread drops the last reference. The three events made by Enqueue can
    // still be null when no request ever came.
    ~CacheWorkerCore() override {
        for (CThreadCacheElement* e : m_queue)
            e->ReleaseReleasable();
        for (HANDLE h : {m_ended, m_stop, m_work, m_gate, m_readEnded, m_thread})
            if (h)
                CloseHandle(h);
        if (m_sink)
            m_sink->ReleaseSink();
        DeleteCriticalSection(&m_queueLock);
    }

    int32_t m_index;
    HANDLE m_thread = nullptr; // under m_queueLock
    DWORD m_threadId = 0;
    HANDLE m_ended = nullptr, m_stop = nullptr, m_work = nullptr;
    HANDLE m_gate;
    HANDLE m_readEnded; // set (auto-reset) at the end of every read
    // Looked at between reads only; it does not interrupt a read.
    std::atomic<bool> m_stopping{false};
    std::atomic<HWND> m_window{nullptr};
    CRITICAL_SECTION m_queueLock;
    std::deque<CThreadCacheElement*> m_queue;
    void* m_readingOwner = nullptr; // the owner of the element being read, under m_queueLock
    IProgressSink* m_sink = nullptr; // GUI thread only
    int32_t m_priority = THREAD_PRIORITY_NORMAL;

    void Post(UINT message, WPARAM wParam, LPARAM lParam) {
        // Without a window, before MakeWindow or during the stop, the message is dropped.
        if (HWND w = m_window.load())
            PostMessageA(w, message, wParam, lParam);
    }
    CThreadCacheElement* TakeHead() {
        EnterCriticalSection(&m_queueLock);
        CThreadCacheElement* e = nullptr;
        if (!m_queue.empty()) {
            e = m_queue.front();
            m_queue.pop_front();
            // Set under the same lock as the removal, so CancelAndWait finds an element's owner
            // either in the queue or here and never misses it in between. The queue's reference
            // passes to the caller.
            m_readingOwner = e->m_owner;
        }
        LeaveCriticalSection(&m_queueLock);
        return e;
    }
    void EndReading() {
        EnterCriticalSection(&m_queueLock);
        // Cleared before the event is set, so a waiter woken by it no longer sees the old owner.
        m_readingOwner = nullptr;
        LeaveCriticalSection(&m_queueLock);
        SetEvent(m_readEnded);
    }
    void* ReadingOwner() {
        EnterCriticalSection(&m_queueLock);
        void* owner = m_readingOwner;
        LeaveCriticalSection(&m_queueLock);
        return owner;
    }
    size_t QueueCount() {
        EnterCriticalSection(&m_queueLock);
        const size_t n = m_queue.size();
        LeaveCriticalSection(&m_queueLock);
        return n;
    }
    void ProcessQueue();
    static DWORD Loop(void* argument);
};

// Reads the queue until it is empty, a stop is asked for or an element has no parameters. Each
// element taken out is either posted to the window together with its reference or released here,
// not both.
void CacheWorkerCore::ProcessQueue() {
    size_t total = QueueCount();
    size_t handled = 0;
    // The high word is the end of the range and the low word its start, so the sink shows 0 to
    // 1000.
    Post(WM_CACHE_PROGRESS, 1, static_cast<LPARAM>(1000u << 16));
    while (!m_stopping) {
        // A closed gate ends the progress display, then blocks without limit. The destructor
        // therefore opens the gate after setting m_stopping, and the flag is tested again right
        // after the wait.
        if (WaitForSingleObject(m_gate, 1) != WAIT_OBJECT_0) {
            Post(WM_CACHE_PROGRESS, 3, 0);
            WaitForSingleObject(m_gate, INFINITE);
            if (m_stopping)
                break;
            Post(WM_CACHE_PROGRESS, 1, static_cast<LPARAM>(1000u << 16));
        }
        // Requests can arrive during the run, so the total grows with them; taking the maximum
        // keeps it from shrinking when some are cancelled.
        total = std::max(total, handled + QueueCount());
        CThreadCacheElement* element = TakeHead();
        if (!element)
            break;
        CReaderParams* params = element->m_params;
        if (!params) {
            EndReading();
            element->ReleaseReleasable();
            break;
        }
        params->AddRefReleasable();
        const HRESULT hr = params->Read();
        // Comes before the result is posted, so CancelAndWait waits for the end of the read and
        // not for the delivery.
        EndReading();
        // A stop that came during the read delivers nothing more.
        params->ReleaseReleasable();
        if (SUCCEEDED(hr) && !m_stopping && m_window.load()) {
            // The message carries the worker's reference, so that the element and the callback
            // it holds end on the GUI thread.
            if (PostMessageA(m_window.load(), WM_CACHE_FRAME_READY, 0, reinterpret_cast<LPARAM>(element)))
                element = nullptr;
            // Per mille, rounded to the nearest, of the elements finished before this one: 2 of 3
            // give (2000 + 1) / 3 = 667, and the first one reports 0. The last never shows 1000;
            // message 3 ends the display instead.
            const size_t p = (handled * 1000 + std::max<size_t>(total, 1) / 2) / std::max<size_t>(total, 1);
            Post(WM_CACHE_PROGRESS, 2, static_cast<LPARAM>(p & 0xFFFF));
        }
        // A failed read delivers nothing, but its element still ends on the GUI thread: what it
        // holds (an engine with its objects, a photo-cache copy) belongs there.
        if (element && FAILED(hr) && !m_stopping && m_window.load() &&
            PostMessageA(m_window.load(), WM_CACHE_FRAME_READY, kCacheReadFailed, reinterpret_cast<LPARAM>(element)))
            element = nullptr;
        ++handled;
        // Still set only when nothing was posted: during a stop, without a window, or when
        // PostMessageA failed.
        if (element)
            element->ReleaseReleasable();
        if (QueueCount() == 0)
            break;
    }
    Post(WM_CACHE_PROGRESS, 3, 0);
}

DWORD CacheWorkerCore::Loop(void* argument) {
    auto* core = static_cast<CacheWorkerCore*>(argument);
    // Readers used on this thread may be COM objects, so the apartment lasts as long as the loop.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The order sets the index tested below. A thread that ended idle leaves m_ended signalled;
    // being first, it is used up by the next thread's wait, which matches no case and goes round
    // again.
    const HANDLE events[3] = {core->m_ended, core->m_stop, core->m_work};
    for (;;) {
        const DWORD w = WaitForMultipleObjects(3, events, FALSE, CACHE_WORKER_IDLE_MS);
        if (w == WAIT_TIMEOUT) {
            // Idle long enough: the worker counts as not running; the next request starts a thread.
            // A request queued between the time-out and the lock saw this thread still running and
            // started none, so it is read before the thread ends.
            EnterCriticalSection(&core->m_queueLock);
            const bool queued = !core->m_queue.empty();
            if (!queued && core->m_thread) {
                // Closing the handle does not end the thread. A null m_thread makes the next
                // Enqueue start another one, which can run while this one is still on its way out.
                CloseHandle(core->m_thread);
                core->m_thread = nullptr;
            }
            LeaveCriticalSection(&core->m_queueLock);
            if (queued) {
                core->ProcessQueue();
                continue;
            }
            break;
        }
        if (w == WAIT_OBJECT_0 + 1 || core->m_stopping || w == WAIT_FAILED)
            break;
        if (w == WAIT_OBJECT_0 + 2)
            core->ProcessQueue();
    }
    // Must come before the release below, which can free the core and close this event.
    SetEvent(core->m_ended);
    CoUninitialize();
    core->ReleaseReleasable(); // the thread's reference
    return 0;
}

DWORD WINAPI CacheWorkerThreadEntry(LPVOID argument) {
    return RunGuardedWorker(&CacheWorkerCore::Loop, argument);
}

// Runs on the thread that made the window and delivers the worker's results there. The message
// owns one reference on the element, given up here on each path.
LRESULT CALLBACK CacheThreadWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* core = reinterpret_cast<CacheWorkerCore*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_CACHE_FRAME_READY) {
        auto* element = reinterpret_cast<CThreadCacheElement*>(lParam);
        if (!element)
            return 1;
        CReaderParams* params = element->m_params;
        if (wParam != kCacheReadFailed && params && params->m_reader && element->m_callback) {
            // Without a stored bitmap the callback still gets its call, with a null frame; that is
            // how a prepared picture is reported.
            IWOXVideoFrame* frame =
                params->m_result ? NewVideoFrame(params->m_result, nullptr, -1.0, 0, false, MEMTYPE_VIDEO) : nullptr;
            const int64_t position = params->m_position;
            // The position travels as two halves: 0x100000005 gives 5 and 1, and the -1 of a
            // picture request gives 0xFFFFFFFF twice.
            const HRESULT hr = element->m_callback->OnFrameReady(frame, params->m_reader,
                                                                 static_cast<DWORD>(position & 0xFFFFFFFF),
                                                                 static_cast<DWORD>(static_cast<uint64_t>(position) >> 32));
            if (frame)
                frame->Release();
            // A refused bitmap stays with the parameters and is freed at once.
            if (FAILED(hr))
                params->FreeResult();
            else
                params->m_result = nullptr; // the callback's store took the bitmap over
        }
        element->ReleaseReleasable();
        return 1;
    }
    if (message == WM_CACHE_PROGRESS) {
        // The core is null until MakeWindow has stored it, and the sink is optional.
        if (core && core->m_sink) {
            const uint32_t value = static_cast<uint32_t>(lParam);
            switch (wParam) {
            case 1:
                core->m_sink->Start(0, static_cast<int32_t>(value & 0xFFFF), static_cast<int32_t>(value >> 16));
                break;
            case 2:
                core->m_sink->Position(static_cast<int32_t>(value & 0xFFFF));
                break;
            case 3:
                core->m_sink->End();
                break;
            }
        }
        return 1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The owner's side of a worker: it holds one reference on the shared core and makes the window and
// the thread on demand. The thread can end when idle and be started again while the queue and
// window live on.
class CacheReaderThread {
public:
    explicit CacheReaderThread(int32_t index) : m_core(new CacheWorkerCore(index)) {}
    ~CacheReaderThread();

    HRESULT Enqueue(CReaderParams* params, IThreadedGetFrameCallback* callback, int32_t kind, uint32_t mode,
                    void* owner, int32_t priority, const FrameRequestKey& key);
    void Cancel(void* owner);
    void CancelAndWait(const std::vector<void*>& owners);
    // Takes effect before the next read; a read in progress goes on, and requests are still
    // accepted while paused.
    void Pause(bool pause) {
        if (pause)
            ResetEvent(m_core->m_gate);
        else
            SetEvent(m_core->m_gate);
    }
    bool IsQueued(const FrameRequestKey& key);
    void SetSink(IProgressSink* sink) {
        // The new sink is referenced before the old one is released, so setting the same sink
        // again does not end it.
        if (sink)
            sink->AddRefSink();
        if (m_core->m_sink)
            m_core->m_sink->ReleaseSink();
        m_core->m_sink = sink;
    }
    int32_t Count() { return static_cast<int32_t>(m_core->QueueCount()); }
    // False after an idle end too, because the loop clears m_thread when it leaves.
    bool Running() {
        EnterCriticalSection(&m_core->m_queueLock);
        const bool running = m_core->m_thread != nullptr;
        LeaveCriticalSection(&m_core->m_queueLock);
        return running;
    }

private:
    bool MakeWindow();
    CacheWorkerCore* m_core;
};

// The window belongs to the thread of the first request. Results arrive there only while that
// thread handles its messages, and only that thread can destroy the window.
bool CacheReaderThread::MakeWindow() {
    if (m_core->m_window.load())
        return true;
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = CacheThreadWindowProc;
        wc.lpszClassName = kWindowClass;
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kWindowClass, WS_POPUPWINDOW, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, nullptr, nullptr);
    // If a message-only window cannot be made, a hidden top-level window serves the same purpose.
    if (!w)
        w = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kWindowClass, WS_POPUPWINDOW, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr);
    if (!w)
        return false;
    // Stored before m_window is published, so a progress message from the worker finds the core.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_core));
    m_core->m_window = w;
    return true;
}

// Makes sure of a window and a running thread, then queues the request unless the same key is
// already waiting. Both steps lie under the queue lock, which the loop also takes before it ends
// idle, so no request is left behind without a thread.
HRESULT CacheReaderThread::Enqueue(CReaderParams* params, IThreadedGetFrameCallback* callback, int32_t kind,
                                   uint32_t mode, void* owner, int32_t priority, const FrameRequestKey& key) {
    if (!params)
        return E_POINTER;
    if (!MakeWindow())
        return E_UNEXPECTED;
    CacheWorkerCore* core = m_core;
    EnterCriticalSection(&core->m_queueLock);
    if (!core->m_thread) {
        // Made once and kept for later threads of this core.
        for (HANDLE* h : {&core->m_ended, &core->m_stop, &core->m_work})
            if (!*h)
                *h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // Taken before the thread exists, since the thread releases it itself and could end at
        // once; given back below when CreateThread fails.
        core->AddRefReleasable(); // the thread's reference
        // Started suspended so that the priority is in place before the first read.
        core->m_thread = CreateThread(nullptr, 0, CacheWorkerThreadEntry, core, CREATE_SUSPENDED, &core->m_threadId);
        if (core->m_thread) {
            SetThreadPriority(core->m_thread, priority);
            core->m_priority = priority;
            ResumeThread(core->m_thread);
        } else {
            core->ReleaseReleasable();
        }
    } else if (core->m_priority != priority) {
        // The priority belongs to the thread, so it also changes for the requests already waiting.
        SetThreadPriority(core->m_thread, priority);
        core->m_priority = priority;
    }
    if (!core->m_thread) {
        LeaveCriticalSection(&core->m_queueLock);
        return E_UNEXPECTED;
    }
    // Only waiting elements are compared. A key that is being read right now has left the queue
    // and is accepted again.
    for (CThreadCacheElement* e : core->m_queue)
        if (IsSameFrameRequestKey(e->m_key, key)) {
            LeaveCriticalSection(&core->m_queueLock);
            return S_REQUEST_ALREADY_QUEUED;
        }
    auto* element = new (std::nothrow) CThreadCacheElement(params, callback, mode, owner, kind, key);
    if (!element) {
        LeaveCriticalSection(&core->m_queueLock);
        return E_OUTOFMEMORY;
    }
    auto& q = core->m_queue;
    // A superseding request throws out the waiting ones that were superseding as well; ordinary
    // requests and the read in progress stay.
    if (mode & CACHE_MODE_SUPERSEDE) {
        q.erase(std::remove_if(q.begin(), q.end(),
                               [](CThreadCacheElement* e) {
                                   if (!(e->m_mode & CACHE_MODE_SUPERSEDE))
                                       return false;
                                   e->ReleaseReleasable();
                                   return true;
                               }),
                q.end());
    }
    // Higher orders go first, equal ones stay in the order they came. With 3, 1, 0 waiting, order
    // 2 is put before the 1; order 0 goes to the end.
    const uint32_t order = mode & ~CACHE_MODE_SUPERSEDE;
    auto before = q.end();
    if (order != 0)
        before = std::find_if(q.begin(), q.end(), [order](CThreadCacheElement* e) {
            return (e->m_mode & ~CACHE_MODE_SUPERSEDE) < order;
        });
    q.insert(before, element); // the queue holds the element's first reference
    LeaveCriticalSection(&core->m_queueLock);
    SetEvent(core->m_work);
    return S_REQUEST_QUEUED;
}

// Takes the waiting elements of one owner out of the queue, or all of them for owner -1. An
// element being read is no longer in the queue and is not stopped.
void CacheReaderThread::Cancel(void* owner) {
    std::vector<CThreadCacheElement*> removed;
    EnterCriticalSection(&m_core->m_queueLock);
    auto& q = m_core->m_queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [owner, &removed](CThreadCacheElement* e) {
                               if (owner != reinterpret_cast<void*>(-1) && e->m_owner != owner)
                                   return false;
                               // Only collected here; the releases follow outside the lock, as
                               // they can run foreign code through the callback.
                               removed.push_back(e);
                               return true;
                           }),
            q.end());
    LeaveCriticalSection(&m_core->m_queueLock);
    // What the elements hold belongs to the GUI thread: a cancel from another thread (a render
    // on the threaded renderer) hands them to the window to be let go there.
    const HWND window = m_core->m_window.load();
    const bool elsewhere = window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId();
    for (CThreadCacheElement* e : removed)
        if (!elsewhere || !PostMessageA(window, WM_CACHE_FRAME_READY, kCacheReadFailed, reinterpret_cast<LPARAM>(e)))
            e->ReleaseReleasable();
}

// Cancels first, so the worker cannot pick up another waiting element of these owners, and then
// waits for the read in progress if it is one of theirs. A null owner counts as "nothing being
// read" and is not waited for.
void CacheReaderThread::CancelAndWait(const std::vector<void*>& owners) {
    for (void* owner : owners)
        Cancel(owner);
    const auto reading = [&] {
        void* owner = m_core->ReadingOwner();
        return owner && std::find(owners.begin(), owners.end(), owner) != owners.end();
    };
    // The worker only posts to the GUI thread, so waiting here cannot hold it up; the end of each
    // read wakes the wait, and sent messages are still served meanwhile.
    while (reading()) {
        if (MsgWaitForMultipleObjects(1, &m_core->m_readEnded, FALSE, INFINITE, QS_SENDMESSAGE) ==
            WAIT_OBJECT_0 + 1) {
            MSG m;
            // Looking into the queue delivers sent messages; with PM_NOREMOVE the posted ones stay
            // where they are.
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        }
    }
}

bool CacheReaderThread::IsQueued(const FrameRequestKey& key) {
    EnterCriticalSection(&m_core->m_queueLock);
    bool found = false;
    for (CThreadCacheElement* e : m_core->m_queue)
        if (IsSameFrameRequestKey(e->m_key, key)) {
            found = true;
            break;
        }
    LeaveCriticalSection(&m_core->m_queueLock);
    return found;
}

CacheReaderThread::~CacheReaderThread() {
    CacheWorkerCore* core = m_core;
    // The sink goes first, so progress messages still under way no longer reach it.
    SetSink(nullptr);
    // Cooperative stop: the flag is seen between reads; a read that runs ends first, holding
    // its references. The wait is bounded; a thread that has not ended by then finishes alone
    // on the shared state it holds a reference on, and is never killed.
    core->m_stopping = true;
    EnterCriticalSection(&core->m_queueLock);
    const bool running = core->m_thread != nullptr;
    LeaveCriticalSection(&core->m_queueLock);
    if (running) {
        // A paused worker blocks on the gate and not on the stop event; it has to be let through
        // to see the flag.
        SetEvent(core->m_gate);
        SetEvent(core->m_stop);
        WaitForSingleObject(core->m_ended, CACHE_WORKER_STOP_MS);
    }
    // Taking the window out first makes the core's later posts find null, so a thread that
    // outlives the wait releases its own elements.
    if (HWND w = core->m_window.exchange(nullptr)) {
        // Results posted but not yet delivered are dropped with their elements.
        MSG msg;
        while (PeekMessageKeepingQuit(&msg, w, WM_CACHE_FRAME_READY, WM_CACHE_PROGRESS))
            if (msg.message == WM_CACHE_FRAME_READY && msg.lParam)
                reinterpret_cast<CThreadCacheElement*>(msg.lParam)->ReleaseReleasable();
        DestroyWindow(w);
    }
    // The window is already null, so Cancel releases the remaining elements directly on this
    // thread.
    Cancel(reinterpret_cast<void*>(-1));
    core->ReleaseReleasable();
}

// ---- the worker table ------------------------------------------------------------------------

namespace {

std::mutex g_tableLock;
CacheReaderThread* g_workers[2] = {nullptr, nullptr};

} // namespace

// Worker 0 reads frames and worker 1 pictures; any other index gives null. The lock covers the
// table only, not the use of the worker returned.
CacheReaderThread* GetCacheReaderThread(int32_t index, bool create) {
    if (index < 0 || index > 1)
        return nullptr;
    std::lock_guard<std::mutex> g(g_tableLock);
    if (!g_workers[index] && create)
        g_workers[index] = new (std::nothrow) CacheReaderThread(index);
    return g_workers[index];
}

HRESULT QueueOnCacheThread(CReaderParams* params, IThreadedGetFrameCallback* callback, int32_t kind, uint32_t mode,
                           void* owner, int32_t priority, const FrameRequestKey& key) {
    CacheReaderThread* worker = GetCacheReaderThread(IsPictureRequestKey(key) ? 1 : 0, true);
    if (!worker)
        return E_OUTOFMEMORY;
    return worker->Enqueue(params, callback, kind, mode, owner, priority, key);
}

void CancelThreadedRequestsOf(void* owner, int32_t worker) {
    // Looked up without creating: where no worker exists there is nothing to cancel.
    if (CacheReaderThread* w = GetCacheReaderThread(worker, false))
        w->Cancel(owner);
}

void CancelThreadedRequestsOfAndWait(const std::vector<void*>& owners, int32_t worker) {
    if (CacheReaderThread* w = GetCacheReaderThread(worker, false))
        w->CancelAndWait(owners);
}

void CancelAllThreadedRequests(int32_t worker) {
    CancelThreadedRequestsOf(reinterpret_cast<void*>(-1), worker);
}

void PauseThreadedRequests(int pause, int32_t worker) {
    // A worker that does not exist yet is not made, so a pause before the first request has no
    // effect on it.
    if (CacheReaderThread* w = GetCacheReaderThread(worker, false))
        w->Pause(pause != 0);
}

bool IsRequestQueuedOnThread(const FrameRequestKey& key) {
    CacheReaderThread* w = GetCacheReaderThread(IsPictureRequestKey(key) ? 1 : 0, false);
    return w && w->IsQueued(key);
}

void SetCacheThreadProgressSink(IProgressSink* sink, int32_t worker) {
    // Setting a sink makes the worker if needed, so that the sink is in place for the first
    // request; clearing one never does.
    if (CacheReaderThread* w = GetCacheReaderThread(worker, sink != nullptr))
        w->SetSink(sink);
}

void DestroyCacheReaderThreads() {
    CacheReaderThread* workers[2];
    {
        // The workers are taken out under the lock but deleted outside it, since each destructor
        // can wait up to CACHE_WORKER_STOP_MS. A later request would make a new worker.
        std::lock_guard<std::mutex> g(g_tableLock);
        workers[0] = g_workers[0];
        workers[1] = g_workers[1];
        g_workers[0] = g_workers[1] = nullptr;
    }
    delete workers[0];
    delete workers[1];
}

int32_t GetQueuedRequestCount(int32_t worker) {
    CacheReaderThread* w = GetCacheReaderThread(worker, false);
    return w ? w->Count() : 0;
}

bool IsCacheReaderThreadRunning(int32_t worker) {
    CacheReaderThread* w = GetCacheReaderThread(worker, false);
    return w && w->Running();
}

// ---- switches ----------------------------------------------------------------------------------

bool IsThreadingEnabled(uint32_t mask) {
    // An active recorder switches threading off, whatever the settings say.
    if (g_readServices.isRecorderActive && g_readServices.isRecorderActive())
        return false;
    const uint32_t flags = static_cast<uint32_t>(SaveSampleBase.ssb_ThreadedArrangerHandlingFlags);
    // A mask with one of the low four bits needs all its bits and THREADING_ON in the settings.
    // For other masks one common bit is enough: 0x30 is met by 0x10 alone, and a mask of 0 gives
    // false.
    if (mask & 0xFu)
        return (flags & (mask | THREADING_ON)) == (mask | THREADING_ON);
    return (flags & mask) != 0;
}

int32_t GetThreadingPriority(int32_t index) {
    if (index < 0 || index > 2)
        return THREAD_PRIORITY_NORMAL;
    const int32_t p = SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[index];
    // Only normal, below normal and idle are accepted; another setting, such as
    // THREAD_PRIORITY_HIGHEST, becomes below normal, so this never answers with more than normal.
    return p == THREAD_PRIORITY_NORMAL || p == THREAD_PRIORITY_BELOW_NORMAL || p == THREAD_PRIORITY_IDLE
               ? p
               : THREAD_PRIORITY_BELOW_NORMAL;
}
