// The DirectShow reader over the graph and the codec kit's filters of RegModule, on files made by
// ffmpeg: what it reports beside ffprobe, its pictures beside ffmpeg's decode, how it positions.
#include "Formate/import/vids_dshow.h"
#include "TestSupport.h"

#include <dshow/graph.h>
#include <dshow/streams.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both tools have to run: the shell's && gives a non-zero code as soon as one of them is missing,
// and the whole suite of files is then left out.
bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") ==
           0;
}

// Asks for one entry of the first video stream without key or wrapper, so the text is the bare
// value, such as 720 for width. Output without a line break makes find_first_of return npos, and
// substr then keeps all of it.
std::string Probe(const std::string& path, const char* entry) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" +
                                std::string(entry) + " -of default=nw=1:nk=1 " + path,
                            &out);
    // Transport streams list the stream once per program: the first line counts.
    return out.substr(0, out.find_first_of("\r\n"));
}

// A file that cannot be opened gives an empty vector, so callers tell a missing reference by its
// size.
Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// ffmpeg's decode of picture n as top-down BGR24.
Bytes FfmpegFrame(const std::string& dir, const std::string& path, int n) {
    const std::string out = dir + "/ref.raw";
    // Without the removal a failed run could leave the picture of an earlier call to be compared.
    std::remove(out.c_str());
    // The select filter counts pictures from 0, and -vsync 0 passes the chosen one through without
    // repeating or dropping pictures to fit a rate. The backslash keeps the comma inside eq() from
    // ending the filter.
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -vf \"select=eq(n\\," +
                                std::to_string(n) + ")\" -vsync 0 -frames:v 1" +
                                testsupport::kFfmpegRgbScaling + " -pix_fmt bgr24 -f rawvideo " + out) != 0)
        return {};
    return ReadBytes(out);
}

// The largest difference of a bottom-up 24-bit picture (rows padded to 4 bytes) from a top-down one.
int WorstDifference(const BITMAPINFOHEADER* frame, const Bytes& topDown) {
    // Only the size comes from the absolute height; the rows are taken as bottom-up whatever the
    // sign says.
    const int w = frame->biWidth, h = std::abs(frame->biHeight);
    // Rounds the row up to a multiple of 4 bytes: a width of 321 gives 963 bytes of pixels and a
    // pitch of 964.
    const int pitch = (3 * w + 3) & ~3;
    // Two bytes differ by at most 255, so 256 fails whatever limit the caller sets. An empty
    // reference from a failed ffmpeg run ends here too, before the loops could read past it.
    if (topDown.size() != size_t(3 * w * h))
        return 256;
    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        // The top row lies last in the bottom-up picture: with 576 rows, y = 0 reads stored row
        // 575. The reference has no padding, so its rows are exactly 3 * w bytes apart.
        const uint8_t* ours = bits + size_t(h - 1 - y) * size_t(pitch);
        const uint8_t* ref = topDown.data() + size_t(y) * size_t(3 * w);
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst, std::abs(int(ours[x]) - int(ref[x])));
    }
    return worst;
}

// Holds one reference for the length of a scope. A failing ASSERT returns from the test at once,
// and the destructor still gives the reference back.
struct ReaderRef {
    CAviDSStream* r = new CAviDSStream;
    ReaderRef() { r->AddRef(); }
    ~ReaderRef() { r->Release(); }
};

// The clips are encoded once per test suite and shared by its tests through s_dir. The
// parameterised classes below inherit the static set-up but are suites of their own, so it runs
// again for each of them. A null s_dir means that ffmpeg is missing.
class DShowReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before a reader exists; the final 1 replaces a value already in the environment, so
        // the directory of this build is the one that counts.
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Returning here leaves s_dir null, which SetUp turns into a skip of each test.
        if (!HaveFfmpeg())
            return;
        s_dir = new testsupport::ScopedTempDir;
        const std::string ff = "ffmpeg -nostdin -loglevel error -y -f lavfi -i ";
        // The arguments start with the lavfi source because the common command ends in -i. At 25
        // pictures a second, sd.mp4 and clip.avi hold 50 pictures, tff.mts 25 and hd.mp4 10.
        // B-pictures and the key picture distances of 12 and 10 make a jump land on pictures that
        // need others decoded first.
        const struct {
            const char* name;
            const char* args;
        } files[] = {
            {"sd.mp4",
             "testsrc=size=720x576:rate=25 -t 2 -c:v libx264 -preset veryfast -bf 2 -g 12 -pix_fmt yuv420p"},
            {"hd.mp4", "testsrc=size=1280x720:rate=25 -t 0.4 -c:v libx264 -preset veryfast -pix_fmt yuv420p"},
            {"tff.mts",
             "testsrc=size=720x576:rate=25 -t 1 -vf setfield=tff -flags +ildct+ilme -c:v libx264 -preset "
             "veryfast -x264opts tff=1 -pix_fmt yuv420p -f mpegts"},
            {"clip.avi", "testsrc=size=320x240:rate=25 -t 2 -c:v mpeg4 -q:v 2 -g 10"},
        };
        for (const auto& f : files)
            ASSERT_EQ(testsupport::RunCommand(ff + f.args + " " + s_dir->file(f.name)), 0) << f.name;
    }
    static void TearDownTestSuite() {
        // The pointer must go back to null, because the next suite that uses this fixture judges
        // by it whether there are files. Deleting null when ffmpeg was missing does nothing.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        if (!s_dir)
            GTEST_SKIP() << "ffmpeg missing";
    }
    static std::string File(const char* name) { return s_dir->file(name); }
    static testsupport::ScopedTempDir* s_dir;
};
testsupport::ScopedTempDir* DShowReader::s_dir = nullptr;

// The flags are the complete expected value of vsi_Flags, compared for equality, so an additional
// flag fails the case as well.
struct InfoCase {
    const char* file;
    uint32_t flags;
};

class DShowReaderInfo : public DShowReader, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(DShowReaderInfo, AgreesWithFfprobe) {
    const InfoCase& c = GetParam();
    const std::string path = File(c.file);
    ReaderRef reader;
    ASSERT_EQ(reader.r->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    VideoStreamInfo info{};
    // The record states its own size before the call; everything else in it starts at zero.
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    ASSERT_EQ(reader.r->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.vsi_Source.right, std::stoi(Probe(path, "width")));
    EXPECT_EQ(info.vsi_Source.bottom, std::stoi(Probe(path, "height")));
    const std::string rate = Probe(path, "r_frame_rate");
    // ffprobe writes the rate as a fraction: "25/1" is split at the slash into 25 and 1 and gives
    // 25.0.
    const double num = std::stod(rate.substr(0, rate.find('/')));
    const double den = std::stod(rate.substr(rate.find('/') + 1));
    EXPECT_NEAR(info.vsi_FrameRate, num / den, 1e-6);
    const std::string order = Probe(path, "field_order");
    // The field order counts only when its bit in the mask is set, so the mask is checked before
    // the value is used.
    ASSERT_TRUE(info.vsi_ValidMask & VSI_VALID_FIELD_ORDER);
    // The second letter decides: tt and bt give 1 for the top field first, bb and tb give 2 for
    // the bottom field first. Other answers, such as progressive, give 0.
    const uint32_t expected = order == "tt" || order == "bt" ? 1 : order == "bb" || order == "tb" ? 2 : 0;
    EXPECT_EQ(info.vsi_FieldOrder, expected) << "ffprobe: " << order;
    EXPECT_EQ(info.vsi_Flags, c.flags);
    // The format code is the AVI one for the MP4 and the transport stream too, so it does not tell
    // the container.
    EXPECT_EQ(info.vsi_FormatCode, uint32_t(VSI_FORMAT_AVI));
}

INSTANTIATE_TEST_SUITE_P(Files, DShowReaderInfo,
                         ::testing::Values(InfoCase{"sd.mp4", DSR_FLAG_CODEC_KIT_DECODER},
                                           InfoCase{"tff.mts", DSR_FLAG_CODEC_KIT_DECODER | DSR_FLAG_AVCHD},
                                           InfoCase{"clip.avi", 0}),
                         [](const auto& i) {
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so sd.mp4 becomes sd_mp4.
                             std::string n = i.param.file;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST_F(DShowReader, WidePictureIsRefusedAndSaysWhy) {
    ReaderRef reader;
    // At 1280x720 the open fails, yet the reason stays readable in the flags of the same reader.
    // GetStreamInfo then answers OLE_E_ADVF, since no stream is open.
    EXPECT_EQ(reader.r->InitVideoStream(File("hd.mp4").c_str(), MEDIASUBTYPE_RGB24, 0), E_FAIL);
    EXPECT_EQ(reader.r->StreamFlags() & DSR_FLAG_HIGH_DEFINITION, DSR_FLAG_HIGH_DEFINITION);
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    EXPECT_EQ(reader.r->GetStreamInfo(&info), OLE_E_ADVF);
}

// One reader gets all the pictures of a case in the listed order, so each request meets the state
// the one before it left behind.
struct FrameCase {
    const char* file;
    uint32_t flags; // request flags
    std::vector<int> frames;
};

class DShowReaderFrames : public DShowReader, public ::testing::WithParamInterface<FrameCase> {};

// Sequential runs, jumps forward and back, a repeat: every picture is ffmpeg's picture n.
TEST_P(DShowReaderFrames, EqualFfmpegDecode) {
    const FrameCase& c = GetParam();
    const std::string path = File(c.file);
    ReaderRef reader;
    ASSERT_EQ(reader.r->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(reader.r->BeginFrameRead(2, 0, 0), S_OK);
    for (int n : c.frames) {
        // At 25 pictures a second each lasts 40 ms, so picture 17 is asked for at 680 ms. Position
        // goes in and comes back; a request for the exact start must return the same time.
        int64_t position = int64_t(n) * 40, duration = 0;
        BITMAPINFOHEADER* frame = nullptr;
        ASSERT_EQ(reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, &duration, &frame, 0, c.flags),
                  S_OK)
            << "frame " << n;
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->biBitCount, 24);
        EXPECT_EQ(position, int64_t(n) * 40) << "frame " << n;
        EXPECT_EQ(duration, 40);
        // A step of one per colour byte is allowed for rounding between the two colour
        // conversions. A neighbouring picture would differ by far more, as testsrc moves and
        // counts.
        EXPECT_LE(WorstDifference(frame, FfmpegFrame(s_dir->str(), path, n)), 1) << "frame " << n;
    }
    EXPECT_EQ(reader.r->EndFrameRead(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DShowReaderFrames,
    ::testing::Values(FrameCase{"sd.mp4", WOX_READ_SEQUENTIAL, {0, 1, 2, 3, 17, 18, 5, 49}},
                      FrameCase{"sd.mp4", 0, {30, 31, 7, 7, 44}},
                      FrameCase{"tff.mts", WOX_READ_SEQUENTIAL, {0, 1, 12, 13, 3}},
                      FrameCase{"clip.avi", WOX_READ_SEQUENTIAL, {0, 1, 2, 23, 24, 9}},
                      FrameCase{"clip.avi", 0, {15, 16, 4}}),
    [](const auto& i) {
        // The same file appears with and without the sequential flag, and names within a suite
        // must differ, hence sd_mp4_sequential beside sd_mp4_random.
        std::string n = i.param.file;
        std::replace(n.begin(), n.end(), '.', '_');
        return n + (i.param.flags ? "_sequential" : "_random");
    });

// Picture n + 1 after n is the graph's next picture; n - 1 needs the graph positioned anew.
TEST_F(DShowReader, NextFrameNeverSeeksAnEarlierOneDoes) {
    for (const char* name : {"sd.mp4", "clip.avi"}) {
        for (uint32_t flags : {uint32_t(WOX_READ_SEQUENTIAL), 0u}) {
            ReaderRef reader;
            ASSERT_EQ(reader.r->InitVideoStream(File(name).c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
            ASSERT_EQ(reader.r->BeginFrameRead(2, 0, 0), S_OK);
            // The lambda returns the result instead of asserting, because an ASSERT inside it
            // would leave only the lambda. The duration pointer is null here, as a caller may not
            // want the duration.
            auto get = [&](int n) {
                int64_t position = int64_t(n) * 40;
                BITMAPINFOHEADER* frame = nullptr;
                return reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, flags);
            };
            // The first read may position the graph; the count is taken after it, so only later
            // positionings show in the differences.
            ASSERT_EQ(get(10), S_OK);
            const int64_t positioned = reader.r->PositionCount();
            // Nineteen reads in a row, 11 to 29, must leave the count as it was, with and without
            // the sequential flag.
            for (int n = 11; n < 30; ++n)
                ASSERT_EQ(get(n), S_OK) << name << " " << n;
            EXPECT_EQ(reader.r->PositionCount(), positioned) << name << " flags " << flags;
            // The last picture read was 29, so 28 lies behind the graph and costs exactly one new
            // positioning.
            ASSERT_EQ(get(28), S_OK);
            EXPECT_EQ(reader.r->PositionCount(), positioned + 1) << name << " flags " << flags;
        }
    }
}

// A YUY2 request: the graph delivers ffmpeg's yuyv422 picture, the reader hands out its RGB24
// conversion.
TEST_F(DShowReader, YuyvRequestComesOutAsRgb24) {
    const std::string path = File("clip.avi");
    ReaderRef reader;
    ASSERT_EQ(reader.r->InitVideoStream(path.c_str(), MEDIASUBTYPE_YUY2, 0), S_OK);
    ASSERT_EQ(reader.r->BeginFrameRead(2, 0, 0), S_OK);
    const auto ffmpegYuyv = [&](int n) {
        const std::string out = s_dir->file("ref.yuyv");
        std::remove(out.c_str());
        // EXPECT is used since a lambda that returns a value cannot contain an ASSERT. The size
        // check on the returned bytes stops the test if ffmpeg wrote nothing.
        EXPECT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path +
                                          " -vf \"select=eq(n\\," + std::to_string(n) +
                                          ")\" -vsync 0 -frames:v 1 -pix_fmt yuyv422 -f rawvideo " + out),
                  0);
        return ReadBytes(out);
    };
    // 200 ms is picture 5 at 40 ms each.
    int64_t position = 200;
    BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(
        reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, DSR_READ_AS_DELIVERED),
        S_OK);
    // A FOURCC subtype carries its code in the first 32 bits of the GUID, which is the value
    // biCompression holds for such a picture.
    EXPECT_EQ(frame->biCompression, MEDIASUBTYPE_YUY2.Data1);
    const Bytes yuyv5 = ffmpegYuyv(5);
    // YUY2 takes 2 bytes a pixel, 153600 in all. The loop below runs over the reference, so a
    // wrong size has to stop the test first. Rows are compared without turning them over, as YUY2
    // is stored top-down.
    ASSERT_EQ(yuyv5.size(), size_t(320 * 240 * 2));
    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    int worst = 0;
    for (size_t i = 0; i < yuyv5.size(); ++i)
        worst = std::max(worst, std::abs(int(bits[i]) - int(yuyv5[i])));
    EXPECT_LE(worst, 1);

    // Picture 6, now without DSR_READ_AS_DELIVERED: the same open stream must hand out the
    // converted picture.
    position = 240;
    ASSERT_EQ(reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, 0), S_OK);
    EXPECT_EQ(frame->biBitCount, 24);
    EXPECT_EQ(frame->biCompression, DWORD(BI_RGB));
    const Bytes yuyv6 = ffmpegYuyv(6);
    ASSERT_EQ(yuyv6.size(), size_t(320 * 240 * 2));
    // A row of 320 * 3 = 960 bytes is already a multiple of 4, so no padding has to be reckoned
    // with.
    Bytes rgb(size_t(320 * 3) * 240);
    ConvertYUY2ToRGB24(yuyv6.data(), 320, 240, rgb.data());
    // Both bottom-up at the same pitch: compare as they are.
    const auto* ours = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    worst = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(rgb[i])));
    // One step of difference in Y, U or V can grow in the conversion to RGB, so the limit is 2
    // here against 1 above.
    EXPECT_LE(worst, 2);
}

// A file cut short: what is there reads, asking past the cut fails or repeats the last picture,
// and nothing waits for pictures that never come.
TEST_F(DShowReader, TruncatedFileEndsCleanly) {
    // The index must stand at the front, which +faststart does. Otherwise cutting off the second
    // half would take the index away and the open itself would fail.
    const std::string whole = s_dir->file("whole.mp4"), cut = s_dir->file("cut.mp4");
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 2 "
                  "-c:v libx264 -preset veryfast -pix_fmt yuv420p -movflags +faststart " +
                  whole),
              0);
    const Bytes bytes = ReadBytes(whole);
    // The temporary stream is closed at the end of this statement, so the half file is complete on
    // disk before the reader opens it.
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 2));
    ReaderRef reader;
    ASSERT_EQ(reader.r->InitVideoStream(cut.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(reader.r->BeginFrameRead(2, 0, 0), S_OK);
    int64_t position = 0;
    BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(
        reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, WOX_READ_SEQUENTIAL),
        S_OK);
    EXPECT_LE(WorstDifference(frame, FfmpegFrame(s_dir->str(), whole, 0)), 1);
    // Asks for all remaining pictures of the uncut clip, well past the cut. Either result is
    // accepted, but S_OK has to come with a picture.
    for (int n = 1; n < 50; ++n) {
        position = int64_t(n) * 40;
        const HRESULT hr = reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0,
                                                   WOX_READ_SEQUENTIAL);
        ASSERT_TRUE(hr == S_OK || hr == E_FAIL) << n;
        EXPECT_TRUE(hr != S_OK || frame != nullptr) << n;
    }
    // 1960 ms is picture 49, the last of the whole clip, this time asked for without the
    // sequential flag.
    position = 1960;
    const HRESULT hr = reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, 0);
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL);
    EXPECT_EQ(reader.r->EndFrameRead(), S_OK);
}

TEST_F(DShowReader, RefusesWhatItCannotRead) {
    const std::string junk = s_dir->file("junk.mp4");
    {
        // The inner block closes the file, so its 5000 patterned bytes are written out before the
        // reader looks at them.
        std::ofstream f(junk, std::ios::binary);
        for (int i = 0; i < 5000; ++i)
            f.put(char(i * 37));
    }
    const std::string empty = s_dir->file("empty.avi");
    std::ofstream(empty).close();
    // One reader goes through all the failed opens and must still open sd.mp4 afterwards, so a
    // failure may leave nothing behind that blocks the next open.
    ReaderRef reader;
    EXPECT_TRUE(FAILED(reader.r->InitVideoStream(junk.c_str(), MEDIASUBTYPE_RGB24, 0)));
    EXPECT_TRUE(FAILED(reader.r->InitVideoStream(empty.c_str(), MEDIASUBTYPE_RGB24, 0)));
    EXPECT_TRUE(FAILED(reader.r->InitVideoStream(s_dir->file("missing.avi").c_str(), MEDIASUBTYPE_RGB24, 0)));
    EXPECT_EQ(reader.r->CheckFile(empty.c_str(), nullptr, nullptr), S_FALSE);
    // The codec kit's extensions are taken at once, without opening the file.
    EXPECT_EQ(reader.r->CheckFile(s_dir->file("missing.M4V").c_str(), nullptr, nullptr), S_OK);
    // The 77 is a marker: neither the call without a stream nor the one with an unsupported unit
    // may write to the variable.
    int64_t time = 77;
    EXPECT_EQ(reader.r->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &time), OLE_E_ADVF);
    ASSERT_EQ(reader.r->InitVideoStream(File("sd.mp4").c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_EQ(reader.r->GetStreamTime(WOX_STREAM_TIME_END, 3, &time), WOX_E_UNSUPPORTED_UNIT);
    EXPECT_EQ(time, 77);
    ASSERT_EQ(reader.r->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &time), S_OK);
    // Two seconds of video, give or take one picture of 40 ms.
    EXPECT_NEAR(double(time), 2000.0, 40.0);
    int64_t position = 0;
    BITMAPINFOHEADER* frame = nullptr;
    // The stream is open but BeginFrameRead has not been called, and a picture request is refused
    // until it has.
    EXPECT_EQ(reader.r->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, nullptr, &frame, 0, 0), OLE_E_ADVF);
}

// A filter that answers the DV decoder's interface and keeps what it is told.
class FakeDvDecoder final : public CBaseFilter, public IIPDVDec {
public:
    // The base gets only the address of m_lock, which is constructed after it.
    FakeDvDecoder() : CBaseFilter("FakeDv", nullptr, &m_lock, GUID_NULL) {}
    // Supplies the IUnknown methods once for both base classes and passes them on to the owner,
    // which leads to the override below.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The cast picks the IIPDVDec part of the object, since a pointer to the filter part would
        // have the wrong method table. GetInterface adds the reference for the caller.
        if (riid == IID_IIPDVDec)
            return GetInterface(static_cast<IIPDVDec*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    STDMETHODIMP get_IPDisplay(int* v) override {
        *v = m_value;
        return S_OK;
    }
    STDMETHODIMP put_IPDisplay(int v) override {
        // The value is kept unchecked, so the test sees exactly what SetDVDecoderResolution passed
        // on.
        m_value = v;
        return S_OK;
    }
    int m_value = 0;

private:
    CCritSec m_lock;
};

TEST(DShowReaderRules, DvDecoderResolution) {
    // The codes 2, 4 and 8 choose a reduced size, and 1, 0 and 3 give full size. All cases use one
    // filter, so the 1 after the 8 must really move the value from DC back to full.
    const struct {
        int32_t code;
        int value;
    } cases[] = {{2, DVRESOLUTION_HALF}, {4, DVRESOLUTION_QUARTER}, {8, DVRESOLUTION_DC},
                 {1, DVRESOLUTION_FULL}, {0, DVRESOLUTION_FULL},    {3, DVRESOLUTION_FULL}};
    auto* dv = new FakeDvDecoder;
    // A CBaseFilter starts with a count of zero; this reference keeps it alive through the calls,
    // and the Release below deletes it.
    dv->AddRef();
    for (const auto& c : cases) {
        ASSERT_EQ(SetDVDecoderResolution(dv, c.code), S_OK);
        EXPECT_EQ(GetDVDecoderResolution(dv), c.value) << c.code;
    }
    dv->Release();
    // A filter without the interface: nothing set, 0 read.
    IBaseFilter* source = nullptr;
    // These tests do not use the fixture, so COM is started and the graph classes are registered
    // here, before CoCreateInstance can find the file source.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&source)),
              S_OK);
    EXPECT_TRUE(FAILED(SetDVDecoderResolution(source, 2)));
    EXPECT_EQ(GetDVDecoderResolution(source), 0);
    source->Release();
    EXPECT_EQ(GetDVDecoderResolution(nullptr), 0);
}

TEST(DShowReaderRules, SnapFrameRate) {
    // A measured rate close to a standard one can replace the rate of the file: 59.8 gives 59.94
    // and 60.005 gives 60. With no standard rate near, the file's stays: 17 beside 25 gives 25,
    // and 59.5 beside 50 gives 50. Measured 23.976 or 24 beside 25 also keeps 25.
    const struct {
        double file, measured, expected;
    } cases[] = {{25, 23.976, 25},     {25, 24.0, 25},    {25, 25.005, 25}, {30, 29.97, 29.97},
                 {25, 59.8, 59.94},    {25, 60.0, 60},    {25, 60.005, 60}, {25, 60.2, 59.94},
                 {25, 12.0, 12},       {29.97, 15.0, 15}, {25, 17.0, 25},   {24, 30.0, 30},
                 {24.0, 24.005, 24.0}, {50, 59.5, 50}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SnapFrameRate(c.file, c.measured), c.expected) << c.file << " " << c.measured;
}

TEST(DShowReaderRules, CodecKitExtensionsAreWholeItems) {
    // Case is ignored, but the extension must match a list item completely: x.mp and x.mts2 do
    // not. A name without a dot is no extension, and a dot in a directory name does not count.
    const struct {
        const char* path;
        bool kit;
    } cases[] = {{"/a/b.mp4", true}, {"x.MPEG-4", true}, {"x.m2ts", true},     {"x.MTS", true},
                 {"x.m4a", true},    {"x.3g2", true},    {"x.mp", false},      {"x.mts2", false},
                 {"x.avi", false},   {"mp4", false},     {"dir.mp4/x", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsCodecFirmMediaFile(c.path), c.kit) << c.path;
    EXPECT_FALSE(IsCodecFirmMediaFile(nullptr));
}

TEST(DShowReaderRules, ModuleDescription) {
    ReaderRef reader;
    ImportModuleInfo info{};
    ASSERT_EQ(reader.r->GetModuleInfo(&info), S_OK);
    // The list is not the one IsCodecFirmMediaFile uses: AVI is in it though that function refuses
    // it, and M4A is missing though that function takes it.
    EXPECT_STREQ(info.imi_IncludeExtensions, "MP4|MPEG4|MPEG-4|M4V|3GP|3G2|AVI|M2TS|MTS");
    EXPECT_STREQ(info.imi_Name, "Internal DirectShow AVI Import");
    EXPECT_EQ(info.imi_KindFlags, uint32_t(IMI_KIND_INCLUDE_LIST));
    EXPECT_EQ(info.imi_ModuleId, WOX_MODULE_ID_INTERNAL_DSHOW_AVI);
    // GetModuleInfo hands both strings over to the caller, who frees them with the COM allocator.
    CoTaskMemFree(info.imi_IncludeExtensions);
    CoTaskMemFree(info.imi_Name);
}

} // namespace
