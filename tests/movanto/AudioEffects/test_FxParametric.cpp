/*
 * Checks a parametric filter, its presets and a ten-band graphic equaliser, from settings through
 * coefficients to the sound, and their handling of bad blocks. Setting a parameter designs a
 * peaking section at once; the tests then pass a block through DoEffect or UserSynchronCalc and
 * look at the samples. For the response tests an impulse goes through the effect and an outside
 * script compares the left channel's answer with scipy, sox and swh. DesignCount, CurrentDesign,
 * PreviousDesign and Block show when a section was redesigned, for what, and with which
 * coefficients and memory. Tests that install the allocation failure hook remove it again before
 * normal work goes on.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxGraphicEq.h"
#include "AudioEffects/Equaliser.h"
#include "AudioEffects/FxParametric.h"
#include "FilterTestSupport.h"
#include "RuViCore/CoreMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Builds the effect through the factory at 44100 Hz, as opposed to the tests that construct a
// class directly. The caller owns the result and must release it.
IAudioEffect* Make(int32_t type) {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.sampleRate = 44100;
    return CreateAudioEffect(type, &s, 0, nullptr);
}

// The left channel's impulse response of an effect started in stereo float.
std::vector<float> ImpulseResponse(IAudioEffect* e, int32_t frames) {
    // The impulse is 0.25 and the result is scaled by 4, which gives the response to a unit
    // impulse while the signal itself stays well below full scale.
    std::vector<float> block = filtertest::StereoImpulse(frames, 0.25f);
    e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
    return filtertest::LeftChannel(block, 4.0f);
}

// A missing key becomes NaN, which fails both EXPECT_LT and EXPECT_NEAR, so an incomplete answer
// from the script cannot pass as a match.
double Number(const std::map<std::string, std::string>& v, const char* key) {
    auto it = v.find(key);
    return it == v.end() ? std::numeric_limits<double>::quiet_NaN() : std::stod(it->second);
}

// Runs the peaking check over an impulse response with the bands (f0, B, gain dB) it should hold.
void CheckPeakingResponse(const std::vector<float>& ir, int32_t fs,
                          const std::vector<std::array<double, 3>>& bands, bool centre) {
    testsupport::ScopedTempDir dir;
    filtertest::WriteF32(dir.file("ir.f32"), ir);
    // The script takes the file, the sample rate and then three numbers for each band, in the
    // order centre, bandwidth, gain.
    std::string args = "peaking " + dir.file("ir.f32") + " " + std::to_string(fs);
    for (const auto& b : bands)
        args += " " + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]);
    std::string raw;
    const auto v = filtertest::RunChecks(args, &raw);
    // In a helper ASSERT returns only from the helper, so the calling test goes on and still
    // releases its effect.
    ASSERT_FALSE(v.empty()) << raw;
    EXPECT_LT(Number(v, "freqz_max_db"), 0.05) << raw;
    // The centre gain is compared only when one band is active; with several, the neighbours also
    // add to the gain at bands[0]'s centre.
    if (!centre)
        return;
    const double gain = bands[0][2];
    EXPECT_NEAR(Number(v, "centre_ours"), gain, 0.3) << raw;
    EXPECT_NEAR(Number(v, "centre_sox"), Number(v, "centre_ours"), 0.3) << raw;
    // A missing swh result counts as a failure and not as a skip, unlike missing python3 or sox.
    if (v.count("centre_swh"))
        EXPECT_NEAR(Number(v, "centre_swh"), Number(v, "centre_ours"), 0.3) << raw;
    else
        ADD_FAILURE() << "swh singlePara gave no output: " << raw;
}

} // namespace

TEST(ParametricFilter, ClassesRangesDefaultsAndPlayModes) {
    // Type is what the factory is asked for and answers what the effect calls itself; they differ
    // for 120, which answers 122. Frequencies are exponents in 20 * 10^x Hz, so 0.5 is 63 Hz, 2 is
    // 2000 Hz and 3 is 20000 Hz. Of the types listed only 121 starts without the off bit.
    struct Case {
        int32_t type, answers;
        float fmin, fmax, fdef, gmin, gmax, gdef, qmax, qdef;
        bool off;
    } cases[] = {
        {121, 121, 0.477f, 3, 2, -20.5f, 20.5f, 0, 5, 1, false},
        {120, 122, 0.5f, 3, 2, -18, 18, 0, 5, 1, true},
        {122, 122, 0.5f, 3, 2, -18, 18, 0, 5, 1, true},
        {123, 123, 1, 2, 2, -18, 18, 16, 1, 1, true},
        {124, 124, 0.5f, 3, 1, -18, 18, -16, 5, 4, true},
        {125, 125, 0.5f, 3, 2.8f, -18, 18, -16, 5, 4, true},
        {126, 126, 0.5f, 3, 2, -18, 18, 16, 5, 2, true},
        {127, 127, 0.5f, 3, 2.8f, -18, 18, 16, 5, 2, true},
    };
    for (const Case& k : cases) {
        IAudioEffect* e = Make(k.type);
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->GetTypeId(), k.answers);
        float lo, hi, def;
        ASSERT_TRUE(e->GetParameterRangeById(PEQ_FREQUENCY, &lo, &hi, &def));
        EXPECT_FLOAT_EQ(lo, k.fmin);
        EXPECT_FLOAT_EQ(hi, k.fmax);
        EXPECT_FLOAT_EQ(def, k.fdef);
        ASSERT_TRUE(e->GetParameterRangeById(PEQ_DAMPING, &lo, &hi, &def));
        EXPECT_FLOAT_EQ(lo, k.gmin);
        EXPECT_FLOAT_EQ(hi, k.gmax);
        EXPECT_FLOAT_EQ(def, k.gdef);
        ASSERT_TRUE(e->GetParameterRangeById(PEQ_QUALITY, &lo, &hi, &def));
        EXPECT_FLOAT_EQ(hi, k.qmax);
        EXPECT_FLOAT_EQ(def, k.qdef);
        ASSERT_TRUE(e->GetParameterRangeById(PEQ_VOLUME, &lo, &hi, &def));
        EXPECT_FLOAT_EQ(lo, -12.5f);
        EXPECT_EQ(e->TestPlayModeBits(PLAYMODE_OFF), k.off) << k.type;
        EXPECT_EQ(e->GetParameterCount(), 4);
        e->Release();
    }
}

// The section against scipy's freqz of the coefficients' formulas, and its centre gain against
// sox's equalizer and swh's singlePara.
TEST(ParametricFilter, ResponseMatchesFreqzAndCentreGainMatchesPeers) {
    if (!filtertest::HaveOutsideTools())
        GTEST_SKIP() << "python3 or sox is not installed";
    struct Case {
        float frequency, damping, quality;
        int32_t fs;
    } cases[] = {{2.0f, 12.0f, 1.0f, 44100},
                 {1.0f, -12.0f, 2.0f, 48000},
                 {2.5f, 6.0f, 1.0f, 44100},
                 {1.5f, 18.0f, 4.0f, 44100}};
    for (const Case& k : cases) {
        auto* e = new CParametricEQ(true);
        // Starting before the parameters are set gives the filter the row's sample rate, for which
        // the sections are then designed.
        ASSERT_EQ(filtertest::Start(e, 7, k.fs), 0);
        e->SetParameterValueById(PEQ_FREQUENCY, k.frequency, true, false);
        e->SetParameterValueById(PEQ_QUALITY, k.quality, true, false);
        e->SetParameterValueById(PEQ_DAMPING, k.damping, true, false);
        const double f0 = 20.0 * std::pow(10.0, double(k.frequency));
        // A cut is designed twice as wide as a boost of the same quality. The row with 1.0, -12 dB
        // and quality 2 has its centre at 200 Hz and a bandwidth of 2 * 200 / 2 = 200 Hz.
        const double bandwidth = (k.damping > 0 ? 1.0 : 2.0) * f0 / k.quality;
        EXPECT_NEAR(e->CurrentDesign()[1], bandwidth, 1e-3 * bandwidth);
        SCOPED_TRACE(testing::Message() << "f0 " << f0 << " gain " << k.damping << " fs " << k.fs);
        CheckPeakingResponse(ImpulseResponse(e, 65536), k.fs, {{f0, bandwidth, k.damping}}, true);
        e->Release();
    }
}

TEST(ParametricFilter, SwitchedOnOnlyWithGainOrVolume) {
    // The gain has to exceed 0.1 dB in either direction; 0.1 itself still counts as flat. A volume
    // alone is enough to switch the filter on.
    struct Case {
        float damping, volume;
        bool on;
    } cases[] = {{0, 0, false},    {0.1f, 0, false},  {-0.1f, 0, false},
                 {0.11f, 0, true}, {-0.11f, 0, true}, {0, 1, true}};
    for (const Case& k : cases) {
        auto* e = new CParametricEQ(true);
        e->SetParameterValueById(PEQ_DAMPING, k.damping, true, false);
        e->SetParameterValueById(PEQ_VOLUME, k.volume, true, false);
        EXPECT_EQ(e->IsSwitchedOn(), k.on) << k.damping << " " << k.volume;
        ASSERT_EQ(filtertest::Start(e, 7), 0);
        std::vector<float> block = {0.1f, -0.2f, 0.3f, 0.4f, 0.0f, 0.5f, -0.5f, 0.25f};
        const std::vector<float> before = block;
        e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
        // The comparison works both ways: a filter that is off must leave each sample as it was,
        // and one that is on must change the block.
        EXPECT_EQ(block == before, !k.on) << k.damping << " " << k.volume;
        e->Release();
    }
}

TEST(ParametricFilter, VolumeAppliesAtOnceWithoutRedesign) {
    // A positive volume is taken in dB as it stands, but a negative one counts three times: -4
    // means -12 dB, a gain of 10^-0.6 = 0.251, and -12.5 means -37.5 dB.
    struct Case {
        float volume;
        double gain;
    } cases[] = {
        {-12.5f, std::pow(10.0, -37.5 / 20)}, {12.5f, std::pow(10.0, 12.5 / 20)}, {-4, std::pow(10.0, -0.6)}};
    for (const Case& k : cases) {
        auto* e = new CParametricEQ(true);
        e->SetParameterValueById(PEQ_DAMPING, 6.0f, true, false);
        // Taken after the damping has been set, so that only a redesign caused by the volume could
        // raise the count.
        const int32_t designs = e->DesignCount();
        e->SetParameterValueById(PEQ_VOLUME, k.volume, true, false);
        EXPECT_EQ(e->DesignCount(), designs);
        // The small constant is added because the gain at -37.5 dB is only 0.0133, where a purely
        // relative tolerance gets very tight.
        EXPECT_NEAR(e->OutputGain(), k.gain, 1e-6 * k.gain + 1e-9);
        e->Release();
    }
}

// A 16-bit result is rounded and held within the sample range.
TEST(ParametricFilter, SixteenBitResultsAreClamped) {
    auto* e = new CParametricEQ(true);
    // 12.5 dB is a factor of 4.217, so 20000 would become 84339 and is held at 32767, while 1000
    // becomes 4217 and shows the rounding. The damping stays at 0, so no peak is mixed in.
    e->SetParameterValueById(PEQ_VOLUME, 12.5f, true, false);
    ASSERT_EQ(filtertest::Start(e, 6), 0);
    int16_t block[4] = {20000, -20000, 1000, -1000};
    e->DoEffect(block, sizeof block, -1, nullptr, nullptr);
    EXPECT_EQ(block[0], 32767);
    EXPECT_EQ(block[1], -32768);
    EXPECT_EQ(block[2], int16_t(std::nearbyint(1000 * std::pow(10.0, 12.5 / 20))));
    e->Release();
}

// A reset while playing leaves a switched-on preset filter working: it designs afresh.
TEST(ParametricFilter, ResetWhilePlayingKeepsTheSectionWorking) {
    auto* e = static_cast<CFilterPreset*>(Make(124));
    ASSERT_NE(e, nullptr);
    // Type 124 comes from the factory switched off, and in that state the comparison below would
    // prove nothing about the section.
    e->ClearPlayModeBits(PLAYMODE_OFF, true);
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    // A second filter with the same settings but no reset serves as the reference.
    auto* fresh = static_cast<CFilterPreset*>(Make(124));
    fresh->ClearPlayModeBits(PLAYMODE_OFF, true);
    ASSERT_EQ(filtertest::Start(fresh, 7), 0);
    e->Reset();
    EXPECT_NE(e->Block()[PEQ_G0], 0.0f);
    // PreviousDesign holds the last design that succeeded, as the failed-measurement test shows.
    // Equality with CurrentDesign therefore means that the reset ended with the wanted design
    // carried out.
    for (int w = 0; w < PEQ_DESIGN_WORDS; ++w)
        EXPECT_EQ(e->PreviousDesign()[w], e->CurrentDesign()[w]) << w;
    std::vector<float> a(512), b;
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = 0.5f * float(std::sin(0.05 * double(i)));
    b = a;
    e->DoEffect(a.data(), int32_t(a.size() * 4), -1, nullptr, nullptr);
    fresh->DoEffect(b.data(), int32_t(b.size() * 4), -1, nullptr, nullptr);
    // Exact equality is meant: after the reset the filter must have the same coefficients and the
    // same empty memory as one that was just started.
    EXPECT_EQ(a, b);
    // Two silent outputs would also be equal, so the energy shows that the section really passes
    // the signal.
    float energy = 0;
    for (float v : a)
        energy += v * v;
    EXPECT_GT(energy, 1.0f);
    e->Release();
    fresh->Release();
}

// A measurement asked again (kept from the first time) gives the same bits as the first and as a
// thread measuring it afresh, for a table of settings; a refused buffer still fails it.
TEST(ParametricFilter, RepeatedMeasurementsGiveTheSameBits) {
    struct Case {
        double f0, bandwidth, gainDb;
        int32_t fs;
    } cases[] = {{1000.0, 200.0, 6.0, 44100}, {60.0, 30.0, -12.0, 48000}, {9000.0, 4500.0, 3.0, 44100}};
    struct Result {
        bool ok;
        double g0;
        float memory[4];
        // Comparing bytes is stricter than ==, which treats 0 and -0 as equal and a NaN as unequal
        // to itself.
        bool operator==(const Result& o) const {
            return ok == o.ok && std::memcmp(&g0, &o.g0, sizeof g0) == 0 &&
                   std::memcmp(memory, o.memory, sizeof memory) == 0;
        }
    };
    auto measure = [](const Case& c) {
        Result r{};
        const PeakingCoefficients k = PeakingCoefficientsFor(c.f0, c.bandwidth, c.gainDb, c.fs);
        r.ok = MeasurePeakingNormalisation(k, c.f0, c.fs, &r.g0, r.memory);
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f0);
        const Result first = measure(c), again = measure(c);
        Result fresh{};
        // The thread is joined at once, so the references it captures stay valid and the two
        // threads never measure at the same time.
        std::thread([&] { fresh = measure(c); }).join();
        EXPECT_TRUE(first.ok);
        EXPECT_TRUE(first == again);
        EXPECT_TRUE(first == fresh);
        EXPECT_GT(first.g0, 0.0);
        // Refuses only requests of exactly 2080 bytes with type 32 and lets others through. This
        // case has been measured before, so its failure shows that the buffers are asked for even
        // when the result is already kept.
        SetCoreAllocFailureHook([](int32_t size, TMemoryType type) { return size == 2080 && type == 32; });
        EXPECT_FALSE(measure(c).ok);
        // Without this the first measurement of the next row would fail as well.
        SetCoreAllocFailureHook(nullptr);
    }
}

// A design whose measurement buffers cannot be had keeps the old coefficients, and is tried again.
TEST(ParametricFilter, FailedMeasurementKeepsOldCoefficientsAndIsNotRecorded) {
    auto* e = new CParametricEQ(true);
    e->SetParameterValueById(PEQ_DAMPING, 6.0f, true, false);
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    // Block() points into the live filter, so the coefficients, the words before PEQ_MEMORY, are
    // copied for comparison. The filter memory after them is not part of the check.
    const std::vector<float> block(e->Block(), e->Block() + PEQ_MEMORY);
    const std::vector<float> previous(e->PreviousDesign(), e->PreviousDesign() + PEQ_DESIGN_WORDS);
    const int32_t designs = e->DesignCount();
    SetCoreAllocFailureHook([](int32_t size, TMemoryType type) { return size == 2080 && type == 32; });
    // The new frequency calls for a redesign, and the hook makes its measurement fail.
    e->SetParameterValueById(PEQ_FREQUENCY, 2.5f, true, false);
    SetCoreAllocFailureHook(nullptr);
    EXPECT_EQ(std::vector<float>(e->Block(), e->Block() + PEQ_MEMORY), block);
    EXPECT_EQ(std::vector<float>(e->PreviousDesign(), e->PreviousDesign() + PEQ_DESIGN_WORDS), previous);
    // The count covers finished designs only, so the failed attempt must not show in it.
    EXPECT_EQ(e->DesignCount(), designs);
    EXPECT_NE(e->Block()[PEQ_G0], 0.0f);
    // the same settings again design now
    e->UpdateParameter(-1);
    EXPECT_EQ(e->DesignCount(), designs + 1);
    EXPECT_NEAR(e->CurrentDesign()[0], 20.0 * std::pow(10.0, 2.5), 0.01);
    e->Release();
}

TEST(ParametricFilter, BadBlocksAreRefusedOrRecovered) {
    auto* e = new CParametricEQ(true);
    e->SetParameterValueById(PEQ_DAMPING, 6.0f, true, false);
    ASSERT_EQ(filtertest::Start(e, 5), 0);
    std::vector<float> mono = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<float> monoBefore = mono;
    // A mono format is answered with AE_ERR_FAILED, whereas a block shorter than a frame, further
    // down, gives AE_ERR_FORMAT. In both cases the samples must stay as they were.
    EXPECT_EQ(e->UserSynchronCalc(mono.data(), 16, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(mono, monoBefore);
    e->Release();

    e = new CParametricEQ(true);
    e->SetParameterValueById(PEQ_DAMPING, 6.0f, true, false);
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    float two[2] = {0.5f, 0.5f};
    EXPECT_EQ(e->UserSynchronCalc(two, 2, nullptr), AE_ERR_FORMAT);
    EXPECT_EQ(two[0], 0.5f);
    // a NaN and then a denormal tail: the memory starts again from 0 and later blocks are finite
    std::vector<float> block(64, 0.0f);
    // In a recursive filter a single NaN would feed back through the memory and spoil each later
    // sample, so the memory has to be finite again when the block ends.
    block[0] = std::numeric_limits<float>::quiet_NaN();
    e->DoEffect(block.data(), int32_t(block.size() * 4), -1, nullptr, nullptr);
    for (int w = PEQ_MEMORY; w < PEQ_BLOCK_WORDS; ++w)
        EXPECT_TRUE(std::isfinite(e->Block()[w])) << w;
    // 1e-39 lies below the smallest normal float, about 1.18e-38, so these samples are denormal
    // themselves. The memory may then hold zero or normal values, but no denormals, which can slow
    // the processor down badly.
    std::vector<float> tail(4096, 1e-39f);
    e->DoEffect(tail.data(), int32_t(tail.size() * 4), -1, nullptr, nullptr);
    for (int w = PEQ_MEMORY; w < PEQ_BLOCK_WORDS; ++w) {
        const float v = e->Block()[w];
        EXPECT_TRUE(v == 0.0f || std::fabs(v) >= std::numeric_limits<float>::min()) << w << " " << v;
    }
    std::vector<float> next(64, 0.25f);
    e->DoEffect(next.data(), int32_t(next.size() * 4), -1, nullptr, nullptr);
    for (float v : next)
        EXPECT_TRUE(std::isfinite(v));
    e->Release();
}

TEST(ParametricFilter, PresetDisplayValuesDriveTheirParameters) {
    struct Case {
        int32_t type, display, id;
        float min, max;
    } cases[] = {
        {123, 0, PEQ_FREQUENCY, 1, 2}, {123, 1, PEQ_QUALITY, 0.1f, 1}, {124, 1, PEQ_DAMPING, -18, 18}};
    for (const Case& k : cases) {
        IAudioEffect* e = Make(k.type);
        ASSERT_NE(e->NewDisplayHandle(k.display, 60.0f), nullptr);
        // Position 60 of 240 is a quarter of the range, so the frequency of type 123, which runs
        // from 1 to 2, becomes 1.25.
        EXPECT_NEAR(e->GetParameterValueById(k.id), k.min + (k.max - k.min) * 0.25f, 1e-5);
        EXPECT_EQ(e->GetDisplayValue(k.display), 60.0f);
        e->Release();
    }
    auto* plain = new CParametricEQ(true);
    // The plain class has no display values to report and answers 0.
    EXPECT_EQ(plain->GetDisplayValue(0), 0.0f);
    plain->Release();
}

// ---- the graphic equaliser ---------------------------------------------------------------------

TEST(GraphicEqualiser, FlatSettingPassesTheBlockUntouched) {
    IAudioEffect* e = Make(101);
    ASSERT_NE(e, nullptr);
    // With the off bit cleared, the flat preset is the only reason left for the equaliser to count
    // as switched off.
    e->ClearPlayModeBits(PLAYMODE_OFF, true);
    e->ApplyPreset(0, 0, 0); // "None"
    EXPECT_FALSE(e->IsSwitchedOn());
    ASSERT_EQ(filtertest::Start(e, 7), 0);
    std::vector<float> block = {0.1f, -0.2f, 0.3f, 0.4f};
    const std::vector<float> before = block;
    e->DoEffect(block.data(), 16, -1, nullptr, nullptr);
    EXPECT_EQ(block, before);
    e->Release();
}

TEST(GraphicEqualiser, CentreFrequencyQuery) {
    auto* e = new CGraphicEQ(nullptr);
    // Command 1 reads a band number from the float, rounds it and writes the centre frequency back
    // into the same variable. So 2.4 means band 2 and gives 310, while 9.6 rounds to 10 and -0.6
    // to -1, both outside the ten bands: the answer is -1 and the value becomes 0.
    struct Case {
        float in;
        int32_t answer;
        float out;
    } cases[] = {{2.4f, 0, 310}, {9.6f, -1, 0}, {-0.4f, 0, 60}, {9.4f, 0, 16000}, {-0.6f, -1, 0}};
    for (const Case& k : cases) {
        float v = k.in;
        EXPECT_EQ(e->Command(1, &v), k.answer) << k.in;
        EXPECT_EQ(v, k.out) << k.in;
    }
    EXPECT_EQ(e->Command(1, nullptr), -1);
    float v = 1;
    // An unknown command has its own answer, -10, distinct from the -1 for a bad argument.
    EXPECT_EQ(e->Command(2, &v), -10);
    e->Release();
}

TEST(GraphicEqualiser, PresetRedesignsOnlyTheBandsItChanges) {
    auto* e = new CGraphicEQ(nullptr);
    e->ClearPlayModeBits(PLAYMODE_OFF, true);
    int32_t before[CGraphicEQ::kBands];
    for (int i = 0; i < CGraphicEQ::kBands; ++i)
        before[i] = e->Band(i)->DesignCount();
    const char* name = e->GetFirstPresetName(nullptr, 0);
    int32_t number = 0;
    // ApplyPreset takes a position, not a name, so number counts the steps from the first preset.
    // A null name ends the search, and the assertion after the loop then reports the preset as
    // missing.
    while (name && std::string(name) != "Phone Simulation") {
        name = e->GetNextPresetName(nullptr, nullptr, 0);
        ++number;
    }
    ASSERT_NE(name, nullptr);
    e->ApplyPreset(number, 0, 0);
    // Bands 3 and 7 have 0 dB in this preset, as the gains in the next test show, and so keep the
    // design they had.
    const bool changed[CGraphicEQ::kBands] = {true, true, true, false, true, true, true, false, true, true};
    for (int i = 0; i < CGraphicEQ::kBands; ++i)
        EXPECT_EQ(e->Band(i)->DesignCount() > before[i], changed[i]) << i;
    e->Release();
}

// Band 3 alone, and the "Phone Simulation" setting, against freqz and the peers.
TEST(GraphicEqualiser, ResponseMatchesFreqzOfItsSections) {
    if (!filtertest::HaveOutsideTools())
        GTEST_SKIP() << "python3 or sox is not installed";
    {
        auto* e = new CGraphicEQ(nullptr);
        e->ClearPlayModeBits(PLAYMODE_OFF, true);
        ASSERT_EQ(filtertest::Start(e, 7), 0);
        e->SetParameterValueById(3, 12.5f, true, false);
        // Band 3 has its centre at 600 Hz, and for a boost the bandwidth equals the centre, hence
        // 600 twice.
        CheckPeakingResponse(ImpulseResponse(e, 65536), 44100, {{600, 600, 12.5}}, true);
        e->Release();
    }
    {
        auto* e = new CGraphicEQ(nullptr);
        e->ClearPlayModeBits(PLAYMODE_OFF, true);
        ASSERT_EQ(filtertest::Start(e, 7, 48000), 0);
        const float gains[CGraphicEQ::kBands] = {-12.5f, -12.5f, -12.5f, 0,      3.3f,
                                                 5.8f,   5.3f,   0,      -12.5f, -12.5f};
        std::vector<std::array<double, 3>> bands;
        for (int i = 0; i < CGraphicEQ::kBands; ++i) {
            e->SetParameterValueById(i, gains[i], true, false);
            const double f = CGraphicEQ::CentreFrequency(i);
            // Bands within 0.1 dB of flat do not switch on and are left out of the expected
            // response. As in the single filter, a cut is twice as wide: band 0 at 60 Hz with
            // -12.5 dB has 120 Hz.
            if (std::fabs(gains[i]) > 0.1f)
                bands.push_back({f, gains[i] > 0 ? f : 2 * f, gains[i]});
        }
        CheckPeakingResponse(ImpulseResponse(e, 65536), 48000, bands, false);
        e->Release();
    }
}

TEST(GraphicEqualiser, MonoBlocksAreRefusedUnchanged) {
    auto* e = new CGraphicEQ(nullptr);
    e->ClearPlayModeBits(PLAYMODE_OFF, true);
    // One band needs some gain, because a flat equaliser would leave the block unchanged anyway
    // and the refusal would prove nothing.
    e->SetParameterValueById(2, 6.0f, true, false);
    ASSERT_EQ(filtertest::Start(e, 5), 0);
    std::vector<float> block = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<float> before = block;
    EXPECT_EQ(e->UserSynchronCalc(block.data(), 16, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(block, before);
    e->Release();
}

// Settings past the ends design as the ends; no sample rate designs for 44100 Hz.
TEST(ParametricFilter, OutOfRangeSettingsAndNoSampleRate) {
    // The reference gets the values that the wild settings should end up as: 20.5 for a damping of
    // 300, 0.1 for a quality of -5, and 44100 Hz for a rate of 0.
    auto* reference = new CParametricEQ(true);
    reference->SetProperty(1, 44100);
    reference->SetParameterValueById(PEQ_DAMPING, 20.5f, true, false);
    reference->SetParameterValueById(PEQ_QUALITY, 0.1f, true, false);
    auto* e = new CParametricEQ(true);
    e->SetProperty(1, 0);
    e->SetParameterValueById(PEQ_DAMPING, 300.0f, true, false);
    e->SetParameterValueById(PEQ_QUALITY, -5.0f, true, false);
    e->SetParameterValueById(PEQ_FREQUENCY, std::numeric_limits<float>::quiet_NaN(), true, false);
    reference->SetParameterValueById(PEQ_FREQUENCY, 2.0f, true, false); // NaN takes the default
    // This compares the finished designs, not the stored parameters, so it holds wherever the
    // limits are applied on the way.
    for (int w = 0; w < PEQ_DESIGN_WORDS; ++w)
        EXPECT_FLOAT_EQ(e->CurrentDesign()[w], reference->CurrentDesign()[w]) << w;
    for (int w = 0; w < PEQ_DESIGN_WORDS; ++w)
        EXPECT_TRUE(std::isfinite(e->CurrentDesign()[w])) << w;
    e->Release();
    reference->Release();
}
