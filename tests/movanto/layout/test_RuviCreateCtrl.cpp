// The program's control factory over a skin description and bitmaps written by PIL.
#include "layout/RuviCreateCtrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Prepares a scratch skin folder with four bitmaps and a style.ini, then reads the factory's
// answers back through its Get and Fill calls. A value is searched for in the section named to
// Init, then in "Ruvi-StyleDefault", then in the built-in table, and the keys are chosen so that
// each of these levels has to answer. The fixture object is new for each test, so one test can
// delete a bitmap without disturbing the other. Files must be in place before Init, which loads
// them.
class RuviCreateCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters because file names are appended to this string directly.
        folder = dir.str() + "/";
        std::filesystem::create_directories(dir.path() / "woxgui.4.0/vcr");
        const std::string py = testsupport::SystemPython();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
        // skin.
        ASSERT_FALSE(py.empty());
        for (const char* name : {"woxgui4_0_default_vcr", "woxgui4_0_default_down_vcr", "woxgui4_0_default_dis_vcr",
                                 "woxgui4_0_default_high_vcr"})
            ASSERT_EQ(testsupport::RunCommand(py + " -c \"from PIL import Image; Image.new('RGB', (200, 400), "
                                                   "(10, 20, 30)).save('" +
                                              folder + "woxgui.4.0/vcr/" + name + ".bmp')\""),
                      0);
        testsupport::WriteFileText(dir.path() / "style.ini",
                                   "[Ruvi-StyleDefault]\nbutton_default_textcolorpressed=1 2 3\n"
                                   "frame_default_placement=1,2,3,4\n"
                                   "[Mine]\nbutton_default_textcolor=9 8 7\nstatic_info_margins=1 2 3\n");
    }
    testsupport::ScopedTempDir dir;
    std::string folder;
};

TEST_F(RuviCreateCtrlTest, KeysFallBackToTheDefaultSectionAndTheTable) {
    CWOXRuvi_CreateCtrl factory;
    ASSERT_TRUE(factory.Init("Mine", nullptr, 0, "style.ini", folder.c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(factory.GetKeyCount(), 149);
    struct Case {
        const char* key;
        COLORREF expected;
    } colours[] = {
        {"button_default_textcolor", RGB(9, 8, 7)},           // the style section
        {"button_default_textcolorpressed", RGB(1, 2, 3)},    // "Ruvi-StyleDefault"
        {"button_default_textcolordisabled", RGB(192, 192, 192)}, // the table
        {"dialog_bkgcolor", RGB(217, 220, 224)},
    };
    for (const Case& c : colours)
        EXPECT_EQ(factory.GetColor(c.key), c.expected) << c.key;
    const RECT frame = factory.GetRect("frame_default_placement");
    // The weights give each side its own decimal digit: 1 + 2*10 + 3*100 + 4*1000 = 4321, so
    // swapped or lost sides change the sum.
    EXPECT_EQ(frame.left + frame.top * 10 + frame.right * 100 + frame.bottom * 1000, 4321) << "commas separate";
    const RECT info = factory.GetRect("static_info_margins");
    // The entry "1 2 3" lacks a fourth number, so it is dropped whole: left stays 10 instead of
    // becoming 1.
    EXPECT_EQ(info.left, 10) << "three numbers keep the table's rectangle";
    EXPECT_STREQ(factory.GetFont("frame_default_font").lfFaceName, "Arial");

    WOXControlStyle style;
    ASSERT_EQ(factory.FillButtonStyle(1002, &style), 1);
    EXPECT_EQ(style.textColors[0], RGB(9, 8, 7));
    EXPECT_EQ(style.textColors[1], RGB(1, 2, 3));
    EXPECT_EQ(style.placement.left, 150);
    EXPECT_NE(style.bitmaps[0], nullptr);
    struct Code {
        // The member pointer lets one table cover several Fill methods, since a code's meaning
        // depends on the method: 1007 is refused for a button but accepted for a fader.
        int (CWOXRuvi_CreateCtrl::*fill)(int, WOXControlStyle*);
        int code;
        int answer;
    } codes[] = {{&CWOXRuvi_CreateCtrl::FillButtonStyle, 1005, 0},  {&CWOXRuvi_CreateCtrl::FillButtonStyle, 1007, 0},
                 {&CWOXRuvi_CreateCtrl::FillButtonStyle, 1032, 1},  {&CWOXRuvi_CreateCtrl::FillFaderStyle, 1007, 1},
                 {&CWOXRuvi_CreateCtrl::FillFaderStyle, 1008, 0},   {&CWOXRuvi_CreateCtrl::FillSpinStyle, 1002, 1},
                 {&CWOXRuvi_CreateCtrl::FillDialogStyle, 1, 0},     {&CWOXRuvi_CreateCtrl::FillStaticStyle, 1009, 1},
                 {&CWOXRuvi_CreateCtrl::FillKnobStyle, 1001, 0}};
    for (const Code& c : codes) {
        WOXControlStyle s;
        EXPECT_EQ((factory.*c.fill)(c.code, &s), c.answer) << c.code;
    }
    WOXControlStyle down;
    ASSERT_EQ(factory.FillButtonStyle(1032, &down), 1);
    EXPECT_EQ(down.placement.top, 287) << "the last of the 25 placements: scroll down";
}

TEST_F(RuviCreateCtrlTest, AMissingBitmapFailsAndReadsNothing) {
    std::filesystem::remove(dir.path() / "woxgui.4.0/vcr/woxgui4_0_default_dis_vcr.bmp");
    CWOXRuvi_CreateCtrl factory;
    EXPECT_FALSE(factory.Init("Mine", nullptr, 0, "style.ini", folder.c_str(), nullptr, nullptr, nullptr, nullptr));
    // A failed Init leaves 0 keys instead of 149, and code 1002, accepted after a good Init, is
    // then refused.
    EXPECT_EQ(factory.GetKeyCount(), 0);
    WOXControlStyle style;
    EXPECT_EQ(factory.FillButtonStyle(1002, &style), 0);
}

} // namespace
