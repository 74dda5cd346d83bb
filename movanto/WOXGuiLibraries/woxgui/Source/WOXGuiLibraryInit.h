// Start-up and shut-down of the GUI library: the shared skin-bitmap list and the library's
// default font.
#pragma once

#include "Forward.h"

#include <windows.h>

// Makes the bitmap list (once) and fits the default font to the library's character set; the
// template cache takes its bitmaps from the list from then on. Calling it again keeps the list
// and only makes the template cache load through it again.
void InitWoxGuiLibrary();
// Drops every cached control template, then deletes the bitmap list.
void ExitWoxGuiLibrary();

// A use of the shared list's bitmap of the path, under the list's lock; null without the list or
// when the file does not load.
CWOX_DIB* AcquireSharedDIB(const char* path);
// Gives the use back; false when the list does not hold the bitmap.
bool ReleaseSharedDIB(CWOX_DIB* dib);

// The library's default LOGFONT (kept with the view items' settings; Arial of height 10 until one
// is set).
LOGFONT GetDefaultLogFont();
void SetDefaultLogFont(const LOGFONT& font);
