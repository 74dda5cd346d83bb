/*
 * Holds what the display modes share: the reference count, the lock, the stored parameters and the
 * settings fed from them. Create and SetParams both store through StoreParams, which takes over
 * only the fields named in the caller's validMask, and then pass the deinterlacing and display
 * flags on to the settings. GetParams answers from the same store, but prefers the active output
 * device for window, frame and aspect. The free functions at the end compare a frame format with a
 * mode's parameters, or adapt the parameters to it.
 */
#include "preview/VideoModeBase.h"

#include <cmath>
#include <cstring>

namespace {

const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID kYv12 = {0x32315659, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

LONG RectWidth(const RECT& r) {
    return r.right - r.left;
}
LONG RectHeight(const RECT& r) {
    return r.bottom - r.top;
}

// A stored pitch of 0 stands for a pitch equal to the frame rectangle's width.
int32_t ModePitch(const VideoModeParams& p) {
    return p.pitch != 0 ? p.pitch : RectWidth(p.frameRect);
}

} // namespace

CWoxVideoModeBase::CWoxVideoModeBase() {
    InitVideoModeParams(&m_params, false);
}

CWoxVideoModeBase::~CWoxVideoModeBase() {
    if (m_lock)
        m_lock->Release();
}

STDMETHODIMP CWoxVideoModeBase::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode)) {
        *object = static_cast<IWoxVideoMode*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWoxVideoModeBase::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

// Close runs before the delete, while the derived object is still whole, so a derived override is
// the one called. From the destructor the call would no longer reach it.
STDMETHODIMP_(ULONG) CWoxVideoModeBase::Release() {
    const LONG left = --m_refs;
    if (left == 0) {
        Close(31);
        delete this;
    }
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

STDMETHODIMP CWoxVideoModeBase::Create(VideoModeParams* params, int, IWoxVideoModeLock* lock) {
    IWoxVideoModeLock* keep = lock;
    // The new lock is referenced before the old one is released, so passing the lock already held
    // does not destroy it. Without a lock from the caller the mode makes its own.
    if (keep)
        keep->AddRef();
    else {
        auto* own = new CWoxVideoModeLock;
        own->AddRef();
        keep = own;
    }
    if (m_lock)
        m_lock->Release();
    m_lock = keep;
    const HRESULT hr = StoreParams(params);
    if (FAILED(hr))
        return hr;
    // Load needs the mode type and settings kind just stored, so it follows StoreParams. The
    // parameters are put on top afterwards and so have the last word over the loaded values.
    m_settings.Load(m_params.ModeType, m_params.SettingsKind, true);
    TakeOverSettings();
    return hr;
}

void CWoxVideoModeBase::TakeOverSettings() {
    m_settings.SetDeinterlaceMode(m_params.deinterlaceMode);
    // The value 128 goes with "no deinterlacing mode" in StoreParams; in that case the flags in
    // the settings are left as they are.
    if (m_params.interlaceFlags != 128)
        m_settings.SetDeinterlaceFlags(static_cast<int>(m_params.interlaceFlags));
    m_settings.SetPropertyFlags(static_cast<int>(m_params.displayFlags));
}

STDMETHODIMP CWoxVideoModeBase::Close(int) {
    return S_OK;
}
STDMETHODIMP CWoxVideoModeBase::Notify(int) {
    return E_NOTIMPL;
}
STDMETHODIMP CWoxVideoModeBase::GetCapabilities(VideoModeCaps*) {
    return E_NOTIMPL;
}
STDMETHODIMP CWoxVideoModeBase::GetDeinterlaceModeName(const GUID*, char*, int) {
    return E_NOTIMPL;
}

// The caller must set cbSize to exactly the structure's size before any call that passes through
// here; a zeroed structure is refused with E_UNEXPECTED.
HRESULT CWoxVideoModeBase::CheckParams(const VideoModeParams* params) {
    if (!params)
        return E_POINTER;
    return params->cbSize == sizeof(VideoModeParams) ? S_OK : E_UNEXPECTED;
}

HRESULT CWoxVideoModeBase::GetDefaultParams(VideoModeParams* params) {
    if (!params)
        return E_POINTER;
    InitVideoModeParams(params, false);
    params->interlaceFlags = 129;
    return S_OK;
}

// Accepts everything, so without an override SetParams simply stores. An override can refuse a
// change by returning a failure.
HRESULT CWoxVideoModeBase::ApplyParams(const VideoModeParams*) {
    return S_OK;
}

HRESULT CWoxVideoModeBase::StoreParams(const VideoModeParams* params) {
    const HRESULT hr = CheckParams(params);
    if (FAILED(hr))
        return hr;
    const uint32_t m = params->validMask;
    VideoModeParams& s = m_params;
    // The mode is handled before the flags because the flags depend on it: a null mode forces 128,
    // even if the same call asks for 129. Switching to a real mode without giving flags keeps the
    // earlier value.
    if (m & VMP_DEINTERLACE_MODE) {
        s.deinterlaceMode = params->deinterlaceMode;
        if (IsEqualGUID(s.deinterlaceMode, GUID_NULL))
            s.interlaceFlags = 128;
    }
    if (m & VMP_INTERLACE_FLAGS)
        s.interlaceFlags = IsEqualGUID(s.deinterlaceMode, GUID_NULL) ? 128u : params->interlaceFlags;
    if (m & VMP_WINDOW_RECT)
        s.windowRect = params->windowRect;
    if (m & VMP_VISIBLE_RECT)
        s.visibleRect = params->visibleRect;
    if (m & VMP_FRAME_RECT)
        s.frameRect = params->frameRect;
    if (m & VMP_COLOUR_FORMAT)
        s.colourFormat = params->colourFormat;
    if (m & VMP_ASPECT_RATIO)
        s.aspectRatio = params->aspectRatio;
    if (m & VMP_OWNER_WINDOW)
        s.ownerWindow = params->ownerWindow;
    if (m & VMP_DISPLAY_FLAGS)
        s.displayFlags = params->displayFlags;
    if (m & VMP_FRAME_RATE)
        s.frameRate = params->frameRate;
    if (m & VMP_MODE_TYPE)
        s.ModeType = params->ModeType;
    if (m & VMP_OUTPUT_KIND)
        s.OutputKind = params->OutputKind;
    if (m & VMP_RESERVED_A)
        s.reservedA = params->reservedA;
    if (m & VMP_RESERVED_B)
        s.reservedB = params->reservedB;
    if (m & VMP_SETTINGS_KIND)
        s.SettingsKind = params->SettingsKind;
    s.cbSize = sizeof s;
    // The caller's mask chose what to copy; the store itself always counts as complete.
    s.validMask = VMP_ALL;
    return S_OK;
}

STDMETHODIMP CWoxVideoModeBase::GetParams(VideoModeParams* params) {
    const HRESULT hr = CheckParams(params);
    if (FAILED(hr))
        return hr;
    const uint32_t asked = params->validMask;
    const VideoModeParams& s = m_params;
    bool fromDevice = false;
    if (asked & (VMP_WINDOW_RECT | VMP_FRAME_RECT | VMP_ASPECT_RATIO | VMP_OWNER_WINDOW)) {
        IWoxVideoModeOutputDevice* device = nullptr;
        // QueryInterface is virtual, so a derived mode that is also an output device is found
        // here, while the base alone answers E_NOINTERFACE. The reference gained is given back
        // below.
        if (SUCCEEDED(QueryInterface(IID_IWoxVideoModeOutputDevice, reinterpret_cast<void**>(&device))) &&
            device) {
            VideoOutputDeviceInfo d{};
            d.cbSize = sizeof d;
            if (SUCCEEDED(device->DoDeviceAction(&d, VMD_GET_ACTIVE))) {
                VideoModeDeviceToParams(&d, params);
                fromDevice = true;
            }
            device->Release();
        }
    }
    // Fallback for the four fields a device could have supplied, used when there is no device
    // interface or no active device.
    if (!fromDevice) {
        if (asked & VMP_WINDOW_RECT)
            params->windowRect = s.windowRect;
        if (asked & VMP_FRAME_RECT)
            params->frameRect = s.frameRect;
        if (asked & VMP_ASPECT_RATIO)
            params->aspectRatio = s.aspectRatio;
        if (asked & VMP_OWNER_WINDOW)
            params->ownerWindow = s.ownerWindow;
    }
    if (asked & VMP_DEINTERLACE_MODE)
        params->deinterlaceMode = s.deinterlaceMode;
    if (asked & VMP_MODE_TYPE)
        params->ModeType = s.ModeType;
    if (asked & VMP_SETTINGS_KIND)
        params->SettingsKind = s.SettingsKind;
    if (asked & VMP_VISIBLE_RECT)
        params->visibleRect = s.visibleRect;
    if (asked & VMP_PITCH)
        params->pitch = ModePitch(s);
    if (asked & VMP_COLOUR_FORMAT)
        params->colourFormat = s.colourFormat;
    if (asked & VMP_OUTPUT_KIND)
        params->OutputKind = s.OutputKind;
    if (asked & VMP_INTERLACE_FLAGS)
        params->interlaceFlags = s.interlaceFlags;
    if (asked & VMP_FRAME_RATE)
        params->frameRate = s.frameRate;
    if (asked & VMP_DISPLAY_FLAGS)
        params->displayFlags = s.displayFlags;
    if (asked & VMP_RESERVED_A)
        params->reservedA = s.reservedA;
    if (asked & VMP_RESERVED_B)
        params->reservedB = s.reservedB;
    return S_OK;
}

STDMETHODIMP CWoxVideoModeBase::SetParams(VideoModeParams* params) {
    HRESULT hr = CheckParams(params);
    if (FAILED(hr))
        return hr;
    // Applying comes first, so a refused change leaves the stored parameters untouched. The result
    // of ApplyParams is also what the caller gets at the end, including a success code other than
    // S_OK.
    hr = ApplyParams(params);
    if (FAILED(hr))
        return hr;
    const HRESULT stored = StoreParams(params);
    if (FAILED(stored))
        return stored;
    if (m_settings.IsSet())
        TakeOverSettings();
    return hr;
}

// An explicit ratio wins: 16 and 9 give about 1.78 whatever the pixel size. Without one, 720 x 576
// gives 1.25, and a height of 0 gives 0.0 instead of a division by zero.
double VideoFrameRequestAspect(const VideoFrameRequest& f) {
    if (f.aspectNumerator != 0 && f.aspectDenominator != 0)
        return double(f.aspectNumerator) / double(f.aspectDenominator);
    return f.height > 0 ? double(f.width) / double(f.height) : 0.0;
}

// Has three outcomes: S_OK for equal subtypes, 1 for an RGB24 frame in a YUY2 or YV12 mode, and
// E_FAIL otherwise. As 1 is a success code, FAILED lets it pass, and callers that care must
// compare with it.
HRESULT CheckVideoModeSubtypes(const VideoFrameRequest& format, const GUID& modeSubtype) {
    if (IsEqualGUID(format.subtype, kRgb24) &&
        (IsEqualGUID(modeSubtype, MEDIASUBTYPE_VideoModeYUY2) || IsEqualGUID(modeSubtype, kYv12)))
        return 1;
    return IsEqualGUID(format.subtype, modeSubtype) ? S_OK : E_FAIL;
}

HRESULT CheckVideoModeAspect(const VideoModeParams* params, double aspect) {
    if (!params)
        return E_POINTER;
    // The aspect matters only while it is to be kept. Then 1.78 against 1.775 passes, but 1.33
    // against 1.25 does not.
    if (!(params->displayFlags & VMP_FLAG_KEEP_ASPECT))
        return S_OK;
    // Written so that a NaN aspect is refused.
    return std::fabs(params->aspectRatio - aspect) < 0.01 ? S_OK : E_FAIL;
}

HRESULT CheckVideoModeBitmapSize(const VideoModeParams* params, const VideoFrameRequest& format) {
    if (!params)
        return E_POINTER;
    const HRESULT kind = CheckVideoModeSubtypes(format, params->colourFormat);
    if (FAILED(kind))
        return E_FAIL;
    // With differing subtypes the buffer widths are not comparable, so the picture width is
    // checked; with equal subtypes the frame's buffer width must match the mode's pitch.
    if (kind == 1) {
        if (format.width != RectWidth(params->frameRect))
            return E_FAIL;
    } else if (ModePitch(*params) != VideoFrameRequestBufferWidth(format)) {
        return E_FAIL;
    }
    return format.height == RectHeight(params->frameRect) ? S_OK : E_FAIL;
}

HRESULT AdaptVideoModeParamsToFrame(const VideoFrameRequest& format, VideoModeParams* params) {
    if (!params)
        return E_POINTER;
    const HRESULT kind = CheckVideoModeSubtypes(format, params->colourFormat);
    if (FAILED(kind))
        return kind;
    const LONG w = format.width, h = format.height;
    const RECT& vis = params->visibleRect;
    // Equal rectangles mean that nothing is cropped, so both simply become the whole new frame.
    if (std::memcmp(&params->visibleRect, &params->frameRect, sizeof(RECT)) == 0) {
        params->frameRect = params->visibleRect = RECT{0, 0, w, h};
    } else {
        // Keeps the crop in proportion and centres it. A frame 800 wide with 640 visible has a
        // zoom of 1.25; a new width of 1000 then shows 800, with a margin of 100 on each side, so
        // the visible part runs from 100 to 900.
        const double zx = RectWidth(vis) != 0 ? double(RectWidth(params->frameRect)) / RectWidth(vis) : 1.0;
        const double zy =
            RectHeight(vis) != 0 ? double(RectHeight(params->frameRect)) / RectHeight(vis) : 1.0;
        // A zero zoom (an empty frame rectangle) counts as none.
        const LONG x = zx != 0 ? static_cast<LONG>((w - w / zx) / 2) : 0;
        const LONG y = zy != 0 ? static_cast<LONG>((h - h / zy) / 2) : 0;
        // Both margins must be worked out before this point, since vis refers to the rectangle
        // being overwritten.
        params->frameRect = RECT{0, 0, w, h};
        params->visibleRect = RECT{x, y, w - x, h - y};
    }
    params->aspectRatio = VideoFrameRequestAspect(format);
    params->pitch = VideoFrameRequestBufferWidth(format);
    // Passes on 1 for a frame of another subtype, so the caller can tell it from an exact match.
    return kind;
}
