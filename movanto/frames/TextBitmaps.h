// Text drawn from a small glyph set: 42 characters (space, the digits, colon, full stop, hyphen,
// the capital letters and both parentheses) rendered once with the display font into 24-bit
// bitmaps, then composed into 24-bit pictures or into the luminance plane of a 12-bit frame.
// Every other character, lower-case letters included, draws the space glyph.
//
// The glyph set is process-wide and unlocked: one thread at a time paints with it.
#pragma once

#include <windows.h>

#define TEXT_GLYPH_COUNT 42

// Builds the glyph set in the display font of that height (nothing without the main window).
// DrawText is the platform's macro name, so the glyph builder is an overload of DrawTextA here.
void DrawText(int fontHeight, COLORREF textColour, COLORREF backgroundColour);
void FreeGlyphs();
// Draws the text at x (-1: centred) and stored row y into a 24-bit picture without colour table,
// or for a 12-bit frame white on black into the bottom rows of its luminance plane, centred.
// A text wider than the picture is drawn as "---". The glyphs are rebuilt when they are not
// ready, when their height differs from the one asked, or with the rebuild flag.
void DrawTextToBitmap(BITMAPINFOHEADER* destination, LONG x, LONG y, LONG height, const char* text,
                      COLORREF textColour, COLORREF backgroundColour, int rebuild);

// The glyph of a character (0 for every character outside the set).
int TextGlyphIndex(unsigned char c);
// The glyph (bits at byte 40), null when it is missing or the set is not built.
const BITMAPINFOHEADER* GetTextGlyph(int index);
bool AreTextGlyphsReady();
// Sum of the widths of the text's glyphs.
LONG TextGlyphWidth(const char* text);

// The face of the program's display font (up to 31 characters), "Arial" until set.
void SetDisplayFontFace(const char* face);
const char* GetDisplayFontFace();
