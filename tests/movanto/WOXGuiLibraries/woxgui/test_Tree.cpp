// The generic tree: depth-first search where the last match wins, siblings by value, removal of
// every occurrence by identity, swaps of list places, the expanded-flag walk, and the lifetime of
// elements held from outside.
#include "Tree.h"
#include "TreeAlignmentBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Node = TreeAlignmentBuilderNode;
using NodePtr = TreeAlignmentBuilder::NodePtr;

Node N(const char* name, bool expanded = false) {
    Node n;
    n.name = name;
    n.expanded = expanded;
    return n;
}

// Names of the descendants of element, depth first, "(" and ")" around each child list.
std::string Shape(const NodePtr& element) {
    std::string out;
    for (const NodePtr& child : element->children) {
        out += child->value.name;
        if (child->value.expanded)
            out += "+";
        if (!child->children.empty())
            out += "(" + Shape(child) + ")";
        out += " ";
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

class TreeTest : public ::testing::Test {
public:
    // A(a1 a2(x) a3) B(x) C, where "x" occurs twice.
    void SetUp() override {
        root = tree.GetRoot();
        a = tree.AddChild(root, N("A"));
        a1 = tree.AddChild(a, N("a1"));
        a2 = tree.AddChild(a, N("a2"));
        deepX = tree.AddChild(a2, N("x"));
        a3 = tree.AddChild(a, N("a3"));
        b = tree.AddChild(root, N("B"));
        laterX = tree.AddChild(b, N("x"));
        c = tree.AddChild(root, N("C"));
    }
    TreeAlignmentBuilder tree{nullptr, nullptr};
    NodePtr root, a, a1, a2, deepX, a3, b, laterX, c;
};

TEST_F(TreeTest, ElementsKeepTheirParentsAndOrder) {
    EXPECT_EQ(Shape(root), "A(a1 a2(x) a3) B(x) C");
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(deepX->parent, a2.Get());
    EXPECT_FALSE(tree.AddChild(NodePtr(), N("orphan")));
    EXPECT_EQ(Shape(root), "A(a1 a2(x) a3) B(x) C");
}

TEST_F(TreeTest, FindAnswersTheLastMatchInDepthFirstOrder) {
    struct Case {
        const char* name;
        NodePtr TreeTest::*start;
        NodePtr TreeTest::*expected; // null member: no match
    };
    const Case cases[] = {
        {"x", &TreeTest::root, &TreeTest::laterX}, // a later sibling's subtree beats an earlier one
        {"x", &TreeTest::a, &TreeTest::deepX},
        {"a2", &TreeTest::root, &TreeTest::a2},
        {"A", &TreeTest::a, nullptr}, // the start itself is not searched
        {"missing", &TreeTest::root, nullptr},
    };
    for (const Case& k : cases) {
        NodePtr found = tree.Find(this->*k.start, TreeAlignmentBuilder::TreeElementNameComparer(std::string(k.name)));
        if (k.expected)
            EXPECT_EQ(found.Get(), (this->*k.expected).Get()) << k.name;
        else
            EXPECT_FALSE(found) << k.name;
    }
    EXPECT_FALSE(tree.Find(NodePtr(), TreeAlignmentBuilder::TreeElementNameComparer(std::string("A"))));

    // A deeper element beats its ancestor of the same name; equality needs the flag as well.
    NodePtr inner = tree.AddChild(c, N("C"));
    EXPECT_EQ(tree.FindByName("C").Get(), inner.Get());
    Node expandedA = N("A", true);
    EXPECT_FALSE(tree.Find(root, TreeAlignmentBuilder::TreeElementEqualityComparer(&expandedA)));
    Node plainA = N("A");
    EXPECT_EQ(tree.Find(root, TreeAlignmentBuilder::TreeElementEqualityComparer(&plainA)).Get(), a.Get());
}

TEST_F(TreeTest, SiblingsByValue) {
    struct Case {
        NodePtr TreeTest::*element;
        bool next;
        NodePtr TreeTest::*expected;
    };
    const Case cases[] = {
        {&TreeTest::a1, true, &TreeTest::a2},  {&TreeTest::a2, false, &TreeTest::a1},
        {&TreeTest::a3, true, nullptr},        {&TreeTest::a1, false, nullptr},
        {&TreeTest::root, true, nullptr},      {&TreeTest::deepX, true, nullptr},
        {&TreeTest::c, false, &TreeTest::b},
    };
    for (const Case& k : cases) {
        NodePtr sibling = tree.GetSibling(this->*k.element, k.next);
        if (k.expected)
            EXPECT_EQ(sibling.Get(), (this->*k.expected).Get()) << (this->*k.element)->value.name;
        else
            EXPECT_FALSE(sibling) << (this->*k.element)->value.name << " " << k.next;
    }
    // Two siblings of equal value are one element here: the first is used.
    NodePtr twin = tree.AddChild(a, N("a1"));
    EXPECT_EQ(tree.GetSibling(twin, true).Get(), a2.Get());
}

TEST_F(TreeTest, RemoveTakesEveryOccurrenceByIdentityAndFreesTheSubtree) {
    // The same element in two lists, twice in one: every entry goes.
    a->children.push_back(laterX);
    a->children.push_back(laterX);
    tree.Remove(root, laterX);
    EXPECT_EQ(Shape(root), "A(a1 a2(x) a3) B C");

    SmartPointer<TreeNode<Node>> watch = deepX; // held from outside: stays alive
    tree.Remove(root, a2);
    EXPECT_EQ(Shape(root), "A(a1 a3) B C");
    EXPECT_EQ(watch->value.name, "x");
    EXPECT_EQ(a2.UseCount(), 1); // only the fixture holds the removed element now

    Node other = N("elsewhere");
    TreeAlignmentBuilder stranger(nullptr, nullptr);
    NodePtr foreign = stranger.AddChild(stranger.GetRoot(), other);
    tree.Remove(root, foreign); // not in the subtree
    tree.Remove(b, a1);         // not below that start
    tree.Remove(root, NodePtr());
    EXPECT_EQ(Shape(root), "A(a1 a3) B C");
}

TEST_F(TreeTest, SwapExchangesListPlaces) {
    tree.Swap(a1, a3);
    EXPECT_EQ(Shape(root), "A(a3 a2(x) a1) B(x) C");
    tree.Swap(b, b); // with itself
    NodePtr stray(new TreeNode<Node>);
    stray->value = N("nowhere");
    tree.Swap(a, stray); // one of them missing
    tree.Swap(a, NodePtr());
    EXPECT_EQ(Shape(root), "A(a3 a2(x) a1) B(x) C");
    tree.Swap(a, c);
    EXPECT_EQ(Shape(root), "C B(x) A(a3 a2(x) a1)");
    EXPECT_EQ(a1->parent, a.Get());
}

TEST_F(TreeTest, SetExpandedEndsTheWalkOfTheListWhereTheNameMatched) {
    // A match ends its own list (neither its subtree nor its later siblings are visited); the
    // lists above go on.
    tree.AddChild(a2, N("x"));
    tree.AddChild(deepX, N("x"));
    tree.SetExpanded(root, N("x"), true);
    EXPECT_EQ(Shape(root), "A(a1 a2(x+(x) x) a3) B(x+) C");
    tree.SetExpanded(root, N("B"), true);
    tree.SetExpanded(root, N("nothing"), true);
    EXPECT_EQ(Shape(root), "A(a1 a2(x+(x) x) a3) B+(x+) C");
    tree.SetExpanded(root, N("B", true), false); // the value's own flag plays no part
    tree.SetExpanded(NodePtr(), N("A"), true);
    EXPECT_EQ(Shape(root), "A(a1 a2(x+(x) x) a3) B(x+) C");
}

TEST(TreeLifetime, AnElementHeldOutsideKeepsItsSubtreeAfterTheTree) {
    NodePtr kept;
    {
        TreeAlignmentBuilder tree(nullptr, nullptr);
        NodePtr group = tree.AddChild(tree.GetRoot(), N("G"));
        tree.AddChild(group, N("g1"));
        kept = group;
    }
    ASSERT_EQ(kept->children.size(), 1u);
    EXPECT_EQ(kept->children[0]->value.name, "g1");
    EXPECT_EQ(kept->children[0]->parent, kept.Get());
}

} // namespace
