// CDialog over the dialog manager's templates: modal runs answered by the answer hook or by
// keys in the framework's own loop, modeless dialogs, and the data exchange with validation.
#include <afxwin.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// SetUp registers MakeTemplate() under this id and the CSettingsDlg constructor asks for the same
// id, which is the one link between the class and its layout.
constexpr UINT kTemplateId = 7100;
// The three radio ids have to stay consecutive, because CheckRadioButton takes kRadio1 to kRadio3
// as a range.
constexpr int kEdit = 100, kCheck = 101, kRadio1 = 102, kRadio2 = 103, kRadio3 = 104, kCombo = 105,
              kList = 106, kReal = 107;

win32::DialogTemplate MakeTemplate() {
    win32::DialogTemplate t;
    t.caption = "Réglages";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 200;
    t.cy = 120;
    // WS_VISIBLE is added here for each control, so the calls below name just the styles that
    // differ.
    auto add = [&](const char* cls, const char* text, DWORD style, int id, short x, short y, short cx,
                   short cy) { t.AddItem(cls, text, WS_VISIBLE | style, id, x, y, cx, cy); };
    add("Edit", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kEdit, 5, 5, 80, 12);
    add("Button", "Option", WS_TABSTOP | BS_AUTOCHECKBOX, kCheck, 5, 20, 80, 10);
    // WS_GROUP opens the radio group here and the next one, on the combo box, closes it. DDX_Radio
    // numbers the buttons in between from 0, so m_radio == 2 means kRadio3; a control inserted
    // among them would shift the numbering.
    add("Button", "Un", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kRadio1, 5, 32, 40, 10);
    add("Button", "Deux", BS_AUTORADIOBUTTON, kRadio2, 50, 32, 40, 10);
    add("Button", "Trois", BS_AUTORADIOBUTTON, kRadio3, 95, 32, 40, 10);
    // Without CBS_SORT the entries keep the order in which they are added, which is why index 0 is
    // "Rouge" in the tests.
    add("ComboBox", "", WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, kCombo, 5, 45, 80, 60);
    add("ListBox", "", WS_TABSTOP | WS_BORDER | LBS_NOTIFY, kList, 90, 45, 60, 40);
    add("Edit", "", WS_TABSTOP | WS_BORDER, kReal, 5, 90, 60, 12);
    add("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 100, 100, 40, 14);
    add("Button", "Annuler", WS_TABSTOP, IDCANCEL, 145, 100, 40, 14);
    return t;
}

class CSettingsDlg : public CDialog {
public:
    CSettingsDlg() : CDialog(kTemplateId) {}
    // The defaults differ from what the tests type or select, so a member that was left alone can
    // be told from one that was exchanged.
    int m_value = 7;
    int m_check = 1;
    int m_radio = 2;
    CString m_combo = "Vert";
    CString m_list = "b";
    float m_real = 1.25f;
    int initDialogs = 0;
    // Zero means the dialog runs normally; another value is handed to EndDialog while the dialog
    // is still being initialised.
    int endInInit = 0;
    // Runs after the base class has loaded the controls, so what it writes into them is not
    // overwritten by the first exchange.
    std::function<void(CSettingsDlg&)> onInit;

protected:
    // Serves both directions: members to controls at initialisation, controls to members on OK.
    // The order counts, since a failure throws out of the function and the fields below it are
    // skipped.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, kEdit, m_value);
        // Has to follow the DDX_Text of the same field: the check works on the value just stored,
        // and a refusal sends the user back to the control last exchanged.
        DDV_MinMaxInt(pDX, m_value, 0, 200);
        DDX_Check(pDX, kCheck, m_check);
        DDX_Radio(pDX, kRadio1, m_radio);
        DDX_CBString(pDX, kCombo, m_combo);
        DDX_LBString(pDX, kList, m_list);
        DDX_Text(pDX, kReal, m_real);
    }
    // The lists are filled before the base call because CDialog::OnInitDialog loads the controls
    // from the members. "Vert" and "b" can be selected only if those entries exist by then.
    BOOL OnInitDialog() override {
        initDialogs++;
        CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
        combo->AddString("Rouge");
        combo->AddString("Vert");
        CListBox* list = static_cast<CListBox*>(GetDlgItem(kList));
        list->AddString("a");
        list->AddString("b");
        BOOL result = CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        if (endInInit)
            EndDialog(endInInit);
        return result;
    }
};

// Scripts the answers of one test; the previous hook comes back at the end.
class ScopedAnswers {
public:
    explicit ScopedAnswers(std::function<int(const win32::Question&)> answer) {
        // The hook captures this, so the object has to stay in place until its destructor puts the
        // previous hook back.
        previous_ = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            // Recorded before the answer is computed, so questions that get their default answer
            // are listed too, in the order they were asked.
            asked.push_back(q);
            return answer(q);
        });
    }
    ~ScopedAnswers() { win32::SetAnswerHook(previous_); }
    std::vector<win32::Question> asked;

private:
    win32::AnswerHook previous_;
};

// Searches by title alone, which therefore has to match the caption in MakeTemplate(). A null
// result is what the tests take as proof that the dialog is gone.
HWND DialogWindow() {
    return FindWindowA(nullptr, "Réglages");
}

class WinDialogTest : public ::testing::Test {
protected:
    void SetUp() override { win32::RegisterDialogTemplate(kTemplateId, MakeTemplate()); }
    // GetDlgItem and CWnd::FromHandle hand out temporary wrappers. Locking and then unlocking with
    // TRUE has the maps discard them, so none is carried over to the next test.
    void TearDown() override {
        win32::ResetInputState();
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
};

TEST_F(WinDialogTest, ModalDialogAnsweredByTheHookExchangesItsData) {
    CSettingsDlg dlg;
    // Called from inside DoModal once the dialog has been initialised; the value returned ends it
    // as if that button had been chosen.
    ScopedAnswers answers([](const win32::Question& q) {
        if (q.kind != "Dialog:Réglages")
            return q.defaultAnswer;
        HWND hDlg = DialogWindow();
        // The members arrived in the controls.
        char text[32] = {};
        GetDlgItemTextA(hDlg, kEdit, text, sizeof(text));
        EXPECT_STREQ(text, "7");
        EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheck), BST_CHECKED);
        // m_radio starts at 2, and counting from 0 at kRadio1 that is the third button.
        EXPECT_EQ(IsDlgButtonChecked(hDlg, kRadio3), BST_CHECKED);
        GetDlgItemTextA(hDlg, kReal, text, sizeof(text));
        EXPECT_STREQ(text, "1.25");
        // The person changes them.
        SetDlgItemTextA(hDlg, kEdit, "  42 ");
        CheckDlgButton(hDlg, kCheck, BST_UNCHECKED);
        // Checks kRadio1 and clears the other two, so m_radio comes back as 0.
        CheckRadioButton(hDlg, kRadio1, kRadio3, kRadio1);
        SendDlgItemMessageA(hDlg, kCombo, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageA(hDlg, kList, LB_SETCURSEL, 0, 0);
        SetDlgItemTextA(hDlg, kReal, "3.5");
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.initDialogs, 1);
    // The blanks around "  42 " do not stop the number from being read.
    EXPECT_EQ(dlg.m_value, 42);
    EXPECT_EQ(dlg.m_check, 0);
    EXPECT_EQ(dlg.m_radio, 0);
    EXPECT_EQ(dlg.m_combo, "Rouge");
    EXPECT_EQ(dlg.m_list, "a");
    EXPECT_FLOAT_EQ(dlg.m_real, 3.5f);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(DialogWindow(), nullptr);
}

TEST_F(WinDialogTest, FailedValidationTellsTheUserAndKeepsTheDialogOpen) {
    // A text that does not read leaves the member; a value out of range was already stored
    // when the validation after it refuses it (as the framework's exchange does).
    struct Case {
        const char* typed;
        const char* message;
        // What m_value holds after the refusal. 99999999999 does not fit a 32-bit int and counts
        // as unreadable, so the 7 stays, while 500 reads well and fails just the range check.
        int value;
    } cases[] = {
        {"abc", "Veuillez entrer un nombre entier.", 7},
        {"500", "Veuillez entrer un nombre entier compris entre 0 et 200.", 500},
        {"99999999999", "Veuillez entrer un nombre entier.", 7},
    };
    // Each case builds a new dialog, so the 500 stored by the second does not reach the third.
    for (const Case& c : cases) {
        CSettingsDlg dlg;
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "Dialog:Réglages")
                SetDlgItemTextA(DialogWindow(), kEdit, c.typed);
            return q.kind == "Dialog:Réglages" ? IDOK : q.defaultAnswer;
        });
        // The dialog refused OK; the scripted answer still ends it.
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(dlg.m_value, c.value) << c.typed;
        // The later fields were not exchanged.
        EXPECT_EQ(dlg.m_check, 1) << c.typed;
        // One question for the dialog itself and one for the message box of the failed validation.
        // It is an ASSERT because asked[1] is read next.
        ASSERT_EQ(answers.asked.size(), 2u) << c.typed;
        EXPECT_EQ(answers.asked[1].kind, "MessageBox");
        EXPECT_EQ(answers.asked[1].text, c.message);
    }
}

TEST_F(WinDialogTest, CancelLeavesTheMembersAlone) {
    CSettingsDlg dlg;
    ScopedAnswers answers([](const win32::Question& q) {
        if (q.kind == "Dialog:Réglages")
            SetDlgItemTextA(DialogWindow(), kEdit, "150");
        return q.kind == "Dialog:Réglages" ? IDCANCEL : q.defaultAnswer;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // 150 lies within 0 to 200, so OK would have stored it; the 7 shows that Cancel ran no
    // exchange.
    EXPECT_EQ(dlg.m_value, 7);
}

TEST_F(WinDialogTest, KeysInTheModalLoopReachTheDialogManager) {
    // No scripted answer for the dialog: it runs its loop until keys end it.
    struct Case {
        UINT vk;
        INT_PTR result;
        int value;
    } cases[] = {{VK_RETURN, IDOK, 12}, {VK_ESCAPE, IDCANCEL, 7}};
    for (const Case& c : cases) {
        CSettingsDlg dlg;
        // The loop is not running yet during initialisation, so the key press is put off with a 20
        // ms timer that the loop itself will deliver.
        dlg.onInit = [&](CSettingsDlg& d) {
            d.SetDlgItemText(kEdit, "12");
            struct Key {
                // A timer callback is a plain function and cannot capture c, so the key code
                // travels as the timer id.
                static void CALLBACK Press(HWND hwnd, UINT, UINT_PTR id, DWORD) {
                    // Timers repeat; stopping this one first keeps the key from being pressed
                    // again.
                    KillTimer(hwnd, id);
                    UINT vk = static_cast<UINT>(id);
                    win32::InjectKey(vk, true);
                    win32::InjectKey(vk, false);
                }
            };
            ::SetTimer(d.m_hWnd, c.vk, 20, &Key::Press);
        };
        ScopedAnswers answers([](const win32::Question& q) { return q.kind == "MessageBox" ? IDOK : 0; });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_value, c.value);
    }
}

TEST_F(WinDialogTest, TheOwnerIsActiveWithTheFocusAgainWhenTheDialogEnds) {
    // The dialog hides before its owner is enabled again: the activation must still come back
    // to the owner, whose keys would otherwise reach no window.
    class COwnedDlg : public CSettingsDlg {
    public:
        // The base constructor takes no owner, so it is set directly, before DoModal reads it.
        explicit COwnedDlg(CWnd* owner) { m_pParentWnd = owner; }
    };
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(owner);
    for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
        // Both rounds start with the owner active and focused, so the checks at the end compare
        // against a known state.
        SetActiveWindow(owner);
        SetFocus(owner);
        COwnedDlg dlg(CWnd::FromHandle(owner));
        HWND shown = nullptr;
        dlg.onInit = [&](CSettingsDlg& d) {
            shown = d.m_hWnd;
            struct Key {
                static void CALLBACK Press(HWND hwnd, UINT, UINT_PTR id, DWORD) {
                    KillTimer(hwnd, id);
                    win32::InjectKey(static_cast<UINT>(id), true);
                    win32::InjectKey(static_cast<UINT>(id), false);
                }
            };
            ::SetTimer(d.m_hWnd, vk, 20, &Key::Press);
        };
        ScopedAnswers answers([](const win32::Question& q) { return q.kind == "MessageBox" ? IDOK : 0; });
        EXPECT_EQ(dlg.DoModal(), vk == VK_RETURN ? IDOK : IDCANCEL);
        EXPECT_NE(shown, owner);
        // A modal dialog disables its owner while it runs.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner) << vk;
        EXPECT_EQ(GetFocus(), owner) << vk;
    }
    // The window was created from a bare handle, so no C++ object destroys it.
    DestroyWindow(owner);
}

TEST_F(WinDialogTest, EndDialogDuringInitAndMissingTemplates) {
    CSettingsDlg ended;
    // The result given during initialisation becomes DoModal's own, without any key or scripted
    // answer.
    ended.endInInit = 33;
    EXPECT_EQ(ended.DoModal(), 33);
    EXPECT_EQ(DialogWindow(), nullptr);

    // No template is registered under 4242: DoModal reports that as -1 and Create as FALSE.
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(missing.Create(4242));
}

// Has to be created with new, because destroying its window ends in delete this. After that the
// pointer is dead, and the static counter is what remains to be checked.
class CModeless : public CSettingsDlg {
public:
    static int deleted;
    ~CModeless() override { deleted++; }

protected:
    // The base version calls EndDialog, which is meant for modal dialogs and would leave a
    // modeless window undestroyed.
    void OnCancel() override { DestroyWindow(); }
    void PostNcDestroy() override { delete this; }
};
int CModeless::deleted = 0;

TEST_F(WinDialogTest, ModelessDialogsLiveUntilDestroyed) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CModeless::deleted = 0;
    auto* dlg = new CModeless;
    ASSERT_TRUE(dlg->Create(kTemplateId, &owner));
    EXPECT_EQ(dlg->initDialogs, 1);
    EXPECT_TRUE(IsWindow(dlg->m_hWnd));
    EXPECT_TRUE(owner.IsWindowEnabled()); // modeless: the owner stays usable
    char text[16] = {};
    GetDlgItemTextA(dlg->m_hWnd, kEdit, text, sizeof(text));
    EXPECT_STREQ(text, "7");
    // A control made into a member object by the data exchange.
    CEdit edit;
    // FALSE selects the direction from members to controls, the one in which DDX_Control attaches
    // the object to its window.
    CDataExchange dx(dlg, FALSE);
    DDX_Control(&dx, kEdit, edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
    // Detaches the local object while the control still exists, before the dialog takes the
    // control down with it.
    edit.UnsubclassWindow();
    // Cancel destroys it; it deletes itself.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(CModeless::deleted, 1);
    owner.DestroyWindow();
}

TEST_F(WinDialogTest, ExchangeWithAMissingControlFails) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    class CNoControls : public CWnd {
    public:
        int value = 5;
        // The window has no child 999, so the exchange fails before value is written; UpdateData
        // turns that into FALSE and the 5 stays.
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 999, value); }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    EXPECT_FALSE(wnd.UpdateData(TRUE));
    EXPECT_EQ(wnd.value, 5);
    // Destroyed by hand while the stack object is still whole, rather than from its base
    // destructor.
    wnd.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
