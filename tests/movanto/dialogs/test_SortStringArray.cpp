// The sorted string list: sorted insertion behind equal texts, the stable case-insensitive sort,
// the search, and the sort of file names by type with their find-data records.
#include "dialogs/SortStringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies the texts out in order, so that a whole list can be compared with one expected vector.
std::vector<std::string> Items(const CStringArray& a) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.emplace_back(static_cast<const char*>(a.GetAt(i)));
    return out;
}

// The returned index is where the text landed. "A" goes before "b" at 0; "a" equals "A" without
// regard to case and so lands behind it at 1, which pushes "b" to 2.
TEST(SortStringArray, SortedInsertionGoesBehindEqualTexts) {
    CSortStringArray a;
    EXPECT_EQ(a.AddSorted("b"), 0);
    EXPECT_EQ(a.AddSorted("A"), 0);
    EXPECT_EQ(a.InsertSorted(CString("a")), 1);
    EXPECT_EQ(Items(a), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(a.AddSorted("c"), 3);
    EXPECT_EQ(a.GetAtCopy(3), CString("c"));
}

TEST(SortStringArray, SortIsStableAndCaseInsensitive) {
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"one"}, {"one"}},
        {{}, {}},
        {{"b", "B", "a", "A", "c"}, {"a", "A", "b", "B", "c"}},
        {{"Zeta", "alpha", "Beta", "beta"}, {"alpha", "Beta", "beta", "Zeta"}},
    };
    // Texts that differ only in case show the stability: "b", "B", "a", "A" must come out as "a",
    // "A", "b", "B", with each pair in the order it had.
    for (const auto& c : cases) {
        CSortStringArray a;
        for (const auto& s : c.in)
            a.Add(s.c_str());
        a.Sort();
        EXPECT_EQ(Items(a), c.out);
    }
    CSortStringArray a;
    a.Add("b");
    a.Add("a");
    // The result tells whether a swap took place, so the second call, on a pair now in order,
    // answers false.
    EXPECT_TRUE(a.SwapIfGreater(0));
    EXPECT_FALSE(a.SwapIfGreater(0));
    EXPECT_FALSE(a.SwapIfGreater(1)); // no next element
    EXPECT_FALSE(a.SwapIfGreater(-1));
    a.Swap(0, 5); // out of range: nothing
    // Also proves that the refused calls above left the list as it was.
    EXPECT_EQ(Items(a), (std::vector<std::string>{"a", "b"}));
}

TEST(SortStringArray, FindTextExactOrContainedInLowerCase) {
    CSortStringArray a;
    for (const char* s : {"Clips", "My pool files", "pool", "Other"})
        a.Add(s);
    // The start index is included in the search: from 2, "Pool" still finds entry 2. An exact
    // search skips "My pool files" and goes on to "pool". A start of 4, just past the end, or of
    // -1 finds nothing.
    const struct {
        const char* text;
        INT_PTR start;
        bool exact;
        INT_PTR found;
    } cases[] = {
        {"Pool", 0, false, 1}, {"Pool", 0, true, 2},   {"Pool", 2, false, 2},   {"pool", 3, false, -1},
        {"x", 0, false, -1},   {"Pool", 4, false, -1}, {"Pool", -1, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.FindText(c.text, c.start, c.exact), c.found) << c.text << " " << c.start;
    EXPECT_EQ(a.FindText(nullptr, 0, false), -1);
}

TEST(SortStringArray, FileTypesOrderTheNamesAndPatternsDropTheRest) {
    struct Case {
        std::vector<std::string> names; // a trailing '/' marks a directory
        std::vector<std::string> patterns;
        // Passes a null list instead of an empty one. Null keeps every name, while an empty list
        // drops the files.
        bool noPatterns;
        std::vector<std::string> out;
    };
    // Directories lead. With no patterns the wav names come next, then avi, then names without an
    // extension. With "*.wav" and "*.mp3" the later pattern comes first and y.avi is dropped, but
    // a lone "*.wav" keeps y.avi behind x.wav.
    const Case cases[] = {
        {{"a.avi", "b.wav", "Clips/"}, {}, true, {"Clips", "b.wav", "a.avi"}},
        {{"x.wav", "y.avi", "z.mp3", "Dir/"}, {"*.wav", "*.mp3"}, false, {"Dir", "z.mp3", "x.wav"}},
        {{"x.wav", "y.avi", "Dir/"}, {"*.wav"}, false, {"Dir", "x.wav", "y.avi"}},
        {{"x.wav", "y.avi", "Dir/", ".."}, {"*"}, false, {"..", "Dir"}},
        {{"x.wav", "Dir/"}, {}, false, {"Dir"}}, // an empty pattern list keeps the directories
        {{"Readme", "b.WAV", "a.wav", "c.Avi"}, {}, true, {"a.wav", "b.WAV", "c.Avi", "Readme"}},
    };
    for (const Case& c : cases) {
        CSortStringArray names;
        // Sized before the loop because the pointer array refers into this vector; growing it
        // later could move the records and leave those pointers dangling.
        std::vector<WIN32_FIND_DATAA> records(c.names.size());
        CPtrArray data;
        for (size_t i = 0; i < c.names.size(); ++i) {
            std::string name = c.names[i];
            // Zeroed attributes make the entry a plain file unless the trailing slash sets the
            // directory bit.
            records[i] = WIN32_FIND_DATAA{};
            if (!name.empty() && name.back() == '/') {
                name.pop_back();
                records[i].dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
            }
            std::snprintf(records[i].cFileName, sizeof records[i].cFileName, "%s", name.c_str());
            names.Add(name.c_str());
            data.Add(&records[i]);
        }
        CStringArray patterns;
        for (const auto& p : c.patterns)
            patterns.Add(p.c_str());
        names.SortByFileTypeTooWithWFD(c.noPatterns ? nullptr : &patterns, &data);
        EXPECT_EQ(Items(names), c.out) << c.names.size();
        // A dropped name must take its record along. The sizes are compared first so that the loop
        // below stays within both arrays.
        ASSERT_EQ(data.GetSize(), names.GetSize());
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            EXPECT_STREQ(static_cast<WIN32_FIND_DATAA*>(data.GetAt(i))->cFileName, names.GetAt(i));
    }
}

TEST(SortStringArray, AnyNumberOfNamesKeepsEveryNameAndItsRecord) {
    // A fixed seed gives the same random numbers on each run, so a failure can be repeated. A
    // hundred numbers with five endings make duplicates likely among 500 names, which tests equal
    // keys.
    std::mt19937 random(7);
    const char* kinds[] = {".wav", ".avi", ".mp3", "", ".WAV"};
    CSortStringArray names;
    std::vector<WIN32_FIND_DATAA> records(500);
    CPtrArray data;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string name = "n" + std::to_string(random() % 100) + kinds[random() % 5];
        records[i] = WIN32_FIND_DATAA{};
        std::snprintf(records[i].cFileName, sizeof records[i].cFileName, "%s", name.c_str());
        names.Add(name.c_str());
        data.Add(&records[i]);
    }
    // Null patterns drop nothing, so the count must still be 500, and each name must still sit at
    // the index of its own record.
    names.SortByFileTypeTooWithWFD(nullptr, &data);
    ASSERT_EQ(names.GetSize(), 500);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        ASSERT_STREQ(static_cast<WIN32_FIND_DATAA*>(data.GetAt(i))->cFileName, names.GetAt(i));
    // Without find data nothing is a directory but "." and "..".
    CSortStringArray plain;
    for (const char* s : {"b.txt", "..", "a"})
        plain.Add(s);
    plain.SortByFileTypeTooWithWFD(nullptr, nullptr);
    // ".." leads like a directory, and "a", having no extension, comes behind "b.txt" despite the
    // alphabet.
    EXPECT_EQ(Items(plain), (std::vector<std::string>{"..", "b.txt", "a"}));
}

} // namespace
