// Saving an arrangement with its media (CProjectSaver, one WAVE medium per object) into a new
// folder beside copy_file_range of the same files into another new folder. Prints the ratio of
// the median times (target: at most 1.3). MOVANTO_BENCH_MEDIA_MB sets the total size (default
// 4096 MB in 200 files); both sides copy from the page cache where it holds the sources.
#include "BenchArrangement.h"

#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "project/ProjectLoader.h"
#include "project/ProjectSaver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// With the default 4096 MB each file gets 21,474,836 bytes, the division rounding down.
constexpr int kFiles = 200;
std::vector<double> g_ours, g_peer;

// Unset, non-numeric, zero and negative values all fall back to 4096, as atoll gives 0 for text
// without a leading number. The shift by 20 turns megabytes of 2^20 bytes into bytes.
int64_t TotalBytes() {
    const char* mb = std::getenv("MOVANTO_BENCH_MEDIA_MB");
    const int64_t megabytes = mb && std::atoll(mb) > 0 ? std::atoll(mb) : 4096;
    return megabytes << 20;
}

// Needs at least one value: an empty vector would take the even branch and index before its start.
// main tests both vectors first.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A mono 16-bit WAVE file of the size, its samples a ramp.
void WriteWave(const std::string& path, int64_t bytes) {
    // Takes off the 44 header bytes and clears the lowest bit, so the data holds whole 16-bit
    // samples. The sizes in the header are 32-bit, so a file has to stay below 4 GiB.
    const uint32_t data = static_cast<uint32_t>(bytes - 44) & ~1u;
    // The list fills the first 24 bytes, up to format 1 (PCM) and one channel; the rest starts as
    // zero and is filled in below. The memcpy calls store numbers in the machine's byte order,
    // which must be little-endian for a WAVE file.
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                          'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
    // The RIFF size leaves out its own 8-byte chunk header, hence 36 and not 44. The byte rate is
    // 48000 frames of 2 bytes.
    const uint32_t riff = 36 + data, rate = 48000, byteRate = 96000;
    std::memcpy(header + 4, &riff, 4);
    std::memcpy(header + 24, &rate, 4);
    std::memcpy(header + 28, &byteRate, 4);
    header[32] = 2;
    header[34] = 16;
    std::memcpy(header + 36, "data", 4);
    std::memcpy(header + 40, &data, 4);
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    bool ok = fd >= 0 && write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    // The last block is cut to what is left: 21,474,792 data bytes take 20 full blocks and one of
    // 503,272.
    for (uint32_t done = 0; ok && done < data;) {
        const size_t n = std::min<size_t>(block.size(), data - done);
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
        done += static_cast<uint32_t>(n);
    }
    if (fd >= 0)
        close(fd);
    if (!ok)
        std::abort();
}

// The arrangement is a member with an initializer, so its folder and project exist before the
// constructor body writes files there. Each file is loaded as a project of its own and played by
// exactly one object.
struct Media {
    BenchArrangement arrangement{1};
    std::vector<std::string> files;
    Media() {
        const int64_t each = TotalBytes() / kFiles;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = arrangement.folder + "/medium" + std::to_string(i) + ".wav";
            WriteWave(path, each);
            files.push_back(path);
            CProjectLoader loader(path.c_str(), nullptr, nullptr, nullptr, nullptr);
            ProjektInfo* p = nullptr;
            if (loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !p)
                std::abort();
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            // Objects lie end to end, 1000 long: the one with i = 3 covers 3000 to 4000.
            o->ple_StartZeit = i * 1000;
            o->ple_EndZeit = i * 1000 + 1000;
            o->ple_EndSample = 1000;
            o->ple_PI = p;
            o->ple_Sample = LockSample(CountedListFirst<SampleInfo>(p->pi_SampleInfoList));
            InsertObjectSorted(o, CountedListFirst<SampleInfo>(arrangement.project->pi_SampleInfoList), true);
        }
    }
};

// Both benchmarks call this before their loop, so writing and loading the files is not timed. The
// first caller pays for it and the second reuses the result.
Media& TheMedia() {
    static Media media;
    return media;
}

// The folder must end in a slash, since the file name is appended directly. Both descriptors are
// closed before a failure is returned, and the first failure ends the copy.
bool PeerCopy(const std::vector<std::string>& files, const std::string& folder) {
    for (const std::string& from : files) {
        const int in = open(from.c_str(), O_RDONLY);
        const std::string to = folder + fs::path(from).filename().string();
        const int out = open(to.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        bool ok = in >= 0 && out >= 0;
        // Asks for up to 1 GiB at a time and repeats until 0 reports the end of the file; a
        // negative result clears ok and ends the loop.
        for (ssize_t n; ok && (n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0)) != 0;)
            ok = n > 0;
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
        if (!ok)
            return false;
    }
    return true;
}

void BM_SaveProjectWithMedia(benchmark::State& state) {
    Media& media = TheMedia();
    for (auto _ : state) {
        const std::string target = media.arrangement.folder + "/ours/";
        fs::create_directories(target);
        // Only the media: the arrangement's folder would move to the target with its file.
        const int32_t options[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 1, 0};
        // A new saver per round, made before the clock starts, so only the save itself is
        // measured.
        CProjectSaver saver(media.arrangement.project);
        const auto t0 = std::chrono::steady_clock::now();
        if (saver.SaveProjectWithMedia(target.c_str(), options) != S_OK)
            state.SkipWithError("save failed");
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The projects point back to the sources for the next round.
        for (size_t i = 0; i < media.files.size(); ++i) {
            // Relies on the saver listing its projects in the order of media.files; a different
            // order would give projects the wrong source paths.
            ProjektInfo* p = saver.GetProjects()[i].project;
            std::snprintf(p->pi_SourceFileName, MAX_PATH, "%s", media.files[i].c_str());
            std::snprintf(p->pi_DirName, MAX_PATH, "%s/", media.arrangement.folder.c_str());
        }
        // Done after the paths are set back, so no project is left naming a file in the removed
        // folder.
        fs::remove_all(target);
    }
}

void BM_CopyFileRange(benchmark::State& state) {
    Media& media = TheMedia();
    for (auto _ : state) {
        const std::string target = media.arrangement.folder + "/peer/";
        fs::create_directories(target);
        const auto t0 = std::chrono::steady_clock::now();
        if (!PeerCopy(media.files, target))
            state.SkipWithError("copy failed");
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        fs::remove_all(target);
    }
}

BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveProjectWithMedia)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf("copy with media, %d files of %lld MB in all: ours %.1f ms, copy_file_range %.1f ms, "
                    "ratio %.2f (median of %zu; goal within 1.3)\n",
                    kFiles, static_cast<long long>(TotalBytes() >> 20), Median(g_ours) * 1e3,
                    Median(g_peer) * 1e3, Median(g_ours) / Median(g_peer), g_ours.size());
    // The media go with the arrangement's folder.
    const std::string folder = TheMedia().arrangement.folder;
    benchmark::Shutdown();
    // With an error code, remove_all reports a failure there and does not throw, so a folder that
    // cannot be removed leaves the exit status at 0.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
