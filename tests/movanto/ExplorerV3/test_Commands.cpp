/*
 * Runs explorer menu commands by number through DispatchCommand, against a real list window and
 * real files. The fixture shows a temporary folder in the list and selects all of it, so each test
 * starts with two files and one folder selected. The tests judge a command by its return value and
 * by what is then on the disk.
 */
#include "TestSupport.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerClipboard.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ExplorerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(d.path() / "to");
        for (const char* name : {"a.avi", "b.wav"})
            testsupport::WriteFileText(d.path() / name, name);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        // The list is a child of the owner window, so the owner has to be created first.
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetViewMode(2);
        config.SetActiveFileList(&list);
        list.SetExplorerListFolder("fs::" + d.str() + "/");
        // Selecting comes last because it needs the rows that setting the folder brings in.
        list.SelectAll(TRUE);
    }
    void TearDown() override {
        list.DestroyWindow();
        owner.DestroyWindow();
        // The clipboard outlives the fixture. A file list left there would make the paste command
        // available at the start of the copy test, which expects it to be refused.
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
    }
    testsupport::ScopedTempDir d;
    CWnd owner;
    CExplorerConfigZeza config;
    // The list is given the address of config, so config is declared before it; members are
    // destroyed in reverse order and the list goes first.
    CWOXExplorerWoxtlcFileList list{&config};
};

TEST_F(ExplorerCommands, CopyAndPasteThroughTheMenuCommands) {
    std::vector<std::string> selected;
    ASSERT_TRUE(config.GetSelectedPaths(&selected));
    // Sorted so that the check does not depend on the order of the rows.
    std::sort(selected.begin(), selected.end());
    ASSERT_EQ(selected, (std::vector<std::string>{d.file("a.avi"), d.file("b.wav"), d.file("to")}));
    EXPECT_FALSE(config.DispatchCommand(33408)); // nothing to paste: greyed
    EXPECT_TRUE(config.DispatchCommand(33293));
    EXPECT_TRUE(config.MenuContext().clipboardHasFiles);
    // Pasted where they are, the copies take free names.
    EXPECT_TRUE(config.DispatchCommand(33408));
    EXPECT_TRUE(fs::exists(d.path() / "a - Copie.avi"));
    EXPECT_TRUE(fs::exists(d.path() / "b - Copie.wav"));
    EXPECT_TRUE(fs::is_directory(d.path() / "to - Copie"));
    // Fails if the paste leaves the folder watch suspended.
    EXPECT_FALSE(config.IsFolderWatchSuspended());
}

TEST_F(ExplorerCommands, DeleteGoesToTheTrashAndNewFoldersGetFreeNames) {
    EXPECT_TRUE(config.DispatchCommand(33621));
    EXPECT_FALSE(fs::exists(d.path() / "a.avi"));
    EXPECT_FALSE(fs::exists(d.path() / "b.wav"));
    // The trash is looked for below XDG_DATA_HOME, so that variable has to be set when this test
    // runs.
    EXPECT_TRUE(fs::exists(fs::path(getenv("XDG_DATA_HOME")) / "Trash/files/b.wav"));
    EXPECT_TRUE(config.DispatchCommand(33421));
    EXPECT_TRUE(fs::is_directory(d.path() / "Nouveau dossier"));
    // A number that belongs to no command is reported as not handled.
    EXPECT_FALSE(config.DispatchCommand(12345));
}

} // namespace
