// The media-file preview on an ffmpeg-made clip of 30000/1001 frames a second with 48000 Hz sound:
// marks set anywhere lie on the frame boundaries ffprobe's rate gives, going to the mark-in paints
// ffmpeg's frame there, readers without stream information and projects closed elsewhere, the
// kinds of media painted, the moving title's end, the end of a preview and a new take.
#include "preview/MediaFilePreview.h"

#include "../Formate/import/AviFixtures.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/TransportState.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoPreviewServices.h"
#include "video/Video1.h"

#include <vfw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace avifixtures;

namespace {

const int kW = 64, kH = 48;

// A wave project of a media file as the loader leaves it: listed, one sample of the kind, the
// file's reader.
struct MediaProject {
    ProjektInfo project{};
    SampleInfo sample{};
    bool listed = false;

    MediaProject(uint32_t kind, int32_t length) {
        project.pi_Type = PI_TYPE_WAVE;
        project.pi_Periods = 48000;
        project.pi_Size = length;
        project.RangeInfo.ri_Right = length;
        CountedListInit(&project.pi_SampleInfoList);
        sample.si_Flags = kind;
        ListAddTail(&project.pi_SampleInfoList.list, &sample.si_Node, &project.pi_SampleInfoList.count, 0);
    }
    ~MediaProject() {
        Unlist();
        if (project.pi_VideoReader)
            project.pi_VideoReader->Release();
        // The drawing handles a paint opened for the record, which no model frees here.
        for (void** handle : {&project.pi_VideoDrawHandle, &project.pi_PictureDrawDib})
            if (*handle)
                DrawDibClose(static_cast<HDRAWDIB>(*handle));
    }
    void List() {
        ListAddTail(&SampleBase->sb_ProjektList.list, &project.pi_Node, &SampleBase->sb_ProjektList.count, 0);
        listed = true;
    }
    void Unlist() {
        if (listed)
            ListRemove(&project.pi_Node, &SampleBase->sb_ProjektList.count, 0);
        listed = false;
    }
    bool Open(const std::string& path) {
        const size_t slash = path.rfind('/');
        std::strncpy(project.pi_DirName, path.substr(0, slash + 1).c_str(), sizeof project.pi_DirName - 1);
        std::strncpy(project.pi_FileName, path.substr(slash + 1).c_str(), sizeof project.pi_FileName - 1);
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        if (!plugIn)
            return false;
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&project.pi_VideoReader));
        plugIn->Release();
        return project.pi_VideoReader &&
               project.pi_VideoReader->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) == S_OK;
    }
};

// A memory DC with a top-down 24-bit picture of the frame's size.
struct MemoryPicture {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;

    MemoryPicture() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kW;
        info.bmiHeader.biHeight = -kH;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        old = SelectObject(dc, bitmap);
        std::memset(bits, 0x55, size_t(kW * kH * 3));
    }
    ~MemoryPicture() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // PSNR in dB against top-down BGR rows.
    double Psnr(const Bytes& expected) const {
        if (expected.size() != size_t(kW * kH * 3))
            return 0.0;
        double squares = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            squares += double(bits[i] - expected[i]) * double(bits[i] - expected[i]);
        const double mse = squares / double(expected.size());
        return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }
};

class MediaFilePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterVideoFrameRequestServices();
        ClearPreviewVIP();
    }
    void TearDown() override {
        ClearPreviewVIP();
        FreeSampleBase();
    }
    // The clip with its sound; the frame rate and sample rate as ffprobe reads them.
    bool MakeClip() {
        if (!HaveFfmpeg())
            return false;
        clip = dir.file("clip.avi");
        if (!MakeAvi(clip, "testsrc=size=64x48:rate=30000/1001:duration=2",
                     "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le",
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2"))
            return false;
        frameRate = Rational(Probe(clip)["r_frame_rate"]);
        std::string rate;
        testsupport::RunCommand(
            "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 " + clip,
            &rate);
        sampleRate = std::stoi(rate);
        return frameRate > 0.0;
    }

    testsupport::ScopedTempDir dir;
    std::string clip;
    double frameRate = 0.0;
    int sampleRate = 0;
};

} // namespace

TEST_F(MediaFilePreviewTest, MarksLieOnTheClipsFrameBoundariesAndTheMarkInShowsFfmpegsFrame) {
    if (!MakeClip())
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_EQ(sampleRate, 48000);
    ASSERT_NEAR(frameRate, 30000.0 / 1001.0, 1e-9);
    MediaProject media(SI_VIDEO, 96000);
    media.project.pi_Periods = sampleRate;
    ASSERT_TRUE(media.Open(clip));
    media.List();
    ASSERT_TRUE(SetPreviewVIP(&media.project));
    ProjektInfo* preview = GetPreviewVIP();
    ASSERT_EQ(preview, &media.project);
    double rate = 0.0;
    ASSERT_EQ(GetPreviewFrameRate(preview, &rate), S_OK);
    EXPECT_NEAR(rate, frameRate, 1e-9);
    const double perFrame = sampleRate / frameRate; // 1601.6

    std::mt19937 random(84);
    std::uniform_int_distribution<int32_t> anywhere(0, 95000);
    for (int i = 0; i < 200; ++i) {
        const int32_t at = i < 3 ? std::vector<int32_t>{0, 1602, 3203}[size_t(i)] : anywhere(random);
        SetPreviewMarkIn(preview, at);
        SetPreviewMarkOut(preview, at);
        const int32_t in = GetPreviewMarkIn(preview), out = GetPreviewMarkOut(preview);
        const double nIn = std::round(in / perFrame), nOut = std::round(out / perFrame);
        EXPECT_LE(std::fabs(in - nIn * perFrame), 1.0) << at;
        EXPECT_LE(std::fabs(out - nOut * perFrame), 1.0) << at;
        EXPECT_LE(in, at) << "mark-in starts the frame holding the position";
        EXPECT_GE(out, at) << "mark-out ends it";
        EXPECT_LE(out - in, static_cast<int32_t>(std::ceil(perFrame)) + 1) << at;
    }

    // Going to mark-in as the transport does: the position just after the mark, painted.
    for (int32_t at : {40000, 17 * 1602 + 5}) {
        SetPreviewMarkIn(preview, at);
        const int32_t in = GetPreviewMarkIn(preview);
        const int64_t n = static_cast<int64_t>(std::floor(in / perFrame + 0.5));
        SetPreviewPosition(preview, in);
        MemoryPicture picture;
        ASSERT_TRUE(PaintPreviewObjectFrame(preview,
                                            NextPreviewPosition(preview, GetPreviewPosition(preview)),
                                            nullptr, picture.dc, RECT{0, 0, kW, kH}));
        const double psnr = picture.Psnr(FfmpegFrame(dir, clip, n));
        EXPECT_GE(psnr, 30.0) << "frame " << n;
        // The pattern changes little from frame to frame: the neighbours match worse.
        EXPECT_GT(psnr, picture.Psnr(FfmpegFrame(dir, clip, n - 1))) << n;
        EXPECT_GT(psnr, picture.Psnr(FfmpegFrame(dir, clip, n + 1))) << n;
    }
    EXPECT_FALSE(DrawPreviewObjectFrame(preview, 0, nullptr)) << "no monitor";

    // Closed elsewhere: no preview, every field 0, nothing stored.
    media.Unlist();
    EXPECT_EQ(GetPreviewVIP(), nullptr);
    EXPECT_EQ(GetPreviewMarkIn(&media.project), 0);
    EXPECT_EQ(GetPreviewMarkOut(&media.project), 0);
    EXPECT_EQ(GetPreviewPosition(&media.project), 0);
    const int32_t kept = media.project.pi_PreviewMarkIn;
    EXPECT_EQ(SetPreviewMarkIn(&media.project, 9999), 0);
    EXPECT_EQ(media.project.pi_PreviewMarkIn, kept);
}

TEST_F(MediaFilePreviewTest, MarkSnappingByTheSourcesStreamInformation) {
    // 25 frames a second through the reader of a clip, and a video without reader.
    MediaProject pal(SI_VIDEO, 96000);
    const bool ffmpeg = HaveFfmpeg();
    if (ffmpeg) {
        const std::string path = dir.file("pal.avi");
        ASSERT_TRUE(MakeAvi(path, "testsrc=size=32x24:rate=25:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
        ASSERT_TRUE(pal.Open(path));
    }
    pal.List();
    MediaProject readerless(SI_VIDEO, 96000);
    readerless.List();
    MediaProject sound(0x1u, 96000);
    sound.List();

    struct Case {
        MediaProject* media;
        bool in;
        int32_t position, mark;
    } cases[] = {
        {&pal, true, 1000, 0},     {&pal, false, 1000, 1920},       {&pal, true, 1920, 1920},
        {&pal, false, 1920, 1920}, {&pal, true, 3839, 1920},        {&pal, false, 3842, 5760},
        {&pal, false, 3841, 3840}, // a sample past a boundary counts as on it
        {&pal, false, 0, 0},       {&readerless, true, 1000, 1000}, {&readerless, false, 1000, 1000},
        {&sound, true, 777, 777},
    };
    for (const Case& c : cases) {
        if (c.media == &pal && !ffmpeg)
            continue;
        ProjektInfo* p = &c.media->project;
        if (c.in) {
            SetPreviewMarkIn(p, c.position);
            EXPECT_EQ(GetPreviewMarkIn(p), c.mark) << c.position;
        } else {
            SetPreviewMarkOut(p, c.position);
            EXPECT_EQ(GetPreviewMarkOut(p), c.mark) << c.position;
        }
    }
    // The setters answer the previous value; the shown position is stored as it is.
    if (ffmpeg) {
        SetPreviewMarkIn(&pal.project, 5000);
        EXPECT_EQ(SetPreviewMarkIn(&pal.project, 9000), 3840);
        EXPECT_EQ(SetPreviewPosition(&pal.project, 1234), 0);
        EXPECT_EQ(SetPreviewPosition(&pal.project, 77), 1234);
    }
    double rate = 7.0;
    EXPECT_EQ(GetPreviewFrameRate(&readerless.project, &rate), E_FAIL);
    EXPECT_EQ(GetPreviewFrameRate(&pal.project, nullptr), E_INVALIDARG);
    EXPECT_EQ(rate, 7.0);
    EXPECT_EQ(SnapPreviewPosToFrame(nullptr, 1234, 0.0), 1234);
}

TEST_F(MediaFilePreviewTest, WhatEachKindOfMediaPaints) {
    MemoryPicture picture;
    const RECT area{0, 0, kW, kH};
    MediaProject still(SI_PICTURE, 96000);
    MediaProject title(SI_TITLE, 96000);
    MediaProject other(0x1u, 96000);
    MediaProject empty(SI_VIDEO, 96000);
    ListRemove(&empty.sample.si_Node, &empty.project.pi_SampleInfoList.count, 0);
    // A still without object paints nothing and is done; so is a still title.
    EXPECT_TRUE(PaintPreviewObjectFrame(&still.project, 0, nullptr, picture.dc, area));
    EXPECT_TRUE(PaintPreviewObjectFrame(&title.project, 0, nullptr, picture.dc, area));
    EXPECT_EQ(picture.bits[0], 0x55);
    EXPECT_FALSE(PaintPreviewObjectFrame(&other.project, 0, nullptr, picture.dc, area));
    EXPECT_FALSE(PaintPreviewObjectFrame(&empty.project, 0, nullptr, picture.dc, area));
    EXPECT_FALSE(PaintPreviewObjectFrame(nullptr, 0, nullptr, picture.dc, area));
    EXPECT_FALSE(PaintPreviewObjectFrame(&still.project, 0, nullptr, nullptr, area));
    EXPECT_FALSE(
        PaintPreviewObjectFrame(&still.project, 0, nullptr, reinterpret_cast<HDC>(intptr_t{-1}), area));
    EXPECT_FALSE(PaintPreviewObjectFrame(&still.project, 0, nullptr, picture.dc, RECT{5, 5, 5, 40}));
    EXPECT_FALSE(PaintPreviewObjectFrame(&still.project, 0, nullptr, picture.dc, RECT{5, 5, 40, 5}));
    // A video whose reader is missing paints nothing.
    EXPECT_FALSE(PaintPreviewObjectFrame(&other.project, 0, nullptr, picture.dc, area));
    MediaProject video(SI_VIDEO, 96000);
    EXPECT_FALSE(PaintPreviewObjectFrame(&video.project, 0, nullptr, picture.dc, area));

    // One sample and one millisecond on, unless that reaches the range end.
    MediaProject range(SI_VIDEO, 96000);
    range.project.RangeInfo.ri_Right = 5000;
    EXPECT_EQ(NextPreviewPosition(&range.project, 1000), 1049);
    EXPECT_EQ(NextPreviewPosition(&range.project, 4951), 4951);
    EXPECT_EQ(NextPreviewPosition(&range.project, 4950), 4999);
}

// A moving title goes to the titles' preview player with its end set; without the player its
// paint is refused, not answered as done.
TEST_F(MediaFilePreviewTest, AMovingTitleIsHandedToTheTitlesPreviewPlayer) {
    MemoryPicture picture;
    const RECT area{0, 0, kW, kH};
    MediaProject title(SI_TITLE, 96000);
    PlayListEntry object{};
    object.ple_PI = &title.project;
    object.ple_TitleMotion = PLE_TITLE_MOVES_X;
    object.ple_StartZeit = 1000;
    SetTitlePreviewHook(nullptr);
    EXPECT_FALSE(PaintPreviewObjectFrame(&title.project, 0, &object, picture.dc, area));
    static PlayListEntry* taken;
    static bool owned;
    taken = nullptr;
    owned = false;
    SetTitlePreviewHook([](PlayListEntry* o, bool owns) -> uintptr_t {
        taken = o;
        owned = owns;
        return 1;
    });
    object.ple_EndZeit = 0;
    EXPECT_TRUE(PaintPreviewObjectFrame(&title.project, 0, &object, picture.dc, area));
    EXPECT_EQ(taken, &object);
    EXPECT_TRUE(owned);
    EXPECT_EQ(object.ple_EndZeit, 1000 + 4 * 48000);
    SetTitlePreviewHook(nullptr);
}

TEST(MediaFilePreview, AMovingTitleEndsFourSecondsPerPaintedExtentOfItsOutput) {
    struct Case {
        int32_t titleExtent, paintedExtent, seconds;
    } cases[] = {
        {864, 288, 12},  {500, 288, 6},  {200, 288, 4}, {0, 288, 4},
        {1152, 288, 16}, {10, 0, 40},    {10, -5, 40}, // the painted extent is at least 1
        {719, 720, 4},   {1440, 720, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovingTitleEnd(1000, 48000, c.titleExtent, c.paintedExtent), 1000 + c.seconds * 48000)
            << c.titleExtent << " over " << c.paintedExtent;
    EXPECT_EQ(MovingTitleEnd(0, 44100, 864, 288), 12 * 44100);
}

TEST_F(MediaFilePreviewTest, EndingAndOpeningPreviewsAndANewTake) {
    MediaProject media(SI_VIDEO, 96000);
    std::strcpy(media.project.pi_DirName, "/media/");
    std::strcpy(media.project.pi_FileName, "clip.avi");
    media.List();
    // The file of an open project becomes the preview as it is.
    EXPECT_EQ(OpenPreviewProjekt("/media/clip.avi", nullptr, nullptr), &media.project);
    EXPECT_EQ(GetPreviewVIP(), &media.project);
    SetPreviewFile("/media/clip.avi");
    SetPendingPreviewFile("/media/clip.avi");
    SetFilePreviewStartTime(1234);
    // Ending without a monitor or main frame still forgets it all but the name of the file
    // previewed, of which the transport makes its pending preview.
    EndFilePreview();
    EXPECT_EQ(GetPreviewVIP(), nullptr);
    EXPECT_TRUE(!GetPendingPreviewFile() || !*GetPendingPreviewFile());
    EXPECT_STREQ(GetPreviewFile(), "/media/clip.avi");
    EXPECT_EQ(GetFilePreviewStartTime(), 0u);
    SetPreviewFile(nullptr);
    // A pointer stored that is no project reads as none.
    ProjektInfo stray{};
    EXPECT_FALSE(SetPreviewVIP(&stray));
    EXPECT_EQ(GetPreviewVIP(), nullptr);
    EXPECT_EQ(ClearPreviewVIP(), 1);

    PreviewRangeRecord take;
    std::memset(&take, 0x7F, sizeof take);
    media.project.pi_Size = 96000;
    InitTakeRecord(&take, &media.project);
    EXPECT_STREQ(take.name, "Take");
    EXPECT_EQ(take.rangeStart, 0);
    EXPECT_EQ(take.rangeEnd, 96000);
    EXPECT_EQ(take.sourceLength, 96000);
    EXPECT_EQ(take.colour, 0x323232u);
    EXPECT_EQ(take.takeValue, 0x6E0000u);
    EXPECT_EQ(take.sourceProject, nullptr);
}

TEST_F(MediaFilePreviewTest, TheTransportReachesThePreviewThroughItsEntries) {
    RegisterVideoPreviewServices();
    TTransportNeighbours& n = TransportNeighbours();
    MediaProject media(SI_VIDEO, 96000);
    media.List();
    SetPreviewVIP(&media.project);
    EXPECT_EQ(n.getPreviewVIP(), &media.project);
    n.setPreviewOutPosition(&media.project, 5000);
    EXPECT_EQ(n.getPreviewOutPosition(&media.project), 5000) << "no reader: unsnapped";
    n.setPreviewCurrentPosition(&media.project, 4321);
    EXPECT_EQ(n.getPreviewCurrentPosition(&media.project), 4321);
    EXPECT_FALSE(n.drawPreviewFrame(&media.project, 0, 0)) << "no monitor";
    n.stopMonitorFilePreview();
    EXPECT_EQ(n.getPreviewVIP(), nullptr);
    // A file that is not there: no preview, nothing else changed.
    n.playWave(dir.file("missing.avi").c_str());
    EXPECT_EQ(GetPreviewVIP(), nullptr);
    EXPECT_EQ(media.project.pi_PreviewMarkOut, 5000);
    UnregisterVideoPreviewServices();
    ResetTransportNeighbours();
}

TEST_F(MediaFilePreviewTest, TheDocumentsMarkCommandsActOnlyInAFilePreview) {
    RegisterVideoPreviewServices();
    MediaProject media(SI_VIDEO, 96000);
    media.List();
    SetPreviewVIP(&media.project);
    SetPreviewMarkOut(&media.project, 5000);
    media.project.RangeInfo.ri_Left = 3000; // the cursor
    for (UINT id : {33395u, 33400u})
        EXPECT_FALSE(IsFilePreviewMarkCommand(id)) << id;
    // Outside a file preview every mark command answers false and changes nothing.
    for (UINT id = 33396; id <= 33399; ++id) {
        EXPECT_TRUE(IsFilePreviewMarkCommand(id));
        EXPECT_FALSE(RunFilePreviewMarkCommand(id)) << id;
    }
    EXPECT_EQ(GetPreviewMarkIn(&media.project), 0);
    EXPECT_EQ(GetPreviewMarkOut(&media.project), 5000);
    // A paused file preview: the marks take the cursor, going to one shows it.
    SetWindowPreviewStateQuery([](int32_t* state) {
        *state = PREVIEW_STATE_SMARTPREVIEW_PAUSED;
        return true;
    });
    EXPECT_TRUE(RunFilePreviewMarkCommand(33397));
    EXPECT_EQ(GetPreviewMarkOut(&media.project), 3000) << "no reader: unsnapped";
    EXPECT_TRUE(RunFilePreviewMarkCommand(33399));
    EXPECT_EQ(GetPreviewPosition(&media.project), 3000);
    EXPECT_TRUE(RunFilePreviewMarkCommand(33398));
    EXPECT_EQ(GetPreviewPosition(&media.project), 0);
    media.project.RangeInfo.ri_Left = 1200;
    EXPECT_TRUE(RunFilePreviewMarkCommand(33396));
    EXPECT_EQ(GetPreviewMarkIn(&media.project), 1200);
    SetWindowPreviewStateQuery(nullptr);
    UnregisterVideoPreviewServices();
    ResetTransportNeighbours();
}
