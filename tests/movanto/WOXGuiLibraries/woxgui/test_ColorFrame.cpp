// The colour frame: both painters' drawing rules, bitmap and option setters, and the captured
// etched lines and text placement judged by numpy.
#include "WOXColorFrame.h"

#include "WOXControlFactory.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Creates real frame windows inside a popup parent and checks them in two ways. Most tests render
// a frame to its own surface and read single pixels or painter state back; the last one captures
// the whole parent window and hands the picture, with a list of expected lines and ink areas, to a
// Python script. The fixture owns the frames and tears them down before the parent they live in. A
// frame draws through a painter chosen by its style, so the tests set the style first and
// configure the painter afterwards.
class ColorFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "frames", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    }
    void TearDown() override {
        frames.clear();
        parent.DestroyWindow();
    }
    // The reference stays valid while more frames are added, because the vector holds pointers and
    // moves those, not the frames. The checks are EXPECT since ASSERT cannot be used in a function
    // that returns a value.
    CWOX_ColorFrame& Add(const char* text, RECT rect, DWORD style, UINT id) {
        frames.push_back(std::make_unique<CWOX_ColorFrame>());
        CWOX_ColorFrame& f = *frames.back();
        EXPECT_TRUE(f.Create(text, WS_CHILD | WS_VISIBLE, rect, &parent, id));
        f.SetFrameStyle(style);
        f.InitControl();
        return f;
    }
    // Reads the control's own surface, not the screen, so RenderToSurface has to run before it.
    static COLORREF At(CWOX_ColorFrame& f, int x, int y) {
        CDC* dc = f.GetControlRC().GetDC();
        return dc ? (GetPixel(dc->GetSafeHdc(), x, y) & 0xFFFFFF) : CLR_INVALID;
    }
    static SmartPointer<LOGFONTA> Font(int height) {
        auto font = SmartPointer<LOGFONTA>(new LOGFONTA{});
        // A negative lfHeight asks for the character height, a positive one would ask for the cell
        // height including internal leading.
        font->lfHeight = -height;
        std::strcpy(font->lfFaceName, "DejaVu Sans");
        return font;
    }
    CWnd parent;
    std::vector<std::unique_ptr<CWOX_ColorFrame>> frames;
};

TEST_F(ColorFrameTest, PainterFollowsTheExtendedDesignBit) {
    CWOX_ColorFrame& f = Add("", {0, 0, 20, 20}, 0, 400);
    EXPECT_EQ(dynamic_cast<CWOX_ColorFrameExtended*>(f.GetPainter()), nullptr);
    f.SetFrameStyle(WOXCOLF_FLG_EXTENDEDDESIGN);
    EXPECT_NE(dynamic_cast<CWOX_ColorFrameExtended*>(f.GetPainter()), nullptr);
    RegisterStandInControlFactories();
    EXPECT_TRUE(IsControlFactoryRegistered("CWOX_ColorFrame"));
}

TEST_F(ColorFrameTest, SolidFillWithBorderAndColourEntries) {
    CWOX_ColorFrame& f = Add("", {0, 0, 30, 20}, WOXCOLF_FLG_SOLID | WOXCOLF_FLG_SIMPLE, 401);
    CWOX_ColorFrameGUIBase* p = f.GetPainter();
    p->SetColorEntry(11, WOXColor(0, 0, 255));
    p->SetColorEntry(14, WOXColor(0, 255, 0));
    // The low 16 bits of this index are 11. Entry 11 must stay blue, so a large index may not wrap
    // round onto a real entry.
    p->SetColorEntry(0x10000u + 11, WOXColor(0, 255, 0));
    EXPECT_EQ(p->GetColorEntry(11), WOXColor(0, 0, 255));
    ASSERT_TRUE(f.RenderToSurface());
    EXPECT_EQ(At(f, 10, 10), RGB(0, 0, 255));
    // One corner and one point each on the right, bottom and left edge of the 30 by 20 frame. The
    // border is black although entry 14 was set to green.
    for (POINT pt : {POINT{0, 0}, POINT{29, 5}, POINT{5, 19}, POINT{0, 10}})
        EXPECT_EQ(At(f, pt.x, pt.y), RGB(0, 0, 0)) << pt.x << ',' << pt.y;
    EXPECT_FALSE(p->IsValid());
    // The plain painter ignores alpha: 9 goes in and 0 is read back.
    p->SetAlpha(9);
    EXPECT_EQ(p->GetAlpha(), 0);
    // The extended painter falls back to colour 11 without a bitmap.
    f.SetFrameStyle(WOXCOLF_FLG_EXTENDEDDESIGN | WOXCOLF_FLG_SOLID);
    // The painter is fetched again because the style change selected another painter class, and p
    // still refers to the one used before.
    f.GetPainter()->SetColorEntry(11, WOXColor(0, 128, 0));
    ASSERT_TRUE(f.RenderToSurface());
    EXPECT_EQ(At(f, 10, 10), RGB(0, 128, 0));
}

TEST_F(ColorFrameTest, StateBitmapOptionsAndFontSetters) {
    CWOX_ColorFrame& f = Add("", {0, 0, 64, 32}, WOXCOLF_FLG_EXTENDEDDESIGN | WOXCOLF_FLG_SOLID, 402);
    auto* p = static_cast<CWOX_ColorFrameExtended*>(f.GetPainter());
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(64, 32, 24, 0));
    source.Fill(RGB(200, 10, 10));
    const RECT all{0, 0, 64, 32}, beyond{0, 0, 65, 32};
    // Index 1 is refused and leaves no bitmap behind; index 0 is the one accepted here.
    EXPECT_EQ(p->SetStateBitmap(1, &source, &all, &f), 0);
    EXPECT_FALSE(p->GetStateBitmap());
    EXPECT_NE(p->SetStateBitmap(0, &source, &all, &f), 0);
    auto held = p->GetStateBitmap();
    // This rectangle reaches column 65 of a bitmap 64 wide, so it is refused whole and not
    // clipped. Like the null source below, it must leave the bitmap set earlier in place.
    EXPECT_EQ(p->SetStateBitmap(0, &source, &beyond, &f), 0);
    EXPECT_EQ(p->SetStateBitmap(0, nullptr, &all, &f), 0);
    EXPECT_EQ(p->GetStateBitmap().Get(), held.Get());
    // A replaced bitmap keeps its pixels for its other holders.
    EXPECT_NE(p->SetStateBitmap(0, &source, &all, &f), 0);
    EXPECT_FALSE(held->IsEmpty());
    ASSERT_TRUE(f.RenderToSurface());
    EXPECT_EQ(At(f, 30, 20), RGB(200, 10, 10));

    auto options = SmartPointer<tagsWOXGUIGenericOptions>(new tagsWOXGUIGenericOptions);
    options->rasterOperation = 0;
    // Assigning the options completes them in place: the source becomes the full 64 by 32 area and
    // operation 0 becomes SRCCOPY. The test sees this through its own pointer, since the object is
    // shared and not copied.
    p->GenericOptions = options;
    EXPECT_EQ(options->source, (CWOXRect{0, 0, 64, 32}));
    EXPECT_EQ(options->rasterOperation, uint32_t(SRCCOPY));
    auto font = Font(12);
    p->Font = font;
    EXPECT_EQ(p->GetFont().Get(), font.Get());
    // An empty pointer does not clear the font; the previous one stays.
    p->Font = SmartPointer<LOGFONTA>();
    EXPECT_EQ(p->GetFont().Get(), font.Get());
}

// Positive offsets are margins. A negative left or top counts back from the far edge, so {-30, 2,
// 5, 0} gives right 100 - 5 = 95 and left 95 - 30 = 65. A negative right or bottom is a size, so
// {10, 2, -40, 0} gives right 10 + 40 = 50. With both negative, as in {2, -10, 2, -6}, top is 20 +
// 6 - 10 = 16 and bottom 16 + 6 = 22, which lies below the rectangle: nothing is clipped.
TEST_F(ColorFrameTest, TextOffsetsCountFromTheFarEdgeOrGiveASize) {
    struct Case {
        CWOXRect offsets;
        RECT want;
    } cases[] = {
        {{4, 2, 4, 2}, {4, 2, 96, 18}},
        {{-30, 2, 5, 0}, {65, 2, 95, 20}},
        {{10, 2, -40, 0}, {10, 2, 50, 20}},
        {{2, -10, 2, -6}, {2, 16, 98, 22}},
    };
    for (const Case& c : cases) {
        const RECT t = CWOX_ColorFrameExtended::TextRect(RECT{0, 0, 100, 20}, c.offsets);
        EXPECT_TRUE(EqualRect(&t, &c.want)) << t.left << ',' << t.top << ',' << t.right << ',' << t.bottom;
    }
}

// Etched lines exact, and text ink inside the placed rectangles, from the capture.
TEST_F(ColorFrameTest, CapturedLinesAndTextAreWhereTheRulesPutThem) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy and PIL judges the pixels";
    testsupport::ScopedTempDir dir;
    std::ofstream out(dir.file("frames.txt"));
    // The same style gives a horizontal line for a flat rectangle and a vertical one for a narrow
    // rectangle, hence one frame of 100 by 2 and one of 2 by 50.
    Add("", {10, 10, 110, 12}, WOXCOLF_FLG_AS_LINE, 410);
    out << "line 10 10 100 2\n";
    Add("", {120, 10, 122, 60}, WOXCOLF_FLG_AS_LINE, 411);
    out << "line 120 10 2 50\n";
    struct TextCase {
        CWOXRect offsets;
        RECT rect;
        RECT ink;
    } texts[] = {
        {{4, 2, 4, 2}, {10, 80, 110, 100}, {4, 2, 96, 18}},
        {{-30, 2, 5, 0}, {120, 80, 220, 100}, {65, 2, 95, 20}},
        {{10, 2, -40, 0}, {230, 80, 330, 100}, {10, 2, 50, 20}},
    };
    UINT id = 412;
    for (const TextCase& t : texts) {
        CWOX_ColorFrame& f = Add("Titre", t.rect, WOXCOLF_FLG_EXTENDEDDESIGN | WOXCOLF_FLG_SOLID, id++);
        CWOX_ColorFrameGUIBase* p = f.GetPainter();
        // White ground and black text let the script tell ink from background.
        p->SetColorEntry(11, WOXColor(255, 255, 255));
        p->Font = Font(11);
        p->Color = WOXColor(0, 0, 0);
        p->Options = unsigned(DT_LEFT | DT_TOP | DT_SINGLELINE);
        p->Rect = t.offsets;
        // An ink entry gives the frame's place and size in the parent, then the allowed ink area
        // relative to the frame's own corner.
        out << "ink " << t.rect.left << ' ' << t.rect.top << ' ' << t.rect.right - t.rect.left << ' '
            << t.rect.bottom - t.rect.top << ' ' << t.ink.left << ' ' << t.ink.top << ' ' << t.ink.right << ' '
            << t.ink.bottom << '\n';
    }
    // Caption mode: the band at the top, centred.
    CWOX_ColorFrame& caption = Add("Cadre", {10, 110, 110, 170}, WOXCOLF_FLG_EXTENDEDDESIGN | WOXCOLF_FLG_SOLID, id++);
    caption.GetPainter()->SetColorEntry(11, WOXColor(255, 255, 255));
    caption.GetPainter()->Font = Font(11);
    caption.GetPainter()->CaptionSize = 16;
    // With a caption size of 16 the text must stay in the top 16 rows and, being centred, within
    // columns 20 to 80 of 100.
    out << "ink 10 110 100 60 20 0 80 16\n";
    // Closing flushes the list; another process reads it next.
    out.close();
    // Pending paints have to be done before the capture.
    parent.UpdateWindow();
    const std::string capture = dir.file("frames.png");
    ASSERT_TRUE(win32::CaptureWindow(parent.GetSafeHwnd(), capture));
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_frames.py";
    std::string said;
    EXPECT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + capture + "' '" + dir.file("frames.txt") +
                                          "' 2>&1",
                                      &said),
              0)
        << said;
    EXPECT_EQ(said, "ok\n");
}

} // namespace
