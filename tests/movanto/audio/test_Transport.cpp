/*
 * Drives the transport layer through its public calls: shuttle speeds, modes and winding, the
 * preview state machine with its trace lines, the in/out cache, the replace target, slider
 * positions and menus. Much of that state is global, so tests put it back themselves. Preview
 * tests do it through TraceFixture, which also collects the trace. Tests that need a real project
 * start SampleBase, build the project in a temporary folder, and then let go of whatever points at
 * the project before they delete it and free SampleBase last.
 */
#include "audio/samples/PlaybackState.h"
#include "audio/Playback.h"
#include "audio/TransportCommands.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "core/AppServices.h"
#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "model/AddFileToArrangement.h"
#include "model/ProjektConstruction.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <windows.h>
#include <win32/menutemplate.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Global because Collect is a plain function and has no other place to put its lines. TraceFixture
// empties it, as it would otherwise carry lines from one test into the next.
std::vector<std::string> g_lines;
void Collect(const char* line) {
    g_lines.emplace_back(line);
}

// The sink, the neighbours and both file names outlive a test, so they are reset on both sides:
// before, against what an earlier test left, and after, so that no later code calls a hook a test
// installed. Preview tests can therefore rely on starting from PREVIEW_STATE_NONE with an empty
// trace.
struct TraceFixture : ::testing::Test {
    void SetUp() override {
        g_lines.clear();
        SetPreviewTraceSink(Collect);
        ResetTransportNeighbours();
        SetPendingPreviewFile(nullptr);
        SetPreviewFile(nullptr);
        InOutCacheClear();
    }
    void TearDown() override {
        SetPreviewTraceSink(nullptr);
        ResetTransportNeighbours();
        SetPendingPreviewFile(nullptr);
        SetPreviewFile(nullptr);
    }
};

// Answers message boxes with IDOK while it lives and keeps the questions for checking. The
// destructor removes whatever hook is set, so two of these must not overlap.
struct ScriptedAnswers {
    std::vector<win32::Question> asked;
    ScriptedAnswers() {
        // The hook holds this object's address. A copy would not be known to it, and the object
        // must stay where it is until the destructor has run.
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q);
            return IDOK;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(nullptr); }
};

// Lets the tests put the shuttle into a mode and an action without a project.
struct TestShuttle : CTransportShuttleButtons {
    void ForceMode(int32_t mode) { m_mode = mode; }
    void ForceProject(ProjektInfo* project) { m_project = project; }
    // Runs before the base destructor, so the base is torn down with no project and no mode,
    // whatever a test has forced.
    ~TestShuttle() override {
        m_project = nullptr;
        m_mode = SHUTTLE_MODE_NONE;
    }
};

} // namespace

TEST(TransportShuttle, QuantiserTable) {
    // The grid gets coarser as the speed grows: 0.049 lands on 0.05, 0.33 on 0.3, 1.3 on 1.25 and
    // 7.6 on 8. Halfway values move away from zero, 0.15 to 0.2 and 0.875 to 1, and negative
    // speeds mirror positive ones.
    const struct {
        double in, out;
    } cases[] = {{0.07, 0.07},   {0.33, 0.3}, {1.3, 1.25},   {3.2, 3.0},    {7.6, 8.0},
                 {-0.07, -0.07}, {0.0, 0.0},  {0.049, 0.05}, {-2.16, -2.0}, {99.0, 99.0},
                 {0.125, 0.1},   {0.15, 0.2}, {0.875, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(QuantizeShuttleSpeed(c.in), c.out, 1e-9) << c.in;
}

TEST(TransportShuttle, ShiftTables) {
    // 1.5 s of Shift gives 16; the factor runs from 2 to 30.
    EXPECT_NEAR(ShuttleShiftFactor(1500.0), 16.0, 1e-9);
    // These points lie on a straight line, 2 + 28 * 1500 / 3000 = 16, which is held at 30 from
    // 3000 ms on.
    EXPECT_DOUBLE_EQ(ShuttleShiftFactor(0.0), 2.0);
    EXPECT_DOUBLE_EQ(ShuttleShiftFactor(3000.0), 30.0);
    EXPECT_DOUBLE_EQ(ShuttleShiftFactor(60000.0), 30.0);
    // This factor counts repeat periods, not milliseconds, and does not rise evenly: by 11 over
    // the first 10 periods, but by 65 from 23 to 44. It stays at 100 from 45 on, and a negative
    // count is treated as 0.
    const struct {
        int periods, factor;
    } arrows[] = {{0, 5}, {10, 16}, {23, 30}, {44, 95}, {45, 100}, {46, 100}, {1000, 100}, {-3, 5}};
    for (const auto& a : arrows)
        EXPECT_EQ(ShuttleArrowShiftFactor(a.periods), a.factor) << a.periods;
}

TEST(TransportShuttle, SwitchModeTable) {
    // Modes 2, 4 and 8 form a family: 2 leads to 4 and 8, and both lead back. In the other cases a
    // change has to pass through 0, so 1 to 2 and 2 to 16 are refused. Asking for the mode already
    // set succeeds.
    const struct {
        int32_t from, to;
        bool allowed;
    } cases[] = {{0, 1, true},   {0, 2, true},  {0, 16, true},  {1, 0, true},   {1, 2, false},
                 {1, 16, false}, {2, 0, true},  {2, 4, true},   {2, 8, true},   {2, 1, false},
                 {2, 16, false}, {4, 1, false}, {4, 16, false}, {8, 1, false},  {4, 2, true},
                 {8, 2, true},   {16, 0, true}, {16, 1, false}, {16, 4, false}, {4, 4, true}};
    for (const auto& c : cases) {
        TestShuttle s;
        s.ForceMode(c.from);
        EXPECT_EQ(s.SwitchMode(c.from, c.to), c.allowed) << c.from << "->" << c.to;
        // A refused switch must leave the old mode in place, not drop to 0.
        EXPECT_EQ(s.GetMode(), c.allowed ? c.to : c.from);
        s.ForceMode(0);
    }
}

TEST(TransportShuttle, WindSequences) {
    for (bool fine : {false, true}) {
        TestShuttle s;
        // Mode and action are forced because there is no project here; winding then works on the
        // speed alone.
        s.ForceMode(SHUTTLE_MODE_SCRUB);
        s.SetAction(SHUTTLE_ACTION_SHUTTLE);
        s.SetSpeed(0.0);
        std::vector<double> speeds;
        for (int i = 0; i < 5; ++i) {
            s.WindForward(fine, false);
            speeds.push_back(s.GetSpeed());
        }
        // From rest the first step sets the base speed, 1 or 0.125 for fine winding, and each
        // further step doubles it.
        const std::vector<double> expected =
            fine ? std::vector<double>{0.125, 0.25, 0.5, 1, 2} : std::vector<double>{1, 2, 4, 8, 16};
        EXPECT_EQ(speeds, expected) << fine;
        // Winding forward while winding backward brakes first, then turns.
        s.SetSpeed(-4.0);
        std::vector<double> brake;
        for (int i = 0; i < 3; ++i) {
            s.WindForward(false, false);
            brake.push_back(s.GetSpeed());
        }
        // Braking halves the speed, -4 to -2 to -1, and the next step turns straight to 1 without
        // stopping at 0.
        EXPECT_EQ(brake, (std::vector<double>{-2, -1, 1}));
        s.ForceMode(0);
    }
}

TEST(TransportShuttle, KeyboardSpeedFromRegistry) {
    // The setting runs from 0, the slowest, to 31, the fastest, so the period falls from 500 to
    // 33. A missing, out-of-range or non-numeric value gives 35; "abc" must not be read as 0,
    // which would give 500.
    const struct {
        const char* value; // null: no value
        int period;
    } cases[] = {{nullptr, 35}, {"31", 33}, {"0", 500}, {"32", 35}, {"-1", 35}, {"abc", 35}};
    for (const auto& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Keyboard", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Removes what the previous case or the user's settings left, so that the null case really
        // finds no value. The result is not checked because there may be nothing to delete.
        RegDeleteValueA(key, "KeyboardSpeed");
        // The size of a REG_SZ value includes its terminating zero, hence the + 1.
        if (c.value)
            RegSetValueExA(key, "KeyboardSpeed", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                           static_cast<DWORD>(std::strlen(c.value) + 1));
        RegCloseKey(key);
        // The period is remembered after the first read, so without this reset each case would see
        // the answer of the one before.
        ResetKeyboardRepeatPeriod();
        EXPECT_EQ(GetKeyboardRepeatPeriod(), c.period) << (c.value ? c.value : "(none)");
    }
    ResetKeyboardRepeatPeriod();
}

// When the current state already belongs to the wanted class there is nothing to change, and the
// request has to end before it writes a trace line, whatever its last argument.
TEST_F(TraceFixture, SameClassRequestLogsNothing) {
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_NONE, false);
    RequestPreviewStateChange(PREVIEW_STATE_SMARTPREVIEW_RUNNING, PREVIEW_STATECLASS_RUN, true);
    EXPECT_TRUE(g_lines.empty());
}

// Nothing leads directly from none to paused. The outer request asks for a running smart preview
// through a second request, and because it logs before doing so, the lines appear in the order of
// the calls.
TEST_F(TraceFixture, PausedFromNoneLogsOuterRequestFirst) {
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_PAUSED, false);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(
        g_lines[0],
        "PREVIEW StateChangeRequest PREVIEW_STATE_NONE -> PREVIEW_STATECLASS_PAUSED (intstate=false)\n");
    EXPECT_EQ(g_lines[1], "PREVIEW StateChangeRequest PREVIEW_STATE_NONE -> "
                          "PREVIEW_STATE_SMARTPREVIEW_RUNNING (intstate=false)\n");
}

TEST_F(TraceFixture, PendingStateAndTransitionsByClass) {
    // A pending file is the pending state; a change to NONE clears it.
    SetPreviewFile("/tmp/clip.mpg");
    // The request takes the name from the preview file and puts it into the pending slot.
    // DerivePreviewState takes no argument and works out the state from such facts, so it changes
    // along with the slot.
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_PENDING, false);
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_PREVIEW_PENDING);
    EXPECT_STREQ(GetPendingPreviewFile(), "/tmp/clip.mpg");
    EXPECT_TRUE(IsPreviewActive());
    EXPECT_TRUE(IsPreviewRangeAvailable());
    RequestPreviewStateChange(PREVIEW_STATE_PREVIEW_PENDING, PREVIEW_STATECLASS_NONE, false);
    EXPECT_EQ(GetPendingPreviewFile(), nullptr);
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_NONE);
    EXPECT_FALSE(IsPreviewActive());
    const std::vector<std::string> expected = {
        "PREVIEW StateChangeRequest PREVIEW_STATE_NONE -> PREVIEW_STATECLASS_PENDING (intstate=false)\n",
        "PREVIEW StateChangeRequest PREVIEW_STATE_PREVIEW_PENDING -> PREVIEW_STATECLASS_NONE "
        "(intstate=false)\n"};
    EXPECT_EQ(g_lines, expected);
    // Values that are no known state still give printable text instead of null.
    EXPECT_STREQ(PreviewStateName(0x000002), "unknown");
    EXPECT_STREQ(PreviewStateName(0x7777), "unknown");
}

TEST_F(TraceFixture, PreviewKinds) {
    // Type 103 is decided by the file extension, in any case: .tak gives kind 0 and .avi kind 2.
    // For the other types here the number alone decides, and -1 means there is no preview for
    // them.
    const struct {
        int type;
        const char* name;
        int kind;
    } cases[] = {{103, "a.tak", 0}, {103, "a.TAK", 0}, {103, "a.avi", 2}, {51, "x", 1},   {5, "x", 0},
                 {20, "x", 0},      {0, "x", -1},      {208, "x", -1},    {999, "x", -1}, {200, "x", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPreviewKind(c.type, c.name), c.kind) << c.type << " " << c.name;
    TransportNeighbours().pluginFolderPath = [] { return "/opt/plugins/"; };
    // With the plug-in folder set, a type 5 file under it gets kind 2 instead of the 0 above, even
    // though its path is spelled in capitals.
    EXPECT_EQ(GetPreviewKind(5, "/OPT/PLUGINS/fx.avi"), 2);
    // Default parameters: kind 0 starts pending, 1 and 2 at once.
    EXPECT_EQ(GetPreviewParameter(0) & 2, 2);
    EXPECT_EQ(GetPreviewParameter(1) & 2, 0);
    EXPECT_EQ(GetPreviewParameter(2) & 2, 0);
}

TEST_F(TraceFixture, LoadPausedRefusesUnusableFiles) {
    testsupport::ScopedTempDir dir;
    const std::string empty = dir.file("empty.wav");
    std::ofstream(empty).close();
    const std::string missing = dir.file("missing.wav");
    const std::string folder = dir.str();
    // No name, an empty name, a file of zero bytes, a path that does not exist and a directory:
    // each has to be turned down before the preview file is set or a state change is requested,
    // which the empty trace confirms.
    const char* names[] = {nullptr, "", empty.c_str(), missing.c_str(), folder.c_str()};
    for (const char* name : names) {
        EXPECT_FALSE(ExecuteTransportCommand(TRANSPORT_CMD_LOAD_PAUSED, name)) << (name ? name : "(null)");
        EXPECT_EQ(GetPreviewFile(), nullptr);
    }
    EXPECT_TRUE(g_lines.empty());
    // Numbers that are no command are refused with false.
    EXPECT_FALSE(ExecuteTransportCommand(7, nullptr));
    EXPECT_FALSE(ExecuteTransportCommand(-1, nullptr));
}

TEST_F(TraceFixture, PreviewSelectedWithoutUsableFileShowsMessage) {
    testsupport::ScopedTempDir dir;
    // Static because the hook below is a lambda without captures and can reach only such storage.
    static std::string selected;
    const std::string empty = dir.file("empty.mpg");
    std::ofstream(empty).close();
    for (const std::string& path :
         std::vector<std::string>{std::string(), empty, dir.str(), dir.file("gone.mpg")}) {
        selected = path;
        TransportNeighbours().getExplorerSelectedFile = [](char* out, int size) {
            CopyStringTerminated(out, selected.c_str(), size);
        };
        // Made anew for each path, so the count of 1 shows that every failure asks exactly once.
        ScriptedAnswers answers;
        EXPECT_FALSE(ExecuteTransportCommand(TRANSPORT_CMD_PREVIEW_SELECTED, nullptr));
        ASSERT_EQ(answers.asked.size(), 1u) << path;
        EXPECT_NE(answers.asked[0].text.find("Aucun fichier lisible"), std::string::npos);
    }
}

TEST(TransportInOut, CacheKeepsOneRecordCutTo259) {
    InOutCacheClear();
    const std::string longName(300, 'a');
    const int32_t in = 100, out = 200;
    InOutCacheStore(longName.c_str(), &in, &out, nullptr);
    // e starts at -1 so that the 0 expected below proves the lookup wrote it: a value stored as
    // null for a new file reads back as 0.
    int32_t a = 0, b = 0, e = -1;
    // Any name that agrees in its first 259 characters finds it.
    EXPECT_TRUE(InOutCacheLookup((std::string(259, 'a') + "zz").c_str(), &a, &b, &e));
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(e, 0);
    // A shorter name is a different file. The comparison covers the whole cut name, so 258 letters
    // do not match the stored 259 as a prefix.
    EXPECT_FALSE(InOutCacheLookup(std::string(258, 'a').c_str(), nullptr, nullptr, nullptr));
    // Another file replaces the record; the same name (any case) keeps what is not given.
    InOutCacheStore("B.avi", &in, nullptr, nullptr);
    EXPECT_FALSE(InOutCacheLookup(longName.c_str(), nullptr, nullptr, nullptr));
    const int32_t out2 = 900;
    InOutCacheStore("b.AVI", nullptr, &out2, nullptr);
    EXPECT_TRUE(InOutCacheLookup("B.avi", &a, &b, nullptr));
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 900);
    EXPECT_FALSE(InOutCacheLookup(nullptr, &a, &b, nullptr));
    InOutCacheClear();
}

TEST(TransportCommands, SliderPositions) {
    ProjektInfo project{};
    project.pi_Size = 48000;
    // An empty range, start equal to end, stands for the whole project: 16000 of 32000 gives 24000
    // of 48000. With 100 to 300 the same value gives 200. Equal min and max yield the start
    // instead of a division by zero. Results are rounded: 1 of 3 over a range of one sample gives
    // 0, and 1.5 of 3 gives 1.
    const struct {
        double value, min, max;
        int32_t start, end, position;
    } cases[] = {{32000, 0, 32000, 0, 0, 48000},
                 {16000, 0, 32000, 0, 0, 24000},
                 {16000, 0, 32000, 100, 300, 200},
                 {5, 5, 5, 0, 0, 0},
                 {5, 5, 5, 100, 300, 100},
                 {0, 0, 32000, 500, 500, 0},
                 {1, 0, 3, 0, 1, 0},
                 {1.5, 0, 3, 0, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SliderValueToPosition(&project, c.value, c.min, c.max, c.start, c.end), c.position)
            << c.value << " " << c.min << " " << c.max;
}

namespace {
// A factory that fails. It also sets the output to null, so the caller has no stray pointer to
// release.
long NoStrategy(IAddFileToArrangement** out) {
    *out = nullptr;
    return E_FAIL;
}
} // namespace

TEST(TransportInOut, ReplaceWithoutStrategyLeavesTheTakeToTheInsertMode) {
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = 44100;
    d.pd_FileName = "Film.OVQ";
    // The description takes a bare character pointer, so the string behind it needs a name that
    // lives past NewProjekt; a temporary from dir.str() would be gone by then.
    const std::string folder = dir.str();
    d.pd_Folder = folder.c_str();
    ProjektInfo* arrangement = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(arrangement, nullptr);
    SetReplaceTarget(arrangement, 0, 0);
    SetReplaceStrategyFactory(NoStrategy);
    // False tells the caller to insert the take in another way. The target is not used up by this,
    // as GetReplaceTarget shows next.
    EXPECT_FALSE(TakePreviewToReplaceTarget("/tmp/take.avi", 0, 1000));
    ProjektInfo* kept = nullptr;
    EXPECT_TRUE(GetReplaceTarget(&kept, nullptr, nullptr));
    // Taken down in the order of dependence: the target refers to the arrangement and is cleared
    // before the project is deleted, and SampleBase goes last.
    SetReplaceStrategyFactory(nullptr);
    ClearReplaceTarget();
    EXPECT_FALSE(GetReplaceTarget(nullptr, nullptr, nullptr));
    DeleteProjekt(arrangement);
    FreeSampleBase();
}

TEST(TransportMenus, MonitorAndInsertModeMenus) {
    RegisterTransportMenus();
    const struct {
        UINT menu;
        UINT first;
        const char* text;
    } cases[] = {{910, 33396, "Définir point d'entrée\tI     "}, {5288, 34559, "Ajouter à la fin"}};
    for (const auto& c : cases) {
        HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(c.menu));
        ASSERT_TRUE(menu);
        HMENU popup = GetSubMenu(menu, 0);
        ASSERT_TRUE(popup);
        // The loop below needs the ids to be consecutive: 33396 to 33401 in the first menu and
        // 34559 to 34564 in the second.
        ASSERT_EQ(GetMenuItemCount(popup), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(GetMenuItemID(popup, i), c.first + static_cast<UINT>(i));
        char text[128] = {};
        GetMenuStringA(popup, c.first, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, c.text);
        // The popup belongs to the menu and is destroyed with it, so it gets no call of its own.
        DestroyMenu(menu);
    }
}

namespace {

// A replace strategy that records the ranges it was handed.
struct RecordingStrategy : IAddFileToArrangement {
    std::vector<AddFileRange> ranges;
    std::vector<int32_t> positions;
    // Starts at 1 for the test's own hold on the object. It lives on the stack, so Release only
    // counts and never deletes; a final count of 1 means that every reference handed out has come
    // back.
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(int32_t) GetMode() override { return ADD_MODE_REPLACE; }
    STDMETHODIMP Add(const AddArrangementList&, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP Add(const AddArrangementList&, ProjektInfo*, int32_t, int32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Add(const AddSourceRange&, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP Add(const AddFileList&, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP Add(const AddFileRange&, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP Add(const AddFileList&, ProjektInfo*, int32_t, int32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    // The one overload that accepts anything. A take sent through another one gets E_NOTIMPL and
    // leaves no range, so the test would notice.
    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo*, int32_t position, int32_t, uint32_t) override {
        ranges.push_back(file);
        positions.push_back(position);
        return S_OK;
    }
};
// Lets the factory, a plain function without context, find the strategy of the running test.
RecordingStrategy* g_strategy = nullptr;
long GiveRecordingStrategy(IAddFileToArrangement** out) {
    // The caller receives a reference of its own and has to release it, so the count goes up
    // before the pointer is handed out.
    g_strategy->AddRef();
    *out = g_strategy;
    return S_OK;
}

} // namespace

TEST(TransportInOut, ReplaceTakesAtMostTheGroupSpan) {
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = 48000;
    d.pd_FileName = "Film.OVQ";
    const std::string folder = dir.str();
    d.pd_Folder = folder.c_str();
    ProjektInfo* arrangement = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(arrangement, nullptr);
    SampleInfo* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
    ASSERT_NE(track, nullptr);
    // Two objects of group 7 over 0..4 s, then one of group 8 over 4..24 s.
    std::vector<PlayListEntry*> objects;
    // The columns are start, end and group, in samples at 48000 per second: 96000 is 2 s and
    // 1152000 is 24 s.
    const int32_t edges[][3] = {{0, 96000, 7}, {96000, 192000, 7}, {192000, 1152000, 8}};
    for (const auto& e : edges) {
        auto* o = new PlayListEntry{};
        o->ple_StartZeit = e[0];
        o->ple_EndZeit = e[1];
        o->ple_Group = e[2];
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, -1);
        objects.push_back(o);
    }
    RecordingStrategy strategy;
    g_strategy = &strategy;
    SetReplaceStrategyFactory(GiveRecordingStrategy);
    const int32_t tenSeconds = 480000;
    // 10 s into a group of 4 s: the first 4 s go in and the target is done.
    SetReplaceTarget(arrangement, 1000, 0);
    EXPECT_TRUE(TakePreviewToReplaceTarget("/tmp/take.avi", 0, tenSeconds));
    ASSERT_EQ(strategy.ranges.size(), 1u);
    EXPECT_EQ(strategy.ranges[0].startSample, 0);
    // The limit is the whole span of group 7, 192000 - 0, and not the 191000 samples that remain
    // after position 1000.
    EXPECT_EQ(strategy.ranges[0].endSample, 192000);
    EXPECT_FALSE(GetReplaceTarget(nullptr, nullptr, nullptr));
    // 10 s into a group of 20 s: all of it; the target stays and moves on by 10 s.
    SetReplaceTarget(arrangement, 200000, 0);
    EXPECT_TRUE(TakePreviewToReplaceTarget("/tmp/take.avi", 5, 5 + tenSeconds));
    ASSERT_EQ(strategy.ranges.size(), 2u);
    // Group 8 spans 1152000 - 192000 = 960000 samples, so the 480000 of the take fit and its end
    // stays at 480005.
    EXPECT_EQ(strategy.ranges[1].endSample, 5 + tenSeconds);
    int32_t position = 0;
    EXPECT_TRUE(GetReplaceTarget(nullptr, &position, nullptr));
    // 200000 + 480000 = 680000 still lies inside group 8, so a following take can continue there.
    EXPECT_EQ(position, 200000 + tenSeconds);
    // No object there: declined, so the insert mode takes it.
    SetReplaceTarget(arrangement, 5000000, 0);
    EXPECT_FALSE(TakePreviewToReplaceTarget("/tmp/take.avi", 0, 100));
    // No reference obtained from the factory is left open, neither by the two accepted takes nor
    // by the declined one.
    EXPECT_EQ(strategy.refs, 1u);
    ClearReplaceTarget();
    SetReplaceStrategyFactory(nullptr);
    // The test made these objects, so it unlinks and deletes them itself. This has to come before
    // DeleteProjekt, which would otherwise find them still in the track's list.
    for (PlayListEntry* o : objects) {
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, -1);
        delete o;
    }
    DeleteProjekt(arrangement);
    FreeSampleBase();
}

TEST(TransportShuttle, WindFromRestOnTheCurrentArrangement) {
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 48000 * 60;
    d.pd_SampleRate = 48000;
    d.pd_FileName = "Wind.OVQ";
    const std::string folder = dir.str();
    d.pd_Folder = folder.c_str();
    ProjektInfo* arrangement = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(arrangement, nullptr);
    // The shuttle is given no project here; it has to pick up the current arrangement when winding
    // starts from rest.
    SetCurrentArrangement(arrangement);
    for (bool fine : {false, true}) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        std::vector<double> speeds;
        for (int i = 0; i < 4; ++i) {
            shuttle.WindForward(fine, false);
            speeds.push_back(shuttle.GetSpeed());
            EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_SHUTTLE);
            EXPECT_EQ(shuttle.GetMode(), SHUTTLE_MODE_WIND);
        }
        const std::vector<double> expected =
            fine ? std::vector<double>{0.125, 0.25, 0.5, 1} : std::vector<double>{1, 2, 4, 8};
        EXPECT_EQ(speeds, expected);
        // Brings the shared shuttle back to rest. Without it the fine pass would go on from 8
        // instead of starting at 0.125.
        shuttle.WindStop();
        EXPECT_FALSE(shuttle.IsActive());
        EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_NONE);
        StopPlayback();
    }
    // The movie closed while the shuttle winds it: the shuttle ends with it instead of going on
    // with a freed movie.
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    shuttle.WindBackward(false, false);
    ASSERT_EQ(shuttle.GetProject(), arrangement);
    // WindStop is left out on purpose: once DeleteProjekt has returned, the shuttle must be found
    // idle and without a project all the same.
    SetCurrentArrangement(nullptr);
    StopPlayback();
    ReleaseAllPlayUnits();
    DeleteProjekt(arrangement);
    EXPECT_FALSE(shuttle.IsActive());
    EXPECT_EQ(shuttle.GetProject(), nullptr);
    EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_NONE);
    FreeSampleBase();
}

TEST(TransportShuttle, FrameStepsNeedAFrameRate) {
    ProjektInfo project{};
    project.pi_Periods = 48000;
    project.pi_Size = 480000;
    // One frame at 25 fps is 48000 / 25 = 1920 samples, so 1000 becomes 2920. A step back would
    // reach -920 and is held at 0. Five frames at 50 fps add 5 * 960. With a rate of zero or less
    // the position does not move.
    const struct {
        double fps, frames, position;
    } cases[] = {{0.0, 1.0, 1000.0},
                 {-25.0, 1.0, 1000.0},
                 {25.0, 1.0, 2920.0},
                 {25.0, -1.0, 0.0},
                 {50.0, 5.0, 5800.0}};
    for (const auto& c : cases) {
        project.pi_FrameRate = c.fps;
        TestShuttle s;
        s.ForceMode(SHUTTLE_MODE_FRAME_AUDIO);
        s.ForceProject(&project);
        s.SetSpeed(0.0);
        s.SetPosition(1000.0);
        s.StepFrames(c.frames);
        EXPECT_NEAR(s.GetCurrentPosition(), c.position, 1e-6) << c.fps << " " << c.frames;
    }
}

namespace {

// The sound pool's smart preview as far as the state machine sees it.
struct FakeSmartPreview : ISmartPreview {
    // Set to false, this makes Open decline the file, which sends the request on to the
    // audio-engine preview.
    bool accepts = true;
    bool playing = false;
    std::vector<std::string> opened;
    std::vector<bool> starts;
    bool Open(const char* fileName, ProjektInfo*, int, int) override {
        // A null name is kept as an empty string, since a std::string must not be built from null.
        opened.emplace_back(fileName ? fileName : "");
        return accepts;
    }
    void Start(bool play, bool) override {
        starts.push_back(play);
        // Feeds the call back into IsPlaying, so the state derived afterwards follows what the
        // state machine started.
        playing = play;
    }
    bool IsPlaying() override { return playing; }
    bool IsPlayingTrack() override { return false; }
    int CdTrackNumber(const char*) override { return -1; }
};
// Both are read by lambdas without captures, which cannot reach the test's locals.
FakeSmartPreview* g_smart = nullptr;
bool g_videoRunning = false;

} // namespace

TEST_F(TraceFixture, DerivedStateAndTheSmartPreview) {
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 48000;
    d.pd_SampleRate = 48000;
    d.pd_FileName = "Sound.PRV";
    const std::string folder = dir.str();
    d.pd_Folder = folder.c_str();
    ProjektInfo* preview = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(preview, nullptr);
    FakeSmartPreview smart;
    g_smart = &smart;
    TTransportNeighbours& n = TransportNeighbours();
    n.getSmartPreview = [] { return static_cast<ISmartPreview*>(g_smart); };
    n.videoPreviewRunning = [] { return g_videoRunning; };

    // Without a preview project current the smart preview does not count.
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_NONE);
    // From here the conditions pile up without being taken back, which shows their rank: the smart
    // preview wins over the running video, and a pending file wins over both.
    g_videoRunning = true;
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING);
    // The project being current is enough for the smart preview to count. As it is not playing
    // yet, the state is paused, although the video still runs.
    SetCurrentVIP(preview);
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_SMARTPREVIEW_PAUSED);
    smart.playing = true;
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_SMARTPREVIEW_RUNNING);
    SetPendingPreviewFile("/tmp/waiting.mpg");
    EXPECT_EQ(DerivePreviewState(), PREVIEW_STATE_PREVIEW_PENDING);
    SetPendingPreviewFile(nullptr);
    g_videoRunning = false;

    // PAUSED from the none class opens the file as smart preview, playing, then pauses it.
    smart.playing = false;
    SetCurrentVIP(nullptr);
    SetPreviewFile("/tmp/loop.ogg");
    // As in PausedFromNone, this leads to an inner request for the running state, and that one
    // opens and starts the file.
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_PAUSED, false);
    EXPECT_EQ(smart.opened, (std::vector<std::string>{"/tmp/loop.ogg"}));
    EXPECT_EQ(smart.starts, (std::vector<bool>{true}));
    // A declined file goes to the audio-engine preview.
    static std::vector<std::string> played;
    n.playWave = [](const char* name) { played.emplace_back(name); };
    smart.accepts = false;
    SetPreviewFile("/tmp/other.ogg");
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_RUN, false);
    EXPECT_EQ(played, (std::vector<std::string>{"/tmp/other.ogg"}));

    // The hooks reach the local smart through g_smart, so they are removed before it goes out of
    // scope. The current VIP is let go before its project is deleted.
    ResetTransportNeighbours();
    SetCurrentVIP(nullptr);
    DeleteProjekt(preview);
    FreeSampleBase();
}
