// The optimisation page on an X server of its own: easyfxdemo shows it for a movie with an ffmpeg
// test picture made by movanto-edit; xdotool drags the gamma fader from 50 to 80 and types into
// the gamma edit. The dump at exit has one undo step per gesture and the stored values of the
// page's map; ImageMagick's mean of the preview moves one way along the drag.
#include "EasyFxDemoFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using easyfxdemotest::Dump;
using easyfxdemotest::EasyFxDemoXvfb;
using easyfxdemotest::ReadDump;
using easyfxdemotest::Ready;
using testsupport::ReadFileText;
using testsupport::RunCommand;
} // namespace

TEST_F(EasyFxDemoXvfb, GammaDragRecordsOneUndoStepAndTypedValuesAreClamped) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    std::vector<double> means;
    const Dump before = ReadDump(Run(x, "none", [](const Ready&, const fs::path&) {}));
    ASSERT_GE(before.undo, 0);

    const Dump dragged = ReadDump(Run(x, "drag", [&](const Ready& r, const fs::path& control) {
        ASSERT_TRUE(r.faders.count(7815));
        const std::vector<int>& f = r.faders.at(7815);
        means.push_back(PreviewMean(control));
        const std::string y = std::to_string(f[2]);
        const int middle = (f[0] + f[1]) / 2;
        // The preview is painted again by its own thread: a capture is taken until it shows the
        // step (a slow build may not have painted it yet), at most about two seconds.
        const auto changedMean = [&](double from) {
            double mean = PreviewMean(control);
            for (int i = 0; i < 20 && mean == from; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                mean = PreviewMean(control);
            }
            return mean;
        };
        x.Xdotool("mousemove " + std::to_string(f[0]) + " " + y + " mousedown 1 mousemove " +
                  std::to_string(middle) + " " + y);
        means.push_back(changedMean(means[0]));
        x.Xdotool("mousemove " + std::to_string(f[1]) + " " + y + " mouseup 1");
        means.push_back(changedMean(means[1]));
    }));
    EXPECT_EQ(dragged.undo, before.undo + 1) << "one step for the whole drag\n" << lastErrors;
    ASSERT_TRUE(dragged.effects.count(76));
    EXPECT_EQ(dragged.effects.at(76).first, 19660) << "RoundToInt(80 x 655.35 - 32768)";
    EXPECT_EQ(dragged.effects.at(76).second, 1);
    EXPECT_EQ(dragged.edits.at(7811), "80");
    ASSERT_EQ(means.size(), 3u);
    EXPECT_NE(means[0], means[2]) << "the preview follows the gamma";
    EXPECT_TRUE((means[0] < means[1] && means[1] < means[2]) || (means[0] > means[1] && means[1] > means[2]))
        << means[0] << " " << means[1] << " " << means[2];

    const Dump typed = ReadDump(Run(x, "typed", [&](const Ready& r, const fs::path&) {
        ASSERT_TRUE(r.edits.count(7811));
        const std::vector<int>& e = r.edits.at(7811);
        x.Xdotool("mousemove " + std::to_string(e[0]) + " " + std::to_string(e[1]) +
                  " click 1 key ctrl+a type 150");
        x.Xdotool("key Return");
    }));
    EXPECT_EQ(typed.edits.at(7811), "100");
    EXPECT_EQ(typed.effects.at(76).first, 32767);
    EXPECT_EQ(typed.undo, before.undo + 1);
}

TEST_F(EasyFxDemoXvfb, AutoRaisesTheContrastOfAFlatPictureAndASecondAutoStoresTheSame) {
    ASSERT_EQ(RunCommand("convert -size 720x576 gradient:gray25-gray60 -type TrueColor BMP3:'" +
                         dir.file("flat.bmp") + "'"),
              0);
    MakeMovie("flat.bmp");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    double before = 0, after = 0;
    const auto click = [&](const Ready& r, int id) {
        ASSERT_TRUE(r.buttons.count(id)) << id;
        x.Xdotool("mousemove " + std::to_string(r.buttons.at(id)[0]) + " " +
                  std::to_string(r.buttons.at(id)[1]) + " click 1");
    };
    const Dump once = ReadDump(Run(x, "auto", [&](const Ready& r, const fs::path& control) {
        before = PreviewDeviation(control);
        click(r, 7810);
        after = PreviewDeviation(control);
    }));
    EXPECT_GE(after, 1.5 * before) << before << " -> " << after;
    ASSERT_TRUE(once.effects.count(76) && once.effects.count(15));
    const Dump twice = ReadDump(Run(x, "auto2", [&](const Ready& r, const fs::path&) {
        click(r, 7810);
        click(r, 7810);
    }));
    EXPECT_EQ(twice.effects.at(76), once.effects.at(76));
    EXPECT_EQ(twice.effects.at(15), once.effects.at(15));
    EXPECT_EQ(twice.undo, once.undo + 1) << "the second Auto changes nothing: still one step each, "
                                            "committed";

    // The picture's own pixels count, not the movie's frame: with a red picture over it on the
    // second track, which the movie's frame mixes in, the values are the picture's alone.
    ASSERT_EQ(RunCommand("convert -size 720x576 'xc:rgb(200,40,40)' -type TrueColor BMP3:'" +
                         dir.file("red.bmp") + "'"),
              0);
    testsupport::WriteFileText(dir.path() / "script.txt", "place-picture " + dir.file("flat.bmp") +
                                                              " 0 0\nplace-picture " + dir.file("red.bmp") +
                                                              " 1 0\n");
    ASSERT_EQ(RunCommand(std::string(MOVANTO_EDIT) + " --save '" + dir.file("film.ovq") + "' new:2 '" +
                         dir.file("script.txt") + "' >/dev/null"),
              0);
    const Dump covered =
        ReadDump(Run(x, "covered", [&](const Ready& r, const fs::path&) { click(r, 7810); }));
    ASSERT_TRUE(covered.effects.count(76) && covered.effects.count(15));
    EXPECT_EQ(covered.effects.at(76), once.effects.at(76));
    EXPECT_EQ(covered.effects.at(15), once.effects.at(15));
}

TEST_F(EasyFxDemoXvfb, EveryDistortionAndArtFilterRowAt100ChangesThePictureAndResetBringsItBack) {
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const struct {
        const char* page;
        int reset;
    } pages[] = {{"IDC_DIALOG_SM_DISTORTION_SUB_PAGE", 8617}, {"IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE", 8926}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        Run(
            x, std::string("rows") + std::to_string(p.reset),
            [&](const Ready& r, const fs::path& control) {
                const fs::path source = Capture(control, "source");
                ASSERT_TRUE(r.buttons.count(p.reset));
                ASSERT_FALSE(r.edits.empty());
                for (const auto& [id, at] : r.edits) {
                    x.Xdotool("mousemove " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
                              " click 1 key ctrl+a type 100");
                    x.Xdotool("key Return");
                    EXPECT_LT(PsnrOnceSettled(control, "row" + std::to_string(id), source,
                                              [](double psnr) { return psnr < 30.0; }),
                              30.0)
                        << "row " << id;
                    const std::vector<int>& reset = r.buttons.at(p.reset);
                    x.Xdotool("mousemove " + std::to_string(reset[0]) + " " + std::to_string(reset[1]) +
                              " click 1");
                    EXPECT_GT(PsnrOnceSettled(control, "reset" + std::to_string(id), source,
                                              [](double psnr) { return psnr > 45.0; }),
                              45.0)
                        << "row " << id;
                }
            },
            p.page);
    }
}

namespace {

// The effect curves dialog beside the page: a click on the check box of "Zoom" (the third curve
// of the first category) switches its curve on in the dump.
TEST_F(EasyFxDemoXvfb, ClickingACurvesCheckBoxInTheCurvesDialogSwitchesTheCurveOn) {
    testsupport::ScopedXvfb x(dir, "1280x700x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    std::map<int, std::pair<int, int>> boxes;
    const std::string out = Run(
        x, "curves",
        [&](const Ready&, const fs::path& control) {
            std::istringstream in(ReadFileText(control / "ready"));
            std::string kind;
            for (std::string line; std::getline(in, line);) {
                std::istringstream l(line);
                int i = 0, bx = 0, by = 0;
                if (l >> kind && kind == "curvebox" && l >> i >> bx >> by)
                    boxes[i] = {bx, by};
            }
            ASSERT_TRUE(boxes.count(2)) << ReadFileText(control / "ready");
            x.Xdotool("mousemove " + std::to_string(boxes[2].first) + " " + std::to_string(boxes[2].second) +
                      " click 1");
            x.Xdotool("sleep 0.3");
        },
        "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE --curves");
    EXPECT_NE(out.find("curve 8\n"), std::string::npos) << out << lastErrors;
    EXPECT_EQ(out.find("curve 6\n"), std::string::npos) << out;
}

} // namespace

namespace {

// The screen places of the curves dialog's controls of one kind in a ready file ("curvebutton ID
// X Y" or "curvebox INDEX X Y").
std::map<int, std::pair<int, int>> CurveControls(const fs::path& ready, const std::string& wanted) {
    std::map<int, std::pair<int, int>> at;
    std::istringstream in(ReadFileText(ready));
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string kind;
        int id = 0, cx = 0, cy = 0;
        if (l >> kind >> id >> cx >> cy && kind == wanted)
            at[id] = {cx, cy};
    }
    return at;
}

// A curve preset of the "Zoom" parameter (8) taken from another, twenty-second object, written
// here from the file's layout with Python's struct ("RIFF" "SMOK", "orul": parameter, -1, flags;
// "orup": position as 64 bits, value, second value, parameter, 0, relative position as a double).
// The load button of the curves dialog puts it on the picture, switched off until its box in the
// curve list is ticked, at the same values.
TEST_F(EasyFxDemoXvfb, ACurvePresetOfAnotherObjectLoadsThroughTheCurvesDialog) {
    const std::string preset = dir.file("zoom.MOK");
    ASSERT_EQ(
        RunCommand("/usr/bin/python3 -c 'import struct, sys\n"
                   "def chunk(i, p): return i + struct.pack(\"<I\", len(p)) + p\n"
                   "body = chunk(b\"orul\", struct.pack(\"<iiI\", 8, -1, 0) + bytes(36))\n"
                   "for pos, value, rel in ((0, 1000, 0.0), (480000, -5000, 0.5), (960000, 9000, 1.0)):\n"
                   "    body += chunk(b\"orup\", struct.pack(\"<qiiiid\", pos, value, 0, 8, 0, rel))\n"
                   "open(sys.argv[1], \"wb\").write(chunk(b\"RIFF\", b\"SMOK\" + body))' '" +
                   preset + "'"),
        0);
    testsupport::ScopedXvfb x(dir, "1280x700x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const auto load = [&](bool fixed, bool switchOn) {
        return [&, fixed, switchOn](const Ready&, const fs::path& control) {
            const auto buttons = CurveControls(control / "ready", "curvebutton");
            const auto boxes = CurveControls(control / "ready", "curvebox");
            ASSERT_TRUE(buttons.count(839) && buttons.count(2153) && boxes.count(2))
                << ReadFileText(control / "ready");
            const auto click = [&](const std::pair<int, int>& at) {
                x.Xdotool("mousemove " + std::to_string(at.first) + " " + std::to_string(at.second) +
                          " click 1");
            };
            if (fixed)
                click(buttons.at(2153));
            click(buttons.at(839));
            x.Xdotool("sleep 0.3");
            if (switchOn)
                click(boxes.at(2));
            x.Xdotool("sleep 0.3");
        };
    };
    // The points of the parameter in a dump, and the first object's length.
    const auto pointsOf = [](const std::string& dump, int* length) {
        std::istringstream in(dump);
        std::vector<std::pair<int, int>> points;
        *length = -1;
        for (std::string line; std::getline(in, line);) {
            std::istringstream l(line);
            std::string kind;
            int a = 0, b = 0, c = 0, d = 0, e = 0;
            l >> kind;
            if (kind == "object" && *length < 0 && l >> a >> b >> c >> d >> e)
                *length = e - d;
            else if (kind == "point" && l >> a >> b >> c && a == 8)
                points.emplace_back(b, c);
        }
        return points;
    };
    const int values[] = {1000, -5000, 9000};
    // With "Courbe fixe" ticked the curve is fitted to the picture by its relative positions;
    // without, it keeps the positions it had on the other object.
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed" : "as saved");
        const std::string on =
            Run(x, fixed ? "fixed" : "saved", load(fixed, true), "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE",
                "--curves --answer-file '" + preset + "'");
        EXPECT_NE(on.find("curve 8\n"), std::string::npos) << on << lastErrors;
        int length = 0;
        const auto points = pointsOf(on, &length);
        ASSERT_EQ(points.size(), 3u) << on;
        ASSERT_EQ(length, 480000) << on;
        const double span = fixed ? length : 960000;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(points[i].first, span * 0.5 * double(i), 1920) << i << ", within a frame";
            EXPECT_EQ(points[i].second, values[i]) << i;
        }
    }

    // Loaded, not switched on in the curve list: the curve stays off.
    const std::string off = Run(x, "off", load(false, false), "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE",
                                "--curves --answer-file '" + preset + "'");
    EXPECT_NE(off.find("undo "), std::string::npos) << off << lastErrors;
    EXPECT_EQ(off.find("curve 8\n"), std::string::npos) << off;
}

} // namespace
