/*
 * Keeps a pointer to the registered table, which must therefore outlive its use, and returns a
 * table of null entries while no table is set.
 */
#include "dialogs/SystemSettingsServices.h"
#include "core/ServiceSeams.h"

namespace {

const TSystemSettingsServices* g_services = nullptr;
const TSystemSettingsServices kNone{};

} // namespace

void SetSystemSettingsServices(const TSystemSettingsServices* services) {
    NoteServiceSeam("SetSystemSettingsServices", services != nullptr);
    g_services = services;
    NoteServiceTableSource("SetSystemSettingsServices", [] { return g_services; });
}

const TSystemSettingsServices& SystemSettingsServices() {
    return g_services ? *g_services : kNone;
}
