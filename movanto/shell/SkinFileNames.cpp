#include "shell/SkinFileNames.h"

#include "SOLEN/SkinImages.h"
#include "core/ProgramPaths.h"
#include "model/ArrangementServices.h"
#include "model/TimelineColors.h"
#include "shell/ProgramFonts.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kMaxSkin = 20;
constexpr int kCountedSkins = 20; // skins 0..19 are counted
std::atomic<int> g_skin{0};
std::atomic<int> g_skinCount{-1};

bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramRelative(const char* name) {
    char buffer[MAX_PATH];
    if (GetProgramFilePath(buffer, name, MAX_PATH) >= MAX_PATH)
        return std::string();
    return buffer;
}

} // namespace

int GetActiveSkinNumber() {
    return g_skin.load();
}

bool SetActiveSkinNumber(int n) {
    if (n < 0 || n > kMaxSkin)
        return false;
    g_skin.store(n);
    return true;
}

CString MakeSkinVariantName(const char* path, int n) {
    std::string p = path ? path : "";
    if (n <= 0 || p.empty())
        return CString(p.c_str());
    const size_t slash = p.find_last_of("/\\");
    size_t dot = p.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = p.size();
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_skin%02d", n);
    p.insert(dot, suffix);
    return CString(p.c_str());
}

int GetSkinnedFileName(CString& out, const char* path, bool relativeToProgram, bool mustExist) {
    std::string base = path ? path : "";
    if (relativeToProgram)
        base = ProgramRelative(base.c_str());
    out = MakeSkinVariantName(base.c_str(), GetActiveSkinNumber());
    return !mustExist || IsFile(static_cast<const char*>(out)) ? 1 : 0;
}

CString GetSkinnedFileName(const char* path) {
    CString variant = MakeSkinVariantName(path, GetActiveSkinNumber());
    return IsFile(static_cast<const char*>(variant)) ? variant : CString(path ? path : "");
}

void ApplySkinToFileName(CString& path) {
    if (GetActiveSkinNumber() <= 0)
        return;
    CString variant = MakeSkinVariantName(path, GetActiveSkinNumber());
    if (IsFile(static_cast<const char*>(variant)))
        path = variant;
}

const char* GetExplorerImagesFile(bool large, CString* out) {
    if (!out)
        return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "Bitmaps/woxgui.4.0/explorer/ImagesExplorer%s.bmp", large ? "Large" : "");
    CString path = ProgramRelative(name).c_str();
    ApplySkinToFileName(path);
    if (path.IsEmpty() || !IsFile(static_cast<const char*>(path))) {
        out->Empty();
        return nullptr;
    }
    *out = path;
    return static_cast<const char*>(*out);
}

const char* ApplySkinToFileName(const char* path, char* out, int size) {
    if (!out || size <= 0)
        return path;
    CString result(path ? path : "");
    ApplySkinToFileName(result);
    if (result.GetLength() + 1 > size) {
        out[0] = '\0'; // never a cut path
        return out;
    }
    std::memcpy(out, static_cast<const char*>(result), result.GetLength() + 1);
    return out;
}

bool MainFrameSkinExists(int n) {
    if (n < 0 || n > kMaxSkin)
        return false;
    CString name = MakeSkinVariantName("Bitmaps/MainFrameBkg.bmp", n);
    return IsFile(ProgramRelative(name));
}

int CountMainFrameSkins() {
    int count = g_skinCount.load();
    if (count >= 0)
        return count;
    count = 0;
    for (int n = 0; n < kCountedSkins; ++n)
        if (MainFrameSkinExists(n))
            ++count;
    g_skinCount.store(count);
    return count;
}

void ForgetMainFrameSkinCount() {
    g_skinCount.store(-1);
}

// ---- The legacy skin's readers and what the legacy controls ask of the shell ----------------

namespace {

void ApplySkinInPlace(char* path, int size) {
    ApplySkinToFileName(path, path, size);
}

bool ReadSkinColourThroughSurface(const char* section, const char* key, uint32_t* colour) {
    COLORREF value = colour ? COLORREF(*colour) : 0;
    if (!colour || !GetSkinColor(section, key, &value))
        return false;
    *colour = value;
    return true;
}

bool ReadSkinRectThroughSurface(const char* section, const char* key, RECT* rect) {
    return GetSkinRect(section, key, rect, 0, 0) != 0;
}

int32_t ActiveSkinIndex() {
    return GetActiveSkinNumber();
}

} // namespace

void ConnectLegacySkin(void (*playWave)(const char* path)) {
    LegacySkinServices services{};
    services.getProgramFolderPath = &GetProgramFolderPath;
    services.applySkinToFileName = &ApplySkinInPlace;
    services.getFontQuality = &GetFontQuality;
    services.getProgramFontName = &GetProgramFontName;
    services.playWave = playWave;
    SetLegacySkinServices(&services);
    SetSkinRectReader(&GetSkinRect);
    static const SkinValueReader kSurfaceReader{&ReadSkinColourThroughSurface, &ReadSkinRectThroughSurface,
                                                &ActiveSkinIndex};
    SetSkinValueReader(&kSurfaceReader);
}

void DisconnectLegacySkin() {
    SetSkinValueReader(nullptr);
    SetSkinRectReader(nullptr);
    SetLegacySkinServices(nullptr);
}
