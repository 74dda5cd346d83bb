#include "shell/ExportShellEntries.h"

#include <atomic>

namespace {

// Counts, so that an export inside an export (a batch) keeps the mark until the outer one ends.
std::atomic<int> g_exportsRunning{0};
std::atomic<int> g_camcordersIgnored{0};

void Step(std::atomic<int>& counter, bool on) {
    if (on) {
        counter.fetch_add(1);
        return;
    }
    int v = counter.load();
    while (v > 0 && !counter.compare_exchange_weak(v, v - 1)) {
    }
}

} // namespace

void ExportRunningMark(bool running) {
    Step(g_exportsRunning, running);
}

bool IsExportRunning() {
    return g_exportsRunning.load() > 0;
}

void IgnoreNewCamcorders(bool ignore) {
    Step(g_camcordersIgnored, ignore);
}

bool AreNewCamcordersIgnored() {
    return g_camcordersIgnored.load() > 0;
}
