// The value kinds of skin template keys: numbers, rectangles, points, colours, symbolic flags and
// option triples, and the region point lists of window shapes. A null reader (or a missing key,
// or a key written with nothing after its "=") gives the default.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Size of the buffer every template value is read with unless a reader says otherwise.
constexpr int WOX_TEMPLATE_VALUE_SIZE = 512;

// The key's value (at most size - 1 characters) into *out; true when the reader reports one.
bool ReadTemplateString(CWOXIniFileReader* reader, const char* section, const char* key, std::string* out,
                        int size = WOX_TEMPLATE_VALUE_SIZE);
// "%s.suffix" of a prefix, cut to the 511 characters of the key buffer.
std::string MakeTemplateKey(const char* prefix, const char* suffix);

// Up to count decimal numbers separated by commas or blanks into values (the rest set to 0); the
// number converted before the first that is not one.
int ParseNumbersFromString(const char* text, int* values, int count);
// Four decimal numbers separated by commas or blanks; missing numbers read as 0. False for null
// arguments.
bool ParseRectFromString(const char* text, RECT* out);
// Three numbers red, green, blue; each keeps its low 8 bits.
bool ParseColorFromString(const char* text, COLORREF* out);
// Four numbers red, green, blue, alpha; alpha in bits 24 to 31.
bool ParseColorAlphaFromString(const char* text, COLORREF* out);

// The rectangle of the key and true; missing: *out = *defaultRect (when given) and false.
bool ReadRectFromIni(CWOXIniFileReader* reader, const char* section, const char* key, RECT* out,
                     const RECT* defaultRect);
// The first two numbers of the rectangle syntax.
bool ReadPointFromIni(CWOXIniFileReader* reader, const char* section, const char* key, POINT* out,
                      const POINT* defaultPoint);
bool ReadSizeFromIni(CWOXIniFileReader* reader, const char* section, const char* key, SIZE* out,
                     const SIZE* defaultSize);
// Keep-current forms: the member changes only when the key is present (true then).
bool ReadTemplateRect(CWOXIniFileReader* reader, const char* section, const char* key, RECT* member);
bool ReadTemplateSize(CWOXIniFileReader* reader, const char* section, const char* key, SIZE* member);
COLORREF ReadColorFromIni(CWOXIniFileReader* reader, const char* section, const char* key,
                          COLORREF defaultColor);
COLORREF ReadColorAlphaFromIni(CWOXIniFileReader* reader, const char* section, const char* key,
                               COLORREF defaultColor);
// 0 ORed with the values of the known names of the key's "|" expression (unknown names skipped);
// the default when the key is missing or there is no name table.
DWORD ReadFlagsFromIni(CWOXIniFileReader* reader, const char* section, const char* key, DWORD defaultValue);
// current, replaced by the flags of optionsKey, with the flags of addKey set and those of
// removeKey cleared, each only when present; unchanged without reader or name table.
DWORD ReadOptionsFromIni(CWOXIniFileReader* reader, const char* section, const char* optionsKey,
                         const char* addKey, const char* removeKey, DWORD current);
// The reader's integer conversion of the key; the default when missing.
int ReadIntFromIni(CWOXIniFileReader* reader, const char* section, const char* key, int defaultValue);
// The C run time's decimal conversion of the key (leading blanks, sign, digits; 0 without digits),
// clamped to 32 bits; the default when missing.
int ReadDecimalFromIni(CWOXIniFileReader* reader, const char* section, const char* key, int defaultValue);

// Keep-current form of flags for members of any integer width: cleared and ORed from the names
// when the key is present (true then), unchanged otherwise.
template <typename T>
bool ReadTemplateFlags(CWOXIniFileReader* reader, const char* section, const char* key, T* member) {
    std::string value;
    if (!member || !ReadTemplateString(reader, section, key, &value))
        return false;
    *member = static_cast<T>(ReadFlagsFromIni(reader, section, key, static_cast<DWORD>(*member)));
    return true;
}

// One point of a window shape: x, y, and the distances used instead when x or y is negative.
struct WOXRegionPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t xFromRight = 0;
    int32_t yFromBottom = 0;
};

// Clears the list and appends one record per complete group of four numbers (blanks, commas,
// semicolons and parentheses separate them); the number of records.
int ParseRegionPoints(const char* text, std::vector<WOXRegionPoint>* list);
// Each record as a point of the rectangle: negative x gives right - xFromRight, else left + x;
// negative y gives bottom - yFromBottom, else top + y. The number of points.
int MakeRegionPointsAbsolute(std::vector<POINT>* out, const std::vector<WOXRegionPoint>& list,
                             const RECT& rect);
