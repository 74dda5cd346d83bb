/*
 * Checks that binding makes the calling thread the GUI thread, and that debug builds die when
 * another thread touches GUI state.
 */
#include "WOXGuiThread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(GuiThread, OnlyTheBoundThreadIsTheGuiThread) {
    WOXBindGuiThread();
    EXPECT_TRUE(WOXIsGuiThread());
    // Starts true, so the false must come from the thread.
    bool other = true;
    std::thread([&] { other = WOXIsGuiThread(); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(WOXIsGuiThread());
}

#ifndef NDEBUG
TEST(GuiThreadDeathTest, TouchingGuiStateFromAnotherThreadStopsADebugBuild) {
    WOXBindGuiThread();
    EXPECT_DEATH(std::thread([] { WOX_ASSERT_GUI_THREAD(); }).join(), "off the GUI thread");
    WOX_ASSERT_GUI_THREAD(); // the GUI thread itself passes
}
#endif
