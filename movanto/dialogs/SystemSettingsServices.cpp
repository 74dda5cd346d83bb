#include "dialogs/SystemSettingsServices.h"

namespace {

const TSystemSettingsServices* g_services = nullptr;
const TSystemSettingsServices kNone{};

} // namespace

void SetSystemSettingsServices(const TSystemSettingsServices* services) {
    g_services = services;
}

const TSystemSettingsServices& SystemSettingsServices() {
    return g_services ? *g_services : kNone;
}

std::vector<std::string>& SystemSettingsEffectLog() {
    static std::vector<std::string> log;
    return log;
}

void RecordSystemSettingsEffect(const std::string& text) {
    SystemSettingsEffectLog().push_back(text);
}
