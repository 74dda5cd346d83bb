// The sample-memory copies, the resampler and the time-stretcher, on samples of several pages,
// checked against plain models, numpy and sox.
#include "ObjectsFixture.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleKernels.h"
#include "audio/samples/SbGlobals.h"
#include "project/WaveProjectLoading.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace {

using objectstest::ObjectsTest;

void WriteRaw(const std::string& path, const std::vector<int32_t>& v) {
    std::ofstream f(path, std::ios::binary);
    for (int32_t x : v) {
        const int16_t s = static_cast<int16_t>(x);
        f.write(reinterpret_cast<const char*>(&s), 2);
    }
}

std::vector<int32_t> Ramp(size_t n, int32_t scale = 7) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int32_t>((static_cast<int64_t>(i) * scale) % 60000 - 30000);
    return v;
}

class KernelTest : public ObjectsTest {};

TEST_F(KernelTest, CopiesOverPagesForwardAndBackwardEqualMemmove) {
    // 100000 values: about six 32 KB pages; the copies cross page edges at different offsets.
    struct Case {
        int64_t from, to, count;
        bool backward;
    };
    const Case cases[] = {
        {0, 50, 100, true},          // the overlap case of a small backward copy
        {1000, 41017, 50000, true},  // a gap opened: overlapping, runs bounded by both pages
        {41017, 1000, 50000, false}, // a gap closed
        {50, 0, 99000, false},       // closed by less than a value's page: reader and writer share pages
        {0, 70, 99000, true},        // opened by less than a page
        {99000, 0, 5000, false},     // passes the source's end: cut to what exists
        {0, 99990, 100, false},      // passes the target's end
    };
    // In sample memory, and on disk with so few pages that blocks leave memory and come back.
    for (const bool disk : {false, true}) {
        const int32_t maxPages = SampleBase->sb_MaxPages;
        if (disk)
            SampleBase->sb_MaxPages = 3;
        for (const Case& c : cases) {
            ProjektInfo* w = nullptr;
            if (disk) {
                ProjektDescription d;
                InitNewProjektDescription(&d);
                d.pd_Type = PI_TYPE_WAVE;
                d.pd_TrackCount = 1;
                d.pd_Sample.sd_Length = 100000;
                d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_MONO;
                d.pd_FileName = "kernel.hdp";
                d.pd_Folder = dir.path().c_str();
                w = NewProjekt(&d, 0);
                if (w)
                    w->pi_Size = 100000;
            } else {
                w = MemoryWave(100000, 1);
            }
            ASSERT_TRUE(w);
            SampleInfo* s = Track(w, 0);
            std::vector<int32_t> model = Ramp(100000);
            SetValues(s, model);
            const int64_t n = std::min({c.count, 100000 - c.from, 100000 - c.to});
            std::vector<int32_t> moved(model.begin() + c.from, model.begin() + c.from + n);
            std::copy(moved.begin(), moved.end(), model.begin() + c.to);
            SampleInfo* last =
                c.backward ? CopySampleMemoryBackward(s, s, c.from, c.to, c.count, IDS_PROGRESS_PASTE_MOVE)
                           : CopySampleMemory(s, s, c.from, c.to, c.count, IDS_PROGRESS_DELETE);
            EXPECT_NE(last, nullptr); // the last level written
            if (disk) {
                // Read back from the file.
                EXPECT_EQ(WriteAllPagesForSI(w, s), 1);
                FreeAllPagesForSI(s);
            }
            EXPECT_EQ(Values(s), model) << (disk ? "disk " : "memory ") << c.from << " -> " << c.to;
            DeleteProjekt(w);
        }
        SampleBase->sb_MaxPages = maxPages;
    }
}

TEST_F(KernelTest, EightBitCopiesAndConversions) {
    ProjektInfo* a = MemoryWave(70000, 1, 8, "a8.wav");
    ProjektInfo* b = MemoryWave(70000, 2, 16, "b16.wav");
    std::vector<int32_t> v(70000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int32_t>(i % 256) - 128;
    SetValues(Track(a, 0), v);
    ASSERT_TRUE(CopySampleMemoryBackward8(Track(a, 0), Track(a, 0), 0, 5, 69995, 0));
    std::vector<int32_t> expect = v;
    std::copy(v.begin(), v.begin() + 69995, expect.begin() + 5);
    EXPECT_EQ(Values(Track(a, 0)), expect);
    // A mono 8-bit clip into a stereo 16-bit sample: both channels, values times 256.
    ASSERT_TRUE(CopyFramesConverted(Track(a, 0), Track(b, 0), 0, 10, 3, 0));
    const std::vector<int32_t> got = Values(Track(b, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[20 + 2 * i], expect[i] * 256);
        EXPECT_EQ(got[21 + 2 * i], expect[i] * 256);
    }
    EXPECT_EQ(got[19], 0);
    EXPECT_EQ(got[26], 0);
}

TEST_F(KernelTest, ResampleByTwoGivesEveryValueAndTheMidpoints) {
    ProjektInfo* in = MemoryWave(4, 1, 16, "in.wav");
    ProjektInfo* out = MemoryWave(7, 1, 16, "out.wav");
    SetValues(Track(in, 0), {0, 101, -7, 30000});
    ASSERT_TRUE(ResampleLinear16(Track(in, 0), Track(out, 0), 0, 1, 2.0));
    // Midpoints with the arithmetic shift: floor((right - left) / 2).
    EXPECT_EQ(Values(Track(out, 0)), (std::vector<int32_t>{0, 50, 101, 101 - 54, -7, -7 + 15003, 30000}));
    EXPECT_FALSE(ResampleLinear16(Track(in, 0), Track(out, 0), 0, 1, 0.0));
}

TEST_F(KernelTest, ResampleEqualsTheNumpyModelOfItsFixedPointFormula) {
    for (const auto& [channels, factor] :
         std::vector<std::pair<int, double>>{{1, 0.7317}, {2, 1.93}, {2, 0.5}}) {
        ProjektInfo* in = MemoryWave(40000, channels, 16, "in.wav");
        const int32_t outFrames = static_cast<int32_t>(40000 * factor);
        ProjektInfo* out = MemoryWave(outFrames, channels, 16, "out.wav");
        std::vector<int32_t> v = Ramp(40000 * channels, 977);
        SetValues(Track(in, 0), v);
        ASSERT_TRUE(ResampleLinear16(Track(in, 0), Track(out, 0), 0, 1, factor));
        WriteRaw(dir.file("in.raw"), v);
        WriteRaw(dir.file("out.raw"), Values(Track(out, 0)));
        std::string said;
        EXPECT_EQ(testsupport::RunCommand(Checks() + "resample '" + dir.file("in.raw") + "' '" +
                                              dir.file("out.raw") + "' " + std::to_string(factor) + " " +
                                              std::to_string(channels),
                                          &said),
                  0)
            << said;
        DeleteProjekt(in);
        DeleteProjekt(out);
    }
}

// Loads the file into a wave project in memory and returns it (the file's values copied in).
class KernelSoxTest : public KernelTest {
protected:
    double Peak(const std::string& wav) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(Checks() + "peak '" + wav + "'", &out), 0);
        return std::atof(out.c_str());
    }
};

TEST_F(KernelSoxTest, ResampledToneLiesWhereSoxSpeedPutsIt) {
    const std::string tone = Sox("tone.wav", "-r 48000 -b 16 -c 1", "synth 2 sine 1000 vol 0.5");
    ProjektInfo* in = ToMemory(tone, 1);
    ASSERT_TRUE(in);
    ProjektInfo* out = MemoryWave(in->pi_Size * 2, 1, 16, "slow.wav");
    ASSERT_TRUE(ResampleLinear16(Track(in, 0), Track(out, 0), 0, 1, 2.0));
    ASSERT_EQ(SaveProjektAsWaveFile(dir.file("ours.wav").c_str(), out), 1);
    ASSERT_EQ(
        testsupport::RunCommand("sox '" + tone + "' '" + dir.file("sox.wav") + "' speed 0.5 rate 48000"), 0);
    const double ours = Peak(dir.file("ours.wav")), theirs = Peak(dir.file("sox.wav"));
    EXPECT_NEAR(ours, theirs, 0.5);
    EXPECT_NEAR(ours, 500.0, 0.5);
}

// The grains repeat or skip 1000 frames without aligning their phases: a tone whose period divides
// 1000 frames (480 Hz, 720 Hz at 48 kHz) keeps its pitch exactly; any other one glides by the
// fraction of a period left over at each grain (440 Hz lies 2.7 Hz low at 1.5).
TEST_F(KernelSoxTest, StretchKeepsThePitchAndGivesTheLength) {
    const std::string tone = Sox("tone.wav", "-r 48000 -b 16 -c 2", "synth 3 sine 480 sine 720 vol 0.5");
    ProjektInfo* in = ToMemory(tone, 2);
    ASSERT_TRUE(in);
    const int64_t values = int64_t{in->pi_Size} * 2;
    const int64_t expected = static_cast<int64_t>(1.5 * static_cast<double>(values));
    ProjektInfo* out = MemoryWave(static_cast<int32_t>(expected / 2), 2, 16, "long.wav");
    ASSERT_TRUE(TimeStretch16(Track(in, 0), Track(out, 0), 0, 1, 1.5));
    ASSERT_EQ(SaveProjektAsWaveFile(dir.file("long.wav").c_str(), out), 1);
    std::string samples;
    ASSERT_EQ(testsupport::RunCommand("soxi -s '" + dir.file("long.wav") + "'", &samples), 0);
    EXPECT_EQ(std::atoll(samples.c_str()), expected / 2);
    EXPECT_NEAR(Peak(dir.file("long.wav")), 480.0, 1.0);
    // The end is the source's end.
    const std::vector<int32_t> a = Values(Track(in, 0)), b = Values(Track(out, 0));
    EXPECT_TRUE(std::equal(a.end() - 100, a.end(), b.end() - 100));
    // Shrinking too.
    ProjektInfo* shorter =
        MemoryWave(static_cast<int32_t>(0.6 * static_cast<double>(values)) / 2, 2, 16, "short.wav");
    ASSERT_TRUE(TimeStretch16(Track(in, 0), Track(shorter, 0), 0, 1, 0.6));
    ASSERT_EQ(SaveProjektAsWaveFile(dir.file("short.wav").c_str(), shorter), 1);
    EXPECT_NEAR(Peak(dir.file("short.wav")), 480.0, 1.0);
}

TEST_F(KernelTest, StretchRefusesFactorsAbove250AndAnEightBitTailStaysAsItWas) {
    ProjektInfo* in = MemoryWave(3000, 1, 16, "in.wav");
    ProjektInfo* out = MemoryWave(3000, 1, 16, "out.wav");
    SetValues(Track(in, 0), Ramp(3000));
    SetValues(Track(out, 0), std::vector<int32_t>(3000, 77));
    EXPECT_FALSE(TimeStretch16(Track(in, 0), Track(out, 0), 0, 1, 300.0));
    EXPECT_EQ(Values(Track(out, 0)), std::vector<int32_t>(3000, 77));
    // 8 bits, stretched by 2 into a target of twice the length: the input runs out first.
    ProjektInfo* in8 = MemoryWave(1500, 1, 8, "in8.wav");
    ProjektInfo* out8 = MemoryWave(3000, 1, 8, "out8.wav");
    std::vector<int32_t> v(1500);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int32_t>(i % 200) - 100;
    SetValues(Track(in8, 0), v);
    SetValues(Track(out8, 0), std::vector<int32_t>(3000, 55));
    ASSERT_TRUE(TimeStretch8(Track(in8, 0), Track(out8, 0), 0, 1, 2.0));
    const std::vector<int32_t> got = Values(Track(out8, 0));
    EXPECT_EQ(got.back(), 55);
    EXPECT_EQ(got.front(), v.front());
}

} // namespace

namespace {

TEST_F(KernelTest, CopiesOutsideTheSampleWriteNothing) {
    ProjektInfo* w = MemoryWave(1000, 1);
    SampleInfo* s = Track(w, 0);
    const std::vector<int32_t> v = Ramp(1000);
    SetValues(s, v);
    struct Case {
        int64_t from, to, count;
    };
    const Case cases[] = {{0, 0, -5}, {-1, 0, 10}, {0, -3, 10}, {1000, 0, 10}, {0, 1000, 10}, {5000, 0, 1}};
    for (const Case& c : cases) {
        CopySampleMemory(s, s, c.from, c.to, c.count, 0);
        CopySampleMemoryBackward(s, s, c.from, c.to, c.count, 0);
        CopyFramesConverted(s, s, c.from, c.to, c.count, 0);
        EXPECT_EQ(Values(s), v) << c.from << " " << c.to << " " << c.count;
    }
    EXPECT_EQ(CopySampleMemory(nullptr, s, 0, 0, 1, 0), nullptr);
}

} // namespace
