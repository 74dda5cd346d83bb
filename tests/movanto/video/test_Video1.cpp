// Frame requests: aspect ratios, validity, records for projects and display modes, bitmaps for
// records and the raw-buffer allocators.
#include "video/Video1.h"

#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/MediaThumbnails.h"
#include "model/records/ProjektInfo.h"
#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

TEST(AspectRatio, KnownRatiosAreRecognisedOthersKeptInThousandths) {
    struct Case {
        double aspect;
        DWORD n, d;
    };
    // The pair 0 and 1 stands for not set. It comes out for values that are negative, not finite
    // or out of range: 0.05 is too small while 0.1 still counts, and 10.5 is too large. A near
    // miss such as 1.2505 snaps to 5:4, and an unknown ratio stays in thousandths without being
    // reduced, so 2.35 gives 2350 / 1000.
    const Case cases[] = {
        {4.0 / 3.0, 4, 3},
        {1.7778, 16, 9},
        {1.2505, 5, 4},
        {1.6, 16, 10},
        {8.0 / 9.0, 8, 9},
        {2.35, 2350, 1000},
        {0.05, 0, 1},
        {10.5, 0, 1},
        {-1.0, 0, 1},
        {0.1, 100, 1000},
        {1.0005, 1, 1},
        {2.0625, 2063, 1000}, // halves round away from zero
        {std::numeric_limits<double>::quiet_NaN(), 0, 1},
        {std::numeric_limits<double>::infinity(), 0, 1},
    };
    for (const Case& c : cases) {
        // Neither 99 is an expected result, so a value left unwritten fails the check.
        DWORD n = 99, d = 99;
        SetAspectRatio(&n, &d, c.aspect);
        EXPECT_EQ(n, c.n) << c.aspect;
        EXPECT_EQ(d, c.d) << c.aspect;
    }
    modeltest::TraceLogCapture trace;
    DWORD n, d;
    SetAspectRatio(&n, &d, 2.35);
    EXPECT_TRUE(trace.Has("SetAspectRatio: WARNING - aspect ratio (2.35) not recognised"));
}

TEST(FrameRequest, SquarePixelsWithinOnePixelAreNotSet) {
    struct Case {
        LONG width, height;
        double aspect;
        DWORD n, d;
        double reported;
    };
    // For 720 x 576 the limits are 719 / 577 = 1.246 and 721 / 575 = 1.254. An aspect between them
    // counts as square pixels and is stored as 0 / 1; 4:3 lies outside and is kept.
    const Case cases[] = {
        {720, 576, 720.0 / 576.0, 0, 1, 1.25},
        {720, 576, 4.0 / 3.0, 4, 3, 4.0 / 3.0},
        {720, 576, 1.252, 0, 1, 1.25}, // inside (719/577, 721/575)
        {1, 1, 1.0, 0, 1, 1.0},        // the upper bound is unlimited at height 1
        {0, 0, -1.0, 0, 1, -1.0},
    };
    for (const Case& c : cases) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{c.width, c.height}, c.aspect, 0);
        EXPECT_EQ(r.aspectNumerator, c.n) << c.width << "x" << c.height << " " << c.aspect;
        EXPECT_EQ(r.aspectDenominator, c.d);
        // With no ratio stored, the aspect is worked out from the size: a request made with 1.252
        // reports 720 / 576 = 1.25. With no size either, it reports -1.
        EXPECT_DOUBLE_EQ(GetVideoFrameRequestAspect(&r), c.reported);
        EXPECT_EQ(r.rect.right, c.width);
        EXPECT_EQ(r.rect.bottom, c.height);
    }
}

TEST(FrameRequest, Validity) {
    struct Case {
        const GUID* subtype;
        LONG width, height, bufferWidth;
        bool valid;
    };
    // A width of 0 passes when a buffer width is given, as in the first case. A null subtype, a
    // height of 0 and negative sizes do not pass.
    const Case cases[] = {
        {&MEDIASUBTYPE_RGB24, 0, 576, 720, true},  {&GUID_NULL_SUBTYPE, 720, 576, 0, false},
        {&MEDIASUBTYPE_RGB24, 720, 0, 0, false},   {&MEDIASUBTYPE_YUY2, -720, 576, 0, false},
        {&MEDIASUBTYPE_YV12, 720, -576, 0, false}, {&MEDIASUBTYPE_YV12, 2, 2, 0, true},
    };
    for (const Case& c : cases) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, *c.subtype, SIZE{c.width, c.height}, -1.0, c.bufferWidth);
        EXPECT_EQ(IsVideoFrameRequestValid(&r), c.valid) << c.width << "x" << c.height;
    }
    EXPECT_FALSE(IsVideoFrameRequestValid(nullptr));
    // Left uninitialised on purpose of the check: clearing must fill in the size field by itself,
    // and the result still does not count as a valid request.
    VideoFrameRequest cleared;
    ClearVideoFrameRequest(&cleared);
    EXPECT_EQ(cleared.size, 64u);
    EXPECT_FALSE(IsVideoFrameRequestValid(&cleared));
}

TEST(FrameRequest, BitmapsForRecordsAndRecordsForBitmaps) {
    BITMAPINFOHEADER h;
    EXPECT_EQ(BitmapHeaderForVideoSubtype(&h, MEDIASUBTYPE_YUY2, SIZE{720, 576}, 0), S_OK);
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biCompression, FOURCC_YUY2);
    EXPECT_EQ(h.biWidth, 720);
    // A value other than 0, so that the clearing done by the failing call can be seen.
    h.biWidth = 5;
    EXPECT_EQ(BitmapHeaderForVideoSubtype(&h, GUID_NULL_SUBTYPE, SIZE{720, 576}, 0), E_INVALIDARG);
    EXPECT_EQ(h.biWidth, 0); // cleared
    EXPECT_EQ(BitmapHeaderForVideoSubtype(nullptr, MEDIASUBTYPE_RGB24, SIZE{1, 1}, 0), E_INVALIDARG);

    VideoFrameRequest huge;
    // 60000 * 60000 * 4 is 14.4 billion bytes, more than a 32-bit size can hold. The allocation
    // has to fail and not go through with a wrapped, much smaller number.
    InitVideoFrameRequest(&huge, MEDIASUBTYPE_RGB32, SIZE{60000, 60000}, -1.0, 0);
    EXPECT_EQ(AllocBitmapForVideoFrameRequest(&huge, 18), nullptr); // beyond CoreAlloc's size

    BITMAPINFOHEADER* bitmap = AllocDIB(720, 576, 24, 17);
    VideoFrameRequest r;
    // 704 is the visible width inside a bitmap 720 wide, so the bitmap's own width becomes the
    // buffer width. Given 0 below, the visible width is the bitmap's 720 and the buffer width
    // stays 0.
    InitVideoFrameRequestFromBitmap(&r, bitmap, 4.0 / 3.0, 704);
    EXPECT_EQ(r.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(r.width, 704);
    EXPECT_EQ(r.bufferWidth, 720);
    EXPECT_EQ(r.aspectNumerator, 4u);
    // A negative height marks a top-down bitmap; the request carries the plain 576.
    bitmap->biHeight = -576;
    InitVideoFrameRequestFromBitmap(&r, bitmap, -1.0, 0);
    EXPECT_EQ(r.width, 720);
    EXPECT_EQ(r.bufferWidth, 0);
    EXPECT_EQ(r.height, 576);
    // The header is put back as it was allocated before the bitmap is freed.
    bitmap->biHeight = 576;
    FreeDIB(bitmap, 17);
}

namespace {

// A display mode that wants a given format.
class FakeDisplayMode : public IWOXVideoModePaint {
public:
    VideoFrameRequest wanted{};
    HRESULT answer = S_OK;
    // Starts at 1 for the test's own reference. Release never deletes, because the object lives on
    // the stack, so the count can be read after the call.
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IWOXVideoModePaint) || IsEqualIID(riid, IID_IUnknown)) {
            *object = static_cast<IWOXVideoModePaint*>(this);
            // The pointer handed out carries a reference, which the caller has to give back.
            ++refs;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest*, int) override { return E_NOTIMPL; }
    // On failure the caller's record is left untouched, so a format seen after a failing answer
    // cannot come from here.
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override {
        if (answer == S_OK)
            *format = wanted;
        return answer;
    }
    STDMETHODIMP SetHandlerEnabled(int) override { return S_OK; }
    STDMETHODIMP PaintVideo(IWOXVideoFrame*, int) override { return E_NOTIMPL; }
};

} // namespace

TEST(FrameRequest, ProjectsAndDisplayModes) {
    // make_unique zero-initialises the record, so fields that are not set here, such as the aspect
    // ratio, start at 0.
    auto project = std::make_unique<ProjektInfo>();
    project->pi_Type = PI_TYPE_ARRANGEMENT;
    project->pi_Res[0] = 1280;
    project->pi_Res[1] = 720;
    VideoFrameRequest r;
    InitVideoFrameRequestForProject(&r, project.get());
    EXPECT_EQ(r.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);
    EXPECT_EQ(r.aspectNumerator, 0u); // square pixels (16:9 at 1280 x 720) are stored as not set
    // The movie's own proportions go with its frames, so that a display mode keeps them.
    project->pi_Res[0] = 720;
    // 720 x 576 is 1.25 by its pixels, so 4:3 is no square-pixel case and has to be stored.
    project->pi_Res[1] = 576;
    project->pi_AspectRatio = 4.0 / 3.0;
    InitVideoFrameRequestForProject(&r, project.get());
    EXPECT_EQ(r.aspectNumerator, 4u);
    EXPECT_EQ(r.aspectDenominator, 3u);
    project->pi_AspectRatio = 20.0; // unusable: not set
    InitVideoFrameRequestForProject(&r, project.get());
    EXPECT_EQ(r.aspectNumerator, 0u);
    // Back to 1280 x 720 with no ratio, which the display mode cases below build on.
    project->pi_Res[0] = 1280;
    project->pi_Res[1] = 720;
    project->pi_AspectRatio = 0.0;
    // Without a project the record is still written, but as one that is not valid.
    InitVideoFrameRequestForProject(&r, nullptr);
    EXPECT_FALSE(IsVideoFrameRequestValid(&r));

    struct Case {
        LONG width, height, bufferWidth;
        HRESULT answer;
        const GUID* subtype;
        LONG wantBufferWidth;
    };
    // The project asks for RGB24 at 1280 x 720. The mode's format replaces that only if the mode
    // answers S_OK with the same size. A buffer width of 0 is then filled in with the width, 1280,
    // while 1344 is kept. In the other cases the project's own request stands.
    const Case cases[] = {
        {1280, 720, 0, S_OK, &MEDIASUBTYPE_YUY2, 1280},
        {1280, 720, 1344, S_OK, &MEDIASUBTYPE_YUY2, 1344},
        {1280, 719, 0, S_OK, &MEDIASUBTYPE_RGB24, 0}, // another size: the mode is not asked again
        {1280, 720, 0, E_FAIL, &MEDIASUBTYPE_RGB24, 0},
    };
    for (const Case& c : cases) {
        FakeDisplayMode mode;
        InitVideoFrameRequest(&mode.wanted, MEDIASUBTYPE_YUY2, SIZE{c.width, c.height}, -1.0, c.bufferWidth);
        mode.answer = c.answer;
        InitVideoFrameRequestForDevice(&r, project.get(), &mode);
        EXPECT_EQ(r.subtype, *c.subtype) << c.height << " " << c.answer;
        EXPECT_EQ(r.bufferWidth, c.wantBufferWidth);
        // Whatever references were taken on the mode have been given back.
        EXPECT_EQ(mode.refs, 1u);
    }
}

TEST(BufferAllocators, TheCoreFormAccountsFourMoreBytes) {
    struct Case {
        int kind;
        bool made;
    };
    // Kinds 0 to 2 exist; numbers on either side give no allocator.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{-1, false}}) {
        std::unique_ptr<IBufferAllocator> a(CreateBufferAllocator(c.kind));
        ASSERT_EQ(a != nullptr, c.made) << c.kind;
        if (!a)
            continue;
        // Only differences are compared, so bytes that other code has already booked under type 12
        // do not disturb the result.
        const int64_t before = GetMemoryTypeBytes(12);
        void* block = a->Alloc(100, 12, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, 100);
        // Kind 1 books 100 + 4 = 104 bytes for a block of 100; kinds 0 and 2 leave this counter
        // alone.
        EXPECT_EQ(GetMemoryTypeBytes(12) - before, c.kind == 1 ? 104 : 0);
        // Freed under the same type as allocated, or the counter would not come back to its start.
        a->Free(block, 12);
        EXPECT_EQ(GetMemoryTypeBytes(12), before);
    }
}

// The model's thumbnails stretch through the frames' scaler once the video engine registered it,
// whatever the row order and depth of the source.
TEST(ThumbnailStretcher, TheModelStretchesThroughTheFrameScaler) {
    // Has to come before the model's calls, because it hands the model the scaler they use.
    RegisterVideoFrameRequestServices();
    // An odd width makes the row layouts differ: 37 * 3 = 111 bytes are padded to 112 at 24 bits,
    // while 37 * 4 = 148 need no padding at 32.
    const LONG w = 37, h = 23;
    BITMAPINFOHEADER* flat = AllocDIB(w, h, 24, 17);
    BITMAPINFOHEADER* topDown = AllocDIB(w, h, 32, 17);
    ASSERT_TRUE(flat && topDown);
    // Turned top-down after the allocation; the amount of memory is the same either way.
    topDown->biHeight = -h;
    const DWORD flatStride = GetDIBStride(flat);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = GetDIBBits(flat) + y * flatStride + 3 * x;
            // The same picture line lies at opposite ends of the two bitmaps: row 0 of the
            // bottom-up one is row 22 of the top-down one.
            BYTE* q = GetDIBBits(topDown) + (h - 1 - y) * 4 * w + 4 * x;
            for (int c = 0; c < 3; ++c)
                p[c] = q[c] = static_cast<BYTE>(x * 11 + y * 5 + c * 70 + (x * y & 7));
            // The fourth byte has no partner in the 24-bit bitmap. If the scaler let it into a
            // colour channel, the comparison would fail.
            q[3] = 0x99;
        }
    BITMAPINFOHEADER* viaModel = AllocDIB(80, 50, 24, 17);
    // Also a 24-bit target; the 32 is the depth of its source. Equal formats let the results be
    // compared byte by byte.
    BITMAPINFOHEADER* viaModel32 = AllocDIB(80, 50, 24, 17);
    BITMAPINFOHEADER* direct = AllocDIB(80, 50, 24, 17);
    const RECT to{0, 0, 80, 50}, from{0, 0, w, h};
    ASSERT_TRUE(StretchCopyBitmap(direct, GetDIBBits(direct), &to, flat, GetDIBBits(flat), &from));
    ASSERT_TRUE(StretchCopyBitmap(static_cast<const BITMAPINFOHEADER*>(flat), viaModel));
    ASSERT_TRUE(StretchCopyBitmap(static_cast<const BITMAPINFOHEADER*>(topDown), viaModel32));
    // A target row is 80 * 3 = 240 bytes, already a multiple of four, so there are no padding
    // bytes that could differ.
    const DWORD bytes = GetDIBImageSize(direct);
    EXPECT_EQ(std::memcmp(GetDIBBits(viaModel), GetDIBBits(direct), bytes), 0);
    EXPECT_EQ(std::memcmp(GetDIBBits(viaModel32), GetDIBBits(direct), bytes), 0);
    // An 8-bit source is refused. viaModel is reused as the target, as its comparison is already
    // done.
    BITMAPINFOHEADER* grey = AllocDIB(w, h, 8, 17);
    EXPECT_FALSE(StretchCopyBitmap(static_cast<const BITMAPINFOHEADER*>(grey), viaModel));
    for (BITMAPINFOHEADER* b : {flat, viaModel, viaModel32, direct, grey})
        FreeDIB(b, 17);
    // The height is made positive again, as allocated, before the bitmap is freed.
    topDown->biHeight = h;
    FreeDIB(topDown, 17);
}
