// The search dialog as a person uses it: choosing a column fills the row, typed numbers move the
// spin within its range, a maximum outside 1 to 9999 keeps the dialog open on that field, and
// OK builds the search.
#include "explorer/database/CDBSearchDlg.h"

#include <afxwin.h>
#include <win32/commctrl.h>
#include <win32/present.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Shown in the dialog (which itself is not shown in the test).
bool Shown(CWnd& dialog, int id) { return (dialog.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }

// Returns a std::string so that the text outlives the local CString and compares directly with
// literals.
std::string Text(CWnd& dialog, int id) {
    CString s;
    dialog.GetDlgItem(id)->GetWindowText(s);
    return s.GetString();
}

// Starting at -1 searches the list from its top for an item that begins with the text, and a miss
// returns a negative value. CB_SELECTSTRING sends the dialog no change notification, so tests must
// call OnColumnChanged themselves afterwards.
void Choose(CDBSearchDlg& dialog, int list, const char* text) {
    ASSERT_GE(dialog.SendDlgItemMessage(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text)), 0) << text;
}

// While it lives, questions are recorded and get their default answer, so no message box waits for
// a person. The hook keeps a pointer to this object, and the destructor puts the previous hook
// back before that pointer goes stale.
class AnswerEverything {
public:
    AnswerEverything() {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    ~AnswerEverything() { win32::SetAnswerHook(m_previous); }
    std::vector<std::string> texts;

private:
    win32::AnswerHook m_previous;
};

} // namespace

TEST(DBSearchDialog, RowsFollowTheirColumnAndTheSpinStaysInRange) {
    CDBSearchDlg dialog;
    ASSERT_TRUE(dialog.Create(CDBSearchDlg::kTemplate, nullptr));
    const auto& row = CDBSearchDlg::kRows[0];
    EXPECT_EQ(dialog.SendDlgItemMessage(row.column, CB_GETCOUNT, 0, 0), 22);
    EXPECT_FALSE(dialog.GetDlgItem(row.condition)->IsWindowEnabled()); // "- aucune recherche -"

    // Filled beforehand so that the later check sees it being cleared.
    dialog.GetDlgItem(6304)->SetWindowText("Rock");
    Choose(dialog, row.column, "Année de création");
    dialog.OnColumnChanged(0);
    EXPECT_TRUE(dialog.GetDlgItem(row.condition)->IsWindowEnabled());
    EXPECT_EQ(dialog.SendDlgItemMessage(row.condition, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(dialog, row.valueField), "2001");
    EXPECT_EQ(Text(dialog, 6304), ""); // an advanced column clears the quick search
    EXPECT_TRUE(Shown(dialog, row.spin));
    EXPECT_FALSE(Shown(dialog, row.valueList));

    // 4000 is beyond the years' range, so the spin goes to 2001. The next step counts from the
    // spin and not from the typed text, which gives 2002.
    dialog.GetDlgItem(row.valueField)->SetWindowText("4000");
    dialog.OnValueEdited(0);
    EXPECT_EQ(dialog.SendDlgItemMessage(row.spin, UDM_GETPOS32, 0, 0), 2001);
    dialog.OnSpinDelta(0, 1);
    EXPECT_EQ(Text(dialog, row.valueField), "2002");

    Choose(dialog, row.column, "Durée");
    dialog.OnColumnChanged(0);
    EXPECT_EQ(Text(dialog, row.valueField), "00:03:30");
    // The new column begins at 210 seconds, and a typed zero then falls back to 61 as the spin's
    // position.
    dialog.GetDlgItem(row.valueField)->SetWindowText("0:0:0");
    dialog.OnValueEdited(0);
    EXPECT_EQ(dialog.SendDlgItemMessage(row.spin, UDM_GETPOS32, 0, 0), 61);

    // This column is chosen from a list, so the value list appears with its four entries.
    Choose(dialog, row.column, "Contenu");
    dialog.OnColumnChanged(0);
    EXPECT_TRUE(Shown(dialog, row.valueList));
    EXPECT_EQ(dialog.SendDlgItemMessage(row.valueList, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(dialog.SendDlgItemMessage(row.condition, CB_GETITEMDATA, 0, 0), 6);

    dialog.CheckRadioButton(6301, 6302, 6302);
    dialog.OnLogicChanged();
    EXPECT_EQ(Text(dialog, 6299), "ou");
    dialog.DestroyWindow();
}

TEST(DBSearchDialog, AMaximumOutOfRangeKeepsTheDialogOpenOnThatField) {
    CDBSearchDlg dialog;
    ASSERT_TRUE(dialog.Create(CDBSearchDlg::kTemplate, nullptr));
    const auto& row = CDBSearchDlg::kRows[0];
    Choose(dialog, row.column, "Contenu");
    dialog.OnColumnChanged(0);
    for (const char* maximum : {"0", "10000", "x"}) {
        dialog.GetDlgItem(6303)->SetWindowText(maximum);
        // Made anew in each pass, so that exactly one question is counted per rejected maximum.
        AnswerEverything answers;
        // SendMessage returns only after OK has been handled, so the results can be checked at
        // once. A rejected maximum must leave the window alive, the focus on field 6303 and no
        // scanner to take.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd)) << maximum;
        EXPECT_EQ(answers.texts.size(), 1u) << maximum;
        EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(6303)->GetSafeHwnd()) << maximum;
        EXPECT_EQ(dialog.TakeScanner(), nullptr);
    }
    dialog.GetDlgItem(6303)->SetWindowText("50");
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    // The scanner taken from the dialog belongs to the caller, and the unique_ptr deletes it.
    std::unique_ptr<CDBSearchResultScanner> scanner(dialog.TakeScanner());
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->Maximum(), 50);
    EXPECT_EQ(scanner->Row(0).column, dbsearch::kContent);
    // The media-kind test's "égal à" carries the code 6, which the description calls "contient".
    EXPECT_EQ(scanner->GetSearchDescription(), "Rechercher : Contenu contient \"Musique\"");
    // OK may already have destroyed the window, so it is destroyed here only if it still exists.
    if (::IsWindow(dialog.m_hWnd))
        dialog.DestroyWindow();
}
