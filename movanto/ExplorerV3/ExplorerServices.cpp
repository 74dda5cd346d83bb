/*
 * Keeps one table for the whole program; readers get a reference to it, so a later
 * SetExplorerServices shows through references they already hold.
 */
#include "ExplorerV3/ExplorerServices.h"

#include "core/ServiceSeams.h"

namespace {
TExplorerServices g_services{}; // set at start-up
}

void SetExplorerServices(const TExplorerServices* services) {
    NoteServiceSeam("SetExplorerServices", services != nullptr);
    g_services = services ? *services : TExplorerServices{};
    NoteServiceTable("SetExplorerServices", &g_services);
}

const TExplorerServices& ExplorerServices() {
    return g_services;
}
