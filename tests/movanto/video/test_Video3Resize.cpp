// The resize step of a render-list entry turning an object by a free angle: the frame that comes
// out of ResizePosRotate against ffmpeg's rotate of the same picture.
#include "video/Video3Entry.h"

#include "TestSupport.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A row of 320 pixels takes 960 bytes, a multiple of four, so a frame's bits can be copied in one
// block. The ffmpeg commands and the checker's arguments repeat 320 and 180 as literals, so a
// change here has to be made there too.
const int kW = 320, kH = 180; // rows of 960 bytes: no padding
using Bytes = std::vector<BYTE>;

// Probes the same interpreter path that the tests later run warp_check.py with, and imports the
// two modules by name. A false result makes the tests skip instead of fail.
bool HaveTools() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") == 0 &&
           testsupport::RunCommand("/usr/bin/python3 -c 'import cv2, numpy' >/dev/null 2>&1") == 0;
}

// The stream is a temporary that is destroyed at the end of the statement, which flushes and
// closes the file before an external program opens it.
void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file that can't be opened gives an empty vector, which the callers' size checks turn into a
// test failure.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The frame's bottom-up rows as top-down rows, or the other way round.
Bytes FlipRows(const BYTE* rows, int w, int h) {
    // Takes rows as tightly packed, which holds for DIB rows only when w * 3 is a multiple of
    // four: 320 gives 960 and 180 gives 540.
    const size_t line = size_t(w) * 3;
    Bytes out(line * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + (h - 1 - y) * line, rows + y * line, line);
    return out;
}

// Builds the smallest arrangement, track and object that a render-list entry can be made from. The
// object and the engine are given addresses of sibling members, so a Scene must stay where it is
// and outlive the entry; the tests declare the entry after it, so the entry is destroyed first.
struct Scene {
    Scene() {
        RegisterVideoFrameRequestServices();
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
        // The fatal ASSERT macros can't be used in a constructor, so a failure here is recorded
        // and construction goes on.
        EXPECT_EQ(GetGlobalVideoAllocator(&allocator), S_OK);
        engine = CreateVideoEngine(&arrangement, 1000, &request, 0, allocator, nullptr);
        media.si_Flags = SI_VIDEO;
        source.pi_Periods = 48000;
        source.pi_Res[0] = kW;
        source.pi_Res[1] = kH;
        object.ple_Sample = &media;
        object.ple_PI = &source;
        object.ple_EndZeit = object.ple_TempEndZeit = 48000;
        object.ple_EndSample = object.ple_OrigEndSample = 48000;
        object.ple_Volume = PLE_DEFAULT_VOLUME;
        object.ple_OrigSize[0] = kW;
        object.ple_OrigSize[1] = kH;
        object.ple_PictureFlags = GRAPHIC_SOLID;
        SetNewObjectEffectDefaults(&object);
    }
    // Releases in the reverse order of creation, because the engine was created with the
    // allocator. The null checks cover a creation that failed.
    ~Scene() {
        if (engine)
            engine->NonDelegatingRelease();
        if (allocator)
            allocator->Release();
    }
    ProjektInfo arrangement{};
    SampleInfo track{};
    SampleInfo media{};
    ProjektInfo source{};
    PlayListEntry object{};
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
    CVideoEngine* engine = nullptr;
};

// The picture goes from ffmpeg's top-down file into a bottom-up frame, through ResizePosRotate,
// and back into a top-down file that the checker compares with the source turned by the same
// angle.
TEST(ResizePosRotate, FreeAnglesAgainstFfmpegRotate) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=320x180:r=25 -frames:v 1 -pix_fmt "
        "bgr24 -f rawvideo " +
        dir.file("src.raw");
    ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    const Bytes picture = ReadBytes(dir.file("src.raw"));
    // Stops on a missing or short file, since the copy into the frame below counts on 320 * 180 *
    // 3 = 172800 bytes.
    ASSERT_EQ(picture.size(), size_t(kW) * kH * 3);
    // The rotation effect's angle is the clockwise angle on the screen.
    struct Case {
        // The four angles fall into four different quadrants: 17, -40 (the same as 320), 137 and
        // 251.5.
        double degrees;
    } cases[] = {{17.0}, {-40.0}, {137.0}, {251.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Scene s;
        // The angle and the effect's switch are set by separate calls, both before the entry is
        // built and prepared.
        SetRotationDeg(&s.object, nullptr, 0, RFX_ROTATION_Z, c.degrees);
        SFXSetActive(&s.object, RFX_ROTATION_Z);
        CVideoListEntry e(&s.object, &s.track, s.engine, 0);
        e.Prepare(0);
        // Without this flag the comparison below would not be about a turned object.
        ASSERT_TRUE(e.m_dwFlags & VLE_ROTATED);
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
        IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
        ASSERT_NE(frame, nullptr);
        const Bytes rows = FlipRows(picture.data(), kW, kH);
        std::memcpy(frame->GetBits(), rows.data(), rows.size());
        // Kept for the pointer comparison alone and not dereferenced after the call, which may put
        // another frame into the caller's pointer. From then on the pointer in frame is the one to
        // read and release.
        IWOXVideoFrame* const sent = frame;
        EXPECT_EQ(e.ResizePosRotate(&frame), S_OK);
        EXPECT_NE(frame, sent) << "a new frame holds the turned picture";
        const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
        // FlipRows reads kW * kH pixels from the result, so the size has to be confirmed before
        // the bits are touched.
        ASSERT_EQ(h->biWidth, kW);
        ASSERT_EQ(h->biHeight, kH);
        WriteBytes(dir.file("ours.raw"), FlipRows(frame->GetBits(), kW, kH));
        frame->Release();
        const std::string check = std::string("/usr/bin/python3 ") + MOVANTO_SOURCE_DIR +
                                  "/tests/movanto/video/warp_check.py rotate " + dir.file("src.raw") +
                                  " 320 180 " + dir.file("ours.raw") + " " + std::to_string(c.degrees);
        std::string out;
        // The checker's exit code decides the test; its text is captured for the failure message
        // and the log.
        EXPECT_EQ(testsupport::RunCommand(check, &out), 0) << check << "\n" << out;
        std::cout << c.degrees << " degrees: " << out;
    }
}

// A square picture turned by a quarter turn of its own and a free angle of the rotation effect:
// the two add up, about the picture's centre, which is the frame's.
TEST(ResizePosRotate, QuarterTurnedPictureWithAFreeAngleAgainstFfmpegRotate) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or opencv missing";
    testsupport::ScopedTempDir dir;
    const int side = kH;
    // Both files come from the same test picture: once as the bare 180-pixel square, once centred
    // in a 320-pixel frame, where 70 + 180 + 70 = 320.
    const std::string make =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=180x180:r=25 -frames:v 1 -pix_fmt bgr24 ";
    ASSERT_EQ(testsupport::RunCommand(make + "-f rawvideo " + dir.file("square.raw")), 0);
    ASSERT_EQ(testsupport::RunCommand(make + "-vf pad=320:180:70:0:black -f rawvideo " + dir.file("src.raw")),
              0);
    const Bytes picture = ReadBytes(dir.file("square.raw"));
    ASSERT_EQ(picture.size(), size_t(side) * side * 3);
    struct Case {
        uint32_t turns;
        double degrees;
        // The sum expected on the screen: 1 * 90 + 20 = 110 and 3 * 90 - 35 = 235.
        double clockwise;
    } cases[] = {{1, 20.0, 110.0}, {3, -35.0, 235.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        Scene s;
        s.media.si_Flags = SI_PICTURE;
        s.source.pi_Res[0] = s.source.pi_Res[1] = side;
        s.object.ple_OrigSize[0] = s.object.ple_OrigSize[1] = side;
        // The low two bits hold the number of quarter turns; the mask keeps the other flags as
        // they were.
        s.object.ple_FXFlags = (s.object.ple_FXFlags & ~3u) | c.turns;
        SetRotationDeg(&s.object, nullptr, 0, RFX_ROTATION_Z, c.degrees);
        SFXSetActive(&s.object, RFX_ROTATION_Z);
        CVideoListEntry e(&s.object, &s.track, s.engine, 0);
        e.Prepare(0);
        VideoFrameRequest r;
        // The frame handed in has the size of the square, while the result is expected at the 320
        // by 180 of the engine's request, so this step also places the picture.
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{side, side}, -1.0, 0);
        IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
        ASSERT_NE(frame, nullptr);
        const Bytes rows = FlipRows(picture.data(), side, side);
        std::memcpy(frame->GetBits(), rows.data(), rows.size());
        EXPECT_EQ(e.ResizePosRotate(&frame), S_OK);
        const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
        ASSERT_EQ(h->biWidth, kW);
        ASSERT_EQ(h->biHeight, kH);
        WriteBytes(dir.file("ours.raw"), FlipRows(frame->GetBits(), kW, kH));
        frame->Release();
        // The last four numbers are the square's edges in the padded frame: left 70, top 0, right
        // 70 + 180 = 250, bottom 180.
        const std::string check = std::string("/usr/bin/python3 ") + MOVANTO_SOURCE_DIR +
                                  "/tests/movanto/video/warp_check.py rotate " + dir.file("src.raw") +
                                  " 320 180 " + dir.file("ours.raw") + " " + std::to_string(c.clockwise) +
                                  " 70 0 250 180";
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(check, &out), 0) << check << "\n" << out;
        std::cout << c.turns << " turns and " << c.degrees << " degrees: " << out;
    }
}

} // namespace
