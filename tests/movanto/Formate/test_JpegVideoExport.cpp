// The JPEG-frame video writer fed directly: files walked from outside (a struct walker, jpeginfo,
// djpeg), read back through the shared file info, with dropped frames, fields, YUY2, splitting,
// pausing and a reader playing the file while it grows.
#include "ExportFixture.h"

#include "Formate/JpegVideoExport.h"
#include "Formate/import/vids_jpeg.h"
#include "win32/userinject.h"

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <thread>

using namespace exporttest;

namespace {

// The default size keeps the arithmetic simple: a row of 64 pixels is 192 bytes and needs no
// padding, and a field of 24 rows is exactly half the picture.
constexpr int32_t kW = 64, kH = 48;

// A bottom-up RGB24 picture: a gradient that differs per frame; its top-down RGB copy for the
// walker's PSNR goes to `reference` when given.
std::vector<uint8_t> Picture(int frame, int32_t w = kW, int32_t h = kH, std::vector<uint8_t>* reference = nullptr) {
    // DIB rows are padded to a multiple of four bytes: 5 pixels are 15 bytes and take 16, while 64
    // pixels are 192 and stay 192.
    const int32_t stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> v(40 + size_t(stride) * h, 0);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
    bih->biSize = 40;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = 24;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A positive biHeight means the bottom row is stored first, so picture row y lies at
            // row h - 1 - y of the buffer. With 48 rows, row 0 starts at 40 + 192 * 47 = 9064.
            uint8_t* p = &v[40 + size_t(stride) * (h - 1 - y) + size_t(x) * 3];
            // The three values are stored in the order blue, green, red, and each wraps at 256.
            // Red, for example, is 254 in frame 18 and 5 in frame 19. The wrap is harmless, as the
            // reference takes the stored bytes and not the formula.
            p[0] = uint8_t(x * 3 + frame * 5);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t(128 + frame * 7);
            if (reference)
                reference->insert(reference->end(), {p[2], p[1], p[0]});
        }
    return v;
}

// Views the buffer as a DIB whose pixels follow the header. The pointer belongs to the vector,
// which must stay alive and must not be resized while it is used.
BITMAPINFOHEADER* Bih(std::vector<uint8_t>& v) {
    return reinterpret_cast<BITMAPINFOHEADER*>(v.data());
}

class JpegVideoExportTest : public ExportTest {
protected:
    // A writer with the given content and field order at 25 fps, 48 kHz stereo.
    CJpegVideoExport* Writer(int32_t content = 0, int32_t fieldOrder = 0, int32_t w = kW, int32_t h = kH) {
        // The new object already holds the caller's reference: the tests end with one Release and
        // call no AddRef on it.
        auto* x = new CJpegVideoExport();
        JpegExportSettings s;
        InitJpegExportSettings(&s);
        s.jes_Width = w;
        s.jes_Height = h;
        s.jes_FrameRate = 25.0;
        s.jes_Content = content;
        s.jes_FieldOrder = fieldOrder;
        // PCM with two channels of 16 bits gives blocks of 4 bytes, and 48000 of them a second
        // make 192000 bytes.
        WAVEFORMATEX f{1, 2, 48000, 192000, 4, 16, 0};
        SetJpegSettingsWaveFormat(&s, f);
        // An EXPECT is needed here, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a pointer.
        EXPECT_EQ(x->SetStatus(&s, sizeof s, 0), S_OK);
        return x;
    }
    // One frame's worth (1920 stereo sample frames at 25 fps) of a ramp from `start` on.
    static std::vector<short> Audio(int64_t start) {
        // 48000 / 25 = 1920 sample frames, each of two shorts, so a buffer has 3840 values. Each
        // value depends on its absolute place in the stream, so consecutive buffers join without a
        // seam and a lost, repeated or shifted one shows up in a comparison. The modulus keeps the
        // values from -15000 to 15010, inside the range of a short.
        std::vector<short> v(1920 * 2);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = short((start * 2 + int64_t(i)) % 30011 - 15000);
        return v;
    }
    // Runs the walker script and returns its output with the error text mixed in. The exit status
    // is not looked at: callers test that the text begins with OK. The text in `more` goes to the
    // shell as it is, so callers put the quotes around their paths.
    std::string Walk(const std::string& file, const std::string& more = "") {
        std::string out;
        testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/Formate/woxv_export_walk.py '" +
                                    file + "' " + more + " 2>&1",
                                &out);
        return out;
    }
    // Reads a number from the walker's "key=value" words. The leading space in the search keeps a
    // key from matching the tail of a longer one. A missing key gives -999, so it cannot pass for
    // a zero count. Reading stops at the first character that is no digit, so a value of 32.9
    // counts as 32.
    static int64_t Value(const std::string& walk, const std::string& key) {
        const size_t at = walk.find(" " + key + "=");
        return at == std::string::npos ? -999 : std::strtoll(walk.c_str() + at + key.size() + 2, nullptr, 10);
    }
};

TEST_F(JpegVideoExportTest, FramesAndAudioPassTheOutsideWalkerJpeginfoAndDjpeg) {
    CJpegVideoExport* x = Writer();
    const std::string file = dir.file("clip.woxv");
    std::vector<uint8_t> reference;
    std::vector<uint8_t> first = Picture(0, kW, kH);
    // This picture only tells the writer the format. Frame 0 is written by the loop below, from a
    // buffer of its own.
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(first), 0, nullptr, 0), S_OK);
    std::vector<short> all;
    for (int f = 0; f < 8; ++f) {
        // Picture appends to the reference, so after the loop it holds the eight pictures one
        // behind the other in the order they were written.
        std::vector<uint8_t> p = Picture(f, kW, kH, &reference);
        uint32_t written = 0;
        ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), Bih(p), &written, 0), S_OK);
        EXPECT_GT(written, 16u);
        const std::vector<short> a = Audio(f * 1920);
        all.insert(all.end(), a.begin(), a.end());
        ASSERT_EQ(x->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(f) * 1920, a.data(), 1920, &written, 0), S_OK);
        // The count is in bytes and includes the chunk's head: 32 + 1920 * 4 = 7712. For a picture
        // the head is 16 bytes, so a count above 16 means that some JPEG data followed it.
        EXPECT_EQ(written, 32u + 1920 * 4);
    }
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    const std::string rgb = dir.file("ref.rgb");
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the walker opens it.
    std::ofstream(rgb, std::ios::binary).write(reinterpret_cast<const char*>(reference.data()),
                                              std::streamsize(reference.size()));
    const std::string frames = dir.file("frames");
    const std::string walk = Walk(file, "--extract '" + frames + "' --psnr '" + rgb + "'");
    // rfind with position 0 only looks at the start of the text, which makes this a test for the
    // prefix OK.
    ASSERT_EQ(walk.rfind("OK", 0), 0u) << walk;
    EXPECT_EQ(Value(walk, "video"), 8);
    EXPECT_EQ(Value(walk, "audio"), 8);
    EXPECT_EQ(Value(walk, "samples"), 8 * 1920);
    EXPECT_EQ(Value(walk, "flags"), int64_t(WOXV_FLAG_AVI));
    // JPEG is lossy, so the pictures are held to a least signal-to-noise ratio instead of
    // equality.
    EXPECT_GE(Value(walk, "psnr"), 32);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("jpeginfo -c '" + frames + "'/*.jpg", &out), 0) << out;
    // The PCM of the chunks is the samples given; the .H0 holds their block peaks as numpy finds
    // them (the samples through sox into a wave the check reads).
    std::ifstream raw(frames + "/audio.raw", std::ios::binary);
    // The buffer has the size of the samples given, and a short file would leave zeros at its end
    // that fail the comparison. That there are no samples too many is covered by the count of 8 *
    // 1920 above.
    std::vector<short> stored((all.size()));
    raw.read(reinterpret_cast<char*>(stored.data()), std::streamsize(stored.size() * 2));
    EXPECT_EQ(stored, all);
    // The peak file stands beside the video, with the dot of its name turned into an underscore:
    // clip.woxv gives clip_woxv.H0.
    const std::string h0 = dir.file("clip_woxv.H0");
    const std::string given = dir.file("given.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -t raw -r 48000 -e signed -b 16 -c 2 '" + frames +
                                      "/audio.raw' '" + given + "'"),
              0);
    std::string peaks;
    testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/capture/peaks_check.py '" +
                                given + "' '" + h0 + "'",
                            &peaks);
    // The 8 * 1920 = 15360 sample frames in 120 blocks make 128 sample frames a block.
    EXPECT_EQ(peaks.rfind("OK blocks=120 channels=2", 0), 0u) << peaks;
    // The import side's reader gives the pictures djpeg decodes from the extracted payloads.
    auto* reader = new CJpegVideoStream;
    // The stream object needs this AddRef before its first use; the Release at the end gives the
    // same reference back.
    reader->AddRef();
    ASSERT_EQ(reader->InitVideoStream(file.c_str(), GUID_NULL, 0), S_OK);
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    for (int f : {0, 5}) {
        // A frame lasts 40 ms at 25 fps, so frame 5 is asked for at 200 ms.
        int64_t ms = f * 40;
        BITMAPINFOHEADER* frame = nullptr;
        ASSERT_EQ(reader->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0), S_OK);
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.jpg", f);
        std::string ppm;
        // djpeg writes a text header before the pixels. Keeping the last 64 * 48 * 3 = 9216 bytes
        // drops it whatever its length.
        testsupport::RunCommand("djpeg -pnm '" + frames + name + "' | tail -c " + std::to_string(kW * kH * 3), &ppm);
        ASSERT_EQ(ppm.size(), size_t(kW * kH * 3));
        const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
        const int32_t stride = (kW * 3 + 3) & ~3;
        // Counts the colour components that are more than one step apart. A difference of one is
        // let through, so rounding in either decoder's colour conversion does not fail the test.
        // The index 2 - c turns blue, green, red into the order djpeg writes.
        int differ = 0;
        for (int32_t y = 0; y < kH; ++y) // bottom-up BGR against top-down RGB
            for (int32_t x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c)
                    differ += std::abs(int(bits[size_t(stride) * (kH - 1 - y) + size_t(x) * 3 + size_t(2 - c)]) -
                                       int(uint8_t(ppm[size_t(y * kW + x) * 3 + size_t(c)]))) > 1;
        EXPECT_EQ(differ, 0) << f;
    }
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
    // The import side reads the table back.
    CWOXVFileInfo* info = nullptr;
    ASSERT_EQ(CWOXVFileInfo::OpenFile(&info, file.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE), S_OK);
    // With no callback passed, the table has to be read from the file as Finish left it.
    EXPECT_EQ(info->ReadFrameTable(3, 8, 8, nullptr), S_OK);
    EXPECT_EQ(info->NumVideoFrames(), 8);
    EXPECT_EQ(info->AudioTotalLengthSamples(), 8 * 1920);
    info->Release();
}

TEST_F(JpegVideoExportTest, GapsBecomeDroppedEntriesAndUnitsConvert) {
    CJpegVideoExport* x = Writer(1);
    const std::string file = dir.file("gaps.woxv");
    std::vector<uint8_t> p = Picture(0);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    // Milliseconds at 25 fps: 0, 40, then 160 (three periods later: two missing frames).
    for (int64_t ms : {0, 40, 160, 200})
        ASSERT_EQ(x->WriteVideoFrame(WOXV_UNIT_MILLIS, uint64_t(ms), Bih(p), nullptr, 0), S_OK);
    // A position that does not advance is written all the same.
    ASSERT_EQ(x->WriteVideoFrame(WOXV_UNIT_MILLIS, 200, Bih(p), nullptr, 0), S_OK);
    uint32_t reported = 0;
    const std::vector<short> a = Audio(0);
    EXPECT_EQ(x->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, 0, a.data(), 1920, &reported, 0), S_OK);
    // In a video-only file the count is in sample frames as they were given, unlike the bytes
    // reported when the sound is stored.
    EXPECT_EQ(reported, 1920u); // video only: counted as written, nothing stored
    // One second is 25 frames in whichever unit it comes: 10000 tenths of a millisecond, 1000 ms
    // or a third of 3 s. Frames pass through unchanged, and a unit the writer does not know, here
    // 9, gives 0 instead of an error.
    struct Case {
        uint32_t unit;
        int64_t position;
        int64_t frames;
    } cases[] = {{WOXV_UNIT_TENTHMILLIS, 10000, 25}, {WOXV_UNIT_TENTHMILLIS, 20000, 50}, {WOXV_UNIT_SECONDS, 3, 75},
                 {WOXV_UNIT_MILLIS, 1000, 25},        {WOXV_UNIT_FRAMES, 7, 7},            {9, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(x->PosToFrames(c.unit, c.position, 0), c.frames) << c.unit << " " << c.position;
    EXPECT_EQ(x->FramesToPos(WOXV_UNIT_MILLIS, 25, 0), 1000);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    const std::string walk = Walk(file);
    ASSERT_EQ(walk.rfind("OK", 0), 0u) << walk;
    // Five pictures were written, and the step from frame 1 at 40 ms to frame 4 at 160 ms adds
    // entries for frames 2 and 3. The second picture at 200 ms takes an entry of its own, which
    // makes 5 + 2 = 7.
    EXPECT_EQ(Value(walk, "video"), 7);
    EXPECT_EQ(Value(walk, "dropped"), 2);
    EXPECT_EQ(Value(walk, "audio"), 0);
    EXPECT_EQ(Value(walk, "flags"), int64_t(WOXV_FLAG_NOAUDIO));
}

TEST_F(JpegVideoExportTest, FieldOrderOneStoresTheOddRowsFirstAndYuy2BecomesYv12) {
    // Odd picture rows white, even rows black: field A of field order 1 holds the white rows.
    CJpegVideoExport* x = Writer(1, 1);
    const std::string file = dir.file("fields.woxv");
    std::vector<uint8_t> p = Picture(0);
    const int32_t stride = (kW * 3 + 3) & ~3;
    // Whole rows are painted, starting behind the 40-byte header. The row index is flipped as in
    // Picture, so that odd and even refer to the picture seen from the top.
    for (int32_t y = 0; y < kH; ++y)
        std::memset(&p[40 + size_t(stride) * (kH - 1 - y)], y % 2 ? 255 : 0, size_t(stride));
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, Bih(p), nullptr, 0), S_OK);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    const std::string frames = dir.file("f");
    ASSERT_EQ(Walk(file, "--extract '" + frames + "'").rfind("OK", 0), 0u);
    std::string a, b;
    testsupport::RunCommand("identify -format '%h %[mean]' '" + frames + "/0000a.jpg'", &a);
    testsupport::RunCommand("identify -format '%h %[mean]' '" + frames + "/0000b.jpg'", &b);
    EXPECT_EQ(std::atoi(a.c_str()), kH / 2);
    // identify prints the height, a space and the mean on a scale up to 65535. The limits leave
    // room for JPEG loss while still telling a white field from a black one; mixed rows would land
    // near the middle.
    EXPECT_GT(std::atof(a.c_str() + a.find(' ')), 60000.0) << a;
    EXPECT_LT(std::atof(b.c_str() + b.find(' ')), 5000.0) << b;

    // A YUY2 frame: stored as 4:2:0 and the header says YV12.
    CJpegVideoExport* y = Writer(1);
    const std::string yfile = dir.file("yuy2.woxv");
    std::vector<uint8_t> yuy2(40 + size_t(kW) * 2 * kH);
    auto* h = Bih(yuy2);
    *h = BITMAPINFOHEADER{40, kW, -kH, 1, 16, MEMJPEG_YUY2, DWORD(kW * 2 * kH), 0, 0, 0, 0};
    // YUY2 alternates luma and chroma. The pixels start at the even offset 40, so even positions
    // are luma and odd ones chroma, where 128 means no colour. The header's negative height marks
    // the rows as stored from the top down.
    for (size_t i = 40; i < yuy2.size(); ++i)
        yuy2[i] = uint8_t(i % 2 ? 128 : (i * 3) & 0xFF);
    ASSERT_EQ(y->InitWriter(yfile.c_str(), h, 0, nullptr, 0), S_OK);
    ASSERT_EQ(y->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, h, nullptr, 0), S_OK);
    ASSERT_EQ(y->Finish(), S_OK);
    y->Release();
    const std::string yw = Walk(yfile, "--extract '" + dir.file("y") + "'");
    ASSERT_EQ(yw.rfind("OK", 0), 0u) << yw;
    EXPECT_EQ(Value(yw, "colour"), int64_t(MEMJPEG_YV12));
    std::string verbose;
    testsupport::RunCommand("djpeg -verbose -outfile /dev/null '" + dir.file("y") + "/0000.jpg' 2>&1", &verbose);
    // Two by two luma samples for each chroma sample is how djpeg reports 4:2:0. YUY2 itself
    // halves the chroma only across, so the writer must have halved it downwards too.
    EXPECT_NE(verbose.find("Component 1: 2hx2v"), std::string::npos) << verbose;

    // YUY2 in fields (top field first): two half-height 4:2:0 pictures.
    CJpegVideoExport* z = Writer(1, 2);
    const std::string zfile = dir.file("yuy2fields.woxv");
    // The YUY2 buffer of the writer before is used again, as `h` still points into it.
    ASSERT_EQ(z->InitWriter(zfile.c_str(), h, 0, nullptr, 0), S_OK);
    ASSERT_EQ(z->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, h, nullptr, 0), S_OK);
    ASSERT_EQ(z->Finish(), S_OK);
    z->Release();
    ASSERT_EQ(Walk(zfile, "--extract '" + dir.file("z") + "'").rfind("OK", 0), 0u);
    std::string sizes;
    EXPECT_EQ(testsupport::RunCommand("jpeginfo -c '" + dir.file("z") + "'/*.jpg && identify -format '%wx%h ' '" +
                                          dir.file("z") + "'/*.jpg",
                                      &sizes),
              0);
    // Both sizes are searched as one string, so two neighbouring pictures of 64x24 are required
    // and a single one would not do.
    EXPECT_NE(sizes.find(std::to_string(kW) + "x" + std::to_string(kH / 2) + " " + std::to_string(kW) + "x" +
                         std::to_string(kH / 2)),
              std::string::npos)
        << sizes;
}

// YUY2 pictures carry video levels; their JPEG holds the full range: video black and white
// decode as black and white.
TEST_F(JpegVideoExportTest, Yuy2VideoLevelsBecomeTheJpegsFullRange) {
    // On identify's 16-bit scale an unstretched 16 would give about 4112 and an unstretched 235
    // about 60395. The limits of 300 and 65200 lie well beyond those, so luma that is copied
    // unchanged fails at both ends.
    for (const uint8_t luma : {uint8_t(16), uint8_t(235)}) {
        SCOPED_TRACE(int(luma));
        CJpegVideoExport* x = Writer(1);
        const std::string file = dir.file("levels" + std::to_string(luma) + ".woxv");
        std::vector<uint8_t> yuy2(40 + size_t(kW) * 2 * kH);
        auto* h = Bih(yuy2);
        *h = BITMAPINFOHEADER{40, kW, -kH, 1, 16, MEMJPEG_YUY2, DWORD(kW * 2 * kH), 0, 0, 0, 0};
        for (size_t i = 40; i < yuy2.size(); ++i)
            yuy2[i] = i % 2 ? 128 : luma;
        ASSERT_EQ(x->InitWriter(file.c_str(), h, 0, nullptr, 0), S_OK);
        ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, h, nullptr, 0), S_OK);
        ASSERT_EQ(x->Finish(), S_OK);
        x->Release();
        const std::string frames = dir.file("levels" + std::to_string(luma));
        ASSERT_EQ(Walk(file, "--extract '" + frames + "'").rfind("OK", 0), 0u);
        std::string mean;
        testsupport::RunCommand("identify -format '%[mean]' '" + frames + "/0000.jpg'", &mean);
        if (luma == 16)
            EXPECT_LT(std::atof(mean.c_str()), 300.0) << mean;
        else
            EXPECT_GT(std::atof(mean.c_str()), 65200.0) << mean;
    }
}

TEST_F(JpegVideoExportTest, RefusalsAndPausing) {
    CJpegVideoExport* x = Writer();
    std::vector<uint8_t> p = Picture(0);
    const std::vector<short> a = Audio(0);
    // Before InitWriter both calls are refused, but with different codes: OLE_E_ADVF for a picture
    // and E_FAIL for sound.
    EXPECT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, Bih(p), nullptr, 0), OLE_E_ADVF);
    EXPECT_EQ(x->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, 0, a.data(), 1920, nullptr, 0), E_FAIL);
    SettingsBlob none{nullptr, 0};
    {
        // Without a header the settings dialog opens; its Annuler is the user's cancel.
        auto previous = win32::SetAnswerHook([](const win32::Question& q) {
            return q.kind.rfind("Dialog:", 0) == 0 ? int(IDCANCEL) : q.defaultAnswer;
        });
        // The hook is global, so the one before is put back straight after this call. It answers
        // only dialogs with a cancel and leaves other questions their default answer.
        EXPECT_EQ(x->PrepareSettings(nullptr, 0, 0, 0, &none), OLE_E_NOCACHE);
        win32::SetAnswerHook(previous);
    }
    ExporterStreamInfo info{};
    // The mask is an input here: it names the fields the caller wants filled, and so has to be set
    // before the call.
    info.vsi_ValidMask = VSI_MASK_TYPE;
    EXPECT_EQ(x->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_EQ(info.vsi_FormatCode, VSI_TYPE_JPEG_FRAMES);
    const std::string file = dir.file("p.woxv");
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    EXPECT_EQ(x->PrepareSettings(nullptr, 0, 1, 0, nullptr), E_FAIL); // refused while open
    std::vector<uint8_t> big = Picture(0, kW + 4, kH);
    // A picture of 68 columns is refused by a writer opened for 64, while the smaller one of 32x24
    // after it is accepted and becomes the first frame.
    EXPECT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, Bih(big), nullptr, 0), E_FAIL);
    std::vector<uint8_t> small = Picture(0, kW / 2, kH / 2);
    EXPECT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, Bih(small), nullptr, 0), S_OK);
    const uint8_t pause = 1, resume = 0;
    EXPECT_EQ(x->SetStatus(&pause, 4, JES_STATUS_PAUSE), S_OK);
    // While paused the writer answers S_OK although it stores nothing, so a caller cannot tell
    // from the result. The picture after the pause comes at the same position 1 and therefore
    // leaves no gap.
    EXPECT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 1, Bih(p), nullptr, 0), S_OK);
    EXPECT_EQ(x->SetStatus(&resume, 4, JES_STATUS_PAUSE), S_OK);
    EXPECT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 1, Bih(p), nullptr, 0), S_OK);
    JpegExportSettings bad;
    InitJpegExportSettings(&bad);
    bad.jes_FrameRate = 500;
    EXPECT_EQ(x->SetStatus(&bad, sizeof bad, 0), E_FAIL);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    const std::string walk = Walk(file);
    EXPECT_EQ(Value(walk, "video"), 2) << walk; // the paused frame left nothing
}

TEST_F(JpegVideoExportTest, SplitFilesCarryTheAudioTailOnAndAddUp) {
    CJpegVideoExport* x = Writer(0, 0, 160, 120);
    const std::string file = dir.file("long.woxv");
    // A file of the first split number exists already: it is kept, the parts take free numbers.
    std::ofstream(dir.file("long_001.woxv")) << "keep me";
    std::vector<uint8_t> p = Picture(0, 160, 120);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    // The sound alone comes to 60 * 7712 = 462720 bytes, nearly four times this split size, so at
    // least three parts come about however well the pictures compress.
    x->SetSplitSize(120000, 0);
    // The audio runs half a frame ahead of the video.
    std::vector<short> all;
    const int kFrames = 60;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<short> a = Audio(int64_t(f) * 1920);
        all.insert(all.end(), a.begin(), a.end());
        ASSERT_EQ(x->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(f) * 1920, a.data(), 1920, nullptr, 0), S_OK);
        std::vector<uint8_t> q = Picture(f, 160, 120);
        ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), Bih(q), nullptr, 0), S_OK);
    }
    ASSERT_EQ(x->Finish(), S_OK);
    uint32_t count = 0;
    // The parts are asked for after Finish, so the writer has to stay alive until the end of the
    // test.
    x->GetFileCount(&count);
    ASSERT_GE(count, 3u);
    int64_t frames = 0;
    std::vector<short> joined;
    int64_t expectStart = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char name[MAX_PATH];
        uint32_t length = sizeof name;
        ASSERT_EQ(x->GetFileInfo(int32_t(i), nullptr, name, &length), S_OK);
        const std::string out = dir.file("part" + std::to_string(i));
        const std::string walk = Walk(name, "--extract '" + out + "'");
        ASSERT_EQ(walk.rfind("OK", 0), 0u) << name << ": " << walk;
        frames += Value(walk, "video");
        std::ifstream raw(out + "/audio.raw", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), {});
        // A part starts where the one before ended, or inside its last chunk (the overlap).
        const int64_t start = Value(walk, "first");
        // A start behind the expected one would mean that samples were lost between two parts; an
        // earlier one is the allowed overlap.
        ASSERT_LE(start, expectStart) << i;
        // Cuts the joined sound back to where this part starts, so the overlap is replaced by this
        // part's copy and not stored twice. Positions are in sample frames, hence the factor two
        // for stereo. The result equals `all` only if each part's samples lie at the position it
        // claims.
        joined.resize(size_t(start) * 2);
        const size_t at = joined.size();
        joined.resize(at + bytes.size() / 2);
        std::memcpy(&joined[at], bytes.data(), bytes.size());
        expectStart = start + Value(walk, "samples");
    }
    EXPECT_EQ(frames, kFrames);
    EXPECT_EQ(joined, all);
    // The file that was in the way must still have its own content, which shows that the writer
    // passed over its number.
    std::ifstream kept(dir.file("long_001.woxv"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "keep me");
    x->Release();
}

TEST_F(JpegVideoExportTest, AReaderPlaysTheFileWhileItIsWritten) {
    CJpegVideoExport* x = Writer(1);
    const std::string file = dir.file("live.woxv");
    std::vector<uint8_t> p = Picture(0);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    CWOXVFileInfo* shared = nullptr;
    int64_t size = sizeof shared;
    // GetStatus hands out the writer's own file info with a reference for the caller. That keeps
    // the object usable after Finish, until the Release near the end.
    ASSERT_EQ(x->GetStatus(&shared, &size, WOXV_STATUS_FILE_INFO), S_OK);
    ASSERT_NE(shared, nullptr);
    std::atomic<bool> done{false};
    int decoded = 0, failures = 0;
    std::thread reader([&] {
        MemJpegContext* jpeg = nullptr;
        CreateMemJpegContext(&jpeg);
        int64_t next = 0;
        std::vector<uint8_t> chunk;
        // The loop goes on after `done` until the table is used up, so the last frames are not
        // missed when the writer finishes before the reader has caught up.
        while (!done || next < shared->NumVideoFrames()) {
            // The lock covers the table lookup as well as the seek and the read. The writer works
            // on the same table and file handle, so a write between the seek and the read would
            // move the file position. The entry is copied out, because the table may change once
            // the lock is gone.
            shared->Lock();
            const bool have = shared->table && next < shared->table->NumVideoFrames();
            WOXVVideoEntry e = have ? shared->table->VideoFrameTableEntry(next) : WOXVVideoEntry{};
            bool read = false;
            // An entry without a position is never read and counts as a failure below. As none are
            // allowed, the entries made for the gaps must lead to a readable picture too.
            if (have && e.position >= 0) {
                chunk.resize(e.sztSize);
                DWORD got = 0;
                read = R64Seek(shared->file, e.position, FILE_BEGIN) == e.position &&
                       ReadFile(shared->file, chunk.data(), e.sztSize, &got, nullptr) && got == e.sztSize;
            }
            // Decoding works on the copied chunk, so the lock is given back first and the writer
            // is not held up by it.
            shared->Unlock();
            // The writer has not added this entry yet: `next` stays as it is and the same entry is
            // tried again.
            if (!have) {
                std::this_thread::yield();
                continue;
            }
            BITMAPINFOHEADER* out = nullptr;
            // The JPEG data starts behind the 16-byte head of the chunk, so pointer and size both
            // move by 16.
            if (read && CopyJpegBuffToDib(jpeg, chunk.data() + 16, int32_t(e.sztSize - 16), &out, 0, 0, 0))
                ++decoded;
            else
                ++failures;
            ++next;
        }
        DestroyMemJpegContext(&jpeg);
    });
    // 25 fps in milliseconds with gaps of one and two periods.
    int64_t ms = 0;
    for (int f = 0; f < 40; ++f) {
        std::vector<uint8_t> q = Picture(f);
        ASSERT_EQ(x->WriteVideoFrame(WOXV_UNIT_MILLIS, uint64_t(ms), Bih(q), nullptr, 0), S_OK);
        // Frames 9, 19 and 29 are followed by a gap of one period, frames 16 and 33 by one of two.
        // That makes 3 + 4 = 7 missing periods; the step after frame 39 has no effect, as nothing
        // is written behind it.
        ms += f % 10 == 9 ? 80 : f % 17 == 16 ? 120 : 40;
    }
    done = true;
    // `decoded` and `failures` are plain integers written by the thread, so they may only be read
    // after the join.
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(decoded, shared->NumVideoFrames());
    ASSERT_EQ(x->Finish(), S_OK);
    EXPECT_EQ(shared->mode & WOXV_MODE_CAPTURE, 0u); // the writer let go of it
    shared->Release();
    x->Release();
    EXPECT_EQ(Walk(file).rfind("OK", 0), 0u);
}

} // namespace

namespace {

// A clock the test moves by hand, in milliseconds. SetClock takes a plain function, which cannot
// capture anything, so the time lives in a global.
DWORD g_now = 0;
DWORD TestClock() {
    return g_now;
}

TEST_F(JpegVideoExportTest, JitterCorrectionInsertsAfterASecondBehindAndDropsWhenAhead) {
    CJpegVideoExport* x = Writer(1);
    x->SetClock(&TestClock);
    x->SetJitterCorrection(JES_CORRECT_JITTER, 25.0);
    const std::string file = dir.file("jitter.woxv");
    std::vector<uint8_t> p = Picture(0);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    x->SetJitterCorrection(JES_CORRECT_JITTER, 25.0);
    // 40 ms a frame; from frame 30 on the clock is two frames ahead of the source.
    for (int f = 0; f < 70; ++f) {
        // Frame 29 is written at 2160 and frame 30 at 2280 where 2200 would be regular, so from
        // there on the source is 80 ms behind the clock.
        g_now = 1000 + DWORD(f) * 40 + (f >= 30 ? 80 : 0);
        ASSERT_EQ(x->WriteVideoFrame(WOXV_UNIT_FRAMES, uint64_t(f), Bih(p), nullptr, 0), S_OK);
    }
    // The clock stops: the source runs ahead and every further frame is dropped.
    for (int f = 70; f < 75; ++f)
        ASSERT_EQ(x->WriteVideoFrame(WOXV_UNIT_FRAMES, uint64_t(f), Bih(p), nullptr, 0), S_OK);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    const std::string walk = Walk(file);
    ASSERT_EQ(walk.rfind("OK", 0), 0u) << walk;
    EXPECT_EQ(Value(walk, "dropped"), 2); // the two missing periods, inserted once
    // The 70 pictures of the first loop and the two inserted entries make 72. The five pictures
    // written while the clock stood still were answered with S_OK but left no entry.
    EXPECT_EQ(Value(walk, "video"), 72);
}

TEST_F(JpegVideoExportTest, AFullDiskLeavesAFileWhoseTableFits) {
    CJpegVideoExport* x = Writer(0, 0, 160, 120);
    const std::string file = dir.file("full.woxv");
    std::vector<uint8_t> p = Picture(0, 160, 120);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    // Writes behind 200 kB fail as on a full disk.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored the write fails with an error, which is what the writer has to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 200000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    HRESULT hr = S_OK;
    int f = 0;
    // The sound alone passes the limit after 26 frames, 26 * 7712 being 200512, so the loop ends
    // by the error long before its 200 rounds.
    for (; f < 200 && hr == S_OK; ++f) {
        std::vector<uint8_t> q = Picture(f, 160, 120);
        hr = x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), Bih(q), nullptr, 0);
        if (hr == S_OK) {
            const std::vector<short> a = Audio(int64_t(f) * 1920);
            hr = x->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(f) * 1920, a.data(), 1920, nullptr, 0);
        }
    }
    EXPECT_EQ(hr, OLE_E_BLANK);
    EXPECT_TRUE(x->WriteFailed());
    // Finish runs with the limit still in force, so the table has to find its place within the
    // 200000 bytes.
    x->Finish();
    // Restored before the walker starts, because a child process inherits the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    x->Release();
    const std::string walk = Walk(file);
    ASSERT_EQ(walk.rfind("OK", 0), 0u) << walk;
    EXPECT_GT(Value(walk, "video"), 0);
    // `f` counts the round that failed as well, so the file must hold fewer pictures than were
    // tried.
    EXPECT_LT(Value(walk, "video"), f);
}

// The import side's reader, given the writer as the current capture, plays the growing file.
IUnknown* g_capture = nullptr;
// Returns the capture with a reference for the caller, or null when there is none.
IUnknown* CurrentCapture() {
    if (g_capture)
        g_capture->AddRef();
    return g_capture;
}

TEST_F(JpegVideoExportTest, TheFileReaderBorrowsTheWritersInfoWhileRecording) {
    CJpegVideoExport* x = Writer(1);
    const std::string file = dir.file("rec.woxv");
    std::vector<uint8_t> p = Picture(0);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    for (int f = 0; f < 10; ++f) {
        std::vector<uint8_t> q = Picture(f);
        ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), Bih(q), nullptr, 0), S_OK);
    }
    // The writer has several interfaces and each brings its own IUnknown base, so a direct
    // conversion would be ambiguous; the cast picks one of them. No reference is taken here.
    g_capture = static_cast<IWOXVideoExport*>(x);
    SetCurrentCaptureObjectSource(&CurrentCapture);
    auto* reader = new CJpegVideoStream;
    reader->AddRef();
    ASSERT_EQ(reader->InitVideoStream(file.c_str(), GUID_NULL, 0), S_OK);
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    CWOXVFileInfo* probe = nullptr;
    int64_t size = sizeof probe;
    ASSERT_EQ(x->GetStatus(&probe, &size, WOXV_STATUS_FILE_INFO), S_OK);
    EXPECT_EQ(probe->refs.load(), 3); // the writer's, the reader's and this probe's
    probe->Release();
    for (int f = 0; f < 10; ++f) {
        int64_t ms = f * 40;
        BITMAPINFOHEADER* frame = nullptr;
        EXPECT_EQ(reader->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0), S_OK) << f;
    }
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
    // The source is taken away and the pointer cleared before the writer is released, because
    // `g_capture` holds no reference and would be left pointing at a deleted object.
    SetCurrentCaptureObjectSource(nullptr);
    g_capture = nullptr;
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
}

} // namespace

namespace {

TEST_F(JpegVideoExportTest, SettingsGroupsCheckReadAndSet) {
    CJpegVideoExport* x = Writer(0, 1, 720, 576);
    // The same object seen through its settings interface. No reference is added, so there is none
    // to release.
    IWOXExportSettings* settings = x;
    struct Case {
        uint32_t group;
        // Fills only the fields of its own group, with a value the writer accepts or one just
        // outside its rules, such as the odd width 321 against 320.
        void (*put)(ExportSettingValues*, bool good);
    } cases[] = {
        {ESV_RESOLUTION, [](ExportSettingValues* v, bool good) { v->esv_Width = good ? 320 : 321, v->esv_Height = 240; }},
        {ESV_FRAME_RATE, [](ExportSettingValues* v, bool good) { v->esv_FrameRate = good ? 30.0 : 500.0; }},
        {ESV_ASPECT, [](ExportSettingValues* v, bool good) { v->esv_AspectRatio = good ? 1.5 : 20.0; }},
        {ESV_CONTENT, [](ExportSettingValues* v, bool good) { v->esv_Content = good ? 1 : 2; }},
        {ESV_INTERLACE, [](ExportSettingValues* v, bool good) { v->esv_Interlace = good ? 2 : 3; }},
    };
    for (const Case& c : cases) {
        ExportSettingValues v{};
        c.put(&v, false);
        // A value out of range is answered with 1, which is S_FALSE, by the check as well as by
        // the set. The group is still marked as handled, which tells a refused value from a group
        // that is not supported.
        EXPECT_EQ(settings->DoWithSettings(&v, ESV_CHECK | c.group), 1) << c.group;
        EXPECT_EQ(settings->DoWithSettings(&v, ESV_SET | c.group), 1) << c.group;
        EXPECT_EQ(v.esv_Handled, c.group);
        c.put(&v, true);
        const ExportSettingValues wanted = v;
        EXPECT_EQ(settings->DoWithSettings(&v, ESV_SET | c.group), S_OK) << c.group;
        ExportSettingValues back{};
        EXPECT_EQ(settings->DoWithSettings(&back, ESV_READ | c.group), S_OK);
        // The whole records are compared byte by byte, so the handled mark, which comes from
        // different calls, is made equal first.
        back.esv_Handled = wanted.esv_Handled;
        EXPECT_EQ(std::memcmp(&back, &wanted, sizeof back), 0) << c.group;
    }
    ExportSettingValues v{};
    EXPECT_EQ(settings->DoWithSettings(&v, ESV_SET | ESV_CAPABILITIES), E_FAIL);
    EXPECT_EQ(settings->DoWithSettings(&v, 0x8000u | ESV_READ), E_FAIL);
    EXPECT_EQ(settings->DoWithSettings(nullptr, ESV_READ | ESV_ASPECT), E_POINTER);
    // A set reaches the header at the next ApplySettings: the field order 2 (top first) written.
    JpegExportSettings s{};
    int64_t size = sizeof s;
    ASSERT_EQ(x->GetStatus(&s, &size, 0), S_OK);
    // The cases above ran in turn on the same writer, so their good values have added up: the
    // order 1 and the size 720x576 it started with are replaced. The description below is built
    // from them as well, and names no sound because the content was set to video only.
    EXPECT_EQ(s.jes_FieldOrder, 2);
    EXPECT_EQ(s.jes_Width, 320);
    ExporterStreamInfo info{};
    info.vsi_ValidMask = VSI_MASK_FIELD_ORDER | VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION;
    ASSERT_EQ(x->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_EQ(info.vsi_FieldOrder, 1u); // top field first in the info record's numbering
    EXPECT_STREQ(info.vsi_Extension, "woxv");
    EXPECT_STREQ(info.vsi_Description, "WOXV Export: \r\nVideo: 320x240; 30.00 Frames/s");
    x->Release();
}

} // namespace

namespace {

int32_t WriteBack(void*, const char*) {
    return 0; // the user asks for the rebuilt table to be written into the file
}

TEST_F(JpegVideoExportTest, ARebuiltTableIsWrittenBackOnlyWhenTheScanReachedTheEnd) {
    CJpegVideoExport* x = Writer(1);
    const std::string file = dir.file("damaged.woxv");
    std::vector<uint8_t> p = Picture(0);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    for (int f = 0; f < 4; ++f)
        ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), Bih(p), nullptr, 0), S_OK);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    auto bytesOf = [&](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // The table list's id and the third frame's overwritten: the scan meets garbage with two frames
    // behind it, which a table written back there would cut off.
    std::string bytes = bytesOf(file);
    size_t at = bytes.find("WXLIST32");
    ASSERT_NE(at, std::string::npos);
    // The replacement is as long as the id, so the chunks behind it keep their places. Without
    // this id the reader finds no table list and has to rebuild the table by scanning.
    bytes.replace(at, 8, "GARBAGE!");
    at = bytes.find("WXJVVF64");
    // The search before found the first frame's id and two more rounds lead to the third. Starting
    // one byte further on keeps it from finding the same id again.
    for (int i = 0; i < 2; ++i)
        at = bytes.find("WXJVVF64", at + 1);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "GARBAGE!");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    WOXVRebuildCallback callback;
    callback.askWriteBack = &WriteBack;
    CWOXVFileInfo* info = nullptr;
    ASSERT_EQ(CWOXVFileInfo::OpenFile(&info, file.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE), S_OK);
    EXPECT_EQ(info->ReadFrameTable(3, 4, 0, &callback), S_OK); // rebuilt, not written back
    // Two frames lie before the garbage. The scan gives up the second of them, which leaves one.
    EXPECT_EQ(info->NumVideoFrames(), 1); // the frame before the garbage counts as overwritten
    info->Release();
    EXPECT_EQ(bytesOf(file), bytes); // nothing behind the garbage was cut off
}

} // namespace

namespace {

TEST_F(JpegVideoExportTest, AHeaderAskingForScrambledFramesGivesAFileTheReaderUnscrambles) {
    CJpegVideoExport* x = Writer(1);
    // The settings blob: the writer's own header with the scramble flag.
    uint8_t header[112];
    SettingsBlob blob{header, sizeof header};
    ASSERT_EQ(x->GetExportInfo(nullptr, &blob), S_OK);
    WOXVHeader h;
    // The record is unpacked, changed and packed again, so that only the flag differs from what
    // the writer gave out.
    ReadWoxvRecord(header, &h);
    h.jpgvh_ulFlags |= WOXV_FLAG_SCRAMBLED;
    WriteWoxvRecord(h, header);
    // This has to come before InitWriter, since an open writer refuses PrepareSettings.
    ASSERT_EQ(x->PrepareSettings(nullptr, 0, 1, 0, &blob), S_OK);
    const std::string file = dir.file("scrambled.woxv");
    std::vector<uint8_t> reference;
    std::vector<uint8_t> p = Picture(0, kW, kH, &reference);
    ASSERT_EQ(x->InitWriter(file.c_str(), Bih(p), 0, nullptr, 0), S_OK);
    ASSERT_EQ(x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, Bih(p), nullptr, 0), S_OK);
    ASSERT_EQ(x->Finish(), S_OK);
    x->Release();
    // The stored payload is no JPEG; unscrambled with the file's record it is.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t at = bytes.find(WOXV_ID_VIDEO_FRAME);
    ASSERT_NE(at, std::string::npos);
    // The payload starts 16 bytes behind the chunk's id, and a JPEG begins with the bytes FF D8.
    // Finding others there shows that the data was really changed.
    EXPECT_NE(bytes.substr(at + 16, 2), std::string("\xFF\xD8"));
    const std::string rgb = dir.file("ref.rgb");
    std::ofstream(rgb, std::ios::binary).write(reinterpret_cast<const char*>(reference.data()),
                                              std::streamsize(reference.size()));
    const std::string walk = Walk(file, "--psnr '" + rgb + "'");
    ASSERT_EQ(walk.rfind("OK", 0), 0u) << walk;
    EXPECT_EQ(Value(walk, "flags") & WOXV_FLAG_SCRAMBLED, int64_t(WOXV_FLAG_SCRAMBLED));
    // The same limit as for plain frames: scrambling must not cost picture quality once it is
    // undone.
    EXPECT_GE(Value(walk, "psnr"), 32);
    auto* reader = new CJpegVideoStream;
    reader->AddRef();
    ASSERT_EQ(reader->InitVideoStream(file.c_str(), GUID_NULL, 0), S_OK);
    ASSERT_EQ(reader->BeginFrameRead(0, 0, 0), S_OK);
    int64_t ms = 0;
    BITMAPINFOHEADER* frame = nullptr;
    EXPECT_EQ(reader->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0), S_OK);
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
}

} // namespace
