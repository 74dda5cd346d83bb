#include "Formate/commands/ExportCommands.h"

#include "Formate/BatchExporter.h"
#include "Formate/ExportFiles.h"
#include "Formate/ExportServices.h"
#include "Formate/MovieExportChoice.h"
#include "Formate/ProjectExporter.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "dialogs/SystemSettingsRecord.h"
#include "model/records/ProjektInfo.h"
#include "preview/VideoModeFactory.h"
#include "shell/ComputerShutDown.h"
#include "shell/ExportShellEntries.h"
#include "shell/UsageCounters.h"
#include "vfx/GlobalUserInterface.h"
#include "vfx/Vfx3dManagerLink.h"
#include "vfx/VfxPluginHost.h"
#include "views/DocCommands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kFirstExportTypeCommand = 34845;

void CountUsageBy(const char* section, const char* key, uint32_t flags, int32_t count) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, section, static_cast<int>(flags), 0, count);
}

void CountUsage(const char* section, const char* key, uint32_t flags) {
    CountUsageBy(section, key, flags, 1);
}

#define IDS_EXPORT_FAILED 9940
#define IDS_EXPORT_PROGRESS 9943
#define IDS_EXPORTED_FILE 9944
#define IDS_EXPORTED_FILES 9945
#define IDS_EXPORT_CANCELLED 9946
#define IDS_EXPORT_FAILED_TARGET 9947
#define IDS_EXPORT_NO_FOLDER 9948

std::string Formatted(UINT id, const char* fallback, const char* text, unsigned code = 0) {
    const std::string format = LoadResStringDefault(id, fallback);
    char buffer[4096];
    // The formats carry %s and %08X in their own order; each takes what it names.
    if (format.find("%08X") != std::string::npos && format.find("%s") != std::string::npos)
        std::snprintf(buffer, sizeof buffer, format.c_str(), code, text);
    else if (format.find("%08X") != std::string::npos)
        std::snprintf(buffer, sizeof buffer, format.c_str(), code);
    else
        std::snprintf(buffer, sizeof buffer, format.c_str(), text);
    return buffer;
}

bool IsCancel(HRESULT hr) {
    return hr == OLE_E_NOCACHE || hr == E_ABORT || hr == static_cast<HRESULT>(0x80040006);
}

// The folder part of a path, empty without one.
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::string ExportEndMessage(HRESULT hr, const ExportOutcome& outcome) {
    if (SUCCEEDED(hr)) {
        if (outcome.eo_Files.empty())
            return {};
        std::string names;
        for (const std::string& f : outcome.eo_Files)
            names += (names.empty() ? "" : "\n") + f;
        return Formatted(outcome.eo_Files.size() == 1 ? IDS_EXPORTED_FILE : IDS_EXPORTED_FILES, "%s",
                         names.c_str());
    }
    // A cancelled settings dialog is the person's own choice: nothing to tell. So is a failure
    // the engine explained when it ended.
    if (!outcome.eo_Ran && IsCancel(hr))
        return {};
    if (outcome.eo_Ran && CExportEngine::ResultMessageShown(hr))
        return {};
    if (IsCancel(hr))
        return LoadResStringDefault(IDS_EXPORT_CANCELLED, "");
    // The engine tells which file and why.
    if (outcome.eo_Ran && !outcome.eo_Reason.empty())
        return outcome.eo_Reason;
    const std::string folder = FolderOfPath(outcome.eo_Target);
    if (!folder.empty() && !IsFolder(folder.c_str()))
        return Formatted(IDS_EXPORT_NO_FOLDER, "%s", folder.c_str());
    if (outcome.eo_Target.empty())
        return Formatted(IDS_EXPORT_FAILED, "%08X", "", static_cast<unsigned>(hr));
    return Formatted(IDS_EXPORT_FAILED_TARGET, "%08X %s", outcome.eo_Target.c_str(),
                     static_cast<unsigned>(hr));
}

namespace {

// An export of the movie as the person started it: the progress line names the movie, and the end
// says what was written or what went wrong.
bool ExportAndTell(ProjektInfo* movie, int32_t type, ExportJobParams* job) {
    if (movie)
        job->SetProgressText(Formatted(IDS_EXPORT_PROGRESS, "%s", movie->pi_FileName).c_str());
    ExportOutcome outcome;
    const HRESULT hr = ExportCommand(movie, type, job, &outcome);
    // The progress line's text goes with the progress.
    if (outcome.eo_Ran)
        GetGlobalUserInterface()->SetStatusText("", 0);
    if (FAILED(hr))
        GlobalLogPrintf(2, "the export of type %d ended with 0x%08x", static_cast<int>(type),
                        static_cast<unsigned>(hr));
    const std::string message = ExportEndMessage(hr, outcome);
    if (!message.empty()) {
        GlobalLogPrintf(1, "export end: %s", message.c_str());
        reqdlg::ShowMessage(message.c_str(), SUCCEEDED(hr) ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
    }
    return SUCCEEDED(hr);
}

bool RunExportType(ProjektInfo* movie, int32_t type, int32_t jobValue) {
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_ExporterFlags = static_cast<uint32_t>(jobValue);
    return ExportAndTell(movie, type, &job);
}

// "Exporter le film...": the format the person picks in the list, then its own export command.
bool ExportMovieAs(ProjektInfo* movie) {
    const int32_t type = ChooseMovieExportFormat();
    if (type == 0)
        return false;
    ExportJobParams job;
    InitExportJobParams(&job);
    return ExportAndTell(movie, type, &job);
}

// The batch commands name the type as the export command of that type does.
bool RunBatchExportCommand(ProjektInfo* movie, UINT exportId) {
    const HRESULT hr = RunBatchExportOfType(movie, static_cast<int32_t>(exportId - kFirstExportTypeCommand));
    return SUCCEEDED(hr);
}

// "Conversion par lot...": the batch of the movie's objects or of the open movies.
bool OpenBatchExporter(ProjektInfo* movie, int32_t) {
    RunBatchExport(true, movie);
    return true;
}

bool CanRunBatchExporter() {
    return true;
}

// The settings' option word "Flags2" ("Factors"), which a batch of one export type changes while it runs.
uint32_t* ProgramFlags2() {
    TSystemSettings* settings = GetProgramSystemSettings();
    return settings ? &settings->pv.pv_Flags2 : nullptr;
}

// The views' test, which tells the user when the project is no movie.
bool RequireMovie(ProjektInfo* project) {
    return RequireArrangement(project) != 0;
}

// The effect pages' progress on the status bar, cancelled with Escape; its references do not count.
IWOXUserInterfaceCallback* GlobalProgress() {
    return GetGlobalUserInterface();
}

// An installation setting of the program (section "install" of its installation profile); false
// when it is not set.
bool InstallationSetting(const char* name, char* out, size_t size) {
    if (!name || !out || size == 0)
        return false;
    out[0] = 0;
    return ProfileReadText(out, int(std::min<size_t>(size, INT32_MAX)), 0x70009, "install", name, "") > 0 &&
           out[0] != 0;
}

// The 3D manager's window, while the active display mode renders through the manager.
HWND ThreeDManagerWindow() {
    return ActiveVideoModeImplementsInterface() ? Get3DManager()->ErrorWindow() : nullptr;
}

// The plug-in host asks about the movie's 3D transitions at the export's size.
HRESULT Prepare3dEffects(ProjektInfo* movie, int32_t width, int32_t height, bool quickTime) {
    return CheckExportWith3DTransitions(movie, width, height, quickTime ? EXPORT_MODE_QUICKTIME : 0);
}

const ExportServices kServices = [] {
    ExportServices s{};
    s.countUsage = &CountUsage;
    s.countUsageBy = &CountUsageBy;
    s.exportRunningMark = &ExportRunningMark;
    s.ignoreNewCamcorders = &IgnoreNewCamcorders;
    s.optionWord2 = &ProgramFlags2;
    s.requireArrangement = &RequireMovie;
    s.globalUserInterface = &GlobalProgress;
    s.threeDManagerWindow = &ThreeDManagerWindow;
    s.installationSetting = &InstallationSetting;
    s.shutDownAfterCountdown = [] { ShutDownComputerAfterCountdown(); };
    s.prepare3dEffects = &Prepare3dEffects;
    return s;
}();

} // namespace

void RegisterExportCommands() {
    SetExportServices(&kServices);
    DocumentNeighbours n = GetDocumentNeighbours();
    n.runExportType = &RunExportType;
    n.exportMovieAs = &ExportMovieAs;
    n.runQuickExport = &RunBatchExportCommand;
    n.openBatchExporter = &OpenBatchExporter;
    n.canRunBatchExporter = &CanRunBatchExporter;
    SetDocumentNeighbourServices(&n);
}

void UnregisterExportCommands() {
    DocumentNeighbours n = GetDocumentNeighbours();
    n.runExportType = nullptr;
    n.exportMovieAs = nullptr;
    n.runQuickExport = nullptr;
    n.openBatchExporter = nullptr;
    n.canRunBatchExporter = nullptr;
    SetDocumentNeighbourServices(&n);
    SetExportServices(nullptr);
}
