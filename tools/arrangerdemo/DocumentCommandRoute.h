// The movie's commands as the program carries them: a command window whose commands go to a movie
// document (views/Nelk4Doc.h) and so through the document's command map with its update gates,
// and the map's keys translated into those commands.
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
    // Destroys the command window and the key table (also done on destruction).
    void Close();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
