// One wave-in buffer of the audio recorder (8192 stereo frames at 48 kHz): the recording unit's
// WriteRecordBuffer (levels, the take's WAV and its ".H0" block peaks) beside libsndfile's
// sf_write_short of the same frames into a WAV plus std::minmax_element over them. Rounds take
// turns at going first; the median of seven rounds of 200 calls each. The buffer's period (8192
// frames at 48 kHz, 170.7 ms) is the bound the unit must stay inside.
//
// Prints "WriteRecordBuffer of 8192 stereo frames: <ratio>x (goal 1.5x), <ms> ms of a 170.7 ms
// period".
#include "capture/RecordNelk.h"

#include "SideBySide.h"
#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 200;
constexpr int kFrames = 8192;

void BM_WaveInBuffer(benchmark::State& state) {
    std::vector<int16_t> samples(kFrames * 2);
    uint32_t seed = 12345;
    for (int16_t& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    RecordUnit unit;
    unit.channels = 2;
    unit.sampleRate = 48000;
    const std::string ours = benchsupport::TempPath("take.WAV"), peer = benchsupport::TempPath("peer.wav");
    if (!PrepareRecordTargets(&unit, nullptr, ours, 0, 0))
        std::abort();
    WAVEHDR header{};
    header.dwBytesRecorded = DWORD(samples.size() * 2);
    WaveInBufferSlot slot;
    slot.header = &header;
    slot.data = reinterpret_cast<uint8_t*>(samples.data());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(peer.c_str(), SFM_WRITE, &info);
    if (!file)
        std::abort();
    int16_t low = 0, high = 0;
    auto write = [&] {
        if (!WriteRecordBuffer(&unit, &slot))
            std::abort();
    };
    auto peerWrite = [&] {
        if (sf_write_short(file, samples.data(), sf_count_t(samples.size())) != sf_count_t(samples.size()))
            std::abort();
        const auto [mn, mx] = std::minmax_element(samples.begin(), samples.end());
        low = std::min(low, *mn);
        high = std::max(high, *mx);
    };
    std::vector<double> oursMs, peerMs;
    int round = 0;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(write, peerWrite, kCalls, round++, o, p);
        oursMs.push_back(o);
        peerMs.push_back(p);
        // Each round starts with fresh files, as a take does.
        FinishRecordTake(&unit, false, false);
        unit.framesWritten = 0;
        unit.bytesWritten = 0;
        if (!PrepareRecordTargets(&unit, nullptr, ours, 0, 0))
            std::abort();
        sf_close(file);
        file = sf_open(peer.c_str(), SFM_WRITE, &info);
    }
    FinishRecordTake(&unit, false, false);
    sf_close(file);
    std::remove(peer.c_str());
    benchmark::DoNotOptimize(low + high);
    const double o = Median(oursMs), p = Median(peerMs);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = p;
    std::printf("WriteRecordBuffer of 8192 stereo frames: %.2fx (goal 1.5x), %.3f ms of a 170.7 ms period\n",
                p > 0 ? o / p : 0.0, o);
}

BENCHMARK(BM_WaveInBuffer)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
