#include "ExplorerTestTree.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/ExplorerSortOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using explorertest::MakeEntry;

namespace {

struct Line {
    std::unique_ptr<CWOXExplorerFileEntry> entry;
    std::string display;
};

Line MakeLine(const char* name, int kind, uint64_t size = 0, int64_t unix = 0,
              const char* display = nullptr) {
    Line line{
        MakeEntry(kind >= 3 && kind != 6 ? name : "/v/", kind >= 3 && kind != 6 ? "" : name, kind, size),
        display ? display : name};
    if (kind >= 3 && kind != 6)
        line.entry->SetFolderText(name);
    WIN32_FIND_DATAA data = line.entry->GetFindData();
    data.ftLastWriteTime = win32::UnixToFileTime(unix);
    line.entry->SetFindData(data);
    return line;
}

int Compare(const Line& a, const Line& b, int column, int nameMode = 0) {
    CWOXExplorerConfig config;
    return config.CompareEntries(a.entry.get(), a.display, b.entry.get(), b.display, column, 1, nameMode);
}

int Sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(SortOrder, DrivesThenFoldersThenFilesByEachColumn) {
    struct Case {
        Line a;
        Line b;
        int column;
        int nameMode;
        int sign;
    };
    Case cases[] = {
        {MakeLine("/media/cd", 7), MakeLine("Alpha", 2), 4, 0, -1},
        {MakeLine("Alpha", 2), MakeLine("aaa.avi", 1), 4, 0, -1},
        {MakeLine("A.avi", 1), MakeLine("b.AVI", 1), 4, 0, -1},
        {MakeLine("b.AVI", 1), MakeLine("A.avi", 1), 0, 0, 1},
        // Folders by their display texts, not their file names.
        {MakeLine("zeta", 2, 0, 0, "Alpha"), MakeLine("alpha", 2, 0, 0, "Beta"), 4, 0, -1},
        {MakeLine("a.avi", 1, 0, 0, "Zed"), MakeLine("b.avi", 1, 0, 0, "Ann"), 4, 0, -1},
        {MakeLine("a.avi", 1, 0, 0, "Zed"), MakeLine("b.avi", 1, 0, 0, "Ann"), 4, 1, 1},
        {MakeLine("a_b", 1), MakeLine("ab", 1), 4, 0, 1}, // '_' folds after the letters
        {MakeLine("clip.avi", 1), MakeLine("clip.MPG", 1), 2, 0, -1},
        {MakeLine("x.avi", 1), MakeLine("y.AVI", 1), 2, 0, 0},
        {MakeLine("Video", 2), MakeLine("a.avi", 1), 2, 0, -1},
        {MakeLine("Video", 2), MakeLine("empty", 1, 0), 5, 0, -1},
        {MakeLine("ten", 1, 10), MakeLine("nine", 1, 9), 5, 0, 1},
        {MakeLine("big", 1, 5ull << 30), MakeLine("small", 1, 1), 5, 0, 1},
        {MakeLine("Beta", 2), MakeLine("alpha", 2), 5, 0, 1},
        {MakeLine("old", 1, 0, -315619200), MakeLine("new", 1, 0, 4102444800), 6, 0, -1},
        {MakeLine("a", 1, 0, 1000), MakeLine("b", 1, 0, 1000), 6, 0, 0},
        {MakeLine("Video", 2, 0, 5000), MakeLine("a", 1, 0, 1), 6, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(Compare(c.a, c.b, c.column, c.nameMode)), c.sign)
            << c.a.display << " / " << c.b.display << " column " << c.column;
        EXPECT_EQ(Sign(Compare(c.b, c.a, c.column, c.nameMode)), -c.sign)
            << c.b.display << " / " << c.a.display << " column " << c.column;
    }
}

TEST(SortOrder, UndefinedComparisonsAreEqualSoTheOrderStaysStrictAndWeak) {
    Line a = MakeLine("a.avi", 1);
    Line b = MakeLine("b.avi", 1);
    for (int column : {1, 3, 7, -1})
        EXPECT_EQ(Compare(a, b, column), 0) << column;
    EXPECT_EQ(Compare(a, b, 4, 2), 0);
    CWOXExplorerConfig config;
    EXPECT_EQ(config.CompareEntries(nullptr, "", b.entry.get(), "b", 4, 0, 0), 0);
    EXPECT_EQ(config.CompareEntries(a.entry.get(), "a", nullptr, "", 4, 0, 0), 0);

    // A sort by column 1 keeps the lines and finishes (every pair equal).
    std::vector<Line> lines;
    for (int i = 0; i < 100; ++i)
        lines.push_back(MakeLine(("f" + std::to_string(i)).c_str(), 1));
    std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return Compare(x, y, 1) < 0; });
    EXPECT_EQ(lines.size(), 100u);
}

TEST(SortOrder, FoldedComparisonOfNamesThatAreNotUtf8) {
    using explorer::CompareFolded;
    EXPECT_EQ(CompareFolded("abc", "ABC"), 0);
    EXPECT_LT(CompareFolded("abc", "abd"), 0);
    EXPECT_LT(CompareFolded("ab", "abc"), 0);
    EXPECT_EQ(CompareFolded("\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"), 0); // été, ÉTÉ
    // A stray byte is a character of its own, distinct from every letter and from others.
    EXPECT_NE(CompareFolded("a\xe9", "a\xc3\xa9"), 0);
    EXPECT_NE(CompareFolded("a\xe9", "a\xe8"), 0);
    EXPECT_GT(CompareFolded("a\xe9", "aZ"), 0);
    EXPECT_EQ(Sign(CompareFolded("\xff", "\xc3\xa9")), -Sign(CompareFolded("\xc3\xa9", "\xff")));
}

} // namespace
