// Ten minutes of a looping wave project (16-bit stereo noise in memory) through the DirectSound
// ring buffer, fed every 2 ms, beside the same ten minutes through waveOut's four buffers, both
// on the null device's virtual clock; the process CPU time of each. And the CPU of a feeder tick
// that has nothing to write beside an empty callback of the same periodic multimedia timer. No
// outside program plays a project through these outputs on this clock: both pairs are two forms
// of our own code (the ring-buffer output beside waveOut, the feeder tick beside an empty one);
// they show what the ring buffer costs, and name no goal.
//
// Counters: waveout_cpu_ms, ring_cpu_ms, ratio = ring / waveout; empty_tick_us, feeder_tick_us
// (process CPU per callback, the timer's own dispatch included), tick_ratio.
#include "BenchArrangement.h"
#include "audio/DirectSoundOutput.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/samples/BlockIndex.h"
#include "core/GlobalLocks.h"
#include "model/records/SampleInfo.h"

#include "audio/testing.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

namespace {

constexpr int32_t kClipFrames = 1 << 20;
constexpr int kPlayMs = 10 * 60 * 1000;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Dispatch() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

struct Clip : BenchArrangement {
    ProjektInfo* wave = nullptr;
    Clip() : BenchArrangement(1) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "clip.RAP";
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = kClipFrames;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        wave = NewProjekt(&d, NP_NO_SUBSAMPLES);
        SampleInfo* s = wave ? CountedListFirst<SampleInfo>(wave->pi_SampleInfoList) : nullptr;
        if (!s)
            return;
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> value(-16384, 16383);
        for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b; b = CountedListNext(b))
            if (b->be_Memory)
                for (int32_t i = 0; i < b->be_ByteSize / 2; ++i)
                    static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(value(rng));
        wave->pi_Periods = 44100;
        wave->RangeInfo.ri_Left = 0;
        wave->RangeInfo.ri_Right = wave->pi_Size;
        SetPlayModeWord(wave, 0); // loops
    }
    ~Clip() {
        if (wave && IsOpenSampleProjekt(wave))
            DeleteProjekt(wave);
    }
};

// Plays ten minutes through the chosen output: CPU milliseconds, or -1 when it would not start.
double PlayTenMinutes(ProjektInfo* wave, bool ring) {
    SetDirectSoundOutputChosen(ring);
    if (ring ? SelectDirectSoundOutput() != 1 : SelectWaveOutOutput() != 0)
        return -1;
    if (StartPlayback(wave, 0, 0, 0) != 1)
        return -1;
    if (ring)
        StopDirectSoundFeeder(); // ticked here, on the virtual clock
    // The clock moves in 2 ms steps for both: the device consumes alike, the feeder ticks at
    // every step, and every 20 ms the window messages (waveOut's returns) are taken and the play
    // step drops the position stamps the device passed, as the program's 20 ms timer does.
    const double start = CpuMs();
    for (int t = 0; t < kPlayMs; t += 2) {
        win32::audio::AdvanceClock(2);
        if (ring)
            DirectSoundFeederTick();
        if (t % 20 == 0) {
            Dispatch();
            ProcessPositionQueues(&PlayUnits[0], 1, 1);
        }
    }
    const double cpu = CpuMs() - start;
    const bool played = IsPlayingFlagSet();
    StopPlaybackNow();
    ReleaseAllPlayUnits();
    Dispatch();
    return played ? cpu : -1;
}

std::atomic<long> g_ticks{0};
void CALLBACK EmptyTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    g_ticks.fetch_add(1, std::memory_order_relaxed);
}
void CALLBACK FeederTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    g_ticks.fetch_add(1, std::memory_order_relaxed);
    DirectSoundFeederTick();
}

// Process CPU microseconds per callback of a 1 ms periodic timer over a second.
double CpuPerTick(LPTIMECALLBACK callback) {
    g_ticks = 0;
    const double start = CpuMs();
    const UINT id = timeSetEvent(1, 1, callback, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    if (!id)
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timeKillEvent(id);
    const double cpu = CpuMs() - start;
    const long ticks = g_ticks.load();
    return ticks > 0 ? cpu * 1000.0 / ticks : -1;
}

void BM_RingBufferBesideWaveOut(benchmark::State& state) {
    setenv("MOVANTO_AUDIO", "null", 1);
    win32::audio::ResetBackendForTesting();
    win32::audio::UseVirtualClock(true);
    InitGlobalCriticalSections();
    Clip clip;
    if (!clip.wave || LoadDirectSound() != 1) {
        state.SkipWithError("no clip or no DirectSound");
        return;
    }
    double waveCpu = 0, ringCpu = 0, emptyTick = 0, feederTick = 0;
    for (auto _ : state) {
        waveCpu = PlayTenMinutes(clip.wave, false);
        ringCpu = PlayTenMinutes(clip.wave, true);
        // A tick with nothing to write: playing, the virtual clock standing still.
        SetDirectSoundOutputChosen(true);
        SelectDirectSoundOutput();
        StartPlayback(clip.wave, 0, 0, 0);
        StopDirectSoundFeeder();
        DirectSoundFeederTick(); // the first tick
        emptyTick = CpuPerTick(EmptyTick);
        feederTick = CpuPerTick(FeederTick);
        StopPlaybackNow();
        ReleaseAllPlayUnits();
        Dispatch();
    }
    if (waveCpu <= 0 || ringCpu <= 0 || emptyTick <= 0 || feederTick <= 0)
        state.SkipWithError("a playback or a timer did not run");
    state.counters["waveout_cpu_ms"] = waveCpu;
    state.counters["ring_cpu_ms"] = ringCpu;
    state.counters["ratio"] = ringCpu / waveCpu;
    state.counters["empty_tick_us"] = emptyTick;
    state.counters["feeder_tick_us"] = feederTick;
    state.counters["tick_ratio"] = feederTick / emptyTick;
    std::printf("ten minutes through the ring buffer %.1f ms CPU / through waveOut %.1f ms CPU: ratio %.2f; "
                "feeder tick %.2f us / empty tick %.2f us: ratio %.2f (two forms of our own code each, no "
                "outside peer, no goal)\n",
                ringCpu, waveCpu, ringCpu / waveCpu, feederTick, emptyTick, feederTick / emptyTick);
    SetDirectSoundOutputChosen(false);
    SelectWaveOutOutput();
    UnloadDirectSound();
    win32::audio::UseVirtualClock(false);
}

} // namespace

BENCHMARK(BM_RingBufferBesideWaveOut)
    ->Name("RingBuffer_TenMinutes")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
