// The explorer engine beside find and sort in the same run:
//   scanning 100,000 files (1,000 folders of hard links) with the folder scanner, default filter,
//   and the texts of columns 1, 2, 5 and 6, beside find -printf '%y %s %T@ %f\n';
//   listing and sorting a folder of 10,000 entries by name beside find | LC_ALL=C sort -f, and
//   re-sorting it by size beside std::sort of the sizes.
#include "BenchFolder.h"
#include "SideBySide.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXFolderScannerFilter.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerListing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the test folders on the first call and returns the same path afterwards, so the
// benchmarks share one tree. Each of them calls it before its timing starts, which keeps the
// making of the files out of the figures.
const std::string& Root() {
    static const std::string root = [] {
        // mkdtemp writes the real name over the X's, so this must be a writable array, and from
        // then on pattern holds the folder's path.
        char pattern[] = "/tmp/bench-explorer-XXXXXX";
        if (!mkdtemp(pattern))
            benchsupport::Fail("explorer_scan", "no temporary folder");
        benchsupport::RemoveAtExit(pattern);
        const fs::path base(pattern);
        // Ten seeds, each linked 10,000 times: below every file system's link limit.
        for (int s = 0; s < 10; ++s)
            std::ofstream(base / ("seed" + std::to_string(s) + ".avi"))
                << std::string(1234u + static_cast<unsigned>(s), 'x');
        fs::create_directories(base / "tree");
        for (int d = 0; d < 1000; ++d) {
            // d / 100 picks the seed: folders 0 to 99 link to seed0 and folder 999 to seed9. That
            // is 100 folders of 100 links, the 10,000 links per seed.
            const fs::path folder = base / "tree" / ("folder " + std::to_string(d));
            fs::create_directory(folder);
            for (int f = 0; f < 100; ++f)
                fs::create_hard_link(base / ("seed" + std::to_string(d / 100) + ".avi"),
                                     folder / ("clip " + std::to_string(f) + ".avi"));
        }
        fs::create_directories(base / "wide");
        for (int f = 0; f < 10000; ++f) {
            // 7919 shares no factor with 10,000, so each number from 0 to 9999 comes up exactly
            // once, but out of order: f = 1 gives File_7919 and f = 2 gives File_5838. The sizes
            // run from 0 to 96 bytes, so about 103 files share each size.
            std::ofstream(base / "wide" / ("File_" + std::to_string((f * 7919) % 10000) + ".avi"))
                << std::string(static_cast<size_t>(f % 97), 'y');
        }
        return std::string(pattern);
    }();
    return root;
}

// Lists one folder to its end and only then goes into its subfolders. The scanner is shared by all
// levels and Next takes no handle, so a First for a subfolder in the middle of the loop would
// disturb the listing under way. The summed text lengths give the work a result that is used.
size_t ScanTree(CWOXWin32FolderScanner& scanner, const std::string& folder) {
    size_t bytes = 0;
    std::vector<std::string> folders;
    for (CWOXExplorerFileEntry* e = scanner.First(folder, nullptr); e; e = scanner.Next(nullptr)) {
        // Each entry belongs to this loop and is freed at the end of its pass, which is why a
        // subfolder's path is copied out below.
        std::unique_ptr<CWOXExplorerFileEntry> entry(e);
        bytes += entry->GetText(1).size() + entry->GetText(2).size() + entry->GetText(5).size() +
                 entry->GetText(6).size();
        if (entry->IsFolder())
            folders.push_back(entry->GetPath());
    }
    for (const std::string& sub : folders)
        bytes += ScanTree(scanner, sub);
    return bytes;
}

// Waits for the command to finish, so the measured time includes starting the shell. For a
// pipeline the status is that of its last command.
void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        benchsupport::Fail("explorer_scan", command.c_str());
}

void BM_ScanHundredThousandFiles(benchmark::State& state) {
    const std::string tree = Root() + "/tree";
    CWOXExplorerConfig config;
    CWOXWin32FolderScanner scanner;
    scanner.SetFilter(config.GetDefaultFilter());
    size_t sink = 0;
    // The doubled backslash leaves the two characters \n for find to interpret, instead of putting
    // a line break into the command.
    const std::string find = "find '" + tree + "' -printf '%y %s %T@ %f\\n' > /dev/null";
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { sink += ScanTree(scanner, tree); }, [&] { Shell(find); }, 1);
    benchmark::DoNotOptimize(sink);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["find_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}
BENCHMARK(BM_ScanHundredThousandFiles)->Iterations(3)->Unit(benchmark::kMillisecond);

// Keeps an entry together with its column 4 text, so the text is made once per entry and not at
// every comparison. The unique_ptr makes a Line movable but not copyable.
struct Line {
    std::unique_ptr<CWOXExplorerFileEntry> entry;
    std::string display;
};

void BM_FillAndSortTenThousand(benchmark::State& state) {
    const std::string wide = Root() + "/wide";
    const std::string peer = "find '" + wide + "' -maxdepth 1 -printf '%f\\n' | LC_ALL=C sort -f > /dev/null";
    CWOXExplorerConfig config;
    size_t sink = 0;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            std::vector<std::unique_ptr<CWOXExplorerFileEntry>> entries =
                explorer::ListLocation(config, wide);
            std::vector<Line> lines;
            lines.reserve(entries.size());
            for (auto& e : entries) {
                // The text has to be taken before the entry is moved into the Line, because e is
                // null after the move.
                std::string display = e->GetText(4);
                lines.push_back({std::move(e), std::move(display)});
            }
            // Sorting pointers swaps one word instead of a whole Line. They point into lines,
            // which must not grow once they are taken.
            std::vector<const Line*> items;
            items.reserve(lines.size());
            for (const Line& line : lines)
                items.push_back(&line);
            std::sort(items.begin(), items.end(), [&](const Line* a, const Line* b) {
                // CompareEntries gives a three-way result; testing it for below zero makes equal
                // entries compare false, as std::sort requires.
                return config.CompareEntries(a->entry.get(), a->display, b->entry.get(), b->display, 4, 1,
                                             0) < 0;
            });
            sink += items.size();
        },
        [&] { Shell(peer); }, 1);
    benchmark::DoNotOptimize(sink);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["find_sort_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}
BENCHMARK(BM_FillAndSortTenThousand)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ResortBySize(benchmark::State& state) {
    CWOXExplorerConfig config;
    // The listing is done once, before the timing, so only the shuffle and the sort are measured
    // here.
    std::vector<std::unique_ptr<CWOXExplorerFileEntry>> entries =
        explorer::ListLocation(config, Root() + "/wide");
    std::vector<Line> lines;
    std::vector<uint64_t> sizes;
    for (auto& e : entries) {
        sizes.push_back(e->GetSize());
        std::string display = e->GetText(4);
        lines.push_back({std::move(e), std::move(display)});
    }
    // The list sorts its items, which point to their entries.
    std::vector<const Line*> items;
    for (const Line& line : lines)
        items.push_back(&line);
    std::vector<uint64_t> work;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            // Without a shuffle, each run after the first would get items that are already sorted.
            // The fixed seed makes the shuffles repeatable, and both sides pay for one within
            // their time.
            std::shuffle(items.begin(), items.end(), std::default_random_engine(7));
            std::sort(items.begin(), items.end(), [&](const Line* a, const Line* b) {
                return config.CompareEntries(a->entry.get(), a->display, b->entry.get(), b->display, 5, 1,
                                             0) < 0;
            });
        },
        [&] {
            // The run before left work sorted, so it starts again from the untouched sizes.
            work = sizes;
            std::shuffle(work.begin(), work.end(), std::default_random_engine(7));
            std::sort(work.begin(), work.end());
        },
        3);
    benchmark::DoNotOptimize(work.data());
    state.counters["ours_ms"] = t.oursMs;
    state.counters["std_sort_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}
BENCHMARK(BM_ResortBySize)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
