/*
 * Turns the text stored under a section and key into typed values, in two layers. The Parse
 * functions work on plain text and share one number scanner, while most of the Read functions
 * fetch the text through ReadTemplateString and hand it to a Parse function. Defaults apply to a
 * missing or empty value, not to a malformed one, which is parsed as far as it goes and filled up
 * with zeros. Flag values also need the global name table, and without it the caller's value comes
 * back. Region points take two steps: parse the records once, then place them in a concrete
 * rectangle.
 */
#include "WOXTemplateValues.h"

#include "WOXStringAndIntTable.h"
#include "core/IniFileReader.h"
#include "core/IniFileReaderNames.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Up to count numbers separated by commas or blanks; the rest read as 0.
int ScanNumbers(const char* text, int* values, int count) {
    // Commas become blanks in a private copy, so an empty field is not a zero: "1,,2" scanned for
    // four numbers gives 1, 2, 0, 0.
    std::string copy(text);
    for (char& c : copy)
        if (c == ',')
            c = ' ';
    const char* p = copy.c_str();
    // Scanning stops at the first text that is not a number and does not look past it: "10,20,x,5"
    // gives 10, 20, 0, 0 and returns 2.
    int done = 0;
    while (done < count && iniReader::ScanDecimal(p, &values[done]))
        ++done;
    for (int i = done; i < count; ++i)
        values[i] = 0;
    return done;
}

// Packs red into the low byte, then green, then blue: 255, 128, 0 becomes 0x000080FF. Masking
// before the shift keeps an out-of-range number from spilling into the next channel, so 256 reads
// as 0 and -1 as 255.
COLORREF ColorOf(const int* v) {
    return static_cast<COLORREF>((v[0] & 0xFF) | ((v[1] & 0xFF) << 8) | ((v[2] & 0xFF) << 16));
}

} // namespace

bool ReadTemplateString(CWOXIniFileReader* reader, const char* section, const char* key, std::string* out,
                        int size) {
    // A size of 1 would leave room for the terminator only, so it counts as a failure like a null
    // argument, and *out keeps its old content.
    if (!reader || !section || !key || !out || size <= 1)
        return false;
    // The readers end what they write, so the buffer needs no clearing; the usual sizes fit on
    // the stack.
    char local[10240];
    // Declared outside the if because buffer may point into it until the text has been copied to
    // *out.
    std::unique_ptr<char[]> large;
    char* buffer = local;
    if (size > static_cast<int>(sizeof local)) {
        large.reset(new char[static_cast<size_t>(size)]);
        buffer = large.get();
    }
    buffer[0] = '\0';
    if (reader->GetString(section, key, "", buffer, size) <= 0)
        return false;
    buffer[size - 1] = '\0';
    out->assign(buffer);
    return !out->empty();
}

// Joins the two parts as they are and adds no dot, so a separator must be in one of them. A null
// part counts as empty. The cut falls at the end, so a very long prefix loses the suffix first.
std::string MakeTemplateKey(const char* prefix, const char* suffix) {
    char key[WOX_TEMPLATE_VALUE_SIZE];
    std::snprintf(key, sizeof key, "%s%s", prefix ? prefix : "", suffix ? suffix : "");
    return key;
}

int ParseNumbersFromString(const char* text, int* values, int count) {
    // These early exits leave values untouched; past them all count entries are written, found or
    // not.
    if (!text || !values || count <= 0)
        return 0;
    return ScanNumbers(text, values, count);
}

// True means only that the arguments were usable: text without any number still gives the
// rectangle 0, 0, 0, 0 and true.
bool ParseRectFromString(const char* text, RECT* out) {
    if (!text || !out)
        return false;
    int v[4];
    ScanNumbers(text, v, 4);
    *out = RECT{v[0], v[1], v[2], v[3]};
    return true;
}

bool ParseColorFromString(const char* text, COLORREF* out) {
    if (!text || !out)
        return false;
    int v[3];
    ScanNumbers(text, v, 3);
    *out = ColorOf(v);
    return true;
}

bool ParseColorAlphaFromString(const char* text, COLORREF* out) {
    if (!text || !out)
        return false;
    // The fourth number is the alpha, so a value with only three colours gets alpha 0:
    // "255,128,0,64" gives 0x400080FF, "255,128,0" gives 0x000080FF.
    int v[4];
    ScanNumbers(text, v, 4);
    *out = ColorOf(v) | (static_cast<COLORREF>(v[3] & 0xFF) << 24);
    return true;
}

// The default is copied only when the key has no value. A null default leaves *out as it was,
// which ReadPointFromIni relies on to apply its own.
bool ReadRectFromIni(CWOXIniFileReader* reader, const char* section, const char* key, RECT* out,
                     const RECT* defaultRect) {
    if (!out)
        return false;
    std::string value;
    if (!ReadTemplateString(reader, section, key, &value)) {
        if (defaultRect)
            *out = *defaultRect;
        return false;
    }
    return ParseRectFromString(value.c_str(), out);
}

bool ReadPointFromIni(CWOXIniFileReader* reader, const char* section, const char* key, POINT* out,
                      const POINT* defaultPoint) {
    if (!out)
        return false;
    // The value goes through the rectangle reader, so "10,20,30,40" gives the point 10, 20 and a
    // lone "7" gives 7, 0; both return true.
    RECT rect{};
    if (!ReadRectFromIni(reader, section, key, &rect, nullptr)) {
        if (defaultPoint)
            *out = *defaultPoint;
        return false;
    }
    *out = POINT{rect.left, rect.top};
    return true;
}

bool ReadSizeFromIni(CWOXIniFileReader* reader, const char* section, const char* key, SIZE* out,
                     const SIZE* defaultSize) {
    if (!out)
        return false;
    // Read as a point, with x taken as the width and y as the height.
    POINT point{};
    if (!ReadPointFromIni(reader, section, key, &point, nullptr)) {
        if (defaultSize)
            *out = *defaultSize;
        return false;
    }
    *out = SIZE{point.x, point.y};
    return true;
}

bool ReadTemplateRect(CWOXIniFileReader* reader, const char* section, const char* key, RECT* member) {
    if (!member)
        return false;
    // The present value serves as its own default, so a missing key writes back what was there.
    RECT current = *member;
    return ReadRectFromIni(reader, section, key, member, &current);
}

bool ReadTemplateSize(CWOXIniFileReader* reader, const char* section, const char* key, SIZE* member) {
    if (!member)
        return false;
    SIZE current = *member;
    return ReadSizeFromIni(reader, section, key, member, &current);
}

COLORREF ReadColorFromIni(CWOXIniFileReader* reader, const char* section, const char* key,
                          COLORREF defaultColor) {
    std::string value;
    // The default survives only when the key is missing. A present value without numbers, such as
    // a colour name, gives 0 (black) instead.
    COLORREF color = defaultColor;
    if (ReadTemplateString(reader, section, key, &value))
        ParseColorFromString(value.c_str(), &color);
    return color;
}

COLORREF ReadColorAlphaFromIni(CWOXIniFileReader* reader, const char* section, const char* key,
                               COLORREF defaultColor) {
    std::string value;
    COLORREF color = defaultColor;
    if (ReadTemplateString(reader, section, key, &value))
        ParseColorAlphaFromString(value.c_str(), &color);
    return color;
}

DWORD ReadFlagsFromIni(CWOXIniFileReader* reader, const char* section, const char* key, DWORD defaultValue) {
    std::string value;
    if (!g_pWOXStringAndIntTable || !ReadTemplateString(reader, section, key, &value))
        return defaultValue;
    // Starts from 0 and not from the default, so a present key replaces all flags, even when none
    // of its names is known.
    int flags = 0;
    g_pWOXStringAndIntTable->ParseFlags(value.c_str(), &flags);
    return static_cast<DWORD>(flags);
}

// The order matters: replace, then add, then remove, so a flag named by both addKey and removeKey
// ends up cleared. With options 0x6, add 0x8 and remove 0x2 the result is 0x6, 0xE, then 0xC. A
// null key skips its step.
DWORD ReadOptionsFromIni(CWOXIniFileReader* reader, const char* section, const char* optionsKey,
                         const char* addKey, const char* removeKey, DWORD current) {
    if (!reader || !g_pWOXStringAndIntTable)
        return current;
    std::string value;
    // The text read here only shows that the key is present; ReadFlagsFromIni reads it again to
    // convert it.
    if (optionsKey && ReadTemplateString(reader, section, optionsKey, &value))
        current = ReadFlagsFromIni(reader, section, optionsKey, current);
    if (addKey && ReadTemplateString(reader, section, addKey, &value))
        current |= ReadFlagsFromIni(reader, section, addKey, 0);
    if (removeKey && ReadTemplateString(reader, section, removeKey, &value))
        current &= ~ReadFlagsFromIni(reader, section, removeKey, 0);
    return current;
}

// Leaves the conversion to the reader, unlike ReadDecimalFromIni, which scans the text itself.
int ReadIntFromIni(CWOXIniFileReader* reader, const char* section, const char* key, int defaultValue) {
    if (!reader || !section || !key)
        return defaultValue;
    return reader->GetInt(section, key, defaultValue);
}

int ReadDecimalFromIni(CWOXIniFileReader* reader, const char* section, const char* key, int defaultValue) {
    std::string value;
    if (!ReadTemplateString(reader, section, key, &value))
        return defaultValue;
    const char* p = value.c_str();
    int result = 0;
    // A present value without leading digits gives 0, not the default; "12px" gives 12.
    return iniReader::ScanDecimal(p, &result) ? result : 0;
}

int ParseRegionPoints(const char* text, std::vector<WOXRegionPoint>* list) {
    if (!list)
        return 0;
    list->clear();
    if (!text)
        return 0;
    // All numbers are collected first and grouped afterwards, so the punctuation does not decide
    // where a record ends: "(10,20,0,0);(-1,5,30,0)" gives eight numbers and two records.
    std::vector<int> numbers;
    for (const char* p = text; *p;) {
        int value = 0;
        // A successful scan moves p past the number and the other branch steps one character, so
        // the loop always advances. Stray text is skipped here, whereas ScanNumbers stops at it.
        if (iniReader::ScanDecimal(p, &value))
            numbers.push_back(value);
        else
            ++p; // a separator (blank, comma, semicolon, parenthesis) or a stray character
    }
    // One to three numbers left over at the end are dropped. Adding 4 to i, rather than
    // subtracting it from the unsigned size, keeps the test right for lists shorter than four.
    for (size_t i = 0; i + 4 <= numbers.size(); i += 4)
        list->push_back(WOXRegionPoint{numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
    return static_cast<int>(list->size());
}

int MakeRegionPointsAbsolute(std::vector<POINT>* out, const std::vector<WOXRegionPoint>& list,
                             const RECT& rect) {
    if (!out)
        return 0;
    out->clear();
    for (const WOXRegionPoint& p : list) {
        POINT point;
        // Only the sign of x matters when it is negative; the distance comes from xFromRight. In a
        // rectangle 100, 50, 300, 250 the record -1, 5, 30, 0 becomes 300 - 30 = 270 and 50 + 5 =
        // 55.
        point.x = p.x < 0 ? rect.right - p.xFromRight : rect.left + p.x;
        point.y = p.y < 0 ? rect.bottom - p.yFromBottom : rect.top + p.y;
        out->push_back(point);
    }
    return static_cast<int>(out->size());
}
