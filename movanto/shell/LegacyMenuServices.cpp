// The menu filter's questions and the menus' shell services.
#include "shell/LegacyMenuServices.h"

#include "audio/Playback.h"
#include "legacy/LegacyServices.h"
#include "model/ImportTrackRules.h"
#include "model/ProjektConstruction.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"

#include <afxwin.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool (*)()> g_monitorFullScreen{nullptr}; // set at start-up

// The program's menu templates are made from its own commands (the frame's table, the owners'
// ranges, the documents' commands): the list of retired commands, which names entries of older
// resources, hides none of them.
bool CommandCarried(UINT) {
    return true;
}

bool MonitorFullScreen() {
    bool (*ask)() = g_monitorFullScreen.load();
    return ask && ask();
}

// The monitor's size and aspect commands.
bool MonitorSizeCommand(UINT id) {
    return (id >= 34982 && id <= 34991) || id == 34994 || id == 34995 || (id >= 35173 && id <= 35175);
}

int Storyboard() {
    ProjektInfo* a = GetCurrentArrangement();
    return a ? (IsStoryboardMode(a) ? 1 : 0) : -1;
}

std::string Shortcut(const char* text, UINT id) {
    const CString withKeys = AppendShortcutText(text, id);
    // A text that brings its own keys keeps them when the frame binds none to the command.
    if (withKeys.Find('\t') < 0 && text && std::strchr(text, '\t'))
        return text;
    return static_cast<const char*>(withKeys);
}

// The TN controls' space key starts or stops the current arrangement.
void TogglePlay() {
    if (ProjektInfo* a = GetCurrentArrangement())
        TogglePlayback(a, 0);
}

} // namespace

void ConnectLegacyMenus(bool (*monitorFullScreen)()) {
    g_monitorFullScreen.store(monitorFullScreen);
    static legacy::TMenuFilterServices filter{}; // set at start-up
    filter.isCommandCarried = &CommandCarried;
    filter.isMonitorSizeCommand = &MonitorSizeCommand;
    filter.isVideoMonitorFullScreen = monitorFullScreen ? &MonitorFullScreen : nullptr;
    filter.currentArrangementStoryboard = &Storyboard;
    legacy::SetMenuFilterServices(&filter);
    static const legacy::TLegacyShellServices shell{// set at start-up
                                                    &GetShortProgramTitle, &Shortcut, &TogglePlay, nullptr};
    legacy::SetLegacyShellServices(&shell);
}

void DisconnectLegacyMenus() {
    legacy::SetLegacyShellServices(nullptr);
    legacy::SetMenuFilterServices(nullptr);
    g_monitorFullScreen.store(nullptr);
}
