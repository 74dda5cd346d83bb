// Window-guarded dialog-item helpers and the library's free functions: run-time control ids,
// frame removal, menu tips and file data sources.
#include "WOXDialogItemHelpers.h"
#include "WOXLibraryFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

HMENU IdOf(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

constexpr int kCheck = 101, kLabel = 102, kEdit = 104;

// A shown popup "dialog" at (50, 60) with a check box, a label and an edit.
class DialogItemHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.CreateEx(0, "Static", "Dialogue", WS_POPUP | WS_VISIBLE, 50, 60, 300, 200, nullptr,
                                    nullptr));
        CreateWindowExA(0, "Button", "Option", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 80, 20,
                        dialog, IdOf(kCheck), nullptr, nullptr);
        CreateWindowExA(0, "Static", "Nom", WS_CHILD | WS_VISIBLE, 10, 40, 80, 20, dialog, IdOf(kLabel),
                        nullptr, nullptr);
        CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 100, 40, 80, 20, dialog, IdOf(kEdit), nullptr,
                        nullptr);
    }
    void TearDown() override { dialog.DestroyWindow(); }
    HWND Item(int id) const { return ::GetDlgItem(dialog, id); }

    CWnd dialog;
};

TEST_F(DialogItemHelpers, WithoutWindowsNothingHappensAndGettersAnswerTheirNeutralValue) {
    CWnd noWindow;
    const CWnd* const dialogs[] = {nullptr, &noWindow};
    for (const CWnd* d : dialogs) {
        RECT rect{1, 2, 3, 4};
        EXPECT_FALSE(SafeShowDlgItem(d, kCheck, SW_HIDE));
        EXPECT_FALSE(SafeEnableDlgItem(d, kCheck, FALSE));
        EXPECT_FALSE(SafeSetDlgItemFocus(d, kCheck, TRUE));
        EXPECT_FALSE(SafeGetDlgItemRect(d, kCheck, &rect));
        EXPECT_EQ(rect.left, 1);
        EXPECT_FALSE(SafeSetDlgItemPos(d, kCheck, nullptr, rect, SWP_NOZORDER));
        EXPECT_FALSE(SafeSetDlgItemText(d, kLabel, "x"));
        EXPECT_FALSE(SafeCheckDlgButton(d, kCheck, BST_CHECKED));
        EXPECT_EQ(SafeIsDlgButtonChecked(d, kCheck), 0u);
        EXPECT_FALSE(IsDlgItemEnabled(d, kCheck));
        CString text = "kept";
        EXPECT_EQ(SafeGetWindowText(d, text), -1);
        EXPECT_EQ(text, "kept");
        EXPECT_FALSE(SafeSetWindowText(d, "x"));
        EXPECT_FALSE(SafeGetWindowRect(d, &rect));
        SafeShowDlgItems(d, SW_HIDE, kCheck, kLabel, 0);
        SafeEnableDlgItems(d, FALSE, kCheck, 0);
        EXPECT_EQ(GetUnusedControlID(d), 0u);
        EXPECT_FALSE(RemoveDialogFrame(const_cast<CWnd*>(d)));
    }
    // Handles that are null or no longer windows.
    HWND gone = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    for (HWND h : {HWND(nullptr), gone}) {
        char buffer[8] = "kept";
        EXPECT_EQ(SafeGetWindowText(h, buffer, sizeof buffer), -1);
        EXPECT_STREQ(buffer, "kept");
        EXPECT_FALSE(SafeSetButtonCheck(h, BST_CHECKED));
        EXPECT_EQ(SafeGetButtonCheck(h), 0u);
        EXPECT_FALSE(SafeEnableWindow(h, TRUE));
        EXPECT_FALSE(SafeIsWindowEnabled(h));
        EXPECT_FALSE(SafeIsWindowVisible(h));
        EXPECT_EQ(GetUnusedControlID(h), 0u);
    }
    // A dialog without the item.
    EXPECT_FALSE(SafeShowDlgItem(&dialog, 999, SW_HIDE));
    EXPECT_TRUE(SafeSetDlgItemFocus(&dialog, 999, TRUE));
    EXPECT_FALSE(IsDlgItemEnabled(&dialog, 999));
}

TEST_F(DialogItemHelpers, ActOnTheItemsOfALiveDialog) {
    EXPECT_TRUE(SafeShowDlgItem(&dialog, kLabel, FALSE));
    EXPECT_FALSE(IsWindowVisible(Item(kLabel)));
    EXPECT_TRUE(SafeShowDlgItem(&dialog, kLabel, TRUE));
    EXPECT_TRUE(IsWindowVisible(Item(kLabel)));

    // Lists stop at the first 0.
    SafeEnableDlgItems(&dialog, FALSE, kCheck, kLabel, 0, kEdit);
    EXPECT_FALSE(IsDlgItemEnabled(&dialog, kCheck));
    EXPECT_FALSE(IsDlgItemEnabled(&dialog, kLabel));
    EXPECT_TRUE(IsDlgItemEnabled(&dialog, kEdit));
    SafeShowDlgItems(&dialog, SW_HIDE, kEdit, 0);
    EXPECT_FALSE(SafeIsWindowVisible(Item(kEdit)));
    EXPECT_TRUE(SafeEnableDlgItem(&dialog, kCheck, TRUE));
    EXPECT_TRUE(SafeIsWindowEnabled(Item(kCheck)));

    RECT rect{};
    ASSERT_TRUE(SafeGetDlgItemRect(&dialog, kLabel, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right, 90);
    EXPECT_EQ(rect.bottom, 60);
    EXPECT_TRUE(
        SafeSetDlgItemPos(&dialog, kLabel, nullptr, RECT{20, 30, 70, 45}, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SafeGetDlgItemRect(&dialog, kLabel, &rect));
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right, 70);
    EXPECT_EQ(rect.bottom, 45);

    EXPECT_TRUE(SafeSetDlgItemText(&dialog, kLabel, "Prénom"));
    char buffer[32] = {};
    EXPECT_EQ(SafeGetWindowText(Item(kLabel), buffer, sizeof buffer), static_cast<int>(strlen("Prénom")));
    EXPECT_STREQ(buffer, "Prénom");
    CString text;
    EXPECT_TRUE(SafeSetWindowText(&dialog, "Réglages"));
    EXPECT_EQ(SafeGetWindowText(&dialog, text), static_cast<int>(strlen("Réglages")));
    EXPECT_EQ(text, "Réglages");

    EXPECT_TRUE(SafeCheckDlgButton(&dialog, kCheck, BST_CHECKED));
    EXPECT_EQ(SafeIsDlgButtonChecked(&dialog, kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(SafeSetButtonCheck(Item(kCheck), BST_UNCHECKED));
    EXPECT_EQ(SafeGetButtonCheck(Item(kCheck)), static_cast<UINT>(BST_UNCHECKED));

    EXPECT_TRUE(SafeSetDlgItemFocus(&dialog, kEdit, FALSE));
    EXPECT_NE(GetFocus(), Item(kEdit));
    SafeShowDlgItems(&dialog, SW_SHOW, kEdit, 0);
    EXPECT_TRUE(SafeSetDlgItemFocus(&dialog, kEdit, TRUE));
    EXPECT_EQ(GetFocus(), Item(kEdit));
}

TEST_F(DialogItemHelpers, UnusedControlIdIsTheFirstGapFrom101) {
    EXPECT_EQ(GetUnusedControlID(&dialog), 103u);
    EXPECT_EQ(GetFreeControlId(dialog.GetSafeHwnd()), 103u);
    CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, dialog, IdOf(103), nullptr, nullptr);
    EXPECT_EQ(FindFreeControlId(&dialog), 105u);
    // Grandchildren do not count.
    CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, Item(kLabel), IdOf(105), nullptr, nullptr);
    EXPECT_EQ(GetUnusedControlID(&dialog), 105u);
}

TEST(LibraryFunctions, RemoveDialogFrameKeepsTheClientAreaOnScreen) {
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, "Static", "Cadre",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 100, 80, 320,
                                240, nullptr, nullptr));
    RECT clientBefore{};
    GetClientRect(dialog, &clientBefore);
    POINT originBefore{0, 0};
    ClientToScreen(dialog, &originBefore);

    ASSERT_TRUE(RemoveDialogFrame(&dialog));
    EXPECT_EQ(dialog.GetStyle() & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), 0u);
    EXPECT_TRUE(dialog.GetStyle() & WS_POPUP);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)) &
                  (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE),
              0u);
    RECT clientAfter{};
    GetClientRect(dialog, &clientAfter);
    POINT originAfter{0, 0};
    ClientToScreen(dialog, &originAfter);
    EXPECT_EQ(originAfter.x, originBefore.x);
    EXPECT_EQ(originAfter.y, originBefore.y);
    EXPECT_EQ(clientAfter.right, clientBefore.right);
    EXPECT_EQ(clientAfter.bottom, clientBefore.bottom);
    RECT window{};
    GetWindowRect(dialog, &window);
    EXPECT_EQ(window.left, originAfter.x); // no frame left
    dialog.DestroyWindow();
}

TEST(LibraryFunctions, MenuSelectionShowsTheItemTextAsTip) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CToolTipCtrl tooltip;
    ASSERT_TRUE(tooltip.Create(&owner));
    ASSERT_TRUE(tooltip.AddTool(&owner, "avant"));
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 40001, "Ouvrir\tCtrl+O");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);

    auto tip = [&] {
        CString text;
        tooltip.GetText(text, &owner);
        return text;
    };
    EXPECT_TRUE(ForwardMenuSelectToTooltip(&tooltip, 40001, MF_STRING, menu));
    EXPECT_EQ(tip(), "Ouvrir");
    // Separator, unknown item and closed menu hide the tip and keep its text.
    EXPECT_TRUE(ForwardMenuSelectToTooltip(&tooltip, 0, MF_SEPARATOR, menu));
    EXPECT_TRUE(ForwardMenuSelectToTooltip(&tooltip, 40999, MF_STRING, menu));
    EXPECT_TRUE(ForwardMenuSelectToTooltip(&tooltip, 0, 0xFFFF, nullptr));
    EXPECT_EQ(tip(), "Ouvrir");

    CToolTipCtrl noWindow;
    EXPECT_FALSE(ForwardMenuSelectToTooltip(&noWindow, 40001, MF_STRING, menu));
    EXPECT_FALSE(ForwardMenuSelectToTooltip(nullptr, 40001, MF_STRING, menu));
    DestroyMenu(menu);
    tooltip.DestroyWindow();
    owner.DestroyWindow();
}

DWORD DwordAt(const BYTE* bytes) {
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

TEST(LibraryFunctions, FileDataSourceHoldsOneFileAsFileList) {
    CWOXFileDataSource source;
    EXPECT_FALSE(FillFileDataSource(nullptr, &source));
    EXPECT_FALSE(FillFileDataSource("", &source));
    EXPECT_FALSE(FillFileDataSource("/tmp/a", nullptr));
    EXPECT_EQ(source.GetGlobalData(CF_HDROP), nullptr);

    ASSERT_TRUE(FillFileDataSource("/home/léa/old.mpg", &source));
    const std::string path = "/home/léa/Vidéos/été.mpg";
    ASSERT_TRUE(FillFileDataSource(path.c_str(), &source)); // replaces the first list
    HGLOBAL block = source.GetGlobalData(CF_HDROP);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalSize(block), 20 + path.size() + 2);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(DwordAt(bytes), 20u);     // offset of the list
    EXPECT_EQ(DwordAt(bytes + 16), 0u); // narrow names
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 20)), path);
    EXPECT_EQ(bytes[20 + path.size()], 0);
    EXPECT_EQ(bytes[20 + path.size() + 1], 0);
    GlobalUnlock(block);
}

} // namespace
