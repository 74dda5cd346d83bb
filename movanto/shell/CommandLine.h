// The program's command line: installer switches, recorder mode, the single-instance switch,
// the reset of suppressed dialogs, the screen to show and one file to open.
#pragma once

#include <string>

struct CMovantoCommandLine {
    bool recorderMode = false;       // "-rec", "/rec", "-mc", "/mc"
    bool registerServer = false;     // "-register", "/register"
    bool unregisterServer = false;   // "-unregister", "/unregister"
    bool noInstanceCheck = false;    // "-nocheck", "/nocheck"
    bool resetHiddenDialogs = false; // "/ZUDIR_NO_HIDDEN_DIALOGS"
    std::string screen;              // "--screen NAME": the screen shown at start ("vcr": the recorder's)
    std::string fileToOpen;          // the first argument that is not a switch
    std::string unknownSwitch;       // the first switch not understood (ignored, logged)

    // The switches that do their work and end the program.
    bool EndsProgram() const { return registerServer || unregisterServer || resetHiddenDialogs; }
};

// argv[0] is the program and is skipped.
CMovantoCommandLine ParseMovantoCommandLine(int argc, const char* const* argv);
