/*
 * Feeds synthetic and sox-made blocks to a volume meter and a spectrum analyzer, and checks the
 * levels they hold and the decibels they report. Started builds an effect, clears its off bit and
 * starts it; format 6 goes with 16-bit samples here and format 7 with floats. A test then passes a
 * block to UserSynchronCalc, with the length in bytes, and reads levels through parameters or
 * accessors. Reading a CObjectVolume level also lowers it, so the number and order of reads matter
 * there, while the analyzer's peaks fall when a quieter block arrives. The caller owns each effect
 * and ends it with Release.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxMeters.h"
#include "AudioEffects/EffectChunks.h"
#include "FilterTestSupport.h"
#include "MemoryMmioFiles.h"
#include "RuViCore/CoreMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace {

// Uses EXPECT because ASSERT needs a function returning void; after a failed start the test goes
// on with the effect and still releases it.
template <typename E> E* Started(int32_t format, int32_t rate = 44100) {
    auto* e = new E();
    e->ClearPlayModeBits(PLAYMODE_OFF, true);
    EXPECT_EQ(filtertest::Start(e, format, rate), 0);
    return e;
}

// The added 1 keeps level 0 finite at -90.3 dB and makes 32767 exactly 0 dB.
double Db(int32_t v) {
    return 20.0 * std::log10((double(v) + 1.0) / 32768.0);
}

// Turns "3,5,7" into three numbers; an empty string gives an empty vector, and a field that is no
// number makes stoi throw.
std::vector<int32_t> Integers(const std::string& csv) {
    std::vector<int32_t> v;
    std::stringstream s(csv);
    std::string item;
    while (std::getline(s, item, ','))
        v.push_back(std::stoi(item));
    return v;
}

} // namespace

TEST(MeterLevel, RiseAtOnceFallByTheDivisorAndCap) {
    // A stored 1000 with a quiet input falls to 1000 / 4 = 250; divisor 1 holds it, and divisor 0
    // is not divided by but leaves the level alone. A rise ignores the divisor, 40000 stops at
    // 32768 only with the cap, and NaN changes nothing.
    struct Case {
        int32_t stored;
        double measured;
        int32_t divisor;
        bool cap;
        int32_t expect;
    } cases[] = {{1000, 10, 4, false, 250},     {1000, 600.9, 1, false, 1000}, {100, 40000, 1, true, 32768},
                 {100, 40000, 4, false, 40000}, {1000, 5, 0, false, 1000},     {0, std::nan(""), 1, true, 0}};
    for (const Case& k : cases) {
        int32_t v = k.stored;
        UpdateMeterLevel(&v, k.measured, k.divisor, k.cap);
        EXPECT_EQ(v, k.expect) << k.stored << " " << k.measured;
    }
}

TEST(ObjectVolume, FullScaleSquareFallsTwelveDecibelsEachRead) {
    auto* e = Started<CObjectVolume>(6);
    std::vector<int16_t> block(512);
    // Each polarity lasts eight samples, four stereo frames, so both channels carry the same wave.
    // Its peak is 32768, from the negative half.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (i / 8) % 2 ? -32768 : 32767;
    ASSERT_EQ(e->UserSynchronCalc(block.data(), int32_t(block.size() * 2), nullptr), 0);
    const int32_t reads[] = {32768, 8192, 2048};
    for (int32_t v : reads) {
        EXPECT_NEAR(e->GetParameterValueById(0), Db(v), 1e-4) << v;
    }
    // The right channel starts at 32768 again although the left was already read three times: each
    // channel falls by its own reads, a quarter or 12.04 dB a time.
    for (int32_t v : reads)
        EXPECT_NEAR(e->GetParameterValueById(1), Db(v), 1e-4) << v;
    EXPECT_FLOAT_EQ(e->GetParameterValueById(7), -70.0f);
    e->Release();
}

TEST(Meters, SilenceAndRangesAndRefusedBlocks) {
    auto* v = Started<CObjectVolume>(7);
    auto* a = Started<CAnalyzer>(7);
    std::vector<float> silence(1024, 0.0f);
    EXPECT_EQ(v->UserSynchronCalc(silence.data(), 4096, nullptr), 0);
    EXPECT_EQ(a->UserSynchronCalc(silence.data(), 4096, nullptr), 0);
    // Silence shows the floor of each scale: -70 for the volume meter, -82 for the analyzer's
    // peaks (ids 0 and 1) and -42 for its bands (ids 2 to 21).
    EXPECT_FLOAT_EQ(v->GetParameterValueById(0), -70.0f);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(0), -82.0f);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(2), -42.0f);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(21), -42.0f);
    float lo, hi, def;
    EXPECT_TRUE(a->GetParameterRangeById(1, &lo, &hi, &def));
    EXPECT_EQ(lo, -82.0f);
    EXPECT_EQ(hi, 6.0f);
    // 22 is one past the last id, and in the next line a null output pointer is refused as well.
    EXPECT_FALSE(a->GetParameterRangeById(22, &lo, &hi, &def));
    EXPECT_FALSE(v->GetParameterRangeById(0, &lo, nullptr, &def));
    EXPECT_STREQ(v->GetParameterNameById(1), "right volume");
    EXPECT_EQ(v->UserSynchronCalc(nullptr, 64, nullptr), AE_ERR_FORMAT);
    EXPECT_EQ(v->UserSynchronCalc(silence.data(), 3, nullptr), AE_ERR_FORMAT);
    EXPECT_EQ(a->UserSynchronCalc(nullptr, 64, nullptr), AE_ERR_FORMAT);
    // setting a computed value does nothing
    a->SetParameterValueById(0, 3.0f, true, false);
    EXPECT_FLOAT_EQ(a->GetParameterValueById(0), -82.0f);
    v->Release();
    a->Release();
}

TEST(Analyzer, FloatPeakOfOneCountsAs32763AndNaNIsIgnored) {
    auto* a = Started<CAnalyzer>(7);
    // Left takes 1.0, -0.25 and 0, right takes 0.5, NaN and 0, so the NaN follows the right
    // channel's peak and must not disturb it.
    std::vector<float> block = {1.0f, 0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 0, 0};
    ASSERT_EQ(a->UserSynchronCalc(block.data(), int32_t(block.size() * 4), nullptr), 0);
    EXPECT_EQ(a->PeakLevel(0), 32763);
    EXPECT_EQ(a->PeakLevel(1), int32_t(0.5 * 32767));
    // the next quieter block lets the peak fall by 4
    std::vector<float> quiet(6, 0.0f);
    a->UserSynchronCalc(quiet.data(), 24, nullptr);
    // This is integer division: 32763 / 4 = 8190.
    EXPECT_EQ(a->PeakLevel(0), 32763 / 4);
    a->Release();
}

// Window sizes by block length; each analyzer keeps its own fill position; long blocks run to
// their end; after the first block nothing is allocated.
TEST(Analyzer, WindowSizeFillPositionAndLongBlocks) {
    auto* a = Started<CAnalyzer>(6);
    auto* b = Started<CAnalyzer>(6);
    std::vector<int16_t> block(2 * 70000);
    // Dividing i by 2 gives both channels of a frame the same phase. At 44100 Hz a step of 0.3
    // radians is about 2106 Hz.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(8000 * std::sin(0.3 * double(i / 2)));
    a->UserSynchronCalc(block.data(), 400, nullptr); // 256 points: peaks only
    EXPECT_EQ(a->FillPosition(), 0);
    EXPECT_GT(a->PeakLevel(0), 0);
    a->UserSynchronCalc(block.data(), 1000, nullptr); // 512 points, 250 frames
    EXPECT_EQ(a->FillPosition(), 250);
    EXPECT_EQ(b->FillPosition(), 0);
    a->UserSynchronCalc(block.data(), 1000, nullptr);
    EXPECT_EQ(a->FillPosition(), 500);
    // 500 frames do not fill the 512-point window, so no band has been computed yet.
    EXPECT_EQ(a->BandLevel(0, 6), 0);
    a->UserSynchronCalc(block.data(), 1000, nullptr); // completes the 512-point window
    EXPECT_EQ(a->FillPosition(), 750 - 512);
    EXPECT_GT(a->BandLevel(0, 6), 0); // the tone at 2.1 kHz
    // The totals are taken before b has seen a block, so its first call, which runs through 34
    // full windows of 2048 and leaves 368 frames, must not change them.
    const int32_t blocksBefore = GetAllocatedBlockCount();
    const int64_t bytesBefore = GetMemoryTypeBytesTotal();
    ASSERT_EQ(b->UserSynchronCalc(block.data(), int32_t(block.size() * 2), nullptr), 0); // 70000 frames
    EXPECT_EQ(b->FillPosition(), 70000 % 2048);
    EXPECT_GT(b->BandLevel(1, 6), 0);
    EXPECT_EQ(GetAllocatedBlockCount(), blocksBefore);
    EXPECT_EQ(GetMemoryTypeBytesTotal(), bytesBefore);
    a->Release();
    b->Release();
}

// Peaks against sox's stats of files sox made, and the band levels against numpy's rfft of the
// same window.
TEST(Meters, PeaksMatchSoxStatsAndBandsMatchNumpyRfft) {
    if (!filtertest::HaveOutsideTools())
        GTEST_SKIP() << "python3 or sox is not installed";
    testsupport::ScopedTempDir dir;
    const char* volumes[] = {"-0.5dB", "-12dB", "-30dB", "-48dB"};
    for (const char* vol : volumes) {
        SCOPED_TRACE(vol);
        const std::string file = dir.file("tone.wav");
        // -D turns dither off, which would otherwise add noise to the peaks. The two sines go to
        // the left and right channels, and 0.2 s gives 8820 frames, more than the 2048 the band
        // check needs.
        ASSERT_EQ(testsupport::RunCommand("sox -D -n -r 44100 -c 2 -b 16 " + file +
                                          " synth 0.2 sine 440 sine 3000 vol " + vol),
                  0);
        std::vector<int16_t> samples = filtertest::WaveSamples<int16_t>(file);
        ASSERT_GE(samples.size(), size_t(2 * 2048));
        std::string raw;
        const auto v = filtertest::RunChecks("meters " + file + " 44100", &raw);
        ASSERT_TRUE(v.count("sox_peak_left") && v.count("bands_left")) << raw;
        auto* volume = Started<CObjectVolume>(6);
        auto* whole = Started<CAnalyzer>(6);
        volume->UserSynchronCalc(samples.data(), int32_t(samples.size() * 2), nullptr);
        whole->UserSynchronCalc(samples.data(), int32_t(samples.size() * 2), nullptr);
        const double soxLeft = std::stod(v.at("sox_peak_left")), soxRight = std::stod(v.at("sox_peak_right"));
        // Each level is read only once, since a second read of the volume meter would be 12 dB
        // lower.
        EXPECT_NEAR(whole->GetParameterValueById(0), soxLeft, 0.1) << raw;
        EXPECT_NEAR(whole->GetParameterValueById(1), soxRight, 0.1) << raw;
        EXPECT_NEAR(volume->GetParameterValueById(0), soxLeft, 0.1) << raw;
        EXPECT_NEAR(volume->GetParameterValueById(1), soxRight, 0.1) << raw;
        // A new analyzer gets exactly one window of 2048 four-byte frames, so its bands cannot
        // hold anything from other windows of the file.
        auto* bands = Started<CAnalyzer>(6);
        bands->UserSynchronCalc(samples.data(), 2048 * 4, nullptr);
        const std::vector<int32_t> left = Integers(v.at("bands_left")), right = Integers(v.at("bands_right"));
        ASSERT_EQ(left.size(), 10u);
        for (int b = 0; b < CAnalyzer::kBands; ++b) {
            EXPECT_NEAR(bands->BandLevel(0, b), left[size_t(b)], 1) << b;
            EXPECT_NEAR(bands->BandLevel(1, b), right[size_t(b)], 1) << b;
        }
        volume->Release();
        whole->Release();
        bands->Release();
    }
}

TEST(Meters, FactoryBuildsBothSwitchedOff) {
    for (int32_t type : {190, 191}) {
        TAudioEffectSettings s;
        InitEffectSettings(&s);
        IAudioEffect* e = CreateAudioEffect(type, &s, 0, nullptr);
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(e->GetTypeId(), type);
        // The factory leaves both meters off, which is why Started clears that bit. The 22
        // parameters are two peaks and ten bands for each channel.
        EXPECT_TRUE(e->TestPlayModeBits(PLAYMODE_OFF));
        EXPECT_EQ(e->GetParameterCount(), type == 190 ? 22 : 2);
        e->Release();
    }
}

// A chain holding meters is saved: the levels are readings, stored as nothing, and saving leaves
// them as they were.
TEST(Meters, SaveToChunksStoresNoLevels) {
    auto* v = Started<CObjectVolume>(6);
    auto* a = Started<CAnalyzer>(6);
    std::vector<int16_t> block(2048, 20000);
    v->UserSynchronCalc(block.data(), 4096, nullptr);
    a->UserSynchronCalc(block.data(), 4096, nullptr);
    for (IAudioEffect* e : {static_cast<IAudioEffect*>(v), static_cast<IAudioEffect*>(a)}) {
        HMMIO h = memmmio::NewMemoryFile();
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(e->SaveToRiff(h, 0, static_cast<int32_t>(EFFECT_CHUNK_VERSION))) << e->GetTypeId();
        EXPECT_NE(memmmio::Contents(h).find("AFXE"), std::string::npos);
        mmioClose(h, 0);
    }
    // Had saving read the level through the parameter, it would have dropped to 5000 by now.
    EXPECT_NEAR(v->GetParameterValueById(0), Db(20000), 1e-4); // the first read after saving
    EXPECT_EQ(a->PeakLevel(0), 20000);
    v->Release();
    a->Release();
}
