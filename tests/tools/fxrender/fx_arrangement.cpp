// Writes a movie file (.OVQ) of one object that plays a WAVE file from the arrangement's start,
// with an effect in the object's chain, for the player's outside check:
//   fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>
//   fx_arrangement <in.wav> <out.ovq> pitch <semitones>   (the tempo slot's tempo-pitch member)
//   fx_arrangement <in.wav> <out.ovq> eq <gain> <freq> <quality> x 4   (the four-band equaliser,
//                  bands Low, Mid1, Mid2, High, each peaking, in the chain a new object gets)
// The object plays the WAVE file's first channel.
// The file is written by the program's own project writer; the player reads and plays it.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FxTempoPitch.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/Playback.h"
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
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    const bool echo = argc == 7 && std::strcmp(argv[3], "echo") == 0;
    const bool pitch = argc == 5 && std::strcmp(argv[3], "pitch") == 0;
    const bool eq = argc == 16 && std::strcmp(argv[3], "eq") == 0;
    if (!echo && !pitch && !eq) {
        std::fprintf(stderr, "usage: fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>\n"
                             "       fx_arrangement <in.wav> <out.ovq> pitch <semitones>\n"
                             "       fx_arrangement <in.wav> <out.ovq> eq (<gain> <freq> <quality>) x 4\n");
        return 2;
    }
    if (!InitSampleBase())
        return Fail("the sample memory could not be set up");
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    float values[12] = {};
    for (int i = 4; i < argc && i < 16; ++i)
        values[i - 4] = static_cast<float>(std::atof(argv[i]));
    const int status = Make(argv[1], argv[2], argv[3], values);
    DeleteAllProjekts();
    FreeSampleBase();
    return status;
}
