// The window-free rules of the audio cleaning dialog.
#include "DspNew/dialogs/AudioCleaningRules.h"

#include "AudioEffects/FxVirtualDenoiser.h"
#include "DspNew/BlockTransfer.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "project/ProjectLoader.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "imaging/WaveWriter.h"
#include "model/records/SampleInfo.h"
#include "core/TextHelpers.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace audiocleaning {

void DragLinkedBand(LinkedDrag& drag, int band, int a, int positions[kBands]) {
    if (band < 0 || band >= kBands)
        return;
    // The start positions are captured once per band, so positions must still hold the values from
    // before the drag on the first call. A second drag of the same band reuses the old starts
    // unless drag.band is changed in between.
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
        // Measuring from the captured start, not the current position, keeps repeated calls from
        // adding up. Neighbours follow by half: with starts 40, 50, 40 and a = 70, the band goes
        // to 70 and both neighbours to 50, as long as kSliderSteps allows it.
        const double moved = (a - drag.start[1]) / std::pow(2.0, std::abs(k)) + drag.start[k + 1];
        positions[j] = std::clamp(static_cast<int>(moved), 0, kSliderSteps);
    }
}

// Both levels are changed in place: first capped to their maximum, then, if the louder one is not
// above zero, it is raised to 0 and the position comes from the quieter one alone. Left -10 and
// right -20 become 0 and -20, position 30. Equal levels give 50.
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

// Balance is made only by lowering one side, so the other stays at 0. Position 30 gives left 0 and
// right -20, which BalanceFromLevels turns back into 30.
void LevelsFromBalance(int a, float* left, float* right) {
    *left = a >= 51 ? static_cast<float>(50 - a) : 0.0f;
    *right = a < 50 ? static_cast<float>(a - 50) : 0.0f;
}

// Returns -1 without an object and s for an empty slider range. Needs s <= e, as std::clamp
// requires ordered bounds.
int64_t SliderToPosition(long v, long minimum, long maximum, int64_t s, int64_t e, bool hasObject) {
    if (!hasObject)
        return -1;
    if (maximum <= minimum)
        return s;
    // The cast comes before the multiplication so that long positions cannot overflow an integer
    // product. With a slider range of 0 to 100, v = 25 between 1000 and 2000 gives 1250.
    const double p = s + static_cast<double>(e - s) * (v - minimum) / (maximum - minimum);
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(p + 0.5)), s, e);
}

// Fractions are cut, not rounded: 1500 becomes "1K" and 62.5 becomes "62".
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

// Trailing text is ignored, so "12 dB" gives 12. Text without a leading number, and infinite or
// NaN results, give 0.
double ParseNumber(const char* text) {
    if (!text)
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text || !std::isfinite(v) ? 0 : v;
}

std::string ObjectNameTip(const char* name) {
    std::string tip = name ? name : "";
    // The name itself is not shortened; 28 characters stay as they are, 29 or more get the dots
    // appended.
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
    // The character filter works in place on a terminated string, so it gets a writable copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    RemoveInvalidFileNameChars(buffer.data());
    name = buffer.data();
    // Leading dots would name the folder or its parent.
    name.erase(0, name.find_first_not_of(". "));
    // A name made up only of dots and spaces ends up empty here, and the empty path tells
    // StoreNoiseSettings that there is no usable name.
    if (name.empty())
        return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '/';
    return path + name + ".nsa";
}

// The result is either empty or ends in a separator, so a file name can be appended directly. A
// failure to create the folder is not reported; the path is returned all the same.
std::string NoisePrintFolder() {
    std::string folder =
        CAppServices::ReadSettingString("Paths", "NoisePrintSamplesDirectory", "").GetString();
    if (folder.empty()) {
        CString out;
        ResolveUserDataPath(out, "NoisePrintSamples", RESOLVE_FOLDER);
        folder = static_cast<const char*>(out);
    }
    if (folder.empty())
        return folder;
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

bool LoadStoredNoisePrint(IAudioEffect* effect, const std::string& folder, const std::string& name) {
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(effect);
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    base += name;
    std::string wave = base + ".WAV";
    // The order matters: the second test assigns wave, so after this condition it holds the
    // spelling that was found.
    if (!denoiser || name.empty() ||
        (!std::filesystem::exists(wave) && !std::filesystem::exists(wave = base + ".wav")))
        return false;
    CProjectLoader loader(wave.c_str(), nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* print = nullptr;
    if (loader.Load(&print, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !print)
        return false;
    SampleInfo* sample = modelwalk::FirstTrack(print);
    // si_Size counts the values of both channels together, so a stereo size of 88200 is 44100
    // frames.
    const int64_t frames = sample ? (sample->si_Channels == 2 ? sample->si_Size / 2 : sample->si_Size) : 0;
    // The sample is reached through the loaded project, so learning has to finish before
    // CloseProjekt.
    const bool learned = sample && denoiser->LearnNoisePrintAt(sample, 0, frames);
    CloseProjekt(print);
    if (!learned)
        return false;
    // The settings kept with the print; a missing file or key leaves the denoiser's.
    const std::string settings = base + ".nsa";
    if (std::filesystem::exists(settings)) {
        // Keys and parameter indices must match the table in StoreNoiseSettingsAt, or saved values
        // land on other parameters.
        const struct {
            const char* key;
            int32_t index;
        } keys[] = {{"NoiseLevel", 0},
                    {"NoiseReduction", 1},
                    {"HumNoiseRatio", 28},
                    {"CamcorderNoiseFlag", 26},
                    {"LanguageOptimizedFlag", 27}};
        for (const auto& k : keys) {
            char text[64] = "";
            if (!::GetPrivateProfileStringA("NoiseSampleAdditions", k.key, "", text, sizeof text,
                                            settings.c_str()) ||
                !*text)
                continue;
            char* end = nullptr;
            const double v = std::strtod(text, &end);
            // Unreadable text is skipped instead of being taken as 0, as ParseNumber would, so the
            // denoiser keeps its value.
            if (end != text && std::isfinite(v))
                effect->SetParameterValueById(k.index, static_cast<float>(v), true, true);
        }
    }
    return true;
}

bool WriteNoisePrintWave(SampleInfo* sample, int64_t start, int64_t frames, const std::string& path) {
    if (!sample || start < 0 || frames <= 0 || path.empty())
        return false;
    spectral::FrameSource source;
    source.first = sample;
    const bool stereo = sample->si_Channels == 2;
    source.length = stereo ? sample->si_Size / 2 : sample->si_Size;
    // A range running past the end is shortened, and a start at or beyond the end leaves nothing.
    // This is settled before the file is opened, so such a call creates no file.
    frames = std::min(frames, source.length - start);
    if (frames <= 0)
        return false;
    TWaveSpec format;
    format.channels = stereo ? 2 : 1;
    format.rate = static_cast<uint32_t>(sample->si_SampleRate > 0 ? sample->si_SampleRate : 44100);
    format.bits = 16;
    CWaveFileWriter writer;
    if (!writer.Open(path, format))
        return false;
    constexpr int32_t kBlock = 8192;
    std::vector<float> values(2 * kBlock);
    std::vector<int16_t> out(2 * kBlock);
    bool ok = true;
    // Works in blocks: 20000 frames are written as 8192, 8192 and 3616.
    for (int64_t done = 0; ok && done < frames;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBlock, frames - done));
        spectral::ReadFrameBlock(values.data(), source, 0, n, start + done, false, true);
        // The block holds two values per frame even for mono, hence the 2 * i; mono takes the
        // first of each pair. Values are already on the 16-bit scale and are clamped before
        // narrowing, so 40000 becomes 32767 and does not wrap.
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < format.channels; ++c)
                out[static_cast<size_t>(i * format.channels + c)] = static_cast<int16_t>(
                    std::clamp(std::lround(values[static_cast<size_t>(2 * i + c)]), -32768L, 32767L));
        ok = writer.Write(out.data(), static_cast<size_t>(n) * format.channels * 2);
        done += n;
    }
    // Close stands first so that it runs even after a failed write. The file must be closed before
    // an incomplete one can be removed.
    ok = writer.Close() && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

bool IsDenoiserType(int32_t type) {
    return type == 200 || type == 350 || type == 360;
}

NoiseSettingsResult StoreNoiseSettings(IAudioEffect* denoiser, const std::string& folder,
                                       std::string* pathOut) {
    // Cleared before any check, so a filled pathOut always means that the settings were written.
    if (pathOut)
        pathOut->clear();
    if (!denoiser)
        return NoiseSettingsResult::NoEffect;
    if (!IsDenoiserType(denoiser->GetTypeId()))
        return NoiseSettingsResult::NotDenoiser;
    char name[264] = "";
    // A nonzero result counts as no name, which ends in NoName below.
    if (denoiser->Command(20, name) != 0)
        name[0] = '\0';
    name[sizeof name - 1] = '\0';
    const std::string path = NoiseSettingsPath(folder, name);
    if (path.empty())
        return NoiseSettingsResult::NoName;
    const NoiseSettingsResult r = StoreNoiseSettingsAt(denoiser, path);
    if (r == NoiseSettingsResult::Written && pathOut)
        *pathOut = path;
    return r;
}

// Repeats the checks of StoreNoiseSettings because it can also be called directly with a path.
// Give a full path: Windows puts a profile file named without one in its own directory.
NoiseSettingsResult StoreNoiseSettingsAt(IAudioEffect* denoiser, const std::string& path) {
    if (!denoiser)
        return NoiseSettingsResult::NoEffect;
    if (!IsDenoiserType(denoiser->GetTypeId()))
        return NoiseSettingsResult::NotDenoiser;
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
    // The format must agree with the integer flag, since "%d" needs the int cast. Levels keep one
    // decimal, so 12.34 is stored and later reloaded as 12.3.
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
    // Stops at the first key that fails; keys written before it stay in the file.
    for (const auto& k : keys)
        if (!::WritePrivateProfileStringA("NoiseSampleAdditions", k.key,
                                          value(k.index, k.format, k.integer).c_str(), path.c_str()))
            return NoiseSettingsResult::WriteFailed;
    return NoiseSettingsResult::Written;
}

} // namespace audiocleaning
