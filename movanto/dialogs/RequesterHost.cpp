/*
 * Runs requesters on the thread that owns the target window, whichever thread asks for them.
 * HostProc offers its messages to HandleRequesterMessage first, and a main frame can call the same
 * function. FindRequesterMainWindow picks the window to send to, and IsRequesterThread compares
 * that window's thread with the caller's. The window handle and the registered queries are
 * atomics, since asking threads may read them while another thread sets them.
 */
#include "dialogs/RequesterHost.h"

#include "dialogs/FlexReq.h"
#include "dialogs/ReqWOXGUI.h"
#include "dialogs/RequesterIds.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <atomic>

namespace {

constexpr char kHostClass[] = "MovantoRequesterHost";
std::atomic<const char* (*)()> g_titleQuery{nullptr};
std::atomic<HWND> g_host{nullptr};
std::atomic<CWnd* (*)()> g_recorderQuery{nullptr};

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleRequesterMessage(message, wParam, lParam, &result))
        return result;
    if (message == WM_DESTROY) {
        // Clears the handle only if it still names this window. After DestroyRequesterHost it is
        // already null, so the exchange does nothing.
        HWND self = hwnd;
        g_host.compare_exchange_strong(self, nullptr);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

void SetRequesterTitleQuery(const char* (*query)()) {
    g_titleQuery.store(query);
}

std::string RequesterShortTitle() {
    if (auto query = g_titleQuery.load())
        if (const char* title = query(); title && *title)
            return title;
    return "Movanto";
}

void SetActiveRecorderQuery(CWnd* (*query)()) {
    NoteServiceSeam("SetActiveRecorderQuery", query != nullptr);
    g_recorderQuery.store(query);
}

CWnd* GetActiveRecorder() {
    auto query = g_recorderQuery.load();
    return query ? query() : nullptr;
}

BOOL CreateRequesterHost() {
    if (HWND host = g_host.load(); host && ::IsWindow(host))
        return TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc); // a second registration fails harmlessly
    // The window belongs to the thread that calls this, so that thread must keep dispatching
    // messages. Without WS_VISIBLE it stays hidden.
    HWND host = CreateWindowExA(0, kHostClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!host) {
        GlobalLogPrintf(3, "requester host window not created");
        return FALSE;
    }
    g_host.store(host);
    return TRUE;
}

void DestroyRequesterHost() {
    // The handle is taken out before the window goes, so other threads stop finding it.
    // DestroyWindow works only on the thread that created the window.
    if (HWND host = g_host.exchange(nullptr); host && ::IsWindow(host))
        ::DestroyWindow(host);
}

HWND GetRequesterHostWindow() {
    HWND host = g_host.load();
    return host && ::IsWindow(host) ? host : nullptr;
}

HWND FindRequesterMainWindow() {
    if (HWND frame = GetMainFrameHwnd(); frame && ::IsWindow(frame))
        return frame;
    return GetRequesterHostWindow();
}

bool IsRequesterThread() {
    if (HWND main = FindRequesterMainWindow())
        return GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
    return IsGuiThread();
}

bool HandleRequesterMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_REQ_RUN_FLEXREQ) {
        auto* request = reinterpret_cast<CFlexReq*>(wParam);
        const int answer = request ? request->RunForHost() : -1;
        if (result)
            *result = answer;
        return true;
    }
    if (message == WM_REQ_RUN_REQWOXGUI) {
        auto* asked = reinterpret_cast<CReqWOXGUI*>(lParam);
        if (asked) {
            // A second requester is built here because a window belongs to the thread that creates
            // it. The asker's object must outlive this call, as the answer and check state are
            // written back into it.
            CReqWOXGUI here(nullptr);
            here.CopyContentFrom(*asked);
            here.RunModalHere();
            here.CopyAnswerTo(*asked);
        }
        if (result)
            *result = asked ? 1 : 0;
        return true;
    }
    return false;
}
