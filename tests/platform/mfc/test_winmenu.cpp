// CMenu: popup menus tracked for a frame (command state of their items, the chosen command),
// and owner-drawn items drawn and measured by the CMenu object.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// ID_CUT has only a command handler in the frame's map, ID_PASTE has a command and an update
// handler, and ID_GONE has no entry, so the three items cover the different ways a state is
// decided.
constexpr UINT ID_CUT = 34001, ID_PASTE = 34002, ID_GONE = 34003;

class CMenuFrame : public CFrameWnd {
public:
    int cuts = 0;
    BOOL canPaste = FALSE;

protected:
    afx_msg void OnCut() { cuts++; }
    afx_msg void OnPaste() {}
    // Both calls run on each update, so a disabled item still gets its check mark.
    afx_msg void OnUpdatePaste(CCmdUI* pCmdUI) {
        pCmdUI->Enable(canPaste);
        pCmdUI->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuFrame, CFrameWnd)
ON_COMMAND(ID_CUT, &CMenuFrame::OnCut)
ON_COMMAND(ID_PASTE, &CMenuFrame::OnPaste)
ON_UPDATE_COMMAND_UI(ID_PASTE, &CMenuFrame::OnUpdatePaste)
END_MESSAGE_MAP()

class CDrawnMenu : public CMenu {
public:
    std::vector<UINT> drawn;
    std::vector<ULONG_PTR> measured;
    // Only records the id and paints nothing, so the sender may leave the device context in the
    // struct null.
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
    // Records the item data instead of the id, and writes the size into the sender's struct, which
    // is where the test reads the height back.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        measured.push_back(mis->itemData);
        mis->itemWidth = 80;
        mis->itemHeight = 20;
    }
};

class WinMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Held by a plain pointer because a CFrameWnd deletes itself once its window is destroyed.
        // TearDown therefore destroys the window and never deletes the object.
        frame = new CMenuFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Menus", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    }
    void TearDown() override {
        frame->DestroyWindow();
        // The hook captures this fixture, so it must be replaced before the fixture goes away.
        win32::SetAnswerHook(previous);
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    // Installs a hook that picks an item of each menu shown and keeps the labels offered. Items
    // count from 1: Answer(1) picks ID_CUT, the first one appended. Call it once per test, since a
    // second call would store the first hook in previous and TearDown would put that one back.
    void Answer(int item) {
        previous = win32::SetAnswerHook([this, item](const win32::Question& q) {
            if (q.kind == "Menu")
                shown = q.buttons;
            return q.kind == "Menu" ? item : q.defaultAnswer;
        });
    }
    CMenuFrame* frame = nullptr;
    win32::AnswerHook previous;
    std::vector<std::string> shown;
};

TEST_F(WinMenuTest, TrackedPopupAnswersTheChosenCommand) {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_CUT, "Couper");
    popup.AppendMenu(MF_STRING, ID_PASTE, "Coller");
    popup.AppendMenu(MF_STRING, ID_GONE, "Rien");
    Answer(1);
    UINT chosen = popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, frame);
    EXPECT_EQ(chosen, ID_CUT);
    EXPECT_EQ(shown.size(), 3u);
    // The frame updated the items' state when the menu opened: no handler, no enabling.
    EXPECT_NE(popup.GetMenuState(ID_GONE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // This item has a command handler, yet it is grayed because canPaste is still FALSE and the
    // update handler decides.
    EXPECT_NE(popup.GetMenuState(ID_PASTE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(popup.GetMenuState(ID_PASTE, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(popup.GetMenuState(ID_CUT, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // Without TPM_RETURNCMD the command reaches the frame.
    frame->canPaste = TRUE;
    // The hook is still installed and picks item 1 again. The command is waited for in the message
    // queue, hence the loop below. The count of exactly 1 also shows that the first tracking, with
    // TPM_RETURNCMD, ran no handler.
    popup.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, frame);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(frame->cuts, 1);
}

TEST_F(WinMenuTest, OwnerDrawnItemsGoToTheMenuObject) {
    CDrawnMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    // With MF_OWNERDRAW the last argument is the item's data and not a text, so 0x51 is a plain
    // number that is never read as a pointer.
    popup.AppendMenu(MF_OWNERDRAW, ID_CUT, reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(0x51)));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = ID_CUT;
    // For ODT_MENU this field carries the menu handle, which leads to the CDrawnMenu object
    // without the menu being attached to the frame.
    dis.hwndItem = reinterpret_cast<HWND>(popup.m_hMenu);
    frame->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    ASSERT_EQ(popup.drawn.size(), 1u);
    EXPECT_EQ(popup.drawn[0], ID_CUT);

    // Measuring finds the menu holding the item through the frame's menu bar.
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.m_hMenu), "Edition");
    ASSERT_TRUE(frame->SetMenu(&bar));
    // This struct has no field for the menu handle, so the item can only be looked up by its id.
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemID = ID_CUT;
    mis.itemData = 0x51;
    frame->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    ASSERT_EQ(popup.measured.size(), 1u);
    EXPECT_EQ(popup.measured[0], 0x51u);
    EXPECT_EQ(mis.itemHeight, 20u);
    frame->SetMenu(nullptr);
    // Takes the popup out without destroying it. Otherwise the bar's destructor would destroy the
    // popup's handle too, although the popup object still owns it.
    bar.RemoveMenu(0, MF_BYPOSITION);
}

TEST(WinMenuHandleTest, FromHandleAndOwnership) {
    HMENU raw = CreatePopupMenu();
    CMenu* temp = CMenu::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CMenu::FromHandlePermanent(raw), nullptr);
    // Unlocking with TRUE deletes the temporary objects, so temp dangles from here on and only the
    // raw handle may be used.
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    EXPECT_TRUE(IsMenu(raw)); // temporaries do not destroy the menu
    {
        CMenu owner;
        ASSERT_TRUE(owner.Attach(raw));
        EXPECT_EQ(CMenu::FromHandlePermanent(raw), &owner);
        owner.AppendMenu(MF_STRING, 1, "Un");
        CString text;
        // The result is the length of the text, 2 for "Un".
        EXPECT_EQ(owner.GetMenuString(1, text, MF_BYCOMMAND), 2);
        EXPECT_EQ(text, "Un");
    }
    EXPECT_FALSE(IsMenu(raw)); // the owner destroyed it
    EXPECT_FALSE(CMenu().Attach(nullptr));
}

} // namespace
