// What the main frame offers the windows inside it: the text of a command for tool tips and
// menus, its skinned popup menus, its tool tip and its info line. The frame window registers
// its part (tool tip, info line, accelerators) while it exists.
#pragma once

#include <afx.h>
#include <windows.h>

class CWOX_ToolTip;

struct TMainFrameDuties {
    CWOX_ToolTip* (*toolTip)();            // null: the frame has none
    void (*setInfoText)(const char* text); // null: the core's info line
    HACCEL (*accelerators)();              // null: the program's main-frame keys
};
// The frame's duties (null when the frame goes away).
void SetMainFrameDuties(const TMainFrameDuties* duties);
const TMainFrameDuties* GetMainFrameDuties();

// The command's string resource ("info line\ntip\n...") cut at '(' with its accelerator key
// appended in parentheses to the tip, or to the text without a tip ("Ctrl+", "Maj+", "Alt+"
// before the key); empty when the command has no string.
CString GetShortcutText(UINT command);
// The accelerator text of a key ("Ctrl+Maj+K", "F5"), empty for keys without a name.
CString AcceleratorKeyText(BYTE virtFlags, WORD key);

// Loads the menu resource and shows it as the main frame's skinned popup menu at the left-bottom
// corner of the screen rectangle (its right-bottom corner with TPM_RIGHTALIGN); false without main
// frame or menu.
BOOL ShowMainFramePopupMenu(UINT menuId, const RECT& screen, int flags);

// The main frame's tool tip, or null.
CWOX_ToolTip* GetMainFrameToolTip();
