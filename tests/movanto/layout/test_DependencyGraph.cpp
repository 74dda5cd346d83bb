// The window dependency graph: nodes below the root, windows of two references, cycles refused.
#include "layout/DependencyGraph.h"

#include <gtest/gtest.h>

namespace {

TEST(DependencyGraph, ReferencesMakeNodesAndWindowsFollowThem) {
    CLayoutDependencyGraph graph;
    EXPECT_EQ(graph.AddNode(2), nullptr) << "no root yet";
    auto* root = graph.CreateRoot();
    ASSERT_NE(root, nullptr);
    // The video monitor refers to the main frame and to the MDI client: a child of both.
    auto* video = graph.NodeOf(2);
    auto* frame = graph.NodeOf(1);
    auto* mdi = graph.NodeOf(0x1000);
    EXPECT_EQ(graph.FindNode(root, 0x1000, false), mdi) << "a new reference lies directly below the root";
    EXPECT_TRUE(graph.Link(frame, video));
    EXPECT_TRUE(graph.Link(mdi, video));
    EXPECT_EQ(graph.FindNode(frame, 2, false), video);
    EXPECT_EQ(graph.FindNode(mdi, 2, false), video);
    EXPECT_EQ(graph.NodeCount(), 4u) << "one node per window, the root included";
    EXPECT_EQ(graph.NodeOf(0), root);
    EXPECT_EQ(graph.NodeOf(2), video) << "found deep, not made again";

    // A rule that would close a cycle (the frame below the video monitor) is not entered, and the
    // deep search ends whatever the links.
    auto* explorer = graph.NodeOf(4);
    EXPECT_TRUE(graph.Link(video, explorer));
    EXPECT_FALSE(graph.Link(explorer, frame));
    EXPECT_FALSE(graph.Link(video, video));
    EXPECT_EQ(graph.FindNode(explorer, 1, true), nullptr);
    EXPECT_EQ(graph.FindNode(frame, 4, true), explorer);
    EXPECT_EQ(graph.FindNode(root, 0x8000, true), nullptr);
    // Destruction deletes each node once through the node map (checked by the sanitizer builds).
}

} // namespace
