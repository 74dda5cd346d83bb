// Playback through the DirectSound ring buffer beside waveOut, the feeder's rules and the video
// clock, on the null and capture devices clocked virtually.
#include "audio/DirectSoundOutput.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FxTempoPitch.h"
#include "DspNew/StretchEngine.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/MasterTrackEffects.h"
#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/LoggerDeferred.h"
#include "core/LoggerRegistry.h"
#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "win32/fileapi.h"

#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using audiotest::TestArrangement;
using audiotest::TestProjekt;
using audiotest::TestSample;

TEST(DirectSoundRing, FreeBytesCountAcrossTheEnd) {
    struct Case {
        int32_t lastWrite, cursor, size, want;
    } cases[] = {
        {0, 0, 16384, 0},           // nothing played
        {0, 4096, 16384, 4096},     // one quarter played
        {12288, 0, 16384, 4096},    // the cursor wrapped to the start
        {12288, 2048, 16384, 6144}, // and went on behind it
        {4096, 4095, 16384, 16380}, // just behind the write position: almost all, whole frames
        {0, 4099, 16384, 4096},     // a cursor inside a frame counts whole frames
        {0, 100, 0, 0},             // no buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeRingBytes(c.lastWrite, c.cursor, c.size), c.want)
            << c.lastWrite << " " << c.cursor << " " << c.size;
}

TEST(DirectSoundRing, FreezeNeedsFortyQuartersAndTwoSeconds) {
    struct Case {
        uint32_t elapsed, quarter;
        bool frozen;
    } cases[] = {
        {2001, 23, true},  {2000, 23, false}, // more than 2 s
        {2001, 60, false},                    // 40 quarters are 2.4 s
        {2401, 60, true},  {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFeedFrozen(c.elapsed, c.quarter), c.frozen) << c.elapsed << " " << c.quarter;
}

TEST(VideoClockRules, DrawsOutsideTheToleranceAndExtrapolates) {
    struct Case {
        int32_t frame, last;
        bool draw;
    } cases[] = {
        {5, 4, true}, {5, 5, false}, {5, 15, false}, {5, 16, true}, {0, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoClockShouldDraw(c.frame, c.last), c.draw) << c.frame << " " << c.last;
    EXPECT_EQ(ExtrapolateFrame(100, 25.0, 1000), 125);
    EXPECT_EQ(ExtrapolateFrame(100, 29.97, 39), 101); // truncated
}

// Plays an effect-free wave project through waveOut or the ring buffer into the capture device.
class RingBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitGlobalCriticalSections());
        win32::audio::UseVirtualClock(true);
        ASSERT_EQ(InitSampleBase(), 1);
        ASSERT_EQ(LoadDirectSound(), 1);
        SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 0;
    }
    void TearDown() override {
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(5);
        SetDirectSoundOutputChosen(false);
        SelectWaveOutOutput();
        SetTimerVideoFlag(false);
        UnloadDirectSound();
        win32::audio::UseVirtualClock(false);
        FreeSampleBase();
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
        DeleteGlobalCriticalSections();
    }
    static void Dispatch() {
        SettleWaveOutRefill(); // waveOut's returns are refilled on the unit's own thread
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    static void Pump(int steps) {
        for (int i = 0; i < steps; ++i) {
            win32::audio::AdvanceClock(20);
            Dispatch();
        }
    }
    void UseBackend(const std::string& what) {
        win32::audio::ResetBackendForTesting();
        setenv("MOVANTO_AUDIO", what.c_str(), 1);
    }
    // The sample as a wave project at 44100 Hz that loops as a whole.
    static void Looping(TestSample& s, TestProjekt& p) {
        p.Add(s);
        p.pi.pi_Periods = 44100;
        p.pi.RangeInfo.ri_Left = 0;
        p.pi.RangeInfo.ri_Right = p.pi.pi_Size;
        SetPlayModeWord(&p.pi, 0);
    }
    // Starts playback of the project through the chosen output; the feeder's timer and its mixer
    // thread are stopped so that the test runs both on the virtual clock.
    void Start(ProjektInfo* vip, bool ring) {
        SetDirectSoundOutputChosen(ring);
        ASSERT_EQ(ring ? SelectDirectSoundOutput() : SelectWaveOutOutput(), ring ? 1 : 0);
        ASSERT_EQ(StartPlayback(vip, 0, 0, 0), 1);
        if (ring) {
            StopDirectSoundFeeder();
            RestartDirectSoundFeedClock(); // the timer may have ticked before it stopped
            ASSERT_NE(PlayUnits[0].pu_pDSBSecondary, nullptr);
        }
    }
    // Runs the output for the milliseconds: the mixer's pass and the feeder every 2 ms, or the
    // device's returns.
    // Runs the ring in 2 ms steps until the device has played `ms` of 44.1 kHz sound: on a loaded
    // machine the mixer thread mixes ahead later than the virtual clock goes (a minute at most).
    void RunUntilPlayed(int ms) {
        const int64_t from = SampleBase->sb_DeviceSamples[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (SampleBase->sb_DeviceSamples[0] - from < int64_t{44100} * ms / 1000 &&
               std::chrono::steady_clock::now() < deadline) {
            Run(true, 2);
            if (!IsPlayingFlagSet())
                break;
        }
    }
    void Run(bool ring, int ms) {
        for (int t = 0; t < ms; t += 2) {
            if (ring)
                DirectSoundMixAhead();
            win32::audio::AdvanceClock(2);
            if (ring)
                DirectSoundFeederTick();
            Dispatch();
        }
    }
    std::string Sox(const std::string& name, const std::string& args, int rate = 44100) {
        const std::string path = dir.file(name);
        EXPECT_EQ(
            std::system(("sox -n -b 16 -r " + std::to_string(rate) + " -c 2 " + path + " " + args).c_str()),
            0);
        return path;
    }
    // Captures playback of the stereo file through one output, looping the whole project.
    std::string Capture(const std::string& source, bool ring, const std::string& name, int ms) {
        const std::string out = dir.file(name);
        UseBackend("capture:" + out);
        TestSample s;
        EXPECT_TRUE(s.OpenWave(source, 16, 2));
        TestProjekt p;
        Looping(s, p);
        Start(&p.pi, ring);
        Run(ring, ms);
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(2);
        return out;
    }
    int RunCheck(const std::string& args, std::string* report) {
        const std::string python = testsupport::SystemPython();
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/ring_buffer_check.py";
        return testsupport::RunCommand(python + " " + script + " " + args + " 2>&1", report);
    }
    bool HaveNumpy() {
        const std::string python = testsupport::SystemPython();
        return !python.empty() && testsupport::RunCommand(python + " -c 'import numpy' 2>/dev/null") == 0;
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(RingBufferTest, SameStreamAsWaveOut) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const std::string src = Sox("in.wav", "synth 0.5 whitenoise vol 0.5");
    const std::string wave = Capture(src, false, "waveout.wav", 1500);
    const std::string ring = Capture(src, true, "ring.wav", 1500);
    std::string report;
    // At least two passes of the half-second loop must agree sample for sample.
    EXPECT_EQ(RunCheck("same " + wave + " " + ring + " 44100", &report), 0) << report;
}

// An arrangement (without master chains) of one object whose tempo slot shifts its pitch plays
// through the ring as through waveOut, frame for frame: the feeder stretches on its side, into the
// object's ring, and no frame is missing there. Backwards through the ring (every block a span of
// its own for the effect) nothing is missing either and every tenth of a second is heard.
TEST_F(RingBufferTest, AStretchedObjectPlaysThroughTheRingAsThroughWaveOut) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3 with numpy is not installed";
    RegisterBuiltInEffectClasses();
    stretch::RegisterStretchEngineServices();
    const std::string src = dir.file("tone.wav");
    ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 1 " + src + " synth 0.5 sine 440 vol 0.5").c_str()), 0);
    auto capture = [&](bool ring, const std::string& name, uint32_t mode) {
        const std::string out = dir.file(name);
        UseBackend("capture:" + out);
        TestSample s;
        EXPECT_TRUE(s.OpenWave(src, 16, 1, false));
        TestArrangement a(s, 44100);
        ProjektInfo& arr = a.arr;
        PlayListEntry& object = a.object;
        object.ple_OrigEndSample = object.ple_EndSample;
        InitObjectAudioFX(&arr, &object, nullptr, -1);
        IAudioEffect* container = GetObjectChain(&object, 0)->FindFirstEff(150, 0x40);
        IAudioEffect* stretch = container ? container->FindFirstEff(148, 0x40) : nullptr;
        EXPECT_NE(stretch, nullptr);
        if (stretch) {
            container->SetParameterValueById(5, 0.0f, true, false); // the tempo-pitch member
            stretch->SetActive(true);
            container->SetActive(true);
            stretch->SetParameterValueById(TP_PITCH, 3.0f, true, false);
        }
        arr.RangeInfo.ri_Left = 0;
        arr.RangeInfo.ri_Right = arr.pi_Size;
        SetPlayModeWord(&arr, mode);
        Start(&arr, ring);
        Run(ring, 1500);
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(2);
        FreeObjectAudioFX(&object);
        return out;
    };
    const int64_t missing = StretchRingMissingFrames();
    // Once through: the loops' own rounding is tested beside the mix.
    const std::string wave = capture(false, "waveout.wav", PLAYMODE_STOP_AT_END);
    const std::string ring = capture(true, "ring.wav", PLAYMODE_STOP_AT_END);
    const std::string backwards = capture(true, "backwards.wav", PLAYMODE_BACKWARDS);
    EXPECT_EQ(StretchRingMissingFrames(), missing);
    std::string report;
    EXPECT_EQ(RunCheck("same " + wave + " " + ring + " 14000", &report), 0) << report;
    EXPECT_EQ(RunCheck("sound " + backwards + " 44100", &report), 0) << report;
}

// A file preview reads its file into the ring as it plays, and the unit is released once stopped.
TEST_F(RingBufferTest, FilePreviewThroughTheRing) {
    const std::string out = dir.file("preview.wav");
    UseBackend("capture:" + out);
    std::string raw(96000, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>((i * 37) >> 3);
    const std::string path = dir.file("preview.raw");
    audiotest::WriteBytes(path, raw);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetDirectSoundOutputChosen(true);
    ASSERT_EQ(SelectDirectSoundOutput(), 1);
    StartWavePreview(nullptr, nullptr, PU_KIND_FILE_PREVIEW, 2, 16, &file, 1, 44100,
                     static_cast<int32_t>(raw.size()), nullptr, nullptr);
    ASSERT_TRUE(IsPlayingFlagSet());
    StopDirectSoundFeeder();
    RunUntilPlayed(400);
    StopPlaybackNow();
    ReleaseFinishedPlayUnits();
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_RELEASED);
    const std::string bytes = audiotest::ReadBytes(out);
    int64_t offset = 0, size = 0;
    ASSERT_TRUE(audiotest::FindDataChunk(bytes, &offset, &size));
    // What played before the stop is the file from its start.
    ASSERT_GE(size, 44100);
    EXPECT_EQ(bytes.substr(static_cast<size_t>(offset), 44100), raw.substr(0, 44100));
}

// A source kind with a fill routine (the audio CD's) feeds the ring as a file preview does: its
// bytes from the start, whatever size each piece the feeder asks.
TEST_F(RingBufferTest, SourcePreviewThroughTheRing) {
    const std::string out = dir.file("source.wav");
    UseBackend("capture:" + out);
    static std::string raw(96000, '\0');
    static size_t given = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>((i * 37) >> 3);
    given = 0;
    SetPreviewSource(PU_KIND_CD_PREVIEW, [](PlayUnit*, char* buffer, int32_t bytes) {
        const size_t n = std::min(raw.size() - given, static_cast<size_t>(bytes));
        std::memcpy(buffer, raw.data() + given, n);
        given += n;
        return static_cast<int32_t>(n);
    });
    SetDirectSoundOutputChosen(true);
    ASSERT_EQ(SelectDirectSoundOutput(), 1);
    StartWavePreview(nullptr, nullptr, PU_KIND_CD_PREVIEW, 2, 16, nullptr, 0, 44100, 0, nullptr, nullptr);
    ASSERT_TRUE(IsPlayingFlagSet());
    StopDirectSoundFeeder();
    RunUntilPlayed(400);
    StopPlaybackNow();
    ReleaseFinishedPlayUnits();
    SetPreviewSource(PU_KIND_CD_PREVIEW, nullptr);
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_RELEASED);
    EXPECT_EQ(given, raw.size());
    const std::string bytes = audiotest::ReadBytes(out);
    int64_t offset = 0, size = 0;
    ASSERT_TRUE(audiotest::FindDataChunk(bytes, &offset, &size));
    // What played before the stop is the source from its start.
    ASSERT_GE(size, 44100);
    EXPECT_EQ(bytes.substr(static_cast<size_t>(offset), 44100), raw.substr(0, 44100));
}

// SDL's disk driver writes what its device played, in real time: the ring buffer fed by its own
// timer gives the stream that waveOut gives into the capture device.
TEST_F(RingBufferTest, SameStreamThroughSdlDiskDriver) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const std::string src = Sox("in.wav", "synth 0.5 whitenoise vol 0.5");
    const std::string wave = Capture(src, false, "waveout.wav", 1500);
    win32::audio::UseVirtualClock(false);
    // The disk driver pulls in real time: on a machine too loaded to run the feeder's timer in
    // time a block can come late, so a differing stream is played again (up to three times).
    std::string report;
    int differs = 1;
    for (int attempt = 0; attempt < 3 && differs != 0; ++attempt) {
        const std::string disk = dir.file("disk" + std::to_string(attempt) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
        UseBackend("sdl");
        ASSERT_STREQ(win32::audio::BackendName(), "sdl");
        {
            TestSample s;
            ASSERT_TRUE(s.OpenWave(src, 16, 2));
            TestProjekt p;
            Looping(s, p);
            SetDirectSoundOutputChosen(true);
            ASSERT_EQ(SelectDirectSoundOutput(), 1);
            ASSERT_EQ(StartPlayback(&p.pi, 0, 0, 0), 1);
            // The feeder runs on its timer; the stop and end messages come here.
            const DWORD until = GetTickCount() + 1300;
            while (GetTickCount() < until && IsPlayingFlagSet()) {
                Dispatch();
                Sleep(5);
            }
            EXPECT_TRUE(IsPlayingFlagSet());
            StopPlaybackNow();
            ReleaseAllPlayUnits();
        }
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::string attemptReport;
        differs = RunCheck("raw " + wave + " " + disk + " 2 44100", &attemptReport);
        report += attemptReport;
    }
    EXPECT_EQ(differs, 0) << report;
}

TEST_F(RingBufferTest, FeederWritesQuartersBehindTheCursor) {
    UseBackend("null");
    TestSample s;
    s.Memory(200000, 16, 2);
    TestProjekt p;
    Looping(s, p);
    Start(&p.pi, true);
    PlayUnit& u = PlayUnits[0];
    EXPECT_EQ(u.pu_BufferCount, 1);
    EXPECT_EQ(u.pu_DSBufferSize, u.pu_PlayBufferBytes);
    EXPECT_EQ(u.pu_DSBufferSize, 4096 * 4); // "TestBuffer2" frames of a wave project, 16-bit stereo
    const int32_t quarter = u.pu_DSBufferSize / 4;
    // The first tick never feeds, even with a quarter played.
    EXPECT_FALSE(IsDirectSoundFeederThread()); // the feeder's timer is stopped
    win32::audio::AdvanceClock(30);
    DirectSoundFeederTick();
    EXPECT_EQ(u.pu_LastWritePosition, 0);
    // The thread that ticked is the feeder's; no other is.
    EXPECT_TRUE(IsDirectSoundFeederThread());
    BOOL elsewhere = TRUE;
    std::thread([&] { elsewhere = IsDirectSoundFeederThread(); }).join();
    EXPECT_FALSE(elsewhere);
    // Later ticks write one quarter at a time once a quarter has played, wrapping at the end.
    std::vector<int32_t> writes;
    for (int t = 0; t < 400; t += 2) {
        DirectSoundMixAhead();
        win32::audio::AdvanceClock(2);
        const int32_t before = u.pu_LastWritePosition;
        DirectSoundFeederTick();
        if (u.pu_LastWritePosition != before)
            writes.push_back(u.pu_LastWritePosition);
        // The device never overtakes what was written: less than the whole buffer has drained.
        DWORD play = 0;
        ASSERT_EQ(u.pu_pDSBSecondary->GetCurrentPosition(&play, nullptr), DS_OK);
        ASSERT_LT(FreeRingBytes(u.pu_LastWritePosition, static_cast<int32_t>(play), u.pu_DSBufferSize),
                  u.pu_DSBufferSize - quarter / 2);
    }
    ASSERT_GE(writes.size(), 12u);
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(writes[i], static_cast<int32_t>((i + 1) % 4) * quarter) << i;
    // The clock follows the cursor: 430 ms played.
    EXPECT_NEAR(static_cast<double>(SampleBase->sb_DeviceSamples[0]), 0.430 * 44100, 600);
    // Every quarter fed was mixed, and the ring mixed ahead holds about 300 ms.
    EXPECT_EQ(SilentQuartersFed(), 0u);
    EXPECT_EQ(MixAheadCapacity(), 13u); // 1,024 frames a quarter at 44,100 Hz
    EXPECT_EQ(MixedAheadQuarters(), MixAheadCapacity());
}

// The engine lock held elsewhere holds up the mixer's pass, never the tick: a tick on another
// thread feeds from what was mixed ahead at once, and the pass mixes once the lock is free.
TEST_F(RingBufferTest, TheEngineLockHoldsUpTheMixNotTheTick) {
    UseBackend("null");
    TestSample s;
    s.Memory(200000, 16, 2);
    TestProjekt p;
    Looping(s, p);
    Start(&p.pi, true);
    PlayUnit& u = PlayUnits[0];
    DirectSoundMixAhead();   // the mixer thread may have filled the ring before it stopped
    DirectSoundFeederTick(); // the first tick
    win32::audio::AdvanceClock(60);
    const uint32_t ahead = MixedAheadQuarters();
    ASSERT_EQ(ahead, MixAheadCapacity());
    CRITICAL_SECTION* engine = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
    EnterCriticalSection(engine);
    std::thread tick([] { DirectSoundFeederTick(); });
    tick.join();
    EXPECT_EQ(u.pu_LastWritePosition, u.pu_DSBufferSize / 4 * 2); // 60 ms are two quarters
    EXPECT_EQ(MixedAheadQuarters(), ahead - 2);
    std::atomic<int32_t> mixed{-1};
    std::thread mixer([&] { mixed = DirectSoundMixAhead(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(mixed, -1); // the pass waits for the lock
    LeaveCriticalSection(engine);
    mixer.join();
    EXPECT_EQ(mixed, 2);
    EXPECT_EQ(MixedAheadQuarters(), ahead);
}

// The GUI thread holds the engine lock for 200 ms while a 48 kHz tone plays through the ring into
// the capture device. The feeder ticks on a thread of its own meanwhile and never waits (its tick
// is a real-time section: a wait would end the test), the mixer's pass waits for the lock, and
// what the device got is the tone looped, sample for sample: no gap, no silence fed.
TEST_F(RingBufferTest, TheEngineLockHeldOnTheGuiThreadLeavesNoGap) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const std::string src = Sox("tone.wav", "synth 1 sine 440 vol 0.5", 48000);
    const std::string looped = dir.file("looped.wav");
    ASSERT_EQ(std::system(("sox " + src + " " + looped + " repeat 2").c_str()), 0);
    const std::string out = dir.file("held.wav");
    UseBackend("capture:" + out);
    {
        TestSample s;
        ASSERT_TRUE(s.OpenWave(src, 16, 2));
        TestProjekt p;
        Looping(s, p);
        p.pi.pi_Periods = 48000;
        Start(&p.pi, true);
        ASSERT_EQ(PlayUnits[0].pu_SampleRate, 48000);
        Run(true, 300);
        CRITICAL_SECTION* engine = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
        EnterCriticalSection(engine);
        const auto held = std::chrono::steady_clock::now();
        std::atomic<bool> mixing{true};
        std::atomic<int32_t> passes{0};
        std::thread mixer([&] {
            while (mixing) {
                DirectSoundMixAhead();
                ++passes;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::thread feeder([] {
            for (int t = 0; t < 200; t += 2) {
                win32::audio::AdvanceClock(2);
                DirectSoundFeederTick();
            }
        });
        feeder.join();
        std::this_thread::sleep_until(held + std::chrono::milliseconds(200));
        EXPECT_EQ(passes, 0); // the mix waited for the lock all along
        LeaveCriticalSection(engine);
        mixing = false;
        mixer.join();
        EXPECT_GE(passes, 1);
        EXPECT_EQ(SilentQuartersFed(), 0u);
        Run(true, 1000);
        EXPECT_EQ(SilentQuartersFed(), 0u);
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(2);
    }
    win32::audio::ResetBackendForTesting();
    std::string report;
    EXPECT_EQ(RunCheck("same " + looped + " " + out + " 72000", &report), 0) << report;
}

// The GUI thread is busy in one long handler for 200 ms (it takes no message) while a 48 kHz tone
// plays through waveOut in buffers of 1024 frames: the four queued hold 85 ms. The device's clock
// runs on a thread of its own meanwhile, at the pace of the real one; the returns are refilled on
// the unit's refill thread, whose mix is a real-time section, and what the device got is the tone
// looped, sample for sample.
TEST_F(RingBufferTest, AGuiThreadBusyFor200MsLeavesNoGapInWaveOut) {
    if (!HaveNumpy())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const CString savedSettings = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    CAppServices::WriteSettingInt("Factors", "TestBuffer1", 1024, nullptr);
    const std::string src = Sox("tone.wav", "synth 1 sine 440 vol 0.5", 48000);
    const std::string looped = dir.file("looped.wav");
    ASSERT_EQ(std::system(("sox " + src + " " + looped + " repeat 2").c_str()), 0);
    const std::string out = dir.file("busy.wav");
    UseBackend("capture:" + out);
    {
        TestSample s;
        ASSERT_TRUE(s.OpenWave(src, 16, 2));
        TestProjekt p;
        Looping(s, p);
        p.pi.pi_Periods = 48000;
        Start(&p.pi, false);
        ASSERT_EQ(PlayUnits[0].pu_SampleRate, 48000);
        ASSERT_EQ(PlayUnits[0].pu_SamplesPerBuffer, 1024);
        Run(false, 300);
        std::thread device([] {
            for (int t = 0; t < 200; t += 2) {
                win32::audio::AdvanceClock(2);
                SettleWaveOutRefill();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        device.join();
        Run(false, 1000);
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(2);
    }
    win32::audio::ResetBackendForTesting();
    CAppServices::SetSettingsFile(savedSettings);
    std::string report;
    EXPECT_EQ(RunCheck("same " + looped + " " + out + " 72000", &report), 0) << report;
}

// An object whose fades exceed its length (as a project file may hold them) is traced by the mix
// on every block. Played for 10 s through the ring, the mix takes no lock of the logger (the
// checker would end the test) and the log gets one line for the whole play, after the mix.
TEST_F(RingBufferTest, FadesBeyondTheObjectLogOneLineAfterTheMix) {
    UseBackend("null");
    testsupport::ScopedTempDir logs;
    const std::string log = logs.file("trace.log");
    CLogger* logger = GetGlobalLogger();
    ASSERT_NE(logger, nullptr);
    char oldName[MAX_PATH + 1];
    logger->GetFileName(oldName, sizeof oldName);
    const int32_t oldLevel = logger->GetLevel();
    CLoggerRegistryItem* trace = GetTraceLoggingItem();
    ASSERT_NE(trace, nullptr);
    const int32_t oldTrace = trace->GetLevel();
    ASSERT_EQ(logger->SetFileName(log.c_str()), 0);
    logger->SetLevel(1);
    trace->SetLevel(1);
    {
        TestSample s;
        s.Memory(44100 * 2, 16, 1);
        TestArrangement a(s, 44100);
        a.object.ple_TempStartOffset = 44100 * 2;
        a.object.ple_TempEndOffset = 44100;
        a.arr.RangeInfo.ri_Left = 0;
        a.arr.RangeInfo.ri_Right = a.arr.pi_Size;
        SetPlayModeWord(&a.arr, 0);
        Start(&a.arr, true);
        Run(true, 10000);
        EXPECT_GT(DeferredLogLinesWaiting(), 100u); // every block of the play counted, none written
        EXPECT_TRUE(IsPlayingFlagSet());
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Pump(2);
    }
    EXPECT_EQ(DeferredLogLinesWaiting(), 0u);
    // The writer works on its own thread: its line is waited for, then a moment more.
    const std::string counted = "PLE->ple_TempEndZeit-PLE->ple_StartZeit)*** (";
    std::string text;
    for (int i = 0; i < 500 && text.find(counted) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = testsupport::ReadFileText(log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = testsupport::ReadFileText(log);
    logger->SetFileName(oldName[0] ? oldName : nullptr);
    logger->SetLevel(oldLevel);
    trace->SetLevel(oldTrace);
    // One line for the play's blocks with their count; the play's start, mixed on this thread
    // outside the section, may have logged its own line.
    const std::string line = "PLE->ple_TempStartOffset+PLE->ple_TempEndOffset";
    size_t lines = 0, countedLines = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++lines;
    for (size_t at = text.find(counted); at != std::string::npos; at = text.find(counted, at + 1))
        ++countedLines;
    EXPECT_EQ(countedLines, 1u) << text;
    EXPECT_LE(lines, 2u) << text;
    EXPECT_NE(text.find("times in the real-time path)"), std::string::npos) << text;
}

TEST_F(RingBufferTest, DevicesAreListedUpTo127) {
    UseBackend("null");
    ASSERT_TRUE(EnumerateDirectSoundDevices());
    ASSERT_GE(DirectSoundDeviceCount(), 2);
    EXPECT_EQ(DirectSoundDeviceAt(0)->guid, GUID{}); // the primary driver
    EXPECT_STREQ(DirectSoundDeviceAt(0)->name, "Primary Sound Driver");
    GUID g{};
    for (int i = 0; i < 200; ++i) {
        g.Data1 = static_cast<DWORD>(i + 1);
        EXPECT_TRUE(DirectSoundEnumCallback(&g, "more", "", nullptr));
    }
    EXPECT_EQ(DirectSoundDeviceCount(), DS_MAX_DEVICES);
    EXPECT_EQ(DirectSoundDeviceAt(DS_MAX_DEVICES), nullptr);
}

// A selected device that went away plays on the default device and is forgotten.
TEST_F(RingBufferTest, VanishedDeviceFallsBackToTheDefault) {
    UseBackend("null");
    ASSERT_TRUE(EnumerateDirectSoundDevices());
    GUID gone{};
    gone.Data1 = 0x12345678;
    SetSelectedDirectSoundDevice(gone, "Gone");
    audiotest::ShownMessages shown;
    TestSample s;
    s.Memory(20000, 16, 2);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 44100;
    Start(&p.pi, true);
    EXPECT_EQ(PlayUnits[0].pu_DSGuid, GUID{});
    EXPECT_EQ(PlayUnits[0].pu_DSPrimaryDevice, 1);
    EXPECT_STREQ(PlayUnits[0].pu_DSName, "Gone");
    EXPECT_TRUE(shown.texts.empty());
    SetSelectedDirectSoundDevice(GUID{}, "");
}

TEST_F(RingBufferTest, ErrorTexts) {
    struct Case {
        HRESULT code;
        const char* text;
    } cases[] = {
        {E_NOINTERFACE, "DirectSound Error:\nNo interface"},
        {E_FAIL, "DirectSound Error:\nGeneric error"},
        {CLASS_E_NOAGGREGATION, "DirectSound Error:\nNo aggregation"},
        {E_OUTOFMEMORY, "DirectSound Error:\nOut of memory"},
        {E_INVALIDARG, "DirectSound Error:\nInvalid parameter"},
        {DSERR_ALLOCATED,
         "Impossible d'ouvrir le périphérique Direct Sound. Il est déjà en cours d'utilisation."},
        {DSERR_CONTROLUNAVAIL, "DirectSound Error:\nControl not available"},
        {DSERR_INVALIDCALL, "DirectSound Error:\nInvalid call"},
        {DSERR_PRIOLEVELNEEDED, "DirectSound Error:\nNo priority level"},
        {DSERR_NODRIVER, "DirectSound Error:\nNo driver"},
        {DSERR_BUFFERLOST, "DirectSound Error:\nBuffer lost"},
        {1, "DirectSound Error:\nDirectSound Create failed"},
    };
    for (const Case& c : cases) {
        audiotest::ShownMessages shown;
        ReportDirectSoundError(c.code);
        ASSERT_EQ(shown.texts.size(), 1u) << std::hex << c.code;
        EXPECT_EQ(shown.texts[0], c.text);
    }
}

// The end of the mixed data stops the sound from the tick once the device has played what was
// mixed before it: the main frame is asked to stop, and the objects go with that stop.
TEST_F(RingBufferTest, StopRequestDuringPlayStopsFromTheTick) {
    UseBackend("null");
    TestSample s;
    s.Memory(200000, 16, 2);
    TestProjekt p;
    Looping(s, p);
    Start(&p.pi, true);
    Run(true, 100);
    ASSERT_NE(PlayUnits[0].pu_pDSBSecondary, nullptr);
    // A stop asked while the mixer mixes: the fill of the next block sees the end.
    PlayUnits[0].pu_EndState = 1;
    win32::audio::AdvanceClock(30);
    DirectSoundFeederTick(); // a quarter's room for the pass
    ASSERT_GT(DirectSoundMixAhead(), 0);
    // What was mixed before plays: about 300 ms mixed ahead and the device's ring.
    const int64_t end = GetEndOutputSample();
    ASSERT_GE(end, 0);
    const int64_t from = SampleBase->sb_DeviceSamples[0];
    while (IsPlayingFlagSet() && SampleBase->sb_DeviceSamples[0] - from < 44100) {
        DWORD playing = 0;
        ASSERT_EQ(PlayUnits[0].pu_pDSBSecondary->GetStatus(&playing), DS_OK);
        if (!(playing & DSBSTATUS_PLAYING))
            break;
        win32::audio::AdvanceClock(2);
        DirectSoundFeederTick();
    }
    EXPECT_NEAR(static_cast<double>(SampleBase->sb_DeviceSamples[0] - from), 0.3 * 44100 + 4096, 3 * 1024);
    DWORD status = DSBSTATUS_PLAYING;
    ASSERT_NE(PlayUnits[0].pu_pDSBSecondary, nullptr);
    ASSERT_EQ(PlayUnits[0].pu_pDSBSecondary->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u); // the tick stopped the sound
    EXPECT_EQ(PlayUnits[0].pu_FreezeFlags, 2);
    // The mixer's pass asks for the stop; the posted stop command ends playback on this thread.
    DirectSoundMixAhead();
    Dispatch();
    EXPECT_FALSE(IsPlayingFlagSet());
    EXPECT_EQ(PlayUnits[0].pu_pDSBSecondary, nullptr);
}

// Escape held while one of the program's windows is in front stops the sound at the tick after
// the GUI thread noted it, which the play host's timer does: the tick itself asks no window.
TEST_F(RingBufferTest, EscapeNotedByTheGuiThreadStopsTheTick) {
    UseBackend("null");
    TestSample s;
    s.Memory(200000, 16, 2);
    TestProjekt p;
    Looping(s, p);
    Start(&p.pi, true);
    Run(true, 100);
    HWND front = CreateWindowExA(0, "STATIC", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(front, nullptr);
    SetForegroundWindow(front);
    keybd_event(VK_ESCAPE, 0, 0, 0);
    auto playing = [] {
        DWORD status = 0;
        return PlayUnits[0].pu_pDSBSecondary && PlayUnits[0].pu_pDSBSecondary->GetStatus(&status) == DS_OK &&
               (status & DSBSTATUS_PLAYING);
    };
    // No message handled: nothing noted the key.
    for (int t = 0; t < 40; t += 2) {
        DirectSoundMixAhead();
        win32::audio::AdvanceClock(2);
        DirectSoundFeederTick();
    }
    EXPECT_TRUE(playing());
    // The play host's timer notes it; the next tick stops the sound.
    const DWORD until = GetTickCount() + 5000;
    while (playing() && GetTickCount() < until) {
        Dispatch();
        win32::audio::AdvanceClock(2);
        DirectSoundFeederTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(playing());
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    NoteEscapeKeyState();
    // The stop the mixer's pass posts ends playback here.
    Run(true, 4);
    EXPECT_FALSE(IsPlayingFlagSet());
    DestroyWindow(front);
}

// Which timer leaves the picture to the play step: the feeder unless the timer-video flag is set,
// the video clock whenever its setting is on and the frame cache is in use.
TEST_F(RingBufferTest, PlayStepDrawsUnlessATimerDoes) {
    ProjektInfo arr{};
    arr.pi_Type = PI_TYPE_ARRANGEMENT;
    arr.pi_Periods = 44100;
    arr.pi_FrameRate = 25.0;
    arr.pi_Size = 44100;
    struct Case {
        bool ring, setting, timerVideo, cache, drawn;
    } cases[] = {
        {true, true, false, false, true},   {true, true, true, false, false},
        {true, false, false, false, true},  {false, true, false, true, false},
        {false, true, false, false, true},  {false, false, true, false, true},
        {false, false, false, false, true}, {false, false, false, true, true},
    };
    int32_t position = 1764;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ring << c.setting << c.timerVideo << c.cache);
        PlayUnit& u = PlayUnits[0];
        u.pu_Project = &arr;
        u.pu_UsesDirectSound = c.ring ? 1 : 0;
        SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = c.setting ? 1 : 0;
        SaveSampleBase.ssb_UseDynamicFrameCache = c.cache ? 1 : 0;
        SetTimerVideoFlag(c.timerVideo);
        FrameRequest r{};
        TakeFrameRequest(&arr, &r);
        position += 1764 * 2; // a new frame each time
        u.pu_PlayPosition = position;
        const int32_t before = GetLastFrameNumber();
        UpdatePlayCursor(&u);
        // The play step's picture moves the last frame number; without the cache it is drawn
        // directly (with it, from the cache, which holds nothing here).
        EXPECT_EQ(GetLastFrameNumber() != before, c.drawn);
        EXPECT_EQ(TakeFrameRequest(&arr, &r), c.drawn && !c.cache);
    }
    SaveSampleBase.ssb_UseDynamicFrameCache = 0;
    PlayUnits[0].pu_Project = nullptr;
    PlayUnits[0].pu_UsesDirectSound = 0;
}

TEST_F(RingBufferTest, FreezeWarningSwitchesToWaveOut) {
    for (const int answer : {IDOK, IDCANCEL}) {
        SetDirectSoundOutputChosen(true);
        PlayUnits[0].pu_UsesDirectSound = 1;
        std::vector<std::string> kinds;
        auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
            kinds.push_back(q.kind);
            return answer;
        });
        EXPECT_EQ(ShowDirectSoundFreezeWarning(), answer == IDOK ? 1 : 0);
        win32::SetAnswerHook(previous);
        EXPECT_EQ(kinds, std::vector<std::string>{"CDirectSoundFreezeWarning"});
        EXPECT_EQ(IsDirectSoundOutputChosen(), answer != IDOK);
        EXPECT_EQ(PlayUnits[0].pu_UsesDirectSound, answer == IDOK ? 0 : 1);
    }
}

// An arrangement played through waveOut with the video clock: every tick's frame is the frame of
// the position the device played, within the clock's tolerance.
// Started and stopped over and over while its timer ticks (each tick asking the drawing object for
// the vertical blank): a stop returns with no tick running and none to come, and the drawing
// object goes only then.
TEST_F(RingBufferTest, TheVideoClockStopsSafelyWhileItTicks) {
    SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 1;
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SaveSampleBase.ssb_MaxFrameCaches = 0;
    SaveSampleBase.ssb_CacheDisplayMode = 2;
    SetFrameCacheRestriction(1);
    ASSERT_TRUE(IsVideoClockEnabled());
    const uint32_t before = VideoClockTickCount();
    for (int i = 0; i < 1000; ++i) {
        StartVideoClock();
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 30)));
        StopVideoClock();
        if (i % 100 == 99) {
            const uint32_t stopped = VideoClockTickCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            ASSERT_EQ(VideoClockTickCount(), stopped) << "a tick after the stop, round " << i;
        }
    }
    EXPECT_GT(VideoClockTickCount() - before, 100u) << "the clock ticked meanwhile";
    SaveSampleBase.ssb_CacheDisplayMode = 0;
    SaveSampleBase.ssb_UseDynamicFrameCache = 0;
    SetFrameCacheRestriction(3);
}

TEST_F(RingBufferTest, VideoClockFollowsTheDevice) {
    UseBackend("null");
    constexpr int32_t kFrames = 44100 * 3;
    TestSample s;
    s.Memory(kFrames, 16, 1);
    ProjektInfo arr{};
    CountedListInit(&arr.pi_SampleInfoList);
    arr.pi_Type = PI_TYPE_ARRANGEMENT;
    arr.pi_Size = kFrames;
    arr.pi_Periods = 44100;
    arr.pi_FrameRate = 25.0;
    arr.RangeInfo.ri_Right = kFrames;
    SampleInfo track{};
    CountedListInit(&track.si_PlayListEntryList);
    track.si_Channels = 1;
    PlayListEntry object{};
    object.ple_Sample = &s.si;
    object.ple_EndZeit = object.ple_EndSample = kFrames;
    ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count, 0);
    ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
    // Only an open arrangement is the current one.
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arr.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    InitProjectFX(&arr);
    arr.pi_MasterFX.mf_GainLeft = arr.pi_MasterFX.mf_GainRight = 1.0f;
    SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 1;
    // The clock runs with the frame cache, which holds every frame of the run here (each of its
    // own generation) and reports the positions it paints.
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SaveSampleBase.ssb_MaxFrameCaches = 0;
    static std::vector<int32_t> painted;
    painted.clear();
    FrameCacheServices cache{};
    cache.paintDirect = [](ProjektInfo*, IWOXVideoFrame*, int32_t at) { painted.push_back(at); };
    SetFrameCacheServices(&cache);
    SetFrameCacheRestriction(1);
    for (int32_t f = 0; f < 75; ++f) {
        SampleBase->sb_FrameCacheGeneration = f;
        IWOXVideoFrame* frame = NewVideoFrame(AllocDIB(8, 4, 24, 18), nullptr, -1.0, 0, true, 18);
        ASSERT_EQ(StoreOutFrame(&arr, frame, VipFramesToSamples(&arr, f)), 1);
        frame->Release();
    }
    SetTimerVideoFlag(true);
    SetPlayModeWord(&arr, 0);
    Start(&arr, false);
    StopVideoClock(); // the test ticks the clock itself
    int draws = 0;
    for (int t = 0; t < 2000; t += 10) {
        win32::audio::AdvanceClock(10);
        Dispatch();
        painted.clear();
        TimeFuncVideo();
        Dispatch(); // the tick asks; the GUI thread draws
        FrameRequest r{};
        EXPECT_FALSE(TakeFrameRequest(&arr, &r)) << "drawn from the cache, not rendered";
        if (painted.empty())
            continue;
        ASSERT_EQ(painted.size(), 1u);
        ++draws;
        const double played = static_cast<double>(GetEstimatedOutputPosition()) * 25.0 / 44100;
        const int32_t frame = static_cast<int32_t>(painted[0] * 25.0 / 44100);
        // Never ahead of the device, and behind it by at most the stamps' step and the tick.
        EXPECT_LE(frame, played + 0.5) << t;
        EXPECT_GE(frame, played - 1.5) << t;
        EXPECT_EQ(frame, GetLastFrameNumber());
    }
    // About one draw per frame: 25 a second.
    EXPECT_GE(draws, 40);
    EXPECT_LE(draws, 52);
    StopPlaybackNow();
    ReleaseAllPlayUnits();
    FlushOutFrameCache();
    SetFrameCacheServices(nullptr);
    SetFrameCacheRestriction(3);
    SaveSampleBase.ssb_UseDynamicFrameCache = 0;
    FreeProjectFX(&arr);
    ListRemove(&arr.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    while (ListRemHead(&arr.pi_SampleInfoList.list, &arr.pi_SampleInfoList.count, 0)) {
    }
    while (ListRemHead(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count, 0)) {
    }
}

} // namespace
