// The import module "woxdsread.dll" loaded from RegModule of the component folder: MPEG files made
// by ffmpeg read through the graph, beside ffprobe and ffmpeg's decode.
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/ImportModules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <dshow.h>
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs ffprobe on the first video stream and keeps the first line of its answer, so a value
// repeated on later lines does no harm. An answer without a line end is kept whole, because substr
// takes npos as "to the end". An empty answer stays empty, and the std::stoi and std::stod calls
// on it in the tests would then throw.
std::string ProbeFirst(const std::string& path, const char* entry) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" +
                                std::string(entry) + " -of default=nw=1:nk=1 " + path,
                            &out);
    return out.substr(0, out.find_first_of("\r\n"));
}

// Decodes picture n alone, counted from 0, into packed top-down BGR rows. The backslash before the
// comma reaches ffmpeg's filter parser, which would otherwise take the comma as the start of
// another filter. An empty result stands for a failed run, and WorstDifference turns that into
// 256.
Bytes FfmpegFrame(const std::string& dir, const std::string& path, int n) {
    const std::string out = dir + "/ref.raw";
    // The same file name serves every call, so the last picture is removed first and cannot be
    // taken for the new one.
    std::remove(out.c_str());
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -vf \"select=eq(n\\," +
                                std::to_string(n) + ")\" -vsync 0 -frames:v 1" +
                                testsupport::kFfmpegRgbScaling + " -pix_fmt bgr24 -f rawvideo " + out) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Answers the largest difference of a single colour byte. The frame's rows are bottom-up and
// padded, the reference's top-down and packed. Two bytes differ by at most 255, so the 256 for a
// reference of the wrong size fails whatever limit a test sets within that range.
int WorstDifference(const BITMAPINFOHEADER* frame, const Bytes& topDown) {
    const int w = frame->biWidth, h = std::abs(frame->biHeight);
    // Rows of a DIB fill whole groups of four bytes: a width of 33 has 99 bytes of pixels and a
    // pitch of 100, while 720 gives 2160 with no padding.
    const int pitch = (3 * w + 3) & ~3;
    if (topDown.size() != size_t(3 * w * h))
        return 256;
    // The pixels are taken to start right behind the header, as in a packed 24-bit DIB without
    // colour table or masks.
    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst, std::abs(int(bits[size_t(h - 1 - y) * size_t(pitch) + size_t(x)]) -
                                             int(topDown[size_t(y) * size_t(3 * w) + size_t(x)])));
    return worst;
}

// Gets the class object straight from the module's DllGetClassObject, so the class needs no
// registration. Null comes back when the library, the export or the class object is not there. The
// caller owns one reference to the reader. The module is not freed here, since the reader's code
// lives in it.
IWOXVideoStream* MakeReader() {
    const std::string path = MOVANTO_BINARY_DIR "/lib/movanto/RegModule/woxdsread.dll";
    HMODULE module = LoadLibraryA(path.c_str());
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

// For each file, the stream's size and rate are held against ffprobe, then single pictures against
// ffmpeg's decode. Without the two tools on the path there is nothing to compare with, so the test
// is skipped.
TEST(WoxDSRead, MpegThroughTheGraphEqualsFfmpeg) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testsupport::ScopedTempDir dir;
    // One program stream at a whole rate with B pictures, and one transport stream at 30000/1001.
    // Both last two seconds, about 50 and 59 pictures, so the highest picture read below, 33, lies
    // inside each.
    const struct {
        const char* name;
        const char* args;
    } files[] = {
        {"pal.mpg", "testsrc=size=720x576:rate=25 -t 2 -c:v mpeg2video -q:v 3 -g 12 -bf 2 -f vob"},
        {"ntsc.ts", "testsrc=size=704x480:rate=30000/1001 -t 2 -c:v mpeg2video -q:v 3 -g 15 -f mpegts"},
    };
    for (const auto& f : files) {
        const std::string path = dir.file(f.name);
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
                                          std::string(f.args) + " " + path),
                  0);
        IWOXVideoStream* reader = MakeReader();
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->CheckFile(path.c_str(), nullptr, nullptr), S_OK);
        ASSERT_EQ(reader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK) << f.name;
        VideoStreamInfo info{};
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        ASSERT_EQ(reader->GetStreamInfo(&info), S_OK);
        EXPECT_EQ(info.vsi_Source.right, std::stoi(ProbeFirst(path, "width")));
        EXPECT_EQ(info.vsi_Source.bottom, std::stoi(ProbeFirst(path, "height")));
        // ffprobe gives the rate as a fraction: "30000/1001" is split at the slash and divided to
        // 29.97003.
        const std::string rate = ProbeFirst(path, "r_frame_rate");
        EXPECT_NEAR(info.vsi_FrameRate,
                    std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1)),
                    1e-6);
        ASSERT_EQ(reader->BeginFrameRead(2, 0, 0), S_OK);
        const double fps = info.vsi_FrameRate;
        // On from the start, a jump ahead, one back, and random pictures.
        const struct {
            int frame;
            uint32_t flags;
        } reads[] = {{0, 2}, {1, 2}, {2, 2}, {20, 2}, {21, 2}, {8, 2}, {33, 0}, {13, 0}};
        // At 30000/1001, picture 1 lasts from 33.37 to 66.73 ms. Its start cut to whole
        // milliseconds would be 33, which still belongs to picture 0; the middle, 50.05 cut to 50,
        // is surely inside.
        for (const auto& r : reads) {
            // Inside the picture's time, not on its edge: milliseconds do not hit 1001-based starts.
            int64_t position = int64_t((r.frame + 0.5) * 1000.0 / fps), duration = 0;
            BITMAPINFOHEADER* frame = nullptr;
            ASSERT_EQ(reader->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, &duration, &frame, 0, r.flags),
                      S_OK)
                << f.name << " frame " << r.frame;
            // The call has replaced the position asked for by the picture's own start. Whole
            // milliseconds cannot hold 33.37, hence the tolerance of 1.
            EXPECT_NEAR(double(position), r.frame * 1000.0 / fps, 1.0) << f.name << " frame " << r.frame;
            // One step per colour byte is allowed for rounding between the two decodes.
            EXPECT_LE(WorstDifference(frame, FfmpegFrame(dir.str(), path, r.frame)), 1)
                << f.name << " frame " << r.frame;
        }
        EXPECT_EQ(reader->EndFrameRead(), S_OK);
        reader->Release();
    }
}

TEST(WoxDSRead, RefusesWhatIsNoMpeg) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testsupport::ScopedTempDir dir;
    const std::string junk = dir.file("junk.mpg");
    ASSERT_EQ(testsupport::RunCommand("head -c 4000 /dev/zero > " + junk), 0);
    IWOXVideoStream* reader = MakeReader();
    ASSERT_NE(reader, nullptr);
    // S_FALSE is a success code, so it is compared exactly; a FAILED test would not notice it.
    EXPECT_EQ(reader->CheckFile(junk.c_str(), nullptr, nullptr), S_FALSE);
    EXPECT_TRUE(FAILED(reader->InitVideoStream(junk.c_str(), MEDIASUBTYPE_RGB24, 0)));
    EXPECT_TRUE(FAILED(reader->InitVideoStream(dir.file("missing.mpg").c_str(), MEDIASUBTYPE_RGB24, 0)));
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    // After two failed opens the reader holds no stream, and asking for its data gives this code
    // rather than an empty record.
    EXPECT_EQ(reader->GetStreamInfo(&info), OLE_E_ADVF);
    reader->Release();
}

// The program's factory of the module finds it in RegModule and makes its reader.
TEST(WoxDSRead, TheProgramsFactoryMakesTheReader) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Has to be set before the factory is called, as it names the folder that contains RegModule.
    setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
    IWOXVideoImportPlugIn* plugIn = CreateWoxDSReader();
    ASSERT_NE(plugIn, nullptr);
    ImportModuleInfo info{};
    ASSERT_EQ(plugIn->GetModuleInfo(&info), S_OK);
    EXPECT_EQ(info.imi_ModuleId, CLSID_WOXDSReader);
    EXPECT_STREQ(info.imi_IncludeExtensions, "MPG|MPEG|MPE|M1V|M2V|MPV|VOB|TS|M2T|M2TS|MTS");
    // Both strings come from the COM task allocator and belong to the caller once GetModuleInfo
    // has succeeded.
    CoTaskMemFree(info.imi_IncludeExtensions);
    CoTaskMemFree(info.imi_Name);
    IWOXVideoStream* stream = nullptr;
    // The plug-in gives the stream interface itself; that reference is released apart from the
    // plug-in's own.
    EXPECT_EQ(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream)), S_OK);
    if (stream)
        stream->Release();
    plugIn->Release();
}

} // namespace
