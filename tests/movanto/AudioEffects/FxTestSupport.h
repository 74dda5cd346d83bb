// Support of the built-in effect tests: an effect switched on in a given sample format, raw float
// files for the outside tools, and running those tools.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fxtest {

// Sample formats of the effect path.
enum : int32_t { MONO16 = 4, MONOFLOAT = 5, STEREO16 = 6, STEREOFLOAT = 7 };

// Switches the effect on and makes it process the format at the rate.
inline void Prepare(CAudioEffect* e, int32_t format, int32_t rate) {
    e->SetProperty(11, format);
    e->SetProperty(1, rate);
    e->SetPlayMode(0, false);
}

inline std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    *status = testsupport::RunCommand(cmd + " 2>&1", &out);
    return out;
}

inline void WriteFloats(const std::string& path, const std::vector<float>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
}

inline std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// sox on raw 32-bit float files: input, output and the effect arguments.
inline std::vector<float> Sox(const testsupport::ScopedTempDir& dir, const std::vector<float>& in, int channels,
                              int rate, const std::string& effect, std::string* log) {
    const std::string a = dir.file("sox_in.f32"), b = dir.file("sox_out.f32");
    WriteFloats(a, in);
    const std::string raw = "-t raw -e floating-point -b 32 -r " + std::to_string(rate) + " -c " +
                            std::to_string(channels) + " ";
    int status = 0;
    *log = Shell("sox -D " + raw + "'" + a + "' " + raw + "'" + b + "' " + effect, &status);
    if (status != 0)
        return {};
    return ReadFloats(b);
}

// The outside model script beside this file.
inline std::string RunCheck(const std::string& arguments, int* status) {
    return Shell(std::string("/usr/bin/python3 '") + FX_CHECK_SCRIPT + "' " + arguments, status);
}

} // namespace fxtest
