// The timer-recording list: its file as crudini reads it, the repetition steps under Paris time,
// conflicts, the burn gap, dates typed by the user, recording names and damaged list files.
#include "television/TimerList.h"
#include "television/TimerRecordings.h"

#include "television/BroadcastEvent.h"
#include "television/ChannelStore.h"

#include "TestSupport.h"

#include "win32/wallclock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// Seconds since 1970 for a local date and time. The tm structure counts years from 1900 and months
// from 0, so May 2009 goes in as 109 and 4. The result depends on the time zone in force, so a
// ParisClock has to exist first.
int64_t Local(int y, int mo, int d, int h, int mi = 0) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // With -1 mktime works out for itself whether summer time applies; a fixed 0 would put every
    // summer date an hour off.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// The weekday in the text makes a step to the wrong day easy to see in a failure message.
std::string LocalText(const CTime& t) {
    return static_cast<const char*>(t.Format("%Y-%m-%d %H:%M %a"));
}

// Paris time and the test wall clock at a Paris date and time.
class ParisClock {
public:
    // The old zone is copied into a string before setenv, because the pointer from getenv may not
    // survive the change. The zone must be set before Local runs: 12:00 on 3 May 2009 is 10:00 UTC
    // only once Paris time is in force.
    ParisClock(int y, int mo, int d, int h, int mi = 0) {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        // The tick count starts at 0 and moves only when a test advances it, so no result depends
        // on how long the test runs.
        win32::SetManualTickCount(true, 0);
        win32::SetManualWallClockUnix(Local(y, mo, d, h, mi));
    }
    // Puts back the process-wide clock and zone. Two of these must not overlap, since the end of
    // the inner one would switch off the manual clock the outer one still needs.
    ~ParisClock() {
        win32::SetManualTickCount(false);
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    // Tells a TZ that was not set from one that was set to an empty text; the first has to be
    // removed again, not set to "".
    bool hadOld_ = false;
};

// Makes an entry on the heap. AddEntry takes it over; a test that does not add its entry has to
// hold it in a unique_ptr.
struct_ExtendedRecordList* Entry(int64_t start, int64_t end, const char* title, int repeat = kRepeatOnce,
                                 const char* file = "") {
    auto* e = new struct_ExtendedRecordList;
    e->startTime = std::make_unique<CTime>(start);
    e->endTime = std::make_unique<CTime>(end);
    e->title = title;
    e->repeatMode = repeat;
    e->recordFile = file;
    return e;
}

// Asks the crudini tool for one key, so the file is judged by a reader other than the list's own.
// A failed call gives "<missing>", which keeps an absent key apart from one with an empty value.
std::string Crudini(const std::string& file, const char* section, const char* key) {
    std::string out;
    // The single quotes keep a path with spaces in one piece for the shell.
    if (testsupport::RunCommand("crudini --get '" + file + "' " + section + " " + key + " 2>/dev/null",
                                &out) != 0)
        return "<missing>";
    // The tool ends its output with a line break, which would spoil each comparison.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

// After every change the file holds the list, as crudini reads it, in start order.
TEST(TimerList, EveryChangeReachesTheFileCrudiniReads) {
    if (!testsupport::HaveTool("crudini"))
        GTEST_SKIP() << "crudini is not installed";
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    const std::string file = dir.file("WOX_RecEventList.log");
    CTimerRecordList list(file.c_str());
    // A new list writes its file at once, with a count of 0, before any entry is added.
    EXPECT_EQ(Crudini(file, "REC_EVENTS", "EntrySize"), "0");
    // The later entry is added first, so the file can only be in start order if the list sorts.
    struct_ExtendedRecordList* late = Entry(Local(2009, 5, 4, 22), Local(2009, 5, 4, 23), "Late");
    list.AddEntry(late);
    struct_ExtendedRecordList* news = Entry(Local(2009, 5, 3, 20, 15), Local(2009, 5, 3, 21, 45),
                                            "Le Journal", kRepeatDaily, "/tv/News.MPG");
    // The file holds this key in decimal: 0x1000002 is 16777216 + 2 = 16777218. The other entry
    // never gets a key and is written with -1.
    news->channelKey = 0x1000002;
    std::snprintf(news->channelName, sizeof news->channelName, "France 2");
    // Only the video device is set. The audio key must then be missing from the file, not empty,
    // and the pointer must be null after reading back.
    news->videoDevice = std::make_unique<CString>("Caméra");
    news->recordFlags = kRecordTimeShift;
    // The news starts on 3 May and the other entry on 4 May, so the news goes in front, at
    // position 0.
    EXPECT_EQ(list.AddEntry(news), 0);
    struct {
        const char* section;
        const char* key;
        const char* value;
    } keys[] = {
        {"REC_EVENTS", "EntrySize", "2"},
        {"REC_EVENTS0", "SY", "2009"},
        {"REC_EVENTS0", "SM", "5"},
        {"REC_EVENTS0", "SD", "3"},
        {"REC_EVENTS0", "Sh", "20"},
        {"REC_EVENTS0", "Smin", "15"},
        {"REC_EVENTS0", "Eh", "21"},
        {"REC_EVENTS0", "Emin", "45"},
        {"REC_EVENTS0", "CHN", "16777218"},
        {"REC_EVENTS0", "CON", "1"},
        {"REC_EVENTS0", "flag", "1"},
        {"REC_EVENTS0", "TITLE", "Le Journal"},
        {"REC_EVENTS0", "FNAME", "/tv/News.MPG"},
        {"REC_EVENTS0", "CHANNELNAME", "France 2"},
        {"REC_EVENTS0", "CAPTUREDEVICEVIDEO", "Caméra"},
        {"REC_EVENTS0", "CAPTUREDEVICEAUDIO", "<missing>"},
        {"REC_EVENTS1", "TITLE", "Late"},
        {"REC_EVENTS1", "SD", "4"},
        {"REC_EVENTS1", "CHN", "-1"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Crudini(file, k.section, k.key), k.value) << k.section << " " << k.key;
    // The late entry is second in the list, at position 1, when it is removed.
    EXPECT_EQ(list.RemoveEntry(late), 1);
    EXPECT_EQ(Crudini(file, "REC_EVENTS", "EntrySize"), "1");
    // The whole section has to go with its entry; a lower count alone would leave an old
    // REC_EVENTS1 in the file.
    EXPECT_EQ(Crudini(file, "REC_EVENTS1", "TITLE"), "<missing>");
    // An entry that is no longer in the list, or a null one, gives -1 and changes nothing.
    EXPECT_EQ(list.RemoveEntry(late), -1);
    EXPECT_EQ(list.RemoveEntry(nullptr), -1);

    // Read back by a new list: the same entry.
    CTimerRecordList again(file.c_str());
    // Later lines use At(0), so a wrong count has to end the test here.
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(LocalText(*again.At(0)->startTime), "2009-05-03 20:15 Sun");
    EXPECT_STREQ(again.At(0)->channelName, "France 2");
    ASSERT_TRUE(again.At(0)->videoDevice);
    EXPECT_FALSE(again.At(0)->audioDevice);
    EXPECT_EQ(again.At(0)->recordFlags, kRecordTimeShift);
}

// Each repetition keeps the local clock time: across the change to summer time, at month ends and
// over the weekend.
TEST(TimerList, RepetitionStepsTheLocalDate) {
    // StepRepeat gets its start as an argument; the clock is here for its Paris time zone.
    ParisClock clock(2024, 1, 1, 0);
    struct Case {
        int mode;
        int y, mo, d, h, mi;
        const char* next;
    } cases[] = {
        {kRepeatDaily, 2024, 3, 30, 20, 15, "2024-03-31 20:15 Sun"},
        {kRepeatDaily, 2024, 10, 26, 20, 15, "2024-10-27 20:15 Sun"},
        {kRepeatWeekly, 2024, 3, 25, 20, 15, "2024-04-01 20:15 Mon"},
        {kRepeatWorkingDays, 2024, 3, 29, 20, 15, "2024-04-01 20:15 Mon"}, // Friday
        {kRepeatWorkingDays, 2024, 3, 30, 20, 15, "2024-04-01 20:15 Mon"}, // Saturday
        {kRepeatWorkingDays, 2024, 3, 31, 20, 15, "2024-04-01 20:15 Mon"}, // Sunday
        {kRepeatWorkingDays, 2024, 4, 1, 20, 15, "2024-04-02 20:15 Tue"},
        {kRepeatMonthly, 2024, 1, 31, 20, 15, "2024-02-29 20:15 Thu"},
        {kRepeatMonthly, 2023, 1, 31, 20, 15, "2023-02-28 20:15 Tue"},
        {kRepeatMonthly, 2024, 12, 15, 20, 15, "2025-01-15 20:15 Wed"},
        {kRepeatMonthly, 2024, 3, 10, 2, 30, "2024-04-10 02:30 Wed"},
        {kRepeatYearly, 2024, 2, 29, 8, 0, "2025-02-28 08:00 Fri"},
        {kRepeatOnce, 2024, 2, 29, 8, 0, "2024-02-29 08:00 Thu"},
    };
    // From 30 to 31 March 2024 a day has 23 hours, so adding 86400 seconds to 20:15 would give
    // 21:15; in October the day has 25 hours. A day the next month lacks becomes that month's
    // last: 31 January goes to 29 February in 2024 and to 28 February in 2023. An entry without
    // repetition keeps its date.
    for (const Case& c : cases) {
        const CTime next = CTimerRecordList::StepRepeat(CTime(Local(c.y, c.mo, c.d, c.h, c.mi)), c.mode);
        EXPECT_EQ(LocalText(next), c.next) << c.mode << " " << c.d << "." << c.mo;
    }
}

// A past daily entry comes back at its next occurrence with the new start's stamp in its name;
// the old stamp is replaced, a taken name counts on.
TEST(TimerList, PassedRepeatingEntriesMoveOnWithNewNames) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("list.log");
    const std::string tv = dir.str() + "/";
    {
        // Each stage has its own block, so that its list and clock are gone before the next clock
        // is set. The list file alone carries the entries from one stage to the next.
        ParisClock clock(2009, 5, 3, 12);
        CTimerRecordList list(file.c_str());
        list.AddEntry(Entry(Local(2009, 5, 3, 20, 15), Local(2009, 5, 3, 21, 45), "News", kRepeatDaily,
                            (tv + "News.MPG").c_str()));
        list.AddEntry(Entry(Local(2009, 5, 3, 13), Local(2009, 5, 3, 14), "Once"));
    }
    {
        // At 22:00 both entries are over. Loading the file is enough to move the daily one on and
        // to drop the other.
        ParisClock clock(2009, 5, 3, 22);
        CTimerRecordList list(file.c_str());
        ASSERT_EQ(list.Count(), 1); // the once-only entry is over and gone
        EXPECT_EQ(LocalText(*list.At(0)->startTime), "2009-05-04 20:15 Mon");
        EXPECT_EQ(LocalText(*list.At(0)->endTime), "2009-05-04 21:45 Mon");
        // The stamp goes between name and extension: day, month, year, hour, "Heure", minute and a
        // two-digit counter that begins at 00.
        EXPECT_EQ(list.At(0)->recordFile, CString((tv + "News04-05-2009_20Heure15-00.MPG").c_str()));
    }
    // Takes the very name the entry would get for 5 May, so the counter has to go on to 01.
    testsupport::WriteFileText(tv + "News05-05-2009_20Heure15-00.MPG", "taken");
    {
        ParisClock clock(2009, 5, 4, 22);
        CTimerRecordList list(file.c_str());
        ASSERT_EQ(list.Count(), 1);
        // The stamp of 4 May is gone from the name; without that, names would grow by one stamp at
        // each repetition.
        EXPECT_EQ(list.At(0)->recordFile, CString((tv + "News05-05-2009_20Heure15-01.MPG").c_str()));
    }
    // A week later: straight to the next occurrence after now.
    ParisClock clock(2009, 5, 12, 9);
    CTimerRecordList list(file.c_str());
    ASSERT_EQ(list.Count(), 1);
    // At 09:00 on the 12th that evening's broadcast is still ahead, so the entry stops there and
    // does not go on to the 13th.
    EXPECT_EQ(LocalText(*list.At(0)->startTime), "2009-05-12 20:15 Tue");
    // A recording reported done moves a daily entry on a day and removes a once-only one.
    const CTime start = *list.At(0)->startTime, end = *list.At(0)->endTime;
    // This entry starts at 10:00 and so stands in front of the daily one; the reports below must
    // find their entries by time, not by position.
    list.AddEntry(Entry(Local(2009, 5, 12, 10), Local(2009, 5, 12, 11), "Once"));
    const CTime onceStart(Local(2009, 5, 12, 10)), onceEnd(Local(2009, 5, 12, 11));
    list.OnRecordingDone(&onceStart, &onceEnd);
    // The clock still says 09:00, so the step to the 13th comes from the report and not from time
    // that has passed. The start and end were copied beforehand, because the entry's own times
    // change here.
    list.OnRecordingDone(&start, &end);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(LocalText(*list.At(0)->startTime), "2009-05-13 20:15 Wed");
}

TEST(TimerList, NamesCountPastNineThenRefuse) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    CTimerRecordList list(dir.file("list.log").c_str());
    // The stem ends in the first digit of the counter; the loop adds the second and so takes the
    // names from 00 to 09.
    const std::string stem = dir.str() + "/Film03-05-2009_20Heure15-0";
    for (int d = 0; d <= 9; ++d)
        testsupport::WriteFileText(stem + std::to_string(d) + ".MPG", "x");
    auto* e = Entry(Local(2009, 5, 3, 20, 15), Local(2009, 5, 3, 22), "Film", kRepeatOnce,
                    (dir.str() + "/Film.MPG").c_str());
    // This entry never enters the list, so the test has to free it.
    std::unique_ptr<struct_ExtendedRecordList> owned(e);
    ASSERT_TRUE(list.MakeUniqueFileName(e, nullptr));
    // With 00 to 09 taken the counter starts again at 00 and the name gets "_2" behind it.
    EXPECT_EQ(e->recordFile, CString((stem + "0_2.MPG").c_str()));
    // Without an extension the stamp goes at the end.
    e->recordFile = (dir.str() + "/Sans").c_str();
    ASSERT_TRUE(list.MakeUniqueFileName(e, nullptr));
    EXPECT_EQ(e->recordFile, CString((dir.str() + "/Sans03-05-2009_20Heure15-00").c_str()));
}

TEST(TimerList, ConflictsAndTheBurnGap) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    struct Case {
        int aFrom, aTo, bFrom, bTo; // minutes after 20:00
        bool conflict;
    } cases[] = {
        {0, 60, 60, 120, false}, {0, 60, 59, 120, true},  {0, 180, 60, 120, true},
        {60, 120, 0, 180, true}, {60, 120, 0, 60, false}, {0, 60, 0, 60, true},
    };
    const int64_t base = Local(2009, 5, 3, 20);
    // A range includes its start but not its end: 0-60 and 60-120 only touch and do not conflict,
    // while 59-120 shares one minute with 0-60 and does. Ranges that enclose each other count in
    // both directions.
    for (const Case& c : cases) {
        CTimerRecordList list(dir.file("conflicts.log").c_str());
        list.AddEntry(Entry(base + c.aFrom * 60, base + c.aTo * 60, "a"));
        std::unique_ptr<struct_ExtendedRecordList> b(Entry(base + c.bFrom * 60, base + c.bTo * 60, "b"));
        EXPECT_EQ(list.HasConflict(b.get()) != FALSE, c.conflict) << c.bFrom << "-" << c.bTo;
        // The question about a bare range must agree with the one about an entry.
        EXPECT_EQ(list.IsRangeBooked(*b->startTime, *b->endTime) != FALSE, c.conflict);
        // Every turn opens the same file, so an entry left behind would be loaded into the next
        // turn's list and could conflict there.
        list.RemoveEntry(list.At(0));
    }
    // The limit is two hours between one recording's end and the next one's start: 119 minutes
    // warn, 120 do not.
    for (auto [gap, warns] : {std::pair{119, true}, {120, false}}) {
        CTimerRecordList list(dir.file("gap.log").c_str());
        // Stays 0 as long as no message is shown, which is how the quiet case is recognised.
        UINT shown = 0;
        list.SetServices({.showMessage = [&](UINT id, UINT) {
            shown = id;
            return IDOK;
        }});
        list.AddEntry(Entry(base, base + 3600, "a"));
        // The first entry ends at 21:00, so a gap of 119 minutes puts this start at 22:59 and one
        // of 120 at 23:00.
        list.AddEntry(Entry(base + 3600 + gap * 60, base + 7200 + gap * 60, "b"));
        EXPECT_EQ(list.CheckGapForDirectBurn(), warns);
        EXPECT_EQ(shown, warns ? 5022u : 0u);
        // Removing the front entry until none is left also clears the file for the next gap.
        while (list.Count())
            list.RemoveEntry(list.At(0));
    }
}

TEST(TimerList, DatesTypedByTheUser) {
    ParisClock clock(2009, 5, 3, 12);
    struct Case {
        const char* date;
        const char* time;
        const char* result; // null: refused
    } cases[] = {
        {"31.12.2037", "23:59", "2037-12-31 23:59 Thu"},
        {"3.5.2009", "20:15", "2009-05-03 20:15 Sun"},
        {"31.3.2024", "2:30", "2024-03-31 03:30 Sun"}, // the hour summer time skips
        {"1.1.2038", "00:00", nullptr},
        {"0.5.2009", "20:15", nullptr},
        {"3.5.2009", "24:00", nullptr},
        {"3.5.2009", "20:60", nullptr},
        {"31.2.2009", "20:00", nullptr},
        {"3.13.2009", "20:00", nullptr},
        {"abc", "20:00", nullptr},
        {"3.5.2009", "", nullptr},
    };
    // Dates are day.month.year. The last accepted minute is 23:59 on 31 December 2037. A day such
    // as 31 February is refused, although mktime alone would turn it into a day in March.
    for (const Case& c : cases) {
        auto t = CTimerRecordList::ParseDateTime(c.date, c.time);
        // A refused date is compared as the text "<null>", so one check covers both outcomes and a
        // null result is never dereferenced.
        EXPECT_EQ(t ? LocalText(*t) : std::string("<null>"), c.result ? c.result : "<null>")
            << c.date << " " << c.time;
    }
}

// Damaged list files: fields out of range are brought back, a count beyond the sections stops at
// the last one, nothing crashes.
TEST(TimerList, DamagedListFilesLoadWhatTheyHold) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    const std::string file = dir.file("bad.log");
    // The count promises 40 entries but only two sections follow. Month 13 and minute 75 lie
    // outside their ranges.
    testsupport::WriteFileText(file,
                               "[REC_EVENTS]\nEntrySize=40\n"
                               "[REC_EVENTS0]\nSY=2009\nSM=13\nSD=3\nSh=20\nSmin=75\nEY=2009\nEM=12\nED=3\n"
                               "Eh=21\nEmin=0\nCON=0\nTITLE=Bad fields\n"
                               "[REC_EVENTS1]\nSY=2010\nSM=1\nSD=2\nSh=20\nSmin=0\nEY=2010\nEM=1\nED=2\n"
                               "Eh=21\nEmin=0\nCON=3\nTITLE=Weekly\n");
    // In May 2009 both entries are still ahead, so neither is dropped as over when the file is
    // loaded.
    CTimerRecordList list(file.c_str());
    ASSERT_EQ(list.Count(), 2);
    // Each bad field goes to the nearest valid value, month 13 to 12 and minute 75 to 59, and does
    // not carry over into the next year or hour.
    EXPECT_EQ(LocalText(*list.At(0)->startTime), "2009-12-03 20:59 Thu");
    EXPECT_EQ(list.At(1)->title, "Weekly");
    // A title of only path characters is no recording name.
    EXPECT_EQ(CTimerRecordList::CleanTitle(".."), "");
    // Path characters are taken out and nothing is put in their place.
    EXPECT_EQ(CTimerRecordList::CleanTitle("a/b:c"), "abc");
}

// Recording now: the current channel until the end; a name already taken gets the start's stamp.
TEST(TimerList, RecordNowNamesTheRecording) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 20, 15);
    CTimerRecordList list(dir.file("now.log").c_str());
    EXPECT_FALSE(list.RecordNow("News", CTime(Local(2009, 5, 3, 21)))); // no recorder open
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    int rescheduled = 0;
    const std::string tv = dir.str() + "/tv/";
    // The lambdas hold references, so they see the store, the counter and the folder as they are
    // at each call.
    list.SetServices({.channelStore = [&] { return &store; },
                      .reschedule = [&] { ++rescheduled; },
                      .recordingsFolder = [&] { return CString(tv.c_str()); }});
    // The title ".." is empty once cleaned, so no recording is made, even though a store is now
    // there.
    EXPECT_FALSE(list.RecordNow("..", CTime(Local(2009, 5, 3, 21))));
    ASSERT_TRUE(list.RecordNow("News", CTime(Local(2009, 5, 3, 21))));
    // The name has no extension at this point, and the recordings folder need not exist yet.
    EXPECT_EQ(list.At(0)->recordFile, CString((tv + "News").c_str()));
    std::filesystem::create_directories(tv);
    testsupport::WriteFileText(tv + "Le Journal.MPG", "x");
    // The slash is dropped and the name becomes "LeJournal", which the file "Le Journal.MPG" with
    // its space does not take.
    ASSERT_TRUE(list.RecordNow("Le/Journal", CTime(Local(2009, 5, 3, 21))));
    ASSERT_EQ(list.Count(), 2);
    // Of equal starts the newest entry comes first.
    EXPECT_EQ(list.At(0)->recordFile, CString((tv + "LeJournal").c_str()));
    // The planned name has no extension, yet a file of that name with the extension WOXV makes it
    // taken.
    testsupport::WriteFileText(tv + "LeJournal.WOXV", "x");
    ASSERT_TRUE(list.RecordNow("Le:Journal", CTime(Local(2009, 5, 3, 21))));
    EXPECT_EQ(list.At(0)->recordFile, CString((tv + "LeJournal_03-05-2009_20Heure15-00").c_str()));
    // One call for each of the three recordings made; the two refused attempts must not cause any.
    EXPECT_EQ(rescheduled, 3);
}

// The main frame's 300 ms check opens the recorder for a first entry that starts within 60 s and
// is not over; the program's list lives from the start-up step to the exit step.
TEST(TimerList, DueEntriesOpenTheRecorder) {
    ParisClock clock(2009, 5, 3, 20, 0);
    const int64_t now = Local(2009, 5, 3, 20, 0);
    struct Case {
        int64_t start, end;
        bool due;
    } cases[] = {
        {now + 59, now + 3600, true}, {now + 60, now + 3600, false}, {now - 600, now + 1, true},
        {now - 600, now, false},      {now - 600, now - 1, false},
    };
    // The start must be less than 60 seconds away, so 59 is due and 60 is not. The end must be
    // later than now: one second left is enough, an end at this very second is not.
    for (const Case& c : cases) {
        std::unique_ptr<struct_ExtendedRecordList> e(Entry(c.start, c.end, "x"));
        EXPECT_EQ(TimerEntryIsDue(e.get(), now), c.due) << c.start - now << " " << c.end - now;
    }
    EXPECT_FALSE(TimerEntryIsDue(nullptr, now));
    EXPECT_FALSE(CheckDueTimerRecording(false)); // no list yet
    ToggleTimerRecordings();
    ASSERT_TRUE(TimerRecordings());
    // Removes whatever the program's list began with, so that the entry added below is the first
    // one.
    while (TimerRecordings()->Count())
        TimerRecordings()->RemoveEntry(TimerRecordings()->At(0));
    // It has to be static, because a lambda without captures, as used for the opener, can reach no
    // ordinary local variable.
    static const struct_ExtendedRecordList* opened = nullptr;
    SetTimerRecorderOpener([](const struct_ExtendedRecordList* e) { opened = e; });
    // The start is 90 seconds away, outside the 60 seconds, so the first check finds nothing to
    // do.
    TimerRecordings()->AddEntry(Entry(now + 90, now + 3600, "Soon"));
    EXPECT_FALSE(CheckDueTimerRecording(false));
    // The manual wall clock moves with the ticks: after 31 seconds the start is 59 seconds away
    // and the entry is due.
    win32::AdvanceTickCount(31000);
    ASSERT_TRUE(CheckDueTimerRecording(false));
    EXPECT_TRUE(CheckDueTimerRecording(true));
    // The opener is given the list's own entry, not a copy of it.
    EXPECT_EQ(opened, TimerRecordings()->At(0));
    // The opener is program-wide, so it is taken out again before the test ends.
    SetTimerRecorderOpener(nullptr);
    // Empties the list before it ends, so that this test's entry does not stay in the program's
    // list.
    while (TimerRecordings()->Count())
        TimerRecordings()->RemoveEntry(TimerRecordings()->At(0));
    ToggleTimerRecordings();
    EXPECT_FALSE(TimerRecordings());
    ToggleTimerRecordings(); // an exit step after the list's end makes no new one
    EXPECT_FALSE(TimerRecordings());
}

// A guide programme becomes an entry widened by the corrections; a similar (overlapping) entry
// is replaced after "Oui" and kept, with nothing added, after "Non".
TEST(TimerList, ProgrammesFromTheGuideReplaceSimilarEntries) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    CTimerRecordList list(dir.file("guide.log").c_str());
    bool answer = false;
    int asked = 0;
    const std::string tv = dir.str() + "/tv/";
    // The answer is read when the question comes up, so changing the variable later changes the
    // reply without setting the services again.
    list.SetServices({.recordingsFolder = [&] { return CString(tv.c_str()); },
                      .askReplaceSimilar =
                          [&] {
                              ++asked;
                              return answer;
                          }});
    TWOXEvent news;
    news.start = CTime(Local(2009, 5, 3, 20, 15));
    news.end = CTime(Local(2009, 5, 3, 21, 45));
    news.title = "Le Journal: édition";
    // The last two arguments are minutes: the start moves 5 earlier, from 20:15 to 20:10, and the
    // end 10 later, from 21:45 to 21:55.
    struct_ExtendedRecordList* first = list.AddProgramme(&news, nullptr, "", 5, 10);
    ASSERT_TRUE(first);
    EXPECT_EQ(LocalText(*first->startTime), "2009-05-03 20:10 Sun");
    EXPECT_EQ(LocalText(*first->endTime), "2009-05-03 21:55 Sun");
    // The colon is dropped from the title, while the spaces and the accent stay.
    EXPECT_EQ(first->recordFile, CString((tv + "Le Journal édition.MPG").c_str()));
    EXPECT_EQ(asked, 0);
    // "Non": the list stays as it was.
    EXPECT_FALSE(list.AddProgramme(&news, nullptr, "", 0, 0));
    // The uncorrected programme, 20:15 to 21:45, lies inside the widened entry, so the question is
    // put once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list.Count(), 1);
    // "Oui": the similar entry goes, the new one takes its place.
    answer = true;
    // This one runs from 21:00 to 22:00 and overlaps the first entry, which ends at 21:55.
    TWOXEvent later = news;
    later.start = CTime(Local(2009, 5, 3, 21));
    later.end = CTime(Local(2009, 5, 3, 22));
    later.title = "Film";
    struct_ExtendedRecordList* second = list.AddProgramme(&later, nullptr, "", 0, 0);
    ASSERT_TRUE(second);
    ASSERT_EQ(list.Count(), 1);
    // From here on the first entry is no longer in the list, so its pointer must not be used
    // again.
    EXPECT_EQ(list.At(0), second);
    // A taken name gets the start's stamp.
    std::filesystem::create_directories(tv);
    testsupport::WriteFileText(tv + "Doc.MPG", "x");
    TWOXEvent doc = news;
    // The next evening overlaps nothing in the list, so only the file name is in the way.
    doc.start = CTime(Local(2009, 5, 4, 20, 15));
    doc.end = CTime(Local(2009, 5, 4, 21));
    doc.title = "Doc";
    struct_ExtendedRecordList* third = list.AddProgramme(&doc, nullptr, "", 0, 0);
    ASSERT_TRUE(third);
    // Here the stamp follows the name directly; the names RecordNow makes have an underscore in
    // between.
    EXPECT_EQ(third->recordFile, CString((tv + "Doc04-05-2009_20Heure15-00.MPG").c_str()));
}

// The manual entry's OK: each fault of the fields gives its message, sound fields give the entry.
TEST(TimerList, ManualEntryFieldsAreCheckedBeforeTheyCount) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    CTimerRecordList list(dir.file("manual.log").c_str());
    const std::string tv = dir.str() + "/";
    // The file has the extension WOXV and the row that meets it asks for MPG, so a name counts as
    // taken whatever its extension.
    testsupport::WriteFileText(tv + "Taken.WOXV", "x");
    // No such file exists on disk; the name is taken only by this entry. Its day, 9 May, lies away
    // from the days tried below.
    list.AddEntry(Entry(Local(2009, 5, 9, 20), Local(2009, 5, 9, 21), "Booked", kRepeatOnce,
                        (tv + "Booked.MPG").c_str()));
    SYSTEMTIME may3{}, may4{};
    may3.wYear = may4.wYear = 2009;
    may3.wMonth = may4.wMonth = 5;
    may3.wDay = 3;
    may4.wDay = 4;
    // Every row but the last differs from the sound one in a single point, so its message can come
    // from that fault alone.
    struct Case {
        const char* title;
        std::string path;
        SYSTEMTIME day;
        const char *sh, *sm, *eh, *em;
        bool channel;
        UINT message;
    } cases[] = {
        {"", tv + "A.MPG", may4, "20", "15", "21", "45", true, 4274},
        {"A", "", may4, "20", "15", "21", "45", true, 4275},
        {"A", tv + "A*B.MPG", may4, "20", "15", "21", "45", true, 4943},
        {"A", tv + "missing/A.MPG", may4, "20", "15", "21", "45", true, 4943},
        {"A", tv + "Taken.MPG", may4, "20", "15", "21", "45", true, 125},
        {"A", tv + "Booked.WOXV", may4, "20", "15", "21", "45", true, 4944},
        {"A", tv + "A.MPG", may4, "20", "15", "21", "45", false, 4280},
        {"A", tv + "A.MPG", may4, "21", "45", "20", "15", true, 4278},
        {"A", tv + "A.MPG", may4, "20", "15", "20", "15", true, 4278},
        {"A", tv + "A.MPG", may4, "24", "00", "24", "30", true, 4278},
        {"A", tv + "A.MPG", may3, "11", "00", "12", "30", true, 4279},
        {"A", tv + "A.MPG", may4, "20", "15", "21", "45", true, 0},
    };
    // The clock stands at 12:00 on 3 May. The row from 11:00 to 12:30 that day is therefore
    // refused for its start, though its end is still ahead.
    for (const Case& c : cases) {
        ManualTimerEntry fields;
        fields.title = c.title;
        fields.path = c.path.c_str();
        // Start and end share a day, so an end at 20:15 after a start at 21:45 is a fault and is
        // not taken as the next day.
        fields.startDay = fields.endDay = c.day;
        fields.startHour = c.sh;
        fields.startMinute = c.sm;
        fields.endHour = c.eh;
        fields.endMinute = c.em;
        fields.hasChannel = c.channel;
        fields.repeatMode = kRepeatWeekly;
        struct_ExtendedRecordList entry;
        EXPECT_EQ(CheckManualTimerEntry(fields, list, &entry), c.message) << c.title << " " << c.path;
        CString text;
        // Each message number must also have a text in the program's string table, or the user
        // would see an empty box.
        EXPECT_TRUE(c.message == 0 || (text.LoadString(c.message) && !text.IsEmpty())) << c.message;
        // The entry is looked at only when the check found no fault; its times are pointers that
        // may otherwise be unset.
        if (c.message == 0) {
            EXPECT_EQ(LocalText(*entry.startTime), "2009-05-04 20:15 Mon");
            EXPECT_EQ(LocalText(*entry.endTime), "2009-05-04 21:45 Mon");
            EXPECT_EQ(entry.recordFile, CString((tv + "A.MPG").c_str()));
            EXPECT_EQ(entry.repeatMode, kRepeatWeekly);
        }
    }
}
