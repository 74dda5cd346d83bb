// The import modules "woxmpeg2.dll" and "woxavireader.dll" loaded from RegModule of the component
// folder, on files made by ffmpeg: stream times, frame counts and random frames against ffprobe
// and ffmpeg's own decode; their sound; their status blob and colour formats; and modules that
// cannot serve.
#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportModules.h"

#include "../../movanto/Formate/import/AviFixtures.h"
#include "TestSupport.h"

#include <dshow.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace avifixtures;

namespace {

// Owns one COM reference and releases it at the end of the scope, also when an ASSERT leaves the
// test early. The pointer is public so that Ask and ReadVob can fill it. Writing to it releases
// nothing, so only an empty Ref may be filled.
template <typename I> struct Ref {
    I* p = nullptr;
    Ref() = default;
    // Takes over the caller's reference without AddRef, which fits pointers that come straight
    // from a factory.
    explicit Ref(I* q) : p(q) {}
    ~Ref() {
        if (p)
            p->Release();
    }
    // A copy would release the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    I* operator->() const { return p; }
};

// Drops the HRESULT: a refused interface shows as a null pointer in the Ref, which callers check.
// Returning the Ref allows the request and the check in one expression. The source pointer is used
// unchecked, so tests assert on the module first.
template <typename I> Ref<I>* Ask(IUnknown* from, REFIID iid, Ref<I>* into) {
    from->QueryInterface(iid, reinterpret_cast<void**>(&into->p));
    return into;
}

// Largest difference of a bottom-up 24-bit frame from ffmpeg's top-down packed rows.
int MaxDifference(const BITMAPINFOHEADER* frame, const Bytes& reference) {
    const int w = frame->biWidth, h = frame->biHeight;
    // 256 is more than two bytes can differ (255), so a reference of the wrong size can pass
    // neither for a match nor for a small difference.
    if (reference.size() != size_t(3 * w * h))
        return 256;
    const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + frame->biSize;
    // Rows are padded to a multiple of 4 bytes: a width of 66 has 198 picture bytes and a stride
    // of 200, while 64 gives 192 and no padding. The reference has no padding, so its rows are 3 *
    // w apart.
    const int stride = (3 * w + 3) & ~3;
    int worst = 0;
    // Row y of the reference is compared with row h - 1 - y of the frame, which undoes the
    // bottom-up order. Padding bytes are not looked at.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst,
                             std::abs(int(bits[(h - 1 - y) * stride + x]) - int(reference[size_t(y * 3 * w + x)])));
    return worst;
}

std::map<std::string, std::string> ProbeTimes(const std::string& path) {
    return Probe(path);
}

// A missing key or ffprobe's "N/A" becomes NAN, where std::stod would throw on the text.
// Comparisons with NAN are false, so an expectation on an absent value fails instead of passing by
// chance.
double Seconds(const std::map<std::string, std::string>& p, const char* key) {
    auto it = p.find(key);
    return it == p.end() || it->second == "N/A" ? NAN : std::stod(it->second);
}

// The modules are looked for in the build tree's component folder.
struct ComponentFolder : ::testing::Environment {
    void SetUp() override { setenv("MOVANTO_COMPONENT_DIR", COMPONENT_DIR_OF_MODULES, 1); }
};
// The struct and this constant stand in an unnamed namespace, so they do not clash with those of
// the same name in the AVI reader tests.
const ::testing::Environment* const kComponentFolder = ::testing::AddGlobalTestEnvironment(new ComponentFolder);

// Closed groups of at most 12 pictures with two B-frames between references, and a scene threshold
// high enough that cuts add no key frames. Pictures are therefore stored in another order than
// they are shown, and a read by time may have to start decoding at an earlier key frame.
const char kMpegCodec[] = "-g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -q:v 2";

// The MPEG module reading a VOB file of the test picture at a size, through its stream and its
// colour formats.
struct VobReading {
    Ref<IWOXVideoImportPlugIn> module;
    Ref<IWOXVideoStream> stream;
    Ref<IWOXColorFormatSupport> colour;
};

// Leaves the stream open as RGB24 and ready for frame reads. It returns void because the ASSERT
// macros need that, and a failed ASSERT leaves only this function: callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well. The clip stays in the folder as "p.vob", a name the
// colour format test uses again.
void ReadVob(const testsupport::ScopedTempDir& dir, const std::string& size, VobReading& r) {
    const std::string vob = dir.file("p.vob");
    ASSERT_TRUE(MakeAvi(vob, "testsrc=size=" + size + ":rate=25:duration=1", std::string(kMpegCodec) + " -f vob"));
    r.module.p = CreateWoxMpeg2Reader();
    ASSERT_NE(r.module.p, nullptr);
    Ask(r.module.p, IID_IWOXVideoStream, &r.stream);
    ASSERT_NE(r.stream.p, nullptr);
    ASSERT_NE(Ask(r.module.p, IID_IWOXColorFormatSupport, &r.colour)->p, nullptr);
    ASSERT_EQ(r.stream->InitVideoStream(vob.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(r.stream->BeginFrameRead(2, 0, 0), S_OK);
}

} // namespace

TEST(ImportModules, MpegStreamsEqualFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    // File, codec and container, whether ffprobe tells start and duration of the stream.
    struct Case {
        const char* file;
        const char* format;
        bool timed;
    };
    // The same MPEG video in a program stream, a transport stream, a bare elementary stream
    // without container times, and MPEG-1. All four have to give the same timeline.
    const Case cases[] = {
        {"p.vob", "-c:v mpeg2video -f vob", true},
        {"t.ts", "-c:v mpeg2video -f mpegts", true},
        {"e.m2v", "-c:v mpeg2video -f mpeg2video", false},
        {"o.mpg", "-c:v mpeg1video -f mpeg", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = dir.file(k.file);
        ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=2", std::string(kMpegCodec) + " " + k.format));
        const auto probe = ProbeTimes(path);
        Ref<IWOXVideoImportPlugIn> plugIn(CreateWoxMpeg2Reader());
        ASSERT_NE(plugIn.p, nullptr);
        Ref<IWOXVideoStream> s;
        ASSERT_NE(Ask(plugIn.p, IID_IWOXVideoStream, &s)->p, nullptr);
        uint32_t importType = 0;
        EXPECT_EQ(s->CheckFile(path.c_str(), nullptr, &importType), S_OK);
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        // Starts at -1, a value the checks below do not accept, so an output that was never
        // written is noticed.
        int64_t start = -1, end = -1;
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start), S_OK);
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_END, 2, &end), S_OK);
        const int64_t frames = std::stoll(probe.at("nb_read_frames"));
        // At 25 frames a second each picture lasts 40 ms, so the 2 s clip of 50 frames must span
        // 2000 ms. The end is the moment after the last picture, not that picture's start.
        EXPECT_EQ(end - start, frames * 40);
        // Time zero is the first picture's presentation time, wherever the file's clock starts.
        EXPECT_EQ(start, 0);
        if (k.timed) {
            // The container's own clock starts above zero, so the start of 0 checked before is the
            // module's shift and not simply the file's value.
            EXPECT_GT(Seconds(probe, "start_time"), 0.0);
            EXPECT_NEAR(double(end), Seconds(probe, "duration") * 1000, 40);
        }
        VideoStreamInfo info = {};
        // The caller fills in the size before the call. The same request with 600 is refused at
        // the end of the loop.
        info.vsi_Size = 608;
        ASSERT_EQ(s->GetStreamInfo(&info), S_OK);
        EXPECT_EQ(info.vsi_Source.right, 64);
        EXPECT_EQ(info.vsi_Source.bottom, 48);
        EXPECT_DOUBLE_EQ(info.vsi_FrameRate, Rational(probe.at("r_frame_rate")));

        // Frames out of order, across groups of pictures, and the last one.
        ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
        // Pictures 12 and 11 lie on either side of a group boundary and are read in falling order.
        // The last one follows, and then a long jump back to 5.
        for (const int64_t n : {int64_t{17}, int64_t{3}, int64_t{29}, int64_t{0}, int64_t{12}, int64_t{11}, frames - 1, int64_t{5}}) {
            SCOPED_TRACE(n);
            // Asks for the middle of the picture's 40 ms: picture 17 covers 680 to 719 and is
            // asked for at 700. The time lies on no picture's start, so the module has to find the
            // picture being shown.
            int64_t at = start + n * 40 + 20, duration = 0;
            BITMAPINFOHEADER* bmp = nullptr;
            ASSERT_EQ(s->GetVideoFrame(2, &at, &duration, &bmp, 0, 0), S_OK);
            EXPECT_EQ(duration, 40);
            // No tolerance: the decoded picture has to equal ffmpeg's in each byte.
            EXPECT_EQ(MaxDifference(bmp, FfmpegFrame(dir, path, n)), 0);
        }
        // The number of the picture shown at a time: the frame shown then, the same through its
        // 40 ms; no picture is handed out for it.
        for (const int64_t n : {int64_t{0}, int64_t{11}, int64_t{12}, frames - 1})
            for (const int64_t into : {0, 20, 39}) {
                // The call replaces the time with the number: 11 * 40 + 39 = 479 must still give
                // 11, and 480 gives 12.
                int64_t at = start + n * 40 + into;
                BITMAPINFOHEADER* none = nullptr;
                ASSERT_EQ(s->GetVideoFrame(2, &at, nullptr, &none, 0, WOX_READ_PICTURE_NUMBER), S_OK);
                EXPECT_EQ(at, n) << into;
                EXPECT_EQ(none, nullptr);
            }
        // Reading to the end gives ffprobe's frame count.
        int64_t read = 0;
        for (int64_t at = start;; at += 40) {
            // The time is passed by address and can be written to, as the picture number query
            // shows, so the loop hands over a copy and keeps its own step of 40.
            int64_t where = at;
            BITMAPINFOHEADER* bmp = nullptr;
            if (s->GetVideoFrame(2, &where, nullptr, &bmp, 0, WOX_READ_SEQUENTIAL) != S_OK)
                break;
            ++read;
        }
        // The loop ends at the first read that fails, so too few pictures and too many both show
        // up in this count.
        EXPECT_EQ(read, frames);
        // Outside the stream and in other units nothing is read.
        int64_t before = start - 1, after = end;
        BITMAPINFOHEADER* bmp = nullptr;
        EXPECT_EQ(s->GetVideoFrame(2, &before, nullptr, &bmp, 0, 0), E_FAIL);
        EXPECT_EQ(s->GetVideoFrame(2, &after, nullptr, &bmp, 0, 0), E_FAIL);
        // A unit that is not supported must leave the output as it was, which the odd value 77
        // makes visible.
        int64_t untouched = 77;
        EXPECT_EQ(s->GetStreamTime(WOX_STREAM_TIME_START, 1, &untouched), WOX_E_UNSUPPORTED_UNIT);
        EXPECT_EQ(untouched, 77);
        info.vsi_Size = 600;
        EXPECT_EQ(s->GetStreamInfo(&info), E_INVALIDARG);
    }
}

TEST(ImportModules, AviModuleReadsAviOnlyAndItsFramesEqualFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string avi = dir.file("v.avi"), ts = dir.file("t.ts");
    // A width of 66 gives rows of 198 bytes that need two bytes of padding, so a mistake in the
    // row length shows in the comparison with ffmpeg.
    ASSERT_TRUE(MakeAvi(avi, "testsrc=size=66x48:rate=30000/1001:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    ASSERT_TRUE(MakeAvi(ts, "testsrc=size=64x48:rate=25:duration=1", std::string(kMpegCodec) + " -f mpegts"));
    Ref<IWOXVideoImportPlugIn> aviModule(CreateWoxAviModuleReader()), mpegModule(CreateWoxMpeg2Reader());
    ASSERT_NE(aviModule.p, nullptr);
    ASSERT_NE(mpegModule.p, nullptr);
    Ref<IWOXVideoStream> a, m;
    Ask(aviModule.p, IID_IWOXVideoStream, &a);
    Ask(mpegModule.p, IID_IWOXVideoStream, &m);
    // Each module takes its own containers only; what is no media fails.
    const std::string junk = dir.file("junk.ts");
    // 0x47 is the sync byte of a transport stream, so the file has the right extension and a sync
    // byte wherever one is looked for, but no stream.
    WriteBytes(junk, Bytes(5000, 0x47));
    // Three answers are told apart here: S_OK for a file the module reads, S_FALSE for good media
    // that belongs to the other module, and E_FAIL for what is missing or no media at all.
    EXPECT_EQ(a->CheckFile(avi.c_str(), nullptr, nullptr), S_OK);
    EXPECT_EQ(a->CheckFile(ts.c_str(), nullptr, nullptr), S_FALSE);
    EXPECT_EQ(m->CheckFile(avi.c_str(), nullptr, nullptr), S_FALSE);
    // A raw DV stream under an ".avi" name (as `ffmpeg -target pal-dv` writes one) is the AVI
    // module's too: the DV export copies its stored frames through the module's file interface.
    const std::string dv = dir.file("raw.avi");
    ASSERT_TRUE(MakeAvi(dv, "testsrc=size=720x576:rate=25:duration=0.2", "-c:v dvvideo -pix_fmt yuv420p -f dv"));
    EXPECT_EQ(a->CheckFile(dv.c_str(), nullptr, nullptr), S_OK);
    EXPECT_EQ(m->CheckFile(dv.c_str(), nullptr, nullptr), S_FALSE);
    EXPECT_EQ(m->CheckFile(junk.c_str(), nullptr, nullptr), E_FAIL);
    EXPECT_EQ(m->CheckFile(dir.file("missing.ts").c_str(), nullptr, nullptr), E_FAIL);
    // Opening knows no middle answer: the AVI that CheckFile turned down with S_FALSE is a plain
    // E_FAIL here.
    EXPECT_EQ(m->InitVideoStream(avi.c_str(), MEDIASUBTYPE_RGB24, 0), E_FAIL);
    EXPECT_EQ(m->InitVideoStream(junk.c_str(), MEDIASUBTYPE_RGB24, 0), E_FAIL);

    ASSERT_EQ(a->InitVideoStream(avi.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(a->BeginFrameRead(2, 0, 0), S_OK);
    // 29.97 fps: frame n starts at n x 1001 / 30 ms.
    for (const int n : {0, 1, 7, 29}) {
        // Rounded up, because cutting would land in the picture before: frame 7 starts at 233.57
        // ms, so 234 lies inside it while 233 still belongs to frame 6. The duration of 33.37 ms
        // is reported as 33.
        int64_t at = int64_t(std::ceil(n * 1001.0 / 30.0)), duration = 0;
        BITMAPINFOHEADER* bmp = nullptr;
        ASSERT_EQ(a->GetVideoFrame(2, &at, &duration, &bmp, 0, 0), S_OK) << n;
        EXPECT_EQ(duration, 33);
        EXPECT_EQ(MaxDifference(bmp, FfmpegFrame(dir, avi, n)), 0) << n;
    }
    ImportModuleInfo info = {};
    ASSERT_EQ(aviModule->GetModuleInfo(&info), S_OK);
    EXPECT_EQ(info.imi_ModuleId, CLSID_WOXAviReader);
    EXPECT_STREQ(info.imi_IncludeExtensions, "AVI");
    // The strings in the info are handed to the caller, who has to free both with CoTaskMemFree.
    CoTaskMemFree(info.imi_IncludeExtensions);
    CoTaskMemFree(info.imi_Name);
}

TEST(ImportModules, StatusBlobIsTheFrameIndex) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string ts = dir.file("t.ts");
    ASSERT_TRUE(MakeAvi(ts, "testsrc=size=64x48:rate=25:duration=1", std::string(kMpegCodec) + " -f mpegts"));
    Ref<IWOXVideoImportPlugIn> module(CreateWoxMpeg2Reader());
    ASSERT_NE(module.p, nullptr);
    Ref<IWOXVideoStream> s;
    Ref<IWOXStatus> status;
    Ask(module.p, IID_IWOXVideoStream, &s);
    ASSERT_NE(Ask(module.p, IID_IWOXStatus, &status)->p, nullptr);
    int64_t size = 0;
    // Before a stream is opened there is no index to give, and even the question for its size is
    // refused.
    EXPECT_EQ(status->GetStatus(nullptr, &size, 0), OLE_E_ADVF);
    ASSERT_EQ(s->InitVideoStream(ts.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    // A null buffer asks for the size alone; the second call, with a buffer of that size, fetches
    // the data.
    ASSERT_EQ(status->GetStatus(nullptr, &size, 0), S_OK);
    // A header of 16 bytes, then 9 bytes for each of the 25 frames: an 8-byte time and a key frame
    // flag. That makes 241.
    ASSERT_EQ(size, 16 + 25 * 9);
    Bytes blob(static_cast<size_t>(size), 0);
    // A separate variable, so that the refused call cannot change the size used for the real one.
    int64_t small = 10;
    EXPECT_EQ(status->GetStatus(blob.data(), &small, 0), E_INVALIDARG);
    ASSERT_EQ(status->GetStatus(blob.data(), &size, 0), S_OK);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "WXIX");
    // Key frames where ffprobe's decode says, times 40 ms apart.
    std::string keys;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 " + ts,
                                      &keys),
              0);
    // Keeps just the flags and drops line ends and separators, so that character n belongs to
    // frame n.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](char c) { return c != '0' && c != '1'; }), keys.end());
    // Has to hold before the loop below uses keys[n] for 25 frames.
    ASSERT_EQ(keys.size(), 25u);
    // With a single key frame the flags would hardly be tested, so the clip must contain a second
    // group.
    EXPECT_GT(std::count(keys.begin(), keys.end(), '1'), 1);
    int64_t start = 0;
    s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start);
    for (size_t n = 0; n < 25; ++n) {
        uint64_t t = 0;
        // Puts the time together from its lowest byte up, whatever the byte order of the machine.
        // The entry of frame 3 starts at 16 + 27 = 43 and its flag is at 51.
        for (int k = 0; k < 8; ++k)
            t |= uint64_t(blob[16 + n * 9 + size_t(k)]) << (8 * k);
        EXPECT_EQ(int64_t(t), start + int64_t(n) * 40) << n;
        EXPECT_EQ(int(blob[16 + n * 9 + 8]), keys[n] - '0') << n;
    }
    // Giving back the module's own index for the open file is accepted unchanged.
    EXPECT_EQ(status->SetStatus(blob.data(), size, 0), S_OK);
    Bytes changed = blob;
    // Flips the key flag of frame 3. The blob is still well formed but no longer describes this
    // file, and that is S_FALSE, not an error.
    changed[16 + 9 * 3 + 8] ^= 1;
    EXPECT_EQ(status->SetStatus(changed.data(), size, 0), S_FALSE);
    // One byte short, or a spoiled first letter of the tag, makes it no index at all:
    // E_INVALIDARG.
    EXPECT_EQ(status->SetStatus(blob.data(), size - 1, 0), E_INVALIDARG);
    changed[0] = 'X';
    EXPECT_EQ(status->SetStatus(changed.data(), size, 0), E_INVALIDARG);
}

TEST(ImportModules, ColourFormatsAtAPitchEqualFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    VobReading r;
    ASSERT_NO_FATAL_FAILURE(ReadVob(dir, "64x48", r));
    // Borrowed pointers: r holds the references and must outlive their use.
    IWOXVideoStream* const s = r.stream.p;
    IWOXColorFormatSupport* const colour = r.colour.p;
    const std::string vob = dir.file("p.vob");
    EXPECT_EQ(colour->SetColorFormat(MEDIASUBTYPE_UYVY, 0, 1), E_INVALIDARG);
    EXPECT_EQ(colour->SetColorFormat(MEDIASUBTYPE_YUY2, 32, 9), E_INVALIDARG); // narrower than the picture
    int64_t start = 0;
    s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start);
    // Subtype, pitch in pixels, ffmpeg's pixel format, bytes per pixel of the first plane.
    struct Case {
        const GUID* subtype;
        uint32_t pitch;
        const char* pixFmt;
        int bytes;
        DWORD compression;
    };
    // Both pitches are wider than the 64-pixel picture, so each row ends in padding: YUY2 rows are
    // 80 * 2 = 160 bytes apart and YV12 luma rows 96. The reference rows are packed, 128 and 64
    // bytes.
    const Case cases[] = {{&MEDIASUBTYPE_YUY2, 80, "yuyv422", 2, 0x32595559u},
                          {&MEDIASUBTYPE_YV12, 96, "yuv420p", 1, 0x32315659u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pixFmt);
        // Changes the format of a stream that is already open and reading; the next frame read
        // must follow it without a new start.
        ASSERT_EQ(colour->SetColorFormat(*k.subtype, k.pitch, 9), S_OK);
        // The first millisecond of frame 7, the one that ffmpeg's select filter picks by number
        // for the reference.
        int64_t at = start + 7 * 40;
        BITMAPINFOHEADER* bmp = nullptr;
        ASSERT_EQ(s->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0), S_OK);
        EXPECT_EQ(bmp->biCompression, k.compression);
        // The header's width is the pitch in pixels and not the picture's width, so whoever uses
        // the frame must know the 64 from elsewhere.
        EXPECT_EQ(bmp->biWidth, LONG(k.pitch));
        const std::string out = dir.file("ref.yuv");
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + vob +
                                          " -vf \"select=eq(n\\,7)\" -vsync 0 -frames:v 1 -pix_fmt " + k.pixFmt +
                                          " -f rawvideo " + out),
                  0);
        const Bytes ref = ReadBytes(out);
        const BYTE* bits = reinterpret_cast<const BYTE*>(bmp) + bmp->biSize;
        // The first plane, row by row (top-down in both).
        int worst = 0;
        // Only the first plane is compared, which for YUY2 is the whole picture. The chroma planes
        // of YV12 could not be compared at the same offsets, since yuv420p stores the two in the
        // opposite order.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * k.bytes; ++x)
                worst = std::max(worst, std::abs(int(bits[y * int(k.pitch) * k.bytes + x]) -
                                                 int(ref[size_t(y * 64 * k.bytes + x)])));
        EXPECT_EQ(worst, 0);
    }
}

// The frame buffer is kept from frame to frame: a picture in another colour format or at another
// pitch leaves nothing of the one before in the rows' padding, which stays zero.
TEST(ImportModules, PaddingOfEveryFormatIsZeroAfterAnotherFormat) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    VobReading r;
    // At 66 pixels even the smallest RGB24 rows have padding (198 bytes of 200), so each format in
    // the table has some to check.
    ASSERT_NO_FATAL_FAILURE(ReadVob(dir, "66x48", r));
    IWOXVideoStream* const s = r.stream.p;
    IWOXColorFormatSupport* const colour = r.colour.p;
    int64_t start = 0;
    s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start);
    // A plane's rows: where they start, their picture bytes and their pitch (all in bytes).
    struct Plane {
        size_t at;
        int rowBytes, rows, pitch;
    };
    struct Case {
        const GUID* subtype;
        uint32_t pitch; // pixels (0: the smallest)
        std::vector<Plane> planes;
    };
    // The YV12 case at a pitch of 96: luma takes 96 * 48 = 4608 bytes, and each chroma plane has
    // 24 rows of 48 bytes, 33 of them picture. The planes start at 0, 4608 and 5760 and end at
    // 6912. The row lengths change from case to case, so what is padding now held picture bytes
    // before.
    const Case cases[] = {
        {&MEDIASUBTYPE_YV12, 96, {{0, 66, 48, 96}, {96 * 48, 33, 24, 48}, {96 * 48 + 48 * 24, 33, 24, 48}}},
        {&MEDIASUBTYPE_YUY2, 80, {{0, 132, 48, 160}}},
        {&MEDIASUBTYPE_RGB24, 0, {{0, 198, 48, 200}}},
        {&MEDIASUBTYPE_YUY2, 70, {{0, 132, 48, 140}}},
    };
    int frame = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pitch);
        // The last argument goes with the pitch: 9 when a pitch is named, 1 when 0 leaves it to
        // the module.
        ASSERT_EQ(colour->SetColorFormat(*k.subtype, k.pitch, k.pitch ? 9 : 1), S_OK);
        // Moves on by one frame for each case, 3 to 6, so the buffer gets a new picture as well as
        // a new layout.
        int64_t at = start + 40 * frame++;
        BITMAPINFOHEADER* bmp = nullptr;
        ASSERT_EQ(s->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0), S_OK);
        const BYTE* bits = reinterpret_cast<const BYTE*>(bmp) + bmp->biSize;
        size_t nonZero = 0, end = 0;
        for (const Plane& p : k.planes)
            for (int y = 0; y < p.rows; ++y) {
                const size_t row = p.at + size_t(y) * size_t(p.pitch);
                // Looks only at the bytes between the end of the picture and the next row, for
                // RGB24 just two in each row.
                for (int x = p.rowBytes; x < p.pitch; ++x)
                    nonZero += bits[row + size_t(x)] != 0;
                end = row + size_t(p.pitch);
            }
        // After the last plane, end is one past its last row. Equal to the image size, it shows
        // that the table accounts for the whole buffer and no bytes after the planes go unchecked.
        EXPECT_EQ(end, size_t(bmp->biSizeImage));
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(bmp->biClrUsed, 0u);
        EXPECT_EQ(bmp->biXPelsPerMeter, 0);
    }
}

TEST(ImportModules, ModulesThatCannotServeGiveNothing) {
    // The three paths fail in different ways, and the answer must tell them apart: the module's
    // own refusal of the class comes through as it is, while no class object and no file at all
    // are both E_FAIL.
    struct Case {
        const char* path;
        HRESULT answer;
    };
    const Case cases[] = {
        {IMPORT_PROBE_NO_CLASS_OBJECT, E_FAIL},
        {IMPORT_PROBE_REFUSES, CLASS_E_CLASSNOTAVAILABLE},
        {"/nonexistent/woxmpeg2.dll", E_FAIL},
    };
    for (const Case& k : cases) {
        // Not null to begin with, so the check after the call proves that a failure clears the
        // output.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateInstanceFromModuleDll(k.path, CLSID_WOXMpeg2Reader, IID_IWOXVideoImportPlugIn, &object,
                                              MODULE_DLL_FULL_PATH, nullptr),
                  k.answer)
            << k.path;
        EXPECT_EQ(object, nullptr);
    }
    // A module whose object is no video reader: made, but it answers no reader interface.
    void* object = nullptr;
    ASSERT_EQ(CreateInstanceFromModuleDll(IMPORT_PROBE_NO_READER, CLSID_WOXMpeg2Reader, IID_IWOXVideoImportPlugIn,
                                          &object, MODULE_DLL_FULL_PATH, nullptr),
              S_OK);
    // Takes over the reference made above and releases it at the end of the test. It keeps its own
    // copy of the pointer, so object can be used again below.
    Ref<IUnknown> plugIn(static_cast<IUnknown*>(object));
    Ref<IWOXVideoStream> s;
    EXPECT_EQ(Ask(plugIn.p, IID_IWOXVideoStream, &s)->p, nullptr);
    // The real modules refuse other classes.
    object = reinterpret_cast<void*>(1);
    // A bare file name and flags of 0 this time, in place of a full path, so the module is looked
    // for in the component folder.
    EXPECT_EQ(CreateInstanceFromModuleDll("woxmpeg2.dll", CLSID_WOXAviReader, IID_IWOXVideoImportPlugIn, &object, 0,
                                          nullptr),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
}

TEST(ImportModules, DamagedStreamsFailCleanly) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string good = dir.file("g.ts");
    ASSERT_TRUE(MakeAvi(good, "testsrc=size=64x48:rate=25:duration=2", std::string(kMpegCodec) + " -f mpegts"));
    const Bytes bytes = ReadBytes(good);
    // Cut in half, spoiled in the middle, only the first packets: each opens or is refused, and
    // every frame asked for is delivered or refused.
    Bytes half(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
    Bytes spoiled = bytes;
    // Spoils the stretch from one third to one half of the file with a changing pattern. Good data
    // remains on both sides, so the reader meets the damage after a sound start and has pictures
    // to find behind it.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i)
        spoiled[i] = uint8_t(i * 7);
    // A transport stream packet has 188 bytes, so these are three whole packets.
    Bytes head(bytes.begin(), bytes.begin() + 188 * 3);
    for (const Bytes* damaged : {&half, &spoiled, &head}) {
        const std::string path = dir.file("d.ts");
        WriteBytes(path, *damaged);
        Ref<IWOXVideoImportPlugIn> module(CreateWoxMpeg2Reader());
        ASSERT_NE(module.p, nullptr);
        Ref<IWOXVideoStream> s;
        Ask(module.p, IID_IWOXVideoStream, &s);
        // A refusal is a good answer here. Once a stream has opened, though, starting a read and
        // asking for its times must succeed.
        if (s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK)
            continue;
        ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
        int64_t start = 0, end = 0;
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start), S_OK);
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_END, 2, &end), S_OK);
        EXPECT_LE(start, end);
        // Runs backwards from the end, which is already outside the stream, to 40 ms before the
        // start. Each read is then a jump back, not a continuation of the one before.
        for (int64_t at = end; at >= start - 40; at -= 40) {
            int64_t where = at;
            BITMAPINFOHEADER* bmp = nullptr;
            const HRESULT hr = s->GetVideoFrame(2, &where, nullptr, &bmp, 0, 0);
            EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
            // The pointer is set to null before each read, so this ties the two together: a
            // picture exactly when the answer is S_OK, and none left behind by a refusal.
            EXPECT_EQ(hr == S_OK, bmp != nullptr);
        }
    }
}

TEST(ImportModules, MpegSoundIsDescribedAndReadAsFfmpegDecodesIt) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("s.vob");
    // Noise, so that a shift of even one sample shows in the comparison, where a steady tone could
    // hide it. The fixed seed makes the sound the same in each run.
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=3", "-c:v mpeg2video -c:a mp2 -b:a 224k -ac 2 -f vob",
                        "-f lavfi -i anoisesrc=color=pink:amplitude=0.4:seed=5:sample_rate=48000:duration=3"));
    const std::string raw = dir.file("s.raw");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -map 0:a:0 -f s16le " + raw), 0);
    Bytes bytes = ReadBytes(raw);
    // Interleaved stereo: two values for each sample position. Positions are therefore doubled
    // wherever this vector is indexed, and its size is halved to count samples.
    std::vector<int16_t> ref(bytes.size() / 2);
    std::memcpy(ref.data(), bytes.data(), ref.size() * 2);
    // Sample 0 of the module's sound stands at the first picture's time, as the pictures do: the
    // sound that starts before it is left out (lead < 0), sound that starts after it is preceded
    // by silence.
    std::string starts;
    testsupport::RunCommand("ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 " + path, &starts);
    double videoStart = NAN, audioStart = NAN;
    std::istringstream lines(starts);
    // Each line is a stream type and its start time. Whatever is not "video" counts as the sound,
    // which is enough as the file has just these two streams.
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        (line.substr(0, comma) == "video" ? videoStart : audioStart) = std::stod(line.substr(comma + 1));
    }
    // A start time that was not found is still NAN, and rounding that to a sample count would have
    // no meaning.
    ASSERT_FALSE(std::isnan(videoStart) || std::isnan(audioStart)) << starts;
    // The distance in samples at 48000 Hz. Sound that starts 10 ms early gives -480, and the next
    // step then drops 480 samples, or 960 values, from the reference.
    const int64_t lead = std::llround((audioStart - videoStart) * 48000);
    ASSERT_LT(lead, 0) << "the case wants sound that starts before the pictures";
    ref.erase(ref.begin(), ref.begin() + (-lead) * 2);

    Ref<IWOXVideoImportPlugIn> plugIn(CreateWoxMpeg2Reader());
    ASSERT_NE(plugIn.p, nullptr);
    Ref<IWOXBasicAudioReader> a;
    ASSERT_NE(Ask(plugIn.p, IID_IWOXBasicAudioReader, &a)->p, nullptr);
    WOXAudioReaderInfo info = {};
    // Filled in before the first call, as with the stream info of the video interface.
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    EXPECT_EQ(a->GetAudioInfo(&info, 0), E_FAIL); // nothing open
    EXPECT_EQ(a->GetAudioInfo(nullptr, 0), E_POINTER);
    ASSERT_EQ(a->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(a->BeginAudioRead(0, 0), S_OK);
    ASSERT_EQ(a->GetAudioInfo(&info, 2), S_OK);
    EXPECT_EQ(info.ari_Kind, uint32_t(ARI_KIND_IMPORT_MODULE));
    EXPECT_TRUE(info.ari_ValidMask & ARI_VALID_EXACT_LENGTH);
    // The length is counted after the early sound was dropped, so it also proves that the module
    // leaves out the same number of samples.
    EXPECT_EQ(info.ari_Length, int64_t(ref.size() / 2));
    EXPECT_EQ(info.ari_Format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(info.ari_Format.nChannels, 2);
    EXPECT_EQ(info.ari_Format.nSamplesPerSec, 48000u);
    EXPECT_EQ(info.ari_Format.wBitsPerSample, 16);
    EXPECT_EQ(info.ari_Format.nBlockAlign, 4);
    EXPECT_STREQ(info.ari_Description, "48000 Hz, Stereo");

    // A second into the sound, then its last samples: as ffmpeg decodes them.
    std::vector<int16_t> got(2 * 4800);
    for (const int64_t at : {int64_t{48000}, int64_t(ref.size() / 2) - 4800}) {
        // The position counts samples but the size counts bytes: 9600 values of two bytes are
        // 19200. The second position is chosen so that the read ends exactly with the last sample.
        ASSERT_EQ(a->GetAudioBuffer(at, got.data(), int32_t(got.size() * 2), 0), S_OK) << at;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(ref[size_t(at) * 2 + i])));
        // A difference of one step in 16 bits is allowed, where the pictures have to be equal. A
        // shift in time would give far larger differences in noise.
        EXPECT_LE(worst, 1) << at;
    }
    EXPECT_EQ(a->CloseAudio(), S_OK);
}
