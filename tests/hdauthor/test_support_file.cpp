// Files and folders of the support layer, on real files in a scratch folder.
#include "support/HdFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Takes UTF-8, so a scratch path with an accented letter reaches the wide functions intact.
std::wstring W(const std::string& s) {
    return hdauthor::Utf8ToWide(s.c_str());
}

} // namespace

TEST(SupportFile, OpenModes) {
    testsupport::ScopedTempDir dir;
    std::wstring name = W(dir.file("clip é.bin"));
    // Starts as a non-null value so the check below proves that a failed open resets the handle.
    HANDLE f = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(FileOpenW(name.c_str(), HD_OPEN_READ, &f), static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(FileOpenW(name.c_str(), HD_OPEN_EXISTING_RW, &f), static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    // The file still does not exist here, so getting HD_E_INVALIDARG shows that a bad mode is
    // reported ahead of a missing file.
    for (uint32_t bad : {0u, 7u, 100u})
        EXPECT_EQ(FileOpenW(name.c_str(), bad, &f), HD_E_INVALIDARG) << bad;
    EXPECT_EQ(FileOpenW(name.c_str(), HD_OPEN_WRITE, nullptr), HD_E_INVALIDARG);

    ASSERT_EQ(FileOpenW(name.c_str(), HD_OPEN_WRITE, &f), 0u);
    ASSERT_EQ(FileWriteExact(f, "abc", 3), 0u);
    ASSERT_EQ(FileClose(&f), 0u);
    EXPECT_EQ(f, nullptr);
    // FileClose nulls the handle, and closing a null one succeeds, so cleanup code may call it
    // twice.
    EXPECT_EQ(FileClose(&f), 0u);

    ASSERT_EQ(FileOpenW(name.c_str(), HD_OPEN_APPEND, &f), 0u);
    ASSERT_EQ(FileWriteLocked(f, "de", 2), 0u);
    uint64_t pos = 0;
    ASSERT_EQ(FileTell(f, &pos), 0u);
    // Appending starts behind the 3 bytes already there, so the position is 3 + 2 = 5.
    EXPECT_EQ(pos, 5u);
    FileClose(&f);
    EXPECT_EQ(testsupport::ReadFileText(dir.file("clip é.bin")), "abcde");

    ASSERT_EQ(FileOpenA(dir.file("clip é.bin").c_str(), HD_OPEN_TRUNCATE_RW, &f), 0u);
    // A start value of 1 makes the 0 below a value that FileGetSize really wrote.
    uint64_t size = 1;
    ASSERT_EQ(FileGetSize(f, &size), 0u);
    EXPECT_EQ(size, 0u);
    FileClose(&f);
}

TEST(SupportFile, ReadsSeeksAndShortReads) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("data"), "0123456789");
    HANDLE f = nullptr;
    ASSERT_EQ(FileOpenA(dir.file("data").c_str(), HD_OPEN_READ, &f), 0u);
    char buffer[16] = {};
    ASSERT_EQ(FileSeek(f, 4, 0, FILE_BEGIN), 0u);
    ASSERT_EQ(FileReadExact(f, buffer, 3), 0u);
    EXPECT_EQ(std::string(buffer, 3), "456");
    // The distance is one signed 64-bit number in two halves, so -2 needs -1 in the high half. The
    // read ended at 7, and 7 - 2 = 5.
    ASSERT_EQ(FileSeek(f, static_cast<uint32_t>(-2), -1, FILE_CURRENT), 0u);
    uint64_t pos = 0;
    FileTell(f, &pos);
    EXPECT_EQ(pos, 5u);
    // Only 5 bytes are left for a request of 10, and an exact read treats that as failure.
    EXPECT_EQ(FileReadExact(f, buffer, 10), HD_E_FAIL);
    uint32_t got = 99;
    // The failed exact read used up the remaining bytes. At the end of the file FileReadSome
    // succeeds with a count of 0, so callers must look at the count.
    EXPECT_EQ(FileReadSome(f, buffer, 10, &got), 0u);
    EXPECT_EQ(got, 0u);
    FileClose(&f);
}

TEST(SupportFile, NamedBlockCopyInfoAndDelete) {
    testsupport::ScopedTempDir dir;
    HdMemBlock block = nullptr;
    ASSERT_EQ(HdMemAlloc(4, &block), 0u);
    // Copies four characters without the terminator, because the whole block becomes the file's
    // content.
    std::copy_n("IFO!", 4, block);
    std::wstring folder = W(dir.str() + "/");
    // The path is formatted from wide arguments: %s takes the folder, which must bring its own
    // trailing slash, and %.3d turns 1 into 001.
    ASSERT_EQ(FileWriteBlockNamed(block, L"%sHV%.3dI01.IFO", folder.c_str(), 1), 0u);
    HdMemFree(&block);
    std::string written = dir.file("HV001I01.IFO");
    EXPECT_EQ(testsupport::ReadFileText(written), "IFO!");

    std::wstring copy = W(dir.file("HV001I01.BUP"));
    ASSERT_EQ(FileCopyW(W(written).c_str(), copy.c_str(), TRUE), 0u);
    // TRUE asks the copy to fail when the target exists, so the same call succeeds once and then
    // fails.
    EXPECT_NE(FileCopyW(W(written).c_str(), copy.c_str(), TRUE), 0u);
    uint64_t size = 0;
    FILETIME modified{};
    ASSERT_EQ(FileGetInfoW(copy.c_str(), &size, nullptr, nullptr, &modified), 0u);
    EXPECT_EQ(size, 4u);
    EXPECT_NE(modified.dwHighDateTime, 0u);
    // Success is non-zero here, the reverse of the HdResult functions around it, where 0 means
    // success.
    EXPECT_NE(FileDeleteW(copy.c_str()), 0);
    EXPECT_EQ(FileGetInfoW(copy.c_str(), &size, nullptr, nullptr, nullptr),
              static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    // A failed query clears size, so the earlier 4 does not survive.
    EXPECT_EQ(size, 0u);
}

TEST(SupportFile, FoldersTempFilesAndListing) {
    testsupport::ScopedTempDir dir;
    std::wstring sub = W(dir.file("BDMV"));
    EXPECT_EQ(DirCreateW(sub.c_str()), 0u);
    // A folder that already exists counts as success, while a plain file of that name, tried
    // below, is an error.
    EXPECT_EQ(DirCreateW(sub.c_str()), 0u);
    testsupport::WriteFileText(dir.file("plain"), "x");
    EXPECT_NE(DirCreateW(W(dir.file("plain")).c_str()), 0u);
    // Missing parents are not created; the caller has to make the folders from the top down.
    EXPECT_EQ(DirCreateW(W(dir.file("no/such")).c_str()), static_cast<HdResult>(ERROR_PATH_NOT_FOUND));

    for (const char* n : {"a.m2ts", "b.m2ts", "c.txt"})
        testsupport::WriteFileText(dir.path() / "BDMV" / n, "x");
    // A folder whose name fits the pattern, which the listing must leave out.
    std::filesystem::create_directory(dir.path() / "BDMV" / "d.m2ts");
    std::vector<std::wstring> seen;
    // A lambda without captures converts to the plain callback pointer, so its state comes through
    // user. Returning 0 continues the walk.
    auto collect = [](const wchar_t* path, void* user) -> uint32_t {
        static_cast<std::vector<std::wstring>*>(user)->push_back(path);
        return 0;
    };
    EXPECT_EQ(DirForEachFile(sub.c_str(), L"*.m2ts", collect, &seen), 0u);
    // Sorted so the test does not depend on the order in which the file system lists entries.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::wstring>{sub + L"/a.m2ts", sub + L"/b.m2ts"}));
    auto stop = [](const wchar_t*, void*) -> uint32_t { return 42; };
    // A non-zero callback result ends the walk and becomes the result of DirForEachFile.
    EXPECT_EQ(DirForEachFile(sub.c_str(), L"*", stop, nullptr), 42u);

    HdBstr temp = nullptr;
    EXPECT_EQ(TempFileName(nullptr, &temp), HD_E_INVALIDARG);
    ASSERT_EQ(TempFileName(L"hdauthor", &temp), 0u);
    std::string tempName = hdauthor::WideToUtf8(temp);
    // The call creates the file as well as naming it, so the caller has to remove the file and
    // free the string.
    EXPECT_TRUE(std::filesystem::exists(tempName));
    // As with the Windows call, only the first three characters of the prefix need to show up in
    // the name.
    EXPECT_NE(std::filesystem::path(tempName).filename().string().find("hda"), std::string::npos);
    std::filesystem::remove(tempName);
    BstrFree(&temp);

    EXPECT_EQ(DriveIsCdromW(W(dir.str()).c_str()), 0);
    wchar_t current[4096];
    EXPECT_GT(DirGetCurrentW(current, 4096), 0u);
}
