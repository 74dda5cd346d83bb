// The TN button: set-up, pictures, mouse, repeat and help text.
#include "legacy/TN_UniButton.h"

#include "legacy/LegacyServices.h"

#include "SOLEN/SkinImages.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns window messages into a few state flags and paints the button from them. Init fills
// captions, help text and pictures; WindowProc then changes the pressed, checked and hover flags
// and invalidates, and Paint reads them later. Hit tests and buffered painting share DrawingRect,
// so the clickable area matches the drawn one. Mouse capture ties the steps together: hover and
// presses take it so that the pointer's leaving and the release still reach this window, and Left
// or the release gives it back.
std::string FormatHelpText(const char* help, const char* const* arguments, long objectId, bool* tooFew) {
    std::string out;
    const std::string text = help ? help : "";
    bool missing = false;
    const char* const* next = arguments;
    for (size_t at = 0; at < text.size();) {
        // Near the end compare sees fewer than two characters and simply fails to match, so a last
        // "%" is copied as it is. Other percent signs are plain text too. "%s of %s" with the
        // single argument "3" gives "3 of " and sets missing.
        if (text.compare(at, 2, "%s") == 0) {
            // The argument list ends with a null pointer. next is not moved past it, so later
            // places count as missing as well.
            if (next && *next) {
                out += *next++;
            } else {
                missing = true; // the place is dropped, the rest follows
            }
            at += 2;
            continue;
        }
        out += text[at++];
    }
    if (missing) {
        TraceLog("****************************************************************\n");
        TraceLog("* WARNING!!!                                                   *\n");
        TraceLog("* Zu wenige Strings uebergeben oder zuviele %%s im Hilfestring! *\n");
        TraceLog("* (TN_UniButton, function init, object id: %d)            *\n", int(objectId));
        TraceLog("****************************************************************\n");
    }
    if (tooFew)
        *tooFew = missing;
    return out;
}

// Defined here because the header only forward-declares CDIB, and destroying the unique_ptr
// members needs the complete type.
TN_UniButton::TN_UniButton() = default;
TN_UniButton::~TN_UniButton() = default;

void TN_UniButton::Init(TN_UniButtonParams params) {
    // This copies the record's pointers, not what they point to. The other methods read only its
    // ids, colours and caption offsets.
    m_params = params;
    m_flags = params.flags;
    m_checked = false;
    m_soundAvailable = false;
    if (params.soundPath && *params.soundPath) {
        m_soundPath = params.soundPath;
        // Opening the file is just the test that it can be read; hovering plays a sound only if
        // this succeeded.
        if (FILE* f = std::fopen(m_soundPath.c_str(), "rb")) {
            m_soundAvailable = true;
            std::fclose(f);
        }
    }
    m_helpText.clear();
    if (params.helpStringId) {
        const char* help = LoadResString(UINT(params.helpStringId));
        // Without the flag or without a list, any "%s" stays in the help text literally.
        m_helpText = (m_flags & TNB_HELP_ARGUMENTS) && params.helpArguments
                         ? FormatHelpText(help, params.helpArguments, long(params.controlId))
                         : std::string(help ? help : "");
    }
    m_normal =
        legacy::LoadSkinPicture(params.normalImage ? static_cast<const char*>(*params.normalImage) : nullptr);
    m_pressedImage = legacy::LoadSkinPicture(
        params.pressedImage ? static_cast<const char*>(*params.pressedImage) : nullptr);
    m_disabled = legacy::LoadSkinPicture(
        params.disabledImage ? static_cast<const char*>(*params.disabledImage) : nullptr);
    m_hover =
        legacy::LoadSkinPicture(params.hoverImage ? static_cast<const char*>(*params.hoverImage) : nullptr);
    // True when no picture was named or its loading failed; Paint then makes the down look out of
    // the normal picture.
    m_noPressedImage = !params.pressedImage || !m_pressedImage;
    if (params.text && *params.text) {
        m_caption = params.text;
    } else if ((m_flags & TNB_WINDOW_TEXT) && m_hWnd) {
        // Starts empty so that a failed read gives an empty caption; longer window texts are cut
        // to 255 characters.
        char text[256] = "";
        ::GetWindowTextA(m_hWnd, text, sizeof text);
        m_caption = text;
    } else {
        m_caption.clear();
    }
}

int TN_UniButton::GetToggleState() const {
    return (m_flags & TNB_TOGGLE) ? (m_checked ? 1 : 0) : -1;
}

RECT TN_UniButton::DrawingRect() const {
    RECT r{0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &r);
    // The normal picture's size replaces the client area here. With a 40 by 20 picture in a 100 by
    // 30 window, x = 39 is inside and x = 40 is not, since PtInRect leaves out the right and
    // bottom edges.
    if ((m_flags & TNB_IMAGE_SIZE) && m_normal) {
        r.right = r.left + m_normal->GetWidth();
        r.bottom = r.top + m_normal->GetHeight();
    }
    return r;
}

bool TN_UniButton::Inside(POINT p) const {
    const RECT r = DrawingRect();
    return ::PtInRect(&r, p) != 0;
}

// The id goes into the low word and the code into the high word: id 100 with code 5 gives
// 0x00050064, so the id must fit 16 bits. Posting instead of sending lets the button finish its
// own message before the parent reacts.
void TN_UniButton::Post(int code) {
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageA(parent, WM_COMMAND, WPARAM(UINT(m_params.controlId) + (UINT(code) << 16)),
                       reinterpret_cast<LPARAM>(m_hWnd));
}

void TN_UniButton::SetHelp(bool on) {
    if (!m_params.helpControlId)
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SetDlgItemTextA(parent, m_params.helpControlId, on ? m_helpText.c_str() : "");
}

// May be called repeatedly, as capture, sound and look are touched only if they are active.
// Capture stays while either mouse button is held, otherwise its release could be lost.
void TN_UniButton::Left() {
    // The pointer left (or a press began): capture, sound, hover look and help end.
    if (::GetCapture() == m_hWnd && !m_pressed && !m_rightPressed)
        ::ReleaseCapture();
    if (m_soundPlaying) {
        LegacyPlayWave(m_soundPath.c_str());
        m_soundPlaying = false;
    }
    if (m_hoverLook) {
        m_hoverLook = false;
        Invalidate(TRUE);
    }
    SetHelp(false);
}

void TN_UniButton::Paint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    if (!screen)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Direct mode draws straight onto the window, without buffer, grey ground or caption, and a
    // disabled button draws nothing. Right and bottom alignment work from the client edge: a
    // picture 30 wide in a client 100 wide starts at x = 70.
    if (m_flags & TNB_DIRECT) {
        if (m_enabled && m_normal) {
            CDIB* image = (m_downLook && m_pressedImage) ? m_pressedImage.get()
                          : (m_hoverLook && m_hover)     ? m_hover.get()
                                                         : m_normal.get();
            const int w = image->GetWidth(), h = image->GetHeight();
            const int x = (m_flags & TNB_DIRECT_RIGHT) ? client.right - w : 0;
            const int y = (m_flags & TNB_DIRECT_BOTTOM) ? client.bottom - h : 0;
            image->DrawTransparent(screen, x, y, RGB(255, 0, 255));
        }
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    const RECT r = DrawingRect();
    HDC dc = ::CreateCompatibleDC(screen);
    // An empty rectangle still gets a bitmap of one pixel, because a zero size would yield a
    // monochrome one.
    HBITMAP bitmap =
        ::CreateCompatibleBitmap(screen, std::max<LONG>(1, r.right), std::max<LONG>(1, r.bottom));
    // The former bitmap is kept to be selected back at the end; a bitmap still selected into a DC
    // cannot be deleted.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    // A missing picture leaves the grey ground showing.
    auto draw = [&](CDIB* image, int x, int y) {
        if (!image)
            return;
        if (m_flags & TNB_STRETCHED)
            image->StretchDraw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, image->GetWidth(),
                               image->GetHeight());
        else
            image->DrawAt(dc, x, y);
    };
    COLORREF colour = m_params.textColour;
    int dx = 1, dy = 0;
    if (m_enabled && m_downLook) {
        if (m_noPressedImage) {
            if (m_normal)
                m_normal->DrawAt(dc, 1, 1);
            RECT edge = r;
            ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
        } else {
            draw(m_pressedImage.get(), 0, 0);
        }
        colour = m_params.pressedTextColour;
        dx = 2 + m_params.captionOffsetX;
        dy = 1;
    } else if (m_enabled) {
        draw(m_hoverLook && m_hover ? m_hover.get() : m_normal.get(), 0, 0);
        dx += m_params.captionOffsetX;
        dy += m_params.captionOffsetY;
    } else {
        // Without a disabled picture the normal one is greyed; without either, only the ground and
        // the caption remain.
        if (m_disabled)
            draw(m_disabled.get(), 0, 0);
        else if (m_normal)
            m_normal->DrawGreyed(dc, 0, 0);
        colour = RGB(0x64, 0x64, 0x64);
        dx = 3 + m_params.captionOffsetX;
        dy = 1 + m_params.captionOffsetY;
    }
    if (!m_caption.empty()) {
        LOGFONT f{};
        f.lfHeight = 14;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfQuality = BYTE(LegacyFontQuality());
        f.lfPitchAndFamily = FF_SWISS;
        // Copying one byte less than the field holds keeps the final zero of the cleared record,
        // so a long font name stays terminated.
        std::strncpy(f.lfFaceName, LegacyProgramFontName(), sizeof f.lfFaceName - 1);
        HFONT font = ::CreateFontIndirectA(&f);
        HGDIOBJ oldFont = ::SelectObject(dc, font);
        ::SetBkMode(dc, TRANSPARENT);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, m_caption.c_str(), int(m_caption.size()), &size);
        // The coloured text is drawn one pixel up and left of this point, the white emboss exactly
        // on it. With width 100, a caption 40 wide and dx 1, x is 50 - 20 + 1 = 31, so the
        // coloured text starts at 30.
        const int x = r.left + (r.right - r.left) / 2 - size.cx / 2 + dx;
        const int y = r.top + (r.bottom - r.top) / 2 - size.cy / 2 + dy;
        if ((m_flags & TNB_EMBOSSED) && m_enabled) {
            ::SetTextColor(dc, RGB(255, 255, 255));
            ::TextOutA(dc, x, y, m_caption.c_str(), int(m_caption.size()));
        }
        ::SetTextColor(dc, colour);
        ::TextOutA(dc, x - 1, y - 1, m_caption.c_str(), int(m_caption.size()));
        ::SelectObject(dc, oldFont);
        ::DeleteObject(font);
    }
    ::BitBlt(screen, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT TN_UniButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The casts to short keep the sign: under capture the pointer may be left of or above the
    // window, and 0xFFFB must read as -5, not 65531.
    const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a flicker before Paint covers it.
        return 1;
    case BM_SETCHECK:
        // Ignored for push buttons and during a left press, whose release settles the state
        // itself. No command is posted, so the parent can set the check without getting a click
        // back.
        if (!m_pressed && (wParam == 0 || wParam == 1) && (m_flags & TNB_TOGGLE)) {
            m_checked = wParam == 1;
            m_downLook = m_checked;
            Invalidate(FALSE);
        }
        return 0;
    case BM_GETCHECK:
        return m_checked ? 1 : 0;
    case WM_SETTEXT:
        // The text is kept in m_caption alone; the base class never sees this message, so the
        // window's own text stays as it was.
        m_caption = lParam ? reinterpret_cast<const char*>(lParam) : "";
        Invalidate(FALSE);
        return 1;
    case WM_ENABLE:
        m_enabled = wParam != 0;
        Invalidate(FALSE);
        return 0;
    case WM_GETDLGCODE:
        return CStatic::WindowProc(message, wParam, lParam) | DLGC_BUTTON;
    case WM_MOUSEMOVE:
        SetHelp(true);
        if (m_pressed)
            return 0;
        if (Inside(p) && m_enabled) {
            if (!m_soundPlaying && m_soundAvailable) {
                LegacyPlayWave(m_soundPath.c_str());
                m_soundPlaying = true;
            }
            if (m_hover && !m_hoverLook) {
                m_hoverLook = true;
                Invalidate(TRUE);
            }
            // Without capture no move message would arrive once the pointer is off the window, and
            // the hover look would stay on.
            if ((m_soundPlaying || m_hoverLook) && ::GetCapture() != m_hWnd)
                ::SetCapture(m_hWnd);
        } else {
            Left();
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (!Inside(p))
            return 0;
        // Must run before m_pressed is set: Left gives up the hover's capture only while no button
        // counts as held. The capture taken next belongs to the press.
        Left();
        ::SetCapture(m_hWnd);
        m_pressed = true;
        if (!(m_flags & TNB_PASSIVE))
            m_downLook = true;
        Invalidate(TRUE);
        if (m_flags & TNB_CLICK_ON_PRESS)
            Post(0);
        // Ticks come every 180 ms and the fifth is the first to post, so repeats begin after about
        // 900 ms and then follow each tick.
        if (m_flags & TNB_AUTOREPEAT) {
            m_repeatCounter = 0;
            ::SetTimer(m_hWnd, UINT_PTR(m_params.controlId), kRepeatMillis, nullptr);
        }
        return 0;
    case WM_TIMER:
        if (wParam == UINT_PTR(m_params.controlId)) {
            if (++m_repeatCounter >= kRepeatFirstTick)
                Post(0);
            return 0;
        }
        break;
    case WM_LBUTTONUP: {
        // A release whose press began elsewhere is no click.
        if (!m_pressed)
            return 0;
        ::KillTimer(m_hWnd, UINT_PTR(m_params.controlId));
        m_pressed = false;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        // Letting go outside cancels: no toggle and no click, and a toggle button returns to the
        // look of its unchanged check.
        const bool inside = Inside(p);
        if (m_flags & TNB_TOGGLE) {
            if (inside && !(m_flags & TNB_PASSIVE))
                m_checked = !m_checked;
            m_downLook = m_checked;
        } else {
            m_downLook = false;
        }
        Invalidate(TRUE);
        if (!(m_flags & TNB_CLICK_ON_PRESS) && inside)
            Post(0);
        m_repeatCounter = 0;
        RECT c{};
        ::GetClientRect(m_hWnd, &c);
        SetHelp(::PtInRect(&c, p) != 0);
        return 0;
    }
    // Windows sends this in place of the second press, and a normal release follows. The parent
    // thus gets 0, 5, 0, or 0, 5 with TNB_CLICK_ON_PRESS, and a toggle button flips twice.
    case WM_LBUTTONDBLCLK:
        if (!Inside(p))
            return 0;
        ::SetCapture(m_hWnd);
        m_pressed = true;
        m_downLook = true;
        Invalidate(TRUE);
        Post(5);
        return 0;
    case WM_RBUTTONDOWN:
        Left();
        if (Inside(p)) {
            ::SetCapture(m_hWnd);
            m_rightPressed = true;
        }
        return 0;
    case WM_RBUTTONUP: {
        if (!m_rightPressed)
            return 0;
        m_rightPressed = false;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (Inside(p))
            Post(2);
        RECT c{};
        ::GetClientRect(m_hWnd, &c);
        SetHelp(::PtInRect(&c, p) != 0);
        return 0;
    }
    case WM_KEYDOWN:
        TraceLog("KEYDOWN in TN_UniButton\n");
        // Bit 30 tells that the key was already down, so holding the space bar toggles playback
        // once. It does not click the button.
        if (wParam == VK_SPACE && !(lParam & 0x40000000)) {
            Left();
            if (auto toggle = legacy::LegacyShellServices().togglePlayback)
                toggle();
        }
        return 0;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
