/*
 * Exercises the effect factory by asking for effects by type number and checking what comes back,
 * which class built it and what was reported. A test first puts its surroundings in place:
 * FakeLibrary records requests and reports, and StandInClasses registers a builder for a type. The
 * factory calls follow, and their outcome depends on the type's row, the flags and the settings
 * record together, so many tests walk a table of cases. Later tests go past creation: they play a
 * ramp through elementary effects and call the methods a virtual effect forwards to its compound.
 * Created effects are reference counted, and the tests release those they receive.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioHost.h"
#include "FactoryStandIns.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace fxtest;

namespace {

// A chain that keeps the effects added to it (the chain takes over the caller's reference).
class CListChain : public CAudioEffect {
public:
    CListChain() : CAudioEffect(0, 3, nullptr) {}
    ~CListChain() override {
        // Gives back the one reference per entry that AddEffect took over. A caller that also
        // released an effect after adding it would give back one too many.
        for (IAudioEffect* e : effects)
            e->Release();
    }
    int32_t GetTypeId() override { return 1; }
    int32_t GetEffectKind() override { return 2; }
    // Adds no reference of its own, since the caller's moves into the list. Null is refused before
    // the push, so the destructor can call Release on every entry without a check.
    int32_t AddEffect(IAudioEffect* e) override {
        if (!e)
            return AE_ERR_FAILED;
        effects.push_back(e);
        return 0;
    }
    int32_t GetEffectCount() override { return static_cast<int32_t>(effects.size()); }
    // An index outside the list gives null instead of reading past the vector: with three effects,
    // -1 and 3 both give null.
    IAudioEffect* GetEffectAt(int32_t i) override {
        return i >= 0 && i < GetEffectCount() ? effects[i] : nullptr;
    }
    std::vector<IAudioEffect*> effects;
};
// Has the builder signature that StandInClasses::Add takes. Both arguments are ignored, so each
// call gives a new empty chain.
IAudioEffect* BuildListChain(int32_t, const TAudioEffectSettings*) {
    return new CListChain();
}

// Adds nothing to its base. It serves as a second host whose address differs from the program's,
// so a test can tell which one was written into the record.
class OtherHost : public CAudioHost {};

// The flag chooses between two names of the same type: 353 gives "Den/Deh/Fft 2" with it and the
// plain name without it. Numbers that have no name, such as -7 and 1000, give a fixed text and not
// null.
TEST(EffectFactory, TypeNamesPlainAndNumbered) {
    struct Case {
        int32_t type;
        bool numbered;
        const char* name;
    } cases[] = {
        {192, false, "unknown Effect ID"},
        {2, false, "unknown Effect ID"},
        {-7, true, "unknown Effect ID"},
        {353, true, "Den/Deh/Fft 2"},
        {353, false, "Denoiser/Dehisser/FFT Filter"},
        {3, false, "no effect"},
        {42, false, "Echo with Feedback"},
        {150, true, "Tempo-Pitch/Resample"},
        {401, true, "Adv.Dynamics 3"},
        {51, false, "metallic"},
        {237, true, "Adv.Dynamics 1"},
        {312, false, "NelkWrapperAuxPost"},
        {0, false, "Audio Effect"},
        {1000, false, "unknown Effect ID"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetEffectTypeName(c.type, c.numbered), c.name) << c.type;
}

TEST(EffectFactory, UnknownIdsAreReportedAndRowsWithoutAnEffectAreNot) {
    FakeLibrary lib;
    // Named ids without a row (42, 54) are unknown like every id outside the table.
    for (int32_t type : {42, 54, 2, 0, 5, -1, 1001, 244}) {
        EXPECT_EQ(CreateAudioEffect(type, nullptr, 0, nullptr), nullptr) << type;
        // Must be an ASSERT: the next lines call back(), which is undefined on an empty vector.
        ASSERT_FALSE(lib.reports.empty()) << type;
        // Code 12 stands for an id the factory does not know, and the report carries the type that
        // was asked for.
        EXPECT_EQ(lib.reports.back().code, 12);
        EXPECT_EQ(lib.reports.back().type, type);
    }
    // Clears what the first group reported, so that the emptiness check below speaks for the
    // second group alone.
    lib.reports.clear();
    // Virtual ids without the flag, the row that builds nothing, a class not part of the program.
    StandInClasses none;
    HasAudioEffectClass(22); // the built-in classes are in place before the one of 22 is taken out
    RegisterAudioEffectClass(22, nullptr);
    for (int32_t type : {200, 352, 362, 300, 22})
        EXPECT_EQ(CreateAudioEffect(type, nullptr, 0, nullptr), nullptr) << type;
    EXPECT_TRUE(lib.reports.empty());
    // These types end before the library is asked, unlike a library-first row such as 101.
    EXPECT_TRUE(lib.asked.empty());
    // A class can be registered only where a row could use it: 42 has no row, 151 is left to the
    // library and 300 builds nothing, so all three are refused.
    EXPECT_FALSE(RegisterAudioEffectClass(42, BuildStandIn));
    EXPECT_FALSE(RegisterAudioEffectClass(151, BuildStandIn));
    EXPECT_FALSE(RegisterAudioEffectClass(300, BuildStandIn));
}

// No FakeLibrary is set up here, so the report becomes a line of text. 54 has a name but no row,
// which is why the text can say "MultiTap" for an effect that cannot be made.
TEST(EffectFactory, WithoutLibraryCodeTheReportGoesToTheTrace) {
    modeltest::TraceLogCapture log;
    EXPECT_EQ(CreateAudioEffect(54, nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(log.Has("The effect: \"MultiTap\" [54] is not handled."));
}

TEST(EffectFactory, VirtualEffectsNeedTheFlag) {
    StandInClasses c;
    c.Add(200, BuildVirtualStandIn);
    TAudioEffectSettings s = aetest::Settings(0x10);
    // Null although a builder for 200 is registered: the flag is checked apart from the class. The
    // next call differs in the flag alone.
    EXPECT_EQ(CreateAudioEffect(200, &s, 0, nullptr), nullptr);
    IAudioEffect* e = CreateAudioEffect(200, &s, FACTORY_ALLOW_VIRTUAL, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectKind(), 1);
    e->Release();
}

TEST(EffectFactory, EchoRowsBuildTheirClassWithTheirPreset) {
    StandInClasses c;
    // 40 is left out on purpose. Its row builds type 46, as the first case below expects.
    for (int32_t t : {41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 55})
        c.Add(t, BuildEchoStandIn);
    c.Add(24);
    c.Add(28);
    c.Add(86);
    // type asked, type built, preset applied (parameter 22 = 10 + preset; 2 when the preset is
    // missing and preset 1 stands in)
    struct Case {
        int32_t type, built, preset;
    } cases[] = {{40, 46, 0}, {46, 46, 0}, {47, 47, 1}, {48, 48, 2}, {49, 49, 1},
                 {43, 43, 1}, {41, 41, 0}, {24, 24, 0}, {28, 28, 1}, {86, 86, 2}};
    for (const Case& k : cases) {
        IAudioEffect* e = CreateAudioEffect(k.type, nullptr, 0, nullptr);
        ASSERT_NE(e, nullptr) << k.type;
        // The cast is unchecked, so it holds only as long as the builders registered above make a
        // CStandInEffect.
        auto* standIn = static_cast<CStandInEffect*>(e);
        EXPECT_EQ(standIn->builtAs, k.built) << k.type;
        // For type 48 with preset 2 the value is 10 + 2 = 12. An effect that got no preset would
        // show 0 here, as type 101 does in the next test.
        EXPECT_FLOAT_EQ(e->GetParameterValueById(22), 10.0f + k.preset) << k.type;
        // Bank 1 gets the same preset number: it holds only preset 0.
        EXPECT_FLOAT_EQ(e->GetParameterValueById(13), k.preset == 0 ? 5.0f : 0.0f) << k.type;
        // Applying the preset must not leave the new effect marked as modified by the user.
        EXPECT_FALSE(e->TakeModified(false)) << k.type;
        // The echo types share one class that reports 41 whichever row built it: 48 is built as 48
        // but still answers 41. 24, 28 and 86 lie outside this range.
        if (k.type >= 40 && k.type <= 55) {
            EXPECT_EQ(e->GetTypeId(), 41);
        }
        e->Release();
    }
}

TEST(EffectFactory, LibraryFirstRowsFallBackToTheirClassWithoutPreset) {
    FakeLibrary lib;
    StandInClasses c;
    c.Add(101);
    c.Add(193);
    IAudioEffect* e = CreateAudioEffect(101, nullptr, 0, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<CStandInEffect*>(e)->builtAs, 101);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(22), 0.0f); // no preset for the equalisers
    // With no preset applied, the modified mark is still set, in contrast to the echo rows above.
    EXPECT_TRUE(e->TakeModified(false));
    e->Release();
    e = CreateAudioEffect(193, nullptr, 0, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(22), 11.0f);
    e->Release();
    // Both types were requested from the library, in order, before their registered classes were
    // used. Falling back to the class is not an error, so no report follows.
    EXPECT_EQ(lib.asked, (std::vector<int32_t>{101, 193}));
    EXPECT_TRUE(lib.reports.empty());

    // Library only: nothing is built, report 14, and none once the library entry failed.
    EXPECT_EQ(CreateAudioEffect(101, nullptr, FACTORY_LIBRARY_ONLY, nullptr), nullptr);
    ASSERT_EQ(lib.reports.size(), 1u);
    EXPECT_EQ(lib.reports[0].code, 14);
    lib.failedTypes = {101};
    EXPECT_EQ(CreateAudioEffect(101, nullptr, FACTORY_LIBRARY_ONLY, nullptr), nullptr);
    // The count stays at 1 because a type whose library entry already failed is not reported
    // again.
    EXPECT_EQ(lib.reports.size(), 1u);

    // A library-first row whose class is missing: 13.
    RegisterAudioEffectClass(102, nullptr);
    // Without the library-only flag the class would be the fallback. With that removed too, the
    // code is 13, not the 14 of a library-only request.
    EXPECT_EQ(CreateAudioEffect(102, nullptr, 0, nullptr), nullptr);
    ASSERT_EQ(lib.reports.size(), 2u);
    EXPECT_EQ(lib.reports[1].code, 13);

    // What the library supplies is taken as it comes.
    lib.supplies = true;
    e = CreateAudioEffect(101, nullptr, FACTORY_LIBRARY_ONLY, nullptr);
    ASSERT_NE(e, nullptr);
    // -1 marks an effect made by the fake library. A value of 101 would mean that the registered
    // class had been used after all.
    EXPECT_EQ(static_cast<CStandInEffect*>(e)->builtAs, -1);
    e->Release();
}

TEST(EffectFactory, LibraryOnlyRowsReportByFlagAndType) {
    FakeLibrary lib;
    // The code depends on both type and flag: with FACTORY_LIBRARY_ONLY, 194 gives 14 but 151
    // still gives 13. 240 reaches the library only when that flag and play scheme bit 0x400 come
    // together; with either one absent it gives 13 and the library is not asked.
    struct Case {
        int32_t type;
        uint32_t flags;
        uint32_t playScheme;
        int32_t code;
        bool asked;
    } cases[] = {
        {194, 0, 0, 13, true},
        {194, FACTORY_LIBRARY_ONLY, 0, 14, true},
        {151, FACTORY_LIBRARY_ONLY, 0, 13, true},
        {240, 0, 0, 13, false},
        {240, FACTORY_LIBRARY_ONLY, 0, 13, false},
        {240, FACTORY_LIBRARY_ONLY, 0x400, 14, true},
        {237, 0, 0, 13, true},
    };
    for (const Case& k : cases) {
        // Both records are emptied for each case, since the checks below expect exactly one report
        // and look at the first entry.
        lib.reports.clear();
        lib.asked.clear();
        TAudioEffectSettings s = aetest::Settings(k.playScheme);
        EXPECT_EQ(CreateAudioEffect(k.type, &s, k.flags, nullptr), nullptr) << k.type;
        ASSERT_EQ(lib.reports.size(), 1u) << k.type;
        EXPECT_EQ(lib.reports[0].code, k.code) << k.type << " " << k.flags;
        EXPECT_EQ(!lib.asked.empty(), k.asked) << k.type;
    }
}

TEST(EffectFactory, CreationKindIsWrittenBeforeTheLibraryIsAsked) {
    FakeLibrary lib;
    // 77 is a marker put into the record beforehand. Where it is expected back, as for 237 with
    // scheme 3, the factory must leave the field alone; 237 with scheme 4 must turn it into 8.
    struct Case {
        int32_t type, scheme, kind;
    } cases[] = {{237, 4, 8}, {237, 3, 77}, {400, 4, 8}, {151, 0, 1}, {156, 0, 4}, {150, 4, 77}};
    for (const Case& k : cases) {
        lib.creationKindSeen.clear();
        TAudioEffectSettings s = aetest::Settings(0);
        s.scheme = k.scheme;
        s.creationKind = 77;
        CreateAudioEffect(k.type, &s, FACTORY_LIBRARY_ONLY, nullptr);
        EXPECT_EQ(s.creationKind, k.kind) << k.type;
        ASSERT_EQ(lib.creationKindSeen.size(), 1u);
        // The library recorded this value at the moment it was asked. Checking the record after
        // the call would not show whether the write came first.
        EXPECT_EQ(lib.creationKindSeen[0], k.kind) << k.type;
    }
    StandInClasses c;
    c.Add(147);
    c.Add(148);
    for (auto [type, kind] : {std::pair{147, 2}, std::pair{148, 1}}) {
        TAudioEffectSettings s = aetest::Settings(0);
        IAudioEffect* e = CreateAudioEffect(type, &s, 0, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(s.creationKind, kind);
        // The effect's own settings must carry the kind as well, so it has to be written before
        // the effect gets the record.
        EXPECT_EQ(e->GetSettings()->creationKind, kind);
        e->Release();
    }
}

TEST(EffectFactory, SettingsRecordGivesHostRateSchemeAndLatencyFlag) {
    StandInClasses c;
    c.Add(81);
    OtherHost other;
    TAudioEffectSettings s = aetest::Settings(0x400 | 0x10);
    s.sampleRate = 32000;
    s.scheme = 0;
    // With no host in the record and null passed as the argument, the program's host has to be
    // filled in.
    s.host = 0;
    IAudioEffect* e = CreateAudioEffect(81, &s, 0, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(AudioHostFromHandle(s.host), GetProgramAudioHost());
    int32_t rate = 0;
    e->GetProperty(1, &rate);
    EXPECT_EQ(rate, 32000);
    EXPECT_TRUE(e->GetSettings()->playScheme & 0x400);
    EXPECT_FALSE(e->GetStateFlags() & EFFECT_NO_LATENCY_CACHE); // it is switched on
    e->Release();

    s.scheme = 3;
    c.Add(3, [](int32_t, const TAudioEffectSettings*) -> IAudioEffect* { return new CNULLEffect(); });
    e = CreateAudioEffect(3, &s, 0, &other);
    ASSERT_NE(e, nullptr);
    // The record still holds the program's host from the first call, so this shows that a host
    // passed as argument replaces one already there.
    EXPECT_EQ(AudioHostFromHandle(s.host), &other);
    EXPECT_TRUE(e->GetStateFlags() & EFFECT_NO_LATENCY_CACHE); // switched off from the start
    e->Release();

    // Without a record nothing is written and the effect still comes.
    e = CreateAudioEffect(81, nullptr, 0, &other);
    ASSERT_NE(e, nullptr);
    e->Release();
}

TEST(EffectFactory, ChainOfTypesTakesWhatCanBeMade) {
    StandInClasses c;
    // The chain itself is created through the factory as type 1, so its class has to be registered
    // along with those of its members.
    c.Add(1, BuildListChain);
    c.Add(84);
    c.Add(24);
    c.Add(200, BuildVirtualStandIn);
    EXPECT_EQ(CreateEffectChainOfTypes(nullptr, 3, nullptr, nullptr), nullptr);
    // Of these six, 0 and 42 are unknown and 200 is virtual and asked for without the flag. They
    // are skipped, and 84, 24 and 3 close up in their order at positions 0 to 2.
    const int32_t types[] = {84, 0, 42, 200, 24, 3};
    EXPECT_EQ(CreateEffectChainOfTypes(types, 0, nullptr, nullptr), nullptr);
    IAudioEffect* chain = CreateEffectChainOfTypes(types, 6, nullptr, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->GetEffectCount(), 3);
    EXPECT_EQ(chain->GetEffectAt(0)->GetTypeId(), 84);
    EXPECT_EQ(chain->GetEffectAt(1)->GetTypeId(), 24);
    EXPECT_EQ(chain->GetEffectAt(2)->GetTypeId(), 3);
    // The chain holds the only reference of each.
    EXPECT_EQ(chain->GetEffectAt(0)->GetReferenceCount(), 1);
    // Releasing the chain also releases its three effects, so they must not be released here.
    chain->Release();
}

TEST(ElementaryEffects, NullEffectStartsOffAndPassesAudio) {
    IAudioEffect* e = CreateAudioEffect(3, nullptr, 0, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTypeId(), 3);
    EXPECT_STREQ(e->GetName(), "no effect");
    EXPECT_FALSE(e->IsActive(true));
    EXPECT_FALSE(e->TakeModified(false));
    EXPECT_EQ(e->GetCapabilities() & 3u, 3u);
    aetest::RampSource src;
    aetest::RampSource* holder = &src;
    // The owner data gets the address of the pointer and not of the source, so both locals have to
    // outlive the fill call.
    TAEISpecificData owner = aetest::RampOwner(&holder);
    TAudioEffectSettings s = aetest::Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    // Prefilled with 99 so that a buffer nobody wrote to fails at the first frame, which must be
    // 0. 100 frames of two 16-bit channels make the 400 bytes passed below.
    std::vector<int16_t> out(2 * 100, 99);
    ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 400, &owner, 0, 0, 6, 6, aetest::RampFill), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[2 * i], i);
    e->GlobalPlayStop();
    e->Release();
}

TEST(ElementaryEffects, ConvertersKeepTheirCapabilitiesAndFormats) {
    struct Case {
        int32_t type;
        uint32_t caps;
        const char* name;
    } cases[] = {{15, 0x802393u, "short to float converter"}, {17, 0x80238bu, "mono to stereo converter"}};
    for (const Case& k : cases) {
        IAudioEffect* e = CreateAudioEffect(k.type, nullptr, 0, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetTypeId(), k.type);
        EXPECT_STREQ(e->GetName(), k.name);
        // The mask makes this a minimum: the listed bits must be there, and further bits do not
        // fail the test.
        EXPECT_EQ(e->GetCapabilities() & k.caps, k.caps);
        EXPECT_TRUE(e->IsActive(true));
        e->Release();
    }
    // A 16-bit output is produced without the float step.
    IAudioEffect* e = CreateAudioEffect(15, nullptr, 0, nullptr);
    aetest::RampSource src;
    aetest::RampSource* holder = &src;
    TAEISpecificData owner = aetest::RampOwner(&holder);
    TAudioEffectSettings s = aetest::Settings(0x10);
    ASSERT_EQ(e->GlobalPlayStart(&s), 0);
    std::vector<int16_t> out(2 * 64);
    ASSERT_GE(e->FillAudioBufferAsynchron(out.data(), 256, &owner, 0, 0, 6, 6, aetest::RampFill), 0);
    int32_t processing = 0;
    e->GetProperty(11, &processing);
    // The processing format equals the 6 passed for both formats of the fill call, which shows
    // that the converter did not switch to float in between.
    EXPECT_EQ(processing, 6);
    // Checks the second channel, where the ramp runs downwards: frame 5 holds -5. Swapped channels
    // would fail from frame 1 on.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[2 * i + 1], -i);
    e->GlobalPlayStop();
    e->Release();
}

TEST(ElementaryEffects, VirtualEffectWithoutCompoundRefusesEverything) {
    // Has to exist before the effect is created, because the first message is already written
    // during creation.
    modeltest::TraceLogCapture log;
    StandInClasses c;
    c.Add(200, BuildVirtualStandIn);
    IAudioEffect* e = CreateAudioEffect(200, nullptr, FACTORY_ALLOW_VIRTUAL, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(log.Has(": this is not a real audio effect, use corresponding effect chain class!\n"));
    EXPECT_EQ(e->GetCompoundEffect(), nullptr);
    EXPECT_TRUE(
        log.Has("virtual effect Virtual Stand-In: can't find corresponding compound effect class!\n"));
    EXPECT_FALSE(e->Lock(1));
    EXPECT_FALSE(e->HasBackup());
    EXPECT_EQ(e->RemoveBackup(), AE_ERR_FAILED);
    // The address of e is passed, yet a refusal must leave e itself usable, as the calls below go
    // on using it.
    EXPECT_EQ(e->BackupEffect(&e, true), nullptr);
    EXPECT_EQ(e->RestoreAudioEffectBackup(&e), nullptr);
    auto* v = static_cast<CStandInVirtual*>(e);
    EXPECT_EQ(v->UserGlobalPlayStart(), AE_ERR_FAILED);
    EXPECT_EQ(v->UserLocalPlayStop(), AE_ERR_FAILED);
    EXPECT_EQ(v->UserAsynchronCalc(nullptr, 0, nullptr, nullptr), AE_ERR_FAILED);
    // The refusal is traced in two parts.
    EXPECT_TRUE(log.Has("Virtual Stand-In: this is not a real audio effect,"));
    EXPECT_TRUE(log.Has(" can't find corresponding compound effect class!\n"));
    e->Release();
}

// The compound a virtual effect forwards to: a reference while it is asked, its lock, its backup.
TEST(ElementaryEffects, VirtualEffectForwardsToItsCompound) {
    modeltest::TraceLogCapture log;
    auto* compound = new aetest::CGainEffect();
    auto* v = new CStandInVirtual(201, nullptr);
    v->SetOwner(compound);
    IAudioEffect* got = v->GetCompoundEffect();
    EXPECT_EQ(got, compound);
    // One reference is the test's own and one came with the returned pointer. SetOwner adds none,
    // otherwise this would be 3.
    EXPECT_EQ(compound->GetReferenceCount(), 2);
    got->Release();
    // Returns the compound itself without a further reference, so unlike the result of
    // GetCompoundEffect it must not be released.
    EXPECT_EQ(v->CloneIf(false), compound);
    EXPECT_EQ(compound->GetReferenceCount(), 1);
    EXPECT_TRUE(v->Lock(1));
    v->Unlock(1);
    EXPECT_EQ(compound->GetReferenceCount(), 1);
    EXPECT_EQ(v->HasBackup(), compound->HasBackup());
    // The user play methods are refused even when a compound is set. The trace then names the
    // compound's class instead of saying that none was found.
    EXPECT_EQ(v->UserLocalPlayStart(), AE_ERR_FAILED);
    EXPECT_TRUE(log.Has(" use corresponding compound effect class Test Gain!\n"));
    // The virtual effect goes first because it holds the compound without a reference of its own.
    v->Release();
    compound->Release();
}

} // namespace
