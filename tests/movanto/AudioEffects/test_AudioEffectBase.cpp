/*
 * Checks the behaviour effects inherit from their base class, using a gain and a latency effect as
 * plain carriers. The tests cover state and flags, formats and conversion, reference counting,
 * display users, waiting for a calculation and the order of locks. Effects are made with new and
 * end through Release, so a test that sets the calculating state puts the effect back to opened
 * first. Log lines are captured where the text matters, and extra threads are used where the
 * answer depends on the calling thread.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/LockOrder.h"
#include "TestEffects.h"

#include "core/AppServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace aetest;

namespace {

TEST(AudioEffectBase, StartsOpenedAsDefaultWithFormatsFromItsCapabilities) {
    struct Case {
        uint32_t caps;
        // CAP_FLOAT alone decides between 6 and 7; CAP_STEREO changes nothing here.
        int32_t processing;
    } cases[] = {{0, 6}, {CAP_FLOAT, 7}, {CAP_STEREO, 6}, {CAP_FLOAT | CAP_STEREO, 7}};
    for (const Case& k : cases) {
        auto* e = new CLatencyEffect(k.caps);
        int32_t v = 0;
        EXPECT_EQ(e->GetProperty(11, &v), 0);
        EXPECT_EQ(v, k.processing) << k.caps;
        EXPECT_EQ(e->GetState(), EFFECT_OPENED);
        EXPECT_TRUE(e->GetStateFlags() & EFFECT_DEFAULT);
        // The cases include caps 0, so these two capabilities are added by the base and not by the
        // caller.
        EXPECT_TRUE(e->TestCapabilities(CAP_REMEMBER_BYPASS) && e->TestCapabilities(CAP_REMEMBER_ACTIVE));
        EXPECT_EQ(e->GetProperty(1, nullptr), AE_ERR_NULL);
        e->Release();
    }
}

TEST(AudioEffectBase, StateValuesAndChecksLogTheirLines) {
    modeltest::TraceLogCapture log;
    auto* e = new CLatencyEffect();
    // 11 is not kept as a state; it reads back as unknown.
    e->SetState(11);
    EXPECT_EQ(e->GetState(), EFFECT_STATE_UNKNOWN);
    e->SetState(EFFECT_CALC);
    // The second argument sets how loud a mismatch is: 2 leaves no line, while 3 logs an error
    // with both states and the context.
    EXPECT_FALSE(e->CheckState(EFFECT_OPENED, 2, false, "quiet"));
    EXPECT_FALSE(e->CheckState(EFFECT_OPENED, 3, false, "ctx-one"));
    // With true the check is inverted: being in the named state is now the failure.
    EXPECT_FALSE(e->CheckState(EFFECT_CALC, 4, true, nullptr));
    // Only the low byte of the answer is compared. The flag is clear, so the answer is 0, yet
    // nothing is logged.
    EXPECT_EQ(e->CheckStateFlag(EFFECT_GLOBAL_PLAYING, 4, false, "never") & 0xFF, 0u);
    EXPECT_EQ(e->CheckStateFlag(EFFECT_DEFAULT, 5, false, "flag-ctx") & 0xFF, 1u);
    EXPECT_EQ(e->CheckStateFlag(EFFECT_DEFAULT, 5, true, "flag-ctx") & 0xFF, 0u);
    // Release refuses an effect that is still calculating, so the state goes back first.
    e->SetState(EFFECT_OPENED);
    e->Release();
    EXPECT_TRUE(
        log.Has("Audio Effect ERROR:actual state=EFFECT_CALC -- required state=EFFECT_OPENED  ctx-one"));
    EXPECT_TRUE(log.Has("Audio Effect ERROR:wrong state (EFFECT_CALC) \n"));
    EXPECT_TRUE(log.Has("Audio Effect PANIC:state flag EFFECT_DEFAULT set  flag-ctx"));
    EXPECT_EQ(log.Text().find("quiet"), std::string::npos);
    EXPECT_EQ(log.Text().find("never"), std::string::npos);
}

TEST(AudioEffectBase, PlayModeSwitchesAndTheirRememberedStates) {
    auto* e = new CLatencyEffect(CAP_NO_BYPASS | CAP_NO_SWITCH_OFF);
    // Both switches are asked for, but the capabilities forbid them, so no mode bit is set.
    EXPECT_EQ(e->SetPlayMode(0x3, false), 0u);
    e->Release();

    auto* g = new CGainEffect();
    // The third argument remembers the earlier setting, which the restore call then answers.
    g->SetActive(false, 0, true);
    EXPECT_FALSE(g->IsActive());
    EXPECT_TRUE(g->GetStateFlags() & EFFECT_MODIFIED);
    EXPECT_TRUE(g->RestoreActive()); // it was on when remembered
    EXPECT_FALSE(g->TestPlayModeBits(PLAYMODE_ACTIVE_PENDING));
    g->SetBypass(true, 0, true);
    EXPECT_TRUE(g->IsBypassed());
    EXPECT_FALSE(g->RestoreBypass());
    g->Release();
}

TEST(AudioEffectBase, PropertiesKeepFormatsInsideFourToSeven) {
    auto* e = new CLatencyEffect(CAP_FLOAT | CAP_STEREO);
    int32_t v = -1;
    EXPECT_EQ(e->SetProperty(4, 8), AE_ERR_FORMAT);
    // The refused 8 must leave the old value, 0, in place.
    e->GetProperty(4, &v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(e->SetProperty(4, 4), 0);
    // Setting property 4 does not touch the processing format, still 7 from the capabilities.
    e->GetProperty(11, &v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(e->SetProperty(5, 3), AE_ERR_FORMAT);
    EXPECT_EQ(e->SetProperty(2, 1), -1);
    EXPECT_EQ(e->GetProperty(12, &v), 0);
    EXPECT_EQ(v, 0);
    // Property 12 reads back as a switch: 4096 goes in, 1 comes out.
    e->SetProperty(12, 4096);
    e->GetProperty(12, &v);
    EXPECT_EQ(v, 1);
    e->Release();
}

TEST(AudioEffectBase, ConvertLengthAndSamplesWiden) {
    auto* e = new CLatencyEffect();
    struct L {
        // Lengths scale by bytes per frame, 2 for format 4 and 8 for format 7: 100 * 8 / 2 = 400
        // and 100 * 2 / 8 = 25. An unknown format gives 0.
        int32_t bytes, target, source, expect;
    } lengths[] = {{100, 7, 4, 400}, {100, 4, 7, 25}, {0, 7, 4, 0}, {100, 6, 6, 100}, {100, 8, 4, 0}};
    for (const L& k : lengths)
        EXPECT_EQ(e->ConvertLength(k.bytes, k.target, k.source), k.expect);
    // mono 16-bit to stereo float in place
    float buffer[8] = {};
    auto* s = reinterpret_cast<int16_t*>(buffer);
    s[0] = 16384, s[1] = -32768, s[2] = 0, s[3] = 8192;
    // The size is that of the result: 4 frames of 8 bytes. Output frame 0 covers all four source
    // samples, so each must be read before it is overwritten. 16384 / 32768 gives 0.5 in both
    // channels.
    EXPECT_EQ(e->ConvertSamples(buffer, sizeof buffer, 4, 7), 0);
    const float expect[8] = {0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f, 0.25f, 0.25f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(buffer[i], expect[i]);
    // Only widening is supported; narrowing is refused even though both formats are valid.
    EXPECT_EQ(e->ConvertSamples(buffer, 8, 7, 4), AE_ERR_NOT_SUPPORTED);
    EXPECT_EQ(e->ConvertSamples(buffer, 8, 4, 9), AE_ERR_FORMAT);
    e->Release();
}

TEST(AudioEffectBase, ReferencesAreCountedAtomicallyAndTheLastReleaseDeletes) {
    auto* e = new CGainEffect();
    EXPECT_EQ(e->Clone(0), e);
    EXPECT_EQ(e->Clone(0), e);
    EXPECT_EQ(e->Release(), 2);
    EXPECT_EQ(e->GetReferenceCount(), 2);
    // Back to three references, so the two threads leave one and neither of them sees 0.
    e->Clone(0);
    // Two threads releasing at the same count: exactly one of them closes the effect.
    std::atomic<int32_t> zeros{0};
    std::thread t1([&] { zeros += e->Release() == 0; });
    std::thread t2([&] { zeros += e->Release() == 0; });
    t1.join();
    t2.join();
    EXPECT_EQ(zeros.load(), 0);
    EXPECT_EQ(e->GetReferenceCount(), 1);
    EXPECT_EQ(e->Release(), 0);
}

TEST(AudioEffectBase, AnEffectInCalculationIsNotClosed) {
    auto* e = new CGainEffect();
    e->SetState(EFFECT_CALC);
    // The refused release must not use up the reference, or the later one could not close the
    // effect.
    EXPECT_EQ(e->Release(), -1);
    EXPECT_EQ(e->GetReferenceCount(), 1);
    EXPECT_FALSE(e->GetStateFlags() & EFFECT_CLOSING);
    e->SetState(EFFECT_OPENED);
    EXPECT_EQ(e->Release(), 0);
}

TEST(AudioEffectBase, AnEffectWithDisplayUsersGoesWithItsLastUser) {
    modeltest::TraceLogCapture log;
    auto* e = new CGainEffect();
    EXPECT_EQ(e->ReleaseGraphicInterface(), -2);
    EXPECT_TRUE(log.Has("CAFXInterface::ReleaseInterface error: unknown interface instance\n"));
    void* part = nullptr;
    EXPECT_EQ(e->QueryGraphicInterface(0x4, &part), 0);
    // Each successful query adds a display user, so two releases are needed to balance them.
    EXPECT_EQ(e->QueryGraphicInterface(0x1, &part), 0);
    EXPECT_EQ(part, static_cast<CAFXInterface*>(e));
    EXPECT_EQ(e->ReleaseGraphicInterface(), 0);
    EXPECT_TRUE(IsRegisteredInterface(e));
    EXPECT_NE(e->Release(), 0); // kept: a display is still attached
    EXPECT_TRUE(e->IsReleasePending());
    // Read before the last display leaves, since e must not be used after that call.
    int32_t before = InterfaceRegistry().Count();
    EXPECT_EQ(e->ReleaseGraphicInterface(), 0); // deletes it (leak checkers see the rest)
    EXPECT_EQ(InterfaceRegistry().Count(), before - 1);
}

TEST(AudioEffectBase, GraphicContextsKeepOneRecordPerKey) {
    auto* e = new CGainEffect();
    EXPECT_EQ(e->RegisterGraphicContext(7, 0x3, 64), 0);
    EXPECT_EQ(e->FindContext(7)->flags, 0x1u);
    // Registering key 7 again updates its record: the counts stay at 1 and the size reported later
    // is 32.
    EXPECT_EQ(e->RegisterGraphicContext(7, 0, 32), 0);
    EXPECT_EQ(e->contexts.Count(), 1);
    EXPECT_EQ(e->queue.Count(), 1);
    EXPECT_EQ(e->RegisterGraphicContext(8, 0, 0), 0);
    int32_t size = 0;
    EXPECT_EQ(e->GetGraphicContextBuffer(7, 0, &size), nullptr); // no user yet
    EXPECT_EQ(e->MarkQueueEntryReady(0), 0);
    EXPECT_FALSE(e->IsGraphicContextReady(7));
    void* part;
    e->QueryGraphicInterface(0x4, &part);
    EXPECT_NE(e->GetGraphicContextBuffer(7, 0, &size), nullptr);
    EXPECT_EQ(size, 32);
    // After this call 7 is ready, while 8, registered with size 0, is not.
    EXPECT_EQ(e->SignalGraphicContexts(-1), 0);
    EXPECT_TRUE(e->IsGraphicContextReady(7));
    EXPECT_FALSE(e->IsGraphicContextReady(8));
    e->ReleaseGraphicInterface();
    e->Release();
}

TEST(AudioEffectBase, HostAnswersThreadKindsAndFormats) {
    IAudioHost* h = GetProgramAudioHost();
    SetGuiThreadId(GetCurrentThreadId());
    // -1 asks about the calling thread, so the same question gets another answer inside the thread
    // below.
    EXPECT_TRUE(h->IsThreadKindGui(-1));
    EXPECT_FALSE(h->IsThreadKindWorker(-1));
    EXPECT_FALSE(h->IsThreadKindOther(-1));
    bool worker = false;
    std::thread([&] { worker = h->IsThreadKindWorker(-1); }).join();
    EXPECT_TRUE(worker);
    EXPECT_TRUE(h->IsThreadKindOther(2));
    EXPECT_TRUE(h->IsSampleFormatAvailable(7));
    EXPECT_FALSE(h->IsSampleFormatAvailable(6));
    EXPECT_EQ(h->GetBlockSize(), 65536);
    auto* e = new CGainEffect();
    EXPECT_EQ(e->WaitWhileCalculating(), 1000); // on the GUI thread: no wait
    e->Release();
}

// A worker waiting for a calculation wakes when the state changes, not at the end of its second.
TEST(AudioEffectBase, AWorkerWaitsForTheCalculationToEnd) {
    SetGuiThreadId(GetCurrentThreadId());
    auto* e = new CGainEffect();
    int32_t idle = -1, waited = -1;
    std::thread([&] { idle = e->WaitWhileCalculating(); }).join();
    // The answer is what remains of a 1000 ms wait, so nearly all of it is left here.
    EXPECT_GE(idle, 990) << "not calculating: no wait";
    e->SetState(EFFECT_CALC);
    std::thread worker([&] { waited = e->WaitWhileCalculating(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Had the flag ended the wait at about 100 ms, some 900 would remain and the 860 limit would
    // fail. The state change at about 150 ms leaves about 850.
    e->SetStateFlags(EFFECT_STATE_FLAG_8000000); // a flag alone ends no wait
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e->SetState(EFFECT_OPENED);
    worker.join();
    EXPECT_GT(waited, 500) << "woken by the change";
    EXPECT_LE(waited, 860) << "not before it";
    e->SetState(EFFECT_CALC);
    std::thread([&] { waited = e->WaitWhileCalculating(); }).join();
    EXPECT_EQ(waited, 0) << "a calculation that does not end: the second runs out";
    e->SetState(EFFECT_OPENED);
    e->Release();
}

TEST(AudioEffectBase, LockOrderFaultsAreCounted) {
    int32_t before = AudioLockOrderFaults();
    auto* e = new CGainEffect();
    // The allowed order is engine, effect, then parameter list, released in reverse; no fault is
    // added and the held rank returns to 0.
    EnterAudioEngineLock("test", 1);
    e->Lock(0);
    e->LockDataParameters();
    e->UnlockDataParameters();
    e->Unlock(0);
    LeaveAudioEngineLock();
    EXPECT_EQ(AudioLockOrderFaults(), before);
    EXPECT_EQ(AudioLockRankHeld(), 0);
#if defined(NDEBUG) && !defined(__SANITIZE_THREAD__)
    // (ThreadSanitizer reports the same inversion on its own.)
    e->LockDataParameters();
    e->Lock(0); // effect after list: a fault
    e->Unlock(0);
    e->UnlockDataParameters();
    EXPECT_EQ(AudioLockOrderFaults(), before + 1);
#endif
    e->Release();
}

} // namespace
