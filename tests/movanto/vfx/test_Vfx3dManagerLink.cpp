// The link to the 3D effect manager module: the initialisation check with and without the module,
// the manager's error reports from its own thread turned into one message on the GUI thread.
#include "TestSupport.h"
#include "vfx/Vfx3dManagerLink.h"
#include "vfx/VfxPluginInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// The next message of the link's error window, waiting up to two seconds; false when none came.
bool NextErrorMessage(HWND window, MSG* msg) {
    // 200 tries of 10 ms each make up the two seconds. PeekMessageA doesn't wait by itself, and
    // its range lets only the link's error messages through. Where a test expects no message, the
    // whole time is spent.
    for (int i = 0; i < 200; ++i) {
        if (PeekMessageA(msg, window, VFX3D_MSG_ERROR, VFX3D_MSG_ERROR_KEEP_MODE, PM_REMOVE))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// Calls DescribeError for codes that lead to different strings, to shown and hidden errors, and to
// both messages. Code 19 is the one here that selects the message keeping the mode.
TEST(Vfx3dManagerLink, ErrorCodesSelectTheirStringAndWhetherItShows) {
    struct Case {
        int32_t code, string;
        bool shown;
        UINT message;
    };
    for (const Case& c :
         {Case{6, 7588, true, VFX3D_MSG_ERROR}, Case{13, 7586, false, VFX3D_MSG_ERROR},
          Case{18, 7589, true, VFX3D_MSG_ERROR}, Case{19, 7394, false, VFX3D_MSG_ERROR_KEEP_MODE},
          Case{-4, 7587, false, VFX3D_MSG_ERROR}}) {
        int32_t id = 0;
        bool shown = true;
        UINT message = 0;
        WOX3dManagerCommunicator::DescribeError(c.code, &id, &shown, &message);
        EXPECT_EQ(id, c.string) << c.code;
        EXPECT_EQ(shown, c.shown) << c.code;
        EXPECT_EQ(message, c.message) << c.code;
    }
    char name[8] = {};
    WOX3dManagerCommunicator link;
    // The length includes the terminating zero: four letters and one more make 5, which fits the
    // buffer of 8.
    EXPECT_EQ(link.GetClientName(name), 5);
    EXPECT_STREQ(name, "ruvi");
}

TEST(Vfx3dManagerLink, CheckAnswersByTheModuleAndMinusEightWithoutIt) {
    testsupport::ScopedTempDir empty;
    // An empty component folder makes sure that no manager module is found, whatever the program's
    // own folder holds.
    setenv("MOVANTO_COMPONENT_DIR", empty.str().c_str(), 1);
    WOX3dManagerCommunicator missing;
    EXPECT_EQ(missing.CheckInitialisation(nullptr, 720, 576), VFX3D_E_NO_MANAGER);
    EXPECT_FALSE(missing.Loaded());
    unsetenv("MOVANTO_COMPONENT_DIR");
    WOX3dManagerCommunicator link;
    EXPECT_EQ(link.CheckInitialisation(nullptr, 1920, 1080), VFX3D_OK);
    // One column more than the size accepted just before, so the limit itself is tested and not
    // merely a large number.
    EXPECT_EQ(link.CheckInitialisation(nullptr, 1921, 1080), VFX3D_E_HARDWARE);
    // The same link answers differently from here on, so the limit is taken anew for each check.
    setenv("MOVANTO_3D_MAX_SIZE", "640x480", 1);
    EXPECT_EQ(link.CheckInitialisation(nullptr, 640, 480), VFX3D_OK);
    EXPECT_EQ(link.CheckInitialisation(nullptr, 720, 576), VFX3D_E_HARDWARE);
    unsetenv("MOVANTO_3D_MAX_SIZE");
    EXPECT_FALSE(link.Loaded()) << "loaded for the check only";
}

TEST(Vfx3dManagerLink, ErrorsFromTheManagersThreadPostOneMessage) {
    // Has to be set before Open, as the module takes from it the codes that it reports from its
    // own thread.
    setenv("MOVANTO_3D_ERRORS", "13,19", 1);
    WOX3dManagerCommunicator link;
    ASSERT_TRUE(link.Open());
    unsetenv("MOVANTO_3D_ERRORS");
    ASSERT_TRUE(link.Loaded());
    ASSERT_NE(link.RenderSection(), nullptr) << "the manager's render section";
    MSG msg{};
    ASSERT_TRUE(NextErrorMessage(link.ErrorWindow(), &msg));
    EXPECT_EQ(msg.message, UINT(VFX3D_MSG_ERROR));
    EXPECT_EQ(msg.wParam, WPARAM(7586));
    // The last parameter is the opposite of "shown": 1 for a hidden error, 0 for one the user gets
    // to see.
    EXPECT_EQ(msg.lParam, 1) << "code 13 is not shown";
    EXPECT_FALSE(NextErrorMessage(link.ErrorWindow(), &msg)) << "the second report is held back";
    // After the first report the link posts nothing more until this call. Without it the error 6
    // reported next would be held back as code 19 was.
    link.ResetErrorFlag();
    link.OnError(6);
    ASSERT_TRUE(NextErrorMessage(link.ErrorWindow(), &msg));
    EXPECT_EQ(msg.wParam, WPARAM(7588));
    EXPECT_EQ(msg.lParam, 0) << "shown";
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.Loaded());
    EXPECT_EQ(link.ErrorWindow(), nullptr);
}

TEST(Vfx3dManagerLink, PluginInstancesRegisterWhileTheyLive) {
    // Instances of other tests may still be registered, so only the change from this number is
    // checked.
    const int32_t before = Get3DManager()->CountInstances();
    {
        // The inner block ends the instance's life before the last count, because its destructor
        // is what takes it off the manager's list.
        VfxPluginInstance instance;
        instance.Construct(nullptr);
        EXPECT_EQ(Get3DManager()->CountInstances(), before + 1);
        Get3DManager()->OnDeviceLost(); // an instance without plug-in takes the state quietly
    }
    EXPECT_EQ(Get3DManager()->CountInstances(), before);
}
