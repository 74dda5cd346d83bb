#include "SOLEN/QV_Static.h"

#include "SOLEN/SkinImages.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int TextWidth(HDC dc, const char* text, SIZE* size = nullptr) {
    SIZE s{};
    ::GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &s);
    if (size)
        *size = s;
    return int(s.cx);
}

} // namespace

QV_Static::QV_Static() = default;

QV_Static::~QV_Static() {
    if (m_memoryBitmap)
        ::DeleteObject(m_memoryBitmap);
    if (m_memoryDC)
        ::DeleteDC(m_memoryDC);
    if (m_snapshot)
        ::DeleteObject(m_snapshot);
    delete m_background;
}

void QV_Static::Init(int id, const char* text, int fontHeight, COLORREF textColour, int flags,
                     const CDIB* sheet, int left, int top, int right, int bottom, CWnd* notify) {
    m_buffersMade = true;
    if (!m_background)
        m_background = new CDIB;
    m_notify = notify ? notify : GetParent();
    m_id = id;
    m_look.SetColour(nullptr, textColour);
    m_flags = flags;
    m_embossed = (flags & QVS_EMBOSSED) != 0;
    m_transparent = (flags & QVS_TRANSPARENT) != 0;
    m_black = (flags & QVS_BLACK) != 0;
    m_solid = (flags & QVS_SOLID) != 0;
    m_styleAlign = (flags & QVS_STYLE_ALIGN) != 0;
    m_frame = (flags & QVS_FRAME) != 0;
    m_dragCursor = (flags & QVS_DRAG_CURSOR) != 0;
    m_backgroundColour = RGB(128, 128, 128);
    if (sheet)
        m_bitmapBackground =
            qv::CutElement(m_background, sheet, RECT{left, top, right, bottom}, nullptr) ? 1 : 0;
    if (text && text[0])
        qv::CopyText(m_text, text);
    else if ((flags & QVS_WINDOW_TEXT) && m_hWnd)
        CStatic::DefWindowProc(WM_GETTEXT, 256, reinterpret_cast<LPARAM>(m_text));
    m_look.MakeProgramFont(m_hWnd, fontHeight, (flags & QVS_NORMAL_WEIGHT) ? FW_DONTCARE : FW_BOLD);
}

void QV_Static::SetText(const char* text) {
    qv::CopyText(m_text, text);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

int QV_Static::SplitLines(const char* text, char lines[][256], int most) {
    int n = 0;
    const char* start = text ? text : "";
    while (n < most) {
        const char* end = std::strchr(start, '\n');
        if (!end) {
            if (*start)
                std::snprintf(lines[n++], 256, "%s", start);
            break;
        }
        const size_t length = std::min<size_t>(size_t(end - start), 255);
        std::memcpy(lines[n], start, length);
        lines[n++][length] = 0;
        start = end + 1;
    }
    return n;
}

void QV_Static::ShortenToWidth(HDC dc, char* text, int limit) {
    int n = int(std::strlen(text));
    int width = TextWidth(dc, text);
    while (width >= limit && width != 0 && n >= 4) {
        text[n - 3] = text[n - 2] = text[n - 1] = '.';
        text[n] = 0;
        --n;
        width = TextWidth(dc, text);
    }
}

void QV_Static::OnPaint() {
    PAINTSTRUCT ps{};
    ::GetClientRect(m_hWnd, &m_client);
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!dc) {
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    if (!m_buffersMade) {
        TraceLog("QV_STATIC Draw without init \n");
        m_buffersMade = true;
        if (!m_background)
            m_background = new CDIB;
    }
    const int w = std::max<LONG>(1, m_client.right), h = std::max<LONG>(1, m_client.bottom);
    if (!m_memoryDC) {
        m_memoryDC = ::CreateCompatibleDC(dc);
        if (!m_memoryDC)
            TraceLog("QV_STATC CreateCompatibleDC failed\n");
        m_memoryBitmap = ::CreateCompatibleBitmap(dc, w, h);
        if (!m_memoryBitmap)
            TraceLog("QV_STATC CreateCompatibleBitmap failed\n");
    }
    if (m_transparent && !m_snapshotTaken) {
        if (HWND parent = ::GetParent(m_hWnd)) {
            HDC parentDC = ::GetDC(parent);
            POINT origin{0, 0};
            ::MapWindowPoints(m_hWnd, parent, &origin, 1);
            m_snapshot = ::CreateCompatibleBitmap(dc, w, h);
            HDC copy = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(copy, m_snapshot);
            ::BitBlt(copy, 0, 0, w, h, parentDC, origin.x, origin.y, SRCCOPY);
            ::GdiFlush();
            ::SelectObject(copy, old);
            ::DeleteDC(copy);
            ::ReleaseDC(parent, parentDC);
        }
        m_snapshotTaken = 1;
    }
    if (m_memoryDC && m_memoryBitmap) {
        HGDIOBJ old = ::SelectObject(m_memoryDC, m_memoryBitmap);
        Draw(m_memoryDC);
        ::BitBlt(dc, 0, 0, m_client.right, m_client.bottom, m_memoryDC, 0, 0, SRCCOPY);
        ::SelectObject(m_memoryDC, old);
    }
    ::EndPaint(m_hWnd, &ps);
}

void QV_Static::Draw(HDC dc) {
    const RECT& c = m_client;
    if (m_transparent && m_snapshot) {
        HDC copy = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(copy, m_snapshot);
        ::BitBlt(dc, 0, 0, c.right, c.bottom, copy, 0, 0, SRCCOPY);
        ::SelectObject(copy, old);
        ::DeleteDC(copy);
    } else if (m_black) {
        ::FillRect(dc, &c, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    } else if (m_solid) {
        HBRUSH brush = ::CreateSolidBrush(m_backgroundColour);
        ::FillRect(dc, &c, brush);
        ::DeleteObject(brush);
    } else if (m_bitmapBackground && m_background && !m_background->IsEmpty()) {
        qv::DrawScaled(m_background, dc, c.left, c.top, c.right - c.left, c.bottom - c.top, 0, 0,
                       m_background->GetWidth(), m_background->GetHeight(), false);
    } else {
        ::FillRect(dc, &c, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    }
    if (m_frame) {
        HBRUSH brush = ::CreateSolidBrush(m_frameColour);
        ::FrameRect(dc, &c, brush);
        ::DeleteObject(brush);
    }
    ::SetBkMode(dc, TRANSPARENT);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    if (!font)
        font = m_look.Font();
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    char lines[64][256];
    const int n = SplitLines(m_text, lines, 64);
    if (n == 1 && !std::strchr(m_text, '\n'))
        ShortenToWidth(dc, lines[0], c.right - c.left);
    const int h = (c.bottom - c.top) / 2;
    const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    for (int i = 0; i < n; ++i) {
        SIZE size{};
        TextWidth(dc, lines[i], &size);
        const int cx = size.cx, cy = size.cy;
        const int centredY = int(std::trunc(h - (n * 0.5 - i) * cy + c.top + 1));
        const int centredX = c.left + (c.right - c.left) / 2 - cx / 2 + 1;
        int x, y;
        if (m_alignment) {
            y = (m_alignment & QVS_ALIGN_MIDDLE)      ? centredY
                : (m_alignment & QVS_ALIGN_TOP_LINES) ? c.top + i * cy + 1
                                                      : c.top;
            x = (m_alignment & QVS_ALIGN_CENTRE)  ? centredX
                : (m_alignment & QVS_ALIGN_RIGHT) ? c.right - cx + 1
                                                  : c.left;
        } else {
            const int mode = !m_styleAlign         ? SS_CENTER
                             : (style & SS_RIGHT)  ? SS_RIGHT
                             : (style & SS_CENTER) ? SS_CENTER
                                                   : 0;
            if (mode == SS_CENTER) {
                y = centredY;
                x = centredX;
            } else if (mode == SS_RIGHT) {
                y = c.top + i * cy + 1;
                x = c.right - cx + 1;
            } else {
                y = c.top + i * cy + 1 + m_textOffsetY;
                x = c.left + m_textOffsetX;
            }
        }
        qv::ControlText::Draw(dc, x, y, lines[i], m_embossed, m_look.Colour());
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

LRESULT QV_Static::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (m_notify && m_notify->m_hWnd)
            ::SendMessageA(m_notify->m_hWnd, QVM_STATIC_CLICK, WPARAM(m_id), 0);
        if (m_dragCallback) {
            if (::GetCapture() != m_hWnd)
                ::SetCapture(m_hWnd);
            m_dragging = 1;
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragCallback) {
            if (m_dragCursor)
                if (HCURSOR cursor =
                        ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_QV_DRAG_CURSOR)))
                    ::SetCursor(cursor);
            if (m_dragging)
                m_dragCallback(p.x, p.y, this);
            return 0;
        }
        if (PtInRect(&m_client, p) && qv::PointerOverSelfOrParent(m_hWnd))
            ShowStatusText();
        break;
    case WM_LBUTTONUP: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        if (m_dragging) {
            ::ReleaseCapture();
            ::InvalidateRect(m_hWnd, &m_client, FALSE);
            ::UpdateWindow(m_hWnd);
        }
        return r;
    }
    case WM_CAPTURECHANGED: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        m_dragging = 0;
        return r;
    }
    // The window's own text stays; asking for the text answers the one shown.
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        std::snprintf(reinterpret_cast<char*>(lParam), size_t(wParam), "%s", m_text);
        return LRESULT(std::strlen(reinterpret_cast<char*>(lParam)));
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(std::strlen(m_text));
    case WM_SETTEXT:
        qv::CopyText(m_text, reinterpret_cast<const char*>(lParam));
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 1;
    case WM_SIZE:
        // A static its owner resizes paints into a buffer of its new size.
        if (m_memoryBitmap)
            ::DeleteObject(m_memoryBitmap);
        if (m_memoryDC)
            ::DeleteDC(m_memoryDC);
        m_memoryBitmap = nullptr;
        m_memoryDC = nullptr;
        break;
    case WM_DESTROY:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
