// movanto: the program runs the application's start-up and shut-down step tables. The main
// window and its message loop come with the GUI subsystems; until then the program starts,
// opens what its command line names, and ends.
#include "DspNew/EqualiserDesign.h"
#include "core/Logger.h"
#include "layout/LayoutAccess.h"
#include "objects/ObjectCommands.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/CrashHandler.h"
#include "shell/ProjectOpening.h"
#include "views/Nelk4Doc.h"

#include <cstdio>

int main(int argc, char** argv) {
    InstallCrashSignalHandlers();
    // The DSP services the effects call upward.
    RegisterEqualiserDesignServices();
    CApplicationLifeCycle::SetFileOpener(&OpenProjectFileForStartUp);
    CApplicationLifeCycle::SetLayoutManagerCreator(&StartScreenLayout, &EndScreenLayout);
    CApplicationLifeCycle app;
    if (!app.InitInstance(argc, argv)) {
        if (app.GetExitCode() != 0)
            std::fprintf(stderr, "movanto: the start-up ended the program (see the log).\n");
        return app.GetExitCode();
    }
    // New movies are made by the document machinery: their template takes the program's commands.
    RegisterNelk4Documents(nullptr);
    // The document's object, range and track commands.
    RegisterObjectServices();
    // The message loop runs here once the main frame exists.
    UnregisterObjectServices();
    UnregisterNelk4Documents();
    return app.ExitInstance();
}
