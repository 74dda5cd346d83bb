// Scanning a 4 GB Blu-ray clip stream for its PIDs, picture entries and times: our clip scan
// beside `ffprobe -show_packets` reading the same file, in the same run. The stream is made
// once in the temporary folder: ffmpeg (libx264) video multiplexed by our own multiplexer, the
// resulting clip repeated up to the size (HD_CLIPSCAN_BYTES overrides the 4 GB).
//
// Counters: ours_ms, ffprobe_ms, speedup = ffprobe / ours (goal >= 3), entries.
#include "bluray/ClipScan.h"
#include "hdauthor.h"
#include "support/HdString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An unset or empty TMPDIR falls back to /tmp. The name is fixed so that later runs find the files
// already made.
std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_hd_clipscan";
}

// The override is a plain decimal byte count; a suffix is ignored, so 4G would read as 4.
uint64_t TargetBytes() {
    const char* v = std::getenv("HD_CLIPSCAN_BYTES");
    return v && *v ? std::strtoull(v, nullptr, 10) : 4ull << 30;
}

// Opening at the end makes tellg the size. A file that can't be opened counts as 0, which the
// callers take as not made yet.
uint64_t FileSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<uint64_t>(f.tellg()) : 0;
}

// The muxer's output callback: user carries the FILE pointer as an integer. With an element size
// of 1, fwrite returns bytes, so a short write shows up as 1, meaning failure.
uint32_t WriteOut(uintptr_t user, const uint8_t* data, uint32_t length) {
    return std::fwrite(data, 1, length, reinterpret_cast<FILE*>(user)) == length ? 0 : 1;
}

// One clip of 1280x720 H.264 at 25 frames, about 40 Mbit/s for 20 s.
bool MakePiece(const std::string& dir, const std::string& piece) {
    // Any non-empty piece is reused, which is why a failed build has to delete its output at the
    // end.
    if (FileSize(piece) > 0)
        return true;
    std::system(("mkdir -p " + dir).c_str());
    const std::string es = dir + "/v.h264";
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 20 -c:v libx264 "
        "-preset ultrafast -b:v 40M -x264-params "
        "keyint=25:aud=1:nal-hrd=vbr:vbv-maxrate=40000:vbv-bufsize=40000 -f h264 " +
        es;
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream in(es, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FILE* out = std::fopen(piece.c_str(), "wb");
    if (!out)
        return false;
    MuxerContext mux = nullptr;
    MuxStream video = nullptr;
    bool ok = InitBlurayMuxer(&mux, 1, WriteOut, reinterpret_cast<uintptr_t>(out)) == 0 &&
              AddStream(mux, 0, 0, MUX_STREAM_H264, &video) == 0;
    // Feeds 64 KiB slices without regard to frame boundaries and stops at the first error. 150,000
    // bytes would go in as 65536, 65536 and 18928.
    for (size_t at = 0; ok && at < bytes.size(); at += 65536) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(65536, bytes.size() - at));
        ok = MuxData(mux, video, bytes.data() + at, n, nullptr, 0) == 0;
    }
    // ok comes last so that the muxer is closed even after a failed step. This has to happen
    // before fclose, as the muxer's callback writes to that FILE.
    ok = (mux ? ExitMuxer(mux) == 0 : false) && ok;
    std::fclose(out);
    std::remove(es.c_str());
    if (!ok)
        std::remove(piece.c_str());
    return ok;
}

// The piece repeated up to the target size (whole pieces of 32 packets each).
bool MakeInput(std::string* path) {
    const std::string dir = Folder(), piece = dir + "/piece.m2ts";
    *path = dir + "/clip.m2ts";
    const uint64_t target = TargetBytes();
    // A larger clip from an earlier run is kept, so lowering the target doesn't shrink the input;
    // raising it rebuilds the clip.
    if (FileSize(*path) >= target)
        return true;
    if (!MakePiece(dir, piece))
        return false;
    std::ifstream in(piece, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty())
        return false;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    // Counts whole pieces, so the size is the target rounded up: with pieces of 100,000,000 bytes,
    // 4 GiB takes 43 of them.
    for (uint64_t written = 0; written < target && out; written += bytes.size())
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

double Millis(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void BM_ClipScanBesideFfprobe(benchmark::State& state) {
    std::string path;
    // ffprobe is looked up first, so no multi-gigabyte input is made when the peer is absent. A
    // missing ffmpeg or encoder surfaces as MakeInput returning false.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0 || !MakeInput(&path)) {
        state.SkipWithError("ffmpeg with libx264 and ffprobe are needed to make and read the input");
        return;
    }
    const std::wstring wide = hdauthor::Utf8ToWide(path.c_str());
    // The packet text is discarded, but producing it still counts in ffprobe's time.
    const std::string probe = "ffprobe -v error -show_packets -of compact " + path + " >/dev/null";
    double ours = 0, theirs = 0;
    size_t entries = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Fresh results for each round, so entries from an earlier scan can't add to the list.
        BdStreamScan scan;
        BdScanList list;
        if (const HdResult err = ScanTransportStream(wide.c_str(), nullptr, nullptr, &scan, &list)) {
            char text[64];
            std::snprintf(text, sizeof text, "the scan failed: %08x", err);
            state.SkipWithError(text);
            return;
        }
        ours += Millis(t0);
        entries = list.size();
        t0 = std::chrono::steady_clock::now();
        // The measured time includes starting the shell and the ffprobe process.
        if (std::system(probe.c_str()) != 0) {
            state.SkipWithError("ffprobe failed");
            return;
        }
        theirs += Millis(t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ffprobe_ms"] = theirs / n;
    state.counters["speedup"] = ours > 0 ? theirs / ours : 0;
    state.counters["entries"] = static_cast<double>(entries);
    // Uses the real file size, which can exceed the target. Both programs run inside the timed
    // loop, so the resulting byte rate covers their combined time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FileSize(path)));
    std::printf("clip scan: ours %.0f ms, ffprobe -show_packets %.0f ms, ratio %.1f\n", ours / n, theirs / n,
                ours > 0 ? theirs / ours : 0);
}

} // namespace

// Real time is needed because ffprobe works in a child process, whose CPU time is not counted for
// this one. One iteration already reads the whole clip twice.
BENCHMARK(BM_ClipScanBesideFfprobe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
