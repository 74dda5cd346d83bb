// The movie's commands as the program carries them: a command window whose commands go to a movie
// document (views/Nelk4Doc.h) and so through the document's command map with its update gates,
// the map's keys translated into those commands, and on request the main window's skinned top
// tool bar, whose buttons reach the same document.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <memory>

class DocumentCommandRoute {
public:
    DocumentCommandRoute();
    ~DocumentCommandRoute();
    DocumentCommandRoute(const DocumentCommandRoute&) = delete;
    DocumentCommandRoute& operator=(const DocumentCommandRoute&) = delete;

    // Makes the hidden command window for the arrangement and the key table; false when either
    // could not be made.
    bool Create(ProjektInfo* arrangement);
    // The window the commands are posted to (WM_COMMAND, the id in the low word).
    HWND Window() const;
    // A key of the map's table becomes its command, sent to the command window as an accelerator's
    // (a disabled command is not carried out); true when the message was such a key.
    bool TranslateKey(MSG* msg);
    // Shows the editing screen's top tool bar in a frame of its own at `place` (screen
    // coordinates), its work display showing `workText`. Its buttons' commands go to the
    // document, and the buttons follow the document's update gates. False when the bar could not
    // be made (the skin holds no description).
    bool ShowToolBar(const RECT& place, const char* workText);
    // Where the bar's skinned dialog lies on the screen; false without a tool bar.
    bool ToolBarPlace(RECT* screen) const;
    // Destroys the tool bar, the command window and the key table (also done on destruction).
    void Close();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
