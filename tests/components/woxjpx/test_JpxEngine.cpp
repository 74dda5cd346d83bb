// The JPEG 2000 engine module through the program's binding, on side files that python3 makes
// around opj_compress codestreams: the size equals opj_dump's; the engine renders the turn and the
// object geometry cuts the region once, equal to ffmpeg's crop and transpose of a testsrc2 frame
// and to ImageMagick's crop and rotate of the picture opj_decompress reads, byte for byte; the
// module's records, options and exports hold to their rules.
#include "video/JpxEngine.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"

#include "core/ComponentLibrary.h"
#include "frames/MediaSubtypes.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The query that SetUp installs reads this variable at each call, so a test switches the support
// off by setting it to 0, with no new query.
uint32_t g_options = JPX_PROGRAM_OPTION;

// Gives each test a playlist entry whose sample and project point to "pic.png" in a fresh
// temporary folder. The tests put a side file beside that name, open a session on the project and
// ask the binding about the entry.
class JpxEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", WOXJPX_COMPONENT_DIR, 1);
        RegisterVideoFrameRequestServices();
        // A test may have left the value at 0, and the variable outlives the fixture.
        g_options = JPX_PROGRAM_OPTION;
        SetJpxOptionQuery([] { return g_options; });
        sample.si_Flags = SI_PICTURE;
        // The folder and file name are stored apart; the binding joins them to the path that
        // Picture() gives.
        std::strcpy(project.pi_DirName, dir.str().c_str());
        std::strcpy(project.pi_FileName, "pic.png");
        object.ple_Sample = &sample;
        object.ple_PI = &project;
    }
    // The session is released while the module that serves it is still loaded; only then is the
    // module unloaded. This runs after each test, also after those that opened no session.
    void TearDown() override {
        ReleaseProjectJPXSession(&project);
        UnloadJpxModule();
        SetJpxOptionQuery(nullptr);
        unsetenv("MOVANTO_COMPONENT_DIR");
    }

    std::string Picture() const { return dir.file("pic.png"); }

    // Makes the picture's side file; answers opj_dump's size of it.
    std::pair<int, int> MakeSide(int w, int h, const std::string& options) {
        std::string out;
        const std::string cmd = "/usr/bin/python3 " WOXJPX_CHECKS_DIR "/jpx_side_files.py make '" +
                                Picture() + ".jpx' " + std::to_string(w) + " " + std::to_string(h) + " " +
                                options;
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. After a
        // failed run the size stays 0 x 0. The options reach the shell as they are, so texts with
        // spaces carry their own quotes.
        EXPECT_EQ(testsupport::RunCommand(cmd, &out), 0) << cmd;
        int dw = 0, dh = 0;
        EXPECT_EQ(std::sscanf(out.c_str(), "size %d %d", &dw, &dh), 2) << out;
        return {dw, dh};
    }

    // One frame of ffmpeg's testsrc2 through the filter, as top-down BGR rows.
    std::vector<uint8_t> Ffmpeg(int w, int h, const std::string& filter) {
        const std::string raw = dir.file("ffmpeg.raw");
        // The conversion to bgr24 comes before the test's filter. With subsampled chroma a crop at
        // an odd offset, such as 1:2, could not be exact to the pixel.
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" +
                                std::to_string(h) + ":rate=25 -frames:v 1 " + "-vf 'format=bgr24" +
                                (filter.empty() ? "" : "," + filter) + "' " + "-pix_fmt bgr24 -f rawvideo '" +
                                raw + "'";
        EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        std::ifstream in(raw, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Builds a bottom-up RGB24 frame from packed top-down rows. With too few bytes, as with the
    // empty list some tests pass, nothing is copied and the frame stays as it was created with
    // VFR_BLACK. The caller releases the frame.
    static IWOXVideoFrame* FrameOf(const std::vector<uint8_t>& topDown, int w, int h) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{w, h}, -1.0, 0);
        IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
        if (!f)
            return nullptr;
        // A row of 33 pixels has 99 bytes and takes 100 in the frame; without the rounding each
        // row would start a byte too early.
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        for (int y = 0; y < h && topDown.size() >= size_t(w) * 3 * h; ++y)
            std::memcpy(f->GetBits() + stride * (h - 1 - y), topDown.data() + size_t(y) * w * 3,
                        size_t(w) * 3);
        return f;
    }

    // The way back from FrameOf: drops the padding and turns the rows over. The size comes from
    // the frame's header, so it also fits a frame whose sides were exchanged by a turn.
    static std::vector<uint8_t> TopDown(IWOXVideoFrame* f) {
        const BITMAPINFOHEADER* hd = f->GetBitmapInfo();
        const int w = hd->biWidth, h = hd->biHeight;
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        std::vector<uint8_t> out(size_t(w) * 3 * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + size_t(y) * w * 3, f->GetBits() + stride * (h - 1 - y), size_t(w) * 3);
        return out;
    }

    // The part of the frame that the object's geometry shows (the entry's source rectangle in a
    // frame: the output rectangle at the frame's size), as top-down rows.
    std::vector<uint8_t> ShownPart(IWOXVideoFrame* f, RECT* shown) {
        // The rectangle is worked out for the size of the frame passed in, so the same code serves
        // a frame as read and a rendered, turned one.
        const BITMAPINFOHEADER* hd = f->GetBitmapInfo();
        GetPLEOutputRect(shown, &object, 0, SIZE{hd->biWidth, hd->biHeight}, 0);
        const std::vector<uint8_t> all = TopDown(f);
        std::vector<uint8_t> out;
        // Right and bottom are exclusive. For the rectangle 100, 50, 300, 400 in a frame 720 wide,
        // the first row starts at byte (50 * 720 + 100) * 3 = 108300 and gives 600 bytes. Nothing
        // is clipped, so the rectangle has to lie inside the frame.
        for (LONG y = shown->top; y < shown->bottom; ++y)
            out.insert(out.end(), all.begin() + (size_t(y) * hd->biWidth + shown->left) * 3,
                       all.begin() + (size_t(y) * hd->biWidth + shown->right) * 3);
        return out;
    }

    // A new session on the side file just made, with the object's size to be found again.
    void Reopen(int w, int h) {
        // The side file must already be written. The old session goes first, so that the new one
        // is not answered from the file of the last round.
        ReleaseProjectJPXSession(&project);
        AddRefJPXSession(&project);
        project.pi_Type = 0;
        // This is the size before any turn. With the entry's own size at 0, the binding works out
        // the turned size from it.
        project.pi_Res[0] = w;
        project.pi_Res[1] = h;
        object.ple_OrigSize[0] = object.ple_OrigSize[1] = 0;
    }

    testsupport::ScopedTempDir dir;
    SampleInfo sample{};
    ProjektInfo project{};
    PlayListEntry object{};
};

TEST_F(JpxEngineTest, FileSizeEqualsOpjDump) {
    // Each round writes the same file name again, so an answer remembered from the round before
    // would fail. 33 x 17 adds odd sides.
    for (auto [w, h] : {std::pair{720, 576}, std::pair{1920, 1080}, std::pair{33, 17}}) {
        const auto dumped = MakeSide(w, h, "");
        int32_t size[2] = {0, 0};
        ASSERT_EQ(GetJpxFileSize(Picture().c_str(), size), S_OK);
        EXPECT_EQ(size[0], dumped.first);
        EXPECT_EQ(size[1], dumped.second);
        EXPECT_EQ(size[0], w);
        EXPECT_EQ(size[1], h);
    }
}

// The engine only turns the picture, and the entry's geometry then cuts the region. Were both to
// cut, or neither, the shown part would differ from ffmpeg's in size or content.
TEST_F(JpxEngineTest, RenderedTurnAndGeometryRegionEqualFfmpeg) {
    const int W = 720, H = 576;
    // Regions are left, top, right, bottom in the unturned picture, so "40 30 680 500" is a crop
    // of 640 x 470 at 40:30, made before the transpose. An angle of 100 is expected to act as one
    // quarter turn clockwise, just like 90.
    struct Case {
        const char* options;
        const char* filter; // of the whole picture: the region once, then the turn
        bool turned;        // an odd quarter turn
    } cases[] = {
        {"--angle 90", "transpose=1", true},
        {"--angle 90 --region 40 30 680 500", "crop=640:470:40:30,transpose=1", true},
        {"--angle 270 --region 1 2 719 575", "crop=718:573:1:2,transpose=2", true},
        {"--angle 180", "hflip,vflip", false},
        {"--angle 180 --region 100 50 300 400", "crop=200:350:100:50,hflip,vflip", false},
        {"--angle 100 --region 0 0 361 288", "crop=361:288:0:0,transpose=1", true},
        {"--region 100 50 300 400", "crop=200:350:100:50", false},
    };
    // testsrc2 draws the same first frame on each run, so this picture and the filtered ones made
    // in the loop start from equal pixels.
    const std::vector<uint8_t> source = Ffmpeg(W, H, "");
    ASSERT_EQ(source.size(), size_t(W) * H * 3);
    for (const Case& c : cases) {
        MakeSide(W, H, c.options);
        Reopen(W, H);
        // The media size is the size the engine renders the picture at.
        SIZE media{0, 0};
        GetPLEMediaSize(&media, &object);
        EXPECT_EQ(media.cx, c.turned ? H : W) << c.options;
        EXPECT_EQ(media.cy, c.turned ? W : H) << c.options;
        IWOXVideoFrame* input = FrameOf(source, W, H);
        ASSERT_NE(input, nullptr);
        // Stays the input when nothing is rendered, which the release at the end of the round
        // relies on.
        IWOXVideoFrame* frame = input;
        const bool rendered = JpxObjectNeedsRender(&object, 1);
        // A region alone needs no render: the geometry cuts it from the frame as read.
        EXPECT_EQ(rendered, std::string(c.options).find("--angle") != std::string::npos) << c.options;
        if (rendered) {
            SIZE size{0, 0};
            frame = RenderJpxFrame(input, &object, &size);
            ASSERT_NE(frame, nullptr) << c.options;
            EXPECT_EQ(size.cx, media.cx) << c.options;
            EXPECT_EQ(size.cy, media.cy) << c.options;
            // The rendered frame is still the whole picture, 576 x 720 after an odd turn; a region
            // has not been cut from it yet.
            EXPECT_EQ(frame->GetBitmapInfo()->biWidth, media.cx) << c.options;
            EXPECT_EQ(frame->GetBitmapInfo()->biHeight, media.cy) << c.options;
        }
        RECT shown{};
        const std::vector<uint8_t> got = ShownPart(frame, &shown);
        const std::vector<uint8_t> expected = Ffmpeg(W, H, c.filter);
        // The sizes are compared on their own, so that a wrong rectangle can be told from wrong
        // pixels.
        EXPECT_EQ(got.size(), expected.size()) << c.options;
        EXPECT_TRUE(got == expected) << c.options << " differs from ffmpeg " << c.filter;
        // Rendering gives a second frame with its own reference. Without it both pointers name the
        // same frame, which must be released once only.
        if (frame != input)
            frame->Release();
        input->Release();
    }
}

// Here the pixels come out of the side file's own codestream, and ImageMagick is the second
// opinion on cut and turn. The region is again given in the unturned picture: "10 20 311 239" is a
// cut of 301 x 219 at 10, 20.
TEST_F(JpxEngineTest, OpenJpegPictureShowsTheRegionOnceAsImageMagickCutsIt) {
    struct Case {
        int w, h;
        const char* options;
        // "+repage" drops the canvas offset that a crop leaves behind, so that the rotation and
        // the raw output see the cut part alone.
        const char* convert; // ImageMagick's steps on the decoded picture
    } cases[] = {
        {320, 240, "--angle 90 --region 40 30 300 200", "-crop 260x170+40+30 +repage -rotate 90"},
        {320, 240, "--angle 270 --region 0 0 160 240", "-crop 160x240+0+0 +repage -rotate 270"},
        {320, 240, "--angle 180 --region 10 20 311 239", "-crop 301x219+10+20 +repage -rotate 180"},
        {320, 240, "--region 5 6 7 8", "-crop 2x2+5+6 +repage"},
        {33, 17, "--angle 90 --region 3 4 20 15", "-crop 17x11+3+4 +repage -rotate 90"},
    };
    for (const Case& c : cases) {
        MakeSide(c.w, c.h, c.options);
        // The picture as opj_decompress reads the side file's codestream, and ImageMagick's cut.
        const std::string jp2 = dir.file("side.jp2"), ppm = dir.file("decoded.ppm");
        const std::string src = dir.file("src.bgr"), want = dir.file("want.bgr");
        ASSERT_EQ(testsupport::RunCommand("cp '" + Picture() + ".jpx' '" + jp2 +
                                          "' && opj_decompress -quiet -i '" + jp2 + "' -o '" + ppm +
                                          "' >/dev/null"),
                  0);
        // Both outputs are packed 8-bit BGR rows without header: the whole picture as input for
        // the engine, and the cut and turned one as the expected result.
        ASSERT_EQ(testsupport::RunCommand("convert '" + ppm + "' -depth 8 'bgr:" + src + "' && convert '" +
                                          ppm + "' " + c.convert + " -depth 8 'bgr:" + want + "'"),
                  0)
            << c.convert;
        std::ifstream srcIn(src, std::ios::binary), wantIn(want, std::ios::binary);
        const std::vector<uint8_t> source(std::istreambuf_iterator<char>(srcIn), {});
        const std::vector<uint8_t> expected(std::istreambuf_iterator<char>(wantIn), {});
        // Also guards FrameOf, which would quietly give a black frame for a buffer that is too
        // short.
        ASSERT_EQ(source.size(), size_t(c.w) * c.h * 3) << c.options;

        Reopen(c.w, c.h);
        IWOXVideoFrame* input = FrameOf(source, c.w, c.h);
        ASSERT_NE(input, nullptr);
        IWOXVideoFrame* frame = input;
        if (JpxObjectNeedsRender(&object, 0)) {
            // The size is an optional result; null leaves it out.
            frame = RenderJpxFrame(input, &object, nullptr);
            ASSERT_NE(frame, nullptr) << c.options;
        }
        SIZE media{0, 0};
        GetPLEMediaSize(&media, &object);
        // Holds for the frame as read as well: a region alone leaves the media size at that of the
        // whole picture.
        EXPECT_EQ(frame->GetBitmapInfo()->biWidth, media.cx) << c.options;
        EXPECT_EQ(frame->GetBitmapInfo()->biHeight, media.cy) << c.options;
        RECT shown{};
        const std::vector<uint8_t> got = ShownPart(frame, &shown);
        EXPECT_EQ(got.size(), expected.size()) << c.options;
        EXPECT_TRUE(got == expected) << c.options << " differs from convert " << c.convert;
        if (frame != input)
            frame->Release();
        input->Release();
    }
}

TEST_F(JpxEngineTest, QueriesFollowTheSideFile) {
    MakeSide(720, 576, "--angle 100 --region 72 0 720 288 --heading 'Plage' --body 'Un jour' --extra '2026'");
    AddRefJPXSession(&project);
    // The angle of 100 counts as one quarter turn here, while the object's information below gives
    // it as stored.
    EXPECT_EQ(GetJpxFileQuarterTurn(Picture().c_str()), 1);
    double angle = 0;
    // Size and region are those of the rendered (turned) picture: 576 x 720, region turned from
    // (72, 0, 720, 288) to (288, 72, 576, 720); a half-size picture scales it.
    RECT rect{0, 0, 288, 360};
    // The rectangle goes in as the size of the picture shown and comes back as the region at that
    // scale. 288 x 360 is half of 576 x 720, so 288, 72, 576, 720 becomes 144, 36, 288, 360. The
    // clockwise turn itself takes the left side from the old bottom, 576 - 288 = 288, and the top
    // from the old left, 72.
    ASSERT_EQ(GetJpxObjectInfo(&object, &angle, &rect), S_OK);
    EXPECT_DOUBLE_EQ(angle, 100.0);
    EXPECT_EQ(rect.left, 144);
    EXPECT_EQ(rect.top, 36);
    EXPECT_EQ(rect.right, 288);
    EXPECT_EQ(rect.bottom, 360);
    // The entry's own size is still 0, so the next call has to find it from this one, and it
    // stores it with the sides exchanged.
    project.pi_Res[0] = 720;
    project.pi_Res[1] = 576;
    RECT region;
    GetJpxRegionRect(&region, &object, 0);
    EXPECT_EQ(object.ple_OrigSize[0], 576);
    EXPECT_EQ(object.ple_OrigSize[1], 720);
    EXPECT_EQ(region.left, 288);
    EXPECT_EQ(region.top, 72);
    EXPECT_EQ(region.right, 576);
    EXPECT_EQ(region.bottom, 720);
    // Bypassed in this mode: no region.
    object.ple_FXBypassGroups = JPX_BYPASS_FLAG;
    GetJpxRegionRect(&region, &object, 1);
    EXPECT_TRUE(IsRectEmpty(&region));
    EXPECT_FALSE(JpxObjectNeedsRender(&object, 1));
    object.ple_FXBypassGroups = 0;
    // Eight bytes are just enough for "Un jour" and its terminator.
    char heading[96], body[8], extra[40];
    ASSERT_EQ(GetJpxCaption(&object, heading, body, sizeof body), S_OK);
    EXPECT_STREQ(heading, "Plage");
    EXPECT_STREQ(body, "Un jour");
    ASSERT_EQ(GetJpxCaptionExtra(&object, extra), S_OK);
    EXPECT_STREQ(extra, "2026");
    // The object's own opt-out makes it no JPEG 2000 picture.
    object.ple_PictureFlags2 = JPX_NO_PROCESSING_FLAG;
    EXPECT_EQ(GetJpxCaption(&object, heading, body, sizeof body), E_FAIL);
}

// A region that covers the whole picture and an angle of 0 both count as no change, so the frame
// can be used as read.
TEST_F(JpxEngineTest, WholePictureRegionAndPlainPictureNeedNoRender) {
    object.ple_OrigSize[0] = 64;
    object.ple_OrigSize[1] = 48;
    MakeSide(64, 48, "--region 0 0 64 48");
    AddRefJPXSession(&project);
    RECT region{1, 1, 1, 1};
    GetJpxRegionRect(&region, &object, 0);
    EXPECT_TRUE(IsRectEmpty(&region));
    EXPECT_FALSE(JpxHasAdjustments(&object));
    // The session must go before the side file is written again, or the second half would still be
    // asking about the first file.
    ReleaseProjectJPXSession(&project);
    MakeSide(64, 48, "--angle 0");
    AddRefJPXSession(&project);
    EXPECT_FALSE(JpxObjectNeedsRender(&object, 0));
    IWOXVideoFrame* input = FrameOf({}, 64, 48);
    // Null means that there was nothing to render. The input remains the caller's and is still
    // released below.
    EXPECT_EQ(RenderJpxFrame(input, &object, nullptr), nullptr);
    input->Release();
}

TEST_F(JpxEngineTest, FeatureOffOrModuleMissingFindsNothing) {
    MakeSide(64, 48, "--angle 90 --region 0 0 32 48");
    object.ple_OrigSize[0] = 64;
    object.ple_OrigSize[1] = 48;
    IWOXVideoFrame* input = FrameOf({}, 64, 48);
    ASSERT_NE(input, nullptr);
    // Round 0 keeps the module and switches the option off. Round 1 switches the option on again
    // but leaves no module to be found. Both must give the same empty answers, although the side
    // file exists and asks for a turn and a region.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            g_options = 0;
        } else {
            g_options = JPX_PROGRAM_OPTION;
            // Unloading comes with the change of folder: a module already loaded would go on
            // serving the calls.
            UnloadJpxModule();
            setenv("MOVANTO_COMPONENT_DIR", dir.str().c_str(), 1);
        }
        AddRefJPXSession(&project);
        RECT region;
        GetJpxRegionRect(&region, &object, 0);
        EXPECT_TRUE(IsRectEmpty(&region)) << round;
        EXPECT_EQ(RenderJpxFrame(input, &object, nullptr), nullptr) << round;
        int32_t size[2];
        EXPECT_EQ(GetJpxFileSize(Picture().c_str(), size), E_FAIL) << round;
        EXPECT_EQ(GetJpxFileQuarterTurn(Picture().c_str()), 0) << round;
        EXPECT_FALSE(JpxHasAdjustments(&object)) << round;
    }
    input->Release();
}

// A side file that is not there and one that cannot be read both give E_FAIL, while a null path is
// the caller's mistake and gives E_INVALIDARG.
TEST_F(JpxEngineTest, BrokenOrMissingSideFileOpensNothing) {
    int32_t size[2];
    EXPECT_EQ(GetJpxFileSize(Picture().c_str(), size), E_FAIL);
    // The length is given because the text begins with zero bytes, at which a plain C string would
    // already end.
    testsupport::WriteFileText(Picture() + ".jpx", std::string("\0\0\0\x0cjP  \r\n\x87\n", 12));
    EXPECT_EQ(GetJpxFileSize(Picture().c_str(), size), E_FAIL);
    EXPECT_EQ(CreateJPXSession(Picture().c_str()), nullptr);
    EXPECT_EQ(CreateJPXSession(""), nullptr);
    EXPECT_EQ(GetJpxFileSize(nullptr, size), E_INVALIDARG);
}

TEST_F(JpxEngineTest, SideFileCaptionMakesATitleOnlyWhenAskedAndPresent) {
    // Static, so that the lambda reaches it without a capture. It is emptied first because it
    // keeps its entries when the test is repeated in one process.
    static std::vector<std::string> made;
    made.clear();
    SetJpxCaptionTitleMaker([](PlayListEntry*, const char* side, uint32_t argument) {
        made.push_back(std::string(side) + "#" + std::to_string(argument));
    });
    ApplyJpxSideFileCaption(&object, 0x80u, 7); // no side file yet
    MakeSide(64, 48, "--heading 'Plage'");
    ApplyJpxSideFileCaption(&object, 0x00u, 7); // not asked for
    g_options = 0;
    ApplyJpxSideFileCaption(&object, 0x80u, 7); // support off
    g_options = JPX_PROGRAM_OPTION;
    ApplyJpxSideFileCaption(&object, 0x80u, 7);
    SetJpxCaptionTitleMaker(nullptr);
    // Of the four calls only the last had a side file, the flag and the option together. The 7
    // arrives at the maker unchanged.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], Picture() + ".jpx#7");
    char side[MAX_PATH];
    ASSERT_TRUE(MakeJpxSideFileName(side, &project));
    EXPECT_EQ(std::string(side), Picture() + ".jpx");
    // Cleared first, so that the flag found afterwards can only come from the call.
    object.ple_Flags = 0;
    InvalidateJpxPicture(&object);
    EXPECT_TRUE(object.ple_Flags & PLE_CHANGED);
}

// The module's own rules, straight through its exports.
TEST_F(JpxEngineTest, ModuleChecksRecordsOptionsAndUnloading) {
    // Each "é" takes two bytes in UTF-8, so the heading is four bytes long.
    MakeSide(64, 48, "--heading '\xC3\xA9\xC3\xA9' --body 'Une tr\xC3\xA8s longue l\xC3\xA9gende'");
    HMODULE module = LoadJpxModule();
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<JpxCanUnloadNowFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "CanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    IJpxEngine* e = CreateJpxEngine(module);
    ASSERT_NE(e, nullptr);
    // The living engine object keeps the module in use; the same question after the last Release
    // gives S_OK.
    EXPECT_EQ(canUnload(), S_FALSE);
    JPXFILEID id;
    ASSERT_EQ(OpenJpxFile(e, &id, Picture().c_str()), S_OK);

    // A record of another size (the 24 bytes of a 32-bit build) is refused.
    double angle = 5;
    JpxPropertyRecord record{sizeof(JpxPropertyRecord) - 8, 8, JPX_DATA_DOUBLE, {0, 0}, &angle};
    EXPECT_EQ(e->GetPropertyEx(id, JPXSET_Picture, JPXPROP_Angle, JPX_PROPERTY_GET, 0, &record),
              E_INVALIDARG);
    record.recordSize = sizeof(JpxPropertyRecord);
    EXPECT_EQ(e->GetPropertyEx(id, JPXSET_Picture, JPXPROP_Angle, JPX_PROPERTY_GET, 0, &record), S_OK);
    EXPECT_EQ(angle, 0.0);

    // Options as the engine opens a file; captions are not drawn into pictures.
    DWORD v = 9;
    EXPECT_EQ(e->GetOption(id, JPXSET_Picture, JPXOPT_PictureData, 0, 0, &v), S_OK);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(e->GetOption(id, JPXSET_Picture, JPXOPT_Render, 0, 0, &v), S_OK);
    EXPECT_EQ(v, 1u);
    // Drawing captions can be refused but not switched on: 1 is not implemented, while 0 is
    // accepted.
    EXPECT_EQ(e->SetOption(id, JPXSET_Text, JPXOPT_Render, 0, 0, 1), E_NOTIMPL);
    EXPECT_EQ(e->SetOption(id, JPXSET_Text, JPXOPT_Render, 0, 0, 0), S_OK);

    // Texts are cut on a character boundary: 5 bytes hold "é" and one more byte of nothing.
    char small[5];
    JpxPropertyRecord text{sizeof(JpxPropertyRecord), sizeof small, JPX_DATA_TEXT, {0, 0}, small};
    EXPECT_EQ(e->GetPropertyEx(id, JPXSET_Text, JPXPROP_CaptionBody, JPX_PROPERTY_GET, 0, &text), S_OK);
    EXPECT_STREQ(small, "Une ");
    char heading[96];
    // A fixed text is not shortened like the one above: with 95 bytes the call is refused, with
    // the full 96 it succeeds.
    JpxPropertyRecord fixed{sizeof(JpxPropertyRecord), 95, JPX_DATA_FIXED_TEXT, {0, 0}, heading};
    EXPECT_EQ(e->GetPropertyEx(id, JPXSET_Text, JPXPROP_CaptionHeading, JPX_PROPERTY_GET, 0, &fixed),
              E_INVALIDARG);
    fixed.dataSize = 96;
    EXPECT_EQ(e->GetPropertyEx(id, JPXSET_Text, JPXPROP_CaptionHeading, JPX_PROPERTY_GET, 0, &fixed), S_OK);
    EXPECT_STREQ(heading, "\xC3\xA9\xC3\xA9");

    // Process without an input frame or allocator does nothing.
    EXPECT_EQ(e->Process(id, 0, CLSID_JpxPictureFile), E_UNEXPECTED);
    IWOXVideoFrame* none = nullptr;
    EXPECT_EQ(e->GetOutputFrame(id, 0, &none), E_UNEXPECTED);
    EXPECT_EQ(e->Close(id, 0), S_OK);
    // The first Close ended the id, so using it again is an invalid argument.
    EXPECT_EQ(e->Close(id, 0), E_INVALIDARG);
    e->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
