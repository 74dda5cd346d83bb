/*
 * Runs the equaliser, resonator and saturation kernels on small buffers and compares the results
 * with scipy's lfilter or with values worked out by hand. A FilterCoeffState holds the
 * coefficients in words 0 to 5 and the running history in words 6 to 13, and the kernels work on
 * it in place. A test therefore takes a fresh state for each independent run, and passes the same
 * state twice when the history must carry over. The 16-bit peak kernel also counts into global
 * clip counters, which have to be cleared before they are compared.
 */
#include "AudioEffects/Equaliser.h"
#include "audio/CurveKernels.h"

#include "audio/MixRoutines.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fills the words from index 0 and leaves the rest at zero, so the filter starts at rest. The list
// must not be longer than fc_Words, as the index isn't checked.
FilterCoeffState Coeffs(std::initializer_list<float> words) {
    FilterCoeffState s{};
    int i = 0;
    for (float w : words)
        s.fc_Words[i++] = w;
    return s;
}

// g, -, t, u, v, w
FilterCoeffState Peak(float g, float t, float u, float v, float w) {
    return Coeffs({g, 0, t, u, v, w});
}

// Writes the elements as they lie in memory, with no header, so the reader has to learn the sample
// type elsewhere: cases.json carries it.
template <typename T> void WriteRaw(const std::string& path, const std::vector<T>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
}

// Every form on stereo noise, in two blocks so that the state carries over, beside scipy's lfilter.
TEST(EqKernelsScipy, FormsMatchLfilter) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import scipy.signal' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with scipy is not installed";
    testsupport::ScopedTempDir dir;
    // The split is uneven, 1500 and 2596 frames, and counts frames, not samples.
    const int frames = 4096, split = 1500;
    std::mt19937 rng(26);
    std::vector<float> inF(2 * frames);
    std::vector<int16_t> in16(2 * frames);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (float& v : inF)
        v = noise(rng);
    for (int16_t& v : in16)
        v = int16_t(std::uniform_int_distribution<int>(-12000, 12000)(rng));
    WriteRaw(dir.file("in_f.bin"), inF);
    WriteRaw(dir.file("in_16.bin"), in16);

    using FloatKernel = void (*)(FilterCoeffState*, float*, int32_t, int32_t, int32_t);
    using IntKernel = void (*)(FilterCoeffState*, int16_t*, int32_t, int32_t, int32_t);
    struct Form {
        const char* name;
        FilterCoeffState coeffs;
        FloatKernel f;
        IntKernel i;
    };
    const Form forms[] = {
        {"peak", Peak(0.9f, 0.8f, -1.6f, 0.7f, 0.4f), PeakFilterFloat, PeakFilter16},
        {"lowshelf", Coeffs({0.8f, -0.9f, 1.5f}), LowShelfFloat, LowShelf16},
        {"highshelf", Coeffs({1.0f, -0.5f, -0.5f}), HighShelfFloat, HighShelf16},
        {"biquad", Coeffs({0.2f, 0.4f, 0.2f, 0, -0.37f, 0.2f}), BiquadFloat, Biquad16},
    };
    std::ostringstream json;
    json << "[";
    for (const Form& form : forms) {
        // Each kernel gets its own copy because a run changes the history. form.coeffs itself
        // stays as written in the table and is what goes into the JSON below.
        FilterCoeffState sf = form.coeffs, si = form.coeffs;
        std::vector<float> outF = inF;
        form.f(&sf, outF.data(), split, 2, 0);
        // Samples are interleaved, so frame 1500 starts at index 3000. Passing sf again continues
        // the history; a fresh state here would put a jump at the block edge that lfilter doesn't
        // have.
        form.f(&sf, outF.data() + 2 * split, frames - split, 2, 0);
        std::vector<int16_t> out16 = in16;
        form.i(&si, out16.data(), split, 2, 0);
        form.i(&si, out16.data() + 2 * split, frames - split, 2, 0);
        const std::string name = form.name;
        WriteRaw(dir.file(name + "_f.bin"), outF);
        WriteRaw(dir.file(name + "_16.bin"), out16);
        std::ostringstream words;
        // Nine significant digits bring a float back exactly, so the script computes with the same
        // coefficients as the kernels.
        words.precision(9);
        for (int k = 0; k < 6; ++k)
            words << (k ? "," : "") << form.coeffs.fc_Words[k];
        for (const char* type : {"float", "int16"}) {
            const bool isFloat = std::string(type) == "float";
            // After the opening bracket the write position is 1, so the first entry gets no comma
            // and the later ones do.
            json << (json.tellp() > 1 ? "," : "") << "{\"name\":\"" << name << " " << type << "\",\"form\":\""
                 << name << "\",\"type\":\"" << type << "\",\"words\":[" << words.str() << "],\"input\":\""
                 << (isFloat ? "in_f.bin" : "in_16.bin") << "\",\"output\":\"" << name
                 << (isFloat ? "_f.bin" : "_16.bin") << "\"}";
        }
    }
    json << "]";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script reads it.
    std::ofstream(dir.file("cases.json")) << json.str();
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/eq_kernels_check.py";
    std::string report;
    // Error output is merged into the report, so a Python traceback shows up in the failure
    // message.
    const int rc = testsupport::RunCommand(python + " " + script + " " + dir.str() + " 2>&1", &report);
    EXPECT_EQ(rc, 0) << report;
}

TEST(EqKernels, PeakingWeightsCancelOrDoubleTheAllPass) {
    // With equal weights t and u have no effect and, at g = 1, the input is scaled by v + w: 0.5 +
    // 0.5 gives 1, 1 + 1 gives 2.
    for (const auto& [v, w, factor] : {std::tuple{0.5f, 0.5f, 1.0f}, std::tuple{1.0f, 1.0f, 2.0f}}) {
        FilterCoeffState sf = Peak(1.0f, 0.3f, -0.7f, v, w), si = sf;
        std::vector<float> f = {0.25f, -0.125f, 0.5f, 0.0f, -0.25f, 0.125f};
        const std::vector<float> in = f;
        PeakFilterFloat(&sf, f.data(), 3, 2, 0);
        std::vector<int16_t> s = {1000, -2000, 3000, 0, -500, 7};
        const std::vector<int16_t> in16 = s;
        PeakFilter16(&si, s.data(), 3, 2, 0);
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_NEAR(f[i], factor * in[i], 1e-6) << i;
            EXPECT_EQ(s[i], int16_t(factor * in16[i])) << i;
        }
    }
}

TEST(EqKernels, SixteenBitPeakSaturatesAndCounts) {
    // The counters are global and add up over calls, so clips from an earlier test would show up
    // here.
    LeftClipCount = RightClipCount = 0;
    FilterCoeffState s = Peak(1.0f, 0, 0, 1.0f, 1.0f); // doubles
    // Doubling gives 40000 left and -40000 right, one clip per channel; the second frame becomes
    // 200 and -200 and counts nothing.
    int16_t b[4] = {20000, -20000, 100, -100};
    PeakFilter16(&s, b, 2, 2, 0);
    EXPECT_EQ(b[0], 32767);
    EXPECT_EQ(b[1], -32768);
    EXPECT_EQ(b[2], 200);
    EXPECT_EQ(LeftClipCount, 1u);
    EXPECT_EQ(RightClipCount, 1u);
}

TEST(EqKernels, MonoLayoutsTouchOnlyTheirSamples) {
    FilterCoeffState s = Peak(1.0f, 0, 0, 1.0f, 1.0f);
    std::vector<float> leftOfStereo = {1, 1, 1, 1};
    // Two frames of one channel at a step of 2: indexes 0 and 2 are doubled, 1 and 3 keep their
    // value.
    PeakFilterFloat(&s, leftOfStereo.data(), 2, 1, 2);
    EXPECT_EQ(leftOfStereo, (std::vector<float>{2, 1, 2, 1}));

    // A 16-bit mono buffer through the chain: its frames samples filtered and scaled, no more.
    const EQBandParams band{6.0f, 1000.0f, 1.0f, 0};
    FilterCoeffState state = Peak(1.0f, 0, 0, 1.0f, 1.0f);
    std::vector<int16_t> mono = {100, -100, 1000, 5};
    EQChain16(&state, &band, 1, mono.data(), 3, 1, 6.0206f); // x2 band, x2 output gain
    // 399 beside -400 fits a product just under four times the input that is rounded down, not
    // towards zero. The 5 lies past the three frames and must survive.
    EXPECT_EQ(mono, (std::vector<int16_t>{399, -400, 3999, 5}));
}

TEST(EqKernels, ChainSkipsSilentBandsButNotBiquads) {
    const float input[4] = {0.5f, 0.5f, 0.25f, 0.25f};
    struct Case {
        int32_t type;
        float gain;
        bool runs;
    } cases[] = {{EQ_TYPE_HIGH_SHELF, 0.0f, false},
                 {0, 0.0f, false},
                 {EQ_TYPE_BIQUAD, 0.0f, true},
                 {EQ_TYPE_BIQUAD2, 3.0f, true},
                 {0, 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The same doubling coefficients for every form: peak v = w = 1, shelf H with a = 0, biquad b0 = 2.
        FilterCoeffState s = Coeffs({2.0f, 0, 0, 0, 1.0f, 1.0f});
        // A biquad also reads words 4 and 5, so the ones set there for the peak form would spoil
        // the plain doubling.
        if (c.type == EQ_TYPE_BIQUAD || c.type == EQ_TYPE_BIQUAD2)
            s = Coeffs({2.0f});
        const EQBandParams band{c.gain, 1000.0f, 1.0f, c.type};
        float b[4];
        std::copy(input, input + 4, b);
        EQChainFloat(&s, &band, 1, b, 2, 2, 0.0f, 0);
        // The peak form applies g = 2 on top of v + w = 2, so 0.5 becomes 2.0; a biquad gives 1.0
        // and a skipped band leaves 0.5.
        EXPECT_FLOAT_EQ(b[0], c.runs ? 2 * input[0] * (c.type == 0 ? 2.0f : 1.0f) : input[0]);
    }
}

TEST(EqKernels, BrokenAndDenormalStatesAreRepaired) {
    // Any NaN pattern or an infinity marks a state broken, not only the invalid-operation NaN.
    for (uint32_t bits : {0xFFC00000u, 0x7FC00000u, 0x7F800001u, 0x7F800000u}) {
        FilterCoeffState s{};
        // The patterns are a negative and a positive quiet NaN, a signalling NaN and plus
        // infinity.
        s.fc_Words[9] = std::bit_cast<float>(bits);
        EXPECT_EQ(FilterStateInvalid(&s, 1), 1) << std::hex << bits;
    }
    FilterCoeffState ok{};
    ok.fc_Words[14] = std::numeric_limits<float>::quiet_NaN(); // word 14 is not state
    EXPECT_EQ(FilterStateInvalid(&ok, 1), 0);

    // A NaN state in the chain is reset, so the band yields finite output again.
    FilterCoeffState s = Peak(1.0f, 0.5f, -0.3f, 0.8f, 0.2f);
    s.fc_Words[10] = std::numeric_limits<float>::quiet_NaN();
    s.fc_Words[13] = std::bit_cast<float>(0xFFC00000u);
    const EQBandParams band{3.0f, 1000.0f, 1.0f, 0};
    // The NaN is the right sample of the second frame; the two frames after it show whether it
    // lingers in the history.
    float b[8] = {0.1f, 0.2f, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.1f, 0.1f, 0.1f};
    EQChainFloat(&s, &band, 1, b, 4, 2, 0.0f, 0);
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));

    // Denormal state words with a silent input end as exact zeros.
    FilterCoeffState d = Peak(1.0f, 0.5f, -0.3f, 0.8f, 0.2f);
    // 1e-40 is below the smallest normal float, about 1.18e-38.
    for (int k = 6; k <= 13; ++k)
        d.fc_Words[k] = 1e-40f;
    float silent[4] = {0, 0, 0, 0};
    EQChainFloat(&d, &band, 1, silent, 2, 2, 0.0f, 0);
    // Compares bits because -0.0f equals 0.0f as a float and would pass unnoticed.
    for (int k = 6; k <= 13; ++k)
        EXPECT_EQ(std::bit_cast<uint32_t>(d.fc_Words[k]), 0u) << k;

    FilterCoeffState f{};
    // 1e-12 is still a normal float, so the flush has to go by a threshold. The 0.5 in word 8 is
    // far from tiny and can be cleared by the mode alone.
    f.fc_Words[6] = 1e-12f;
    f.fc_Words[8] = 0.5f;
    FlushFilterState(&f, 1, 2);
    EXPECT_EQ(f.fc_Words[6], 0.0f); // tiny: flushed
    EXPECT_EQ(f.fc_Words[8], 0.0f); // right side zeroed by mode bit 2
}

TEST(EqKernels, ResonatorAndSaturationLimits) {
    ResonatorState r{};
    r.rs_C0 = 2.0;
    int16_t s[2] = {-20000, 20000};
    // One frame at a step of 2, so the second sample stays. -20000 doubles to -40000 and is
    // limited to -32767, where the peak kernel goes down to -32768.
    ResonatorRun16(&r, s, 1, 2);
    EXPECT_EQ(s[0], -32767);
    EXPECT_EQ(s[1], 20000);
    EXPECT_DOUBLE_EQ(r.rs_Y1, -40000.0); // the state keeps the unclamped value

    int16_t x[3] = {1000, -30000, 0};
    // The -10 acts as a gain of 10 dB, a factor of about 3.1623: 1000 becomes 3162, and -30000
    // would be about -94868 and is limited.
    Saturate16(x, 3, 0.5, -10.0, 1);
    EXPECT_EQ(x[0], 3162);
    EXPECT_EQ(x[1], -32767);
    EXPECT_EQ(x[2], 0);
    float y[2] = {1000.0f / 32768.0f, -30000.0f / 32768.0f};
    SaturateFloat(y, 2, 0.5, -10.0, 1);
    EXPECT_NEAR(y[0], 3162.28f / 32768.0f, 1e-5);
    EXPECT_GT(-y[1], 1.0f); // no upper limit on the float scale
    int16_t untouched[1] = {1000};
    // With 0.0 as the third argument the samples pass unchanged, although the -10 is still given.
    Saturate16(untouched, 1, 0.0, -10.0, 1);
    EXPECT_EQ(untouched[0], 1000);

    // A resonator designed at 1 kHz passes a sine at its centre far louder than one at 5 kHz.
    const auto response = [](double f) {
        ResonatorState d{};
        DesignResonator(&d, 1000.0, 100.0, 44100.0);
        std::vector<float> sine(8820);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.01f * float(std::sin(2 * M_PI * f * double(i) / 44100.0));
        ResonatorRunFloat(&d, sine.data(), int32_t(sine.size()), 1);
        float peak = 0;
        // Skips the first 4410 samples, 0.1 s, so that the peak is taken after the resonator has
        // built up.
        for (size_t i = 4410; i < sine.size(); ++i)
            peak = std::max(peak, std::fabs(sine[i]));
        return peak;
    };
    EXPECT_GT(response(1000.0), 20.0f * response(5000.0));
}

} // namespace
