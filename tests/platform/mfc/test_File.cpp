/*
 * Runs CFile against real files in temporary folders and CMemFile against memory, checking data,
 * positions, lengths and the cause of each failure. Open reports failure by its return value and
 * an optional exception object, while the constructor and the other operations throw; CauseOf
 * turns such a throw into a number to compare. Inner blocks matter: leaving one closes the file
 * before its content is read back or opened again. The share and lock tests hold two handles on
 * one file at the same time.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

// Runs f and returns the cause of the CFileException it throws (-1 when none is thrown).
template <typename F> int CauseOf(F f) {
    try {
        f();
    } catch (CFileException* e) {
        // The cause is copied first because Delete may free the exception.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(CFileTest, WriteReadSeekAndNames) {
    ScopedTempDir dir;
    std::string path = dir.file("clip.dat");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetPosition(), 11u);
        EXPECT_EQ(f.GetFilePath(), path.c_str());
        EXPECT_EQ(f.GetFileName(), "clip.dat");
        EXPECT_EQ(f.GetFileTitle(), "clip");
        f.Flush();
        f.Close();
        // Close resets the handle to hFileNull, which marks the object as not open.
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(f.GetLength(), 11u);
    // The zeros behind the five bytes read terminate the text for the string comparison; Read adds
    // no terminator.
    char buffer[32] = {};
    EXPECT_EQ(f.Read(buffer, 5), 5u);
    EXPECT_STREQ(buffer, "hello");
    // The offset counts from the end: 11 - 5 gives position 6, the start of "world".
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u); // short read at the end
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
    f.SeekToBegin();
    EXPECT_EQ(f.GetPosition(), 0u);
    EXPECT_EQ(f.SeekToEnd(), 11u);
}

TEST(CFileTest, CreateTruncatesUnlessNoTruncate) {
    ScopedTempDir dir;
    std::string path = dir.file("keep.txt");
    WriteFileText(path, "content");
    {
        // modeNoTruncate keeps the content of an existing file, hence the length of 7 in spite of
        // modeCreate.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 7u);
        // The file opens at position 0, so without this step the plus sign would overwrite the
        // "c".
        f.SeekToEnd();
        f.Write("+", 1);
    }
    EXPECT_EQ(ReadFileText(path), "content+");
    { CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(ReadFileText(path), "");
}

TEST(CFileTest, OpenFailuresGiveTheirCause) {
    ScopedTempDir dir;
    CFileException error;
    CFile f;
    std::string missing = dir.file("missing.bin");
    EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.m_strFileName, missing.c_str());

    // A missing folder is told apart from a missing file, which gave fileNotFound above.
    EXPECT_FALSE(f.Open(dir.file("no/such/folder/x.bin").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);

    std::string readOnly = dir.file("ro.txt");
    WriteFileText(readOnly, "x");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(f.Open(readOnly.c_str(), CFile::modeWrite, &error));
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    }
    // A failed Open leaves f unopened, so the same object can try again.
    EXPECT_TRUE(f.Open(readOnly.c_str(), CFile::modeRead, &error));
    f.Close();

    // The throwing constructor.
    EXPECT_EQ(CauseOf([&] { CFile g(missing.c_str(), CFile::modeRead); }), CFileException::fileNotFound);
}

TEST(CFileTest, ShareModesAgainstOpenFiles) {
    ScopedTempDir dir;
    std::string path = dir.file("shared.bin");
    WriteFileText(path, "data");
    // Both directions count: the second access must be allowed by the first share mode, and the
    // second share mode must tolerate the access the first already has. Two writers that both deny
    // reading therefore get along.
    struct Case {
        UINT first;
        UINT second;
        bool secondOpens;
    };
    const Case cases[] = {
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyRead, true},
        // The second asks to deny writing while the first writes.
        {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        // Both files are declared inside the loop, so they close after each row and its share
        // modes do not reach the next one.
        CFile first;
        ASSERT_TRUE(first.Open(path.c_str(), c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(static_cast<bool>(second.Open(path.c_str(), c.second, &error)), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
        }
    }
}

TEST(CFileTest, SeekBeyond4GiBOnASparseFile) {
    ScopedTempDir dir;
    std::string path = dir.file("sparse.bin");
    // The value is 5368709243. The ull suffix makes the shift run in 64 bits; as an int it would
    // overflow.
    const ULONGLONG far = (5ull << 30) + 123; // past every 32-bit offset
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        EXPECT_EQ(f.Seek(static_cast<LONGLONG>(far), CFile::begin), far);
        // Seeking past the end does not lengthen the file; this one byte does, to far + 1.
        f.Write("Z", 1);
        EXPECT_EQ(f.GetLength(), far + 1);
        EXPECT_EQ(f.GetPosition(), far + 1);
        EXPECT_EQ(f.Seek(-1, CFile::current), far);
        char c = 0;
        EXPECT_EQ(f.Read(&c, 1), 1u);
        EXPECT_EQ(c, 'Z');
        // Half is 2684354621, still more than a signed 32-bit length can hold.
        f.SetLength(far / 2);
        EXPECT_EQ(f.GetLength(), far / 2);
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, far / 2);
}

TEST(CFileTest, FailuresThrowFileExceptions) {
    ScopedTempDir dir;
    std::string path = dir.file("f.bin");
    WriteFileText(path, "abc");
    CFile f(path.c_str(), CFile::modeRead);
    EXPECT_EQ(CauseOf([&] { f.Seek(-10, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(CauseOf([&] { f.Write("x", 1); }), CFileException::accessDenied);
    f.Close();
    // The file is already closed here, yet a read of zero bytes succeeds without needing it.
    EXPECT_EQ(CauseOf([&] { f.Read(nullptr, 0); }), -1); // nothing to read is no error
    char c;
    // Only the throw itself is required, not a particular cause.
    EXPECT_NE(CauseOf([&] { f.Read(&c, 1); }), -1); // closed file
    EXPECT_EQ(CauseOf([&] { CFile::Remove(dir.file("nothing").c_str()); }), CFileException::fileNotFound);
    EXPECT_EQ(CauseOf([&] { CFile::Rename(dir.file("nothing").c_str(), dir.file("b").c_str()); }),
              CFileException::fileNotFound);
    CFile::Rename(path.c_str(), dir.file("g.bin").c_str());
    CFileStatus status;
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), status));
    EXPECT_TRUE(CFile::GetStatus(dir.file("g.bin").c_str(), status));
    EXPECT_EQ(status.m_size, 3u);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_STREQ(status.m_szFullName, dir.file("g.bin").c_str());
    CFile::Remove(dir.file("g.bin").c_str());
    EXPECT_FALSE(CFile::GetStatus(dir.file("g.bin").c_str(), status));
}

TEST(CFileTest, LockRangeConflictsBetweenHandles) {
    ScopedTempDir dir;
    std::string path = dir.file("locks.bin");
    WriteFileText(path, std::string(100, 'x'));
    // Both handles belong to this process, so locks must count per handle. Classic POSIX record
    // locks belong to the process and would not conflict here. shareDenyNone lets both opens
    // succeed.
    CFile a(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    CFile b(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    a.LockRange(10, 10);
    // The first lock covers bytes 10 to 19 and this one asks for 15 to 24, so they overlap in 15
    // to 19. Once the first is released, the same request succeeds.
    EXPECT_EQ(CauseOf([&] { b.LockRange(15, 10); }), CFileException::lockViolation);
    b.LockRange(50, 10); // elsewhere is free
    a.UnlockRange(10, 10);
    b.LockRange(15, 10);
    EXPECT_NE(CauseOf([&] { a.UnlockRange(80, 5); }), -1); // never locked
}

TEST(CFileTest, StatusOfAnOpenFile) {
    ScopedTempDir dir;
    std::string path = dir.file("st.txt");
    WriteFileText(path, "12345");
    CFile f(path.c_str(), CFile::modeRead);
    CFileStatus status;
    ASSERT_TRUE(f.GetStatus(status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_STREQ(status.m_szFullName, path.c_str());
    // Without an open file there is nothing to describe, and GetStatus returns false instead of
    // throwing.
    CFile closed;
    EXPECT_FALSE(closed.GetStatus(status));
}

TEST(CMemFileTest, GrowsAndReads) {
    // 16 is the step by which the memory grows, not a limit: the file later reaches 1011 bytes.
    CMemFile mem(16);
    mem.Write("abcdef", 6);
    mem.Seek(10, CFile::begin);
    mem.Write("Z", 1); // the gap is zero-filled
    EXPECT_EQ(mem.GetLength(), 11u);
    mem.SeekToBegin();
    char buffer[32];
    EXPECT_EQ(mem.Read(buffer, sizeof buffer), 11u);
    // The explicit length is needed because the four zeros of the gap, bytes 6 to 9, would end a
    // plain literal early.
    EXPECT_EQ(std::string(buffer, 11), std::string("abcdef\0\0\0\0Z", 11));
    std::string big(1000, 'q');
    // The read left the position at 11, so the 1000 bytes are appended.
    mem.Write(big.data(), static_cast<UINT>(big.size()));
    EXPECT_EQ(mem.GetLength(), 1011u);
    EXPECT_EQ(CauseOf([&] { mem.Seek(-2000, CFile::current); }), CFileException::badSeek);
    mem.SetLength(3);
    // Cutting the file to 3 bytes also pulls the position back from 1011.
    EXPECT_EQ(mem.GetPosition(), 3u);
    // Detach hands the memory to the caller, who must release it with free, and leaves the file
    // empty.
    BYTE* data = mem.Detach();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
    free(data);
    EXPECT_EQ(mem.GetLength(), 0u);
}

TEST(CMemFileTest, FixedBufferDoesNotGrow) {
    BYTE buffer[4] = {'w', 'x', 'y', 'z'};
    // The file works directly on the caller's array: its length starts at 4 and writes show up in
    // buffer.
    CMemFile mem(buffer, sizeof buffer);
    EXPECT_EQ(mem.GetLength(), 4u);
    char c;
    mem.Seek(2, CFile::begin);
    EXPECT_EQ(mem.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'y');
    mem.SeekToBegin();
    mem.Write("AB", 2);
    EXPECT_EQ(buffer[1], 'B');
    // The position is 2, so five more bytes would need 7 of the 4 available.
    EXPECT_EQ(CauseOf([&] { mem.Write("12345", 5); }), CFileException::diskFull);
    // The pointer is the stack array itself, so it must not be freed.
    EXPECT_EQ(mem.Detach(), buffer);
}

} // namespace
