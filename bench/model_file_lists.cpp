// Expanding a dropped folder of 5,000 pictures into a file list beside the least any expansion
// does: reading the folder (readdir), a stat of each entry and a caseless sort of the names.
// Goal: the expansion within 4 times of its peer.
//
// Counters: expand_us and peer_us per run, ratio = expand / peer. The classification is the
// project-file code's extension test, registered as the program does.
#include "model/FileLists.h"
#include "model/ModelFileServices.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills a temporary folder with small files once, then in each pass runs ExpandFileList and a
// plain directory walk over it, one after the other, adding up their times separately. The folder
// object deletes the files and the folder when the benchmark function returns, so both sides read
// the same unchanged set. Each side must report kPictures entries in each pass, or the run ends
// with an error.
constexpr int kPictures = 5000;

// The last dot decides and case is ignored, so "a.b.JPG" gives 51, while a path without a dot
// gives 0. surround may be null.
int32_t PictureByExtension(const char* path, int32_t* surround) {
    if (surround)
        *surround = 0;
    const char* dot = std::strrchr(path, '.');
    return dot && strcasecmp(dot, ".jpg") == 0 ? 51 : 0;
}

struct PictureFolder {
    std::string path;
    PictureFolder() {
        char dir[] = "/tmp/bench_file_lists_XXXXXX";
        // mkdtemp writes the unique suffix into dir itself, so dir has to be a writable array. On
        // failure path stays empty, which the destructor and the benchmark both test.
        if (!mkdtemp(dir))
            return;
        path = dir;
        for (int i = 0; i < kPictures; ++i) {
            char name[64];
            // 7919 and 100000 share no factor, so the 5,000 numbers all differ and no file
            // overwrites another. i = 1 gives Pic07919.jpg and i = 13 wraps round to Pic02947.jpg,
            // so the files are not created in name order.
            std::snprintf(name, sizeof name, "/%s%05d.jpg", (i % 3) ? "Pic" : "pic", (i * 7919) % 100000);
            if (FILE* f = std::fopen((path + name).c_str(), "wb")) {
                // The file must not be empty, because Peer counts only files larger than zero
                // bytes.
                std::fputs("jpeg", f);
                std::fclose(f);
            }
        }
    }
    ~PictureFolder() {
        if (path.empty())
            return;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    unlink((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        // rmdir removes only an empty folder, hence the unlinking first.
        rmdir(path.c_str());
    }
};

size_t Peer(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string full = folder + "/" + e->d_name;
            struct stat st {};
            if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                names.push_back(full);
        }
        closedir(d);
    }
    // The full paths share the folder prefix, so the file names alone decide the order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names.size();
}

void BM_ExpandFolderBesideReaddirStatSort(benchmark::State& state) {
    PictureFolder folder;
    if (folder.path.empty()) {
        state.SkipWithError("no folder");
        return;
    }
    TModelFileServices services{};
    services.getImportType = &PictureByExtension;
    SetModelFileServices(&services);
    CStringArray in;
    in.Add(CString(folder.path.c_str()));
    using Clock = std::chrono::steady_clock;
    Clock::duration expand{}, peer{};
    for (auto _ : state) {
        CStringArray out;
        CFileTypeArray types;
        TFileKindCounts counts{};
        const auto t0 = Clock::now();
        const HRESULT hr = ExpandFileList(&out, &types, &counts, &in, nullptr);
        const auto t1 = Clock::now();
        const size_t n = Peer(folder.path);
        const auto t2 = Clock::now();
        expand += t1 - t0;
        peer += t2 - t1;
        if (hr != S_OK || out.GetSize() != kPictures || n != static_cast<size_t>(kPictures)) {
            state.SkipWithError("wrong count");
            break;
        }
    }
    SetModelFileServices(nullptr);
    // At least 1, so the averages never divide by zero.
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double expandUs = std::chrono::duration<double, std::micro>(expand).count() / n;
    const double peerUs = std::chrono::duration<double, std::micro>(peer).count() / n;
    state.counters["expand_us"] = expandUs;
    state.counters["peer_us"] = peerUs;
    state.counters["ratio"] = peerUs > 0 ? expandUs / peerUs : 0;
}
BENCHMARK(BM_ExpandFolderBesideReaddirStatSort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
