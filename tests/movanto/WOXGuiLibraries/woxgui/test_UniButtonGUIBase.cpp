// The button painter: its defaults, which setters make the cached drawing stale, the looks of
// the four draw entries (focus marks, marker, grey copy), text placement and the ideal size.
#include "WOXDIB.h"
#include "WOXMemoryRC.h"
#include "WOXUniButtonGUIBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A control without a window. The painter needs nothing more than its size, state word, style, id
// and text, so the drawing can be tested on a plain surface.
struct Control : CWOX_ControlBase {
    Control(int w, int h, DWORD flags = WOXCTRL_FLG_ENABLED) {
        SetSize(w, h);
        SetFlags(flags);
    }
};

// Lets GDI finish its batched drawing, then reads the pixel straight from the surface's memory.
// The top byte is dropped, so colours compare as 0xRRGGBB.
uint32_t PixelAt(CWOXControlRC& rc, int x, int y) {
    GdiFlush();
    return reinterpret_cast<const uint32_t*>(rc.GetBits())[y * rc.GetWidth() + x] & 0xFFFFFFu;
}

// Every pixel of the colour (0xRRGGBB as stored BGRA reads it).
std::set<std::pair<int, int>> PixelsOf(CWOXControlRC& rc, uint32_t rgb) {
    GdiFlush();
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < rc.GetHeight(); ++y)
        for (int x = 0; x < rc.GetWidth(); ++x)
            if (PixelAt(rc, x, y) == rgb)
                out.insert({x, y});
    return out;
}

// Fills the surface with opaque black so that drawn marks stand out against a known ground. The
// check on the DC comes before GetBits, whose memory is written directly.
void Clear(CWOXControlRC& rc) {
    ASSERT_NE(rc.GetDC(), nullptr);
    GdiFlush();
    std::fill_n(reinterpret_cast<uint32_t*>(rc.GetBits()), rc.GetWidth() * rc.GetHeight(), 0xFF000000u);
}

// A flat 24-bit bitmap: whichever pixel is sampled, its colour identifies the bitmap.
WOXDIBPtr Solid(int w, int h, COLORREF colour) {
    WOXDIBPtr dib(new CWOX_DIB());
    dib->CreateBlank(w, h, 24, 0);
    dib->Fill(colour);
    return dib;
}

// The set of pixels covered by the rectangles, with right and bottom edges left out as in GDI: {0,
// 28, 10, 30} gives 10 x 2 pixels. Pixels in several rectangles count once, which matters where
// two bars meet in a corner.
std::set<std::pair<int, int>> Rects(std::initializer_list<RECT> rects) {
    std::set<std::pair<int, int>> out;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.insert({x, y});
    return out;
}

} // namespace

TEST(UniButtonGUIBase, NewPainterDefaults) {
    CWOX_UniButtonGUIBase painter;
    EXPECT_EQ(painter.GetAlpha(), 255);
    EXPECT_EQ(painter.GetFocusColor(), WOXColor(255, 255, 255, 255));
    EXPECT_EQ(painter.GetMarkerColor(), WOXColor(255, 0, 0, 255));
    EXPECT_EQ(painter.GetColor(), WOXColor(0, 0, 0, 255));
    // -1 marks a state that has no bitmap index of its own; the lookup with -1 further down yields
    // a null pointer.
    EXPECT_EQ(painter.GetMouseOverBitmapIndex(), 7);
    EXPECT_EQ(painter.GetMouseOverPressedBitmapIndex(), -1);
    EXPECT_EQ(painter.GetDisabledBitmapIndex(), 6);
    EXPECT_EQ(painter.GetDisabledCheckedBitmapIndex(), -1);
    const tagsWOXBBorderStyle border = painter.BorderStyle;
    EXPECT_EQ(border.styleFlags, WOXB_BST_DOTTED);
    EXPECT_EQ(border.thickness, 2);
    EXPECT_EQ(border.cornerX, 6);
    EXPECT_EQ(border.cornerY, 6);
    const WOXGenericOptionsPtr options = painter.GenericOptions;
    ASSERT_TRUE(options);
    EXPECT_EQ(options->type, WOXB_GENERIC_HORIZONTAL);
    EXPECT_EQ(options->borders, (CWOXRect{10, 0, 10, 0}));
    EXPECT_EQ(options->sideModes, (CWOXRect{4, 2, 4, 2}));
    EXPECT_EQ(options->centreMode, 1);
    const WOXLogFontPtr font = painter.NormalFont;
    ASSERT_TRUE(font);
    EXPECT_EQ(font->lfHeight, 14);
    // A new painter has not drawn yet, so its cache starts out stale and the first draw renders.
    EXPECT_FALSE(painter.IsValid());
    // Indexes outside the table, above as well as below, give a null pointer.
    EXPECT_FALSE(painter.GetBitmapByIndex(9));
    EXPECT_FALSE(painter.GetBitmapByIndex(-1));
}

TEST(UniButtonGUIBase, WhichSettersMakeTheCacheStale) {
    using Set = std::function<void(CWOX_UniButtonGUIBase&)>;
    // A font object different from the painter's own. The setter compares objects: setting the
    // same object again leaves the cache valid, as a later row shows.
    const WOXLogFontPtr otherFont(new LOGFONTA{});
    // Each row runs one setter on a painter with a valid cache. Where "stale" is false, the next
    // draw reuses the finished drawing, so the new value shows only once something else makes the
    // cache stale.
    const struct {
        const char* name;
        Set set;
        bool stale;
    } cases[] = {
        {"Alpha", [](auto& p) { p.Alpha = 10; }, true},
        {"Rect",
         [](auto& p) {
             p.Rect = CWOXRect{1, 1, 1, 1};
         },
         true},
        {"Options", [](auto& p) { p.Options = 5u; }, true},
        {"Flags", [](auto& p) { p.Flags = unsigned(WOXB_TEXT_LEFT); }, true},
        {"MinTextExtent", [](auto& p) { p.MinTextExtent = CWOXSize(3, 3); }, true},
        {"MaxTextExtent", [](auto& p) { p.MaxTextExtent = CWOXSize(3, 3); }, true},
        {"BackgroundColor", [](auto& p) { p.BackgroundColor = WOXColor(1, 2, 3); }, true},
        {"HighlightTextColor", [](auto& p) { p.HighlightTextColor = WOXColor(1, 2, 3); }, true},
        {"FocusColor", [](auto& p) { p.FocusColor = WOXColor(1, 2, 3); }, true},
        {"MarkerColor", [](auto& p) { p.MarkerColor = WOXColor(1, 2, 3); }, true},
        {"IconRect",
         [](auto& p) {
             p.IconRect = CWOXRect{0, 0, 4, 4};
         },
         true},
        {"GenericOptions", [](auto& p) { p.GenericOptions = p.GetGenericOptions(); }, true},
        {"PressedBitmap", [](auto& p) { p.PressedBitmap = Solid(2, 2, 0); }, true},
        {"NormalFont", [&](auto& p) { p.NormalFont = otherFont; }, true},
        {"Color", [](auto& p) { p.Color = WOXColor(9, 9, 9); }, false},
        {"PushedTextColor", [](auto& p) { p.PushedTextColor = WOXColor(9, 9, 9); }, false},
        {"DisabledTextColor", [](auto& p) { p.DisabledTextColor = WOXColor(9, 9, 9); }, false},
        {"HilitePressedTextColor", [](auto& p) { p.HilitePressedTextColor = WOXColor(9, 9, 9); }, false},
        {"BorderStyle", [](auto& p) { p.BorderStyle = tagsWOXBBorderStyle{}; }, false},
        {"MarkerStyle", [](auto& p) { p.MarkerStyle = 4u; }, false},
        {"MarkerRect",
         [](auto& p) {
             p.MarkerRect = CWOXRect{0, 0, 2, 2};
         },
         false},
        {"DisabledBitmapIndex", [](auto& p) { p.DisabledBitmapIndex = int16_t(2); }, false},
        {"StandardBitmapIndex", [](auto& p) { p.StandardBitmapIndex = 1; }, false},
        {"NormalFont same object", [](auto& p) { p.NormalFont = p.GetNormalFont(); }, false},
        {"NormalFont null", [](auto& p) { p.NormalFont = WOXLogFontPtr(); }, false},
        {"control's position", [](auto& p) { p.PropertyChanged(CWOX_Sender(nullptr, 0), 7); }, false},
        {"control's state word", [](auto& p) { p.PropertyChanged(CWOX_Sender(nullptr, 0), 6); }, true},
    };
    // A fresh painter for each row, because one setter that made the cache stale would hide the
    // effect of the next.
    for (const auto& c : cases) {
        CWOX_UniButtonGUIBase painter;
        Control control(12, 8);
        CWOXControlRC rc(12, 8);
        // Rendering once makes the cache valid; the check after it makes sure the row starts from
        // that state.
        painter.DrawNormal(&rc, &control);
        ASSERT_TRUE(painter.IsValid()) << c.name;
        c.set(painter);
        EXPECT_EQ(painter.IsValid(), !c.stale) << c.name;
    }
    // The table shows that a null font keeps the cache valid; this part shows that the old font
    // object itself is still in place.
    CWOX_UniButtonGUIBase painter;
    const WOXLogFontPtr before = painter.NormalFont;
    painter.NormalFont = WOXLogFontPtr();
    EXPECT_EQ(painter.GetNormalFont().Get(), before.Get()) << "a null font is ignored";
}

TEST(UniButtonGUIBase, ReplacedStateBitmapsStayWholeForTheirOtherHolders) {
    CWOX_UniButtonGUIBase painter;
    // Held by the test as well as by the painter, like a bitmap that a cache shares.
    const WOXDIBPtr first = Solid(4, 4, RGB(10, 20, 30));
    painter.StandardBitmap = first;
    painter.StandardBitmap = first; // the same object changes nothing
    EXPECT_FALSE(first->IsEmpty());
    EXPECT_EQ(painter.GetBitmapByIndex(WOXB_DIB_STANDARD).Get(), first.Get());
    // Another bitmap: only the painter's reference goes; the cache's (or an animation's) copy
    // keeps its pixels.
    painter.StandardBitmap = Solid(4, 4, 0);
    EXPECT_FALSE(first->IsEmpty());
    EXPECT_EQ(first->GetPixel(POINT{1, 1}), RGB(10, 20, 30));
    // The one reference left is the test's own, so the painter has let go of the bitmap without
    // freeing it.
    EXPECT_EQ(first.UseCount(), 1);
}

// A listener that fires the same event from inside its handler must not be called again. Without
// that guard the handler would call itself without end.
TEST(UniButtonGUIBase, NestedNotificationIsNotDelivered) {
    struct Listener : CWOX_UniButtonGUIBaseListener {
        CWOX_UniButtonGUIBase* painter = nullptr;
        int background = 0, text = 0, icon = 0;
        void OnBackgroundDrawn(const CWOX_Sender& sender, CDC* dc) override {
            ++background;
            EXPECT_EQ(sender.GetOwner(), painter);
            EXPECT_EQ(sender.GetId(), 77u);
            // Re-enters the painter while it is still notifying; the count of 1 checked below
            // shows that this call did not arrive.
            painter->FireBackgroundDrawn(sender, dc); // re-entered: not delivered
        }
        void OnTextDrawing(const CWOX_Sender&, CDC*, const RECT* rect) override {
            ++text;
            // The text hook gets the full area of the 30 x 10 control, since no offsets are set.
            EXPECT_EQ(rect->right, 30);
            EXPECT_EQ(rect->bottom, 10);
        }
        void OnDrawIcon(const CWOX_Sender&, IWOXMemoryRC*, HICON, const RECT*) override { ++icon; }
    } listener;
    CWOX_UniButtonGUIBase painter;
    listener.painter = &painter;
    painter.AddListenerWithMask(&listener, 0);
    // The text flag is set together with a text, so that the render reaches the text hook.
    Control control(30, 10, WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_HASTEXT);
    control.SetControlId(77);
    control.SetText("ok");
    CWOXControlRC rc(30, 10);
    painter.DrawNormal(&rc, &control);
    EXPECT_EQ(listener.background, 1);
    EXPECT_EQ(listener.text, 1);
    // The icon hook is called once in a render even though this test sets no icon.
    EXPECT_EQ(listener.icon, 1);
    painter.DrawNormal(&rc, &control); // the cache is valid: no render, no hooks
    EXPECT_EQ(listener.background, 1);
    painter.RemoveListener(&listener);
}

TEST(UniButtonGUIBase, FocusMarks) {
    const uint32_t white = 0xFFFFFF;
    {
        // Dotted: exactly the border pixels whose column plus row is odd.
        CWOX_UniButtonGUIBase painter;
        // Enabled and focused, with the border style left at its default, which is the dotted one.
        Control control(10, 4, WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_FOCUS);
        CWOXControlRC rc(10, 4);
        Clear(rc);
        painter.DrawNormal(&rc, &control);
        // The expected pixels come from the rule itself: on the 10 x 4 border, those where x + y
        // is odd, such as (1, 0) and (0, 1) but not (0, 0).
        std::set<std::pair<int, int>> want;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                if ((x == 0 || y == 0 || x == 9 || y == 3) && (x + y) % 2)
                    want.insert({x, y});
        EXPECT_EQ(PixelsOf(rc, white), want);
        // Pins a few pixels by hand, so that a mistake in the loop above cannot make an empty or
        // shifted set pass as the expectation.
        EXPECT_TRUE(want.count({1, 0}) && want.count({3, 0}) && want.count({0, 1}) && want.count({9, 0}));
    }
    struct Case {
        const char* name;
        uint16_t style;
        int cornerX, cornerY;
        std::set<std::pair<int, int>> want;
    };
    // With relative corners the value divides the side: 60 / 6 = 10 and 30 / 6 = 5 give the bar
    // lengths, and 0 means the whole side. With the absolute flag the values are lengths in
    // pixels, 7 and 3. Bars are 2 thick; the complete flag leaves just the top-left and
    // bottom-right corners.
    const Case cases[] = {
        {"default: bars 10 x 2 and 2 x 5 in every corner", WOXB_BST_DEFAULT, 6, 6,
         Rects({{0, 28, 10, 30},
                {0, 25, 2, 30},
                {50, 28, 60, 30},
                {58, 25, 60, 30},
                {50, 0, 60, 2},
                {58, 0, 60, 5},
                {0, 0, 10, 2},
                {0, 0, 2, 5}})},
        {"complete: top-left and bottom-right only", WOXB_BST_DEFAULT | WOXB_BST_COMPLETE, 6, 6,
         Rects({{50, 28, 60, 30}, {58, 25, 60, 30}, {0, 0, 10, 2}, {0, 0, 2, 5}})},
        {"absolute corners", WOXB_BST_FILLSOLID | WOXB_BST_ABSOLUTE | WOXB_BST_RELATIVE | WOXB_BST_COMPLETE,
         7, 3, Rects({{53, 28, 60, 30}, {58, 27, 60, 30}, {0, 0, 7, 2}, {0, 0, 2, 3}})},
        {"relative corner 0: the full side", WOXB_BST_DEFAULT | WOXB_BST_COMPLETE, 0, 0,
         Rects({{0, 28, 60, 30}, {58, 0, 60, 30}, {0, 0, 60, 2}, {0, 0, 2, 30}})},
    };
    for (const Case& c : cases) {
        CWOX_UniButtonGUIBase painter;
        // A default-constructed style supplies the thickness of 2. Flags, corners and colour come
        // from the case, and white is what PixelsOf looks for.
        tagsWOXBBorderStyle style;
        style.styleFlags = c.style;
        style.cornerX = c.cornerX;
        style.cornerY = c.cornerY;
        style.penColour = RGB(255, 255, 255);
        painter.BorderStyle = style;
        Control control(60, 30, WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_FOCUS);
        CWOXControlRC rc(60, 30);
        Clear(rc);
        painter.DrawNormal(&rc, &control);
        EXPECT_EQ(PixelsOf(rc, white), c.want) << c.name;
    }
    // No focus frame with the style bit, or without focus.
    for (const auto& [style, flags] : {std::pair<DWORD, DWORD>{WOXB_NO_FOCUSFRAME, WOXCTRL_FLG_FOCUS | 1},
                                       std::pair<DWORD, DWORD>{0, 1}}) {
        // The first pair has the focus but a style that forbids the frame; the second has no
        // focus. Either one must leave the surface without a white pixel.
        CWOX_UniButtonGUIBase painter;
        Control control(10, 4, flags);
        control.SetStyle(style);
        CWOXControlRC rc(10, 4);
        Clear(rc);
        painter.DrawNormal(&rc, &control);
        EXPECT_TRUE(PixelsOf(rc, white).empty());
    }
}

TEST(UniButtonGUIBase, BackgroundMarkerAndGreyCopy) {
    CWOX_UniButtonGUIBase painter;
    // The bitmap is 20 x 10 on a 24 x 12 control, so a strip of 4 columns and 2 rows is left where
    // the background colour shows.
    painter.StandardBitmap = Solid(20, 10, RGB(30, 60, 90));
    painter.BackgroundColor = WOXColor(1, 2, 3);
    painter.MarkerRect = CWOXRect{2, 2, 12, 8};
    painter.MarkerStyle = unsigned(WOXB_MST_BORDER);
    Control control(24, 12);
    CWOXControlRC rc(24, 12);
    Clear(rc);
    painter.DrawNormal(&rc, &control);
    EXPECT_EQ(PixelAt(rc, 22, 11), 0x010203u) << "background colour beside the bitmap";
    EXPECT_EQ(PixelAt(rc, 15, 5), 0x1E3C5Au) << "the standard bitmap";
    EXPECT_EQ(PixelAt(rc, 5, 4), 0xFF0000u) << "marker colour inside the frame";
    // The marker's frame has two outlines: a dark one over columns 2 to 10 and rows 2 to 6, and a
    // light one shifted by a pixel to the right and down, of which the right and bottom edges
    // remain visible.
    const uint32_t dark = 0x818287, light = 0xF2F2F2;
    EXPECT_EQ(PixelsOf(rc, dark), Rects({{2, 2, 11, 3}, {10, 2, 11, 7}, {2, 6, 11, 7}, {2, 2, 3, 7}}));
    EXPECT_EQ(PixelsOf(rc, light), Rects({{11, 3, 12, 8}, {3, 7, 12, 8}}));

    // A marker of width 0 draws nothing; without a current bitmap there is no background fill.
    CWOX_UniButtonGUIBase bare;
    // Left and right are both 2, so the marker has no width although it has a height.
    bare.MarkerRect = CWOXRect{2, 2, 2, 8};
    // There is no bitmap at this index. The draw resets the index to -1, leaves no current bitmap
    // and still counts as a finished render.
    bare.StandardBitmapIndex = 5;
    Clear(rc);
    bare.DrawNormal(&rc, &control);
    EXPECT_EQ(bare.GetStandardBitmapIndex(), -1);
    EXPECT_FALSE(bare.GetCurrentBitmap());
    EXPECT_TRUE(bare.IsValid());
    // All 24 x 12 pixels still hold the black that Clear wrote, so nothing was painted.
    EXPECT_EQ(PixelsOf(rc, 0x000000).size(), 24u * 12u);

    // Disabled without a disabled bitmap: the mean grey of the standard bitmap (60) stays.
    Clear(rc);
    painter.DrawDisabled(&rc, &control);
    // The grey is the mean of the three channels: (30 + 60 + 90) / 3 = 60, which is 0x3C.
    EXPECT_EQ(PixelAt(rc, 15, 5), 0x3C3C3Cu);
    // The grey copy is made for drawing and does not become the current bitmap, unlike a real
    // disabled bitmap.
    EXPECT_FALSE(painter.GetCurrentBitmap());
    // With one it becomes the current bitmap.
    painter.DisabledBitmap = Solid(24, 12, RGB(200, 0, 0));
    painter.DrawDisabled(&rc, &control);
    EXPECT_EQ(painter.GetCurrentBitmap().Get(), painter.GetDisabledBitmap().Get());
    EXPECT_EQ(PixelAt(rc, 15, 5), 0xC80000u);

    // Null surface or control: nothing.
    CWOX_UniButtonGUIBase untouched;
    // Each draw entry gets a null surface, a null control or both. The cache staying invalid shows
    // that none of them counted as a render.
    untouched.DrawNormal(nullptr, &control);
    untouched.DrawPushed(&rc, nullptr);
    untouched.DrawDisabled(nullptr, nullptr);
    untouched.DrawHighlighted(nullptr, nullptr);
    EXPECT_FALSE(untouched.IsValid());
}

TEST(UniButtonGUIBase, StateBitmapsFromTheSkin) {
    CWOX_UniButtonGUIBase painter;
    WOXDIBPtr skin = Solid(40, 20, RGB(5, 6, 7));
    Control control(30, 10);
    // The right edge of 41 is one past the 40-pixel skin. The rectangle is refused as a whole and
    // not cut to fit, and the pressed bitmap stays unset.
    const RECT beyond{10, 0, 41, 20};
    EXPECT_FALSE(painter.SetStateBitmapFromSkin(WOXB_DIB_PRESSED, skin.Get(), &beyond, &control));
    EXPECT_FALSE(painter.GetPressedBitmap());
    const RECT ok{20, 10, 0, 0}; // inverted: normalised
    // The same rectangle is accepted further down, so these two refusals come from the index
    // outside the table and from the missing skin.
    EXPECT_FALSE(painter.SetStateBitmapFromSkin(9, skin.Get(), &ok, &control));
    EXPECT_FALSE(painter.SetStateBitmapFromSkin(0, nullptr, &ok, &control));
    ASSERT_TRUE(painter.SetStateBitmapFromSkin(WOXB_DIB_STANDARD, skin.Get(), &ok, &control));
    // {20, 10, 0, 0} is stored with its edges swapped into order.
    EXPECT_EQ(painter.GetSourceRect(0), (CWOXRect{0, 0, 20, 10}));
    ASSERT_TRUE(painter.GetStandardBitmap());
    EXPECT_EQ(painter.GetStandardBitmap()->GetWidth(), 20);
    // Setting the standard bitmap also makes it the current one, before anything has been drawn.
    EXPECT_EQ(painter.GetCurrentBitmap().Get(), painter.GetStandardBitmap().Get());
    // Generic graphics: made at the control's width.
    control.SetStyle(WOXB_GENERIC_GRAPHICS);
    // With this style the bitmap is built for the control and not copied at the source's size: the
    // source is 20 wide, the control and the result are 30.
    ASSERT_TRUE(painter.SetStateBitmapFromSkin(WOXB_DIB_MOUSEOVER, skin.Get(), &ok, &control));
    EXPECT_EQ(painter.GetMouseOverBitmap()->GetWidth(), 30);
    EXPECT_EQ(painter.GetMouseOverBitmap()->GetAbsHeight(), 10);
}

TEST(UniButtonGUIBase, TextPlacementAndIdealSize) {
    CWOX_UniButtonGUIBase painter;
    Control control(100, 20, WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_HASTEXT);
    control.SetText("Lecture");
    CWOXControlRC rc(100, 20);
    // The extent with the painter's normal font.
    SIZE extent{};
    {
        // Measures the text independently of the painter but with its font. The font outlives the
        // DC it is selected into, and the old font is selected back before the DC is deleted.
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(painter.GetNormalFont().Get()));
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font.GetSafeHandle());
        GetTextExtentPoint32A(dc, "Lecture", 7, &extent);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // Guards the expectations: with an empty extent several placements would coincide and the
    // cases would show little.
    ASSERT_GT(extent.cx, 10);
    // The offsets shrink the control's area on each side, and the text is placed in what remains.
    // For left and top with {2, 1, 3, 0}, the text starts one pixel inside the offsets at 2 + 1 =
    // 3 and 1 + 1 = 2, and the right edge is 100 - 3 = 97. Centred text starts at 50 minus half
    // its width.
    const struct {
        unsigned flags;
        DWORD style;
        CWOXRect offsets;
        CWOXRect want;
    } cases[] = {
        {0, 0, {}, {50 - extent.cx / 2, 10 - extent.cy / 2, 100, 20}},
        {WOXB_TEXT_RIGHT, 0, {}, {100 - extent.cx, 10 - extent.cy / 2, 100, 20}},
        {WOXB_TEXT_LEFT | WOXB_TEXT_TOP, 0, {2, 1, 3, 0}, {3, 2, 97, extent.cy + 1}},
        {WOXB_TEXT_BOTTOM, 0, {}, {50 - extent.cx / 2, 20 - extent.cy, 100, 20}},
        {WOXB_TEXT_RIGHT, WOXB_MULTILINE, {1, 1, 1, 1}, {1, 1, 99, 19}}, // not centred
    };
    for (const auto& c : cases) {
        // The flags differ from one case to the next, and setting them makes the cache stale. That
        // is what causes DrawNormal to place the text again, since the painter is not registered
        // with this control and hears nothing of its style change.
        painter.Flags = c.flags;
        painter.Rect = c.offsets;
        control.SetStyle(c.style);
        painter.DrawNormal(&rc, &control);
        EXPECT_EQ(painter.GetLastTextRect(), c.want) << c.flags << " " << c.style;
    }

    // Ideal sizes: offsets added; the minimum wins over a small text.
    CWOX_UniButtonGUIBase sizer;
    // The four offsets add 2 + 4 = 6 to the width and 3 + 5 = 8 to the height.
    sizer.Rect = CWOXRect{2, 3, 4, 5};
    sizer.MinTextExtent = CWOXSize(300, 60);
    control.SetStyle(0);
    // The text is smaller than the minimum, so the size is 300 + 6 by 60 + 8.
    EXPECT_EQ(sizer.CalcIdealSize(&control), CWOXSize(306, 68));
    // With the minimum gone the text's own extent decides.
    sizer.MinTextExtent = CWOXSize(0, 0);
    EXPECT_EQ(sizer.CalcIdealSize(&control), CWOXSize(extent.cx + 6, extent.cy + 8));
    // Multi-line: a maximum narrower than the longest word gives the word's width.
    control.SetStyle(WOXB_MULTILINE);
    control.SetText("a Lecture b");
    // A width of 5 is too narrow for any line. Words are not broken, so "Lecture", the longest,
    // sets the width.
    sizer.MaxTextExtent = CWOXSize(5, 0);
    EXPECT_EQ(sizer.CalcIdealSize(&control).cx, extent.cx + 6);
    Control empty(33, 11);
    // Without a text there is nothing to measure, so the control's present size is returned and
    // the offsets are not added.
    EXPECT_EQ(sizer.CalcIdealSize(&empty), CWOXSize(33, 11));
    // A missing control gives an empty size.
    EXPECT_EQ(sizer.CalcIdealSize(nullptr), CWOXSize(0, 0));
}
