// Popup menus whose entries were turned owner-drawn by position (as the lists' column menus do):
// ids and check marks stay, the answer hook sees the entries by id and its choice comes back.
#include "test_user_support.h"

#include "win32/messagebox.h"

#include <string>
#include <vector>

using namespace usertest;

namespace {

using UserMenuOwnerDraw = UserTest;

TEST_F(UserMenuOwnerDraw, EntriesTurnedOwnerDrawnByPositionKeepIdsChecksAndAreChosenByTheHook) {
    HWND owner = MakeTop(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 1026, "Nom");
    AppendMenuA(m, MF_STRING, 1027, "Taille");
    AppendMenuA(m, MF_STRING, 1028, "Date");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ModifyMenuA(m, static_cast<UINT>(i), MF_BYPOSITION | MF_OWNERDRAW, GetMenuItemID(m, i),
                                reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(100 + i))));
    EXPECT_EQ(GetMenuItemID(m, 1), 1027u);
    EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION) & MF_OWNERDRAW, static_cast<UINT>(MF_OWNERDRAW));
    EXPECT_EQ(CheckMenuItem(m, 1028, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(m, 1028, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    std::vector<std::string> seen;
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        seen = q.buttons;
        return q.kind == "Menu" ? 2 : q.defaultAnswer;
    });
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 1027);
    win32::SetAnswerHook(std::move(old));
    EXPECT_EQ(seen, (std::vector<std::string>{"#1026", "#1027", "#1028"}));
    DestroyMenu(m);
}

} // namespace
