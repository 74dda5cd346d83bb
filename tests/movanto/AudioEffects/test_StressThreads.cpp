// A GUI thread edits an effect while an audio thread calculates with it; a watchdog ends the run
// when the two deadlock. Built under ThreadSanitizer it also shows that nothing races.
#include "AudioEffects/AEDataBuffer.h"
#include "ChainTestEffects.h"
#include "TestEffects.h"
#include "core/AppServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace aetest;

namespace {

// Ends the process when the run does not finish in time.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The wait returns the value of m_finished, so false means the time ran out; a
              // spurious wake-up does not end it.
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                  std::fprintf(stderr, "watchdog: the effect stress run hangs\n");
                  // Leaves without running destructors, since joining threads that are deadlocked
                  // would hang as well.
                  std::_Exit(3);
              }
          }) {}
    // The flag is set under the mutex so the waiting thread cannot miss it. The lock must be gone
    // before the join, because that thread needs the mutex to return from its wait.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last so that the mutex, the condition and the flag exist before the thread starts
    // to use them.
    std::thread m_thread;
};

// A plain integer is enough: the last references are released on the test's own thread, after the
// audio thread has been joined.
int32_t g_destroyed = 0;
class CountedGain : public CGainEffect {
public:
    CountedGain() : CGainEffect() { AddByteDataParameter(48, "shared", 64, nullptr, 0, 0); }
    ~CountedGain() override { ++g_destroyed; }
};

TEST(EffectStress, GuiEditsWhileTheAudioThreadCalculates) {
    Watchdog watchdog(120);
    SetGuiThreadId(GetCurrentThreadId());
    g_destroyed = 0;
    auto* synch = new CountedGain();
    auto* asynch = new CountedGain();
    TAudioEffectSettings s = Settings(0x20);
    ASSERT_EQ(synch->GlobalPlayStart(&s), 0);
    synch->SetProperty(4, 7);
    synch->SetProperty(5, 7);
    TAudioEffectSettings a = Settings(0x10);
    ASSERT_EQ(asynch->GlobalPlayStart(&a), 0);

    std::atomic<bool> stop{false};
    // The thread captures the effects and the stop flag by reference, so it must be joined before
    // any of them goes away.
    std::thread audio([&] {
        // The audio side holds its own references while it calculates.
        IAudioEffect* e1 = synch->Clone(0);
        IAudioEffect* e2 = asynch->Clone(0);
        std::vector<float> block(2048);
        RampSource src;
        RampSource* holder = &src;
        TAEISpecificData owner = RampOwner(&holder);
        TAEISpecificData master{0, nullptr, 0, 0, nullptr};
        std::vector<float> asyncOut(2048);
        for (int i = 0; i < 10000; ++i) {
            // Refilled on every pass, so that what an earlier DoEffect left in the block does not
            // build up.
            for (auto& x : block)
                x = 0.25f;
            e1->DoEffect(block.data(), 8192, -1, &master, nullptr);
            e2->FillAudioBufferAsynchron(asyncOut.data(), 4096, &owner, static_cast<uint32_t>(i * 1024), 0, 6,
                                         6, RampFill);
        }
        // The audio thread's fixed number of passes sets the length of the run; the editing loop
        // goes on until it sees this flag.
        stop = true;
        e1->Release();
        e2->Release();
    });
    int32_t round = 0;
    while (!stop) {
        ++round;
        for (CountedGain* e : {synch, asynch}) {
            e->SetParameterValueById(GAIN_DB, static_cast<float>(round % 12), true, true);
            // Every seventh round switches the states: round 7 is active without bypass, 14
            // inactive, 21 active with bypass, and 42 inactive with bypass.
            if (round % 7 == 0) {
                e->SetActive(round % 14 != 0);
                e->SetBypass(round % 21 == 0);
            }
            e->ApplyPreset(round % 3, 0, 0);
            const float curve[2] = {1.0f, static_cast<float>(round)};
            e->SetDataParameter(GAIN_CURVE, curve, sizeof curve, false);
            if (void* block = e->AcquireSharedBlock(true))
                e->ReleaseSharedBlock(block);
            // Takes and drops a reference at once, so the count changes while the audio thread
            // holds its own.
            IAudioEffect* ref = e->Clone(0);
            ref->Release();
        }
    }
    audio.join();
    // The loop may have ended in an inactive round, so the effect is switched on before it is
    // stopped and its final state compared.
    synch->SetActive(true);
    synch->GlobalPlayStop();
    asynch->GlobalPlayStop();
    EXPECT_EQ(synch->GetState(), EFFECT_OPENED) << std::hex << synch->GetStateWord();
    // Zero means this was the last reference, so no Clone on either thread was left without its
    // Release.
    EXPECT_EQ(synch->Release(), 0);
    EXPECT_EQ(asynch->Release(), 0);
    EXPECT_EQ(g_destroyed, 2);
}

// The GUI thread changes a playing chain's membership and order while the audio thread runs it.
TEST(EffectStress, ChainEditsWhileTheAudioThreadProcesses) {
    Watchdog watchdog(120);
    SetGuiThreadId(GetCurrentThreadId());
    const int32_t types[] = {22, 61, 121, 171};
    ASSERT_TRUE(RegisterEffectChainClass());
    for (int32_t t : types)
        ASSERT_TRUE(RegisterAudioEffectClass(t, chaintest::BuildOffset));
    // Taken as a starting value, so that the check at the end does not depend on effects alive
    // before this test.
    const int32_t alive = chaintest::COffsetEffect::alive.load();
    auto* chain = dynamic_cast<CAudioEffChain*>(CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr));
    ASSERT_NE(chain, nullptr);
    chain->AddEffectOfType(22, nullptr, true);
    chain->AddEffectOfType(61, nullptr, true);
    const int32_t config[] = {20, 60, 120, 170};
    chain->SetDefaultConfiguration(config, 4);
    TAudioEffectSettings s = Settings(SCHEME_SYNCH);
    chain->SetProperty(4, FORMAT_STEREOFLOAT);
    chain->SetProperty(5, FORMAT_STEREOFLOAT);
    // The global start comes before the local one, and both precede the audio thread.
    ASSERT_EQ(chain->GlobalPlayStart(&s), 0);
    ASSERT_EQ(chain->LocalPlayStart(0), 0);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        IAudioEffect* c = chain->Clone(0);
        std::vector<float> block(2048);
        for (int i = 0; i < 5000; ++i) {
            for (auto& x : block)
                x = 0.25f;
            c->DoEffect(block.data(), 8192, -1, nullptr, nullptr);
        }
        stop = true;
        c->Release();
    });
    int32_t round = 0;
    while (!stop) {
        ++round;
        // Walks through the types in turn: round 1 adds type 61, round 2 type 121, round 3 type
        // 171, round 4 type 22.
        int32_t t = types[round % 4];
        chain->AddEffectOfType(t, chain->GetEffectAt(round % 3), round % 2 == 0);
        chain->InterchangeTwoEffects(chain->GetEffectAt(0), chain->GetEffectAt(1));
        chain->SetParameterValueById(0, static_cast<float>(round % 5), t, 0);
        if (IAudioEffect* e = chain->FindFirstEff(120, 0))
            e->SetBypass(round % 3 == 0);
        chain->SortToDefaultConfiguration(false, nullptr);
        int32_t n = 0;
        if (uint32_t* words = chain->GetStateBlob(&n)) {
            // The words are copied first, so that the second chain loads from memory this loop
            // owns.
            std::vector<uint32_t> copy(words, words + n);
            IAudioEffect* other = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
            other->LoadEffectSpecFromDWORDBuf(copy.data());
            other->Release();
        }
        // Each round asks for another effect, so a chain of more than six is cut down by the first
        // two entries of config, 20 and 60.
        if (chain->GetEffectCount() > 6)
            chain->RemoveEffectsNotOfTypes(config, 2);
        // The null check covers a chain that the removal above has emptied, where the index would
        // be -1.
        if (IAudioEffect* last = chain->GetEffectAt(chain->GetEffectCount() - 1); last && round % 4 == 0)
            chain->RemoveEffect(last, true);
    }
    audio.join();
    chain->GlobalPlayStop();
    // Effects added in the middle of playing must have been stopped too, not only the first two.
    for (int32_t i = 0; IAudioEffect* e = chain->GetEffectAt(i); ++i)
        EXPECT_FALSE(e->GetStateFlags() & (EFFECT_GLOBAL_PLAYING | EFFECT_LOCAL_PLAYING)) << i;
    EXPECT_EQ(chain->Release(), 0);
    // Back at the starting value, so the chain's members, the removed ones and those of the loaded
    // copies have all been destroyed.
    EXPECT_EQ(chaintest::COffsetEffect::alive.load(), alive);
    // The registration outlives the test, so the factories are replaced by null for whatever runs
    // afterwards.
    for (int32_t t : types)
        RegisterAudioEffectClass(t, nullptr);
}

} // namespace
