// The diagnostic dialog base: how the window went decides "status", the normal rectangle is kept
// as "placement", only a whole placement is taken, and the ini lives in the configuration folder.
#include "frames/WOXDebugDialog.h"

#include <afxwin.h>

#include <windows.h>
#include <win32/dialog.h>
#include <win32/shellfolders.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A small registered template lets CWOX_DebugDialog run as a real window, and the tests then read
// what it left in the ini. Placement is read when the window is created, and both values are there
// once it is gone, so each test destroys the window before looking. The ini file is shared by the
// tests, so the fixture removes it before and after each one. This number is also part of the
// section name "dbgdlg_4711" used below; the two must change together.
constexpr UINT kTestDialog = 4711;

// Binds the dialog to the test template and keeps the placement unless a test passes other flags.
class CTestDebugDialog : public CWOX_DebugDialog {
public:
    explicit CTestDebugDialog(CWnd* parent, UINT flags = WOXDBG_FLAG_KEEP_PLACEMENT)
        : CWOX_DebugDialog(kTestDialog, parent, flags) {}
};

class DebugDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
        t.x = 10;
        t.y = 12;
        t.cx = 120;
        t.cy = 60;
        t.caption = "debug";
        t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_VISIBLE, IDOK, 5, 5, 40, 14);
        // The template has to be registered under the number before a dialog with it can be
        // created.
        win32::RegisterDialogTemplate(kTestDialog, t);
        m_ini = CWOX_DebugDialog::GetDebugIniPath();
        // An ini left from an earlier run would move the window and spoil the comparisons with the
        // template.
        std::filesystem::remove(m_ini);
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    }
    void TearDown() override {
        // A test may have destroyed the owner already, so it is only destroyed if it still has a
        // window.
        if (m_owner.m_hWnd)
            m_owner.DestroyWindow();
        std::filesystem::remove(m_ini);
    }
    std::string Read(const char* key) {
        char buf[128] = {};
        // The default text tells a missing key from one that is present but empty.
        GetPrivateProfileStringA("dbgdlg_4711", key, "<none>", buf, sizeof(buf), m_ini.c_str());
        return buf;
    }
    RECT WindowRectOfNewDialog(const char* storedPlacement) {
        // Stored before the dialog is created, since creation is when it is read; null leaves the
        // ini alone and gives the template's position.
        if (storedPlacement)
            WritePrivateProfileStringA("dbgdlg_4711", "placement", storedPlacement, m_ini.c_str());
        CTestDebugDialog dlg(&m_owner);
        EXPECT_TRUE(dlg.CreateDebugDialog());
        RECT r{};
        ::GetWindowRect(dlg.GetSafeHwnd(), &r);
        // Destroying the window writes its own placement, so callers must overwrite or remove the
        // entry before the next dialog.
        dlg.DestroyWindow();
        return r;
    }
    std::string m_ini;
    CWnd m_owner;
};

TEST_F(DebugDialogTest, TheIniLivesInTheConfigurationFolder) {
    EXPECT_EQ(m_ini, win32::ConfigFolder() + "/woxdbgdlg.ini");
    CTestDebugDialog dlg(&m_owner);
    EXPECT_EQ(dlg.GetIniPath(), m_ini);
    ASSERT_TRUE(dlg.CreateDebugDialog());
    dlg.DestroyWindow();
    // SetUp removed the file, so finding it now means that the dialog wrote it.
    EXPECT_TRUE(std::filesystem::exists(m_ini));
}

TEST_F(DebugDialogTest, StatusTellsWhetherThePersonClosedTheWindow) {
    const struct {
        const char* how;
        int status;
    } cases[] = {{"destroyed with its owner", 1},
                 {"destroyed directly", 1},
                 {"close box", 0},
                 {"Enter", 0},
                 {"Escape", 0}};
    for (const auto& c : cases) {
        std::filesystem::remove(m_ini);
        EXPECT_TRUE(DebugDialogWasClosed(kTestDialog, "woxdbgdlg.ini")) << "no entry counts as closed";
        // Made on the heap so that the object outlives its window; it is deleted by hand after the
        // checks.
        auto* dlg = new CTestDebugDialog(&m_owner);
        ASSERT_TRUE(dlg->CreateDebugDialog());
        // Kept aside, because the object no longer has the handle once the window is destroyed.
        HWND h = dlg->GetSafeHwnd();
        const std::string how = c.how;
        if (how == "destroyed with its owner")
            m_owner.DestroyWindow();
        else if (how == "destroyed directly")
            dlg->DestroyWindow();
        else if (how == "close box")
            ::SendMessageA(h, WM_CLOSE, 0, 0);
        else
            ::SendMessageA(h, WM_COMMAND, how == "Enter" ? IDOK : IDCANCEL, 0);
        EXPECT_FALSE(::IsWindow(h)) << c.how;
        EXPECT_EQ(Read("status"), std::to_string(c.status)) << c.how;
        // Status 0 means closed by the person through the close box, Enter or Escape; 1 means that
        // the window was open until code or its owner took it down.
        EXPECT_EQ(DebugDialogWasClosed(kTestDialog, "woxdbgdlg.ini"), c.status == 0) << c.how;
        delete dlg;
        // The first case takes the owner with it, and the later dialogs need one again.
        if (!m_owner.m_hWnd)
            ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    }
}

TEST_F(DebugDialogTest, OnlyAWholePlacementMovesTheWindow) {
    const RECT templ = WindowRectOfNewDialog(nullptr);
    // The measuring dialog has just stored its own placement, which must not reach the cases.
    std::filesystem::remove(m_ini);
    // Negative coordinates are accepted. Three numbers, letters, an empty text or a fifth number
    // make the entry worthless as a whole; no part of it is used.
    const struct {
        const char* stored;
        bool taken;
    } cases[] = {{"140 90 500 330", true}, {"-20 -10 300 200", true},  {"140 90 500", false}, {"", false},
                 {"a b c d", false},       {"140 90 500 330 7", false}};
    for (const auto& c : cases) {
        RECT r = WindowRectOfNewDialog(c.stored);
        if (c.taken) {
            int l, t, rr, b;
            ASSERT_EQ(std::sscanf(c.stored, "%d %d %d %d", &l, &t, &rr, &b), 4);
            EXPECT_EQ(r.left, l) << c.stored;
            EXPECT_EQ(r.top, t) << c.stored;
            EXPECT_EQ(r.right, rr) << c.stored;
            EXPECT_EQ(r.bottom, b) << c.stored;
        } else {
            EXPECT_EQ(r.left, templ.left) << c.stored;
            EXPECT_EQ(r.top, templ.top) << c.stored;
            EXPECT_EQ(r.right - r.left, templ.right - templ.left) << c.stored;
        }
    }
}

TEST_F(DebugDialogTest, PlacementIsTheNormalRectangleAlsoWhenMinimised) {
    CTestDebugDialog dlg(&m_owner);
    ASSERT_TRUE(dlg.CreateDebugDialog());
    ::SetWindowPos(dlg.GetSafeHwnd(), nullptr, 33, 44, 250, 120, SWP_NOZORDER | SWP_NOACTIVATE);
    dlg.ShowWindow(SW_MINIMIZE);
    dlg.DestroyWindow();
    // The entry holds corners, not a size: 33 + 250 = 283 and 44 + 120 = 164. The minimised
    // position does not get in.
    EXPECT_EQ(Read("placement"), "33 44 283 164");
    // Python's reader sees the same.
    std::string seen;
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                  "c.read(sys.argv[1]); s=c['dbgdlg_4711']; print(s['placement'], s['status'])\" '" +
                      m_ini + "'",
                  &seen),
              0);
    // The closing 1 is the status: the window was destroyed by code, not closed by a person.
    EXPECT_EQ(seen, "33 44 283 164 1\n");
}

TEST_F(DebugDialogTest, WithoutTheFlagNothingIsKept) {
    WritePrivateProfileStringA("dbgdlg_4711", "placement", "140 90 500 330", m_ini.c_str());
    // Without the flag the stored entry is neither read nor written: the window ignores the 140,
    // and closing it adds no status.
    CTestDebugDialog dlg(&m_owner, 0);
    ASSERT_TRUE(dlg.CreateDebugDialog());
    RECT r{};
    ::GetWindowRect(dlg.GetSafeHwnd(), &r);
    EXPECT_NE(r.left, 140);
    ::SendMessageA(dlg.GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Read("status"), "<none>");
    EXPECT_EQ(Read("placement"), "140 90 500 330");
}

} // namespace
