// "RegModule/Wox3d_HardwareMixer.dll": the hardware mixer, the display mode of type 6. It shows
// RGB24 frames in child windows of its own, one per output device: each frame is scaled into the
// device's picture of the window's size (linear, pixel centres on pixel centres, with black bars
// when the aspect is kept) and drawn with DrawDib; the picture also repaints an uncovered window.
// A frame of the window's size is drawn as it is. Frames committed to the queue wait there under
// their numbers until shown. It composes nothing on the graphics card (no GPU composition
// interface), so the program keeps mixing frames on the processor.
#include "video/VideoModeInterfaces.h"

#include "frames/MediaSubtypes.h"

#include <com/classfactory.h>
#include <imaging/RuviIpl.h>
#include <objbase.h>
#include <vfw.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

// Exports an entry point under its plain C name, visible even when the module hides its other
// symbols.
#define MIXER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// {24AA2E6D-D377-40E9-9DC1-FA1867890034}
const GUID kMixerClass = {0x24AA2E6D, 0xD377, 0x40E9, {0x9D, 0xC1, 0xFA, 0x18, 0x67, 0x89, 0x00, 0x34}};
const char kWindowClass[] = "Wox3dMixerVideo";
// Queue depths in frames: SetQueueCapacity falls back to the first for zero or less and cuts
// larger wishes to the second.
constexpr int kDefaultQueue = 4, kLargestQueue = 16;
// Posted to a device window whose move was asked on another thread: it places itself.
constexpr UINT kPlaceWindowMessage = WM_APP + 0x3D1;

// Zero or negative for an empty or inverted rectangle; Compose and DrawInto test for that before
// they use the size.
LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain cast would
// truncate towards zero.
LONG RoundHalfAway(double v) {
    return static_cast<LONG>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Puts a frame into a slot that owns one reference. The new frame gains its reference before the
// old one loses its own, so handing in the frame already in the slot cannot free it. A null frame
// just empties the slot.
void Replace(IWOXVideoFrame*& slot, IWOXVideoFrame* frame) {
    if (frame)
        frame->AddRef();
    if (slot)
        slot->Release();
    slot = frame;
}

// The gate for frames entering the mixer: PaintVideo and CommitFrame both ask it, so Compose and
// FrameAspect can read the header unchecked and divide by the height. A negative height, meaning
// top-down rows, is accepted.
bool IsRgb24(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    return h && frame->GetBits() && h->biCompression == BI_RGB && h->biBitCount == 24 && h->biWidth > 0 &&
           h->biHeight != 0;
}

// The frame's own ratio wins if it is a positive finite number; otherwise pixels are taken as
// square, so 720 x 576 gives 1.25.
double FrameAspect(IWOXVideoFrame* frame) {
    const double a = frame->GetAspectRatio();
    if (a > 0 && std::isfinite(a))
        return a;
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    return double(h->biWidth) / std::abs(h->biHeight);
}

// The largest rectangle of the aspect inside width x height, centred (sides truncated).
RECT FitInside(double aspect, LONG width, LONG height) {
    // Without a usable ratio or area the whole rectangle comes back, so nothing below divides by
    // zero. Written as !(aspect > 0), the test also catches NaN.
    if (!(aspect > 0) || !std::isfinite(aspect) || width <= 0 || height <= 0)
        return RECT{0, 0, width, height};
    // Only one side shrinks. In 640 x 480, a ratio of 2.0 keeps the width and gives h = 320, top =
    // 80, so {0, 80, 640, 400}; a ratio of 1.0 keeps the height and gives w = 480, so {80, 0, 560,
    // 480}.
    LONG w = width, h = height;
    if (double(width) / height > aspect)
        w = std::min<LONG>(width, static_cast<LONG>(height * aspect));
    else
        h = std::min<LONG>(height, static_cast<LONG>(width / aspect));
    const LONG left = (width - w) / 2, top = (height - h) / 2;
    return RECT{left, top, left + w, top + h};
}

// An image header over bottom-up RGB24 rows with a region of interest in top-down coordinates.
IplImage* Wrap(const BITMAPINFOHEADER& h, const BYTE* bits, const RECT& roi) {
    const int height = std::abs(h.biHeight);
    IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                           h.biHeight > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL, IPL_ALIGN_DWORD,
                                           int(h.biWidth), height);
    if (!image)
        return nullptr;
    // The pixels are borrowed, not copied: they must outlive the header, and Unwrap has to detach
    // them again. The const is cast away only because the IPL field is not const; Compose reads
    // from the input image and writes to the picture.
    image->imageData = reinterpret_cast<char*>(const_cast<BYTE*>(bits));
    // In a bottom-up image rows count from the bottom, so the region's lower edge becomes its
    // start: with 480 rows, a region from 0 to 100 starts at row 380. Top-down images take the top
    // as it is.
    const int y = h.biHeight > 0 ? int(height - roi.bottom) : int(roi.top);
    image->roi = iplCreateROI(0, int(roi.left), y, int(Width(roi)), int(Height(roi)));
    return image;
}

// Takes apart what Wrap made and accepts null. The pixel pointer is cleared and only the header is
// deallocated, since the bits belong to the frame or to the device's picture.
void Unwrap(IplImage* image) {
    if (!image)
        return;
    iplDeleteROI(image->roi);
    image->roi = nullptr;
    image->imageData = nullptr;
    iplDeallocate(image, IPL_IMAGE_HEADER);
}

// Holds the mode lock for a scope.
class LockHold {
public:
    // Keeps its own reference and pointer, so the scope unlocks the same object it locked even if
    // Create puts another lock into the mixer meanwhile. A null lock, as before Create, makes the
    // hold do nothing.
    explicit LockHold(IWoxVideoModeLock* lock) : m_lock(lock) {
        if (m_lock) {
            m_lock->AddRef();
            m_lock->Lock();
        }
    }
    ~LockHold() {
        if (m_lock) {
            // Unlock comes before Release because this may be the last reference, and the lock
            // must still exist when it is unlocked.
            m_lock->Unlock();
            m_lock->Release();
        }
    }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    IWoxVideoModeLock* m_lock;
};

// A mode lock of the mixer's own when the owner gives none: a recursive mutex.
class OwnLock final : public IWoxVideoModeLock {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoModeLock)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = --m_refs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP Lock() override {
        m_mutex.lock();
        return S_OK;
    }
    STDMETHODIMP Unlock() override {
        m_mutex.unlock();
        return S_OK;
    }

private:
    ~OwnLock() = default;
    // Starts at zero, unlike the mixer's count: Create adds the first reference, the same way it
    // does for a lock handed in by the owner.
    std::atomic<LONG> m_refs{0};
    // Recursive because the mixer locks again on the same thread: Close calls ResetFrameQueue
    // while holding it, and moving a window under the lock sends messages that come back through
    // OnMessage.
    std::recursive_mutex m_mutex;
};

class CWox3dHardwareMixer final : public IWoxVideoMode,
                                  public IWoxPlaybackVideoMode,
                                  public IWoxVideoModeOutputDevice,
                                  public IWoxHardwareVideoMixer,
                                  public IWoxVideoModeListenerRegistration {
public:
    // These defaults stand for each field the owner leaves out of its mask in Create; the rest is
    // zero.
    CWox3dHardwareMixer() {
        std::memset(&m_params, 0, sizeof m_params);
        m_params.cbSize = sizeof m_params;
        m_params.validMask = VMP_ALL;
        m_params.ModeType = VIDEO_MODE_D3D_DRAW;
        m_params.OutputKind = VM_OUTPUT_PLAYBACK;
        m_params.SettingsKind = VM_SETTINGS_PLAYBACK;
        m_params.colourFormat = MEDIASUBTYPE_RGB24;
        m_params.aspectRatio = 4.0 / 3.0;
        m_params.interlaceFlags = 128;
    }

    // ---- IUnknown ----
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Each interface is a separate base with its own pointer, hence the casts. IUnknown is
        // answered through IWoxVideoMode every time, so that comparing IUnknown pointers
        // identifies the object, as COM requires.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode))
            *object = static_cast<IWoxVideoMode*>(this);
        else if (IsEqualGUID(riid, IID_IWoxPlaybackVideoMode))
            *object = static_cast<IWoxPlaybackVideoMode*>(this);
        else if (IsEqualGUID(riid, IID_IWoxVideoModeOutputDevice))
            *object = static_cast<IWoxVideoModeOutputDevice*>(this);
        else if (IsEqualGUID(riid, IID_IWoxHardwareVideoMixer))
            *object = static_cast<IWoxHardwareVideoMixer*>(this);
        else if (IsEqualGUID(riid, IID_IWoxVideoModeListenerRegistration))
            *object = static_cast<IWoxVideoModeListenerRegistration*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = --m_refs;
        if (left == 0) {
            // All five part bits: devices, queue and listener go while the lock still exists. The
            // lock's reference is given up only after that, and the object is deleted last, as its
            // destructor releases nothing.
            Close(31);
            if (m_lock)
                m_lock->Release();
            delete this;
        }
        return static_cast<ULONG>(left < 0 ? 0 : left);
    }

    // ---- IWoxVideoMode ----
    STDMETHODIMP Create(VideoModeParams* params, int, IWoxVideoModeLock* lock) override {
        if (!params)
            return E_POINTER;
        if (params->cbSize != sizeof(VideoModeParams))
            return E_UNEXPECTED;
        // The mode type and the output kind must be marked as valid, though the type itself is not
        // kept: Store writes the mixer's own.
        if ((params->validMask & (VMP_MODE_TYPE | VMP_OUTPUT_KIND)) != (VMP_MODE_TYPE | VMP_OUTPUT_KIND))
            return E_FAIL;
        // The new lock is referenced before the old one is released, so a second Create with the
        // same lock does not destroy it in between.
        IWoxVideoModeLock* keep = lock ? lock : new OwnLock;
        keep->AddRef();
        if (m_lock)
            m_lock->Release();
        m_lock = keep;
        LockHold hold(m_lock);
        Store(*params);
        m_params.colourFormat = MEDIASUBTYPE_RGB24;
        // The first device is built from the merged parameters, so fields missing from the mask
        // come from the constructor's defaults. Without an owner window the device is still added,
        // just with no window; UpdateDevice makes one when an owner arrives.
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        // The view window is left, top, right, bottom as fractions of the frame; 0, 0, 1, 1 is the
        // whole frame.
        d.viewWindow[2] = d.viewWindow[3] = 1.0;
        d.window = m_params.ownerWindow;
        d.windowRect = m_params.windowRect;
        d.sourceRect = m_params.frameRect;
        d.aspectRatio = m_params.aspectRatio;
        d.primary = 1;
        const HRESULT hr = AddDevice(&d);
        if (FAILED(hr))
            return hr;
        // Set only once a device exists; QueryCapability and GetQueueStatus report failure until
        // then.
        m_created = true;
        return S_OK;
    }
    STDMETHODIMP Close(int partsMask) override {
        LockHold hold(m_lock);
        // Bit 8 takes the devices and their windows. The queue and the listener go only when all
        // five low bits are set, so Close(8) leaves waiting frames in place while Close(31) clears
        // everything.
        if (partsMask & 8) {
            for (Device* device : m_devices)
                DestroyDevice(device);
            m_devices.clear();
            m_created = false;
        }
        if ((partsMask & 31) == 31) {
            ResetFrameQueue();
            if (m_listener)
                m_listener->Release();
            m_listener = nullptr;
        }
        return S_OK;
    }
    // Bit 1 asks for a repaint: the active device's last picture is drawn again without being
    // composed anew. Other flags alone are not handled.
    STDMETHODIMP Notify(int flags) override {
        if (!(flags & 1))
            return E_NOTIMPL;
        LockHold hold(m_lock);
        Device* device = ActiveDevice();
        return device ? DrawDevice(device) : E_FAIL;
    }
    STDMETHODIMP GetCapabilities(VideoModeCaps* caps) override {
        if (!caps)
            return E_POINTER;
        if (caps->cbSize != sizeof(VideoModeCaps))
            return E_UNEXPECTED;
        // Stays a failure unless at least one requested item could be answered.
        HRESULT hr = E_FAIL;
        if (caps->request & VMC_REQUEST_CAPS) {
            caps->caps = 0x1C;
            hr = S_OK;
        }
        // Works in two calls: with a null list the caller learns the count, 1, then passes a list
        // with room for at least one entry. A list with a count of 0 is left untouched.
        if (caps->request & VMC_REQUEST_COLOUR_FORMATS) {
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
    STDMETHODIMP GetParams(VideoModeParams* params) override {
        if (!params)
            return E_POINTER;
        if (params->cbSize != sizeof(VideoModeParams))
            return E_UNEXPECTED;
        LockHold hold(m_lock);
        const uint32_t asked = params->validMask;
        VideoModeParams s = m_params;
        // The active device's window, rectangles and ratio take precedence over the stored ones,
        // because DoDeviceAction can change a device without touching m_params.
        if (const Device* device = ActiveDevice()) {
            s.ownerWindow = device->info.window;
            s.windowRect = device->info.windowRect;
            s.frameRect = device->info.sourceRect;
            s.aspectRatio = device->info.aspectRatio;
        }
        const uint32_t mask = params->validMask;
        const uint32_t size = params->cbSize;
        // Starts from the caller's record, so fields that were not asked for keep the caller's
        // values.
        VideoModeParams out = *params;
        if (asked & VMP_DEINTERLACE_MODE)
            out.deinterlaceMode = s.deinterlaceMode;
        // A pitch that was never set is reported as the frame's width in pixels: a frame rectangle
        // from 0 to 720 gives 720.
        if (asked & VMP_PITCH)
            out.pitch = s.pitch != 0 ? s.pitch : Width(s.frameRect);
        if (asked & VMP_WINDOW_RECT)
            out.windowRect = s.windowRect;
        if (asked & VMP_VISIBLE_RECT)
            out.visibleRect = s.visibleRect;
        if (asked & VMP_FRAME_RECT)
            out.frameRect = s.frameRect;
        if (asked & VMP_COLOUR_FORMAT)
            out.colourFormat = s.colourFormat;
        if (asked & VMP_ASPECT_RATIO)
            out.aspectRatio = s.aspectRatio;
        if (asked & VMP_OWNER_WINDOW)
            out.ownerWindow = s.ownerWindow;
        if (asked & VMP_MODE_TYPE)
            out.ModeType = s.ModeType;
        if (asked & VMP_OUTPUT_KIND)
            out.OutputKind = s.OutputKind;
        if (asked & VMP_INTERLACE_FLAGS)
            out.interlaceFlags = s.interlaceFlags;
        if (asked & VMP_FRAME_RATE)
            out.frameRate = s.frameRate;
        if (asked & VMP_DISPLAY_FLAGS)
            out.displayFlags = s.displayFlags;
        if (asked & VMP_SETTINGS_KIND)
            out.SettingsKind = s.SettingsKind;
        out.validMask = mask;
        out.cbSize = size;
        *params = out;
        return S_OK;
    }
    STDMETHODIMP SetParams(VideoModeParams* params) override {
        if (!params)
            return E_POINTER;
        if (params->cbSize != sizeof(VideoModeParams))
            return E_UNEXPECTED;
        LockHold hold(m_lock);
        // The mode's own parameters take the change even when there is no device to pass it on to,
        // and that case counts as success.
        Store(*params);
        Device* device = ActiveDevice();
        if (!device)
            return S_OK;
        const uint32_t m = params->validMask;
        // UpdateDevice replaces the whole record, so it gets a copy of the current one with just
        // the marked fields changed; the view window and the primary mark survive this way.
        VideoOutputDeviceInfo d = device->info;
        if (m & VMP_OWNER_WINDOW)
            d.window = params->ownerWindow;
        if (m & VMP_WINDOW_RECT)
            d.windowRect = params->windowRect;
        if (m & VMP_FRAME_RECT)
            d.sourceRect = params->frameRect;
        if (m & VMP_ASPECT_RATIO)
            d.aspectRatio = params->aspectRatio;
        UpdateDevice(device, d);
        return S_OK;
    }
    STDMETHODIMP GetDeinterlaceModeName(const GUID*, char*, int) override { return E_NOTIMPL; }

    // ---- IWoxPlaybackVideoMode ----
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int) override {
        if (!frame)
            return E_POINTER;
        if (!IsRgb24(frame))
            return E_FAIL; // the mixer shows RGB24 frames only
        LockHold hold(m_lock);
        Device* device = ActiveDevice();
        if (!device)
            return E_FAIL;
        // The device keeps the frame after the call, so a later resize can compose it again and an
        // uncovered window can be repainted from it.
        Replace(device->source, frame);
        if (FAILED(Compose(device)))
            return E_FAIL;
        return DrawDevice(device);
    }
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override {
        if (!format)
            return E_POINTER;
        LockHold hold(m_lock);
        const Device* device = ActiveDevice();
        if (!device)
            return E_FAIL;
        // Clearing first leaves both aspect fields at zero when the ratio is unusable, which
        // PrepareFrameFormat in turn reads as "keep the present ratio".
        std::memset(format, 0, sizeof *format);
        format->size = sizeof *format;
        format->subtype = MEDIASUBTYPE_RGB24;
        format->width = Width(device->info.sourceRect);
        format->height = Height(device->info.sourceRect);
        format->rect = RECT{0, 0, format->width, format->height};
        const double aspect = device->info.aspectRatio;
        if (aspect > 0 && std::isfinite(aspect)) {
            // The ratio becomes a fraction over 10000: 4/3 is reported as 13333/10000.
            format->aspectNumerator = static_cast<uint32_t>(std::lround(aspect * 10000));
            format->aspectDenominator = 10000;
        }
        return S_OK;
    }
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest* format, int) override {
        if (!format)
            return E_POINTER;
        if (format->width <= 0 || format->height <= 0)
            return E_INVALIDARG;
        if (!IsEqualGUID(format->subtype, MEDIASUBTYPE_RGB24))
            return E_FAIL;
        LockHold hold(m_lock);
        Device* device = ActiveDevice();
        if (!device)
            return E_FAIL;
        // The announced size and ratio are recorded for GetFrameFormat and GetParams. Scaling does
        // not depend on them: Compose takes the size from each frame's header and the ratio from
        // FrameAspect.
        VideoOutputDeviceInfo d = device->info;
        d.sourceRect = RECT{0, 0, format->width, format->height};
        if (format->aspectNumerator && format->aspectDenominator)
            d.aspectRatio = double(format->aspectNumerator) / format->aspectDenominator;
        UpdateDevice(device, d);
        m_params.frameRect = m_params.visibleRect = d.sourceRect;
        return S_OK;
    }
    // Every frame is drawn as it comes, while playback runs too.
    STDMETHODIMP SetHandlerEnabled(int) override { return S_OK; }

    // ---- IWoxVideoModeOutputDevice ----
    STDMETHODIMP DoDeviceAction(VideoOutputDeviceInfo* d, int action) override {
        // An unknown action is refused before the record is looked at, so it gives E_NOTIMPL even
        // with a null record.
        const bool known = (action >= VMD_ADD && action <= VMD_GET_ACTIVE) || action == VMD_PLAYBACK_STARTS ||
                           action == VMD_PLAYBACK_STOPPED || action == VMD_REPAINT;
        if (!known)
            return E_NOTIMPL;
        if (!d)
            return E_POINTER;
        LockHold hold(m_lock);
        if (action == VMD_ADD)
            return AddDevice(d);
        // Adding and asking for the active device need no id; the actions after this point name
        // their device by the deviceId that AddDevice returned.
        if (action == VMD_GET_ACTIVE) {
            const Device* device = ActiveDevice();
            if (!device)
                return E_FAIL;
            *d = device->info;
            return S_OK;
        }
        Device* device = Find(d->deviceId);
        if (!device)
            return E_INVALIDARG;
        switch (action) {
        case VMD_UPDATE:
            UpdateDevice(device, *d);
            // At most one device is primary: marking this one clears the mark on the others. A
            // value other than 1 leaves them alone.
            if (d->primary == 1)
                for (Device* other : m_devices)
                    if (other != device)
                        other->info.primary = 0;
            return S_OK;
        case VMD_REMOVE: {
            // Read now because DestroyDevice frees the record. If the active device goes, the
            // first remaining one takes over, so painting keeps a target as long as any device is
            // left.
            const bool wasActive = device->active;
            m_devices.erase(std::find(m_devices.begin(), m_devices.end(), device));
            DestroyDevice(device);
            if (wasActive && !m_devices.empty())
                m_devices.front()->active = true;
            return S_OK;
        }
        case VMD_GET:
            *d = device->info;
            return S_OK;
        case VMD_ACTIVATE:
            // One pass switches this device on and all the others off, keeping the rule that only
            // one is active.
            for (Device* other : m_devices)
                other->active = other == device;
            return S_OK;
        case VMD_PLAYBACK_STARTS:
        case VMD_PLAYBACK_STOPPED: // frames are drawn as they come either way
            return S_OK;
        default: // VMD_REPAINT
            return DrawDevice(device);
        }
    }
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }

    // ---- IWoxHardwareVideoMixer ----
    STDMETHODIMP QueryCapability() override {
        LockHold hold(m_lock);
        // The options start at zero, so this fails until SetOptions has turned the frame queue on,
        // even after a successful Create.
        return m_created && (m_options & HVM_OPTION_FRAME_QUEUE) ? S_OK : E_FAIL;
    }
    STDMETHODIMP Show(LONG frame, LONG, LONG, DWORD) override {
        LockHold hold(m_lock);
        Device* device = ActiveDevice();
        if (!device)
            return E_FAIL;
        // The queued frame of that number, the frames before it leave the queue; without one the
        // last picture is drawn again.
        const auto it =
            std::find_if(m_queue.begin(), m_queue.end(), [&](const Queued& q) { return q.number == frame; });
        // With 5, 6 and 7 waiting, Show(6) makes 6 the source, drops 5 and 6 from the queue and
        // leaves 7.
        if (it != m_queue.end()) {
            // Must come before the releases below: the queue's reference may be the last one on
            // this frame.
            Replace(device->source, it->frame);
            for (auto gone = m_queue.begin(); gone != it + 1; ++gone)
                gone->frame->Release();
            m_queue.erase(m_queue.begin(), it + 1);
            if (FAILED(Compose(device)))
                return E_FAIL;
        }
        return DrawDevice(device);
    }
    // Gives back the references CommitFrame took. The frame on show is held separately by its
    // device, so it can still be repainted afterwards.
    STDMETHODIMP ResetFrameQueue() override {
        LockHold hold(m_lock);
        for (Queued& q : m_queue)
            q.frame->Release();
        m_queue.clear();
        return S_OK;
    }
    STDMETHODIMP GetQueueStatus(DWORD* state, int* freeSlots) override {
        LockHold hold(m_lock);
        if (state)
            *state = m_created ? 1u : 0u;
        // With a capacity of 4 and 3 frames waiting this is 1. Zero does not mean that CommitFrame
        // refuses: it makes room by dropping the oldest. Either pointer may be null, and both are
        // filled even when the result is a failure.
        if (freeSlots)
            *freeSlots = m_capacity - static_cast<int>(m_queue.size());
        return m_created ? S_OK : E_FAIL;
    }
    STDMETHODIMP SetQueueCapacity(DWORD, int frames) override {
        LockHold hold(m_lock);
        // 0 or -1 gives 4, 10 stays 10 and 100 becomes 16. The capacity is therefore at least 1,
        // which CommitFrame relies on when it takes the front of a full queue.
        m_capacity = frames <= 0 ? kDefaultQueue : std::min(frames, kLargestQueue);
        // A smaller capacity applies at once, and the frames waiting longest are the ones dropped.
        while (static_cast<int>(m_queue.size()) > m_capacity) {
            m_queue.front().frame->Release();
            m_queue.pop_front();
        }
        return S_OK;
    }
    STDMETHODIMP CommitFrame(LONG frameNumber, IWOXVideoFrame* frame) override {
        if (!frame)
            return E_POINTER;
        if (!IsRgb24(frame))
            return E_FAIL;
        LockHold hold(m_lock);
        // A full queue loses its oldest frame instead of refusing the new one, so a frame number
        // committed earlier may be gone by the time Show asks for it.
        if (static_cast<int>(m_queue.size()) >= m_capacity) {
            m_queue.front().frame->Release();
            m_queue.pop_front();
        }
        frame->AddRef();
        // Numbers are not checked for order or repeats. If two frames carry the same number, Show
        // finds the one committed first and the other stays queued.
        m_queue.push_back(Queued{frameNumber, frame});
        return S_OK;
    }
    // Slot 0 is the frame waiting longest. Slots shift whenever a frame leaves the front, so a
    // slot is good only until the next Show or commit.
    STDMETHODIMP GetQueuedFrameNumber(int slot, LONG* frameNumber) override {
        if (!frameNumber)
            return E_POINTER;
        LockHold hold(m_lock);
        if (slot < 0 || slot >= static_cast<int>(m_queue.size()))
            return E_INVALIDARG;
        *frameNumber = m_queue[static_cast<size_t>(slot)].number;
        return S_OK;
    }
    STDMETHODIMP SetOptions(DWORD, DWORD flags) override {
        LockHold hold(m_lock);
        // The flags replace the earlier ones as a whole; a bit left out is turned off.
        m_options = flags;
        return S_OK;
    }

    // ---- IWoxVideoModeListenerRegistration ----
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP RegisterListener(VideoModeListenerRecord* record) override {
        if (!record)
            return E_POINTER;
        LockHold hold(m_lock);
        // References the new listener before releasing the old, so registering the same one twice
        // is harmless to it. A record with a null listener ends the registration.
        if (record->listener)
            record->listener->AddRef();
        if (m_listener)
            m_listener->Release();
        m_listener = record->listener;
        return S_OK;
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The mixer's pointer is in the window's user data only between MakeWindow and
        // DestroyDevice. Messages sent during creation, or while DestroyDevice takes the window
        // down, find zero there and get the default handling.
        auto* mixer = reinterpret_cast<CWox3dHardwareMixer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!mixer)
            return DefWindowProcA(window, message, wParam, lParam);
        return mixer->OnMessage(window, message, wParam, lParam);
    }

private:
    // One output: the caller's record, the mixer's child window and what is shown in it. The mixer
    // owns these through m_devices and reads or changes them under the mode lock.
    struct Device {
        VideoOutputDeviceInfo info{};
        // The first device added starts active; painting, Show and the parameter calls all work on
        // the active one.
        bool active = false;
        // The mixer's own child window, as opposed to info.window, which is the owner it sits in.
        // Null while there is no owner or after the owner destroyed it.
        HWND window = nullptr;
        HDRAWDIB drawDib = nullptr;
        IWOXVideoFrame* source = nullptr; // the last frame shown, with a reference
        BITMAPINFOHEADER picture{};       // the window's picture; biWidth 0 while there is none
        std::vector<BYTE> pictureBits;
        bool drawSource = false; // the source frame has the window's size: drawn as it is
    };
    // A waiting frame; the entry owns one reference, given back when it leaves the queue.
    struct Queued {
        LONG number;
        IWOXVideoFrame* frame;
    };

    ~CWox3dHardwareMixer() = default;

    // Merges only the marked fields into m_params. The colour format is not taken over, and the
    // mode type is reset each time, since the mixer offers just one of each.
    void Store(const VideoModeParams& p) {
        const uint32_t m = p.validMask;
        VideoModeParams& s = m_params;
        if (m & VMP_DEINTERLACE_MODE)
            s.deinterlaceMode = p.deinterlaceMode;
        if (m & VMP_PITCH)
            s.pitch = p.pitch;
        if (m & VMP_WINDOW_RECT)
            s.windowRect = p.windowRect;
        if (m & VMP_VISIBLE_RECT)
            s.visibleRect = p.visibleRect;
        if (m & VMP_FRAME_RECT)
            s.frameRect = p.frameRect;
        if (m & VMP_ASPECT_RATIO)
            s.aspectRatio = p.aspectRatio;
        if (m & VMP_OWNER_WINDOW)
            s.ownerWindow = p.ownerWindow;
        if (m & VMP_DISPLAY_FLAGS)
            s.displayFlags = p.displayFlags;
        if (m & VMP_FRAME_RATE)
            s.frameRate = p.frameRate;
        if (m & VMP_INTERLACE_FLAGS)
            s.interlaceFlags = p.interlaceFlags;
        if (m & VMP_OUTPUT_KIND)
            s.OutputKind = p.OutputKind;
        if (m & VMP_SETTINGS_KIND)
            s.SettingsKind = p.SettingsKind;
        s.ModeType = VIDEO_MODE_D3D_DRAW;
    }

    static bool RegisterClassOnce() {
        // The static runs the registration once, even with several threads arriving together. Its
        // outcome is kept, so a failure is not tried again.
        static const bool registered = [] {
            WNDCLASSA wc{};
            // Lets the window receive double clicks; the left one lies in the message range that
            // OnMessage passes on to the owner.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &CWox3dHardwareMixer::WindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = kWindowClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            return RegisterClassA(&wc) != 0;
        }();
        return registered;
    }

    HRESULT AddDevice(VideoOutputDeviceInfo* d) {
        auto* device = new Device;
        device->info = *d;
        device->info.cbSize = sizeof device->info;
        // A record with an all-zero view window would select an empty part of the frame, so it is
        // taken to mean the whole frame.
        const double* v = device->info.viewWindow;
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
            device->info.viewWindow[2] = device->info.viewWindow[3] = 1.0;
        device->drawDib = DrawDibOpen();
        // The id is always made here and written back to the caller at the end; whatever id the
        // record came with is replaced. The failure paths call DestroyDevice directly, as the
        // device is not in the list yet.
        if (!device->drawDib || FAILED(CoCreateGuid(&device->info.deviceId))) {
            DestroyDevice(device);
            return E_FAIL;
        }
        if (device->info.window && FAILED(MakeWindow(device))) {
            DestroyDevice(device);
            return E_FAIL;
        }
        if (device->info.primary == 1)
            for (Device* other : m_devices)
                other->info.primary = 0;
        // Only a device added to an empty list becomes active; later ones wait for VMD_ACTIVATE or
        // for the active one to be removed.
        device->active = m_devices.empty();
        m_devices.push_back(device);
        d->deviceId = device->info.deviceId;
        return S_OK;
    }

    HRESULT MakeWindow(Device* device) {
        if (!RegisterClassOnce())
            return E_FAIL;
        // As this is a child window, the rectangle is in the owner's client coordinates.
        const RECT& r = device->info.windowRect;
        HWND window =
            CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, Width(r), Height(r),
                            device->info.window, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!window)
            return E_FAIL;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        device->window = window;
        return S_OK;
    }

    // Also handles a half-built device from AddDevice, so each part is checked first. It does not
    // touch m_devices: the caller has to take the pointer out of the list.
    void DestroyDevice(Device* device) {
        if (device->window && IsWindow(device->window)) {
            // Cleared before the window is destroyed, so the messages of its destruction no longer
            // reach the mixer.
            SetWindowLongPtrA(device->window, GWLP_USERDATA, 0);
            DestroyWindow(device->window);
        }
        if (device->drawDib)
            DrawDibClose(device->drawDib);
        Replace(device->source, nullptr);
        delete device;
    }

    // A device takes a new record: its window follows the owner window and rectangle, its
    // picture the size.
    void UpdateDevice(Device* device, const VideoOutputDeviceInfo& d) {
        // The device keeps the id it was added under, whatever id the new record carries.
        const GUID id = device->info.deviceId;
        device->info.window = d.window;
        device->info.windowRect = d.windowRect;
        device->info.sourceRect = d.sourceRect;
        std::memcpy(device->info.viewWindow, d.viewWindow, sizeof d.viewWindow);
        device->info.aspectRatio = d.aspectRatio;
        device->info.primary = d.primary;
        device->info.deviceId = id;
        // The window may have gone together with its owner. Forgetting the stale handle lets the
        // next step make a new window under the present owner.
        if (device->window && !IsWindow(device->window))
            device->window = nullptr;
        if (!device->window && device->info.window)
            MakeWindow(device);
        if (device->window) {
            // Moving a window sends it messages, which its thread answers under this lock: from
            // another thread (the renderer's, holding the lock) the move is posted to the
            // window's own thread instead of waiting for it there.
            if (GetWindowThreadProcessId(device->window, nullptr) == GetCurrentThreadId())
                PlaceWindow(device->window, device->info.window, device->info.windowRect);
            else
                PostMessageA(device->window, kPlaceWindowMessage, 0, 0);
        }
        // The stored frame is fitted to the new size right away, so a repaint does not have to
        // wait for the next frame. This only refreshes the picture; it draws nothing.
        if (device->source)
            Compose(device);
    }

    // The device window under its owner at the rectangle.
    static void PlaceWindow(HWND window, HWND owner, const RECT& r) {
        // The parent is changed only when it differs, so a plain move or resize does not reattach
        // the window.
        if (owner && GetParent(window) != owner)
            SetParent(window, owner);
        MoveWindow(window, r.left, r.top, Width(r), Height(r), TRUE);
    }

    // Null when no device is left. The pointer is good only while the caller holds the lock, since
    // VMD_REMOVE and Close free devices.
    Device* ActiveDevice() {
        for (Device* d : m_devices)
            if (d->active)
                return d;
        return nullptr;
    }

    Device* Find(const GUID& id) {
        for (Device* d : m_devices)
            if (IsEqualGUID(d->info.deviceId, id))
                return d;
        return nullptr;
    }

    // The source frame into the device's picture; E_FAIL for an empty window rectangle.
    HRESULT Compose(Device* device) {
        IWOXVideoFrame* source = device->source;
        const LONG w = Width(device->info.windowRect), h = Height(device->info.windowRect);
        if (!source || w <= 0 || h <= 0) {
            device->drawSource = false;
            return E_FAIL;
        }
        const BITMAPINFOHEADER* s = source->GetBitmapInfo();
        const LONG sw = s->biWidth, sh = std::abs(s->biHeight);
        const double* v = device->info.viewWindow;
        // Exact comparison works here because a full view is set with the literal values 0 and 1.
        const bool whole = v[0] == 0 && v[1] == 0 && v[2] == 1.0 && v[3] == 1.0;
        // With the whole frame in view and equal sizes there is nothing to scale: DrawInto takes
        // the frame's own bits and the picture buffer stays untouched.
        device->drawSource = whole && sw == w && sh == h;
        if (device->drawSource)
            return S_OK;
        BITMAPINFOHEADER& p = device->picture;
        // The buffer is laid out anew only when the window's size changes; frames at a steady size
        // reuse it.
        if (p.biWidth != w || p.biHeight != h) {
            p = BITMAPINFOHEADER{};
            p.biSize = sizeof p;
            p.biWidth = w;
            p.biHeight = h;
            p.biPlanes = 1;
            p.biBitCount = 24;
            p.biCompression = BI_RGB;
            // Rows are padded to four bytes: a picture 5 wide and 4 high has rows of 15 bytes
            // rounded up to 16, so 64 bytes in all.
            p.biSizeImage = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
            device->pictureBits.assign(p.biSizeImage, 0);
        }
        RECT target{0, 0, w, h};
        if (m_params.displayFlags & VMP_FLAG_KEEP_ASPECT)
            target = FitInside(FrameAspect(source), w, h);
        // The bars are not covered by the resize and would still show the previous picture, so the
        // buffer is blackened first. When the target fills the window this is skipped, as each
        // pixel gets written.
        if (Width(target) < w || Height(target) < h)
            std::fill(device->pictureBits.begin(), device->pictureBits.end(), BYTE{0});
        // The view window in source pixels: fractions 0.25 to 0.75 of a 720 wide frame select
        // columns 180 to 540.
        const RECT from{RoundHalfAway(v[0] * sw), RoundHalfAway(v[1] * sh), RoundHalfAway(v[2] * sw),
                        RoundHalfAway(v[3] * sh)};
        // Rounding can leave nothing of a very narrow view, and truncation nothing of a target
        // with an extreme ratio; the resize needs at least one pixel each way.
        if (Width(from) <= 0 || Height(from) <= 0 || Width(target) <= 0 || Height(target) <= 0)
            return E_FAIL;
        IplImage* in = Wrap(*s, source->GetBits(), from);
        IplImage* out = Wrap(p, device->pictureBits.data(), target);
        bool done = false;
        if (in && out && in->roi && out->roi) {
            // The library's error mode and status outlive the call. The status is cleared first so
            // that an older error is not taken for this one's; afterwards it is cleared again and
            // the former mode put back.
            const int mode = iplGetErrMode();
            iplSetErrMode(IPL_ErrModeSilent);
            iplSetErrStatus(IPL_StsOk);
            // The scale is given as whole-number pairs, target over source, for each direction:
            // 720 columns into 360 is 360 over 720.
            iplResize(in, out, int(Width(target)), int(Width(from)), int(Height(target)), int(Height(from)),
                      IPL_INTER_LINEAR);
            done = iplGetErrStatus() == IPL_StsOk;
            iplSetErrStatus(IPL_StsOk);
            iplSetErrMode(mode);
        }
        // Both are undone on every path, including when one of the two could not be made.
        Unwrap(in);
        Unwrap(out);
        return done ? S_OK : E_FAIL;
    }

    HRESULT DrawInto(Device* device, HDC dc) {
        if (!dc || !device->drawDib)
            return E_FAIL;
        const LONG w = Width(device->info.windowRect), h = Height(device->info.windowRect);
        BITMAPINFOHEADER* header = nullptr;
        void* bits = nullptr;
        // The frame itself is used when Compose found it to fit. Otherwise the picture serves, but
        // only if it has the window rectangle's present size; a picture from before a resize
        // counts as none.
        if (device->drawSource && device->source) {
            header = device->source->GetBitmapInfo();
            bits = device->source->GetBits();
        } else if (device->picture.biWidth == w && device->picture.biHeight == h &&
                   !device->pictureBits.empty()) {
            header = &device->picture;
            bits = device->pictureBits.data();
        }
        if (!header || !bits || w <= 0 || h <= 0)
            return E_FAIL;
        // Draws the whole source over the whole window, from its top left corner.
        return DrawDibDraw(device->drawDib, dc, 0, 0, w, h, header, bits, 0, 0, header->biWidth,
                           std::abs(header->biHeight), 0)
                   ? S_OK
                   : E_FAIL;
    }

    // Draws at once through a window DC instead of waiting for a paint message. A device without a
    // live window gives E_FAIL, even though its picture may have been composed.
    HRESULT DrawDevice(Device* device) {
        if (!device->window || !IsWindow(device->window))
            return E_FAIL;
        HDC dc = GetDC(device->window);
        if (!dc)
            return E_FAIL;
        const HRESULT hr = DrawInto(device, dc);
        ReleaseDC(device->window, dc);
        return hr;
    }

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Device* device = nullptr;
        HWND owner = nullptr;
        RECT place{};
        {
            LockHold hold(m_lock);
            // The device is read only inside this locked block. Afterwards the pointer just tells
            // whether the window was known, since another thread could remove the device once the
            // lock is released.
            for (Device* d : m_devices)
                if (d->window == window)
                    device = d;
            if (device && message == WM_ERASEBKGND && wParam) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                // The picture serves as the window's background, which is how an uncovered area is
                // restored. Until there is something to draw, the client area is filled with
                // black.
                if (FAILED(DrawInto(device, dc))) {
                    RECT client{};
                    GetClientRect(window, &client);
                    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                }
                // Tells Windows that the background is done, so it does not erase over the
                // picture.
                return 1;
            }
            if (device && message == WM_NCDESTROY)
                device->window = nullptr; // its owner went away: the device stays without window
            if (message == kPlaceWindowMessage) {
                // Placed outside the lock: the move sends this window messages of its own.
                if (!device)
                    return 0;
                // Copied under the lock, at the time the message arrives: after several quick
                // moves each posted message uses the latest rectangle.
                owner = device->info.window;
                place = device->info.windowRect;
            }
        }
        if (message == kPlaceWindowMessage) {
            PlaceWindow(window, owner, place);
            return 0;
        }
        // The range covers moves, left and right button presses and releases, and the left double
        // click.
        if (device && message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) {
            // The owner sees the mouse in its own coordinates.
            HWND parent = GetParent(window);
            if (parent) {
                // The halves are signed: with the mouse captured, a point left of the window
                // arrives as 0xFFF6 and must be read as -10, not 65526.
                POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                // For a child placed at (100, 50), the point (10, 20) becomes (110, 70) in the
                // owner. The message is sent after the lock is released, so the owner's handler
                // runs without the mixer's lock held.
                MapWindowPoints(window, parent, &pt, 1);
                return SendMessageA(parent, message, wParam, MAKELPARAM(pt.x, pt.y));
            }
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    std::atomic<LONG> m_refs{1};
    // Null until Create; until then a LockHold on it locks nothing.
    IWoxVideoModeLock* m_lock = nullptr;
    VideoModeParams m_params;
    // Owning pointers in the order added; the front one takes over when the active device is
    // removed.
    std::vector<Device*> m_devices;
    std::deque<Queued> m_queue;
    int m_capacity = kDefaultQueue;
    DWORD m_options = 0;
    bool m_created = false;
    IUnknown* m_listener = nullptr;
};

} // namespace

MIXER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    // A new mixer holds its one reference from its making.
    return GetSimpleClassObject(clsid, kMixerClass, riid, object, [] {
        // The cast names the base to hand out, the same one QueryInterface uses for IUnknown;
        // without it the conversion would be ambiguous among the interfaces.
        return static_cast<IWoxVideoMode*>(new (std::nothrow) CWox3dHardwareMixer);
    });
}

MIXER_EXPORT HRESULT DllCanUnloadNow() {
    // The module asks to stay loaded. The window class it registered is not unregistered and
    // points at WindowProc in this module, so the code must remain in place.
    return S_FALSE;
}
