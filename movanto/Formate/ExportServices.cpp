/*
 * Keeps one process-wide table of optional callbacks behind an atomic pointer that starts at an
 * empty table, and uses it to choose how the computer is shut down after an export.
 */
#include "Formate/ExportServices.h"

#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <windows.h>
#include <win32/process.h>

#include <atomic>

namespace {

const ExportServices kEmpty{};
std::atomic<const ExportServices*> g_services{&kEmpty};

} // namespace

// Only the pointer is stored, so the caller's table must outlive its use here. Null becomes the
// empty table, so the getter can dereference without a test.
void SetExportServices(const ExportServices* services) {
    NoteServiceSeam("SetExportServices", services != nullptr);
    NoteServiceTableSource("SetExportServices", [] { return g_services.load(std::memory_order_acquire); });
    g_services.store(services ? services : &kEmpty, std::memory_order_release);
}

const ExportServices& GetExportServices() {
    return *g_services.load(std::memory_order_acquire);
}

void ShutDownAfterExport() {
    if (const auto countdown = GetExportServices().shutDownAfterCountdown) {
        countdown();
        return;
    }
    if (MessageBoxA(nullptr, "L'exportation est terminée. L'ordinateur va être arrêté.", nullptr,
                    MB_OKCANCEL | MB_ICONQUESTION) == IDOK &&
        !ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0))
        GlobalLogPrintf(1, "export: the shutdown was refused (0x%x)", static_cast<unsigned>(GetLastError()));
}
