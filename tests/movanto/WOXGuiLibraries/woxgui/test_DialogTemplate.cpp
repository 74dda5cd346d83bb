// Dialog templates read through the template cache: background painting, window shape from region
// points (inline or from a points file), caption and darkened surface.
#include "WOXDialogTemplate.h"

#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using templatetest::DibName;
using templatetest::ReaderOf;
using templatetest::SameRect;

namespace {

class DialogTemplate : public templatetest::SkinTest {};

TEST_F(DialogTemplate, OlderGenericKeysServeOnlyWithoutTheBackgroundFamily) {
    Load("[older]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "options=WOXBDLG_OPT_PREINITGENERIC\n"
         "generic.Tile=WOXDIB_IMG_TILEX\n"
         "generic.Borders=8,9,10,11\n"
         "generic.TileTop=WOXDIB_IMG_STRETCH\n"
         "[family]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "options=WOXBDLG_OPT_PREINITGENERIC\n"
         "generic.Tile=WOXDIB_IMG_TILEX\n"
         "generic.Borders=8,9,10,11\n"
         "background.source=0,0,64,64\n"
         "background.quality=3\n");
    const WOXBitmapPaintInfo& older = Dialog("older").background;
    EXPECT_EQ(older.center, WOXDIB_IMG_TILEX);
    EXPECT_TRUE(SameRect(older.borders, RECT{8, 9, 10, 11}));
    EXPECT_EQ(older.top, WOXDIB_IMG_STRETCH);
    EXPECT_EQ(older.quality, 1);
    const WOXBitmapPaintInfo& family = Dialog("family").background;
    EXPECT_EQ(family.center, 0);
    EXPECT_EQ(family.borders.left, 0);
    EXPECT_EQ(family.quality, 3);
    EXPECT_EQ(family.source.right, 64);
}

TEST_F(DialogTemplate, RegionPointsInlineOrFromAPointsFile) {
    testsupport::WriteFileText(dir.path() / "points.ini", "[REGION1]\n"
                                                          "regionPoint0=(0,0,0,0);\n"
                                                          "regionPoint2=(-10,5,20,0);\n"
                                                          "regionPoint10=(1,-1,0,7)\n");
    Load("[fromFile]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "options=WOXBDLG_OPT_REGIONPOINTS|WOXBDLG_OPT_REGIONCORNERS\n"
         "regionPoints=points.ini\n"
         "regionCorners=6,7,8,9\n"
         "[inline]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "options=WOXBDLG_OPT_REGIONPOINTS\n"
         "regionPoints=1 2 3 4 5 6 7 8 9\n"
         "[copy]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "baseTemplate=fromFile\n"
         "optionsToRemove=WOXBDLG_OPT_REGIONCORNERS\n");
    // The search for chunks goes on over gaps until ten keys were missing.
    const WOXBeautyDialogTemplate& fromFile = Dialog("fromFile");
    ASSERT_EQ(fromFile.regionPoints.size(), 3u);
    EXPECT_EQ(fromFile.regionPoints[1].xFromRight, 20);
    EXPECT_EQ(fromFile.regionPoints[2].yFromBottom, 7);
    EXPECT_EQ(fromFile.nRegionCorners[0], 6);
    EXPECT_EQ(fromFile.nRegionCorners[1], 7);
    EXPECT_EQ(Dialog("inline").regionPoints.size(), 2u);

    const WOXBeautyDialogTemplate& copy = Dialog("copy");
    EXPECT_EQ(copy.regionPoints.size(), 3u);
    EXPECT_NE(copy.regionPoints.data(), fromFile.regionPoints.data());

    std::string chunks;
    ReadRegionPointsFile(ReaderOf("[REGION1]\nregionPoint10=1 2 3 4\n").get(), &chunks);
    EXPECT_EQ(chunks, ""); // ten keys missing before it
}

TEST_F(DialogTemplate, DarkenedSurfaceKeepsItsDefaultsWithoutItsOption) {
    const char keys[] = "darkensurface.targetAlpha=200\n"
                        "darkensurface.blendInDuration=100\n"
                        "darkensurface.blendOutDelay=50\n"
                        "darkensurface.blendColor=1,2,3\n";
    Load(std::string("[without]\ncontrolClass=CWOX_BeautyDialog\n") + keys +
         "[with]\ncontrolClass=CWOX_BeautyDialog\noptions=WOXBDLG_OPT_DARKEN_SURFACE\n" + keys);
    const WOXBeautyDialogTemplate& without = Dialog("without");
    EXPECT_EQ(without.nTargetAlpha, 127);
    EXPECT_EQ(without.nBlendInDuration, 600);
    EXPECT_EQ(without.nBlendInDelay, 0);
    EXPECT_EQ(without.nBlendOutDuration, 200);
    EXPECT_EQ(without.nBlendOutDelay, 0);
    EXPECT_EQ(without.crDarken, RGB(10, 10, 10));
    const WOXBeautyDialogTemplate& with = Dialog("with");
    EXPECT_EQ(with.nTargetAlpha, 200);
    EXPECT_EQ(with.nBlendInDuration, 100);
    EXPECT_EQ(with.nBlendOutDuration, 200);
    EXPECT_EQ(with.nBlendOutDelay, 50);
    EXPECT_EQ(with.crDarken, RGB(1, 2, 3));
}

TEST_F(DialogTemplate, CaptionTakesTheBackgroundBitmapAndTheFolderJoinedPath) {
    Load("[dlg]\n"
         "controlClass=CWOX_BeautyDialog\n"
         "backgroundDialogDib=dib2\n"
         "options=WOXBDLG_OPT_CAPTIONFONT|WOXBDLG_OPT_INIT|WOXBDLG_OPT_CAPTIONBARHEIGHT\n"
         "flags=WOXBDLG_FLG_CLOSE_BUTTON\n"
         "captionbar=24\n"
         "caption.path=title.bmp\n"
         "caption.fontcolor=200,200,200\n"
         "caption.position=12,4\n"
         "caption.ID=1005\n"
         "caption.generic.borders=2,2,2,2\n");
    const WOXBeautyDialogTemplate& dlg = Dialog("dlg");
    EXPECT_EQ(dlg.dwFlags, WOXBDLG_FLG_CLOSE_BUTTON);
    EXPECT_EQ(dlg.nCaptionBarHeight, 24);
    EXPECT_EQ(DibName(dlg.caption.pDIB), "two.bmp");
    EXPECT_EQ(DibName(dlg.pRegionDIB), "std.bmp");
    EXPECT_EQ(std::string(dlg.caption.szPath), folder + "title.bmp");
    EXPECT_EQ(dlg.caption.crFont, RGB(200, 200, 200));
    EXPECT_EQ(dlg.caption.ptPosition.x, 12);
    EXPECT_EQ(dlg.caption.dwID, 1005u);
    EXPECT_EQ(dlg.caption.generic.borders.right, 2);
}

TEST(DialogCaption, PresenceAndABoundedPath) {
    const std::string longName(300, 'n');
    auto reader = ReaderOf("[c]\n"
                           "onlyId.ID=4\n"
                           "onlyId.height=9\n"
                           "area.area=1,2,3,4\n"
                           "long.path=" +
                           longName + "\n" + "fits.path=x.bmp\n");
    struct Case {
        const char* prefix;
        bool present;
        const char* path;
    } cases[] = {
        {"onlyId", false, "keep"}, // ID and height do not count
        {"area", true, "keep"},
        {"long", false, "keep"}, // would not fit the path buffer: not taken
        {"fits", true, "skin/x.bmp"},
    };
    for (const Case& c : cases) {
        WOXDialogCaption caption;
        caption.dwFlags = 0x55;
        std::strcpy(caption.szPath, "keep");
        EXPECT_EQ(ReadCaptionFromIni(&caption, "skin/", reader.get(), "c", c.prefix), c.present) << c.prefix;
        EXPECT_STREQ(caption.szPath, c.path);
        EXPECT_EQ(caption.dwFlags, 0u); // set to 0 before the flags key is read
    }
    WOXDialogCaption caption;
    EXPECT_FALSE(ReadCaptionFromIni(&caption, nullptr, reader.get(), "c", "fits"));
}

} // namespace
