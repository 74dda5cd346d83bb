// The program-wide side of the mixer: start-up and exit, the resources every panel shares (the
// knob bitmaps, pens, font slots, drawing zoom, host state) and the arrangement mixer's window
// entry with its callbacks. GUI thread only.
#pragma once

#include <windows.h>

int NSMStartup();
int NSMShutdown();
void NSMInitResources(const char* folder, int full);
void NSMFreeResources(int full);
// The shared bitmaps freed (a changed skin takes effect at the next registration).
void NSMFreeSharedResources();
void NSMRegisterArrangementMixer();
void NSMOnShellNotify(int state);
int NSMOnMixerKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int NSMOnMixerMenuCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
