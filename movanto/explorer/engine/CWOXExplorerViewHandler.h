// The view (1 list, 2 details, 3 pictures, 4 tree) each location is shown in; a view set for a
// folder also applies below it.
#pragma once

#include <map>
#include <string>

class CWOXExplorerViewHandler {
public:
    CWOXExplorerViewHandler() = default;
    virtual ~CWOXExplorerViewHandler() = default;

    // Stores the view under the complete location ("fs::" before a plain path, the scheme's
    // separator at the end); an empty location is ignored.
    void SetView(const std::string& location, int view);
    // The view of the exact key, else of the first key in ascending order that begins the
    // location (an outer folder wins), else 0.
    int GetView(const std::string& location) const;

private:
    std::map<std::string, int> m_views;
};
