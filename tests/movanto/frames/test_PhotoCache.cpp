// The photo bitmap cache and the photo frame pipeline.
#include "PictureTestSupport.h"

#include "frames/PhotoCache.h"
#include "frames/PhotoFrames.h"

#include "FramesTestSupport.h"
#include "RuViCore/CoreMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace picturetest;

namespace {

IWOXVideoFrame* Frame(LONG w, LONG h) {
    BITMAPINFOHEADER* dib = AllocFilledDIB(w, h, 24, PICTURE_MEMORY_TYPE, RGB(10, 20, 30));
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
}

struct FrameRef {
    IWOXVideoFrame* f;
    explicit FrameRef(IWOXVideoFrame* frame) : f(frame) {}
    ~FrameRef() {
        if (f)
            f->Release();
    }
};

std::vector<DWORD> Masks(BMPObject& object) {
    std::vector<DWORD> masks;
    object.ForEachEntry([&](BMPCacheEntry* e) {
        masks.push_back(e->mask);
        return true;
    });
    return masks;
}

class PhotoPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("identify"))
            GTEST_SKIP() << "ImageMagick is not installed";
    }
    testsupport::ScopedTempDir dir;
};

} // namespace

TEST(PhotoCache, StageLevelsAndInvalidationMasks) {
    const struct {
        DWORD mask;
        int level;
    } levels[] = {{0x455, 5}, {0x415, 4}, {0x40D, 3}, {0x5, 2}, {0x1, 1}, {0x2, 1}, {0x800, 0}, {0, 0}};
    for (const auto& c : levels)
        EXPECT_EQ(StageLevel(c.mask), c.level) << std::hex << c.mask;
    const struct {
        int kind;
        DWORD mask;
    } kinds[] = {{1, ~0u}, {2, 0x4}, {3, 0x18}, {4, 0x18}, {5, 0x40}, {6, 0}, {0, 0}};
    for (const auto& c : kinds)
        EXPECT_EQ(InvalidationMask(c.kind), c.mask) << c.kind;
}

TEST(PhotoCache, EntriesRunFromLargestFrameAndSupersede) {
    BMPObject object("x.jpg", 0);
    FrameRef small(Frame(8, 8)), big(Frame(64, 64)), mid(Frame(32, 32));
    EXPECT_TRUE(object.AddEntry(small.f, 0x1, BMPEntryParams()));
    EXPECT_TRUE(object.AddEntry(big.f, 0x415, BMPEntryParams()));
    EXPECT_TRUE(object.AddEntry(mid.f, 0x5, BMPEntryParams()));
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x415, 0x5, 0x1}));
    // An equal mask supersedes, and so does a level-2 source-based mask the plain source; a render
    // entry of a higher level supersedes a lower one.
    FrameRef again(Frame(16, 16));
    EXPECT_TRUE(object.StoreEntry(again.f, 0x5, BMPEntryParams(), __FILE__, __LINE__));
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x415, 0x5}));
    FrameRef render(Frame(40, 40));
    EXPECT_TRUE(object.StoreEntry(render.f, 0x455, BMPEntryParams(), __FILE__, __LINE__));
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x455, 0x5}));
    // Frames differing in the active bit never supersede each other.
    FrameRef active(Frame(40, 40));
    EXPECT_TRUE(object.StoreEntry(active.f, 0x655, BMPEntryParams(), __FILE__, __LINE__));
    EXPECT_EQ(object.EntryCount(), 3);
    IWOXVideoFrame* found = object.FindEntryFrame(0x5, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, again.f);
    found->Release();
    FrameRef thumb(Frame(4, 4));
    EXPECT_TRUE(object.AddEntry(thumb.f, 0x2, BMPEntryParams()));
    object.DropSourceEntries();
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x2}));
}

TEST(PhotoCache, LevelChangesDropWhatTheyMakeUseless) {
    BMPObject object("x.jpg", 0);
    FrameRef a(Frame(8, 8)), b(Frame(8, 8)), c(Frame(8, 8)), d(Frame(8, 8));
    auto fill = [&] {
        object.Clear();
        object.AddEntry(a.f, 0x1, BMPEntryParams());
        object.AddEntry(b.f, 0x40D, BMPEntryParams());
        object.AddEntry(c.f, 0x415, BMPEntryParams());
        object.AddEntry(d.f, 0x455, BMPEntryParams());
    };
    fill();
    EXPECT_EQ(object.SetCacheLevel(2), 5); // stored as 3
    EXPECT_EQ(object.Level(), 3);
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x1}));
    fill();
    EXPECT_EQ(object.SetCacheLevel(5), 3);
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x1}));
    fill();
    EXPECT_EQ(object.SetCacheLevel(4), 5);
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x1, 0x40D, 0x415}));
    fill();
    EXPECT_TRUE(object.Invalidate(1));
    EXPECT_EQ(object.EntryCount(), 0);
}

TEST(PhotoCache, PreloadedObjectsKeepTheirEntries) {
    BMPObject prepared("x.jpg", 0), object("x.jpg", 0);
    FrameRef a(Frame(8, 8)), b(Frame(16, 16)), c(Frame(4, 4));
    prepared.AddEntry(a.f, 0x1, BMPEntryParams());
    prepared.AddEntry(b.f, 0x415, BMPEntryParams());
    object.AddEntry(c.f, 0x1, BMPEntryParams());
    EXPECT_TRUE(object.AdoptPreloaded(&prepared));
    object.SetFlags(BMPOBJ_PRELOADED);
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x415, 0x1, 0x1}));
    FrameRef d(Frame(32, 32));
    EXPECT_FALSE(object.StoreEntry(d.f, 0x455, BMPEntryParams(), __FILE__, __LINE__));
    object.Invalidate(3);
    object.SetCacheLevel(1);
    EXPECT_EQ(object.EntryCount(), 3);
    ClearAllPreloadedFlags();
    EXPECT_EQ(object.Flags() & BMPOBJ_PRELOADED, 0u);
    object.Invalidate(3);
    EXPECT_EQ(object.EntryCount(), 2);
    BMPObject never("y.jpg", BMPOBJ_NEVER_CACHE);
    EXPECT_FALSE(never.AdoptPreloaded(&prepared));
}

// The budget drops the source picture of the least recently used photo, never below three
// holders and never the one just served.
TEST(PhotoCache, BudgetDropsOldestUnusedSource) {
    const int64_t saved = SetBitmapBudget(-1);
    std::vector<std::unique_ptr<BMPObject>> objects;
    auto add = [&] {
        objects.push_back(std::make_unique<BMPObject>("p.jpg", 0));
        FrameRef f(Frame(200, 200));
        objects.back()->AddEntry(f.f, 0x1, BMPEntryParams());
        std::this_thread::sleep_for(std::chrono::milliseconds(3)); // distinct insertion times
    };
    add();
    add();
    SetBitmapBudget(1);
    // Two holders only: nothing goes.
    EnforceBitmapBudget(nullptr);
    EXPECT_EQ(objects[0]->EntryCount(), 1);
    EXPECT_EQ(objects[1]->EntryCount(), 1);
    add();
    // A source frame someone still holds is not taken.
    IWOXVideoFrame* held = objects[0]->FindSourceFrame();
    EnforceBitmapBudget(objects[2].get());
    EXPECT_EQ(objects[0]->EntryCount(), 1);
    EXPECT_EQ(objects[1]->EntryCount(), 0);
    EXPECT_EQ(objects[2]->EntryCount(), 1);
    held->Release();
    SetBitmapBudget(saved);
}

TEST_F(PhotoPipeline, RequestChecks) {
    BMPObject object(MakeJpeg(dir, "p.jpg", 64, 48).c_str(), 0);
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = 0;
    EXPECT_EQ(GetBitmapFrame(&object, &frame, &mask, nullptr, 0, 0, 0, 0), E_INVALIDARG);
    mask = BMPREQ_RENDER;
    EXPECT_EQ(GetBitmapFrame(&object, &frame, &mask, nullptr, 0, 0, 0, 0), E_POINTER);
    EXPECT_EQ(GetBitmapFrame(&object, nullptr, &mask, nullptr, 0, 0, 0, 0), E_POINTER);
    BMPObject missing(dir.file("missing.jpg").c_str(), 0);
    mask = BMPREQ_SOURCE;
    EXPECT_EQ(GetBitmapFrame(&missing, &frame, &mask, nullptr, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(mask, 0u);
}

// A render request without effects is served at level 4; the second time it comes from the cache.
TEST_F(PhotoPipeline, RenderRequestAtLevelFourThenFromCache) {
    BMPObject object(MakeJpeg(dir, "p.jpg", 64, 48).c_str(), 0);
    CPlainPhotoRenderEntry entry(720, 576, RECT{100, 50, 420, 290});
    IWOXVideoFrame* first = nullptr;
    DWORD mask = BMPREQ_RENDER;
    ASSERT_EQ(GetBitmapFrame(&object, &first, &mask, &entry, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(mask, 0x455u);
    SIZE size{};
    first->GetDimensions(&size);
    EXPECT_EQ(size.cx, 720);
    EXPECT_EQ(size.cy, 576);
    EXPECT_TRUE(first->GetFlags() & VFF_READONLY);
    // The corrected source (level 2) superseded the plain one.
    EXPECT_EQ(Masks(object), (std::vector<DWORD>{0x415, 0x5}));
    IWOXVideoFrame* second = nullptr;
    mask = BMPREQ_RENDER;
    ASSERT_EQ(GetBitmapFrame(&object, &second, &mask, &entry, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(second, first);
    EXPECT_EQ(mask, 0x455u);
    // The picture lies in the entry's rectangle, black around it.
    BITMAPINFOHEADER* h = second->GetBitmapInfo();
    EXPECT_EQ(GetPixel24(h, second->GetBits(), LONG(GetDIBStride(h)), 10, 10), RGB(0, 0, 0));
    first->Release();
    second->Release();
}

TEST_F(PhotoPipeline, ThumbnailRequests) {
    BMPObject bare(MakeJpeg(dir, "p.jpg", 64, 48).c_str(), 0);
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPCACHE_THUMB;
    ASSERT_EQ(GetBitmapFrame(&bare, &frame, &mask, nullptr, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(mask, DWORD(BMPCACHE_SOURCE));
    EXPECT_TRUE(bare.Flags() & BMPOBJ_NO_THUMB);
    frame->Release();

    if (!testsupport::HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const std::string photo = MakeJpeg(dir, "photo.jpg", 160, 120);
    const std::string thumb = MakeJpeg(dir, "thumb.jpg", 40, 30);
    ASSERT_TRUE(Shell("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'"));
    BMPObject camera(photo.c_str(), 0);
    CPlainPhotoRenderEntry entry(80, 60, RECT{0, 0, 80, 60});
    mask = BMPREQ_THUMBNAIL;
    ASSERT_EQ(GetBitmapFrame(&camera, &frame, &mask, &entry, 0, 80, 60, 0), S_OK);
    EXPECT_EQ(mask & (BMPCACHE_THUMB | BMPCACHE_FINALSCALE), DWORD(BMPCACHE_THUMB | BMPCACHE_FINALSCALE));
    SIZE size{};
    frame->GetDimensions(&size);
    EXPECT_EQ(size.cx, 80);
    frame->Release();
}

TEST(PhotoFrames, DisabledSingleEffects) {
    CPlainPhotoRenderEntry entry(720, 576, RECT{0, 0, 720, 576});
    EXPECT_FALSE(IsSingleFXDisabled(&entry, 0, false));
    EXPECT_FALSE(IsSingleFXDisabled(&entry, DISABLE_SINGLEFX_IGNORE, false));
    EXPECT_FALSE(IsSingleFXDisabled(&entry, DISABLE_SINGLEFX_77, false));
    EXPECT_FALSE(IsSingleFXDisabled(&entry, 0x10, true)); // unknown: a warning, no cap
    EXPECT_TRUE(IsPortraitAfterRotation(400, 500, 0));
    EXPECT_FALSE(IsPortraitAfterRotation(400, 500, 1));
    EXPECT_FALSE(IsPortraitAfterRotation(640, 480, 0));
    EXPECT_TRUE(IsPortraitAfterRotation(640, 480, 3));
}

namespace {
IWOXVideoFrame* RenderGrey(void*, int64_t, LONG width, LONG height) {
    BITMAPINFOHEADER* dib = AllocFilledDIB(width, height, 24, PICTURE_MEMORY_TYPE, RGB(128, 128, 128));
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
}
} // namespace

// The JPEG files for the disc host, checked by ImageMagick's identify and PIL.
TEST_F(PhotoPipeline, BitmapToJpegSizes) {
    std::string info;
    // A picture whose sides are multiples of 4 is written as it is.
    const std::string plain = MakeJpeg(dir, "plain.jpg", 640, 480);
    ASSERT_TRUE(BitmapToJPEG(plain.c_str(), dir.file("o1.jpg").c_str(), 0, 720, 576, nullptr, -1));
    ASSERT_TRUE(Shell("identify -format '%wx%h %Q' '" + dir.file("o1.jpg") + "'", &info));
    EXPECT_EQ(info, "640x480 75");
    // A portrait photo object at a position: the centre of a 900 x 720 render.
    const std::string portrait = MakeJpeg(dir, "portrait.jpg", 402, 602);
    PhotoObjectRender object;
    object.render = RenderGrey;
    ASSERT_TRUE(BitmapToJPEG(portrait.c_str(), dir.file("o2.jpg").c_str(), 0, 720, 576, &object, 0));
    info.clear();
    ASSERT_TRUE(Shell("identify -format '%wx%h' '" + dir.file("o2.jpg") + "'", &info));
    EXPECT_EQ(info, "576x720");
    // A wide picture alone, larger than the byte limit: 720 x 360 at y = 108 between black bars.
    const std::string wide = MakeJpeg(dir, "wide.jpg", 1000, 500, "-fill white -colorize 100%");
    ASSERT_TRUE(BitmapToJPEG(wide.c_str(), dir.file("o3.jpg").c_str(), 100000, 720, 576, nullptr, -1));
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('L')\n"
        "w, h = im.size\npx = im.load()\n"
        "rows = [sum(px[x, y] for x in range(w)) / w for y in range(h)]\n"
        "bright = [y for y in range(h) if rows[y] > 128]\n"
        "dark = max(rows[:100] + rows[476:])\n"
        "print(w, h, bright[0], bright[-1], int(dark))\n";
    testsupport::WriteFileText(dir.file("bars.py"), script);
    info.clear();
    ASSERT_TRUE(Shell(python + " '" + dir.file("bars.py") + "' '" + dir.file("o3.jpg") + "'", &info));
    int w = 0, h = 0, top = 0, bottom = 0, dark = 255;
    ASSERT_EQ(std::sscanf(info.c_str(), "%d %d %d %d %d", &w, &h, &top, &bottom, &dark), 5) << info;
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);
    EXPECT_NEAR(top, 108, 1);
    EXPECT_NEAR(bottom, 467, 1);
    EXPECT_LE(dark, 3);
    EXPECT_FALSE(BitmapToJPEG("", dir.file("o4.jpg").c_str(), 0, 720, 576, nullptr, -1));
    EXPECT_FALSE(BitmapToJPEG(wide.c_str(), dir.file("o4.jpg").c_str(), 100000, 3, 576, nullptr, -1));
}

// ---- The effect stage's kept frames --------------------------------------------------------------

namespace {

std::atomic<int32_t> g_coreAllocations{0};
bool CountCoreAllocation(int32_t, TMemoryType) {
    ++g_coreAllocations;
    return false;
}

// Counts the counted heap's allocations and the live frame objects while it lives.
struct AllocationCounter {
    LONG objects = CBaseObject::ObjectsActive();
    AllocationCounter() {
        g_coreAllocations = 0;
        SetCoreAllocFailureHook(CountCoreAllocation);
    }
    ~AllocationCounter() { SetCoreAllocFailureHook(nullptr); }
    int32_t Allocations() const { return g_coreAllocations.load(); }
    LONG NewObjects() const { return CBaseObject::ObjectsActive() - objects; }
};

// A 24-bit frame without alpha whose pixels depend on seed.
IWOXVideoFrame* Pattern(LONG w, LONG h, int seed) {
    BITMAPINFOHEADER* dib = AllocFilledDIB(w, h, 24, PICTURE_MEMORY_TYPE, RGB(0, 0, 0));
    BYTE* bits = GetDIBBits(dib);
    const LONG stride = LONG(GetDIBStride(dib));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            SetPixel24(dib, bits, stride, x, y, RGB((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x + y + seed) & 255));
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
}

std::vector<BYTE> Bytes(BITMAPINFOHEADER* header) {
    const BYTE* bits = GetDIBBits(header);
    return std::vector<BYTE>(bits, bits + GetDIBImageSize(header));
}

// What an effect leaves in a frame: every byte, padding included, overwritten.
void Scribble(IWOXVideoFrame* frame) {
    CWOXVideoFrame* standard = AsStandardVideoFrame(frame);
    BITMAPINFOHEADER* alpha = standard->StoredAlphaBitmapInfo();
    std::memset(frame->GetBits(), 0xA5, GetDIBImageSize(frame->GetBitmapInfo()));
    std::memset(GetDIBBits(alpha), 0x5A, GetDIBImageSize(alpha));
    frame->SetFlags(frame->GetFlags() | VFF_READONLY);
}

// An entry whose single effects work in the frame they are given, as the engine's do.
class InPlaceEffectEntry : public CPlainPhotoRenderEntry {
public:
    using CPlainPhotoRenderEntry::CPlainPhotoRenderEntry;
    bool NeedsEffects(uint32_t) override { return true; }
    IWOXVideoFrame* DoSingleFX(IWOXVideoFrame* frame) override {
        ++calls;
        // The left column goes transparent white.
        BITMAPINFOHEADER* h = frame->GetBitmapInfo();
        for (LONG y = 0; y < AbsHeightOf(h); ++y) {
            SetPixel24(h, frame->GetBits(), LONG(GetDIBStride(h)), 0, y, RGB(255, 255, 255));
            if (frame->GetAlphaBitmapInfo())
                frame->GetAlphaBits()[GetDIBStride(frame->GetAlphaBitmapInfo()) * y] = 0;
        }
        frame->AddRef();
        return frame;
    }
    static LONG AbsHeightOf(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }
    int calls = 0;
};

} // namespace

// A frame with alpha made for the effects comes from the frames the stage keeps once every other
// holder released it, and starts as a new one would: the source's picture, opaque, writeable,
// padding cleared, whatever the last user wrote into it.
TEST(PhotoFrames, AlphaFramesReuseReleasedMemoryAndStartClean) {
    FreePhotoScratchFrames();
    const SIZE sizes[] = {{64, 48}, {7, 5}, {1, 1}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        IWOXVideoFrame* first = Pattern(size.cx, size.cy, 1);
        IWOXVideoFrame* fresh = PrepareAlphaFrame(first, true);
        ASSERT_NE(fresh, nullptr);
        const std::vector<BYTE> freshPicture = Bytes(fresh->GetBitmapInfo());
        const std::vector<BYTE> freshAlpha = Bytes(fresh->GetAlphaBitmapInfo());
        Scribble(fresh);
        fresh->Release();

        AllocationCounter counter;
        for (int i = 0; i < 100; ++i) {
            IWOXVideoFrame* again = PrepareAlphaFrame(first, true);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->GetFlags(), 0u);
            EXPECT_EQ(Bytes(again->GetBitmapInfo()), freshPicture);
            EXPECT_EQ(Bytes(again->GetAlphaBitmapInfo()), freshAlpha);
            Scribble(again);
            again->Release();
        }
        EXPECT_EQ(counter.Allocations(), 0);
        EXPECT_EQ(counter.NewObjects(), 0);
        first->Release();
    }
    // Opaque alpha over the whole picture.
    IWOXVideoFrame* source = Pattern(9, 3, 2);
    IWOXVideoFrame* prepared = PrepareAlphaFrame(source, true);
    const LONG alphaStride = LONG(GetDIBStride(prepared->GetAlphaBitmapInfo()));
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 9; ++x)
            EXPECT_EQ(prepared->GetAlphaBits()[y * alphaStride + x], 255) << x << "," << y;
    prepared->Release();
    source->Release();
    FreePhotoScratchFrames();
}

// A frame that has its alpha plane is copied into a kept frame as CloneVideoFrameEx copies it:
// headers, bytes and record (flags included), hidden alpha or not.
TEST(PhotoFrames, CopiesWithAlphaInKeptFramesEqualPlainCopies) {
    FreePhotoScratchFrames();
    const struct {
        LONG w, h;
        DWORD flags;
        bool alphaWanted; // a hidden alpha is copied as it is when no alpha is wanted
    } cases[] = {{64, 48, 0, true}, {7, 5, VFF_READONLY, true}, {5, 3, VFF_ALPHA_HIDDEN | VFF_READONLY, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " flags " << c.flags);
        BITMAPINFOHEADER* dib = AllocFilledDIB(c.w, c.h, 24, PICTURE_MEMORY_TYPE, RGB(1, 2, 3));
        BITMAPINFOHEADER* alpha = AllocFilledDIB(c.w, c.h, 8, PICTURE_MEMORY_TYPE, 0);
        for (DWORD i = 0; i < GetDIBImageSize(alpha); ++i)
            GetDIBBits(alpha)[i] = BYTE(i * 13);
        IWOXVideoFrame* source = NewVideoFrame(dib, alpha, 1.5, 0, true, PICTURE_MEMORY_TYPE);
        ASSERT_EQ(source->SetFlags(c.flags), S_OK);
        IWOXVideoFrame* plain = CloneVideoFrameEx(source, PICTURE_MEMORY_TYPE, true, false);
        VideoFrameRequest plainFormat{};
        plain->GetFormat(&plainFormat);
        CWOXVideoFrame* plainStandard = AsStandardVideoFrame(plain);
        IWOXVideoFrame* warm = PrepareAlphaFrame(source, c.alphaWanted);
        Scribble(warm);
        warm->Release();
        AllocationCounter counter;
        for (int i = 0; i < 3; ++i) {
            IWOXVideoFrame* copy = PrepareAlphaFrame(source, c.alphaWanted);
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, source);
            VideoFrameRequest format{};
            copy->GetFormat(&format);
            EXPECT_EQ(std::memcmp(&format, &plainFormat, sizeof format), 0);
            CWOXVideoFrame* standard = AsStandardVideoFrame(copy);
            for (auto pair : {std::make_pair(standard->GetBitmapInfo(), plainStandard->GetBitmapInfo()),
                              std::make_pair(standard->StoredAlphaBitmapInfo(), plainStandard->StoredAlphaBitmapInfo())}) {
                EXPECT_EQ(GetDIBPackedSize(pair.first), GetDIBPackedSize(pair.second));
                EXPECT_EQ(std::memcmp(pair.first, pair.second, GetDIBPackedSize(pair.second)), 0);
            }
            Scribble(copy);
            copy->Release();
        }
        EXPECT_EQ(counter.Allocations(), 0);
        EXPECT_EQ(counter.NewObjects(), 0);
        plain->Release();
        source->Release();
    }
    FreePhotoScratchFrames();
}

// For an effect stage that keys only inside an area and writes the whole alpha plane, a frame
// without alpha is prepared with only the picture inside the area (cut to the frame): those bytes
// and the frame's record are PrepareAlphaFrame's, everything else stays as the kept frame held it.
// A frame with alpha, or an area covering the frame, gets PrepareAlphaFrame's whole copy.
TEST(PhotoFrames, KeyedAreaFramesCopyThePictureInsideTheAreaOnly) {
    FreePhotoScratchFrames();
    const LONG w = 13, h = 7; // rows with padding
    const struct {
        const char* name;
        RECT area;
        bool whole;
    } cases[] = {
        {"inside", {3, 2, 9, 5}, false},          {"one pixel", {4, 3, 5, 4}, false},
        {"over the left edge", {-4, 1, 2, 6}, false}, {"over the right and bottom", {10, 4, 20, 30}, false},
        {"over the top", {5, -9, 7, 1}, false},   {"touching both sides", {0, 2, w, 3}, false},
        {"outside", {20, 1, 30, 6}, false},       {"empty", {5, 5, 5, 6}, false},
        {"covering", {-1, -1, w + 1, h + 1}, true}, {"the frame", {0, 0, w, h}, true},
    };
    IWOXVideoFrame* source = Pattern(w, h, 9);
    IWOXVideoFrame* whole = PrepareAlphaFrame(source, true);
    const std::vector<BYTE> wholePicture = Bytes(whole->GetBitmapInfo()), wholeAlpha = Bytes(whole->GetAlphaBitmapInfo());
    VideoFrameRequest wholeFormat{};
    whole->GetFormat(&wholeFormat);
    Scribble(whole);
    whole->Release();
    const LONG stride = LONG(GetDIBStride(source->GetBitmapInfo()));
    const LONG alphaStride = (w + 3) & ~3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWOXVideoFrame* frame = PrepareAlphaFrame(source, true, c.area);
        ASSERT_NE(frame, nullptr);
        VideoFrameRequest format{};
        frame->GetFormat(&format);
        EXPECT_EQ(std::memcmp(&format, &wholeFormat, sizeof format), 0);
        const std::vector<BYTE> picture = Bytes(frame->GetBitmapInfo()), alpha = Bytes(frame->GetAlphaBitmapInfo());
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const bool inside = c.whole || (x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom);
                // Row y from the top is stored at h - 1 - y.
                for (LONG k = 0; k < 3; ++k) {
                    const size_t at = size_t((h - 1 - y) * stride + 3 * x + k);
                    EXPECT_EQ(picture[at], inside ? wholePicture[at] : 0xA5) << x << "," << y;
                }
            }
        // The alpha plane as the kept frame held it, its row padding cleared as for every take.
        std::vector<BYTE> left(alpha.size(), 0);
        for (size_t at = 0; at < left.size(); ++at)
            left[at] = LONG(at % alphaStride) < w ? 0x5A : 0;
        EXPECT_EQ(alpha, c.whole ? wholeAlpha : left);
        Scribble(frame);
        frame->Release();
    }
    // A frame with its alpha plane is copied whole.
    BITMAPINFOHEADER* dib = AllocFilledDIB(w, h, 24, PICTURE_MEMORY_TYPE, RGB(4, 5, 6));
    BITMAPINFOHEADER* alphaDib = AllocFilledDIB(w, h, 8, PICTURE_MEMORY_TYPE, 0);
    std::memset(GetDIBBits(alphaDib), 77, GetDIBImageSize(alphaDib));
    IWOXVideoFrame* withAlpha = NewVideoFrame(dib, alphaDib, -1.0, 0, true, PICTURE_MEMORY_TYPE);
    IWOXVideoFrame* copy = PrepareAlphaFrame(withAlpha, true, RECT{2, 2, 3, 3});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy->GetBitmapInfo()), Bytes(withAlpha->GetBitmapInfo()));
    EXPECT_EQ(Bytes(copy->GetAlphaBitmapInfo()), Bytes(withAlpha->GetAlphaBitmapInfo()));
    copy->Release();
    withAlpha->Release();
    source->Release();
    FreePhotoScratchFrames();
}

// A kept frame someone still holds is never handed out again; kept frames stay counted in the
// picture memory type until they are let go, and then nothing is left.
TEST(PhotoFrames, HeldFramesAreNotReusedAndKeptFramesStayCounted) {
    FreePhotoScratchFrames();
    const framestest::AllocationSnapshot before;
    const int64_t pictureBytes = GetMemoryTypeBytes(PICTURE_MEMORY_TYPE);
    IWOXVideoFrame* source = Pattern(32, 16, 3);
    const int64_t sourceBytes = GetMemoryTypeBytes(PICTURE_MEMORY_TYPE) - pictureBytes;
    std::vector<IWOXVideoFrame*> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(PrepareAlphaFrame(source, true));
        ASSERT_NE(held.back(), nullptr);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(held[size_t(j)], held.back());
    }
    const int64_t frameBytes = int64_t(held[0]->GetSize());
    for (IWOXVideoFrame* f : held)
        f->Release();
    // Four stay kept and counted; the two beyond the shelf went with their holder.
    EXPECT_EQ(GetMemoryTypeBytes(PICTURE_MEMORY_TYPE) - pictureBytes, sourceBytes + 4 * frameBytes);
    // Another size takes an idle frame's place.
    IWOXVideoFrame* other = Pattern(8, 8, 4);
    IWOXVideoFrame* otherPrepared = PrepareAlphaFrame(other, true);
    const int64_t otherBytes = int64_t(otherPrepared->GetSize());
    otherPrepared->Release();
    other->Release();
    EXPECT_EQ(GetMemoryTypeBytes(PICTURE_MEMORY_TYPE) - pictureBytes, sourceBytes + 3 * frameBytes + otherBytes);
    source->Release();
    FreePhotoScratchFrames();
    EXPECT_TRUE(before.Unchanged());
}

// Over a hundred frames of a picture with effects, the pipeline's effect stage allocates nothing
// after its first frame, and every frame shows the effect on the picture as it came.
TEST_F(PhotoPipeline, EffectStageAllocatesNothingAfterItsFirstFrame) {
    FreePhotoScratchFrames();
    BMPObject object(MakeJpeg(dir, "p.jpg", 64, 48).c_str(), 0);
    object.SetCacheLevel(4);
    InPlaceEffectEntry entry(160, 120, RECT{10, 10, 74, 58});
    entry.SetFlags(PHOTOENTRY_GEOMETRY | PHOTOENTRY_EFFECTS);
    auto render = [&](std::vector<BYTE>* picture, std::vector<BYTE>* alpha) {
        IWOXVideoFrame* frame = nullptr;
        DWORD mask = BMPREQ_RENDER;
        ASSERT_EQ(GetBitmapFrame(&object, &frame, &mask, &entry, 0, 0, 0, 0), S_OK);
        CAlphaLook look(frame);
        *picture = Bytes(frame->GetBitmapInfo());
        *alpha = frame->GetAlphaBitmapInfo() ? Bytes(frame->GetAlphaBitmapInfo()) : std::vector<BYTE>();
        frame->Release();
    };
    std::vector<BYTE> picture, alpha;
    // The first frame stops at the placed picture and makes the kept frame in which the second
    // runs the effects.
    render(&picture, &alpha);
    {
        AllocationCounter second;
        render(&picture, &alpha);
        EXPECT_EQ(second.Allocations(), 0);
    }
    ASSERT_GE(entry.calls, 1);
    ASSERT_FALSE(alpha.empty());
    const int calls = entry.calls;
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        std::vector<BYTE> p, a;
        render(&p, &a);
        EXPECT_EQ(p, picture);
        EXPECT_EQ(a, alpha);
    }
    EXPECT_EQ(entry.calls, calls + 100);
    EXPECT_EQ(counter.Allocations(), 0);
    EXPECT_EQ(counter.NewObjects(), 0);
    object.Clear();
    FreePhotoScratchFrames();
}

// Threads preparing pictures at once never share a kept frame: each finds in its frame only what
// it wrote there.
TEST(PhotoFrames, ThreadsNeverShareAKeptFrame) {
    FreePhotoScratchFrames();
    IWOXVideoFrame* source = Pattern(256, 128, 5);
    std::atomic<int> mixed{0};
    auto work = [&](BYTE mark) {
        for (int i = 0; i < 300; ++i) {
            IWOXVideoFrame* frame = PrepareAlphaFrame(source, true);
            if (!frame) {
                ++mixed;
                return;
            }
            const DWORD size = GetDIBImageSize(frame->GetBitmapInfo());
            std::memset(frame->GetBits(), mark, size);
            std::this_thread::yield();
            for (DWORD b = 0; b < size; ++b)
                if (frame->GetBits()[b] != mark) {
                    ++mixed;
                    break;
                }
            frame->Release();
        }
    };
    std::thread a(work, BYTE(1)), b(work, BYTE(2)), c(work, BYTE(3));
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(mixed.load(), 0);
    source->Release();
    FreePhotoScratchFrames();
}
