/*
 * Runs the file functions against real files in a temporary folder and checks results, message
 * boxes and the count of open handles side by side. The fixture catches each box through an answer
 * hook, so a test sees the exact text and no user is needed. Most calls end in a report flag: 1
 * asks for a box on failure, 0 leaves only the return value. The first tests work at the handle's
 * own position; the last three read and write at given offsets and check that the handle's
 * position and buffer stay consistent with that.
 */
#include "RuViCore/CoreFile.h"

#include "core/AppServices.h"

#include <afx.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadFileText;
using testsupport::WriteFileText;

// A temporary folder and the boxes shown, with an optional action run while a box is up.
class CoreFileTest : public ::testing::Test {
protected:
    // The hook captures this fixture, so TearDown must restore the former one before the object is
    // gone.
    void SetUp() override {
        oldHook_ = win32::SetAnswerHook([this](const win32::Question& q) {
            // The text is stored before the optional action runs, so a box raised by that action
            // would come after it in the list.
            boxes_.push_back(q.text);
            if (onBox_)
                onBox_();
            return q.defaultAnswer;
        });
    }
    void TearDown() override { win32::SetAnswerHook(oldHook_); }
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = dir_.file(name);
        WriteFileText(path, content);
        return path;
    }
    // Looks for a fragment in all boxes so far, for tests that don't pin the whole text or the
    // number of boxes.
    bool BoxHas(const std::string& part) const {
        for (const std::string& b : boxes_)
            if (b.find(part) != std::string::npos)
                return true;
        return false;
    }

    testsupport::ScopedTempDir dir_;
    std::vector<std::string> boxes_;
    // Empty means no action. A test that captures its locals here has to clear it before they go
    // out of scope if boxes can still appear.
    std::function<void()> onBox_;
    win32::AnswerHook oldHook_;
};

// The no-break space in UTF-8, which French sets before a colon or an exclamation mark; a plain
// space would make the comparisons fail.
const char kNbsp[] = "\xC2\xA0";

TEST_F(CoreFileTest, OpenReadWriteSeekAndTheOpenFileCounter) {
    const std::string path = dir_.file("data.bin");
    // The counter is shared by the whole process, so tests compare with the value they found and
    // not with zero.
    const int32_t open = GetOpenFileCount();
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetOpenFileCount(), open + 1);
    EXPECT_EQ(CoreFileWrite(file, "abcdefghij", 10, path.c_str(), 1), 10);
    EXPECT_EQ(CoreFileSeek(file, 2, COREFILE_SEEK_BEGIN), 2);
    EXPECT_EQ(CoreFileSeek(file, 3, COREFILE_SEEK_CURRENT), 5);
    // The three origins follow on from each other: 2 from the start, 2 + 3 = 5, then 10 - 4 = 6,
    // which leaves the four bytes "ghij" to read.
    EXPECT_EQ(CoreFileSeek(file, -4, COREFILE_SEEK_END), 6);
    char got[4] = {};
    EXPECT_EQ(CoreFileRead(file, got, 4, path.c_str(), 1), 4);
    EXPECT_EQ(std::string(got, 4), "ghij");
    // Unknown origins do nothing.
    CoreFileSeek(file, 1, COREFILE_SEEK_BEGIN);
    // The 0 returned here is not a position: the query two lines below still finds the handle at
    // 1.
    EXPECT_EQ(CoreFileSeek(file, 5, 0), 0);
    EXPECT_EQ(CoreFileSeek(file, 5, 4), 0);
    EXPECT_EQ(CoreFileSeek(file, 0, COREFILE_SEEK_CURRENT), 1);
    EXPECT_EQ(CoreFileClose(file), MMSYSERR_NOERROR);
    EXPECT_EQ(GetOpenFileCount(), open);
    EXPECT_TRUE(boxes_.empty());

    EXPECT_TRUE(CoreFileExists(path.c_str()));
    EXPECT_FALSE(CoreFileExists(dir_.file("missing").c_str()));
    EXPECT_FALSE(CoreFileExists(dir_.str().c_str())); // a folder is no file
    EXPECT_FALSE(CoreFileExists(nullptr));
    // The existence checks leave no handle counted as open.
    EXPECT_EQ(GetOpenFileCount(), open);
}

TEST_F(CoreFileTest, FailedOpenReportsOnlyWhenAsked) {
    const std::string path = dir_.file("missing.bin");
    EXPECT_EQ(CoreFileOpen(path.c_str(), MMIO_READ, 0), nullptr);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(CoreFileOpen(path.c_str(), MMIO_READ, 1), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Impossible d'ouvrir le fichier\n " + path + "\n" + kNbsp + "!");
    // A null path fails without a box even though a report was asked for, so the count stays at
    // one.
    EXPECT_EQ(CoreFileOpen(nullptr, MMIO_READ, 1), nullptr);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(CoreFileTest, ReadOnlyFileIsOpenedForReadingAndKeepsItsProtection) {
    const std::string path = File("locked.txt", "keep me");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const int32_t open = GetOpenFileCount();
    // Read and write access is asked for, yet the open succeeds on a protected file with a handle
    // that can only read. Callers learn of it at the first write, which gives -1.
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READWRITE, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetOpenFileCount(), open + 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mode is checked while the file is open: protection must not be lifted even for the time
    // of use.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    char got[7];
    EXPECT_EQ(CoreFileRead(file, got, 7, path.c_str(), 0), 7);
    EXPECT_EQ(CoreFileWrite(file, "x", 1, path.c_str(), 0), -1);
    CoreFileClose(file);

    // A file to be created anew over a protected one is refused, not truncated.
    EXPECT_EQ(CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_WRITE, 1), nullptr);
    EXPECT_EQ(ReadFileText(path), "keep me");
    EXPECT_TRUE(BoxHas("Impossible d'ouvrir le fichier"));
    EXPECT_TRUE(CoreFileExists(path.c_str()));
    // The refused open must not leave the counter raised.
    EXPECT_EQ(GetOpenFileCount(), open);
}

TEST_F(CoreFileTest, ShortReadGivesTheCountAndOneMessageEvenWhenNested) {
    const std::string path = File("short.bin", "0123456789");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    char buffer[100];
    int32_t nested = 0;
    // Stands for code that reads again while the message is still on screen, as a repaint might;
    // without a guard, boxes would pile up.
    onBox_ = [&] { nested = CoreFileRead(file, buffer, 100, path.c_str(), 1); };
    // The short count is returned after the box closes, and the nested call has not disturbed it.
    EXPECT_EQ(CoreFileRead(file, buffer, 100, path.c_str(), 1), 10);
    EXPECT_EQ(nested, -1); // the read made while the box was up is not reported again
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Erreur de lecture dans le fichier " + path + "\nRequis" + kNbsp + ": 100 Actuel" +
                             kNbsp + ": 10\n");
    // The action holds references to this test's locals and would run again at the next box.
    onBox_ = nullptr;
    // Without report: the count, no box.
    CoreFileSeek(file, 5, COREFILE_SEEK_BEGIN);
    // Five of the ten bytes remain after the seek to 5.
    EXPECT_EQ(CoreFileRead(file, buffer, 100, path.c_str(), 0), 5);
    EXPECT_EQ(boxes_.size(), 1u);
    CoreFileClose(file);
}

TEST_F(CoreFileTest, ShortWriteOnAFullDevice) {
    // Linux offers this device, on which writes fail for lack of space; elsewhere the test is
    // skipped.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    HMMIO file = CoreFileOpen("/dev/full", MMIO_WRITE, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CoreFileWrite(file, "data", 4, "/dev/full", 0), -1);
    EXPECT_TRUE(boxes_.empty());
    // With a report the exact result is left open, and the test asks only for less than the four
    // bytes requested. For the same reason the box text is matched only up to the word before the
    // counts.
    EXPECT_LT(CoreFileWrite(file, "data", 4, "/dev/full", 1), 4);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Erreur d'écriture dans le fichier /dev/full\nRequis"), std::string::npos);
    CoreFileClose(file);
}

TEST_F(CoreFileTest, InvalidBuffersAndHandlesFailWithoutTransfer) {
    const std::string path = File("f.bin", "abc");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    char buffer[4];
    // Bad arguments give -1 and no box although a report is asked for; boxes are kept for failures
    // of the file itself.
    EXPECT_EQ(CoreFileRead(file, nullptr, 3, path.c_str(), 1), -1);
    EXPECT_EQ(CoreFileRead(file, buffer, -1, path.c_str(), 1), -1);
    EXPECT_EQ(CoreFileWrite(file, nullptr, 3, path.c_str(), 1), -1);
    // None of the refused calls moved the position.
    EXPECT_EQ(CoreFileSeek(file, 0, COREFILE_SEEK_CURRENT), 0);
    EXPECT_TRUE(boxes_.empty());
    CoreFileClose(file);

    const int32_t open = GetOpenFileCount();
    EXPECT_EQ(CoreFileClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(BoxHas("No FileHandle in Close"));
    // Closing a null handle must not lower the counter, or it would drift below the number of
    // files really open.
    EXPECT_EQ(GetOpenFileCount(), open);
}

TEST_F(CoreFileTest, DeleteAndRename) {
    const std::string a = File("a.txt", "A");
    const std::string b = File("b.txt", "B");
    const std::string c = dir_.file("c.txt");

    // Rename answers -1 for success and 0 for failure. Names differing only in case count as the
    // same file, so this succeeds without touching the disk and the old spelling stays.
    EXPECT_EQ(CoreFileRename(a.c_str(), dir_.file("A.TXT").c_str(), 1), -1); // same name ignoring case
    EXPECT_EQ(ReadFileText(a), "A");
    EXPECT_FALSE(CoreFileExists(dir_.file("A.TXT").c_str()));

    // An existing target is never overwritten: the call fails and both files keep their contents.
    EXPECT_EQ(CoreFileRename(a.c_str(), b.c_str(), 1), 0);
    EXPECT_EQ(ReadFileText(b), "B");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Erreur lors de l'attribution d'un nouveau nom\n" + a + " dans " + b + kNbsp +
                             "!\nRaison: le fichier " + b + " \n existe déjà" + kNbsp + "!");

    EXPECT_EQ(CoreFileRename(a.c_str(), c.c_str(), 1), -1);
    EXPECT_FALSE(CoreFileExists(a.c_str()));
    EXPECT_EQ(ReadFileText(c), "A");

    EXPECT_EQ(CoreFileRename(a.c_str(), dir_.file("d.txt").c_str(), 1), 0); // source gone
    EXPECT_TRUE(BoxHas("Impossible d'attribuer au fichier\n" + a + "\n le nouveau nom:\n"));

    EXPECT_TRUE(CoreFileDelete(c.c_str(), 1));
    EXPECT_FALSE(CoreFileExists(c.c_str()));
    // Emptied so that the next two deletes can be told apart: the silent one adds no box, the
    // reporting one exactly one.
    boxes_.clear();
    EXPECT_FALSE(CoreFileDelete(c.c_str(), 0));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(CoreFileDelete(c.c_str(), 1));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Impossible\nde supprimer le fichier \n" + c + kNbsp + "!");
}

TEST_F(CoreFileTest, SizesIn32And64Bits) {
    const std::string small = File("small.bin", std::string(1234, 'x'));
    const std::string empty = File("empty.bin", "");
    const std::string missing = dir_.file("missing.bin");
    EXPECT_EQ(CoreFileGetSize(small.c_str()), 1234);
    EXPECT_EQ(CoreFileGetSize64(small.c_str()), 1234);
    EXPECT_EQ(GetFileSize64(small.c_str()), 1234);
    // The 32-bit form gives 0 for a missing file, the same as for an empty one; the 64-bit forms
    // give -1 and keep the two apart.
    EXPECT_EQ(CoreFileGetSize(missing.c_str()), 0);
    EXPECT_EQ(CoreFileGetSize64(missing.c_str()), -1);
    EXPECT_EQ(GetFileSize64(missing.c_str()), -1);
    EXPECT_TRUE(IsFileEmpty(empty.c_str()));
    EXPECT_FALSE(IsFileEmpty(small.c_str()));
    // Not there is not the same as empty, and the same goes for a folder below.
    EXPECT_FALSE(IsFileEmpty(missing.c_str()));
    EXPECT_FALSE(IsFileEmpty(dir_.str().c_str()));

    // A sparse file beyond 4 GiB: the 32-bit form fails clearly instead of wrapping.
    const std::string large = dir_.file("large.bin");
    WriteFileText(large, "");
    // Cut to 32 bits this length would read as 17, a believable but wrong size.
    const int64_t kLarge = (int64_t{1} << 32) + 17;
    // Lengthening by truncate writes no data, so the test needs hardly any disk space.
    ASSERT_EQ(truncate(large.c_str(), kLarge), 0);
    EXPECT_EQ(CoreFileGetSize(large.c_str()), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(CoreFileGetSize64(large.c_str()), kLarge);
    EXPECT_EQ(GetFileSize64(large.c_str()), kLarge);
}

TEST_F(CoreFileTest, ReopenChangesTheLengthAndKeepsTheHandleUsable) {
    const std::string path = File("grow.bin", "0123456789");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    // Taken while the file is open, so this count includes it; that is why the failed reopen at
    // the end expects one less.
    const int32_t open = GetOpenFileCount();
    HMMIO before = file;
    // The handle is passed by address because a reopen may replace it, or clear it on failure. The
    // result is the new length, here cut from 10 to 4.
    EXPECT_EQ(CoreFileReopen(&file, 4, 0, path.c_str()), 4);
    ASSERT_NE(file, nullptr);
    (void)before;
    EXPECT_EQ(GetOpenFileCount(), open);
    EXPECT_EQ(CoreFileSeek(file, 0, COREFILE_SEEK_END), 4);
    EXPECT_EQ(CoreFileReopen(&file, 100000, 0, path.c_str()), 100000);
    // The byte lands at offset 100000, as the final size of 100001 shows, so the reopened handle
    // writes at the new end.
    EXPECT_EQ(CoreFileWrite(file, "Z", 1, path.c_str(), 1), 1);
    CoreFileClose(file);
    EXPECT_EQ(GetFileSize64(path.c_str()), 100001);
    EXPECT_TRUE(boxes_.empty());

    // The file vanished meanwhile: the open is reported and the handle is gone.
    file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    // Only the name goes away; the handle is still open, so the failure arises when the reopen
    // looks the path up again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(CoreFileReopen(&file, 4, 0, path.c_str()), 0);
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(BoxHas("Impossible d'ouvrir le fichier"));
    EXPECT_EQ(GetOpenFileCount(), open - 1);
    EXPECT_FALSE(CoreFileExists(path.c_str())); // nothing was created
}

TEST_F(CoreFileTest, TimesCopyAnd64BitFileObjects) {
    const std::string path = File("t.bin", "times");
    TFileTimes times{};
    ASSERT_TRUE(GetFileTimes(path.c_str(), &times));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // Both halves are compared with what the system call reports for the same file.
    EXPECT_EQ(times.ftLastWrite.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(times.ftLastWrite.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
    EXPECT_FALSE(GetFileTimes(dir_.file("missing").c_str(), &times));
    // Write-protected and open elsewhere: the times are still there to read.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    HMMIO open = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    EXPECT_TRUE(GetFileTimes(path.c_str(), &times));
    CoreFileClose(open);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_FALSE(GetFileTimes(path.c_str(), nullptr));

    int calls = 0;
    auto progress = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                       HANDLE, LPVOID data) -> DWORD {
        ++*static_cast<int*>(data);
        return PROGRESS_CONTINUE;
    };
    const std::string copy = dir_.file("copy.bin");
    EXPECT_TRUE(CopyFileWithProgress(path.c_str(), copy.c_str(), progress, &calls, nullptr, 0));
    EXPECT_EQ(ReadFileText(copy), "times");
    EXPECT_GT(calls, 0);
    // The cancel flag is already set when the copy starts, so the call has to fail.
    BOOL cancel = TRUE;
    EXPECT_FALSE(
        CopyFileWithProgress(path.c_str(), dir_.file("c2.bin").c_str(), nullptr, nullptr, &cancel, 0));

    CFile object(path.c_str(), CFile::modeReadWrite);
    EXPECT_EQ(CFileSeek64(&object, 2, FILE_BEGIN), 2);
    EXPECT_EQ(CFileGetLength64(&object), 5);
    EXPECT_EQ(CFileSeek64(&object, 0, FILE_CURRENT), 2); // the length query leaves the position
    // The value needs more than 32 bits; if the upper half were lost, the seek would return 3. It
    // also lies far beyond the five bytes of the file, which a seek allows.
    const int64_t far = (int64_t{5} << 32) + 3;
    EXPECT_EQ(CFileSeek64(&object, far, FILE_BEGIN), far);
    // A negative target is refused with -1, the same answer a null object gets.
    EXPECT_EQ(CFileSeek64(&object, -1, FILE_BEGIN), -1);
    EXPECT_EQ(CFileSeek64(nullptr, 0, FILE_BEGIN), -1);
    EXPECT_EQ(CFileGetLength64(nullptr), -1);
}

TEST_F(CoreFileTest, OverlongPathsFailClearly) {
    // 304 characters exceed both the 260 of MAX_PATH and the usual 255 for a single name.
    const std::string longName = dir_.file(std::string(300, 'n') + ".bin");
    EXPECT_EQ(CoreFileOpen(longName.c_str(), MMIO_CREATE | MMIO_WRITE, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_TRUE(BoxHas("Impossible d'ouvrir le fichier"));
    EXPECT_FALSE(CoreFileExists(longName.c_str()));
    EXPECT_FALSE(CoreFileDelete(longName.c_str(), 0));
    // 0 is the failure value here, as in the rename test, and no rename takes place.
    EXPECT_EQ(CoreFileRename(dir_.file("x").c_str(), longName.c_str(), 0), 0);
    EXPECT_EQ(CoreFileGetSize(longName.c_str()), 0);
}

} // namespace

namespace {

// Positional reads fill their pieces one after another, leave the handle's position alone, see
// what the handle wrote, and report a short read with its total counts like CoreFileRead.
TEST_F(CoreFileTest, PositionalReadsGatherPiecesAndLeaveThePositionAlone) {
    const std::string path = File("spans.bin", "0123456789abcdef");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CoreFileSeek(file, 3, COREFILE_SEEK_BEGIN), 3);
    char a[4], b[5];
    // The pieces are filled in order from offset 2: four bytes "2345", then five from offset 6,
    // "6789a". An empty piece with a null pointer is allowed and adds nothing to the 9.
    const TFileSpan spans[] = {{a, 4}, {nullptr, 0}, {b, 5}};
    EXPECT_EQ(CoreFileReadSpansAt(file, spans, 3, 2, path.c_str(), 1), 9);
    EXPECT_EQ(std::string(a, 4), "2345");
    EXPECT_EQ(std::string(b, 5), "6789a");
    char c = 0;
    // The handle still stands at 3 from the seek, so it reads '3'; the write after it then covers
    // offsets 4 and 5.
    EXPECT_EQ(CoreFileRead(file, &c, 1, path.c_str(), 1), 1);
    EXPECT_EQ(c, '3');
    EXPECT_EQ(CoreFileWrite(file, "XY", 2, path.c_str(), 1), 2);
    // Reads back through the other route what the handle has just written, so written data must
    // not be hidden in a buffer.
    EXPECT_EQ(CoreFileReadAt(file, a, 4, 3, path.c_str(), 1), 4);
    EXPECT_EQ(std::string(a, 4), "3XY6");
    EXPECT_TRUE(boxes_.empty());

    char big[20];
    EXPECT_EQ(CoreFileReadAt(file, big, 20, 10, path.c_str(), 0), 6);
    EXPECT_TRUE(boxes_.empty());
    const TFileSpan past[] = {{a, 4}, {big, 16}};
    // Only 16 - 6 = 10 bytes are left for pieces of 4 and 16. The box names the totals, 20 and 10,
    // not the counts of the piece that fell short.
    EXPECT_EQ(CoreFileReadSpansAt(file, past, 2, 6, path.c_str(), 1), 10);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Erreur de lecture dans le fichier " + path + "\nRequis" + kNbsp + ": 20 Actuel" +
                             kNbsp + ": 10\n");
    EXPECT_EQ(CoreFileReadSpansAt(file, past, 2, -1, path.c_str(), 1), -1);
    const TFileSpan bad[] = {{nullptr, 4}};
    // A null pointer is refused once its length is not zero.
    EXPECT_EQ(CoreFileReadSpansAt(file, bad, 1, 0, path.c_str(), 1), -1);
    EXPECT_EQ(boxes_.size(), 1u);
    CoreFileClose(file);
    EXPECT_EQ(CoreFileReadAt(file, a, 4, 0, path.c_str(), 1), -1); // closed: nothing, no box
    EXPECT_EQ(boxes_.size(), 1u);
}

// The handle's own file is read after its name was given to another file or removed, and after a
// reopen gave it a new length.
TEST_F(CoreFileTest, PositionalReadsStayOnTheOpenedFile) {
    const std::string path = File("kept.bin", "original data");
    const std::string other = File("other.bin", "replacement!!");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    // The rename puts another file under the name before the first positional read, so opening the
    // path again at that point would give "replacement!!".
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    char text[8];
    EXPECT_EQ(CoreFileReadAt(file, text, 8, 0, path.c_str(), 1), 8);
    EXPECT_EQ(std::string(text, 8), "original");
    CoreFileClose(file);

    file = CoreFileOpen(path.c_str(), MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CoreFileReadAt(file, text, 4, 0, path.c_str(), 1), 4); // the descriptor is open now
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Offset 5 of "replacement!!" starts at "cement!!". The name is already gone, so the data can
    // come only from the file opened before.
    EXPECT_EQ(CoreFileReadAt(file, text, 8, 5, path.c_str(), 1), 8);
    EXPECT_EQ(std::string(text, 8), "cement!!");
    CoreFileClose(file);

    const std::string grow = File("grow.bin", "0123456789");
    file = CoreFileOpen(grow.c_str(), MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CoreFileReadAt(file, text, 4, 0, grow.c_str(), 1), 4);
    ASSERT_EQ(CoreFileReopen(&file, 20, 0, grow.c_str()), 20);
    EXPECT_EQ(CoreFileReadAt(file, text, 8, 8, grow.c_str(), 1), 8);
    // Bytes 8 and 9 are the old end of the file, and the six after them are the zeros added by
    // growing it to 20. The explicit length matters, as the text has zeros in it.
    EXPECT_EQ(std::string(text, 8), std::string("89") + std::string(6, '\0'));
    CoreFileClose(file);
    EXPECT_TRUE(boxes_.empty());
}

// Positional writes put their pieces one after another after what the handle wrote before, leave
// its position alone and never let its buffer answer with what they replaced; a handle opened for
// reading refuses them, and a full device is reported like a short write.
TEST_F(CoreFileTest, PositionalWritesGatherPiecesAndKeepTheHandleInStep) {
    const std::string path = File("wspans.bin", "0123456789abcdef");
    // Asking for a buffer makes the test meaningful: the handle now holds its own copy of data
    // that the positional write changes.
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READWRITE | MMIO_ALLOCBUF, 0);
    ASSERT_NE(file, nullptr);
    char text[8];
    EXPECT_EQ(CoreFileRead(file, text, 1, path.c_str(), 1), 1);  // the buffer holds the file now
    EXPECT_EQ(CoreFileWrite(file, "ab", 2, path.c_str(), 1), 2); // still in the buffer
    // Writable arrays, because the same span type also serves as a target for reads and takes no
    // string literals.
    char wx[] = "WX", yz[] = "YZ";
    const TFileSpan spans[] = {{wx, 2}, {nullptr, 0}, {yz, 2}};
    // W replaces the 'b' that the handle wrote at offset 2. If the buffer were flushed after this
    // write instead of before it, the 'b' would come back.
    EXPECT_EQ(CoreFileWriteSpansAt(file, spans, 3, 2, path.c_str(), 1), 4);
    // The handle stands at 3 after one byte read and two written, so it must see X, Y and Z from
    // the file, then the untouched 6.
    EXPECT_EQ(CoreFileRead(file, text, 4, path.c_str(), 1), 4);
    EXPECT_EQ(std::string(text, 4), "XYZ6");
    CoreFileClose(file);
    EXPECT_EQ(ReadFileText(path), "0aWXYZ6789abcdef");

    file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    // Refused with -1, and the contents checked after the close are unchanged.
    EXPECT_EQ(CoreFileWriteSpansAt(file, spans, 3, 0, path.c_str(), 0), -1);
    CoreFileClose(file);
    EXPECT_EQ(ReadFileText(path), "0aWXYZ6789abcdef");
    EXPECT_TRUE(boxes_.empty());

    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    file = CoreFileOpen("/dev/full", MMIO_WRITE, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CoreFileWriteSpansAt(file, spans, 3, 0, "/dev/full", 0), -1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_LT(CoreFileWriteSpansAt(file, spans, 3, 0, "/dev/full", 1), 4);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Erreur d'écriture dans le fichier /dev/full\nRequis"), std::string::npos);
    CoreFileClose(file);
}

} // namespace
