/*
 * Paints frames on a playback mode and inspects the frame it ends up showing. The first test walks
 * a table of mode formats, frame formats, sizes and aspects, and expects either a shown frame in
 * the mode's format or a refusal that shows nothing. The second gives one RGB picture to a YUY2
 * mode and a YV12 mode and compares the resulting bytes with files that ffmpeg wrote from the same
 * source. Each mode stays alive while its shown frame is read and is released afterwards.
 */
#include "preview/PlaybackVideoModeHandler.h"

#include "PlaybackTestMode.h"
#include "TestSupport.h"
#include "VfWTestSupport.h"
#include "dialogs/VideoModeServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vfwtest::MakeFrame;
using vfwtest::MakeRgbFrame;

// Frames are checked against the mode, converted when the mode wants YUY2 or YV12 and shown;
// a frame of the mode's own format passes as it is.
TEST(PlaybackVideoModeHandler, ChecksConvertsAndShowsFrames) {
    ResetVideoModesForTesting();
    const struct {
        const char* what;
        GUID mode;
        uint32_t flags;
        GUID frame;
        int w, h;
        double aspect;
        HRESULT want;
        // Compares pointers, not pixels: true means the very frame passed in is shown. Rows that
        // expect a failure do not read it. The two wide rows differ in the flag alone: 1.78
        // against 4/3 is refused when the aspect is kept and accepted otherwise.
        bool sameFrame;
    } cases[] = {
        {"RGB24 on YUY2", MEDIASUBTYPE_YUY2, 0, MEDIASUBTYPE_RGB24, 720, 576, 4.0 / 3, S_OK, false},
        {"RGB24 on YV12", MEDIASUBTYPE_YV12, 0, MEDIASUBTYPE_RGB24, 720, 576, 4.0 / 3, S_OK, false},
        {"YUY2 on YUY2", MEDIASUBTYPE_YUY2, 0, MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3, S_OK, true},
        {"YV12 on YUY2", MEDIASUBTYPE_YUY2, 0, MEDIASUBTYPE_YV12, 720, 576, 4.0 / 3, E_FAIL, false},
        {"another size", MEDIASUBTYPE_YUY2, 0, MEDIASUBTYPE_RGB24, 640, 480, 4.0 / 3, E_FAIL, false},
        {"wide, aspect kept", MEDIASUBTYPE_YUY2, VMP_FLAG_KEEP_ASPECT, MEDIASUBTYPE_RGB24, 720, 576, 1.78, E_FAIL,
         false},
        {"wide, aspect free", MEDIASUBTYPE_YUY2, 0, MEDIASUBTYPE_RGB24, 720, 576, 1.78, S_OK, false},
    };
    for (const auto& c : cases) {
        // A new mode for each row starts with nothing shown, so a refused frame cannot be confused
        // with one left by an earlier row.
        auto* mode = new PlaybackTestMode(c.mode, c.flags);
        IWOXVideoFrame* frame = MakeFrame(c.frame, c.w, c.h, c.aspect);
        ASSERT_NE(frame, nullptr) << c.what;
        EXPECT_EQ(mode->PaintVideo(frame, 0), c.want) << c.what;
        if (c.want == S_OK) {
            ASSERT_NE(mode->shown, nullptr) << c.what;
            EXPECT_EQ(mode->shown == frame, c.sameFrame) << c.what;
            VideoFrameRequest shown{};
            mode->shown->GetFormat(&shown);
            EXPECT_TRUE(IsEqualGUID(shown.subtype, c.mode)) << c.what;
            EXPECT_EQ(shown.width, 720);
        } else {
            EXPECT_EQ(mode->shown, nullptr) << c.what;
        }
        // Released after the last look at shown, because in the YUY2 on YUY2 row both pointers
        // name the same frame.
        frame->Release();
        mode->Release();
    }
    auto* mode = new PlaybackTestMode;
    EXPECT_EQ(mode->PaintVideo(nullptr, 0), E_POINTER);
    // The first call passes a valid pointer to a null frame, the second a null pointer; both must
    // give E_POINTER.
    IWOXVideoFrame* holder = nullptr;
    EXPECT_EQ(mode->ConvertFrame(&holder, nullptr), E_POINTER);
    EXPECT_EQ(mode->ConvertFrame(nullptr, nullptr), E_POINTER);
    EXPECT_TRUE(mode->IsDisabled() == false);
    mode->SetHandlerEnabled(0);
    EXPECT_TRUE(mode->IsDisabled());
    mode->Release();
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// ffmpeg's own conversion of its test picture is the reference: the mode's YUY2 and YV12 frames
// of the same picture agree with ffmpeg's yuyv422 and yuv420p within a level of luma, and their
// chroma planes have a PSNR of at least 35 dB against ffmpeg's.
TEST(PlaybackVideoModeHandler, ConversionsAgreeWithFfmpeg) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    ResetVideoModesForTesting();
    testsupport::ScopedTempDir dir;
    const int w = 720, h = 576;
    // All three runs share this text, so the raw files hold the same single picture in three pixel
    // formats.
    const std::string src = "-f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 -sws_flags bilinear ";
    for (const char* fmt : {"rgb24", "yuyv422", "yuv420p"})
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y " + src + "-pix_fmt " + fmt + " -f rawvideo " +
                                          Quote(dir.file(std::string(fmt) + ".raw"))),
                  0)
            << fmt;
    const std::string rgb = testsupport::ReadFileText(dir.path() / "rgb24.raw");
    const std::string yuyv = testsupport::ReadFileText(dir.path() / "yuyv422.raw");
    const std::string yuv420 = testsupport::ReadFileText(dir.path() / "yuv420p.raw");
    // The loops below index these buffers without further checks. For 414720 pixels the sizes are
    // 1244160, 829440 and 622080 bytes.
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
    ASSERT_EQ(yuyv.size(), size_t(w) * h * 2);
    ASSERT_EQ(yuv420.size(), size_t(w) * h * 3 / 2);
    IWOXVideoFrame* frame = MakeRgbFrame(w, h, reinterpret_cast<const unsigned char*>(rgb.data()));
    ASSERT_NE(frame, nullptr);

    // The mean square error is sumSquares / n. Equal data would divide by zero and is given 99 dB
    // instead. The 35 dB limit allows a mean square error of about 20.6, roughly 4.5 levels.
    const auto psnr = [](double sumSquares, size_t n) {
        return sumSquares == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / sumSquares);
    };
    // YUY2: Y0 U Y1 V, one row after the other, top first.
    {
        auto* mode = new PlaybackTestMode(MEDIASUBTYPE_YUY2);
        ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
        const BYTE* ours = mode->shown->GetBits();
        int lumaWorst = 0;
        double chroma = 0;
        for (size_t i = 0; i < yuyv.size(); ++i) {
            // The cast to uint8_t matters because char may be signed: a byte of 200 would
            // otherwise read as -56. One index serves both buffers, so the rows must be packed at
            // 1440 bytes with no padding.
            const int d = int(ours[i]) - int(uint8_t(yuyv[i]));
            // Bytes 0 and 2 of each group of four are luma, 1 and 3 are chroma, so half of all
            // bytes go into each measure.
            if (i % 2 == 0)
                lumaWorst = std::max(lumaWorst, std::abs(d));
            else
                chroma += double(d) * d;
        }
        EXPECT_LE(lumaWorst, 1);
        EXPECT_GE(psnr(chroma, yuyv.size() / 2), 35.0);
        mode->Release();
    }
    // YV12: the planes Y, V, U against ffmpeg's Y, U, V.
    {
        auto* mode = new PlaybackTestMode(MEDIASUBTYPE_YV12);
        ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
        const BYTE* ours = mode->shown->GetBits();
        // The second plane starts at 414720 and the third at 518400. V is second in our frame and
        // third in ffmpeg's, hence the crossed offsets in the loop below.
        const size_t luma = size_t(w) * h, quarter = luma / 4;
        int lumaWorst = 0;
        for (size_t i = 0; i < luma; ++i)
            lumaWorst = std::max(lumaWorst, std::abs(int(ours[i]) - int(uint8_t(yuv420[i]))));
        double u = 0, v = 0;
        for (size_t i = 0; i < quarter; ++i) {
            const int dv = int(ours[luma + i]) - int(uint8_t(yuv420[luma + quarter + i]));
            const int du = int(ours[luma + quarter + i]) - int(uint8_t(yuv420[luma + i]));
            u += double(du) * du;
            v += double(dv) * dv;
        }
        EXPECT_LE(lumaWorst, 1);
        // U and V are judged apart, so a good plane cannot hide a bad one.
        EXPECT_GE(psnr(u, quarter), 35.0);
        EXPECT_GE(psnr(v, quarter), 35.0);
        mode->Release();
    }
    frame->Release();
}

} // namespace
