// The record button of the Grabby grabber ("ButtonGrab") and the record status of the two USB
// video converters ("RmtDll"): small device modules of "RegModule" loaded while the product's
// preview runs. A module that lacks one of its four entries is treated as absent.

#include "capture/DSCaptureCtrl.h"

#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "dialogs/RequesterHost.h"

#include <afxwin.h>

#include <atomic>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#endif

namespace {

// The controller whose button module is hooked; the module calls back on a thread of its own.
std::atomic<CDirectShowController*> g_buttonOwner{nullptr}; // ordered by its own atomic

void WINAPI ButtonHook(uint32_t pressed) {
    if (CDirectShowController* owner = g_buttonOwner.load())
        owner->ButtonCallback(pressed);
}

// The remote module's entries, one set for all controllers; GUI thread only.
struct RemoteEntries {
    int(WINAPI* initialization)() = nullptr;
    void(WINAPI* destroy)() = nullptr;
    int(WINAPI* recordStatus)() = nullptr;
    void(WINAPI* getApStatus)(int32_t*) = nullptr;
};
RemoteEntries g_remote; // GUI thread only

template <typename F> bool Resolve(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *out != nullptr;
}

CString DeviceModulePath(const char* file) {
    const CaptureControllerHooks& hooks = CaptureHooks();
    const std::string folder = hooks.deviceModuleFolder ? hooks.deviceModuleFolder() : GetComponentFolder();
    return CString(folder.c_str()) + "/" + file;
}

} // namespace

void CDirectShowController::LoadButtonDll() {
    if (m_usbKind != 9 || m_buttonDll)
        return;
    const CString path = DeviceModulePath("ButtonGrab.dll");
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return;
    decltype(m_buttonHookInstaller) install = nullptr;
    decltype(m_buttonHookUninstaller) uninstall = nullptr;
    decltype(m_buttonLedOn) on = nullptr;
    decltype(m_buttonLedOff) off = nullptr;
    if (!Resolve(module, "Button_HookInstaller", &install) ||
        !Resolve(module, "Button_HookUninstaller", &uninstall) || !Resolve(module, "Button_LedOn", &on) ||
        !Resolve(module, "Button_LedOff", &off)) {
        FreeLibrary(module);
        return;
    }
    m_buttonDll = module;
    m_buttonDllPath = path;
    m_buttonHookInstaller = install;
    m_buttonHookUninstaller = uninstall;
    m_buttonLedOn = on;
    m_buttonLedOff = off;
    g_buttonOwner.store(this);
    m_buttonHookInstaller(ButtonHook);
    m_buttonLedOff();
}

void CDirectShowController::UnloadButtonDll() {
    if (!m_buttonDll)
        return;
    m_buttonHookUninstaller();
    CDirectShowController* self = this;
    g_buttonOwner.compare_exchange_strong(self, nullptr);
    FreeLibrary(m_buttonDll);
    m_buttonDll = nullptr;
    m_buttonDllPath.Empty();
    m_buttonHookInstaller = nullptr;
    m_buttonHookUninstaller = nullptr;
    m_buttonLedOn = m_buttonLedOff = nullptr;
}

void CDirectShowController::ButtonCallback(uint32_t pressed) {
    if (!pressed)
        return;
    const CaptureControllerHooks& hooks = CaptureHooks();
    if (hooks.captureDialog) {
        bool recording = false;
        if (HWND dialog = hooks.captureDialog(&recording))
            SendMessageA(dialog, WM_COMMAND, recording ? 108 : 1013, 0);
    }
    if (CWnd* recorder = GetActiveRecorder())
        if (HWND window = recorder->GetSafeHwnd())
            PostMessageA(window, WM_COMMAND, 4185, 0);
}

int CDirectShowController::LoadRemoteDll() {
    UnloadRemoteDll();
    const CString path = DeviceModulePath("RmtDll.dll");
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return 0;
    RemoteEntries e;
    if (!Resolve(module, "KWRmtInitialization", &e.initialization) ||
        !Resolve(module, "KWRmtDestroy", &e.destroy) ||
        !Resolve(module, "KWRmtRecordStatus", &e.recordStatus) ||
        !Resolve(module, "KWRmtGetAPStatus", &e.getApStatus)) {
        FreeLibrary(module);
        return 0;
    }
    const int found = e.initialization();
    if (!found) {
        GlobalLogPrintf(1, "snapshot init: can't find any USB device\n");
        FreeLibrary(module);
        return 0;
    }
    g_remote = e;
    m_remoteDll = module;
    m_remoteDllPath = path;
    return found;
}

void CDirectShowController::UnloadRemoteDll() {
    if (!m_remoteDll)
        return;
    if (g_remote.destroy)
        g_remote.destroy();
    FreeLibrary(m_remoteDll);
    m_remoteDll = nullptr;
    m_remoteDllPath.Empty();
    m_remoteRecordState = 0;
    g_remote = RemoteEntries{};
}

bool CDirectShowController::PollRemoteRecordButton() {
    if ((m_usbKind != 8 && m_usbKind != 10) || !m_remoteDll || !g_remote.recordStatus)
        return false;
    g_remote.getApStatus(&m_remoteRecordState);
    const bool a = m_remoteRecordState != 0;
    const bool r = g_remote.recordStatus() != 0;
    m_remoteRecordState = r ? 1 : 0;
    return r != a;
}
