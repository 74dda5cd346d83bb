// The hyperlink static: look, hover and the click's actions.
#include "legacy/StaticUrl.h"

#include "legacy/LegacyServices.h"

#include "core/AppServices.h"

#include <shellapi.h>

#include <cctype>
#include <cstring>

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

CStaticUrl::CStaticUrl() {
    SetLinkFont(nullptr);
}

CStaticUrl::~CStaticUrl() {
    if (m_font)
        ::DeleteObject(m_font);
}

// Options bit 0 is read here, so SetOptions has to come before this call. Without a window only
// the address is stored, and the window text stays as it is.
void CStaticUrl::SetUrl(const char* address) {
    m_address = address ? address : "";
    if (!(m_options & 1) && m_hWnd)
        SetWindowText(m_address.c_str());
}

void CStaticUrl::SetColours(COLORREF normal, COLORREF hover) {
    m_normal = normal;
    m_hover = hover;
}

void CStaticUrl::SetAction(int action, int parameter) {
    m_action = action;
    m_parameter = parameter;
}

// The fader of fonts is this object: the font made here is owned by it, replaces the previous one
// and goes with the destructor. Nothing is repainted, so a new font shows at the next paint.
void CStaticUrl::SetLinkFont(const LOGFONT* font) {
    LOGFONT f{};
    if (font && font->lfHeight != 0) {
        f = *font;
    } else {
        // A negative height asks for the character height rather than the cell height. The zeroed
        // structure keeps the face name terminated after the bounded copy.
        f.lfHeight = -11;
        f.lfUnderline = TRUE;
        f.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(f.lfFaceName, "Arial", sizeof f.lfFaceName - 1);
    }
    if (m_font)
        ::DeleteObject(m_font);
    m_font = ::CreateFontIndirectA(&f);
}

bool CStaticUrl::IsOpenableAddress(const std::string& address) {
    // Only web and mail addresses: a local file, a program or another scheme is never handed to
    // the shell's "open".
    if (address.find_first_of(" \t\r\n\"'") != std::string::npos)
        return false;
    return (StartsWithNoCase(address, "http://") && address.size() > 7) ||
           (StartsWithNoCase(address, "https://") && address.size() > 8) ||
           (StartsWithNoCase(address, "mailto:") && address.size() > 7);
}

void CStaticUrl::Failed() {
    if (m_failed)
        m_failed();
}

// Each path that returns false goes through Failed first, so a caller need not report the failure
// again.
bool CStaticUrl::Activate() {
    switch (m_action) {
    case 0: {
        // A text never set as a link is no address.
        const std::string address = m_address;
        if (!IsOpenableAddress(address)) {
            Failed();
            return false;
        }
        const auto result = reinterpret_cast<uintptr_t>(
            ::ShellExecuteA(m_hWnd, "open", address.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
        // ShellExecute reports success with a value above 32; anything up to 32 is an error code.
        if (result <= 32) {
            Failed();
            return false;
        }
        return true;
    }
    // The command is sent synchronously with a zero lParam, as a menu command would be. True means
    // that the main window existed, not that it handled the command.
    case 1: {
        HWND main = GetMainFrameHwnd();
        if (!main || !::IsWindow(main)) {
            Failed();
            return false;
        }
        ::SendMessageA(main, WM_COMMAND, WPARAM(m_parameter), 0);
        return true;
    }
    // Parameter 5 asks for topic 0x10005. A missing help service and one that returns false both
    // end in Failed.
    case 2:
        if (auto help = legacy::LegacyShellServices().openHelpTopic;
            help && help(UINT(m_parameter) + 0x10000))
            return true;
        Failed();
        return false;
    default:
        Failed();
        return false;
    }
}

// The display text wins over the window text, which is read up to 1024 characters. BeginPaint and
// EndPaint must stay paired, or the window keeps receiving WM_PAINT.
void CStaticUrl::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!dc)
        return;
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    char window[1025] = "";
    ::GetWindowTextA(m_hWnd, window, sizeof window);
    const std::string text = m_displayText.empty() ? std::string(window) : m_displayText;
    HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
    ::SetTextColor(dc, m_hovering ? m_hover : m_normal);
    ::SetBkMode(dc, TRANSPARENT);
    // The low five bits of a static control's style hold its type as a number, not as separate
    // flags, so they are masked and compared whole.
    const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE) & 0x1F;
    const UINT align = style == SS_CENTER ? DT_CENTER : style == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    ::DrawTextA(dc, text.c_str(), int(text.size()), &c, DT_SINGLELINE | DT_VCENTER | align);
    // The font must be out of the DC before SetLinkFont or the destructor deletes it.
    if (old)
        ::SelectObject(dc, old);
    ::EndPaint(m_hWnd, &ps);
}

// A static control gets mouse messages only with the SS_NOTIFY style; without it neither hover nor
// click arrives here.
LRESULT CStaticUrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Colour 0 stands for no background, so black is not painted here and erasing is left to
        // the base class.
        if (m_background) {
            RECT c{};
            ::GetClientRect(m_hWnd, &c);
            HBRUSH brush = ::CreateSolidBrush(m_background);
            ::FillRect(reinterpret_cast<HDC>(wParam), &c, brush);
            ::DeleteObject(brush);
            return 1;
        }
        break;
    case WM_MOUSEMOVE: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        RECT c{};
        ::GetClientRect(m_hWnd, &c);
        const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        // The capture is what lets the control see the pointer leave: without it the moves outside
        // the window would go elsewhere and the hover colour would stay. The first move outside
        // releases it again.
        if (::PtInRect(&c, p)) {
            if (::GetCapture() != m_hWnd)
                ::SetCapture(m_hWnd);
            m_hovering = true;
            if (HCURSOR link = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_LINK_CURSOR)))
                ::SetCursor(link);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        } else if (m_hovering) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            m_hovering = false;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return r;
    }
    case WM_LBUTTONUP:
        // Hover and capture are dropped before the action runs, because the action may bring up
        // another window, which needs the mouse.
        if (m_hovering) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            m_hovering = false;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        Activate();
        return 0;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
