// The DirectShow reader read from the first picture to the last on files ffmpeg made in several
// codecs, some of a width that is no multiple of 16: as many pictures as ffprobe counts, each
// equal to ffmpeg's decode, and the one after the last answered as the end of the stream.
#include "Formate/import/vids_dshow.h"
#include "FfmpegPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both programs are needed: ffmpeg makes and decodes the files, ffprobe counts the pictures. The
// && gives a zero exit status only if both run.
bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") ==
           0;
}

// Holds one reference for the length of the test. The object is let go through Release and not
// delete, also when an ASSERT_ leaves the test early.
struct ReaderRef {
    CAviDSStream* r = new CAviDSStream;
    ReaderRef() { r->AddRef(); }
    ~ReaderRef() { r->Release(); }
};

// The name is also the file's name, and its extension tells ffmpeg which container to write.
struct EndCase {
    const char* name;
    const char* args; // ffmpeg's input and encoding
    int width, height;
};

class DShowReaderEnds : public ::testing::TestWithParam<EndCase> {
protected:
    // Runs once before the suite's first case. COM is initialised here because the reader is a COM
    // object and is created in each test.
    static void SetUpTestSuite() {
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
};

TEST_P(DShowReaderEnds, EveryPictureThenTheEnd) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const EndCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file(c.name);
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(c.width) +
                  "x" + std::to_string(c.height) + ":rate=25 -t 1.2 " + c.args + " " + path),
              0);
    const int frames = testsupport::FfprobeFrameCount(path);
    ASSERT_GT(frames, 0);
    const Bytes all = testsupport::FfmpegPicturesBgr24(dir, path);
    // The reference has 3 bytes a pixel and no padding between rows. At 318 x 240 a row is 954
    // bytes and a picture 228960, while rows of a 24-bit bitmap are padded to a multiple of 4.
    ASSERT_EQ(all.size(), size_t(frames) * size_t(3 * c.width * c.height));

    ReaderRef reader;
    ASSERT_EQ(reader.r->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(reader.r->BeginFrameRead(2, 0, 0), S_OK);
    // Anywhere inside a picture's 40 ms names that picture.
    const auto get = [&](int n, uint32_t flags, BITMAPINFOHEADER** frame) {
        // Adds 0, 13 or 26 ms, always less than a picture's 40. Picture 5 is asked for at 226 ms,
        // and the reader must set the position back to 200.
        int64_t position = int64_t(n) * 40 + (n % 3) * 13;
        *frame = nullptr;
        const HRESULT hr =
            reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, frame, 0, flags);
        if (hr == S_OK) {
            EXPECT_EQ(position, int64_t(n) * 40) << c.name << " frame " << n;
        }
        return hr;
    };
    // The second pass starts at picture 0 after the first one ended at the last, so the reader
    // also has to find its way back.
    for (uint32_t flags : {uint32_t(WOX_READ_SEQUENTIAL), 0u}) {
        BITMAPINFOHEADER* frame = nullptr;
        for (int n = 0; n < frames; ++n) {
            ASSERT_EQ(get(n, flags, &frame), S_OK) << c.name << " frame " << n << " flags " << flags;
            ASSERT_LE(testsupport::WorstPictureDifference(frame, all, n, c.width, c.height), 1)
                << c.name << " frame " << n << " flags " << flags;
        }
        EXPECT_EQ(get(frames, flags, &frame), E_FAIL) << c.name << " flags " << flags;
        // The helper clears the pointer before each call, so null here means no picture was handed
        // out along with the error.
        EXPECT_EQ(frame, nullptr);
        EXPECT_EQ(get(frames + 5, flags, &frame), E_FAIL) << c.name << " flags " << flags;
        // The last picture is there again when asked for.
        ASSERT_EQ(get(frames - 1, flags, &frame), S_OK) << c.name << " flags " << flags;
        EXPECT_LE(testsupport::WorstPictureDifference(frame, all, frames - 1, c.width, c.height), 1);
    }
    EXPECT_EQ(reader.r->EndFrameRead(), S_OK);
}

// 318 is 19 * 16 + 14, so the decoder's last block column is only partly visible. The -g values
// put several key pictures into the file, and -bf 2 allows pictures to be stored in another order
// than they are shown.
INSTANTIATE_TEST_SUITE_P(
    Files, DShowReaderEnds,
    ::testing::Values(EndCase{"mjpeg.avi", "-c:v mjpeg -q:v 3 -pix_fmt yuvj422p", 318, 240},
                      EndCase{"mpeg4.avi", "-c:v mpeg4 -q:v 3 -g 7", 318, 240},
                      EndCase{"h264.avi", "-c:v libx264 -preset veryfast -g 9 -pix_fmt yuv420p", 318, 240},
                      EndCase{"dv.avi", "-c:v dvvideo -pix_fmt yuv420p", 720, 576},
                      EndCase{"h264.mp4", "-c:v libx264 -preset veryfast -bf 2 -pix_fmt yuv420p", 318, 240}),
    [](const auto& i) {
        // Test names may not contain a dot, so "h264.mp4" becomes "h264_mp4".
        std::string n = i.param.name;
        std::replace(n.begin(), n.end(), '.', '_');
        return n;
    });

} // namespace
