// The wave project of a media file in the wave-project folder, through the project loader: a
// file that does not load is kept and its name passed over; no name left asks the user.
#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <windows.h>

namespace {

// Produces a 44-byte header and silence as 16-bit stereo PCM at 48000 Hz, so a frame is 4 bytes.
// The RIFF size counts what follows its own field: 36 header bytes plus the data, so 480 frames
// give 1920 and 1956. Integers go out in host byte order, which suits RIFF only on a little-endian
// machine.
void WriteWave(const std::string& path, uint32_t frames) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(frames * 4);
    const std::vector<char> zeros(frames * 4, 0);
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class WaveProjektLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        // The trailing slash matters because the tests append file names directly.
        hd = dir.path().string() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
    }
    void TearDown() override {
        // Dropped first because a test's hook may hold references to locals that no longer exist
        // here.
        win32::SetAnswerHook({});
        // Fetches the head anew each round, so it relies on DeleteProjekt unlinking the entry. It
        // must run before FreeSampleBase, since the list is reached through SampleBase.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
    testsupport::ScopedTempDir dir;
    std::string hd;
};

TEST_F(WaveProjektLookupTest, UnloadableProjectIsKeptAndTheNextNameTaken) {
    WriteWave(hd + "song.WAV", 480);
    std::ofstream(hd + "song.HDP") << "not a project";
    char path[MAX_PATH] = {};
    // A null result with a filled path means no project was opened and the path holds the name to
    // use: "song" is taken, so the letter A is added.
    EXPECT_EQ(FindOrLoadWaveProjekt("/music/song.mp3", -1, path), nullptr);
    EXPECT_EQ(std::string(path), hd + "songA.WAV");
    EXPECT_TRUE(Exists(hd + "song.HDP")); // never deleted for a failed load
    EXPECT_TRUE(Exists(hd + "song.WAV"));
}

TEST_F(WaveProjektLookupTest, OpenProjectOfTheMediaIsReturnedAndOneOfAnotherLengthPassedOver) {
    WriteWave(hd + "song.WAV", 480);
    char path[MAX_PATH] = {};
    // A WAVE of the media itself is its own source.
    const std::string media = hd + "song.WAV";
    ProjektInfo* p = FindOrLoadWaveProjekt(media.c_str(), 480, path);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->pi_Flags & PI_FLAG_KEEP_ON_DISK);
    // The same pointer shows that the open project is reused, not loaded twice. Length -1 accepts
    // its 480 frames, while 481 below does not match.
    EXPECT_EQ(FindOrLoadWaveProjekt(media.c_str(), -1, path), p);
    EXPECT_EQ(FindOrLoadWaveProjekt(media.c_str(), 481, path), nullptr);
    EXPECT_EQ(std::string(path), hd + "songA.WAV");
}

TEST_F(WaveProjektLookupTest, NoLetterLeftAsksForANameAndCancelEmptiesThePath) {
    // A name so long that no letter fits behind it.
    const std::string base(MAX_PATH - hd.size() - 5, 'n');
    // With MAX_PATH at 260, folder and base take 255 characters; ".WAV" makes 259 and the
    // terminator fills the buffer, so one more letter cannot fit.
    WriteWave(hd + base + ".WAV", 16);
    std::ofstream(hd + base + ".HDP") << "broken";
    std::vector<std::string> asked;
    std::string answer;
    // Captures answer by reference, so filling it later turns the same hook from cancelling into
    // confirming.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.kind + "|" + q.caption);
        if (answer.empty() || !q.pathAnswer)
            return IDCANCEL;
        *q.pathAnswer = answer;
        return IDOK;
    });
    char path[MAX_PATH] = {};
    EXPECT_EQ(FindOrLoadWaveProjekt(("/m/" + base + ".mp3").c_str(), -1, path), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "FileDialog|Nom de fichier pour fichier wave");
    EXPECT_STREQ(path, "");

    answer = hd + "chosen.WAV";
    EXPECT_EQ(FindOrLoadWaveProjekt(("/m/" + base + ".mp3").c_str(), -1, path), nullptr);
    // The result is still null, but the chosen name comes back unchanged in path.
    EXPECT_EQ(std::string(path), answer);
}

} // namespace
