// The main menu button bar's state machine: keyboard mode, pull-down switching by keys and mouse.
#include "legacy/MainMenuButtonBar.h"

#include "SOLEN/QV_UniButton.h"
#include "WOXUniButton.h"
#include "WOXUniButtonGUIBase.h"
#include "core/AppServices.h"

#include <cstring>

namespace {

// Process-wide Alt flags (GUI thread only).
bool g_altAlone = false;
// Stays set while Alt is held, so that the key's auto-repeat does not set g_altAlone again after
// another key has cleared it.
bool g_altDown = false;

constexpr DWORD kRepeatDelay = 500;
constexpr unsigned kHighlightFlag = 0x20;

bool IsPlainButton(HWND hwnd) {
    char name[16] = "";
    return hwnd && ::GetClassNameA(hwnd, name, sizeof name) > 0 && strcasecmp(name, "Button") == 0;
}

// The first descendant window of that control id, children before grandchildren.
HWND Descendant(HWND parent, int id, int depth = 0) {
    if (HWND direct = ::GetDlgItem(parent, id))
        return direct;
    // The test follows the direct look-up, so a window at depth 7 still has its own children
    // checked but is not searched further. GetDlgItem sees direct children only, hence the
    // recursion.
    if (depth > 6)
        return nullptr;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (HWND found = Descendant(child, id, depth + 1))
            return found;
    return nullptr;
}

} // namespace

void CMainMenuButtonBar::ResetAltFlags() {
    g_altAlone = g_altDown = false;
}

// A hook that is set replaces the system's answer; Key and Now follow the same pattern.
HWND CMainMenuButtonBar::MainWindow() const {
    return m_hooks.mainWindow ? m_hooks.mainWindow() : GetMainFrameHwnd();
}

SHORT CMainMenuButtonBar::Key(int key) const {
    return m_hooks.asyncKeyState ? m_hooks.asyncKeyState(key) : ::GetAsyncKeyState(key);
}

DWORD CMainMenuButtonBar::Now() const {
    return m_hooks.tickCount ? m_hooks.tickCount() : ::GetTickCount();
}

void CMainMenuButtonBar::AddButton(UINT controlId, UINT number, BOOL hasPullDown) {
    auto b = std::make_unique<tagSWOXMainMenuButton>();
    b->controlId = controlId;
    b->number = number;
    b->hasPullDown = hasPullDown;
    m_buttons.push_back(std::move(b));
}

int CMainMenuButtonBar::FindButton(UINT controlId) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->controlId == controlId)
            return int(i);
    return -1;
}

// The window is looked up afresh on each call, so a button that was hidden or created again is
// judged by its present state. An index out of range gives null, which lets callers pass -1. The
// result may be a temporary MFC object and must not be kept.
CWnd* CMainMenuButtonBar::GetVisibleButtonWindow(int index) const {
    if (index < 0 || index >= GetSize())
        return nullptr;
    HWND main = MainWindow();
    if (!main || !::IsWindow(main))
        return nullptr;
    HWND button = Descendant(main, int(m_buttons[size_t(index)]->controlId));
    return button && ::IsWindowVisible(button) ? CWnd::FromHandle(button) : nullptr;
}

// The search wraps round and tries the starting button last. With four buttons, going forward from
// 3 tries 0, 1, 2 and then 3, so a lone visible button is its own neighbour.
int CMainMenuButtonBar::NextVisibleButton(int index, bool forward) const {
    const int n = GetSize();
    if (n == 0)
        return -1;
    int i = index;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i - 1 + n) % n;
        if (i < 0)
            i = forward ? 0 : n - 1;
        if (GetVisibleButtonWindow(i))
            return i;
    }
    return -1;
}

void CMainMenuButtonBar::SetPressedLook(int index, bool on) {
    CWnd* w = GetVisibleButtonWindow(index);
    if (!w)
        return;
    // Only a permanent object has the button's real class, which the casts need; a temporary one
    // is a plain CWnd.
    if (CWnd* permanent = CWnd::FromHandlePermanent(w->m_hWnd)) {
        if (auto* qv = dynamic_cast<QV_UniButton*>(permanent)) {
            on ? qv->Press() : qv->Release();
            return;
        }
        if (auto* wox = dynamic_cast<CWOX_UniButton*>(permanent)) {
            wox->SetCheck(on);
            return;
        }
    }
    if (IsPlainButton(w->m_hWnd))
        ::SendMessageA(w->m_hWnd, BM_SETSTATE, on, 0);
}

void CMainMenuButtonBar::SetHighlightLook(int index, bool on) {
    CWnd* w = GetVisibleButtonWindow(index);
    if (!w)
        return;
    if (CWnd* permanent = CWnd::FromHandlePermanent(w->m_hWnd)) {
        if (auto* qv = dynamic_cast<QV_UniButton*>(permanent)) {
            qv->SetHighlight(on);
            return;
        }
        if (auto* wox = dynamic_cast<CWOX_UniButton*>(permanent)) {
            if (CWOX_UniButtonGUIBase* painter = wox->GetPainter()) {
                const unsigned flags = painter->GetFlags();
                // Only the highlight bit changes; the painter's other flags are kept.
                painter->SetFlags(on ? flags | kHighlightFlag : flags & ~kHighlightFlag);
                wox->Invalidate(FALSE);
            }
            return;
        }
    }
    // The frame's plain buttons show the highlight as their pushed state.
    if (IsPlainButton(w->m_hWnd))
        ::SendMessageA(w->m_hWnd, BM_SETSTATE, on, 0);
}

// Works in two steps: it first lets go of a pressed plain button and resets the selection state,
// then switches to the button in m_pending, if there is one. Callers that pass 0 want just this
// switch or reset, since no button is found for an id that was not added and m_current becomes -1.
void CMainMenuButtonBar::OpenButtonMenu(UINT controlId) {
    if (!MainWindow())
        return;
    if (m_current >= 0 && m_current < GetSize() && !m_buttons[size_t(m_current)]->hasPullDown)
        SetPressedLook(m_current, false);
    m_current = FindButton(controlId);
    m_openPullDown = nullptr;
    m_lastSelectionFlags = 0;
    m_selectionInTopPullDown = TRUE;
    // The low bit of GetAsyncKeyState tells of a press since the last call. Reading both keys and
    // dropping the answers keeps Poll from taking an old tap as a new one.
    Key(VK_LEFT);
    Key(VK_RIGHT);
    if (m_pending < 0)
        return;
    m_current = m_pending;
    // Cleared before the hook runs, so that a nested call does not take the same button a second
    // time.
    m_pending = -1;
    const UINT id = m_buttons[size_t(m_current)]->controlId;
    if (m_buttons[size_t(m_current)]->hasPullDown) {
        if (m_hooks.openPullDown)
            m_hooks.openPullDown(id);
    } else {
        // A button without pull-down is only pressed; the next move or click lets it go.
        m_current = FindButton(id);
    }
    if (m_current >= 0 && m_current < GetSize() && !m_buttons[size_t(m_current)]->hasPullDown)
        SetPressedLook(m_current, true);
}

void CMainMenuButtonBar::OnMenuSelect(UINT, UINT flags, HMENU menu) {
    if (m_current < 0)
        return;
    // Poll uses these two values to decide whether an arrow key belongs to the menu or switches
    // the button.
    m_lastSelectionFlags = flags;
    m_selectionInTopPullDown = menu == m_openPullDown;
    if (!(flags & MF_SYSMENU)) {
        // Each selection outside the system menu restarts the delay, so a held arrow key switches
        // buttons only after the menu selection has rested for that long.
        m_repeatStart = Now();
        m_repeatState = 1;
    }
}

int CMainMenuButtonBar::ButtonAtPoint(POINT screen) const {
    // Runs from the end, so where buttons overlap the one added last wins.
    for (int i = GetSize() - 1; i >= 0; --i)
        if (CWnd* w = GetVisibleButtonWindow(i)) {
            RECT r{};
            ::GetWindowRect(w->m_hWnd, &r);
            if (::PtInRect(&r, screen))
                return i;
        }
    return -1;
}

// Finds a target button from the arrow keys or, with none pressed, from a moved mouse. The target
// then gets the highlight in keyboard mode, or becomes m_pending and replaces the current button.
// Does nothing while no button is current.
void CMainMenuButtonBar::Poll() {
    if (m_current < 0 || m_current >= GetSize())
        return;
    // Held, or pressed and let go since the last poll (a quick tap between two ticks).
    const bool right = (Key(VK_RIGHT) & 0x8001) != 0;
    const bool left = (Key(VK_LEFT) & 0x8001) != 0;
    const bool down = (Key(VK_DOWN) & 0x8001) != 0;
    const tagSWOXMainMenuButton& current = *m_buttons[size_t(m_current)];
    int target = -1;
    if (right || left) {
        // State 0 means no arrow key, 1 waiting for the repeat, 2 repeating. A key first seen at
        // tick 1000 moves at once, is ignored up to 1499 and moves on every poll from 1500 on,
        // unless a menu selection restarts the delay.
        if (m_repeatState == 0) {
            m_repeatStart = Now();
            m_repeatState = 1;
        } else if (m_repeatState == 1) {
            if (Now() - m_repeatStart < kRepeatDelay)
                return;
            m_repeatState = 2;
        }
        if (right) {
            if (current.hasPullDown && (m_lastSelectionFlags & MF_POPUP))
                return; // the right key opens the highlighted sub-menu
            target = NextVisibleButton(m_current, true);
        } else {
            if (!current.highlighted && current.hasPullDown && !m_selectionInTopPullDown)
                return; // the left key closes the open sub-menu
            target = NextVisibleButton(m_current, false);
        }
    } else {
        m_repeatState = 0;
        m_repeatStart = 0;
        const int highlighted = HighlightedIndex();
        if (down && highlighted >= 0) {
            // Down opens the highlighted button. The highlight must go first: a plain button shows
            // highlight and press through the same pushed state, so clearing it afterwards would
            // undo the press.
            m_pending = highlighted;
            SetHighlight(-1);
            OpenButtonMenu(0);
            return;
        }
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // A resting mouse chooses nothing, so it does not pull the selection back from where the
        // keys have moved it.
        if (cursor.x == m_lastCursorX && cursor.y == m_lastCursorY)
            return;
        m_lastCursorX = cursor.x;
        m_lastCursorY = cursor.y;
        target = ButtonAtPoint(cursor);
        if (target < 0)
            return;
    }
    if (target < 0)
        return;
    // In keyboard mode only the highlight moves; no menu opens until Down is pressed.
    if (current.highlighted) {
        SetHighlight(target);
        return;
    }
    if (target == m_current)
        return;
    // Must be set before the cancel message, which ends the open menu; the next OpenButtonMenu
    // call then takes the button from here. A plain button has no menu to end, so that call is
    // made directly.
    m_pending = target;
    if (current.hasPullDown) {
        if (HWND main = MainWindow())
            ::SendMessageA(main, WM_CANCELMODE, 0, 0);
    } else {
        OpenButtonMenu(0);
    }
}

void CMainMenuButtonBar::CommonEnding() {
    // Read before the highlight is cleared, since the highlight is the only sign of keyboard mode.
    const bool keyboardMode = HighlightedIndex() >= 0;
    SetHighlight(-1);
    if (keyboardMode)
        LeaveKeyboardMode();
    g_altAlone = false;
}

void CMainMenuButtonBar::LeaveKeyboardMode() {
    // Keyboard mode without an open pull-down leaves nothing current, so that a later click's
    // pull-down is the one clicked.
    if (!m_openPullDown) {
        m_current = -1;
        m_pending = -1;
    }
}

// Returns TRUE only for the Alt release that enters or leaves keyboard mode, which keeps that
// release from the normal menu handling. All other messages are only watched and go on to their
// windows.
BOOL CMainMenuButtonBar::PreTranslateMessage(const MSG* m) {
    if (!m)
        return FALSE;
    switch (m->message) {
    case WM_KEYDOWN:
        if (m->wParam != VK_ESCAPE) {
            g_altAlone = false;
            return FALSE;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        // Lets go of a pressed plain button and, with nothing pending, leaves no button current.
        if (m_current >= 0)
            OpenButtonMenu(0);
        CommonEnding();
        return FALSE;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        CommonEnding();
        return FALSE;
    case WM_SYSKEYDOWN:
        if (m->wParam == VK_MENU && !g_altDown) {
            g_altAlone = true;
            g_altDown = true;
        } else if (m->wParam != VK_MENU) {
            g_altAlone = false; // Alt with another key is no keyboard mode
        }
        return FALSE;
    case WM_SYSKEYUP:
        g_altDown = false;
        if (m->wParam == VK_MENU && g_altAlone) {
            g_altAlone = false;
            if (HighlightedIndex() < 0) {
                SetHighlight(0);
                // Remembered before the focus moves to the main window, so that the next lone Alt
                // can give it back.
                m_focusBeforeKeyboardMode = ::GetFocus();
                if (HWND main = MainWindow())
                    ::SetFocus(main);
            } else {
                SetHighlight(-1);
                LeaveKeyboardMode();
                // The remembered window may have been destroyed in the meantime.
                if (m_focusBeforeKeyboardMode && ::IsWindow(m_focusBeforeKeyboardMode))
                    ::SetFocus(m_focusBeforeKeyboardMode);
                m_focusBeforeKeyboardMode = nullptr;
            }
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEMOVE: {
        // The buttons are compared in screen coordinates, while the message carries client ones.
        POINT p{};
        ::GetCursorPos(&p);
        HighlightAtPoint(p.x, p.y);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void CMainMenuButtonBar::OnActivateApp(BOOL active) {
    if (active)
        return;
    SetHighlight(-1);
    // Only a pressed plain button is let go here; one with a pull-down stays current.
    if (m_current >= 0 && m_current < GetSize() && !m_buttons[size_t(m_current)]->hasPullDown)
        OpenButtonMenu(0);
}

// An index of -1 removes the highlight and keeps m_current; any other index outside the list
// changes nothing, so an empty bar never enters keyboard mode. A valid index also becomes
// m_current, from which Poll moves on.
void CMainMenuButtonBar::SetHighlight(int index) {
    if (index < -1 || index > GetSize() - 1)
        return;
    for (int i = 0; i < GetSize(); ++i) {
        if (m_buttons[size_t(i)]->highlighted)
            SetHighlightLook(i, false);
        m_buttons[size_t(i)]->highlighted = FALSE;
    }
    if (index == -1)
        return;
    m_current = index;
    SetHighlightLook(index, true);
    m_buttons[size_t(index)]->highlighted = TRUE;
}

int CMainMenuButtonBar::HighlightedIndex() const {
    for (int i = 0; i < GetSize(); ++i)
        if (m_buttons[size_t(i)]->highlighted)
            return i;
    return -1;
}

void CMainMenuButtonBar::HighlightAtPoint(int x, int y) {
    if (HighlightedIndex() < 0)
        return;
    const int at = ButtonAtPoint(POINT{x, y});
    // Skipping the button that already has the highlight avoids switching its look off and on with
    // each mouse move.
    if (at >= 0 && !m_buttons[size_t(at)]->highlighted)
        SetHighlight(at);
}
