// A tick of the folder watch over 50 quiet folders (each watch looked at, none signalled) beside
// 50 poll calls of time-out 0 on inotify descriptors: the look costs about what the system call
// does.
#include "SideBySide.h"

#include "explorer/engine/CWOXExplorerConfig.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_WatchTickOverFiftyQuietFolders(benchmark::State& state) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("explorer_watch_" + std::to_string(getpid()));
    std::vector<std::string> folders;
    for (int i = 0; i < 50; ++i) {
        folders.push_back((root / ("f" + std::to_string(i))).string());
        // The first call also makes root. The folders have to exist before either kind of watch is
        // placed on them.
        std::filesystem::create_directories(folders.back());
    }
    CWOXExplorerConfig config;
    for (const std::string& f : folders)
        config.WatchFolder("fs::" + f, TRUE);
    std::vector<pollfd> peers;
    for (const std::string& f : folders) {
        // Each folder gets a descriptor of its own, so that there are 50 to poll, as there are 50
        // watches in config.
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, f.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
        peers.push_back({fd, POLLIN, 0});
    }
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { config.OnFolderWatchTick(); },
        [&] {
            // One call per descriptor, not one call for all 50, matches looking at each watch in
            // turn. With a time-out of 0 the call returns at once even when nothing has happened.
            for (pollfd& p : peers)
                benchmark::DoNotOptimize(poll(&p, 1, 0));
        },
        200);
    state.counters["watched"] = static_cast<double>(config.GetWatchedLocations().size());
    for (pollfd& p : peers)
        close(p.fd);
    // The watches end before the folders are removed, so the clean-up does not turn into events
    // for them.
    config.StopFolderWatch();
    std::filesystem::remove_all(root);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["poll_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}
BENCHMARK(BM_WatchTickOverFiftyQuietFolders)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
