// The link to the 3D effect manager module: loading it on demand, logging the program on as its
// listener, the check whether 3D rendering can start at a size, and its error reports turned into
// messages on the GUI thread.
#pragma once

#include "Vfx3dManagerAbi.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

class VfxPluginInstance;

#define VFX3D_MSG_ERROR 1025
#define VFX3D_MSG_ERROR_KEEP_MODE 1026
#define VFX3D_MSG_ACCELERATED 1027
#define VFX3D_MSG_PLAIN 1028

class WOX3dManagerCommunicator final : public Vfx3dManagerListener {
public:
    WOX3dManagerCommunicator() = default;
    ~WOX3dManagerCommunicator();

    bool OnDeviceLost() override;
    bool OnDeviceReset() override { return true; }
    bool OnDeviceRestored() override;
    bool OnResourcesChanged() override { return true; }
    int32_t GetClientName(char* out) override;
    void OnIdle() override {}
    void OnError(int32_t code) override;
    void OnShutdown() override;

    bool Open();
    bool Close();
    int32_t CheckInitialisation(void* context, int32_t width, int32_t height);
    void Reinitialise();
    void Register(VfxPluginInstance* instance);
    void Unregister(VfxPluginInstance* instance);
    void ResetErrorFlag() { m_errorPosted = false; }
    bool Loaded() const { return m_module != nullptr; }
    HWND ErrorWindow() const { return m_window; }
    const Vfx3dRenderSection* RenderSection() const { return m_section; }
    int32_t CountInstances();

    // The string, whether it is shown, and the message (1025 or 1026) for an error code.
    static void DescribeError(int32_t code, int32_t* stringId, bool* shown, UINT* message);

private:
    bool Load();
    void Unload();
    void TellInstances(int32_t state);

    HMODULE m_module = nullptr;
    Vfx3dCheckFunction m_check = nullptr;
    Vfx3dCloseFunction m_close = nullptr;
    Vfx3dLogOnFunction m_logOn = nullptr;
    Vfx3dCloseForcingFunction m_closeForcing = nullptr;
    Vfx3dInformationFunction m_hardware = nullptr;
    Vfx3dInformationFunction m_resources = nullptr;
    Vfx3dCriticalSectionFunction m_criticalSection = nullptr;
    const Vfx3dRenderSection* m_section = nullptr;
    std::mutex m_instancesLock;
    std::vector<VfxPluginInstance*> m_instances;
    HWND m_window = nullptr;
    std::atomic<bool> m_errorPosted{false};
};

// The program-wide link, made with the first call.
WOX3dManagerCommunicator* Get3DManager();
bool Open3DManager();
bool Close3DManager();
int32_t Check3DInitialisation(void* context, int32_t width, int32_t height);
void Reinitialise3DManager();
void Reset3DErrorFlag();
bool RequestAcceleratedDisplayMode();
bool RequestPlainDisplayMode();
void RegisterWith3DManager(VfxPluginInstance* instance);
void UnregisterFrom3DManager(VfxPluginInstance* instance);
// Whether the program runs quietly (errors of the manager are then never shown).
void Set3DManagerQuiet(bool quiet);

// Serialises COM plug-in renders through the manager's render section, or the program's own when
// the manager offers none.
class Vfx3DRenderLock {
public:
    Vfx3DRenderLock();
    ~Vfx3DRenderLock();
    Vfx3DRenderLock(const Vfx3DRenderLock&) = delete;
    Vfx3DRenderLock& operator=(const Vfx3DRenderLock&) = delete;

private:
    const Vfx3dRenderSection* m_section;
};
