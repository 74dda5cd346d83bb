// The guide data object: broadcast days from 05:00, overlaps between provider and broadcast
// programmes, the day files beside the python reader and writer of their table
// (tests/television/guide_day_file.py), damaged files, the channel list, the search and the
// provider's callback.
#include "television/GuideData.h"

#include "television/ChannelStore.h"

#include "TestSupport.h"

#include "win32/wallclock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// TELEVISION_TESTS is a string literal set outside this file. The resulting path goes into shell
// commands without quotes, after the python interpreter and before a verb, "read" or "write".
const std::string kDayFileTool = std::string(TELEVISION_TESTS) + "/guide_day_file.py";

// Wraps an argument in single quotes, so the shell leaves the double quotes, braces and spaces of
// the JSON alone. Nothing is escaped, so the text must not hold a single quote itself.
std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// Turns a calendar date, with months counted from 1, into Unix seconds. mktime reads the date in
// the process's current time zone, so the answer is Paris time only while a ParisClock is alive.
int64_t Local(int y, int mo, int d, int h, int mi = 0) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // -1 lets mktime work out whether summer time applies. A fixed 0 would put every date after 31
    // March 2024 one hour off.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// Paris time and a wall clock the test sets at a Paris date and hour, for the life of the object.
class ParisClock {
public:
    // The order matters: the zone must be set and tzset called before Local runs, or the wall
    // clock would be set to that hour in another zone.
    ParisClock(int y, int mo, int d, int h) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // after setenv. hadOld_ tells a TZ that was unset from one that was set to an empty text.
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        win32::SetManualTickCount(true, 0);
        win32::SetManualWallClockUnix(Local(y, mo, d, h));
    }
    // Puts the tick count and the zone back, so later tests in the same process see the
    // environment they started with. Tests declare the clock before the guide, so the guide is
    // destroyed while Paris time still holds.
    ~ParisClock() {
        win32::SetManualTickCount(false);
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        // Changing TZ alone is not enough for the C library's zone data; tzset makes it read the
        // variable again.
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

// Answers a raw pointer that the caller owns until AddEvent accepts it. After a refusal the caller
// still has to free it, as File does.
EventListEntry* MakeEntry(int64_t start, int64_t end, const char* title, uint32_t flags = 0) {
    auto* entry = new EventListEntry;
    entry->event = std::make_unique<TWOXEvent>();
    entry->event->start = CTime(start);
    entry->event->end = CTime(end);
    entry->event->title = title;
    entry->event->featureFlags = flags;
    return entry;
}

// Adds and answers the day key the event went to, -1 when refused.
int File(CWOXEPG& guide, int64_t start, int64_t end, const char* title, uint32_t flags = 0,
         int id = 0x1000001) {
    EventListEntry* entry = MakeEntry(start, end, title, flags);
    if (!guide.AddEvent("Canal", id, entry, -1)) {
        delete entry;
        return -1;
    }
    // Looks for the entry by its address rather than its title, so an older programme with the
    // same name cannot be mistaken for it. An answer of -2 means AddEvent accepted the entry but
    // no day holds it, which keeps that case apart from a refusal.
    for (int key = 0; key < kGuideDays; ++key)
        if (EPGChannelEntry* channel = guide.FindChannel(key, id))
            for (auto& e : channel->events)
                if (e.get() == entry)
                    return key;
    return -2;
}

// Lists the titles in the order the channel stores them. A missing day, a missing channel and a
// channel without programmes all give an empty list, so an empty answer does not tell which it
// was.
std::vector<std::string> Titles(CWOXEPG& guide, int key, int id = 0x1000001) {
    std::vector<std::string> out;
    if (EPGChannelEntry* channel = guide.FindChannel(key, id))
        for (auto& e : channel->events)
            out.emplace_back(static_cast<const char*>(e->event->title));
    return out;
}

// Waits for the load thread to end by itself.
void WaitForLoad(CWOXEPG& guide) {
    // There is no time limit here: a load that never ended would hang the test. StopLoadThread is
    // called only once loading has finished, so it cannot cut the load short and hide files from
    // the checks that follow.
    while (guide.IsLoading())
        Sleep(5);
    guide.StopLoadThread();
}

} // namespace

// Broadcast days begin at 05:00 local time; before 05:00 the current day is yesterday's; days are
// counted in calendar dates across the change to summer time.
TEST(GuideData, EventsGoToTheBroadcastDayTheyTouchFirst) {
    // A month, day, hour and minute in 2024.
    struct At {
        int mo, d, h, mi;
    };
    // key is the day counted from the current broadcast day, or -1 for a refusal. With now at 20
    // March 10:00, day 0 starts on 20 March at 05:00 and day 13 ends on 3 April at 05:00. A
    // programme at 04:00 on 3 April therefore gets 13 and one at 05:00 is refused. The 04:30-05:30
    // programme starts before day 0 but runs into it, so it gets 0.
    struct Case {
        const char* what;
        At now, start, end;
        int key;
    } cases[] = {
        {"04:30-05:30 today", {3, 20, 10, 0}, {3, 20, 4, 30}, {3, 20, 5, 30}, 0},
        {"ended 04:59 today", {3, 20, 10, 0}, {3, 20, 4, 0}, {3, 20, 4, 59}, -1},
        {"ends as the day begins", {3, 20, 10, 0}, {3, 20, 4, 0}, {3, 20, 5, 0}, -1},
        {"evening", {3, 20, 10, 0}, {3, 20, 20, 15}, {3, 20, 21, 45}, 0},
        {"after midnight, same day", {3, 20, 10, 0}, {3, 21, 1, 0}, {3, 21, 2, 0}, 0},
        {"13 days 23 hours on", {3, 20, 10, 0}, {4, 3, 4, 0}, {4, 3, 4, 30}, 13},
        {"14 days on", {3, 20, 10, 0}, {4, 3, 5, 0}, {4, 3, 6, 0}, -1},
        // At 03:00 the day that began yesterday at 05:00 is still day 0.
        {"03:00, 03:30 programme", {3, 20, 3, 0}, {3, 20, 3, 30}, {3, 20, 4, 0}, 0},
        {"03:00, this evening", {3, 20, 3, 0}, {3, 20, 20, 0}, {3, 20, 21, 0}, 1},
        // Summer time begins on 31 March 2024: its day still runs from 05:00 to 05:00.
        {"31 March 04:30", {3, 30, 12, 0}, {3, 31, 4, 30}, {3, 31, 4, 50}, 0},
        {"31 March 05:00", {3, 30, 12, 0}, {3, 31, 5, 0}, {3, 31, 6, 0}, 1},
        {"27 October 04:59 (winter time)", {10, 26, 12, 0}, {10, 27, 4, 30}, {10, 27, 4, 59}, 0},
        {"27 October 05:00", {10, 26, 12, 0}, {10, 27, 5, 0}, {10, 27, 6, 0}, 1},
        {"end before start", {3, 20, 10, 0}, {3, 20, 21, 0}, {3, 20, 20, 0}, -1},
    };
    for (const Case& c : cases) {
        // Each case has its own clock and a fresh guide, since the keys are relative to the
        // current time and an earlier case's programme could overlap the next.
        ParisClock clock(2024, c.now.mo, c.now.d, c.now.h);
        // The first argument is the channel store, here absent; the second is the folder of the
        // day files; the third is the channel list, which here points to no file.
        CWOXEPG guide(nullptr, testsupport::SandboxDir().string().c_str(), "/nonexistent");
        EXPECT_EQ(File(guide, Local(2024, c.start.mo, c.start.d, c.start.h, c.start.mi),
                       Local(2024, c.end.mo, c.end.d, c.end.h, c.end.mi), c.what),
                  c.key)
            << c.what;
    }
    ParisClock clock(2024, 3, 30, 12);
    EXPECT_EQ(BroadcastDayFileStem(win32::WallClockUnix(), 1), "20240331");
    // Day 0 runs from 30 March 05:00 to 31 March 05:00 and contains the jump from 02:00 to 03:00,
    // so it lasts 23 hours, or 82800 seconds.
    EXPECT_EQ(BroadcastDayStart(win32::WallClockUnix(), 1) - BroadcastDayStart(win32::WallClockUnix(), 0),
              86400 - 3600); // the short day
    // Day 1 starts after the jump and has its full 24 hours again.
    EXPECT_EQ(BroadcastDayStart(win32::WallClockUnix(), 2) - BroadcastDayStart(win32::WallClockUnix(), 1),
              86400);
}

TEST(GuideData, RefusesWhatHasNoChannelOrName) {
    ParisClock clock(2024, 3, 20, 10);
    CWOXEPG guide(nullptr, testsupport::SandboxDir().string().c_str(), "/nonexistent");
    // One entry serves all the refused calls: a refusal leaves it with the caller, and the
    // unique_ptr frees it at the end. If a call accepted it by mistake, it would have two owners.
    std::unique_ptr<EventListEntry> entry(MakeEntry(Local(2024, 3, 20, 20), Local(2024, 3, 20, 21), "x"));
    EXPECT_EQ(guide.AddEvent("Canal", 0, entry.get(), -1), 0);
    EXPECT_EQ(guide.AddEvent("", 5, entry.get(), -1), 0);
    EXPECT_EQ(guide.AddEvent(nullptr, 5, entry.get(), -1), 0);
    // An entry whose event pointer is still null, to show that a valid channel name and id do not
    // make up for a missing programme.
    EventListEntry empty;
    EXPECT_EQ(guide.AddEvent("Canal", 5, &empty, -1), 0);
    // A refusal must leave no trace, not even an empty day.
    EXPECT_EQ(guide.DayCount(), 0);
}

// An overlap is any shared time: a provider programme replaces what it overlaps; a broadcast
// programme replaces broadcast ones and gives way to the provider's.
TEST(GuideData, OverlapsFollowWhoseProgrammeItIs) {
    // There is no flag for broadcast programmes; they are the ones without kEventFromProvider.
    const uint32_t P = kEventFromProvider, B = 0;
    // Times are half-open: a programme ending at 21:00 and one starting at 21:00 share no time, so
    // both stay. A replaced programme goes as a whole: a provider programme from 21:00 to 22:00
    // removes a broadcast one from 20:00 to 23:00, without leaving its first or last hour. Where
    // both stay, they are listed by start time and not by arrival, hence "new" before "old" in the
    // "start meets end" case.
    struct Case {
        const char* what;
        uint32_t oldFlags;
        int oldFrom, oldTo; // minutes after 20:00
        uint32_t newFlags;
        int newFrom, newTo;
        std::vector<std::string> titles;
    } cases[] = {
        {"provider over broadcast", B, 0, 60, P, 30, 90, {"new"}},
        {"broadcast over provider", P, 0, 60, B, 30, 90, {"old"}},
        {"broadcast over broadcast", B, 0, 60, B, 30, 90, {"new"}},
        {"provider inside a longer one", B, 0, 180, P, 60, 120, {"new"}},
        {"broadcast inside a longer provider one", P, 0, 180, B, 60, 120, {"old"}},
        {"end meets start", P, 0, 60, P, 60, 120, {"old", "new"}},
        {"start meets end", B, 60, 120, B, 0, 60, {"new", "old"}},
        {"the same programme again", P, 0, 60, P, 0, 60, {"new"}},
    };
    for (const Case& c : cases) {
        ParisClock clock(2024, 3, 20, 10);
        CWOXEPG guide(nullptr, testsupport::SandboxDir().string().c_str(), "/nonexistent");
        const int64_t base = Local(2024, 3, 20, 20);
        // The first programme meets an empty guide, so it must be accepted whoever it comes from.
        ASSERT_EQ(File(guide, base + c.oldFrom * 60, base + c.oldTo * 60, "old", c.oldFlags), 0) << c.what;
        // The answer is not checked, because in the cases where the provider's programme wins the
        // new one does not get in. The titles compared next show the outcome either way.
        File(guide, base + c.newFrom * 60, base + c.newTo * 60, "new", c.newFlags);
        EXPECT_EQ(Titles(guide, 0), c.titles) << c.what;
    }
}

TEST(GuideData, ChannelsKeepTheirOrderAndRows) {
    ParisClock clock(2024, 3, 20, 10);
    CWOXEPG guide(nullptr, testsupport::SandboxDir().string().c_str(), "/nonexistent");
    const int64_t t = Local(2024, 3, 20, 20);
    // Channels are added out of order on purpose. Their order values 5, 1, -1 and 3 must come out
    // as A (1), B (3), C (5), with X last because -1 means no given place.
    for (auto [name, id, order] : {std::tuple{"C", 3, 5}, {"A", 1, 1}, {"X", 9, -1}, {"B", 2, 3}}) {
        // The programmes share the same ten minutes and none removes another, because overlaps
        // count only within one channel.
        EventListEntry* e = MakeEntry(t, t + 600, name);
        ASSERT_EQ(guide.AddEvent(name, id, e, order), 1);
    }
    std::string order;
    for (auto& c : guide.FindDay(0)->channels)
        order += c->name;
    EXPECT_EQ(order, "ABCX");
    // The rows follow the channel order: A is row 0, B row 1, C row 2 and X row 3. That is why
    // channel id 3, which is C, is expected at row 2.
    guide.RebuildRowMap();
    EXPECT_EQ(guide.ChannelCount(), 4);
    EXPECT_EQ(guide.RowOfChannel(3), 2);
    // This lookup changes the map: asking for an unknown id gives it a row of its own. The next
    // check depends on that, so the two must stay in this order.
    EXPECT_EQ(guide.RowOfChannel(77), 4); // a new id takes the next row
    EXPECT_EQ(guide.ChannelAtRow(4), 77);
    // A row past the end answers 0, which AddEvent refuses as a channel id, so it cannot be
    // confused with a real channel.
    EXPECT_EQ(guide.ChannelAtRow(5), 0);
    EXPECT_EQ(guide.FindChannelAtRow(0, 1)->channelId, 2);
}

// What the program saves, the python reader reads as the table says; what python writes from the
// table, the program loads back into the same days.
TEST(GuideData, DayFilesRoundTripBesideThePythonReader) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2024, 3, 30, 12);
    const int64_t t = Local(2024, 3, 30, 20, 15);
    {
        // The guide lives in its own block, so it is gone before the files are read back and the
        // later checks can rely only on what reached the disk.
        CWOXEPG guide(nullptr, dir.str().c_str(), "/nonexistent");
        EventListEntry* e = MakeEntry(t, t + 5400, "Le Journal", kEventFromProvider | kEventWide);
        e->event->subtitle = "édition du soir";
        e->event->moreTexts[kGuideActors] = "Anne, Bob";
        e->event->numbers[kGuideAgeRating] = 12;
        e->event->numbers[kGuideEpisode] = 7;
        e->event->numbers[kGuideRating] = 3;
        std::snprintf(e->event->picturePath, sizeof e->event->picturePath, "%sPictures/a.jpg",
                      dir.file("").c_str());
        ASSERT_EQ(guide.AddEvent("France 2", 0x1000002, e, -1), 1);
        // This programme is on the evening of 31 March, day 1 seen from 30 March noon, so saving
        // has to produce a second file named after that date.
        ASSERT_EQ(guide.AddEvent("Arte", 0x1000007,
                                 MakeEntry(Local(2024, 3, 31, 21), Local(2024, 3, 31, 22), "Doc"), -1),
                  1);
        EXPECT_EQ(guide.SaveDays(), 1);
    }
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kDayFileTool + " read " +
                                          Q(dir.file("20240330.epg")),
                                      &out),
              0);
    // The tool prints its keys sorted and writes "é" as an escape, so the text can be compared
    // character by character. The flags value 2304 is 0x900, the provider and wide flags together,
    // and the id 16777218 is 0x1000002.
    const std::string expected = "[{\"events\": [{\"age\": 12, \"end\": " + std::to_string(t + 5400) +
                                 ", \"episode\": 7, \"flags\": 2304, \"picture\": \"" + dir.file("") +
                                 "Pictures/a.jpg\", \"rating\": 3, \"start\": " + std::to_string(t) +
                                 ", \"texts\": {\"actc\": \"Anne, Bob\", \"subc\": \"\\u00e9dition du "
                                 "soir\", \"titc\": \"Le Journal\"}}], "
                                 "\"id\": 16777218, \"name\": \"France 2\"}]\n";
    EXPECT_EQ(out, expected);
    ASSERT_TRUE(std::filesystem::exists(dir.file("20240331.epg")));

    // Python writes a day from the table; the program reads it as day 2.
    const std::string day = "[{\"id\": 16777219, \"name\": \"TF1\", \"events\": [{\"start\": " +
                            std::to_string(Local(2024, 4, 1, 20)) +
                            ", \"end\": " + std::to_string(Local(2024, 4, 1, 21)) +
                            ", \"flags\": 1024, \"texts\": {\"titc\": \"Film\", \"colc\": \"Long\"}}]}]";
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kDayFileTool + " write " +
                                      Q(dir.file("20240401.epg")) + " " + Q(day)),
              0);
    CWOXEPG guide(nullptr, dir.str().c_str(), "/nonexistent");
    // Loads on the calling thread, without Init, so there is nothing to wait for before the
    // checks.
    EXPECT_EQ(guide.LoadDayFiles(), 1);
    EXPECT_EQ(Titles(guide, 0, 0x1000002), std::vector<std::string>{"Le Journal"});
    EXPECT_EQ(Titles(guide, 1, 0x1000007), std::vector<std::string>{"Doc"});
    // An ASSERT rather than an EXPECT, because the lines after it reach into events[0] and would
    // crash on an empty result.
    ASSERT_EQ(Titles(guide, 2, 0x1000003), std::vector<std::string>{"Film"});
    const TWOXEvent& film = *guide.FindChannel(2, 0x1000003)->events[0]->event;
    EXPECT_EQ(film.description, "Long");
    EXPECT_EQ(film.featureFlags, kEventRecommended);
    const TWOXEvent& news = *guide.FindChannel(0, 0x1000002)->events[0]->event;
    EXPECT_EQ(news.subtitle, "édition du soir");
    EXPECT_EQ(news.numbers[kGuideEpisode], 7u);
    // This guide object never ran an update, so the answer has to come from the day files it
    // loaded.
    EXPECT_TRUE(guide.HasProviderData());
}

// A damaged or foreign file is skipped and the others still load; past days go with their own
// pictures only.
TEST(GuideData, DamagedDayFilesAreSkippedAndPastDaysPurged) {
    testsupport::ScopedTempDir dir;
    // At 06:00 the broadcast day of 20 March has already begun, which makes 19 March a past day.
    // An hour or more earlier, it would still be day 0 and its file would be kept.
    ParisClock clock(2024, 3, 20, 6);
    auto day = [](int d, const char* title) {
        return "[{\"id\": 16777219, \"name\": \"TF1\", \"events\": [{\"start\": " +
               std::to_string(Local(2024, 3, d, 20)) + ", \"end\": " + std::to_string(Local(2024, 3, d, 21)) +
               ", \"texts\": {\"titc\": \"" + title + "\"}}]}]";
    };
    // brk names the damage the tool should do and is passed without quotes, so an empty one adds
    // no argument. An ASSERT that fails in here leaves only the lambda; the test itself carries
    // on.
    auto write = [&](const std::string& name, const std::string& json, const char* brk = "") {
        ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kDayFileTool + " write " +
                                          Q(dir.file(name)) + " " + Q(json) + " " + brk),
                  0);
    };
    write("20240320.epg", day(20, "good"));
    write("20240321.epg", day(21, "wrong size"), "size");
    write("20240322.epg", day(22, "no header"), "nochac");
    write("20240323.epg", day(23, "cut"), "cut");
    write("20240324.epg", day(24, "after the bad ones"));
    // The content is a valid day, so only the file name can keep it from being loaded. It must
    // also survive the purge, since its name gives no date to judge it by.
    write("abcd0324.epg", day(24, "not a date"));
    // Yesterday's file names one picture of the guide's folder and one elsewhere.
    std::filesystem::create_directories(dir.path() / "Pictures");
    testsupport::WriteFileText(dir.path() / "Pictures" / "old.jpg", "x");
    testsupport::WriteFileText(dir.path() / "elsewhere.jpg", "x");
    // The second picture's path begins with the pictures folder but leads out of it again through
    // "..". Comparing only the beginning of the path would delete elsewhere.jpg, so the test shows
    // that the real place of the file counts.
    const std::string past = "[{\"id\": 16777219, \"name\": \"TF1\", \"events\": [{\"start\": " +
                             std::to_string(Local(2024, 3, 19, 20)) +
                             ", \"end\": " + std::to_string(Local(2024, 3, 19, 21)) + ", \"picture\": \"" +
                             dir.file("Pictures/old.jpg") +
                             "\"}, {\"start\": " + std::to_string(Local(2024, 3, 19, 22)) +
                             ", \"end\": " + std::to_string(Local(2024, 3, 19, 23)) + ", \"picture\": \"" +
                             dir.file("Pictures/../elsewhere.jpg") + "\"}]}]";
    write("20240319.epg", past);

    CWOXEPG guide(nullptr, dir.str().c_str(), "/nonexistent");
    guide.Init();
    // The checks on titles and files have to wait for this, because Init leaves loading to a
    // thread.
    WaitForLoad(guide);
    EXPECT_EQ(Titles(guide, 0, 0x1000003), std::vector<std::string>{"good"});
    EXPECT_TRUE(Titles(guide, 1, 0x1000003).empty());
    EXPECT_TRUE(Titles(guide, 2, 0x1000003).empty());
    EXPECT_TRUE(Titles(guide, 3, 0x1000003).empty());
    EXPECT_EQ(Titles(guide, 4, 0x1000003), std::vector<std::string>{"after the bad ones"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("20240319.epg")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Pictures" / "old.jpg"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("elsewhere.jpg")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("abcd0324.epg")));
    // A damaged file of a current day is skipped but stays on disk.
    EXPECT_TRUE(std::filesystem::exists(dir.file("20240321.epg")));
}

TEST(GuideData, ChannelListNamesGuideOnlyChannels) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "channelidentify.ini",
                               "[base]\nNumOfEntrys=4\n[Channel1]\ndvbname=Das Erste\ngistname=ARD\n"
                               "[Channel2]\n[Channel3]\nanalogname=Kanal 3\n[Channel4]\ngistname=arte\n");
    ParisClock clock(2024, 3, 20, 10);
    CWOXEPG guide(nullptr, dir.str().c_str(), dir.file("channelidentify.ini").c_str());
    guide.LoadChannelIdentities();
    // The list announces four channels, but Channel2 has no names and is left out. The others keep
    // the number of their section: arte is still number 4 below, although it is the third
    // identity.
    ASSERT_EQ(guide.ChannelIdentities().size(), 3u);
    int number = -1;
    // The id is 0xFD000000 plus the section number. Names match in any letter case, and the checks
    // below reach a channel by its dvbname and analogname as well as its gistname. The cast is
    // there because the id is a signed int and this value has its top bit set.
    EXPECT_EQ(guide.ResolveChannelName("ard", &number), static_cast<int>(0xFD000001));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(guide.ResolveChannelName("DAS ERSTE", nullptr), static_cast<int>(0xFD000001));
    EXPECT_EQ(guide.ResolveChannelName("Kanal 3", nullptr), static_cast<int>(0xFD000003));
    EXPECT_EQ(guide.ResolveChannelName("ZDF", nullptr), 0);
    EXPECT_EQ(guide.ResolveChannelName("", nullptr), 0);
    char name[256] = {};
    EXPECT_EQ(guide.ProviderNameOfNumber(name, 4), 1);
    EXPECT_STREQ(name, "arte");
    // The second argument selects which name is wanted: -6 gives the dvbname and -4 the
    // analogname. A value such as -9, which matches no kind, answers 0.
    EXPECT_EQ(guide.NameOfNumber(name, -6, 1), 1);
    EXPECT_STREQ(name, "Das Erste");
    EXPECT_EQ(guide.NameOfNumber(name, -4, 3), 1);
    EXPECT_STREQ(name, "Kanal 3");
    EXPECT_EQ(guide.NameOfNumber(name, -9, 3), 0);
    // Sections are counted from 1, so number 0 names no channel.
    EXPECT_EQ(guide.ProviderNameOfNumber(name, 0), 0);
}

TEST(GuideData, SearchFindsTheFieldsTheOptionsAsk) {
    ParisClock clock(2024, 3, 20, 10);
    CWOXEPG guide(nullptr, testsupport::SandboxDir().string().c_str(), "/nonexistent");
    const int64_t t = Local(2024, 3, 20, 20);
    // field is an index for GuideEventText, where an entry of moreTexts is reached as 4 plus its
    // own index. Each programme lasts 3000 seconds from the full hour, which leaves a gap of ten
    // minutes before the next.
    struct Programme {
        const char* title;
        int field; // a text index, -1 for none
        const char* text;
        uint32_t flags;
        int hour;
    } programmes[] = {
        {"Météo", -1, "", 0, 20},
        {"Film", 4 + kGuideActors, "Jean Gabin", kEventRecommended, 21},
        {"Sport", 4 + kGuideCategory, "gabin", 0, 22}, // category is not searched
        {"Doc", 2, "Les ÉTÉS de Gabin", 0, 23},
    };
    for (const Programme& p : programmes) {
        EventListEntry* e =
            MakeEntry(t + (p.hour - 20) * 3600, t + (p.hour - 20) * 3600 + 3000, p.title, p.flags);
        if (p.field >= 0)
            GuideEventText(*e->event, p.field) = p.text;
        ASSERT_EQ(guide.AddEvent("Canal", 1, e, -1), 1);
    }
    // Letter case is ignored for accented letters too, so "étés" finds "ÉTÉS", and an empty text
    // finds nothing. Ranges are half-open: from 21:49:59, the last second of Film, to 23:00, the
    // start of Doc, gives Film and Sport. From 20:50 to 21:00 lies exactly in the gap and gives
    // nothing.
    struct Query {
        int options;
        const char* text;
        int64_t from, to;
        std::string hits;
    } queries[] = {
        {kSearchText, "GABIN", 0, 0, "Film Doc "},
        {kSearchText, "météo", 0, 0, "Météo "},
        {kSearchText, "étés", 0, 0, "Doc "},
        {kSearchText, "", 0, 0, ""},
        {kSearchText | kSearchRecommended, "gabin", 0, 0, "Film "},
        {kSearchRange, nullptr, t + 3600 + 2999, t + 3 * 3600, "Film Sport "},
        {kSearchRange, nullptr, t + 3000, t + 3600, ""},
    };
    for (const Query& q : queries) {
        std::string hits;
        guide.Search(q.options, q.text, q.from, q.to, [&](EventListEntry* e, int id) {
            EXPECT_EQ(id, 1);
            // The hit mark must already be on the entry when the callback sees it.
            EXPECT_TRUE(e->flags & kEntryHit);
            hits += std::string(static_cast<const char*>(e->event->title)) + " ";
        });
        // Range queries pass a null text, which must not be streamed into the message.
        EXPECT_EQ(hits, q.hits) << q.options << " " << (q.text ? q.text : "");
    }
}

// The provider's callback: flag bytes become bits, null texts empty, the picture keeps only its
// own name in the pictures folder, a channel the list does not name is refused.
TEST(GuideData, ProviderCallbackStoresWhatTheChannelListNames) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "channelidentify.ini",
                               "[base]\nNumOfEntrys=1\n[Channel1]\ngistname=ARTE\n");
    testsupport::WriteFileText(dir.path() / "source.png", "png");
    ParisClock clock(2024, 3, 20, 10);
    CWOXEPG guide(nullptr, dir.str().c_str(), dir.file("channelidentify.ini").c_str());
    guide.Init();
    WaitForLoad(guide);
    const int64_t t = Local(2024, 3, 20, 20, 15);
    const std::string picture = dir.file("source.png");
    // The callback receives no guide as an argument, yet the programme is expected in the one set
    // up above. "arte" finds the list's "ARTE" because names ignore letter case.
    EXPECT_EQ(ProviderEventCallback("arte", nullptr, "long", nullptr, "Titre", nullptr, "Film", "Drame",
                                    nullptr, t, t + 5400, 12, 3, 4, "FR", "1999", nullptr, nullptr, "Réal",
                                    nullptr, picture.c_str(), 0x00000100u, 0x01000000u, 0xFF000101u),
              1);
    // The same call for a name the list lacks answers -7, and the size check below confirms that
    // it added nothing to the channel.
    EXPECT_EQ(ProviderEventCallback("Unknown", nullptr, nullptr, nullptr, "x", nullptr, nullptr, nullptr,
                                    nullptr, t, t + 60, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 0, 0, 0),
              -7);
    EPGChannelEntry* channel = guide.FindChannel(0, static_cast<int>(0xFD000001));
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel->events.size(), 1u);
    const TWOXEvent& e = *channel->events[0]->event;
    // The bytes of the three flag words are counted from the lowest, four to a word. Byte 1 of the
    // first word gives bit 1 (0x2), byte 3 of the second gives bit 7 (0x80), and bytes 0 and 1 of
    // the third give bits 8 and 9 (0x100 and 0x200). The provider flag is expected on top of
    // these.
    EXPECT_EQ(e.featureFlags, 0x2u | 0x80u | 0x100u | 0x200u | kEventFromProvider);
    EXPECT_EQ(e.title, "Titre");
    EXPECT_EQ(e.subtitle, "");
    EXPECT_EQ(e.moreTexts[kGuideGenre], "Drame");
    EXPECT_EQ(e.moreTexts[kGuideDirector], "Réal");
    EXPECT_EQ(e.numbers[kGuideAgeRating], 12u);
    EXPECT_EQ(std::string(e.picturePath), dir.file("Pictures/source.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Pictures/source.png")));
    EXPECT_TRUE(guide.HasProviderData());
    EXPECT_EQ(ProviderProgressCallback(42), 1);
    EXPECT_EQ(guide.Progress(), 42);
}

// The provider module over an XMLTV folder: after an update the day files hold what python's
// xml.etree files into each broadcast day (tests/television/xmltv_guide.py); a file libxml2
// refuses and a missing folder end the update with nothing written.
TEST(GuideProvider, UpdateFilesTheXmltvProgrammesIntoDayFiles) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2024, 3, 25, 9);
    // The tool runs in its own process and cannot see the manual clock, so the test's time is
    // handed to it on each command line that depends on it.
    const std::string now = std::to_string(win32::WallClockUnix());
    const std::string tool =
        testsupport::SystemPython() + " " + std::string(TELEVISION_TESTS) + "/xmltv_guide.py";
    ASSERT_EQ(testsupport::RunCommand("TZ=Europe/Paris " + tool + " make " + Q(dir.str()) + " " + now), 0);
    // The fixtures are XMLTV as its own validator reads it, where xmltv-util is installed.
    if (testsupport::HaveTool("tv_validate_file")) {
        std::string out;
        EXPECT_EQ(
            testsupport::RunCommand("XMLTV_SUPPLEMENT=/usr/share/xmltv tv_validate_file " +
                                        Q(dir.str() + "/xmltv/guide.xml") + " 2>&1",
                                    &out),
            0)
            << out;
    }
    // The slash at the end is needed because file names are appended directly to this text.
    const std::string guideFolder = dir.str() + "/guide/";
    const char* oldComponents = std::getenv("MOVANTO_COMPONENT_DIR");
    // Copied before the setenv below, which may invalidate the pointer. Afterwards oldComponents
    // serves only to tell whether the variable was set at all.
    const std::string components = oldComponents ? oldComponents : "";
    setenv("MOVANTO_COMPONENT_DIR", EPG_COMPONENT_DIR, 1);
    // The sources share one guide folder, so the failing ones must come first: a day file left by
    // the fixtures would make "nothing written" impossible to check. The fixtures come last and
    // leave the files that the rest of the test reads.
    struct Source {
        const char* what;
        std::string folder;
        bool written;
    } sources[] = {
        {"no such folder", dir.str() + "/missing", false},
        {"a file libxml2 refuses", dir.str() + "/broken", false},
        {"the fixtures", dir.str() + "/xmltv", true},
    };
    std::filesystem::create_directories(dir.path() / "broken");
    // The programme element is never closed, so this is not well-formed XML.
    testsupport::WriteFileText(dir.path() / "broken" / "guide.xml", "<tv><programme start=\"2024\"></tv>");
    for (const Source& s : sources) {
        setenv("MOVANTO_EPG_XMLTV", s.folder.c_str(), 1);
        CWOXEPG guide(nullptr, guideFolder.c_str(), dir.file("channelidentify.ini").c_str());
        guide.Init();
        WaitForLoad(guide);
        // Starting succeeds even for a folder that does not exist; the failure shows only in the
        // missing day file once the update has ended.
        ASSERT_EQ(guide.StartProviderUpdate(), 1) << s.what;
        EXPECT_TRUE(guide.IsBusy());
        guide.WaitForProviderUpdate();
        EXPECT_FALSE(guide.IsBusy());
        EXPECT_EQ(std::filesystem::exists(guideFolder + "20240325.epg"), s.written) << s.what;
    }
    unsetenv("MOVANTO_EPG_XMLTV");
    if (oldComponents)
        setenv("MOVANTO_COMPONENT_DIR", components.c_str(), 1);
    else
        unsetenv("MOVANTO_COMPONENT_DIR");
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("TZ=Europe/Paris " + tool + " check " +
                                          Q(dir.str() + "/xmltv/guide.xml") + " " + Q(dir.str() + "/guide") +
                                          " " + now + " 2>&1",
                                      &out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(guideFolder + "Pictures/affiche.png"));
    // Day 0 is 25 March, so the fourteenth and last day is 7 April, and 8 April would be key 14.
    EXPECT_FALSE(std::filesystem::exists(guideFolder + "20240408.epg")); // beyond the fourteen days

    // The day files load back into the same guide.
    CWOXEPG again(nullptr, guideFolder.c_str(), dir.file("channelidentify.ini").c_str());
    again.Init();
    WaitForLoad(again);
    EXPECT_EQ(again.DayCount(), kGuideDays);
    EXPECT_EQ(again.ChannelCount(), 12);
    // The search finds what python's search of the same programmes finds, in the same order.
    for (const char* text : {"AGNÈS", "épisode 3", "jean g", "ÉMISSION 5-12-4"}) {
        std::string hits, want;
        again.Search(kSearchText, text, 0, 0, [&](EventListEntry* e, int) {
            hits += std::string(static_cast<const char*>(e->event->title)) + "\n";
        });
        ASSERT_EQ(testsupport::RunCommand("TZ=Europe/Paris " + tool + " search " +
                                              Q(dir.str() + "/xmltv/guide.xml") + " " + now + " " + Q(text),
                                          &want),
                  0);
        EXPECT_EQ(hits, want) << text;
        // Two empty lists would also be equal, so a search that finds nothing on both sides must
        // not pass unnoticed. Only "épisode 3" is allowed to have no hits.
        EXPECT_TRUE(std::string(text) == "épisode 3" || !hits.empty()) << text;
    }
    std::string recommended;
    // With both options set, a programme must contain the text and be recommended as well.
    again.Search(kSearchText | kSearchRecommended, "agnès", 0, 0, [&](EventListEntry* e, int) {
        recommended += std::string(static_cast<const char*>(e->event->title)) + "|";
    });
    // rfind with position 0 tests only whether the text begins this way, so further hits may
    // follow the first two.
    EXPECT_EQ(recommended.rfind("Émission 0-1-1|Émission 0-2-1|", 0), 0u) << recommended;
}

// The broadcast's events join the guide under the channel of their service; the provider's
// programmes win where both tell of the same time.
TEST(GuideData, BroadcastEventsJoinUnderTheirChannel) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2024, 3, 20, 10);
    // Declared before the guide, which keeps a pointer to it, so the store is destroyed after the
    // guide.
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    auto* arte = new CHANNEL_LIST_ENTRY;
    arte->kind = kEntryChannel;
    arte->number = 5;
    std::snprintf(arte->name, sizeof arte->name, "Arte");
    // From here on the pointer that AddEntry answers is used, not the one passed in, since the
    // service key and the lookup below must refer to the entry the store knows.
    arte = store.AddEntry(arte, nullptr, 0);
    const int id = static_cast<int>(store.GetServiceKey(arte));
    // An id of 0 would make AddEvent refuse every programme, and the later checks would fail for a
    // reason hard to see.
    ASSERT_NE(id, 0);
    CWOXEPG guide(&store, dir.str().c_str(), "/nonexistent");
    IBroadcastEventSink* sink = guide.BroadcastSink();
    auto event = [](int h, int m, int h2, int m2, const char* title) {
        auto* e = new TWOXEvent;
        e->start = CTime(Local(2024, 3, 20, h, m));
        e->end = CTime(Local(2024, 3, 20, h2, m2));
        e->title = title;
        return e;
    };
    // The event is dropped, not kept for later: "no lookup" does not turn up once the lookup is
    // set, although its service then has a channel.
    sink->AddBroadcastEvent(event(20, 0, 21, 0, "no lookup"), 77); // no channel for the service yet
    EXPECT_EQ(guide.DayCount(), 0);
    // Service 77 leads to the Arte entry and every other number to null, so the event sent for
    // service 78 has no channel to join.
    guide.SetServiceLookup([&](int service) { return service == 77 ? arte : nullptr; });
    sink->AddBroadcastEvent(event(20, 0, 21, 0, "EIT 20:00"), 77);
    sink->AddBroadcastEvent(event(21, 0, 22, 0, "EIT 21:00"), 77);
    sink->AddBroadcastEvent(event(22, 0, 23, 0, "other service"), 78);
    ASSERT_EQ(Titles(guide, 0, id), (std::vector<std::string>{"EIT 20:00", "EIT 21:00"}));
    EXPECT_STREQ(guide.FindChannel(0, id)->name, "Arte");
    // 20:30 to 21:30 overlaps both broadcast programmes, so both are removed.
    File(guide, Local(2024, 3, 20, 20, 30), Local(2024, 3, 20, 21, 30), "provider", kEventFromProvider, id);
    // 21:15 to 21:45 shares fifteen minutes with the provider's programme and is dropped as a
    // whole; the free time after 21:30 is not filled with its second half.
    sink->AddBroadcastEvent(event(21, 15, 21, 45, "EIT again"), 77);
    EXPECT_EQ(Titles(guide, 0, id), std::vector<std::string>{"provider"});
}
