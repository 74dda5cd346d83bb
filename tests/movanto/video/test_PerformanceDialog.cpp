// The video performance monitor: the tree of the measuring points with one statistics row per
// shown point, new points arriving by message, the commands, the period's validation, the keys,
// the layout and how closing and destroying are kept in the diagnostic ini.
#include "video/PerformanceDialog.h"

#include "core/AppServices.h"
#include "video/CVideoEngineOptionsDialog.h"
#include "video/PerformanceTree.h"

#include <afxwin.h>
#include <win32/present.h>
#include <win32/shellfolders.h>
#include <win32/userinject.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// Key presses received by either test window, in order of arrival; the hwnd field tells which
// window got each one. It lives at file scope because a window procedure is a plain callback with
// no fixture object to reach.
std::vector<MSG> g_posted;
// A global rather than a fixture member, because the query installed in SetUp is a plain function
// pointer and can capture nothing.
HWND g_arrangerView = nullptr;

// Shared by the owner and the arranger window. Key presses are copied before the default handling,
// which still runs for every message, so both windows otherwise behave like ordinary ones.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN)
        g_posted.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Measuring points, the monitor and the arranger query are global state that outlives a test, so
// SetUp rebuilds all of it and TearDown takes it down again. Tests may leave the monitor open when
// they end.
class PerformanceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the monitor window is unset and the old tree freed before the startup
        // points are registered anew. The tests rely on this giving 14 shown points with measuring
        // on.
        SetPerfMonitorWindow(nullptr);
        FreePerformanceTree();
        PruneOptionalMeasuringPoints();
        RegisterStartupMeasuringPoints();
        EnableAllMeasures(true);
        m_settings = win32::ConfigFolder() + "/monitor_settings.ini";
        m_debugIni = CWOX_DebugDialog::GetDebugIniPath();
        // A period, status or placement kept by an earlier test would change what the next monitor
        // starts with. Removing a file that does not exist is no error.
        std::filesystem::remove(m_settings);
        std::filesystem::remove(m_debugIni);
        CAppServices::SetSettingsFile(m_settings.c_str());
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "PerfMonitorTestWindow";
        // Runs again for each test. The class stays registered for the life of the process, so
        // later calls fail with the first registration still in force; the result is therefore
        // ignored.
        RegisterClassA(&wc);
        m_owner = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        g_arrangerView = CreateWindowExA(0, wc.lpszClassName, "arranger", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                         nullptr, nullptr, nullptr, nullptr);
        // The unary plus turns the lambda into a function pointer. It reads the global at each
        // call, so it yields the window created for the current test.
        SetActiveArrangerViewQuery(+[]() { return g_arrangerView; });
        g_posted.clear();
    }
    void TearDown() override {
        // Toggling closes only a monitor that is open; without this check the call would open a
        // new one here.
        if (IsPerformanceMonitorOpen())
            TogglePerformanceMonitor(nullptr);
        // Withdrawn before the arranger window is destroyed, so that nobody can be handed a dead
        // window handle.
        SetActiveArrangerViewQuery(nullptr);
        DestroyWindow(m_owner);
        DestroyWindow(g_arrangerView);
        // Messages still queued are delivered now and cannot turn up in the next test.
        win32::PumpPendingMessages();
        FreePerformanceTree();
        CAppServices::SetSettingsFile("");
    }
    // Toggles, so the monitor must be closed beforehand or this would close it. ASSERT macros need
    // a void function, hence EXPECT here and the null check repeated by the callers.
    CPerformanceDialog* Open() {
        TogglePerformanceMonitor(m_owner);
        CPerformanceDialog* m = GetPerformanceMonitor();
        EXPECT_NE(m, nullptr);
        EXPECT_TRUE(IsPerformanceMonitorOpen());
        return m;
    }
    // Texts of one column from the top row down. Rows match by index between two calls as long as
    // no refresh happens in between.
    static std::vector<std::string> Column(CPerformanceDialog* m, int column) {
        std::vector<std::string> texts;
        CListCtrl* list = m->m_frame.GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(static_cast<const char*>(list->GetItemText(i, column)));
        return texts;
    }
    // Depth-first search through an item, its children and then its next siblings, returning the
    // first exact match. A null start gives null, which ends the recursion at the leaves. Names
    // here carry no indentation; only the list rows have it.
    static HTREEITEM FindItem(CTreeCtrl* tree, HTREEITEM from, const char* name) {
        for (HTREEITEM item = from; item; item = tree->GetNextSiblingItem(item)) {
            if (tree->GetItemText(item) == name)
                return item;
            if (HTREEITEM found = FindItem(tree, tree->GetChildItem(item), name))
                return found;
        }
        return nullptr;
    }
    // The default text tells a missing key from one stored with a value such as "0".
    std::string DebugIni(const char* key) {
        char buf[128] = {};
        GetPrivateProfileStringA("dbgdlg_1654", key, "<none>", buf, sizeof(buf), m_debugIni.c_str());
        return buf;
    }
    std::string m_settings, m_debugIni;
    // Not constant during a test: one case destroys this window and puts a new one here for the
    // next Open and for TearDown.
    HWND m_owner = nullptr;
};

TEST_F(PerformanceDialogTest, OpensWithTheWholeTreeShownAndOneRowPerPoint) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_frame.GetTree()->GetCount(), 14u);
    const std::vector<std::string> names = Column(m, 0);
    ASSERT_EQ(names.size(), 14u);
    // List names are indented by two spaces per tree level, so the eight spaces before FrameRead
    // put it four levels below One Frame.
    EXPECT_EQ(names[0], "One Frame");
    EXPECT_EQ(names[1], "  DrawBMP/AVI");
    EXPECT_EQ(names[2], "    PrepareGBuff");
    EXPECT_EQ(names[3], "      GetVideoFrame");
    EXPECT_EQ(names[4], "        FrameRead");
    EXPECT_EQ(names.back(), "      PaintVideo Direct");
    CListCtrl* list = m->m_frame.GetList();
    const char* heads[] = {"name", "graphic", "avg (ms)", "max (ms)", "min (ms)", "current (ms)", "total%"};
    const int widths[] = {130, 20, 60, 60, 60, 60, 60};
    for (int c = 0; c < 7; ++c) {
        char buf[32] = {};
        LVCOLUMN col{};
        // GetColumn fills only the fields named in the mask, and the text only into a buffer the
        // caller supplies.
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = buf;
        col.cchTextMax = sizeof(buf);
        ASSERT_TRUE(list->GetColumn(c, &col));
        EXPECT_STREQ(buf, heads[c]);
        EXPECT_EQ(col.cx, widths[c]);
        EXPECT_EQ(col.fmt, LVCFMT_LEFT);
    }
    // The graphic column holds no text in any of the 14 rows.
    EXPECT_EQ(Column(m, 1), std::vector<std::string>(14, ""));
    // Leading blanks, digits and exactly one decimal. The whole text must match, so " 0.0" passes
    // while the "-" of a point without times would fail.
    const std::regex number(R"( *\d+\.\d)");
    for (const std::string& avg : Column(m, 2))
        EXPECT_TRUE(std::regex_match(avg, number)) << avg;
    // Measuring on: the check box offers to disable; the display mode is "Dynamic Add".
    EXPECT_EQ(m->m_enableCheck.GetCheck(), BST_UNCHECKED);
    CString text;
    m->m_enableCheck.GetWindowText(text);
    EXPECT_EQ(text, CString("Disable"));
    EXPECT_EQ(m->IsDlgButtonChecked(IDC_PERF_DYNAMIC_ADD), static_cast<UINT>(BST_CHECKED));
    EXPECT_FALSE(m->GetDlgItem(IDC_PERF_DYNAMIC)->IsWindowEnabled());
    // The split is a third of the width.
    CRect client, tree;
    m->GetClientRect(&client);
    m->m_frame.m_splitter.GetPane(0, 0)->GetWindowRect(&tree);
    // Whole-number division: a client width of 800 would give 266. The pane is measured in screen
    // coordinates, which is fine because only its width is compared.
    EXPECT_EQ(m->m_frame.m_splitPos, client.Width() / 3);
    EXPECT_EQ(tree.Width(), client.Width() / 3);
}

TEST_F(PerformanceDialogTest, CollapsedBranchesLeaveTheListAtTheNextRefresh) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    CTreeCtrl* tree = m->m_frame.GetTree();
    HTREEITEM draw = FindItem(tree, tree->GetRootItem(), "DrawBMP/AVI");
    ASSERT_NE(draw, nullptr);
    tree->Expand(draw, TVE_COLLAPSE);
    EXPECT_EQ(Column(m, 0).size(), 14u) << "until the refresh";
    m->RefreshList();
    // The collapsed item keeps its own row and only its descendants go. Two rows out of 14 remain
    // because the other twelve points all lie under DrawBMP/AVI.
    EXPECT_EQ(Column(m, 0), (std::vector<std::string>{"One Frame", "  DrawBMP/AVI"}));
    tree->Expand(draw, TVE_EXPAND);
    // Sends the refresh timer's message directly, so the test need not wait for the update period
    // to pass.
    m->SendMessage(WM_TIMER, IDT_PERF_REFRESH, 0);
    EXPECT_EQ(Column(m, 0).size(), 14u);
}

TEST_F(PerformanceDialogTest, NewPointsArriveUnderTheirParentAndPrunedOnesLoseTheirRows) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // Starting a measure on a slot not yet in use creates its point under the given parent, here
    // DoSingleFX.
    StartPerformanceMeasure(g_perfSlots[PP_DoSingleFX].load(), &g_perfSlots[PP_FXECHO], "FX_ECHO", 1);
    RegisterTableMeasuringPoint(&g_perfSlots[PP_TimeFuncVideo]);
    // The window learns of new points by message, so the tree has no items for them until the
    // queue has been worked off.
    win32::PumpPendingMessages();
    CTreeCtrl* tree = m->m_frame.GetTree();
    HTREEITEM echo = FindItem(tree, tree->GetRootItem(), "FX_ECHO");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(tree->GetItemText(tree->GetParentItem(echo)), CString("DoSingleFX"));
    ASSERT_NE(FindItem(tree, tree->GetRootItem(), "TimeFuncVideo"), nullptr);
    m->RefreshList();
    std::vector<std::string> names = Column(m, 0);
    std::vector<std::string> avg = Column(m, 2), cur = Column(m, 5), total = Column(m, 6);
    // Index of a name's row, or names.size() when there is none. So "less than size" proves a row
    // exists and "equal to size" that it is gone. It captures names by reference and therefore
    // follows the reassignment further down.
    auto row = [&](const std::string& name) {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // Both rows must be known to exist before their indexes are used on the other columns.
    ASSERT_LT(row("        FX_ECHO"), names.size());
    ASSERT_LT(row("TimeFuncVideo"), names.size());
    // The audio timer's point shows no times, only its share.
    EXPECT_EQ(avg[row("TimeFuncVideo")], "-");
    EXPECT_EQ(cur[row("TimeFuncVideo")], "-");
    EXPECT_EQ(total[row("TimeFuncVideo")], " 0.0");
    EXPECT_EQ(avg[row("        FX_ECHO")], " 0.0");
    // A second notice of the same node adds nothing.
    const UINT before = tree->GetCount();
    PerfNodeInfo info{};
    // Each tree item carries its node's id as item data. The lookup below proves that the id is
    // still valid, so an unchanged count means the duplicate was recognised and not that the node
    // was unknown.
    uint32_t echoId = static_cast<uint32_t>(tree->GetItemData(echo));
    ASSERT_TRUE(GetPerfNodeInfo(echoId, &info));
    m->SendMessage(WM_PERF_NODE_ADDED, 0, static_cast<LPARAM>(echoId));
    EXPECT_EQ(tree->GetCount(), before);
    // Pruned behind the window's back: the items stay until the tree is built again, the rows go.
    PruneOptionalMeasuringPoints();
    m->RefreshList();
    names = Column(m, 0);
    EXPECT_EQ(row("        FX_ECHO"), names.size());
    EXPECT_EQ(row("TimeFuncVideo"), names.size());
    // The parent was registered at startup and keeps its row; it has only lost the child.
    EXPECT_LT(row("      DoSingleFX"), names.size());
}

TEST_F(PerformanceDialogTest, AllAndDynamicAddChangeWhichPointsAreShown) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // The same command a click on the button would send.
    m->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PERF_ALL, BN_CLICKED), 0);
    win32::PumpPendingMessages();
    EXPECT_EQ(GetPerfDisplayMode(), PERF_DISPLAY_ALL);
    // In this mode every measuring point has an item, so the count equals the size of the
    // enumeration.
    EXPECT_EQ(m->m_frame.GetTree()->GetCount(), static_cast<UINT>(PP_Count));
    m->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PERF_DYNAMIC_ADD, BN_CLICKED), 0);
    win32::PumpPendingMessages();
    EXPECT_EQ(GetPerfDisplayMode(), PERF_DISPLAY_DYNAMIC_ADD);
    EXPECT_EQ(m->m_frame.GetTree()->GetCount(), 14u);
}

TEST_F(PerformanceDialogTest, DisablingStopsMeasuringAndTheTextTellsTheNextStep) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // Setting the check mark programmatically sends no click notice, so the command has to follow
    // separately, and after the new state is in place.
    m->m_enableCheck.SetCheck(BST_CHECKED);
    m->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PERF_ENABLE, BN_CLICKED), 0);
    PerfNodeInfo first{};
    // Keeps the first node visited and returns false to end the walk; that one node stands for the
    // whole tree.
    WalkPerformanceTree([&](const PerfNodeInfo& n) {
        first = n;
        return false;
    });
    EXPECT_FALSE(first.enabled);
    CString text;
    m->m_enableCheck.GetWindowText(text);
    EXPECT_EQ(text, CString("Enable"));
    m->m_enableCheck.SetCheck(BST_UNCHECKED);
    m->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PERF_ENABLE, BN_CLICKED), 0);
    WalkPerformanceTree([&](const PerfNodeInfo& n) {
        first = n;
        return false;
    });
    EXPECT_TRUE(first.enabled);
    m->m_enableCheck.GetWindowText(text);
    EXPECT_EQ(text, CString("Disable"));
}

TEST_F(PerformanceDialogTest, OnlyPeriodsFromOneToAMillionAreTakenAndTheLastIsStored) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // The order counts: a refused entry must leave the last accepted period, so "0" still expects
    // 250 and "-5" still 1000000. Both limits, 1 and 1000000, are accepted, and their outer
    // neighbours 0 and 1000001 are refused.
    const struct {
        const char* typed;
        int period; // after "Set update period"
    } cases[] = {{"250", 250},         {"0", 250},      {"1000001", 250}, {"abc", 250},
                 {"1000000", 1000000}, {"-5", 1000000}, {"1", 1},         {"750", 750}};
    for (const auto& c : cases) {
        m->SetDlgItemText(IDC_PERF_PERIOD, c.typed);
        m->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PERF_SET_PERIOD, BN_CLICKED), 0);
        EXPECT_EQ(m->m_updatePeriod, c.period) << c.typed;
    }
    m->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsPerformanceMonitorOpen());
    // The default of -1 cannot be mistaken for a stored period, so a missing key fails the
    // comparison.
    EXPECT_EQ(GetPrivateProfileIntA("Video Settings", "Performance Update Period", -1, m_settings.c_str()),
              750u);
    // The next monitor starts with it.
    m = Open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_updatePeriod, 750);
    EXPECT_EQ(m->GetDlgItemInt(IDC_PERF_PERIOD), 750u);
}

// Status "0" means the user closed the monitor and it stays away; "1" means it went down with its
// owner and is to come back. The owner case runs last, so its "1" has to differ from the "0" left
// by the four before it.
TEST_F(PerformanceDialogTest, HowTheMonitorWentDecidesWhetherItComesBack) {
    const struct {
        const char* how;
        const char* status;
    } cases[] = {
        {"toggle", "0"}, {"close box", "0"}, {"Escape", "0"}, {"Enter", "0"}, {"with its owner", "1"}};
    for (const auto& c : cases) {
        CPerformanceDialog* m = Open();
        ASSERT_NE(m, nullptr);
        // Taken while the window lives, since the dialog pointer must not be used after closing,
        // whereas a handle can still be tested with IsWindow.
        HWND h = m->GetSafeHwnd();
        const std::string how = c.how;
        if (how == "toggle")
            TogglePerformanceMonitor(nullptr);
        else if (how == "close box")
            ::SendMessageA(h, WM_CLOSE, 0, 0);
        else if (how == "with its owner")
            ::DestroyWindow(m_owner);
        else
            ::SendMessageA(h, WM_COMMAND, how == "Escape" ? IDCANCEL : IDOK, 0);
        EXPECT_FALSE(::IsWindow(h)) << c.how;
        EXPECT_FALSE(IsPerformanceMonitorOpen()) << c.how;
        EXPECT_EQ(GetPerformanceMonitor(), nullptr) << c.how;
        EXPECT_EQ(DebugIni("status"), c.status) << c.how;
        EXPECT_EQ(DebugDialogWasClosed(IDD_PERFORMANCE_MONITOR, "woxdbgdlg.ini"),
                  std::string(c.status) == "0");
        EXPECT_NE(DebugIni("placement"), "<none>");
        // The last case destroyed the owner, and the monitor with it as an owned window. TearDown
        // expects a live owner again.
        if (!::IsWindow(m_owner))
            m_owner = CreateWindowExA(0, "PerfMonitorTestWindow", "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                      nullptr, nullptr, nullptr, nullptr);
    }
}

TEST_F(PerformanceDialogTest, KeysGoToTheArrangerOrTheOwnerUnlessTypedIntoThePeriod) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // Hands a made-up key press straight to the dialog's filter; a true result means the dialog
    // has consumed the key.
    auto press = [&](HWND target, WPARAM key) {
        MSG msg{target, WM_KEYDOWN, key, 0, 0, {0, 0}};
        return m->PreTranslateMessage(&msg);
    };
    HWND reset = m->GetDlgItem(IDC_PERF_RESET)->GetSafeHwnd();
    ::SetFocus(reset);
    // With the focus on a button, the space key goes to the arranger and other keys, here '5', go
    // to the owner.
    EXPECT_TRUE(press(reset, VK_SPACE));
    EXPECT_TRUE(press(reset, '5'));
    win32::PumpPendingMessages();
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(g_posted[0].hwnd, g_arrangerView);
    EXPECT_EQ(g_posted[0].wParam, static_cast<WPARAM>(VK_SPACE));
    EXPECT_EQ(g_posted[1].hwnd, m_owner);
    EXPECT_EQ(g_posted[1].wParam, static_cast<WPARAM>('5'));
    g_posted.clear();
    ::SetFocus(m->m_periodEdit.GetSafeHwnd());
    // Its result is left unchecked. What counts is that the digit reaches neither window, which
    // the single recorded message below proves; the space key is passed on even from the period
    // field.
    press(m->m_periodEdit.GetSafeHwnd(), '5'); // the dialog's own handling
    EXPECT_TRUE(press(m->m_periodEdit.GetSafeHwnd(), VK_SPACE));
    win32::PumpPendingMessages();
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].hwnd, g_arrangerView);
}

TEST_F(PerformanceDialogTest, ControlsFollowTheWindowSizeAndItStaysAtLeast600By300) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    // Zeroed beforehand, so the limits read afterwards can only come from handling the message.
    MINMAXINFO mmi{};
    m->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 600);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 300);
    // This is the outer size, so the expectations below are worked out from the client area, which
    // is smaller by the border and caption.
    m->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    m->GetClientRect(&client);
    // GetWindowRect gives screen coordinates; they are converted so they can be compared with
    // distances from the client edges.
    auto rectOf = [&](int id) {
        CRect r;
        m->GetDlgItem(id)->GetWindowRect(&r);
        m->ScreenToClient(&r);
        return r;
    };
    CRect frame;
    m->m_frame.GetWindowRect(&frame);
    m->ScreenToClient(&frame);
    EXPECT_EQ(frame.Width(), client.Width());
    // The lower 110 pixels are left to the buttons and the period controls: a client height of 560
    // gives a frame of 450.
    EXPECT_EQ(frame.Height(), client.Height() - 110);
    EXPECT_EQ(rectOf(IDC_PERF_RESET).BottomRight(), CPoint(client.Width() - 15, client.Height() - 15));
    EXPECT_EQ(rectOf(IDC_PERF_ENABLE).right, rectOf(IDC_PERF_RESET).left - 10);
    const CRect options = rectOf(IDC_PERF_OPTIONS);
    EXPECT_EQ(options.left, 15);
    EXPECT_EQ(options.bottom, client.Height() - 15);
    // The upper row hangs on the top of the options button, each control with its own distance: 15
    // for the button, 22 for the label and 20 for the display choices.
    EXPECT_EQ(rectOf(IDC_PERF_SET_PERIOD).bottom, options.top - 15);
    EXPECT_EQ(rectOf(IDC_PERF_PERIOD).left, rectOf(IDC_PERF_SET_PERIOD).right);
    EXPECT_EQ(rectOf(IDC_PERF_MS).bottom, options.top - 22);
    EXPECT_EQ(rectOf(IDC_PERF_DYNAMIC).BottomRight(), CPoint(client.Width() - 25, options.top - 20));
    EXPECT_EQ(rectOf(IDC_PERF_DYNAMIC_ADD).right, rectOf(IDC_PERF_DYNAMIC).left - 10);
    const CRect all = rectOf(IDC_PERF_ALL);
    EXPECT_EQ(all.right, rectOf(IDC_PERF_DYNAMIC_ADD).left - 10);
    // The box surrounds the three display buttons with 10 pixels at the left, right and bottom and
    // 20 at the top. In a client 880 wide, Dynamic ends at 855 and the box at 865.
    EXPECT_EQ(rectOf(IDC_PERF_DISPLAY),
              CRect(all.left - 10, all.top - 20, client.Width() - 15, all.bottom + 10));
}

// TearDown frees the tree a second time afterwards, so freeing must also work when nothing is
// left.
TEST_F(PerformanceDialogTest, FreeingTheTreeClosesTheMonitor) {
    ASSERT_NE(Open(), nullptr);
    FreePerformanceTree();
    EXPECT_FALSE(IsPerformanceMonitorOpen());
    EXPECT_EQ(GetPerformanceMonitor(), nullptr);
}

TEST_F(PerformanceDialogTest, TheCaptureShowsTheColumnsAtTheirWidths) {
    CPerformanceDialog* m = Open();
    ASSERT_NE(m, nullptr);
    CHeaderCtrl* header = m->m_frame.GetList()->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    CRect window, head;
    m->GetWindowRect(&window);
    header->GetWindowRect(&head);
    std::filesystem::create_directories(win32::ConfigFolder());
    const std::string png = win32::ConfigFolder() + "/monitor.png";
    ASSERT_TRUE(win32::CaptureWindow(m->GetSafeHwnd(), png));
    // PIL reads the picture: at each column border inside the header the raised edges meet, the
    // dark right edge of one column beside the light left edge of the next.
    char script[512];
    // Borders add up to 130, 150, 210, 270, 330 and 390, and those beyond the header width are
    // skipped. At each one the pixel to the left must be darker than the one to the right by more
    // than 300 in the sum of red, green and blue. Positions are relative to the window's corner,
    // which is the picture's origin.
    std::snprintf(script, sizeof(script),
                  "from PIL import Image; im=Image.open('%s').convert('RGB'); x0,y,w=%d,%d,%d; b=0; out=[]\n"
                  "for cx in (130,20,60,60,60,60):\n"
                  " b+=cx\n"
                  " if b<w: out.append(sum(im.getpixel((x0+b-1,y)))<sum(im.getpixel((x0+b,y)))-300)\n"
                  "print(len(out), all(out))",
                  png.c_str(), static_cast<int>(head.left - window.left),
                  static_cast<int>((head.top + head.bottom) / 2 - window.top), head.Width());
    const std::string py = win32::ConfigFolder() + "/columns.py";
    FILE* f = std::fopen(py.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    std::string seen;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + py + "'", &seen), 0) << seen;
    // Counts the visible borders independently of the script, using the same widths. The final 0
    // only fills the step after the sixth border: a header 300 wide gives 130, 150, 210 and 270,
    // so four.
    int shown = 0;
    for (int b = 130, i = 0; i < 6; b += (const int[]){20, 60, 60, 60, 60, 0}[i], ++i)
        shown += b < head.Width();
    // Without a minimum the check could pass on nothing, because Python's all() is true for an
    // empty list.
    EXPECT_GE(shown, 3);
    EXPECT_EQ(seen, std::to_string(shown) + " True\n");
}

} // namespace
