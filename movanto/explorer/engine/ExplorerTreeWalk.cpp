// The engine's own folder tree.
#include "explorer/engine/ExplorerTreeWalk.h"

namespace explorer {

namespace {

struct NodeTree {
    using Line = ExplorerTreeNode;
    std::vector<Line*> Children(Line* line) {
        std::vector<Line*> children;
        for (auto& child : line->children)
            children.push_back(child.get());
        return children;
    }
    CWOXExplorerFileEntry* EntryOf(Line* line) { return line->entry.get(); }
    bool IsFilled(Line* line) { return line->filled; }
    void MarkFilled(Line* line) { line->filled = true; }
    void Open(Line* line) { line->opened = true; }
    Line* AddChild(Line* parent, std::unique_ptr<CWOXExplorerFileEntry> entry) {
        auto child = std::make_unique<Line>();
        child->entry = std::move(entry);
        parent->children.push_back(std::move(child));
        return parent->children.back().get();
    }
};

} // namespace

ExplorerTreeNode* OpenTreeAlong(CWOXExplorerConfig& config, ExplorerTreeNode& root,
                                const std::string& location) {
    if (!root.entry) {
        root.children.clear();
        root.filled = false;
        root.entry = MakeRootEntry(config);
    }
    NodeTree tree;
    return OpenTreeLineAlong(config, tree, &root, location);
}

} // namespace explorer
