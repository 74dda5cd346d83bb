/*
 * Keeps a stack of the owners that show video and settles which of them holds the display mode, a
 * reference-counted object in each owner's holder. RegisterOwner and UnregisterOwner move that
 * object between owners or release it. CreateVideoModeWithFallback tries types in turn through
 * ActivateVideoMode, which calls CreateVideoMode and then adjusts the other owners.
 * CreateVideoMode fills an empty holder through the factory, but for a filled one only brings this
 * owner's device up to date. The stack stores plain pointers, so an owner must leave it before it
 * is destroyed.
 */
#include "preview/VideoModeOwner.h"

#include "core/Logger.h"
#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"
#include "project/ProjectFileHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<CWoxVideoModeOwner*> g_owners; // bottom first
tVideoModeFactory g_factory = nullptr;     // set at start-up

HRESULT RunFactory(VideoModeParams* params, const VideoModeGraphInfo* extra, IWoxVideoMode** holder,
                   IWoxVideoModeLock* lock, int flags) {
    return (g_factory ? g_factory : &CreateVideoModeFromParams)(params, extra, holder, lock, flags);
}

// A non-null result carries a reference that the caller must release. Null means no mode, or a
// mode without this interface.
IWoxVideoModeOutputDevice* OutputDeviceOf(IWoxVideoMode* mode) {
    IWoxVideoModeOutputDevice* device = nullptr;
    if (!mode ||
        FAILED(mode->QueryInterface(IID_IWoxVideoModeOutputDevice, reinterpret_cast<void**>(&device))))
        return nullptr;
    return device;
}

struct TypeAndKind {
    int type = VIDEO_MODE_NONE;
    int kind = 0;
};

bool AskTypeAndKind(IWoxVideoMode* mode, TypeAndKind* out) {
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_MODE_TYPE | VMP_SETTINGS_KIND;
    p.ModeType = VIDEO_MODE_NONE;
    if (!mode || FAILED(mode->GetParams(&p)))
        return false;
    out->type = p.ModeType;
    out->kind = p.SettingsKind;
    return true;
}

void NewDeviceRecord(VideoOutputDeviceInfo* d, const GUID& id) {
    std::memset(d, 0, sizeof *d);
    d->cbSize = sizeof *d;
    d->viewWindow[2] = d->viewWindow[3] = 1.0;
    d->deviceId = id;
}

int ResolveType(int modeType) {
    return modeType == VIDEO_MODE_DEFAULT ? GetDefaultVideoMode() : modeType;
}

// Moves the mode from one holder to another: the target takes a reference and drops what it held.
void MoveMode(IWoxVideoMode** from, IWoxVideoMode** to) {
    IWoxVideoMode* mode = *from;
    // Added before the target lets go, because both holders may hold the same object: its count
    // then goes from 2 to 3, 2 and 1, and the target keeps the last reference.
    if (mode)
        mode->AddRef();
    if (*to)
        (*to)->Release();
    *to = mode;
    if (*from)
        (*from)->Release();
    *from = nullptr;
}

} // namespace

struct VideoModeOwnerStack {
    static void SetFlags(CWoxVideoModeOwner* o, int flags) {
        o->m_shared = (flags & VMO_SHARED) != 0;
        o->m_primary = (flags & VMO_PRIMARY) != 0;
    }
    // With the id copied, the receiver's next CreateVideoMode can find the existing device record
    // and update it instead of adding another.
    static void TakeDevice(CWoxVideoModeOwner* to, const CWoxVideoModeOwner* from) {
        to->m_deviceId = from->m_deviceId;
    }
};

void SetVideoModeFactoryForTesting(tVideoModeFactory factory) {
    g_factory = factory;
}

// The mode cannot be released here: GetVideoModeHolder is pure virtual and the derived part is
// already gone.
CWoxVideoModeOwner::~CWoxVideoModeOwner() {
    // A destructor that forgot to unregister must not leave a dangling owner behind.
    g_owners.erase(std::remove(g_owners.begin(), g_owners.end(), this), g_owners.end());
    if (m_lock)
        m_lock->Release();
}

// The pointer is borrowed: no reference is added, so it is good only while the holder keeps the
// mode.
IWoxVideoMode* CWoxVideoModeOwner::HeldMode() {
    IWoxVideoMode** holder = GetVideoModeHolder();
    return holder ? *holder : nullptr;
}

int CWoxVideoModeOwner::GetFallbackMode(int) {
    return VIDEO_MODE_NONE;
}

HRESULT CWoxVideoModeOwner::PaintBlankFrame() {
    IWoxPlaybackVideoMode* playback = nullptr;
    IWoxVideoMode* mode = HeldMode();
    if (!mode ||
        FAILED(mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&playback))) ||
        !playback)
        return E_FAIL;
    // One black frame of the mode's own format, painted through the mode.
    VideoFrameRequest format;
    ClearVideoFrameRequest(&format);
    HRESULT hr = playback->GetFrameFormat(&format);
    IWOXVideoAllocator* allocator = nullptr;
    IWOXVideoFrame* frame = nullptr;
    if (SUCCEEDED(hr))
        hr = GetGlobalVideoAllocator(&allocator);
    if (SUCCEEDED(hr) && allocator)
        hr = allocator->AllocVideoFrame(&frame, &format, AVF_BLACK, __FILE__, __LINE__);
    // A success without a frame is turned into E_FAIL, so a success result comes from PaintVideo
    // itself.
    if (SUCCEEDED(hr) && frame)
        hr = playback->PaintVideo(frame, 0);
    else if (SUCCEEDED(hr))
        hr = E_FAIL;
    if (frame)
        frame->Release();
    if (allocator)
        allocator->Release();
    playback->Release();
    return hr;
}

// Puts this owner on top. The mode of the owner below moves into this holder if type and settings
// kind match and VMO_NO_TAKEOVER is not set; otherwise it is released. No mode is built here, so
// the holder can still be empty afterwards.
HRESULT CWoxVideoModeOwner::RegisterOwner(int flags) {
    CWoxVideoModeOwner* active = FindActiveVideoModeOwner();
    VideoModeOwnerStack::SetFlags(this, flags);
    if (!g_owners.empty()) {
        CWoxVideoModeOwner* top = g_owners.back();
        VideoModeParams wanted{};
        wanted.cbSize = sizeof wanted;
        const bool haveWanted = SUCCEEDED(GetVideoModeParams(&wanted, nullptr, VIDEO_MODE_DEFAULT));
        IWoxVideoMode* topMode = top->HeldMode();
        TypeAndKind has;
        const bool known = topMode && AskTypeAndKind(topMode, &has);
        IWoxVideoMode** mine = GetVideoModeHolder();
        if (!(flags & VMO_NO_TAKEOVER) && known && haveWanted && has.type == wanted.ModeType &&
            has.kind == wanted.SettingsKind && mine) {
            MoveMode(top->GetVideoModeHolder(), mine);
            // A passive sharer needs a device of its own, so it does not take over the active
            // owner's id.
            if (!IsPassiveSharer() && active)
                VideoModeOwnerStack::TakeDevice(this, active);
        } else if (topMode) {
            top->ReleaseVideoMode();
        }
    }
    // Pushed last, because the steps above need back() to be the previous top.
    g_owners.push_back(this);
    return S_OK;
}

// Hands the mode to the next active owner, or releases it when dropMode is set or type or kind
// differ. Returns E_FAIL if not registered, 1 if no active owner is left, else S_OK, even if the
// final creation fails.
HRESULT CWoxVideoModeOwner::UnregisterOwner(int dropMode) {
    auto it = std::find(g_owners.begin(), g_owners.end(), this);
    if (it == g_owners.end())
        return E_FAIL;
    g_owners.erase(it);
    bool otherShared = false;
    if (m_shared)
        for (CWoxVideoModeOwner* o : g_owners)
            otherShared |= o->m_shared;
    const bool wasActiveKind = !IsPassiveSharer();
    CWoxVideoModeOwner* next = FindActiveVideoModeOwner();
    // Passive sharers do not count as active: if only they remain, the mode is released all the
    // same.
    if (!next || g_owners.empty()) {
        ReleaseVideoMode();
        return 1;
    }
    VideoModeParams wanted{};
    wanted.cbSize = sizeof wanted;
    const bool haveWanted = SUCCEEDED(next->GetVideoModeParams(&wanted, nullptr, VIDEO_MODE_DEFAULT));
    IWoxVideoMode* mode = HeldMode();
    if (mode) {
        TypeAndKind has;
        const bool known = AskTypeAndKind(mode, &has);
        if (otherShared)
            if (IWoxVideoModeOutputDevice* device = OutputDeviceOf(mode)) {
                VideoOutputDeviceInfo d;
                NewDeviceRecord(&d, m_deviceId);
                device->DoDeviceAction(&d, VMD_REMOVE);
                device->Release();
            }
        IWoxVideoMode** theirs = next->GetVideoModeHolder();
        if (dropMode || !known || !haveWanted || has.type != wanted.ModeType ||
            has.kind != wanted.SettingsKind || !theirs) {
            ReleaseVideoMode();
        } else {
            MoveMode(GetVideoModeHolder(), theirs);
            if (!next->IsPassiveSharer() && wasActiveKind)
                VideoModeOwnerStack::TakeDevice(next, this);
        }
    }
    // Needed after a move too: with a filled holder CreateVideoMode fits the device to the next
    // owner's window, with an empty one it builds a mode.
    next->CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
    return S_OK;
}

// If the holder is filled, modeType is ignored and the default type's parameters update this
// owner's device. If it is empty, a mode of modeType is built.
HRESULT CWoxVideoModeOwner::CreateVideoMode(int modeType) {
    IWoxVideoMode** holder = GetVideoModeHolder();
    if (!holder)
        return E_FAIL;
    VideoModeParams params{};
    params.cbSize = sizeof params;
    if (*holder) {
        HRESULT hr = GetVideoModeParams(&params, nullptr, VIDEO_MODE_DEFAULT);
        if (FAILED(hr))
            return hr;
        IWoxVideoModeOutputDevice* device = OutputDeviceOf(*holder);
        if (!device) {
            if (IsPassiveSharer())
                TraceLog("%s(%d): WARNING! The actual videomode doesn't support IWoxVideoModeOutputDevice!\n",
                         __FILE__, __LINE__);
            params.validMask = VMP_OWNER_WINDOW | VMP_WINDOW_RECT;
            return (*holder)->SetParams(&params);
        }
        VideoOutputDeviceInfo d;
        NewDeviceRecord(&d, m_deviceId);
        // A failed VMD_GET is taken as no record for this id, so one is added; the id is stored
        // back because the call may change it.
        if (FAILED(device->DoDeviceAction(&d, VMD_GET))) {
            VideoModeParamsToDevice(&params, &d);
            d.primary = PrimaryValue();
            hr = device->DoDeviceAction(&d, VMD_ADD);
            if (SUCCEEDED(hr))
                m_deviceId = d.deviceId;
        } else {
            VideoModeParamsToDevice(&params, &d);
            d.primary = PrimaryValue();
            hr = device->DoDeviceAction(&d, VMD_UPDATE);
        }
        if (FAILED(hr))
            TraceLog("%s(%d): Error DoDeviceAction!\n", __FILE__, __LINE__);
        device->Release();
        return hr;
    }
    VideoModeGraphInfo extra{};
    HRESULT hr = GetVideoModeParams(&params, &extra, modeType);
    if (FAILED(hr))
        return hr;
    // Each build gets its own lock object. The second reference, taken for the local pointer,
    // keeps it alive until Unlock even if m_lock is replaced in between.
    if (m_lock)
        m_lock->Release();
    m_lock = new CWoxVideoModeLock;
    m_lock->AddRef();
    IWoxVideoModeLock* lock = m_lock;
    lock->AddRef();
    lock->Lock();
    hr = RunFactory(&params, GetOwnerKind() == VMO_KIND_CAPTURE ? &extra : nullptr, holder, lock, 0);
    if (SUCCEEDED(hr) && *holder) {
        if (IWoxVideoModeOutputDevice* device = OutputDeviceOf(*holder)) {
            VideoOutputDeviceInfo d;
            NewDeviceRecord(&d, GUID{});
            // The mode's active device becomes this owner's. Errors here are only logged, since
            // the mode exists and hr keeps the factory's result.
            if (FAILED(device->DoDeviceAction(&d, VMD_GET_ACTIVE))) {
                TraceLog("%s(%d): Error DoDeviceAction!\n", __FILE__, __LINE__);
            } else {
                m_deviceId = d.deviceId;
                VideoModeParamsToDevice(&params, &d);
                d.primary = PrimaryValue();
                if (FAILED(device->DoDeviceAction(&d, VMD_UPDATE)))
                    TraceLog("%s(%d): Error DoDeviceAction!\n", __FILE__, __LINE__);
            }
            device->Release();
        } else if (IsPassiveSharer()) {
            TraceLog("%s(%d): WARNING! The actual videomode doesn't support IWoxVideoModeOutputDevice!\n",
                     __FILE__, __LINE__);
        }
    }
    // Created or not, the active playback mode takes the arrangement's frame format.
    ApplyArrangementFormatToVideoMode(nullptr);
    lock->Unlock();
    lock->Release();
    return hr;
}

// Returns S_OK only if there was a mode to release. A sharing owner also empties the holders of
// the other registered sharers, so that they do not keep the object alive.
HRESULT CWoxVideoModeOwner::ReleaseVideoMode() {
    IWoxVideoModeLock* lock = m_lock;
    if (lock) {
        lock->AddRef();
        lock->Lock();
    }
    HRESULT hr = E_FAIL;
    // Fetched before m_releasing is set, because GetVideoModeHolder gives null while a release is
    // running.
    IWoxVideoMode** holder = GetVideoModeHolder();
    if (holder) {
        m_releasing = true;
        if (*holder) {
            if (m_shared)
                for (CWoxVideoModeOwner* o : g_owners)
                    if (o != this && o->m_shared)
                        if (IWoxVideoMode** theirs = o->GetVideoModeHolder(); theirs && *theirs) {
                            (*theirs)->Release();
                            *theirs = nullptr;
                        }
            if (IsHardwareMixerMode(*holder))
                SwitchVideoRenderingDevice(false, false);
            (*holder)->Release();
            *holder = nullptr;
            hr = S_OK;
        }
        m_releasing = false;
    }
    if (lock) {
        lock->Unlock();
        lock->Release();
    }
    return hr;
}

// Creates or updates this owner's mode, then settles the others: a sharer gives the same object to
// its fellow sharers, a non-sharing owner empties the other holders.
HRESULT CWoxVideoModeOwner::ActivateVideoMode(int modeType) {
    HRESULT hr = CreateVideoMode(modeType);
    if (FAILED(hr))
        return hr;
    for (CWoxVideoModeOwner* o : g_owners)
        if (o != this && (!o->m_shared || !m_shared))
            o->PaintBlankFrame();
    IWoxVideoMode* mine = HeldMode();
    if (m_shared) {
        for (CWoxVideoModeOwner* o : g_owners) {
            if (o == this || !o->m_shared)
                continue;
            if (IWoxVideoMode** theirs = o->GetVideoModeHolder()) {
                if (mine)
                    mine->AddRef();
                if (*theirs)
                    (*theirs)->Release();
                *theirs = mine;
                // With the holder filled, this adds or updates the sharer's device in the common
                // mode. The value returned in the end is that of the last sharer.
                hr = o->CreateVideoMode(modeType);
            }
        }
    } else if (mine) {
        IWoxVideoModeOutputDevice* device = OutputDeviceOf(mine);
        for (CWoxVideoModeOwner* o : g_owners) {
            if (o == this)
                continue;
            // Registration may have given both owners the same id; removing an equal id would take
            // away this owner's own device.
            if (device && std::memcmp(&o->m_deviceId, &m_deviceId, sizeof(GUID)) != 0) {
                VideoOutputDeviceInfo d;
                NewDeviceRecord(&d, o->m_deviceId);
                device->DoDeviceAction(&d, VMD_REMOVE);
            }
            if (IWoxVideoMode** theirs = o->GetVideoModeHolder(); theirs && *theirs) {
                (*theirs)->Release();
                *theirs = nullptr;
            }
        }
        if (device)
            device->Release();
    }
    return hr;
}

// With preferMixer, VIDEO_MODE_D3D_DRAW comes first unless it is the type that failed. The default
// is resolved beforehand, so a default equal to VIDEO_MODE_D3D_DRAW is not simply tried again.
int CWoxVideoModeOwner::GetFirstFallbackMode(int modeType, bool preferMixer) {
    const int type = ResolveType(modeType);
    if (preferMixer && type != VIDEO_MODE_D3D_DRAW)
        return VIDEO_MODE_D3D_DRAW;
    return GetFallbackMode(type);
}

// usedMode gets the type as passed, so it can be VIDEO_MODE_DEFAULT; it gets VIDEO_MODE_NONE when
// every try failed, and the result is then the last error.
HRESULT CWoxVideoModeOwner::CreateVideoModeWithFallback(int modeType, int* usedMode, bool preferMixer) {
    HRESULT hr = ActivateVideoMode(modeType);
    if (SUCCEEDED(hr)) {
        if (usedMode)
            *usedMode = modeType;
        return hr;
    }
    const int requested = ResolveType(modeType);
    // With preferMixer and a failed type other than VIDEO_MODE_D3D_DRAW, the next tries are
    // VIDEO_MODE_D3D_DRAW and then whatever GetFallbackMode gives for it. Only VIDEO_MODE_NONE
    // ends the loop, so an override must not lead back to an earlier type.
    for (int fallback = GetFirstFallbackMode(modeType, preferMixer); fallback != VIDEO_MODE_NONE;
         fallback = GetFallbackMode(fallback)) {
        // A mode left over from the failed try would make CreateVideoMode merely update it, so the
        // holder is emptied first.
        ReleaseVideoMode();
        hr = ActivateVideoMode(fallback);
        if (SUCCEEDED(hr)) {
            TraceLog("%s(%d): WARNING! Creating video mode %s  failed! Set %s as fallback.\n", __FILE__,
                     __LINE__, GetVideoModeName(requested), GetVideoModeName(fallback));
            if (usedMode)
                *usedMode = fallback;
            return hr;
        }
    }
    TraceLog("%s(%d): ERROR: Cannot create any video mode!\n", __FILE__, __LINE__);
    if (usedMode)
        *usedMode = VIDEO_MODE_NONE;
    return hr;
}

// Rebuilds if the held mode's type differs from the wanted one; the settings kind is not compared.
// A failed query leaves the mode as it is.
HRESULT CWoxVideoModeOwner::CheckVideoMode() {
    IWoxVideoMode** holder = GetVideoModeHolder();
    if (!holder)
        return E_FAIL;
    if (*holder) {
        VideoModeParams has{};
        has.cbSize = sizeof has;
        has.validMask = VMP_MODE_TYPE;
        VideoModeParams wanted{};
        wanted.cbSize = sizeof wanted;
        if (SUCCEEDED((*holder)->GetParams(&has)) &&
            SUCCEEDED(GetVideoModeParams(&wanted, nullptr, VIDEO_MODE_DEFAULT)) &&
            has.ModeType != wanted.ModeType) {
            ReleaseVideoMode();
            return CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
        }
        return S_OK;
    }
    // An empty holder is normal for an owner in the background, so only the owner of the active
    // device builds a mode.
    if (FindOwnerOfActiveDevice() == this)
        return CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
    return S_OK;
}

HRESULT CWoxVideoModeOwner::ActivateDevice(bool activate) {
    if (!activate)
        return 1;
    if (IWoxVideoModeOutputDevice* device = OutputDeviceOf(HeldMode())) {
        VideoOutputDeviceInfo d;
        NewDeviceRecord(&d, m_deviceId);
        device->DoDeviceAction(&d, VMD_ACTIVATE);
        device->Release();
    }
    return S_OK;
}

// Passes on a changed window, rectangle or primary state. Unlike CreateVideoMode it adds no device
// record: if VMD_GET fails, that error is logged and returned.
HRESULT CWoxVideoModeOwner::UpdateDevice() {
    IWoxVideoMode* mode = HeldMode();
    if (!mode)
        return E_FAIL;
    VideoModeParams params{};
    params.cbSize = sizeof params;
    HRESULT hr = GetVideoModeParams(&params, nullptr, VIDEO_MODE_DEFAULT);
    if (FAILED(hr))
        return hr;
    IWoxVideoModeOutputDevice* device = OutputDeviceOf(mode);
    if (!device) {
        params.validMask = VMP_OWNER_WINDOW | VMP_WINDOW_RECT;
        return mode->SetParams(&params);
    }
    VideoOutputDeviceInfo d;
    NewDeviceRecord(&d, m_deviceId);
    hr = device->DoDeviceAction(&d, VMD_GET);
    if (SUCCEEDED(hr)) {
        d.windowRect = params.windowRect;
        d.window = params.ownerWindow;
        d.primary = PrimaryValue();
        hr = device->DoDeviceAction(&d, VMD_UPDATE);
    }
    if (FAILED(hr))
        TraceLog("%s(%d): Error DoDeviceAction!\n", __FILE__, __LINE__);
    device->Release();
    return hr;
}

HRESULT CWoxVideoModeOwner::RefreshDevice() {
    return ApplyDeviceToVideoMode(HeldMode(), m_deviceId);
}

// Searches from the top down. With a passive sharer above a primary one, the primary is returned;
// null means there are only passive sharers or no owners at all.
CWoxVideoModeOwner* FindActiveVideoModeOwner() {
    for (auto it = g_owners.rbegin(); it != g_owners.rend(); ++it)
        if (!(*it)->IsPassiveSharer())
            return *it;
    return nullptr;
}

// A top owner that does not share is the answer itself. Otherwise the top owner's mode is asked
// for its active device, and the sharer with that id is returned.
CWoxVideoModeOwner* FindOwnerOfActiveDevice() {
    if (g_owners.empty())
        return nullptr;
    CWoxVideoModeOwner* top = g_owners.back();
    if (!top->IsShared())
        return top;
    IWoxVideoMode** holder = top->GetVideoModeHolder();
    IWoxVideoModeOutputDevice* device = OutputDeviceOf(holder ? *holder : nullptr);
    if (!device)
        return nullptr;
    VideoOutputDeviceInfo d;
    NewDeviceRecord(&d, GUID{});
    const HRESULT hr = device->DoDeviceAction(&d, VMD_GET_ACTIVE);
    device->Release();
    if (FAILED(hr))
        return nullptr;
    for (CWoxVideoModeOwner* o : g_owners)
        if (o->IsShared() && std::memcmp(&o->DeviceId(), &d.deviceId, sizeof(GUID)) == 0)
            return o;
    return nullptr;
}

// Looks at the topmost owner only, even if it is a passive sharer, and fails if its holder is
// empty.
HRESULT GetActiveVideoMode(IWoxVideoMode** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (g_owners.empty())
        return E_FAIL;
    IWoxVideoMode** holder = g_owners.back()->GetVideoModeHolder();
    if (!holder || !*holder)
        return E_FAIL;
    (*holder)->AddRef();
    *out = *holder;
    return S_OK;
}

// If only passive sharers are registered, the top one is used. The first try builds a mode of
// modeType only when the holder is empty; otherwise it updates the owner's device.
HRESULT RecreateActiveVideoMode(int modeType) {
    CWoxVideoModeOwner* owner = FindActiveVideoModeOwner();
    if (!owner && !g_owners.empty())
        owner = g_owners.back();
    if (!owner)
        return E_FAIL;
    return owner->CreateVideoModeWithFallback(modeType, nullptr, true);
}

HRESULT ReleaseActiveVideoMode() {
    CWoxVideoModeOwner* owner = FindActiveVideoModeOwner();
    if (!owner && !g_owners.empty())
        owner = g_owners.back();
    if (!owner)
        return E_FAIL;
    return owner->ReleaseVideoMode();
}

HWND GetActiveVideoModeWindow() {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)))
        return nullptr;
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_OWNER_WINDOW;
    const HRESULT hr = mode->GetParams(&p);
    mode->Release();
    return SUCCEEDED(hr) ? p.ownerWindow : nullptr;
}

int GetActiveVideoModeType() {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)))
        return 4;
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_MODE_TYPE | VMP_OUTPUT_KIND;
    const HRESULT hr = mode->GetParams(&p);
    mode->Release();
    return SUCCEEDED(hr) ? p.ModeType : 4;
}

size_t VideoModeOwnerCount() {
    return g_owners.size();
}

HRESULT SetActiveVideoModeFallback(int modeType, bool setDefault, const char* file, int line, int* usedMode) {
    if (usedMode)
        *usedMode = VIDEO_MODE_NONE;
    if (IsRecorderActive() || g_owners.empty())
        return E_FAIL;
    TraceLog("%s(%d): Called SetVideoOptiModeFallback\n", file ? file : "", line);
    CWoxVideoModeOwner* owner = FindActiveVideoModeOwner();
    if (!owner)
        owner = g_owners.back();
    IWoxVideoMode** holder = owner->GetVideoModeHolder();
    if (holder && *holder) {
        VideoModeParams p{};
        p.cbSize = sizeof p;
        p.validMask = VMP_MODE_TYPE;
        if (SUCCEEDED((*holder)->GetParams(&p)) && p.ModeType != modeType) {
            TraceLog("%s(%d): INFO: There is no need to set the fallback for %d, because the active video mode is "
                     "%d\n",
                     __FILE__, __LINE__, modeType, p.ModeType);
            if (setDefault)
                SetDefaultVideoMode(p.ModeType);
            if (usedMode)
                *usedMode = p.ModeType;
            return 1;
        }
    }
    TraceLog("%s(%d): Trying to set fallback videomode(%s)...", __FILE__, __LINE__, GetVideoModeName(modeType));
    owner->ReleaseVideoMode();
    int used = VIDEO_MODE_NONE;
    // The search starts after modeType: if a type other than VIDEO_MODE_D3D_DRAW failed, the first
    // try is VIDEO_MODE_D3D_DRAW.
    const HRESULT hr = owner->CreateVideoModeWithFallback(owner->GetFirstFallbackMode(modeType, true), &used, true);
    if (FAILED(hr) || used == VIDEO_MODE_NONE) {
        TraceLog(" failed\n");
        TraceLog("%s(%d): ERROR: Cannot create any video mode!\n", __FILE__, __LINE__);
        return FAILED(hr) ? hr : E_FAIL;
    }
    // The create call reports the type as it was passed, so the default placeholder must become a
    // real type before it is stored as the default.
    const int resolved = used == VIDEO_MODE_DEFAULT ? GetDefaultVideoMode() : used;
    TraceLog(" success, new mode is %s\n", GetVideoModeName(resolved));
    if (setDefault)
        SetDefaultVideoMode(resolved);
    if (usedMode)
        *usedMode = resolved;
    return hr;
}
