/*
 * Creates and destroys a helper window, either on the calling thread or on a window thread of its
 * own, and a message window that forwards its messages to a sink. For a window thread, Create
 * stores the window's settings, starts ThreadProc and waits for the window; Destroy signals the
 * stop event and joins. The thread creates, pumps and destroys its window itself, as Windows lets
 * only the creating thread destroy it.
 */
#include "preview/VideoModeWindows.h"

#include "core/Logger.h"

#include <cstring>

namespace {

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

// An existing class of that name is kept with its own window procedure; style and proc then go
// unused.
bool RegisterClassOnce(const char* name, UINT style, WNDPROC proc) {
    WNDCLASSA existing{};
    if (GetClassInfoA(Instance(), name, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// The time a window thread gets to end after being asked, and the grace after it.
constexpr DWORD kStopWaitMs = 300;
constexpr DWORD kStopGraceMs = 20;

} // namespace

bool RegisterVideoModeWindowClass() {
    return RegisterClassOnce(VIDEO_MODE_WINDOW_CLASS, CS_DBLCLKS, DefWindowProcA);
}

CWoxVideoModeHelperWindow::CWoxVideoModeHelperWindow()
    : m_threadEnded(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_stopRequest(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_windowCreated(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

// Must not run on the window thread, which would then wait for its own end.
CWoxVideoModeHelperWindow::~CWoxVideoModeHelperWindow() {
    Destroy();
    // A thread that still runs uses these events and this object: wait for it rather than
    // pull them away under it.
    if (m_thread) {
        TraceLog("WoxVideoMode: waiting for the helper window thread 0x%X to end\n",
                 static_cast<unsigned>(m_threadId));
        SetEvent(m_stopRequest);
        JoinThread(INFINITE);
    }
    CloseHandle(m_threadEnded);
    CloseHandle(m_stopRequest);
    CloseHandle(m_windowCreated);
}

// m_windowCreated is set only on success, so after a failure a waiting Create uses up its whole
// timeout. A rectangle from 100,50 to 740,530 gives a window of 640 by 480.
void CWoxVideoModeHelperWindow::CreateWindowHere() {
    if (m_window)
        return;
    m_window =
        CreateWindowExA(static_cast<DWORD>(m_exStyle), VIDEO_MODE_WINDOW_CLASS, m_title,
                        static_cast<DWORD>(m_style), m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                        m_rect.bottom - m_rect.top, m_parent, nullptr, Instance(), nullptr);
    if (m_window)
        SetEvent(m_windowCreated);
}

// True does not prove that there is a window: a failed CreateWindowExA or a timeout is not
// reported, so check Window().
bool CWoxVideoModeHelperWindow::Create(int exStyle, const char* title, int style, const RECT& rect,
                                       HWND parent, bool ownThread) {
    m_exStyle = exStyle;
    m_style = style;
    m_rect = rect;
    m_parent = parent;
    m_ownThread = ownThread;
    std::strncpy(m_title, title ? title : "", sizeof m_title - 1);
    m_title[sizeof m_title - 1] = '\0';
    if (!ownThread) {
        if (m_window || !RegisterVideoModeWindowClass())
            return false;
        CreateWindowHere();
        return true;
    }
    // A thread that has ended leaves its handle to be closed here; one that still runs makes
    // Create fail.
    if (m_thread) {
        DWORD code = 0;
        if (!GetExitCodeThread(m_thread, &code) || code == STILL_ACTIVE)
            return false;
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (!RegisterVideoModeWindowClass())
        return false;
    // A window made on the calling thread also sets this event with no one waiting, and that old
    // signal would end the wait below at once.
    ResetEvent(m_windowCreated);
    m_creatorThreadId = GetCurrentThreadId();
    DWORD id = 0;
    m_thread = CreateThread(nullptr, 0, &ThreadProc, this, 0, &id);
    if (!m_thread)
        return false;
    m_threadId = id;
    WaitForSingleObject(m_windowCreated, 1000);
    return true;
}

DWORD WINAPI CWoxVideoModeHelperWindow::ThreadProc(LPVOID param) {
    auto* self = static_cast<CWoxVideoModeHelperWindow*>(param);
    if (!self)
        return 1;
    self->CreateWindowHere();
    for (;;) {
        // With one handle, WAIT_OBJECT_0 is the stop request and WAIT_OBJECT_0 + 1 means messages.
        // The queue is then drained fully, because the wait wakes only for input that has arrived
        // since the last look.
        const DWORD r = MsgWaitForMultipleObjects(1, &self->m_stopRequest, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break; // the stop request (or a failed wait)
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (self->m_window) {
        DestroyWindow(self->m_window);
        self->m_window = nullptr;
        ResetEvent(self->m_windowCreated);
    }
    SetEvent(self->m_threadEnded);
    return 0;
}

// On a timeout the handle is kept, so a later call can join again.
bool CWoxVideoModeHelperWindow::JoinThread(DWORD timeoutMs) {
    if (!m_thread)
        return true;
    if (WaitForSingleObject(m_thread, timeoutMs) != WAIT_OBJECT_0)
        return false;
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

bool CWoxVideoModeHelperWindow::Destroy() {
    if (!m_ownThread) {
        if (m_window) {
            DestroyWindow(m_window);
            m_window = nullptr;
        }
        return true;
    }
    const DWORD threadId = m_threadId;
    if (!m_thread)
        return true;
    ResetEvent(m_threadEnded);
    // The thread sees the request only between messages, so a slow handler can use up the 320 ms.
    SetEvent(m_stopRequest);
    if (!JoinThread(kStopWaitMs + kStopGraceMs)) {
        // Killing it could leave its locks held; it stays joinable for a later Destroy.
        TraceLog("WoxVideoMode: the helper window thread 0x%X did not end within %u ms\n",
                 static_cast<unsigned>(threadId), static_cast<unsigned>(kStopWaitMs + kStopGraceMs));
        return true;
    }
    m_threadId = 0;
    if (GetCurrentThreadId() != m_creatorThreadId)
        TraceLog(
            "%s(%d) WoxVideoMode owner window was created by thread: 0x%X and destroyed by thread: 0x%X\n",
            __FILE__, __LINE__, static_cast<unsigned>(m_creatorThreadId),
            static_cast<unsigned>(GetCurrentThreadId()));
    return true;
}

VideoModeMessageWindow::VideoModeMessageWindow(IVideoModeMessageSink* owner) : m_owner(owner) {
    if (!RegisterClassOnce(VIDEO_MODE_MESSAGE_WINDOW_CLASS, CS_HREDRAW | CS_VREDRAW, &Proc))
        return;
    m_window = CreateWindowExA(WS_EX_TOOLWINDOW, VIDEO_MODE_MESSAGE_WINDOW_CLASS, "WoxVMMsgWindow",
                               WS_POPUPWINDOW, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
    if (!m_window)
        m_window =
            CreateWindowExA(WS_EX_TOOLWINDOW, VIDEO_MODE_MESSAGE_WINDOW_CLASS, "WoxCacheThreadMsgWindow",
                            WS_POPUPWINDOW, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
    // Set after creation, so messages sent while the window is being created go to DefWindowProcA.
    if (m_window)
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void VideoModeMessageWindow::DestroyMessageWindow() {
    if (m_window) {
        // Cleared first, so that messages sent by DestroyWindow no longer reach the owner.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        m_window = nullptr;
    }
}

LRESULT CALLBACK VideoModeMessageWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<VideoModeMessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && self->m_owner && self->m_owner->OnHelperWindowMessage(message, wParam, lParam) == 1)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}
