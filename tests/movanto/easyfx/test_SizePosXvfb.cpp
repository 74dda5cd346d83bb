// The size and position page and the tilt and shape page on an X server: values typed with
// xdotool place the white picture's box in the rendered frame (numpy), the arrow keys and a drag of
// the whole frame on the monitor move it, and typed corners are those OpenCV's polygon
// approximation finds.
#include "EasyFxDemoFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using easyfxdemotest::At;
using easyfxdemotest::Dump;
using easyfxdemotest::EasyFxDemoXvfb;
using easyfxdemotest::ReadDump;
using easyfxdemotest::Ready;
using testsupport::ReadFileText;
using testsupport::RunCommand;

// Numbers a python3 line printed about a picture.
std::vector<int> Numbers(const fs::path& picture, const std::string& script) {
    // The result file takes the picture's full name plus .txt, so pictures with different names
    // never share one; a second script on the same picture overwrites the first result.
    const fs::path result = picture.string() + ".txt";
    // The script travels inside single quotes in the shell, so its text may hold double quotes but
    // no single quote; the picture's path reaches it as sys.argv[1]. EXPECT lets the function go
    // on after a failed run, and the callers' size checks then catch the short or empty list.
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c '" + script + "' '" + picture.string() + "' >'" +
                         result.string() + "'"),
              0);
    std::istringstream in(ReadFileText(result));
    std::vector<int> v;
    // Reading ends at the first token that is not an integer, or at the end of the text.
    for (int n = 0; in >> n;)
        v.push_back(n);
    return v;
}

// The white box of the frame: left, top, right, bottom (exclusive).
std::vector<int> WhiteBox(const fs::path& frame) {
    // Adding one to each maximum makes right minus left the width itself: white columns 100 to 459
    // print 100 and 460. In a frame with nothing brighter than 128 numpy has no minimum to give
    // and raises an error, so the command fails and the list is empty.
    return Numbers(frame, "import sys, numpy; from PIL import Image; "
                          "a = numpy.asarray(Image.open(sys.argv[1]).convert(\"L\")) > 128; "
                          "ys, xs = numpy.nonzero(a); "
                          "print(xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)");
}

void Type(const testsupport::ScopedXvfb& x, const Ready& r, int edit, int value) {
    // A missing edit ends just this helper and marks the test failed; the calling lambda still
    // goes on to its next step.
    ASSERT_TRUE(r.edits.count(edit)) << edit;
    // Selecting all first makes the digits replace the old text instead of joining it.
    x.Xdotool("mousemove " + At(r.edits.at(edit)) + " click 1 key ctrl+a type " + std::to_string(value));
    // The pause gives the program time to take the value before the next click or capture.
    x.Xdotool("key Return sleep 0.3");
}

class GeometryPagesOnXvfb : public EasyFxDemoXvfb {
protected:
    void SetUp() override {
        // A one-colour picture could otherwise be stored with a palette; TrueColor asks
        // ImageMagick for full colour pixels.
        ASSERT_EQ(
            RunCommand("convert -size 720x576 xc:white -type TrueColor BMP3:'" + dir.file("white.bmp") + "'"),
            0);
        MakeMovie("white.bmp");
    }
};

// Only the width is typed: 360 is half of 720, so kept proportions make the height half of 576,
// which is 288. With the corner at 100, 80 the box must end at 460, 368.
TEST_F(GeometryPagesOnXvfb, TypedSizeAndPositionPlaceTheBoxAndTheArrowsNudgeIt) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    fs::path typed, right, shifted;
    const std::string out = Run(
        x, "sizepos",
        [&](const Ready& r, const fs::path& control) {
            Type(x, r, 8721, 360); // the width; proportions are kept
            Type(x, r, 8719, 100);
            Type(x, r, 8720, 80);
            typed = Capture(control, "typed");
            // The keys on the monitor, clicked beside the box.
            ASSERT_EQ(r.preview.size(), 2u);
            // On a preview of 360 x 270 the box ends near x 230 and y 172, so the click at 320,
            // 260 lies outside it and gives the monitor the keys without starting a drag on the
            // box.
            x.Xdotool("mousemove " + std::to_string(r.preview[0] + 320) + " " +
                      std::to_string(r.preview[1] + 260) + " click 1 sleep 0.2 key Right sleep 0.3");
            right = Capture(control, "right");
            x.Xdotool("key shift+Right sleep 0.3");
            shifted = Capture(control, "shifted");
        },
        "IDC_DIALOG_SM_SIZEPOS_SUB_PAGE");
    const Dump dump = ReadDump(out);
    // The dump is read after the whole session, so its edits hold the state after the last key,
    // not after the typing.
    ASSERT_EQ(dump.edits.count(8722), 1u) << lastErrors;
    EXPECT_EQ(dump.edits.at(8722), "288") << "the height followed the width";
    const std::vector<int> box = WhiteBox(FrameOf(typed));
    ASSERT_EQ(box.size(), 4u);
    const int expected[4] = {100, 80, 460, 368};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], 1) << i;
    const std::vector<int> one = WhiteBox(FrameOf(right)), five = WhiteBox(FrameOf(shifted));
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(five.size(), 4u);
    EXPECT_EQ(one[0] - box[0], 1) << "Right moves a pixel";
    // An unchanged width shows that the key moved the box and did not stretch it.
    EXPECT_EQ(one[2] - one[0], box[2] - box[0]);
    EXPECT_NEAR(five[0] - one[0], 36, 1) << "Shift+Right moves 5 % of 720";
    EXPECT_EQ(dump.edits.at(8719), std::to_string(five[0])) << "the left edit shows where the box went";
}

TEST_F(GeometryPagesOnXvfb, DraggingTheWholeFrameOnTheMonitorMovesTheBoxByTheDrag) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    fs::path typed, dragged;
    const Dump dump = ReadDump(Run(
        x, "drag",
        [&](const Ready& r, const fs::path& control) {
            Type(x, r, 8721, 360);
            typed = Capture(control, "typed");
            // The preview shows the 4:3 movie as 360 x 270 square pixels: a drag of 50 x 40 is
            // 100 x 85 (40 x 576 / 270) pixels of the frame.
            const int x0 = r.preview[0] + 90, y0 = r.preview[1] + 72;
            x.Xdotool("mousemove " + std::to_string(x0) + " " + std::to_string(y0) +
                      " mousedown 1 sleep 0.1");
            // The mouse travels in five steps of 10 x 8, which add up to the 50 x 40 drag, with a
            // short wait so that each motion can arrive on its own.
            for (int step = 1; step <= 5; ++step)
                x.Xdotool("mousemove " + std::to_string(x0 + 10 * step) + " " +
                          std::to_string(y0 + 8 * step) + " sleep 0.05");
            x.Xdotool("mouseup 1 sleep 0.3");
            dragged = Capture(control, "dragged");
        },
        "IDC_DIALOG_SM_SIZEPOS_SUB_PAGE"));
    ASSERT_EQ(dump.edits.count(8719), 1u) << lastErrors;
    const std::vector<int> before = WhiteBox(FrameOf(typed)), after = WhiteBox(FrameOf(dragged));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NEAR(after[0] - before[0], 100, 1);
    EXPECT_NEAR(after[1] - before[1], 85, 1);
    EXPECT_EQ(after[2] - after[0], before[2] - before[0]) << "the width stays";
    EXPECT_EQ(after[3] - after[1], before[3] - before[1]) << "the height stays";
    EXPECT_EQ(dump.edits.at(8719), std::to_string(after[0]));
    EXPECT_EQ(dump.edits.at(8720), std::to_string(after[1]));
}

TEST_F(GeometryPagesOnXvfb, TypedCornersAreTheCornersOfTheRenderedQuadrangle) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    // Left-top, right-top, left-bottom and right-bottom, as the edit rows run.
    const int corners[4][2] = {{120, 60}, {620, 100}, {80, 500}, {660, 460}};
    fs::path shaped;
    const Dump dump = ReadDump(Run(
        x, "corners",
        [&](const Ready& r, const fs::path& control) {
            // Eight consecutive edits hold x and y in turn: i = 5 gives corner 2, coordinate 1, so
            // edit 8739 receives 500.
            for (int i = 0; i < 8; ++i)
                Type(x, r, 8734 + i, corners[i / 2][i % 2]);
            shaped = Capture(control, "shaped");
        },
        "IDC_DIALOG_SM_3DDIST_SUB_PAGE"));
    ASSERT_EQ(dump.edits.count(8741), 1u) << lastErrors;
    // OpenCV's four-point approximation of the white shape, corners in any order.
    const std::vector<int> found = Numbers(
        FrameOf(shaped), "import sys, cv2; g = cv2.imread(sys.argv[1], 0); "
                         "_, t = cv2.threshold(g, 128, 255, cv2.THRESH_BINARY); "
                         "c = max(cv2.findContours(t, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE)[0], "
                         "key=cv2.contourArea); "
                         "p = cv2.approxPolyDP(c, 0.02 * cv2.arcLength(c, True), True); "
                         "print(\" \".join(str(int(v)) for v in p.reshape(-1)))");
    ASSERT_EQ(found.size(), 8u) << "four corners";
    // Each typed corner looks for its nearest found point, measured by the larger of the x and y
    // differences: a point at 121, 58 is 2 away from 120, 60 and still passes.
    for (const auto& corner : corners) {
        int best = 1 << 30;
        for (size_t i = 0; i + 1 < found.size(); i += 2)
            best =
                std::min(best, std::max(std::abs(found[i] - corner[0]), std::abs(found[i + 1] - corner[1])));
        EXPECT_LE(best, 2) << corner[0] << "," << corner[1];
    }
}

} // namespace
