// Media files becoming wave projects through the project loader: ffmpeg's WAVE files loaded in
// place and shared, a six-channel file split into pairs, videos and files on a CD-ROM handed to
// the media import after a local copy.
#include "model/MediaFileLoading.h"

#include "Formate/import/SoundWriteProgress.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/ProgramPaths.h"
#include "model/FileImport.h"
#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/UndoHistory.h"
#include "project/ProjectLoader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

bool Ffmpeg(const std::string& arguments, const std::string& out) {
    return std::system(("ffmpeg -v error -y " + arguments + " '" + out + "'").c_str()) == 0;
}

int64_t DurationTs(const std::string& path) {
    return std::stoll(Capture("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of "
                              "csv=p=0 '" +
                              path + "'"));
}

int32_t CountWaveProjects() {
    int32_t n = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        ++n;
    return n;
}

// The media import: records what it was asked and makes a plain wave project.
std::vector<std::string> g_imported;
ProjektInfo* FakeImport(const char* path, DWORD, void*, ProjektInfo*, float, void*) {
    g_imported.push_back(path);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    const std::string name = "import" + std::to_string(g_imported.size()) + ".HDP";
    d.pd_FileName = name.c_str();
    d.pd_Folder = "/nowhere/";
    d.pd_Sample.sd_Length = 100;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
    return NewProjekt(&d, NP_NO_SUBSAMPLES);
}

class MediaFileLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SetModelFileServices(nullptr);
        RegisterProjectLoaderServices();
        g_imported.clear();
        folder = dir.str() + "/";
        hd = folder + "hd/";
        exportFolder = folder + "export/";
        fs::create_directories(hd);
        fs::create_directories(exportFolder);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, exportFolder.c_str(), 0), S_OK);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        SetCurrentArrangement(movie);
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.text);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        win32::SetMountInfoFileForTesting(nullptr);
        SetModelFileServices(nullptr);
        SetCurrentArrangement(nullptr);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
    // The folder counts as a CD-ROM drive from now on.
    void MountAsCdRom(const testsupport::ScopedTempDir& cd) {
        const std::string mountinfo = folder + "mountinfo";
        std::ifstream own("/proc/self/mountinfo");
        std::string table((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
        table += "998 1 0:98 / " + fs::canonical(cd.path()).string() + " ro - iso9660 LABEL=FILMS ro\n";
        std::ofstream(mountinfo) << table;
        win32::SetMountInfoFileForTesting(mountinfo.c_str());
    }
    void RegisterFakeImport() {
        TModelFileServices s = ModelFileServices();
        s.importFileNameOldStyle = &FakeImport;
        SetModelFileServices(&s);
    }
    ProjektInfo* Load(std::string& path, int mayShare, DWORD flags) {
        char buffer[MAX_PATH];
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        ProjektInfo* p = LoadMediaFileAsWaveProjekt(buffer, nullptr, movie, mayShare, nullptr, flags, -1);
        path = buffer;
        return p;
    }

    testsupport::ScopedTempDir dir;
    std::string folder, hd, exportFolder;
    ProjektInfo* movie = nullptr;
    int answer = IDCANCEL;
    std::vector<std::string> questions;
};

// A WAVE file at the movie's rate.
TEST_F(MediaFileLoadingTest, WaveFileIsLoadedInPlaceKeptOnDiskAndShared) {
    ASSERT_EQ(movie->pi_Periods, 48000);
    const std::string wav = folder + "tone.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.3 -ac 2 -c:a pcm_s16le", wav));
    std::string path = wav;
    ProjektInfo* p = Load(path, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(path, wav); // not copied
    EXPECT_EQ(p->pi_Size, DurationTs(wav));
    EXPECT_EQ(p->pi_Periods, 48000);
    EXPECT_NE(p->pi_Flags & PI_FLAG_KEEP_ON_DISK, 0u); // the user's file is never deleted with it
    EXPECT_STREQ(p->pi_SourceFileName, wav.c_str());
    EXPECT_STREQ(p->pi_OriginalFileNameForHDP, wav.c_str());
    // Shared: the open project again, also when sharing is decided by the type.
    EXPECT_EQ(Load(path, 1, 0), p);
    EXPECT_EQ(Load(path, 0, LMF_SHARE_BY_TYPE), p);
    EXPECT_EQ(CountWaveProjects(), 1);
    EXPECT_TRUE(g_imported.empty());
    // Through the central import the same road places it.
    PlayListEntry* o = LoadFileIntoArrangement(wav.c_str(), nullptr, 1, 0, movie, 0, 1, 0, 0, -1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_PI, p);
    // A file of another rate, open at its own rate, is placed from a conversion to the movie's
    // rate in the HD folder, made once; the file itself stays as it is.
    const std::string other = folder + "tone44.wav";
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 0.3 -ac 2 -c:a pcm_s16le", other));
    path = other;
    ProjektInfo* own = Load(path, 1, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->pi_Periods, 44100);
    PlayListEntry* placed = LoadFileIntoArrangement(other.c_str(), nullptr, 2, 0, movie, 0, 1, 0, 0, -1);
    ASSERT_NE(placed, nullptr);
    ProjektInfo* converted = placed->ple_PI;
    ASSERT_NE(converted, nullptr);
    EXPECT_NE(converted, own);
    EXPECT_EQ(converted->pi_Periods, 48000);
    EXPECT_EQ(converted->pi_Size, DurationTs(other) * 48000 / 44100);
    EXPECT_STREQ(converted->pi_SourceFileName, other.c_str());
    EXPECT_EQ(std::string(converted->pi_OriginalFileNameForHDP).rfind(hd, 0), 0u);
    PlayListEntry* again = LoadFileIntoArrangement(other.c_str(), nullptr, 3, 0, movie, 0, 1, 0, 0, -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ple_PI, converted);
}

TEST_F(MediaFileLoadingTest, SixChannelWaveBecomesThreeStereoProjects) {
    const std::string wav = folder + "surround.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=300:sample_rate=48000 -t 0.2 -ac 6 -c:a pcm_s16le", wav));
    std::string path = wav;
    ProjektInfo* p = Load(path, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountWaveProjects(), 3);
    EXPECT_STREQ(p->pi_FileName, "surround_01.HDP");
    EXPECT_EQ(p->pi_Size, DurationTs(wav));
    EXPECT_STREQ(p->pi_SourceFileName, wav.c_str());
    const std::string pair = hd + "surround_01.WAV";
    ASSERT_TRUE(fs::exists(pair));
    EXPECT_EQ(
        Capture("ffprobe -v error -show_entries stream=channels,sample_rate -of csv=p=0 '" + pair + "'"),
        "48000,2");
}

TEST_F(MediaFileLoadingTest, VideoGoesToTheMediaImportAndFromACdRomThroughALocalCopy) {
    testsupport::ScopedTempDir cd;
    const std::string video = cd.str() + "/clip.mp4";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25 -t 0.4 -pix_fmt yuv420p -c:v mpeg4", video));
    std::string path = video;
    // Without a media import there is no project, and the movie is left unchanged.
    const int32_t changes = GetProjektChangeCount(movie);
    EXPECT_EQ(Load(path, 1, 0), nullptr);
    EXPECT_EQ(LoadFileIntoArrangement(video.c_str(), nullptr, 1, 0, movie, 0, 1, 0, 0, -1), nullptr);
    EXPECT_EQ(GetProjektChangeCount(movie), changes);

    RegisterFakeImport();
    ProjektInfo* p = Load(path, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_imported, std::vector<std::string>{video});

    MountAsCdRom(cd);
    g_imported.clear();
    // Never copying: imported where it lies.
    path = video;
    ASSERT_NE(Load(path, 0, LMF_NEVER_COPY), nullptr);
    EXPECT_EQ(g_imported, std::vector<std::string>{video});
    EXPECT_FALSE(fs::exists(exportFolder + "clip.mp4"));

    g_imported.clear();
    path = video;
    ProjektInfo* copied = Load(path, 0, 0);
    ASSERT_NE(copied, nullptr);
    const std::string copy = exportFolder + "clip.mp4";
    EXPECT_EQ(path, copy);
    EXPECT_EQ(std::system(("cmp -s '" + video + "' '" + copy + "'").c_str()), 0);
    EXPECT_EQ(g_imported, std::vector<std::string>{copy});
    EXPECT_STREQ(copied->pi_SourceFileName, video.c_str());

    // The copy exists now: the user is asked whether it serves; "Non" refuses. (The loader's
    // report of the unreadable video above was a question of its own.)
    questions.clear();
    answer = 2;
    path = video;
    EXPECT_EQ(Load(path, 0, 0), nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "Voulez-vous utiliser les fichiers vidéo existants\n'" + copy + "'\ncomme copies ?");
}

TEST_F(MediaFileLoadingTest, WaveFileOnACdRomIsImportedNeverLoadedInPlace) {
    testsupport::ScopedTempDir cd;
    const std::string wav = cd.str() + "/track.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=500:sample_rate=48000 -t 0.2 -ac 2 -c:a pcm_s16le", wav));
    MountAsCdRom(cd);
    RegisterFakeImport();
    std::string path = wav;
    ProjektInfo* p = Load(path, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_imported, std::vector<std::string>{wav});
    EXPECT_EQ(p->pi_Flags & PI_FLAG_KEEP_ON_DISK, 0u);
    EXPECT_FALSE(fs::exists(hd + "track.wav"));
}

// The bar of a long sound written at import, as the status line draws it: every start, move and
// end, with the text shown.
struct PaintedBar {
    bool running;
    int32_t pixels;
    std::string text;
};
std::vector<PaintedBar> g_painted;
bool g_cancelAtStart = false;
void RecordBar(bool running, int32_t pixels, const char* text) {
    g_painted.push_back({running, pixels, text ? text : ""});
    // The person's Escape, as the pumped bar takes it: the continue flag cleared.
    if (running && g_cancelAtStart)
        SetContinueFlag(false);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

class SoundWriteProgressTest : public MediaFileLoadingTest {
protected:
    void SetUp() override {
        MediaFileLoadingTest::SetUp();
        g_painted.clear();
        g_cancelAtStart = false;
        SetStatusProgressPainter(&RecordBar);
        ShowStatusMessage("");
    }
    void TearDown() override {
        SetStatusProgressPainter(nullptr);
        EndStatusProgress();
        SetContinueFlag(true);
        MediaFileLoadingTest::TearDown();
    }
};

// A sound long enough to keep a person waiting, of another rate than the movie's: its conversion
// shows the bar with the file's name, the bar moves and ends, and the status line names the
// written file; a short one is converted without a bar but still named.
TEST_F(SoundWriteProgressTest, LongConversionShowsItsBarAndNamesTheWrittenFile) {
    const std::string other = folder + "long44.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 40 -ac 2 -c:a pcm_s16le", other));
    PlayListEntry* placed = LoadFileIntoArrangement(other.c_str(), nullptr, 0, 0, movie, 0, 1, 0, 0, -1);
    ASSERT_NE(placed, nullptr);
    ASSERT_GE(g_painted.size(), 2u);
    EXPECT_TRUE(g_painted.front().running);
    EXPECT_EQ(g_painted.front().pixels, 0);
    EXPECT_EQ(g_painted.front().text, "Conversion du son de « long44.wav »...");
    EXPECT_FALSE(g_painted.back().running); // ended
    EXPECT_FALSE(IsStatusProgressRunning());
    const std::string written = fs::path(placed->ple_PI->pi_OriginalFileNameForHDP).filename().string();
    EXPECT_NE(written.find("#48kHz"), std::string::npos);
    EXPECT_EQ(GetStatusProgressState().message, "Son converti : " + written);
    EXPECT_EQ(LastSoundWriteEnd(), SoundWriteEnd::Written);

    g_painted.clear();
    const std::string brief = folder + "brief44.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -ac 2 -c:a pcm_s16le", brief));
    PlayListEntry* short_ = LoadFileIntoArrangement(brief.c_str(), nullptr, 1, 0, movie, 0, 1, 0, 0, -1);
    ASSERT_NE(short_, nullptr);
    EXPECT_TRUE(g_painted.empty());
    EXPECT_EQ(GetStatusProgressState().message,
              "Son converti : " + fs::path(short_->ple_PI->pi_OriginalFileNameForHDP).filename().string());
    EXPECT_TRUE(questions.empty());
}

// The bar's positions follow the frames written; under a batch's bar a write neither restarts nor
// ends it, and only listens for the cancel.
TEST_F(SoundWriteProgressTest, PositionsFollowTheFramesAndABatchBarStaysItsOwn) {
    {
        CSoundWriteProgress progress("/media/a.mp3", 48000LL * 600, 48000, false);
        ASSERT_TRUE(IsStatusProgressRunning());
        EXPECT_EQ(GetStatusProgressState().text, "Lecture du son de « a.mp3 »...");
        EXPECT_TRUE(progress.Step(48000LL * 150));
        const StatusProgressState quarter = GetStatusProgressState();
        EXPECT_EQ(quarter.position * 4, quarter.end - quarter.start);
        EXPECT_TRUE(progress.Step(48000LL * 600));
        EXPECT_EQ(GetStatusProgressState().position, GetStatusProgressState().end);
        progress.Finish(true, "/hd/a.WAV");
        EXPECT_FALSE(IsStatusProgressRunning());
        EXPECT_EQ(GetStatusProgressState().message, "Son écrit : a.WAV");
    }
    StartStatusProgressText(0, 5, "Importation en cours...", 0, 0, PROGRESS_MODE_PLAIN);
    UpdateStatusProgress(2, 0);
    {
        CSoundWriteProgress progress("/media/b.mp3", 48000LL * 600, 48000, true);
        EXPECT_EQ(GetStatusProgressState().text, "Importation en cours...");
        EXPECT_TRUE(progress.Step(48000LL * 300));
        EXPECT_EQ(GetStatusProgressState().position, 2);
        SetContinueFlag(false);
        EXPECT_FALSE(progress.Step(48000LL * 400));
        EXPECT_TRUE(progress.Cancelled());
        progress.Finish(false, "/hd/b#48kHz.WAV");
    }
    EXPECT_TRUE(IsStatusProgressRunning()); // the batch's bar goes on
    EXPECT_EQ(LastSoundWriteEnd(), SoundWriteEnd::Cancelled);
    EXPECT_TRUE(questions.empty()); // a cancel is no failure
}

// Escape during the conversion: the import ends without an object and without a file, and says so.
TEST_F(SoundWriteProgressTest, CancelledConversionLeavesNoFileAndNoObject) {
    const std::string other = folder + "long44.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 40 -ac 1 -c:a pcm_s16le", other));
    g_cancelAtStart = true;
    EXPECT_EQ(LoadFileIntoArrangement(other.c_str(), nullptr, 0, 0, movie, 0, 1, 0, 0, -1), nullptr);
    EXPECT_EQ(CountArrangementObjects(movie), 0);
    EXPECT_TRUE(FilesIn(hd).empty()) << FilesIn(hd).front();
    EXPECT_EQ(LastSoundWriteEnd(), SoundWriteEnd::Cancelled);
    EXPECT_EQ(GetStatusProgressState().message,
              "Importation annulée : aucun fichier de son n'a été conservé.");
    EXPECT_FALSE(IsStatusProgressRunning());
    EXPECT_TRUE(questions.empty()) << questions.front();
}

// A folder for the made files that cannot be made: a message names the file and the folder, and
// nothing enters the movie.
TEST_F(SoundWriteProgressTest, SoundThatCannotBeWrittenIsToldAndLosesNothing) {
    const std::string other = folder + "tone44.wav";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -ac 2 -c:a pcm_s16le", other));
    const std::string blocked = folder + "blocked";
    std::ofstream(blocked) << "a file where the folder would be";
    const std::string hdInFile = blocked + "/hd/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hdInFile.c_str(), 0), S_OK);
    EXPECT_EQ(LoadFileIntoArrangement(other.c_str(), nullptr, 0, 0, movie, 0, 1, 0, 0, -1), nullptr);
    EXPECT_EQ(CountArrangementObjects(movie), 0);
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions.front().find("n'a pas pu être écrit"), std::string::npos) << questions.front();
    EXPECT_NE(questions.front().find(other), std::string::npos) << questions.front();
    EXPECT_NE(questions.front().find(blocked), std::string::npos) << questions.front();
    EXPECT_EQ(questions.size(), 1u) << questions.back(); // told once
    EXPECT_EQ(LastSoundWriteEnd(), SoundWriteEnd::Failed);
}

} // namespace
