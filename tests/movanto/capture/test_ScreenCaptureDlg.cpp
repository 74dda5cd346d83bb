// The screen recording panel over a notify window of the test's own: its option word through the
// controls, the photo name's check, and the codes start and stop post.
#include "ShownMessages.h"
#include "capture/ScreenCaptureDlg.h"

#include <afxwin.h>
#include <devenum.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the start and stop codes it is posted; answers code 14 (can the size be recorded).
class NotifyWindow : public CFrameWnd {
public:
    std::vector<WPARAM> codes;
    bool recordable = true;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SCREEN_CAPTURE_NOTIFY && wParam == 14)
            *reinterpret_cast<bool*>(lParam) = recordable;
        else if (message == WM_SCREEN_CAPTURE_NOTIFY && wParam <= 1)
            codes.push_back(wParam);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class ScreenPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // A frame window frees itself when it is destroyed.
        owner = new NotifyWindow;
        ASSERT_TRUE(owner->Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        panel = new CScreenCaptureDlg(owner, owner, WM_SCREEN_CAPTURE_NOTIFY);
        ASSERT_TRUE(panel->CreatePanel());
        panel->SetScreenCaptureRect(RECT{0, 0, 320, 240}, 4.0 / 3.0);
        Pump();
        owner->codes.clear();
    }
    void TearDown() override {
        panel->DestroyWindow();
        delete panel;
        owner->DestroyWindow();
        Pump();
    }
    NotifyWindow* owner = nullptr;
    CScreenCaptureDlg* panel = nullptr;
};

TEST_F(ScreenPanel, TheOptionWordGoesThroughTheControlsAndBack) {
    const struct {
        bool mpeg2;
        int32_t given, read;
    } cases[] = {
        // None given: pointer, selection, keep aspect, automatic adjustment in resolution mode.
        {false, 0, 0x1 | 0x2 | 0x10 | 0x20 | 0x100},
        {false, 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x100, 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x100},
        {false, 0x2 | 0x10 | 0x20 | 0x40, 0x2 | 0x10 | 0x20 | 0x40},
        {false, 0x1 | 0x4, 0x1 | 0x4},
        // An MPEG-2 target has no automatic adjustment: its sizes are the encoder's.
        {true, 0x1 | 0x2 | 0x20 | 0x100, 0x1 | 0x2 | 0x100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.given << (c.mpeg2 ? " mpeg2" : ""));
        panel->SetTargetSubtype(c.mpeg2 ? MEDIASUBTYPE_MPEG2_VIDEO : GUID_NULL);
        panel->ApplyOptionFlags(c.given);
        EXPECT_EQ(c.read, panel->GetOptionFlags());
        EXPECT_EQ(c.mpeg2 ? 2 : (c.read & 0x20) ? ((c.read & 0x40) ? 0 : 1) : 2, panel->GetAdjustMode());
        EXPECT_EQ(!c.mpeg2, panel->GetDlgItem(IDC_SCREEN_AUTO_ADJUST)->IsWindowEnabled() != 0);
    }
}

TEST_F(ScreenPanel, AnEmptyPhotoNameBlocksTheStart) {
    testsupport::ShownMessages shown;
    panel->GetDlgItem(IDC_SCREEN_PHOTO_NAME)->ShowWindow(SW_SHOW);
    panel->Start();
    Pump();
    EXPECT_TRUE(shown.Contains("Veuillez entrer le nom du fichier."));
    EXPECT_TRUE(owner->codes.empty()) << "nothing started";
    panel->SetDlgItemText(IDC_SCREEN_PHOTO_NAME, "photo");
    panel->Start();
    Pump();
    CString name;
    panel->GetDlgItemText(IDC_SCREEN_PHOTO_NAME, name);
    EXPECT_EQ(CString("photo.jpg"), name);
    ASSERT_FALSE(owner->codes.empty());
    EXPECT_EQ(WPARAM(1), owner->codes.back()) << "the start code";
}

TEST_F(ScreenPanel, StartAndStopTellTheOwnerAndLockTheOptions) {
    panel->ApplyOptionFlags(0);
    {
        // A size the owner cannot record: the old values stay, nothing starts.
        testsupport::ShownMessages shown;
        owner->recordable = false;
        panel->Start();
        Pump();
        EXPECT_TRUE(shown.Contains("n'est pas prise en charge par votre périphérique"));
        EXPECT_TRUE(owner->codes.empty());
        owner->recordable = true;
    }
    panel->Start();
    Pump();
    ASSERT_EQ(1u, owner->codes.size());
    EXPECT_EQ(WPARAM(1), owner->codes[0]);
    EXPECT_FALSE(panel->GetDlgItem(IDC_SCREEN_START)->IsWindowEnabled());
    EXPECT_FALSE(panel->GetDlgItem(IDC_SCREEN_MOUSE_POINTER)->IsWindowEnabled());
    // The selection: the 320 x 240 of the capture size, inside the screen.
    const RECT source = panel->GetSourceRect();
    EXPECT_EQ(320, source.right - source.left);
    EXPECT_EQ(240, source.bottom - source.top);
    EXPECT_GE(source.left, 0);
    panel->Stop();
    Pump();
    ASSERT_EQ(2u, owner->codes.size());
    EXPECT_EQ(WPARAM(0), owner->codes[1]);
    EXPECT_TRUE(panel->GetDlgItem(IDC_SCREEN_START)->IsWindowEnabled());
    EXPECT_EQ(nullptr, panel->Tracker()) << "the frame goes with the stop";
}

} // namespace
