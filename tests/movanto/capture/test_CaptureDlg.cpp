// The capture dialog on the test camera under an X server of the test's own, driven through its
// buttons as a person drives it.
#include "../Formate/DialogScript.h"
#include "ConfigurationFixture.h"
#include "capture/CaptureDlg.h"
#include "capture/CaptureDlgRules.h"
#include "capture/RecordItem.h"
#include "core/ConfiguredDirectories.h"

#include <afxwin.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Runs the dialog on a private X display, with the test camera switched on and the takes going to
// a folder of the test. The display must be up and DISPLAY set before the first window is created,
// and TearDown undoes the environment changes for later tests.
class CaptureDialogTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        testsupport::ConfigurationTest::SetUp();
        if (!testsupport::HaveTool("Xvfb"))
            GTEST_SKIP() << "Xvfb is missing";
        xvfb = std::make_unique<testsupport::ScopedXvfb>(dir, "1024x768x24");
        ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Log();
        const char* headless = std::getenv("MOVANTO_HEADLESS");
        // Copied, because the pointer from getenv may not outlive the unsetenv below. Empty stands
        // for a variable that was not set.
        savedHeadless = headless ? headless : "";
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        unsetenv("MOVANTO_HEADLESS");
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        std::filesystem::create_directories(P("takes"));
        SetConfiguredDirectory(2, nullptr, P("takes").c_str(), 0);
        // The dialog opens over the program's main window (a frame frees itself).
        main = new CFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        app.m_pMainWnd = main;
    }
    void TearDown() override {
        // The application lets go of the frame first, because the frame deletes itself when its
        // window is destroyed.
        app.m_pMainWnd = nullptr;
        if (main)
            main->DestroyWindow();
        unsetenv("MOVANTO_TEST_CAPTURE");
        // A skipped SetUp leaves this null and has not touched the display variables.
        if (xvfb) {
            if (!savedHeadless.empty())
                setenv("MOVANTO_HEADLESS", savedHeadless.c_str(), 1);
            unsetenv("DISPLAY");
        }
        testsupport::ConfigurationTest::TearDown();
    }
    CWinApp app;
    CFrameWnd* main = nullptr;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb;
    std::string savedHeadless;
};

// Dispatches messages until the condition ends or 2000 rounds of 5 ms, about ten seconds, have
// passed. It does not say which, so the caller checks its condition again.
void PumpWhile(const std::function<bool()>& waiting) {
    MSG msg;
    for (int i = 0; i < 2000 && waiting(); ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
}

// Record, stop, OK: the take the list holds is freed with the dialog, no reference left behind.
TEST_F(CaptureDialogTest, ARecordedTakeIsFreedWithTheDialog) {
    CCaptureDlg* dialog = new CCaptureDlg(IDD_CAPTURE_VIDEO, nullptr, 5, 5);
    bool recorded = false;
    // The script must exist before RunModal, which blocks until the returned IDOK closes the
    // dialog.
    exporttest::DialogScript script([&](HWND dlg) {
        // The JPEG-frame preset, the one every platform records.
        HWND presets = GetDlgItem(dlg, IDC_CAPTURE_PRESET);
        const int woxv = int(SendMessageA(presets, CB_FINDSTRING, WPARAM(-1), LPARAM("WOXV")));
        SendMessageA(presets, CB_SETCURSEL, WPARAM(woxv), 0);
        // CB_SETCURSEL sends no notification, so the change is reported to the dialog by hand.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CAPTURE_PRESET, CBN_SELCHANGE), LPARAM(presets));
        SendMessageA(dlg, WM_COMMAND, IDC_CAPTURE_RECORD, 0);
        PumpWhile([&] { return !dialog->IsRecording(); });
        // Read before the stop command, which ends the recording.
        recorded = dialog->IsRecording();
        SendMessageA(dlg, WM_COMMAND, IDC_CAPTURE_STOP, 0);
        return int(IDOK);
    });
    dialog->RunModal();
    if (!recorded) {
        dialog->DestroyDialog();
        GTEST_SKIP() << "the camera did not record here";
    }
    RecordItem* take = nullptr;
    ASSERT_EQ(1, dialog->GetTakeCount());
    ASSERT_TRUE(dialog->GetTakeByIndex(0, &take));
    // This reference keeps the take alive past the dialog. If the dialog drops its own, Release
    // below gives back the last one and returns 0; a higher number means one was left.
    take->AddRef();
    dialog->DestroyDialog();
    EXPECT_EQ(0u, take->Release()) << "the dialog left a reference of the take";
}

} // namespace
