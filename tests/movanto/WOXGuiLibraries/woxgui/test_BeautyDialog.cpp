// The skinned dialog: a test dialog built from a description with buttons, a static, a fader and
// placement rules, painted with the dialog template's nine-part background, captured headless,
// resized (the rules move the controls), and its flags, keys, wheel, tool tips and darkening.
#include "TestSupport.h"
#include "WOXBeautyDialog.h"
#include "WOXStatic.h"
#include "WOXLayoutManager.h"
#include "WOXRuviBeautyDialog.h"
#include "test_MemoryDrawingControl.h"
#include "core/AppServices.h"

#include "win32/png.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UINT kTemplateId = 7420;
// These equal IDOK and IDCANCEL and the id= lines of the description, so the same numbers serve
// GetDlgItem and the closing commands.
constexpr int kOkId = 1, kCancelId = 2;
constexpr int kWidth = 320, kHeight = 200;

// Frame bitmap: 8-pixel yellow left border, the rest blue.
constexpr COLORREF kBorder = RGB(200, 180, 60);
// Both colours must match the rgb values SetUp gives to ImageMagick, as the pixel tests compare
// exactly.
constexpr COLORREF kCentre = RGB(40, 60, 90);

// The background colour 1,2,3 differs from both bitmap colours, so falling back to it would show
// up in the pixel checks. Zero blend times make darkening reach its end value at once. The second
// dialog section has no bitmap and exists for the close button, whose size of 14 x 12 comes from
// its own section.
const char kControls[] = "[general]\n"
                         "dibStandard=frame.bmp\n"
                         "[dlgSkin]\n"
                         "controlClass=CWOX_BeautyDialog\n"
                         "options=WOXBDLG_OPT_INIT|WOXBDLG_OPT_PREINITGENERIC|WOXBDLG_OPT_DARKEN_SURFACE\n"
                         "flags=WOXBDLG_FLG_HANDLE_KEYS\n"
                         "backgroundColor=1,2,3\n"
                         "backgroundDialogDib=dibStandard\n"
                         "background.borders=8,8,8,8\n"
                         "background.center=WOXDIB_IMG_STRETCH\n"
                         "darkensurface.targetAlpha=90\n"
                         "darkensurface.blendInDuration=0\n"
                         "darkensurface.blendOutDuration=0\n"
                         "[dlgClose]\n"
                         "controlClass=CWOX_BeautyDialog\n"
                         "options=WOXBDLG_OPT_INIT\n"
                         "flags=WOXBDLG_FLG_CLOSE_BUTTON\n"
                         "closeButtonTemplate=btnClose\n"
                         "[btnClose]\n"
                         "controlClass=CWOX_UniButton\n"
                         "placement=0,0,14,12\n";

// OK and Cancel stay 10 pixels off the bottom right, the fader stretches with the width.
const char kDescription[] =
    "[dialog]\n"
    "controlTemplateFile=controls.ini\n"
    "template=dlgSkin\n"
    "ALIGNMENT1=IDOK,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,90,34,10,10\n"
    "ALIGNMENT2=IDCANCEL,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,180,34,100,10\n"
    "ALIGNMENT3=IDC_FADER,,WOXGUI_LEFT,0,WOXGUI_RIGHT,0,WOXGUI_SIZEX,-20,0,20,0\n"
    "[IDC_TITLE_CAPTION]\n"
    "type=CWOX_Static\n"
    "style=WS_VISIBLE\n"
    "text=Titre\n"
    "rect=20,10,200,30\n"
    "[IDC_FADER]\n"
    "type=CWOX_Fader\n"
    "style=WS_VISIBLE\n"
    "rect=20,80,300,110\n"
    "[IDOK]\n"
    "type=CWOX_UniButton\n"
    "style=WS_VISIBLE\n"
    "text=OK\n"
    "id=1\n"
    "rect=230,166,310,190\n"
    "[IDCANCEL]\n"
    "type=CWOX_UniButton\n"
    "style=WS_VISIBLE\n"
    "text=Annuler\n"
    "id=2\n"
    "rect=140,166,220,190\n";

// The style has WS_VISIBLE, yet the dialog class keeps its window hidden until ShowWindow. The
// caption also matters: a test below finds the modal dialog by it.
win32::DialogTemplate MakeTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    t.caption = "Dialogue habillé";
    t.cx = 100;
    t.cy = 60;
    return t;
}

// The surface holds red in bits 16 to 23, a COLORREF in the low byte, so the channels are repacked
// for comparison with RGB values.
COLORREF PixelAt(const win32::Surface& s, int x, int y) {
    const uint32_t p = s.pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Answers the control's rectangle in client coordinates, as the placement rules use them. A
// missing control gives an empty rectangle, so the comparison fails with a readable message
// instead of a null pointer being followed.
RECT ChildRect(CWnd& dialog, int id) {
    RECT r{};
    CWnd* item = dialog.GetDlgItem(id);
    if (!item)
        return r;
    item->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
    return r;
}

void ExpectRect(const RECT& r, int l, int t, int rr, int b, const char* what) {
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

void SizeClient(CWnd& dialog, int cx, int cy) {
    // The template's style has no frame, so window and client sizes agree.
    dialog.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class CTestDialog : public CWOXRuvi_BeautyDialog {
public:
    CTestDialog() : CWOXRuvi_BeautyDialog(kTemplateId, nullptr) {}
    std::vector<int> spaces;
    std::string tip;
    // Answering true means the key is used up, which PreTranslateMessage passes on as its own
    // result.
    bool OnSpaceKey(int id) override {
        spaces.push_back(id);
        return true;
    }
    // With an empty tip it declines, so one class serves both the case where nobody answers and
    // the case with a text. The control's name is appended to show which control was asked about.
    bool OnControlToolTipText(const CWOX_Sender&, const char* name, WOXToolTipRequest* request) override {
        if (tip.empty())
            return false;
        request->strText = tip + ":" + name;
        return true;
    }
};

// Remembers the WM_WOX_WHEEL it receives.
class CWheelTarget : public CWnd {
public:
    // The whole WPARAM is kept, so a test can see whether the sign of the turn was extended to its
    // full width.
    WPARAM delta = 0;
    LPARAM keys = 0;
    int count = 0;

protected:
    // Takes the message without calling the base class and answers 0, which lets a test tell the
    // dialog's own result apart from the target's.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_WOX_WHEEL) {
            delta = wParam;
            keys = lParam;
            ++count;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class BeautyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::RegisterDialogTemplate(kTemplateId, MakeTemplate());
        folder = dir.str() + "/";
        // ImageMagick's rectangle includes its end points: columns 0 to 7 are the 8 yellow pixels
        // that background.borders keeps unstretched.
        std::string command = "convert -size 40x40 xc:'rgb(40,60,90)' -fill 'rgb(200,180,60)' -draw "
                              "'rectangle 0,0 7,39' BMP3:'" +
                              dir.file("frame.bmp") + "'";
        ASSERT_EQ(testsupport::RunCommand(command), 0);
        testsupport::WriteFileText(dir.path() / "controls.ini", kControls);
        testsupport::WriteFileText(dir.path() / "CTestDialog.ini", kDescription);
        std::filesystem::create_directories(dir.path() / "fonts");
        testsupport::WriteFileText(dir.path() / "fonts" / "woxgui4_0_caption.ini", "[font]\n");
    }
    // Unlocking with TRUE deletes MFC's temporary window objects, such as those GetDlgItem makes
    // for handles without a permanent object. Otherwise they could last into the next test with
    // handles that no longer belong to these windows.
    void TearDown() override {
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    // A modeless test dialog with the description loaded and the client sized.
    void Open(CTestDialog& dlg) {
        // A failing ASSERT here leaves only this helper; the calling test goes on. The client is
        // sized before the description is loaded, so the placement rules first work on 320 x 200.
        ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
        EXPECT_FALSE(dlg.IsWindowVisible()) << "hidden until shown";
        SizeClient(dlg, kWidth, kHeight);
        ASSERT_TRUE(dlg.LoadDialogDescription("CTestDialog.ini", TRUE, folder.c_str(), TRUE));
    }
    testsupport::ScopedTempDir dir;
    std::string folder;
};

TEST_F(BeautyDialogTest, SkinnedDialogRendersAndItsRulesPlaceTheControlsAfterAResize) {
    CTestDialog dlg;
    Open(dlg);
    ASSERT_NE(dlg.GetDialogTemplate(), nullptr);
    // The four are the caption, the fader, OK and Cancel, one for each section after the dialog's
    // own.
    EXPECT_EQ(dlg.GetDesigner().GetControlCount(), 4);
    EXPECT_TRUE(dlg.HasDialogFlag(WOXBDLG_FLG_HANDLE_KEYS)) << "the template's flags join the word";

    // The rules were applied to the loaded size.
    ExpectRect(ChildRect(dlg, kOkId), kWidth - 90, kHeight - 34, kWidth - 10, kHeight - 10, "OK");
    ExpectRect(ChildRect(dlg, kCancelId), kWidth - 180, kHeight - 34, kWidth - 100, kHeight - 10, "Cancel");
    // The fader has no id= line, so the designer gives it a number that has to be asked for by
    // name.
    const int fader = dlg.GetDesigner().GetControlId("IDC_FADER");
    ASSERT_GT(fader, 0);
    ExpectRect(ChildRect(dlg, fader), 20, 80, kWidth - 20, 110, "fader");

    dlg.ShowWindow(SW_SHOW);
    const std::string before = dir.file("before.png");
    ASSERT_TRUE(win32::CaptureWindow(dlg.GetSafeHwnd(), before));
    win32::SurfacePtr first = win32::LoadPng(before);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->width(), kWidth);
    ASSERT_EQ(first->height(), kHeight);
    // Nine-part background: the left border stays 8 pixels wide, the centre is stretched.
    EXPECT_EQ(PixelAt(*first, 3, kHeight / 2), kBorder);
    // This pixel shows that the bitmap is not scaled as a whole: stretched evenly from 40 to 320,
    // the yellow border would be 64 pixels wide and cover x 10.
    EXPECT_EQ(PixelAt(*first, 10, 140), kCentre);
    EXPECT_EQ(PixelAt(*first, kWidth / 2, 60), kCentre);
    // The stand-in button is drawn over the background.
    EXPECT_NE(PixelAt(*first, kWidth - 50, kHeight - 22), kCentre);

    const int wider = 480, taller = 260;
    SizeClient(dlg, wider, taller);
    // The distances to the right and bottom edges stay, so OK moves to 390, 226, 470, 250. The
    // fader keeps its left edge at 20 and follows with its right one to 460.
    ExpectRect(ChildRect(dlg, kOkId), wider - 90, taller - 34, wider - 10, taller - 10, "OK after resize");
    ExpectRect(ChildRect(dlg, kCancelId), wider - 180, taller - 34, wider - 100, taller - 10,
               "Cancel after resize");
    ExpectRect(ChildRect(dlg, fader), 20, 80, wider - 20, 110, "fader after resize");
    ExpectRect(ChildRect(dlg, dlg.GetDesigner().GetControlId("IDC_TITLE_CAPTION")), 20, 10, 200, 30,
               "caption has no rule");

    const std::string after = dir.file("after.png");
    ASSERT_TRUE(win32::CaptureWindow(dlg.GetSafeHwnd(), after));
    win32::SurfacePtr second = win32::LoadPng(after);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->width(), wider);
    EXPECT_EQ(PixelAt(*second, 3, taller / 2), kBorder);
    EXPECT_NE(PixelAt(*second, wider - 50, taller - 22), kCentre) << "OK drawn at its new place";
    EXPECT_EQ(PixelAt(*second, kWidth - 50, 150), kCentre) << "and gone from the old one";
    dlg.DestroyWindow();
}

// Run by the next test in a process of its own under Xvfb: the same dialog shown on a display.
TEST_F(BeautyDialogTest, DISABLED_CaptureOnDisplay) {
    // The DISABLED_ prefix keeps this test out of ordinary runs. The next test starts it with the
    // flag that includes disabled tests and passes the target file in this variable.
    const char* out = std::getenv("BEAUTYDIALOG_CAPTURE");
    ASSERT_NE(out, nullptr);
    // The variable has to be set before the presenter is started, since the next line asks which
    // mode came out.
    setenv("MOVANTO_HEADLESS", "0", 1);
    if (win32::StartPresenter() != win32::PresenterMode::Display)
        GTEST_SKIP() << "no display";
    CTestDialog dlg;
    Open(dlg);
    dlg.ShowWindow(SW_SHOW);
    win32::FlushPresenter(500); // the SDL window may lag; the capture reads the window itself
    ASSERT_TRUE(win32::CaptureWindow(dlg.GetSafeHwnd(), out));
    dlg.DestroyWindow();
}

TEST_F(BeautyDialogTest, CaptureOnADisplayEqualsTheHeadlessOne) {
    if (testsupport::RunCommand("command -v xvfb-run >/dev/null") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string headless = dir.file("headless.png"), display = dir.file("display.png");
    {
        // The block ends the first dialog before the second process starts.
        CTestDialog dlg;
        Open(dlg);
        dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(win32::CaptureWindow(dlg.GetSafeHwnd(), headless));
        dlg.DestroyWindow();
    }
    // The link is resolved here because in the command line /proc/self would mean the shell or
    // xvfb-run, not this test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string log;
    const int rc =
        testsupport::RunCommand("BEAUTYDIALOG_CAPTURE='" + display + "' xvfb-run -a '" + self +
                                    "' --gtest_also_run_disabled_tests "
                                    "--gtest_filter=BeautyDialogTest.DISABLED_CaptureOnDisplay 2>&1",
                                &log);
    ASSERT_EQ(rc, 0) << log;
    // A skipped test also ends with exit code 0, so the log is searched for the skip mark before
    // the picture is loaded.
    if (log.find("[  SKIPPED ]") != std::string::npos)
        GTEST_SKIP() << "Xvfb gave no display";
    win32::SurfacePtr a = win32::LoadPng(headless), b = win32::LoadPng(display);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b) << log;
    ASSERT_EQ(a->width(), b->width());
    ASSERT_EQ(a->height(), b->height());
    // Counts every differing pixel instead of stopping at the first, so a failure tells how far
    // apart the two pictures are.
    int differing = 0;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x)
            differing += a->pixel(x, y) != b->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(BeautyDialogTest, MemoryDrawingComposesTheControlsSurfacesOverTheSkinnedBackground) {
    CTestDialog dlg;
    Open(dlg);
    dlg.ModifyDialogFlags(WOXBDLG_FLG_USE_CONTROL_BLITTING, TRUE);
    // The rectangle lies on bare background, right of the caption and above the fader, so its
    // pixels can come only from this control or from the skin.
    memtest::SolidControl red("red", RECT{200, 20, 260, 60}, 0xFFFF0000u);
    ASSERT_TRUE(dlg.AddDrawer(&red));
    // The control draws into its own surface first; the dialog then only composes it.
    red.RedrawSurface();
    dlg.ShowWindow(SW_SHOW);
    win32::SurfacePtr shot = win32::ComposeWindow(dlg.GetSafeHwnd());
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelAt(*shot, 230, 40), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(*shot, 3, kHeight / 2), kBorder);
    // Twenty pixels right of the control the skin must be unchanged.
    EXPECT_EQ(PixelAt(*shot, 280, 40), kCentre);
    // A control asking for the background under it gets the skinned background alone.
    CWOXControlRC under(6, 6);
    // The rectangle covers x 0 to 6, wholly within the 8 pixel border, so every pixel of the small
    // surface should be yellow.
    dlg.GetDrawingHandler().GetManager()->PaintDrawerBackground(&red, under.GetDC(), RECT{0, 90, 6, 96});
    // GDI may batch drawing calls; the flush completes them before the bits are read directly.
    GdiFlush();
    const uint32_t underPixel = reinterpret_cast<const uint32_t*>(under.GetBits())[0];
    EXPECT_EQ(underPixel & 0xFFFFFF, 0xC8B43Cu) << "the yellow border";

    // Gone from the manager: the next composition leaves the background bare.
    ASSERT_TRUE(dlg.RemoveDrawer(&red));
    // The change of size makes the dialog compose anew, without the removed control.
    SizeClient(dlg, kWidth + 10, kHeight);
    shot = win32::ComposeWindow(dlg.GetSafeHwnd());
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelAt(*shot, 230, 40), kCentre);
}

TEST_F(BeautyDialogTest, CloseButtonFlagGivesTheDialogAButtonFromItsTemplateAtTheTopRight) {
    testsupport::WriteFileText(dir.path() / "CCloseDialog.ini",
                               "[dialog]\ncontrolTemplateFile=controls.ini\ntemplate=dlgClose\n");
    CTestDialog dlg;
    // Open is not used because it would load the other description. This one names no controls at
    // all, so the button can come only from the template's flag.
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    SizeClient(dlg, kWidth, kHeight);
    ASSERT_TRUE(dlg.LoadDialogDescription("CCloseDialog.ini", TRUE, folder.c_str(), TRUE));
    WOXControlDescription close;
    // The lookup answers an index, so anything from 0 up means found.
    ASSERT_GE(dlg.GetDesigner().GetControlInfo(WOXBDLG_CLOSE_BUTTON_NAME, &close), 0);
    // With IDCANCEL as its id, a click on the button takes the same path as the Cancel command.
    EXPECT_EQ(close.nControlId, IDCANCEL);
    EXPECT_EQ(close.strTemplate, "btnClose");
    // The button is 14 x 12 and sits 4 pixels from the top and right edges: at width 320 it spans
    // 302 to 316.
    ExpectRect(ChildRect(dlg, IDCANCEL), kWidth - 18, 4, kWidth - 4, 16, "close button");
    SizeClient(dlg, kWidth + 60, kHeight);
    ExpectRect(ChildRect(dlg, IDCANCEL), kWidth + 42, 4, kWidth + 56, 16, "close button after resize");
}

TEST_F(BeautyDialogTest, MissingOrBrokenDescriptionLeavesTheDialogUnskinned) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    testsupport::WriteFileText(dir.path() / "Broken.ini", "[dialog]\ncontrolTemplateFile=absent.ini\n");
    struct Case {
        const char* file;
    } cases[] = {{"Absent.ini"}, {"Broken.ini"}, {""}};
    for (const Case& c : cases) {
        EXPECT_FALSE(dlg.LoadDialogDescription(c.file, TRUE, folder.c_str(), TRUE)) << c.file;
        EXPECT_EQ(dlg.GetDialogTemplate(), nullptr) << c.file;
    }
    // Painting falls back to the colour (set, else the system's).
    dlg.SetBackgroundColor(RGB(9, 99, 199));
    SizeClient(dlg, 50, 40);
    dlg.ShowWindow(SW_SHOW);
    win32::SurfacePtr shot = win32::ComposeWindow(dlg.GetSafeHwnd());
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelAt(*shot, 25, 20), RGB(9, 99, 199));
}

TEST_F(BeautyDialogTest, CreateModelessFailsCleanlyWithoutTemplate) {
    CTestDialog dlg;
    // Clears any earlier error, so the code read below comes from this creation.
    SetLastError(0);
    EXPECT_FALSE(dlg.CreateModeless(kTemplateId + 77, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    // An in-memory template takes the place of the resource.
    win32::DialogTemplate own = MakeTemplate();
    own.caption = "En mémoire";
    // The same dialog object is used after the failure, with the same unregistered id. The
    // template set here is used instead, and the different caption proves it.
    dlg.SetMemoryTemplate(own);
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId + 77, nullptr));
    EXPECT_FALSE(dlg.IsWindowVisible());
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "En mémoire");
}

TEST_F(BeautyDialogTest, FlagsWordAndOptionTable) {
    CTestDialog dlg;
    // The call answers the word as it was before the change: 0 here, and both bits at the next
    // call, which removes one.
    EXPECT_EQ(dlg.ModifyDialogFlags(WOXBDLG_FLG_MOUSE_REFLECT | WOXBDLG_FLG_USE_CONTROL_BLITTING, TRUE), 0u);
    EXPECT_TRUE(dlg.IsMemoryDrawing());
    EXPECT_TRUE(dlg.GetDrawingHandler().IsMemoryDrawing()) << "the handler reads the same bit";
    EXPECT_EQ(dlg.ModifyDialogFlags(WOXBDLG_FLG_USE_CONTROL_BLITTING, FALSE),
              WOXBDLG_FLG_MOUSE_REFLECT | WOXBDLG_FLG_USE_CONTROL_BLITTING);
    EXPECT_FALSE(dlg.IsMemoryDrawing());
    EXPECT_EQ(dlg.GetDialogFlags(), WOXBDLG_FLG_MOUSE_REFLECT);

    // The second argument comes back while the option has not been set; afterwards the stored
    // value does.
    EXPECT_EQ(dlg.GetDialogOption(WOXBDLG_OPTION_INIT, -5), -5);
    dlg.SetDialogOption(WOXBDLG_OPTION_INIT, 1);
    EXPECT_EQ(dlg.GetDialogOption(WOXBDLG_OPTION_INIT), 1);
    // WOXBDLG_NO_COLOR stands for "no colour set". A brush exists only while a real colour does,
    // and setting the sentinel again takes it away.
    EXPECT_EQ(dlg.GetBackgroundColor(), WOXBDLG_NO_COLOR);
    dlg.SetBackgroundColor(RGB(1, 2, 3));
    EXPECT_NE(dlg.GetBackgroundBrush(), nullptr);
    dlg.SetBackgroundColor(WOXBDLG_NO_COLOR);
    EXPECT_EQ(dlg.GetBackgroundBrush(), nullptr);
}

TEST_F(BeautyDialogTest, InitOptionLoadsTheDescriptionInOnInitDialog) {
    CTestDialog dlg;
    // Description and option must be in place before the window is made, because OnInitDialog runs
    // inside CreateModeless.
    dlg.SetDescription(folder.c_str(), "CTestDialog.ini");
    dlg.SetDialogOption(WOXBDLG_OPTION_INIT, 1);
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    EXPECT_NE(dlg.GetDialogTemplate(), nullptr);
    EXPECT_EQ(dlg.GetDesigner().GetControlCount(), 4);
    EXPECT_NE(dlg.GetDlgItem(kOkId), nullptr);
}

TEST_F(BeautyDialogTest, EnterAndEscapeAreRefusedWhileTheirFlagsAreSet) {
    struct Case {
        DWORD flags;
        UINT command;
        // Each flag blocks only its own command: refusing Enter leaves Escape working, and the
        // other way round.
        bool closes;
    } cases[] = {
        {0, IDOK, true},
        {0, IDCANCEL, true},
        {WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER, IDOK, false},
        {WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER, IDCANCEL, true},
        {WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE, IDCANCEL, false},
        {WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE, IDOK, true},
    };
    for (const Case& c : cases) {
        CTestDialog dlg;
        dlg.SetDialogFlags(c.flags);
        // The hook is asked while the modal dialog is up. It finds the window by its caption,
        // sends the command and then answers 77. If the command has already ended the dialog, the
        // result is the command's id; a refused command lets the 77 through.
        auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
            // rfind from position 0 equals 0 only when the kind begins with "Dialog:". Other
            // questions get their default answer.
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            ::SendMessage(::FindWindowA(nullptr, "Dialogue habillé"), WM_COMMAND, c.command, 0);
            return 77; // ends the dialog with 77 unless the command did
        });
        const INT_PTR result = dlg.DoModal();
        // The hook refers to the loop's variables, so it must be taken out before this round ends.
        win32::SetAnswerHook(previous);
        EXPECT_EQ(result, c.closes ? static_cast<INT_PTR>(c.command) : 77) << c.flags << " " << c.command;
    }
}

TEST_F(BeautyDialogTest, SpaceKeyGoesToTheDialogOnlyWithKeyHandling) {
    CTestDialog dlg;
    Open(dlg);
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDlgItem(kOkId)->SetFocus();
    // The message is handed straight to PreTranslateMessage instead of being posted, so no message
    // loop is needed and the answer can be checked.
    MSG space{dlg.GetDlgItem(kOkId)->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0, 0, {}};
    MSG other = space;
    other.wParam = 'A';
    EXPECT_TRUE(dlg.PreTranslateMessage(&space)) << "the skin's flags switched key handling on";
    EXPECT_EQ(dlg.spaces, std::vector<int>{kOkId});
    // Another key must not reach OnSpaceKey, even with key handling on; the list stays at one
    // entry.
    dlg.PreTranslateMessage(&other);
    EXPECT_EQ(dlg.spaces.size(), 1u);
    dlg.ModifyDialogFlags(WOXBDLG_FLG_HANDLE_KEYS, FALSE);
    dlg.PreTranslateMessage(&space);
    EXPECT_EQ(dlg.spaces.size(), 1u);
}

TEST_F(BeautyDialogTest, CaptionStaticsFollowTheDialogsActivation) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    CWOX_Static caption, label;
    ASSERT_TRUE(caption.Create("Titre", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 16), &dlg, 901));
    ASSERT_TRUE(label.Create("Texte", WS_CHILD | WS_VISIBLE, CRect(0, 20, 80, 36), &dlg, 902));
    // Only the first static gets the caption style. The second goes through the same activation as
    // a control that must not change.
    caption.SetStyle(WOXS_CAPTIONSTATIC);
    dlg.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(caption.HasFlag(WOXCTRL_FLG_ACTIVECAPTION));
    EXPECT_FALSE(label.HasFlag(WOXCTRL_FLG_ACTIVECAPTION));
    dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(caption.HasFlag(WOXCTRL_FLG_ACTIVECAPTION));
    caption.DestroyWindow();
    label.DestroyWindow();
    dlg.DestroyWindow();
}

TEST_F(BeautyDialogTest, WheelIsForwardedToTheWindowUnderTheCursorWithTheReflectFlag) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    dlg.SetWindowPos(nullptr, 100, 100, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    dlg.ShowWindow(SW_SHOW);
    CWheelTarget target;
    ASSERT_TRUE(target.Create(nullptr, "cible", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 110), &dlg, 900));
    // Client point 50, 50 lies within the target, which covers 10 to 110. It is converted because
    // the cursor and the wheel message both use screen coordinates.
    POINT inside{50, 50};
    dlg.ClientToScreen(&inside);
    ::SetCursorPos(inside.x, inside.y);
    // -240 goes into the high word as 0xFF10, with MK_SHIFT in the low word.
    const WPARAM wheel = MAKEWPARAM(MK_SHIFT, static_cast<WORD>(static_cast<short>(-240)));

    // Any answer other than 1 is accepted here; 1 is what the dialog gives when it has forwarded
    // the wheel.
    EXPECT_EQ(dlg.SendMessage(WM_MOUSEWHEEL, wheel, MAKELPARAM(inside.x, inside.y)) == 1, false);
    EXPECT_EQ(target.count, 0) << "without the flag the dialog handles the wheel";

    dlg.ModifyDialogFlags(WOXBDLG_FLG_MOUSE_REFLECT, TRUE);
    // The target answers 0, so the 1 is the dialog's own sign that the turn was passed on.
    EXPECT_EQ(dlg.SendMessage(WM_MOUSEWHEEL, wheel, MAKELPARAM(inside.x, inside.y)), 1);
    EXPECT_EQ(target.count, 1);
    // Without sign extension the target would get 65296 instead of -240.
    EXPECT_EQ(static_cast<INT_PTR>(target.delta), -240) << "sign-extended from 16 bits";
    EXPECT_EQ(target.keys, static_cast<LPARAM>(MK_SHIFT));
}

TEST_F(BeautyDialogTest, ToolTipTextIsAskedFromTheDesignerListeners) {
    CTestDialog dlg;
    Open(dlg);
    HWND ok = dlg.GetDlgItem(kOkId)->GetSafeHwnd();
    std::string text;
    EXPECT_FALSE(dlg.GetToolTipText(ok, &text)) << "nobody answers";
    // 200 characters are longer than the record's text buffer, so the answer has to be cut.
    dlg.tip = std::string(200, 'x');
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = ok; // stands for the tool-tip window
    // With TTF_IDISHWND the id field carries the control's window handle instead of its number.
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(ok);
    info.hdr.code = TTN_GETDISPINFOA;
    info.uFlags = TTF_IDISHWND;
    dlg.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    // The text pointer must lead to the record's own buffer, which lives as long as the record
    // does. With 80 characters there, 79 x and the terminating zero remain, and the control name
    // is cut off.
    ASSERT_EQ(info.lpszText, info.szText);
    EXPECT_EQ(std::string(info.szText), (std::string(200, 'x') + ":IDOK").substr(0, sizeof info.szText - 1))
        << "cut to the record's buffer";
}

TEST_F(BeautyDialogTest, DesignerListenersHearTheDialogsMessagesFirst) {
    // Declared before the dialog, so the listener outlives it.
    struct Container : CWOX_BeautyDialogDesignerListener {
        std::vector<WPARAM> commands;
        bool OnDialogMessage(const CWOX_Sender&, UINT message, WPARAM wParam, LPARAM,
                             LRESULT* result) override {
            if (message != WM_COMMAND)
                return false;
            commands.push_back(wParam);
            *result = 0;
            // True ends the handling here and the dialog does not see the message. For 555 the
            // answer is false, so that command is recorded and goes on to the dialog.
            return wParam == IDCANCEL; // takes Cancel for itself
        }
    } container;
    CTestDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDesigner().AddListenerWithMask(&container, 0);
    dlg.SendMessage(WM_COMMAND, 555, 0);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(container.commands, (std::vector<WPARAM>{555, IDCANCEL}));
    EXPECT_TRUE(dlg.IsWindowVisible()) << "the dialog never saw Cancel";
    dlg.GetDesigner().RemoveListener(&container);
    // The same command is sent again with the listener gone, which shows that only its answer had
    // kept the dialog open.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "without the listener Cancel ends the dialog";
}

TEST_F(BeautyDialogTest, ScrollPositionMovesTheChildrenAndShadowMarginsShrinkTheVisibleRect) {
    CTestDialog dlg;
    Open(dlg);
    const RECT before = ChildRect(dlg, kOkId);
    // Scrolling down by 30 moves the children up by 30.
    dlg.SetDialogScrollPos(30);
    EXPECT_EQ(dlg.GetDialogScrollPos(), 30);
    EXPECT_EQ(ChildRect(dlg, kOkId).top, before.top - 30);
    // A negative position is held at 0, and the controls return to exactly where they were.
    dlg.SetDialogScrollPos(-4);
    EXPECT_EQ(dlg.GetDialogScrollPos(), 0);
    EXPECT_EQ(ChildRect(dlg, kOkId).top, before.top);

    RECT window{}, visible{};
    dlg.GetWindowRect(&window);
    // The margins count from each side: the visible rectangle loses 4 on the left, 2 at the top, 6
    // on the right and 8 at the bottom.
    dlg.SetShadowMargins(RECT{4, 2, 6, 8});
    ASSERT_TRUE(GetVisibleWindowRect(&dlg, &visible));
    ExpectRect(visible, window.left + 4, window.top + 2, window.right - 6, window.bottom - 8, "visible");
    // A dialog that has no window yet has no rectangle to give.
    CTestDialog closed;
    EXPECT_FALSE(closed.GetVisibleWindowRect(&visible));
}

TEST_F(BeautyDialogTest, DarkeningCoversTheParentWhileShown) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CWOX_DarkenWndProvider provider;
    // A null window is refused and leaves the provider unattached, a state in which DarkenOn must
    // do nothing.
    EXPECT_FALSE(provider.Attach(static_cast<CWnd*>(nullptr)));
    provider.DarkenOn(); // nothing attached: nothing happens
    EXPECT_FALSE(provider.IsDarkened());

    WOXDarkenSettings settings;
    settings.targetAlpha = 90;
    settings.fadeInDuration = 0;
    settings.fadeOutDuration = 0;
    provider.SetSettings(settings);
    ASSERT_TRUE(provider.Attach(&parent));
    CWOXDarkenWindow* window = provider.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(provider.GetDarkenedWindow(), parent.GetSafeHwnd());
    // Attaching already creates the covering window, but hidden and fully transparent; only
    // DarkenOn shows it.
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(window->GetOpacity(), 0);

    // With animation off the opacity changes within the call, so it can be checked right after it
    // without pumping messages.
    provider.GetEffect()->animated.Set(false);
    provider.DarkenOn();
    EXPECT_TRUE(provider.IsDarkened());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->GetOpacity(), 90);
    provider.DarkenOff();
    EXPECT_FALSE(provider.IsDarkened());
    EXPECT_EQ(window->GetOpacity(), 0);
    // The provider lets go of the parent before the parent's window is destroyed.
    provider.Detach();
    EXPECT_FALSE(provider.IsAttached());
    parent.DestroyWindow();
}

TEST_F(BeautyDialogTest, DialogTemplateDarkensTheParentWhenShown) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    {
        // The inner block destroys the dialog, and with it the darkening, while the parent still
        // exists.
        CTestDialog dlg;
        ASSERT_TRUE(dlg.CreateModeless(kTemplateId, &parent));
        ASSERT_TRUE(dlg.LoadDialogDescription("CTestDialog.ini", TRUE, folder.c_str(), TRUE));
        // The 90 is read from the template's darkensurface.targetAlpha; the test itself sets
        // nothing on the provider.
        EXPECT_EQ(dlg.GetDarkenProvider().GetSettings().targetAlpha, 90);
        dlg.ShowWindow(SW_SHOW);
        // Showing the dialog is enough: the provider is then attached to the parent given at
        // creation and has darkened it.
        ASSERT_TRUE(dlg.GetDarkenProvider().IsAttached());
        EXPECT_EQ(dlg.GetDarkenProvider().GetDarkenedWindow(), parent.GetSafeHwnd());
        EXPECT_TRUE(dlg.GetDarkenProvider().IsDarkened());
    }
    // The dialog went with its decoration window.
    parent.DestroyWindow();
}

TEST_F(BeautyDialogTest, ProgramBaseReadsCaptionColoursAndSkinFonts) {
    std::string description = kDescription;
    // The section is appended and the file written again before Open, since the colours are read
    // while the description loads. The inactive caption colour is left out on purpose for the
    // check of a missing key.
    description += "[initialization]\ncaptionColor=250,240,230\ncaptionBackground=5,6,7\n";
    testsupport::WriteFileText(dir.path() / "CTestDialog.ini", description);
    CTestDialog dlg;
    Open(dlg);
    EXPECT_EQ(dlg.GetCaptionColor(), RGB(250, 240, 230));
    EXPECT_EQ(dlg.GetCaptionBackground(), RGB(5, 6, 7));
    EXPECT_NE(dlg.GetCaptionBrush(), nullptr);
    EXPECT_EQ(dlg.GetCaptionInactiveColor(), RGB(160, 160, 160)) << "a missing key keeps the colour";

    // Succeeds because SetUp put a description of this font in the fonts folder; the stored path
    // below is built from the skin folder and the font name.
    EXPECT_TRUE(dlg.SetControlSkinFont(WOX_CAPTION_CONTROL_NAME, WOX_CAPTION_FONT_NAME, 1, 1));
    ASSERT_NE(dlg.GetControlSkinFont(WOX_CAPTION_CONTROL_NAME), nullptr);
    EXPECT_EQ(dlg.GetControlSkinFont(WOX_CAPTION_CONTROL_NAME)->strPath,
              folder + "fonts/" + WOX_CAPTION_FONT_NAME + ".ini");
    // Each refusal has one wrong part: first a font without a file, then a control the description
    // does not name.
    EXPECT_FALSE(dlg.SetControlSkinFont(WOX_CAPTION_CONTROL_NAME, "nofont", 1, 1));
    EXPECT_FALSE(dlg.SetControlSkinFont("IDC_NOT_THERE", WOX_CAPTION_FONT_NAME, 1, 1));
}

TEST_F(BeautyDialogTest, DoModalUnderALayoutWindowTakesTheMainWindowAsParent) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    // The screen layout answers which windows are layout windows; here the one window below.
    CWnd layout;
    // A static variable can be read by the lambda without a capture. It gets its value only after
    // the layout window has been created, because the handle does not exist earlier.
    static HWND s_layout = nullptr;
    SetLayoutWindowQuery([](CWnd* w) { return w && w->GetSafeHwnd() == s_layout; });
    ASSERT_TRUE(layout.CreateEx(0, nullptr, "layout", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                main.GetSafeHwnd(), nullptr));
    s_layout = layout.GetSafeHwnd();
    // The main window handle and the layout query are global to the program, so the old handle is
    // put back and the query removed at the end.
    const HWND oldMain = GetMainFrameHwnd();
    SetMainFrameHwnd(main.GetSafeHwnd());
    struct Case {
        CWnd* owner;
        HWND expected;
    } cases[] = {{&layout, main.GetSafeHwnd()}, {&main, main.GetSafeHwnd()}};
    for (const Case& c : cases) {
        CWOXRuvi_BeautyDialog dlg(kTemplateId, c.owner);
        HWND owner = nullptr;
        auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
            // The owner is read from inside the hook because the dialog's window exists only while
            // DoModal runs. The IDOK answer then ends the dialog.
            if (q.kind.rfind("Dialog:", 0) == 0)
                owner = ::GetWindow(dlg.GetSafeHwnd(), GW_OWNER);
            return q.kind.rfind("Dialog:", 0) == 0 ? IDOK : q.defaultAnswer;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        win32::SetAnswerHook(previous);
        EXPECT_EQ(owner, c.expected);
    }
    SetMainFrameHwnd(oldMain);
    SetLayoutWindowQuery(nullptr);
    layout.DestroyWindow();
    main.DestroyWindow();
}

} // namespace
