#include "WOXToolTip.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The window class of a tip with the given class style: the system's tool tip class when the
// style is its own (or none is asked), else a copy of that class under a name of its own,
// registered once per style.
std::string TipClassWithStyle(UINT classStyle) {
    WNDCLASSA system{};
    if (classStyle == 0 || !::GetClassInfoA(nullptr, TOOLTIPS_CLASS, &system) ||
        (system.style & ~UINT(CS_GLOBALCLASS)) == classStyle)
        return TOOLTIPS_CLASS;
    static std::mutex lock;
    static std::map<UINT, std::string> registered;
    std::lock_guard<std::mutex> guard(lock);
    auto found = registered.find(classStyle);
    if (found != registered.end())
        return found->second;
    char name[48];
    std::snprintf(name, sizeof(name), "WOXToolTip_%X", classStyle);
    WNDCLASSA own = system;
    own.style = classStyle | CS_GLOBALCLASS;
    own.lpszClassName = name;
    WNDCLASSA existing{};
    if (!::RegisterClassA(&own) && !::GetClassInfoA(nullptr, name, &existing))
        return TOOLTIPS_CLASS;
    return registered.emplace(classStyle, name).first->second;
}

} // namespace

BOOL CWOX_ToolTip::CreateOfClass(CWnd* owner, const char* className) {
    if (!owner || !owner->m_hWnd)
        return FALSE;
    if (!CWnd::CreateEx(0, className, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner->m_hWnd, nullptr))
        return FALSE;
    m_owner = owner->m_hWnd;
    return TRUE;
}

BOOL CWOX_ToolTip::Create(CWnd* owner) {
    return CreateOfClass(owner, TOOLTIPS_CLASS);
}

BOOL CWOX_ToolTip::Create(CWnd* owner, UINT classStyle, const char* styleName) {
    if (!CreateOfClass(owner, TipClassWithStyle(classStyle).c_str()))
        return FALSE;
    m_styleName = styleName ? styleName : "";
    return TRUE;
}

void CWOX_ToolTip::UpdateToolText(const char* text, UINT_PTR toolId, const RECT& rect) {
    if (!m_hWnd || !m_owner || toolId == 0)
        return;
    CWnd* owner = CWnd::FromHandle(m_owner);
    TOOLINFO info{};
    m_lastTool = toolId;
    if (!GetToolInfo(info, owner, toolId)) {
        AddTool(owner, text ? text : "", &rect, toolId);
        return;
    }
    SetToolRect(owner, toolId, &rect);
    UpdateTipText(text ? text : "", owner, toolId);
}

void CWOX_ToolTip::Suspend() {
    StopTimer();
    m_tracking = false;
    m_restStored = false;
    if (m_hWnd)
        Pop();
}

namespace {
constexpr UINT_PTR kShowTimer = 0x7107;
constexpr UINT kShowDelay = 500;
} // namespace

void CWOX_ToolTip::Activate() {
    m_tracking = true;
}

void CWOX_ToolTip::TrackMouse() {
    if (!m_tracking || !m_hWnd)
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (m_restStored && (cursor.x != m_rest.x || cursor.y != m_rest.y)) {
        // The cursor moved on: the next call starts a new rest.
        m_restStored = false;
        return;
    }
    if (m_restStored)
        return;
    m_rest = cursor;
    m_restStored = true;
    ::KillTimer(m_hWnd, kShowTimer);
    m_showArmed = ::SetTimer(m_hWnd, kShowTimer, kShowDelay, &CWOX_ToolTip::OnShowTimer) != 0;
}

void CWOX_ToolTip::StopTimer() {
    if (!m_showArmed)
        return;
    m_showArmed = false;
    if (m_hWnd)
        ::KillTimer(m_hWnd, kShowTimer);
}

void CALLBACK CWOX_ToolTip::OnShowTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    auto* tip = dynamic_cast<CWOX_ToolTip*>(CWnd::FromHandlePermanent(window));
    if (!tip || !tip->m_showArmed)
        return;
    tip->m_showArmed = false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (!tip->m_tracking || !tip->m_restStored || cursor.x != tip->m_rest.x || cursor.y != tip->m_rest.y)
        return;
    tip->ShowTool(tip->m_lastTool);
}

void CWOX_ToolTip::ShowTool(UINT_PTR toolId) {
    if (!m_hWnd || !m_owner || !CanShowTip(false))
        return;
    TOOLINFO info{};
    if (!GetToolInfo(info, CWnd::FromHandle(m_owner), toolId))
        return;
    // The tip shows the tool under the mouse: the owner's mouse over the tool's centre.
    MSG move{};
    move.hwnd = m_owner;
    move.message = WM_MOUSEMOVE;
    const POINT centre{(info.rect.left + info.rect.right) / 2, (info.rect.top + info.rect.bottom) / 2};
    move.lParam = MAKELPARAM(centre.x, centre.y);
    move.pt = centre;
    ::ClientToScreen(m_owner, &move.pt);
    RelayEvent(&move);
    Popup();
    ::UpdateWindow(m_hWnd);
}

bool CWOX_ToolTip::IsTipShown() const {
    return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

CString CWOX_ToolTip::GetShownText() const {
    char text[256] = {};
    if (m_hWnd)
        ::GetWindowTextA(m_hWnd, text, int(sizeof(text)));
    return text;
}

CString CWOX_ToolTip::GetToolText(UINT_PTR toolId) const {
    CString text;
    if (m_hWnd && m_owner)
        GetText(text, CWnd::FromHandle(m_owner), toolId);
    return text;
}

namespace {
HFONT g_sharedFont = nullptr; // GUI thread only
}

HFONT CWOX_ToolTip::GetSharedFont() {
    return g_sharedFont;
}

void CWOX_ToolTip::SetSharedFont(HFONT font) {
    if (g_sharedFont && g_sharedFont != font)
        ::DeleteObject(g_sharedFont);
    g_sharedFont = font;
}

bool CWOX_ToolTip::ReadSkinColor(const char* file, const char* section, const char* key, COLORREF* colour,
                                 DWORD) {
    if (!file || !section || !key)
        return false;
    char text[256] = {};
    static const char kMissing[] = "\x01";
    ::GetPrivateProfileStringA(section, key, kMissing, text, sizeof text, file);
    if (std::strcmp(text, kMissing) == 0)
        return false;
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = ' ';
    int v[4] = {0, 0, 0, 0};
    const int n = std::sscanf(text, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    const bool inRange = n >= 3 && v[0] >= 0 && v[0] <= 255 && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255;
    if (colour && inRange && (n == 3 || v[3] == 0))
        *colour = static_cast<COLORREF>(v[0]) | (static_cast<COLORREF>(v[1]) << 8) | (static_cast<COLORREF>(v[2]) << 16);
    return true;
}

void CWOX_ToolTip::HideAndReset() {
    StopTimer();
    if (IsTipShown())
        ::ShowWindow(m_hWnd, SW_HIDE);
    if (m_hWnd)
        Pop();
    m_ownerId = 0;
}

bool CWOX_ToolTip::RecheckOwnerUnderCursor() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    UINT_PTR id = 0;
    if (GetToolOwnerId(&id, ::WindowFromPoint(cursor)) && m_ownerId) {
        if (!id)
            return false;
        m_ownerId = id;
    }
    return true;
}
