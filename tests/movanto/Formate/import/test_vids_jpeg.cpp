/*
 * Checks the WOXV reader CJpegVideoStream on small files that MakeWoxv builds in memory, keeping
 * the JPEG streams, sound samples and chunk positions as the expected answers. A test writes the
 * bytes out, damaged first where it wants that, opens them with InitVideoStream and then
 * BeginFrameRead, and compares the frames with a separate decode of the same JPEG streams. Sound
 * takes its own path: SetHostInfo, BeginAudioRead, then GetAudioBuffer. The capture test lets the
 * reader share the file information of a recording through a global object, which has to be taken
 * back before that object goes out of scope.
 */
#include "Formate/import/vids_jpeg.h"
#include "Formate/import/VideoSound.h"

#include "TestSupport.h"
#include "WoxvWriter.h"
#include "../../model/TraceLogCapture.h"
#include "core/TimingLog.h"

#include <dshow.h>
#include "ProgressRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Owns one reference to the stream and undoes the opening steps in reverse order at the end of the
// scope. The destructor makes the same calls when an open has failed or EndFrameRead was already
// called, so the stream has to accept both.
struct Reader {
    Reader() {
        stream = new CJpegVideoStream;
        stream->AddRef();
    }
    ~Reader() {
        stream->EndFrameRead();
        stream->CloseVideoStream();
        stream->Release();
    }
    // BeginFrameRead is called only after a successful InitVideoStream, and the first failure is
    // the one returned. Tests that need something to happen between the two steps call them
    // directly.
    HRESULT Open(const std::string& path, uint32_t flags = 0) {
        HRESULT hr = stream->InitVideoStream(path.c_str(), GUID_NULL, flags);
        if (SUCCEEDED(hr))
            hr = stream->BeginFrameRead(0, 0, 0);
        return hr;
    }
    // The time is a copy, so a position the stream writes back does not reach the caller. Failure
    // gives null, and the code itself goes to hr when that is wanted.
    BITMAPINFOHEADER* Frame(int64_t ms, HRESULT* hr = nullptr) {
        BITMAPINFOHEADER* frame = nullptr;
        const HRESULT r = stream->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0);
        if (hr)
            *hr = r;
        return SUCCEEDED(r) ? frame : nullptr;
    }
    CJpegVideoStream* stream;
};

// Our own codec's decode of a stream the writer put in the file.
std::vector<uint8_t> DecodedRgb(const std::vector<uint8_t>& jpeg) {
    MemJpegContext* c = nullptr;
    CreateMemJpegContext(&c);
    BITMAPINFOHEADER* out = nullptr;
    std::vector<uint8_t> pixels;
    // A stream that cannot be decoded leaves the vector empty, which does not equal the pixels of
    // a real frame, so the comparison fails instead of passing by accident.
    if (CopyJpegBuffToDib(c, jpeg.data(), int32_t(jpeg.size()), &out, 0, 0, 0))
        pixels.assign(reinterpret_cast<uint8_t*>(out) + 40,
                      reinterpret_cast<uint8_t*>(out) + 40 + out->biSizeImage);
    DestroyMemJpegContext(&c);
    return pixels;
}

// Copies the picture behind the 40-byte header, using the size the header states, so the result
// does not depend on the reader's buffer afterwards.
std::vector<uint8_t> Pixels(const BITMAPINFOHEADER* frame) {
    const auto* p = reinterpret_cast<const uint8_t*>(frame) + 40;
    return std::vector<uint8_t>(p, p + frame->biSizeImage);
}

class JpegReaderTest : public ::testing::Test {
protected:
    // Builds, damages, writes and only then hands out the layout. The layout therefore shows the
    // damaged bytes, while positions and streams stay those of the intact file unless the damage
    // function changes them.
    std::string Write(const WoxvSpec& spec, WoxvLayout* layout = nullptr,
                      void (*damage)(WoxvLayout*) = nullptr) {
        WoxvLayout file = MakeWoxv(spec);
        if (damage)
            damage(&file);
        const std::string path = dir.file("r" + std::to_string(count++) + ".woxv");
        // A function that returns a value cannot use ASSERT, so a failed write is recorded here
        // and the test goes on to fail at the open.
        EXPECT_TRUE(WriteWoxv(path, file.bytes));
        // The move comes last because it empties file, whose bytes WriteWoxv still needs.
        if (layout)
            *layout = std::move(file);
        return path;
    }
    testsupport::ScopedTempDir dir;
    // Gives each file of a test a name of its own, r0.woxv, r1.woxv and so on.
    int count = 0;
};

// The field frame is the index of the stream expected for the time ms, and scramble goes into the
// file's specification unchanged.
struct FrameCase {
    const char* name;
    uint32_t scramble;
    int64_t ms;
    int frame;
};

class JpegReaderFrameTest : public JpegReaderTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(JpegReaderFrameTest, GivesThePictureAtTheTime) {
    WoxvSpec spec;
    spec.frames = 4;
    spec.scramble = GetParam().scramble;
    WoxvLayout file;
    Reader r;
    ASSERT_EQ(r.Open(Write(spec, &file)), S_OK);
    for (int twice = 0; twice < 2; ++twice) { // the held frame stays descrambled
        BITMAPINFOHEADER* frame = r.Frame(GetParam().ms);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->biWidth, 64);
        EXPECT_EQ(frame->biBitCount, 24);
        // The expected picture comes from the stream kept in the layout, so the scrambled case has
        // to give the same picture as a plain file would.
        EXPECT_EQ(Pixels(frame), DecodedRgb(file.streams[size_t(GetParam().frame)]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReaderFrameTest,
                         ::testing::Values(FrameCase{"Start", 0, 0, 0}, FrameCase{"InsideSecond", 0, 79, 1},
                                           FrameCase{"ExactlyAtEnd", 0, 160, 3},
                                           FrameCase{"Scrambled", 0xC3A5965Au, 120, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the timing channel on, a frame read writes its steps as START and FINISH pairs; with the
// log off nothing is measured.
TEST_F(JpegReaderTest, TimedStepsGoToTheTimingChannel) {
    WoxvSpec spec;
    spec.frames = 2;
    // The capture has to exist before the reader does its work, since the lines are looked for in
    // what it collected; it is also what makes the channel enabled here.
    modeltest::TraceLogCapture log;
    ASSERT_TRUE(timinglog::IsEnabled());
    timinglog::ResetAverages();
    Reader r;
    ASSERT_EQ(r.Open(Write(spec)), S_OK);
    ASSERT_NE(r.Frame(40), nullptr);
    // The time asked for, 40, is part of the line of the outer call, and the two leading spaces
    // mark steps inside it. Only the presence of the lines is checked, not their order.
    for (const char* line : {"WOXVR get video frame        40 START", "  WOXVR read frame START",
                             "  WOXVR decompress frame FINISH", "WOXVR get video frame        40 FINISH"})
        EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
    // Level 0 switches the global logger off, and the timing channel must follow it.
    GetGlobalLogger()->SetLevel(0);
    EXPECT_FALSE(timinglog::IsEnabled());
}

TEST_F(JpegReaderTest, DescribesTheStream) {
    WoxvSpec spec;
    spec.frames = 5;
    // Bottom field first has to come back as field order 2.
    spec.fields = WOXV_FLAG_FIELDS_BFF;
    Reader r;
    ASSERT_EQ(r.Open(Write(spec)), S_OK);
    VideoStreamInfo info = {};
    // The size is checked by the reader: 608 is accepted here, and the same record with 600 is
    // refused further down.
    info.vsi_Size = 608;
    ASSERT_EQ(r.stream->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.vsi_FormatCode, 1024u);
    EXPECT_EQ(info.vsi_ValidMask, 0x61Fu);
    EXPECT_EQ(info.vsi_Source.right, 64);
    EXPECT_EQ(info.vsi_FieldOrder, 2u);
    EXPECT_DOUBLE_EQ(info.vsi_FrameRate, 25.0);
    EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, 64.0 / 48.0);
    int64_t end = 0;
    ASSERT_EQ(r.stream->GetStreamTime(2, 2, &end), S_OK);
    // Five frames of 40 ms end at 200 ms.
    EXPECT_EQ(end, 200);
    // The second argument is the unit, and 1 is one this reader does not offer.
    EXPECT_EQ(r.stream->GetStreamTime(2, 1, &end), static_cast<HRESULT>(0x80040003L));
    info.vsi_Size = 600;
    EXPECT_EQ(r.stream->GetStreamInfo(&info), E_INVALIDARG);
    ImportModuleInfo module = {};
    ASSERT_EQ(r.stream->GetModuleInfo(&module), S_OK);
    EXPECT_STREQ(module.imi_Name, "Internal WOXV Import");
    EXPECT_STREQ(module.imi_IncludeExtensions, "WOXV");
    // The two strings belong to the caller after GetModuleInfo and are freed with the COM
    // allocator.
    CoTaskMemFree(module.imi_Name);
    CoTaskMemFree(module.imi_IncludeExtensions);
    EXPECT_EQ(r.stream->QueryState(0, 0, 0, 0), E_NOTIMPL);
}

// Loading the table takes a fresh file object over the handle already open, not over the name:
// the file renamed away after the headers were read still gives its frames.
TEST_F(JpegReaderTest, LoadsTheTableThroughTheOpenHandle) {
    WoxvSpec spec;
    spec.frames = 3;
    WoxvLayout file;
    const std::string path = Write(spec, &file);
    Reader r;
    // The two opening steps are called one by one because the renaming has to fall between them.
    // An open handle stays valid when the name changes.
    ASSERT_EQ(r.stream->InitVideoStream(path.c_str(), GUID_NULL, 0), S_OK);
    ASSERT_EQ(std::rename(path.c_str(), dir.file("moved.woxv").c_str()), 0);
    ASSERT_EQ(r.stream->BeginFrameRead(0, 0, 0), S_OK);
    // 80 ms is frame 2, the last of three.
    BITMAPINFOHEADER* frame = r.Frame(80);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Pixels(frame), DecodedRgb(file.streams[2]));
}

// A file left without its table is rebuilt on the program's progress object the host record
// names, under the rebuild's title; the object asks nothing, so the file is not written.
TEST_F(JpegReaderTest, RebuildShowsOnTheHostsProgressObject) {
    for (const bool withDisplay : {true, false}) {
        SCOPED_TRACE(withDisplay ? "display" : "no display");
        WoxvSpec spec;
        spec.frames = 3;
        // An unfinished file has no frame table, so the reader must find the frames by itself
        // before it can give one.
        spec.finished = false;
        WoxvLayout file;
        const std::string path = Write(spec, &file);
        Reader r;
        ASSERT_EQ(r.stream->InitVideoStream(path.c_str(), GUID_NULL, 0), S_OK);
        ProgressRecorder display;
        WOXHostInfo host = {};
        host.hi_Kind = WOX_HOST_INFO_KIND;
        // The second round passes a host record without an interface; the rebuild must then work
        // silently and give the same frames.
        host.hi_UserInterface = withDisplay ? &display : nullptr;
        // The host record comes before BeginFrameRead because the rebuild needs it to find the
        // progress object.
        ASSERT_EQ(r.stream->SetHostInfo(&host), S_OK);
        ASSERT_EQ(r.stream->BeginFrameRead(0, 0, 0), S_OK);
        EXPECT_EQ(display.opened, withDisplay ? 1 : 0);
        // Each opening is matched by a closing; without a display both counts stay 0.
        EXPECT_EQ(display.closed, display.opened);
        if (withDisplay) {
            EXPECT_EQ(display.title, "Création d'une table de frames");
            ASSERT_FALSE(display.steps.empty());
            // Progress may stand still but not go back, and it ends at 1000 or below.
            EXPECT_TRUE(std::is_sorted(display.steps.begin(), display.steps.end()));
            EXPECT_LE(display.steps.back(), 1000);
        }
        BITMAPINFOHEADER* frame = r.Frame(80);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Pixels(frame), DecodedRgb(file.streams[2]));
        // Ends the reading before the file is compared, so that a write-back at this point would
        // show up too. The destructor of Reader calls it a second time.
        r.stream->EndFrameRead();
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, file.bytes) << "nothing written back";
    }
}

// A field file: half-height fields by time, and the full frame woven from both.
TEST_F(JpegReaderTest, FieldsByTimeAndWovenFrames) {
    WoxvSpec spec;
    spec.frames = 2;
    spec.fields = WOXV_FLAG_FIELDS_TFF;
    WoxvLayout file;
    const std::string path = Write(spec, &file);
    {
        // The inner scope closes this reader before the same file is opened again for whole
        // frames.
        Reader r;
        ASSERT_EQ(r.Open(path, VS_OPEN_HALF_HEIGHT_FIELD), S_OK);
        // Each 40 ms frame holds two fields of 20 ms: 19 ms still gives stream 0, 20 ms gives 1,
        // 40 ms is the first field of frame 1 and gives 2, and 60 ms gives 3.
        const int64_t cases[][2] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {60, 3}};
        for (const auto& c : cases) {
            BITMAPINFOHEADER* field = r.Frame(c[0]);
            ASSERT_NE(field, nullptr) << c[0];
            EXPECT_EQ(field->biHeight, 24);
            EXPECT_EQ(Pixels(field), DecodedRgb(file.streams[size_t(c[1])])) << c[0];
        }
    }
    Reader r;
    ASSERT_EQ(r.Open(path), S_OK);
    BITMAPINFOHEADER* frame = r.Frame(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->biHeight, 48);
    // With the top field first, stream 0 of a frame holds the even lines counted from the top and
    // stream 1 the odd ones.
    const std::vector<uint8_t> top = DecodedRgb(file.streams[0]), bottom = DecodedRgb(file.streams[1]);
    const std::vector<uint8_t> woven = Pixels(frame);
    // 64 * 3 = 192 is a multiple of 4, so rows follow each other without padding.
    const size_t stride = 64 * 3;
    for (int line = 0; line < 48; ++line) {
        const std::vector<uint8_t>& field = line % 2 ? bottom : top;
        const size_t fieldRow = 23 - line / 2, frameRow = 47 - line;
        EXPECT_EQ(0, std::memcmp(&woven[frameRow * stride], &field[fieldRow * stride], stride)) << line;
    }
}

TEST_F(JpegReaderTest, YuvOutputEqualsFfmpegWithinOne) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    WoxvSpec spec;
    spec.frames = 2;
    WoxvLayout file;
    Reader r;
    ASSERT_EQ(r.Open(Write(spec, &file)), S_OK);
    const std::string jpg = dir.file("f.jpg"), raw = dir.file("f.yuv");
    // Here the writer only puts bytes on disk: the file is a bare JPEG for ffmpeg, the stream of
    // frame 1, which the reader gives at 40 ms.
    WriteWoxv(jpg, file.streams[1]);
    struct Format {
        GUID subtype;
        const char* pixfmt;
        WORD bits;
    };
    // The yuvj formats are full range like JPEG itself, so ffmpeg does not squeeze the values into
    // the narrower video range.
    for (const Format& f :
         {Format{MEDIASUBTYPE_YV12, "yuvj420p", 12}, Format{MEDIASUBTYPE_YUY2, "yuvj422p", 16}}) {
        // The format changes on the open stream and the same time is asked again, so a frame held
        // in the former format must not be handed out.
        ASSERT_EQ(r.stream->SetColorFormat(f.subtype, 0, 1), S_OK);
        BITMAPINFOHEADER* frame = r.Frame(40);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->biBitCount, f.bits);
        // With the neighbor flag ffmpeg takes existing chroma samples when it has to change their
        // number, without blending; blended values could differ by more than one.
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + jpg +
                                          "' -sws_flags neighbor -f rawvideo -pix_fmt " + f.pixfmt + " '" +
                                          raw + "'"),
                  0);
        std::ifstream in(raw, std::ios::binary);
        const std::vector<uint8_t> theirs((std::istreambuf_iterator<char>(in)), {});
        const uint8_t* ours = reinterpret_cast<uint8_t*>(frame) + 40;
        const int W = 64, H = 48;
        int worst = 0;
        if (f.bits == 12) {
            ASSERT_EQ(theirs.size(), size_t(W * H * 3 / 2));
            // YV12 stores V before U, and ffmpeg's planar output has U first. For 64x48, our V
            // starts at 3072 and U at 3840, while theirs has U at 3072 and V at 3840.
            const uint8_t* v = ours + W * H;
            const uint8_t* u = v + W * H / 4;
            for (int i = 0; i < W * H; ++i)
                worst = std::max(worst, std::abs(ours[i] - theirs[size_t(i)]));
            for (int i = 0; i < W * H / 4; ++i) {
                worst = std::max(worst, std::abs(u[i] - theirs[size_t(W * H + i)]));
                worst = std::max(worst, std::abs(v[i] - theirs[size_t(W * H * 5 / 4 + i)]));
            }
        } else {
            ASSERT_EQ(theirs.size(), size_t(W * H * 2));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W / 2; ++x) {
                    // Four bytes hold two pixels as Y0 U Y1 V. They are compared with ffmpeg's
                    // separate planes: Y from 0, U from 3072 and V from 4608, with 32 chroma
                    // samples a row.
                    const uint8_t* q = ours + y * W * 2 + x * 4;
                    worst = std::max(worst, std::abs(q[0] - theirs[size_t(y * W + 2 * x)]));
                    worst = std::max(worst, std::abs(q[2] - theirs[size_t(y * W + 2 * x + 1)]));
                    worst = std::max(worst, std::abs(q[1] - theirs[size_t(W * H + y * W / 2 + x)]));
                    worst = std::max(worst, std::abs(q[3] - theirs[size_t(W * H * 3 / 2 + y * W / 2 + x)]));
                }
        }
        EXPECT_LE(worst, 1) << f.pixfmt;
    }
    // The format last set was YUY2, yet the one reported is YV12.
    EXPECT_EQ(r.stream->GetColorFormat(), MEMJPEG_YV12);
}

TEST_F(JpegReaderTest, AudioPadsWithZerosBeyondTheMaterial) {
    WoxvSpec spec;
    spec.frames = 2;
    spec.audioPerFrame = 200;
    WoxvLayout file;
    Reader r;
    ASSERT_EQ(r.Open(Write(spec, &file)), S_OK);
    WOXHostInfo host = {};
    host.hi_Kind = WOX_HOST_INFO_KIND;
    // The host record is handed over before BeginAudioRead, as in the other sound tests that call
    // the reader directly.
    ASSERT_EQ(r.stream->SetHostInfo(&host), S_OK);
    ASSERT_EQ(r.stream->BeginAudioRead(0, 0), S_OK);
    WOXAudioReaderInfo info = {};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    ASSERT_EQ(r.stream->GetAudioInfo(&info, 0), S_OK);
    // Two blocks of 200 make 400 samples a channel. Positions and lengths count such samples,
    // while buffer sizes are in bytes, at 4 bytes for a stereo sample.
    EXPECT_EQ(info.ari_Length, 400);
    EXPECT_EQ(info.ari_Kind, 6u);
    EXPECT_EQ(info.ari_Format.nSamplesPerSec, 44100u);
    // The fill value is neither sound nor silence, so a part the reader left untouched would be
    // noticed.
    std::vector<int16_t> buffer(1000 * 2, 0x5555);
    // The buffer asks for 1000 samples where 400 exist: the first 800 values are sound, the other
    // 1200 must be zero, and S_FALSE says that the read was not all material.
    EXPECT_EQ(r.stream->GetAudioBuffer(0, buffer.data(), int32_t(buffer.size() * 2), 0), S_FALSE);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 800), file.samples);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 800, buffer.end()), std::vector<int16_t>(1200, 0));
    // From inside the first block across into the second.
    std::vector<int16_t> part(100 * 2);
    // Samples 150 to 249 cross the block border at 200. As two values make one stereo sample, they
    // are the values 300 to 499 of the layout.
    EXPECT_EQ(r.stream->GetAudioBuffer(150, part.data(), int32_t(part.size() * 2), 0), S_OK);
    EXPECT_EQ(part, std::vector<int16_t>(file.samples.begin() + 300, file.samples.begin() + 500));
    // 400 is the first position behind the end. Starting there is an error, unlike a read that
    // begins inside the material and runs over its end.
    EXPECT_EQ(r.stream->GetAudioBuffer(400, part.data(), 4, 0), E_INVALIDARG);
}

// Samples missing between two audio frames (a recording that lost a block) read as silence, whether
// a read crosses the gap or starts inside it; the frames' own samples stay where they are.
TEST_F(JpegReaderTest, AGapBetweenAudioFramesReadsAsSilence) {
    // One gap is much shorter than a block of 200 samples and one much longer, so the silence is
    // also tested across several block lengths.
    for (const int32_t gap : {8, 2000}) {
        WoxvSpec spec;
        spec.frames = 2;
        spec.audioPerFrame = 200;
        spec.audioGap = gap;
        WoxvLayout file;
        Reader r;
        ASSERT_EQ(r.Open(Write(spec, &file)), S_OK);
        WOXHostInfo host = {};
        host.hi_Kind = WOX_HOST_INFO_KIND;
        ASSERT_EQ(r.stream->SetHostInfo(&host), S_OK);
        ASSERT_EQ(r.stream->BeginAudioRead(0, 0), S_OK);
        // The layout keeps only the recorded samples, without the gap, so the second block starts
        // at value 400 for either gap.
        const std::vector<int16_t> first(file.samples.begin(), file.samples.begin() + 400);
        const std::vector<int16_t> second(file.samples.begin() + 400, file.samples.end());
        const auto silence = [](size_t n) { return std::vector<int16_t>(n * 2, 0); };
        const auto join = [](std::vector<int16_t> a, const std::vector<int16_t>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };

        // For a gap of 8 the read covers 408 samples: 200 of sound, 8 of silence and 200 of sound.
        // Material missing in the middle gives S_FALSE just as a read past the end does.
        std::vector<int16_t> all(size_t(400 + gap) * 2, 0x5555);
        EXPECT_EQ(r.stream->GetAudioBuffer(0, all.data(), int32_t(all.size() * 2), 0), S_FALSE) << gap;
        EXPECT_EQ(all, join(join(first, silence(size_t(gap))), second)) << gap;

        // The silence left when starting in the middle of the gap. With 8 the read starts at
        // sample 204 and has 4 silent samples before the second block; with 2000 it starts at 1200
        // and has 1000.
        const size_t before = size_t(gap - gap / 2);
        std::vector<int16_t> inside((before + 100) * 2, 0x5555);
        EXPECT_EQ(r.stream->GetAudioBuffer(200 + gap / 2, inside.data(), int32_t(inside.size() * 2), 0), S_FALSE)
            << gap;
        EXPECT_EQ(inside, join(silence(before), std::vector<int16_t>(second.begin(), second.begin() + 200)))
            << gap;
    }
}

// Damaged frames fail that frame alone.
struct DamageCase {
    // A null damage function leaves the file intact, for the case that only asks for a time beyond
    // the end.
    const char* name;
    WoxvSpec spec;
    void (*damage)(WoxvLayout*);
    int64_t ms;
    HRESULT expected;
};

void ChunkShorterThanEntry(WoxvLayout* f) {
    // The chunk's own size is a 64-bit number 8 bytes into its header. It is moved with memcpy
    // because the position in the byte vector need not be aligned.
    uint64_t size;
    std::memcpy(&size, &f->bytes[size_t(f->video[1].position) + 8], 8);
    // Ten bytes less than the table entry states: the reader is expected to go by the smaller size
    // and still deliver the frame.
    size -= 10;
    std::memcpy(&f->bytes[size_t(f->video[1].position) + 8], &size, 8);
}
void ChunkLongerThanEntry(WoxvLayout* f) {
    uint64_t size;
    std::memcpy(&size, &f->bytes[size_t(f->video[1].position) + 8], 8);
    // Ten bytes more than the table entry states, which must make the frame fail.
    size += 10;
    std::memcpy(&f->bytes[size_t(f->video[1].position) + 8], &size, 8);
}
void NoFieldB(WoxvLayout* f) {
    // The "FLDB" id of frame 1 is gone.
    const size_t data = size_t(f->video[1].position) + 16;
    // Field A follows the 16-byte chunk header as a 4-byte id, a 4-byte length and its data. A
    // length of 1000 would put the id of the second field at data + 1008.
    uint32_t lengthA;
    std::memcpy(&lengthA, &f->bytes[data + 4], 4);
    std::memcpy(&f->bytes[data + 8 + lengthA], "XXXX", 4);
}
void EntryPastTheFile(WoxvLayout* f) {
    // The table list's entry of frame 1 states a size of almost 4 GB.
    const size_t vfte = f->bytes.size() - 20 * (f->video.size() - 1);
    // Reckons back from the end of the file, so the video table has to be the last thing in it.
    // With three frames the entries of frames 1 and 2 are the last 40 bytes, and the size of frame
    // 1 lies 16 bytes into its entry.
    const uint32_t huge = 0xFFFFFF00u;
    std::memcpy(&f->bytes[vfte + 8 + 8], &huge, 4);
}
void CorruptJpeg(WoxvLayout* f) {
    // Keeps the 16-byte chunk header and the first two bytes of the JPEG, then overwrites 300
    // bytes. Sizes and table still agree, so the damage only comes out in decoding.
    for (size_t i = 0; i < 300; ++i)
        f->bytes[size_t(f->video[1].position) + 16 + 2 + i] = uint8_t(i * 13);
}

// Lets the case list below give a specification in one expression; whatever is not set here keeps
// its default.
WoxvSpec Frames(int n, uint32_t fields = 0) {
    WoxvSpec s;
    s.frames = n;
    s.fields = fields;
    return s;
}

class JpegReaderDamageTest : public JpegReaderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(JpegReaderDamageTest, OnlyTheDamagedFrameFails) {
    Reader r;
    // The open must succeed in spite of the damage, as it concerns frame 1 only.
    ASSERT_EQ(r.Open(Write(GetParam().spec, nullptr, GetParam().damage)), S_OK);
    HRESULT hr = S_OK;
    // The picture is ignored on purpose; the result code is what the case states.
    r.Frame(GetParam().ms, &hr);
    EXPECT_EQ(hr, GetParam().expected);
    EXPECT_NE(r.Frame(0), nullptr); // the first frame still reads
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegReaderDamageTest,
    ::testing::Values(DamageCase{"ShorterChunkIsUsed", Frames(3), ChunkShorterThanEntry, 40, S_OK},
                      DamageCase{"LongerChunkFails", Frames(3), ChunkLongerThanEntry, 40, E_FAIL},
                      DamageCase{"MissingFieldB", Frames(3, WOXV_FLAG_FIELDS_TFF), NoFieldB, 40, E_FAIL},
                      DamageCase{"EntryPastTheFile", Frames(3), EntryPastTheFile, 40, E_FAIL},
                      DamageCase{"CorruptJpeg", Frames(3), CorruptJpeg, 40, E_FAIL},
                      DamageCase{"BeyondTheEnd", Frames(3), nullptr, 1000, E_FAIL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegReaderTest, AudioWithoutTheFlagIsIgnoredAndVersionOneTakesTheOldSize) {
    WoxvSpec spec;
    spec.frames = 2;
    spec.audioPerFrame = 10;
    spec.version = 1;
    WoxvLayout file;
    // The flag word stands at byte 104 in the first header chunk and, 128 bytes on, at 232 in the
    // second. Both are changed so that the two copies agree.
    const std::string path = Write(spec, &file, [](WoxvLayout* f) {
        // The flag word of both header chunks loses WOXV_FLAG_AVI.
        for (size_t at : {size_t(24 + 16 + 64), size_t(24 + 128 + 16 + 64)})
            f->bytes[at] &= uint8_t(~WOXV_FLAG_AVI);
    });
    Reader r;
    ASSERT_EQ(r.Open(path), S_OK);
    // The sound blocks are still in the file, but without the flag the reader counts none.
    EXPECT_EQ(r.stream->NumAudioFrames(), 0);
    // For version 1 the reader must take the largest frame size from the older field of the
    // header.
    EXPECT_EQ(uint32_t(r.stream->Header()->jpgvh_ulMaxVideoFrameSize),
              uint32_t(file.header.jpgvh_ulMaxVideoFrameSizeV1));
    EXPECT_NE(r.Frame(0), nullptr);
    EXPECT_EQ(r.stream->CheckAudioFile(nullptr), S_FALSE);
}

TEST_F(JpegReaderTest, BadFilesGiveClearErrors) {
    const std::string none = dir.file("missing.woxv");
    Reader r;
    // Both start at 1 so that a cleared output can be told from one left alone.
    uint32_t a = 1, b = 1;
    EXPECT_EQ(r.stream->CheckFile(none.c_str(), &a, &b), E_FAIL);
    EXPECT_EQ(a, 0u);
    WoxvSpec spec;
    const std::string path = Write(spec, nullptr, [](WoxvLayout* f) { f->bytes.resize(60); }); // short header
    EXPECT_EQ(r.stream->InitVideoStream(path.c_str(), GUID_NULL, 0), E_FAIL);
    BITMAPINFOHEADER* frame = nullptr;
    int64_t ms = 0;
    // After a failed open there is no stream, so asking for a frame gives OLE_E_ADVF instead of a
    // picture.
    EXPECT_EQ(r.stream->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0), OLE_E_ADVF);
    // The lambda is called on the spot, which keeps its specification apart from the one above.
    const std::string unfinished = [&] {
        WoxvSpec s;
        s.finished = false;
        return Write(s);
    }();
    // An unfinished file opens through the recovery scan.
    Reader u;
    ASSERT_EQ(u.Open(unfinished), S_OK);
    // The default specification has four frames, and 120 ms is the last of them.
    EXPECT_EQ(u.stream->NumVideoFrames(), 4);
    EXPECT_NE(u.Frame(120), nullptr);
}

} // namespace

namespace {

// The capture dialog's recording object as the reader sees it: it hands out the file information
// of the file it is writing.
class FakeCapture : public IWOXStatus {
public:
    // The pointer is borrowed without a reference of its own, so the test must keep the file
    // information alive longer than this object.
    explicit FakeCapture(CWOXVFileInfo* info) : m_info(info) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWOXStatus)) {
            *object = static_cast<IWOXStatus*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Only counts: the object lives on the stack of the test, so reaching zero must not delete it.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override {
        // The last argument chooses what is asked for, and only the file information is answered.
        // The buffer must have room for one pointer.
        if (reserved != WOXV_STATUS_FILE_INFO || !buffer || !size || *size < int64_t(sizeof(void*)))
            return E_INVALIDARG;
        // The reference added here belongs to whoever asked. The test later counts the references
        // to see that the reader released it.
        m_info->AddRef();
        std::memcpy(buffer, &m_info, sizeof(void*));
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return E_NOTIMPL; }
    ULONG m_refs = 1;

private:
    CWOXVFileInfo* m_info;
};

// The reader is given a plain function as its source, which can carry no object, so the object
// comes through this global.
FakeCapture* g_capture = nullptr;

IUnknown* CurrentCapture() {
    if (!g_capture)
        return nullptr;
    // The caller receives a reference of its own, as is usual for a returned COM pointer; null
    // means that nothing is being recorded.
    g_capture->AddRef();
    return g_capture;
}

TEST(JpegReaderCapture, ReadsTheFileWhileItIsRecorded) {
    testsupport::ScopedTempDir dir;
    WoxvSpec spec;
    spec.frames = 3;
    spec.finished = false;
    WoxvLayout file = MakeWoxv(spec);
    const std::string path = dir.file("rec.woxv");
    // Two frames are on disk; the third is appended while the reader reads.
    const size_t third = size_t(file.video[2].position);
    // The file is cut exactly before the chunk of the third frame, as a recording would look after
    // two frames.
    ASSERT_TRUE(WriteWoxv(path, std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + third)));
    CWOXVFileInfo* info = nullptr;
    ASSERT_EQ(CWOXVFileInfo::OpenFile(&info, path.c_str(),
                                      WOXV_MODE_READWRITE | WOXV_MODE_CAPTURE | WOXV_MODE_EMPTY_TABLE,
                                      INVALID_HANDLE_VALUE),
              S_OK);
    // The information was opened with an empty table, so the two frames on disk are entered by
    // hand, as a recorder would do while writing.
    info->table->video.assign(file.video.begin(), file.video.begin() + 2);
    FakeCapture capture(info);
    g_capture = &capture;
    SetCurrentCaptureObjectSource(CurrentCapture);
    {
        // The reader lives in a block of its own: it must be gone before the source is reset and
        // the references are counted.
        Reader r;
        ASSERT_EQ(r.Open(path), S_OK);
        VideoStreamInfo streamInfo = {};
        streamInfo.vsi_Size = 608;
        ASSERT_EQ(r.stream->GetStreamInfo(&streamInfo), S_OK);
        EXPECT_EQ(streamInfo.vsi_Flags, 0x2000u);
        EXPECT_EQ(r.stream->NumVideoFrames(), 2);
        EXPECT_NE(r.Frame(40), nullptr);
        // At the end time of the two frames: the last of them.
        BITMAPINFOHEADER* last = r.Frame(80);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(Pixels(last), DecodedRgb(file.streams[1]));
        // 80 ms is still answered with the last frame, but 120 ms lies beyond the end time and
        // gives nothing.
        EXPECT_EQ(r.Frame(120), nullptr);
        {
            // The file handle and the table are shared with the reader, so both change under the
            // lock. The guard ends with the block, before the reader is asked again.
            std::lock_guard<std::recursive_mutex> guard(*info->lock);
            ASSERT_EQ(R64Seek(info->file, int64_t(third), FILE_BEGIN), int64_t(third));
            DWORD put = 0;
            ASSERT_TRUE(WriteFile(info->file, file.bytes.data() + third, DWORD(file.bytes.size() - third),
                                  &put, nullptr));
            // The seek and the write above moved the file pointer behind the back of the
            // information object. A position that no file has keeps a remembered one from being
            // taken for the current place.
            info->position = ~0ull;
            // The entry is added after the bytes are written, so the table does not name a frame
            // whose data is not there yet.
            info->table->video.push_back(file.video[2]);
        }
        // The same 80 ms that gave the second frame before now gives the third, which shows that
        // the reader follows the growing table.
        BITMAPINFOHEADER* frame = r.Frame(80);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Pixels(frame), DecodedRgb(file.streams[2]));
    }
    // Both ways to the capture object are cut before it goes out of scope; a later reader would
    // otherwise reach a dead stack object.
    SetCurrentCaptureObjectSource(nullptr);
    g_capture = nullptr;
    EXPECT_EQ(info->refs.load(), 1); // the reader gave its reference back
    info->Release();
}

// The reported audio length is the 64-bit total, also from 0x78000000 samples on.
TEST(JpegReaderAudio, ReportsLengthsBeyondTwoGigaSamples) {
    testsupport::ScopedTempDir dir;
    WoxvSpec spec;
    spec.frames = 2;
    spec.audioPerFrame = 4;
    WoxvLayout file = MakeWoxv(spec);
    // The second block starts 0x80000000 samples in: its header and its table entry say so.
    const int64_t start = 0x80000000ll;
    // Only the numbers are changed; the file stays small. The start position lies 20 bytes into
    // the sound chunk.
    std::memcpy(&file.bytes[size_t(file.audio[1].position) + 20], &start, 8);
    // The last 24 bytes of the file are the table entry of the second sound block, with the start
    // position 12 bytes into it. Chunk and entry must state the same start.
    const size_t afte = file.bytes.size() - 24;
    std::memcpy(&file.bytes[afte + 12], &start, 8);
    const std::string path = dir.file("long.woxv");
    ASSERT_TRUE(WriteWoxv(path, file.bytes));
    Reader r;
    ASSERT_EQ(r.Open(path), S_OK);
    WOXAudioReaderInfo audio = {};
    audio.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    ASSERT_EQ(r.stream->GetAudioInfo(&audio, 0), S_OK);
    // The total is 2147483648 + 4 = 2147483652, just above the largest 32-bit signed value,
    // 2147483647, so a narrower sum on the way would show.
    EXPECT_EQ(audio.ari_Length, start + 4);
}

} // namespace

// A take's sound written into a WAVE file by the import's sound writer, which tells the reader it
// reads for the program: sox reads back every sample of the file's audio frames.
TEST_F(JpegReaderTest, TheImportWritesTheSoundOfAFileIntoAWave) {
    if (testsupport::RunCommand("command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "sox is needed";
    WoxvSpec spec;
    spec.frames = 3;
    spec.audioPerFrame = 300;
    WoxvLayout file;
    const std::string path = Write(spec, &file);
    // A bare reader is used instead of the Reader helper: the sound writer gets the path and opens
    // the file through it by itself.
    CJpegVideoStream* reader = new CJpegVideoStream;
    reader->AddRef();
    const std::string wave = dir.file("sound.wav");
    ASSERT_TRUE(WriteReaderSoundWave(reader, path.c_str(), wave.c_str(), 0));
    // Released before sox runs, so the reader takes no part in the check of the finished WAVE
    // file.
    reader->Release();
    const std::string raw = dir.file("sound.raw");
    // The raw output has no header, so its bytes are the 16-bit samples and nothing else.
    ASSERT_EQ(0, testsupport::RunCommand("sox '" + wave + "' -t raw -e signed -b 16 '" + raw + "'"));
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three blocks of 300 stereo samples are 1800 values or 3600 bytes. The size is asserted first
    // because the memcpy below fills a vector sized from the layout.
    ASSERT_EQ(bytes.size(), file.samples.size() * sizeof(int16_t));
    std::vector<int16_t> samples(file.samples.size());
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    EXPECT_EQ(samples, file.samples);
}
