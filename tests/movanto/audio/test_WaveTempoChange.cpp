// Tempo and rate changes of wave projects, reached through the project files' hooks, checked
// with soxi and aubio on a sox-made click track.
#include "audio/WaveTempoChange.h"
#include "DspNew/StretchEngine.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"

#include "samples/AudioSampleFixture.h"

#include <cmath>
#include <cstdlib>

namespace {

using audiotest::TestProjekt;
using audiotest::TestSample;

// Every value of a memory sample.
std::vector<int32_t> MemoryValues(TestSample& s) {
    std::vector<int32_t> v;
    for (auto* b = CountedListFirst<BlockEntry>(s.si.si_Blocks); b; b = CountedListNext(b))
        for (int32_t i = 0; i < b->be_EndSample - b->be_FirstSample; ++i)
            v.push_back(s.si.si_BytesPerSample == 1 ? static_cast<int8_t*>(b->be_Memory)[i]
                                                    : static_cast<int16_t*>(b->be_Memory)[i]);
    return v;
}

void Put16(std::string& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit PCM WAVE file of the values.
void WriteWave(const std::string& path, const std::vector<int32_t>& values, int32_t channels, int32_t rate) {
    std::string b = "RIFF";
    Put32(b, static_cast<uint32_t>(36 + values.size() * 2));
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * channels * 2));
    Put16(b, static_cast<uint32_t>(channels * 2));
    Put16(b, 16);
    b += "data";
    Put32(b, static_cast<uint32_t>(values.size() * 2));
    for (int32_t v : values)
        Put16(b, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    audiotest::WriteBytes(path, b);
}

double AubioTempo(const std::string& path) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("aubio tempo '" + path + "'", &out), 0);
    return std::atof(out.c_str());
}

double SoxiSeconds(const std::string& path) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("soxi -D '" + path + "'", &out), 0);
    return std::atof(out.c_str());
}

class WaveTempoChangeTest : public audiotest::SampleBaseTest {
protected:
    void SetUp() override {
        SampleBaseTest::SetUp();
        RegisterWaveTempoHooks();
        // The render runs through the tempo-pitch effect's engine, as from the program's start.
        stretch::RegisterStretchEngineServices();
    }
    void TearDown() override {
        SetWaveTempoHooks(nullptr);
        SampleBaseTest::TearDown();
    }
    // A 100 BPM kick on every beat, 60 beats, 44.1 kHz mono 16 bits.
    std::string ClickTrack() {
        const std::string path = dir.file("click100.wav");
        EXPECT_EQ(testsupport::RunCommand("sox -n -r 44100 -b 16 -c 1 '" + path +
                                          "' synth 0.6 sine 150-40 fade q 0.001 0.6 0.5 repeat 59 vol 0.8"),
                  0);
        return path;
    }
    static void Shape(TestProjekt& p, TestSample& s, int32_t rate, double bpm) {
        p.Add(s);
        CountedListInit(&p.pi.pi_CursorList);
        s.si.si_SampleRate = rate;
        p.pi.pi_Periods = rate;
        p.pi.pi_BPM = bpm;
    }
};

// A 100 BPM click track rendered to 120 BPM through either road keeps its pitch, lasts 100/120
// of the source and beats at 120 for aubio.
TEST_F(WaveTempoChangeTest, ClickTrackTo120Bpm) {
    const std::string src = ClickTrack();
    const double seconds = SoxiSeconds(src);
    ASSERT_NEAR(AubioTempo(src), 100.0, 2.0); // the outside tool reads the source right
    const double factor = 100.0 / 120.0;
    for (const bool render : {true, false}) {
        SCOPED_TRACE(render ? "tempo-and-pitch render" : "time stretch command");
        TestSample s, d;
        ASSERT_TRUE(s.OpenWave(src, 16, 1, false));
        d.Memory(static_cast<int64_t>(s.si.si_Size * factor) + 1, 16, 1);
        TestProjekt ps, pd;
        Shape(ps, s, 44100, 100.0);
        Shape(pd, d, 44100, 100.0);
        if (render) {
            ASSERT_EQ(RenderTempoPitchEffect(&ps.pi, &pd.pi, factor, 0.0, 1.0), 1);
        } else {
            SpeedCommandRecord c{SPEED_COMMAND_TIME_STRETCH, static_cast<float>(factor), 0};
            ASSERT_EQ(ChangeWaveProjectSpeed(&ps.pi, &pd.pi, &c, 0), 1);
            EXPECT_EQ(c.sc_Status, 2);
        }
        EXPECT_NEAR(pd.pi.pi_BPM, 120.0, 0.01);
        EXPECT_EQ(pd.pi.pi_Periods, 44100);
        const std::string out = dir.file(render ? "render.wav" : "stretch.wav");
        WriteWave(out, MemoryValues(d), 1, 44100);
        EXPECT_NEAR(SoxiSeconds(out) / seconds, factor, factor * 0.01);
        EXPECT_NEAR(AubioTempo(out), 120.0, 2.0);
    }
}

// A resample by 0.5 with setRate halves the rate and the length; the 8-bit road gives the same
// ramp on its scale; beat markers move with the length.
TEST_F(WaveTempoChangeTest, ResampleHalvesRateAndLength) {
    for (const int32_t bits : {16, 8}) {
        SCOPED_TRACE(bits);
        TestSample s, d;
        s.Memory(4000, bits, 1);
        auto* b = FindBlockEntry(&s.si, 0);
        for (int i = 0; i < 4000; ++i) {
            const int32_t v = (i % 200) - 100; // a saw of 200 values
            if (bits == 8)
                static_cast<int8_t*>(b->be_Memory)[i] = static_cast<int8_t>(v);
            else
                static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(v * 256);
        }
        d.Memory(2001, bits, 1);
        TestProjekt ps, pd;
        Shape(ps, s, 44100, 120.0);
        Shape(pd, d, 44100, 120.0);
        for (const int32_t at : {0, 1000, 3000}) {
            MarkerDescriptor md{at, at, 0x7FFF, -0x8000, "Beat"};
            MarkerListEntry* m = NewCursorEntry(&ps.pi, MT_BEAT, &md, nullptr);
            ASSERT_NE(m, nullptr);
        }
        SpeedCommandRecord c{SPEED_COMMAND_RESAMPLE, 0.5f, 0};
        ASSERT_EQ(ChangeWaveProjectSpeed(&ps.pi, &pd.pi, &c, 1), 1);
        EXPECT_EQ(pd.pi.pi_Periods, 22050);
        EXPECT_DOUBLE_EQ(pd.pi.pi_BPM, 120.0); // a resample keeps the stored tempo
        const std::vector<int32_t> got = MemoryValues(d);
        const int32_t unit = bits == 8 ? 1 : 256;
        // Output frame i stands on source frame 2i (+2 at the saw's step it straddles).
        int32_t off = 0;
        for (int i = 1; i < 1990; ++i) {
            const int32_t want = (((2 * i) % 200) - 100) * unit;
            off += std::abs(got[i] - want) > 2 * unit ? 1 : 0;
        }
        EXPECT_LE(off, 20); // one per saw step at most
        std::vector<int32_t> beats;
        for (auto* m = CountedListFirst<MarkerListEntry>(pd.pi.pi_CursorList); m; m = CountedListNext(m))
            if (std::string(m->mle_Name) == "Beat")
                beats.push_back(m->mle_StartSample);
        EXPECT_EQ(beats, (std::vector<int32_t>{0, 500, 1500}));
        FreeAllMarkers(&ps.pi.pi_CursorList.list, &ps.pi.pi_CursorList.count);
        FreeAllMarkers(&pd.pi.pi_CursorList.list, &pd.pi.pi_CursorList.count);
    }
}

// What is refused answers 0 and leaves the destination as it was.
TEST_F(WaveTempoChangeTest, RefusalsLeaveTheDestination) {
    TestSample s, d, stereo;
    s.Memory(1000, 16, 1);
    d.Memory(1000, 16, 1);
    stereo.Memory(2000, 16, 2);
    static_cast<int16_t*>(FindBlockEntry(&d.si, 0)->be_Memory)[10] = 1234;
    TestProjekt ps, pd, pst;
    Shape(ps, s, 44100, 120.0);
    Shape(pd, d, 44100, 120.0);
    Shape(pst, stereo, 44100, 120.0);
    struct Case {
        const char* what;
        ProjektInfo* source;
        double tempo, pitch, rate;
    } cases[] = {
        {"nothing to change", &ps.pi, 1.0, 0.0, 1.0},     {"zero factors", &ps.pi, 0.0, 0.0, 0.0},
        {"tempo with rate", &ps.pi, 0.9, 0.0, 1.1},       {"pitch with rate", &ps.pi, 1.0, 2.0, 1.1},
        {"channels differ", &pst.pi, 0.9, 0.0, 1.0},      {"absurd factor", &ps.pi, 1e9, 0.0, 1.0},
        {"not a number", &ps.pi, std::nan(""), 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RenderTempoPitchEffect(c.source, &pd.pi, c.tempo, c.pitch, c.rate), 0);
        EXPECT_EQ(MemoryValues(d)[10], 1234);
        EXPECT_EQ(pd.pi.pi_Periods, 44100);
    }
    pd.pi.pi_Type = PI_TYPE_ARRANGEMENT;
    EXPECT_EQ(RenderTempoPitchEffect(&ps.pi, &pd.pi, 0.9, 0.0, 1.0), 0);
    SpeedCommandRecord bad{12345u, 0.5f, 0};
    pd.pi.pi_Type = PI_TYPE_WAVE;
    EXPECT_EQ(ChangeWaveProjectSpeed(&ps.pi, &pd.pi, &bad, 1), 0);
    EXPECT_EQ(pd.pi.pi_Periods, 44100);
    // Without the engine's hooks nothing is done and nothing claims success.
    SetWaveTempoHooks(nullptr);
    SpeedCommandRecord c{SPEED_COMMAND_RESAMPLE, 0.5f, 0};
    EXPECT_EQ(ChangeWaveProjectSpeed(&ps.pi, &pd.pi, &c, 1), 0);
    EXPECT_EQ(RenderTempoPitchEffect(&ps.pi, &pd.pi, 0.9, 0.0, 1.0), 0);
    EXPECT_EQ(MemoryValues(d)[10], 1234);
}

} // namespace
