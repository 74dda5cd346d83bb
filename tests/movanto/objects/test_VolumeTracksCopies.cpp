// Object volume, track insertion and deletion, and processed copies of wave projects (checked
// against sox's reverse).
#include "ObjectsFixture.h"
#include "views/DocObjectServices.h"

#include "core/ConfiguredDirectories.h"
#include "model/NewProjects.h"
#include "model/UndoHistory.h"
#include "objects/ObjectCommands.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectVolume.h"
#include "objects/ProcessedCopies.h"
#include "objects/TrackEditing.h"
#include "project/WaveProjectLoading.h"

#include <cfloat>
#include <fstream>

namespace {

using objectstest::ObjectsTest;
using objectstest::ShownMessagesProbe;

TEST_F(ObjectsTest, VolumeStepsAndDecibels) {
    struct Case {
        int32_t command;
        int32_t volume;
    };
    // 10^(dB / 20) x 65535, rounded; 0 dB exactly unity.
    const Case cases[] = {{32807, 655350}, {32808, 260900}, {32809, 130760}, {32810, 92571}, {32811, 65535},
                          {32812, 46395},  {32813, 32845},  {32814, 16462},  {32815, 6554}};
    // The commands run from loud to quiet: +20, +12, +6, +3, 0, -3, -6, -12 and -20 dB. For 32812,
    // 10^(-3 / 20) is 0.70795, and times 65535 that rounds to 46395.
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement(1);
        ProjektInfo* w = MemoryWave(1000, 2);
        PlayListEntry* audio = Place(a, w, 0, 0);
        ASSERT_TRUE(audio);
        audio->ple_Flags |= PLE_SELECTED;
        // This object is selected too, yet the call answers 1: objects without an audio sample are
        // neither changed nor counted.
        PlayListEntry* picture = AddObject(a, 0, 5000, 6000, PLE_SELECTED); // no audio sample
        EXPECT_EQ(SetVolumeStepOfSelected(a, c.command), 1) << c.command;
        EXPECT_EQ(audio->ple_Volume, c.volume) << c.command;
        EXPECT_EQ(picture->ple_Volume, PLE_DEFAULT_VOLUME);
        // Each case gets its own movie and wave, so no volume carries over. The movie goes first,
        // because its object refers to the wave.
        DeleteProjekt(a);
        DeleteProjekt(w);
    }
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 100);
    o->ple_Volume = 0xffff;
    EXPECT_DOUBLE_EQ(GetObjectVolumeDb(o), 0.0);
    o->ple_Volume = 0;
    // Silence has no finite decibel value. The answer is DBL_MIN, the smallest positive normal
    // double and not a large negative number, so a caller has to test for it. A null object gives
    // 0.0.
    EXPECT_EQ(GetObjectVolumeDb(o), DBL_MIN);
    EXPECT_EQ(GetObjectVolumeDb(nullptr), 0.0);
    // The volume it already has: no redraw mark, no undo step.
    o->ple_Volume = 1234;
    o->ple_Flags = 0;
    const int32_t undo = GetUndoCount(a);
    SetObjectVolume(o, 1234, true, true, true);
    EXPECT_EQ(o->ple_Flags & PLE_CHANGED, 0u);
    EXPECT_EQ(GetUndoCount(a), undo);
    SetObjectVolumeLinear(o, 0.5, false);
    // Half of 65535 is 32767.5, which is rounded up.
    EXPECT_EQ(o->ple_Volume, 32768);
    // The probe has to exist before the call whose message it is to catch.
    ShownMessagesProbe shown;
    EXPECT_EQ(SetVolumeStepOfSelected(a, CMD_VOLUME_OTHER), 0);
    EXPECT_TRUE(shown.Contains("Not yet implemented."));
}

TEST_F(ObjectsTest, TracksAppendedInsertedAndDeleted) {
    ProjektInfo* a = NewArrangement(2, 10000);
    AddObject(a, 0, 0, 1000);
    AddObject(a, 1, 2000, 3000);
    ASSERT_TRUE(InsertTracksByFlags(a, INSERT_TRACKS_APPEND | INSERT_TRACKS_UNDO, 2));
    EXPECT_EQ(a->pi_SampleInfoList.count, 4);
    // Duplicating the selected track 1 with its objects, right behind it.
    SetSelectedTracks(a, 1, 1);
    // Without the append flag the new track goes behind the selected one, so the copy of track 1
    // is track 2 and the movie now has five tracks.
    SampleInfo* copy = InsertTracksByFlags(a, INSERT_TRACKS_COPY_OBJECTS, 1);
    ASSERT_EQ(copy, Track(a, 2));
    EXPECT_EQ(Objects(a, 2), (std::vector<std::string>{"2000-3000"}));
    int32_t index = 0;
    // The insertion in the middle must renumber the tracks behind it: the stored index has to
    // equal the position in the list, without gaps.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
        EXPECT_EQ(t->si_TrackIndex, index);
    // Deleting the objects of every track in the range with shift shortens the arrangement.
    SetSelectedTracks(a, 0, 4);
    // The range is 2000 long. Track 0 keeps 0-500 of its object 0-1000. Track 1 keeps 2500-3000 of
    // 2000-3000, and the shift moves that to 500-1000.
    a->RangeInfo.ri_Left = 500;
    a->RangeInfo.ri_Right = 2500;
    const int32_t size = a->pi_Size;
    ASSERT_EQ(DeleteTracksOrObjects(a, false, true, true), 1);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-500"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"500-1000"}));
    EXPECT_EQ(a->pi_Size, size - 2000);
    // Deleting tracks 1 and 2; every track is refused.
    SetSelectedTracks(a, 1, 2);
    ASSERT_EQ(DeleteTracksOrObjects(a, true, false, true), 1);
    // Five tracks less two. The copy of track 1 went with it, so an empty track has moved up to
    // index 1.
    EXPECT_EQ(a->pi_SampleInfoList.count, 3);
    EXPECT_TRUE(Objects(a, 1).empty());
    // Both arguments are indexes and the last one is included, so 0 to 2 covers all three
    // remaining tracks.
    SetSelectedTracks(a, 0, 2);
    EXPECT_EQ(DeleteTracksOrObjects(a, true, false, true), 0);
    EXPECT_EQ(a->pi_SampleInfoList.count, 3);
}

// "Ajouter piste" appends one track with its undo step, up to the track count of a new movie; its
// item is greyed once the movie has them all.
TEST_F(ObjectsTest, TheAddTrackCommandAppendsOneTrackUpToTheNewMoviesCount) {
    ProjektInfo* a = NewArrangement(ARRANGEMENT_TRACK_LIMIT - 1, 10000);
    const int32_t steps = a->pi_UndoPIList.count;
    // Registering fills in the command state function asked for below. RunObjectCommand works
    // without it, as the call after unregistering shows.
    RegisterObjectServices();
    const auto state = GetDocObjectServices().commandState;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state(a, CMD_ADD_TRACK), 1) << "a track short of a new movie's";
    EXPECT_TRUE(RunObjectCommand(a, CMD_ADD_TRACK));
    EXPECT_EQ(state(a, CMD_ADD_TRACK), 0) << "all the tracks a movie takes";
    UnregisterObjectServices();
    EXPECT_EQ(a->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    EXPECT_EQ(a->pi_UndoPIList.count, steps + 1);
    // The result says that the command was recognised, not that a track was added. Only the two
    // counts tell that, and neither moves.
    EXPECT_TRUE(RunObjectCommand(a, CMD_ADD_TRACK)) << "taken, though nothing is added";
    EXPECT_EQ(a->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    EXPECT_EQ(a->pi_UndoPIList.count, steps + 1);
}

TEST_F(ObjectsTest, MonoTrackPairsStayEven) {
    ProjektInfo* a = NewArrangement(2, 10000);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        t->si_Channels = 1;
    ASSERT_TRUE(InsertTracksByFlags(a, INSERT_TRACKS_APPEND, 1));
    // Two tracks plus one requested would be three, which would leave a mono track without its
    // partner, so a fourth is added.
    EXPECT_EQ(a->pi_SampleInfoList.count, 4); // the requested track and its partner
    int32_t n = 0;
    // Even indexes are left and odd ones right. The two old tracks are checked as well, although
    // the test gave them no such flags.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++n)
        EXPECT_EQ(t->si_Flags & (SI_LEFT_TRACK | SI_RIGHT_TRACK), n % 2 ? SI_RIGHT_TRACK : SI_LEFT_TRACK)
            << n;
}

// Sends the copies that processing makes into the test's own folder. If setting the folder fails,
// the ASSERT in SetUp keeps the test body from running.
class CopyTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
    }
    // The factor matters for resampling; the other commands tested here leave it at 1.
    ChangeObjectsParams Params(ProjektInfo* a, int32_t command, float factor = 1.0f) {
        return ChangeObjectsParams{a, command, factor, 0};
    }
};

TEST_F(CopyTest, ReversedCopyEqualsSoxReverseAndTheObjectPlaysItsStart) {
    // The channels carry different tones and only the end is faded, so swapped channels or a copy
    // that was not reversed would not match.
    const std::string src =
        Sox("src.wav", "-r 48000 -b 16 -c 2", "synth 10 sine 440 sine 660 gain -12 fade 0 10 3");
    ProjektInfo* w = ToMemory(src, 2);
    ProjektInfo* a = NewArrangement(2, 480000);
    PlayListEntry* last2 = Place(a, w, 0, 0);
    PlayListEntry* other = Place(a, w, 1, 0);
    ASSERT_TRUE(last2 && other);
    last2->ple_StartSample = last2->ple_OrigStartSample = 384000; // the last 2 s
    last2->ple_EndSample = last2->ple_OrigEndSample = 480000;
    last2->ple_EndZeit = last2->ple_TempEndZeit = 96000;
    last2->ple_Flags |= PLE_SELECTED;
    other->ple_Flags |= PLE_SELECTED;
    ChangeObjectsParams params = Params(a, CHANGE_COMMAND_REVERSE);
    ASSERT_EQ(ProcessSelectedObjects(&params, true), 2);
    // One copy serves both; both stay selected; the source itself is unchanged.
    ASSERT_NE(last2->ple_PI, w);
    EXPECT_EQ(last2->ple_PI, other->ple_PI);
    EXPECT_TRUE(modelwalk::IsSelected(last2) && modelwalk::IsSelected(other));
    // The whole wave of 480000 samples is reversed, so position p moves to 480000 - p: the stretch
    // 384000 to 480000 becomes 0 to 96000.
    EXPECT_EQ(last2->ple_StartSample, 0);
    EXPECT_EQ(last2->ple_EndSample, 96000);
    // sox reverses the same source file on its own, which gives a reference that does not depend
    // on the code tested.
    ASSERT_EQ(testsupport::RunCommand("sox '" + src + "' '" + dir.file("sox.wav") + "' reverse"), 0);
    ASSERT_EQ(SaveProjektAsWaveFile(dir.file("ours.wav").c_str(), last2->ple_PI), 1);
    Check("equal '" + dir.file("sox.wav") + "' '" + dir.file("ours.wav") + "'");
}

TEST_F(CopyTest, ResampleByHalfHalvesTheObjectAndItsSourcePositions) {
    ProjektInfo* w = MemoryWave(48000, 1);
    ProjektInfo* a = NewArrangement(1, 48000);
    PlayListEntry* o = Place(a, w, 0, 1000);
    ASSERT_TRUE(o);
    o->ple_StartSample = o->ple_OrigStartSample = 2000;
    o->ple_EndSample = o->ple_OrigEndSample = 10000;
    o->ple_EndZeit = o->ple_TempEndZeit = 9000;
    o->ple_Flags |= PLE_SELECTED;
    ChangeObjectsParams params = Params(a, CHANGE_COMMAND_RESAMPLE, 0.5f);
    ASSERT_EQ(ProcessSelectedObjects(&params, false), 1);
    // The copy has one sample more than 48000 x 0.5, while the object's source positions are
    // halved exactly, from 2000 and 10000 to 1000 and 5000.
    EXPECT_EQ(o->ple_PI->pi_Size, 24001);
    EXPECT_EQ(o->ple_StartSample, 1000);
    EXPECT_EQ(o->ple_EndSample, 5000);
    // The object keeps its start at 1000 in the movie, and its length shrinks from 8000 to 4000.
    EXPECT_EQ(o->ple_EndZeit, 1000 + 4000);
}

TEST_F(CopyTest, WithoutAFreeNameOrAPlugInRunTheObjectStaysOnItsSource) {
    ProjektInfo* w = MemoryWave(4800, 1, 16, "take.wav");
    ProjektInfo* a = NewArrangement(1, 48000);
    PlayListEntry* o = Place(a, w, 0, 0);
    ASSERT_TRUE(o);
    o->ple_Flags |= PLE_SELECTED;
    // The offline chain is not there: the plug-in command changes nothing and keeps no copy.
    const int32_t open = SampleBase->sb_ProjektList.count;
    // A failed command must leave the object on its wave and the number of open projects as it
    // was, so no half-made copy stays in the list.
    ChangeObjectsParams plugins = Params(a, CHANGE_COMMAND_PLUGINS);
    EXPECT_EQ(ProcessSelectedObjects(&plugins, false), 0);
    EXPECT_EQ(o->ple_PI, w);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, open);
    // Every numbered name taken.
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "take%03d.wav", i);
        // One byte is enough, since a name counts as taken once a file has it. The loop fills
        // take000.wav to take999.wav, all the numbers of three digits.
        std::ofstream(dir.file(name)) << "x";
    }
    char out[MAX_PATH];
    EXPECT_FALSE(MakeUniqueWaveFileName(SI_MEMORY, "take.wav", dir.path().c_str(), out, sizeof out));
    ShownMessagesProbe shown;
    ChangeObjectsParams normalise = Params(a, CHANGE_COMMAND_NORMALISE);
    EXPECT_EQ(ProcessSelectedObjects(&normalise, false), 0);
    EXPECT_EQ(o->ple_PI, w);
    EXPECT_TRUE(shown.Contains("Aucun nom de fichier libre"));
    // One name free again: the name tested is the name given back.
    std::remove(dir.file("take417.wav").c_str());
    ASSERT_TRUE(MakeUniqueWaveFileName(SI_MEMORY, "/x/take.wav", dir.path().c_str(), out, sizeof out));
    // 417 is the only gap. The folder in front of the given name is ignored, and the result is a
    // bare file name.
    EXPECT_STREQ(out, "take417.wav");
    ASSERT_TRUE(MakeUniqueWaveFileName(SI_HARDDISK, "take.wav", dir.path().c_str(), out, sizeof out));
    // This storage type uses the extension .hdp, so the .wav files take none of its names and the
    // numbering starts at 000.
    EXPECT_STREQ(out, "take000.hdp");
}

} // namespace
