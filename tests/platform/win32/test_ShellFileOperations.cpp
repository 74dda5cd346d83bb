/*
 * Runs SHFileOperationA on real files in a temporary folder and checks what is left on disk
 * together with the return code, the abort flag and the name mappings. FileOp packs the paths with
 * List, runs the operation and copies the outcome into a Result before freeing the mappings.
 * Questions about taken names are answered by a hook instead of a person, and the expected copy
 * names are French. The trash test reads the trash under XDG_DATA_HOME.
 */
#include "TestSupport.h"

#include <windows.h>
#include <shellapi.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Packs names the way the call reads them: a null after each and one more to end the list, so a
// and b become a, null, b, null, null. The nulls are added as char values, because a string
// literal holding only a null would append nothing.
std::string List(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += n + '\0';
    return out + '\0';
}

// code is the call's return value, 0 on success; made pairs each old path with the path it got.
struct Result {
    int code;
    BOOL aborted;
    std::vector<std::pair<std::string, std::string>> made;
};

Result FileOp(UINT func, const std::vector<std::string>& from, const std::vector<std::string>& to, FILEOP_FLAGS flags) {
    // op keeps bare pointers into these strings, so they must live until the call returns.
    const std::string f = List(from), t = List(to);
    SHFILEOPSTRUCTA op{};
    op.wFunc = func;
    op.pFrom = f.c_str();
    op.pTo = to.empty() ? nullptr : t.c_str();
    op.fFlags = flags | FOF_WANTMAPPINGHANDLE;
    // Braced initializers are evaluated left to right, so the call has run before its abort flag
    // is read. A plain function call would not fix that order.
    Result r{SHFileOperationA(&op), op.fAnyOperationsAborted, {}};
    if (auto* list = static_cast<LPSHNAMEMAPPINGLISTA>(op.hNameMappings)) {
        for (UINT i = 0; i < list->uNumberOfMappings; ++i)
            r.made.emplace_back(list->lpSHNameMapping[i].pszOldPath, list->lpSHNameMapping[i].pszNewPath);
        SHFreeNameMappings(op.hNameMappings);
    }
    return r;
}

std::string Shell(const std::string& command) {
    std::string out;
    testsupport::RunCommand(command, &out);
    return out;
}

TEST(ShellFileOperations, CopiesKeepContentsTimesAndModes) {
    testsupport::ScopedTempDir d;
    fs::create_directories(d.path() / "src/clips/deep");
    testsupport::WriteFileText(d.path() / "src/clips/a.avi", std::string(200000, 'a'));
    testsupport::WriteFileText(d.path() / "src/clips/deep/b.wav", "bbb");
    fs::create_symlink("a.avi", d.path() / "src/clips/link");
    chmod(d.file("src/clips/deep/b.wav").c_str(), 0640);
    // The times are set last, because creating b.wav also changes the time of deep. A copy that
    // keeps them has to set a folder's time after filling it.
    testsupport::RunCommand("touch -d '2020-05-06 07:08:09' '" + d.file("src/clips/deep/b.wav") + "' '" +
                            d.file("src/clips/deep") + "'");
    fs::create_directory(d.path() / "dst");
    const Result r = FileOp(FO_COPY, {d.file("src/clips")}, {d.file("dst")}, FOF_NOCONFIRMATION);
    EXPECT_EQ(r.code, 0);
    // dst exists, so clips is placed inside it; the mapping names just that top item, not the
    // files below.
    EXPECT_EQ(r.made, (std::vector<std::pair<std::string, std::string>>{{d.file("src/clips"), d.file("dst/clips")}}));
    // With --no-dereference the link is compared as a link instead of being followed.
    EXPECT_EQ(testsupport::RunCommand("diff -r --no-dereference '" + d.file("src/clips") + "' '" + d.file("dst/clips") + "'"), 0);
    const std::string stat = "stat -c '%a %s %Y' ";
    for (const char* name : {"deep/b.wav", "deep", "a.avi"})
        EXPECT_EQ(Shell(stat + "'" + d.file(std::string("src/clips/") + name) + "'"),
                  Shell(stat + "'" + d.file(std::string("dst/clips/") + name) + "'"))
            << name;
    EXPECT_EQ(Shell("sha256sum < '" + d.file("src/clips/a.avi") + "'"),
              Shell("sha256sum < '" + d.file("dst/clips/a.avi") + "'"));
    EXPECT_TRUE(fs::is_symlink(d.path() / "dst/clips/link"));
    // A folder into itself is refused and copies nothing.
    EXPECT_NE(FileOp(FO_COPY, {d.file("src/clips")}, {d.file("src/clips/deep")}, FOF_NOCONFIRMATION).code, 0);
    EXPECT_FALSE(fs::exists(d.path() / "src/clips/deep/clips"));
}

TEST(ShellFileOperations, ACopyOntoItselfAndRenameOnCollisionTakeFreeNames) {
    testsupport::ScopedTempDir d;
    testsupport::WriteFileText(d.path() / "clip.avi", "c");
    fs::create_directory(d.path() / "Album");
    Result r = FileOp(FO_COPY, {d.file("clip.avi")}, {d.str()}, 0);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.made.size(), 1u);
    EXPECT_EQ(r.made[0].second, d.file("clip - Copie.avi"));
    // clip - Copie.avi is now taken, so the next copy gets (2); Album is copied for the first time
    // and gets the plain suffix.
    r = FileOp(FO_COPY, {d.file("clip.avi"), d.file("Album")}, {d.str()}, 0);
    ASSERT_EQ(r.made.size(), 2u);
    EXPECT_EQ(r.made[0].second, d.file("clip - Copie (2).avi"));
    EXPECT_EQ(r.made[1].second, d.file("Album - Copie"));
    fs::create_directory(d.path() / "other");
    testsupport::WriteFileText(d.path() / "other/clip.avi", "old");
    r = FileOp(FO_COPY, {d.file("clip.avi")}, {d.file("other")}, FOF_RENAMEONCOLLISION);
    EXPECT_EQ(r.made.at(0).second, d.file("other/clip - Copie.avi"));
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "other/clip.avi"), "old");
}

TEST(ShellFileOperations, TakenNamesAskBeforeTheyAreReplaced) {
    testsupport::ScopedTempDir d;
    fs::create_directories(d.path() / "to");
    testsupport::WriteFileText(d.path() / "a.wav", "new");
    testsupport::WriteFileText(d.path() / "b.wav", "newb");
    testsupport::WriteFileText(d.path() / "to/a.wav", "old");
    testsupport::WriteFileText(d.path() / "to/b.wav", "oldb");
    std::vector<std::string> asked;
    // Refuses a.wav and accepts b.wav, which shows that a No skips one file and the move goes on
    // to the next.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return q.text.find("a.wav") != std::string::npos ? IDNO : IDYES;
    });
    const Result r = FileOp(FO_MOVE, {d.file("a.wav"), d.file("b.wav")}, {d.file("to")}, 0);
    win32::SetAnswerHook(previous);
    EXPECT_EQ(asked.size(), 2u);
    // One refusal is enough for a nonzero code and the abort flag, even though b.wav was moved.
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "to/a.wav"), "old");
    EXPECT_TRUE(fs::exists(d.path() / "a.wav")); // not moved: nothing lost
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "to/b.wav"), "newb");
    EXPECT_FALSE(fs::exists(d.path() / "b.wav"));
    EXPECT_EQ(r.made.size(), 1u);
    // With FOF_NOCONFIRMATION nobody is asked.
    asked.clear();
    EXPECT_EQ(FileOp(FO_MOVE, {d.file("a.wav")}, {d.file("to")}, FOF_NOCONFIRMATION).code, 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "to/a.wav"), "new");
}

TEST(ShellFileOperations, RenamesWantAFreeName) {
    testsupport::ScopedTempDir d;
    testsupport::WriteFileText(d.path() / "a.avi", "a");
    testsupport::WriteFileText(d.path() / "b.avi", "b");
    Result r = FileOp(FO_RENAME, {d.file("a.avi")}, {d.file("b.avi")}, 0);
    EXPECT_EQ(r.code, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "a.avi"), "a");
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "b.avi"), "b");
    r = FileOp(FO_RENAME, {d.file("a.avi")}, {d.file("c.avi")}, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "c.avi"), "a");
    EXPECT_EQ(FileOp(FO_RENAME, {d.file("gone.avi")}, {d.file("x.avi")}, 0).code, ERROR_FILE_NOT_FOUND);
    // Both sources exist here, so the error comes from giving two names to one rename.
    EXPECT_EQ(FileOp(FO_RENAME, {d.file("c.avi"), d.file("b.avi")}, {d.file("x.avi")}, 0).code, ERROR_INVALID_PARAMETER);
}

TEST(ShellFileOperations, UndoableDeletesGoToTheTrash) {
    testsupport::ScopedTempDir d;
    testsupport::WriteFileText(d.path() / "clip one.avi", "1");
    fs::create_directories(d.path() / "folder/in");
    testsupport::WriteFileText(d.path() / "folder/in/x.wav", "x");
    testsupport::WriteFileText(d.path() / "again.avi", "first");
    EXPECT_EQ(FileOp(FO_DELETE, {d.file("clip one.avi"), d.file("folder"), d.file("again.avi")}, {}, FOF_ALLOWUNDO).code, 0);
    // The same path is deleted a second time, so the trash has to store two items under different
    // names.
    testsupport::WriteFileText(d.path() / "again.avi", "second");
    EXPECT_EQ(FileOp(FO_DELETE, {d.file("again.avi")}, {}, FOF_ALLOWUNDO).code, 0);
    for (const char* name : {"clip one.avi", "folder", "again.avi"})
        EXPECT_FALSE(fs::exists(d.path() / name)) << name;
    // XDG_DATA_HOME must be set, since a path cannot be built from the null that getenv would
    // return.
    const fs::path trash = fs::path(getenv("XDG_DATA_HOME")) / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files/folder/in/x.wav"));
    const std::string info = testsupport::ReadFileText(trash / "info/clip one.avi.trashinfo");
    // The path is percent-encoded, so its space becomes %20, while the info file's own name keeps
    // the space.
    EXPECT_NE(info.find("Path=" + d.str() + "/clip%20one.avi\n"), std::string::npos) << info;
    if (!testsupport::HaveTool("trash-list"))
        GTEST_SKIP() << "trash-cli is not installed";
    const std::string listed = Shell("trash-list");
    for (const char* name : {"clip one.avi", "folder", "again.avi"})
        EXPECT_NE(listed.find(d.file(name)), std::string::npos) << name << "\n" << listed;
    // Both deleted files of one name are kept.
    EXPECT_EQ(Shell("trash-list | grep -c '" + d.file("again.avi") + "'"), "2\n");
}

} // namespace
