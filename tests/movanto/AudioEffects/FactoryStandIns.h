// Stand-ins that the factory tests register for the rows of the type table: pass-through effects
// answering the row's type id with the parameters the tempo code reads, a chain that keeps what is
// added to it, and a DSP library whose answers and reports the test sets and reads.
#pragma once

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/ElementaryEffects.h"

#include <vector>

namespace fxtest {

// A pass-through effect of a type: parameters 0 (tempo or factor), 1 (pitch), 3, 5, 6, 13, 17, 22
// and 1013, and presets 0..2 in bank 0 and preset 0 in bank 1 that set parameter 22 to 10 + number
// (bank 1: parameter 13 to 5).
class CStandInEffect : public CAudioEffect {
public:
    CStandInEffect(int32_t type, const TAudioEffectSettings* s, int32_t built)
        : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH, s), type(type), builtAs(built) {
        const int32_t ids[] = {0, 1, 3, 5, 6, 13, 17, 22, 1013};
        for (int32_t id : ids)
            AddParameter(id, "p", -1000.0f, 1000.0f, id == 0 ? 1.0f : 0.0f, 0);
        const int32_t pid[1] = {22};
        for (int i = 0; i < 3; ++i) {
            const float v[1] = {10.0f + i};
            AddPreset(i == 0 ? "Reset" : "Preset", v, pid, 1, 0);
        }
        const int32_t bid[1] = {13};
        const float bv[1] = {5.0f};
        AddPreset("Bank", bv, bid, 1, 1);
        SetStateFlags(EFFECT_MODIFIED);
    }
    int32_t GetTypeId() override { return type; }
    const char* GetName() override { return GetEffectTypeName(type, false); }
    // A tempo effect works while its factor or pitch is not neutral; others always.
    bool IsProcessingNeeded() override {
        if (type != 148 && type != 149 && type != 156)
            return true;
        return GetParameterValueById(0) != 1.0f || GetParameterValueById(1) != 0.0f;
    }
    // Feature query 5 of the tempo/pitch effect: the high-quality algorithm is there.
    int32_t Command(int32_t code, void*) override { return code == 5 && type == 148 ? featureAnswer : -1; }
    int32_t type;
    int32_t builtAs;
    int32_t featureAnswer = 1;
};

// The tempo/pitch/resample container: a chain of a tempo/pitch and a resample stand-in, with the
// selection in parameter 5 (1.0: resample).
class CStandInContainer : public CAudioEffChain {
public:
    explicit CStandInContainer(const TAudioEffectSettings* s) : CAudioEffChain(0, 3, s) {
        typeId = 150;
        AddParameter(5, "Select", 0.0f, 1.0f, 0.0f, 0);
        AddEffect(new CStandInEffect(148, s, 148));
        AddEffect(new CStandInEffect(149, s, 149));
        GetEffectAt(1)->SetActive(false);
    }
    int32_t GetTypeId() override { return 150; }
    const char* GetName() override { return "Tempo-Pitch/Resample"; }
    int32_t UserApplyDeferredChange(uint32_t, uint32_t) override {
        ++deferred;
        return 0;
    }
    int32_t deferred = 0;
};

// A virtual stand-in (a part of a compound).
class CStandInVirtual : public CVirtualAudioEffect {
public:
    CStandInVirtual(int32_t type, const TAudioEffectSettings* s)
        : CVirtualAudioEffect(nullptr, 3, s), type(type) {}
    int32_t GetTypeId() override { return type; }
    const char* GetName() override { return "Virtual Stand-In"; }
    int32_t type;
};

inline IAudioEffect* BuildStandIn(int32_t type, const TAudioEffectSettings* s) {
    return new CStandInEffect(type, s, type);
}
// Echo rows answer 41 whatever they were built for.
inline IAudioEffect* BuildEchoStandIn(int32_t type, const TAudioEffectSettings* s) {
    return new CStandInEffect(41, s, type);
}
inline IAudioEffect* BuildContainerStandIn(int32_t, const TAudioEffectSettings* s) {
    return new CStandInContainer(s);
}
inline IAudioEffect* BuildVirtualStandIn(int32_t type, const TAudioEffectSettings* s) {
    return new CStandInVirtual(type, s);
}

// The DSP library of a test.
struct FakeLibrary {
    struct ReportSeen {
        int32_t code, type;
    };
    std::vector<ReportSeen> reports;
    std::vector<int32_t> asked;
    std::vector<int32_t> creationKindSeen;
    bool supplies = false;
    std::vector<int32_t> failedTypes;

    static FakeLibrary*& Current() {
        static FakeLibrary* current = nullptr;
        return current;
    }
    static IAudioEffect* Create(int32_t type, TAudioEffectSettings* s, uint32_t) {
        FakeLibrary* l = Current();
        l->asked.push_back(type);
        l->creationKindSeen.push_back(s ? s->creationKind : -1);
        return l->supplies ? new CStandInEffect(type, s, -1) : nullptr;
    }
    static void Report(int32_t code, const char*, int32_t type, const void*) {
        Current()->reports.push_back({code, type});
    }
    static bool Failed(int32_t type) {
        for (int32_t t : Current()->failedTypes)
            if (t == type)
                return true;
        return false;
    }
    FakeLibrary() {
        Current() = this;
        DspLibraryServices s{Create, Report, Failed};
        SetDspLibraryServices(&s);
    }
    ~FakeLibrary() {
        SetDspLibraryServices(nullptr);
        Current() = nullptr;
    }
};

// Registers stand-ins for the rows a test builds and takes them out again afterwards.
struct StandInClasses {
    std::vector<int32_t> types;
    void Add(int32_t type, AudioEffectBuilder b = BuildStandIn) {
        // The factory registers the program's own classes on first use; that comes first, so a
        // stand-in is not replaced by the real class afterwards.
        HasAudioEffectClass(type);
        if (RegisterAudioEffectClass(type, b))
            types.push_back(type);
    }
    ~StandInClasses() {
        for (int32_t t : types)
            RegisterAudioEffectClass(t, nullptr);
        RegisterBuiltInEffectClasses();
    }
};

} // namespace fxtest
