// A small generic tree of values: an empty root whose descendants carry the values, each element
// owning its children through shared pointers in insertion order. The tool bar's outline of buttons
// is the one user (Tree<TreeAlignmentBuilderNode>, see TreeAlignmentBuilder.h).
#pragma once

#include "WOXSmartPointer.h"

#include <cstddef>
#include <vector>

template <class T> struct TreeNode {
    std::vector<SmartPointer<TreeNode>> children; // owned, in insertion order
    TreeNode* parent = nullptr;                   // not owned; null for the root
    T value{};
};

template <class T> class Tree {
public:
    using Node = TreeNode<T>;
    using NodePtr = SmartPointer<Node>;

    // Asked for every candidate value of a search.
    class ITreeElementComparer {
    public:
        virtual bool Compare(const T& value) const = 0;

    protected:
        ~ITreeElementComparer() = default;
    };

    // True for a value equal to the one it points at (which it does not copy).
    class TreeElementEqualityComparer : public ITreeElementComparer {
    public:
        explicit TreeElementEqualityComparer(const T* value) : m_pValue(value) {}
        bool Compare(const T& value) const override { return m_pValue && value == *m_pValue; }

    private:
        const T* m_pValue;
    };

    Tree() : m_root(new Node) {}
    virtual ~Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    NodePtr GetRoot() const { return m_root; }

    // Appends a copy of value as the last child of parent; null (nothing made) without a parent.
    NodePtr AddChild(const NodePtr& parent, const T& value) {
        if (!parent)
            return NodePtr();
        NodePtr child(new Node);
        child->value = value;
        child->parent = parent.Get();
        parent->children.push_back(child);
        return child;
    }

    // The last descendant of start (start excluded), depth first with each element before its
    // children, for which the comparer answers true; null when none does.
    NodePtr Find(const NodePtr& start, const ITreeElementComparer& comparer) const {
        NodePtr found;
        if (start)
            FindBelow(start, comparer, found);
        return found;
    }

    // The child after (next) or before the element among its parent's children; the element is
    // identified by value (the first equal child). Null at the ends, without a parent or a match.
    NodePtr GetSibling(const NodePtr& element, bool next) const {
        if (!element || !element->parent)
            return NodePtr();
        const std::vector<NodePtr>& siblings = element->parent->children;
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            if (!(siblings[i]->value == element->value))
                continue;
            if (next)
                return i + 1 < siblings.size() ? siblings[i + 1] : NodePtr();
            return i > 0 ? siblings[i - 1] : NodePtr();
        }
        return NodePtr();
    }

    // Removes every occurrence of the element (by identity) from the children lists of start and
    // of all its descendants.
    void Remove(const NodePtr& start, const NodePtr& element) {
        if (!start || !element)
            return;
        NodePtr keep = element; // the element may go with the last list entry
        RemoveBelow(start.Get(), element.Get());
    }

    // The two elements (found below the root by value) exchange their places in their lists.
    // Parent pointers stay: only siblings are meant to be swapped.
    void Swap(const NodePtr& first, const NodePtr& second) {
        if (!first || !second)
            return;
        TreeElementEqualityComparer firstIs(&first->value);
        TreeElementEqualityComparer secondIs(&second->value);
        NodePtr a = Find(m_root, firstIs);
        NodePtr b = Find(m_root, secondIs);
        if (!a || !b || a.Get() == b.Get())
            return;
        NodePtr* slotA = SlotOf(a.Get());
        NodePtr* slotB = SlotOf(b.Get());
        if (slotA && slotB)
            slotA->Swap(*slotB);
    }

protected:
    NodePtr m_root;

private:
    static void FindBelow(const NodePtr& element, const ITreeElementComparer& comparer, NodePtr& found) {
        for (const NodePtr& child : element->children) {
            if (comparer.Compare(child->value))
                found = child;
            FindBelow(child, comparer, found);
        }
    }

    static void RemoveBelow(Node* element, const Node* target) {
        std::vector<NodePtr>& list = element->children;
        for (std::size_t i = 0; i < list.size();) {
            if (list[i].Get() == target) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0; // the scan of the list starts again
                continue;
            }
            ++i;
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            RemoveBelow(list[i].Get(), target);
    }

    static NodePtr* SlotOf(Node* element) {
        if (!element->parent)
            return nullptr;
        for (NodePtr& slot : element->parent->children)
            if (slot.Get() == element)
                return &slot;
        return nullptr;
    }
};
