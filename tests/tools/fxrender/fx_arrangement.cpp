// Writes a movie file (.OVQ) of one object that plays a WAVE file from the arrangement's start,
// with an effect in the object's chain, for the player's outside check:
//   fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>
//   fx_arrangement <in.wav> <out.ovq> pitch <semitones>   (the tempo slot's tempo-pitch member)
//   fx_arrangement <in.wav> <out.ovq> eq <gain> <freq> <quality> x 4   (the four-band equaliser,
//                  bands Low, Mid1, Mid2, High, each peaking, in the chain a new object gets)
//   fx_arrangement <in.wav> <out.ovq> compound <print.f32> <strength> <mix>   (the cleaning compound
//                  "Denoiser/Dehisser/FFT Filter", its denoiser on with the noise print, raw
//                  float magnitudes per bin, as both channels' prints)
//   fx_arrangement <in.wav> <out.f32> compound-offline <print.f32> <strength> <mix>   (the same
//                  compound run on the WAVE file's first channel, mono float out, delay removed)
//   fx_arrangement <in.wav> <out.f32> compound-offline learn:<seconds>:<print.f32> <strength> <mix>
//                  (the same with the print the denoiser learns from the file's first seconds, as
//                  "Créer échantillon de bruit" has it learned; the print written to <print.f32>)
// The object plays the WAVE file's first channel.
// The file is written by the program's own project writer; the player reads and plays it.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/FxTempoPitch.h"
#include "AudioEffects/FxVirtualDenoiser.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/CompoundEngineAccess.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/Playback.h"
#include "audio/testing.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "RuViCore/CoreLists.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

SampleInfo* FirstTrack(ProjektInfo* p) {
    return CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
}

int Fail(const char* what) {
    std::fprintf(stderr, "fx_arrangement: %s\n", what);
    return 1;
}

// The four-band equaliser as the object's effects place it, its bands set from the values
// (gain, frequency, quality for Low, Mid1, Mid2 and High) and switched on.
bool AddEqualiser(ProjektInfo* p, PlayListEntry* o, const float* values) {
    InitObjectAudioFX(p, o, nullptr, -1);
    IAudioEffect* eq = GetObjectChainEffect(o, 102, true, nullptr, p);
    if (!eq || eq->GetTypeId() != 102)
        return false;
    const int32_t firstIds[4] = {10, 30, 40, 20};
    for (int band = 0; band < 4; ++band) {
        for (int k = 0; k < 3; ++k)
            eq->SetParameterValueById(firstIds[band] + k, values[3 * band + k], true, false);
        eq->SetParameterValueById(firstIds[band] + 3, 0.0f, true, false); // peaking
    }
    eq->SetActive(true);
    return true;
}

// The noise print and the settings of the compound mode.
struct CompoundSettings {
    std::vector<float> print;
    float strength = 50, mix = 40;
    int32_t type = 353; // the generation whose own part is the denoiser
    // The print learned by the denoiser from the first `learnFrames` of this sample instead.
    SampleInfo* learnFrom = nullptr;
    int64_t learnFrames = 0;
    std::string learnedPrint; // where the learned print is written
};
CompoundSettings g_compound;

bool ReadPrint(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 4 * 1025)
        return false;
    g_compound.print.assign(2050, 0.0f);
    std::memcpy(g_compound.print.data(), bytes.data(), std::min(bytes.size(), g_compound.print.size() * 4));
    return true;
}

// A cleaning compound whose denoiser runs with the print and the settings; null when it cannot be made.
CCompoundDenoisDehiss* MakeCompound() {
    auto* c = dynamic_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(g_compound.type, nullptr, 0, nullptr));
    IAudioEffect* denoiser = c ? c->FindDenoiser() : nullptr;
    if (!denoiser)
        return nullptr;
    const int32_t bytes = static_cast<int32_t>(g_compound.print.size() * 4);
    if (bytes > 0) {
        denoiser->SetDataParameter(11, g_compound.print.data(), bytes, true);
        denoiser->SetDataParameter(12, g_compound.print.data(), bytes, true);
    }
    denoiser->SetParameterValueById(0, g_compound.strength, false, true);
    denoiser->SetParameterValueById(1, g_compound.mix, false, true);
    denoiser->SetParameterValueById(26, 0, false, true); // no camcorder profile
    denoiser->SetParameterValueById(27, 0, false, true); // no speech smoothing over bands
    if (g_compound.learnFrom) {
        auto* own = dynamic_cast<CVirtualDenoiser*>(denoiser);
        if (!own || !own->LearnNoisePrintAt(g_compound.learnFrom, 0, g_compound.learnFrames))
            return nullptr;
        std::vector<float> learned(1024, 0.0f);
        if (ReadEffectFloats(denoiser, 11, learned.data(), 1024) != 1024)
            return nullptr;
        std::ofstream o(g_compound.learnedPrint, std::ios::binary);
        o.write(reinterpret_cast<const char*>(learned.data()),
                static_cast<std::streamsize>(learned.size() * 4));
        if (!o)
            return nullptr;
    }
    denoiser->SetPlayMode(0, true);
    c->SetPlayMode(0, true); // the compound itself switched on, as its dialog leaves it
    // Precision setting 2: frames of N samples every N/3, which give the input back exactly.
    if (IAudioEffect* dehisser = c->FindDehisser())
        dehisser->SetParameterValueById(15, 2, false, true);
    return c;
}

// Puts the effect of `kind` into the object's chains: false when it cannot be made.
bool AddEffect(ProjektInfo* p, PlayListEntry* o, const char* kind, float a, float b, float c) {
    const bool pitch = std::strcmp(kind, "pitch") == 0;
    // The echo goes into empty chains; the pitch into the chains a new object gets.
    InitObjectAudioFX(p, o, nullptr, pitch ? -1 : 0);
    if (!GetObjectChains(o))
        return false;
    if (pitch) {
        // Chain 0's tempo container, its tempo-pitch member chosen and switched on.
        IAudioEffect* container = GetObjectChains(o)[0]->FindFirstEff(150, 0x40);
        IAudioEffect* stretch = container ? container->FindFirstEff(148, 0x40) : nullptr;
        if (!stretch)
            return false;
        container->SetParameterValueById(5, 0.0f, true, false);
        stretch->SetActive(true);
        container->SetActive(true);
        stretch->SetParameterValueById(TP_PITCH, a, true, false);
        return true;
    }
    if (std::strcmp(kind, "compound") == 0) {
        CCompoundDenoisDehiss* c = MakeCompound();
        if (!c)
            return false;
        GetObjectChains(o)[1]->AddEffect(c);
        return true;
    }
    IAudioEffect* echo = CreateAudioEffect(41, nullptr, 0, nullptr);
    if (!echo)
        return false;
    echo->SetParameterValueById(0, a, false, true);
    echo->SetParameterValueById(1, b, false, true);
    echo->SetParameterValueById(2, c, false, true);
    echo->SetPlayMode(0, false); // switched on
    GetObjectChains(o)[1]->AddEffect(echo);
    return true;
}

int Make(const char* wave, const char* movie, const char* kind, const float* v) {
    const float a = v[0], b = v[1], c = v[2];
    CProjectLoader loader(wave, nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* source = nullptr;
    if (loader.Load(&source, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !source ||
        source->pi_Type != PI_TYPE_WAVE)
        return Fail("the WAVE file cannot be read");
    const int32_t length = source->pi_Size;
    std::string folder = movie, name = movie;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    name = slash == std::string::npos ? name : name.substr(slash + 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = length;
    d.pd_FileName = name.c_str();
    d.pd_Folder = folder.c_str();
    d.pd_SampleRate = GetVIPSampleRate(source);
    ProjektInfo* p = NewProjekt(&d, 0);
    if (!p)
        return Fail("no arrangement could be made");
    p->pi_Size = length;
    PlayListEntry* o = CreatePlayListEntry("fx_arrangement", __LINE__, 0);
    SampleInfo* track = FirstTrack(p);
    if (!o || !track)
        return Fail("no object could be made");
    o->ple_StartZeit = 0;
    o->ple_EndZeit = o->ple_TempEndZeit = length;
    o->ple_PI = source;
    o->ple_Sample = LockSample(FirstTrack(source));
    o->ple_StartSample = o->ple_OrigStartSample = 0;
    o->ple_EndSample = o->ple_OrigEndSample = length;
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    if (std::strcmp(kind, "eq") == 0 ? !AddEqualiser(p, o, v) : !AddEffect(p, o, kind, a, b, c))
        return Fail("the object's effect chain cannot be made");
    CProjectSaveFile save(movie);
    HMMIO f = save.Open();
    if (!f || WriteArrangementFile(p, movie, f, 0) != 1 || save.Commit() != 1)
        return Fail("the movie file cannot be written");
    DeleteProjekt(p);
    return 0;
}

// The compound on the WAVE file's first channel in mono float blocks of 1024 frames, as the
// object's chain hands it the channel it plays; its output from the reported delay on.
int RunOffline(const char* wave, const char* out) {
    std::ifstream in(wave, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    // The canonical WAVE layout sox writes: 16-bit PCM, the data chunk after 44 bytes or found.
    size_t at = 12;
    int channels = 1;
    std::vector<float> mono;
    while (at + 8 <= file.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &file[at + 4], 4);
        if (std::memcmp(&file[at], "fmt ", 4) == 0) {
            uint16_t c = 0;
            std::memcpy(&c, &file[at + 10], 2);
            channels = c;
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            const size_t frames =
                std::min<size_t>(size, file.size() - at - 8) / (2 * static_cast<size_t>(channels));
            for (size_t i = 0; i < frames; ++i) {
                int16_t v = 0;
                std::memcpy(&v, &file[at + 8 + 2 * static_cast<size_t>(channels) * i], 2);
                mono.push_back(v / 32768.0f);
            }
        }
        at += 8 + size + (size & 1);
    }
    if (mono.empty())
        return Fail("the WAVE file holds no 16-bit samples");
    spectral::RegisterSpectralEngineServices();
    CCompoundDenoisDehiss* c = MakeCompound();
    if (!c || c->SetProperty(11, FORMAT_MONOFLOAT) != 0 ||
        c->UserGlobalPlayStart() != 0)
        return Fail("the compound cannot be made");
    const int32_t latency = c->UserGetPreviewOffsetInSamples();
    std::printf("latency %d\n", latency);
    mono.resize(mono.size() + static_cast<size_t>(latency), 0.0f);
    std::vector<float> result(mono);
    for (size_t i = 0; i < result.size(); i += 1024) {
        const size_t n = std::min<size_t>(1024, result.size() - i);
        if (c->UserSynchronCalc(&result[i], static_cast<int32_t>(n * 4), nullptr) != 0)
            return Fail("the compound refused a block");
    }
    c->Release();
    SetSpectralEngineServices(nullptr);
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(result.data() + latency),
            static_cast<std::streamsize>((result.size() - static_cast<size_t>(latency)) * 4));
    return o ? 0 : Fail("the output cannot be written");
}

// What the movie's object carries after a load: the compound, its denoiser's switch, settings and
// print, printed as one line; 1 when no compound is found.
int ReportCompound(const char* movie) {
    CProjectLoader loader(movie, nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* p = nullptr;
    if (loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !p)
        return Fail("the movie cannot be read");
    SampleInfo* track = FirstTrack(p);
    PlayListEntry* o = track ? CountedListFirst<PlayListEntry>(track->si_PlayListEntryList) : nullptr;
    if (!o)
        return Fail("the movie holds no object");
    for (int32_t i = 0; i < GetObjectChainCount(o); ++i) {
        IAudioEffect* chain = GetObjectChain(o, i);
        IAudioEffect* found = chain ? chain->FindFirstEff(g_compound.type, 0x40) : nullptr;
        auto* c = dynamic_cast<CCompoundDenoisDehiss*>(found);
        if (!c)
            continue;
        IAudioEffect* d = c->FindDenoiser();
        std::vector<float> print(2050, 0.0f);
        const int32_t n = d ? ReadEffectFloats(d, 11, print.data(), 2050) : -1;
        int32_t nonzero = 0;
        for (float v : print)
            nonzero += v != 0;
        std::printf("compound %d in chain %d: denoiser %s, strength %g, mix %g, print %d values (%d not 0), "
                    "precision %g, switched on %d, play mode %u, active %d, bypassed %d, needed %d, chain "
                    "needed %d\n",
                    c->GetTypeId(), i, d && d->IsActive(true) ? "on" : "off",
                    d ? d->GetParameterValueById(0) : -1.0, d ? d->GetParameterValueById(1) : -1.0, n,
                    nonzero, c->FindDehisser() ? c->FindDehisser()->GetParameterValueById(15) : -1.0,
                    c->IsSwitchedOn(), c->GetPlayMode(), c->IsActive(true), c->IsBypassed(true),
                    c->IsProcessingNeeded(), chain->IsProcessingNeeded());
        return 0;
    }
    return Fail("the object carries no compound");
}

// Plays the movie through the playback engine on the virtual clock, with the spectral engine's
// services, into the capture MOVANTO_AUDIO names.
int PlayMovie(const char* movie) {
    spectral::RegisterSpectralEngineServices();
    ProjektInfo* p = LoadProjektFileByType(movie, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    if (!p || p->pi_Type != PI_TYPE_ARRANGEMENT)
        return Fail("the movie cannot be read");
    SetPlayModeWord(p, PLAYMODE_STOP_AT_END);
    win32::audio::UseVirtualClock(true);
    if (StartPlayback(p, 0, 0, 0) != 1)
        return Fail("the movie does not play");
    while (IsPlayingFlagSet()) {
        win32::audio::AdvanceClock(20);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    ReleaseAllPlayUnits();
    for (int i = 0; i < 10; ++i)
        win32::audio::AdvanceClock(20);
    win32::audio::UseVirtualClock(false);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool echo = argc == 7 && std::strcmp(argv[3], "echo") == 0;
    const bool pitch = argc == 5 && std::strcmp(argv[3], "pitch") == 0;
    const bool eq = argc == 16 && std::strcmp(argv[3], "eq") == 0;
    const bool compound = argc == 7 && std::strcmp(argv[3], "compound") == 0;
    const bool offline = argc == 7 && std::strcmp(argv[3], "compound-offline") == 0;
    const bool learn = offline && std::strncmp(argv[4], "learn:", 6) == 0;
    if ((compound || offline) && !learn && !ReadPrint(argv[4]))
        return Fail("the noise print cannot be read (1025 floats at least)");
    if (compound || offline) {
        g_compound.strength = static_cast<float>(std::atof(argv[5]));
        g_compound.mix = static_cast<float>(std::atof(argv[6]));
    }
    if (learn) {
        const char* spec = argv[4] + 6;
        const char* colon = std::strchr(spec, ':');
        if (!colon)
            return Fail("learn:<seconds>:<print.f32> expected");
        g_compound.learnedPrint = colon + 1;
        if (!InitSampleBase())
            return Fail("the sample memory could not be set up");
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        RegisterProjectLoaderServices();
        CProjectLoader loader(argv[1], nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* source = nullptr;
        if (loader.Load(&source, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !source ||
            source->pi_Type != PI_TYPE_WAVE || !FirstTrack(source))
            return Fail("the WAVE file cannot be read");
        g_compound.learnFrom = FirstTrack(source);
        g_compound.learnFrames = static_cast<int64_t>(std::atof(spec) * GetVIPSampleRate(source));
        const int status = RunOffline(argv[1], argv[2]);
        DeleteAllProjekts();
        FreeSampleBase();
        return status;
    }
    if (offline)
        return RunOffline(argv[1], argv[2]);
    if (argc == 3 && std::strcmp(argv[2], "compound-play") == 0) {
        if (!InitSampleBase())
            return Fail("the sample memory could not be set up");
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        RegisterProjectLoaderServices();
        const int status = PlayMovie(argv[1]);
        DeleteAllProjekts();
        FreeSampleBase();
        return status;
    }
    if (argc == 3 && std::strcmp(argv[2], "compound-state") == 0) {
        if (!InitSampleBase())
            return Fail("the sample memory could not be set up");
        RegisterProjectLoaderServices();
        const int status = ReportCompound(argv[1]);
        DeleteAllProjekts();
        FreeSampleBase();
        return status;
    }
    if (!echo && !pitch && !eq && !compound) {
        std::fprintf(stderr,
                     "usage: fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>\n"
                     "       fx_arrangement <in.wav> <out.ovq> pitch <semitones>\n"
                     "       fx_arrangement <in.wav> <out.ovq> eq (<gain> <freq> <quality>) x 4\n"
                     "       fx_arrangement <in.wav> <out.ovq|out.f32> compound|compound-offline <print.f32> "
                     "<strength> <mix>\n");
        return 2;
    }
    if (!InitSampleBase())
        return Fail("the sample memory could not be set up");
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    float values[12] = {};
    for (int i = compound ? 5 : 4; i < argc && i < 16; ++i)
        values[i - 4] = static_cast<float>(std::atof(argv[i]));
    const int status = Make(argv[1], argv[2], argv[3], values);
    DeleteAllProjekts();
    FreeSampleBase();
    return status;
}
