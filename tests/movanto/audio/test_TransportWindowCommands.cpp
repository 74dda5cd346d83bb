// The transport strip's commands with a main frame: the held-button speed tip and the tool-tip
// texts on the frame's tool tip, the take and insert-mode popup menus, the monitor's handlers
// of the wind buttons, the slider and the full-screen button, and selecting the neighbour
// object of the arrangement.
#include "TransportTestMainFrame.h"
#include "shell/MainFrameCommands.h"
#include "TransportWindowFixture.h"

#include "SOLEN/QV_Fader.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "model/AddFileToArrangement.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "shell/MainFrameServices.h"
#include "core/ProgramOptionBits.h"

#include <cstring>

namespace {

using namespace transporttest;

// The video monitor hook set in SetUp captures nothing, so it reaches the arrangement through this
// pointer. SetUp points it at the new arrangement for each test.
ProjektInfo* g_target = nullptr;

// A monitor whose preview state the test sets (0: the state machine's own).
class StateMonitor : public TestMonitorWindow {
public:
    using TestMonitorWindow::TestMonitorWindow;
    int32_t state = 0;
    // A false answer leaves value unwritten, so a caller may read it after true alone. State 0 can
    // therefore not be simulated as a preview state; it means no override.
    bool QueryPreviewState(int* value) override {
        if (state == 0)
            return false;
        *value = state;
        return true;
    }
};

// Input takes two ways here: Mouse injects real button events that start and end shuttle actions,
// and Update sends the update request that lets the strip refresh a button's look and the
// held-button tip. A test that checks a look or a tip has to call Update after Mouse.
class TransportCommandsTest : public TransportWindowTest {
protected:
    // The base set-up comes first because the model it shares is used here. A failed ASSERT in
    // SetUp keeps the test body from running, so no test meets a missing frame.
    void SetUp() override {
        TransportWindowTest::SetUp();
        ASSERT_TRUE(frame_.Create(false));
        // One track, 96000 samples long. The slider test calculates with this length, and the
        // object tests fetch track 0.
        arrangement_ = model_.AddArrangement(1, 96000);
        g_target = arrangement_;
        // The strip asks its neighbours for the monitored arrangement, so the hook must name the
        // same one that is made current below.
        TransportNeighbours().getVideoMonitorVIP = [] { return g_target; };
        SetCurrentArrangement(arrangement_);
        SetCurrentVIP(arrangement_);
        // The option word is global and one test clears this bit, hence it is set here and once
        // more in TearDown.
        ProgramOptionWord |= PROGRAM_OPTION_TOOLTIPS;
    }
    // The shuttle, the current arrangement and the last take command are global and outlive the
    // fixture. They are put back before the base TearDown, so that nothing still points at this
    // test's arrangement while the base cleans up.
    void TearDown() override {
        win32::ResetInputState();
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        if (shuttle.IsActive())
            shuttle.Stop();
        shuttle.SetAction(SHUTTLE_ACTION_NONE);
        SetCurrentArrangement(nullptr);
        SetCurrentVIP(nullptr);
        SetLastTakeCommand(0);
        ProgramOptionWord |= PROGRAM_OPTION_TOOLTIPS;
        TransportWindowTest::TearDown();
    }
    // Takes messages for any window of this thread until the queue is empty, including those that
    // handlers post meanwhile. PeekMessage does not wait, so an empty queue returns at once.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // An update request for the control through the monitor's command routing.
    static void Update(TestMonitorWindow& window, UINT id, CCmdUI& ui) {
        ui.m_nID = id;
        // With m_pOther set, a CCmdUI acts on that control, so an enable, check or text set by the
        // handler lands on the real button and can be read back from its window.
        ui.m_pOther = CWnd::FromHandle(window.GetControlWindow(id));
        window.GetHostWindow()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    }
    static POINT ScreenCentre(HWND control) {
        RECT r{};
        ::GetWindowRect(control, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Presses or releases the left button over the control, as the user does.
    static void Mouse(HWND control, bool down) {
        // The centre is taken afresh for each event, since an update can move controls. The
        // pointer is moved there before the button changes, so that the event hits this control.
        const POINT p = ScreenCentre(control);
        win32::InjectMouseMove(p.x, p.y);
        win32::InjectMouseButton(win32::MouseButton::Left, down, p.x, p.y);
        win32::PumpPendingMessages();
        Pump();
    }

    CTransportTestMainFrame frame_;
    ProjektInfo* arrangement_ = nullptr;
};

} // namespace

TEST_F(TransportCommandsTest, HeldWindButtonShowsItsSpeedAfterTwoRestingUpdates) {
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    HWND wind = window.GetControlWindow(52410);
    ASSERT_NE(wind, nullptr);
    Mouse(wind, true);
    // Without the running action and the capture, the tip checks below would say nothing about a
    // held button; both are therefore preconditions that end the test.
    ASSERT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_WIND_FORWARD);
    ASSERT_EQ(::GetCapture(), wind);
    CCmdUI ui;
    Update(window, 52410, ui);
    EXPECT_FALSE(frame_.toolTip.IsTipShown()); // the pointer has not rested yet
    Update(window, 52410, ui);
    EXPECT_TRUE(frame_.toolTip.IsTipShown());
    EXPECT_STREQ(static_cast<const char*>(frame_.toolTip.GetShownText()),
                 "Vitesse\xC2\xA0: 2.00 fois"); // the string holds a no-break space
    EXPECT_TRUE(window.IsHoldTipShown());
    // Released: the action ends and the next update hides the tip.
    Mouse(wind, false);
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE);
    Update(window, 52410, ui);
    EXPECT_FALSE(frame_.toolTip.IsTipShown());
    EXPECT_FALSE(window.IsHoldTipShown());
    EXPECT_TRUE(window.GetHoldTipText().IsEmpty());

    // With tool tips switched off nothing is shown.
    ProgramOptionWord &= ~PROGRAM_OPTION_TOOLTIPS;
    // Two updates again, the number that brought up the tip above, so that its absence here is due
    // to the option and not to a pointer that has not rested.
    Mouse(wind, true);
    Update(window, 52410, ui);
    Update(window, 52410, ui);
    EXPECT_FALSE(frame_.toolTip.IsTipShown());
    Mouse(wind, false);
}

TEST_F(TransportCommandsTest, HeldJogShowsItsOffsetInFrames) {
    // The jog shows in extended mode only.
    TransportNeighbours().getMainScreenMode = [] { return 1; };
    // Main screen mode and extended mode are set before the window is built, so that
    // CreateControls already meets them.
    SetZavirExtendedMode(true);
    TestMonitorWindow window(ini_, 800, 110);
    ASSERT_TRUE(window.CreateControls());
    HWND jog = window.GetControlWindow(52419);
    ASSERT_NE(jog, nullptr);
    Mouse(jog, true);
    ASSERT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_JOG);
    CCmdUI ui;
    Update(window, 52419, ui);
    Update(window, 52419, ui);
    EXPECT_TRUE(frame_.toolTip.IsTipShown());
    // The jog is pressed but not dragged, so its offset stays at zero frames.
    EXPECT_STREQ(static_cast<const char*>(frame_.toolTip.GetShownText()),
                 "D\xC3\xA9placement\xC2\xA0: 00:00:00:00 images");
    Mouse(jog, false);
    Update(window, 52419, ui);
    EXPECT_FALSE(frame_.toolTip.IsTipShown());
}

TEST_F(TransportCommandsTest, WindButtonsStartAndStopTheirActions) {
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    // The sign of the speed is the direction: both buttons wind at twice real time, -2.0 backwards
    // and 2.0 forwards.
    struct Case {
        UINT id;
        int32_t action;
        double speed;
    } cases[] = {{52407, SHUTTLE_ACTION_WIND_REVERSE, -2.0}, {52410, SHUTTLE_ACTION_WIND_FORWARD, 2.0}};
    for (const Case& c : cases) {
        HWND button = window.GetControlWindow(c.id);
        Mouse(button, true);
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        EXPECT_EQ(shuttle.GetAction(), c.action) << c.id;
        EXPECT_EQ(shuttle.GetSpeed(), c.speed) << c.id;
        CCmdUI ui;
        Update(window, c.id, ui);
        // A held button shows the third check state, 2 (BST_INDETERMINATE), not the plain checked
        // 1. The update before it is what brings the button in line with the action.
        EXPECT_EQ(::SendMessageA(button, BM_GETCHECK, 0, 0), 2) << c.id;
        Mouse(button, false);
        EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_NONE) << c.id;
        Update(window, c.id, ui);
        EXPECT_EQ(::SendMessageA(button, BM_GETCHECK, 0, 0), 0) << c.id;
    }
    // Go to 0 puts the position at the start and leaves the shuttle stopped.
    GetTransportShuttle().SetPosition(48000.0);
    // The position was first moved to 48000, the middle of the arrangement, so reading 0
    // afterwards shows that the command did its work.
    window.GetHostWindow()->OnCmdMsg(52406, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(GetTransportShuttle().GetCurrentPosition(), 0.0);
    EXPECT_FALSE(GetTransportShuttle().IsActive());
}

TEST_F(TransportCommandsTest, ToolTipTextsComeFromTheCommandsShortcutTexts) {
    // The second key belongs to the take command 33401 and is where "(Maj+T)" in the take button's
    // tip below comes from.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', 33400}, {FVIRTKEY | FSHIFT, 'T', 33401}};
    AddMainFrameKeys(keys, 2);
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    struct Case {
        UINT control;
        UINT takeCommand;
        const char* tip;  // null: no text, the request is left
        const char* info; // the main frame's info line
    } cases[] = {
        {52409, 0, "Lecture", "Lance la lecture à la position actuelle"}, // the entry's command
        {52415, 33401, "Enregistrer la prise (Maj+T)",                    // the last take command
         "Enregistre la plage entre les points d'entrée et de sortie comme fichier"},
        {52406, 0, "Aller au début", "Place la position au début"}, // no command: the control's id
        {52412, 0, "Couper scène", "Coupe les objets sélectionnés à la position actuelle"}, // the split
        {52413, 0, nullptr, nullptr}, // a command without text
    };
    for (const Case& c : cases) {
        // Set in each round, also to 0, so that the take command of one case does not carry over
        // into the next.
        SetLastTakeCommand(int32_t(c.takeCommand));
        NMTTDISPINFO info{};
        // A marker text: if a request is left unanswered, it must still stand in the info line
        // afterwards.
        frame_.SetInfoText("untouched");
        const bool answered = window.OnToolTipText(window.GetControlWindow(c.control), &info);
        EXPECT_EQ(answered, c.tip != nullptr) << c.control;
        if (!answered) {
            EXPECT_EQ(std::string(frame_.GetInfoText()), "untouched") << c.control;
            continue;
        }
        EXPECT_STREQ(info.szText, c.tip) << c.control;
        EXPECT_EQ(std::string(frame_.GetInfoText()), c.info) << c.control;
        // The text has to arrive in two places: in the request's own buffer, and in the frame's
        // tool tip under the control's id.
        EXPECT_STREQ(static_cast<const char*>(frame_.toolTip.GetToolText(UINT_PTR(c.control))), c.tip)
            << c.control;
    }
    // The text request of a tool tip reaches the strip through the monitor window.
    NMTTDISPINFO request{};
    HWND play = window.GetControlWindow(52409);
    // Built as a tool tip control sends it for a tool registered by window: idFrom carries the
    // button's handle, not its command id. The strip has to find the id from the handle.
    request.hdr.hwndFrom = frame_.toolTip.m_hWnd;
    request.hdr.idFrom = UINT_PTR(play);
    request.hdr.code = TTN_NEEDTEXT;
    EXPECT_EQ(::SendMessageA(window.Host(), WM_NOTIFY, 0, LPARAM(&request)), TRUE);
    EXPECT_STREQ(request.szText, "Lecture");
    // A text cut at '(' keeps what comes before; a command without a key gets none.
    EXPECT_STREQ(static_cast<const char*>(GetShortcutText(52374)), "Arrête la lecture\nStop");
    EXPECT_STREQ(static_cast<const char*>(AcceleratorKeyText(FVIRTKEY | FCONTROL, 'K')), "Ctrl+K");
    // VK_F1 + 4 is F5, as the function keys have consecutive codes. Shift is named before Alt,
    // whatever the order of the flags.
    EXPECT_STREQ(static_cast<const char*>(AcceleratorKeyText(FVIRTKEY | FSHIFT | FALT, VK_F1 + 4)),
                 "Maj+Alt+F5");
    // A modifier as the key itself gives no text.
    EXPECT_TRUE(AcceleratorKeyText(FVIRTKEY, VK_SHIFT).IsEmpty());
}

TEST_F(TransportCommandsTest, TakeMenuChoiceBecomesTheTakeButtonsCommand) {
    StateMonitor window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    // Static, so that the lambda can read it without a capture. The assignment stands on its own
    // line because a static's initialiser would run just once, and a repeated run would keep the
    // old arrangement.
    static ProjektInfo* preview;
    preview = model_.AddArrangement(1, 48000);
    TransportNeighbours().getPreviewVIP = [] { return preview; };
    std::vector<std::vector<std::string>> menus;
    // Questions other than menus get their default answer. For a menu the answer is the item's
    // number counted from 1, so 6 picks buttons[5], which is checked below.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Menu")
            return q.defaultAnswer;
        menus.push_back(q.buttons);
        return 6; // "Enregistrer la prise"
    });
    // Paused-in-place states show no menu; a previewed file shows it.
    struct Case {
        int32_t state;
        bool menu;
    } cases[] = {
        {0x000001, false}, {0x040001, false}, {0x110001, false}, {0x110002, false}, {0x100002, true}};
    // The last two states differ in 0x010000 alone: 0x110002 shows no menu and 0x100002 does. The
    // two that end in 1 and lack that bit show none either.
    for (const Case& c : cases) {
        window.state = c.state;
        menus.clear();
        // Cleared first, so that 33401 below can come from this round's choice alone.
        SetLastTakeCommand(0);
        window.GetHostWindow()->OnCmdMsg(52416, CN_COMMAND, nullptr, nullptr);
        Pump();
        ASSERT_EQ(menus.size(), c.menu ? 1u : 0u) << std::hex << c.state;
        if (!c.menu)
            continue;
        ASSERT_EQ(menus[0].size(), 6u);
        // Just the start is compared, so text that follows the name in the item does not matter.
        EXPECT_EQ(menus[0][5].substr(0, std::strlen("Enregistrer la prise")), "Enregistrer la prise");
        EXPECT_EQ(GetLastTakeCommand(), 33401);
        // The take button shows the third line of the command's text.
        CCmdUI ui;
        Update(window, 52415, ui);
        char caption[64] = {};
        ::GetWindowTextA(window.GetControlWindow(52415), caption, int(sizeof(caption)));
        EXPECT_STREQ(caption, "Prise");
    }
    // The hook holds menus by reference and is taken out before that variable goes out of scope.
    win32::SetAnswerHook(previousHook_);
}

TEST_F(TransportCommandsTest, InsertModeMenuIsTheMainFramesPopup) {
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    std::vector<std::string> items;
    std::string owner;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Menu")
            return q.defaultAnswer;
        items = q.buttons;
        owner = q.caption;
        // The third item. It must arrive both as the frame's command 34561 and as insert mode 3.
        return 3;
    });
    window.GetHostWindow()->OnCmdMsg(52433, CN_COMMAND, nullptr, nullptr);
    Pump();
    win32::SetAnswerHook(previousHook_);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "Ajouter à la fin");
    EXPECT_EQ(owner, "Movanto"); // the main frame owns it
    ASSERT_EQ(frame_.menuCommands.size(), 1u);
    EXPECT_EQ(frame_.menuCommands[0], 34561u);
    EXPECT_EQ(GetInsertMode(), 3);
    // Without a main frame nothing is shown.
    TTransportShellServices none{};
    // The empty services offer no main frame to own the popup. Items is cleared next, so that a
    // menu shown in spite of this would be noticed.
    SetTransportShellServices(&none);
    items.clear();
    win32::SetAnswerHook([&](const win32::Question& q) {
        items = q.buttons;
        return 1;
    });
    window.OnInsertModeMenu();
    win32::SetAnswerHook(previousHook_);
    EXPECT_TRUE(items.empty());
}

TEST_F(TransportCommandsTest, SliderNotificationsMoveThePosition) {
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    HWND slider = window.GetControlWindow(52402);
    ASSERT_NE(slider, nullptr);
    ::UpdateWindow(slider);
    // FromHandlePermanent gives back the object attached to the window, or null, and makes no
    // temporary wrapper. That is what allows the cast to QV_Fader.
    auto* fader = static_cast<QV_Fader*>(CWnd::FromHandlePermanent(slider));
    ASSERT_NE(fader, nullptr);
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // The thumb is grabbed where it is and dragged to the middle of the track.
    RECT client{};
    ::GetClientRect(slider, &client);
    const RECT thumb = fader->GetThumbRect();
    // Grabbed at its centre, the thumb should not jump on the press.
    const int grab = (thumb.left + thumb.right) / 2, y = client.bottom / 2;
    ::SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, y));
    EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_SLIDER);
    // The thumb's centre can travel from half a thumb width inside the left edge to the same
    // distance from the right. A thumb under 2 pixels wide counts as having a half width of 4.
    const int half = thumb.right - thumb.left >= 2 ? (thumb.right - thumb.left) / 2 : 4;
    // For a client width of 200 and a thumb of 10, half is 5 and the middle is 5 + (200 - 10) / 2
    // = 100.
    const int middle = half + (client.right - half * 2) / 2;
    ::SendMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab + middle - fader->GetThumbCentre(), y));
    // 16000 is the middle of the 32000 steps. One pixel is worth about 32000 / width steps, 160 at
    // a width of 200, and that is the tolerance; max keeps an empty client area from dividing by
    // zero.
    EXPECT_NEAR(fader->GetPos(), 16000, 32000 / std::max<LONG>(1, client.right));
    // The slider's steps are scaled to the arrangement's length: 96000 * 16000 / 32000 = 48000.
    EXPECT_NEAR(shuttle.GetCurrentPosition(), 96000.0 * fader->GetPos() / 32000, 1.0);
    ::SendMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(grab + middle, y));
    EXPECT_EQ(shuttle.GetAction(), SHUTTLE_ACTION_NONE);
    EXPECT_NEAR(fader->GetPos(), 16000, 32000 / std::max<LONG>(1, client.right));
}

TEST_F(TransportCommandsTest, FullScreenButtonSitsOnTheExtendedButtonInMainScreenZero) {
    // Static, because the hooks below capture nothing; the loop changes both values between
    // updates.
    static int mainMode;
    static bool full;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    // A made-up handle that is not null; no real window stands behind it.
    TransportNeighbours().getGraphicsWindow = [] { return HWND(1); };
    TransportNeighbours().isVideoMonitorFullScreen = [] { return full; };
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    HWND button = window.GetControlWindow(52405);
    HWND enhanced = window.GetControlWindow(52403);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(enhanced, nullptr);
    struct Case {
        int mode;
        bool full;
        int check;
    } cases[] = {{0, false, 0}, {0, true, 2}, {1, true, 2}};
    // One window goes through all cases in order. The last one thus also shows that the button
    // leaves the extended button's place again when the mode changes from 0 to 1.
    for (const Case& c : cases) {
        mainMode = c.mode;
        full = c.full;
        CCmdUI ui;
        Update(window, 52405, ui);
        const RECT r = window.ControlRect(button);
        const RECT e = window.ControlRect(enhanced);
        if (c.mode == 0)
            EXPECT_TRUE(EqualRect(&r, &e)) << c.mode;
        else
            EXPECT_FALSE(EqualRect(&r, &e)) << c.mode;
        EXPECT_EQ(::SendMessageA(button, BM_GETCHECK, 0, 0), c.check);
    }
}

// A film another writer made may have no START marker: the cursor still follows the neighbour
// objects and the held wind button.
TEST_F(TransportCommandsTest, AFilmWithoutStartFollowsTheNeighbourObjectsAndTheWind) {
    SampleInfo* track = model_.Track(arrangement_, 0);
    PlayListEntry* a = model_.AddObject(track, 0, 10000);
    PlayListEntry* b = model_.AddObject(track, 10000, 20000);
    // Guards the point of the test: should the model start to add a START marker by itself, the
    // checks below would pass without covering this case.
    ASSERT_EQ(FindCursorEntry(arrangement_, MT_START, nullptr), nullptr);
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    // The selected flag and the active object are separate states, so both are set to make the
    // first object the starting point.
    a->ple_Flags |= PLE_SELECTED;
    SetActiveObject(arrangement_, a, false);
    window.GetHostWindow()->OnCmdMsg(52424, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(b->ple_Flags & PLE_SELECTED);
    EXPECT_EQ(GetCursorPosition(arrangement_), 10000);
    // Held for a moment at twice the speed: the cursor goes on from there and stays where the
    // release leaves it.
    HWND wind = window.GetControlWindow(52410);
    ASSERT_NE(wind, nullptr);
    Mouse(wind, true);
    ASSERT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_WIND_FORWARD);
    ::Sleep(50);
    // The test steps the shuttle by hand after the pause, which gives the wind some elapsed time
    // to turn into a distance.
    GetTransportShuttle().Step();
    const int32_t during = GetCursorPosition(arrangement_);
    EXPECT_GT(during, 10000);
    ::Sleep(20);
    Mouse(wind, false);
    // Not an exact value: time also passes between the step and the release, so the cursor may
    // have gone further, but it must not fall back.
    EXPECT_GE(GetCursorPosition(arrangement_), during);
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE);
}

TEST_F(TransportCommandsTest, NeighbourObjectsAreSelectedWithTheirGroup) {
    SampleInfo* track = model_.Track(arrangement_, 0);
    PlayListEntry* a = model_.AddObject(track, 0, 10000);
    PlayListEntry* b = model_.AddObject(track, 10000, 20000);
    PlayListEntry* c = model_.AddObject(track, 20000, 30000);
    SampleInfo* other = model_.AddTrack(arrangement_);
    // Lies on another track and starts at 12000, not at 10000, so it can be selected through its
    // group number but not as the next object of the first track.
    PlayListEntry* partner = model_.AddObject(other, 12000, 18000);
    b->ple_Group = partner->ple_Group = 7;
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    // Here the START marker exists, in contrast to the test above.
    ASSERT_NE(NewCursorEntry(arrangement_, MT_START, &d, nullptr), nullptr);
    TestMonitorWindow window(ini_, 800, 80);
    a->ple_Flags |= PLE_SELECTED;
    SetActiveObject(arrangement_, a, false);
    // Keeps what the handler passes to Enable. The initial -1 tells a handler that did not call it
    // from one that disabled the command with 0.
    struct RecordingUI : CCmdUI {
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    } previous, next;
    // Given a CCmdUI, the method just reports whether there is a neighbour. The selection stays on
    // the first object: had the second call moved it, the command below would land on the third.
    window.SelectNeighbourObject(false, &previous);
    window.SelectNeighbourObject(true, &next);
    EXPECT_EQ(previous.enabled, 0); // the first object has none before it
    EXPECT_EQ(next.enabled, 1);
    window.GetHostWindow()->OnCmdMsg(52424, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(a->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(b->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(partner->ple_Flags & PLE_SELECTED); // its group
    EXPECT_FALSE(c->ple_Flags & PLE_SELECTED);
    EXPECT_EQ(GetCurrentObject(arrangement_), b);
    EXPECT_EQ(GetCursorPosition(arrangement_), 10000);
    // The way back also has to drop the partner, which was selected through the group and not by
    // itself.
    window.GetHostWindow()->OnCmdMsg(52423, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(a->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(b->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(partner->ple_Flags & PLE_SELECTED);
    EXPECT_EQ(GetCurrentObject(arrangement_), a);
    EXPECT_EQ(GetCursorPosition(arrangement_), 0);
}

namespace {

// The position slider grabs its thumb 3 pixels beside it over the whole height, and disabling it
// during a drag ends the drag and lets the mouse go.
TEST_F(TransportCommandsTest, TheSliderGrabsBesideItsThumbAndADisabledOneLetsGo) {
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    HWND slider = window.GetControlWindow(52402);
    ASSERT_NE(slider, nullptr);
    ::UpdateWindow(slider);
    auto* fader = static_cast<QV_Fader*>(CWnd::FromHandlePermanent(slider));
    RECT client{};
    ::GetClientRect(slider, &client);
    const RECT thumb = fader->GetThumbRect();
    // The right edge of a RECT lies one past the last pixel, so three pixels beside the thumb are
    // left - 3 to left - 1 and right to right + 2. For a thumb from 40 to 50, x = 37 and x = 52
    // grab and 53 misses. The first two cases also use the bottom and the top row.
    const struct {
        int x, y;
        bool grabs;
    } cases[] = {{int(thumb.right) + 2, int(client.bottom) - 1, true},
                 {int(thumb.left) - 3, 0, true},
                 {int(thumb.right) + 3, int(client.bottom) / 2, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(fader->HitTest(c.x, c.y), c.grabs ? 1 : 0) << c.x << "," << c.y;
    }
    ::SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb.right + 2, client.bottom - 1));
    // The press is beside the thumb, so this shows that the wider zone starts a real drag and not
    // just a positive hit test.
    ASSERT_TRUE(fader->IsDragging());
    EXPECT_EQ(::GetCapture(), slider);
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_SLIDER);
    ::EnableWindow(slider, FALSE);
    // No messages are pumped in between: the drag, the capture and the shuttle's action must have
    // ended by the time EnableWindow returns.
    EXPECT_FALSE(fader->IsDragging());
    EXPECT_NE(::GetCapture(), slider);
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE) << "the slider's action ends with the drag";
    ::EnableWindow(slider, TRUE);
}

} // namespace
