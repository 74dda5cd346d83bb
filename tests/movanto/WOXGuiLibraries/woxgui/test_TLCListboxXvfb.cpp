// The list box page of skindemo shown on an X server (Xvfb, SDL's X11 driver): xdotool clicks,
// a Ctrl-click and a double click on a row give the owner the WM_COMMAND codes of the rules
// (1 selection changed after the click and after the Ctrl-click that deselects the only selected
// row, 2 for the double click).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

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

} // namespace

TEST(TLCListboxOnXvfb, ClicksGiveTheOwnerTheListBoxCodes) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string skindemo = MOVANTO_BINARY_DIR "/movanto/skindemo";
    if (!fs::exists(skindemo))
        GTEST_SKIP() << "skindemo is not built";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "800x600x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    const fs::path log = dir.file("skindemo.log");
    const int pid = testsupport::StartBackground("env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() +
                                                 " SDL_VIDEODRIVER=x11 " + skindemo +
                                                 " --listbox 0 --exit-after 20000 >" + log.string() + " 2>&1");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(AwaitText(log, "skindemo: list box mode 0", 1, 20000)) << testsupport::ReadFileText(log);
    std::istringstream where(testsupport::ReadFileText(log));
    int x = 0, y = 0, height = 0;
    for (std::string l; std::getline(where, l);)
        if (std::sscanf(l.c_str(), "skindemo: list box rows at %d %d height %d", &x, &y, &height) == 3)
            break;
    ASSERT_GT(height, 0) << testsupport::ReadFileText(log);
    const std::string row = std::to_string(x + 150) + " " + std::to_string(y + height + height / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(xvfb.Xdotool("mousemove " + row), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xvfb.Xdotool("click 1"), 0);
    EXPECT_TRUE(AwaitText(log, "skindemo: list box command 1", 1, 5000)) << testsupport::ReadFileText(log);
    // After the double-click time: a Ctrl-click deselects the only selected row.
    std::this_thread::sleep_for(std::chrono::milliseconds(::GetDoubleClickTime() + 300));
    ASSERT_EQ(xvfb.Xdotool("keydown ctrl click 1 keyup ctrl"), 0);
    EXPECT_TRUE(AwaitText(log, "skindemo: list box command 1", 2, 5000)) << testsupport::ReadFileText(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(::GetDoubleClickTime() + 300));
    ASSERT_EQ(xvfb.Xdotool("click --repeat 2 --delay 60 1"), 0);
    EXPECT_TRUE(AwaitText(log, "skindemo: list box command 2", 1, 5000)) << testsupport::ReadFileText(log);
    testsupport::StopProcess(pid);
}
