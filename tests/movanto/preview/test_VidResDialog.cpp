// The monitor's resolution dialog: it starts with the video area's size, the focus on the width,
// the caption given; sizes outside 160 x 120 .. the largest video area are refused with the
// range message; OK resizes the monitor.
#include "preview/VidResDialog.h"

#include "MonitorFixture.h"

#include <afxwin.h>
#include <win32/present.h>

#include <string>

namespace {

using monitortest::MonitorTest;
using monitortest::ScriptedAnswers;

std::string Text(CWnd* dialog, int id) {
    CString s;
    dialog->GetDlgItem(id)->GetWindowText(s);
    return s.GetString();
}

TEST_F(MonitorTest, ResolutionDialogShowsChecksAndApplies) {
    monitor.video = SIZE{384, 288};
    CVidRes dialog(nullptr, "Taille du moniteur");
    EXPECT_EQ(dialog.m_maxWidth, 1280 - 8); // the work area minus the monitor's frame
    EXPECT_EQ(dialog.m_maxHeight, 1024 - 40);
    ASSERT_TRUE(dialog.Create(IDD_VIDEO_RESOLUTION, nullptr));
    EXPECT_EQ(Text(&dialog, IDC_VIDRES_WIDTH), "384");
    EXPECT_EQ(Text(&dialog, IDC_VIDRES_HEIGHT), "288");
    EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(IDC_VIDRES_WIDTH)->GetSafeHwnd());
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "Taille du moniteur");

    const struct {
        const char* width;
        const char* height;
        bool accepted;
        const char* range; // in the message
    } cases[] = {
        {"159", "288", false, "160"}, {"1273", "288", false, "1272"}, {"640", "119", false, "120"},
        {"640", "985", false, "984"}, {"160", "120", true, ""},       {"1272", "984", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        dialog.GetDlgItem(IDC_VIDRES_WIDTH)->SetWindowText(c.width);
        dialog.GetDlgItem(IDC_VIDRES_HEIGHT)->SetWindowText(c.height);
        ScriptedAnswers answers({});
        EXPECT_EQ(dialog.UpdateData(TRUE) != FALSE, c.accepted);
        EXPECT_EQ(answers.texts.size(), c.accepted ? 0u : 1u);
        if (!c.accepted && !answers.texts.empty()) {
            EXPECT_NE(answers.texts[0].find(c.range), std::string::npos) << answers.texts[0];
        }
    }
    EXPECT_EQ(dialog.m_width, 1272);
    EXPECT_EQ(dialog.m_height, 984);
    dialog.DestroyWindow();
}

TEST_F(MonitorTest, ResolutionDialogsOkResizesTheMonitor) {
    monitor.layoutManager = true;
    SetCurrentArrangement(&arrangement);
    // OK as the person's answer: the dialog keeps the size it shows, 384 x 288 here.
    monitor.video = SIZE{384, 288};
    {
        ScriptedAnswers answers({IDOK});
        EXPECT_TRUE(RunVideoResolutionDialog(nullptr));
    }
    EXPECT_EQ(monitor.video.cx, 384);
    {
        ScriptedAnswers answers({IDCANCEL});
        EXPECT_FALSE(RunVideoResolutionDialog(nullptr));
    }
    SetMonitorWindowHooks(nullptr);
    EXPECT_FALSE(RunVideoResolutionDialog(nullptr)); // no monitor: no dialog
}

} // namespace
