// tempotool: the program's beat detection, tempo module stretch and attack finder on sound files.
//   tempotool beats <wav>                    beat positions, tempo, phase, status, alternatives
//   tempotool stretch <wav> <factor> <type> <out.wav>
//                                            RunStretch by the type into a WAVE file
//   tempotool command <wav> <factor> <out.wav>
//                                            the tempo command's order of algorithms
//   tempotool resample <wav> <factor> <out.wav>
//                                            the wave tempo change's resample
//   tempotool attack <wav> <frame> <next|previous>
//   tempotool wizard <wav> [bar start]       the BPM wizard's analysis: tempo, sets, and the bars
//                                            and beats it writes as DSP markers
// Sound files are read and written through the program's project loader and writer.
#include "DspNew/AttackFinder.h"
#include "DspNew/BeatMarkers.h"
#include "DspNew/BpmTools.h"
#include "DspNew/StretchEngine.h"
#include "DspNew/TempoModule.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "model/ProjektConstruction.h"
#include "project/ProjectLoader.h"
#include "project/WaveProjectLoading.h"

#include <windows.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tempotool beats <wav> | stretch <wav> <factor> <type> <out.wav> |\n"
                         "       command <wav> <factor> <out.wav> | attack <wav> <frame> <next|previous>\n");
    return 2;
}

// Returns the project only when the loader reports S_OK, hands back a project and that project is
// a wave; otherwise it prints the path and returns null, which main turns into exit code 1. The
// loader object ends with this function, while the project goes on to the caller.
ProjektInfo* Load(const char* path) {
    CProjectLoader loader(path, nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* p = nullptr;
    if (loader.Load(&p, PLM_ALONE, nullptr, 0, 0, -1, 120.0f) != S_OK || !p || p->pi_Type != PI_TYPE_WAVE) {
        std::fprintf(stderr, "tempotool: %s: not a sound file that can be read\n", path);
        return nullptr;
    }
    return p;
}

// An empty wave project of round(N x factor) frames beside out, with the source's markers.
ProjektInfo* StretchTarget(ProjektInfo* source, double factor, const std::string& out) {
    // The first sample record stands for the whole source: its bit depth and flags go into the
    // target, and a source without one yields null before anything is created.
    SampleInfo* first = CountedListFirst<SampleInfo>(source->pi_SampleInfoList);
    if (!first)
        return nullptr;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the folder comes out
    // empty and the name is the whole text. For "a/b.wav" the last slash is at 1, which gives the
    // folder "a/" and the name "b.wav". Only forward slashes split the path.
    std::string folder = out.substr(0, out.find_last_of('/') + 1);
    if (folder.empty())
        folder = "./";
    const std::string name = out.substr(out.find_last_of('/') + 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = source->pi_SampleInfoList.count;
    // The product is rounded to the nearest frame, not cut off: 1001 frames at factor 1.5 are
    // 1501.5 and become 1502.
    d.pd_Sample.sd_Length = static_cast<int32_t>(std::llround(source->pi_Size * factor));
    d.pd_Sample.sd_Bits = first->si_Bits;
    d.pd_Sample.sd_Flags = first->si_Flags & ~0x20000000u;
    d.pd_SampleRate = source->pi_Periods;
    // The description holds bare pointers into name and folder, so both strings must stay alive
    // and unchanged until NewProjekt has returned.
    d.pd_FileName = name.c_str();
    d.pd_Folder = folder.c_str();
    ProjektInfo* target = NewProjekt(&d, 0);
    if (!target)
        return nullptr;
    target->pi_Size = d.pd_Sample.sd_Length;
    target->pi_BPM = source->pi_BPM;
    // The markers are copied across the source's whole length, before any stretch has run. The
    // stretch verb moves them to the new length afterwards with ScaleMarkersAfterStretch.
    CopyMarkersInRange(source, target, 0, source->pi_Size);
    return target;
}

int Save(ProjektInfo* p, const std::string& out) {
    // Success is exactly 1 here, so any other result counts as a failed write and nothing is
    // printed to stdout.
    if (SaveProjektAsWaveFile(out.c_str(), p) != 1) {
        std::fprintf(stderr, "tempotool: %s could not be written\n", out.c_str());
        return 1;
    }
    std::printf("frames %d\n", p->pi_Size);
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        std::printf("marker %s %d\n", m->mle_Name, m->mle_StartSample);
    return 0;
}

// Analyses the first sample record only. A project without one, or one whose values cannot be
// read, ends in exit code 1 with no message.
int Beats(ProjektInfo* p) {
    std::vector<float> frames, a;
    SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    if (!s || !ReadTrackValues(s, &a))
        return 1;
    // The values are scaled up to the range of 16-bit samples before the analysis, so 0.5 becomes
    // 16384.
    for (float& x : a)
        x *= 32768.0f;
    tempo::BeatAnalysis r;
    // The vector counts single values, the analysis wants frames: 88200 values in two channels are
    // 44100 frames. The flag after it is true for a single channel.
    tempo::AnalyseFrames(a.data(), static_cast<int64_t>(a.size()) / s->si_Channels, s->si_Channels == 1, &r,
                         false);
    std::printf("beats");
    for (int32_t b : r.beats)
        std::printf(" %d", b);
    std::printf("\ntempo %.2f\nphase %d\nstatus %d\nalternatives", r.tempo.bpm, r.tempo.phase,
                r.tempo.status);
    for (double t : r.tempo.alternatives)
        std::printf(" %.2f", t);
    std::printf("\npeaks");
    for (int i = 0; i < 7; ++i)
        std::printf(" %.2f:%.0f", r.tempo.peaks[i], r.tempo.masses[i]);
    std::printf("\n");
    return 0;
}

// Works on the wizard's shared state, so the order matters: clear it, set the range, analyse, set
// the bar start, and only then write the markers into the project.
int Wizard(ProjektInfo* p, int32_t barStart) {
    bpm::ResetBpmWrapper();
    bpm::ClearAnalysisResult();
    // This must stay a reference: the range set below and the analysis's results then live in the
    // shared record instead of a local copy.
    bpm::BpmAnalysisResult& r = bpm::Bpm().result;
    r.analysisStart = 0;
    r.analysisEnd = p->pi_Size;
    if (!bpm::AnalyseTempoForWizard(p, &r, 0)) {
        std::fprintf(stderr, "tempotool: the wizard's analysis did not run\n");
        return 1;
    }
    std::printf("tempo %.3f\nstatus %d\nsets", r.tempo, r.status);
    for (int32_t i = 0; i < r.setCount; ++i)
        std::printf(" %.3f", r.sets[i].tempo);
    // The bar start comes from the command line, or is 0 when it was not given, and has to be set
    // before WriteBeatMarkers runs.
    bpm::SetBarStartBeat(barStart, 4);
    bpm::WriteBeatMarkers(p);
    std::printf("\nmarkers");
    for (auto* m = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); m; m = CountedListNext(m))
        std::printf(" %u:%u", m->dme_Position, m->dme_Status);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string verb = argv[1];
    // This comes first because SampleBase is dereferenced right after it, and the services are
    // registered before Load uses the project loader.
    if (!InitSampleBase()) {
        std::fprintf(stderr, "tempotool: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    stretch::RegisterStretchEngineServices();
    tempo::RegisterTempoModuleServices();
    ProjektInfo* p = Load(argv[2]);
    if (!p)
        return 1;
    if (verb == "beats")
        return Beats(p);
    if (verb == "wizard")
        return Wizard(p, argc > 3 ? std::atoi(argv[3]) : 0);
    // The argument count must match exactly. A verb with the wrong count matches no branch and
    // drops through to the usage text at the end.
    if (verb == "stretch" && argc == 6) {
        const double factor = std::atof(argv[3]);
        const int type = std::atoi(argv[4]);
        ProjektInfo* target = StretchTarget(p, factor, argv[5]);
        if (!target)
            return 1;
        // The module is initialised for this pair of projects, then configured with factor and
        // type, and only then run. The type given here must be the one passed to RunStretch below.
        tempo::InitTempoModule(p, target);
        tempo::ConfigureTempoModule(p, target, factor, 1.0, type);
        // The beat types stretch between the target's beats: analysed when it has none.
        if ((type == 3 || type == 5) && CountBeatMarkers(target, 0) == 0)
            tempo::AnalyseBeats(p, target, 0, 1, nullptr, nullptr, 0);
        const int32_t r = tempo::RunStretch(p, target, 0, 0, type);
        if (r != tempo::kDone) {
            std::fprintf(stderr, "tempotool: the stretch did not run (%d)\n", r);
            return 1;
        }
        // Runs only after a successful stretch, and before Save, which prints the marker positions
        // and so shows them scaled.
        ScaleMarkersAfterStretch(target, factor, 0);
        return Save(target, argv[5]);
    }
    if (verb == "command" && argc == 5) {
        const double factor = std::atof(argv[3]);
        ProjektInfo* target = StretchTarget(p, factor, argv[4]);
        if (!target)
            return 1;
        // The command takes the factor as a float, while the target's length was computed from the
        // double.
        SpeedCommandRecord command{SPEED_COMMAND_TIME_STRETCH, static_cast<float>(factor), 0};
        if (ChangeWaveProjectSpeedNow(p, target, &command, 0) != 1) {
            std::fprintf(stderr, "tempotool: the tempo command did not run\n");
            return 1;
        }
        return Save(target, argv[4]);
    }
    if (verb == "resample" && argc == 5) {
        const double factor = std::atof(argv[3]);
        ProjektInfo* target = StretchTarget(p, factor, argv[4]);
        if (!target)
            return 1;
        SpeedCommandRecord command{SPEED_COMMAND_RESAMPLE, static_cast<float>(factor), 0};
        if (ChangeWaveProjectSpeedNow(p, target, &command, 0) != 1) {
            std::fprintf(stderr, "tempotool: the resample did not run\n");
            return 1;
        }
        return Save(target, argv[4]);
    }
    if (verb == "attack" && argc == 5) {
        SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        const int32_t frame = std::atoi(argv[3]);
        const std::string way = argv[4];
        // Every word other than "next" searches backwards; the word itself is not checked.
        const int32_t r = way == "next" ? FindNextAttackIn(p, s, frame) : FindPreviousAttackIn(p, s, frame);
        std::printf("attack %d\n", r);
        return 0;
    }
    // Reached by an unknown verb or a wrong argument count, but only after the file was loaded, so
    // an unreadable file is reported before a mistyped verb.
    return Usage();
}
