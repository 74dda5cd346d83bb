// The static painter: backgrounds, text placement and modes, truncation, the draw-once cache,
// font and colour choice, the preferred size, the stretched background and the listeners.
#include "WOXDIB.h"
#include "WOXStaticGUIBase.h"
#include "test_DrawSurface.h"
#include "test_StaticPainter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using statictest::Arial;
using statictest::FakeControl;
using statictest::Ink;
using statictest::Pixel;

constexpr uint32_t kGrey = 0xC0C0C0; // the stock light-grey brush

// Counts the painter's calls and can answer for the drawing. True from the icon or text handler
// means the listener has taken that part and the painter leaves it out; both answer false unless a
// test sets the flag. Calls are recorded either way.
struct Recorder : CWOX_StaticGUIBaseListener {
    bool OnPainted(const CWOX_Sender&, IWOXMemoryRC*) override {
        ++painted;
        return false;
    }
    bool OnDrawIcon(const CWOX_Sender&, IWOXMemoryRC*, HICON, const CWOXRect&) override {
        ++icons;
        return takeIcon;
    }
    bool OnDrawText(const CWOX_Sender&, StaticTextRecord* record) override {
        texts.push_back(record->text);
        modes.push_back(record->mode);
        return takeText;
    }
    int painted = 0, icons = 0;
    bool takeIcon = false, takeText = false;
    std::vector<std::string> texts;
    std::vector<int> modes;
};

// Shares one painter and one surface within a test. The painter keeps what it drew until it is
// invalidated or one of its properties changes, so tests that draw several looks call Invalidate
// in between.
class StaticPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        painter.Font = Arial(12);
        // Without DrawText flags the painter places the text at a point it computes from the
        // alignment style, which is what most of these tests check.
        painter.Options = unsigned(-1);
        // One draw makes the font object that Extent measures with.
        FakeControl first(4, 4, "", 0);
        Draw(first);
        // Drops the result of the warm-up draw. The recorder is added after it, so its counts
        // start at zero for the test proper.
        painter.Invalidate(nullptr);
        painter.AddListenerWithMask(&recorder, 0);
    }
    // The surface takes the control's size at each draw, so a test can read the far corner pixel
    // directly. Drawing happens between AttachDC and DetachDC, and pixels are read afterwards.
    void Draw(FakeControl& control) {
        surface.SetSurfaceSize(control.GetSize().cx, control.GetSize().cy);
        surface.AttachDC(nullptr);
        painter.DrawNormal(&surface, &control);
        surface.DetachDC();
    }
    SIZE Extent(const char* text) {
        CDC* dc = surface.GetDC();
        // Measures with the painter's own font object, which exists because SetUp has already
        // drawn once. The earlier font is put back so that measuring leaves the DC as it was.
        HGDIOBJ old = SelectObject(dc->GetSafeHdc(), painter.GetFontObject()->GetSafeHandle());
        SIZE size{};
        GetTextExtentPoint32(dc->GetSafeHdc(), text, int(strlen(text)), &size);
        SelectObject(dc->GetSafeHdc(), old);
        return size;
    }
    CWOX_StaticGUIBase painter;
    CWOXControlRC surface;
    Recorder recorder;
};

TEST_F(StaticPainterTest, PlainStaticIsGreyWithItsTextCentred) {
    FakeControl control(120, 40, "Titre", 0);
    Draw(control);
    EXPECT_EQ(Pixel(surface, 0, 0) & 0xFFFFFF, kGrey);
    EXPECT_EQ(Pixel(surface, 119, 39) & 0xFFFFFF, kGrey);
    const SIZE extent = Extent("Titre");
    // The text's top is half the height less half the extent, plus one: an extent of 15 gives 20 -
    // 7 + 1 = 14. Ink must stay inside that band, while sideways one pixel of overhang is allowed
    // around the centre at 60.
    const int top = 40 / 2 - extent.cy / 2 + 1;
    const RECT ink = Ink(surface, kGrey);
    EXPECT_GE(ink.top, top);
    EXPECT_LE(ink.bottom, top + extent.cy);
    EXPECT_GE(ink.left, 60 - extent.cx / 2 - 1);
    EXPECT_LE(ink.right, 60 + extent.cx / 2 + 1);
    EXPECT_LT(ink.left, ink.right);                   // some ink
    EXPECT_EQ(recorder.modes, (std::vector<int>{1})); // single line, at a point
}

// The order of choice shows in the cases: black beats the user colour when both styles are set,
// and without a style the static is grey. The user colour has an alpha of 0 and still paints its
// red, green and blue.
TEST_F(StaticPainterTest, BackgroundRules) {
    painter.BackgroundColor = WOXColor(10, 20, 30, 0);
    struct Case {
        DWORD style;
        bool transparent;
        uint32_t corner; // BGRA
    } cases[] = {
        {WOXS_BLACK_BACKGRND | WOXS_USER_BACKGRND, false, 0x000000},
        {WOXS_USER_BACKGRND, false, 0x0A141E},
        {0, false, kGrey},
        {WOXS_NO_BACKGRND, true, 0x00000000}, // left as cleared: transparent black
    };
    for (const Case& c : cases) {
        FakeControl control(30, 20, "", c.style);
        surface.SetTransparent(c.transparent);
        painter.Invalidate(&control); // what the static does when its style word changes
        Draw(control);
        const uint32_t corner = Pixel(surface, 0, 0);
        // The transparent case compares all 32 bits, because there the alpha must be zero too. The
        // opaque cases ignore the top byte.
        EXPECT_EQ(c.transparent ? corner : (corner & 0xFFFFFF), c.corner) << std::hex << c.style;
    }
}

// Checks the columns the ink covers for each alignment. The last case has the right-align style
// but DrawText flags of 0, and the text goes to the top left: once flags are set they replace the
// style's placement.
TEST_F(StaticPainterTest, TextModesPlaceTheText) {
    const int W = 160, H = 40;
    const SIZE extent = Extent("Gauche");
    struct Case {
        DWORD style;
        unsigned options;
        int left, right; // expected ink columns, -1: not checked
    } cases[] = {
        {WOXS_TEXTALIGN_LEFT, unsigned(-1), 0, extent.cx},
        {WOXS_TEXTALIGN_RIGHT, unsigned(-1), W - extent.cx, W},
        {WOXS_TEXTALIGN_LEFT | WOXS_SCROLL_STRING, unsigned(-1), -1, extent.cx - 30},
        {WOXS_TEXTALIGN_RIGHT, 0, 0, extent.cx}, // DrawText flags 0 win: top left
    };
    // Set for all cases, but it moves the text only under WOXS_SCROLL_STRING, which shifts it 30
    // pixels left. There the right edge lands at extent.cx - 30 and the start is cut off.
    painter.TextOffset = 30;
    for (const Case& c : cases) {
        painter.Options = c.options;
        FakeControl control(W, H, "Gauche", c.style);
        painter.Invalidate(&control);
        Draw(control);
        const RECT ink = Ink(surface, kGrey);
        if (c.left >= 0) {
            EXPECT_GE(ink.left, c.left) << std::hex << c.style;
            // A glyph need not fill its cell, so the ink may begin up to three pixels after the
            // computed edge. The right side gets the same play, plus one pixel of overhang.
            EXPECT_LE(ink.left, c.left + 3) << std::hex << c.style;
        } else {
            EXPECT_EQ(ink.left, 0) << "clipped at the surface's left edge";
        }
        EXPECT_LE(ink.right, c.right + 1) << std::hex << c.style;
        EXPECT_GE(ink.right, c.right - 3) << std::hex << c.style;
        if (c.options == 0) {
            EXPECT_LE(ink.top, 3); // at the top
        }
    }
}

// The relief is made by drawing the text twice, white and then in its own colour, shifted against
// each other. Each pass asks the listeners, hence two recorded texts for one draw.
TEST_F(StaticPainterTest, ThreeDTextIsItsColourOverAWhiteCopy) {
    painter.Color = WOXColor(200, 0, 0);
    FakeControl control(100, 30, "Relief", WOXS_3DTEXT | WOXS_BLACK_BACKGRND);
    Draw(control);
    bool red = false, white = false, other = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t p = Pixel(surface, x, y) & 0xFFFFFF;
            // WOXColor(200, 0, 0) reads as 0xC80000. Black is the background and counts as neither
            // text colour nor stray colour.
            red |= p == 0xC80000;
            white |= p == 0xFFFFFF;
            other |= p != 0xC80000 && p != 0xFFFFFF && p != 0;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
    EXPECT_FALSE(other); // GDI text without antialiasing: only the two colours
    EXPECT_EQ(recorder.texts.size(), 2u);
}

TEST_F(StaticPainterTest, DrawsOnceUntilSomethingChanges) {
    FakeControl control(50, 20, "x", 0);
    Draw(control);
    Draw(control);
    EXPECT_EQ(recorder.texts.size(), 1u);
    // Listeners hear of the painting on each call, even when the kept picture is used and no text
    // is drawn again.
    EXPECT_EQ(recorder.painted, 2);
    EXPECT_TRUE(painter.IsValid());
    // Assigning a property is enough to make the kept picture invalid; no call to Invalidate is
    // needed.
    painter.Alpha = 3;
    EXPECT_FALSE(painter.IsValid());
    Draw(control);
    EXPECT_EQ(recorder.texts.size(), 2u);
    painter.Invalidate(&control);
    Draw(control);
    EXPECT_EQ(recorder.texts.size(), 3u);
    // A direct surface always draws.
    painter.DrawNormal(nullptr, &control);
    painter.DrawNormal(&surface, nullptr);
    // Four calls of Draw give four notices. The calls with a null surface or a null control return
    // without one.
    EXPECT_EQ(recorder.painted, 4);
}

TEST_F(StaticPainterTest, ListenersCanTakeIconAndText) {
    recorder.takeIcon = true;
    recorder.takeText = true;
    FakeControl control(40, 20, "caché", 0);
    Draw(control);
    EXPECT_EQ(recorder.icons, 1);
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"caché"}));
    // Ink finds no pixel that differs from the grey, which shows as a left edge not smaller than
    // the right one.
    const RECT ink = Ink(surface, kGrey);
    EXPECT_GE(ink.left, ink.right); // background only
}

// The disabled colour depends on the disabled font: while no such font is set, the painter goes on
// with the font and colour used last. Setting the font brings in both.
TEST_F(StaticPainterTest, DisabledLookKeepsTheLastFontAndColourWithoutItsOwn) {
    painter.Color = WOXColor(0, 0, 200);
    painter.DisabledColor = WOXColor(0, 200, 0);
    FakeControl control(80, 24, "Aus", WOXS_BLACK_BACKGRND);
    Draw(control);
    // Done by hand because the fixture's Draw goes through DrawNormal.
    surface.AttachDC(nullptr);
    painter.Invalidate(&control);
    painter.DrawDisabled(&surface, &control);
    surface.DetachDC();
    const auto has = [&](uint32_t colour) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
                if ((Pixel(surface, x, y) & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(0x0000C8)); // still blue
    // No Invalidate follows: the assignment itself makes the next DrawDisabled paint anew, or the
    // blue would still be there.
    painter.DisabledFont = Arial(12);
    surface.AttachDC(nullptr);
    painter.DrawDisabled(&surface, &control);
    surface.DetachDC();
    EXPECT_TRUE(has(0x00C800));
    EXPECT_FALSE(has(0x0000C8));
}

// Runs the quick truncation and the stepwise one side by side; they must agree at each width. The
// stepwise form serves as the reference for the result.
TEST_F(StaticPainterTest, TruncationEndsInDotsOneCharacterLessPerStep) {
    const char* text = "Abcdefghijk"; // eleven characters
    // Widths at which each length is the first that fits.
    std::vector<std::string> expected;
    // Keeps eight letters down to one. Eight letters and three dots have as many characters as the
    // whole text, so that is the longest candidate that replaces it.
    for (size_t keep = 8; keep >= 1; --keep)
        expected.push_back(std::string(text, keep) + "...");
    // Nothing is drawn here; the surface is there for its DC, with which the texts are measured.
    surface.SetSurfaceSize(10, 10);
    ASSERT_NE(surface.GetDC(), nullptr);
    for (const std::string& want : expected) {
        // One pixel more than the candidate's extent, so it fits whether the limit itself counts
        // as fitting or not.
        const int W = Extent(want.c_str()).cx + 1;
        FakeControl control(W, 20, "", 0);
        char fast[64], slow[64];
        std::strcpy(fast, text);
        std::strcpy(slow, text);
        CDC* dc = surface.GetDC();
        HGDIOBJ old = SelectObject(dc->GetSafeHdc(), painter.GetFontObject()->GetSafeHandle());
        // Both calls work in place on their own copy and run while the painter's font is selected,
        // the same font the widths were measured with.
        painter.TruncateWithEllipsis(&surface, &control, fast, true);
        painter.TruncateWithEllipsisStepwise(&surface, &control, slow, true);
        SelectObject(dc->GetSafeHdc(), old);
        EXPECT_STREQ(slow, fast) << W;
        if (want.size() > 4) { // the shortest may already fit a longer candidate
            EXPECT_STREQ(fast, want.c_str()) << W;
        }
    }
    // Too narrow for anything: down to one character and the dots; a fitting text stays.
    FakeControl narrow(2, 20, "", 0), wide(1000, 20, "", 0);
    char both[2][64] = {"Abcdefghijk", "Abcdefghijk"};
    // The shortest result is one character and the dots, even when that is wider than the
    // control's 2 pixels.
    painter.TruncateWithEllipsis(&surface, &narrow, both[0], true);
    EXPECT_STREQ(both[0], "A...");
    painter.TruncateWithEllipsis(&surface, &wide, both[1], true);
    EXPECT_STREQ(both[1], "Abcdefghijk");
}

// The text repeats a two-byte and a three-byte UTF-8 character, so a cut at any odd byte would
// split one of them. The four widths make the cut fall at different places.
TEST_F(StaticPainterTest, TruncationCutsOnlyBetweenCharacters) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "é€";
    surface.SetSurfaceSize(10, 10);
    ASSERT_NE(surface.GetDC(), nullptr);
    for (int W : {30, 57, 101, 163}) {
        FakeControl control(W, 20, "", 0);
        // Character vectors give the truncation writable memory. The zero is added by hand, as
        // copying the string's range leaves its terminator out.
        std::vector<char> fast(text.begin(), text.end()), slow(text.begin(), text.end());
        fast.push_back(0);
        slow.push_back(0);
        painter.TruncateWithEllipsis(&surface, &control, fast.data(), true);
        painter.TruncateWithEllipsisStepwise(&surface, &control, slow.data(), true);
        EXPECT_STREQ(fast.data(), slow.data()) << W;
        const std::string result(fast.data());
        ASSERT_GE(result.size(), 3u);
        EXPECT_EQ(result.substr(result.size() - 3), "...");
        const std::string kept = result.substr(0, result.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << "a prefix of whole characters";
        // Each pair takes five bytes, so a whole number of characters ends at a multiple of five,
        // after the second, or two bytes past it, after the first. Remainders 1, 3 and 4 would lie
        // inside a character.
        EXPECT_EQ(kept.size() % 5 == 0 || kept.size() % 5 == 2, true) << kept.size();
    }
}

// The limit counts bytes and gives way to character borders. 2,046 letters and a two-byte
// character make 2,048, one too many, so the character is dropped entirely; with 2,045 letters it
// ends exactly at 2,047 and stays.
TEST_F(StaticPainterTest, LongTextsAreCutTo2047BytesBetweenCharacters) {
    // 2,046 letters and a two-byte character across the limit: the character goes whole.
    const std::string text = std::string(2046, 'a') + "\xC3\xA9" + "tail";
    FakeControl control(40, 20, text.c_str(), 0);
    Draw(control);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0], std::string(2046, 'a'));
    painter.Invalidate(&control);
    const std::string fits = std::string(2045, 'b') + "\xC3\xA9" + "tail";
    control.SetText(fits.c_str());
    Draw(control);
    EXPECT_EQ(recorder.texts.back(), std::string(2045, 'b') + "\xC3\xA9");
}

// The size is the text's extent, held between the limits, with the margins added last: left 2 and
// right 4 give 6, top 3 and bottom 5 give 8. A width limit of 100 therefore yields 106, and a
// minimum height of 500 yields 508.
TEST_F(StaticPainterTest, PreferredSizeHonoursLimitsAndMargins) {
    painter.Rect = CWOXRect{2, 3, 4, 5};
    surface.SetSurfaceSize(10, 10);
    CDC* dc = surface.GetDC();
    ASSERT_NE(dc, nullptr);
    std::string text = "Un texte assez long pour la limite";
    const SIZE whole = Extent(text.c_str());
    ASSERT_GT(whole.cx, 100);
    FakeControl single(10, 10, text.c_str(), 0);
    EXPECT_EQ(painter.CalcPreferredSize(dc, &single), CSize(whole.cx + 6, whole.cy + 8));
    painter.MaxSize = CSize(100, 0);
    EXPECT_EQ(painter.CalcPreferredSize(dc, &single).cx, 106);
    FakeControl multi(10, 10, text.c_str(), WOXS_MULTILINE);
    // The multi-line width is measured with a blank and a line break appended, so the expected
    // extent is taken from the same padded string.
    const SIZE padded = Extent((text + " \n").c_str());
    EXPECT_EQ(painter.CalcPreferredSize(dc, &multi).cx, padded.cx + 6); // exceeds the limit
    painter.MinSize = CSize(0, 500);
    EXPECT_EQ(painter.CalcPreferredSize(dc, &single).cy, 508);
    // A missing DC or control gives an empty size, without the margins.
    EXPECT_EQ(painter.CalcPreferredSize(nullptr, &single), CSize(0, 0));
    EXPECT_EQ(painter.CalcPreferredSize(dc, nullptr), CSize(0, 0));
}

// The outer ten columns on each side are copied unchanged and the column after the left cap is
// repeated between them. For a width of 64 that is 44 green columns, 10 to 53; the grey ones, 11
// to 19, do not appear at all.
TEST_F(StaticPainterTest, StretchedBackgroundKeepsTheCaps) {
    // 30 x 4 source: 10 red, one green column, 9 grey, 10 blue.
    CWOX_DIB source = drawtest::MakePicture(30, 4, [](int x, int) {
        return x < 10 ? RGB(255, 0, 0) : x == 10 ? RGB(0, 255, 0) : x < 20 ? RGB(9, 9, 9) : RGB(0, 0, 255);
    });
    FakeControl control(64, 20, "", 0);
    CWOX_DIB target;
    ASSERT_TRUE(painter.BuildStretchedBitmap(&target, &source, RECT{0, 0, 30, 4}, &control));
    ASSERT_EQ(target.GetWidth(), 64);
    // Only the width follows the control. The height stays the source's 4, although the control is
    // 20 high.
    ASSERT_EQ(target.GetAbsHeight(), 4);
    for (int x = 0; x < 64; ++x) {
        const COLORREF want = x < 10 ? RGB(255, 0, 0) : x < 54 ? RGB(0, 255, 0) : RGB(0, 0, 255);
        EXPECT_EQ(drawtest::GetPixel24(target, x, 2), want) << x;
    }
    auto other = CWOX_StaticGUIBase::OptionsPtr(new tagsWOXGUIGenericOptions);
    other->type = 0;
    painter.BlitOptions = other;
    EXPECT_FALSE(painter.BuildStretchedBitmap(&target, &source, RECT{0, 0, 30, 4}, &control));
    // A refused build also clears the target, so the 64-pixel result from the first call is not
    // left in it.
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(painter.BuildStretchedBitmap(nullptr, &source, RECT{0, 0, 30, 4}, &control));
}

TEST_F(StaticPainterTest, ABitmapStaysWhole) {
    // Replacing the bitmap drops only this painter's reference: other holders keep the pixels.
    auto shared = CWOX_StaticGUIBase::BitmapPtr(
        new CWOX_DIB(drawtest::MakePicture(8, 8, [](int, int) { return RGB(1, 2, 3); })));
    CWOX_StaticGUIBase other;
    other.Bitmap = shared;
    painter.Bitmap = shared;
    painter.Bitmap = CWOX_StaticGUIBase::BitmapPtr();
    EXPECT_FALSE(shared->IsEmpty());
    EXPECT_EQ(other.GetBitmap().Get(), shared.Get());
    // Three references have become two, the local one and the other painter's.
    EXPECT_EQ(shared.UseCount(), 2);

    // Stretched over the surface when there are no generic graphics.
    painter.Bitmap = shared;
    FakeControl control(16, 12, "", 0);
    Draw(control);
    // The picture is 8 x 8 and the surface 16 x 12, so this last pixel lies beyond an unstretched
    // copy and has the colour only if the bitmap was stretched both ways.
    EXPECT_EQ(Pixel(surface, 15, 11) & 0xFFFFFF, 0x010203u);
}

} // namespace
