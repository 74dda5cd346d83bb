// A media project's DrawDib handles, an object's aspect ratio and the project's thumbnail slot.
#include "video/SampleGeometry.h"
#include "video/SampleReaders.h"

#include "frames/PreviewGeometry.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "../model/ArrangementFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Calls of the cache invalidator in the order they came. The list lives at namespace scope because
// the callback that fills it is a lambda without captures, which cannot reach a fixture member.
std::vector<std::pair<PlayListEntry*, int32_t>> g_invalidated;

class SampleGeometryTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterSampleGeometryServices();
        g_invalidated.clear();
        SetPLEBitmapCacheInvalidator([](PlayListEntry* o, int32_t kind) {
            g_invalidated.push_back({o, kind});
        });
    }
    void TearDown() override {
        // Taken out before the base class tears down, so that nothing freed there can still report
        // into the list.
        SetPLEBitmapCacheInvalidator(nullptr);
        ArrangementTest::TearDown();
    }
    // Builds a one-track wave project whose sample flags are the given kind. It is created
    // unlisted, and the tests here delete the projects they make with DeleteProjekt.
    ProjektInfo* Project(uint32_t kind) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_Sample.sd_Flags = kind;
        d.pd_Sample.sd_Length = 1000;
        d.pd_TrackCount = 1;
        d.pd_FileName = "clip.avi";
        d.pd_Folder = "";
        d.pd_CreationFlags = PD_CREATE_UNLISTED;
        return NewProjekt(&d, NP_NO_MASTER | NP_NO_SUBSAMPLES);
    }
};

TEST_F(SampleGeometryTest, PicturesAndVideoPaintThroughTheirOwnHandleKeptUntilTheProjectGoes) {
    ProjektInfo* photo = Project(SI_PICTURE);
    ProjektInfo* video = Project(SI_VIDEO);
    ASSERT_TRUE(photo && video);
    const HDRAWDIB p = GetSampleDrawDib(photo), v = GetSampleDrawDib(video);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(GetSampleDrawDib(photo), p);
    // The two kinds store their handle in different fields, and a request for one kind must leave
    // the other field null.
    EXPECT_EQ(photo->pi_VideoDrawHandle, nullptr);
    EXPECT_EQ(video->pi_PictureDrawDib, nullptr);
    EXPECT_EQ(GetSampleDrawDib(nullptr), nullptr);
    // Closing the reader closes the video handle; the next paint opens another.
    CloseSampleDrawDib(video);
    EXPECT_EQ(video->pi_VideoDrawHandle, nullptr);
    // DrawDibClose returns FALSE for a handle that is no longer open, so the copy in v proves that
    // the handle itself was closed and not just the field cleared.
    EXPECT_FALSE(DrawDibClose(v));
    const HDRAWDIB again = GetSampleDrawDib(video);
    ASSERT_NE(again, nullptr);
    DeleteProjekt(photo);
    DeleteProjekt(video);
    EXPECT_FALSE(DrawDibClose(p)); // closed with its project
    EXPECT_FALSE(DrawDibClose(again));
}

TEST_F(SampleGeometryTest, AnObjectsAspectIsSetOnItsSourceWithinTheLimits) {
    ProjektInfo* video = Project(SI_VIDEO);
    ASSERT_NE(video, nullptr);
    video->pi_AspectRatio = 4.0 / 3.0;
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    o->ple_PI = video;
    const int32_t changes = video->pi_ChangeCount;
    // The rows run in order on one object, so a refused value shows the ratio stored before it.
    // 1.335 lies about 0.0017 from 4/3 and counts as no change. 10.0 is accepted while 10.5 is
    // not, and NAN, which compares false with both limits, must be refused too.
    const struct {
        double aspect;
        HRESULT result;
        double stored;
    } cases[] = {{1.335, S_FALSE, 4.0 / 3.0},     {10.5, E_INVALIDARG, 4.0 / 3.0},
                 {0.05, E_INVALIDARG, 4.0 / 3.0}, {NAN, E_INVALIDARG, 4.0 / 3.0},
                 {16.0 / 9.0, S_OK, 16.0 / 9.0},  {10.0, S_OK, 10.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetPLEAspectRatio(o, c.aspect), c.result) << c.aspect;
        EXPECT_DOUBLE_EQ(GetPLEAspectRatio(o), c.stored) << c.aspect;
    }
    // Two of the six rows answer S_OK, so the count rises by two and the invalidator is called
    // twice.
    EXPECT_EQ(video->pi_ChangeCount, changes + 2);
    EXPECT_EQ(g_invalidated, (std::vector<std::pair<PlayListEntry*, int32_t>>{{o, 4}, {o, 4}}));
    EXPECT_EQ(SetPLEAspectRatio(nullptr, 1.5), E_INVALIDARG);
    EXPECT_EQ(GetPLEAspectRatio(nullptr), 0.0);
    // The object lets go of the project first, since the two are freed by separate calls.
    o->ple_PI = nullptr;
    FreePlayListEntry(o);
    DeleteProjekt(video);
}

TEST_F(SampleGeometryTest, TheThumbnailSlotKeepsACopyOrTheCallersBitmap) {
    ProjektInfo* video = Project(SI_VIDEO);
    ASSERT_NE(video, nullptr);
    SetThumbnailCopySize(72, THUMBNAIL_AUTO_WIDTH);
    BITMAPINFOHEADER* picture = AllocFilledDIB(160, 120, 24, TMemoryType(19), RGB(10, 20, 30));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(SetSampleThumbnailBitmap(1, video, picture, 0, 0, false), nullptr);
    EXPECT_EQ(SetSampleThumbnailBitmap(0, nullptr, picture, 0, 0, false), nullptr);

    BITMAPINFOHEADER* copy = SetSampleThumbnailBitmap(0, video, picture, 2000, 7, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, picture);
    const SampleThumbnailSlot* slot = GetSampleThumbnailSlot(video, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->sts_Bitmap, copy);
    EXPECT_EQ(slot->sts_Height, 72);
    EXPECT_EQ(slot->sts_Width, 96); // 72 x 4/3
    // The width came from 72 x 160 / 120 = 96. A row takes 96 x 3 = 288 bytes, already a multiple
    // of four, so the size is 40 + 72 x 288 = 20776.
    EXPECT_EQ(slot->sts_BitmapSize, 40u + 72u * ((96u * 3 + 3) & ~3u));
    EXPECT_EQ(slot->sts_SourcePosition, 2000);
    EXPECT_EQ(slot->sts_CallerValue, 7);
    EXPECT_EQ(slot->sts_SourceFrame, -1); // no reader tells the frame rate
    EXPECT_TRUE(slot->sts_Owned);

    // The caller's own bitmap replaces the copy, which the slot frees; the caller keeps its own.
    EXPECT_EQ(SetSampleThumbnailBitmap(0, video, picture, -1, 0, false), picture);
    EXPECT_FALSE(slot->sts_Owned);
    EXPECT_EQ(slot->sts_Width, 160);
    // The slot does not own the bitmap now, so it has to outlive the project and is freed here
    // with the memory type it was allocated with.
    DeleteProjekt(video);
    FreeDIB(picture, TMemoryType(19));
}

} // namespace
