#include "Formate/ExportServices.h"

#include "core/ServiceSeams.h"

#include <atomic>

namespace {

const ExportServices kEmpty{};
std::atomic<const ExportServices*> g_services{&kEmpty};

} // namespace

void SetExportServices(const ExportServices* services) {
    NoteServiceSeam("SetExportServices", services != nullptr);
    g_services.store(services ? services : &kEmpty, std::memory_order_release);
}

const ExportServices& GetExportServices() {
    return *g_services.load(std::memory_order_acquire);
}
