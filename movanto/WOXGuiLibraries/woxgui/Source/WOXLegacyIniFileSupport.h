// Reads of the older skin value formats (rectangles, colours, numbers, prefixed file names and
// fonts) from a plain ini file or from an attached description-file reader. A mixin of controls,
// dialogs and the control factory.
#pragma once

#include "Forward.h"

#include <windows.h>

class CWOXLegacyIniFileSupport {
public:
    static constexpr int kTextSize = 260; // 259 characters and the NUL

    CWOXLegacyIniFileSupport();
    virtual ~CWOXLegacyIniFileSupport();

    // Each returns the length of the text kept + 1 (texts are cut to 259 characters).
    virtual int SetStoredText(const char* text);
    virtual int GetStoredText(char* out);
    virtual int SetDefaults(const char* file, const char* section);
    // out (outSize bytes) receives prefix followed by the value, or by default when the value is
    // missing. False when the value is missing or the joined text had to be cut to fit.
    virtual bool ReadPrefixedString(char* out, int outSize, const char* prefix, const char* defaultValue,
                                    const char* key, const char* section, const char* file,
                                    const char* fallbackSection);
    virtual bool ReadRect(RECT* outRect, const char* defaultValue, const char* key, const char* section,
                          const char* file, const char* fallbackSection);
    virtual bool ReadFont(LOGFONT* inOutFont, const char* faceDefault, const char* sizeDefault,
                          const char* faceKey, const char* sizeKey, const char* section, const char* file,
                          const char* fallbackSection);
    virtual bool ReadColor(COLORREF* outColor, const char* defaultValue, const char* key, const char* section,
                           const char* file, const char* fallbackSection);
    virtual bool ReadInt(int* outValue, int defaultValue, const char* key, const char* section,
                         const char* file, const char* fallbackSection);

    // Borrows a reader (never freed here); returns the one attached before.
    CWOXIniFileReader* SetReader(CWOXIniFileReader* reader);
    // The lookup behind every read; out holds kTextSize bytes.
    bool ReadValue(char* out, const char* defaultValue, const char* key, const char* section,
                   const char* file, const char* fallbackSection);
    bool ReadFontValues(LOGFONT* outFont, const char* faceDefault, const char* sizeDefault,
                        const char* faceKey, const char* sizeKey, const char* section, const char* file,
                        const char* fallbackSection);

private:
    bool ReadFrom(char* out, const char* key, const char* section, const char* file);

    char m_szDefaultFile[kTextSize] = {};
    char m_szDefaultSection[kTextSize] = {};
    char m_szStoredText[kTextSize] = {};
    CWOXIniFileReader* m_pReader = nullptr;
};
