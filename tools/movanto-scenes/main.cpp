// movanto-scenes: places a video file as the one object of a new movie (48 kHz) and runs the
// scene detection on it as the program's command does, printing what it found:
//   scene FRAME W0 W2 W4        a passing SCENE marker of the source (frame number, the three
//                               channel differences)
//   message ID                  the message the DV detection showed (8177 found, 8178 none)
//   message-text TEXT           with --command: a message the command showed
//   piece START END NAME        the objects after cutting, in timeline samples
//   takes COUNT                 the take files written
//   object START END MEDIA      with --read-take: the object range of the take file as the
//                               project reader reads it back (source samples) and its medium
// A file that cannot be read ends the tool with its reason and status 1.
#include "Formate/import/DvRecordingDate.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/vids_avi.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "objects/SceneDetectionDialogs.h"
#include "project/FileInspection.h"
#include "project/ProjectLoader.h"
#include "video/SampleReaders.h"
#include "views/DocCommands.h"

#include <win32/messagebox.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kRate = 48000;

void Usage() {
    std::fprintf(stderr, "usage: movanto-scenes [--dv] [--cut] [--takes FOLDER] VIDEO\n"
                         "       movanto-scenes --command [--dv] VIDEO\n"
                         "       movanto-scenes --read-take TAKE\n"
                         "  (default) the image detection over the whole object\n"
                         "  --dv      the DV detection (recording dates), then the cut at its scenes\n"
                         "  --cut     the object cut at the scenes found\n"
                         "  --takes   the scenes saved as take files in FOLDER\n"
                         "  --command the document's scene detection command (Maj+Z) on the movie: the DV\n"
                         "            question answered by --dv, else the dialog's start and Quitter\n");
}

void PrintScenes(ProjektInfo* source, double rate) {
    for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m)) {
        if (!IsSceneMarker(m) || !EvaluateSceneMarker(m))
            continue;
        const SceneWords w = GetSceneWords(m);
        const long long frame = (w.w[10] & SCENE_FLAG_FRAME_NUMBER)
                                    ? static_cast<long long>(SceneWordsPosition(w))
                                    : static_cast<long long>(m->mle_StartSample * rate / kRate + 0.5);
        std::printf("scene %lld %d %d %d\n", frame, w.w[0], w.w[2], w.w[4]);
    }
}

void PrintPieces(ProjektInfo* movie) {
    for (SampleInfo* t = modelwalk::FirstTrack(movie); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, SI_VIDEO))
                std::printf("piece %d %d %s\n", o->ple_StartZeit, o->ple_EndZeit, o->ple_Name);
}

// The document's command as the menu gives it: the DV question takes the DV detection with dv,
// else the image analysis, whose dialog is started and left with OK.
int RunCommand(ProjektInfo* movie, bool dv) {
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) -> int {
        if (q.kind == "Requester" && q.buttons.size() == 2)
            return dv ? 1 : 2;
        if (CSceneRecognitionDialog* dialog = GetOpenSceneDialog(); dialog && q.kind.rfind("Dialog:", 0) == 0) {
            dialog->StartDetection();
            return IDOK;
        }
        if (q.kind == "MessageBox")
            std::printf("message-text %s\n", q.text.c_str());
        return q.defaultAnswer;
    });
    SetCurrentArrangement(movie);
    const bool ran = RunDocCommand(movie, CMD_SCENE_DETECTION);
    win32::SetAnswerHook(previous);
    return ran ? 0 : 1;
}

int ReadTake(const std::string& path) {
    char media[MAX_PATH] = {};
    int64_t start = 0, end = 0;
    if (!ReadObjectFileRange(path.c_str(), media, &start, &end) || !media[0]) {
        std::fprintf(stderr, "movanto-scenes: %s: no object file that can be read\n", path.c_str());
        return 1;
    }
    std::printf("object %lld %lld %s\n", static_cast<long long>(start), static_cast<long long>(end), media);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool dv = false, cut = false, command = false;
    std::string takes, input, readTake;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dv")
            dv = true;
        else if (a == "--cut")
            cut = true;
        else if (a == "--command")
            command = true;
        else if (a == "--takes" && i + 1 < argc)
            takes = argv[++i];
        else if (a == "--read-take" && i + 1 < argc)
            readTake = argv[++i];
        else if (a.size() > 1 && a[0] == '-') {
            Usage();
            return 2;
        } else if (input.empty())
            input = a;
        else {
            Usage();
            return 2;
        }
    }
    if (input.empty() == readTake.empty()) {
        Usage();
        return 2;
    }
    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-scenes: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    if (!readTake.empty())
        return ReadTake(readTake);

    std::string why;
    ProjektInfo* movie = NewSceneMovie(kRate);
    PlayListEntry* o = movie ? PlaceVideoFile(movie, input.c_str(), dv, &why) : nullptr;
    if (!o) {
        std::fprintf(stderr, "movanto-scenes: %s\n", why.empty() ? "the movie could not be made" : why.c_str());
        return 1;
    }
    ProjektInfo* source = o->ple_PI;
    if (const int32_t state = GetSceneDetectionState(o)) {
        std::fprintf(stderr, "movanto-scenes: %s: scene detection refused (%d)\n", input.c_str(), state);
        return 1;
    }
    const double rate = SourceFrameRate(source);
    if (command) {
        o->ple_Flags |= PLE_SELECTED;
        if (RunCommand(movie, dv) != 0) {
            std::fprintf(stderr, "movanto-scenes: the document has no scene detection command\n");
            return 1;
        }
        PrintScenes(source, rate);
        PrintPieces(movie);
        return 0;
    }
    if (dv) {
        std::printf("message %u\n", RunDVSceneDetection(movie, o));
        PrintScenes(source, rate);
        PrintPieces(movie);
        return 0;
    }
    CSceneRecognition recognition;
    recognition.Init(o);
    recognition.Run(o->ple_StartSample, o->ple_EndSample - 1, nullptr, 0);
    PrintScenes(source, rate);
    if (!takes.empty()) {
        const int32_t written = SaveScenesAsTakes(o, source, o->ple_StartSample, o->ple_EndSample, takes.c_str());
        std::printf("takes %d\n", written);
    }
    if (cut) {
        CutObjectAtScenes(o, o->ple_StartSample, o->ple_EndSample, rate, 0);
        PrintPieces(movie);
    }
    return 0;
}
