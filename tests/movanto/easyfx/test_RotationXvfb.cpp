// The rotate and mirror page on an X server: an angle typed into the Z field turns the picture in
// the rendered preview by that angle (OpenCV's minimum-area rectangle of the white picture on the
// black ground), and the mirror button switches its effect.
#include "EasyFxDemoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {
namespace fs = std::filesystem;
using easyfxdemotest::At;
using easyfxdemotest::Dump;
using easyfxdemotest::EasyFxDemoXvfb;
using easyfxdemotest::ReadDump;
using easyfxdemotest::Ready;
using testsupport::ReadFileText;
using testsupport::RunCommand;

// The turn of the largest bright shape in the picture, in degrees folded into -45..45.
double ShapeAngle(const fs::path& picture) {
    const fs::path result = picture.string() + ".angle";
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, cv2; g = cv2.imread(sys.argv[1], 0); "
                         "_, t = cv2.threshold(g, 128, 255, cv2.THRESH_BINARY); "
                         "c = max(cv2.findContours(t, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE)[0], "
                         "key=cv2.contourArea); a = cv2.minAreaRect(c)[2]; "
                         "a = (a + 45) % 90 - 45; print(a)' '" +
                         picture.string() + "' >'" + result.string() + "'"),
              0);
    return std::atof(ReadFileText(result).c_str());
}

} // namespace

TEST_F(EasyFxDemoXvfb, ATypedZAngleTurnsThePictureAndTheMirrorSwitches) {
    MakePictureMovie("box.bmp", "-size 720x576 xc:black -fill white -draw 'rectangle 200,160 520,416'");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    fs::path before, after;
    const Dump turned = ReadDump(Run(
        x, "turn",
        [&](const Ready& r, const fs::path& control) {
            ASSERT_TRUE(r.edits.count(7082)) << "the Z field";
            ASSERT_TRUE(r.buttons.count(6900)) << "the horizontal mirror";
            before = Capture(control, "before");
            x.Xdotool("mousemove " + At(r.edits.at(7082)) + " click 1 key ctrl+a type 10");
            x.Xdotool("key Return sleep 0.3");
            after = Capture(control, "after");
            x.Xdotool("mousemove " + At(r.buttons.at(6900)) + " click 1 sleep 0.3");
        },
        "IDC_DIALOG_SM_ROTATE_SUB_PAGE"));
    ASSERT_TRUE(turned.effects.count(11)) << lastErrors;
    EXPECT_EQ(turned.effects.at(11).first, 1820) << "10 degrees of 65536 a turn";
    EXPECT_EQ(turned.effects.at(11).second, 1);
    ASSERT_TRUE(turned.effects.count(46));
    EXPECT_EQ(turned.effects.at(46).second, 1);
    EXPECT_EQ(turned.edits.at(7082), "10");
    EXPECT_NEAR(std::fabs(ShapeAngle(before)), 0.0, 0.5);
    EXPECT_NEAR(std::fabs(ShapeAngle(after)), 10.0, 0.5);
}

TEST_F(EasyFxDemoXvfb, AHorizonCorrectionTurnsAndZoomsSoThatNoCornerTurnsBlack) {
    MakePictureMovie("white.bmp", "-size 720x576 xc:white");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    fs::path after;
    const Dump corrected = ReadDump(Run(
        x, "horizon",
        [&](const Ready& r, const fs::path& control) {
            ASSERT_TRUE(r.edits.count(8725)) << "the horizon field";
            x.Xdotool("mousemove " + At(r.edits.at(8725)) + " click 1 key ctrl+a type 5");
            x.Xdotool("key Return sleep 0.3");
            after = Capture(control, "after");
        },
        "IDC_DIALOG_SM_ROTATE_SUB_PAGE"));
    ASSERT_TRUE(corrected.effects.count(11)) << lastErrors;
    EXPECT_EQ(corrected.effects.at(11).first, 910) << "5 degrees of 65536 a turn";
    ASSERT_TRUE(corrected.effects.count(8)) << "the zoom";
    EXPECT_EQ(corrected.effects.at(8).first, 3721) << "the zoom that keeps a 720 x 576 frame filled";
    EXPECT_EQ(corrected.effects.at(8).second, 1);
    // The darkest of the four corners (8 pixels in on the half-size preview) stays white.
    const fs::path result = after.string() + ".corners";
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                         "a = numpy.asarray(Image.open(sys.argv[1]).convert(\"L\")); h, w = a.shape; "
                         "print(min(a[8, 8], a[8, w - 9], a[h - 9, 8], a[h - 9, w - 9]))' '" +
                         after.string() + "' >'" + result.string() + "'"),
              0);
    EXPECT_GT(std::atoi(ReadFileText(result).c_str()), 200) << ReadFileText(result);
}

TEST_F(EasyFxDemoXvfb, ADoubleClickThenDraggingTheZKnobTo190TurnsThePictureTenDegrees) {
    MakePictureMovie("box.bmp", "-size 720x576 xc:black -fill white -draw 'rectangle 200,160 520,416'");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    fs::path after;
    const Dump turned = ReadDump(Run(
        x, "knob",
        [&](const Ready& r, const fs::path& control) {
            ASSERT_TRUE(r.knobs.count(6906)) << "the Z knob";
            // A double click on the page's ground beside the knobs makes the next knob value
            // absolute; the press in the knob's right half takes it one above the middle and the
            // drag of 9 pixels to the right to 190.
            std::vector<int> ground = r.knobs.at(6906), right = r.knobs.at(6906);
            ground[0] += 150;
            right[0] += 6;
            x.Xdotool("mousemove " + At(ground) + " click --repeat 2 --delay 80 1 sleep 0.2");
            x.Xdotool("mousemove " + At(right) + " mousedown 1 sleep 0.1");
            for (int i = 0; i < 9; ++i)
                x.Xdotool("mousemove_relative -- 1 0 sleep 0.03");
            x.Xdotool("mouseup 1 sleep 0.5");
            after = Capture(control, "after");
        },
        "IDC_DIALOG_SM_ROTATE_SUB_PAGE"));
    ASSERT_TRUE(turned.effects.count(11)) << lastErrors;
    EXPECT_EQ(turned.effects.at(11).first, 1820) << "10 degrees of 65536 a turn";
    EXPECT_EQ(turned.edits.at(7082), "10");
    EXPECT_NEAR(std::fabs(ShapeAngle(after)), 10.0, 0.5);
}

TEST_F(EasyFxDemoXvfb, TheGuideGridDrawsDottedLinesAndLetsClicksBetweenThemReachThePreview) {
    MakePictureMovie("white.bmp", "-size 720x576 xc:white");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const fs::path screen = dir.path() / "screen.png";
    std::vector<int> preview;
    const Dump clicked = ReadDump(Run(
        x, "grid",
        [&](const Ready& r, const fs::path&) {
            ASSERT_TRUE(r.buttons.count(8729)) << "the guide grid box";
            ASSERT_EQ(r.preview.size(), 2u);
            preview = r.preview;
            x.Xdotool("mousemove " + At(r.buttons.at(8729)) + " click 1 sleep 0.5");
            ASSERT_EQ(RunCommand("DISPLAY=" + x.Display() + " import -window root '" + screen.string() + "'"), 0);
            // Between the lines, then on a vertical and on a horizontal line.
            for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{130, 100}, {90, 150}, {300, 72}})
                x.Xdotool("mousemove " + std::to_string(preview[0] + dx) + " " + std::to_string(preview[1] + dy) +
                          " click 1 sleep 0.2");
        },
        "IDC_DIALOG_SM_ROTATE_SUB_PAGE"));
    ASSERT_EQ(preview.size(), 2u) << lastErrors;
    EXPECT_EQ(clicked.previewClicks, (std::vector<std::vector<int>>{{130, 100}}))
        << "only the click between the lines reaches the preview";
    // The 360 x 288 preview is cut in four by three lines each way, 90 and 72 pixels apart. A line
    // column or row is dotted: dark and white pixels alternate along it; the rest stays white.
    // The frame's black bands (its top and bottom 9 rows) are left out of the count.
    const fs::path result = dir.path() / "grid.txt";
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                         "x0, y0 = int(sys.argv[2]), int(sys.argv[3]); "
                         "a = numpy.asarray(Image.open(sys.argv[1]).convert(\"L\"))[y0:y0 + 288, x0:x0 + 360] < 100; "
                         "cols = [c for c in range(360) if a[12:276, c].sum() > 20]; "
                         "rows = [r for r in range(12, 276) if a[r, :].sum() > 20]; "
                         "dotted = all(0.2 < a[12:276, c].mean() < 0.8 for c in cols) and "
                         "all(0.2 < a[r, :].mean() < 0.8 for r in rows); "
                         "print(cols, rows, dotted)' '" +
                         screen.string() + "' " + std::to_string(preview[0]) + " " + std::to_string(preview[1]) +
                         " >'" + result.string() + "'"),
              0);
    EXPECT_EQ(ReadFileText(result), "[90, 180, 270] [72, 144, 216] True\n");
}

TEST_F(EasyFxDemoXvfb, SavingTurnsShowsTheEffectSelectionAndUntickedEffectsStayOutOfThePreset) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const std::string preset = dir.file("turns.ifx");
    const fs::path tree = dir.path() / "tree.txt";
    Run(
        x, "selection",
        [&](const Ready& r, const fs::path&) {
            for (const auto& [edit, angle] : std::vector<std::pair<int, int>>{{7080, 10}, {7081, 20}, {7082, 30}}) {
                ASSERT_TRUE(r.edits.count(edit)) << edit;
                x.Xdotool("mousemove " + At(r.edits.at(edit)) + " click 1 key ctrl+a type " + std::to_string(angle));
                x.Xdotool("key Return sleep 0.2");
            }
            ASSERT_TRUE(r.buttons.count(7046)) << "the preset's save button";
            x.Xdotool("mousemove " + At(r.buttons.at(7046)) + " click 1 sleep 1");
            // The dialog's title is French: xwininfo prints it only in a UTF-8 locale.
            ASSERT_EQ(RunCommand("DISPLAY=" + x.Display() + " LC_ALL=C.UTF-8 xwininfo -root -tree >'" +
                                 tree.string() + "'"),
                      0);
            // From "Continuer": past "Annuler" to the first entry's box, untick it, then the third.
            x.Xdotool("key Tab Tab Tab space Tab Tab space sleep 0.3 key Return sleep 0.5");
        },
        "IDC_DIALOG_SM_ROTATE_SUB_PAGE", "--answer-file '" + preset + "'");
    // The turns about Z, X and Y and the picture's flicker filter: four entries, 20 pixels a row.
    const std::string windows = ReadFileText(tree);
    const size_t dialog = windows.find("effets...\"");
    ASSERT_NE(dialog, std::string::npos) << windows;
    const std::string line = windows.substr(dialog, windows.find('\n', dialog) - dialog);
    EXPECT_NE(line.find(" 306x238+"), std::string::npos) << line;
    const fs::path active = dir.path() / "active.txt";
    ASSERT_EQ(RunCommand(testsupport::SystemPython() + " '" + std::string(MOVANTO_SOURCE_DIR) +
                         "/tests/movanto/easyfx/data/ifx_turns.py' --active '" + preset + "' >'" + active.string() + "'"),
              0);
    EXPECT_EQ(ReadFileText(active), "77 106\n") << "the Z and X turns unticked, the flicker filter and Y kept";
}
