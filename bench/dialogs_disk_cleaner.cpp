// The disk cleaner beside plain peers on the same data, in the same run:
//  - the obsolete-file search (mode 1) over 100,000 files in 2,000 folders (one project of 20
//    media per folder, a backup, the media's descriptions and disc images) beside nftw with an
//    open, fstat and close of every file of the same tree (the search's results are freed
//    outside the timed part, as the peer keeps nothing);
//  - 100,000 CreateEntry calls of new files and 100,000 repeats beside std::unordered_map inserts
//    and finds of the same keys, where each insert does the same lstat and open/fstat/close
//    (the system work an entry's size takes), so the ratio shows the engine's bookkeeping;
//  - deleting 10,000 files with SHFileOperationA beside an unlink loop.
// The summary prints each ratio ours / peer (goals: 3, 3 and 1.5).
#include "dialogs/HardDiskCleaner.h"

#include "SideBySide.h"
#include "core/ConfiguredDirectories.h"

#include <benchmark/benchmark.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder gets 20 media, 20 descriptions, one project, one backup and 8 disc images, 50 files in
// all. Over 2,000 folders that makes 100,000 files, of which 40,000 are media.
constexpr int kFolders = 2000;
constexpr int kMedia = 20;
constexpr int kDiscImages = 8;
constexpr size_t kRecord = 2296;

// Appends the value low byte first whatever the host's byte order, as RIFF sizes require: 2296
// becomes F8 08 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Builds a RIFF chunk: a four-byte id, the size, the data and a zero byte if the length is odd.
// The size field leaves out the padding. The id must have at least four characters, since exactly
// four are read. A 2296-byte record becomes a chunk of 2304 bytes.
std::string Chunk(const char* id, const std::string& data) {
    std::string s(id, 4);
    Put32(s, static_cast<uint32_t>(data.size()));
    s += data;
    if (data.size() % 2)
        s.push_back('\0');
    return s;
}

// Creates the file or empties an existing one. Without data it stays at zero length, which keeps
// the tree small on disk while every file still costs an open and a stat.
void Touch(const std::string& path, const std::string& data = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

// The directory tree shared by the search, the nftw walk and both entry benchmarks. It is built on
// first use and removed at program exit.
struct Tree {
    std::string root;
    std::vector<std::string> media; // every media file, for the entry benchmark
    Tree() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/movanto-bench-cleaner.XXXXXX";
        root = mkdtemp(pattern);
        for (int d = 0; d < kFolders; ++d) {
            // A hundred folders share a parent: folder 1234 is p12/f1234/. The trailing slash is
            // needed, because file names are appended directly and the same string goes into the
            // project's records.
            const std::string folder = root + "/p" + std::to_string(d / 100) + "/f" + std::to_string(d) + "/";
            fs::create_directories(folder);
            std::string records;
            for (int m = 0; m < kMedia; ++m) {
                const std::string name = "clip" + std::to_string(m) + ".avi";
                Touch(folder + name);
                Touch(folder + "clip" + std::to_string(m) + "_avi.AVD");
                media.push_back(folder + name);
                // The record starts out all zero, so the strings copied in without a terminator
                // still end in one. The folder may take up to 259 bytes before the name at 1780;
                // the longest here has 44.
                std::string rec(kRecord, '\0');
                std::memcpy(&rec[1520], folder.c_str(), folder.size());
                std::memcpy(&rec[1780], name.c_str(), name.size());
                records += Chunk("file", rec);
            }
            // The project nests its 20 records in a LIST inside the RIFF chunk. They take 20 *
            // 2304 = 46080 bytes, and the two headers with their four-byte types bring the file to
            // 46104.
            Touch(folder + "Film.OVQ", Chunk("RIFF", "KVOR" + Chunk("LIST", "phys" + records)));
            Touch(folder + "Film_BAK.OV_");
            for (int v = 0; v < kDiscImages; ++v)
                Touch(folder + "VTS_01_" + std::to_string(v) + ".VOB");
        }
    }
    ~Tree() {
        // The overload with an error code reports a failed removal without throwing, which matters
        // in a destructor that runs at exit.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

// nftw passes no user pointer to its callback, so the count has to be a global. The peer resets it
// before each walk.
int64_t g_peerFiles = 0;
// Opens and stats each file itself, although nftw already supplies a stat, because the comparison
// wants that work per file. Returning 0 keeps the walk going; any other value would end it, so a
// file that will not open is just not counted.
int PeerVisit(const char* path, const struct stat*, int kind, struct FTW*) {
    if (kind == FTW_F) {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            fstat(fd, &st);
            close(fd);
            ++g_peerFiles;
        }
    }
    return 0;
}

// Each value is the median of a benchmark's own timings in seconds, and 0 means that the benchmark
// did not run.
double g_mode1Ours = 0, g_mode1Peer = 0, g_entryOurs = 0, g_entryPeer = 0, g_delOurs = 0, g_delPeer = 0;

void BM_Mode1Search(benchmark::State& state) {
    Tree& t = TheTree();
    std::vector<double> times;
    std::vector<std::string> folders = {t.root + "/"};
    size_t entries = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto c = std::make_unique<CHardDiskCleaner>();
        // The search receives the address of the folder list. The list is declared outside the
        // loop and so outlives each cleaner and its search.
        c->SetSearchParameters(nullptr, &folders, TRUE);
        c->StartSearch(1);
        // The wait has to come before the entries are read and the clock is stopped; otherwise the
        // search thread could still be at work.
        c->WaitForSearchThread(INFINITE);
        entries = c->GetEntries().size();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The peer keeps nothing it found: the results are freed outside the timed part.
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    g_mode1Ours = Median(times);
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_Mode1PeerNftw(benchmark::State& state) {
    Tree& t = TheTree();
    std::vector<double> times;
    Timed(state, times, [&] {
        g_peerFiles = 0;
        // The 64 limits how many directories nftw keeps open at once. FTW_PHYS stops it from
        // following symbolic links.
        nftw(t.root.c_str(), PeerVisit, 64, FTW_PHYS);
    });
    g_mode1Peer = Median(times);
    state.counters["files"] = static_cast<double>(g_peerFiles);
}

// Runs the 40,000 media paths through a new cleaner twice: the first pass meets only new files,
// the second only known ones. One timing covers both passes, while building and freeing the
// cleaner stays outside it.
void BM_CreateEntry(benchmark::State& state) {
    Tree& t = TheTree();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<CHardDiskCleaner>();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& m : t.media)
            c->CreateEntry(m.c_str(), nullptr, 0, -1, nullptr);
        for (const std::string& m : t.media)
            c->CreateEntry(m.c_str(), nullptr, 0, -1, nullptr);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    g_entryOurs = Median(times);
}

void BM_CreateEntryPeerUnorderedMap(benchmark::State& state) {
    Tree& t = TheTree();
    std::vector<double> times;
    for (auto _ : state) {
        // The map is created before the clock starts and destroyed after the time is stored, so
        // the ratio does not include freeing it.
        std::unordered_map<std::string, int64_t> map;
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& m : t.media) {
            struct stat st {};
            lstat(m.c_str(), &st);
            // The size comes from the opened file and stays 0 if the open fails, in which case the
            // path is still inserted.
            int64_t size = 0;
            int fd = open(m.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                fstat(fd, &st);
                size = st.st_size;
                close(fd);
            }
            map.emplace(m, size);
        }
        // Counting the hits and passing the count to DoNotOptimize keeps the compiler from
        // dropping the finds.
        int64_t found = 0;
        for (const std::string& m : t.media)
            found += map.find(m) != map.end();
        benchmark::DoNotOptimize(found);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    g_entryPeer = Median(times);
}

constexpr int kDeleted = 10000;

// Each iteration needs a fresh folder, as the one before has lost its files. The caller's vector
// is cleared and refilled with full paths; the returned folder has no trailing slash.
std::string MakeDeletionFolder(std::vector<std::string>* names) {
    char pattern[] = "/tmp/movanto-bench-delete.XXXXXX";
    std::string folder = mkdtemp(pattern);
    names->clear();
    for (int i = 0; i < kDeleted; ++i) {
        names->push_back(folder + "/d" + std::to_string(i));
        Touch(names->back());
    }
    return folder;
}

void BM_SHFileOperationDelete(benchmark::State& state) {
    std::vector<double> times;
    std::vector<std::string> names;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = MakeDeletionFolder(&names);
        std::string from;
        // pFrom is a list in which each path ends in a zero byte and one more zero closes the
        // list: a and b become a\0b\0\0. It is built while timing is paused.
        for (const std::string& n : names)
            from += n + '\0';
        from += '\0';
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        SHFILEOPSTRUCTA op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // These flags suppress the confirmation, the progress display and error dialogs, so the
        // call cannot stop to wait for a user.
        op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        benchmark::DoNotOptimize(SHFileOperationA(&op));
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        // rmdir removes only an empty folder, so it has to follow the deletion.
        rmdir(folder.c_str());
        state.ResumeTiming();
    }
    g_delOurs = Median(times);
}

void BM_UnlinkLoop(benchmark::State& state) {
    std::vector<double> times;
    std::vector<std::string> names;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = MakeDeletionFolder(&names);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& n : names)
            unlink(n.c_str());
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        rmdir(folder.c_str());
        state.ResumeTiming();
    }
    g_delPeer = Median(times);
}

// Fixed counts stop the library from repeating these costly runs to fill a minimum time. Since
// they are odd, the median is a measured time.
BENCHMARK(BM_Mode1Search)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mode1PeerNftw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateEntryPeerUnorderedMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SHFileOperationDelete)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnlinkLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The search's folder rules: no configured folder lies in the tree.
    benchmark::RunSpecifiedBenchmarks();
    // A peer that did not run leaves 0 as the divisor; the ratio is then printed as 0.00.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("mode 1 search / nftw+open+fstat+close: ratio = %.2f (goal: at most 3)\n",
                ratio(g_mode1Ours, g_mode1Peer));
    std::printf("CreateEntry / unordered_map: ratio = %.2f (goal: at most 3)\n", ratio(g_entryOurs, g_entryPeer));
    std::printf("SHFileOperationA / unlink: ratio = %.2f (goal: at most 1.5)\n", ratio(g_delOurs, g_delPeer));
    benchmark::Shutdown();
    return 0;
}
