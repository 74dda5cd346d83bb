#include "preview/PlaybackVideoModeCallback.h"

#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoModeOwner.h"
#include "core/ProgramOptionBits.h"

namespace {

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

// The class is registered for the module by the first callback; an existing class is reused.
bool RegisterCallbackClass(WNDPROC proc) {
    WNDCLASSA existing{};
    if (GetClassInfoA(Instance(), PLAYBACK_CALLBACK_WINDOW_CLASS, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.lpszClassName = PLAYBACK_CALLBACK_WINDOW_CLASS;
    return RegisterClassA(&wc) != 0;
}

} // namespace

CWoxPlaybackVideoModeCallback::CWoxPlaybackVideoModeCallback(IVideoMonitorArrangement* monitor)
    : m_monitor(monitor) {
    if (!RegisterCallbackClass(&WindowProc))
        return;
    m_window = CreateWindowExA(WS_EX_TOOLWINDOW, PLAYBACK_CALLBACK_WINDOW_CLASS, PLAYBACK_CALLBACK_WINDOW_CLASS,
                               0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
    if (!m_window)
        m_window = CreateWindowExA(WS_EX_TOOLWINDOW, PLAYBACK_CALLBACK_WINDOW_CLASS,
                                   PLAYBACK_CALLBACK_WINDOW_CLASS, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   Instance(), nullptr);
    if (m_window)
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CWoxPlaybackVideoModeCallback::~CWoxPlaybackVideoModeCallback() {
    if (m_window) {
        // A request still queued finds no callback behind the window.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // Fails, and so keeps the class, while another callback's window uses it.
    UnregisterClassA(PLAYBACK_CALLBACK_WINDOW_CLASS, Instance());
}

STDMETHODIMP CWoxPlaybackVideoModeCallback::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxPlaybackVideoModeCallback)) {
        *object = static_cast<IWoxPlaybackVideoModeCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWoxPlaybackVideoModeCallback::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CWoxPlaybackVideoModeCallback::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

bool CWoxPlaybackVideoModeCallback::IgnoresRepaint() {
    return IsPlaying(nullptr, 0);
}

bool CWoxPlaybackVideoModeCallback::PostsRepaint() {
    if (ProgramOptionWord & PROGRAM_OPTION_DISPLAY_MODES)
        return false;
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return false;
    const bool mixer = IsHardwareMixerMode(mode);
    mode->Release();
    return mixer;
}

STDMETHODIMP CWoxPlaybackVideoModeCallback::OnModeNeedsRepaint(DWORD /*reserved*/) {
    if (IgnoresRepaint())
        return S_OK;
    if (!m_window)
        return E_FAIL;
    const auto self = reinterpret_cast<LPARAM>(static_cast<IWoxPlaybackVideoModeCallback*>(this));
    // A request from another thread (a mode's source filter asking for a frame) is posted: the
    // repaint may reconnect the mode's graph, which stops that thread and waits for it to end, and
    // a send from it would wait for the repaint in turn. That thread never reads the owner stack
    // (the window thread changes it), so the thread is tested first.
    const bool otherThread = GetWindowThreadProcessId(m_window, nullptr) != GetCurrentThreadId();
    if (otherThread || PostsRepaint()) {
        // One request waits in the queue at most: a mode asking again before the last paint
        // ended would otherwise fill the queue faster than it is read.
        if (!m_repaintQueued.exchange(true) && !PostMessageA(m_window, WM_PLAYBACK_CALLBACK_REPAINT, 0, self))
            m_repaintQueued = false;
    } else {
        SendMessageA(m_window, WM_PLAYBACK_CALLBACK_REPAINT, 0, self);
    }
    return S_OK;
}

STDMETHODIMP CWoxPlaybackVideoModeCallback::Detach() {
    m_monitor = nullptr;
    return S_OK;
}

void CWoxPlaybackVideoModeCallback::RepaintTarget() {
    IVideoMonitorArrangement* monitor = m_monitor.load();
    ProjektInfo* vip = monitor ? monitor->GetVIP() : nullptr;
    if (!vip)
        vip = GetVideoModeContext();
    if (vip)
        RedrawCurrentFrame(vip);
}

LRESULT CALLBACK CWoxPlaybackVideoModeCallback::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam) {
    if (message == WM_PLAYBACK_CALLBACK_REPAINT) {
        // The window's own callback, never the pointer in the message: a posted request may
        // outlive the callback that sent it.
        auto* self = reinterpret_cast<CWoxPlaybackVideoModeCallback*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self) {
            self->AddRef();
            // Cleared before the paint: a request made while it runs is answered by one more.
            self->m_repaintQueued = false;
            self->RepaintTarget();
            self->Release();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
