// Effects for the chain tests: a stereo float effect of any type id that adds its parameter 0 to
// every sample and counts its calls, registered with the factory for the types the tests create;
// a chain fixture that registers them and takes them out again.
#pragma once

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/CompoundChain.h"
#include "AudioEffects/ElementaryEffects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace chaintest {

// Parameter ids of the test effect: 0 the added offset, 1 a level; type 81 uses the ids 7 and 3
// (in that order), so its ids are neither 0, 1 nor ascending; type 41 (the echo) has its level
// as id 3, the parameter that selects an echo's range set.
class COffsetEffect : public CAudioEffect {
public:
    COffsetEffect(int32_t type, const TAudioEffectSettings* s)
        : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT, s), type(type) {
        idOffset = type == 81 ? 7 : 0;
        idLevel = (type == 81 || type == EFFECT_TYPE_ECHO) ? 3 : 1;
        AddParameter(idOffset, "Offset", -10.0f, 10.0f, 0.0f, 0);
        AddParameter(idLevel, "Level", 0.0f, 100.0f, 50.0f, 0);
        const float init[2] = {1.0f, 2.0f};
        AddFloatDataParameter(20, "Curve", 2, init, 2, 0);
        ++alive;
    }
    ~COffsetEffect() override { --alive; }
    int32_t GetTypeId() override { return type; }
    const char* GetName() override { return GetEffectTypeName(type, false); }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) override {
        float add = GetParameterValueById(idOffset);
        auto* f = static_cast<float*>(buffer);
        for (int32_t i = 0, n = bytes / 4; i < n; ++i)
            f[i] += add;
        ++calcs;
        return 0;
    }
    int32_t UserGlobalPlayStart() override { return failGlobalStart ? -9 : 0; }
    int32_t LocalPlayStop() override {
        int32_t r = CAudioEffect::LocalPlayStop();
        return stopAnswer ? stopAnswer : r;
    }
    const void* GetUserStateData(int32_t* size) override {
        *size = static_cast<int32_t>(user.size());
        return user.empty() ? nullptr : user.data();
    }
    int32_t SetUserStateData(const void* data, int32_t size, int32_t) override {
        const auto* b = static_cast<const uint8_t*>(data);
        user.assign(b, b + size);
        return 0;
    }
    int32_t Command(int32_t code, void* data) override {
        commands.push_back({code, static_cast<int32_t>(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    void SetCalcState() { SetState(EFFECT_CALC); }
    void SetOpenedState() { SetState(EFFECT_OPENED); }

    int32_t type;
    int32_t idOffset, idLevel;
    int32_t calcs = 0;
    bool failGlobalStart = false;
    int32_t stopAnswer = 0;
    std::vector<uint8_t> user;
    std::vector<std::pair<int32_t, int32_t>> commands;
    static inline std::atomic<int32_t> alive{0};
};

inline IAudioEffect* BuildOffset(int32_t type, const TAudioEffectSettings* s) {
    return new COffsetEffect(type, s);
}
inline COffsetEffect* AsOffset(IAudioEffect* e) {
    return dynamic_cast<COffsetEffect*>(e);
}

// A compound holding its three spectral parts (stand-in virtual parts owned by it).
class CTestCompound : public CCompoundEffChain {
public:
    explicit CTestCompound(int32_t type = 203) : CCompoundEffChain(type, 0, 3, nullptr) {}
    int32_t GetTypeId() override { return typeId; }
};

class CTestPart : public CVirtualAudioEffect {
public:
    CTestPart(IAudioEffect* owner, int32_t type) : CVirtualAudioEffect(owner, 3, nullptr), type(type) {
        AddParameter(0, "Amount", 0.0f, 1.0f, 0.5f, 0);
    }
    int32_t GetTypeId() override { return type; }
    void SetTypeId(int32_t id) override { type = id; }
    const char* GetName() override { return "Test Part"; }
    int32_t type;
};

// A compound of type 203 with its parts 200, 201 and 202.
inline CTestCompound* MakeCompound() {
    auto* c = new CTestCompound(203);
    for (int32_t t : {200, 201, 202})
        c->AddEffect(new CTestPart(c, t));
    return c;
}

// The fixture: the chain and the offset effects are what the factory builds for the test types.
class ChainTest : public ::testing::Test {
protected:
    static constexpr int32_t kTypes[] = {22, 41, 61, 81, 121, 148, 171};
    void SetUp() override {
        ASSERT_TRUE(RegisterEffectChainClass());
        for (int32_t t : kTypes)
            ASSERT_TRUE(RegisterAudioEffectClass(t, BuildOffset)) << t;
        aliveBefore = COffsetEffect::alive.load();
    }
    void TearDown() override {
        for (int32_t t : kTypes)
            RegisterAudioEffectClass(t, nullptr);
        RegisterBuiltInEffectClasses(); // the built-in classes of those types come back
        EXPECT_EQ(COffsetEffect::alive.load(), aliveBefore) << "an effect was leaked or released twice";
    }
    // A new chain through the factory, with the given types added in order.
    static CAudioEffChain* Chain(std::initializer_list<int32_t> types = {}) {
        auto* c = dynamic_cast<CAudioEffChain*>(CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr));
        for (int32_t t : types)
            c->AddEffect(CreateAudioEffect(t, nullptr, 0, nullptr));
        return c;
    }
    static std::vector<int32_t> Types(IAudioEffect* chain) {
        std::vector<int32_t> v;
        for (int32_t i = 0; IAudioEffect* e = chain->GetEffectAt(i); ++i)
            v.push_back(e->GetTypeId());
        return v;
    }
    int32_t aliveBefore = 0;
};

inline TAudioEffectSettings PlaySettings(uint32_t scheme) {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = scheme;
    s.sampleRate = 44100;
    s.scheme = 7;
    return s;
}

// Holds an effect's lock on another thread until the holder ends.
class ForeignHolder {
public:
    explicit ForeignHolder(IAudioEffect* e)
        : m_thread([this, e] {
              e->Lock(0);
              m_held = true;
              while (!m_release)
                  std::this_thread::yield();
              e->Unlock(0);
          }) {
        while (!m_held)
            std::this_thread::yield();
    }
    ~ForeignHolder() {
        m_release = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_held{false}, m_release{false};
    std::thread m_thread;
};

} // namespace chaintest
