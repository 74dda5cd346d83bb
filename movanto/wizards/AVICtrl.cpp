// The style previews' animation control.
#include "wizards/AVICtrl.h"

#include <algorithm>
#include <cstring>

// Plays the video stream of an AVI file in a window, composing every paint from two pixel surfaces
// of the client's size. Open takes over the stream, works out the timer interval and the drawing
// rectangle, and prepares the background or the key colour. Play starts a timer whose ticks just
// advance m_currentFrame and invalidate the window; decoding and drawing wait for OnPaint, which
// hands over to PaintFrame. There the frame is drawn on a field of the key colour, and pixels that
// have this colour afterwards are replaced from the saved background, which holds the window
// colour or a copy of the parent's pixels.
BEGIN_MESSAGE_MAP(CAVICtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_WINDOWPOSCHANGING()
ON_WM_SYSCOLORCHANGE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// A top-down 32-bit DIB section selected into a new memory DC.
bool MakeSurface(HDC reference, int width, int height, HDC* dc, HBITMAP* bitmap, HGDIOBJ* previous,
                 uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first. Rows of 32-bit pixels need no padding, so pixel
    // (x, y) is bits[y * width + x] and callers can run over width * height words in one go.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP b = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!b || !pixels) {
        if (b)
            ::DeleteObject(b);
        return false;
    }
    HDC d = ::CreateCompatibleDC(reference);
    if (!d) {
        ::DeleteObject(b);
        return false;
    }
    *previous = ::SelectObject(d, b);
    *dc = d;
    *bitmap = b;
    *bits = static_cast<uint32_t*>(pixels);
    return true;
}

// The old bitmap goes back into the DC first, because GDI does not delete a bitmap that is still
// selected. All four handles end as null, so a second call does nothing.
void FreeSurface(HDC* dc, HBITMAP* bitmap, HGDIOBJ* previous, uint32_t** bits) {
    if (*dc) {
        if (*previous)
            ::SelectObject(*dc, *previous);
        ::DeleteDC(*dc);
    }
    if (*bitmap)
        ::DeleteObject(*bitmap);
    *dc = nullptr;
    *bitmap = nullptr;
    *previous = nullptr;
    *bits = nullptr;
}

// A COLORREF as the 0x00RRGGBB word of a 32-bit DIB pixel.
uint32_t PixelOf(COLORREF c) {
    // A COLORREF keeps red in its lowest byte and a DIB pixel keeps blue there, so the outer bytes
    // change places: RGB(255, 128, 0) is 0x000080FF as a COLORREF and 0x00FF8000 here.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace

CAVICtrl::CAVICtrl() {
    ResetState();
    AVIFileInit();
    m_drawDib = DrawDibOpen();
}

// The stream and its getter must be gone before AVIFileExit, which balances the AVIFileInit of the
// constructor. The frame surface is freed here because Close keeps it for the next Open.
CAVICtrl::~CAVICtrl() {
    Close();
    FreeSurface(&m_frameDC, &m_frameBitmap, &m_framePrevious, &m_frameBits);
    if (m_drawDib)
        DrawDibClose(m_drawDib);
    AVIFileExit();
}

// Forgets the handles without freeing them, so on a control in use Close has to come first, as in
// Open.
void CAVICtrl::ResetState() {
    m_backgroundStale = TRUE;
    m_stream = nullptr;
    m_getFrame = nullptr;
    m_previousBitmap = nullptr;
    m_currentFrame = 0;
    m_drawLeft = m_drawTop = 0;
    m_playing = false;
}

void CAVICtrl::ReleaseBackground() {
    FreeSurface(&m_backgroundDC, &m_backgroundBitmap, &m_previousBitmap, &m_backgroundBits);
    m_backgroundWidth = m_backgroundHeight = 0;
}

// Can be called at any time, also twice, since each handle is tested and then set to null. The
// getter was opened on the stream and therefore goes before it.
void CAVICtrl::Close() {
    Stop(FALSE);
    if (m_getFrame)
        AVIStreamGetFrameClose(m_getFrame);
    m_getFrame = nullptr;
    if (m_stream)
        AVIStreamRelease(m_stream);
    m_stream = nullptr;
    ReleaseBackground();
}

// A control that was playing another file is closed before the new one is tried, so after a
// failure in opening the stream or its getter no stream is open and Play returns 0.
HRESULT CAVICtrl::Open(const char* fileName, uint32_t options, COLORREF transparent) {
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return E_FAIL;
    Close();
    ResetState();
    PAVISTREAM stream = nullptr;
    HRESULT hr = AVIStreamOpenFromFile(&stream, fileName, streamtypeVIDEO, 0, OF_READ | 0x10, nullptr);
    if (hr != AVIERR_OK || !stream)
        return hr != AVIERR_OK ? hr : AVIERR_NODATA;
    // The interval divides the stream's duration by its frames: a stream of none, or of no
    // duration, cannot be played.
    const LONG count = AVIStreamLength(stream);
    const LONG duration = count > 0 ? AVIStreamSampleToTime(stream, AVIStreamStart(stream) + count) : -1;
    PGETFRAME getter = count > 0 && duration > 0 ? AVIStreamGetFrameOpen(stream, nullptr) : nullptr;
    // Nothing has been stored in the members yet, so the local stream is released here. With
    // frames and a duration present, a null getter means that no decompressor was found.
    if (!getter) {
        AVIStreamRelease(stream);
        return count > 0 && duration > 0 ? AVIERR_NOCOMPRESSOR : AVIERR_NODATA;
    }
    m_stream = stream;
    m_getFrame = getter;
    m_options = options;
    m_transparent = transparent;
    m_frameCount = static_cast<uint32_t>(count);
    // Milliseconds per frame, rounded down but at least 1: 30 frames in 2000 ms give 66, at half
    // speed 132, at double speed 33.
    m_frameInterval = std::max<uint32_t>(1, static_cast<uint32_t>(duration) / m_frameCount);
    if (options & AVICTRL_HALF_SPEED)
        m_frameInterval <<= 1;
    else if (options & AVICTRL_DOUBLE_SPEED)
        m_frameInterval = std::max<uint32_t>(1, m_frameInterval >> 1);

    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream, &info, sizeof info);
    const int frameW = info.rcFrame.right - info.rcFrame.left;
    const int frameH = info.rcFrame.bottom - info.rcFrame.top;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int clientW = client.right, clientH = client.bottom;
    // Half the space a smaller frame leaves in the client area as it is before any resizing below:
    // a frame 60 wide in a client 100 wide gives 20. A larger frame gives 0.
    const int offsetX = frameW < clientW ? (clientW - frameW) / 2 : 0;
    const int offsetY = frameH < clientH ? (clientH - frameH) / 2 : 0;
    m_drawWidth = clientW;
    m_drawHeight = clientH;
    // Three layouts: centred draws the frame at its own size inside the unchanged window,
    // stretched fills the client area, and with neither flag the window itself takes the frame's
    // size. Centring wins when both flags are set.
    if (options & AVICTRL_CENTRE) {
        m_drawLeft = offsetX;
        m_drawTop = offsetY;
        m_drawWidth = frameW;
        m_drawHeight = frameH;
    } else if (!(options & AVICTRL_STRETCH)) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, frameW, frameH,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        m_drawWidth = frameW;
        m_drawHeight = frameH;
        // The window has shrunk around its top left corner, so it is moved by the offsets of the
        // old client area. A child's position counts from its parent's client origin, hence the
        // conversion from screen coordinates.
        if (options & AVICTRL_KEEP_CENTRED) {
            RECT w{};
            ::GetWindowRect(m_hWnd, &w);
            POINT at{w.left, w.top};
            if (HWND parent = ::GetParent(m_hWnd))
                ::ScreenToClient(parent, &at);
            ::SetWindowPos(m_hWnd, nullptr, at.x + offsetX, at.y + offsetY, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    if (options & AVICTRL_OPAQUE) {
        // The client area is measured again because the window may have been resized above.
        RECT now{};
        ::GetClientRect(m_hWnd, &now);
        if (MakeBackground(now.right, now.bottom))
            FillBackground();
    } else if (options & AVICTRL_KEY_FROM_FIRST_FRAME) {
        m_transparent = FirstFrameColour();
    }
    if (options & AVICTRL_AUTOPLAY)
        Play(FALSE);
    return hr;
}

// The getter delivers packed pictures; only an 8-bit one names its key by its first pixel.
COLORREF CAVICtrl::FirstFrameColour() {
    // An 8-bit DIB lies in memory as header, colour table, then pixel indices. biClrUsed of 0
    // stands for the full 256 entries, so the first pixel is found behind 256 * 4 bytes of table.
    auto* header = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_getFrame, 0));
    if (!header || header->biBitCount != 8)
        return RGB(0, 255, 0);
    const DWORD colours = header->biClrUsed ? header->biClrUsed : 256;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
    const uint8_t first = *(reinterpret_cast<const uint8_t*>(table) + colours * sizeof(RGBQUAD));
    // An index beyond a short table is held to its last entry: with 16 colours, index 40 reads
    // entry 15.
    const RGBQUAD& q = table[std::min<DWORD>(first, colours - 1)];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

int CAVICtrl::Play(BOOL stopAtEnd) {
    if (!m_stream)
        return 0;
    m_stopAtEnd = stopAtEnd;
    // The running timer is kept and playback just starts over from frame 0, with the new stopAtEnd
    // in force.
    if (m_playing) {
        m_currentFrame = 0;
        return 0;
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::SetTimer(m_hWnd, AVICTRL_TIMER, m_frameInterval, &CAVICtrl::TimerProc);
    m_playing = true;
    return 1;
}

// With rewind the first frame is shown again, whether or not the timer was running; without it the
// current frame stays.
int CAVICtrl::Stop(BOOL rewind) {
    if (rewind) {
        m_currentFrame = 0;
        if (m_hWnd && ::IsWindow(m_hWnd))
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    if (m_playing) {
        if (m_hWnd)
            ::KillTimer(m_hWnd, AVICTRL_TIMER);
        m_playing = false;
    }
    return 1;
}

void CALLBACK CAVICtrl::TimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    if (id != AVICTRL_TIMER)
        return;
    // A timer procedure gets no object pointer, so the control is found through MFC's permanent
    // handle map. A window without a CAVICtrl attached gives null and the tick is dropped.
    if (auto* control = dynamic_cast<CAVICtrl*>(CWnd::FromHandlePermanent(window)))
        control->Tick();
}

void CAVICtrl::Tick() {
    if (!m_stream || !m_frameCount)
        return;
    // Frames run from 0 to m_frameCount - 1: with 10 frames, the tick after frame 9 goes back to 0
    // and either loops on or stops there.
    if (++m_currentFrame >= m_frameCount) {
        m_currentFrame = 0;
        if (m_stopAtEnd) {
            Stop(TRUE);
            return;
        }
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool CAVICtrl::MakeBackground(int width, int height) {
    // The old surface and its size go first, so after a failure the size is 0 × 0 and the next
    // PaintFrame tries again.
    ReleaseBackground();
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = ::GetDC(m_hWnd);
    const bool made = MakeSurface(screen, width, height, &m_backgroundDC, &m_backgroundBitmap,
                                  &m_previousBitmap, &m_backgroundBits);
    ::ReleaseDC(m_hWnd, screen);
    if (made) {
        m_backgroundWidth = width;
        m_backgroundHeight = height;
    }
    return made;
}

void CAVICtrl::FillBackground() {
    if (!m_backgroundBits)
        return;
    const uint32_t fill = PixelOf(::GetSysColor(COLOR_WINDOW));
    std::fill(m_backgroundBits, m_backgroundBits + size_t(m_backgroundWidth) * m_backgroundHeight, fill);
}

// Copies what the parent's DC shows at this window's place. Pixels of the key colour are later
// replaced from this copy, which makes them look transparent.
void CAVICtrl::CaptureParentBackground() {
    HWND parent = ::GetParent(m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!parent || !MakeBackground(client.right, client.bottom))
        return;
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    const LONG ex = ::GetWindowLongA(m_hWnd, GWL_EXSTYLE);
    const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    // The window rectangle includes the border, but the copy must begin at the client origin, so
    // the corner is moved inwards by the thickness of the edge or border.
    if (ex & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME))
        ::OffsetRect(&w, ::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
    else if (style & WS_BORDER)
        ::OffsetRect(&w, ::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
    POINT at{w.left, w.top};
    ::ScreenToClient(parent, &at);
    HDC parentDC = ::GetDC(parent);
    ::BitBlt(m_backgroundDC, 0, 0, client.right, client.bottom, parentDC, at.x, at.y, SRCCOPY);
    ::ReleaseDC(parent, parentDC);
}

bool CAVICtrl::PaintFrame(HDC dc) {
    if (!m_stream || !m_getFrame)
        return false;
    auto* frame =
        static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_getFrame, static_cast<LONG>(m_currentFrame)));
    if (!frame)
        return false; // a frame that cannot be decoded is skipped
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return false;
    // No background yet, or one of another size: it is replaced by a plain field of the window
    // colour. Matching sizes are required, since the loop below uses one index for both surfaces.
    if (!m_backgroundBits || m_backgroundWidth != w || m_backgroundHeight != h) {
        if (MakeBackground(w, h))
            FillBackground();
    }
    if (!m_frameBits || m_frameWidth != w || m_frameHeight != h) {
        FreeSurface(&m_frameDC, &m_frameBitmap, &m_framePrevious, &m_frameBits);
        if (!MakeSurface(dc, w, h, &m_frameDC, &m_frameBitmap, &m_framePrevious, &m_frameBits))
            return false;
        m_frameWidth = w;
        m_frameHeight = h;
    }
    if (!m_backgroundBits)
        return false;
    // The frame over a field of the key, so that what it does not cover shows the background.
    const uint32_t key = PixelOf(m_transparent);
    const size_t n = size_t(w) * h;
    // The whole surface is refilled for each frame, or parts of the previous frame would remain
    // around a picture smaller than the client. DrawDibDraw finds the pixels behind the header, as
    // the bits pointer is null. GdiFlush then completes pending GDI drawing before the pixels are
    // read directly.
    std::fill(m_frameBits, m_frameBits + n, key);
    DrawDibDraw(m_drawDib, m_frameDC, m_drawLeft, m_drawTop, m_drawWidth, m_drawHeight, frame, nullptr, 0, 0,
                -1, -1, 0);
    ::GdiFlush();
    // Mask and compose: key pixels take the background's.
    for (size_t i = 0; i < n; ++i) {
        // The top byte carries no colour and is masked off, so that it cannot spoil the comparison
        // with the key.
        const uint32_t p = m_frameBits[i] & 0x00FFFFFFu;
        m_frameBits[i] = p == key ? m_backgroundBits[i] : p;
    }
    ::BitBlt(dc, 0, 0, w, h, m_frameDC, 0, 0, SRCCOPY);
    return true;
}

void CAVICtrl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc && m_stream)
        PaintFrame(dc);
    ::EndPaint(m_hWnd, &ps);
}

// Returning TRUE without erasing avoids flicker, since PaintFrame covers the whole client area.
// The stale flag is cleared before the capture, so the parent is copied once per change and not at
// every erase.
BOOL CAVICtrl::OnEraseBkgnd(CDC*) {
    if (m_backgroundStale) {
        m_backgroundStale = FALSE;
        if (m_stream && !(m_options & AVICTRL_OPAQUE))
            CaptureParentBackground();
    }
    return TRUE;
}

void CAVICtrl::OnWindowPosChanging(WINDOWPOS* pos) {
    // SWP_SHOWWINDOW - 1 is 0x3F, the flags below SWP_SHOWWINDOW. The background goes stale when
    // no flag from SWP_SHOWWINDOW upwards is set, as with a plain move or resize; showing or
    // hiding leaves it as it is.
    if (pos && !(pos->flags & ~(SWP_SHOWWINDOW - 1)))
        m_backgroundStale = TRUE;
    CWnd::OnWindowPosChanging(pos);
}

void CAVICtrl::OnSysColorChange() {
    // An opaque background consists of a system colour and has to follow it; one copied from the
    // parent is left alone here.
    if (m_backgroundDC && (m_options & AVICTRL_OPAQUE))
        FillBackground();
}

void CAVICtrl::OnDestroy() {
    // The timer belongs to the window and is killed while m_hWnd is still valid. The stream stays
    // open until Close.
    Stop(FALSE);
    CWnd::OnDestroy();
}
