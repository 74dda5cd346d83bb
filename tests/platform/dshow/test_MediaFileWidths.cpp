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

// Builds small clips with ffmpeg, reads them through the media core and holds the result against
// what ffmpeg or ffprobe makes of the same file. For the width tests, CheckWidth takes one picture
// per format and PlanesOf maps its layout onto ffmpeg's, so that rows can be compared without
// their padding. The DV test instead wraps raw DV frames in an AVI assembled byte by byte by
// TypeOneDvAvi, then checks size, rectangle and frame count. Files live in a temporary directory
// per test, and the tests skip without ffmpeg.
bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") == 0;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// rowBytes is what gets compared in a row and pitch the step to the next one; the bytes between
// them are padding and are ignored. A flipped plane stores its bottom row first.
struct Plane {
    size_t at;
    int rowBytes, rows, pitch;
    bool flipped;
};

// The planes of our picture in ffmpeg's packed order.
std::vector<Plane> PlanesOf(dshow::MediaPixelFormat format, int w, int h, int pitch) {
    switch (format) {
    case dshow::MediaPixelFormat::Bgr24: return {{0, 3 * w, h, pitch, true}};
    // Two pixels share four bytes, so an odd width rounds up: 17 pixels take 9 pairs, 36 bytes.
    case dshow::MediaPixelFormat::Yuy2: return {{0, 4 * ((w + 1) / 2), h, pitch, false}};
    case dshow::MediaPixelFormat::Yv12: break;
    }
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t y = size_t(pitch) * size_t(h), q = size_t(pitch / 2) * size_t(ch);
    // Our buffer holds the planes as Y, V, U and ffmpeg's yuv420p as Y, U, V, so the plane stored
    // last is listed second. The chroma pitch is half the luma pitch.
    return {{0, w, h, pitch, false}, {y + q, cw, ch, pitch / 2, false}, {y, cw, ch, pitch / 2, false}};
}

struct Output {
    dshow::MediaPixelFormat format;
    const char* pixFmt;
};

// One picture of width w through the media core in each format, at the smallest pitch the format
// allows, against ffmpeg's conversion of the same decoded picture with the same scaler and flags.
void CheckWidth(const testsupport::ScopedTempDir& dir, int w, const std::vector<Output>& outputs) {
    // A failed ASSERT leaves only this function, so the caller's loop still goes on to the next
    // width.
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
        // Each format writes to the same name; removing the old output keeps an earlier format's
        // picture from being taken for this one's.
        std::remove(ref.c_str());
        const std::string flags = o.format == dshow::MediaPixelFormat::Bgr24 ? testsupport::kFfmpegRgbScaling
                                                                             : " -sws_flags bicubic";
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + flags +
                                          " -frames:v 1 -pix_fmt " + o.pixFmt + " -f rawvideo " + ref),
                  0);
        const Bytes expected = ReadBytes(ref);
        const int32_t pitch = dshow::MediaMinimumPitch(o.format, w);
        const size_t bytes = size_t(dshow::MediaPictureBytes(o.format, w, H, pitch));
        // The whole buffer starts as guard bytes, with 64 of them behind the exact picture size,
        // so a write past the end shows as a changed byte at its distance from the end.
        Bytes picture(bytes + kGuard, kGuardByte);
        ASSERT_EQ(media->GetVideoFrame(0, 0, o.format, picture.data(), pitch), S_OK) << w << " " << o.pixFmt;
        for (size_t i = bytes; i < picture.size(); ++i)
            ASSERT_EQ(picture[i], kGuardByte) << "width " << w << " " << o.pixFmt << ": written "
                                              << i - bytes << " bytes past the picture";
        size_t r = 0, differing = 0;
        for (const Plane& p : PlanesOf(o.format, w, H, pitch))
            for (int row = 0; row < p.rows; ++row) {
                // ffmpeg's rows come top first: in a flipped plane of 6 rows, its row 0 is
                // compared with our row 5.
                const size_t ours = p.at + size_t(p.flipped ? p.rows - 1 - row : row) * size_t(p.pitch);
                // r runs through ffmpeg's output across all planes. Once it passes the end, each
                // byte counts as differing and the short-circuit keeps expected from being read
                // out of range; output that is too long shows in the check of r afterwards.
                for (int x = 0; x < p.rowBytes; ++x, ++r)
                    differing += r >= expected.size() || picture[ours + size_t(x)] != expected[r];
            }
        EXPECT_EQ(r, expected.size()) << "width " << w << " " << o.pixFmt;
        EXPECT_EQ(differing, 0u) << "width " << w << " " << o.pixFmt;
    }
}

// A type-1 DV file (one interleaved 'iavs' stream whose format is a DVINFO, no picture header)
// as other writers make it, without a frame rectangle: the picture is the DV system's, as
// ffprobe reads it, for ffmpeg's PAL and NTSC frames.
void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
// Sizes are written from finished parts, so the lists are built from the inside out: strl, then
// hdrl, then movi with its index, then the RIFF around them. A partial frame at the end of dv is
// dropped by the division.
Bytes TypeOneDvAvi(const Bytes& dv, uint32_t frameBytes, uint32_t scale, uint32_t rate) {
    const uint32_t frames = uint32_t(dv.size() / frameBytes);
    Bytes strl;
    PutTag(strl, "strl");
    PutTag(strl, "strh");
    PutLe32(strl, 56);
    PutTag(strl, "iavs");
    PutTag(strl, "dvsd");
    // Twelve values after the two tags make up the 56 bytes announced: 8 + 12 * 4. The last two
    // cover the frame rectangle, left zero.
    for (uint32_t v : {0u, 0u, 0u, scale, rate, 0u, frames, frameBytes, 0xFFFFFFFFu, 0u, 0u, 0u})
        PutLe32(strl, v);
    PutTag(strl, "strf");
    PutLe32(strl, 32);
    strl.insert(strl.end(), 32, 0);
    Bytes hdrl;
    PutTag(hdrl, "hdrl");
    PutTag(hdrl, "avih");
    PutLe32(hdrl, 56);
    // The first value is microseconds per frame: 40000 for 1/25 and 33366 for 1001/30000, where
    // the product 1001000000 still fits 32 bits. Width and height are zero too, so the headers
    // give no picture size.
    for (uint32_t v :
         {1000000u * scale / rate, 0u, 0u, 0x10u, frames, 0u, 1u, frameBytes, 0u, 0u, 0u, 0u, 0u, 0u})
        PutLe32(hdrl, v);
    PutTag(hdrl, "LIST");
    // strl already begins with its own list tag, so its size is the list size as the format counts
    // it; the same holds for hdrl and movi.
    PutLe32(hdrl, uint32_t(strl.size()));
    hdrl.insert(hdrl.end(), strl.begin(), strl.end());
    Bytes movi, idx;
    PutTag(movi, "movi");
    for (uint32_t k = 0; k < frames; ++k) {
        PutTag(idx, "00__");
        PutLe32(idx, 0x10);
        // Offsets count from the movi tag to the chunk's header, so this must be taken before the
        // chunk is appended: 4 for the first frame, 144012 for the second PAL one.
        PutLe32(idx, uint32_t(movi.size()));
        PutLe32(idx, frameBytes);
        PutTag(movi, "00__");
        PutLe32(movi, frameBytes);
        movi.insert(movi.end(), dv.begin() + k * frameBytes, dv.begin() + (k + 1) * frameBytes);
    }
    Bytes riff;
    PutTag(riff, "RIFF");
    // 4 for the AVI tag, then an 8-byte header and the contents for each of hdrl, movi and idx1.
    PutLe32(riff, uint32_t(4 + 8 + hdrl.size() + 8 + movi.size() + 8 + idx.size()));
    PutTag(riff, "AVI ");
    PutTag(riff, "LIST");
    PutLe32(riff, uint32_t(hdrl.size()));
    riff.insert(riff.end(), hdrl.begin(), hdrl.end());
    PutTag(riff, "LIST");
    PutLe32(riff, uint32_t(movi.size()));
    riff.insert(riff.end(), movi.begin(), movi.end());
    PutTag(riff, "idx1");
    PutLe32(riff, uint32_t(idx.size()));
    riff.insert(riff.end(), idx.begin(), idx.end());
    return riff;
}

TEST(MediaFileWidths, TypeOneDvFilesGiveTheirSystemsPicture) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is needed";
    testsupport::ScopedTempDir dir;
    const struct {
        const char* target;
        uint32_t frameBytes, scale, rate;
    } systems[] = {{"pal-dv", 144000, 1, 25}, {"ntsc-dv", 120000, 1001, 30000}};
    for (const auto& system : systems) {
        const std::string dv = dir.file(std::string(system.target) + ".dv");
        const std::string avi = dir.file(std::string(system.target) + ".avi");
        ASSERT_EQ(
            0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc -f lavfi -i "
                                       "sine=sample_rate=48000 -t 0.4 -target " +
                                       std::string(system.target) + " -f dv " + dv));
        const Bytes raw = ReadBytes(dv);
        const int64_t frames = int64_t(raw.size() / system.frameBytes);
        ASSERT_GE(frames, 3) << system.target;
        const Bytes file = TypeOneDvAvi(raw, system.frameBytes, system.scale, system.rate);
        std::ofstream(avi, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        std::string probed;
        ASSERT_EQ(0, testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                             "stream=codec_name,width,height -of csv=p=0 " +
                                                 avi,
                                             &probed));
        HRESULT error = E_FAIL;
        auto media = dshow::MediaFile::Open(avi.c_str(), &error);
        ASSERT_TRUE(media) << system.target << " error " << std::hex << error;
        const dshow::MediaStreamInfo& s = media->Stream(0);
        // ffprobe ends its line with a line break, which is cut off before comparing with text
        // such as "dvvideo,720,576".
        EXPECT_EQ(probed.substr(0, probed.find_first_of("\r\n")),
                  "dvvideo," + std::to_string(s.width) + "," + std::to_string(s.height))
            << system.target;
        // The file's rectangle is all zero, so these values have to come from the picture size.
        EXPECT_EQ(720, s.frame.right) << system.target;
        EXPECT_EQ(s.height, s.frame.bottom) << system.target;
        EXPECT_EQ(frames, media->FrameCount(0)) << system.target;
        const int32_t pitch = dshow::MediaMinimumPitch(dshow::MediaPixelFormat::Bgr24, s.width);
        Bytes picture(
            size_t(dshow::MediaPictureBytes(dshow::MediaPixelFormat::Bgr24, s.width, s.height, pitch)));
        EXPECT_EQ(S_OK, media->GetVideoFrame(0, 0, dshow::MediaPixelFormat::Bgr24, picture.data(), pitch))
            << system.target;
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
    // 17 is odd itself, with 9 chroma samples a row; 318 is even, but half of it, 159, is odd.
    for (int w : {17, 318})
        CheckWidth(dir, w,
                   {{dshow::MediaPixelFormat::Bgr24, "bgr24"},
                    {dshow::MediaPixelFormat::Yuy2, "yuyv422"},
                    {dshow::MediaPixelFormat::Yv12, "yuv420p"}});
}

} // namespace
