// The binding of the disc-maker component, driven against the component the build makes, placed
// in (or left out of) a component folder of the test's own.
#include "TestSupport.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "disc/DiscCommands.h"
#include "disc/DiscFillLevel.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMakerEdit.h"
#include "disc/DiscProject.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"

#include "FakeEncoderModule.h"
#include "project/MovieDiscLink.h"
#include "dialogs/DiscHostServices.h"

#include <win32/dialog.h>
#include "model/NewProjects.h"
#include "shell/IdleGate.h"
#include "shell/MainFrameCommands.h"

#include "win32/messagebox.h"

#include "model/records/RealTimeEffectBlocks.h"
#include "SOLEN/QV_PeakMeterCtrl.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;

class DiscMakerBinding : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", folder.str().c_str(), 1);
        setenv("MOVANTO_DISCWRIGHT_LOG", folder.file("calls.log").c_str(), 1);
        ResetDiscProjectInfo();
        ResetDiscTypes();
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        win32::SetAnswerHook({});
        unsetenv("MOVANTO_COMPONENT_DIR");
        unsetenv("MOVANTO_DISCWRIGHT_LOG");
        unsetenv("MOVANTO_DISCWRIGHT_VERSION");
        unsetenv("MOVANTO_DISCWRIGHT_INIT_RESULT");
        ResetDiscProjectInfo();
        ResetDiscTypes();
    }
    void PlaceComponent() { std::filesystem::create_symlink(DISCWRIGHT_PATH, folder.file("discwright.dll")); }
    // Names the project before the binding: the record registered as the binding's first step
    // does, so that the binding names the component's disc after it.
    static void NameProject(const char* name) {
        RegisterDiscProjectRecord();
        SetDiscProjectFileName(name);
    }
    std::string Calls() const { return ReadFileText(folder.file("calls.log")); }
    template <typename F> F Probe(const char* name) { return DiscMakerExport<F>(name); }

    ScopedTempDir folder;
    std::vector<std::string> questions;
};

TEST_F(DiscMakerBinding, WithoutTheComponentTheProgramRunsWithoutDiscAuthoring) {
    EXPECT_EQ(LoadDiscMakerComponent(nullptr), 1);
    EXPECT_FALSE(IsDiscMakerLoaded());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(EnterDiscScreen(0), 0);
    EXPECT_FALSE(IsDiscMakerWorking());
    EXPECT_EQ(UnloadDiscMakerComponent(), 0);
}

TEST_F(DiscMakerBinding, AComponentOnTheSearchPathButNotInTheFolderIsNotLoaded) {
    // Another folder holding the module (as the current directory would) is not looked in.
    ScopedTempDir elsewhere;
    std::filesystem::create_symlink(DISCWRIGHT_PATH, elsewhere.file("discwright.dll"));
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.str());
    EXPECT_EQ(LoadDiscMakerComponent(nullptr), 1);
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(IsDiscMakerLoaded());
}

TEST_F(DiscMakerBinding, VersionsBelowTheMinimumAreRefusedWithOneMessage) {
    PlaceComponent();
    struct Case {
        const char* version;
        int result;
        bool loaded;
        size_t messages;
    } cases[] = {{"0x20005", 0, false, 1}, {"0x20006", 1, true, 0}, {"0x30000", 1, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        questions.clear();
        setenv("MOVANTO_DISCWRIGHT_VERSION", c.version, 1);
        EXPECT_EQ(LoadDiscMakerComponent(nullptr), c.result);
        EXPECT_EQ(IsDiscMakerLoaded(), c.loaded);
        ASSERT_EQ(questions.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(questions[0], "Wrong version of DiscWright.dll");
        }
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
    }
}

TEST_F(DiscMakerBinding, AFailingInitIsUnloadedSilently) {
    PlaceComponent();
    setenv("MOVANTO_DISCWRIGHT_INIT_RESULT", "1", 1);
    EXPECT_EQ(LoadDiscMakerComponent(nullptr), 0);
    EXPECT_FALSE(IsDiscMakerLoaded());
    EXPECT_TRUE(questions.empty());
}

TEST_F(DiscMakerBinding, BindingCreatesTheDiscOfTheProjectAndHandsOverTheCallbacks) {
    PlaceComponent();
    NameProject("/tmp/projects/Summer holidays.dip");
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    ASSERT_TRUE(IsDiscMakerLoaded());
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // The disc project is a project record of kind 4, its effect block at the defaults; a
    // project record of another kind is no disc project.
    EXPECT_TRUE(IsDiscProjectInfo(disc));
    EXPECT_EQ(disc->pi_Type, 4);
    MasterFXParamBlock defaults{};
    InitMasterFXParamBlock(&defaults);
    EXPECT_EQ(std::memcmp(&disc->pi_MasterFX, &defaults, sizeof defaults), 0);
    ProjektInfo arrangement{};
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    EXPECT_FALSE(IsDiscProjectInfo(&arrangement));
    EXPECT_FALSE(IsDiscProjectInfo(nullptr));
    const uint32_t handle = GetDiscProjectHandle(disc);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(disc->pi_ChangeCount, 0);
    auto name = Probe<const char* (*)(uint32_t)>("DwDiscName");
    EXPECT_STREQ(name(handle), "Summer holidays");

    // What the component got is the host's table, slot by slot.
    const DiscMakerCallbackTable& table = GetDiscMakerCallbackTable();
    EXPECT_EQ(table.cbSize, sizeof(DiscMakerCallbackTable));
    auto slot = Probe<DiscCallback (*)(int32_t)>("DwCallback");
    for (int i = 1; i <= DISCWRIGHT_CALLBACK_SLOTS; ++i)
        EXPECT_EQ(slot(i), table.slots[i - 1]) << "slot " << i;
    for (int i : {2, 5, 6, 9, 10, 11, 12, 15, 16, 17, 20, 27, 33, 34, 35})
        EXPECT_NE(slot(i), nullptr) << "slot " << i;
    // Never set, and the buffered conversion without its setting.
    for (int i : {13, 14, 21, 28, 36, 38, 39, 40, 47, 48, 65, 66, 67, 68, 70, 71, 72, 73})
        EXPECT_EQ(slot(i), nullptr) << "slot " << i;
    EXPECT_NE(Calls().find("InitDMDLL options=3"), std::string::npos);
    auto tempFolder = Probe<const char* (*)()>("DwTempFolder");
    EXPECT_NE(tempFolder(), nullptr);
}

// The current disc project exists between the binding and the unbinding only; its file name is
// always the host's movie file of the project, whatever extension it was given.
TEST_F(DiscMakerBinding, TheDiscProjectIsCurrentFromTheBindingToTheUnbindingAndNamedAsAMovieFile) {
    PlaceComponent();
    struct Stage {
        const char* name;
        std::function<void()> step;
        bool current;
    };
    const Stage stages[] = {{"before the binding", [] {}, false},
                            {"bound", [] { ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1); }, true},
                            {"unbound", [] {
                                 ExitDiscMakerComponent();
                                 UnloadDiscMakerComponent();
                             },
                             false}};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        stage.step();
        DiscProjectInfo* disc = GetDiscProjectInfo();
        if (!stage.current) {
            EXPECT_EQ(disc, nullptr);
            EXPECT_FALSE(HasDiscProject());
            EXPECT_EQ(SetDiscProjectFileName("Holidays"), 0);
            EXPECT_EQ(SetDiscProjectFolder("/projects/"), 0);
            const std::string none = LoadResStringDefault(IDS_NO_DISC_PROJECT, "-- NO DISC PROJECT --");
            EXPECT_EQ(GetDiscProjectFileName(), none);
            EXPECT_EQ(GetDiscProjectFolder(), none);
            EXPECT_EQ(GetDiscProjectHandle(disc), 0u);
            continue;
        }
        ASSERT_EQ(disc, DiscProjectRecord());
        EXPECT_TRUE(IsDiscProjectInfo(disc));
        EXPECT_NE(GetDiscProjectHandle(disc), 0u);
        struct Name {
            const char* given;
            const char* kept;
        };
        for (const Name& n : {Name{"Holidays", "Holidays.MFI"}, Name{"Holidays.dip", "Holidays.MFI"},
                              Name{"Holidays.DIP", "Holidays.MFI"}, Name{"Holidays.ovq", "Holidays.MFI"},
                              Name{"Holidays.mfi", "Holidays.MFI"}, Name{"Holidays.MFI", "Holidays.MFI"},
                              Name{"/projects/Été 2026.Dip", "/projects/Été 2026.MFI"}, Name{"", ""}}) {
            EXPECT_EQ(SetDiscProjectFileName(n.given), 1) << n.given;
            EXPECT_STREQ(disc->pi_FileName, n.kept) << n.given;
        }
        EXPECT_FALSE(HasDiscProject()); // an empty name is no open project
        EXPECT_EQ(SetDiscProjectFolder("/projects/"), 1);
        SetDiscProjectFileName("Holidays");
        EXPECT_STREQ(GetDiscProjectFileName(), "Holidays.MFI");
        EXPECT_STREQ(GetDiscProjectFolder(), "/projects/");
    }
}

TEST_F(DiscMakerBinding, TheCallbacksOfTheBinding) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    auto slot = Probe<DiscCallback (*)(int32_t)>("DwCallback");
    auto stepMode = reinterpret_cast<DiscCbChapterStepMode>(slot(9));
    struct Case {
        int32_t kind, value, before, after;
    } cases[] = {{0, 0, 0, 1}, {0, 3, 1, 0}, {1, 0, 0, 2}, {1, 5, 2, 0}, {7, 0, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
        if (GetChapterStepMode() != c.before) {
            const int32_t set[3] = {12, c.before == 1 ? 0 : 1, 0};
            stepMode(set);
        }
        ASSERT_EQ(GetChapterStepMode(), c.before);
        const int32_t record[3] = {12, c.kind, c.value};
        EXPECT_EQ(stepMode(record), 0);
        EXPECT_EQ(GetChapterStepMode(), c.after);
    }
    auto errorText = reinterpret_cast<DiscCbFormatError>(slot(15));
    const char* first = errorText(-42);
    EXPECT_STREQ(first, "Error -42");
    EXPECT_STREQ(errorText(7), "Error 7");
    EXPECT_EQ(first, errorText(8)); // one buffer, overwritten
    EXPECT_EQ(reinterpret_cast<DiscCbConstant>(slot(20))(), 1);
    EXPECT_EQ(reinterpret_cast<DiscCbConstant>(slot(33))(), 0);
}

TEST_F(DiscMakerBinding, TheWorkStateBlocksTheIdleWorkAndTheTypeChoice) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    RegisterDiscHostServices();
    auto setWorking = Probe<void (*)(int32_t)>("DwSetWorking");
    setWorking(1);
    EXPECT_TRUE(IsDiscMakerWorking());
    EXPECT_FALSE(IsIdleWorkAllowed());
    EXPECT_FALSE(SelectDiscType(4));
    setWorking(0);
    EXPECT_FALSE(IsDiscMakerWorking());
    EXPECT_TRUE(IsIdleWorkAllowed());
    UnregisterDiscHostServices();
    EXPECT_TRUE(SelectDiscType(4));
    auto type = Probe<int32_t (*)(uint32_t)>("DwDiscType");
    EXPECT_EQ(type(GetDiscProjectHandle(GetDiscProjectInfo())), 4);
}

// The frame's burn-tab and advanced-mode commands reach the disc host once its services are
// registered, and nothing of it afterwards.
TEST_F(DiscMakerBinding, TheFramesBurnTabAndAdvancedModeCommandsReachTheHost) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    RegisterDiscHostServices();
    EXPECT_EQ(GetDiscEditTabWindow(), nullptr);
    EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_BURN_TAB));
    EXPECT_NE(GetDiscEditTabWindow(), nullptr);
    EXPECT_NE(Calls().find("ShowEditTab"), std::string::npos);
    // The menu item is checked while the advanced mode is on, and the component's tab is shown
    // again in that mode.
    struct CheckProbe : CCmdUI {
        int checked = -1;
        void Enable(BOOL) override {}
        void SetCheck(int check) override { checked = check; }
    };
    auto menuCheck = [] {
        CheckProbe probe;
        probe.m_nID = ID_MAINFRAME_ADVANCED;
        RouteMainFrameCommand(ID_MAINFRAME_ADVANCED, CN_UPDATE_COMMAND_UI, &probe);
        return probe.checked;
    };
    const bool before = IsAdvancedMode();
    EXPECT_EQ(menuCheck(), before ? 1 : 0);
    EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_ADVANCED));
    EXPECT_NE(IsAdvancedMode(), before);
    EXPECT_EQ(menuCheck(), before ? 0 : 1);
    EXPECT_NE(Calls().find(before ? "ShowEditTab 1 flags=0x0" : "ShowEditTab 1 flags=0x4000000"),
              std::string::npos)
        << Calls();
    EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_ADVANCED));
    EXPECT_EQ(IsAdvancedMode(), before);
    EXPECT_EQ(menuCheck(), before ? 1 : 0);
    UnregisterDiscHostServices();
    EXPECT_FALSE(HasMainFrameCommandHandler(ID_MAINFRAME_ADVANCED));
    EXPECT_EQ(menuCheck(), -1) << "without the disc host the item has no check";
    EXPECT_FALSE(HasMainFrameCommandHandler(ID_MAINFRAME_BURN_TAB));
}

// The fill-level bar left of the caption: per mille of the capacity, a level beyond the disc
// keeps the bar full, and the drawn bar is that many pixels of the bar sheet.
TEST_F(DiscMakerBinding, TheFillLevelBarShowsThePerMilleOfTheDisc) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    EXPECT_EQ(EnterDiscScreen(0), 1);
    ASSERT_NE(GetDiscEditTabWindow(), nullptr);
    EXPECT_EQ(DiscFillPerMille(2350000000ull, 4700000000ull), 500);
    EXPECT_EQ(DiscFillPerMille(9400000000ull, 4700000000ull), 2000);
    EXPECT_EQ(DiscFillPerMille(5, 0), 0);
    const struct {
        int32_t perMille;
        int length;
    } cases[] = {{500, 100}, {999, 199}, {2000, 200}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        HWND window = ShowDiscFillLevelMeter(c.perMille);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(::GetParent(window), GetDiscEditTabWindow());
        auto* meter = dynamic_cast<QV_PeakMeterCtrl*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->GetBarLength(), c.length) << c.perMille;
        ::UpdateWindow(window);
        // The bar's pixels are those of the full bar (level 1000), the rest those of the empty one.
        HDC dc = ::GetDC(window);
        std::vector<COLORREF> shown;
        for (int x = 0; x < 200; ++x)
            shown.push_back(::GetPixel(dc, x, 5));
        ::ReleaseDC(window, dc);
        ShowDiscFillLevelMeter(1000);
        ::UpdateWindow(window);
        dc = ::GetDC(window);
        const COLORREF full = ::GetPixel(dc, 0, 5);
        ::ReleaseDC(window, dc);
        ShowDiscFillLevelMeter(0);
        ::UpdateWindow(window);
        dc = ::GetDC(window);
        const COLORREF empty = ::GetPixel(dc, 0, 5);
        ::ReleaseDC(window, dc);
        ASSERT_NE(full, empty);
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(shown[size_t(x)], x < c.length ? full : empty) << c.perMille << " at " << x;
    }
    EXPECT_EQ(ShowDiscFillLevelMeter(10), ShowDiscFillLevelMeter(20)) << "one meter on the tab";
}

TEST_F(DiscMakerBinding, TheEditTabShowsTheDiscNameAndReportsMoves) {
    PlaceComponent();
    NameProject(("/tmp/" + std::string(80, 'x') + ".dip").c_str());
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    EXPECT_EQ(EnterDiscScreen(0), 1);
    ASSERT_NE(GetDiscEditTabWindow(), nullptr);
    auto name = Probe<const char* (*)(uint32_t)>("DwDiscName");
    const std::string shown = name(GetDiscProjectHandle(GetDiscProjectInfo()));
    EXPECT_EQ(shown, std::string(63, 'x'));
    EXPECT_NE(Calls().find("ShowEditTab"), std::string::npos);
    // Moving the tab reports its new corner and the difference to the component.
    HWND tab = GetDiscEditTabWindow();
    ::SetWindowPos(tab, nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::SetWindowPos(tab, nullptr, 110, 205, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    POINT corner{0, 0};
    ::ClientToScreen(tab, &corner);
    EXPECT_EQ(corner.x, 110);
    const std::string calls = Calls();
    const std::string report = "WindowMoved 110 " + std::to_string(corner.y) + " 10 5";
    EXPECT_NE(calls.find(report), std::string::npos) << calls;
    SetAdvancedMode(true);
    EXPECT_NE(Calls().find("flags=0x4000000"), std::string::npos);
    SetAdvancedMode(false);
    // The tab is the dialog of template 982; a key pressed in it is left to the component's window.
    EXPECT_NE(win32::FindDialogTemplate(MAKEINTRESOURCEA(IDD_DISCMAKER_EDIT)), nullptr);
    MSG key{tab, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(GetDiscMakerEditWindow().PreTranslateMessage(&key));
    char text[32] = {};
    ::GetWindowTextA(tab, text, sizeof text);
    EXPECT_STREQ(text, "DiscMaker");
}

// The tab inside the main frame is not moved itself when the frame moves: the frame's move is
// reported as the tab's, and the frame's own procedure still runs.
TEST_F(DiscMakerBinding, AMoveOfTheMainFrameIsReportedAsTheTabsMove) {
    PlaceComponent();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "DiscTestFrame";
    ::RegisterClassA(&wc);
    HWND frame = ::CreateWindowExA(0, "DiscTestFrame", "frame", WS_OVERLAPPEDWINDOW, 50, 60, 640, 480, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    SetMainFrameHwnd(frame);
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    ASSERT_EQ(EnterDiscScreen(0), 1);
    ASSERT_EQ(::GetParent(GetDiscEditTabWindow()), frame);
    POINT before{0, 0};
    ::ClientToScreen(GetDiscEditTabWindow(), &before);
    ::SetWindowPos(frame, nullptr, 60, 65, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    POINT after{0, 0};
    ::ClientToScreen(GetDiscEditTabWindow(), &after);
    EXPECT_EQ(after.x - before.x, 10);
    EXPECT_EQ(after.y - before.y, 5);
    const std::string report =
        "WindowMoved " + std::to_string(after.x) + " " + std::to_string(after.y) + " 10 5";
    EXPECT_NE(Calls().find(report), std::string::npos) << Calls();
    RECT r{};
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 60);
    ExitDiscMakerComponent();
    SetMainFrameHwnd(nullptr);
    ::DestroyWindow(frame);
}

TEST_F(DiscMakerBinding, ExitDeletesTheDiscAndReleasesTheComponent) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    EXPECT_EQ(EnterDiscScreen(0), 1);
    ExitDiscMakerComponent();
    EXPECT_EQ(GetDiscEditTabWindow(), nullptr);
    EXPECT_EQ(GetDiscProjectHandle(GetDiscProjectInfo()), 0u);
    const std::string calls = Calls();
    EXPECT_NE(calls.find("HideEditTab"), std::string::npos);
    EXPECT_NE(calls.find("DeleteVideoDisc"), std::string::npos);
    EXPECT_NE(calls.find("ExitDMDLL"), std::string::npos);
    EXPECT_EQ(UnloadDiscMakerComponent(), 1);
    EXPECT_EQ(UnloadDiscMakerComponent(), 0);
}

} // namespace

namespace {

// The program, started headless with its folders in a test folder, binds the component of its own
// component folder in step 8 and releases it at exit.
TEST(DiscMakerInTheProgram, StartUpBindsTheComponentAndExitReleasesIt) {
    testsupport::ScopedTempDir dir;
    for (const char* sub : {"home", "config", "data", "cache", "shared"})
        std::filesystem::create_directories(dir.file(sub));
    const std::string log = dir.file("calls.log");
    const std::string command =
        "env -u MOVANTO_COMPONENT_DIR HOME=" + dir.file("home") + " XDG_CONFIG_HOME=" + dir.file("config") +
        " XDG_DATA_HOME=" + dir.file("data") + " XDG_CACHE_HOME=" + dir.file("cache") +
        " MOVANTO_SHARED_DIR=" + dir.file("shared") + " MOVANTO_HEADLESS=1 MOVANTO_DISCWRIGHT_LOG=" + log +
        " " + MOVANTO_PROGRAM + " -nocheck";
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << out;
    const std::string calls = ReadFileText(log);
    const size_t init = calls.find("InitDMDLL options=3");
    const size_t create = calls.find("CreateVideoDisc");
    const size_t remove = calls.find("DeleteVideoDisc");
    const size_t exit = calls.find("ExitDMDLL");
    ASSERT_NE(init, std::string::npos) << calls;
    EXPECT_LT(init, create);
    EXPECT_LT(create, remove);
    EXPECT_LT(remove, exit);
}

} // namespace

namespace {

TEST_F(DiscMakerBinding, NewMoviesGoOnTheDiscOfTheBoundComponent) {
    PlaceComponent();
    NameProject("Holidays.dip");
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    RegisterDiscHostServices();
    const TNewProjectServices& services = NewProjectServices();
    char name[MAX_PATH] = {};
    ASSERT_TRUE(services.discProjectFileName && services.discProjectFileName(name, sizeof name));
    EXPECT_STREQ(name, "Holidays.MFI");
    auto arrangement = std::make_unique<ProjektInfo>();
    services.addToDiscProject(arrangement.get());
    auto movies = Probe<int32_t (*)(uint32_t)>("DwDiscMovieCount");
    EXPECT_EQ(movies(GetDiscProjectHandle(GetDiscProjectInfo())), 1);
    EXPECT_TRUE(services.hasDiscProject(arrangement.get()));
    // The project dialogs' choice of disc kind reaches the component.
    ASSERT_TRUE(SelectDiscTypeByStringId(5225));
    auto type = Probe<int32_t (*)(uint32_t)>("DwDiscType");
    EXPECT_EQ(type(GetDiscProjectHandle(GetDiscProjectInfo())), 4);
    UINT id = 0;
    EXPECT_TRUE(GetCurrentDiscKindStringId(&id, 1));
    EXPECT_EQ(id, 5225u);
    UnregisterDiscHostServices();
    EXPECT_EQ(NewProjectServices().addToDiscProject, nullptr);
}

} // namespace

namespace {

// The person's OK to the component's dialogs: the burn dialog's proposal and its notice; their
// captions are kept.
std::vector<std::string> g_dialogs;
void AnswerDialogsWithOk() {
    g_dialogs.clear();
    win32::SetAnswerHook([](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        g_dialogs.push_back(q.kind.substr(7));
        return IDOK;
    });
}

// "Graver" in the component's tab asks where the disc goes and authors it; an empty disc says so
// in the tab, the log and the notice that ends the burn.
TEST_F(DiscMakerBinding, GraverOnAnEmptyDiscReportsThatNothingIsOnIt) {
    AnswerDialogsWithOk();
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    ASSERT_EQ(EnterDiscScreen(0), 1);
    HWND tab = ::FindWindowExA(GetDiscEditTabWindow(), nullptr, "DiscWrightTab", nullptr);
    ASSERT_NE(tab, nullptr);
    HWND graver = ::FindWindowExA(tab, nullptr, "BUTTON", "Graver");
    ASSERT_NE(graver, nullptr);
    ::SendMessageA(graver, BM_CLICK, 0, 0);
    const std::string calls = Calls();
    EXPECT_NE(calls.find("Graver disc="), std::string::npos) << calls;
    EXPECT_NE(calls.find("AuthorDisc failed: le disque ne contient aucun film"), std::string::npos) << calls;
    EXPECT_FALSE(IsDiscMakerWorking());
    EXPECT_EQ(g_dialogs, (std::vector<std::string>{"Graver le disque", "Gravure impossible"}));
}

} // namespace

namespace {

TEST_F(DiscMakerBinding, TheOpenDiscProjectIsFoundByItsPathAndCanBeReplaced) {
    EXPECT_EQ(FindDiscProjectByPath("/projects/Holidays.dip"), nullptr); // nothing bound
    PlaceComponent();
    NameProject("Holidays.dip");
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    SetDiscProjectFolder("/projects/"); // the binding took the configured project folder
    EXPECT_EQ(FindDiscProjectByPath("/PROJECTS/holidays.mfi"), GetDiscProjectInfo());
    EXPECT_EQ(FindDiscProjectByPath("/projects/Holidays.dip"), nullptr); // the component's file
    EXPECT_EQ(FindDiscProjectByPath("/projects/Other.MFI"), nullptr);
    const uint32_t before = GetDiscProjectHandle(GetDiscProjectInfo());
    EXPECT_TRUE(StartNewDiscProject());
    const uint32_t after = GetDiscProjectHandle(GetDiscProjectInfo());
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before);
    auto name = Probe<const char* (*)(uint32_t)>("DwDiscName");
    EXPECT_EQ(name(before), nullptr); // the old disc is gone
    EXPECT_STRNE(GetDiscProjectFileName(), "Holidays.MFI");
}

} // namespace

namespace {

TEST_F(DiscMakerBinding, ClosingTheDiscProjectDeletesTheComponentsDisc) {
    PlaceComponent();
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    const uint32_t handle = GetDiscProjectHandle(disc);
    ASSERT_NE(handle, 0u);

    // A changed disc project and the question closed: nothing is closed.
    disc->pi_ChangeCount = 1;
    win32::SetAnswerHook([](const win32::Question& q) {
        return q.kind == "MessageBox" ? q.defaultAnswer : win32::kAnswerClosed;
    });
    EXPECT_EQ(CloseDiscProject(nullptr), 0);
    EXPECT_EQ(GetDiscProjectHandle(disc), handle);

    // Unchanged: closed without a question, the component's disc deleted.
    disc->pi_ChangeCount = 0;
    char path[MAX_PATH] = {};
    EXPECT_EQ(CloseDiscProject(path), 1);
    EXPECT_EQ(GetDiscProjectHandle(disc), 0u);
    auto name = Probe<const char* (*)(uint32_t)>("DwDiscName");
    EXPECT_EQ(name(handle), nullptr);
    // The component is there but holds no disc of the project: not closed.
    EXPECT_EQ(CloseDiscProject(nullptr), 0);
}

} // namespace

namespace {

// The program's movies on the disc are converted by the program: the component asks for each,
// bracketed by the encoding-run calls, and reports the host's answer.
TEST_F(DiscMakerBinding, GraverAsksTheHostToConvertEachMovie) {
    AnswerDialogsWithOk();
    PlaceComponent();
    auto arrangement = std::make_unique<ProjektInfo>();
    ASSERT_EQ(LoadDiscMakerComponent(arrangement.get()), 1);
    auto movies = Probe<int32_t (*)(uint32_t)>("DwDiscMovieCount");
    ASSERT_EQ(movies(GetDiscProjectHandle(GetDiscProjectInfo())), 1);
    ASSERT_EQ(EnterDiscScreen(0), 1);
    HWND tab = ::FindWindowExA(GetDiscEditTabWindow(), nullptr, "DiscWrightTab", nullptr);
    HWND graver = ::FindWindowExA(tab, nullptr, "BUTTON", "Graver");
    // Without an encoder module the run's checks refuse it before any movie.
    ::SendMessageA(graver, BM_CLICK, 0, 0);
    EXPECT_NE(Calls().find("le programme a refusé l'encodage"), std::string::npos) << Calls();
    EXPECT_FALSE(IsDiscEncodingRunning());
    // With a module: not an open arrangement of the program, refused with code 1.
    static FakeModule module(DISC_MODULE_MCMPEG);
    SetDiscModuleFactory([](uint32_t) -> IWOXVideoExport* { return &module; });
    const HRESULT applied = ApplyDiscType(0, 0, 0);
    SetDiscModuleFactory(nullptr);
    ASSERT_EQ(applied, S_OK);
    ::SendMessageA(graver, BM_CLICK, 0, 0);
    EXPECT_NE(Calls().find("le film 1 n'a pas pu être converti (code 1)"), std::string::npos) << Calls();
    EXPECT_FALSE(IsDiscEncodingRunning());
    ExitDiscMakerComponent();
}

} // namespace

namespace {

// The component counts what the movies will take beside its own data; the host reads it back.
TEST_F(DiscMakerBinding, TheMetricsCountTheMoviesOnTheDisc) {
    PlaceComponent();
    const std::string movie = folder.file("two.mp4");
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                  "-c:v libx264 -preset ultrafast '" +
                  movie + "'"),
              0);
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    TDiscMetrics empty{};
    ASSERT_EQ(GetDiscMetrics(&empty, true), S_OK);
    auto add = Probe<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    EXPECT_EQ(add(disc, folder.file("missing.mp4").c_str()), 1);
    ASSERT_EQ(add(disc, movie.c_str()), 0);
    TDiscMetrics one{};
    ASSERT_EQ(GetDiscMetrics(&one, true), S_OK);
    // Two seconds at 6 Mbit/s and 192 kbit/s with 8 percent overhead.
    EXPECT_NEAR(static_cast<double>(one.usedSize - empty.usedSize), 2.0 * 6192000 / 8 * 1.08, 50000);
    EXPECT_EQ(one.capacity, 4700000000ull);
    EXPECT_EQ(one.isDiscSizeValid, 1);
}

} // namespace

namespace {

// A component without the later exports: each call that finds none is skipped as a failed call.
TEST_F(DiscMakerBinding, MissingExportsAreSkippedAsFailedCalls) {
    std::filesystem::create_symlink(DISCWRIGHT_MINIMAL_PATH, folder.file("discwright.dll"));
    ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
    EXPECT_TRUE(IsDiscMakerLoaded());
    EXPECT_EQ(GetDiscProjectHandle(GetDiscProjectInfo()), 0u); // no CreateVideoDisc
    EXPECT_FALSE(IsDiscMakerWorking());
    EXPECT_EQ(EnterDiscScreen(0), 1);
    EXPECT_EQ(ShowDiscEditTabForMode(0, 0, 0), E_FAIL);
    EXPECT_EQ(HideDiscEditTab(), 0);
    TDiscMetrics metrics{};
    EXPECT_EQ(GetDiscMetrics(&metrics, true), E_FAIL);
    int32_t type = -1;
    EXPECT_FALSE(GetComponentDiscType(&type));
    NotifyDiscMakerWindowMoved(1, 2, 3, 4);
    ExitDiscMakerComponent();
    EXPECT_EQ(UnloadDiscMakerComponent(), 1);
    EXPECT_TRUE(questions.empty());
}

} // namespace
