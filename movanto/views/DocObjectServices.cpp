// The registered editing commands of the object editing.
#include "views/DocObjectServices.h"

#include "core/ServiceSeams.h"
#include "views/DocCommands.h"

#include <set>

namespace {
DocObjectServices g_services{}; // GUI thread only
std::set<UINT> g_refused;       // operations the registered services answered as not theirs; GUI thread only
} // namespace

void SetDocObjectServices(const DocObjectServices* services) {
    NoteServiceSeam("SetDocObjectServices", services != nullptr);
    g_services = services ? *services : DocObjectServices{};
    NoteServiceTable("SetDocObjectServices", &g_services);
    g_refused.clear();
}

const DocObjectServices& GetDocObjectServices() {
    return g_services;
}

bool RunDocObjectCommand(ProjektInfo* project, UINT command) {
    if (!g_services.runCommand) {
        NoteAbsentNeighbour("object editing", command);
        return false;
    }
    if (g_refused.count(command))
        return false;
    if (g_services.runCommand(project, command))
        return true;
    if (project) {
        g_refused.insert(command);
        NoteAbsentNeighbour("object editing", command);
    }
    return false;
}

bool HasDocObjectCommand(UINT command) {
    return g_services.runCommand && !g_refused.count(command);
}
