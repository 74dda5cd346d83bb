// The arrangement thumbnail on arrangements of ffmpeg-made AVI clips: the search past black
// frames (ffmpeg's blackdetect confirms how long the clip is black), the position and picture
// file sources, the caller's record, and a second call that renders nothing.
#include "video/ArrangementThumbnail.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/TraceLogCapture.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPointsText.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/ThumbnailVideoSource.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <regex>

using namespace avifixtures;

namespace {

// Rows of 64 pixels at three bytes each take 192 bytes, already a multiple of four. BMP-style rows
// of this width therefore carry no padding, and MediaThumbnailFrameComesFromTheFilesReader relies
// on that when it steps by kW * 3.
const int kW = 64, kH = 48;
// Positions and lengths count samples at this rate, so 3 s is 144000.
constexpr int32_t kRate = 48000;

std::mutex g_lock;
// Keyed by the address of the source record. Each entry owns one reference to its stream, which
// ~Arrangement gives back.
std::map<const ProjektInfo*, IWOXVideoStream*> g_readers;
// Runs on through all tests and is never reset, so a test compares two readings of Lookups() and
// not the value itself.
int g_lookups = 0;

// Gives the reader of a source record and counts the call, also when nothing is found. The tests
// take one lookup as one rendered position, so the counter shows how many probes a thumbnail
// needed.
IUnknown* Lookup(const ProjektInfo* source) {
    std::lock_guard lock(g_lock);
    ++g_lookups;
    auto it = g_readers.find(source);
    if (it == g_readers.end())
        return nullptr;
    // The caller gets a reference of its own. It is taken while the lock is held, so ~Arrangement
    // can't release the map's reference between the find and this call.
    it->second->AddRef();
    return it->second;
}

int Lookups() {
    std::lock_guard lock(g_lock);
    return g_lookups;
}

// One arrangement with one track holding one clip from 0 to the clip's end.
struct Arrangement {
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    SampleInfo track{}, media{};
    std::unique_ptr<ProjektInfo> source = std::make_unique<ProjektInfo>();
    PlayListEntry object{};

    // Links the track and the object into the lists by the address of their nodes, so the struct
    // has to stay where it was built. The reader is registered under the source record, which is
    // how Lookup finds it later.
    Arrangement(const std::string& path, double seconds) {
        ProjektInfo& a = *arrangement;
        CountedListInit(&a.pi_SampleInfoList);
        a.pi_Type = PI_TYPE_ARRANGEMENT;
        a.pi_Periods = kRate;
        a.pi_Res[0] = kW;
        a.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        a.pi_Res[1] = kH;
        a.pi_AspectRatio = double(kW) / kH;
        CountedListInit(&track.si_PlayListEntryList);
        ListAddTail(&a.pi_SampleInfoList.list, &track.si_Node, &a.pi_SampleInfoList.count, 0);
        media.si_Flags = SI_VIDEO;
        source->pi_Periods = kRate;
        object.ple_Sample = &media;
        object.ple_PI = source.get();
        // Seconds become samples here: a 50 s clip ends at 2400000.
        object.ple_EndZeit = object.ple_TempEndZeit = int32_t(seconds * kRate);
        object.ple_EndSample = object.ple_OrigEndSample = object.ple_EndZeit;
        object.ple_PictureFlags = GRAPHIC_SOLID;
        object.ple_Volume = PLE_DEFAULT_VOLUME;
        ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count, 0);
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        IWOXVideoStream* stream = nullptr;
        if (plugIn) {
            // The queried interface holds its own reference, so the stream outlives the release of
            // the plug-in below.
            plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
            plugIn->Release();
        }
        EXPECT_NE(stream, nullptr);
        if (stream) {
            EXPECT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
            std::lock_guard lock(g_lock);
            // The reference from QueryInterface passes to the map. A stream that failed to open is
            // stored too, so the destructor still releases it.
            g_readers[source.get()] = stream;
        }
    }
    ~Arrangement() {
        PictureDescription& p = arrangement->pi_Picture;
        // The rendered picture stays in the arrangement's record after the call, so it is freed
        // here with the length and memory type noted beside it.
        if (p.pd_Thumbnail)
            CoreFree(p.pd_Thumbnail, p.pd_ThumbnailLength, TMemoryType(p.pd_ThumbnailType));
        std::lock_guard lock(g_lock);
        auto it = g_readers.find(source.get());
        // There is no entry when the constructor got no stream.
        if (it != g_readers.end()) {
            it->second->Release();
            g_readers.erase(it);
        }
    }
};

// Takes over the reference of a returned frame without adding one and releases it at the end of
// the scope. Null is allowed, but Pixels() needs a frame, so the tests assert on p first.
struct Frame {
    IWOXVideoFrame* p = nullptr;
    explicit Frame(IWOXVideoFrame* f) : p(f) {}
    ~Frame() {
        if (p)
            p->Release();
    }
    Bytes Pixels() const {
        const BITMAPINFOHEADER* h = p->GetBitmapInfo();
        // The height of a DIB is negative when its rows run top-down, hence the absolute value.
        // The copy covers whole rows, including any padding.
        return Bytes(p->GetBits(), p->GetBits() + GetDIBStride(h) * std::abs(h->biHeight));
    }
};

// The brightest byte of any colour channel, 0 for an empty buffer. The tests use it to tell black
// (at most 20) from the test pattern (over 100).
int MaxByte(const Bytes& b) {
    int m = 0;
    for (uint8_t v : b)
        m = std::max<int>(m, v);
    return m;
}

class ArrangementThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test reaches the clips
        // without ffmpeg.
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        RegisterVideoFrameRequestServices();
        SetVideoSourceReaderLookup(&Lookup);
    }
    // blackSeconds of black, then the test pattern for patternSeconds, 5 frames a second.
    std::string BlackThenPattern(const std::string& name, int blackSeconds, int patternSeconds) {
        const std::string path = dir.file(name);
        const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
        // Two generated inputs are joined by the concat filter, which needs them equal in size;
        // both use 5 frames a second, so 2 s of black are 10 frames. Raw BGR video loses nothing,
        // which lets tests compare pictures byte for byte.
        EXPECT_TRUE(MakeAvi(
            path, "color=black:size=" + size + ":rate=5:duration=" + std::to_string(blackSeconds),
            "-filter_complex [0:v][1:v]concat=n=2:v=1[v] -map [v] -c:v rawvideo -pix_fmt bgr24",
            "-f lavfi -i testsrc=size=" + size + ":rate=5:duration=" + std::to_string(patternSeconds)));
        return path;
    }
    testsupport::ScopedTempDir dir;
};

// ffmpeg's own view of where the clip is black.
std::pair<double, double> BlackDetect(const std::string& path) {
    std::string out;
    // ffmpeg writes its log to stderr, so it is redirected into the captured output. Only black
    // stretches of at least one second are reported.
    testsupport::RunCommand("ffmpeg -nostdin -hide_banner -i " + path +
                                " -vf blackdetect=d=1:pix_th=0.10 -an -f null - 2>&1",
                            &out);
    std::smatch m;
    // Without a match the result is -1 for both times, which can't pass as a real stretch.
    if (!std::regex_search(out, m, std::regex("black_start:([0-9.]+) black_end:([0-9.]+)")))
        return {-1, -1};
    return {std::stod(m[1]), std::stod(m[2])};
}

// The distance between probes doubles: 1, 2, 4, 8 and 16 s add up to 31 s, still inside the 40 s
// of black. The search therefore ends without a picture and returns the last black frame instead
// of null.
TEST_F(ArrangementThumbnailTest, FortyBlackSecondsKeepTheProbeAt31SecondsAndTrace) {
    const std::string path = BlackThenPattern("black40.avi", 40, 10);
    const auto black = BlackDetect(path);
    EXPECT_DOUBLE_EQ(black.first, 0.0);
    // One frame lasts 0.2 s at this rate, so the tolerance is just over one frame.
    EXPECT_NEAR(black.second, 40.0, 0.21);
    Arrangement a(path, 50.0);
    a.arrangement->pi_StateFlags |= PI_STATE_THUMBNAIL_OUTDATED;
    modeltest::TraceLogCapture trace;
    const int before = Lookups();
    Frame thumbnail(GetThumbnailFromVIP(a.arrangement.get(), nullptr));
    ASSERT_NE(thumbnail.p, nullptr);
    // Probes at 0, 1, 3, 7, 15 and 31 s; 63 s lies past the minute.
    EXPECT_EQ(Lookups() - before, 6);
    EXPECT_LE(MaxByte(thumbnail.Pixels()), 20);
    EXPECT_TRUE(trace.Has("GetThumbnailFromVIP didn't find a non black video frame between 0 and 60000 ms"));
    EXPECT_FALSE(a.arrangement->pi_StateFlags & PI_STATE_THUMBNAIL_OUTDATED);
}

TEST_F(ArrangementThumbnailTest, SearchStopsAtTheFirstPictureAndEqualsThatPosition) {
    const std::string path = BlackThenPattern("black2.avi", 2, 6);
    Arrangement a(path, 8.0);
    const int before = Lookups();
    Frame found(GetThumbnailFromVIP(a.arrangement.get(), nullptr));
    ASSERT_NE(found.p, nullptr);
    EXPECT_EQ(Lookups() - before, 3); // 0 and 1 s black, 3 s the pattern
    const BITMAPINFOHEADER* h = found.p->GetBitmapInfo();
    // 128 x 96: the largest 4:3 rectangle inside the default 128 x 128.
    EXPECT_EQ(h->biWidth, 128);
    EXPECT_EQ(h->biHeight, 96);
    EXPECT_GT(MaxByte(found.Pixels()), 100);
    const Bytes searched = found.Pixels();

    // The same picture through a caller's record of the position 3 s; stored in the arrangement's.
    PictureDescription record{};
    record.pd_Kind = THUMBNAIL_SOURCE_POSITION;
    record.pd_Position = 3 * kRate;
    // The first call has already stored a picture; this flag asks for a new one. The call clears
    // it again, as checked below.
    record.pd_Flags = THUMBNAIL_RENEW;
    Frame at(GetThumbnailFromVIP(a.arrangement.get(), &record));
    ASSERT_NE(at.p, nullptr);
    EXPECT_EQ(at.Pixels(), searched);
    // The caller's record only says what to render. The picture belongs to the arrangement's
    // record, so there is nothing to free in this one.
    EXPECT_EQ(record.pd_Thumbnail, nullptr);
    EXPECT_NE(a.arrangement->pi_Picture.pd_Thumbnail, nullptr);
    EXPECT_FALSE(record.pd_Flags & THUMBNAIL_RENEW);

    // Nothing changed: the stored picture again, nothing rendered.
    const int rendered = Lookups();
    Frame again(GetThumbnailFromVIP(a.arrangement.get(), nullptr));
    ASSERT_NE(again.p, nullptr);
    EXPECT_EQ(Lookups(), rendered);
    EXPECT_EQ(again.Pixels(), searched);
}

TEST_F(ArrangementThumbnailTest, MovedPictureFileIsFoundInTheProjectFolder) {
    const std::string picture = dir.file("cover.bmp");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=200x100 "
                                      "-frames:v 1 -pix_fmt bgr24 " +
                                      picture),
              0);
    Arrangement a(BlackThenPattern("clip.avi", 1, 1), 2.0);
    // The stored path below points to a folder that doesn't exist, so only its file name, looked
    // up in this project folder, can lead to the picture.
    std::snprintf(a.arrangement->pi_DirName, sizeof a.arrangement->pi_DirName, "%s",
                  dir.path().string().c_str());
    PictureDescription& own = a.arrangement->pi_Picture;
    own.pd_Kind = THUMBNAIL_SOURCE_FILE;
    std::snprintf(own.pd_Path, sizeof own.pd_Path, "%s", "/gone/elsewhere/cover.bmp");
    own.pd_Flags = THUMBNAIL_RENEW;
    Frame thumbnail(GetThumbnailFromVIP(a.arrangement.get(), nullptr));
    ASSERT_NE(thumbnail.p, nullptr);
    // The path that was found replaces the lost one in the record.
    EXPECT_EQ(std::string(own.pd_Path), picture);
    EXPECT_EQ(thumbnail.p->GetBitmapInfo()->biWidth, 128); // 2:1 inside 128 x 128
    EXPECT_EQ(thumbnail.p->GetBitmapInfo()->biHeight, 64);

    // Missing everywhere: the automatic search takes over.
    std::snprintf(own.pd_Path, sizeof own.pd_Path, "%s", "/gone/missing.bmp");
    // The first call used up the flag, so it is set again for the changed path.
    own.pd_Flags = THUMBNAIL_RENEW;
    Frame searched(GetThumbnailFromVIP(a.arrangement.get(), nullptr));
    EXPECT_NE(searched.p, nullptr);
    EXPECT_EQ(own.pd_Kind, THUMBNAIL_SOURCE_AUTOMATIC);
    EXPECT_EQ(own.pd_Path[0], '\0');
}

TEST_F(ArrangementThumbnailTest, NoVisualObjectOrArrangementGivesNull) {
    EXPECT_EQ(GetThumbnailFromVIP(nullptr, nullptr), nullptr);
    Arrangement a(BlackThenPattern("short.avi", 1, 1), 2.0);
    // Without the video flag the object has nothing to show, although its reader is still
    // registered.
    a.media.si_Flags = 0; // an audio object only
    EXPECT_EQ(GetThumbnailFromVIP(a.arrangement.get(), nullptr), nullptr);
    EXPECT_EQ(a.arrangement->pi_Picture.pd_Thumbnail, nullptr);
}

// The media thumbnails of the model take their video frames through the registered source: the
// frame at one second of a 3 s clip equals ffmpeg's decode of frame 5.
TEST_F(ArrangementThumbnailTest, MediaThumbnailFrameComesFromTheFilesReader) {
    const std::string path = dir.file("pattern.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=5:duration=3", "-c:v rawvideo -pix_fmt bgr24"));
    RegisterThumbnailVideoSource([](const char*) { return int32_t(THUMBNAIL_VIDEO_IMPORT_TYPE); }, nullptr);
    const DWORD aviModule[4] = {0, 0, 0, 0};
    int32_t length = 0;
    double aspect = 0;
    BITMAPINFOHEADER* frame = LoadVideoThumbnail(path.c_str(), &length, 0, aviModule, &aspect);
    // Unregistered before the first assertion on the result, because a failing ASSERT leaves the
    // test at once and would keep the source registered for later tests.
    RegisterThumbnailVideoSource(nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->biWidth, kW);
    ASSERT_EQ(frame->biHeight, kH);
    const Bytes want = FfmpegFrame(dir, path, 5);
    ASSERT_EQ(want.size(), size_t(kW * kH * 3));
    // The pixels follow the 40 bytes of the BITMAPINFOHEADER directly, as a 24-bit DIB has no
    // colour table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + 40;
    Bytes got;
    // The DIB stores its bottom row first, while ffmpeg's frame starts at the top. Row 47 is
    // copied first and row 0 last, so both have the same order.
    for (int y = kH - 1; y >= 0; --y)
        got.insert(got.end(), bits + y * kW * 3, bits + (y + 1) * kW * 3);
    EXPECT_EQ(got, want);
    FreeThumbnailDIB(frame, length);

    // No reader for the module: no frame, and no crash on the unknown id.
    CReaderThumbnailSource source([](const char*) { return int32_t(45); }, nullptr);
    const DWORD unknown[4] = {0x12345678, 0x9ABCDEF0, 1, 2};
    EXPECT_FALSE(source.Open(path.c_str(), unknown));
    EXPECT_FALSE(source.Open(dir.file("missing.avi").c_str(), aviModule));
    const uint8_t* image = nullptr;
    // Both opens failed, so the source has no frame and a duration of 0.
    EXPECT_EQ(source.GetFrame(0, &image), nullptr);
    EXPECT_EQ(source.GetDuration(), 0);
}

TEST(ThumbnailVideoSource, ModuleIdFromFourWords) {
    const DWORD words[4] = {0x56D398DF, 0x4D6DF37D, 0x3E8BCC94, 0x393A6CA3};
    // The whole id is compared, so words in the wrong order would fail too.
    EXPECT_TRUE(IsEqualGUID(ModuleIdFromWords(words), CLSID_WOXMpeg2Reader));
}

} // namespace
