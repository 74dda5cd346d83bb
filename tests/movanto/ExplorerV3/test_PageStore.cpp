/*
 * Checks how the state of an explorer page is read from and written to a section of key and value
 * lines, and how user buttons are numbered for saving. Most tests use a section held in memory, so
 * a record can be written, inspected key by key and read back without a file. User buttons are
 * kept in a chain whose order is turned into descending key numbers on saving, while reading
 * probes the numbers upwards and gives up after a fixed total of misses. The last test goes
 * through the program's settings file and its shared page records, which it has to put back
 * afterwards.
 */
#include "ExplorerV3/ExplorerPageStore.h"
#include "shell/AppObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using explorerv3::MemoryPageStateSection;

namespace {

struct Case {
    const char* ini;
    const char* what;
};

TEST(PageStore, ReadsTheDefaultsFromAnEmptyOrGarbledSection) {
    for (const char* ini : {"", "Default View=abc\nlastScrollPos=12x\nlastViewTree=\neffectViewVisible=zz\n"
                                "View for AFX Directory=9999999999999\n"}) {
        SCOPED_TRACE(ini);
        MemoryPageStateSection s(ini);
        ExplorerPageState r;
        // The trace level is the exception among the values checked here: without a key it keeps
        // what the record held, where the others fall back to their defaults.
        r.databaseTraceLevel = 7;
        explorerv3::ReadPageState(&r, s);
        EXPECT_EQ(r.defaultView, 1);
        EXPECT_EQ(r.scrollPosition, 0);
        EXPECT_FALSE(r.pageFlag);
        EXPECT_TRUE(r.effectViewVisible);
        EXPECT_EQ(r.effectViewSize, -1);
        EXPECT_EQ(r.databaseTraceLevel, 7);
        EXPECT_TRUE(r.userButtons.empty());
        // The sixteen folder views are there even for an empty section. The size is checked first
        // because looking up a name with [] would add it.
        EXPECT_EQ(r.folderViews.size(), 16u);
        // The stored number does not fit an int and gives the default of 3, the same as having no
        // key.
        EXPECT_EQ(r.folderViews["View for AFX Directory"], 3);
    }
}

TEST(PageStore, ReadsUserButtonsAcrossGapsAndOnlyWithTextAndPath) {
    // Misses add up over the whole search and do not start again after a find. From 0 to 100 only
    // 7 and 100 are complete, which leaves 99 numbers at two misses or fewer each, so at most 198,
    // and 101 is still reached. Had the count restarted there, the 48 gaps up to 150 would cost
    // only 96 and 150 would be found too.
    MemoryPageStateSection s("IDC_USER_BUTTON_00100_TEXT=Hundred\n"
                             "IDC_USER_BUTTON_00100_PATH=fs::/tmp/a/\n"
                             "IDC_USER_BUTTON_00003_TEXT=Only text\n"
                             "IDC_USER_BUTTON_00007_TEXT=Photos\n"
                             "IDC_USER_BUTTON_00007_PATH=db::\tPhotos\t\n"
                             "IDC_USER_BUTTON_00007_TOOLBAR=IDC_TOOLBAR_IMPORT\n"
                             "IDC_USER_BUTTON_00101_TEXT=Far\n"
                             "IDC_USER_BUTTON_00101_PATH=fs::/far/\n"
                             "IDC_USER_BUTTON_00150_TEXT=Too far\n"
                             "IDC_USER_BUTTON_00150_PATH=fs::/too/\n"
                             "lastActiveTab=IDC_USER_BUTTON_00100\n"
                             "lastActiveDirectory=fs::/tmp/a/\n"
                             "databaseLogLevel=0\n"
                             "lastViewTree=5\n");
    ExplorerPageState r;
    r.databaseTraceLevel = 4;
    explorerv3::ReadPageState(&r, s);
    // A text without a path makes no button.
    EXPECT_EQ(r.userButtons.count("IDC_USER_BUTTON_00003"), 0u);
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00100"].tooltip, "Hundred");
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00100"].extra, "");
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00100"].commandId, -1);
    // A value in the section has to stay on one line, so the line breaks of a location are stored
    // as tabs and turned back on reading.
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00007"].location, "db::\nPhotos\n");
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00007"].extra, "IDC_TOOLBAR_IMPORT");
    // The gaps up to 101 stay within the limit of misses; 150 lies beyond it.
    EXPECT_EQ(r.userButtons["IDC_USER_BUTTON_00101"].tooltip, "Far");
    EXPECT_EQ(r.userButtons.count("IDC_USER_BUTTON_00150"), 0u);
    EXPECT_EQ(r.activeButton, "IDC_USER_BUTTON_00100");
    EXPECT_EQ(r.lastLocation, "fs::/tmp/a/");
    // A stored 0 is a value like any other and replaces the 4 set before reading.
    EXPECT_EQ(r.databaseTraceLevel, 0);
    EXPECT_TRUE(r.pageFlag);
}

TEST(PageStore, StopsProbingAfterTwoHundredMisses) {
    // Nothing from 0 to 100 (202 misses) and the button at 101 is not found any more.
    MemoryPageStateSection s("IDC_USER_BUTTON_00101_TEXT=x\nIDC_USER_BUTTON_00101_PATH=fs::/x/\n");
    ExplorerPageState r;
    explorerv3::ReadPageState(&r, s);
    EXPECT_TRUE(r.userButtons.empty());
}

TEST(PageStore, CutsLongValuesToTheirBuffers) {
    const std::string longText(700, 'a');
    MemoryPageStateSection s("lastActiveTab=" + longText + "\nlastActiveDirectory=" + longText + "\n");
    ExplorerPageState r;
    explorerv3::ReadPageState(&r, s);
    // The buffers hold 128 and 512 characters with the closing zero, which leaves 127 and 511 for
    // the text.
    EXPECT_EQ(r.activeButton.size(), 127u);
    EXPECT_EQ(r.lastLocation.size(), 511u);
}

TEST(PageStore, WritingRemovesEveryStaleUserButtonAndTheLowLayoutKeys) {
    // Leftovers of several kinds: a button with all three of its keys, one with two, and layout
    // keys of both prefixes. Whatever the record does not name has to go, or a deleted button
    // would come back at the next reading.
    MemoryPageStateSection s("IDC_USER_BUTTON_00100_TEXT=deleted\nIDC_USER_BUTTON_00100_PATH=fs::/d/\n"
                             "IDC_USER_BUTTON_00100_TOOLBAR=IDC_TOOLBAR_IMPORT\n"
                             "IDC_USER_BUTTON_00042_TEXT=old\nIDC_USER_BUTTON_00042_PATH=fs::/o/\n"
                             "align003=stale\nalign100=kept\nsecondalign001=stale\n");
    ExplorerPageState r;
    r.used = true;
    r.userButtons["IDC_USER_BUTTON_00099"] = {"Kept", "db::\nPhotos", "IDC_TOOLBAR_IMPORT", -1};
    r.pageLayout = {{"align000", "A,B,1,4,0,8,128"}, {"align005", "C,,0,0,0,0,0"}};
    explorerv3::WritePageState(r, s);
    // Get with no output string only tells whether the key is there.
    EXPECT_FALSE(s.Get("IDC_USER_BUTTON_00100_TEXT", nullptr, 512));
    EXPECT_FALSE(s.Get("IDC_USER_BUTTON_00100_TOOLBAR", nullptr, 512));
    EXPECT_FALSE(s.Get("IDC_USER_BUTTON_00042_PATH", nullptr, 512));
    std::string v;
    ASSERT_TRUE(s.Get("IDC_USER_BUTTON_00099_PATH", &v, 512));
    EXPECT_EQ(v, "db::\tPhotos");
    EXPECT_FALSE(s.Get("align003", nullptr, 512));
    EXPECT_FALSE(s.Get("secondalign001", nullptr, 512));
    // The clearing of layout keys does not reach number 100, so this one survives although the
    // record does not hold it.
    EXPECT_TRUE(s.Get("align100", &v, 512));
    EXPECT_TRUE(s.Get("align005", &v, 512));
    EXPECT_EQ(v, "C,,0,0,0,0,0");

    // What was written reads back the same.
    ExplorerPageState back;
    explorerv3::ReadPageState(&back, s);
    // Button 99 lies behind 99 empty numbers, which is 198 misses and within the limit.
    EXPECT_EQ(back.userButtons.size(), 1u);
    EXPECT_EQ(back.userButtons["IDC_USER_BUTTON_00099"].location, "db::\nPhotos");
    EXPECT_EQ(back.pageLayout.size(), 3u); // 000, 005 and the kept 100
}

TEST(PageStore, SavesEveryUserButtonInChainOrderFromHundredDown) {
    // The command ids give the order, highest first: 6666, 6665, then 6663 in spite of the gap,
    // and the button with -1 at the end. They receive the keys 100, 99, 98 and 97, whatever
    // numbers they had. The drives page is no user button and is left out.
    std::map<std::string, ExplorerPageInfo> pages;
    pages["IDC_BUTTON_DRIVES"] = {"Lecteurs", "fs::", "", -1};
    pages["IDC_USER_BUTTON_00000"] = {"third", "fs::/c/", "T", 6663}; // 6664 is missing
    pages["IDC_USER_BUTTON_00001"] = {"first", "fs::/a/", "T", 6666};
    pages["IDC_USER_BUTTON_00007"] = {"second", "fs::/b/", "T", 6665};
    pages["IDC_USER_BUTTON_00003"] = {"unchained", "fs::/u/", "T", -1};
    const auto saved = explorerv3::UserButtonsForSaving(pages);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved.at("IDC_USER_BUTTON_00100").tooltip, "first");
    EXPECT_EQ(saved.at("IDC_USER_BUTTON_00099").tooltip, "second");
    EXPECT_EQ(saved.at("IDC_USER_BUTTON_00098").tooltip, "third");
    EXPECT_EQ(saved.at("IDC_USER_BUTTON_00097").tooltip, "unchained");
}

// Saving into a record that already holds buttons gives what saving into an empty one gives:
// entries kept, moved to other numbers, new and left over (a higher, a lower, an odd key).
TEST(PageStore, SavingOverARecordLeavesExactlyTheChainsButtons) {
    std::map<std::string, ExplorerPageInfo> pages;
    pages["IDC_BUTTON_DRIVES"] = {"Lecteurs", "fs::", "", -1};
    for (int i = 0; i < 4; ++i)
        pages[explorerv3::UserButtonKey(i)] = {"b" + std::to_string(i), "fs::/p/", "T", 6666 - i};
    // The records to save over: an empty one, one that already holds the result, one with leftover
    // keys around a button to be replaced, and one whose button 100 carries a command id of its
    // own.
    const std::vector<std::map<std::string, ExplorerPageInfo>> before = {
        {},
        explorerv3::UserButtonsForSaving(pages),
        {{"IDC_USER_BUTTON_00101", {"gone", "fs::/", "T", -1}},
         {"IDC_USER_BUTTON_00099", {"old", "fs::/", "T", -1}},
         {"IDC_USER_BUTTON_00002", {"low", "fs::/", "T", -1}},
         {"IDC_USER_BUTTON_7", {"odd", "fs::/", "T", -1}}},
        {{"IDC_USER_BUTTON_00100", {"x", "fs::/", "T", 3}}},
    };
    const auto fresh = explorerv3::UserButtonsForSaving(pages);
    ASSERT_EQ(fresh.size(), 4u);
    for (size_t c = 0; c < before.size(); ++c) {
        // A copy, because the function changes the record in place.
        auto saved = before[c];
        explorerv3::PutUserButtonsForSaving(pages, saved);
        // Equal size together with every fresh key being present means that no leftover entry
        // remains.
        ASSERT_EQ(saved.size(), fresh.size()) << "case " << c;
        for (const auto& [key, info] : fresh) {
            ASSERT_TRUE(saved.count(key)) << "case " << c << ": " << key;
            EXPECT_EQ(saved.at(key).tooltip, info.tooltip) << "case " << c << ": " << key;
            // The place in the chain is expressed by the key alone; the command id is not carried
            // into the record.
            EXPECT_EQ(saved.at(key).commandId, -1) << "case " << c;
        }
    }
    EXPECT_EQ(fresh.at("IDC_USER_BUTTON_00097").tooltip, "b3");
}

TEST(PageStore, MoreThanAHundredUserButtonsAreAllKept) {
    std::map<std::string, ExplorerPageInfo> pages;
    // Numbers from 100 down to 0 give room for only 101 buttons, so 130 of them need keys above
    // 100 as well. The command ids run from 6666 down to 6537, which makes b0 the first of the
    // chain.
    for (int i = 0; i < 130; ++i)
        pages[explorerv3::UserButtonKey(i)] = {"b" + std::to_string(i), "fs::/p" + std::to_string(i) + "/", "T",
                                               6666 - i};
    ExplorerPageState r;
    r.used = true;
    r.userButtons = explorerv3::UserButtonsForSaving(pages);
    MemoryPageStateSection s;
    explorerv3::WritePageState(r, s);
    ExplorerPageState back;
    explorerv3::ReadPageState(&back, s);
    // All keys are found without gaps that would use up the misses, so the reader gets past 100.
    ASSERT_EQ(back.userButtons.size(), 130u);
    // Read in ascending key order, the chain's first button comes last, as it was saved.
    EXPECT_EQ(back.userButtons.rbegin()->second.tooltip, "b0");
    EXPECT_EQ(back.userButtons.begin()->second.tooltip, "b129");
}

TEST(PageStore, NumbersAreZeroFilledAndTooLongOnesAllZero) {
    EXPECT_EQ(explorerv3::ZeroFilled(7, 3), "007");
    // A number that is too long becomes zeros of the asked width and is not cut, so different long
    // numbers share one result.
    EXPECT_EQ(explorerv3::ZeroFilled(1234, 3), "000");
    EXPECT_EQ(explorerv3::UserButtonKey(100), "IDC_USER_BUTTON_00100");
}

// Reads a whole file as text; one that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
}

TEST(PageStore, TheProgramSettingsGetOnlyUsedRecords) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "movanto_pagestore_test.ini";
    std::filesystem::remove(file);
    {
        // The block closes the stream, so the text is in the file before the settings read it.
        std::ofstream out(file);
        out << "[ExplorerV3_Tab1]\nIDC_USER_BUTTON_00100_TEXT=gone\nIDC_USER_BUTTON_00100_PATH=fs::/g/\n";
    }
    // The settings path belongs to the whole program and is remembered here to be set back at the
    // end.
    const CString previous = CNelk4App::GetSettingsFile();
    CNelk4App::SetSettingsFile(file.string().c_str());
    ExplorerPageState unused;
    unused.lastLocation = "fs::/not/";
    // A record whose used mark is not set is refused before anything reaches the file.
    EXPECT_FALSE(WritePageState(&unused, "ExplorerV3_Tab0"));
    EXPECT_EQ(FileText(file).find("not"), std::string::npos);

    // This is the program's own record and not a copy, so the changes below are what the writing
    // of all records picks up.
    ExplorerPageState* tab1 = ExplorerPageStateRecord(1);
    ASSERT_NE(tab1, nullptr);
    EXPECT_EQ(ExplorerPageStateRecord(5), nullptr);
    ReadExplorerPageStates();
    // The lone button at 100 comes after exactly 200 misses, which is still within the limit; at
    // 101 it would be 202 and too late.
    EXPECT_EQ(tab1->userButtons.size(), 1u);
    tab1->used = true;
    // Emptying the record must also remove the button's keys from the file, which still holds them
    // from the start of the test.
    tab1->userButtons.clear();
    tab1->lastLocation = "db::\nPhotos";
    tab1->activeButton = "IDC_BUTTON_DATABASE";
    WriteExplorerPageStates();
    const std::string text = FileText(file);
    EXPECT_EQ(text.find("IDC_USER_BUTTON_00100"), std::string::npos);
    // Record 0 was not marked as used, so not even its section name is written.
    EXPECT_EQ(text.find("ExplorerV3_Tab0"), std::string::npos);
    EXPECT_NE(text.find("lastActiveTab=IDC_BUTTON_DATABASE"), std::string::npos);

    ExplorerPageState again;
    ReadPageState(&again, "ExplorerV3_Tab1");
    EXPECT_EQ(again.lastLocation, "db::\nPhotos");
    *tab1 = ExplorerPageState();
    // The record was reset just before; the path follows, so that later tests find neither
    // changed.
    CNelk4App::SetSettingsFile(previous);
    std::filesystem::remove(file);
}

} // namespace
