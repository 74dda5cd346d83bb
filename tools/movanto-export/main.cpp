// movanto-export: exports a movie file (.OVQ) through the program's export engine: its sound as a
// WAVE file, or its pictures as raw BGR24 frames (ffmpeg's rawvideo layout) with the sound beside
// them as a WAVE file. A range, the sample rate, the channel count, the side of a mono export and
// the size at which the output is split into numbered files can be chosen.
#include "DspNew/StretchEngine.h"
#include "Formate/BatchExporter.h"
#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportEngine.h"
#include "Formate/ModuleHost.h"
#include "Formate/PlayOutEngine.h"
#include "Formate/ProjectExporter.h"
#include "project/PhysicalProjects.h"
#include "Formate/ShippedPresets.h"
#include "Formate/import/ImportModules.h"
#include "Formate/WAVExport.h"
#include "FormatOutputs.h"
#include "RawExport.h"
#include "WoxvExport.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/Video1.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Exit code for a command line that is refused; a run that fails ends with 1 and a finished one
// with 0, so a calling script can tell a wrong call from a failed export.
constexpr int kUsageExit = 2;

// The text goes to stderr for --help too, which then exits with 0; the callers choose the exit
// code, this function only prints.
void Usage() {
    std::fprintf(
        stderr, "usage: movanto-export [options] FILE.OVQ OUT\n"
                "       movanto-export --dump-status KIND OUT (the default state block of a writer:\n"
                "                      woxv, dv, wav, still-bmp, still-jpg, mpeg-dvd, mpeg-vcd, mpeg-svcd)\n"
                "       movanto-export --batch FILE.bcf [FOLDER] (the batch file's items, unattended;\n"
                "                      targets without a folder go into FOLDER, default the file's;\n"
                "                      --save-batch OUT.bcf writes the batch read before it runs)\n"
                "       movanto-export --mux [--split BYTES] [--block BYTES] VIDEO AUDIO OUT.mpg\n"
                "                 a program stream of an MPEG video and an MPEG or AC-3 audio\n"
                "                 elementary stream ('' for none), fed in blocks (default 2048)\n"
                "  OUT            a .wav file: the sound; a .woxv file: JPEG-frame video with its sound;\n"
                "                 a .bmp or .jpg file: the picture at the start position; an .avi file:\n"
                "                 DV video with its sound; any other name: raw BGR24 frames, the sound\n"
                "                 beside them with the extension .wav\n"
                "  --ntsc         DV: NTSC (720x480, 29.97 frames/s) instead of PAL\n"
                "  --wide         DV and MPEG: a 16:9 picture instead of 4:3\n"
                "  --mail         the written file goes to a new mail (xdg-email --attach)\n"
                "  --mpeg KIND    an .mpg output: dvd (default), vcd, svcd, minidvd or hd (MPEG-2\n"
                "                 1920x1080, 16:9)\n"
                "  --ac3          an .mpg output with AC-3 sound instead of MPEG audio\n"
                "  --dv-references  an .avi output holds only the rendered stretches; the unchanged\n"
                "                 ones are listed as references into their DV sources (lines\n"
                "                 \"reference FILE START_MS END_MS\"), the sound goes beside the target as a\n"
                "                 .WAV file of its name (listed with the written files); a target that\n"
                "                 would hold no rendered frame is not left behind\n"
                "  --smart        an .mpg output takes the unchanged stretches of MPEG-2 sources over\n"
                "                 (whole closed GOPs copied, the cut ones encoded again)\n"
                "  --gop-copy     as --smart, and a movie made only of unchanged MPEG-2 stretches of\n"
                "                 one size and kind of sound is copied whole, its sound as stored\n"
                "  --start POS    the range's start (samples, or seconds with the suffix s)\n"
                "  --length POS   the range's length (default: to the end of the movie)\n"
                "  --rate HZ      the sample rate of the sound (default: the movie's)\n"
                "  --channels N   1, 2 or 6 (default 2)\n"
                "  --mono SIDE    left, right or mean: the channel of a mono export (default mean)\n"
                "  --split BYTES  the largest output file; the output goes on in numbered files\n"
                "  --size WxH     the frame size of a raw export (default: the movie's)\n"
                "  --no-audio     a raw export without its sound\n"
                "  --configure    the export configuration prepares the writer: the state remembered from\n"
                "                 the last configured export of its kind, else the preset, and it remembers\n"
                "                 this one's (the quick configuration dialog opens unless --no-dialog)\n"
                "  --no-dialog    with --configure: no dialog, the remembered values apply\n"
                "  --preset FILE  with --configure or --type: the preset (.prs, .pru) of the writer\n"
                "  --type N       the export type N of the program's export commands: its writer with the\n"
                "                 settings remembered from the last export of its kind, no dialog; OUT gets\n"
                "                 the type's extension (a free numbered name when it exists); --start and\n"
                "                 --length set the range markers it exports between\n");
}

// Takes a finite number of zero or more in any form strtod reads, so "--split 1e9" gives
// 1000000000. An empty text, a negative number and a value out of double's range are refused. Text
// behind the number makes the result false although *out is already set ("12x" stores 12), so
// callers must go by the result and not by *out.
bool ParseNumber(const char* text, double* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno != 0 || !std::isfinite(v) || v < 0)
        return false;
    *out = v;
    return *end == 0;
}

// A position: samples, or seconds with the suffix s; -1 when it is none.
int64_t ParsePosition(const char* text, int32_t rate) {
    std::string t = text;
    // With a rate of 44100, "1.5s" gives 66150 and "66150" gives the same position. A lone "s"
    // leaves an empty text, which ParseNumber refuses.
    const bool seconds = !t.empty() && t.back() == 's';
    if (seconds)
        t.pop_back();
    double v = 0;
    // Samples must be whole: "1.5" without the suffix is no position, while seconds may have a
    // fraction and are rounded to the nearest sample below.
    if (!ParseNumber(t.c_str(), &v) || (!seconds && v != std::floor(v)))
        return -1;
    return seconds ? static_cast<int64_t>(std::llround(v * rate)) : static_cast<int64_t>(v);
}

bool HasExtension(const std::string& path, const char* ext) {
    // Case does not matter, so "A.WAV" matches ".wav". A path that is nothing but the extension
    // does not match, because the path has to be longer than ext.
    const size_t e = std::strlen(ext);
    return path.size() > e && strcasecmp(path.c_str() + path.size() - e, ext) == 0;
}

} // namespace

// Writes the default state block of a writer kind: the content of its shipped preset.
static int DumpStatus(const char* kindName, const char* path) {
    const ShippedPresetKind* kind = FindShippedPresetKind(kindName);
    if (!kind) {
        std::fprintf(stderr, "movanto-export: --dump-status: unknown kind %s\n", kindName);
        return kUsageExit;
    }
    IWOXVideoExport* exporter = nullptr;
    if (kind->type == VSI_TYPE_MPEG_AUDIO_CODEC) {
        bool missing = false;
        // The pointer skips the five characters of "mpeg-", so "mpeg-svcd" asks for the kind
        // "svcd"; a new MPEG kind in the preset table has to keep that prefix. The missing flag is
        // not read here, as the null test below covers each writer that could not be made.
        exporter = MakeMpegExporter("preset.mpg", kindName + 5, false, false, false, &missing);
    } else {
        exporter = CreateShippedPresetExporter(*kind);
    }
    if (!exporter) {
        std::fprintf(stderr, "movanto-export: --dump-status: the %s writer is not available\n", kindName);
        return 1;
    }
    std::vector<uint8_t> block;
    const HRESULT hr = GetExporterStatusBlock(exporter, &block, kind->subType);
    // The block is held in the vector by now, so the writer can go before the result is looked at
    // and the failure path has nothing left to release.
    exporter->Release();
    if (FAILED(hr)) {
        std::fprintf(stderr, "movanto-export: --dump-status: no state block (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    FILE* f = std::fopen(path, "wb");
    // When the open fails, f is null, written stays false and the message below reports it. The
    // close is checked as well, because buffered bytes may reach the disk only then and a full
    // disk may show up no earlier.
    const bool written = f && std::fwrite(block.data(), 1, block.size(), f) == block.size();
    if (f && std::fclose(f) != 0)
        return 1;
    if (!written) {
        std::fprintf(stderr, "movanto-export: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}

// The items of a batch file run unattended; one line per item with its result. Targets without a
// folder go into the output folder.
static int RunBatchFile(const std::string& file, const std::string& folder, const std::string& saveAs) {
    // This is a setting outside the batch object, so it has to stand before the items run. The
    // slash is added because callers pass the folder without one.
    if (FAILED(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (folder + "/").c_str(), 0))) {
        std::fprintf(stderr, "movanto-export: %s: not a folder for the batch's files\n", folder.c_str());
        return 1;
    }
    HRESULT result = E_FAIL;
    {
        CBatchExporter exporter;
        const HRESULT loaded = exporter.LoadBatchFile(file.c_str());
        // S_OK is 0 and so counts as nothing loaded here, just like a failure code: only a
        // positive result together with at least one item goes on.
        if (loaded <= 0 || exporter.ItemCount() == 0) {
            std::fprintf(stderr, "movanto-export: %s: no item to export\n", file.c_str());
            return 1;
        }
        if (!saveAs.empty()) {
            // Saving comes before RunAll, so a copy that cannot be written ends the tool before
            // any item has been exported.
            const HRESULT saved = exporter.SaveBatchFile(std::filesystem::absolute(saveAs).string().c_str());
            if (FAILED(saved)) {
                std::fprintf(stderr, "movanto-export: %s: the batch could not be saved (0x%08x)\n", saveAs.c_str(),
                             static_cast<unsigned>(saved));
                return 1;
            }
        }
        result = exporter.RunAll();
        // The lines are printed after the whole run, when the items carry their results; nothing
        // appears on stdout while the batch is working.
        for (const SBatchConfig& item : exporter.Items())
            std::printf("%s\n", exporter.FormatItemLine(item, true, true).c_str());
        exporter.CountStatistics();
    }
    // Only S_OK itself counts as success. Another non-negative result such as S_FALSE still makes
    // the tool exit with 1, so SUCCEEDED() would not be the same test.
    return result == S_OK ? 0 : 1;
}

// The export of the type table's row: a direct export into the output's folder under its name.
static int ExportByType(ProjektInfo* a, int32_t type, const std::string& output, const std::string& preset) {
    // The caller has made the output path whole, so the parent is a full folder:
    // "/home/u/film.mpg" gives "/home/u". Folder and base name are handed over through
    // SetExportFolder and SetExportBaseName besides the job, and both must be set before
    // ExportArrangementAs is called.
    const std::filesystem::path target(output);
    if (!SetExportFolder(target.parent_path().string().c_str())) {
        std::fprintf(stderr, "movanto-export: %s: the folder's name is too long\n", output.c_str());
        return 1;
    }
    ExportJobParams job;
    InitExportJobParams(&job);
    job.SetTargetFile(output.c_str());
    job.ejp_ModeFlags = EJM_PREPARED | EJM_QUIET | EJM_NO_PROGRESS;
    // Slot 1 takes the preset's path, as in the --configure branch of main. An empty preset leaves
    // an empty string, and a path longer than the slot is cut but still terminated.
    std::snprintf(job.ejp_Settings[1], sizeof job.ejp_Settings[1], "%s", preset.c_str());
    SetExportBaseName(output.c_str());
    ExportOutcome outcome;
    // The type is passed by address, so the number in the failure message is whatever the call
    // left in it.
    const HRESULT hr = ExportArrangementAs(&type, a, &job, &outcome);
    if (FAILED(hr)) {
        if (!outcome.eo_Reason.empty())
            std::fprintf(stderr, "movanto-export: %s\n", outcome.eo_Reason.c_str());
        std::fprintf(stderr, "movanto-export: the export of type %d failed (0x%08x)\n", static_cast<int>(type),
                     static_cast<unsigned>(hr));
        return 1;
    }
    // The name is taken from the job and not from output, because the type's extension or a free
    // numbered name may have replaced the one that was asked for.
    std::printf("%s\n", job.ejp_szTargetFile);
    return 0;
}

// Runs in fixed stages: options are parsed and checked, --mux leaves early, then the sample
// memory, modules and import services are set up. A batch runs next, without a movie of its own.
// Otherwise the movie is loaded, the job is filled, and the export goes either through
// ExportByType or through a writer chosen by the output's extension and CExport. Results go to
// stdout and messages to stderr.
int main(int argc, char** argv) {
    // Handled before the option loop and before any set-up, as it needs no movie. With any other
    // number of arguments the loop below meets --dump-status as an unknown option and prints the
    // usage.
    if (argc == 4 && std::strcmp(argv[1], "--dump-status") == 0)
        return DumpStatus(argv[2], argv[3]);
    std::string input, output, start, length, mono = "mean";
    // The numbers stay double because ParseNumber fills them, and are narrowed where they are
    // used. A rate of 0 stands for the movie's own rate, and a width and height of 0 mean that no
    // size was given.
    double rate = 0, channels = 2, split = 0;
    int32_t width = 0, height = 0;
    bool noAudio = false, mux = false, ntsc = false, wide = false, mail = false, ac3 = false, smart = false,
         dvReferences = false, gopCopy = false;
    bool configure = false, noDialog = false;
    int32_t exportType = 0;
    bool batch = false;
    std::string saveBatch;
    std::string preset;
    std::string mpegKind = "dvd";
    double block = 2048;
    std::string extra;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails its own branch and drops through to
        // the test for a leading '-', which prints the usage. A new option with a value needs the
        // same test, else argv[++i] would run past the last argument.
        const bool value = i + 1 < argc;
        if (a == "--start" && value) {
            start = argv[++i];
        } else if (a == "--length" && value) {
            length = argv[++i];
        } else if ((a == "--rate" || a == "--channels" || a == "--split") && value) {
            double* target = a == "--rate" ? &rate : a == "--channels" ? &channels : &split;
            if (!ParseNumber(argv[++i], target)) {
                std::fprintf(stderr, "movanto-export: %s: not a number: %s\n", a.c_str(), argv[i]);
                return kUsageExit;
            }
        } else if (a == "--mono" && value) {
            mono = argv[++i];
            if (mono != "left" && mono != "right" && mono != "mean") {
                std::fprintf(stderr, "movanto-export: --mono: left, right or mean, not %s\n", mono.c_str());
                return kUsageExit;
            }
        } else if (a == "--size" && value) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
                std::fprintf(stderr, "movanto-export: --size: not a size: %s\n", argv[i]);
                return kUsageExit;
            }
        } else if (a == "--ntsc" || a == "--wide") {
            (a == "--ntsc" ? ntsc : wide) = true;
        } else if (a == "--mpeg" && value) {
            mpegKind = argv[++i];
            if (mpegKind != "dvd" && mpegKind != "vcd" && mpegKind != "svcd" && mpegKind != "minidvd" &&
                mpegKind != "hd") {
                std::fprintf(stderr, "movanto-export: --mpeg: dvd, vcd, svcd, minidvd or hd, not %s\n",
                             mpegKind.c_str());
                return kUsageExit;
            }
        } else if (a == "--ac3") {
            ac3 = true;
        } else if (a == "--smart") {
            smart = true;
        } else if (a == "--gop-copy") {
            // A whole copy builds on the smart path, so this option switches on both; --smart
            // alone leaves gopCopy off.
            smart = gopCopy = true;
        } else if (a == "--dv-references") {
            dvReferences = true;
        } else if (a == "--mail") {
            mail = true;
        } else if (a == "--mux") {
            mux = true;
        } else if (a == "--block" && value) {
            // The limits keep the later cast to uint32_t in range: 16777216 is 2 to the power of
            // 24, or 16 MiB. A fraction is dropped by that cast, so 2048.5 becomes 2048.
            if (!ParseNumber(argv[++i], &block) || block < 1 || block > 16777216) {
                std::fprintf(stderr, "movanto-export: --block: not a size: %s\n", argv[i]);
                return kUsageExit;
            }
        } else if (a == "--configure") {
            configure = true;
        } else if (a == "--no-dialog") {
            noDialog = true;
        } else if (a == "--preset" && value) {
            preset = argv[++i];
        } else if (a == "--batch") {
            batch = true;
        } else if (a == "--save-batch" && value) {
            saveBatch = argv[++i];
        } else if (a == "--type" && value) {
            double t = 0;
            // Zero is refused because exportType 0 means that no type was asked for; the tests
            // further down rely on it.
            if (!ParseNumber(argv[++i], &t) || t < 1 || t > 1000 || t != std::floor(t)) {
                std::fprintf(stderr, "movanto-export: --type: not an export type: %s\n", argv[i]);
                return kUsageExit;
            }
            exportType = static_cast<int32_t>(t);
        } else if (a == "--no-audio") {
            noAudio = true;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            // Reached by unknown options and by options whose value is missing. A lone "-" and an
            // empty argument are not caught here and count as names; --mux needs the empty one to
            // say that a stream is absent.
            Usage();
            return kUsageExit;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() > (mux ? 3u : 2u)) {
        Usage();
        return kUsageExit;
    }
    // Padding with empty strings makes the three reads below valid for any number of names, and a
    // name that was not given looks the same as an empty one.
    positional.resize(3);
    input = positional[0];
    output = positional[1];
    extra = positional[2];
    if (mux) {
        // The target is required and so is at least one of the two streams; either of them may be
        // empty.
        if (extra.empty() || (input.empty() && output.empty())) {
            Usage();
            return kUsageExit;
        }
        // In this mode the variables hold other things than their names say: input is the video
        // stream, output the audio stream and extra the target. The call is made before the sample
        // memory and modules are set up.
        return RunMux(input, output, std::filesystem::absolute(extra).string(), static_cast<uint64_t>(split),
                      static_cast<uint32_t>(block));
    }
    if (input.empty() || (output.empty() && !batch)) {
        Usage();
        return kUsageExit;
    }
    // The comparison is made on the double, so 2.5 is refused and not cut to 2.
    if (channels != 1 && channels != 2 && channels != 6) {
        std::fprintf(stderr, "movanto-export: --channels: 1, 2 or 6\n");
        return kUsageExit;
    }
    // The engine checks the free space of the output's folder: the paths are made whole.
    output = batch && output.empty() ? std::filesystem::absolute(input).parent_path().string()
                                     : std::filesystem::absolute(output).string();
    // The input is checked before the costly set-up; a folder passes stat but is turned away by
    // S_ISREG.
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "movanto-export: %s: %s\n", input.c_str(),
                     errno ? std::strerror(errno) : "not a file");
        return 1;
    }

    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-export: the sample memory could not be set up\n");
        return 1;
    }
    // The tool's main thread takes the part of the program's GUI thread.
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    // The modules get the program's host object; the pooled ones are freed when the tool ends.
    SetImportModuleHost(GetHostCommObject());
    // Local objects are destroyed in reverse order of their declaration. This guard has to stay
    // above the projects guard, so that the modules are unloaded only after the movie and the
    // import controller that may still use them.
    struct ModulePoolAtExit {
        ~ModulePoolAtExit() { DllPoolShutdown(); }
    } modulePool;
    RegisterProjectLoaderServices();
    // Stretched objects mix down through the program's grain engine, as in the program.
    stretch::RegisterStretchEngineServices();
    StartFileImportController();
    // Whichever way the run ends, the movie and the media projects it loaded go first (their readers
    // leave the import controller's pool), then the controller, then the modules.
    struct ProjectsAtExit {
        // Declared after the controller has started, so each return from here on, the batch's
        // included, stops it. An early return added between the start and this guard would leave
        // it running.
        ~ProjectsAtExit() {
            DeleteAllProjekts();
            StopFileImportController();
        }
    } projects;
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    RegisterVideoFrameRequestServices();
    // The profile functions look a bare file name up in the system's folder: the path is made whole.
    if (batch)
        return RunBatchFile(std::filesystem::absolute(input).string(), output, saveBatch);

    // The result is thrown away on purpose: what is taken after the load then belongs to this
    // movie alone.
    TakeMediaFilesSkippedUnasked();
    ProjektInfo* a = LoadProjektFileByType(input.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    // The loader can also return a project of another type, which is refused like an unreadable
    // file. Nothing is freed here, as the projects guard deletes what was loaded.
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT) {
        std::fprintf(stderr, "movanto-export: %s: not a movie file that can be read\n", input.c_str());
        return 1;
    }
    // Nobody can be asked for a missing media file here: the movie without it is not exported.
    if (const std::vector<std::string> missing = TakeMediaFilesSkippedUnasked(); !missing.empty()) {
        // Only the first missing file is named, even when several were skipped.
        std::fprintf(stderr, "movanto-export: %s\n", MissingMediaText(input, missing.front()).c_str());
        return 1;
    }
    SetCurrentArrangement(a);

    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = a;
    job.SetTargetFile(output.c_str());
    // EJM_PREPARED fits the branches below that set up the writer themselves before the run;
    // --configure takes the flag off again. With neither mono flag set, a mono export uses the
    // mean of the channels.
    job.ejp_ModeFlags = EJM_QUIET | EJM_PREPARED | EJM_NO_PROGRESS;
    if (mono == "left")
        job.ejp_ModeFlags |= EJM_MONO_LEFT;
    else if (mono == "right")
        job.ejp_ModeFlags |= EJM_MONO_RIGHT;
    job.ejp_MaxFileSize = static_cast<uint64_t>(split);
    if (mail)
        job.ejp_TransferKind = TRANSFER_MAIL;
    if (noAudio)
        job.ejp_ModeFlags |= EJM_NO_AUDIO;
    if (gopCopy)
        job.ejp_OutputFlags |= EJO_GOP_COPY;
    if (!start.empty() || !length.empty()) {
        // Positions count in the movie's own rate (pi_Periods) and not in the one given with
        // --rate: for a movie at 44100, "2s" is sample 88200 even when the sound is written at
        // 48000.
        const int64_t from = start.empty() ? 0 : ParsePosition(start.c_str(), a->pi_Periods);
        // Without --length the range runs to the end: a movie of 441000 samples started at 88200
        // leaves 352800. A start behind the end makes the span negative, which the test below
        // refuses together with the -1 of an unreadable position.
        const int64_t span =
            length.empty() ? a->pi_Size - from : ParsePosition(length.c_str(), a->pi_Periods);
        if (from < 0 || span < 0) {
            std::fprintf(stderr, "movanto-export: not a position: %s\n",
                         from < 0 ? start.c_str() : length.c_str());
            return kUsageExit;
        }
        // The sums are done in 64 bits, but the range markers take int32_t. The end is therefore
        // compared with INT32_MAX before it is narrowed, and only for a type export, the one case
        // that sets markers.
        job.ejp_RangeMode = EJR_EXPLICIT;
        job.ejp_RangeStart = from;
        job.ejp_RangeLength = span;
        // The export types export between the range markers.
        if (exportType != 0 && (from + span > INT32_MAX || !SetRangeMarkers(a, static_cast<int32_t>(from),
                                                                            static_cast<int32_t>(from + span)))) {
            std::fprintf(stderr, "movanto-export: not a range of the movie\n");
            return kUsageExit;
        }
    }
    // ExportByType fills a job of its own. The job built above is not passed on, so only the movie
    // with its markers, the output and the preset reach that export.
    if (exportType != 0)
        return ExportByType(a, exportType, output, preset);
    const int32_t sampleRate = rate > 0 ? static_cast<int32_t>(rate) : a->pi_Periods;
    // The start was checked above, so the clamp matters only as a lower bound. The cursor picks
    // the frame of a still picture and is 0 when no start was given.
    const int64_t cursor = start.empty() ? 0 : std::max<int64_t>(0, ParsePosition(start.c_str(), a->pi_Periods));
    // The makers are asked in turn and the first one to return a writer wins; null passes the
    // output on to the next. WAV, .woxv and raw frames follow further down, the last for any name
    // nobody claimed.
    IWOXVideoExport* exporter = MakePictureExporter(output, a, cursor, &job);
    if (!exporter)
        exporter = MakeDvExporter(output, ntsc, wide, dvReferences);
    bool mpegMissing = false, mpegRefused = false;
    if (!exporter)
        exporter = MakeMpegExporter(output, mpegKind, ntsc, wide, ac3, &mpegMissing, smart, &mpegRefused);
    // Both flags have to be tested before the extension chain goes on. The writer is null in these
    // cases, and without the returns an .mpg name would end in the last branch and be filled with
    // raw frames.
    if (mpegRefused) {
        std::fprintf(stderr, "movanto-export : %s : un %s ne porte que du son MPEG Layer II, pas d'AC-3\n",
                     output.c_str(), mpegKind == "svcd" ? "SVCD" : "VCD");
        return kUsageExit;
    }
    if (mpegMissing) {
        std::fprintf(stderr, "movanto-export: %s: the MPEG exporter module is not available\n", output.c_str());
        return 1;
    }
    if (exporter) {
        // A picture or a DV file: the writer of its extension.
    } else if (HasExtension(output, ".wav")) {
        exporter = CreateWAVExport();
        IWOXStatus* status = nullptr;
        // QueryInterface hands out a reference of its own, released after SetStatus. When the
        // writer does not offer the interface, the block is skipped and the writer keeps its own
        // channel count and rate.
        if (exporter &&
            SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
            const WavExportStatus s{static_cast<uint32_t>(channels), static_cast<uint32_t>(sampleRate), 0};
            status->SetStatus(&s, sizeof s, 0);
            status->Release();
        }
    } else if (HasExtension(output, ".woxv")) {
        exporter = MakeWoxvExporter(a, width, height, static_cast<int32_t>(channels), sampleRate, noAudio);
        if (!exporter) {
            std::fprintf(stderr, "movanto-export: %s: the movie's frame size or sound cannot be written as .woxv\n",
                         input.c_str());
            return 1;
        }
    } else {
        // The size goes in before PrepareSettings, and 0 by 0 stands for a size not given. The
        // settings are prepared here because the job is marked as prepared. On failure the writer
        // is released on the spot, since the release after the run is not reached.
        auto* raw = new CRawExport(static_cast<int32_t>(channels), sampleRate);
        raw->SetSize(width, height);
        if (FAILED(raw->PrepareSettings(a, EXPORT_PREPARE_NORMAL, 1, 0, nullptr))) {
            std::fprintf(stderr, "movanto-export: %s: the movie has no frame size\n", input.c_str());
            raw->Release();
            return 1;
        }
        exporter = raw;
    }
    // The job gets the bare pointer while main keeps its own reference until the run is over.
    job.ejp_pExporter = exporter;
    if (configure) {
        // The inner parentheses clear EJM_PREPARED first and keep the other flags, such as the
        // mono side or --no-audio; the engine then does the preparing and remembers the settings.
        job.ejp_ModeFlags = (job.ejp_ModeFlags & ~EJM_PREPARED) | EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS;
        if (noDialog)
            job.ejp_OutputFlags |= EJO_NO_DIALOG;
        std::snprintf(job.ejp_Settings[1], sizeof job.ejp_Settings[1], "%s", preset.c_str());
    }
    CExport run;
    const HRESULT hr = run.Run(&job);
    // Released right after the run, before the result is looked at, so that both ways out are
    // covered. From here on only run is asked for texts, file names and references; the pointer
    // left in the job must not be used again.
    exporter->Release();
    if (FAILED(hr)) {
        // The engine's words for the person (French, as the program says them), then the code.
        if (!run.GetResultText().empty())
            std::fprintf(stderr, "movanto-export: %s\n", run.GetResultText().c_str());
        std::fprintf(stderr, "movanto-export: %s: the export failed (0x%08x)\n", input.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    int32_t files = 0;
    // An export split by size yields more than one file, so the names are asked from the engine
    // and not taken from output.
    run.GetFileCount(&files);
    for (int32_t i = 0; i < files; ++i) {
        char name[MAX_PATH];
        // Only an exact S_OK prints a name; an entry with any other result is passed over without
        // ending the loop.
        if (run.GetFileName(i, name, sizeof name) == S_OK)
            std::printf("%s\n", name);
    }
    // The list follows the file names on stdout, and the leading word "reference" lets a reader of
    // the output tell the two kinds of line apart, as in "reference /v/a.avi 1000.000 2500.000".
    for (const SourceVideoStream& r : run.GetDvReferences())
        std::printf("reference %s %.3f %.3f\n", r.svs_Path, r.svs_Start, r.svs_End);
    return 0;
}
