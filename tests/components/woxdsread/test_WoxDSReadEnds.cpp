// MPEG program and transport streams that ffmpeg made, with reordered pictures, read through the
// graph of "woxdsread.dll" from the first picture to the last: as many pictures as ffprobe counts,
// each at its own time and equal to ffmpeg's decode, and the one after the last answered as the
// end of the stream.
#include "Formate/import/ImportInterfaces.h"
#include "FfmpegPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <dshow.h>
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

// Asks the module's own class object for a reader, without registration. The caller releases the
// one reference it gets; null means that the library, its export or the class object could not be
// had.
IWOXVideoStream* MakeReader() {
    HMODULE module = LoadLibraryA(MOVANTO_BINARY_DIR "/lib/movanto/RegModule/woxdsread.dll");
    if (!module)
        return nullptr;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_WOXDSReader, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IWOXVideoStream* reader = nullptr;
    factory->CreateInstance(nullptr, IID_IWOXVideoStream, reinterpret_cast<void**>(&reader));
    factory->Release();
    return reader;
}

// The name serves both as file name in the temporary folder and, changed below, as the test's
// name; the arguments choose codec, picture order and container.
struct EndCase {
    const char* name;
    const char* args;
};

class WoxDSReadEnds : public ::testing::TestWithParam<EndCase> {};

// Decodes the whole file once with ffmpeg, then reads it through one reader three ways: in order
// with the sequential flag, in order without it, and by jumps. One reader for all of it means that
// each pass also has to recover from the end reached by the pass before.
TEST_P(WoxDSReadEnds, EveryPictureAtItsTimeThenTheEnd) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const EndCase& c = GetParam();
    // Must agree with the size written into the ffmpeg command below.
    constexpr int kWidth = 176, kHeight = 144;
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file(c.name);
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=176x144:rate=25 "
                                "-t 3 " +
                                std::string(c.args) + " " + path),
        0);
    const int frames = testsupport::FfprobeFrameCount(path);
    ASSERT_GT(frames, 0);
    const Bytes all = testsupport::FfmpegPicturesBgr24(dir, path);
    // All pictures lie one after another, 3 * 176 * 144 = 76032 bytes each, so picture n starts at
    // n * 76032. A total that differs from ffprobe's count would make every later comparison
    // meaningless.
    ASSERT_EQ(all.size(), size_t(frames) * size_t(3 * kWidth * kHeight));

    IWOXVideoStream* reader = MakeReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(reader->BeginFrameRead(2, 0, 0), S_OK);
    // A picture lasts 40 ms at 25 per second. The added 0, 13 or 26 ms stays below that, so the
    // request falls on or inside picture n and the answer must be its start: picture 1 is asked
    // for at 53 and answered as 40, picture 2 at 106 and answered as 80.
    const auto get = [&](int n, uint32_t flags, BITMAPINFOHEADER** frame) {
        int64_t position = int64_t(n) * 40 + (n % 3) * 13;
        *frame = nullptr;
        const HRESULT hr = reader->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, frame, 0, flags);
        if (hr == S_OK) {
            EXPECT_EQ(position, int64_t(n) * 40) << c.name << " frame " << n << " flags " << flags;
        }
        return hr;
    };
    for (uint32_t flags : {uint32_t(WOX_READ_SEQUENTIAL), 0u}) {
        BITMAPINFOHEADER* frame = nullptr;
        for (int n = 0; n < frames; ++n) {
            ASSERT_EQ(get(n, flags, &frame), S_OK) << c.name << " frame " << n << " flags " << flags;
            ASSERT_LE(testsupport::WorstPictureDifference(frame, all, n, kWidth, kHeight), 1)
                << c.name << " frame " << n << " flags " << flags;
        }
        // With 75 pictures this asks for 3000 ms, the first moment after the last picture. The
        // lambda clears the pointer before each call, so the null below shows that this call
        // handed out no picture.
        EXPECT_EQ(get(frames, flags, &frame), E_FAIL) << c.name << " flags " << flags;
        EXPECT_EQ(frame, nullptr);
        // Further behind the end the answer stays the same, also after a read that has already
        // failed.
        EXPECT_EQ(get(frames + 5, flags, &frame), E_FAIL) << c.name << " flags " << flags;
    }
    // A reference picture whose packet carries no display time, reached by a jump.
    BITMAPINFOHEADER* frame = nullptr;
    // These numbers are multiples of 3, so each picture is asked for at its exact start: 1440, 480
    // and 2400 ms, going back once and then ahead.
    for (int n : {36, 12, 60}) {
        ASSERT_EQ(get(n, 0, &frame), S_OK) << c.name << " frame " << n;
        EXPECT_LE(testsupport::WorstPictureDifference(frame, all, n, kWidth, kHeight), 1)
            << c.name << " frame " << n;
    }
    EXPECT_EQ(reader->EndFrameRead(), S_OK);
    reader->Release();
}

INSTANTIATE_TEST_SUITE_P(Files, WoxDSReadEnds,
                         ::testing::Values(EndCase{"b.vob", "-c:v mpeg2video -q:v 3 -g 12 -bf 2 -f vob"},
                                           EndCase{"b.ts", "-c:v mpeg2video -q:v 3 -g 12 -bf 2 -f mpegts"},
                                           EndCase{"m1.mpg", "-c:v mpeg1video -q:v 3 -g 15 -bf 2 -f mpeg"}),
                         [](const auto& i) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "b.vob" becomes "b_vob". The results must also differ
                             // from each other.
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

} // namespace
