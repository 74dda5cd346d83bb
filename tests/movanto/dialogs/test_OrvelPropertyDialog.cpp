// The tabbed property dialog: pages by description (a missing template gives one tab fewer), the
// first page by key, Ctrl+Tab and Tab over the pages, exchange through the pages with the
// masked check-box rule, and validation failures that bring their page forward.
#include "dialogs/OrvelPropertyDialog.h"

#include "RequesterTestSupport.h"

#include "win32/dialog.h"
#include "win32/userinject.h"

#include <afxdialog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDialogTemplate = 9101, kTabId = 3000;
constexpr int kPageA = 2448, kPageB = 2450, kPageMissing = 9999, kPageC = 2454, kPageLarge = 2482;
// Ids above those the skin designer gives the controls it makes (from 101 up).
constexpr int kEditA = 1100, kCheckA = 1101, kEditB = 1200, kHiddenB = 1201, kCheckC = 1300, kEditC = 1301,
              kLargeList = 1400;

void RegisterTestTemplates() {
    win32::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.cx = 300;
    d.cy = 200;
    d.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP, kTabId, 5, 5, 290, 160);
    d.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 190, 175, 50, 14);
    win32::RegisterDialogTemplate(kDialogTemplate, d);
    auto page = [](int id) {
        win32::DialogTemplate p;
        p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        p.cx = 280;
        p.cy = 130;
        return p;
    };
    win32::DialogTemplate a = page(kPageA);
    a.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, kEditA, 5, 5, 80, 12);
    a.AddItem("Button", "A", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kCheckA, 5, 25, 80, 12);
    win32::RegisterDialogTemplate(kPageA, a);
    win32::DialogTemplate b = page(kPageB);
    b.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, kEditB, 5, 5, 80, 12);
    b.AddItem("Edit", "", WS_TABSTOP | WS_BORDER, kHiddenB, 5, 25, 80, 12); // hidden: skipped
    win32::RegisterDialogTemplate(kPageB, b);
    win32::DialogTemplate c = page(kPageC);
    c.AddItem("Button", "C", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kCheckC, 5, 5, 80, 12);
    c.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_DISABLED, kEditC, 5, 25, 80, 12);
    win32::RegisterDialogTemplate(kPageC, c);
    // A page whose list reaches past the tab area on both sides.
    win32::DialogTemplate large = page(kPageLarge);
    large.AddItem("ListBox", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, kLargeList, 5, 5, 330, 190);
    win32::RegisterDialogTemplate(kPageLarge, large);
}

tPropertyDialogDesc Desc(int initialKey) {
    tPropertyDialogDesc d;
    d.templateId = kDialogTemplate;
    d.tabControlId = kTabId;
    d.initialKey = initialKey;
    const int pages[] = {kPageA, kPageB, kPageMissing, kPageC};
    const char* captions[] = {"Lecture", "Dossiers", "Absente", "Options"};
    d.pageCount = 4;
    for (int i = 0; i < 4; ++i)
        d.entries[i] = tPropertyPageEntry{pages[i], captions[i], RUNTIME_CLASS(COrvelPropertyPage)};
    return d;
}

tPropertyDialogDesc LargeDesc(int flags) {
    tPropertyDialogDesc d;
    d.templateId = kDialogTemplate;
    d.tabControlId = kTabId;
    d.initialKey = kPageA;
    d.pageCount = 2;
    d.flags = flags;
    d.entries[0] = tPropertyPageEntry{kPageA, "Lecture", RUNTIME_CLASS(COrvelPropertyPage)};
    d.entries[1] = tPropertyPageEntry{kPageLarge, "Grande", RUNTIME_CLASS(COrvelPropertyPage)};
    return d;
}

CRect RectIn(CWnd& window, CWnd* of) {
    CRect r;
    of->GetWindowRect(&r);
    window.ScreenToClient(&r);
    return r;
}

// A derived dialog that exchanges two values through the pages.
class SettingsLikeDialog : public COrvelPropertyDialog {
public:
    using COrvelPropertyDialog::COrvelPropertyDialog;
    int flags = 0x10;
    int count = 5;
    int maxCount = 10;
    bool exchangedA = false, exchangedMissing = true;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        COrvelPropertyDialog::DoDataExchange(dx);
        exchangedA = ExchangeCheckMask(dx, kCheckA, &flags, 0x30, 0x10, 0x20);
        exchangedMissing = ExchangeText(dx, 4711, count); // on no page
        ExchangeText(dx, kEditC, count);
        ValidateMinMax(dx, kEditC, count, 1, maxCount);
    }
};

// A derived dialog whose update handler disables a control of the first page.
class UpdatingDialog : public COrvelPropertyDialog {
public:
    using COrvelPropertyDialog::COrvelPropertyDialog;
    bool enableEditA = false;
    int updates = 0;
    void OnUpdateEditA(CCmdUI* ui) {
        ++updates;
        ui->Enable(enableEditA);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UpdatingDialog, COrvelPropertyDialog)
ON_UPDATE_COMMAND_UI(kEditA, &UpdatingDialog::OnUpdateEditA)
END_MESSAGE_MAP()

class PropertyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetGuiThreadId(GetCurrentThreadId());
        RegisterTestTemplates();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        SetGuiThreadId(0);
    }
    static int Page(COrvelPropertyDialog& d) {
        for (int i = 0; i < d.GetPageCount(); ++i)
            if (d.GetPage(i)->GetStyle() & WS_VISIBLE)
                return d.GetPage(i)->GetTemplateId();
        return -1;
    }
    CWnd owner;
};

TEST(PropertyDialogRules, SkinNumbersAndMaskedChecks) {
    struct Skin {
        int id, number;
    } skins[] = {{2448, 1}, {7201, 1}, {2454, 2}, {2450, 3}, {2457, 4}, {2482, 5}, {5234, 6}, {4320, 20},
                 {2447, -1}, {0, -1}};
    for (const Skin& s : skins)
        EXPECT_EQ(PropertyPageSkinNumber(s.id), s.number) << s.id;
    struct Mask {
        int value, mask, checked, unchecked;
        bool shown;
        int afterCheck, afterClear;
    } masks[] = {
        {0x0F, 0x02, 0x02, 0x00, true, 0x0F, 0x0D},  // plain bit
        {0x0D, 0x02, 0x00, 0x02, true, 0x0D, 0x0F},  // inverted: set when cleared
        {0x31, 0x30, 0x10, 0x20, false, 0x11, 0x21}, // a two-bit field
        {0x10, 0x30, 0x10, 0x20, true, 0x10, 0x20},
    };
    for (const Mask& m : masks) {
        EXPECT_EQ(IsMaskedCheck(m.value, m.mask, m.checked), m.shown) << m.value;
        EXPECT_EQ(StoreMaskedCheck(m.value, m.mask, m.checked, m.unchecked, true), m.afterCheck) << m.value;
        EXPECT_EQ(StoreMaskedCheck(m.value, m.mask, m.checked, m.unchecked, false), m.afterClear) << m.value;
    }
    std::vector<HWND> none;
    EXPECT_EQ(NextTabStop(none, nullptr, false), nullptr);
}

TEST_F(PropertyDialogTest, InitialKeysPickTheFirstPage) {
    struct Case {
        int key;
        int page;
        int focus;
    } cases[] = {{kPageC, kPageC, 0}, {kCheckC, kPageC, kCheckC}, {kEditB, kPageB, kEditB}, {12345, kPageA, 0},
                 {kPageMissing, kPageA, 0}};
    for (const Case& c : cases) {
        COrvelPropertyDialog dialog(Desc(c.key), &owner);
        ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner)) << c.key;
        EXPECT_EQ(dialog.GetPageCount(), 3) << c.key; // the missing template has no tab
        EXPECT_FALSE(dialog.WasCreated(2));
        EXPECT_EQ(dialog.GetTabCtrl().GetItemCount(), 3);
        EXPECT_EQ(Page(dialog), c.page) << c.key;
        EXPECT_EQ(dialog.GetCurrentKey(), c.page) << c.key;
        if (c.focus)
            EXPECT_EQ(::GetFocus(), dialog.FindControl(c.focus)->GetSafeHwnd()) << c.key;
        EXPECT_TRUE(dialog.IsInitialised());
        // Pages sit below the first tab.
        CRect tab, page;
        dialog.GetTabCtrl().GetItemRect(0, &tab);
        dialog.GetPage(0)->GetWindowRect(&page);
        dialog.GetTabCtrl().ScreenToClient(&page);
        EXPECT_EQ(page.TopLeft(), CPoint(tab.left, tab.bottom));
        dialog.DestroyWindow();
    }
}

TEST_F(PropertyDialogTest, TabsAndFocusCycle) {
    COrvelPropertyDialog dialog(Desc(kPageC), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    dialog.ShowWindow(SW_SHOW);
    // Ctrl+Tab on the last tab wraps to the first, Ctrl+Shift+Tab back to the last.
    dialog.CycleFocus(true, false);
    EXPECT_EQ(Page(dialog), kPageA);
    EXPECT_EQ(::GetFocus(), dialog.FindControl(kEditA)->GetSafeHwnd()); // after the tab control
    dialog.CycleFocus(true, true);
    EXPECT_EQ(Page(dialog), kPageC);
    EXPECT_EQ(::GetFocus(), dialog.FindControl(kCheckC)->GetSafeHwnd());
    // Tab walks the visible, enabled stops (the disabled edit and the hidden pages are skipped):
    // OK, the tab control, check C, and round again; Shift+Tab goes back.
    std::vector<HWND> walked;
    for (int i = 0; i < 4; ++i) {
        dialog.CycleFocus(false, false);
        walked.push_back(::GetFocus());
    }
    dialog.CycleFocus(false, true);
    walked.push_back(::GetFocus());
    const HWND ok = dialog.GetDlgItem(IDOK)->GetSafeHwnd(), tab = dialog.GetTabCtrl().GetSafeHwnd(),
               check = dialog.FindControl(kCheckC)->GetSafeHwnd();
    const std::vector<HWND> want = {ok, tab, check, ok, check};
    EXPECT_EQ(walked, want);
    // A click on a tab tells the dialog, which shows that page.
    CRect r;
    dialog.GetTabCtrl().GetItemRect(1, &r);
    win32::InjectClick(dialog.GetTabCtrl().GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
    win32::PumpPendingMessages();
    EXPECT_EQ(Page(dialog), kPageB);
    dialog.DestroyWindow();
}

TEST_F(PropertyDialogTest, ExchangeRunsThroughThePagesAndFailuresShowTheirPage) {
    SettingsLikeDialog dialog(Desc(kPageA), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    EXPECT_TRUE(dialog.exchangedA);
    EXPECT_FALSE(dialog.exchangedMissing);
    EXPECT_EQ(dialog.FindControl(kCheckA)->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED); // 0x10 of 0x30
    dialog.FindControl(kCheckA)->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.flags, 0x20);
    // A value out of range on the hidden third page: that page comes forward, nothing is kept.
    dialog.FindControl(kEditC)->SetWindowText("99");
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    EXPECT_EQ(Page(dialog), kPageA);
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(Page(dialog), kPageC);
    EXPECT_FALSE(answers.asked.empty());
    dialog.DestroyWindow();
}

TEST_F(PropertyDialogTest, SkinnedTabAreaGetsItsFrame) {
    COrvelPropertyDialog dialog(Desc(kPageA), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    dialog.ShowWindow(SW_SHOW);
    CWOX_TabCtrl& tabs = dialog.GetTabCtrl();
    tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    tabs.Invalidate();
    tabs.UpdateWindow();
    CRect rc;
    tabs.GetClientRect(&rc);
    CClientDC dc(&tabs);
    const int y = rc.Height() / 2;
    struct Pixel {
        int x, y;
        COLORREF colour;
    } pixels[] = {{0, y, RGB(0x45, 0x45, 0x45)},
                  {1, y, RGB(0x85, 0x85, 0x85)},
                  {rc.right - 1, y, RGB(0x45, 0x45, 0x45)},
                  {rc.right - 2, y, RGB(0x85, 0x85, 0x85)},
                  {rc.Width() / 2, rc.bottom - 3, RGB(0x85, 0x85, 0x85)},
                  {rc.Width() / 2, rc.bottom - 2, RGB(0x45, 0x45, 0x45)},
                  {1, rc.bottom - 3, RGB(0x45, 0x45, 0x45)}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(dc.GetPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    dialog.DestroyWindow();
}

// As the settings skin paints them: the tab area beside the buttons in the dialog's own
// background colour (the skin template's, none being set on the dialog), and the tabs not shown
// with their dark text on a light face that sets it off.
TEST_F(PropertyDialogTest, SkinnedTabsShowTheirTextOnLightFacesInTheDialogsColour) {
    COrvelPropertyDialog dialog(Desc(kPageC), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_EQ(dialog.GetBackgroundColor(), WOXBDLG_NO_COLOR);
    ASSERT_NE(dialog.GetDialogTemplate(), nullptr);
    const COLORREF back = dialog.GetDialogTemplate()->crBackground;
    CWOX_TabCtrl& tabs = dialog.GetTabCtrl();
    ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CRect rc;
    tabs.GetClientRect(&rc);
    CRect last;
    ASSERT_NE(tabs.GetTabButton(2), nullptr);
    tabs.GetTabButton(2)->GetWindowRect(&last);
    tabs.ScreenToClient(&last);
    ASSERT_LT(last.right + 10, rc.right - 3);
    {
        CClientDC dc(&tabs);
        for (int y : {2, rc.Height() / 2, rc.bottom - 5}) // below the line that continues the tab row
            EXPECT_EQ(dc.GetPixel((last.right + rc.right) / 2, y), back) << y;
    }
    auto luminance = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int i = 0; i < 2; ++i) { // the pages not shown
        CWOX_UniButton* b = tabs.GetTabButton(i);
        ASSERT_NE(b, nullptr);
        ASSERT_FALSE(b->GetCheck());
        CRect br;
        b->GetClientRect(&br);
        CClientDC dc(b);
        std::vector<int> levels;
        int ink = 0;
        for (int y = 3; y < br.bottom - 3; ++y)
            for (int x = 3; x < br.right - 3; ++x) {
                const COLORREF c = dc.GetPixel(x, y);
                levels.push_back(luminance(c));
                if (std::abs(GetRValue(c) - 0x43) + std::abs(GetGValue(c) - 0x4B) + std::abs(GetBValue(c) - 0x55) < 40)
                    ++ink;
            }
        ASSERT_FALSE(levels.empty());
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        const int face = levels[levels.size() / 2];
        EXPECT_GT(ink, 10) << "tab " << i << ": no text in the tab text colour";
        EXPECT_GT(face - luminance(kTabButtonTextColour), 90) << "tab " << i << ": face " << face;
    }
    dialog.DestroyWindow();
}

TEST_F(PropertyDialogTest, FitFlagGrowsTheTabAreaAndTheDialogByTheSameAmount) {
    // The tab area of a dialog made without the flag, as the template has it.
    CRect plainTabs, plainWindow, plainOk, plainDisplay;
    {
        COrvelPropertyDialog plain(LargeDesc(0), &owner);
        ASSERT_TRUE(plain.CreateModeless(kDialogTemplate, &owner));
        plainTabs = RectIn(plain, &plain.GetTabCtrl());
        plain.GetWindowRect(&plainWindow);
        plainOk = RectIn(plain, plain.GetDlgItem(IDOK));
        plain.GetTabCtrl().GetClientRect(&plainDisplay);
        plain.GetTabCtrl().AdjustRect(FALSE, &plainDisplay);
        // Without the flag the list sticks out of the display area.
        const CRect list = RectIn(plain.GetTabCtrl(), plain.FindControl(kLargeList));
        EXPECT_GT(list.right, plainDisplay.right);
        EXPECT_GT(list.bottom, plainDisplay.bottom);
        plain.DestroyWindow();
    }
    COrvelPropertyDialog fitted(LargeDesc(PROPERTY_DIALOG_FIT_PAGES), &owner);
    ASSERT_TRUE(fitted.CreateModeless(kDialogTemplate, &owner));
    CWOX_TabCtrl& tabs = fitted.GetTabCtrl();
    CRect display;
    tabs.GetClientRect(&display);
    tabs.AdjustRect(FALSE, &display);
    // Every page and every page's control lies in the display area; the largest touches its edges.
    for (int i = 0; i < fitted.GetPageCount(); ++i) {
        CWnd* page = fitted.GetPage(i);
        std::vector<CWnd*> windows = {page};
        for (CWnd* c = page->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            windows.push_back(c);
        for (CWnd* w : windows) {
            const CRect r = RectIn(tabs, w);
            EXPECT_LE(r.right, display.right) << i;
            EXPECT_LE(r.bottom, display.bottom) << i;
        }
    }
    const CRect list = RectIn(tabs, fitted.FindControl(kLargeList));
    EXPECT_EQ(list.right, display.right);
    EXPECT_EQ(list.bottom, display.bottom);
    // The tab control and the dialog grew alike; OK (below the tab area) moved down with it.
    const CRect grownTabs = RectIn(fitted, &tabs);
    CRect window;
    fitted.GetWindowRect(&window);
    const int dx = grownTabs.Width() - plainTabs.Width(), dy = grownTabs.Height() - plainTabs.Height();
    EXPECT_EQ(display.right - plainDisplay.right, dx);
    EXPECT_EQ(display.bottom - plainDisplay.bottom, dy);
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    EXPECT_EQ(window.Width() - plainWindow.Width(), dx);
    EXPECT_EQ(window.Height() - plainWindow.Height(), dy);
    EXPECT_EQ(grownTabs.TopLeft(), plainTabs.TopLeft());
    const CRect ok = RectIn(fitted, fitted.GetDlgItem(IDOK));
    EXPECT_EQ(ok.TopLeft(), plainOk.TopLeft() + CPoint(0, dy));
    // Centred on the window it belongs to.
    CRect ownerRect;
    owner.GetWindowRect(&ownerRect);
    EXPECT_LE(std::abs(window.CenterPoint().x - ownerRect.CenterPoint().x), 1);
    EXPECT_LE(std::abs(window.CenterPoint().y - ownerRect.CenterPoint().y), 1);
    fitted.DestroyWindow();
}

TEST_F(PropertyDialogTest, SkinTabButtonEntryMakesOneColouredButtonPerTab) {
    COrvelPropertyDialog dialog(Desc(kPageC), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    CWOX_TabCtrl& tabs = dialog.GetTabCtrl();
    // The settings skin's own entry makes the buttons at once, shown, in the tab text colour.
    ASSERT_NE(tabs.GetTabButton(0), nullptr);
    EXPECT_TRUE(::GetWindowLongA(tabs.GetTabButton(0)->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    ASSERT_NE(tabs.GetTabButton(0)->GetPainter(), nullptr);
    EXPECT_EQ(tabs.GetTabButton(0)->GetPainter()->GetColor().ToColorRef(), COLORREF(0x554B43));
    // Another description with the entry (the project properties' skin) makes them anew.
    ASSERT_TRUE(dialog.LoadDialogDescription("ProjectPropertiesDlg.ini", TRUE, nullptr, TRUE));
    EXPECT_EQ(tabs.GetTabOptions(), DWORD(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText));
    const char* captions[] = {"Lecture", "Dossiers", "Options"}; // the missing page has no tab
    ASSERT_EQ(tabs.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        CWOX_UniButton* b = tabs.GetTabButton(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->GetDlgCtrlID(), 4845 + i);
        CString text;
        b->GetWindowText(text);
        EXPECT_STREQ(text.GetString(), captions[i]);
        ASSERT_NE(b->GetPainter(), nullptr);
        EXPECT_EQ(b->GetPainter()->GetColor().ToColorRef(), COLORREF(0x554B43)) << i;
        EXPECT_EQ(b->GetCheck() != FALSE, i == 2) << i; // the current page's button
    }
    // A click on a button shows its page.
    tabs.GetTabButton(0)->SimulateClick();
    win32::PumpPendingMessages();
    EXPECT_EQ(Page(dialog), kPageA);
    EXPECT_TRUE(tabs.GetTabButton(0)->GetCheck());
    dialog.DestroyWindow();
}

TEST_F(PropertyDialogTest, UpdatePassReachesThePagesControlsOncePerModalTurn) {
    UpdatingDialog dialog(Desc(kPageA), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    EXPECT_EQ(dialog.updates, 1); // the pass at the end of initialisation
    EXPECT_FALSE(dialog.FindControl(kEditA)->IsWindowEnabled());
    dialog.enableEditA = true;
    dialog.UpdateControlsUI(); // nothing pending: no pass
    EXPECT_EQ(dialog.updates, 1);
    dialog.ContinueModal();
    dialog.UpdateControlsUI();
    EXPECT_EQ(dialog.updates, 2);
    EXPECT_TRUE(dialog.FindControl(kEditA)->IsWindowEnabled());
    dialog.DestroyWindow();
}

// Inside a lookup pass the controls are found by an index of the children; the answers are those
// of walking the children: the dialog's own child before a page's, the first page's before a
// later one's, nothing for an absent id; a window destroyed or renumbered during the pass is not
// answered from the index.
TEST_F(PropertyDialogTest, LookupsInAPassAnswerAsWalkingTheChildrenDoes) {
    COrvelPropertyDialog dialog(Desc(kPageA), &owner);
    ASSERT_TRUE(dialog.CreateModeless(kDialogTemplate, &owner));
    // The dialog's own child with a page control's id, and page C's with page A's.
    HWND ownEditB = ::CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, dialog.GetSafeHwnd(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditB)), nullptr, nullptr);
    COrvelPropertyPage* pageC = nullptr;
    for (int i = 0; i < dialog.GetPageCount(); ++i)
        if (dialog.GetPage(i)->GetTemplateId() == kPageC)
            pageC = dialog.GetPage(i);
    ASSERT_NE(pageC, nullptr);
    HWND checkAOnC = ::CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 10, 10, pageC->GetSafeHwnd(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCheckA)), nullptr, nullptr);
    ASSERT_TRUE(ownEditB && checkAOnC);

    const int ids[] = {kEditA, kCheckA, kEditB, kHiddenB, kCheckC, kEditC, IDOK, kTabId, 4242};
    struct Answer {
        HWND control;
        COrvelPropertyPage* page;
    };
    auto answer = [&](int id) {
        CWnd* control = dialog.FindControl(id);
        return Answer{control ? control->GetSafeHwnd() : nullptr, dialog.FindControlPage(nullptr, id)};
    };
    std::vector<Answer> walked;
    for (int id : ids)
        walked.push_back(answer(id));
    EXPECT_EQ(walked[2].control, ownEditB);
    EXPECT_EQ(walked[2].page->GetTemplateId(), kPageB);
    EXPECT_EQ(walked[1].page->GetTemplateId(), kPageA);
    EXPECT_EQ(walked[8].control, nullptr);
    {
        const COrvelPropertyDialog::LookupPass pass(dialog);
        for (size_t i = 0; i < std::size(ids); ++i) {
            const Answer indexed = answer(ids[i]);
            EXPECT_EQ(indexed.control, walked[i].control) << ids[i];
            EXPECT_EQ(indexed.page, walked[i].page) << ids[i];
        }
        // Page A's check box goes: page C's answers now; page C's edit is renumbered: none.
        dialog.FindControl(kCheckA)->DestroyWindow();
        EXPECT_EQ(answer(kCheckA).control, checkAOnC);
        EXPECT_EQ(answer(kCheckA).page, pageC);
        dialog.FindControl(kEditC)->SetDlgCtrlID(4243);
        EXPECT_EQ(answer(kEditC).control, nullptr);
        EXPECT_EQ(answer(kEditC).page, nullptr);
    }
    dialog.DestroyWindow();
}

} // namespace
