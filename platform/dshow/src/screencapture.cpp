// "Orvel Screen Capture": the display's root window as a capture device (dshow/ScreenCapture.h).
#include "CaptureFilters.h"
#include "CaptureSource.h"
#include "dshow/ScreenCapture.h"

#include "win32/sysinfo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace dshow {

namespace {

// Counts the zero bits below a colour mask, so 0xFF0000 gives 16 and 0xFF gives 0. A zero mask
// also gives 0, because the loop tests the mask before its lowest bit and would otherwise never
// end.
int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

// One connection to the display and the picture the region is read into.
class CScreenGrabber::Impl {
public:
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The image goes first: dropping it sends a detach request, which needs the connection
        // still open.
        DropImage();
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool Open() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        m_root = DefaultRootWindow(m_display);
        m_screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
        m_screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
        // The environment variable turns shared memory off just by being set; its value is not
        // looked at.
        m_shm = XShmQueryExtension(m_display) == True && !std::getenv("MOVANTO_SCREEN_NO_SHM");
        int event = 0, error = 0;
        m_fixes = XFixesQueryExtension(m_display, &event, &error) == True;
        return true;
    }

    // The region (clamped to the screen) scaled into width x height, bottom row first.
    bool Grab(RECT region, int width, int height, bool pointer, BYTE* out, long capacity) {
        // Rows are 3 bytes per pixel rounded up to a multiple of 4: a width of 322 gives 966 bytes
        // and a stride of 968.
        const long stride = (long(width) * 3 + 3) & ~3L;
        // This check is what keeps Convert inside the buffer, since it writes exactly stride *
        // height bytes. It also turns away a call made before Open has succeeded.
        if (!m_display || width <= 0 || height <= 0 || stride * height > capacity)
            return false;
        // A region that sticks out is cut, not padded, and what is left is stretched over the
        // whole output. A region from -100 to 540 becomes 0 to 540, so 540 columns fill the width.
        region.left = std::max<LONG>(region.left, 0);
        region.top = std::max<LONG>(region.top, 0);
        region.right = std::min<LONG>(region.right, m_screenWidth);
        region.bottom = std::min<LONG>(region.bottom, m_screenHeight);
        const int w = region.right - region.left, h = region.bottom - region.top;
        // A region wholly outside the screen ends up with no width or height here.
        if (w <= 0 || h <= 0)
            return false;
        XImage* image = Read(region.left, region.top, w, h);
        if (!image)
            return false;
        // The pointer goes in before the scaling, so it shrinks or grows with the picture. In the
        // shared image the next Read overwrites it, so pointers do not pile up from frame to
        // frame.
        if (pointer && m_fixes)
            DrawPointer(image, region.left, region.top);
        Convert(image, w, h, width, height, stride, out);
        // A picture from XGetImage belongs to this call, while the shared one stays in m_image for
        // the next. The flag has to be tested after Read, which may have cleared it by falling
        // back.
        if (!m_shm)
            XDestroyImage(image);
        return true;
    }

private:
    XImage* Read(int x, int y, int w, int h) {
        if (!m_shm)
            return XGetImage(m_display, m_root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        // The shared image is kept while the clamped region keeps its size; a mere move needs no
        // new segment. Any other size builds both anew.
        if (!m_image || m_image->width != w || m_image->height != h) {
            DropImage();
            Visual* visual = DefaultVisual(m_display, DefaultScreen(m_display));
            const unsigned depth = unsigned(DefaultDepth(m_display, DefaultScreen(m_display)));
            m_image = XShmCreateImage(m_display, visual, depth, ZPixmap, nullptr, &m_segment, unsigned(w),
                                      unsigned(h));
            if (!m_image)
                return FallBack(x, y, w, h);
            m_segment.shmid =
                shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
            if (m_segment.shmid < 0) {
                // There is no segment to detach at this point, so the image is destroyed here and
                // the pointer cleared; DropImage inside FallBack then returns at once.
                XDestroyImage(m_image);
                m_image = nullptr;
                return FallBack(x, y, w, h);
            }
            m_segment.shmaddr = m_image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
            m_segment.readOnly = False;
            XShmAttach(m_display, &m_segment);
            // The round trip makes the server handle the attach before the segment is marked for
            // removal below. Without it the attach could still be sitting in the request queue at
            // that moment.
            XSync(m_display, False);
            // Removed once both sides hold it: nothing is left behind if the process ends.
            shmctl(m_segment.shmid, IPC_RMID, nullptr);
        }
        // The size read is that of m_image, so just the corner is passed.
        if (!XShmGetImage(m_display, m_root, m_image, x, y, AllPlanes))
            return FallBack(x, y, w, h);
        return m_image;
    }

    // Gives up shared memory for the rest of this object's life: later reads go straight to
    // XGetImage, and Grab then destroys each picture it gets.
    XImage* FallBack(int x, int y, int w, int h) {
        DropImage();
        m_shm = false;
        return XGetImage(m_display, m_root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    }

    // Undoes Read in order: the server lets go first, and the sync waits for that. With the data
    // pointer cleared, XDestroyImage frees no pixels and the mapping is left for shmdt.
    void DropImage() {
        if (!m_image)
            return;
        XShmDetach(m_display, &m_segment);
        XSync(m_display, False);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        shmdt(m_segment.shmaddr);
        m_image = nullptr;
    }

    // The pointer's picture blended into the region's pixels.
    void DrawPointer(XImage* image, int x0, int y0) {
        XFixesCursorImage* cursor = XFixesGetCursorImage(m_display);
        if (!cursor)
            return;
        // The picture's corner is the pointer position less its hot spot, moved into the region. A
        // pointer at x 500 with a hot spot of 4, in a region starting at 100, is drawn from column
        // 396.
        const int left = cursor->x - cursor->xhot - x0, top = cursor->y - cursor->yhot - y0;
        for (int cy = 0; cy < cursor->height; ++cy) {
            const int y = top + cy;
            // Rows and columns outside the image are skipped one by one, so a pointer half over
            // the edge is drawn in part.
            if (y < 0 || y >= image->height)
                continue;
            for (int cx = 0; cx < cursor->width; ++cx) {
                const int x = left + cx;
                if (x < 0 || x >= image->width)
                    continue;
                // XFixes stores each pixel in an unsigned long, whatever the size of that type,
                // with ARGB in the low 32 bits.
                const unsigned long argb = cursor->pixels[cy * cursor->width + cx];
                const unsigned a = (argb >> 24) & 0xFF;
                if (!a)
                    continue;
                const unsigned long below = XGetPixel(image, x, y);
                unsigned long mixed = 0;
                // Premultiplied: out = cursor + below * (1 - alpha).
                for (int shift : {16, 8, 0}) {
                    // With alpha 128, a cursor value of 100 over 200 gives 100 + 200 * 127 / 255 =
                    // 199. The cap at 255 keeps a sum that is too large from spilling into the
                    // next channel.
                    const unsigned c = (argb >> shift) & 0xFF, b = (below >> shift) & 0xFF;
                    mixed |= (unsigned long)std::min(255u, c + b * (255 - a) / 255) << shift;
                }
                XPutPixel(image, x, y, mixed);
            }
        }
        XFree(cursor);
    }

    // Scales by picking the nearest earlier source pixel, without smoothing, and writes blue,
    // green, red.
    void Convert(const XImage* image, int w, int h, int width, int height, long stride, BYTE* out) const {
        const int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask),
                  bs = MaskShift(image->blue_mask);
        // With this layout the first three bytes of a pixel can be copied as they are; other
        // layouts go through XGetPixel and the masks.
        const bool fast = image->bits_per_pixel == 32 && rs == 16 && gs == 8 && bs == 0;
        for (int row = 0; row < height; ++row) {
            // The product is taken in 64 bits and the result stays below h: scaling 1080 rows to
            // 480, row 479 reads source row 1077.
            const int sy = int(int64_t(row) * h / height);
            // Output row 0, the top of the picture, lands in the last stride of the buffer.
            BYTE* dst = out + (height - 1 - row) * stride;
            const char* line = image->data + int64_t(sy) * image->bytes_per_line;
            for (int col = 0; col < width; ++col) {
                const int sx = int(int64_t(col) * w / width);
                if (fast) {
                    const BYTE* p = reinterpret_cast<const BYTE*>(line) + sx * 4;
                    dst[3 * col] = p[0];
                    dst[3 * col + 1] = p[1];
                    dst[3 * col + 2] = p[2];
                } else {
                    const unsigned long v = XGetPixel(const_cast<XImage*>(image), sx, sy);
                    dst[3 * col] = BYTE((v & image->blue_mask) >> bs);
                    dst[3 * col + 1] = BYTE((v & image->green_mask) >> gs);
                    dst[3 * col + 2] = BYTE((v & image->red_mask) >> rs);
                }
            }
            // Clears the bytes that round the row up, 2 of them at a width of 322, so no old
            // buffer content is passed on.
            std::memset(dst + 3 * width, 0, size_t(stride - 3 * width));
        }
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    int m_screenWidth = 0, m_screenHeight = 0;
    bool m_shm = false, m_fixes = false;
    // Describes the segment behind m_image and has meaning just while m_image is set.
    XShmSegmentInfo m_segment{};
    XImage* m_image = nullptr;
};

CScreenGrabber::CScreenGrabber() : m_impl(new Impl) {}
CScreenGrabber::~CScreenGrabber() = default;
// Has to succeed before Grab can: until then Grab returns false.
bool CScreenGrabber::Open() {
    return m_impl->Open();
}
bool CScreenGrabber::Grab(const RECT& region, int width, int height, bool pointer, BYTE* out, long capacity) {
    return m_impl->Grab(region, width, height, pointer, out, capacity);
}

namespace {

// The sizes the capture controller probes, and 1280 x 720.
std::vector<CMediaType> ScreenTypes() {
    static const SIZE kSizes[] = {{320, 240},  {352, 288},   {448, 336}, {480, 360},  {640, 480},
                                  {720, 576},  {768, 576},   {800, 600}, {1024, 576}, {1024, 768},
                                  {1280, 720}, {1280, 1024}, {720, 480}, {352, 576},  {352, 480}};
    std::vector<CMediaType> types;
    for (const SIZE& s : kSizes)
        types.push_back(MakeVideoType(MEDIASUBTYPE_RGB24, s.cx, s.cy, 25, 1));
    return types;
}

// Any rate from 60 to 1 per second for each size.
std::vector<CaptureTypeCaps> ScreenCaps() {
    // The two limits are frame times in units of 100 ns: 166666 is about 1/60 s and 10000000 is 1
    // s.
    std::vector<CaptureTypeCaps> caps;
    for (const CMediaType& t : ScreenTypes())
        caps.push_back(MakeCapsFor(t, 166666, 10000000));
    return caps;
}

class CScreenCaptureFilter;

// Carries the capture settings: callers write them through IScreenCaptureStatus, and the streaming
// loop takes a copy through State for each frame.
class CScreenCapturePin final : public CCapturePin, public IScreenCaptureStatus {
public:
    CScreenCapturePin(CScreenCaptureFilter* filter, CCritSec* lock, HRESULT* result,
                      std::vector<CMediaType> types, std::vector<CaptureTypeCaps> caps);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_ScreenCaptureStatus)
            return GetInterface(static_cast<IScreenCaptureStatus*>(this), object);
        return CCapturePin::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t kind) override {
        // The size goes both ways: it comes in as the room in the buffer, which may be larger than
        // the state, and goes out as the bytes written.
        if (!buffer || !size || kind != 2 || *size < int64_t(sizeof(ScreenCaptureState)))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_stateLock);
        std::memcpy(buffer, &m_state, sizeof m_state);
        *size = sizeof m_state;
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t kind) override {
        if (!buffer)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_stateLock);
        // Kind 1 is text, read up to its terminator or 256 bytes, whichever comes first; the size
        // argument plays no part.
        if (kind == 1) {
            m_folder.assign(static_cast<const char*>(buffer), strnlen(static_cast<const char*>(buffer), 256));
            return S_OK;
        }
        // Here the size has to match exactly, while GetStatus accepts a larger buffer.
        if (kind == 2 && size == int64_t(sizeof(ScreenCaptureState))) {
            std::memcpy(&m_state, buffer, sizeof m_state);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    STDMETHODIMP SetHostInfo(const void*) override { return E_NOTIMPL; }

    // Returns a copy, so the source and the pointer setting used for a frame belong together even
    // if SetStatus runs meanwhile.
    ScreenCaptureState State() const {
        std::lock_guard<std::mutex> hold(m_stateLock);
        return m_state;
    }

private:
    mutable std::mutex m_stateLock; // guards m_state and m_folder
    ScreenCaptureState m_state{};
    std::string m_folder;
};

class CScreenCaptureFilter final : public CCaptureSourceFilter {
public:
    CScreenCaptureFilter()
        : CCaptureSourceFilter("CScreenCaptureFilter", CLSID_ScreenCaptureSource),
          m_capture(this, &m_filterLock, &m_hr, ScreenTypes(), ScreenCaps()) {}
    // The thread has to end here, while m_capture and this class's Stream still exist; the base
    // destructor would be too late.
    ~CScreenCaptureFilter() override { StopThread(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_capture : nullptr; }

private:
    // Frame n is due n frame times after the run began. The loop delivers it, counts it as dropped
    // or sleeps, and derives each time from the frame number so that rounding does not add up.
    void Stream() override {
        // Lives as long as one run of the loop, and its display connection closes on return.
        CScreenGrabber grabber;
        if (!grabber.Open()) {
            ReportDeviceLost();
            return;
        }
        const ULONGLONG runTick = RunTick();
        long long next = 0;
        while (!Stopping()) {
            const CMediaType& mt = m_capture.CurrentMediaType();
            const auto* vih = mt.pbFormat ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat) : nullptr;
            if (!vih || !vih->AvgTimePerFrame) {
                Sleep(10);
                continue;
            }
            const REFERENCE_TIME perFrame = vih->AvgTimePerFrame;
            // Milliseconds to units of 100 ns.
            const REFERENCE_TIME now = REFERENCE_TIME(GetTickCount64() - runTick) * 10000;
            // With a frame time of 400000 and now at 1700000, frame 3 (due at 1200000) is dropped
            // because frame 4 was due at 1600000. Frame 4 is delivered, as frame 5 is not due
            // until 2000000.
            if (next * perFrame <= now) {
                // A frame whose successor is due already was missed.
                if ((next + 1) * perFrame <= now) {
                    m_capture.NoteDropped(next++);
                    continue;
                }
                const int width = vih->bmiHeader.biWidth, height = std::abs(vih->bmiHeader.biHeight);
                const ScreenCaptureState state = m_capture.State();
                // The source is in virtual-screen coordinates, which may start below zero, while
                // the root window starts at 0. If the virtual screen begins at x -1920, x 0
                // becomes 1920. An empty source stands for an output-sized area at the origin.
                RECT region = state.source;
                if (IsRectEmpty(&region))
                    region = RECT{0, 0, width, height};
                // The region in the root window's coordinates.
                OffsetRect(&region, -GetSystemMetrics(SM_XVIRTUALSCREEN),
                           -GetSystemMetrics(SM_YVIRTUALSCREEN));
                const long size = long(vih->bmiHeader.biSizeImage);
                // The callback holds references to locals of this pass, so it must not be kept
                // beyond the call.
                m_capture.DeliverOne(
                    next * perFrame, (next + 1) * perFrame, [&](BYTE* buffer, long capacity) -> long {
                        // A failed grab yields a zeroed picture and the stream goes on.
                        if (!grabber.Grab(region, width, height, state.mousePointer != 0, buffer, capacity))
                            std::memset(buffer, 0, size_t(std::min(size, capacity)));
                        return std::min(size, capacity);
                    });
                ++next;
                continue;
            }
            // At least 1 ms, so the loop does not spin when less than that is left, and at most 10
            // ms, so a stop or a new format is noticed soon.
            Sleep(DWORD(std::clamp<REFERENCE_TIME>((next * perFrame - now) / 10000, 1, 10)));
        }
    }

    // Declared before m_capture, whose constructor gets its address; the other way round, this
    // initialiser would overwrite a result stored there.
    HRESULT m_hr = S_OK;
    CScreenCapturePin m_capture;
};

// Defined after the filter class, because turning the filter pointer into its base needs the
// complete type.
CScreenCapturePin::CScreenCapturePin(CScreenCaptureFilter* filter, CCritSec* lock, HRESULT* result,
                                     std::vector<CMediaType> types, std::vector<CaptureTypeCaps> caps)
    : CCapturePin(filter, lock, result, u"Capture", PIN_CATEGORY_CAPTURE, std::move(types), std::move(caps)) {
}

} // namespace

// Tries a real connection at each call, so the answer follows the display coming and going.
bool ScreenCaptureAvailable() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XCloseDisplay(d);
    return true;
}

// Opens and closes a connection for a single picture; a caller that wants many should keep a
// CScreenGrabber.
bool GrabScreenRegion(const RECT& region, int width, int height, bool pointer, BYTE* out, long capacity) {
    CScreenGrabber grabber;
    return grabber.Open() && grabber.Grab(region, width, height, pointer, out, capacity);
}

HRESULT MakeScreenCaptureFilter(const CaptureDeviceFacts&, IBaseFilter** filter) {
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // Checked before the filter is built, so a missing display shows up as an error here and not
    // first in the streaming thread.
    if (!ScreenCaptureAvailable())
        return HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST);
    return QueryNewObject(new CScreenCaptureFilter, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
