/*
 * Loads the manager module on demand, binds its functions by name and logs this program on as its
 * listener. Errors come back through OnError, which posts a message to a hidden window; the
 * window's procedure then restarts the manager or shows the text. Open must run on a thread that
 * pumps messages, because a posted message is delivered to the thread that created the window.
 * Plug-in instances sit in a list with its own mutex and are told a state number from the
 * manager's callbacks.
 */
#include "vfx/Vfx3dManagerLink.h"

#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "vfx/VfxPluginInstance.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr char kUnit[] = "Vfx3dManagerLink.cpp";
constexpr char kErrorClass[] = "Vfx3dErrorMsgWindow";
constexpr char kModuleName[] = "WOX3dVfx_Manager.dll";

// Atomic because OnError reads it, possibly on a thread of the manager.
std::atomic<bool> g_quiet{false};
std::recursive_mutex g_ownRenderLock;
std::atomic<bool> g_classRegistered{false};

std::string ModulePath() {
    return GetComponentFolder() + "/RegModule/" + kModuleName;
}

// Without keepMode the manager is logged off and on again before any message box opens. The box
// needs a main frame window; without one the error passes silently.
void HandleVfxError(bool quiet, int32_t stringId, bool keepMode) {
    if (!keepMode) {
        TraceLog("%s(%ld) HandleVfxError: the display falls back from its accelerated mode (string %ld)\n",
                 kUnit, int32_t(__LINE__), stringId);
        Reinitialise3DManager();
    }
    if (!quiet && GetMainFrameHwnd())
        ShowMessageByID(UINT(stringId), MB_OK);
}

LRESULT CALLBACK ErrorWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case VFX3D_MSG_ERROR:
        // The wparam is the string to show and an lparam of 1 means quiet, just as OnError posts
        // them.
        HandleVfxError(lparam == 1, int32_t(wparam), false);
        break;
    case VFX3D_MSG_ERROR_KEEP_MODE:
        HandleVfxError(lparam == 1, int32_t(wparam), true);
        break;
    case VFX3D_MSG_ACCELERATED:
    case VFX3D_MSG_PLAIN:
        // No display mode of this program renders through the manager: nothing to switch.
        TraceLog("%s(%ld) display mode request %ld: no accelerated display mode\n", kUnit, int32_t(__LINE__),
                 int32_t(message));
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND CreateErrorWindow() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!g_classRegistered.load()) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ErrorWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kErrorClass;
        // Remembered so that a second window reuses the class and Close unregisters it once.
        g_classRegistered = RegisterClassA(&wc) != 0;
    }
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kErrorClass, "", WS_POPUPWINDOW, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, nullptr);
    // When no message-only window can be made, a top-level one takes its place; it is created
    // without WS_VISIBLE and so stays hidden.
    if (!window)
        window = CreateWindowExA(WS_EX_TOOLWINDOW, kErrorClass, "", WS_POPUPWINDOW, 0, 0, 0, 0, nullptr,
                                 nullptr, instance, nullptr);
    return window;
}

// Gives null when the module has no such export, so the result must be tested before it is called.
// The step through void (*)() avoids compiler warnings about casts between unlike function types.
template <typename F> F Bind(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

WOX3dManagerCommunicator::~WOX3dManagerCommunicator() {
    Close();
}

void WOX3dManagerCommunicator::TellInstances(int32_t state) {
    // The mutex keeps an instance from leaving the list in the middle of the walk. It is not
    // recursive, so SetState must not call Register or Unregister.
    std::lock_guard lock(m_instancesLock);
    for (VfxPluginInstance* i : m_instances)
        i->SetState(state);
}

bool WOX3dManagerCommunicator::OnDeviceLost() {
    TellInstances(1);
    return true;
}
bool WOX3dManagerCommunicator::OnDeviceRestored() {
    TellInstances(1);
    return true;
}
void WOX3dManagerCommunicator::OnShutdown() {
    TellInstances(2);
}

int32_t WOX3dManagerCommunicator::GetClientName(char* out) {
    // The five bytes are four letters and the terminating zero. A null buffer only asks for the
    // size.
    if (out)
        std::memcpy(out, "ruvi", 5);
    return 5;
}

void WOX3dManagerCommunicator::DescribeError(int32_t code, int32_t* stringId, bool* shown, UINT* message) {
    // A code not listed below gives string 7587, not shown, with VFX3D_MSG_ERROR. VFX3D_E_HARDWARE
    // gives 7589, shown, with the same message, so the manager is restarted too;
    // VFX3D_E_MPEG_RESOURCES gives 7394, not shown, and leaves the mode alone.
    int32_t id = 7587;
    bool show = false;
    switch (code) {
    case VFX3D_E_OLD_DIRECTX:
        id = 7588, show = true;
        break;
    case VFX3D_E_VIDEO_MEMORY:
        id = 7586;
        break;
    case VFX3D_E_HARDWARE:
        id = 7589, show = true;
        break;
    case VFX3D_E_MPEG_RESOURCES:
        id = 7394;
        break;
    default:
        break;
    }
    if (stringId)
        *stringId = id;
    if (shown)
        *shown = show;
    if (message)
        *message = code == VFX3D_E_MPEG_RESOURCES ? VFX3D_MSG_ERROR_KEEP_MODE : VFX3D_MSG_ERROR;
}

// Called by the manager, perhaps from a thread of its own: only posts to the GUI thread's window.
void WOX3dManagerCommunicator::OnError(int32_t code) {
    // Only the first error gets through; later ones are dropped until ResetErrorFlag, Open or
    // Close clears the flag.
    if (m_errorPosted.exchange(true))
        return;
    int32_t id = 0;
    bool shown = false;
    UINT message = 0;
    DescribeError(code, &id, &shown, &message);
    const LPARAM quiet = (shown && !g_quiet.load()) ? 0 : 1;
    if (m_window)
        PostMessageA(m_window, message, WPARAM(id), quiet);
}

bool WOX3dManagerCommunicator::Load() {
    // True means that the module is loaded, not that its functions were found, so callers still
    // test each pointer.
    if (m_module)
        return true;
    const std::string path = ModulePath();
    m_module = LoadLibraryA(path.c_str());
    if (!m_module) {
        GlobalLogPrintf(3, "Error - Library <%s> not found\n", path.c_str());
        return false;
    }
    m_check = Bind<Vfx3dCheckFunction>(m_module, "checkForInitialisationSuccess");
    m_close = Bind<Vfx3dCloseFunction>(m_module, "close");
    m_logOn = Bind<Vfx3dLogOnFunction>(m_module, "logOnUsingExistingInterface");
    m_closeForcing = Bind<Vfx3dCloseForcingFunction>(m_module, "closeForcingDeInit");
    m_hardware = Bind<Vfx3dInformationFunction>(m_module, "getVideoHardwareInformation");
    m_resources = Bind<Vfx3dInformationFunction>(m_module, "getUsedResources");
    m_criticalSection = Bind<Vfx3dCriticalSectionFunction>(m_module, "getCriticalSection");
    // The section is taken only when its size matches this program's structure and both callbacks
    // are set. Otherwise m_section stays null and Vfx3DRenderLock uses the local mutex.
    const Vfx3dRenderSection* section = m_criticalSection ? m_criticalSection() : nullptr;
    m_section = section && section->size == sizeof(Vfx3dRenderSection) && section->enter && section->leave
                    ? section
                    : nullptr;
    // Logs on only when the closing functions were found as well.
    if (m_logOn && m_closeForcing && m_check && m_close)
        m_logOn(this);
    return true;
}

void WOX3dManagerCommunicator::Unload() {
    if (!m_module)
        return;
    // The manager is told to close while its code is still mapped; the pointers are then cleared
    // so that nothing calls into the freed module.
    if (m_close)
        m_close(this, 0);
    m_check = nullptr, m_close = nullptr, m_logOn = nullptr, m_closeForcing = nullptr;
    m_hardware = nullptr, m_resources = nullptr, m_criticalSection = nullptr, m_section = nullptr;
    FreeLibrary(m_module);
    m_module = nullptr;
}

// The error window comes first: the manager may report from its thread as soon as it is logged on.
bool WOX3dManagerCommunicator::Open() {
    if (!m_window)
        m_window = CreateErrorWindow();
    m_errorPosted = false;
    // The result is ignored on purpose of the return value below: Open reports on the window
    // alone, and CheckInitialisation and Reinitialise try the module again when it is not loaded.
    Load();
    return m_window != nullptr;
}

bool WOX3dManagerCommunicator::Close() {
    // Undoes Open in reverse: the module goes before the window it reports to, and the window
    // before its class, since Windows refuses to unregister a class that still has windows.
    Unload();
    if (m_window)
        DestroyWindow(m_window);
    m_window = nullptr;
    if (g_classRegistered.exchange(false))
        UnregisterClassA(kErrorClass, GetModuleHandleA(nullptr));
    m_errorPosted = false;
    return true;
}

int32_t WOX3dManagerCommunicator::CheckInitialisation(void*, int32_t width, int32_t height) {
    // A module loaded just for this check is unloaded again at the end; one that was already there
    // stays.
    const bool temporary = !m_module;
    if (temporary && !Load())
        return VFX3D_E_NO_MANAGER;
    int32_t result = VFX3D_E_NO_MANAGER;
    if (m_check) {
        // Load has logged the program on, so that session is closed before the check starts.
        if (m_close)
            m_close(this, 0);
        result = m_check(width, height, GetMainFrameHwnd(), this, 1);
    }
    if (temporary)
        Unload();
    return result;
}

void WOX3dManagerCommunicator::Reinitialise() {
    const bool temporary = !m_module;
    if (temporary && !Load())
        return;
    if (m_logOn && m_closeForcing) {
        m_closeForcing(this);
        m_logOn(this);
    }
    if (temporary)
        Unload();
}

void WOX3dManagerCommunicator::Register(VfxPluginInstance* instance) {
    std::lock_guard lock(m_instancesLock);
    // An instance is listed once however often it registers, so a single Unregister removes it.
    if (instance && std::find(m_instances.begin(), m_instances.end(), instance) == m_instances.end())
        m_instances.push_back(instance);
}

void WOX3dManagerCommunicator::Unregister(VfxPluginInstance* instance) {
    std::lock_guard lock(m_instancesLock);
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), instance), m_instances.end());
}

int32_t WOX3dManagerCommunicator::CountInstances() {
    std::lock_guard lock(m_instancesLock);
    return int32_t(m_instances.size());
}

// The link is never destroyed: the shell's exit step closes it. A program that ends by exit()
// from another thread (its display lost) must not log off through a module whose own static
// objects may already be gone.
WOX3dManagerCommunicator* Get3DManager() {
    static WOX3dManagerCommunicator* const link = new WOX3dManagerCommunicator;
    return link;
}

bool Open3DManager() {
    return Get3DManager()->Open();
}
bool Close3DManager() {
    return Get3DManager()->Close();
}
int32_t Check3DInitialisation(void* context, int32_t width, int32_t height) {
    return Get3DManager()->CheckInitialisation(context, width, height);
}
void Reinitialise3DManager() {
    Get3DManager()->Reinitialise();
}
void Reset3DErrorFlag() {
    Get3DManager()->ResetErrorFlag();
}
bool RequestAcceleratedDisplayMode() {
    HWND w = Get3DManager()->ErrorWindow();
    // SendMessageA returns after the window procedure has run. True means only that the window
    // exists, since the procedure just logs the request.
    return w && (SendMessageA(w, VFX3D_MSG_ACCELERATED, 0, 0), true);
}
bool RequestPlainDisplayMode() {
    HWND w = Get3DManager()->ErrorWindow();
    return w && (SendMessageA(w, VFX3D_MSG_PLAIN, 1, 0), true);
}
void RegisterWith3DManager(VfxPluginInstance* instance) {
    Get3DManager()->Register(instance);
}
void UnregisterFrom3DManager(VfxPluginInstance* instance) {
    Get3DManager()->Unregister(instance);
}
void Set3DManagerQuiet(bool quiet) {
    g_quiet = quiet;
}

// The section is remembered so that the destructor leaves what was entered here, even when the
// manager gets loaded in between.
Vfx3DRenderLock::Vfx3DRenderLock() : m_section(Get3DManager()->RenderSection()) {
    if (m_section)
        m_section->enter(m_section->section);
    else
        g_ownRenderLock.lock();
}

Vfx3DRenderLock::~Vfx3DRenderLock() {
    if (m_section)
        m_section->leave(m_section->section);
    else
        g_ownRenderLock.unlock();
}
