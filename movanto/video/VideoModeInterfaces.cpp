/*
 * Converts between a mode's parameter record and an output device record, fills in parameter
 * defaults, and implements the lock that a mode and its owner share. The lock is a Win32 mutex
 * that is first polled and only then waited for in a message-dispatching loop. CWoxVideoModeLock
 * adds reference counting and COM methods on top and forwards its own Lock and Unlock to that
 * mutex.
 */
#include "video/VideoModeInterfaces.h"

#include "core/MutexDispatch.h"

#include <cstring>

HRESULT VideoModeParamsToDevice(const VideoModeParams* params, VideoOutputDeviceInfo* device) {
    if (!params || !device)
        return E_POINTER;
    // One device bit is enough to pass, and the copies below do not look at the single bits.
    if ((params->validMask & VMP_DEVICE_FIELDS) == 0)
        return E_INVALIDARG;
    device->sourceRect = params->frameRect;
    device->aspectRatio = params->aspectRatio;
    device->window = params->ownerWindow;
    device->windowRect = params->windowRect;
    return S_OK;
}

HRESULT VideoModeDeviceToParams(const VideoOutputDeviceInfo* device, VideoModeParams* params) {
    if (!params || !device)
        return E_POINTER;
    params->visibleRect = device->sourceRect;
    params->frameRect = device->sourceRect;
    params->aspectRatio = device->aspectRatio;
    params->ownerWindow = device->window;
    params->windowRect = device->windowRect;
    // Or-ed in, so bits already set for fields this call leaves alone, such as the frame rate,
    // stay set.
    params->validMask |= VMP_DEVICE_FIELDS;
    return S_OK;
}

void InitVideoModeParams(VideoModeParams* params, bool ntsc) {
    if (!params)
        return;
    // Fields not assigned below, such as the pitch, the owner window and the display flags, stay
    // zero from here.
    std::memset(params, 0, sizeof *params);
    params->cbSize = sizeof *params;
    params->validMask = VMP_ALL;
    const LONG height = ntsc ? 480 : 576;
    params->visibleRect = RECT{0, 0, 720, height};
    params->frameRect = RECT{0, 0, 720, height};
    params->colourFormat = MEDIASUBTYPE_VideoModeYUY2;
    params->aspectRatio = 4.0 / 3.0;
    params->frameRate = ntsc ? 30000.0 / 1001.0 : 25.0;
    params->interlaceFlags = 0x81;
    params->ModeType = VIDEO_MODE_NONE;
}

CMsgCriticalSection::CMsgCriticalSection() : m_mutex(CreateMutexA(nullptr, FALSE, nullptr)) {}

CMsgCriticalSection::~CMsgCriticalSection() {
    if (m_mutex)
        CloseHandle(m_mutex);
}

// A Win32 mutex lets its owning thread enter again, so each Lock needs its own Unlock.
void CMsgCriticalSection::Lock(const char* sourceFile, int line) {
    // Uncontended the mutex is taken at once; only a wait needs the dispatching loop.
    if (m_mutex && WaitForSingleObject(m_mutex, 0) == WAIT_OBJECT_0)
        return;
    WaitMutexDispatching(m_mutex, sourceFile ? sourceFile : __FILE__, sourceFile ? line : __LINE__);
}

void CMsgCriticalSection::Unlock(const char* sourceFile, int line) {
    if (m_mutex && ReleaseMutex(m_mutex))
        return;
    // Reached when there is no mutex or ReleaseMutex failed, for instance because the calling
    // thread does not own it.
    ReleaseMutexLogged(m_mutex, sourceFile ? sourceFile : __FILE__, sourceFile ? line : __LINE__);
}

void EnterMsgCriticalSection(CMsgCriticalSection* lock, const char* sourceFile, int line) {
    if (lock)
        lock->Lock(sourceFile, line);
}

void LeaveMsgCriticalSection(CMsgCriticalSection* lock, const char* sourceFile, int line) {
    if (lock)
        lock->Unlock(sourceFile, line);
}

STDMETHODIMP CWoxVideoModeLock::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoModeLock)) {
        *object = static_cast<IWoxVideoModeLock*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWoxVideoModeLock::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

// The count starts at 0, so the first AddRef makes the first owner. The object deletes itself, so
// it must come from new.
STDMETHODIMP_(ULONG) CWoxVideoModeLock::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

STDMETHODIMP CWoxVideoModeLock::Lock() {
    // The class name is needed: the Lock() without parameters declared here hides the base class's
    // one.
    CMsgCriticalSection::Lock(__FILE__, __LINE__);
    return S_OK;
}

STDMETHODIMP CWoxVideoModeLock::Unlock() {
    CMsgCriticalSection::Unlock(__FILE__, __LINE__);
    return S_OK;
}
