/*
 * Keeps the spectral filter's three curve sets, each with a spectrum A, a gain G and a result R
 * per bin, consistent with one another, and stores the gains and settings as a preset pair on
 * disk. Prepare sizes the curves to half the resolution and must have succeeded before the editing
 * operations do anything; they return at once while the curves are not ready. Edits change G or R
 * and derive the other through R = G * A, and several end in PreventClipping, which scales the
 * result back. Loading follows the same path: settings first, then Prepare, then the gains, then
 * R. A itself is filled by the analysis and is not stored in the preset.
 */
#include "DspNew/SpectralFilterCurves.h"

#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/PresetFolders.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace spectral {

namespace {

constexpr const char* kSection = "Spektral-Filter-Parameter";

// G = R / A, 1.0 where the spectrum is 0.
float GainOf(float r, float a) {
    return a != 0.0f ? r / a : 1.0f;
}

// Decibels to a linear factor: 0 gives 1, 20 gives 10, -20 gives 0.1.
float Gain(double db) {
    return static_cast<float>(std::pow(10.0, db * 0.05));
}

// Fits a curve to another bin count. Growing repeats each old value, so 2 bins {a, b} become {a,
// a, b, b}; shrinking takes the mean of each run, so {1, 3, 5, 7} becomes {2, 6}. The integer
// ratios come out exact because Prepare accepts powers of two only; with other sizes a growing
// curve would keep zeros at its end and a shrinking one would ignore its last values.
std::vector<float> Resampled(const std::vector<float>& old, size_t bins) {
    std::vector<float> out(bins, 0.0f);
    if (old.empty() || bins == 0)
        return out;
    if (bins > old.size()) {
        const size_t repeat = bins / old.size();
        for (size_t i = 0; i < old.size(); ++i)
            for (size_t j = 0; j < repeat && i * repeat + j < bins; ++j)
                out[i * repeat + j] = old[i];
    } else if (bins < old.size()) {
        const size_t run = old.size() / bins;
        for (size_t i = 0; i < bins; ++i) {
            double sum = 0;
            for (size_t j = 0; j < run; ++j)
                sum += old[i * run + j];
            out[i] = static_cast<float>(sum / double(run));
        }
    } else {
        out = old;
    }
    return out;
}

} // namespace

// A power of two has a single bit set, so n & (n - 1) is 0: 2048 & 2047 passes, 3000 & 2999 does
// not. Zero would pass the bit test too, and the lower bound is what excludes it.
bool IsSpectralFilterResolution(int64_t n) {
    return n >= 256 && n <= 131072 && (n & (n - 1)) == 0;
}

SpectralFilterCurves& TheSpectralFilter() {
    // GUI thread only (the dialog, the re-application and the analysis).
    static SpectralFilterCurves curves;
    return curves;
}

void SpectralFilterCurves::ResetSettings() {
    settings = SpectralFilterSettings();
}

// Can be called again at any time: with an unchanged resolution the curves stay as they are. False
// leaves the curves and the ready state untouched.
bool SpectralFilterCurves::Prepare() {
    const int32_t n = settings.Resolution;
    if (!IsSpectralFilterResolution(n))
        return false;
    const size_t bins = static_cast<size_t>(n / 2);
    // First use starts neutral: gain 1 in each bin, with no spectrum and no result.
    if (!ready) {
        for (SpectralCurveSet& s : sets) {
            s.A.assign(bins, 0.0f);
            s.G.assign(bins, 1.0f);
            s.R.assign(bins, 0.0f);
        }
    } else if (n != preparedResolution) {
        // A new resolution carries the drawn curves over, but the spectrum is cleared and has to
        // be analysed again before R = G * A means anything.
        for (SpectralCurveSet& s : sets) {
            s.G = Resampled(s.G, bins);
            s.R = Resampled(s.R, bins);
            s.A.assign(bins, 0.0f);
        }
    }
    ready = true;
    preparedResolution = n;
    return true;
}

void SpectralFilterCurves::Release() {
    for (SpectralCurveSet& s : sets)
        s = SpectralCurveSet();
    ready = false;
    preparedResolution = 0;
}

// Edit mode 2 takes the gains as given and computes the results; mode 3 takes the results as given
// and computes the gains. Other modes change nothing.
void SpectralFilterCurves::ApplyEditMode() {
    if (!ready)
        return;
    const size_t bins = static_cast<size_t>(Bins());
    if (settings.Edit_Mode == 2) {
        for (SpectralCurveSet& s : sets)
            for (size_t i = 0; i < bins; ++i)
                s.R[i] = s.G[i] * s.A[i];
    } else if (settings.Edit_Mode == 3) {
        for (size_t i = 0; i < bins; ++i) {
            // Read once per bin, before the sets are changed: a gain of exactly 1 in the first set
            // marks the bin as unedited for all sets. Tested inside the loop, it could flip
            // midway, since a first set with R equal to A gets G = 1 there.
            const bool unchanged = sets[0].G[i] == 1.0f;
            for (SpectralCurveSet& s : sets) {
                if (unchanged)
                    s.R[i] = s.A[i];
                else
                    s.G[i] = GainOf(s.R[i], s.A[i]);
            }
        }
    }
}

// The rule of ApplyEditMode for the first set alone, bin by bin.
void SpectralFilterCurves::UpdateCurrentResult() {
    if (!ready)
        return;
    SpectralCurveSet& s = sets[0];
    for (size_t i = 0; i < static_cast<size_t>(Bins()); ++i) {
        if (settings.Edit_Mode == 2)
            s.R[i] = s.G[i] * s.A[i];
        else if (settings.Edit_Mode == 3)
            s.G[i] == 1.0f ? void(s.R[i] = s.A[i]) : void(s.G[i] = GainOf(s.R[i], s.A[i]));
    }
}

void SpectralFilterCurves::ResetCurrent() {
    if (!ready)
        return;
    SpectralCurveSet& s = Current();
    // The display resolution limits the edit, and the curve's size limits that in turn. Bins above
    // it keep their gains; a negative value gives no bins.
    const size_t bins =
        std::min<size_t>(static_cast<size_t>(std::max(0, settings.displayResolution / 2)), s.G.size());
    for (size_t i = 0; i < bins; ++i) {
        s.G[i] = 1.0f;
        s.R[i] = s.A[i];
    }
}

// Volold is the volume factor already contained in the gains, so only the ratio of new to old is
// applied. From 0 dB to 20 dB multiplies G by 10; a second call finds g equal to Volold and leaves
// G alone.
void SpectralFilterCurves::ApplyVolumeCorrection() {
    if (!ready)
        return;
    const float g = Gain(settings.Vol);
    // A Volold of 0 would be divided by below.
    if (g != settings.Volold && settings.Volold != 0.0f) {
        for (SpectralCurveSet& s : sets)
            for (float& v : s.G)
                v = v * (1.0f / settings.Volold) * g;
        // Set only after the loop, which still divides by the old factor.
        settings.Volold = g;
    }
    for (SpectralCurveSet& s : sets)
        for (size_t i = 0; i < s.G.size(); ++i)
            s.R[i] = s.A[i] * s.G[i];
}

// Compares the current set's summed result, with the volume taken out, to the larger of the summed
// spectra of the first and third sets, and scales down when it is greater. With sums of 200
// against 100 and 80, r is 0.5 and R is halved. Taking the volume out first means that a raised
// volume alone does not trigger the reduction.
void SpectralFilterCurves::PreventClipping() {
    if (!ready)
        return;
    const double g = Gain(settings.Vol);
    SpectralCurveSet& s = Current();
    const size_t bins =
        std::min<size_t>(static_cast<size_t>(std::max(0, settings.displayResolution / 2)), s.R.size());
    double result = 0, a1 = 0, a3 = 0;
    for (size_t i = 0; i < bins; ++i) {
        result += s.R[i] / g;
        a1 += sets[0].A[i];
        a3 += sets[2].A[i];
    }
    // Written as a negation so that a NaN sum also ends here, as does an empty or silent result;
    // the same holds for r below.
    if (!(result > 0))
        return;
    const double r = std::max(a1, a3) / result;
    if (!(r < 1.0))
        return;
    for (size_t i = 0; i < bins; ++i) {
        s.R[i] = static_cast<float>(s.R[i] * r);
        // The gain follows from the reduced result; where A is 0 GainOf gives 1.
        s.G[i] = GainOf(s.R[i], s.A[i]);
    }
}

void SpectralFilterCurves::InvertCurrent() {
    if (!ready)
        return;
    SpectralCurveSet& s = Current();
    const size_t bins =
        std::min<size_t>(static_cast<size_t>(std::max(0, settings.displayResolution / 2)), s.G.size());
    for (size_t i = 0; i < bins; ++i) {
        // A gain of 0 has no reciprocal and stays 0; 0.5 becomes 2.
        if (s.G[i] != 0.0f)
            s.G[i] = 1.0f / s.G[i];
        s.R[i] = s.A[i] * s.G[i];
    }
    // Inverting turns cuts into boosts, so the result may now exceed the spectra.
    PreventClipping();
}

void SpectralFilterCurves::UseSpectrumAsFilter() {
    if (!ready)
        return;
    // With G equal to A, this set's result becomes A squared, which is why the reduction follows.
    Current().G = Current().A;
    for (SpectralCurveSet& s : sets)
        for (size_t i = 0; i < s.G.size(); ++i)
            s.R[i] = s.A[i] * s.G[i];
    PreventClipping();
}

// ---- the preset pair ----------------------------------------------------------------------------

bool SaveSpectralFilterPreset(const SpectralFilterCurves& curves, const std::string& base) {
    const SpectralFilterSettings& s = curves.settings;
    const size_t bins = static_cast<size_t>(std::max(0, s.Resolution / 2));
    bool ok = true;
    if (FILE* f = std::fopen((base + ".tfix").c_str(), "wb")) {
        std::vector<uint8_t> bytes(bins * 4);
        for (const SpectralCurveSet& set : curves.sets) {
            for (size_t i = 0; i < bins; ++i) {
                // Gains that do not exist are written as 1, so the file has its full length even
                // before Prepare.
                const float v = curves.Ready() && i < set.G.size() ? set.G[i] : 1.0f;
                uint32_t u;
                std::memcpy(&u, &v, 4);
                // Low byte first, whatever the machine's byte order; the loader assembles the
                // values the same way.
                for (int b = 0; b < 4; ++b)
                    bytes[4 * i + b] = static_cast<uint8_t>(u >> (8 * b));
            }
            const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
            if (written != bytes.size()) {
                char text[600];
                std::snprintf(text, sizeof text, LoadResString(1486), (base + ".tfix").c_str(),
                              static_cast<long>(bytes.size()), static_cast<long>(written));
                RequesterMessage(text);
                ok = false;
                break;
            }
        }
        // fclose stands on the left so that it runs even after a failed write; it also reports
        // data that could not be flushed.
        ok = std::fclose(f) == 0 && ok;
    } else {
        ok = false;
    }
    const std::string ini = base + ".tfi";
    const auto put = [&](const char* key, long value) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", value);
        // The write comes before && ok, so later keys are still written after one has failed.
        ok = WritePrivateProfileStringA(kSection, key, text, ini.c_str()) && ok;
    };
    // Drops the fraction toward zero, -3.7 to -3; infinities and NaN become 0, as converting them
    // to long is undefined.
    const auto trunc = [](float v) { return static_cast<long>(std::isfinite(v) ? std::trunc(v) : 0.0f); };
    put("Resolution", s.Resolution);
    put("Mode", s.Mode);
    put("Analyse_Precision", s.Analyse_Precision);
    put("Morph_Mode", s.Morph_Mode);
    put("Drawmode", s.Drawmode);
    put("Notes_vs_kHz", s.Notes_vs_kHz);
    put("Threshold", s.Threshold);
    put("Freq_lin_vs_log", s.Freq_lin_vs_log);
    put("dB_lin_vs_log", s.dB_lin_vs_log);
    put("Edit_Mode", s.Edit_Mode);
    put("Max_Range", s.Max_Range);
    put("Min_Range", s.Min_Range);
    put("Channels", s.Channels);
    put("Gitter", s.Gitter);
    put("Number_Figures", s.Number_Figures);
    put("Filter_Precision", s.Filter_Precision);
    put("Filter_Precision_Realtime", s.Filter_Precision_Realtime);
    put("Analyse_Accuracy", s.Analyse_Accuracy);
    put("Scrollx", trunc(s.Scrollx));
    put("Scrolly", trunc(s.Scrolly));
    put("Zoomx", s.Zoomx);
    put("Zoomy", s.Zoomy);
    put("Zoomy_Filter", trunc(s.Zoomy_Filter));
    put("Anal_Frames", s.Anal_Frames);
    put("Vol", trunc(s.Vol));
    char volold[64];
    std::snprintf(volold, sizeof volold, "%lf", std::isfinite(s.Volold) ? double(s.Volold) : 1.0);
    ok = WritePrivateProfileStringA(kSection, "Volold", volold, ini.c_str()) && ok;
    return ok;
}

// Missing files are no error: the returned record tells what was found and how many curve bytes
// were read. Keys absent from the settings file mostly leave the current setting in place.
SpectralPresetRead LoadSpectralFilterPreset(SpectralFilterCurves& curves, const std::string& base) {
    SpectralPresetRead read;
    SpectralFilterSettings& s = curves.settings;
    const std::string ini = base + ".tfi";
    struct stat st;
    read.settingsFound = stat(ini.c_str(), &st) == 0;
    if (read.settingsFound) {
        const char* path = ini.c_str();
        const auto get16 = [&](const char* key, int16_t* v) {
            // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a negative
            // number.
            const int value = static_cast<int>(GetPrivateProfileIntA(kSection, key, *v, path));
            *v = static_cast<int16_t>(std::clamp(value, -32768, 32767));
        };
        const auto get32 = [&](const char* key, int32_t* v) {
            *v = static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, *v, path));
        };
        const auto getReal = [&](const char* key, const char* fallback, float* v) {
            char text[101] = "";
            GetPrivateProfileStringA(kSection, key, fallback, text, sizeof text, path);
            char* end = nullptr;
            double x = std::strtod(text, &end);
            if (end == text || !std::isfinite(x)) // not a number: the default
                x = std::strtod(fallback, nullptr);
            *v = static_cast<float>(x);
        };
        // Goes through int32_t so that a negative entry keeps its sign rather than becoming a huge
        // unsigned number.
        const auto getWhole = [&](const char* key, float* v) {
            *v = static_cast<float>(
                static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, static_cast<int>(*v), path)));
        };
        // Read into a local first, so that a refused length such as 3000 leaves the present
        // resolution.
        int32_t resolution = s.Resolution;
        get32("Resolution", &resolution);
        // Only lengths the curves and the engine's buffers are made for.
        if (IsSpectralFilterResolution(resolution))
            s.Resolution = resolution;
        get16("Mode", &s.Mode);
        get16("Analyse_Precision", &s.Analyse_Precision);
        get16("Morph_Mode", &s.Morph_Mode);
        get16("Drawmode", &s.Drawmode);
        get16("Notes_vs_kHz", &s.Notes_vs_kHz);
        get16("Threshold", &s.Threshold);
        get16("Freq_lin_vs_log", &s.Freq_lin_vs_log);
        get16("dB_lin_vs_log", &s.dB_lin_vs_log);
        get16("Edit_Mode", &s.Edit_Mode);
        get16("Max_Range", &s.Max_Range);
        get16("Min_Range", &s.Min_Range);
        get16("Channels", &s.Channels);
        get16("Gitter", &s.Gitter);
        get16("Number_Figures", &s.Number_Figures);
        get32("Filter_Precision", &s.Filter_Precision);
        get32("Filter_Precision_Realtime", &s.Filter_Precision_Realtime);
        get16("Analyse_Accuracy", &s.Analyse_Accuracy);
        getWhole("Scrollx", &s.Scrollx);
        getWhole("Scrolly", &s.Scrolly);
        get16("Zoomx", &s.Zoomx);
        get16("Zoomy", &s.Zoomy);
        getWhole("Zoomy_Filter", &s.Zoomy_Filter);
        get16("Anal_Frames", &s.Anal_Frames);
        // These two fall back to fixed defaults, not to the current values.
        getReal("Vol", "0.0", &s.Vol);
        getReal("Volold", "1.0", &s.Volold);
    }
    // Must precede PreventClipping below, which covers only displayResolution / 2 bins.
    s.displayResolution = s.Resolution;
    // Sizes the gains that the read loop below indexes.
    if (!curves.Prepare())
        return read;
    const std::string binary = base + ".tfix";
    if (FILE* f = std::fopen(binary.c_str(), "rb")) {
        read.curvesOpened = true;
        const size_t bins = static_cast<size_t>(curves.Bins());
        std::vector<uint8_t> bytes(bins * 4);
        for (SpectralCurveSet& set : curves.sets) {
            const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
            read.curveBytesWanted += static_cast<int64_t>(bytes.size());
            read.curveBytesRead += static_cast<int64_t>(got);
            // Only whole floats are taken: 4094 bytes give 1023 values, and the remaining bins
            // keep the gains they had.
            for (size_t i = 0; i < got / 4; ++i) {
                const uint32_t u = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                                   uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
                float v;
                std::memcpy(&v, &u, 4);
                set.G[i] = std::isfinite(v) ? v : 1.0f;
            }
            if (got < bytes.size()) {
                char text[600];
                // The message compares whole-file sizes: at resolution 2048 the three sets need
                // 1024 * 4 * 3 = 12288 bytes.
                std::snprintf(text, sizeof text, LoadResString(1487), binary.c_str(),
                              static_cast<long>(bins * 4 * 3), static_cast<long>(read.curveBytesRead));
                RequesterMessage(text);
                break;
            }
        }
        std::fclose(f);
    }
    for (SpectralCurveSet& set : curves.sets)
        for (size_t i = 0; i < set.G.size(); ++i)
            set.R[i] = set.A[i] * set.G[i];
    if (s.Edit_Mode == 3) {
        // PreventClipping works on the set that Mode selects, so Mode is stepped through 1 to 3
        // and then put back.
        const int16_t mode = s.Mode;
        for (int16_t m = 1; m <= 3; ++m) {
            s.Mode = m;
            curves.PreventClipping();
        }
        s.Mode = mode;
    }
    return read;
}

// Returns the path without extension, to which saving and loading add .tfi and .tfix. Writing goes
// to the user's folder; reading prefers that folder and turns to the shared presets when no
// settings file is there.
std::string SpectralFilterPresetBase(bool forWriting) {
    CString out;
    ResolveUserDataPath(out, "fx-preset", RESOLVE_FOLDER);
    std::string user = static_cast<const char*>(out);
    // The fallback also guarantees a last character for the separator test that follows.
    if (user.empty())
        user = std::string(static_cast<const char*>(GetProgramFolder())) + "fx-preset";
    if (user.back() != '/' && user.back() != '\\')
        user += '/';
    if (forWriting) {
        // The error_code form does not throw; if the folder cannot be made, saving fails when it
        // opens its file.
        std::error_code error;
        std::filesystem::create_directories(user, error);
        return user + "fftfilt";
    }
    struct stat st;
    if (stat((user + "fftfilt.tfi").c_str(), &st) == 0)
        return user + "fftfilt";
    char shared[MAX_PATH] = "";
    GetPresetFolder(shared, "");
    return std::string(shared) + "fftfilt";
}

} // namespace spectral
