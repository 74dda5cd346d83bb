// Menus: building and changing them, item states, and tracking popup menus (through the
// answer hook headless, or by injected keys and clicks), owner-drawn items included.
#include "test_user_support.h"

#include "win32/menutemplate.h"
#include "win32/messagebox.h"

using namespace usertest;

namespace {

using UserMenu = UserTest;

// The tests rely on this layout: 101 at position 0, grayed 102 at 1, a separator at 2, the popup
// with 201 and 202 at 3, and 103 at 4. The caller destroys the returned menu. `sub` is only a view
// of the popup, which goes with its parent.
HMENU SampleMenu(HMENU* sub = nullptr) {
    HMENU m = CreatePopupMenu();
    HMENU s = CreatePopupMenu();
    AppendMenuA(s, MF_STRING, 201, "&Rouge");
    AppendMenuA(s, MF_STRING, 202, "&Vert");
    AppendMenuA(m, MF_STRING, 101, "&Ouvrir\tCtrl+O");
    AppendMenuA(m, MF_STRING | MF_GRAYED, 102, "&Enregistrer");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(s), "&Couleur");
    AppendMenuA(m, MF_STRING, 103, "&Quitter");
    if (sub)
        *sub = s;
    return m;
}

// Installs an answer hook for one scope and puts the former one back, also when an ASSERT leaves
// the test early. Declare it after the locals its lambda refers to: it is then destroyed before
// them, and the hook cannot outlive them.
struct ScopedHook {
    explicit ScopedHook(win32::AnswerHook h) : old(win32::SetAnswerHook(std::move(h))) {}
    ~ScopedHook() { win32::SetAnswerHook(std::move(old)); }
    win32::AnswerHook old;
};

TEST_F(UserMenu, ItemsStatesAndLookups) {
    HMENU sub;
    HMENU m = SampleMenu(&sub);
    EXPECT_EQ(GetMenuItemCount(m), 5);
    EXPECT_EQ(GetMenuItemID(m, 0), 101u);
    EXPECT_EQ(GetMenuItemID(m, 3), 0xFFFFFFFFu); // a popup has no command
    EXPECT_EQ(GetSubMenu(m, 3), sub);
    EXPECT_EQ(GetMenuState(m, 102, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    // For a popup the low byte holds the flags and the next one the number of its items, two here.
    EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (2 << 8)));
    // All bits set means "not found", so a state must be compared with that before single flags
    // are tested.
    EXPECT_EQ(GetMenuState(m, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
    // Commands are found in submenus too.
    EXPECT_EQ(CheckMenuItem(m, 202, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    // Returns the state before the call, so this one reports the check mark set just above.
    EXPECT_EQ(CheckMenuItem(m, 202, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(m, 102, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 999, MF_ENABLED), -1);
    char text[32];
    // The length leaves out the terminator but counts the ampersand, which is kept in the text.
    EXPECT_EQ(GetMenuStringA(m, 201, text, sizeof text, MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "&Rouge");
    EXPECT_TRUE(ModifyMenuA(m, 101, MF_BYCOMMAND | MF_STRING, 111, "Autre"));
    EXPECT_EQ(GetMenuItemID(m, 0), 111u);
    // Inserting in front moves the rest down by one: the popup is now at position 4, and 111 at 1.
    EXPECT_TRUE(InsertMenuA(m, 0, MF_BYPOSITION | MF_STRING, 100, "Premier"));
    EXPECT_EQ(GetMenuItemID(m, 0), 100u);
    EXPECT_TRUE(CheckMenuRadioItem(m, 100, 111, 111, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(m, 111, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA;
    char buf[16];
    mii.dwTypeData = buf;
    // The buffer size has to be set before each call that asks for the text.
    mii.cch = sizeof buf;
    ASSERT_TRUE(GetMenuItemInfoA(m, 1, TRUE, &mii));
    EXPECT_EQ(mii.wID, 111u);
    EXPECT_STREQ(buf, "Autre");
    // With only the data in the mask, setting leaves the id and text of the item as they are.
    mii.fMask = MIIM_DATA;
    mii.dwItemData = 77;
    EXPECT_TRUE(SetMenuItemInfoA(m, 111, FALSE, &mii));
    // Cleared first, so that the 77 read back can only come from the menu.
    mii.dwItemData = 0;
    GetMenuItemInfoA(m, 111, FALSE, &mii);
    EXPECT_EQ(mii.dwItemData, 77u);
    mii.cbSize = 4;
    EXPECT_FALSE(GetMenuItemInfoA(m, 111, FALSE, &mii));

    // Deleting a popup item destroys its submenu; removing keeps it.
    EXPECT_TRUE(DeleteMenu(m, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_TRUE(DestroyMenu(m));
    // Cleared so that the code read afterwards is the one from the failing call.
    SetLastError(0);
    EXPECT_EQ(GetMenuItemCount(m), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(AppendMenuA(m, MF_STRING, 1, "x"));
    HMENU self = CreatePopupMenu();
    // A menu inside itself would have no end when walked, so the call refuses it.
    EXPECT_FALSE(AppendMenuA(self, MF_POPUP, reinterpret_cast<UINT_PTR>(self), "boucle"));
    DestroyMenu(self);
}

TEST_F(UserMenu, HeadlessTrackingAsksTheAnswerHook) {
    HWND owner = MakeTop();
    HMENU m = SampleMenu();
    std::vector<std::string> offered;
    int answer = 0;
    // Holds `offered` and `answer` by reference, so the test can change the answer between calls.
    // The answer counts from 1 in the offered list, and 0 means that nothing was chosen.
    ScopedHook hook([&](const win32::Question& q) {
        EXPECT_EQ(q.kind, "Menu");
        offered = q.buttons;
        return answer;
    });
    answer = 4; // "Couleur > Vert"
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 202);
    // Popups are flattened to "parent > item" and separators left out. Ampersands and the shortcut
    // after the tab are stripped, while grayed items stay and keep their number.
    EXPECT_EQ(offered, (std::vector<std::string>{"Ouvrir", "Enregistrer", "Couleur > Rouge", "Couleur > Vert",
                                                 "Quitter"}));
    EXPECT_EQ(Rec().Count(owner, WM_INITMENUPOPUP), 1);
    answer = 2; // a grayed item cannot be chosen
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
    answer = 0;
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
    // Without TPM_RETURNCMD the choice comes as WM_COMMAND.
    answer = 1;
    EXPECT_TRUE(TrackPopupMenu(m, 0, 10, 10, 0, owner, nullptr));
    // The command is queued rather than sent, so it has to be pumped before the log shows it.
    Pump();
    ASSERT_TRUE(Rec().Last(owner, WM_COMMAND));
    EXPECT_EQ(LOWORD(Rec().Last(owner, WM_COMMAND)->wParam), 101);
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(m, 0, 0, 0, 0, reinterpret_cast<HWND>(0x4440), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyMenu(m);
}

TEST_F(UserMenu, KeysAndClicksDriveTheMenuLoop) {
    HWND owner = MakeTop(0, 0, 400, 400);
    HMENU m = SampleMenu();
    // Down skips the separator and the grayed item is still a place to stop.
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_DOWN, true);
    // The three Downs stop at 101, at the grayed 102 and at the popup. Right opens it on its first
    // item, Down moves on to 202 and Return chooses it. The keys are queued beforehand because
    // TrackPopupMenu does not return until the menu is closed.
    win32::InjectKey(VK_RIGHT, true);
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_RETURN, true);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 202);
    EXPECT_GE(Rec().Count(owner, WM_MENUSELECT), 3);
    EXPECT_EQ(Rec().Count(owner, WM_ENTERMENULOOP), 1);
    EXPECT_EQ(Rec().Count(owner, WM_EXITMENULOOP), 1);
    Pump();
    // The menu windows are gone.
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);

    // Escape dismisses; a mnemonic chooses.
    win32::InjectKey(VK_ESCAPE, true);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 0);
    // Matches the letter behind the ampersand in "&Quitter".
    win32::InjectChar('q');
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 103);

    // A click on the first item: it sits just inside the menu's top-left corner.
    win32::InjectMouseMove(60, 58);
    win32::InjectMouseButton(win32::MouseButton::Left, true, 60, 58);
    win32::InjectMouseButton(win32::MouseButton::Left, false, 60, 58);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 101);
    // A click outside dismisses it.
    win32::InjectMouseButton(win32::MouseButton::Left, true, 390, 390);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 0);
    Pump();
    DestroyMenu(m);
}

TEST_F(UserMenu, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HWND owner = MakeTop(0, 0, 300, 300);
    Rec().handlers[owner] = [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
            // The owner answers by writing into the structure, which belongs to the sender and is
            // valid only during the message.
            mis->itemWidth = 80;
            mis->itemHeight = 30;
            *r = TRUE;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            // itemData is the value given to AppendMenuA in place of a text, 1 or 2, and so picks
            // the colour.
            HBRUSH b = CreateSolidBrush(dis->itemData == 1 ? RGB(0, 128, 0) : RGB(0, 0, 128));
            FillRect(dis->hDC, &dis->rcItem, b);
            DeleteObject(b);
            *r = TRUE;
            return true;
        }
        return false;
    };
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_OWNERDRAW, 301, reinterpret_cast<LPCSTR>(1));
    AppendMenuA(m, MF_OWNERDRAW, 302, reinterpret_cast<LPCSTR>(2));
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_RETURN, true);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 302);
    // Once for each item; drawing may repeat as the selection moves, so that is only bounded from
    // below.
    EXPECT_EQ(Rec().Count(owner, WM_MEASUREITEM), 2);
    int drawn = 0;
    for (const Received& r : Rec().log)
        if (r.hwnd == owner && r.msg == WM_DRAWITEM)
            ++drawn;
    EXPECT_GE(drawn, 2);
    DestroyMenu(m);
}

TEST_F(UserMenu, MenuBarBelongsToTopLevelWindows) {
    HWND frame = MakeTop(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = MakeChild(frame, 0, 0, 10, 10);
    RECT before, after;
    GetClientRect(frame, &before);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(SampleMenu()), "&Fichier");
    ASSERT_TRUE(SetMenu(frame, bar));
    EXPECT_EQ(GetMenu(frame), bar);
    GetClientRect(frame, &after);
    // The bar is cut out of the client area, while the outer size of the window stays the same.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    SetLastError(0);
    EXPECT_FALSE(SetMenu(child, bar));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_TRUE(sys);
    // Also shows that the item exists: the "not found" value has all bits set, MF_POPUP among
    // them.
    EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_POPUP, 0u);
    DestroyWindow(frame); // takes its menus with it
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sys));
}

} // namespace

namespace {

TEST_F(UserMenu, RegisteredTemplatesLoadAsMenus) {
    win32::MenuTemplate t;
    // Each entry has a text, an id, flags and children. An entry with children loads as a popup,
    // and one with an empty text and id 0 as a separator.
    t.items.push_back({"Objet",
                       0,
                       0,
                       {{"Couper", 50000, 0, {}},
                        {"", 0, 0, {}},
                        {"Fondu", 50001, MF_GRAYED, {}},
                        {"Plus", 0, 0, {{"Durée...", 33510, 0, {}}}}}});
    win32::RegisterMenuTemplate(4242, t);
    HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(4242));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuItemID(popup, 0), 50000u);
    EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(popup, 50001, MF_BYCOMMAND) & MF_GRAYED);
    char text[32] = {};
    GetMenuStringA(GetSubMenu(popup, 3), 33510, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Durée...");

    HWND owner = MakeTop(0, 0, 50, 50);
    std::vector<std::string> offered;
    ScopedHook hook([&](const win32::Question& q) {
        offered = q.buttons;
        // The separator is not offered, so the third choice is the nested item, and its id 33510
        // comes back.
        return 3;
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr), 33510);
    EXPECT_EQ(offered, (std::vector<std::string>{"Couper", "Fondu", "Plus > Durée..."}));
    DestroyMenu(bar);

    SetLastError(0);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(4243)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadMenuA(nullptr, "NoSuchMenu"), nullptr);
    // The same template under a name: numbers and names are both accepted as keys.
    win32::RegisterMenuTemplate("Named", t);
    HMENU named = LoadMenuA(nullptr, "Named");
    EXPECT_NE(named, nullptr);
    DestroyMenu(named);
    // After this the number is unknown again, and loading it fails as it does for one that was
    // never registered.
    win32::UnregisterMenuTemplate(4242);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(4242)), nullptr);
}

} // namespace
