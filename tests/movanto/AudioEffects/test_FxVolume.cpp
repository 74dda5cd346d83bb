/*
 * Checks a volume effect whose six values are linked views of one left and right level: setting
 * one of them recalculates the others. The tests create the effect through the factory, set a
 * value by id or index and read the whole set back. Processing a block does not apply the gain;
 * the samples come out as they went in.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "GainFxTestSupport.h"
#include "AudioEffects/FxVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Released {
    void operator()(IAudioEffect* e) const {
        if (e)
            e->Release();
    }
};
using Held = std::unique_ptr<IAudioEffect, Released>;

// The numbers serve both as parameter ids and as indices, so the order matters.
enum : int32_t { LEFT_DB, RIGHT_DB, LEFT_GAIN, RIGHT_GAIN, BALANCE, MASTER };

struct Expect {
    float leftDb, rightDb, leftGain, rightGain, balance, master;
};

// The master tolerance is wider because that value runs in steps of 65535 per unit of gain.
void ExpectValues(IAudioEffect* v, const Expect& e, const char* what) {
    EXPECT_NEAR(v->GetParameterValueById(LEFT_DB), e.leftDb, 0.01) << what;
    EXPECT_NEAR(v->GetParameterValueById(RIGHT_DB), e.rightDb, 0.01) << what;
    EXPECT_NEAR(v->GetParameterValueById(LEFT_GAIN), e.leftGain, 0.001) << what;
    EXPECT_NEAR(v->GetParameterValueById(RIGHT_GAIN), e.rightGain, 0.001) << what;
    EXPECT_NEAR(v->GetParameterValueById(BALANCE), e.balance, 0.001) << what;
    EXPECT_NEAR(v->GetParameterValueById(MASTER), e.master, 1.0) << what;
}

TEST(Volume, FactoryMakesUnityVolumeSwitchedOn) {
    Held v(gaintest::Create(192));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTypeId(), 192);
    EXPECT_STREQ(v->GetName(), GetEffectTypeName(192, false));
    EXPECT_TRUE(v->IsActive());
    // Only two parameters are counted, although ids 0 to 5 can all be read.
    EXPECT_EQ(v->GetParameterCount(), 2);
    ExpectValues(v.get(), {0, 0, 1, 1, 0, 65535}, "new");
}

TEST(Volume, EachFormSetsTheOthers) {
    struct Case {
        const char* what;
        int32_t id;
        float value;
        Expect after;
    };
    // The gain at -50 dB, about 0.00316.
    const float q = std::pow(10.0f, -2.5f);
    // Master is 65535 times the louder gain, and balance is 1 minus quieter / louder, positive
    // when the right is louder. Right at +12 dB gives 3.981 * 65535 = 260899 and 1 - 1 / 3.981 =
    // 0.749. A gain of 0 stays 0 while its level reads -50 dB, and the balance then uses q.
    const Case cases[] = {
        {"left -6 dB", LEFT_DB, -6, {-6, 0, 0.501f, 1, 0.499f, 65535}},
        {"balance 1", BALANCE, 1, {-50, 0, q, 1, 1, 65535}},
        {"balance -0.5", BALANCE, -0.5f, {0, -6.02f, 1, 0.5f, -0.5f, 65535}},
        {"master 131070", MASTER, 131070, {6.02f, 6.02f, 2, 2, 0, 131070}},
        {"left gain 0", LEFT_GAIN, 0, {-50, 0, 0, 1, 1 - q, 65535}},
        {"right gain 0.5", RIGHT_GAIN, 0.5f, {0, -6.02f, 1, 0.5f, -0.5f, 65535}},
        {"right +20 dB held at +12", RIGHT_DB, 20, {0, 12, 1, 3.981f, 0.749f, 260899}},
        {"master past its end", MASTER, 1e9f, {12, 12, 3.981f, 3.981f, 0, 262140}},
        {"balance NaN is its default", BALANCE, NAN, {0, 0, 1, 1, 0, 65535}},
    };
    for (const Case& k : cases) {
        // A fresh effect per case, since a set value changes the others.
        Held v(gaintest::Create(192));
        v->SetParameterValueById(k.id, k.value, true, false);
        ExpectValues(v.get(), k.after, k.what);
    }
}

TEST(Volume, SettingByIndexAndRangesOfTheLinkedValues) {
    Held v(gaintest::Create(192));
    v->SetParameterValueByIndex(MASTER, 32767.5f, true, false);
    // The fraction is dropped: 32767.5 reads back as 32767.
    EXPECT_FLOAT_EQ(v->GetParameterValueById(MASTER), 32767.0f);
    EXPECT_NEAR(v->GetParameterValueById(LEFT_DB), -6.02f, 0.01);
    v->SetParameterValueByIndex(RIGHT_DB, -12, true, false);
    EXPECT_NEAR(v->GetParameterValueById(RIGHT_GAIN), 0.251f, 0.001);
    float lo = 0, hi = 0, def = 0;
    EXPECT_TRUE(v->GetParameterRangeById(MASTER, &lo, &hi, &def));
    EXPECT_EQ(std::vector<float>({lo, hi, def}), std::vector<float>({0, 262140, 65535}));
    EXPECT_FALSE(v->GetParameterRangeById(BALANCE, &lo, nullptr, &def));
    EXPECT_TRUE(v->GetParameterRangeById(LEFT_DB, &lo, nullptr, nullptr));
    // 6 is one past the last id.
    EXPECT_FALSE(v->GetParameterRangeById(6, &lo, &hi, &def));
    EXPECT_EQ(v->UpdateParameter(6), 0);
}

TEST(Volume, ProcessingLeavesTheBufferUnchanged) {
    Held v(gaintest::Create(192));
    // If applied, a tenth of the gain would visibly change these small samples.
    v->SetParameterValueById(LEFT_DB, -20, true, false);
    auto* c = dynamic_cast<CVolume*>(v.get());
    ASSERT_NE(c, nullptr);
    std::vector<int16_t> b = {1, 2, 3, 4};
    // The size is in bytes: four 16-bit samples.
    EXPECT_EQ(c->UserSynchronCalc(b.data(), 8, nullptr), 0);
    EXPECT_EQ(b, std::vector<int16_t>({1, 2, 3, 4}));
}

} // namespace
