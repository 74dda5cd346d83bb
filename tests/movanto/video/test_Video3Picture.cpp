// Photo objects rendered by the engine through their photo cache, prepared on the picture worker,
// written as JPEG files for the disc host; the pictures checked against ImageMagick and PIL.
#include "video/Video3Picture.h"

#include "audio/samples/SaveSampleBase.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/PictureFiles.h"
#include "model/ObjectSearch.h"
#include "video/ObjectFrames.h"
#include "video/PhotoObjectServices.h"
#include "video/PhotoPreload.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include "../model/ArrangementFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

// The frame's rows top-down as RGB bytes, as ImageMagick's "rgb:-" writes them, for a rectangle.
std::string TopDownRGB(IWOXVideoFrame* frame, RECT r) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    const int rows = std::abs(h->biHeight), stride = (3 * h->biWidth + 3) & ~3;
    std::string out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const BYTE* p = bits + (rows - 1 - y) * stride + 3 * x;
            out += {char(p[2]), char(p[1]), char(p[0])};
        }
    return out;
}

// The smallest rectangle holding every pixel that is not black.
RECT Content(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const int w = h->biWidth, rows = std::abs(h->biHeight);
    const std::string all = TopDownRGB(frame, RECT{0, 0, w, rows});
    RECT r{w, rows, 0, 0};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            const char* p = &all[3 * (size_t(y) * w + x)];
            if (p[0] || p[1] || p[2]) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    return r;
}

double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

class PhotoObjectRenderTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterPhotoObjectServices();
        RegisterVideoFrameRequestServices();
        saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_PICTURES;
        SetCacheReadServices(GetEngineCacheReadServices());
        SetSourceReaderServices(GetEngineSourceReaderServices());
        movie = NewArrangement(1);
        ASSERT_NE(movie, nullptr);
        movie->pi_Res[0] = 160;
        movie->pi_Res[1] = 120;
    }
    void TearDown() override {
        DestroyCacheReaderThreads();
        SetCacheReadServices(nullptr);
        SetSourceReaderServices(nullptr);
        for (PlayListEntry* o : objects) {
            o->ple_PI = nullptr;
            o->ple_Sample = nullptr;
        }
        SaveSampleBase = *saved;
        ArrangementTest::TearDown();
    }
    bool Convert(const std::string& args, std::string* out = nullptr) {
        return testsupport::RunCommand("convert " + args, out) == 0;
    }
    // A photo object on the arrangement's track for its first second; the object plays no
    // counted sample, so it is unhooked before the arrangement goes.
    PlayListEntry* PhotoObject(const std::string& picture) {
        ProjektInfo* photo = CreateBMPProject(picture.c_str(), movie, 0);
        if (!photo)
            return nullptr;
        PlayListEntry* o = AddObject(movie, 0, 0, 48000);
        o->ple_PI = photo;
        o->ple_Sample = CountedListFirst<SampleInfo>(photo->pi_SampleInfoList);
        objects.push_back(o);
        return o;
    }
    VideoFrameRequest Output() {
        VideoFrameRequest r;
        InitVideoFrameRequestForProject(&r, movie);
        return r;
    }
    IWOXVideoFrame* RenderAlone(PlayListEntry* object) {
        VideoFrameRequest r = Output();
        return GetPLEVideoFrameAtPosition(object, 24000, &r, 0, nullptr);
    }
    // The picture, turned and scaled by ImageMagick to the rectangle the engine placed it in,
    // beside the engine's pixels there. The placement keeps the turned picture's proportions.
    void ExpectPlacedPicture(IWOXVideoFrame* frame, const std::string& picture, int turns) {
        const RECT r = Content(frame);
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_GT(w, 0);
        std::string size;
        ASSERT_TRUE(Convert("'" + picture + "' -rotate " + std::to_string(90 * turns) + " -format '%w %h' info:",
                            &size));
        int pw = 0, ph = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &pw, &ph), 2);
        EXPECT_NEAR(double(w) / h, double(pw) / ph, 0.05) << w << "x" << h;
        const SIZE out{frame->GetBitmapInfo()->biWidth, std::abs(frame->GetBitmapInfo()->biHeight)};
        EXPECT_LE(std::abs((r.left + r.right) - out.cx), 2) << "centred across";
        EXPECT_LE(std::abs((r.top + r.bottom) - out.cy), 2) << "centred down";
        std::string expected;
        ASSERT_TRUE(Convert("'" + picture + "' -rotate " + std::to_string(90 * turns) + " -resize " +
                                std::to_string(w) + "x" + std::to_string(h) + "! -depth 8 rgb:-",
                            &expected));
        EXPECT_LT(MeanDifference(TopDownRGB(frame, r), expected), 4.0) << "turns " << turns;
    }

    std::unique_ptr<TSaveSampleBase> saved;
    ProjektInfo* movie = nullptr;
    std::vector<PlayListEntry*> objects;
};

const char kPicture[] = "-size 200x100 gradient:red-blue \\( -size 60x40 xc:yellow \\) -geometry +10+10 "
                        "-composite \\( -size 40x30 xc:lime \\) -geometry +150+60 -composite";

} // namespace

// The engine's entry renders the photo through its photo cache: the placed picture equals
// ImageMagick's, turned by the object's quarter turns; once made, the render needs no file.
TEST_F(PhotoObjectRenderTest, TheEngineRendersPhotosThroughTheirCache) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    BMPObject* cache = GetPLEBMPObject(object);
    ASSERT_NE(cache, nullptr);
    for (int turns : {1, 0}) {
        SCOPED_TRACE(turns);
        SetPhotoRotation(object, turns);
        IWOXVideoFrame* frame = RenderAlone(object);
        ASSERT_NE(frame, nullptr);
        ExpectPlacedPicture(frame, png, turns);
        frame->Release();
    }
    // Made for the render engine and kept: stored stages beyond the source picture.
    IWOXVideoFrame* kept = cache->FindEntryFrame(BMPCACHE_RENDER, 1);
    ASSERT_NE(kept, nullptr);
    kept->Release();
    IWOXVideoFrame* before = RenderAlone(object);
    ASSERT_NE(before, nullptr);
    const SIZE out{Output().width, Output().height};
    const std::string pixels = TopDownRGB(before, RECT{0, 0, out.cx, out.cy});
    before->Release();
    ASSERT_EQ(std::remove(png.c_str()), 0);
    IWOXVideoFrame* after = RenderAlone(object);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(TopDownRGB(after, RECT{0, 0, out.cx, out.cy}), pixels);
    after->Release();
}
