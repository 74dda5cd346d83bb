// The outline of a tool bar's buttons: the section "TREE_ELEMENTS" of its dialog description read
// into a tree of button names, and the placement rules that stack the buttons from it. Top-level
// buttons stand one below the other; the buttons of an expanded group stand directly below their
// group button, indented; the buttons of a collapsed group wait just above the visible area.
//
// "TREE_ELEMENTS" holds key = control name. Keys are dotted paths of two-digit numbers: the first
// key (the reader's first) fixes the shape (its part before the first dot is a constant prefix,
// its dots give the number of levels); an element at level L has its 1-based place among its
// siblings in the L-th dotted field, the fields before it are its parent's path and the fields
// after it are as in the first key (e.g. 01.01.00, 01.02.00, 01.02.01, 01.02.02). A list of
// siblings ends at the first missing number or empty value, and after 99.
#pragma once

#include "Tree.h"

#include "Forward.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

class CWOX_BeautyDialogDesigner;
class CWnd;

constexpr char WOXTREE_SECTION[] = "TREE_ELEMENTS";
constexpr int WOXTREE_MAX_SIBLINGS = 99;
constexpr int WOXTREE_INDENT = 10;         // per level, relative to the parent's left edge
constexpr int WOXTREE_VALUE_BUFFER = 256;  // values are read into buffers of this size

struct TreeAlignmentBuilderNode {
    std::string name;      // the control's name in the description; empty for the root
    bool expanded = false; // the element's children are shown

    bool operator==(const TreeAlignmentBuilderNode& other) const {
        return name == other.name && expanded == other.expanded;
    }
};

class TreeAlignmentBuilder : public Tree<TreeAlignmentBuilderNode> {
public:
    // True for a value of the held name (expanded flags not compared, letter case counts).
    class TreeElementNameComparer : public ITreeElementComparer {
    public:
        explicit TreeElementNameComparer(const TreeAlignmentBuilderNode& value) : m_value(value) {}
        explicit TreeElementNameComparer(const std::string& name) { m_value.name = name; }
        bool Compare(const TreeAlignmentBuilderNode& value) const override { return value.name == m_value.name; }

    private:
        TreeAlignmentBuilderNode m_value;
    };

    // Reads "TREE_ELEMENTS" of the reader (nothing without the section or with a first key
    // without a dot) and adds the tree's rules to the designer's layout manager (when it has one).
    TreeAlignmentBuilder(CWOXIniFileReader* reader, CWOX_BeautyDialogDesigner* designer);
    ~TreeAlignmentBuilder() override;

    // Reads the list of siblings whose keys vary in the two characters after position dot of key,
    // and their children recursively.
    void BuildSubtree(const NodePtr& parent, const std::string& key, std::size_t dot, CWOXIniFileReader* reader);
    // The rules for the children of element (at depth) and their visible descendants.
    void AddRules(const NodePtr& element, int depth, CWOXLayoutManager* manager);
    // The rules that move every descendant of element out of sight, above the reference's top.
    void HideSubtree(const NodePtr& element, CWOXLayoutManager* manager);
    // The height the visible descendants of element take up: the described heights.
    int SubtreeHeight(const NodePtr& element) const;
    // Sets the flag of the first element of value's name below start (see the walk in the .cpp).
    void SetExpanded(const NodePtr& start, const TreeAlignmentBuilderNode& value, bool expanded);

    CWOX_BeautyDialogDesigner* GetDesigner() const { return m_pDesigner; }
    // The element of that name below the root, null when none.
    NodePtr FindByName(const std::string& name) const;

private:
    struct Described {
        CWnd* control = nullptr;
        RECT placement{};
    };
    // The designer's controls by name (letter case ignored, the first of a name), made at the
    // start of an outermost AddRules, HideSubtree or SubtreeHeight and dropped at its end.
    class IndexScope {
    public:
        explicit IndexScope(const TreeAlignmentBuilder* builder);
        ~IndexScope();
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;

    private:
        const TreeAlignmentBuilder* m_pBuilder;
    };

    // The control the description names so, with its described placement; null when none.
    CWnd* ControlOf(const std::string& name, RECT* placement = nullptr) const;
    int SubtreeHeightIndexed(const NodePtr& element) const;

    CWOX_BeautyDialogDesigner* m_pDesigner; // not owned
    // ASCII letter case ignored, as the designer compares names.
    struct NoCaseHash {
        size_t operator()(std::string_view text) const;
    };
    struct NoCaseEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // Keys view the designer's names, which stay put while the index lives.
    mutable std::unordered_map<std::string_view, Described, NoCaseHash, NoCaseEqual> m_index;
    mutable int m_nIndexUsers = 0;
};
