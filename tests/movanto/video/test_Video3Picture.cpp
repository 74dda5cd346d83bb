// Photo objects rendered by the engine through their photo cache, prepared on the picture worker,
// written as JPEG files for the disc host; the pictures checked against ImageMagick and PIL.
#include "PumpUntil.h"
#include "video/Video3Picture.h"

#include "audio/samples/SaveSampleBase.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"
#include "model/EffectParams.h"
#include "model/ObjectSearch.h"
#include "model/Tracks.h"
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
        bitmapBytes = GetMemoryTypeBytes(PICTURE_MEMORY_TYPE);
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
            UnLockSample(o->ple_Sample);
            o->ple_PI = nullptr;
            o->ple_Sample = nullptr;
        }
        SaveSampleBase = *saved;
        ArrangementTest::TearDown();
        EXPECT_EQ(GetMemoryTypeBytes(PICTURE_MEMORY_TYPE), bitmapBytes) << "bitmap memory";
    }
    bool Convert(const std::string& args, std::string* out = nullptr) {
        return testsupport::RunCommand("convert " + args, out) == 0;
    }
    // A photo object on the arrangement's track for its first second, holding its sample as
    // objects do; it is unhooked before the arrangement goes.
    PlayListEntry* PhotoObject(const std::string& picture) {
        ProjektInfo* photo = CreateBMPProject(picture.c_str(), movie, 0);
        if (!photo)
            return nullptr;
        PlayListEntry* o = AddObject(movie, 0, 0, 48000);
        o->ple_PI = photo;
        o->ple_Sample = LockSample(CountedListFirst<SampleInfo>(photo->pi_SampleInfoList));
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
    void ExpectPlacedPicture(IWOXVideoFrame* frame, const std::string& picture, int turns,
                             const std::string& effect = "") {
        const RECT r = Content(frame);
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_GT(w, 0);
        std::string size;
        ASSERT_TRUE(Convert(
            "'" + picture + "' -rotate " + std::to_string(90 * turns) + " -format '%w %h' info:", &size));
        int pw = 0, ph = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &pw, &ph), 2);
        EXPECT_NEAR(double(w) / h, double(pw) / ph, 0.05) << w << "x" << h;
        const SIZE out{frame->GetBitmapInfo()->biWidth, std::abs(frame->GetBitmapInfo()->biHeight)};
        EXPECT_LE(std::abs((r.left + r.right) - out.cx), 2) << "centred across";
        EXPECT_LE(std::abs((r.top + r.bottom) - out.cy), 2) << "centred down";
        std::string expected;
        ASSERT_TRUE(Convert("'" + picture + "' -rotate " + std::to_string(90 * turns) + effect + " -resize " +
                                std::to_string(w) + "x" + std::to_string(h) + "! -depth 8 rgb:-",
                            &expected));
        EXPECT_LT(MeanDifference(TopDownRGB(frame, r), expected), 4.0) << "turns " << turns;
    }

    std::unique_ptr<TSaveSampleBase> saved;
    ProjektInfo* movie = nullptr;
    std::vector<PlayListEntry*> objects;
    int64_t bitmapBytes = 0;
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

// A photo object at a position, written for the disc host at 720x576: a portrait picture (or a
// landscape one turned a quarter) is rendered 900x720 and its centre 576 columns are written,
// so identify reports 576x720; the picture's columns equal ImageMagick's scaled picture.
TEST_F(PhotoObjectRenderTest, ObjectAtAPositionIsWrittenAsJpeg) {
    if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        const char* picture;
        int turns;
        const char* size;
    } const cases[] = {
        {"-size 300x500 gradient:yellow-purple", 0, "576x720 75"},
        {"-size 500x300 gradient:orange-teal", 1, "576x720 75"},
        {"-size 500x300 gradient:orange-teal", 0, "720x576 75"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string png = folder.file("p" + std::to_string(n) + ".png");
        const std::string jpg = folder.file("p" + std::to_string(n++) + ".jpg");
        SCOPED_TRACE(jpg);
        ASSERT_TRUE(Convert(std::string(c.picture) + " '" + png + "'"));
        PlayListEntry* object = PhotoObject(png);
        ASSERT_NE(object, nullptr);
        SetPhotoRotation(object, c.turns);
        ASSERT_TRUE(BitmapObjectToJPEG(object, jpg.c_str(), 1000, 720, 576, 24000));
        std::string reported;
        ASSERT_EQ(testsupport::RunCommand("identify -format '%wx%h %Q' '" + jpg + "'", &reported), 0);
        EXPECT_EQ(reported, c.size);
        // The written picture beside ImageMagick's: the non-black box keeps the turned picture's
        // proportions, is centred, and holds the picture scaled to it.
        const std::string check =
            "/usr/bin/python3 -c \"import sys,subprocess; from PIL import Image, ImageChops; "
            "im=Image.open(sys.argv[1]).convert('RGB'); box=im.convert('L').point(lambda v: 255 if v>24 else "
            "0)"
            ".getbbox(); l,t,r,b=box; w,h=r-l,b-t; "
            "ref=Image.open(sys.argv[2]).rotate(-90*int(sys.argv[3]),expand=True); "
            "ok=abs(w/h-ref.width/ref.height)<0.03 and abs(l+r-im.width)<=4 and abs(t+b-im.height)<=4; "
            "ref=ref.convert('RGB').resize((w,h)); d=ImageChops.difference(im.crop(box),ref); "
            "mean=sum(sum(p) for p in d.getdata())/(3*w*h); print(box, mean); sys.exit(0 if ok and mean<6 "
            "else 1)\" '" +
            jpg + "' '" + png + "' " + std::to_string(c.turns);
        std::string said;
        EXPECT_EQ(testsupport::RunCommand(check, &said), 0) << said;
    }
}

namespace {

using testsupport::PumpUntil;

} // namespace

// A preloading entry has its picture prepared on the picture worker: the render shows nothing and
// queues one request (asking again adds none); once the worker has prepared it, the object adopts
// the prepared stages, and the next render shows the picture without its file.
TEST_F(PhotoObjectRenderTest, PreloadingEntriesHaveThePicturePreparedOnTheWorker) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    BMPObject* cache = GetPLEBMPObject(object);
    ASSERT_NE(cache, nullptr);
    cache->Invalidate(1); // the picture is to be read again
    SampleInfo* track = nullptr;
    ASSERT_EQ(FindArrangementAndTrack(object, &track), movie);
    IWOXVideoAllocator* allocator = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&allocator), S_OK);
    const VideoFrameRequest request = Output();
    auto preloadingRender = [&] {
        CVideoEngine* engine = CreateVideoEngine(movie, 24000, &request, 0, allocator, nullptr);
        CVideoListEntry* entry = engine->AddRenderEntry(object, track, VLE_THREADED_FETCH | VLE_PRELOADER);
        IWOXVideoFrame* frame = entry ? engine->Render() : nullptr;
        engine->Release();
        return frame;
    };

    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    PauseThreadedRequests(1, 1);
    for (int i = 0; i < 2; ++i) {
        IWOXVideoFrame* placeholder = preloadingRender();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(Content(placeholder).right, 0) << "black until prepared";
        placeholder->Release();
    }
    EXPECT_EQ(GetQueuedRequestCount(1), 1);
    EXPECT_EQ(GetQueuedRequestCount(0), 0);
    EXPECT_EQ(cache->EntryCount(), 0) << "nothing read on the rendering thread";

    PauseThreadedRequests(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return (cache->Flags() & BMPOBJ_PRELOADED) != 0; }));
    IWOXVideoFrame* prepared = cache->FindEntryFrame(BMPCACHE_RENDER, 1);
    ASSERT_NE(prepared, nullptr);
    prepared->Release();

    // Rendered as usual: served from the adopted stages, the mark taken off.
    ASSERT_EQ(std::remove(png.c_str()), 0);
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + folder.file("reference.png") + "'"));
    IWOXVideoFrame* frame = RenderAlone(object);
    ASSERT_NE(frame, nullptr);
    ExpectPlacedPicture(frame, folder.file("reference.png"), 0);
    frame->Release();
    EXPECT_EQ(cache->Flags() & BMPOBJ_PRELOADED, 0u);
    allocator->Release();
}

// Without the "Preloading Bitmaps" switch the preloading entry reads the picture itself.
TEST_F(PhotoObjectRenderTest, WithoutThreadingThePictureIsReadAtOnce) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON;
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    GetPLEBMPObject(object)->Invalidate(1);
    SampleInfo* track = nullptr;
    FindArrangementAndTrack(object, &track);
    IWOXVideoAllocator* allocator = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&allocator), S_OK);
    const VideoFrameRequest request = Output();
    CVideoEngine* engine = CreateVideoEngine(movie, 24000, &request, 0, allocator, nullptr);
    ASSERT_NE(engine->AddRenderEntry(object, track, VLE_THREADED_FETCH | VLE_PRELOADER), nullptr);
    IWOXVideoFrame* frame = engine->Render();
    engine->Release();
    allocator->Release();
    ASSERT_NE(frame, nullptr);
    ExpectPlacedPicture(frame, png, 0);
    frame->Release();
    EXPECT_EQ(GetQueuedRequestCount(1), 0);
}

// A generated picture is asked for through the object's entry in a temporary engine of its
// arrangement: it is the picture made for the arrangement's output size and aspect.
TEST_F(PhotoObjectRenderTest, GeneratedPictureIsTheOneMadeForTheArrangementsOutput) {
    struct Case {
        LONG width, height; // the arrangement's output
        COLORREF expected;  // the picture handed out, 0 for none
    } const cases[] = {{160, 120, RGB(10, 200, 30)}, {320, 240, RGB(90, 20, 140)}, {200, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ProjektInfo* key = NewArrangement(1);
        BMPObject* cache = new BMPObject(nullptr, BMPOBJ_GENERATED);
        AttachBMPObject(key, cache);
        SampleInfo title{};
        title.si_Flags = SI_TITLE;
        PlayListEntry* object = AddObject(movie, 0, 0, 48000);
        object->ple_PI = key;
        object->ple_Sample = &title;
        objects.push_back(object);
        for (const Case& made : cases) {
            if (!made.expected)
                continue;
            BMPEntryParams params;
            params.width = made.width;
            params.height = made.height;
            params.aspect = double(made.width) / made.height;
            BITMAPINFOHEADER* dib =
                AllocFilledDIB(made.width, made.height, 24, PICTURE_MEMORY_TYPE, made.expected);
            IWOXVideoFrame* f = NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
            cache->AddEntry(f, BMPCACHE_SOURCE, params);
            f->Release();
        }
        movie->pi_Res[0] = c.width;
        movie->pi_Res[1] = c.height;
        IWOXVideoFrame* frame = GetPictureObjectFrame(object);
        if (!c.expected) {
            EXPECT_EQ(frame, nullptr);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->GetBitmapInfo()->biWidth, c.width);
            const BYTE* p = frame->GetBits();
            EXPECT_EQ(RGB(p[2], p[1], p[0]), c.expected);
            frame->Release();
        }
        ListRemove(&object->ple_Node, &Track(movie, 0)->si_PlayListEntryList.count, 0);
        objects.pop_back();
        object->ple_PI = nullptr;
        object->ple_Sample = nullptr;
        FreePlayListEntry(object);
        FreeBMPObject(key);
        DeleteProjekt(key);
    }
}

// The playback step's read-ahead: a photo starting within the preload time ahead of the position
// is queued once for preparation on the picture worker, and adopts the prepared picture; one that
// has started, lies further ahead, or has passed is not queued (and loses its preloaded mark).
TEST_F(PhotoObjectRenderTest, UpcomingPhotosArePreparedAhead) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    object->ple_StartZeit = 96000; // two seconds in, for one second
    object->ple_EndZeit = object->ple_TempEndZeit = 144000;
    BMPObject* cache = GetPLEBMPObject(object);
    cache->Invalidate(1);
    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    PauseThreadedRequests(1, 1);
    struct Case {
        int32_t preloadMs, position;
        bool marked; // the object's picture carries the preloaded mark before the pass
        bool queued; // one request is queued afterwards
        bool markKept;
    } const cases[] = {
        {10000, 200000, true, false, false}, // passed: the mark goes
        {1000, 0, true, false, false},       // further ahead than the preload time: the mark goes
        {10000, 100000, true, false, true},  // started: left as it is
        {10000, 0, true, false, true},       // within, but prepared already
        {10000, 0, false, true, false},      // within: queued
        {10000, 48000, false, true, false},  // asked again: still the one request
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SetBitmapPreloadTime(c.preloadMs);
        if (c.marked)
            cache->SetFlags(BMPOBJ_PRELOADED);
        else
            cache->ClearFlags(BMPOBJ_PRELOADED);
        EXPECT_EQ(PreloadUpcomingPictures(movie, c.position), 1);
        EXPECT_EQ(GetQueuedRequestCount(1), c.queued ? 1 : 0);
        EXPECT_EQ((cache->Flags() & BMPOBJ_PRELOADED) != 0, c.markKept);
    }
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON;
    EXPECT_EQ(PreloadUpcomingPictures(movie, 0), 0) << "without the switch";
    PauseThreadedRequests(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return (cache->Flags() & BMPOBJ_PRELOADED) != 0; }));
    IWOXVideoFrame* prepared = cache->FindEntryFrame(BMPCACHE_RENDER, 1);
    ASSERT_NE(prepared, nullptr);
    prepared->Release();
    SetBitmapPreloadTime(10000);
}

// A photo that cross-fades out of the one before it is prepared ahead as well: the object alone is
// prepared again without the pairing of the full list (its neighbour is not in that list).
TEST_F(PhotoObjectRenderTest, ACrossFadingPhotoIsPreparedAhead) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png"), second = folder.file("second.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    ASSERT_TRUE(Convert("-size 120x90 gradient:green-white '" + second + "'"));
    PlayListEntry* before = PhotoObject(png);
    PlayListEntry* after = PhotoObject(second);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The first from 0 to 3 s, the second from 2 s to 5 s: a second of cross-fade.
    before->ple_EndZeit = before->ple_TempEndZeit = 144000;
    after->ple_StartZeit = 96000;
    after->ple_EndZeit = after->ple_TempEndZeit = 240000;
    const uint32_t fadesOut = 0x80u;
    before->ple_Flags |= fadesOut;
    after->ple_Flags |= PLE_MAY_OVERLAP;
    {
        VideoFrameRequest r = Output();
        CVideoEngine* engine = CreateVideoEngine(movie, 120000, &r, 0, nullptr, nullptr);
        ASSERT_NE(engine, nullptr);
        engine->BuildRenderList();
        engine->PrepareList();
        CVideoListEntry* paired = engine->FindEntry(after);
        ASSERT_NE(paired, nullptr);
        EXPECT_NE(paired->m_dwFlags & VLE_CROSSFADE_UPPER, 0u) << "the full list pairs the two";
        engine->Release();
    }
    BMPObject* cache = GetPLEBMPObject(after);
    ASSERT_NE(cache, nullptr);
    cache->Invalidate(1);
    cache->ClearFlags(BMPOBJ_PRELOADED);
    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    PauseThreadedRequests(1, 1);
    EXPECT_EQ(PreloadUpcomingPictures(movie, 48000), 1);
    EXPECT_EQ(GetQueuedRequestCount(1), 1);
    PauseThreadedRequests(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return (cache->Flags() & BMPOBJ_PRELOADED) != 0; }));
    IWOXVideoFrame* prepared = cache->FindEntryFrame(BMPCACHE_RENDER, 1);
    ASSERT_NE(prepared, nullptr);
    prepared->Release();
}

// A positioned picture kept in the photo cache serves only the placement it was made for: a turn
// the cache was not told about still shows.
TEST_F(PhotoObjectRenderTest, AKeptPositionedPictureServesOnlyItsPlacement) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    IWOXVideoFrame* first = RenderAlone(object);
    ASSERT_NE(first, nullptr);
    first->Release();
    object->ple_FXFlags = (object->ple_FXFlags & ~PLE_FX_ROTATION_MASK) | 1u;
    IWOXVideoFrame* turned = RenderAlone(object);
    ASSERT_NE(turned, nullptr);
    ExpectPlacedPicture(turned, png, 1);
    turned->Release();
}

// The object's built-in effects apply to its picture: mirrored, it equals ImageMagick's flop.
TEST_F(PhotoObjectRenderTest, BuiltInEffectsApplyToThePicture) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert(std::string(kPicture) + " '" + png + "'"));
    PlayListEntry* object = PhotoObject(png);
    ASSERT_NE(object, nullptr);
    object->ple_FXActive.AtomicSetBit(FX_MIRROR_HORIZ);
    for (int round = 0; round < 2; ++round) { // made, then with the stages kept
        SCOPED_TRACE(round);
        IWOXVideoFrame* frame = RenderAlone(object);
        ASSERT_NE(frame, nullptr);
        ExpectPlacedPicture(frame, png, 0, " -flop");
        frame->Release();
    }
}
