#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEngineLog.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectLabels.h"
#include "FactoryStandIns.h"
#include "core/LoggerRegistry.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace fxtest;

namespace {

// The sharp stands before the letter and H lies between #A and C, so H plus 1 is C. A shift of 13
// leaves D alone instead of giving #D. A fraction such as 0.5 empties the name, but 2.00001 still
// counts as 2 and takes G to A.
TEST(MusicalKeys, TransposeMovesByWholeSemitonesAndWraps) {
    struct Case {
        const char* key;
        double semitones;
        const char* expected;
    } cases[] = {
        {"A", 3, "C"},   {"H", 1, "C"},       {"E", 0.5, ""},  {"C", -1, "H"}, {"#F", 12, "#F"},
        {"C", -12, "C"}, {"D", 13, "D"},      {"D", -13, "D"}, {"D", 0, "D"},  {"X", 2, "X"},
        {"#C", 2, "#D"}, {"G", 2.00001, "A"}, {"G", -0.3, ""},
    };
    for (const Case& c : cases) {
        char key[4] = {};
        std::snprintf(key, sizeof key, "%s", c.key);
        TransposeKeyName(key, c.semitones);
        EXPECT_STREQ(key, c.expected) << c.key << " " << c.semitones;
    }
    TransposeKeyName(nullptr, 2); // nothing happens
}

// From C to A it is 9 up or 3 down, so -3 wins; from C to #F both ways are 6 and the result is +6.
// Upper and lower case are equal.
TEST(MusicalKeys, DistanceTakesTheShorterWayUpwardsOnATie) {
    struct Case {
        const char* a;
        const char* b;
        bool found;
        int32_t semitones;
    } cases[] = {
        {"C", "A", true, -3}, {"C", "#F", true, 6},  {"D", "C", true, -2}, {"#C", "C", true, -1},
        {"C", "X", false, 0}, {"c", "C", true, 0},   {"h", "c", true, 1},  {"", "C", false, 0},
        {"#G", "A", true, 1}, {"A", "#G", true, -1},
    };
    for (const Case& c : cases) {
        // 99 lies outside any distance in the table, so a result that was not written would show.
        // The value is compared just for pairs that were found.
        int32_t s = 99;
        EXPECT_EQ(KeyDistance(c.a, c.b, &s), c.found) << c.a << " " << c.b;
        if (c.found)
            EXPECT_EQ(s, c.semitones) << c.a << " " << c.b;
    }
}

// The flag 0x4000 goes before the name: "Beat" is kind 1 without it and 32 with it. "3 Bars" is a
// bar but "Sidebar" is not, so containing "bar" is not enough.
TEST(BeatMarkers, KindsByNameFlagAndSubstring) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t kind;
    } cases[] = {
        {"Beat", 0, 1},       {"data END", 0, 2}, {"Loop end", 0, 4},     {"Bar", 0, 8},
        {"Quar", 0, 16},      {"3 Bars", 0, 8},   {"", 0, 0x8000},        {"Intro", 0, 0x8000},
        {"Beat", 0x4000, 32}, {"bar", 0, 8},      {"Sidebar", 0, 0x8000},
    };
    for (const Case& c : cases) {
        MarkerListEntry m{};
        std::snprintf(m.mle_Name, sizeof m.mle_Name, "%s", c.name);
        m.mle_Flags = c.flags;
        EXPECT_EQ(BeatMarkerKindOf(&m), c.kind) << c.name;
    }
    EXPECT_EQ(BeatMarkerKindOf(nullptr), 0);
    MarkerListEntry special{};
    std::snprintf(special.mle_Name, sizeof special.mle_Name, "Drop");
    // Kind 32 is shown under the marker's own name, while kind 2 has a fixed text and needs no
    // marker.
    EXPECT_STREQ(BeatMarkerKindName(32, &special), "Drop");
    EXPECT_STREQ(BeatMarkerKindName(2, nullptr), "Data end");
    EXPECT_EQ(BeatMarkerKindName(64, nullptr), nullptr);
}

// The length is divided by the factor: 1000 / 0.5 = 2000. 1000 / 2 = 500 is raised to the minimum
// 600, and 30000 / 0.5 = 60000 is cut to 32768. A factor of 0 leaves the length unchanged.
TEST(BlockLength, ScaledByTheFactorWithinItsBounds) {
    struct Case {
        int32_t length, minimum;
        double factor;
        bool noLimit;
        int32_t expected;
    } cases[] = {
        {1000, 100, 0.5, false, 2000}, {40000, 100, 1.0, false, 32768}, {40000, 100, 1.0, true, 40000},
        {1000, 600, 2.0, false, 600},  {1000, 100, 0.0, false, 1000},   {30000, 10, 0.5, false, 32768},
    };
    for (const Case& c : cases) {
        int32_t l = c.length;
        EXPECT_EQ(ScaleBlockLength(&l, c.minimum, c.factor, c.noLimit), c.expected);
        EXPECT_EQ(l, c.expected);
    }
}

TEST(AudioEngineLog, LinesEndInCarriageReturnLineFeedAtTheItemsLevel) {
    modeltest::TraceLogCapture log;
    EXPECT_EQ(AudioEngineLogItem().GetLevel(), 1);
    LogAudioEngine("first\nsecond\n");
    LogAudioEngine("kept\r\nas it is\n");
    LogAudioEngine(nullptr);
    // Stops here if nothing was captured, since the last check looks for missing text and would
    // pass on an empty log.
    ASSERT_TRUE(log.Has("as it is"));
    const std::string text = log.Text();
    EXPECT_NE(text.find("first\r\nsecond\r\n"), std::string::npos);
    EXPECT_NE(text.find("kept\r\nas it is\n"), std::string::npos);
    // Text that already holds a carriage return is passed on untouched, including its bare line
    // feed at the end.
    EXPECT_EQ(text.find("kept\r\nas it is\r\n"), std::string::npos);
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t t : {101, 102, 24, 46, 84, 191, 148, 149})
            classes.Add(t, t == 46 ? BuildEchoStandIn : BuildStandIn);
        classes.Add(150, BuildContainerStandIn);
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 44100;
        sample.si_Flags = SI_MEMORY;
        object.ple_Sample = &sample;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    }
    void TearDown() override { FreeObjectAudioFX(&object); }
    IAudioEffect* Add(int32_t chain, int32_t type, bool on) {
        IAudioEffect* e = CreateAudioEffect(type, nullptr, 0, nullptr);
        // ASSERT needs a function that returns void, so an EXPECT and an early return take its
        // place.
        EXPECT_NE(e, nullptr) << type;
        if (!e)
            return nullptr;
        e->SetActive(on);
        GetObjectChain(&object, chain)->AddEffect(e);
        return e;
    }
    std::string LabelsOf() {
        char text[96] = "Clip";
        AppendEffectLabels(text, sizeof text, &object);
        return text;
    }
    StandInClasses classes;
    std::unique_ptr<ProjektInfo> arrangement;
    SampleInfo sample{};
    PlayListEntry object{};
};

TEST_F(Labels, ActiveEffectsAreLabelledInTableOrderPerChain) {
    EXPECT_EQ(LabelsOf(), "Clip");
    Add(1, 46, true);  // an echo, chain 1
    Add(0, 101, true); // "Graph EQ", chain 0
    Add(0, 84, false); // a compressor that is off
    // The echo was added first but is named last, so the order of adding does not count. The
    // compressor is switched off and leaves no label.
    EXPECT_EQ(LabelsOf(), "Clip  EQ  ECHO");
    int marker = 0;
    object.ple_DxPlugins = &marker;
    EXPECT_EQ(LabelsOf(), "Clip  EQ  ECHO  DirectX");
    // The pointer leads to a local variable, and TearDown still works on the object after that
    // variable is gone.
    object.ple_DxPlugins = nullptr;
    // Inside the tempo container: the tempo-pitch effect when it is switched on.
    IAudioEffect* container = Add(0, 150, true);
    IAudioEffect* tempo = FindEffectOfGroup(container, 148, false);
    ASSERT_NE(tempo, nullptr);
    tempo->SetActive(true);
    EXPECT_NE(LabelsOf().find("  TS"), std::string::npos);
    // A short buffer stays terminated.
    char tiny[8] = "Clip";
    // "Clip" and "  EQ" make 8 characters and need 9 bytes with the terminator, so even the first
    // label does not fit whole.
    AppendEffectLabels(tiny, sizeof tiny, &object);
    EXPECT_LT(std::strlen(tiny), sizeof tiny);
}

TEST_F(Labels, AnEffectIsFoundInItsChainAndNotInAnother) {
    IAudioEffect* echo = Add(1, 46, true);
    IAudioEffect* eq = Add(0, 101, true);
    EXPECT_TRUE(IsEffectInChain(GetObjectChain(&object, 1), echo, 0));
    EXPECT_FALSE(IsEffectInChain(GetObjectChain(&object, 0), echo, 0));
    // A plain effect may stand in for the chain and then contains itself.
    EXPECT_TRUE(IsEffectInChain(eq, eq, 0));
    EXPECT_FALSE(IsEffectInChain(nullptr, eq, 0));
    EXPECT_TRUE(EffectExists(eq));
    EXPECT_FALSE(EffectExists(nullptr));
}

} // namespace
