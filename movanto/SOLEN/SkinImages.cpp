#include "SOLEN/SkinImages.h"

#include "WOXDIB.h"
#include "WOXDIBPixels.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "frames/bm_cdib.h"

#include <afxfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set at start-up (SetLegacySkinServices) before any window exists; read on the GUI thread.
LegacySkinServices g_legacySkin{};

constexpr DWORD kSurfaceIni = 0x10009;

// An empty or null folder adds no separator, so the name stays relative instead of turning into a
// path from the root. "Skin" and "Play" give "Skin/Play"; "Skin/" gives the same.
std::string JoinPath(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + (name ? name : "");
}

bool SameNoCase(const char* a, const char* b) {
    return CString(a).CompareNoCase(b) == 0;
}

// Rows of a picture the cuts accept: stored bottom-up, whole bytes per pixel, no colour table.
bool CuttablePicture(const BITMAPINFOHEADER* h) {
    // A negative biHeight marks a top-down picture. The row arithmetic in CopyDIBRect counts from
    // the bottom row, so such a picture is refused here.
    return h && h->biHeight > 0 && h->biWidth > 0 && h->biCompression == BI_RGB && h->biClrUsed == 0 &&
           (h->biBitCount == 16 || h->biBitCount == 24 || h->biBitCount == 32);
}

// DIB rows are padded to a multiple of four bytes. Five pixels at 24 bits take 15 bytes: 15 + 3 =
// 18, and clearing the two low bits leaves 16.
LONG RowBytesOf(LONG width, WORD bits) {
    return ((width * bits / 8) + 3) & ~3L;
}

} // namespace

void SetLegacySkinServices(const LegacySkinServices* services) {
    NoteServiceSeam("SetLegacySkinServices", services != nullptr);
    NoteServiceTable("SetLegacySkinServices", &g_legacySkin);
    g_legacySkin = services ? *services : LegacySkinServices{};
}

int LegacyProgramFolderPath(char* buffer, const char* folderName, const char* fileName, bool create) {
    if (g_legacySkin.getProgramFolderPath)
        return g_legacySkin.getProgramFolderPath(buffer, folderName, fileName, create);
    return GetProgramFolderPath(buffer, folderName, fileName, create);
}

void LegacyApplySkinToFileName(char* path, int size) {
    if (g_legacySkin.applySkinToFileName && path && size > 0)
        g_legacySkin.applySkinToFileName(path, size);
}

int LegacyFontQuality() {
    return g_legacySkin.getFontQuality ? g_legacySkin.getFontQuality() : 5;
}

const char* LegacyProgramFontName() {
    const char* name = g_legacySkin.getProgramFontName ? g_legacySkin.getProgramFontName(0) : nullptr;
    // A null name and an empty one are treated alike, so callers get a usable font name in either
    // case.
    return name && name[0] ? name : "Arial";
}

void LegacyPlayWave(const char* path) {
    if (g_legacySkin.playWave && path && path[0])
        g_legacySkin.playWave(path);
}

void GetLegacySkinFolder(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    // Starts empty so that a resolver which writes nothing yields an empty folder name. The
    // resolver is given no size and has to stay within MAX_PATH.
    char path[MAX_PATH] = {};
    LegacyProgramFolderPath(path, "Bitmaps", "Default", false);
    const CString found = path[0] ? FindPathNoCase(CString(path)) : CString();
    std::snprintf(buffer, size_t(size), "%s", static_cast<const char*>(found));
}

// ---- Images ----------------------------------------------------------------------------------

int LoadSkinBitmap(const char* name, CDIB** out, BYTE report, const char* secondFolder) {
    char folder[MAX_PATH] = {};
    GetLegacySkinFolder(folder, sizeof folder);
    return FindSkinImage(name, folder, out, report, secondFolder);
}

int FindSkinImage(const char* name, const char* firstFolder, CDIB** out, BYTE report,
                  const char* secondFolder) {
    // Cleared before the name is checked, so the caller can test the pointer after a bad name too.
    if (out)
        *out = nullptr;
    if (!out || !name || !name[0])
        return 0;
    std::string jpegName, bmpName, chosen;
    const char* folders[2] = {firstFolder, secondFolder};
    for (const char* folder : folders) {
        // The second folder is searched only if the first gave neither kind of file. Both names
        // therefore come from one folder, and a single variable is enough to remember it.
        if (!folder || !jpegName.empty() || !bmpName.empty())
            continue;
        const std::string pattern = JoinPath(folder, name) + ".*";
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            // The last dot decides the extension, and files of other types that match the pattern
            // are passed over.
            const char* dot = std::strrchr(found.cFileName, '.');
            if (!dot)
                continue;
            if (SameNoCase(dot + 1, "JPG")) {
                jpegName = found.cFileName;
                chosen = folder;
            } else if (SameNoCase(dot + 1, "BMP")) {
                bmpName = found.cFileName;
                chosen = folder;
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // The loader's answer is returned as it is: a file that was found but cannot be loaded gives 0
    // without the message below.
    if (!jpegName.empty())
        return LoadSkinJpgFile(jpegName.c_str(), chosen.c_str(), out);
    if (!bmpName.empty())
        return LoadSkinBmpFile(bmpName.c_str(), chosen.c_str(), out);
    if (report) {
        const std::string path = JoinPath(firstFolder, name) + ".bmp";
        char text[1024];
        CString format(LoadResString(1753));
        // The path is put in by replacement, so the resource text is never run as a printf format.
        format.Replace("%s", path.c_str());
        std::snprintf(text, sizeof text, "%s", static_cast<const char*>(format));
        RequesterMessage(text);
    }
    return 0;
}

int LoadSkinBmpFile(const char* fileName, const char* folder, CDIB** out) {
    if (!out)
        return 0;
    *out = nullptr;
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof path, "%s", JoinPath(folder, fileName).c_str());
    // The path sits in a fixed buffer because the skin service rewrites it in place and needs room
    // for a longer name.
    LegacyApplySkinToFileName(path, sizeof path);
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    CDIB* dib = new CDIB;
    if (!dib->LoadBMP(file)) {
        // The output is set only after a successful load, so on this way out nobody else holds the
        // bitmap and it must be freed here.
        delete dib;
        return 0;
    }
    file.Close();
    *out = dib;
    return 1;
}

int LoadSkinJpgFile(const char* fileName, const char* folder, CDIB** out) {
    if (!out)
        return 0;
    *out = nullptr;
    const std::string path = JoinPath(folder, fileName);
    CDIB* dib = new CDIB;
    if (!dib->LoadJPEG(path.c_str())) {
        delete dib;
        return 0;
    }
    *out = dib;
    return 1;
}

// ---- Rectangle copies ------------------------------------------------------------------------

int CopyDIBRect(CDIB* destination, const CDIB* source, int left, int top, int right, int bottom) {
    if (!destination || !source || !source->GetHeader())
        return 0;
    const BITMAPINFOHEADER* from = source->GetHeader();
    // Equal edges pass and mean an empty cut. Right and bottom may equal the width and height,
    // since they are exclusive.
    if (!CuttablePicture(from) || left < 0 || left > right || right > from->biWidth || top < 0 ||
        top > bottom || bottom > from->biHeight)
        return 0;
    const LONG width = right - left, height = bottom - top;
    const WORD bits = from->biBitCount;
    const LONG fromRowBytes = RowBytesOf(from->biWidth, bits);
    // An element cut again at the same size keeps its block.
    if (BITMAPINFOHEADER* held = destination->GetHeader();
        held && height > 0 && width > 0 && held->biWidth == width && held->biHeight == height &&
        held->biBitCount == bits && held->biClrUsed == 0 && held->biCompression == BI_RGB) {
        // Rows are stored bottom-up, so the copy starts at the lowest row of the cut. With a
        // height of 100 and bottom 30 that is stored row 70; left 10 at 24 bits adds 30 bytes.
        // Writing into the held block avoids a new allocation.
        CopyDIBRows(destination->GetBits(), RowBytesOf(width, bits),
                    source->GetBits() + int64_t(from->biHeight - bottom) * fromRowBytes + int64_t(left) * bits / 8,
                    fromRowBytes, int(height), size_t(width) * bits / 8);
        destination->PixelsChanged();
        return 1;
    }
    // Built in a local bitmap, so a failed Create leaves the destination untouched.
    CDIB made;
    // An empty rectangle gives an empty element (a block of one row keeps the header valid).
    if (!made.Create(std::max<LONG>(width, 1), std::max<LONG>(height, 1), bits, 0))
        return 0;
    BITMAPINFOHEADER* to = made.GetHeader();
    const LONG fromRow = RowBytesOf(from->biWidth, bits), toRow = RowBytesOf(width, bits);
    *to = *from;
    // The copied header still describes the whole source, so the size fields are replaced. Five by
    // ten pixels at 24 bits give 16 * 10 = 160 image bytes. An empty cut records its true 0 here
    // although the block has one row.
    to->biWidth = width;
    to->biHeight = height;
    to->biSizeImage = DWORD(toRow * height);
    CopyDIBRows(made.GetBits(), toRow,
                source->GetBits() + int64_t(from->biHeight - bottom) * fromRow + int64_t(left) * bits / 8,
                fromRow, int(height), size_t(width) * bits / 8);
    made.PixelsChanged();
    destination->Attach(made.Detach());
    return 1;
}

int CopyDIBRectToGuiDIB(CWOX_DIB* destination, const CDIB* source, int left, int top, int right, int bottom) {
    if (!destination)
        return 0;
    CDIB part;
    if (!CopyDIBRect(&part, source, left, top, right, bottom))
        return 0;
    return destination->LoadFromBitmap(reinterpret_cast<const BITMAPINFO*>(part.GetHeader()), part.GetBits())
               ? 1
               : 0;
}

int CopyGuiDIBRectToDIB(CDIB* destination, const CWOX_DIB* source, int left, int top, int right, int bottom) {
    CDIB whole;
    // The whole bitmap is converted before the cut, so the cost depends on the size of the source
    // and not on the rectangle.
    if (!destination || !MakeSheetFromGuiDIB(&whole, source))
        return 0;
    return CopyDIBRect(destination, &whole, left, top, right, bottom);
}

bool MakeSheetFromGuiDIB(CDIB* destination, const CWOX_DIB* source) {
    if (!destination || !source || source->IsEmpty())
        return false;
    const int width = source->GetWidth(), height = source->GetAbsHeight();
    const WORD bits = WORD(source->GetBitCount());
    if (width <= 0 || height <= 0 || (bits != 16 && bits != 24 && bits != 32))
        return false;
    CDIB made;
    if (!made.Create(width, height, bits, 0))
        return false;
    const LONG stride = made.GetStride();
    // Rows top-down from the GUI bitmap (either storage order) into the bottom-up sheet.
    const uint8_t* from = source->GetRowPointer(0);
    // The distance between two row pointers carries both the row length and the storage direction.
    // A single row has no neighbour to measure against, and its step is not needed.
    const int64_t fromStep = height > 1 ? source->GetRowPointer(1) - from : 0;
    // The top row goes to the last stored row and the negative step walks back from there: with
    // three rows the order is 2, 1, 0.
    CopyDIBRows(made.GetBits() + int64_t(height - 1) * stride, -int64_t(stride), from, fromStep, height,
                size_t(width) * bits / 8);
    made.PixelsChanged();
    destination->Attach(made.Detach());
    return true;
}

// ---- The ini -----------------------------------------------------------------------------------

int ParseIniRect(const char* value, int* a, int* b, int* c, int* d) {
    // strtok_r writes into its input, so it works on a copy. Text beyond 127 characters is
    // dropped.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", value ? value : "");
    int numbers[4] = {0, 0, 0, 0};
    int n = 0;
    char* rest = nullptr;
    // strtok_r skips empty fields, so "5,,7" is read as 5, 7, 0, 0. A field that does not start
    // with a number counts as 0.
    for (char* token = strtok_r(buffer, ",", &rest); token && n < 4; token = strtok_r(nullptr, ",", &rest))
        numbers[n++] = int(std::strtol(token, nullptr, 10));
    int* out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = numbers[i];
    return 1;
}

int ReadIniRect(const char* iniPath, const char* section, const char* key, int* a, int* b, int* c, int* d) {
    char value[128] = {};
    if (!iniPath || !section || !key)
        return 0;
    // With an empty default, a missing key and a key without a value look the same and both answer
    // 0.
    GetPrivateProfileStringA(section, key, "", value, sizeof value, iniPath);
    if (!value[0])
        return 0;
    return ParseIniRect(value, a, b, c, d);
}

int ReadSurfaceIniRect(const char* section, const char* key, int* a, int* b, int* c, int* d, int) {
    const CString ini = ProfilePrimaryFile(kSurfaceIni);
    if (ReadIniRect(ini, section, key, a, b, c, d))
        return 1;
    // The outputs are filled on failure too, so a caller that ignores the result gets a rectangle
    // of one pixel at the origin.
    int* out[4] = {a, b, c, d};
    const int missing[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = missing[i];
    return 0;
}

int GetSkinRect(const char* section, const char* key, RECT* rect, int, int applyOffset) {
    if (!rect)
        return 0;
    int dx = 0, dy = 0, unusedC = 0, unusedD = 0;
    if (applyOffset && !ReadSurfaceIniRect(section, "SectionOffset", &dx, &dy, &unusedC, &unusedD)) {
        dx = 0;
        dy = 0;
    }
    int l = 0, t = 0, r = 0, b = 0;
    const int found = ReadSurfaceIniRect(section, key, &l, &t, &r, &b);
    *rect = RECT{l, t, r, b};
    if (found && (dx || dy) && rect->bottom > 0)
        OffsetRect(rect, dx, dy);
    return found;
}

int GetSkinColor(const char* section, const char* key, COLORREF* colour, int) {
    if (!colour)
        return 0;
    int r = 0, g = 0, b = 0, extra = 0;
    if (!ReadSurfaceIniRect(section, key, &r, &g, &b, &extra))
        return 0;
    // "255,128,0" stores the colour. "300,0,0" leaves the caller's value in place and still
    // answers 1, so the result alone does not tell whether the colour was set.
    if (r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255 && extra == 0)
        *colour = RGB(r, g, b);
    return 1;
}
