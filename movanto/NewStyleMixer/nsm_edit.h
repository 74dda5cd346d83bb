// The mixer's in-place value editor: a "MixerEdit" window (the system EDIT class with its window
// procedure replaced) over a control's value box; Enter takes the typed number or text, Escape
// and losing the focus leave the control as it was. GUI thread only.
#pragma once

#include <windows.h>

struct SCtrl;

void NSMRegisterEditClass();
void NSMBeginEdit(SCtrl* control);
void NSMEndEdit(SCtrl* control, int commit);
LRESULT CALLBACK NSMEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What a committed text does to a fader-family control: the value it sets (0.0 to 1.0), or false
// when the text is dropped.
bool NSMEditValue(SCtrl* control, const char* text, double* value);
