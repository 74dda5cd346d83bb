// The transition plug-in call: the descriptor blocks, the plug-in's order, its answer.
#include "video/ObjectMixModes.h"

#include "core/AppServices.h"
#include "frames/bm_lpbi.h"
#include "video/MixPrimitives.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The caller holds the frame's reference and has to release it, which the fixture does in
// TearDown.
IWOXVideoFrame* Frame(int w, int h) {
    BITMAPINFOHEADER* image = AllocDIB(w, h, 24, 18);
    std::memset(GetDIBBits(image), 0, GetDIBStride(image) * h);
    return NewVideoFrame(image, nullptr, 1.0, w, true, 18);
}

// What the entry function saw.
struct Seen {
    int calls = 0;
    // Starts at -1 because 0 is the command the tests expect, so an untouched field cannot pass
    // for a call.
    int32_t command = -1;
    TransitionImageDescriptor images[3] = {};
    uint8_t order = 0;
    // The one field that goes the other way: a test sets it and Entry returns it.
    uint16_t answer = 0;
} g_seen;

// Copies the three descriptors by value while the call runs, so a test can look at them afterwards
// whatever becomes of the blocks. Being a plain function, it reaches the test only through g_seen.
uint16_t Entry(int32_t command, TransitionParameterBlock** parameters) {
    ++g_seen.calls;
    g_seen.command = command;
    for (int i = 0; i < 3; ++i)
        g_seen.images[i] = **(*parameters)->images[i];
    g_seen.order = (*parameters)->order;
    return g_seen.answer;
}

struct Progress : ITransitionProgress {
    void SetFrames(IWOXVideoFrame* d, IWOXVideoFrame* s) override { dst = d, src = s; }
    IWOXVideoFrame* dst = nullptr;
    IWOXVideoFrame* src = nullptr;
};

class TransitionPlugIn : public ::testing::Test {
protected:
    // The descriptor blocks come first, since without them the plug-in is not called at all.
    // g_seen outlives a test and is cleared here, or call counts would add up across tests.
    void SetUp() override {
        ASSERT_TRUE(AllocTransitionImageDescriptors());
        g_seen = Seen{};
        record.parameters = &block;
        record.entry = Entry;
        record.progress = &progress;
        std::strcpy(record.fileName, "fade.vxx");
    }
    void TearDown() override {
        FreeTransitionImageDescriptors();
        dst->Release();
        src->Release();
    }
    // Both frames are made by the member initialisers, a new pair for each test, before SetUp
    // runs.
    IWOXVideoFrame* dst = Frame(20, 10);
    IWOXVideoFrame* src = Frame(20, 10);
    TransitionParameterBlock block{};
    Progress progress;
    TransitionPlugInRecord record{};
};

} // namespace

TEST_F(TransitionPlugIn, DescribesBothFramesInThePlugInsOrder) {
    for (int32_t order : {1, 2}) {
        record.order = order;
        // The region applies to the source descriptor only; the destination is still described in
        // full, with right = 20.
        EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{2, 3, 12, 8}), 0);
        EXPECT_EQ(g_seen.command, 0);
        // Order 1 puts the destination first, order 2 the source. The third descriptor is the
        // destination in both cases.
        EXPECT_EQ(g_seen.order, order == 1 ? 1 : 2);
        const TransitionImageDescriptor& first = g_seen.images[0];
        const TransitionImageDescriptor& second = g_seen.images[1];
        const TransitionImageDescriptor& d = order == 1 ? first : second;
        const TransitionImageDescriptor& s = order == 1 ? second : first;
        EXPECT_EQ(d.pixels, dst->GetBits());
        EXPECT_EQ(d.right, 20);
        EXPECT_EQ(s.pixels, src->GetBits());
        EXPECT_EQ(s.left, 2);
        EXPECT_EQ(s.bottom, 8);
        // The row length is that of the whole frame, 20 * 3 = 60, not the 30 bytes of the 10 pixel
        // wide region, so the plug-in can step from row to row.
        EXPECT_EQ(s.rowLength, 60);
        EXPECT_EQ(s.bitsPerPixel, 24);
        EXPECT_EQ(g_seen.images[2].pixels, dst->GetBits());
        EXPECT_EQ(g_seen.images[2].bottom, 10);
        // The record started zeroed, so the -1 was written by the call.
        EXPECT_EQ(record.rect.left, -1);
        EXPECT_EQ(progress.src, src);
    }
    // An empty region describes the whole source.
    record.order = 1;
    RunVfxTransitionPlugIn(dst, src, &record, RECT{});
    EXPECT_EQ(g_seen.images[1].right, 20);
    EXPECT_EQ(g_seen.images[1].left, 0);
}

TEST_F(TransitionPlugIn, AnswersCountUnlessThePlugInIsAVfxFile) {
    g_seen.answer = 7;
    EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{}), 7); // no main frame: nothing posted
    const RECT whole{0, 0, 20, 10};
    src->SetRect(&whole);
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 1, nullptr, &record, nullptr),
              E_INVALIDARG); // needs a context
    const VideoMixContext context{nullptr, 0, 0, whole};
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 1, &context, &record, nullptr), E_NOTIMPL);
    // The extension is matched without regard to case. Entry still answers 7, but for such a file
    // the answer is dropped and counts as success.
    std::strcpy(record.fileName, "C:\\fx\\Wipe.Vfx");
    EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{}), 0);
    EXPECT_EQ(VideoMixPrimitive(dst, src, 256, 1, &context, &record, nullptr), S_OK);
    // The two direct runs and the two mixes with a context reach Entry; the mix without a context
    // is turned down before the call.
    EXPECT_EQ(g_seen.calls, 4);
}

TEST_F(TransitionPlugIn, WithoutDescriptorBlocksOrEntryNothingIsCalled) {
    FreeTransitionImageDescriptors();
    EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{}), 0);
    // The blocks are back, so the missing entry and the missing frame are now each the sole reason
    // for not calling.
    ASSERT_TRUE(AllocTransitionImageDescriptors());
    record.entry = nullptr;
    EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{}), 0);
    EXPECT_EQ(RunVfxTransitionPlugIn(nullptr, src, &record, RECT{}), 0);
    // A result of 0 is also what a successful plug-in gives, so only the counter shows that
    // nothing ran.
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(TransitionPlugIn, AFailingAnswerIsPostedToTheMainFrame) {
    // A window of this thread that is never shown. It is needed because PeekMessageA retrieves
    // messages only for windows of the calling thread.
    HWND frame = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // Put back at the end, so that later failures are not posted to a destroyed window.
    const HWND old = GetMainFrameHwnd();
    SetMainFrameHwnd(frame);
    g_seen.answer = 0x1234;
    EXPECT_EQ(RunVfxTransitionPlugIn(dst, src, &record, RECT{}), 0x1234);
    MSG msg{};
    ASSERT_TRUE(
        PeekMessageA(&msg, frame, WM_TRANSITION_PLUGIN_FAILED, WM_TRANSITION_PLUGIN_FAILED, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 0x1234);
    // The first message was taken out with PM_REMOVE, so anything found now could only come from
    // this successful run.
    g_seen.answer = 0;
    RunVfxTransitionPlugIn(dst, src, &record, RECT{});
    EXPECT_FALSE(
        PeekMessageA(&msg, frame, WM_TRANSITION_PLUGIN_FAILED, WM_TRANSITION_PLUGIN_FAILED, PM_REMOVE));
    SetMainFrameHwnd(old);
    DestroyWindow(frame);
}
