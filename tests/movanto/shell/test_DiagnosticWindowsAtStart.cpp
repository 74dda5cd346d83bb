// Start-up registers the measuring points and opens the monitor again when it was open at the
// last program end; the end of the program takes the monitor as the main window would and frees
// the tree.
#include "shell/ApplicationLifeCycle.h"

#include "frames/WOXDebugDialog.h"
#include "video/PerformanceDialog.h"
#include "video/PerformanceTree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

size_t TreeSize() {
    size_t n = 0;
    WalkPerformanceTree([&](const PerfNodeInfo&) {
        ++n;
        return true;
    });
    return n;
}

BOOL StartApp(CApplicationLifeCycle& app) {
    std::vector<const char*> args{"movanto", "-nocheck"};
    return app.InitInstance(static_cast<int>(args.size()), args.data());
}

TEST(DiagnosticWindowsAtStart, TheMonitorComesBackWhenItWasOpenAtTheLastEnd) {
    const std::string ini = CWOX_DebugDialog::GetDebugIniPath();
    const struct {
        const char* stored; // "status" before the start, null: no entry
        bool opened;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        if (c.stored)
            WritePrivateProfileStringA("dbgdlg_1654", "status", c.stored, ini.c_str());
        CApplicationLifeCycle app;
        ASSERT_TRUE(StartApp(app));
        EXPECT_EQ(TreeSize(), 14u) << "the points that are not optional";
        EXPECT_EQ(IsPerformanceMonitorOpen(), c.opened) << (c.stored ? c.stored : "none");
        app.ExitInstance();
        EXPECT_FALSE(IsPerformanceMonitorOpen());
        EXPECT_EQ(TreeSize(), 0u);
        if (c.opened)
            EXPECT_EQ(GetPrivateProfileIntA("dbgdlg_1654", "status", -1, ini.c_str()), 1u)
                << "open at the end: open again next time";
    }
}

} // namespace
