// The parametric equaliser design: band coefficients beside scipy (butter, lfilter, freqz), and
// the grouping, rate, limit and state rules of the designs the effects and tracks call.
#include "AudioEffects/Equaliser.h"
#include "FilterTestSupport.h"
#include "RuViCore/CoreLists.h"
#include "TestSupport.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct Band {
    int32_t type;
    float frequency, q, gainDb;
};

EqDesign DesignOf(const std::vector<Band>& bands) {
    EqDesign d{};
    d.bandCount = int32_t(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        d.bands[i] = {
            b.frequency, (b.gainDb > 0 ? b.frequency : 2 * b.frequency) / b.q, b.gainDb, 1, 0, 0, 0};
        d.types[i] = b.type;
    }
    return d;
}

std::string Coefficients(const EqDesign& d, int32_t i) {
    const EqPassSet& p = d.types[i] == EqHighPass ? d.highPass : d.lowPass;
    std::ostringstream s;
    s.precision(9);
    s << d.bands[i].frequency << " " << d.bands[i].bandwidth << " " << d.bands[i].gainDb << " "
      << d.bands[i].c1 << " " << d.bands[i].c2 << " " << d.bands[i].mix << " " << p.b0 << " " << p.b1 << " "
      << p.b2 << " " << p.a1 << " " << p.a2;
    return s.str();
}

// An arrangement listed as the current one for the life of the object.
class CurrentArrangement {
public:
    explicit CurrentArrangement(int32_t rate) {
        ownBase = SampleBase == nullptr;
        if (ownBase)
            InitSampleBase();
        std::memset(arrangement.get(), 0, sizeof(ProjektInfo));
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = rate;
        ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement->pi_Node,
                    &SampleBase->sb_PLProjektList.count, 0);
        SetCurrentVIP(arrangement.get());
    }
    ~CurrentArrangement() {
        SetCurrentVIP(nullptr);
        ListRemove(&arrangement->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        if (ownBase)
            FreeSampleBase();
    }

private:
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    bool ownBase = false;
};

} // namespace

// Each band type's coefficients and impulse response, and the summed response of two designs,
// beside scipy: the passes equal butter(2, f / (fs / 2)), the responses lfilter of the file's
// coefficients, the response pass freqz of the same sections within 0.1 dB at 2049 points.
TEST(EqualiserDesign, BandsAndResponseEqualScipy) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 with scipy is not installed";
    testsupport::ScopedTempDir dir;
    std::ofstream cases(dir.file("cases.txt"));
    const struct {
        int32_t fs;
        Band band;
    } table[] = {
        {48000, {EqPeakExp, 1000, 2, 6}},    {44100, {EqPeakExp, 8000, 1, -9}},
        {44100, {EqPeak, 3000, 1, 6}},       {44100, {EqPeak, 300, 0.7f, -6}},
        {44100, {EqPeak, 23000, 1, 3}},      {44100, {EqLowShelf, 200, 1, 6}},
        {44100, {EqLowShelf, 200, 1, -6}},   {48000, {EqHighShelf, 5000, 1, 4}},
        {48000, {EqHighShelf, 5000, 1, -4}}, {48000, {EqLowPass, 2000, 1, 0}},
        {44100, {EqHighPass, 300, 1, 0}},    {96000, {EqLowPass, 40, 1, 0}},
        {44100, {EqPeakExp, 1000, 1, 0}},
    };
    int n = 0;
    for (const auto& c : table) {
        EqDesign d = DesignOf({c.band});
        ASSERT_EQ(DesignEqBands(&d, c.fs, nullptr), 0);
        std::vector<float> ir(256);
        RunEqBandImpulse(d, 0, ir.data(), 256);
        const std::string file = dir.file("ir" + std::to_string(n++) + ".f32");
        filtertest::WriteF32(file, ir);
        cases << "band " << c.fs << " " << c.band.type << " " << Coefficients(d, 0) << " " << file << "\n";
    }
    const std::vector<std::vector<Band>> designs = {
        {{EqPeakExp, 100, 1, 6},
         {EqPeak, 1000, 2, -8},
         {EqLowShelf, 80, 1, 3},
         {EqHighShelf, 8000, 1, -5},
         {EqHighPass, 30, 1, 0}},
        {{EqPeakExp, 10000, 3, -12}, {EqLowPass, 12000, 1, 0}},
    };
    for (const auto& bands : designs) {
        EqDesign d = DesignOf(bands);
        ASSERT_EQ(DesignEqBands(&d, 44100, nullptr), 0);
        std::vector<float> total(EQ_RESPONSE_POINTS);
        ASSERT_TRUE(ComputeEqResponse(&d, 44100, total.data()));
        const std::string file = dir.file("total" + std::to_string(n++) + ".f32");
        filtertest::WriteF32(file, total);
        cases << "total 44100 " << file << " " << d.bandCount;
        for (int32_t i = 0; i < d.bandCount; ++i)
            cases << " " << d.types[i] << " " << Coefficients(d, i);
        cases << "\n";
    }
    cases.close();
    std::string raw;
    std::map<std::string, std::string> v;
    {
        const std::string python = testsupport::SystemPython();
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(
                      python + " " MOVANTO_SOURCE_DIR "/tests/movanto/AudioEffects/eq_design_check.py " +
                          dir.file("cases.txt") + " 2>&1",
                      &out),
                  0)
            << out;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (const size_t space = line.find(' '); space != std::string::npos)
                v[line.substr(0, space)] = line.substr(space + 1);
        raw = out;
    }
    ASSERT_EQ(v["cases"], std::to_string(std::size(table) + designs.size())) << raw;
    EXPECT_LE(std::stod(v["coefficient_error"]), 1e-5) << raw;
    EXPECT_LE(std::stod(v["butter_error"]), 1e-5) << raw;
    EXPECT_LE(std::stod(v["ir_error"]), 1e-5) << raw;
    EXPECT_LE(std::stod(v["freqz_db_error"]), 0.1) << raw;
}

// The band rules: gain 0 passes unchanged, the bandwidth's gain switch, the 0.45 fs limit of the
// tangent peak and the shelves (written back), the passes' fixed norm.
TEST(EqualiserDesign, BandRulesAsATable) {
    const struct {
        Band band;
        float frequencyAfter;
        float norm; // 0: not checked
    } table[] = {
        {{EqPeak, 23000, 1, 3}, 19845, 0},
        {{EqLowShelf, 22000, 1, 3}, 19845, 0},
        {{EqHighShelf, 21000, 1, -3}, 19845, 0},
        {{EqPeakExp, 21000, 1, 3}, 21000, 0},
        {{EqLowPass, 21000, 1, 0}, 21000, 0.9765625f},
        {{EqHighPass, 100, 1, 3}, 100, 0.9765625f},
        {{EqLowShelf, 100, 1, 6}, 100, 0.9765625f},
    };
    for (const auto& c : table) {
        EqDesign d = DesignOf({c.band});
        ASSERT_EQ(DesignEqBands(&d, 44100, nullptr), 0);
        EXPECT_FLOAT_EQ(d.bands[0].frequency, c.frequencyAfter) << c.band.type << " " << c.band.frequency;
        if (c.norm != 0)
            EXPECT_FLOAT_EQ(d.bands[0].norm, c.norm) << c.band.type;
    }
    // Gain 0: mix 0.5, and the section gives the impulse back.
    EqDesign flat = DesignOf({{EqPeakExp, 1000, 1, 0}});
    DesignEqBands(&flat, 44100, nullptr);
    EXPECT_FLOAT_EQ(flat.bands[0].mix, 0.5f);
    std::array<float, 64> ir;
    RunEqBandImpulse(flat, 0, ir.data(), 64);
    EXPECT_NEAR(ir[0], 10000.0f, 1e-2f);
    for (size_t i = 1; i < ir.size(); ++i)
        EXPECT_NEAR(ir[i], 0.0f, 1e-2f) << i;
    // The bandwidth: 2 f / Q at gain 0, f / Q at 0.1 dB (seen in the record's pole radius).
    EqBandInput in[2] = {{0.0f, 1000, 2, EqPeakExp}, {0.1f, 1000, 2, EqPeakExp}};
    EqFilterRecord rec[2]{};
    UpdateEqFilters(in, rec, 2);
    EXPECT_NEAR(rec[0].fc_Words[2], std::exp(-6.28318 * 1000.0 / 44100), 1e-6);
    EXPECT_NEAR(rec[1].fc_Words[2], std::exp(-6.28318 * 500.0 / 44100), 1e-6);
}

// Groups of five: of two low-pass bands in one group both take the later one's set; across two
// groups each keeps its own. The rate is the current arrangement's, 44100 without one; the
// filter state survives.
TEST(EqualiserDesign, UpdateGroupsRateAndState) {
    const auto lowPassB0 = [](float f, float fs) {
        const double k = std::tan(3.14159 * f / fs);
        return k * k / (k * k + std::sqrt(2.0) * k + 1);
    };
    const struct {
        int32_t count;
        int32_t first, second; // the two low-pass bands
        bool shared;
    } table[] = {{7, 0, 4, true}, {7, 4, 5, false}, {10, 3, 4, true}, {10, 4, 5, false}, {10, 5, 9, true}};
    for (const auto& c : table) {
        std::vector<EqBandInput> in(c.count, EqBandInput{3.0f, 1000, 1, EqPeakExp});
        in[c.first] = {0, 500, 1, EqLowPass};
        in[c.second] = {0, 4000, 1, EqLowPass};
        std::vector<EqFilterRecord> rec(c.count);
        for (auto& r : rec)
            r.fc_Words[8] = 0.25f;
        UpdateEqFilters(in.data(), rec.data(), c.count);
        EXPECT_NEAR(rec[c.first].fc_Words[0], lowPassB0(c.shared ? 4000 : 500, 44100), 1e-6)
            << c.count << " " << c.first;
        EXPECT_NEAR(rec[c.second].fc_Words[0], lowPassB0(4000, 44100), 1e-6) << c.count;
        for (const auto& r : rec)
            EXPECT_EQ(r.fc_Words[8], 0.25f);
    }
    {
        CurrentArrangement current(96000);
        EqBandInput in{0, 1000, 1, EqLowPass};
        EqFilterRecord rec{};
        UpdateEqFilters(&in, &rec, 1);
        EXPECT_NEAR(rec.fc_Words[0], lowPassB0(1000, 96000), 1e-6);
    }
}

// The track's bands: nothing without a current arrangement; with one the exponential peak at its
// rate, equal to the parametric design's, the state words untouched.
TEST(EqualiserDesign, TrackBandsAtTheArrangementRate) {
    EqBandInput in[3] = {{6, 100, 1, 0}, {-4, 1000, 2, 0}, {3, 10000, 1, 0}};
    EqFilterRecord rec[3]{};
    for (auto& r : rec)
        r.fc_Words[6] = 0.5f;
    EqFilterRecord before[3];
    std::memcpy(before, rec, sizeof rec);
    RecomputeTrackEq(in, rec);
    EXPECT_EQ(std::memcmp(before, rec, sizeof rec), 0);
    CurrentArrangement current(48000);
    RecomputeTrackEq(in, rec);
    EqDesign d = DesignOf({{EqPeakExp, 100, 1, 6}, {EqPeakExp, 1000, 2, -4}, {EqPeakExp, 10000, 1, 3}});
    DesignEqBands(&d, 48000, nullptr);
    FillEqFilterRecords(&d, false);
    for (int i = 0; i < 3; ++i) {
        for (int w : {1, 2, 3, 4, 5})
            EXPECT_NEAR(rec[i].fc_Words[w], d.records[i].fc_Words[w], 1e-6) << i << " " << w;
        // The 512-point measurement and the 256-point one agree on the norm.
        EXPECT_NEAR(rec[i].fc_Words[0] / d.records[i].fc_Words[0], 1.0, 5e-3) << i;
        EXPECT_EQ(rec[i].fc_Words[6], 0.5f);
    }
}

// A band that is not a number counts at the floor: the sum is the other band's levels and the
// floor's.
TEST(EqualiserDesign, NotANumberInTheResponseIsClamped) {
    EqDesign d = DesignOf({{EqPeakExp, 1000, 1, 6}, {EqPeakExp, 2000, 1, 6}});
    d.bands[1].gainDb = std::nanf("");
    std::vector<float> total(EQ_RESPONSE_POINTS);
    ASSERT_TRUE(ComputeEqResponse(&d, 44100, total.data()));
    EqDesign alone = DesignOf({{EqPeakExp, 1000, 1, 6}});
    std::vector<float> single(EQ_RESPONSE_POINTS);
    ASSERT_TRUE(ComputeEqResponse(&alone, 44100, single.data()));
    const float floorDb = float(20 * std::log10(0.01 / (10000.0 / 4096)));
    for (size_t j = 0; j < total.size(); ++j)
        ASSERT_NEAR(total[j], single[j] + floorDb, 1e-3) << j;
}
