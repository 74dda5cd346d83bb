// The component's questions about media files answered from real files: ffmpeg's videos measured
// as ffprobe sees them and their frames compared with ffmpeg's by PSNR, sox's sound files timed,
// ImageMagick's pictures sized as identify sees them and their pixels as ffmpeg decodes them.
#include "TestSupport.h"
#include "DiscHostFixture.h"
#include "core/ConfiguredDirectories.h"
#include "audio/samples/SbGlobals.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMediaCallbacks.h"
#include "disc/DiscMenuAudio.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "Formate/import/ReaderPool.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "Formate/import/FrameFetch.h"
#include "video/SampleReaders.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns its standard output. A pipe that can't be opened
// gives an empty string, the exit status is dropped, and error output is not collected.
std::string Capture(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    // A line longer than the buffer arrives in several pieces; appending them puts it together
    // again.
    while (fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    // Tools end their answer with a newline, which would spoil the string comparisons and the
    // commands built from the result.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// With csv=p=0 the section name is left out, so "stream=width,height" answers plainly "176,144".
// The path stands in single quotes and so must not contain one itself.
std::string Probe(const std::string& entries, const std::string& path) {
    return Capture("ffprobe -v error -select_streams v:0 -show_entries " + entries + " -of csv=p=0 '" + path +
                   "'");
}

// A file that can't be opened reads as an empty vector, so callers notice a failed tool by the
// size or by Psnr giving 0.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 24-bit bottom-up picture the component hands over.
struct Bitmap {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    // Makes a bitmap filled with 0x55, so that a test can tell bytes the callback wrote from bytes
    // it left alone. The height must be positive: it goes into the size unsigned, and Rgb counts
    // rows from the bottom.
    Bitmap(int32_t w, int32_t h) {
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // Stride() reads biWidth from the header, so the width has to be set before this line.
        header.biSizeImage = Stride() * static_cast<uint32_t>(h);
        bits.assign(header.biSizeImage, 0x55);
    }
    // Rows are filled up to a multiple of four bytes: 101 pixels take 303 bytes, (303 + 3) & ~3
    // gives 304. A width of 200 takes 600 bytes and needs no filling.
    uint32_t Stride() const { return (static_cast<uint32_t>(header.biWidth) * 3 + 3) & ~3u; }
    // Top-down packed RGB of the rectangle, as ffmpeg's rawvideo rgb24 gives it.
    std::vector<uint8_t> Rgb(int32_t left, int32_t top, int32_t w, int32_t h) const {
        std::vector<uint8_t> out;
        for (int32_t y = top; y < top + h; ++y) {
            // Row 0 of the picture is the last one in memory: with height 160, y = 0 reads stored
            // row 159 and y = 159 reads stored row 0.
            const uint8_t* row = bits.data() + static_cast<size_t>(header.biHeight - 1 - y) * Stride();
            for (int32_t x = left; x < left + w; ++x) {
                // The bytes lie as blue, green, red and are handed out as red, green, blue; the
                // fill bytes at the row's end are left behind.
                out.push_back(row[x * 3 + 2]);
                out.push_back(row[x * 3 + 1]);
                out.push_back(row[x * 3]);
            }
        }
        return out;
    }
};

// Peak signal-to-noise ratio in decibels over all bytes. Unequal sizes or no data give 0, which
// fails any minimum used here. A difference of 1 in every byte gives 10 * log10(65025), about
// 48.1.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Equal pictures have no error to divide by, so they get a fixed 99, above every minimum used
    // in the tests.
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// Sets up the sample base, the import services and a two-track arrangement as the current one for
// each test, and takes them down again. Videos opened through OpenVideo are noted in opened,
// because their readers are released separately from the projects.
class DiscMediaCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        RegisterImportServices();
        StartFileImportController();
        ResetDiscProjectInfo();
        RegisterDiscProjectRecord();
        // Modules asked for from here on are answered by AviReader, whatever id is requested.
        // TearDown sets the source back to null so that it doesn't reach into later tests.
        SetModuleReaderSource(&AviReader);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_FileName = "Film.OVQ";
        // The description keeps only a pointer to the text, so the string has to live until
        // NewProjekt has returned.
        const std::string folder = dir.str() + "/";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        SetCurrentArrangement(movie);
    }
    // Takes down in the reverse sense of SetUp: first what refers to projects, then the projects,
    // then the services and the sample base whose lists hold them.
    void TearDown() override {
        // The hook may hold references to locals of the test body, which are gone by the time this
        // runs.
        win32::SetAnswerHook({});
        SetModuleReaderSource(nullptr);
        // The readers must be released while the projects still exist, since opened holds plain
        // pointers into them.
        for (ProjektInfo* p : opened) {
            ReleaseSampleReader(p);
            FreeReaderDescription(&p->pi_ReaderDescription);
        }
        FreeBackgroundMedia();
        SetCurrentArrangement(nullptr);
        // Takes the first entry afresh on each round instead of stepping on from a deleted one.
        // The loop ends because DeleteProjekt takes the project out of its list.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        ResetDiscProjectInfo();
        StopFileImportController();
        FreeSampleBase();
    }
    // The file made by the command, its path in place of the "@".
    std::string Make(const std::string& name, const std::string& command) {
        const std::string path = dir.file(name);
        std::string line = command;
        // Only the first "@" is replaced, and the command must contain one: without it find gives
        // npos and replace throws. In "BMP3:@" the shell joins the prefix and the quoted path into
        // one word.
        line.replace(line.find('@'), 1, "'" + path + "'");
        // A failing or hanging tool is reported with its command line, but the path is returned
        // all the same; the test goes on and fails where it uses the file.
        EXPECT_EQ(testsupport::RunCommand("timeout 60 " + line), 0) << line;
        return path;
    }
    int32_t OpenProjects() const {
        int32_t n = 0;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = CountedListNext(p))
            ++n;
        return n;
    }
    // Wraps the AVI reader and hands out its stream interface. The two arguments are ignored. The
    // result is null if the wrapper can't be made or doesn't offer the interface; otherwise the
    // caller owns the reference.
    static IWOXVideoStream* AviReader(const GUID&, uint32_t) {
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        IWOXVideoStream* stream = nullptr;
        if (plugIn) {
            plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
            // QueryInterface gave the stream a reference of its own, so dropping the first one
            // doesn't end the object.
            plugIn->Release();
        }
        return stream;
    }
    // The video file open in the program as the media of an object (the program's AVI reader).
    ProjektInfo* OpenVideo(const std::string& path) {
        // Null means the file couldn't be opened. Only a real project is noted for TearDown, which
        // would otherwise follow a null pointer.
        ProjektInfo* p = CreateSampleForFile(path.c_str(), movie, WOX_MODULE_ID_INTERNAL_AVI, 1, false);
        if (p)
            opened.push_back(p);
        return p;
    }
    // Decodes a single frame at the given second to packed RGB. The scale argument is put into the
    // command as it stands and may be empty.
    std::vector<uint8_t> FfmpegFrame(const std::string& path, double seconds, const std::string& scale) {
        const std::string out = dir.file("frame.rgb");
        // Calls within a test share this file name. Without the removal, a failed run would hand
        // back the frame of the call before.
        std::remove(out.c_str());
        testsupport::RunCommand("ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i '" + path +
                                "' -frames:v 1 " + scale + " -f rawvideo -pix_fmt rgb24 '" + out + "'");
        return ReadAll(out);
    }

    testsupport::ScopedTempDir dir;
    // Owned by the project list of the sample base and deleted there by TearDown, not through this
    // pointer.
    ProjektInfo* movie = nullptr;
    std::vector<ProjektInfo*> opened;
};

// Uncompressed 24-bit video, so no codec loss enters the comparison, and a moving test picture, so
// a wrong frame shows in the PSNR. The "@" is left for Make to fill in.
constexpr const char* kClip =
    "ffmpeg -v error -y -f lavfi -i testsrc2=size=%s:rate=%s:duration=%s -c:v rawvideo "
    "-pix_fmt bgr24 @";

std::string ClipCommand(const char* size, const char* rate, const char* seconds) {
    char line[512];
    std::snprintf(line, sizeof line, kClip, size, rate, seconds);
    return line;
}

// The record holds what ffprobe reads of the file; the project opened for the question stays the
// one the program has open.
TEST_F(DiscMediaCallbacks, AVideoFilesPropertiesAreThoseFfprobeReads) {
    struct Case {
        const char *name, *size, *rate, *seconds;
    } cases[] = {{"small.avi", "176x144", "25", "1"}, {"wide.avi", "320x180", "10", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, ClipCommand(c.size, c.rate, c.seconds));
        ProjektInfo* project = OpenVideo(path);
        ASSERT_NE(project, nullptr);
        // Taken after the video is open, so that a project left behind by the question would show
        // as a higher count below.
        const int32_t open = SampleBase->sb_ProjektList.count;
        TVideofileInfo info{};
        info.cbSize = sizeof info;
        ASSERT_EQ(CBGetVideofileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(std::to_string(info.right) + "," + std::to_string(info.bottom),
                  Probe("stream=width,height", path));
        // ffprobe states the rate as a fraction, such as "25/1"; the parts on either side of the
        // slash are divided to give 25.
        const std::string rate = Probe("stream=r_frame_rate", path);
        const double fps =
            std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
        EXPECT_FLOAT_EQ(info.frameRate, static_cast<float>(fps));
        EXPECT_EQ(info.valid, 1u);
        // endTime is in milliseconds and ffprobe's duration in seconds: the one-second clip has to
        // give 1000 and the two-second clip 2000, within 1.
        EXPECT_NEAR(static_cast<double>(info.endTime), std::stod(Probe("format=duration", path)) * 1000, 1.0);
        EXPECT_EQ(SampleBase->sb_ProjektList.count, open);
        EXPECT_EQ(FindProjektForPath(path.c_str()), project);
    }
    // Nothing to measure: no file, no record, a file that is no video.
    const std::string text = dir.file("notes.avi");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // file is asked about.
    std::ofstream(text) << "not a video";
    TVideofileInfo info{};
    EXPECT_EQ(CBGetVideofileInfo(nullptr, &info), 1);
    EXPECT_EQ(CBGetVideofileInfo(dir.file("gone.avi").c_str(), &info), 1);
    EXPECT_EQ(CBGetVideofileInfo(text.c_str(), &info), 1);
    // The file is a good video here, so the missing record is the only reason left for the 1.
    EXPECT_EQ(CBGetVideofileInfo(Make("x.avi", ClipCommand("32x24", "5", "1")).c_str(), nullptr), 1);
}

// The frame at the request's time is ffmpeg's frame there, stretched into the rectangle; the
// bitmap outside the rectangle keeps what it held.
TEST_F(DiscMediaCallbacks, AVideoFilesFrameIsFfmpegsFrameInTheRectangle) {
    const std::string path = Make("clip.avi", ClipCommand("176x144", "25", "2"));
    ASSERT_NE(OpenVideo(path), nullptr);
    struct Case {
        TDiscTime time;
        double seconds;
        int32_t left, top, w, h;
        double minimum;
    } cases[] = {
        {{0, 0, 24960}, 0.52, 0, 0, 176, 144, 40}, // 1/48000 s, frame 13 of 25 a second
        {{1, 0, 0}, 1.24, 0, 0, 176, 144, 40},     // the project's own samples
        {{0, 0, 61440}, 1.28, 10, 6, 88, 72, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        TDiscTime time = c.time;
        // The arrangement's own rate is known only at run time, so the table holds 0 and the value
        // is worked out here as seconds times pi_Periods.
        if (time.unit == 1)
            time.value = static_cast<int64_t>(c.seconds * movie->pi_Periods);
        // Larger than any rectangle in the table, so there are pixels to the right and below that
        // must keep their 0x55.
        Bitmap target(200, 160);
        TFrameRequest request{};
        request.left = c.left;
        request.top = c.top;
        request.right = c.left + c.w;
        request.bottom = c.top + c.h;
        request.time = time;
        request.bitmap = &target.header;
        request.bits = target.bits.data();
        ASSERT_EQ(CBGetVideofileFrame(path.c_str(), &request), 0);
        const std::string scale =
            c.w == 176 ? "" : "-vf scale=" + std::to_string(c.w) + ":" + std::to_string(c.h);
        const std::vector<uint8_t> expected = FfmpegFrame(path, c.seconds, scale);
        // Stops here if ffmpeg delivered nothing, before Psnr's 0 would look like a bad picture.
        // The full frame has 176 * 144 * 3 = 76032 bytes.
        ASSERT_EQ(expected.size(), size_t(c.w) * c.h * 3);
        EXPECT_GT(Psnr(target.Rgb(c.left, c.top, c.w, c.h), expected), c.minimum);
        // Looks at the first pixel past the right edge, where an overlong row would land: x = 176
        // in the full-size cases, x = 98 in the shrunken one.
        EXPECT_EQ(target.Rgb(c.left + c.w, c.top, 1, 1), std::vector<uint8_t>(3, 0x55))
            << "right of the rectangle";
        EXPECT_EQ(target.Rgb(0, c.top + c.h, 1, 1), std::vector<uint8_t>(3, 0x55)) << "below the rectangle";
    }
    // A complete and valid request, so that the refusals below come from the path or the missing
    // request, and the bitmap shows whether a refused call wrote anything.
    Bitmap untouched(64, 48);
    TFrameRequest request{};
    request.right = 64;
    request.bottom = 48;
    request.bitmap = &untouched.header;
    request.bits = untouched.bits.data();
    EXPECT_EQ(CBGetVideofileFrame(dir.file("gone.avi").c_str(), &request), 1);
    EXPECT_EQ(CBGetVideofileFrame(path.c_str(), nullptr), 1);
    EXPECT_EQ(untouched.bits, std::vector<uint8_t>(untouched.bits.size(), 0x55));
    EXPECT_EQ(RenderProjectFrame(movie, &request, 0), 1) << "an arrangement has no picture of its own";
}

// A sound file opens as a project: its length in 1/48000 s as sox states it, its rate; a file
// that is neither project nor sound, or a held background sound whose arrangement was closed,
// fails as the component's 1.
TEST_F(DiscMediaCallbacks, ASoundFilesLengthAndRateAreSoxs) {
    struct Case {
        const char *name, *rate, *seconds;
    } cases[] = {{"tone.wav", "44100", "1.5"}, {"voice.wav", "48000", "0.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, std::string("sox -n -r ") + c.rate + " -c 2 -b 16 @ synth " +
                                                  c.seconds + " sine 440");
        TAudiofileInfo info{};
        ASSERT_EQ(CBGetAudiofileInfo(path.c_str(), &info), 0);
        // soxi -s counts samples per channel at the file's own rate. For tone.wav that is 66150,
        // and 66150 * 48000 / 44100 is 72000 in units of 1/48000 s.
        const std::string soxSamples = Capture("soxi -s '" + path + "'");
        const int64_t rate = std::stoll(Capture("soxi -r '" + path + "'"));
        EXPECT_EQ(info.length.unit, 0u);
        // The tolerance is whole-number division plus one, thus 2 units for both rates in the
        // table.
        EXPECT_NEAR(static_cast<double>(info.length.value), std::stod(soxSamples) * 48000 / rate,
                    48000 / rate + 1);
        EXPECT_GT(info.sampleRate, 0u);
    }
    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << "no sound";
    TAudiofileInfo info{};
    EXPECT_EQ(CBGetAudiofileInfo(nullptr, &info), 1);
    EXPECT_EQ(CBGetAudiofileInfo(text.c_str(), nullptr), 1);
    EXPECT_EQ(CBGetAudiofileInfo(text.c_str(), &info), 1);
    EXPECT_EQ(CBGetAudiofileInfo(dir.file("gone.wav").c_str(), &info), 1);
    // The background sound's arrangement closed by someone else is not used again.
    ASSERT_EQ(BackgroundMediaUpdate(2, dir.file("tone.wav").c_str()), S_OK);
    // tone.wav is still there from the first case of the loop above, and the update has made it
    // the held background sound.
    ASSERT_NE(GetBackgroundMedia(), nullptr);
    // Deletes the arrangement behind the back of the background record, which is not told. The
    // next question must notice this instead of following the old pointer.
    DeleteProjekt(GetBackgroundMedia()->arrangement);
    EXPECT_EQ(CBGetAudiofileInfo(text.c_str(), &info), 1);
}

// The sizes are those identify reads; the pixels those ffmpeg decodes, rows bottom-up and
// filled to whole words; a header without image size gets it computed.
TEST_F(DiscMediaCallbacks, APicturesSizeAndPixelsAreThoseOfTheOutsideTools) {
    // The odd width is on purpose: 101 pixels make 303 bytes, so a row needs one fill byte. The
    // JPEG's 64 pixels make 192 bytes and need none.
    const std::string png = Make("pic.png", "convert -size 101x37 gradient:red-blue @");
    const std::string jpeg = Make("pic.jpg", "convert -size 64x48 plasma:fractal -seed 3 @");
    const std::string bmp =
        Make("pic.bmp", "convert -size 101x20 gradient:green-yellow -type TrueColor BMP3:@");
    // The stored image size of the BMP taken out by hand (bytes 34 to 37 of the file).
    {
        // Opened for reading and writing, which keeps the rest of the file. The size field lies at
        // 14 bytes of file header plus 20 into the info header, and the block's end closes the
        // stream before the picture is read.
        std::fstream f(bmp, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(34);
        const char zero[4] = {};
        f.write(zero, 4);
    }
    for (const std::string& path : {png, jpeg, bmp}) {
        SCOPED_TRACE(path);
        TPictureInfo info{};
        ASSERT_EQ(CBGetPictureInfo(path.c_str(), &info), 0);
        // A negative height would mean rows stored from the top down, so only its amount is
        // compared with identify's.
        EXPECT_EQ(std::to_string(info.width) + "x" + std::to_string(std::abs(info.height)),
                  Capture("identify -format %wx%h '" + path + "'"));
        const uint32_t stride = (static_cast<uint32_t>(info.width) * 3 + 3) & ~3u;
        // The pixel buffer has 64 bytes more than the picture needs, filled with 0xEE, so that
        // writing past the end shows up instead of damaging other memory.
        std::vector<uint8_t> header(40 + 1024, 0), pixels(stride * std::abs(info.height) + 64, 0xEE);
        TPictureLoad load{};
        load.header = header.data();
        load.pixels = pixels.data();
        ASSERT_EQ(CBLoadPicture(path.c_str(), &load), 0);
        BITMAPINFOHEADER h{};
        std::memcpy(&h, header.data(), sizeof h);
        EXPECT_EQ(h.biWidth, info.width);
        EXPECT_EQ(h.biBitCount, 24);
        // Also covers the BMP whose stored size was set to zero: its 101x20 pixels must be
        // reported as 304 * 20 = 6080 bytes.
        EXPECT_EQ(h.biSizeImage, stride * std::abs(h.biHeight));
        EXPECT_EQ(pixels[h.biSizeImage], 0xEE) << "nothing past the picture";
        const std::string out = dir.file("pic.rgb");
        std::remove(out.c_str());
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + path +
                                          "' -f rawvideo -pix_fmt rgb24 '" + out + "'"),
                  0);
        const std::vector<uint8_t> expected = ReadAll(out);
        // Bitmap and Rgb expect a positive height with rows from the bottom up; the copy fits
        // because both sides fill their rows to the same stride.
        Bitmap got(h.biWidth, h.biHeight);
        std::memcpy(got.bits.data(), pixels.data(), h.biSizeImage);
        const double psnr = Psnr(got.Rgb(0, 0, h.biWidth, h.biHeight), expected);
        // JPEG decoders may round and spread colour differently, so 30 is enough there. For PNG
        // and BMP, 50 allows a mean squared error of only about 0.65.
        EXPECT_GT(psnr, path == jpeg ? 30.0 : 50.0);
    }
    // One small zeroed buffer serves as header and as pixels. It is too small for a real picture,
    // but the loads below must all be refused before writing, which the last check confirms.
    std::vector<uint8_t> buffer(64);
    TPictureLoad load{};
    load.header = buffer.data();
    load.pixels = buffer.data();
    TPictureInfo info{};
    const std::string text = dir.file("notes.png");
    std::ofstream(text) << "no picture";
    // Two failures are kept apart: 3 for a missing argument, 1 for a file that is absent or is no
    // picture.
    EXPECT_EQ(CBGetPictureInfo(nullptr, &info), 3);
    EXPECT_EQ(CBGetPictureInfo(png.c_str(), nullptr), 3);
    EXPECT_EQ(CBGetPictureInfo(dir.file("gone.png").c_str(), &info), 1);
    EXPECT_EQ(CBGetPictureInfo(text.c_str(), &info), 1);
    EXPECT_EQ(CBLoadPicture(nullptr, &load), 3);
    EXPECT_EQ(CBLoadPicture(png.c_str(), nullptr), 3);
    TPictureLoad noPixels{};
    noPixels.header = buffer.data();
    EXPECT_EQ(CBLoadPicture(png.c_str(), &noPixels), 3);
    EXPECT_EQ(CBLoadPicture(dir.file("gone.png").c_str(), &load), 1);
    EXPECT_EQ(CBLoadPicture(text.c_str(), &load), 1);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0)) << "a refused picture writes nothing";
}

// The online album is not part of the program: no list is taken.
TEST(DiscAlbum, NoAlbumTakesThePictures) {
    testsupport::ScopedTempDir dir;
    const std::string picture = dir.file("a.jpg");
    std::ofstream(picture) << "x";
    // The item only points at the path's text, so picture has to outlive the calls. The first call
    // has a complete list and an existing file, and is refused like the empty and the missing
    // list.
    const TAlbumItem items[] = {{1, 0, picture.c_str()}};
    EXPECT_EQ(CBUploadPicturesToAlbum(1, items), 1);
    EXPECT_EQ(CBUploadPicturesToAlbum(0, items), 1);
    EXPECT_EQ(CBUploadPicturesToAlbum(1, nullptr), 1);
}
// The movie file the component's disc project names: an open movie of a movie file or backup is
// given back (in its folder, else in the disc project's); another file is looked for beside the
// other path, then asked for; nothing for a reserved argument or a cancelled question.
TEST_F(DiscMediaCallbacks, TheDiscProjectsMovieFileIsFoundOpenBesideOrAsked) {
    const std::string own = dir.str() + "/own/", discFolder = dir.str() + "/disc/";
    // Makes an open one-track movie without saving it to disk, so a match for it can only come
    // from the open projects.
    auto openMovie = [](const char* name, const std::string& folder) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = name;
        d.pd_Folder = folder.c_str();
        return NewProjekt(&d, NP_NO_MASTER);
    };
    ProjektInfo* here = openMovie("Holidays.OV_", own);
    ProjektInfo* there = openMovie("Summer.OV_", discFolder);
    ASSERT_TRUE(here && there);
    // Summer.OV_ is asked for under /elsewhere, where no movie is open; it can be matched only
    // through this folder.
    SetDiscProjectFolder(discFolder.c_str());
    SetDiscProjectFileName("Summer.DIP");
    std::vector<std::string> asked;
    // Notes each question as "kind:text" and cancels it, so the test can tell whether the user
    // would have been asked at all.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.kind + ":" + q.text);
        return IDCANCEL;
    });
    // Zeroes the whole record and then writes the path, cut to the field's size if need be.
    // Callers pass get() of the returned temporary, which lives until the end of the calling
    // statement.
    auto record = [](const std::string& path) {
        auto r = std::make_unique<TDiscProjectFileInfo>();
        std::memset(r.get(), 0, sizeof *r);
        std::snprintf(r->path, sizeof r->path, "%s", path.c_str());
        r->marker = 0x3F;
        return r;
    };
    struct Case {
        std::string path;
        const char* other;
        // The third name is open nowhere: a missing .OV_ file gives null without a question,
        // unlike the missing .OVQ file further down.
        ProjektInfo* answer;
    } cases[] = {
        {own + "Holidays.OV_", nullptr, here},
        {"/elsewhere/Summer.OV_", nullptr, there},
        {"/elsewhere/Winter.OV_", nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBLoadProjectForDisc(record(c.path).get(), nullptr, c.other), c.answer) << c.path;
    // The same path was answered with the open movie just above, so the null now comes from the
    // reserved argument alone.
    int reserved = 1;
    EXPECT_EQ(CBLoadProjectForDisc(record(own + "Holidays.OV_").get(), &reserved, nullptr), nullptr);
    EXPECT_EQ(CBLoadProjectForDisc(nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(asked.empty()) << "an open movie needs no question";

    // A file that is nowhere: the question, cancelled.
    EXPECT_EQ(CBLoadProjectForDisc(record(dir.file("gone/Film.OVQ")).get(), nullptr, nullptr), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    // The hook's kind and colon make up the 11 characters compared; the text behind them is left
    // free.
    EXPECT_EQ(asked[0].substr(0, 11), "FileDialog:") << asked[0];
    // Moved beside the other path: loaded from there without a question.
    const std::string moved = dir.file("Trip.OVQ");
    ProjektInfo* trip = openMovie("Trip.OVQ", dir.str() + "/");
    ASSERT_EQ(SaveProjektFile(trip, moved.c_str(), 1, 0), 1);
    // Were the movie still open, it could be given back from the project list and the search on
    // disk would not be tested.
    DeleteProjekt(trip);
    asked.clear();
    // Only the folder of the other path matters here; the test creates no beside.OVQ. The search
    // has to put Trip.OVQ's name into that folder.
    ProjektInfo* loaded = CBLoadProjectForDisc(record(dir.file("gone/Trip.OVQ")).get(), nullptr,
                                               dir.file("beside.OVQ").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STRCASEEQ(loaded->pi_FileName, "Trip.OVQ");
    // The message is evaluated only if the check fails, so at(0) is not reached while the list is
    // empty.
    EXPECT_TRUE(asked.empty()) << asked.at(0);
    char folder[MAX_PATH] = {};
    ASSERT_EQ(
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder, sizeof folder, 0),
        S_OK);
    EXPECT_EQ(fs::path(folder), fs::path(dir.str() + "/")) << moved;

    // Moved to another drive in the same folder: found there without a question.
    const std::string root = fs::canonical(dir.path()).string();
    // A made-up mount table in the form of Linux's mountinfo: the first line is the root mount
    // with id 20, and the lines added below name 20 as their parent. The mount points use the
    // canonical path, free of symbolic links.
    std::string table = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    int id = 21;
    // The three drives have the same films folder, but only e gets the file. Asking for
    // d/films/Trip.OVQ must therefore lead to e/films/Trip.OVQ.
    for (const char* drive : {"b", "d", "e"}) {
        fs::create_directories(root + "/" + drive + "/films");
        table += std::to_string(id++) + " 20 8:" + std::to_string(id) + " / " + root + "/" + drive +
                 " rw - ext4 /dev/sd" + drive + " rw\n";
    }
    std::ofstream(dir.file("mountinfo")) << table;
    win32::SetMountInfoFileForTesting(dir.file("mountinfo").c_str());
    fs::copy_file(moved, root + "/e/films/Trip.OVQ");
    // Closed again for the same reason as trip above: the movie has to be found on the other
    // drive, not among the open ones.
    DeleteProjekt(loaded);
    asked.clear();
    loaded = CBLoadProjectForDisc(record(root + "/d/films/Trip.OVQ").get(), nullptr, nullptr);
    // Put back before the checks, since a failing ASSERT leaves the test at once and the made-up
    // table would stay in force.
    win32::SetMountInfoFileForTesting(nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(asked.empty()) << asked.at(0);
    ASSERT_EQ(
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder, sizeof folder, 0),
        S_OK);
    EXPECT_EQ(fs::path(folder), fs::path(root + "/e/films/"));
}

class DiscTempFolder : public DiscHostTest {
protected:
    DiscTempFolder() : DiscHostTest({1, 2, 3}) {}
};

// The folder the user chooses goes to the component and becomes the temporary folder; a cancel
// or a missing component changes nothing.
TEST_F(DiscTempFolder, TheChosenFolderGoesToTheComponentAndIsKept) {
    const std::string chosen = dir.file("images"), before = dir.file("temp");
    fs::create_directories(chosen);
    fs::create_directories(before);
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, before.c_str(), 0), S_OK);
    // The hook holds this by reference, so changing it between calls switches the same dialog
    // between cancel and OK.
    bool choose = true;
    win32::SetAnswerHook([&](const win32::Question& q) {
        // Any other kind of question is cancelled too, so only a folder dialog can supply the
        // path.
        if (q.kind != "DirDialog" || !choose)
            return IDCANCEL;
        *q.pathAnswer = chosen;
        return IDOK;
    });
    // Trailing slashes are cut off, so the comparison doesn't depend on whether the folder is
    // stored with one.
    auto temp = [] {
        char folder[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, folder, sizeof folder, 0);
        std::string text = folder;
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        return text;
    };
    // choose is still true, so the 4 comes from the unbound component and not from a cancel; a
    // cancel further down gives 4 as well.
    EXPECT_EQ(CBChooseTempFolder(), 4) << "no component to take it";
    EXPECT_EQ(temp(), before);
    Bind();
    auto componentTemp = DiscMakerExport<const char* (*)()>("DwTempFolder");
    choose = false;
    EXPECT_EQ(CBChooseTempFolder(), 4);
    EXPECT_EQ(temp(), before);
    choose = true;
    ASSERT_EQ(CBChooseTempFolder(), 0);
    // Compared with a slash at the end because fs::path treats "images" and "images/" as
    // different: the component must hold the folder with its slash.
    EXPECT_EQ(fs::path(componentTemp()), fs::path(chosen + "/"));
    EXPECT_EQ(temp(), chosen);
    EXPECT_EQ(SetDiscTempDir(nullptr), 0);
}

// The component's table holds these answers.
TEST(DiscMediaTable, TheTableHoldsTheMediaAndHostCallbacks) {
    // Starts zeroed, so a slot the fill leaves out stays null and fails the comparison.
    DiscMakerCallbackTable table{};
    FillDiscMakerCallbackTable(&table, 0);
    // Slot numbers count from one, so slot 4 is table.slots[3]. The callbacks have different
    // signatures and are cast to one type only to compare addresses; nothing is called through it.
    const std::pair<int, DiscCallback> slots[] = {
        {4, reinterpret_cast<DiscCallback>(&CBLoadProjectForDisc)},
        {18, reinterpret_cast<DiscCallback>(&CBChooseTempFolder)},
        {22, reinterpret_cast<DiscCallback>(&CBGetVideofileInfo)},
        {23, reinterpret_cast<DiscCallback>(&CBGetVideofileFrame)},
        {25, reinterpret_cast<DiscCallback>(&CBGetAudiofileInfo)},
        {45, reinterpret_cast<DiscCallback>(&CBGetPictureInfo)},
        {46, reinterpret_cast<DiscCallback>(&CBLoadPicture)},
        {64, reinterpret_cast<DiscCallback>(&CBUploadPicturesToAlbum)},
    };
    for (const auto& [index, callback] : slots)
        EXPECT_EQ(table.slots[index - 1], callback) << "slot " << index;
}

} // namespace
