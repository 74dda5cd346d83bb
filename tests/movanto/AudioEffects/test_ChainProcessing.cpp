// The chain at play: its brackets, processing in place and fill-driven, switches, parameter
// forwarding and the state blob.
#include "ChainTestEffects.h"

#include "../model/TraceLogCapture.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/LockOrder.h"
#include "TestSupport.h"

#include <win32/realtime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

using namespace chaintest;

namespace {

// Starts a chain for play in the float stereo format.
void StartChain(IAudioEffect* c, uint32_t scheme) {
    // The formats go in through properties 4 and 5 before the two start calls, global first and
    // then local. Each call must answer 0.
    TAudioEffectSettings s = PlaySettings(scheme);
    c->SetProperty(4, FORMAT_STEREOFLOAT);
    c->SetProperty(5, FORMAT_STEREOFLOAT);
    // A failed ASSERT returns from this helper alone, so the calling test runs on and its later
    // expectations fail as well. Read the first failure, not the last.
    ASSERT_EQ(c->GlobalPlayStart(&s), 0);
    ASSERT_EQ(c->LocalPlayStart(0), 0);
}

// Index 0 is a position in the effect's parameter list, not an id. For type 22 both are 0, but for
// type 81 index 0 is the parameter with id 7, as the blob tests show.
void SetOffset(IAudioEffect* e, float v) {
    e->SetParameterValueByIndex(0, v, true, true);
}

} // namespace

// Effects add their offset to each sample in place. The offsets are distinct powers of two, so the
// sum tells exactly which effects ran: 1.5 can come only from 1 + 0.5, which leaves out the
// bypassed 2, the inactive 4 and the 8 of type 148.
TEST_F(ChainTest, InPlaceProcessingRunsOnlyTheActiveEffectsOutsideTheTempoGroup) {
    CAudioEffChain* c = Chain({22, 61, 121, 148, 171});
    const float offsets[] = {1, 2, 4, 8, 0.5f};
    for (int32_t i = 0; i < 5; ++i)
        SetOffset(c->GetEffectAt(i), offsets[i]);
    c->GetEffectAt(1)->SetBypass(true, 0, false);
    c->GetEffectAt(2)->SetActive(false, 0, false);
    StartChain(c, SCHEME_SYNCH);
    // Being bypassed or inactive does not keep an effect out of the play bracket. All five are
    // started, so a switch flipped during play finds a started effect.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(c->GetEffectAt(i)->GetStateFlags() & EFFECT_LOCAL_PLAYING) << i;
    float buffer[16] = {};
    EXPECT_EQ(c->DoEffect(buffer, sizeof buffer, -1, nullptr, nullptr), 0);
    for (float v : buffer)
        EXPECT_FLOAT_EQ(v, 1.5f); // the reverb and the enhancer
    // The sum alone would not show whether type 148 was calculated and its result dropped. The
    // counter proves that it was not run at all.
    EXPECT_EQ(AsOffset(c->GetEffectAt(3))->calcs, 0);
    // A global stop without a local stop before it must close both brackets in every sub-effect.
    c->GlobalPlayStop();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE(c->GetEffectAt(i)->GetStateFlags() & (EFFECT_LOCAL_PLAYING | EFFECT_GLOBAL_PLAYING));
    c->Release();
}

TEST_F(ChainTest, AFailedStartStopsWhatWasStartedAndAStopAnsweringOneKeepsTheChainPlaying) {
    CAudioEffChain* c = Chain({22, 61, 121});
    // The failure sits in the middle on purpose: the first effect has been started by then and
    // must be stopped again, while the third must not be left playing either.
    AsOffset(c->GetEffectAt(1))->failGlobalStart = true;
    TAudioEffectSettings s = PlaySettings(SCHEME_SYNCH);
    EXPECT_EQ(c->GlobalPlayStart(&s), -9);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(c->GetEffectAt(i)->GetStateFlags() & EFFECT_GLOBAL_PLAYING) << i;
    EXPECT_FALSE(c->GetStateFlags() & EFFECT_GLOBAL_PLAYING);

    // A failed start must leave the chain reusable, so the same object is started again here
    // without being rebuilt.
    AsOffset(c->GetEffectAt(1))->failGlobalStart = false;
    StartChain(c, SCHEME_SYNCH);
    // One sub-effect answering 1 is enough to make the chain answer 1 and keep its local flag. The
    // stop has to be called again until it answers 0.
    AsOffset(c->GetEffectAt(2))->stopAnswer = 1;
    EXPECT_EQ(c->LocalPlayStop(), 1);
    EXPECT_TRUE(c->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    AsOffset(c->GetEffectAt(2))->stopAnswer = 0;
    EXPECT_EQ(c->LocalPlayStop(), 0);
    EXPECT_FALSE(c->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    // An effect added while the chain plays is started to the chain's state (a local stop forgets
    // the formats).
    c->SetProperty(4, FORMAT_STEREOFLOAT);
    c->SetProperty(5, FORMAT_STEREOFLOAT);
    // A local start suffices here because the earlier local stop left the global bracket open.
    ASSERT_EQ(c->LocalPlayStart(0), 0);
    IAudioEffect* late = CreateAudioEffect(171, nullptr, 0, nullptr);
    // From here on the test releases the chain and not the added effect.
    ASSERT_EQ(c->AddEffect(late), 0);
    EXPECT_TRUE(late->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    EXPECT_TRUE(late->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    // The playing flags alone would not show that the formats arrived, so the input format is read
    // back from the effect itself.
    int32_t in = 0;
    late->GetProperty(4, &in);
    EXPECT_EQ(in, FORMAT_STEREOFLOAT);
    c->Release();
}

namespace {
// The chain's own source: float stereo samples of value 1.
int32_t OnesFill(TAsynchFillRecord* record) {
    // The request is counted in bytes, so the number of floats is byteCount / 4: a request of 128
    // bytes writes 32 samples.
    auto* f = static_cast<float*>(record->destination);
    for (int32_t i = 0, n = record->byteCount / 4; i < n; ++i)
        f[i] = 1.0f;
    return 1;
}

// Starts a chain for play driven by its fill, pulling OnesFill.
void StartPulled(IAudioEffect* c) {
    TAudioEffectSettings s = PlaySettings(SCHEME_ASYNCH);
    // The source record and its token are static because the chain goes on pulling from them after
    // this helper has returned. All chains started here share them.
    static int32_t token = 0;
    static TAEISpecificData source{4, &token, sizeof token, 0, nullptr};
    ASSERT_EQ(c->GlobalPlayStart(&s), 0);
    // The null destination with a length of 0 sets up the pull without asking for audio. The
    // formats travel in this call, so properties 4 and 5 are not set beforehand as they are in
    // StartChain.
    ASSERT_GE(c->FillAudioBufferAsynchron(nullptr, 0, &source, 0, 0, FORMAT_STEREOFLOAT, FORMAT_STEREOFLOAT,
                                          OnesFill),
              0);
}
} // namespace

// The source delivers 1 and each running effect adds its offset, so the first block is 1 + 1 + 4 =
// 6. The bypassed 2 is missing, yet its effect still has to hand the samples through.
TEST_F(ChainTest, FillDrivenChainPullsItsInputThroughEverySubEffect) {
    CAudioEffChain* c = Chain({22, 61, 171});
    SetOffset(c->GetEffectAt(0), 1);
    SetOffset(c->GetEffectAt(1), 2);
    SetOffset(c->GetEffectAt(2), 4);
    c->GetEffectAt(1)->SetBypass(true, 0, false);
    StartPulled(c);
    float buffer[32] = {};
    EXPECT_GE(c->DoAsynchronEffect(buffer, sizeof buffer, nullptr, nullptr), 0);
    for (float v : buffer)
        EXPECT_FLOAT_EQ(v, 6.0f); // the bypassed distortion passes its input on
    // Each effect, the bypassed one too, has moved on by the whole block: 32 floats are 128 bytes.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(c->GetEffectAt(i)->GetPosition(1), static_cast<int64_t>(sizeof buffer)) << i;
    // Effects added or exchanged while the chain plays join the pull at once.
    IAudioEffect* added = CreateAudioEffect(121, nullptr, 0, nullptr);
    SetOffset(added, 0.5f);
    ASSERT_EQ(c->AddEffect(added), 0);
    IAudioEffect* exchanged = CreateAudioEffect(148, nullptr, 0, nullptr);
    // Type 148 is heard in a pulled chain, although in-place processing leaves it out.
    SetOffset(exchanged, 3.0f);
    // The replaced effect's pointer is not kept: the call takes it straight from the chain, and
    // the test uses nothing but the new effect afterwards.
    ASSERT_EQ(c->ReplaceEffect(c->GetEffectAt(0), exchanged, true), exchanged);
    for (IAudioEffect* e : {added, exchanged})
        EXPECT_TRUE(e->GetStateFlags() & EFFECT_HAS_ASYNCH_FILL_FUNC);
    // The pull overwrites the buffer instead of adding to it, so the 6 from the first block does
    // not show. The new sum is 1 from the source, 3 from the exchanged effect, 4 and the added
    // 0.5, which makes 8.5.
    EXPECT_GE(c->DoAsynchronEffect(buffer, sizeof buffer, nullptr, nullptr), 0);
    for (float v : buffer)
        EXPECT_FLOAT_EQ(v, 8.5f);
    c->GlobalPlayStop();
    c->Release();
}

// The same buffer goes through three in-place blocks and keeps its sum: 0 while the chain is held,
// then 0 + 2 = 2 while the first effect is held, then 2 + 1 + 2 = 5 with nothing held. The order
// of the three blocks therefore matters.
TEST_F(ChainTest, ABlockNeverWaitsForAChainOrEffectHeldElsewhere) {
    CAudioEffChain* c = Chain({22, 121});
    SetOffset(c->GetEffectAt(0), 1);
    SetOffset(c->GetEffectAt(1), 2);
    StartChain(c, SCHEME_SYNCH);
    auto block = [&](float* buffer, int32_t bytes) {
        // Each block runs inside RunRealTime, as the playing thread would call it, and hands back
        // DoEffect's own answer.
        return win32::RunRealTime("effect processing",
                                  [&] { return c->DoEffect(buffer, bytes, -1, nullptr, nullptr); });
    };
    float buffer[8] = {};
    {
        // The chain being changed elsewhere: the block passes unchanged.
        ForeignHolder holder(c);
        EXPECT_EQ(block(buffer, sizeof buffer), 0);
        for (float v : buffer)
            EXPECT_FLOAT_EQ(v, 0.0f);
    }
    {
        // One effect held elsewhere: the block passes it by, the others process it.
        ForeignHolder holder(c->GetEffectAt(0));
        EXPECT_EQ(block(buffer, sizeof buffer), 0);
        for (float v : buffer)
            EXPECT_FLOAT_EQ(v, 2.0f);
    }
    EXPECT_EQ(block(buffer, sizeof buffer), 0);
    for (float v : buffer)
        EXPECT_FLOAT_EQ(v, 5.0f);

    // A fill-driven chain held elsewhere answers a silent block and reads nothing of its source.
    CAudioEffChain* pull = Chain({22});
    SetOffset(pull->GetEffectAt(0), 1);
    StartPulled(pull);
    // Prefilled with 7 so that silence has to be written. A block that returned without touching
    // the buffer would fail here.
    float pulled[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    {
        ForeignHolder holder(pull->GetEffectAt(0));
        EXPECT_EQ(win32::RunRealTime("effect processing",
                                     [&] { return pull->DoAsynchronEffect(pulled, sizeof pulled, nullptr, nullptr); }),
                  0);
        for (float v : pulled)
            EXPECT_FLOAT_EQ(v, 0.0f);
        // The position is still 0, so the refused block has consumed no input and the next one
        // starts where this one would have.
        EXPECT_EQ(pull->GetEffectAt(0)->GetPosition(1), 0);
    }
    // With the effect free again the pull gives the source's 1 plus the offset 1.
    EXPECT_GE(pull->DoAsynchronEffect(pulled, sizeof pulled, nullptr, nullptr), 0);
    for (float v : pulled)
        EXPECT_FLOAT_EQ(v, 2.0f);
    pull->GlobalPlayStop();
    pull->Release();
    c->GlobalPlayStop();
    c->Release();
}

// A bypassed chain runs its block with its effects bypassed for the block, those of a chain among
// them too, without waiting for a lock; after the block every effect has its own bypass back (the
// inner effect the user bypassed stays bypassed, the others are not). Effects started for the run
// go on processing as they do through any bypass. While that inner chain is held elsewhere, the
// bypassed chain's block is silent and reads nothing of its source.
TEST_F(ChainTest, ABypassedChainBypassesItsEffectsForTheBlockWithoutWaiting) {
    // The inner chain has one effect with its bypass set by the user and one without, so restoring
    // either by a fixed value instead of its own earlier state would show.
    CAudioEffChain* inner = Chain({22, 61});
    SetOffset(inner->GetEffectAt(0), 2);
    SetOffset(inner->GetEffectAt(1), 4);
    inner->GetEffectAt(1)->SetBypass(true, 0, false);
    CAudioEffChain* c = Chain({22});
    SetOffset(c->GetEffectAt(0), 1);
    ASSERT_EQ(c->AddEffect(inner), 0);
    // The inner chain is added before the start, so its effects are started along with the outer
    // chain.
    StartPulled(c);
    float buffer[8] = {};
    auto block = [&] {
        // The buffer is refilled before each block because the same result, 4, is expected several
        // times. Without this a block that wrote nothing would pass on the samples of the one
        // before.
        std::fill(std::begin(buffer), std::end(buffer), 7.0f);
        return win32::RunRealTime("effect processing",
                                  [&] { return c->DoAsynchronEffect(buffer, sizeof buffer, nullptr, nullptr); });
    };
    // Exact comparison is fine here: the expected values are small whole numbers, which a float
    // holds exactly.
    auto heard = [&](float v) {
        return std::all_of(std::begin(buffer), std::end(buffer), [v](float x) { return x == v; });
    };
    // Each effect is asked for its own switch, in the order outer effect, first inner, second
    // inner. The expected state is therefore false, false, true.
    auto bypassed = [&] {
        return std::vector<bool>{c->GetEffectAt(0)->IsBypassed(false), inner->GetEffectAt(0)->IsBypassed(false),
                                 inner->GetEffectAt(1)->IsBypassed(false)};
    };
    const std::vector<bool> own{false, false, true};
    ASSERT_GE(c->DoAsynchronEffect(buffer, sizeof buffer, nullptr, nullptr), 0);
    EXPECT_TRUE(heard(4.0f)); // 1 + 1 + 2: the bypassed 4 is not heard
    // The second argument picks the target: 1 switches the chain's own bypass, 0 would switch
    // those of its sub-effects and overwrite the state checked below.
    c->SetBypass(true, 1, false); // the chain itself
    EXPECT_GE(block(), 0);
    EXPECT_TRUE(heard(4.0f));
    EXPECT_EQ(bypassed(), own);
    // The play mode flag that marks the bypass for one block must be gone as well, or the next
    // block would still see it.
    for (IAudioEffect* e : {c->GetEffectAt(0), inner->GetEffectAt(0), inner->GetEffectAt(1)})
        EXPECT_EQ(e->GetPlayMode() & PLAYMODE_BLOCK_BYPASS, 0u);
    IAudioEffect* first = c->GetEffectAt(0);
    // The first effect stands before the held inner chain. Its unchanged position proves that the
    // block is given up before anything is pulled, not halfway through the chain.
    const int64_t read = first->GetPosition(1);
    {
        ForeignHolder holder(inner);
        EXPECT_EQ(block(), 0);
        EXPECT_TRUE(heard(0.0f));
        EXPECT_EQ(first->GetPosition(1), read);
    }
    EXPECT_EQ(bypassed(), own);
    c->SetBypass(false, 1, false);
    // Switching the chain's bypass off gives the same sum and the same switches, so the refused
    // block has left nothing behind.
    EXPECT_GE(block(), 0);
    EXPECT_TRUE(heard(4.0f));
    EXPECT_EQ(bypassed(), own);
    c->GlobalPlayStop();
    c->Release();
}

// Offline (an object's render, the mixdown) a block waits for a chain or an effect held elsewhere
// and then gets the whole processing: nothing is skipped in the output.
TEST_F(ChainTest, AnOfflineBlockWaitsForAChainOrEffectHeldElsewhere) {
    // Holds for the rest of the test, so the reference block and the three blocks compared with it
    // are all processed under the same offline rule.
    OfflineProcessingScope offline;
    CAudioEffChain* c = Chain({22, 121});
    SetOffset(c->GetEffectAt(0), 1);
    SetOffset(c->GetEffectAt(1), 2);
    StartChain(c, SCHEME_SYNCH);
    // Taken while nothing is held: 0 + 1 + 2 = 3 in each sample.
    float reference[8] = {};
    ASSERT_GE(c->DoEffect(reference, sizeof reference, -1, nullptr, nullptr), 0);
    // The cast gives all list entries one type; without it the element type could not be deduced
    // from a chain pointer and two effect pointers.
    for (IAudioEffect* held : {static_cast<IAudioEffect*>(c), c->GetEffectAt(0), c->GetEffectAt(1)}) {
        std::atomic<bool> taken{false};
        // The lock is taken on another thread and kept for 30 ms, long enough for the block to run
        // into it. A block that skipped the held object would return a smaller sum than the
        // reference.
        std::thread holder([&] {
            held->Lock(0);
            taken = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            held->Unlock(0);
        });
        // Waits until the lock is really held. Otherwise the block could finish before the thread
        // got the lock, and the test would pass without any waiting.
        while (!taken)
            std::this_thread::yield();
        // A fresh zeroed buffer for each round, since DoEffect adds in place and a reused one
        // would hold the previous sum.
        float buffer[8] = {};
        // An EXPECT and not an ASSERT: returning before the join would destroy a running
        // std::thread, which ends the whole program.
        EXPECT_GE(c->DoEffect(buffer, sizeof buffer, -1, nullptr, nullptr), 0);
        holder.join();
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(buffer[i], reference[i]) << i;
    }
    EXPECT_FLOAT_EQ(reference[0], 3.0f);
    c->GlobalPlayStop();
    c->Release();
}

// The argument of IsActive and IsBypassed chooses who answers: true asks the sub-effects, false
// the chain's own switch. An empty chain is active itself but has no sub-effect to answer, so it
// does not count as switched on.
TEST_F(ChainTest, SwitchesAnswerForTheSubEffects) {
    CAudioEffChain* empty = Chain();
    EXPECT_FALSE(empty->IsActive(true));
    EXPECT_TRUE(empty->IsActive(false));
    EXPECT_FALSE(empty->IsBypassed(true));
    EXPECT_FALSE(empty->IsSwitchedOn());
    empty->Release();

    CAudioEffChain* c = Chain({22, 61});
    EXPECT_TRUE(c->IsActive(true));
    // Just the low byte of the answer is compared. The last argument makes the chain remember the
    // earlier switches, which RestoreActive needs below.
    EXPECT_EQ(c->SetActive(false, 0, true) & 0xFF, 1u); // the sub-effects, remembered
    EXPECT_FALSE(c->IsActive(true));
    EXPECT_TRUE(c->IsActive(false));
    EXPECT_TRUE(c->RestoreActive());
    // With target 0 the sub-effects are bypassed and the chain's own bypass stays off, so the two
    // questions get different answers.
    EXPECT_EQ(c->SetBypass(true, 0, false) & 0xFF, 1u);
    EXPECT_TRUE(c->IsBypassed(true));
    EXPECT_FALSE(c->IsBypassed(false));
    c->SetBypass(false, 0, false);
    c->SetBypass(true, 1, false); // the chain itself
    EXPECT_TRUE(c->IsBypassed(false));
    // The chain's own switch outweighs its sub-effects: turned off, it is neither switched on nor
    // in need of processing.
    c->SetActive(false, 1, false);
    EXPECT_FALSE(c->IsSwitchedOn());
    EXPECT_FALSE(c->IsProcessingNeeded());
    c->Release();
}

// Occurrences are counted from 0 and through nested chains. The outer type 22 is occurrence 0 and
// the one inside the inner chain is occurrence 1, so the value 3 must land in the inner effect and
// leave the outer one at 0.
TEST_F(ChainTest, ParametersReachTheNthEffectOfAType) {
    CAudioEffChain* inner = Chain({22});
    CAudioEffChain* c = Chain({22, 61});
    c->AddEffect(inner);
    c->SetParameterValueById(0, 3.0f, 22, 1);
    EXPECT_FLOAT_EQ(inner->GetEffectAt(0)->GetParameterValueById(0), 3.0f);
    EXPECT_FLOAT_EQ(c->GetEffectAt(0)->GetParameterValueById(0), 0.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValueById(0, 22, 1), 3.0f);
    // Nothing has set this parameter, so 50 is the value the effect starts with.
    EXPECT_FLOAT_EQ(c->GetParameterValueByIndex(1, 61, 0), 50.0f);
    EXPECT_EQ(c->GetParameterCount(61, 0), 2);
    EXPECT_STREQ(c->GetParameterNameByIndex(1, 22, 0), "Level");
    float lo = 0, hi = 0, def = 0;
    EXPECT_GT(c->GetParameterRangeById(1, &lo, &hi, &def, 61, 0), 0);
    EXPECT_FLOAT_EQ(hi, 100.0f);
    // Fewer effects than the occurrence: nothing answers, nothing is set.
    EXPECT_EQ(c->GetParameterCount(22, 2), 0);
    // A missing occurrence reads as 0, which looks the same as a real value of 0. The parameter
    // count is what tells the two apart.
    EXPECT_FLOAT_EQ(c->GetParameterValueById(0, 22, 2), 0.0f);
    c->SetParameterValueById(0, 5.0f, 22, 2);
    EXPECT_EQ(c->GetParameterCount(0, 0), 0); // the chain's own parameters
    c->Release();
}

TEST(ChainSettings, SubEffectsOfDelayedChainsRunFillDriven) {
    // Each case gives the incoming scheme, the answer and the scheme derived for the sub-effects.
    // 0x2E loses its low four bits and becomes 0x20; 0x40 or 0x80 alone becomes 0x10, while 0x80
    // together with 0x1000 is kept. Two of the mode bits at once, such as 0x50, are refused.
    struct Case {
        uint32_t scheme;
        int32_t result;
        uint32_t derived;
    } cases[] = {
        {0x20 | 0xE, 0, 0x20},
        {0x10, 0, 0x10},
        {0x40, 0, 0x10},
        {0x80, 0, 0x10},
        {0x80 | 0x1000, 0, 0x80 | 0x1000},
        {0x40 | 0x10, AE_ERR_SCHEME, 0x50},
        {0x80 | 0x20, AE_ERR_SCHEME, 0xA0},
    };
    for (const Case& k : cases) {
        TAudioEffectSettings in = PlaySettings(k.scheme), out;
        EXPECT_EQ(DeriveSubEffectSettings(nullptr, &out, &in), k.result) << std::hex << k.scheme;
        // Checked for the refused cases too: the output is filled in even when the answer is
        // AE_ERR_SCHEME, with the conflicting scheme unchanged.
        EXPECT_EQ(out.playScheme, k.derived) << std::hex << k.scheme;
        EXPECT_EQ(out.sampleRate, 44100);
    }
    TAudioEffectSettings in = PlaySettings(0x10);
    EXPECT_EQ(DeriveSubEffectSettings(nullptr, nullptr, &in), AE_ERR_RANGE);
}

TEST(ChainMarkers, LengthTagsFollowTheResamplingFactor) {
    // The number is divided by the factor: 480 / 2 = 240 and 480 / 0.5 = 960. With 5 / 2 = 2.5 the
    // result rounds to 3, and the rewritten name drops the text before the tag and the extra
    // underscores. An unknown letter, a missing number or a 0 leaves the name as it was.
    struct Case {
        const char* name;
        double factor;
        const char* expected;
        bool rewritten;
    } cases[] = {
        {"LEN_F_480", 2.0, "LEN_F_240", true}, {"beat LEN__O___5", 2.0, "LEN_O_3", true},
        {"LEN_F_480", 0.5, "LEN_F_960", true}, {"LEN_X_480", 2.0, "LEN_X_480", false},
        {"LEN_F_", 2.0, "LEN_F_", false},      {"LEN_F_0", 2.0, "LEN_F_0", false},
        {"Beat", 2.0, "Beat", false},          {"LEN_F_99999999999999999999", 1e-9, nullptr, true},
    };
    for (const Case& k : cases) {
        // The array is zeroed and at most 30 of its 31 bytes are copied, because strncpy writes no
        // terminator when the source fills the given length.
        char name[31] = {};
        std::strncpy(name, k.name, 30);
        EXPECT_EQ(RescaleMarkerName(name, sizeof name, k.factor), k.rewritten) << k.name;
        // The overflowing case has no expected text. It must be rewritten and stay within the
        // length limit below, whatever digits come out.
        if (k.expected)
            EXPECT_STREQ(name, k.expected);
        EXPECT_LE(std::strlen(name), 29u);
    }
}

// ---- state blob -----------------------------------------------------------------------------------

TEST_F(ChainTest, StateBlobCountsRecordsAndTheirWords) {
    CAudioEffChain* c = Chain({22, 81});
    AsOffset(c->GetEffectAt(1))->user = {1, 2, 3};
    c->SetPlayMode(0x1, false);
    int32_t n = 0;
    uint32_t* words = c->GetStateBlob(&n);
    ASSERT_NE(words, nullptr);
    // 9 words for two parameters, 11 with three bytes of user data, one position word each.
    EXPECT_EQ(n, 5 + 2 + 9 + 11);
    // In order: total words, type, play mode, number of records, and the size of the records
    // without their position words. 9 + 11 = 20, and with two position words and the five header
    // words that makes 27.
    const uint32_t header[] = {27, EFFECT_TYPE_CHAIN, 0x1, 2, 20};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(words[i], header[i]) << i;
    // The first position word follows the header at 5 and its record fills words 6 to 14, which
    // puts the second position word at 15 and the second record at 16. Each record begins with its
    // own length and then its type.
    EXPECT_EQ(words[5], 0u);
    EXPECT_EQ(words[6], 9u);
    EXPECT_EQ(words[7], 22u);
    EXPECT_EQ(words[15], 1u);
    EXPECT_EQ(words[16], 11u);
    EXPECT_EQ(words[17], 81u);
    // The word count is the way to learn the blob's length from this call, so without a place for
    // it no blob is given.
    EXPECT_EQ(c->GetStateBlob(nullptr), nullptr);
    c->Release();
}

TEST_F(ChainTest, StateBlobReadsBackWhatItWrote) {
    CAudioEffChain* inner = Chain({61});
    CAudioEffChain* c = Chain({22, 81});
    c->AddEffect(inner);
    SetOffset(c->GetEffectAt(0), 2.5f);
    // Index 0 of type 81 is id 7, so this is the value looked up by that id after the load.
    SetOffset(c->GetEffectAt(1), -10.0f);
    c->GetEffectAt(1)->SetParameterValueById(3, 100.0f, false, true);
    // Five bytes do not fill whole words, so the exact byte length has to survive and not just the
    // word count.
    AsOffset(c->GetEffectAt(1))->user = {9, 8, 7, 6, 5};
    c->GetEffectAt(0)->SetBypass(true, 0, false);
    SetOffset(inner->GetEffectAt(0), 7.0f);
    int32_t n = 0;
    std::vector<uint32_t> blob;
    {
        uint32_t* words = c->GetStateBlob(&n);
        // Copied at once, so the comparison at the end does not depend on memory the chain handed
        // out.
        blob.assign(words, words + n);
    }
    CAudioEffChain* back = Chain();
    ASSERT_EQ(back->LoadEffectSpecFromDWORDBuf(blob.data()), 0);
    ASSERT_EQ(Types(back), (std::vector<int32_t>{22, 81, 1}));
    // Parameters are stored as fractions of their range, so a value inside the range may come back
    // slightly rounded. The -10 and 100 below are range ends, stored as 0 and 1, and are compared
    // more strictly.
    EXPECT_NEAR(back->GetEffectAt(0)->GetParameterValueById(0), 2.5f, 1e-5);
    EXPECT_TRUE(back->GetEffectAt(0)->IsBypassed(false));
    EXPECT_FLOAT_EQ(back->GetEffectAt(1)->GetParameterValueById(7), -10.0f);
    EXPECT_FLOAT_EQ(back->GetEffectAt(1)->GetParameterValueById(3), 100.0f);
    EXPECT_EQ(AsOffset(back->GetEffectAt(1))->user, (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    IAudioEffect* innerBack = back->GetEffectAt(2);
    ASSERT_EQ(innerBack->GetEffectCount(), 1);
    EXPECT_NEAR(innerBack->GetEffectAt(0)->GetParameterValueById(0), 7.0f, 1e-5);
    // The reread chain writes the same words again.
    int32_t n2 = 0;
    uint32_t* again = back->GetStateBlob(&n2);
    // This has to stop the test on a mismatch: the comparison below reads as many words from the
    // new blob as the old one has.
    ASSERT_EQ(n2, n);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), again));
    back->Release();
    c->Release();
}

// A reader written from the blob's table, not from this code, walks what a nested chain writes.
TEST_F(ChainTest, StateBlobIsReadByAnOutsideWalker) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    CAudioEffChain* inner = Chain({81});
    CAudioEffChain* c = Chain({22});
    c->AddEffect(inner);
    c->GetEffectAt(0)->SetParameterValueById(0, 5.0f, false, true);
    c->GetEffectAt(0)->SetParameterValueById(1, 25.0f, false, true);
    c->GetEffectAt(0)->SetBypass(true, 0, false);
    inner->GetEffectAt(0)->SetParameterValueById(7, -10.0f, false, true);
    inner->GetEffectAt(0)->SetParameterValueById(3, 100.0f, false, true);
    AsOffset(inner->GetEffectAt(0))->user = {0xde, 0xad, 0xbe, 0xef, 0x01};
    int32_t n = 0;
    const uint32_t* words = c->GetStateBlob(&n);
    ASSERT_NE(words, nullptr);
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("chain.blob");
    {
        // The inner scope closes the file, and so flushes it, before the script opens it.
        std::ofstream f(path, std::ios::binary);
        for (int32_t i = 0; i < n; ++i) {
            // The bytes are taken out by shifting, lowest first, so the file is little-endian
            // whatever the byte order of the machine.
            const uint8_t le[4] = {static_cast<uint8_t>(words[i]), static_cast<uint8_t>(words[i] >> 8),
                                   static_cast<uint8_t>(words[i] >> 16),
                                   static_cast<uint8_t>(words[i] >> 24)};
            f.write(reinterpret_cast<const char*>(le), 4);
        }
    }
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/AudioEffects/data/state_blob.py";
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + path, &output), 0) << output;
    // Values appear as fractions of the range: 5 gives 0.75 and 25 gives 0.25, while -10 and 100
    // are the ends 0 and 1. The outer count of 2 covers direct children only, and the user data
    // ends after its five bytes with no padding shown.
    EXPECT_EQ(output, "chain type=1 mode=0 records=2\n"
                      "  effect type=22 mode=1 0:0.750000 1:0.250000\n"
                      "  chain type=1 mode=0 records=1\n"
                      "    effect type=81 mode=0 7:0.000000 3:1.000000 user=deadbeef01\n");
    c->Release();
}

TEST_F(ChainTest, DamagedStateBlobsAreRefusedWithoutOverReading) {
    CAudioEffChain* c = Chain({22, 61});
    int32_t n = 0;
    uint32_t* words = c->GetStateBlob(&n);
    // The first record fills words 6 to 14 and the second words 16 to 24, each behind its position
    // word. Header word 4 holds 9 + 9 = 18.
    const std::vector<uint32_t> good(words, words + n); // 5 + 1 + 9 + 1 + 9 = 25
    ASSERT_EQ(n, 25);
    // Each case overwrites one word and states how many effects are left in the target. A failed
    // load keeps the records read before the damage: with a total of 24 the second record would
    // end at 25, so the first one stays.
    struct Case {
        const char* what;
        int32_t word;
        uint32_t value;
        size_t effects;
        bool traced;
        int32_t result = AE_ERR_FAILED;
    } cases[] = {
        {"total of four words", 0, 4, 0, false},
        {"another type", 1, 22, 0, false},
        {"second record past the total", 0, 24, 1, true},
        {"first record longer than the total", 6, 40, 0, true},
        {"first record of an unknown type", 7, 4711, 0, true},
        // Word 4 counts the records without their position words; the position words read so far
        // move the end, so a limit one word behind the first record still ends the records there.
        {"records end before the second one", 4, 9, 1, true},
        {"records end just behind the second position", 4, 10, 2, false, 0},
        {"three records promised", 3, 3, 2, true},
    };
    for (const Case& k : cases) {
        // Starts again from the intact blob, so a case differs from it in exactly one word.
        std::vector<uint32_t> bad = good;
        bad[k.word] = k.value;
        // A new target each time, because a refused load may leave effects behind that would spoil
        // the next count.
        CAudioEffChain* target = Chain();
        modeltest::TraceLogCapture log;
        EXPECT_EQ(target->LoadEffectSpecFromDWORDBuf(bad.data()), k.result) << k.what;
        EXPECT_EQ(target->GetEffectCount(), static_cast<int32_t>(k.effects)) << k.what;
        // A closing line written after the load: once it is there, everything before it is too.
        TraceLog("load done\n");
        ASSERT_TRUE(log.Has("load done\n"));
        const std::string text = log.Text();
        EXPECT_EQ(text.find("CAudioEffChain - LoadEffectSpecFromDWORDBuf: parameter buffer corrupt\n") !=
                      std::string::npos,
                  k.traced)
            << k.what;
        // A blob that is not this chain's says so.
        EXPECT_EQ(text.find("are no state of Audio Effect Chain\n") != std::string::npos,
                  k.word <= 1 && k.result < 0 && !k.traced)
            << k.what;
        target->Release();
    }
    CAudioEffChain* target = Chain();
    EXPECT_EQ(target->LoadEffectSpecFromDWORDBuf(nullptr), AE_ERR_NULL);
    // Exactly what was written is read: word 4 ends the records where the writer ended them.
    EXPECT_EQ(target->LoadEffectSpecFromDWORDBuf(good.data()), 0);
    EXPECT_EQ(target->GetEffectCount(), 2);
    target->Release();
    c->Release();
}

// A compound has a fixed set of parts, so its records set the existing ones instead of adding new
// ones. That is why the count must still be 3 after the load.
TEST_F(ChainTest, CompoundLoadsRecordsIntoItsOwnParts) {
    CTestCompound* source = MakeCompound();
    source->GetEffectAt(1)->SetParameterValueById(0, 0.25f, false, true);
    int32_t n = 0;
    uint32_t* words = source->GetStateBlob(&n);
    std::vector<uint32_t> blob(words, words + n);
    CTestCompound* target = MakeCompound();
    EXPECT_EQ(target->LoadEffectSpecFromDWORDBuf(blob.data()), 0);
    EXPECT_EQ(target->GetEffectCount(), 3);
    EXPECT_NEAR(target->GetEffectAt(1)->GetParameterValueById(0), 0.25f, 1e-6);
    // This compound has a single part of type 200, so a record for another part finds no
    // counterpart and the load fails.
    CTestCompound* other = new CTestCompound(203);
    other->AddEffect(new CTestPart(other, 200));
    EXPECT_EQ(other->LoadEffectSpecFromDWORDBuf(blob.data()), AE_ERR_FAILED); // no dehisser to load into
    other->Release();
    target->Release();
    source->Release();
}

// ---- effect sets of older project files -----------------------------------------------------------

TEST_F(ChainTest, EffectSetRebuildsTheChainSlotBySlot) {
    TEffectSet set{4, new TEffectSetEntry[4]};
    // The arrays are made with new[] because FreeEffectSet takes the set apart at the end of the
    // test.
    auto pairs = [](std::initializer_list<TEffectSetPair> p) {
        auto* a = new TEffectSetPair[p.size()];
        std::copy(p.begin(), p.end(), a);
        return a;
    };
    // 81 is the stored id of the stereo enhancer (171); its first pair has no id (position 0), the
    // second names id 1.
    set.entries[0] = {0, 81, 0x1, 2, pairs({{0, 3221225472u}, {0x10000001u, 1073741824u}})};
    set.entries[1] = {7, 81, 0, 0, nullptr};                            // position not below the count
    set.entries[2] = {2, 999, 0, 0, nullptr};                           // no such effect
    set.entries[3] = {3, 18, 0, 1, pairs({{0x10000003u, 429496730u}})}; // 18: the echo (41)
    CAudioEffChain* c = Chain({22});
    modeltest::TraceLogCapture log;
    // Bad entries do not stop the rebuild. The call answers 1 and logs an error, and the usable
    // entries are still placed.
    EXPECT_EQ(c->FXSet(&set), 1);
    EXPECT_TRUE(log.Has("error in FXSet\n"));
    // The chain's earlier type 22 is gone, and there is one effect for each of the four slots.
    // Slot 1 has no valid entry and slot 2 an unknown id, so both hold a placeholder of type 3,
    // which keeps the echo at position 3.
    ASSERT_EQ(Types(c), (std::vector<int32_t>{171, 3, 3, 41}));
    EXPECT_FLOAT_EQ(c->GetEffectAt(0)->GetParameterValueById(0), 5.0f);
    EXPECT_FLOAT_EQ(c->GetEffectAt(0)->GetParameterValueById(1), 25.0f);
    EXPECT_TRUE(c->GetEffectAt(0)->IsBypassed(false));
    EXPECT_FALSE(c->GetEffectAt(1)->IsActive(false)); // the placeholders are switched off
    auto* echo = AsOffset(c->GetEffectAt(3));
    ASSERT_NE(echo, nullptr);
    ASSERT_EQ(echo->commands.size(), 1u);
    EXPECT_EQ(echo->commands[0], std::make_pair(1, 10));
    // 429496730 / 2^32 is just about 0.1, which gives 10 in this parameter; the rounding of the
    // stored number is why a tolerance is needed.
    EXPECT_NEAR(echo->GetParameterValueById(3), 10.0f, 1e-4);
    FreeEffectSet(&set);
    // The set is left empty, with a count of 0 and a null pointer, and not pointing at freed
    // entries.
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.entries, nullptr);
    EXPECT_EQ(c->FXSet(nullptr), AE_ERR_NULL);
    c->Release();
}

TEST(LegacyEffects, StoredIdsMapToEffectTypes) {
    // Most pairs sit at the ends of runs with a constant shift, where a wrong boundary would show:
    // 42 to 79 and 58 to 95 are both shifted by 37, while 59 to 99 already is not. Ids outside the
    // table, 84 and -1, give 0.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},    {1, 1},    {3, 3},    {4, 10},   {5, 20},   {15, 30},  {16, 39},  {32, 55},  {33, 59},
        {41, 67},  {42, 79},  {58, 95},  {59, 99},  {60, 101}, {61, 120}, {68, 127}, {69, 139}, {70, 190},
        {71, 191}, {72, 140}, {79, 147}, {80, 169}, {81, 171}, {82, 172}, {83, 192}, {84, 0},   {-1, 0},
    };
    for (auto [stored, type] : cases)
        EXPECT_EQ(LegacyEffectType(stored), type) << stored;
}

namespace {
// An inverse resampler that hands out three markers with every block it fills.
class CMarkingResampler : public COffsetEffect {
public:
    CMarkingResampler() : COffsetEffect(EFFECT_TYPE_INVERSE_RESAMPLER, nullptr) {}
    // Answers with silence and ignores its source, so the test depends on the markers alone and
    // not on any resampled audio.
    int32_t DoAsynchronEffect(void* destination, int32_t bytes, TAEISpecificData*,
                              TChannelBufferSet*) override {
        std::memset(destination, 0, bytes);
        return 0;
    }
    int32_t GetMarkers(TAsynchFillRecord* record) override {
        // One marker is changed and added three times, so the list has to hold copies. The type
        // stays 0x20 for all three, and the first two go out with an empty name because the name
        // is set just before the last.
        TAEMarker m{};
        m.type = 0x20;
        m.position = 480;
        m.fill.value = 101;
        AddFillMarker(record, m);
        // Negative and odd on purpose: divided by the factor 2, -3 gives -1.5 and the value -1
        // gives -0.5, which have to become -2 and -1.
        m.position = -3;
        m.fill.value = -1;
        AddFillMarker(record, m);
        m.position = 960;
        m.fill.value = -2;
        std::strcpy(m.fill.name, "beat LEN_F_480");
        AddFillMarker(record, m);
        return 3;
    }
};

std::vector<TAEMarker> Markers(TAsynchFillRecord* r) {
    std::vector<TAEMarker> v;
    // The cast from node to item holds as long as the list node is the first thing in the item.
    // The markers are copied out, so the result outlives the next clearing of the list.
    for (TListNode* n = ListFirst(&r->items); n; n = ListNext(n))
        v.push_back(reinterpret_cast<TFillMarkerItem*>(n)->marker);
    return v;
}
} // namespace

TEST_F(ChainTest, MarkersOfACalculatedRequestFollowTheResamplingFactor) {
    CAudioEffChain* c = Chain();
    auto* resampler = new CMarkingResampler;
    resampler->SetParameterValueById(0, 2.0f, false, true); // the resampling factor
    IAudioEffect* requester = CreateAudioEffect(22, nullptr, 0, nullptr);
    c->AddEffect(resampler);
    // The resampler has to stand before the requester, since a sub-effect's request is answered by
    // what comes before it in the chain.
    c->AddEffect(requester);
    int32_t token = 0;
    TAEISpecificData source{4, &token, sizeof token, 0, nullptr};
    // This source answers 1 and writes nothing, which is enough because the resampler does not
    // read its input.
    ASSERT_EQ(c->SetAsynchFillFunc(&source, 0, 0, [](TAsynchFillRecord*) { return 1; }), 0);
    // The owner record carries the chain and the asking effect, in that order. It points into this
    // local array, which therefore has to outlive the request.
    IAudioEffect* pair[2] = {c, requester};
    TAEISpecificData owner{5, pair, sizeof pair, 0, nullptr};
    TAsynchFillRecord request;
    InitFillRecord(&request);
    request.ownerRecord = &owner;
    float block[32];
    request.destination = block;
    request.byteCount = sizeof block;
    TAEMarker stale{};
    AddFillMarker(&request, stale); // the request's old markers go

    request.flags = 0x4;
    EXPECT_EQ(c->HandleSubEffectRequest(&request), 0);
    std::vector<TAEMarker> got = Markers(&request);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].position, 240);
    EXPECT_EQ(got[0].fill.value, 51); // halves away from zero
    EXPECT_EQ(got[1].position, -2);
    EXPECT_EQ(got[1].fill.value, -1);
    EXPECT_EQ(got[2].position, 480);
    EXPECT_STREQ(got[2].fill.name, "LEN_F_240");
    // After the request the chain's own fill context must be back at rest: flag cleared, no effect
    // marked as calculating and no markers left to leak into the next request.
    EXPECT_FALSE(c->GetFillContext()->flags & 0x4);
    EXPECT_EQ(c->GetCalculatingEffect(), nullptr);
    EXPECT_EQ(c->GetFillContext()->itemCount, 0);

    // Without the calculation flag nothing is handed on.
    request.flags = 0;
    // The request still carries the three markers from the first call. They must be cleared even
    // though no new ones are handed on.
    EXPECT_EQ(c->HandleSubEffectRequest(&request), 0);
    EXPECT_TRUE(Markers(&request).empty());
    ReleaseFillRecord(&request);
    c->Release();
}

TEST_F(ChainTest, ChannelBuffersAreMadeOnceAndGrownOnDemand) {
    CAudioEffChain* c = Chain();
    TChannelBufferSet* set = c->GetChannelBuffers(0, 0);
    ASSERT_NE(set, nullptr);
    // A later call with more channels and a greater length changes the set in place, so pointers
    // to the set stay valid.
    EXPECT_EQ(c->GetChannelBuffers(2, 64), set);
    void* first = GetChannel(set, 0, 64);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetChannel(set, 1, 64), nullptr);
    // There are two channels, 0 and 1. Any length asked of index 2, even 1, gives null.
    EXPECT_EQ(GetChannel(set, 2, 1), nullptr);
    c->GetChannelBuffers(2, 32); // long enough already
    // A shorter request must not reallocate, or channel pointers already handed out would dangle.
    EXPECT_EQ(GetChannel(set, 0, 32), first);
    c->GetChannelBuffers(1, 4096);
    // After growing, only the presence of a buffer is checked. The pointer taken earlier is not
    // used again, because growing may move the data.
    EXPECT_NE(GetChannel(set, 0, 4096), nullptr);
    c->Release();
}

TEST_F(ChainTest, DeeplyNestedBlobsAreRefusedBeforeTheStackRunsOut) {
    // Chains inside chains, each a header and one position word around the next: far deeper than
    // any chain is built.
    const int32_t levels = 5000;
    // Each level takes six words, five of header and one position word, and the innermost empty
    // chain takes five: 6 * 5000 + 5 = 30005.
    std::vector<uint32_t> words(6 * levels + 5);
    for (int32_t level = 0; level < levels; ++level) {
        uint32_t* at = words.data() + 6 * level;
        // A level's total runs to the end of the blob. The last level starts at word 29994 and has
        // 30005 - 29994 = 11 words, its own six and the innermost five; without the six that
        // leaves 5 as the size of its records.
        uint32_t total = static_cast<uint32_t>(words.size() - 6 * level);
        const uint32_t header[6] = {total, EFFECT_TYPE_CHAIN, 0, 1, total - 6, 0};
        std::copy(header, header + 6, at);
    }
    const uint32_t innermost[5] = {5, EFFECT_TYPE_CHAIN, 0, 0, 0};
    std::copy(innermost, innermost + 5, words.end() - 5);
    CAudioEffChain* c = Chain();
    // The load has to come back with an error instead of recursing 5000 levels deep, and must
    // leave no half-built nest in the chain.
    EXPECT_EQ(c->LoadEffectSpecFromDWORDBuf(words.data()), AE_ERR_FAILED);
    EXPECT_EQ(c->GetEffectCount(), 0);
    // A few levels read back as they were written.
    std::vector<uint32_t> shallow(words.end() - (6 * 3 + 5), words.end());
    // The tail of the blob is a complete blob itself, as each total counts to the end: three
    // levels and the innermost chain make 23 words. Loading it into the same object also shows
    // that the refused load left the chain usable.
    EXPECT_EQ(c->LoadEffectSpecFromDWORDBuf(shallow.data()), 0);
    ASSERT_EQ(c->GetEffectCount(), 1);
    // Three steps down from the loaded chain lies the innermost one, which is empty.
    EXPECT_EQ(c->GetEffectAt(0)->GetEffectAt(0)->GetEffectAt(0)->GetEffectCount(), 0);
    c->Release();
}
