// "Édition après enregistrement" as the capture dialog opens it: the checks from the option word,
// the dependencies between them and what OK keeps.
#include "capture/CaptureOptions.h"
#include "dialogs/SystemSettingsRecord.h"

#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

bool Enabled(CWnd& dialog, int id) {
    return dialog.GetDlgItem(id) && dialog.GetDlgItem(id)->IsWindowEnabled();
}

// "Édition après enregistrement" from the capture dialog over the default option word 5: scene
// detection is the capture's own bit, so it opens unchecked with its choices greyed; checking it
// opens them and greys the chapters; OK keeps the capture's bit beside the word's others and
// clears the burn bit unchecked.
TEST(CaptureOptionsDialog, TheCapturesSceneBitOpensTheSceneChoicesAndOkKeepsIt) {
    TSystemSettings* settings = GetProgramSystemSettings();
    ASSERT_NE(settings, nullptr);
    const TProgramValues saved = settings->pv;
    settings->pv.pv_CaptureOptionFlags = 5;
    settings->pv.pv_VidRecFlags = 1184 | 0x10; // the default word with burning after recording on
    CCaptureOptions dialog(CAPTURE_OPTIONS_FROM_CAPTURE, nullptr);
    ASSERT_TRUE(dialog.Create(IDD_CAPTURE_OPTIONS, nullptr));
    EXPECT_EQ(BST_UNCHECKED, dialog.IsDlgButtonChecked(IDC_CAPOPT_SCENES));
    EXPECT_EQ(BST_CHECKED, dialog.IsDlgButtonChecked(IDC_CAPOPT_SCENES_INTO_MOVIE));
    EXPECT_FALSE(Enabled(dialog, IDC_CAPOPT_SCENES_INTO_MOVIE));
    EXPECT_TRUE(Enabled(dialog, IDC_CAPOPT_CHAPTERS));
    EXPECT_EQ(BST_CHECKED, dialog.IsDlgButtonChecked(IDC_CAPOPT_BURN));
    EXPECT_TRUE(Enabled(dialog, IDC_CAPOPT_DISC_TYPE));
    CWnd* combo = dialog.GetDlgItem(IDC_CAPOPT_DISC_TYPE);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(4, combo->SendMessage(CB_GETCOUNT));
    EXPECT_EQ(3, combo->SendMessage(CB_GETITEMDATA, 1)) << "Mini-DVD second, code 3";
    dialog.CheckDlgButton(IDC_CAPOPT_SCENES, BST_CHECKED);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAPOPT_SCENES, BN_CLICKED), 0);
    EXPECT_TRUE(Enabled(dialog, IDC_CAPOPT_SCENE_TAKES));
    EXPECT_TRUE(Enabled(dialog, IDC_CAPOPT_SCENES_INTO_MOVIE));
    EXPECT_FALSE(Enabled(dialog, IDC_CAPOPT_CHAPTERS));
    dialog.CheckDlgButton(IDC_CAPOPT_BURN, BST_UNCHECKED);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAPOPT_BURN, BN_CLICKED), 0);
    EXPECT_FALSE(Enabled(dialog, IDC_CAPOPT_DISC_TYPE));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(5 | 0x20, settings->pv.pv_CaptureOptionFlags);
    EXPECT_EQ(1184, settings->pv.pv_VidRecFlags);
    if (dialog.GetSafeHwnd())
        dialog.DestroyWindow();
    settings->pv = saved;
}

} // namespace
