// Helpers of the built-in effect tests: an effect made ready for direct calls of its calculation,
// parameter tables, raw 16-bit files made and read beside sox, and the outside-check runner.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace gaintest {

// Sample formats of the effect path.
enum : int32_t { MONO16 = 4, MONOFLOAT = 5, STEREO16 = 6, STEREOFLOAT = 7 };

// An effect from the factory with the built-in classes in place (other tests of this program
// register stand-ins for some rows and take them out again).
inline IAudioEffect* Create(int32_t type, TAudioEffectSettings* settings = nullptr) {
    RegisterBuiltInEffectClasses();
    return CreateAudioEffect(type, settings, 0, nullptr);
}

// Switched on (which recomputes its values) and set to the format and rate given.
inline void MakeReady(CAudioEffect* e, int32_t format, int32_t rate = 44100) {
    e->SetProperty(11, format);
    e->SetProperty(1, rate);
    e->SetPlayMode(0, true);
}

// Sets the parameters without notification, then recomputes once.
inline void SetParameters(CAudioEffect* e, std::initializer_list<std::pair<int32_t, float>> values) {
    for (const auto& [id, v] : values)
        e->SetParameterValueById(id, v, false, false);
    e->UpdateParameter(-1);
}

inline std::vector<int16_t> ReadRaw16(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    if (!s.empty())
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

inline void WriteRaw16(const std::string& path, const std::vector<int16_t>& s) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
}

// Raw signed 16-bit options of sox for a rate and channel count.
inline std::string RawFormat(int32_t rate, int32_t channels) {
    return "-t raw -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
           " -b 16 -e signed-integer";
}

// Whether sox and Debian's python with numpy are there; otherwise the test says so and skips.
inline bool HaveOutsideTools() {
    return testsupport::HaveTool("sox") && !testsupport::SystemPython().empty();
}

// Runs sox with the arguments given (no dither, quiet); asserts success.
inline void Sox(const std::string& arguments) {
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("sox -D -V1 " + arguments + " 2>&1", &out), 0) << arguments << "\n"
                                                                                     << out;
}

// Runs one of the check scripts beside these tests with Debian's python; answers its output.
inline int RunCheck(const std::string& script, const std::string& arguments, std::string* out) {
    return testsupport::RunCommand(testsupport::SystemPython() + " " + std::string(MOVANTO_SOURCE_DIR) +
                                       "/tests/movanto/AudioEffects/" + script + " " + arguments + " 2>&1",
                                   out);
}

} // namespace gaintest
