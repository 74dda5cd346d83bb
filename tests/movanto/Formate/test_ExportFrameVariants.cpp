// The frames an export produces without rendering them: the still pictures of an exporter that
// shows one picture for a whole segment, and the YUY2 pictures taken straight from an untouched
// video's source; every refusal falls back to rendering for the rest of the segment, every
// failure ends the export. Beside them the question whether an arrangement holds large video.
#include "ExportFixture.h"
#include "SegmenterArrangement.h"
#include "SizedVideoReader.h"
#include "Yuy2Reader.h"

#include "Formate/ModuleHost.h"
#include "model/ModelWalk.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exporttest;

namespace {

// The recording exporter with still pictures and YUY2 pictures on offer.
class VariantExporter : public MockExporter, public IWOXStillExport, public IWOXColorFormatSupport {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (offersStill && IsEqualGUID(iid, IID_IWOXStillExport)) {
            *out = static_cast<IWOXStillExport*>(this);
        } else if (takesYuy2 && IsEqualGUID(iid, IID_IWOXColorFormatSupport)) {
            *out = static_cast<IWOXColorFormatSupport*>(this);
        } else {
            return MockExporter::QueryInterface(iid, out);
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }

    STDMETHODIMP SetStillImage(uint32_t, uint64_t frames, BITMAPINFOHEADER* picture, uint32_t) override {
        calls.push_back("SetStillImage " + std::to_string(frames));
        stillHeaders.push_back(*picture);
        return stillImageAnswer;
    }
    STDMETHODIMP WriteStillFrame(uint32_t, uint64_t frame, uint32_t* written, uint32_t flags) override {
        calls.push_back("WriteStillFrame");
        stillIndexes.push_back(frame);
        stillFlags.push_back(flags);
        *written = 100;
        return stillIndexes.size() - 1 == stillFrameAnswerAt ? stillFrameAnswer : S_OK;
    }
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t, uint32_t) override {
        return IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) ? S_OK : S_FALSE;
    }
    STDMETHODIMP WriteVideoFrame(uint32_t format, uint64_t index, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t flags) override {
        const bool yuy2 = picture->biCompression == MEDIASUBTYPE_YUY2.Data1;
        if (yuy2) {
            yuy2Flags.push_back(flags);
            yuy2Bytes.push_back(reinterpret_cast<const uint8_t*>(picture)[sizeof *picture]);
        }
        const HRESULT hr = MockExporter::WriteVideoFrame(format, index, picture, written, flags);
        if (yuy2)
            calls.back() = "WriteVideoFrame YUY2";
        return yuy2 && FAILED(yuy2WriteAnswer) ? yuy2WriteAnswer : hr;
    }

    // The calls of the frames in short: S<n> a still picture for n frames, W a still frame,
    // V a rendered frame, Y a YUY2 frame, A a frame's sound.
    std::string Frames() const {
        std::string out;
        for (const std::string& c : calls) {
            std::string letter;
            if (c.rfind("SetStillImage ", 0) == 0)
                letter = "S" + c.substr(14);
            else if (c == "WriteStillFrame")
                letter = "W";
            else if (c == "WriteVideoFrame")
                letter = "V";
            else if (c == "WriteVideoFrame YUY2")
                letter = "Y";
            else if (c == "WriteAudioBuffer")
                letter = "A";
            if (!letter.empty())
                out += (out.empty() ? "" : " ") + letter;
        }
        return out;
    }

    bool offersStill = true, takesYuy2 = false;
    HRESULT stillImageAnswer = S_OK, stillFrameAnswer = S_OK, yuy2WriteAnswer = S_OK;
    size_t stillFrameAnswerAt = size_t(-1);
    std::vector<BITMAPINFOHEADER> stillHeaders;
    std::vector<uint64_t> stillIndexes;
    std::vector<uint32_t> stillFlags, yuy2Flags;
    std::vector<uint8_t> yuy2Bytes;
};

} // namespace

class VariantExport : public ExportTest {
protected:
    // Exports [0, length) of the arrangement to a 64 x 48 picture at 25 frames a second with the
    // tone's sound, the exporter's capabilities added.
    HRESULT Export(ProjektInfo* a, VariantExporter& e, int32_t length, uint32_t caps) {
        e.SetAudio(2, 44100);
        e.SetVideo(64, 48, 25.0);
        e.info.vsi_Flags |= caps;
        ExportJobParams job = Job(a, &e, dir.file("variant.bin"));
        job.ejp_RangeMode = EJR_EXPLICIT;
        job.ejp_RangeStart = 0;
        job.ejp_RangeLength = length;
        CExport run;
        return run.Run(&job);
    }
};

// An exporter of still pictures gets each segment's picture once, with the segment's length in
// frames, and then every frame of it; a refusal of the picture renders the whole segment, a
// refusal of a frame renders the rest of it, and a failure of either ends the export.
TEST_F(VariantExport, StillPictureSegments) {
    const struct {
        const char* name;
        bool offers;
        HRESULT picture;
        size_t frameAt; // the still frame that gets the answer
        HRESULT frame;
        HRESULT result;
        const char* frames;
    } cases[] = {
        {"still frames", true, S_OK, size_t(-1), S_OK, S_OK, "S5 W A W A W A W A W A"},
        {"no still interface", false, S_OK, size_t(-1), S_OK, S_OK, "V A V A V A V A V A"},
        {"the picture refused", true, S_FALSE, size_t(-1), S_OK, S_OK, "S5 V A V A V A V A V A"},
        {"a frame refused", true, S_OK, 2, S_FALSE, S_OK, "S5 W A W A W V A V A V A"},
        {"the picture fails", true, E_ACCESSDENIED, size_t(-1), S_OK, E_ACCESSDENIED, "S5"},
        {"a frame fails", true, S_OK, 1, E_UNEXPECTED, E_UNEXPECTED, "S5 W A W"},
    };
    ProjektInfo* a = PictureToneMovie("synth 0.2 sine 440", true);
    ASSERT_NE(a, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VariantExporter e;
        e.offersStill = c.offers;
        e.stillImageAnswer = c.picture;
        e.stillFrameAnswerAt = c.frameAt;
        e.stillFrameAnswer = c.frame;
        EXPECT_EQ(Export(a, e, 8820, VSI_CAP_MODULE_1000), c.result);
        EXPECT_EQ(e.Frames(), c.frames);
        EXPECT_EQ(e.Count("Finish"), 1u);
        for (size_t i = 0; i < e.stillIndexes.size(); ++i)
            EXPECT_EQ(e.stillIndexes[i], i);
        for (const BITMAPINFOHEADER& h : e.stillHeaders) {
            EXPECT_EQ(h.biWidth, 64);
            EXPECT_EQ(h.biHeight, 48);
            EXPECT_EQ(h.biBitCount, 24);
        }
    }
}

// Four seconds of one still: one picture for its 100 frames, then the 100 frames, each with its sound.
TEST_F(VariantExport, AHundredFrameStillIsHandedOverOnce) {
    ProjektInfo* a = PictureToneMovie("synth 4 sine 440", true);
    ASSERT_NE(a, nullptr);
    VariantExporter e;
    ASSERT_EQ(Export(a, e, 4 * 44100, VSI_CAP_MODULE_1000), S_OK);
    EXPECT_EQ(e.Count("SetStillImage 100"), 1u);
    EXPECT_EQ(e.Count("WriteStillFrame"), 100u);
    EXPECT_EQ(e.Count("WriteVideoFrame"), 0u);
    ASSERT_EQ(e.stillIndexes.size(), 100u);
    EXPECT_EQ(e.stillIndexes.back(), 99u);
}

// Each segment of the plan brings its own picture, the frame on a cut the picture after it; in
// the video pre-pass the frames carry the pre-pass flag, and the main pass gives the pictures again.
TEST_F(VariantExport, StillPicturesPerSegmentAndPass) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    // Three frames each, the second from the fourth frame on.
    const std::string tone = Sox("a.wav", 2, "synth 0.12 sine 440");
    ASSERT_NE(Place(a, tone, 0, 0), nullptr);
    ASSERT_NE(Place(a, tone, 0, 5292), nullptr);
    // A picture over each: something to show, cut where the tones are.
    for (const int32_t at : {0, 5292}) {
        PlayListEntry* picture = PlacePicture(a, 1, at);
        ASSERT_NE(picture, nullptr);
        picture->ple_EndZeit = at + 5292;
    }
    UpdateArrangementLength(a, 1, 1, 0);
    {
        VariantExporter e;
        ASSERT_EQ(Export(a, e, 10584, VSI_CAP_MODULE_1000), S_OK);
        EXPECT_EQ(e.Frames(), "S3 W A W A W A S2 W A W A W A");
    }
    VariantExporter e;
    ASSERT_EQ(Export(a, e, 10584, VSI_CAP_MODULE_1000 | VSI_CAP_VIDEO_PREPASS), S_OK);
    EXPECT_EQ(e.Frames(), "S3 W W W S2 W W W S3 W A W A W A S2 W A W A W A");
    std::vector<uint32_t> flags(6, WVF_VIDEO_PREPASS);
    flags.resize(12, 0u);
    EXPECT_EQ(e.stillFlags, flags);
}

// A segment of one untouched video is planned as YUY2 pictures when the exporter and the source's
// reader both take YUY2 and the picture has the export's size, fields and aspect ratio.
TEST(ExportSegmenter, Yuy2Segments) {
    const struct {
        const char* name;
        void (*change)(VariantExporter&, Yuy2Reader&, PlayListEntry&, ProjektInfo&);
        int32_t mode;
    } cases[] = {
        {"the export's picture", [](VariantExporter&, Yuy2Reader&, PlayListEntry&, ProjektInfo&) {}, SEG_TRY_YUY2},
        {"the same fields",
         [](VariantExporter& e, Yuy2Reader&, PlayListEntry& o, ProjektInfo&) {
             e.SetVideo(64, 48, 25.0, 1);
             o.ple_InterlaceMode = 1;
         },
         SEG_TRY_YUY2},
        {"other fields", [](VariantExporter&, Yuy2Reader&, PlayListEntry& o, ProjektInfo&) { o.ple_InterlaceMode = 2; },
         SEG_RENDER},
        {"an exporter without YUY2", [](VariantExporter& e, Yuy2Reader&, PlayListEntry&, ProjektInfo&) { e.takesYuy2 = false; },
         SEG_RENDER},
        {"a reader without YUY2", [](VariantExporter&, Yuy2Reader& r, PlayListEntry&, ProjektInfo&) { r.offersYuy2 = false; },
         SEG_RENDER},
        {"another size", [](VariantExporter&, Yuy2Reader& r, PlayListEntry&, ProjektInfo&) { r.width = 32; }, SEG_RENDER},
        {"another aspect ratio",
         [](VariantExporter&, Yuy2Reader&, PlayListEntry&, ProjektInfo& p) { p.pi_AspectRatio = 16.0 / 9.0; }, SEG_RENDER},
        {"a changed volume", [](VariantExporter&, Yuy2Reader&, PlayListEntry& o, ProjektInfo&) { o.ple_Volume = 0x8000; },
         SEG_RENDER},
        {"no reader", [](VariantExporter&, Yuy2Reader&, PlayListEntry&, ProjektInfo& p) { p.pi_VideoReader = nullptr; },
         SEG_RENDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VariantExporter e;
        e.takesYuy2 = true;
        e.SetVideo(64, 48, 25.0);
        Yuy2Reader reader(64, 48);
        segtest::Arrangement a;
        ProjektInfo source{};
        source.pi_Periods = 48000;
        source.pi_AspectRatio = 4.0 / 3.0;
        source.pi_VideoReader = &reader;
        PlayListEntry* clip = a.Object(a.Track(), SI_VIDEO, 0, 48000);
        clip->ple_PI = &source;
        c.change(e, reader, *clip, source);
        CExportSegmenter s;
        s.Segment(0, 48000, a.project.get(), &e, nullptr, 0);
        ASSERT_EQ(s.GetSegmentCount(), 1);
        CExportSegment segment;
        ASSERT_TRUE(s.GetSegment(0, &segment));
        EXPECT_EQ(segment.es_Mode, c.mode);
        EXPECT_EQ(segment.es_Source, c.mode == SEG_TRY_YUY2 ? clip : nullptr);
        EXPECT_EQ(segment.es_SourceKind, c.mode == SEG_TRY_YUY2 ? 2 : 0);
    }
}

class Yuy2Export : public VariantExport {
protected:
    // A tone on the first track and, over the same stretch on the second, a 64 x 48 video read
    // through the reader.
    void SetUp() override {
        VariantExport::SetUp();
        a = ToneMovie("synth 0.2 sine 440");
        ASSERT_NE(a, nullptr);
        video = Place(a, Sox("v.wav", 2, "synth 0.2 sine 220"), 1, 0);
        ASSERT_NE(video, nullptr);
        ASSERT_NE(video->ple_PI, nullptr);
        kind = video->ple_Sample->si_Flags;
        video->ple_Sample->si_Flags = SI_VIDEO;
        video->ple_PI->pi_VideoReader = &reader;
    }
    void TearDown() override {
        if (video) {
            video->ple_Sample->si_Flags = kind;
            video->ple_PI->pi_VideoReader = nullptr;
        }
        VariantExport::TearDown();
    }
    HRESULT Export(VariantExporter& e) {
        e.takesYuy2 = true;
        return VariantExport::Export(a, e, 8820, 0);
    }

    ProjektInfo* a = nullptr;
    PlayListEntry* video = nullptr;
    uint32_t kind = 0;
    Yuy2Reader reader{64, 48};
};

// The video's own pictures go to the exporter in YUY2, each the source's picture at the frame's
// time, with the frame's sound after it; a picture the reader cannot give, gives in another format
// or size renders that frame and the rest of the segment without asking the reader again; a failed
// write ends the export.
TEST_F(Yuy2Export, SourcePicturesOrRenderedFrames) {
    {
        VariantExporter e;
        ASSERT_EQ(Export(e), S_OK);
        EXPECT_EQ(e.Frames(), "Y A Y A Y A Y A Y A");
        EXPECT_EQ(reader.asked, (std::vector<int64_t>{0, 40, 80, 120, 160}));
        EXPECT_EQ(e.yuy2Bytes, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(e.yuy2Flags, (std::vector<uint32_t>(5, 0u)));
        EXPECT_EQ(e.frameIndexes, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    }
    const struct {
        const char* name;
        void (*spoil)(Yuy2Reader&);
    } refusals[] = {
        {"the reader fails", [](Yuy2Reader& r) { r.frameResult = E_FAIL; }},
        {"no picture", [](Yuy2Reader& r) { r.deliverNothing = true; }},
        {"not YUY2", [](Yuy2Reader& r) { r.deliverRgb = true; }},
        {"another size", [](Yuy2Reader& r) { r.deliveredWidth = 32; }},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        reader = Yuy2Reader(64, 48);
        c.spoil(reader);
        VariantExporter e;
        EXPECT_EQ(Export(e), S_OK);
        EXPECT_EQ(e.Frames(), "V A V A V A V A V A");
        EXPECT_EQ(reader.asked.size(), 1u);
    }
    reader = Yuy2Reader(64, 48);
    VariantExporter e;
    e.yuy2WriteAnswer = E_UNEXPECTED;
    EXPECT_EQ(Export(e), E_UNEXPECTED);
    EXPECT_EQ(e.Frames(), "Y");
    EXPECT_EQ(e.Count("Finish"), 1u);
}

// Large video: a source of at least 480 lines, or a generated picture, on a track that plays.
TEST(ProjectHasLargeVideo, SourcesThatCount) {
    SizedVideoReader pal(720, 576), ntsc(720, 480), half(720, 288), cif(352, 288);
    const struct {
        const char* name;
        uint32_t kind;
        IWOXVideoStream* reader;
        bool muted;
        int32_t type;
        int32_t large;
    } cases[] = {
        {"576 lines", SI_VIDEO, &pal, false, PI_TYPE_ARRANGEMENT, 1},
        {"480 lines", SI_VIDEO, &ntsc, false, PI_TYPE_ARRANGEMENT, 1},
        {"288 lines", SI_VIDEO, &half, false, PI_TYPE_ARRANGEMENT, 0},
        {"a small video", SI_VIDEO, &cif, false, PI_TYPE_ARRANGEMENT, 0},
        {"on a muted track", SI_VIDEO, &pal, true, PI_TYPE_ARRANGEMENT, 0},
        {"in a wave project", SI_VIDEO, &pal, false, PI_TYPE_WAVE, 0},
        {"a video without reader", SI_VIDEO, nullptr, false, PI_TYPE_ARRANGEMENT, 0},
        {"a title", SI_TITLE, nullptr, false, PI_TYPE_ARRANGEMENT, 1},
        {"a video effect", SI_EFFECTLIB, nullptr, false, PI_TYPE_ARRANGEMENT, 1},
        {"a picture", SI_PICTURE, &pal, false, PI_TYPE_ARRANGEMENT, 0},
        {"a sound", SI_WAVE | SI_HARDDISK, &pal, false, PI_TYPE_ARRANGEMENT, 0},
    };
    EXPECT_EQ(ProjectHasLargeVideo(nullptr), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        segtest::Arrangement a;
        a.project->pi_Type = c.type;
        // A small video on a track of its own before it does not hide it.
        ProjektInfo small{};
        small.pi_VideoReader = &cif;
        a.Object(a.Track(), SI_VIDEO, 0, 1000)->ple_PI = &small;
        SampleInfo* track = a.Track();
        if (c.muted)
            track->si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
        ProjektInfo own{};
        own.pi_VideoReader = c.reader;
        a.Object(track, c.kind, 0, 1000)->ple_PI = &own;
        EXPECT_EQ(ProjectHasLargeVideo(a.project.get()), c.large);
    }
}

// The module host tells whether the open arrangement holds large video.
TEST_F(ExportTest, HostsLargeVideoAnswerIsTheOpenArrangements) {
    ProjektInfo* a = ToneMovie("synth 0.1 sine 440");
    ASSERT_NE(a, nullptr);
    PlayListEntry* tone = modelwalk::FirstObject(modelwalk::FirstTrack(a));
    ASSERT_NE(tone, nullptr);
    HostVideoProperties p;
    p.request = HVP_LARGE_VIDEO;
    p.largeVideo = 7;
    EXPECT_EQ(GetHostCommObject()->GetVideoProperties(a, &p), S_OK);
    EXPECT_EQ(p.largeVideo, 0);
    const uint32_t kind = tone->ple_Sample->si_Flags;
    tone->ple_Sample->si_Flags = SI_TITLE;
    EXPECT_EQ(GetHostCommObject()->GetVideoProperties(a, &p), S_OK);
    EXPECT_EQ(p.largeVideo, 1);
    p.largeVideo = 7;
    EXPECT_EQ(GetHostCommObject()->GetVideoProperties(nullptr, &p), S_OK);
    EXPECT_EQ(p.largeVideo, 0);
    tone->ple_Sample->si_Flags = kind;
}
