// The legacy skin: named BMP or JPEG images in "Bitmaps/Default" of the program folder, and the
// rectangles and colours of "surface.ini" in "bitmaps/default". Free functions without state:
// every call reads the folder or the ini anew. The main frame, the views, the video monitor, the
// tempo tools and the legacy controls cut their elements out of these images.
#pragma once

#include <windows.h>

class CDIB;
class CWOX_DIB;

// What the legacy skin asks of the program shell, filled at start-up. Any entry may be null:
// the program folder, file names unchanged, font quality 5, "Arial" and no sound stand in.
struct LegacySkinServices {
    int (*getProgramFolderPath)(char* buffer, const char* folderName, const char* fileName, bool create);
    // Replaces the path (a buffer of `size` bytes) by the active skin's variant when that exists.
    void (*applySkinToFileName)(char* path, int size);
    int (*getFontQuality)();
    const char* (*getProgramFontName)(int flags);
    void (*playWave)(const char* path);
};
// Set at start-up (null: the stand-ins above).
void SetLegacySkinServices(const LegacySkinServices* services);

int LegacyProgramFolderPath(char* buffer, const char* folderName, const char* fileName, bool create);
void LegacyApplySkinToFileName(char* path, int size);
int LegacyFontQuality();
const char* LegacyProgramFontName();
void LegacyPlayWave(const char* path);

// The skin folder "Bitmaps/Default" below the program folder, found without regard to case.
void GetLegacySkinFolder(char* buffer, int size);

// The image of that name (no extension) from the skin folder; 1 when loaded into a new bitmap
// that the caller frees, else 0 with a null bitmap.
int LoadSkinBitmap(const char* name, CDIB** out, BYTE report, const char* secondFolder = nullptr);
// The image from the first folder, else the second: a JPG beats a BMP of the same name in the
// folder where one is found; the extension is compared without regard to case. With `report`
// a missing image is shown to the user (naming the BMP path of the first folder).
int FindSkinImage(const char* name, const char* firstFolder, CDIB** out, BYTE report,
                  const char* secondFolder = nullptr);
int LoadSkinBmpFile(const char* fileName, const char* folder, CDIB** out);
int LoadSkinJpgFile(const char* fileName, const char* folder, CDIB** out);

// Cuts left, top (inclusive) to right, bottom (exclusive), top-down coordinates of the source,
// into the destination. 16-, 24- and 32-bit pictures without colour table; 0 for a rectangle
// outside the source (the destination is then left as it was).
int CopyDIBRect(CDIB* destination, const CDIB* source, int left, int top, int right, int bottom);
int CopyDIBRectToGuiDIB(CWOX_DIB* destination, const CDIB* source, int left, int top, int right, int bottom);
int CopyGuiDIBRectToDIB(CDIB* destination, const CWOX_DIB* source, int left, int top, int right, int bottom);
// The whole GUI bitmap (16, 24 or 32 bits, stored either way up) as a bottom-up sheet.
bool MakeSheetFromGuiDIB(CDIB* destination, const CWOX_DIB* source);

// Up to four comma-separated integers of the key (missing ones 0); 1 when the key has a value,
// else 0 with the output untouched.
int ReadIniRect(const char* iniPath, const char* section, const char* key, int* a, int* b, int* c, int* d);
// The same value parsed from the text (the ini's value), for readers that hold it already.
int ParseIniRect(const char* value, int* a, int* b, int* c, int* d);
// From "surface.ini"; a missing key gives 0, 0, 1, 1 and 0.
int ReadSurfaceIniRect(const char* section, const char* key, int* a, int* b, int* c, int* d, int unused = 0);
// With applyOffset the section's "SectionOffset" (dx, dy) moves a found rectangle whose bottom
// is above 0.
int GetSkinRect(const char* section, const char* key, RECT* rect, int unused = 0, int applyOffset = 0);
// 1 when the key exists; the colour is stored only when red, green and blue lie in 0..255 and a
// fourth number is absent or 0.
int GetSkinColor(const char* section, const char* key, COLORREF* colour, int unused = 0);
