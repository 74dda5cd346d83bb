// The dialog class and its window procedure: the dialog procedure first, then the defaults of
// the dialog manager (background, focus keeping, default button, WM_CLOSE as IDCANCEL).
#include "ctl_internal.h"
#include "dlg_internal.h"

#include "win32/errors.h"

namespace win32::dlg {
namespace {

// The state hangs on the window as a property under this name; attaching, looking up and detaching
// must use the same one.
constexpr const char* kStateProp = "Movanto.DialogState";

// Messages whose answer is the dialog procedure's return value itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    // The range test covers the seven WM_CTLCOLOR messages, whose numbers are consecutive and
    // whose answer is a brush.
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
           msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

bool IsInDialog(HWND dialog, HWND hwnd) {
    return hwnd && (hwnd == dialog || IsChild(dialog, hwnd));
}

// When the focus is outside the dialog the earlier saved control is kept.
void SaveFocus(HWND dialog) {
    DialogState* st = StateOf(dialog);
    HWND focus = GetFocus();
    if (st && focus && IsChild(dialog, focus))
        st->savedFocus = focus;
}

void RestoreFocus(HWND dialog) {
    DialogState* st = StateOf(dialog);
    // The saved control may have been destroyed or moved to another parent since, so it is checked
    // again; otherwise the first tab stop gets the focus.
    HWND target = st && st->savedFocus && IsWindow(st->savedFocus) && IsChild(dialog, st->savedFocus)
                      ? st->savedFocus
                      : GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target)
        FocusControl(dialog, target);
}

void SetDefaultId(HWND dialog, int id) {
    DialogState* st = StateOf(dialog);
    if (!st)
        return;
    auto restyle = [&](int ctlId, UINT style) {
        // Ids without a push button behind them are passed over, so a default id may name a
        // control that does not exist.
        HWND b = ctlId ? GetDlgItem(dialog, ctlId) : nullptr;
        if (!b || !(SendMessageA(b, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            return;
        SendMessageA(b, BM_SETSTYLE, style, TRUE);
    };
    // The old default must lose its border before defId is overwritten, or two buttons would look
    // like the default.
    restyle(st->defId, BS_PUSHBUTTON);
    st->defId = id;
    restyle(id, BS_DEFPUSHBUTTON);
}

LRESULT DefaultProcessing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState* st = StateOf(hwnd);
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself for the brush so that its dialog procedure can supply one for the
        // background.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, brush);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        int color = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_BTNFACE;
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(color));
        // System colour brushes belong to the system, so the receiver must not delete the one
        // returned.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(color));
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        // Closing is turned into a posted Cancel command and does not destroy the window. A
        // disabled Cancel button therefore blocks closing, while a missing one does not.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(hwnd);
        else
            RestoreFocus(hwnd);
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam)
            SaveFocus(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        RestoreFocus(hwnd);
        return 0;
    case DM_GETDEFID:
        // The high word tells a real id from none. On 0, DefaultId falls back to IDOK.
        return st && st->defId ? MAKELRESULT(static_cast<WORD>(st->defId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        SetDefaultId(hwnd, static_cast<int>(wParam));
        return TRUE;
    case DM_REPOSITION:
        return 0;
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // The message has two forms: a nonzero low word of lParam means wParam is the control's
        // handle, otherwise a nonzero wParam asks for the previous tab stop.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target && IsInDialog(hwnd, target))
            FocusControl(hwnd, target);
        return 0;
    }
    case WM_GETFONT:
        return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_SETFONT:
        if (st) {
            // A font the dialog owned is deleted when a different one replaces it. The new font
            // stays the sender's, so DetachState will leave it alone.
            if (st->ownsFont && st->font && st->font != reinterpret_cast<HFONT>(wParam))
                DeleteObject(st->font);
            st->font = reinterpret_cast<HFONT>(wParam);
            st->ownsFont = false;
            BaseUnitsOf(st->font, &st->baseX, &st->baseY);
        }
        return 0;
    case WM_NCDESTROY:
        // The state is freed here, and StateOf gives null from now on. Code that may run across a
        // destruction has to fetch the state again.
        DetachState(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

DialogState* StateOf(HWND hwnd) {
    return hwnd ? reinterpret_cast<DialogState*>(GetPropA(hwnd, kStateProp)) : nullptr;
}

DialogState* AttachState(HWND hwnd) {
    // Attaching twice returns the existing state, so settings already stored are kept.
    if (DialogState* st = StateOf(hwnd))
        return st;
    auto* st = new DialogState;
    if (!SetPropA(hwnd, kStateProp, reinterpret_cast<HANDLE>(st))) {
        delete st;
        return nullptr;
    }
    return st;
}

void DetachState(HWND hwnd) {
    // The property is removed before the memory is freed, so no later lookup can find a dead
    // pointer.
    auto* st = reinterpret_cast<DialogState*>(RemovePropA(hwnd, kStateProp));
    if (!st)
        return;
    if (st->ownsFont && st->font)
        DeleteObject(st->font);
    delete st;
}

// On failure x and y keep the values the caller put there, so they need a usable value beforehand.
// A null font measures the default GUI font.
void BaseUnitsOf(HFONT font, int* x, int* y) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, font ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{};
    TEXTMETRICA tm{};
    // This is the average width of 52 letters, rounded: a width of 338 gives 338 / 26 = 13, then
    // (13 + 1) / 2 = 7 for an average of 6.5.
    if (GetTextExtentPoint32A(dc, kAlphabet, 52, &sz) && sz.cx > 0)
        *x = (sz.cx / 26 + 1) / 2;
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
        *y = tm.tmHeight;
    // The font must be out of the device context before that is deleted, and the caller may still
    // use or delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
}

void FocusControl(HWND dialog, HWND control) {
    (void)dialog;
    // Controls with a text selection get their whole text selected, so typing replaces it.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

int DefaultId(HWND dialog) {
    LRESULT r = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

} // namespace win32::dlg

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc) {
        // Clearing the slot keeps the answer to an earlier message from being returned when the
        // procedure handles this one without setting a result.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        // A FALSE from WM_INITDIALOG is itself an answer and goes back unchanged. For the other
        // direct messages 0 means not handled, and the defaults below supply the brush or result.
        if (win32::dlg::AnswersDirectly(msg) && (handled || msg == WM_INITDIALOG))
            return handled;
        // The dialog procedure may have destroyed the window, whose result slot can then no longer
        // be read.
        if (handled)
            return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
        if (!IsWindow(hwnd))
            return 0;
    } else if (msg == WM_INITDIALOG) {
        return TRUE;
    }
    return win32::dlg::DefaultProcessing(hwnd, msg, wParam, lParam);
}

namespace win32::ctl {

void RegisterDialogClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DefDlgProcA;
    // The extra bytes hold the DWLP_ slots that DefDlgProcA reads and writes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
