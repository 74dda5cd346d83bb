// The dialog manager's per-dialog state.
#pragma once

#include "win32/dialog.h"
#include "win32/gdi.h"

namespace win32::dlg {

struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 6; // dialog base units of the dialog's font
    int baseY = 13;
    int defId = 0;
    HWND savedFocus = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr; // the owner a modal loop disabled, enabled again at the end
};

// Null for windows that are not dialogs.
DialogState* StateOf(HWND hwnd);
DialogState* AttachState(HWND hwnd);
void DetachState(HWND hwnd);

// Base units of a font (average width of the alphabet, text height).
void BaseUnitsOf(HFONT font, int* x, int* y);

// Moves the focus to a control; an edit gets its whole text selected.
void FocusControl(HWND dialog, HWND control);

// The push button that acts as the default: by DM_GETDEFID, else IDOK.
int DefaultId(HWND dialog);

} // namespace win32::dlg
