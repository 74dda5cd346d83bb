// The registered editing commands of the object editing.
#include "views/DocObjectServices.h"

namespace {
DocObjectServices g_services{};
} // namespace

void SetDocObjectServices(const DocObjectServices* services) {
    g_services = services ? *services : DocObjectServices{};
}

bool RunDocObjectCommand(ProjektInfo* project, UINT command) {
    return g_services.runCommand && g_services.runCommand(project, command);
}
