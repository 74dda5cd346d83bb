// Escape cancels an operation that reports progress with pumping: nothing else can, since the
// progress lets only paints through.
#include "audio/OfflineProcessing.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <win32/userinject.h>

namespace {

TEST(StatusProgressEscape, HeldEscapeClearsTheContinueFlagOnlyWhenPumping) {
    ASSERT_EQ(InitSampleBase(), 1);
    SetContinueFlag(true);
    StartStatusProgressText(0, 100, "Texte", 0, 0, PROGRESS_MODE_PLAIN);
    UpdateStatusProgress(10, 1);
    EXPECT_TRUE(GetContinueFlag());
    win32::InjectKey(VK_ESCAPE, true);
    UpdateStatusProgress(20, 0); // not pumping: nothing is looked at
    EXPECT_TRUE(GetContinueFlag());
    UpdateStatusProgress(30, 1);
    EXPECT_FALSE(GetContinueFlag());
    win32::InjectKey(VK_ESCAPE, false);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EndStatusProgress();
    SetContinueFlag(true);
    FreeSampleBase();
}

} // namespace
