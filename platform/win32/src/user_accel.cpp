// Accelerator tables: key combinations turned into WM_COMMAND for a window.
#include "user_internal.h"

#include <map>

namespace win32::user {
namespace {

// Keeps accelerator tables by handle and turns matching key messages into WM_COMMAND. The tables
// are shared by all threads, so access to them takes the user lock. Translation copies the table
// out under that lock, then matches and sends without it.
struct Tables {
    std::map<HACCEL, std::vector<ACCEL>> all;
    // Handles are plain numbers, 0x50000, 0x50010 and so on, and a destroyed table's handle is not
    // given out again.
    uintptr_t next = 0x50000;
};

// Allocated once and not freed, so the tables outlive static destructors at exit.
Tables& T() {
    static auto* t = new Tables();
    return *t;
}

} // namespace
} // namespace win32::user

using namespace win32;
using namespace win32::user;

HACCEL CreateAcceleratorTableA(LPACCEL accels, int count) {
    if (!accels || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock l(UserLock());
    HACCEL h = reinterpret_cast<HACCEL>(T().next);
    T().next += 0x10;
    T().all[h].assign(accels, accels + count);
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    Lock l(UserLock());
    if (!T().all.erase(table)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// A null buffer asks for the number of entries; otherwise at most count entries are copied.
int CopyAcceleratorTableA(HACCEL table, LPACCEL accels, int count) {
    Lock l(UserLock());
    auto it = T().all.find(table);
    if (it == T().all.end()) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    int n = static_cast<int>(it->second.size());
    if (!accels)
        return n;
    int copied = std::min(n, count);
    for (int i = 0; i < copied; ++i)
        accels[i] = it->second[static_cast<size_t>(i)];
    return copied;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!msg || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT m = msg->message;
    bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    std::vector<ACCEL> accels;
    {
        Lock l(UserLock());
        auto it = T().all.find(table);
        if (it == T().all.end()) {
            SetLastError(ERROR_INVALID_ACCEL_HANDLE);
            return 0;
        }
        // A copy, because the window procedure reached by SendMessageA may itself create or
        // destroy tables.
        accels = it->second;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // Bit 29 of a key message's lParam is set while ALT is held.
    bool alt = GetKeyState(VK_MENU) < 0 || (msg->lParam & (1 << 29));
    for (const ACCEL& a : accels) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != (msg->wParam & 0xFF))
                continue;
            // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            if (!character || a.key != (msg->wParam & 0xFFFF))
                continue;
            // Character entries test ALT alone, through the message kind; Shift already shows in
            // the character itself.
            if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR))
                continue;
        }
        // The command goes straight to the window; WM_COMMAND with 1 in the high word.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
