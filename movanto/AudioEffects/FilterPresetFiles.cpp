/*
 * Saves and loads a filter preset as a pair of files: named keys in an ini section, through the
 * Windows profile functions, and a binary curve beside it. Small helpers turn numbers into key
 * text and back, and the public functions go through the keys with them. The writer finishes the
 * curve file before it touches the keys. The two readers are independent, so the values can load
 * without a curve.
 */
#include "AudioEffects/FilterPresetFiles.h"

#include "core/ProgramPaths.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* kSection = "FFT-Filter-Parameter";

bool WriteKey(const char* path, const char* key, const char* value) {
    return WritePrivateProfileStringA(kSection, key, value, path) != FALSE;
}

// Cuts the fraction toward zero, so -2.7 is stored as "-2"; a NaN or an infinity is stored as "0".
bool WriteInt(const char* path, const char* key, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld",
                  static_cast<long>(std::isfinite(value) ? std::trunc(value) : 0.0));
    return WriteKey(path, key, text);
}

bool WriteReal(const char* path, const char* key, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%lf", std::isfinite(value) ? value : 0.0);
    return WriteKey(path, key, text);
}

// The value on entry is the default that the profile function returns for a missing key, so *value
// must be set before the call.
void ReadInt(const char* path, const char* key, int32_t* value) {
    *value = static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, *value, path));
}

void ReadReal(const char* path, const char* key, double* value) {
    char text[101] = "";
    if (!GetPrivateProfileStringA(kSection, key, "", text, sizeof text, path) || !*text)
        return;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text that does not start with a number leaves end at text, and "inf" or "nan" parse but are
    // refused; in both cases *value stays. "12.5x" still gives 12.5.
    if (end != text && std::isfinite(v))
        *value = v;
}

} // namespace

std::string FilterPresetCurvePath(const char* presetPath) {
    return std::string(presetPath ? presetPath : "") + "x";
}

bool WriteFilterPreset(const char* path, const FilterPresetValues& v, const float* curve, int32_t count) {
    if (!path || !*path)
        return false;
    // The companion first: little-endian floats, zeros past the curve.
    uint8_t bytes[4 * FILTER_PRESET_CURVE_VALUES] = {};
    // A null curve or a count of 0 or less skips the loop, and the file is then 4096 zero bytes.
    // Shifting out the low byte first fixes the order in the file on any machine: 1.0f, which is
    // 0x3F800000, becomes 00 00 80 3F.
    for (int32_t i = 0; curve && i < std::min<int32_t>(count, FILTER_PRESET_CURVE_VALUES); ++i) {
        uint32_t u;
        std::memcpy(&u, &curve[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(u >> (8 * b));
    }
    const std::string curvePath = FilterPresetCurvePath(path);
    FILE* f = std::fopen(curvePath.c_str(), "wb");
    if (!f)
        return false;
    const bool curveWritten = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    // Buffered bytes may reach the disk only in fclose, so its result matters as much as that of
    // fwrite.
    const bool closed = std::fclose(f) == 0;
    if (!curveWritten || !closed)
        return false;
    bool ok = WriteKey(path, "UserSaved", "1");
    // The write stands left of && so that a failed key does not stop the later ones; ok only
    // remembers the failure.
    ok = WriteInt(path, "SpectralSim", v.spectralSim) && ok;
    ok = WriteReal(path, "Mix", v.mix) && ok;
    ok = WriteReal(path, "Mixold", v.mixOld) && ok;
    ok = WriteReal(path, "LevelFigure", v.levelFigure) && ok;
    ok = WriteReal(path, "Vol2old", v.vol2Old) && ok;
    ok = WriteInt(path, "BypFilter", v.bypassFilter) && ok;
    ok = WriteInt(path, "ScrollY", v.scrollY) && ok;
    ok = WriteInt(path, "ScrollX", v.scrollX) && ok;
    ok = WriteInt(path, "ScrollYFilter", v.scrollYFilter) && ok;
    ok = WriteInt(path, "ZoomX", v.zoomX) && ok;
    ok = WriteInt(path, "Resolution", 2048) && ok;
    ok = WriteInt(path, "Drawmode", v.drawMode) && ok;
    ok = WriteInt(path, "ShowNotes", v.showNotes) && ok;
    ok = WriteInt(path, "Freq_lin_vs_log", v.frequencyAxis) && ok;
    ok = WriteInt(path, "dB_lin_vs_log", v.levelAxis) && ok;
    return ok;
}

bool ReadFilterPresetValues(const char* path, FilterPresetValues* v) {
    struct stat st;
    // The file is looked for first because the profile functions answer with defaults for a
    // missing file, which would hide its absence.
    if (!path || !*path || !v || stat(path, &st) != 0)
        return false;
    *v = FilterPresetValues();
    ReadInt(path, "SpectralSim", &v->spectralSim);
    ReadReal(path, "Mix", &v->mix);
    ReadReal(path, "Mixold", &v->mixOld);
    ReadReal(path, "LevelFigure", &v->levelFigure);
    ReadReal(path, "Vol2old", &v->vol2Old);
    ReadInt(path, "BypFilter", &v->bypassFilter);
    ReadInt(path, "ScrollY", &v->scrollY);
    ReadInt(path, "ScrollX", &v->scrollX);
    ReadInt(path, "ScrollYFilter", &v->scrollYFilter);
    ReadInt(path, "ZoomX", &v->zoomX);
    int32_t range = 0;
    // Range is read after ZoomX and ScrollX because it overrules them: ZoomX 5, ScrollX 40 and
    // Range 2 end as 69 and 1. Numbers other than 1, 2 and 3 leave the two keys standing.
    ReadInt(path, "Range", &range);
    if (range == 1)
        v->zoomX = 1, v->scrollX = 1;
    else if (range == 2)
        v->zoomX = 69, v->scrollX = 1;
    else if (range == 3)
        v->zoomX = 26, v->scrollX = 1000;
    ReadInt(path, "Drawmode", &v->drawMode);
    ReadInt(path, "ShowNotes", &v->showNotes);
    ReadInt(path, "Freq_lin_vs_log", &v->frequencyAxis);
    ReadInt(path, "dB_lin_vs_log", &v->levelAxis);
    return true;
}

int32_t ReadFilterPresetCurve(const char* path, float* curve, int32_t count, float fill) {
    if (!curve || count < 0)
        return -1;
    std::fill(curve, curve + count, fill);
    FILE* f = path ? std::fopen(FilterPresetCurvePath(path).c_str(), "rb") : nullptr;
    if (!f)
        return -1;
    uint8_t bytes[4 * FILTER_PRESET_CURVE_VALUES];
    const size_t wanted = 4 * static_cast<size_t>(std::min<int32_t>(count, FILTER_PRESET_CURVE_VALUES));
    const size_t got = std::fread(bytes, 1, wanted, f);
    std::fclose(f);
    // A partial float at the end is dropped: 10 bytes give 2 values, and the rest of the curve
    // keeps fill.
    const int32_t values = static_cast<int32_t>(got / 4);
    for (int32_t i = 0; i < values; ++i) {
        const uint32_t u = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                           uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
        float x;
        std::memcpy(&x, &u, 4);
        // A value that is not finite is replaced by fill but still counts in the number returned.
        curve[i] = std::isfinite(x) ? x : fill;
    }
    return values;
}

bool FilterPresetIsUserSaved(const char* path) {
    return path && *path && GetPrivateProfileIntA(kSection, "UserSaved", 0, path) != 0;
}

std::string UserFilterPresetFolder() {
    CString out;
    ResolveUserDataPath(out, "fx-preset", RESOLVE_FOLDER);
    std::string folder = static_cast<const char*>(out);
    // Before the settings are known: beside the program.
    if (folder.empty())
        folder = std::string(static_cast<const char*>(GetProgramFolder())) + "fx-preset";
    // Either slash counts as a final separator, so a file name can be appended directly.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}
