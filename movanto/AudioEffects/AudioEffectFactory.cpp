#include "AudioEffects/AudioEffectFactory.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/ElementaryEffects.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/FxEchoReverbEnhancer.h"
#include "AudioEffects/FxGainEffects.h"
#include "AudioEffects/FxParametric.h"
#include "AudioEffects/FxTempoPitchWrapper.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <mutex>
#include <unordered_map>

namespace {

enum class Source : uint8_t {
    Unknown,      // no row: null, always reported
    Nothing,      // a row that builds nothing (300): null without report
    BuiltIn,      // the registered class
    Virtual,      // the registered class, only with FACTORY_ALLOW_VIRTUAL
    LibraryFirst, // the DSP library, else the registered class
    LibraryOnly,  // only the DSP library
};

constexpr int32_t NO_PRESET = -1;

struct TypeRow {
    Source source = Source::Unknown;
    int32_t buildType = 0; // the type whose class is built (40 builds 46)
    int32_t preset = NO_PRESET;
};

TypeRow Row(Source s, int32_t build, int32_t preset) {
    TypeRow r;
    r.source = s;
    r.buildType = build;
    r.preset = preset;
    return r;
}

TypeRow LookupRow(int32_t t) {
    auto in = [t](int32_t low, int32_t high) { return t >= low && t <= high; };
    const Source B = Source::BuiltIn, LF = Source::LibraryFirst, LO = Source::LibraryOnly;
    switch (t) {
    case 1:
    case 3:
    case 15:
    case 17:
    case 22:
        return Row(B, t, 1);
    case 40:
        return Row(B, 46, 0);
    case 41:
        return Row(B, 41, 0);
    case 46:
        return Row(B, 46, 0);
    case 47:
        return Row(B, 47, 3);
    case 48:
        return Row(B, 48, 2);
    case 49:
        return Row(B, 49, 1);
    case 50:
        return Row(B, 50, 4);
    case 51:
        return Row(B, 51, 5);
    case 53:
        return Row(B, 53, 6);
    case 55:
        return Row(B, 55, 7);
    case 60:
    case 61:
    case 62:
    case 81:
    case 120:
    case 121:
    case 122:
    case 147:
    case 148:
    case 149:
    case 171:
    case 172:
    case 190:
    case 191:
    case 192:
        return Row(B, t, 1);
    case 101:
    case 102:
        return Row(LF, t, NO_PRESET);
    case 142:
    case 143:
    case 144:
    case 150:
    case 156:
    case 193:
    case 203:
    case 353:
    case 363:
        return Row(LF, t, 1);
    case 151:
    case 194:
    case 234:
    case 235:
    case 236:
        return Row(LO, t, 1);
    case 200:
    case 201:
    case 202:
    case 350:
    case 351:
    case 352:
    case 360:
    case 361:
    case 362:
        return Row(Source::Virtual, t, 1);
    case 237:
    case 400:
    case 401:
    case 241:
        return Row(LO, t, 0);
    case 238:
    case 239:
    case 240:
    case 242:
        return Row(LO, t, NO_PRESET);
    case 300:
        return Row(Source::Nothing, t, NO_PRESET);
    default:
        break;
    }
    if (in(24, 30))
        return Row(B, t, t - 24);
    if (in(43, 45))
        return Row(B, t, t - 35);
    if (in(63, 67) || in(123, 127) || in(301, 312))
        return Row(B, t, 1);
    if (in(84, 88))
        return Row(B, t, t - 84);
    return TypeRow{};
}

bool BuildsOwnClass(Source s) {
    return s == Source::BuiltIn || s == Source::Virtual || s == Source::LibraryFirst;
}

std::mutex g_classMutex;
std::unordered_map<int32_t, AudioEffectBuilder>& Classes() {
    static std::unordered_map<int32_t, AudioEffectBuilder> classes;
    return classes;
}
std::once_flag g_elementaryOnce;

DspLibraryServices g_dsp{}; // set at start-up
bool g_dspSet = false;      // set at start-up

// The built-in classes are registered before the first look-up and before the first other
// registration, so that a class registered later replaces the built-in one.
thread_local bool t_registeringBuiltIns = false;
void EnsureBuiltInClasses() {
    if (t_registeringBuiltIns)
        return;
    std::call_once(g_elementaryOnce, [] {
        t_registeringBuiltIns = true;
        RegisterBuiltInEffectClasses();
        t_registeringBuiltIns = false;
    });
}

AudioEffectBuilder FindBuilder(int32_t type) {
    EnsureBuiltInClasses();
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto it = Classes().find(type);
    return it == Classes().end() ? nullptr : it->second;
}

IAudioEffect* AskLibrary(int32_t type, TAudioEffectSettings* settings, uint32_t flags) {
    return (g_dspSet && g_dsp.createEffect) ? g_dsp.createEffect(type, settings, flags) : nullptr;
}

bool LibraryEntryFailed(int32_t type) {
    return g_dspSet && g_dsp.isEntryFailed && g_dsp.isEntryFailed(type);
}

// Without the DSP library code the report goes to the trace in its log form.
void Report(int32_t code, int32_t type) {
    if (g_dspSet && g_dsp.report) {
        g_dsp.report(code, nullptr, type, nullptr);
        return;
    }
    const char* name = GetEffectTypeName(type, false);
    switch (code) {
    case FACTORY_REPORT_UNKNOWN_TYPE:
        TraceLog("The effect: \"%s\" [%d] is not handled.\n", name, type);
        break;
    case FACTORY_REPORT_NOTHING_BUILT:
        TraceLog("Neither DSPDLL nor HOST effect was instantiated: \"%s\" [%d]\n", name, type);
        break;
    default:
        TraceLog("Internal DSP error: Effect will be ignored. DLL-ONLY creation. \"%s\" [%d]\n", name, type);
        break;
    }
}

void WriteCreationKind(int32_t type, TAudioEffectSettings* s) {
    switch (type) {
    case 148:
    case 151:
        s->creationKind = 1;
        break;
    case 147:
    case 149:
        s->creationKind = 2;
        break;
    case 156:
        s->creationKind = 4;
        break;
    case 237:
    case 400:
    case 401:
        if (s->scheme == 4)
            s->creationKind = 8;
        break;
    default:
        break;
    }
}

void ApplyStartPreset(IAudioEffect* e, int32_t preset) {
    int32_t p = preset;
    if (!e->HasPreset(p, 0)) {
        if (!e->HasPreset(1, 0))
            return;
        p = 1;
    }
    e->ApplyPreset(p, 0, 0);
    if (e->HasPresetBank(1))
        e->ApplyPreset(p, 0, 1);
    e->TakeModified(true);
}

} // namespace

bool RegisterAudioEffectClass(int32_t type, AudioEffectBuilder builder) {
    if (!BuildsOwnClass(LookupRow(type).source))
        return false;
    EnsureBuiltInClasses();
    std::lock_guard<std::mutex> lock(g_classMutex);
    if (builder)
        Classes()[type] = builder;
    else
        Classes().erase(type);
    return true;
}

bool RegisterAudioEffectClassIfAbsent(int32_t type, AudioEffectBuilder builder) {
    if (!builder || !BuildsOwnClass(LookupRow(type).source))
        return false;
    std::lock_guard<std::mutex> lock(g_classMutex);
    Classes().emplace(type, builder);
    return true;
}

void RegisterBuiltInEffectClasses() {
    RegisterEffectChainClass();
    RegisterElementaryEffects();
    RegisterEchoReverbEnhancerEffectClasses();
    RegisterFilterEffectClasses();
    RegisterCleaningEffectClasses();
    RegisterGainStageEffectClasses();
    RegisterTempoPitchEffectClasses();
}

bool HasAudioEffectClass(int32_t type) {
    return FindBuilder(type) != nullptr;
}

void SetDspLibraryServices(const DspLibraryServices* services) {
    NoteServiceSeam("SetDspLibraryServices", services != nullptr);
    g_dspSet = services != nullptr;
    g_dsp = services ? *services : DspLibraryServices{};
    NoteServiceTable("SetDspLibraryServices", &g_dsp);
}

bool IsVirtualEffectType(int32_t type) {
    return LookupRow(type).source == Source::Virtual;
}

IAudioEffect* CreateAudioEffect(int32_t type, TAudioEffectSettings* settings, uint32_t flags,
                                IAudioHost* host) {
    if (settings)
        settings->host = AudioHostHandle(host ? host : GetProgramAudioHost());
    const TypeRow row = LookupRow(type);
    if (settings)
        WriteCreationKind(type, settings);

    IAudioEffect* effect = nullptr;
    int32_t report = 0;
    auto buildOwn = [&]() {
        if (AudioEffectBuilder b = FindBuilder(row.buildType))
            return b(row.buildType, settings);
        TraceLog("CreateAudioEffect: no class of type %d is part of this program\n", row.buildType);
        return static_cast<IAudioEffect*>(nullptr);
    };
    switch (row.source) {
    case Source::Unknown:
        report = FACTORY_REPORT_UNKNOWN_TYPE;
        break;
    case Source::Nothing:
        break;
    case Source::BuiltIn:
        effect = buildOwn();
        break;
    case Source::Virtual:
        if (flags & FACTORY_ALLOW_VIRTUAL)
            effect = buildOwn();
        break;
    case Source::LibraryFirst:
        effect = AskLibrary(type, settings, flags);
        if (!effect && !(flags & FACTORY_LIBRARY_ONLY)) {
            effect = buildOwn();
            if (!effect)
                report = FACTORY_REPORT_NOTHING_BUILT;
        } else if (!effect) {
            report = FACTORY_REPORT_LIBRARY_ONLY_FAILED;
        }
        break;
    case Source::LibraryOnly:
        if (type == 240 && !(settings && (settings->playScheme & 0x400))) {
            report = FACTORY_REPORT_NOTHING_BUILT;
            break;
        }
        effect = AskLibrary(type, settings, flags);
        if (!effect)
            report = (type == 151 || !(flags & FACTORY_LIBRARY_ONLY)) ? FACTORY_REPORT_NOTHING_BUILT
                                                                      : FACTORY_REPORT_LIBRARY_ONLY_FAILED;
        break;
    }

    if (!effect) {
        if (report == FACTORY_REPORT_UNKNOWN_TYPE || (report != 0 && !LibraryEntryFailed(type)))
            Report(report, type);
        return nullptr;
    }

    if (host && !effect->GetHost())
        effect->SetHost(host);
    if (settings) {
        if (settings->sampleRate > 0)
            effect->SetProperty(1, settings->sampleRate);
        if (settings->playScheme & 0x400) {
            if (TAudioEffectSettings* own = effect->GetSettings()) {
                TAudioEffectSettings copy = *own;
                copy.playScheme |= 0x400;
                effect->SetSettings(&copy);
            }
        }
        if ((settings->scheme == 0 || settings->scheme == 3) && effect->GetEffectKind() != 2 &&
            !effect->IsActive(true))
            effect->SetStateFlags(EFFECT_NO_LATENCY_CACHE);
    }
    if (row.preset != NO_PRESET)
        ApplyStartPreset(effect, row.preset);
    return effect;
}

IAudioEffect* CreateEffectChainOfTypes(const int32_t* types, int32_t count, TAudioEffectSettings* settings,
                                       IAudioHost* host) {
    if (!types || count <= 0)
        return nullptr;
    IAudioEffect* chain = CreateAudioEffect(1, settings, 0, host);
    if (!chain)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (types[i] == 0)
            continue;
        IAudioEffect* e = CreateAudioEffect(types[i], settings, 0, host);
        if (!e)
            continue;
        // The chain takes over the reference of an effect it accepts.
        if (e->GetEffectKind() == 1 || chain->AddEffect(e) < 0)
            e->Release();
    }
    return chain;
}

namespace {
struct TypeName {
    int32_t type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {0, "Audio Effect"},
    {1, "Audio Effect Chain"},
    {3, "no effect"},
    {5, "Sample Effect"},
    {15, "short to float converter"},
    {17, "mono to stereo converter"},
    {22, "Reverb"},
    {24, "reverb"},
    {25, "medium"},
    {26, "long"},
    {27, "short"},
    {28, "huge"},
    {29, "dark"},
    {30, "metallic"},
    {41, "Echo/Delay"},
    {42, "Echo with Feedback"},
    {43, "Robotize"},
    {44, "Medium"},
    {45, "Long"},
    {46, "no echo"},
    {47, "1/8 delay"},
    {48, "1/4 delay"},
    {49, "1/2 delay"},
    {50, "normal"},
    {51, "metallic"},
    {52, "One Delay"},
    {53, "one delay"},
    {54, "MultiTap"},
    {55, "multi tap"},
    {61, "Distortion"},
    {62, "no distortion"},
    {63, "soft"},
    {64, "medium"},
    {65, "hard"},
    {66, "warm"},
    {67, "sweep"},
    {81, "Compressor"},
    {82, "AnalogCompressor"},
    {83, "Synchrones Gate"},
    {84, "no compressor"},
    {85, "normal"},
    {86, "hard"},
    {87, "soft"},
    {88, "leveler"},
    {89, "Expander"},
    {90, "Limiter"},
    {91, "Limiter100"},
    {92, "limiter max"},
    {93, "limiter"},
    {94, "Gate"},
    {95, "gate"},
    {101, "Graph EQ"},
    {102, "Param EQ"},
    {121, "parametric EQ"},
    {122, "filter none"},
    {123, "filter wah"},
    {124, "low cut"},
    {125, "high cut"},
    {126, "mid boost"},
    {127, "high boost"},
    {141, "tempo-pitch"},
    {148, "tempo-pitch"},
    {149, "resample"},
    {150, "Tempo-Pitch/Resample"},
    {151, "tempo-pitch multi"},
    {155, "Pitch Shifter"},
    {156, "Invisible Resample"},
    {157, "Advanced Pitch Shifter"},
    {158, "Elastic Audio"},
    {171, "Stereo Enhancer"},
    {172, "Karaoke"},
    {190, "Analyzer"},
    {191, "Object Volume"},
    {193, "Declipper"},
    {194, "DeclickerDecrackler"},
    {200, "Denoiser"},
    {201, "Dehisser"},
    {202, "FFT Filter"},
    {203, "Denoiser/Dehisser/FFT Filter"},
    {210, "Declicker/Decrackler"},
    {212, "Declicker"},
    {222, "Decrackler"},
    {234, "Multiband Dynamics"},
    {235, "MB Stereo Enhancer"},
    {236, "Dynamics"},
    {237, "Advanced Dynamics"},
    {238, "Multiband Dynamics (MM)"},
    {239, "Brilliance Enhancer"},
    {240, "Room Simulation"},
    {241, "Amp Simulation"},
    {242, "Vocoder"},
    {243, "SpectrInt"},
    {244, "WOX3DEffect"},
    {245, "Headphone Surround"},
    {300, "NelkWrapper"},
    {301, "NelkWrapperFX"},
    {302, "NelkWrapperEq"},
    {303, "NelkWrapperDist"},
    {304, "NelkWrapperVolume"},
    {305, "NelkWrapperDxPre"},
    {306, "NelkWrapperDxPost"},
    {307, "NelkWrapperOldDyn"},
    {308, "NelkWrapperPan"},
    {309, "NelkWrapperDelay"},
    {310, "NelkWrapperGain"},
    {311, "NelkWrapperAuxPre"},
    {312, "NelkWrapperAuxPost"},
    {350, "Denoiser"},
    {351, "Dehisser"},
    {352, "FFT Filter"},
    {353, "Denoiser/Dehisser/FFT Filter"},
    {360, "Denoiser"},
    {361, "Dehisser"},
    {362, "FFT Filter"},
    {363, "Denoiser/Dehisser/FFT Filter"},
    {400, "Advanced Dynamics"},
    {401, "Advanced Dynamics"},
};
constexpr TypeName kNumberedNames[] = {
    {200, "Denoiser 1"},     {201, "Dehisser 1"},     {202, "FFT Filter 1"},   {203, "Den/Deh/Fft 1"},
    {237, "Adv.Dynamics 1"}, {350, "Denoiser 2"},     {351, "Dehisser 2"},     {352, "FFT Filter 2"},
    {353, "Den/Deh/Fft 2"},  {360, "Denoiser 3"},     {361, "Dehisser 3"},     {362, "FFT Filter 3"},
    {363, "Den/Deh/Fft 3"},  {400, "Adv.Dynamics 2"}, {401, "Adv.Dynamics 3"},
};

template <size_t N> const char* FindName(const TypeName (&table)[N], int32_t type) {
    for (const TypeName& n : table)
        if (n.type == type)
            return n.name;
    return nullptr;
}
} // namespace

const char* GetEffectTypeName(int32_t type, bool numbered) {
    if (numbered)
        if (const char* n = FindName(kNumberedNames, type))
            return n;
    const char* n = FindName(kTypeNames, type);
    return n ? n : "unknown Effect ID";
}
