// The binary interface of the 3D effect manager module "WOX3dVfx_Manager.dll": the listener the
// program logs on with, and the module's seven exports.
#pragma once

#include <cstdint>

// The manager's results of checkForInitialisationSuccess and its error reports.
#define VFX3D_OK 0
#define VFX3D_E_OLD_DIRECTX 6
#define VFX3D_E_VIDEO_MEMORY 13
#define VFX3D_E_HARDWARE 18
#define VFX3D_E_MPEG_RESOURCES 19
#define VFX3D_E_NO_MANAGER (-8)

class Vfx3dManagerListener {
public:
    virtual bool OnDeviceLost() = 0;
    virtual bool OnDeviceReset() = 0;
    virtual bool OnDeviceRestored() = 0;
    virtual bool OnResourcesChanged() = 0;
    // Copies the client's name with its terminator; the number of bytes.
    virtual int32_t GetClientName(char* out) = 0;
    virtual void OnIdle() = 0;
    // May be called from the manager's own threads.
    virtual void OnError(int32_t) {}
    virtual void OnShutdown() = 0;

protected:
    ~Vfx3dManagerListener() = default;
};

extern "C" {
typedef int32_t (*Vfx3dLogOnFunction)(Vfx3dManagerListener* listener);
typedef int32_t (*Vfx3dCheckFunction)(int32_t width, int32_t height, void* mainWindow,
                                      Vfx3dManagerListener* listener, int32_t flags);
typedef int32_t (*Vfx3dCloseFunction)(Vfx3dManagerListener* listener, int32_t flags);
typedef int32_t (*Vfx3dCloseForcingFunction)(Vfx3dManagerListener* listener);
// Fills up to size bytes; the bytes written.
typedef int32_t (*Vfx3dInformationFunction)(char* buffer, int32_t size);
// The manager's render lock: enter and leave functions over an opaque section, or null.
struct Vfx3dRenderSection {
    uint32_t size;
    void (*enter)(void* section);
    void (*leave)(void* section);
    void* section;
};
typedef const Vfx3dRenderSection* (*Vfx3dCriticalSectionFunction)();
}
