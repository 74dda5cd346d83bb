// "Paramètres avancés" on the test camera: the buttons the driver's dialogs call for, "Format..."
// kept hidden for the capture engine, the driver information on separate lines.
#include "TestSupport.h"
#include "../Formate/DialogScript.h"
#include "capture/CCaptureAdv.h"
#include "capture/DSCaptureCtrl.h"

#include <afxwin.h>
#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Reads the control's own WS_VISIBLE style because IsWindowVisible would also ask about the parent
// windows. The id must exist in the template, as the pointer is used unchecked.
bool Shown(CWnd& dialog, int id) {
    return (dialog.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0;
}

TEST(CaptureAdv, DriverLinesBecomeEditLines) {
    EXPECT_STREQ("Pilote A\r\nVersion 1\r\n", CCaptureAdv::DriverInfoLines("Pilote A\nVersion 1\n"));
    EXPECT_STREQ("a\r\nb", CCaptureAdv::DriverInfoLines("a\r\nb")) << "a CR LF stays one line break";
    EXPECT_STREQ("", CCaptureAdv::DriverInfoLines(nullptr));
}

TEST(CaptureAdv, TheCamerasDriverDialogsDecideTheButtons) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    CDirectShowController c("adv", nullptr, nullptr);
    int count = 0;
    // The list must be filled before GetDevice(0) can hand out the moniker that OpenVideoDevice
    // binds.
    c.EnumerateDevices(&count, 2 | 8);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_MONIKER | 0x10u;
    open.moniker = d.moniker;
    ASSERT_TRUE(SUCCEEDED(c.OpenVideoDevice(&open)));
    const int flags = c.GetDriverDialogFlags();
    BYTE record[64] = {};
    c.GetDeviceRecord(record);
    // The flags travel twice, as the return value and as byte 24 of the device record; equality
    // also means they fit in one byte.
    EXPECT_EQ(flags, record[24]);
    EXPECT_TRUE(flags & 0x10) << "the camera's tuner has its pages";

    struct Case {
        int options;
        bool format;
    } cases[] = {{0, (flags & 0x2) != 0}, {CCaptureAdv::kHideFormatButton, false}};
    for (const Case& k : cases) {
        CCaptureAdv dialog;
        // The controller and options go in before Create, and the buttons are read right after it,
        // so the dialog has to arrange them while it is being created.
        dialog.SetController(&c);
        dialog.SetOptions(k.options);
        ASSERT_TRUE(dialog.Create(CCaptureAdv::kTemplate, nullptr));
        EXPECT_EQ((flags & 0x1) != 0, Shown(dialog, CCaptureAdv::kPictureButton));
        EXPECT_EQ(k.format, Shown(dialog, CCaptureAdv::kFormatButton)) << k.options;
        // Video input is greyed when its dialog is missing, whereas the other buttons are hidden.
        EXPECT_EQ((flags & 0x4) != 0, dialog.GetDlgItem(CCaptureAdv::kVideoInputButton)->IsWindowEnabled() != 0);
        EXPECT_EQ((flags & 0x8) != 0, Shown(dialog, CCaptureAdv::kAudioInputButton));
        EXPECT_TRUE(Shown(dialog, CCaptureAdv::kTunerButton));
        EXPECT_FALSE(Shown(dialog, CCaptureAdv::kEncoderButton));
        CString info;
        dialog.GetDlgItem(CCaptureAdv::kDriverInfo)->GetWindowText(info);
        EXPECT_EQ(CCaptureAdv::DriverInfoLines(c.DriverInfo()), info);
        EXPECT_FALSE(info.IsEmpty()) << "the camera's driver facts";
        dialog.DestroyWindow();
    }
    c.CloseDevice();
    unsetenv("MOVANTO_TEST_CAPTURE");
}

// A skinned control asks the dialog manager for every key, Escape too.
LRESULT CALLBACK WantsAllKeys(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // With this answer IsDialogMessage no longer turns Escape into IDCANCEL, so the dialog has to
    // catch the key in its pre-translation.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Escape leaves the dialog as "Annuler" does, wherever the focus stands: a button, the driver
// facts, a skinned control.
TEST(CaptureAdv, EscapeLeavesTheDialog) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WantsAllKeys;
    wc.lpszClassName = "WantsAllKeys";
    RegisterClassA(&wc);
    constexpr int kSkinned = 4711;
    for (const int focus : {IDOK, int(CCaptureAdv::kDriverInfo), kSkinned}) {
        SCOPED_TRACE(focus);
        bool closed = false;
        // The script pumps messages itself in the order of a modal loop: pre-translation, dialog
        // keys, then dispatch. Ending the dialog hides it, which stops the loop; 100 rounds bound
        // the wait if Escape does nothing.
        exporttest::DialogScript script([&](HWND dlg) {
            if (focus == kSkinned)
                CreateWindowExA(0, "WantsAllKeys", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 20, 20, dlg,
                                reinterpret_cast<HMENU>(intptr_t(kSkinned)), nullptr, nullptr);
            HWND target = GetDlgItem(dlg, focus);
            SetFocus(target);
            PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1);
            MSG msg;
            for (int i = 0; i < 100 && IsWindowVisible(dlg); ++i)
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    if (!CWnd::WalkPreTranslateTree(dlg, &msg) && !IsDialogMessageA(dlg, &msg))
                        DispatchMessageA(&msg);
            // Taken before the script returns, so the flag shows that the key press itself closed
            // the dialog.
            closed = !IsWindowVisible(dlg);
            return 0;
        });
        CCaptureAdv dialog;
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        EXPECT_TRUE(closed);
    }
}

} // namespace
