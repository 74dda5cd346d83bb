// The AVI reader beside ffmpeg and ffprobe on files ffmpeg makes, its answers for the files a
// better reader takes and for broken ones, and the routines the readers share.
#include "Formate/import/vids_avi.h"

#include "AviFixtures.h"
#include "TestSupport.h"

#include <dshow.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>

using namespace avifixtures;

namespace {

// Runs the AVI reader on clips that ffmpeg makes during the test and compares its pictures, rate,
// times and frame count with what ffmpeg and ffprobe report. Other tests alter the bytes of such a
// clip before opening it, or call the shared routines on small tables of literal values. A reader
// is opened with InitVideoStream before it can be queried, and BeginFrameRead has to come before
// GetVideoFrame. Each Reader adopts the one reference its factory returns and gives it back at
// scope end. The services behind the arrangement rate and the effect folder are registered for the
// whole process, so the tests set and clear them by scope.
struct Reader {
    CAVIStream* avi = nullptr;
    Reader() {
        IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
        avi = static_cast<CAVIStream*>(plugIn);
    }
    ~Reader() {
        if (avi)
            avi->Release();
    }
    CAVIStream* operator->() const { return avi; }
};

// Asks for the stream record and hands it back even when the call fails, so a caller that cares
// about failure must pass hr. The size has to be filled in first, because GetStreamInfo refuses a
// record whose vsi_Size is not exactly 608.
VideoStreamInfo Info(CAVIStream* avi, HRESULT* hr = nullptr) {
    VideoStreamInfo info = {};
    info.vsi_Size = 608;
    const HRESULT r = avi->GetStreamInfo(&info);
    if (hr)
        *hr = r;
    return info;
}

// Our frame (bottom-up, padded rows) against ffmpeg's (top-down, packed rows): the largest
// difference of a byte, or 256 when the sizes differ.
int MaxDifference(const BITMAPINFOHEADER* frame, const Bytes& reference) {
    const int w = frame->biWidth, h = frame->biHeight;
    // 256 is more than two bytes can ever differ by, so a wrong size fails whatever the clip's
    // tolerance. A negative height ends here too, since the product turns into a huge size_t.
    if (reference.size() != size_t(3 * w * h))
        return 256;
    // Rows are padded to a multiple of four bytes: 66 pixels take 198 bytes and are stored in 200,
    // while the reference keeps 198.
    const int stride = (3 * w + 3) & ~3;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    int worst = 0;
    // Picture line y is stored row h - 1 - y, so with 50 lines the reference's first row is
    // compared with stored row 49. Since x stops at 3 * w, the padding never enters the result.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst, std::abs(int(bits[(h - 1 - y) * stride + x]) - int(reference[size_t(y * 3 * w + x)])));
    return worst;
}

// The source and codec strings are ffmpeg arguments handed to MakeAvi. The tolerance is the
// largest difference allowed for a single colour byte: 0 for the raw formats, 1 for the MJPEG and
// DV clips, whose decoders may round differently.
struct Clip {
    const char* name;
    const char* source;
    const char* codec;
    int tolerance;
};

class AviAgainstFfmpeg : public ::testing::TestWithParam<Clip> {};

TEST_P(AviAgainstFfmpeg, FramesRateTimesAndCountMatchFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const Clip& clip = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file(std::string(clip.name) + ".avi");
    ASSERT_TRUE(MakeAvi(path, clip.source, clip.codec));
    auto probe = Probe(path);
    const double fps = Rational(probe["r_frame_rate"]);
    const int64_t frames = std::stoll(probe["nb_read_frames"]);
    const double start = std::stod(probe["start_time"]);
    const double duration = std::stod(probe["duration"]);
    // The seek list below asks for frame 3, so the clip must hold at least four frames.
    ASSERT_GT(frames, 3);

    Reader reader;
    ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    HRESULT hr = E_FAIL;
    const VideoStreamInfo info = Info(reader.avi, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_NEAR(info.vsi_FrameRate, fps, 1e-9);
    EXPECT_EQ(info.vsi_ValidMask, 0x41Fu);
    EXPECT_EQ(info.vsi_FormatCode, 1u);
    EXPECT_EQ(info.vsi_Source.right, std::stoi(probe["width"]));
    EXPECT_EQ(info.vsi_Source.bottom, std::stoi(probe["height"]));
    const double frameMs = 1000.0 / fps;
    int64_t t = -1;
    // The first argument picks the start (1) or the end (2) of the stream, and the second, 2, asks
    // for milliseconds. Both answers may be off by one frame, 40 ms at 25 fps.
    ASSERT_EQ(reader->GetStreamTime(1, 2, &t), S_OK);
    EXPECT_NEAR(double(t), start * 1000.0, frameMs);
    ASSERT_EQ(reader->GetStreamTime(2, 2, &t), S_OK);
    EXPECT_NEAR(double(t), (start + duration) * 1000.0, frameMs);

    ASSERT_EQ(reader->BeginFrameRead(2, 0, 0), S_OK);
    // The order matters: the first frame, a jump forward, the last frame and then a jump back, so
    // the reader has to seek both ways and not just read on.
    for (int64_t n : {int64_t(0), int64_t(3), frames - 1, int64_t(1)}) {
        // Aiming at the middle of a frame keeps the cut to whole milliseconds from slipping into a
        // neighbour. Frame 3 at 25 fps is asked for at 3.5 * 40 = 140 ms.
        int64_t position = int64_t((double(n) + 0.5) * frameMs);
        int64_t length = -1;
        BITMAPINFOHEADER* frame = nullptr;
        ASSERT_EQ(reader->GetVideoFrame(2, &position, &length, &frame, 0, 0), S_OK) << n;
        // The length comes from the rate cut to a whole number. At 30000/1001 fps that is 1000 /
        // 29 = 34 ms, although a frame lasts about 33.4 ms.
        EXPECT_EQ(length, int64_t(1000 / int64_t(fps)));
        EXPECT_LE(MaxDifference(frame, FfmpegFrame(dir, path, n)), clip.tolerance) << "frame " << n;
    }
    // The number of the picture shown at a time, the same through the frame; no picture for it.
    for (int64_t n : {int64_t(0), int64_t(2), frames - 1})
        for (const double into : {0.1, 0.5, 0.9}) {
            // The call overwrites the time with the picture number, so the position is worked out
            // afresh on each pass. At 25 fps the three points lie about 4, 20 and 36 ms into the
            // frame.
            int64_t position = int64_t((double(n) + into) * frameMs);
            BITMAPINFOHEADER* none = nullptr;
            ASSERT_EQ(reader->GetVideoFrame(2, &position, nullptr, &none, 0, WOX_READ_PICTURE_NUMBER), S_OK);
            EXPECT_EQ(position, n) << into;
            EXPECT_EQ(none, nullptr);
        }
    // Read to the end, one frame after the other.
    int64_t read = 0;
    // The loop runs two positions past the last frame. The count can match ffprobe's only if every
    // real frame is delivered and both extra positions are refused.
    for (int64_t n = 0; n < frames + 2; ++n) {
        int64_t position = int64_t((double(n) + 0.5) * frameMs);
        BITMAPINFOHEADER* frame = nullptr;
        if (reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0x2) == S_OK)
            ++read;
    }
    EXPECT_EQ(read, frames);
    EXPECT_EQ(reader->EndFrameRead(), S_OK);
}

// Width 66 gives padded rows and 30000/1001 a rate that is not whole; the other clips run at 25
// fps with rows that need no padding. Each name becomes part of a test name, where gtest accepts
// only letters, digits and underscores, and it is the file name as well.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AviAgainstFfmpeg,
    ::testing::Values(
        Clip{"bgr24", "testsrc=size=66x50:rate=25:duration=0.6", "-c:v rawvideo -pix_fmt bgr24", 0},
        Clip{"pal8", "testsrc=size=64x48:rate=25:duration=0.6", "-c:v rawvideo -pix_fmt pal8", 0},
        Clip{"yuyv422", "testsrc=size=64x48:rate=25:duration=0.6", "-c:v rawvideo -pix_fmt yuyv422", 0},
        Clip{"mjpeg", "testsrc=size=96x64:rate=25:duration=0.6", "-c:v mjpeg -q:v 3", 1},
        Clip{"dv", "testsrc=size=720x576:rate=25:duration=0.3", "-c:v dvvideo -pix_fmt yuv420p", 1},
        Clip{"ntsc", "testsrc=size=64x48:rate=30000/1001:duration=0.5", "-c:v rawvideo -pix_fmt bgr24", 0}),
    [](const ::testing::TestParamInfo<Clip>& i) { return std::string(i.param.name); });

// The answer of CheckFile and the success of InitVideoStream are stored apart because they do not
// follow from each other. The extra field carries further ffmpeg inputs, such as the sine tracks.
struct CheckCase {
    const char* name;
    const char* source;
    const char* codec;
    const char* extra;
    HRESULT check;
    bool opens;
};

class AviCheckFile : public ::testing::TestWithParam<CheckCase> {};

// Checks a file and then opens it with the same reader, whatever the check said. The uyvy clip is
// answered with a failure code and the one with two sound tracks with S_FALSE, yet both open.
TEST_P(AviCheckFile, AnswersForWhatTheFileHolds) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const CheckCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file(std::string(c.name) + ".avi");
    ASSERT_TRUE(MakeAvi(path, c.source, c.codec, c.extra));
    Reader reader;
    // Both start at 7, so the zeros expected below prove that CheckFile writes them, even when its
    // answer is a refusal.
    uint32_t reserved = 7, type = 7;
    EXPECT_EQ(reader->CheckFile(path.c_str(), &reserved, &type), c.check);
    EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), c.opens ? S_OK : E_FAIL);
}

// One sound track beside the video leaves the answer at S_OK, while a second one turns it into
// S_FALSE. DV gets 0x00040001, which is still a success code because its top bit is clear. Only
// the file without any video fails to open.
INSTANTIATE_TEST_SUITE_P(
    Files, AviCheckFile,
    ::testing::Values(
        CheckCase{"video", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v rawvideo -pix_fmt bgr24", "", S_OK, true},
        CheckCase{"dv", "testsrc=size=720x576:rate=25:duration=0.12", "-c:v dvvideo -pix_fmt yuv420p", "",
                  static_cast<HRESULT>(0x00040001), true},
        CheckCase{"uyvy", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v rawvideo -pix_fmt uyvy422", "",
                  static_cast<HRESULT>(0x80040005), true},
        CheckCase{"two", "testsrc=size=64x48:rate=25:duration=0.2", "-map 0:v -map 1:a -c:v mjpeg -c:a pcm_s16le",
                  "-f lavfi -i sine=duration=0.2", S_OK, true},
        CheckCase{"three", "testsrc=size=64x48:rate=25:duration=0.2",
                  "-map 0:v -map 1:a -map 2:a -c:v mjpeg -c:a pcm_s16le",
                  "-f lavfi -i sine=duration=0.2 -f lavfi -i sine=f=880:duration=0.2", S_FALSE, true},
        CheckCase{"audio_only", "sine=duration=0.2", "-c:a pcm_s16le", "", S_FALSE, false}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

// A missing sound track shows in two places that must agree: QueryState fails and vsi_Flags holds
// 4. With a sound track QueryState succeeds and the flags are 0.
TEST(AviReader, AudioPresenceShowsInStateAndFlags) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string silent = dir.file("v.avi"), sound = dir.file("va.avi");
    ASSERT_TRUE(MakeAvi(silent, "testsrc=size=64x48:rate=25:duration=0.2", "-c:v mjpeg"));
    ASSERT_TRUE(MakeAvi(sound, "testsrc=size=64x48:rate=25:duration=0.2", "-map 0:v -map 1:a -c:v mjpeg -c:a pcm_s16le",
                        "-f lavfi -i sine=duration=0.2"));
    Reader a, b;
    ASSERT_EQ(a->InitVideoStream(silent.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(b->InitVideoStream(sound.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_EQ(a->QueryState(0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(Info(a.avi).vsi_Flags, 4u);
    EXPECT_EQ(b->QueryState(0, 0, 0, 0), S_OK);
    EXPECT_EQ(Info(b.avi).vsi_Flags, 0u);
}

// Says which damage is done to a good clip before it is opened. The fields are applied in their
// order here, and 0 or false leaves that step out.
struct BrokenCase {
    const char* name;
    int spoil; // leading video chunks made undecodable
    bool breakIndex;
    size_t truncate; // 0: whole file
    bool opens;
};

class AviBroken : public ::testing::TestWithParam<BrokenCase> {};

// The clip has 4.8 * 25 = 120 frames, so 20 good pictures remain even after 100 are spoilt. That
// the open fails all the same shows a limit on how many leading frames the reader tries: 99 bad
// ones are passed over, 100 are not.
TEST_P(AviBroken, OpensOrFailsCleanly) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const BrokenCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x32:rate=25:duration=4.8", "-c:v mjpeg"));
    Bytes bytes = ReadBytes(path);
    if (c.spoil) {
        // The helper returns how many chunks it changed. With fewer than asked for, the cases at
        // 99 and 100 would no longer sit on either side of the limit.
        ASSERT_EQ(SpoilVideoChunks(bytes, c.spoil), c.spoil);
    }
    if (c.breakIndex) {
        ASSERT_TRUE(BreakIndex(bytes));
    }
    if (c.truncate)
        bytes.resize(c.truncate);
    WriteBytes(path, bytes);
    Reader reader;
    uint32_t reserved = 0, type = 0;
    // The answer is not compared here. The call only has to return on a damaged file and leave the
    // reader fit for the open that follows.
    reader->CheckFile(path.c_str(), &reserved, &type);
    EXPECT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), c.opens ? S_OK : E_FAIL);
    HRESULT hr = S_OK;
    Info(reader.avi, &hr);
    // After a failed open the reader must answer as one that was never opened, with OLE_E_ADVF,
    // and not hand out a half-filled record.
    EXPECT_EQ(hr, c.opens ? S_OK : OLE_E_ADVF);
}

// Twelve bytes hold just the RIFF tag, its size and the form type, so no stream header is left to
// read. The whole clip is the control that shows the damage causes the failures.
INSTANTIATE_TEST_SUITE_P(Files, AviBroken,
                         ::testing::Values(BrokenCase{"whole", 0, false, 0, true},
                                           BrokenCase{"first99spoilt", 99, false, 0, true},
                                           BrokenCase{"first100spoilt", 100, false, 0, false},
                                           BrokenCase{"index", 0, true, 0, false},
                                           BrokenCase{"header", 0, false, 100, false},
                                           BrokenCase{"riffonly", 0, false, 12, false}),
                         [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// The scale and rate go into the file's video stream header, where frames per second are rate
// divided by scale: 1 / 2 gives 0.5 and 999 / 1000 gives 0.999. The frames field tells whether a
// picture can then be read.
struct RateCase {
    const char* name;
    uint32_t scale;
    uint32_t rate;
    double reported;
    bool frames;
};

class AviOddRate : public ::testing::TestWithParam<RateCase> {};

// A scale of 0 leaves no rate to work out. The file still opens and reports -1, and the failure
// comes only when a frame is asked for. Rates below 1 do deliver pictures.
TEST_P(AviOddRate, OpensWithNoFrameDuration) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const RateCase& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x32:rate=25:duration=0.2", "-c:v rawvideo -pix_fmt bgr24"));
    Bytes bytes = ReadBytes(path);
    ASSERT_TRUE(SetVideoRate(bytes, c.scale, c.rate));
    WriteBytes(path, bytes);
    Reader reader;
    ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_DOUBLE_EQ(Info(reader.avi).vsi_FrameRate, c.reported);
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    // The length starts at -1 so that the 0 expected below can only have been written by the call.
    int64_t position = 0, length = -1;
    BITMAPINFOHEADER* frame = nullptr;
    const HRESULT hr = reader->GetVideoFrame(2, &position, &length, &frame, 0, 0);
    EXPECT_EQ(hr, c.frames ? S_OK : E_FAIL);
    if (c.frames) {
        // Cut to a whole number, a rate below 1 becomes 0, and the reader then reports no
        // duration. A length of 0 therefore comes with a valid picture, and a caller cannot step
        // through the file by it.
        EXPECT_EQ(length, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AviOddRate,
                         ::testing::Values(RateCase{"scale0", 0, 25, -1.0, false},
                                           RateCase{"half", 2, 1, 0.5, true},
                                           RateCase{"nearlyone", 1000, 999, 0.999, true}),
                         [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

// Takes one reader through its states in order: not opened, opened, and reading frames. The order
// of the calls is part of the test, since the same call gives another answer in another state.
TEST(AviReader, RefusesWrongRecordsUnitsAndStates) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x32:rate=25:duration=0.2", "-c:v mjpeg"));
    Reader reader;
    int64_t time = 77;
    EXPECT_EQ(reader->GetStreamTime(1, 2, &time), OLE_E_ADVF);
    EXPECT_EQ(reader->QueryState(0, 0, 0, 0), OLE_E_ADVF);
    // The reader delivers RGB24 and refuses YUY2 output. The refusal does not use up the object,
    // as the next open on it succeeds.
    EXPECT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_YUY2, 0), E_FAIL);
    ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    // The size must match exactly: one byte less, one more and twice the size are all refused.
    for (uint32_t size : {0u, 607u, 609u, 1216u}) {
        VideoStreamInfo info = {};
        info.vsi_Size = size;
        EXPECT_EQ(reader->GetStreamInfo(&info), E_INVALIDARG) << size;
    }
    EXPECT_EQ(reader->GetStreamInfo(nullptr), E_POINTER);
    // With a unit other than 2 the call fails and leaves the caller's value alone, so time still
    // holds 77.
    EXPECT_EQ(reader->GetStreamTime(1, 1, &time), static_cast<HRESULT>(0x80040003));
    EXPECT_EQ(time, 77);
    int64_t position = 0;
    BITMAPINFOHEADER* frame = nullptr;
    // The file is open here but BeginFrameRead has not been called, so reading a frame and ending
    // the read both fail as wrong states.
    EXPECT_EQ(reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0), OLE_E_ADVF);
    EXPECT_EQ(reader->EndFrameRead(), OLE_E_ADVF);
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    EXPECT_EQ(reader->GetVideoFrame(1, &position, nullptr, &frame, 0, 0), static_cast<HRESULT>(0x80040003));
    // The position and the frame pointer are required, while the length may be null, as other
    // calls in these tests pass it.
    EXPECT_EQ(reader->GetVideoFrame(2, nullptr, nullptr, &frame, 0, 0), E_POINTER);
    EXPECT_EQ(reader->GetVideoFrame(2, &position, nullptr, nullptr, 0, 0), E_POINTER);
    uint32_t r = 1, t = 1;
    // A file that does not exist gets S_FALSE, the same answer as one without video, so S_FALSE
    // alone does not tell the two apart.
    EXPECT_EQ(reader->CheckFile(dir.file("missing.avi").c_str(), &r, &t), S_FALSE);
}

// Opens both clips with flag 0x10. At 576 lines the two fields of a frame count as pictures of
// their own and 25 fps becomes 50; at 288 lines the flag leaves the rate as it is.
TEST(AviReader, FieldModeDoublesTheRateOfTallPicturesOnly) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string tall = dir.file("tall.avi"), low = dir.file("low.avi");
    ASSERT_TRUE(MakeAvi(tall, "testsrc=size=720x576:rate=25:duration=0.08", "-c:v mjpeg"));
    ASSERT_TRUE(MakeAvi(low, "testsrc=size=720x288:rate=25:duration=0.08", "-c:v mjpeg"));
    Reader a, b;
    ASSERT_EQ(a->InitVideoStream(tall.c_str(), MEDIASUBTYPE_RGB24, 0x10), S_OK);
    ASSERT_EQ(b->InitVideoStream(low.c_str(), MEDIASUBTYPE_RGB24, 0x10), S_OK);
    EXPECT_DOUBLE_EQ(Info(a.avi).vsi_FrameRate, 50.0);
    EXPECT_DOUBLE_EQ(Info(b.avi).vsi_FrameRate, 25.0);
    // In field mode the top field is doubled over its partner line in the first half of a frame.
    ASSERT_EQ(a->BeginFrameRead(0, 0, 0), S_OK);
    // A frame lasts 40 ms, so 5 ms lies in its first half, where the top field is shown.
    int64_t position = 5;
    BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(a->GetVideoFrame(2, &position, nullptr, &frame, 0, 0), S_OK);
    const int stride = 720 * 3;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    // Picture line top is stored at row 575 - top and the line below it at 574 - top; for top 0
    // these are rows 575 and 574. A row is 2160 bytes, already a multiple of four, so the stride
    // has no padding.
    for (int top = 0; top < 576; top += 2)
        ASSERT_EQ(0, std::memcmp(bits + (575 - top) * stride, bits + (574 - top) * stride, size_t(stride))) << top;
    // Its two halves of a frame show two pictures: it tells no picture number.
    position = 5;
    // The pointer still holds the picture from the call before. Clearing it lets the check below
    // show that the refused call sets none.
    frame = nullptr;
    EXPECT_EQ(a->GetVideoFrame(2, &position, nullptr, &frame, 0, WOX_READ_PICTURE_NUMBER), E_NOTIMPL);
    EXPECT_EQ(frame, nullptr);
}

// Follows the COM rules for one object with several interfaces: lookups lead from each interface
// to the other, and the references add up.
TEST(VideoStreamBase, PlugInAndStreamAreOneObject) {
    IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
    ASSERT_NE(plugIn, nullptr);
    auto* avi = static_cast<CAVIStream*>(plugIn);
    IWOXVideoStream* stream = nullptr;
    ASSERT_EQ(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream)), S_OK);
    IWOXVideoImportPlugIn* back = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_IWOXVideoImportPlugIn, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, plugIn);
    EXPECT_EQ(static_cast<IWOXVideoStream*>(avi), stream);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(plugIn->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    // COM requires the same IUnknown pointer whichever interface is asked, because that pointer is
    // how callers tell whether two interfaces belong to one object.
    EXPECT_EQ(a, b);
    // The pointer starts as non-null so that the failed lookup can be seen to clear it.
    void* none = &a;
    EXPECT_EQ(stream->QueryInterface(IID_IWOXStatus, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(stream->QueryInterface(IID_IWOXStatus, nullptr), E_POINTER);
    EXPECT_EQ(plugIn->AddRef(), 6u); // one from the factory, four lookups, this one
    // Five releases take the count from 6 to 1. The last reference keeps the object alive for
    // GetModuleInfo and is given up at the end, where Release must return 0.
    for (int i = 0; i < 5; ++i)
        plugIn->Release();
    ImportModuleInfo info = {};
    ASSERT_EQ(plugIn->GetModuleInfo(&info), S_OK);
    EXPECT_EQ(info.imi_Size, sizeof(ImportModuleInfo));
    EXPECT_STREQ(info.imi_Name, "Internal AVI Import");
    EXPECT_STREQ(info.imi_IncludeExtensions, "AVI");
    EXPECT_EQ(info.imi_ExcludeExtensions, nullptr);
    EXPECT_EQ(info.imi_KindFlags, 1u);
    EXPECT_EQ(0, std::memcmp(&info.imi_ModuleId, &WOX_MODULE_ID_INTERNAL_AVI, sizeof(GUID)));
    // The two strings belong to the caller and come from the COM task allocator, so they are freed
    // with CoTaskMemFree. The exclude list is null and needs no call.
    CoTaskMemFree(info.imi_Name);
    CoTaskMemFree(info.imi_IncludeExtensions);
    EXPECT_EQ(plugIn->GetModuleInfo(nullptr), E_POINTER);
    EXPECT_EQ(plugIn->Release(), 0u);
}

// At 25 fps half a frame is 20 ms, so with flags 0x10 and 0x200 position 19 gives 16, 20 gives 32,
// and 40 starts the next frame with 16 again. Without 0x200 the halves swap. Codes 8 and 4 come
// from 0x100 with and without 0x80. A unit other than 2, a field rate below 1 or a rate of -1
// gives E_FAIL, which is negative and cannot be mistaken for a code.
TEST(SharedReaderRoutines, ChooseFieldModeByHalfFrames) {
    struct Case {
        uint32_t flags, units;
        int64_t position;
        double rate;
        int32_t code;
    };
    const Case cases[] = {
        {0x10 | 0x200, 2, 0, 25.0, 16},  {0x10 | 0x200, 2, 19, 25.0, 16}, {0x10 | 0x200, 2, 20, 25.0, 32},
        {0x10 | 0x200, 2, 39, 25.0, 32}, {0x10 | 0x200, 2, 40, 25.0, 16}, {0x10, 2, 0, 25.0, 32},
        {0x10, 2, 20, 25.0, 16},         {0x80 | 0x100, 2, 0, 25.0, 8},   {0x100, 2, 0, 25.0, 4},
        {0, 2, 0, 25.0, 0},              {0x10, 1, 0, 25.0, E_FAIL},      {0x10, 2, 0, 0.99, E_FAIL},
        {0, 2, 0, -1.0, E_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFieldMode(c.flags, c.units, c.position, c.rate), c.code)
            << c.flags << " " << c.position << " " << c.rate;
}

// A 24-bit packed bitmap whose stored row r holds the value r + 1 in every byte.
std::vector<uint8_t> RowBitmap(int width, int height) {
    const int stride = (3 * width + 3) & ~3;
    std::vector<uint8_t> b(40 + size_t(stride * height));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(b.data());
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    // The padding is filled along with the pixels, so any byte of a row tells which row it was
    // copied from.
    for (int r = 0; r < height; ++r)
        std::memset(b.data() + 40 + r * stride, r + 1, size_t(stride));
    return b;
}

TEST(SharedReaderRoutines, DoubleFieldLinesKeepsOneFieldForAnyHeight) {
    struct Case {
        int height, field;
        std::vector<int> rows; // stored rows from the bottom after the call
    };
    // Stored row r is picture line height - 1 - r; the top field is picture lines 0, 2, …
    const Case cases[] = {
        {1, 0, {1}},          {1, 1, {1}},          {2, 0, {2, 2}},       {2, 1, {1, 1}},
        {3, 0, {1, 3, 3}},    {3, 1, {1, 2, 2}},    {4, 0, {2, 2, 4, 4}}, {4, 1, {1, 1, 3, 3}},
    };
    for (const Case& c : cases) {
        auto b = RowBitmap(2, c.height);
        DoubleFieldLines(reinterpret_cast<BITMAPINFOHEADER*>(b.data()), c.field);
        std::vector<int> rows;
        // Two pixels take 6 bytes, padded to 8, so the first byte of stored row r is at 40 + 8 *
        // r.
        for (int r = 0; r < c.height; ++r)
            rows.push_back(b[40 + size_t(r * 8)]);
        EXPECT_EQ(rows, c.rows) << c.height << " " << c.field;
    }
}

TEST(SharedReaderRoutines, Yuy2ToRgb24WritesPaddedBottomUpRows) {
    // Width 3 has 9 bytes of pixels and 3 of padding per row; the padding stays untouched.
    const int w = 3, h = 2;
    // Two pixels share four bytes in the order Y, U, Y, V. An odd width of 3 therefore still takes
    // 8 bytes per source row, and the second Y of the last group is read past without making a
    // pixel.
    const uint8_t yuy2[] = {16, 128, 235, 128, 81, 150, 0, 100, /* row 2 */ 145, 54, 41, 34, 200, 60, 100, 200};
    const int stride = 12;
    // Both converters have the same signature, so the direct form and the table form go through
    // the same checks.
    for (auto convert : {&ConvertYUY2ToRGB24, &ConvertYUY2ToRGB24Tables}) {
        std::vector<uint8_t> rgb(size_t(stride * h), 0xAB);
        convert(yuy2, w, h, rgb.data());
        // Top source row is the last stored row: black, studio white (219 * 74 + 32) >> 6 = 253, then
        // Y 81, U 150, V 100: c = 65 * 74 + 32 = 4842; B = (c + 129 * 22) >> 6 = 120;
        // G = (c - 52 * -28 - 25 * 22) >> 6 = 89; R = (c + 102 * -28) >> 6 = 31.
        const uint8_t* top = rgb.data() + stride;
        const uint8_t want[9] = {0, 0, 0, 253, 253, 253, 120, 89, 31};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(top[i], want[i]) << i;
        for (int row = 0; row < h; ++row)
            for (int pad = 9; pad < stride; ++pad)
                EXPECT_EQ(rgb[size_t(row * stride + pad)], 0xAB) << row;
    }
    // Both forms agree on every value pair.
    std::vector<uint8_t> all(256 * 4);
    // The factors 7 and 13 are odd, so modulo 256 each of the four bytes takes every value from 0
    // to 255 once, extremes included, where results have to be clamped.
    for (int i = 0; i < 256; ++i) {
        all[size_t(4 * i)] = uint8_t(i);
        all[size_t(4 * i + 1)] = uint8_t(255 - i);
        all[size_t(4 * i + 2)] = uint8_t(i * 7);
        all[size_t(4 * i + 3)] = uint8_t(i * 13);
    }
    // The 512 pixels need 256 * 6 = 1536 bytes. The 64 spare bytes start as zero in both buffers
    // and are compared too, so a write past the row by one form alone shows up.
    std::vector<uint8_t> a(256 * 6 + 64), b(256 * 6 + 64);
    ConvertYUY2ToRGB24(all.data(), 512, 1, a.data());
    ConvertYUY2ToRGB24Tables(all.data(), 512, 1, b.data());
    EXPECT_EQ(a, b);
}

// Pins sizes and offsets, since these records are exchanged by their byte layout: a field added or
// moved would change 608, the size GetStreamInfo insists on. The blob must start right at the end
// of the 2240-byte record, and a record of zeros must count as invalid.
TEST(ImportRecords, KeepTheirStoredLayout) {
    EXPECT_EQ(sizeof(VideoStreamInfo), 608u);
    EXPECT_EQ(offsetof(VideoStreamInfo, vsi_FrameRate), 48u);
    EXPECT_EQ(offsetof(VideoStreamInfo, vsi_FieldOrder), 64u);
    EXPECT_EQ(sizeof(ReaderDescription::rd_Record), 2240u);
    EXPECT_EQ(offsetof(ReaderDescription, rd_Blob), 2240u);
    EXPECT_EQ(offsetof(WOXHostInfo, hi_VideoSize), 32u);
    VideoStreamInfo empty = {};
    EXPECT_TRUE(IsVideoStreamInfoLikelyInvalid(empty));
}

} // namespace

namespace {

// The video standard 1 leads to 30000/1001 fps and 0 to 25, as the table below expects.
int32_t Ntsc() {
    return 1;
}
int32_t Pal() {
    return 0;
}
double Forced() {
    return 12.5;
}
double SourcesRate(const ProjektInfo*) {
    return 50.0;
}
bool UsesDefault(const ProjektInfo*) {
    return true;
}

// Registers the services for the length of a scope. The struct is handed over by address and must
// outlive the scope object, so it is declared first. The destructor clears the registration and
// does not restore an earlier one, so scopes cannot be nested.
struct ServicesScope {
    explicit ServicesScope(const VideoSourceServices& s) { SetVideoSourceServices(&s); }
    ~ServicesScope() { SetVideoSourceServices(nullptr); }
};

TEST(SharedReaderRoutines, ArrangementFrameRateFromTheRegisteredServices) {
    auto* arrangement = reinterpret_cast<const ProjektInfo*>(&Ntsc); // only passed through
    struct Case {
        int32_t (*standard)();
        double (*forced)();
        double (*sources)(const ProjektInfo*);
        bool (*useDefault)(const ProjektInfo*);
        const ProjektInfo* arrangement;
        double rate;
    };
    // The rows show the order of precedence. A forced rate wins over the sources' rate, and the
    // sources count only when an arrangement is given and it does not use the default. Otherwise
    // the video standard decides, and with no services at all the rate is 25.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, 25.0},
        {&Ntsc, nullptr, nullptr, nullptr, nullptr, 30000.0 / 1001.0},
        {&Pal, nullptr, &SourcesRate, nullptr, nullptr, 25.0},
        {&Ntsc, &Forced, &SourcesRate, nullptr, arrangement, 12.5},
        {&Pal, nullptr, &SourcesRate, nullptr, arrangement, 50.0},
        {&Ntsc, nullptr, &SourcesRate, &UsesDefault, arrangement, 30000.0 / 1001.0},
    };
    for (const Case& c : cases) {
        VideoSourceServices s;
        s.videoStandard = c.standard;
        s.frameRateOverride = c.forced;
        s.arrangementSourcesFrameRate = c.sources;
        s.usesDefaultFrameRate = c.useDefault;
        ServicesScope scope(s);
        EXPECT_DOUBLE_EQ(GetArrangementFrameRate(c.arrangement), c.rate);
    }
}

// A path counts as effect media when a Plugins folder above it holds a .vfx file, even from a
// subfolder, or when it lies in the registered effect folder. The clips are never created, so the
// path and the folders alone decide.
TEST(SharedReaderRoutines, OwnEffectMediaByFolderOrPlugins) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "with" / "Plugins" / "sub");
    std::filesystem::create_directories(dir.path() / "without" / "Plugins");
    std::filesystem::create_directories(dir.path() / "Effects");
    testsupport::WriteFileText(dir.path() / "with" / "Plugins" / "wipe.VFX", "x");
    // The service is a plain function pointer, so its lambda can capture nothing and has to reach
    // the folder through a static. It is assigned on a line of its own because a static
    // initialiser runs just once, while a repeated run gets a new folder.
    static std::string effects;
    effects = (dir.path() / "Effects").string() + "/";
    VideoSourceServices s;
    s.effectMediaFolder = [] { return effects; };
    ServicesScope scope(s);
    EXPECT_TRUE(IsOwnEffectMedia(dir.file("with/Plugins/sub/clip.avi").c_str()));
    EXPECT_FALSE(IsOwnEffectMedia(dir.file("without/Plugins/clip.avi").c_str()));
    // The folder was created as Effects, so this holds only if letter case is ignored.
    EXPECT_TRUE(IsOwnEffectMedia(dir.file("EFFECTS/clip.avi").c_str()));
    EXPECT_FALSE(IsOwnEffectMedia(dir.file("other/clip.avi").c_str()));
    EXPECT_FALSE(IsOwnEffectMedia(nullptr));
    // A null path and a name of 300 characters are both answered with false instead of an error.
    EXPECT_FALSE(IsOwnEffectMedia(std::string(300, 'a').c_str()));
}

// The .vfx file beside the clip marks it as effect media, so its frames are shown one for one at
// the forced 50 fps instead of the file's own 25.
TEST(AviReader, OwnEffectMediaPlaysAtTheArrangementRate) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "Plugins");
    testsupport::WriteFileText(dir.path() / "Plugins" / "fx.vfx", "x");
    const std::string path = dir.file("Plugins/fx.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x32:rate=25:duration=2", "-c:v rawvideo -pix_fmt bgr24"));
    VideoSourceServices s;
    s.frameRateOverride = [] { return 50.0; };
    ServicesScope scope(s);
    Reader reader;
    ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_DOUBLE_EQ(Info(reader.avi).vsi_FrameRate, 50.0);
    int64_t end = 0;
    ASSERT_EQ(reader->GetStreamTime(2, 2, &end), S_OK);
    EXPECT_EQ(end, 1000); // 2000 ms of 25 fps frames at 50 fps
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    // 210 ms at 50 fps is frame 10: the file's frame 10, at 401 ms of its own.
    int64_t position = 210, length = 0;
    BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(reader->GetVideoFrame(2, &position, &length, &frame, 0, 0), S_OK);
    // The position stays in the caller's time and is not replaced by the file's own, and the
    // length is that of a frame at the new rate, 1000 / 50 = 20 ms.
    EXPECT_EQ(position, 210);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(MaxDifference(frame, FfmpegFrame(dir, path, 10)), 0);
}

} // namespace
