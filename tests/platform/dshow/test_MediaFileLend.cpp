// Pictures lent in place by the media core: each equals the picture GetVideoFrame copies for the
// same frame, stays as it is (with what the borrower wrote before it) while the next frame is read
// ahead, and a width the scaler cannot write in place is refused so that the caller copies.
#include "TestSupport.h"
#include "dshow/MediaFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dshow::MediaPixelFormat;

bool MakeClip(const std::string& path, int width) {
    return testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" +
                                   std::to_string(width) +
                                   "x36:rate=25:duration=0.8 -c:v libx264 -preset veryfast -bf 2 -g 8 "
                                   "-pix_fmt yuv420p " +
                                   path) == 0;
}

Bytes Copied(dshow::MediaFile& file, int64_t frame, int width, int height) {
    const int32_t pitch = dshow::MediaMinimumPitch(MediaPixelFormat::Bgr24, width);
    Bytes picture(size_t(dshow::MediaPictureBytes(MediaPixelFormat::Bgr24, width, height, pitch)), 0xEE);
    if (file.GetVideoFrame(0, frame, MediaPixelFormat::Bgr24, picture.data(), pitch) != S_OK)
        return {};
    return picture;
}

TEST(MediaFileLend, LentPicturesEqualCopiesAndStayWhileTheNextIsReadAhead) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("w64.mp4");
    ASSERT_TRUE(MakeClip(path, 64));
    auto reference = dshow::MediaFile::Open(path.c_str());
    auto file = dshow::MediaFile::Open(path.c_str());
    ASSERT_TRUE(reference && file);
    const int64_t frames = file->FrameCount(0);
    ASSERT_EQ(frames, 20);
    const size_t bytes = size_t(3 * 64 * 36);
    const char header[] = "the borrower's header, 40 bytes long....";
    // On frame by frame (read ahead from the second on), a jump back, a frame asked twice, and a
    // copy between two lent pictures.
    const int64_t order[] = {0, 1, 2, 3, 4, 9, 10, 11, 11, 12, 5, -6, 6, 7, 19};
    for (const int64_t asked : order) {
        const int64_t n = asked < 0 ? -asked : asked;
        SCOPED_TRACE("frame " + std::to_string(n));
        const Bytes want = Copied(*reference, n, 64, 36);
        ASSERT_EQ(want.size(), bytes);
        if (asked < 0) {
            EXPECT_TRUE(Copied(*file, n, 64, 36) == want);
            continue;
        }
        HRESULT hr = E_FAIL;
        uint8_t* lent = file->LendVideoFrame(0, n, sizeof header, &hr);
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(std::memcmp(lent, want.data(), bytes), 0);
        int32_t w = 0, h = 0;
        file->HandedOutSize(0, &w, &h);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 36);
        std::memcpy(lent - sizeof header, header, sizeof header);
        // The next frame is decoded into the other picture meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(std::memcmp(lent, want.data(), bytes), 0);
        EXPECT_EQ(std::memcmp(lent - sizeof header, header, sizeof header), 0);
    }
    // After the lent ones, copies of the same frames are the same as ever.
    for (const int64_t n : {int64_t(7), int64_t(8), frames - 1})
        EXPECT_TRUE(Copied(*file, n, 64, 36) == Copied(*reference, n, 64, 36)) << n;
}

TEST(MediaFileLend, WidthsOffTheScalersBlockAndBadRequestsAreRefused) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    for (const int width : {8, 36, 66}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::string path = dir.file("w" + std::to_string(width) + ".mp4");
        ASSERT_TRUE(MakeClip(path, width));
        auto file = dshow::MediaFile::Open(path.c_str());
        auto reference = dshow::MediaFile::Open(path.c_str());
        ASSERT_TRUE(file && reference);
        for (int64_t n = 0; n < 4; ++n) {
            HRESULT hr = E_FAIL;
            EXPECT_EQ(file->LendVideoFrame(0, n, 40, &hr), nullptr);
            EXPECT_EQ(hr, S_FALSE);
            // The copy the caller makes instead is the picture.
            const Bytes want = Copied(*reference, n, width, 36);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(Copied(*file, n, width, 36) == want) << n;
        }
    }
    const std::string path = dir.file("w64.mp4");
    ASSERT_TRUE(MakeClip(path, 64));
    auto file = dshow::MediaFile::Open(path.c_str());
    ASSERT_TRUE(file);
    struct Bad {
        int stream;
        int64_t frame;
        size_t room;
    };
    for (const Bad& b : {Bad{0, -1, 40}, Bad{0, 20, 40}, Bad{5, 0, 40}, Bad{0, 0, 65}}) {
        HRESULT hr = S_OK;
        EXPECT_EQ(file->LendVideoFrame(b.stream, b.frame, b.room, &hr), nullptr);
        EXPECT_EQ(hr, E_INVALIDARG) << b.stream << " " << b.frame << " " << b.room;
    }
    EXPECT_NE(file->LendVideoFrame(0, 0, 64), nullptr);
}

} // namespace
