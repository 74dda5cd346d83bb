/*
 * Tests the text model behind the edit control directly, then the control itself through messages,
 * injected keys and the clipboard. The model tests work in byte offsets into UTF-8 text, which is
 * why an accented letter moves a position by two. The control tests create an edit under a fixture
 * parent, give it focus, inject input, pump the queue and then compare the text, the selection or
 * the notifications counted for the control's id. Several tests build on the text and caret left
 * by their earlier steps, so the order of the steps matters.
 */
#include "test_ctl_support.h"

#include "../../../platform/win32/src/ctl_edit_model.h"

#include "win32/sysinfo.h"

#include <cstring>
#include <vector>

namespace {

using win32::ctl::EditModel;

TEST(EditModelTest, LimitCutsOnCharacterBoundaries) {
    EditModel m;
    m.SetLimit(4);
    m.SetText("h\xC3\xA9llo"); // 'é' is two bytes: only "hé" and one more byte would fit
    EXPECT_EQ(m.Text(), "h\xC3\xA9l");
    m.MoveCaret(m.Text().size(), false);
    // The four bytes are used up (1 + 2 + 1), so the insertion is refused and the text stays
    // untouched.
    EXPECT_FALSE(m.ReplaceSelection("x"));
    EXPECT_EQ(m.Text(), "h\xC3\xA9l");
    // Bytes 1 to 3 are the two-byte letter. Replacing them frees two bytes and takes two, so the
    // total stays at the limit of 4.
    m.Select(1, 3);
    EXPECT_TRUE(m.ReplaceSelection("\xC3\xA0")); // same size fits
    EXPECT_EQ(m.Text(), "h\xC3\xA0l");
    m.SetLimit(3);
    m.Select(0, 0);
    EXPECT_FALSE(m.ReplaceSelection("\xE2\x82\xAC")); // a three-byte character does not fit in 0
}

TEST(EditModelTest, CaretStepsOverCharactersAndLineBreaks) {
    EditModel m;
    m.multiLine = true;
    // Byte offsets: 'a' at 0, the accented letter at 1 and 2, "\r" at 3, "\n" at 4, 'b' at 5, end
    // at 6.
    m.SetText("a\xC3\xA9\r\nb");
    EXPECT_EQ(m.NextChar(1), 3u);
    EXPECT_EQ(m.NextChar(3), 5u); // "\r\n" is one step
    EXPECT_EQ(m.PrevChar(5), 3u);
    m.Select(2, 4); // inside 'é' and inside "\r\n": both moved back
    EXPECT_EQ(m.Anchor(), 1u);
    EXPECT_EQ(m.Caret(), 3u);
    EXPECT_EQ(m.LineCount(), 2u);
    EXPECT_EQ(m.LineLength(0), 3u);
    EXPECT_EQ(m.LineStart(1), 5u);
    EXPECT_EQ(m.LineOf(5), 1u);
    m.MoveCaret(5, false);
    m.DeleteSelectionOr(false); // backspace removes the whole break
    // The literal is split because a hex escape takes in every hex digit after it, and 'b' is one.
    EXPECT_EQ(m.Text(), "a\xC3\xA9"
                        "b");
}

// The line functions against lines split from the text by hand.
TEST(EditModelTest, LinesOfMultiLineTexts) {
    // Start is a byte offset; length leaves out the line break.
    struct Line {
        size_t start, length;
    };
    // In "a\r\n\r\nbc\n" the breaks sit at 1, 3 and 7, so lines start at 0, 3, 5 and 8. The
    // trailing break opens an empty last line.
    const struct {
        const char* text;
        std::vector<Line> lines;
    } cases[] = {
        {"", {{0, 0}}},
        {"abc", {{0, 3}}},
        {"\n", {{0, 0}, {1, 0}}},
        {"a\r\n\r\nbc\n", {{0, 1}, {3, 0}, {5, 2}, {8, 0}}},
        {"x\n\ny\r", {{0, 1}, {2, 0}, {3, 2}}}, // a last line keeps a lone "\r"
    };
    for (const auto& c : cases) {
        EditModel m;
        m.multiLine = true;
        m.SetText(c.text);
        ASSERT_EQ(m.LineCount(), c.lines.size()) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(m.LineStart(i), c.lines[i].start) << c.text << " line " << i;
            EXPECT_EQ(m.LineLength(i), c.lines[i].length) << c.text << " line " << i;
            // For the last line the bound is one past the text size, so the end position is
            // checked too, and the empty text still gets one check at 0.
            const size_t next = i + 1 < c.lines.size() ? c.lines[i + 1].start : m.Text().size() + 1;
            for (size_t pos = c.lines[i].start; pos < next; ++pos)
                EXPECT_EQ(m.LineOf(pos), i) << c.text << " at " << pos;
        }
        // Past the last line: the end of the text and no length.
        EXPECT_EQ(m.LineStart(c.lines.size()), m.Text().size()) << c.text;
        EXPECT_EQ(m.LineLength(c.lines.size() + 3), 0u) << c.text;
    }
    // A single-line model has one line whatever it holds.
    EditModel one;
    // multiLine is left at its default here, which is single line.
    one.SetText("ab");
    EXPECT_EQ(one.LineCount(), 1u);
    EXPECT_EQ(one.LineStart(1), 2u);
    EXPECT_EQ(one.LineOf(2), 0u);
}

TEST(EditModelTest, SingleLineTakesTextUpToTheFirstBreakAndUndoes) {
    EditModel m;
    m.SetText("ab");
    m.MoveCaret(2, false);
    // The insertion is cut at the break, so "cd" goes in and "ef" is dropped.
    m.ReplaceSelection("cd\r\nef");
    EXPECT_EQ(m.Text(), "abcd");
    EXPECT_TRUE(m.CanUndo());
    m.Undo();
    EXPECT_EQ(m.Text(), "ab");
    m.Undo(); // undo of the undo
    EXPECT_EQ(m.Text(), "abcd");
    size_t s = 0, e = 0;
    m.SetText("one two");
    // Offset 5 is inside "two", whose range is 4 to 7 with the end exclusive.
    m.WordAt(5, &s, &e);
    EXPECT_EQ(s, 4u);
    EXPECT_EQ(e, 7u);
    EXPECT_EQ(m.NextWord(0), 4u);
    EXPECT_EQ(m.PrevWord(7), 4u);
}

class EditTest : public ctltest::ParentWindow {
protected:
    // Focus is set because injected keys go to the focused window. The id 9 is the one the tests
    // pass to Count.
    HWND Edit(DWORD style, const char* text = "") {
        HWND e = Child(WC_EDITA, text, WS_TABSTOP | style, 9, 200, 60);
        SetFocus(e);
        return e;
    }
    static std::string Text(HWND e) {
        char buf[256] = {};
        GetWindowTextA(e, buf, sizeof buf);
        return buf;
    }
    // Modifiers are held down around the whole list of keys and released in reverse order; the
    // queue is pumped once, at the end.
    static void Keys(std::initializer_list<UINT> vks, bool ctrl = false, bool shift = false) {
        if (ctrl)
            win32::InjectKey(VK_CONTROL, true);
        if (shift)
            win32::InjectKey(VK_SHIFT, true);
        for (UINT vk : vks) {
            win32::InjectKey(vk, true);
            win32::InjectKey(vk, false);
        }
        if (shift)
            win32::InjectKey(VK_SHIFT, false);
        if (ctrl)
            win32::InjectKey(VK_CONTROL, false);
        win32::PumpPendingMessages();
    }
};

TEST_F(EditTest, TypingEditingAndNotifications) {
    HWND e = Edit(ES_AUTOHSCROLL);
    win32::InjectText("hello");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(e), "hello");
    EXPECT_EQ(Count(9, EN_CHANGE), 5);
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    // From the end of "hello" two steps left put the caret at 3, so Backspace removes the 'l' at
    // 2.
    Keys({VK_LEFT, VK_LEFT});
    Keys({VK_BACK});
    EXPECT_EQ(Text(e), "helo");
    Keys({VK_HOME});
    Keys({VK_END}, false, true); // shift+End selects everything after the caret
    DWORD s = 0, en = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&en));
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(en, 4u);
    // Typing replaces the selected "helo", and a single undo brings the whole of it back.
    win32::InjectText("X");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(e), "X");
    EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), "helo");
    // Text set by the program clears the modified flag that typing had set.
    SetWindowTextA(e, "set");
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(GetWindowTextLengthA(e), 3);
}

// Typed accented letters arrive as their UTF-8 bytes, one WM_CHAR each: the edit keeps each
// character once, and counts one change per character. A broken sequence is dropped.
TEST_F(EditTest, TypedUtf8IsStoredOnce) {
    HWND e = Edit(ES_AUTOHSCROLL);
    win32::InjectText("No\xC3\xABl, \xC3\xA9t\xC3\xA9, \xC3\x87" "a \xE2\x82\xAC\xF0\x9F\x8E\xAC");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(e), "No\xC3\xABl, \xC3\xA9t\xC3\xA9, \xC3\x87" "a \xE2\x82\xAC\xF0\x9F\x8E\xAC");
    // Sixteen characters arrive as 25 bytes: four accented letters add one byte each, the euro
    // sign two and the last character three. Counting changes per byte would give 25.
    EXPECT_EQ(Count(9, EN_CHANGE), 16);
    SetWindowTextA(e, "");
    // C3 is dropped because 41 does not continue it, and 41 is kept as 'A'. A9 is a stray
    // continuation byte, E2 82 is cut short by the next lead byte, C3 A0 forms a letter, and FF
    // and 80 are dropped.
    for (WPARAM b : {0xC3, 0x41, 0xA9, 0xE2, 0x82, 0xC3, 0xA0, 0xFF, 0x80})
        SendMessageA(e, WM_CHAR, b, 1);
    SendMessageA(e, WM_CHAR, 0x20AC, 1); // a code point as such, from a poster that sends them
    EXPECT_EQ(Text(e), "A\xC3\xA0\xE2\x82\xAC");
}

TEST_F(EditTest, SelectionMessages) {
    HWND e = Edit(0, "abcdef");
    // An end of -1 means the end of the text. EM_GETSEL returns the start in the low word and the
    // end in the high word.
    SendMessageA(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(0, 6));
    SendMessageA(e, EM_SETSEL, 4, 2); // reversed: the caret is at 2
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(2, 4));
    // The end is clamped from 100 to the text length, 6.
    SendMessageA(e, EM_SETSEL, 1, 100);
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(1, 6));
    // Bytes 1 to 6 give way to "Z", leaving the caret behind it at 2, where the next check finds
    // it.
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Z"));
    EXPECT_EQ(Text(e), "aZ");
    SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(-1), 0); // only deselects
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(2, 2));
}

TEST_F(EditTest, LimitReadOnlyNumberAndCase) {
    HWND e = Edit(ES_UPPERCASE);
    SendMessageA(e, EM_LIMITTEXT, 3, 0);
    // The fourth letter does not fit and raises EN_MAXTEXT; the other three are stored in upper
    // case.
    win32::InjectText("abcd");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(e), "ABC");
    EXPECT_GE(Count(9, EN_MAXTEXT), 1);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 3);

    SendMessageA(e, EM_SETREADONLY, TRUE, 0);
    // No pump is needed here, since Keys pumps the queue for both the letter and the Backspace.
    win32::InjectText("z");
    Keys({VK_BACK});
    EXPECT_EQ(Text(e), "ABC");
    DestroyWindow(e);

    HWND n = Edit(ES_NUMBER);
    win32::InjectText("1a2");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(n), "12");
}

TEST_F(EditTest, ClipboardKeysAndPasswordsNeverCopied) {
    HWND e = Edit(0, "copy me");
    // Copies "copy", which the paste at 7 then appends to "copy me". The later cut of bytes 0 to 5
    // puts "copy " on the clipboard, and the password check below depends on that.
    SendMessageA(e, EM_SETSEL, 0, 4);
    Keys({'C'}, true);
    SendMessageA(e, EM_SETSEL, 7, 7);
    Keys({'V'}, true);
    EXPECT_EQ(Text(e), "copy mecopy");
    SendMessageA(e, EM_SETSEL, 0, 5);
    Keys({'X'}, true);
    EXPECT_EQ(Text(e), "mecopy");

    HWND p = Child(WC_EDITA, "secret", ES_PASSWORD, 10);
    EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '*');
    SendMessageA(p, EM_SETSEL, 0, -1);
    // Neither message may change the clipboard or the text: the clipboard must still hold "copy "
    // from the earlier cut.
    SendMessageA(p, WM_COPY, 0, 0);
    SendMessageA(p, WM_CUT, 0, 0);
    EXPECT_EQ(Text(p), "secret");
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's property, so it is locked and unlocked here but not freed.
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h))), "copy ");
    GlobalUnlock(static_cast<HGLOBAL>(h));
    CloseClipboard();
}

TEST_F(EditTest, MultiLineLines) {
    // "first" covers 0 to 5, "second" 7 to 13, and the text ends at 15, where an empty third line
    // starts.
    HWND e = Edit(ES_MULTILINE | ES_WANTRETURN, "first\r\nsecond\r\n");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 7);
    // A line index past the last line gives -1, while the model's LineStart gives the end of the
    // text.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 5, 0), -1);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 8, 0), 6);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 8, 0), 1);
    char buf[16];
    // EM_GETLINE reads the buffer's capacity from its first WORD. The copied text gets no
    // terminator, so the string below is built with an explicit length of 3.
    WORD size = 3;
    std::memcpy(buf, &size, sizeof size);
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_EQ(std::string(buf, 3), "sec");
    SendMessageA(e, EM_SETSEL, 0, 0);
    Keys({VK_DOWN});
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(7, 7));
    Keys({VK_DOWN});
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(15, 15));
    Keys({VK_UP, VK_UP}, false, true); // shift extends back to the first line
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(0, 15));
    // Ctrl+End drops the selection and moves to 15. Without it the "!" would replace the selected
    // text.
    Keys({VK_END}, true);
    win32::InjectText("!");
    Keys({VK_RETURN});
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(e), "first\r\nsecond\r\n!\r\n");
}

TEST_F(EditTest, ClickPlacesTheCaret) {
    HWND e = Edit(0, "abcdefghij");
    SendMessageA(e, EM_SETSEL, 0, 0);
    // Takes the control's own position for character 5 and clicks there, two pixels down to land
    // inside the line, so the test does not depend on font widths. EM_CHARFROMPOS must map the
    // same point back to 5.
    LRESULT pos = SendMessageA(e, EM_POSFROMCHAR, 5, 0);
    win32::InjectClick(e, GET_X_LPARAM(pos), GET_Y_LPARAM(pos) + 2);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(5, 5));
    EXPECT_EQ(LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, pos)), 5);
}

} // namespace
