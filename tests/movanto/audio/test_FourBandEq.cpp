/*
 * Drives a four-band equaliser effect through its public calls and compares the result with sox,
 * with a numeric check run outside the process, or with records designed directly by
 * DesignEqualiserBands. Most tests follow one path: make the effect, clear its off bit, set
 * parameters by id, start playback, run blocks through DoEffect, then read back samples or
 * records. Settings first become design records, and processing works on its own working records,
 * so the tests look at both sides. Effects are reference-counted objects that end with Release.
 * Tests that need python3 or sox skip themselves when these are not installed.
 */
#include "../AudioEffects/FilterTestSupport.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxFourBandEq.h"
#include "AudioEffects/Equaliser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// The tens digit picks the band and the units digit the setting: 0 gain, 1 frequency, 2 quality, 3
// function. The bare ids 33 and 41 used below are therefore the function of the first middle band
// and the frequency of the second.
enum : int32_t {
    VOLUME = 0,
    GAIN_LOW = 10,
    FREQ_LOW = 11,
    QUAL_LOW = 12,
    FUNC_LOW = 13,
    GAIN_HIGH = 20,
    FREQ_HIGH = 21,
    FUNC_HIGH = 23,
    GAIN_MID1 = 30,
    FREQ_MID1 = 31,
    QUAL_MID1 = 32,
    GAIN_MID2 = 40,
    FUNC_MID2 = 43
};

// The caller owns the result and must end it with Release, not delete.
CParamEQ* Make() {
    return new CParamEQ(nullptr);
}

// Applies the pairs in list order, so a later pair for the same id is the one that is applied
// last. This only stores settings; a test that needs new records must start playback or call
// Design afterwards.
void Set(CParamEQ* e, std::initializer_list<std::pair<int32_t, float>> values) {
    for (const auto& [id, v] : values)
        e->SetParameterValueById(id, v, false, false);
}

// A missing key gives NaN, and since NaN compares false with everything, an EXPECT_LT on the
// result fails instead of passing on absent output.
double Number(const std::map<std::string, std::string>& v, const char* key) {
    auto it = v.find(key);
    return it == v.end() ? std::numeric_limits<double>::quiet_NaN() : std::stod(it->second);
}

} // namespace

TEST(FourBandEqualiser, PresetsAndDefaultCells) {
    CParamEQ* e = Make();
    EXPECT_EQ(e->GetTypeId(), 102);
    EXPECT_TRUE(e->TestPlayModeBits(PLAYMODE_OFF));
    EXPECT_TRUE(e->TestCapabilities(0x30000));
    EXPECT_EQ(e->GetParameterCount(), 19);
    const char* name = e->GetFirstPresetName(nullptr, 0);
    int32_t number = 0;
    // number counts the names stepped over, so it ends as the zero-based index of the preset,
    // which ApplyPreset takes. The loop also ends on a null name, which the assertion below
    // catches.
    while (name && std::string(name) != "Phone") {
        name = e->GetNextPresetName(nullptr, nullptr, 0);
        ++number;
    }
    ASSERT_NE(name, nullptr);
    e->ApplyPreset(number, 0, 0);
    struct Case {
        int32_t id;
        float value;
    } cases[] = {{VOLUME, 2},   {GAIN_LOW, -20},  {FREQ_LOW, 800},   {QUAL_LOW, 0.6f},
                 {FUNC_LOW, 5}, {GAIN_HIGH, -12}, {FREQ_HIGH, 3000}, {FUNC_HIGH, 4},
                 {33, 0},       {FUNC_MID2, 0},   {41, 2000}};
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(e->GetParameterValueById(k.id), k.value) << k.id;
    e->Release();
}

// Off only for a flat setting without low- or high-pass bands.
TEST(FourBandEqualiser, SwitchedOnUnlessFlat) {
    struct Case {
        int32_t id;
        float value;
        bool on;
    } cases[] = {{GAIN_LOW, 0, false}, {VOLUME, 1, true},     {GAIN_MID2, 0.5f, true}, {FUNC_LOW, 4.9f, true},
                 {FUNC_HIGH, 5, true}, {FUNC_MID2, 3, false}, {GAIN_HIGH, -0.5f, true}};
    for (const Case& k : cases) {
        // A fresh effect per case keeps an earlier setting from making a later flat case look
        // switched on.
        CParamEQ* e = Make();
        // A new effect carries PLAYMODE_OFF, as the first test checks, so the bit is cleared to
        // let the settings decide.
        e->ClearPlayModeBits(PLAYMODE_OFF, false);
        Set(e, {{k.id, k.value}});
        EXPECT_EQ(e->IsSwitchedOn(), k.on) << k.id << " " << k.value;
        // Bypass wins over the settings, also for the cases that were on a moment ago.
        e->SetBypass(true);
        EXPECT_FALSE(e->IsSwitchedOn());
        e->Release();
    }
}

// Codes 4 and 5 against sox's lowpass and highpass on noise sox made.
TEST(FourBandEqualiser, PassBandsMatchSox) {
    if (!filtertest::HaveOutsideTools())
        GTEST_SKIP() << "python3 or sox is not installed";
    testsupport::ScopedTempDir dir;
    const std::string noise = dir.file("noise.wav");
    // -R keeps sox's random numbers the same from run to run and -D turns dither off, so the noise
    // is repeatable. Half a second at 44100 Hz in two channels gives 22050 * 2 = 44100 values,
    // above the 40000 asked for below.
    ASSERT_EQ(testsupport::RunCommand("sox -D -R -n -r 44100 -c 2 -b 32 -e floating-point " + noise +
                                      " synth 0.5 whitenoise vol 0.5"),
              0);
    const std::vector<float> input = filtertest::WaveSamples<float>(noise);
    ASSERT_GT(input.size(), 40000u);
    struct Case {
        int32_t function;
        float frequency, quality;
        const char* sox;
    } cases[] = {{4, 3000, 0.6f, "lowpass"},
                 {5, 800, 0.6f, "highpass"},
                 {4, 200, 2.0f, "lowpass"},
                 {5, 12000, 0.707f, "highpass"}};
    for (const Case& k : cases) {
        CParamEQ* e = Make();
        e->ClearPlayModeBits(PLAYMODE_OFF, false);
        // The gain stays at its flat default, so the function code alone has to bring the band
        // into play.
        Set(e, {{FUNC_LOW, float(k.function)}, {FREQ_LOW, k.frequency}, {QUAL_LOW, k.quality}});
        ASSERT_EQ(filtertest::Start(e, 7), 0);
        std::vector<float> ours = input;
        // in blocks of 4096 bytes, as the engine hands them
        for (size_t at = 0; at < ours.size(); at += 1024) {
            // Counts floats, not bytes: 1024 floats are 512 stereo frames. With 44100 values, 43
            // full blocks cover 44032 and the last one holds 68.
            const size_t n = std::min<size_t>(1024, ours.size() - at);
            // The effect works in place and returns the bytes it processed. The filter history has
            // to carry from block to block, or the seams would show against sox's single pass.
            ASSERT_EQ(e->DoEffect(ours.data() + at, int32_t(n * 4), -1, nullptr, nullptr), int32_t(n * 4));
        }
        filtertest::WriteF32(dir.file("ours.f32"), ours);
        std::string raw;
        const auto v =
            filtertest::RunChecks(std::string("pass ") + noise + " " + dir.file("ours.f32") + " " + k.sox + " " +
                                  std::to_string(k.frequency) + " " + std::to_string(k.quality),
                              &raw);
        EXPECT_LT(Number(v, "pass_max_difference"), 1e-4) << k.sox << " " << k.frequency << " " << raw;
        e->Release();
    }
}

// Shelves and the peaking band: the impulse response against freqz of the designed records, and
// the response curve against the impulse response.
TEST(FourBandEqualiser, ShelvesAndPeakingMatchFreqzOfTheirRecords) {
    if (!filtertest::HaveOutsideTools())
        GTEST_SKIP() << "python3 or sox is not installed";
    CParamEQ* e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_LOW, 6},
            {FREQ_LOW, 200},
            {GAIN_MID1, -8},
            {FREQ_MID1, 1000},
            {QUAL_MID1, 2},
            {GAIN_HIGH, 4},
            {FREQ_HIGH, 8000},
            {VOLUME, 2},
            {GAIN_MID2, -3},
            {FUNC_MID2, 2}});
    ASSERT_EQ(filtertest::Start(e, 7, 48000), 0);
    // The impulse has height 0.25 and LeftChannel scales by 4, so ir is the response to a unit
    // impulse and can be compared in dB without an offset.
    std::vector<float> block = filtertest::StereoImpulse(65536, 0.25f);
    ASSERT_GT(e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr), 0);
    const std::vector<float> ir = filtertest::LeftChannel(block, 4.0f);
    std::vector<float> words;
    std::string functions;
    for (int slot = 0; slot < 4; ++slot) {
        const FilterCoeffState& s = e->DesignSection(0, slot);
        // Fifteen words per slot, 60 in all, written back to back in slot order; the function
        // codes are joined in the same order so that the check can pair them.
        words.insert(words.end(), s.fc_Words, s.fc_Words + 15);
        functions += (slot ? "," : "") + std::to_string(e->DesignBand(slot).eb_Type);
    }
    // Only the second middle band had its function set here; the other codes are the defaults.
    EXPECT_EQ(functions, "1,0,2,2");
    testsupport::ScopedTempDir dir;
    filtertest::WriteF32(dir.file("ir.f32"), ir);
    filtertest::WriteF32(dir.file("words.f32"), words);
    std::string raw;
    const auto v = filtertest::RunChecks(
        "records " + dir.file("ir.f32") + " 48000 " + dir.file("words.f32") + " " + functions + " 2", &raw);
    EXPECT_LT(Number(v, "freqz_max_db"), 0.05) << raw;
    // the display curve follows what the processing does
    EqualiserCurve curve{};
    // The caller asks for a number of points and the command leaves the number it filled in the
    // same field.
    curve.points = 64;
    ASSERT_EQ(e->Command(1, &curve), 0);
    ASSERT_EQ(curve.points, 64);
    for (int p = 0; p < curve.points; p += 7) {
        std::complex<double> h = 0;
        // Radians per sample: 1000 Hz at 48000 Hz gives about 0.131. The inner loop then sums the
        // Fourier transform of ir at this one frequency.
        const double w = 2 * M_PI * curve.frequency[p] / 48000;
        for (size_t n = 0; n < ir.size(); ++n)
            h += double(ir[n]) * std::polar(1.0, -w * double(n));
        // The impulse response went through the 2 dB volume as well, so the curve has to include
        // the volume and not just the bands.
        EXPECT_NEAR(curve.magnitudeDb[p], 20 * std::log10(std::abs(h)), 0.05) << curve.frequency[p];
    }
    // A null curve and an unknown command number have different error codes.
    EXPECT_EQ(e->Command(1, nullptr), -1);
    EXPECT_EQ(e->Command(3, &curve), -10);
    e->Release();
}

TEST(FourBandEqualiser, ChangesWaitForTheNextDesign) {
    CParamEQ* e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_LOW, 6}});
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    float block[8] = {};
    e->DoEffect(block, sizeof block, -1, nullptr, nullptr);
    EXPECT_EQ(e->WorkingBand(0).eb_Frequency, 100.0f);
    Set(e, {{FREQ_LOW, 250}});
    e->DoEffect(block, sizeof block, -1, nullptr, nullptr);
    // The setting is stored but playback still runs on the old design, so the default 100 Hz stays
    // until playback is stopped and started again.
    EXPECT_EQ(e->WorkingBand(0).eb_Frequency, 100.0f);
    e->GlobalPlayStop();
    filtertest::Start(e, 7);
    e->DoEffect(block, sizeof block, -1, nullptr, nullptr);
    EXPECT_EQ(e->WorkingBand(0).eb_Frequency, 250.0f);
    // no channel count from the buffers: all 32 channel slots receive the records
    EXPECT_EQ(e->RecordCount(), 32);
    // Compares the whole record of the last channel slot with the first, not just the
    // coefficients.
    EXPECT_EQ(std::memcmp(&e->DesignSection(31, 0), &e->DesignSection(0, 0), sizeof(FilterCoeffState)), 0);
    e->Release();
}

// Designs made while the processing runs arrive whole: every working record is the design of the
// working band record beside it, and the last design is the one that stays.
TEST(FourBandEqualiser, DesignsHandOverWholeWhileProcessing) {
    CParamEQ* e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_LOW, 6}});
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    // the two the designer alternates, and the one designed at the play start
    const float frequencies[3] = {150, 3000, 100};
    FilterCoeffState reference[3];
    for (int i = 0; i < 3; ++i) {
        // The fields are gain, frequency, quality and function. Quality 1 and function 1 have to
        // equal the low band's defaults, since the effect itself is only given gain and frequency.
        EQBandParams b{6, frequencies[i], 1, 1};
        DesignEqualiserBands(&b, &reference[i], 1, 44100);
    }
    std::atomic<bool> done{false};
    std::thread designer([&] {
        for (int i = 0; i < 4000; ++i) {
            Set(e, {{FREQ_LOW, frequencies[i % 2]}});
            e->Design(false);
        }
        // Leaves 3000 Hz as the final design, which the last check expects.
        Set(e, {{FREQ_LOW, frequencies[1]}});
        e->Design(false);
        done = true;
    });
    std::vector<float> block(256, 0.0f);
    int torn = 0, checked = 0;
    auto check = [&] {
        // Runs on the processing thread between blocks, after DoEffect has had its chance to take
        // over a new design.
        const float f = e->WorkingBand(0).eb_Frequency;
        const int which = f == frequencies[0] ? 0 : f == frequencies[1] ? 1 : f == frequencies[2] ? 2 : -1;
        // Counts as torn when the frequency is none of the three, or when the first six words (24
        // bytes) belong to another design than the band record says.
        if (which < 0 || std::memcmp(e->WorkingSection(0, 0).fc_Words, reference[which].fc_Words, 6 * 4) != 0)
            ++torn;
        ++checked;
    };
    while (!done) {
        e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
        check();
    }
    // The loop may end without having picked up the last design, or may not run at all if the
    // designer finishes first. One more block after the join makes the final check certain to
    // follow the last Design call.
    designer.join();
    e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
    check();
    EXPECT_EQ(torn, 0) << checked;
    EXPECT_EQ(e->WorkingBand(0).eb_Frequency, frequencies[1]);
    e->Release();
}

// Channel buffers run each with its own records, as a block of that channel alone would.
TEST(FourBandEqualiser, ChannelBuffersAndBadBlocks) {
    CParamEQ* e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_MID1, 9}, {VOLUME, -3}});
    ASSERT_EQ(filtertest::Start(e, 5), 0);
    std::vector<float> ch[3];
    for (int c = 0; c < 3; ++c) {
        ch[c].resize(512);
        // Each channel gets its own pitch, so mixed-up channels or shared filter history would
        // show.
        for (size_t i = 0; i < ch[c].size(); ++i)
            ch[c][i] = 0.3f * float(std::sin(0.07 * double(c + 1) * double(i)));
    }
    TChannelBufferSet set{};
    set.channelCount = 3;
    set.channelBytes = 512 * 4;
    std::vector<float> copies[3];
    for (int c = 0; c < 3; ++c) {
        // Copied before the call because the channel buffers are processed in place.
        copies[c] = ch[c];
        set.channels[c] = ch[c].data();
    }
    ASSERT_EQ(e->UserSynchronCalc(nullptr, 512 * 4, &set), 0);
    for (int c = 0; c < 3; ++c) {
        // Local copies made anew for each channel, so nothing the chain writes into them reaches
        // the next channel or the effect.
        FilterCoeffState sections[4];
        EQBandParams bands[4];
        for (int s = 0; s < 4; ++s) {
            sections[s] = e->DesignSection(0, s);
            bands[s] = e->DesignBand(s);
        }
        EQChainFloat(sections, bands, 4, copies[c].data(), 512, 1, -3.0f, 1);
        // Exact equality: both paths have to do the same arithmetic in the same order.
        EXPECT_EQ(ch[c], copies[c]) << c;
    }
    // a single mono buffer is not interleaved stereo: refused, unchanged
    std::vector<float> mono = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<float> before = mono;
    EXPECT_EQ(e->UserSynchronCalc(mono.data(), 16, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(mono, before);
    e->Release();

    e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_LOW, 6}, {FUNC_HIGH, 4}});
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    float two[1] = {0.5f};
    // Two bytes are less than one float, which is refused as a format error.
    EXPECT_EQ(e->UserSynchronCalc(two, 2, nullptr), AE_ERR_FORMAT);
    std::vector<float> block(64, 0.0f);
    // In a recursive filter a NaN that enters the history would feed back into later output, so
    // the clean block after it has to come out finite.
    block[0] = std::numeric_limits<float>::quiet_NaN();
    e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
    std::vector<float> next(64, 0.25f);
    e->DoEffect(next.data(), int32_t(next.size() * 4), -1, nullptr, nullptr);
    for (float v : next)
        EXPECT_TRUE(std::isfinite(v));
    e->Release();
}

TEST(FourBandEqualiser, FactoryBuildsIt) {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    IAudioEffect* e = CreateAudioEffect(102, &s, 0, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTypeId(), 102);
    e->Release();
}

// No sample rate designs as 44100 Hz; settings past the ends give finite records.
TEST(FourBandEqualiser, NoSampleRateAndSettingsPastTheEnds) {
    CParamEQ* e = Make();
    // Sets the sample rate to zero before any play start, so Design has to fall back to 44100 Hz.
    e->SetProperty(1, 0);
    Set(e, {{GAIN_LOW, 6}, {FUNC_LOW, 4}, {FREQ_LOW, 1000}});
    e->Design(false);
    EQBandParams b{6, 1000, 1, 4};
    FilterCoeffState expect{};
    DesignEqualiserBands(&b, &expect, 1, 44100);
    EXPECT_EQ(std::memcmp(e->DesignSection(0, 0).fc_Words, expect.fc_Words, 6 * 4), 0);
    // Frequencies far above half the rate and below zero, quality of zero and less, a huge gain
    // and a NaN gain.
    Set(e, {{FREQ_LOW, 1e9f},
            {QUAL_LOW, 0},
            {GAIN_MID1, 1e6f},
            {FREQ_MID1, -5},
            {QUAL_MID1, -1},
            {FUNC_HIGH, 2},
            {GAIN_HIGH, std::numeric_limits<float>::quiet_NaN()}});
    e->Design(false);
    // Takes the four slots of channel 0 as one array, so they have to lie next to each other in
    // memory.
    EXPECT_EQ(SectionRecordsInvalid(&e->DesignSection(0, 0), 4), 0);
    EqualiserCurve curve{};
    EXPECT_EQ(e->Command(1, &curve), 0); // no rate: the curve is left alone
    EXPECT_EQ(curve.points, 0);
    e->Release();
}

// Playing at another rate designs the records again, also when no setting changed.
TEST(FourBandEqualiser, AnotherRateDesignsAgain) {
    CParamEQ* e = Make();
    e->ClearPlayModeBits(PLAYMODE_OFF, false);
    Set(e, {{GAIN_LOW, 6}, {FUNC_LOW, 4}, {FREQ_LOW, 1000}});
    ASSERT_EQ(filtertest::Start(e, 7, 44100), 0);
    e->GlobalPlayStop();
    // The cutoff is relative to the rate, 1000/44100 against 1000/96000, so records kept from the
    // first start would not match the ones designed below.
    ASSERT_EQ(filtertest::Start(e, 7, 96000), 0);
    EQBandParams b{6, 1000, 1, 4};
    FilterCoeffState expect{};
    DesignEqualiserBands(&b, &expect, 1, 96000);
    EXPECT_EQ(std::memcmp(e->DesignSection(0, 0).fc_Words, expect.fc_Words, 6 * 4), 0);
    e->Release();
}
