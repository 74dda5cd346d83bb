// The folder tree as the tree view opens it: the root line (the computer), the drives below it,
// and the folders along a location, each level filled from its scanner when it is first opened.
// The tree holds no files.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CWOXExplorerConfig;
class CWOXExplorerFileEntry;

namespace explorer {

struct ExplorerTreeNode {
    std::unique_ptr<CWOXExplorerFileEntry> entry;
    std::vector<std::unique_ptr<ExplorerTreeNode>> children;
    bool filled = false; // the children were read
    bool opened = false;
};

// Fills the node's children from the factory's scanner of the location (files left out).
void FillTreeNode(CWOXExplorerConfig& config, ExplorerTreeNode& node, const std::string& location);

// Makes the root line and its drives when the tree is empty, then opens the tree along the
// location: below the drive whose root is the longest that begins the location at a separator,
// one folder per component, names compared exactly. Answers the location's line; null when a
// component has no line (nothing further is filled or opened). Lines already filled are not
// read again.
ExplorerTreeNode* OpenTreeAlong(CWOXExplorerConfig& config, ExplorerTreeNode& root,
                                const std::string& location);

} // namespace explorer
