#include "shell/ApplicationLifeCycle.h"
#include "shell/MainFrameApp.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/DspFXWindow.h"
#include "AudioEffects/DspLibraries.h"
#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportModules.h"
#include "RuViCore/CoreMemory.h"
#include "audio/DirectSoundOutput.h"
#include "layout/LayoutAccess.h"
#include "layout/RuviToolTip.h"
#include "layout/ScreenLayoutManager.h"
#include "audio/MidiPlayback.h"
#include "audio/Playback.h"
#include "audio/PlayCursor.h"
#include "audio/VideoClock.h"
#include "audio/RemoteControl.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/ProcessorFeatures.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "dialogs/DirDialog.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/ProjectDialogServices.h"
#include "video/ArrangementThumbnail.h"
#include "core/ConfigurationManager.h"
#include "core/GlobalLocks.h"
#include "core/IniFile.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "frames/AviCache.h"
#include "frames/FrameCache.h"
#include "frames/VideoSettings.h"
#include "model/ModelFileServices.h"
#include "model/NewProjects.h"
#include "model/ProjectFinding.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "video/Video0_draw.h"
#include "frames/CacheMonitor.h"
#include "frames/WOXDebugDialog.h"
#include "video/PerformanceDialog.h"
#include "video/PerformanceTree.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectLookup.h"
#include "project/ProjectWriter.h"
#include "project/VideoEffectSetServices.h"
#include "project/WaveProjectLoading.h"
#include "model/VideoEffectClipboard.h"
#include "project/VideoDescriptionFile.h"
#include "shell/ApplicationTexts.h"
#include "shell/CrashBackups.h"
#include "shell/CrashHandler.h"
#include "shell/RequesterShellServices.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "shell/ProgramFonts.h"
#include "shell/SkinFileNames.h"
#include "core/ProgramOptionBits.h"
#include "shell/ProgramSeams.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "shell/ShellEventReactions.h"
#include "shell/UsageCounters.h"
#include "shell/TransportShellServices.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "video/PhotoObjectServices.h"
#include "video/PhotoPreload.h"
#include "video/PhotoProjects.h"
#include "project/SaveLinks.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineFlags.h"
#include "video/Video3.h"
#include "video/Video4.h"
#include "video/IplWorkImage.h"
#include "frames/StretchLock.h"
#include "video/VideoOutput.h"
#include "video/ObjectFrames.h"
#include "video/VideoOverlays.h"
#include "video/JpxEngine.h"
#include "model/ViewServices.h"

#include <WOXBlitOperation.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

const char* const CApplicationLifeCycle::kInstanceMutexName = "Movanto.SingleInstance";

// What runs right after the settings were read (SetSettingsLoadedHook).
static void (*g_settingsLoadedHook)() = nullptr; // set at start-up

namespace {

// Another instance of the program was running when this one started.
bool g_otherInstanceRunning = false; // GUI thread only
// The period of the automatic backups, from the settings.
int g_backupSeconds = 60; // GUI thread only

// The effects' preview of a wave project (a noise sample, a side-chain recording): on plays it
// from its start, stopping whatever plays; off stops it when it is the one playing.
int PreviewWaveProject(ProjektInfo* project, int32_t on) {
    if (!project || project->pi_Type != PI_TYPE_WAVE)
        return 0;
    if (!on) {
        if (IsPlaying(project, PLAY_FLAG_PREVIEW))
            StopPlaybackNow();
        return 1;
    }
    if (IsPlaying(nullptr, PLAY_FLAG_PREVIEW))
        StopPlaybackNow();
    SetPlayModeWord(project, (GetPlayModeWord(project) | PLAYMODE_STOP_AT_END) & ~PLAYMODE_RANGE_ONCE);
    return StartPlayback(project, 0, 0, 0) ? 1 : 0;
}

// An effect's wave project file, loaded on its own (tempo 120); the flag asks for the loader's
// error report.
ProjektInfo* LoadWaveProjectForEffect(const char* path, int32_t flag) {
    return LoadProjektFileDefault(path, nullptr, flag ? PLF_REPORT : 0u, 0u);
}

// What the effects' host reaches above them: playback, the font, "Flags4" and the project
// look-ups. The tempo of audio objects lives in their chain 0 once the factory can build the
// tempo effects; without those classes it stays in the object records.
void RegisterEffectHostServices() {
    TAudioHostServices host = GetAudioHostServices();
    host.togglePlayback = TogglePlayback;
    host.programFontName = [](int variant) { return GetProgramFontName(variant); };
    host.flags4 = &ProgramValues.pv_Flags4;
    host.noiseSampleName = NoiseSampleName;
    host.findNoiseSample = FindNoiseSampleProjekt;
    host.findExternalNoiseSample = FindExternalNoiseSampleProjekt;
    host.findProjectByName = FindProjektByName;
    host.deleteWaveProjectFiles = DeleteHDProjektFiles;
    host.findWaveProjectByPath = FindWaveProjektByPath;
    host.loadWaveProjectFile = LoadWaveProjectForEffect;
    host.isProjectReferencedByVip = IsProjectReferencedByVIP;
    host.previewWaveProject = PreviewWaveProject;
    host.currentTrackIndex = [](ProjektInfo* arrangement) { return GetCurrentTrackIndex(arrangement); };
    // The main frame with its message line is not built: the current message stays unanswered.
    SetAudioHostServices(host);
    RegisterEffectWindowServices();
    if (HasAudioEffectClass(EFFECT_TYPE_TEMPO_PITCH_CONTAINER) && HasAudioEffectClass(148))
        RegisterAudioFXMainServices();
    else
        GlobalLogPrintfOwnLevel("start-up: no tempo effect classes; object tempo kept in the object records");
}

std::atomic<CApplicationLifeCycle::FileOpener> g_fileOpener{nullptr};
std::atomic<const CApplicationLifeCycle::TAutoPlayHooks*> g_autoPlayHooks{nullptr};
std::atomic<const CApplicationLifeCycle::TModuleRegistrationHooks*> g_moduleHooks{nullptr};

// The AutoPlay class object's registration, which the COM server would write.
bool AutoPlayServerRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{C2AC89E2-DC8C-4EF9-ADFF-6B455B26787A}\\LocalServer32", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// At start the section "Autoplay" says what is registered: the COM server (not built, so it is
// only reported) and the handler entries of the at-start records.
TLifeCycleResult AutoPlayStartStep(CApplicationLifeCycle&) {
    if (!IsWindows2000OrLater())
        return LIFECYCLE_DONE;
    const CApplicationLifeCycle::TAutoPlayHooks* hooks = g_autoPlayHooks.load();
    if (CNelk4App::ReadSettingInt("Autoplay", "RegisterServer", 1))
        GlobalLogPrintfOwnLevel("AutoPlay: the COM server is not available; it was not registered");
    if (!hooks)
        return LIFECYCLE_NOT_AVAILABLE;
    if (CNelk4App::ReadSettingInt("Autoplay", "RegisterHandler", 1))
        hooks->registerHandlers(false);
    if (!AutoPlayServerRegistered())
        GlobalLogPrintfOwnLevel("WinXP autoplay: The autoplay server is not correctly registered in registry - "
                                "autoplay may not work correctly!\n");
    return LIFECYCLE_DONE;
}

// At exit "UnregisterHandler" 1 removes the at-start handlers, 2 everything; both switches are
// written back.
TLifeCycleResult AutoPlayExitStep(CApplicationLifeCycle&) {
    if (!IsWindows2000OrLater())
        return LIFECYCLE_DONE;
    const CApplicationLifeCycle::TAutoPlayHooks* hooks = g_autoPlayHooks.load();
    const int server = CNelk4App::ReadSettingInt("Autoplay", "UnregisterServer", 0);
    const int handler = CNelk4App::ReadSettingInt("Autoplay", "UnregisterHandler", 1);
    if (server)
        GlobalLogPrintfOwnLevel("AutoPlay: the COM server is not available; nothing to unregister");
    if (hooks && (handler == 1 || handler == 2))
        hooks->unregisterHandlers(handler == 2);
    CNelk4App::WriteSettingInt("Autoplay", "UnregisterServer", server);
    CNelk4App::WriteSettingInt("Autoplay", "UnregisterHandler", handler);
    return hooks ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
}
std::atomic<CApplicationLifeCycle::LayoutManagerCreator> g_layoutCreator{nullptr};
std::atomic<CApplicationLifeCycle::LayoutManagerDeleter> g_layoutDeleter{nullptr};
bool g_layoutCreated = false; // GUI thread only

// The screen layout manager, with the main screen of the last run ("SaveLayout" "initialTab").
TLifeCycleResult CreateLayoutManagerStep(CApplicationLifeCycle&) {
    CApplicationLifeCycle::LayoutManagerCreator create = g_layoutCreator.load();
    if (!create)
        return LIFECYCLE_NOT_AVAILABLE;
    // The program's tooltips draw with the interface font and follow the skin's file names.
    RuviToolTipServices tips;
    tips.programFontName = [](int flags) { return GetProgramFontName(flags); };
    tips.fontQuality = GetFontQuality;
    tips.applySkinToFileName = [](CString& path) { ApplySkinToFileName(path); };
    SetRuviToolTipServices(tips);
    g_layoutCreated = create(ProgramValues.pv_InitialTab);
    if (!g_layoutCreated)
        GlobalLogPrintfOwnLevel("start-up: no screen layout manager");
    else if (CScreenLayoutManager* manager = GetScreenLayoutManager())
        manager->BeginStartUp(); // windows stay hidden until the main frame and its windows exist
    return g_layoutCreated ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
}

TLifeCycleResult DeleteLayoutManagerStep(CApplicationLifeCycle&) {
    CApplicationLifeCycle::LayoutManagerDeleter destroy = g_layoutDeleter.load();
    if (!g_layoutCreated || !destroy)
        return LIFECYCLE_NOT_AVAILABLE;
    destroy();
    g_layoutCreated = false;
    return LIFECYCLE_DONE;
}

constexpr UINT kSecondInstanceQuestionId = 16102;
constexpr UINT kYesId = 1638; // "Oui"
constexpr UINT kNoId = 1940;  // "Non"
constexpr UINT kTooFewColoursId = 16103;

TLifeCycleResult NotAvailable(CApplicationLifeCycle&) {
    return LIFECYCLE_NOT_AVAILABLE;
}

// The skinned requesters carry the program's messages from here on.
TLifeCycleResult RequestersStep(CApplicationLifeCycle&) {
    return StartRequesterServices() ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
}
TLifeCycleResult RequestersRelease(CApplicationLifeCycle&) {
    StopRequesterServices();
    return LIFECYCLE_DONE;
}

const char* ResultText(TLifeCycleResult r) {
    switch (r) {
    case LIFECYCLE_DONE:
        return "done";
    case LIFECYCLE_NOT_AVAILABLE:
        return "not available";
    case LIFECYCLE_END_OK:
        return "done, the program ends";
    default:
        return "failed, the program ends";
    }
}

} // namespace

struct LifeCycleSteps {
    // ---- start-up ----
    static TLifeCycleResult Installer(CApplicationLifeCycle& app) {
        const CMovantoCommandLine& line = app.m_commandLine;
        if (!line.unknownSwitch.empty())
            GlobalLogPrintfOwnLevel("command line: switch %s ignored", line.unknownSwitch.c_str());
        if (line.resetHiddenDialogs) {
            // Every suppressed requester asks again, then the program ends.
            return CNelk4App::ClearSettingSection("Hidden Dialogs") ? LIFECYCLE_END_OK : LIFECYCLE_END_FAILED;
        }
        if (line.registerServer || line.unregisterServer) {
            // The AutoPlay handler entries are written (the on-demand ones) or removed (all of
            // them), and the modules of "RegModule" registered or unregistered; the AutoPlay
            // server and the tray companion are not built yet, so the installer hears that the
            // registration is not complete.
            if (const CApplicationLifeCycle::TAutoPlayHooks* hooks = g_autoPlayHooks.load(); hooks && IsWindows2000OrLater()) {
                if (line.registerServer)
                    hooks->registerHandlers(true);
                else
                    hooks->unregisterHandlers(true);
            }
            if (const CApplicationLifeCycle::TModuleRegistrationHooks* modules = g_moduleHooks.load()) {
                const int reached =
                    line.registerServer ? modules->registerModules() : modules->unregisterModules();
                GlobalLogPrintfOwnLevel("command line: %s of the modules of RegModule: %d of them answered",
                                        line.registerServer ? "register" : "unregister", reached);
            }
            GlobalLogPrintfOwnLevel(
                "command line: %s of the AutoPlay server and tray companion not available",
                line.registerServer ? "register" : "unregister");
            return LIFECYCLE_END_FAILED;
        }
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult Locks(CApplicationLifeCycle& app) {
        app.m_locks = InitGlobalCriticalSections();
        return app.m_locks ? LIFECYCLE_DONE : LIFECYCLE_END_FAILED;
    }
    static TLifeCycleResult StartLog(CApplicationLifeCycle&) {
        CString version = GetProductVersionString();
        GlobalLogPrintfOwnLevel("movanto %s started", static_cast<const char*>(version));
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult SingleInstance(CApplicationLifeCycle& app) {
        app.m_instanceMutex = CreateMutexA(nullptr, FALSE, CApplicationLifeCycle::kInstanceMutexName);
        if (!app.m_instanceMutex)
            return LIFECYCLE_DONE; // no mutex: nothing to compare with, go on
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return LIFECYCLE_DONE;
        g_otherInstanceRunning = true;
        if (app.m_commandLine.noInstanceCheck)
            return LIFECYCLE_DONE;
        const char* text = LoadResStringDefault(kSecondInstanceQuestionId, "");
        return AskQuestion(text, kYesId, kNoId, MB_ICONQUESTION) == 1 ? LIFECYCLE_DONE : LIFECYCLE_END_OK;
    }
    static TLifeCycleResult ProcessorKernels(CApplicationLifeCycle&) {
        GetProcessorFeatures(); // detection; the settings step applies "usekatmai"
        return LIFECYCLE_DONE;
    }
    // Without "dsound" the program plays through waveOut only: the start goes on.
    static TLifeCycleResult DirectSoundLookUp(CApplicationLifeCycle&) {
        if (LoadDirectSound() != 1)
            GlobalLogPrintfOwnLevel("DirectSound not available: waveOut output only");
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult DirectSoundRelease(CApplicationLifeCycle&) {
        UnloadDirectSound();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult RemoteControlRelease(CApplicationLifeCycle&) {
        StopRemoteControl();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult SampleBaseStep(CApplicationLifeCycle& app) {
        if (!InitSampleBase())
            return LIFECYCLE_END_FAILED;
        app.m_sampleBase = true;
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        // New movies without a disc project are named after "Disque" and the day of the start.
        std::snprintf(SampleBase->sb_DefaultMovieName, sizeof SampleBase->sb_DefaultMovieName, "%s",
                      static_cast<const char*>(MakeDefaultDiscName("", nullptr)));
        CountWaveDevices();
        // The frames take the video engine's bitmap rules from here on, and the memory statistics
        // count the frame pools.
        RegisterVideoFrameRequestServices();
        // The scalers read the engine's option word, and the model's render facts are the engine's.
        RegisterVideoEngineGeometry();
        // JPEG 2000 pictures follow the program's option word.
        SetJpxOptionQuery([] { return ProgramOptionWord; });
        // Thumbnails of pictures and the photo objects' caches are the bitmap layer's.
        RegisterPhotoObjectServices();
        // Copies of bitmap projects carry the disc host's mark.
        SetBMPProjectDiscMarker(&SetVIPHasDiscProject);
        // Key-colour blits of the bitmaps go through the GUI library's mask method.
        SetTransparentBlit(&TransparentBltEmulation);
        SetMemoryStatisticsSources({GetVideoAllocatorCounts, GetOutFrameCacheCount, nullptr});
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult Settings(CApplicationLifeCycle& app) {
        if (!LoadProgramSettings())
            return LIFECYCLE_END_FAILED;
        app.m_settingsLoaded = true;
        if (g_settingsLoadedHook)
            g_settingsLoadedHook();
        // The last run's exit mark is read before this run writes its own over it.
        app.m_lastRunEndedNormally = LastRunEndedNormally();
        MarkProgramRunning();
        // The processor paths and the copy method read their settings now that the file is known.
        ReloadProcessorSettings();
        ReloadFastMemorySettings();
        // The bitmaps' copies take the copy method the settings name.
        SetFastCopyMethod(ProgramValues.pv_MemCpyIndex);
        // The transport reads its preview settings, skins and counters through the shell.
        RegisterTransportShellServices();
        // The shortcuts to the shared content folders follow the folders the settings name.
        UpdateContentShortcuts();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult Reactions(CApplicationLifeCycle&) {
        InstallShellEventReactions();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult LoaderServices(CApplicationLifeCycle&) {
        // The model reaches the project loader and the usage counters only through what the
        // layers above it register.
        RegisterProjectLoaderServices();
        RegisterVideoEffectSetServices();
        RegisterVideoDescriptionServices();
        // The readers learn the video standard and the current arrangement, the frame functions
        // use the engine's frame pools, and a freed media file lets its reader go.
        RegisterImportServices();
        RegisterDspLibraries();
        RegisterEffectHostServices();
        RegisterFileDialogServices();
        RegisterFolderDialogServices();
        // The seams the layers below fill from one another: the offline commands' new projects,
        // the audio objects' playback, the clipboard folder, the frame cache windows and the
        // program settings dialog's work.
        RegisterProgramSeams();
        // The movie properties' preview is the arrangement's thumbnail.
        {
            TProjectDialogHooks hooks = ProjectDialogHooks();
            hooks.thumbnailFrame = &GetThumbnailFromVIP;
            SetProjectDialogHooks(&hooks);
        }
        // The saves themselves are the project files' (registered with the loader's services).
        TModelFileServices services = ModelFileServices();
        services.countUsage = [](const char* section, const char* name) {
            if (CUsageCounters* counters = GetUsageCounters())
                counters->Count(name, section, 1, 1, 1);
        };
        // The saves know whether the disc screen (mode 2) is shown.
        services.getMainScreenMode = &GetMainScreenMode;
        SetModelFileServices(&services);
        // Direct YUV deliveries of the readers are counted for the session.
        SetUsageCountHook([](const char* name, const char* category) {
            if (CUsageCounters* counters = GetUsageCounters())
                counters->Count(name, category, 1, 1, 1);
        });
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult RecentFiles(CApplicationLifeCycle&) {
        CreateRecentFileList();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult UsageCounters(CApplicationLifeCycle& app) {
        app.m_usageCounters = new CUsageCounters();
        CString file;
        ResolveUserDataPath(file, "UsageCounters.ini", RESOLVE_FILE);
        app.m_usageCounters->SetFile(file);
        SetUsageCounters(app.m_usageCounters);
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult ScreenCheck(CApplicationLifeCycle&) {
        HDC dc = GetDC(nullptr);
        if (!dc)
            return LIFECYCLE_NOT_AVAILABLE;
        const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
        ReleaseDC(nullptr, dc);
        if (bits > 0 && bits <= 15) {
            ShowMessageByID(kTooFewColoursId, MB_OK | MB_ICONERROR);
            return LIFECYCLE_END_FAILED;
        }
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        if (width < 1024 || height < 768)
            GlobalLogPrintfOwnLevel("start-up: the display (%dx%d) is smaller than 1024x768", width, height);
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult CrashRecovery(CApplicationLifeCycle& app) {
        const bool due = IsCrashRecoveryDue() || !app.m_lastRunEndedNormally;
        // Read before the mark is written: a read after a write reads the whole file again.
        g_backupSeconds = AutomaticBackupSeconds();
        MarkCrashFilesChecked();
        // Another instance's run has not ended: the backups are its own.
        if (g_otherInstanceRunning)
            return LIFECYCLE_DONE;
        if (due) {
            GlobalLogPrintfOwnLevel("start-up: the last run did not end normally or left crash files");
            OfferCrashBackups();
        } else {
            // Left by a run that ended normally after all: nothing in them is news.
            DiscardCrashBackups(GetCrashFolder().c_str());
        }
        return LIFECYCLE_DONE;
    }
    // From here on the open modified movies are kept in the crash folder: by a timer, and by the
    // crash handling when the program fails.
    static TLifeCycleResult StartCrashBackups(CApplicationLifeCycle&) {
        SetCrashBackupWriter(&WriteCrashBackups);
        StartAutomaticBackups(g_backupSeconds);
        return LIFECYCLE_DONE;
    }
    // A normal end: the user has answered for every modified movie, and nothing is to be offered.
    static TLifeCycleResult EndCrashBackups(CApplicationLifeCycle&) {
        StopAutomaticBackups();
        SetCrashBackupWriter(nullptr);
        const std::string folder = GetCrashFolder();
        DiscardCrashBackups(folder.c_str());
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult OpenFile(CApplicationLifeCycle& app) {
        const std::string& file = app.m_commandLine.fileToOpen;
        if (file.empty())
            return LIFECYCLE_DONE;
        CApplicationLifeCycle::FileOpener opener = g_fileOpener.load();
        if (!opener) {
            GlobalLogPrintfOwnLevel("start-up: opening %s not available", file.c_str());
            return LIFECYCLE_NOT_AVAILABLE;
        }
        const bool ok = opener(file.c_str());
        GlobalLogPrintfOwnLevel("start-up: %s %s", ok ? "opened" : "could not open", file.c_str());
        if (ok)
            AddToRecentFileList(file.c_str());
        return LIFECYCLE_DONE;
    }

    // ---- shut-down ----
    static TLifeCycleResult CloseProjects(CApplicationLifeCycle& app) {
        // The main frame closes them when it closes; without one the shut-down must, before the
        // globals that list them go.
        if (!app.m_sampleBase || !SampleBase)
            return LIFECYCLE_DONE;
        AbortPlayback();
        // Closes the output devices; the buffers a stop left with a device come back and their
        // records are freed, which the message loop that is gone would otherwise have done.
        ReleaseAllPlayUnits();
        if (!CloseAllArrangements())
            GlobalLogPrintfOwnLevel("shut-down: %d arrangements and %d wave projects stay open",
                                    static_cast<int>(SampleBase->sb_PLProjektList.count),
                                    static_cast<int>(SampleBase->sb_ProjektList.count));
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult WriteSettings(CApplicationLifeCycle& app) {
        if (!app.m_settingsLoaded)
            return LIFECYCLE_DONE;
        app.m_settingsLoaded = false;
        return SaveProgramSettings() ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
    }
    static TLifeCycleResult WriteUsageCounters(CApplicationLifeCycle& app) {
        if (!app.m_usageCounters)
            return LIFECYCLE_DONE;
        app.m_usageCounters->WriteAll();
        SetUsageCounters(nullptr);
        delete app.m_usageCounters;
        app.m_usageCounters = nullptr;
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult CloseRecentFiles(CApplicationLifeCycle&) {
        DestroyRecentFileList();
        RemoveShellEventReactions();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult FreeSampleBaseStep(CApplicationLifeCycle& app) {
        // The copied video effects hang off the program globals.
        FreeVideoEffectClipboard();
        if (app.m_sampleBase)
            FreeSampleBase();
        app.m_sampleBase = false;
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult DeleteLocks(CApplicationLifeCycle& app) {
        if (app.m_locks)
            DeleteGlobalCriticalSections();
        app.m_locks = false;
        if (app.m_instanceMutex)
            CloseHandle(app.m_instanceMutex);
        app.m_instanceMutex = nullptr;
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult FreeDspLibraries(CApplicationLifeCycle&) {
        UnloadDspLibraries();
        return LIFECYCLE_DONE;
    }
    static TLifeCycleResult CloseLog(CApplicationLifeCycle&) {
        GlobalLogPrintfOwnLevel("movanto ended");
        GlobalLogClose();
        return LIFECYCLE_DONE;
    }
};

namespace {

using S = LifeCycleSteps;

// The lock of every StretchDIBits and DrawDib paint of the bitmaps and the preview.
TLifeCycleResult StretchLockStep(CApplicationLifeCycle&) {
    return InitStretchDIBitsLock() ? LIFECYCLE_DONE : LIFECYCLE_END_FAILED;
}
TLifeCycleResult StretchLockRelease(CApplicationLifeCycle&) {
    DeleteStretchDIBitsLock();
    return LIFECYCLE_DONE;
}
// The program's frame requests are painted into the video output from here on.
TLifeCycleResult VideoOutputStep(CApplicationLifeCycle&) {
    RegisterRealTimeFramePainter();
    RegisterEngineFrameRenderer();
    return LIFECYCLE_DONE;
}
TLifeCycleResult VideoOutputRelease(CApplicationLifeCycle&) {
    SetRealTimeFrameDrawer(nullptr);
    SetOutputFrameRenderer(nullptr);
    ReleaseVideoTimeDisplay();
    return LIFECYCLE_DONE;
}

// The MPEG audio driver of the compression manager, for MP3 in wave files; without it such files
// do not open and the start goes on.
TLifeCycleResult LoadMp3AcmDriver(CApplicationLifeCycle&) {
    CL3CodecPLoader::Instance().Load();
    return LIFECYCLE_DONE;
}

TLifeCycleResult UnloadMp3AcmDriver(CApplicationLifeCycle&) {
    CL3CodecPLoader::Instance().Unload();
    return LIFECYCLE_DONE;
}

// The pooled modules get the host taken back and are freed; later pooled loads fail.
TLifeCycleResult ShutdownModulePool(CApplicationLifeCycle&) {
    DllPoolShutdown();
    return LIFECYCLE_DONE;
}

// The JPEG 2000 engine module stays loaded from its first use to here.
TLifeCycleResult UnloadJpxEngine(CApplicationLifeCycle&) {
    UnloadJpxModule();
    return LIFECYCLE_DONE;
}

// The output frame cache and the background frame reading: what they ask of the render entry
// and the audio engine, the crash handling of their threads, the command gate of the threaded
// renderer, and the stored playback level applied to the live settings.
const FrameCacheServices kFrameCacheServices = {
    DrawRealTimeBMPandAvi,
    // A cached frame goes straight to the current output device.
    [](ProjektInfo* arrangement, IWOXVideoFrame* frame, int32_t) {
        if (VideoOutputDevice* device = CreateVideoOutputDevicePtr(arrangement)) {
            PaintVideoDirect(device, arrangement, frame);
            ReleaseVideoOutputDevice(device);
        }
    },
    [](ProjektInfo* arrangement) -> uint32_t {
        const PlayUnit* unit = GetPlayUnitOfProject(arrangement);
        return unit ? static_cast<uint32_t>(unit->pu_State) : 0u;
    },
    [](int32_t frame, bool quiet) { SetLastFrameNumber(frame, quiet ? 1 : 0); },
    ResetVideoClock,
    [](int32_t first, int32_t second) {
        if (HWND frame = GetMainFrameHwnd())
            PostMessageA(frame, 1200, static_cast<WPARAM>(first), static_cast<LPARAM>(second));
    },
};

// The render entry's output step hands its frame to the cache while the cache takes frames.
const OutputFrameCacheHooks kOutputFrameCacheHooks = {
    [](ProjektInfo* arrangement) { return IsOutFrameCacheAllowed(arrangement); },
    [](ProjektInfo* arrangement, int32_t position, IWOXVideoFrame* frame) {
        return StoreOutFrame(arrangement, frame, position) == 1;
    },
};
// The play step's read-ahead of photo objects about to start, the engine's play position, and
// the measuring points of audio-driven playback, each a root of the measuring tree.
const PlayStepVideoServices kPlayStepVideoServices = {
    PreloadUpcomingPictures,
    SetVideoEnginePlayPosition,
    &g_perfSlots[PP_PrepCacheFrame],
    &g_perfSlots[PP_DrawCacheFrame],
    &g_perfSlots[PP_TimeFuncVideo],
    RegisterTableMeasuringPoint,
};

TLifeCycleResult StartVideoPlayback(CApplicationLifeCycle&) {
    SetFrameCacheServices(&kFrameCacheServices);
    SetOutputFrameCacheHooks(&kOutputFrameCacheHooks);
    SetPlayStepVideoServices(&kPlayStepVideoServices);
    StartFrameCacheFollowingPlayback();
    SetWorkerCrashHandler(HandleCrash);
    SetSourceReaderServices(GetEngineSourceReaderServices());
    SetCacheReadServices(GetEngineCacheReadServices());
    RegisterThreadedRenderer();
    InstallThreadedRenderCommandGate();
    ApplyVideoPlaybackLevel(&SaveSampleBase, SaveSampleBase.ssb_DynamicFrameCacheSize);
    VideoSettings.vs_UseDynamicFrameCache = SaveSampleBase.ssb_UseDynamicFrameCache;
    SetBitmapPreloadTime(ProgramValues.pv_BitmapPreloadTime);
    return LIFECYCLE_DONE;
}

// The file-import controller: which module takes a file, the reader pool, the import filters.
TLifeCycleResult ImportControllerStep(CApplicationLifeCycle&) {
    StartFileImportController();
    return LIFECYCLE_DONE;
}
TLifeCycleResult ImportControllerRelease(CApplicationLifeCycle&) {
    StopFileImportController();
    return LIFECYCLE_DONE;
}

TLifeCycleResult StopBackgroundReading(CApplicationLifeCycle&) {
    SetPlayStepVideoServices(nullptr);
    SetOutputFrameCacheHooks(nullptr);
    StopFrameCacheFollowingPlayback();
    DestroyCacheReaderThreads();
    GetThreadedRenderer().Stop();
    RemoveThreadedRenderCommandGate();
    if (SampleBase)
        FlushFrameCaches(GetCurrentVIP());
    return LIFECYCLE_DONE;
}

// Every track plays on the configured MIDI device; the engine starts with the program.
TLifeCycleResult StartMidi(CApplicationLifeCycle&) {
    SetMidiPlayDevice(ProgramValues.pv_MidiPlayDevice);
    InitMidiAtStartup();
    return LIFECYCLE_DONE;
}

// The colour effects' notices of levels measured while rendering reach the GUI thread's window.
TLifeCycleResult StartToneNotices(CApplicationLifeCycle&) {
    InitToneEffects();
    return LIFECYCLE_DONE;
}
TLifeCycleResult StopToneNotices(CApplicationLifeCycle&) {
    ExitToneEffects();
    FreeIplWorkImage();
    return LIFECYCLE_DONE;
}

// The engine's measuring points that always exist; the monitor is the tree's window.
TLifeCycleResult PerformanceMeasuringStep(CApplicationLifeCycle&) {
    SetPerfMonitorToggle(&TogglePerformanceMonitor);
    RegisterStartupMeasuringPoints();
    return LIFECYCLE_DONE;
}

// The diagnostic windows that were open at the last program end come back, in this order: the
// frame cache window, the performance monitor, the model dump of the views.
TLifeCycleResult ReopenDiagnosticWindows(CApplicationLifeCycle&) {
    HWND main = GetMainFrameHwnd();
    if (!DebugDialogWasClosed(2475, "woxdbgdlg.ini"))
        OpenCacheMonitor(main ? CWnd::FromHandle(main) : nullptr);
    if (!DebugDialogWasClosed(IDD_PERFORMANCE_MONITOR, "woxdbgdlg.ini") && !IsPerformanceMonitorOpen())
        TogglePerformanceMonitor(nullptr);
    if (!DebugDialogWasClosed(1018, "woxdbgdlg.ini"))
        ReopenObjectsListWindow();
    return LIFECYCLE_DONE;
}

// At program end an open monitor goes as with the main window (so it comes back at the next
// start), then every measuring point is freed.
TLifeCycleResult FreePerformanceTreeStep(CApplicationLifeCycle&) {
    if (HWND monitor = GetPerfMonitorWindow())
        ::DestroyWindow(monitor);
    FreePerformanceTree();
    return LIFECYCLE_DONE;
}

const CApplicationLifeCycle::TStep kStartSteps[] = {
    {1, "Command line and installer switches", S::Installer},
    {2, "Global critical sections", S::Locks},
    {2, "StretchDIBits lock", StretchLockStep},
    {2, "Start-up log", S::StartLog},
    {2, "Splash window and start-up monitor", NotAvailable},
    {2, "Single instance", S::SingleInstance},
    {3, "COM and OLE", NotAvailable},
    {3, "Processor-specific kernels", S::ProcessorKernels},
    {3, "MP3 compression driver", LoadMp3AcmDriver},
    {3, "Update bookkeeping", NotAvailable},
    {3, "First run after installation", NotAvailable},
    {3, "DirectSound look-up", S::DirectSoundLookUp},
    {4, "Program globals (SbGlobals)", S::SampleBaseStep},
    {4, "TV norm", NotAvailable},
    {5, "Program settings", S::Settings},
    {5, "Transition file lists", NotAvailable},
    {5, "Performance measuring points", PerformanceMeasuringStep},
    {5, "Video output", VideoOutputStep},
    {5, "Program event reactions", S::Reactions},
    {5, "Project loader services", S::LoaderServices},
    {5, "Helper messages", RequestersStep},
    {5, "Programme-guide dialog object", NotAvailable},
    {5, "Recent-file list", S::RecentFiles},
    {5, "Usage counters", S::UsageCounters},
    {5, "Screen-layout manager", CreateLayoutManagerStep},
    {5, "Document template", NotAvailable},
    {5, "Main frame window", NotAvailable},
    {6, "COM modules and filters of RegModule", NotAvailable},
    {6, "AutoPlay server", AutoPlayStartStep},
    {6, "File-import controller", ImportControllerStep},
    {6, "Video playback level and background frame reading", StartVideoPlayback},
    {6, "Built-in video effect notices", StartToneNotices},
    {6, "CmOpenMessage broadcast", NotAvailable},
    {7, "Screen check", S::ScreenCheck},
    {7, "MainFrame layout", NotAvailable},
    {7, "3D video-effect manager", NotAvailable},
    {7, "Processor clock", NotAvailable},
    {7, "Mixer window classes and resources", NotAvailable},
    {7, "Audio output", NotAvailable},
    {7, "MIDI", StartMidi},
    {7, "Free disk space check", NotAvailable},
    {8, "First arrangement", NotAvailable},
    {8, "Main screen last used", NotAvailable},
    {8, "Disc-maker component", NotAvailable},
    {9, "Crash recovery", S::CrashRecovery},
    {9, "Crash backups", S::StartCrashBackups},
    {9, "New-project dialog", NotAvailable},
    {9, "File named on the command line", S::OpenFile},
    {9, "Tray companion", NotAvailable},
    {9, "Recorder mode", NotAvailable},
    {9, "Update check", NotAvailable},
    {9, "News feed", NotAvailable},
    {9, "Diagnostic windows", ReopenDiagnosticWindows},
};

const CApplicationLifeCycle::TStep kExitSteps[] = {
    {0, "Performance measuring tree", FreePerformanceTreeStep},
    {0, "Open projects", S::CloseProjects},
    {0, "News feed released", NotAvailable},
    {0, "Crash backups", S::EndCrashBackups},
    {0, "Mixer resources", NotAvailable},
    {0, "Programme-guide dialog object", NotAvailable},
    {0, "Remote control", S::RemoteControlRelease},
    {0, "Disc host", NotAvailable},
    {0, "Cache reader threads and threaded renderer", StopBackgroundReading},
    {0, "Built-in video effect notices", StopToneNotices},
    {0, "Video-effect plug-in host", NotAvailable},
    {0, "File-import controller", ImportControllerRelease},
    {0, "CmCloseMessage broadcast", NotAvailable},
    {0, "DirectSound", S::DirectSoundRelease},
    {0, "Screen layouts", DeleteLayoutManagerStep},
    {0, "Usage counters", S::WriteUsageCounters},
    {0, "AutoPlay server", AutoPlayExitStep},
    {0, "Transition file lists released", NotAvailable},
    {0, "Program settings and normal-exit mark", S::WriteSettings},
    {0, "Recent-file list", S::CloseRecentFiles},
    {0, "Requesters", RequestersRelease},
    {0, "GUI window classes", NotAvailable},
    {0, "Program globals (SbGlobals)", S::FreeSampleBaseStep},
    {0, "Video output", VideoOutputRelease},
    {0, "Global critical sections", S::DeleteLocks},
    {0, "StretchDIBits lock", StretchLockRelease},
    {0, "AutoPlay class object", NotAvailable},
    {0, "DSP effect libraries", S::FreeDspLibraries},
    {0, "Module pool", ShutdownModulePool},
    {0, "COM", NotAvailable},
    {0, "MP3 compression driver", UnloadMp3AcmDriver},
    {0, "JPEG 2000 engine", UnloadJpxEngine},
    {0, "Log", S::CloseLog},
};

} // namespace

void CApplicationLifeCycle::SetAutoPlayHooks(const TAutoPlayHooks* hooks) {
    NoteServiceSeam("SetAutoPlayHooks", hooks != nullptr);
    g_autoPlayHooks.store(hooks);
    NoteServiceTableSource("SetAutoPlayHooks", [] { return g_autoPlayHooks.load(); });
}

void CApplicationLifeCycle::SetModuleRegistrationHooks(const TModuleRegistrationHooks* hooks) {
    NoteServiceSeam("SetModuleRegistrationHooks", hooks != nullptr);
    g_moduleHooks.store(hooks);
    NoteServiceTableSource("SetModuleRegistrationHooks", [] { return g_moduleHooks.load(); });
}

void CApplicationLifeCycle::SetFileOpener(FileOpener opener) {
    g_fileOpener.store(opener);
}

bool CApplicationLifeCycle::OpenFileAsAtStartUp(const char* path) {
    const FileOpener opener = g_fileOpener.load();
    return opener && path && *path && opener(path);
}

void CApplicationLifeCycle::SetLayoutManagerCreator(LayoutManagerCreator create, LayoutManagerDeleter destroy) {
    g_layoutCreator.store(create);
    g_layoutDeleter.store(destroy);
}

CApplicationLifeCycle::CApplicationLifeCycle() {
    m_iniRegistry = InitIniFileRegistry() != 0;
    InstallApplicationDateNames();
}

CApplicationLifeCycle::~CApplicationLifeCycle() {
    if (m_running)
        ExitInstance();
    CNelk4App::SetSettingsFile(nullptr);
    if (m_iniRegistry)
        FreeIniFileRegistry();
    ReleaseConfigurationManager();
}

namespace {
std::mutex g_stepFunctionsLock;
std::map<std::string, CApplicationLifeCycle::StepFunction> g_stepFunctions; // guarded by g_stepFunctionsLock

CApplicationLifeCycle::StepFunction StepFunctionOf(const char* name) {
    std::lock_guard<std::mutex> g(g_stepFunctionsLock);
    auto it = g_stepFunctions.find(name);
    return it == g_stepFunctions.end() ? nullptr : it->second;
}
} // namespace

void CApplicationLifeCycle::SetSettingsLoadedHook(void (*hook)()) {
    NoteServiceSeam("SetSettingsLoadedHook", hook != nullptr);
    g_settingsLoadedHook = hook;
}

void CApplicationLifeCycle::SetStepFunction(const char* name, StepFunction run) {
    std::lock_guard<std::mutex> g(g_stepFunctionsLock);
    if (run)
        g_stepFunctions[name] = run;
    else
        g_stepFunctions.erase(name);
}

bool CApplicationLifeCycle::RunSteps(const TStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TStep& s = steps[i];
        ProcessMonitorStep(s.name, __FILE__, __LINE__, 0);
        const auto start = std::chrono::steady_clock::now();
        const StepFunction own = StepFunctionOf(s.name);
        const TLifeCycleResult r = own ? own(*this) : s.run(*this);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_log.push_back({s.step, s.name, r, ms});
        GlobalLogPrintfOwnLevel("%s %d: %s: %s (%.1f ms)", s.step ? "start-up" : "shut-down", s.step, s.name,
                                ResultText(r), ms);
        if (r == LIFECYCLE_END_OK || r == LIFECYCLE_END_FAILED) {
            m_exitCode = r == LIFECYCLE_END_OK ? 0 : 1;
            return false;
        }
    }
    return true;
}

BOOL CApplicationLifeCycle::InitInstance(int argc, const char* const* argv) {
    m_log.clear();
    m_exitCode = 0;
    m_commandLine = ParseMovantoCommandLine(argc, argv);
    SetGuiThreadId(GetCurrentThreadId());
    // The settings file is the user ini of the configuration manager.
    CString settings = GetUserIniPath();
    if (!m_iniRegistry || settings.IsEmpty()) {
        GlobalLogPrintfOwnLevel("start-up: no configuration folder could be prepared");
        m_exitCode = 1;
        return FALSE;
    }
    CNelk4App::SetSettingsFile(settings);
    m_running = true;
    if (RunSteps(kStartSteps, std::size(kStartSteps)))
        return TRUE;
    const int code = m_exitCode;
    ExitInstance();
    m_exitCode = code;
    return FALSE;
}

int CApplicationLifeCycle::ExitInstance() {
    if (!m_running)
        return m_exitCode;
    m_running = false;
    const int code = m_exitCode;
    RunSteps(kExitSteps, std::size(kExitSteps));
    m_exitCode = code;
    return m_exitCode;
}
