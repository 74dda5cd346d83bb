// Families of template keys that several control classes (and other skinned windows) share under
// a prefix: fonts, bitmap paint descriptions, text formats, multi-state text formats and icon
// animations. Every reader returns false without reading when a pointer argument is null.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

// The animated icon of buttons and statics: the first two numbers of "iconAnimation", the cycle
// count "iconAnimation.cycles", then its third and fourth number.
struct WOXIconAnimation {
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    int32_t nCycles = 0;
    int32_t nThird = 0;
    int32_t nFourth = 30;
};

// The icon of buttons and statics, the members that ReadTemplateIconKeys fills.
struct WOXTemplateIcon {
    CWOX_DIB* pIconDIB = nullptr;
    RECT rcIconPlacement{};
    DWORD dwIconCount = 0;
    DWORD dwIconIndex = 0;
    DWORD dwIconFlags = 1;
    RECT rcIconOffset{};
    WOXIconAnimation iconAnimation;
};

// "%s.name" missing: false, font unchanged. Otherwise the face (31 characters) and every other
// key present; character set 0 becomes the library's.
bool ReadFontFromIni(LOGFONT* font, CWOXIniFileReader* reader, const char* section, const char* prefix);
// The font of key when its face is usable, else that of alternativeKey; false when neither was
// taken (the font of key is then stored when it was read).
bool ReadFontWithAlternativeFromIni(LOGFONT* font, CWOXIniFileReader* reader, const char* section,
                                    const char* key, const char* alternativeKey);
// True when a key of the family other than ".quality" was present.
bool ReadBitmapPaintInfoFromIni(WOXBitmapPaintInfo* paintInfo, CWOXIniFileReader* reader, const char* section,
                                const char* prefix);
bool ReadTextFormatFromIni(CWOXTextFormat* textFormat, CWOXIniFileReader* reader, const char* section,
                           const char* prefix);
// Slots 1 to 7 of one state ("%s%02d.%s.index" not 0), each registered under its index value.
bool ReadMultipleTextFormatState(CWOXMultipleTextFormat* multipleFormat, CWOXIniFileReader* reader,
                                 const char* section, const char* prefix, const char* state);
// The states "default", "highlighted", "pressed" and "disabled".
bool ReadMultipleTextFormatFromIni(CWOXMultipleTextFormat* multipleFormat, CWOXIniFileReader* reader,
                                   const char* section, const char* prefix);
bool ReadIconAnimationFromIni(WOXIconAnimation* iconAnimation, CWOXIniFileReader* reader,
                              const char* section);
