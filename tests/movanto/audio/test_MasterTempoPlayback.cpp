// An arrangement played through the master's tempo into the capture device, clocked virtually:
// the playback start runs the master chains, the tempo container in chain 0 produces every
// buffer, and the captured sound is checked against numpy and sox by master_tempo_check.py.
#include "audio/MasterTrackEffects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "DspNew/StretchEngine.h"

#include "../AudioEffects/ChainTestEffects.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"

#include <cstdlib>
#include <string>

namespace {

using audiotest::TestArrangement;
using audiotest::TestSample;

class MasterTempoPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        capture = dir.file("out.wav");
        setenv("MOVANTO_AUDIO", ("capture:" + capture).c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        ASSERT_EQ(InitSampleBase(), 1);
        saved = SaveSampleBase.ssb_MixSampleFormat;
        SetPlayStopRequest(0);
        RegisterBuiltInEffectClasses();
        stretch::RegisterStretchEngineServices();
    }
    void TearDown() override {
        ReleaseAllPlayUnits();
        Pump(50);
        SaveSampleBase.ssb_MixSampleFormat = saved;
        win32::audio::UseVirtualClock(false);
        FreeSampleBase();
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    void Pump(int steps) {
        for (int i = 0; i < steps; ++i) {
            win32::audio::AdvanceClock(20);
            SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }
    std::string Sox(const std::string& name, const std::string& args) {
        const std::string path = dir.file(name);
        EXPECT_EQ(std::system(("sox -n -b 16 -r 44100 -c 1 " + path + " " + args).c_str()), 0);
        return path;
    }
    // Plays the source as the one object of a mono track over [start, end), stopping at the end,
    // with the master tempo container at x (its member chosen by `member`); true when the
    // playback ended by itself.
    bool Play(const std::string& source, int32_t start, int32_t end, double x, uint32_t member,
              bool reverse = false, int loopSteps = 0) {
        TestSample s;
        EXPECT_TRUE(s.OpenWave(source, 16, 1, false));
        TestArrangement a(s, 44100);
        ProjektInfo& arr = a.arr;
        // The user puts the tempo container into the master's chain 0; nothing starts it here.
        InitMasterAudioFX(&arr);
        EXPECT_NE(arr.pi_MasterAudioFXChains, nullptr);
        TAudioEffectSettings made = chaintest::PlaySettings(SCHEME_ASYNCH);
        EXPECT_EQ(arr.pi_MasterAudioFXChains[0]->AddEffect(CreateAudioEffect(150, &made, 0, nullptr)), 0);
        EXPECT_TRUE(SetMasterTempoAndPitch(&arr, x, 0.0,
                                           TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT |
                                               TSPS_RES_FLAG_KEEP_PITCH | member));
        arr.RangeInfo.ri_Left = start;
        arr.RangeInfo.ri_Right = end;
        // With loopSteps the range loops for that many steps of the clock.
        SetPlayModeWord(&arr, (loopSteps ? 0 : PLAYMODE_STOP_AT_END) | (reverse ? PLAYMODE_BACKWARDS : 0));
        EXPECT_EQ(StartPlayback(&arr, 0, 0, reverse ? end : start), 1);
        for (int i = 0; i < (loopSteps ? loopSteps : 2000) && IsPlayingFlagSet(); ++i)
            Pump(1);
        const bool ended = !IsPlayingFlagSet();
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        FreeMasterAudioFX(&arr);
        return ended;
    }
    int Check(const std::string& args, std::string* report) {
        const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/master_tempo_check.py";
        return testsupport::RunCommand(testsupport::SystemPython() + " " + script + " " + args + " 2>&1", report);
    }
    bool HaveTools() {
        return !testsupport::SystemPython().empty() && testsupport::HaveTool("sox") &&
               testsupport::RunCommand(testsupport::SystemPython() + " -c 'import numpy' 2>/dev/null") == 0;
    }
    testsupport::ScopedTempDir dir;
    std::string capture;
    int32_t saved = 2;
};

// Through the resample member the range is heard at x source frames a frame, exactly as numpy
// interpolates it, in both mix formats and in reverse, and the playback ends after the range by
// itself.
TEST_F(MasterTempoPlayback, TheResampledRangeIsHeardAsNumpyInterpolatesIt) {
    if (!HaveTools())
        GTEST_SKIP() << "python3 with numpy or sox is not installed";
    const std::string src = Sox("sweep.wav", "synth 0.5 sine 300-3000 vol 0.5");
    struct Case {
        int32_t format;
        double x;
        bool reverse;
    } cases[] = {{2, 1.25, false}, {2, 0.8, false}, {1, 1.25, false},
                 {2, 1.25, true},  {2, 0.8, true},  {1, 1.25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " x " << c.x << " reverse " << c.reverse);
        SaveSampleBase.ssb_MixSampleFormat = c.format;
        ASSERT_TRUE(Play(src, 2205, 17640, c.x, TSPS_RES_FLAG_RESAMPLE, c.reverse));
        std::string report;
        // (1.25 is also exact as the 16-bit interpolator's fixed-point step.)
        const double x = static_cast<float>(c.x);
        EXPECT_EQ(Check("resample " + src + " " + capture + " 2205 17640 " + std::to_string(x) +
                            (c.reverse ? " reverse" : " forward"),
                        &report),
                  0)
            << report;
    }
}

// Through the tempo-pitch member the whole source lasts what sox tempo makes of it and keeps its
// pitch, also in reverse (where the effect reads on below the range start).
TEST_F(MasterTempoPlayback, TheTempoKeepsThePitchAndLastsWhatSoxTempoMakes) {
    if (!HaveTools())
        GTEST_SKIP() << "python3 with numpy or sox is not installed";
    const std::string src = Sox("tone.wav", "synth 0.5 sine 1000 vol 0.5");
    SaveSampleBase.ssb_MixSampleFormat = 2;
    struct Case {
        double x;
        bool reverse;
    } cases[] = {{1.25, false}, {0.8, false}, {1.25, true}};
    for (const auto [x, reverse] : cases) {
        SCOPED_TRACE(testing::Message() << "x " << x << " reverse " << reverse);
        ASSERT_TRUE(Play(src, 0, 22050, x, TSPS_RES_FLAG_TEMPO_PITCH, reverse));
        std::string report;
        EXPECT_EQ(Check("tempo " + src + " " + capture + " " + std::to_string(x), &report), 0) << report;
    }
}

// A looping range through the master tempo sounds on across every wrap, also where the range goes
// round inside a block: the playback's mix, which may not wait, never restarts the effect, whose
// feed goes on from the range's start. Each pass lasts range / x.
TEST_F(MasterTempoPlayback, ALoopingRangeSoundsOnAcrossEveryWrap) {
    if (!HaveTools())
        GTEST_SKIP() << "python3 with numpy or sox is not installed";
    const std::string src = Sox("tone.wav", "synth 1 sine 1000 vol 0.5");
    SaveSampleBase.ssb_MixSampleFormat = 2;
    // Four passes of 0.4 s.
    EXPECT_FALSE(Play(src, 0, 22050, 1.25, TSPS_RES_FLAG_RESAMPLE, false, 80));
    // The loudness of each tenth of a second after the first: every pass is heard.
    const std::string script =
        "import wave,sys,numpy as np\n"
        "w=wave.open(sys.argv[1]);a=np.frombuffer(w.readframes(w.getnframes()),'<i2').reshape(-1,2)[:,0]\n"
        "t=[np.sqrt(np.mean(a[i:i+4410].astype(float)**2)) for i in range(4410,len(a)-4410,4410)]\n"
        "print(len(t), sum(v>1000 for v in t), [int(v) for v in t])\n";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " -c \"" + script + "\" " + capture, &out), 0)
        << out;
    int tenths = 0, loud = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d", &tenths, &loud), 2) << out;
    EXPECT_GE(tenths, 12) << out;
    // No tenth falls silent at a wrap (three of them).
    EXPECT_EQ(loud, tenths) << out;
}

} // namespace
