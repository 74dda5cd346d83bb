// The picture and video projects of media files: what they take from the file (checked against
// ffprobe on files ffmpeg made) and from their parent, their reader, and the files they refuse.
#include "video/MediaProjectBuilders.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/ArrangementFixture.h"

#include "Formate/import/vids_avi.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/PhotoObjectServices.h"
#include "video/SampleReaders.h"
#include "video/ThumbnailVideoSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace avifixtures;
using arrangementtest::ArrangementTest;

IWOXVideoStream* KnownModule(const GUID& module, uint32_t) {
    return CreateKnownModuleReader(module);
}

void WordsOf(const GUID& id, DWORD words[4]) {
    std::memcpy(words, &id, sizeof id);
}

class MediaProjectBuildersTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        RegisterPhotoObjectServices();
        SetModuleReaderSource(&KnownModule);
        parent = NewArrangement(2);
        ASSERT_NE(parent, nullptr);
        parent->pi_Periods = 44100;
    }
    void TearDown() override {
        SetModuleReaderSource(nullptr);
        ArrangementTest::TearDown();
    }
    testsupport::ScopedTempDir dir;
    ProjektInfo* parent = nullptr;
};

// A video project: media kind video, the stream's length in the parent's samples, size, rate and
// aspect from the stream, the reader kept with the project.
TEST_F(MediaProjectBuildersTest, VideoProjectTakesTheStreamsLengthSizeAndRate) {
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=2", "-c:v rawvideo -pix_fmt bgr24"));
    const auto probe = Probe(path);
    DWORD info[4];
    WordsOf(WOX_MODULE_ID_INTERNAL_AVI, info);
    std::string scratch;
    ProjektInfo* p = LoadVideoProjekt(path.c_str(), parent, info, -1, &scratch);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Type, PI_TYPE_WAVE);
    EXPECT_EQ(p->pi_SampleFlags & SI_VIDEO, SI_VIDEO);
    EXPECT_EQ(p->pi_Periods, 44100);
    EXPECT_EQ(p->pi_Size, int32_t(std::lround(std::stod(probe.at("duration")) * 44100)));
    EXPECT_EQ(p->pi_Res[0], std::stoi(probe.at("width")));
    EXPECT_EQ(p->pi_Res[1], std::stoi(probe.at("height")));
    EXPECT_DOUBLE_EQ(p->pi_FrameRate, Rational(probe.at("r_frame_rate")));
    EXPECT_NEAR(p->pi_AspectRatio, 64.0 / 48.0, 1e-6);
    EXPECT_NE(p->pi_VideoReader, nullptr);
    EXPECT_STREQ(p->pi_OpenedPath, path.c_str());
    EXPECT_TRUE(scratch.empty());
    CloseProjekt(p);
}

// A PAL DV clip in AVI carries its aspect in the frames, which the splitter does not see: the
// television frame size gives 4:3, not the 5:4 of its square-pixel ratio.
TEST_F(MediaProjectBuildersTest, APalDvClipWithoutAStreamAspectIsFourByThree) {
    const std::string path = dir.file("dv.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=720x576:rate=25:duration=1", "-c:v dvvideo -pix_fmt yuv420p"));
    DWORD info[4];
    WordsOf(WOX_MODULE_ID_INTERNAL_AVI, info);
    std::string scratch;
    ProjektInfo* p = LoadVideoProjekt(path.c_str(), parent, info, -1, &scratch);
    ASSERT_NE(p, nullptr) << scratch;
    EXPECT_EQ(p->pi_Res[0], 720);
    EXPECT_EQ(p->pi_Res[1], 576);
    EXPECT_NEAR(p->pi_AspectRatio, 4.0 / 3.0, 1e-6);
    CloseProjekt(p);
}

// Refused: no module named, a module that cannot read the file, a missing file, no record.
TEST_F(MediaProjectBuildersTest, VideoFilesTheModuleCannotReadGiveNoProject) {
    const std::string garbage = dir.file("garbage.avi");
    WriteBytes(garbage, Bytes(4096, 'x'));
    DWORD none[4] = {}, avi[4];
    WordsOf(WOX_MODULE_ID_INTERNAL_AVI, avi);
    const int before = SampleBase->sb_ProjektList.count;
    struct Case {
        const char* name;
        std::string path;
        const DWORD* info;
    } cases[] = {
        {"no module", garbage, none},
        {"not an AVI", garbage, avi},
        {"missing file", dir.file("gone.avi"), avi},
        {"no record", garbage, nullptr},
        {"no path", "", avi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scratch;
        EXPECT_EQ(LoadVideoProjekt(c.path.c_str(), parent, c.info, -1, &scratch), nullptr);
        EXPECT_EQ(SampleBase->sb_ProjektList.count, before); // nothing left behind
    }
}

// A picture project at the parent's rate with the picture's size; a file that is no picture
// gives none.
TEST_F(MediaProjectBuildersTest, PictureProjectOfAPictureFileOnly) {
    const std::string png = dir.file("pattern.png");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=80x60 "
                                      "-frames:v 1 " + png),
              0);
    ProjektInfo* p = LoadPictureProjekt(png.c_str(), parent, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Periods, 44100);
    EXPECT_EQ(p->pi_Res[0], 80);
    EXPECT_EQ(p->pi_Res[1], 60);
    EXPECT_GT(p->pi_Size, 0);
    CloseProjekt(p);

    const std::string text = dir.file("notes.png");
    WriteBytes(text, Bytes(200, 'a'));
    const int before = SampleBase->sb_ProjektList.count;
    EXPECT_EQ(LoadPictureProjekt(text.c_str(), parent, 0), nullptr);
    EXPECT_EQ(LoadPictureProjekt(nullptr, parent, 0), nullptr);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, before);
}

} // namespace
