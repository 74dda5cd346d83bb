// The composer's bridge on real arrangements: a style arrangement of sox-made loops between
// emotion markers, composed for a user arrangement at another rate through the engine; the
// emotion's WAV file is read by soxi and sox (rate, channels, length, sound), the pattern files
// are gone, "Appliquer" keeps the music as one undo step and "Annuler" takes it away with its file.
#include "wizards/composer/ComposerBridge.h"

#include "../StyleFixture.h"
#include "audio/Playback.h"
#include "audio/testing.h"
#include "core/ConfiguredDirectories.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjectFinding.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "ShownMessages.h"
#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerMarkers.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>

namespace {

using styletest::kRate;

constexpr int32_t kUserRate = 44100;
constexpr double kTempo = 120.0; // one beat: half a second

std::string Shell(const std::string& command) {
    std::string out;
    testsupport::RunCommand(command, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class ComposerBridgeTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        setenv("MOVANTO_AUDIO", "null", 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        StyleTest::SetUp();
        RegisterProjectLoaderServices();
        work = dir.file("work") + "/";
        std::filesystem::create_directories(work);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, work.c_str(), 0), S_OK);
        MakeStyle();
        user = UserArrangement();
        ASSERT_NE(user, nullptr);
    }
    void TearDown() override {
        CloseBridge();
        ReleaseAllPlayUnits();
        StyleTest::TearDown();
        win32::audio::UseVirtualClock(false);
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    // As the dialog's window goes: the engine first (it closes the style arrangement through the
    // bridge), then the bridge.
    void CloseBridge() {
        DestroyComposerEngine();
        delete bridge;
        bridge = nullptr;
    }
    static int32_t Beats(double n) { return static_cast<int32_t>(n * 60.0 / kTempo * kRate); }

    // A loop of sox's tone as an object of the style arrangement in the group.
    void Loop(int track, double fromBeat, double toBeat, int group, int frequency) {
        const std::string wav = dir.file("loop" + std::to_string(loops++) + ".wav");
        const double seconds = (toBeat - fromBeat) * 60.0 / kTempo;
        ASSERT_EQ(testsupport::RunCommand("sox -n -b 16 -r " + std::to_string(kRate) + " -c 2 '" + wav +
                                          "' synth " + std::to_string(seconds) + " sine " +
                                          std::to_string(frequency) + " vol 0.5"),
                  0);
        CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        ASSERT_EQ(loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f), S_OK);
        SampleBase->sb_HandOverWaveProjekt = w;
        PlayListEntry* o = InsertObjectForProjekt(style, Beats(fromBeat), track, CREATE_DEFAULT_COLOUR, 0, 0,
                                                  0, w->pi_FileName, wav.c_str(), CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        ASSERT_NE(o, nullptr);
        o->ple_Group = group;
    }
    void Mark(ProjektInfo* p, const char* name, int32_t position) {
        const MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        NewCursorEntry(p, MT_EMOTION, &d, nullptr);
    }
    // One emotion "Calme" of four 8-beat patterns, each a tone on a piano track and a drum track.
    void MakeStyle() {
        style = NewArrangement(2);
        ASSERT_NE(style, nullptr);
        std::strcpy(style->pi_FileName, "calme.vip");
        style->pi_BPM = kTempo;
        style->pi_MasterFX.mf_GainLeft = style->pi_MasterFX.mf_GainRight = 1.0f;
        std::strcpy(modelwalk::FirstTrack(style)->si_Name, "SO_Piano");
        std::strcpy(modelwalk::NextTrack(modelwalk::FirstTrack(style))->si_Name, "D_Drums");
        Mark(style, "e{Calme,4,4000}", 0);
        Mark(style, "b1", Beats(8));
        Mark(style, "b2", Beats(16));
        Mark(style, "b3", Beats(24));
        Mark(style, "e{Calme}", Beats(32));
        for (int g = 1; g <= 4; ++g) {
            Loop(0, 8 * (g - 1), 8 * g, g, 300 + 100 * g);
            Loop(1, 8 * (g - 1), 8 * g, g, 150);
        }
        style->pi_Size = Beats(32);
    }
    // 30 seconds of pictures at another rate, with five tracks.
    ProjektInfo* UserArrangement() {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 5;
        d.pd_Sample.sd_Length = kUserRate * 60;
        d.pd_SampleRate = kUserRate;
        d.pd_FileName = "Souvenir.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (!p)
            return nullptr;
        p->pi_Size = kUserRate * 60;
        p->pi_FrameRate = 25.0;
        Clip(p, 0, 0, kUserRate * 30, &picture);
        SetCurrentArrangement(p);
        return p;
    }
    // The engine and bridge on the user arrangement with the style chosen and one emotion placed
    // at the start for the 30 seconds; composed.
    bool Compose() {
        bridge = new CECAWrapper(user);
        CECAEngine* engine = GetComposerEngine();
        engine->AttachBridge(bridge, bridge);
        SECAStyle record;
        record.tempo = static_cast<float>(kTempo);
        CopyField(record.name, "Calme");
        auto* e = new SECAEmotion;
        CopyField(e->name, "Calme");
        CopyField(e->caption, "Calme");
        record.emotions.AddTail(e);
        engine->SelectStyle(&record, (dir.path() / "styles" / "calme.vip").c_str());
        EXPECT_TRUE(bridge->AddEmotionMarker(engine->Style().emotions.GetHead(), 0, kUserRate * 30, 0));
        bridge->ClearComposerTrack();
        return engine->Compose();
    }
    static std::string SourcePathOf(const PlayListEntry* o) {
        char path[MAX_PATH] = {};
        return o->ple_PI && GetProjektFilePath(o->ple_PI, path, sizeof path) ? path : "";
    }
    // The composed objects of the user arrangement's fifth track.
    std::vector<PlayListEntry*> Music() const { return Track(user, 4); }
    int EmotionMarkers() const {
        int n = 0;
        for (auto* m = CountedListFirst<MarkerListEntry>(user->pi_CursorList); m; m = CountedListNext(m))
            n += m->mle_Type == MT_EMOTION;
        return n;
    }
    std::vector<std::string> WorkFiles(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& f : std::filesystem::directory_iterator(work))
            if (f.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(f.path().string());
        return out;
    }

    std::string work;
    ProjektInfo* style = nullptr;
    ProjektInfo* user = nullptr;
    CECAWrapper* bridge = nullptr;
    int loops = 0;
};

TEST_F(ComposerBridgeTest, TheEmotionIsRenderedAtTheUsersRateAndAppliquerKeepsItAsOneUndoStep) {
    ASSERT_TRUE(Compose());
    const std::vector<PlayListEntry*> music = Music();
    ASSERT_EQ(music.size(), 1u);
    PlayListEntry* o = music[0];
    EXPECT_NE(o->ple_Flags2 & PLE2_COMPOSED_MUSIC, 0u);
    EXPECT_EQ(bridge->MusicIdOf(o), 0);
    // The id is the object's own: a copy of the object (as the undo copies make) carries it in
    // a record of its own, and a second piece takes the next id.
    {
        PlayListEntry* copy = DuplicatePlayListEntry(o);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(GetObjectComposerRecord(copy, false), nullptr);
        EXPECT_NE(GetObjectComposerRecord(copy, false), GetObjectComposerRecord(o, false));
        EXPECT_EQ(bridge->MusicIdOf(copy), 0);
        FreePlayListEntry(copy);
        EXPECT_EQ(bridge->MusicIdOf(o), 0);
    }
    // The emotion's file and, beside it, the header with its beat markers.
    std::vector<std::string> emotions = WorkFiles("Emotion Calme-0 ");
    std::sort(emotions.begin(), emotions.end());
    ASSERT_EQ(emotions.size(), 2u);
    const std::string& wav = emotions[1];
    ASSERT_EQ(std::filesystem::path(wav).extension(), ".wav");
    EXPECT_EQ(emotions[0], std::filesystem::path(wav).replace_extension(".HDP").string());
    // Outside readers: the user arrangement's rate, stereo, 16 bits, within one pattern (8 beats)
    // of the 30-second segment, and not silent.
    EXPECT_EQ(Shell("soxi -r '" + wav + "'"), std::to_string(kUserRate));
    EXPECT_EQ(Shell("soxi -c '" + wav + "'"), "2");
    EXPECT_EQ(Shell("soxi -b '" + wav + "'"), "16");
    const double seconds = std::stod(Shell("soxi -D '" + wav + "'"));
    EXPECT_NEAR(seconds, 30.0, 4.0) << seconds;
    const double rms = std::stod(Shell("sox '" + wav + "' -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'"));
    EXPECT_GT(rms, 0.1) << rms;
    // The music object plays the file from its start for the segment.
    EXPECT_EQ(o->ple_StartZeit, 0);
    EXPECT_GT(o->ple_EndZeit, kUserRate * 26);
    EXPECT_TRUE(WorkFiles("PatternNr").empty());
    // The file's beat markers: kind 32 at its start, then every half second at 120 beats per
    // minute a beat (kind 2), every fourth a bar (kind 3).
    ASSERT_NE(o->ple_PI, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> beats;
    for (auto* m = CountedListFirst<DspMarkerEntry>(o->ple_PI->pi_DspMarkerList); m; m = CountedListNext(m))
        beats.emplace_back(m->dme_Position, m->dme_Status);
    ASSERT_GE(beats.size(), 61u);
    EXPECT_EQ(beats[0], (std::pair<uint32_t, uint32_t>{0, 32}));
    for (size_t n = 1; n < beats.size(); ++n) {
        EXPECT_EQ(beats[n].first, (n - 1) * kUserRate / 2) << n;
        EXPECT_EQ(beats[n].second, (n - 1) % 4 == 0 ? 3u : 2u) << n;
    }
    EXPECT_LT(beats.back().first, static_cast<uint32_t>(o->ple_PI->pi_Size));
    // With the markers written the file is still the WAVE soxi read: ffprobe finds the same.
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 '" + wav + "'"),
              std::to_string(kUserRate) + ",2");
    EXPECT_NEAR(std::stod(Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + wav + "'")),
                seconds, 0.01);
    EXPECT_EQ(Shell("soxi -r '" + wav + "'"), std::to_string(kUserRate));

    // "Appliquer": the music stays without its mark, the emotion markers go, and one undo step
    // takes the music away.
    bridge->RevertComposition(true);
    ASSERT_EQ(Music().size(), 1u);
    EXPECT_EQ(Music()[0]->ple_Flags2 & PLE2_COMPOSED_MUSIC, 0u);
    EXPECT_EQ(EmotionMarkers(), 0);
    const int32_t index = user->pi_UndoIndex;
    UndoProjekt(user);
    ASSERT_EQ(user->pi_UndoIndex, index + 1);
    EXPECT_TRUE(Music().empty());
    CloseBridge();
    EXPECT_TRUE(std::filesystem::exists(wav)); // the undo history may bring the object back
}

// Files of the names the emotion would take (its name and the time in seconds) stay as they
// were: the name is counted on until it is free.
TEST_F(ComposerBridgeTest, TheEmotionFileNeverOverwritesAFile) {
    const long now = static_cast<long>(std::time(nullptr) % 100000);
    std::vector<std::string> taken;
    for (long t = now; t < now + 5; ++t)
        taken.push_back(Write(work + "Emotion Calme-0 " + std::to_string(t) + ".wav", "kept"));
    ASSERT_TRUE(Compose());
    for (const std::string& f : taken) {
        std::ifstream in(f);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << f;
    }
    ASSERT_EQ(Music().size(), 1u);
    const std::string used = SourcePathOf(Music()[0]);
    EXPECT_EQ(std::find(taken.begin(), taken.end(), used), taken.end()) << used;
    EXPECT_EQ(Shell("soxi -r '" + used + "'"), std::to_string(kUserRate));
}

TEST_F(ComposerBridgeTest, AnnulerTakesTheMusicAndItsFileAway) {
    ASSERT_TRUE(Compose());
    ASSERT_EQ(Music().size(), 1u);
    const std::vector<std::string> emotions = WorkFiles("Emotion ");
    ASSERT_EQ(emotions.size(), 2u) << "the file and its header";
    bridge->RevertComposition(false);
    EXPECT_TRUE(Music().empty());
    EXPECT_EQ(EmotionMarkers(), 0);
    ASSERT_EQ(Track(user, 0).size(), 1u);
    EXPECT_EQ(Track(user, 0)[0]->ple_EndZeit, kUserRate * 30);
    CloseBridge();
    for (const std::string& f : emotions)
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// Reading the style arrangement takes nothing of its display into the user's: the program's
// storyboard indicator, the user's draw mode and that mode's flags stay as they were, whichever
// way the style was shown when saved; a style file that is no arrangement is refused without a
// word. (Hand-break: the view state not put back after the load fails the first two rows.)
TEST_F(ComposerBridgeTest, LoadingTheStyleKeepsTheUsersDisplayAndRefusesOtherFilesQuietly) {
    const int32_t storyboard = FirstDrawModeWith(DRAWMODE_STORYBOARD);
    const int32_t arranger = FirstDrawModeWith(DRAWMODE_ARRANGER | DRAWMODE_DEFAULT);
    ASSERT_GE(storyboard, 0);
    ASSERT_GE(arranger, 0);
    std::filesystem::create_directories(dir.file("saved"));
    const struct {
        const char* file;
        int32_t styleMode, userMode;
    } rows[] = {{"storyboard.vip", storyboard, arranger}, {"arranger.vip", arranger, storyboard}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = dir.file("saved/") + row.file;
        ProjektInfo* saved = NewProjektLike(row.file, style);
        ASSERT_NE(saved, nullptr);
        saved->pi_DrawMode = row.styleMode;
        ASSERT_EQ(SaveProjektFile(saved, path.c_str(), 1, 0), 1);
        CloseProjekt(saved);
        user->pi_DrawMode = row.userMode;
        const uint32_t shownAsStoryboard = row.userMode == storyboard ? VIEWSTATE_STORYBOARD : 0u;
        SetViewStateWord((GetViewStateWord() & ~VIEWSTATE_STORYBOARD) | shownAsStoryboard);
        SetDrawModeProperties(row.userMode, GetDrawModeProperties(row.userMode) | 0x8ull);
        const uint64_t userFlags = GetDrawModeProperties(row.userMode);
        SetCurrentArrangement(user);
        bridge = new CECAWrapper(user);
        testsupport::ShownMessages shown;
        ASSERT_TRUE(bridge->LoadStyleVIP(path.c_str()));
        EXPECT_EQ(GetViewStateWord() & VIEWSTATE_STORYBOARD, shownAsStoryboard);
        EXPECT_EQ(user->pi_DrawMode, row.userMode);
        EXPECT_EQ(GetDrawModeProperties(row.userMode), userFlags);
        EXPECT_EQ(GetCurrentArrangement(), user);
        EXPECT_TRUE(shown.texts.empty());
        SetDrawModeProperties(row.userMode, userFlags & ~0x8ull);
        bridge->CloseStyleVIP();
        CloseBridge();
    }
    bridge = new CECAWrapper(user);
    testsupport::ShownMessages shown;
    for (const std::string& text : {std::string("not a project"), std::string("RIFF\x04\0\0\0WAVE")}) {
        const std::string path = Write(dir.file("saved/other.vip"), text);
        EXPECT_FALSE(bridge->LoadStyleVIP(path.c_str())) << text;
    }
    EXPECT_TRUE(shown.texts.empty()) << shown.texts.front();
}

// A failed export answers false: no music object, no file, and the segment keeps no result.
// (Hand-break: RenderEmotion answering true whatever the export did makes this fail.)
TEST_F(ComposerBridgeTest, AnExportThatFailsLaysNoMusic) {
    // A work folder below a plain file cannot be made: every export fails.
    Write(work + "plain");
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (work + "plain/").c_str(), 0), S_OK);
    bridge = new CECAWrapper(user);
    CECAEngine* engine = GetComposerEngine();
    engine->AttachBridge(bridge, bridge);
    SECAStyle record;
    record.tempo = static_cast<float>(kTempo);
    CopyField(record.name, "Calme");
    auto* e = new SECAEmotion;
    CopyField(e->name, "Calme");
    record.emotions.AddTail(e);
    engine->SelectStyle(&record, "calme.vip");
    bridge->AddEmotionMarker(engine->Style().emotions.GetHead(), 0, kUserRate * 30, 0);
    engine->Compose();
    EXPECT_TRUE(Music().empty());
    for (POSITION pos = engine->Segments().GetHeadPosition(); pos;)
        EXPECT_EQ(engine->Segments().GetNext(pos)->result, nullptr);
    EXPECT_TRUE(WorkFiles("PatternNr").empty());
}

} // namespace
