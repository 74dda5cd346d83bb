// Window classes, creation and destruction, the window tree, long values, text, properties.
#include "test_user_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace usertest;

namespace {

using UserWindow = UserTest;

// One class goes through its whole life here: registered, refused a second time, used by a window,
// and unregistered once that window is gone. The order matters, because the first UnregisterClassA
// must fail while the window exists and the second must succeed.
TEST_F(UserWindow, ClassRegistrationRejectsDuplicatesAndUnknownNames) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "UserWindowDup";
    ATOM a = RegisterClassExA(&wc);
    ASSERT_NE(a, 0);
    // Atoms of strings lie in the range 0xC000 to 0xFFFF.
    EXPECT_GE(a, 0xC000);
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    // Class names are case-insensitive and the atom names the class too.
    HWND h =
        CreateWindowExA(0, "userwindowDUP", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    char name[64];
    // The name comes back as it was registered, not as CreateWindowExA spelled it; 13 is its
    // length without the terminator.
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 13);
    EXPECT_STREQ(name, "UserWindowDup");
    EXPECT_EQ(GetClassLongPtrA(h, GCW_ATOM), a);
    EXPECT_FALSE(UnregisterClassA("UserWindowDup", nullptr)); // a window still uses it
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("UserWindowDup", nullptr));

    // Cleared first so that the code checked below must come from this call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // The name is changed together with the procedure, so the refusal can't be the one for a
    // duplicate name.
    wc.lpfnWndProc = nullptr;
    wc.lpszClassName = "UserWindowNoProc";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
}

// WM_GETMINMAXINFO arrives even before WM_NCCREATE, so a window procedure has to cope with it
// before it has set up any state of its own.
TEST_F(UserWindow, CreationSendsTheDocumentedMessagesInOrder) {
    HWND h = MakeTop(10, 20, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(h);
    std::vector<UINT> all = Rec().Of(h);
    // Guards the begin() + 6 below, which would run past the end of a shorter list.
    ASSERT_GE(all.size(), 6u);
    std::vector<UINT> first(all.begin(), all.begin() + 6);
    EXPECT_EQ(first,
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // Then it is shown: WM_SHOWWINDOW before the position change, activation, focus.
    auto shown =
        Rec().Of(h, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED});
    // Just the first of these is pinned to its place; the order of the rest is left open, and
    // activation and focus are checked by their outcome.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), WM_SHOWWINDOW);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h);
    EXPECT_TRUE(IsWindowVisible(h));

    // WM_CREATE carries the CREATESTRUCT; WM_SIZE the client size.
    const Received* size = Rec().Last(h, WM_SIZE);
    ASSERT_TRUE(size);
    RECT rc;
    GetClientRect(h, &rc);
    // WM_SIZE packs the client width into the low word and the height into the high word. These
    // are plain numbers, so they can be read from the log long after the call.
    EXPECT_EQ(LOWORD(size->lParam), rc.right);
    EXPECT_EQ(HIWORD(size->lParam), rc.bottom);
    char text[16];
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, "top");
}

TEST_F(UserWindow, FailedCreationLeavesNoWindow) {
    HWND created = nullptr;
    // The handler is set for all windows because the handle is not known until CreateWindowExA
    // returns, and here it returns null. Capturing it from inside the message is what lets the
    // checks below name the window.
    Rec().all = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_CREATE) {
            created = h;
            *r = -1;
            return true;
        }
        // WM_NCCREATE must fall through to DefWindowProcA, which answers TRUE; an answer of 0
        // would end the creation before WM_CREATE is reached.
        return false;
    };
    EXPECT_EQ(MakeTop(), nullptr);
    ASSERT_TRUE(created);
    EXPECT_FALSE(IsWindow(created));
    // A window refused at WM_CREATE already exists and is taken down with both messages. The
    // handle is dead but still serves as a key into the log.
    EXPECT_EQ(Rec().Of(created, {WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

    // The second attempt refuses one step earlier, at WM_NCCREATE, so WM_CREATE must not follow.
    Rec().all = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_NCCREATE) {
            created = h;
            *r = FALSE;
            return true;
        }
        return false;
    };
    EXPECT_EQ(MakeTop(), nullptr);
    EXPECT_FALSE(IsWindow(created));
    // The log still holds the first attempt, so the zero also relies on the second window having a
    // different handle.
    EXPECT_EQ(Rec().Count(created, WM_CREATE), 0);
}

TEST_F(UserWindow, DestroyOrderAndStaleHandles) {
    HWND top = MakeTop();
    HWND child = MakeChild(top, 0, 0, 50, 50);
    HWND grand = MakeChild(child, 0, 0, 10, 10);
    // Owned by top but not a child of it, so it goes through the destruction separately from the
    // child tree.
    HWND owned = MakeTop(0, 0, 50, 50, WS_POPUP, 0, top);
    Rec().log.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : Rec().log)
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)
            order.push_back({r.hwnd, r.msg});
    // The owned window goes first and completely. In the tree, WM_DESTROY then runs from the
    // parent down and WM_NCDESTROY from the innermost window out, so a parent gets its last
    // message after its children have had theirs.
    std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},     {child, WM_DESTROY},
        {grand, WM_DESTROY}, {grand, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {top, child, grand, owned})
        EXPECT_FALSE(IsWindow(h));

    // Every call on a destroyed handle answers its failure and sets the last error.
    RECT r;
    POINT p{0, 0};
    char buf[8];
    // Failure looks different from call to call: FALSE, 0 or a null handle. Each lambda turns its
    // own form into true, so one loop can check them all.
    struct Call {
        const char* name;
        std::function<bool()> fails;
    } calls[] = {
        {"GetWindowRect", [&] { return !GetWindowRect(top, &r); }},
        {"ShowWindow", [&] { return !ShowWindow(top, SW_SHOW); }},
        {"SetWindowPos", [&] { return !SetWindowPos(top, nullptr, 0, 0, 1, 1, 0); }},
        {"SendMessage", [&] { return SendMessageA(top, WM_USER, 0, 0) == 0; }},
        {"PostMessage", [&] { return !PostMessageA(top, WM_USER, 0, 0); }},
        {"GetWindowLongPtr", [&] { return GetWindowLongPtrA(top, GWL_STYLE) == 0; }},
        {"SetTimer", [&] { return SetTimer(top, 1, 10, nullptr) == 0; }},
        {"ClientToScreen", [&] { return !ClientToScreen(top, &p); }},
        {"GetWindowText", [&] { return GetWindowTextA(top, buf, sizeof buf) == 0; }},
        {"DestroyWindow", [&] { return !DestroyWindow(top); }},
        {"GetParent", [&] { return GetParent(child) == nullptr; }},
        {"SetParent", [&] { return SetParent(child, nullptr) == nullptr; }},
        {"InvalidateRect", [&] { return !InvalidateRect(top, nullptr, TRUE); }},
        {"GetDC", [&] { return GetDC(top) == nullptr; }},
        {"SetFocus", [&] { return SetFocus(top) == nullptr; }},
    };
    for (auto& c : calls) {
        // Reset for each entry, or the error left by the previous call would satisfy the check for
        // one that sets none.
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.name;
    }
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindow, AWindowDestroyedDuringItsOwnDispatchIsHandled) {
    HWND h = MakeTop();
    // A value other than 0, so that the 0 read after the destruction means a refused read and not
    // a value that was never set.
    SetWindowLongPtrA(h, GWLP_USERDATA, 42);
    // Starts at -1 so that the expected 0 has to come from the call inside the handler.
    LONG_PTR seenAfter = -1;
    bool stillWindow = true;
    Rec().handlers[h] = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        // DestroyWindow below re-enters this handler with the destruction messages; they pass
        // through here to the default procedure.
        if (m != WM_USER + 1)
            return false;
        DestroyWindow(hwnd);
        // Still inside the dispatch: the handle is dead, calls fail cleanly.
        stillWindow = IsWindow(hwnd);
        seenAfter = GetWindowLongPtrA(hwnd, GWLP_USERDATA);
        SendMessageA(hwnd, WM_USER + 2, 0, 0);
        return true;
    };
    // Both messages are queued before the pump runs, so the second is already waiting when the
    // first destroys the window.
    PostMessageA(h, WM_USER + 1, 0, 0);
    PostMessageA(h, WM_USER + 3, 0, 0); // dropped with the window
    Pump();
    EXPECT_FALSE(stillWindow);
    EXPECT_EQ(seenAfter, 0);
    EXPECT_EQ(Rec().Count(h, WM_USER + 2), 0);
    EXPECT_EQ(Rec().Count(h, WM_USER + 3), 0);
}

TEST_F(UserWindow, TreeParentsOwnersAndZOrder) {
    HWND a = MakeTop(0, 0, 100, 100);
    HWND popup = MakeTop(0, 0, 50, 50, WS_POPUP, 0, a);
    HWND c1 = MakeChild(a, 0, 0, 10, 10, 1);
    HWND c2 = MakeChild(a, 0, 0, 10, 10, 2);
    HWND c3 = MakeChild(a, 0, 0, 10, 10, 3);
    HWND gc = MakeChild(c1, 0, 0, 5, 5, 9);

    EXPECT_EQ(GetParent(c1), a);
    EXPECT_EQ(GetParent(popup), a); // a popup's parent is its owner
    EXPECT_EQ(GetWindow(popup, GW_OWNER), a);
    EXPECT_EQ(GetAncestor(gc, GA_ROOT), a);
    EXPECT_EQ(GetAncestor(gc, GA_PARENT), c1);
    // GA_PARENT follows the tree and ends at the desktop for a top-level window, whereas GetParent
    // answers the owner for a popup.
    EXPECT_EQ(GetAncestor(a, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(a, gc));
    // Ownership does not make a window a descendant.
    EXPECT_FALSE(IsChild(a, popup));
    EXPECT_EQ(GetDlgCtrlID(c2), 2);

    // New children go on top.
    EXPECT_EQ(GetWindow(a, GW_CHILD), c3);
    EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), nullptr);
    // The second argument names the window that will be directly above. From c3, c2, c1 the first
    // call gives c2, c1, c3; the second asks for c1 below c2, where it already is, and must leave
    // the order alone.
    SetWindowPos(c3, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(c1, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::vector<HWND> order;
    for (HWND c = GetWindow(a, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(c);
    EXPECT_EQ(order, (std::vector<HWND>{c2, c1, c3}));

    std::vector<HWND> all;
    // The walk goes down the whole tree, front to back, with gc listed right after its parent c1.
    EnumChildWindows(a, CollectOwn, reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(all, (std::vector<HWND>{c2, c1, gc, c3}));

    // SetParent moves a child under another parent; a window cannot become its own descendant.
    EXPECT_EQ(SetParent(gc, c2), c1);
    EXPECT_EQ(GetParent(gc), c2);
    SetLastError(0);
    // gc now hangs below c2, which is a child of a, so this request would close a circle.
    EXPECT_EQ(SetParent(a, gc), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Topmost windows form a band of their own above the others. The checks with a null parent look at
// the whole desktop and so need the fixture to have removed the windows of earlier tests.
TEST_F(UserWindow, TopmostWindowsStayAboveTheOthers) {
    HWND normal = MakeTop(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
    HWND topmost = MakeTop(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    // Created last, yet it goes to the front of the normal band: the order is topmost, later,
    // normal.
    HWND later = MakeTop(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), later);
    // HWND_TOPMOST moves the window and also sets its extended style bit; HWND_NOTOPMOST below
    // undoes both.
    SetWindowPos(normal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLongPtrA(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetTopWindow(nullptr), normal);
    SetWindowPos(normal, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongPtrA(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
}

TEST_F(UserWindow, LongValuesExtraBytesAndSubclassing) {
    HWND h = MakeTop();
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 7), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 7);
    EXPECT_EQ(SetWindowLongPtrA(h, 8, 0x1122334455667788LL), 0); // extra bytes 8..15
    EXPECT_EQ(GetWindowLongPtrA(h, 8), 0x1122334455667788LL);
    // The 4-byte read at the same offset gets the low half of the value, as the platform is
    // little-endian.
    EXPECT_EQ(GetWindowLongA(h, 8), static_cast<LONG>(0x55667788));
    SetLastError(0);
    // An 8-byte read at offset 9 would end at 17.
    EXPECT_EQ(GetWindowLongPtrA(h, 9), 0); // would read past the 16 bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(h, GWLP_WNDPROC), 0); // pointers need the Ptr form
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // Style changes go through WM_STYLECHANGING/CHANGED.
    LONG_PTR old = SetWindowLongPtrA(h, GWL_STYLE, GetWindowLongPtrA(h, GWL_STYLE) | WS_BORDER);
    EXPECT_FALSE(old & WS_BORDER);
    EXPECT_EQ(Rec().Of(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));

    // Subclassing: the new procedure sees the message first and passes it on.
    static WNDPROC previous;
    static int seen;
    // A window procedure can't capture, so the previous procedure and the counter are statics, and
    // the + turns the lambda into a function pointer. The subclass stays installed through
    // TearDown, which destroys the window after this function has returned, so `previous` must
    // outlive it.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM p, LPARAM l) {
            if (m == WM_USER + 5)
                ++seen;
            return CallWindowProcA(previous, w, m, p, l) + 1;
        })));
    EXPECT_EQ(previous, &RecorderProc);
    seen = 0;
    // RecorderProc passes the message on to DefWindowProcA, which answers 0; the added 1 shows
    // that the answer came back through the new procedure.
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Rec().Count(h, WM_USER + 5), 1);
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_WNDPROC, 0), 0); // a null procedure is refused
}

TEST_F(UserWindow, TextAndProperties) {
    HWND h = MakeTop();
    ASSERT_TRUE(SetWindowTextA(h, "Aperçu du film"));
    // Lengths count bytes, not characters: the text has 14 characters and the ç takes two bytes in
    // UTF-8.
    EXPECT_EQ(GetWindowTextLengthA(h), 15);
    char buf[64];
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "Aperçu du film");
    // A short buffer gets a terminated prefix that never splits a character.
    char small[6];
    // Six bytes leave room for five and the terminator. The fifth would be the first half of the
    // ç, so the copy stops after four.
    EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 4);
    EXPECT_STREQ(small, "Aper");
    EXPECT_EQ(GetWindowTextA(h, buf, 0), 0);

    // Its address, like that of buf below, serves as a distinct value to store; nothing is read
    // through it.
    int data = 0;
    EXPECT_TRUE(SetPropA(h, "Owner", reinterpret_cast<HANDLE>(&data)));
    EXPECT_EQ(GetPropA(h, "owner"), reinterpret_cast<HANDLE>(&data));
    ATOM a = static_cast<ATOM>(RegisterWindowMessageA("UserWindowProp"));
    EXPECT_TRUE(SetPropA(h, MAKEINTATOM(a), reinterpret_cast<HANDLE>(buf)));
    EXPECT_EQ(GetPropA(h, "UserWindowProp"),
              reinterpret_cast<HANDLE>(buf)); // an atom and its name are one key
    EXPECT_EQ(RemovePropA(h, "Owner"), reinterpret_cast<HANDLE>(&data));
    EXPECT_EQ(GetPropA(h, "Owner"), nullptr);
}

// Many properties, names in a reused buffer, another thread reading and writing: every answer
// is the value last set under that name, whichever thread asks.
TEST_F(UserWindow, PropertiesOfManyNamesAndOtherThreads) {
    HWND h = MakeTop();
    // The offset keeps all values from being null, so a null answer can only mean that the name is
    // absent.
    auto value = [](int i) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1000 + i)); };
    char name[16];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "Prop%d", i);
        ASSERT_TRUE(SetPropA(h, name, value(i)));
    }
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "PROP%d", i); // the same buffer, another name each time
        EXPECT_EQ(GetPropA(h, name), value(i)) << name;
    }
    // A prefix and an extension of stored names: the lookup has to compare whole names.
    EXPECT_EQ(GetPropA(h, "Prop"), nullptr);
    EXPECT_EQ(GetPropA(h, "Prop200"), nullptr);
    // Removed ones are gone, and a name set again takes a free place with its new value.
    EXPECT_EQ(RemovePropA(h, "prop3"), value(3));
    EXPECT_EQ(RemovePropA(h, "Prop15"), value(15));
    EXPECT_EQ(GetPropA(h, "Prop3"), nullptr);
    EXPECT_EQ(GetPropA(h, "Prop15"), nullptr);
    ASSERT_TRUE(SetPropA(h, "Late", value(99)));
    ASSERT_TRUE(SetPropA(h, "Prop4", value(44)));
    EXPECT_EQ(GetPropA(h, "late"), value(99));
    EXPECT_EQ(GetPropA(h, "Prop4"), value(44));
    // Static because the enumeration callback is a plain function pointer and can't capture.
    static std::vector<std::string> listed;
    listed.clear();
    EnumPropsA(h, [](HWND, LPCSTR n, HANDLE) -> BOOL {
        listed.push_back(n);
        return TRUE;
    });
    // 20 names, less the two removed, plus "Late". Setting Prop4 again replaced its value and
    // added no entry.
    EXPECT_EQ(listed.size(), 19u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Late"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Prop3"), listed.end());

    // Another thread sets and removes names while this one reads: the names it leaves alone
    // keep their values throughout.
    std::atomic<bool> stop{false};
    std::thread other([&] {
        EXPECT_EQ(GetPropA(h, "Prop7"), value(7));
        char own[16];
        for (int round = 0; !stop.load(); ++round) {
            // Twelve names in rotation. Since 12 is a multiple of 3, the removal hits the same
            // four each time, Churn0, 3, 6 and 9; the other eight stay and are overwritten. So the
            // reader sees entries added, removed and replaced.
            std::snprintf(own, sizeof own, "Churn%d", round % 12);
            SetPropA(h, own, value(round));
            if (round % 3 == 0)
                RemovePropA(h, own);
        }
        SetPropA(h, "FromOther", value(77));
    });
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(GetPropA(h, "Prop0"), value(0));
        ASSERT_EQ(GetPropA(h, "Prop19"), value(19));
        ASSERT_EQ(GetPropA(h, "Late"), value(99));
    }
    // The flag ends the loop, after which the thread sets one last name. The join makes sure that
    // this has happened before the value is read.
    stop = true;
    other.join();
    EXPECT_EQ(GetPropA(h, "FromOther"), value(77));
    DestroyWindow(h);
    EXPECT_EQ(GetPropA(h, "Prop0"), nullptr);
}

TEST_F(UserWindow, CbtHookSeesCreationFirstAndMaySubclass) {
    static HWND hooked;
    static WNDPROC original;
    static std::vector<UINT> early;
    // Reset because statics keep their contents if the test runs more than once in a process.
    hooked = nullptr;
    early.clear();
    HHOOK hook = SetWindowsHookExA(
        WH_CBT,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            // The second condition limits the subclassing to the first window created. A second
            // pass would overwrite `original` with the hook's own procedure if that window were
            // subclassed already.
            if (code == HCBT_CREATEWND && !hooked) {
                hooked = reinterpret_cast<HWND>(w);
                auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(l);
                EXPECT_STREQ(cbt->lpcs->lpszName, "top");
                original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                    hooked, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM p, LPARAM q) {
                        early.push_back(m);
                        return CallWindowProcA(original, h, m, p, q);
                    })));
            }
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    HWND h = MakeTop(0, 0, 50, 50, WS_POPUP);
    // Removing the hook does not undo the subclass; `original` is still used for the messages of
    // this window's destruction.
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(hooked, h);
    ASSERT_FALSE(early.empty());
    // The window is a plain popup without a sizing frame, so WM_GETMINMAXINFO does not come first
    // as it does in the creation test.
    EXPECT_EQ(early.front(), WM_NCCREATE); // the new procedure got the very first message
    // Calling `original` keeps the recorder in the chain, so it still logs the creation.
    EXPECT_EQ(Rec().Count(h, WM_CREATE), 1);

    // A CBT hook that answers non-zero prevents the creation.
    hook = SetWindowsHookExA(
        WH_CBT, [](int code, WPARAM, LPARAM) -> LRESULT { return code == HCBT_CREATEWND ? 1 : 0; }, nullptr,
        0);
    EXPECT_EQ(MakeTop(), nullptr);
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

TEST_F(UserWindow, EnableWindowAndEnumeration) {
    HWND a = MakeTop(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
    HWND b = MakeTop(0, 0, 10, 10, WS_POPUP);
    // The answer tells whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(EnableWindow(a, FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_EQ(Rec().Last(a, WM_ENABLE)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_TRUE(EnableWindow(a, TRUE)); // was disabled
    std::vector<HWND> tops;
    EnumThreadWindows(GetCurrentThreadId(), CollectOwn, reinterpret_cast<LPARAM>(&tops));
    // Front to back, so the newer window comes first; b is listed although it is not visible.
    EXPECT_EQ(tops, (std::vector<HWND>{b, a}));
    // Both windows match the class and the title, and the search takes the frontmost. The next
    // search starts behind b and so finds a.
    EXPECT_EQ(FindWindowA("recorder", "TOP"), b);
    EXPECT_EQ(FindWindowExA(nullptr, b, "Recorder", nullptr), a);
    EXPECT_EQ(FindWindowA("Recorder", "nothing"), nullptr);
}

} // namespace
