// Wheel turns in a skinned dialog that forwards them reach the legacy controls under the mouse
// pointer: a fader steps by 10, with Shift by 1; a knob likewise.
#include "QVTestSupport.h"
#include "SOLEN/CTilKnob.h"
#include "SOLEN/QV_Fader.h"

#include "WOXBeautyDialog.h"
#include "WOXRuviBeautyDialog.h"

#include <gtest/gtest.h>
#include <win32/dialog.h>
#include <win32/userinject.h>

namespace {

// The id belongs to this test alone: the template is registered under it first, and both the
// constructor and CreateModeless then look it up.
constexpr UINT kTemplateId = 7467;

class CWheelDialog : public CWOXRuvi_BeautyDialog {
public:
    CWheelDialog() : CWOXRuvi_BeautyDialog(kTemplateId, nullptr) {}
};

TEST(WheelForwarding, ASkinnedDialogTurnsTheControlUnderThePointer) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    t.caption = "Nettoyage";
    t.cx = 200;
    t.cy = 100;
    win32::RegisterDialogTemplate(kTemplateId, t);
    CWheelDialog dlg;
    ASSERT_TRUE(dlg.CreateModeless(kTemplateId, nullptr));
    dlg.SetWindowPos(nullptr, 100, 100, 400, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    dlg.ShowWindow(SW_SHOW);
    // Without this flag the dialog handles WM_MOUSEWHEEL itself, and neither control would move.
    dlg.ModifyDialogFlags(WOXBDLG_FLG_MOUSE_REFLECT, TRUE);

    CDIB sheet;
    qvtest::MakeSheet(sheet, 200, 20, [](int, int) { return 0x202020u; });
    QV_Fader fader;
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 210, 30}, &dlg, 31));
    ASSERT_TRUE(fader.Init(31, 100, 0, 50, &dlg, &sheet, &sheet, QVF_HORIZONTAL, 0, 0, 200, 20, 10, 20));
    CTilKnob knob;
    ASSERT_TRUE(knob.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{250, 10, 314, 74}, &dlg, 32));
    ASSERT_TRUE(knob.Init(32, 100, 0, kQVKeyColour, 40, &dlg, 0));
    qvtest::Pump();

    // The message goes to the dialog, not to the control. Only the cursor position tells the two
    // controls apart, so the cursor must be set and the queue pumped before the send.
    auto turn = [&](CWnd& over, short delta, bool shift) {
        POINT at{5, 5};
        over.ClientToScreen(&at);
        ::SetCursorPos(at.x, at.y);
        // Shift is given twice, as an injected key state and as MK_SHIFT in the message, so a
        // control sees the same answer whichever it asks.
        if (shift)
            win32::InjectKey(VK_SHIFT, true);
        qvtest::Pump();
        // The cast to WORD keeps the bits of a negative turn: -120 travels as 0xFF88 in the high
        // word.
        const WPARAM wheel = MAKEWPARAM(shift ? MK_SHIFT : 0, static_cast<WORD>(delta));
        dlg.SendMessage(WM_MOUSEWHEEL, wheel, MAKELPARAM(at.x, at.y));
        if (shift)
            win32::InjectKey(VK_SHIFT, false);
        qvtest::Pump();
    };
    // The cases build on each other, since neither control is reset. The fader starts at 50 and
    // goes 60, 61, 51; the knob starts at 40 and goes 50, 49. Reordering rows changes the expected
    // values.
    const struct {
        bool knob;
        short delta;
        bool shift;
        int want;
    } cases[] = {{false, 120, false, 60}, {false, 120, true, 61}, {false, -120, false, 51},
                 {true, 120, false, 50},  {true, -120, true, 49}};
    for (const auto& c : cases) {
        turn(c.knob ? static_cast<CWnd&>(knob) : static_cast<CWnd&>(fader), c.delta, c.shift);
        EXPECT_EQ(c.knob ? knob.GetValue() : fader.GetPos(), c.want)
            << (c.knob ? "knob" : "fader") << " delta " << c.delta << (c.shift ? " with Shift" : "");
    }
    knob.DestroyWindow();
    fader.DestroyWindow();
    dlg.DestroyWindow();
    qvtest::Pump();
}

} // namespace
