/*
 * Writes projects into small RIFF files, parses them back and checks single fields by byte offset,
 * then applies the same records to a second project to see what the reader makes of them. Most
 * tests go through WriteSettings, which returns the file's bytes and fills the chunk tree; Payload
 * needs both to cut out one record. Where only reading matters, a CFileRecord is filled by hand
 * and passed straight to ApplyProjectSettings. The write clock, the draw mode table and the view
 * state word lie outside the projects, so tests that change them put them back.
 */
#include "ProjectWriteFixture.h"

#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "RuViCore/CoreFile.h"

#include <cmath>

using namespace projectwritetest;

namespace {

// A constant time lets the stamp at offset 484 of "PROI" be compared exactly instead of against
// the moment of the run.
int32_t FixedClock() {
    return 1234567890;
}

} // namespace

class ProjectHeaderChunksTest : public ProjectWriteTest {
protected:
    void SetUp() override {
        ProjectWriteTest::SetUp();
        SetProjectWriteTimeSource(FixedClock);
    }
    void TearDown() override {
        // The time source is set for the writer as a whole, not for one project, so FixedClock
        // would otherwise outlast this test.
        SetProjectWriteTimeSource(nullptr);
        ProjectWriteTest::TearDown();
    }
    // The settings chunks of the project as written, parsed.
    Bytes WriteSettings(ProjektInfo* p, RiffNode& root) {
        const std::string path = Path("settings.bin");
        // A test may call this several times with the same file name; MMIO_CREATE starts the file
        // afresh, so no chunks of an earlier pass remain.
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        // EXPECT is used throughout this helper because the ASSERT macros return without a value,
        // which a function returning Bytes cannot do.
        EXPECT_NE(file, nullptr);
        MMCKINFO form;
        EXPECT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
        EXPECT_EQ(WriteProjectInfoChunks(p, file, path.c_str()), 1);
        // A RIFF form carries its length ahead of its contents, so it is closed after the last
        // chunk is written and while the file is still open.
        EXPECT_EQ(CloseChunk(file, &form), 1);
        CoreFileClose(file);
        Bytes b = ReadBytes(path);
        EXPECT_TRUE(ParseRiff(b, root));
        return b;
    }
};

TEST_F(ProjectHeaderChunksTest, HeaderFieldsAtTheirOffsets) {
    ProjektInfo* a = Make(3);
    ASSERT_NE(a, nullptr);
    a->pi_Size = 96000;
    a->pi_Periods = 48000;
    a->pi_FrameRate = 25.0;
    // The tempo is a double in the project but a float in the header. 98.5 has an exact float
    // form, so the check below can ask for equality.
    a->pi_BPM = 98.5;
    a->pi_Res[0] = 1920;
    a->pi_Res[1] = 1080;
    a->pi_AspectRatio = 16.0 / 9.0;
    CFileRecord r(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(a, r);
    EXPECT_EQ(r.GetI64(SVIP_SIZE), 96000);
    // The track count is stored in two fields, and both must follow the project.
    EXPECT_EQ(r.GetI32(SVIP_TRACKS), 3);
    EXPECT_EQ(r.GetI32(SVIP_TRACKS2), 3);
    EXPECT_EQ(r.GetI32(SVIP_PERIODS), 48000);
    EXPECT_EQ(r.GetI32(SVIP_KIND), 15);
    EXPECT_EQ(r.GetDouble(SVIP_FRAMERATE), 25.0);
    EXPECT_EQ(r.GetFloat(SVIP_BPM), 98.5f);
    // The stamp depends on the build, so it is compared with the function that supplies it, not
    // with a fixed number.
    EXPECT_EQ(r.GetI32(SVIP_BUILD_DATE), GetBuildDateStamp());
    EXPECT_EQ(r.GetI32(SVIP_WIDTH), 1920);
    EXPECT_EQ(r.GetI32(SVIP_HEIGHT), 1080);
    EXPECT_DOUBLE_EQ(r.GetDouble(SVIP_ASPECT), 16.0 / 9.0);
    EXPECT_EQ(r.GetU32(SVIP_DATE_INFO), 0xFFFFFFFFu); // no project date
    char name[256];
    r.GetText(SVIP_FILE_NAME, 256, name, sizeof(name));
    EXPECT_STREQ(name, "Film.OVQ");
}

// The first half checks the raw values in the file, the second what reading makes of them. Zero
// tempo and zero ticks are corrected on reading, to 120 and 96.
TEST_F(ProjectHeaderChunksTest, SettingsRoundTripWithTheReadingCorrections) {
    ProjektInfo* a = Make(1);
    a->pi_BPM = 0.0; // read back as 120
    a->pi_TicksPerBeat = 0;
    a->pi_RasterUnit = 14; // 12..16 read as 3
    a->pi_Flags = 0x1234;
    a->pi_Flags2 = 0x40000;
    a->pi_BarMeasures[0] = 3;
    a->pi_BarMeasures[1] = 8;
    // About 29.97, a rate with no exact binary form; it must survive as a double. The project read
    // into starts at 25, so a skipped field would show.
    a->pi_FrameRate = 30000.0 / 1001.0;
    a->pi_MasterFX.mf_Flags = 0x0A003281u;
    a->pi_MasterFX.mf_GainLeft = 0.75f;
    a->pi_MasterFX.mf_GainRight = 1.25f;
    a->pi_MasterFX.mf_Aux1Return = a->pi_MasterFX.mf_Aux2Return = 0.0f;
    RiffNode root;
    Bytes b = WriteSettings(a, root);
    EXPECT_EQ(root.Names(), (std::vector<std::string>{"PROI", "atcr", "baup"})); // no "ofnm", no empty slot
    CFileRecord proi = Payload(b, *root.Find("PROI"));
    EXPECT_EQ(proi.GetI32(24), 4);
    EXPECT_EQ(proi.GetI32(484), 1234567890);
    EXPECT_EQ(proi.GetDouble(472), 1.0);
    EXPECT_EQ(proi.GetFloat(512), 90.0f);
    EXPECT_EQ(proi.GetU32(500), 0x0A003281u);
    EXPECT_EQ(proi.GetFloat(504), 0.75f);
    EXPECT_EQ(proi.GetFloat(508), 1.25f);
    EXPECT_EQ(proi.GetFloat(520), 0.0f);
    // Offsets 528 and 532 hold the aux returns in decibels, while 520 holds the first as a plain
    // factor. The logarithm of 0 is minus infinity, so silence is stored as -100.
    EXPECT_EQ(proi.GetFloat(528), -100.0f); // aux gains of 0
    EXPECT_EQ(proi.GetFloat(532), -100.0f);
    EXPECT_EQ(proi.GetI32(836), 3);
    EXPECT_EQ(proi.GetI32(840), 8);

    ProjektInfo* back = Make(1);
    back->pi_FrameRate = 25.0;
    ASSERT_EQ(ApplyProjectSettings(back, proi, nullptr), 1);
    EXPECT_EQ(back->pi_BPM, 120.0);
    EXPECT_EQ(back->pi_TicksPerBeat, 96);
    EXPECT_EQ(back->pi_RasterUnit, 3);
    EXPECT_EQ(back->pi_Flags, 0x1234u);
    EXPECT_EQ(back->pi_Flags2, 0x40000u);
    EXPECT_EQ(back->pi_BarMeasures[0], 3);
    EXPECT_EQ(back->pi_BarMeasures[1], 8);
    EXPECT_DOUBLE_EQ(back->pi_FrameRate, 30000.0 / 1001.0);
    EXPECT_EQ(back->pi_MasterFX.mf_Flags, 0x0A003281u);
    EXPECT_EQ(back->pi_MasterFX.mf_GainLeft, 0.75f);
    EXPECT_EQ(back->pi_MasterFX.mf_GainRight, 1.25f);
    EXPECT_EQ(back->pi_MasterFX.mf_Aux1Return, 0.0f);

    // Without a project the same record only fills the flag words. They start at zero, so a word
    // left unfilled would fail; words[1] is the time stamp from offset 484.
    ProjectFlagWords words{};
    ASSERT_EQ(ApplyProjectSettings(nullptr, proi, &words), 1);
    EXPECT_EQ(words.flags, 0x1234u);
    EXPECT_EQ(words.flags2, 0x40000u);
    EXPECT_EQ(words.words[1], 1234567890);
}

// The arrangement's current track is stored as "PROI" word K (offset 684) and read back; an
// index the tracks no longer hold is written as track 0.
TEST_F(ProjectHeaderChunksTest, CurrentTrackIsStoredAtItsOffset) {
    const struct {
        int32_t set, written;
    } cases[] = {{2, 2}, {0, 0}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        ProjektInfo* a = Make(3);
        ASSERT_NE(a, nullptr);
        // The field is set directly because SetCurrentTrackIndex refuses an index beyond the
        // tracks, and the stale 7 could not be produced through it.
        a->pi_CurrentTrack = c.set; // as an older state or a removed track leaves it
        RiffNode root;
        Bytes b = WriteSettings(a, root);
        CFileRecord proi = Payload(b, *root.Find("PROI"));
        EXPECT_EQ(proi.GetI32(684), c.written);
        ProjektInfo* back = Make(3);
        ASSERT_EQ(ApplyProjectSettings(back, proi, nullptr), 1);
        EXPECT_EQ(GetCurrentTrackIndex(back), c.written);
    }
    // Two tracks allow the indices 0 and 1. The count itself and negative numbers are refused, and
    // a refusal leaves the current track at 1.
    ProjektInfo* a = Make(2);
    EXPECT_TRUE(SetCurrentTrackIndex(a, 1));
    EXPECT_FALSE(SetCurrentTrackIndex(a, 2));
    EXPECT_FALSE(SetCurrentTrackIndex(a, -1));
    EXPECT_EQ(GetCurrentTrackIndex(a), 1);
    EXPECT_EQ(GetCurrentTrackIndex(nullptr), 0);
}

// The draw mode read back through the table (marks of each entry set here): a marked or
// unknown index goes to the first entry marked 0x2000; an arrangement's chosen entry sets or
// clears the storyboard indicator.
TEST_F(ProjectHeaderChunksTest, DrawModeFollowsTheTableAndSetsTheStoryboardIndicator) {
    // The table and the view state word are shared by the whole program, so both are saved here
    // and restored at the end.
    uint64_t saved[DRAWMODE_COUNT];
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        saved[m] = GetDrawModeProperties(m);
    const uint32_t savedState = GetViewStateWord();
    // Entry 0 carries DRAWMODE_DEFAULT, so a stored 0 is read as 2, the first entry marked 0x2000.
    // Entry 1 has no marks and stands as it is. 7 and -1 lie outside the table and also end at 2.
    const uint64_t marks[DRAWMODE_COUNT] = {DRAWMODE_DEFAULT, 0, 0x2000u | DRAWMODE_STORYBOARD,
                                            DRAWMODE_STORYBOARD};
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, marks[m]);
    const struct {
        int32_t stored, read;
        bool storyboard;
    } cases[] = {{0, 2, true}, {1, 1, false}, {2, 2, true}, {3, 3, true}, {7, 2, true}, {-1, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ProjektInfo* a = Make(1);
        // The indicator starts opposite to the expected state, so the check passes only if
        // applying the settings really changes it.
        SetViewStateWord(c.storyboard ? 0u : VIEWSTATE_STORYBOARD);
        CFileRecord r(FILE_PROJECT_INFO_SIZE);
        r.PutI32(8, c.stored);
        ASSERT_EQ(ApplyProjectSettings(a, r, nullptr), 1);
        EXPECT_EQ(a->pi_DrawMode, c.read);
        EXPECT_EQ((GetViewStateWord() & VIEWSTATE_STORYBOARD) != 0, c.storyboard);
    }
    // With all marks cleared there is no 0x2000 entry to fall back on, but an index inside the
    // table is still kept.
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, 0);
    EXPECT_EQ(CorrectedDrawMode(9), 0); // nothing marked: an unknown index falls back to 0
    EXPECT_EQ(CorrectedDrawMode(3), 3);
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, saved[m]);
    SetViewStateWord(savedState);
}

// The first track's three view records are stored and come back in every track.
TEST_F(ProjectHeaderChunksTest, ViewRecordsOfTheFirstTrackReachEveryTrack) {
    ProjektInfo* a = Make(2);
    SampleInfo* first = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        first->si_TrackViews[v].tvs_ValueTop = 100 + v;
        first->si_TrackViews[v].tvs_ValueBottom = -100 - v;
        first->si_TrackViews[v].tvs_Start = 1000 * v;
        first->si_TrackViews[v].tvs_End = -5; // widened with its sign
    }
    RiffNode root;
    Bytes b = WriteSettings(a, root);
    CFileRecord proi = Payload(b, *root.Find("PROI"));
    // The view records start at offset 88 and lie 32 bytes apart: top at 0, bottom at 4, then
    // start at 8 and end at 16 as 64-bit values. View 2 therefore begins at 88 + 64 = 152.
    EXPECT_EQ(proi.GetI32(88 + 32 * 2), 102);
    EXPECT_EQ(proi.GetI32(88 + 32 * 2 + 4), -102);
    EXPECT_EQ(proi.GetI64(88 + 32 * 2 + 8), 2000);
    EXPECT_EQ(proi.GetI64(88 + 32 * 2 + 16), -5);
    // Three tracks read a file written from two, so the views must be copied to every track
    // present, not matched to the tracks of the source.
    ProjektInfo* back = Make(3);
    ASSERT_EQ(ApplyProjectSettings(back, proi, nullptr), 1);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            EXPECT_EQ(t->si_TrackViews[v].tvs_ValueTop, 100 + v);
            EXPECT_EQ(t->si_TrackViews[v].tvs_ValueBottom, -100 - v);
            EXPECT_EQ(t->si_TrackViews[v].tvs_Start, 1000 * v);
            EXPECT_EQ(t->si_TrackViews[v].tvs_End, -5);
        }
}

// Offset 720 holds the frame rate. Neither 0, which is also what a blank record holds, nor 500 is
// accepted; the project keeps the rate it had.
TEST_F(ProjectHeaderChunksTest, FrameRateOutsideItsRangeIsIgnored) {
    for (double rate : {0.0, 500.0, -25.0, 1000.0}) {
        ProjektInfo* a = Make(1);
        a->pi_FrameRate = 25.0;
        CFileRecord r(FILE_PROJECT_INFO_SIZE);
        r.PutDouble(720, rate);
        ApplyProjectSettings(a, r, nullptr);
        EXPECT_EQ(a->pi_FrameRate, 25.0) << rate;
    }
}

TEST_F(ProjectHeaderChunksTest, ShiftBitsScaleTheMasterGainsOnceAndAreKeptCleared) {
    ProjektInfo* a = Make(1);
    CFileRecord r(FILE_PROJECT_INFO_SIZE);
    // Two shift bits divide the master gains by 4: 0.8 becomes 0.2 and 0.4 becomes 0.1. The aux
    // return at offset 520 is not scaled.
    r.PutI32(488, 2);
    r.PutFloat(504, 0.8f);
    r.PutFloat(508, 0.4f);
    r.PutFloat(520, 0.5f);
    ASSERT_EQ(ApplyProjectSettings(a, r, nullptr), 1);
    // The shift is folded into the gains and then cleared. Were it kept, the file written below
    // would hold reduced gains together with a shift, and the next reading would divide them
    // again.
    EXPECT_EQ(a->pi_ShiftBits, 0);
    EXPECT_FLOAT_EQ(a->pi_MasterFX.mf_GainLeft, 0.2f);
    EXPECT_FLOAT_EQ(a->pi_MasterFX.mf_GainRight, 0.1f);
    EXPECT_EQ(a->pi_MasterFX.mf_Aux1Return, 0.5f);
    RiffNode root;
    Bytes b = WriteSettings(a, root);
    CFileRecord proi = Payload(b, *root.Find("PROI"));
    EXPECT_FLOAT_EQ(proi.GetFloat(504), 0.2f);
    EXPECT_FLOAT_EQ(proi.GetFloat(508), 0.1f);
    EXPECT_EQ(proi.GetI32(488), 0);
    // A return of 0.5 is stored as about -6.02 decibels.
    EXPECT_FLOAT_EQ(proi.GetFloat(528), static_cast<float>(20.0 * std::log10(0.5)));
}

TEST_F(ProjectHeaderChunksTest, SlotsCompanionsAndMasterChunksAreKeptAndWrittenBack) {
    ProjektInfo* a = Make(1);
    std::vector<uint8_t> slot(FILE_MPRI_SIZE, 0x5A);
    // All three slots are accepted with result 1, but only index 3 comes back when the settings
    // are written; 6 and -1 leave no chunk.
    for (int32_t index : {3, 6, -1}) {
        CFileRecord r(FILE_MPRI_SIZE);
        r.Load(slot.data(), slot.size());
        r.PutI32(4, index);
        ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_mpri, r.Data(), FILE_MPRI_SIZE), 1);
    }
    const uint8_t atcr[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // short: the rest stays 0
    ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_atcr, atcr, sizeof(atcr)), 1);
    const uint8_t graph[5] = {9, 8, 7, 6, 5};
    ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_q1dx, graph, sizeof(graph)), 1);
    // The result tells the caller whether the chunk was taken: 1 for those above, 0 for this one.
    EXPECT_EQ(ReadProjectSettingsChunk(a, CKID_crsr, graph, sizeof(graph)), 0);

    RiffNode root;
    Bytes b = WriteSettings(a, root);
    // The "q1dx" data read above is absent here because WriteTrackProcessingChunks writes it,
    // further down.
    EXPECT_EQ(root.Names(), (std::vector<std::string>{"PROI", "mpri", "atcr", "baup"})); // slot 3 only
    EXPECT_EQ(Payload(b, *root.Find("mpri")).GetI32(4), 3);
    CFileRecord at = Payload(b, *root.Find("atcr"));
    EXPECT_EQ(at.Size(), 20u);
    // Bytes 9 to 12 of the short chunk, read as a little-endian word. The chunk is written at its
    // full 20 bytes, with zeros after the 12 supplied.
    EXPECT_EQ(at.GetU32(8), 0x0C0B0A09u);
    EXPECT_EQ(at.GetU32(16), 0u);

    // The master-processing chunks are the block's bands, filter states and the head of the mixer's
    // area; a short one leaves the rest of its field as it was.
    const EQBandParams band{6.5f, 2500.0f, 0.7f, EQ_TYPE_HIGH_SHELF};
    // Chunk names count from 1 and the arrays from 0, so "teq4" fills mf_Bands[3] and "tpq2" fills
    // mf_Coeffs[1].
    ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_teq4, &band, sizeof band), 1);
    // Word 14 is the last of the 15 floats in a 60-byte filter chunk. The two floats read next
    // cover only words 0 and 1, so this value must survive and reappear at offset 56.
    a->pi_MasterFX.mf_Coeffs[1].fc_Words[14] = 3.0f;
    const float words[2] = {0.25f, -0.5f};
    ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_tpq2, words, sizeof words), 1);
    // Eight bytes too long on purpose: the surplus must not run on into the mixer area behind the
    // stored part.
    std::vector<uint8_t> comp(FILE_COMP_SIZE + 8, 0xC3);
    ASSERT_EQ(ReadProjectSettingsChunk(a, CKID_comp, comp.data(), static_cast<uint32_t>(comp.size())), 1);
    EXPECT_EQ(a->pi_MasterFX.mf_Bands[3].eb_Frequency, 2500.0f);
    EXPECT_EQ(a->pi_MasterFX.mf_Bands[3].eb_Type, EQ_TYPE_HIGH_SHELF);
    EXPECT_EQ(a->pi_MasterFX.mf_Coeffs[1].fc_Words[1], -0.5f);
    EXPECT_EQ(a->pi_MasterFX.mf_Coeffs[1].fc_Words[14], 3.0f);
    EXPECT_EQ(a->pi_MasterFX.mf_MixerArea[FILE_COMP_SIZE - 1], 0xC3);
    EXPECT_EQ(a->pi_MasterFX.mf_MixerArea[FILE_COMP_SIZE], 0); // beyond what the file stores

    const std::string path = Path("master.bin");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
    MMCKINFO form;
    ASSERT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
    ASSERT_EQ(WriteTrackProcessingChunks(a, file, path.c_str()), 1);
    ASSERT_EQ(CloseChunk(file, &form), 1);
    CoreFileClose(file);
    b = ReadBytes(path);
    ASSERT_TRUE(ParseRiff(b, root));
    // The names are compared as an ordered list, so the sequence of the chunks is checked as well
    // as their presence.
    EXPECT_EQ(root.Names(), (std::vector<std::string>{"teq1", "teq2", "teq3", "teq4", "teq5", "tpq1", "tpq2",
                                                      "tpq3", "tpq4", "tpq5", "comp", "q1dx"}));
    EXPECT_EQ(root.Find("tpq3")->size, 60u);
    EXPECT_EQ(root.Find("comp")->size, 116u);
    CFileRecord teq4 = Payload(b, *root.Find("teq4"));
    EXPECT_EQ(teq4.GetFloat(0), 6.5f);
    EXPECT_EQ(teq4.GetFloat(4), 2500.0f);
    EXPECT_EQ(teq4.GetFloat(8), 0.7f);
    EXPECT_EQ(teq4.GetI32(12), EQ_TYPE_HIGH_SHELF);
    CFileRecord tpq2 = Payload(b, *root.Find("tpq2"));
    EXPECT_EQ(tpq2.GetFloat(4), -0.5f);
    EXPECT_EQ(tpq2.GetFloat(56), 3.0f);
    EXPECT_EQ(Payload(b, *root.Find("comp")).GetU32(112), 0xC3C3C3C3u);
    // RIFF pads a chunk of odd length to an even one, but its size field still counts just the 5
    // bytes of data.
    EXPECT_EQ(root.Find("q1dx")->size, 5u);
}

TEST_F(ProjectHeaderChunksTest, WaveProjectWritesItsMediaName) {
    ProjektInfo* a = Make(1);
    a->pi_Type = PI_TYPE_WAVE; // written as a wave project, then restored for the tear-down
    std::snprintf(a->pi_SourceFileName, sizeof(a->pi_SourceFileName), "%s", "/media/clip.wav");
    a->pi_DrawMode = 3; // 2 or more is stored as 0 for a wave project
    RiffNode root;
    Bytes b = WriteSettings(a, root);
    // Restored before the checks, since a failing ASSERT leaves the test at once and the tear-down
    // would then meet a wave project.
    a->pi_Type = PI_TYPE_ARRANGEMENT;
    EXPECT_EQ(root.Names(), (std::vector<std::string>{"PROI", "ofnm", "atcr", "baup"}));
    EXPECT_EQ(Payload(b, *root.Find("PROI")).GetI32(8), 0);
    // The name field has a fixed width of 260 bytes, however short the name in it.
    ASSERT_EQ(root.Find("ofnm")->size, 260u);
    char name[260];
    Payload(b, *root.Find("ofnm")).GetText(0, 260, name, sizeof(name));
    EXPECT_STREQ(name, "/media/clip.wav");
}

TEST_F(ProjectHeaderChunksTest, ReadArrangementHeaderTakesAShortHeaderOverTheDefaults) {
    const std::string path = Path("short.OVQ");
    {
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        MMCKINFO form;
        ASSERT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
        // 24 bytes reach just far enough for the three fields set here; whatever lies beyond must
        // come from the reader's defaults.
        CFileRecord r(24);
        r.PutI64(SVIP_SIZE, 777);
        r.PutI32(SVIP_TRACKS, 5);
        r.PutI32(SVIP_PERIODS, 32000);
        ASSERT_EQ(WriteWholeChunk(file, CKID_SVIP, r.Data(), 24, path.c_str()), 1);
        ASSERT_EQ(CloseChunk(file, &form), 1);
        CoreFileClose(file);
    }
    CFileRecord h(FILE_VIP_INFO_SIZE);
    // This function answers with an HRESULT, where success is S_OK, that is 0, unlike the chunk
    // functions, which return 1.
    ASSERT_EQ(ReadArrangementHeader(path.c_str(), &h), S_OK);
    EXPECT_EQ(h.GetI64(SVIP_SIZE), 777);
    EXPECT_EQ(h.GetI32(SVIP_TRACKS), 5);
    EXPECT_EQ(h.GetI32(SVIP_PERIODS), 32000);
    EXPECT_EQ(h.GetFloat(SVIP_BPM), -1.0f); // beyond the chunk: defaults
    EXPECT_EQ(h.GetI32(SVIP_MODE), 2);
    EXPECT_EQ(h.GetI32(SVIP_TRACKS2), -1);

    testsupport::WriteFileText(Path("text.OVQ"), "not a riff file at all");
    // A file that is no RIFF file and a file that does not exist give the same E_FAIL, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(ReadArrangementHeader(Path("text.OVQ").c_str(), &h), E_FAIL);
    EXPECT_EQ(ReadArrangementHeader(Path("missing.OVQ").c_str(), &h), E_FAIL);
}
