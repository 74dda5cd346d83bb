/*
 * Checks how projects are created, queried, resized, closed and deleted, for both arrangements and
 * wave projects. A test fills a ProjektDescription, hands it to NewProjekt, then compares the
 * resulting ProjektInfo, the two project lists of the global SampleBase and the files in a
 * temporary folder with what it expects. The fixture sets up the sample base before a test and
 * deletes the projects still listed afterwards. It then compares memory use and open file counts
 * with the values taken at the start, so a test also fails when a project leaves something behind.
 * A project kept out of both lists is not found by that cleanup and has to be deleted by the test
 * itself.
 */
#include "model/ProjektConstruction.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektDiskSpace.h"
#include "model/SampleBlocks.h"
#include "model/records/ProjektInfo.h"
#include "model/RangeListEntry.h"
#include "model/SubSamples.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"

#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace modeltest;

// Collects the projects reported with event 1. Only the pointers are kept, and a project may be
// gone by the time a test looks at them, so they serve for comparing identity and must not be
// followed.
class ProjectEvents : public IProjectListener {
public:
    void OnProjectEvent(int, TProgramEvent event, ProjektInfo* project, void*) override {
        if (event == 1)
            closed.push_back(project);
    }
    std::vector<ProjektInfo*> closed;
};

class ProjektConstructionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // Measured after InitSampleBase, so whatever the base allocates for itself belongs to the
        // baseline and is not taken for a leak.
        for (TMemoryType type : kTypes)
            baseline.push_back(GetMemoryTypeBytes(type));
        openFiles = GetOpenFileCount();
    }
    void TearDown() override {
        // The head is fetched anew in each round because DeleteProjekt unlinks it; the loop ends
        // only through that unlinking. Arrangements go before wave projects since objects on their
        // tracks can hold locks on the samples of wave projects.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        // Compared before FreeSampleBase runs, to match the moment at which the baseline was
        // taken. Both sides then include the base's own memory.
        for (size_t i = 0; i < kTypes.size(); ++i)
            EXPECT_EQ(GetMemoryTypeBytes(kTypes[i]), baseline[i]) << "memory type " << kTypes[i];
        EXPECT_EQ(GetOpenFileCount(), openFiles);
        SetCurrentArrangement(nullptr);
        FreeSampleBase();
    }
    // Describes an arrangement in the temporary folder. The description borrows the characters of
    // the fixture's folder string, so it must not outlive the fixture. The name is the same for
    // each arrangement: several of them can be open under one name, unlike hard disk wave
    // projects.
    ProjektDescription Arrangement(int32_t tracks, int32_t length) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = length;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        return d;
    }
    // Describes a wave project. The kind replaces the default sample flags instead of being added
    // to them, so a caller passes the full set, such as SI_MEMORY | SI_STEREO. The name pointer is
    // stored as it is and has to stay valid until NewProjekt has been called.
    ProjektDescription Wave(uint32_t kind, int32_t length, const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_Sample.sd_Flags = kind;
        d.pd_Sample.sd_Length = length;
        d.pd_FileName = name;
        d.pd_Folder = folder.c_str();
        return d;
    }
    const std::vector<TMemoryType> kTypes{MEMTYPE_PROJEKTINFO, MEMTYPE_SAMPLEINFO, MEMTYPE_FILESAMPLEINFO,
                                          MEMTYPE_SAMPLEDATA};
    testsupport::ScopedTempDir dir;
    // Initialised from dir, so dir has to stay declared above it: members are constructed in the
    // order of their declaration.
    std::string folder = dir.str();
    std::vector<int64_t> baseline;
    int32_t openFiles = 0;
};

TEST_F(ProjektConstructionTest, DescriptionDefaults) {
    ProjektDescription d;
    // Filling the structure with a pattern first makes a field that the initialiser leaves
    // untouched show up as garbage instead of a lucky zero.
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_EQ(InitNewProjektDescription(&d), &d);
    EXPECT_EQ(d.pd_Sample.sd_Length, 0);
    EXPECT_EQ(d.pd_Sample.sd_Bits, 16);
    EXPECT_EQ(d.pd_Sample.sd_Flags, 1u);
    EXPECT_EQ(d.pd_Sample.sd_Path[0], '\0');
    EXPECT_EQ(d.pd_TrackCount, 1);
    EXPECT_EQ(d.pd_Type, PI_TYPE_ARRANGEMENT);
    EXPECT_EQ(d.pd_SampleRate, 48000);
    EXPECT_EQ(d.pd_Tempo, 120.0);
    EXPECT_EQ(d.pd_Reserved2, 384);
    EXPECT_EQ(d.pd_FileName, nullptr);
    EXPECT_EQ(GetDefaultSampleRate(), 48000);
}

TEST_F(ProjektConstructionTest, NewArrangement) {
    ProjektDescription d = Arrangement(4, 96000);
    d.pd_PresetIndex = 5;
    ProjektInfo* a = NewProjekt(&d, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pi_Type, PI_TYPE_ARRANGEMENT);
    EXPECT_EQ(a->pi_Size, 96000);
    EXPECT_STREQ(a->pi_FileName, "Film.OVQ");
    EXPECT_STREQ(a->pi_CreationFileName, "Film.OVQ");
    EXPECT_EQ(std::string(a->pi_DirName), folder);
    EXPECT_EQ(a->pi_Periods, 48000);
    EXPECT_EQ(a->pi_GridStep, 1000.0);
    EXPECT_EQ(a->pi_RasterKind, 1);
    EXPECT_EQ(a->pi_RasterOn, 1);
    EXPECT_EQ(a->pi_RasterUnit, 6);
    EXPECT_EQ(a->pi_BarMeasures[0], 4);
    EXPECT_EQ(a->pi_TicksPerBeat, 96);
    EXPECT_EQ(a->pi_BPM, 120.0);
    EXPECT_EQ(a->pi_ViewCount, 1);
    EXPECT_EQ(a->pi_ViewLastTrack[2], 4);
    EXPECT_EQ(a->pi_PresetIndex, 5);
    EXPECT_EQ(a->pi_SampleFlags, SI_CONTAINER);
    EXPECT_EQ(a->pi_Word15, 15);
    EXPECT_EQ(a->pi_GuideWords[1], -1);
    EXPECT_EQ(a->pi_FrameRate, 25.0);
    EXPECT_EQ(a->pi_DrawMode, 2); // the arranger variant that is the default
    EXPECT_EQ(IsOpenArrangement(a), 1);
    EXPECT_EQ(IsOpenSampleProjekt(a), 0);
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, 1);

    // Tracks: stereo containers of length 10 without memory, numbered, nameless.
    ASSERT_EQ(a->pi_SampleInfoList.count, 4);
    int32_t index = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t;
         t = CountedListNext(t), ++index) {
        EXPECT_EQ(t->si_TrackIndex, index);
        EXPECT_EQ(t->si_Name[0], '\0');
        // Sizes count the values of both channels: length 10 in stereo gives 10 * 2 = 20. The
        // visible range below follows the project length of 96000 instead, not the size of the
        // track.
        EXPECT_EQ(t->si_Size, 20);
        EXPECT_EQ(t->si_Flags, SI_CONTAINER | SI_STEREO);
        EXPECT_EQ(t->si_Blocks.count, 0);
        EXPECT_EQ(t->si_SampleRate, 48000);
        EXPECT_EQ(t->si_SubSample, nullptr);
        EXPECT_EQ(t->si_TrackViews[0].tvs_End, 96000);
    }
    // The master track is no member of the track list: the list above holds exactly four nameless
    // tracks although a master exists.
    SampleInfo* master = GetMasterTrack(a);
    ASSERT_NE(master, nullptr);
    EXPECT_STREQ(master->si_Name, "Master");
    EXPECT_EQ(GetFirstMasterObject(a), nullptr);
    // NewProjekt writes into the caller's description. Using one again for a second project would
    // start from changed flags, which is why the tests build a fresh description for each call.
    EXPECT_EQ(d.pd_Sample.sd_Flags, SI_CONTAINER | SI_STEREO); // the description was used for the tracks
}

TEST_F(ProjektConstructionTest, ArrangementFlags) {
    ProjektDescription d = Arrangement(2, 1000);
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetMasterTrack(a), nullptr);
    // A storyboard arrangement when the disc host hands a value over.
    int discValue = 0;
    // The value pointed to is 0, so it is the presence of the pointer that selects the storyboard.
    // It has to be cleared again right after the call: it points to a local variable, and the
    // arrangements made further down are meant to be ordinary ones.
    SampleBase->sb_DiscProjectValue = &discValue;
    // Starts from a cleared word, so a storyboard bit seen afterwards was set by this call.
    SetViewStateWord(0);
    ProjektDescription d2 = Arrangement(2, 1000);
    ProjektInfo* b = NewProjekt(&d2, 0);
    SampleBase->sb_DiscProjectValue = nullptr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pi_DrawMode, FirstDrawModeWith(DRAWMODE_STORYBOARD));
    EXPECT_EQ(b->pi_RasterUnit, 3);
    // One grid step is one film frame: 48000 samples per second / 25 frames per second = 1920
    // samples.
    EXPECT_DOUBLE_EQ(b->pi_GridStep, 48000 / 25.0);
    EXPECT_EQ(GetViewStateWord() & VIEWSTATE_STORYBOARD, VIEWSTATE_STORYBOARD);
    // The display switch stays with flag 0x4.
    ProjektDescription d3 = Arrangement(1, 1000);
    // An ordinary arrangement would clear the storyboard bit, as the last call of this test shows.
    // With the flag the bit from the previous arrangement survives.
    ASSERT_NE(NewProjekt(&d3, NP_KEEP_DISPLAY_MODE), nullptr);
    EXPECT_EQ(GetViewStateWord() & VIEWSTATE_STORYBOARD, VIEWSTATE_STORYBOARD);
    ProjektDescription d4 = Arrangement(1, 1000);
    ASSERT_NE(NewProjekt(&d4, 0), nullptr);
    EXPECT_EQ(GetViewStateWord() & VIEWSTATE_STORYBOARD, 0u);
}

TEST_F(ProjektConstructionTest, NewMemoryWaveProject) {
    // The length is a multiple of 128, the reduction from audio to sub-samples, so the expected
    // sub-sample sizes come out without a remainder.
    ProjektDescription d = Wave(SI_MEMORY | SI_STEREO, 128 * 100, "Take.RAP");
    d.pd_TrackCount = 2;
    ProjektInfo* w = NewProjekt(&d, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pi_Type, PI_TYPE_WAVE);
    EXPECT_EQ(w->pi_Size, 128 * 100);
    EXPECT_EQ(w->pi_TempoValid, 1);
    EXPECT_EQ(w->pi_RasterOn, 0);
    EXPECT_EQ(w->pi_RasterKind, 3);
    // One grid step is one beat: 48000 * 60 / 120 = 24000 samples at the default tempo of 120.
    EXPECT_DOUBLE_EQ(w->pi_GridStep, 48000 * 60 / 120.0);
    EXPECT_EQ(w->pi_BytesPerSample, 2);
    EXPECT_EQ(IsOpenSampleProjekt(w), 1);
    EXPECT_EQ(IsValidProjekt(w), 1);
    EXPECT_EQ(FindOpenWaveProjekt(&d), w);
    ASSERT_EQ(w->pi_SampleInfoList.count, 2);
    SampleInfo* t = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    EXPECT_EQ(t->si_Size, 2 * 128 * 100);
    ASSERT_NE(t->si_SubSample, nullptr);
    // The track holds 2 * 12800 = 25600 values; one sub-sample value per 128 of them makes 200,
    // that is 100 for each channel.
    EXPECT_EQ(t->si_SubSample->si_Size, 200);
    EXPECT_EQ(GetMasterTrack(w), nullptr);

    // Without sub-samples when asked, or when they are switched off.
    ProjektDescription d2 = Wave(SI_MEMORY, 1000, "Other.RAP");
    ProjektInfo* w2 = NewProjekt(&d2, NP_NO_SUBSAMPLES);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(CountedListFirst<SampleInfo>(w2->pi_SampleInfoList)->si_SubSample, nullptr);
    // This switch is global. It is turned on again before the result is asserted, because a
    // failing ASSERT leaves the test at once and would keep sub-samples off for later tests.
    SetSubSamplesEnabled(false);
    ProjektDescription d3 = Wave(SI_MEMORY, 1000, "Third.RAP");
    ProjektInfo* w3 = NewProjekt(&d3, 0);
    SetSubSamplesEnabled(true);
    ASSERT_NE(w3, nullptr);
    EXPECT_EQ(CountedListFirst<SampleInfo>(w3->pi_SampleInfoList)->si_SubSample, nullptr);

    // An unlisted wave project stays out of the list and is deleted cleanly.
    ProjektDescription d4 = Wave(SI_MEMORY, 100, "Hidden.RAP");
    d4.pd_CreationFlags = PD_CREATE_UNLISTED;
    ProjektInfo* hidden = NewProjekt(&d4, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(IsOpenSampleProjekt(hidden), 0);
    // The three listed projects are w, w2 and w3. The hidden one has to be deleted here by hand,
    // as TearDown walks only the lists.
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 3);
    DeleteProjekt(hidden);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 3);
}

TEST_F(ProjektConstructionTest, HardDiskWaveProjectFiles) {
    // The project name supplies the stem of its files: Rec.HDP leads to Rec.WAV for the audio and
    // Rec.H0 for the sub-samples.
    ProjektDescription d = Wave(SI_HARDDISK | SI_WAVE, 128 * 50, "Rec.HDP");
    ProjektInfo* w = NewProjekt(&d, 0);
    ASSERT_NE(w, nullptr);
    const std::string data = dir.file("Rec.WAV");
    const std::string sub = dir.file("Rec.H0");
    EXPECT_TRUE(CoreFileExists(data.c_str()));
    EXPECT_TRUE(CoreFileExists(sub.c_str()));
    SampleInfo* t = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    EXPECT_EQ(std::string(t->si_Extension->fsi_Name), data);

    // The same folder and name cannot be opened twice.
    {
        ShownMessages shown;
        // The name differs from the open project's only in upper and lower case, so the check for
        // a name in use ignores case. The message quotes the name as it was asked for, not as the
        // open project spells it.
        ProjektDescription again = Wave(SI_HARDDISK | SI_WAVE, 100, "REC.hdp");
        EXPECT_EQ(NewProjekt(&again, 0), nullptr);
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0], "Le fichier\n" + dir.file("REC.hdp") +
                                      "\nest déjà ouvert ! Veuillez utiliser un autre nom !");
    }
    // Deleting a project made in this run removes its files.
    DeleteProjekt(w);
    EXPECT_FALSE(CoreFileExists(data.c_str()));
    EXPECT_FALSE(CoreFileExists(sub.c_str()));
}

TEST_F(ProjektConstructionTest, KeptHardDiskProjectLeavesItsFiles) {
    ProjektDescription d = Wave(SI_HARDDISK | SI_WAVE, 1000, "Media.HDP");
    ProjektInfo* w = NewProjekt(&d, NP_NO_SUBSAMPLES);
    ASSERT_NE(w, nullptr);
    // Without this flag DeleteProjekt would remove the file just created, and there would be
    // nothing to reopen below.
    w->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    DeleteProjekt(w);
    EXPECT_TRUE(CoreFileExists(dir.file("Media.WAV").c_str()));

    // Taking the existing files again: the WAVE file is opened, not made anew.
    ProjektDescription again = Wave(SI_HARDDISK | SI_WAVE | SI_SUBSAMPLES, 1000, "Media.HDP");
    ProjektInfo* w2 = NewProjekt(&again, NP_EXISTING_FILES | NP_NO_SUBSAMPLES);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(CountedListFirst<SampleInfo>(w2->pi_SampleInfoList)->si_Size, 1000);
    // The flag is set on the new ProjektInfo too, so that the WAVE file outlives this deletion as
    // well and is removed by the explicit call further down.
    w2->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    DeleteProjekt(w2);

    // A track file that cannot be taken: nothing stays open and the files stay.
    std::filesystem::remove(dir.file("Media.WAV"));
    ShownMessages shown;
    ProjektDescription missing = Wave(SI_HARDDISK | SI_WAVE | SI_SUBSAMPLES, 1000, "Media.HDP");
    // A recognisable text in the sub-sample file shows that the failed call neither deletes nor
    // rewrites a file it did not create. NP_NO_SUBSAMPLES is left out this time, so sub-samples
    // are part of the request.
    testsupport::WriteFileText(dir.file("Media.H0"), "keep");
    EXPECT_EQ(NewProjekt(&missing, NP_EXISTING_FILES), nullptr);
    // The empty list shows that no half-built project stays registered; an open handle left behind
    // would show in the file count compared by TearDown.
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    EXPECT_EQ(testsupport::ReadFileText(dir.file("Media.H0")), "keep");
}

// Covers a wrong type, a negative track count, an unusable bit depth and a null description. Each
// has to yield nullptr, and the two list counts at the end show for all of them together that
// nothing was registered.
TEST_F(ProjektConstructionTest, BadDescriptionsMakeNothing) {
    ShownMessages shown;
    ProjektDescription d = Arrangement(2, 1000);
    d.pd_Type = 3;
    EXPECT_EQ(NewProjekt(&d, 0), nullptr);
    ProjektDescription negative = Arrangement(-1, 1000);
    EXPECT_EQ(NewProjekt(&negative, 0), nullptr);
    ProjektDescription bits = Wave(SI_MEMORY, 1000, "Bits.RAP");
    bits.pd_Sample.sd_Bits = 40;
    EXPECT_EQ(NewProjekt(&bits, 0), nullptr);
    EXPECT_TRUE(shown.Contains("Bad bit resolution"));
    EXPECT_EQ(NewProjekt(nullptr, 0), nullptr);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, 0);
    // Deleting null is answered with a message and leaves the test running.
    DeleteProjekt(nullptr);
    EXPECT_TRUE(shown.Contains("No PI in DeleteProjekt"));
}

TEST_F(ProjektConstructionTest, DeleteReleasesEverythingAndNotifies) {
    ProjectEvents events;
    GetProgramListenerAccu()->AddProjectListener(&events);
    ProjektDescription d = Arrangement(3, 5000);
    ProjektInfo* a = NewProjekt(&d, 0);
    ASSERT_NE(a, nullptr);
    // A marker, a range and a DSP marker from their pools.
    auto* m = static_cast<MarkerListEntry*>(
        AllocElement(POOL_MARKERLISTENTRY, sizeof(MarkerListEntry), "t", 1, 500, 0));
    // The entry belongs to the arrangement from here on. The list and its counter are passed
    // separately, and both have to be those of the same list.
    ListAddTail(&a->pi_CursorList.list, &m->mle_Node, &a->pi_CursorList.count, 0);
    auto* r = static_cast<RangeListEntry*>(
        AllocElement(POOL_RANGELISTENTRY, sizeof(RangeListEntry), "t", 1, 500, 0));
    ListAddTail(&a->pi_RangeList.list, &r->ble_Node, &a->pi_RangeList.count, 0);
    DspMarkerEntry* dsp = CreateDspMarkerEntry(__FILE__, __LINE__);
    ASSERT_TRUE(InsertDspMarkerSorted(a, dsp));
    // The free counts are read after the three entries were taken, so giving each one back raises
    // its pool by exactly one.
    const int32_t markersFree = GetPoolFreeCount(POOL_MARKERLISTENTRY);
    const int32_t rangesFree = GetPoolFreeCount(POOL_RANGELISTENTRY);
    const int32_t dspFree = GetPoolFreeCount(POOL_DSPMARKER);

    DeleteProjekt(a);
    // The pointer is stale after DeleteProjekt. Both queries are still expected to answer 0 for
    // it.
    EXPECT_EQ(IsOpenArrangement(a), 0);
    EXPECT_EQ(IsValidProjekt(a), 0);
    ASSERT_EQ(events.closed.size(), 1u);
    EXPECT_EQ(events.closed[0], a);
    EXPECT_EQ(GetPoolFreeCount(POOL_MARKERLISTENTRY), markersFree + 1);
    EXPECT_EQ(GetPoolFreeCount(POOL_RANGELISTENTRY), rangesFree + 1);
    EXPECT_EQ(GetPoolFreeCount(POOL_DSPMARKER), dspFree + 1);
    // The listener is a local object, so it has to be unregistered before the test returns;
    // otherwise the list of listeners would keep a dangling pointer.
    GetProgramListenerAccu()->RemoveProjectListener(&events);
}

// The tag and INFO texts a project holds go with it: title, artist and album alike.
TEST_F(ProjektConstructionTest, DeleteFreesTheTagTexts) {
    const int64_t before = GetMemoryTypeBytes(PI_INFO_TEXT_MEMTYPE);
    ProjektDescription d = Arrangement(1, 1000);
    ProjektInfo* a = NewProjekt(&d, 0);
    ASSERT_NE(a, nullptr);
    for (char** slot : {&a->pi_InfoName, &a->pi_InfoArtist, &a->pi_InfoAlbum}) {
        *slot = static_cast<char*>(CoreAlloc(6, PI_INFO_TEXT_MEMTYPE));
        ASSERT_NE(*slot, nullptr);
        std::memcpy(*slot, "texts", 6);
    }
    EXPECT_EQ(GetMemoryTypeBytes(PI_INFO_TEXT_MEMTYPE), before + 18);
    DeleteProjekt(a);
    EXPECT_EQ(GetMemoryTypeBytes(PI_INFO_TEXT_MEMTYPE), before);
}

TEST_F(ProjektConstructionTest, CloseAllArrangementsStopsAtAMarkedOne) {
    ProjektDescription d1 = Arrangement(1, 100);
    ProjektInfo* first = NewProjekt(&d1, 0);
    ProjektDescription d2 = Arrangement(1, 100);
    ProjektInfo* second = NewProjekt(&d2, 0);
    ProjektDescription d3 = Arrangement(1, 100);
    ProjektInfo* third = NewProjekt(&d3, 0);
    ASSERT_TRUE(first && second && third);
    // Closing goes through the arrangements from the first one on and gives up at the marked one
    // with result 0. The first is therefore gone, while the third stays open although it carries
    // no mark.
    second->pi_StateFlags |= PI_STATE_STOP_CLOSE_ALL;
    EXPECT_EQ(CloseAllArrangements(), 0);
    EXPECT_EQ(IsOpenArrangement(first), 0);
    EXPECT_EQ(IsOpenArrangement(second), 1);
    EXPECT_EQ(IsOpenArrangement(third), 1);
    // With the mark removed the next call can run to the end and return 1.
    second->pi_StateFlags &= ~PI_STATE_STOP_CLOSE_ALL;

    // Closing everything removes this run's export temporaries, never the user's files.
    const std::string temporary = dir.file("render.WOXV");
    const std::string users = dir.file("mine.WOXV");
    testsupport::WriteFileText(temporary, "t");
    testsupport::WriteFileText(users, "u");
    // Both files carry the same extension and lie in the same folder. Only the registration tells
    // them apart, so a cleanup by file pattern would also delete the user's file.
    RegisterExportTemporary(temporary.c_str());
    // A wave project is opened as well, to show that the complete run of CloseAllArrangements
    // empties both project lists and not just the one for arrangements.
    ProjektDescription w = Wave(SI_MEMORY, 100, "W.RAP");
    ASSERT_NE(NewProjekt(&w, 0), nullptr);
    EXPECT_EQ(CloseAllArrangements(), 1);
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, 0);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    EXPECT_FALSE(CoreFileExists(temporary.c_str()));
    EXPECT_TRUE(CoreFileExists(users.c_str()));
}

// Closing a wave project in bulk depends on three things: whether a sample of it is locked,
// whether the project carries the cleanup flag when only flagged ones are to go, and whether
// closing is suppressed globally.
TEST_F(ProjektConstructionTest, ClosingRespectsUsersAndFlags) {
    ProjektDescription wd = Wave(SI_MEMORY, 100, "Used.RAP");
    ProjektInfo* used = NewProjekt(&wd, 0);
    ProjektDescription fd = Wave(SI_MEMORY, 100, "Flagged.RAP");
    ProjektInfo* flagged = NewProjekt(&fd, 0);
    ProjektDescription od = Wave(SI_MEMORY, 100, "Other.RAP");
    ProjektInfo* other = NewProjekt(&od, 0);
    ASSERT_TRUE(used && flagged && other);
    LockSample(CountedListFirst<SampleInfo>(used->pi_SampleInfoList));
    flagged->pi_StateFlags |= PI_STATE_CLOSE_IN_CLEANUP;
    // The locked project gets the flag too, so that its survival below can only come from the
    // lock.
    used->pi_StateFlags |= PI_STATE_CLOSE_IN_CLEANUP;

    CloseFlaggedSampleProjekts();
    EXPECT_EQ(IsOpenSampleProjekt(flagged), 0);
    EXPECT_EQ(IsOpenSampleProjekt(used), 1); // an object still uses it
    EXPECT_EQ(IsOpenSampleProjekt(other), 1);

    SetSampleProjektClosingSuppressed(true);
    CloseAllSampleProjekts();
    EXPECT_EQ(IsOpenSampleProjekt(other), 1);
    // The suppression is a global state and does not end by itself. Once it is lifted the same
    // call closes the unlocked project, while the locked one still stays.
    SetSampleProjektClosingSuppressed(false);
    CloseAllSampleProjekts();
    EXPECT_EQ(IsOpenSampleProjekt(other), 0);
    EXPECT_EQ(IsOpenSampleProjekt(used), 1);
    // Balances the LockSample above, so the project has no user left when TearDown deletes it.
    UnLockSample(CountedListFirst<SampleInfo>(used->pi_SampleInfoList));

    ProjektDescription ad = Arrangement(1, 100);
    ProjektInfo* a = NewProjekt(&ad, 0);
    ProjektDescription bd = Arrangement(1, 100);
    ProjektInfo* b = NewProjekt(&bd, 0);
    b->pi_StateFlags |= PI_STATE_CLOSE_IN_CLEANUP;
    CloseFlaggedArrangements();
    EXPECT_EQ(IsOpenArrangement(a), 1);
    EXPECT_EQ(IsOpenArrangement(b), 0);
}

TEST_F(ProjektConstructionTest, Queries) {
    ProjektDescription ad = Arrangement(1, 100);
    ProjektInfo* a = NewProjekt(&ad, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(IsVisibleArrangement(a), 0); // no view
    // Visibility only asks whether a view is set, so the address of any variable will do here. It
    // is taken back below, before the arrangement is deleted.
    int view = 0;
    a->pi_View = &view;
    EXPECT_EQ(IsVisibleArrangement(a), 1);
    SetProjektFileName(a, "virtclip");
    EXPECT_EQ(IsVisibleArrangement(a), 0); // the virtual clip is never visible
    EXPECT_STREQ(GetProjektName(a), "virtclip");
    EXPECT_GE(GetViewRequestCount(a, VR_UPDATE_CAPTION), 1);
    EXPECT_STREQ(GetProjektName(nullptr), "No VIP");
    a->pi_View = nullptr;

    EXPECT_EQ(IsMarkedOpenArrangement(a), 0);
    EXPECT_EQ(AnyMarkedOpenArrangement(), 0);
    a->pi_StateFlags |= PI_STATE_MARKED;
    EXPECT_EQ(IsMarkedOpenArrangement(a), 1);
    EXPECT_EQ(AnyMarkedOpenArrangement(), 1);

    // A MIDI sub-project counts as an open wave project.
    ProjektDescription md = Wave(SI_MEMORY, 100, "Midi.RAP");
    // Kept out of the wave project list, so it counts as open below solely through the MIDI list
    // of the arrangement. An unlisted project without such a link is not reported as open.
    md.pd_CreationFlags = PD_CREATE_UNLISTED;
    ProjektInfo* midi = NewProjekt(&md, 0);
    ASSERT_NE(midi, nullptr);
    midi->pi_Flags2 |= PI2_MIDI_SUBPROJECT;
    ListAddTail(&a->pi_MidiProjects.list, &midi->pi_Node, &a->pi_MidiProjects.count, 0);
    EXPECT_EQ(IsMidiSubProjekt(a, midi), 1);
    EXPECT_EQ(IsOpenSampleProjekt(midi), 1);
    EXPECT_EQ(IsValidProjekt(nullptr), 0);

    SetCurrentArrangement(a);
    EXPECT_EQ(GetCurrentArrangement(), a);
    EXPECT_EQ(GetFreeMovieNumber("Film.OVQ"), 1);
    EXPECT_EQ(GetFreeMovieNumber(nullptr), 0);

    SampleInfo t{};
    std::snprintf(t.si_Name, sizeof t.si_Name, "Voix");
    // The last argument decides about the name: 1 keeps it, 0 clears it along with setting the new
    // index.
    SetTrackIndex(&t, 3, 1);
    EXPECT_EQ(t.si_TrackIndex, 3);
    EXPECT_STREQ(t.si_Name, "Voix");
    SetTrackIndex(&t, 4, 0);
    EXPECT_EQ(t.si_Name[0], '\0');

    // The sub-project is in neither global list, so TearDown could not find it if this call left
    // it behind. Deleting the current arrangement also resets the current one to null.
    DeleteProjekt(a); // takes its MIDI sub-project with it
    EXPECT_EQ(GetCurrentArrangement(), nullptr);
}

TEST_F(ProjektConstructionTest, NewProjektLikeTakesTheTemplateShape) {
    ProjektDescription d = Arrangement(3, 1000);
    d.pd_SampleRate = 44100;
    ProjektInfo* model = NewProjekt(&d, 0);
    ASSERT_NE(model, nullptr);
    model->pi_DrawMode = 2;
    // 27 differs from the 15 that a new arrangement starts with, so finding it in the copy proves
    // that it came from the template.
    model->pi_Word15 = 27;
    SetCurrentArrangement(model);
    // With null as template the current arrangement is used, which is why it is set just before.
    // The track count and sample rate are taken over but not the length: the new project gets
    // 44100 samples, one second at that rate, instead of 1000.
    ProjektInfo* like = NewProjektLike("Clip.prv", nullptr);
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->pi_SampleInfoList.count, 3);
    EXPECT_EQ(like->pi_Periods, 44100);
    EXPECT_EQ(like->pi_Size, 44100);
    EXPECT_EQ(like->pi_DrawMode, 2);
    EXPECT_EQ(like->pi_Word15, 27);
    EXPECT_STREQ(like->pi_FileName, "Clip.prv");
}

// An object on an arrangement's track holds its wave project open until the arrangement goes.
TEST_F(ProjektConstructionTest, ObjectsKeepTheirWaveProjectsOpen) {
    ProjektDescription wd = Wave(SI_MEMORY, 128 * 40, "Source.RAP");
    // Created without sub-samples, so that CreateMissingSubSamples has something to add later.
    ProjektInfo* w = NewProjekt(&wd, NP_NO_SUBSAMPLES);
    ProjektDescription ad = Arrangement(2, 10000);
    ProjektInfo* a = NewProjekt(&ad, 0);
    ASSERT_TRUE(w && a);
    SampleInfo* source = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_NE(o, nullptr);
    // The lock belongs to the object now. Deleting the arrangement deletes the object and releases
    // the lock, which the user count of 0 at the end confirms.
    o->ple_Sample = LockSample(source);
    o->ple_PI = w;
    SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);

    CloseAllSampleProjekts();
    EXPECT_EQ(IsOpenSampleProjekt(w), 1);

    // Objects of a visible arrangement get the sub-samples their audio lacks.
    EXPECT_EQ(CreateMissingSubSamples(a), 1);
    EXPECT_EQ(source->si_SubSample, nullptr); // not visible yet
    int view = 0;
    a->pi_View = &view;
    EXPECT_EQ(CreateMissingSubSamples(a), 1);
    ASSERT_NE(source->si_SubSample, nullptr);
    // 128 * 40 mono samples reduced by 128 leave 40 values.
    EXPECT_EQ(source->si_SubSample->si_Size, 40);
    a->pi_View = nullptr;

    DeleteProjekt(a);
    EXPECT_EQ(source->si_Users, 0);
    CloseAllSampleProjekts();
    EXPECT_EQ(IsOpenSampleProjekt(w), 0);
}

TEST_F(ProjektConstructionTest, ProjectLengthReachesTracksAndSubSamples) {
    ProjektDescription d = Wave(SI_MEMORY | SI_STEREO, 128 * 10, "Len.RAP");
    ProjektInfo* w = NewProjekt(&d, 0);
    ASSERT_NE(w, nullptr);
    SampleInfo* t = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    ASSERT_NE(t->si_SubSample, nullptr);
    // Lengths count samples per channel. Growing from 1280 to 38400 gives the stereo track 2 *
    // 38400 = 76800 values and its sub-samples 76800 / 128 = 600.
    SetProjektSampleSize(w, 128 * 300);
    EXPECT_EQ(w->pi_Size, 128 * 300);
    EXPECT_EQ(t->si_Size, 2 * 128 * 300);
    EXPECT_EQ(t->si_SubSample->si_Size, 2 * 300);
    // The second level reduces the first by 128 again: 300 / 128 leaves 2 whole steps per channel,
    // so 4 values in all.
    EXPECT_EQ(t->si_SubSample->si_SubSample->si_Size, 2 * 2);
    // The new part's overview is built from the new audio.
    BlockEntry* b = FindBlockEntry(t, 2 * 128 * 200 + 1);
    static_cast<int16_t*>(b->be_Memory)[2 * 128 * 200 + 1 - b->be_FirstSample] = -700;
    // The audio was written directly into the block, so the sub-samples know nothing of it until
    // this call. It starts at position 128 * 150, before the changed sample, which therefore lies
    // in the rebuilt part.
    UpdateSubSamplesFrom(t, 2 * 128 * 150);
    // Position 25600 / 128 = 200 in the sub-samples, again in the second channel.
    BlockEntry* s = FindBlockEntry(t->si_SubSample, 2 * 200 + 1);
    EXPECT_EQ(static_cast<int16_t*>(s->be_Memory)[2 * 200 + 1 - s->be_FirstSample],
              700); // a peak magnitude, never negative
    // A negative length is ignored and the former one stays.
    SetProjektSampleSize(w, -1);
    EXPECT_EQ(w->pi_Size, 128 * 300);
}

TEST_F(ProjektConstructionTest, DiskSpaceIsCheckedForNewHardDiskProjects) {
    ProjektDescription d = Wave(SI_HARDDISK | SI_WAVE | SI_STEREO, 1000, "Big.HDP");
    d.pd_TrackCount = 2;
    // Two tracks of two channels with 1000 samples of 2 bytes take 8000 bytes; the sub-samples add
    // 8000 / 128 = 62 in whole numbers, and with the fixed 80 the estimate is 8142. Passing a
    // project as well, as below, raises it by 36.
    EXPECT_EQ(EstimateProjektDiskBytes(nullptr, &d, 2), 2 * 2 * 1000 * 2 + 8000 / 128 + 80);
    ProjektInfo header{};
    EXPECT_EQ(EstimateProjektDiskBytes(&header, &d, 2), 2 * 2 * 1000 * 2 + 8000 / 128 + 80 + 36);
    ProjektDescription outside = Wave(SI_HARDDISK | SI_NOFILE, 12800, "Ogg.HDP");
    // With SI_NOFILE the audio itself is not counted. 12800 mono samples of 2 bytes are 25600
    // bytes, of which the estimate takes 25600 / 128 = 200 plus 25600 / 8 = 3200, together 3400.
    EXPECT_EQ(EstimateProjektDiskBytes(nullptr, &outside, 1), 25600 / 128 + 25600 / 8);

    {
        ShownMessages shown;
        const std::string missing = dir.file("gone/deeper");
        ProjektDescription nowhere = Wave(SI_HARDDISK | SI_WAVE, 1000, "X.HDP");
        nowhere.pd_Folder = missing.c_str();
        EXPECT_EQ(NewProjekt(&nowhere, 0), nullptr);
        EXPECT_TRUE(shown.Contains("Chemin d'accès introuvable"));
    }
    {
        // More than any disk holds: the user is asked and cancels.
        ShownMessages shown;
        shown.answer = 2;
        ProjektDescription huge = Wave(SI_HARDDISK | SI_WAVE | SI_STEREO, 0x7FFFFFFF, "Huge.HDP");
        huge.pd_Sample.sd_Bits = 32;
        huge.pd_TrackCount = 16;
        EXPECT_EQ(NewProjekt(&huge, 0), nullptr);
        EXPECT_TRUE(shown.Contains("Espace disque insuffisant"));
        // Cancelling comes before the project is registered or leads to its removal; either way
        // the list has to be empty afterwards.
        EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    }
}

} // namespace

namespace {
// Global because the hook is a plain function that receives nothing but the project, so it has no
// other place to store what it hears.
std::vector<ProjektInfo*> g_freed;
void RecordFreed(ProjektInfo* project) {
    g_freed.push_back(project);
}
} // namespace

TEST_F(ProjektConstructionTest, FreedHooksHearEveryDeletedProject) {
    ASSERT_TRUE(AddProjektFreedHook(&RecordFreed));
    // Registering the same function again also returns true but adds no second entry. The single
    // recording after the deletion below shows this; a duplicate would have given two.
    ASSERT_TRUE(AddProjektFreedHook(&RecordFreed)); // once only
    EXPECT_FALSE(AddProjektFreedHook(nullptr));
    // The vector outlives a single test, so it is emptied before the counting starts.
    g_freed.clear();
    // Neither a file name nor a folder is set here: an arrangement can be created without them.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Sample.sd_Length = 48000;
    ProjektInfo* a = NewProjekt(&d, 0);
    ASSERT_NE(a, nullptr);
    DeleteProjekt(a);
    ASSERT_EQ(g_freed.size(), 1u);
    // The project is already freed, so the stored pointer is compared and not followed.
    EXPECT_EQ(g_freed[0], a);
}
