// The fader: its painter's geometry and drawing, the bitmaps it builds by recipe checked against
// ImageMagick, and the control's mouse, wheel and position rules.
#include "WOXFader.h"

#include "WOXControlFactory.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// A 24-bit bitmap as a binary PPM (rows from the top).
void WritePpm(const CWOX_DIB& b, const std::string& path) {
    // The bitmap must have 24 bits per pixel, since pixels are addressed at x * 3. Its bytes are
    // stored blue, green, red and PPM wants red first, so each triple is reversed. Writing pixel
    // by pixel also leaves out the row padding.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << b.GetWidth() << ' ' << b.GetAbsHeight() << "\n255\n";
    for (int y = 0; y < b.GetAbsHeight(); ++y) {
        const uint8_t* row = b.GetRowPointer(y);
        for (int x = 0; x < b.GetWidth(); ++x) {
            const char rgb[3] = {char(row[x * 3 + 2]), char(row[x * 3 + 1]), char(row[x * 3])};
            out.write(rgb, 3);
        }
    }
}

// Records each reported position and answers the wheel question with allowWheel; answering false
// keeps the wheel from moving the fader. It has to be removed from the fader before it goes out of
// scope.
struct PositionLog : CWOX_FaderListener {
    void OnFaderPositionChanged(const CWOX_Sender&, long position, bool) override { positions.push_back(position); }
    bool OnFaderWheel(const CWOX_Sender&, int) override { return allowWheel; }
    std::vector<long> positions;
    bool allowWheel = true;
};

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "faders", WS_POPUP | WS_VISIBLE, 0, 0, 420, 200, nullptr, nullptr));
    }
    // The faders go first: destroying the parent window destroys its child windows too, which
    // would happen under fader objects that are still alive.
    void TearDown() override {
        faders.clear();
        parent.DestroyWindow();
    }
    // The vector holds pointers, so a returned reference stays valid when further faders are
    // added. The style is set after the window exists and before InitControl.
    CWOX_Fader& Add(RECT rect, DWORD style, UINT id) {
        faders.push_back(std::make_unique<CWOX_Fader>());
        CWOX_Fader& f = *faders.back();
        EXPECT_TRUE(f.CreateFader(rect, &parent, id, WS_VISIBLE));
        f.SetStyle(style);
        f.InitControl();
        return f;
    }
    CWnd parent;
    std::vector<std::unique_ptr<CWOX_Fader>> faders;
};

// Half a thumb is kept free at each end, so a 10 pixel thumb on 200 pixels gives a track from 5 to
// 195. The value 50 then lies at 5 + 0.5 * 190 = 100, and pixel 100 maps back to 50.
TEST_F(FaderTest, TrackValuesAndPixels) {
    CWOX_Fader& f = Add({0, 0, 200, 20}, WOXF_HORIZONTAL, 600);
    CWOX_FaderGUIBase* p = f.GetPainter();
    p->ThumbSize = CWOXSize(10, 20);
    f.SetRange(0, 100, 0);
    // The track ends are derived from the thumb size and the window, so the layout is redone after
    // each change of either.
    p->LayoutTrack(&f);
    EXPECT_EQ(p->GetTrackStart(), 5);
    EXPECT_EQ(p->GetTrackEnd(), 195);
    EXPECT_EQ(p->ValueToPixel(50, &f), 100);
    EXPECT_EQ(p->PixelToValue(POINT{100, 10}, &f), 50);
    // Vertical: the minimum at the bottom.
    f.SetStyle(0);
    f.SetWindowPos(nullptr, 0, 0, 20, 200, SWP_NOMOVE | SWP_NOZORDER);
    p->ThumbSize = CWOXSize(20, 10);
    p->LayoutTrack(&f);
    EXPECT_EQ(p->ValueToPixel(0, &f), p->GetTrackEnd());
    EXPECT_EQ(p->ValueToPixel(100, &f), p->GetTrackStart());
    // Flat bar and bar mode span the whole axis with no thumb rectangle.
    for (DWORD style : {WOXF_FLAT_BAR, WOXF_BAR_MODE}) {
        // SetStyle replaces the whole style; without WOXF_HORIZONTAL the fader stays vertical and
        // its axis is the 200 pixel height.
        f.SetStyle(style);
        p->LayoutTrack(&f);
        p->LayoutThumb(RECT{0, 0, 20, 200}, &f);
        EXPECT_EQ(p->GetTrackStart(), 0);
        EXPECT_EQ(p->GetTrackEnd(), 200);
        EXPECT_EQ(p->GetThumbRect(), CWOXRect{});
    }
    // An empty range maps to the track end, an empty track to the maximum.
    f.SetRange(40, 40, 40);
    // Minimum equal to maximum leaves a span of zero, which must not be used as a divisor.
    EXPECT_EQ(p->ValueToPixel(40, &f), p->GetTrackEnd());
    f.SetRange(0, 100, 0);
    f.SetWindowPos(nullptr, 0, 0, 20, 0, SWP_NOMOVE | SWP_NOZORDER);
    // No explicit layout follows the resize. The earlier track from 0 to 200 would give about 98
    // for pixel 3, so the answer 100 shows that the new height of 0 is taken into account.
    EXPECT_EQ(p->PixelToValue(POINT{3, 3}, &f), 100);
    // Without a control there is no range to map to, and the answer is 0.
    EXPECT_EQ(p->PixelToValue(POINT{3, 3}, nullptr), 0);
}

// A 4 pixel thumb centred on 100 would cover 98 to 101 but answers from 95 to 104, three more
// pixels on each side. A 7 pixel thumb answers exactly on its own pixels, 97 to 103.
TEST_F(FaderTest, ThumbHitsPagesAndPercent) {
    CWOX_Fader& f = Add({0, 0, 200, 20}, WOXF_HORIZONTAL, 601);
    CWOX_FaderGUIBase* p = f.GetPainter();
    struct Hit {
        int thumb, x;
        bool want;
    } hits[] = {{4, 97, true}, {4, 95, true}, {4, 94, false}, {4, 104, true}, {4, 105, false},
                {7, 96, false}, {7, 97, true}, {7, 103, true}, {7, 104, false}};
    for (const Hit& h : hits) {
        p->ThumbSize = CWOXSize(h.thumb, 20);
        // ThumbPos is the thumb's centre on the axis; LayoutThumb turns it and the size into the
        // rectangle that is hit.
        p->ThumbPos = 100;
        p->LayoutThumb(RECT{0, 0, 200, 20}, &f);
        EXPECT_EQ(p->HitTestThumb(POINT{h.x, 10}, &f), h.want) << h.thumb << " at " << h.x;
    }
    p->ThumbSize = CWOXSize(10, 20);
    p->ThumbPos = 100;
    // The caller passes the step in and gets its sign back. Right of the thumb it stays 7, left of
    // it it becomes -7, and on the thumb the function returns false and leaves it alone.
    for (auto [x, on, negated] : {std::tuple{106, true, false}, {100, false, false}, {94, true, true}}) {
        long step = 7;
        EXPECT_EQ(p->GetPageStep(POINT{x, 5}, step, &f), on);
        EXPECT_EQ(step, negated ? -7 : 7);
    }
    // Percent thumbs need the proportional bit; 100 per cent of 200 pixels is 199.99..., so 199.
    p->SetThumbPercent(50, &f);
    // Without the proportional bit the 50 per cent has no effect, and the width set by hand
    // remains.
    EXPECT_EQ(p->GetThumbSize().cx, 10);
    f.SetStyle(WOXF_HORIZONTAL | WOXF_PROPORTIONAL);
    // The percentage is limited to 0 to 100, with NaN and negative input counted as 0, and the
    // thumb never gets shorter than 10 pixels: 0.5 per cent of 100 pixels would be half a pixel
    // and becomes 10.
    struct Percent {
        float percent;
        int width, wantPercentStored, wantThumb;
    } percents[] = {{150, 200, 100, 199}, {0.5f, 100, 0, 10}, {50, 200, 50, 99}, {NAN, 200, 0, 10},
                    {-3, 200, 0, 10}};
    for (const Percent& c : percents) {
        // The window is resized first because the thumb length is computed from the control's
        // width when the percentage is set.
        f.SetWindowPos(nullptr, 0, 0, c.width, 20, SWP_NOMOVE | SWP_NOZORDER);
        p->SetThumbPercent(c.percent, &f);
        // The expected column holds whole numbers and cannot express 0.5, so the stored value is
        // not compared for that row.
        if (c.wantPercentStored != 0 || c.percent != 0.5f) {
            EXPECT_FLOAT_EQ(p->GetThumbPercent(), float(c.wantPercentStored));
        }
        EXPECT_EQ(p->GetThumbSize().cx, c.wantThumb) << c.percent;
    }
    // A vertical thumb bitmap without an image gives a one-pixel-wide thumb, not -1.
    f.SetStyle(WOXF_PROPORTIONAL);
    p->SetBitmapSlot(WOXF_THUMB, SmartPointer<CWOX_DIB>(new CWOX_DIB));
    p->SetThumbPercent(20, &f);
    EXPECT_EQ(p->GetThumbSize().cx, 1);
    // Zero or negative thumb sizes give one pixel; margins wider than the control leave one too.
    p->ThumbSize = CWOXSize(-5, 0);
    EXPECT_EQ(p->GetThumbSize(), CWOXSize(1, 1));
    // Margins wider than the control leave at least one pixel.
    p->SetMargins(CWOXRect{0, 150, 0, 150}, &f);
    // The margins above and below add up to 300 pixels against a control 20 pixels high, so a
    // plain subtraction would go negative.
    EXPECT_GE(p->GetThumbSize().cy, 1);
}

TEST_F(FaderTest, LooksStaleAndColours) {
    CWOX_Fader& f = Add({0, 0, 100, 12}, WOXF_HORIZONTAL | WOXF_FLAT_BAR, 602);
    CWOX_FaderGUIBase* p = f.GetPainter();
    f.SetRange(0, 100, 50);
    f.SetPos(50, true, false);
    ASSERT_TRUE(f.RenderToSurface());
    // A finished render does not leave the painter marked valid.
    EXPECT_FALSE(p->IsValid());
    CDC* dc = f.GetControlRC().GetDC();
    // The mask leaves the three colour bytes. A point outside the surface makes GetPixel return
    // all ones, which turns white here and so matches none of the expected colours.
    const auto at = [&](int x, int y) { return GetPixel(dc->GetSafeHdc(), x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(10, 5), RGB(50, 50, 50)); // BarDefaultColor at the default
    f.SetPos(60, true, false);
    ASSERT_TRUE(f.RenderToSurface());
    // The value 60 differs from the default 50, so the same pixel now has the other bar colour.
    EXPECT_EQ(at(10, 5), RGB(13, 13, 128));
    EXPECT_EQ(at(p->GetThumbPos(), 5), RGB(50, 50, 50)); // the position line
    // Two pixels past the position line the bar has ended and the background shows.
    EXPECT_EQ(at(p->GetThumbPos() + 2, 5), RGB(190, 190, 190));
    // The zero frame colour.
    f.SetStyle(WOXF_HORIZONTAL | WOXF_FLAT_BAR | WOXF_START_FRAME_COLOUR);
    f.SetPos(0, true, false);
    ASSERT_TRUE(f.RenderToSurface());
    // Position 0 is the start of the range, where this style bit draws the edge in its own colour.
    EXPECT_EQ(at(0, 5), RGB(240, 13, 13));
    // SetColor through the base keeps the current bit; BarColor clears it.
    p->SetColor(WOXColor(1, 2, 3));
    // SetColor writes the entry that GetColour(0) reads.
    EXPECT_EQ(p->GetColour(0), WOXColor(1, 2, 3));
}

// LoadBitmap returns 1 when it accepts the call and 0 when it refuses it. One column too many, 41
// against a source width of 40, is enough for a refusal.
TEST_F(FaderTest, LoadBitmapRefusesRegionsBeyondTheSource) {
    CWOX_Fader& f = Add({0, 0, 120, 20}, WOXF_HORIZONTAL | WOXF_BUILD_BY_RECIPE | WOXF_PROPORTIONAL, 603);
    CWOX_FaderGUIBase* p = f.GetPainter();
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(40, 20, 24, 0));
    const RECT inside{0, 0, 40, 20}, beyond{0, 0, 41, 20};
    EXPECT_EQ(p->LoadBitmap(WOXF_MARKER, &source, &inside, &f), 1);
    ASSERT_TRUE(p->GetBitmapSlot(WOXF_MARKER));
    EXPECT_EQ(p->GetBitmapSlot(WOXF_MARKER)->GetWidth(), 40); // never built by recipe
    // A second reference to the marker bitmap: it lets the test compare identity after the refused
    // load and keeps the bitmap alive through the later ones.
    auto held = p->GetBitmapSlot(WOXF_MARKER);
    EXPECT_EQ(p->LoadBitmap(WOXF_MARKER, &source, &beyond, &f), 0);
    EXPECT_EQ(p->GetBitmapSlot(WOXF_MARKER).Get(), held.Get());
    // A null source is accepted, unlike a region that does not fit.
    EXPECT_EQ(p->LoadBitmap(WOXF_MARKER, nullptr, &inside, &f), 1);
    // There is no slot 9, and the call has to say so and not write past the slots.
    EXPECT_EQ(p->LoadBitmap(9, &source, &inside, &f), 0);
    // The track is built to the control's width.
    EXPECT_EQ(p->LoadBitmap(WOXF_TRACK, &source, &inside, &f), 1);
    EXPECT_EQ(p->GetTrackBitmap()->GetWidth(), 120);
    EXPECT_FALSE(held->IsEmpty());
}

// Kinds 1 and 3 against ImageMagick's caps around the scaled middle; kind 2's centre piece.
TEST_F(FaderTest, RecipeBitmapsEqualImageMagicksAssembly) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("compare") || !testsupport::HaveTool("convert"))
        GTEST_SKIP() << "python3 and ImageMagick rebuild the bitmaps";
    testsupport::ScopedTempDir dir;
    const std::string src = dir.file("track.bmp");
    // The plasma picture varies from pixel to pixel, so a cap or a middle piece that is shifted
    // shows up in the comparison.
    ASSERT_EQ(testsupport::RunCommand("convert -size 40x30 plasma:fractal -seed 7 -type TrueColor BMP3:'" + src + "'"),
              0);
    CWOX_DIB source;
    ASSERT_TRUE(source.LoadFile(src.c_str()));
    // The caps keep their size and the middle is stretched. The vertical case takes 26 rows with
    // caps of 6 and 5, so 15 rows grow to 90 - 11 = 79. The horizontal case takes 36 columns with
    // caps of 7 and 9, so 20 columns grow to 150 - 16 = 134. Across the axis each control is as
    // wide as its region.
    struct Case {
        const char* name;
        int kind;
        RECT region;
        CWOXRect edges;
        RECT control;
        DWORD style;
    } cases[] = {
        {"vertical", 1, {4, 2, 20, 28}, {0, 6, 0, 5}, {0, 0, 16, 90}, 0},
        {"horizontal", 3, {2, 3, 38, 19}, {7, 0, 9, 0}, {0, 0, 150, 16}, WOXF_HORIZONTAL},
        {"narrowcaps", 3, {0, 0, 40, 30}, {1, 0, 1, 0}, {0, 0, 60, 30}, WOXF_HORIZONTAL},
    };
    std::ofstream out(dir.file("recipes.txt"));
    UINT id = 610;
    for (const Case& c : cases) {
        CWOX_Fader& f = Add(c.control, c.style | WOXF_BUILD_BY_RECIPE, id++);
        // The recipe belongs to the painter and is changed in place. That must happen before
        // LoadBitmap, which builds the track from it.
        auto recipe = f.GetPainter()->GetRecipe(0);
        recipe->type = uint16_t(c.kind);
        recipe->borders = c.edges;
        ASSERT_EQ(f.GetPainter()->LoadBitmap(WOXF_TRACK, &source, &c.region, &f), 1);
        auto built = f.GetPainter()->GetTrackBitmap();
        ASSERT_TRUE(built);
        const std::string got = dir.file(std::string(c.name) + ".ppm");
        WritePpm(*built, got);
        // One line per case, separated by blanks, in the order the script expects. The controls
        // start at 0,0, so right and bottom double as width and height.
        out << c.name << ' ' << c.kind << ' ' << c.region.left << ' ' << c.region.top << ' ' << c.region.right << ' '
            << c.region.bottom << ' ' << c.edges.left << ' ' << c.edges.top << ' ' << c.edges.right << ' '
            << c.edges.bottom << ' ' << c.control.right << ' ' << c.control.bottom << ' ' << got << '\n';
    }
    // Closing flushes the list to disk before the script opens it.
    out.close();
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_recipe.py";
    // Error output is merged into this string, so a failure shows the script's own message, and a
    // mere warning breaks the exact match with "ok" below.
    std::string said;
    EXPECT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + dir.str() + "' '" + src + "' '" +
                                          dir.file("recipes.txt") + "' 2>&1",
                                      &said),
              0)
        << said;
    EXPECT_EQ(said, "ok\n");

    // Kind 2, default = minimum: the centre piece lands in the bottom rows.
    CWOX_DIB marked;
    ASSERT_TRUE(marked.CreateBlank(10, 30, 24, 0));
    for (int y = 0; y < 30; ++y) {
        uint8_t* row = marked.GetRowPointer(y);
        for (int x = 0; x < 10; ++x)
            row[x * 3 + 1] = y >= 12 && y < 16 ? 255 : 0; // a green centre piece, rows 12..15
    }
    CWOX_Fader& f = Add({300, 0, 310, 100}, WOXF_BUILD_BY_RECIPE, id++);
    // The range comes before the load, because the default value decides where the centre piece is
    // placed.
    f.SetRange(0, 100, 0);
    auto recipe = f.GetPainter()->GetRecipe(0);
    recipe->type = 2;
    recipe->borders = CWOXRect{12, 3, 4, 3}; // centre piece 12 rows below the top, 4 high
    const RECT all{0, 0, 10, 30};
    // The fader is 100 pixels high and the piece 4, so with the default at the minimum it fills
    // rows 96 to 99 and covers the 3 row bottom border as well.
    ASSERT_EQ(f.GetPainter()->LoadBitmap(WOXF_TRACK, &marked, &all, &f), 1);
    auto built = f.GetPainter()->GetTrackBitmap();
    ASSERT_TRUE(built);
    ASSERT_EQ(built->GetAbsHeight(), 100);
    for (int y = 0; y < 100; ++y) {
        // Byte 1 of a pixel is green, and one pixel per row is enough since each source row has a
        // single colour.
        const bool green = built->GetRowPointer(y)[1] == 255;
        EXPECT_EQ(green, y >= 96) << "row " << y;
    }
    // An empty range neither divides nor fails.
    f.SetRange(5, 5, 5);
    EXPECT_EQ(f.GetPainter()->LoadBitmap(WOXF_TRACK, &marked, &all, &f), 1);
}

TEST_F(FaderTest, BarModeShowsTheBandBetweenDefaultAndValue) {
    CWOX_Fader& f = Add({0, 0, 100, 10}, WOXF_HORIZONTAL | WOXF_BAR_MODE, 620);
    CWOX_DIB thumb;
    ASSERT_TRUE(thumb.CreateBlank(100, 10, 24, 0));
    // Each pixel carries its own coordinates, x in blue and y * 20 in green, so the test sees
    // whether the band shows the thumb bitmap at the same place or shifted.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* p = thumb.GetRowPointer(y) + x * 3;
            p[0] = uint8_t(x), p[1] = uint8_t(y * 20), p[2] = 200;
        }
    const RECT all{0, 0, 100, 10};
    ASSERT_EQ(f.GetPainter()->LoadBitmap(WOXF_THUMB, &thumb, &all, &f), 1);
    f.SetRange(0, 100, 50);
    CDC* dc = f.GetControlRC().GetDC();
    const auto at = [&](int x, int y) { return GetPixel(dc->GetSafeHdc(), x, y) & 0xFFFFFF; };
    for (long pos : {20L, 80L, 50L}) {
        // Blackening the surface first makes every pixel outside the band read 0 and removes the
        // band of the previous position.
        FillRect(dc->GetSafeHdc(), &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        f.SetPos(pos, true, false);
        ASSERT_TRUE(f.RenderToSurface());
        // The band is half open: position 20 shows columns 20 to 49, position 80 shows 50 to 79,
        // and at the default 50 it is empty.
        const int lo = std::min<int>(pos, 50), hi = std::max<int>(pos, 50);
        for (int x = 0; x < 100; x += 3)
            for (int y = 0; y < 10; y += 3) {
                const COLORREF want = x >= lo && x < hi ? RGB(200, y * 20, x) : RGB(0, 0, 0);
                ASSERT_EQ(at(x, y), want) << pos << ": " << x << ',' << y;
            }
    }
}

TEST_F(FaderTest, MouseDragsPagesWheelAndLock) {
    CWOX_Fader& f = Add({0, 0, 200, 20}, WOXF_HORIZONTAL, 630);
    // With this thumb the track runs from 5 to 195, so position 50 puts the thumb's centre at
    // pixel 100, where the press below lands.
    f.GetPainter()->ThumbSize = CWOXSize(10, 20);
    f.SetRange(0, 100, 0);
    f.SetPageSize(10);
    f.SetPos(50, true, false);
    PositionLog log;
    f.GetListeners().AddListenerWithMask(&log, 0);
    // Press the thumb's centre, move 60 pixels right: the value under the cursor.
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 10));
    EXPECT_TRUE(f.HasFlag(WOXCTRL_FLG_THUMBPRESSED));
    EXPECT_FALSE(f.SetPos(10, true, false)); // locked while dragging
    f.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 10));
    f.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(160, 10));
    // (160 - 5) * 100 / 190 is 81.57, and the position is cut to 81.
    EXPECT_EQ(f.GetPos(), long((160 - 5) * 100.0 / 190.0));
    EXPECT_FALSE(f.HasFlag(WOXCTRL_FLG_THUMBPRESSED));
    // Far beyond the end: clamped.
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(f.GetPainter()->GetThumbPos(), 10));
    // Pixel 400 lies outside the 200 pixel window; the message is sent directly, as a captured
    // mouse would deliver it.
    f.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 10));
    f.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 10));
    EXPECT_EQ(f.GetPos(), 100);
    // A click beside the thumb pages.
    f.SetPos(30, true, false);
    // At position 30 the thumb's centre is near pixel 62, so the click at 190 is to its right and
    // adds one page of 10.
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 10));
    f.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(190, 10));
    EXPECT_EQ(f.GetPos(), 40);
    // The click at 2 lies left of the thumb and takes one page off. No button release follows, yet
    // the wheel below still moves the fader, so a page click does not lock it.
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    EXPECT_EQ(f.GetPos(), 30);
    // The listeners see the wheel first.
    f.SendMessage(WM_WOX_WHEEL, WPARAM(uint16_t(120)), 0);
    // One wheel notch of 120 moves the fader from 30 to 40.
    EXPECT_EQ(f.GetPos(), 40);
    log.allowWheel = false;
    // The listener now answers false, so the same notch has no effect.
    f.SendMessage(WM_WOX_WHEEL, WPARAM(uint16_t(120)), 0);
    EXPECT_EQ(f.GetPos(), 40);
    EXPECT_FALSE(log.positions.empty());
    // The log is a local object, while the fader lives on until TearDown.
    f.GetListeners().RemoveListener(&log);
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_Fader", &ops));
    // The factory hands back a plain CWnd pointer that the caller has to delete.
    std::unique_ptr<CWnd> made(ops.create());
    EXPECT_NE(dynamic_cast<CWOX_Fader*>(made.get()), nullptr);
}

} // namespace

namespace {

// Reads the position from the sender inside the callback, so the fader must already hold its new
// value when it notifies. The cast goes through CWOX_ControlBase to CWOX_Fader unchecked; the
// listener may therefore be attached to faders only.
struct ValueLog : CWOXPropertyChangedListener {
    void PropertyChanged(const CWOX_Sender& sender, int code) override {
        if (code == WOX_PROPERTY_VALUE)
            changes.push_back(
                {static_cast<int>(sender.GetId()),
                 static_cast<CWOX_Fader*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()))->GetPos()});
    }
    std::vector<std::pair<int, long>> changes;
};

} // namespace

// A new position reaches the property listeners with the fader's id; an unchanged one does not,
// and a fader without listeners moves all the same.
TEST_F(FaderTest, NewPositionsReachThePropertyListeners) {
    CWOX_Fader& f = Add(RECT{0, 0, 200, 24}, WOXF_HORIZONTAL, 931);
    f.SetRange(0, 100, 0);
    // No listener is attached yet, so this move must not appear in the log.
    EXPECT_TRUE(f.SetPos(30, false, false));
    EXPECT_EQ(f.GetPos(), 30);
    ValueLog log;
    f.AddListenerWithMask(&log, 0);
    EXPECT_TRUE(f.SetPos(40, false, false));
    EXPECT_FALSE(f.SetPos(40, false, false));
    EXPECT_TRUE(f.SetPos(250, false, false)); // clamped
    // Two entries for three calls: the repeated 40 returned false and was not reported, and 250
    // was reported as the clamped 100.
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0], std::make_pair(931, 40L));
    EXPECT_EQ(log.changes[1], std::make_pair(931, 100L));
    f.RemoveListener(&log);
}
