// The engine's frame helpers: private copies of shared frames, duplicates into a pool, and the
// keyed-object test.
#include "video/VideoEngineFrames.h"

#include "video/Video1.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "../frames/FramesTestSupport.h"
#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The marker byte goes in before the flags, so a frame that ends up read-only or borrowed already
// holds 42 and a copy can be recognised by its pixels. The caller owns the one reference returned.
IWOXVideoFrame* MakeFrame(DWORD flags) {
    RegisterVideoFrameRequestServices();
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{16, 8}, -1.0, 0);
    IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_ALPHA_OPAQUE, 18, __FILE__, __LINE__);
    f->GetBits()[7] = 42;
    EXPECT_EQ(f->SetFlags(flags), S_OK);
    return f;
}

} // namespace

TEST(EngineFrames, SharedFramesAreCopiedBeforeWriting) {
    IWOXVideoFrame* own = MakeFrame(0);
    IWOXVideoFrame* kept = own;
    // S_FALSE means the frame could be written as it was: the pointer stays the same, so there is
    // still just one reference to release.
    EXPECT_EQ(EnsureVideoFrameWriteable(&own, 18, __FILE__, __LINE__), S_FALSE);
    EXPECT_EQ(own, kept);
    own->Release();

    for (DWORD flags : {VFF_READONLY, VFF_BORROWED, VFF_ALPHA_HIDDEN}) {
        IWOXVideoFrame* shared = MakeFrame(flags);
        shared->AddRef(); // the cache's reference
        // One reference travels into the call through `mine` and is given up when the copy
        // replaces it. The other keeps `shared` alive for the checks below and is matched by its
        // single Release.
        IWOXVideoFrame* mine = shared;
        EXPECT_EQ(EnsureVideoFrameWriteable(&mine, 12, __FILE__, __LINE__), S_OK);
        ASSERT_NE(mine, shared);
        EXPECT_EQ(mine->GetBits()[7], 42);
        EXPECT_EQ(mine->GetFlags() & (VFF_READONLY | VFF_BORROWED), 0u);
        // The hidden mark is carried over while the two sharing marks are dropped: for
        // VFF_READONLY both sides are 0, for VFF_ALPHA_HIDDEN both are that flag.
        EXPECT_EQ(mine->GetFlags() & VFF_ALPHA_HIDDEN, flags & VFF_ALPHA_HIDDEN);
        EXPECT_EQ(shared->GetFlags(), flags);
        mine->Release();
        shared->Release();
    }

    IWOXVideoFrame* shared = MakeFrame(VFF_READONLY);
    IWOXVideoFrame* mine = shared;
    modeltest::TraceLogCapture trace;
    {
        // Allocation fails only inside this block. The pointer must survive the failure unchanged,
        // so the single reference is still the test's to release.
        framestest::FailingCoreAlloc failing;
        EXPECT_EQ(EnsureVideoFrameWriteable(&mine, 12, "caller.cpp", 77), E_FAIL);
    }
    EXPECT_EQ(mine, shared);
    EXPECT_TRUE(trace.Has("caller.cpp(77) EnsureVideoFrameWriteable ERROR - failed to copy read only frame"));
    shared->Release();
}

TEST(EngineFrames, DuplicatesComeFromThePoolWithAlphaAndAspect) {
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(CreateVideoAllocator(&pool, "Duplicates"), S_OK);
    IWOXVideoFrame* source = MakeFrame(VFF_READONLY | VFF_ALPHA_HIDDEN);
    IWOXVideoFrame* copy = DuplicateVideoFrame(source, pool, __FILE__, __LINE__, 16.0 / 9.0);
    ASSERT_NE(copy, nullptr);
    // The pool hands out handles, which differ from the source in any case, so the frames behind
    // them are compared instead.
    EXPECT_NE(AsStandardVideoFrame(copy), AsStandardVideoFrame(source));
    EXPECT_EQ(copy->GetBits()[7], 42);
    EXPECT_DOUBLE_EQ(copy->GetAspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(source->GetFlags(), VFF_READONLY | VFF_ALPHA_HIDDEN);
    // The source's opaque alpha was copied while hidden, and showing it on the copy makes its 255
    // bytes readable.
    ASSERT_EQ(SetVideoFrameAlphaHidden(copy, false), S_OK);
    EXPECT_EQ(copy->GetAlphaBits()[3], 255);
    IWOXVideoFrame* same = DuplicateVideoFrame(source, pool, __FILE__, __LINE__, -1.0);
    EXPECT_DOUBLE_EQ(same->GetAspectRatio(), 2.0); // 16 x 8, not set
    EXPECT_EQ(DuplicateVideoFrame(source, nullptr, __FILE__, __LINE__, -1.0), nullptr);
    same->Release();
    copy->Release();
    source->Release();
    pool->Release();
}

TEST(EngineFrames, KeyedObjectKinds) {
    auto sample = std::make_unique<SampleInfo>();
    auto object = std::make_unique<PlayListEntry>();
    object->ple_Sample = sample.get();
    // `entry` is the second argument and `keyed` the expected answer. With sample flags 0x2000 and
    // picture flags 0x10000000 the answer is true for an entry and false otherwise.
    struct Case {
        uint32_t sampleFlags, pictureFlags, objectFlags;
        bool entry, keyed;
    };
    // The picture mark is read from the picture flag word, never from the object's flag word.
    const Case cases[] = {
        {0x10000, 0, 0, false, true},          {0x2000, 0x10000000, 0, true, true},
        {0x2000, 0x10000000, 0, false, false}, {0x2000, 0, 0, true, false},
        {0x2000, 0, 0x10000000, true, false},  {0x10, 0x10000000, 0, true, false},
    };
    for (const Case& c : cases) {
        sample->si_Flags = c.sampleFlags;
        object->ple_PictureFlags = c.pictureFlags;
        object->ple_Flags = c.objectFlags;
        EXPECT_EQ(IsKeyedObjectKind(object.get(), c.entry), c.keyed)
            << c.sampleFlags << " " << c.pictureFlags << " " << c.objectFlags;
    }
    EXPECT_FALSE(IsKeyedObjectKind(nullptr, true));
}
