// Our processing of ladspa-sdk's amp_stereo against the SDK's own applyplugin, and the latency
// schemes' delay, both read back by numpy through python's wave module.
#include "LadspaAmpEffect.h"
#include "TestEffects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace aetest;

namespace {

// Builds the 44-byte header field by field in the host's byte order, so the file is valid only
// when written on a little-endian machine. The samples are interleaved stereo and the vector's
// size counts both channels: 16384 frames are 32768 values and 65536 data bytes.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    // The first size field leaves out the eight bytes up to its own end, hence 36 + data. One
    // stereo 16-bit frame takes 4 bytes, which gives a byte rate of 44100 * 4 = 176400.
    f.write("RIFF", 4), u32(36 + data), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(rate),
        u32(rate * 4), u16(4), u16(16), f.write("data", 4), u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), data);
}

// Undoes the division by 32768 in Process. The clamp must come before the cast: 1.0 scales to
// 32768, which int16_t cannot hold, and becomes 32767, while -1.0 fits as -32768.
std::vector<int16_t> ToInt16(const std::vector<float>& f) {
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, f[i] * 32768.0))));
    return out;
}

// Runs the wrapped plug-in over the input in 1024-frame blocks in one scheme.
std::vector<float> Process(const std::vector<int16_t>& in, uint32_t scheme, int32_t offset, float gain) {
    auto* e = new CLadspaAmpEffect();
    e->offsetFrames = offset;
    e->SetParameterValueById(0, gain, false, false);
    TAudioEffectSettings s = Settings(scheme);
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->LocalPlayStart(0);
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    std::vector<float> out;
    const size_t block = 2048; // values: 1024 stereo frames
    for (size_t at = 0; at < in.size(); at += block) {
        // The zero fill pads an input that ends inside a block, so DoEffect gets a full 8192 bytes
        // each time.
        std::vector<float> b(block, 0.0f);
        for (size_t i = 0; i < block && at + i < in.size(); ++i)
            b[i] = in[at + i] / 32768.0f;
        // The result counts bytes: 8192 adds 2048 values. A call that returns 0 adds nothing, so a
        // scheme that withholds its first blocks yields a shorter vector.
        int32_t r = e->DoEffect(b.data(), static_cast<int32_t>(block * 4), -1, &master, nullptr);
        if (r > 0)
            out.insert(out.end(), b.begin(), b.begin() + r / 4);
    }
    e->GlobalPlayStop();
    e->Release();
    return out;
}

TEST(LadspaAmp, OurSchemesAgreeWithApplyplugin) {
    CLadspaAmpEffect probe;
    if (!probe.Ready() || testsupport::RunCommand("command -v applyplugin >/dev/null") != 0 ||
        testsupport::SystemPython().empty())
        GTEST_SKIP() << "ladspa-sdk or python3 with numpy is missing";
    testsupport::ScopedTempDir dir;
    const int32_t rate = 44100, frames = 16 * 1024;
    std::vector<int16_t> in(2 * frames);
    for (int32_t i = 0; i < frames; ++i) {
        // A sine with added steps between -1000 and 1000 on the left and a plain cosine on the
        // right keep the channels distinguishable; the peak of about 13000 * 0.7 stays far from
        // clipping.
        in[2 * i] = static_cast<int16_t>(12000 * std::sin(i * 0.031) + (i * 7919 % 2001) - 1000);
        in[2 * i + 1] = static_cast<int16_t>(9000 * std::cos(i * 0.0173));
    }
    const float gain = 0.7f;
    WriteWav(dir.file("in.wav"), in, rate);
    // The 0.7 in the command must stay equal to gain, or the reference has another level.
    std::string cmd = "LADSPA_PATH=/usr/lib/ladspa applyplugin " + dir.file("in.wav") + " " +
                      dir.file("ref.wav") + " amp.so amp_stereo 0.7 >/dev/null 2>&1";
    ASSERT_EQ(testsupport::RunCommand(cmd), 0);

    const int32_t latency = 2048; // frames, two blocks
    WriteWav(dir.file("s20.wav"), ToInt16(Process(in, 0x20, 0, gain)), rate);
    WriteWav(dir.file("s40.wav"), ToInt16(Process(in, 0x40, latency, gain)), rate);
    WriteWav(dir.file("s80.wav"), ToInt16(Process(in, 0x80, latency, gain)), rate);
    std::string py = testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR +
                     "/tests/movanto/AudioEffects/data/compare_schemes.py " + dir.str() + " " +
                     std::to_string(latency);
    std::string out;
    int status = testsupport::RunCommand(py, &out);
    EXPECT_EQ(status, 0) << out;
}

} // namespace
