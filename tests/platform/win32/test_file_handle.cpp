// CreateFileA dispositions and share modes, transfers, the file pointer, sizes and times.
#include <windows.h>
#include <win32/file_probe.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// Opens files through CreateFileA and checks which opens succeed, the last error each leaves, and
// how reads, writes, positions, sizes and times behave on the handle. Open shortens the call and
// returns a bare handle; Handle closes it at the end of its scope. That scope matters, because an
// open handle can make a later open of the same file fail with a sharing violation. Tests
// therefore close handles early, in an inner block or by hand, where the next step needs the file
// free.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE v) : h(v) {}
    ~Handle() {
        // INVALID_HANDLE_VALUE stands for owning nothing. A failed open can thus be wrapped as it
        // is, and a test that closes h itself stores this value afterwards.
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // A copy would close the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// The caller owns the returned handle. Opens that are expected to fail are compared with
// INVALID_HANDLE_VALUE directly, without a Handle around them.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

} // namespace

TEST(FileHandle, DispositionsGiveTheDocumentedResultsAndLastErrors) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD lastError;
        const char* contentAfter; // null: no file afterwards
    };
    // Success does not always mean ERROR_SUCCESS: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS when they open a file that was there. Of these two only CREATE_ALWAYS
    // empties it, so "old" becomes "" in one case and stays in the other.
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        std::string path = dir.file("f.bin");
        if (c.exists)
            WriteFileText(path, "old");
        // A value no case expects, so an open that leaves the last error alone is noticed, even
        // where ERROR_SUCCESS is due.
        SetLastError(12345);
        {
            // Opened with share mode 0 in a block of its own, so the file is closed again before
            // its content is read below. The last error is taken inside the block, before closing
            // could change it.
            Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
            EXPECT_EQ(h.ok(), c.opens) << "disposition " << c.disposition << " exists " << c.exists;
            EXPECT_EQ(GetLastError(), c.lastError)
                << "disposition " << c.disposition << " exists " << c.exists;
        }
        if (c.contentAfter)
            EXPECT_EQ(ReadFileText(path), c.contentAfter) << "disposition " << c.disposition;
        else
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(FileHandle, BadArgumentsAndMissingFolders) {
    ScopedTempDir dir;
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // 0 is none of the five dispositions, which run from 1 to 5.
    EXPECT_EQ(Open(dir.file("x"), GENERIC_READ, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Truncating needs write access.
    WriteFileText(dir.file("x"), "abc");
    EXPECT_EQ(Open(dir.file("x"), GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ReadFileText(dir.file("x")), "abc");
    // CREATE_ALWAYS creates the file but not the folders above it. A missing folder is reported as
    // a missing path, not as a missing file.
    EXPECT_EQ(Open(dir.file("no/such/file"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder opens only with backup semantics, and never for writing.
    EXPECT_EQ(Open(dir.str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Handle folder(Open(dir.str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    EXPECT_TRUE(folder.ok());
    EXPECT_EQ(Open(dir.str(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS),
              INVALID_HANDLE_VALUE);
}

TEST(FileHandle, ShareModesConflictBetweenOpenHandles) {
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    // Two opens get along only if each one's access is allowed by the other's share mode, so the
    // check runs both ways. In {W, SRW, R, SR} the first handle allows the reader, but the second
    // shares only reading while the first writes, so the second open fails.
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const Case cases[] = {
        {R, SR, R, SR, true},     // readers sharing reading
        {R, SR, W, SRW, false},   // the first denies writing
        {R, SRW, W, SRW, true},   // everything shared
        {RW, 0, R, SRW, false},   // exclusive
        {W, SRW, R, SR, false},   // the second denies the first's writing
        {R, SW, R, SRW, false},   // the first denies reading
        {R, SR, 0, 0, true},      // an open without data access never conflicts
        {RW, SRW, RW, SRW, true}, // share-deny-none on both sides
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        std::string path = dir.file("s.bin");
        WriteFileText(path, "data");
        // Declared after dir and before second, so on leaving the loop body both handles are
        // closed before the folder object is destroyed.
        Handle first(Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING));
        ASSERT_TRUE(first.ok());
        Handle second(Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING));
        EXPECT_EQ(second.ok(), c.secondOpens)
            << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        if (!c.secondOpens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
    }
}

// The probe answers as CreateFileA for reading with the same share mode would (its result, last
// error and the file's size), and keeps nothing open: an exclusive open succeeds after it.
TEST(FileHandle, ReadProbeAnswersAsTheOpenForReading) {
    struct Case {
        const char* what;
        DWORD heldAccess, heldShare; // a handle of ours on the file first; 0/0: none
        DWORD share;                 // the probe's and the open's share mode
        const char* name;            // the path probed, below the folder
    };
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The probe's share mode has to allow what the held handle does, and that handle has to share
    // reading. Held with R and SR, a probe with share 0 is refused and one with SR succeeds. A
    // handle held without data access hinders neither.
    const Case cases[] = {
        {"nobody holds it, share none", 0, 0, 0, "f.bin"},
        {"nobody holds it, share read", 0, 0, SR, "f.bin"},
        {"held reading and sharing reading, share none", R, SR, 0, "f.bin"},
        {"held reading and sharing reading, share read", R, SR, SR, "f.bin"},
        {"held writing, share read", W, SRW, SR, "f.bin"},
        {"held writing, share read and write", W, SRW, SRW, "f.bin"},
        {"held denying reading", R, SW, SRW, "f.bin"},
        {"held without data access, share none", 0, SRW, 0, "f.bin"},
        {"missing file", 0, 0, 0, "missing.bin"},
        {"missing folder", 0, 0, 0, "nowhere/f.bin"},
        {"a folder", 0, 0, SR, "sub"},
        {"empty name", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        const std::string file = dir.file("f.bin");
        WriteFileText(file, "seven b");
        CreateDirectoryA(dir.file("sub").c_str(), nullptr);
        // The empty name stays an empty path; joined to the folder it would test something else.
        const std::string path = c.name[0] ? dir.file(c.name) : std::string();
        // Only 0/0 means no handle. The case with access 0 but a share mode does open one.
        Handle held(c.heldAccess || c.heldShare ? Open(file, c.heldAccess, c.heldShare, OPEN_EXISTING)
                                                : INVALID_HANDLE_VALUE);
        SetLastError(12345);
        // The file has 7 bytes, so 99 shows whether the size was written at all.
        uint64_t size = 99;
        const bool probed = win32::ProbeReadOpen(path.c_str(), c.share, &size);
        const DWORD probeError = GetLastError();
        // The open starts from the same last error as the probe, so the two results can be
        // compared.
        SetLastError(12345);
        // Comes after the probe on purpose: with nobody else on the file and share 0, a handle
        // left open by the probe would make this open fail.
        Handle opened(Open(path, GENERIC_READ, c.share, OPEN_EXISTING));
        const DWORD openError = GetLastError();
        EXPECT_EQ(probed, opened.ok());
        if (opened.ok()) {
            EXPECT_EQ(probeError, static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(size, 7u);
        } else {
            // The expected error is whatever the real open gave, so the table needs no error
            // column.
            EXPECT_EQ(probeError, openError);
            EXPECT_EQ(size, 99u); // untouched
        }
        // The probe of a name thought to be a regular file decides alike; a folder is no such file.
        if (opened.ok()) {
            CloseHandle(opened.h); // the probe is asked as the open was, without it
            // Keeps the destructor from closing the same handle again.
            opened.h = INVALID_HANDLE_VALUE;
        }
        uint64_t regularSize = 99;
        SetLastError(12345);
        // Has to agree with the first probe on success, size and, except for the folder, the last
        // error. The folder is refused by both, but here as ERROR_NOT_SUPPORTED.
        EXPECT_EQ(win32::ProbeReadOpenRegular(path.c_str(), c.share, &regularSize), probed);
        EXPECT_EQ(GetLastError(),
                  std::strcmp(c.name, "sub") == 0 ? static_cast<DWORD>(ERROR_NOT_SUPPORTED) : probeError);
        EXPECT_EQ(regularSize, size);
    }
    {
        // What is no regular file itself is refused at once: a link (even to a file), a FIFO
        // without a writer (which a plain open would wait for).
        ScopedTempDir dir;
        WriteFileText(dir.file("f.bin"), "seven b");
        ASSERT_EQ(symlink(dir.file("f.bin").c_str(), dir.file("link").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        // The file behind the link could be read, so its refusal shows that the link itself is
        // judged.
        for (const char* name : {"link", "fifo"}) {
            uint64_t size = 99;
            SetLastError(12345);
            EXPECT_FALSE(win32::ProbeReadOpenRegular(dir.file(name).c_str(), 0, &size)) << name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << name;
            EXPECT_EQ(size, 99u) << name;
        }
    }
    ScopedTempDir dir;
    const std::string file = dir.file("f.bin");
    WriteFileText(file, "x");
    // The size pointer may be null. Share 0 is the strictest mode, so the exclusive open below
    // would fail if the probe had kept its handle.
    ASSERT_TRUE(win32::ProbeReadOpen(file.c_str(), 0, nullptr));
    Handle exclusive(Open(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    EXPECT_TRUE(exclusive.ok());
    EXPECT_FALSE(win32::ProbeReadOpen(file.c_str(), SRW, nullptr)); // the exclusive handle denies it
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    SetLastError(0);
    EXPECT_FALSE(win32::ProbeReadOpen(nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FileHandle, ConflictingCreateAlwaysLeavesTheContent) {
    ScopedTempDir dir;
    std::string path = dir.file("keep.txt");
    WriteFileText(path, "precious");
    // Shares reading only, which is what makes the write open below conflict.
    Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
    // truncation.
    EXPECT_EQ(ReadFileText(path), "precious");
}

TEST(FileHandle, ClosingTheHandleEndsTheSharingConflict) {
    ScopedTempDir dir;
    std::string path = dir.file("c.bin");
    // A bare handle, because the test closes it halfway through.
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Sharing everything does not help the second open: the first one shares nothing.
    EXPECT_EQ(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    CloseHandle(h);
    Handle again(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_TRUE(again.ok());
}

TEST(FileHandle, ReadOnlyFilesRefuseWriting) {
    ScopedTempDir dir;
    std::string path = dir.file("ro.txt");
    WriteFileText(path, "keep");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Two of these dispositions would empty the file. The refusal has to come first, as the
    // content check after the loop confirms.
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        EXPECT_EQ(Open(path, GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(ReadFileText(path), "keep");
    // A file created read-only keeps a writable handle.
    std::string created = dir.file("new-ro.txt");
    {
        // The attribute goes in with the flags and takes effect for later opens. This handle keeps
        // the write access it was created with.
        Handle h(Open(created, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(h.ok());
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(h.h, "xy", 2, &put, nullptr));
    }
    // Read after the block, when the writing handle has been closed.
    EXPECT_EQ(ReadFileText(created), "xy");
    EXPECT_TRUE(GetFileAttributesA(created.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(FileHandle, ReadsStopShortAtTheEndAndCheckAccess) {
    ScopedTempDir dir;
    std::string path = dir.file("r.bin");
    WriteFileText(path, "0123456789");
    Handle h(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(h.ok());
    char buf[32] = {};
    DWORD got = 99;
    // The ten bytes are read as 4, then 6 of the 32 asked for, then 0. Each read goes on where the
    // last one ended.
    ASSERT_TRUE(ReadFile(h.h, buf, 4, &got, nullptr));
    EXPECT_EQ(got, 4u);
    ASSERT_TRUE(ReadFile(h.h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    ASSERT_TRUE(ReadFile(h.h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u); // end of file is success with nothing read
    // Starts at 7 to show that a refused write sets the count to 0.
    DWORD put = 7;
    EXPECT_FALSE(WriteFile(h.h, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(put, 0u);
    // With neither a count nor an OVERLAPPED there is nowhere to report how much was read, so the
    // call is refused.
    EXPECT_FALSE(ReadFile(h.h, buf, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A number that belongs to no open handle must come back as an error.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1234), buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileHandle, OverlappedOffsetsOnASynchronousHandle) {
    ScopedTempDir dir;
    std::string path = dir.file("o.bin");
    WriteFileText(path, "abcdefgh");
    Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.ok());
    OVERLAPPED ov{};
    // The read starts at this offset and not at the file pointer: bytes 5 and 6 of "abcdefgh" are
    // "fg".
    ov.Offset = 5;
    char buf[8] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h.h, buf, 2, &got, &ov));
    EXPECT_EQ(std::string(buf, got), "fg");
    // The transfer still moves the file pointer, to 5 + 2 = 7.
    EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, FILE_CURRENT), 7u);
    ov.Offset = 1;
    ASSERT_TRUE(WriteFile(h.h, "XY", 2, &got, &ov));
    EXPECT_EQ(ReadFileText(path), "aXYdefgh");
    // Past the end of the 8 bytes, a read with an OVERLAPPED fails with ERROR_HANDLE_EOF. The
    // plain read in the test before succeeds with a count of 0.
    ov.Offset = 100;
    EXPECT_FALSE(ReadFile(h.h, buf, 2, &got, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
}

TEST(FileHandle, PositionsAndSizesBeyondFourGigabytesAreExact) {
    ScopedTempDir dir;
    std::string path = dir.file("sparse.bin");
    Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(h.ok());
    const int64_t target = (5ll << 30) + 3; // 5 GiB + 3
    // 5 GiB + 3 is 5368709123, which splits into a high part of 1 and a low part of 1073741827.
    // The high part is passed by pointer and overwritten with that of the new position.
    LONG high = static_cast<LONG>(target >> 32);
    DWORD low = SetFilePointer(h.h, static_cast<LONG>(target & 0xFFFFFFFF), &high, FILE_BEGIN);
    // The low half of a large position can equal INVALID_SET_FILE_POINTER, so only the last error
    // tells success from failure.
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(low, static_cast<DWORD>(target & 0xFFFFFFFF));
    EXPECT_EQ(high, 1);
    DWORD put = 0;
    // One byte written at the target makes the file target + 1 bytes long without writing the 5
    // GiB before it.
    ASSERT_TRUE(WriteFile(h.h, "Z", 1, &put, nullptr));
    DWORD sizeHigh = 0;
    DWORD sizeLow = GetFileSize(h.h, &sizeHigh);
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    EXPECT_EQ((static_cast<int64_t>(sizeHigh) << 32) | sizeLow, target + 1);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h.h, &size));
    EXPECT_EQ(size.QuadPart, target + 1);
    LARGE_INTEGER back, now{};
    // One byte back from the end is the target, where the 'Z' was written.
    back.QuadPart = -1;
    ASSERT_TRUE(SetFilePointerEx(h.h, back, &now, FILE_END));
    EXPECT_EQ(now.QuadPart, target);
    char c = 0;
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h.h, &c, 1, &got, nullptr));
    EXPECT_EQ(c, 'Z');
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Asks by path while h is still open, so the new size has to be visible without closing the
    // handle.
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, target + 1);
    // Without a high part a position past 4 GiB cannot be answered.
    EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(NO_ERROR));
}

TEST(FileHandle, FilePointerErrorsLeaveThePositionAlone) {
    ScopedTempDir dir;
    Handle h(Open(dir.file("p.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(SetFilePointer(h.h, 10, nullptr, FILE_BEGIN), 10u);
    // 10 - 11 would be -1. The move is refused and the next call finds the pointer still at 10.
    EXPECT_EQ(SetFilePointer(h.h, -11, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, FILE_CURRENT), 10u);
    // 7 is none of the three move methods, which are 0 to 2.
    EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Setting the end there makes the file 10 bytes long.
    ASSERT_TRUE(SetEndOfFile(h.h));
    EXPECT_EQ(GetFileSize(h.h, nullptr), 10u);
    // Setting the end works in both directions: the first call grew the empty file to 10 bytes,
    // the next cuts it to 4.
    EXPECT_EQ(SetFilePointer(h.h, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(h.h));
    EXPECT_EQ(GetFileSize(h.h, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(h.h));
    EXPECT_EQ(GetFileType(h.h), FILE_TYPE_DISK);
}

TEST(FileHandle, DeleteOnCloseRemovesTheFileWithTheLastHandle) {
    ScopedTempDir dir;
    std::string path = dir.file("temp.bin");
    // Delete-on-close counts as delete access, so later openers have to share deletion. The open
    // below shares reading and writing, which covers the write access of this handle, and fails
    // only for the missing FILE_SHARE_DELETE.
    HANDLE a =
        Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // A second opener has to share deletion.
    EXPECT_EQ(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(a);
    // No delete call is made; closing the only handle has removed the file.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileHandle, TimesAndInformationByHandle) {
    ScopedTempDir dir;
    std::string path = dir.file("t.bin");
    Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(h.ok());
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h.h, "12345", 5, &put, nullptr));
    // 2001-02-03 04:05:06 UTC as a FILETIME.
    const uint64_t when = (981173106ull + 11644473600ull) * 10000000ull;
    // FILETIME counts steps of 100 ns since 1601. The Unix seconds are moved by the 11644473600
    // seconds between 1601 and 1970, multiplied by ten million and split into two 32-bit halves.
    FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    // Comes after the write, which would move the modification time. The null leaves the creation
    // time as it is.
    ASSERT_TRUE(SetFileTime(h.h, nullptr, &ft, &ft));
    FILETIME creation{}, access{}, write{};
    ASSERT_TRUE(GetFileTime(h.h, &creation, &access, &write));
    EXPECT_EQ(write.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(write.dwHighDateTime, ft.dwHighDateTime);
    EXPECT_EQ(access.dwHighDateTime, ft.dwHighDateTime);
    EXPECT_NE(creation.dwHighDateTime, 0u);
    struct stat st {};
    // Reads the time back without the Win32 functions, so an error made alike in setting and
    // getting would still show.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 981173106);

    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h.h, &info));
    EXPECT_EQ(info.nFileSizeLow, 5u);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    // The file index is the inode number, split into two halves.
    EXPECT_EQ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
              static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    DWORD serial = 0;
    // The serial number asked for by folder has to match the one from the handle, as the file lies
    // on the same volume.
    ASSERT_TRUE(GetVolumeInformationA(dir.str().c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(info.dwVolumeSerialNumber, serial);

    Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_FALSE(reader.ok()); // the writer above shares nothing
}

TEST(FileHandle, DuplicatedHandlesShareThePosition) {
    ScopedTempDir dir;
    std::string path = dir.file("d.bin");
    WriteFileText(path, "abcdef");
    Handle h(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(h.ok());
    HANDLE dup = nullptr;
    // The duplicate is a handle of its own that needs its own CloseHandle, but both refer to one
    // open file with one position.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h.h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    char c;
    DWORD got;
    ASSERT_TRUE(ReadFile(h.h, &c, 1, &got, nullptr));
    // The first read took 'a' through h, so the duplicate continues with 'b'. A position of its
    // own would give 'a' again.
    ASSERT_TRUE(ReadFile(dup, &c, 1, &got, nullptr));
    EXPECT_EQ(c, 'b');
    CloseHandle(dup);
    // Closing the duplicate leaves h open, and the position has moved on past the byte read
    // through the duplicate.
    ASSERT_TRUE(ReadFile(h.h, &c, 1, &got, nullptr));
    EXPECT_EQ(c, 'c');
}
