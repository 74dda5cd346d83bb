// Which window depends on which through its alignment references: a directed acyclic graph
// rooted at a node of id 0 (depending on nothing). A node's children are the windows that depend
// on it; a node may be the child of several. The node map owns every node, the root included.
#pragma once

#include "layout/LayoutTypes.h"

#include <map>
#include <algorithm>
#include <cstdint>
#include <vector>

template <typename TId> class CDependencyGraph {
public:
    struct CDependencyGraphNode {
        TId id{};
        std::map<TId, CDependencyGraphNode*> children; // not owned
    };

    CDependencyGraph() = default;
    CDependencyGraph(const CDependencyGraph&) = delete;
    CDependencyGraph& operator=(const CDependencyGraph&) = delete;
    virtual ~CDependencyGraph() { Clear(); }

    // Creates the root (id 0); nothing when there is one.
    CDependencyGraphNode* CreateRoot() {
        if (!m_root) {
            m_root = new CDependencyGraphNode();
            m_nodes[m_root] = m_root;
            ++m_generation;
        }
        return m_root;
    }
    CDependencyGraphNode* GetRoot() const { return m_root; }

    // A new node with that id entered below the root (replacing the root's child of that id).
    CDependencyGraphNode* AddNode(TId id) {
        if (!m_root)
            return nullptr;
        auto* node = new CDependencyGraphNode();
        node->id = id;
        m_root->children[id] = node;
        m_nodes[node] = node;
        ++m_generation;
        return node;
    }

    // The first child of start with that id; deep searches each child's subtree before the next
    // child. A visited set keeps the walk finite whatever the links.
    CDependencyGraphNode* FindNode(CDependencyGraphNode* start, TId id, bool deep) const {
        std::vector<const CDependencyGraphNode*> visited;
        return Find(start, id, deep, visited);
    }

    // Whether to can be reached from from (from itself included).
    bool Reaches(CDependencyGraphNode* from, CDependencyGraphNode* to) const {
        if (!from || !to)
            return false;
        if (from == to)
            return true;
        std::vector<const CDependencyGraphNode*> visited;
        return Find(from, to->id, true, visited) == to;
    }

    // The node of id: the root for 0, else found deep below the root, else added.
    CDependencyGraphNode* NodeOf(TId id) {
        if (!m_root)
            return nullptr;
        if (id == TId{})
            return m_root;
        if (auto* node = FindNode(m_root, id, true))
            return node;
        return AddNode(id);
    }

    // Enters child below parent unless that closes a cycle (parent reachable from child); false
    // when refused.
    bool Link(CDependencyGraphNode* parent, CDependencyGraphNode* child) {
        if (!parent || !child || Reaches(child, parent))
            return false;
        parent->children[child->id] = child;
        ++m_generation;
        return true;
    }

    size_t NodeCount() const { return m_nodes.size(); }
    // Counts the changes to the nodes and links: readers that keep something drawn from the graph
    // know by it whether the graph is still the one they read.
    uint64_t Generation() const { return m_generation; }

    void Clear() {
        for (auto& [key, node] : m_nodes)
            delete node;
        m_nodes.clear();
        m_root = nullptr;
        ++m_generation;
    }

private:
    CDependencyGraphNode* Find(CDependencyGraphNode* start, TId id, bool deep,
                               std::vector<const CDependencyGraphNode*>& visited) const {
        // The graph holds a node per window id (17 at most): a short list is the quickest set.
        if (!start || std::find(visited.begin(), visited.end(), start) != visited.end())
            return nullptr;
        visited.push_back(start);
        for (auto& [childId, child] : start->children) {
            if (childId == id)
                return child;
            if (deep)
                if (auto* found = Find(child, id, deep, visited))
                    return found;
        }
        return nullptr;
    }

    CDependencyGraphNode* m_root = nullptr;
    std::map<CDependencyGraphNode*, CDependencyGraphNode*> m_nodes;
    uint64_t m_generation = 0;
};

class CLayoutDependencyGraph : public CDependencyGraph<tLayoutWndID> {};
