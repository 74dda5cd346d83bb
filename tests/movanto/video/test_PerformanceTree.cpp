// The engine's performance measuring tree: the built-in table, registration once per slot, frame
// accumulation, pruning that leaves the stopwatches valid, the monitor's look-ups by node id, the
// effect stopwatches and the export stamp.
#include "video/FxMeasure.h"
#include "video/PerformanceTree.h"

#include "../model/ArrangementFixture.h"
#include "core/AppServices.h"
#include "frames/TextBitmaps.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Takes a snapshot of the tree that stays usable after the walk has ended. It does not follow
// later changes, so a test calls it again after each registration or prune. The visitor returns
// true for each node so that the walk goes on to the end.
std::vector<PerfNodeInfo> Nodes() {
    std::vector<PerfNodeInfo> nodes;
    WalkPerformanceTree([&](const PerfNodeInfo& info) {
        nodes.push_back(info);
        return true;
    });
    return nodes;
}

// The tree as "depth name" lines, in walk order.
std::vector<std::string> Outline() {
    // The depth in front of the name carries the structure: "4 FrameRead" directly after "3
    // GetVideoFrame" is its child. Comparing two outlines therefore checks nesting and order as
    // well as names.
    std::vector<std::string> lines;
    for (const PerfNodeInfo& n : Nodes())
        lines.push_back(std::to_string(n.depth) + " " + n.name);
    return lines;
}

// The node of a slot as the monitor sees it (id 0 when the slot is not in the tree).
PerfNodeInfo InfoOf(PerfSlot& slot) {
    uint32_t id = 0;
    {
        // The lock covers the search and the copy of the id. It is released before GetPerfNodeInfo
        // runs, and since just the id leaves this block, no node pointer is used after the lock is
        // gone.
        CListAccess lock;
        if (const PerfMeasureNode* node = FindMeasureNode(GetPerfRootList(), slot.load()))
            id = node->pmn_Id;
    }
    PerfNodeInfo info{};
    GetPerfNodeInfo(id, &info);
    return info;
}

class PerformanceTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Window and toggle are cleared before the tree is freed, because FreePerformanceTree
        // calls the toggle while a monitor window is set. A handler left behind by another test
        // would otherwise run here.
        SetPerfMonitorWindow(nullptr);
        SetPerfMonitorToggle(nullptr);
        FreePerformanceTree();
        PruneOptionalMeasuringPoints(); // display mode back to "Dynamic Add"
    }
    // The tree, its slots and the monitor settings are shared by the whole process. They are
    // emptied here in the same order as in SetUp, so that nothing a test registered reaches the
    // next one.
    void TearDown() override {
        SetPerfMonitorWindow(nullptr);
        SetPerfMonitorToggle(nullptr);
        FreePerformanceTree();
    }
};

// Depth-first order: the parent of a line is the nearest earlier line whose depth is one less. "2
// Mix" thus goes back up to "1 DrawBMP/AVI", and "3 PaintVideo Direct" belongs to "2 PaintVideo".
const std::vector<std::string> kStartupOutline = {
    "0 One Frame",  "1 DrawBMP/AVI",  "2 PrepareGBuff",       "3 GetVideoFrame",     "4 FrameRead",
    "4 Decompress", "3 YUY2 Restore", "3 Source Deinterlace", "3 MoveZoomRot",       "3 DoSingleFX",
    "2 Mix",        "2 PaintVideo",   "3 PaintVideo Prepare", "3 PaintVideo Direct",
};

} // namespace

TEST_F(PerformanceTreeTest, TableHasItsParentsFirstAndFourteenFixedPoints) {
    const PerfMeasurePoint* table = GetPerfMeasurePointTable();
    EXPECT_STREQ(table[0].name, "One Frame");
    EXPECT_EQ(table[0].parentSlot, nullptr);
    int fixed = 0;
    std::set<const PerfSlot*> seen;
    for (int i = 0; i < PP_Count; ++i) {
        // Row i must use slot i, because the tests and the code index the table and g_perfSlots
        // with the same PP_ value.
        EXPECT_EQ(table[i].slot, &g_perfSlots[i]) << table[i].name;
        // The set holds the slots of the rows already passed. A parent found there stands earlier
        // in the table, so one pass from top to bottom can hang each point under a node that
        // exists.
        if (table[i].parentSlot)
            EXPECT_TRUE(seen.count(table[i].parentSlot)) << table[i].name << " before its parent";
        seen.insert(table[i].slot);
        // Adds 1 for a row whose low flag byte is zero. Those rows are the fixed points, which
        // pruning leaves in place.
        fixed += (table[i].flags & 0xff) == 0;
    }
    EXPECT_EQ(fixed, 14);
    // The two cache folders have points of the same names with slots of their own.
    EXPECT_EQ(table[PP_OutCacheBitmapCreate].parentSlot, &g_perfSlots[PP_OutCache]);
    EXPECT_EQ(table[PP_InCacheBitmapCreate].parentSlot, &g_perfSlots[PP_InCache]);
    EXPECT_STREQ(table[PP_InCacheBitmapCopy2Cache].name, "BitmapCopy2Cache");
    // Two rows carry this name, and the look-up by name gives the one under PP_OutCache. The one
    // under PP_InCache has to be addressed by its slot.
    EXPECT_EQ(FindPerfMeasurePoint("BitmapCreate"), &table[PP_OutCacheBitmapCreate]);
    EXPECT_EQ(FindPerfMeasurePoint("no such point"), nullptr);
}

TEST_F(PerformanceTreeTest, StartupAllAndPruneKeepTheFixedSkeleton) {
    RegisterStartupMeasuringPoints();
    EXPECT_EQ(Outline(), kStartupOutline);
    EXPECT_EQ(GetPerfDisplayMode(), PERF_DISPLAY_DYNAMIC_ADD);

    RegisterAllMeasuringPoints();
    const std::vector<PerfNodeInfo> all = Nodes();
    EXPECT_EQ(all.size(), size_t(PP_Count));
    EXPECT_EQ(GetPerfDisplayMode(), PERF_DISPLAY_ALL);
    // Table order among siblings; names cut to 20 characters.
    const std::vector<std::string> outline = Outline();
    // At startup, index 5 was "4 Decompress". With all points registered, a child of FrameRead
    // comes in between, which shows that a node's children are walked before its next sibling.
    EXPECT_EQ(outline[4], "4 FrameRead");
    EXPECT_EQ(outline[5], "5 WOXVGetFileHandle");
    EXPECT_NE(std::find(outline.begin(), outline.end(), "0 DV Realtime Transmit"), outline.end());
    // A second time adds nothing.
    RegisterAllMeasuringPoints();
    const std::vector<PerfNodeInfo> again = Nodes();
    ASSERT_EQ(again.size(), all.size());
    // Equal ids prove more than an equal count: a node that was removed and made again would have
    // a new id, so these nodes were left alone.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(again[i].id, all[i].id);

    PruneOptionalMeasuringPoints();
    EXPECT_EQ(Outline(), kStartupOutline);
    EXPECT_EQ(GetPerfDisplayMode(), PERF_DISPLAY_DYNAMIC_ADD);
    const PerfMeasurePoint* table = GetPerfMeasurePointTable();
    // Checks both directions for each row: an optional point has lost its slot's stopwatch, and a
    // fixed point still has one.
    for (int i = 0; i < PP_Count; ++i)
        EXPECT_EQ(g_perfSlots[i].load() == nullptr, (table[i].flags & 0xff) != 0) << table[i].name;
}

TEST_F(PerformanceTreeTest, FirstRegistrationOfASlotStaysAndAStrayParentMakesARoot) {
    RegisterStartupMeasuringPoints();
    // A display back-end names the table's slot first, under "PaintVideo Direct".
    StartPerformanceMeasure(g_perfSlots[PP_PaintVideoDirect].load(), &g_perfSlots[PP_WoxVideoModeColorConv],
                            "VideoMode ColorConv", 0);
    // The pointer is kept to show that registering everything later does not replace the stopwatch
    // in a slot that is already filled.
    CPerfStopwatch* first = g_perfSlots[PP_WoxVideoModeColorConv].load();
    ASSERT_NE(first, nullptr);
    RegisterAllMeasuringPoints();
    EXPECT_EQ(g_perfSlots[PP_WoxVideoModeColorConv].load(), first);
    EXPECT_STREQ(first->GetName(), "VideoMode ColorConv");
    const PerfNodeInfo node = InfoOf(g_perfSlots[PP_WoxVideoModeColorConv]);
    // One below "PaintVideo Direct", which has depth 3.
    EXPECT_EQ(node.depth, 4);
    // The table's own row for this slot is optional, since the point is missing from the startup
    // outline. The flags of the first registration win over it, as its name does.
    EXPECT_EQ(node.optional, false); // registered with flags 0
    EXPECT_EQ(node.slot, &g_perfSlots[PP_WoxVideoModeColorConv]);

    // This stopwatch has no node, so the search for a parent finds nothing and the new point
    // becomes a root with depth 0 and parent id 0.
    CPerfStopwatch stray("not in the tree");
    PerfSlot slot{nullptr};
    StartPerformanceMeasure(&stray, &slot, "Orphan", 0);
    EXPECT_EQ(InfoOf(slot).depth, 0);
    EXPECT_EQ(InfoOf(slot).parentId, 0u);
    // Null slots are refused.
    StartPerformanceMeasure(nullptr, nullptr, "nothing", 0);
}

TEST_F(PerformanceTreeTest, StartMeasureRegistersOnlyTablePointsAndOnlyWhenAsked) {
    RegisterStartupMeasuringPoints();
    PerfSlot notInTable{nullptr};
    // The order of the cases matters because they share one tree. PP_Presize is first started
    // without registration and must stay empty; the third case then registers it. The other way
    // round, the first case would find a stopwatch.
    struct Case {
        PerfSlot* slot;
        bool registerPoint;
        bool registered;
    } cases[] = {
        {&g_perfSlots[PP_Presize], false, false},
        {&notInTable, true, false},
        {&g_perfSlots[PP_Presize], true, true},
    };
    for (const Case& c : cases) {
        StartMeasure(c.slot, c.registerPoint, false);
        CPerfStopwatch* watch = c.slot->load();
        EXPECT_EQ(watch != nullptr, c.registered);
        if (watch) {
            EXPECT_TRUE(watch->IsRunning());
            // StartMeasure is given no parent. The place under PP_PrepareGBuff comes from the
            // table row that belongs to the slot.
            EXPECT_EQ(InfoOf(*c.slot).parentId, InfoOf(g_perfSlots[PP_PrepareGBuff]).id);
            StopMeasure(c.slot, false);
            EXPECT_EQ(watch->m_samples, 1);
        }
    }
    StopMeasure(&notInTable, true); // nothing to stop
}

TEST_F(PerformanceTreeTest, AFrameGivesEveryPointBelowItOneSample) {
    RegisterStartupMeasuringPoints();
    // Registered outside a running parent: its own runs are samples.
    CFxStopwatch before("BeforeTheFrame");
    { CFxMeasure m(before, 0); }
    EXPECT_EQ(before.Slot().load()->m_samples, 1);

    BeginFrameMeasure();
    // Two runs within one frame are added up, so this point ends with m_runs 2 but m_samples 1.
    for (int i = 0; i < 2; ++i) {
        StartMeasure(&g_perfSlots[PP_GetVideoFrame], false, false);
        StopMeasure(&g_perfSlots[PP_GetVideoFrame], false);
    }
    // "DoSingleFX" has to be running while the effect registers. That is how the new point joins
    // the frame already in progress, and its sample count stays 0 until EndFrameMeasure closes the
    // sum.
    StartMeasure(&g_perfSlots[PP_DoSingleFX], false, false);
    // Registered inside the running "DoSingleFX": adds to this frame's sum.
    CFxStopwatch echo("FX_ECHO");
    { CFxMeasure m(echo, 0); }
    EXPECT_EQ(echo.Slot().load(), g_perfSlots[PP_FXECHO].load());
    EXPECT_EQ(echo.Slot().load()->m_samples, 0);
    StopMeasure(&g_perfSlots[PP_DoSingleFX], false);
    EndFrameMeasure();

    struct Case {
        PerfSlot* slot;
        int64_t runs;
    } cases[] = {
        {&g_perfSlots[PP_OneFrame], 1},   {&g_perfSlots[PP_GetVideoFrame], 2}, {&g_perfSlots[PP_FXECHO], 1},
        {&g_perfSlots[PP_DoSingleFX], 1}, {&g_perfSlots[PP_Mix], 0},
    };
    // PP_Mix is in the list although nothing started it. The end of the frame gives a sample to
    // the points that did not run as well, so sample counts stay equal to the number of frames.
    for (const Case& c : cases) {
        CPerfStopwatch* w = c.slot->load();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->m_samples, 1) << w->GetName();
        EXPECT_EQ(w->m_runs, c.runs) << w->GetName();
    }
    EXPECT_EQ(g_perfSlots[PP_Mix].load()->GetMax(), 0.0); // did not run: a 0-ms sample
    EXPECT_FALSE(g_perfSlots[PP_OneFrame].load()->IsRunning());

    // Disabled: frames record nothing; a reset empties every point.
    EnableAllMeasures(false);
    BeginFrameMeasure();
    EndFrameMeasure();
    EXPECT_EQ(g_perfSlots[PP_Mix].load()->m_samples, 1);
    EXPECT_EQ(g_perfSlots[PP_OneFrame].load()->m_samples, 1);
    EnableAllMeasures(true);
    // Left running on purpose, so that the check of n.running shows that the reset also ends a
    // measurement in progress.
    StartMeasure(&g_perfSlots[PP_Mix], false, false);
    ResetAllMeasures();
    for (const PerfNodeInfo& n : Nodes()) {
        EXPECT_EQ(n.samples, 0) << n.name;
        EXPECT_FALSE(n.running) << n.name;
        EXPECT_TRUE(n.enabled) << n.name;
    }
}

TEST_F(PerformanceTreeTest, ChildAccumulationCoversTheDescendantsOnly) {
    RegisterAllMeasuringPoints();
    // The last argument opens an accumulation for the points below this one, without
    // BeginFrameMeasure. The matching StopMeasure passes true as well, to close it.
    StartMeasure(&g_perfSlots[PP_WriteVideoFrame], false, true);
    StartMeasure(&g_perfSlots[PP_WOXVWFileWrite], false, false);
    StopMeasure(&g_perfSlots[PP_WOXVWFileWrite], false);
    // The run has ended but is still held in the open sum, so it is not yet a sample.
    EXPECT_EQ(g_perfSlots[PP_WOXVWFileWrite].load()->m_samples, 0);
    StopMeasure(&g_perfSlots[PP_WriteVideoFrame], true);
    EXPECT_EQ(g_perfSlots[PP_WriteVideoFrame].load()->m_samples, 1);
    EXPECT_EQ(g_perfSlots[PP_WOXVWFileWrite].load()->m_samples, 1);
    // This point never ran. It gets its sample from the closing of the sum, while PP_OneFrame,
    // which lies outside the accumulation, stays at 0.
    EXPECT_EQ(g_perfSlots[PP_FrameStamp].load()->m_samples, 1);
    EXPECT_EQ(g_perfSlots[PP_OneFrame].load()->m_samples, 0);
}

TEST_F(PerformanceTreeTest, PrunedStopwatchesStayValidAndComeBackWithNewIds) {
    RegisterAllMeasuringPoints();
    CPerfStopwatch* echo = g_perfSlots[PP_FXECHO].load();
    const uint32_t oldId = InfoOf(g_perfSlots[PP_FXECHO]).id;
    ASSERT_NE(oldId, 0u);
    // Started through the pointer and still running when the tree is pruned. Code that read the
    // slot before the prune will call Stop on that same pointer afterwards.
    echo->Start(); // a render thread inside the step
    PruneOptionalMeasuringPoints();
    EXPECT_EQ(g_perfSlots[PP_FXECHO].load(), nullptr);
    PerfNodeInfo info{};
    EXPECT_FALSE(GetPerfNodeInfo(oldId, &info));
    EXPECT_FALSE(SetPerfNodeDisplayDepth(oldId, 2));
    EXPECT_GE(echo->Stop(), 0.0); // still its memory
    EXPECT_EQ(echo->m_samples, 1);

    // The point comes back with its stopwatch, emptied, as a new node.
    CFxStopwatch point("FX_ECHO");
    { CFxMeasure m(point, 0); }
    // The same address as before: the point takes up its earlier stopwatch again.
    EXPECT_EQ(g_perfSlots[PP_FXECHO].load(), echo);
    const PerfNodeInfo back = InfoOf(g_perfSlots[PP_FXECHO]);
    // With a new id, a monitor that still holds the old one gets a failed look-up instead of the
    // settings of another node.
    EXPECT_NE(back.id, oldId);
    // The run finished after the prune would make this 2. It is 1 because the stopwatch was
    // emptied when the point came back.
    EXPECT_EQ(back.runs, 1);
    EXPECT_EQ(back.depth, 4);
    EXPECT_EQ(back.displayDepth, -1);
    EXPECT_TRUE(SetPerfNodeDisplayDepth(back.id, 3));
    ASSERT_TRUE(GetPerfNodeInfo(back.id, &info));
    EXPECT_EQ(info.displayDepth, 3);
    EXPECT_EQ(info.parentId, InfoOf(g_perfSlots[PP_DoSingleFX]).id);
}

TEST_F(PerformanceTreeTest, EffectStopwatchesRegisterOnFirstUseUnlessTheRunFlagsSayNo) {
    RegisterStartupMeasuringPoints();
    CFxStopwatch own("MyEffect");
    { CFxMeasure m(own, 8); }
    // With run flag 8, CFxMeasure does not even register the point, so the slot stays empty.
    EXPECT_EQ(own.Slot().load(), nullptr);
    {
        // The outer object registers and starts the stopwatch. The inner one finds it running and
        // leaves it alone, so m_runs is 1 and the outer time is not cut short.
        CFxMeasure outer(own, 0);
        CFxMeasure inner(own, 0); // busy: unmeasured
    }
    ASSERT_NE(own.Slot().load(), nullptr);
    EXPECT_EQ(own.Slot().load()->m_runs, 1);
    const PerfNodeInfo info = InfoOf(own.Slot());
    EXPECT_TRUE(info.optional);
    // An effect that the table does not know is hung under "DoSingleFX".
    EXPECT_EQ(info.parentId, InfoOf(g_perfSlots[PP_DoSingleFX]).id);
    // A name of the table measures in the table's slot.
    CFxStopwatch blur("RFX_BLUR");
    EXPECT_EQ(&blur.Slot(), &g_perfSlots[PP_RFXBLUR]);
    PruneOptionalMeasuringPoints();
    // Pruning also clears slots that lie outside g_perfSlots, here the one inside the effect's own
    // stopwatch.
    EXPECT_EQ(own.Slot().load(), nullptr);
}

TEST_F(PerformanceTreeTest, TheMonitorIsToldNodeIdsAndClosedWithTheTree) {
    HWND window =
        CreateWindowExA(0, "STATIC", "monitor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetPerfMonitorWindow(window);
    RegisterStartupMeasuringPoints();
    std::vector<uint32_t> posted;
    MSG msg;
    // The filter takes just this one message, so other messages for the window do not disturb the
    // list. The id travels in lParam.
    while (PeekMessageA(&msg, window, WM_PERF_NODE_ADDED, WM_PERF_NODE_ADDED, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, 0u);
        posted.push_back(static_cast<uint32_t>(msg.lParam));
    }
    std::vector<uint32_t> walked;
    for (const PerfNodeInfo& n : Nodes())
        walked.push_back(n.id);
    // Messages arrive in order of registration. They match the walk because the startup points are
    // registered parent first and branch by branch.
    EXPECT_EQ(posted, walked);

    static HWND s_window;
    static int s_toggles;
    s_window = window;
    s_toggles = 0;
    SetPerfMonitorToggle([](HWND parent) {
        EXPECT_EQ(parent, nullptr);
        ++s_toggles;
        // The toggle clears the window as a closing monitor would. This is what keeps the second
        // FreePerformanceTree from calling it again.
        SetPerfMonitorWindow(nullptr);
    });
    FreePerformanceTree();
    EXPECT_EQ(s_toggles, 1);
    EXPECT_TRUE(Nodes().empty());
    for (int i = 0; i < PP_Count; ++i)
        EXPECT_EQ(g_perfSlots[i].load(), nullptr);
    FreePerformanceTree(); // closed already: no second toggle
    EXPECT_EQ(s_toggles, 1);
    DestroyWindow(window);
}

namespace {

std::unique_ptr<ProjektInfo> Arrangement(int32_t rate, double fps) {
    auto p = std::make_unique<ProjektInfo>();
    p->pi_Type = PI_TYPE_ARRANGEMENT;
    p->pi_Periods = rate;
    p->pi_FrameRate = fps;
    return p;
}

} // namespace

TEST(ExportStamp, FrameTimeCountsTheArrangementsFrames) {
    // At 25 fps, frame 25 is 00:00:01:00. The elapsed 1500 ms are one second and 12.5 frames, cut
    // to 12; at 30 fps the half second is exactly 15 frames. 3723040 ms are 1 h, 2 min, 3 s and 40
    // ms, which is one frame at 25 fps.
    struct Case {
        int32_t rate;
        double fps;
        int32_t frame;
        double elapsedMs, lastMs;
        const char* line;
    } cases[] = {
        {48000, 25.0, 25, 1500.0, 40.0, "000025-00:00:01:00  00:00:01:12   40.0"},
        {48000, 30.0, 30, 1500.0, 33.25, "000030-00:00:01:00  00:00:01:15   33.2"},
        {44100, 24.0, 48, 0.0, 1234.56, "000048-00:00:02:00  00:00:00:00 1234.6"},
        {48000, 25.0, 0, 3723040.0, 0.0, "000000-00:00:00:00  01:02:03:01    0.0"},
    };
    for (const Case& c : cases) {
        auto arrangement = Arrangement(c.rate, c.fps);
        char line[128];
        const int n = FormatExportStamp(arrangement.get(), c.frame, c.elapsedMs, c.lastMs, line, sizeof line);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(n, int(std::strlen(c.line)));
    }
    // The buffer starts with text in it, so the empty string afterwards shows that a null
    // arrangement clears it instead of leaving it as it was.
    char line[8] = "x";
    EXPECT_EQ(FormatExportStamp(nullptr, 1, 1.0, 1.0, line, sizeof line), 0);
    EXPECT_STREQ(line, "");
}

namespace {

// MFC keeps one application object for the process. The drawing test creates it before its first
// CWnd.
class StampApp : public CWinApp {
public:
    StampApp() : CWinApp("Movanto") {}
};

class ExportStampDrawing : public arrangementtest::ArrangementTest {};

std::vector<uint8_t> BlackFrame(LONG w, LONG h) {
    const LONG stride = 3 * w; // a multiple of 4 for the widths used
    // The header and the pixels lie in one block, pixels directly after the 40 header bytes.
    // All-zero pixels are black. For 720 x 576 the stride is 2160, giving 40 + 1244160 bytes.
    std::vector<uint8_t> block(40 + size_t(stride) * h, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    header->biSize = 40, header->biWidth = w, header->biHeight = h, header->biPlanes = 1;
    header->biBitCount = 24, header->biSizeImage = DWORD(stride * h);
    return block;
}

} // namespace

TEST_F(ExportStampDrawing, DrawsTheLineCentredAtTheTopInWhite) {
    const LONG w = 720, h = 576;
    const std::vector<uint8_t> black = BlackFrame(w, h);
    std::vector<uint8_t> stamped = black, expected = black;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(stamped.data());
    SetCurrentArrangement(nullptr);
    StampExportFrame(header, 7, 100.0, 40.0);
    EXPECT_TRUE(stamped == black); // no arrangement: nothing

    StampApp app;
    CWnd window;
    window.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
    SetMainFrameHwnd(window.GetSafeHwnd());
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    SetCurrentArrangement(arrangement);
    StampExportFrame(header, 7, 100.0, 40.0);
    char line[128];
    FormatExportStamp(arrangement, 7, 100.0, 40.0, line, sizeof line);
    // The reference image is drawn directly with the same text, so the comparison covers position,
    // height and colours byte by byte. The height argument is 576 / 28 = 20 in whole numbers.
    DrawTextToBitmap(reinterpret_cast<BITMAPINFOHEADER*>(expected.data()), -1, 0, h / 28, line,
                     RGB(255, 255, 255), RGB(0, 0, 0), 0);
    EXPECT_TRUE(stamped == expected);
    // Without this check the test would also pass if neither call had drawn anything.
    EXPECT_FALSE(stamped == black);
    FreeGlyphs();
    // The handle is withdrawn before the window is destroyed, so nothing can pick up a dead main
    // window.
    SetMainFrameHwnd(nullptr);
    window.DestroyWindow();
}
