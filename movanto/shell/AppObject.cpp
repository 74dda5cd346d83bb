/*
 * Forwards the framework's calls on the application object to functions registered at run time.
 * The start-up, shut-down, idle and message methods each take a fresh copy of one locked table, so
 * a replaced table counts from the next call on.
 */
#include "shell/AppObject.h"

#include "core/Exceptions.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_hooksLock;
TApplicationHooks g_hooks{}; // guarded by g_hooksLock
std::atomic<void (*)(const char*)> g_recentFileAdder{nullptr};

// Returns a copy so that the lock is released before a hook runs; a hook that calls
// SetApplicationHooks would otherwise block on this non-recursive mutex.
TApplicationHooks Hooks() {
    std::lock_guard<std::mutex> g(g_hooksLock);
    return g_hooks;
}
} // namespace

void SetApplicationHooks(const TApplicationHooks* hooks) {
    NoteServiceSeam("SetApplicationHooks", hooks != nullptr);
    std::lock_guard<std::mutex> g(g_hooksLock);
    g_hooks = hooks ? *hooks : TApplicationHooks{};
    NoteServiceTable("SetApplicationHooks", &g_hooks);
}

void SetRecentFileAdder(void (*add)(const char* path)) {
    g_recentFileAdder.store(add);
}

CNelk4App::CNelk4App() : CWinApp(kApplicationName) {}

CNelk4App::~CNelk4App() = default;

CNelk4App* CNelk4App::GetRunning() {
    CWinApp* app = AfxGetApp();
    return dynamic_cast<CNelk4App*>(app);
}

BOOL CNelk4App::InitInstance() {
    const TApplicationHooks h = Hooks();
    return h.initInstance ? h.initInstance(*this) : TRUE;
}

int CNelk4App::ExitInstance() {
    const TApplicationHooks h = Hooks();
    if (h.exitInstance)
        m_exitCode = h.exitInstance(*this);
    // The base class still cleans up, but its return value is dropped: without a hook, the code
    // set earlier stands.
    CWinApp::ExitInstance();
    return m_exitCode;
}

BOOL CNelk4App::OnIdle(LONG lCount) {
    BOOL more = CWinApp::OnIdle(lCount);
    const TApplicationHooks h = Hooks();
    // The hook runs even when the framework has finished; either one answering TRUE keeps idle
    // calls coming.
    if (h.onIdle && h.onIdle(*this, lCount))
        more = TRUE;
    return more;
}

BOOL CNelk4App::PreTranslateMessage(MSG* pMsg) {
    const TApplicationHooks h = Hooks();
    if (pMsg && h.preTranslateMessage && h.preTranslateMessage(pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CNelk4App::PumpMessage() {
    const BOOL result = CWinApp::PumpMessage();
    ClearWinApiErrorTrace();
    return result;
}

int CNelk4App::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    return SkinnedMessageBox(lpszPrompt, nType, nIDPrompt);
}

void CNelk4App::AddToRecentFileList(LPCTSTR lpszPathName) {
    // A single load serves both test and call, so a concurrent reset to null cannot slip between
    // them.
    if (void (*add)(const char*) = g_recentFileAdder.load())
        add(lpszPathName);
}
