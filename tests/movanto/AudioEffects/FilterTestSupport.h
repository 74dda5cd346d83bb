// Helpers of the built-in effect tests: starting an effect for synchronous processing in a
// format, the outside checks of eq_checks.py, and the sample data of WAVE files made by sox.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace filtertest {

// Global and local play in the synchronous scheme with input and output format (7 stereo float,
// 6 stereo 16-bit, 5 mono float) at the rate.
inline int32_t Start(IAudioEffect* e, int32_t format, int32_t rate = 44100) {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = 0x20;
    s.sampleRate = rate;
    int32_t r = e->GlobalPlayStart(&s);
    if (r != 0)
        return r;
    e->SetProperty(1, rate);
    e->SetProperty(4, format);
    e->SetProperty(5, format);
    return e->LocalPlayStart(0);
}

inline std::string ChecksScript() {
    return MOVANTO_SOURCE_DIR "/tests/movanto/AudioEffects/eq_checks.py";
}

// Runs a subcommand of eq_checks.py; its "name value" lines, or an empty map on failure.
inline std::map<std::string, std::string> RunChecks(const std::string& args, std::string* raw = nullptr) {
    std::map<std::string, std::string> values;
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        return values;
    std::string out;
    if (testsupport::RunCommand(python + " " + ChecksScript() + " " + args + " 2>&1", &out) != 0) {
        if (raw)
            *raw = out;
        return values;
    }
    if (raw)
        *raw = out;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

inline bool HaveOutsideTools() {
    return !testsupport::SystemPython().empty() && testsupport::HaveTool("sox");
}

inline void WriteF32(const std::string& path, const std::vector<float>& v) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 4));
}

// The bytes of a WAVE file's "data" chunk (empty when there is none).
inline std::vector<uint8_t> WaveData(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = 12;
    while (at + 8 <= all.size()) {
        uint32_t size;
        std::memcpy(&size, &all[at + 4], 4);
        if (std::memcmp(&all[at], "data", 4) == 0) {
            const size_t end = std::min(all.size(), at + 8 + size_t(size));
            return std::vector<uint8_t>(all.begin() + long(at + 8), all.begin() + long(end));
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

template <typename T> std::vector<T> WaveSamples(const std::string& path) {
    const std::vector<uint8_t> bytes = WaveData(path);
    std::vector<T> v(bytes.size() / sizeof(T));
    if (!v.empty())
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// A stereo float block with an impulse of height a in both channels at frame 0.
inline std::vector<float> StereoImpulse(int32_t frames, float a) {
    std::vector<float> v(size_t(frames) * 2, 0.0f);
    v[0] = v[1] = a;
    return v;
}

inline std::vector<float> LeftChannel(const std::vector<float>& stereo, float scale) {
    std::vector<float> v(stereo.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = stereo[2 * i] * scale;
    return v;
}

} // namespace filtertest
