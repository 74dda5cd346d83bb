#include "shell/ProgramSeams.h"

#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectAudioSource.h"
#include "AudioEffects/SpectralEngine.h"
#include "Formate/audioimport/AlbumImportServices.h"
#include "RuViCore/CoreFile.h"
#include "audio/AudioWindows.h"
#include "audio/DirectSoundOutput.h"
#include "audio/OfflineProcessing.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "dialogs/SystemSettingsServices.h"
#include "frames/CacheMonitor.h"
#include "frames/CacheSettingsDialogs.h"
#include "frames/FrameCache.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/LoadFileMissingDlg.h"
#include "project/ProjectLookup.h"
#include "core/ProgramOptionBits.h"
#include "shell/UsageCounters.h"
#include "shell/MainFrameApp.h"
#include "shell/RecentFiles.h"
#include "dialogs/ProjectDialogServices.h"
#include "audio/VideoClock.h"
#include "video/MediaProjectBuilders.h"
#include "video/SampleReaders.h"
#include "model/VirtualClip.h"
#include "model/FileLists.h"
#include "audio/TransportState.h"
#include "project/ProjectWriter.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "dialogs/NewSystemPropertyDialog.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// ---- The offline commands (the stereo split) ----

// A mono wave project like the source's first track (rate, bits, tempo), in memory or on disk
// as asked, with its sub-samples.
ProjektInfo* CreateSplitProjekt(ProjektInfo* source, const char* folder, const char* fileName, int64_t frames,
                                int ram) {
    const SampleInfo* first = modelwalk::FirstTrack(source);
    if (!first || !folder || !fileName || frames <= 0 || frames > INT32_MAX)
        return nullptr;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_SampleRate = source->pi_Periods > 0 ? source->pi_Periods : GetDefaultSampleRate();
    d.pd_Tempo = source->pi_BPM;
    d.pd_FileName = fileName;
    d.pd_Folder = folder;
    d.pd_Sample.sd_Length = static_cast<int32_t>(frames);
    d.pd_Sample.sd_Bits = first->si_Bits > 0 ? first->si_Bits : 16;
    d.pd_Sample.sd_Flags = (first->si_Flags & ~(SI_NOFILE | SI_MEMORY | SI_HARDDISK | SI_STEREO)) | SI_MONO |
                           (ram ? SI_MEMORY : SI_HARDDISK);
    return NewProjekt(&d, 0);
}

int StoreSplitProjekt(ProjektInfo* project) {
    return SaveProjekt(project, 0);
}

// The file box of an interactive split: the proposed path is split into its folder and name.
int AskSplitFileName(UINT titleId, UINT filterId, char* path, size_t size) {
    if (!path || size == 0)
        return 0;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, chosen[MAX_PATH] = {};
    const std::string proposed = path;
    const size_t slash = proposed.find_last_of("/\\");
    const std::string folderPart = slash == std::string::npos ? std::string() : proposed.substr(0, slash + 1);
    const std::string namePart = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
    if (folderPart.size() >= sizeof folder || namePart.size() >= sizeof name)
        return 0;
    std::memcpy(folder, folderPart.c_str(), folderPart.size() + 1);
    std::memcpy(name, namePart.c_str(), namePart.size() + 1);
    if (!RunFileDialogID(chosen, titleId, folder, name, filterId, 0))
        return 0;
    const size_t length = std::strlen(chosen);
    if (length == 0 || length >= size)
        return 0;
    std::memcpy(path, chosen, length + 1);
    return 1;
}

const TOfflineServices kOfflineServices = {
    [](ProjektInfo* project) { RedrawVIPsUsingProject(project, TRUE); },
    CreateSplitProjekt,
    CloseWaveProjekt,
    StoreSplitProjekt,
    AskSplitFileName,
    [](const char* folder, int64_t bytes) { return EnsureDiskSpace(folder, bytes) ? 1 : 0; },
};

// ---- The audio objects: the master's play button toggles the arrangement's playback ----
// The solo play of one object, the play speed and the transport state test wait for the
// transport commands that provide them.
const AudioObjectEngineServices kAudioObjectEngineServices = {
    TogglePlayback,
    nullptr,
    nullptr,
    nullptr,
};

// ---- The clipboard arrangements go to the configured project folder ----
const TClipProjectServices kClipProjectServices = {
    [](char* folder, int size) {
        return GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, size, 0) == S_OK && folder[0];
    },
    nullptr,
};

// ---- The frame cache's monitor and settings dialog ----
const CacheMonitorServices kCacheMonitorServices = {
    GetCurrentVIP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
// The status text of the cache dialogs: the output and the current movie's frame size, the
// readers' resolution; after OK the current frame is painted again.
const CacheDialogServices kCacheDialogServices = [] {
    CacheDialogServices s{};
    s.usesDirectSound = &IsDirectSoundOutputChosen;
    s.outputFrameSize = [](int32_t* width, int32_t* height) {
        const ProjektInfo* movie = GetCurrentArrangement();
        if (!IsOpenArrangement(movie) || !width || !height)
            return false;
        *width = movie->pi_Res[0];
        *height = movie->pi_Res[1];
        return *width > 0 && *height > 0;
    };
    s.redrawCurrentFrame = [] {
        if (ProjektInfo* movie = GetCurrentArrangement(); IsOpenArrangement(movie))
            RedrawCurrentFrame(movie);
    };
    s.readerResolution = &GetReaderResolutionFlags;
    return s;
}();

// ---- The program settings dialog: what OK changes beyond the settings ----
// The explorer, the disc host, the capture side, the online services, the picture processing,
// the darkening, the redraws and the moving of shown arrangements stay empty until those parts
// exist: the dialog then stores the settings alone. Clearing the hidden dialogs and the main
// window's commands the dialog does itself.
void CountSettingsUsage(const char* group, const char* key) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, group, 1, 1, 1);
}
void WriteSettingsUsageValue(const char* section, const char* key, const char* value) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->WriteValue(section, key, value);
}

// The entries other parts set before (the explorer's) stay.
TSystemSettingsServices MakeSystemSettingsServices(const TSystemSettingsServices& base) {
    TSystemSettingsServices s = base;
    // The output choice as the program's toggle makes it: the option and the play unit's device.
    s.selectWaveOutOutput = [] {
        if (IsPlayingFlagSet())
            return;
        ReleaseDirectSoundObjects(&PlayUnits[0]);
        SetDirectSoundOutputChosen(false);
        SelectWaveOutOutput();
    };
    s.selectDirectSoundOutput = [] {
        if (IsPlayingFlagSet())
            return;
        SetDirectSoundOutputChosen(true);
        if (!SelectDirectSoundOutput())
            SetDirectSoundOutputChosen(false);
    };
    s.useDirectSoundDevice = [](const GUID& device, const char* name) {
        SetSelectedDirectSoundDevice(device, name);
    };
    s.writeUsageValue = WriteSettingsUsageValue;
    s.countUsage = CountSettingsUsage;
    s.stopPlayback = [] { StopPlaybackNow(); };
    s.postMainWindowCommand = [](UINT command) {
        if (HWND main = GetMainFrameHwnd())
            ::PostMessageA(main, WM_COMMAND, command, 0);
    };
    return s;
}

// ---- The album import: which insert flags the program's option word asks for ----
// The pictures' lengths, the transitions, the linked objects and the explorer's marks wait for
// the titles and the explorer.
TAlbumImportServices MakeAlbumImportServices(const TAlbumImportServices& base) {
    TAlbumImportServices s = base;
    s.UsesSecondInsertFlags = [] { return (ProgramOptionWord & PROGRAM_OPTION_SECOND_IMPORT_FLAGS) != 0; };
    return s;
}

} // namespace

// The project dialogs reach the main window: its title, its commands, its first tab (the import
// screen), the recent files and the usage counters.
static void ConnectProjectDialogsToMainWindow() {
    TProjectDialogHooks hooks = ProjectDialogHooks();
    hooks.refreshTitle = &UpdateMainFrameTitle;
    hooks.postMainCommand = [](UINT command) {
        if (HWND main = GetMainFrameHwnd())
            ::PostMessageA(main, WM_COMMAND, command, 0);
    };
    hooks.onFirstTabOrNoMainWindow = [] { return !GetMainFrameHwnd() || GetMainScreenMode() == 0; };
    hooks.recentFiles = [](std::vector<std::string>& out) {
        out.clear();
        if (const CRecentFileList* list = GetRecentFileListObject())
            for (int i = 0; i < list->GetCount(); ++i)
                if (!(*list)[i].IsEmpty())
                    out.emplace_back(static_cast<const char*>((*list)[i]));
    };
    hooks.countUsage = [](const char* section, const char* name) {
        if (CUsageCounters* counters = GetUsageCounters())
            counters->Count(name, section, 1, 1, 1);
    };
    SetProjectDialogHooks(&hooks);
}

void RegisterProgramSeams() {
    SetAlbumImportServices(MakeAlbumImportServices(GetAlbumImportServices()));
    SetOfflineServices(&kOfflineServices);
    SetAudioObjectEngineServices(&kAudioObjectEngineServices);
    SetClipProjectServices(&kClipProjectServices);
    SetCacheMonitorServices(&kCacheMonitorServices);
    SetCacheDialogServices(&kCacheDialogServices);
    static TSystemSettingsServices settings{};
    settings = MakeSystemSettingsServices(SystemSettingsServices());
    SetSystemSettingsServices(&settings);
    ConnectProjectDialogsToMainWindow();
    SetSpectralAudioSource(&FindEffectObjectAudio);
    // An export's first entry into export mode empties the frame caches' dynamic content.
    SetExportModeFlushHook([] {
        FlushOutFrameCache();
        FlushInFrameCache();
    });
    // The engines' windows: the plug-in editor, property windows and reverb dialog of the audio
    // engine, the project loader's missing-file question, the frame cache monitor.
    RegisterAudioWindows();
    RegisterLoadFileMissingDialog();
    RegisterCacheMonitor();
    // The project loader builds picture and video projects through the video layer.
    RegisterMediaProjectBuilders();
    // The clips' GUIDs come from the system, the projects' time of writing from the clock, the
    // readers of the import modules from the file-import controller, and the project properties
    // offer the edition's track counts.
    SetClipGuidSource(&CoCreateGuid);
    SetProjectWriteTimeSource([] { return static_cast<int32_t>(std::time(nullptr)); });
    SetModuleReaderSource(&ImportControllerModuleReader);
    SetMaxTrackCountSource([] { return kMaxTrackCountOfEdition; });
    // Files added to a movie stop the running previews first and follow the program's options.
    TFileListServices lists = FileListServices();
    lists.stopMediaPreview = [](int) { StopPreview(true); };
    lists.programOptions = [] { return ProgramOptionWord; };
    SetFileListServices(&lists);
    // A sample-rate variant already open is taken again, and one that does not fit is closed as a
    // wave project.
    static const SampleRateVariantServices variants = [] {
        SampleRateVariantServices v{};
        v.findOpen = [](const char* name) { return FindProjektByName(name, FPBN_WAVE_PROJECTS); };
        v.closeProject = &CloseWaveProjekt;
        return v;
    }();
    SetSampleRateVariantServices(&variants);
}
