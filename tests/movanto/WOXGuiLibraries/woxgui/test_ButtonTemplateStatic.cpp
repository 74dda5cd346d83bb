// Static and colour-frame templates, the two other classes of the button's family, read through
// the template cache.
#include "WOXColorFrameTemplate.h"
#include "WOXStaticTemplate.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Like the button suite, this one adds no members and relies on the shared skin fixture.
class StaticTemplate : public templatetest::SkinTest {};

TEST_F(StaticTemplate, AlwaysReadKeysAndOptionGatedKeys) {
    Load("[base]\n"
         "controlClass=CWOX_Static\n"
         "backgroundStaticDib=dib1\n"
         "options=WOXS_OPT_SETFONT|WOXS_OPT_BKGCOLOR|WOXS_OPT_SETDRAWTEXTFLAGS|WOXS_OPT_SETICONDIB\n"
         "font.name=Base Face\n"
         "backgroundColor=1,2,3\n"
         "textFormat=DT_CENTER\n"
         "iconPlacement=0,0,8,8\n"
         "iconCount=3\n"
         "textHeight=14\n"
         "[plain]\n"
         "controlClass=CWOX_Static\n"
         "textColor=4,5,6\n"
         "placement=1,2,3,4\n"
         "backgroundColor=9,9,9\n"
         "activeColor=9,9,9\n"
         "[derived]\n"
         "controlClass=CWOX_Static\n"
         "baseTemplate=base\n"
         "optionsToRemove=WOXS_OPT_SETFONT\n"
         "font.name=Not Read\n"
         "backgroundColor=7,7,7\n");
    // This section sets no options: text colour and placement are read regardless, while the two
    // other colours need an option bit.
    const WOXStaticTemplate& plain = Static("plain");
    EXPECT_EQ(plain.crText, RGB(4, 5, 6));
    EXPECT_TRUE(SameRect(plain.rcPlacement, RECT{1, 2, 3, 4}));
    EXPECT_EQ(plain.crBackground, 0u); // needs WOXS_OPT_BKGCOLOR
    EXPECT_EQ(plain.crActive, 0u);
    // No bitmap key is given, so the background falls back to the skin's standard bitmap.
    EXPECT_EQ(DibName(plain.pBackgroundDIB), "std.bmp");

    const WOXStaticTemplate& derived = Static("derived");
    EXPECT_TRUE(Entry("derived").resolved);
    EXPECT_EQ(DibName(derived.pBackgroundDIB), "one.bmp");
    // Removing the option stops the derived font key from being read, but does not clear the font
    // already copied from the base.
    EXPECT_STREQ(derived.font.lfFaceName, "Base Face");
    // The background option is inherited, so the derived colour is read and replaces 1,2,3.
    EXPECT_EQ(derived.crBackground, RGB(7, 7, 7));
    EXPECT_EQ(derived.dwTextFormat, static_cast<DWORD>(DT_CENTER));
    EXPECT_EQ(derived.dwIconCount, 3u);
    // The base gives an icon placement but no icon bitmap, and the standard bitmap fills the gap.
    EXPECT_EQ(DibName(derived.pIconDIB), "std.bmp");
    EXPECT_EQ(derived.nTextHeight, 14);
}

// Colour frames use the same skin fixture under their own suite name.
class ColorFrameTemplate : public templatetest::SkinTest {};

TEST_F(ColorFrameTemplate, GraphicPlacementSetsTheGraphicFlagOnlyWhenNotEmpty) {
    Load("[filled]\n"
         "controlClass=CWOX_ColorFrame\n"
         "options=WOXCOLF_OPT_SETFLAGS\n"
         "placement=0,0,1,1\n"
         "graphic.Placement=0,0,30,20\n"
         "[empty]\n"
         "controlClass=CWOX_ColorFrame\n"
         "options=WOXCOLF_OPT_SETFLAGS\n"
         "flags=WOXCOLF_FLG_SOLID\n"
         "graphic.Placement=5,5,5,9\n"
         "[ungated]\n"
         "controlClass=CWOX_ColorFrame\n"
         "graphic.Placement=0,0,30,20\n");
    const WOXColorFrameTemplate& filled = Frame("filled");
    EXPECT_TRUE(SameRect(filled.rcPlacement, RECT{0, 0, 30, 20})); // the later spelling wins
    // No flags key is given; the bit comes from the placement, which is 30 x 20 and so not empty.
    EXPECT_EQ(filled.dwFlags, WOXCOLF_FLG_GRAPHIC);
    // The rectangle 5,5,5,9 has no width, so it counts as empty and adds no bit; 0x20 is
    // WOXCOLF_FLG_SOLID from the flags key.
    EXPECT_EQ(Frame("empty").dwFlags, 0x20u);
    EXPECT_EQ(Frame("ungated").dwFlags, 0u);
    // Without WOXCOLF_OPT_SETFLAGS the graphic placement is not read at all, so the rectangle
    // stays zero as well as the flags.
    EXPECT_EQ(Frame("ungated").rcPlacement.right, 0);
}

TEST_F(ColorFrameTemplate, MarginsAndGenericDrawing) {
    Load("[margins]\n"
         "controlClass=CWOX_ColorFrame\n"
         "options=WOXCOLF_OPT_GRAPHICS\n"
         "genericOffset=1,1,1,1\n"
         "graphics.Margins=2,3,4,5\n"
         "[both]\n"
         "controlClass=CWOX_ColorFrame\n"
         "options=WOXCOLF_OPT_GRAPHICS\n"
         "graphics.Margins=2,3,4,5\n"
         "frameMargins=6,6,6,6\n"
         "[generic]\n"
         "controlClass=CWOX_ColorFrame\n"
         "options=WOXCOLF_OPT_GENERICOPTIONS|WOXCOLF_OPT_CAPTIONHEIGHT|WOXCOLF_OPT_TRANSPARENCY\n"
         "generic.source=10,20,50,60\n"
         "captionHeight=18 px\n"
         "transparencyColor=255,0,255\n");
    const WOXColorFrameTemplate& margins = Frame("margins");
    // One margins key fills two rectangles: it replaces the generic offset 1,1,1,1 and also sets
    // the frame margins.
    EXPECT_TRUE(SameRect(margins.rcGenericOffset, RECT{2, 3, 4, 5}));
    EXPECT_TRUE(SameRect(margins.rcFrameMargins, RECT{2, 3, 4, 5}));
    // The text asks for WOXCOLF_OPT_GRAPHICS alone; the frame-margins bit is added when the
    // margins are read.
    EXPECT_EQ(margins.dwOptions, WOXCOLF_OPT_GRAPHICS | WOXCOLF_OPT_FRAMEMARGINS);
    EXPECT_EQ(margins.dwFlags, WOXCOLF_FLG_GENERICDRAWING);
    // An explicit frameMargins key wins over graphics.Margins, although the text does not name its
    // option.
    EXPECT_TRUE(SameRect(Frame("both").rcFrameMargins, RECT{6, 6, 6, 6}));

    const WOXColorFrameTemplate& generic = Frame("generic");
    // The size is kept and the position dropped: 50-10 = 40 wide and 60-20 = 40 high.
    EXPECT_TRUE(SameRect(generic.genericDrawing.source, RECT{0, 0, 40, 40})); // moved to 0,0
    EXPECT_EQ(generic.dwFlags, WOXCOLF_FLG_GENERICDRAWING);
    // The number is taken from the front of the value and the unit after it is ignored.
    EXPECT_EQ(generic.nCaptionHeight, 18);
    EXPECT_EQ(generic.crTransparency, RGB(255, 0, 255));
    EXPECT_EQ(DibName(generic.pFrameDIB), "std.bmp");
}

} // namespace
