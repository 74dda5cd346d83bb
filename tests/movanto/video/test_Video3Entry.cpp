// The render-list entry on its own: preparation of place, coverage and alpha needs, the
// cross-fade rules, destination frames and their copies, the resize step's refusals, the fill
// colour of keys and the title scroll.
#include "video/Video3Entry.h"

#include "../model/TraceLogCapture.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

// Checks single render-list entries, and the cross-fade, key-colour, title-scroll and aspect-ratio
// helpers around them, without running a whole render. Most tests build a Scene, take objects from
// it, alter their effects, times or keys, and then prepare an entry whose flags, rectangles and
// pixels are compared. Effects have to be set before the entry is prepared, because the tests read
// the results that preparation leaves in the entry. Frames are reference counted, so each test
// balances its own references, mostly through the small Frame holder. The last test stands apart:
// it drives the aspect-ratio counters through a replaceable screen-mode query.
const int kW = 64, kH = 48;

// Owns everything an entry points to: arrangement, track, media, sources, objects and engine.
// Entries receive raw pointers into it, so a test declares its Scene first; locals are destroyed
// in reverse order and the entries go before it. The engine stands at position 1000 with a 64x48
// RGB24 output.
struct Scene {
    Scene() {
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
        // EXPECT rather than ASSERT, since the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(GetGlobalVideoAllocator(&allocator), S_OK);
        engine = CreateVideoEngine(&arrangement, 1000, &request, 0, allocator, nullptr);
    }
    ~Scene() {
        // The engine was created with the allocator, so it is released first.
        if (engine)
            engine->NonDelegatingRelease();
        if (allocator)
            allocator->Release();
    }
    // Makes an object from 0 to 48000 whose picture size equals the output size, so without
    // further effects it covers the whole frame. Callers change the returned object before passing
    // it to Entry.
    PlayListEntry* Object(uint32_t kind = SI_VIDEO, uint32_t keys = GRAPHIC_SOLID) {
        // The containers are deques because emplace_back leaves references to existing elements
        // valid; with a vector, a second call could leave the pointers stored in the first object
        // dangling.
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        ProjektInfo& s = sources.emplace_back();
        s.pi_Periods = 48000;
        s.pi_Res[0] = kW;
        s.pi_Res[1] = kH;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_PI = &s;
        o.ple_StartZeit = 0;
        o.ple_EndZeit = o.ple_TempEndZeit = 48000;
        o.ple_EndSample = o.ple_OrigEndSample = 48000;
        o.ple_Volume = PLE_DEFAULT_VOLUME;
        o.ple_OrigSize[0] = kW;
        o.ple_OrigSize[1] = kH;
        o.ple_PictureFlags = keys;
        SetNewObjectEffectDefaults(&o);
        return &o;
    }
    // Builds and prepares in one step. A mix index of 0 makes the entry the bottom layer, a higher
    // one puts it above others. Tests that need an unprepared entry construct CVideoListEntry
    // directly.
    std::unique_ptr<CVideoListEntry> Entry(PlayListEntry* o, int32_t mixIndex = 0) {
        auto e = std::make_unique<CVideoListEntry>(o, &track, engine, 0);
        e->Prepare(mixIndex);
        return e;
    }
    // Returns a black frame whose one reference belongs to the caller. Flags are set only after
    // creation, so even a read-only frame starts out black.
    IWOXVideoFrame* Frame(uint32_t flags = 0, SIZE size = SIZE{kW, kH},
                          const GUID& subtype = MEDIASUBTYPE_RGB24) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, subtype, size, -1.0, 0);
        IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
        if (f && flags)
            f->SetFlags(flags);
        return f;
    }
    ProjektInfo arrangement{};
    SampleInfo track{};
    std::deque<SampleInfo> media;
    std::deque<ProjektInfo> sources;
    std::deque<PlayListEntry> objects;
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
    CVideoEngine* engine = nullptr;
};

// Takes over one reference and releases it on destruction. It does not add one, so a caller that
// wants to keep using the frame afterwards must call AddRef first. Copying is disabled because two
// holders would release the same reference twice.
struct Frame {
    IWOXVideoFrame* p;
    explicit Frame(IWOXVideoFrame* f) : p(f) {}
    ~Frame() {
        if (p)
            p->Release();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Reads a pixel with y counted from the top, although the rows are stored bottom-up and padded
    // to four bytes: in a 48-row frame, y = 3 is stored row 44. The bytes lie as blue, green, red
    // and are put together in COLORREF order, so RGB(10, 200, 90) reads as 0x5AC80A. Only 24-bit
    // frames with a positive height fit this arithmetic.
    uint32_t Pixel(int x, int y) const {
        const BITMAPINFOHEADER* h = p->GetBitmapInfo();
        const BYTE* b =
            p->GetBits() + size_t(h->biHeight - 1 - y) * size_t((h->biWidth * 3 + 3) & ~3) + 3 * x;
        return uint32_t(b[2]) | uint32_t(b[1]) << 8 | uint32_t(b[0]) << 16;
    }
};

TEST(VideoListEntry, BottomLayerTakesNoAlphaUpperLayersAndBackgroundsDo) {
    Scene s;
    auto bottom = s.Entry(s.Object());
    EXPECT_TRUE(bottom->m_dwFlags & VLE_FULL_FRAME);
    EXPECT_FALSE(bottom->m_dwFlags & (VLE_ALPHA_FLAGS | VLE_ALPHA_REQUIRED | VLE_TRANSPARENT));
    EXPECT_EQ(bottom->GetAllocFlags(), 8u);
    EXPECT_EQ(bottom->m_wOpacity, 256);
    // The object starts at 0 and the engine stands at 1000, so the position within the object is
    // 1000 as well.
    EXPECT_EQ(bottom->m_lLocalPos, 1000);

    PlayListEntry* keyed = s.Object(SI_VIDEO, GRAPHIC_BLUE_BOX);
    auto upper = s.Entry(keyed, 1);
    EXPECT_TRUE(upper->m_dwFlags & VLE_TRANSPARENT);
    EXPECT_TRUE(upper->m_dwFlags & VLE_KEY_ALPHA);
    EXPECT_TRUE(upper->m_dwFlags & VLE_ALPHA_MIX);
    EXPECT_EQ(upper->m_lMixType, VIDEO_MIX_ALPHA);
    // The bottom layer's 8 plus the bit 2, the same bit that the title scroll test passes when it
    // asks for a frame with an alpha plane.
    EXPECT_EQ(upper->GetAllocFlags(), 10u);

    PlayListEntry* coloured = s.Object();
    SFXSetValue(coloured, FX_COLOR_BACKGROUND, 0x123456, 0);
    SFXSetActive(coloured, FX_COLOR_BACKGROUND);
    // Narrows the picture so that two rectangles can be told apart: m_rcDst grows to the whole
    // frame because the background colour fills it, while m_rcDstRounded stays with the picture.
    SFXSetValue(coloured, RFX_WIDTH, -16384, 0);
    SFXSetActive(coloured, RFX_WIDTH);
    auto background = s.Entry(coloured);
    EXPECT_EQ(background->m_rcDst.left, 0);
    EXPECT_EQ(background->m_rcDst.right, kW);
    EXPECT_EQ(background->m_rcDst.bottom, kH);
    EXPECT_LT(background->m_rcDstRounded.right - background->m_rcDstRounded.left, kW)
        << "the picture itself is smaller";
}

TEST(VideoListEntry, RotatedObjectsTakeTheQuadBoundsAndCoverOnlyWhenTheQuadDoes) {
    Scene s;
    PlayListEntry* o = s.Object();
    SFXSetValue(o, RFX_ROTATION_Z, 4000, 0);
    SFXSetActive(o, RFX_ROTATION_Z);
    auto e = s.Entry(o);
    EXPECT_TRUE(e->m_dwFlags & VLE_ROTATED);
    EXPECT_FALSE(e->m_dwFlags & VLE_FULL_FRAME) << "the turned frame leaves corners open";
    // The bounds may reach beyond the 64x48 frame; they are not clipped to it, which is why left
    // is negative and bottom lies past 48.
    EXPECT_LT(e->m_rcDst.left, 0) << "the bounds of the turned rectangle, rounded outward";
    EXPECT_GT(e->m_rcDst.bottom, kH);
}

TEST(VideoListEntry, CrossFadePairsNeedAnOverlapAndSameTrack) {
    Scene s;
    PlayListEntry* a = s.Object();
    PlayListEntry* b = s.Object();
    a->ple_Flags |= 0x80u;
    b->ple_Flags |= 0x100u;
    // The overlap is now 1000 to 2000 with the end excluded, so position 1000 counts and 2000 does
    // not.
    a->ple_EndZeit = 2000;
    b->ple_StartZeit = 1000;
    CVideoListEntry left(a, &s.track, s.engine, 0), right(b, &s.track, s.engine, 0);
    EXPECT_TRUE(IsCrossFadePair(&left, &right, 1000));
    EXPECT_FALSE(IsCrossFadePair(&left, &right, 2000)) << "the end is outside";
    b->ple_StartZeit = 2000;
    EXPECT_FALSE(IsCrossFadePair(&left, &right, 2000)) << "touching objects do not overlap";
    b->ple_StartZeit = 1000;
    SampleInfo other{};
    // Position 1500 lies inside the restored overlap, so the different track is the only reason
    // left for a refusal.
    CVideoListEntry elsewhere(b, &other, s.engine, 0);
    EXPECT_FALSE(IsCrossFadePair(&left, &elsewhere, 1500));
}

TEST(VideoListEntry, CrossFadeRulesByKeysAndTheirTraces) {
    struct Case {
        uint32_t leftKeys, rightKeys;
        int32_t leftIndex;
        uint32_t leftFlags, rightFlags;
        bool first;
        const char* trace; // null: none
    };
    // Rows four and five differ only in VLE_KEY_ALPHA on the right entry: with it a solid left
    // object and a green-keyed right one may be faded first, without it the answer is false and
    // the trace names R. Row two shows that two objects with the same blue key pass without that
    // flag.
    const Case cases[] = {
        {GRAPHIC_SOLID, GRAPHIC_SOLID, 0, 0, 0, true, nullptr},
        {GRAPHIC_BLUE_BOX, GRAPHIC_BLUE_BOX, 1, VLE_TRANSPARENT, VLE_TRANSPARENT, true, nullptr},
        {GRAPHIC_BLUE_BOX, GRAPHIC_GREEN_BOX, 1, VLE_TRANSPARENT, VLE_TRANSPARENT | VLE_KEY_ALPHA, false,
         " left PLE (L) is not using an alpha channel"},
        {GRAPHIC_SOLID, GRAPHIC_GREEN_BOX, 1, 0, VLE_KEY_ALPHA, true, nullptr},
        {GRAPHIC_SOLID, GRAPHIC_GREEN_BOX, 1, 0, 0, false, "right PLE (R) is not using an alpha channel"},
        {GRAPHIC_WHITE_KEYING, GRAPHIC_SOLID, 1, 0, 0, false, " left PLE (L) is not using an alpha channel"},
        {0, GRAPHIC_RELIEF, 1, 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        Scene s;
        PlayListEntry* a = s.Object(SI_VIDEO, c.leftKeys);
        PlayListEntry* b = s.Object(SI_VIDEO, c.rightKeys);
        std::strcpy(a->ple_Name, "L");
        std::strcpy(b->ple_Name, "R");
        // These entries are not prepared, so the flags given here and the mix index set below
        // reach the rule exactly as the table states them.
        CVideoListEntry left(a, &s.track, s.engine, c.leftFlags), right(b, &s.track, s.engine, c.rightFlags);
        left.m_lMixIndex = c.leftIndex;
        // Created anew for each case just before the call, after the scene has been set up.
        modeltest::TraceLogCapture trace;
        EXPECT_EQ(DoCrossFadeFirst(&left, &right), c.first) << c.leftKeys << " " << c.rightKeys;
        if (c.trace) {
            EXPECT_TRUE(trace.Has(c.trace)) << c.trace;
        }
    }
}

TEST(VideoListEntry, NewDestinationsAreBlackWhiteForBrightTitlesOrTheBackgroundColour) {
    Scene s;
    auto plain = s.Entry(s.Object());
    Frame black(plain->NewDstVideoFrame(nullptr, __FILE__, __LINE__));
    ASSERT_NE(black.p, nullptr);
    EXPECT_EQ(black.Pixel(3, 3), 0u);
    auto title = s.Entry(s.Object(SI_TITLE, GRAPHIC_WHITE_KEYING));
    Frame white(title->NewDstVideoFrame(nullptr, __FILE__, __LINE__));
    EXPECT_EQ(white.Pixel(3, 3), 0xFFFFFFu);
    PlayListEntry* o = s.Object();
    // The three bytes differ, so swapped channels would show: as a COLORREF this is red 0xB0,
    // green 0x70 and blue 0x30.
    SFXSetValue(o, FX_COLOR_BACKGROUND, 0x3070B0, 0);
    SFXSetActive(o, FX_COLOR_BACKGROUND);
    auto coloured = s.Entry(o);
    Frame filled(coloured->NewDstVideoFrame(nullptr, __FILE__, __LINE__));
    EXPECT_EQ(filled.Pixel(3, 3), 0x3070B0u);
}

TEST(VideoListEntry, SharedDestinationsAreCopiedBeforeTheMixAndPrivateOnesMixedInPlace) {
    Scene s;
    auto e = s.Entry(s.Object(SI_VIDEO, GRAPHIC_SOLID), 1);
    e->m_pFrame = s.Frame();
    FillVideoFrame(e->m_pFrame, RGB(200, 100, 50));
    IWOXVideoFrame* shared = s.Frame(VFF_READONLY);
    // Keeps the frame alive for the pixel check below, since MixWithDst replaces the pointer it is
    // given and with it the reference the caller held there.
    shared->AddRef();
    IWOXVideoFrame* destination = shared;
    ASSERT_EQ(e->MixWithDst(&destination), S_OK);
    EXPECT_NE(destination, shared) << "a copy took its place";
    // Pays for the temporary Frame in the next line, which releases one reference when the
    // expression ends.
    shared->AddRef();
    EXPECT_EQ(Frame(shared).Pixel(5, 5), 0u) << "the shared frame is untouched";
    IWOXVideoFrame* own = destination;
    // The destination is now the private copy from the first call, so the pointer must stay the
    // same.
    ASSERT_EQ(e->MixWithDst(&destination), S_OK);
    EXPECT_EQ(destination, own) << "flag word 0: mixed in place";
    Frame result(destination);
    EXPECT_NE(result.Pixel(5, 5), 0u);
    shared->Release();
}

TEST(VideoListEntry, FormatMismatchesAreRefusedWithTheirTraces) {
    Scene s;
    auto e = s.Entry(s.Object());
    modeltest::TraceLogCapture trace;
    VideoFrameRequest r = e->DstVideoFrameInfo(MEDIASUBTYPE_YUY2);
    EXPECT_FALSE(IsVideoFrameRequestValid(&r));
    EXPECT_TRUE(trace.Has("CVideoListEntry::DstVideoFrameInfo ERROR: MediaSubType incompatible"));
    // Two pixels wider than the output, which is enough for the copy to be refused with null.
    Frame other(s.Frame(0, SIZE{kW + 2, kH}));
    EXPECT_EQ(e->CopyToNewDstVideoFrame(other.p, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(trace.Has("CopyToNewDstVideoFrame ERROR - incorrect source video frame format"));
    Frame same(s.Frame(VFF_READONLY));
    Frame copy(e->CopyToNewDstVideoFrame(same.p, __FILE__, __LINE__));
    ASSERT_NE(copy.p, nullptr);
    // The copy does not inherit the read-only flag; if it did, the next mix would have to copy
    // again.
    EXPECT_EQ(copy.p->GetFlags(), 0u);
}

TEST(VideoListEntry, ResizeLeavesYuvAndRefusesTopDownFrames) {
    Scene s;
    auto e = s.Entry(s.Object());
    IWOXVideoFrame* yuv = s.Frame(0, SIZE{kW, kH}, MEDIASUBTYPE_YUY2);
    ASSERT_NE(yuv, nullptr);
    IWOXVideoFrame* before = yuv;
    // The result 1 is a success code other than S_OK: nothing was done, and the caller keeps the
    // very same frame.
    EXPECT_EQ(e->ResizePosRotate(&yuv), 1);
    EXPECT_EQ(yuv, before);
    yuv->Release();
    IWOXVideoFrame* topDown = s.Frame();
    // A negative height marks a top-down bitmap. Only the header is changed, and the real height
    // is put back before the release so that the frame goes in the state in which it was created.
    topDown->GetBitmapInfo()->biHeight = -kH;
    modeltest::TraceLogCapture trace;
    before = topDown;
    EXPECT_EQ(e->ResizePosRotate(&topDown), E_INVALIDARG);
    EXPECT_EQ(topDown, before);
    EXPECT_TRUE(trace.Has("CVideoListEntry::ResizePosRotate ERROR: color format unsupported"));
    topDown->GetBitmapInfo()->biHeight = kH;
    topDown->Release();
}

TEST(VideoListEntry, ScaledObjectIsDrawnIntoItsRectangleOverTheKeyFill) {
    Scene s;
    PlayListEntry* o = s.Object();
    SFXSetValue(o, RFX_WIDTH, -16384, 0); // half the width and height
    SFXSetActive(o, RFX_WIDTH);
    SFXSetValue(o, RFX_HEIGHT, -16384, 0);
    SFXSetActive(o, RFX_HEIGHT);
    auto e = s.Entry(o);
    IWOXVideoFrame* f = s.Frame();
    FillVideoFrame(f, RGB(10, 200, 90));
    ASSERT_EQ(e->ResizePosRotate(&f), S_OK);
    // Wrapped only now because ResizePosRotate may put another frame in f; a holder made earlier
    // could release the wrong one.
    Frame out(f);
    const RECT& r = e->m_rcDstRounded;
    EXPECT_EQ(r.right - r.left, kW / 2);
    EXPECT_EQ(out.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x5AC80Au);
    EXPECT_EQ(out.Pixel(0, 0), 0u) << "outside: the black of an unkeyed object";
}

TEST(VideoListEntry, KeyFillColoursAndSourceLimits) {
    Scene s;
    PlayListEntry* blue = s.Object(SI_VIDEO, GRAPHIC_BLUE_BOX);
    blue->ple_VideoWords[VKW_BLUE_UPPER] = 60;
    blue->ple_VideoWords[VKW_BLUE_LOWER] = 40;
    // The expected value is a COLORREF, with blue in the high byte: only blue is filled, at 154,
    // between the two key limits set above and full intensity. An unkeyed object or none at all
    // gives black.
    EXPECT_EQ(GetKeyFillColour(nullptr, blue, 256), 154u << 16);
    EXPECT_EQ(GetKeyFillColour(nullptr, s.Object(SI_VIDEO, GRAPHIC_WHITE_KEYING), 256), 0xFFFFFFu);
    EXPECT_EQ(GetKeyFillColour(nullptr, s.Object(), 256), 0u);
    EXPECT_EQ(GetKeyFillColour(nullptr, nullptr, 256), 0u);
    PlayListEntry* turned = s.Object();
    SFXSetValue(turned, RFX_ROTATION_Z, 1000, 0);
    SFXSetActive(turned, RFX_ROTATION_Z);
    auto e = s.Entry(turned);
    // A rotated object has its source size limited: both sides are divided by four, so 20000x3000
    // becomes 5000x750 and keeps its proportions. The unrotated object below keeps its full width.
    const SIZE fit = e->FitSrcSize(20000, 3000);
    EXPECT_EQ(fit.cx, 5000);
    EXPECT_EQ(fit.cy, 750);
    auto plain = s.Entry(s.Object());
    EXPECT_EQ(plain->FitSrcSize(20000, 3000).cx, 20000);
}

TEST(VideoListEntry, TitlesScrollAcrossTheFrame) {
    Scene s;
    PlayListEntry* title = s.Object(SI_TITLE, 0);
    title->ple_StartZeit = 0;
    title->ple_EndZeit = 1000;
    title->ple_TitleMotion = PLE_TITLE_MOVES_X;
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{20, 10}, -1.0, 0);
    Frame pic(CreateVideoFrameForFormat(&r, VFR_BLACK | 2u, 18, __FILE__, __LINE__));
    ASSERT_NE(pic.p, nullptr);
    FillVideoFrame(pic.p, RGB(255, 255, 255));
    ASSERT_NE(pic.p->GetAlphaBitmapInfo(), nullptr);
    // The plane is made fully opaque, so after scrolling a nonzero alpha byte marks a column that
    // the title covers.
    std::memset(pic.p->GetAlphaBits(), 255, size_t(pic.p->GetAlphaBitmapInfo()->biSizeImage));
    for (const auto& [position, inside] :
         {std::pair{0, false}, std::pair{500, true}, std::pair{1000, false}}) {
        // Fetched again in every round because ScrollTitle redirects all four pointers to its
        // scrolled picture; reusing them would scroll the previous result instead of the 20x10
        // title.
        BITMAPINFOHEADER* h = pic.p->GetBitmapInfo();
        BYTE* b = pic.p->GetBits();
        BITMAPINFOHEADER* ah = pic.p->GetAlphaBitmapInfo();
        BYTE* ab = pic.p->GetAlphaBits();
        RECT out{};
        ASSERT_EQ(ScrollTitle(title, position, 64, 48, &h, &b, &ah, &ab, &out), S_OK);
        EXPECT_EQ(out.right, 64);
        EXPECT_EQ(out.bottom, 10);
        int covered = 0;
        // The result is as wide as the output but only as high as the title, 64x10. Row 9 in
        // memory is therefore the top line, at offset 9 * 64 = 576, far past the 200 bytes of the
        // title's own alpha.
        for (int x = 0; x < 64; ++x)
            covered += ab[(9) * ((64 + 3) & ~3) + x] != 0;
        EXPECT_EQ(covered > 0, inside) << position;
    }
    // Start and end are both 0 now, an empty span that leaves no time to scroll through.
    title->ple_EndZeit = 0;
    BITMAPINFOHEADER* h = pic.p->GetBitmapInfo();
    BYTE* b = pic.p->GetBits();
    BITMAPINFOHEADER* ah = pic.p->GetAlphaBitmapInfo();
    BYTE* ab = pic.p->GetAlphaBits();
    EXPECT_EQ(ScrollTitle(title, 0, 64, 48, &h, &b, &ah, &ab, nullptr), 1) << "start >= end: no scroll";
    // The scrolled pictures live in a buffer that outlasts the calls, so it is freed only after
    // the last read through the returned pointers.
    FreeTitleScrollBuffer();
}

} // namespace

namespace {

// The query is a plain function without a context argument, so the test steers its answer through
// this global.
int32_t g_mode = 3;
int32_t ScreenMode() {
    return g_mode;
}

TEST(SimpleAspectRatio, CountsTwoRatiosSaturatesAndFreesOnlyTheAskedProject) {
    SetScreenModeQuery(ScreenMode);
    ProjektInfo a{}, b{};
    g_mode = 1;
    UpdateSimpleAspectRatioCounter(&a, 1.5);
    EXPECT_FALSE(PeekSimpleAspectRatioCounter(&a, nullptr)) << "no recorder screen: nothing counted";
    g_mode = 3;
    // 4/3 comes twice and becomes the first ratio. 16/9 and the value 1e-7 above it count as the
    // same second ratio, giving two each. 2.35 matches neither and only sets the flag.
    for (double r : {4.0 / 3.0, 16.0 / 9.0, 16.0 / 9.0 + 1e-7, 4.0 / 3.0, 2.35})
        UpdateSimpleAspectRatioCounter(&a, r);
    UpdateSimpleAspectRatioCounter(&b, 1.25);
    SimpleAspectRatioCounter c{};
    ASSERT_TRUE(PeekSimpleAspectRatioCounter(&a, &c));
    EXPECT_EQ(c.firstCount, 2u);
    EXPECT_EQ(c.secondCount, 2u);
    EXPECT_TRUE(c.flags & ASPECT_COUNT_THIRD_SEEN) << "a third ratio leaves the counts";
    double aspect = 0;
    // Reading the ratio also uses up the project's counter, as the failing peek afterwards shows.
    ASSERT_TRUE(GetSimpleAspectRatio(&a, &aspect));
    EXPECT_DOUBLE_EQ(aspect, 16.0 / 9.0) << "equal counts give the second ratio";
    EXPECT_FALSE(PeekSimpleAspectRatioCounter(&a, nullptr));
    EXPECT_TRUE(PeekSimpleAspectRatioCounter(&b, nullptr)) << "the other project keeps its counter";
    // With no project given, the counter that remains answers, here b's with its single ratio of
    // 1.25, and it is used up in the same way.
    ASSERT_TRUE(GetSimpleAspectRatio(nullptr, &aspect));
    EXPECT_DOUBLE_EQ(aspect, 1.25);
    EXPECT_FALSE(PeekSimpleAspectRatioCounter(&b, nullptr));
    modeltest::TraceLogCapture trace;
    UpdateSimpleAspectRatioCounter(nullptr, 1.0);
    EXPECT_TRUE(trace.Has("UpdateSimpleAspectRatioCounter() called with PIPTR NULL!"));
    // The query is global state, so it is removed for the tests that run later.
    SetScreenModeQuery(nullptr);
}

} // namespace
