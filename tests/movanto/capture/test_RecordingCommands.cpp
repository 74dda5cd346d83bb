// The record commands' take insertion into a movie (files in order, a separate sound grouped on
// the track below, scene markers on the frame raster, deleting or keeping after a cancel), the
// audio recorder's rules (rates, file names, take numbers, capacity, qualities, objects under a
// take) and its wave-in unit recording a sox-made input into a take of the movie.
#include "audio/samples/SbGlobals.h"
#include "capture/CaptureDlg.h"
#include "capture/RecordItem.h"
#include "capture/RecordNelk.h"
#include "capture/RecordingCommands.h"
#include "core/ConfiguredDirectories.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/NewProjects.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RangeListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"

#include "PumpUntil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// True means the shell command ended with exit code 0. A missing sox also gives false, which the
// callers report as a test failure.
bool Sh(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Returns the samples of all channels interleaved, as stored. A file that is missing, is no RIFF
// WAVE or has no data chunk gives an empty vector, so callers check the size before they compare.
std::vector<int16_t> WavSamples(const std::string& path) {
    // The data chunk of a RIFF WAVE file, walked chunk by chunk.
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF" ||
        std::string(bytes.data() + 8, 4) != "WAVE")
        return out;
    size_t p = 12;
    while (p + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + p + 4, 4);
        if (std::string(bytes.data() + p, 4) == "data") {
            // The announced size is limited to the bytes really present, so a header that promises
            // more cannot cause a read past the end. Halving drops an odd last byte.
            const size_t n = std::min<size_t>(size, bytes.size() - p - 8) / 2;
            out.resize(n);
            std::memcpy(out.data(), bytes.data() + p + 8, n * 2);
            return out;
        }
        // RIFF chunks are padded to an even length: a chunk of 5 bytes moves the position by 8 + 5
        // + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return out;
}

// A closed recording dialog holding takes, answering as the capture dialog does.
class TakeDialog : public CCaptureDlgBase {
public:
    // The dialog holds the creator's reference of each take put into the vector and gives it up
    // here, so a take's pointer stays good until the test deletes the dialog.
    ~TakeDialog() override {
        for (RecordItem* t : takes)
            t->Release();
    }
    // Only notes the call. The object itself stays alive, and the tests read this flag before
    // deleting it.
    void DestroyDialog() override { destroyed = true; }
    void SetTargetProject(ProjektInfo* p) override { target = p; }
    INT_PTR RunModal() override { return answer; }
    int32_t GetModeValue() override { return mode; }
    int32_t GetCurrentTakeFlags() override { return 0; }
    int GetTakeCount() override { return static_cast<int>(takes.size()); }
    BOOL BurnsAfterRecording() override { return FALSE; }
    // Lends the pointer without adding a reference and leaves the output alone when the index is
    // out of range.
    BOOL GetTakeByIndex(int i, RecordItem** out) override {
        if (i < 0 || i >= GetTakeCount())
            return FALSE;
        *out = takes[i];
        return TRUE;
    }
    BOOL IsTakeReady(RecordItem*) override { return TRUE; }
    int32_t GetBurnAfterRecording() override { return 0; }
    int32_t GetDirectBurnDiscType() override { return 0; }

    std::vector<RecordItem*> takes; // index 0 the newest
    INT_PTR answer = IDOK;
    // With this value a cancel leads to the question whether to delete the files;
    // kDiscardTakesMode skips it.
    int32_t mode = 5;
    bool destroyed = false;
    ProjektInfo* target = nullptr;
};

class RecordingCommandsTest : public ::testing::Test {
protected:
    // The sample base comes first because its lists hold the movies, and the directory is set
    // before the movie that is placed in it. Tests then start with a current movie of four tracks
    // and with each requester answered by the hook.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        // The trailing slash lets the tests append file names directly.
        folder = dir.path().string() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0), S_OK);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        // Just a non-null address that marks the movie as shown; there is no view behind it.
        movie->pi_View = &fakeView;
        SetCurrentArrangement(movie);
        // The hook captures this fixture, so TearDown has to clear it before the fixture goes
        // away. Each question's text is kept so that tests can count what was asked.
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.text);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        SetCurrentArrangement(nullptr);
        // Each pass reads the head of the list again, so the loop ends because DeleteProjekt takes
        // the movie out of its list.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)) {
            // The address belongs to a plain int of the tests, so it is cleared before the
            // deletion can treat it as a view.
            p->pi_View = nullptr;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }

    // Makes a 16-bit 440 Hz tone at half volume in the movie's folder and returns its path. It
    // uses EXPECT because ASSERT cannot leave a function that returns a value.
    std::string Tone(const std::string& name, double seconds, int rate = 48000, int channels = 2) {
        const std::string path = folder + name;
        EXPECT_TRUE(Sh("sox -n -q -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                       " -b 16 '" + path + "' synth " + std::to_string(seconds) + " sine 440 vol 0.5"));
        return path;
    }

    // Builds a finished take around existing files. The caller owns the one reference and must
    // release it or hand the take to a TakeDialog, which does so. The separate sound goes into
    // secondPath, which stays empty without one.
    RecordItem* Take(const std::vector<std::string>& files, uint32_t flags, const std::string& sound = "") {
        RecordItem* t = CreateRecordItem();
        for (const std::string& f : files)
            t->AddPhysFile(f.c_str(), 0);
        t->Info().flags = flags;
        snprintf(t->Info().secondPath, sizeof t->Info().secondPath, "%s", sound.c_str());
        snprintf(t->Info().basePath, sizeof t->Info().basePath, "%s", files.empty() ? "" : files[0].c_str());
        return t;
    }

    // Collects a track's objects in list order, which need not be the order in time. The track
    // counts from 0, and one beyond the last gives an empty vector. The pointers are borrowed from
    // the movie.
    std::vector<PlayListEntry*> Objects(ProjektInfo* a, int track) {
        std::vector<PlayListEntry*> out;
        SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
        for (int i = 0; t && i < track; ++i)
            t = CountedListNext(t);
        if (t)
            for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                out.push_back(o);
        return out;
    }

    testsupport::ScopedTempDir dir;
    std::string folder;
    ProjektInfo* movie = nullptr;
    int fakeView = 0;
    int answer = 1; // the requester's button, from 1
    std::vector<std::string> questions;
};

TEST_F(RecordingCommandsTest, SplitFilesGoInFileOrderAndTheSeparateSoundJoinsThemOnTheTrackBelow) {
    // The three pieces together last as long as the sound: 0.4 + 0.3 + 0.2 = 0.9 seconds.
    const std::string a = Tone("take_a.wav", 0.4), b = Tone("take_b.wav", 0.3), c = Tone("take_c.wav", 0.2);
    const std::string sound = Tone("take_s.wav", 0.9);
    RecordItem* take = Take({a, b, c}, kTakeSeparateSound, sound);
    int inserted = 0;
    ASSERT_TRUE(InsertTakeIntoArrangement(take, movie, &inserted, 0, 0));
    EXPECT_EQ(inserted, 1);
    const std::vector<PlayListEntry*> video = Objects(movie, 0);
    ASSERT_EQ(video.size(), 3u);
    const char* expected[] = {"take_a", "take_b", "take_c"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(std::string(video[i]->ple_SourceFileName).find(expected[i]), std::string::npos) << i;
        // Each piece must begin exactly where the one before ends, with neither gap nor overlap.
        if (i)
            EXPECT_EQ(video[i]->ple_StartZeit, video[i - 1]->ple_EndZeit) << i;
    }
    const std::vector<PlayListEntry*> below = Objects(movie, 1);
    ASSERT_FALSE(below.empty());
    EXPECT_EQ(below.front()->ple_StartZeit, video.front()->ple_StartZeit);
    // Checked on its own because two ungrouped objects would also have equal group numbers, both
    // 0.
    EXPECT_NE(below.front()->ple_Group, 0);
    EXPECT_EQ(below.front()->ple_Group, video.front()->ple_Group);
    take->Release();
    EXPECT_FALSE(InsertTakeIntoArrangement(nullptr, movie, nullptr, 0, 0));
}

TEST_F(RecordingCommandsTest, SceneMarkersLandOnTheFrameRasterOfTheirMilliseconds) {
    const std::string a = Tone("scenes.wav", 1.0);
    RecordItem* take = Take({a}, kTakeSceneMarkers);
    // ms → samples at the movie's rate, snapped to whole frames.
    const int64_t positions[] = {0, 333, 517};
    // The take owns these markers once they are added and frees them with itself.
    for (int64_t ms : positions)
        take->AddSceneMarker(0, new SceneMarkerInfo{ms, 0});
    ASSERT_TRUE(InsertTakeIntoArrangement(take, movie, nullptr, 0, 0));
    const std::vector<PlayListEntry*> objects = Objects(movie, 0);
    ASSERT_EQ(objects.size(), 1u);
    std::set<int32_t> found;
    // The markers are looked for in the list of the object's own ple_PI, not in the movie's. Other
    // marker types in that list are passed over.
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(objects[0]->ple_PI->pi_CursorList); m;
         m = CountedListNext(m))
        if (m->mle_Type == 4)
            found.insert(m->mle_StartSample);
    const double rate = 48000.0, fps = movie->pi_FrameRate > 0 ? movie->pi_FrameRate : 25.0;
    for (int64_t ms : positions) {
        const double samples = ms * rate / 1000.0;
        // At 25 frames per second a frame is 48000 / 25 = 1920 samples. 333 ms is 15984 samples or
        // 8.325 frames, which snaps to frame 8 at 15360; 517 ms is 24816 samples or 12.925 frames,
        // which snaps to frame 13 at 24960.
        const int32_t snapped =
            static_cast<int32_t>(std::floor(samples / (rate / fps) + 0.5) * (rate / fps) + 0.5);
        EXPECT_TRUE(found.count(snapped)) << ms << " ms → " << snapped;
    }
    take->Release();
}

TEST_F(RecordingCommandsTest, ACancelledDialogDeletesOrKeepsTheTakesFilesAsTheUserSays) {
    struct Case {
        int32_t mode;
        int answer; // the answer to the question, when one is asked
        bool asked;
        bool deleted;
    } cases[] = {
        {5, 1, true, true},                  // « Supprimer »
        {5, 2, true, false},                 // « Non »: they stay with their files
        {kDiscardTakesMode, 2, false, true}, // no question
    };
    for (const Case& c : cases) {
        const std::string a = Tone("cancel.wav", 0.2), s = Tone("cancel_s.wav", 0.2);
        // The .H0 file beside the separate sound must share its fate: deleted with the take or
        // kept with it.
        std::ofstream(folder + "cancel_s.H0") << "peaks";
        auto* dialog = new TakeDialog;
        dialog->takes.push_back(Take({a}, kTakeSeparateSound, s));
        // The discarding mode is tried with IDOK, so the deletion there follows from the mode and
        // not from a cancel. Its prepared answer of 2 would keep the files if a question were
        // asked after all.
        dialog->answer = c.mode == kDiscardTakesMode ? IDOK : IDCANCEL;
        dialog->mode = c.mode;
        answer = c.answer;
        // The fixture collects questions over the whole test, so each case starts from an empty
        // list.
        questions.clear();
        EXPECT_EQ(ProcessRecordDialog(dialog, 2667, movie), 1);
        EXPECT_TRUE(dialog->destroyed);
        EXPECT_EQ(!questions.empty(), c.asked) << c.mode;
        for (const std::string& f : {a, s, folder + "cancel_s.H0"})
            EXPECT_EQ(std::filesystem::exists(f), !c.deleted) << f << " mode " << c.mode;
        // Whatever happens to the files, none of these takes may reach the movie.
        EXPECT_TRUE(Objects(movie, 0).empty());
        // ProcessRecordDialog calls DestroyDialog but does not free the object, so the test does,
        // and this releases the take as well.
        delete dialog;
    }
}

// What the document machinery does on the new-window command: a shown movie.
int g_newView = 0;
// Request and answer pass through two globals: GlobalNewProjekt describes the wanted movie and
// GlobalNewProjektResult takes the one made. Other commands, a missing request and a request
// already answered are ignored, so a repeated command cannot make a second movie.
void NewWindowStandIn(UINT command) {
    if (command != ID_NELK_WINDOW_NEW || !GlobalNewProjekt || GlobalNewProjektResult)
        return;
    GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, NP_NO_MASTER);
    if (GlobalNewProjektResult)
        GlobalNewProjektResult->pi_View = &g_newView;
}

// Takes go in from the oldest, which has the highest index: first.wav enters the given movie
// without a question. The second take finds a movie already used, is asked about, and goes to the
// one that NewWindowStandIn makes.
TEST_F(RecordingCommandsTest, TwoTakesAnsweredNewMovieGiveTheSecondItsOwnMovie) {
    SetAppCommandHandler(&NewWindowStandIn);
    auto* dialog = new TakeDialog;
    dialog->takes.push_back(Take({Tone("second.wav", 0.2)}, 0));
    dialog->takes.push_back(Take({Tone("first.wav", 0.2)}, 0));
    answer = 2; // « Nouveau film »
    ASSERT_EQ(ProcessRecordDialog(dialog, 2667, movie), 1);
    // One question for two takes: the first needs none.
    ASSERT_EQ(questions.size(), 1u);
    ASSERT_EQ(Objects(movie, 0).size(), 1u);
    EXPECT_NE(std::string(Objects(movie, 0)[0]->ple_SourceFileName).find("first"), std::string::npos);
    ProjektInfo* other = nullptr;
    // Both lists are searched, so the test does not depend on which of them receives the new
    // movie.
    for (TCountedList* list : {&SampleBase->sb_ProjektList, &SampleBase->sb_PLProjektList})
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(*list); p; p = CountedListNext(p))
            if (p != movie && p->pi_View == &g_newView)
                other = p;
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Objects(other, 0).size(), 1u);
    EXPECT_NE(std::string(Objects(other, 0)[0]->ple_SourceFileName).find("second"), std::string::npos);
    // The new movie takes its name from the take's file, with the extension replaced.
    EXPECT_STREQ(other->pi_FileName, "second.OVQ");
    // The handler is global and would otherwise stay in force for later tests.
    SetAppCommandHandler(nullptr);
    delete dialog;
}

// Each flag has its own bit in the word: 0x2F gives 0x80 + 0x100 + 0x200 + 0x10 + 0x400 = 0x790.
// Flags 0x10 and 0x40 have none and are lost. The cases run one after the other on the same word,
// so the zeros after 0x790 also show that storing clears the earlier bits.
TEST(RecordOptions, FiveDialogFlagsRoundTripThroughTheirBitsOfTheOptionWord) {
    const struct {
        int flags;
        uint32_t word;
        int back;
    } cases[] = {{0x1, 0x80, 0x1},    {0x2, 0x100, 0x2},   {0x4, 0x200, 0x4},   {0x8, 0x10, 0x8},
                 {0x20, 0x400, 0x20}, {0x2F, 0x790, 0x2F}, {0x10 | 0x40, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        StoreRecordOptions(c.flags);
        EXPECT_EQ(RecordOptionWord(), c.word) << c.flags;
        EXPECT_EQ(LoadRecordOptions(), c.back) << c.flags;
    }
}

// A negative argument is a rate in Hz with its sign turned, and the answer is the index of the
// lowest rate that is not below it: 44101 goes up to 48000, index 3. Above 96000 the highest rate
// is taken. An argument from 0 up is already an index; 9, outside the table, falls back to 2.
TEST(RecorderRules, RateIndicesOfRatesAndIndices) {
    const int cases[][2] = {{-44100, 2}, {-44101, 3}, {-96000, 5},  {-8000, 6}, {-16000, 7}, {-22050, 0},
                            {-32000, 1}, {-88200, 4}, {-200000, 5}, {3, 3},     {9, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateIndexFor(c[0]), c[1]) << c[0];
    // The table is not in rising order: 11025 and 16000 stand at the end, as indices 6 and 7, so
    // an index must not be compared as if it were a rate.
    const int32_t rates[] = {22050, 32000, 44100, 48000, 88200, 96000, 11025, 16000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(RateOfIndex(i), rates[i]);
    // An index past the table gives 44100, the rate of index 2.
    EXPECT_EQ(RateOfIndex(8), 44100);
}

// Film1005 counts on to 1006. From a shorter number just the first digit is kept and counting
// starts at 000, so Film12 gives Film1000 and the 7 gives 7000; text after the number is dropped.
// A stem without a number gets the digit 1. Names already taken are skipped, so with 1006 and 1007
// in use the result is 1008.
TEST(RecorderRules, RecordFileNamesKeepOneDigitOfTheStemsNumberAndCountOnFromFreeNames) {
    const struct {
        const char* stem;
        std::set<std::string> taken;
        const char* name;
    } cases[] = {
        {"Film1005", {}, "Film1006"}, {"Film1005", {"Film1006", "Film1007"}, "Film1008"},
        {"Film12", {}, "Film1000"},   {"Film12", {"Film1000"}, "Film1001"},
        {"Film", {}, "Film1000"},     {"Film 7 -", {}, "Film 7000"},
    };
    // The lambda answers whether a name is in use, so the rule is tested without files on disk.
    for (const auto& c : cases)
        EXPECT_EQ(MakeRecordFileName(c.stem, [&](const std::string& n) { return c.taken.count(n) > 0; }),
                  c.name)
            << c.stem;
}

// Names count when "take" in upper or lower case is followed directly by a number; text after it
// does not matter, so "TAKE12 copy" leads to 13. "Scene 9" is passed over, since 7 and not 9 is
// the highest here. With no numbered name the count starts at 1.
TEST(RecorderRules, TheNextTakeNumberFollowsTheHighestOfAnyName) {
    EXPECT_EQ(NextTakeNumber({}), 1);
    EXPECT_EQ(NextTakeNumber({"Take1", "take7", "Scene 9"}), 8);
    EXPECT_EQ(NextTakeNumber({"TAKE12 copy", "Taker", "Take"}), 13);
}

// A sample takes 2 bytes per channel. The second case is 61.5 seconds of mono, and the half second
// is 12.5 frames, shown as 12. The last is 24024 / 48000 = 0.5005 seconds, a hair under 15 frames
// at the given rate, and shows 14: frames are cut off, not rounded.
TEST(RecorderRules, CapacityShowsHoursMinutesSecondsAndFramesOfTheFreeBytes) {
    const struct {
        int64_t bytes;
        bool stereo;
        int32_t rate;
        double fps;
        const char* text;
    } cases[] = {
        {int64_t(44100) * 4 * 3600, true, 44100, 25.0, "01:00:00:00"},
        {int64_t(48000) * 2 * 61 + 48000, false, 48000, 25.0, "00:01:01:12"},
        {int64_t(44100) * 2 * 10, true, 44100, 25.0, "00:00:05:00"},
        {48048, false, 48000, 29.97002997, "00:00:00:14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRecordCapacity(c.bytes, c.stereo, c.rate, c.fps), c.text) << c.bytes;
}

// Qualities 3 and 4 are offered even when the device reports nothing. WAVE_FORMAT_1S16 adds
// quality 0 and WAVE_FORMAT_2S16 quality 1, while WAVE_FORMAT_4S16 adds no further entry.
TEST(RecorderRules, QualitiesADeviceOffersAndTheirFormatText) {
    EXPECT_EQ(OfferedQualities(0), (std::vector<int>{3, 4}));
    EXPECT_EQ(OfferedQualities(WAVE_FORMAT_1S16), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(OfferedQualities(WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16),
              (std::vector<int>{0, 1, 3, 4}));
    const int32_t rates[] = {11025, 22050, 32000, 44100, 48000, 96000, 48000};
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(QualityRate(e), rates[e]);
    // The data rate divides by 1024: 44100 × 4 / 1024 = 172.27, shown as 172.3. A rate of 0 gives
    // an empty text.
    EXPECT_EQ(FormatQualityText(44100, false), "44.1 kHz, Stereo,  172.3kBps");
    EXPECT_EQ(FormatQualityText(22050, true), "22.1 kHz, Mono,  86.1kBps");
    EXPECT_EQ(FormatQualityText(0, false), "");
}

// The last input d moves both cuts into the take by that many samples. For an object 500..3000 and
// d 100 the first part ends at 1000 + 100 = 1100 and the second starts at 2000 - 100 = 1900, so
// each overlaps the take by 100.
TEST(RecorderRules, ObjectsUnderANewTakeAreDeletedCutOrSplit) {
    // The take at 1000 for 1000 samples.
    const struct {
        int32_t start, end, d;
        TakeCover::Kind kind;
        int32_t newStart, splitAt;
    } cases[] = {
        {1200, 1800, 0, TakeCover::Delete, 0, 0}, // inside
        {1000, 2000, 0, TakeCover::Delete, 0, 0}, // exactly under
        {1500, 2500, 0, TakeCover::CutFront, 2000, 0},  {500, 3000, 0, TakeCover::Split, 2000, 1000},
        {500, 1500, 0, TakeCover::Keep, 0, 0},  // ends inside: left alone
        {2000, 3000, 0, TakeCover::Keep, 0, 0}, // starts at the take's end
        {2100, 3000, 0, TakeCover::Keep, 0, 0},         {1500, 2500, 100, TakeCover::CutFront, 1900, 0},
        {500, 3000, 100, TakeCover::Split, 1900, 1100},
    };
    for (const auto& c : cases) {
        const TakeCover t = ReplaceObjectUnderTake(c.start, c.end, 1000, 1000, c.d);
        EXPECT_EQ(t.kind, c.kind) << c.start << ".." << c.end << " d " << c.d;
        // The positions have a meaning just for the kinds that cut; the zeros in the other rows
        // are fillers and are not compared.
        if (t.kind == TakeCover::CutFront || t.kind == TakeCover::Split)
            EXPECT_EQ(t.newStart, c.newStart) << c.start;
        if (t.kind == TakeCover::Split)
            EXPECT_EQ(t.splitAt, c.splitAt) << c.start;
    }
}

// The unit over the wave-in device fed from a sox-made file, its buffers back by window message.
LRESULT CALLBACK UnitWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message carries the device handle in wParam and the returned header in lParam. A buffer
    // is therefore handled when the window's thread dispatches its messages.
    if (message == MM_WIM_DATA) {
        OnWaveInData(reinterpret_cast<HWAVEIN>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Follows one recording through the order a unit needs: open, prepare the targets, preload, start,
// stop, close, and then finish, which returns the object. The state is checked after the steps
// that change it. The input has a different tone in each channel, so swapped channels would show
// in the comparison.
TEST_F(RecordingCommandsTest, TheUnitRecordsItsInputIntoATakeOfTheMovieWithItsPeaks) {
    const std::string input = folder + "input.wav";
    ASSERT_TRUE(Sh("sox -n -q -r 48000 -c 2 -b 16 '" + input + "' synth 2 sine 300 sine 700 vol 0.6"));
    setenv("MOVANTO_AUDIO_IN", input.c_str(), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = UnitWindowProc;
    wc.lpszClassName = "RecordUnitTest";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, "RecordUnitTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    // An object already on the record track across the take's place gives way to it: split at the
    // take's start, its second part starting at the take's end.
    const std::string under = folder + "under.wav";
    ASSERT_TRUE(Sh("sox -n -q -r 48000 -c 2 -b 16 '" + under + "' synth 3 sine 200 vol 0.2"));
    ASSERT_NE(LoadFileIntoArrangement(under.c_str(), nullptr, 2, 0, movie, 2, 0, 0, 0x2004u, -1), nullptr);
    ASSERT_EQ(Objects(movie, 2).size(), 1u);

    RecordUnit unit;
    EXPECT_EQ(StartAIU(&unit, 0), 0); // not preloaded
    ASSERT_EQ(OpenRecordUnit(&unit, 48000, 16, kRecordToFile | kRecordStereo, 1, 0, window, 8192, 4, 0), 1);
    EXPECT_EQ(unit.state, kUnitOpened);
    EXPECT_EQ(unit.channels, 2);
    const std::string take = folder + "Film1000.WAV";
    // Names what the take will become: its file, its position of 4800 samples (0.1 seconds) and
    // track 2, where the other object already lies.
    ASSERT_EQ(PrepareRecordTargets(&unit, movie, take, 4800, 2), 1);
    ASSERT_EQ(PreloadRecordUnit(&unit, kRecordBuffer), 1);
    EXPECT_EQ(unit.state, kUnitPreloaded);
    ASSERT_EQ(StartAIU(&unit, 0), 1);
    EXPECT_EQ(unit.state, kUnitStarted);
    // Waiting has to pump messages, because the buffers come back through UnitWindowProc on this
    // thread; a plain sleep would never see framesWritten grow.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return unit.framesWritten >= 3 * 8192; }));
    StopRecordUnit(&unit);
    EXPECT_EQ(unit.state, kUnitReset);
    CloseRecordUnit(&unit);
    EXPECT_EQ(unit.state, kUnitClosed);
    // No buffer may still be out when the unit is closed, since its memory goes back with it.
    EXPECT_EQ(unit.outstanding, 0);
    // A volume of 0.6 peaks near 0.6 × 32767 = 19660, so this bound leaves room below the true
    // level.
    EXPECT_GT(unit.levelLeft, 16000);
    PlayListEntry* object = FinishRecordTake(&unit, true, false);
    unsetenv("MOVANTO_AUDIO_IN");
    DestroyWindow(window);
    ASSERT_NE(object, nullptr);

    // The take's samples are the input's from its start.
    const std::vector<int16_t> in = WavSamples(input), out = WavSamples(take);
    // The stop falls at no fixed moment, so the length is bounded and not exact: at least the
    // three buffers waited for, at most the input. What was written must equal the start of the
    // input sample for sample.
    ASSERT_GE(out.size(), size_t(3 * 8192 * 2));
    ASSERT_LE(out.size(), in.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
    // ffprobe agrees on the format.
    std::string probe;
    if (FILE* p = popen(
            ("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 '" + take + "'").c_str(),
            "r")) {
        char line[128];
        while (fgets(line, sizeof line, p))
            probe += line;
        pclose(p);
    }
    EXPECT_EQ(probe, "48000,2\n");
    // One peak per channel for every 128 frames: the larger magnitude of the block.
    std::ifstream h0(folder + "Film1000.H0", std::ios::binary);
    std::vector<char> peaks((std::istreambuf_iterator<char>(h0)), std::istreambuf_iterator<char>());
    // Two channels of 2 bytes make 4 bytes a block. Three buffers are 24576 frames, 192 blocks and
    // 768 bytes. The divisions run from left to right, so an incomplete last block would have no
    // peak.
    ASSERT_EQ(peaks.size(), out.size() / 2 / 128 * 4);
    // Checking every 37th block spreads the samples over the file.
    for (size_t block = 0; block < peaks.size() / 4; block += 37)
        for (int ch = 0; ch < 2; ++ch) {
            int peak = 0;
            for (size_t i = 0; i < 128; ++i)
                peak = std::max(peak, std::abs(int(out[(block * 128 + i) * 2 + ch])));
            int16_t stored = 0;
            std::memcpy(&stored, peaks.data() + block * 4 + ch * 2, 2);
            // The magnitude of -32768 does not fit into 16 bits, so a stored peak ends at 32767.
            EXPECT_EQ(stored, std::min(peak, 32767)) << block;
        }

    // The object sits at the position on the track, a "Take1" marker and range with it; the next
    // take is "Take2".
    EXPECT_EQ(object->ple_StartZeit, 4800);
    EXPECT_STREQ(object->ple_Name, "Take1");
    std::vector<PlayListEntry*> track = Objects(movie, 2);
    ASSERT_EQ(track.size(), 3u);
    // The split may add its second part anywhere in the list, so the objects are put in order of
    // time before they are compared.
    std::sort(track.begin(), track.end(), [](const PlayListEntry* a, const PlayListEntry* b) {
        return a->ple_StartZeit < b->ple_StartZeit;
    });
    EXPECT_EQ(track[0]->ple_StartZeit, 0);
    EXPECT_EQ(track[0]->ple_EndZeit, 4800);
    EXPECT_EQ(track[1], object);
    EXPECT_EQ(track[2]->ple_StartZeit, object->ple_EndZeit);
    EXPECT_EQ(track[2]->ple_EndZeit, 3 * 48000);
    // The old object began at 0 with the start of its source, so after the cut its place in the
    // source equals its place on the track. Without the shift its sound would slip against the
    // movie.
    EXPECT_EQ(track[2]->ple_StartSample, object->ple_EndZeit); // the source moved with the cut
    bool marker = false, range = false;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(movie->pi_CursorList); m;
         m = CountedListNext(m))
        marker = marker || (std::string(m->mle_Name) == "Take1" && m->mle_StartSample == 4800);
    for (RangeListEntry* r = CountedListFirst<RangeListEntry>(movie->pi_RangeList); r; r = CountedListNext(r))
        range = range || (std::string(r->ble_Name) == "Take1" && r->ble_Start == 4800 &&
                          r->ble_End == object->ple_EndZeit);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(range);
    // The name given to this take is found again in the movie, which is how the numbering goes on
    // without a counter of its own.
    EXPECT_EQ(NextTakeNumber(TakeNamesOf(movie)), 2);
}

// The unit is reached through the header: dwUser names the slot and the slot names the unit. In
// the reset state the returned buffer is still taken off the outstanding count, but its 256 frames
// are not written and onBuffer is not called.
TEST(RecordUnitBuffers, ABufferBackAfterTheStopIsDroppedAndOneWithoutItsSlotIgnored) {
    RecordUnit unit;
    unit.state = kUnitReset;
    unit.channels = 2;
    unit.outstanding = 1;
    std::vector<uint8_t> data(4 * 256, 0x7F);
    WAVEHDR header{};
    WaveInBufferSlot slot;
    slot.header = &header;
    slot.kind = kRecordBuffer;
    slot.data = data.data();
    slot.unit = &unit;
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBytesRecorded = static_cast<DWORD>(data.size());
    header.dwUser = reinterpret_cast<DWORD_PTR>(&slot);
    int told = 0;
    unit.onBuffer = [&](RecordUnit&) { ++told; };
    // The handle here is just a non-null value, not an opened device.
    OnWaveInData(reinterpret_cast<HWAVEIN>(&unit), &header);
    EXPECT_EQ(unit.outstanding, 0);
    EXPECT_EQ(unit.framesWritten, 0);
    EXPECT_EQ(told, 0);
    // Nothing is taken from a header that names no slot, nor from a missing handle.
    header.dwUser = 0;
    // The count must stay at 0; taking off one more for a header without a slot would make it
    // negative.
    OnWaveInData(reinterpret_cast<HWAVEIN>(&unit), &header);
    OnWaveInData(nullptr, &header);
    EXPECT_EQ(unit.outstanding, 0);
}

// The level is the largest magnitude per channel. On the left that is 32768 from the sample
// -32768, held at 32767 so that it fits 16 bits; on the right it is 32767 itself. Four frames of
// two 16-bit samples make the 16 bytes.
TEST(RecordUnitBuffers, ABufferWritesItsFramesAndItsLevelsWithMinus32768AsFullScale) {
    RecordUnit unit;
    unit.channels = 2;
    const int16_t frames[][2] = {{100, -200}, {-32768, 5}, {300, 32767}, {-7, -8}};
    std::vector<uint8_t> data(sizeof frames);
    std::memcpy(data.data(), frames, sizeof frames);
    WAVEHDR header{};
    header.dwBytesRecorded = static_cast<DWORD>(data.size());
    WaveInBufferSlot slot;
    slot.header = &header;
    slot.data = data.data();
    ASSERT_EQ(WriteRecordBuffer(&unit, &slot), 1);
    EXPECT_EQ(unit.levelLeft, 32767);
    EXPECT_EQ(unit.levelRight, 32767);
    EXPECT_EQ(unit.framesWritten, 4);
    EXPECT_EQ(unit.bytesWritten, 16);
    // A take at the size limit takes nothing more.
    unit.bytesWritten = kRecordFileLimit + 1;
    EXPECT_EQ(WriteRecordBuffer(&unit, &slot), 0);
    EXPECT_EQ(unit.framesWritten, 4);
}

// The device is fed from a mono file at 22050 Hz and is asked for 48000 Hz in stereo. A failed
// opening must leave the unit as if it had never been opened: closed and without a handle.
TEST_F(RecordingCommandsTest, ADeviceRefusingTheFormatLeavesTheUnitClosed) {
    const std::string input = folder + "mono.wav";
    ASSERT_TRUE(Sh("sox -n -q -r 22050 -c 1 -b 16 '" + input + "' synth 0.5 sine 300"));
    setenv("MOVANTO_AUDIO_IN", input.c_str(), 1);
    RecordUnit unit;
    // EXPECT and not ASSERT, so that a failure here still reaches the unsetenv below and later
    // tests do not inherit this input.
    EXPECT_EQ(OpenRecordUnit(&unit, 48000, 16, kRecordToFile | kRecordStereo, 1, 0, nullptr, 8192, 4, 0), 0);
    unsetenv("MOVANTO_AUDIO_IN");
    EXPECT_EQ(unit.state, kUnitClosed);
    EXPECT_EQ(unit.wave, nullptr);
}

} // namespace
