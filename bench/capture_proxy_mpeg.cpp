// 60 s of capture pattern (720 x 576 at 25 fps, 48 kHz stereo with a beep each second) through the
// capture-to-export proxy into the program's MPEG module, beside ffmpeg encoding the same length
// of a lavfi pattern and sine to mpeg2video and mp2 in a program stream. Five rounds taking turns
// at going first; the medians of the wall times.
//
// Prints "60 s of pattern through the proxy into woxmcmpeg: <ratio>x (goal 1.2x)".
#include "capture/ExportCaptureProxy.h"

#include "Formate/ExportModules.h"
#include "SideBySide.h"
#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The clock starts once the exporter and buffers exist, so the time covers opening the proxy,
// feeding 1500 pictures (60 s at 25 fps) with their sound, and Finish. Any failure of the set-up
// or of Finish aborts the run.
double OursSeconds(const std::string& target) {
    IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
    if (!mpeg)
        std::abort();
    // 720 * 3 = 2160 is already a multiple of 4, so the DIB rows need no padding.
    const int w = 720, h = 576, stride = w * 3;
    // One block holds the 40-byte header and the pixels right behind it, so bih alone describes
    // the whole picture.
    std::vector<uint8_t> frame(40 + size_t(stride) * h, 0x10);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    *bih = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, DWORD(stride * h), 0, 0, 0, 0};
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    // 48000 / 25 = 1920 stereo frames go with each picture.
    std::vector<int16_t> sound(1920 * 2);
    const auto start = std::chrono::steady_clock::now();
    CExportCaptureProxy* proxy = CreateExportCaptureProxy();
    if (proxy->SetExporter(mpeg, 0) != S_OK || proxy->InitWriter(target.c_str(), bih, 0, &wf, 0) != S_OK)
        std::abort();
    for (int f = 0; f < 1500; ++f) {
        const bool square = f % 25 == 0;
        // An 80 x 80 square in the middle (240 bytes a row), bright on the first picture of each
        // second. It is redrawn every time because the buffer is reused and the next picture must
        // be dark again.
        for (int y = h / 2 - 40; y < h / 2 + 40; ++y)
            std::memset(frame.data() + 40 + size_t(y) * stride + size_t(w / 2 - 40) * 3, square ? 0xF0 : 0x10, 240);
        proxy->WriteVideoFrame(EXPORT_VIDEO_FORMAT, uint64_t(f), bih, nullptr, 0);
        // 1000 Hz at 48 kHz is 48 samples a period, so 1920 samples hold 40 whole periods.
        for (int i = 0; i < 1920; ++i)
            sound[size_t(i) * 2] = sound[size_t(i) * 2 + 1] =
                square && i < 1920 ? int16_t(12000 * std::sin(2 * M_PI * 1000.0 * i / 48000.0)) : 0;
        proxy->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, uint64_t(f) * 1920, sound.data(), 1920, nullptr, 0);
        // Nothing else paces the loop, so it waits here for the exporter: picture 100 holds it
        // until videoOut reaches 60.
        while (proxy->GetStatistics().videoOut + 40 < f)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (proxy->Finish() != S_OK)
        std::abort();
    // Read before the releases and the file's removal, which are not part of the measurement.
    const double s = Seconds(start);
    proxy->Release();
    mpeg->Release();
    std::remove(target.c_str());
    return s;
}

double PeerSeconds(const std::string& target) {
    // ffmpeg's process start and its drawing of the pattern count towards the peer's time.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=60 -f lavfi -i "
        "sine=frequency=1000:sample_rate=48000:duration=60 -c:v mpeg2video -c:a mp2 -ac 2 -f vob '" +
        target + "'";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::abort();
    const double s = Seconds(start);
    std::remove(target.c_str());
    return s;
}

void BM_ProxyIntoMpeg(benchmark::State& state) {
    std::vector<double> ours, peer;
    int round = 0;
    for (auto _ : state) {
        // Even rounds start with ffmpeg, odd ones with the proxy.
        if (round++ % 2) {
            ours.push_back(OursSeconds(benchsupport::TempPath("proxy.mpg")));
            peer.push_back(PeerSeconds(benchsupport::TempPath("peer.mpg")));
        } else {
            peer.push_back(PeerSeconds(benchsupport::TempPath("peer.mpg")));
            ours.push_back(OursSeconds(benchsupport::TempPath("proxy.mpg")));
        }
    }
    // Below 1 means the proxy took less time than ffmpeg.
    const double ratio = Median(ours) / Median(peer);
    state.counters["ratio"] = ratio;
    std::printf("60 s of pattern through the proxy into woxmcmpeg: %.2fx (goal 1.2x) (ours %.2f s, ffmpeg %.2f s)\n",
                ratio, Median(ours), Median(peer));
}
BENCHMARK(BM_ProxyIntoMpeg)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
