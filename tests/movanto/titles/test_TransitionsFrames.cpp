// Transitions chosen by their menu numbers on two ffmpeg-made clips (testsrc, smptebars; 5 s,
// 720x576, 25 frames per second), rendered by the video engine frame by frame and checked by
// transition_frames_check.py against ffmpeg's xfade and fade filters and a numpy model of the
// cross-fade's weights; and the natural length of an ffmpeg-made alpha-mask video.
#include "TransitionsFixture.h"

#include "../Formate/import/AviFixtures.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectPointsText.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <deque>
#include <map>

using namespace transitionstest;
using namespace transitions;

namespace {

// The size of the made clips and of the requested frames alike, so the engine's output can be
// compared pixel by pixel without scaling.
constexpr int kW = 720, kH = 576;

// Maps each source to its opened stream and owns one reference to each. It is global because the
// lookup is registered as a plain function pointer, which cannot carry the fixture along.
std::map<const ProjektInfo*, IWOXVideoStream*> g_readers;

IUnknown* Lookup(const ProjektInfo* source) {
    auto it = g_readers.find(source);
    if (it == g_readers.end())
        return nullptr;
    // The caller receives a reference of its own; the map keeps the one it holds until TearDown.
    it->second->AddRef();
    return it->second;
}

class TransitionFramesTest : public TransitionsTest {
protected:
    void SetUp() override {
        TransitionsTest::SetUp();
        // Without ffmpeg there are no clips to compare, so the tests are skipped and not failed.
        // TearDown still runs then, and finds an empty map.
        if (!avifixtures::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        RegisterVideoFrameRequestServices();
        SetVideoSourceReaderLookup(&Lookup);
        a = Make("A.avi", "testsrc");
        b = Make("B.avi", "smptebars");
    }
    void TearDown() override {
        // The lookup is taken away before the streams are released, so that nothing can be handed
        // a stream that is already gone.
        SetVideoSourceReaderLookup(nullptr);
        for (auto& [source, stream] : g_readers)
            stream->Release();
        g_readers.clear();
        TransitionsTest::TearDown();
    }
    std::string Make(const std::string& name, const std::string& source) {
        const std::string path = dir.file(name);
        // Uncompressed 24-bit video, so no codec loss gets into the comparison. Five seconds at 25
        // frames per second make the frames 0 to 124.
        EXPECT_TRUE(avifixtures::MakeAvi(path, source + "=size=720x576:rate=25:duration=5", "-c:v rawvideo -pix_fmt bgr24"));
        return path;
    }
    // The clip on the first track over [start, start + 5 s), reading the file.
    PlayListEntry* Film(ProjektInfo* p, const std::string& path, int32_t start) {
        PlayListEntry* o = Clip(p, 0, start, start + 5 * kRate, &video);
        // Each clip gets a source of its own, whose address serves as the key in the reader map
        // and as the clip's ple_PI.
        ProjektInfo& source = sources.emplace_back();
        source.pi_Periods = kRate;
        o->ple_PI = &source;
        o->ple_PictureFlags = GRAPHIC_SOLID;
        o->ple_Volume = PLE_DEFAULT_VOLUME;
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        IWOXVideoStream* stream = nullptr;
        if (plugIn) {
            // The stream interface holds its own reference, so the plug-in's first one can be
            // given back at once.
            plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
            plugIn->Release();
        }
        EXPECT_NE(stream, nullptr);
        if (stream && stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) == S_OK)
            g_readers[&source] = stream;
        return o;
    }
    // The engine's frames at the frame numbers, top-down, one after the other, in a file.
    std::string Render(ProjektInfo* p, int firstFrame, int count) {
        // The name carries the first frame alone, so renders within one test need different first
        // frames to keep their files apart.
        const std::string path = dir.file("engine" + std::to_string(firstFrame) + ".raw");
        std::ofstream out(path, std::ios::binary);
        for (int k = 0; k < count; ++k) {
            VideoFrameRequest request;
            InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
            IWOXVideoFrame* f = GetVideoFrameFromVIP(p, (firstFrame + k) * kFrame, &request, 0, nullptr, nullptr);
            EXPECT_NE(f, nullptr);
            if (!f)
                return path;
            const BITMAPINFOHEADER* h = f->GetBitmapInfo();
            const BYTE* bits = f->GetBits();
            // Bitmap rows are padded to a multiple of 4 bytes. At this width 3 * 720 = 2160
            // already is one, so nothing is added.
            const int stride = (3 * kW + 3) & ~3;
            // The bitmap stores its lowest row first; writing from the last row back gives the
            // top-down order the script reads, without the padding.
            for (int y = kH - 1; y >= 0; --y)
                out.write(reinterpret_cast<const char*>(bits + y * stride), 3 * kW);
            EXPECT_EQ(h->biWidth, kW);
            f->Release();
        }
        return path;
    }
    // Runs the comparison script and returns its exit code, 0 for a match. What the script
    // printed, errors included, becomes the failure message.
    int Check(const std::string& args) {
        std::string out;
        const int rc = testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR
                                               "/tests/movanto/titles/transition_frames_check.py " +
                                                   args + " 2>&1",
                                               &out);
        if (rc != 0)
            ADD_FAILURE() << out;
        return rc;
    }
    std::string a, b;
    // A deque, because adding at its end leaves the earlier elements where they are; the clips and
    // the reader map hold their addresses.
    std::deque<ProjektInfo> sources;
};

TEST_F(TransitionFramesTest, TheCrossFadeOfTheMenuIsFfmpegsFade) {
    ProjektInfo* p = NewArrangement();
    PlayListEntry* first = Film(p, a, 0);
    PlayListEntry* second = Film(p, b, 5 * kRate);
    ASSERT_TRUE(ApplyTransitionToPLE(p, first, 1, false));
    ASSERT_EQ(second->ple_StartZeit, 4 * kRate) << "one second of overlap";
    // The overlap runs from 4 to 5 seconds, which is 4 * 25 = 100 up to frame 124: 25 frames.
    const std::string raw = Render(p, 100, 25);
    EXPECT_EQ(Check("cross " + a + " " + b + " 720 576 100 25 " + raw), 0);
}

TEST_F(TransitionFramesTest, ThroughBlackFadesOutAndInAndTheStartFadesIn) {
    ProjektInfo* p = NewArrangement();
    PlayListEntry* first = Film(p, a, 0);
    PlayListEntry* second = Film(p, b, 5 * kRate);
    ASSERT_TRUE(ApplyTransitionToPLE(p, first, 2, false));
    EXPECT_EQ(first->ple_EndOffset, kRate / 2);
    EXPECT_EQ(second->ple_StartOffset, kRate / 2);
    EXPECT_EQ(second->ple_StartZeit, 5 * kRate);
    // The start menu's second item on the first clip: its fade-in, the default half second.
    SetTreatAsFirst(first, true);
    ASSERT_TRUE(ApplyTransitionToPLE(p, first, 2, false));
    EXPECT_EQ(first->ple_StartOffset, kRate / 2);
    EXPECT_EQ(first->ple_StartZeit, 0);
    // Without a cross-fade the clips fade to and from black by their own fade lengths.
    EXPECT_EQ(Check("out " + a + " 720 576 4.5 0.5 112 13 " + Render(p, 112, 13)), 0);
    EXPECT_EQ(Check("in " + b + " 720 576 0 0.5 0 13 " + Render(p, 125, 13)), 0);
    EXPECT_EQ(Check("in " + a + " 720 576 0 0.5 0 13 " + Render(p, 0, 13)), 0);
}

TEST_F(TransitionFramesTest, AnAlphaVideoLastsAsManyFramesAsFfprobeCounts) {
    const std::string wipe = dir.file("Plugins/wipe.avi");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                      "\"gradients=size=320x240:rate=25:duration=1.92,format=gray\" -c:v rawvideo " +
                                      wipe),
              0);
    std::string out;
    testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames -of csv=p=0 " +
                                wipe,
                            &out);
    // 1.92 s * 25 = 48 frames, counted by ffprobe independently of the engine, so the expected
    // lengths below rest on the file itself.
    ASSERT_EQ(std::stoi(out), 48);
    CTransitionInfo t;
    // The kind is left open and worked out from the file; the next line checks that it was found
    // to be an alpha video.
    ASSERT_TRUE(t.SetType(TRANSITION_NOT_SET, wipe));
    ASSERT_EQ(t.kind, TRANSITION_ALPHA);
    ProjektInfo* p = NewArrangement();
    EXPECT_EQ(t.GetDefaultLength(p), 48 * kFrame);
    // A fresh object, so that nothing worked out for the arrangement above can serve here. Without
    // an arrangement the length is in samples at 44100 Hz: 44100 / 25 = 1764 for a frame.
    CTransitionInfo again;
    ASSERT_TRUE(again.SetType(TRANSITION_NOT_SET, wipe));
    EXPECT_EQ(again.GetDefaultLength(nullptr), 48 * 1764) << "at 44100 Hz";
}

} // namespace

namespace {

TEST_F(TransitionFramesTest, AnAlphaVideoTransitionOverlapsTheClipsByItsLength) {
    const std::string wipe = dir.file("Plugins/wipe.avi");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                      "\"gradients=size=320x240:rate=25:duration=1.92,format=gray\" -c:v rawvideo " +
                                      wipe),
              0);
    ProjektInfo* p = NewArrangement();
    PlayListEntry* first = Film(p, a, 0);
    PlayListEntry* second = Film(p, b, 5 * kRate);
    CTransitionInfo t;
    ASSERT_TRUE(t.SetType(TRANSITION_NOT_SET, wipe));
    // The length -1 asks for the transition's natural length, so the overlap becomes the mask's 48
    // frames, 1.92 s, and not the one second of the cross-fade test.
    ASSERT_TRUE(t.ApplyToPLE(first, -1, false));
    EXPECT_EQ(first->ple_EndZeit - second->ple_StartZeit, 48 * kFrame);
    EXPECT_EQ(first->ple_EndOffset, 0) << "no fades: the mask video mixes the clips";
    EXPECT_EQ(second->ple_StartOffset, 0);
}

} // namespace
