// The chapter-marker generator over real arrangements: its modes with their limits, the thinning
// around existing chapters, the start and the end, the naming, the range and delete options, the
// cut at the new chapters, and the settings kept per caller.
#include "disc/DiscChapterGenerator.h"
#include "disc/DiscChapters.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/VipTime.h"

#include "../model/ArrangementFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Make builds the arrangement, Marker adds markers to it, and Chapters turns the outcome into
// strings, so that one vector comparison checks time, name and order together. Make has to come
// first, because S, Marker and Chapters work on the arrangement it stores.
class ChapterGenerator : public arrangementtest::ArrangementTest {
protected:
    int32_t S(double seconds) const { return static_cast<int32_t>(VipMsToSamples(arrangement, seconds * 1000.0)); }
    // An ASSERT that fails in here leaves only this helper; the calling test goes on. The objects
    // all go on track 0, so track 1 stays empty.
    void Make(double seconds, int objects = 1) {
        arrangement = NewArrangement(2, 1);
        ASSERT_NE(arrangement, nullptr);
        arrangement->pi_Size = S(seconds);
        // Integer division gives equal objects that touch, the end of one being the start of the
        // next: three over 30 seconds lie at 0-10, 10-20 and 20-30 seconds.
        const int32_t each = S(seconds) / objects;
        for (int i = 0; i < objects; ++i) {
            PlayListEntry* o = AddObject(arrangement, 0, i * each, (i + 1) * each);
            ASSERT_NE(o, nullptr);
            // Numbers from 100 up leave 1, 2 and 3 free, on which the test of the link numbers
            // relies.
            o->ple_Number = 100 + i;
            // The slash does not reach the chapter name: an object called Clip/0 is expected to
            // give a chapter called Clip0.
            std::snprintf(o->ple_Name, sizeof o->ple_Name, "Clip/%d", i);
        }
    }
    void Marker(int32_t type, double seconds, const char* name) {
        MarkerDescriptor d{S(seconds), S(seconds), 0x7FFF, -0x8000, name};
        MarkerListEntry* m = NewCursorEntry(arrangement, type, &d, nullptr);
        ASSERT_NE(m, nullptr);
        std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
    }
    // "seconds:name" of every chapter marker, seconds to a tenth.
    std::vector<std::string> Chapters() const {
        std::vector<std::string> out;
        // The walk keeps the order of the list, so the expected vectors also check that new
        // chapters are put in by time.
        for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
            if (m->mle_Type == CHAPTER_MARKER_TYPE) {
                char text[64];
                std::snprintf(text, sizeof text, "%.1f:%s", VipSamplesToMs(arrangement, m->mle_StartSample) / 1000.0,
                              m->mle_Name);
                out.push_back(text);
            }
        return out;
    }
    // Zero initialisation leaves the range, delete and cut options off and the prefix empty, so a
    // test sets just what it is about. The interval is in seconds, and track -1 names no
    // particular track.
    static ChapterMarkerSettings Settings(int32_t mode, int32_t naming = 1) {
        ChapterMarkerSettings s{};
        s.mode = mode;
        s.track = -1;
        s.interval = 60;
        s.count = 10;
        s.naming = naming;
        return s;
    }

    ProjektInfo* arrangement = nullptr;
};

TEST_F(ChapterGenerator, IntervalsAreWidenedToAtMostNinetyNineChapters) {
    Make(7200);
    ASSERT_EQ(RunChapterMarkerGenerator(arrangement, Settings(4), 1), S_OK);
    const std::vector<std::string> chapters = Chapters();
    ASSERT_EQ(chapters.size(), 99u);
    // At 60 seconds the movie would take 120 chapters. 7200 / 99 is 72.7, rounded up to 73
    // seconds; the 99th chapter then lies at 98 * 73 = 7154, and the next, at 7227, would be past
    // the end.
    EXPECT_EQ(chapters[1], "73.0:");
    EXPECT_EQ(chapters[98], "7154.0:");
}

TEST_F(ChapterGenerator, ModesThinningAndNaming) {
    struct Case {
        const char* what;
        double seconds;
        int objects;
        std::vector<std::pair<double, const char*>> existing; // chapter markers there before
        ChapterMarkerSettings settings;
        int kind;
        std::vector<std::string> chapters;
    };
    // Ten chapters in a five-second movie would lie half a second apart; the minimum distance of
    // one second leaves five.
    ChapterMarkerSettings count10 = Settings(5);
    ChapterMarkerSettings every20 = Settings(4);
    // At 20 seconds, the places in a 60-second movie are 0, 20 and 40. Old chapters at 19.5 and
    // 40.5 are each half a second from a new place, so the places at 20 and 40 are given up.
    every20.interval = 20;
    ChapterMarkerSettings every5 = Settings(4);
    // With a length of 10.5 seconds the place at 10 is only half a second from the end and is
    // dropped, which leaves 0 and 5.
    every5.interval = 5;
    // The number counts the kept chapter as well: the one at 30 seconds is third and keeps its own
    // name, so the chapter at 40 becomes Scene 4, not Scene 3.
    ChapterMarkerSettings scenes = Settings(4, 2);
    scenes.interval = 20;
    std::strcpy(scenes.prefix, "Scene");
    ChapterMarkerSettings objects = Settings(2, 3);
    ChapterMarkerSettings secondTrack = Settings(2, 3);
    secondTrack.track = 1;
    ChapterMarkerSettings deleting = Settings(4);
    deleting.interval = 20;
    // The old chapter at 30 is ten seconds from its neighbours, so thinning would not touch it;
    // that it is gone shows the delete option at work.
    deleting.deleteOption = 1;
    const Case cases[] = {
        {"ten over five seconds: a second apart", 5, 1, {}, count10, 1, {"0.0:", "1.0:", "2.0:", "3.0:", "4.0:"}},
        {"new give way to old, both ways", 60, 1, {{19.5, "old"}, {40.5, "old2"}}, every20, 1,
         {"0.0:", "19.5:old", "40.5:old2"}},
        {"none within a second of the end", 10.5, 1, {}, every5, 1, {"0.0:", "5.0:"}},
        {"prefix and number over all chapters", 60, 1, {{30, "kept"}}, scenes, 1,
         {"0.0:Scene 1", "20.0:Scene 2", "30.0:kept", "40.0:Scene 4"}},
        {"one per object, named after it", 30, 3, {}, objects, 1, {"0.0:Clip0", "10.0:Clip1", "20.0:Clip2"}},
        {"a track without objects places none; kind 2 wants one", 30, 3, {}, secondTrack, 2, {"0.0:Chapter"}},
        {"the old chapters in the range go first", 60, 1, {{30, "old"}}, deleting, 1, {"0.0:", "20.0:", "40.0:"}},
        {"mode 1 at the start, named after the file", 60, 1, {}, Settings(1), 1, {"0.0:Film.OVQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.seconds, c.objects);
        for (const auto& [at, name] : c.existing)
            Marker(CHAPTER_MARKER_TYPE, at, name);
        EXPECT_EQ(RunChapterMarkerGenerator(arrangement, c.settings, c.kind), S_OK);
        EXPECT_EQ(Chapters(), c.chapters);
        // The flag may not outlast the run, on old markers or on new ones, so the whole list is
        // checked and not just the chapters.
        for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
            EXPECT_EQ(m->mle_Flags & MLE_GENERATED_CHAPTER, 0u);
        // Make overwrites the pointer in the next round, so the arrangement is deleted here.
        DeleteProjekt(arrangement);
    }
}

// A chapter made for no object is linked to the smallest number that no object and no marker of
// any open project carries, so that it never takes the link of another movie's object.
TEST_F(ChapterGenerator, AChapterForNoObjectTakesANumberNoOpenProjectUses) {
    ProjektInfo* other = NewArrangement(1);
    ASSERT_NE(other, nullptr);
    PlayListEntry* elsewhere = AddObject(other, 0, 0, 1000);
    ASSERT_NE(elsewhere, nullptr);
    // The number 1 is taken by an object of another project, and 2 is taken below by a marker that
    // is no chapter. The smallest number left is 3.
    RenumberObject(elsewhere, 1);
    Make(60);
    Marker(5, 30, "linked");
    std::snprintf(CountedListLast<MarkerListEntry>(arrangement->pi_CursorList)->mle_NumberText, MLE_NUMBER_TEXT_SIZE,
                  "%d", 2);
    ASSERT_EQ(RunChapterMarkerGenerator(arrangement, Settings(1), 1), S_OK);
    // The chapter at the start sorts before the marker at 30 seconds, so it is the first entry.
    MarkerListEntry* chapter = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList);
    ASSERT_TRUE(chapter && chapter->mle_Type == CHAPTER_MARKER_TYPE);
    EXPECT_EQ(MarkerLinkNumber(chapter), 3);
}

TEST_F(ChapterGenerator, TheRangeOptionAndTheCut) {
    Make(60);
    ChapterMarkerSettings s = Settings(4);
    s.interval = 10;
    s.rangeOption = 1;
    ASSERT_EQ(RunChapterMarkerGenerator(arrangement, s, 1), S_OK);
    EXPECT_TRUE(Chapters().empty()); // no range markers: no range
    // Types 1 and 2 bound the range. With an interval of 10 seconds it holds 20, 30 and 40; 50
    // lies beyond the end at 45.
    Marker(1, 20, "from");
    Marker(2, 45, "to");
    s.cutOption = 1;
    ASSERT_EQ(RunChapterMarkerGenerator(arrangement, s, 1), S_OK);
    EXPECT_EQ(Chapters(), (std::vector<std::string>{"20.0:", "30.0:", "40.0:"}));
    EXPECT_EQ(Objects(arrangement, 0).size(), 4u); // the one object cut at the three chapters
    // Mode 1 ignores the range.
    ChapterMarkerSettings start = Settings(1);
    start.rangeOption = 1;
    ASSERT_EQ(RunChapterMarkerGenerator(arrangement, start, 1), S_OK);
    EXPECT_EQ(Chapters().front(), "0.0:Film.OVQ");
}

TEST_F(ChapterGenerator, SettingsAreKeptPerCaller) {
    ChapterMarkerSettings a = Settings(4), b = Settings(5), c = Settings(1), got{};
    SetChapterMarkerSettings(1, a);
    b.interval = 99;
    // The other fields are shared between kinds 1 and 2: the interval of 99 set here is read back
    // through kind 1, while its mode stays 4.
    SetChapterMarkerSettings(2, b); // kind 2 keeps the mode of kind 1
    GetChapterMarkerSettings(&got, 1);
    EXPECT_EQ(got.mode, 4);
    EXPECT_EQ(got.interval, 99);
    SetChapterMarkerSettings(3, c);
    GetChapterMarkerSettings(&got, 3);
    EXPECT_EQ(got.mode, 1);
    SetChapterMarkerSettings(7, a);
    GetChapterMarkerSettings(&got, 7);
    // The structure still held mode 1 from the read before, so 0 shows that reading an unknown
    // kind overwrites it and that storing under kind 7 kept nothing.
    EXPECT_EQ(got.mode, 0);
}

} // namespace

#include "disc/DiscChapterDialog.h"

#include "win32/messagebox.h"

namespace {

TEST(ChapterDialogChecks, FieldsAreCorrectedToTheMoviesLimits) {
    struct Case {
        int64_t workingMs;
        int32_t interval, intervalAfter;
        int32_t count, countAfter;
    } cases[] = {
        {150 * 60000, 60, 120, 150, 99}, // 9000 s / 99 = 91 s, put to whole minutes
        {150 * 60000, 180, 180, 50, 50},
        {40000, 60, 60, 150, 40},        // a 40-second movie holds 40 chapters at most
        {3 * 3600000, 4000, 3600, 0, 1}, // 3 hours: at most 99, at least one
        {0, 30, 60, 150, 99},            // without arrangement: one minute and 99
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workingMs);
        int32_t interval = c.interval, count = c.count;
        // The checks correct the value in place and return true exactly when they changed it, so
        // the expected result follows from the two columns.
        EXPECT_EQ(CheckChapterInterval(c.workingMs, &interval), c.interval != c.intervalAfter);
        EXPECT_EQ(interval, c.intervalAfter);
        EXPECT_EQ(CheckChapterCount(c.workingMs, &count), c.count != c.countAfter);
        EXPECT_EQ(count, c.countAfter);
    }
    int32_t track = 5;
    EXPECT_TRUE(CheckChapterTrack(nullptr, &track));
    EXPECT_EQ(track, -1);
}

TEST_F(ChapterGenerator, TheDialogHandsBackCorrectedSettingsOrIsCancelled) {
    Make(40);
    std::vector<std::string> asked;
    int answer = IDOK;
    // The hook holds answer by reference, so setting it to IDCANCEL later changes the reply
    // without a new hook. Questions other than dialogs get their default answer.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.kind);
        return q.kind.rfind("Dialog:", 0) == 0 ? answer : q.defaultAnswer;
    });
    ChapterMarkerSettings s = Settings(5);
    s.count = 150;
    EXPECT_EQ(RunChapterMarkerDialog(arrangement, &s, 1), S_OK);
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.count, 40);
    ASSERT_FALSE(asked.empty());
    // The literal is split after the two UTF-8 bytes because the following e is a hex digit and
    // would otherwise be read as part of the escape.
    EXPECT_EQ(asked[0], "Dialog:Cr\xC3\xA9" "er un chapitre pour Film.OVQ");
    answer = IDCANCEL;
    ChapterMarkerSettings untouched = s;
    // The value 7 differs from the corrected 40, so a cancelled dialog that wrote to the settings
    // would show.
    untouched.count = 7;
    EXPECT_EQ(RunChapterMarkerDialog(arrangement, &untouched, 1), E_ABORT);
    EXPECT_EQ(untouched.count, 7);
    // The hook refers to local variables of this test, so it is taken out before they go.
    win32::SetAnswerHook({});
}

} // namespace
