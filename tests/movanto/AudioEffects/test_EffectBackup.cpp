// Duplicates, settings copies, the state blob of a plain effect and the backups.
#include "ChainTestEffects.h"

#include "../model/TraceLogCapture.h"

using namespace chaintest;

namespace {

// The result carries the creator's single reference, so a test either releases it or hands it to a
// chain.
COffsetEffect* Make(int32_t type) {
    return AsOffset(CreateAudioEffect(type, nullptr, 0, nullptr));
}

// GetStateBlob reports its length in 32-bit words, not bytes. The words are copied into a vector,
// so tests compare plain values and can patch a copy; a null blob becomes an empty vector.
std::vector<uint32_t> Blob(IAudioEffect* e) {
    int32_t n = 0;
    uint32_t* w = e->GetStateBlob(&n);
    return w ? std::vector<uint32_t>(w, w + n) : std::vector<uint32_t>{};
}

// The second value of the float data parameter 20.
float Curve1(IAudioEffect* e) {
    // Fetching and releasing the data parameter are paired here, so the value has to be read out
    // before the release. With fewer than two floats (8 bytes) stored the result is -1, a value
    // none of the curves in these tests has in second place.
    int32_t bytes = 0, id = 0;
    const auto* v = static_cast<const float*>(e->GetNextDataParameter(20, &bytes, 0, &id, nullptr, 0));
    float second = (v && bytes >= 8) ? v[1] : -1.0f;
    e->ReleaseDataParameter(20);
    return second;
}

} // namespace

// Flags 0 and 0x20 both give back the same object with one more reference. The release inside the
// loop brings the count from 2 to 1 again, so the second round starts like the first.
TEST_F(ChainTest, CloneWithoutDuplicatingAddsAReference) {
    COffsetEffect* e = Make(22);
    for (uint32_t flags : {0u, 0x20u}) {
        EXPECT_EQ(e->Clone(flags), e);
        EXPECT_EQ(e->GetReferenceCount(), 2);
        e->Release();
    }
    e->SetCalcState();
    // Flag 4 asks for a real duplicate, which is refused with null while the effect is in its
    // calculation state. No reference is added then, so the single release below is enough.
    EXPECT_EQ(e->Clone(4), nullptr); // busy in a calculation
    e->SetOpenedState();
    e->Release();
}

// Sets one thing of each sort on a type 81 effect (parameters, a data block, bypass, user value,
// input format) and reads them back from the duplicate, which starts with a reference count of its
// own.
TEST_F(ChainTest, DuplicateCarriesParametersDataStateAndFormats) {
    COffsetEffect* e = Make(81);
    e->SetParameterValueById(7, -3.0f, false, true);
    e->SetParameterValueById(3, 75.0f, false, true);
    const float curve[2] = {5.0f, 6.0f};
    e->SetDataParameter(20, curve, sizeof curve, true);
    e->SetBypass(true, 0, false);
    e->SetUserValue(42);
    e->SetProperty(4, FORMAT_STEREOFLOAT);
    // Cleared after the edits above, so the check on the duplicate would notice a modified flag
    // that the copying itself had raised.
    e->ClearStateFlags(EFFECT_MODIFIED);
    IAudioEffect* d = e->Clone(4);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d, e);
    EXPECT_EQ(d->GetReferenceCount(), 1);
    EXPECT_EQ(d->GetTypeId(), 81);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(7), -3.0f);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(3), 75.0f);
    EXPECT_FLOAT_EQ(Curve1(d), 6.0f);
    EXPECT_TRUE(d->IsBypassed(false));
    EXPECT_EQ(d->GetUserValue(), 42);
    int32_t in = 0;
    d->GetProperty(4, &in);
    EXPECT_EQ(in, FORMAT_STEREOFLOAT);
    EXPECT_FALSE(d->TakeModified(false));
    EXPECT_EQ(d->GetCapabilities(), e->GetCapabilities());
    d->Release();
    e->Release();
}

// The duplication has to be deep: the sub-chain is duplicated too, and so is the effect inside it.
// Comparing pointers at both levels tells copies from shared references.
TEST_F(ChainTest, ChainDuplicateHoldsDuplicatesOfEveryEffect) {
    CAudioEffChain* inner = Chain({61});
    CAudioEffChain* c = Chain({22, 22});
    // The chain takes over the reference to the sub-chain, which is why inner is not released
    // separately at the end.
    c->AddEffect(inner);
    // The two outer effects have the same type, so a value on the second one shows that the
    // duplicates keep their order.
    c->GetEffectAt(1)->SetParameterValueById(0, 4.0f, false, true);
    IAudioEffect* d = c->Clone(4);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Types(d), (std::vector<int32_t>{22, 22, 1}));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(d->GetEffectAt(i), c->GetEffectAt(i)) << i;
    EXPECT_FLOAT_EQ(d->GetEffectAt(1)->GetParameterValueById(0), 4.0f);
    EXPECT_EQ(Types(d->GetEffectAt(2)), (std::vector<int32_t>{61}));
    EXPECT_NE(d->GetEffectAt(2)->GetEffectAt(0), inner->GetEffectAt(0));
    d->Release();
    c->Release();
}

// Pins the word layout: total word count, type, play mode, parameter count at index 3, and from
// index 5 on pairs of id and value. Values are scaled so that a range's minimum is 0 and its
// maximum is 2^31.
TEST_F(ChainTest, StateBlobOfAnEffectStoresEachParameterIdWithItsValue) {
    COffsetEffect* e = Make(81); // ids 7 (range -10..10) and 3 (range 0..100)
    e->SetParameterValueById(7, -10.0f, false, true);
    e->SetParameterValueById(3, 100.0f, false, true);
    e->SetPlayMode(0x1, false);
    // Id 7 stands at its minimum -10 and gives 0; id 3 stands at its maximum 100 and gives
    // 2147483648, which is 2^31.
    const std::vector<uint32_t> expected = {9, 81, 0x1, 2, 4, 7, 0, 3, 2147483648u};
    EXPECT_EQ(Blob(e), expected);
    COffsetEffect* g = Make(22); // ids 0 and 1
    g->SetParameterValueById(0, 5.0f, false, true);
    // 1610612736 is three quarters of 2^31, as 5 lies three quarters of the way from -10 to 10. Id
    // 1 was not set and stays at its default 50 of 0..100, half of 2^31.
    EXPECT_EQ(Blob(g), (std::vector<uint32_t>{9, 22, 0, 2, 4, 0, 1610612736u, 1, 1073741824u}));

    COffsetEffect* back = Make(81);
    ASSERT_EQ(back->LoadEffectSpecFromDWORDBuf(expected.data()), 0);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(7), -10.0f);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(3), 100.0f);
    // Bypass travels in the play mode word: the 0x1 set on the source reads back as bypassed.
    EXPECT_TRUE(back->IsBypassed(false));
    std::vector<uint32_t> above = expected;
    above[6] = 0xFFFFFFFFu; // beyond the full range: the maximum
    ASSERT_EQ(back->LoadEffectSpecFromDWORDBuf(above.data()), 0);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(7), 10.0f);
    for (IAudioEffect* x :
         {static_cast<IAudioEffect*>(e), static_cast<IAudioEffect*>(g), static_cast<IAudioEffect*>(back)})
        x->Release();
}

// Loading is not all or nothing. A blob whose header does not fit is skipped with result 0 and
// leaves the defaults, while a fault found further on returns AE_ERR_FAILED and keeps what was
// already applied.
TEST_F(ChainTest, DamagedOrForeignEffectBlobsChangeNothingOrStopEarly) {
    COffsetEffect* source = Make(22);
    source->SetParameterValueById(0, 8.0f, false, true);
    source->SetParameterValueById(1, 10.0f, false, true);
    source->user = {1, 2, 3, 4, 5, 6};
    // User data follows the pairs as a byte count at index 9 and then the bytes rounded up to
    // whole words: 6 bytes take 2 words, which makes 12 in total.
    const std::vector<uint32_t> good = Blob(source); // 9 + 1 + 2 words
    ASSERT_EQ(good.size(), 12u);
    struct Case {
        const char* what;
        int32_t word;
        uint32_t value;
        int32_t result;
        float offset, level;
        size_t userBytes;
    } cases[] = {
        {"as written", 0, 12, 0, 8.0f, 10.0f, 6},
        {"total of four words", 0, 4, AE_ERR_FAILED, 0.0f, 50.0f, 0},
        {"another type", 1, 61, 0, 0.0f, 50.0f, 0},
        {"another parameter count", 3, 3, 0, 0.0f, 50.0f, 0},
        {"second pair names another id", 7, 2, AE_ERR_FAILED, 8.0f, 50.0f, 0},
        {"pairs longer than the total", 0, 8, 0, 0.0f, 50.0f, 0},
        {"user data larger than the words left", 9, 9, AE_ERR_FAILED, 8.0f, 10.0f, 0},
        {"no user data", 9, 0, 0, 8.0f, 10.0f, 0},
    };
    // Each case changes one word of the good blob and loads it into a new effect, so the defaults
    // 0 and 50 show which parameters the load did not reach. With a wrong id at index 7, for
    // example, the first pair has already set 8 while the level stays at 50.
    for (const Case& k : cases) {
        std::vector<uint32_t> words = good;
        words[k.word] = k.value;
        COffsetEffect* target = Make(22);
        EXPECT_EQ(target->LoadEffectSpecFromDWORDBuf(words.data()), k.result) << k.what;
        // Compared with a tolerance because the value went through the scaled integer: 8 in
        // -10..10 is 0.9 of 2^31, which is no whole number.
        EXPECT_NEAR(target->GetParameterValueById(0), k.offset, 1e-5) << k.what;
        EXPECT_NEAR(target->GetParameterValueById(1), k.level, 1e-4) << k.what;
        EXPECT_EQ(target->user.size(), k.userBytes) << k.what;
        target->Release();
    }
    source->Release();
}

// Given a chain as the source, the copy looks for an effect of the target's own type, here the one
// at index 1 behind a 61. Parameters, data and the active state come over; a chain without that
// type gives AE_ERR_NO_MATCH.
TEST_F(ChainTest, SettingsCopyTakesTheFirstEffectOfTheTypeFromAChain) {
    CAudioEffChain* c = Chain({61, 22});
    c->GetEffectAt(1)->SetParameterValueById(0, -2.0f, false, true);
    const float curve[2] = {3.0f, 4.0f};
    c->GetEffectAt(1)->SetDataParameter(20, curve, sizeof curve, true);
    c->GetEffectAt(1)->SetActive(false, 0, false);
    COffsetEffect* target = Make(22);
    EXPECT_EQ(target->CopyEffectSettings(c, 0), 0);
    EXPECT_FLOAT_EQ(target->GetParameterValueById(0), -2.0f);
    EXPECT_FLOAT_EQ(Curve1(target), 4.0f);
    EXPECT_FALSE(target->IsActive(false));
    COffsetEffect* other = Make(171);
    EXPECT_EQ(other->CopyEffectSettings(c, 0), AE_ERR_NO_MATCH);
    EXPECT_EQ(other->CopyEffectSettings(nullptr, 0), AE_ERR_NULL);
    // The same copy succeeded above, so the refusal now comes from the calculation state alone.
    target->SetCalcState();
    {
        modeltest::TraceLogCapture log;
        EXPECT_EQ(target->CopyEffectSettings(c, 0), AE_ERR_FAILED);
        EXPECT_TRUE(log.Has("eror CAudioEffect::CopyEffectSettings() - "));
    }
    target->SetOpenedState();
    target->Release();
    other->Release();
    c->Release();
}

// Merges {22, 171} into {22, 61, 121}: the shared 22 takes the source's values, the absent 171 is
// added as a duplicate, and 61 and 121 survive.
TEST_F(ChainTest, ChainSettingsCopyKeepsTheTargetsOwnEffectsInPlace) {
    CAudioEffChain* target = Chain({22, 61, 121});
    CAudioEffChain* source = Chain({22, 171});
    source->GetEffectAt(0)->SetParameterValueById(0, 6.0f, false, true);
    EXPECT_EQ(target->CopyEffectSettings(source, 0), 0);
    // The source's effects come first in their order; the target's others keep their places
    // among them (the distortion and the EQ go to the end, as nothing of the source follows them).
    EXPECT_EQ(Types(target), (std::vector<int32_t>{22, 171, 61, 121}));
    EXPECT_FLOAT_EQ(target->GetEffectAt(0)->GetParameterValueById(0), 6.0f);
    EXPECT_NE(target->GetEffectAt(1), source->GetEffectAt(1));
    // Flag 0x8: what the target lacks is not taken over.
    CAudioEffChain* strict = Chain({22});
    EXPECT_EQ(strict->CopyEffectSettings(source, 0x8 | 0x4), 0);
    EXPECT_EQ(Types(strict), (std::vector<int32_t>{22}));
    EXPECT_EQ(target->CopyEffectSettings(nullptr, 0), AE_ERR_NULL);
    // Copying a chain onto itself is accepted and returns 0.
    EXPECT_EQ(target->CopyEffectSettings(target, 0), 0);
    strict->Release();
    source->Release();
    target->Release();
}

// A backup puts a working copy in the effect's place in the chain and keeps the original attached
// to it. It ends either by restoring the original or by dropping it.
TEST_F(ChainTest, ChainBackupIsRestoredOrAccepted) {
    CAudioEffChain* c = Chain({22, 61});
    IAudioEffect* original = c->GetEffectAt(0);
    original->SetParameterValueById(0, 1.0f, false, true);
    // Takes away the modified flag left by building and editing the chain, so the check after the
    // exchange sees nothing but the exchange.
    c->TakeModified(true);
    IAudioEffect* working = original->BackupInChain(c, false);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(c->GetEffectAt(0), working);
    EXPECT_TRUE(working->HasBackup());
    EXPECT_FALSE(c->TakeModified(false)); // the exchange does not count as an edit
    working->SetParameterValueById(0, 9.0f, false, true);
    // A duplicate of the working copy leaves the backup alone when the backup is not accepted.
    IAudioEffect* dup = working->Clone(0x20);
    ASSERT_NE(dup, working);
    EXPECT_TRUE(working->HasBackup());
    dup->Release();
    // Cancel: the original goes back, the working copy goes.
    IAudioEffect* restored = working->RestoreAudioEffectBackup(nullptr);
    EXPECT_EQ(restored, original);
    EXPECT_EQ(c->GetEffectAt(0), original);
    EXPECT_FLOAT_EQ(original->GetParameterValueById(0), 1.0f);
    // One reference, the chain's, is left: the trip through the backup neither leaks nor loses
    // one.
    EXPECT_EQ(original->GetReferenceCount(), 1);
    // Accept: the original goes, the working copy stays.
    working = original->BackupInChain(c, true);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->Clone(0x20), working); // accepted on cloning: the backup ends
    EXPECT_FALSE(working->HasBackup());
    // Gives back the reference that Clone(0x20) added; the chain's own keeps the working copy
    // alive.
    working->Release();
    EXPECT_EQ(c->GetEffectAt(0), working);
    // Not in the chain, or no chain: no backup.
    IAudioEffect* stranger = Make(22);
    EXPECT_EQ(stranger->BackupInChain(c, false), nullptr);
    EXPECT_EQ(stranger->BackupInChain(stranger, false), nullptr);
    EXPECT_EQ(stranger->RemoveBackup(), AE_ERR_FAILED);
    stranger->Release();
    c->Release();
}

// Here the effect lives in a plain pointer instead of a chain, and BackupEffect writes the working
// copy through the address it is given. Backups stack: second holds first, which holds original.
TEST_F(ChainTest, SlotBackupsNestAndRestoreToTheirSlot) {
    IAudioEffect* slot = Make(22);
    IAudioEffect* original = slot;
    IAudioEffect* first = original->BackupEffect(&slot, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot, first);
    IAudioEffect* second = first->BackupEffect(&slot, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(slot, second);
    // Accepting the second keeps the first backup alive on it.
    EXPECT_EQ(second->RemoveBackup(), 0);
    EXPECT_TRUE(second->HasBackup());
    IAudioEffect* back = second->RestoreAudioEffectBackup(&slot);
    EXPECT_EQ(back, original);
    EXPECT_EQ(slot, original);
    EXPECT_FALSE(original->HasBackup());

    // Without a place to go back to, the caller receives the saved effect.
    IAudioEffect* copy = original->BackupEffect(&slot, false);
    ASSERT_NE(copy, nullptr);
    {
        modeltest::TraceLogCapture log;
        IAudioEffect* saved = copy->RestoreAudioEffectBackup(nullptr);
        EXPECT_TRUE(
            log.Has("CAudioEffect::RestoreAudioEffectBackup: no location to restore the original effect\n"));
        EXPECT_EQ(saved, original);
        EXPECT_EQ(original->GetReferenceCount(), 1);
        // The restore was given no slot to write, so the test puts the original back by hand
        // before it goes on using the slot.
        slot = original;
    }
    // An effect being calculated is not backed up.
    AsOffset(original)->SetCalcState();
    {
        modeltest::TraceLogCapture log;
        EXPECT_EQ(original->BackupEffect(&slot, false), nullptr);
        EXPECT_TRUE(log.Has("error: effect is in calc state\n"));
    }
    AsOffset(original)->SetOpenedState();
    // No backup is left at this point, so a restore returns null and must leave the slot as it is.
    EXPECT_EQ(original->RestoreAudioEffectBackup(&slot), nullptr);
    EXPECT_EQ(slot, original);
    original->Release();
}
