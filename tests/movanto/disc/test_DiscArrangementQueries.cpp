// The disc host's reads of an arrangement over small arrangements: how long an object runs on the
// disc beside a joined neighbour, which objects become chapters and the chapter linked to each, the
// media kinds of picture-disc objects, the deleting of pointer arrays and the picture size of each
// disc type under either video standard.
#include "disc/DiscArrangementQueries.h"
#include "disc/DiscChapters.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "shell/ProgramSettings.h"

#include "../model/ArrangementFixture.h"

#include <memory>
#include <string>

namespace {

// Each test builds its arrangement through the base fixture and reads it back through the disc
// host's query functions. Marker() adds the one thing the chapter tests need on top: a marker
// whose number text links it to an object.
class DiscArrangementQueries : public arrangementtest::ArrangementTest {
protected:
    // Start and end of the descriptor are both the given position. The link goes into the number
    // text after creation, cut to the field's size if it is longer, and a marker that could not be
    // created comes back as null with nothing written.
    MarkerListEntry* Marker(ProjektInfo* a, int32_t type, int32_t position, const char* link) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, "m"};
        MarkerListEntry* m = NewCursorEntry(a, type, &d, nullptr);
        if (m)
            std::snprintf(m->mle_NumberText, sizeof m->mle_NumberText, "%s", link);
        return m;
    }
};

TEST_F(DiscArrangementQueries, AnObjectRunsFromItsPictureStartToItsEndOrItsJoinedSuccessor) {
    struct Object {
        int32_t start, end, fadeIn, crossfadeIn;
        uint32_t flags;
    };
    // Worked through: the first object starts its picture at 1000 + 200 = 1200 and runs to 5000,
    // so 3800. With a joined successor at 4500 it stops there, 4500 - 1200 = 3300. Without
    // PLE_MAY_OVERLAP on the successor the same overlap changes nothing, 5000 - 1000 = 4000. A
    // successor starting exactly at 5000 is not inside any more.
    const struct {
        const char* what;
        Object object;
        bool withNext;
        Object next;
        int32_t span;
    } cases[] = {
        {"alone: from behind its fade-in to its end", {1000, 5000, 200, 0, 0}, false, {}, 3800},
        {"a joined successor starting inside ends it", {1000, 5000, 200, 0, 0}, true, {4500, 8000, 0, 0, PLE_MAY_OVERLAP}, 3300},
        {"an overlapping successor not joined does not", {1000, 5000, 0, 0, 0}, true, {4500, 8000, 0, 0, 0}, 4000},
        {"a joined successor behind its end does not", {1000, 5000, 0, 0, 0}, true, {5000, 8000, 0, 0, PLE_MAY_OVERLAP}, 4000},
    };
    // One track per case, so a neighbour of one case can never become the successor in another. A
    // further row in the table needs a further track here.
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    int track = 0;
    for (const auto& c : cases) {
        PlayListEntry* o = AddObject(a, track, c.object.start, c.object.end);
        ASSERT_NE(o, nullptr);
        o->ple_StartOffset = c.object.fadeIn;
        if (c.withNext) {
            PlayListEntry* n = AddObject(a, track, c.next.start, c.next.end);
            ASSERT_NE(n, nullptr);
            // The flag is added to whatever AddObject has set, and it sits on the successor: the
            // joined state is read from the later object, not from the one being measured.
            n->ple_Flags |= c.next.flags;
        }
        EXPECT_EQ(GetObjectSpan(o), c.span) << c.what;
        ++track;
    }
    // A crossfade from the object in front starts the picture at that object's end.
    PlayListEntry* second = CountedListNext(CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList));
    // The object starts at 4500, so 500 of crossfade moves its picture start to 5000, where the
    // object in front ends.
    second->ple_StartXFadeLen = 500;
    EXPECT_EQ(GetObjectSpan(second), 8000 - 5000);
    // No object gives -1, which cannot be mistaken for an empty span of 0.
    EXPECT_EQ(GetObjectSpan(nullptr), -1);
}

TEST_F(DiscArrangementQueries, ChapterObjectsAndMediaKindsFollowTheirFlagWords) {
    SampleInfo picture{}, wave{}, disk{}, video{}, title{};
    picture.si_Flags = SI_PICTURE;
    wave.si_Flags = 0x20;
    disk.si_Flags = 0x2;
    video.si_Flags = SI_VIDEO;
    title.si_Flags = SI_TITLE;
    // The chapter column is independent of the three kinds: the transition is a picture without
    // being a chapter, while the title and the object without a sample are chapters of no kind.
    const struct {
        const char* what;
        SampleInfo* sample;
        uint32_t flags, flags2;
        bool chapter, isPicture, isAudio, isVideo;
    } cases[] = {
        {"a picture", &picture, 0, 0, true, true, false, false},
        {"a transition object", &picture, 0, PLE2_TRANSITION, false, true, false, false},
        {"bit 0x10000 of the first flag word", &video, 0x10000u, 0, true, false, false, true},
        {"a wave sound", &wave, 0, 0, true, false, true, false},
        {"a hard-disk sound", &disk, 0, 0, true, false, true, false},
        {"a title", &title, 0, 0, true, false, false, false},
        {"no sample", nullptr, 0, 0, true, false, false, false},
    };
    for (const auto& c : cases) {
        // A new object for each row, so no flag of the row before can leak into the next.
        auto o = std::make_unique<PlayListEntry>();
        o->ple_Sample = c.sample;
        o->ple_Flags = c.flags;
        o->ple_Flags2 = c.flags2;
        EXPECT_EQ(IsChapterObject(o.get()), c.chapter) << c.what;
        EXPECT_EQ(IsPictureKindObject(o.get()), c.isPicture) << c.what;
        EXPECT_EQ(IsAudioKindObject(o.get()), c.isAudio) << c.what;
        EXPECT_EQ(IsVideoKindObject(o.get()), c.isVideo) << c.what;
    }
    EXPECT_FALSE(IsChapterObject(nullptr));
    EXPECT_FALSE(IsPictureKindObject(nullptr) || IsAudioKindObject(nullptr) || IsVideoKindObject(nullptr));
    // 5 and -4 both contain the bit of value 4, so a mask test in place of a comparison with 4
    // would fail here.
    for (int32_t index : {0, 1, 3, 5, -4})
        EXPECT_FALSE(IsAudioTrackIndex(index)) << index;
    EXPECT_TRUE(IsAudioTrackIndex(4));
}

TEST_F(DiscArrangementQueries, TheChapterOfAnObjectIsTheFirstChapterMarkerCarryingItsNumber) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    PlayListEntry* linked = AddObject(a, 0, 0, 1000);
    PlayListEntry* alone = AddObject(a, 0, 1000, 2000);
    ASSERT_TRUE(linked && alone);
    // Fixed numbers let the marker links below be written as plain text, "7001" standing for the
    // object numbered 7001.
    RenumberObject(linked, 7001);
    RenumberObject(alone, 7002);
    // It lies in front of the real chapters, so a search that compared the number without the type
    // would return it.
    Marker(a, 5, 100, "7001"); // a named marker with the number is no chapter
    MarkerListEntry* first = Marker(a, CHAPTER_MARKER_TYPE, 200, "7001");
    Marker(a, CHAPTER_MARKER_TYPE, 300, "7001");
    Marker(a, CHAPTER_MARKER_TYPE, 400, "7003");
    Marker(a, CHAPTER_MARKER_TYPE, 500, "");
    // The markers at 200 and 300 both carry 7001, and the earlier one is expected.
    EXPECT_EQ(FindChapterMarkerOfObject(a, linked), first);
    EXPECT_EQ(FindChapterMarkerOfObject(a, alone), nullptr);
    EXPECT_EQ(FindChapterMarkerOfObject(nullptr, linked), nullptr);
    EXPECT_EQ(FindChapterMarkerOfObject(a, nullptr), nullptr);
    // An unnumbered object is linked to no chapter, not even to one without a link.
    RenumberObject(alone, 0);
    EXPECT_EQ(FindChapterMarkerOfObject(a, alone), nullptr);

    // Counted by type alone: those at 200, 300, 400 and 500. Neither the number 7003, which no
    // object here has, nor the empty link keeps a marker out, while the one of type 5 does not
    // count.
    EXPECT_EQ(CountChapterMarkers(a), 4);
    ProjektInfo stray{}; // not a project of the program
    EXPECT_EQ(CountChapterMarkers(&stray), 0);
    EXPECT_EQ(CountChapterMarkers(nullptr), 0);
}

TEST_F(DiscArrangementQueries, FreeingAPointerArrayDeletesWhatIsThereAndLeavesNulls) {
    // The counter is held by reference and outlives the objects, so each deletion can still be
    // seen afterwards.
    struct Counted {
        explicit Counted(int& gone) : gone(gone) {}
        ~Counted() { ++gone; }
        int& gone;
    };
    int gone = 0;
    Counted* array[4] = {new Counted(gone), nullptr, new Counted(gone), new Counted(gone)};
    // The null in the second place must be stepped over without ending the loop: places 0 and 2
    // are deleted, which makes 2.
    FreePointerArray(array, 3); // the last one lies beyond the count
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(array[2], nullptr);
    ASSERT_NE(array[3], nullptr);
    // The same array again, now with nulls where the first call deleted. Only the last object is
    // left, so the count goes to 3; a pointer not set to null would be deleted twice here.
    FreePointerArray(array, 4);
    EXPECT_EQ(gone, 3);
    // A null array is accepted even with a count of 2. The type has to be named because it cannot
    // be deduced from nullptr.
    FreePointerArray<Counted>(nullptr, 2);
}

TEST_F(DiscArrangementQueries, PictureSizesOfTheDiscTypesUnderEitherVideoStandard) {
    // The settings are global to the process, so the flag word is kept here and put back at the
    // end for the tests that follow.
    const uint32_t before = ProgramValues.pv_Flags3;
    const struct {
        int32_t typeId;
        LONG width, palHeight, ntscHeight;
    } cases[] = {{2885, 480, 576, 480},   {2886, 352, 288, 240},   {5225, 1536, 1152, 960},
                 {5226, 1, 1, 1},         {5227, 1280, 720, 720},  {5228, 1920, 1080, 1080},
                 {29, 720, 576, 480},     {0, 720, 576, 480},      {-1, 720, 576, 480}};
    for (bool pal : {true, false}) {
        // The PAL switch is bit 0x2000 of the settings' third flag word; the NTSC bit beside it is
        // not asked.
        ProgramValues.pv_Flags3 = pal ? (before | 0x2000u) : ((before & ~0x2000u) | 0x1000u);
        for (const auto& c : cases) {
            // No row expects a negative size, so a field the function leaves unwritten shows up as
            // -5.
            SIZE size{-5, -5};
            GetPictureSizeForDiscType(&size, c.typeId);
            EXPECT_EQ(size.cx, c.width) << c.typeId << (pal ? " PAL" : " NTSC");
            EXPECT_EQ(size.cy, pal ? c.palHeight : c.ntscHeight) << c.typeId << (pal ? " PAL" : " NTSC");
        }
    }
    // Nothing to compare: the call only has to return without writing through the null pointer.
    GetPictureSizeForDiscType(nullptr, 2885);
    ProgramValues.pv_Flags3 = before;
}

} // namespace
