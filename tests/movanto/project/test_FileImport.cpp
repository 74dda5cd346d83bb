// Files brought into an arrangement through the central import and the placement, checked
// against ffmpeg's fixtures and ffprobe's reading of them.
#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "model/FileImport.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/ResolutionAdaptation.h"
#include "model/UndoHistory.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectChunks.h"
#include "project/ProjectLoader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Runs the command through the shell and returns its standard output, or an empty string when the
// pipe cannot be opened. Trailing newlines and commas are cut, because ffprobe's csv output can
// end in either and the callers compare or parse the bare values.
std::string Capture(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

// Gives every test a sample base, an empty four-track movie of 720x576 at 4:3 set as the current
// arrangement, and a hook that answers message boxes. Tests set the answer before the call that
// may ask and read the recorded questions afterwards.
class FileImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        folder = dir.path().string() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0), S_OK);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        movie->pi_Res[0] = 720;
        movie->pi_Res[1] = 576;
        movie->pi_AspectRatio = 4.0 / 3.0;
        // The view is just the address of an int, enough to be non-null. It must not be used as a
        // real view, so TearDown clears it before the movie is deleted.
        movie->pi_View = &fakeView; // shown in a document view
        SetCurrentArrangement(movie);
        // The hook captures this fixture and reads answer at the moment of the question, so a test
        // can change the reply between calls. TearDown has to remove it before the fixture goes
        // away.
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        SetCurrentArrangement(nullptr);
        movie->pi_View = nullptr;
        // Takes the list's first project anew each round instead of stepping on from a deleted
        // one; the loop ends because deletion unlinks the project. Both lists are emptied before
        // the sample base that holds them is freed.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }

    // A wave project of a video file, as the loader will make one (it does not open videos yet).
    ProjektInfo* VideoProject(const std::string& path, int32_t length) {
        // The part after the last slash; for a path without one, npos + 1 wraps to 0 and the whole
        // string is the name. The string has to outlive NewProjekt, since the description holds
        // only a pointer to it.
        const std::string name = path.substr(path.rfind('/') + 1);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = name.c_str();
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = length;
        d.pd_Sample.sd_Flags = SI_VIDEO;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        if (p)
            std::snprintf(p->pi_SourceFileName, sizeof p->pi_SourceFileName, "%s", path.c_str());
        return p;
    }
    // Unlike VideoProject this sets no source file name, so the project stands for sound in memory
    // with no media file behind it. The result may be null, which callers check.
    ProjektInfo* SoundProject(const char* name, int32_t length) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = name;
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = length;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        return NewProjekt(&d, NP_NO_SUBSAMPLES);
    }

    testsupport::ScopedTempDir dir;
    std::string folder;
    ProjektInfo* movie = nullptr;
    int fakeView = 0;
    int answer = IDCANCEL;
    std::vector<win32::Question> questions;
};

TEST_F(FileImportTest, WaveFileBecomesAnObjectAndOnlyASuccessCountsAsAChange) {
    const std::string wav = folder + "tone.wav";
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.5 -ac 2 -c:a "
                     "pcm_s16le '" +
                     wav + "'")
                        .c_str()),
        0);
    // The expected length comes from ffprobe and not from a constant. Half a second at 48000 Hz is
    // 24000 frames, so the object placed at 9600 has to end at 33600.
    const int64_t frames =
        std::stoll(Capture("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of "
                           "csv=p=0 '" +
                           wav + "'"));
    const int32_t before = GetProjektChangeCount(movie);
    EXPECT_EQ(LoadFileIntoArrangement((folder + "missing.wav").c_str(), nullptr, 1, 0, movie, 0, 1, 0, 0, -1),
              nullptr);
    EXPECT_EQ(GetProjektChangeCount(movie), before); // a failed import does not mark the movie modified

    PlayListEntry* o = LoadFileIntoArrangement(wav.c_str(), nullptr, 1, 9600, movie, 0, 1, 0, 0x800000u, -1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_EndSample - o->ple_StartSample, frames);
    EXPECT_EQ(o->ple_StartZeit, 9600);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, frames);
    EXPECT_GT(GetProjektChangeCount(movie), before);
    // One object plays the sample, so it has one user; the failed import before it left none
    // behind.
    EXPECT_EQ(o->ple_Sample->si_Users, 1);
}

TEST_F(FileImportTest, HdVideoAsksWithWhatFfprobeReads) {
    const std::string video = folder + "hd.mpg";
    ASSERT_EQ(std::system(
                  ("ffmpeg -v error -y -f lavfi -i testsrc=size=1440x1080:rate=25 -t 0.4 -vf setsar=4/3 -c:v "
                   "mpeg2video '" +
                   video + "'")
                      .c_str()),
              0);
    // ffprobe prints the fields on one line, here 1440,1080,16:9,25/1: the 4/3 pixel aspect turns
    // 1440x1080 into a 16:9 picture. The sscanf below needs all six numbers, otherwise the test
    // stops and shows the line.
    const std::string probe =
        Capture("ffprobe -v error -select_streams v:0 -show_entries "
                "stream=width,height,display_aspect_ratio,avg_frame_rate -of csv=p=0 '" +
                video + "'");
    int w = 0, h = 0, dn = 0, dd = 0, rn = 0, rd = 0;
    ASSERT_EQ(std::sscanf(probe.c_str(), "%d,%d,%d:%d,%d/%d", &w, &h, &dn, &dd, &rn, &rd), 6) << probe;
    ProjektInfo* v = VideoProject(video, 19200);
    ASSERT_NE(v, nullptr);

    answer = 2; // "Ne pas ajuster"
    // Declining returns 0 and leaves the movie at 720, which the second round needs: it can ask
    // again only while the movie is still smaller than the video.
    EXPECT_EQ(CheckHdImport(movie, v, 0, 0, 1), 0);
    ASSERT_EQ(questions.size(), 1u);
    char shown[128];
    // Gives "1440x1080 (16:9), 25.00 fps", the wording the question has to contain.
    std::snprintf(shown, sizeof shown, "%dx%d (%d:%d), %.2f fps", w, h, dn, dd, static_cast<double>(rn) / rd);
    EXPECT_NE(questions[0].text.find(shown), std::string::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("a une résolution HD de"), std::string::npos);
    EXPECT_EQ(movie->pi_Res[0], 720);

    answer = 1; // "Ajuster"
    EXPECT_EQ(CheckHdImport(movie, v, 0, 0, 1), 1);
    EXPECT_EQ(movie->pi_Res[0], w);
    EXPECT_EQ(movie->pi_Res[1], h);
    // The aspect ratio follows the display ratio, 16/9, and not the 4/3 that the bare pixel counts
    // would give.
    EXPECT_NEAR(movie->pi_AspectRatio, static_cast<double>(dn) / dd, 1e-9);
    // Now the movie is as large: nothing more to ask.
    questions.clear();
    EXPECT_EQ(CheckHdImport(movie, v, 0, 0, 1), 0);
    EXPECT_TRUE(questions.empty());
}

TEST_F(FileImportTest, VideoSoundGoesOneTrackBelowWithTheAudioStreamsLength) {
    const std::string video = folder + "clip.mov";
    // The filter stops the sound at 36000 samples, 0.75 s, while the picture runs for 1 s. The
    // different lengths are what show which stream the placement follows.
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
                     "sine=frequency=300:sample_rate=48000 -t 1 -af atrim=end_sample=36000 -c:v mpeg4 -c:a "
                     "pcm_s16le '" +
                     video + "'")
                        .c_str()),
        0);
    const int64_t audio =
        std::stoll(Capture("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of "
                           "csv=p=0 '" +
                           video + "'"));
    const std::string tb = Capture(
        "ffprobe -v error -select_streams a:0 -show_entries stream=time_base -of csv=p=0 '" + video + "'");
    int tn = 1, td = 1;
    ASSERT_EQ(std::sscanf(tb.c_str(), "%d/%d", &tn, &td), 2);
    // The stream's length at the movie's rate.
    const int32_t soundLength = static_cast<int32_t>(audio * tn * movie->pi_Periods / td);
    ProjektInfo* v = VideoProject(video, movie->pi_Periods); // one second
    // The sound project is not handed to the placement. It merely exists in the same folder under
    // the video's base name, and the track below is then expected to hold an object of its length.
    ASSERT_NE(SoundProject("clip.HDP", soundLength), nullptr);

    PlayListEntry* o = PlaceMediaProjectIntoArrangement(v, 0, 4800, movie, 0, 0, IMPORT_NO_RESOLUTION);
    ASSERT_NE(o, nullptr);
    PlayListEntry* sound = modelwalk::FirstObject(modelwalk::NextTrack(modelwalk::FirstTrack(movie)));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->ple_StartZeit, o->ple_StartZeit);
    EXPECT_EQ(sound->ple_EndSample - sound->ple_StartSample, soundLength);
    // The picture project lasts a full second, yet its object ends after 0.75 s together with the
    // sound.
    EXPECT_EQ(o->ple_EndZeit, sound->ple_EndZeit); // the video is cut to its sound
    EXPECT_NE(o->ple_Group, 0);
    EXPECT_EQ(o->ple_Group, sound->ple_Group);

    // With the flag no sound object.
    PlayListEntry* alone = PlaceMediaProjectIntoArrangement(v, 2, 200000, movie, 0, 0,
                                                            IMPORT_NO_RESOLUTION | IMPORT_NO_VIDEO_SOUND);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(modelwalk::NextTrack(modelwalk::NextTrack(modelwalk::NextTrack(modelwalk::FirstTrack(movie))))
                  ->si_PlayListEntryList.count,
              0);
}

TEST_F(FileImportTest, PendingKeyShiftWithinAnOctaveIsStoredAndBeyondItRefused) {
    const std::string wav = folder + "loop.wav";
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t 0.2 -ac 2 -c:a pcm_s16le '" +
                     wav + "'")
                        .c_str()),
        0);
    // The octave itself is still accepted: 12.0 is stored, 12.5 is refused. A refused shift stores
    // 0, and -3.5 becomes -3, not the -4 that rounding down would give.
    struct Case {
        double shift;
        bool refused;
        int32_t transpose; // whole semitones stored, truncated toward zero
    } cases[] = {
        {12.5, true, 0}, {-13.0, true, 0}, {12.0, false, 12}, {-12.0, false, -12}, {-3.5, false, -3}};
    for (const Case& c : cases) {
        // The list is emptied per case because the number of questions is checked below; a refusal
        // in an earlier case would otherwise be counted again.
        questions.clear();
        PlayListEntry* first =
            LoadFileIntoArrangement(wav.c_str(), nullptr, 1, 0x7FFFFFFF, movie, 0, 1, 0, 0x800000u, -1);
        ASSERT_NE(first, nullptr);
        ProjektInfo* w = first->ple_PI;
        EXPECT_EQ(w->pi_PendingTempoFactor, 1.0); // nothing left pending by the first import
        // The pending values go in between the two imports: the import that follows uses them up
        // and resets them to 1.0 and 0.0, which the end of the loop checks.
        w->pi_PendingTempoFactor = 1.25;          // as the loader leaves them
        w->pi_PendingKeyShift = c.shift;
        // All cases work on the same shared project, so the shift stored by the case before has to
        // be cleared; a refused case expects to find 0 here.
        w->pi_KeyShift = 0;
        PlayListEntry* o =
            LoadFileIntoArrangement(wav.c_str(), nullptr, 1, 0x7FFFFFFF, movie, 0, 1, 0, 0x800000u, -1);
        ASSERT_NE(o, nullptr);
        // The second import has to reach the very project whose pending values were set, otherwise
        // the checks below would look at the wrong one.
        ASSERT_EQ(o->ple_PI, w) << "the loaded project is shared";
        ASSERT_EQ(questions.size(), c.refused ? 1u : 0u) << c.shift;
        if (c.refused)
            EXPECT_EQ(questions[0].text, "Harmony was not adapted.");
        EXPECT_EQ(w->pi_KeyShift, c.transpose) << c.shift;
        EXPECT_FLOAT_EQ(o->ple_TimeFactor, 1.25f); // the tempo follows either way
        EXPECT_EQ(w->pi_PendingTempoFactor, 1.0);
        EXPECT_EQ(w->pi_PendingKeyShift, 0.0);
    }
}

TEST_F(FileImportTest, FirstAudioGivesItsKeyOnlyWhenKeyAndVariantAreKnown) {
    const std::string wav = folder + "bass.wav";
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t 0.2 -ac 2 -c:a pcm_s16le '" +
                     wav + "'")
                        .c_str()),
        0);
    PlayListEntry* first =
        LoadFileIntoArrangement(wav.c_str(), nullptr, 1, 0x7FFFFFFF, movie, 0, 1, 0, 0x800000u, -1);
    ASSERT_NE(first, nullptr);
    ProjektInfo* w = first->ple_PI;
    EXPECT_EQ(w->pi_KeyIndex, -1); // a new project knows no key
    EXPECT_EQ(w->pi_KeyVariant, -1);
    // Zero counts as known, for key and variant alike; -1 means unknown. If either is unknown
    // nothing is taken over, not even the semitones: index 5 with variant -1 leaves the movie at
    // -1, -1 and 0.
    struct Case {
        int32_t index, variant, semitones;
        bool copied;
    } cases[] = {{5, 2, 5, true}, {0, 0, -3, true}, {5, -1, 5, false}, {-1, 2, 0, false}};
    for (const Case& c : cases) {
        // The movie is put back to knowing no key before each placement. The objects left on the
        // track by earlier cases do not prevent the copy: the second case still expects one.
        movie->pi_KeyIndex = movie->pi_KeyVariant = -1;
        movie->pi_KeySemitones = 0;
        w->pi_KeyIndex = c.index;
        w->pi_KeyVariant = c.variant;
        w->pi_KeySemitones = c.semitones;
        ASSERT_NE(PlaceMediaProjectIntoArrangement(w, 1, 0x7FFFFFFF, movie, 0, 0, IMPORT_NO_RESOLUTION),
                  nullptr);
        EXPECT_EQ(movie->pi_KeyIndex, c.copied ? c.index : -1) << c.index << " " << c.variant;
        EXPECT_EQ(movie->pi_KeyVariant, c.copied ? c.variant : -1);
        EXPECT_EQ(movie->pi_KeySemitones, c.copied ? c.semitones : 0);
    }
}

TEST_F(FileImportTest, PresetsWithoutTargetOrFileDoNothing) {
    const std::string cfx = folder + "look.cfx";
    // The file has to exist for the question to appear, but its six bytes of text are no preset.
    // The movie is empty, so there is no object at the drop position and the text asks for one.
    std::FILE* f = std::fopen(cfx.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("preset", f);
    std::fclose(f);
    const int32_t before = GetProjektChangeCount(movie);
    EXPECT_EQ(LoadFileIntoArrangement(cfx.c_str(), nullptr, 0, 0, movie, 0, 1, 0, 0, -1), nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "Déposez un preset d'effet vidéo sur un objet vidéo, bitmap ou titre. L'objet utilise "
              "ensuite les paramètres de ce preset.");
    questions.clear();
    EXPECT_EQ(LoadFileIntoArrangement((folder + "gone.cfx").c_str(), nullptr, 0, 0, movie, 0, 1, 0, 0, -1),
              nullptr);
    EXPECT_TRUE(questions.empty()); // a preset that does not open is silent
    // Neither the drop without a target nor the missing file counts as a change to the movie.
    EXPECT_EQ(GetProjektChangeCount(movie), before);
}

TEST_F(FileImportTest, AnImageEffectPresetDroppedOnAClipGivesItThePresetsEffects) {
    ProjektInfo* v = VideoProject(folder + "clip.avi", movie->pi_Periods);
    ASSERT_NE(v, nullptr);
    PlayListEntry* source = PlaceMediaProjectIntoArrangement(v, 0, 0, movie, 0, 0, IMPORT_NO_RESOLUTION);
    // The second clip starts one clip length after the first one ends, so a drop position inside
    // it cannot be taken for the first.
    PlayListEntry* target =
        PlaceMediaProjectIntoArrangement(v, 0, 2 * movie->pi_Periods, movie, 0, 0, IMPORT_NO_RESOLUTION);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    source->ple_FXActive.AtomicSetBit(5);
    source->ple_FXValues[5] = 77;
    const std::string ifx = folder + "look.ifx";
    ASSERT_EQ(WriteEffectPresetFile(movie, modelwalk::FirstTrack(movie), source, ifx.c_str(), CKID_SIFX, 0, nullptr),
              1);
    // Both clips play the same project, so this makes sure that the effect set on the source has
    // not reached the target already; the checks after the drop would prove nothing otherwise.
    ASSERT_FALSE(target->ple_FXActive.IsSet(5));
    const int32_t before = GetProjektChangeCount(movie);
    // Dropped inside the second clip: nothing new on the track, the clip takes the preset.
    EXPECT_EQ(LoadFileIntoArrangement(ifx.c_str(), nullptr, 0, target->ple_StartZeit + 100, movie, 2, 1, 0, 0, -1),
              nullptr);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(target->ple_FXActive.IsSet(5));
    EXPECT_EQ(target->ple_FXValues[5], 77);
    EXPECT_GT(GetProjektChangeCount(movie), before);
    // Still the two clips placed above; the preset's own object must not stay on the track.
    EXPECT_EQ(modelwalk::FirstTrack(movie)->si_PlayListEntryList.count, 2);
}

} // namespace
