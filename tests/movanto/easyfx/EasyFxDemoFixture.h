// The X server checks of the effect pages: easyfxdemo on a movie that movanto-edit makes, the
// positions of the page's controls from its ready file, its dump at exit, the preview captured
// as a picture and compared by numpy.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace easyfxdemotest {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::RunCommand;

// A screen point of the ready file ("X Y") as xdotool takes it.
inline std::string At(const std::vector<int>& p) {
    return std::to_string(p[0]) + " " + std::to_string(p[1]);
}

struct Ready {
    std::map<int, std::vector<int>> faders, edits, buttons, knobs;
    std::vector<int> preview, tracker; // the preview's screen position; the tracker's rectangle in it
    std::vector<int> row; // the timeline row: screen left, top, width, height, visible source range
};

inline Ready ReadReady(const fs::path& file) {
    Ready r;
    std::istringstream lines(ReadFileText(file));
    // One control a line; kinds read nowhere here are passed over.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        int id = 0;
        if (!(in >> kind >> id))
            continue;
        if (kind == "preview" || kind == "tracker" || kind == "row") {
            std::vector<int>& v = kind == "preview" ? r.preview : kind == "row" ? r.row : r.tracker;
            v = {id};
            const int more = kind == "preview" ? 1 : kind == "row" ? 5 : 3;
            for (int i = 0, n = 0; i < more && (in >> n); ++i)
                v.push_back(n);
            continue;
        }
        std::vector<int> v;
        int n = 0;
        for (int i = 0; i < (kind == "fader" ? 3 : 1); ++i)
            if (in >> n)
                v.push_back(n);
        if (kind == "button" || kind == "knob") {
            int yy = 0;
            in >> yy;
            (kind == "button" ? r.buttons : r.knobs)[id] = {v.empty() ? 0 : v[0], yy};
            continue;
        }
        if (kind == "fader")
            r.faders[id] = v;
        else if (kind == "edit")
            r.edits[id] = {v.empty() ? 0 : v[0], 0};
        if (kind == "edit" && (in >> n))
            r.edits[id][1] = n;
    }
    return r;
}

// "effect ID VALUE ON" lines, "edit ID TEXT" lines, the curve points ("point ID POSITION VALUE"),
// the preview's presses and the undo count of a dump.
struct Dump {
    std::map<int, std::pair<int, int>> effects;
    std::map<int, std::string> edits;
    std::map<int, std::vector<int>> points; // positions a curve
    std::vector<std::vector<int>> previewClicks; // the presses the preview received, X and Y
    int undo = -1;
};

inline Dump ReadDump(const std::string& text) {
    Dump d;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "effect") {
            int id = 0, value = 0, on = 0;
            l >> id >> value >> on;
            d.effects[id] = {value, on};
        } else if (kind == "edit") {
            int id = 0;
            std::string t;
            l >> id >> t;
            d.edits[id] = t;
        } else if (kind == "point") {
            int id = 0, position = 0;
            l >> id >> position;
            d.points[id].push_back(position);
        } else if (kind == "previewclick") {
            int x = 0, y = 0;
            l >> x >> y;
            d.previewClicks.push_back({x, y});
        } else if (kind == "undo") {
            l >> d.undo;
        }
    }
    return d;
}

class EasyFxDemoXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunCommand("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 "
                             "-pix_fmt bgr24 -y '" +
                             dir.file("pic.bmp") + "'"),
                  0);
        MakeMovie("pic.bmp");
    }
    // The movie of the tests: the picture on the first track.
    void MakeMovie(const std::string& picture) {
        testsupport::WriteFileText(dir.path() / "script.txt",
                                   "place-picture " + dir.file(picture) + " 0 0\n");
        ASSERT_EQ(RunCommand(std::string(MOVANTO_EDIT) + " --save '" + dir.file("film.ovq") + "' new:2 '" +
                             dir.file("script.txt") + "' >/dev/null"),
                  0);
    }
    // The movie of a 24-bit BMP picture that ImageMagick makes from the arguments (its size and
    // drawing).
    void MakePictureMovie(const std::string& picture, const std::string& convertArguments) {
        ASSERT_EQ(RunCommand("convert " + convertArguments + " -type TrueColor BMP3:'" + dir.file(picture) + "'"), 0);
        MakeMovie(picture);
    }
    // The preview captured into a file of its own.
    fs::path Capture(const fs::path& control, const std::string& name) {
        fs::remove(control / "captured");
        testsupport::WriteFileText(control / "capture-request", "");
        EXPECT_TRUE(testsupport::WaitForFile(control / "captured", 10000));
        const fs::path copy = control / (name + ".png");
        fs::copy_file(control / "preview.png", copy, fs::copy_options::overwrite_existing);
        if (fs::exists(control / "frame.png"))
            fs::copy_file(control / "frame.png", FrameOf(copy), fs::copy_options::overwrite_existing);
        return copy;
    }
    // The frame at the movie's own size captured with the preview.
    static fs::path FrameOf(const fs::path& capture) {
        return capture.parent_path() / (capture.stem().string() + "-frame.png");
    }
    // PSNR of two pictures by numpy (99 for equal ones).
    double Psnr(const fs::path& a, const fs::path& b) {
        const fs::path result = a.string() + ".psnr";
        EXPECT_EQ(
            RunCommand(
                "/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                "a, b = (numpy.asarray(Image.open(p).convert(\"RGB\"), float) for p in sys.argv[1:3]); "
                "m = ((a - b) ** 2).mean(); print(99.0 if m == 0 else 10 * numpy.log10(255.0 ** 2 / m))' '" +
                a.string() + "' '" + b.string() + "' >'" + result.string() + "'"),
            0);
        return std::atof(ReadFileText(result).c_str());
    }
    // The PSNR against source of captures taken again until done accepts it, for ten seconds at
    // the most: keys typed through xdotool reach the page on the X server's time, not the check's.
    template <typename Done>
    double PsnrOnceSettled(const fs::path& control, const std::string& name, const fs::path& source,
                           Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        double psnr = Psnr(Capture(control, name), source);
        while (!done(psnr) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            psnr = Psnr(Capture(control, name), source);
        }
        return psnr;
    }
    // numpy's standard deviation of the preview's grey values.
    double PreviewDeviation(const fs::path& control) {
        fs::remove(control / "captured");
        testsupport::WriteFileText(control / "capture-request", "");
        EXPECT_TRUE(testsupport::WaitForFile(control / "captured", 10000));
        const fs::path result = control / "deviation.txt";
        EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                             "print(numpy.asarray(Image.open(sys.argv[1]).convert(\"L\"), float).std())' '" +
                             (control / "preview.png").string() + "' >'" + result.string() + "'"),
                  0);
        return std::atof(ReadFileText(result).c_str());
    }

    // Runs the demo until the gesture is done; answers its dump.
    std::string Run(const testsupport::ScopedXvfb& x, const std::string& name,
                    const std::function<void(const Ready&, const fs::path&)>& gesture,
                    const std::string& page = "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE",
                    const std::string& extra = "") {
        const fs::path control = dir.path() / name;
        const fs::path out = dir.path() / (name + ".out");
        const int pid = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 " + EASYFXDEMO +
            " --page " + page + " " + extra + " --control-dir '" + control.string() + "' '" +
            dir.file("film.ovq") + "' >'" + out.string() + "' 2>'" + out.string() + ".err'");
        EXPECT_NE(pid, 0);
        if (!testsupport::WaitForFile(control / "ready", 20000)) {
            testsupport::StopProcess(pid);
            ADD_FAILURE() << "the demo did not show its page: " << ReadFileText(out.string() + ".err");
            return {};
        }
        gesture(ReadReady(control / "ready"), control);
        testsupport::WriteFileText(control / "quit", "");
        for (int i = 0; i < 200 && ReadFileText(out).find("undo ") == std::string::npos; ++i)
            testsupport::WaitForFile(control / "never", 50);
        testsupport::StopProcess(pid);
        lastErrors = ReadFileText(out.string() + ".err");
        return ReadFileText(out);
    }

    double PreviewMean(const fs::path& control) {
        fs::remove(control / "captured");
        testsupport::WriteFileText(control / "capture-request", "");
        EXPECT_TRUE(testsupport::WaitForFile(control / "captured", 10000));
        const fs::path meanFile = control / "mean.txt";
        EXPECT_EQ(RunCommand("identify -format '%[fx:mean]' '" + (control / "preview.png").string() + "' >'" +
                             meanFile.string() + "'"),
                  0);
        return std::atof(ReadFileText(meanFile).c_str());
    }

    testsupport::ScopedTempDir dir;
    std::string lastErrors;
};

} // namespace easyfxdemotest
