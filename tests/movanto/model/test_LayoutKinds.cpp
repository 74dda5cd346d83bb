/*
 * Builds a chain of four nested windows and checks that a search from any of them climbs the
 * parents to the nearest one with a layout kind. Kinds are set, replaced and removed along the
 * chain.
 */
#include "model/LayoutKinds.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

HWND MakeWindow(HWND parent) {
    return CreateWindowExA(0, "STATIC", "", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10, 10, parent, nullptr,
                           nullptr, nullptr);
}

TEST(LayoutKinds, TheFirstLayoutWindowUpTheParentsGivesTheKind) {
    HWND top = MakeWindow(nullptr);
    HWND layout = MakeWindow(top);
    HWND inner = MakeWindow(layout);
    HWND leaf = MakeWindow(inner);
    ASSERT_TRUE(top && layout && inner && leaf);
    // A value no window has, so the 0 expected afterwards proves that a failed search writes the
    // result too.
    uint32_t kind = 99;
    EXPECT_EQ(FindLayoutWindow(leaf, &kind), nullptr);
    EXPECT_EQ(kind, 0u);
    ASSERT_TRUE(SetLayoutWindowKind(top, 0x1000));
    ASSERT_TRUE(SetLayoutWindowKind(layout, LAYOUT_KIND_EXPLORER));
    EXPECT_EQ(FindLayoutWindow(leaf, &kind), layout);
    EXPECT_EQ(kind, LAYOUT_KIND_EXPLORER);
    EXPECT_EQ(FindLayoutWindow(top, &kind), top);
    EXPECT_EQ(kind, 0x1000u);
    // Kind 0 takes the property away.
    EXPECT_FALSE(SetLayoutWindowKind(layout, 0));
    EXPECT_EQ(GetLayoutWindowKind(layout), 0u);
    EXPECT_EQ(FindLayoutWindow(leaf, &kind), top);
    // Destroying the top window destroys its children with it, so leaf is now a handle to a window
    // that is gone.
    DestroyWindow(top);
    // Gone windows and null answer none.
    EXPECT_EQ(GetLayoutWindowKind(leaf), 0u);
    EXPECT_EQ(FindLayoutWindow(nullptr, &kind), nullptr);
    EXPECT_FALSE(SetLayoutWindowKind(nullptr, 4));
}

} // namespace
