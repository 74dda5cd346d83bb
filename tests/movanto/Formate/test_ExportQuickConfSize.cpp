// The quick export configuration's expected file size over a movie: the H.264 module's bitrate,
// video and sound together, times the movie's length and the container's overhead, in the format's
// description; the range check box measures the range instead. The free space of the target's drive
// for the expected size, and the warning at OK when it is short.
#include "ExportFixture.h"

#include "DialogScript.h"
#include "win32/userinject.h"
#include "Formate/ExportEngine.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportQuickConfDlg.h"
#include "model/Markers.h"

using namespace exporttest;

TEST_F(ExportTest, QuickConfExpectedSizeOfTheMovieAndOfItsRange) {
    ProjektInfo* a = ToneMovie("synth 2 sine 440"); // 2 s at 44100 Hz
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(SetRangeMarkers(a, 0, 44100));
    IWOXVideoExport* module = CreateWoxMpeg4Exporter();
    ASSERT_NE(module, nullptr);
    QuickConfData data;
    data.arrangement = a;
    data.exporter = module;
    std::string whole, range;
    DialogScript script([&](HWND dlg) {
        auto sizeLine = [&] {
            char text[512] = "";
            GetDlgItemTextA(dlg, IDC_QC_DESCRIPTION, text, sizeof text);
            const char* at = std::strstr(text, "\r\n");
            return std::string(at ? at + 2 : "");
        };
        whole = sizeLine();
        CheckDlgButton(dlg, IDC_QC_RANGE, BST_CHECKED);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_RANGE, BN_CLICKED), 0);
        range = sizeLine();
        return int(IDCANCEL);
    });
    CExportQuickConfDlg dialog;
    EXPECT_EQ(dialog.Show(&data), S_FALSE);
    // 1.1 x (4000 + 192) kbit/s x 2 s / 8 and x 1 s / 8.
    EXPECT_EQ(whole, "Taille estimée du fichier : 1153 kByte");
    EXPECT_EQ(range, "Taille estimée du fichier : 576 kByte");
    module->Release();
}

TEST_F(ExportTest, FreeSpaceForTheExpectedSize) {
    ProjektInfo* a = ToneMovie("synth 2 sine 440");
    ASSERT_NE(a, nullptr);
    IWOXVideoExport* module = CreateWoxMpeg4Exporter();
    ASSERT_NE(module, nullptr);
    const std::string target = dir.file("film.mp4");
    EXPECT_EQ(CExportEngine::CheckAvailableDiscSpace(a, module, target.c_str(), false), S_OK);
    EXPECT_EQ(CExportEngine::CheckAvailableDiscSpace(nullptr, module, target.c_str(), false), E_FAIL);
    EXPECT_EQ(CExportEngine::CheckAvailableDiscSpace(a, nullptr, target.c_str(), false), E_FAIL);
    EXPECT_EQ(CExportEngine::CheckAvailableDiscSpace(a, module, nullptr, false), E_FAIL);
    // 13 hours between the markers at 25 Mbit/s: far more than any test drive holds.
    a->pi_Size = 2000000000;
    ASSERT_TRUE(SetRangeMarkers(a, 0, 2000000000));
    ASSERT_EQ(GetRangeEndPos(a), 2000000000);
    IWOXBitrateInfoAndControl* bitrate = nullptr;
    ASSERT_EQ(module->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&bitrate)), S_OK);
    ASSERT_EQ(bitrate->SetBitrate(25000000, 2), S_OK);
    bitrate->Release();
    EXPECT_EQ(CExportEngine::CheckAvailableDiscSpace(a, module, target.c_str(), true), OLE_E_BLANK);

    // At OK with the range: the warning; its second button "Annuler" keeps the dialog open, its
    // first "Ignorer" accepts.
    for (const int button : {2, 1}) {
        QuickConfData data;
        data.arrangement = a;
        data.exporter = module;
        std::snprintf(data.target, sizeof data.target, "%s", target.c_str());
        data.rangeMode = 1;
        std::vector<std::string> warned;
        bool stayed = false;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0) {
                warned.push_back(q.kind + ": " + q.text);
                return button;
            }
            HWND dlg = FindWindowA(nullptr, q.caption.c_str());
            ShowWindow(dlg, SW_SHOW);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            stayed = IsWindowVisible(dlg) != FALSE;
            return stayed ? int(IDCANCEL) : 0;
        });
        CExportQuickConfDlg dialog;
        const HRESULT shown = dialog.Show(&data);
        win32::SetAnswerHook(previous);
        ASSERT_EQ(warned.size(), 1u) << button;
        EXPECT_NE(warned[0].find("espace mémoire disponible"), std::string::npos) << warned[0];
        EXPECT_EQ(stayed, button == 2) << button;
        EXPECT_EQ(shown, button == 2 ? S_FALSE : S_OK) << button;
    }
    module->Release();
}
