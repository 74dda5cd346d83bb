/*
 * Keeps the option word and the hover switch as two independent atomics; storing the options does
 * not itself move the switch.
 */
#include "WOXHoverReport.h"

#include <atomic>

namespace {

std::atomic<DWORD> g_options{0};
std::atomic<bool> g_hoverReport{false};

} // namespace

DWORD GetWoxGuiLibraryOptions() {
    return g_options.load();
}

void SetWoxGuiLibraryOptions(DWORD options) {
    g_options.store(options);
}

bool GetHoverReportSwitch() {
    return g_hoverReport.load();
}

void SetHoverReportSwitch(bool on) {
    g_hoverReport.store(on);
}
