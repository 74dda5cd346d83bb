// mmio files: open flags and errors, share modes, buffered transfers, direct buffer access.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// With MMIO_EXIST, MMIO_DELETE or MMIO_PARSE the result is a TRUE or FALSE in the guise of a
// handle and must not be used as one.
HMMIO Open(const std::string& path, DWORD flags, MMIOINFO* info = nullptr) {
    return mmioOpenA(const_cast<LPSTR>(path.c_str()), info, flags);
}

// The record starts zeroed, so a successful open reads as 0. The handle is closed at once, which
// keeps one case from causing a sharing conflict in the next.
UINT OpenError(const std::string& path, DWORD flags) {
    MMIOINFO info{};
    HMMIO h = Open(path, flags, &info);
    if (h)
        mmioClose(h, 0);
    return info.wErrorRet;
}

} // namespace

TEST(MmioOpen, ErrorsGoToTheInfoRecord) {
    ScopedTempDir dir;
    WriteFileText(dir.file("ro.wav"), "RIFF");
    // Has to come after the content is written, since a read-only file refuses writers.
    SetFileAttributesA(dir.file("ro.wav").c_str(), FILE_ATTRIBUTE_READONLY);
    struct Case {
        std::string path;
        DWORD flags;
        UINT error;
    };
    // A missing file and a missing folder have different codes, and MMIO_CREATE does not create
    // folders. The access modes are 0, 1 and 2, so 3 names none of them. Opening a folder is
    // reported as access denied, not as a missing file.
    const Case cases[] = {
        {dir.file("missing.wav"), MMIO_READ, MMIOERR_FILENOTFOUND},
        {dir.file("no/dir/x.wav"), MMIO_READ, MMIOERR_PATHNOTFOUND},
        {dir.file("no/dir/x.wav"), MMIO_CREATE | MMIO_WRITE, MMIOERR_PATHNOTFOUND},
        {dir.file("ro.wav"), MMIO_READWRITE, MMIOERR_ACCESSDENIED},
        {dir.file("ro.wav"), MMIO_READ | MMIO_DENYNONE, 0},
        {dir.file("ro.wav"), MMIO_READ | 3u, MMSYSERR_INVALPARAM},
        {dir.str(), MMIO_READ, MMIOERR_ACCESSDENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenError(c.path, c.flags), c.error) << c.path << " " << c.flags;
    MMIOINFO info{};
    info.pIOProc = [](LPSTR, UINT, LPARAM, LPARAM) -> LRESULT { return 0; };
    EXPECT_EQ(Open(dir.file("ro.wav"), MMIO_READ, &info), nullptr); // no I/O procedures here
    // Only asks for some error, without fixing which one.
    EXPECT_NE(info.wErrorRet, 0u);
}

TEST(MmioOpen, ShareModesMapToTheFileLayer) {
    ScopedTempDir dir;
    std::string path = dir.file("s.wav");
    WriteFileText(path, "data");
    // The second open is tried while the first is still held, so secondOpens tells whether the two
    // sets of access and share flags can coexist.
    struct Case {
        DWORD first, second;
        bool secondOpens;
    };
    // The second and third rows have the same first open: denying writers lets a reader in and
    // keeps a writer out.
    const Case cases[] = {
        {MMIO_READ | MMIO_EXCLUSIVE, MMIO_READ | MMIO_DENYNONE, false},
        {MMIO_READ | MMIO_DENYWRITE, MMIO_READ | MMIO_DENYNONE, true},
        {MMIO_READ | MMIO_DENYWRITE, MMIO_WRITE | MMIO_DENYNONE, false},
        {MMIO_WRITE | MMIO_DENYREAD, MMIO_READ | MMIO_DENYNONE, false},
        {MMIO_READWRITE | MMIO_DENYNONE, MMIO_READWRITE | MMIO_DENYNONE, true},
        {MMIO_READ | MMIO_COMPAT, MMIO_READ | MMIO_COMPAT, true},
    };
    for (const Case& c : cases) {
        HMMIO a = Open(path, c.first);
        ASSERT_NE(a, nullptr);
        MMIOINFO info{};
        // The second open has a record of its own, so a refusal can be told apart from other
        // failures by its code.
        HMMIO b = Open(path, c.second, &info);
        EXPECT_EQ(b != nullptr, c.secondOpens) << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(info.wErrorRet, MMIOERR_SHARINGVIOLATION);
        }
        if (b)
            mmioClose(b, 0);
        // Both handles have to be gone before the next row, because a leftover one would take part
        // in its sharing check.
        mmioClose(a, 0);
    }
    // A file open in mmio without delete sharing cannot be deleted.
    HMMIO a = Open(path, MMIO_READ | MMIO_DENYNONE);
    EXPECT_EQ(Open(path, MMIO_DELETE), reinterpret_cast<HMMIO>(FALSE));
    mmioClose(a, 0);
    // The refused delete must leave the content whole, not just the name.
    EXPECT_EQ(ReadFileText(path), "data");
}

TEST(MmioOpen, ExistDeleteAndParseOpenNothing) {
    ScopedTempDir dir;
    std::string path = dir.file("e.wav");
    EXPECT_EQ(Open(path, MMIO_EXIST), reinterpret_cast<HMMIO>(FALSE));
    EXPECT_EQ(Open(dir.str(), MMIO_EXIST), reinterpret_cast<HMMIO>(FALSE)); // a folder is no file
    WriteFileText(path, "x");
    // The read and share flags change nothing here: the answer is still TRUE, not an open file.
    EXPECT_EQ(Open(path, MMIO_EXIST | MMIO_READ | MMIO_DENYNONE), reinterpret_cast<HMMIO>(TRUE));
    // The answer TRUE does not stand for an open file, so closing it is refused.
    EXPECT_EQ(mmioClose(reinterpret_cast<HMMIO>(TRUE), 0), MMSYSERR_INVALHANDLE);
    // MMIO_PARSE writes the full path back over the name, so this has to be a writable array with
    // room for MAX_PATH characters, not a string's c_str().
    char name[MAX_PATH] = "sub/../e.wav";
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // The relative name is resolved against the current directory. That is state of the whole
    // process, so it is put back right after the call.
    SetCurrentDirectoryA(dir.str().c_str());
    EXPECT_EQ(mmioOpenA(name, nullptr, MMIO_PARSE), reinterpret_cast<HMMIO>(TRUE));
    SetCurrentDirectoryA(cwd);
    // "sub/.." is dropped from the text of the path, although no folder named sub was made.
    EXPECT_EQ(std::string(name), path);
    MMIOINFO info{};
    EXPECT_EQ(Open(path, MMIO_DELETE, &info), reinterpret_cast<HMMIO>(TRUE));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Open(path, MMIO_DELETE, &info), reinterpret_cast<HMMIO>(FALSE));
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
}

// The new text is shorter than the old on purpose: without truncation the file would read "new
// content".
TEST(MmioOpen, CreateTruncates) {
    ScopedTempDir dir;
    std::string path = dir.file("c.wav");
    WriteFileText(path, "old content");
    HMMIO h = Open(path, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "new", 3), 3);
    EXPECT_EQ(mmioClose(h, 0), 0u);
    EXPECT_EQ(ReadFileText(path), "new");
}

// Random reads, writes and seeks against a model string, for each buffer size.
TEST(MmioTransfer, BufferedAndUnbufferedAgreeWithAModel) {
    // 0 stands for no buffer. Transfers run up to 39 bytes, so 7 and 16 force many refills and
    // transfers larger than the buffer.
    for (LONG bufferSize : {0, 7, 16, 8192}) {
        ScopedTempDir dir;
        std::string path = dir.file("m.bin");
        MMIOINFO info{};
        info.cchBuffer = bufferSize;
        HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE | (bufferSize ? MMIO_ALLOCBUF : 0), &info);
        ASSERT_NE(h, nullptr);
        std::string model;
        size_t pos = 0;
        // The seed depends only on the buffer size, so a failing step comes up again in the next
        // run.
        std::mt19937 rng(static_cast<unsigned>(bufferSize) + 1);
        for (int step = 0; step < 600; ++step) {
            int op = static_cast<int>(rng() % 3);
            if (op == 0) {
                // Goes up to five bytes past the end, so reads there and writes that leave a gap
                // are covered too.
                pos = rng() % (model.size() + 6);
                ASSERT_EQ(mmioSeek(h, static_cast<LONG>(pos), SEEK_SET), static_cast<LONG>(pos));
            } else if (op == 1) {
                std::string data(rng() % 40, '\0');
                for (char& c : data)
                    c = static_cast<char>('a' + rng() % 26);
                ASSERT_EQ(mmioWrite(h, data.data(), static_cast<LONG>(data.size())),
                          static_cast<LONG>(data.size()));
                // A gap before the written data has to read as zeros: with 10 bytes and a position
                // of 13, writing 4 gives three zeros and a length of 17.
                if (model.size() < pos)
                    model.resize(pos, '\0');
                // Overwrites what exists and appends the rest. With 10 bytes and a position of 8,
                // five new ones replace two and the length becomes 13.
                model.replace(pos, std::min(data.size(), model.size() - pos), data);
                pos += data.size();
            } else {
                std::vector<char> got(rng() % 40);
                LONG n = mmioRead(h, got.data(), static_cast<LONG>(got.size()));
                // A read at or past the end returns 0 and does not move the position.
                size_t expect = pos >= model.size() ? 0 : std::min(got.size(), model.size() - pos);
                ASSERT_EQ(n, static_cast<LONG>(expect)) << "buffer " << bufferSize << " step " << step;
                // The guard is needed because substr throws when pos lies past the end of the
                // model.
                if (expect) {
                    ASSERT_EQ(std::string(got.data(), static_cast<size_t>(n)), model.substr(pos, expect));
                }
                pos += expect;
            }
            // Checked after every step, so a position that drifts in the buffer is caught where it
            // happens.
            ASSERT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(pos));
        }
        EXPECT_EQ(mmioSeek(h, 0, SEEK_END), static_cast<LONG>(model.size()));
        EXPECT_EQ(mmioClose(h, 0), 0u);
        // Compared after the close, when pending writes have reached the file.
        EXPECT_EQ(ReadFileText(path), model) << "buffer " << bufferSize;
    }
}

TEST(MmioTransfer, SeekAndAccessErrors) {
    ScopedTempDir dir;
    std::string path = dir.file("s.bin");
    WriteFileText(path, "0123456789");
    HMMIO h = Open(path, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioSeek(h, 4, SEEK_SET), 4);
    // 4 - 5 would lie before the start; the seek fails and the position stays at 4.
    EXPECT_EQ(mmioSeek(h, -5, SEEK_CUR), -1);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 4);
    // The position is now 8. The three failing calls that follow must not move it, which the
    // one-byte read then shows by returning '8'.
    EXPECT_EQ(mmioSeek(h, -2, SEEK_END), 8);
    EXPECT_EQ(mmioSeek(h, 0, 9), -1);
    EXPECT_EQ(mmioWrite(h, "x", 1), -1);
    char c;
    EXPECT_EQ(mmioRead(h, &c, -1), -1);
    EXPECT_EQ(mmioRead(h, &c, 1), 1);
    EXPECT_EQ(c, '8');
    EXPECT_EQ(mmioClose(h, 0), 0u);
    EXPECT_EQ(mmioRead(h, &c, 1), -1); // closed handle
    HMMIO w = Open(path, MMIO_WRITE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(mmioRead(w, &c, 1), -1);
    mmioClose(w, 0);
}

TEST(MmioTransfer, FilesBeyondTwoGigabytes) {
    ScopedTempDir dir;
    std::string path = dir.file("big.bin");
    WriteFileText(path, "");
    // Extends the file with zeros to 3221225472 bytes, above the largest LONG, 2147483647.
    std::filesystem::resize_file(path, 3ull << 30);
    HMMIO h = Open(path, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(win32::MmioFileSize(h), static_cast<int64_t>(3ll << 30));
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), -1); // not representable as a LONG
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 0);
    // The 64-bit seek works on the same handle and reaches the last byte. c starts as 'x' so that
    // the zero can only have come from the read.
    EXPECT_EQ(win32::MmioSeek64(h, -1, SEEK_END), static_cast<int64_t>((3ll << 30) - 1));
    char c = 'x';
    EXPECT_EQ(mmioRead(h, &c, 1), 1);
    EXPECT_EQ(c, '\0');
    mmioClose(h, 0);
}

TEST(MmioBuffer, DirectReadingThroughAdvance) {
    ScopedTempDir dir;
    std::string path = dir.file("d.bin");
    std::string content = "abcdefghijklmnopqrstuvwxyz";
    WriteFileText(path, content);
    MMIOINFO open{};
    // The 26 letters do not fit in one buffer: they come as 8, 8, 8 and 2.
    open.cchBuffer = 8;
    HMMIO h = Open(path, MMIO_READ | MMIO_ALLOCBUF, &open);
    ASSERT_NE(h, nullptr);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    EXPECT_EQ(info.cchBuffer, 8);
    std::string seen;
    // A working run needs 27 passes, one for each letter and one that finds the end; the limit
    // stops a run that makes no progress.
    for (int guard = 0; guard < 100; ++guard) {
        if (info.pchNext == info.pchEndRead) {
            // Refills the buffer and resets the pointers in info. If they are still equal
            // afterwards, there was nothing left to read.
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
            if (info.pchNext == info.pchEndRead)
                break; // end of file
        }
        seen += *info.pchNext++;
    }
    EXPECT_EQ(seen, content);
    // The loop moved only the local copy of pchNext. Until it is handed back, the handle does not
    // know how far reading went.
    ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(content.size()));
    mmioClose(h, 0);
}

TEST(MmioBuffer, DirectWritingMarksTheBufferDirty) {
    ScopedTempDir dir;
    std::string path = dir.file("w.bin");
    MMIOINFO open{};
    open.cchBuffer = 4;
    HMMIO h = Open(path, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF, &open);
    ASSERT_NE(h, nullptr);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    const std::string text = "0123456789";
    for (char c : text) {
        if (info.pchNext == info.pchEndWrite) {
            // Storing through pchNext bypasses mmioWrite, so the flag is the only sign that the
            // buffer has to be written before it is reused.
            info.dwFlags |= MMIO_DIRTY;
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), 0u);
        }
        *info.pchNext++ = c;
    }
    // Ten characters in a buffer of 4 leave the last two unwritten after the loop. They reach the
    // file through this flag, the mmioSetInfo call and the close.
    info.dwFlags |= MMIO_DIRTY;
    ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
    EXPECT_EQ(mmioClose(h, 0), 0u);
    EXPECT_EQ(ReadFileText(path), text);
}

TEST(MmioBuffer, SwitchingBuffersKeepsPendingData) {
    ScopedTempDir dir;
    std::string path = dir.file("sb.bin");
    HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "buffered", 8), 8);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 8); // the end counts what is still in the buffer
    // A null buffer of size 0 makes the file unbuffered. The pending eight bytes must be written
    // first, which the next line checks through the path while h is still open.
    ASSERT_EQ(mmioSetBuffer(h, nullptr, 0, 0), 0u);
    EXPECT_EQ(ReadFileText(path), "buffered");
    MMIOINFO info{};
    EXPECT_EQ(mmioAdvance(h, &info, MMIO_READ), MMIOERR_UNBUFFERED);
    char user[16];
    // The caller's array now serves as the buffer, so it has to live until the handle is closed or
    // given another one.
    ASSERT_EQ(mmioSetBuffer(h, user, sizeof user, 0), 0u);
    mmioSeek(h, 0, SEEK_SET);
    char back[8];
    EXPECT_EQ(mmioRead(h, back, 8), 8);
    EXPECT_EQ(std::string(back, 8), "buffered");
    EXPECT_EQ(mmioFlush(h, MMIO_EMPTYBUF), 0u);
    EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST(MmioFourcc, FromStrings) {
    EXPECT_EQ(mmioStringToFOURCCA("wave", MMIO_TOUPPER), mmioFOURCC('W', 'A', 'V', 'E'));
    // Short strings are filled up with spaces and long ones cut after four characters.
    EXPECT_EQ(mmioStringToFOURCCA("ab", 0), mmioFOURCC('a', 'b', ' ', ' '));
    EXPECT_EQ(mmioStringToFOURCCA("toolong", 0), mmioFOURCC('t', 'o', 'o', 'l'));
    // The first letter is the lowest byte: 0x52 is 'R', then 0x49 'I' and twice 0x46 'F', the
    // order the letters have in the file.
    EXPECT_EQ(FOURCC_RIFF, 0x46464952u);
}
