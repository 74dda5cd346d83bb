// skindemo's list box page on an X server (Xvfb, SDL's X11 driver), read from outside: ImageMagick
// `import -window` of the page equals the headless capture (`compare -metric AE` 0); then clicks
// (plain, Shift and Ctrl), slow wheel notches and the list box's keys move the selection band and
// the rows as the selection, wheel and key rules say (one line a notch once the control has the
// focus), with the owner's WM_COMMAND code 1 for each change of selection by the mouse and none for
// scrolling or keys
// (scripts/listbox_selection.py finds the band and checks the focus frame).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The page window's top-left corner on the screen (ListboxPage.cpp); captures are window-relative.
constexpr int kPageLeft = 40;
constexpr int kPageTop = 40;

int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        n += l == line;
    return n;
}

bool AwaitText(const fs::path& file, const std::string& line, int count, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file) && CountLines(testsupport::ReadFileText(file), line) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

class PageOnX {
public:
    PageOnX(const testsupport::ScopedXvfb& x, const testsupport::ScopedTempDir& dir) : x_(x), dir_(dir) {}
    std::string Env() const { return "DISPLAY=" + x_.Display() + " "; }
    // Imports the page window into a file; answers the file.
    std::string Import(const std::string& window, const std::string& name) const {
        const std::string file = dir_.file(name);
        // import waits for a window that has gone: it is given a while, never forever.
        testsupport::RunCommand(Env() + "timeout 20 import -window " + window + " " + file + " 2>&1");
        return file;
    }
    // Repeats the import until the selection script answers `want` (the band's screen row);
    // answers the last answer.
    std::string AwaitBand(const std::string& window, const std::string& python, const std::string& origin,
                          const std::string& want) const {
        const std::string script = std::string(MOVANTO_SOURCE_DIR) +
                                   "/tests/movanto/WOXGuiLibraries/woxgui/scripts/listbox_selection.py";
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            const std::string file = Import(window, "band.png");
            answer.clear();
            testsupport::RunCommand(python + " " + script + " " + file + " " + origin + " 2>&1", &answer);
            answer = Trim(answer);
            if (answer == want)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return answer;
    }

private:
    const testsupport::ScopedXvfb& x_;
    const testsupport::ScopedTempDir& dir_;
};

} // namespace

TEST(TLCListboxOnXvfb, ImportEqualsTheHeadlessCaptureAndTheWheelMovesTheBand) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string skindemo = MOVANTO_BINARY_DIR "/movanto/skindemo";
    if (!fs::exists(skindemo))
        GTEST_SKIP() << "skindemo is not built";
    testsupport::ScopedTempDir dir;
    const std::string headless = dir.file("headless.png");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("MOVANTO_HEADLESS=1 " + skindemo + " --listbox 0 --capture " +
                                          headless + " --exit-after 0 2>&1",
                                      &out),
              0)
        << out;

    testsupport::ScopedXvfb xvfb(dir, "800x600x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    PageOnX page(xvfb, dir);
    const fs::path log = dir.file("skindemo.log");
    const int pid =
        testsupport::StartBackground("env -u MOVANTO_HEADLESS " + page.Env() + "SDL_VIDEODRIVER=x11 " +
                                     skindemo + " --listbox 0 --exit-after 180000 >" + log.string() + " 2>&1");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(AwaitText(log, "skindemo: list box mode 0", 1, 20000)) << testsupport::ReadFileText(log);
    int x = 0, y = 0, height = 0;
    {
        std::istringstream where(testsupport::ReadFileText(log));
        for (std::string l; std::getline(where, l);)
            if (std::sscanf(l.c_str(), "skindemo: list box rows at %d %d height %d", &x, &y, &height) == 3)
                break;
    }
    ASSERT_EQ(height, 17) << testsupport::ReadFileText(log);
    std::string window;
    testsupport::RunCommand(
        page.Env() + "xdotool search --sync --onlyvisible --name Movanto 2>/dev/null | head -1", &window);
    window = Trim(window);
    ASSERT_FALSE(window.empty());

    // The page as the X server shows it equals the headless capture, pixel for pixel.
    std::string metric;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        const std::string shown = page.Import(window, "shown.png");
        metric.clear();
        testsupport::RunCommand(
            "compare -metric AE " + shown + " " + headless + " " + dir.file("diff.png") + " 2>&1", &metric);
        metric = Trim(metric);
        if (metric == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(metric, "0");

    const std::string origin =
        std::to_string(x - kPageLeft) + " " + std::to_string(y - kPageTop) + " " + std::to_string(height);
    const std::string command1 = "skindemo: list box command 1";
    // Each step: the input, the band's screen row after it, and how many selection changes the
    // owner has been told of by then (the wheel scrolls without changing the selection).
    struct Step {
        std::string input;
        std::string band;
        int changes;
    };
    const std::string row5 = std::to_string(x + 150) + " " + std::to_string(y + 5 * height + height / 2);
    const std::string row2 = std::to_string(x + 150) + " " + std::to_string(y + 2 * height + height / 2);
    const Step steps[] = {
        {"mousemove " + row5 + " click 1", "5", 1}, // the sixth row, "Scene 0" of "Clip 0.1"
        {"click 5", "4", 1},                        // one slow notch down: one line
        {"click 4", "5", 1},                        // and back up
        {"mousemove " + row2 + " click 1", "2", 2}, // another row
        {"click 5", "1", 2},
        {"click 5", "0", 2},
        {"click 5", "-1", 2}, // the selected row has left the item area
        {"click 4", "0", 2},
        {"mousemove " + row5 + " keydown shift click 1 keyup shift", "0,1,2,3,4,5", 3}, // Shift: the run
        {"mousemove " + row2 + " keydown ctrl click 1 keyup ctrl", "0,1,3,4,5", 4},     // Ctrl: one out
        // The keys the control tells the page, steering the list box: they move the selection
        // without telling the owner (only mouse selections do).
        {"mousemove " + row5 + " click 1", "5", 4}, // a click on a selected row leaves it alone selected
        {"key Down", "6", 4},
        {"key Down", "7", 4},
        {"key Up", "6", 4},
        {"key End", "20", 4}, // the last row, scrolled to the bottom of the item area
        {"key Home", "0", 4},
        {"key shift+Down", "0,1", 4},
        {"key shift+Down", "0,1,2", 4},
        {"key Right", "3", 4}, // a scene has no children: the next row
        {"key Left", "1", 4},  // a scene that is not expanded: its clip
        {"key Left", "1", 4},  // the expanded clip folds up and stays selected
        {"key Next", "20", 4},
        {"key Prior", "0", 4},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(xvfb.Xdotool(step.input), 0) << step.input;
        EXPECT_EQ(page.AwaitBand(window, python, origin, step.band), step.band) << step.input;
        EXPECT_TRUE(AwaitText(log, command1, step.changes, 5000)) << step.input << "\n"
                                                                  << testsupport::ReadFileText(log);
        EXPECT_EQ(CountLines(testsupport::ReadFileText(log), command1), step.changes) << step.input;
    }
    testsupport::StopProcess(pid);
}
