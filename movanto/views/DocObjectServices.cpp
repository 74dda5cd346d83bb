// The registered editing commands of the object editing.
#include "views/DocObjectServices.h"

#include "core/ServiceSeams.h"

namespace {
DocObjectServices g_services{};
} // namespace

void SetDocObjectServices(const DocObjectServices* services) {
    NoteServiceSeam("SetDocObjectServices", services != nullptr);
    g_services = services ? *services : DocObjectServices{};
}

bool RunDocObjectCommand(ProjektInfo* project, UINT command) {
    return g_services.runCommand && g_services.runCommand(project, command);
}
