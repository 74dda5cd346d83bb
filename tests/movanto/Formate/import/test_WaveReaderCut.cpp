// Wave files that sox and ffmpeg wrote, cut short as a recording that stopped: the reader opens
// them, its length is what the file holds, and the samples are the outside decode's.
#include "AudioFixtures.h"
#include "Formate/import/AudioReader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace audiofixtures;

namespace {

struct CutCase {
    const char* name;
    const char* make; // the tool's command; {} is the file
    int channels, bytesPerFrame;
};

class WaveReaderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(WaveReaderCut, ReadsWhatIsThere) {
    const CutCase& c = GetParam();
    if (!testsupport::HaveTool("sox") || !testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string whole = dir.file("whole.wav"), cut = dir.file("cut.wav");
    std::string make = c.make;
    make.replace(make.find("{}"), 2, whole);
    ASSERT_TRUE(RunTool(make));
    const std::vector<int16_t> ref = SoxDecode16(dir, whole);
    ASSERT_FALSE(ref.empty());
    const Bytes bytes = ReadBytes(whole);
    // Where the data chunk starts, by the outside tool's layout: the bytes behind "data" and its size.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
    ASSERT_NE(at, bytes.end());
    const size_t dataOffset = size_t(at - bytes.begin()) + 8;
    const int64_t wholeFrames = int64_t(ref.size()) / c.channels;
    for (const size_t keep : {dataOffset + size_t(c.bytesPerFrame) * 5000 + 1, dataOffset + 3, dataOffset}) {
        WriteBytes(cut, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep)));
        const int64_t frames = int64_t(keep - dataOffset) / c.bytesPerFrame;
        IWOXBasicAudioReader* reader = CreateACMReader();
        ASSERT_EQ(reader->CheckAudioFile(cut.c_str()), 0) << c.name << " cut at " << keep;
        ASSERT_EQ(reader->OpenAudio(cut.c_str(), nullptr, 0, nullptr), S_OK) << c.name << " cut at " << keep;
        WOXAudioReaderInfo info{};
        info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
        ASSERT_EQ(reader->GetAudioInfo(&info, 0), S_OK);
        EXPECT_EQ(info.ari_Length, frames) << c.name << " cut at " << keep;
        ASSERT_LT(frames, wholeFrames);
        if (frames > 0) {
            std::vector<int16_t> ours(size_t(frames) * size_t(c.channels) + 64, 0x5A5A);
            ASSERT_EQ(reader->GetAudioBuffer(0, ours.data(), int32_t(frames) * 2 * c.channels, 0), S_OK);
            int worst = 0;
            for (size_t i = 0; i < size_t(frames) * size_t(c.channels); ++i)
                worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
            EXPECT_LE(worst, 1) << c.name;
        }
        reader->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, WaveReaderCut,
    ::testing::Values(CutCase{"sox16", "sox -n -r 44100 -c 2 -b 16 -e signed-integer {} synth 0.5 sine 440", 2, 4},
                      CutCase{"sox24", "sox -n -r 48000 -c 1 -b 24 -e signed-integer {} synth 0.5 sine 300", 1, 3},
                      CutCase{"ffmpeg16",
                              "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=500:duration=0.5 "
                              "-ac 2 -c:a pcm_s16le {}",
                              2, 4}),
    [](const auto& i) { return std::string(i.param.name); });

// A file ffmpeg wrote to a pipe, its form and data sizes left open (0xFFFFFFFF), holds the data up
// to the end of the file: the reader's length and samples are ffmpeg's decoding of it.
TEST(WaveReaderStream, OpenSizesRunToTheEndOfTheFile) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("stream.wav");
    ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=700:duration=0.4 -ac 2 "
                        "-c:a pcm_s16le -f wav - | tee " +
                        path));
    const Bytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 12u);
    ASSERT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), Bytes(4, 0xFF)); // the open form size
    const std::vector<int16_t> ref = FfmpegDecode16(dir, path);
    ASSERT_FALSE(ref.empty());
    IWOXBasicAudioReader* reader = CreateACMReader();
    ASSERT_EQ(reader->CheckAudioFile(path.c_str()), 0);
    ASSERT_EQ(reader->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    ASSERT_EQ(reader->GetAudioInfo(&info, 0), S_OK);
    EXPECT_EQ(info.ari_Length * 2, int64_t(ref.size()));
    std::vector<int16_t> ours(ref.size());
    ASSERT_EQ(reader->GetAudioBuffer(0, ours.data(), int32_t(ours.size() * 2), 0), S_OK);
    EXPECT_EQ(ours, ref);
    reader->Release();
}

} // namespace
