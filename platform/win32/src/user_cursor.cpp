// Cursor shapes: the system's standard cursors, the current cursor and its show count.
#include "user_internal.h"

#include "win32/cursorwarp.h"
#include "win32/resources.h"
#include "win32/userinject.h"

#include <atomic>

#include <map>

namespace win32::user {
namespace {

std::atomic<win32::CursorWarpHook> g_cursorWarp{nullptr};

// Standard cursors are shared handles that stand for their IDC_ number.
constexpr uintptr_t kCursorBase = 0x7C000000;

const UINT kStandard[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                          32644, 32645, 32646, 32648, 32649, 32650, 32651};

// Program cursors: shared handles for their resource ids, shown as a standard shape.
constexpr uintptr_t kProgramCursorBase = 0x7D000000;
std::map<UINT, UINT> g_programCursors;

HCURSOR g_cursor = reinterpret_cast<HCURSOR>(kCursorBase + 32512);
int g_showCount = 0;

bool IsStandardId(UINT id) {
    for (UINT s : kStandard)
        if (s == id)
            return true;
    return false;
}

} // namespace
} // namespace win32::user

using namespace win32;
using namespace win32::user;

namespace win32 {

UINT StandardCursorId(HCURSOR cursor) {
    auto v = reinterpret_cast<uintptr_t>(cursor);
    if (UINT program = ProgramCursorId(cursor)) {
        Lock l(UserLock());
        auto it = g_programCursors.find(program);
        return it == g_programCursors.end() ? 0 : it->second;
    }
    if (v < kCursorBase || v > kCursorBase + 0xFFFF)
        return 0;
    UINT id = static_cast<UINT>(v - kCursorBase);
    return IsStandardId(id) ? id : 0;
}

void RegisterCursorResource(UINT id, UINT standardShape) {
    if (id == 0 || id > 0xFFFF || !IsStandardId(standardShape))
        return;
    Lock l(UserLock());
    g_programCursors[id] = standardShape;
}

UINT ProgramCursorId(HCURSOR cursor) {
    auto v = reinterpret_cast<uintptr_t>(cursor);
    if (v <= kProgramCursorBase || v > kProgramCursorBase + 0xFFFF)
        return 0;
    return static_cast<UINT>(v - kProgramCursorBase);
}

} // namespace win32

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!instance && IS_INTRESOURCE(name)) {
        UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
        if (IsStandardId(id))
            return reinterpret_cast<HCURSOR>(kCursorBase + id);
    }
    if (IS_INTRESOURCE(name)) {
        UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
        Lock l(UserLock());
        if (g_programCursors.count(id))
            return reinterpret_cast<HCURSOR>(kProgramCursorBase + id);
    }
    // A cursor picture of the program's resources.
    if (IS_INTRESOURCE(name) && (!instance || instance == ProgramInstance()))
        return LoadProgramCursorResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        Lock l(UserLock());
        old = g_cursor;
        g_cursor = cursor;
    }
    if (old != cursor)
        HostCursor(cursor);
    return old;
}

HCURSOR GetCursor() {
    Lock l(UserLock());
    return g_cursor;
}

int ShowCursor(BOOL show) {
    int count;
    {
        Lock l(UserLock());
        g_showCount += show ? 1 : -1;
        count = g_showCount;
    }
    HostCursor(count >= 0 ? GetCursor() : nullptr);
    return count;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = CursorPos();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    x = std::max(0, std::min(x, ScreenWidth() - 1));
    y = std::max(0, std::min(y, ScreenHeight() - 1));
    // On a display the pointer itself moves and its move arrives as input; otherwise the move
    // is input at once. Either way the windows see one move.
    const win32::CursorWarpHook warp = win32::user::g_cursorWarp.load();
    if (!warp || !warp(x, y))
        win32::InjectMouseMove(x, y);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (win32::StandardCursorId(cursor))
        return TRUE; // shared cursors stay
    if (DestroyIcon(cursor)) // a cursor made from a picture (the program's own stay)
        return TRUE;
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
}

namespace win32 {

CursorWarpHook SetCursorWarpHook(CursorWarpHook hook) {
    return user::g_cursorWarp.exchange(hook);
}

} // namespace win32
