// The mixer's in-place value editor: a "MixerEdit" window (the system EDIT class with its window
// procedure replaced) over a control's value box; Enter takes the typed number or text, Escape
// and losing the focus leave the control as it was. A control of style 0x40000 (the faders and
// knobs) edits through the skinned numeric edit. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct SCtrl;

inline constexpr uint32_t kNSMNumericEditStyle = 0x40000;
// Frees the numeric edit object (at shutdown; no editor may be open).
void NSMFreeNumericEdit();

void NSMRegisterEditClass();
void NSMBeginEdit(SCtrl* control);
void NSMEndEdit(SCtrl* control, int commit);
LRESULT CALLBACK NSMEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What a committed text does to a fader-family control: the value it sets (0.0 to 1.0), or false
// when the text is dropped.
bool NSMEditValue(SCtrl* control, const char* text, double* value);
