// Multiplexing about 1 GB of H.264 with AC-3 into a Blu-ray .m2ts: our transport-stream
// multiplexer beside `ffmpeg -c copy -f mpegts -mpegts_m2ts_mode 1` on the same inputs, in the
// same run. The inputs are made once with ffmpeg (libx264) in the temporary folder.
//
// Counters: ours_ms, ffmpeg_ms, speedup = ffmpeg / ours (goal > 1), and allocations_per_packet
// of our side (global operator new counted while it runs; goal 0).
#include "hdauthor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> gAllocations{0};

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_hd_mux";
}

uint64_t FileSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<uint64_t>(f.tellg()) : 0;
}

// 1280x720 at 25 frames, 25 Mbit/s for 330 s: about 1 GB of video; AC-3 at 448 kbit/s.
bool MakeInputs(const std::string& dir) {
    if (FileSize(dir + "/v.h264") > 900000000 && FileSize(dir + "/a.ac3") > 0)
        return true;
    std::system(("mkdir -p " + dir).c_str());
    const std::string video =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 330 -c:v libx264 "
        "-preset ultrafast -b:v 25M -x264-params "
        "nal-hrd=vbr:vbv-maxrate=25000:vbv-bufsize=25000 -f h264 " +
        dir + "/v.h264";
    const std::string audio =
        "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 330 -ac 2 "
        "-c:a ac3 -b:a 448k -f ac3 " +
        dir + "/a.ac3";
    return std::system(video.c_str()) == 0 && std::system(audio.c_str()) == 0;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Output {
    FILE* file = nullptr;
    uint64_t bytes = 0;
};

uint32_t Write(uintptr_t user, const uint8_t* data, uint32_t length) {
    auto* out = reinterpret_cast<Output*>(user);
    out->bytes += length;
    return std::fwrite(data, 1, length, out->file) == length ? 0u : 29u;
}

// Feeds both inputs in 256 KiB pieces, keeping them level in time, as hdmux does.
uint32_t MuxOurs(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio,
                 const std::string& path, uint64_t* packets) {
    Output out;
    out.file = std::fopen(path.c_str(), "wb");
    if (!out.file)
        return 1;
    MuxerContext mux = nullptr;
    MuxStream v = nullptr, a = nullptr;
    uint32_t r = InitBlurayMuxer(&mux, 0, Write, reinterpret_cast<uintptr_t>(&out));
    if (!r)
        r = AddStream(mux, 0, 0, MUX_STREAM_H264, &v);
    if (!r)
        r = AddStream(mux, 0, 0, MUX_STREAM_AC3, &a);
    constexpr size_t kPiece = 256 * 1024;
    size_t vp = 0, ap = 0;
    while (!r && (vp < video.size() || ap < audio.size())) {
        const bool feedVideo =
            ap >= audio.size() || (vp < video.size() && vp * audio.size() <= ap * video.size());
        const std::vector<uint8_t>& src = feedVideo ? video : audio;
        size_t& pos = feedVideo ? vp : ap;
        const size_t n = std::min(kPiece, src.size() - pos);
        r = MuxData(mux, feedVideo ? v : a, src.data() + pos, static_cast<uint32_t>(n), nullptr, 0);
        pos += n;
    }
    const uint32_t e = mux ? ExitMuxer(mux) : 0;
    std::fclose(out.file);
    *packets = out.bytes / 192;
    return r ? r : e;
}

void BM_MuxH264Ac3(benchmark::State& state) {
    const std::string dir = Folder();
    if (!MakeInputs(dir)) {
        state.SkipWithError("ffmpeg with libx264 is needed to make the inputs");
        return;
    }
    const std::vector<uint8_t> video = ReadAll(dir + "/v.h264");
    const std::vector<uint8_t> audio = ReadAll(dir + "/a.ac3");
    const std::string peer = "ffmpeg -v error -y -i " + dir + "/v.h264 -i " + dir +
                             "/a.ac3 -map 0 -map 1 -c copy -f mpegts -mpegts_m2ts_mode 1 " + dir +
                             "/peer.m2ts";
    double ours = 0, theirs = 0;
    uint64_t packets = 0, allocations = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t before = gAllocations.load();
        const uint32_t r = MuxOurs(video, audio, dir + "/ours.m2ts", &packets);
        allocations = gAllocations.load() - before;
        const auto t1 = std::chrono::steady_clock::now();
        const int peerResult = std::system(peer.c_str());
        const auto t2 = std::chrono::steady_clock::now();
        if (r != 0 || peerResult != 0) {
            state.SkipWithError("a multiplexer failed");
            return;
        }
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ffmpeg_ms"] = theirs / n;
    state.counters["speedup"] = ours > 0 ? theirs / ours : 0;
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["allocations_per_packet"] = packets ? static_cast<double>(allocations) / packets : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(video.size() + audio.size()));
    std::printf(
        "hd_mux: ours %.0f ms, ffmpeg %.0f ms, ratio ffmpeg/ours %.2f, %llu allocations for %llu packets\n",
        ours / n, theirs / n, ours > 0 ? theirs / ours : 0.0, static_cast<unsigned long long>(allocations),
        static_cast<unsigned long long>(packets));
}

BENCHMARK(BM_MuxH264Ac3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// Counting replacements of the global allocation functions (the library allocates through new).
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// The pointers come from std::malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#pragma GCC diagnostic pop

BENCHMARK_MAIN();
