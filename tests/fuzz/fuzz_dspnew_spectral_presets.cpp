// The preset files of the spectral filters come from anywhere: the freehand filter's ".tfi"/".tfix"
// and the FFT filter's ".frf"/".frfx" readers take any bytes without a fault, keep their FFT
// length among the powers of two they can use, never write past a curve and leave only finite
// curve values. The input is the ini text, a 0x01 byte, then the binary curves.
#include "AudioEffects/FilterPresetFiles.h"
#include "DspNew/SpectralFilterCurves.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[Spektral-Filter-Parameter]\nResolution=256\nMode=3\nEdit_Mode=3\nVol=2.5\n\x01"
        "\x00\x00\x80\x3f\x00\x00\x00\x40",
        "[Spektral-Filter-Parameter]\nResolution=1048576\n\x01",
        "[FFT-Filter-Parameter]\nSpectralSim=1\nRange=3\nMix=abc\n\x01\x00\x00\xc0\x7f",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        static const std::string base = fuzzscratch::Folder("movanto-fuzz-spectral-presets") + "preset";
        const uint8_t* split = static_cast<const uint8_t*>(std::memchr(bytes, 1, count));
        const size_t text = split ? static_cast<size_t>(split - bytes) : count;
        const uint8_t* curve = split ? split + 1 : bytes + count;
        const size_t curveBytes = split ? count - text - 1 : 0;
        for (const char* ext : {".tfi", ".frf"})
            Write(base + ext, bytes, text);
        for (const char* ext : {".tfix", ".frfx"})
            Write(base + ext, curve, curveBytes);

        spectral::SpectralFilterCurves curves;
        spectral::LoadSpectralFilterPreset(curves, base);
        if (!spectral::IsSpectralFilterResolution(curves.settings.Resolution))
            __builtin_trap();
        if (curves.Ready())
            for (const spectral::SpectralCurveSet& s : curves.sets) {
                if (s.G.size() != static_cast<size_t>(curves.settings.Resolution / 2))
                    __builtin_trap();
                for (float g : s.G)
                    if (!std::isfinite(g))
                        __builtin_trap();
            }

        FilterPresetValues values;
        ReadFilterPresetValues((base + ".frf").c_str(), &values);
        std::vector<float> target(257, -1.0f);
        const int32_t read = ReadFilterPresetCurve((base + ".frf").c_str(), target.data(), 256, 1.0f);
        if (read > 256 || target[256] != -1.0f)
            __builtin_trap();
        for (int32_t i = 0; i < 256; ++i)
            if (!std::isfinite(target[static_cast<size_t>(i)]))
                __builtin_trap();
    });
    return 0;
}
