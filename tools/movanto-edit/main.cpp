// movanto-edit: runs a script of editing operations on a WAVE file (as a wave project in sample
// memory), a movie file or a new arrangement, then saves it through the project writer (a wave
// project as a WAVE file, an arrangement as a movie file) and, with --mixdown, writes the
// arrangement's sound through the engine's wave export; with --frame, the arrangement's picture at
// a position as the video engine renders it, as a PNG file. A line that cannot be run ends the
// tool with its reason before anything is written.
#include "DspNew/StretchEngine.h"
#include "DspNew/TempoModule.h"
#include "audio/Mixdown.h"
#include "DocumentCommand.h"
#include "TransitionOps.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "core/ConfiguredDirectories.h"
#include "audio/samples/SampleKernels.h"
#include "audio/samples/SbGlobals.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/MediaPlacement.h"
#include "model/ModelFileServices.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectVolume.h"
#include "objects/ObjectVolumeDlg.h"
#include "objects/MasterTempo.h"
#include "objects/ProcessedCopies.h"
#include "objects/RangeOperations.h"
#include "objects/RubberCurveCreation.h"
#include "objects/TrackEditing.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "project/TakeFiles.h"
#include "project/WaveProjectLoading.h"
#include "vfx/VideoEffectPage.h"
#include "video/PhotoProjects.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "titles/TitleObjects.h"
#include "titles/TitleText.h"
#include "titles/TitleProjects.h"
#include "titles/Transitions.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <win32/dialog.h>
#include <win32/messagebox.h>
#include "video/FramePictureFile.h"
#include <win32/png.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Exit status for a command line that cannot be understood. A run that fails later, on the script,
// the input, an operation or an output, ends with 1 instead, so a calling script can tell a wrong
// call from failed work.
constexpr int kUsageExit = 2;

// The text goes to standard error, for --help too, so standard output carries just what the
// operations print. The limits quoted here (600 for the slider, the argument order of rubber-curve
// and so on) are written out by hand and have to follow the checks in RunLine.
void Usage() {
    std::fprintf(
        stderr,
        "usage: movanto-edit [--save OUT] [--mixdown OUT.wav] [--frame POS OUT.png]... [--transitions DIR] "
        "INPUT SCRIPT\n"
        "  INPUT   a WAVE file, a movie file (.OVQ), or new:TRACKS[:RATE] for a new arrangement\n"
        "  SCRIPT  a file of operations, one a line ('-': standard input); # starts a comment\n"
        "  --save  where the result goes (default: INPUT; required for new:)\n"
        "  --frame the arrangement's picture at POS as the video engine renders it (repeatable)\n"
        "  --transitions the transitions folder DIR (its 3D series in DIR/3dSeries)\n"
        "Operations (POS: samples, or seconds with the suffix s):\n"
        "  range FROM TO | cursor POS | source FROM TO (the placed object's span of its file; a video's "
        "sound\n"
        "    takes the same)\n"
        "  place FILE TRACK POS | import FILE TRACK POS (the same: as the program's import and drop\n"
        "    place a file, a video with its sound on the track below, a sound at the movie's rate)\n"
        "  select TRACK INDEX | select-all | deselect-all | dump | markers (each as its type, position and "
        "name)\n"
        "  flags (each object as its track, start-end and its two flag words in hex)\n"
        "  marker TYPE POS NAME (a marker of the type with its name) | track-name TRACK NAME\n"
        "  delete-range | extract-range | copy-range | cut-range | paste-range\n"
        "  copy | cut | paste | duplicate | group | ungroup | split | delete | toggle-off\n"
        "  reverse | normalize (processed copies beside the saved file)\n"
        "  tempo BPM (objects keep their musical positions)\n"
        "  save-as PATH (a wave project as a hard-disk project; the edits go on there)\n"
        "  volume DB | insert-tracks COUNT | delete-tracks FIRST LAST | undo | redo\n"
        "  command ID [NUMBER] (a command of the arrangement's document; NUMBER answers its\n"
        "    number requester) | mixdown-hdp PATH.HDP (the hard-disk mixdown, its WAVE beside)\n"
        "  volume-popup POSITION (the movie's volume popup, its slider at 0 .. 600)\n"
        "  object-properties [NAME] (the current object's properties: the information page's\n"
        "    texts as \"field ID TEXT\" lines; NAME renames the object through the dialog)\n"
        "  place-picture PICTURE.bmp TRACK POS | size-pos LEFT TOP RIGHT BOTTOM (the placed object's\n"
        "    rectangle in percent of the frame, as the effect pages set it)\n"
        "  rubber-curve TRACK INDEX PARAMETER KIND SCALE SHAPE PERIOD LOW HIGH FIRST SECOND PHASE\n"
        "    (the object's curve filled through the curve creation dialogs)\n"
        "  transition OBJECT MENU-INDEX [LENGTH] (the transition menu's item on the object, OBJECT as\n"
        "    TRACK:INDEX of its clips, with '<' the transition at its start)\n"
        "  series FROM TO NAME (the 3D transition series NAME over the cuts from FROM to TO)\n"
        "  beats OBJECT FILE (the beat times of FILE as the sound object's markers, every fourth a\n"
        "    bar, and the cuts of the first track moved onto them)\n"
        "  video-effect ID VALUE (the placed object's effect parameter ID switched on at VALUE, as\n"
        "    the effect pages show it) | pitch SEMITONES (the placed sound transposed, its tempo kept)\n"
        "  write-preset ifx|afx|cfx|tfx|tak PATH (the placed object as a video-effect, audio-effect,\n"
        "    clip-effect or title preset file or as a take, as the program's save commands write it)\n");
}

// Compares the tail without regard to case, so "Film.OVQ" matches ".ovq". The path has to be
// longer than the extension: a file called just ".ovq" does not count as having it, and the
// subtraction cannot run below the start of the string.
bool HasExtension(const std::string& path, const char* ext) {
    const size_t e = std::strlen(ext);
    return path.size() > e && strcasecmp(path.c_str() + path.size() - e, ext) == 0;
}

// stat follows symbolic links, so a link to a regular file passes, while a folder, a pipe or a
// device does not. The result is a snapshot; the later open can still fail and is checked on its
// own.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A loaded wave project copied into sample memory, where edits never reach the file it came from.
ProjektInfo* WaveInMemory(ProjektInfo* loaded, const std::string& name) {
    // The first track stands for the whole sound: its format decides the copy's bits and channels.
    // A project without a track or without samples is refused here, before a description with a
    // zero length is built.
    SampleInfo* s = modelwalk::FirstTrack(loaded);
    if (!s || s->si_Size <= 0)
        return nullptr;
    const bool stereo = (s->si_Flags & SI_STEREO) != 0;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    // The copy gets the length and rate of the loaded project but SI_MEMORY in its flags, which is
    // what makes NewProjekt lay it out in memory rather than beside the source file.
    d.pd_Sample.sd_Length = loaded->pi_Size;
    d.pd_Sample.sd_Bits = s->si_Bits;
    d.pd_Sample.sd_Flags = SI_MEMORY | (stereo ? SI_STEREO : SI_MONO);
    d.pd_SampleRate = loaded->pi_Periods;
    d.pd_FileName = name.c_str();
    d.pd_Folder = loaded->pi_DirName;
    ProjektInfo* p = NewProjekt(&d, 0);
    if (!p)
        return nullptr;
    p->pi_Size = loaded->pi_Size;
    SampleInfo* t = modelwalk::FirstTrack(p);
    // The sample width picks the copy routine: one byte a sample goes through the 8-bit copy, and
    // whatever else through the 16-bit one. A new sample format needs its own branch here, or it
    // is handled as shorts.
    const bool copied = s->si_BytesPerSample == 1
                            ? CopySampleMemory8(s, t, 0, 0, s->si_Size, IDS_PROGRESS_SAVING)
                            : CopySampleMemDownShort(s, t, 0, 0, s->si_Size, IDS_PROGRESS_SAVING);
    // A copy that reports success but ends with another length counts as failed too, as the edits
    // would then run on a shortened sound. The half-filled project is deleted before null goes
    // back; the loaded one is left alone for the caller.
    if (!copied || t->si_Size != s->si_Size) {
        DeleteProjekt(p);
        return nullptr;
    }
    return p;
}

// The file as the project loader reads it on its own: a sound, video or picture file becomes a
// wave project (with its reader or picture); parent gives the rate it is read at.
ProjektInfo* LoadMedia(const std::string& path, ProjektInfo* parent, std::string* why) {
    if (!IsFile(path)) {
        *why = path + ": " + std::strerror(errno ? errno : ENOENT);
        return nullptr;
    }
    CProjectLoader loader(path.c_str(), nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* p = nullptr;
    // PLM_ALONE asks for the file as a project of its own. Success takes three things together:
    // S_OK, a project, and the wave type, so a file that loads as an arrangement is turned down
    // with the same message as an unreadable one.
    const HRESULT hr = loader.Load(&p, PLM_ALONE, parent, 0, 0, -1, 120.0f);
    if (hr != S_OK || !p || p->pi_Type != PI_TYPE_WAVE) {
        *why = path + ": not a sound, video or picture file that can be read";
        return nullptr;
    }
    return p;
}

// Narrows LoadMedia to plain sound. Videos and pictures also arrive as wave projects there, so the
// type alone does not tell them apart; the video and picture bits of the sample flags do. In both
// failing cases the reason from LoadMedia is replaced by the shorter WAVE one.
ProjektInfo* LoadWave(const std::string& path, std::string* why) {
    ProjektInfo* p = LoadMedia(path, nullptr, why);
    if (p && (p->pi_SampleFlags & (SI_VIDEO | SI_PICTURE))) {
        *why = path + ": not a WAVE file that can be read";
        return nullptr;
    }
    if (!p)
        *why = path + ": not a WAVE file that can be read";
    return p;
}

// The state that lives from one script line to the next. RunLine takes it by reference because
// lines change it: save-as swaps the project, and the placing operations set the object that later
// lines refine.
struct Session {
    ProjektInfo* project = nullptr;
    // The object that source, size-pos, video-effect, pitch and write-preset work on. It is null
    // until a place, import or place-picture line has run, and those operations refuse to run
    // while it is null. The selection plays no part in it.
    PlayListEntry* lastPlaced = nullptr;
    // Samples a second, used to turn positions written in seconds into samples. main replaces the
    // default with the opened project's rate when that is above zero.
    int32_t rate = 48000;
};

// A position as written: samples, or seconds with the suffix s.
bool ParsePosition(const std::string& text, int32_t rate, int32_t* out) {
    // At a rate of 48000, "1.5s" gives 72000 and "72000" gives the same; "1.5" is refused, as a
    // sample position has to be whole. Negative numbers, infinities, numbers out of range and
    // trailing characters are refused as well, and out is left untouched then.
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno != 0 || !std::isfinite(v) || v < 0)
        return false;
    const bool seconds = *end == 's';
    if (seconds)
        ++end;
    if (*end != 0 || (!seconds && v != std::floor(v)))
        return false;
    // Seconds are rounded to the nearest sample, not cut off, so a time like 0.1s does not land a
    // sample early through its binary fraction. The limit is tested on the double, before the
    // cast: at 48000, 44739s still fits in 32 bits and 44740s (2147520000) does not.
    const double samples = seconds ? std::round(v * rate) : v;
    if (samples > 2147483647.0)
        return false;
    *out = static_cast<int32_t>(samples);
    return true;
}

// Takes a whole decimal number that fills the text. "0x10" stops at the x and "12a" at the a, so
// both are refused. The value is held in a long and compared with the 32-bit limits before the
// cast, so a large number is refused and not wrapped.
bool ParseInt(const std::string& text, int32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The output is plain lines meant for comparing runs: the track index counts from 0, and objects
// come in the order of their track's list. Positions on the track are printed first, then the span
// of the source, both in samples.
void Dump(ProjektInfo* p) {
    std::printf("size %d\n", p->pi_Size);
    int index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            std::printf("track %d: %d-%d source %d-%d group %d volume %d%s\n", index, o->ple_StartZeit,
                        o->ple_EndZeit, o->ple_StartSample, o->ple_EndSample, o->ple_Group, o->ple_Volume,
                        modelwalk::IsSelected(o) ? " selected" : "");
}

// Walks the lists from the front, with both numbers counted from 0, and gives null when either
// list ends first. With two objects on track 1, (1, 1) is the second of them and (1, 2) is null.
PlayListEntry* ObjectAt(ProjektInfo* p, int32_t track, int32_t index) {
    SampleInfo* t = modelwalk::FirstTrack(p);
    for (int32_t i = 0; t && i < track; ++i)
        t = modelwalk::NextTrack(t);
    PlayListEntry* o = modelwalk::FirstObject(t);
    for (int32_t i = 0; o && i < index; ++i)
        o = modelwalk::NextObject(o);
    return o;
}

// Runs one line; false with the reason.
bool RunLine(Session& s, const std::vector<std::string>& w, std::string* why) {
    // p is the project as it was when the line began. save-as changes s.project but not p, so code
    // after such a change must read the session again.
    ProjektInfo* p = s.project;
    // w must hold at least the operation's name; main skips empty lines before calling, so w[0]
    // exists.
    const std::string& op = w[0];
    const bool arrangement = modelwalk::IsArrangement(p);
    // The three helpers write the reason themselves and hand back the verdict, which lets a branch
    // end in "return args(0) && done(...)". args counts the words after the name, so n arguments
    // mean n + 1 words, and it has to come before w[1] and later words are read.
    auto args = [&](size_t n) {
        if (w.size() != n + 1) {
            *why = op + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    auto needArrangement = [&]() {
        if (!arrangement)
            *why = op + " works on arrangements only";
        return arrangement;
    };
    // For operations that report failure without saying why. The message covers both a refusal and
    // a call that found nothing to do, such as a command with no object selected, since the result
    // does not tell them apart. Either one stops the script.
    auto done = [&](bool ok) {
        if (!ok)
            *why = op + " was refused or changed nothing";
        return ok;
    };
    // Commands of the document without arguments.
    static const std::map<std::string, UINT> kCommands = {
        {"copy", CMD_COPY_OBJECTS},      {"cut", CMD_CUT_OBJECTS},       {"duplicate", CMD_DUPLICATE},
        {"delete", CMD_DELETE_SELECTED}, {"toggle-off", CMD_TOGGLE_OFF}, {"select-all", CMD_SELECT_ALL},
    };
    // An empty range (FROM equal to TO) is accepted, and TO may equal the project's size. With a
    // size of 96000 at 48000 a second, "range 1s 2s" is valid and "range 1s 3s" is refused.
    if (op == "range") {
        int32_t from, to;
        if (!args(2))
            return false;
        if (!ParsePosition(w[1], s.rate, &from) || !ParsePosition(w[2], s.rate, &to) || from > to ||
            to > p->pi_Size) {
            *why = "range: not a range inside the project (0 .. " + std::to_string(p->pi_Size) + ")";
            return false;
        }
        // The movie keeps its range in its start and end markers, as the ruler sets them.
        SetRangeMarkers(p, from, to);
        // The range is also kept in RangeInfo, after the markers have been set. Both have to hold
        // the same span, whatever kind of project is open.
        p->RangeInfo.ri_Left = from;
        p->RangeInfo.ri_Right = to;
        return true;
    }
    if (op == "cursor") {
        int32_t x;
        if (!args(1))
            return false;
        // In an arrangement the cursor may stand beyond the present end; in a wave project it may
        // not pass the last sample's end. That is why the size is tested for one of the two kinds.
        if (!ParsePosition(w[1], s.rate, &x) || (!arrangement && x > p->pi_Size)) {
            *why = "cursor: not a position inside the project";
            return false;
        }
        // The cursor is a range whose two ends meet, so setting it drops the range set before. A
        // script that needs both a range and a cursor has to set them one after the other, next to
        // the operation that uses them.
        p->RangeInfo.ri_Left = p->RangeInfo.ri_Right = x;
        return true;
    }
    // The names handled further down that are neither document commands nor range operations. A
    // new operation has to be entered here as well as given its branch, or the check below turns
    // it away as unknown before its branch is reached.
    static const char* const kKnown[] = {
        "place",         "import",        "source",      "select",       "deselect-all",
        "group",         "ungroup",       "split",       "paste",        "volume",
        "insert-tracks", "delete-tracks", "reverse",     "normalize",    "tempo",
        "save-as",       "command",       "mixdown-hdp", "volume-popup", "object-properties",
        "rubber-curve",  "place-picture", "size-pos",    "transition",   "series",
        "beats",         "video-effect",  "pitch",       "write-preset", "marker",
        "track-name"};
    // Names are checked before the kind of project, so that a misspelt operation on a wave project
    // is called unknown and not said to need an arrangement. A name containing "-range" passes
    // without a closer look; one that matches no branch ends at the last lines of this function.
    if (kCommands.count(op) == 0 &&
        std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return op == k; }) &&
        op != "dump" && op != "markers" && op != "flags" && op != "undo" && op != "redo" &&
        op.find("-range") == std::string::npos) {
        *why = "unknown operation: " + op;
        return false;
    }
    if (op == "dump") {
        Dump(p);
        return true;
    }
    // Printed in hexadecimal with eight digits, so single bits can be read off and lines from two
    // runs compared. Like dump and markers it changes nothing and runs on both kinds of project.
    if (op == "flags") {
        int index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++index)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                std::printf("track %d: %d-%d flags 0x%08x 0x%08x\n", index, o->ple_StartZeit, o->ple_EndZeit,
                            o->ple_Flags, o->ple_Flags2);
        return true;
    }
    if (op == "markers") {
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
            std::printf("marker %d %d %s\n", m->mle_Type, m->mle_StartSample, m->mle_Name);
        return true;
    }
    // The range operations stand before the arrangement check because they serve wave projects
    // too. They take no arguments: the span comes from an earlier range line, and for paste-range
    // the place from the cursor or range.
    if (op == "delete-range")
        return args(0) && done(DeleteProjectRange(p, IDS_PROGRESS_DELETE) == 1);
    if (op == "extract-range")
        return args(0) && done(ExtractProjectRange(p) == 1);
    if (op == "copy-range")
        return args(0) && done(CopyProjectRange(p) == 1);
    if (op == "cut-range")
        return args(0) && done(CutProjectRange(p) != nullptr);
    if (op == "paste-range")
        return args(0) && done(PasteProjectRange(p, 1) == 1);
    if (op == "undo" || op == "redo") {
        if (!needArrangement())
            return false;
        // The undo calls are judged by their effect: if the index into the undo history has not
        // moved, there was nothing to undo or redo, and the line fails.
        const int32_t before = p->pi_UndoIndex;
        if (op == "undo")
            UndoProjekt(p);
        else
            RedoProjekt(p);
        return done(p->pi_UndoIndex != before);
    }
    if (op == "save-as") {
        if (!args(1))
            return false;
        if (arrangement) {
            *why = "save-as works on wave projects only";
            return false;
        }
        // Success takes both the return value 1 and a project in copy. Without the second test the
        // session could be left with a null project that the next line would use.
        ProjektInfo* copy = nullptr;
        if (SaveWaveProjectAs(p, w[1].c_str(), &copy) != 1 || !copy) {
            *why = "save-as: " + w[1] + " could not be written";
            return false;
        }
        // Later lines and the final save work on the new project. The file named with --save is
        // still written at the end, from this project, in addition to PATH.
        s.project = copy;
        return true;
    }
    // From here down, the branches work on arrangements. An operation that is to serve wave
    // projects has to be placed above this line.
    if (!needArrangement())
        return false;
    bool transition = false;
    // The transition operations get the line first and say through the flag whether it was theirs.
    // The flag must be looked at before the result: false with the flag unset means "not mine",
    // and the search goes on; false with the flag set means it failed and why holds the reason.
    const bool ranTransition = RunTransitionLine(p, w, why, &transition);
    if (transition)
        return ranTransition;
    if (op == "place" || op == "import") {
        // Both go the program's own road (the explorer's drop and File › Importer take it too): a
        // video brings its sound one track below, a sound of another rate enters at the movie's.
        int32_t track, position;
        if (!args(3))
            return false;
        // The track counts from 0 and has to exist already: in an arrangement with 4 tracks, 0 to
        // 3 are valid. Placing does not stop at the present end of the movie, so the position has
        // no upper limit other than that of ParsePosition.
        if (!ParseInt(w[2], &track) || track < 0 || track >= p->pi_SampleInfoList.count ||
            !ParsePosition(w[3], s.rate, &position)) {
            *why = op + ": not a track of the arrangement and a position";
            return false;
        }
        if (!IsFile(w[1])) {
            *why = w[1] + ": " + std::strerror(errno ? errno : ENOENT);
            return false;
        }
        // The result becomes the object that the following source, pitch or effect lines refine.
        // For a video this is the picture object; its sound is found from it when needed, as the
        // source operation does.
        s.lastPlaced = LoadFileIntoArrangement(w[1].c_str(), w[1].c_str(), track, position, p, 2, 1, 0,
                                               IMPORT_NO_SCROLL | IMPORT_KEEP_TRACK, -1);
        if (!s.lastPlaced)
            *why = w[1] + ": not a sound, video or picture file that can be read";
        return s.lastPlaced != nullptr;
    }
    if (op == "place-picture") {
        int32_t track, position;
        if (!args(3))
            return false;
        if (!ParseInt(w[2], &track) || track < 0 || track >= p->pi_SampleInfoList.count ||
            !ParsePosition(w[3], s.rate, &position)) {
            *why = "place-picture: not a track of the arrangement and a position";
            return false;
        }
        // The picture becomes a project of its own first, made for the arrangement p, before an
        // object is inserted for it. A file that cannot be read therefore fails before the
        // arrangement has been changed.
        ProjektInfo* picture = CreateBMPProject(w[1].c_str(), p, 0);
        if (!picture) {
            *why = w[1] + ": not a picture that can be read";
            return false;
        }
        // The picture reaches the insertion through this shared pointer and not as an argument. It
        // is set just before the call and cleared after, so that a later insertion does not pick
        // up the picture of this one.
        SampleBase->sb_HandOverWaveProjekt = picture;
        s.lastPlaced = InsertObjectForProjekt(p, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                              picture->pi_FileName, w[1].c_str(), CREATE_UPDATE_LENGTH);
        SetPlacedObjectMixMode(s.lastPlaced, picture);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        return done(s.lastPlaced != nullptr);
    }
    if (op == "size-pos") {
        // The placed object's destination rectangle in percent of the frame, through the effect
        // pages' size and position model.
        RECT r{};
        int32_t v[4];
        if (!args(4))
            return false;
        for (int i = 0; i < 4; ++i)
            if (!ParseInt(w[size_t(i) + 1], &v[i])) {
                *why = "size-pos: LEFT TOP RIGHT BOTTOM in percent";
                return false;
            }
        r = RECT{v[0], v[1], v[2], v[3]};
        // Right and bottom are edges, not sizes: "size-pos 25 25 75 75" is the middle half of the
        // frame. Values below 0 or above 100 pass, which lets an object reach beyond the frame,
        // but a rectangle without width or height is refused.
        if (!s.lastPlaced || r.right <= r.left || r.bottom <= r.top) {
            *why = "size-pos: no object placed, or an empty rectangle";
            return false;
        }
        CSizePos sizePos;
        sizePos.SetObject(s.lastPlaced, p, nullptr, 0);
        // Keeping the aspect is switched off before the rectangle is set, so that the four edges
        // given are taken as they are and not fitted to the picture's proportions.
        sizePos.SetKeepAspect(false);
        sizePos.SetDstRect(r, SIZEPOS_UNITS_PERCENT, SIZEPOS_UNITS_PERCENT, 0);
        // The rectangle is read back in frame units and printed, which shows what the model made
        // of the percentages and not just what was asked for.
        const RECT d = sizePos.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
        std::printf("size-pos %ld %ld %ld %ld\n", long(d.left), long(d.top), long(d.right), long(d.bottom));
        return true;
    }
    if (op == "video-effect") {
        int32_t id;
        double display;
        char* end = nullptr;
        if (!args(2))
            return false;
        if (w.size() == 3)
            display = std::strtod(w[2].c_str(), &end);
        // The id has to lie in 0 .. EFFECT_PARAM_COUNT - 1 before it is used as a parameter
        // number. A value that is not a number, or has something behind it, leaves end on a
        // character other than the terminator and is refused. Sound objects are refused by their
        // kind.
        if (!s.lastPlaced || !ParseInt(w[1], &id) || id < 0 || id >= EFFECT_PARAM_COUNT || !end || *end ||
            !modelwalk::IsKind(s.lastPlaced, SFX_KINDS_VIDEO)) {
            *why = "video-effect: no picture or video placed, or not an effect parameter and a value";
            return false;
        }
        // VALUE is in the units the effect pages display and is converted to the stored form for
        // this parameter. The value is set before the parameter is made active, so it does not
        // become active with an older one.
        SFXSetValue(s.lastPlaced, id, SFXDisplayToValue(id, display), 0);
        SFXSetActive(s.lastPlaced, id);
        return true;
    }
    if (op == "pitch") {
        char* end = nullptr;
        if (!args(1))
            return false;
        const double semitones = std::strtod(w[1].c_str(), &end);
        // The comparison is written as a negation so that "nan", which strtod accepts, fails as
        // well: comparing it with 24 gives false, and the negation refuses it. Exactly 24 and -24
        // are allowed.
        if (!s.lastPlaced || !end || *end || !(std::fabs(semitones) <= 24.0) ||
            !ObjectHasAudio(s.lastPlaced)) {
            *why = "pitch: no sound placed, or not a number of semitones between -24 and 24";
            return false;
        }
        // The factor 1.0 together with the keep-tempo flag leaves the length as it is, so just the
        // pitch changes and the object keeps its place against its neighbours.
        return done(SetPlayListEntryTSPSResParamsOf(
            s.lastPlaced, 1.0, semitones, TSPS_RES_FLAG_KEEP_TEMPO | TSPS_RES_FLAG_SWITCH_EFFECT, p));
    }
    if (op == "write-preset") {
        // The four preset kinds share one writer and differ in the form type handed to it. A take
        // has no entry here because it is written by another routine; hence the separate test for
        // "tak" below.
        static const std::map<std::string, FOURCC> kForms = {
            {"ifx", CKID_SIFX}, {"afx", CKID_SAFX}, {"cfx", CKID_SCFX}, {"tfx", CKID_STFX}};
        if (!args(2))
            return false;
        auto form = kForms.find(w[1]);
        if ((form == kForms.end() && w[1] != "tak") || !s.lastPlaced) {
            *why = "write-preset: no object placed, or not one of ifx, afx, cfx, tfx, tak";
            return false;
        }
        // The writers need the object's track as well, and the session keeps just the object, so
        // the track is found by comparing pointers through the lists.
        SampleInfo* track = modelwalk::FirstTrack(p);
        for (SampleInfo* t = track; t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (o == s.lastPlaced)
                    track = t;
        int written = 0;
        if (form != kForms.end()) {
            written = WriteEffectPresetFile(p, track, s.lastPlaced, w[2].c_str(), form->second, 0, nullptr);
        } else {
            // The take is written through a save file that has to be committed. The && chain
            // commits after a complete write; if the write or the commit fails, the file is
            // aborted, and if it could not be opened there is nothing to abort.
            CProjectSaveFile save(w[2].c_str());
            HMMIO file = save.Open();
            written = file && WriteObjectClipboardFile(p, track, s.lastPlaced, w[2].c_str(), file) == 1 &&
                      save.Commit();
            if (file && !written)
                save.Abort();
        }
        if (written != 1) {
            *why = "write-preset: " + w[2] + " could not be written";
            return false;
        }
        return true;
    }
    if (op == "source") {
        int32_t from, to;
        if (!args(2))
            return false;
        PlayListEntry* o = s.lastPlaced;
        // FROM and TO are positions in the object's source, not in the movie, and TO may equal the
        // source's size. Seconds are converted at the session's rate. The null test on ple_PI
        // comes first, since its size is read last.
        if (!o || !o->ple_PI || !ParsePosition(w[1], s.rate, &from) || !ParsePosition(w[2], s.rate, &to) ||
            from >= to || to > o->ple_PI->pi_Size) {
            *why = "source: no object placed, or not a span of its source";
            return false;
        }
        // A video's sound, placed with it, takes the same span of the file, as far as the sound
        // lasts (a decoded sound may end a few samples before the last picture).
        PlayListEntry* sound = modelwalk::IsKind(o, SI_VIDEO) ? GetAudioOfVideoObject(p, o) : nullptr;
        // A sound that has no project, or that ends at or before FROM, would be given an empty or
        // negative span. It is left as it was, and the picture alone takes the new one.
        if (sound && !(sound->ple_PI && from < sound->ple_PI->pi_Size))
            sound = nullptr;
        for (PlayListEntry* e : {o, sound}) {
            if (!e)
                continue;
            // For an object at 48000, "source 1s 3s" at 48000 gives the span 48000 to 144000 and
            // an end on the track of 48000 + 96000 = 144000. If its sound has 143000 samples, the
            // sound ends at 143000 in the source and at 48000 + 95000 = 143000 on the track.
            const int32_t end = std::min(to, e->ple_PI->pi_Size);
            // The current and the original bounds are set together, as are the end and its
            // temporary twin, and the offsets go back to zero. Setting one of a pair alone would
            // leave the object describing two different spans.
            e->ple_StartSample = e->ple_OrigStartSample = from;
            e->ple_EndSample = e->ple_OrigEndSample = end;
            e->ple_EndZeit = e->ple_TempEndZeit = e->ple_StartZeit + (end - from);
            e->ple_StartOffset = e->ple_EndOffset = 0;
        }
        // The movie's length follows from its objects, so it is worked out again once both ends
        // have moved. The range check, which compares with pi_Size, relies on it in later lines.
        UpdateArrangementLengthOf(p);
        return true;
    }
    if (op == "select") {
        int32_t track, index;
        if (!args(2))
            return false;
        PlayListEntry* o =
            ParseInt(w[1], &track) && ParseInt(w[2], &index) ? ObjectAt(p, track, index) : nullptr;
        if (!o) {
            *why = "select: no such object";
            return false;
        }
        // The flag is added and other objects keep theirs, so several select lines build up a
        // selection. A script that wants this object alone puts deselect-all before it.
        o->ple_Flags |= PLE_SELECTED;
        return true;
    }
    if (op == "marker") {
        // A marker of a type with its name, as a style arrangement carries its descriptors.
        int32_t type, position;
        if (!args(3))
            return false;
        if (!ParseInt(w[1], &type) || type < 0 || !ParsePosition(w[2], s.rate, &position)) {
            *why = "marker: not a marker type and a position";
            return false;
        }
        // Both position fields get the same value, so the marker is a point and not a span. The
        // name is a single word, as the line is split at white space.
        const MarkerDescriptor d{position, position, 0x7FFF, -0x8000, w[3].c_str()};
        return NewCursorEntry(p, type, &d, nullptr) != nullptr;
    }
    if (op == "track-name") {
        int32_t track;
        if (!args(2))
            return false;
        SampleInfo* t = ParseInt(w[1], &track) && track >= 0 ? modelwalk::FirstTrack(p) : nullptr;
        for (int32_t i = 0; t && i < track; ++i)
            t = modelwalk::NextTrack(t);
        if (!t) {
            *why = "track-name: no such track";
            return false;
        }
        // snprintf cuts a name that is too long for the field and still ends it with a zero, so
        // the text cannot run into the members behind it.
        std::snprintf(t->si_Name, sizeof t->si_Name, "%s", w[2].c_str());
        return true;
    }
    if (op == "deselect-all") {
        DeselectObjectsOfRange(p, 0, 0x7fffffff);
        return true;
    }
    if (op == "group")
        return done(BuildGroup(p));
    if (op == "ungroup") {
        // Ungrouping reports no result here, so a selection without a group is not an error,
        // unlike group, which fails when it could not build one.
        ApplyToSelectedObjects(p, {}, TOO_UNGROUP);
        return true;
    }
    if (op == "split")
        return done(SplitObjectsAtCursor(p, 0));
    if (op == "paste")
        return done(PasteClipboardArrangement(p, 3) == 1);
    if (op == "volume") {
        if (!args(1))
            return false;
        char* end = nullptr;
        const double dB = std::strtod(w[1].c_str(), &end);
        // The limits apply to the level in dB, with 0 leaving the sound at full level and negative
        // values lowering it. The test for a finite number is needed because strtod also reads
        // "inf" and "nan".
        if (end == w[1].c_str() || *end != 0 || !std::isfinite(dB) || dB > 60 || dB < -120) {
            *why = "volume: not a level in dB (-120 .. 60)";
            return false;
        }
        // The result counts the objects that were changed. With nothing selected that is not above
        // zero, and the line fails instead of passing without effect.
        return done(SetVolumeDbOfSelected(p, dB) > 0);
    }
    if (op == "volume-popup") {
        // The movie's volume popup, its slider moved to the position as a move of the user
        // reports it, then closed.
        int32_t position;
        if (!args(1) || !needArrangement())
            return false;
        if (!ParseInt(w[1], &position) || position < 0 || position > objectvolume::kSliderMax) {
            *why = "volume-popup: not a slider position (0 .. 600)";
            return false;
        }
        CObjectVolumeDlg* popup = OpenObjectVolumePopup(p, nullptr, nullptr, 0, 0, true);
        if (!popup) {
            *why = "volume-popup: the movie has no audio object or the popup could not be made";
            return false;
        }
        // Moving the slider is what sets the volume, through the popup's own handling, so the
        // popup has to exist for the call and is closed right after it.
        popup->GetFader()->SetPos(position, false, true);
        popup->DestroyWindow();
        return true;
    }
    if (op == "object-properties") {
        if (w.size() > 2) {
            *why = "object-properties: [NAME]";
            return false;
        }
        if (!needArrangement())
            return false;
        // The dialog shows the first selected object of the current movie, as the view makes it.
        SetCurrentArrangement(p);
        if (!RunObjectPropertiesCommand(p, w.size() == 2 ? w[1] : std::string(), stdout)) {
            *why = "object-properties: no object to show";
            return false;
        }
        return true;
    }
    if (op == "rubber-curve") {
        // The curve of the effect parameter of the object at track and index filled through the
        // creation dialogs, their controls set as a person sets them: the kind (0 pattern, 1 the
        // audio level), the scaling to the peak, the shape and period indices, then the options
        // (low and high level, first and second portion, phase). The dialogs' range check
        // refuses values outside their ranges.
        int32_t v[12];
        if (!args(12) || !needArrangement())
            return false;
        // The twelve numbers keep the order of the message: v[0] to v[2] find the curve, v[3] to
        // v[6] set the first dialog, and v[7] to v[11] fill the options. They are read as one
        // block, so a bad word at the end stops the line before the object is touched.
        for (int i = 0; i < 12; ++i)
            if (!ParseInt(w[static_cast<size_t>(i) + 1], &v[i])) {
                *why = "rubber-curve: TRACK INDEX PARAMETER KIND SCALE SHAPE PERIOD LOW HIGH FIRST SECOND PHASE";
                return false;
            }
        PlayListEntry* o = ObjectAt(p, v[0], v[1]);
        // Checked here are the values that choose something: kind, shape and period serve as
        // choices among 2, 4 and 4 buttons, and an index outside them would leave no button
        // checked. The levels, portions and phase are left to the dialog.
        if (!o || v[2] < 0 || v[2] > 118 || v[3] < 0 || v[3] > 1 || v[5] < 0 || v[5] > 3 || v[6] < 0 || v[6] > 3) {
            *why = "rubber-curve: no such object, parameter, kind, shape or period";
            return false;
        }
        // The curve is made active before it is looked up and handed to the dialogs to be filled.
        SetRubberCurveActive(o, v[2]);
        RubberCurve* curve = FindRubberCurve(o, v[2], 1);
        bool refused = false;
        // The hook answers the dialogs in place of a person. It holds references to v and refused,
        // which live in this branch, so the earlier hook must be put back before the branch is
        // left. Dialogs are recognised by their titles, and a changed title would fall through to
        // the default answer.
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind == "Dialog:Créer une courbe") {
                HWND h = FindWindowA(nullptr, "Créer une courbe");
                CheckDlgButton(h, IDC_RUBBER_KIND_PATTERN, v[3] == 0 ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(h, IDC_RUBBER_KIND_AUDIO, v[3] == 1 ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(h, IDC_RUBBER_SCALE_PEAK, v[4] ? BST_CHECKED : BST_UNCHECKED);
                // The buttons of a group are set one by one, the others cleared explicitly,
                // because CheckDlgButton changes a single button and leaves its neighbours alone.
                // For shape 2 the loop clears 0, 1 and 3 and checks 2.
                for (int i = 0; i < 4; ++i) {
                    CheckDlgButton(h, kRubberShapeIds[i], i == v[5] ? BST_CHECKED : BST_UNCHECKED);
                    CheckDlgButton(h, kRubberPeriodIds[i], i == v[6] ? BST_CHECKED : BST_UNCHECKED);
                }
                // The click is sent and not posted, so it has been handled when the call returns.
                // A refusal raised meanwhile is then already in refused, and the outer dialog is
                // cancelled instead of filling the curve with other values.
                SendDlgItemMessageA(h, IDC_RUBBER_OPTIONS, BM_CLICK, 0, 0);
                return refused ? IDCANCEL : IDOK;
            }
            if (q.kind == "Dialog:Options de la courbe") {
                HWND h = FindWindowA(nullptr, "Options de la courbe");
                const int ids[5] = {IDC_RUBBER_LOW_LEVEL, IDC_RUBBER_HIGH_LEVEL, IDC_RUBBER_FIRST_PORTION,
                                    IDC_RUBBER_SECOND_PORTION, IDC_RUBBER_PHASE};
                for (int i = 0; i < 5; ++i)
                    SetDlgItemTextA(h, ids[i], std::to_string(v[7 + i]).c_str());
                return IDOK;
            }
            // A message box during the dialogs is taken as the range check speaking. Its text goes
            // to standard error, as the reason returned below is a general one.
            if (q.kind == "MessageBox") {
                refused = true;
                std::fprintf(stderr, "rubber-curve: %s\n", q.text.c_str());
            }
            return q.defaultAnswer;
        });
        const bool filled = GenerateRubberCurve(p, o, curve);
        // Put back before refused is looked at, so both ways out of the branch leave the hook as
        // it was found.
        win32::SetAnswerHook(previous);
        if (refused) {
            *why = "rubber-curve: the options were refused by their range check";
            return false;
        }
        return done(filled);
    }
    if (op == "tempo") {
        if (!args(1))
            return false;
        char* end = nullptr;
        const double bpm = std::strtod(w[1].c_str(), &end);
        // Zero is refused along with negative numbers, since a tempo of 0 beats a minute has no
        // beat length. The value may have a fraction, such as 127.5.
        if (end == w[1].c_str() || *end != 0 || !std::isfinite(bpm) || bpm <= 0 || bpm > 999) {
            *why = "tempo: not a tempo in BPM (above 0, at most 999)";
            return false;
        }
        // This call reports success with 0, unlike the ones that return 1 or a count, so the
        // comparison must not be made uniform with theirs.
        return done(SetArrangementTempo(p, bpm, 1.0, nullptr) == 0);
    }
    if (op == "reverse" || op == "normalize") {
        if (!args(0))
            return false;
        ChangeObjectsParams params{p, op == "reverse" ? CHANGE_COMMAND_REVERSE : CHANGE_COMMAND_NORMALISE,
                                   1.0f, 0};
        // Works on the selected objects, not on the one placed last, so a select line has to come
        // first. The result is a count, and none processed makes the line fail.
        return done(ProcessSelectedObjects(&params, true) > 0);
    }
    if (op == "command") {
        int32_t id = 0;
        if (w.size() != 2 && w.size() != 3) {
            *why = "command: ID [NUMBER]";
            return false;
        }
        char* end = nullptr;
        if (w.size() == 3)
            std::strtod(w[2].c_str(), &end);
        // NUMBER is parsed just to see that it is a number; the text itself is handed on as the
        // answer to the requester. It may have a fraction, while the command id has to be a whole
        // number above zero.
        if (!ParseInt(w[1], &id) || id <= 0 || (w.size() == 3 && (end == w[2].c_str() || *end != 0))) {
            *why = "command: not a command id and a number";
            return false;
        }
        const bool ran = RunDocumentCommand(p, static_cast<UINT>(id), w.size() == 3 ? w[2] : std::string());
        if (!ran)
            *why = "command: the document has no command " + w[1];
        return ran;
    }
    if (op == "mixdown-hdp") {
        if (!args(1))
            return false;
        // The length is at least 1, so an arrangement that is still empty does not ask for a
        // mixdown of no samples.
        return done(MixdownToHdProjekt(p, w[1].c_str(), MIXDOWN_FILE_ONLY, 0, std::max(p->pi_Size, 1), -1) == 1);
    }
    if (op == "insert-tracks") {
        int32_t count;
        if (!args(1))
            return false;
        // A saved movie holds no more tracks than a new one: more would not open again.
        const int32_t room = ARRANGEMENT_TRACK_LIMIT - p->pi_SampleInfoList.count;
        if (!ParseInt(w[1], &count) || count < 1 || count > room) {
            *why = "insert-tracks: not a count (1 .. " + std::to_string(std::max(room, 0)) +
                   ", a movie holds " + std::to_string(ARRANGEMENT_TRACK_LIMIT) + " tracks at most)";
            return false;
        }
        return done(InsertTracksByFlags(p, INSERT_TRACKS_APPEND | INSERT_TRACKS_UNDO, count) != nullptr);
    }
    if (op == "delete-tracks") {
        int32_t first, last;
        if (!args(2))
            return false;
        if (!ParseInt(w[1], &first) || !ParseInt(w[2], &last) || first < 0 || last < first ||
            last >= p->pi_SampleInfoList.count) {
            *why = "delete-tracks: not a span of tracks";
            return false;
        }
        // The deletion works on selected tracks, so the span is selected first. Both numbers are
        // track indices from 0, and "delete-tracks 1 1" names a single track.
        SetSelectedTracks(p, first, last);
        return done(DeleteTracksOrObjects(p, true, false, true) == 1);
    }
    // What remains are the document commands without arguments. The same table lets their names
    // pass the check for unknown operations, so a command added to it needs no other entry.
    auto it = kCommands.find(op);
    if (it != kCommands.end()) {
        if (!args(0))
            return false;
        return RunObjectCommand(p, it->second);
    }
    *why = "unknown operation: " + op;
    return false;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    // Everything from the first # on is dropped, also in the middle of a word, so names and paths
    // cannot contain one. Splitting at white space likewise means that a path with a space becomes
    // two words; there is no quoting. A carriage return at the end of a line counts as white
    // space.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The project to edit, or null with the reason.
ProjektInfo* OpenInput(const std::string& input, std::string* why) {
    // The prefix is tested before the disk is looked at, so a file whose name starts with "new:"
    // has to be given with a folder, as in "./new:x".
    if (input.rfind("new:", 0) == 0) {
        int32_t tracks = 0, rate = 48000;
        const std::string spec = input.substr(4);
        // "new:4:44100" gives 4 tracks at 44100, and "new:4" keeps 48000: without a second colon,
        // find returns npos and substr takes the whole rest. "new:4:" is refused, as an empty rate
        // is no number.
        const size_t colon = spec.find(':');
        if (!ParseInt(spec.substr(0, colon), &tracks) || tracks < 1 || tracks > ARRANGEMENT_TRACK_LIMIT ||
            (colon != std::string::npos &&
             (!ParseInt(spec.substr(colon + 1), &rate) || rate < 8000 || rate > 192000))) {
            *why = input + ": not new:TRACKS[:RATE] (1 .. " + std::to_string(ARRANGEMENT_TRACK_LIMIT) +
                   " tracks, 8000 .. 192000 Hz)";
            return nullptr;
        }
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 1;
        d.pd_SampleRate = rate;
        d.pd_FileName = "Film.OVQ";
        ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
        if (!a)
            *why = "the arrangement could not be made";
        else
            a->pi_FrameRate = 25.0;
        return a;
    }
    if (!IsFile(input)) {
        *why = input + ": no such file";
        return nullptr;
    }
    // The extension decides how a file is read. A movie with another extension goes down the WAVE
    // path and is refused there.
    if (HasExtension(input, ".ovq")) {
        ProjektInfo* p = LoadProjektFileByType(input.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
        if (!p || p->pi_Type != PI_TYPE_ARRANGEMENT) {
            *why = input + ": not a movie file that can be read";
            return nullptr;
        }
        return p;
    }
    ProjektInfo* loaded = LoadWave(input, why);
    if (!loaded)
        return nullptr;
    // The edits run on the copy in memory under a name of its own. The input file stays as it was
    // until the final save, which does write to it when no --save was given.
    ProjektInfo* p = WaveInMemory(loaded, std::string("Edit.wav"));
    if (!p)
        *why = input + ": its samples could not be taken into memory";
    return p;
}

} // namespace

int main(int argc, char** argv) {
    std::string save, mixdown, input, script, transitionsFolder;
    std::vector<std::string> framePositions, framePngs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The test for a following argument is part of each condition, so "--save" as the last
        // word does not match here and ends at the general option test with the usage text. If an
        // option is repeated, the last one counts; --frame collects.
        if ((a == "--save" || a == "--mixdown") && i + 1 < argc) {
            (a == "--save" ? save : mixdown) = argv[++i];
        } else if (a == "--frame" && i + 2 < argc) {
            // The two lists grow together, so the position and the file of one picture share an
            // index. The loops after the script rely on it.
            framePositions.push_back(argv[++i]);
            framePngs.push_back(argv[++i]);
        } else if (a == "--transitions" && i + 1 < argc) {
            transitionsFolder = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            Usage();
            return kUsageExit;
        } else if (input.empty()) {
            input = a;
        } else if (script.empty()) {
            script = a;
        } else {
            Usage();
            return kUsageExit;
        }
    }
    // Without --save the result goes back to the input, which a new arrangement does not have. The
    // check has to come before the default is filled in below.
    if (input.empty() || script.empty() || (save.empty() && input.rfind("new:", 0) == 0)) {
        Usage();
        return kUsageExit;
    }
    if (save.empty())
        save = input;

    std::vector<std::string> lines;
    {
        std::ifstream file;
        std::istream* in = &std::cin;
        // The script is read to its end before the program's services are started. One that cannot
        // be opened thus ends the tool with nothing set up that would have to be taken down, and
        // standard input is drained before the first operation runs.
        if (script != "-") {
            file.open(script);
            if (!file) {
                std::fprintf(stderr, "movanto-edit: %s: %s\n", script.c_str(), std::strerror(errno));
                return 1;
            }
            in = &file;
        }
        for (std::string line; std::getline(*in, line);)
            lines.push_back(line);
    }

    // First of the setup calls, since the lines after it write into the shared sample base. On
    // failure the function returns at once, as nothing else has been registered yet.
    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-edit: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    // A script plays nothing: a transition from the menus is applied without its loop preview.
    SaveSampleBase.ssb_PreviewTransitions = 0;
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    // The tempo and pitch commands stretch through the program's grain engine.
    stretch::RegisterStretchEngineServices();
    tempo::RegisterTempoModuleServices();
    // Video and picture files are read through the import modules' readers: the controller starts
    // before anything classifies a file.
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    // Titles keep their records and text through a load and a save, and their pictures render.
    RegisterTitleServices();
    RegisterTitleProjectBuilder();
    // Titles lay their text out in a rich edit that belongs to the main window: a hidden one.
    WNDCLASSA mainClass{};
    mainClass.lpfnWndProc = DefWindowProcA;
    mainClass.lpszClassName = "MovantoEditMain";
    RegisterClassA(&mainClass);
    HWND mainWindow = CreateWindowExA(0, "MovantoEditMain", "movanto-edit", WS_POPUP, 0, 0, 640, 480, nullptr,
                                      nullptr, nullptr, nullptr);
    SetMainFrameHwnd(mainWindow);
    transitions::RegisterTransitionServices();
    if (!transitionsFolder.empty()) {
        // The folder is brought to end in a slash, as the names are joined by appending: "tr" and
        // "tr/" both give "tr/" and "tr/3dSeries/". It has to be set before the file lists are
        // loaded from it.
        const std::string folder = transitionsFolder + (transitionsFolder.back() == '/' ? "" : "/");
        transitions::OverrideTransitionFolders(folder, folder + "3dSeries/");
    }
    transitions::LoadTransitionFileLists();
    {
        // Processed copies are written beside the saved file.
        std::string folder = save.substr(0, save.find_last_of('/') + 1);
        if (folder.empty())
            folder = "./";
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0);
    }
    int status = 0;
    // Converted before the script runs, so a mistyped --frame ends the tool before any work is
    // done. The positions are not compared with the project's length, which the script may still
    // change.
    std::vector<int32_t> framePos(framePositions.size(), 0);
    std::string why;
    Session session;
    session.project = OpenInput(input, &why);
    if (!session.project) {
        std::fprintf(stderr, "movanto-edit: %s\n", why.c_str());
        status = 1;
    } else {
        // A project without a usable rate falls back to 48000, so that seconds can still be
        // converted and do not all become 0.
        session.rate = session.project->pi_Periods > 0 ? session.project->pi_Periods : 48000;
        for (size_t f = 0; f < framePositions.size() && status == 0; ++f)
            if (!ParsePosition(framePositions[f], session.rate, &framePos[f])) {
                std::fprintf(stderr, "movanto-edit: --frame: %s is no position\n", framePositions[f].c_str());
                status = 1;
            }
        if (status == 0 && !framePngs.empty() && !modelwalk::IsArrangement(session.project)) {
            std::fprintf(stderr, "movanto-edit: --frame needs an arrangement\n");
            status = 1;
        }
        if (modelwalk::IsArrangement(session.project)) {
            SetCurrentArrangement(session.project);
            PushUndoProjekt(session.project); // the state before the script
        }
        for (size_t n = 0; n < lines.size() && status == 0; ++n) {
            // n counts the lines as they stand in the script, blank and comment lines included, so
            // the number in the message, which starts at 1, is the one an editor shows.
            const std::vector<std::string> w = Words(lines[n]);
            if (w.empty())
                continue;
            // The first line that fails sets the status, which ends the loop and also keeps the
            // saving block below from running.
            if (!RunLine(session, w, &why)) {
                std::fprintf(stderr, "movanto-edit: %s:%zu: %s\n", script.c_str(), n + 1, why.c_str());
                status = 1;
            }
        }
    }
    if (status == 0) {
        // Read from the session and not kept from the opening, because a save-as line may have put
        // another project in its place.
        ProjektInfo* p = session.project;
        const bool written = modelwalk::IsArrangement(p) ? SaveProjektFile(p, save.c_str(), 1, 0) == 1
                                                         : SaveProjektAsWaveFile(save.c_str(), p) == 1;
        if (!written) {
            std::fprintf(stderr, "movanto-edit: %s: could not be written\n", save.c_str());
            status = 1;
        }
        // The mixdown follows the save, so a failed save leaves no mixdown, while a failed mixdown
        // leaves the saved file in place. For a wave project it is simply a second WAVE file of
        // the same samples.
        if (status == 0 && !mixdown.empty()) {
            const bool mixed =
                modelwalk::IsArrangement(p)
                    ? ExportArrangementAsWave(p, mixdown.c_str(), std::max(p->pi_Size, 1), 0, 0) == 1
                    : SaveProjektAsWaveFile(mixdown.c_str(), p) == 1;
            if (!mixed) {
                std::fprintf(stderr, "movanto-edit: %s: the mixdown could not be written\n", mixdown.c_str());
                status = 1;
            }
        }
        // Pictures show the arrangement as it stands after the script. The first one that fails
        // ends the loop; those written before it stay.
        for (size_t f = 0; f < framePngs.size() && status == 0; ++f)
            if (!WriteArrangementFramePng(p, framePos[f], framePngs[f], &why)) {
                std::fprintf(stderr, "movanto-edit: %s\n", why.c_str());
                status = 1;
            }
    }
    // Failed and successful runs both come through here. The current arrangement is cleared before
    // the projects are deleted, so it does not point at a freed one.
    SetCurrentArrangement(nullptr);
    DeleteAllProjekts();
    // The title edit belongs to the main window, so it is released while that window still exists.
    // The shared window handle is cleared before the window is destroyed, for the same reason as
    // the current arrangement above.
    ReleaseTitleWorkEdit();
    SetMainFrameHwnd(nullptr);
    if (mainWindow)
        DestroyWindow(mainWindow);
    // Services go after the projects that were made with them, and the sample base, which was set
    // up first, is freed last.
    UnregisterTitleProjectBuilder();
    UnregisterTitleServices();
    transitions::ClearTransitionFileLists();
    transitions::UnregisterTransitionServices();
    StopFileImportController();
    UnregisterObjectServices();
    FreeSampleBase();
    return status;
}
