// The skinned wizard: pages made from the description (missing ones leave the list), centred in
// the frame, one shown at a time; the buttons per page; refused activation; page messages routed
// to the wizard; the radio exchange on a page and its failure bringing that page forward.
#include "dialogs/WizardDlg.h"

#include "RequesterTestSupport.h"

#include "win32/dialog.h"
#include "win32/userinject.h"

#include <afxdialog.h>
#include <afxexcept.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWizardTemplate = 9401, kFrameId = 9400;
constexpr int kPageA = 9411, kPageB = 9412, kPageC = 9413, kPageMissing = 9499, kPageWide = 9414;
// Ids above those the skin designer gives the controls it makes (from 101 up).
constexpr int kRadioFirst = 9500, kRadioSecond = 9501, kButtonA = 9510, kEditB = 9520, kBadRadio = 9530,
              kCheckWizard = 9540, kRadioWizard = 9541, kRadioWizardSecond = 9542;
constexpr char kThrowingRadioClass[] = "WizardTestThrowingRadio";

// A radio button whose state cannot be read: reading it throws the library's user exception, as a
// failed validation does.
LRESULT CALLBACK ThrowingRadioProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        return DLGC_RADIOBUTTON;
    if (message == BM_GETCHECK)
        AfxThrowUserException();
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterTestTemplates() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ThrowingRadioProc;
    wc.lpszClassName = kThrowingRadioClass;
    ::RegisterClassA(&wc);

    win32::DialogTemplate w;
    w.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    w.caption = "Assistant";
    w.cx = 300;
    w.cy = 200;
    w.AddItem("Static", "", WS_VISIBLE, kFrameId, 10, 10, 280, 150);
    w.AddItem("Button", "Retour", WS_VISIBLE | WS_TABSTOP, IDC_WIZARD_BACK, 10, 175, 50, 14);
    w.AddItem("Button", "Continuer", WS_VISIBLE | WS_TABSTOP, IDC_WIZARD_NEXT, 70, 175, 50, 14);
    w.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP, IDOK, 180, 175, 50, 14);
    w.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 240, 175, 50, 14);
    w.AddItem("Button", "W", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kCheckWizard, 130, 165, 40, 10);
    w.AddItem("Button", "X", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, kRadioWizard, 130, 180, 20, 10);
    w.AddItem("Button", "Y", WS_VISIBLE | BS_AUTORADIOBUTTON, kRadioWizardSecond, 150, 180, 20, 10);
    win32::RegisterDialogTemplate(kWizardTemplate, w);

    auto page = [](short cx, short cy) {
        win32::DialogTemplate p;
        p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        p.cx = cx;
        p.cy = cy;
        return p;
    };
    win32::DialogTemplate a = page(201, 101);
    a.AddItem("Button", "Effacer", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kRadioFirst, 5, 5,
              90, 12);
    a.AddItem("Button", "Chercher", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, kRadioSecond, 5, 20, 90,
              12);
    a.AddItem("Button", "Avancé...", WS_VISIBLE | WS_TABSTOP | WS_GROUP, kButtonA, 5, 40, 60, 14);
    win32::RegisterDialogTemplate(kPageA, a);
    win32::DialogTemplate b = page(150, 80);
    b.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, kEditB, 5, 5, 80, 12);
    win32::RegisterDialogTemplate(kPageB, b);
    win32::DialogTemplate c = page(100, 60);
    c.AddItem(kThrowingRadioClass, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, kBadRadio, 5, 5, 60, 12);
    win32::RegisterDialogTemplate(kPageC, c);
    // Wider and taller than the frame: it hangs over on every side.
    win32::RegisterDialogTemplate(kPageWide, page(303, 171));
}

// A page that counts its objects and its exchanges, and whose skin may fail.
class CountingPage : public CWizardPage {
    DECLARE_DYNCREATE(CountingPage)
public:
    CountingPage() { ++live; }
    ~CountingPage() override { --live; }
    BOOL LoadSkin() override { return skinLoads ? TRUE : FALSE; }
    void OnPageButton() { ++ownClicks; }
    static inline int live = 0;
    static inline bool skinLoads = true;
    static inline int ownClicks = 0;
    int exchanges = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        ++exchanges;
        CWizardPage::DoDataExchange(dx);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CountingPage, CWizardPage)
BEGIN_MESSAGE_MAP(CountingPage, CWizardPage)
ON_BN_CLICKED(kButtonA, &CountingPage::OnPageButton)
END_MESSAGE_MAP()

// Something that can be made dynamically but is no page.
class NotAPage : public CWnd {
    DECLARE_DYNCREATE(NotAPage)
};
IMPLEMENT_DYNCREATE(NotAPage, CWnd)

// A wizard that records what the base calls and exchanges the radio groups.
class TestWizard : public CWizardDlg {
public:
    using CWizardDlg::CWizardDlg;
    std::vector<int> activated, asked;
    std::set<int> refused;
    std::vector<std::pair<UINT, WPARAM>> heard;
    int finishes = 0, pageButtonClicks = 0, wizardChecks = 0;
    int mode = 1, wizardMode = 0, check = 0;
    bool exchangeBadRadio = false;
    BOOL onPage = -1, onNoPage = -1;
    CWnd* dialogAfterExchange = nullptr;

    void OnPageActivated(int index) override { activated.push_back(index); }
    BOOL CanActivatePage(int index) override {
        asked.push_back(index);
        return refused.count(index) ? FALSE : TRUE;
    }
    void OnFinish() override { ++finishes; }
    void OnPageButton() { ++pageButtonClicks; }

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CWizardDlg::DoDataExchange(dx);
        onPage = DDX_RadioOnPage(dx, kRadioFirst, mode);
        onNoPage = DDX_RadioOnPage(dx, 4711, mode);
        DDX_RadioOnPage(dx, kRadioWizard, wizardMode);
        dialogAfterExchange = dx->m_pDlgWnd;
        DDX_Check(dx, kCheckWizard, check); // the wizard's own control, after the page's group
        if (exchangeBadRadio) {
            int bad = 0;
            DDX_RadioOnPage(dx, kBadRadio, bad);
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        heard.emplace_back(message, wParam);
        return CWizardDlg::WindowProc(message, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestWizard, CWizardDlg)
ON_BN_CLICKED(kButtonA, &TestWizard::OnPageButton)
END_MESSAGE_MAP()

tWizardDesc Desc(std::vector<int> templates, int frameId = kFrameId,
                 CRuntimeClass* pageClass = RUNTIME_CLASS(CountingPage)) {
    tWizardDesc d;
    d.templateId = kWizardTemplate;
    d.frameId = frameId;
    d.pageCount = static_cast<int>(templates.size());
    for (size_t i = 0; i < templates.size(); ++i)
        d.pages[i] = tWizardPageEntry{templates[i], pageClass};
    return d;
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetGuiThreadId(GetCurrentThreadId());
        RegisterTestTemplates();
        CountingPage::skinLoads = true;
        CountingPage::ownClicks = 0;
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        SetGuiThreadId(0);
        EXPECT_EQ(CountingPage::live, 0);
    }
    // The index of the one visible page; -1 when none is shown, -2 when several are.
    static int Shown(const CWizardDlg& w) {
        int shown = -1;
        for (int i = 0; i < w.GetPageCount(); ++i)
            if (w.GetPage(i)->GetStyle() & WS_VISIBLE)
                shown = shown == -1 ? i : -2;
        return shown;
    }
    struct Buttons {
        bool back, next;
        std::string ok, cancel;
        bool operator==(const Buttons&) const = default;
    };
    static Buttons ButtonsOf(CWizardDlg& w) {
        CString ok, cancel;
        w.FindControl(IDOK)->GetWindowText(ok);
        w.FindControl(IDCANCEL)->GetWindowText(cancel);
        return {w.FindControl(IDC_WIZARD_BACK)->IsWindowEnabled() != FALSE,
                w.FindControl(IDC_WIZARD_NEXT)->IsWindowEnabled() != FALSE, ok.GetString(),
                cancel.GetString()};
    }
    // A click of the wizard's button as the button itself reports it.
    static void Press(CWizardDlg& w, int id) {
        CWnd* b = w.FindControl(id);
        w.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    }
    CWnd owner;
};

TEST_F(WizardTest, WithoutPagesNothingSwitchesAndNextFinishes) {
    struct Case {
        const char* what;
        tWizardDesc desc;
    } cases[] = {
        {"frame control missing", Desc({kPageA, kPageB}, 4711)},
        {"every template missing", Desc({kPageMissing, kPageMissing})},
        {"classes that are no page", Desc({kPageA, kPageB}, kFrameId, RUNTIME_CLASS(NotAPage))},
        {"no class", Desc({kPageA}, kFrameId, nullptr)},
        {"no entries", Desc({})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWizard w(c.desc, &owner);
        ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
        EXPECT_EQ(w.GetPageCount(), 0);
        const Buttons before = ButtonsOf(w);
        w.SetActivePage(0);
        Press(w, IDC_WIZARD_BACK);
        EXPECT_EQ(w.finishes, 0);
        Press(w, IDC_WIZARD_NEXT); // 0 is not below 0 pages
        EXPECT_EQ(w.finishes, 1);
        EXPECT_TRUE(w.activated.empty());
        EXPECT_EQ(w.GetCurrentPageIndex(), 0);
        EXPECT_TRUE(ButtonsOf(w) == before); // the template's, untouched
        w.DestroyWindow();
    }
}

TEST_F(WizardTest, ButtonsFollowThePageAndMissingPagesMoveTheOthersUp) {
    TestWizard one(Desc({kPageA}), &owner);
    ASSERT_TRUE(one.CreateModeless(kWizardTemplate, &owner));
    ASSERT_EQ(one.GetPageCount(), 1);
    EXPECT_TRUE(ButtonsOf(one) == (Buttons{false, false, "Terminer", "Terminer"}));
    Press(one, IDC_WIZARD_NEXT); // on the last page: finish, no switch
    EXPECT_EQ(one.finishes, 1);
    EXPECT_EQ(one.activated, std::vector<int>{0});
    one.DestroyWindow();

    // The missing second entry leaves the list: the third becomes index 1.
    TestWizard w(Desc({kPageA, kPageMissing, kPageB, kPageC}), &owner);
    ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
    ASSERT_EQ(w.GetPageCount(), 3);
    EXPECT_EQ(w.GetPageWithControl(kRadioFirst), w.GetPage(0));
    EXPECT_EQ(w.GetPageWithControl(kEditB), w.GetPage(1));
    EXPECT_EQ(w.GetPageWithControl(kBadRadio), w.GetPage(2));
    EXPECT_EQ(w.GetPageWithControl(4711), nullptr);
    const struct Step {
        int press; // 0: none (the first page after creation)
        int index;
        Buttons buttons;
    } steps[] = {
        {0, 0, {false, true, "Annuler", "Annuler"}},
        {IDC_WIZARD_NEXT, 1, {true, true, "Annuler", "Annuler"}},
        {IDC_WIZARD_NEXT, 2, {true, false, "Terminer", "Terminer"}},
        {IDC_WIZARD_BACK, 1, {true, true, "Annuler", "Annuler"}},
        {IDC_WIZARD_BACK, 0, {false, true, "Annuler", "Annuler"}},
        {IDC_WIZARD_BACK, 0, {false, true, "Annuler", "Annuler"}}, // nothing before the first
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        if (s.press)
            Press(w, s.press);
        EXPECT_EQ(w.GetCurrentPageIndex(), s.index);
        EXPECT_EQ(Shown(w), s.index);
        EXPECT_TRUE(ButtonsOf(w) == s.buttons);
    }
    EXPECT_EQ(w.activated, (std::vector<int>{0, 1, 2, 1, 0}));
    EXPECT_EQ(w.finishes, 0);
    // A page that is not in the list changes nothing; one that is shows.
    w.SetActivePage(static_cast<CWizardPage*>(nullptr));
    EXPECT_EQ(w.GetCurrentPageIndex(), 0);
    w.SetActivePage(w.GetPage(2));
    EXPECT_EQ(w.GetCurrentPageIndex(), 2);
    for (int outside : {-1, 3})
        w.SetActivePage(outside);
    EXPECT_EQ(w.GetCurrentPageIndex(), 2);
    EXPECT_EQ(w.activated.size(), 6u);
    w.DestroyWindow();
}

// Run modally: the pages exist while the wizard runs, their windows go with the wizard's and
// their objects with the wizard object.
TEST_F(WizardTest, ModalRunKeepsThePagesUntilTheWizardGoes) {
    std::vector<int> shown;
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        auto* w = dynamic_cast<TestWizard*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        if (!w)
            return IDCANCEL;
        shown.push_back(Shown(*w));
        Press(*w, IDC_WIZARD_NEXT);
        shown.push_back(Shown(*w));
        return IDCANCEL;
    });
    {
        TestWizard w(Desc({kPageA, kPageB}), &owner);
        EXPECT_EQ(w.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, (std::vector<int>{0, 1}));
        EXPECT_EQ(w.activated, (std::vector<int>{0, 1}));
        ASSERT_EQ(w.GetPageCount(), 2);
        EXPECT_EQ(CountingPage::live, 2);
        EXPECT_EQ(w.GetPage(0)->GetSafeHwnd(), nullptr);
    }
    EXPECT_EQ(CountingPage::live, 0);
}

TEST_F(WizardTest, RefusedActivationLeavesEverythingAsItWas) {
    TestWizard w(Desc({kPageA, kPageB, kPageC}), &owner);
    w.refused = {2};
    ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
    Press(w, IDC_WIZARD_NEXT);
    ASSERT_EQ(w.GetCurrentPageIndex(), 1);
    // Index 2 would disable "Continuer" and read "Terminer": none of that happens.
    const Buttons before = ButtonsOf(w);
    w.asked.clear();
    w.activated.clear();
    Press(w, IDC_WIZARD_NEXT);
    EXPECT_EQ(w.asked, std::vector<int>{2}); // only the target is asked, never the page left
    EXPECT_TRUE(w.activated.empty());
    EXPECT_EQ(w.GetCurrentPageIndex(), 1);
    EXPECT_EQ(Shown(w), 1);
    EXPECT_TRUE(ButtonsOf(w) == before);
    EXPECT_EQ(w.finishes, 0);
    w.DestroyWindow();
}

TEST_F(WizardTest, PagesAreCentredInTheFrame) {
    TestWizard w(Desc({kPageA, kPageB, kPageWide}), &owner);
    ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
    CRect frame;
    w.GetDlgItem(kFrameId)->GetClientRect(&frame);
    for (int i = 0; i < w.GetPageCount(); ++i) {
        SCOPED_TRACE(i);
        CRect page;
        w.GetPage(i)->GetWindowRect(&page);
        w.GetDlgItem(kFrameId)->ScreenToClient(&page);
        // Integer division toward zero, also for a page larger than the frame.
        EXPECT_EQ(page.left, (frame.Width() - page.Width()) / 2);
        EXPECT_EQ(page.top, (frame.Height() - page.Height()) / 2);
    }
    // An odd overhang tells truncation from flooring: 7 and 5 pixels hang over, the page starts
    // 3 and 2 pixels before the frame.
    w.GetPage(2)->SetWindowPos(nullptr, 0, 0, frame.Width() + 7, frame.Height() + 5,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    w.CenterPages();
    CRect wide;
    w.GetPage(2)->GetWindowRect(&wide);
    w.GetDlgItem(kFrameId)->ScreenToClient(&wide);
    EXPECT_EQ(wide.TopLeft(), CPoint(-3, -2));
    EXPECT_EQ(wide.Size(), CSize(frame.Width() + 7, frame.Height() + 5));
    w.DestroyWindow();
}

TEST_F(WizardTest, PageMessagesReachTheWizard) {
    TestWizard w(Desc({kPageA, kPageB}), &owner);
    ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
    w.ShowWindow(SW_SHOW);
    CWnd* page = w.GetPage(0);
    NMHDR nm{w.FindControl(kRadioFirst)->GetSafeHwnd(), static_cast<UINT_PTR>(kRadioFirst), 0};
    const struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool routed;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(4700, BN_CLICKED), 0, true},
        {WM_NOTIFY, static_cast<WPARAM>(kRadioFirst), reinterpret_cast<LPARAM>(&nm), true},
        {WM_HSCROLL, 4701, 0, true},
        {WM_VSCROLL, 4702, 0, true},
        {WM_LBUTTONDOWN, 4703, MAKELPARAM(3, 3), true},
        {WM_NCLBUTTONDOWN, HTNOWHERE, 0, true},
        {0x0365, 4705, 0, true},
        {WM_TIMER, 4706, 0, false},
        {WM_USER + 7, 4707, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        w.heard.clear();
        page->SendMessage(c.message, c.wParam, c.lParam);
        const bool heard = !w.heard.empty() && w.heard.front() == std::make_pair(c.message, c.wParam);
        EXPECT_EQ(heard, c.routed);
    }
    // A click on a page's button reaches the wizard's message map under the button's own id; the
    // page's own handler is never asked.
    CWnd* button = w.FindControl(kButtonA);
    CRect r;
    button->GetClientRect(&r);
    win32::InjectClick(button->GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
    win32::PumpPendingMessages();
    EXPECT_EQ(w.pageButtonClicks, 1);
    EXPECT_EQ(CountingPage::ownClicks, 0);
    w.DestroyWindow();

    // A page without a wizard above it handles its messages itself.
    CountingPage alone;
    ASSERT_TRUE(alone.CreateModeless(kPageA, &owner));
    alone.SendDlgItemMessage(kButtonA, BM_CLICK, 0, 0);
    EXPECT_EQ(CountingPage::ownClicks, 1);
    EXPECT_EQ(alone.GetWizard(), nullptr);
    alone.DestroyWindow();
}

TEST_F(WizardTest, PagesInitialiseWithoutTheBaseWhenTheirSkinFails) {
    for (bool loads : {true, false}) {
        SCOPED_TRACE(loads);
        CountingPage::skinLoads = loads;
        TestWizard w(Desc({kPageA, kPageB}), &owner);
        ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
        ASSERT_EQ(w.GetPageCount(), 2);
        // The wizard loads every page once; the base initialisation a second time.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(static_cast<CountingPage*>(w.GetPage(i))->exchanges, loads ? 2 : 1);
        EXPECT_EQ(CountingPage::live, 2);
        // A second creation replaces the pages.
        w.CreatePages();
        EXPECT_EQ(CountingPage::live, 2);
        w.DestroyWindow();
    }
}

TEST_F(WizardTest, RadioGroupsExchangeOnTheirPage) {
    TestWizard w(Desc({kPageA, kPageB, kPageC}), &owner);
    w.mode = 1;
    w.wizardMode = 1;
    ASSERT_TRUE(w.CreateModeless(kWizardTemplate, &owner));
    EXPECT_EQ(w.onPage, TRUE);
    EXPECT_EQ(w.onNoPage, FALSE);
    EXPECT_EQ(w.dialogAfterExchange, &w);
    EXPECT_EQ(w.FindControl(kRadioSecond)->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(w.FindControl(kRadioFirst)->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(w.FindControl(kRadioWizardSecond)->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    // The user picks the first button; the wizard's own check box is still found after it.
    w.FindControl(kRadioSecond)->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
    w.FindControl(kRadioFirst)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    w.FindControl(kCheckWizard)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(w.UpdateData(TRUE));
    EXPECT_EQ(w.mode, 0);
    EXPECT_EQ(w.wizardMode, 1);
    EXPECT_EQ(w.check, 1);

    // A group on the hidden third page that fails: that page comes forward with the focus on the
    // failing control, and the failure goes on to the caller.
    w.exchangeBadRadio = true;
    w.ShowWindow(SW_SHOW);
    ASSERT_EQ(Shown(w), 0);
    w.activated.clear();
    EXPECT_FALSE(w.UpdateData(TRUE));
    EXPECT_EQ(Shown(w), 2);
    EXPECT_EQ(w.GetCurrentPageIndex(), 2);
    EXPECT_EQ(w.activated, std::vector<int>{2});
    EXPECT_EQ(::GetFocus(), w.FindControl(kBadRadio)->GetSafeHwnd());
    w.DestroyWindow();
}

} // namespace
