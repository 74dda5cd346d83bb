// The dialog of all remarks: its template, the collected text in the rich edit, "Quitter".
#include "dialogs/CleaningDetailsDialog.h"
#include "dialogs/CleaningRemarks.h"

#include "../RequesterTestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ControlText(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.GetString();
}

} // namespace

TEST(CleaningDetailsDialog, ShowsTheCollectedRemarksAndQuits) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    // The empty text checks that a dialog without remarks opens and shows an empty field.
    const char* texts[] = {"/films/Clip.MPG\r\nCe fichier a été téléchargé.\r\n\r\n", ""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CHDCleaningDetailsDlg dialog(text, &owner);
        // The controls can be read only once the window exists, so creation must succeed before
        // the checks.
        ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_DETAILS, &owner));
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(std::string(caption.GetString()), "Assistant de suppression - Tous les conseils");
        EXPECT_EQ(ControlText(dialog, IDC_HDC_DETAILS_TEXT), std::string(text));
        EXPECT_EQ(ControlText(dialog, IDOK), "Quitter");
        dialog.DestroyWindow();
    }
    owner.DestroyWindow();
}

// Run modally, as the wizard does: "Quitter" ends it with IDOK.
TEST(CleaningDetailsDialog, ModalRunEndsWithQuitter) {
    std::string shown;
    // The hook is called while DoModal has the dialog open, and its return value ends the dialog
    // in place of a click. The text must be copied here, because the window is gone once DoModal
    // returns.
    ScopedAnswers answers([&shown](const win32::Question& q) {
        // Questions of other kinds get their default answer, so that only the dialog is ended with
        // IDOK.
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        // If the active window is another one, shown stays empty and the last check fails.
        if (auto* d = dynamic_cast<CHDCleaningDetailsDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow())))
            shown = ControlText(*d, IDC_HDC_DETAILS_TEXT);
        return IDOK;
    });
    CHDCleaningDetailsDlg dialog("/a/b.JPG\r\nRemarque\r\n\r\n");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "/a/b.JPG\r\nRemarque\r\n\r\n");
}
