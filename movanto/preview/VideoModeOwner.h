// The owners of display modes and their process-wide stack. Every window that shows video
// through a mode derives from CWoxVideoModeOwner; the topmost owner's mode is the active one.
// When a new owner wants the same kind of mode as the owner below it, the mode object moves up
// instead of being built again, and moves back down when the new owner goes away.
#pragma once

#include "video/VideoModeInterfaces.h"

#include <windows.h>

class CWoxVideoModeSettings;

// Registration flags: never take over the lower owner's mode; show the lower owner's mode as one
// more device; among sharing owners, this one's device is the visible one.
#define VMO_NO_TAKEOVER 0x1
#define VMO_SHARED 0x2
#define VMO_PRIMARY 0x4

#define VMO_KIND_CAPTURE 1
#define VMO_KIND_PLAYBACK 2

class CWoxVideoModeOwner {
public:
    CWoxVideoModeOwner() = default;
    CWoxVideoModeOwner(const CWoxVideoModeOwner&) = delete;
    CWoxVideoModeOwner& operator=(const CWoxVideoModeOwner&) = delete;
    // Derived destructors call UnregisterOwner(0) first; this one only drops the lock.
    virtual ~CWoxVideoModeOwner();

    virtual HRESULT PaintBlankFrame();
    virtual HRESULT CheckVideoMode();
    virtual HRESULT ActivateDevice(bool activate);
    virtual HRESULT RegisterOwner(int flags);
    virtual HRESULT UnregisterOwner(int dropMode);
    virtual HRESULT UpdateDevice();
    virtual HRESULT RefreshDevice();
    virtual HRESULT CreateVideoMode(int modeType);
    virtual HRESULT ReleaseVideoMode();
    // The parameters the owner wants for the type (-2: the default type); extra may be null.
    virtual HRESULT GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra, int modeType) = 0;
    // The owner's mode pointer; null while the owner releases its mode.
    virtual IWoxVideoMode** GetVideoModeHolder() = 0;
    virtual int GetOwnerKind() = 0;
    // The type to try after the type failed; -1 ends the chain.
    virtual int GetFallbackMode(int modeType);

    HRESULT ActivateVideoMode(int modeType);
    HRESULT CreateVideoModeWithFallback(int modeType, int* usedMode, bool preferMixer);
    int GetFirstFallbackMode(int modeType, bool preferMixer);

    bool IsShared() const { return m_shared; }
    bool IsPrimary() const { return m_primary; }
    bool IsPassiveSharer() const { return m_shared && !m_primary; }
    const GUID& DeviceId() const { return m_deviceId; }
    bool IsReleasing() const { return m_releasing; }

protected:
    // The mode in the holder, or null.
    IWoxVideoMode* HeldMode();
    uint32_t PrimaryValue() const { return m_shared ? (m_primary ? 1u : 0u) : 1u; }

private:
    friend struct VideoModeOwnerStack;
    IWoxVideoModeLock* m_lock = nullptr;
    bool m_releasing = false;
    bool m_shared = false;
    bool m_primary = false;
    GUID m_deviceId{};
};

// The factory the owners run (the program's by default); tests put in their own.
typedef HRESULT (*tVideoModeFactory)(VideoModeParams* params, const VideoModeGraphInfo* extra,
                                     IWoxVideoMode** holder, IWoxVideoModeLock* lock, int flags);
void SetVideoModeFactoryForTesting(tVideoModeFactory factory);

CWoxVideoModeOwner* FindActiveVideoModeOwner();
CWoxVideoModeOwner* FindOwnerOfActiveDevice();
// The top owner's mode with an added reference; E_FAIL without one.
HRESULT GetActiveVideoMode(IWoxVideoMode** out);
HRESULT RecreateActiveVideoMode(int modeType);
HRESULT ReleaseActiveVideoMode();
HWND GetActiveVideoModeWindow();
// 4 without an active mode.
int GetActiveVideoModeType();
size_t VideoModeOwnerCount();
// After the mode of the type failed while running: the active owner (else the top one) falls back
// along its chain, the mixer first; 1 when the active mode is of another type (nothing to do),
// E_FAIL while the recorder runs or without owners. usedMode gets the type now shown (-1: none);
// with setDefault it becomes the default type.
HRESULT SetActiveVideoModeFallback(int modeType, bool setDefault, const char* file, int line, int* usedMode);
