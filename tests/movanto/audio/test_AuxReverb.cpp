/*
 * Runs the reverb through setup and processing and checks its line lengths, setting limits, decay
 * and clipping. ReverbSetup turns the settings in a ReverbState into comb and all-pass lengths,
 * gains and one block of delay memory; the process calls then replace a buffer of interleaved
 * stereo values in place and keep their state between calls. Setup therefore has to come before
 * processing. The clip counters are globals shared by all reverbs.
 */
#include "audio/AuxReverb.h"

#include "audio/MixRoutines.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A reverb with the arrangement defaults, freed at the end.
struct Reverb {
    ReverbState r{};
    Reverb(float room = 20.0f, float time = 1500.0f, float damping = 0.75f) {
        r.rv_RoomSize = room;
        r.rv_ReverbTime = time;
        r.rv_Damping = damping;
    }
    // The release also runs for a reverb that never got memory, as with a room size of 0.
    ~Reverb() { ReverbFree(&r); }
};

TEST(AuxReverb, DefaultLinesAt44100) {
    Reverb rev;
    ReverbSetup(nullptr, &rev.r); // no arrangement: 44100 Hz
    const int32_t combs[12] = {882, 1001, 1144, 1191, 1430, 1573, 1764, 1907, 2145, 2336, 929, 953};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rev.r.rv_CombLength[i], combs[i]) << i;
    for (int32_t l : rev.r.rv_AllPassLength)
        EXPECT_EQ(l, 617);
    // All lines share one block: the twelve combs add up to 17255 samples, and four all-passes of
    // 617 add 2468.
    EXPECT_EQ(rev.r.rv_TotalLength, 19723);
    ASSERT_NE(rev.r.rv_Memory, nullptr);
    EXPECT_FLOAT_EQ(rev.r.rv_CrossMix, 0.8f);
    // The gain makes a comb fall by 60 dB in the reverb time. A line of 882 samples lasts 20 ms
    // and comes round 75 times in 1.5 seconds, so each round takes 10^(-3/75), about 0.912.
    EXPECT_NEAR(rev.r.rv_CombGain[0], std::pow(10.0, -3.0 * 882 / (1.5 * 44100)), 1e-6);
}

TEST(AuxReverb, SettingsOutOfRangeAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Room sizes are limited to 1 to 50 and times to 20 to 10000, and the limited values are
    // stored back into the state. NaN takes the defaults of 20 and 1500, as it has no nearest end.
    struct Case {
        float room, time, wantRoom, wantTime;
    } cases[] = {{20, 10, 20, 20},    {20, 20000, 20, 10000}, {80, 1500, 50, 1500},
                 {-3, 1500, 1, 1500}, {nan, nan, 20, 1500},   {20, -1e30f, 20, 20}};
    for (const Case& c : cases) {
        Reverb rev(c.room, c.time);
        ReverbSetup(nullptr, &rev.r);
        EXPECT_EQ(rev.r.rv_RoomSize, c.wantRoom) << c.room;
        EXPECT_EQ(rev.r.rv_ReverbTime, c.wantTime) << c.time;
    }
}

TEST(AuxReverb, TinyRoomsKeepEveryLineOneSampleLongAndNoRoomStaysInactive) {
    for (float room : {0.001f, 0.02f, 0.031f}) {
        Reverb rev(room);
        ReverbSetup(nullptr, &rev.r);
        for (int i = 0; i < 12; ++i)
            EXPECT_GE(rev.r.rv_CombLength[i], 1) << room;
        EXPECT_GE(rev.r.rv_AllPassLength[0], 1) << room;
        ASSERT_NE(rev.r.rv_Memory, nullptr);
        // Both process calls run on the same state, so the float pass also starts from what the 16
        // bit pass left in the lines.
        std::vector<int16_t> b(256, 1000);
        std::vector<float> f(256, 0.5f);
        ReverbProcess16(&rev.r, b.data(), 256, 2);
        ReverbProcessFloat(&rev.r, 32767, f.data(), 256, 2, 0);
        for (float v : f)
            EXPECT_TRUE(std::isfinite(v));
    }
    Reverb none(0.0f);
    ReverbSetup(nullptr, &none.r);
    EXPECT_EQ(none.r.rv_Memory, nullptr);
    std::vector<float> f(8, 0.5f);
    ReverbProcessFloat(&none.r, 32767, f.data(), 8, 2, 0);
    EXPECT_EQ(f, std::vector<float>(8, 0.5f)); // an inactive reverb returns the dry send
}

TEST(AuxReverb, FullyWetHoldsNoDryAndATailDecaysToExactZeros) {
    // A short reverb time of 100 ms lets the tail die out within the test.
    Reverb rev(20.0f, 100.0f);
    ReverbSetup(nullptr, &rev.r);
    std::vector<float> b(2 * 4096, 0.0f);
    b[0] = b[1] = 1.0f;
    ReverbProcessFloat(&rev.r, 32767, b.data(), int32_t(b.size()), 2, 0);
    EXPECT_EQ(b[0], 0.0f); // before the shortest comb has come round
    EXPECT_EQ(rev.r.rv_DryFraction, 0.0f);
    const bool tail = std::any_of(b.begin(), b.end(), [](float v) { return v != 0.0f; });
    EXPECT_TRUE(tail);
    // 400 blocks of 4096 frames are about 37 seconds of silence, some 370 times the reverb time.
    // Exact zeros are demanded in the delay memory as well as in the output, so tiny remainders do
    // not keep circulating.
    for (int block = 0; block < 400; ++block) {
        std::fill(b.begin(), b.end(), 0.0f);
        ReverbProcessFloat(&rev.r, 32767, b.data(), int32_t(b.size()), 2, 0);
    }
    const float* m = rev.r.rv_Memory;
    EXPECT_TRUE(std::all_of(m, m + rev.r.rv_TotalLength, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](float v) { return v == 0.0f; }));
}

TEST(AuxReverb, SixteenBitOutputsSaturateAndCount) {
    // The longest reverb time and full-scale random input drive the sum far beyond 16 bits.
    Reverb rev(5.0f, 10000.0f, 1.0f);
    ReverbSetup(nullptr, &rev.r);
    LeftClipCount = RightClipCount = 0;
    std::mt19937 rng(7);
    std::vector<int16_t> b(2 * 44100);
    for (auto& v : b)
        v = (rng() & 1) ? 32767 : -32768;
    ReverbProcess16(&rev.r, b.data(), int32_t(b.size()), 2);
    uint32_t atLimit = 0;
    for (size_t i = 0; i < b.size(); i += 2)
        atLimit += b[i] == 32767 || b[i] == -32768;
    EXPECT_GT(LeftClipCount, 0u);
    // A counted clip leaves its output at a limit, but a value can also reach the limit without
    // being clipped, so the count may be lower than the number found.
    EXPECT_LE(LeftClipCount, atLimit);
}

TEST(AuxReverbNumpy, UndampedDecayFallsSixtyDbAtTheSetTime) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    testsupport::ScopedTempDir dir;
    for (float time : {500.0f, 1500.0f}) {
        Reverb rev(20.0f, time, 1.0f);
        ReverbSetup(nullptr, &rev.r);
        // The response is recorded for one and a half times the reverb time, so the point of 60 dB
        // lies inside it: 500 ms give 33075 frames, processed as 64 blocks of 512 and one of 307.
        const int frames = int(44100 * time / 1000 * 1.5), block = 512;
        std::vector<float> ir(2 * size_t(frames), 0.0f);
        ir[0] = ir[1] = 1.0f;
        for (int at = 0; at < frames; at += block)
            ReverbProcessFloat(&rev.r, 32767, ir.data() + 2 * at, 2 * std::min(block, frames - at), 2, 0);
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before the script reads it.
        std::ofstream(dir.file("ir.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(ir.data()), std::streamsize(ir.size() * sizeof(float)));
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/reverb_decay_check.py";
        std::string report;
        const int rc = testsupport::RunCommand(
            python + " " + script + " " + dir.str() + " " + std::to_string(time) + " 2>&1", &report);
        EXPECT_EQ(rc, 0) << report;
    }
}

} // namespace
