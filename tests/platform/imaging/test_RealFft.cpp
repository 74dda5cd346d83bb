/*
 * Checks an in-place real FFT through its return code and the buffer it leaves behind. The buffer
 * holds n + 2 floats: n samples go in, and bins 0 to n / 2 come out as pairs of floats. Accuracy
 * is judged by an external Python script, which gets inputs and outputs as raw float files and
 * prints its verdict as key and value lines. Refused sizes and scaling are checked directly.
 */
#include "imaging/RealFft.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns the rest of the line after the key, or an empty string when the key is absent. On a last
// line without a newline the count becomes huge and substr cuts it at the end.
std::string Value(const std::string& out, const std::string& key) {
    const size_t at = out.find(key + " ");
    return at == std::string::npos
               ? std::string()
               : out.substr(at + key.size() + 1, out.find('\n', at) - at - key.size() - 1);
}

} // namespace

// Transforms of every size the program uses, on random data, against numpy's rfft.
TEST(RealFft, MatchesNumpyRfft) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const int sizes[] = {2, 4, 8, 64, 512, 2048, 65536};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-32768.0f, 32768.0f);
    std::vector<float> input, output;
    for (int n : sizes) {
        // The two floats past the samples start at 7, so a transform that failed to write the last
        // bin would show in the comparison.
        std::vector<float> buffer(n + 2, 7.0f);
        for (int i = 0; i < n; ++i)
            buffer[i] = d(rng);
        input.insert(input.end(), buffer.begin(), buffer.begin() + n);
        ASSERT_EQ(RealFftInPlace(buffer.data(), n), 0) << n;
        output.insert(output.end(), buffer.begin(), buffer.end());
    }
    testsupport::ScopedTempDir dir;
    std::ofstream(dir.file("in.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * 4));
    std::ofstream(dir.file("out.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(output.data()), std::streamsize(output.size() * 4));
    std::string command = python + " " MOVANTO_SOURCE_DIR "/tests/movanto/AudioEffects/eq_checks.py fft " +
                          dir.file("in.f32") + " " + dir.file("out.f32");
    for (int n : sizes)
        command += " " + std::to_string(n);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(command, &out), 0) << out;
    const std::string error = Value(out, "fft_max_relative_error");
    ASSERT_FALSE(error.empty()) << out;
    EXPECT_LT(std::stod(error), 2e-6) << out;
}

TEST(RealFft, RefusesSizesThatAreNoPowerOfTwoAndLeavesTheBuffer) {
    std::vector<float> buffer(200, 1.0f);
    // 131072 is a power of two, but twice the largest size tested above, and must be refused as
    // well.
    for (int n : {0, 1, 3, 100, 131072, -8}) {
        EXPECT_EQ(RealFftInPlace(buffer.data(), n), -1) << n;
        EXPECT_EQ(buffer[0], 1.0f);
    }
    EXPECT_EQ(RealFftInPlace(nullptr, 8), -1);
}

TEST(RealFft, ConstantGivesItsSumInBinZeroUnscaled) {
    std::vector<float> buffer(16 + 2, 0.5f);
    ASSERT_EQ(RealFftInPlace(buffer.data(), 16), 0);
    // 16 samples of 0.5 add up to 8; a transform scaled by 1 / n would give 0.5.
    EXPECT_FLOAT_EQ(buffer[0], 8.0f);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_NEAR(buffer[2 * k], 0.0f, 1e-6f) << k;
        EXPECT_NEAR(buffer[2 * k + 1], 0.0f, 1e-6f) << k;
    }
}
