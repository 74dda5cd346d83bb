// Telling a disc layout from a folder beside find in the same run: ClassifyDiscFolder on a memory
// card of 10,000 files (photos in folders up to five levels deep, and an AVCHD clip folder)
// beside find -maxdepth 6 -name STREAM over the same card.
#include "BenchFolder.h"
#include "SideBySide.h"

#include "explorer/disc/DiscFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The card is built on the first call and kept in a function-local static, so a repeated run of
// the benchmark gets the same path without writing the files again.
const std::string& Card() {
    static const std::string root = [] {
        char pattern[] = "/tmp/bench-disc-classify-XXXXXX";
        if (!mkdtemp(pattern))
            benchsupport::Fail("explorer_disc_classify", "no temporary folder");
        benchsupport::RemoveAtExit(pattern);
        const fs::path base(pattern);
        int made = 0;
        // Ten by ten folders of 100 would give 10,000 photos; stopping at 9,998 leaves room for
        // the two clips below, so the last folder (a = 9, b = 9) gets 98.
        for (int a = 0; a < 10 && made < 9998; ++a)
            for (int b = 0; b < 10 && made < 9998; ++b) {
                // The photos lie at level six below the card, so the peer's -maxdepth 6 still
                // reaches them, while STREAM lies at level four.
                const fs::path folder = base / "DCIM" / ("1" + std::to_string(a) + "0MEDIA") / ("set" + std::to_string(b)) /
                                        "day" / "shots";
                fs::create_directories(folder);
                for (int f = 0; f < 100 && made < 9998; ++f, ++made)
                    std::ofstream(folder / ("IMG_" + std::to_string(made) + ".JPG")) << 'x';
            }
        const fs::path stream = base / "PRIVATE" / "AVCHD" / "BDMV" / "STREAM";
        fs::create_directories(stream);
        std::ofstream(stream / "00000.MTS") << 'x';
        std::ofstream(stream / "00001.MTS") << 'x';
        return std::string(pattern);
    }();
    return root;
}

void BM_ClassifyTenThousandFileCard(benchmark::State& state) {
    const std::string card = Card();
    const std::string find = "find '" + card + "' -maxdepth 6 -name STREAM > /dev/null";
    int kind = 0;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            std::string folder;
            kind = discfolders::ClassifyDiscFolder(card, &folder);
        },
        [&] {
            // find exits with 0 even when no name matches, so this catches a find that failed, not
            // a missing STREAM.
            if (std::system(find.c_str()) != 0)
                benchsupport::Fail("explorer_disc_classify", find.c_str());
        },
        20);
    // Looks at the last answer once the timing is over, so the check adds nothing to the measured
    // calls.
    if (kind != discfolders::kAvchd)
        benchsupport::Fail("explorer_disc_classify", "the card is no AVCHD layout");
    state.counters["ours_ms"] = t.oursMs;
    state.counters["find_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}
BENCHMARK(BM_ClassifyTenThousandFileCard)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
