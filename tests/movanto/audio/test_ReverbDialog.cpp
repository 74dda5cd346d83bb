// The reverb settings dialog run modally, answered by the answer hook: what it shows, how edits
// reach the reverb, OK and Cancel, and its picture read back from a capture by Python.
#include "audio/ReverbDialog.h"

#include "audio/AuxReverb.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/StatusProgress.h"

#include "TestSupport.h"

#include "win32/present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Serves twice: FindWindowA looks the window up by it, and the hook compares it with the
// question's kind after "Dialog:". If the dialog's title changes, the hook gives the default
// answer and the scripts no longer run.
const char* const kCaption = "Effet réverbération";

// The null class name matches a window of any class, so the title alone decides. Gives null when
// no such window exists, which the hook checks before it runs a script.
HWND DialogWindow() {
    return FindWindowA(nullptr, kCaption);
}

// The zeroed buffer makes an empty or missing control read as "". Texts are cut at 63 characters.
std::string Field(HWND dlg, int id) {
    char text[64] = {};
    GetDlgItemTextA(dlg, id, text, sizeof(text));
    return text;
}

// Replaces the whole text without moving the focus. The time and intensity cases check the bar
// straight after it, while the room, colour and tempo cases follow it with LeaveField to make the
// dialog take the value.
void Type(HWND dlg, int id, const char* text) {
    SetDlgItemTextA(dlg, id, text);
}

// Sends the notification an edit control gives its parent on losing the focus; the focus itself
// stays where it is. SendMessageA returns after the dialog has handled it, so the next line of a
// script can check the result.
void LeaveField(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Notifies the dialog, not the button, so a field or check mark that differs afterwards is the
// dialog's own work.
void Click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Drags the thumb of a bar to the position.
void Drag(HWND dlg, int id, int position) {
    // Windows reports horizontal and vertical bars by different messages; the room and colour bars
    // lie, the time and intensity bars stand. The position travels in the upper 16 bits of wParam,
    // where the largest one used, 10000 - 800 = 9200, fits.
    const UINT message = id == IDC_ECHO_ROOM_BAR || id == IDC_ECHO_COLOUR_BAR ? WM_HSCROLL : WM_VSCROLL;
    SendMessageA(dlg, message, MAKEWPARAM(SB_THUMBTRACK, position),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Gives the raw thumb position. On the standing bars it counts down from the top, so a time of
// 1500 out of 10000 reads 8500.
int BarPosition(HWND dlg, int id) {
    return GetScrollPos(GetDlgItem(dlg, id), SB_CTL);
}

// The hook answers the dialog once with the case's script, every other question by default.
class ScopedDialogScript {
public:
    // The installed lambda holds `this` and its own copy of the script, so the object must stay
    // alive and in place until the destructor has put the previous hook back.
    explicit ScopedDialogScript(std::function<int(HWND)> script) {
        previous_ = win32::SetAnswerHook([this, script](const win32::Question& q) {
            asked.push_back(q);
            // Message boxes and other questions take this way out, already recorded in `asked`, so
            // a box raised on OK neither blocks the run nor reaches the script.
            if (q.kind != std::string("Dialog:") + kCaption)
                return q.defaultAnswer;
            // The lookup has to wait until the question arrives, since the window does not exist
            // when the hook is installed. A missing window is reported by EXPECT and not ASSERT,
            // because ASSERT cannot be used in a function that returns a value.
            HWND dlg = DialogWindow();
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return IDCANCEL;
            // As the modal loop shows the dialog when it first idles.
            ShowWindow(dlg, SW_SHOW);
            // The script's result becomes the dialog's answer, which is why the cases end in IDOK
            // or IDCANCEL and compare it with what OpenReverbDialog returns.
            return script(dlg);
        });
    }
    ~ScopedDialogScript() { win32::SetAnswerHook(previous_); }
    // Questions in the order they came: the dialog itself is entry 0, a message box it raises on
    // closing is entry 1.
    std::vector<win32::Question> asked;

private:
    win32::AnswerHook previous_;
};

// Gives each test a reverb with known settings and known stored values. The stored values live in
// the global SaveSampleBase, so they are saved before a test and put back after it; otherwise one
// test's OK would change what the next one starts from.
class ReverbDialogTest : public ::testing::Test {
protected:
    // The globals must be read before Fresh, which overwrites them.
    void SetUp() override {
        savedIntensity_ = SaveSampleBase.ssb_EchoIntensity;
        savedTime_ = SaveSampleBase.ssb_EchoTime;
        Fresh();
    }
    void TearDown() override {
        ReverbFree(&reverb);
        SaveSampleBase.ssb_EchoIntensity = savedIntensity_;
        SaveSampleBase.ssb_EchoTime = savedTime_;
    }
    // The stored values of the settings table and a reverb built from silence.
    void Fresh() {
        // Freed before the state is blanked, as blanking first would lose the pointer to the
        // lines' memory.
        ReverbFree(&reverb);
        reverb = ReverbState{};
        // 80 and 300 differ from the 75 and 1500 that the edit cases open with, so a stored value
        // shows whether OK wrote it.
        SaveSampleBase.ssb_EchoIntensity = 80;
        SaveSampleBase.ssb_EchoTime = 300;
        // The parameters come before ReverbSetup, which works out the line lengths from them. A
        // dry fraction of 0.25 belongs to intensity 75: 1 - 75/100.
        reverb.rv_RoomSize = 30.0f;
        reverb.rv_ReverbTime = 1500.0f;
        reverb.rv_DryFraction = 0.25f;
        reverb.rv_Damping = 0.75f;
        ReverbSetup(nullptr, &reverb);
    }
    ReverbState reverb{};

private:
    int32_t savedIntensity_ = 0, savedTime_ = 0;
};

// Opens the dialog on records inside and outside the valid range and cancels at once. The time
// bar's thumb stands at maximum minus time, and the maximum depends on the mode: 10000 for
// reverberation, 2000 for the others. Time 0 therefore shows as 1 with the thumb at 9999, and time
// 5000 with unknown mode 9 shows as 2000 with the thumb at 0.
TEST_F(ReverbDialogTest, OpensWithTheRecordAndTheReverb) {
    // level -> intensity (integer division); the inverted bars put the maximum at the top.
    struct Case {
        int32_t level, time, mode;
        const char* intensity;
        const char* timeText;
        int timeBar; // thumb position
        int checkedMode;
    } cases[] = {
        {32767, 1500, ECHO_MODE_REVERB, "100", "1500", 10000 - 1500, 506},
        {0, 1500, ECHO_MODE_REVERB, "0", "1500", 10000 - 1500, 506},
        {16383, 0, ECHO_MODE_REVERB, "50", "1", 10000 - 1, 506},
        // Out of the record's range: level clamped to Q15, time to the mode's range, an unknown
        // mode as a dialog without one.
        {-40000, 25000, ECHO_MODE_REVERB, "0", "10000", 0, 506},
        {40000, 5000, 9, "100", "2000", 0, 503},
        {24575, 700, ECHO_MODE_MULTI_TAP, "75", "700", 2000 - 700, 504},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeText);
        EchoRecord record{c.time, c.level, c.mode};
        // Cleared first, so that the check after closing proves the dialog call raised it again.
        SetContinueFlag(false);
        ScopedDialogScript script([&](HWND dlg) {
            EXPECT_EQ(Field(dlg, IDC_ECHO_INTENSITY), c.intensity);
            EXPECT_EQ(Field(dlg, IDC_ECHO_TIME), c.timeText);
            EXPECT_EQ(BarPosition(dlg, IDC_ECHO_TIME_BAR), c.timeBar);
            EXPECT_EQ(IsDlgButtonChecked(dlg, c.checkedMode), BST_CHECKED);
            EXPECT_EQ(Field(dlg, IDC_ECHO_ROOM), "30");
            EXPECT_EQ(Field(dlg, IDC_ECHO_COLOUR), "0.75");
            EXPECT_EQ(BarPosition(dlg, IDC_ECHO_ROOM_BAR), 40 - 20);    // room position 50 - 30
            EXPECT_EQ(BarPosition(dlg, IDC_ECHO_COLOUR_BAR), 100 - 25); // colour position 25
            RECT r;
            GetWindowRect(dlg, &r);
            EXPECT_GE(r.bottom - r.top, ECHO_DIALOG_MIN_HEIGHT);
            return IDCANCEL;
        });
        EXPECT_EQ(OpenReverbDialog(IDD_REVERB_DIALOG, &record, &reverb), IDCANCEL);
        EXPECT_TRUE(GetContinueFlag());
    }
}

// Passes null for the record, then for the reverb. Closing with OK makes the dialog go through its
// storing path with the missing pointer, which Cancel would not show.
TEST_F(ReverbDialogTest, WithoutRecordOrReverbTheirControlsAreDisabled) {
    struct Case {
        bool record, reverb;
        std::vector<int> disabled, enabled;
    } cases[] = {
        {false, true, {502, 504, 505, 506, IDC_ECHO_TEST}, {503, IDC_ECHO_ROOM_BAR, IDC_ECHO_ROOM}},
        {true,
         false,
         {IDC_ECHO_ROOM_BAR, IDC_ECHO_COLOUR_BAR, IDC_ECHO_ROOM, IDC_ECHO_COLOUR, 506},
         {502, 505, IDC_ECHO_TEST, IDC_ECHO_TIME}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EchoRecord record{400, 16383, ECHO_MODE_REVERB};
        ScopedDialogScript script([&](HWND dlg) {
            for (int id : c.disabled)
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
            for (int id : c.enabled)
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
            // The tempo follows from the stored time: 60000 / 300 = 200 beats a minute.
            if (!c.record) { // the stored values of the last OK, mode 1
                EXPECT_EQ(Field(dlg, IDC_ECHO_INTENSITY), "80");
                EXPECT_EQ(Field(dlg, IDC_ECHO_TIME), "300");
                EXPECT_EQ(IsDlgButtonChecked(dlg, 503), BST_CHECKED);
                EXPECT_EQ(Field(dlg, IDC_ECHO_BPM), "200.000");
            }
            return IDOK;
        });
        EXPECT_EQ(
            OpenReverbDialog(IDD_REVERB_DIALOG, c.record ? &record : nullptr, c.reverb ? &reverb : nullptr),
            IDOK);
    }
}

// Each case edits the open dialog through its window messages, checks the reverb while the dialog
// is still open, then closes it. OK must keep the live values and store intensity and time; Cancel
// must bring back the old settings and a silent reverb.
TEST_F(ReverbDialogTest, EditsReachTheReverbAndOkOrCancelDecide) {
    struct Expect {
        float room, time, dry, damping;
    };
    // The last two members count after OK alone. Cancel cases leave them at their defaults, since
    // the stored 80 and 300 must then survive.
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        std::vector<std::pair<int, const char*>> fields; // after the edits
        int answer;
        Expect live;             // the reverb while the dialog is open
        int savedIntensity = 80; // SaveSampleBase after closing
        int savedTime = 300;
    };
    // Repeats the parameters set by Fresh and is also the state Cancel has to restore, so the two
    // must be changed together.
    const Expect untouched{30.0f, 1500.0f, 0.25f, 0.75f};
    const std::vector<Case> cases = {
        {"nothing changed, OK remembers the shown values", [](HWND) {}, {}, IDOK, untouched, 75, 1500},
        {"room typed out of range",
         [](HWND d) {
             // 60 lies above the 50 that the bar reaches. The result is 20, neither the nearest
             // limit nor the earlier 30.
             Type(d, IDC_ECHO_ROOM, "60");
             LeaveField(d, IDC_ECHO_ROOM);
         },
         {{IDC_ECHO_ROOM, "20"}},
         IDOK,
         {20.0f, 1500.0f, 0.25f, 0.75f},
         75,
         1500},
        {"damping typed out of range, then a good one",
         [](HWND d) {
             // Unlike the room, a refused damping puts the previous value back in the field. The
             // accepted 0.5 is then rewritten with two decimals.
             Type(d, IDC_ECHO_COLOUR, "5");
             LeaveField(d, IDC_ECHO_COLOUR);
             EXPECT_EQ(Field(d, IDC_ECHO_COLOUR), "0.75");
             Type(d, IDC_ECHO_COLOUR, "0.5");
             LeaveField(d, IDC_ECHO_COLOUR);
         },
         {{IDC_ECHO_COLOUR, "0.50"}},
         IDOK,
         {30.0f, 1500.0f, 0.25f, 0.5f},
         75,
         1500},
        {"room and colour bars at their far ends",
         [](HWND d) {
             Drag(d, IDC_ECHO_ROOM_BAR, 0);
             Drag(d, IDC_ECHO_COLOUR_BAR, 100);
         },
         {{IDC_ECHO_ROOM, "10"}, {IDC_ECHO_COLOUR, "1.00"}},
         IDCANCEL,
         {10.0f, 1500.0f, 0.25f, 1.0f}},
        {"the other far ends",
         [](HWND d) {
             Drag(d, IDC_ECHO_ROOM_BAR, 40);
             Drag(d, IDC_ECHO_COLOUR_BAR, 0);
         },
         {{IDC_ECHO_ROOM, "50"}, {IDC_ECHO_COLOUR, "0.00"}},
         IDCANCEL,
         {50.0f, 1500.0f, 0.25f, 0.0f}},
        {"time typed below and above the reverb's range",
         [](HWND d) {
             // The reverb follows the typing without LeaveField: -5 counts as 1, so the thumb goes
             // to 9999, and 20000 counts as 10000, so it goes to 0.
             Type(d, IDC_ECHO_TIME, "-5");
             EXPECT_EQ(BarPosition(d, IDC_ECHO_TIME_BAR), 10000 - 1);
             Type(d, IDC_ECHO_TIME, "20000");
             EXPECT_EQ(BarPosition(d, IDC_ECHO_TIME_BAR), 0);
         },
         {},
         IDCANCEL,
         {30.0f, 10000.0f, 0.25f, 0.75f}},
        {"intensity typed above 100, then a button",
         [](HWND d) {
             // In reverberation mode the bar stops at its top, 100. The button then sets 50, which
             // gives a dry fraction of 1 - 50/100 = 0.5.
             Type(d, IDC_ECHO_INTENSITY, "150");
             EXPECT_EQ(BarPosition(d, IDC_ECHO_INTENSITY_BAR), 0);
             Click(d, IDC_ECHO_INTENSITY_50);
         },
         {{IDC_ECHO_INTENSITY, "50"}},
         IDOK,
         {30.0f, 1500.0f, 0.5f, 0.75f},
         50,
         1500},
        {"time button and tempo",
         [](HWND d) {
             // 120 beats a minute are 60000 / 120 = 500 ms, the time the button has just set, so
             // the field must not move.
             Click(d, IDC_ECHO_TIME_500);
             EXPECT_EQ(Field(d, IDC_ECHO_TIME), "500");
             Type(d, IDC_ECHO_BPM, "120");
             LeaveField(d, IDC_ECHO_BPM);
             EXPECT_EQ(Field(d, IDC_ECHO_TIME), "500");
             Type(d, IDC_ECHO_BPM, "0");
             LeaveField(d, IDC_ECHO_BPM); // one beat a minute: 60 s, kept to 10 s
         },
         {{IDC_ECHO_TIME, "10000"}},
         IDOK,
         {30.0f, 10000.0f, 0.25f, 0.75f},
         75,
         10000},
        {"time and intensity bars, by thumb and by line",
         [](HWND d) {
             // With the maximum at the top, one line up adds 1 to the time: 800 becomes 801. A
             // page down moves the intensity thumb from 60 to 70, so 40 becomes 30 and the dry
             // fraction 0.7.
             Drag(d, IDC_ECHO_TIME_BAR, 10000 - 800);
             SendMessageA(d, WM_VSCROLL, SB_LINEUP,
                          reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_ECHO_TIME_BAR)));
             Drag(d, IDC_ECHO_INTENSITY_BAR, 100 - 40);
             SendMessageA(d, WM_VSCROLL, SB_PAGEDOWN,
                          reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_ECHO_INTENSITY_BAR)));
         },
         {{IDC_ECHO_TIME, "801"}, {IDC_ECHO_INTENSITY, "30"}},
         IDOK,
         {30.0f, 801.0f, 0.7f, 0.75f},
         30,
         801},
        {"a mode other than reverberation limits the time and leaves the reverb",
         [](HWND d) {
             // 3000 reaches the reverb while its mode is still chosen. After the switch the field
             // drops to 2000, yet the reverb keeps 3000 and its dry fraction, whatever is typed
             // next.
             Type(d, IDC_ECHO_TIME, "3000");
             Click(d, 503);
             EXPECT_EQ(Field(d, IDC_ECHO_TIME), "2000");
             Type(d, IDC_ECHO_TIME, "2500"); // the bar stops at 2000, the field is read on OK
             EXPECT_EQ(BarPosition(d, IDC_ECHO_TIME_BAR), 0);
             Type(d, IDC_ECHO_INTENSITY, "150"); // kept: the exchange takes up to 200
         },
         {{IDC_ECHO_INTENSITY, "150"}},
         IDOK,
         {30.0f, 3000.0f, 0.25f, 0.75f},
         150,
         2500},
        {"track delay sets full intensity, reverberation 30 and the reverb's time",
         [](HWND d) {
             // Returning to 506 does not bring back the 75 the dialog opened with: the intensity
             // becomes 30, hence dry 0.7, and the time is taken from the reverb.
             Click(d, 505);
             EXPECT_EQ(Field(d, IDC_ECHO_INTENSITY), "100");
             Click(d, 506);
         },
         {{IDC_ECHO_INTENSITY, "30"}, {IDC_ECHO_TIME, "1500"}},
         IDOK,
         {30.0f, 1500.0f, 0.7f, 0.75f},
         30,
         1500},
        {"an intensity the exchange refuses is not remembered",
         [](HWND d) {
             // 250 exceeds the exchange's limit of 200, so neither value is stored, not even the
             // valid time of 1500. The dialog still closes with IDOK.
             Click(d, 502);
             Type(d, IDC_ECHO_INTENSITY, "250");
         },
         {},
         IDOK,
         untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EchoRecord record{1500, 24575, ECHO_MODE_REVERB}; // intensity 75
        ScopedDialogScript script([&](HWND dlg) {
            c.act(dlg);
            for (const auto& [id, text] : c.fields)
                EXPECT_EQ(Field(dlg, id), text) << id;
            // Checked before the script answers, which proves that edits act at once and not on
            // OK. The dry fraction is computed from the intensity, so it is compared with a
            // tolerance.
            EXPECT_FLOAT_EQ(reverb.rv_RoomSize, c.live.room);
            EXPECT_FLOAT_EQ(reverb.rv_ReverbTime, c.live.time);
            EXPECT_NEAR(reverb.rv_DryFraction, c.live.dry, 1e-6);
            EXPECT_FLOAT_EQ(reverb.rv_Damping, c.live.damping);
            EXPECT_NE(reverb.rv_Memory, nullptr);
            // Something rings in the lines, which Cancel's rebuild must silence.
            if (reverb.rv_Memory)
                reverb.rv_Memory[0] = 0.5f;
            return c.answer;
        });
        EXPECT_EQ(OpenReverbDialog(IDD_REVERB_DIALOG, &record, &reverb), c.answer);
        const Expect after = c.answer == IDOK ? c.live : untouched;
        EXPECT_FLOAT_EQ(reverb.rv_RoomSize, after.room);
        EXPECT_FLOAT_EQ(reverb.rv_ReverbTime, after.time);
        EXPECT_NEAR(reverb.rv_DryFraction, after.dry, 1e-6);
        EXPECT_FLOAT_EQ(reverb.rv_Damping, after.damping);
        if (c.answer == IDCANCEL) {
            // A second reverb built from the original settings supplies the expected line lengths.
            // Putting back the parameters without rebuilding would pass the checks above but leave
            // lines sized for the edited room.
            ReverbState fresh{};
            fresh.rv_RoomSize = untouched.room;
            fresh.rv_ReverbTime = untouched.time;
            fresh.rv_Damping = untouched.damping;
            ReverbSetup(nullptr, &fresh);
            EXPECT_EQ(reverb.rv_TotalLength, fresh.rv_TotalLength);
            EXPECT_EQ(reverb.rv_CombLength[0], fresh.rv_CombLength[0]);
            ReverbFree(&fresh);
            ASSERT_NE(reverb.rv_Memory, nullptr);
            bool silent = true;
            for (int32_t i = 0; i < reverb.rv_TotalLength; ++i)
                silent = silent && reverb.rv_Memory[i] == 0.0f;
            EXPECT_TRUE(silent);
        }
        EXPECT_EQ(SaveSampleBase.ssb_EchoIntensity, c.answer == IDOK ? c.savedIntensity : 80);
        EXPECT_EQ(SaveSampleBase.ssb_EchoTime, c.answer == IDOK ? c.savedTime : 300);
    }
}

// The dialog is the first question and the message box the second. The count is asserted first
// because the lines after it index the second entry.
TEST_F(ReverbDialogTest, RefusedValuesOnOkTellTheUser) {
    EchoRecord record{500, 16383, ECHO_MODE_RETURN};
    ScopedDialogScript script([](HWND d) {
        Type(d, IDC_ECHO_INTENSITY, "250");
        return IDOK;
    });
    OpenReverbDialog(IDD_REVERB_DIALOG, &record, &reverb);
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].kind, "MessageBox");
    EXPECT_EQ(script.asked[1].text, "Veuillez entrer un nombre entier compris entre 0 et 200.");
    EXPECT_EQ(SaveSampleBase.ssb_EchoIntensity, 80);
}

// The picture, captured and read back by Python with PIL at the pixels the dialog draws: the
// decay of the reverberation mode, the echoes of the others.
TEST_F(ReverbDialogTest, PictureShowsTheDecayOrTheEchoes) {
    // The emptiness test comes first, so no command is run without an interpreter. Without PIL the
    // checker cannot read the picture, and the test is skipped instead of failing.
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with PIL is not installed";
    testsupport::ScopedTempDir dir;
    struct Case {
        int32_t time, level, mode;
    } cases[] = {
        {3000, 26214, ECHO_MODE_REVERB},      {300, 32767, ECHO_MODE_REVERB},
        {10000, 3276, ECHO_MODE_REVERB},      {400, 29490, ECHO_MODE_RETURN},
        {1000, 32767, ECHO_MODE_MULTI_TAP},   {250, 16383, ECHO_MODE_DELAY},
        {1800, 26214, ECHO_MODE_TRACK_DELAY},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.mode) + "_" + std::to_string(c.time);
        SCOPED_TRACE(name);
        // Reverb and record get the same time, so one number can be handed to the checker.
        reverb.rv_ReverbTime = float(c.time);
        EchoRecord record{c.time, c.level, c.mode};
        const std::string png = dir.file("echo" + name + ".png");
        int ox = 0, oy = 0, intensity = -1;
        ScopedDialogScript script([&](HWND dlg) {
            EXPECT_TRUE(win32::CaptureWindow(dlg, png));
            // The checker needs the client area's offset within the captured window. With the
            // window at (100, 50) and the client origin at (103, 72) on screen, ox is 3 and oy is
            // 22.
            POINT client{0, 0};
            ClientToScreen(dlg, &client);
            RECT window;
            GetWindowRect(dlg, &window);
            ox = client.x - window.left;
            oy = client.y - window.top;
            // Taken from the field, so the picture is checked against the intensity the dialog
            // shows and the conversion from level is not repeated here.
            intensity = std::stoi(Field(dlg, IDC_ECHO_INTENSITY));
            return IDCANCEL;
        });
        OpenReverbDialog(IDD_REVERB_DIALOG, &record, &reverb);
        const std::string checker =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/reverb_dialog_check.py";
        std::string report;
        // Exit code 0 means the picture matches. The checker's error output is folded into the
        // report, which is printed on failure.
        const int rc =
            testsupport::RunCommand(python + " " + checker + " " + png + " " + std::to_string(ox) + " " +
                                        std::to_string(oy) + " " + std::to_string(c.time) + " " +
                                        std::to_string(intensity) + " " + std::to_string(c.mode) + " 2>&1",
                                    &report);
        EXPECT_EQ(rc, 0) << report;
    }
}

} // namespace
