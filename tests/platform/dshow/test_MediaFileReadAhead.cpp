// Reading frame after frame, the media core decodes the next frame ahead on a thread of its own
// and keeps the picture it handed out last. Whatever the order of the requests (a frame asked
// twice, a jump back, another format or size, sound read in between), each picture equals the
// one a freshly opened file decodes for that request alone.
#include "TestSupport.h"
#include "dshow/MediaFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dshow::MediaPixelFormat;

// Plays scripted series of requests against one open file and compares each picture, byte for
// byte, with the same request made to a newly opened file. An Ask becomes a GetVideoFrame call in
// Picture, which sizes the buffer to fit; the test keeps the reference pictures by request, so
// sequences that share a request share its reference. Each sequence opens its own file, so the
// number of decoder starts checked at its end counts that sequence alone.
constexpr int kWidth = 128, kHeight = 96;

struct Ask {
    int64_t frame; // -1: read sound
    MediaPixelFormat format = MediaPixelFormat::Bgr24;
    // Zero stands for the clip's own size: PitchOf and Picture then size the buffer for 128x96,
    // while the zeros themselves go on to GetVideoFrame.
    int32_t width = 0, height = 0;
};

int32_t PitchOf(const Ask& a) {
    return dshow::MediaMinimumPitch(a.format, a.width > 0 ? a.width : kWidth);
}

Bytes Picture(dshow::MediaFile& file, const Ask& a) {
    const int32_t pitch = PitchOf(a);
    // Both sides of a comparison start from the same fill, so bytes the call leaves unwritten
    // cannot make whole buffers differ.
    Bytes picture(size_t(dshow::MediaPictureBytes(a.format, a.width > 0 ? a.width : kWidth,
                                                  a.height > 0 ? a.height : kHeight, pitch)),
                  0xEE);
    if (file.GetVideoFrame(0, a.frame, a.format, picture.data(), pitch, a.width, a.height) != S_OK)
        return {};
    return picture;
}

struct Sequence {
    const char* name;
    std::vector<Ask> asks;
    // A jump back costs one more start: 0 to 5 and then 2 gives 2, while asking twice or changing
    // format or size on the way forward stays at 1.
    int64_t decoderStarts; // -1: not checked
};

std::vector<Ask> EachFrameTwice() {
    std::vector<Ask> asks;
    for (int64_t n = 0; n < 12; ++n)
        asks.insert(asks.end(), {Ask{n}, Ask{n}});
    return asks;
}

TEST(MediaFileReadAhead, EveryPictureIsTheOneItsFrameDecodesAlone) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.mp4");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                      "testsrc=size=128x96:rate=25:duration=1.2 -f lavfi -i "
                                      "sine=frequency=440:sample_rate=48000:duration=1.2 -c:v libx264 -preset "
                                      "veryfast -bf 3 -g 12 -pix_fmt yuv420p -c:a aac -shortest " +
                                      path),
              0);
    const MediaPixelFormat yv12 = MediaPixelFormat::Yv12, bgr = MediaPixelFormat::Bgr24;
    const std::vector<Sequence> sequences = {
        {"each frame twice", EachFrameTwice(), 1},
        {"on, back and on", {{0}, {1}, {2}, {3}, {4}, {5}, {2}, {3}, {4}, {5}, {6}}, 2},
        {"other formats and sizes", {{0}, {1}, {2}, {3, yv12}, {4, yv12}, {5, bgr, 64, 48}, {6, bgr, 64, 48}, {7}}, 1},
        {"sound in between", {{0}, {1}, {2}, {-1}, {3}, {4}, {-1}, {5}, {6}}, -1},
        {"to the last frame", {{26}, {27}, {28}, {29}, {29}, {3}}, 2},
    };
    std::map<std::tuple<int64_t, MediaPixelFormat, int32_t, int32_t>, Bytes> alone;
    const auto reference = [&](const Ask& a) -> const Bytes& {
        Bytes& b = alone[{a.frame, a.format, a.width, a.height}];
        // Empty means not decoded yet or failed, so a failure is tried again at the next request.
        // The returned reference stays valid because a std::map does not move its elements on
        // insertion.
        if (b.empty()) {
            auto fresh = dshow::MediaFile::Open(path.c_str());
            if (fresh)
                b = Picture(*fresh, a);
        }
        return b;
    };
    for (const Sequence& s : sequences) {
        auto file = dshow::MediaFile::Open(path.c_str());
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->FrameCount(0), 30);
        int sound = -1;
        for (int k = 0; k < file->StreamCount(); ++k)
            if (file->Stream(k).sampleRate > 0)
                sound = k;
        ASSERT_GE(sound, 0);
        for (size_t i = 0; i < s.asks.size(); ++i) {
            const Ask& a = s.asks[i];
            if (a.frame < 0) {
                std::vector<int16_t> samples(2 * 4800);
                int64_t read = 0;
                // The place follows the request's index: requests 3 and 6 read from samples 14400
                // and 28800, inside the 57600 that 1.2 s at 48000 Hz holds.
                EXPECT_EQ(file->ReadAudio(sound, 4800 * int64_t(i), samples.data(), 4800, &read), S_OK);
                EXPECT_GT(read, 0);
                continue;
            }
            const Bytes& want = reference(a);
            ASSERT_FALSE(want.empty()) << a.frame;
            EXPECT_TRUE(Picture(*file, a) == want) << s.name << ": request " << i << " (frame " << a.frame << ")";
        }
        if (s.decoderStarts >= 0) {
            EXPECT_EQ(file->DecoderStarts(0), s.decoderStarts) << s.name;
        }
    }
}

} // namespace
