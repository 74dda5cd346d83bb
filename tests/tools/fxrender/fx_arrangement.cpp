// Writes a movie file (.OVQ) of one object that plays a WAVE file from the arrangement's start,
// with an effect in the object's chain, for the player's outside check:
//   fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>
// The object plays the WAVE file's first channel.
// The file is written by the program's own project writer; the player reads and plays it.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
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

int Make(const char* wave, const char* movie, float mix, float delay, float feedback) {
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
    InitObjectAudioFX(p, o, nullptr, 0);
    IAudioEffect* echo = CreateAudioEffect(41, nullptr, 0, nullptr);
    if (!GetObjectChains(o) || !echo)
        return Fail("the object's effect chain cannot be made");
    echo->SetParameterValueById(0, mix, false, true);
    echo->SetParameterValueById(1, delay, false, true);
    echo->SetParameterValueById(2, feedback, false, true);
    echo->SetPlayMode(0, false); // switched on
    GetObjectChains(o)[1]->AddEffect(echo);
    CProjectSaveFile save(movie);
    HMMIO f = save.Open();
    if (!f || WriteArrangementFile(p, movie, f, 0) != 1 || save.Commit() != 1)
        return Fail("the movie file cannot be written");
    DeleteProjekt(p);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 || std::strcmp(argv[3], "echo") != 0) {
        std::fprintf(stderr, "usage: fx_arrangement <in.wav> <out.ovq> echo <dry/wet> <delay> <feedback>\n");
        return 2;
    }
    if (!InitSampleBase())
        return Fail("the sample memory could not be set up");
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    const int status = Make(argv[1], argv[2], static_cast<float>(std::atof(argv[4])),
                            static_cast<float>(std::atof(argv[5])), static_cast<float>(std::atof(argv[6])));
    DeleteAllProjekts();
    FreeSampleBase();
    return status;
}
