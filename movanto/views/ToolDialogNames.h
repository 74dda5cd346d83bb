// The main screen's control names: one table pairing the control and command ids of the main
// screen with the symbolic names its skin descriptions use, registered with a window's dialog
// designer before it loads its description; and the program's set of main-screen buttons.
#pragma once

#include <windows.h>

#include <cstddef>

class CWnd;
class CWOXRuvi_BeautyDialog;

struct TMainScreenName {
    UINT id;
    const char* name;
};

const TMainScreenName* GetMainScreenNames(size_t* count);
size_t GetMainScreenNameCount();
// The id of a name of the table; 0 when it has none.
UINT FindMainScreenNameId(const char* name);

// Every name of the table, with its id, for the dialog's designer.
void RegisterMainScreenNames(CWOXRuvi_BeautyDialog& dialog);
// Every control of the window that the table names and that is a skinned button joins the
// main-screen button set; the number added.
int RegisterMainScreenButtons(CWnd& window);
// The window's buttons leave the set again (the window goes).
void ForgetMainScreenButtons(CWnd& window);
bool IsMainScreenButton(HWND button);
// What a main-screen window answers to WM_HELPHITTEST: 0x10000 plus the command id of the
// skinned button under the point (client coordinates), else 0x50000 plus its own control id; 0
// without a window.
LRESULT MainScreenHelpHitTest(CWnd& window, POINT point);
