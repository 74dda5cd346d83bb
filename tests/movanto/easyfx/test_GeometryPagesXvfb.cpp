// The geometry pages on an X server: easyfxdemo's preview is the monitor's tracker owner. The
// colour page's pipette reads the four quadrants of an ImageMagick picture; the movement page's
// zoom in, rendered by movanto-edit at its keys, matches ffmpeg's crop and scale of the picture;
// a red-eye rectangle dragged on the preview adds the region of the page's integer arithmetic; a
// colour key drawn on the preview keys the picture over the track below as ffmpeg's colorkey does.
#include "EasyFxDemoFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using easyfxdemotest::EasyFxDemoXvfb;
using easyfxdemotest::Ready;
using testsupport::ReadFileText;
using testsupport::RunCommand;

std::string At(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// The value of effect ID in a dump ("effect ID VALUE ON"); -1 when it is not listed.
long long EffectValue(const std::string& dump, int id) {
    const std::string key = "effect " + std::to_string(id) + " ";
    const size_t at = dump.find(key);
    return at == std::string::npos ? -1 : std::atoll(dump.c_str() + at + key.size());
}

class GeometryPagesXvfb : public EasyFxDemoXvfb {
protected:
    // The movie of a soft test picture: the engine's and ffmpeg's scalers agree on it within a
    // few dB.
    void MakeSoftMovie() {
        ASSERT_EQ(RunCommand("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 -vf "
                             "gblur=sigma=2 -pix_fmt bgr24 -y '" +
                             dir.file("soft.bmp") + "'"),
                  0);
        MakeMovie("soft.bmp");
    }
    // The saved movie's frames at the positions ("0", "1s", samples) as movanto-edit renders them.
    int RenderFrames(const fs::path& movie, const std::vector<std::pair<std::string, std::string>>& frames) {
        testsupport::WriteFileText(dir.path() / "none.txt", "");
        std::string command = MOVANTO_EDIT;
        for (const auto& [at, file] : frames)
            command += " --frame " + at + " '" + dir.file(file) + "'";
        return RunCommand(command + " '" + movie.string() + "' '" + dir.file("none.txt") + "' >/dev/null");
    }
    // PSNR of two pictures by ffmpeg.
    double FfmpegPsnr(const fs::path& a, const fs::path& b) {
        const fs::path log = a.string() + ".log";
        RunCommand("ffmpeg -i '" + a.string() + "' -i '" + b.string() +
                   "' -lavfi '[0]format=rgb24[x];[1]format=rgb24[y];[x][y]psnr' -f null - 2>'" +
                   log.string() + "'");
        const std::string text = ReadFileText(log);
        const size_t at = text.find("average:");
        if (at == std::string::npos)
            return 0.0;
        return text.compare(at + 8, 3, "inf") == 0 ? 99.0 : std::atof(text.c_str() + at + 8);
    }
};

TEST_F(GeometryPagesXvfb, ThePipettePicksEachQuadrantsColourAsTheWhiteBalance) {
    ASSERT_EQ(RunCommand("convert -size 360x288 xc:red xc:lime +append \\( -size 360x288 xc:blue xc:yellow "
                         "+append \\) -append -type TrueColor 'BMP3:" +
                         dir.file("quad.bmp") + "'"),
              0);
    MakeMovie("quad.bmp");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const struct {
        int dx, dy;
        long long colour; // 0x00BBGGRR
    } quadrants[] = {{90, 70, 0x0000FF}, {270, 70, 0x00FF00}, {90, 220, 0xFF0000}, {270, 220, 0x00FFFF}};
    for (const auto& q : quadrants) {
        const std::string out = Run(
            x, "pick" + std::to_string(q.dx) + "_" + std::to_string(q.dy),
            [&](const Ready& r, const fs::path&) {
                ASSERT_TRUE(r.buttons.count(8962));
                ASSERT_EQ(r.preview.size(), 2u);
                const std::vector<int>& b = r.buttons.at(8962);
                x.Xdotool("mousemove " + At(b[0], b[1]) + " click 1 sleep 0.2");
                x.Xdotool("mousemove " + At(r.preview[0] + q.dx, r.preview[1] + q.dy) + " click 1 sleep 0.3");
            },
            "IDC_DIALOG_SM_COLOR_SUB_PAGE", "--answer-first");
        EXPECT_EQ(EffectValue(out, 95), q.colour) << out << lastErrors;
        EXPECT_NE(out.find("effect 95 " + std::to_string(q.colour) + " 1"), std::string::npos) << out;
    }
}

TEST_F(GeometryPagesXvfb, AZoomInStartsOnTheWholePictureAndEndsOnTheInnerRegion) {
    MakeSoftMovie();
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const fs::path saved = dir.path() / "zoomed.ovq";
    const std::string out = Run(
        x, "zoom",
        [&](const Ready& r, const fs::path&) {
            ASSERT_TRUE(r.buttons.count(6875));
            ASSERT_EQ(r.tracker.size(), 4u) << "the movement page shows its tracker";
            const std::vector<int>& b = r.buttons.at(6875);
            x.Xdotool("mousemove " + At(b[0], b[1]) + " click 1 sleep 0.3");
        },
        "IDC_DIALOG_SM_MOVE_SUB_PAGE", "--save '" + saved.string() + "'");
    ASSERT_NE(out.find("curve 9\n"), std::string::npos) << out << lastErrors;
    // The picture lasts ten seconds: the keys lie at 0 and a frame (1920 samples) before the end.
    ASSERT_EQ(RenderFrames(saved, {{"0", "start.png"}, {"478080", "end.png"}, {"239040", "mid.png"}}), 0);
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -i '" + dir.file("soft.bmp") + "' -y '" +
                         dir.file("whole.png") + "' && ffmpeg -loglevel error -i '" + dir.file("soft.bmp") +
                         "' -vf crop=576:461:72:58,scale=720:576:flags=bilinear -y '" +
                         dir.file("inner.png") + "' && ffmpeg -loglevel error -i '" + dir.file("soft.bmp") +
                         "' -vf scale=810:648:flags=bilinear,crop=720:576:45:36 -y '" + dir.file("half.png") +
                         "'"),
              0);
    EXPECT_GE(FfmpegPsnr(dir.path() / "start.png", dir.path() / "whole.png"), 30.0);
    // A tenth in from each side (72, 57, 648, 519), fitted to the movie's proportions.
    EXPECT_GE(FfmpegPsnr(dir.path() / "end.png", dir.path() / "inner.png"), 30.0);
    // Halfway the picture is scaled to the mean of the two placements, (-45, -36)-(765, 612), and
    // cropped to the frame.
    EXPECT_GE(FfmpegPsnr(dir.path() / "mid.png", dir.path() / "half.png"), 28.0);
}

TEST_F(GeometryPagesXvfb, ALeftPanWithMarginsHoldsItsStartRegionUntilItsFirstKey) {
    MakeSoftMovie();
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const fs::path saved = dir.path() / "panned.ovq";
    const std::string out = Run(
        x, "pan",
        [&](const Ready& r, const fs::path&) {
            ASSERT_TRUE(r.buttons.count(6876) && r.buttons.count(6881));
            for (int button : {6876, 6881}) // the left pan, then its keys a fifth in from either end
                x.Xdotool("mousemove " + At(r.buttons.at(button)[0], r.buttons.at(button)[1]) +
                          " click 1 sleep 0.3");
        },
        "IDC_DIALOG_SM_MOVE_SUB_PAGE", "--save '" + saved.string() + "'");
    ASSERT_NE(out.find("curve 9\n"), std::string::npos) << out << lastErrors;
    ASSERT_EQ(RenderFrames(saved, {{"0.5s", "early.png"}, {"1.5s", "later.png"}, {"8s", "end.png"}}), 0);
    // The start region: from a fifth of the width to the right edge, a tenth off the top and the
    // bottom; the end region the same from the left edge. Fitted to the movie's proportions the
    // start region reaches 0.003 of a pixel short of the frame's right edge (the placement is
    // 898.99 pixels wide, not 900), and the smooth move's warp writes only the pixels whose
    // centres map inside the picture, so the frame's last column is left out of that comparison.
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -i '" + dir.file("soft.bmp") +
                         "' -vf crop=576:461:144:58,scale=720:576:flags=bilinear,crop=719:576:0:0 -y '" +
                         dir.file("start.png") + "' && ffmpeg -loglevel error -i '" + dir.file("early.png") +
                         "' -vf crop=719:576:0:0 -y '" + dir.file("early-cut.png") +
                         "' && ffmpeg -loglevel error -i '" + dir.file("soft.bmp") +
                         "' -vf crop=576:461:0:58,scale=720:576:flags=bilinear -y '" + dir.file("left.png") +
                         "'"),
              0);
    EXPECT_EQ(FfmpegPsnr(dir.path() / "early.png", dir.path() / "later.png"), 99.0);
    EXPECT_GE(FfmpegPsnr(dir.path() / "early-cut.png", dir.path() / "start.png"), 30.0);
    EXPECT_GE(FfmpegPsnr(dir.path() / "end.png", dir.path() / "left.png"), 30.0);
    EXPECT_LT(FfmpegPsnr(dir.path() / "early.png", dir.path() / "left.png"), 25.0);
}

TEST_F(GeometryPagesXvfb, ARedEyeRectangleDraggedOnThePreviewAddsItsRegion) {
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 "
                         "-pix_fmt bgr24 -y '" +
                         dir.file("pic.bmp") + "'"),
              0);
    MakeMovie("pic.bmp");
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const fs::path saved = dir.path() / "redeye.ovq";
    const std::string out = Run(
        x, "redeye",
        [&](const Ready& r, const fs::path&) {
            ASSERT_TRUE(r.buttons.count(8964));
            const std::vector<int>& b = r.buttons.at(8964);
            x.Xdotool("mousemove " + At(b[0], b[1]) + " click 1 sleep 0.2");
            const int px = r.preview[0], py = r.preview[1];
            x.Xdotool("mousemove " + At(px + 90, py + 72) + " mousedown 1 mousemove " +
                      At(px + 120, py + 100) + " mousemove " + At(px + 135, py + 108) +
                      " mouseup 1 sleep 0.3");
        },
        "IDC_DIALOG_SM_COLOR_SUB_PAGE", "--answer-first --save '" + saved.string() + "'");
    // Effect 90 is on; the region's fractions follow the page's integer arithmetic (a numpy model):
    // the 4:3 picture is shown 360 x 270 in the 360 x 288 preview, from row 9.
    EXPECT_NE(out.find("effect 90 "), std::string::npos) << out << lastErrors;
    const fs::path model = dir.path() / "model.txt";
    ASSERT_EQ(
        RunCommand(
            "/usr/bin/python3 -c '"
            "import numpy as np\n"
            "R = np.array([90, 72, 135, 108], np.int64); O = np.array([0, 9, 360, 279], np.int64)\n"
            "W, H = 720, 576\n"
            "l = (R[0] - O[0]) * W // (O[2] - O[0]); r = W * (R[2] - O[0]) // (O[2] - O[0])\n"
            "t = (R[1] - O[1]) * H // (O[3] - O[1]); b = H * (R[3] - O[1]) // (O[3] - O[1])\n"
            "b = min(max(b, t), H - 1); r = min(max(r, l), W - 1); l = min(max(l, 0), r); t = max(t, 0)\n"
            "print(\"redeye %.9f %.9f %.9f %.9f\" % (l / W, min(t, b) / H, r / W, b / H))' >'" +
            model.string() + "'"),
        0);
    const std::string expected = ReadFileText(model);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(out.find(expected), std::string::npos) << "expected " << expected << "in\n" << out;
}

TEST_F(GeometryPagesXvfb, AColourKeyDrawnInTheSquareShowsTheTrackBelowAsFfmpegsColorkey) {
    // A green square on red over a blue picture on the track below, both at the movie's size.
    ASSERT_EQ(RunCommand("convert -size 720x576 xc:red -fill lime -draw 'rectangle 200,150 519,425' -type "
                         "TrueColor 'BMP3:" +
                         dir.file("top.bmp") + "' && convert -size 720x576 xc:blue -type TrueColor 'BMP3:" +
                         dir.file("below.bmp") + "'"),
              0);
    testsupport::WriteFileText(dir.path() / "script.txt", "place-picture " + dir.file("below.bmp") +
                                                              " 0 0\nplace-picture " + dir.file("top.bmp") +
                                                              " 1 0\n");
    ASSERT_EQ(RunCommand(std::string(MOVANTO_EDIT) + " --frame 1s '" + dir.file("plain.png") + "' --save '" +
                         dir.file("film.ovq") + "' new:2 '" + dir.file("script.txt") + "' >/dev/null"),
              0);
    testsupport::ScopedXvfb x(dir, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const fs::path saved = dir.path() / "keyed.ovq";
    Run(
        x, "key",
        [&](const Ready& r, const fs::path&) {
            ASSERT_TRUE(r.buttons.count(8760)) << "the colour mode's button";
            ASSERT_EQ(r.preview.size(), 2u);
            const std::vector<int>& b = r.buttons.at(8760);
            x.Xdotool("mousemove " + At(b[0], b[1]) + " click 1 sleep 0.3");
            // The square lies at (100, 75)-(260, 213) of the half-size preview.
            const int px = r.preview[0], py = r.preview[1];
            x.Xdotool("mousemove " + At(px + 140, py + 110) + " mousedown 1 mousemove " +
                      At(px + 180, py + 140) + " mousemove " + At(px + 220, py + 180) +
                      " mouseup 1 sleep 0.3");
        },
        "IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE", "--track 1 --answer-first --save '" + saved.string() + "'");
    ASSERT_EQ(RenderFrames(saved, {{"1s", "keyed.png"}}), 0) << lastErrors;
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -i '" + dir.file("below.bmp") + "' -i '" +
                         dir.file("top.bmp") +
                         "' -filter_complex "
                         "'[1]format=rgba,colorkey=0x00FF00:0.01[k];[0][k]overlay=format=rgb,format=rgb24' "
                         "-y '" +
                         dir.file("expected.png") + "' && ffmpeg -loglevel error -i '" + dir.file("top.bmp") +
                         "' -y '" + dir.file("top.png") + "'"),
              0);
    // Unkeyed, the picture covers the track below; keyed, the square shows it.
    EXPECT_GE(FfmpegPsnr(dir.path() / "plain.png", dir.path() / "top.png"), 35.0);
    EXPECT_GE(FfmpegPsnr(dir.path() / "keyed.png", dir.path() / "expected.png"), 35.0);
    EXPECT_LT(FfmpegPsnr(dir.path() / "keyed.png", dir.path() / "top.png"), 20.0);
}

} // namespace
