// Pictures of every narrow width and of widths that are no multiple of the scaler's block, beside
// ffmpeg's own conversion, with guard bytes behind the caller's picture that must stay untouched.
#include "TestSupport.h"
#include "dshow/MediaFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") == 0;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

struct Plane {
    size_t at;
    int rowBytes, rows, pitch;
    bool flipped;
};

// The planes of our picture in ffmpeg's packed order.
std::vector<Plane> PlanesOf(dshow::MediaPixelFormat format, int w, int h, int pitch) {
    switch (format) {
    case dshow::MediaPixelFormat::Bgr24: return {{0, 3 * w, h, pitch, true}};
    case dshow::MediaPixelFormat::Yuy2: return {{0, 4 * ((w + 1) / 2), h, pitch, false}};
    case dshow::MediaPixelFormat::Yv12: break;
    }
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t y = size_t(pitch) * size_t(h), q = size_t(pitch / 2) * size_t(ch);
    return {{0, w, h, pitch, false}, {y + q, cw, ch, pitch / 2, false}, {y, cw, ch, pitch / 2, false}};
}

struct Output {
    dshow::MediaPixelFormat format;
    const char* pixFmt;
};

// One picture of width w through the media core in each format, at the smallest pitch the format
// allows, against ffmpeg's conversion of the same decoded picture with the same scaler and flags.
void CheckWidth(const testsupport::ScopedTempDir& dir, int w, const std::vector<Output>& outputs) {
    constexpr int H = 6;
    const std::string path = dir.file("w" + std::to_string(w) + ".avi");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" +
                                      std::to_string(w) + "x" + std::to_string(H) +
                                      ":rate=25 -frames:v 2 -c:v rawvideo -pix_fmt yuv420p " + path),
              0)
        << w;
    HRESULT error = E_FAIL;
    auto media = dshow::MediaFile::Open(path.c_str(), &error);
    ASSERT_TRUE(media) << "width " << w << " error " << std::hex << error;
    ASSERT_EQ(media->FrameCount(0), 2);
    for (const Output& o : outputs) {
        const std::string ref = dir.file("ref.raw");
        std::remove(ref.c_str());
        const std::string flags = o.format == dshow::MediaPixelFormat::Bgr24 ? testsupport::kFfmpegRgbScaling
                                                                             : " -sws_flags bicubic";
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + flags +
                                          " -frames:v 1 -pix_fmt " + o.pixFmt + " -f rawvideo " + ref),
                  0);
        const Bytes expected = ReadBytes(ref);
        const int32_t pitch = dshow::MediaMinimumPitch(o.format, w);
        const size_t bytes = size_t(dshow::MediaPictureBytes(o.format, w, H, pitch));
        Bytes picture(bytes + kGuard, kGuardByte);
        ASSERT_EQ(media->GetVideoFrame(0, 0, o.format, picture.data(), pitch), S_OK) << w << " " << o.pixFmt;
        for (size_t i = bytes; i < picture.size(); ++i)
            ASSERT_EQ(picture[i], kGuardByte) << "width " << w << " " << o.pixFmt << ": written "
                                              << i - bytes << " bytes past the picture";
        size_t r = 0, differing = 0;
        for (const Plane& p : PlanesOf(o.format, w, H, pitch))
            for (int row = 0; row < p.rows; ++row) {
                const size_t ours = p.at + size_t(p.flipped ? p.rows - 1 - row : row) * size_t(p.pitch);
                for (int x = 0; x < p.rowBytes; ++x, ++r)
                    differing += r >= expected.size() || picture[ours + size_t(x)] != expected[r];
            }
        EXPECT_EQ(r, expected.size()) << "width " << w << " " << o.pixFmt;
        EXPECT_EQ(differing, 0u) << "width " << w << " " << o.pixFmt;
    }
}

TEST(MediaFileWidths, EveryNarrowWidthEqualsFfmpegAndStaysInItsBuffer) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    for (int w = 1; w <= 65; ++w)
        CheckWidth(dir, w, {{dshow::MediaPixelFormat::Bgr24, "bgr24"}});
}

TEST(MediaFileWidths, OddWidthsInEveryFormat) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    for (int w : {17, 318})
        CheckWidth(dir, w,
                   {{dshow::MediaPixelFormat::Bgr24, "bgr24"},
                    {dshow::MediaPixelFormat::Yuy2, "yuyv422"},
                    {dshow::MediaPixelFormat::Yv12, "yuv420p"}});
}

} // namespace
