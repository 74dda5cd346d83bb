#include "core/MessageDrain.h"

BOOL PeekMessageKeepingQuit(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    if (!PeekMessageA(msg, hwnd, first, last, flags))
        return FALSE;
    if (msg->message != WM_QUIT)
        return TRUE;
    if (flags & PM_REMOVE)
        PostQuitMessage(static_cast<int>(msg->wParam));
    return FALSE;
}

BOOL GetMessageKeepingQuit(MSG* msg, HWND hwnd, UINT first, UINT last) {
    const BOOL got = GetMessageA(msg, hwnd, first, last);
    if (!got)
        PostQuitMessage(static_cast<int>(msg->wParam));
    return got;
}
