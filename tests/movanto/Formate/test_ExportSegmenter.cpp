// The segmenter's plan on hand-made arrangements: the cuts at object and fade edges, gaps, the
// one-sample segments, still pictures, the still-frame plan, the announcement to a sink and the
// smart segments of an MPEG export.
#include "Formate/ExportEngine.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportSegmenter.h"
#include "model/ProjectFinding.h"
#include "Formate/StoredMpegSound.h"
#include "Formate/WAVExport.h"
#include "core/Exceptions.h"
#include "win32/messagebox.h"
#include "ProgramStreamBytes.h"
#include "SegmenterArrangement.h"
#include "SizedVideoReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using segtest::Arrangement;

namespace {

std::vector<std::pair<int64_t, int64_t>> Spans(const CExportSegmenter& s) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int32_t i = 0; i < s.GetSegmentCount(); ++i) {
        CExportSegment seg;
        s.GetSegment(i, &seg);
        out.emplace_back(seg.es_Start, seg.es_End);
    }
    return out;
}

struct Exporter {
    IWOXVideoExport* p = CreateWAVExport();
    ~Exporter() { p->Release(); }
};

} // namespace

TEST(ExportSegmenter, SpansAtObjectAndFadeEdges) {
    Exporter e;
    {
        Arrangement a;
        a.Track();
        CExportSegmenter s;
        s.Segment(100, 5000, a.project.get(), e.p, nullptr, 0);
        EXPECT_EQ(Spans(s), (std::vector<std::pair<int64_t, int64_t>>{{100, 5000}}));
    }
    {
        // A picture with a fade-in ending at 1500 and a fade-out from 3000, still pictures asked:
        // the faded parts render, the plain middle is a still.
        Arrangement a;
        PlayListEntry* pic = a.Object(a.Track(), SI_PICTURE, 1000, 4000, 500, 1000);
        CExportSegmenter s;
        s.Segment(0, 6000, a.project.get(), e.p, nullptr, SEGF_STILL_PICTURES);
        EXPECT_EQ(Spans(s),
                  (std::vector<std::pair<int64_t, int64_t>>{{0, 1499}, {1500, 2999}, {3000, 6000}}));
        CExportSegment middle;
        ASSERT_TRUE(s.GetSegment(1, &middle));
        EXPECT_EQ(middle.es_Mode, SEG_STILL_FRAMES);
        EXPECT_EQ(middle.es_Source, pic);
        int32_t index = -1, mode = -1;
        EXPECT_TRUE(s.IsSameSegment(1600, 2900, &index, &mode));
        EXPECT_EQ(index, 1);
        EXPECT_FALSE(s.IsSameSegment(1400, 1600, &index, &mode));
        EXPECT_EQ(mode, 0);
    }
    {
        // Two audio objects that touch give no gap; the render segments merge into one.
        Arrangement a;
        SampleInfo* t = a.Track();
        a.Object(t, 0x1u, 0, 999);
        a.Object(t, 0x1u, 1000, 2000);
        CExportSegmenter s;
        s.Segment(0, 3000, a.project.get(), e.p, nullptr, 0);
        EXPECT_EQ(Spans(s), (std::vector<std::pair<int64_t, int64_t>>{{0, 3000}}));
    }
}

// The stretches one video object shows alone and as it is stored, in changing arrangements: the
// video (0 to 4000) found for a span inside such a stretch, and nothing for a span that meets a
// fade or another picture, or reaches past the video; a title on a muted track (the plan is not cut
// where it is, its picture is shown) leaves no plain stretch beside it; nothing for a video with an
// effect, a transition of its own or a curve; sound beside it changes nothing.
TEST(ExportSegmenter, PlainVideoStretches) {
    Exporter e;
    const struct {
        const char* name;
        void (*build)(Arrangement&, PlayListEntry* video);
        std::vector<std::pair<int64_t, int64_t>> plain, other;
    } cases[] = {
        {"alone",
         [](Arrangement&, PlayListEntry*) {},
         {{0, 4000}, {100, 200}, {3999, 4000}},
         {{3990, 4100}, {200, 100}}},
        {"with its sound",
         [](Arrangement& a, PlayListEntry*) { a.Object(a.Track(), 0x1u, 0, 4000); },
         {{0, 4000}},
         {}},
        {"faded in",
         [](Arrangement&, PlayListEntry* v) { v->ple_StartOffset = 1000; },
         {{1000, 1200}, {1000, 4000}},
         {{100, 200}, {900, 1100}}},
        {"a picture above",
         [](Arrangement& a, PlayListEntry*) { a.Object(a.Track(), SI_PICTURE, 2000, 3000); },
         {{0, 1999}, {3001, 4000}},
         {{1990, 2010}, {2500, 2600}, {0, 4000}}},
        {"a title on a muted track",
         [](Arrangement& a, PlayListEntry*) {
             SampleInfo* t = a.Track();
             t->si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
             a.Object(t, SI_TITLE, 2000, 3000);
         },
         {},
         {{2500, 2600}, {0, 100}}},
        {"the next video",
         [](Arrangement& a, PlayListEntry*) { a.Object(a.Track(), SI_VIDEO, 4001, 6000); },
         {{3000, 4000}},
         {{3990, 4010}}},
        {"an effect",
         [](Arrangement&, PlayListEntry* v) { v->ple_FXActive.OrWith(CEffFlags::FromFlagNumber(3)); },
         {},
         {{100, 200}}},
        {"a transition of its own",
         [](Arrangement&, PlayListEntry* v) { v->ple_Flags2 |= PLE2_TRANSITION; },
         {},
         {{100, 200}}},
        {"a curve",
         [](Arrangement&, PlayListEntry* v) { v->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(3)); },
         {},
         {{100, 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrangement a;
        PlayListEntry* video = a.Object(a.Track(), SI_VIDEO, 0, 4000);
        c.build(a, video);
        CExportSegmenter s;
        s.Segment(0, 6000, a.project.get(), e.p, nullptr, 0);
        for (const auto& [from, to] : c.plain)
            EXPECT_EQ(s.PlainVideoOver(from, to), video) << from << "-" << to;
        for (const auto& [from, to] : c.other)
            EXPECT_EQ(s.PlainVideoOver(from, to), nullptr) << from << "-" << to;
    }
    {
        // Two videos one after the other: each its own stretch.
        Arrangement a;
        SampleInfo* t = a.Track();
        PlayListEntry* first = a.Object(t, SI_VIDEO, 0, 4000);
        PlayListEntry* second = a.Object(t, SI_VIDEO, 4001, 6000);
        CExportSegmenter s;
        s.Segment(0, 6000, a.project.get(), e.p, nullptr, 0);
        EXPECT_EQ(s.PlainVideoOver(0, 4000), first);
        EXPECT_EQ(s.PlainVideoOver(4001, 6000), second);
        EXPECT_EQ(s.PlainVideoOver(4000, 4001), nullptr);
    }
    // Without pictures in the export there is no video to show.
    Arrangement a;
    a.Object(a.Track(), SI_VIDEO, 0, 4000);
    CExportSegmenter s;
    s.Segment(0, 4000, a.project.get(), e.p, nullptr, SEGF_NO_VIDEO);
    EXPECT_EQ(s.PlainVideoOver(100, 200), nullptr);
}

// One-sample segments join the segment before them; two in a row as well, so no position is left
// outside every segment.
TEST(ExportSegmenter, OneSampleSegmentsJoinTheSegmentBefore) {
    Exporter e;
    Arrangement a;
    SampleInfo* t = a.Track();
    a.Object(t, SI_PICTURE, 0, 999);
    a.Object(t, SI_PICTURE, 1000, 1000);
    a.Object(t, SI_PICTURE, 1001, 1001);
    a.Object(t, SI_PICTURE, 1002, 3000);
    CExportSegmenter s;
    s.Segment(0, 3000, a.project.get(), e.p, nullptr, SEGF_STILL_PICTURES);
    EXPECT_EQ(Spans(s), (std::vector<std::pair<int64_t, int64_t>>{{0, 1001}, {1002, 3000}}));
    for (const int64_t pos : {999, 1000, 1001, 1002})
        EXPECT_TRUE(s.FindSegment(pos, nullptr, nullptr, nullptr, nullptr)) << pos;
}

// The still-frame plan: every segment mode 1, short segments merged away.
TEST(ExportSegmenter, StillFramePlan) {
    Exporter e;
    Arrangement a;
    SampleInfo* t = a.Track();
    a.Object(t, SI_PICTURE, 0, 2000);
    a.Object(t, SI_PICTURE, 2001, 2300);
    a.Object(t, SI_VIDEO, 2301, 5000);
    CExportSegmenter s;
    s.Segment(0, 5000, a.project.get(), e.p, nullptr, SEGF_STILL_PLANNING);
    ASSERT_EQ(s.GetSegmentCount(), 2);
    for (int32_t i = 0; i < s.GetSegmentCount(); ++i) {
        CExportSegment seg;
        s.GetSegment(i, &seg);
        EXPECT_EQ(seg.es_Mode, SEG_STILL_FRAMES);
    }
    EXPECT_EQ(Spans(s), (std::vector<std::pair<int64_t, int64_t>>{{0, 2300}, {2301, 5000}}));
    EXPECT_STREQ(SegmentModeName(7), "Unknown");
}

TEST(ExportSegmenter, RefusalsAndAnnouncement) {
    Exporter e;
    Arrangement a;
    a.Object(a.Track(), 0x1u, 0, 47999);
    CExportSegmenter s;
    EXPECT_THROW(s.Segment(10, 5, a.project.get(), e.p, nullptr, 0), CInfoException);
    try {
        s.Segment(0, 10, nullptr, e.p, nullptr, 0);
        ADD_FAILURE();
    } catch (const CInfoException& x) {
        EXPECT_EQ(x.GetResult(), E_POINTER);
    }
    s.Segment(0, 96000, a.project.get(), e.p, nullptr, 0);
    struct Sink : IWOXSmartRenderSegmentSink {
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP BeginSegments(const void*, uint32_t) override { return S_OK; }
        STDMETHODIMP AddSegment(const void* r, uint32_t) override {
            records.push_back(*static_cast<const SegmentAnnouncement*>(r));
            return S_OK;
        }
        STDMETHODIMP EndSegments(uint32_t f) override {
            end = f;
            return S_OK;
        }
        std::vector<SegmentAnnouncement> records;
        uint32_t end = 0;
    } sink;
    s.AnalyseSegments(&sink, a.project.get(), 0x10000);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].sa_StartMs, 0);
    EXPECT_EQ(sink.records[0].sa_EndMs, 2000);
    EXPECT_EQ(sink.records[0].sa_Flags, 1u);
    EXPECT_EQ(sink.end, 0x19000u);
    a.project->pi_AspectRatio = 20;
    EXPECT_THROW(s.AnalyseSegments(&sink, a.project.get(), 0), CInfoException);
}


// An MPEG export with smart rendering: an unchanged video object of a source the MPEG module
// accepts becomes a smart segment with its source record (the object, its file, its first and last
// source pictures); one shorter than a second, one of another picture size, or any without smart
// rendering asked for stay rendered.
TEST(ExportSegmenter, MpegSmartSegmentsCarryTheirSource) {
    IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
    ASSERT_NE(mpeg, nullptr) << "woxmcmpeg.dll is built into the component folder";
    IWOXParameter* parameters = nullptr;
    ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
    const uint32_t on = 1;
    ASSERT_EQ(parameters->SetParameter(PAI_ENC_SMART, 4, &on, 4, 0), S_OK);
    parameters->Release();
    IWOXCompressedVideoExport* compressed = nullptr;
    ASSERT_EQ(mpeg->QueryInterface(IID_IWOXCompressedVideoExport, reinterpret_cast<void**>(&compressed)), S_OK);

    exporttest::SizedVideoReader dvd(720, 576), small(352, 288);
    const struct {
        const char* name;
        exporttest::SizedVideoReader* reader;
        int32_t length; // samples at 48 kHz
        uint32_t flags;
        int32_t mode;
    } cases[] = {{"two seconds", &dvd, 96000, SEGF_MPEG_SMART, SEG_SMART_RENDER_MC},
                 {"half a second", &dvd, 24000, SEGF_MPEG_SMART, SEG_RENDER},
                 {"another size", &small, 96000, SEGF_MPEG_SMART, SEG_RENDER},
                 {"smart rendering not asked", &dvd, 96000, 0, SEG_RENDER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrangement a;
        ProjektInfo source{};
        source.pi_Periods = 48000;
        source.pi_FrameRate = 25.0;
        source.pi_AspectRatio = 4.0 / 3.0;
        std::strcpy(source.pi_DirName, "/films/");
        std::strcpy(source.pi_FileName, "clip.mpg");
        source.pi_VideoReader = c.reader;
        PlayListEntry* clip = a.Object(a.Track(), SI_VIDEO, 0, c.length);
        clip->ple_PI = &source;
        // The cut starts one second into the source.
        clip->ple_StartSample = 48000;
        clip->ple_EndSample = clip->ple_OrigEndSample = 48000 + c.length;
        CExportSegmenter s;
        s.Segment(0, c.length - 1, a.project.get(), mpeg, compressed, c.flags);
        ASSERT_EQ(s.GetSegmentCount(), 1);
        CExportSegment segment;
        ASSERT_TRUE(s.GetSegment(0, &segment));
        EXPECT_EQ(segment.es_Mode, c.mode);
        const CkSrInfo* info = segment.GetCkSrInfo();
        EXPECT_EQ(info != nullptr, c.mode == SEG_SMART_RENDER_MC);
        if (info) {
            EXPECT_TRUE(segment.IsSmart());
            EXPECT_EQ(info->sr_Object, clip);
            EXPECT_EQ(info->sr_SourcePath, "/films/clip.mpg");
            EXPECT_EQ(info->sr_SourceOffset, 48000);
            EXPECT_EQ(info->sr_FirstFrame, 25);
            EXPECT_EQ(info->sr_LastFrame, 75);
            // The record travels with a copy of the segment.
            CExportSegment copy = segment;
            segment.es_SrInfo.reset();
            ASSERT_NE(copy.GetCkSrInfo(), nullptr);
            EXPECT_EQ(copy.GetCkSrInfo()->sr_SourcePath, "/films/clip.mpg");
        }
    }
    compressed->Release();
    mpeg->Release();
}

// The whole export as a GOP copy: a movie made only of unchanged MPEG-2 stretches whose sound the
// DVD takes becomes mode 7 when the exporter's GOP copying is on (or the plan accepts it without),
// its record naming the sound the source file stores (AC-3 or MPEG audio); another sound rate, a
// source without sound, a sound object of another file, a source whose stored sound cannot be
// told, or GOP copying off leave the smart segment as it was. The WAVE file that the video's own
// sound track was written into when it was placed is the video's sound: copied as stored.
TEST(ExportSegmenter, WholeExportGopCopy) {
    exporttest::SizedVideoReader dvd(720, 576, 25.0, 48000), cd(720, 576, 25.0, 44100), silent(720, 576);
    testsupport::ScopedTempDir dir;
    pstest::WriteStream(dir.file("ac3.mpg"), true);
    pstest::WriteStream(dir.file("mp2.mpg"), false);
    const struct {
        const char* name;
        exporttest::SizedVideoReader* reader;
        bool gopCopy;
        uint32_t flags;
        bool otherSound;
        const char* file;
        int32_t mode, dp4Type;
        bool videosWave = false;
    } cases[] = {
        {"GOP copying on", &dvd, true, SEGF_MPEG_SMART, false, "ac3.mpg", SEG_DP4_COPY, STORED_SOUND_AC3},
        {"MPEG audio stored", &dvd, true, SEGF_MPEG_SMART, false, "mp2.mpg", SEG_DP4_COPY, STORED_SOUND_MPEG},
        {"accepted without the switch", &dvd, false, SEGF_MPEG_SMART | SEGF_DP4_ANY_PARAMETER, false,
         "ac3.mpg", SEG_DP4_COPY, STORED_SOUND_AC3},
        {"GOP copying off", &dvd, false, SEGF_MPEG_SMART, false, "ac3.mpg", SEG_SMART_RENDER_MC, 0},
        {"sound at 44.1 kHz", &cd, true, SEGF_MPEG_SMART, false, "ac3.mpg", SEG_SMART_RENDER_MC, 0},
        {"no sound", &silent, true, SEGF_MPEG_SMART, false, "ac3.mpg", SEG_SMART_RENDER_MC, 0},
        {"another file's sound", &dvd, true, SEGF_MPEG_SMART, true, "ac3.mpg", SEG_SMART_RENDER_MC, 0},
        {"stored sound unknown", &dvd, true, SEGF_MPEG_SMART, false, "missing.mpg", SEG_SMART_RENDER_MC, 0},
        {"the video's sound as a WAVE", &dvd, true, SEGF_MPEG_SMART, true, "ac3.mpg", SEG_DP4_COPY, STORED_SOUND_AC3,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
        ASSERT_NE(mpeg, nullptr);
        IWOXParameter* parameters = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        const uint32_t on = 1, copy = c.gopCopy ? 1 : 0;
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_SMART, 4, &on, 4, 0), S_OK);
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &copy, 4, 0), S_OK);
        parameters->Release();
        IWOXCompressedVideoExport* compressed = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXCompressedVideoExport, reinterpret_cast<void**>(&compressed)),
                  S_OK);
        Arrangement a;
        ProjektInfo source{}, music{};
        source.pi_Periods = music.pi_Periods = 48000;
        source.pi_FrameRate = 25.0;
        source.pi_AspectRatio = 4.0 / 3.0;
        std::snprintf(source.pi_DirName, sizeof source.pi_DirName, "%s/", dir.path().string().c_str());
        std::snprintf(source.pi_FileName, sizeof source.pi_FileName, "%s", c.file);
        std::strcpy(music.pi_DirName, "/music/");
        std::strcpy(music.pi_FileName, "song.wav");
        source.pi_VideoReader = c.reader;
        PlayListEntry* clip = a.Object(a.Track(), SI_VIDEO, 0, 96000);
        clip->ple_PI = &source;
        clip->ple_EndSample = clip->ple_OrigEndSample = 96000;
        if (c.videosWave) {
            music.pi_Flags |= PI_FLAG_AUDIO_OF_VIDEO;
            std::snprintf(music.pi_SourceFileName, sizeof music.pi_SourceFileName, "%s/%s",
                          dir.path().string().c_str(), c.file);
        }
        if (c.otherSound)
            a.Object(a.Track(), SI_STEREO | 0x1u, 0, 96000)->ple_PI = &music;
        CExportSegmenter s;
        s.Segment(0, 96000 - 1, a.project.get(), mpeg, compressed, c.flags);
        ASSERT_EQ(s.GetSegmentCount(), 1);
        CExportSegment segment;
        ASSERT_TRUE(s.GetSegment(0, &segment));
        EXPECT_EQ(segment.es_Mode, c.mode);
        EXPECT_EQ(s.IsDp4SmartCopy(), c.mode == SEG_DP4_COPY);
        ASSERT_NE(segment.GetCkSrInfo(), nullptr);
        if (c.mode == SEG_DP4_COPY) {
            EXPECT_TRUE(segment.IsSmart());
            EXPECT_EQ(segment.GetCkSrInfo()->sr_Dp4AudioType, c.dp4Type) << "the sound the file stores";
            EXPECT_STREQ(SegmentModeName(segment.es_Mode), "Unknown");
        }
        compressed->Release();
        mpeg->Release();
    }
}

// A source cut once and put together again (the second object continuing the first in the file)
// is one stretch of a whole-export GOP copy: one segment from the first object's start with its
// object and first picture and the second one's last picture. The second object starting a
// picture later in the source, another file, or the frame loop's smart segments (GOP copying
// off) stay two segments.
TEST(ExportSegmenter, GopCopyJoinsAContinuedSource) {
    exporttest::SizedVideoReader dvd(720, 576, 25.0, 48000);
    testsupport::ScopedTempDir dir;
    pstest::WriteStream(dir.file("a.mpg"), true);
    pstest::WriteStream(dir.file("b.mpg"), true);
    const struct {
        const char* name;
        int32_t shift;     // samples the second object's source starts later
        bool otherFile, gopCopy;
        int32_t segments, mode;
    } cases[] = {
        {"continued", 0, false, true, 1, SEG_DP4_COPY},
        {"a picture later", 1920, false, true, 2, SEG_DP4_COPY},
        {"another file", 0, true, true, 2, SEG_DP4_COPY},
        {"GOP copying off", 0, false, false, 2, SEG_SMART_RENDER_MC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
        ASSERT_NE(mpeg, nullptr);
        IWOXParameter* parameters = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        const uint32_t on = 1, copy = c.gopCopy ? 1 : 0;
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_SMART, 4, &on, 4, 0), S_OK);
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &copy, 4, 0), S_OK);
        parameters->Release();
        IWOXCompressedVideoExport* compressed = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXCompressedVideoExport, reinterpret_cast<void**>(&compressed)),
                  S_OK);
        Arrangement a;
        ProjektInfo sources[2]{};
        for (int i = 0; i < 2; ++i) {
            ProjektInfo& p = sources[i];
            p.pi_Periods = 48000;
            p.pi_FrameRate = 25.0;
            p.pi_AspectRatio = 4.0 / 3.0;
            std::snprintf(p.pi_DirName, sizeof p.pi_DirName, "%s/", dir.path().string().c_str());
            const char* name = i == 1 && c.otherFile ? "b.mpg" : "a.mpg";
            std::snprintf(p.pi_FileName, sizeof p.pi_FileName, "%s", name);
            p.pi_VideoReader = &dvd;
        }
        SampleInfo* track = a.Track();
        PlayListEntry* first = a.Object(track, SI_VIDEO, 0, 95999);
        first->ple_PI = &sources[0];
        first->ple_EndSample = first->ple_OrigEndSample = 96000;
        PlayListEntry* second = a.Object(track, SI_VIDEO, 96000, 191999);
        second->ple_PI = &sources[1];
        second->ple_StartSample = 96000 + c.shift;
        second->ple_EndSample = second->ple_OrigEndSample = 192000 + c.shift;
        CExportSegmenter s;
        s.Segment(0, 191999, a.project.get(), mpeg, compressed, SEGF_MPEG_SMART);
        ASSERT_EQ(s.GetSegmentCount(), c.segments);
        CExportSegment segment;
        ASSERT_TRUE(s.GetSegment(0, &segment));
        EXPECT_EQ(segment.es_Mode, c.mode);
        const CkSrInfo* record = segment.GetCkSrInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->sr_Object, first);
        EXPECT_EQ(record->sr_FirstFrame, 0);
        if (c.segments == 1) {
            EXPECT_EQ(segment.es_Start, 0);
            EXPECT_EQ(segment.es_End, 191999);
            EXPECT_EQ(segment.es_Source, first);
            EXPECT_EQ(record->sr_LastFrame, 100);
        } else {
            EXPECT_EQ(segment.es_End, 95999);
            ASSERT_TRUE(s.GetSegment(1, &segment));
            ASSERT_NE(segment.GetCkSrInfo(), nullptr);
            EXPECT_EQ(segment.GetCkSrInfo()->sr_Object, second);
        }
        compressed->Release();
        mpeg->Release();
    }
}

// Before an export with the MPEG writer's smart rendering on, a movie that the whole export would
// copy GOP by GOP with AC-3 sound asks whether the sound is to be copied: "Mode de copie :" turns
// the writer's GOP copying on, "Continuer" leaves it off; MPEG audio asks nothing.
TEST(ExportSegmenter, AGopCopyOfAc3SoundAsksForTheCopyMode) {
    exporttest::SizedVideoReader dvd(720, 576, 25.0, 48000);
    testsupport::ScopedTempDir dir;
    pstest::WriteStream(dir.file("ac3.mpg"), true);
    pstest::WriteStream(dir.file("mp2.mpg"), false);
    const struct {
        const char* file;
        int answer; // the button chosen, 1-based
        bool asked, copyMode;
    } cases[] = {{"ac3.mpg", 2, true, true}, {"ac3.mpg", 3, true, false}, {"mp2.mpg", 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.answer));
        IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
        ASSERT_NE(mpeg, nullptr);
        IWOXParameter* parameters = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        const uint32_t on = 1;
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_SMART, 4, &on, 4, 0), S_OK);
        Arrangement a;
        ProjektInfo source{};
        source.pi_Periods = 48000;
        source.pi_FrameRate = 25.0;
        source.pi_AspectRatio = 4.0 / 3.0;
        std::snprintf(source.pi_DirName, sizeof source.pi_DirName, "%s/", dir.path().string().c_str());
        std::snprintf(source.pi_FileName, sizeof source.pi_FileName, "%s", c.file);
        source.pi_VideoReader = &dvd;
        PlayListEntry* clip = a.Object(a.Track(), SI_VIDEO, 0, 96000);
        clip->ple_PI = &source;
        clip->ple_EndSample = clip->ple_OrigEndSample = 96000;
        std::vector<std::string> asked;
        win32::AnswerHook before = win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return c.answer;
        });
        bool checked = false, copyMode = false;
        EXPECT_EQ(
            CExportEngine::CheckProjectSmartRenderMode(a.project.get(), mpeg, &checked, &copyMode, false),
            S_OK);
        win32::SetAnswerHook(before);
        EXPECT_TRUE(checked);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked)
            EXPECT_NE(asked[0].find("Dolby Digital"), std::string::npos) << asked[0];
        EXPECT_EQ(copyMode, c.copyMode);
        uint32_t type = 5, size = 4;
        int32_t gopCopy = -1;
        ASSERT_EQ(parameters->GetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, &type, &gopCopy, &size, 0), S_OK);
        EXPECT_EQ(gopCopy, c.copyMode ? 1 : 0);
        parameters->Release();
        mpeg->Release();
    }
}
