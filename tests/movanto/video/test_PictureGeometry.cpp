// Sizes and frames of picture and title objects: a picture file made by ImageMagick through the
// photo projects.
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/Video3.h"

#include "../model/ArrangementFixture.h"
#include "frames/MediaSubtypes.h"
#include "model/records/SampleInfo.h"
#include "video/PhotoObjectServices.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"

#include <gtest/gtest.h>

using arrangementtest::ArrangementTest;

// Holds the one object a test makes. It is freed before the base class cleans up, with its sample
// and project pointers cleared first, because both belong to the project and not to the object.
class PictureGeometryTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterPhotoObjectServices();
        RegisterVideoFrameRequestServices();
    }
    void TearDown() override {
        if (object) {
            object->ple_Sample = nullptr;
            object->ple_PI = nullptr;
            FreePlayListEntry(object);
        }
        ArrangementTest::TearDown();
    }
    PlayListEntry* object = nullptr;
};

TEST_F(PictureGeometryTest, PicturesMeasureTheirBitmapAndFetchItsFrame) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 48x36 gradient:red-blue -depth 8 '" + png + "'"), 0);
    ProjektInfo* movie = NewArrangement(1);
    ProjektInfo* project = CreateBMPProject(png.c_str(), movie, 0);
    ASSERT_NE(project, nullptr);
    // The fixture's member is set before the next ASSERT, so TearDown frees the object even if the
    // test stops there.
    object = CreatePlayListEntry("test", __LINE__, 0);
    object->ple_PI = project;
    object->ple_Sample = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    ASSERT_NE(object->ple_Sample, nullptr);

    SIZE s;
    GetPLEMediaSize(&s, object);
    EXPECT_EQ(s.cx, 48);
    EXPECT_EQ(s.cy, 36);
    // The picture's size is stored in the object by the first call.
    EXPECT_EQ(object->ple_OrigSize[0], 48) << "measured once and kept";
    GetPLEOriginalSize(&s, object);
    EXPECT_EQ(s.cx, 48);
    EXPECT_NEAR(GetPLEDisplayAspect(object), 48.0 / 36.0, 1e-9);

    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{48, 36}, -1.0, 640);
    // The call also writes to the request: the buffer width of 640 set above is 0 afterwards. The
    // same request is then used for the second fetch.
    IWOXVideoFrame* frame = GetVideoFrameFromPhysicalPI(project, 0, 0, &request, 0, object);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetBitmapInfo()->biWidth, 48);
    EXPECT_EQ(request.bufferWidth, 0) << "the request is reset to RGB24";
    // The next frame of the still is the picture the cache holds, not the file read again.
    BMPObject* cache = GetBMPObject(project);
    ASSERT_NE(cache, nullptr);
    const int32_t entries = cache->EntryCount();
    IWOXVideoFrame* again = GetVideoFrameFromPhysicalPI(project, 40, 1920, &request, 0, object);
    // The first frame is still held, so an equal pointer means the same frame with one more
    // reference; each of the two is released on its own.
    EXPECT_EQ(again, frame);
    EXPECT_EQ(cache->EntryCount(), entries);
    if (again)
        again->Release();
    frame->Release();

    // A title's media size is its bitmap's, whatever size values are stored.
    object->ple_Sample->si_Flags = (object->ple_Sample->si_Flags & ~SI_PICTURE) | SI_TITLE;
    object->ple_OrigSize[0] = 999, object->ple_OrigSize[1] = 999;
    GetPLEMediaSize(&s, object);
    EXPECT_EQ(s.cx, 48);
    EXPECT_EQ(s.cy, 36);
}
