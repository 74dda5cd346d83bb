// Every dialog the program builds in code for its editing, disc and import screens shows its
// labels whole: the dialogs' own objects register their templates as they do in the program, then
// each registered template is made into a plain dialog with its font and dialog units, and each
// button's and static's text is measured with that font as the control draws it. A label wider
// or taller than its control is drawn cut, so it fails here, named by template and text.
#include "DialogTextFit.h"
#include "TestSupport.h"

#include "Formate/BatchConfigDialog.h"
#include "Formate/DVExportDialog.h"
#include "Formate/ExportValueDialogs.h"
#include "Formate/audioimport/CDGrab.h"
#include "Formate/DiscEncoderDialogs.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/JpegConfigDialog.h"
#include "Formate/ListRequesterDlg.h"
#include "Formate/MovieExportChoice.h"
#include "WOXGuiLibraryInit.h"
#include "WOXTemplateClasses.h"
#include "dialogs/ArrangementPageServices.h"
#include "disc/DiscChapterDialog.h"
#include "disc/DiscRestoreDialog.h"
#include "dialogs/EpisodeProperties.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/RequesterWindow.h"
#include "dialogs/SystemSettingsTemplates.h"
#include "easyfx/ZezaFx_ColorPages.h"
#include "easyfx/ZezaFx_Decorate.h"
#include "easyfx/ZezaFx_Lines.h"
#include "easyfx/ZezaFx_Move.h"
#include "easyfx/ZezaFx_Optimize.h"
#include "easyfx/ZezaFx_Playspeed.h"
#include "easyfx/ZezaFx_QuickTitle.h"
#include "easyfx/ZezaFx_RotSubPage.h"
#include "easyfx/ZezaFx_SizePosSubPage.h"
#include "objects/ImportWindow.h"
#include "objects/ObjectEd.h"
#include "objects/ObjectLengthDlg.h"
#include "objects/RubberCurveCreation.h"
#include "objects/SceneDetectionDialogs.h"
#include "objects/VipSelector.h"
#include "titles/TtlAddFileInfoDlg.h"
#include "titles/TtlAdvancedDlg.h"
#include "titles/TtlEditAudioInfoDlg.h"
#include "titles/TtlVideoTitle.h"
#include "vfx/VideoCleaningDlg.h"

#include <afxrich.h>
#include <win32/commctrl.h>
#include <win32/dialog.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// A label that holds the choice of its texts ("<vTaux de trame :><sTaux d'échantillonnage :>",
// a kind letter before each) shows one of them at run time: it is measured with the longest
// choice that has no number to fill in.
void ShowLongestChoices(HWND dialog) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char text[512] = {};
        ::GetWindowTextA(child, text, sizeof text);
        const std::string all = text;
        if (all.size() < 4 || all.front() != '<' || all.back() != '>')
            continue;
        std::string longest;
        for (size_t at = 0; at < all.size() && all[at] == '<';) {
            const size_t end = all.find('>', at);
            if (end == std::string::npos)
                break;
            const std::string choice = all.substr(at + 2, end - at - 2);
            if (choice.find('%') == std::string::npos && choice.size() > longest.size())
                longest = choice;
            at = end + 1;
        }
        ::SetWindowTextA(child, longest.c_str());
    }
}

// The dialogs' objects, made and dropped again: their constructors register the templates.
void RegisterTheScreensTemplates() {
    // The disc screen's chapter and restore dialogs, answered at once (closed unseen).
    win32::SetAnswerHook([](const win32::Question&) { return IDCANCEL; });
    ChapterMarkerSettings chapters{};
    RunChapterMarkerDialog(nullptr, &chapters, 1);
    RunRestoreProjectBackupDialog();
    win32::SetAnswerHook({});
    // The program settings (key A) and their pages.
    RegisterSystemSettingsTemplates();
    std::vector<std::unique_ptr<CWnd>> made;
    made.push_back(std::make_unique<CObjectLengthDlg>(CObjectLengthDlg::kPhotoLength, nullptr));
    made.push_back(std::make_unique<CObjectEd>());
    made.push_back(std::make_unique<CNewProjDefSetDlg>(nullptr, nullptr, nullptr));
    made.push_back(std::make_unique<ProjectPropertiesDlg>(nullptr, "", "", BYTE{0}, 0));
    made.push_back(std::make_unique<CEpisodeProperties>(nullptr));
    made.push_back(std::make_unique<CCreateRubberDialog>(nullptr, 1));
    made.push_back(std::make_unique<CSceneFourReq>(nullptr));
    made.push_back(std::make_unique<CVideoTitle>(nullptr));
    made.push_back(std::make_unique<CVideoTitleAdvancedDlg>(nullptr));
    made.push_back(std::make_unique<CTtlAddFileInfoDlg>(nullptr, nullptr, nullptr));
    made.push_back(std::make_unique<CEditAudioInfoDlg>("", "", "", nullptr));
    made.push_back(std::make_unique<CVideoCleaningDlg>(nullptr));
    made.push_back(std::make_unique<DVExDlg>(nullptr));
    made.push_back(std::make_unique<CExportJpegConfigDlg>(nullptr));
    made.push_back(std::make_unique<CZezaBurnConfigDlg>(nullptr));
    made.push_back(std::make_unique<CListRequesterWithTimeoutDlg>(nullptr));
    made.push_back(std::make_unique<CExportQuickConfResDlg>(nullptr));
    made.push_back(std::make_unique<CBatchExportConfigDialog>(nullptr, nullptr));
    made.push_back(std::make_unique<CMovieExportChoiceDlg>(std::vector<MovieExportFormat>{}, nullptr));
    made.push_back(std::make_unique<CExportQuickConfDlg>(nullptr, IDD_EXPORT_QUICK_CONF));
    made.push_back(std::make_unique<CExportQuickConfDlg>(nullptr, IDD_EXPORT_QUICK_CONF_TRANSFER));
    made.push_back(std::make_unique<CCopyDlg>(nullptr));
    made.push_back(std::make_unique<CGridSettings>(nullptr));
    made.push_back(std::make_unique<CRequesterWindow>(nullptr));
    made.push_back(std::make_unique<CSceneRecognitionDialog>(nullptr, nullptr));
    // The import screen's panel and the movie selector.
    made.push_back(std::make_unique<CImportWindow>());
    made.push_back(std::make_unique<CVipSelector>());
    // The editing screen's effect pages and lines.
    made.push_back(std::make_unique<CZezaFx_OptimizeSubPage>());
    made.push_back(std::make_unique<CZezaFxDistortionPage>());
    made.push_back(std::make_unique<CZezaFxChromakeyPage>());
    made.push_back(std::make_unique<CZezaFxColorPage>());
    made.push_back(std::make_unique<CZezaFx_MoveSubPage>());
    made.push_back(std::make_unique<CZezaFx_DecorateSubPage>(0));
    made.push_back(std::make_unique<CZezaFx_QuickTitleDialog>());
    made.push_back(std::make_unique<CZezaFx_LengthEditDialog>());
    made.push_back(std::make_unique<CZezaFxPlayspeedPage>());
    made.push_back(std::make_unique<CZezaFx_SizePosSubPage>());
    made.push_back(std::make_unique<CZezaFx_RotSubPage>());
}

TEST(DialogTemplateTexts, EveryLabelOfTheScreensCodeBuiltDialogsFitsItsControl) {
    ASSERT_TRUE(RegisterBuiltInTemplateClasses());
    InitWoxGuiLibrary();
    AfxInitRichEdit();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterTheScreensTemplates();
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 1200, 900), nullptr, 0));

    int measured = 0;
    std::vector<UINT> unmade;
    for (UINT id : win32::RegisteredDialogTemplateIds()) {
        HWND dialog = ::CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), host.GetSafeHwnd(), PlainDialog, 0);
        if (!dialog) {
            unmade.push_back(id);
            continue;
        }
        ++measured;
        ShowLongestChoices(dialog);
        for (const std::string& misfit : testsupport::LabelMisfits(dialog)) {
            const win32::DialogTemplate* t = win32::FindDialogTemplate(MAKEINTRESOURCEA(id));
            ADD_FAILURE() << "template " << id << " \"" << (t ? t->caption : "") << "\": " << misfit;
        }
        ::DestroyWindow(dialog);
    }
    std::printf("%d templates measured\n", measured);
    EXPECT_GE(measured, 20) << "too few of the screens' templates were made: the sweep missed them";
    for (UINT id : unmade)
        ADD_FAILURE() << "template " << id << " could not be made into a dialog";
    host.DestroyWindow();
}

} // namespace
