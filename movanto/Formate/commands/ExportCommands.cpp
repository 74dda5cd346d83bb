#include "Formate/commands/ExportCommands.h"

#include "Formate/BatchExporter.h"
#include "Formate/ExportServices.h"
#include "Formate/ProjectExporter.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "dialogs/SystemSettingsRecord.h"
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

namespace {

constexpr UINT kFirstExportTypeCommand = 34845;

void CountUsageBy(const char* section, const char* key, uint32_t flags, int32_t count) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, section, static_cast<int>(flags), 0, count);
}

void CountUsage(const char* section, const char* key, uint32_t flags) {
    CountUsageBy(section, key, flags, 1);
}

bool RunExportType(ProjektInfo* movie, int32_t type, int32_t jobValue) {
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_ExporterFlags = static_cast<uint32_t>(jobValue);
    const HRESULT hr = ExportCommand(movie, type, &job);
    if (FAILED(hr))
        GlobalLogPrintf(2, "the export of type %d ended with 0x%08x", static_cast<int>(type),
                        static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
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
    n.runQuickExport = &RunBatchExportCommand;
    n.openBatchExporter = &OpenBatchExporter;
    n.canRunBatchExporter = &CanRunBatchExporter;
    SetDocumentNeighbourServices(&n);
}

void UnregisterExportCommands() {
    DocumentNeighbours n = GetDocumentNeighbours();
    n.runExportType = nullptr;
    n.runQuickExport = nullptr;
    n.openBatchExporter = nullptr;
    n.canRunBatchExporter = nullptr;
    SetDocumentNeighbourServices(&n);
    SetExportServices(nullptr);
}
