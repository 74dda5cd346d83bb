// Title rendering: the rich text of a title laid out in a hidden rich edit at the output size,
// drawn twice (colour and coverage), scaled, trimmed, unpremultiplied and given its effects, as a
// video frame with a 24-bit picture and an 8-bit alpha plane.
#pragma once

#include "frames/VideoFrame.h"
#include "titles/TitleRecord.h"

#include <windows.h>

#include <string>

// The title's picture at the render size and display aspect: a new frame whose reference
// belongs to the caller, or null (traced). A null edit is the calling thread's hidden title edit.
IWOXVideoFrame* CreateBitmapFromRTF(PlayListEntry* object, LONG width, LONG height, double aspect, HWND edit);

// The same, also handing out copies of the colour pass as drawn on the object's background,
// cropped like the picture (memory type 17, the caller frees them; null when not asked).
IWOXVideoFrame* CreateBitmapFromRTFWithPass(PlayListEntry* object, LONG width, LONG height, double aspect,
                                            HWND edit, BITMAPINFOHEADER** colourPass);

// The reference text height of the layout device at its vertical dpi (180 at 96 dpi).
int TitleReferenceHeight(int dpi);
// The high-resolution factor and question applied to a bitmap size.
void CheckTitleHighResolution(HWND edit, PlayListEntry* object, SIZE* size);
// The edit's whole text drawn into a new 24-bit DIB section of scale × bitmap size (the caller
// copies and deletes it), or null. textColour and background -1: the text's own colours and the
// object's background. A section of 32 bits (bitCount) is drawn into directly, without the
// conversions every drawing call into a 24-bit section costs.
HBITMAP RenderTitleDIB(BITMAPINFO* outInfo, void** outBits, HWND edit, HDC reference, SIZE layout, SIZE bitmap,
                       const PlayListEntry* object, COLORREF textColour, COLORREF background, double scale,
                       WORD bitCount = 24);
// Every "\fs<n>" of the RTF with n replaced by round(n × factor).
std::string ScaleRtfFontSizeText(const std::string& rtf, double factor);
void ScaleRtfFontSizes(PlayListEntry* object, double factor);
// The width and height the edit's text takes in the rectangle (reference pixels).
void MeasureTitleLayout(SIZE* out, HWND edit, HDC reference, const RECT& rect, const PlayListEntry* object);
// Removes blank lines (spaces and tabs only) at the end and at the start of the edit's text.
void TrimTitleBlankLines(HWND edit);
// Exchanges the font-smoothing switch and type with the system's (the calling thread's): true
// unless setting the switch, or the type to ClearType, failed.
bool SwapFontSmoothing(BOOL* smoothing, UINT* type);
bool SetFontSmoothingType(UINT type);

// The object's background colour: black with its black-background flag, else white.
COLORREF TitleBackgroundOf(const PlayListEntry* object);
