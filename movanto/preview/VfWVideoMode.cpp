/*
 * Shows video frames in child windows with DrawDib. Every output device has two halves under one
 * id, a record in m_records and a Device in m_devices with its window, draw handle and frames, so
 * adding, updating or removing touches both. A painted frame is kept as the device's source,
 * scaled into a 24-bit cache frame of the window's size (or used directly when it already fits),
 * and the cache is then drawn; erasing the window redraws from that cache. Painting needs an
 * active record, which Create sets up. Parameter changes go to the stored parameters and the
 * active record together, and the cache frame is refreshed last.
 */
#include "preview/VfWVideoMode.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "frames/DisplayGeometry.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/MediaThumbnails.h"
#include "preview/VideoModeWindows.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char kUnit[] = "WoxVideoMode";

// Orders the device map by raw bytes. The map needs just a consistent strict order, so this one
// need not match the order of the ids written as text.
bool GuidLess(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
LONG RoundHalfAway(double v) {
    return static_cast<LONG>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// The slot owns one reference to its frame; a null frame empties it. The new frame is referenced
// before the old one is released, so storing the frame the slot already holds cannot destroy it in
// between.
void Replace(IWOXVideoFrame*& slot, IWOXVideoFrame* frame) {
    if (frame)
        frame->AddRef();
    if (slot)
        slot->Release();
    slot = frame;
}

bool HasBitmap(IWOXVideoFrame* frame) {
    return frame && frame->GetBitmapInfo() && frame->GetBits();
}

// The frame's own ratio wins when it is positive and finite. Otherwise the pixel size decides, for
// example 720 by 576 gives 1.25. The height is taken without its sign because top-down bitmaps
// carry a negative one. The result is 0.0 when nothing usable exists.
double FrameAspect(IWOXVideoFrame* frame) {
    const double a = frame->GetAspectRatio();
    if (a > 0 && std::isfinite(a))
        return a;
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    return h && h->biHeight != 0 ? double(h->biWidth) / std::abs(h->biHeight) : 0.0;
}

} // namespace

CWoxVfWVideoMode::CWoxVfWVideoMode() : m_devices(&GuidLess) {
    ResetToDefaults();
}

// Devices are freed here as well because Close keeps them unless bit 8 is passed.
CWoxVfWVideoMode::~CWoxVfWVideoMode() {
    DestroyAllDevices();
}

// Each interface pointer is cast to its own base before it is stored, since the bases of one
// object can lie at different addresses. The reference added here belongs to the caller.
STDMETHODIMP CWoxVfWVideoMode::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IWoxPlaybackVideoMode)) {
        *object = static_cast<IWoxPlaybackVideoMode*>(this);
        AddRef();
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IWoxVideoModeOutputDevice)) {
        *object = static_cast<IWoxVideoModeOutputDevice*>(this);
        AddRef();
        return S_OK;
    }
    return CWoxVideoModeBase::QueryInterface(riid, object);
}

HRESULT CWoxVfWVideoMode::GetDefaultParams(VideoModeParams* params) {
    const HRESULT hr = CWoxVideoModeBase::GetDefaultParams(params);
    if (FAILED(hr))
        return hr;
    params->ModeType = VIDEO_MODE_VFW;
    params->SettingsKind = VM_SETTINGS_PLAYBACK;
    params->OutputKind = VM_OUTPUT_PLAYBACK;
    return S_OK;
}

STDMETHODIMP CWoxVfWVideoMode::GetCapabilities(VideoModeCaps* caps) {
    if (!caps)
        return E_POINTER;
    if (caps->cbSize != sizeof(VideoModeCaps))
        return E_UNEXPECTED;
    // Stays a failure when neither request bit is set or the caller's list has no room; one
    // answered part is enough for S_OK.
    HRESULT hr = E_FAIL;
    if (caps->request & VMC_REQUEST_CAPS) {
        caps->caps = 0x1C;
        hr = S_OK;
    }
    if (caps->request & VMC_REQUEST_COLOUR_FORMATS) {
        // A null list asks for the count alone, so a caller can size its list and call again.
        if (!caps->list) {
            caps->count = 1;
            hr = S_OK;
        } else if (caps->count >= 1) {
            caps->list[0] = MEDIASUBTYPE_RGB24;
            caps->count = 1;
            hr = S_OK;
        }
    }
    return hr;
}

// The base is set up first, then one device is built from the parameters, added as primary and
// activated, all under the caller's lock.
STDMETHODIMP CWoxVfWVideoMode::Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) {
    VideoModeLockHold hold(lock);
    HRESULT hr = CWoxVideoModeBase::Create(params, createFlags, lock);
    if (FAILED(hr))
        return hr;
    VideoOutputDeviceInfo d{};
    d.cbSize = sizeof d;
    // The view window holds fractions of the source picture (left, top, right, bottom), so 0, 0,
    // 1, 1 shows all of it.
    d.viewWindow[2] = d.viewWindow[3] = 1.0;
    if (FAILED(VideoModeParamsToDevice(params, &d)))
        return E_OUTOFMEMORY;
    d.primary = 1;
    if (FAILED(AddDevice(&d)))
        return E_OUTOFMEMORY;
    m_ready = true;
    // AddDevice has written the new device's id into d, which is how this action finds its record.
    m_records.DoDeviceAction(&d, VMD_ACTIVATE);
    return hr;
}

// Without bit 8 the windows, draw handles and frames survive the call.
STDMETHODIMP CWoxVfWVideoMode::Close(int partsMask) {
    m_ready = false;
    if (partsMask & 8)
        DestroyAllDevices();
    return CWoxVideoModeBase::Close(partsMask);
}

// The result is E_NOTIMPL whether or not the notification was passed on, so a caller cannot read
// from it that OnFrameNotify ran.
STDMETHODIMP CWoxVfWVideoMode::Notify(int flags) {
    if ((flags & 1) && !IsDisabled())
        OnFrameNotify(flags);
    return E_NOTIMPL;
}

// ---- Devices ----

HRESULT CWoxVfWVideoMode::AddDevice(VideoOutputDeviceInfo* description) {
    // The device belongs to this method until it is entered in m_devices; every failure exit
    // before that has to free it.
    auto* device = new Device;
    device->drawDib = DrawDibOpen();
    if (!device->drawDib) {
        GlobalLogPrintf(VideoModeLog().GetLevel(), "%s(%ld) CWoxVfWVideoMode::Create ERROR: can't get draw handle\n",
                        __FILE__, int(__LINE__));
        delete device;
        return E_FAIL;
    }
    // Works on a copy, so the caller's description is left as it was on failure and receives just
    // the id on success.
    VideoOutputDeviceInfo info = *description;
    const double* v = info.viewWindow;
    // An all-zero view window counts as not set and becomes the whole picture.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
        info.viewWindow[2] = info.viewWindow[3] = 1.0;
    // The window comes before the record, so a window that cannot be made leaves no record behind.
    // If the record is refused, DestroyDevice takes the window down again.
    if (FAILED(CreateChildWindow(info, device)) || FAILED(m_records.DoDeviceAction(&info, VMD_ADD))) {
        DestroyDevice(device);
        return E_FAIL;
    }
    m_ready = true;
    m_devices[info.deviceId] = device;
    description->deviceId = info.deviceId;
    // The cache frame follows the record the list keeps.
    if (const VideoOutputDeviceInfo* kept = m_records.Find(info.deviceId))
        RefreshCacheFrame(*kept, device);
    return S_OK;
}

// Frees everything the device owns, then the device itself. Callers still have to drop the map
// entry, which would otherwise point to freed memory.
void CWoxVfWVideoMode::DestroyDevice(Device* device) {
    if (!device)
        return;
    if (device->drawDib)
        DrawDibClose(device->drawDib);
    // The window may already be gone, since Windows destroys child windows together with their
    // parent.
    if (device->window && IsWindow(device->window)) {
        // Unhooked before DestroyWindow: the messages sent during destruction then no longer reach
        // this mode, whose device is being taken apart.
        SetWindowLongPtrA(device->window, GWLP_USERDATA, 0);
        if (device->oldWindowProc)
            SetWindowLongPtrA(device->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(device->oldWindowProc));
        DestroyWindow(device->window);
    }
    Replace(device->cacheFrame, nullptr);
    Replace(device->sourceFrame, nullptr);
    delete device;
}

void CWoxVfWVideoMode::DestroyAllDevices() {
    for (auto& [id, device] : m_devices) {
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        d.deviceId = id;
        m_records.DoDeviceAction(&d, VMD_REMOVE);
        DestroyDevice(device);
    }
    // The entries point to deleted devices by now; they are dropped together after the loop
    // because erasing inside it would invalidate the iteration.
    m_devices.clear();
}

HRESULT CWoxVfWVideoMode::CreateChildWindow(const VideoOutputDeviceInfo& info, Device* device) {
    if (device->window && IsWindow(device->window)) {
        SetWindowLongPtrA(device->window, GWLP_USERDATA, 0);
        DestroyWindow(device->window);
    }
    device->window = nullptr;
    if (!RegisterVideoModeWindowClass())
        return E_FAIL;
    const RECT& r = info.windowRect;
    // As a child window it is placed in the client coordinates of info.window.
    HWND window = CreateWindowExA(0, VIDEO_MODE_WINDOW_CLASS, "", WS_CHILD | WS_VISIBLE, r.left, r.top, Width(r),
                                  Height(r), info.window, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return E_FAIL;
    // The mode pointer is set before the window procedure is exchanged, so DeviceWindowProc finds
    // it from its first message on.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The former procedure is kept for two uses: WindowProc passes messages on to it, and
    // DestroyDevice puts it back.
    device->oldWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DeviceWindowProc)));
    device->window = window;
    return S_OK;
}

// Returns a copy of the active record with a pointer to its device. Changes to the copy take
// effect only through a VMD_UPDATE. The device is null when no record is active or the map has no
// entry for it, so callers test that first.
CWoxVfWVideoMode::DeviceRef CWoxVfWVideoMode::ActiveDevice() {
    DeviceRef ref{};
    const VideoOutputDeviceInfo* active = m_records.Active();
    if (!active)
        return ref;
    const auto it = m_devices.find(active->deviceId);
    if (it == m_devices.end())
        return ref;
    ref.info = *active;
    ref.device = it->second;
    return ref;
}

CWoxVfWVideoMode::Device* CWoxVfWVideoMode::FindByWindow(HWND window) {
    for (auto& [id, device] : m_devices)
        if (device->window == window)
            return device;
    return nullptr;
}

HWND CWoxVfWVideoMode::ActiveDeviceWindow() {
    VideoModeLockHold hold(ModeLock());
    const DeviceRef a = ActiveDevice();
    return a.device ? a.device->window : nullptr;
}

// No reference is added for the caller, and the lock ends on return; a later paint or resize can
// replace the frame.
IWOXVideoFrame* CWoxVfWVideoMode::ActiveCacheFrame() {
    VideoModeLockHold hold(ModeLock());
    const DeviceRef a = ActiveDevice();
    return a.device ? a.device->cacheFrame : nullptr;
}

STDMETHODIMP CWoxVfWVideoMode::DoDeviceAction(VideoOutputDeviceInfo* d, int action) {
    if (action < VMD_ADD || action > VMD_GET_ACTIVE)
        return E_NOTIMPL;
    if (!d)
        return E_POINTER;
    VideoModeLockHold hold(ModeLock());
    // Add, update and remove also concern windows and frames and are handled here; the other
    // actions touch the records alone.
    switch (action) {
    case VMD_ADD:
        return AddDevice(d);
    case VMD_UPDATE: {
        const auto it = m_devices.find(d->deviceId);
        if (it == m_devices.end())
            return E_INVALIDARG;
        // The record list has to accept the change first; if it refuses, window and cache stay as
        // they were.
        const HRESULT hr = m_records.DoDeviceAction(d, VMD_UPDATE);
        if (FAILED(hr))
            return hr;
        Device* device = it->second;
        if (device->window && IsWindow(device->window)) {
            if (GetParent(device->window) != d->window)
                SetParent(device->window, d->window);
            const RECT& r = d->windowRect;
            MoveWindow(device->window, r.left, r.top, Width(r), Height(r), TRUE);
        }
        if (const VideoOutputDeviceInfo* kept = m_records.Find(d->deviceId))
            RefreshCacheFrame(*kept, device);
        return S_OK;
    }
    case VMD_REMOVE: {
        const auto it = m_devices.find(d->deviceId);
        if (it == m_devices.end())
            return E_INVALIDARG;
        const HRESULT hr = m_records.DoDeviceAction(d, VMD_REMOVE);
        // The device goes even when the list reports a failure, which is still returned to the
        // caller.
        DestroyDevice(it->second);
        m_devices.erase(it);
        return hr;
    }
    default:
        return m_records.DoDeviceAction(d, action);
    }
}

// ---- Cache frames ----

double CWoxVfWVideoMode::CacheAspectFor(const VideoOutputDeviceInfo& info) const {
    // -1.0 marks that no aspect is kept. ScaleIntoCache fits the picture only for a positive
    // value, and two such marks compare as equal in RefreshCacheFrame.
    if (!(StoredParams().displayFlags & VMP_FLAG_KEEP_ASPECT))
        return -1.0;
    // An unusable aspect (0, negative, NaN) keeps none: the picture fills the window.
    const double aspect = VideoModeDeviceList::EffectiveAspect(info);
    return std::isfinite(aspect) && aspect > 0 ? aspect : -1.0;
}

// Makes the cache frame match the window's size and aspect. Returns 1 when the present frame still
// fits, S_OK when a new one was made and E_FAIL otherwise. A cache that is really the painter's
// frame is not reused here.
HRESULT CWoxVfWVideoMode::RefreshCacheFrame(const VideoOutputDeviceInfo& info, Device* device) {
    const LONG w = Width(info.windowRect), h = Height(info.windowRect);
    const double aspect = CacheAspectFor(info);
    if (device->cacheFrame && !device->cacheIsSource) {
        const BITMAPINFOHEADER* c = device->cacheFrame->GetBitmapInfo();
        // Compared with the aspect the frame was made with, so that a mode that does not keep
        // the aspect reuses its cache frame too.
        if (c && c->biWidth == w && std::abs(c->biHeight) == h && std::fabs(device->cacheAspect - aspect) < 0.01)
            return 1;
    }
    // A window without area can have no cache frame; PaintVideo tries again when it finds the slot
    // empty.
    if (w <= 0 || h <= 0) {
        Replace(device->cacheFrame, nullptr);
        return E_FAIL;
    }
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return E_FAIL;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{w, h}, aspect, 0);
    IWOXVideoFrame* frame = nullptr;
    const HRESULT made = allocator->AllocVideoFrame(&frame, &request, AVF_REUSABLE, kUnit, __LINE__);
    allocator->Release();
    if (FAILED(made) || !frame)
        return E_FAIL;
    // The old frame is given up only now, so a failed allocation above leaves it in place.
    Replace(device->cacheFrame, nullptr);
    // Takes over the reference that came from the allocator. Going through Replace would add a
    // second one that nobody releases.
    device->cacheFrame = frame;
    device->cacheAspect = aspect;
    device->cacheIsSource = false;
    // Fills the new frame from the last painted one, so an erase before the next paint shows the
    // picture again.
    if (device->sourceFrame)
        ScaleIntoCache(info, device, device->sourceFrame);
    return S_OK;
}

HRESULT CWoxVfWVideoMode::ScaleIntoCache(const VideoOutputDeviceInfo& info, Device* device, IWOXVideoFrame* source) {
    if (!source || !device->cacheFrame)
        return E_POINTER;
    if (!HasBitmap(source) || !HasBitmap(device->cacheFrame))
        return E_FAIL;
    BITMAPINFOHEADER* s = source->GetBitmapInfo();
    const LONG sw = s->biWidth, sh = std::abs(s->biHeight);
    const LONG cw = Width(info.windowRect), ch = Height(info.windowRect);
    const double* v = info.viewWindow;
    // Example: a 24-bit source of 640 by 480 in a window of 640 by 480 with the full view window
    // needs no scaling, so the slot refers to the source itself.
    if (sw == cw && sh == ch && v[2] - v[0] == 1.0 && v[3] - v[1] == 1.0 && s->biBitCount == 24) {
        // Drawn as it is, without a copy.
        Replace(device->cacheFrame, source);
        device->cacheIsSource = true;
        return S_OK;
    }
    if (device->cacheIsSource) {
        // Never stretch into a frame that belongs to its painter.
        Replace(device->cacheFrame, nullptr);
        // The flag must not outlive the borrowed frame, because the refresh below can fail and
        // leave the slot empty.
        device->cacheIsSource = false;
        if (RefreshCacheFrame(info, device) != S_OK || !HasBitmap(device->cacheFrame))
            return E_FAIL;
        // The refresh scales the device's source frame through this same method, so the slot may
        // again hold a painter's frame, which must not be written to.
        if (device->cacheIsSource)
            return S_OK;
    }
    BITMAPINFOHEADER* c = device->cacheFrame->GetBitmapInfo();
    BYTE* cacheBits = device->cacheFrame->GetBits();
    const LONG w = c->biWidth, h = std::abs(c->biHeight);
    RECT target{0, 0, w, h};
    // Fits the picture into the cache: 16:9 in 800 by 600 can cover at most 800 by 450. An empty
    // result keeps the whole cache as target.
    if (device->cacheAspect > 0 && (StoredParams().displayFlags & VMP_FLAG_KEEP_ASPECT)) {
        const RECT inner = FitRectToAspect(FrameAspect(source), w, h);
        if (!IsRectEmpty(&inner))
            target = inner;
    }
    // The stretch writes just the target, so the borders would otherwise show what the cache held
    // before.
    if (Width(target) < w || Height(target) < h)
        ClearBitmap(c, cacheBits, nullptr);
    // Turns the fractions into source pixels: 0.25, 0, 0.75, 1 on a 720 by 576 source gives 180 to
    // 540 across and 0 to 576 down. A very narrow view can round to an empty rectangle, which is
    // refused below.
    RECT from{RoundHalfAway(v[0] * sw), RoundHalfAway(v[1] * sh), RoundHalfAway(v[2] * sw), RoundHalfAway(v[3] * sh)};
    if (IsRectEmpty(&from) || IsRectEmpty(&target))
        return E_FAIL;
    return StretchCopyBitmap(c, cacheBits, &target, s, source->GetBits(), &from) ? S_OK : E_FAIL;
}

// ---- Painting ----

STDMETHODIMP CWoxVfWVideoMode::PaintVideo(IWOXVideoFrame* frame, int flags) {
    VideoModeLockHold hold(ModeLock());
    if (!frame)
        return E_POINTER;
    DeviceRef a = ActiveDevice();
    if (!a.device)
        return E_FAIL;
    Device* device = a.device;
    // Stored before anything can fail, so a cache frame made later can still be filled from it.
    Replace(device->sourceFrame, frame);
    if (!device->cacheFrame) {
        RefreshCacheFrame(a.info, device);
        TraceLog("%s(%ld): Warning: allocate a cache video frame in CWoxVfWVideoMode::PaintVideoFrame\n", __FILE__,
                 int(__LINE__));
        if (!device->cacheFrame)
            return E_FAIL;
    }
    {
        // The braces end the measure right after the scaling; drawing is not part of it.
        VideoModeResizeMeasure measure;
        if (FAILED(ScaleIntoCache(a.info, device, frame)))
            return E_FAIL;
    }
    IWOXVideoFrame* shown = device->cacheFrame;
    // A reference of its own keeps the frame alive until EndSendFrame, even if the device's cache
    // slot is replaced meanwhile.
    shown->AddRef();
    BeginSendFrame(shown, flags);
    const HRESULT hr = Handle_DoPaintVideo(shown, flags);
    EndSendFrame(shown, flags);
    shown->Release();
    return hr;
}

HRESULT CWoxVfWVideoMode::DrawFrame(const VideoOutputDeviceInfo& info, Device* device, HDC dc, IWOXVideoFrame* frame) {
    // A null frame or one without bits also ends here, which the erase handling in WindowProc
    // relies on for its black fallback.
    if (!device->drawDib || !dc || !HasBitmap(frame))
        return E_FAIL;
    BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    // The child window sits at the window rectangle: its own origin is the rectangle's.
    if (!DrawDibDraw(device->drawDib, dc, 0, 0, Width(info.windowRect), Height(info.windowRect), h, frame->GetBits(), 0,
                     0, h->biWidth, std::abs(h->biHeight), 0)) {
        TraceLog("(%s)%ld -  Help me! PaintVideo failed GetLastError returned %ld\n", __FILE__, int(__LINE__),
                 int(GetLastError()));
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWoxVfWVideoMode::Handle_DoPaintVideo(IWOXVideoFrame* frame, int) {
    // PaintVideo already holds this lock when it calls, so the lock must allow nesting on one
    // thread.
    VideoModeLockHold hold(ModeLock());
    DeviceRef a = ActiveDevice();
    if (!a.device || !a.device->window || !IsWindow(a.device->window))
        return E_FAIL;
    HDC dc = GetDC(a.device->window);
    if (!dc)
        return E_FAIL;
    // Waits directly before the drawing, to keep the picture from changing in the middle of a
    // screen refresh.
    if (a.device->drawDib)
        WaitForVerticalBlank(true);
    const HRESULT hr = DrawFrame(a.info, a.device, dc, frame);
    ReleaseDC(a.device->window, dc);
    return hr;
}

// No pixels are converted: the holder just refers to the same frame. Differences in size are dealt
// with by ScaleIntoCache.
HRESULT CWoxVfWVideoMode::ConvertFrame(IWOXVideoFrame** holder, IWOXVideoFrame* frame) {
    if (!holder || !frame)
        return E_POINTER;
    Replace(*holder, frame);
    return S_OK;
}

LRESULT CALLBACK CWoxVfWVideoMode::DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* mode = reinterpret_cast<CWoxVfWVideoMode*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The user data is zero before CreateChildWindow sets it and after DestroyDevice clears it;
    // default handling covers both times.
    if (!mode)
        return DefWindowProcA(window, message, wParam, lParam);
    return mode->WindowProc(window, message, wParam, lParam);
}

LRESULT CWoxVfWVideoMode::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Device* device = FindByWindow(window);
    WNDPROC old = device ? device->oldWindowProc : nullptr;
    const auto next = [&] {
        return old ? CallWindowProcA(old, window, message, wParam, lParam)
                   : DefWindowProcA(window, message, wParam, lParam);
    };
    if (!device)
        return next();
    if (message == WM_ERASEBKGND && wParam) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        VideoModeLockHold hold(ModeLock());
        // The records are keyed by id while a window leads to a device, so the map is searched by
        // value to get the id.
        const auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const auto& e) { return e.second == device; });
        const VideoOutputDeviceInfo* info = it != m_devices.end() ? m_records.Find(it->first) : nullptr;
        if (!info || FAILED(DrawFrame(*info, device, dc, device->cacheFrame))) {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        return next();
    }
    // Covers moves, left and right presses and releases, and the left double click. Messages
    // outside this range, such as the wheel, go to the former procedure.
    if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) {
        HWND parent = GetParent(window);
        if (!parent)
            return next();
        // The casts to short keep the sign: with the mouse captured, a point left of the window
        // arrives as 0xFFFB and means -5.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // The parent expects its own client coordinates: with this window at 10, 20, the point 5,
        // 5 becomes 15, 25.
        MapWindowPoints(window, parent, &p, 1);
        return SendMessageA(parent, message, wParam, MAKELPARAM(p.x, p.y));
    }
    if (message == WM_NCDESTROY) {
        // Destroyed by someone else (its parent went away): the device stays without window.
        const LRESULT r = next();
        device->window = nullptr;
        return r;
    }
    return next();
}

// ---- Parameters and formats ----

HRESULT CWoxVfWVideoMode::ApplyParams(const VideoModeParams* params) {
    if (!params)
        return E_POINTER;
    VideoModeLockHold hold(ModeLock());
    VideoModeParams& stored = MutableStoredParams();
    // Changes are collected in this copy of the active record and written back once at the end.
    DeviceRef a = ActiveDevice();
    bool changed = false;
    const uint32_t m = params->validMask;
    if (m & VMP_OWNER_WINDOW) {
        stored.ownerWindow = params->ownerWindow;
        if (a.device) {
            a.info.window = params->ownerWindow;
            if (a.device->window && IsWindow(a.device->window) && GetParent(a.device->window) != params->ownerWindow)
                SetParent(a.device->window, params->ownerWindow);
            changed = true;
        }
    }
    // The owner window may come from an earlier call or from the step just above, which is why
    // that step runs first.
    if ((m & VMP_WINDOW_RECT) && stored.ownerWindow) {
        const RECT& r = params->windowRect;
        if (Width(r) != Width(stored.windowRect) || Height(r) != Height(stored.windowRect)) {
            stored.windowRect = r;
            if (a.device) {
                a.info.windowRect = r;
                if (a.device->window && IsWindow(a.device->window))
                    MoveWindow(a.device->window, r.left, r.top, Width(r), Height(r), TRUE);
            }
            changed = true;
        }
    }
    if (m & VMP_ASPECT_RATIO) {
        const bool keepNow = (stored.displayFlags & VMP_FLAG_KEEP_ASPECT) != 0;
        // Without the display flags bit in the mask, the present setting counts as the wanted one.
        const bool keepNew = (m & VMP_DISPLAY_FLAGS) ? (params->displayFlags & VMP_FLAG_KEEP_ASPECT) != 0 : keepNow;
        if (params->aspectRatio != stored.aspectRatio || keepNow != keepNew) {
            stored.aspectRatio = params->aspectRatio;
            if (m & VMP_DISPLAY_FLAGS)
                stored.displayFlags = params->displayFlags;
            if (a.device)
                a.info.aspectRatio = params->aspectRatio;
            changed = true;
        }
    }
    if (changed && a.device) {
        m_records.DoDeviceAction(&a.info, VMD_UPDATE);
        if (const VideoOutputDeviceInfo* kept = m_records.Find(a.info.deviceId))
            RefreshCacheFrame(*kept, a.device);
    }
    return S_OK;
}

STDMETHODIMP CWoxVfWVideoMode::GetFrameFormat(VideoFrameRequest* format) {
    if (!format)
        return E_POINTER;
    VideoModeLockHold hold(ModeLock());
    const DeviceRef a = ActiveDevice();
    if (!a.device)
        return E_FAIL;
    // Frames are asked for in the size of the source rectangle, not of the window; the fit to the
    // window happens when they are painted.
    const SIZE size{Width(a.info.sourceRect), Height(a.info.sourceRect)};
    InitVideoFrameRequest(format, MEDIASUBTYPE_RGB24, size, a.info.aspectRatio, size.cx);
    return S_OK;
}

STDMETHODIMP CWoxVfWVideoMode::PrepareFrameFormat(const VideoFrameRequest* format, int flags) {
    if (!format)
        return E_POINTER;
    if (!IsVideoFrameRequestValid(format))
        return E_INVALIDARG;
    VideoModeLockHold hold(ModeLock());
    DeviceRef a = ActiveDevice();
    VideoModeParams& stored = MutableStoredParams();
    // The checks below work on the stored parameters, so these first take over the active record's
    // values.
    if (a.device) {
        stored.visibleRect = stored.frameRect = a.info.sourceRect;
        stored.windowRect = a.info.windowRect;
        stored.aspectRatio = a.info.aspectRatio;
        stored.ownerWindow = a.info.window;
    }
    const double aspect = VideoFrameRequestAspect(*format);
    const bool sizeOk = SUCCEEDED(CheckBitmapSize(&stored, *format));
    const bool aspectOk = SUCCEEDED(CheckAspect(&stored, aspect));
    // S_OK means the format already fits, 1 that the parameters were changed for it, and E_FAIL
    // that it does not fit and bit 1 did not permit a change, or that the change failed.
    if (sizeOk && aspectOk) {
        if (a.device)
            RefreshCacheFrame(a.info, a.device);
        return S_OK;
    }
    if (!(flags & 1))
        return E_FAIL;
    if (!aspectOk) {
        VideoModeParams p{};
        p.cbSize = sizeof p;
        // With just this bit in the mask, the other, zeroed fields of p are not taken as values.
        p.validMask = VMP_ASPECT_RATIO;
        p.aspectRatio = aspect;
        SetParams(&p);
        return 1;
    }
    if (FAILED(AdaptParamsToFrame(*format, &stored)))
        return E_FAIL;
    if (a.device) {
        a.info.sourceRect = stored.frameRect;
        a.info.aspectRatio = stored.aspectRatio;
        m_records.DoDeviceAction(&a.info, VMD_UPDATE);
        if (const VideoOutputDeviceInfo* kept = m_records.Find(a.info.deviceId))
            RefreshCacheFrame(*kept, a.device);
    }
    return 1;
}
