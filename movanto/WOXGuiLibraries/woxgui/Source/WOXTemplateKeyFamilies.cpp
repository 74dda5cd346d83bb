// Fonts, paint descriptions and icon animations read under a prefix.
#include "WOXTemplateKeyFamilies.h"

#include "WOXBlitOperation.h"
#include "WOXFontFaces.h"
#include "WOXGuiLibraryOptions.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Reads the string first because ReadColorFromIni returns a color whether or not the key exists,
// and the caller needs to know which it was.
bool ReadColor(CWOXIniFileReader* reader, const char* section, const std::string& key, COLORREF* member) {
    std::string value;
    if (!ReadTemplateString(reader, section, key.c_str(), &value))
        return false;
    *member = ReadColorFromIni(reader, section, key.c_str(), *member);
    return true;
}

// The cast keeps the low eight bits: 204 stays 204, 256 becomes 0.
BYTE ReadByte(CWOXIniFileReader* reader, const char* section, const std::string& key, BYTE current) {
    return static_cast<BYTE>(ReadIntFromIni(reader, section, key.c_str(), current));
}

} // namespace

bool ReadFontFromIni(LOGFONT* font, CWOXIniFileReader* reader, const char* section, const char* prefix) {
    if (!font || !reader || !section || !prefix)
        return false;
    std::string face;
    if (!ReadTemplateString(reader, section, MakeTemplateKey(prefix, ".name").c_str(), &face, LF_FACESIZE))
        return false;
    // LF_FACESIZE is 32, so at most 31 characters are copied and the last place is left for the
    // terminator.
    size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::memcpy(font->lfFaceName, face.data(), n);
    font->lfFaceName[n] = '\0';

    // Each member is passed as its own default, so a missing key keeps what the caller put in.
    auto key = [prefix](const char* suffix) { return MakeTemplateKey(prefix, suffix); };
    font->lfHeight = ReadIntFromIni(reader, section, key(".height").c_str(), font->lfHeight);
    font->lfWeight = ReadIntFromIni(reader, section, key(".weight").c_str(), font->lfWeight);
    font->lfWidth = ReadIntFromIni(reader, section, key(".width").c_str(), font->lfWidth);
    font->lfEscapement = ReadIntFromIni(reader, section, key(".escapement").c_str(), font->lfEscapement);
    font->lfOrientation = ReadIntFromIni(reader, section, key(".orientation").c_str(), font->lfOrientation);
    font->lfCharSet = ReadByte(reader, section, key(".charset"), font->lfCharSet);
    // A 0 written in the file is treated like a missing key, so ANSI_CHARSET, which is 0, results
    // only when the library's own character set is 0.
    if (font->lfCharSet == 0)
        font->lfCharSet = GetWoxGuiLibraryCharset();
    font->lfOutPrecision = ReadByte(reader, section, key(".precision"), font->lfOutPrecision);
    font->lfClipPrecision = ReadByte(reader, section, key(".clip"), font->lfClipPrecision);
    font->lfQuality =
        static_cast<BYTE>(ReadFlagsFromIni(reader, section, key(".quality").c_str(), font->lfQuality));
    // ClearType came with Windows XP, so the generation before it gets plain antialiasing instead.
    if (font->lfQuality == CLEARTYPE_QUALITY && IsOSGenerationWin2000())
        font->lfQuality = ANTIALIASED_QUALITY;
    font->lfPitchAndFamily =
        static_cast<BYTE>(ReadFlagsFromIni(reader, section, key(".family").c_str(), font->lfPitchAndFamily));
    font->lfUnderline = ReadByte(reader, section, key(".underline"), font->lfUnderline);
    font->lfStrikeOut = ReadByte(reader, section, key(".strikeout"), font->lfStrikeOut);
    font->lfItalic = ReadByte(reader, section, key(".italic"), font->lfItalic);
    return true;
}

bool ReadFontWithAlternativeFromIni(LOGFONT* font, CWOXIniFileReader* reader, const char* section,
                                    const char* key, const char* alternativeKey) {
    if (!font || !reader || !section || !key || !alternativeKey)
        return false;
    // Both tries work on copies, and the second starts again from the caller's font, so sizes or
    // styles of a rejected first font do not carry over into the alternative.
    LOGFONT first = *font;
    bool firstRead = ReadFontFromIni(&first, reader, section, key);
    if (firstRead && IsFontFaceUsable(first.lfFaceName)) {
        *font = first;
        return true;
    }
    // The alternative counts only when the first font was read but its face is not usable. If the
    // first has no .name key, the alternative is not looked at.
    if (firstRead) {
        LOGFONT second = *font;
        if (ReadFontFromIni(&second, reader, section, alternativeKey)) {
            *font = second;
            return true;
        }
    }
    *font = first;
    // False does not mean unchanged: a font that was read under key but is not usable has just
    // been stored. If none was read, first still equals the caller's font.
    return false;
}

bool ReadBitmapPaintInfoFromIni(WOXBitmapPaintInfo* paintInfo, CWOXIniFileReader* reader, const char* section,
                                const char* prefix) {
    if (!paintInfo || !reader || !section || !prefix)
        return false;
    auto key = [prefix](const char* suffix) { return MakeTemplateKey(prefix, suffix); };
    WOXBitmapPaintInfo& p = *paintInfo;
    bool any = false;
    // The |= keeps every read running; with || the first key found would stop the rest from being
    // read.
    any |= ReadTemplateFlags(reader, section, key(".type").c_str(), &p.type);
    any |= ReadTemplateFlags(reader, section, key(".flags").c_str(), &p.flags);
    any |= ReadTemplateRect(reader, section, key(".source").c_str(), &p.source);
    any |= ReadTemplateRect(reader, section, key(".inner").c_str(), &p.inner);
    any |= ReadTemplateRect(reader, section, key(".borders").c_str(), &p.borders);
    any |= ReadTemplateFlags(reader, section, key(".center").c_str(), &p.center);
    any |= ReadTemplateFlags(reader, section, key(".left").c_str(), &p.left);
    any |= ReadTemplateFlags(reader, section, key(".top").c_str(), &p.top);
    any |= ReadTemplateFlags(reader, section, key(".right").c_str(), &p.right);
    any |= ReadTemplateFlags(reader, section, key(".bottom").c_str(), &p.bottom);
    // ReadIntFromIni does not tell whether the key exists, so with .quality alone the member
    // changes and the result is still false.
    p.quality = static_cast<int16_t>(ReadIntFromIni(reader, section, key(".quality").c_str(), p.quality));
    any |= ReadTemplateFlags(reader, section, key(".ROP").c_str(), &p.ROP);
    any |= ReadColor(reader, section, key(".transparency"), &p.transparency);
    any |= ReadColor(reader, section, key(".centerColor"), &p.centerColor);
    return any;
}

bool ReadIconAnimationFromIni(WOXIconAnimation* iconAnimation, CWOXIniFileReader* reader,
                              const char* section) {
    if (!iconAnimation || !reader || !section)
        return false;
    std::string value;
    int numbers[4];
    // The list goes through a local array so that it is taken whole or not at all: with only three
    // numbers the count is 3 and the four members keep their values.
    if (ReadTemplateString(reader, section, "iconAnimation", &value) &&
        ParseNumbersFromString(value.c_str(), numbers, 4) == 4) {
        iconAnimation->nFirst = numbers[0];
        iconAnimation->nSecond = numbers[1];
        iconAnimation->nThird = numbers[2];
        iconAnimation->nFourth = numbers[3];
    }
    // Read even when the list was missing or short. The result is true whenever the pointers are
    // not null, even if no key was there.
    iconAnimation->nCycles = ReadIntFromIni(reader, section, "iconAnimation.cycles", iconAnimation->nCycles);
    return true;
}
