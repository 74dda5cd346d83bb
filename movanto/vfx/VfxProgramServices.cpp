/*
 * Hooks the video effects into the rest of the program by handing out callbacks and function
 * tables. Registration opens nothing itself: the 3D manager opens and the plug-in host closes when
 * the application life cycle runs the steps set here. Status text, progress, plug-in errors and
 * arranger thumbnails then come in through the registered functions. The tables are passed by
 * address and therefore live at file scope.
 */
#include "vfx/VfxProgramServices.h"

#include "audio/samples/StatusProgress.h"
#include "core/SystemInfo.h"
#include "dialogs/SystemSettingsServices.h"
#include "model/PlayListEntry.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"
#include "vfx/GlobalUserInterface.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/Vfx3dManagerLink.h"
#include "vfx/VfxPluginHost.h"
#include "views/ArrangerView.h"

#include <windows.h>

namespace {

// The settings dialog asks the plug-in host before it lets the background refresh be switched on.
TSystemSettingsServices g_settings{}; // set at start-up

TLifeCycleResult Open3DManagerStep(CApplicationLifeCycle&) {
    Open3DManager();
    // Starts from the services already in place and replaces one callback, so the other entries
    // carry over.
    g_settings = SystemSettingsServices();
    g_settings.checkBackgroundRefreshAllowed = [](ProjektInfo* const* projects, int count) {
        return CanUseBackgroundRefresh(projects, count);
    };
    SetSystemSettingsServices(&g_settings);
    return LIFECYCLE_DONE;
}

TLifeCycleResult ClosePluginHostStep(CApplicationLifeCycle&) {
    // The manager closes while the plug-in host's tables still exist; they are freed after it.
    Close3DManager();
    FreePluginHostTables();
    return LIFECYCLE_DONE;
}

bool (*g_recorderStatus)(const char* text) = nullptr; // set at start-up

const GlobalUserInterfaceServices kUserInterface = {
    [](const char* text) {
        // The sink is optional and its answer is not used: the main window gets the text either
        // way.
        if (g_recorderStatus)
            g_recorderStatus(text);
        SetMainStatusText(text);
    },
    [](const char* text, void*, uint32_t) { StartStatusProgressText(0, 1000, text ? text : "", 0, 0, 0); },
    [](int32_t value) { UpdateStatusProgress(value, 1); },
    [] { EndStatusProgress(); },
    [] { return IsOwnProcessInForeground(); },
    [] { return int16_t(GetAsyncKeyState(VK_ESCAPE)); },
    [](int32_t milliseconds) { Sleep(DWORD(milliseconds)); },
};

// A plug-in transition's holder shows its transition between the dummy pictures in the arranger.
bool PaintHolderPicture(HDC dc, PlayListEntry* object, const RECT& rect) {
    // The null test has to come first, because the sample is read through the object.
    return object && GetPluginSample(object->ple_Sample) &&
           DrawPluginTransitionThumbnail(PluginThumbnailRequest{object, dc, rect});
}

} // namespace

void SetRecorderStatusSink(bool (*sink)(const char* text)) {
    g_recorderStatus = sink;
}

void RegisterVfxProgramServices() {
    RegisterVfxHostServices();
    SetGlobalUserInterfaceServices(&kUserInterface);
    // The step is found by its name, so UnregisterVfxProgramServices must use exactly the same
    // text to clear it.
    CApplicationLifeCycle::SetStepFunction("3D video-effect manager", Open3DManagerStep);
    CApplicationLifeCycle::SetStepFunction("Video-effect plug-in host", ClosePluginHostStep);
    // A plug-in's failure reaches the main window as a code, which the host tells the user.
    SetMainFramePluginErrorHook([](int32_t code) { ShowTransitionPluginError(code); });
    views::SetObjectPictureHook(&PaintHolderPicture);
}

void UnregisterVfxProgramServices() {
    views::SetObjectPictureHook(nullptr);
    SetMainFramePluginErrorHook(nullptr);
    CApplicationLifeCycle::SetStepFunction("3D video-effect manager", nullptr);
    CApplicationLifeCycle::SetStepFunction("Video-effect plug-in host", nullptr);
    SetGlobalUserInterfaceServices(nullptr);
    UnregisterVfxHostServices();
}
