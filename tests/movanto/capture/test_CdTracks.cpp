// Audio-CD track files: their recognition (hand-made RIFF files, one bad in each way), their
// numbers, and a track of a sox-made cue/bin image imported as a wave project whose WAV is the
// bin's slice of that track (the cue's start sectors) and whose length is the track's.
#include "DspNew/FormatSave.h"
#include "audio/samples/SbGlobals.h"
#include "capture/CdTracks.h"
#include "core/ConfiguredDirectories.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "RuViCore/CoreFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Shifting gives the low byte first whatever the host's byte order: 24 becomes 18 00 00 00 in hex.
// The braces build the string from a list of characters, so zero bytes count and the length is
// always 4.
std::string Le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A RIFF file of the form with a "fmt " chunk of the given claimed size and the bytes behind it.
std::string Riff(const char* form, uint32_t fmtSize, size_t fmtBytes) {
    // The claimed chunk size and the bytes present are separate, so a broken chunk can be made: 24
    // claimed with 10 present. The outer RIFF size always matches the real body, 36 for a whole
    // chunk of 24.
    std::string body = std::string(form, 4) + "fmt " + Le32(fmtSize) + std::string(fmtBytes, '\1');
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// The two characters are read as a number up to the first non-digit, so "3x" gives 3 and "A3"
// gives 0. Without an extension, or with fewer than two characters before it, the answer is 1.
TEST(CdTrackFiles, TrackNumbersAreTheTwoCharactersBeforeTheExtension) {
    const struct {
        const char* path;
        int32_t number;
    } cases[] = {{"/cd/Track02.cda", 2}, {"/cd/Track17.cda", 17},
                 {"/cd/TrackA3.cda", 0}, {"/cd/Track3x.cda", 3},
                 {"x.cda", 1},           {"nodot", 1},
                 {"/cd/Track07", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetCdaTrackNumber(c.path), c.number) << c.path;
}

TEST(CdTrackFiles, OnlyACddaFormWithAWholeFormatChunkIsATrackFile) {
    testsupport::ScopedTempDir dir;
    std::vector<std::string> messages;
    win32::SetAnswerHook([&](const win32::Question& q) {
        messages.push_back(q.text);
        return IDOK;
    });
    // A wrong extension or form is refused silently, since such a file is simply of another kind.
    // A file that claims to be a track but has a missing or broken format chunk is refused with a
    // message.
    const struct {
        const char* name;
        std::string bytes;
        int answer;
        const char* message; // the start of the message shown, or null
    } cases[] = {
        {"Track01.cda", Riff("CDDA", 24, 24), 1, nullptr},
        {"Track01.wav", Riff("CDDA", 24, 24), 0, nullptr},                     // not a ".cda"
        {"Track02.cda", Riff("WAVE", 24, 24), 0, nullptr},                     // another form
        {"Track03.cda", "RIFF" + Le32(4) + "CDDA", 0, "Fichier Wave"},         // no "fmt "
        {"Track04.cda", Riff("CDDA", 24, 10), 0, "Erreur de lecture"},         // short
        {"Track05.cda", Riff("CDDA", 0x7FFFFFF0u, 8), 0, "Erreur de lecture"}, // larger than the file
    };
    for (const auto& c : cases) {
        const std::string path = dir.path().string() + "/" + c.name;
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before it is opened for reading.
        std::ofstream(path, std::ios::binary) << c.bytes;
        HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        ASSERT_NE(file, nullptr) << c.name;
        messages.clear();
        EXPECT_EQ(IsCdaTrackFile(file, path.c_str()), c.answer) << c.name;
        // IsCdaTrackFile leaves the handle open in each outcome; closing it stays with the caller.
        mmioClose(file, 0);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
    }
    // The hook refers to the local "messages", so it must be gone before the test returns.
    win32::SetAnswerHook({});
}

// Builds a disc image with three tracks of different length, pitch and volume, so that a slice
// from the wrong place can't match by chance, and sets up the sample base, the loader services and
// the wave writer that the imports work with.
class CdImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        SetCdWaveWriterFactory(&CreateFormatSave);
        root = dir.path().string();
        ASSERT_EQ(testsupport::RunCommand(
                      testsupport::SystemPython() +
                          " " MOVANTO_SOURCE_DIR "/tests/support/make_cd_image.py '" + root +
                          "' '1.2 sine 330 vol 0.3' '1.7 sine 550 vol 0.9' '0.6 sine 770 vol 0.5'",
                      nullptr),
                  0);
        cue = root + "/disc.cue";
        // The image is announced by its cue file, and the tests then address tracks as if that
        // file were a folder, as in "disc.cue/Track02.cda".
        setenv("MOVANTO_CD_IMAGES", cue.c_str(), 1);
        std::filesystem::create_directories(root + "/hd");
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (root + "/hd/").c_str(), 0), S_OK);
    }
    void TearDown() override {
        unsetenv("MOVANTO_CD_IMAGES");
        SetCdWaveWriterFactory(nullptr);
        // DeleteProjekt has to take the project out of the list, as the loop asks for the first
        // entry until none is left. The list belongs to the sample base, so this comes before
        // FreeSampleBase.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }

    // The start sectors of the cue's tracks.
    std::vector<int> Starts() {
        std::ifstream in(cue);
        std::vector<int> starts;
        const std::regex index(R"(INDEX 01 (\d\d):(\d\d):(\d\d))");
        // Times are minutes, seconds and sectors, at 75 sectors a second: 00:02:10 is 2 * 75 + 10
        // = 160. Only INDEX 01 lines count, so an INDEX 00 would be ignored, and the entries keep
        // the cue's order: starts[1] belongs to track 2.
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, index))
                starts.push_back((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 75 + std::stoi(m[3]));
        }
        return starts;
    }

    testsupport::ScopedTempDir dir;
    std::string root, cue;
};

TEST_F(CdImportTest, ATrackImportsAsTheBinsSliceWithTheTracksLength) {
    const std::vector<int> starts = Starts();
    ASSERT_EQ(starts.size(), 3u);
    std::ifstream bin(root + "/disc.bin", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    // An audio sector holds 2352 bytes, 588 stereo frames of 4 bytes. The second track ends where
    // the third begins, which is why the tests import the middle one.
    const std::string slice = all.substr(size_t(starts[1]) * 2352, size_t(starts[2] - starts[1]) * 2352);

    const std::string track = cue + "/Track02.cda";
    // The length is in whole milliseconds, multiplied before dividing: 128 sectors give 128000 /
    // 75 = 1706, rounded down.
    EXPECT_EQ(GetCdaTrackLengthForPath(track.c_str()), (starts[2] - starts[1]) * 1000 / 75);
    // Starting from -1 makes the 0 checked below proof that the import wrote the code itself.
    int32_t code = -1;
    ProjektInfo* p = ImportCdTrack(track.c_str(), nullptr, &code);
    EXPECT_EQ(code, 0);
    ASSERT_NE(p, nullptr);
    const std::string wave = root + "/hd/Track02.WAV";
    ASSERT_TRUE(std::filesystem::exists(wave));
    // The finished wave must stand under its final name with no partial file left beside it.
    EXPECT_FALSE(std::filesystem::exists(wave + ".part"));
    // sox reads the WAV as 44.1 kHz stereo; its samples are the slice.
    std::string info;
    ASSERT_EQ(testsupport::RunCommand("soxi -r '" + wave + "'; soxi -c '" + wave + "'", &info), 0);
    EXPECT_EQ(info, "44100\n2\n");
    std::string raw;
    ASSERT_EQ(testsupport::RunCommand("sox '" + wave + "' -t raw -", &raw), 0);
    EXPECT_EQ(raw.size(), slice.size());
    EXPECT_TRUE(raw == slice);
    EXPECT_EQ(p->pi_Size, int32_t(slice.size() / 4));
    // Its overview lies beside it: one record per 128 frames.
    const std::string overview = root + "/hd/Track02.H0";
    ASSERT_TRUE(std::filesystem::exists(overview));
    // The last record may cover fewer than 128 frames, hence the rounding up: 129 frames need (129
    // + 127) / 128 = 2 records of 4 bytes, 8 bytes in total.
    EXPECT_EQ(std::filesystem::file_size(overview), (slice.size() / 4 + 127) / 128 * 4);
    // The overview's extension replaces ".WAV" and is not appended to it.
    EXPECT_FALSE(std::filesystem::exists(root + "/hd/Track02.WAV.H0"));

    // Imported again with the same length, the copy is taken as it is.
    const auto written = std::filesystem::last_write_time(wave);
    ProjektInfo* again = ImportCdTrack(track.c_str(), nullptr, &code);
    ASSERT_NE(again, nullptr);
    // An unchanged write time shows that the second import did not copy the track again.
    EXPECT_EQ(std::filesystem::last_write_time(wave), written);
}

TEST_F(CdImportTest, ATrackOffTheDiscFailsAndLeavesNoWave) {
    win32::SetAnswerHook([](const win32::Question&) { return 2; }); // « Annuler »
    // The code starts at 0 here, so the nonzero value below must come from the failed import.
    int32_t code = 0;
    // The image has three tracks, so number 9 names a valid disc but no track on it.
    EXPECT_EQ(ImportCdTrack((cue + "/Track09.cda").c_str(), nullptr, &code), nullptr);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/hd/Track09.WAV"));
    EXPECT_FALSE(std::filesystem::exists(root + "/hd/Track09.WAV.part"));
    EXPECT_FALSE(std::filesystem::exists(root + "/hd/Track09.WAV.H0"));
    EXPECT_FALSE(std::filesystem::exists(root + "/hd/Track09.H0"));
    EXPECT_EQ(ImportCdTrack((root + "/nodisc/Track01.cda").c_str(), nullptr, &code), nullptr);
    // A path without a disc gives a length of 1 rather than 0 or a negative number, so callers
    // can't recognize the failure by testing for zero.
    EXPECT_EQ(GetCdaTrackLengthForPath((root + "/nodisc/Track01.cda").c_str()), 1);
    win32::SetAnswerHook({});
}

} // namespace
