// The copy of a 2 GB DVD title (two 1 GB parts and the information file, in the page cache, on a
// folder declared a CD-ROM) with its status-bar progress, beside copy_file_range of the same
// files into a folder of the same drive. Prints the ratio of the median times (target: at most
// 1.3).
#include "audio/samples/SbGlobals.h"
#include "project/DiscMediaCopy.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A decimal gigabyte: below 2^30 (1,073,741,824), so the size of one part also fits in a signed
// 32-bit integer.
constexpr int64_t kPartBytes = 1000LL * 1000 * 1000;
// Seconds per iteration, appended by the two benchmark functions and read by main once the run is
// over.
std::vector<double> g_ours, g_peer;
std::string g_folder;
std::vector<std::string> g_files;

// Takes a copy, so sorting leaves the caller's order alone. The vector must hold at least one
// value, since the even branch reads the element before the middle; main checks for that.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Writes in 1 MiB blocks: 1,000,000,000 bytes are 953 full blocks and a last one of 707,072. A
// short write counts as a failure. The result covers the writing only; the read afterwards just
// warms the cache.
bool WriteFile(const std::string& path, int64_t bytes) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + (i >> 11));
    bool ok = fd >= 0;
    for (int64_t done = 0; ok && done < bytes; done += static_cast<int64_t>(block.size())) {
        const size_t n =
            static_cast<size_t>(std::min<int64_t>(bytes - done, static_cast<int64_t>(block.size())));
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    }
    if (fd >= 0)
        close(fd);
    // Read once so that both sides copy from the page cache.
    const int in = open(path.c_str(), O_RDONLY);
    while (in >= 0 && read(in, block.data(), block.size()) > 0) {
    }
    if (in >= 0)
        close(in);
    return ok;
}

// The path goes to the shell in single quotes and so must not contain one itself. The callers pass
// the mkdtemp folder or a folder directly below it.
void Remove(const std::string& path) {
    std::system(("rm -rf '" + path + "'").c_str());
}

void BM_CopyDvdTitle(benchmark::State& state) {
    const std::string target = g_folder + "/ours";
    for (auto _ : state) {
        mkdir(target.c_str(), 0755);
        char t[MAX_PATH];
        std::snprintf(t, sizeof t, "%s/x.VOB", target.c_str());
        int32_t copied = 0;
        const auto t0 = std::chrono::steady_clock::now();
        // Only the first part is named here, while the peer is handed all three paths. Success
        // takes both a return value of 1 and a count of 1.
        if (CopyDvdTitle(g_files[0].c_str(), t, &copied) != 1 || copied != 1)
            state.SkipWithError("copy failed");
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // Outside the measured span, so that each round starts with an empty target and only one
        // copy takes up disk space.
        Remove(target);
    }
}

void BM_CopyFileRange(benchmark::State& state) {
    const std::string target = g_folder + "/peer";
    for (auto _ : state) {
        mkdir(target.c_str(), 0755);
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& f : g_files) {
            const int in = open(f.c_str(), O_RDONLY);
            // The substring keeps its slash: ".../VIDEO_TS/VTS_01_1.VOB" gives "/VTS_01_1.VOB",
            // which is appended to the target as it is.
            const std::string to = target + f.substr(f.find_last_of('/'));
            const int out = open(to.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
            struct stat st {};
            fstat(in, &st);
            // One call may copy less than asked, so the rest is counted down. With null offsets
            // both descriptors advance by themselves.
            for (off_t left = st.st_size; left > 0;) {
                const ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
                if (n <= 0) {
                    state.SkipWithError("copy_file_range failed");
                    break;
                }
                left -= n;
            }
            close(in);
            close(out);
        }
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        Remove(target);
    }
}

BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyDvdTitle)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Must be a writable array: mkdtemp replaces the X's in place, and dir points into it.
    char pattern[] = "/tmp/movanto_bench_dvdXXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 1;
    g_folder = dir;
    const std::string disc = g_folder + "/disc";
    const std::string ts = disc + "/VIDEO_TS";
    mkdir(disc.c_str(), 0755);
    mkdir(ts.c_str(), 0755);
    g_files = {ts + "/VTS_01_1.VOB", ts + "/VTS_01_2.VOB", ts + "/VTS_01_0.IFO"};
    if (!WriteFile(g_files[0], kPartBytes) || !WriteFile(g_files[1], kPartBytes) ||
        !WriteFile(g_files[2], 12288))
        return 1;
    std::ifstream f("/proc/self/mountinfo");
    std::stringstream ss;
    // The real mount table stays in front; the added line, in mountinfo format, makes the disc
    // folder an iso9660 mount on device 11:0, the Linux major number of SCSI CD-ROMs.
    ss << f.rdbuf() << "9999 1 11:0 / " << disc << " ro,relatime - iso9660 LABEL=BENCHDVD ro\n";
    const std::string mounts = ss.str();
    win32::SetMountInfoForTesting(mounts.c_str());
    std::string answerFolder;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "Requester")
            return 2; // "Copier le film"
        // Answers with the folder that each round of BM_CopyDvdTitle creates anew; the two paths
        // must stay the same.
        if (q.kind == "DirDialog" && q.pathAnswer) {
            *q.pathAnswer = g_folder + "/ours/";
            return IDOK;
        }
        return q.defaultAnswer;
    });
    InitSampleBase();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter on the command line can leave one side without times; then no ratio is
    // printed.
    if (!g_ours.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), peer = Median(g_peer);
        std::printf(
            "2 GB DVD title in the page cache, median of %zu runs: CopyDvdTitle %.3f s, copy_file_range "
            "%.3f s, ratio %.2f (target <= 1.3)\n",
            g_ours.size(), ours, peer, ours / peer);
    }
    FreeSampleBase();
    win32::SetMountInfoForTesting(nullptr);
    Remove(g_folder);
    return 0;
}
