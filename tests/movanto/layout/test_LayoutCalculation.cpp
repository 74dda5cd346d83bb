// Layouts loaded from the surface description and the settings file, calculated by their rules
// (checked against an outside python model), the size check's repair steps, and the manager's
// applications.
#include "layout/Layout.h"
#include "layout/LayoutCalculator.h"

#include "LayoutFixture.h"

#include <cstring>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace layouttest;

namespace {

const char kSurface[] =
    "[LAYOUT]\ncount=4\n0=Edit\n1=EditFree\n2=Import\n3=_default\n"
    "[LAYOUT:GLOBAL:LAYOUT_WINDOW_VISIBLE_VIDEO]\nminSize=200, 150\n"
    "[LAYOUT:EDIT]\nnumber=LAYOUT_NUM_EDIT\n"
    "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|LAYOUT_WINDOW_VISIBLE_EXPLORER\n"
    "options=LAYOUT_OPT_EMBEDDED\ndefaultFocus=LAYOUT_WINDOW_VISIBLE_PROJECT\n"
    "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_MAINFRAME]\ndefaultPosition=0 0 800 600\n"
    "align000=0, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -40, -30, 0, 0, 0, 0\n"
    "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO]\ndefaultPosition=0, 0, 320, 240\n"
    "flags=LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT\n"
    "align000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -10, -20, 0, 0, 0, 0\n"
    "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_EXPLORER]\ndefaultPosition=0, 0, 200, 100\n"
    "align000=LAYOUT_WINDOW_VISIBLE_VIDEO, WOXGUI_RIGHT, WOXGUI_TOP, 0, WOXGUI_BOTTOM, WOXGUI_SIZEY, -5, 0, "
    "0, 0, "
    "0, 0\n"
    "align001=LAYOUT_WINDOW_VISIBLE_MAINFRAME, 0, 0, 0, 0, LAYOUT_CENTERY, 0, 0, 0, 0, 0, 0\n"
    "[LAYOUT:EDITFREE]\nnumber=LAYOUT_NUM_EDIT\n"
    "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO\noptions=LAYOUT_OPT_FREE|LAYOUT_OPT_"
    "DOCKING\n"
    "[LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_VIDEO]\ndefaultPosition=100, 100, 420, 340\n"
    "[LAYOUT:IMPORT]\nnumber=LAYOUT_NUM_IMPORT\n"
    "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_IMPORT\noptions=LAYOUT_OPT_EMBEDDED\n"
    "[LAYOUT:_DEFAULT]\nnumber=LAYOUT_NUM_EDIT\nflags=LAYOUT_WINDOW_VISIBLE_MAINFRAME\n"
    "options=LAYOUT_OPT_EMBEDDED\n";

class LayoutCalculationTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        WriteSurface(kSurface);
    }
    // The main frame and the video monitor and explorer, registered with a manager on the edit screen.
    void MakeEditScreen() {
        MakeManager(LAYOUT_NUM_EDIT);
        frame = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
        video = AddWindow<TestChildLayoutWnd>(0x2, RECT{0, 0, 50, 50}, "Graphics");
        explorer = AddWindow<TestChildLayoutWnd>(0x4, RECT{0, 0, 60, 60}, "Explorer");
    }
    CLayout* Layout(const char* name) {
        for (CLayout* l : layoutManager->GetLayouts())
            if (strcasecmp(l->GetName(), name) == 0)
                return l;
        return nullptr;
    }
    CWnd* frame = nullptr;
    CWnd* video = nullptr;
    CWnd* explorer = nullptr;
};

TEST_F(LayoutCalculationTest, LoadsPresetsOnceAndTakesTheUserHeaderOverThePreset) {
    WriteSettings("[LAYOUT]\ncount=2\n0=edit\n1=Mine\n"
                  "[LAYOUT:EDIT]\nnumber=LAYOUT_NUM_EDIT\nflags=LAYOUT_WINDOW_VISIBLE_MAINFRAME\n"
                  "options=LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_ACTUAL_SET\n"
                  "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO]\nposition=1, 2, 301, 202\nisMaximized=1\n"
                  "[LAYOUT:MINE]\nnumber=LAYOUT_NUM_BURN_DVDAUDIO\n");
    MakeManager(LAYOUT_NUM_EDIT);
    ASSERT_EQ(layoutManager->GetLayouts().size(), 4u) << "two names differing in case are one layout";
    CLayout* edit = Layout("Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetVisibleWindows(), 0x1u);
    EXPECT_EQ(edit->GetAllowedWindows(), 0x7u) << "the preset's windows";
    EXPECT_EQ(layoutManager->FindLayout(LAYOUT_NUM_EDIT), edit);
    _tLayoutWindowInfo info;
    ASSERT_TRUE(edit->GetWindowInfo(0x2, &info));
    EXPECT_EQ(RectText(info.position), "1,2,301,202");
    EXPECT_EQ(info.minCx, 200) << "shared rules of the preset";
    EXPECT_EQ(edit->GetMaximizedWindows(), 0x2u);
    EXPECT_FALSE(edit->GetWindowInfo(0x8, &info)) << "no preset record and not allowed: no state";
}

TEST_F(LayoutCalculationTest, RulePassMatchesTheOutsideModel) {
    MakeEditScreen();
    CLayout* edit = Layout("Edit");
    tLayoutRectMap rects;
    const DWORD result = edit->Calculate(&rects, 0, nullptr, 0);
    EXPECT_EQ(result, 5u | 0x10100u) << "no size check: one pass";
    std::ostringstream ours;
    for (const auto& [id, r] : rects)
        ours << id << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    std::string model;
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() +
                                          " " MOVANTO_SOURCE_DIR "/tests/movanto/layout/layout_model.py '" +
                                          SurfacePath() + "' Edit 0,0,1280,1024",
                                      &model),
              0);
    EXPECT_EQ(ours.str(), model);
    EXPECT_EQ(ours.str(), "1 40 30 840 630\n2 50 50 370 290\n4 375 210 575 450\n");
    _tLayoutWindowInfo info;
    ASSERT_TRUE(edit->GetWindowInfo(0x4, &info));
    EXPECT_TRUE(info.isFirstCalculated);
    EXPECT_EQ(info.flags & LAYOUT_WND_FLAG_CALCULATED, 0u);
    EXPECT_EQ(RectText(info.position), "375,210,575,450") << "first placing becomes the position";
}

// One layout of the main frame and a video window placed from it; a case adds its video window's
// settings at the end.
const std::string kMainFrameAndVideo =
    "[LAYOUT]\ncount=1\n0=Edit\n[LAYOUT:EDIT]\nnumber=LAYOUT_NUM_EDIT\n"
    "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO\n"
    "options=LAYOUT_OPT_EMBEDDED\n"
    "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_MAINFRAME]\ndefaultPosition=0 0 800 600\n"
    "align000=0, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -40, -30, 0, 0, 0, 0\n"
    "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO]\ndefaultPosition=0, 0, 320, 240\n"
    "align000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_LEFT, WOXGUI_TOP, WOXGUI_RIGHT, 0, "
    "WOXGUI_SIZEX, -10, -20, 10, 0, 0, 0\n";

// Framed windows: the pass places window rectangles and answers client rectangles, each frame
// taken as the window library's AdjustWindowRectEx gives it for the window's style.
TEST_F(LayoutCalculationTest, FramedWindowsArePlacedByTheirWindowRectangles) {
    struct Case {
        DWORD style;
        const char* extra; // more keys of the video monitor's section
        int clientWidth;   // the width the rule leaves, within the maximum size
    } cases[] = {
        {WS_POPUP | WS_VISIBLE, "", 780},
        {WS_POPUP | WS_BORDER | WS_VISIBLE, "", 0},
        {WS_OVERLAPPEDWINDOW | WS_VISIBLE, "", 0},
        {WS_OVERLAPPEDWINDOW | WS_VISIBLE, "maxSize=500, 400\n", 500},
        {WS_CAPTION | WS_VISIBLE, "maxSize=500, 400\n", 500},
    };
    for (const Case& c : cases) {
        WriteSurface(kMainFrameAndVideo + std::string(c.extra));
        windows.clear();
        MakeManager(LAYOUT_NUM_EDIT);
        AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
        AddWindow(0x2, RECT{0, 0, 50, 50}, "Graphics", c.style);
        tLayoutRectMap rects;
        Layout("Edit")->Calculate(&rects, 0, nullptr, 0);
        RECT f{0, 0, 0, 0};
        ::AdjustWindowRectEx(&f, c.style, FALSE, 0);
        // The window rectangle: left and top 10 and 20 inside the main frame's, right 10 inside
        // (unless the maximum size holds it), the height of the default client plus the frame.
        const int width = c.clientWidth ? c.clientWidth : 780 - (f.right - f.left);
        const RECT expected{50 - f.left, 50 - f.top, 50 - f.left + width, 50 - f.top + 240};
        EXPECT_EQ(RectText(rects[0x1]), "40,30,840,630");
        EXPECT_EQ(RectText(rects[0x2]), RectText(expected))
            << "style " << std::hex << c.style << " " << c.extra;
    }
}

// A window whose size hook takes 40 off the height of every rectangle it is asked about.
class ShrinkingWnd : public TestLayoutWnd {
public:
    void AdjustLayoutSize(RECT* rect) override { rect->bottom -= 40; }
};

// A rule's placement is fitted to the record's aspect ratio before and after it: the size hook
// counts only where there is a ratio to fit (by hand: 780 x 240 left by the rule, the default
// 320 x 240 before it).
TEST_F(LayoutCalculationTest, PlacementsAreFittedOnlyWhereThereIsARatio) {
    struct Case {
        const char* extra; // more keys of the video monitor's section
        bool shrinking;    // the window's size hook takes 40 off the height
        const char* rect;
    } cases[] = {
        {"", false, "50,50,830,290"},
        {"", true, "50,50,830,290"},                   // no ratio: the hook's answer is not used
        {"aspectRatio=0\n", true, "50,50,830,290"},    // a ratio of 0 is none
        {"aspectRatio=2.0\n", false, "50,50,530,290"}, // 780 wide fitted to 2 x 240
        // Before: 320 x 200 -> 400 x 200; placed 780 x 200; its client 780 x 160 -> 320 x 160.
        {"aspectRatio=2.0\n", true, "50,50,370,210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extra) + (c.shrinking ? " shrinking" : ""));
        WriteSurface(kMainFrameAndVideo + std::string(c.extra));
        windows.clear();
        MakeManager(LAYOUT_NUM_EDIT);
        AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
        if (c.shrinking)
            AddWindow<ShrinkingWnd>(0x2, RECT{0, 0, 50, 50}, "Graphics");
        else
            AddWindow(0x2, RECT{0, 0, 50, 50}, "Graphics");
        tLayoutRectMap rects;
        Layout("Edit")->Calculate(&rects, 0, nullptr, 0);
        EXPECT_EQ(RectText(rects[0x1]), "40,30,840,630");
        EXPECT_EQ(RectText(rects[0x2]), c.rect);
    }
}

// A window that is shown each change of its record, and marks the record it is shown.
class WatchingWnd : public TestLayoutWnd {
public:
    void OnWindowInfoChanging(_tLayoutWindowInfo* info) override {
        seen.push_back(*info);
        info->userFlags |= 0x40;
    }
    std::vector<_tLayoutWindowInfo> seen;
};

// After a calculation each placed window's record is shown to its window as it will be kept
// (calculated once, the pass's mark gone); what the window changes is kept; a result of a window
// without a record changes no record.
TEST_F(LayoutCalculationTest, ACalculationShowsEachRecordToItsWindowAndKeepsItsChange) {
    MakeManager(LAYOUT_NUM_EDIT);
    auto* main = AddWindow<WatchingWnd>(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    auto* video = AddWindow<WatchingWnd>(0x2, RECT{0, 0, 50, 50}, "Graphics");
    auto* explorer = AddWindow<WatchingWnd>(0x4, RECT{0, 0, 60, 60}, "Explorer");
    CLayout* edit = Layout("Edit");
    ASSERT_NE(edit, nullptr);
    for (WatchingWnd* w : {main, video, explorer})
        w->seen.clear();
    tLayoutRectMap rects{{0x10000, RECT{1, 2, 3, 4}}}; // an id without a record, below none of ours
    edit->Calculate(&rects, 0, nullptr, 0);
    EXPECT_EQ(RectText(rects[0x10000]), "1,2,3,4");
    EXPECT_FALSE(edit->HasRecord(0x10000));
    for (WatchingWnd* w : {main, video, explorer}) {
        const tLayoutWndID id = w->m_id;
        SCOPED_TRACE(id);
        ASSERT_FALSE(w->seen.empty());
        const _tLayoutWindowInfo& shown = w->seen.front();
        EXPECT_EQ(shown.windowId, id);
        EXPECT_TRUE(shown.isFirstCalculated);
        EXPECT_EQ(shown.flags & LAYOUT_WND_FLAG_CALCULATED, 0u);
        _tLayoutWindowInfo kept;
        ASSERT_TRUE(edit->GetWindowInfo(id, &kept));
        EXPECT_EQ(kept.userFlags & 0x40, 0x40u) << "the window's change is kept";
        EXPECT_EQ(kept.flags & LAYOUT_WND_FLAG_CALCULATED, 0u);
        EXPECT_EQ(RectText(kept.position), RectText(rects[id])) << "the first placing is the position";
        w->seen.clear();
    }
    // Calculated before: each record is shown once more, as it is kept.
    tLayoutRectMap again;
    edit->Calculate(&again, 0, nullptr, 0);
    for (WatchingWnd* w : {main, video, explorer}) {
        SCOPED_TRACE(w->m_id);
        ASSERT_EQ(w->seen.size(), 1u);
        EXPECT_TRUE(w->seen[0].isFirstCalculated);
        EXPECT_EQ(w->seen[0].flags & LAYOUT_WND_FLAG_CALCULATED, 0u);
        EXPECT_EQ(RectText(again[w->m_id]), RectText(rects[w->m_id]));
    }
}

// Records the steps the size check asks for.
class RecordingCalculator : public CEmbeddedLayoutCalculator {
public:
    using CEmbeddedLayoutCalculator::CEmbeddedLayoutCalculator;
    DWORD ResolveSizeProblem(DWORD state, tLayoutRectMap& map, CLayout* other) override {
        steps.push_back(state);
        return CEmbeddedLayoutCalculator::ResolveSizeProblem(state, map, other);
    }
    std::vector<DWORD> steps;
};

class AcceptingWnd : public TestLayoutWnd {
public:
    BOOL AcceptLayoutRect(RECT* rect, DWORD) override {
        rect->right = rect->left + 1; // changes it, stays too small
        return TRUE;
    }
};

TEST_F(LayoutCalculationTest, SizeCheckRunsTheRepairStepsInOrder) {
    struct Case {
        const char* options;
        DWORD flags;
        bool accepting;
        std::vector<DWORD> steps;
        DWORD result;
    } cases[] = {
        {"LAYOUT_OPT_EMBEDDED", 0, false, {}, 0x10105},
        {"LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES",
         0,
         false,
         {0x60000, 0x30000, 0x40000, 0x50000, 0x70000, 0x10000},
         0x10105},
        {"LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES|LAYOUT_OPT_FORCE_FREE",
         2,
         false,
         {0x20000},
         0x20105},
        {"LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES|LAYOUT_OPT_FORCE_FREE",
         0,
         false,
         {0x60000, 0x30000, 0x40000, 0x50000, 0x70000, 0x10000},
         0x10105},
        {"LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES", 0, true, std::vector<DWORD>(20, 0x60000),
         0x60005},
    };
    for (const Case& c : cases) {
        std::string surface = kSurface;
        surface +=
            "[LAYOUT:SMALL]\nnumber=LAYOUT_NUM_VCR\nflags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|"
            "LAYOUT_WINDOW_VISIBLE_VIDEO\noptions=" +
            std::string(c.options) +
            "\n[LAYOUT:SMALL:LAYOUT_WINDOW_VISIBLE_VIDEO]\ndefaultPosition=0 0 50 50\nminSize=5000, 5000\n"
            "align000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
        surface.replace(surface.find("count=4"), 7, "count=5");
        surface.replace(surface.find("3=_default\n"), 11, "3=_default\n4=Small\n");
        WriteSurface(surface);
        windows.clear();
        layoutManager.reset(); // saves; the user's header would override the preset's
        WriteSettings("");
        MakeManager(LAYOUT_NUM_VCR);
        AddWindow(0x1, RECT{0, 0, 800, 600});
        if (c.accepting)
            AddWindow<AcceptingWnd>(0x2, RECT{0, 0, 50, 50});
        else
            AddWindow(0x2, RECT{0, 0, 50, 50});
        CLayout* small = Layout("Small");
        ASSERT_NE(small, nullptr);
        RecordingCalculator calculator(small);
        tLayoutRectMap rects;
        EXPECT_EQ(calculator.Calculate(&rects, c.flags, nullptr, 0), c.result) << c.options;
        EXPECT_EQ(calculator.steps, c.steps) << c.options;
    }
}

TEST_F(LayoutCalculationTest, RulesSelectAlternatesAndRefuseMixedAxes) {
    std::string surface = kSurface;
    surface += "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_IMPORT]\ndefaultPosition=0 0 10 10\n"
               "align000=LAYOUT_WINDOW_VISIBLE_BIN, WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
               "alignAlternate000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_RIGHT, WOXGUI_BOTTOM, 0, 0, 0, 0, "
               "0, 0, 0, "
               "0, 0\n"
               "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIP_SELECT]\ndefaultPosition=7 7 17 17\n"
               "align000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_TOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    surface.replace(
        surface.find("flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|"),
        std::strlen("flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|"),
        "flags=LAYOUT_WINDOW_VISIBLE_IMPORT|LAYOUT_WINDOW_VISIBLE_VIP_SELECT|LAYOUT_WINDOW_VISIBLE_BIN|"
        "LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|");
    WriteSurface(surface);
    MakeEditScreen();
    AddWindow(0x80, RECT{0, 0, 10, 10});
    AddWindow(0x100, RECT{7, 7, 17, 17});
    CLayout* edit = Layout("Edit");
    ASSERT_TRUE(edit->SetVisibleWindows(0x187));
    tLayoutRectMap rects;
    edit->Calculate(&rects, 0, nullptr, 0);
    EXPECT_EQ(RectText(rects[0x80]), "840,630,850,640") << "the hidden bin's rule gives way to the alternate";
    EXPECT_EQ(rects.count(0x100), 0u) << "a rule mixing the axes leaves the window alone";
}

TEST_F(LayoutCalculationTest, RecordRules) {
    MakeEditScreen();
    CLayout* edit = Layout("Edit");
    _tLayoutWindowInfo info;
    ASSERT_TRUE(edit->GetWindowInfo(0x2, &info));
    info.flags |= LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE;
    info.position = RECT{1, 1, 9, 9};
    edit->SetWindowInfo(0x2, info);
    RECT r{};
    EXPECT_FALSE(edit->GetWindowRect(0x2, &r, 0));
    edit->SetWindowRect(0x2, RECT{5, 5, 50, 50}, LAYOUT_RECT_ALWAYS);
    ASSERT_TRUE(edit->GetWindowInfo(0x2, &info));
    EXPECT_EQ(RectText(info.position), "1,1,9,9") << "IGNORE_SAVED_SIZE stores nothing";

    ASSERT_TRUE(edit->GetWindowInfo(0x4, &info));
    info.isMaximized = 1;
    info.position = RECT{2, 2, 20, 20};
    edit->SetWindowInfo(0x4, info);
    edit->SetWindowRect(0x4, RECT{3, 3, 30, 30}, LAYOUT_RECT_ALWAYS);
    ASSERT_TRUE(edit->GetWindowInfo(0x4, &info));
    EXPECT_EQ(RectText(info.position), "2,2,20,20") << "a maximised window keeps its place";
    edit->SetWindowRect(0x4, RECT{3, 3, 30, 30}, LAYOUT_RECT_ALWAYS | LAYOUT_RECT_MAXIMIZED);
    ASSERT_TRUE(edit->GetWindowInfo(0x4, &info));
    EXPECT_EQ(RectText(info.position), "3,3,30,30");

    EXPECT_EQ(edit->GetDefaultFocusWindow(), LayoutWndFromCWnd(frame))
        << "the project window means the frame";
    edit->SetOptions(LAYOUT_OPT_FREE | LAYOUT_OPT_DOCKING);
    EXPECT_EQ(edit->GetOptions(), LAYOUT_OPT_EMBEDDED | LAYOUT_OPT_DOCKING) << "the kind stays";

    // Per-resolution defaults by the primary monitor.
    SIZE min{};
    ASSERT_TRUE(edit->GetMinSize(0x2, &min, 0));
    EXPECT_EQ(min.cx, 200);
    EXPECT_FALSE(edit->GetMinSize(0x1, &min, 0));
}

TEST_F(LayoutCalculationTest, InsertAfterOrderIsStrictWhateverTheValues) {
    MakeEditScreen();
    CLayout* edit = Layout("Edit");
    auto* a = LayoutWndFromCWnd(frame);
    auto* b = LayoutWndFromCWnd(video);
    auto* c = LayoutWndFromCWnd(explorer);
    struct Case {
        uint32_t after1, after2, after4;
        std::vector<tLayoutWndID> order;
    } cases[] = {
        {0, 0, 0, {1, 2, 4}}, // unrelated: registration order
        {2, 0, 0, {2, 1, 4}}, // the frame follows the video monitor
        {4, 1, 0, {4, 1, 2}}, // chains: 2 after 1 after 4
        {2, 1, 0, {1, 2, 4}}, // two that name each other: neither moves
        {2, 4, 1, {1, 2, 4}}, // a loop of three
        {1, 0, 0, {1, 2, 4}}, // a self link
    };
    for (const Case& k : cases) {
        for (auto [id, after] : {std::pair{1u, k.after1}, std::pair{2u, k.after2}, std::pair{4u, k.after4}}) {
            _tLayoutWindowInfo info{};
            edit->GetWindowInfo(id, &info);
            info.windowId = id;
            info.insertAfter = after;
            edit->SetWindowInfo(id, info);
        }
        std::vector<tLayoutWndID> got;
        for (CLayoutWnd* w : OrderByInsertAfter({a, b, c}, *edit))
            got.push_back(w->m_id);
        EXPECT_EQ(got, k.order) << k.after1 << " " << k.after2 << " " << k.after4;
    }
}

TEST_F(LayoutCalculationTest, ScreenSwitchAppliesTheLayoutAndSavesAtTheEnd) {
    MakeManager(LAYOUT_NUM_IMPORT);
    frame = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    video = AddWindow<TestChildLayoutWnd>(0x2, RECT{0, 0, 50, 50}, "Graphics");
    CWnd* import = AddWindow(0x80, RECT{0, 0, 70, 70}, "Import");
    layoutManager->ApplyLayoutState({0x81, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    EXPECT_FALSE(::IsWindowVisible(video->GetSafeHwnd())) << "not in the import screen";
    EXPECT_TRUE(::IsWindowVisible(import->GetSafeHwnd()));

    layoutManager->SetActiveLayoutNumber(LAYOUT_NUM_EDIT);
    EXPECT_EQ(layoutManager->GetActiveLayoutNumber(), LAYOUT_NUM_EDIT);
    EXPECT_EQ(layoutManager->GetPreviousLayoutNumber(), LAYOUT_NUM_IMPORT);
    EXPECT_TRUE(::IsWindowVisible(video->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(import->GetSafeHwnd()));
    EXPECT_EQ(RectText(WindowRectOf(frame)), "40,30,840,630");
    EXPECT_EQ(RectText(WindowRectOf(video)), "50,50,370,290");
    layoutManager->SetActiveLayoutNumber(LAYOUT_NUM_VCR);
    EXPECT_EQ(layoutManager->GetActiveLayoutNumber(), LAYOUT_NUM_EDIT)
        << "a number without layout changes nothing";

    ::MoveWindow(video->GetSafeHwnd(), 60, 70, 320, 240, TRUE);
    layoutManager.reset(); // saves
    const std::string py = testsupport::SystemPython();
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(py +
                                          " -c \"import configparser,sys; c=configparser.RawConfigParser(); "
                                          "c.optionxform=str; c.read(sys.argv[1]); L=c['LAYOUT']; "
                                          "print([L[str(i)] for i in range(int(L['count']))]); "
                                          "print(c['LAYOUT:EDIT']['version'], c['LAYOUT:EDIT']['options']); "
                                          "print(c['LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO']['position']); "
                                          "print(any('align000' in c[s] for s in c.sections()))\" '" +
                                          SettingsPath() + "'",
                                      &out),
              0);
    EXPECT_EQ(out, "['Edit', 'EditFree', 'Import', '_default']\n2 LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_ACTUAL_SET\n"
                   "60, 70, 380, 310\nFalse\n");

    // A second run finds the window where it was left.
    windows.clear();
    MakeManager(LAYOUT_NUM_EDIT);
    frame = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    video = AddWindow<TestChildLayoutWnd>(0x2, RECT{0, 0, 50, 50}, "Graphics");
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    EXPECT_EQ(RectText(WindowRectOf(video)), "60,70,380,310");
}

TEST_F(LayoutCalculationTest, SavingSwitchedOffLeavesTheSettingsFile) {
    WriteSettings("[SaveLayout]\nSaveLayout=0\n");
    MakeEditScreen();
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    layoutManager.reset();
    EXPECT_EQ(ReadSettings(), "[SaveLayout]\nSaveLayout=0\n");
}

TEST_F(LayoutCalculationTest, ApplyFlagsDecideVisibility) {
    struct Case {
        DWORD flags;
        bool frameVisible, videoVisible, explorerVisible;
    } cases[] = {
        {LAYOUT_APPLY_FORCE, true, true, false},
        {LAYOUT_APPLY_FORCE | LAYOUT_APPLY_KEEP_HIDDEN, true, false, false},
        {LAYOUT_APPLY_FORCE | LAYOUT_APPLY_KEEP_HIDDEN | LAYOUT_APPLY_MAINFRAME_AS_OTHERS, false, false,
         false},
        {LAYOUT_APPLY_FORCE | LAYOUT_APPLY_NO_SHOW, true, false, true}, // as they were
    };
    for (const Case& c : cases) {
        windows.clear();
        MakeEditScreen();
        ::ShowWindow(video->GetSafeHwnd(), SW_HIDE);
        layoutManager->ApplyLayoutState({0x3, LAYOUT_OPT_EMBEDDED, c.flags, 0, 0});
        EXPECT_EQ(::IsWindowVisible(frame->GetSafeHwnd()) != 0, c.frameVisible) << c.flags;
        EXPECT_EQ(::IsWindowVisible(video->GetSafeHwnd()) != 0, c.videoVisible) << c.flags;
        EXPECT_EQ(::IsWindowVisible(explorer->GetSafeHwnd()) != 0, c.explorerVisible) << c.flags;
    }
    // The same state again without force touches nothing.
    ::ShowWindow(explorer->GetSafeHwnd(), SW_SHOW);
    layoutManager->ApplyLayoutState(
        {layoutManager->GetActiveWindows(), layoutManager->GetActiveOptions(), 0, 0, 0});
    EXPECT_TRUE(::IsWindowVisible(explorer->GetSafeHwnd()));
}

// A window the layout makes when it shows it and nothing has opened it.
CScreenLayoutManager* g_madeFor = nullptr;
class MadeLayoutWnd : public TestLayoutWnd {
public:
    BOOL CreateLayoutWindow(CWnd*, tLayoutWndID id, const char*) override {
        if (!CreateEx(0, nullptr, "made", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr))
            return FALSE;
        RegisterLayoutWindow("made", id, g_madeFor, TRUE);
        return TRUE;
    }
};
CLayoutWnd* NewMadeWindow() {
    return new MadeLayoutWnd;
}

// The start-up: until the frame's windows exist every application keeps them hidden, the frame
// too; making the current number active again does nothing, so the start applies the layout a
// first time, which makes the window it shows; until the start ends nothing shows while one of
// the layout's windows is missing.
TEST_F(LayoutCalculationTest, TheStartUpAppliesTheLayoutOnceAndMakesItsWindows) {
    MakeManager(LAYOUT_NUM_EDIT);
    g_madeFor = layoutManager.get();
    layoutManager->RegisterCreationEntry({&NewMadeWindow, LAYOUT_WINDOW_VISIBLE_VIDEO, 0, 0});
    layoutManager->BeginStartUp();
    frame = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE | LAYOUT_APPLY_NO_CREATE, 0, 0});
    EXPECT_FALSE(::IsWindowVisible(frame->GetSafeHwnd())) << "hidden while the start-up runs";

    layoutManager->SetActiveLayoutNumber(LAYOUT_NUM_EDIT);
    EXPECT_EQ(layoutManager->FindWindow(LAYOUT_WINDOW_VISIBLE_VIDEO), nullptr);
    layoutManager->ApplyStartUpLayout();
    CLayoutWnd* made = layoutManager->FindWindow(LAYOUT_WINDOW_VISIBLE_VIDEO);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->m_createdByManager);
    EXPECT_EQ(RectText(WindowRectOf(made->GetLayoutCWnd())), "50,50,370,290") << "placed by its rule";
    EXPECT_FALSE(::IsWindowVisible(made->GetLayoutHwnd())) << "the explorer is not there yet";
    EXPECT_FALSE(::IsWindowVisible(frame->GetSafeHwnd()));

    layoutManager->EndStartUp();
    EXPECT_TRUE(::IsWindowVisible(made->GetLayoutHwnd()));
    EXPECT_TRUE(::IsWindowVisible(frame->GetSafeHwnd()));
    layoutManager.reset(); // destroys the window it made
    g_madeFor = nullptr;
}

TEST_F(LayoutCalculationTest, AccessFunctionsAndKindToggle) {
    EXPECT_EQ(GetScreenLayoutManager(), nullptr);
    EXPECT_EQ(GetActiveLayoutNumber(), LAYOUT_NUM_DEFAULT);
    EXPECT_EQ(GetActiveLayoutWindows(), 0u);
    EXPECT_FALSE(ResetActiveLayoutToSource());
    ToggleLayoutKind(); // nothing without a manager

    CScreenLayoutManager* m = CreateApplicationLayoutManager(LAYOUT_NUM_IMPORT);
    ASSERT_EQ(GetScreenLayoutManager(), m);
    {
        TestLayoutWnd f;
        ASSERT_TRUE(f.CreateEx(0, nullptr, "f", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
        f.RegisterLayoutWindow("MainFrame", 1, nullptr, TRUE);
        EXPECT_TRUE(m->IsRegistered(&f));
        EXPECT_FALSE(HasOtherKindLayout()) << "the import screen has one kind";
        SetActiveLayoutNumber(LAYOUT_NUM_EDIT);
        EXPECT_EQ(GetActiveLayoutNumber(), LAYOUT_NUM_EDIT);
        EXPECT_TRUE(HasOtherKindLayout());
        ToggleLayoutKind();
        EXPECT_EQ(GetActiveLayoutOptions() & 3u, LAYOUT_OPT_FREE);
        EXPECT_STREQ(m->GetActiveLayout()->GetName(), "EditFree");
        EXPECT_TRUE(ResetActiveLayoutToSource()) << "resets to _default";
        f.DestroyWindow();
    }
    DeleteApplicationLayoutManager();
    EXPECT_EQ(GetScreenLayoutManager(), nullptr);
}

} // namespace

namespace {

// The skin's own layouts: every one loads, the twins pair up, and the edit screen's rules place
// the video monitor by the screen-resolution rule on a 1920 x 1080 monitor.
TEST_F(LayoutCalculationTest, DefaultSkinLayoutsLoadAndPlace) {
    const std::string skin =
        testsupport::ReadFileText(MOVANTO_SOURCE_DIR "/resources/Bitmaps/default/surface.ini");
    ASSERT_FALSE(skin.empty());
    WriteSurface(skin);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  testsupport::SystemPython() +
                      " -c \"import configparser,sys; c=configparser.RawConfigParser(strict=True); "
                      "c.optionxform=str; c.read(sys.argv[1]); "
                      "print(sorted(c[s]['number'] for s in c.sections() if s.count(':') == 1 "
                      "and not s.endswith('GLOBAL')))\" '" +
                      SurfacePath() + "'",
                  &out),
              0);
    EXPECT_EQ(
        out,
        "['LAYOUT_NUM_BURN', 'LAYOUT_NUM_BURN', 'LAYOUT_NUM_EDIT', 'LAYOUT_NUM_EDIT', 'LAYOUT_NUM_EDIT', "
        "'LAYOUT_NUM_IMPORT', 'LAYOUT_NUM_IMPORT']\n");
    struct Case {
        RECT monitor;
        const char* frame;
    } cases[] = {{{0, 0, 1280, 1024}, "0,0,1280,994"}, {{0, 0, 1920, 1080}, "0,0,1920,1050"}};
    for (const Case& c : cases) {
        windows.clear();
        layoutManager.reset();
        WriteSettings("");
        SetMonitors({c.monitor});
        MakeManager(LAYOUT_NUM_EDIT);
        ASSERT_EQ(layoutManager->GetLayouts().size(), 7u);
        frame = AddWindow(0x1, RECT{0, 0, 640, 480}, "MainFrame");
        AddWindow(0x1000, RECT{0, 0, 10, 10}, "MDIClient");
        video = AddWindow(0x2, RECT{0, 0, 10, 10}, "Graphics");
        layoutManager->ApplyLayoutState(
            {layoutManager->GetActiveWindows(), LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
        EXPECT_EQ(RectText(WindowRectOf(frame)), c.frame);
        const RECT v = WindowRectOf(video);
        EXPECT_EQ(v.right, c.monitor.right) << "the video monitor at the right edge";
        EXPECT_NEAR(double(v.right - v.left) / (v.bottom - v.top), 4.0 / 3.0, 0.01);
    }
}

} // namespace

namespace {

// A main frame that counts its paints.
class PaintCountingWnd : public TestLayoutWnd {
public:
    int paints = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT)
            ++paints;
        return TestLayoutWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(LayoutCalculationTest, AScreenSwitchPaintsTheLockedMainFrameOnce) {
    MakeManager(LAYOUT_NUM_IMPORT);
    auto* counting = AddWindow<PaintCountingWnd>(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    AddWindow(0x80, RECT{0, 0, 70, 70}, "Import");
    AddWindow(0x2, RECT{0, 0, 50, 50}, "Graphics");
    layoutManager->ApplyLayoutState({0x81, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    ::UpdateWindow(counting->GetSafeHwnd());
    counting->paints = 0;
    layoutManager->SetActiveLayoutNumber(LAYOUT_NUM_EDIT);
    ::UpdateWindow(counting->GetSafeHwnd());
    EXPECT_EQ(counting->paints, 1);
}

TEST_F(LayoutCalculationTest, SecondMonitorDefaultsAndAMonitorGoneSinceTheLastRun) {
    std::string surface = kSurface;
    surface += "[LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_EXPLORER]\ndefaultPosition=100, 100, 420, 340\n"
               "flags=LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR\n";
    surface.replace(
        surface.find(
            "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO\noptions=LAYOUT_OPT_FREE"),
        std::strlen("flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO\n"),
        "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|LAYOUT_WINDOW_VISIBLE_EXPLORER\n");
    WriteSurface(surface);
    SetMonitors({RECT{0, 0, 1280, 1024}, RECT{1280, 0, 2304, 768}});
    MakeManager(LAYOUT_NUM_EDIT);
    frame = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    explorer = AddWindow(0x4, RECT{0, 0, 10, 10}, "Explorer");
    CLayout* free = Layout("EditFree");
    RECT r{};
    ASSERT_TRUE(free->GetDefaultRect(0x4, &r, 0));
    EXPECT_EQ(RectText(r), "1380,100,1700,340") << "moved onto the second monitor";
    SetMonitors({RECT{0, 0, 1280, 1024}});
    ASSERT_TRUE(free->GetDefaultRect(0x4, &r, 0));
    EXPECT_EQ(RectText(r), "100,100,420,340") << "one monitor: it stays";

    // A window remembered on the monitor that is gone is centred on the primary screen.
    CLayoutWnd* w = LayoutWndFromCWnd(explorer);
    const RECT gone{1380, 100, 1700, 340};
    ASSERT_TRUE(w->MoveToRect(&gone));
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(RectText(WindowRectOf(explorer)),
              RectText(RECT{(cx - 320) / 2, (cy - 240) / 2, (cx - 320) / 2 + 320, (cy - 240) / 2 + 240}));
    // An empty rectangle or the one the window has already moves nothing.
    const RECT now = WindowRectOf(explorer);
    const RECT empty{5, 5, 5, 5};
    EXPECT_FALSE(w->MoveToRect(&empty));
    EXPECT_FALSE(w->MoveToRect(&now));
}

} // namespace

namespace {

// A window that destroys another registered window while a layout is applied.
class DestroyingWnd : public TestLayoutWnd {
public:
    CWnd* victim = nullptr;
    void OnBeforeLayoutApply(DWORD, BOOL) override {
        if (victim && victim->GetSafeHwnd())
            victim->DestroyWindow();
    }
};

TEST_F(LayoutCalculationTest, BadInputLosesNothing) {
    // "count" beyond the keys, a name over 259 characters and an empty name are skipped.
    WriteSettings("[LAYOUT]\ncount=9\n0=" + std::string(300, 'x') + "\n1=\n");
    MakeManager(LAYOUT_NUM_EDIT);
    EXPECT_EQ(layoutManager->GetLayouts().size(), 4u);

    // A window destroyed in the middle of an application is left out of the rest of it.
    auto* destroyer = AddWindow<DestroyingWnd>(0x1, RECT{0, 0, 800, 600}, "MainFrame");
    video = AddWindow(0x2, RECT{0, 0, 50, 50}, "Graphics");
    destroyer->victim = video;
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    EXPECT_EQ(layoutManager->FindWindow(0x2), nullptr);
    EXPECT_EQ(RectText(WindowRectOf(destroyer)), "40,30,840,630");

    // A settings file that cannot be written: the save fails and the old file stays.
    layoutManager.reset();
    WriteSettings("[Keep]\nx=1\n");
    MakeManager(LAYOUT_NUM_EDIT);
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_read);
    CLayout* edit = Layout("Edit");
    ASSERT_NE(edit, nullptr);
    if (::access(SettingsPath().c_str(), W_OK) != 0) { // not when the tests run as root
        EXPECT_FALSE(edit->Save());
        EXPECT_EQ(ReadSettings(), "[Keep]\nx=1\n");
    }
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_all);
}

} // namespace

namespace {

// The trial calculation of the active layout takes the rectangle stored for a window as it is
// and says whether the layout can hold it: a video window below its minimum size (200 x 150)
// makes an embedded layout that may turn free answer outcome 2. Nothing is moved or stored.
TEST_F(LayoutCalculationTest, TheTrialCalculationTellsWhetherAStoredRectangleFits) {
    EXPECT_EQ(CheckLayout(nullptr, LAYOUT_CALC_ALLOW_FREE, nullptr, 0), 0u) << "no manager";
    std::string surface = kSurface;
    const std::string embedded = "options=LAYOUT_OPT_EMBEDDED\ndefaultFocus";
    surface.replace(surface.find(embedded), embedded.size(),
                    "options=LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES|LAYOUT_OPT_FORCE_FREE\ndefaultFocus");
    WriteSurface(surface);
    MakeEditScreen();
    SetScreenLayoutManager(layoutManager.get());
    struct Unset {
        ~Unset() { SetScreenLayoutManager(nullptr); }
    } unset;
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    CLayout* edit = layoutManager->GetActiveLayout();
    ASSERT_NE(edit, nullptr);
    RECT placed{};
    ::GetWindowRect(video->GetSafeHwnd(), &placed);
    struct Case {
        RECT stored;
        DWORD flags;
        int outcome;
    } cases[] = {
        {RECT{0, 0, 384, 288}, LAYOUT_CALC_ALLOW_FREE | LAYOUT_CALC_NOT_MAINFRAME, 1},
        {RECT{0, 0, 160, 120}, LAYOUT_CALC_ALLOW_FREE | LAYOUT_CALC_NOT_MAINFRAME, 2},
        {RECT{0, 0, 199, 300}, LAYOUT_CALC_ALLOW_FREE | LAYOUT_CALC_NOT_MAINFRAME, 2},
        // Without leave to turn free the layout repairs the size itself.
        {RECT{0, 0, 160, 120}, LAYOUT_CALC_NOT_MAINFRAME, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RectText(c.stored));
        edit->SetWindowRect(0x2, c.stored, 0);
        tLayoutRectMap rects;
        EXPECT_EQ(LayoutTrialOutcome(CheckLayout(&rects, c.flags, nullptr, 0)), c.outcome);
        EXPECT_EQ(rects.count(0x1), 0u) << "the main frame is left out";
        RECT kept{};
        ASSERT_TRUE(edit->GetWindowRect(0x2, &kept, 0));
        EXPECT_EQ(RectText(kept), RectText(c.stored));
        RECT now{};
        ::GetWindowRect(video->GetSafeHwnd(), &now);
        EXPECT_EQ(RectText(now), RectText(placed)) << "a trial moves no window";
    }
}

// A layout window shown while the active layout does not hold it is refused before its class
// and its layout part see the message; one the layout holds, and one without id, are not.
TEST_F(LayoutCalculationTest, ShowingAWindowTheActiveLayoutDoesNotHoldIsRefused) {
    class CountingWnd : public TestLayoutWnd {
    public:
        void OnShowWindowAfter(WPARAM show, LPARAM) override { shown += show ? 1 : 0; }
        int shown = 0;
    };
    MakeEditScreen();
    layoutManager->ApplyLayoutState({0x3, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    struct Case {
        tLayoutWndID id;
        int shown;
    } cases[] = {{0x4000, 0}, {0x2, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* w = AddWindow<CountingWnd>(c.id ? c.id : 0x8000, RECT{0, 0, 40, 40}, "counted", WS_POPUP);
        w->m_id = c.id;
        w->SendMessage(WM_SHOWWINDOW, TRUE, 0);
        EXPECT_EQ(w->shown, c.shown);
        w->SendMessage(WM_SHOWWINDOW, FALSE, 0);
        EXPECT_EQ(w->shown, c.shown) << "hiding is never refused nor counted";
    }
}

TEST_F(LayoutCalculationTest, ToggleWindowsKeepsToTheAllowedSetAndMayForceTheFreeTwin) {
    std::string surface = kSurface;
    surface.replace(surface.find("flags=LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT\n"),
                    std::strlen("flags=LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT\n"),
                    "flags=LAYOUT_WND_FLAG_INVISIBLE_FORCE_FREE_LAYOUT\n");
    WriteSurface(surface);
    MakeEditScreen();
    layoutManager->ApplyLayoutState({0x7, LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
    struct Case {
        uint32_t ids;
        const char* layout;
        uint32_t windows;
    } cases[] = {
        {0x8000, "Edit", 0x7},  // the bin is not allowed: turning it on does nothing
        {0x4, "Edit", 0x3},     // the explorer off
        {0x4, "Edit", 0x7},     // and on again
        {0x2, "EditFree", 0x1}, // the video monitor off: its rule forces the free twin
    };
    for (const Case& c : cases) {
        layoutManager->ToggleWindows(c.ids);
        EXPECT_STREQ(layoutManager->GetActiveLayout()->GetName(), c.layout) << c.ids;
        EXPECT_EQ(layoutManager->GetActiveWindows(), c.windows) << c.ids;
    }
    EXPECT_FALSE(::IsWindowVisible(video->GetSafeHwnd()));
}

} // namespace

// The placing order a layout keeps between passes follows every change it is drawn from: each
// change, made after a first pass, gives the order a fresh calculation gives.
TEST_F(LayoutCalculationTest, KeptPlacingOrderFollowsWindowsRecordsGraphAndParents) {
    struct Case {
        const char* change;
        const char* order; // window ids in placing order
    };
    const Case cases[] = {
        {"none", "1 2"},    {"parent", "2 1"}, // the main frame made a child of the video monitor
        {"rules", "2 1"},                      // the video monitor's record given a rule
        {"graph", "2 1"},                      // the main frame entered below the video monitor
        {"windows", "2 1"},                    // the main frame registered again, after the video monitor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MakeManager(LAYOUT_NUM_EDIT);
        auto* main = AddWindow(0x1, RECT{0, 0, 800, 600}, "MainFrame");
        auto* monitor = AddWindow(0x2, RECT{0, 0, 50, 50}, "Graphics");
        CLayout* free = Layout("EditFree"); // two records without rules or graph links
        ASSERT_NE(free, nullptr);
        auto order = [&] {
            CEmbeddedLayoutCalculator calculator(free);
            std::vector<_tLayoutWindowInfo> infos;
            calculator.SortWindowInfos(infos);
            std::string text;
            for (const _tLayoutWindowInfo& info : infos)
                text += (text.empty() ? "" : " ") + std::to_string(info.windowId);
            return text;
        };
        ASSERT_EQ(order(), "1 2");
        const std::string change = c.change;
        if (change == "parent") {
            const HWND h = main->GetSafeHwnd();
            ::SetWindowLongA(h, GWL_STYLE, LONG((::GetWindowLongA(h, GWL_STYLE) & ~WS_POPUP) | WS_CHILD));
            ::SetParent(h, monitor->GetSafeHwnd());
        } else if (change == "rules") {
            _tLayoutWindowInfo info;
            ASSERT_TRUE(free->GetWindowInfo(0x2, &info));
            info.ruleCount = 1;
            free->SetWindowInfo(0x2, info);
        } else if (change == "graph") {
            auto& graph = free->GetGraph();
            ASSERT_TRUE(graph.Link(graph.NodeOf(0x2), graph.NodeOf(0x1)));
        } else if (change == "windows") {
            main->UnregisterLayoutWindow();
            main->RegisterLayoutWindow("MainFrame", 0x1, layoutManager.get(), TRUE);
        }
        EXPECT_EQ(order(), c.order);
        free->GetPlacingOrder().valid = false;
        EXPECT_EQ(order(), c.order) << "a fresh calculation";
        windows.clear();
    }
}

namespace {

// The skin's screens with the main frame's MDI client, a movie's frame and the screens' panels,
// the video monitor there or not: the client fills the frame below its top strip, the panels and
// the movie follow the client's sides and bottom, and a rule whose window is absent is passed
// over (without the monitor the follower keeps the top of the skin's default place, 300; the
// selector without the explorer stays where it is).
TEST_F(LayoutCalculationTest, TheSkinsScreensPlaceTheClientTheMovieAndThePanelsWithoutAbsentWindows) {
    WriteSurface(testsupport::ReadFileText(MOVANTO_SOURCE_DIR "/resources/Bitmaps/default/surface.ini"));
    const RECT panel{10, 350, 200, 400}, selector{50, 80, 200, 242};
    struct Case {
        tLayoutNumber screen;
        bool video;
    } cases[] = {{LAYOUT_NUM_IMPORT, false}, {LAYOUT_NUM_IMPORT, true}, {LAYOUT_NUM_EDIT, false}, {LAYOUT_NUM_EDIT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen << (c.video ? " with" : " without") << " video");
        windows.clear();
        layoutManager.reset();
        WriteSettings("");
        MakeManager(c.screen);
        frame = AddWindow(0x1, RECT{0, 0, 640, 480}, "MainFrame");
        CWnd* client = AddWindow(0x1000, RECT{0, 0, 10, 10}, "MDIClient");
        CWnd* movie = AddWindow(0x8, RECT{panel.left, panel.top - 20, panel.right, panel.bottom}, "Arranger");
        CWnd* import = AddWindow(0x80, panel, "Import");
        CWnd* vip = AddWindow(0x100, selector, "VipSelector");
        video = c.video ? AddWindow(0x2, RECT{0, 0, 320, 240}, "Graphics") : nullptr;
        layoutManager->ApplyLayoutState(
            {layoutManager->GetActiveWindows(), LAYOUT_OPT_EMBEDDED, LAYOUT_APPLY_FORCE, 0, 0});
        const RECT f = WindowRectOf(frame), m = WindowRectOf(client);
        EXPECT_EQ(RectText(m), RectText(RECT{f.left, f.top + 24, f.right, f.bottom})) << "the client below the strip";
        const bool importScreen = c.screen == LAYOUT_NUM_IMPORT;
        CWnd* follower = importScreen ? import : movie;
        int top = 300;
        if (c.video) {
            const RECT v = WindowRectOf(video);
            EXPECT_EQ(v.right, m.right);
            EXPECT_EQ(v.top, m.top) << "the monitor in the client's top right corner";
            top = v.bottom + 4;
        }
        // On the editing screen the selector ends the bottom row beside the movie, as wide as the
        // skin's place for it.
        const LONG width = 240;
        const LONG right = importScreen ? m.right : m.right - width - 4;
        EXPECT_EQ(RectText(WindowRectOf(follower)), RectText(RECT{m.left, top, right, m.bottom}));
        EXPECT_EQ(::IsWindowVisible(movie->m_hWnd) != FALSE, !importScreen) << "the import screen hides the movie";
        EXPECT_EQ(::IsWindowVisible(import->m_hWnd) != FALSE, importScreen);
        if (!importScreen)
            EXPECT_EQ(RectText(WindowRectOf(vip)), RectText(RECT{m.right - width, top, m.right, m.bottom}));
    }
}

} // namespace
