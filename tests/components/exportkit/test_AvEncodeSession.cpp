// The encoding session's background mode: the caller's pictures are copied before WriteVideo
// returns and converted on the session's threads, so the stream is the one the caller's thread
// makes, byte for byte, even when the caller reuses its picture at once.
#include "exportkit/AvEncodeSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Collect final : AvOutputWriter {
    std::vector<uint8_t> bytes;
    bool Write(const uint8_t* data, int size) override {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

constexpr int kWidth = 176, kHeight = 144, kFrames = 20;

// Picture n: a moving diagonal ramp, different in each colour, stored bottom-up or top-down.
void Paint(std::vector<uint8_t>& frame, int n, bool bottomUp) {
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    const int stride = (kWidth * 3 + 3) & ~3;
    std::memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = kWidth;
    header->biHeight = bottomUp ? kHeight : -kHeight;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = DWORD(stride * kHeight);
    uint8_t* pixels = frame.data() + sizeof *header;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = pixels + size_t(bottomUp ? kHeight - 1 - y : y) * size_t(stride);
        for (int x = 0; x < kWidth; ++x) {
            row[3 * x] = uint8_t(x + 3 * n);
            row[3 * x + 1] = uint8_t(y * 2 - n);
            row[3 * x + 2] = uint8_t((x + y) * 5 + 7 * n);
        }
    }
}

// The stream of kFrames pictures, with a video frame's sound (a tone) written after each when
// sound is asked for.
std::vector<uint8_t> Encode(bool background, bool bottomUp, bool sound = false) {
    Collect out;
    AvEncodeSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.audioCodec = sound ? "mp2" : nullptr;
    s.muxRate = 0;
    s.videoBitrate = 1000000;
    s.maxVideoBitrate = 2000000;
    s.encoderThreads = 1;
    s.writer = &out;
    s.background = background;
    AvEncodeSession session;
    EXPECT_EQ(session.Open("menu.mpg", s), S_OK);
    std::vector<uint8_t> frame(sizeof(BITMAPINFOHEADER) + size_t((kWidth * 3 + 3) & ~3) * kHeight);
    for (int n = 0; n < kFrames; ++n) {
        Paint(frame, n, bottomUp);
        EXPECT_EQ(session.WriteVideo(reinterpret_cast<const BITMAPINFOHEADER*>(frame.data())), S_OK) << n;
        // The picture is the caller's again once the call returns.
        std::memset(frame.data() + sizeof(BITMAPINFOHEADER), 0x5A, frame.size() - sizeof(BITMAPINFOHEADER));
        if (sound) {
            std::vector<int16_t> samples(2 * 1920);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(((int(i) + n * 3840) % 109 - 54) * 300);
            EXPECT_EQ(session.WriteAudio(samples.data(), 1920), S_OK) << n;
        }
    }
    EXPECT_EQ(session.Close(), S_OK);
    return out.bytes;
}

TEST(AvEncodeSession, BackgroundEncodingMakesTheCallersStream) {
    std::vector<uint8_t> first;
    for (const bool bottomUp : {true, false}) {
        const std::vector<uint8_t> here = Encode(false, bottomUp), behind = Encode(true, bottomUp);
        ASSERT_GT(here.size(), 4096u) << bottomUp;
        EXPECT_TRUE(here == behind) << (bottomUp ? "bottom-up" : "top-down") << ": " << here.size() << " against "
                                    << behind.size() << " bytes";
        // The same pictures stored either way are the same stream.
        if (first.empty())
            first = here;
        else
            EXPECT_TRUE(first == here);
    }
}

// Sound between the pictures keeps its place among them: the pictures are converted on one thread
// of the session and encoded with the sound on another.
TEST(AvEncodeSession, BackgroundEncodingKeepsTheSoundBetweenThePictures) {
    const std::vector<uint8_t> here = Encode(false, true, true), behind = Encode(true, true, true);
    ASSERT_GT(here.size(), Encode(false, true).size());
    EXPECT_TRUE(here == behind) << here.size() << " against " << behind.size() << " bytes";
}

} // namespace
