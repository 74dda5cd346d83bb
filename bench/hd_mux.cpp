// Multiplexing 1 GB of H.264 with AC-3 into a Blu-ray .m2ts (HD_MUX_BYTES overrides the size of
// the two inputs together): the hdmux program beside `ffmpeg -c copy -f mpegts -mpegts_m2ts_mode 1`,
// both as whole processes (start-up included) reading the same files on disk and writing a new
// clip beside them, in turn, after one warm-up run each. The inputs are made once with ffmpeg
// (libx264) in a cache folder under the build tree and kept while they have the asked size.
//
// Counters: ours_ms, ffmpeg_ms (median wall times), speedup (median of ffmpeg / ours over the
// pairs, goal >= 1.3), ours_cpu_ms, ffmpeg_cpu_ms (median user + system), input_MB, and
// allocations_per_packet of one run of the library in this process (operator new counted while
// it runs, goal 0; not timed).
#include "hdauthor.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::atomic<uint64_t> gAllocations{0};

constexpr uint64_t kClipSeconds = 10;
constexpr uint64_t kAudioPerClip = 448000 / 8 * 10; // AC-3 at 448 kbit/s

uint64_t TargetBytes() {
    const char* v = std::getenv("HD_MUX_BYTES");
    return v && *v ? std::strtoull(v, nullptr, 10) : 1000000000ull;
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// 10 s of 1280x720 at 25 frames and 25 Mbit/s (noise keeps x264 at the rate), repeated to the
// asked size, and AC-3 of the same length. Kept while v.h264 is whole repeats of the clip and
// a.ac3 was made for as many.
bool MakeInputs(const std::string& dir, uint64_t target) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string clip = dir + "/clip.h264";
    if (FileSize(clip) == 0 &&
        Shell("ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 10 -vf noise=alls=10:allf=t "
              "-c:v libx264 -preset ultrafast -b:v 25M -x264-params "
              "nal-hrd=vbr:vbv-maxrate=25000:vbv-bufsize=25000 "
              "-f h264 " +
              clip) != 0)
        return false;
    const uint64_t clipBytes = FileSize(clip);
    if (clipBytes == 0)
        return false;
    // The number of whole repeats nearest to the asked size.
    const uint64_t perClip = clipBytes + kAudioPerClip;
    const uint64_t k = std::max<uint64_t>(1, (target + perClip / 2) / perClip);
    const std::string stamp = dir + "/a.ac3." + std::to_string(k);
    if (FileSize(dir + "/v.h264") == k * clipBytes && FileSize(dir + "/a.ac3") > 0 &&
        std::filesystem::exists(stamp))
        return true;
    std::printf("hd_mux: making the inputs in %s\n", dir.c_str());
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("a.ac3.", 0) == 0)
            std::filesystem::remove(e.path(), ec);
    if (Shell("rm -f " + dir + "/v.h264 && for i in $(seq " + std::to_string(k) + "); do cat " + clip +
              " >> " + dir + "/v.h264 || exit 1; done") != 0)
        return false;
    const std::string seconds = std::to_string(kClipSeconds * k);
    if (Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + seconds +
              " -ac 2 -c:a ac3 -b:a 448k -f ac3 " + dir + "/a.ac3") != 0)
        return false;
    return Shell("touch " + stamp) == 0;
}

struct Run {
    double wallMs = 0, cpuMs = 0;
    long peakKiB = 0;
    int status = -1;
};

// Starts `args` with its output streams on /dev/null and waits for it.
Run Time(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    const auto t1 = std::chrono::steady_clock::now();
    run.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Mapped {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit Mapped(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED)
                data = static_cast<const uint8_t*>(p), size = static_cast<size_t>(st.st_size);
        }
        if (fd >= 0)
            close(fd);
    }
    ~Mapped() {
        if (data)
            munmap(const_cast<uint8_t*>(data), size);
    }
};

uint32_t Discard(uintptr_t user, const uint8_t*, uint32_t length) {
    *reinterpret_cast<uint64_t*>(user) += length;
    return 0;
}

// One multiplex of the inputs by the library in this process, fed as hdmux feeds it, counting
// the allocations; the clip is thrown away.
uint32_t CountAllocations(const std::string& dir, uint64_t* allocations, uint64_t* packets) {
    const Mapped video(dir + "/v.h264"), audio(dir + "/a.ac3");
    if (!video.data || !audio.data)
        return 1;
    uint64_t bytes = 0;
    MuxerContext mux = nullptr;
    MuxStream v = nullptr, a = nullptr;
    const uint64_t before = gAllocations.load();
    uint32_t r = InitBlurayMuxer(&mux, 0, Discard, reinterpret_cast<uintptr_t>(&bytes));
    if (!r)
        r = AddStream(mux, 0, 0, MUX_STREAM_H264, &v);
    if (!r)
        r = AddStream(mux, 0, 0, MUX_STREAM_AC3, &a);
    constexpr size_t kPiece = 65536;
    size_t vp = 0, ap = 0;
    while (!r && (vp < video.size || ap < audio.size)) {
        const bool feedVideo = ap >= audio.size || (vp < video.size && vp * audio.size <= ap * video.size);
        const Mapped& src = feedVideo ? video : audio;
        size_t& pos = feedVideo ? vp : ap;
        const size_t n = std::min(kPiece, src.size - pos);
        r = MuxData(mux, feedVideo ? v : a, src.data + pos, static_cast<uint32_t>(n), nullptr, MUX_DATA_KEEP);
        pos += n;
        if (!r && !feedVideo && pos == audio.size)
            r = MuxData(mux, a, "END ", 4, nullptr, 0);
    }
    const uint32_t e = mux ? ExitMuxer(mux) : 0;
    *allocations = gAllocations.load() - before;
    *packets = bytes / 192;
    return r ? r : e;
}

void BM_MuxH264Ac3(benchmark::State& state) {
    const std::string dir = HD_MUX_CACHE;
    if (!MakeInputs(dir, TargetBytes())) {
        state.SkipWithError("ffmpeg with libx264 is needed to make the inputs");
        return;
    }
    const std::string video = dir + "/v.h264", audio = dir + "/a.ac3";
    const std::string ours = dir + "/ours.m2ts", peer = dir + "/peer.m2ts";
    const std::vector<std::string> oursArgs = {HDMUX_PATH, "-q", "-o", ours, "--h264", video, "--ac3", audio};
    const std::vector<std::string> peerArgs = {"ffmpeg",
                                               "-v",
                                               "error",
                                               "-y",
                                               "-i",
                                               video,
                                               "-i",
                                               audio,
                                               "-map",
                                               "0",
                                               "-map",
                                               "1",
                                               "-c",
                                               "copy",
                                               "-f",
                                               "mpegts",
                                               "-mpegts_m2ts_mode",
                                               "1",
                                               peer};
    // Each side writes a new clip: removing the last one is not timed.
    auto timed = [&](const std::vector<std::string>& args, const std::string& out) {
        std::error_code ec;
        std::filesystem::remove(out, ec);
        return Time(args);
    };
    if (timed(oursArgs, ours).status != 0 || timed(peerArgs, peer).status != 0) {
        state.SkipWithError("a multiplexer failed");
        return;
    }
    std::vector<double> oursMs, peerMs, ratio, oursCpu, peerCpu;
    long oursPeak = 0, peerPeak = 0;
    for (auto _ : state) {
        const Run a = timed(oursArgs, ours);
        const Run b = timed(peerArgs, peer);
        if (a.status != 0 || b.status != 0) {
            state.SkipWithError("a multiplexer failed");
            return;
        }
        oursMs.push_back(a.wallMs), peerMs.push_back(b.wallMs), ratio.push_back(b.wallMs / a.wallMs);
        oursCpu.push_back(a.cpuMs), peerCpu.push_back(b.cpuMs);
        oursPeak = std::max(oursPeak, a.peakKiB), peerPeak = std::max(peerPeak, b.peakKiB);
    }
    uint64_t allocations = 0, packets = 0;
    if (CountAllocations(dir, &allocations, &packets) != 0) {
        state.SkipWithError("the library's multiplex failed");
        return;
    }
    const double inputMB = static_cast<double>(FileSize(video) + FileSize(audio)) / 1e6;
    state.counters["ours_ms"] = Median(oursMs);
    state.counters["ffmpeg_ms"] = Median(peerMs);
    state.counters["speedup"] = Median(ratio);
    state.counters["ours_cpu_ms"] = Median(oursCpu);
    state.counters["ffmpeg_cpu_ms"] = Median(peerCpu);
    state.counters["input_MB"] = inputMB;
    state.counters["allocations_per_packet"] = packets ? static_cast<double>(allocations) / packets : 0;
    std::printf(
        "hd_mux: %.0f MB in, %.0f MB out; whole processes, median of %zu: hdmux %.0f ms (cpu %.0f ms, "
        "peak %ld MiB), ffmpeg %.0f ms (cpu %.0f ms, peak %ld MiB), ratio ffmpeg/hdmux %.2f "
        "(%.2f-%.2f); library in process: %llu allocations for %llu packets\n",
        inputMB, static_cast<double>(FileSize(ours)) / 1e6, oursMs.size(), Median(oursMs), Median(oursCpu),
        oursPeak / 1024, Median(peerMs), Median(peerCpu), peerPeak / 1024, Median(ratio),
        *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()),
        static_cast<unsigned long long>(allocations), static_cast<unsigned long long>(packets));
}

BENCHMARK(BM_MuxH264Ac3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
