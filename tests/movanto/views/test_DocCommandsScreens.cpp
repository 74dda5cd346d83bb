// The screen, window, recording and program commands over a real arrangement with recording
// neighbours: which neighbour each command calls, the option switches and their checks, the draw
// modes and the simple interface, the quick-export update, the movie popup menu, and the download
// page, which opens only web addresses and hands them on as one argument.
#include "views/DocCommands.h"

#include "../model/ArrangementFixture.h"
#include "DocCommandTestSupport.h"
#include "audio/samples/PlaybackState.h"
#include "model/ViewServices.h"
#include "core/ProgramOptionBits.h"
#include "views/ArrangerView.h"
#include "views/DocumentInterface.h"
#include "model/ArrangerRows.h"
#include "model/ObjectListServices.h"

#include <afxwin.h>
#include <win32/menutemplate.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// The neighbour stubs below capture nothing, so they can record only into something with static
// storage. SetUp empties this list, and a test that checks several commands empties it again
// before each one.
std::vector<std::string> g_calls;

void Note(const std::string& call) {
    g_calls.push_back(call);
}

// Built once by a lambda called on the spot and kept for the whole run, because the fixture hands
// over its address. The value-initialisation first gives a defined value to each service that is
// not assigned below.
const DocumentNeighbours kNeighbours = [] {
    DocumentNeighbours n{};
    n.explorerSelectPage = [](int32_t page) { Note("page " + std::to_string(page)); };
    // The stubs that return a bool answer true, as a neighbour that took the command would, and
    // those that receive a command id note it as it arrived.
    n.runRecordingCommand = [](ProjektInfo*, UINT id) {
        Note("recording " + std::to_string(id));
        return true;
    };
    n.runExplorerCommand = [](UINT id) {
        Note("explorer " + std::to_string(id));
        return true;
    };
    n.runProgramTool = [](ProjektInfo*, UINT id) {
        Note("tool " + std::to_string(id));
        return true;
    };
    // Only the link name is noted. The second argument is ignored, so the expected texts say
    // nothing about it.
    n.runOrDownload = [](const char* link, const char*) {
        Note(std::string("download ") + link);
        return true;
    };
    n.toggleMixer = [] { Note("mixer"); };
    // Answers no without noting the question, so a command that asks it leaves no trace in
    // g_calls.
    n.isDiscEditTabActive = [] { return false; };
    n.setMixerTrackDisplay = [](uint32_t bit) { Note("track display " + std::to_string(bit)); };
    n.redrawVideoMonitor = [] { Note("monitor"); };
    return n;
}();

using doccommandtest::RecordingUI;

std::vector<std::string> g_opened;
bool RecordOpener(const char* program, const char* address) {
    g_opened.push_back(std::string(program) + " [" + address + "]");
    return true;
}

// The neighbour services, the web opener, the answer hook and the option word are process-wide.
// SetUp brings them into a known state before each test, and TearDown takes the hooks out and
// restores the option word, so tests do not depend on their order.
class DocScreenCommandsTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // A question that reaches the hook is answered with IDCANCEL, so no test waits for a user.
        // The hook found here is kept for TearDown.
        previousHook = win32::SetAnswerHook([](const win32::Question&) { return IDCANCEL; });
        SetDocumentNeighbourServices(&kNeighbours);
        // The draw-mode table goes back to its defaults, so the mode numbers the tests look up do
        // not depend on what ran before.
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            SetDrawModeProperties(mode, DefaultDrawModeProperties(mode));
        SetWebOpener(&RecordOpener);
        g_calls.clear();
        g_opened.clear();
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        AddObject(a, 0, 1000, 5000);
        // TearDown writes this word back, so a test may switch option bits without undoing them.
        savedOptions = ProgramOptionWord;
    }
    void TearDown() override {
        ProgramOptionWord = savedOptions;
        SetDocumentNeighbourServices(nullptr);
        SetWebOpener(nullptr);
        ResetAbsentNeighbourLog();
        win32::SetAnswerHook(previousHook);
        // The reverse of SetUp: the base fixture was set up first and goes last, when this test's
        // hooks are already out.
        ArrangementTest::TearDown();
    }

    std::string Calls() const { return doccommandtest::JoinCalls(g_calls); }

    win32::AnswerHook previousHook;
    ProjektInfo* a = nullptr;
    uint32_t savedOptions = 0;
    CWnd fakeView; // stands for the view: only its address is looked at
};

// The calls text is the whole joined log expected from one command, so an extra call fails the
// case just as a missing one does.
struct CallCase {
    const char* what;
    UINT id;
    const char* calls;
};

TEST_F(DocScreenCommandsTest, CommandsReachTheirNeighbour) {
    // Some ids are translated on the way: 34525 arrives as page 16, and 34507 and 34508 arrive as
    // the display bits 4 and 2. The recording, explorer and tool rows expect the id unchanged.
    const CallCase cases[] = {
        {"audio recording", 33192, "recording 33192"},
        {"capture dialog", 33405, "recording 33405"},
        {"file preview mark-in", 33396, "recording 33396"},
        {"explorer view", 32828, "explorer 32828"},
        {"explorer command range", 52650, "explorer 52650"},
        {"effects page", 34525, "page 16"},
        {"mixer track display bit 4", 34507, "track display 4"},
        {"mixer track display bit 2", 34508, "track display 2"},
        {"diagnostics", 36786, "tool 36786"},
        {"movie-show wizard", 34178, "tool 34178"},
        {"photo design program", 33211, "download VQDDownloadLink"},
        {"sound editor", 34633, "download SonbrixDownloadLink"},
        {"burner", 36882, "download BrenvoDownloadLink"},
        {"mixer", 33169, "mixer"},
        {"monitor repaint", 34664, "monitor"},
        {"accepted without action", 33187, ""},
        {"empty range", 52100, ""},
    };
    for (const CallCase& c : cases) {
        // Emptied for each row. Otherwise the second row would be compared with the first row's
        // call as well.
        g_calls.clear();
        EXPECT_TRUE(RunDocCommand(a, c.id)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
}

TEST_F(DocScreenCommandsTest, OptionSwitchesToggleTheirBitAndTheUpdateShowsIt) {
    struct OptionCase {
        UINT id;
        // How the switch stands before the loop. 34456 follows the tooltip bit of the option word,
        // so its row reads that bit, while the other two rows expect a fixed 0 and 1.
        int checkedBefore;
    } cases[] = {{33312, 0}, {34456, (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS) ? 1 : 0}, {34544, 1}};
    // Each option is run twice and read three times. A switch that starts at 1 must read 1, 0, 1,
    // and the second run also leaves the option as it was found.
    for (const OptionCase& c : cases) {
        // Each update gets its own recorder, so a value left by an earlier update cannot pass for
        // the new one.
        RecordingUI before, after, back;
        UpdateDocCommand(a, &before, c.id);
        RunDocCommand(a, c.id);
        UpdateDocCommand(a, &after, c.id);
        RunDocCommand(a, c.id);
        UpdateDocCommand(a, &back, c.id);
        EXPECT_EQ(before.checked, c.checkedBefore) << c.id;
        EXPECT_EQ(after.checked, 1 - c.checkedBefore) << c.id;
        EXPECT_EQ(back.checked, c.checkedBefore) << c.id;
    }
    // The pending-layout request is taken once.
    TakePendingLayoutRequest();
    // With any leftover request dropped, 33104 is enabled. Running it makes a request, which
    // disables the command until the request is taken. The first take returns true and clears it,
    // so the second returns false.
    RecordingUI open, taken;
    UpdateDocCommand(a, &open, 33104);
    RunDocCommand(a, 33104);
    UpdateDocCommand(a, &taken, 33104);
    EXPECT_EQ(open.enabled, TRUE);
    EXPECT_EQ(taken.enabled, FALSE);
    EXPECT_TRUE(TakePendingLayoutRequest());
    EXPECT_FALSE(TakePendingLayoutRequest());
}

TEST_F(DocScreenCommandsTest, DrawModeChoicesSwitchAndCheckTheMode) {
    const int32_t single = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    // A negative index would mean that no mode carries the flag, and the comparisons below would
    // then prove nothing.
    ASSERT_GE(single, 0);
    RunDocCommand(a, 34735);
    EXPECT_EQ(a->pi_DrawMode, single);
    // The two buttons exclude each other, so both are read while the single-line mode is on.
    RecordingUI storyboard, arranger;
    UpdateDocCommand(a, &storyboard, 34735);
    UpdateDocCommand(a, &arranger, 34736);
    EXPECT_EQ(storyboard.checked, 1);
    EXPECT_EQ(arranger.checked, 0);
    RunDocCommand(a, 34736);
    EXPECT_EQ(a->pi_DrawMode, FirstDrawModeWith(DRAWMODE_ARRANGER));
}

TEST_F(DocScreenCommandsTest, MouseModeCommandsSetTheProgramWideModeAndCheckTheirButton) {
    // The tool word belongs to the program, not to the arrangement, and TearDown does not restore
    // it. The test therefore puts it back itself at the end.
    const uint32_t kept = GetEditToolWord();
    struct Case {
        UINT id;
        uint32_t bits;
        UINT checked; // the button that shows the mode
    } const cases[] = {
        {482, 0x402, 482},   {483, 0x2, 483},        {484, 0x4, 484},        {485, 0x4002, 485},
        {486, 0x2002, 486},  {487, 0x8002, 487},     {488, 0x40000, 488},    {489, 0x40000, 488},
        {490, 0x40000, 488}, {491, 0x40000, 488},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunDocCommand(a, c.id)) << c.id;
        EXPECT_EQ(GetEditToolWord(), c.bits) << c.id;
        // All ten buttons are read after each command, because exactly one may be checked. 488 to
        // 491 set the same word, 0x40000, so they cannot be told apart by it and 488 stands for
        // all four: after 490, button 488 reads 1 and 490 reads 0.
        for (UINT button = 482; button <= 491; ++button) {
            RecordingUI ui;
            UpdateDocCommand(a, &ui, button);
            EXPECT_EQ(ui.enabled, TRUE) << button;
            EXPECT_EQ(ui.checked, button == c.checked ? 1 : 0) << c.id << " shown by " << button;
        }
    }
    // The smart mode does not show where the track layout forbids moves between tracks.
    RunDocCommand(a, 482);
    // Only the layout kind changes between the command and this update, so the missing check comes
    // from the layout.
    SetTrackLayoutKind(a, 2);
    RecordingUI smart;
    UpdateDocCommand(a, &smart, 482);
    EXPECT_EQ(smart.checked, 0);
    SetTrackLayoutKind(a, 0);
    SetEditToolWord(kept);
}

TEST_F(DocScreenCommandsTest, TheZoomLevelButtonOffersItsMenuOnlyWithAWindow) {
    std::vector<std::string> offered;
    // Plays the user at the menu: it keeps the offered texts and answers 0. It refers to the local
    // list, so it must be taken out before that list goes out of scope.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        return 0;
    });
    // Without the arranger window nothing opens.
    EXPECT_TRUE(RunDocCommand(a, 1015));
    EXPECT_TRUE(offered.empty());
    // The views are registered before the window is made and unregistered only after it is
    // destroyed. The layout kept for the arrangement is dropped after that.
    views::RegisterArrangerViews();
    HWND window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 400, 200});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(RunDocCommand(a, 1015));
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], "Zoom 1 s");
    RecordingUI ui;
    UpdateDocCommand(a, &ui, 1015);
    EXPECT_EQ(ui.enabled, TRUE);
    DestroyWindow(window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    win32::SetAnswerHook(previous);
}

TEST_F(DocScreenCommandsTest, TheSimpleInterfaceMovesShownMoviesIntoTheStoryboardAndBack) {
    // This movie has no view, while the fixture's movie gets one by hand below. The switch may
    // touch only movies with a view, so this one must keep its mode.
    ProjektInfo* hidden = NewArrangement(1);
    const int32_t hiddenMode = hidden->pi_DrawMode;
    a->pi_View = &fakeView;
    // The command toggles, so the bit is cleared first to make the first run switch the simple
    // interface on.
    ProgramOptionWord &= ~PROGRAM_OPTION_SIMPLE_INTERFACE;
    RunDocCommand(a, 33475);
    EXPECT_TRUE(IsSimpleInterface());
    EXPECT_EQ(a->pi_DrawMode, FirstDrawModeWith(DRAWMODE_SINGLE_LINE));
    EXPECT_EQ(hidden->pi_DrawMode, hiddenMode);
    RunDocCommand(a, 33475);
    EXPECT_FALSE(IsSimpleInterface());
    // Switching off takes a movie that stands in the storyboard to mode 0.
    EXPECT_EQ(a->pi_DrawMode, 0);
    // Cleared before TearDown, so the base fixture does not meet a movie that points to a view
    // without a window.
    a->pi_View = nullptr;
}

TEST_F(DocScreenCommandsTest, QuickExportItemsStandForTheExportIdBelowThem) {
    RecordingUI ui;
    // The update function takes no id argument and reads m_nID, which must therefore be set before
    // the call.
    ui.m_nID = 35330;
    UpdateQuickExportCommand(&ui);
    EXPECT_EQ(ui.enabled, TRUE);
    RecordingUI outside;
    outside.m_nID = 35404;
    UpdateQuickExportCommand(&outside);
    EXPECT_EQ(outside.enabled, FALSE);
    RecordingUI batch;
    EXPECT_EQ(UpdateBatchCommand(&batch), 0);
    EXPECT_EQ(batch.enabled, FALSE);
}

TEST_F(DocScreenCommandsTest, TheMovieMenuListsTheShownMovies) {
    win32::MenuTemplate movieMenu;
    movieMenu.items.push_back({"Film", 0, 0, {{"Films", ID_MOVIE_LIST_PLACEHOLDER, 0, {}}, {"Nouveau", 33114, 0, {}}}});
    win32::RegisterMenuTemplate(IDR_MENU_MOVIE, movieMenu);
    // Created between the other two on purpose: list ids count all movies, shown or not. The
    // fixture's movie is FIRST + 0, this one would be FIRST + 1 but gets no item, and the next is
    // FIRST + 2.
    ProjektInfo* hidden = NewArrangement(1);
    ProjektInfo* shown = NewArrangement(1);
    a->pi_View = &fakeView;
    shown->pi_View = &fakeView;
    HMENU menu = BuildDocPopupMenu(IDR_MENU_MOVIE);
    ASSERT_NE(menu, nullptr);
    // GetMenuState returns -1 for an id the menu does not have, so EXPECT_EQ here means absent and
    // EXPECT_NE below means present.
    EXPECT_EQ(::GetMenuState(menu, ID_MOVIE_LIST_PLACEHOLDER, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(::GetMenuState(menu, ID_MOVIE_LIST_FIRST, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuState(menu, ID_MOVIE_LIST_FIRST + 1, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(::GetMenuState(menu, ID_MOVIE_LIST_FIRST + 2, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Two movies and the entry 33114 make three. The placeholder is replaced, and the count is
    // that of the popup itself, not of a bar holding "Film".
    EXPECT_EQ(::GetMenuItemCount(menu), 3);
    ::DestroyMenu(menu);
    win32::UnregisterMenuTemplate(IDR_MENU_MOVIE);
    // A missing menu shows nothing.
    EXPECT_EQ(BuildDocPopupMenu(4711), nullptr);
    a->pi_View = shown->pi_View = nullptr;
    (void)hidden;
}

struct AddressCase {
    const char* address;
    bool opened;
};

TEST_F(DocScreenCommandsTest, OnlyWebAddressesAreOpenedAndAsOneArgument) {
    // The scheme counts only in lower case and at the very start, and something must follow it.
    // Spaces and line breaks are refused anywhere, and '|' in the host part is too, while '&',
    // "$(" and ';' in a query pass.
    const AddressCase cases[] = {
        {"https://www.example.org/download?lang=fr", true},
        {"http://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://x; rm -rf ~", false},
        {"https://example.org/a?b=1&c=$(x);d", true},
        {"http://x|y", false},
        {"http://exa mple.org", false},
        {" https://example.org", false},
        {"https://", false},
        {"HTTPS://example.org", false},
        {"", false},
        {"ftp://example.org", false},
        {"https://example.org/\n--help", false},
    };
    for (const AddressCase& c : cases) {
        // Emptied for each row, so a refused address is shown to have reached no opener, not
        // merely to have returned false.
        g_opened.clear();
        EXPECT_EQ(OpenWebAddress(c.address), c.opened) << c.address;
        if (c.opened) {
            ASSERT_EQ(g_opened.size(), 1u) << c.address;
            EXPECT_EQ(g_opened[0], std::string("xdg-open [") + c.address + "]");
        } else {
            EXPECT_TRUE(g_opened.empty()) << c.address;
        }
    }
    EXPECT_FALSE(OpenWebAddress(nullptr));
    // The command reads the setting; without one the program's own page opens.
    g_opened.clear();
    RunDocCommand(a, 35219);
    ASSERT_EQ(g_opened.size(), 1u);
    // Only the beginning is compared: rfind with position 0 can match nowhere else, and returns 0
    // when it does.
    EXPECT_EQ(g_opened[0].rfind("xdg-open [https://", 0), 0u);
}

TEST_F(DocScreenCommandsTest, TheDesktopOpenerGetsTheAddressAsItsOnlyArgument) {
    // A stand-in opener on PATH writes its argument count and arguments, one per line.
    testsupport::ScopedTempDir bin;
    const std::string out = bin.file("args");
    {
        // The inner block closes the stream, so the whole script is written before it is made
        // executable and started.
        std::ofstream script(bin.file("xdg-open"));
        // The script writes to a .tmp name and then renames it. Once the final name exists the
        // content is complete, so the wait below cannot read half a file.
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << out << ".tmp'\n"
               << "mv '" << out << ".tmp' '" << out << "'\n";
    }
    ::chmod(bin.file("xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may not survive the setenv that follows.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.str() + ":" + saved).c_str(), 1);
    // Takes RecordOpener out, so the program's own opener runs and finds the script, whose folder
    // stands first on PATH.
    SetWebOpener(nullptr);
    // A shell would end the command at ';' and '&' and run "$(...)".
    const char* address = "https://example.org/a?b=1&c=$(id);d";
    // The changed PATH is needed only during this call, so it is put back before the assertion
    // that could end the test early.
    const bool started = OpenWebAddress(address);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    // The script is a process of its own and may finish after the call has returned. The wait ends
    // after 100 rounds of 50 ms, about 5 seconds; if no file has come by then, both strings stay
    // empty and the checks fail.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address);
}

} // namespace
