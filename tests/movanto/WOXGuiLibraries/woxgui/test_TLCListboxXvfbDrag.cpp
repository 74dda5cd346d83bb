// skindemo's list box page on an X server (Xvfb, SDL's X11 driver) under xdotool: clicks with
// and without Ctrl and Shift, a held press, a double click, drags inside (to another place and
// another parent) and out to another window, and check-box clicks. After each step the page's
// items (order, depth, selection, checks, expansion), the owner's WM_COMMAND codes, the slow
// clicks and the drops outside equal what scripts/listbox_model.py, a model written from the
// selection, drag and check rules, says. At the end ImageMagick `import -window` of the page
// equals the page's own capture (`compare -metric AE` 0) and shows the model's selection band.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The page window's top-left corner on the screen (ListboxPage.cpp); captures are window-relative.
constexpr int kPageLeft = 40;
constexpr int kPageTop = 40;
constexpr int kIndent = 15;

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l.substr(prefix.size()));
    return out;
}

bool AwaitLines(const fs::path& file, const std::string& prefix, size_t count, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file) && Lines(testsupport::ReadFileText(file), prefix).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        out.push_back(part);
    if (!s.empty() && s.back() == separator)
        out.emplace_back();
    return out; // none for an empty text
}

std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ";") + p;
    return s;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

struct Step {
    const char* model; // the model's step
    int level;         // the row's depth, for check-box clicks
};

} // namespace

TEST(TLCListboxOnXvfb, DragsClicksAndChecksFollowTheModel) {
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
    testsupport::ScopedXvfb xvfb(dir, "800x600x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    const std::string env = "DISPLAY=" + xvfb.Display() + " ";
    const fs::path log = dir.file("skindemo.log");
    const std::string self = dir.file("self.png");
    const int pid = testsupport::StartBackground("env -u MOVANTO_HEADLESS " + env + "SDL_VIDEODRIVER=x11 " +
                                                 skindemo + " --listbox 0 --capture " + self +
                                                 " --exit-after 300000 >" + log.string() + " 2>&1");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(AwaitLines(log, "skindemo: list box mode 0", 1, 20000)) << testsupport::ReadFileText(log);
    int x = 0, y = 0, height = 0;
    for (const std::string& l : Lines(testsupport::ReadFileText(log), "skindemo: list box rows at "))
        std::sscanf(l.c_str(), "%d %d height %d", &x, &y, &height);
    ASSERT_EQ(height, 17) << testsupport::ReadFileText(log);
    std::string window;
    testsupport::RunCommand(env + "xdotool search --sync --onlyvisible --name Movanto 2>/dev/null | head -1",
                            &window);
    window = Trim(window);
    ASSERT_FALSE(window.empty());

    // Rows (0 = the item area's first row) as screen points: the label, the check box.
    auto rowY = [&](int row) { return std::to_string(y + row * height + height / 2); };
    auto label = [&](int row) { return std::to_string(x + 150) + " " + rowY(row); };
    const Step steps[] = {
        {"click 4", 0},  // "Clip 0.1"
        {"ctrl 7", 0},   // "Clip 0.2" joins
        {"press 4", 0},  // a plain press keeps both until ...
        {"release", 0},  // ... the release, which leaves "Clip 0.1" alone and ends in a slow click
        {"double 4", 0}, // folds it up; no slow click
        {"drag 4 1", 0}, // in front of "Clip 0.0"
        {"click 3", 0},  // "Scene 0" of "Clip 0.0"
        {"drag 3 9", 0}, // in front of "Clip 1.0": now a child of "Folder 1"
        {"ctrl 6", 0},   // "Scene 1" of "Clip 0.2" joins
        {"out 8", 0},    // both dragged to another window, in the order shown
        {"check 5", 2},  // "Scene 0" of "Clip 0.2": its clip and folder partly checked
        {"check 6", 2},  // the selected "Scene 1": the other selected row follows
        {"check 5", 2},  // unchecked again: the clip stays checked, partly
        {"check 6", 2},  // nothing checked below: clip and folders unchecked
        {"shift 2", 0},  // the run from the current row, "Scene 1", up to "Clip 0.0"
    };
    std::string modelCommand =
        python + " " + MOVANTO_SOURCE_DIR + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/listbox_model.py";
    for (const Step& s : steps)
        modelCommand += std::string(" '") + s.model + "'";
    std::string modelOut;
    ASSERT_EQ(testsupport::RunCommand(modelCommand + " 2>&1", &modelOut), 0) << modelOut;
    const std::vector<std::string> expected = Lines(modelOut, "");
    ASSERT_EQ(expected.size(), std::size(steps)) << modelOut;

    const int settle = static_cast<int>(::GetDoubleClickTime()) + 200 + 300; // past a slow click
    size_t states = 0;
    std::string band;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const std::string model = steps[i].model;
        std::istringstream words(model);
        std::string op;
        int row = 0, to = 0;
        words >> op >> row >> to;
        std::string input;
        if (op == "click")
            input = "mousemove " + label(row) + " click 1";
        else if (op == "ctrl" || op == "shift")
            input = "mousemove " + label(row) + " keydown " + op + " click 1 keyup " + op;
        else if (op == "press")
            input = "mousemove " + label(row) + " mousedown 1";
        else if (op == "release")
            input = "mouseup 1";
        else if (op == "double")
            input = "mousemove " + label(row) + " click --repeat 2 --delay 60 1";
        else if (op == "drag") // past the drag threshold, then onto the target row
            input = "mousemove " + label(row) + " mousedown 1 sleep 0.2 mousemove " +
                    std::to_string(x + 150) + " " +
                    std::to_string(y + row * height + height / 2 + (to < row ? -8 : 8)) +
                    " sleep 0.2 mousemove " + label(to) + " sleep 0.2 mouseup 1";
        else if (op == "out") // sideways out of the list, so that it does not scroll
            input = "mousemove " + label(row) + " mousedown 1 sleep 0.2 mousemove 600 " + rowY(row) +
                    " sleep 0.2 mousemove 760 " + rowY(row) + " sleep 0.3 mouseup 1";
        else if (op == "check")
            input = "mousemove " + std::to_string(x + (steps[i].level + 1) * kIndent + 6) + " " + rowY(row) +
                    " click 1";
        ASSERT_FALSE(input.empty()) << model;
        ASSERT_EQ(xvfb.Xdotool(input), 0) << input;
        std::this_thread::sleep_for(std::chrono::milliseconds(settle));
        ASSERT_EQ(xvfb.Xdotool("key F5"), 0);
        ASSERT_TRUE(AwaitLines(log, "skindemo: list box state ", ++states, 5000)) << model;
        const std::vector<std::string> want = Split(expected[i], '\t');
        ASSERT_EQ(want.size(), 6u) << expected[i];
        // A late timer on a loaded machine: what the model expects by now is given a while.
        AwaitLines(log, "skindemo: list box command 1", std::stoul(want[1]), 5000);
        AwaitLines(log, "skindemo: list box command 2", std::stoul(want[2]), 5000);
        AwaitLines(log, "skindemo: list box slow click ", Split(want[3], ';').size(), 5000);
        AwaitLines(log, "skindemo: list box dropped outside ", Split(want[4], ';').size(), 5000);
        const std::string text = testsupport::ReadFileText(log);
        EXPECT_EQ(Lines(text, "skindemo: list box state ").back(), want[0]) << "after " << model;
        EXPECT_EQ(std::to_string(Lines(text, "skindemo: list box command 1").size()), want[1])
            << "after " << model;
        EXPECT_EQ(std::to_string(Lines(text, "skindemo: list box command 2").size()), want[2])
            << "after " << model;
        EXPECT_EQ(Join(Lines(text, "skindemo: list box slow click ")), want[3]) << "after " << model;
        EXPECT_EQ(Join(Lines(text, "skindemo: list box dropped outside ")), want[4]) << "after " << model;
        band = want[5];
    }

    // What the X server shows is what the page painted, and the band lies on the model's rows.
    ASSERT_EQ(xvfb.Xdotool("mousemove 760 560 key F6"), 0);
    ASSERT_TRUE(AwaitLines(log, "skindemo: list box captured 1", 1, 5000)) << testsupport::ReadFileText(log);
    const std::string shown = dir.file("shown.png");
    std::string metric;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        testsupport::RunCommand(env + "timeout 20 import -window " + window + " " + shown + " 2>&1");
        metric.clear();
        testsupport::RunCommand(
            "compare -metric AE " + shown + " " + self + " " + dir.file("diff.png") + " 2>&1", &metric);
        metric = Trim(metric);
        if (metric == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(metric, "0");
    std::string rows;
    testsupport::RunCommand(python + " " + MOVANTO_SOURCE_DIR +
                                "/tests/movanto/WOXGuiLibraries/woxgui/scripts/listbox_selection.py " +
                                shown + " " + std::to_string(x - kPageLeft) + " " +
                                std::to_string(y - kPageTop) + " " + std::to_string(height) + " 2>&1",
                            &rows);
    EXPECT_EQ(Trim(rows), band);
    testsupport::StopProcess(pid);
}
