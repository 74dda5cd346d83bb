// The wizards' place in the running program.
#include "wizards/WizardsStartup.h"

#include "audio/TransportServices.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "model/FileLists.h"
#include "model/ImportTrackRules.h"
#include "wizards/FileInfo.h"
#include "wizards/SmartPreview.h"
#include "wizards/SmartPreviewFunctions.h"
#include "wizards/SmartPreviewRange.h"
#include "wizards/SoundPoolInfo.h"
#include "wizards/StyleApply.h"
#include "wizards/StyleHooks.h"
#include "wizards/StyleList.h"
#include "wizards/composer/ComposerDialog.h"

#include "dialogs/ProjectDialogServices.h"
#include "shell/ApplicationLifeCycle.h"

namespace {

// The play steps feed the range keys' deferred start; a preview whose switch went off, or whose
// playback stopped, takes its temporary objects away.
class CSmartPreviewPlayFeed : public IPlayStateListener {
public:
    void OnPlayStateEvent(int op, TProgramEvent event, ProjektInfo*, int64_t value) override {
        if (event == PE_PLAY_STOPPED || op == 1) {
            if (SmartPreviewTakesFiles())
                StopSmartPreview();
            return;
        }
        if (op >= 3) {
            UpdateSmartPreviewRange(int32_t(value));
            if (!IsArrangementPreviewSwitchOn() && SmartPreviewTakesFiles())
                StopSmartPreview();
        }
    }
};

CSmartPreviewPlayFeed g_feed;                      // GUI thread only
CGeneralProgramListenerAccu* g_feedAccu = nullptr; // set at start-up

void EnsurePlayFeed() {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    if (!accu || accu == g_feedAccu)
        return;
    if (g_feedAccu)
        g_feedAccu->RemovePlayStateListener(&g_feed);
    accu->AddPlayStateListener(&g_feed);
    g_feedAccu = accu;
}

ISmartPreview* ExistingPreview() {
    EnsurePlayFeed();
    return GetSmartPreview();
}

ISmartPreview* NewPreview() {
    EnsurePlayFeed();
    // The user's own pool folder, as the settings name it now.
    const CString folder = CAppServices::ReadSettingString("Paths", "SoundPoolHDDirectory", "");
    if (!folder.IsEmpty())
        SetSoundPoolHDDirectory(folder);
    return CreateSmartPreview();
}

// The slide folder of the template pairs as the settings name it, for the wizard's hooks and the
// import's folder rules; then the shortcut to the style music folder.
void SettingsLoaded() {
    const CString slides = CAppServices::ReadSettingString("Paths", "SlideDirectory", "");
    SetStyleSlideFolder(slides);
    SetUserClipEffectFolders(CAppServices::ReadSettingString("Paths", "ImageFXDirectory", ""), "");
    TImportFolders folders = GetImportFolders();
    lstrcpynA(folders.slideFolder, slides, MAX_PATH);
    folders.isStyleFolderFile = [](const char* path, bool clipEffect) {
        return IsStyleFolderFile(path, clipEffect ? TRUE : FALSE) != 0;
    };
    SetImportFolders(&folders);
    UpdateStyleMusicShortcut();
}

// The video styles: the movie properties' style box and its automatic run, the file lists'
// style files, the shortcut to the style music folder after the settings load.
void ConnectVideoStyles() {
    TProjectDialogHooks hooks = ProjectDialogHooks();
    hooks.videoStyleNames = &CollectVideoStyleNames;
    hooks.applyVideoStyle = &RunVideoStyleOverRange;
    SetProjectDialogHooks(&hooks);
    TFileListServices lists = FileListServices();
    lists.isStyleFile = [](const char* path) { return IsVideoStyleEffectFile(path, 3) != 0; };
    lists.isStyleFolderFile = [](const char* path, int clipEffect) {
        return IsStyleFolderFile(path, clipEffect) != 0;
    };
    lists.slideFolder = [] { return GetStyleSlideFolder(); };
    SetFileListServices(&lists);
    CApplicationLifeCycle::SetSettingsLoadedHook(&SettingsLoaded);
    TransportNeighbours().showStyleWizardPosition = &ShowStyleWizardPosition;
}

void DisconnectVideoStyles() {
    CApplicationLifeCycle::SetSettingsLoadedHook(nullptr);
    TransportNeighbours().showStyleWizardPosition = [](int32_t) {};
    TProjectDialogHooks hooks = ProjectDialogHooks();
    hooks.videoStyleNames = nullptr;
    hooks.applyVideoStyle = nullptr;
    SetProjectDialogHooks(&hooks);
    FreeAllStyles();
}

} // namespace

void StartWizards(uint32_t* programOptions, uint32_t* programOptions2) {
    SetWizardOptionWords(programOptions, programOptions2);
    CreateSmartPreviewRange();
    TTransportNeighbours& transport = TransportNeighbours();
    transport.getSmartPreview = &ExistingPreview;
    transport.createSmartPreview = &NewPreview;
    TFileListServices lists = FileListServices();
    // While the arrangement preview plays, files taken over go through the smart preview.
    lists.smartPreviewOn = [] { return IsArrangementPreviewMode() || SmartPreviewTakesFiles(); };
    lists.smartPreviewPlace = [](ProjektInfo* arrangement, const char* path, int32_t track) {
        EnsurePlayFeed();
        return SmartPreviewTakeOver(arrangement, path, track);
    };
    SetFileListServices(&lists);
    ConnectVideoStyles();
    // The play position reaches the composer's fader and time code.
    transport.setComposerPosition = &UpdateComposerPosition;
}

void StopWizards() {
    DisconnectVideoStyles();
    if (GetSmartPreview())
        StopSmartPreview();
    DeleteSmartPreview();
    DeleteSmartPreviewRange();
    if (g_feedAccu && g_feedAccu == GetProgramListenerAccu())
        g_feedAccu->RemovePlayStateListener(&g_feed);
    g_feedAccu = nullptr;
    TTransportNeighbours& transport = TransportNeighbours();
    transport.getSmartPreview = [] { return static_cast<ISmartPreview*>(nullptr); };
    transport.createSmartPreview = [] { return static_cast<ISmartPreview*>(nullptr); };
    transport.setComposerPosition = [](ProjektInfo*, int32_t) {};
    SetWizardOptionWords(nullptr, nullptr);
    ClearFileInfoCache();
    ForgetPoolTempo();
    ForgetCachedVolumeLabel();
}
