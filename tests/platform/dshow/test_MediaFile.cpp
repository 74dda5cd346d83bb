// The media core and the AVIFile calls beside ffmpeg and ffprobe: pictures in every output format
// at a pitch, key frames and seeking in a stream with predicted frames, sound as 16-bit PCM, and
// the time and sample conversions.
#include "TestSupport.h"
#include "dshow/MediaFile.h"
#include "dshow/vfw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The shell's && gives exit code 0 just when both programs start, and their output is thrown away.
// Tests call this first and skip themselves instead of failing on a machine without the tools.
bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") ==
           0;
}

// A file that can't be opened gives an empty vector rather than an error, so callers notice it by
// comparing sizes.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The arguments stand before the path, so codec options in them apply to the file being written.
// With -nostdin ffmpeg can't wait for input, and -y lets it overwrite.
bool Make(const std::string& path, const std::string& args) {
    return testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y " + args + " " + path) == 0;
}

// ffmpeg's decode of video frame n in the pixel format, top-down and packed.
Bytes FfmpegFrame(const testsupport::ScopedTempDir& dir, const std::string& path, int n, const char* pixFmt) {
    const std::string out = dir.file("ref.raw");
    // The same file name serves every call in a directory; without the removal, a decode that
    // wrote nothing could pass off the previous frame as this one.
    std::remove(out.c_str());
    const std::string flags = std::string(pixFmt) == "bgr24" ? testsupport::kFfmpegRgbScaling : "";
    // The select filter counts frames from 0, and its comma is escaped so that it does not end the
    // filter: frame 6 becomes eq(n\,6). With -vsync 0 no frames are duplicated to fill the gap in
    // time before the selected one. A failing command gives an empty result, which the callers'
    // size checks catch.
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -vf \"select=eq(n\\," +
                                std::to_string(n) + ")\" -vsync 0 -frames:v 1" + flags + " -pix_fmt " +
                                pixFmt + " -f rawvideo " + out) != 0)
        return {};
    return ReadBytes(out);
}

// One row of the format test. The format and pixFmt fields must name the same pixel layout, once
// for the code under test and once for ffmpeg, or the comparison is meaningless.
struct FormatCase {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores and
    // must be unique among the rows.
    const char* name;
    const char* codec; // how the file is stored
    dshow::MediaPixelFormat format;
    const char* pixFmt; // ffmpeg's name of the output
    // Largest difference allowed for a single byte: 0 where the file already stores the requested
    // layout, 1 where decoding a compressed stream comes first.
    int tolerance;
};

class MediaFileFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MediaFileFormats, PicturesAtAPitchEqualFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const FormatCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    constexpr int W = 64, H = 48;
    ASSERT_TRUE(Make(path, std::string("-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 ") + c.codec));
    HRESULT error = E_FAIL;
    auto media = dshow::MediaFile::Open(path.c_str(), &error);
    ASSERT_TRUE(media) << std::hex << error;
    ASSERT_EQ(media->StreamCount(), 1);
    // 0.4 seconds at 25 frames a second.
    EXPECT_EQ(media->FrameCount(0), 10);
    // The extra 32 bytes separate the rows, so code that packed them tightly would put every row
    // after the first in the wrong place.
    const int32_t pitch = dshow::MediaMinimumPitch(c.format, W) + 32;
    Bytes picture(size_t(dshow::MediaPictureBytes(c.format, W, H, pitch)), 0xEE);
    // The pitch is the minimum plus 32, so taking off 40 leaves 8 bytes less than a row needs,
    // which must be refused.
    EXPECT_EQ(media->GetVideoFrame(0, 0, c.format, picture.data(), pitch - 40), E_INVALIDARG);
    // Jumps ahead, goes back, then steps to the next frame, so that each way of moving is tried on
    // the same open file.
    for (int n : {6, 2, 3}) {
        ASSERT_EQ(media->GetVideoFrame(0, n, c.format, picture.data(), pitch), S_OK) << n;
        const Bytes ref = FfmpegFrame(dir, path, n, c.pixFmt);
        // Rows of each plane as ffmpeg packs them: (plane offset in ours, row bytes, rows, pitch).
        struct Plane {
            size_t at;
            int rowBytes, rows, pitch;
            // True for RGB, whose rows are stored bottom-up; the YUV planes are top-down like
            // ffmpeg's.
            bool flipped;
        };
        std::vector<Plane> planes;
        if (c.format == dshow::MediaPixelFormat::Bgr24)
            planes.push_back({0, 3 * W, H, pitch, true});
        else if (c.format == dshow::MediaPixelFormat::Yuy2)
            planes.push_back({0, 2 * W, H, pitch, false});
        else { // ffmpeg's yuv420p is Y, U, V; ours Y, V, U
            // Sizes of the luma plane and of one chroma plane, padding included. With a pitch of
            // 96, y is 4608 and q is 48 * 24 = 1152, so U is read at 5760 and V at 4608. The
            // planes are listed in ffmpeg's order, because the reference is read straight through.
            const size_t y = size_t(pitch) * H, q = size_t(pitch / 2) * (H / 2);
            planes.push_back({0, W, H, pitch, false});
            planes.push_back({y + q, W / 2, H / 2, pitch / 2, false});
            planes.push_back({y, W / 2, H / 2, pitch / 2, false});
        }
        size_t expectedSize = 0;
        for (const Plane& p : planes)
            expectedSize += size_t(p.rowBytes) * size_t(p.rows);
        // Also stops on an empty reference, before the loop below could read beyond its end.
        ASSERT_EQ(ref.size(), expectedSize);
        int worst = 0;
        size_t r = 0;
        // The index r runs on through the packed reference across rows and planes, while our
        // position is worked out anew for each row from the plane's offset and pitch.
        for (const Plane& p : planes)
            for (int row = 0; row < p.rows; ++row) {
                // In a flipped plane of 48 rows, ffmpeg's row 0 is compared with our stored row
                // 47.
                const size_t ours = p.at + size_t(p.flipped ? p.rows - 1 - row : row) * size_t(p.pitch);
                for (int x = 0; x < p.rowBytes; ++x, ++r)
                    worst = std::max(worst, std::abs(int(picture[ours + size_t(x)]) - int(ref[r])));
            }
        EXPECT_LE(worst, c.tolerance) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MediaFileFormats,
    ::testing::Values(
        FormatCase{"yuy2", "-c:v rawvideo -pix_fmt yuyv422", dshow::MediaPixelFormat::Yuy2, "yuyv422", 0},
        FormatCase{"yv12", "-c:v rawvideo -pix_fmt yuv420p", dshow::MediaPixelFormat::Yv12, "yuv420p", 0},
        FormatCase{"bgr24", "-c:v mpeg4 -q:v 2", dshow::MediaPixelFormat::Bgr24, "bgr24", 1},
        FormatCase{"mjpeg_yuy2", "-c:v mjpeg -q:v 2", dshow::MediaPixelFormat::Yuy2, "yuyv422", 1}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// A PAL picture into RGB is made in bands of rows by the scaler's slice threads, and so is a
// 320 x 240 one (the smallest size that takes them): copied out and lent, each frame of a grainy
// 4:2:0 clip (the colour differs from pixel to pixel, so a band that took its neighbour's chroma
// rows shows) equals ffmpeg's conversion on one thread, byte for byte on every row.
TEST(MediaFile, PalPicturesInRgbEqualFfmpegsOnEveryRow) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    // The clip's name contains the width, so the second size does not overwrite the first one's
    // file.
    for (const auto [W, H] : {std::pair{720, 576}, std::pair{320, 240}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        const std::string path = dir.file("grain" + std::to_string(W) + ".avi");
        ASSERT_TRUE(
            Make(path, "-f lavfi -i testsrc2=size=" + std::to_string(W) + "x" + std::to_string(H) +
                           ":rate=25 -vf noise=alls=40:allf=t+u -frames:v 3 -c:v rawvideo -pix_fmt yuv420p"));
        auto media = dshow::MediaFile::Open(path.c_str());
        ASSERT_TRUE(media);
        const int32_t pitch = dshow::MediaMinimumPitch(dshow::MediaPixelFormat::Bgr24, W);
        Bytes copied(size_t(pitch) * H);
        // Frames 0 and 1 are both copied and lent. Frame 2 is copied without being lent, so it
        // also covers a copy that directly follows a lent picture.
        for (int n : {0, 1, 2}) {
            const Bytes ref = FfmpegFrame(dir, path, n, "bgr24");
            ASSERT_EQ(ref.size(), size_t(3 * W * H));
            ASSERT_EQ(media->GetVideoFrame(0, n, dshow::MediaPixelFormat::Bgr24, copied.data(), pitch), S_OK)
                << n;
            HRESULT lent = E_FAIL;
            // Lent after copied: the lent picture is converted anew, in the caller's layout.
            const uint8_t* bits = n == 2 ? nullptr : media->LendVideoFrame(0, n, 40, &lent);
            // For frame 2 the null pointer is intended; for the others it is a failure, reported
            // with the code from the call.
            ASSERT_TRUE(n == 2 || bits) << n << " " << std::hex << lent;
            for (int y = 0; y < H; ++y) {
                // Stored row 0 is the bottom of the picture: at 720 x 576 it is matched with
                // ffmpeg's row 575, at byte 2160 * 575.
                const uint8_t* want = ref.data() + size_t(3 * W) * size_t(H - 1 - y); // ours bottom-up
                // Compares the 3 * W picture bytes of a row and leaves out any padding that the
                // pitch adds.
                ASSERT_EQ(std::memcmp(copied.data() + size_t(pitch) * y, want, size_t(3 * W)), 0)
                    << "frame " << n << ", stored row " << y << " copied";
                if (bits)
                    ASSERT_EQ(std::memcmp(bits + size_t(pitch) * y, want, size_t(3 * W)), 0)
                        << "frame " << n << ", stored row " << y << " lent";
            }
        }
    }
}

TEST(MediaFile, KeyFramesAndSeekingInPredictedStreams) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("gop.avi");
    // A key frame every 5 frames and no B-frames, so packets lie in the file in display order and
    // a packet's number is also its frame number.
    ASSERT_TRUE(Make(path, "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg4 -g 5 -bf 0"));
    // ffprobe's key flags of the packets.
    std::string out;
    ASSERT_EQ(
        testsupport::RunCommand(
            "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 " + path, &out),
        0);
    std::vector<int> keys;
    std::istringstream lines(out);
    int n = 0;
    // Counts every line, key or not, since ffprobe prints one per packet and n has to stay the
    // packet's number.
    for (std::string line; std::getline(lines, line); ++n)
        if (!line.empty() && line[0] == 'K')
            keys.push_back(n);
    // Checks the clip itself: the positions in the table below are written for exactly these key
    // frames.
    ASSERT_EQ(keys, (std::vector<int>{0, 5, 10, 15, 20}));

    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIFileGetStream(file, &none, streamtypeAUDIO, 0), AVIERR_NODATA);
    AVIFileRelease(file); // the stream keeps the file
    struct Find {
        LONG position, flags, found;
    };
    // Searches include the starting position, so 5 backwards finds 5 itself. From 22 forwards
    // there is nothing after the key frame at 20, and 25 is already past the last frame, 24, so
    // even a backward search answers -1.
    const Find finds[] = {{7, FIND_PREV | FIND_KEY, 5},   {5, FIND_PREV | FIND_KEY, 5},
                          {7, FIND_NEXT | FIND_KEY, 10},  {4, FIND_PREV | FIND_KEY, 0},
                          {22, FIND_NEXT | FIND_KEY, -1}, {7, FIND_ANY, 7},
                          {25, FIND_PREV | FIND_KEY, -1}};
    for (const Find& f : finds)
        EXPECT_EQ(AVIStreamFindSample(stream, f.position, f.flags), f.found) << f.position << " " << f.flags;
    // A null format leaves the choice of layout to the getter; the comparison below expects 24-bit
    // bottom-up pictures.
    PGETFRAME getter = AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(getter, nullptr);
    // Backwards, forwards and across key frames: each from its preceding key frame.
    for (int frame : {13, 7, 8, 9, 12, 0, 24}) {
        auto* picture = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(getter, frame));
        ASSERT_NE(picture, nullptr) << frame;
        const Bytes ref = FfmpegFrame(dir, path, frame, "bgr24");
        ASSERT_EQ(ref.size(), size_t(64 * 48 * 3));
        // The pixels follow directly after the header, because a 24-bit picture has no colour
        // table in between.
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(picture) + picture->biSize;
        int worst = 0;
        // A row is 64 * 3 = 192 bytes, already a multiple of 4, so there is no padding; 47 - y
        // turns the bottom-up rows over.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                worst =
                    std::max(worst, std::abs(int(bits[(47 - y) * 192 + x]) - int(ref[size_t(y * 192 + x)])));
        EXPECT_LE(worst, 1) << frame;
    }
    EXPECT_EQ(AVIStreamGetFrame(getter, 25), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(getter, -1), nullptr);
    // The getter is closed while its stream is still held, and the stream is released after it.
    EXPECT_EQ(AVIStreamGetFrameClose(getter), AVIERR_OK);
    AVIStreamRelease(stream);
}

// The decoder keeps several pictures when the last packet has been read (B-frames and frame
// threads): the last frames follow on from them, and none is decoded again from a key frame.
TEST(MediaFile, FrameAfterFrameToTheEndStartsTheDecoderOnce) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("bframes.mp4");
    // Three B-frames in a row make the decoder deliver pictures late, and key frames at most 20
    // apart give it later points from which it could have been restarted, which the count below
    // would show.
    ASSERT_TRUE(Make(path, "-f lavfi -i testsrc=size=128x96:rate=25:duration=2 -c:v libx264 -preset veryfast "
                           "-bf 3 -g 20 -pix_fmt yuv420p"));
    auto file = dshow::MediaFile::Open(path.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->FrameCount(0), 50);
    const int32_t pitch = dshow::MediaMinimumPitch(dshow::MediaPixelFormat::Bgr24, 128);
    Bytes picture(size_t(pitch) * 96);
    for (int n = 0; n < 50; ++n)
        ASSERT_EQ(file->GetVideoFrame(0, n, dshow::MediaPixelFormat::Bgr24, picture.data(), pitch), S_OK)
            << n;
    // Fifty frames read in order must need a single start. A restart near the end would still give
    // correct pictures and would show up just in this count.
    EXPECT_EQ(file->DecoderStarts(0), 1);
    // The buffer still holds frame 49 from the loop, one of those that come out after the last
    // packet has gone in.
    const Bytes ref = FfmpegFrame(dir, path, 49, "bgr24");
    ASSERT_EQ(ref.size(), size_t(128 * 96 * 3));
    int worst = 0;
    // Our rows are addressed by the pitch and turned over, the reference by its packed row of 128
    // * 3 = 384 bytes.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128 * 3; ++x)
            worst = std::max(
                worst, std::abs(int(picture[size_t((95 - y) * pitch + x)]) - int(ref[size_t(y * 384 + x)])));
    EXPECT_LE(worst, 1);
    // Past the end nothing comes, and going back starts again.
    EXPECT_EQ(file->GetVideoFrame(0, 50, dshow::MediaPixelFormat::Bgr24, picture.data(), pitch),
              E_INVALIDARG);
    ASSERT_EQ(file->GetVideoFrame(0, 3, dshow::MediaPixelFormat::Bgr24, picture.data(), pitch), S_OK);
    // One start for the run to the end and one for going back to frame 3; the refused request for
    // frame 50 adds none.
    EXPECT_EQ(file->DecoderStarts(0), 2);
}

TEST(MediaFile, SoundAs16BitPcmEqualsFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("av.avi");
    // The order of the -map options makes the video stream 0 and the sound stream 1, the indexes
    // used below. The sine source is mono, and -ac 2 turns it into two channels.
    ASSERT_TRUE(Make(path,
                     "-f lavfi -i testsrc=size=32x32:rate=25:duration=1 -f lavfi -i "
                     "\"sine=frequency=440:sample_rate=22050:duration=1\" -map 0:v -map 1:a -ac 2 -c:v mjpeg "
                     "-c:a pcm_s16le"));
    const std::string raw = dir.file("ref.s16");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path +
                                      " -map 0:a -f s16le " + raw),
              0);
    const Bytes ref = ReadBytes(raw);
    auto media = dshow::MediaFile::Open(path.c_str());
    ASSERT_TRUE(media);
    ASSERT_EQ(media->StreamCount(), 2);
    const dshow::MediaStreamInfo& audio = media->Stream(1);
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_EQ(audio.channels, 2);
    // Starts inside the sound, goes back to the beginning, jumps ahead, then steps back a little:
    // the read at 15000 ends at 18000, so the one at 17000 overlaps it by 1000.
    for (int64_t first : {int64_t(1000), int64_t(0), int64_t(15000), int64_t(17000)}) {
        std::vector<int16_t> samples(2 * 3000);
        int64_t read = 0;
        ASSERT_EQ(media->ReadAudio(1, first, samples.data(), 3000, &read), S_OK);
        ASSERT_EQ(read, 3000) << first;
        // Positions and counts are in sample frames of two 16-bit channels, 4 bytes each, so
        // position 1000 starts at byte 4000 of the reference.
        EXPECT_EQ(0, std::memcmp(samples.data(), ref.data() + first * 4, size_t(read) * 4)) << first;
    }
    // A video frame between sound reads leaves both in place.
    Bytes picture(size_t(dshow::MediaPictureBytes(dshow::MediaPixelFormat::Bgr24, 32, 32, 96)));
    EXPECT_EQ(media->GetVideoFrame(0, 5, dshow::MediaPixelFormat::Bgr24, picture.data(), 96), S_OK);
    std::vector<int16_t> tail(2 * 1000);
    int64_t read = 0;
    ASSERT_EQ(media->ReadAudio(1, 21500, tail.data(), 1000, &read), S_OK);
    // Fewer frames remain than the 1000 asked for: the call still succeeds and reports 550.
    EXPECT_EQ(read, 22050 - 21500);
    EXPECT_EQ(0, std::memcmp(tail.data(), ref.data() + 21500 * 4, size_t(read) * 4));
    // Stream 0 is the video, so asking it for sound is an invalid argument rather than an empty
    // read.
    EXPECT_EQ(media->ReadAudio(0, 0, tail.data(), 10, &read), E_INVALIDARG);
}

TEST(AviFile, TimesAndSamplesAtNtscRate) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("ntsc.avi");
    ASSERT_TRUE(Make(path, "-f lavfi -i testsrc=size=32x32:rate=30000/1001:duration=1 -c:v mjpeg"));
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    // A type of 0 accepts any kind of stream, so this is the first one in the file.
    ASSERT_EQ(AVIFileGetStream(file, &stream, 0, 0), AVIERR_OK);
    AVISTREAMINFOA info = {};
    ASSERT_EQ(AVIStreamInfoA(stream, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    EXPECT_EQ(info.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    // Compares the quotient, since the same rate can be stored with different pairs of rate and
    // scale.
    EXPECT_EQ(double(info.dwRate) / info.dwScale, 30000.0 / 1001.0);
    EXPECT_EQ(info.rcFrame.right, 32);
    EXPECT_EQ(info.dwLength, 30u);
    struct Case {
        LONG sample, time;
    };
    // The first whole millisecond inside each frame, and back.
    for (const Case& c :
         {Case{0, 0}, Case{1, 34}, Case{2, 67}, Case{3, 101}, Case{29, 968}, Case{30, 1001}}) {
        // Frame times are rounded up to whole milliseconds. Frame 1 starts at 33.37 ms and gives
        // 34, frame 3 at 100.1 gives 101, and 30, one past the last frame, falls exactly on 1001.
        // Rounding down would give 33 for frame 1, which converts back to frame 0.
        EXPECT_EQ(AVIStreamSampleToTime(stream, c.sample), c.time) << c.sample;
        EXPECT_EQ(AVIStreamTimeToSample(stream, c.time), c.sample) << c.time;
    }
    EXPECT_EQ(AVIStreamTimeToSample(stream, 33), 0);
    // A time beyond the end is held at the stream's length, 30, while a negative time gives -1
    // instead of being held at 0.
    EXPECT_EQ(AVIStreamTimeToSample(stream, 100000), 30);
    EXPECT_EQ(AVIStreamTimeToSample(stream, -1), -1);
    PAVISTREAM copy = nullptr;
    ASSERT_EQ(CreateEditableStream(&copy, stream), AVIERR_OK);
    // The source stream is released before the copy is used, so the length below must come from a
    // copy that stands on its own.
    AVIStreamRelease(stream);
    EXPECT_EQ(AVIStreamLength(copy), 30);
    AVIStreamRelease(copy);
    AVIFileRelease(file);
    EXPECT_EQ(AVIFileOpenA(&file, dir.file("missing.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
    // The variable still held the released file before the failed open, so null shows that the
    // call clears it.
    EXPECT_EQ(file, nullptr);
}

} // namespace
