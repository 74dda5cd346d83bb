// Views by location.
#include "explorer/engine/CWOXExplorerViewHandler.h"

#include "explorer/engine/ExplorerListing.h"

// Keeps one view per completed location in a sorted map and looks it up by exact key, then by
// prefix.
void CWOXExplorerViewHandler::SetView(const std::string& location, int view) {
    if (location.empty())
        return;
    m_views[explorer::CompleteLocation(location)] = view;
}

int CWOXExplorerViewHandler::GetView(const std::string& location) const {
    const std::string key = explorer::CompleteLocation(location);
    if (auto it = m_views.find(key); it != m_views.end())
        return it->second;
    // With views for "fs::C:\" and "fs::C:\a\", the location "fs::C:\a\b\" gets the first.
    for (const auto& [stored, view] : m_views)
        if (key.compare(0, stored.size(), stored) == 0)
            return view;
    return 0;
}
