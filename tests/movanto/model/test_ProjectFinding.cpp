// Finding projects for files, new tracks in the middle of an arrangement and free group numbers.
#include "ArrangementFixture.h"

#include "core/ProgramPaths.h"
#include "model/ProjectFinding.h"
#include "model/TrackInsertion.h"

#include <cstdio>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

// Adds wave projects to the arrangement fixture, so that searches by path and by source file have
// something to find without a file on disk.
class ProjectFindingTest : public ArrangementTest {
protected:
    // A wave project in memory with a name, folder and source file.
    ProjektInfo* Wave(const char* name, const char* folder, const char* source = "") {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = name;
        d.pd_Folder = folder;
        d.pd_Sample.sd_Length = 1000;
        // The sample lives in memory, which is why the folder and name may be made up: "/music/"
        // need not exist for a project to be found under it.
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        // NewProjekt can return null, and the source name is written straight into the project.
        // The tests that search for a wave check the result themselves.
        if (p)
            std::snprintf(p->pi_SourceFileName, sizeof p->pi_SourceFileName, "%s", source);
        return p;
    }
};

TEST_F(ProjectFindingTest, PathFindsByFolderAndNameBeforeSourceFile) {
    const std::string hd = folder.path().string() + "/hd/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
    // Its own folder and name do not match the path searched below, so it can be found through its
    // original file name alone.
    ProjektInfo* bySource = Wave("other.HDP", hd.c_str());
    ASSERT_NE(bySource, nullptr);
    std::snprintf(bySource->pi_OriginalFileNameForHDP, 260, "/music/song.wav");
    EXPECT_EQ(FindProjektForPath("/music/song.wav"), bySource);
    // This project's folder and name together give the same path. Although it was created later it
    // now comes before the match by source, and the search ignores upper and lower case.
    ProjektInfo* byName = Wave("song.wav", "/music/");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(FindProjektForPath("/MUSIC/Song.WAV"), byName);
    EXPECT_EQ(FindProjektForPath("/music/none.wav"), nullptr);
    EXPECT_EQ(FindProjektForPath(""), nullptr);
}

TEST_F(ProjectFindingTest, PreviewNeedsEveryPart) {
    const std::string hd = folder.path().string() + "/hd/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
    const char* media = "/films/trip.mpg";
    ASSERT_NE(Wave("trip_01.HDP", hd.c_str(), media), nullptr);
    ProjektInfo* two = Wave("trip_02.HDP", hd.c_str(), media);
    ASSERT_NE(two, nullptr);
    // Parts 1 and 2 exist, so a request for three parts finds nothing, even though two of them
    // would match.
    EXPECT_EQ(FindPreviewProjekt(media, nullptr, 3, 5), nullptr);
    // Searched from the last part down: the result is part 1's match.
    ProjektInfo* found = FindPreviewProjekt(media, nullptr, 2, 5);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, two);
    // Another source does not count.
    EXPECT_EQ(FindPreviewProjekt("/films/other.mpg", nullptr, 2, 5), nullptr);
}

TEST_F(ProjectFindingTest, KindTestsByExtension) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    struct Case {
        // The name decides the kind, through its extension: the same arrangement is renamed for
        // each case and answers differently. Upper-case and lower-case extensions both occur here,
        // and an ordinary movie name is none of the three kinds.
        const char* name;
        int preview, take, effect;
    } cases[] = {{"x.PRV", 1, 0, 0}, {"x.tak", 0, 1, 0}, {"x.AFX", 0, 0, 1}, {"x.OVQ", 0, 0, 0}};
    for (const Case& c : cases) {
        SetProjektFileName(a, c.name);
        EXPECT_EQ(IsPreviewProjekt(a), c.preview) << c.name;
        EXPECT_EQ(IsTakeProjekt(a), c.take) << c.name;
        EXPECT_EQ(IsEffectProjekt(a), c.effect) << c.name;
    }
    ProjektInfo* w = Wave("w.HDP", "/x/");
    EXPECT_EQ(IsPreviewProjekt(w), 0); // wave projects never
    char path[MAX_PATH];
    EXPECT_EQ(GetProjektFilePath(a, path, MAX_PATH), 1);
}

TEST_F(ProjectFindingTest, InsertTracksKeepsObjectsWithTheirTracks) {
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    PlayListEntry* first = AddObject(a, 0, 0, 10);
    PlayListEntry* third = AddObject(a, 2, 5, 20);
    // The range mark is put on the last track, the one with the object third, to see whether it
    // follows when that track moves.
    a->RangeInfo.ri_FirstTrack = a->RangeInfo.ri_LastTrack = 2;
    // Two tracks go in at index 1: old track 0 stays, the new ones become 1 and 2, old track 1
    // becomes 3 and old track 2 becomes 4.
    EXPECT_EQ(InsertTracks(a, 1, 2, 0), 2);
    ASSERT_EQ(a->pi_SampleInfoList.count, 5);
    EXPECT_EQ(CountedListFirst<PlayListEntry>(Track(a, 0)->si_PlayListEntryList), first);
    EXPECT_EQ(CountedListFirst<PlayListEntry>(Track(a, 4)->si_PlayListEntryList), third);
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 0);
    // Each track also stores its own index, which has to be renumbered for the tracks that moved
    // and set for the new ones.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Track(a, i)->si_TrackIndex, i);
    EXPECT_EQ(a->RangeInfo.ri_FirstTrack, 4); // the mark stays on its track

    // The new track takes index 0, so the object first is now on track 1.
    EXPECT_EQ(InsertTracks(a, 0, 1, TRACKS_AT_FRONT), 1);
    EXPECT_EQ(CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList), first);
    // With this flag the position -1 is accepted, and the track goes to the end.
    EXPECT_EQ(InsertTracks(a, -1, 1, TRACKS_APPEND), 1);
    EXPECT_EQ(a->pi_SampleInfoList.count, 7);
    // The range now starts on track 1, so the new track is expected at index 2 and the object on
    // track 1 stays where it is.
    a->RangeInfo.ri_FirstTrack = 1;
    EXPECT_EQ(InsertTracks(a, -1, 1, TRACKS_AFTER_RANGE), 1);
    EXPECT_EQ(Track(a, 2)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList), first);

    // Refused: outside the arrangement, nothing to insert, a wave project.
    EXPECT_EQ(InsertTracks(a, 99, 1, 0), 0);
    EXPECT_EQ(InsertTracks(a, 0, 0, 0), 0);
    EXPECT_EQ(InsertTracks(Wave("w.HDP", "/x/"), 0, 1, TRACKS_APPEND), 0);
    // 3 tracks at the start, then 2, 1, 1 and 1 more make 8; the refused calls added none.
    EXPECT_EQ(a->pi_SampleInfoList.count, 8);
}

TEST_F(ProjectFindingTest, FreeGroupNumberIsTheLowestUnused) {
    EXPECT_EQ(GetFreeGroupNumber(), 1);
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(1);
    ASSERT_TRUE(a && b);
    // The first arrangement uses 1 and 3. Looking at it alone would give 2, but the second one
    // holds that number, so 4 is the lowest one free.
    AddObject(a, 0, 0, 10)->ple_Group = 1;
    AddObject(a, 1, 0, 10)->ple_Group = 3;
    AddObject(b, 0, 0, 10)->ple_Group = 2; // another open movie counts too
    EXPECT_EQ(GetFreeGroupNumber(), 4);
}

} // namespace
