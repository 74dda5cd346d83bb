// The simple-control base: the cached text, position and size, their change codes, the text
// messages, enabling, visibility and the keys passed to the parent.
#include "WOXControlGUIBase.h"
#include "WOXSimpleControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The fixture opens a visible popup parent with one child control, and its tests change that
// control both through its own setters and through plain window messages, then compare the cached
// text, place and size with what was set. A listener attached after creation collects the change
// codes, so the counts start with the test's own changes. Key messages are recorded in the
// parent's window procedure. The last two tests do without the fixture: one attaches a control to
// an existing window, the other writes painter properties through the base class and looks for
// them in the derived painter.
struct CodeLog : CWOXPropertyChangedListener {
    void PropertyChanged(const CWOX_Sender& sender, int code) override {
        // Each notification adds one entry to both vectors, so codes[i] and ids[i] belong together
        // until a test clears only one of them, as the move test does.
        codes.push_back(code);
        ids.push_back(sender.GetId());
    }
    int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
    std::vector<DWORD> ids;
};

// A parent that records the key messages it gets.
class KeyParent : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The message is copied with its raw parameters and then still handed to CWnd, so
        // recording does not change how the parent handles keys.
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
            message == WM_SYSKEYUP)
            keys.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Key {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Key> keys;
};

class SimpleControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on both
        // windows being there.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                                    nullptr));
        // The rectangle holds edges, not a size: 70 - 10 and 45 - 20 give the 60 x 25 that the
        // cache test expects. The id 321 is used again to find the window and to check the sender
        // of text changes.
        ASSERT_TRUE(control.Create("Bonjour", WS_CHILD | WS_VISIBLE, CRect(10, 20, 70, 45), &parent, 321));
        control.AddListenerWithMask(&log, 0);
    }
    // Members are destroyed in reverse order, so log goes before control. Removing it here keeps
    // the control from holding a pointer to a dead listener while its window is destroyed.
    void TearDown() override {
        control.RemoveListener(&log);
        control.DestroyWindow();
        parent.DestroyWindow();
    }
    KeyParent parent;
    CWOX_SimpleControl control;
    CodeLog log;
};

TEST_F(SimpleControlTest, CreationFillsTheCache) {
    EXPECT_EQ(control.GetText(), "Bonjour");
    EXPECT_EQ(control.GetPosition(), CPoint(10, 20));
    EXPECT_EQ(control.GetSize(), CSize(60, 25));
    EXPECT_EQ(control.GetParentObject(), &parent);
    // Visibility is 0 for a shown control and 1 for a hidden one, the reverse of a boolean.
    EXPECT_EQ(control.GetVisibility(), 0);
    EXPECT_STREQ(control.GetRuntimeClass()->m_lpszClassName, "CWOX_SimpleControl");
    EXPECT_TRUE(control.IsKindOf(RUNTIME_CLASS(CStatic)));
}

TEST_F(SimpleControlTest, MovesAndSizesArriveThroughTheWindow) {
    // This moves the window itself, past SetPosition and SetSize, so the control has to pick up
    // the change from the window. The arguments are x, y, width and height.
    parent.GetDlgItem(321)->SetWindowPos(nullptr, 30, 40, 80, 10, SWP_NOZORDER);
    EXPECT_EQ(control.GetPosition(), CPoint(30, 40));
    EXPECT_EQ(control.GetSize(), CSize(80, 10));
    EXPECT_GE(log.Count(WOX_PROPERTY_POSITION), 1);
    EXPECT_GE(log.Count(WOX_PROPERTY_SIZE), 1);
    // Only the codes are cleared, so the counts below cover the setters alone, while the id loop
    // at the end still covers both halves of the test.
    log.codes.clear();
    control.SetPosition(5, 6);
    control.SetSize(11, 12);
    EXPECT_EQ(control.GetPosition(), CPoint(5, 6));
    EXPECT_EQ(control.GetSize(), CSize(11, 12));
    EXPECT_GE(log.Count(WOX_PROPERTY_POSITION), 1);
    EXPECT_GE(log.Count(WOX_PROPERTY_SIZE), 1);
    // The sum equals the whole log, which proves that the setters fired no other code.
    EXPECT_EQ(log.Count(WOX_PROPERTY_POSITION) + log.Count(WOX_PROPERTY_SIZE), int(log.codes.size()));
    for (DWORD id : log.ids)
        EXPECT_EQ(id, 0u); // moves and sizes name no control id
}

TEST_F(SimpleControlTest, GetTextCopiesWholeCharactersOnly) {
    struct Case {
        const char* text;
        // The size counts the terminating null: with 4, "abcdef" leaves room for three bytes, and
        // with 1 only the terminator is written.
        WPARAM size;
        const char* copied;
        LRESULT result;
    } cases[] = {
        {"abcdef", 4, "abc", 3},           {"ab", 100, "ab", 2},       {"ab", 1, "", 0},
        {"a\xC3\xA9z", 3, "a", 1},                                     // é is two bytes: never cut in half
        {"a\xC3\xA9z", 4, "a\xC3\xA9", 3}, {"\xE2\x82\xAC", 3, "", 0}, // the euro sign needs all three bytes
    };
    for (const Case& c : cases) {
        control.SetText(c.text);
        char buffer[128];
        // The filler exposes a missing terminator, since the string comparison would run on into
        // the X characters.
        std::memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(control.SendMessage(WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.result)
            << c.text;
        EXPECT_STREQ(buffer, c.copied) << c.text;
        // The length is that of the whole text in bytes, whatever the last copy was cut to: "aéz"
        // answers 4.
        EXPECT_EQ(control.SendMessage(WM_GETTEXTLENGTH), LRESULT(std::strlen(c.text)));
    }
    // With size 0 there is no room even for the terminator, so the byte must stay as it was.
    char untouched = 'X';
    EXPECT_EQ(control.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&untouched)), 0);
    EXPECT_EQ(untouched, 'X');
}

TEST_F(SimpleControlTest, TextChangesFireCode13WithTheNewText) {
    struct Reader : CWOXPropertyChangedListener {
        void PropertyChanged(const CWOX_Sender& sender, int code) override {
            // The text is read back inside the notification, so the test passes only if the new
            // text is already in place when the code is fired. The cast goes through
            // CWOX_ControlBase because the control also has CStatic among its bases, and the step
            // down may adjust the pointer.
            if (code == WOX_PROPERTY_TEXT)
                seen = static_cast<CWOX_SimpleControl*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()))
                           ->GetText();
            id = sender.GetId();
        }
        CString seen;
        DWORD id = 0;
    } reader;
    control.AddListenerWithMask(&reader, 0);
    control.SetText("Neu");
    EXPECT_EQ(reader.seen, "Neu");
    EXPECT_EQ(reader.id, 321u);
    EXPECT_EQ(log.Count(WOX_PROPERTY_TEXT), 1);
    // A message without text changes nothing and still answers 1.
    EXPECT_EQ(control.SendMessage(WM_SETTEXT, 0, 0), 1);
    EXPECT_EQ(control.GetText(), "Neu");
    control.textProperty = CString("direct");
    EXPECT_EQ(control.GetText(), "direct");
    // The reader is local to this test while the control lives on until TearDown, so it must be
    // detached before it goes out of scope.
    control.RemoveListener(&reader);

    // Without a window the text is not kept, showing it answers 0 and the control counts as
    // hidden.
    CWOX_SimpleControl windowless;
    windowless.SetText("rien");
    EXPECT_EQ(windowless.GetText(), "");
    EXPECT_EQ(windowless.ShowControl(SW_SHOW), 0);
    EXPECT_EQ(windowless.GetVisibility(), 1);
}

TEST_F(SimpleControlTest, EnablingSetsBitZeroOnlyOnChange) {
    control.EnableWindow(FALSE);
    EXPECT_FALSE(control.HasFlag(WOXCTRL_FLG_ENABLED));
    // Disabling twice must fire once: the count stays at 1 here and reaches 2 only with the
    // enabling below.
    control.EnableWindow(FALSE);
    EXPECT_EQ(log.Count(WOX_PROPERTY_FLAGS), 1);
    control.EnableWindow(TRUE);
    EXPECT_TRUE(control.HasFlag(WOXCTRL_FLG_ENABLED));
    EXPECT_EQ(log.Count(WOX_PROPERTY_FLAGS), 2);
}

TEST_F(SimpleControlTest, VisibilityFollowsTheWindow) {
    // The value is not kept as given: 5 hides the window and reads back as 1. Showing it again
    // also relies on the visible parent, because IsWindowVisible looks at the ancestors too.
    control.SetVisibility(5);
    EXPECT_FALSE(control.IsWindowVisible());
    EXPECT_EQ(control.GetVisibility(), 1);
    control.SetVisibility(0);
    EXPECT_TRUE(control.IsWindowVisible());
    EXPECT_EQ(control.GetVisibility(), 0);
}

TEST_F(SimpleControlTest, KeysGoToTheParentAndEveryKeyIsWanted) {
    control.SendMessage(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    control.SendMessage(WM_SYSKEYUP, 'A', 0xC0380001);
    // The exact count shows that each key is passed on once, and the assertion guards the indexing
    // below.
    ASSERT_EQ(parent.keys.size(), 2u);
    EXPECT_EQ(parent.keys[0].message, WM_KEYDOWN);
    EXPECT_EQ(parent.keys[0].wParam, WPARAM(VK_RETURN));
    EXPECT_EQ(DWORD(parent.keys[0].lParam), 0x001C0001u);
    EXPECT_EQ(parent.keys[1].message, WM_SYSKEYUP);
    // The cast compares the low 32 bits only, so a top bit extended into a wider LPARAM makes no
    // difference.
    EXPECT_EQ(DWORD(parent.keys[1].lParam), 0xC0380001u);
    EXPECT_EQ(control.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTALLKEYS));
    EXPECT_EQ(control.SendMessage(WM_ERASEBKGND), 1);
    EXPECT_EQ(control.SendMessage(WM_UPDATEUISTATE, 0x10001, 0), 1);
}

TEST(SimpleControl, SubclassedItemTakesItsTextAndPlace) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 40, 40, 200, 100, nullptr, nullptr));
    HWND item = CreateWindowExA(0, "Static", "Élément", WS_CHILD | WS_VISIBLE, 7, 8, 30, 12,
                                parent.GetSafeHwnd(), reinterpret_cast<HMENU>(55), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    CWOX_SimpleControl control;
    // The window exists before the control is attached, so the text, place and size have to be
    // taken over from it.
    ASSERT_TRUE(control.SubclassWindow(item));
    EXPECT_EQ(control.GetText(), "Élément");
    EXPECT_EQ(control.GetPosition(), CPoint(7, 8));
    EXPECT_EQ(control.GetSize(), CSize(30, 12));
    control.DestroyWindow();
    parent.DestroyWindow();
}

// The painter contract: the four properties reach the painter's own getters and setters.
class SamplePainter : public CWOX_ControlGUIBase {
public:
    void Invalidate(CWOX_ControlBase*) override { valid = false; }
    bool IsValid() const override { return valid; }
    // Only this call makes the painter valid, and it ignores its arguments, which lets the test
    // pass null pointers.
    void DrawNormal(IWOXMemoryRC*, CWOX_ControlBase*) override { valid = true; }
    void DrawDisabled(IWOXMemoryRC*, CWOX_ControlBase*) override {}
    void DrawHighlighted(IWOXMemoryRC*, CWOX_ControlBase*) override {}
    void DrawPushed(IWOXMemoryRC*, CWOX_ControlBase*) override {}
    unsigned char GetAlpha() const override { return alpha; }
    // Each setter clears the valid mark, so a property write that reaches the setter can be seen
    // from outside.
    void SetAlpha(unsigned char value) override { alpha = value, valid = false; }
    WOXColor GetColor() const override { return color; }
    void SetColor(WOXColor value) override { color = value, valid = false; }
    CWOXRect GetRect() const override { return rect; }
    void SetRect(CWOXRect value) override { rect = value, valid = false; }
    unsigned GetOptions() const override { return options; }
    void SetOptions(unsigned value) override { options = value, valid = false; }

    bool valid = false;
    unsigned char alpha = 255;
    WOXColor color;
    CWOXRect rect;
    unsigned options = 0;
};

TEST(ControlGUIBase, PropertiesReachThePaintersOwnState) {
    SamplePainter painter;
    CWOX_ControlGUIBase& base = painter;
    base.DrawNormal(nullptr, nullptr);
    // The painter starts invalid, so without this step the check after the alpha write would prove
    // nothing.
    ASSERT_TRUE(base.IsValid());
    base.Alpha = 7;
    EXPECT_EQ(painter.alpha, 7);
    EXPECT_FALSE(base.IsValid());
    base.Color = WOXColor(300, -400, 12, 0);
    EXPECT_EQ(painter.color, WOXColor(255, -255, 12, 0)); // components clamp to -255..255
    EXPECT_EQ(WOXColor(0x1FF & 0xFF, 0, 0x80).ToColorRef(), RGB(0xFF, 0, 0x80));
    base.Rect = CWOXRect{1, 2, 3, 4};
    EXPECT_EQ(base.Rect.Get(), (CWOXRect{1, 2, 3, 4}));
    base.Options = 0x55u;
    EXPECT_EQ(base.GetOptions(), 0x55u);
}

} // namespace
