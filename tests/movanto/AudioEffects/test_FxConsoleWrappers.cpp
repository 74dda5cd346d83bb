/*
 * Checks the console wrappers made by the factory for types 301 to 312: their fixed properties,
 * the volume wrapper's refusal to be bypassed, and that audio passes through them untouched.
 * Effects are made through gaintest::Create and held by a pointer that calls Release(). Playback
 * follows a fixed order: GlobalPlayStart, LocalPlayStart, DoEffect, GlobalPlayStop.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "GainFxTestSupport.h"
#include "AudioEffects/FxConsoleWrappers.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Effects end through Release(), not delete, so the smart pointer needs its own deleter.
struct Released {
    void operator()(IAudioEffect* e) const {
        if (e)
            e->Release();
    }
};
using Held = std::unique_ptr<IAudioEffect, Released>;

TEST(ConsoleWrappers, FactoryMakesTheTableAndNothingForTheBase) {
    EXPECT_EQ(gaintest::Create(300), nullptr);
    struct Case {
        int32_t type;
        const char* name;
        int32_t number;
        uint32_t caps;
    };
    const Case cases[] = {{301, "Tunora fx wrapper", -1, 7},
                          {302, "Equalizer", 2, 7},
                          {303, "Distortion", 69, 7},
                          {304, "Volume", 71, 0x303},
                          {305, "DirectX Plugin (Pre)", 70, 7},
                          {306, "DirectX Plugin (Post)", 38, 7},
                          {307, "Dynamics*", 4, 7},
                          {308, "Pan*", 75, 7},
                          {309, "Delay/Reverb*", 39, 7},
                          {310, "Gain*", 72, 7},
                          {311, "AUX Send (Pre)*", 74, 7},
                          {312, "AUX Send (Post)*", 73, 7}};
    for (const Case& k : cases) {
        // Declared before the effect that receives its address, so it is destroyed after it.
        TAudioEffectSettings s = aetest::Settings(0x20);
        Held e(gaintest::Create(k.type, &s));
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->GetTypeId(), k.type);
        EXPECT_STREQ(e->GetName(), k.name);
        EXPECT_TRUE(e->IsActive());
        // Only the low ten bits are compared. 0x303 for the volume type has bits 8 and 9 set and
        // lacks bit 2, unlike the 7 of the others.
        EXPECT_EQ(e->GetCapabilities() & 0x3FF, k.caps) << k.type;
        auto* w = dynamic_cast<CNelkFXWrapper*>(e.get());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetConsoleEffectNumber(), k.number);
    }
    // Built directly because the factory gives null for 300. The type id is 300 although 7 is
    // passed.
    CNelkWrapper base(7, nullptr);
    EXPECT_EQ(base.GetTypeId(), 300);
    EXPECT_NE(std::string(base.GetName()).find("6.0 wrapper basis class"), std::string::npos);
}

TEST(ConsoleWrappers, VolumeWrapperCannotBeBypassedOrSwitchedOff) {
    Held v(gaintest::Create(304));
    // The gain wrapper is the counterpart: the same calls do take effect there.
    Held g(gaintest::Create(310));
    v->SetBypass(true);
    v->SetActive(false);
    EXPECT_FALSE(v->IsBypassed());
    EXPECT_TRUE(v->IsActive());
    g->SetBypass(true);
    g->SetActive(false);
    EXPECT_TRUE(g->IsBypassed());
    EXPECT_FALSE(g->IsActive());
}

TEST(ConsoleWrappers, BlocksPassUnchanged) {
    for (int32_t type = 301; type <= 312; ++type) {
        TAudioEffectSettings s = aetest::Settings(0x20);
        Held e(gaintest::Create(type, &s));
        ASSERT_NE(e, nullptr);
        ASSERT_GE(e->GlobalPlayStart(&s), 0) << type;
        e->SetProperty(4, 7);
        e->SetProperty(5, 7);
        e->LocalPlayStart(0);
        std::vector<float> b = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f, 0.0f, 0.75f, -0.5f};
        const auto before = b;
        TAEISpecificData master{0, nullptr, 0, 0, nullptr};
        // The length is in bytes, 8 floats x 4 = 32. The comparison after it is exact, so even a
        // gain of 1 with rounding errors would fail.
        EXPECT_GE(e->DoEffect(b.data(), static_cast<int32_t>(b.size() * 4), -1, &master, nullptr), 0) << type;
        EXPECT_EQ(b, before) << type;
        e->GlobalPlayStop();
    }
}

} // namespace
