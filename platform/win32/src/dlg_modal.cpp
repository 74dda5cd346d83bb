// Modal dialogs: the owner is disabled while the dialog's own loop runs until EndDialog.
#include "ctl_internal.h"
#include "dlg_internal.h"

#include "win32/errors.h"
#include "win32/messagebox.h"

namespace {

// EndDialog and the end of the modal loop both come here, so the handle is cleared after use and a
// second call finds nothing to do. A null state is accepted because the dialog may already be
// destroyed.
void EnableOwnerAgain(win32::dlg::DialogState* st) {
    if (st && st->disabledOwner) {
        if (IsWindow(st->disabledOwner))
            EnableWindow(st->disabledOwner, TRUE);
        st->disabledOwner = nullptr;
    }
}

// A scripted answer from the hook, 0 when the dialog is to run for real.
int AskHook(HWND hwnd) {
    if (!win32::HasAnswerHook())
        return 0;
    win32::Question q;
    q.caption = win32::ctl::WindowText(hwnd);
    q.kind = "Dialog:" + q.caption;
    q.defaultAnswer = 0;
    return win32::Ask(q);
}

} // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init) {
    using win32::dlg::DialogState;
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // A child control given as parent is raised to its top-level window; disabling the control
    // alone would leave the rest of that window usable.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND hwnd = CreateDialogIndirectParamA(instance, tmpl, owner, proc, init);
    if (!hwnd)
        return -1;
    DialogState* st = win32::dlg::StateOf(hwnd);
    if (!st) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return -1;
    }
    // An owner that was already disabled is not recorded, so closing this dialog does not enable a
    // window that something else had blocked.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        st->disabledOwner = owner;
    }
    // The dialog procedure may have called EndDialog during creation; the hook, the display and
    // the loop are then skipped and its result is returned.
    if (!st->ended) {
        if (int answer = AskHook(hwnd)) {
            SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hwnd, answer)));
            // The command may have destroyed the dialog and freed its state, so the pointer is
            // looked up again before use.
            st = win32::dlg::StateOf(hwnd);
            if (st && !st->ended)
                EndDialog(hwnd, answer);
        }
    }
    st = win32::dlg::StateOf(hwnd);
    if (st && !st->ended) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    bool quit = false;
    WPARAM quitCode = 0;
    while ((st = win32::dlg::StateOf(hwnd)) != nullptr && !st->ended) {
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is meant for the outer loop too: its code is kept here and posted again once
            // the dialog is gone.
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A window destroyed without EndDialog ends the loop with 0.
    INT_PTR result = st ? st->result : 0;
    // Enabling the owner before the dialog is destroyed lets activation return to it. This call
    // also covers an EndDialog that ran before the owner was disabled.
    EnableOwnerAgain(st);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    if (owner && IsWindow(owner) && IsWindowEnabled(owner))
        SetActiveWindow(owner);
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init) {
    const win32::DialogTemplate* t = win32::FindDialogTemplate(templateName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParamA(instance, t, parent, proc, init);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    win32::dlg::DialogState* st = win32::dlg::StateOf(dialog);
    if (!st) {
        SetLastError(IsWindow(dialog) ? ERROR_WINDOW_NOT_DIALOG : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The window is only marked and hidden here. DialogBoxIndirectParamA destroys it after reading
    // the result, because destruction frees the state.
    st->ended = true;
    st->result = result;
    EnableOwnerAgain(st);
    ShowWindow(dialog, SW_HIDE);
    PostMessageA(dialog, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}
