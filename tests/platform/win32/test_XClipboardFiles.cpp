/*
 * Puts a file list on the Win32 clipboard and reads it back with xclip on a private Xvfb server,
 * then lets xclip own a list and reads that through the Win32 calls. The fixture points DISPLAY at
 * that server and removes MOVANTO_HEADLESS before the test body runs, and teardown undoes this.
 * Whether a list means cut or copy travels with it in both directions, on the Win32 side in the x
 * of the drop point.
 */
#include "TestSupport.h"

#include <windows.h>
#include <shellapi.h>
#include <win32/filedrop.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The X server's CLIPBOARD for file lists while the process shows windows, checked with xclip.
class XClipboardFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveTool("Xvfb") || !testsupport::HaveTool("xclip"))
            GTEST_SKIP() << "Xvfb or xclip is missing";
        xvfb = std::make_unique<testsupport::ScopedXvfb>(dir, "640x480x24");
        ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Log();
        const char* headless = std::getenv("MOVANTO_HEADLESS");
        // Copied to a string because the pointer from getenv need not survive the unsetenv below.
        // Unset and empty both become "", and teardown then leaves the variable unset.
        savedHeadless = headless ? headless : "";
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        unsetenv("MOVANTO_HEADLESS");
    }
    void TearDown() override {
        // Teardown also runs after a skip, when there is no server and the environment was not
        // touched.
        if (!xvfb)
            return;
        // Emptied while DISPLAY still names the running server; xvfb itself is destroyed only
        // after this method.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        if (!savedHeadless.empty())
            setenv("MOVANTO_HEADLESS", savedHeadless.c_str(), 1);
        unsetenv("DISPLAY");
    }
    std::string Xclip(const std::string& args) {
        std::string out;
        testsupport::RunCommand("DISPLAY=" + xvfb->Display() + " timeout 5 xclip " + args, &out);
        return out;
    }
    testsupport::ScopedTempDir dir;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb;
    std::string savedHeadless;
};

TEST_F(XClipboardFiles, OurFileListReachesOtherProgramsAndTheirsReachesUs) {
    const std::vector<std::string> paths = {dir.file("clip one.avi"), dir.file("b.wav")};
    HDROP block = win32::MakeDropBlock(paths, POINT{0x4071996, 0}, false);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // On success the clipboard owns the block, so the test does not free it.
    ASSERT_NE(SetClipboardData(CF_HDROP, reinterpret_cast<HANDLE>(block)), nullptr);
    CloseClipboard();
    EXPECT_EQ(Xclip("-o -selection clipboard -t text/uri-list"),
              "file://" + dir.str() + "/clip%20one.avi\r\nfile://" + dir.str() + "/b.wav\r\n");
    // Here the verb comes first, lines end in a bare LF and the last has none, while text/uri-list
    // ends each line with CRLF.
    EXPECT_EQ(Xclip("-o -selection clipboard -t x-special/gnome-copied-files"),
              "cut\nfile://" + dir.str() + "/clip%20one.avi\nfile://" + dir.str() + "/b.wav");
    EXPECT_NE(Xclip("-o -selection clipboard -t TARGETS").find("text/uri-list"), std::string::npos);

    // Another program's "copy" list, then its "cut" list.
    for (const char* kind : {"copy", "cut"}) {
        SCOPED_TRACE(kind);
        testsupport::WriteFileText(dir.path() / "list.txt", std::string(kind) + "\nfile://" + dir.str() + "/x%20y.avi");
        // xclip -i stays in the background to serve the selection, so the command returns at once.
        ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + xvfb->Display() +
                                          " xclip -i -selection clipboard -t x-special/gnome-copied-files '" +
                                          dir.file("list.txt") + "' >/dev/null 2>&1"),
                  0);
        Sleep(300);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
        HANDLE got = GetClipboardData(CF_HDROP);
        ASSERT_NE(got, nullptr);
        char name[512] = "";
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(got), 0xFFFFFFFFu, nullptr, 0), 1u);
        DragQueryFileA(reinterpret_cast<HDROP>(got), 0, name, sizeof name);
        EXPECT_EQ(std::string(name), dir.file("x y.avi"));
        const auto* header = static_cast<const DROPFILES*>(GlobalLock(got));
        EXPECT_EQ(header->pt.x, std::strcmp(kind, "cut") == 0 ? 0x4071996 : 0);
        // The handle belongs to the clipboard: it is unlocked before EmptyClipboard and not freed
        // here.
        GlobalUnlock(got);
        EmptyClipboard();
        CloseClipboard();
    }
}

} // namespace
