// The master tempo change, the aspect switches of video objects, stereo partners, unique file
// names, renaming a project's files and the uploads of the absent online album.
#include "ObjectsFixture.h"
#include "../model/TraceLogCapture.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectListServices.h"
#include "model/SampleFileNames.h"
#include "objects/AspectSwitches.h"
#include "objects/MasterTempo.h"
#include "objects/RangeOperations.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "views/DocCommands.h"
#include "views/DocumentRoutines.h"

#include <sys/stat.h>

#include <fstream>

namespace {

using objectstest::ObjectsTest;

// Return codes pinned here: 0 for a change made, 1 when the tempo is already the wanted one,
// E_FAIL for zero or negative. Positions are in samples and must keep their musical place, so
// start * old tempo / new tempo gives the new start.
TEST_F(ObjectsTest, TempoChangesKeepMusicalPositions) {
    ProjektInfo* a = NewArrangement(2, 2000000);
    a->pi_BPM = 120.0;
    a->pi_BPMInitial = 0.0;
    ProjektInfo* w = MemoryWave(480000, 2);
    PlayListEntry* audio = Place(a, w, 0, 48000);
    ASSERT_TRUE(audio);
    std::vector<PlayListEntry*> objects{audio};
    // Starts that do not divide evenly, so that rounding shows. 77777 goes to 155554 at 60, to
    // 93332.4 at 100 and back to 77777 at 120; cutting the fraction off at each step would end at
    // 77776.
    for (int32_t start : {1, 4801, 77777, 123457, 999999})
        objects.push_back(AddObject(a, 1, start, start + 1000));
    std::vector<int32_t> starts;
    for (PlayListEntry* o : objects)
        starts.push_back(o->ple_StartZeit);
    EXPECT_EQ(SetArrangementTempo(a, 120.0, 1.0, nullptr), 1); // the tempo it has: nothing
    EXPECT_EQ(SetArrangementTempo(a, 0.0, 1.0, nullptr), E_FAIL);
    // Both refused tempos must leave the arrangement as it was, which the unchanged start of the
    // audio object confirms.
    EXPECT_EQ(SetArrangementTempo(a, -5.0, 1.0, nullptr), E_FAIL);
    EXPECT_EQ(audio->ple_StartZeit, 48000);

    ASSERT_EQ(SetArrangementTempo(a, 60.0, 1.0, nullptr), 0);
    EXPECT_EQ(a->pi_BPM, 60.0);
    EXPECT_EQ(audio->ple_StartZeit, 96000); // at 1 s before, at 2 s now
    // The factor is the new tempo over the one the object was placed at: 60 / 120.
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(audio, TSPS_FACTOR_TEMPO, a), 0.5f);
    // Back to 120 through 100: every start exactly as it was.
    ASSERT_EQ(SetArrangementTempo(a, 100.0, 1.0, nullptr), 0);
    ASSERT_EQ(SetArrangementTempo(a, 120.0, 1.0, nullptr), 0);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->ple_StartZeit, starts[i]) << i;
    // The excepted object keeps its place.
    PlayListEntry* kept = objects[3];
    // The last argument is the object to leave out. It is the one at 77777, while its neighbour at
    // 4801 moves to about 4801 * 120 / 90 = 6401.
    ASSERT_EQ(SetArrangementTempo(a, 90.0, 1.0, kept), 0);
    EXPECT_EQ(kept->ple_StartZeit, 77777);
    EXPECT_NE(objects[2]->ple_StartZeit, 4801);
}

// Positions of the project's markers of a type.
std::vector<int32_t> MarkersOf(ProjektInfo* p, int32_t type) {
    // The result follows the order of the project's marker list and is not sorted here, so
    // comparisons with ascending positions also check that order.
    std::vector<int32_t> out;
    for (MarkerListEntry* m = FindCursorEntry(p, type, nullptr); m; m = FindNextMarkerOfType(m, type))
        out.push_back(m->mle_StartSample);
    return out;
}

TEST_F(ObjectsTest, BarMarkersOfASourceLandWhereItsObjectPlaysThem) {
    ProjektInfo* w = MemoryWave(480000, 1);
    // Bars each second, beats between; one entry is both.
    for (auto [position, status] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, DME_STATUS_T},
                                                    {24000, DME_STATUS_Q},
                                                    {48000, DME_STATUS_T | DME_STATUS_Q},
                                                    {96000, DME_STATUS_T},
                                                    {300000, DME_STATUS_T},
                                                    {400000, DME_STATUS_B}}) {
        // Each row becomes one entry of the wave project's DSP marker list. Status T yields a bar
        // marker and Q a quarter marker; the B entry at 400000 must yield neither.
        DspMarkerEntry* e = CreateDspMarkerEntry(__FILE__, __LINE__);
        ASSERT_TRUE(e);
        e->dme_Position = position;
        e->dme_Status = status;
        ASSERT_EQ(InsertDspMarkerSorted(w, e), 1);
    }
    // The DSP entries alone do not count as bar markers. They have to be turned into tempo grid
    // markers first.
    EXPECT_FALSE(HasBarMarker(w));
    CreateTempoGridMarkers(w);
    EXPECT_TRUE(HasBarMarker(w));
    EXPECT_EQ(MarkersOf(w, MT_BPM_BAR), (std::vector<int32_t>{0, 48000, 96000, 300000}));
    // 48000 carries both status bits and therefore appears in both lists.
    EXPECT_EQ(MarkersOf(w, MT_BPM_QUARTER), (std::vector<int32_t>{24000, 48000}));

    ProjektInfo* a = NewArrangement(1, 2000000);
    PlayListEntry* o = Place(a, w, 0, 100000);
    ASSERT_TRUE(o);
    // The object plays the source's [40000, 200000) from 100000 on.
    o->ple_StartSample = 40000;
    o->ple_EndSample = 200000;
    // The end on the time line matches the source range: 200000 - 40000 = 160000 samples, from
    // 100000 up to 260000. Both end fields are set to the same value.
    o->ple_EndZeit = o->ple_TempEndZeit = 260000;
    o->ple_Flags &= ~PLE_SELECTED;
    RebuildBarMarkers(a);
    EXPECT_FALSE(HasBarMarker(a)); // only selected objects give theirs
    o->ple_Flags |= PLE_SELECTED;
    RebuildBarMarkers(a);
    // A source position maps to position - 40000 + 100000, so 48000 lands at 108000 and 96000 at
    // 156000. The bars at 0 and 300000 lie outside the range played and are left out.
    EXPECT_EQ(MarkersOf(a, MT_BPM_BAR), (std::vector<int32_t>{108000, 156000}));
    RebuildBarMarkers(a); // built again, not doubled
    EXPECT_EQ(MarkersOf(a, MT_BPM_BAR), (std::vector<int32_t>{108000, 156000}));
    // Deleting the grid takes the quarter markers along with the bars.
    DeleteTempoGridMarkers(w);
    EXPECT_FALSE(HasBarMarker(w));
    EXPECT_TRUE(MarkersOf(w, MT_BPM_QUARTER).empty());
}

// Adds a ready-made video object and a reader for its crop rectangle to the common fixture.
class AspectTest : public ObjectsTest {
protected:
    // A selected 720 x 576 video object on a video wave project of the aspect.
    PlayListEntry* Video(ProjektInfo* a, double aspect) {
        // Every call makes its own wave project, because the aspect ratio is stored in the source
        // project and not in the object.
        ProjektInfo* w = MemoryWave(48000, 2);
        Track(w, 0)->si_Flags |= SI_VIDEO;
        w->pi_AspectRatio = aspect;
        PlayListEntry* o = Place(a, w, 0, 0);
        // If placing fails, the null pointer is handed on and the test has to assert on it.
        if (o) {
            o->ple_Flags |= PLE_SELECTED;
            o->ple_OrigSize[0] = 720;
            o->ple_OrigSize[1] = 576;
        }
        return o;
    }
    static std::vector<int32_t> Crop(const PlayListEntry* o) {
        std::vector<int32_t> v;
        // The rectangle lies in four consecutive effect values starting at FX_CROP, in the order
        // left, top, right, bottom.
        for (int i = 0; i < 4; ++i)
            v.push_back(LoadEffectValue(o, FX_CROP + i));
        return v;
    }
};

TEST_F(AspectTest, CropAndSixteenNineSwitchEachOther) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = Video(a, 4.0 / 3.0);
    ASSERT_TRUE(o);
    EXPECT_EQ(IsVideo16To9(a), 0);
    ToggleCropTo16To9(a);
    EXPECT_EQ(IsCropTo16To9On(a), 1);
    // Full width at 16:9 needs 720 * 9 / 16 = 405 rows. Half of the remaining 171 is 85.5, cut to
    // 85 at the top, and the bottom is 576 - 85 = 491.
    EXPECT_EQ(Crop(o), (std::vector<int32_t>{0, 85, 720, 491}));
    // Switching the cropped 4:3 object to 16:9 removes the crop first.
    ToggleVideo16To9(a);
    // The crop and the 16:9 source are never on together: each toggle turns the other off before
    // it switches its own on. The steps build on each other, so their order matters.
    EXPECT_EQ(IsVideo16To9(a), 1);
    EXPECT_EQ(IsCropTo16To9On(a), 0);
    // Cropping a 16:9 object switches its source to 4:3 first.
    ToggleCropTo16To9(a);
    EXPECT_EQ(IsVideo16To9(a), 0);
    EXPECT_EQ(IsCropTo16To9On(a), 1);
}

TEST_F(AspectTest, AudioObjectsAreLeftAlone) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* w = MemoryWave(48000, 2);
    PlayListEntry* o = Place(a, w, 0, 0);
    ASSERT_TRUE(o);
    // The object is selected, so a missing selection cannot be the reason why the switches pass it
    // by.
    o->ple_Flags |= PLE_SELECTED;
    const double aspect = w->pi_AspectRatio;
    ToggleVideo16To9(a);
    ToggleCropTo16To9(a);
    EXPECT_EQ(IsVideo16To9(a), 0);
    EXPECT_EQ(IsCropTo16To9On(a), 0);
    // Exact comparison is right here, since an untouched double keeps its value.
    EXPECT_EQ(w->pi_AspectRatio, aspect);
    EXPECT_FALSE(IsObjectEffectActive(o, FX_CROP, 0));
}

TEST_F(ObjectsTest, StereoPartners) {
    ProjektInfo* a = NewArrangement(3);
    // Both side flags are cleared before one is set, so the result does not depend on what the
    // fixture gave the tracks.
    Track(a, 0)->si_Flags = (Track(a, 0)->si_Flags & ~(SI_LEFT_TRACK | SI_RIGHT_TRACK)) | SI_LEFT_TRACK;
    Track(a, 1)->si_Flags = (Track(a, 1)->si_Flags & ~(SI_LEFT_TRACK | SI_RIGHT_TRACK)) | SI_RIGHT_TRACK;
    Track(a, 2)->si_Flags &= ~(SI_LEFT_TRACK | SI_RIGHT_TRACK);
    EXPECT_EQ(GetStereoPartnerTrack(Track(a, 0)), Track(a, 1));
    EXPECT_EQ(GetStereoPartnerTrack(Track(a, 1)), Track(a, 0));
    // A track that is neither left nor right has no partner, even next to a complete pair.
    EXPECT_EQ(GetStereoPartnerTrack(Track(a, 2)), nullptr);
}

TEST_F(ObjectsTest, UniqueFileNames) {
    struct Case {
        const char* taken; // files present in the folder
        const char* name;
        const char* expected;
    };
    // A trailing number is counted up and keeps its leading zeros (007 to 008), but may grow a
    // digit (9 to 10). A name without a number gets 1, and a free name comes back unchanged.
    const Case cases[] = {
        {"clip9.wav", "clip9.wav", "clip10.wav"}, {"clip007.wav", "clip007.wav", "clip008.wav"},
        {"clip.wav", "clip.wav", "clip1.wav"},    {"take1234567.wav", "take1234567.wav", "take1234568.wav"},
        {"", "fresh.wav", "fresh.wav"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that files of an earlier row cannot take a name.
        testsupport::ScopedTempDir folder;
        if (*c.taken)
            std::ofstream(folder.file(c.taken)) << "x";
        char out[MAX_PATH];
        ASSERT_TRUE(
            MakeUniqueFileName(out, sizeof out, folder.file(c.name).c_str(), false, true, false, true))
            << c.name;
        EXPECT_STREQ(out, c.expected);
    }
    // An open arrangement's name is taken too, and skipFirst takes the given name as taken.
    NewArrangement(1);
    char out[MAX_PATH];
    // The first flag checks the names of open arrangements, the second the files on disk. The last
    // one returns the bare name without its folder, as the next call with its full path shows.
    ASSERT_TRUE(MakeUniqueFileName(out, sizeof out, "/nowhere/Film.OVQ", true, false, false, true));
    EXPECT_STREQ(out, "Film1.OVQ");
    ASSERT_TRUE(MakeUniqueFileName(out, sizeof out, "/nowhere/x5.txt", false, false, true, false));
    EXPECT_STREQ(out, "/nowhere/x6.txt");
    // After 1000 taken names there is no name: the caller reports it.
    testsupport::ScopedTempDir full;
    std::ofstream(full.file("n")) << "x";
    // With the plain "n" this makes 1000 taken names, n and n1 to n999.
    for (int i = 1; i < 1000; ++i)
        std::ofstream(full.file("n" + std::to_string(i))) << "x";
    EXPECT_FALSE(MakeUniqueFileName(out, sizeof out, full.file("n").c_str(), false, true, false, false));
    // The buffer still held the previous result, so the empty string shows that a failed call
    // clears it.
    EXPECT_STREQ(out, "");
}

TEST_F(ObjectsTest, AFailedRenameRenamesTheEarlierFilesBack) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 1000;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_MONO;
    d.pd_FileName = "old.hdp";
    d.pd_Folder = dir.path().c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_TRUE(p);
    ASSERT_TRUE(Track(p, 0)->si_Extension && Track(p, 1)->si_Extension);
    // Copies, because renaming changes the names held by the tracks.
    const std::string first = Track(p, 0)->si_Extension->fsi_Name,
                      second = Track(p, 1)->si_Extension->fsi_Name;
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    ASSERT_EQ(::stat(second.c_str(), &st), 0);
    // The second track's new name is taken by a folder: its rename fails.
    char blocked[MAX_PATH];
    // Builds the name the rename will want for track index 1 of 2, so that it can be occupied
    // beforehand.
    MakeSampleFileName(blocked, p->pi_DirName, "new.hdp", 1, true, 2);
    ASSERT_EQ(::mkdir(blocked, 0755), 0);
    // The tracks need separate files; otherwise there would be no earlier rename to take back.
    ASSERT_NE(first, second);
    EXPECT_EQ(RenameProjektFiles(p, "new.hdp"), 0);
    EXPECT_STREQ(p->pi_FileName, "old.hdp");
    // Project name, track name and the file on disk must agree again after the failure.
    EXPECT_EQ(std::string(Track(p, 0)->si_Extension->fsi_Name), first);
    EXPECT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(::stat(second.c_str(), &st), 0);
    // Without the obstacle every file goes.
    ::rmdir(blocked);
    EXPECT_EQ(RenameProjektFiles(p, "new.hdp"), 1);
    EXPECT_STREQ(p->pi_FileName, "new.hdp");
    EXPECT_EQ(std::string(Track(p, 1)->si_Extension->fsi_Name), std::string(blocked));
    EXPECT_NE(::stat(first.c_str(), &st), 0);
}

// A hard-disk wave project of one mono track in the test folder.
ProjektInfo* DiskWave(const std::string& folder, const char* name) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 1000;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_MONO;
    d.pd_FileName = name;
    d.pd_Folder = folder.c_str();
    return NewProjekt(&d, 0);
}

TEST_F(ObjectsTest, RenamingAMovieRenamesItsCompanionsOrNothing) {
    ProjektInfo* a = NewArrangement(2);
    // Companions are recognised by the arrangement's own name, Film.OVQ: "Film-1" and "Film-2"
    // belong to it, "Other" does not, although all three are placed in it.
    ProjektInfo* first = DiskWave(dir.path(), "Film-1.hdp");
    ProjektInfo* second = DiskWave(dir.path(), "Film-2.hdp");
    ProjektInfo* other = DiskWave(dir.path(), "Other.hdp");
    ASSERT_TRUE(a && first && second && other);
    ASSERT_TRUE(Place(a, first, 0, 0) && Place(a, second, 1, 0) && Place(a, other, 0, 100000));
    const std::string firstData = Track(first, 0)->si_Extension->fsi_Name;
    const std::string secondData = Track(second, 0)->si_Extension->fsi_Name;
    const std::string otherData = Track(other, 0)->si_Extension->fsi_Name;
    struct stat st {};
    // The second companion's new data file name is taken by a folder: nothing is renamed.
    char blocked[MAX_PATH];
    MakeSampleFileName(blocked, dir.path().c_str(), "Movie-2.hdp", 0, true, 1);
    ASSERT_EQ(::mkdir(blocked, 0755), 0);
    // The failure comes at the second companion, so the first one and the arrangement itself must
    // also still have their old names.
    EXPECT_EQ(RenameWaveProjektFiles(a, dir.file("Movie.OVQ").c_str()), 0);
    EXPECT_STREQ(a->pi_FileName, "Film.OVQ");
    EXPECT_STREQ(first->pi_FileName, "Film-1.hdp");
    EXPECT_EQ(std::string(Track(first, 0)->si_Extension->fsi_Name), firstData);
    EXPECT_EQ(::stat(firstData.c_str(), &st), 0);
    EXPECT_EQ(::stat(secondData.c_str(), &st), 0);
    ::rmdir(blocked);
    // Now the movie and the projects named after it go; the other one keeps its name.
    EXPECT_EQ(RenameWaveProjektFiles(a, dir.file("Movie.OVQ").c_str()), 1);
    EXPECT_STREQ(a->pi_FileName, "Movie.OVQ");
    // Only the leading movie name is exchanged; the "-1" and "-2" endings stay.
    EXPECT_STREQ(first->pi_FileName, "Movie-1.hdp");
    EXPECT_STREQ(second->pi_FileName, "Movie-2.hdp");
    EXPECT_STREQ(other->pi_FileName, "Other.hdp");
    EXPECT_EQ(std::string(Track(second, 0)->si_Extension->fsi_Name), std::string(blocked));
    // The path that was a folder before is now the data file of the second companion.
    EXPECT_EQ(::stat(blocked, &st), 0);
    EXPECT_NE(::stat(secondData.c_str(), &st), 0);
    EXPECT_EQ(::stat(otherData.c_str(), &st), 0);
}

TEST_F(ObjectsTest, SplitStereoNeedsTwoChannels) {
    ProjektInfo* stereo = MemoryWave(1000, 2);
    ProjektInfo* mono = MemoryWave(1000, 1);
    // A wave project is judged by its own channels, an arrangement by the source of its first
    // selected object.
    EXPECT_TRUE(CanSplitStereo(stereo));
    EXPECT_FALSE(CanSplitStereo(mono));
    ProjektInfo* a = NewArrangement(2);
    EXPECT_FALSE(CanSplitStereo(a)); // nothing selected
    PlayListEntry* m = Place(a, mono, 0, 0);
    PlayListEntry* s = Place(a, stereo, 1, 0);
    ASSERT_TRUE(m && s);
    m->ple_Flags &= ~PLE_SELECTED;
    s->ple_Flags |= PLE_SELECTED;
    EXPECT_TRUE(CanSplitStereo(a));
    m->ple_Flags |= PLE_SELECTED;
    EXPECT_FALSE(CanSplitStereo(a)); // the first selected one is mono
    // Starts at a value other than zero, so that the zero below must have been written by the
    // call.
    int32_t out = 7;
    EXPECT_EQ(ClearOutValue(nullptr, a, &out), 0);
    EXPECT_EQ(out, 0);
}

} // namespace

// Without the online album nothing is collected or uploaded; the media pool's upload command says
// so in the log and leaves the list empty.
TEST_F(ObjectsTest, UploadsAnswerThatTheOnlineAlbumIsNotAvailable) {
    modeltest::TraceLogCapture log;
    // The old entry shows that the list is emptied even when nothing can be collected.
    std::vector<std::string> files{"stale.avi"};
    EXPECT_FALSE(CollectUploadableFiles(nullptr, &files));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(CanUploadMediaPoolSelection(0));
    // The command counts as handled although nothing is uploaded; the log line is the only sign of
    // it.
    EXPECT_TRUE(RunDocCommand(NewArrangement(1), 34280));
    EXPECT_TRUE(log.Has("UploadMediaPoolSelection INFO the online album is not available"));
}
