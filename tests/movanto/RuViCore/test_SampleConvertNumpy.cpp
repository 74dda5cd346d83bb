// Checked from outside: the conversions' outputs on shared buffers against numpy computing the
// same (sample_convert_check.py), clipping, NaN and dither rules included.
#include "RuViCore/SampleConvert.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The elements go out exactly as they lie in memory, with no header, so the reader has to know the
// element type. An empty vector gives an empty file.
template <typename T>
void WriteRaw(const testsupport::ScopedTempDir& dir, const char* name, const std::vector<T>& v) {
    std::ofstream f(dir.file(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

TEST(SampleConvertNumpy, ConversionsMatchNumpy) {
    const std::string python = testsupport::SystemPython();
    // The empty test comes first, so no command is run without an interpreter. The trial import is
    // needed because python3 may be present without numpy.
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";

    testsupport::ScopedTempDir dir;
    const int n = 96000; // one second of 48 kHz stereo
    std::mt19937 rng(1234);

    // Floats over and beyond full scale, with NaN, infinities and values that land on ties.
    std::vector<float> f(n);
    std::uniform_real_distribution<float> wide(-1.25f, 1.25f);
    // The last entry is a tie at 24 bits: times 8388607 it gives 4194303.5, halfway between two
    // integers, so the rounding rule decides the result.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0f,
                              -1.0f,
                              0.5f,
                              2.0f,
                              -0.0f,
                              4194303.5f / 8388607.0f};
    // Every 53rd sample is a special and i / 53 walks through the nine of them: i = 0 gives NaN,
    // 53 infinity, 477 NaN again. As 53 is odd, they fall on even and odd positions alike.
    for (int i = 0; i < n; ++i)
        f[i] = (i % 53 == 0) ? specials[(i / 53) % std::size(specials)] : wide(rng);
    WriteRaw(dir, "f32_in.bin", f);

    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    std::vector<int16_t> s16(n);
    std::vector<uint8_t> s24(3 * n);
    ConvertFloatTo16(s16.data(), f.data(), n);
    WriteRaw(dir, "s16_from_f32.bin", s16);
    ConvertFloatTo24(s24.data(), f.data(), 0, 0, n);
    WriteRaw(dir, "s24_from_f32.bin", s24);

    // With the same value in the whole table, the result does not depend on which entry a sample
    // gets. The number is repeated in meta.json below, so change both together.
    const float constant = 96.0f;
    std::vector<float> table(DITHER_TABLE_SIZE, constant);
    SetSampleConvertDither(2, table.data());
    ConvertFloatTo16(s16.data(), f.data(), n);
    WriteRaw(dir, "s16_dither_const.bin", s16);
    ConvertFloatTo24(s24.data(), f.data(), 0, 0, n);
    WriteRaw(dir, "s24_dither_const.bin", s24);

    std::uniform_real_distribution<float> noise(-256.0f, 256.0f);
    // The noise overwrites the table already handed over; its address stays the same and the
    // dither is not set again before the next conversion.
    for (float& t : table)
        t = noise(rng);
    std::vector<float> sine(n);
    for (int i = 0; i < n; ++i)
        sine[i] = 0.7f * std::sin(static_cast<float>(i) * 0.0131f);
    WriteRaw(dir, "f32_sine.bin", sine);
    ConvertFloatTo16(s16.data(), sine.data(), n);
    WriteRaw(dir, "s16_dither_random.bin", s16);
    // Dither is set outside this function's locals, so it is switched off before the local table
    // goes away.
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);

    std::vector<int16_t> in16(n);
    for (auto& v : in16)
        v = static_cast<int16_t>(rng());
    // Both ends of the 16-bit range are put in by hand, so they are present whatever the generator
    // gave.
    in16[0] = -32768;
    in16[1] = 32767;
    WriteRaw(dir, "s16_in.bin", in16);
    std::vector<float> out(n), l(n / 2), r(n / 2);
    ConvertInt16ToFloat(out.data(), in16.data(), n);
    WriteRaw(dir, "f32_from_s16.bin", out);
    SplitStereo16ToFloat(l.data(), r.data(), in16.data(), n / 2);
    WriteRaw(dir, "f32_split16_l.bin", l);
    WriteRaw(dir, "f32_split16_r.bin", r);
    std::vector<int16_t> l16(n / 2), r16(n / 2), inter(n);
    // The count here is samples of both channels, n, while the float split above takes n / 2
    // pairs.
    SplitStereo16(in16.data(), l16.data(), r16.data(), n);
    WriteRaw(dir, "s16_split_l.bin", l16);
    WriteRaw(dir, "s16_split_r.bin", r16);
    // The first half of the input serves as the left channel and the second half as the right.
    InterleaveStereo16(in16.data(), in16.data() + n / 2, inter.data(), n);
    WriteRaw(dir, "s16_interleaved.bin", inter);
    // The count is the input's size in bytes: 2 * n here, 3 * n for the 24-bit inputs below.
    Convert16To24(s24.data(), in16.data(), 2 * n);
    WriteRaw(dir, "s24_from_s16.bin", s24);

    std::vector<uint8_t> in24(3 * n);
    for (auto& b : in24)
        b = static_cast<uint8_t>(rng());
    WriteRaw(dir, "s24_in.bin", in24);
    Convert24ToFloat(out.data(), in24.data(), 3 * n);
    WriteRaw(dir, "f32_from_s24.bin", out);
    SplitStereo24ToFloat(l.data(), r.data(), in24.data(), 3 * n);
    WriteRaw(dir, "f32_split24_l.bin", l);
    WriteRaw(dir, "f32_split24_r.bin", r);
    Convert24To16(s16.data(), in24.data(), 3 * n);
    WriteRaw(dir, "s16_from_s24.bin", s16);

    std::vector<uint8_t> u8(4096);
    // Since 7 is odd, each run of 256 steps gives every byte value once, so 4096 samples hold all
    // of them 16 times; i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < u8.size(); ++i)
        u8[i] = static_cast<uint8_t>(i * 7);
    WriteRaw(dir, "u8_in.bin", u8);
    std::vector<int16_t> w16(u8.size());
    std::vector<float> wf(u8.size());
    Convert8To16(w16.data(), u8.data(), static_cast<int32_t>(u8.size()), 8, 1);
    WriteRaw(dir, "s16_from_u8.bin", w16);
    Convert8ToFloat(wf.data(), u8.data(), static_cast<int32_t>(u8.size()), 1);
    WriteRaw(dir, "f32_from_u8.bin", wf);

    testsupport::WriteFileText(dir.file("meta.json"), "{\"constant_dither\": 96.0}\n");
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/RuViCore/sample_convert_check.py";
    std::string report;
    // The script's error output is merged into the report, so a Python traceback appears in the
    // failure message.
    int rc = testsupport::RunCommand(python + " " + script + " " + dir.str() + " 2>&1", &report);
    EXPECT_EQ(rc, 0) << report;
}

} // namespace
