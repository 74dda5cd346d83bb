/*
 * Exercises folder watches through real file system changes in temporary folders: a watch is
 * opened, names are changed, and the handle is polled to see whether it became signalled. A signal
 * stays until the watch is re-armed, either by FindNextChangeNotification or by
 * win32::TakeFolderChanges, which also hands over the list of changes. The tests cover the signal
 * and re-arm cycle, independence of successive watches, the content and order of the list, the
 * subtree and kind filters, and folders or handles that cannot be watched.
 */
#include "TestSupport.h"

#include <windows.h>
#include <win32/changenotify.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creating, renaming and deleting files or folders counts; size, attribute and write time changes
// are not asked for.
constexpr DWORD kNames = FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME;

// The zero timeout makes this a look at the present state, so a check straight after a change
// expects the signal to be there already.
bool Signalled(HANDLE h) {
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

// Runs each kind of name change through a full cycle: quiet, signalled, still signalled, re-armed,
// quiet.
TEST(ChangeNotifications, NamesBelowTheFolderSignalUntilRearmed) {
    testsupport::ScopedTempDir dir;
    fs::create_directories(dir.path() / "a" / "b");
    HANDLE h = FindFirstChangeNotificationA(dir.str().c_str(), TRUE, kNames);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Signalled(h));

    struct Step {
        const char* what;
        void (*change)(const fs::path& root);
    };
    // The order matters, as each step works on what earlier ones left: x.avi is created, renamed
    // to y.avi and then deleted, and folder c is made, filled and removed. The file in c also
    // checks that a folder made after the watch began is covered.
    const Step steps[] = {
        {"file created two levels down", [](const fs::path& r) { testsupport::WriteFileText(r / "a/b/x.avi", "x"); }},
        {"file renamed", [](const fs::path& r) { fs::rename(r / "a/b/x.avi", r / "a/b/y.avi"); }},
        {"file deleted", [](const fs::path& r) { fs::remove(r / "a/b/y.avi"); }},
        {"folder made", [](const fs::path& r) { fs::create_directory(r / "a/b/c"); }},
        {"file in the new folder", [](const fs::path& r) { testsupport::WriteFileText(r / "a/b/c/z.wav", "z"); }},
        {"folder removed", [](const fs::path& r) { fs::remove_all(r / "a/b/c"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(dir.path());
        EXPECT_TRUE(Signalled(h));
        EXPECT_TRUE(Signalled(h)); // stays signalled until re-armed
        // Re-arming has to clear the signal, or the next step would pass on the old one.
        ASSERT_TRUE(FindNextChangeNotification(h));
        EXPECT_FALSE(Signalled(h));
    }
    // Several changes between two looks fold into one signal.
    for (int i = 0; i < 20; ++i)
        testsupport::WriteFileText(dir.path() / ("f" + std::to_string(i)), "f");
    // The loop made twenty new names, f0 to f19. A single re-arm has to absorb them all, so the
    // check after it fails if any is left queued.
    EXPECT_TRUE(Signalled(h));
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_FALSE(Signalled(h));
    // Writing into an existing file is no change of names.
    testsupport::WriteFileText(dir.path() / "f1", "longer");
    // f1 exists since the loop, so that write changed only its content, which kNames leaves out.
    EXPECT_FALSE(Signalled(h));
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

// A watch given up leaves nothing behind for the next ones: not its unread changes, not the
// changes of its folders made after it was closed.
TEST(ChangeNotifications, AClosedWatchLeavesNoSignalToTheNext) {
    testsupport::ScopedTempDir before, after;
    fs::create_directories(before.path() / "sub");
    // Names carry the round number, so every write makes a new name and counts as a change in each
    // round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HANDLE old = FindFirstChangeNotificationA(before.str().c_str(), TRUE, kNames);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        testsupport::WriteFileText(before.path() / "sub" / ("unread" + std::to_string(round)), "x");
        // Closed on purpose with its signal pending and never re-armed.
        EXPECT_TRUE(FindCloseChangeNotification(old));

        HANDLE h = FindFirstChangeNotificationA(after.str().c_str(), TRUE, kNames);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(Signalled(h));
        // Made in the folder of the closed watch while the new one is open, both below and
        // directly in it; neither may reach the new handle.
        testsupport::WriteFileText(before.path() / "sub" / ("late" + std::to_string(round)), "x");
        fs::create_directory(before.path() / ("folder" + std::to_string(round)));
        EXPECT_FALSE(Signalled(h));
        // Shows that the new watch does work, so the quiet checks above mean something.
        testsupport::WriteFileText(after.path() / ("seen" + std::to_string(round)), "x");
        EXPECT_TRUE(Signalled(h));
        EXPECT_TRUE(FindCloseChangeNotification(h));
    }
}

// The changes taken tell each name with its folder and kind, in order, and re-arm the handle;
// a watched folder itself going makes the list incomplete.
TEST(ChangeNotifications, TakenChangesNameEachEntryAndItsFolder) {
    testsupport::ScopedTempDir dir;
    fs::create_directories(dir.path() / "a");
    HANDLE h = FindFirstChangeNotificationA(dir.str().c_str(), TRUE, kNames);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    testsupport::WriteFileText(dir.path() / "a" / "x.tmp", "x");
    fs::rename(dir.path() / "a" / "x.tmp", dir.path() / "a" / "x.avi");
    fs::create_directory(dir.path() / "b");
    std::vector<win32::FolderChange> changes;
    bool complete = false;
    // One call fills the list, reports whether it is whole and re-arms the handle, so no
    // FindNextChangeNotification follows.
    ASSERT_TRUE(win32::TakeFolderChanges(h, &changes, &complete));
    EXPECT_TRUE(complete);
    const std::string a = (dir.path() / "a").string();
    struct Seen {
        std::string folder, name;
        bool isFolder;
    };
    // Three actions give four entries, because the rename counts twice: x.tmp created, x.tmp as
    // the old name, x.avi as the new name, then folder b. The folder is a full path, the name just
    // the last part.
    const Seen expected[] = {
        {a, "x.tmp", false}, {a, "x.tmp", false}, {a, "x.avi", false}, {dir.str(), "b", true}};
    ASSERT_EQ(changes.size(), std::size(expected));
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].folder, expected[i].folder);
        EXPECT_EQ(changes[i].name, expected[i].name);
        EXPECT_EQ(changes[i].isFolder, expected[i].isFolder);
    }
    EXPECT_FALSE(Signalled(h)) << "taking the changes re-arms";
    // The vector still holds four entries here, so finding it empty afterwards shows that the call
    // replaces the content and does not append.
    ASSERT_TRUE(win32::TakeFolderChanges(h, &changes, &complete));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(FindCloseChangeNotification(h));

    fs::create_directory(dir.path() / "gone");
    h = FindFirstChangeNotificationA(dir.file("gone").c_str(), TRUE, kNames);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    fs::remove(dir.path() / "gone");
    EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_OBJECT_0);
    ASSERT_TRUE(win32::TakeFolderChanges(h, &changes, &complete));
    // The call itself succeeds when the watched folder is gone; only this flag tells the caller
    // that the list cannot be relied on as whole.
    EXPECT_FALSE(complete);
    EXPECT_TRUE(FindCloseChangeNotification(h));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A valid handle of another kind is refused.
    EXPECT_FALSE(win32::TakeFolderChanges(event, &changes, &complete));
    CloseHandle(event);
}

TEST(ChangeNotifications, WithoutSubtreeOnlyTheFolderItselfCounts) {
    testsupport::ScopedTempDir dir;
    fs::create_directories(dir.path() / "a");
    // No subtree and file names only, so each quiet change below is held back by a different
    // filter: deep.txt by its depth, folder b by its kind.
    HANDLE h = FindFirstChangeNotificationA(dir.str().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    testsupport::WriteFileText(dir.path() / "a" / "deep.txt", "x");
    fs::create_directory(dir.path() / "b"); // a folder name: not asked for
    EXPECT_FALSE(Signalled(h));
    // A file directly in the folder passes both filters.
    testsupport::WriteFileText(dir.path() / "top.txt", "x");
    EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST(ChangeNotifications, BadFoldersAndHandles) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "file", "x");
    // A missing folder, a plain file and a null path all fail with INVALID_HANDLE_VALUE, not null,
    // so callers must compare with that value.
    EXPECT_EQ(FindFirstChangeNotificationA(dir.file("missing").c_str(), TRUE, kNames), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstChangeNotificationA(dir.file("file").c_str(), TRUE, kNames), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstChangeNotificationA(nullptr, TRUE, kNames), INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The event is a live handle but no watch; both calls refuse it and it is still closed as an
    // event afterwards.
    EXPECT_FALSE(FindNextChangeNotification(event));
    EXPECT_FALSE(FindCloseChangeNotification(event));
    CloseHandle(event);

    // A watched folder that goes signals once and leaves a handle that still closes.
    fs::create_directory(dir.path() / "gone");
    HANDLE h = FindFirstChangeNotificationA(dir.file("gone").c_str(), TRUE, kNames);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    fs::remove(dir.path() / "gone");
    EXPECT_TRUE(Signalled(h));
    // Re-arming still succeeds with the folder gone, and the signal does not come back by itself.
    EXPECT_TRUE(FindNextChangeNotification(h));
    EXPECT_FALSE(Signalled(h));
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

} // namespace
