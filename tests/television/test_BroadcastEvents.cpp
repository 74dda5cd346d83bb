// The broadcast event store: the cursor, the event files beside the python reader and writer of
// their table (tests/television/event_file.py), the index, and what damaged files cost.
#include "television/SectionTables.h"

#include "SectionBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sectionbuilder;

namespace {

const std::string kEventFileTool = std::string(TELEVISION_TESTS) + "/event_file.py";

// Takes ownership of each event it is handed: a copy goes into the vector with the service number
// and the original is deleted, so the caller must not touch the event afterwards.
struct Sink : IBroadcastEventSink {
    std::vector<std::pair<int, TWOXEvent>> events;
    void AddBroadcastEvent(TWOXEvent* e, int service) override {
        events.emplace_back(service, *e);
        delete e;
    }
};

// Single quotes let the shell pass JSON with its double quotes and backslashes unchanged. The text
// is not escaped, so it must not contain a single quote itself.
std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// A table holding the events of one service, as if its schedule was received.
void Receive(CProgramAssociationTable& t, int service, const std::vector<Bytes>& events) {
    t.BeginEventRequest(static_cast<uint16_t>(service), CTimeSpan(3600), CTime::GetCurrentTime());
    for (const Bytes& e : events) {
        const Bytes s = Eit(0x50, service, e);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // events received so far.
        ASSERT_EQ(t.ParseEITSection(s.data(), static_cast<int>(s.size())), 1);
    }
}

void WriteWithPython(const std::string& path, const std::string& json) {
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kEventFileTool + " write " +
                                      Q(path) + " " + Q(json)),
              0);
}

// Differs from the section builder's Event, which takes a number first and a duration third: here
// the third argument is the end time. The doubled backslashes leave escapes in the JSON for the
// python tool to decode. Five lines of text are one more than the short description keeps.
std::string Event(const char* title, int64_t start, int64_t end, int flags = 0) {
    return std::string("{\"title\": \"") + title +
           "\", \"text\": \"l1\\nl2\\nl3\\nl4\\nl5\", \"start\": " + std::to_string(start) +
           ", \"end\": " + std::to_string(end) + ", \"flags\": " + std::to_string(flags) + "}";
}

// The oldest time is written as given, not worked out from the events, so a test can age a file
// without moving its events.
std::string File(int version, const std::vector<std::string>& events, int64_t oldest) {
    std::string list;
    for (const std::string& e : events)
        list += (list.empty() ? "" : ", ") + e;
    return "{\"version\": " + std::to_string(version) + ", \"events\": [" + list +
           "], \"oldest\": " + std::to_string(oldest) + "}";
}

} // namespace

TEST(BroadcastEvents, TheCursorHandsOutCleanedEventsOfOneService) {
    const time_t now = time(nullptr);
    CProgramAssociationTable t;
    // The control bytes 0x86 and 0x87 must vanish and 0x8A must become a space. The literals are
    // split after the escapes because a hex escape swallows the hex digits that follow it, such as
    // the F of "Film".
    Receive(t, 4,
            {Event(1, now + 60, 600,
                   ShortEvent("Le \x86"
                              "Film\x87",
                              "Drame\x8a"
                              "de nuit"))});
    t.ResetEventIteration();
    TWOXEvent out;
    out.description = "kept";
    ASSERT_EQ(t.GetNextEvent(&out, 4), 1);
    EXPECT_STREQ(out.title, "Le Film");
    EXPECT_STREQ(out.subtitle, "Drame de nuit");
    EXPECT_STREQ(out.description, "kept") << "an empty text leaves the field";
    EXPECT_EQ(out.end.GetTime() - out.start.GetTime(), 600);
    EXPECT_EQ(t.GetNextEvent(&out, 4), 0);
    t.ResetEventIteration();
    // The search for service 5 runs past the event of service 4 to the end. One cursor serves
    // both, so the next call for 4 finds nothing until another reset.
    EXPECT_EQ(t.GetNextEvent(&out, 5), 0);
    EXPECT_EQ(t.GetNextEvent(&out, 4), 0) << "the cursor stayed at the end";
    EXPECT_EQ(t.GetNextEvent(nullptr, 4), 0);
}

TEST(BroadcastEvents, SavedTablesReadBackWithThePythonReaderAndTheIndexListsEachFileOnce) {
    testsupport::ScopedTempDir dir;
    const time_t now = time(nullptr);
    CProgramAssociationTable t;
    t.SetEventFolder(dir.str().c_str());
    // In the first title 0xC2 is an accent that precedes its letter, so with the "e" it becomes
    // "é". The second event has no title or text and ended 6600 seconds ago (-7200 + 600), yet it
    // is stored too.
    Receive(t, 12,
            {Event(1, now + 3600, 1800,
                   ShortEvent("Pr\xc2"
                              "esent",
                              "")),
             Event(2, now - 7200, 600, Descriptor(0x54, {0xB3, 0}))});
    const CString path = t.EventFilePath(12);
    ASSERT_TRUE(t.SaveTable(path));
    std::string json;
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kEventFileTool + " read " +
                                          Q(static_cast<const char*>(path)),
                                      &json),
              0);
    // Events are expected in the order received, not by time. The oldest time is the earliest
    // start, here that of the second event, whose descriptor 0x54 also gives the flags 512. The
    // first event ends 3600 + 1800 = 5400 seconds from now.
    const std::string want =
        File(2,
             {"{\"title\": \"Présent\", \"text\": \"\", \"start\": " + std::to_string(now + 3600) +
                  ", \"end\": " + std::to_string(now + 5400) + ", \"flags\": 0}",
              "{\"title\": \"\", \"text\": \"\", \"start\": " + std::to_string(now - 7200) +
                  ", \"end\": " + std::to_string(now - 6600) + ", \"flags\": 512}"},
             now - 7200);
    EXPECT_EQ(json, want + "\n");

    // Twice the same path, and a listed file that went: one entry per living path.
    ASSERT_TRUE(t.SaveTable(path));
    const CString other = t.EventFilePath(13);
    ASSERT_TRUE(t.SaveTable(other));
    // Deleted without telling the table. The save that follows has to notice and drop the entry,
    // leaving a count of 1 after four saves under two paths.
    std::filesystem::remove(static_cast<const char*>(other));
    ASSERT_TRUE(t.SaveTable(path));
    const CString index = t.IndexFilePath();
    EXPECT_EQ(GetPrivateProfileIntA("Base", "NumOfEntrys", 0, index), 1u);
    char entry[MAX_PATH] = {};
    GetPrivateProfileStringA("Base", "Entry0", "", entry, sizeof entry, index);
    EXPECT_STREQ(entry, path);

    // A file that cannot be made leaves the index alone.
    EXPECT_FALSE(t.SaveTable((dir.str() + "/missing/EPGtemp1.ini").c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("Base", "NumOfEntrys", 0, index), 1u);
}

TEST(BroadcastEvents, CurrentEventsAreTheRunningAndTheNextOne) {
    testsupport::ScopedTempDir dir;
    const int64_t now = time(nullptr);
    CProgramAssociationTable t;
    t.SetEventFolder(dir.str().c_str());
    struct Case {
        int64_t shift; // the three events' hour lies this far from now
        std::vector<std::string> titles;
    } cases[] = {
        {-5400, {"B", "C"}}, // at 19:30 of 18:00-19:00, 19:00-20:00, 20:00-21:00
        {-12600, {}},        // at 21:30
        {0, {"A", "B"}},     // before all
    };
    for (const Case& c : cases) {
        // With -5400, A ended 1800 seconds ago, B runs for another 1800 and C comes next. With
        // -12600 even C ended 1800 seconds ago, so nothing is left. These half hours leave room
        // for the time the python tool takes.
        const int64_t t0 = now + c.shift;
        // Written in the order C, A, B, so the ascending titles in the result come from
        // GetCurrentEvents and not from the file.
        WriteWithPython(dir.file("EPGtemp7.ini"),
                        File(1,
                             {Event("C", t0 + 7200, t0 + 10800), Event("A", t0, t0 + 3600),
                              Event("B", t0 + 3600, t0 + 7200)},
                             t0));
        std::vector<TWOXEvent> events;
        t.GetCurrentEvents(&events, 7);
        std::vector<std::string> titles;
        for (const TWOXEvent& e : events) {
            titles.emplace_back(e.title);
            EXPECT_EQ(e.featureFlags, 0u) << "version 1 has no flags";
            EXPECT_STREQ(e.shortDescription, "l1\nl2\nl3\nl4");
            EXPECT_STREQ(e.description, "l1\nl2\nl3\nl4\nl5");
        }
        EXPECT_EQ(titles, c.titles) << c.shift;
    }
}

TEST(BroadcastEvents, StoredInformationIsFreshForFortyEightHours) {
    testsupport::ScopedTempDir dir;
    const int64_t now = time(nullptr);
    CProgramAssociationTable t;
    t.SetEventFolder(dir.str().c_str());
    struct Case {
        // Age of the file's oldest time, not of its event, which starts now in each case. 47 and
        // 49 hours lie an hour either side of the limit, so seconds lost while the test runs
        // cannot tip a result.
        int64_t age;
        int fresh;
    } cases[] = {{47 * 3600, 1}, {49 * 3600, 0}, {0, 1}};
    for (const Case& c : cases) {
        WriteWithPython(dir.file("EPGtemp3.ini"), File(2, {Event("A", now, now + 60, 0x40)}, now - c.age));
        EXPECT_EQ(t.InformationAlwaysThere(3), c.fresh) << c.age;
    }
    t.ClearInformation(3);
    EXPECT_EQ(t.InformationAlwaysThere(3), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("EPGtemp3.ini")));
}

TEST(BroadcastEvents, ADamagedFileCostsOnlyItself) {
    testsupport::ScopedTempDir dir;
    const int64_t now = time(nullptr);
    CProgramAssociationTable t;
    t.SetEventFolder(dir.str().c_str());
    WriteWithPython(dir.file("EPGtemp1.ini"), File(2, {Event("Bon", now, now + 60)}, now));
    std::string good;
    {
        std::ifstream in(dir.file("EPGtemp1.ini"), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* what;
        // The cuts follow the layout: two bytes of version, four of count, the events, then the
        // oldest time. Nine bytes end three bytes into the first event. The false count is
        // 0x0FFFFFFF, low byte first, or 268435455 events. The version bytes need an explicit
        // length, as their zero would otherwise end the string.
        std::string bytes;
    } cases[] = {
        {"wrong version", std::string("\x03\x00", 2) + good.substr(2)},
        {"string cut", good.substr(0, 9)},
        {"count beyond the bytes", good.substr(0, 2) + std::string("\xff\xff\xff\x0f", 4) + good.substr(6)},
        {"oldest time cut", good.substr(0, good.size() - 2)},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(dir.file("EPGtemp2.ini"), std::ios::binary);
            out << c.bytes;
        }
        // The freshness query rejects the file but leaves it in place; asking for its events is
        // what deletes it. The check for existence therefore has to stand between the two calls.
        EXPECT_EQ(t.InformationAlwaysThere(2), 0) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir.file("EPGtemp2.ini"))) << c.what;
        std::vector<TWOXEvent> events;
        t.GetCurrentEvents(&events, 2);
        EXPECT_TRUE(events.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("EPGtemp2.ini"))) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir.file("EPGtemp1.ini"))) << c.what;
    }
}

TEST(BroadcastEvents, TheGuideGetsTheEventFilesOfTheIndexInTheEventFolder) {
    testsupport::ScopedTempDir dir;
    testsupport::ScopedTempDir elsewhere;
    const int64_t now = time(nullptr);
    CProgramAssociationTable t;
    t.SetEventFolder(dir.str().c_str());
    WriteWithPython(dir.file("EPGtemp21.ini"),
                    File(2, {Event("Later", now + 600, now + 900), Event("First", now, now + 600)}, now));
    WriteWithPython(dir.file("EPGtemp22.ini"), File(2, {Event("Gone", now, now + 600)}, now));
    WriteWithPython(dir.file("notes.ini"), File(2, {Event("Not a guide file", now, now + 600)}, now));
    WriteWithPython(elsewhere.file("EPGtemp23.ini"), File(2, {Event("Outside", now, now + 600)}, now));
    std::filesystem::remove(dir.file("EPGtemp22.ini"));
    const std::string index = static_cast<const char*>(t.IndexFilePath());
    // Just the first of the five entries may yield events: the second file is gone, the third is
    // not named like an event file, the fourth lies outside the event folder and the last is
    // empty.
    const std::string entries[] = {dir.file("EPGtemp21.ini"), dir.file("EPGtemp22.ini"),
                                   dir.file("notes.ini"), elsewhere.file("EPGtemp23.ini"), ""};
    WritePrivateProfileStringA("Base", "NumOfEntrys", std::to_string(std::size(entries)).c_str(),
                               index.c_str());
    for (size_t i = 0; i < std::size(entries); ++i)
        WritePrivateProfileStringA("Base", ("Entry" + std::to_string(i)).c_str(), entries[i].c_str(),
                                   index.c_str());

    Sink all;
    t.GetEvents(&all, -1);
    // An ASSERT, because the lines below index the vector. The events come sorted by start,
    // although the file has "Later" first.
    ASSERT_EQ(all.events.size(), 2u);
    // The JSON given to the tool has no service number, so 21 has to come from the name
    // EPGtemp21.ini.
    EXPECT_EQ(all.events[0].first, 21);
    EXPECT_STREQ(all.events[0].second.title, "First");
    EXPECT_STREQ(all.events[1].second.title, "Later");
    Sink one;
    t.GetEvents(&one, 22);
    EXPECT_TRUE(one.events.empty());
    t.GetEvents(nullptr, -1);
}
