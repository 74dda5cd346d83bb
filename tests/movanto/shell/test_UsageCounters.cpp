/*
 * Checks how CUsageCounters forms a key from a name and flags, and how it sums counts in memory
 * and merges them into an ini file. Count collects entries by section and key, WriteAll joins them
 * with the totals already stored, and a new object on the same file continues from there.
 */
#include "shell/UsageCounters.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(UsageCounters, KeysByFlags) {
    struct Case {
        const char* name;
        int flags;
        bool menu;
        const char* key;
    } cases[] = {
        {"Split", 0, false, "Split_BUTTON"},
        {"Split", 0, true, "Split_MENU"},
        {"Split", 1, false, "Split_BUTTON"}, // bit 0 changes nothing by itself
        {"Cuts To Beats", 0x40, true, "Cuts To Beats"},
        {"/films/Noël.MPG", 0x10, false, "MPG"},
        {"/films/noext", 0x10, false, ""},
        {"/plugins/Echo.dll", 0x08, false, "Echo"},
        {"C:\\plugins\\Reverb.dll", 0x08 | 0x40, false, "Reverb"},
    };
    for (const Case& c : cases) {
        // This state is global and decides between _MENU and _BUTTON, so it is set before each key
        // and reset after the loop.
        SetCurrentMessageIsMenuCommand(c.menu);
        EXPECT_STREQ(CUsageCounters::MakeKey(c.name, c.flags), c.key) << c.name << " " << c.flags;
    }
    SetCurrentMessageIsMenuCommand(false);
}

TEST(UsageCounters, CountAddsOrStoresAndWritesTheFile) {
    testsupport::ScopedTempDir dir;
    CUsageCounters counters;
    counters.SetFile(dir.file("usage.ini").c_str());
    counters.Count("EXPORTED", "EXPORT_TYPES", 0x40, 5, 1);
    // The value is added once per call, whatever the count: 1 + 3 gives 4, while 5 + 7 gives 12
    // and not 26.
    counters.Count("EXPORTED", "EXPORT_TYPES", 0x40, 7, 3);
    counters.Count("Size", "SESSION", 0x40 | 0x04, 100, 1);
    // With 0x04 the new value replaces the old one, so 20 remains, though the count still rises to
    // 2.
    counters.Count("Size", "SESSION", 0x40 | 0x04, 20, 1);
    counters.Count("/x/noext", "EXPORT_TYPES", 0x10, 1, 1); // no extension: not counted
    const CRMCounter* c = counters.Find("EXPORT_TYPES", "EXPORTED");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_Count, 4);
    EXPECT_EQ(c->m_Value, 12);
    EXPECT_EQ(counters.Find("SESSION", "Size")->m_Value, 20);
    EXPECT_EQ(counters.GetSize(), 2);

    ASSERT_TRUE(counters.WriteAll());
    // The line break is stored as a backslash and an n, which keeps the entry on one ini line.
    ASSERT_TRUE(counters.WriteValue("SESSION", "Note", "a\r\nb"));
    const std::string text = testsupport::ReadFileText(dir.file("usage.ini"));
    EXPECT_NE(text.find("EXPORTED=4,12"), std::string::npos) << text;
    EXPECT_NE(text.find("Size=2,20"), std::string::npos) << text;
    EXPECT_NE(text.find("Note=a\\nb"), std::string::npos) << text;

    // A second run adds to the stored totals (a stored value is replaced).
    CUsageCounters next;
    next.SetFile(dir.file("usage.ini").c_str());
    next.Count("EXPORTED", "EXPORT_TYPES", 0x40, 1, 1);
    next.Count("Size", "SESSION", 0x40 | 0x04, 5, 1);
    ASSERT_TRUE(next.WriteAll());
    const std::string again = testsupport::ReadFileText(dir.file("usage.ini"));
    EXPECT_NE(again.find("EXPORTED=5,13"), std::string::npos) << again;
    EXPECT_NE(again.find("Size=3,5"), std::string::npos) << again;

    CUsageCounters noFile;
    EXPECT_FALSE(noFile.WriteValue("S", "K", "v"));
}
