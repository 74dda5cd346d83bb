// The export engine against a recording exporter on arrangements of sox-made sources: the order of
// the contract's calls, the samples of each frame, the checks made before anything is written,
// mono and cancel, and the split into numbered files.
#include "ExportFixture.h"
#include "NumberedReader.h"

#include "Formate/ExportFiles.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "Formate/ExportHelper.h"
#include "Formate/ExportServices.h"
#include "Formate/ExportUserInterface.h"
#include "model/EffectPointsServices.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "frames/MediaSubtypes.h"
#include "Formate/import/ImportInterfaces.h"
#include "model/ModelWalk.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <win32/process.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <deque>
#include <numeric>

using namespace exporttest;

namespace {

std::vector<std::string> Without(const std::vector<std::string>& calls, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c != name)
            out.push_back(c);
    return out;
}

} // namespace

// An exporter that reports no audio gets 16-bit stereo at the arrangement's rate before InitWriter;
// then every frame brings one audio buffer and Finish closes.
TEST_F(ExportTest, CallOrderOfAnAudioOnlyExport) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    MockExporter exporter;
    ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    const BOOL screenSaverBefore = TRUE;
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    const std::vector<std::string> expected = {
        "PrepareSettings 19072", "GetExportInfo", "SetAudioFormat 2 44100 16",
        "GetExportInfo",
        "GetExportInfo", // the sound check
        "GetExportInfo",         "InitWriter",    "Finish"};
    EXPECT_EQ(Without(exporter.calls, "WriteAudioBuffer"), expected);
    EXPECT_FALSE(exporter.gotFrameHeader);
    EXPECT_TRUE(exporter.gotAudio);
    EXPECT_EQ(std::accumulate(exporter.counts.begin(), exporter.counts.end(), 0u), uint32_t(a->pi_Size));
    // Positions count the frames delivered before each buffer.
    for (size_t i = 1; i < exporter.positions.size(); ++i)
        EXPECT_EQ(exporter.positions[i], exporter.positions[i - 1] + exporter.counts[i - 1]);
    int32_t files = 0;
    EXPECT_EQ(run.GetFileCount(&files), S_OK);
    EXPECT_EQ(files, 1);
    int64_t start = -1, length = -1;
    EXPECT_EQ(run.GetExportRange(&start, &length), S_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, a->pi_Size);
    EXPECT_EQ(exporter.refs, 1u);
    EXPECT_EQ(a->pi_Exporter, nullptr);
    EXPECT_FALSE(IsExportModeActive());
    // The computer may sleep and the screen saver start again.
    EXPECT_FALSE(win32::DisplayRequired());
    BOOL screenSaver = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, screenSaverBefore);
}

// 25 frames per second at 44.1 kHz: 1764 samples a frame; 29.97: 1471 or 1472, as the frame
// boundaries fall (1471.47 samples a frame).
TEST_F(ExportTest, SamplesPerFrame) {
    struct Case {
        double rate;
        std::vector<uint32_t> first;
    } cases[] = {{25.0, {1764, 1764, 1764, 1764}}, {30000.0 / 1001.0, {1471, 1471, 1472, 1471}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ProjektInfo* a = Arrangement(c.rate);
        ASSERT_NE(Place(a, Sox("s.wav", 2, "synth 0.5 sine 300"), 0, 0), nullptr);
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.info.vsi_FrameRate = c.rate;
        ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        ASSERT_GE(exporter.counts.size(), 4u);
        EXPECT_EQ(std::vector<uint32_t>(exporter.counts.begin(), exporter.counts.begin() + 4), c.first);
        for (int64_t i = 0; i < 4; ++i)
            EXPECT_EQ(SamplesOfFrame(i, 44100.0 / c.rate), int32_t(c.first[size_t(i)]));
        DeleteProjekt(a);
    }
}

// An audio-only export at another rate ends where the movie ends, as one at the movie's own rate
// does, even when the movie's length is not a whole number of frames (0.505 s is 12.6 frames).
TEST_F(ExportTest, ResampledSoundEndsWithTheMovie) {
    ProjektInfo* a = ToneMovie("synth 0.505 sine 440");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->pi_Size % 1764, 0);
    for (const uint32_t rate : {44100u, 48000u, 32000u, 22050u}) {
        SCOPED_TRACE(rate);
        MockExporter exporter;
        exporter.SetAudio(2, rate);
        ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        const double want = double(a->pi_Size) * rate / 44100.0;
        const uint32_t got = std::accumulate(exporter.counts.begin(), exporter.counts.end(), 0u);
        EXPECT_LE(std::abs(double(got) - want), 1.0) << got;
    }
}

// What the exporter reports is checked before anything is written.
TEST_F(ExportTest, ValidationCodesBeforeAnythingIsWritten) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    struct Case {
        const char* name;
        void (*change)(MockExporter&, ExportJobParams&);
        HRESULT expected;
    } cases[] = {
        {"video at frame rate 0", [](MockExporter& e, ExportJobParams&) { e.SetVideo(64, 48, 0.0); }, E_FAIL},
        {"frame rate above 100", [](MockExporter& e, ExportJobParams&) { e.SetVideo(64, 48, 100.5); },
         E_FAIL},
        {"aspect below 0.1", [](MockExporter& e, ExportJobParams&) { e.info.vsi_AspectRatio = 0.05; },
         E_FAIL},
        {"aspect above 10", [](MockExporter& e, ExportJobParams&) { e.info.vsi_AspectRatio = 10.5; }, E_FAIL},
        {"field order 3",
         [](MockExporter& e, ExportJobParams&) {
             e.info.vsi_FieldOrder = 3;
             e.info.vsi_ValidMask |= VSI_MASK_FIELD_ORDER;
         },
         E_FAIL},
        {"no capability group",
         [](MockExporter& e, ExportJobParams&) { e.info.vsi_ValidMask &= ~VSI_MASK_FLAGS; }, E_FAIL},
        {"neither audio nor video",
         [](MockExporter&, ExportJobParams& j) { j.ejp_ModeFlags |= EJM_NO_AUDIO | EJM_NO_VIDEO; },
         E_INVALIDARG},
        {"range start beyond 32 bits",
         [](MockExporter&, ExportJobParams& j) {
             j.ejp_RangeMode = EJR_EXPLICIT;
             j.ejp_RangeStart = int64_t(1) << 32;
             j.ejp_RangeLength = 1000;
         },
         E_FAIL},
        {"range length beyond 32 bits",
         [](MockExporter&, ExportJobParams& j) {
             j.ejp_RangeMode = EJR_EXPLICIT;
             j.ejp_RangeStart = 0;
             j.ejp_RangeLength = (int64_t(1) << 32) + 1000;
         },
         E_FAIL},
        {"resampling 24-bit audio", [](MockExporter& e, ExportJobParams&) { e.SetAudio(2, 48000, 24); },
         OLE_E_INVALIDRECT},
        {"six channels from the stereo mixdown",
         [](MockExporter& e, ExportJobParams&) { e.SetAudio(6, 44100); }, OLE_E_STATIC},
        {"four channels from the stereo mixdown",
         [](MockExporter& e, ExportJobParams&) { e.SetAudio(4, 44100); }, E_FAIL},
        {"a transfer that is not available",
         [](MockExporter& e, ExportJobParams& j) {
             e.SetAudio(2, 44100);
             j.ejp_TransferKind = 256;
         },
         E_NOTIMPL},
        {"prepared without exporter",
         [](MockExporter&, ExportJobParams& j) {
             j.ejp_ModeFlags |= EJM_PREPARED;
             j.ejp_pExporter = nullptr;
         },
         E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MockExporter exporter;
        ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
        c.change(exporter, job);
        CExport run;
        EXPECT_EQ(run.Run(&job), c.expected);
        EXPECT_EQ(exporter.Count("InitWriter"), 0u);
        ExpectFailedAndRestored(run, a);
    }
}

// An audio-only exporter that reports neither aspect nor frame rate gets 1.0 and 25.
TEST_F(ExportTest, AudioOnlyExporterWithoutRatesGetsDefaults) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    exporter.info.vsi_ValidMask &= ~(VSI_MASK_FRAME_RATE | VSI_MASK_ASPECT);
    exporter.info.vsi_FrameRate = 0;
    ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    EXPECT_EQ(exporter.counts.front(), 1764u);
}

// A mono exporter gets the left channel, the right channel or the mean, as the mode flags say.
TEST_F(ExportTest, MonoSides) {
    ProjektInfo* a = Arrangement();
    const std::string src = Sox("lr.wav", 2, "synth 0.3 sine 440 sine 660 vol 0.8");
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    std::vector<int16_t> stereo;
    {
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        ExportJobParams job = Job(a, &exporter, dir.file("s.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        stereo = exporter.audio;
    }
    struct Case {
        uint32_t flags;
        int32_t (*pick)(int32_t, int32_t);
    } cases[] = {{EJM_MONO_LEFT, [](int32_t l, int32_t) { return l; }},
                 {EJM_MONO_RIGHT, [](int32_t, int32_t r) { return r; }},
                 {0, [](int32_t l, int32_t r) { return (l + r) >> 1; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MockExporter exporter;
        exporter.SetAudio(1, 44100);
        ExportJobParams job = Job(a, &exporter, dir.file("m.bin"));
        job.ejp_ModeFlags |= c.flags;
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        ASSERT_EQ(exporter.audio.size() * 2, stereo.size());
        for (size_t i = 0; i < exporter.audio.size(); ++i)
            ASSERT_EQ(exporter.audio[i], c.pick(stereo[2 * i], stereo[2 * i + 1])) << i;
    }
}

// A cancel ends the export with OLE_E_NOCACHE; the exporter is still finished, the arrangement
// comes back as it was, and no file counts.
TEST_F(ExportTest, CancelFinishesAndRestores) {
    ProjektInfo* a = ToneMovie("synth 1 sine 440");
    ASSERT_NE(a, nullptr);
    a->RangeInfo.ri_Left = 1234;
    const double frameRate = a->pi_FrameRate;
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    CancellingCallback callback(5);
    ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
    job.ejp_pUserInterface = &callback;
    CExport run;
    EXPECT_EQ(run.Run(&job), OLE_E_NOCACHE);
    EXPECT_EQ(exporter.Count("WriteAudioBuffer"), 4u);
    EXPECT_EQ(exporter.Count("Finish"), 1u);
    EXPECT_EQ(callback.lastContinue, OLE_E_NOCACHE);
    EXPECT_EQ(callback.opened, 1);
    EXPECT_EQ(callback.closed, 1);
    EXPECT_EQ(callback.refs, 1u);
    ExpectFailedAndRestored(run, a);
    EXPECT_EQ(a->RangeInfo.ri_Left, 1234);
    EXPECT_EQ(a->pi_FrameRate, frameRate);
}

// A cancelled or failed run takes away the files it began, so that no half-written file stays
// under the chosen name; a file of that name that was there before the run comes back as it was.
TEST_F(ExportTest, AnUnfinishedRunLeavesNoFileBehind) {
    ProjektInfo* a = ToneMovie("synth 1 sine 440");
    ASSERT_NE(a, nullptr);
    struct Case {
        const char* what;
        bool cancel, existedBefore;
    } cases[] = {{"cancelled after a few frames", true, false},
                 {"refused by the writer at its start", false, false},
                 {"refused, over a file that was there", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("unfinished.bin");
        std::filesystem::remove(target);
        if (c.existedBefore)
            std::ofstream(target) << "earlier";
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.writeFiles = true;
        if (!c.cancel)
            exporter.initResult = E_ACCESSDENIED;
        CancellingCallback callback(5);
        ExportJobParams job = Job(a, &exporter, target);
        if (c.cancel)
            job.ejp_pUserInterface = &callback;
        CExport run;
        EXPECT_TRUE(FAILED(run.Run(&job)));
        ASSERT_EQ(exporter.Count("InitWriter"), 1u);
        EXPECT_EQ(run.Engine().LastTarget(), target);
        if (c.existedBefore) {
            std::ifstream in(target);
            std::string content;
            in >> content;
            // The writer was given the name; the file that was there was kept aside and is back.
            EXPECT_EQ(content, "earlier");
            EXPECT_FALSE(std::filesystem::exists(target + ".export-old"));
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    // A finished run keeps its file.
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    exporter.writeFiles = true;
    const std::string target = dir.file("finished.bin");
    ExportJobParams job = Job(a, &exporter, target);
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    EXPECT_TRUE(std::filesystem::exists(target));
}

// Without a splitter of its own the exporter is finished and opened again under the next numbered
// name once the bytes written plus 10 MiB exceed the job's limit.
TEST_F(ExportTest, SplitsIntoNumberedFiles) {
    ProjektInfo* a = ToneMovie("synth 0.4 sine 440");
    ASSERT_NE(a, nullptr);
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    ExportJobParams job = Job(a, &exporter, dir.file("clip.bin"));
    // Three frames (3 x 7056 bytes) fit beside the reserve, the fourth is due.
    job.ejp_MaxFileSize = 10485760 + 3 * 7056 + 100;
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    const std::vector<std::string> targets = {dir.file("clip.bin"), dir.file("clip_001.bin"),
                                              dir.file("clip_002.bin"), dir.file("clip_003.bin"),
                                              dir.file("clip_004.bin")};
    ASSERT_GE(exporter.targets.size(), 3u);
    EXPECT_EQ(exporter.targets[0], targets[0]);
    EXPECT_EQ(exporter.targets[1], targets[1]);
    EXPECT_EQ(exporter.Count("InitWriter"), exporter.Count("Finish"));
    int32_t files = 0;
    ASSERT_EQ(run.GetFileCount(&files), S_OK);
    EXPECT_EQ(size_t(files), exporter.targets.size());
    char name[MAX_PATH];
    ASSERT_EQ(run.GetFileName(1, name, sizeof name), S_OK);
    EXPECT_EQ(std::string(name), targets[1]);
    EXPECT_EQ(run.GetFileName(files, name, sizeof name), E_INVALIDARG);
    // A buffer exactly as long as the name cuts it.
    std::vector<char> exact(targets[1].size());
    EXPECT_EQ(run.GetFileName(1, exact.data(), exact.size()), E_FAIL);
}

// A lent frame buffer one byte short of the engine's ends the export before the first frame.
TEST_F(ExportTest, ShortLentFrameBufferFailsBeforeTheFirstFrame) {
    ProjektInfo* a = PictureToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    for (const uint32_t shortBy : {1u, 0u}) {
        SCOPED_TRACE(shortBy);
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.SetVideo(66, 48, 25.0);
        exporter.lendBuffer = true;
        exporter.lentSize = uint32_t(((66 * 3 + 3) & ~3) * 48 + 40) - shortBy;
        ExportJobParams job = Job(a, &exporter, dir.file("v.bin"));
        CExport run;
        EXPECT_EQ(run.Run(&job), shortBy ? E_FAIL : S_OK);
        EXPECT_EQ(exporter.Count("WriteVideoFrame") > 0, shortBy == 0);
        EXPECT_EQ(exporter.Count("Finish"), 1u);
    }
}

// Every written frame is the renderer's picture at its position, bottom-up RGB24 of the export's size.
TEST_F(ExportTest, FramesAreTheRenderersPictures) {
    ProjektInfo* a = PictureToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    exporter.SetVideo(64, 48, 25.0);
    exporter.info.vsi_AspectRatio = 4.0 / 3.0; // the movie's shape: its picture fills the frame
    exporter.keepFrames = true;
    ExportJobParams job = Job(a, &exporter, dir.file("v.bin"));
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    ASSERT_EQ(exporter.frames.size(), exporter.counts.size());
    ASSERT_FALSE(exporter.frames.empty());
    for (size_t i = 0; i < exporter.frameIndexes.size(); ++i)
        EXPECT_EQ(exporter.frameIndexes[i], i);
    VideoFrameRequest request;
    InitVideoFrameRequestForProject(&request, a);
    SetVideoFrameRequestRGB24(&request);
    request.width = 64;
    request.height = 48;
    request.rect = RECT{0, 0, 64, 48};
    IWOXVideoFrame* f = GetVideoFrameFromVIPDefault(a, 0, &request, 2068, nullptr);
    ASSERT_NE(f, nullptr);
    const uint8_t* bits = f->GetBits();
    const std::vector<uint8_t> want(bits, bits + f->GetBitmapInfo()->biSizeImage);
    f->Release();
    EXPECT_EQ(exporter.frames[0], want);
}

// An interlaced export of a video alone writes, frame by frame, the two fields' pictures combined,
// byte for byte: the renderer's picture at the frame and at half a frame later. Where the source
// shows one picture at both times (25 pictures a second, its reader telling which it shows) that
// picture is made once a frame; a source of 50 pictures a second, or a reader that does not tell
// (asked once), has both fields made.
TEST_F(ExportTest, FieldsOfOnePictureAreRenderedOnce) {
    const struct {
        double rate;
        bool tells;
        int rendersPerFrame;
    } cases[] = {{25.0, true, 1}, {50.0, true, 2}, {25.0, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.tells ? " told" : " not told"));
        ProjektInfo* a = ToneMovie("synth 0.4 sine 440");
        ASSERT_NE(a, nullptr);
        PlayListEntry* video = Place(a, Sox("v.wav", 2, "synth 0.4 sine 220"), 1, 0);
        ASSERT_NE(video, nullptr);
        NumberedReader reader(64, 48, c.rate);
        reader.tellsNumbers = c.tells;
        const uint32_t kind = video->ple_Sample->si_Flags;
        video->ple_Sample->si_Flags = SI_VIDEO;
        video->ple_PI->pi_VideoReader = &reader;
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.SetVideo(64, 48, 25.0, 1);
        exporter.info.vsi_AspectRatio = 4.0 / 3.0;
        exporter.keepFrames = true;
        ExportJobParams job = Job(a, &exporter, dir.file("f.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        const int frames = int(exporter.frames.size());
        ASSERT_GE(frames, 9);
        EXPECT_EQ(reader.picturesGiven, c.rendersPerFrame * frames);
        EXPECT_EQ(reader.numbersRefused, c.tells ? 0 : 1);

        VideoFrameRequest request;
        InitProjectFrameRequestRGB24(&request, a, 64, 48);
        SetVideoFrameRequestAspect(&request, 4.0 / 3.0);
        const auto picture = [&](int32_t at) {
            IWOXVideoFrame* f = GetVideoFrameFromVIPDefault(a, at, &request, 2068, nullptr);
            EXPECT_NE(f, nullptr);
            if (!f)
                return std::vector<uint8_t>();
            const uint8_t* bits = f->GetBits();
            std::vector<uint8_t> p(bits, bits + f->GetBitmapInfo()->biSizeImage);
            f->Release();
            return p;
        };
        const int32_t frame = a->pi_Periods / 25, field = (a->pi_Periods + 49) / 50;
        for (int i = 0; i < frames; ++i) {
            std::vector<uint8_t> want = picture(i * frame);
            const std::vector<uint8_t> second = picture(i * frame + field);
            ASSERT_EQ(want.size(), exporter.frames[size_t(i)].size());
            // The fields differ exactly where the source changes its picture between them.
            EXPECT_EQ(want != second, c.rate == 50.0) << i;
            CombineHalfPictures(want.data(), second.data(), 64 * 3, 48, 1);
            EXPECT_EQ(exporter.frames[size_t(i)], want) << "frame " << i;
        }
        video->ple_Sample->si_Flags = kind;
        video->ple_PI->pi_VideoReader = nullptr;
    }
}

// A source of the export's size shown whole, without effects, is written as it is stored: every
// frame is the source's picture at the frame, byte for byte, interlaced or not.
TEST_F(ExportTest, ASourceOfTheExportsSizeIsWrittenAsItIs) {
    for (const uint32_t fieldOrder : {0u, 2u}) {
        SCOPED_TRACE(fieldOrder);
        ProjektInfo* a = ToneMovie("synth 0.4 sine 440");
        ASSERT_NE(a, nullptr);
        PlayListEntry* video = Place(a, Sox("v.wav", 2, "synth 0.4 sine 220"), 1, 0);
        ASSERT_NE(video, nullptr);
        NumberedReader reader(64, 48, 25.0);
        const uint32_t kind = video->ple_Sample->si_Flags;
        video->ple_Sample->si_Flags = SI_VIDEO;
        video->ple_PI->pi_VideoReader = &reader;
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.SetVideo(64, 48, 25.0, fieldOrder);
        exporter.info.vsi_AspectRatio = 4.0 / 3.0;
        exporter.keepFrames = true;
        ExportJobParams job = Job(a, &exporter, dir.file("s.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        ASSERT_GE(exporter.frames.size(), 9u);
        for (size_t i = 0; i < exporter.frames.size(); ++i) {
            int64_t ms = int64_t(i) * 40 + 1;
            BITMAPINFOHEADER* picture = nullptr;
            ASSERT_EQ(reader.GetVideoFrame(WOX_UNIT_MILLISECONDS, &ms, nullptr, &picture, 0, 0), S_OK);
            const auto* bits = reinterpret_cast<const uint8_t*>(picture + 1);
            EXPECT_EQ(exporter.frames[i], std::vector<uint8_t>(bits, bits + picture->biSizeImage))
                << "frame " << i;
        }
        video->ple_Sample->si_Flags = kind;
        video->ple_PI->pi_VideoReader = nullptr;
    }
}

// Interlaced frames take every other row from the second field's picture: the even rows (from the
// bottom) for field order 1, the odd rows for 2.
TEST(ExportFields, CombineHalfPictures) {
    const int32_t rowBytes = 4, height = 4;
    for (const uint32_t order : {1u, 2u}) {
        std::vector<uint8_t> first(16, 1), second(16, 2);
        CombineHalfPictures(first.data(), second.data(), rowBytes, height, order);
        for (int32_t row = 0; row < height; ++row)
            EXPECT_EQ(first[size_t(row * rowBytes)], (row % 2 == 0) == (order == 1) ? 2 : 1)
                << order << " " << row;
    }
}

// The callback around the program's progress: an Escape cancel that the user takes back ("Non")
// resets the target's continue result and goes on; "Oui" stops.
TEST(ExportUserInterface, CheckContinueAsksBeforeStopping) {
    struct Target : CancellingCallback {
        Target() : CancellingCallback(1) {}
        STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override {
            if (flags == UIC_GET_CONTINUE_RESULT && size == 4)
                *static_cast<HRESULT*>(data) = S_OK;
            return CancellingCallback::SetMode(flags, data, size);
        }
    };
    struct Case {
        int button;
        HRESULT expected;
    } cases[] = {{2, S_OK}, {1, UIC_E_CANCELLED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<std::string> asked;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return q.kind == "CReq" ? c.button : q.defaultAnswer;
        });
        auto* target = new Target();
        target->lastContinue = UIC_E_CANCELLED;
        auto* ui = new CExportUserInterface(target);
        EXPECT_EQ(ui->CheckContinue(), c.expected);
        EXPECT_EQ(target->lastContinue, c.button == 2 ? S_OK : UIC_E_CANCELLED);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("interrompre le processus d'exportation"), std::string::npos);
        EXPECT_EQ(ui->Release(), 0u);
        EXPECT_EQ(target->refs, 0u);
        delete target; // the mock counts its references and never deletes itself
        win32::SetAnswerHook(previous);
    }
}

// The aspect-ratio questions and the field-order warning, against an exporter with settings.
TEST(ExportHelper, AspectQuestionsAndFieldOrderWarning) {
    struct Settings : MockExporter, IWOXExportSettings {
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            if (IsEqualGUID(iid, IID_IWOXExportSettings)) {
                *out = static_cast<IWOXExportSettings*>(this);
                return S_OK;
            }
            return MockExporter::QueryInterface(iid, out);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }
        STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
            modes.push_back(mode);
            if (mode == (ESV_CHECK | ESV_CAPABILITIES))
                v->esv_AutoAspect = autoAspect ? ESV_AUTO_ASPECT_ON : 0;
            if (mode == (ESV_CHECK | ESV_ASPECT))
                return v->esv_AspectRatio > 2.0 ? S_FALSE : S_OK;
            if (mode == (ESV_SET | ESV_INTERLACE))
                interlace = v->esv_Interlace;
            return S_OK;
        }
        STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
            return E_NOTIMPL;
        }
        bool autoAspect = false;
        int32_t interlace = -1;
        std::vector<uint32_t> modes;
    } e;
    EXPECT_EQ(CExportHelper::SupportAspectRatio(&e), S_FALSE);
    e.autoAspect = true;
    EXPECT_EQ(CExportHelper::SupportAspectRatio(&e), S_OK);
    EXPECT_EQ(CExportHelper::SetAspectRatio(&e, 16.0 / 9.0), S_OK);
    EXPECT_EQ(CExportHelper::SetAspectRatio(&e, 2.35), S_FALSE);
    MockExporter plain;
    EXPECT_EQ(CExportHelper::SupportAspectRatio(&plain), E_NOINTERFACE);
    EXPECT_EQ(CExportHelper::SupportAspectRatio(nullptr), E_FAIL);
    // Bottom field first: "Corriger" sets the top field first.
    const win32::AnswerHook previous =
        win32::SetAnswerHook([](const win32::Question& q) { return q.kind == "CReq" ? 1 : q.defaultAnswer; });
    e.SetVideo(720, 576, 25.0, 2);
    EXPECT_EQ(CheckCaptureInterlaceAndShowWarning(&e), S_OK);
    EXPECT_EQ(e.interlace, 2);
    e.interlace = -1;
    e.SetVideo(720, 576, 25.0, 1);
    EXPECT_EQ(CheckCaptureInterlaceAndShowWarning(&e), S_OK);
    EXPECT_EQ(e.interlace, -1);
    win32::SetAnswerHook(previous);
}

// Chapter markers inside the range become chapter points in 100 ns from the export's start, then
// the closing mark; a shut-down asked for after the export goes through its question and is
// refused by the platform here.
TEST_F(ExportTest, ChaptersAndTheShutdownAfterwards) {
    ProjektInfo* a = ToneMovie("synth 1 sine 440");
    ASSERT_NE(a, nullptr);
    std::deque<MarkerListEntry> markers(3);
    const int32_t positions[] = {4410, 22050, 44000};
    const int32_t types[] = {6, 6, 5};
    for (size_t i = 0; i < markers.size(); ++i) {
        markers[i].mle_StartSample = positions[i];
        markers[i].mle_Type = types[i];
        ListAddTail(&a->pi_CursorList.list, &markers[i].mle_Node, &a->pi_CursorList.count, 0);
    }
    struct Chapters : MockExporter, IWOXChapterInfo {
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            if (IsEqualGUID(iid, IID_IWOXChapterInfo)) {
                *out = static_cast<IWOXChapterInfo*>(this);
                AddRef();
                return S_OK;
            }
            return MockExporter::QueryInterface(iid, out);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }
        STDMETHODIMP ResetChapters() override {
            points.clear();
            return S_OK;
        }
        STDMETHODIMP Unused() override { return S_OK; }
        STDMETHODIMP AddChapter(const ChapterPoint* p) override {
            points.push_back(*p);
            return S_OK;
        }
        std::vector<ChapterPoint> points;
    } e;
    e.SetAudio(2, 44100);
    ExportJobParams job = Job(a, &e, dir.file("c.bin"));
    job.ejp_OutputFlags |= EJO_CHAPTERS;
    job.ejp_RangeMode = EJR_EXPLICIT;
    job.ejp_RangeStart = 4410;
    job.ejp_RangeLength = 30000;
    job.ejp_EndAction = EJE_SHUTDOWN_ALWAYS;
    std::vector<std::string> asked;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return q.kind == "MessageBox" ? IDOK : q.defaultAnswer;
    });
    unsetenv("MOVANTO_ALLOW_SHUTDOWN");
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    win32::SetAnswerHook(previous);
    ASSERT_EQ(e.points.size(), 3u);
    EXPECT_EQ(e.points[0].cp_Time, 0);
    EXPECT_EQ(e.points[1].cp_Time, int64_t((22050 - 4410) / 44100.0 * 1e7));
    EXPECT_EQ(e.points[2].cp_Closing, 1u);
    EXPECT_EQ(e.points[2].cp_Time, int64_t(30000 * 1e7 / 44100));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    CountedListInit(&a->pi_CursorList);
}

// The performance log writes only when the setting asks: off, no file is made; on, the export's
// opening and closing lines and the timed object.
TEST_F(ExportTest, PerformanceLogOnlyWhenAsked) {
    ProjektInfo* a = ToneMovie("synth 0.5 sine 440");
    ASSERT_NE(a, nullptr);
    const std::string settings = dir.file("settings.ini");
    CAppServices::SetSettingsFile(settings.c_str());
    const std::string log = std::string(GetProgramFolder()) + "performance.log";
    ::unlink(log.c_str());
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        WritePrivateProfileStringA("Special", "BouncingPerformanceLog", on ? "1" : "0", settings.c_str());
        MockExporter e;
        e.SetAudio(2, 44100);
        ExportJobParams job = Job(a, &e, dir.file("p.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(in.is_open(), on);
        if (on) {
            EXPECT_NE(text.find("bounce performance logging of 'Film.OVQ' started"), std::string::npos)
                << text;
            EXPECT_NE(text.find("started obj #001 @ position 00:00:00"), std::string::npos) << text;
            EXPECT_NE(text.find("bounce performance logging properly closed"), std::string::npos) << text;
        }
    }
    ::unlink(log.c_str());
    CAppServices::SetSettingsFile(nullptr);
}

// An exporter that splits by itself gets the size limit (a WAV file's at most 2000000000 bytes, a
// smaller job limit instead), and the engine reads the written files back from it.
TEST_F(ExportTest, SplittingExporterGetsTheLimitAndGivesTheFiles) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    struct Splitting : MockExporter, CExportFileSplitter {
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            if (IsEqualGUID(iid, IID_IWOXExportFileSplitter)) {
                *out = static_cast<IWOXExportFileSplitter*>(this);
                AddRef();
                return S_OK;
            }
            return MockExporter::QueryInterface(iid, out);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }
        STDMETHODIMP SetSplitSize(uint64_t size, uint32_t flag) override {
            sizes.push_back(size);
            return CExportFileSplitter::SetSplitSize(size, flag);
        }
        STDMETHODIMP SplitFile() override { return S_OK; }
        std::vector<uint64_t> sizes;
    };
    struct Case {
        uint64_t jobLimit;
        uint32_t outputFlags;
        std::vector<uint64_t> sizes;
    } cases[] = {{0, 0, {2000000000}}, {1000000000, 0, {1000000000}}, {0, EJO_NO_SPLIT_SIZE, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobLimit);
        Splitting e;
        e.SetAudio(2, 44100);
        e.info.vsi_FormatCode = VSI_TYPE_WAV;
        e.info.vsi_ValidMask |= VSI_MASK_TYPE;
        const uint64_t v = 7;
        e.AddFile(dir.file("one_001.wav").c_str(), &v);
        e.AddFile(dir.file("one_002.wav").c_str(), &v);
        ExportJobParams job = Job(a, &e, dir.file("one.wav"));
        job.ejp_MaxFileSize = c.jobLimit;
        job.ejp_OutputFlags |= c.outputFlags;
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        EXPECT_EQ(e.sizes, c.sizes);
        int32_t files = 0;
        ASSERT_EQ(run.GetFileCount(&files), S_OK);
        ASSERT_EQ(files, 2);
        char name[MAX_PATH];
        ASSERT_EQ(run.GetFileName(1, name, sizeof name), S_OK);
        EXPECT_EQ(std::string(name), dir.file("one_002.wav"));
        EXPECT_EQ(e.Count("Finish"), 1u);
    }
}

// An exporter that asks for a video pre-pass gets the range twice: first its frames flagged as the
// pre-pass and no audio, then the main pass with both.
TEST_F(ExportTest, VideoPrePassRunsBeforeTheMainPass) {
    ProjektInfo* a = PictureToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    struct Flags : MockExporter {
        STDMETHODIMP WriteVideoFrame(uint32_t f, uint64_t i, BITMAPINFOHEADER* p, uint32_t* w,
                                     uint32_t flags) override {
            videoFlags.push_back(flags);
            return MockExporter::WriteVideoFrame(f, i, p, w, flags);
        }
        std::vector<uint32_t> videoFlags;
    } e;
    e.SetAudio(2, 44100);
    e.SetVideo(64, 48, 25.0);
    e.info.vsi_Flags |= VSI_CAP_VIDEO_PREPASS;
    ExportJobParams job = Job(a, &e, dir.file("pp.bin"));
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    const size_t frames = e.Count("WriteAudioBuffer");
    ASSERT_GT(frames, 0u);
    ASSERT_EQ(e.videoFlags.size(), 2 * frames);
    EXPECT_EQ(std::count(e.videoFlags.begin(), e.videoFlags.end(), WVF_VIDEO_PREPASS),
              std::ptrdiff_t(frames));
    EXPECT_EQ(e.videoFlags.front(), WVF_VIDEO_PREPASS);
    EXPECT_EQ(e.videoFlags.back(), 0u);
    // With pictures every frame is whole, the last one as well.
    EXPECT_EQ(e.counts.back(), 1764u);
    EXPECT_EQ(e.Count("InitWriter"), 2u);
    EXPECT_EQ(e.Count("Finish"), 2u);
}

// A limit of 100 MiB splits once more than 90 MiB are written: at exactly 90 MiB the frame still
// goes to the first file.
TEST_F(ExportTest, SplitDueBeyondNinetyMiB) {
    ProjektInfo* a = ToneMovie("synth 0.7 sine 440");
    ASSERT_NE(a, nullptr);
    MockExporter e;
    e.SetAudio(2, 44100);
    e.bytesPerBuffer = 9 * 1048576; // ten buffers are 90 MiB
    ExportJobParams job = Job(a, &e, dir.file("big.bin"));
    job.ejp_MaxFileSize = 100 * 1048576;
    CExport run;
    ASSERT_EQ(run.Run(&job), S_OK);
    // Frames 0 to 10 are checked with at most 90 MiB written; frame 11 (99 MiB) makes the split due,
    // and the next file starts after it.
    size_t beforeSplit = 0;
    for (size_t i = 0, inits = 0; i < e.calls.size(); ++i) {
        inits += e.calls[i] == "InitWriter";
        if (inits == 2)
            break;
        beforeSplit += e.calls[i] == "WriteAudioBuffer";
    }
    EXPECT_EQ(beforeSplit, 12u);
    ASSERT_GE(e.targets.size(), 2u);
    EXPECT_EQ(e.targets[1], dir.file("big_001.bin"));
}

// A video export's last whole frame mixes past the range's end, where the mix asks playback to
// stop; the next export in the same run still mixes.
TEST_F(ExportTest, TwoWholeVideoExportsInARow) {
    ProjektInfo* a = PictureToneMovie("synth 0.3 sine 440");
    ASSERT_NE(a, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        MockExporter e;
        e.SetAudio(2, 44100);
        e.SetVideo(64, 48, 25.0);
        ExportJobParams job = Job(a, &e, dir.file("twice.bin"));
        CExport run;
        EXPECT_EQ(run.Run(&job), S_OK);
        EXPECT_GT(e.Count("WriteVideoFrame"), 0u);
    }
    EXPECT_EQ(GetPlayStopRequest(), 0);
}

// The 3D manager's window, when the program gives one, hears 1028 (wParam 1) as the export starts
// and 1027 once it ended, whether it succeeded or was cancelled.
TEST_F(ExportTest, ThreeDManagerWindowHearsTheExport) {
    static std::vector<std::pair<UINT, WPARAM>> heard;
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == 1027 || m == 1028)
                heard.emplace_back(m, w);
            return DefWindowProcA(h, m, w, l);
        };
        wc.lpszClassName = "ThreeDManagerTestWindow";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    static HWND window;
    window = CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ExportServices services{};
    services.threeDManagerWindow = [] { return window; };
    SetExportServices(&services);
    ProjektInfo* a = ToneMovie("synth 0.4 sine 440");
    ASSERT_NE(a, nullptr);
    for (const int cancelAt : {0, 3}) {
        SCOPED_TRACE(cancelAt);
        heard.clear();
        MockExporter e;
        e.SetAudio(2, 44100);
        CancellingCallback callback(cancelAt);
        ExportJobParams job = Job(a, &e, dir.file("3d.bin"));
        job.ejp_pUserInterface = &callback;
        CExport run;
        EXPECT_EQ(run.Run(&job), cancelAt ? OLE_E_NOCACHE : S_OK);
        const std::vector<std::pair<UINT, WPARAM>> expected = {{1028, 1}, {1027, 0}};
        EXPECT_EQ(heard, expected);
    }
    SetExportServices(nullptr);
    DestroyWindow(window);
}

// A reader that only tells its stream format and records the colour formats it is told.
class ColourTakingReader final : public IWOXVideoStream, public IWOXColorFormatSupport {
public:
    explicit ColourTakingReader(uint32_t formatCode) : m_formatCode(formatCode) {}
    std::vector<GUID> told;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoStream)
            *object = static_cast<IWOXVideoStream*>(this);
        else if (riid == IID_IWOXColorFormatSupport)
            *object = static_cast<IWOXColorFormatSupport*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_FormatCode = m_formatCode;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t, uint32_t mode) override {
        if (mode == 1)
            told.push_back(subtype);
        return S_OK;
    }

private:
    uint32_t m_formatCode;
};

// While it prepares, the engine asks the movie's readers of stream format 8 for YUY2 (the others
// for RGB24) and gives them RGB24 back once the export ended, unless the job says not to.
TEST_F(ExportTest, TheMoviesReadersAreToldTheExportsColourFormat) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    ProjektInfo* source =
        modelwalk::FirstTrack(a) ? modelwalk::FirstObject(modelwalk::FirstTrack(a))->ple_PI : nullptr;
    ASSERT_NE(source, nullptr);
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce);
        ColourTakingReader reader(8);
        source->pi_VideoReader = &reader;
        MockExporter e;
        e.SetAudio(2, 44100);
        ExportJobParams job = Job(a, &e, dir.file(announce ? "told.bin" : "quiet.bin"));
        if (!announce)
            job.ejp_ModeFlags |= EJM_NO_COLOR_ANNOUNCE;
        CExport run;
        EXPECT_EQ(run.Run(&job), S_OK);
        source->pi_VideoReader = nullptr;
        const std::vector<GUID> expected =
            announce ? std::vector<GUID>{MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24} : std::vector<GUID>{};
        ASSERT_EQ(reader.told.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(IsEqualGUID(reader.told[i], expected[i])) << i;
    }
}

// The range of each range mode. Markers holding part of the movie ask "Partie" or "Tout" unless
// the job is quiet; markers around the whole movie, or none, ask nothing.
TEST_F(ExportTest, RangeModes) {
    ProjektInfo* a = ToneMovie("synth 1 sine 440");
    ASSERT_NE(a, nullptr);
    const int64_t size = a->pi_Size;
    struct Case {
        const char* name;
        int32_t rangeMode;
        uint32_t modeFlags;
        int32_t left, right;
        int answer; // the requester's button, 1 "Partie", 2 "Tout"; 0: not to be asked
        int64_t start, length;
    } cases[] = {
        {"whole", EJR_WHOLE, EJM_QUIET, 4410, 8820, 0, 0, size},
        {"markers, quiet", EJR_MARKERS, EJM_QUIET, 4410, 8820, 0, 4410, 4410},
        {"markers, Partie", EJR_MARKERS, 0, 4410, 8820, 1, 4410, 4410},
        {"markers, Tout", EJR_MARKERS, 0, 4410, 8820, 2, 0, size},
        {"markers around the movie", EJR_MARKERS, 0, 0, int32_t(size), 0, 0, size},
        {"no marked range", EJR_MARKERS, 0, 4410, 4410, 0, 0, size},
        {"explicit", EJR_EXPLICIT, 0, 4410, 8820, 0, 100, 2000},
        // The exporter's capability asks for it.
        {"single frame at the cursor", EJR_WHOLE, EJM_QUIET | EJM_SINGLE_FRAME, 4410, 8820, 0, 4410, 1763},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->RangeInfo.ri_Left = c.left;
        a->RangeInfo.ri_Right = c.right;
        MockExporter e;
        e.SetAudio(2, 44100);
        if (c.modeFlags & EJM_SINGLE_FRAME)
            e.info.vsi_Flags |= VSI_CAP_SINGLE_FRAME;
        ExportJobParams job = Job(a, &e, dir.file("range" + std::to_string(++round) + ".bin"));
        job.ejp_ModeFlags = c.modeFlags & ~EJM_SINGLE_FRAME;
        job.ejp_RangeMode = c.rangeMode;
        job.ejp_RangeStart = 100;
        job.ejp_RangeLength = 2000;
        std::vector<std::string> asked;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return q.kind == "MessageBox" ? IDOK : c.answer;
        });
        CExport run;
        const HRESULT hr = run.Run(&job);
        win32::SetAnswerHook(previous);
        ASSERT_EQ(hr, S_OK);
        int64_t start = -1, length = -1;
        EXPECT_EQ(run.GetExportRange(&start, &length), S_OK);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        ASSERT_EQ(asked.size(), c.answer ? 1u : 0u);
        if (c.answer)
            EXPECT_NE(asked[0].find("uniquement une plage du film"), std::string::npos);
    }
}

// A stretch of the range without pictures is shown before a picture export: "Ignorer" goes on,
// "Aller à l'emplacement libre suivant" stops with the start marker on the stretch, "Annuler"
// stops; a quiet job is not asked.
TEST_F(ExportTest, EmptyStretchesAreShownBeforeAPictureExport) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    // Two objects the gap test takes for pictures, 0.4 s apart.
    PlayListEntry* first = Place(a, Sox("p1.wav", 2, "synth 0.4 sine 440"), 0, 0);
    PlayListEntry* second = Place(a, Sox("p2.wav", 2, "synth 0.4 sine 660"), 0, 35280);
    ASSERT_TRUE(first && second);
    // Stretches are looked for in movies a view shows.
    int view = 0;
    a->pi_View = &view;
    struct Case {
        const char* name;
        uint32_t modeFlags;
        int answer; // 1 "Ignorer", 2 "Aller à...", 3 "Annuler"; 0: not to be asked
        HRESULT expected;
        int32_t cursor;
    } cases[] = {
        {"Ignorer", 0, 1, S_OK, 100},
        {"Aller à l'emplacement libre suivant", 0, 2, OLE_E_NOCACHE, 17640},
        {"Annuler", 0, 3, OLE_E_NOCACHE, 100},
        {"quiet", EJM_QUIET, 0, S_OK, 100},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetRangeMarkers(a, 100, 200), 1);
        MockExporter e;
        e.SetAudio(2, 44100);
        e.SetVideo(32, 24, 25.0);
        ExportJobParams job = Job(a, &e, dir.file("gaps" + std::to_string(++round) + ".bin"));
        job.ejp_ModeFlags = c.modeFlags;
        std::vector<std::string> asked;
        first->ple_Sample->si_Flags |= SI_PICTURE;
        second->ple_Sample->si_Flags |= SI_PICTURE;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            // The objects are sound: they render as such once the question is answered.
            first->ple_Sample->si_Flags &= ~SI_PICTURE;
            second->ple_Sample->si_Flags &= ~SI_PICTURE;
            return q.kind == "MessageBox" ? IDOK : c.answer;
        });
        CExport run;
        const HRESULT hr = run.Run(&job);
        win32::SetAnswerHook(previous);
        first->ple_Sample->si_Flags &= ~SI_PICTURE;
        second->ple_Sample->si_Flags &= ~SI_PICTURE;
        EXPECT_EQ(hr, c.expected);
        ASSERT_EQ(asked.size(), c.answer ? 1u : 0u);
        if (c.answer)
            EXPECT_NE(asked[0].find("Nombre des plages trouvées :\t1\n"), std::string::npos) << asked[0];
        EXPECT_EQ(e.Count("InitWriter"), c.expected == S_OK ? 1u : 0u);
        EXPECT_EQ(a->RangeInfo.ri_Left, c.cursor);
    }
    a->pi_View = nullptr;
}
