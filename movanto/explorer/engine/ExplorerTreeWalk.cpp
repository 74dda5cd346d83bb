// Opening the folder tree along a location.
#include "explorer/engine/ExplorerTreeWalk.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <cstring>

namespace explorer {

namespace {

void AddChildren(CWOXExplorerConfig& config, ExplorerTreeNode& node, IScanner& scanner,
                 const std::string& location) {
    for (IScannerResult* result = scanner.First(); result; result = scanner.Next()) {
        std::unique_ptr<CWOXExplorerFileEntry> entry = EntryForResult(&config, location, result);
        if (!entry || entry->IsFile())
            continue;
        auto child = std::make_unique<ExplorerTreeNode>();
        child->entry = std::move(entry);
        node.children.push_back(std::move(child));
    }
    node.filled = true;
}

void MakeRoot(CWOXExplorerConfig& config, ExplorerTreeNode& root) {
    root.children.clear();
    root.entry = std::make_unique<CWOXExplorerFileEntry>(&config);
    root.entry->SetKind(kEntryRoot);
    root.entry->SetFolderText(kDriveListPath);
    Win32DirectoryScanner drives(kDriveListPath);
    AddChildren(config, root, drives, std::string("fs::") + kDriveListPath);
    root.opened = true;
}

} // namespace

void FillTreeNode(CWOXExplorerConfig& config, ExplorerTreeNode& node, const std::string& location) {
    CWOXExplorerScannerFactory* factory = config.GetScannerFactory();
    if (node.filled || !factory)
        return;
    IScanner* scanner = factory->GetScanner(location);
    if (!scanner) {
        node.filled = true;
        return;
    }
    AddChildren(config, node, *scanner, CompleteLocation(location));
}

ExplorerTreeNode* OpenTreeAlong(CWOXExplorerConfig& config, ExplorerTreeNode& root,
                                const std::string& location) {
    if (!root.entry)
        MakeRoot(config, root);
    const std::string full = CompleteLocation(location);
    if (SchemeOf(full) != kSchemeFileSystem)
        return nullptr;
    const std::string place = full.substr(4);
    if (place == kDriveListPath)
        return &root;

    // The drive: the longest root that begins the place at a separator.
    ExplorerTreeNode* node = nullptr;
    size_t rootLength = 0;
    for (const auto& child : root.children) {
        const std::string drive = WithSeparator(child->entry->GetPath());
        if (place.compare(0, drive.size(), drive) == 0 && (!node || drive.size() > rootLength)) {
            node = child.get();
            rootLength = drive.size();
        }
    }
    if (!node)
        return nullptr;
    size_t position = rootLength;
    std::string walked = "fs::" + place.substr(0, rootLength);
    for (;;) {
        node->opened = true;
        if (position >= place.size()) {
            FillTreeNode(config, *node, walked);
            return node;
        }
        const size_t end = place.find(kPathSeparator, position);
        const std::string component = place.substr(position, end - position);
        FillTreeNode(config, *node, walked);
        ExplorerTreeNode* next = nullptr;
        for (const auto& child : node->children)
            if (child->entry && child->entry->GetFileName() == component) {
                next = child.get();
                break;
            }
        if (!next)
            return nullptr;
        node = next;
        walked += component + kPathSeparator;
        position = end == std::string::npos ? place.size() : end + 1;
    }
}

} // namespace explorer
