// The sound of MPEG program streams that ffmpeg wrote (MPEG audio and AC-3 beside MPEG-2 video):
// as many samples as ffprobe counts, and the samples at any place equal to ffmpeg's decode.
#include "TestSupport.h"
#include "dshow/MediaFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAudio = 0x73647561; // 'auds'

bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") == 0;
}

std::vector<int16_t> FfmpegSamples(const testsupport::ScopedTempDir& dir, const std::string& path) {
    const std::string out = dir.file("ref.raw");
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -map 0:a:0 -f s16le " + out) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> b(std::istreambuf_iterator<char>(in), {});
    std::vector<int16_t> v(b.size() / 2);
    std::memcpy(v.data(), b.data(), v.size() * 2);
    return v;
}

// ffprobe's count of the decoded sample frames of the first audio stream.
int64_t ProbeSamples(const std::string& path) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -of default=nw=1:nk=1 " + path,
                            &out);
    std::istringstream lines(out);
    int64_t total = 0, n = 0;
    while (lines >> n)
        total += n;
    return total;
}

double Correlation(const int16_t* a, const int16_t* b, size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

struct AudioCase {
    const char* name;
    const char* codec;
};

class MediaFileMpegAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(MediaFileMpegAudio, CountAndPlacesEqualFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const AudioCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.mpg");
    // Noise: a picture of the signal one sample off correlates with nothing. AC-3 at a rate high
    // enough that its decoder's dither (different after every seek) stays far below the signal.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel fatal -y -f lavfi -i testsrc=size=160x120:rate=25 "
                                      "-f lavfi -i anoisesrc=color=pink:amplitude=0.4:seed=3:sample_rate=48000 "
                                      "-t 12 -c:v mpeg2video -q:v 8 -c:a " +
                                      std::string(c.codec) + " -ac 2 -f vob " + path),
              0);
    const std::vector<int16_t> ref = FfmpegSamples(dir, path);
    const int64_t expected = ProbeSamples(path);
    ASSERT_GT(expected, 0);
    ASSERT_EQ(int64_t(ref.size()) / 2, expected);

    auto media = dshow::MediaFile::Open(path.c_str());
    ASSERT_TRUE(media);
    int audio = -1;
    for (int i = 0; i < media->StreamCount(); ++i)
        if (media->Stream(i).type == kAudio)
            audio = i;
    ASSERT_GE(audio, 0);
    EXPECT_EQ(int64_t(media->Stream(audio).length), expected) << c.name;
    EXPECT_EQ(media->Stream(audio).sampleRate, 48000);

    // On from the start, then places out of order (each a seek), then the end.
    constexpr int64_t kPiece = 4800;
    const int64_t places[] = {0, kPiece, 48000, 96000, 480000, 48000 + 7, 0, 96000 * 5 + 311};
    for (int64_t at : places) {
        std::vector<int16_t> ours(size_t(kPiece) * 2);
        int64_t read = 0;
        ASSERT_EQ(media->ReadAudio(audio, at, ours.data(), kPiece, &read), S_OK) << c.name << " at " << at;
        ASSERT_EQ(read, kPiece) << c.name << " at " << at;
        const double here = Correlation(ours.data(), ref.data() + at * 2, ours.size());
        EXPECT_GE(here, 0.999) << c.name << " at " << at;
        // No other alignment fits better.
        for (int lag : {-1536, -1152, -1, 1, 1152, 1536}) {
            if (at + lag >= 0) {
                EXPECT_LT(Correlation(ours.data(), ref.data() + (at + lag) * 2, ours.size()), here)
                    << c.name << " at " << at << " lag " << lag;
            }
        }
    }
    std::vector<int16_t> tail(2 * 1000);
    int64_t read = 0;
    EXPECT_EQ(media->ReadAudio(audio, expected - 400, tail.data(), 1000, &read), S_OK);
    EXPECT_EQ(read, 400) << c.name;
    EXPECT_GE(Correlation(tail.data(), ref.data() + (expected - 400) * 2, 800), 0.999) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaFileMpegAudio,
                         ::testing::Values(AudioCase{"mp2", "mp2 -b:a 224k"}, AudioCase{"ac3", "ac3 -b:a 448k"}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
