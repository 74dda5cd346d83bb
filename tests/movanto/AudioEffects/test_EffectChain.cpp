// The chain's membership, search, order and default configuration.
#include "ChainTestEffects.h"

#include "../model/TraceLogCapture.h"
#include "AudioEffects/FillRecords.h"

using namespace chaintest;

// A search can create a missing effect when the default configuration has an entry for its type.
// Entries may name groups: 81 falls under 80, so it is created between 22 and 121.
TEST_F(ChainTest, DefaultConfigurationCreatesBetweenItsNeighboursOnlyWhenAllowed) {
    CAudioEffChain* c = Chain({22, 121});
    const int32_t config[] = {22, 80, 121}; // 80: the compressor group
    ASSERT_EQ(c->SetDefaultConfiguration(config, 3), 0);
    EXPECT_EQ(c->GetDefaultConfiguration(nullptr, 0), 3);
    int32_t copy[2] = {};
    // The return value is the full length even if the buffer is shorter: two entries are copied, 3
    // is reported. A null buffer with size 0 just asks for the length.
    EXPECT_EQ(c->GetDefaultConfiguration(copy, 2), 3);
    EXPECT_EQ(copy[1], 80);

    // Both flags suppress creation, which the unchanged type list confirms. Flags of 0 let the
    // next search create.
    EXPECT_EQ(c->FindFirstEff(81, FIND_NO_CREATE), nullptr);
    EXPECT_EQ(c->FindFirstEff(81, FIND_SWITCHED_ON), nullptr);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{22, 121}));
    IAudioEffect* made = c->FindFirstEff(81, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{22, 81, 121}));
    EXPECT_EQ(made->GetReferenceCount(), 1); // the chain's own
    // Found again, and walking on creates no second one.
    EXPECT_EQ(c->FindFirstEff(81, 0), made);
    EXPECT_EQ(c->FindNextEff(81, 0), nullptr);
    EXPECT_EQ(c->GetEffectCount(), 3);
    // A type in no entry is never created.
    EXPECT_EQ(c->FindFirstEff(61, 0), nullptr);
    // The null list is refused, yet the previous configuration is gone as well: the length drops
    // from 3 to 0.
    EXPECT_EQ(c->SetDefaultConfiguration(nullptr, 2), AE_ERR_RANGE);
    EXPECT_EQ(c->GetDefaultConfiguration(nullptr, 0), 0);
    c->Release();
}

// The search enters a sub-chain at its place in the order. FindNextEff is given no position, since
// that is remembered from the previous find, so two walks over one chain must not be interleaved.
TEST_F(ChainTest, SearchWalksDepthFirstThroughSubChains) {
    CAudioEffChain* inner = Chain({61, 22});
    CAudioEffChain* c = Chain({22});
    c->AddEffect(inner);
    c->AddEffect(CreateAudioEffect(121, nullptr, 0, nullptr));
    // Type 4 matches plain effects and the sub-chain object alike, so the second hit is inner
    // itself and not the 61 inside it.
    EXPECT_EQ(c->FindFirstEff(4, FIND_NO_CREATE), c->GetEffectAt(0));
    EXPECT_EQ(c->FindNextEff(4, FIND_NO_CREATE), inner);

    std::vector<int32_t> walked;
    // Type 0 matches the effects but not the container: the walk gives 22, 61, 22, 121 with no
    // entry of type 1 for inner.
    for (IAudioEffect* e = c->FindFirstEff(0, FIND_NO_CREATE); e; e = c->FindNextEff(0, FIND_NO_CREATE))
        walked.push_back(e->GetTypeId());
    EXPECT_EQ(walked, (std::vector<int32_t>{22, 61, 22, 121}));

    std::vector<IAudioEffect*> reverbs;
    for (IAudioEffect* e = c->FindFirstEff(22, FIND_NO_CREATE); e; e = c->FindNextEff(22, FIND_NO_CREATE))
        reverbs.push_back(e);
    ASSERT_EQ(reverbs.size(), 2u);
    EXPECT_EQ(reverbs[1], inner->GetEffectAt(1));
    // Group 60 (distortions) by group match finds the inner distortion.
    EXPECT_EQ(c->FindFirstEff(60, FIND_NO_CREATE)->GetTypeId(), 61);
    // Switched off, it is passed over with FIND_SWITCHED_ON.
    inner->GetEffectAt(0)->SetActive(false, 0, false);
    EXPECT_EQ(c->FindFirstEff(61, FIND_SWITCHED_ON), nullptr);
    CAudioEffChain* empty = Chain();
    EXPECT_EQ(empty->FindFirstEff(4, FIND_NO_CREATE), nullptr);
    empty->Release();
    c->Release();
}

// Checks placing and ownership together: adding hands the caller's reference to the chain, and
// removing or replacing with true releases the one the chain held.
TEST_F(ChainTest, AddingAtReferencesAndReplacingKeepOneReferenceEach) {
    CAudioEffChain* c = Chain({22, 121});
    IAudioEffect* reverb = c->GetEffectAt(0);
    IAudioEffect* eq = c->GetEffectAt(1);
    struct Case {
        IAudioEffect* reference;
        bool after;
        std::vector<int32_t> order;
    } cases[] = {
        {reverb, false, {61, 22, 121}}, {reverb, true, {22, 61, 121}},   {eq, false, {22, 61, 121}},
        {eq, true, {22, 121, 61}},      {nullptr, false, {61, 22, 121}}, {nullptr, true, {22, 121, 61}},
    };
    // The effect added in a round is removed with release at its end, so each case starts again
    // from {22, 121}.
    for (const Case& k : cases) {
        IAudioEffect* added = CreateAudioEffect(61, nullptr, 0, nullptr);
        ASSERT_EQ(c->AddEffectAtPosition(added, k.reference, k.after), 0);
        EXPECT_EQ(Types(c), k.order);
        EXPECT_EQ(added->GetReferenceCount(), 1);
        EXPECT_EQ(c->RemoveEffect(added, true), 0);
    }
    EXPECT_EQ(reverb->GetReferenceCount(), 1); // the reference taken on the place is given back
    EXPECT_EQ(c->AddEffect(nullptr), AE_ERR_FAILED);
    EXPECT_EQ(c->AddEffectOfType(4711, nullptr, true), AE_ERR_FAILED);
    EXPECT_EQ(c->AddEffectOfType(171, eq, false), 0);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{22, 171, 121}));

    IAudioEffect* stranger = CreateAudioEffect(61, nullptr, 0, nullptr);
    // The errors differ: an effect that is not in the chain gives AE_ERR_NO_MATCH, a null one
    // AE_ERR_RANGE. The stranger keeps its reference and is used again below.
    EXPECT_EQ(c->RemoveEffect(stranger, true), AE_ERR_NO_MATCH);
    EXPECT_EQ(c->RemoveEffect(nullptr, true), AE_ERR_RANGE);
    // The first argument is the effect to be replaced. It is not a member here, so nothing happens
    // and reverb stays in place.
    EXPECT_EQ(c->ReplaceEffect(stranger, reverb, false), nullptr);
    // The chain takes over the stranger's reference and, because of the true, releases reverb, so
    // that pointer must not be used afterwards.
    IAudioEffect* r = c->ReplaceEffect(reverb, stranger, true);
    EXPECT_EQ(r, stranger);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{61, 171, 121}));
    IAudioEffect* atOne = c->ReplaceEffectAt(1, 148, true);
    ASSERT_NE(atOne, nullptr);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{61, 148, 121}));
    EXPECT_EQ(c->ReplaceEffectAt(9, 148, true), nullptr);
    // A sub-chain replaces its own member.
    CAudioEffChain* inner = Chain({22});
    IAudioEffect* innerReverb = inner->GetEffectAt(0);
    c->AddEffect(inner);
    IAudioEffect* fresh = CreateAudioEffect(81, nullptr, 0, nullptr);
    // Called on the outer chain although the old effect sits in inner: the replacement is made
    // where the member is found, and the outer order stays as it was.
    EXPECT_EQ(c->ReplaceEffect(innerReverb, fresh, true), fresh);
    EXPECT_EQ(Types(inner), (std::vector<int32_t>{81}));
    EXPECT_TRUE(c->TakeModified(true));
    c->Release();
}

// The two effects trade places and what lies between them stays: {22, 61, 121} becomes {121, 61,
// 22}.
TEST_F(ChainTest, InterchangeSwapsNeighboursAndTheSameEffectWithTheNext) {
    CAudioEffChain* c = Chain({22, 61, 121});
    IAudioEffect* a = c->GetEffectAt(0);
    IAudioEffect* b = c->GetEffectAt(2);
    EXPECT_EQ(c->InterchangeTwoEffects(a, b), 0);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{121, 61, 22}));
    // Naming one effect twice moves it one place back: 121 at the front changes places with 61.
    EXPECT_EQ(c->InterchangeTwoEffects(b, b), 0);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{61, 121, 22}));
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    EXPECT_EQ(c->InterchangeTwoEffects(nullptr, b), AE_ERR_FAILED);
    IAudioEffect* stranger = CreateAudioEffect(171, nullptr, 0, nullptr);
    EXPECT_EQ(c->InterchangeTwoEffects(stranger, b), AE_ERR_FAILED);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{61, 121, 22}));
    stranger->Release();
    CTestCompound* compound = MakeCompound();
    // A compound has a fixed order of parts and refuses the exchange even for its own members.
    EXPECT_EQ(compound->InterchangeTwoEffects(compound->GetEffectAt(0), compound->GetEffectAt(1)),
              AE_ERR_NOT_SUPPORTED);
    compound->Release();
    c->Release();
}

// The configuration holds groups: 22 belongs to 20, 61 to 60 and 121 to 120, while 171 fits none.
// A group with no effect present is no disorder, so {22, 121} returns 0 and not AE_CHAIN_RESORTED.
TEST_F(ChainTest, SortingFollowsTheConfigurationAndPutsTheRestLastOrApart) {
    const int32_t config[] = {20, 60, 120};
    struct Case {
        std::vector<int32_t> start;
        bool apart;
        int32_t result;
        std::vector<int32_t> sorted, target;
    } cases[] = {
        {{22, 61, 121}, false, 0, {22, 61, 121}, {}},
        {{22, 121}, false, 0, {22, 121}, {}},
        {{121, 171, 22}, false, AE_CHAIN_RESORTED, {22, 121, 171}, {}},
        {{121, 171, 22}, true, AE_CHAIN_RESORTED, {22, 121}, {171}},
        {{61, 22, 61}, false, AE_CHAIN_RESORTED, {22, 61, 61}, {}},
    };
    // In the two cases starting from {121, 171, 22} the flag apart makes the difference: without
    // it 171 goes to the end of the chain, with it 171 moves into target.
    for (const Case& k : cases) {
        CAudioEffChain* c = Chain();
        for (int32_t t : k.start)
            c->AddEffect(CreateAudioEffect(t, nullptr, 0, nullptr));
        CAudioEffChain* target = Chain();
        // Has to run before the configuration is set, as it checks that sorting without one is
        // refused.
        EXPECT_EQ(c->SortToDefaultConfiguration(false, nullptr), AE_ERR_RANGE);
        c->SetDefaultConfiguration(config, 3);
        EXPECT_EQ(c->SortToDefaultConfiguration(k.apart, target), k.result);
        EXPECT_EQ(Types(c), k.sorted);
        EXPECT_EQ(Types(target), k.target);
        target->Release();
        c->Release();
    }
}

TEST_F(ChainTest, RemovalByTypeAndOfUnusedEffects) {
    CAudioEffChain* c = Chain({22, 61, 121, 171});
    CAudioEffChain* inner = Chain({61, 22});
    c->AddEffect(inner);
    const int32_t keep[] = {20, 120};
    // Outer: 61 and 171 go; the sub-chain keeps its reverb and stays.
    EXPECT_EQ(c->RemoveEffectsNotOfTypes(keep, 2), 2);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{22, 121, 1}));
    EXPECT_EQ(Types(inner), (std::vector<int32_t>{22}));
    EXPECT_EQ(c->RemoveEffectsNotOfTypes(nullptr, 0), 0); // neither a list nor a configuration

    // 4711 matches nothing in the chain and does no harm: the call removes 121 and still returns
    // 0, which is a status here and not a count.
    const int32_t types[] = {121, 4711};
    EXPECT_EQ(c->RemoveEffectsOfTypes(types, 2, true), 0);
    EXPECT_EQ(Types(c), (std::vector<int32_t>{22, 1}));
    EXPECT_EQ(c->RemoveEffectsOfTypes(nullptr, 1, true), AE_ERR_RANGE);

    // Unused: switched off, reset and not changed since. The sub-chain empties and goes too.
    for (IAudioEffect* e : {c->GetEffectAt(0), inner->GetEffectAt(0)}) {
        e->SetActive(false, 0, false);
        e->SetStateFlags(EFFECT_WAS_RESETED);
        // Cleared last, so that a modified flag raised by switching the effect off cannot keep it
        // from counting as unused.
        e->ClearStateFlags(EFFECT_MODIFIED);
    }
    EXPECT_EQ(c->RemoveInactiveEffects(), 0);
    EXPECT_EQ(c->GetEffectCount(), 0);
    c->Release();
}

namespace {
// While it fills its successor's request it removes that successor from the chain, as a GUI edit
// during the audio pass would.
class CRemovingPredecessor : public COffsetEffect {
public:
    // Built as type 61 directly, not through the factory, so that the override below is what the
    // chain calls.
    CRemovingPredecessor() : COffsetEffect(61, nullptr) {}
    // Delivers silence and, once chain and victim are set, removes the victim from inside the
    // chain's own call. The false hands the victim's reference back instead of releasing it, so
    // the object outlives the request that is running for it.
    int32_t DoAsynchronEffect(void* destination, int32_t bytes, TAEISpecificData*,
                              TChannelBufferSet*) override {
        std::memset(destination, 0, bytes);
        if (chain && victim)
            removed = chain->RemoveEffect(victim, false);
        return 0;
    }
    // Plain pointers without references of their own: the test sets them after both effects are in
    // the chain.
    IAudioEffect* chain = nullptr;
    IAudioEffect* victim = nullptr;
    // Starts at 1 because success is 0, so a 0 afterwards proves that the removal ran and worked.
    int32_t removed = 1;
};
} // namespace

// Sends a request by hand in the name of the second effect. The chain answers by calculating the
// first, which removes the second meanwhile; the chain must finish, log a warning and forget the
// effect it was calculating.
TEST_F(ChainTest, RemovingTheCalculatedEffectIsTracedAndTheLastReleaseFreesAll) {
    CAudioEffChain* c = Chain();
    auto* first = new CRemovingPredecessor;
    IAudioEffect* second = CreateAudioEffect(22, nullptr, 0, nullptr);
    c->AddEffect(first);
    c->AddEffect(second);
    // The chain is fed by an owner of its own, so it keeps a fill record.
    int32_t dummy = 0;
    TAEISpecificData source{4, &dummy, sizeof dummy, 0, nullptr};
    ASSERT_EQ(c->SetAsynchFillFunc(&source, 0, 0, [](TAsynchFillRecord*) { return 1; }), 0);
    first->chain = c;
    first->victim = second;

    // An owner record of kind 5 carries two pointers: the chain, and the member that wants its
    // input filled.
    IAudioEffect* pair[2] = {c, second};
    TAEISpecificData owner{5, pair, sizeof pair, 0, nullptr};
    TAsynchFillRecord request;
    InitFillRecord(&request);
    request.ownerRecord = &owner;
    request.flags = 0x4;
    float block[64];
    request.destination = block;
    request.byteCount = sizeof block;
    {
        modeltest::TraceLogCapture log;
        EXPECT_EQ(c->HandleSubEffectRequest(&request), 0);
        EXPECT_TRUE(
            log.Has("CAudioEffChain::RemoveEffect warning: an effect is going to be removed during the "
                    "calculation process\n"));
    }
    EXPECT_EQ(first->removed, 0);
    EXPECT_EQ(c->GetCalculatingEffect(), nullptr);
    EXPECT_EQ(c->GetEffectCount(), 1);
    second->Release(); // it was removed without release: the reference came back to us
    // Requests that are not well formed.
    request.destination = nullptr;
    EXPECT_EQ(c->HandleSubEffectRequest(&request), AE_ERR_RANGE);
    EXPECT_EQ(ChainOwnerCallback(nullptr), AE_ERR_NULL);
    // Same data under kind 4: the callback checks the kind before it uses the pointers, hence
    // AE_ERR_RANGE. The right kind with a null chain gives AE_ERR_NO_MATCH instead.
    TAEISpecificData wrongKind{4, pair, sizeof pair, 0, nullptr};
    request.ownerRecord = &wrongKind;
    EXPECT_EQ(ChainOwnerCallback(&request), AE_ERR_RANGE);
    IAudioEffect* none[2] = {nullptr, nullptr};
    TAEISpecificData noChain{5, none, sizeof none, 0, nullptr};
    request.ownerRecord = &noChain;
    EXPECT_EQ(ChainOwnerCallback(&request), AE_ERR_NO_MATCH);
    ReleaseFillRecord(&request);

    // An additional reference keeps first alive beyond the chain, so its count can still be read:
    // 2 before the chain goes, 1 after.
    first->Clone(0);
    c->Release(); // the last reference: each sub-effect is released exactly once
    EXPECT_EQ(first->GetReferenceCount(), 1);
    first->Release();
}

// A part of a compound cannot stand alone in a plain chain: adding one puts the whole compound
// there.
TEST_F(ChainTest, VirtualEffectAddedToAPlainChainIsRepresentedByItsCompound) {
    CTestCompound* compound = MakeCompound();
    IAudioEffect* part = compound->GetEffectAt(1);
    CAudioEffChain* c = Chain({22});
    part->Clone(0); // the caller's reference, handed to the chain
    ASSERT_EQ(c->AddEffect(part), 0);
    ASSERT_EQ(c->GetEffectCount(), 2);
    EXPECT_EQ(c->GetEffectAt(1), compound);
    EXPECT_EQ(c->GetEffectAt(1)->GetEffectKind(), EFFECT_KIND_COMPOUND);
    // A second part finds its compound in the chain and is consumed there, nothing is added.
    IAudioEffect* again = compound->GetEffectAt(0);
    // This reference is handed over as well and used up by the add, although neither the chain nor
    // the compound grows.
    again->Clone(0);
    EXPECT_EQ(c->AddEffect(again), 0);
    EXPECT_EQ(c->GetEffectCount(), 2);
    EXPECT_EQ(compound->GetEffectCount(), 3);
    c->Release();
    // The test's own reference from MakeCompound, separate from the one the chain held, so both
    // releases are needed.
    compound->Release();
}
