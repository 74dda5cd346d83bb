// The window-free rules of the audio cleaning dialog.
#include "DspNew/dialogs/AudioCleaningRules.h"

#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace audiocleaning {

void DragLinkedBand(LinkedDrag& drag, int band, int a, int positions[kBands]) {
    if (band < 0 || band >= kBands)
        return;
    if (band != drag.band) {
        drag.band = band;
        for (int k = -1; k <= 1; ++k) {
            const int j = band + k;
            drag.start[k + 1] = j >= 0 && j < kBands ? positions[j] : 0;
        }
    }
    for (int k = -1; k <= 1; ++k) {
        const int j = band + k;
        if (j < 0 || j >= kBands)
            continue;
        const double moved = (a - drag.start[1]) / std::pow(2.0, std::abs(k)) + drag.start[k + 1];
        positions[j] = std::clamp(static_cast<int>(moved), 0, kSliderSteps);
    }
}

int BalanceFromLevels(float* left, float* right, float leftMaximum, float rightMaximum) {
    float& l = *left;
    float& r = *right;
    if (l > leftMaximum)
        l = leftMaximum;
    if (r > rightMaximum)
        r = rightMaximum;
    double position = 50;
    if (l > r) {
        if (l > 0) {
            position = 50 - (l - r);
        } else {
            l = 0;
            position = r + 50;
        }
    } else if (l < r) {
        if (r > 0) {
            position = r - l + 50;
        } else {
            r = 0;
            position = 50 - l;
        }
    }
    return static_cast<int>(position);
}

void LevelsFromBalance(int a, float* left, float* right) {
    *left = a >= 51 ? static_cast<float>(50 - a) : 0.0f;
    *right = a < 50 ? static_cast<float>(a - 50) : 0.0f;
}

int64_t SliderToPosition(long v, long minimum, long maximum, int64_t s, int64_t e, bool hasObject) {
    if (!hasObject)
        return -1;
    if (maximum <= minimum)
        return s;
    const double p = s + static_cast<double>(e - s) * (v - minimum) / (maximum - minimum);
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(p + 0.5)), s, e);
}

std::string BandLabel(float hertz) {
    char text[32];
    if (hertz >= 1000)
        std::snprintf(text, sizeof text, "%dK", static_cast<int>(hertz * 0.001));
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(hertz));
    return text;
}

int TypedBandPosition(double value, double minimum, double maximum) {
    if (maximum <= minimum)
        return 0;
    const int p = static_cast<int>((value - minimum) / (maximum - minimum) * kSliderSteps);
    return std::clamp(p, 0, kSliderSteps);
}

double ParseNumber(const char* text) {
    if (!text)
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text || !std::isfinite(v) ? 0 : v;
}

std::string ObjectNameTip(const char* name) {
    std::string tip = name ? name : "";
    if (tip.size() >= 29)
        tip += "...";
    return tip;
}

std::string NoiseSettingsPath(const std::string& folder, const char* printName) {
    std::string name = printName ? printName : "";
    // Only the last part of the name counts: "..\x" stays in the folder.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    RemoveInvalidFileNameChars(buffer.data());
    name = buffer.data();
    // Leading dots would name the folder or its parent.
    name.erase(0, name.find_first_not_of(". "));
    if (name.empty())
        return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '/';
    return path + name + ".nsa";
}

std::string NoisePrintFolder() {
    CString out;
    ResolveUserDataPath(out, "NoiseSamples", RESOLVE_FOLDER);
    return static_cast<const char*>(out);
}

bool IsDenoiserType(int32_t type) {
    return type == 200 || type == 350 || type == 360;
}

NoiseSettingsResult StoreNoiseSettings(IAudioEffect* denoiser, const std::string& folder,
                                       std::string* pathOut) {
    if (pathOut)
        pathOut->clear();
    if (!denoiser)
        return NoiseSettingsResult::NoEffect;
    if (!IsDenoiserType(denoiser->GetTypeId()))
        return NoiseSettingsResult::NotDenoiser;
    char name[264] = "";
    if (denoiser->Command(20, name) != 0)
        name[0] = '\0';
    name[sizeof name - 1] = '\0';
    const std::string path = NoiseSettingsPath(folder, name);
    if (path.empty())
        return NoiseSettingsResult::NoName;
    const auto value = [&](int32_t index, const char* format, bool integer) {
        char text[32];
        const float v = denoiser->GetParameterValueById(index);
        if (integer)
            std::snprintf(text, sizeof text, format, static_cast<int>(v));
        else
            std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    const struct {
        const char* key;
        int32_t index;
        const char* format;
        bool integer;
    } keys[] = {{"NoiseLevel", 0, "%3.1f", false},
                {"NoiseReduction", 1, "%3.1f", false},
                {"HumNoiseRatio", 28, "%3.1f", false},
                {"CamcorderNoiseFlag", 26, "%d", true},
                {"LanguageOptimizedFlag", 27, "%d", true}};
    for (const auto& k : keys)
        if (!::WritePrivateProfileStringA("NoiseSampleAdditions", k.key,
                                          value(k.index, k.format, k.integer).c_str(), path.c_str()))
            return NoiseSettingsResult::WriteFailed;
    if (pathOut)
        *pathOut = path;
    return NoiseSettingsResult::Written;
}

} // namespace audiocleaning
