// movanto: start-up and shut-down of the core services. The main window comes with the
// application shell; for now the program prepares its folders, settings, logging and global
// locks, writes its start line to the log and ends.
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/GlobalLocks.h"
#include "core/IniFile.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"

#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    SetGuiThreadId(GetCurrentThreadId());

    if (!InitIniFileRegistry()) {
        std::fprintf(stderr, "movanto: the ini file registry could not be set up.\n");
        return 1;
    }
    InitGlobalCriticalSections();

    CConfigurationManager* config = GetConfigurationManager();
    CString settings = GetUserIniPath();
    if (!config || settings.IsEmpty()) {
        std::fprintf(stderr, "movanto: no configuration folder could be prepared.\n");
        DeleteGlobalCriticalSections();
        FreeIniFileRegistry();
        return 1;
    }
    CNelk4App::SetSettingsFile(settings);

    CString version = GetProductVersionString();
    GlobalLogPrintfOwnLevel("movanto %s started", static_cast<const char*>(version));
    ProcessMonitorStep("core services ready", __FILE__, __LINE__, 0);

    GlobalLogPrintfOwnLevel("movanto ended");
    GlobalLogClose();
    CNelk4App::SetSettingsFile(nullptr);
    DeleteGlobalCriticalSections();
    FreeIniFileRegistry();
    ReleaseConfigurationManager();
    return 0;
}
