// The dialog manager's keyboard interface: tab stops, groups, default button, Esc and mnemonics.
#include "ctl_internal.h"
#include "dlg_internal.h"

#include "win32/errors.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The dialog's controls in z-order; children marked WS_EX_CONTROLPARENT are entered.
void CollectControls(HWND parent, std::vector<HWND>& out) {
    // A container is not listed itself, its children take its place in the order. A hidden or
    // disabled container drops out together with its children, whatever their own styles say.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if ((GetWindowLongA(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE)
                CollectControls(c, out);
        } else {
            out.push_back(c);
        }
    }
}

DWORD StyleOf(HWND c) {
    return static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
}
// By style, so that navigation also works before the dialog is shown (WM_INITDIALOG).
bool Usable(HWND c) {
    return (StyleOf(c) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

// With a message the control can decide about that one key; with null it reports its general kind
// and wishes.
LRESULT DlgCode(HWND c, MSG* msg) {
    return SendMessageA(c, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// A disabled button swallows the click. A missing one does not: the command is still sent with a
// null handle, so Esc reaches the dialog procedure as IDCANCEL even without a Cancel button.
void Click(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    if (b && !IsWindowEnabled(b))
        return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(b));
}

// The control with the '&' mnemonic ch; static texts hand over to the next tab stop after them.
bool Mnemonic(HWND dialog, char ch) {
    std::vector<HWND> all;
    CollectControls(dialog, all);
    // Lowering the typed character makes 'F' and 'f' look for the same mnemonic. The first usable
    // control that matches wins.
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (size_t i = 0; i < all.size(); ++i) {
        HWND c = all[i];
        if (!Usable(c) || win32::ctl::MnemonicOf(win32::ctl::WindowText(c)) != ch)
            continue;
        LRESULT code = DlgCode(c, nullptr);
        if (code & DLGC_STATIC) {
            for (size_t j = i + 1; j < all.size(); ++j)
                if (Usable(all[j]) && (StyleOf(all[j]) & WS_TABSTOP)) {
                    win32::dlg::FocusControl(dialog, all[j]);
                    return true;
                }
            // The label matched but no tab stop follows it; the key still counts as used and the
            // search does not wrap to the start.
            return true;
        }
        if (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) {
            // Buttons are focused and clicked at once, while other controls below just receive the
            // focus.
            SetFocus(c);
            SendMessageA(c, BM_CLICK, 0, 0);
        } else {
            win32::dlg::FocusControl(dialog, c);
        }
        return true;
    }
    return false;
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog) || (control && !IsChild(dialog, control))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<HWND> all;
    CollectControls(dialog, all);
    auto candidate = [](HWND c) { return Usable(c) && (StyleOf(c) & WS_TABSTOP); };
    size_t n = all.size();
    auto at = std::find(all.begin(), all.end(), control);
    // Null, or a window nested inside a control, is not in the list. The search then starts from
    // the far end: the last candidate when going back, the first otherwise.
    if (at == all.end()) {
        if (previous) {
            // The test runs before the decrement, so the unsigned index stops at 0 without
            // wrapping and an empty list gives no pass.
            for (size_t i = n; i-- > 0;)
                if (candidate(all[i]))
                    return all[i];
        } else {
            for (HWND c : all)
                if (candidate(c))
                    return c;
        }
        return nullptr;
    }
    size_t pos = static_cast<size_t>(at - all.begin());
    // Adding n before subtracting keeps the unsigned index from going below zero: with n = 4 and
    // pos = 0, the first step back is (0 + 4 - 1) % 4 = 3. The last step, k = n, lands on the
    // control itself, so a lone tab stop is its own successor.
    for (size_t k = 1; k <= n; ++k) {
        size_t i = previous ? (pos + n - k) % n : (pos + k) % n;
        if (candidate(all[i]))
            return all[i];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog) || (control && !IsChild(dialog, control))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<HWND> all;
    CollectControls(dialog, all);
    if (all.empty())
        return nullptr;
    auto at = std::find(all.begin(), all.end(), control);
    // A control that is not in the list is treated as the first one, which selects the first
    // group.
    size_t pos = at == all.end() ? 0 : static_cast<size_t>(at - all.begin());
    // The group runs from the nearest WS_GROUP control at or before pos to the next WS_GROUP one.
    size_t first = pos;
    while (first > 0 && !(StyleOf(all[first]) & WS_GROUP))
        --first;
    size_t last = pos + 1;
    while (last < all.size() && !(StyleOf(all[last]) & WS_GROUP))
        ++last;
    size_t count = last - first;
    // Movement wraps inside the group. With WS_GROUP at 2 and 5 and pos = 4, first is 2, count is
    // 3 and off is 2: forward gives 2 + 3 % 3 = 2, back gives 2 + 4 % 3 = 3. WS_TABSTOP is not
    // required, so arrows reach radio buttons that Tab passes over.
    for (size_t k = 1; k <= count; ++k) {
        size_t off = pos - first;
        size_t i = first + (previous ? (off + count - k) % count : (off + k) % count);
        if (Usable(all[i]))
            return all[i];
    }
    return control;
}

// TRUE means the message was consumed, either as navigation or by the dispatch at the end, so the
// caller must not dispatch it again. FALSE leaves a message for another window to the caller.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    HWND target = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = DlgCode(target, msg);
        // The control claims this key: leaving the switch sends it through the normal dispatch
        // below.
        if (code & DLGC_WANTMESSAGE)
            break;
        HWND focus = GetFocus();
        if (focus && !IsChild(dialog, focus))
            focus = nullptr;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            // A negative key state means Shift is down, which reverses the direction.
            if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0))
                win32::dlg::FocusControl(dialog, next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if ((code & DLGC_WANTARROWS) || !focus)
                break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                SetFocus(next);
                LRESULT nextCode = DlgCode(next, nullptr);
                DWORD type = StyleOf(next) & BS_TYPEMASK;
                // The button type is compared under its mask after the control has said it is a
                // radio button, since the same low style bits mean other things in other classes.
                // Clicking moves the check mark along with the focus.
                if ((nextCode & DLGC_RADIOBUTTON) && type == BS_AUTORADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = win32::dlg::DefaultId(dialog);
            // A focused push button takes Enter in place of the dialog's default button.
            if (focus && (DlgCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                id = GetDlgCtrlID(focus);
            Click(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            Click(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    // Alt with a letter is tried as a mnemonic without asking the focused control, so it also
    // works from an edit field.
    case WM_SYSCHAR:
        if (Mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    case WM_CHAR: {
        LRESULT code = DlgCode(target, msg);
        // A bare letter works as a mnemonic when the control does not want characters; in an edit
        // field it has to stay text. The comparison leaves out the space and control characters
        // such as Tab and Enter.
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && msg->wParam > ' ' &&
            Mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    }
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
