// The keyframe timeline on an X server: the markers of the picture's curve lie at their
// positions' x in the screen (xwd and numpy), a marker dragged after 100 ms moves its curve point,
// one released sooner does not.
#include "EasyFxDemoFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using easyfxdemotest::Dump;
using easyfxdemotest::EasyFxDemoXvfb;
using easyfxdemotest::ReadDump;
using easyfxdemotest::Ready;
using testsupport::ReadFileText;
using testsupport::RunCommand;

constexpr int kContrast = 15;

// The x of a source position in the row ready reported: left, top, width, height, from, to.
double XOf(const std::vector<int>& row, int position) {
    return row[0] + double(position - row[4]) * row[2] / (row[5] - row[4]);
}

std::string At(double x, int y) {
    return std::to_string(int(x + 0.5)) + " " + std::to_string(y);
}

class TimeLineXvfb : public EasyFxDemoXvfb {
protected:
    // The middles of the runs of the keyframe marker's colour along the row's line y (its middle
    // line unless given), and with widths their widths.
    std::vector<double> MarkerMiddles(const testsupport::ScopedXvfb& x, const std::vector<int>& row,
                                      int y = -1, std::vector<int>* widths = nullptr) {
        const std::string xwd = dir.file("screen.xwd"), png = dir.file("screen.png"),
                          out = dir.file("runs.txt");
        EXPECT_EQ(RunCommand("xwd -root -silent -display " + x.Display() + " >'" + xwd + "' && convert '" +
                             xwd + "' '" + png + "'"),
                  0);
        EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                             "a = numpy.asarray(Image.open(sys.argv[1]).convert(\"RGB\")).astype(int); "
                             "y = int(sys.argv[2]); line = a[y]; "
                             "m = (abs(line - [200, 210, 220]).sum(axis=1) < 30).astype(int); "
                             "d = numpy.diff(numpy.concatenate([[0], m, [0]])); "
                             "s, e = numpy.nonzero(d == 1)[0], numpy.nonzero(d == -1)[0]; "
                             "print(\" \".join(str((a + b - 1) / 2.0) for a, b in zip(s, e))); "
                             "print(\" \".join(str(b - a) for a, b in zip(s, e)))' '" +
                             png + "' " + std::to_string(y >= 0 ? y : row[1] + row[3] / 2) + " >'" + out +
                             "'"),
                  0);
        std::istringstream in(ReadFileText(out));
        std::string line;
        std::vector<double> v;
        std::getline(in, line);
        std::istringstream middles(line);
        for (double d = 0; middles >> d;)
            v.push_back(d);
        if (widths && std::getline(in, line)) {
            std::istringstream runs(line);
            for (int w = 0; runs >> w;)
                widths->push_back(w);
        }
        return v;
    }
};

TEST_F(TimeLineXvfb, MarkersLieAtTheirPositions) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    std::vector<double> middles, nearTop;
    std::vector<int> row, topWidths;
    const Dump dump = ReadDump(Run(
        x, "markers",
        [&](const Ready& r, const fs::path&) {
            ASSERT_EQ(r.row.size(), 6u) << "the timeline's row";
            row = r.row;
            x.Xdotool("sleep 0.3");
            middles = MarkerMiddles(x, row);
            nearTop = MarkerMiddles(x, row, row[1] + 2, &topWidths);
        },
        "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE", "--timeline"));
    ASSERT_EQ(dump.points.count(kContrast), 1u) << lastErrors;
    const std::vector<int>& points = dump.points.at(kContrast);
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(middles.size(), 3u) << "three markers drawn";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(middles[i], XOf(row, points[i]), 1.0) << i;
    // The skin's keyframe picture, not a block of its colour: above the diamond only its line.
    ASSERT_EQ(nearTop.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(nearTop[i], middles[i], 1.0) << i;
        EXPECT_LE(topWidths[i], 2) << i;
    }
}

TEST_F(TimeLineXvfb, AMarkerDraggedAfterAHundredMillisecondsMovesAndOneReleasedSoonerDoesNot) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    std::vector<int> row;
    // The points the demo gives the curve: a fifth, two fifths and four fifths of the ten-second
    // picture (480000 samples).
    const int before[3] = {96000, 192000, 384000};
    const Dump dump = ReadDump(Run(
        x, "drag",
        [&](const Ready& r, const fs::path&) {
            ASSERT_EQ(r.row.size(), 6u);
            row = r.row;
            const int y = row[1] + row[3] / 2;
            const double slow = XOf(row, before[0]), quick = XOf(row, before[2]);
            x.Xdotool("mousemove " + At(slow, y) + " mousedown 1 sleep 0.3 mousemove " + At(slow + 30, y) +
                      " sleep 0.2 mouseup 1 sleep 0.2");
            x.Xdotool("mousemove " + At(quick, y) + " mousedown 1 mousemove " + At(quick + 30, y) +
                      " mouseup 1 sleep 0.2");
        },
        "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE", "--timeline"));
    ASSERT_EQ(dump.points.count(kContrast), 1u) << lastErrors;
    const std::vector<int>& after = dump.points.at(kContrast);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NEAR(XOf(row, after[0]), XOf(row, before[0]) + 30, 1.5) << "the slow drag moved the point";
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]) << "released within 100 ms";
}

} // namespace
