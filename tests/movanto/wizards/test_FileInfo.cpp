// The length information of media files: wave formats, the five-record cache, tempo ratios and
// the length a file takes in an arrangement.
#include "wizards/FileInfo.h"

#include "project/MediaTypeDetection.h"
#include "project/ProjectLoaderTypes.h"

#include "WizardsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Checks lengths, rates and tempos first on plain records and numbers, then on small files written
// into a temporary folder. The file tests share process-wide state: the record cache, the
// remembered pool tempo and the import controller that recognises file types. The fixture
// therefore clears the cache before each test and undoes all three afterwards. Because a cached
// record answers by path without looking at the file again, the tests use a new file name for each
// new content unless the cache itself is under test.
TEST(FileInfo, WaveFormatLengthsAsTable) {
    struct Case {
        IFI in;
        int32_t samples;
        int32_t typeAfter;
        int32_t bytesAfter;
    };
    // Samples are the size divided by bytes times channels: 300 / (3 * 1) = 100, 600 / (3 * 2) =
    // 100, and with 16 bits giving 2 bytes, 400 / (2 * 2) = 100. The 24 bit rows also change type
    // 40, to 28 for one channel and 27 for two.
    const Case cases[] = {
        {{40, 24, 3, 1, 300, 48000, 96}, 100, 28, 3},
        {{40, 24, 3, 2, 600, 48000, 160}, 100, 27, 3},
        {{40, 16, 0, 2, 400, 44100, 160}, 100, 40, 2}, // bytes from the bits
        {{40, 0, 0, 0, 400, 0, 32}, 100, 40, 2},       // nothing known: 2 bytes, 2 channels
        {{40, 8, 1, 1, 50, 8000, 96}, 50, 40, 1},
        {{11, 16, 2, 1, 10, 48000, 96}, 5, 11, 2},
        {{103, 16, 2, 2, 12345, 48000, 32}, 12345, 103, 2}, // no wave format: the size as it is
    };
    for (const Case& c : cases) {
        // The call writes type and bytes back into the record, so it works on a copy and the table
        // stays as it is.
        IFI i = c.in;
        EXPECT_EQ(GetIFILenSamples(&i), c.samples) << c.in.ifi_Bits << "/" << c.in.ifi_Size;
        EXPECT_EQ(i.ifi_Type, c.typeAfter);
        EXPECT_EQ(i.ifi_Bytes, c.bytesAfter);
    }
    EXPECT_EQ(GetIFILenSamples(nullptr), -1);
}

TEST(FileInfo, TempoRatiosFoldIntoHalfToDouble) {
    struct Case {
        double arrangement, file, ratio;
    };
    // 200 / 50 = 4 comes back halved as 2.0, so the upper bound itself is allowed. 60 / 130 is
    // about 0.46 and comes back doubled, 100 / 1000 = 0.1 is doubled three times to 0.8. Tempos of
    // 1.5 and below, on either side, give the neutral ratio 1.0.
    const Case cases[] = {
        {120, 100, 1.2}, {200, 50, 2.0},  {120, 120, 1.0}, {60, 130, 60.0 / 65}, {100, 1000, 0.8},
        {120, 1.5, 1.0}, {1.0, 120, 1.0}, {120, -5, 1.0},  {120, 0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FitTempoRatio(c.arrangement, c.file), c.ratio, 1e-9) << c.arrangement << " / " << c.file;
    EXPECT_DOUBLE_EQ(GetTempoRatio(nullptr, 100), 1.0);
}

class FileInfoFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileInfoCache();
        RegisterLoaderImportController(); // the project files' own probe of file types
    }
    // Cache, pool tempo and controller outlive the fixture, so whatever stayed here would reach
    // the tests that run later.
    void TearDown() override {
        ClearFileInfoCache();
        ForgetPoolTempo();
        SetFileImportController(nullptr);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(FileInfoFiles, WaveLengthsAndRatesComeFromTheHeader) {
    struct Case {
        int32_t frames, rate, channels, bits;
    };
    const Case cases[] = {
        {48000, 48000, 2, 16}, {4410, 44100, 1, 16}, {1000, 32000, 1, 24}, {300, 22050, 2, 8}};
    int n = 0;
    for (const Case& c : cases) {
        // The running number gives every case its own path; with one shared name the cache would
        // answer the first file's length for all of them.
        const fs::path f = dir.path() / ("w" + std::to_string(n++) + ".wav");
        wizardstest::WriteWave(f, c.frames, c.rate, c.channels, c.bits);
        EXPECT_EQ(GetFileLengthSamples(f.c_str()), c.frames) << f;
        EXPECT_EQ(GetFileSampleRate(f.c_str()), c.rate) << f;
        EXPECT_EQ(GetIFIMode(f.c_str(), true), c.channels) << f;
    }
}

TEST_F(FileInfoFiles, TheSixthFileDropsTheOldestRecord) {
    for (int i = 0; i < 6; ++i) {
        const fs::path f = dir.path() / ("c" + std::to_string(i) + ".wav");
        // Every file has its own length, 1000 to 1005, so an answer taken from another file's
        // record would show.
        wizardstest::WriteWave(f, 1000 + i);
        EXPECT_EQ(GetFileLengthSamples(f.c_str()), 1000 + i);
        EXPECT_LE(GetFileInfoCacheCount(), FILEINFO_CACHE_SIZE);
    }
    const fs::path first = dir.path() / "c0.wav";
    // With false the file is not read, so null shows that c0 has left the cache. This has to be
    // asked before the next length query, which brings c0 back in.
    EXPECT_EQ(GetFileInfo(first.c_str(), false), nullptr);
    // Read anew: the file changed meanwhile.
    wizardstest::WriteWave(first, 777);
    EXPECT_EQ(GetFileLengthSamples(first.c_str()), 777);
    // A record kept still answers its old length.
    wizardstest::WriteWave(first, 555);
    EXPECT_EQ(GetFileLengthSamples(first.c_str()), 777);
}

TEST_F(FileInfoFiles, BrokenAndUnknownFilesAnswerMinusOne) {
    const fs::path zero = dir.path() / "zero.wav";
    wizardstest::WriteWave(zero, 100, 0, 0, 16); // rate and channels 0
    EXPECT_EQ(GetFileLengthSamples(zero.c_str()), -1);
    const fs::path text = dir.path() / "notes.txt";
    testsupport::WriteFileText(text, "no media");
    EXPECT_EQ(GetFileLengthSamples(text.c_str()), -1);
    EXPECT_EQ(GetFileLengthSamples(""), -1);
    EXPECT_EQ(GetFileLengthSamples((dir.str() + "/missing.wav").c_str()), -1);
    IFI i{};
    EXPECT_FALSE(GetIFI(text.c_str(), &i));
    SetIFI(text.c_str(), 16, 2, 400, 1, 48000, 40, -1); // a record of no media type is not cached
    // The count also covers the lookups above: none of the failed ones left a record behind.
    EXPECT_EQ(GetFileInfoCacheCount(), 0);
}

TEST_F(FileInfoFiles, PoolTempoComesFromTheBpmFileAboveTheInstrument) {
    const fs::path loop = dir.path() / "Pool" / "Bass" / "b1.wav";
    wizardstest::WriteWave(loop, 44100, 44100);
    // The tempo file lies in Pool, one folder above Bass where the loop is. It is found here as
    // Bpm.Inf and below as BPM.inf, so the spelling of the capitals does not matter.
    testsupport::WriteFileText(dir.path() / "Pool" / "Bpm.Inf", "[Tempo]\nBPM=100.5\n");
    EXPECT_DOUBLE_EQ(GetPoolTempo(loop.c_str()), 100.5);
    EXPECT_DOUBLE_EQ(GetMediaFileTempo(loop.c_str()), 100.5);
    const fs::path other = dir.path() / "Other" / "Keys" / "k1.wav";
    wizardstest::WriteWave(other, 10);
    testsupport::WriteFileText(dir.path() / "Other" / "BPM.inf", "[Tempo]\nBPM=abc\n");
    // 0.0 means that a tempo file was found but holds no usable number, which differs from the
    // -1.0 below.
    EXPECT_DOUBLE_EQ(GetPoolTempo(other.c_str()), 0.0); // not a number: no valid tempo
    EXPECT_DOUBLE_EQ(GetPoolTempo(""), -1.0);
    // Without an arrangement the length is the file's own.
    EXPECT_EQ(GetFileLengthInArrangement(nullptr, loop.c_str()), 44100);
}

} // namespace
