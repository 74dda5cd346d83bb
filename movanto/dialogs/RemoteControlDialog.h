// Dialogs that take remote-control keys: while one exists its receiver is registered with the
// remote control, which the shell connects (the audio layer's consumers and its input) at
// start-up. Without a registry nothing is registered, no key is taken and the dialog works as any
// other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

class CWnd;

class IRemoteControlReceiver {
public:
    virtual ~IRemoteControlReceiver() = default;
    virtual void OnRemoteControlCommand(int32_t command, int32_t phase) = 0;
};

struct TRemoteControlRegistry {
    bool (*add)(IRemoteControlReceiver* receiver);
    bool (*remove)(IRemoteControlReceiver* receiver);
    // message 0x100 with the virtual key, 0x319 with the application command, 0xFF with the
    // raw-input handle: true when taken as a remote-control key. May be null (no key is taken).
    bool (*input)(UINT message, LPARAM param, bool digitsAllowed);
};
// Null: none (dialogs made afterwards are not registered).
void SetRemoteControlRegistry(const TRemoteControlRegistry* registry);
bool RegisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
bool UnregisterRemoteControlReceiver(IRemoteControlReceiver* receiver);
// Receivers registered now (for tests and the log).
int CountRemoteControlReceivers();
// A message of a dialog's window or its controls offered to the remote control: true when it was
// taken as a remote-control key (the dialog then swallows it). Only WM_KEYDOWN, WM_APPCOMMAND and
// WM_INPUT of RIM_INPUT are offered; false without a registry.
bool OfferRemoteControlInput(const MSG& msg, bool digitsAllowed);

// Remote-control commands the dialogs act on (the numbers of the remote's command table).
constexpr int32_t kRemoteExit = 16;
constexpr int32_t kRemoteCursorLeft = 17;
constexpr int32_t kRemoteCursorRight = 18;
constexpr int32_t kRemoteCursorUp = 19;
constexpr int32_t kRemoteCursorDown = 20;
constexpr int32_t kRemoteEnter = 29;
// Acts on a command for the dialog window: on a press (phase 0) Exit is the dialog's Cancel
// command, the cursor commands move the focus to the previous (left, up) or next (right, down)
// control and Enter presses the focused control; a release (phase -1) ends the press and does
// nothing more, and the states above 0 that some receivers report are ignored. Nothing happens
// unless the window exists, is enabled and holds the focus or is the active window, so that of
// several dialogs only the one in front acts.
void ActOnRemoteControlCommand(HWND dialog, int32_t command, int32_t phase);

// One focusable control of a dialog's navigation map: its id, class (bits 8 to 15: 0 plain,
// 0x300 edit, 0x400 list box; bit 0: neighbours fixed by the dialog), the window that holds it, its
// nearest neighbour up, down, left and right, the control tried when it cannot take the focus and
// its screen rectangle when the map was made.
struct RemoteNavigationReference {
    int32_t id = -1;
    int32_t kind = 0;
    HWND owner = nullptr;
};
struct RemoteButtonListEntry {
    int32_t id = -1;
    int32_t kind = 0;
    HWND owner = nullptr;
    RemoteNavigationReference neighbours[4]; // up, down, left, right
    RemoteNavigationReference alternative;
    RECT rect{};
};
constexpr int kRemoteNeighbourUp = 0, kRemoteNeighbourDown = 1, kRemoteNeighbourLeft = 2,
              kRemoteNeighbourRight = 3;
constexpr int32_t kRemoteEntryFixed = 0x1, kRemoteEntryEdit = 0x300, kRemoteEntryListBox = 0x400;
// Sent to a dialog while one of its popup menus is open and when it closed; posted to the owner of a
// control the remote focused (wParam: its id).
#define WM_REMOTE_MENU_OPENED (WM_USER + 1051)
#define WM_REMOTE_MENU_CLOSED (WM_USER + 1052)
#define WM_REMOTE_FOCUS_MOVED (WM_USER + 1053)

// The neighbours of every entry not fixed: the nearest overlapping control on each side, then the
// nearest mostly along the axis, then the nearest on that side at all.
void ComputeRemoteNeighbours(std::vector<RemoteButtonListEntry>& map);
// The entry of a control: the only one of that id, or among several the one of that owner.
const RemoteButtonListEntry* FindRemoteEntry(const std::vector<RemoteButtonListEntry>& map, int32_t id,
                                             HWND owner);
// The dialog's visible tab stops as entries (their classes by window class), neighbours computed.
std::vector<RemoteButtonListEntry> BuildRemoteNavigationMap(HWND dialog);
// Moves the focus from the focused control towards a direction (0 left, 1 right, 2 up, 3 down): an
// edit moves its caret and a list box its selection first; else the neighbour (or its alternative)
// that can take the focus gets it and its owner is told. The id focused, or -1 when nothing moved.
int32_t MoveRemoteFocus(const std::vector<RemoteButtonListEntry>& map, int direction);
// The focus for an activation: the control focused last when it can still take it, else IDOK,
// IDCANCEL or the leftmost (then topmost) entry. The id focused, or -1.
int32_t SetRemoteInitialFocus(HWND dialog, const std::vector<RemoteButtonListEntry>& map,
                              int32_t lastFocusId);
// Closes the open popup menu ("EndMenu" of the system's user module): true when it closed one.
bool EndOpenRemoteMenu();

template <class TBase> class CRemoteControlDialog : public TBase, public IRemoteControlReceiver {
public:
    // The base's own constructor arguments (a dialog's template and parent; none for the video
    // monitor).
    template <class... TArgs>
    explicit CRemoteControlDialog(TArgs&&... args) : TBase(std::forward<TArgs>(args)...) {
        m_registered = RegisterRemoteControlReceiver(this);
    }
    ~CRemoteControlDialog() override {
        m_remoteButtons.clear();
        if (m_registered)
            UnregisterRemoteControlReceiver(this);
    }
    // The cursor commands move the focus spatially over the navigation map (built at the first
    // command, and again while it is empty); Exit closes an open popup menu first; the rest is the
    // common handling.
    void OnRemoteControlCommand(int32_t command, int32_t phase) override {
        HWND dialog = this->GetSafeHwnd();
        if (phase > 0 || !dialog || !IsWindow(dialog))
            return;
        HWND active = GetActiveWindow();
        if (active != dialog && !(active && IsChild(active, dialog)))
            return;
        if (command == kRemoteEnter && phase == 0)
            m_lastFocusId = GetDlgCtrlID(GetFocus());
        if (m_navigation.empty())
            m_navigation = BuildRemoteNavigationMap(dialog);
        if (command == kRemoteExit && phase == 0 && m_menuOpen && EndOpenRemoteMenu()) {
            m_menuOpen = false;
            return;
        }
        if (phase != 0)
            return;
        static constexpr int kDirections[] = {0, 1, 2, 3};
        // A focused control outside the map (a dialog without tab stops) steps through the
        // controls in their order instead.
        HWND focus = GetFocus();
        if (command >= kRemoteCursorLeft && command <= kRemoteCursorDown && focus &&
            FindRemoteEntry(m_navigation, GetDlgCtrlID(focus), GetParent(focus))) {
            const int32_t moved = MoveRemoteFocus(m_navigation, kDirections[command - kRemoteCursorLeft]);
            if (moved != -1)
                m_lastFocusId = moved;
            return;
        }
        ActOnRemoteControlCommand(dialog, command, phase);
    }
    // The keys of the window and its controls reach the remote control first; a key it takes
    // goes no further.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg &&
            (pMsg->message == WM_LBUTTONDOWN || (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)))
            m_lastFocusId = GetDlgCtrlID(GetFocus());
        if (pMsg && OfferRemoteControlInput(*pMsg, m_remoteDigitsAllowed))
            return TRUE;
        return TBase::PreTranslateMessage(pMsg);
    }
    // Called after controls were shown, hidden or moved.
    void RebuildNavigationMap() { m_navigation = BuildRemoteNavigationMap(this->GetSafeHwnd()); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_REMOTE_MENU_OPENED || message == WM_REMOTE_MENU_CLOSED) {
            m_menuOpen = message == WM_REMOTE_MENU_OPENED;
            return 0;
        }
        if (message == WM_REMOTE_FOCUS_MOVED) {
            m_lastFocusId = static_cast<int32_t>(wParam);
            return 0;
        }
        const LRESULT result = TBase::WindowProc(message, wParam, lParam);
        // An activation gives the focus back to the control that had it (the first one to IDOK).
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 &&
            m_lastFocusId > 0) {
            if (m_navigation.empty())
                m_navigation = BuildRemoteNavigationMap(this->GetSafeHwnd());
            SetRemoteInitialFocus(this->GetSafeHwnd(), m_navigation, m_lastFocusId);
        }
        return result;
    }

    std::vector<HWND> m_remoteButtons; // on-screen remote buttons
    bool m_registered = false;
    // The remote's digit keys are taken as commands (dialogs without number entry leave them to
    // the window).
    bool m_remoteDigitsAllowed = false;
    std::vector<RemoteButtonListEntry> m_navigation;
    int32_t m_lastFocusId = 0;
    bool m_menuOpen = false;
};
