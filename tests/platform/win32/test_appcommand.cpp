// Media keys: the presenter's virtual keys and application commands of SDL's media scancodes, and
// WM_APPCOMMAND to the window that gets the keys, passed on to the parent when unhandled.
#include <windows.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

namespace win32 {
// Declared by hand for this test, so the parameter types have to match the definitions or the link
// fails.
UINT VirtualKeyFromScancode(int scancode);
short AppCommandFromScancode(int scancode);
} // namespace win32

namespace {

// Keeps the command as a property of the window, where the test can read it without a global. TRUE
// marks the message as handled.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APPCOMMAND) {
        SetPropA(hwnd, "command", reinterpret_cast<HANDLE>(static_cast<intptr_t>(GET_APPCOMMAND_LPARAM(lp))));
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(AppCommand, MediaScancodes) {
    // SDL2's scancode numbers (SDL_scancode.h).
    struct Case {
        int scancode;
        UINT vk;
        short command;
    } cases[] = {
        {128, VK_VOLUME_UP, APPCOMMAND_VOLUME_UP},        {129, VK_VOLUME_DOWN, APPCOMMAND_VOLUME_DOWN},
        {127, VK_VOLUME_MUTE, APPCOMMAND_VOLUME_MUTE},    {258, VK_MEDIA_NEXT_TRACK, APPCOMMAND_MEDIA_NEXTTRACK},
        {259, VK_MEDIA_PREV_TRACK, APPCOMMAND_MEDIA_PREVIOUSTRACK}, {260, VK_MEDIA_STOP, APPCOMMAND_MEDIA_STOP},
        {261, VK_MEDIA_PLAY_PAUSE, APPCOMMAND_MEDIA_PLAY_PAUSE}, {285, 0, APPCOMMAND_MEDIA_REWIND},
        {286, 0, APPCOMMAND_MEDIA_FAST_FORWARD},          {4, 'A', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::VirtualKeyFromScancode(c.scancode), c.vk) << c.scancode;
        EXPECT_EQ(win32::AppCommandFromScancode(c.scancode), c.command) << c.scancode;
    }
}

TEST(AppCommand, ReachesTheFocusAndItsParent) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = "AppCommandParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "AppCommandParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(parent && child);
    // InjectAppCommand takes no window and goes by the focus, so the child must have it first.
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    win32::InjectAppCommand(APPCOMMAND_MEDIA_REWIND);
    MSG msg{};
    // The command is queued, not sent. Equal filter bounds take out this message and leave other
    // queued ones alone.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APPCOMMAND, WM_APPCOMMAND, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_EQ(GET_APPCOMMAND_LPARAM(msg.lParam), APPCOMMAND_MEDIA_REWIND);
    // The high word carries the command together with the device bits; GET_APPCOMMAND_LPARAM
    // strips those bits, and the mask keeps only them.
    EXPECT_EQ(HIWORD(msg.lParam) & FAPPCOMMAND_MASK, FAPPCOMMAND_KEY);
    // The child's class does not handle the command, so default processing sends it to the parent
    // before DispatchMessageA returns, and the property can be read at once.
    DispatchMessageA(&msg);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(parent, "command")), APPCOMMAND_MEDIA_REWIND);
    // Properties are removed before their window is destroyed; destroying the parent takes the
    // child with it.
    RemovePropA(parent, "command");
    DestroyWindow(parent);
}

} // namespace
