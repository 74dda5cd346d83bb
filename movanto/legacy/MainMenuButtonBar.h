// The main window's row of menu buttons behaving as a menu bar: while a pull-down is open the
// arrow keys and the mouse move to the neighbouring button's pull-down; Alt pressed and released
// alone enters keyboard mode with the first button highlighted, Down then opens it; Escape,
// clicks and the application's deactivation leave. The main window owns one bar, fills it at
// start-up, forwards its messages and polls it on its timers; the bar asks the main window to
// open a button's pull-down. GUI thread only.
#pragma once

#include <afxwin.h>

#include <memory>
#include <vector>

struct tagSWOXMainMenuButton {
    UINT controlId = 0;
    UINT number = 0;
    BOOL hasPullDown = FALSE;
    BOOL highlighted = FALSE;
};

// What the bar asks of its surroundings; null entries take the system's (GetAsyncKeyState,
// GetTickCount, the main window of GetMainFrameHwnd). `openPullDown` is the main window's
// OpenMainMenuPullDown: it calls OpenButtonMenu(id) first and OpenButtonMenu(0) last.
struct TMainMenuBarHooks {
    BOOL (*openPullDown)(UINT controlId);
    SHORT (*asyncKeyState)(int key);
    DWORD (*tickCount)();
    HWND (*mainWindow)();
};

class CMainMenuButtonBar {
public:
    CMainMenuButtonBar() = default;
    ~CMainMenuButtonBar() = default;
    CMainMenuButtonBar(const CMainMenuButtonBar&) = delete;
    CMainMenuButtonBar& operator=(const CMainMenuButtonBar&) = delete;

    void SetHooks(const TMainMenuBarHooks& hooks) { m_hooks = hooks; }
    void AddButton(UINT controlId, UINT number, BOOL hasPullDown);
    int GetSize() const { return int(m_buttons.size()); }
    const tagSWOXMainMenuButton& GetAt(int index) const { return *m_buttons[size_t(index)]; }
    int FindButton(UINT controlId) const;
    CWnd* GetVisibleButtonWindow(int index) const;
    int NextVisibleButton(int index, bool forward) const;
    void OpenButtonMenu(UINT controlId);
    void SetOpenPullDown(HMENU menu) { m_openPullDown = menu; }
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    void Poll();
    BOOL PreTranslateMessage(const MSG* message);
    void OnActivateApp(BOOL active);
    void SetHighlight(int index);
    int HighlightedIndex() const;
    void HighlightAtPoint(int x, int y);

    int Current() const { return m_current; }
    int Pending() const { return m_pending; }
    int RepeatState() const { return m_repeatState; }

    // The process-wide Alt flags (tests start from a clear state).
    static void ResetAltFlags();

private:
    HWND MainWindow() const;
    SHORT Key(int key) const;
    DWORD Now() const;
    void SetPressedLook(int index, bool on);
    void SetHighlightLook(int index, bool on);
    int ButtonAtPoint(POINT screen) const;
    void CommonEnding();
    void LeaveKeyboardMode();

    std::vector<std::unique_ptr<tagSWOXMainMenuButton>> m_buttons;
    TMainMenuBarHooks m_hooks{};
    int m_current = -1;
    int m_pending = -1;
    DWORD m_repeatStart = 0;
    int m_repeatState = 0;
    int m_lastCursorX = -1, m_lastCursorY = -1;
    HMENU m_openPullDown = nullptr;
    UINT m_lastSelectionFlags = 0;
    BOOL m_selectionInTopPullDown = FALSE;
    HWND m_focusBeforeKeyboardMode = nullptr;
};
