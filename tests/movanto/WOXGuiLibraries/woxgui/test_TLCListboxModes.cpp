// skindemo's list box page captured headless in the row, tile and strip modes and read by PIL and
// numpy (scripts/check_listbox_modes.py): the expand icons sit in the last indent cell, the check
// boxes at the indentation's end (rows) or the cell's left edge (tiles, strips), at the anchor
// the page asks for, and nowhere else; tiles in the grid modes are framed where the control's
// cells put them.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The page window's top-left corner on the screen (ListboxPage.cpp); captures are window-relative.
constexpr int kPageLeft = 40;
constexpr int kPageTop = 40;

struct ModeCase {
    const char* modes; // the mode shown, or the modes applied in turn ("4,6")
    int rowHeight;     // what the page reports for the mode
};

// Printed by its fields: the test framework would otherwise print the padding bytes too.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.modes << " (rows " << c.rowHeight << ")";
}

class ListboxPageModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ListboxPageModes, IconsAndCheckBoxesSitAtTheirAnchors) {
    const ModeCase c = GetParam();
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string skindemo = MOVANTO_BINARY_DIR "/movanto/skindemo";
    if (!fs::exists(skindemo))
        GTEST_SKIP() << "skindemo is not built";
    testsupport::ScopedTempDir dir;
    const std::string capture = dir.file("page.png");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("MOVANTO_HEADLESS=1 " + skindemo + " --listbox " + c.modes +
                                          " --capture " + capture + " --exit-after 0 2>&1",
                                      &out),
              0)
        << out;
    ASSERT_TRUE(fs::exists(capture)) << out;
    int x = 0, y = 0, height = 0, areaWidth = 0, areaHeight = 0;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        std::sscanf(l.c_str(), "skindemo: list box rows at %d %d height %d", &x, &y, &height);
        std::sscanf(l.c_str(), "skindemo: list box area size %d %d", &areaWidth, &areaHeight);
    }
    ASSERT_EQ(height, c.rowHeight) << out;
    const std::string script = std::string(MOVANTO_SOURCE_DIR) +
                               "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_listbox_modes.py";
    std::string result;
    EXPECT_EQ(testsupport::RunCommand(python + " " + script + " " + capture + " " + c.modes + " " +
                                          std::to_string(x - kPageLeft) + " " + std::to_string(y - kPageTop) +
                                          " " + std::to_string(height) + " " + std::to_string(areaWidth) +
                                          " " + std::to_string(areaHeight) + " 2>&1",
                                      &result),
              0)
        << result;
}

// Rows in modes 0 to 3 (and 9, which applies mode 0), a tile per folder in mode 4 (a tile is
// the 92-pixel picture box plus its text lines high) and one strip cell per folder in mode 5;
// modes 6 to 8 straight from the first mode and after mode 4, in tile-sized cells either way. Mode 8 is mode 7 with measured rows: groups as rows, members as tiles.
INSTANTIATE_TEST_SUITE_P(Modes, ListboxPageModes,
                         ::testing::Values(ModeCase{"0", 17}, ModeCase{"1", 17}, ModeCase{"2", 17},
                                           ModeCase{"3", 17}, ModeCase{"9", 17}, ModeCase{"4", 134},
                                           ModeCase{"5", 18}, ModeCase{"6", 134}, ModeCase{"4,6", 134},
                                           ModeCase{"7", 17}, ModeCase{"4,7", 17}, ModeCase{"8", 17},
                                           ModeCase{"4,8", 17}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             std::string name = std::string("Mode") + info.param.modes;
                             for (char& ch : name)
                                 if (ch == ',')
                                     ch = '_';
                             return name;
                         });

} // namespace
