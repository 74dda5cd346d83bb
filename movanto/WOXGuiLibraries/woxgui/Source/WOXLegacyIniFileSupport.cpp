// The older skin value formats, read from a plain ini file or an attached description reader.
#include "WOXLegacyIniFileSupport.h"

#include "WOXFontFaces.h"
#include "WOXGuiLibraryOptions.h"
#include "core/IniFileReader.h"
#include "core/IniFileReaderNames.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kSize = CWOXLegacyIniFileSupport::kTextSize;

// Copies at most size - 1 characters and the NUL; returns the length kept.
int CopyBounded(char* out, int size, const char* text) {
    if (!out || size <= 0)
        return 0;
    int n = static_cast<int>(std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1)));
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

// Up to `count` integers separated by blanks; the number converted.
int ScanInts(const char* text, int* values, int count) {
    const char* p = text;
    int done = 0;
    while (done < count && iniReader::ScanDecimal(p, &values[done]))
        ++done;
    return done;
}

void CommasToBlanks(char* text) {
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = ' ';
}

// The C run-time conversion of the leading number: blanks, a sign, digits; 0 without digits.
int LeadingInt(const char* text) {
    int value = 0;
    const char* p = text;
    return iniReader::ScanDecimal(p, &value) ? value : 0;
}

} // namespace

CWOXLegacyIniFileSupport::CWOXLegacyIniFileSupport() = default;

CWOXLegacyIniFileSupport::~CWOXLegacyIniFileSupport() = default;

int CWOXLegacyIniFileSupport::SetStoredText(const char* text) {
    return CopyBounded(m_szStoredText, kSize, text ? text : "") + 1;
}

int CWOXLegacyIniFileSupport::GetStoredText(char* out) {
    if (out)
        std::memcpy(out, m_szStoredText, std::strlen(m_szStoredText) + 1);
    return static_cast<int>(std::strlen(m_szStoredText)) + 1;
}

int CWOXLegacyIniFileSupport::SetDefaults(const char* file, const char* section) {
    CopyBounded(m_szDefaultFile, kSize, file ? file : "");
    return CopyBounded(m_szDefaultSection, kSize, section ? section : "") + 1;
}

CWOXIniFileReader* CWOXLegacyIniFileSupport::SetReader(CWOXIniFileReader* reader) {
    CWOXIniFileReader* before = m_pReader;
    m_pReader = reader;
    return before;
}

bool CWOXLegacyIniFileSupport::ReadFrom(char* out, const char* key, const char* section, const char* file) {
    if (m_pReader)
        return m_pReader->GetString(section, key, "", out, kSize) != 0;
    return GetPrivateProfileStringA(section, key, "", out, kSize, file) != 0;
}

bool CWOXLegacyIniFileSupport::ReadValue(char* out, const char* defaultValue, const char* key,
                                         const char* section, const char* file, const char* fallbackSection) {
    if (!out || !defaultValue || !key || !section || !file || !fallbackSection)
        return false;
    CopyBounded(out, kSize, defaultValue);
    if (!*key)
        return false;
    const char* useFile = *file ? file : m_szDefaultFile;
    const char* useSection = *section ? section : m_szDefaultSection;
    if (!*useFile)
        return false;
    if (*useSection && ReadFrom(out, key, useSection, useFile))
        return true;
    if (*fallbackSection && ReadFrom(out, key, fallbackSection, useFile))
        return true;
    CopyBounded(out, kSize, defaultValue);
    return false;
}

bool CWOXLegacyIniFileSupport::ReadPrefixedString(char* out, int outSize, const char* prefix,
                                                  const char* defaultValue, const char* key,
                                                  const char* section, const char* file,
                                                  const char* fallbackSection) {
    char value[kSize] = {};
    bool found = ReadValue(value, defaultValue, key, section, file, fallbackSection);
    if (!out || outSize <= 0)
        return false;
    std::string joined = std::string(prefix ? prefix : "") + value;
    // The caller's buffer bounds the copy: a cut name would point at another file, so say so.
    bool fits = static_cast<int>(joined.size()) < outSize;
    CopyBounded(out, outSize, joined.c_str());
    return found && fits;
}

bool CWOXLegacyIniFileSupport::ReadRect(RECT* outRect, const char* defaultValue, const char* key,
                                        const char* section, const char* file, const char* fallbackSection) {
    char text[kSize] = {};
    bool found = ReadValue(text, defaultValue, key, section, file, fallbackSection);
    CommasToBlanks(text);
    int v[4] = {0, 0, 0, 0};
    int n = ScanInts(text, v, 4);
    if (outRect) {
        outRect->left = v[0];
        outRect->top = v[1];
        outRect->right = v[2];
        outRect->bottom = v[3];
    }
    return found && n == 4;
}

bool CWOXLegacyIniFileSupport::ReadColor(COLORREF* outColor, const char* defaultValue, const char* key,
                                         const char* section, const char* file, const char* fallbackSection) {
    char text[kSize] = {};
    bool found = ReadValue(text, defaultValue, key, section, file, fallbackSection);
    CommasToBlanks(text);
    int v[3] = {0, 0, 0};
    int n = ScanInts(text, v, 3);
    if (outColor)
        *outColor = static_cast<COLORREF>(v[0] & 0xFF) | (static_cast<COLORREF>(v[1] & 0xFF) << 8) |
                    (static_cast<COLORREF>(v[2] & 0xFF) << 16);
    return found && n == 3;
}

bool CWOXLegacyIniFileSupport::ReadInt(int* outValue, int defaultValue, const char* key, const char* section,
                                       const char* file, const char* fallbackSection) {
    char def[16];
    std::snprintf(def, sizeof def, "%d", defaultValue);
    char text[kSize] = {};
    bool found = ReadValue(text, def, key, section, file, fallbackSection);
    if (outValue)
        *outValue = LeadingInt(text);
    return found;
}

bool CWOXLegacyIniFileSupport::ReadFontValues(LOGFONT* outFont, const char* faceDefault,
                                              const char* sizeDefault, const char* faceKey,
                                              const char* sizeKey, const char* section, const char* file,
                                              const char* fallbackSection) {
    char face[kSize] = {};
    bool faceFound = ReadValue(face, faceDefault, faceKey, section, file, fallbackSection);
    const char* trimmed = face + std::strspn(face, "\t ");

    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    CopyBounded(font.lfFaceName, LF_FACESIZE, trimmed);

    char size[kSize] = {};
    bool sizeFound = ReadValue(size, sizeDefault, sizeKey, section, file, fallbackSection);
    CommasToBlanks(size);
    // height (with a fraction), weight, italic, underline, plain, charset, quality
    double height = 0;
    int rest[6] = {0, 0, 0, 1, 0, -1};
    const char* p = size;
    char* end = nullptr;
    double h = std::strtod(p, &end);
    if (end != p) {
        if (std::isfinite(h))
            height = std::clamp(h, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
        p = end;
        for (int i = 0; i < 6; ++i) {
            int v = 0;
            if (!iniReader::ScanDecimal(p, &v))
                break;
            rest[i] = v;
        }
    }
    font.lfHeight = static_cast<LONG>(height); // cut towards zero
    font.lfWeight = rest[0];
    font.lfItalic = rest[1] != 0 ? 1 : 0;
    font.lfUnderline = rest[2] != 0 ? 1 : 0;
    font.lfQuality = rest[3] != 0 ? NONANTIALIASED_QUALITY : 0;
    if (rest[5] >= 0)
        font.lfQuality = static_cast<BYTE>(rest[5]);
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfCharSet = rest[4] != 0 ? static_cast<BYTE>(rest[4]) : GetWoxGuiLibraryCharset();
    if (outFont)
        *outFont = font;
    return faceFound && sizeFound;
}

bool CWOXLegacyIniFileSupport::ReadFont(LOGFONT* inOutFont, const char* faceDefault, const char* sizeDefault,
                                        const char* faceKey, const char* sizeKey, const char* section,
                                        const char* file, const char* fallbackSection) {
    LOGFONT first = inOutFont ? *inOutFont : LOGFONT{};
    bool ok =
        ReadFontValues(&first, faceDefault, sizeDefault, faceKey, sizeKey, section, file, fallbackSection);
    if (ok && IsFontFaceUsable(first.lfFaceName)) {
        if (inOutFont)
            *inOutFont = first;
        return true;
    }
    if (ok) {
        std::string altFace = std::string(faceKey ? faceKey : "") + ".alternative";
        std::string altSize = std::string(sizeKey ? sizeKey : "") + ".alternative";
        LOGFONT second = first;
        if (ReadFontValues(&second, faceDefault, sizeDefault, altFace.c_str(), altSize.c_str(), section, file,
                           fallbackSection)) {
            if (inOutFont)
                *inOutFont = second;
            return true;
        }
    }
    if (inOutFont)
        *inOutFont = first;
    return false;
}
