// The outline section of tool-bar descriptions comes from skin folders that people edit: any text
// must read into a tree whose lists hold at most 99 siblings, whose depth stays within the dots of
// the first key, whose parent links are right, and on which the tool bar's tree operations work.
#include "TreeAlignmentBuilder.h"

#include "core/IniFileReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using NodePtr = TreeAlignmentBuilder::NodePtr;

void Check(const NodePtr& element, int depth, int maxDepth, std::vector<NodePtr>& all, bool asRead = true) {
    if (element->children.size() > 99 || depth > maxDepth)
        __builtin_trap();
    for (const NodePtr& child : element->children) {
        if (child->parent != element.Get() || child->value.name.empty() || child->value.name.size() > 255 ||
            (asRead && child->value.expanded))
            __builtin_trap();
        all.push_back(child);
        Check(child, depth + 1, maxDepth, all, asRead);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = "[TREE_ELEMENTS]\n";
    text.append(reinterpret_cast<const char*>(data), size);
    CWOXIniFileReader reader;
    reader.LoadFromBuffer(text.c_str(), static_cast<int>(text.size()));

    char key[256] = {}, value[256] = {};
    int dots = 0;
    if (reader.GetFirstKey("TREE_ELEMENTS", key, value, sizeof key))
        for (const char* p = key; *p; ++p)
            dots += *p == '.';

    TreeAlignmentBuilder builder(&reader, nullptr);
    std::vector<NodePtr> all;
    Check(builder.GetRoot(), 0, dots, all);
    if (builder.SubtreeHeight(builder.GetRoot()) != 0) // no designer: no controls, no height
        __builtin_trap();
    if (all.empty())
        return 0;

    // The tool bar's operations on what was read: toggle, find, move, remove.
    const NodePtr& some = all[size % all.size()];
    builder.SetExpanded(builder.GetRoot(), some->value, true);
    NodePtr found = builder.FindByName(some->value.name);
    if (!found || found->value.name != some->value.name)
        __builtin_trap();
    NodePtr sibling = builder.GetSibling(found, (size & 1) != 0);
    if (sibling)
        builder.Swap(found, sibling);
    builder.Remove(builder.GetRoot(), found);
    all.clear();
    Check(builder.GetRoot(), 0, dots, all, false);
    for (const NodePtr& element : all)
        if (element.Get() == found.Get())
            __builtin_trap();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "01.01.00=IDC_A\n01.02.00=IDC_G\n01.02.01=IDC_G1\n01.02.02=IDC_G2\n01.03.00=IDC_C\n",
        "07.01.00.00=A\n07.01.01.00=a1\n07.01.01.01=x\n07.02.00.00=B\n07.02.01.00=\n",
        "01.01=A\n01.02=B\n01.04=D\n01.-1=E\nx.y=F\n01. 3=G\n01.+2=H\n",
        "1.1.1.1.1.1.1.1.1.1.1.1.1=deep\n1.01.1.1.1.1.1.1.1.1.1.1.1=deeper\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
