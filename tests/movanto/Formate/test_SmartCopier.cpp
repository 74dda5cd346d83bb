// The DV smart copier: the stretches it lists in reference mode, its refusals, and the stored DV
// frames it copies through the AVI reader module, checked against ffmpeg's stream copy of the
// same file; the DV template of the standard decides its frame buffer.
#include "Formate/SmartCopier.h"
#include "SegmenterArrangement.h"
#include "TestSupport.h"

#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Sends the copier one request per timeline frame, with positions in samples, 48000 / 25 = 1920 to
// a frame. In reference mode successive frames merge into stretches, which are read back by count
// and index after the references are finished. In copy mode a frame is answered with a media
// sample, or with S_FALSE when the engine has to render it. The helpers build an arrangement whose
// clips point at source movies, and each test opens the copier before sending frames.
constexpr int32_t kFrame = 1920; // samples of a PAL frame at 48 kHz

struct Movie : segtest::Arrangement {
    // A deque keeps its elements in place when it grows at the end. The objects hold pointers to
    // these entries, which a growing vector would invalidate.
    std::deque<ProjektInfo> sources;
    // The source window starts at the file's first sample and is as long as the object, so
    // timeline frame firstFrame + n shows source frame n until a test moves the window.
    PlayListEntry* Clip(SampleInfo* track, int32_t firstFrame, int32_t frames, const char* folder,
                        const char* name) {
        PlayListEntry* o = Object(track, SI_VIDEO, firstFrame * kFrame, (firstFrame + frames) * kFrame);
        ProjektInfo& p = sources.emplace_back();
        p.pi_Periods = 48000;
        std::snprintf(p.pi_DirName, sizeof p.pi_DirName, "%s", folder);
        std::snprintf(p.pi_FileName, sizeof p.pi_FileName, "%s", name);
        o->ple_PI = &p;
        o->ple_StartSample = 0;
        o->ple_EndSample = frames * kFrame;
        return o;
    }
};

// Kind 6 asks for a copied frame and kind 10 for a rendered one. Frame numbers are widened to 64
// bits before the multiplication, so the product cannot overflow 32 bits.
DvCopyRequest Request(Movie& m, PlayListEntry* object, int32_t frame, uint32_t kind, IMediaSample** sample,
                      int32_t rangeFrames = 8) {
    return DvCopyRequest{m.project.get(), object, int64_t(frame) * kFrame, int64_t(rangeFrames) * kFrame,
                         sample,          kind};
}

} // namespace

TEST(SmartCopier, ReferenceModeListsCopiedAndRenderedStretches) {
    Movie m;
    SampleInfo* t = m.Track();
    PlayListEntry* a = m.Clip(t, 0, 3, "/media", "a.avi");
    PlayListEntry* b = m.Clip(t, 5, 3, "/media", "b.avi");
    CSmartCopier copier(nullptr);
    ASSERT_EQ(copier.Open(DVCOPY_MODE_REFERENCES, 40.0, "/out/film.avi", "/out/film.WAV"), 1);
    // Three frames from a, two rendered, three from b; the range ends after the last.
    const struct {
        PlayListEntry* object;
        uint32_t kind;
    } frames[] = {{a, 6}, {a, 6}, {a, 6}, {nullptr, 10}, {nullptr, 10}, {b, 6}, {b, 6}, {b, 6}};
    for (int32_t i = 0; i < 8; ++i) {
        // No sample pointer is passed: reference mode only records where a frame comes from and
        // hands out no data. Copy mode refuses the same request with E_POINTER.
        DvCopyRequest r = Request(m, frames[i].object, i, frames[i].kind, nullptr);
        ASSERT_EQ(copier.ProcessFrame(&r), S_OK) << i;
    }
    EXPECT_EQ(copier.FinishReferences(m.project.get()), 1);
    uint32_t count = 0;
    ASSERT_EQ(copier.GetCount(1, &count), S_OK);
    ASSERT_EQ(count, 3u);
    // Times are milliseconds within the named file, at 40 per frame. The rendered stretch covers
    // timeline frames 3 and 4 but runs from 0 to 80, because it counts in the output film and not
    // on the timeline.
    const struct {
        const char* path;
        double start, end;
    } want[] = {{"/media/a.avi", 0, 120}, {"/out/film.avi", 0, 80}, {"/media/b.avi", 0, 120}};
    for (uint32_t i = 0; i < 3; ++i) {
        SourceVideoStream e{};
        ASSERT_EQ(copier.GetEntry(1, i, &e), S_OK);
        EXPECT_STREQ(e.svs_Path, want[i].path) << i;
        EXPECT_DOUBLE_EQ(e.svs_Start, want[i].start) << i;
        EXPECT_DOUBLE_EQ(e.svs_End, want[i].end) << i;
        EXPECT_EQ(e.svs_Kind, 2u);
        EXPECT_EQ(e.svs_Flags, 10u);
    }
}

// Each run ends behind its own last frame: a clip cut against the next one keeps its last
// frame, and a last frame that starts a run of its own is listed too.
TEST(SmartCopier, ReferenceRunsEndBehindTheirLastFrame) {
    struct Want {
        const char* path;
        double start, end;
    };
    // In the last case frame 0 is rendered, so a is used only for its frames 1 and 2 and its
    // stretch runs from 40 to 120. In the middle case b supplies frames 3 to 6, giving 160, and
    // the rendered frame 7 forms a stretch of 40.
    const struct {
        const char* what;
        std::vector<std::pair<int, uint32_t>> frames; // clip (0 a, 1 b, -1 none) and kind
        std::vector<Want> want;
    } cases[] = {
        {"a cut straight into b",
         {{0, 6}, {0, 6}, {0, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}},
         {{"/media/a.avi", 0, 120}, {"/media/b.avi", 0, 200}}},
        {"a rendered last frame",
         {{0, 6}, {0, 6}, {0, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}, {-1, 10}},
         {{"/media/a.avi", 0, 120}, {"/media/b.avi", 0, 160}, {"/out/film.avi", 0, 40}}},
        {"a rendered first frame",
         {{-1, 10}, {0, 6}, {0, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}, {1, 6}},
         {{"/out/film.avi", 0, 40}, {"/media/a.avi", 40, 120}, {"/media/b.avi", 0, 200}}},
    };
    for (const auto& c : cases) {
        // Movie and copier are made anew for each case, so no stretch of one case can run on into
        // the next.
        Movie m;
        SampleInfo* t = m.Track();
        // The clips meet without a gap: a covers frames 0 to 2 and b frames 3 to 7.
        PlayListEntry* clips[] = {m.Clip(t, 0, 3, "/media", "a.avi"), m.Clip(t, 3, 5, "/media", "b.avi")};
        CSmartCopier copier(nullptr);
        ASSERT_EQ(copier.Open(DVCOPY_MODE_REFERENCES, 40.0, "/out/film.avi", "/out/film.WAV"), 1);
        for (int32_t i = 0; i < int32_t(c.frames.size()); ++i) {
            // A rendered frame carries no object, even where a clip lies at that position.
            PlayListEntry* object = c.frames[i].first < 0 ? nullptr : clips[c.frames[i].first];
            DvCopyRequest r = Request(m, object, i, c.frames[i].second, nullptr);
            ASSERT_EQ(copier.ProcessFrame(&r), S_OK) << c.what << " " << i;
        }
        copier.FinishReferences(m.project.get());
        uint32_t count = 0;
        ASSERT_EQ(copier.GetCount(1, &count), S_OK);
        // Has to be fatal, because the loop below indexes the expected list with the copier's
        // count.
        ASSERT_EQ(count, c.want.size()) << c.what;
        for (uint32_t i = 0; i < count; ++i) {
            SourceVideoStream e{};
            ASSERT_EQ(copier.GetEntry(1, i, &e), S_OK);
            EXPECT_STREQ(e.svs_Path, c.want[i].path) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(e.svs_Start, c.want[i].start) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(e.svs_End, c.want[i].end) << c.what << " " << i;
        }
    }
}

TEST(SmartCopier, RefusalsAndTheAudioEntry) {
    Movie m;
    PlayListEntry* a = m.Clip(m.Track(), 0, 3, "/media", "a.avi");
    CSmartCopier copier(nullptr);
    // A frame duration of zero and a missing video path are both refused with 0. The same copier
    // opens normally afterwards, so a refusal does not spoil it.
    EXPECT_EQ(copier.Open(DVCOPY_MODE_COPY, 0.0, "t.avi", "t.WAV"), 0);
    EXPECT_EQ(copier.Open(DVCOPY_MODE_COPY, 40.0, nullptr, "t.WAV"), 0);
    ASSERT_EQ(copier.Open(DVCOPY_MODE_COPY, 40.0, "t.avi", "t.WAV"), 1);
    IMediaSample* sample = nullptr;
    // 14 is 6 | 10, which marks the frame as copied and rendered together.
    DvCopyRequest both = Request(m, a, 0, 14, &sample);
    EXPECT_EQ(copier.ProcessFrame(&both), E_FAIL) << "copied and rendered at once";
    DvCopyRequest noArrangement = Request(m, a, 0, 6, &sample);
    noArrangement.dcr_Arrangement = nullptr;
    EXPECT_EQ(copier.ProcessFrame(&noArrangement), E_POINTER);
    DvCopyRequest noOut = Request(m, a, 0, 6, nullptr);
    EXPECT_EQ(copier.ProcessFrame(&noOut), E_POINTER);
    // A source that is no DV file is not copied: the engine renders the frame.
    DvCopyRequest missing = Request(m, a, 0, 6, &sample);
    // S_FALSE passes the SUCCEEDED macro, so a caller has to compare with S_OK before using the
    // sample.
    EXPECT_EQ(copier.ProcessFrame(&missing), S_FALSE);
    EXPECT_EQ(sample, nullptr);

    uint32_t count = 0;
    EXPECT_EQ(copier.GetCount(2, &count), E_FAIL);
    // Stream 0 is the sound and has its one entry as soon as the copier is open. Stream 1 is the
    // video and is still empty here, so its index 0 is an invalid argument.
    EXPECT_EQ(copier.GetCount(0, &count), S_OK);
    EXPECT_EQ(count, 1u);
    SourceVideoStream e{};
    EXPECT_EQ(copier.GetEntry(1, 0, &e), E_INVALIDARG);
    EXPECT_EQ(copier.GetEntry(0, 0, nullptr), E_POINTER);
    // Values other than zero are set beforehand, so that an entry that cleared or filled the times
    // would be noticed.
    e.svs_Start = 5;
    e.svs_End = 7;
    ASSERT_EQ(copier.GetEntry(0, 0, &e), S_OK);
    EXPECT_STREQ(e.svs_Path, "t.WAV");
    EXPECT_EQ(e.svs_Flags & 0x2u, 0x2u);
    EXPECT_EQ(e.svs_Start, 5) << "the caller's times stay";
    EXPECT_EQ(e.svs_End, 7);
}

TEST(SmartCopier, CopiesTheStoredFramesOfADvFile) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("clip.avi"), raw = dir.file("clip.dv");
    // The second command takes the video stream out of the AVI file without encoding it again, so
    // its bytes are the very frames stored in the clip.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=1:r=25:s=720x576 "
                                      "-target pal-dv -an '" +
                                      clip + "' && ffmpeg -nostdin -v error -y -i '" + clip +
                                      "' -c:v copy -f rawvideo '" + raw + "'"),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
    // 25 frames of 144000 bytes make 3600000. The fixed size is what allows frame n to be found at
    // n * 144000 below.
    ASSERT_EQ(stream.size(), 25u * 144000);

    Movie m;
    const std::string folder = clip.substr(0, clip.find_last_of('/'));
    PlayListEntry* o = m.Clip(m.Track(), 0, 25, folder.c_str(), "clip.avi");
    // Moves only the source window; the object still starts at timeline frame 0. Timeline frame 7
    // therefore shows file frame 17, whose bytes begin at 2448000.
    o->ple_StartSample = 10 * kFrame; // the clip cut at its frame 10
    o->ple_EndSample = 25 * kFrame;
    CSmartCopier copier(nullptr);
    ASSERT_TRUE(copier.Ready());
    const DvCopyReference* reference = nullptr;
    ASSERT_EQ(copier.GetDvReference(&reference), 1);
    EXPECT_EQ(reference->dvr_BufferSize, 144000);
    ASSERT_EQ(copier.Open(DVCOPY_MODE_COPY, 40.0, dir.file("out.avi").c_str(), dir.file("out.WAV").c_str()),
              1);
    // Forward, then a jump back: each time the file's frame at the clip's position.
    for (int32_t frame : {0, 1, 2, 7, 3}) {
        IMediaSample* sample = nullptr;
        DvCopyRequest r = Request(m, o, frame, 6, &sample, 25);
        ASSERT_EQ(copier.ProcessFrame(&r), S_OK) << frame;
        ASSERT_NE(sample, nullptr);
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        // Checked fatally before the comparison, which reads exactly this many bytes from the
        // sample.
        ASSERT_EQ(sample->GetActualDataLength(), 144000);
        EXPECT_EQ(std::memcmp(bytes, stream.data() + size_t(10 + frame) * 144000, 144000), 0) << frame;
    }
    // A rendered frame is answered "not copied".
    IMediaSample* sample = nullptr;
    DvCopyRequest rendered = Request(m, o, 4, 10, &sample, 25);
    EXPECT_EQ(copier.ProcessFrame(&rendered), S_FALSE);
}

TEST(SmartCopier, TheTemplateOfTheStandardSizesTheBufferAndWithoutItNothingIsCopied) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    for (const bool ntsc : {false, true}) {
        IWOXVideoExport* writer = CreateC1394Export();
        ASSERT_EQ(writer->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 1, 0, nullptr), S_OK);
        const DvExportStatus s{8, 12, DVX_SMART_COPY | (ntsc ? DVX_NTSC : 0u)};
        ASSERT_EQ(static_cast<C1394Export*>(writer)->SetStatus(&s, sizeof s, 0), S_OK);
        CSmartCopier copier(writer);
        // The test gives up its reference before it asks the copier anything, so the answers below
        // must not depend on the caller keeping the writer alive.
        writer->Release();
        ASSERT_TRUE(copier.Ready()) << ntsc;
        const DvCopyReference* reference = nullptr;
        ASSERT_EQ(copier.GetDvReference(&reference), 1);
        EXPECT_EQ(reference->dvr_Buffers, 1);
        EXPECT_EQ(reference->dvr_BufferSize, ntsc ? 120000 : 144000) << "from " << DvTemplatePath(ntsc);
    }

    // A program without its templates renders every frame, even of a DV source.
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("clip.avi");
    // Five real DV frames, 0.2 s at 25 per second, so that a refusal later on cannot be blamed on
    // the source.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=0.2:r=25:s=720x576 "
                                      "-pix_fmt yuv420p -c:v dvvideo '" +
                                      clip + "'"),
              0);
    const char* before = std::getenv("MOVANTO_PROGRAM_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // changed.
    const std::string kept = before ? before : "";
    // The folder is never created, so no template can be found in it.
    setenv("MOVANTO_PROGRAM_DIR", dir.file("empty").c_str(), 1);
    CSmartCopier copier(nullptr);
    // Restored directly after construction and before any assertion, so a failed check cannot
    // leave the changed folder to other tests. A variable that was unset is removed again, not set
    // to an empty value.
    if (before)
        setenv("MOVANTO_PROGRAM_DIR", kept.c_str(), 1);
    else
        unsetenv("MOVANTO_PROGRAM_DIR");
    EXPECT_FALSE(copier.Ready());
    const DvCopyReference* reference = nullptr;
    EXPECT_EQ(copier.GetDvReference(&reference), 0);
    Movie m;
    PlayListEntry* o = m.Clip(m.Track(), 0, 5, dir.str().c_str(), "clip.avi");
    // Opening succeeds even without a template; the lack shows only when a frame is requested,
    // which is answered with S_FALSE and no sample.
    ASSERT_EQ(copier.Open(DVCOPY_MODE_COPY, 40.0, dir.file("out.avi").c_str(), dir.file("out.WAV").c_str()),
              1);
    IMediaSample* sample = nullptr;
    DvCopyRequest r = Request(m, o, 0, 6, &sample, 5);
    EXPECT_EQ(copier.ProcessFrame(&r), S_FALSE);
    EXPECT_EQ(sample, nullptr);
}
