// The wave output's device callback: one 10 ms period (441 frames of 16-bit stereo at 44.1 kHz)
// taken from the written buffers, timed call by call over 100,000 periods, beside a plain memcpy
// of the same bytes timed the same way. Meanwhile a feeder thread writes the played buffers
// again as the notifier hands them back, and a busy "GUI" thread keeps changing the mixer's
// wave-out volume, allocating and posting messages to itself.
//
// The measuring thread asks for real-time priority (SCHED_FIFO) as a device thread has; without it
// (realtime_priority 0) its worst period includes any preemption by the system.
//
// Counters: callback_ns and memcpy_ns (medians per period), ratio = callback / memcpy (goal at
// most 2); worst_ns, worst_ratio = worst / median callback (goal at most 10); p999_ns; starved
// (periods that found less than a period ready, left out of both sides' figures; 0 unless the
// feeder thread was held up); p9999_ns; realtime_priority; memcpy_worst_ns,
// memcpy_p999_ns and memcpy_worst_ratio, the peer's own tail on the same machine, measured the
// same way; worst_at, the worst one's place among the periods kept.
#include "SideBySide.h"

#include "audio/testing.h"

#include <windows.h>
#include <mmsystem.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kPeriods = 100000;
constexpr size_t kPeriodBytes = 441 * 4;
constexpr int kBuffers = 896; // below the device's 1,024, with room for those not yet told done

using Clock = std::chrono::steady_clock;

double Ns(Clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count();
}

WAVEFORMATEX Format() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    return f;
}

// The wave-out volume of the first mixer set to a value (a full mixer change, as the GUI makes).
void SetWaveVolume(HMIXER mixer, DWORD value) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE))
        return;
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                              MIXER_GETLINECONTROLSF_ONEBYTYPE))
        return;
    MIXERCONTROLDETAILS_UNSIGNED v{value};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cbDetails = sizeof v;
    d.paDetails = &v;
    mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d, MIXER_SETCONTROLDETAILSF_VALUE);
}

void BM_OutputCallback(benchmark::State& state) {
    setenv("MOVANTO_AUDIO", "null", 1);
    win32::audio::ResetBackendForTesting();
    // The null device's own clock stands still: only this thread runs periods.
    win32::audio::UseVirtualClock(true);
    const WAVEFORMATEX f = Format();
    HANDLE returned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, 0, &f, reinterpret_cast<DWORD_PTR>(returned), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        state.SkipWithError("no wave output");
        return;
    }
    std::vector<std::vector<char>> data(kBuffers, std::vector<char>(kPeriodBytes));
    std::vector<WAVEHDR> headers(kBuffers);
    for (int i = 0; i < kBuffers; ++i) {
        for (size_t k = 0; k < kPeriodBytes; ++k)
            data[i][k] = static_cast<char>(i * 31 + k * 7);
        headers[i] = WAVEHDR{data[i].data(), static_cast<DWORD>(kPeriodBytes), 0, 0, 0, 0, nullptr, 0};
        waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
    }
    std::atomic<bool> stop{false};
    // The feeder: every buffer played is written again (the notifier's event only drained).
    std::thread feeder([&] {
        while (!stop.load()) {
            WaitForSingleObject(returned, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            for (WAVEHDR& h : headers)
                if (std::atomic_ref<DWORD>(h.dwFlags).load(std::memory_order_acquire) & WHDR_DONE)
                    waveOutWrite(device, &h, sizeof h);
        }
    });
    // The busy GUI thread.
    std::thread gui([&] {
        HMIXER mixer = nullptr;
        mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        DWORD value = 65535;
        while (!stop.load()) {
            if (mixer)
                SetWaveVolume(mixer, value);
            value = value == 65535 ? 65534 : 65535;
            auto junk = std::make_unique<std::vector<char>>(4096, 1);
            benchmark::DoNotOptimize(junk->data());
            PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
        if (mixer) {
            SetWaveVolume(mixer, 65535);
            mixerClose(mixer);
        }
    });
    // The peer copies from buffers as many and as large as the written ones, in the same turn, so
    // that both read memory as cold.
    std::vector<char> out(kPeriodBytes);
    std::vector<std::vector<char>> source(kBuffers, std::vector<char>(kPeriodBytes, 3));
    std::vector<double> callback, copy;
    callback.reserve(kPeriods);
    copy.reserve(kPeriods);
    int starved = 0;
    // A device thread runs at real-time priority where the system allows it: so does this one.
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    const bool realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    // One pass over every buffer first: the pages of the buffers and the rings are touched before
    // the measured run, as a device's are once it has played a moment.
    for (int i = 0; i < kBuffers; ++i) {
        double ns = 0;
        win32::audio::RunWaveOutPeriodForTesting(device, out.data(), kPeriodBytes, &ns);
        std::memcpy(out.data(), source[static_cast<size_t>(i)].data(), kPeriodBytes);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the feeder writes them again
    for (auto _ : state) {
        // Periods every 20 us (500 times faster than the device asks); the feeder, which looks
        // every 50 us, keeps hundreds of them ahead.
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPeriods; ++i) {
            while (Clock::now() < start + std::chrono::microseconds(20) * i) {
            }
            double ns = 0;
            const size_t played =
                win32::audio::RunWaveOutPeriodForTesting(device, out.data(), kPeriodBytes, &ns);
            const Clock::time_point t1 = Clock::now();
            std::memcpy(out.data(), source[static_cast<size_t>(i) % kBuffers].data(), kPeriodBytes);
            benchmark::ClobberMemory();
            const Clock::time_point t2 = Clock::now();
            // A period that found too little copied fewer bytes than the peer: it is counted apart,
            // and neither side's time of it is kept.
            if (played < kPeriodBytes) {
                ++starved;
                continue;
            }
            callback.push_back(ns);
            copy.push_back(Ns(t2 - t1));
        }
    }
    stop = true;
    feeder.join();
    gui.join();
    waveOutReset(device);
    waveOutClose(device);
    CloseHandle(returned);
    win32::audio::UseVirtualClock(false);
    win32::audio::ResetBackendForTesting();

    const double median = Median(callback), peer = Median(copy);
    state.counters["worst_at"] =
        static_cast<double>(std::max_element(callback.begin(), callback.end()) - callback.begin());
    std::vector<double> sorted = callback;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double p999 = sorted.empty() ? 0 : sorted[sorted.size() * 999 / 1000];
    state.counters["callback_ns"] = median;
    state.counters["memcpy_ns"] = peer;
    state.counters["ratio"] = peer > 0 ? median / peer : 0;
    state.counters["worst_ns"] = worst;
    state.counters["worst_ratio"] = median > 0 ? worst / median : 0;
    state.counters["p999_ns"] = p999;
    state.counters["starved"] = starved;
    state.counters["p9999_ns"] = sorted.empty() ? 0 : sorted[sorted.size() * 9999 / 10000];
    state.counters["realtime_priority"] = realtime ? 1 : 0;
    // The peer's own tail, for how much of the worst case is the machine's.
    std::sort(copy.begin(), copy.end());
    state.counters["memcpy_worst_ns"] = copy.empty() ? 0 : copy.back();
    state.counters["memcpy_p999_ns"] = copy.empty() ? 0 : copy[copy.size() * 999 / 1000];
    state.counters["memcpy_worst_ratio"] = peer > 0 && !copy.empty() ? copy.back() / peer : 0;
}
BENCHMARK(BM_OutputCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
