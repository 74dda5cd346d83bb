// movanto: the program's one application object runs the start-up step table, shows the main frame
// and runs the message loop while windows are shown on a display; headless it starts, opens what
// its command line names, and ends.
#include "DspNew/CompoundEngineAccess.h"
#include "DspNew/AttackFinder.h"
#include "DspNew/AudioFileKinds.h"
#include "DspNew/FormatSave.h"
#include "DspNew/StretchEngine.h"
#include "DspNew/BeatPreview.h"
#include "DspNew/dialogs/AudioCleaningDlg.h"
#include "DspNew/dialogs/EqResponseView.h"
#include "DspNew/dialogs/GaterDlg.h"
#include "DspNew/dialogs/SpectralFilterDlg.h"
#include "DspNew/dialogs/LoopFinderDlg.h"
#include "capture/CaptureCommands.h"
#include "DspNew/TempoModule.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/CdTracks.h"
#include "capture/RecordNelk.h"
#include "capture/RecordingCommands.h"
#include "disc/DiscChapterGenerator.h"
#include "capture/DSCaptureCtrl.h"
#include "Formate/ExportServices.h"
#include "Formate/ProgressConnectors.h"
#include "Formate/commands/ExportCommands.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerRecorder.h"
#include "ExplorerV3/ExplorerServices.h"
#include "shell/AppObject.h"
#include "capture/ExportCaptureProxy.h"
#include "capture/TvStandard.h"
#include "television/BdaCaptureCtrl.h"
#include "television/ChannelStoreRegistration.h"
#include "television/GuideFolder.h"
#include "television/EPGDlg.h"
#include "television/TimerRecordings.h"
#include "television/VideoRecorder.h"
#include "core/ProgramOptionBits.h"
#include "core/TextHelpers.h"
#include "core/Logger.h"
#include "disc/DiscFileCommands.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMediaCallbacks.h"
#include "frames/CacheMonitor.h"
#include "frames/CacheSettingsDialogs.h"
#include "disc/DiscProject.h"
#include "project/SaveLinks.h"
#include "layout/LayoutAccess.h"
#include "objects/ObjectCommands.h"
#include "online/OnlineCommands.h"
#include "online/catalogue/CatalogueDialog.h"
#include "online/catalogue/CatalogueServices.h"
#include "online/OrvelOxu.h"
#include "online/ServiceLinks.h"
#include "preview/MediaFilePreview.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"
#include "preview/MonitorTools.h"
#include "preview/VideoMonitor.h"
#include "preview/VideoPreviewServices.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/CommandLine.h"
#include "shell/CrashHandler.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"
#include "shell/ProgramSettings.h"
#include "shell/ProjectOpening.h"
#include "shell/LegacyMenuServices.h"
#include "shell/SkinFileNames.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/Transitions.h"
#include "titles/TtlTitleEditor.h"
#include "views/ArrangerKeys.h"
#include "views/ArrangerNavigation.h"
#include "views/DocCommands.h"
#include "views/DrawModeSwitch.h"
#include "video/ObjectThumbStrip.h"
#include "views/Nelk4Doc.h"
#include "views/ToolDialogBar.h"
#include "easyfx/EasyFxServices.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/NonModalObjectDialog.h"
#include "easyfx/ZezaFx_Move.h"
#include "easyfx/ZezaFx_SizePos.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/VfxPluginHost.h"
#include "NewStyleMixer/nsm_links.h"
#include "NewStyleMixer/nsm_master.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "shell/ProgramFonts.h"
#include "vfx/VfxProgramServices.h"
#include "vfx/VideoCleaningDlg.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "wizards/SmartPreviewFunctions.h"
#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"
#include "wizards/VideoStyleWizard.h"
#include "online/newsfeed/NewsCentre.h"
#include "wizards/WizardsStartup.h"
#include "wizards/composer/ComposerDialog.h"
#include "wizards/composer/ComposerMarkers.h"
#include "views/EmotionMarkerServices.h"
#include "core/ProgramOptionBits.h"
#include "model/ViewServices.h"
#include "project/MixerChunk.h"
#include "model/TrackQueries.h"
#include "model/Ruler.h"
#include "model/NewProjects.h"
#include "model/ModelMessages.h"
#include "model/ModelFileServices.h"
#include "layout/RuviToolTip.h"
#include "easyfx/DynamicFXDlg.h"
#include "dialogs/SkinnedRequesters.h"
#include "core/AppServices.h"
#include "audio/Playback.h"

#include <win32/present.h>

#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool RegisterDocuments(CWinApp* app) {
    return RegisterNelk4Documents(app) != nullptr;
}

bool (*g_recordingBefore)(ProjektInfo*, UINT) = nullptr; // set at start-up

// The file preview's mark commands go to the monitor; the other recording commands to the entry
// set before, if any.
bool RunProgramRecordingCommand(ProjektInfo* arrangement, UINT id) {
    if (IsFilePreviewMarkCommand(id))
        return RunFilePreviewMarkCommand(id);
    if (g_recordingBefore)
        return g_recordingBefore(arrangement, id);
    NoteAbsentNeighbour("recording", id);
    return false;
}

// The program's tools that are there: the frame cache settings (34258) and the frame cache window
// (34259), the composer (34750), the style wizard and the news centre under the news button
// (7055). The others wait for their windows and stay greyed.
bool CanRunProgramTool(UINT id) {
    return id == 34258 || id == 34259 || id == 34750 || id == ID_VIDEO_STYLE_WIZARD || id == 7055;
}

bool RunProgramTool(ProjektInfo* arrangement, UINT id) {
    switch (id) {
    case ID_VIDEO_STYLE_WIZARD:
        RunVideoStyleWizard(arrangement ? arrangement : GetCurrentArrangement(), nullptr, nullptr, 0);
        return true;
    case 7055:
        ShowNewsCentreWindow(AfxGetMainWnd());
        return true;
    case 34258:
        ShowCacheSettingsDialog(AfxGetMainWnd());
        return true;
    case 34259:
        return OpenCacheMonitor(AfxGetMainWnd()) != nullptr;
    case 34750:
        OpenComposer(arrangement ? arrangement : GetCurrentArrangement());
        return true;
    default:
        NoteAbsentNeighbour("program tools", id);
        return false;
    }
}

// The document's neighbours the program holds: the monitor's zoom, pan-and-zoom and effect-off
// commands on one object and their states, the file preview's marks, the explorer's pages, the
// monitor's repaint and film overview, the program's tools, the disc project's movies and the
// reset of an object's audio effects, set over the entries other owners set before.
void SetProgramDocumentNeighbours() {
    DocumentNeighbours n = GetDocumentNeighbours();
    n.videoEffectCommand = MonitorVideoEffectCommand;
    n.videoEffectState = MonitorVideoEffectState;
    if (n.runRecordingCommand != &RunProgramRecordingCommand)
        g_recordingBefore = n.runRecordingCommand;
    n.runRecordingCommand = &RunProgramRecordingCommand;
    // The explorer's pages, the disc maker's edit tab, the video monitor's repaint and its film
    // overview.
    n.explorerSelectPage = [](int32_t page) { ExplorerSelectPage(page); };
    n.isDiscEditTabActive = [] {
        const HWND tab = GetDiscEditTabWindow();
        return IsBurnScreenShown() && tab && ::IsWindowVisible(tab);
    };
    n.redrawVideoMonitor = [] {
        ProjektInfo* movie = GetCurrentArrangement();
        if (IsOpenArrangement(movie))
            RedrawCurrentFrame(movie);
        else if (HWND monitor = MonitorWindowHandle())
            ::InvalidateRect(monitor, nullptr, TRUE);
    };
    n.showMovieInMonitor = &ShowMovieInMonitor;
    n.runProgramTool = &RunProgramTool;
    n.canRunProgramTool = &CanRunProgramTool;
    // The movies of the disc project: a movie carries the disc project's mark, a new movie is
    // marked as carrying none, and a movie on the disc is taken off it (true when it was on it).
    n.setMovieOnDisc = [](ProjektInfo* movie, bool on) { SetVIPHasDiscProject(movie, on ? 1 : 0); };
    n.takeDiscMenuOff = [](ProjektInfo* movie) {
        if (!movie || !VIPHasDiscProject(movie))
            return false;
        RemoveArrangementFromDisc(movie);
        SetVIPHasDiscProject(movie, 0);
        return true;
    };
    // The reset of an object's audio effects (33350): its chains back to the default ones.
    n.resetAudioEffects = [](PlayListEntry* object) { ResetObjectAudioFX(object, nullptr, false, false); };
    SetDocumentNeighbourServices(&n);
}

// The objects' thumbnail strips ask the views whether the movie shows as a storyboard.
void ConnectThumbStripsToViews() {
    static const ThumbStripViewServices services = [] {
        ThumbStripViewServices v{};
        v.isStoryboard = [](ProjektInfo* arrangement) { return views::IsStoryboardDrawMode(arrangement); };
        return v;
    }();
    SetThumbStripViewServices(&services);
}

// The transitions reach the plug-in host: its standard folder, the holders' legacy records, the
// holder's plug-in settings and the legacy entry of a holder's plug-in.
void ConnectTransitionsToPluginHost() {
    static const TransitionHostHooks hooks = [] {
        TransitionHostHooks h{};
        h.standardPluginFolder = &GetStandardPluginFolder;
        h.duplicateLegacyData = [](const void* data) -> void* {
            return DuplicateLegacyEffectData(static_cast<const VfxEffectRecord*>(data));
        };
        h.freeLegacyData = [](void* data) { FreeLegacyEffectData(static_cast<VfxEffectRecord*>(data)); };
        h.editHolderPlugin = [](ProjektInfo*, PlayListEntry* holder) { return EditTransitionPlugin(holder); };
        h.callLegacyEntry = [](PlayListEntry* holder, int32_t selector) -> HRESULT {
            const VfxPluginSample* sample = holder ? GetPluginSample(holder->ple_Sample) : nullptr;
            VfxEffectRecord* record = sample && sample->entry ? GetObjectLegacyRecord(holder) : nullptr;
            if (!record)
                return E_FAIL;
            return sample->entry(static_cast<int16_t>(selector), &record) == 0 ? S_OK : E_FAIL;
        };
        return h;
    }();
    SetTransitionHostHooks(&hooks);
}

// The video monitor reaches the movie views: its keys go to the movie, an import takes the
// program's draw mode again, and the film overview zooms the movie's current view onto the point
// or rectangle of its first view.
int CurrentViewOf(const ProjektInfo* p) {
    return p->pi_CurrentView >= 0 && p->pi_CurrentView < MAX_TRACK_VIEWS ? p->pi_CurrentView : 0;
}

// The explorer shows the elements of a video style's folder by the style's entry names.
void ConnectVideoStylesToExplorer() {
    TExplorerServices explorer = ExplorerServices();
    explorer.styleOfFolder = [](const char* folder, std::vector<TExplorerStyleElement>* elements) {
        if (!RegisterVideoStyleFolder(nullptr, folder))
            return false;
        VideoStyleListEntry* style = FindVideoStyleOfFolder(folder);
        if (!style)
            return false;
        if (elements)
            for (auto* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e; e = CountedListNext(e)) {
                TExplorerStyleElement element;
                element.name = e->ve_Name;
                for (int32_t k = 0; k < e->ve_FileCount; ++k)
                    element.files.push_back(e->ve_Files[k]);
                elements->push_back(element);
            }
        return true;
    };
    SetExplorerServices(&explorer);
}

// The explorer's "cl::" places show the effect pages' windows: the editors beside the title and
// fade hosts' lists are the quick title line and the length line.
void ConnectEffectPagesToExplorer() {
    TExplorerServices services = ExplorerServices();
    services.createSubPage = [](const char* name, HWND parent) -> HWND {
        CWnd* owner = parent ? CWnd::FromHandlePermanent(parent) : nullptr;
        CNonModalObjectDialog* page = owner ? CEffectPageHost::Get().CreatePage(name, owner) : nullptr;
        if (!page || !page->GetSafeHwnd())
            return nullptr;
        if (::GetParent(page->GetSafeHwnd()) != parent)
            page->SetParent(owner); // made for an earlier host of the same page
        return page->GetSafeHwnd();
    };
    services.activateSubPage = [](HWND window, bool active) {
        auto* page = dynamic_cast<CNonModalObjectDialog*>(CWnd::FromHandlePermanent(window));
        if (!page)
            return;
        // The explorer shows the page's view: the page binds the selection now, also while the
        // explorer has not shown its window yet.
        if (active)
            CEffectPageHost::Get().SetView(page->GetViewId());
        page->OnExplorerLayoutShown(active);
    };
    // The folder texts of the explorer go to the main frame's status window.
    services.showStatusText = [](const char* text) {
        if (!GetMainFrameWindow())
            return false;
        SetMainStatusText(text ? text : "");
        return true;
    };
    SetExplorerServices(&services);
    // The effect pages hear which of the explorer's views became active (the view is shown before
    // it is announced: the pages it shows take it as theirs).
    CExplorerLayoutWindowHRTQ::SetViewActivatedHook(
        [](int viewId) { CEffectPageHost::Get().AnnounceShownView(viewId); });
}

void ConnectMonitorToViews() {
    static const TMonitorViewHooks viewHooks = [] {
        TMonitorViewHooks h{};
        h.routeKeyToArrangement = [](ProjektInfo* p, const MSG* msg) {
            MSG copy = msg ? *msg : MSG{};
            return msg && views::RouteKeyToArrangement(nullptr, &copy, p, false) != 0;
        };
        h.applyGlobalDrawMode = &views::ApplyGlobalDrawMode;
        h.zoomArrangerToPoint = [](ProjektInfo* p, POINT point) {
            if (p)
                views::ZoomArrangerToPoint(p, CurrentViewOf(p), 0, point);
        };
        h.zoomArrangerToRect = [](ProjektInfo* p, const RECT& r) {
            if (p)
                views::ZoomArrangerToRect(p, CurrentViewOf(p), 0, r);
        };
        h.activeDrawMode = []() -> int {
            const ProjektInfo* p = GetCurrentArrangement();
            return p && p->pi_View ? p->pi_DrawMode : -1;
        };
        h.importFiles = [] {
            if (IsDiscMakerLoaded())
                ImportFilesForDisc();
        };
        return h;
    }();
    SetMonitorViewHooks(&viewHooks);
    static const MonitorToolHooks toolHooks = [] {
        MonitorToolHooks h{};
        h.zoomArrangerToPoint = viewHooks.zoomArrangerToPoint;
        h.zoomArrangerToRect = viewHooks.zoomArrangerToRect;
        h.isPlaying = [] { return IsPlaying(nullptr, 0); };
        h.switchEffectPages = &SwitchEffectPagesActive;
        h.addPanZoomEffect = [](PlayListEntry* o, ProjektInfo*, int32_t preset) {
            return ApplyQuickCameraMove(o, preset);
        };
        return h;
    }();
    // Over the preview's own entries, which hold whether playback runs.
    SetMonitorToolHooks(&toolHooks);
    // The geometry effect pages work on the monitor's picture with its tracker and pipette.
    ConnectVideoMonitorTracker(true);
}

// The export engine hands the files it wrote to the explorer, which shows them in their folder.
void ConnectExportsToExplorer() {
    static ExportServices services;
    services = GetExportServices();
    services.registerExportedFile = [](const char* path) { ExplorerShowExportedFile(path); };
    SetExportServices(&services);
}

// The movie file export (36796) exports the movie into a file the person chooses, as
// "Exporter le film..." does.
void ConnectMovieFileExport() {
    DocumentNeighbours n = GetDocumentNeighbours();
    n.exportMovieFile = n.exportMovieAs;
    SetDocumentNeighbourServices(&n);
}

// The start switches "-rec"/"-mc" run the program as the recorder: it opens once the start has
// ended (the layout makes the video monitor last, and the recorder takes its place). "--screen
// vcr" shows the recorder screen's explorer at start.
TLifeCycleResult RecorderScreenStep(CApplicationLifeCycle& app) {
    if (app.GetCommandLine().recorderMode) {
        SetRecorderStartMode(true);
        return LIFECYCLE_DONE;
    }
    const std::string& screen = app.GetCommandLine().screen;
    if (screen != "vcr") {
        if (!screen.empty())
            GlobalLogPrintfOwnLevel("command line: no screen named %s", screen.c_str());
        return LIFECYCLE_NOT_AVAILABLE;
    }
    return OpenRecorderExplorerScreen() ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
}

// The explorer records are written with the settings at the end, while the recorder screen is
// still open: what it keeps goes into its record first.
void WriteExplorerStates() {
    SaveRecorderExplorerScreenState();
    WriteExplorerPageStates();
}

// Start-up step 4: the TV norm the settings hold ("Factors"/"Flags3"), else the user's country's,
// cached in the third option word; new movies take it from there.
TLifeCycleResult TvNormStep(CApplicationLifeCycle&) {
    InitTvStandard(static_cast<uint32_t>(CNelk4App::ReadSettingInt("Factors", "Flags3", 0)));
    // The guide folder ("MyEPGPath"), made when missing, for the broadcast event files.
    PrepareGuideFolder();
    return LIFECYCLE_DONE;
}

// The register and unregister switches also clear the capture presets' stored settings.
int RegisterCaptureModules() {
    CDirectShowController::DeleteCaptureRegistryKey();
    return RegisterRegModuleFilters();
}
int UnregisterCaptureModules() {
    CDirectShowController::DeleteCaptureRegistryKey();
    return UnregisterRegModuleFilters();
}

void RegisterCaptureEngine() {
    RegisterTvStandard(&ProgramOptionWord3, &ProgramValues.pv_Flags3);
    // Devices and channels live in the channel store's file.
    RegisterTelevisionChannelStore();
    // A BDA tuner gets the DVB receiver's controller.
    RegisterBdaCaptureController();
    // The TV recorder: the main frame's toggle, the due timer recordings, the active-recorder
    // queries.
    RegisterVideoRecorder();
    CApplicationLifeCycle::SetStepFunction("TV norm", &TvNormStep);
    SetMainFrameRecorderStepHook(&RestartRecorderTimers);
    // The timer-recording list lives from start-up to exit (one step name for both); the main
    // frame's 300 ms step opens the recorder for a due entry.
    CApplicationLifeCycle::SetStepFunction("Programme-guide dialog object", [](CApplicationLifeCycle&) {
        // The timer dialog object stands over the list: made after it, deleted before it.
        if (TimerRecordings()) {
            if (EPGDialog())
                ToggleEPGDialog();
            ToggleTimerRecordings();
        } else {
            ToggleTimerRecordings();
            if (TimerRecordings() && !EPGDialog())
                ToggleEPGDialog();
        }
        return LIFECYCLE_DONE;
    });
    SetMainFrameDueRecordingHook(&CheckDueTimerRecording);
    RegisterTimerDialogCommand();
}

void UnregisterCaptureEngine() {
    UnregisterTimerDialogCommand();
    UnregisterTelevisionChannelStore();
    SetMainFrameDueRecordingHook(nullptr);
    CApplicationLifeCycle::SetStepFunction("Programme-guide dialog object", nullptr);
    SetMainFrameRecorderStepHook(nullptr);
    CApplicationLifeCycle::SetStepFunction("TV norm", nullptr);
    RegisterTvStandard(nullptr);
}

// Progress a worker hands to the main window (message 1048) reaches its target on the GUI thread.
void ConnectProgressToMainFrame() {
    SetMainFrameConnectorHook(&DeliverToConnector);
}

// Without a display nobody could see or answer the program's windows: unless MOVANTO_HEADLESS=1
// asks for a run without them, the program says so in one line and ends. The installer switches
// do their work without windows.
constexpr UINT kNoDisplayTextId = 16105;

bool DisplayMissing(int argc, char** argv) {
    const char* headless = std::getenv("MOVANTO_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    if (ParseMovantoCommandLine(argc, argv).EndsProgram())
        return false;
    win32::SetPresenterFailureReport(false);
    const bool shown = win32::StartPresenter() == win32::PresenterMode::Display;
    win32::SetPresenterFailureReport(true);
    if (shown)
        return false;
    std::fprintf(stderr, LoadResStringDefault(kNoDisplayTextId, "movanto: %s"),
                 win32::GetPresenterFailure().c_str());
    std::fputc('\n', stderr);
    return true;
}

// The mixer's engine: strip records go with their tracks; its fonts take the program's face.
void ConnectMixerEngine() {
    RegisterMixerModelHooks();
    NSMEngineServices services;
    services.programFontName = &GetProgramFontName;
    services.fontQuality = &GetFontQuality;
    SetNSMEngineServices(services);
}

// The mixer window: what it asks of the views, the frame and the shell, its start-up and exit
// steps, the document's "Mixer" command, the model's mute and solo, new arrangements, freed
// projects, the effect curves' refresh and the tool-tip's control texts.
void ConnectMixerWindow() {
    MixerServices m;
    m.redrawTrackInViews = [](ProjektInfo*, SampleInfo* track) {
        if (track)
            InvalidateTrackViews(track, -1);
    };
    m.refreshCaption = &UpdateProjektCaption;
    m.updateProjectViews = [](ProjektInfo* project) { UpdateProjektViews(project, 0); };
    m.setCurrentTrackIndex = [](ProjektInfo* project, int32_t index) {
        SetCurrentTrackIndex(project, index);
    };
    m.countUsage = [](const char* section, const char* key) {
        if (ModelFileServices().countUsage)
            ModelFileServices().countUsage(section, key);
    };
    m.winHelp = [](UINT topic) { CNelk4App::WinHelp(topic, HELP_CONTEXT); };
    m.mainFrameWindow = [] {
        CWnd* frame = AfxGetMainWnd();
        return frame ? frame->GetSafeHwnd() : HWND(nullptr);
    };
    m.togglePlayback = [](ProjektInfo* project) { TogglePlayback(project, 0); };
    m.isPlaying = [] { return IsPlayingFlagSet(); };
    m.askQuestion = [](UINT text, UINT first, UINT second) { return AskQuestionByID(text, first, second); };
    SetMixerServices(m);
    CApplicationLifeCycle::SetStepFunction("Mixer window classes and resources", [](CApplicationLifeCycle&) {
        NSMStartup();
        return LIFECYCLE_DONE;
    });
    // The news button's messages: asked for once the main frame stands, their marks kept at exit.
    CApplicationLifeCycle::SetStepFunction("News feed", [](CApplicationLifeCycle&) {
        StartProgramNewsFeed(AfxGetMainWnd());
        return LIFECYCLE_DONE;
    });
    CApplicationLifeCycle::SetStepFunction("News feed released", [](CApplicationLifeCycle&) {
        StopProgramNewsFeed();
        return LIFECYCLE_DONE;
    });
    CApplicationLifeCycle::SetStepFunction("Mixer resources", [](CApplicationLifeCycle&) {
        NSMShutdown();
        return LIFECYCLE_DONE;
    });
    DocumentNeighbours n = GetDocumentNeighbours();
    n.toggleMixer = [] { NSMToggleMixer(GetCurrentArrangement()); };
    n.isMixerVisible = [] { return NSMIsMixerOpen() != 0; };
    n.setMixerTrackDisplay = [](uint32_t bit) {
        // The master meters are the mixer's one track display switch.
        if (ProjektInfo* project = GetMixerProject())
            project->pi_MixerMasterMeters = (bit & 4u) ? 1 : 0;
    };
    SetDocumentNeighbourServices(&n);
    TNewProjectServices projects = NewProjectServices();
    projects.mixerTakeMaster = [](ProjektInfo* arrangement) { NSMShowProject(arrangement); };
    SetNewProjectServices(&projects);
    AddProjektFreedHook(&NSMOnProjectFreed);
    static const TMixerChunkServices chunk = {&NSMBeforeMixerChunkWrite, &NSMAfterMixerChunkRead,
                                              &NSMTrackLinkTable, &NSMSetTrackLinkTable};
    SetMixerChunkServices(&chunk);
    static const TrackMixerFlagServices flags = {&NSMSetTrackFlag, &NSMGetLinkGroup};
    SetTrackMixerFlagServices(&flags);
    static const EffectCurveMixerServices curves = {[](ProjektInfo* arrangement) {
        NSMUpdateAuxActivity(arrangement);
        NSMUpdateAll(arrangement);
    }};
    SetEffectCurveMixerServices(&curves);
    SetMixerControlRegistry([](HWND window) { return static_cast<UINT_PTR>(NSMGetWindowKind(window)); },
                            [](UINT_PTR kind, CString* text) {
                                SCtrlSurface* panel = NSMGetPanel(GetMixerProject(), static_cast<int>(kind));
                                char buffer[2048];
                                if (!text || !panel || !panel->hover ||
                                    !NSMDescribeControlText(panel->hover, false, buffer, sizeof buffer))
                                    return false;
                                *text = buffer;
                                return true;
                            });
}

} // namespace

int main(int argc, char** argv) {
    if (DisplayMissing(argc, argv))
        return 1;
    InstallCrashSignalHandlers();
    CApplicationLifeCycle::SetFileOpener(&OpenProjectFileForStartUp);
    // The capture engine: the default TV standard, the recorder step.
    RegisterCaptureEngine();
    CApplicationLifeCycle::SetLayoutManagerCreator(&StartScreenLayout, &EndScreenLayout);
    // New movies are made by the document machinery: their template takes the program's commands.
    SetDocumentTemplateHooks(&RegisterDocuments, &UnregisterNelk4Documents);
    // The document's object, range and track commands.
    RegisterObjectServices();
    // The register and unregister switches reach the capture engine's modules of "RegModule".
    static const CApplicationLifeCycle::TModuleRegistrationHooks kModuleHooks = {&RegisterCaptureModules,
                                                                                 &UnregisterCaptureModules};
    CApplicationLifeCycle::SetModuleRegistrationHooks(&kModuleHooks);
    // Title records with their objects and in the project files.
    RegisterTitleServices();
    // The project loader's title projects, for title files opened as media.
    RegisterTitleProjectBuilder();
    // The title editor answers the document's title commands.
    RegisterTitleEditor();
    // The transition menus and commands, the transition presets and the lists' start-up step.
    transitions::RegisterTransitionServices();
    // The video cleaning and film effect dialogs and the still loop behind the document's commands.
    RegisterVideoCleaningServices();
    // The audio cleaning dialog answers the document's audio tool 33472 and the BPM and bar wizard
    // 33625 and 34177; other tools go on to the transitions' forwarder registered above.
    RegisterAudioCleaningServices();
    // The step gater's preview (kind 13) and its processing of the selected objects (33147).
    RegisterStepGater();
    // The freehand spectral filter: the document's question before 33268 and its processing of
    // the selected objects (33268, 33269).
    RegisterSpectralFilter();
    // The loop finder follows the play position of the wave project it plays.
    RegisterLoopFinder();
    // The BPM tools' preview with clicks: preview kind 39.
    bpm::RegisterBeatPreview();
    // The display modes: the active mode for the render entry, the modes the settings offer.
    RegisterVideoPreviewServices();
    // The main window's tool bar.
    InstallMainFrameToolBars();
    // The video monitor's size commands join the main frame's; the document reaches the monitor's
    // zoom tools.
    RegisterMonitorSizeCommands();
    SetProgramDocumentNeighbours();
    // « Vidéo analogique » and « Écran » open the capture dialog, in front of the file preview's marks.
    ConnectCaptureRecordingCommands(true);
    // The record commands run their dialogs and put the takes into the movie; « Audio » opens the
    // audio recorder, whose wave-in buffers come back through the main window.
    ConnectRecordingCommands(true);
    ConnectAudioRecorder(true);
    ConnectCdTracks(true);
    // A grabbed CD track is written as WAVE with its overview by the tempo tools' writer.
    SetCdWaveWriterFactory(&CreateFormatSave);
    SetChapterMarkerHook([](ProjektInfo* movie) {
        ChapterMarkerSettings settings{};
        GetChapterMarkerSettings(&settings, 3);
        settings.rangeOption = 1;
        settings.deleteOption = 1;
        RunChapterMarkerGenerator(movie, settings, 3);
    });
    ConnectThumbStripsToViews();
    ConnectMonitorToViews();
    // The effect pages: the interlace switch of the current object and the explorer's effect pages.
    RegisterEasyFxServices();
    ConnectEffectPagesToExplorer();
    ConnectVideoStylesToExplorer();
    // The video-effect plug-in host: plug-in transitions in the engine, plug-in files recognised,
    // the 3D effect manager at start and exit, the progress callback on the status bar.
    RegisterVfxProgramServices();
    // Status texts show in the TV recorder's status bar too while it is open.
    SetRecorderStatusSink(&ShowRecorderStatusText);
    ConnectTransitionsToPluginHost();
    // The cleaning compound's spectral processing (denoiser, dehisser, FFT filter) in the effects.
    spectral::RegisterSpectralEngineServices();
    // The parametric equaliser's response display draws through the dialogs library.
    spectral::RegisterEqResponseView();
    // The tempo-pitch effect's grain time-stretch engine.
    stretch::RegisterStretchEngineServices();
    // A wave project's time stretch runs the tempo module's order of algorithms.
    tempo::RegisterTempoModuleServices();
    // Samples without a file of their own read through the reader their file's kind chooses.
    audiokinds::RegisterAudioReaderSelection();
    // The disc host: the disc-maker component bound at start and released at exit, the burn tab
    // and the advanced-mode switch, the component's work state in the idle gate.
    RegisterDiscHostServices();
    // The document's export commands reach the project exporter; a written file is shown in the
    // explorer.
    RegisterExportCommands();
    ConnectMovieFileExport();
    ConnectExportsToExplorer();
    ConnectProgressToMainFrame();
    // The explorer: its window in the layouts that list it, the access functions through which
    // the rest of the program asks it, and the state of its five tabs in the settings.
    RegisterMainScreenExplorer();
    // The production wizards: the smart preview behind the explorer's clicks, drags and inserts,
    // its keys and the range keys in the arranger, the arrangement-preview switch of the option word.
    StartWizards(&ProgramOptionWord, &ProgramOptionWord2);
    // The styles snap their cuts to the attacks the tempo tools' finder hears in the music.
    SetStyleAttackFinders(&FindNextTransient, &FindPrevTransient);
    views::SetArrangerWizardKeyHook([](UINT key, WPARAM a, LPARAM b) { return HandlePreviewKey(key, a, b); });
    // The soundtrack composer's emotion markers in the arranger's marker drawing.
    static const views::EmotionMarkerServices emotionMarkers{&GetEmotionMarkerColour,
                                                             &GetEmotionMarkerCaption, &IsInEmotionRange};
    views::SetEmotionMarkerServices(&emotionMarkers);
    // The main frame's shut-down closes an open composer without keeping its music, before the
    // movies are saved.
    SetMainFrameShutDownHook(&CloseComposer);
    // The online services: the "Services" menu's entries and the access data (52012), the
    // document's upload commands, the update check at start, the settings dialog's "Configurer"
    // and the disc host's album upload.
    RegisterOnlineServices();
    // The online media catalogue: the document's 34408 and 35094, the effect pages' suggestion,
    // the explorer's catalogue button and its task-package pictures.
    RegisterCatalogueServices();
    {
        TExplorerServices explorer = ExplorerServices();
        explorer.openOnlineCatalogue = &OpenZarkelCatalogueEx;
        explorer.taskPackagePicture = &TaskPackagePicture;
        SetExplorerServices(&explorer);
    }
    SetAlbumPictureUpload([](int32_t count, const TAlbumItem* items) -> int32_t {
        std::vector<TDiscUploadEntry> entries;
        for (int32_t i = 0; i < count; ++i)
            entries.push_back({nullptr, items[i].path});
        const std::string disc = GetDiscProjectPath();
        return SUCCEEDED(UploadDiscProjectFiles(count, entries.data(), disc.c_str())) ? 0 : 1;
    });
    // The explorer's selected files go to the online album (its list menu's 34280).
    SetMediaPoolSelectionSource(&ExplorerGetSelectedPaths);
    // The folder the album dialog fetched into opens in the explorer.
    SetAlbumFolderShower([](const char* folder) {
        ExplorerOpenLocation(0, folder);
        ExplorerRefreshUsedMarks();
    });
    static const TProgramSettingsExtraHooks explorerState{&ReadExplorerPageStates, &WriteExplorerStates};
    SetProgramSettingsExtraHooks(&explorerState);
    ConnectMixerEngine();
    // The legacy skin's images, rectangles and colours for the main frame, the views, the monitor
    // and the legacy controls; their buttons' hover sounds play through the file preview.
    ConnectLegacySkin([](const char* path) { PlayWave(path); });
    // The skinned menus' filter hides the monitor's size commands while it shows full screen.
    ConnectLegacyMenus(&IsVideoMonitorFullScreen);
    ConnectMixerWindow();
    CApplicationLifeCycle lifeCycle;
    int code = 0;
    {
        CNelk4App app;
        InstallApplicationHooks(&lifeCycle);
        CApplicationLifeCycle::SetStepFunction("Recorder mode", &RecorderScreenStep);
        code = AfxWinMain(argc, argv);
        CApplicationLifeCycle::SetStepFunction("Recorder mode", nullptr);
        CloseRecorderExplorerScreen();
        RemoveApplicationHooks();
    }
    SetProgramSettingsExtraHooks(nullptr);
    DisconnectLegacyMenus();
    DisconnectLegacySkin();
    views::SetArrangerWizardKeyHook(nullptr);
    views::SetEmotionMarkerServices(nullptr);
    StopWizards();
    SetMainFrameConnectorHook(nullptr);
    ExplorerDestroyLayoutWindow();
    CExplorerLayoutWindowHRTQ::SetViewActivatedHook(nullptr);
    UnregisterDiscHostServices();
    SetAlbumPictureUpload(nullptr);
    SetAlbumFolderShower(nullptr);
    SetMediaPoolSelectionSource(nullptr);
    ReleaseProcessOxuClient();
    UnregisterEasyFxServices();
    SetDocumentNeighbourServices(nullptr);
    SetThumbStripViewServices(nullptr);
    ConnectVideoMonitorTracker(false);
    SetMonitorToolHooks(nullptr);
    SetMonitorViewHooks(nullptr);
    SetTransitionHostHooks(nullptr);
    UnregisterVfxProgramServices();
    UnregisterMonitorSizeCommands();
    UnregisterVideoPreviewServices();
    UnregisterTitleEditor();
    UnregisterTitleServices();
    UnregisterVideoCleaningServices();
    transitions::UnregisterTransitionServices();
    UnregisterObjectServices();
    RemoveMainFrameToolBars();
    UnregisterCaptureEngine();
    if (code != 0)
        std::fprintf(stderr, "movanto: the program ended with %d (see the log).\n", code);
    return code;
}
