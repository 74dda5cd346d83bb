#include "dialogs/SubclassWnd.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace {
std::mutex g_lock;
std::map<HWND, CSubclassWnd*> g_hooked; // guarded by g_lock
// Raised by every hook and unhook: what a thread remembers of the map holds while it stands.
std::atomic<uint64_t> g_generation{1};

// Every message of a hooked window looks its object up: each thread remembers the last answers
// for its windows and asks the map only when a window was hooked or unhooked since.
CSubclassWnd* Find(HWND hwnd) {
    struct Kept {
        uint64_t generation = 0;
        HWND hwnd = nullptr;
        CSubclassWnd* object = nullptr;
    };
    constexpr size_t kKept = 16;
    thread_local Kept kept[kKept];
    Kept& slot = kept[(reinterpret_cast<uintptr_t>(hwnd) >> 4) % kKept];
    const uint64_t now = g_generation.load(std::memory_order_acquire);
    if (slot.generation == now && slot.hwnd == hwnd)
        return slot.object;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_hooked.find(hwnd);
    CSubclassWnd* object = it == g_hooked.end() ? nullptr : it->second;
    slot = Kept{g_generation.load(std::memory_order_relaxed), hwnd, object};
    return object;
}

void Changed() {
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace

CSubclassWnd::CSubclassWnd() = default;

CSubclassWnd::~CSubclassWnd() {
    if (m_destroyed)
        *m_destroyed = true;
    HookWindow(static_cast<HWND>(nullptr));
}

BOOL CSubclassWnd::HookWindow(CWnd* window) {
    return HookWindow(window ? window->GetSafeHwnd() : nullptr);
}

BOOL CSubclassWnd::HookWindow(HWND window) {
    if (!window) {
        if (m_hwnd) {
            if (m_previous && ::IsWindow(m_hwnd))
                ::SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
            std::lock_guard<std::mutex> g(g_lock);
            g_hooked.erase(m_hwnd);
            Changed();
        }
        m_hwnd = nullptr;
        m_previous = nullptr;
        m_rest = nullptr;
        m_restContext = nullptr;
        return TRUE;
    }
    if (!Take(window))
        return FALSE;
    m_previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSubclassWnd::HookProc));
    return TRUE;
}

BOOL CSubclassWnd::AttachWindow(HWND window, RestProc rest, void* context) {
    if (!window)
        return HookWindow(static_cast<HWND>(nullptr));
    if (!rest || !Take(window))
        return FALSE;
    m_rest = rest;
    m_restContext = context;
    return TRUE;
}

// The window becomes this object's, hooked or attached: FALSE for one that another object has.
BOOL CSubclassWnd::Take(HWND window) {
    if (!::IsWindow(window))
        return FALSE;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (g_hooked.count(window))
            return FALSE;
    }
    HookWindow(static_cast<HWND>(nullptr));
    m_hwnd = window;
    std::lock_guard<std::mutex> g(g_lock);
    g_hooked[window] = this;
    Changed();
    return TRUE;
}

LRESULT CALLBACK CSubclassWnd::HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CSubclassWnd* self = Find(hwnd);
    if (!self || !self->m_previous)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT CSubclassWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hwnd || !m_rest)
        return 0;
    return Handle(message, wParam, lParam);
}

LRESULT CSubclassWnd::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Nested messages keep the outer one for its Default.
    const UINT savedMessage = m_message;
    const WPARAM savedW = m_wParam;
    const LPARAM savedL = m_lParam;
    m_message = message;
    m_wParam = wParam;
    m_lParam = lParam;
    if (message == WM_NCDESTROY) {
        const HWND hwnd = m_hwnd;
        const WNDPROC previous = m_previous;
        const RestProc rest = m_rest;
        void* const context = m_restContext;
        HookWindow(static_cast<HWND>(nullptr));
        // The window's own handling may end the object: nothing of it is touched after this.
        return previous ? ::CallWindowProcA(previous, hwnd, message, wParam, lParam)
                        : rest(context, message, wParam, lParam);
    }
    // A message may destroy the window and the object with it (a frame's close): nothing of the
    // object is touched after that.
    bool destroyed = false;
    bool* const outer = m_destroyed;
    m_destroyed = &destroyed;
    const LRESULT result = WindowProc(message, wParam, lParam);
    if (destroyed) {
        if (outer)
            *outer = true;
        return result;
    }
    m_destroyed = outer;
    m_message = savedMessage;
    m_wParam = savedW;
    m_lParam = savedL;
    return result;
}

LRESULT CSubclassWnd::WindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return Default();
}

LRESULT CSubclassWnd::Default() {
    if (m_rest)
        return m_rest(m_restContext, m_message, m_wParam, m_lParam);
    if (!m_hwnd || !m_previous)
        return 0;
    return ::CallWindowProcA(m_previous, m_hwnd, m_message, m_wParam, m_lParam);
}

void CSubclassWnd::GetCaptionRect(RECT* rect, HWND window, BOOL small) {
    if (!rect)
        return;
    RECT r{0, 0, 0, 0};
    ::GetWindowRect(window, &r);
    const bool sizing = (::GetWindowLongPtrA(window, GWL_STYLE) & WS_THICKFRAME) != 0;
    const int cx = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXDLGFRAME);
    const int cy = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYDLGFRAME);
    rect->left = cx;
    rect->top = cy;
    rect->right = (r.right - r.left) - cx;
    rect->bottom = cy + GetSystemMetrics(small ? SM_CYSMCAPTION : SM_CYCAPTION);
}
