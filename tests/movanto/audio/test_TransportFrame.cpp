// The transport with a main frame: the preview-state message, the timers' steps, routed commands,
// the K key, re-entry from queued commands, the broadcast and the commands by preview state.
#include "TransportTestMainFrame.h"

#include "audio/TransportBroadcast.h"
#include "audio/TransportCommands.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "core/AppServices.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These are globals because the callbacks that fill or read them are lambdas without captures.
// SetUp empties the two lists, so each test sees only its own trace lines and played files.
std::vector<std::string> g_lines;
std::vector<std::string> g_played;
int32_t g_forced = 0;

class TransportFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.Create(false));
        g_lines.clear();
        g_played.clear();
        SetPreviewTraceSink([](const char* line) { g_lines.emplace_back(line); });
        // The reset has to come before playWave is replaced, or it would undo the replacement.
        // Playing a file then only records its name.
        ResetTransportNeighbours();
        TransportNeighbours().playWave = [](const char* name) { g_played.emplace_back(name); };
        SetPreviewFile(nullptr);
        SetPendingPreviewFile(nullptr);
        SetPreviewFileStartsPending(false);
        // Creating the frame and setting the files may leave messages in the queue. They are
        // handled now and the counters zeroed afterwards, so that the tests count only what they
        // cause themselves.
        Pump();
        frame.stateMessages = frame.idleUpdates = 0;
    }
    // The query, the sink, the neighbours and the preview files outlive the fixture, so they are
    // put back here; otherwise the next test would start with a forced state or a replaced
    // neighbour.
    void TearDown() override {
        SetWindowPreviewStateQuery(nullptr);
        SetPreviewTraceSink(nullptr);
        ResetTransportNeighbours();
        SetPreviewFile(nullptr);
        SetPendingPreviewFile(nullptr);
    }
    // Handles the messages of all windows of this thread and returns once the queue is empty,
    // where a GetMessage loop would wait for more.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Makes the window's preview state read as the given value. The query reads g_forced on each
    // call, so a later Force simply replaces the value, and state change requests do not alter
    // what it reports. It stays installed until TearDown.
    static void Force(int32_t state) {
        g_forced = state;
        SetWindowPreviewStateQuery([](int32_t* s) {
            *s = g_forced;
            return true;
        });
    }
    CTransportTestMainFrame frame;
};

// A window whose command handler re-enters the state machine and chooses another file.
class CReentrant : public CWnd {
public:
    int commands = 0;

protected:
    // Runs when a queued WM_COMMAND is dispatched in the middle of another state change. The file
    // is replaced before the nested request, so the outer request finds a different preview file
    // when it continues.
    BOOL OnCommand(WPARAM, LPARAM) override {
        ++commands;
        SetPreviewFile("/tmp/other-file.wav");
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_NONE, true);
        return TRUE;
    }
};

} // namespace

TEST_F(TransportFrameTest, StateMessageCopiesAreDroppedForOneIdleUpdate) {
    for (int i = 0; i < 4; ++i)
        PostMessageA(frame.m_hWnd, WM_PREVIEW_STATE_CHANGED, 0, 0);
    // A change request posts the message as well.
    SetPreviewFile("/tmp/a.mpg");
    // With the request's own message there are more than four in the queue, yet the first one
    // handled has to remove the rest: the counters below allow one message and one idle update.
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_PENDING, false);
    Pump();
    EXPECT_EQ(frame.stateMessages, 1);
    EXPECT_EQ(frame.idleUpdates, 1);
    MSG left;
    EXPECT_FALSE(
        PeekMessageA(&left, frame.m_hWnd, WM_PREVIEW_STATE_CHANGED, WM_PREVIEW_STATE_CHANGED, PM_NOREMOVE));
}

TEST_F(TransportFrameTest, TimersStepTheShuttleAndThePreview) {
    // SendMessage calls the handler directly, so no pumping is needed. The totals tell the timers
    // apart: the shuttle is stepped on both ticks, the preview on only one of them.
    frame.SendMessage(WM_TIMER, CTransportTestMainFrame::kPreviewTimer, 0);
    frame.SendMessage(WM_TIMER, CTransportTestMainFrame::kPlayTimer, 0);
    EXPECT_EQ(frame.shuttleSteps, 2);
    EXPECT_EQ(frame.previewSteps, 1);
}

TEST_F(TransportFrameTest, RoutesTransportCommands) {
    // The in/out commands are disabled while no preview range exists.
    for (UINT id : {33396u, 33397u, 52380u, 52374u, 4242u})
        frame.SendMessage(WM_COMMAND, id, 0);
    // Comparing the whole list also proves what is missing: the unknown 4242 and the three
    // disabled commands leave no entry.
    EXPECT_EQ(frame.routedCommands, (std::vector<UINT>{52374}));
    frame.routedCommands.clear();
    Force(PREVIEW_STATE_PREVIEW_PENDING);
    for (UINT id : {33396u, 33397u, 52380u, 4242u})
        frame.SendMessage(WM_COMMAND, id, 0);
    // With a pending preview the same three commands get through in the order sent, while 4242 is
    // still ignored.
    EXPECT_EQ(frame.routedCommands, (std::vector<UINT>{33396, 33397, 52380}));
}

// CheckStopKey takes the waiting key messages out of the queue itself. Without a K it passes them
// on in their old order and returns false; with a K it returns true and the other keys are
// dropped.
TEST_F(TransportFrameTest, CheckStopKeyRedispatchesOtherKeysInOrder) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    for (WPARAM key : {WPARAM('A'), WPARAM(VK_LEFT), WPARAM('B')})
        PostMessageA(frame.m_hWnd, WM_KEYDOWN, key, 0);
    EXPECT_FALSE(shuttle.CheckStopKey());
    // Nothing has been pumped since the posts, so the keys can only have reached the frame through
    // CheckStopKey.
    EXPECT_EQ(frame.keys, (std::vector<WPARAM>{'A', VK_LEFT, 'B'}));
    frame.keys.clear();
    for (WPARAM key : {WPARAM('A'), WPARAM('K'), WPARAM('B')})
        PostMessageA(frame.m_hWnd, WM_KEYDOWN, key, 0);
    EXPECT_TRUE(shuttle.CheckStopKey());
    // Pumping shows that B, posted after the K, was not left behind in the queue to arrive late.
    Pump();
    EXPECT_TRUE(frame.keys.empty());
}

TEST_F(TransportFrameTest, QueuedHandlerReenteringStartFilePreviewKeepsTheFileAsked) {
    CReentrant other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Posted but not pumped, this command waits until the preview request below handles messages
    // on its own.
    PostMessageA(other.m_hWnd, WM_COMMAND, 1, 0);
    const std::string name(300, 'x'); // longer than a file name may be: cut to 259
    // "/tmp/" and 300 characters make 305, of which 259 are kept.
    SetPreviewFile(("/tmp/" + name).c_str());
    EXPECT_EQ(std::string(GetPreviewFile()).size(), 259u);
    // The queued command runs inside this call and swaps the preview file. The played name must
    // still be the one chosen before the call, while the newly chosen file remains set afterwards.
    RequestPreviewStateChange(PREVIEW_STATE_NONE, PREVIEW_STATECLASS_RUN, false);
    EXPECT_EQ(other.commands, 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0], ("/tmp/" + name).substr(0, 259));
    EXPECT_STREQ(GetPreviewFile(), "/tmp/other-file.wav");
    other.DestroyWindow();
}

// Each case forces a state, runs one command and compares the traced state change requests. Play
// depends on the state: a running smart preview is paused, a pending or paused one is run, and a
// running file preview ends in NONE, or in PENDING when files start pending.
TEST_F(TransportFrameTest, CommandsByState) {
    const std::string N = "PREVIEW StateChangeRequest ";
    const struct {
        const char* what;
        int32_t state;
        bool startsPending;
        // The requests expected first, in order. An empty list means the command must request
        // nothing at all.
        std::vector<std::string> lines;
    } cases[] = {
        {"play",
         PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING,
         false,
         {N + "PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING -> PREVIEW_STATECLASS_NONE (intstate=false)\n"}},
        {"play",
         PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING,
         true,
         {N +
          "PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING -> PREVIEW_STATECLASS_PENDING (intstate=false)\n"}},
        {"play",
         PREVIEW_STATE_SMARTPREVIEW_RUNNING,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_RUNNING -> PREVIEW_STATECLASS_PAUSED (intstate=false)\n"}},
        {"play",
         PREVIEW_STATE_PREVIEW_PENDING,
         false,
         {N + "PREVIEW_STATE_PREVIEW_PENDING -> PREVIEW_STATECLASS_RUN (intstate=false)\n"}},
        {"play",
         PREVIEW_STATE_SMARTPREVIEW_PAUSED,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_PAUSED -> PREVIEW_STATECLASS_RUN (intstate=false)\n"}},
        {"play", PREVIEW_STATE_WINDOW_NONE, false, {}},
        {"stop",
         PREVIEW_STATE_SMARTPREVIEW_RUNNING,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_RUNNING -> PREVIEW_STATECLASS_NONE (intstate=false)\n"}},
        {"stop", PREVIEW_STATE_SMARTPREVIEW_PAUSED, false, {}},
        {"stop", PREVIEW_STATE_PREVIEW_PENDING, false, {}},
        {"end",
         PREVIEW_STATE_SMARTPREVIEW_RUNNING,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_RUNNING -> PREVIEW_STATE_SMARTPREVIEW_PAUSED (intstate=false)\n"}},
        {"end",
         PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING,
         true,
         {N + "PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING -> PREVIEW_STATE_NONE (intstate=true)\n",
          N + "PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING -> PREVIEW_STATE_PREVIEW_PENDING "
              "(intstate=false)\n"}},
        {"end", PREVIEW_STATE_NONE, false, {}},
        {"pause", PREVIEW_STATE_PREVIEW_PENDING, false, {}},
        {"pause",
         PREVIEW_STATE_SMARTPREVIEW_RUNNING,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_RUNNING -> PREVIEW_STATECLASS_PAUSED (intstate=false)\n"}},
        {"endall", PREVIEW_STATE_ARRANGER_PLAYBACK, false, {}},
        {"endall",
         PREVIEW_STATE_SMARTPREVIEW_PAUSED,
         false,
         {N + "PREVIEW_STATE_SMARTPREVIEW_PAUSED -> PREVIEW_STATECLASS_NONE (intstate=false)\n"}},
    };
    for (const auto& c : cases) {
        Force(c.state);
        SetPreviewFileStartsPending(c.startsPending);
        // Cleared after the state is forced, so that only lines caused by the command remain.
        g_lines.clear();
        const std::string what = c.what;
        if (what == "play")
            TransportPlay(nullptr);
        else if (what == "stop")
            TransportStop(nullptr);
        else if (what == "end")
            EXPECT_EQ(ExecuteTransportCommand(TRANSPORT_CMD_END_FILE_PREVIEW, nullptr),
                      c.state != PREVIEW_STATE_NONE);
        else if (what == "pause")
            EXPECT_TRUE(ExecuteTransportCommand(TRANSPORT_CMD_PAUSE, nullptr));
        else
            EXPECT_TRUE(ExecuteTransportCommand(TRANSPORT_CMD_END_PREVIEW, nullptr));
        // Nested requests of the forced state add lines of their own: the command's come first.
        ASSERT_GE(g_lines.size(), c.lines.size()) << what << " " << PreviewStateName(c.state);
        // Only the leading lines are compared, as many as the case lists; extra ones may follow.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(g_lines[i], c.lines[i]) << what << " " << PreviewStateName(c.state);
        // The size check above holds for any trace when no lines are expected, so silence needs a
        // check of its own.
        if (c.lines.empty()) {
            EXPECT_TRUE(g_lines.empty()) << what << " " << PreviewStateName(c.state);
        }
    }
    // The one-shot suppression swallows the next arrangement command.
    Force(PREVIEW_STATE_PREVIEW_PENDING);
    g_lines.clear();
    // The suppression lasts for one command: the first play leaves no trace, the second makes its
    // request as usual.
    SetCommandSuppression();
    TransportPlay(nullptr);
    EXPECT_TRUE(g_lines.empty());
    TransportPlay(nullptr);
    EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(TransportFrameTest, ArrowKeysAreLeftAloneWhileNothingIsPreviewed) {
    Force(PREVIEW_STATE_NONE);
    // The message is built by hand and passed straight in, without the queue. False means the key
    // goes on to normal handling, which is also the answer for a null message.
    MSG msg{frame.m_hWnd, WM_KEYDOWN, VK_LEFT, 0, 0, {0, 0}};
    EXPECT_FALSE(TransportPreTranslateMessage(&msg));
    EXPECT_FALSE(TransportPreTranslateMessage(nullptr));
    Force(PREVIEW_STATE_SMARTPREVIEW_PAUSED);
    // Consumed while a preview is open, even without a project to move.
    EXPECT_TRUE(TransportPreTranslateMessage(&msg));
}

namespace {
// -7 is a value that no case expects, so finding it afterwards proves that the progress was not
// set.
int32_t g_progress = -7;
std::string g_timeText;
int32_t g_recorderLength = 0;
} // namespace

TEST_F(TransportFrameTest, BroadcastToTheRecorder) {
    TTransportNeighbours& n = TransportNeighbours();
    // Only the address matters: any non-null pointer stands for an active recorder.
    static int recorder;
    n.getActiveRecorder = []() -> void* { return &recorder; };
    // A length of 0 makes this return false, and the broadcast then measures the progress against
    // the project's size instead.
    n.getRecorderRecordingLength = [](int32_t* length) {
        *length = g_recorderLength;
        return g_recorderLength > 0;
    };
    n.setRecorderProgress = [](int32_t p) { g_progress = p; };
    n.setRecorderTimeText = [](const char* t) { g_timeText = t; };
    ProjektInfo project{};
    project.pi_Periods = 48000;
    project.pi_Size = 480000;
    project.pi_FrameRate = 25.0;
    // Progress is in thousandths of the length: 240000 of 480000 gives 500, and 240000 / 48000
    // periods is 5 seconds. Past the end it goes on to 2000 without a limit. A recorder length
    // takes precedence, so 48000 of 96000 gives 500 and not 100. A position of -1 counts as 0.
    const struct {
        int32_t position, recorderLength, progress;
        const char* text;
    } cases[] = {{240000, 0, 500, "00:00:05:00"},
                 {960000, 0, 2000, "00:00:20:00"},
                 {48000, 96000, 500, "00:00:01:00"},
                 {-1, 0, 0, "00:00:00:00"}};
    for (const auto& c : cases) {
        g_recorderLength = c.recorderLength;
        g_progress = -7;
        TransportBroadcastPlayPosition(&project, c.position, false);
        EXPECT_EQ(g_progress, c.progress) << c.position;
        EXPECT_EQ(g_timeText, c.text) << c.position;
    }
    // No length: the progress stays, the text is still set.
    project.pi_Size = 0;
    g_recorderLength = 0;
    g_progress = -7;
    // Half a second at 25 fps is 12.5 frames, shown as 12 because the fraction is cut off.
    TransportBroadcastPlayPosition(&project, 24000, false);
    EXPECT_EQ(g_progress, -7);
    EXPECT_EQ(g_timeText, "00:00:00:12");
    // Emptied first, so that an unchanged text shows that a null project broadcasts no time.
    g_timeText.clear();
    TransportBroadcastPlayPosition(nullptr, 5, true);
    EXPECT_TRUE(g_timeText.empty());
}
