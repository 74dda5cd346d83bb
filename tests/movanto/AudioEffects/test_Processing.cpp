/*
 * Runs effects through their play life cycle: GlobalPlayStart takes a scheme, properties 4 and 5
 * set the input and output format, LocalPlayStart readies the processing, then DoEffect works on
 * blocks in place or FillAudioBufferAsynchron pulls input from a producer. The schemes differ in
 * how latency shows: 0x80 puts silence in front, 0x40 withholds output, and under 0x10 input is
 * fetched from the producer. In the fill tests the source delivers a ramp of frame numbers, so a
 * skipped, repeated or stale frame shows in the output.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/LockOrder.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace aetest;

namespace {

// Owner record with no data attached, for the DoEffect calls of the 0x80 and 0x40 tests.
TAEISpecificData g_master{0, nullptr, 0, 0, nullptr};

// Starts global and local play in the scheme with both formats set.
template <typename E> void Start(E* e, uint32_t scheme, int32_t format) {
    TAudioEffectSettings s = Settings(scheme);
    // The order matters: LocalPlayStart needs a successful global start and checks the formats set
    // in between. A failed ASSERT returns from this helper alone, so the calling test carries on.
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    e->SetProperty(4, format);
    e->SetProperty(5, format);
    ASSERT_EQ(e->LocalPlayStart(0), 0);
}

TEST(Processing, GlobalPlayStartChecksTheSchemeAndRaisesThePreferredBlock) {
    // One of the scheme bits 0x10 to 0x80 must be set: 0x30 has two and 0x00 none, so both are
    // refused, while the extra bit in 0x110 does no harm.
    struct Case {
        uint32_t scheme;
        int32_t expect;
    } cases[] = {{0x10, 0}, {0x20, 0}, {0x40, 0}, {0x80, 0}, {0x30, AE_ERR_SCHEME}, {0x00, AE_ERR_SCHEME},
                 {0x110, 0}};
    for (const Case& k : cases) {
        auto* e = new CGainEffect();
        TAudioEffectSettings s = Settings(k.scheme);
        // The minimum of 4096 exceeds the preferred 1024, which is raised to it even when the
        // scheme is refused.
        s.minimumBlock = 4096;
        s.preferredBlock = 1024;
        EXPECT_EQ(e->GlobalPlayStart(&s), k.expect) << k.scheme;
        EXPECT_EQ(s.preferredBlock, 4096);
        EXPECT_EQ((e->GetStateFlags() & EFFECT_GLOBAL_PLAYING) != 0, k.expect == 0);
        e->Release();
    }
    auto* e = new CGainEffect();
    EXPECT_EQ(e->GlobalPlayStart(nullptr), AE_ERR_SCHEME);
    // A refused global start counts as none, so local play may not begin.
    EXPECT_EQ(e->LocalPlayStart(0), AE_ERR_NOT_INITIALISED);
    e->Release();
}

TEST(Processing, LocalPlayStartRefusesFormatPairs) {
    // Format 7 is float and 6 is 16-bit. The codes tell the causes apart: differing formats, an
    // input format of 0, and a format that the effect itself cannot take.
    struct Case {
        uint32_t scheme;
        int32_t in, out, expect;
    } cases[] = {{0x20, 7, 6, AE_ERR_NOT_SUPPORTED},
                 {0x10, 7, 6, AE_ERR_NOT_SUPPORTED},
                 {0x10, 0, 7, AE_ERR_FORMAT},
                 {0x20, 6, 6, AE_ERR_FAILED /* float effect, 16-bit input */},
                 {0x20, 7, 7, 0}};
    for (const Case& k : cases) {
        auto* e = new CGainEffect();
        TAudioEffectSettings s = Settings(k.scheme);
        e->GlobalPlayStart(&s);
        e->SetProperty(4, k.in);
        e->SetProperty(5, k.out);
        EXPECT_EQ(e->LocalPlayStart(0), k.expect) << k.in << "->" << k.out;
        e->Release();
    }
}

TEST(Processing, SynchronousGainInPlace) {
    modeltest::TraceLogCapture log;
    auto* e = new CGainEffect();
    float block[8] = {0.5f, -0.5f, 0.25f, 1, 0, 0, 0, 0};
    EXPECT_EQ(e->DoEffect(block, sizeof block, -1, nullptr, nullptr), AE_ERR_NOT_INITIALISED);
    EXPECT_TRUE(log.Has("error: effect must be initialized by calling GlobalPlayStart BEFORE calculation\n"));
    TAudioEffectSettings s = Settings(0x20);
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    // 20 * log10(2) is about 6.02 dB, a factor of 2, so 0.5 becomes 1.0.
    e->SetParameterValueById(GAIN_DB, 20.0f * std::log10(2.0f), true, false);
    // Without local play DoEffect starts it itself.
    EXPECT_EQ(e->DoEffect(block, sizeof block, -1, nullptr, nullptr), 32);
    EXPECT_FLOAT_EQ(block[0], 1.0f);
    EXPECT_FLOAT_EQ(block[1], -1.0f);
    // Switched off, DoEffect returns 0 instead of 32 and leaves the block alone: the first sample
    // stays 1.0 and is not doubled again.
    e->SetActive(false);
    EXPECT_EQ(e->DoEffect(block, sizeof block, -1, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(block[0], 1.0f);
    // Two bytes are less than one stereo float frame of 8, which is answered like a null block.
    EXPECT_EQ(e->DoEffect(block, 2, -1, nullptr, nullptr), AE_ERR_NULL);
    EXPECT_EQ(e->DoEffect(nullptr, 32, -1, nullptr, nullptr), AE_ERR_NULL);
    TChannelBufferSet set;
    InitChannelBufferSet(&set);
    SetChannel(&set, 0, block, 32);
    e->SetActive(true);
    EXPECT_EQ(e->CheckCalcArguments(nullptr, 32, &set), AE_ERR_NOT_SUPPORTED);
    e->Release();
}

TEST(Processing, OffsetSchemeGivesSilenceForTheLatencyThenTheInput) {
    auto* e = new CLatencyEffect();
    // The 400-byte calls do not divide 1000 evenly: the first two blocks are silent, and in the
    // third the input starts after 200 bytes. This shows that the delay is not rounded to whole
    // blocks.
    e->offsetFrames = 250; // 1000 bytes of stereo 16-bit
    Start(e, 0x80, 6);
    EXPECT_EQ(e->GetLatency(false, false), 1000);
    std::vector<uint8_t> in(1600), out;
    // Neighbouring bytes differ by 7 modulo 256, so a shift by a few bytes cannot go unseen.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7 + 1);
    for (int call = 0; call < 4; ++call) {
        std::vector<uint8_t> block(in.begin() + call * 400, in.begin() + call * 400 + 400);
        EXPECT_EQ(e->DoEffect(block.data(), 400, -1, &g_master, nullptr), 400) << call;
        out.insert(out.end(), block.begin(), block.end());
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[i], 0) << i;
    for (int i = 1000; i < 1600; ++i)
        ASSERT_EQ(out[i], in[i - 1000]) << i;
    e->Release();
}

TEST(Processing, LatencySchemeHoldsBackExactlyTheLatency) {
    auto* e = new CLatencyEffect();
    e->offsetFrames = 200; // 800 bytes
    Start(e, 0x40, 6);
    std::vector<uint8_t> in(2000), out;
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 3 + 5);
    // The first two calls return 0 and keep 400 bytes each, the last three return 400. The output
    // is therefore the first 1200 input bytes, and the last 800 are not handed out.
    int32_t withheld = 0;
    for (int call = 0; call < 5; ++call) {
        std::vector<uint8_t> block(in.begin() + call * 400, in.begin() + call * 400 + 400);
        int32_t r = e->DoEffect(block.data(), 400, -1, &g_master, nullptr);
        if (r == 0)
            withheld += 400;
        else
            out.insert(out.end(), block.begin(), block.begin() + r);
    }
    EXPECT_EQ(withheld, 800);
    EXPECT_EQ(out, std::vector<uint8_t>(in.begin(), in.begin() + 1200));
    e->Release();
}

TEST(Processing, AsynchronousFillHandsOutTheRampAndItsMarkers) {
    auto* e = new CLatencyEffect();
    RampSource src;
    src.markerEvery = 64;
    RampSource* holder = &src;
    // The owner data is made from the address of holder, so the source and holder have to outlive
    // the fills.
    TAEISpecificData owner = RampOwner(&holder);
    TAudioEffectSettings s = Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> out(2 * 100);
    for (int call = 0; call < 3; ++call) {
        // 400 bytes are 100 stereo 16-bit frames. The ramp must run on across calls: call 2 starts
        // at frame 200.
        ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 400, &owner, 0, 0, 6, 6, RampFill), 0);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(out[2 * i], call * 100 + i);
        // Set up anew for each call and released after it, so the markers of one block are not
        // counted in the next.
        TAsynchFillRecord mine;
        InitFillRecord(&mine);
        int32_t expected = call == 0 ? 2 : call == 1 ? 2 : 1; // frames 0, 64 | 128, 192 | 256
        EXPECT_EQ(e->GetMarkers(&mine), expected) << call;
        ReleaseFillRecord(&mine);
    }
    EXPECT_EQ(e->GetPosition(3), 300);
    src.fail = true; // a failing producer gives silence, never stale samples
    EXPECT_EQ(e->FillAudioBufferAsynchron(out.data(), 400, &owner, 300, 0, 6, 6, RampFill), AE_ERR_FAILED);
    EXPECT_EQ(out[0], 0);
    // A request for no bytes gives 1 and no error; 2 bytes are less than a 4-byte frame and give
    // AE_ERR_NULL.
    EXPECT_EQ(e->DoAsynchronEffect(out.data(), 0, &owner, nullptr), 1);
    EXPECT_EQ(e->DoAsynchronEffect(out.data(), 2, &owner, nullptr), AE_ERR_NULL);
    TAEISpecificData bad{6, &holder, sizeof(void*), 0, nullptr};
    EXPECT_EQ(e->SetAsynchFillFunc(&bad, 0, 0, RampFill), AE_ERR_RANGE);
    e->Release();
}

// Local play started again (as after a loop wrap) takes no memory: the effect reuses its fill
// record and owner copy, the markers come from the pool, and it plays as at its first start.
TEST(Processing, ARestartedFillTakesNoMemoryAndPlaysTheSame) {
    auto* e = new CLatencyEffect();
    RampSource src;
    src.markerEvery = 64;
    RampSource* holder = &src;
    TAEISpecificData owner = RampOwner(&holder);
    TAudioEffectSettings s = Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> first(2 * 100), again(2 * 100);
    ASSERT_GE(e->FillAudioBufferAsynchron(first.data(), 400, &owner, 0, 0, 6, 6, RampFill), 0);
    // Restarts twice, so the second round shows that the first one left everything reusable.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(e->LocalPlayStop(), 0);
        EXPECT_EQ(e->GetFillContext(), nullptr);
        // The source has to start at frame 0 again, or the new ramp could not equal the first.
        src.next = 0;
        // Read after the stop, so the comparison covers the restart alone.
        const int64_t before = EffectAllocationCount();
        ASSERT_GE(e->FillAudioBufferAsynchron(again.data(), 400, &owner, 0, 0, 6, 6, RampFill), 0);
        EXPECT_EQ(EffectAllocationCount(), before) << run;
        EXPECT_EQ(again, first) << run;
        ASSERT_NE(e->GetFillContext(), nullptr);
        EXPECT_EQ(e->GetFillContext()->startPosition, 0);
        TAsynchFillRecord mine;
        InitFillRecord(&mine);
        EXPECT_EQ(e->GetMarkers(&mine), 2) << run; // frames 0 and 64
        ReleaseFillRecord(&mine);
    }
    e->Release();
}

TEST(Processing, AnEffectMayConsumeAtAnotherRate) {
    auto* e = new CRateEffect(2.0f);
    RampSource src;
    RampSource* holder = &src;
    TAEISpecificData owner = RampOwner(&holder);
    TAudioEffectSettings s = Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> out(2 * 50);
    // At rate 2 each output frame uses up two input frames: output frame 50, the first of call 1,
    // must show ramp value 100.
    for (int call = 0; call < 3; ++call) {
        ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 200, &owner, 0, 0, 6, 6, RampFill), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(out[2 * i], 2 * (call * 50 + i)) << call << " " << i;
    }
    // The whole input must be used up, with nothing left readable or in preview.
    EXPECT_EQ(e->GetDataBuffer()->Readable() + e->GetDataBuffer()->Preview(), 0);
    e->Release();
}

TEST(Processing, ABlockReadFromTheDataBufferIsRefilledAndCounted) {
    // At rate 1 the effect reads its input through the data buffer; what it read is released and
    // the next block is waiting, counted from the start of the block.
    auto* e = new CRateEffect(1.0f);
    RampSource src;
    RampSource* holder = &src;
    TAEISpecificData owner = RampOwner(&holder);
    TAudioEffectSettings s = Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> out(2 * 50);
    for (int call = 0; call < 3; ++call) {
        ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 200, &owner, 0, 0, 6, 6, RampFill), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(out[2 * i], call * 50 + i) << call << " " << i;
        CAEDataBuffer* b = e->GetDataBuffer();
        // 50 frames of 4 bytes: the block that waits for the next call.
        EXPECT_EQ(b->Readable(), 200) << call;
        EXPECT_EQ(b->Preview(), 0) << call;
        // The first block also fetched its own input into the buffer.
        EXPECT_EQ(b->GetCounter(), call == 0 ? 400 : 200) << call;
    }
    // Three blocks delivered and one waiting make 200 frames.
    EXPECT_EQ(src.next, 4 * 50); // one block ahead, none skipped
    e->Release();
}

TEST(Processing, ACalculationReadingStraightFromTheSourceSkipsNothing) {
    auto* e = new CLatencyEffect();
    RampSource src;
    RampSource* holder = &src;
    TAEISpecificData owner = RampOwner(&holder);
    TAudioEffectSettings s = Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> out(2 * 50);
    for (int call = 0; call < 3; ++call)
        ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 200, &owner, 0, 0, 6, 6, RampFill), 0);
    // The last of three 50-frame blocks starts at 100 and the source stands at 150, so no block
    // was fetched ahead, unlike in the data buffer test.
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(src.next, 150);
    EXPECT_EQ(e->GetPosition(0), e->GetPosition(1));
    CAEDataBuffer* b = e->GetDataBuffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Readable() + b->Preview(), 0); // nothing refilled behind the calculation's back
    e->Release();
}

TEST(Processing, MissingOwnerDataLeavesTheLockFree) {
    modeltest::TraceLogCapture log;
    auto* e = new CLatencyEffect();
    Start(e, 0x80, 6);
    int16_t out[200];
    EXPECT_EQ(e->DoAsynchronEffect(out, sizeof out, nullptr, nullptr), AE_ERR_NOT_INITIALISED);
    EXPECT_TRUE(log.Has("error: owner data missing\n"));
    // The early error return must give up the lock. The thread then tries it from outside: were
    // the lock still held, SetActive would wait for it and join would not return.
    EXPECT_EQ(AudioLockRankHeld(), 0);
    std::thread gui([&] { e->SetActive(false); });
    gui.join();
    EXPECT_FALSE(e->IsActive());
    e->Release();
}

TEST(Processing, LatencyIsDeterminedFromTheUserAnswer) {
    modeltest::TraceLogCapture log;
    auto* e = new CLatencyEffect();
    e->offsetFrames = -1;
    Start(e, 0x20, 6);
    // The answer -4 is a code, not minus one frame in bytes: InvalidateLatency(true) returns the
    // same -4 below with an offset of 10.
    EXPECT_EQ(e->DetermineLatency(false), -4);
    EXPECT_TRUE(log.Has("preview offset <0, check your UserGetPreviewOffsetInSamples function\n"));
    e->offsetFrames = 10;
    EXPECT_EQ(e->DetermineLatency(false), 10);
    // DetermineLatency answers in frames, GetLatency in bytes: 10 stereo 16-bit frames are 40.
    EXPECT_EQ(e->GetLatency(false, false), 40);
    // A negative extra latency is raised to 0.
    e->SetExtraPreviewLatency(-5);
    EXPECT_EQ(e->GetExtraPreviewLatency(), 0);
    EXPECT_EQ(e->InvalidateLatency(false), 10); // locally playing: kept
    EXPECT_EQ(e->InvalidateLatency(true), -4);
    // A global stop ends local play as well and gives up the data buffer, with no LocalPlayStop
    // before it.
    e->GlobalPlayStop();
    EXPECT_EQ(e->GetStateFlags() & (EFFECT_GLOBAL_PLAYING | EFFECT_LOCAL_PLAYING), 0u);
    EXPECT_EQ(e->GetDataBuffer(), nullptr);
    e->Release();
}

} // namespace
