// The folder tree as the tree view opens it: the root line (the computer), the drives below it,
// and the folders along a location, each level filled from its scanner when it is first opened.
// The tree holds no files. The walk serves any tree that offers its lines' entries, children,
// filling marks and opening (the engine's own nodes, the file list's lines).
#pragma once

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <memory>
#include <string>
#include <vector>

namespace explorer {

// Adds the scanner's containers below the line (their files are left out) and marks it filled.
template <class Tree>
void AddTreeChildren(CWOXExplorerConfig& config, Tree& tree, typename Tree::Line* line, IScanner& scanner,
                     const std::string& location) {
    for (IScannerResult* result = scanner.First(); result; result = scanner.Next()) {
        std::unique_ptr<CWOXExplorerFileEntry> entry = EntryForResult(&config, location, result);
        if (entry && !entry->IsFile())
            tree.AddChild(line, std::move(entry));
    }
    tree.MarkFilled(line);
}

// Fills a line not yet filled from the factory's scanner of the location.
template <class Tree>
void FillTreeLine(CWOXExplorerConfig& config, Tree& tree, typename Tree::Line* line,
                  const std::string& location) {
    CWOXExplorerScannerFactory* factory = config.GetScannerFactory();
    if (!line || tree.IsFilled(line) || !factory)
        return;
    if (IScanner* scanner = factory->GetScanner(location))
        AddTreeChildren(config, tree, line, *scanner, CompleteLocation(location));
    else
        tree.MarkFilled(line);
}

// The root line's entry: the computer, standing for the list of drives.
inline std::unique_ptr<CWOXExplorerFileEntry> MakeRootEntry(CWOXExplorerConfig& config) {
    auto root = std::make_unique<CWOXExplorerFileEntry>(&config);
    root->SetKind(kEntryRoot);
    root->SetFolderText(kDriveListPath);
    return root;
}

// Opens the tree below its root line along the location: below the drive whose root is the
// longest that begins the location at a separator, one folder per component, names compared
// exactly. Answers the location's line; null when a component has no line (nothing further is
// filled or opened). Lines already filled are not read again.
template <class Tree>
typename Tree::Line* OpenTreeLineAlong(CWOXExplorerConfig& config, Tree& tree, typename Tree::Line* root,
                                       const std::string& location) {
    using Line = typename Tree::Line;
    if (!root)
        return nullptr;
    if (!tree.IsFilled(root)) {
        Win32DirectoryScanner drives(kDriveListPath);
        AddTreeChildren(config, tree, root, drives, std::string("fs::") + kDriveListPath);
    }
    tree.Open(root);
    const std::string full = CompleteLocation(location);
    if (SchemeOf(full) != kSchemeFileSystem)
        return nullptr;
    const std::string place = full.substr(4);
    if (place == kDriveListPath)
        return root;

    Line* line = nullptr;
    size_t rootLength = 0;
    for (Line* child : tree.Children(root)) {
        const CWOXExplorerFileEntry* entry = tree.EntryOf(child);
        if (!entry)
            continue;
        const std::string drive = WithSeparator(entry->GetPath());
        if (place.compare(0, drive.size(), drive) == 0 && (!line || drive.size() > rootLength)) {
            line = child;
            rootLength = drive.size();
        }
    }
    if (!line)
        return nullptr;
    size_t position = rootLength;
    std::string walked = "fs::" + place.substr(0, rootLength);
    for (;;) {
        FillTreeLine(config, tree, line, walked);
        tree.Open(line);
        if (position >= place.size())
            return line;
        const size_t end = place.find(kPathSeparator, position);
        const std::string component = place.substr(position, end - position);
        Line* next = nullptr;
        for (Line* child : tree.Children(line))
            if (const CWOXExplorerFileEntry* entry = tree.EntryOf(child);
                entry && entry->GetFileName() == component) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        line = next;
        walked += component + kPathSeparator;
        position = end == std::string::npos ? place.size() : end + 1;
    }
}

// The engine's own tree of nodes.
struct ExplorerTreeNode {
    std::unique_ptr<CWOXExplorerFileEntry> entry;
    std::vector<std::unique_ptr<ExplorerTreeNode>> children;
    bool filled = false; // the children were read
    bool opened = false;
};

// Makes the root line when the tree is empty, then opens it along the location.
ExplorerTreeNode* OpenTreeAlong(CWOXExplorerConfig& config, ExplorerTreeNode& root,
                                const std::string& location);

} // namespace explorer
