// The quick export configuration's expected file size over a movie: the H.264 module's bitrate,
// video and sound together, times the movie's length and the container's overhead, in the format's
// description; the range check box measures the range instead.
#include "ExportFixture.h"

#include "DialogScript.h"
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
