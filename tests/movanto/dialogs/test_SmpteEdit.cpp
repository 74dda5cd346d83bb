// The time-code edit field: typed and stepped values, relative input, the value history and the
// answers of its menus.
#include "dialogs/SmpteEdit.h"

#include "RequesterTestSupport.h"

#include "dialogs/TimeFormatting.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>

#include "win32/present.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kEditId = 7801;
// The rate divides evenly by 25, 50 and 100, so the expected lengths are whole samples: a frame at
// 25 fps is 1920, half a frame 960, 10 ms 480.
constexpr int32_t kRate = 48000;

// Stands in as the field's owner and logs its notices in order of arrival, before the base class
// handles them. Tests clear the log just before the action they judge, then look at its size or
// last entry.
class RecordingParent : public CWnd {
public:
    // For WM_COMMAND the second value packs the control id in the low word and the notification
    // code in the high word; for WM_SMPTE_FORMAT_CHANGED it is the new format.
    std::vector<std::pair<UINT, WPARAM>> seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND || message == WM_SMPTE_FORMAT_CHANGED)
            seen.push_back({message, wParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Builds a real parent window with the field as its child. Tables in the tests reuse this one
// window for their rows, so each row has to set again whatever the row before may have changed.
class SmpteEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetGuiThreadId(GetCurrentThreadId());
        // The value history is static and outlives the field, so it is emptied here and again in
        // TearDown; otherwise values from one test would show up in the menus and history checks
        // of another.
        CSmpteEdit::ClearHistory();
        project.pi_Type = PI_TYPE_WAVE;
        project.pi_Periods = kRate;
        project.pi_FrameRate = 25.0;
        project.pi_TimeFormat = TF_SMPTE_25;
        // At 120 beats a minute a beat is half a second, 24000 samples, and a bar of four beats is
        // 96000. The step entries for bars rely on these numbers.
        project.pi_BPM = 120.0;
        project.pi_BarMeasures[0] = project.pi_BarMeasures[1] = 4;
        project.pi_TicksPerQuarter = 384;
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a window
        // that was not created.
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "smpte", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
        ASSERT_TRUE(
            edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 200, 25), &parent, kEditId));
    }
    // The field goes before its parent, because destroying the parent first would take the child
    // window with it.
    void TearDown() override {
        edit.DestroyWindow();
        parent.DestroyWindow();
        CSmpteEdit::ClearHistory();
        SetGuiThreadId(0);
    }
    std::string Text() {
        CString s;
        edit.GetWindowText(s);
        return s.GetString();
    }
    // Hands the key straight to PreTranslateMessage and ignores the answer. Nothing is dispatched
    // afterwards, so a key the field leaves to the default edit handling has no effect here.
    void Key(UINT key) {
        MSG m{edit.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
        edit.PreTranslateMessage(&m);
    }
    void Chars(const char* text) {
        for (const char* c = text; *c; ++c) {
            // The detour through unsigned char keeps a character above 127 from being
            // sign-extended into a huge WPARAM.
            MSG m{edit.m_hWnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 0, 0, {}};
            edit.PreTranslateMessage(&m);
        }
    }
    // Runs a script: letters name keys (U up, D down, P page up, N page down, H home, E end,
    // L left, R right, B backspace, X delete, F focus in), "'..." types the rest.
    void Run(const std::string& script) {
        for (size_t i = 0; i < script.size(); ++i) {
            switch (script[i]) {
            case 'U':
                Key(VK_UP);
                break;
            case 'D':
                Key(VK_DOWN);
                break;
            case 'P':
                Key(VK_PRIOR);
                break;
            case 'N':
                Key(VK_NEXT);
                break;
            case 'H':
                Key(VK_HOME);
                break;
            case 'E':
                Key(VK_END);
                break;
            case 'L':
                Key(VK_LEFT);
                break;
            case 'R':
                Key(VK_RIGHT);
                break;
            case 'B':
                Key(VK_BACK);
                break;
            case 'X':
                Key(VK_DELETE);
                break;
            case 'F':
                // Calls the focus handler directly, without moving the real input focus.
                edit.OnGainFocus();
                break;
            // The quote takes the whole rest of the script as typed text and ends the run, so key
            // letters must stand before it: "HR'0307" is Home, Right, then the four digits.
            case '\'':
                Chars(script.c_str() + i + 1);
                return;
            default:
                // FAIL leaves only this helper; the calling test goes on and is reported as
                // failed.
                FAIL() << "script " << script;
            }
        }
    }
    // Converts to samples at a fixed 25 fps, whatever the project says. It multiplies before
    // dividing, so no fraction is lost: Frames(1, 23) is 48000 + 23 * 1920 = 92160.
    int64_t Frames(int64_t seconds, int64_t frames) { return seconds * kRate + frames * kRate / 25; }

    ProjektInfo project{};
    RecordingParent parent;
    CSmpteEdit edit;
};

TEST_F(SmpteEditTest, TypedAndSteppedValues) {
    struct Case {
        const char* name;
        int32_t format;
        int32_t flags;
        int64_t start;
        const char* script;
        const char* text;
        int64_t position;
    };
    const int64_t s = kRate;
    // In the scripts E selects the rightmost field and L moves one to the left, so "EL" reaches
    // the seconds. Page up there goes from 55 to 60 seconds and not to 65, as a large step halts
    // where the field carries over. After "+500" the text shows the offset of 5 seconds while the
    // position is already the sum, 60 + 5 = 65 seconds.
    const Case cases[] = {
        {"digits enter from the right", TF_SMPTE_25, 0, 0, "F'123", "00:00:01:23", Frames(1, 23)},
        {"up on the last frame carries", TF_SMPTE_25, 0, Frames(1, 24), "EU", "00:00:02:00", 2 * s},
        {"down at zero stays", TF_SMPTE_25, 0, 0, "ED", "00:00:00:00", 0},
        {"down at zero with negatives", TF_SMPTE_25, SMPTE_FLAG_NEGATIVE, 0, "ED", "-00:00:00:01",
         -Frames(0, 1)},
        {"page up on seconds stops one beyond", TF_SMPTE_25, 0, 55 * s, "ELP", "00:01:00:00", 60 * s},
        {"seconds carry into minutes", TF_SMPTE_25, 0, 59 * s, "ELU", "00:01:00:00", 60 * s},
        {"home then right then up", TF_SMPTE_25, 0, 0, "HRU", "00:01:00:00", 60 * s},
        {"digits fill a field then move", TF_SMPTE_25, 0, 0, "HR'0307", "00:03:07:00", 187 * s},
        {"backspace shifts the field right", TF_SMPTE_25, 0, 12 * s, "ELB", "00:00:01:00", 1 * s},
        {"delete zeroes the field", TF_SMPTE_25, 0, 12 * s + Frames(0, 3), "ELX", "00:00:00:03",
         Frames(0, 3)},
        {"plus makes the input relative", TF_SMPTE_25, 0, 60 * s, "F'+500", "+00:00:05:00", 65 * s},
        {"refused letter keeps the text", TF_SMPTE_25, 0, 2 * s, "F'a", "00:00:02:00", 2 * s},
        {"hours step by ten", TF_SMPTE_25, SMPTE_FLAG_CLOCK, 0, "HP'", "10:00:00:00", 36000 * s},
        {"samples field steps", TF_SAMPLES, 0, 5, "EU", "6", 6},
        {"no text form reads 0", 21, 0, 1234, "B", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmpteEdit::ClearHistory();
        project.pi_TimeFormat = c.format;
        // Emptied before Init so that a row cannot pass on text left by the row before, above all
        // the last one, which expects an empty text.
        edit.SetWindowText("");
        edit.Init(&project, c.start, c.flags, nullptr);
        Run(c.script);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(edit.GetPosition(), c.position);
    }
}

// Stepping the frame field with carry lands on the neighbouring frame as libavutil counts them.
TEST_F(SmpteEditTest, FrameStepsWithCarryAgreeWithLibavutil) {
    // Serves as an independent reference for the text, so the expected strings are not computed
    // with the field's own formatting.
    AVTimecode tc;
    // No flags and a start of 0 mean non-drop counting from 00:00:00:00 with no wrap at 24 hours,
    // so frame 2160000 prints as 24:00:00:00.
    ASSERT_EQ(av_timecode_init(&tc, AVRational{25, 1}, 0, 0, nullptr), 0);
    // Values on both sides of a carry: 24 ends the first second, 1499 the first minute (60 * 25 =
    // 1500), 89999 the first hour, 269999 the third and 2159999 the 24th. One step up from these
    // has to ripple through every lower field.
    const int frames[] = {0, 24, 1499, 1500, 89999, 90000 * 3 - 1, 2159999};
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        for (int step : {1, -1}) {
            const int target = frame + step;
            // Frame 0 has no lower neighbour here, since Init gets no flag that admits negative
            // values.
            if (target < 0)
                continue;
            edit.Init(&project, Frames(0, frame), 0, nullptr);
            Run(step > 0 ? "EU" : "ED");
            char expected[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&tc, expected, target);
            EXPECT_EQ(Text(), expected);
            EXPECT_EQ(edit.GetPosition(), Frames(0, target));
        }
    }
}

// Calls the limit check directly, with fields counted from the right starting at 0. The result
// tells the side that was exceeded: 1 above, -1 below, 0 when the value was in range; milliseconds
// cut to two digits answer 5.
TEST_F(SmpteEditTest, ClampFieldLimitsByFormat) {
    struct Case {
        int32_t format;
        int32_t flags;
        int fromRight;
        int32_t in;
        int32_t out;
        int result;
    };
    // Limits come from the format, the flags and the project. The beat field of a bar position
    // starts at 1, so 0 becomes 1, while a length counts from 0 and turns 4 into 3. Ticks end at
    // 383 because the project has 384 per quarter. Hours stop at 23 only with the clock flag;
    // without it 24 passes.
    const Case cases[] = {
        {TF_SMPTE_25, 0, 0, 25, 24, 1},
        {TF_SMPTE_25, 0, 1, 60, 59, 1},
        {TF_SMPTE_25, 0, 0, -1, 0, -1},
        {TF_SMPTE_24, 0, 0, 24, 23, 1},
        {TF_SMPTE_30, 0, 0, 30, 29, 1},
        {TF_CD_MSF, 0, 0, 75, 74, 1},
        {TF_FEET_40, 0, 0, 40, 39, 1},
        {TF_FEET_16, 0, 0, 16, 15, 1},
        {TF_SAMPLES, 0, 2, 1000, 999, 1},
        {TF_MILLISECONDS, SMPTE_FLAG_MS_TWO_DIGITS, 0, 100, 99, 5},
        {TF_MILLISECONDS, SMPTE_FLAG_MS_TWO_DIGITS, 1, 5000, 5000, 0},
        {TF_SMPTE_MS, 0, 0, 1000, 999, 1},
        {TF_HMS, SMPTE_FLAG_CLOCK, 2, 24, 23, 1},
        {TF_HMS, 0, 2, 24, 24, 0},
        {TF_BARS, 0, 1, 0, 1, -1},
        {TF_BARS, SMPTE_FLAG_LENGTH, 1, 4, 3, 1},
        {TF_BARS, 0, 0, 384, 383, 1},
        {TF_SMPTE_CURRENT, 0, 0, 25, 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << " field " << c.fromRight << " in " << c.in);
        project.pi_TimeFormat = c.format;
        edit.Init(&project, 0, c.flags, nullptr);
        // ClampField writes the limited value back through the pointer, so it gets a copy and the
        // table stays constant.
        int32_t v = c.in;
        EXPECT_EQ(edit.ClampField(&v, c.fromRight), c.result);
        EXPECT_EQ(v, c.out);
    }
}

// Texts the field did not write (pasted, set by hand) are stepped and typed into without harm.
TEST_F(SmpteEditTest, ForeignTextsAreHandledSafely) {
    // Covers no digits, separators alone, a sign alone, a number far beyond 64 bits and twelve
    // fields, more than a time code has.
    const char* texts[] = {
        "", "abc", "::::", "+", "-", "99999999999999999999999999:99", "1:2:3:4:5:6:7:8:9:10:11:12"};
    for (int32_t format : {TF_SMPTE_25, TF_SAMPLES, TF_BARS, TF_CD_MSF, 21}) {
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << format << " " << text);
            project.pi_TimeFormat = format;
            edit.Init(&project, 0, SMPTE_FLAG_NEGATIVE, nullptr);
            // The text is set after Init, which writes the field's own text and would replace it.
            edit.SetWindowText(text);
            // A bare caret at the start means that the first key finds no field selected.
            edit.SetSel(0, 0);
            // Goes once through each key the script knows except focus, then types digits, both
            // signs and a dot.
            Run("UDPNHELRBX'1+-9.");
            edit.OnLoseFocus();
            // The lowest 64-bit value has no positive counterpart, so the position must stay at
            // least one above it to be negated without overflow. Apart from this bound the test
            // asks only that the calls return.
            EXPECT_GE(edit.GetPosition(), INT64_MIN + 1);
        }
    }
}

TEST_F(SmpteEditTest, VerticalDragStepsTheFieldByEightPixels) {
    struct Case {
        WPARAM keys;
        int32_t flags;
        const char* text;
    };
    // The drag goes from y 90 to y 10, 80 pixels up, which makes ten steps of eight. Control
    // multiplies a step by ten, giving 100, unless the no-carry flag holds it at 10.
    const Case cases[] = {{0, 0, "10"}, {MK_CONTROL, 0, "100"}, {MK_CONTROL, SMPTE_FLAG_DRAG_NO_CARRY, "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        project.pi_TimeFormat = TF_SAMPLES;
        edit.Init(&project, 0, c.flags | SMPTE_FLAG_NOTIFY_RELEASE | SMPTE_FLAG_NO_UNITS, nullptr);
        // The click that gives the focus selects the whole text; the next one drags.
        parent.SetFocus();
        // The parent took the focus just before, so this is a real change of focus on each pass; a
        // field that already had it would not treat the next click as the focusing one.
        edit.SetFocus();
        edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 90));
        edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 90));
        EXPECT_TRUE(edit.IsWholeSelected());
        // Drops the notices of the focusing click, so the checks below see only those of the drag.
        parent.seen.clear();
        // The y of 90 lies below the 20 pixel high field. That works because the message is sent
        // straight to the window, with no hit test in between.
        edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 90));
        edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | c.keys, MAKELPARAM(3, 10));
        edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 10));
        EXPECT_EQ(Text(), c.text);
        EXPECT_TRUE(edit.IsModified());
        const std::pair<UINT, WPARAM> changed{WM_COMMAND, MAKEWPARAM(kEditId, EN_CHANGE)};
        // With the release flag the field reports the end of a drag as EN_KILLFOCUS, although the
        // focus does not move here.
        const std::pair<UINT, WPARAM> released{WM_COMMAND, MAKEWPARAM(kEditId, EN_KILLFOCUS)};
        ASSERT_FALSE(parent.seen.empty());
        // The change notice may come at any place and more than once, but the release notice has
        // to be the last.
        EXPECT_NE(std::find(parent.seen.begin(), parent.seen.end(), changed), parent.seen.end());
        EXPECT_EQ(parent.seen.back(), released);
    }
}

// The button of the click that gave the focus (and selected the whole text) still held: moving
// away puts the caret under the mouse and drags the field there.
TEST_F(SmpteEditTest, MovingAwayFromTheFocusClickDragsTheFieldUnderTheMouse) {
    struct Case {
        const char* name;
        bool readOnly;
        WPARAM buttons;
        const char* text;
    };
    const Case cases[] = {{"held", false, MK_LBUTTON, "00:02:00:00"},
                          {"read-only", true, MK_LBUTTON, "00:00:00:00"},
                          {"button up", false, 0, "00:00:00:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.pi_TimeFormat = TF_SMPTE_25;
        edit.Init(&project, kRate, SMPTE_FLAG_NO_UNITS, nullptr);
        // Puts each row at 00:00:00:00 although Init started at one second, so the expected texts
        // count steps from zero.
        edit.SetPosition(0);
        edit.SetReadOnly(c.readOnly);
        parent.SetFocus();
        edit.SetFocus();
        // Character 4 is the second digit of the minutes in "00:00:00:00"; taking its place from
        // the control keeps the test independent of the font.
        const int first = edit.PosFromChar(0).x, minutes = edit.PosFromChar(4).x;
        edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first + 1, 10));
        ASSERT_TRUE(edit.IsWholeSelected());
        // This first move down to y 26 only sets the caret and the origin of the drag. The click
        // and the last move share y 10, so two minutes can only come from counting from 26: 16
        // pixels, two steps.
        edit.SendMessage(WM_MOUSEMOVE, c.buttons, MAKELPARAM(minutes + 1, 26));
        edit.SendMessage(WM_MOUSEMOVE, c.buttons, MAKELPARAM(minutes + 1, 10)); // 16 px up: two steps
        edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(minutes + 1, 10));
        EXPECT_EQ(Text(), c.text);
        edit.SetReadOnly(FALSE);
    }
}

TEST_F(SmpteEditTest, EnterAndEscapeFollowTheFlags) {
    struct Case {
        int32_t flags;
        UINT key;
        int32_t setFlag;
        size_t notices;
    };
    // The dialog flag records the key in the field's flags without telling the parent. A notify
    // flag adds exactly one notice, and for Enter it works without the dialog flag too.
    const Case cases[] = {
        {SMPTE_FLAG_DIALOG_KEYS, VK_RETURN, SMPTE_FLAG_ENTER_PRESSED, 0},
        {SMPTE_FLAG_DIALOG_KEYS | SMPTE_FLAG_NOTIFY_KEYS, VK_ESCAPE, SMPTE_FLAG_ESCAPE_PRESSED, 1},
        {SMPTE_FLAG_NOTIFY_ENTER, VK_RETURN, SMPTE_FLAG_ENTER_PRESSED, 1},
    };
    for (const Case& c : cases) {
        edit.Init(&project, kRate, c.flags, nullptr);
        // Cleared after Init, so that only messages caused by the key are counted.
        parent.seen.clear();
        Key(c.key);
        EXPECT_TRUE(edit.GetFlags() & c.setFlag);
        EXPECT_EQ(parent.seen.size(), c.notices);
    }
    // Escape without the dialog flag shows the starting value again.
    edit.Init(&project, kRate, 0, nullptr);
    // Moves the value one frame past the start, 1920 samples, so that Escape has something to take
    // back.
    Run("EU");
    Key(VK_ESCAPE);
    EXPECT_EQ(edit.GetPosition(), kRate);
    EXPECT_EQ(Text(), "00:00:01:00");
}

TEST_F(SmpteEditTest, WheelStepsAndDoubleClickZeroes) {
    edit.Init(&project, 5 * kRate, 0, nullptr);
    Run("EL");
    // This message carries the wheel delta in the low word, unlike WM_MOUSEWHEEL, which has it in
    // the high word and the key state in the low one. The cast stores -120 as 65416, so the field
    // must read it back as signed; as an unsigned number it would step up.
    MSG wheel{edit.m_hWnd, WM_SMPTE_WHEEL, MAKEWPARAM(static_cast<WORD>(-120), 0), 0, 0, {}};
    EXPECT_TRUE(edit.PreTranslateMessage(&wheel));
    EXPECT_EQ(Text(), "00:00:04:00");
    // Control makes one notch count ten: the seconds go from 4 to 14.
    edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
    EXPECT_EQ(Text(), "00:00:14:00");
    // The value becomes 0 at once; the text follows when the focus leaves.
    edit.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(edit.IsWholeSelected());
    EXPECT_EQ(edit.GetPosition(), 0);
    edit.OnLoseFocus();
    EXPECT_EQ(Text(), "00:00:00:00");
}

TEST_F(SmpteEditTest, EmptyTextMeansZeroAndStaysEmpty) {
    edit.Init(&project, 5 * kRate, SMPTE_FLAG_EMPTY_IS_ZERO, nullptr);
    // The five seconds given to Init must not survive an emptied text, and losing the focus must
    // not write 00:00:00:00 into it.
    edit.SetWindowText("");
    EXPECT_EQ(edit.GetPosition(), 0);
    edit.OnLoseFocus();
    EXPECT_EQ(Text(), "");
}

TEST_F(SmpteEditTest, HistoryKeepsTenDistinctValuesMostRecentFirst) {
    for (int64_t v = 1; v <= 11; ++v)
        CSmpteEdit::AddToHistory(v);
    // Eleven values went in, so the oldest, 1, has dropped out.
    const std::vector<int64_t> expected{11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    EXPECT_EQ(CSmpteEdit::History(), expected);
    // A value already in the list is neither added twice nor moved to the front, so the order
    // stays the same.
    CSmpteEdit::AddToHistory(5);
    EXPECT_EQ(CSmpteEdit::History(), expected);
    // A modified value enters when the focus leaves; an untouched one does not.
    CSmpteEdit::ClearHistory();
    edit.Init(&project, 0, 0, nullptr);
    edit.OnGainFocus();
    edit.OnLoseFocus();
    EXPECT_TRUE(CSmpteEdit::History().empty());
    // The digits 200 fill in from the right as two seconds and no frames, 96000 samples.
    Run("F'200");
    edit.OnLoseFocus();
    EXPECT_EQ(CSmpteEdit::History(), std::vector<int64_t>{2 * kRate});
    EXPECT_EQ(Text(), "00:00:02:00");
}

TEST_F(SmpteEditTest, MenusAnswerThroughTheHook) {
    CSmpteEdit::AddToHistory(3 * kRate);
    CSmpteEdit::AddToHistory(7 * kRate);
    edit.Init(&project, 7 * kRate, 0, nullptr);
    std::string pick;
    // Answers a menu with the 1-based place of the wanted label, or 0 if it is not offered. The
    // label is captured by reference, so assigning to it later changes the next answer without a
    // new hook.
    ScopedAnswers answers([&pick](const win32::Question& q) {
        for (size_t i = 0; i < q.buttons.size(); ++i)
            if (q.buttons[i] == pick)
                return static_cast<int>(i) + 1;
        return 0;
    });
    // The current value is not offered again; the other history entry is.
    pick = "00:00:03:00";
    edit.ShowEditMenu(CPoint(10, 10));
    ASSERT_EQ(answers.Of("Menu").size(), 1u);
    // The two fixed entries come first, then the history. Seven seconds is the current value and
    // therefore missing.
    const std::vector<std::string> editItems{"Annulation", "Sélectionner tout", "00:00:03:00"};
    EXPECT_EQ(answers.Of("Menu")[0].buttons, editItems);
    EXPECT_EQ(edit.GetPosition(), 3 * kRate);
    EXPECT_TRUE(edit.IsModified());

    pick = "Annulation";
    edit.ShowEditMenu(CPoint(10, 10));
    // Undo takes back the pick from the history, which had changed seven seconds to three.
    EXPECT_EQ(edit.GetPosition(), 7 * kRate);

    pick = "Sélectionner tout";
    edit.ShowEditMenu(CPoint(10, 10));
    EXPECT_TRUE(edit.IsWholeSelected());

    // The units popup changes the format and tells the parent.
    parent.seen.clear();
    pick = "Échantillons";
    edit.ShowUnitsMenu(CPoint(10, 10));
    EXPECT_EQ(edit.GetFormat(), TF_SAMPLES);
    // Only the unit changes, not the value: 7 * 48000 = 336000 samples, shown with a dot between
    // the thousands.
    EXPECT_EQ(Text(), "336.000");
    ASSERT_FALSE(parent.seen.empty());
    EXPECT_EQ(parent.seen.back(), (std::pair<UINT, WPARAM>{WM_SMPTE_FORMAT_CHANGED, TF_SAMPLES}));
}

TEST_F(SmpteEditTest, StepEntriesSetTheirLength) {
    struct Case {
        int32_t format;
        const char* entry;
        int64_t length;
    };
    // Lengths follow from the project: a frame is 48000 / 25 = 1920 samples, half of it 960, a
    // Takt 4 * 24000 = 96000.
    const Case cases[] = {
        {TF_SAMPLES, "10 Samples", 10},       {TF_SAMPLES, "1 Second", kRate},
        {TF_SMPTE_25, "1 Frame", kRate / 25}, {TF_SMPTE_25, "1/2 Frame", kRate / 25 / 2},
        {TF_HMS, "10 ms", kRate / 100},       {TF_BARS, "1 Takt", 4 * kRate / 2},
        {TF_BARS, "1 Beat", kRate / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        project.pi_TimeFormat = c.format;
        // No provider is registered yet, so the monitor flag falls back to the field's own project
        // and its 25 fps.
        edit.Init(&project, 0, SMPTE_FLAG_MONITOR_PROJECT, nullptr);
        ScopedAnswers answers([&c](const win32::Question& q) {
            for (size_t i = 0; i < q.buttons.size(); ++i)
                if (q.buttons[i] == c.entry)
                    return static_cast<int>(i) + 1;
            return 0;
        });
        edit.ShowUnitsMenu(CPoint(10, 10));
        EXPECT_EQ(edit.GetPosition(), c.length);
        EXPECT_TRUE(edit.IsModified());
    }
    // The monitor's project, once registered, gives the frame rate.
    static ProjektInfo shown{};
    // A copy that differs only in the frame rate, so a changed step length can come from nothing
    // else. Being static, it can be returned by a lambda without captures.
    shown = project;
    shown.pi_FrameRate = 50.0;
    SetSmpteMonitorProjectProvider([] { return &shown; });
    project.pi_TimeFormat = TF_SMPTE_25;
    edit.Init(&project, 0, SMPTE_FLAG_MONITOR_PROJECT, nullptr);
    // The same entry gives 960 samples with the flag, from the monitor's 50 fps, and 1920 without
    // it, from the field's own 25.
    EXPECT_EQ(edit.StepLength(50021), kRate / 50);
    edit.Init(&project, 0, 0, nullptr);
    EXPECT_EQ(edit.StepLength(50021), kRate / 25);
    // The provider is global; left in place, it would hand its 50 fps to later tests that set the
    // monitor flag.
    SetSmpteMonitorProjectProvider(nullptr);

    // Clock and bars-only fields have no units popup.
    edit.Init(&project, 0, SMPTE_FLAG_CLOCK, nullptr);
    // This hook would pick the first entry of any menu, and the empty record afterwards shows that
    // none was opened.
    ScopedAnswers none([](const win32::Question&) { return 1; });
    edit.ShowUnitsMenu(CPoint(10, 10));
    EXPECT_TRUE(none.Of("Menu").empty());
}

// The units button drawn headless and read back by PIL/numpy against the skin tool's strip: the
// background 0xF0F0F0 in the rightmost 19 pixels with the format's icon centred on it; none with
// flag 8.
TEST_F(SmpteEditTest, TheUnitsButtonShowsTheFormatsIconFromTheStrip) {
    const struct {
        int32_t format;
        int32_t flags;
        int icon; // -1: no button
    } cases[] = {{12, 0, 1}, {6, 0, 10}, {21, 0, 14}, {9, 0, 11}, {3, 0, 0}, {13, 0, 0}, {2, 8, -1}};
    const std::string python = testsupport::SystemPython();
    ASSERT_FALSE(python.empty());
    testsupport::ScopedTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " flags " << c.flags);
        if (c.icon >= 0)
            EXPECT_EQ(CSmpteEdit::UnitsIconIndex(c.format), c.icon);
        edit.Init(&project, kRate, c.flags, nullptr);
        // Overrides the format Init took from the project, so the button has to follow a later
        // change as well.
        edit.SetFormat(c.format);
        // Paints at once; no message loop runs here that would deliver the paint before the
        // capture.
        edit.RedrawWindow();
        RECT client{};
        edit.GetClientRect(&client);
        // The picture is taken of the parent, so the field's rectangle has to be in the parent's
        // coordinates.
        MapWindowPoints(edit.m_hWnd, parent.m_hWnd, reinterpret_cast<POINT*>(&client), 2);
        const std::string png = dir.file("units.png");
        ASSERT_TRUE(win32::CaptureWindow(parent.m_hWnd, png));
        std::string out;
        // The script gets the picture, the strip, the field's left, top, width and height, the
        // button width and the icon index. For a field without a button the index is sent as 0 and
        // the width of 0 tells the difference.
        const int code = testsupport::RunCommand(
            python + " " SMPTE_UNITS_CHECK " '" + png + "' " SMPTE_UNITS_STRIP " " +
                std::to_string(client.left) + " " + std::to_string(client.top) + " " +
                std::to_string(client.right - client.left) + " " +
                std::to_string(client.bottom - client.top) + " " + std::to_string(edit.GetButtonWidth()) +
                " " + std::to_string(std::max(c.icon, 0)),
            &out);
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(edit.GetButtonWidth(), c.icon < 0 ? 0 : 19);
    }
}

// Over the selected field of a focused, not wholly selected field the pointer is the drag
// cursor 288 of the program's pictures; elsewhere, and over a whole selection, the arrow.
TEST_F(SmpteEditTest, TheDragCursorShowsOverTheSelectedField) {
    HCURSOR drag = LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDC_SMPTE_DRAG));
    ASSERT_NE(drag, nullptr);
    // Were the resource the plain arrow, the comparisons below could not tell the two cases apart.
    ASSERT_NE(drag, LoadCursorA(nullptr, IDC_ARROW));
    edit.Init(&project, int64_t(kRate) * 3661, 0, nullptr);
    parent.SetFocus();
    edit.SetFocus();
    // WM_SETCURSOR carries a hit code but no coordinates, so the real pointer is moved first and
    // the message then sent by hand. The small offset puts it inside the character and not on its
    // edge.
    auto cursorAt = [&](int charIndex) {
        CPoint at = edit.PosFromChar(UINT(charIndex));
        at.Offset(1, 2);
        edit.ClientToScreen(&at);
        SetCursorPos(at.x, at.y);
        edit.SendMessage(WM_SETCURSOR, WPARAM(edit.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_NE(cursorAt(0), drag) << "the whole text selected";
    Key(VK_HOME); // the first field selected
    int start = 0, end = 0;
    edit.GetSel(start, end);
    ASSERT_LT(start, end);
    EXPECT_EQ(cursorAt(start), drag);
    // The last character belongs to the frames while Home has selected the first field.
    EXPECT_NE(cursorAt(int(Text().size()) - 1), drag) << "beside the selection";
}

} // namespace
