// Small window-side and message services shared by the dialogs and views: the texts of
// multimedia-file errors, a measure of the processor clock, shortening a text to a pixel width,
// the explorer help images, bringing the floating windows to the top, moving a band of child
// windows and the text form of a GUID.
#pragma once

#include <windows.h>
#include <afx.h>

#include "com/guid.h"

#include <cstdint>

// The text of a multimedia-file error code (MMIOERR_...); "MIOERROR: UNKNOWN" for any other.
const char* GetMioErrorText(UINT code);
// Logs the text on major version 6, shows it in a requester on every other version. Returns 0.
int ReportMioError(UINT code);

// The processor clock in kHz, measured over the given time (at least 1 ms).
DWORD MeasureProcessorClock(DWORD milliseconds);

// Width of the first length characters of text in pixels.
typedef int (*TextWidthFn)(const char* text, int length, void* context);
// Shortens the text until it fits maxWidth, with "..." at the end (or at the front with
// fromStart). Nothing for an empty text or one that fits; one character is never cut away.
void FitTextWithEllipsisBy(CString& text, int maxWidth, BOOL fromStart, TextWidthFn measure, void* context);
// The same, measured with the font selected into the device context.
void FitTextWithEllipsis(HDC dc, CString& text, int maxWidth, BOOL fromStart);

// Explorer help image types.
#define HELP_IMAGE_MYRECORD 1
#define HELP_IMAGE_MYAV 2
#define HELP_IMAGE_LUREK 4
#define HELP_IMAGE_AUDIO 5
#define HELP_IMAGE_FOTO 6
#define HELP_IMAGE_STYLES 12
#define HELP_IMAGE_MYTV 13
#define HELP_IMAGE_MOVIESPORTAL 6018
#define HELP_IMAGE_TIR 6019

// The skin image name and help text id of a help image type; false for an unknown type.
bool GetHelpImageInfo(int type, const char** imageName, UINT* textId);
// 1 for the known types (the image, its text and the text offset go to the help-image display),
// 0 otherwise.
int ShowHelpImage(int type);

// The floating windows: the mixer registers its two, the shell its tool window (null: gone).
enum TFloatingWindow { FLOATING_MIXER_1 = 0, FLOATING_MIXER_2, FLOATING_TOOL_WINDOW, FLOATING_WINDOW_COUNT };
void SetFloatingWindow(TFloatingWindow which, HWND window);
// The two floating mixer windows and then the floating tool window, when they exist, go to the
// top of the z-order without being activated, moved or sized.
void BringFloatingWindowsToTop();
// Removes the band top..bottom from the parent's client area: children wholly inside it are
// destroyed, the others move up by the band's overlap above them and lose the part inside it.
// The new rectangles are applied only with apply.
void ShiftChildWindows(HWND parent, int top, int bottom, BOOL apply);

// "%08X-%04x-%04X-%02X%02X%02X%02X%02X%02X%02X%02X" (no braces; second group in lower case).
// out holds at least 37 characters.
void FormatGuid(char* out, const GUID& guid);
