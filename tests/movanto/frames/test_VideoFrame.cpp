// The video frame: made for records, its flags, hidden alpha, copies, black and colour fills.
#include "frames/VideoFrame.h"

#include "frames/bm_lpbi.h"
#include "video/Video1.h"
#include "FramesTestSupport.h"
#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Requests built here are turned into frames by CreateVideoFrameForFormat, and the tests then look
// at bitmaps, flags, sizes and byte counts through the IWOXVideoFrame interface. Creation relies
// on the request rules registered before the first test. Frame holds one reference and gives it
// back at the end of its scope, which matters for the tests that compare allocations. Other tests
// wrap ready bitmaps with NewVideoFrame, where an argument decides whether the frame or the caller
// frees them.
VideoFrameRequest Request(const GUID& subtype, LONG width, LONG height, LONG bufferWidth = 0) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, subtype, SIZE{width, height}, -1.0, bufferWidth);
    return r;
}

// Takes over the reference it is given without adding one. Copying is forbidden because two
// holders would release the same reference twice; Make can still return a Frame by value, since
// the object is built directly in the caller's variable.
struct Frame {
    IWOXVideoFrame* p;
    explicit Frame(IWOXVideoFrame* frame) : p(frame) {}
    ~Frame() {
        if (p)
            p->Release();
    }
    IWOXVideoFrame* operator->() const { return p; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

Frame Make(const VideoFrameRequest& r, DWORD flags = 0) {
    // 18 is the memory type that the frame's bytes are counted under.
    return Frame(CreateVideoFrameForFormat(&r, flags, 18, __FILE__, __LINE__));
}

} // namespace

TEST(VideoFrame, MadeForARecordWithItsBufferWidthAndSize) {
    struct Case {
        LONG width, bufferWidth;
        LONG bitmapWidth, reportedBufferWidth;
    };
    // A buffer width of 0 falls back to the picture width. In the second case 704 visible pixels
    // sit in rows of 720: the bitmap gets the 720, the dimensions keep the 704.
    for (const Case& c : {Case{720, 0, 720, 720}, Case{704, 720, 720, 720}}) {
        Frame f = Make(Request(MEDIASUBTYPE_RGB24, c.width, 576, c.bufferWidth));
        ASSERT_NE(f.p, nullptr);
        EXPECT_EQ(f->GetBitmapInfo()->biWidth, c.bitmapWidth);
        // 720 x 3 = 2160 bytes, already a multiple of four, so no padding is added.
        EXPECT_EQ(GetDIBStride(f->GetBitmapInfo()), 2160u);
        EXPECT_EQ(f->GetBufferWidth(), c.reportedBufferWidth);
        SIZE size;
        f->GetDimensions(&size);
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, 576);
        EXPECT_EQ(f->GetSize(), 40u + 720u * 576u * 3u);
        EXPECT_EQ(f->GetBits(), reinterpret_cast<BYTE*>(f->GetBitmapInfo()) + 40);
    }
    Frame square = Make(Request(MEDIASUBTYPE_RGB24, 720, 576));
    EXPECT_DOUBLE_EQ(square->GetAspectRatio(), 1.25); // not set: width / height
}

TEST(VideoFrame, EveryFormatGetsItsBitmap) {
    struct Case {
        const GUID* subtype;
        WORD bits;
        DWORD compression;
        DWORD image;
    };
    // The image size is 64 x 8 pixels times the bits over 8: YV12 with 12 bits averages 96 bytes a
    // row, 768 in all. The 32-bit format carries a FOURCC instead of BI_RGB.
    const Case cases[] = {{&MEDIASUBTYPE_RGB8, 8, BI_RGB, 64 * 8},
                          {&MEDIASUBTYPE_RGB24, 24, BI_RGB, 192 * 8},
                          {&MEDIASUBTYPE_RGB32, 32, FOURCC_RGBA, 256 * 8},
                          {&MEDIASUBTYPE_YUY2, 16, FOURCC_YUY2, 128 * 8},
                          {&MEDIASUBTYPE_YV12, 12, FOURCC_YV12, 96 * 8}};
    for (const Case& c : cases) {
        Frame f = Make(Request(*c.subtype, 64, 8));
        ASSERT_NE(f.p, nullptr);
        EXPECT_EQ(f->GetBitmapInfo()->biBitCount, c.bits);
        EXPECT_EQ(f->GetBitmapInfo()->biCompression, c.compression);
        EXPECT_EQ(f->GetBitmapInfo()->biSizeImage, c.image);
    }
    VideoFrameRequest none = Request(GUID_NULL_SUBTYPE, 64, 8);
    // A subtype with no bitmap layout gives a null pointer, so callers have to test the result
    // before using it.
    EXPECT_EQ(CreateVideoFrameForFormat(&none, 0, 18, __FILE__, __LINE__), nullptr);
}

TEST(VideoFrame, FlagsCanBeSetButReadOnlyAndBorrowedNeverCleared) {
    Frame plain = Make(Request(MEDIASUBTYPE_RGB24, 8, 8));
    Frame withAlpha = Make(Request(MEDIASUBTYPE_RGB24, 8, 8), VFR_ALPHA);
    struct Step {
        IWOXVideoFrame* frame;
        DWORD flags;
        HRESULT result;
        DWORD after;
    };
    // The order matters: each step starts from the flags the one before it left on the same frame.
    // A refused call changes nothing, not even the bits that would have been allowed. The fifth
    // step keeps both sticky flags and is still refused, as plain has no alpha to hide.
    const Step steps[] = {
        {plain.p, VFF_READONLY, S_OK, VFF_READONLY},
        {plain.p, 0, E_INVALIDARG, VFF_READONLY},
        {plain.p, VFF_READONLY | VFF_BORROWED, S_OK, VFF_READONLY | VFF_BORROWED},
        {plain.p, VFF_BORROWED, E_INVALIDARG, VFF_READONLY | VFF_BORROWED},
        {plain.p, VFF_READONLY | VFF_BORROWED | VFF_ALPHA_HIDDEN, E_INVALIDARG, VFF_READONLY | VFF_BORROWED},
        {withAlpha.p, VFF_ALPHA_HIDDEN, S_OK, VFF_ALPHA_HIDDEN},
        {withAlpha.p, 0, S_OK, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.frame->SetFlags(s.flags), s.result) << s.flags;
        EXPECT_EQ(s.frame->GetFlags(), s.after) << s.flags;
    }
}

TEST(VideoFrame, HiddenAlphaIsNotReportedButStillCounted) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 10, 4), VFR_ALPHA_OPAQUE);
    ASSERT_NE(f->GetAlphaBitmapInfo(), nullptr);
    EXPECT_EQ(f->GetAlphaBits()[0], 255);
    const DWORD size = f->GetSize();
    // Rows of 30 bytes pad to 32 and alpha rows of 10 to 12, so the sum is 40 + 128 + 40 + 48 =
    // 256.
    EXPECT_EQ(size, 40u + 32u * 4u + 40u + 12u * 4u); // rows padded to 32 bits
    EXPECT_EQ(SetVideoFrameAlphaHidden(f.p, true), S_OK);
    EXPECT_EQ(f->GetAlphaBitmapInfo(), nullptr);
    EXPECT_EQ(f->GetAlphaBits(), nullptr);
    // Hiding changes only what the frame reports; the alpha stays allocated, and its bytes stay in
    // the size.
    EXPECT_EQ(f->GetSize(), size);
    EXPECT_EQ(SetVideoFrameAlphaHidden(f.p, false), S_OK);
    Frame none = Make(Request(MEDIASUBTYPE_RGB24, 10, 4));
    // Without an alpha both calls fail, but with different codes: hiding is an invalid argument,
    // showing a plain failure.
    EXPECT_EQ(SetVideoFrameAlphaHidden(none.p, true), E_INVALIDARG);
    EXPECT_EQ(SetVideoFrameAlphaHidden(none.p, false), E_FAIL);
}

TEST(VideoFrame, BlackAndOpaqueRequestsComeInOrder) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 4, 4), VFR_BLACK | VFR_ALPHA_OPAQUE);
    for (DWORD i = 0; i < f->GetBitmapInfo()->biSizeImage; ++i)
        ASSERT_EQ(f->GetBits()[i], 0);
    // Blackening also clears a visible alpha, as the end of this test shows, so the opaque fill
    // has to come after it; the other way round these bytes would be 0.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(f->GetAlphaBits()[i], 255);
    SetBlack(f.p); // a visible alpha becomes transparent
    EXPECT_EQ(f->GetAlphaBits()[5], 0);
}

TEST(VideoFrame, BlackAndColoursPerFormat) {
    Frame yuy2 = Make(Request(MEDIASUBTYPE_YUY2, 4, 2));
    struct Case {
        COLORREF colour;
        BYTE y, u, v;
    };
    // White and black give luminance 235 and 16, not 255 and 0, and greys have both chroma values
    // at 128. The bytes run Y, U, Y, V, so one chroma pair serves two pixels.
    for (const Case& c : {Case{RGB(255, 255, 255), 235, 128, 128}, Case{RGB(0, 0, 0), 16, 128, 128},
                          Case{RGB(255, 0, 0), 82, 90, 240}}) {
        FillVideoFrame(yuy2.p, c.colour);
        const BYTE* p = yuy2->GetBits();
        EXPECT_EQ(p[0], c.y);
        EXPECT_EQ(p[1], c.u);
        EXPECT_EQ(p[2], c.y);
        EXPECT_EQ(p[3], c.v);
        // Four pixels take 8 bytes, so byte 9 is the first U of the second row.
        EXPECT_EQ(p[8 + 1], c.u); // second row
    }
    Frame rgb = Make(Request(MEDIASUBTYPE_RGB24, 3, 3));
    FillVideoFrame(rgb.p, RGB(1, 2, 3));
    // Blue is stored first: RGB(1, 2, 3) puts 3 in byte 0 and 1 in byte 2.
    EXPECT_EQ(rgb->GetBits()[0], 3);
    EXPECT_EQ(rgb->GetBits()[2], 1);
    SetBlack(yuy2.p);
    EXPECT_EQ(yuy2->GetBits()[0], 16);
    EXPECT_EQ(yuy2->GetBits()[1], 128);

    Frame yv12 = Make(Request(MEDIASUBTYPE_YV12, 8, 8));
    // The fill makes sure that the zeros found below were written by SetBlack and were not there
    // from the start.
    std::memset(yv12->GetBits(), 0x55, yv12->GetBitmapInfo()->biSizeImage);
    // The capture has to exist before SetBlack runs, or the message would be missed.
    modeltest::TraceLogCapture trace;
    SetBlack(yv12.p);
    for (DWORD i = 0; i < yv12->GetBitmapInfo()->biSizeImage; ++i)
        ASSERT_EQ(yv12->GetBits()[i], 0);
    EXPECT_TRUE(trace.Has("SetBlack ERROR - color format not supported"));
}

TEST(VideoFrame, CopiesShareWhenAllowedAndKeepFlagsAndHiddenAlpha) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 6, 2), VFR_ALPHA);
    // Alpha rows of 6 pad to 8 bytes, so 12 bytes cover the first row and four pixels of the
    // second. Byte 11, checked in the copy further down, is the last one set.
    std::memset(f->GetAlphaBits(), 77, 12);
    f->GetBits()[0] = 9;
    ASSERT_EQ(f->SetFlags(VFF_READONLY | VFF_ALPHA_HIDDEN), S_OK);

    Frame shared(CloneVideoFrameEx(f.p, 18, false, true)); // reports no alpha: shared
    EXPECT_EQ(shared.p, f.p);
    f->AddRef(); // shared holds one more reference of f

    // This copy has its own pixels and memory type, while flags and alpha come along from the
    // source.
    Frame copy(CloneVideoFrame(f.p, 12));
    ASSERT_NE(copy.p, nullptr);
    EXPECT_NE(copy.p, f.p);
    EXPECT_EQ(copy->GetFlags(), VFF_READONLY | VFF_ALPHA_HIDDEN);
    EXPECT_EQ(f->GetFlags(), VFF_READONLY | VFF_ALPHA_HIDDEN);
    EXPECT_EQ(copy->GetBits()[0], 9);
    EXPECT_EQ(AsStandardVideoFrame(copy.p)->MemoryType(), 12);
    // The alpha must be shown again first, because GetAlphaBits gives null while it is hidden.
    ASSERT_EQ(SetVideoFrameAlphaHidden(copy.p, false), S_OK);
    EXPECT_EQ(copy->GetAlphaBits()[11], 77);

    // With sharing off a new frame is made even though no alpha is wanted. E_FAIL tells that its
    // alpha is absent, not just hidden.
    Frame withoutAlpha(CloneVideoFrameEx(f.p, 18, false, false));
    EXPECT_EQ(SetVideoFrameAlphaHidden(withoutAlpha.p, false), E_FAIL);
    // Gives back the reference added above; f and shared each still release one at the end of the
    // scope.
    f->Release();
}

TEST(VideoFrame, RecordsAreReplacedOnlyForTheSameLayout) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 720, 576));
    // 704 pixels in a buffer of 720 have the same row length and height as the frame's bitmap, so
    // only the record has to change, flags included.
    VideoFrameRequest other = Request(MEDIASUBTYPE_RGB24, 704, 576, 720);
    other.flags = VFF_READONLY;
    other.rect = RECT{8, 0, 712, 576};
    EXPECT_EQ(SetVideoFrameRequest(f.p, &other), S_OK);
    EXPECT_EQ(f->GetFlags(), VFF_READONLY);
    SIZE size;
    f->GetDimensions(&size);
    EXPECT_EQ(size.cx, 704);
    // Two more rows would need 4320 bytes that the bitmap does not have. The refusal keeps the old
    // record, so the height still reads 576.
    VideoFrameRequest taller = Request(MEDIASUBTYPE_RGB24, 720, 578);
    EXPECT_EQ(SetVideoFrameRequest(f.p, &taller), E_INVALIDARG);
    f->GetDimensions(&size);
    EXPECT_EQ(size.cy, 576);
    EXPECT_EQ(f->GetFormat(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->SetRect(nullptr), E_INVALIDARG);
}

TEST(VideoFrame, WrappedBitmapsMustMatchInSize) {
    BITMAPINFOHEADER* image = AllocDIB(8, 6, 24, 17);
    BITMAPINFOHEADER* alpha = AllocDIB(8, -6, 8, 17); // top-down: the absolute height counts
    BITMAPINFOHEADER* small = AllocDIB(7, 6, 8, 17);
    // After a refusal the bitmaps still belong to the caller: image is used again in the next
    // call, and small is freed by hand below.
    EXPECT_EQ(NewVideoFrame(image, small, -1.0, 0, true, 17), nullptr);
    // The true hands both bitmaps to the frame, which frees them with its last reference. The
    // width of 6 is the visible part of the 8 pixels in a row.
    Frame f(NewVideoFrame(image, alpha, 4.0 / 3.0, 6, true, 17));
    ASSERT_NE(f.p, nullptr);
    VideoFrameRequest format;
    f->GetFormat(&format);
    EXPECT_EQ(format.width, 6);
    EXPECT_EQ(format.bufferWidth, 8);
    // The ratio is given as a floating-point 4.0 / 3.0 but is kept in the record as a fraction.
    EXPECT_EQ(format.aspectNumerator, 4u);
    EXPECT_EQ(format.subtype, MEDIASUBTYPE_RGB24);
    FreeDIB(small, 17);
    EXPECT_EQ(NewVideoFrame(nullptr, nullptr, -1.0, 0, true, 17), nullptr);
}

TEST(VideoFrame, FailedAllocationsLeaveNothingBehind) {
    VideoFrameRequest r = Request(MEDIASUBTYPE_RGB24, 64, 64);
    // Taken before the failures, so that whatever they leave allocated shows as a difference.
    framestest::AllocationSnapshot before;
    {
        framestest::FailingCoreAlloc failing;
        EXPECT_EQ(CreateVideoFrameForFormat(&r, VFR_ALPHA, 18, __FILE__, __LINE__), nullptr);
    }
    EXPECT_TRUE(before.Unchanged());
    {
        // The image fits, the alpha (64 x 64 bytes and its header) is refused: a frame without alpha.
        framestest::FailingCoreAlloc alphaOnly(40 + 64 * 64, 40 + 64 * 64);
        // The image needs 40 + 12288 bytes and the alpha 40 + 4096; only the latter size is
        // refused. The frame is declared after the failing allocator, so it is released before the
        // allocator's effect ends.
        Frame f(CreateVideoFrameForFormat(&r, VFR_ALPHA_OPAQUE, 18, __FILE__, __LINE__));
        ASSERT_NE(f.p, nullptr);
        EXPECT_EQ(f->GetAlphaBitmapInfo(), nullptr);
        EXPECT_EQ(f->GetSize(), 40u + 64u * 64u * 3u);
    }
    EXPECT_TRUE(before.Unchanged());
}

TEST(VideoFrame, MemoryTypeChangesMoveTheBytes) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 32, 32));
    // Read once the frame exists, so the first number already contains its bytes and the second
    // does not.
    const int64_t video = GetMemoryTypeBytes(18), cache = GetMemoryTypeBytes(17);
    SetVideoFrameMemoryType(f.p, 17);
    EXPECT_EQ(GetMemoryTypeBytes(18), video - f->GetSize());
    EXPECT_EQ(GetMemoryTypeBytes(17), cache + f->GetSize());
    f->Release();
    // The reference was given back by hand, so the destructor must find nothing left to release.
    f.p = nullptr;
    EXPECT_EQ(GetMemoryTypeBytes(17), cache); // freed under the new type
}

TEST(VideoFrame, AnswersItsInterfacesOnly) {
    Frame f = Make(Request(MEDIASUBTYPE_RGB24, 2, 2));
    // Starts as a non-null value, so that the null after the refused query is known to have been
    // written by it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->QueryInterface(IID_IWOXVideoFrame, nullptr), E_POINTER);
    ASSERT_EQ(f->QueryInterface(IID_IWOXVideoFrame, &out), S_OK);
    EXPECT_EQ(out, f.p);
    // A successful query adds a reference, which has to be given back separately from f's own.
    static_cast<IWOXVideoFrame*>(out)->Release();
    EXPECT_EQ(f->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(AsStandardVideoFrame(f.p), nullptr);
}

// A frame is made again for its own picture only while its caller is the sole holder and the
// frame owns its bitmaps; then it has the record a new frame would have, writeable again.
TEST(VideoFrame, RenewingNeedsTheOnlyReferenceAndGivesANewFramesRecord) {
    BITMAPINFOHEADER* picture = AllocDIB(12, 6, 24, 17);
    BITMAPINFOHEADER* alpha = AllocDIB(12, 6, 8, 17);
    IWOXVideoFrame* frame = NewVideoFrame(picture, alpha, 2.0, 0, true, 17);
    VideoFrameRequest made{};
    frame->GetFormat(&made);
    // Flags and rectangle are changed on purpose, so that renewing has something to reset.
    ASSERT_EQ(frame->SetFlags(VFF_READONLY | VFF_ALPHA_HIDDEN), S_OK);
    RECT moved{1, 1, 5, 5};
    frame->SetRect(&moved);
    frame->AddRef();
    EXPECT_FALSE(RenewVideoFrame(frame, 2.0, 0)); // another holder
    EXPECT_EQ(frame->GetFlags(), DWORD(VFF_READONLY | VFF_ALPHA_HIDDEN));
    frame->Release();
    // With the second reference gone the same call succeeds. The aspect ratio and width equal
    // those of the first creation, which is why the records can be expected to match.
    EXPECT_TRUE(RenewVideoFrame(frame, 2.0, 0));
    VideoFrameRequest renewed{};
    frame->GetFormat(&renewed);
    // memcmp also compares any padding between the fields, so both records start out zeroed.
    EXPECT_EQ(std::memcmp(&renewed, &made, sizeof made), 0);
    // Renewing clears even the read-only flag, which SetFlags refuses to do.
    EXPECT_EQ(frame->GetFlags(), 0u);
    EXPECT_NE(frame->GetAlphaBitmapInfo(), nullptr);
    // The last release also frees picture and alpha, which the frame was given to own.
    frame->Release();

    BITMAPINFOHEADER* kept = AllocDIB(4, 4, 24, 17);
    IWOXVideoFrame* borrowed = NewVideoFrame(kept, nullptr, -1.0, 0, false, 17);
    EXPECT_FALSE(RenewVideoFrame(borrowed, -1.0, 0)); // the bitmaps are someone else's
    borrowed->Release();
    FreeDIB(kept, 17);
    EXPECT_FALSE(RenewVideoFrame(nullptr, -1.0, 0));
}
