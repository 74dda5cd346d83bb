// The shared write-through cache file: the mutex name, write-through on unlock and at the end of
// a transaction, reloading what another handle wrote, the lock time-out, and two processes that
// fill one side-data cache at the same time.
#include "test_FileRelatedCacheSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <thread>

// TwoProcessesLoseNothing copies this list, because execve takes the complete environment of the
// new program and not additions to the present one.
extern char** environ;

using namespace frctest;

namespace {

// Both kinds of slash turn into '~', while the colon and the space stay as they are. The
// 15-character tag goes behind a short path, and a long one gives up its start for it.
TEST(LockedWriteThroughCacheFile, MutexNameFollowsThePathOrOverwritesItsStart) {
    struct Case {
        std::string path;
        std::string name;
    };
    // 1 + 120 + 1 + 128 = 250 characters. Overwriting the first 15 takes the leading slash and 14
    // of the 'a', which leaves the 106 'a' of the expected name.
    const std::string longPath = "/" + std::string(120, 'a') + "\\" + std::string(128, 'b');
    ASSERT_EQ(longPath.size(), 250u);
    const std::string shortPath = "c:\\v\\" + std::string(35, 'c');
    const Case cases[] = {
        {"/tmp/a b/x.woxc2", "~tmp~a b~x.woxc2WOXLWTCF_MUTEX_"},
        {shortPath, "c:~v~" + std::string(35, 'c') + "WOXLWTCF_MUTEX_"},
        // 250 + 15 reaches 258: the prefix takes the place of the first 15 characters.
        {longPath, "WOXLWTCF_MUTEX_" + std::string(106, 'a') + "~" + std::string(128, 'b')},
        // 243 + 15 = 258 as well; 242 + 15 stays below and appends.
        {std::string(243, 'd'), "WOXLWTCF_MUTEX_" + std::string(228, 'd')},
        {std::string(242, 'e'), std::string(242, 'e') + "WOXLWTCF_MUTEX_"},
        // Only 259 characters of the path count.
        {std::string(300, 'f'), "WOXLWTCF_MUTEX_" + std::string(244, 'f')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CLockedWriteThroughCacheFile::MutexNameFor(c.path.c_str())), c.name) << c.path;
}

TEST(LockedWriteThroughCacheFile, ChangesReachTheDiskOnReleaseOrAtTheEndOfTheHold) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "0123456789");
    CLockedWriteThroughCacheFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_TRUE(file.IsReloaded()); // just opened
    // Seek takes the shared lock by itself (state 1) and the first Write raises it to the
    // exclusive one (state 2); no explicit Lock is needed.
    file.Seek(2, CFile::begin);
    EXPECT_EQ(file.LockState(), 1);
    file.Write("ab", 2);
    EXPECT_EQ(file.LockState(), 2);
    EXPECT_EQ(testsupport::ReadFileText(path), "0123456789"); // still in memory
    EXPECT_EQ(file.Release(), 0);
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab456789");
    EXPECT_EQ(file.LockState(), 0);

    // A hold joins several writes into one write-back. Release answers 1 meanwhile, the state
    // stays 2 and the disk keeps its old text; EndHold then writes and unlocks.
    file.BeginHold();
    file.Seek(0, CFile::end);
    file.Write("XY", 2);
    EXPECT_EQ(file.Release(), 1); // held
    EXPECT_EQ(file.LockState(), 2);
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab456789");
    EXPECT_EQ(file.EndHold(), 0);
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab456789XY");
    EXPECT_EQ(file.LockState(), 0);

    // The length reaches the disk at once.
    file.SetLength(5);
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab4");
    file.Release();
    // Seeking past the end and writing leaves zeros in the gap on the disk too.
    file.Seek(8, CFile::begin);
    file.Write("Z", 1);
    // Flush writes the image back without a Release, so the disk can be checked while the file is
    // still in use.
    file.Flush();
    // The file was 5 bytes long, so bytes 5 to 7 are the gap and the Z at offset 8 makes 9 bytes.
    // The explicit length keeps the string from ending at its first zero.
    EXPECT_EQ(testsupport::ReadFileText(path), std::string("01ab4\0\0\0Z", 9));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(LockedWriteThroughCacheFile, DirtySpanCoversEveryWriteAndIsCutByTheLength) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, std::string(200, '.'));
    struct Step {
        int offset; // -1: SetLength(count)
        int count;
        uint32_t start, length;
    };
    // One span covers the changes, including untouched bytes between them: 100..110 joined with
    // 40..45 gives 40..110, which is 70 bytes. A length of 50 cuts that to 40..50, and a length of
    // 30 lies before the span and empties it to 0, 0.
    const Step steps[] = {
        {100, 10, 100, 10}, {40, 5, 40, 70}, {-1, 50, 40, 10},
        {-1, 30, 0, 0},     {10, 5, 10, 5},  {-1, 12, 10, 2},
    };
    CLockedWriteThroughCacheFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite));
    file.BeginHold();
    for (const Step& step : steps) {
        if (step.offset < 0) {
            file.SetLength(ULONGLONG(step.count));
        } else {
            file.Seek(step.offset, CFile::begin);
            file.Write(std::string(size_t(step.count), 'w').data(), UINT(step.count));
        }
        EXPECT_EQ(file.DirtyStart(), step.start) << step.offset << "," << step.count;
        EXPECT_EQ(file.DirtyLength(), step.length) << step.offset << "," << step.count;
    }
    // The last length was 12, so the write-back leaves the ten dots that no step touched and the
    // two 'w' that survived the cut.
    file.EndHold();
    EXPECT_EQ(testsupport::ReadFileText(path), std::string(10, '.') + "ww");
}

TEST(LockedWriteThroughCacheFile, OtherHandlesSeeEveryWriteEvenOfTheSameSize) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "aaaa");
    CLockedWriteThroughCacheFile a, b;
    ASSERT_TRUE(a.Open(path.c_str(), CFile::modeReadWrite));
    ASSERT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));
    char got[5] = {};
    for (int round = 0; round < 200; ++round) {
        // Quick writes of the same size, many inside one tick of the system's clock.
        const std::string text(4, char('a' + round % 26));
        a.Seek(0, CFile::begin);
        a.Write(text.data(), 4);
        // Release puts the change on the disk, so b can find it only after this call.
        a.Release();
        // The flag stays set until it is cleared, so it is reset before the lock whose reload is
        // to be observed.
        b.ClearReloaded();
        b.Seek(0, CFile::begin);
        ASSERT_EQ(b.Read(got, 4), 4u);
        b.Release();
        ASSERT_EQ(std::string(got, 4), text) << round;
        EXPECT_TRUE(b.IsReloaded());
    }
    b.ClearReloaded();
    EXPECT_EQ(b.GetLength(), 4u);
    b.Release();
    EXPECT_FALSE(b.IsReloaded()); // nothing changed since
}

TEST(LockedWriteThroughCacheFile, LockTimesOutWithALockViolation) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "x");
    // Hands the turn between the threads: at 1 the holder has its exclusive lock, at 2 it may let
    // go. This way b is sure to meet a locked file.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        CLockedWriteThroughCacheFile a;
        ASSERT_TRUE(a.Open(path.c_str(), CFile::modeReadWrite));
        a.Lock(TRUE);
        stage = 1;
        while (stage != 2)
            Sleep(1);
        a.Release();
    });
    while (stage != 1)
        Sleep(1);
    CLockedWriteThroughCacheFile b(50);
    // Opening succeeds while the other handle holds its lock; it is Lock that waits and gives up
    // after the short time-out passed to the constructor.
    ASSERT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));
    int cause = -1;
    LONG error = 0;
    try {
        b.Lock(FALSE);
    } catch (CFileException* e) {
        // MFC exceptions are thrown as pointers and freed by the catcher, so the cause and the
        // system error are copied out before Delete.
        cause = e->m_cause;
        error = e->m_lOsError;
        e->Delete();
    }
    EXPECT_EQ(b.LockState(), 0);
    stage = 2;
    holder.join();
    EXPECT_EQ(cause, CFileException::lockViolation);
    EXPECT_EQ(error, 33);
    EXPECT_EQ(b.Lock(FALSE), 1); // free again
    b.Release();
}

TEST(LockedWriteThroughCacheFile, AHolderThatEndsWhileLockedLeavesTheFileUsable) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "abcd");
    CLockedWriteThroughCacheFile b(2000);
    ASSERT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));
    char got[4];
    // Reading once gives b an image from before the child's change. It then releases, because the
    // child needs the exclusive lock, and clears the flag, so that a later reload can be told from
    // this one.
    ASSERT_EQ(b.Read(got, 4), 4u);
    b.Release();
    b.ClearReloaded();

    // A process killed in the middle of a change: the system lets its byte range go.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLockedWriteThroughCacheFile a;
        if (!a.Open(path.c_str(), CFile::modeReadWrite))
            _exit(2);
        a.Seek(0, CFile::begin);
        a.Write("zz", 2);
        // _exit runs no destructors, so the object gets no chance to write "zz" back or to unlock.
        // Exit code 0 confirms that the child really ended in the exclusive state.
        _exit(a.LockState() == 2 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // A thread that ended owning the mutex: it is taken as abandoned and the image read anew.
    std::thread holder([&] {
        // The name comes from the class itself, so this is the same mutex that b waits for.
        HANDLE mutex = CreateMutexA(nullptr, FALSE, CLockedWriteThroughCacheFile::MutexNameFor(path.c_str()));
        ASSERT_NE(mutex, nullptr);
        // The killed process above left the mutex abandoned already; either way this thread owns it.
        const DWORD waited = WaitForSingleObject(mutex, 0);
        ASSERT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) << waited;
    });
    // The thread has ended without ReleaseMutex, which is what makes the mutex abandoned for the
    // next one that waits.
    holder.join();
    EXPECT_EQ(b.Lock(FALSE), 1);
    // An abandoned mutex makes b read the file again, although the four bytes on the disk are
    // still the ones it had loaded.
    EXPECT_TRUE(b.IsReloaded());
    b.Seek(0, CFile::begin);
    ASSERT_EQ(b.Read(got, 4), 4u);
    EXPECT_EQ(std::string(got, 4), "abcd"); // the change never written stays unwritten
    b.Release();
}

// Answers 0 when the file cannot be looked up. The struct keyword is needed because stat is also
// the name of the function.
uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// What lslocks (util-linux) sees of the cache file: a write lock while changing, a read lock while
// reading, none after the release.
TEST(LockedWriteThroughCacheFile, LslocksSeesTheByteRangeLockOfEachState) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("locks.woxc2");
    testsupport::WriteFileText(path, "0123456789");
    std::string probe;
    // Without the tool the pipeline below would print nothing, which looks just like a released
    // file, so its absence has to be found out first.
    if (testsupport::RunCommand("lslocks --version 2>/dev/null", &probe) != 0)
        GTEST_SKIP() << "lslocks not installed";
    auto locksOnFile = [&] {
        std::string out;
        // Locks of open file descriptions carry no process, so lslocks names them by inode.
        const std::string inode = std::to_string(
            std::filesystem::status(path).type() == std::filesystem::file_type::regular ? InodeOf(path) : 0);
        // awk prints the mode of the rows with this inode, sort -u folds equal ones, and tr turns
        // each line end into a blank. Hence the blank behind the expected "WRITE " and "READ ".
        testsupport::RunCommand("lslocks --noheadings --raw -o INODE,MODE 2>/dev/null | awk '$1 == " + inode +
                                    " {print $2}' | sort -u | tr '\\n' ' '",
                                &out);
        return out;
    };
    CLockedWriteThroughCacheFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite));
    const struct {
        int state; // 2 exclusive, 1 shared, 0 released
        const char* mode;
    } steps[] = {{2, "WRITE "}, {0, ""}, {1, "READ "}, {0, ""}};
    for (const auto& step : steps) {
        if (step.state)
            file.Lock(step.state == 2 ? TRUE : FALSE);
        else
            file.Release();
        EXPECT_EQ(locksOnFile(), step.mode) << step.state;
    }
}

TEST(LockedWriteThroughCacheFile, AnUnopenedFileAnswersWithoutLocking) {
    testsupport::ScopedTempDir dir;
    CLockedWriteThroughCacheFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(dir.file("missing").c_str(), CFile::modeReadWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.IsOpen());
    // -1 sets a file that is not open apart from the lock states 0 to 2. Read and GetLength answer
    // 0 in that case and leave the state at 0.
    EXPECT_EQ(file.Lock(TRUE), -1);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.LockState(), 0);
    EXPECT_EQ(file.Release(), 0);
    // A failed Open leaves the object usable, so the same one is opened again here, this time
    // creating the file.
    ASSERT_TRUE(file.Open(dir.file("made").c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
}

// ---------------------------------------------------------------------------------------------
// Two processes.

constexpr int kEntries = 120;

// Both processes run this on the same folder, with different prefixes so that their entries do not
// collide. It returns void because the ASSERT macros leave a function by a plain return.
void WriteEntries(const std::string& folder, const char* who) {
    CLockedWriteThroughCacheFileFactory factory;
    CFileRelatedCacheObject cache(&factory);
    for (int i = 0; i < kEntries; ++i) {
        const std::string media = folder + "/" + who + std::to_string(i) + ".jpg";
        // The length varies from entry to entry, by 0 to 78 '#' characters. For "child" and 8 the
        // text is "child:8" and 13 of them, 20 bytes.
        const std::string data =
            std::string(who) + ":" + std::to_string(i) + std::string(size_t(i % 7) * 13, '#');
        ASSERT_TRUE(cache.SelectFile(media.c_str(), nullptr)) << i;
        ASSERT_TRUE(cache.WriteObject(1, data.data(), unsigned(data.size()), 0, unsigned(data.size()))) << i;
        // Grow the object now and then, so that blocks move while the other process writes.
        if (i % 5 == 0) {
            const std::string more = data + "+grown";
            ASSERT_TRUE(cache.WriteObject(1, more.data(), unsigned(more.size()), 0, unsigned(more.size())))
                << i;
        }
        ASSERT_TRUE(cache.WriteObject(2, &i, sizeof i, 0, sizeof i)) << i;
        // At 10, 21, 32 and so on the entry before is removed again, so the numbers with remainder
        // 9 disappear while the other process is writing.
        if (i % 11 == 10)
            cache.RemoveFile((folder + "/" + who + std::to_string(i - 1) + ".jpg").c_str(), nullptr);
    }
}

// Repeats the text rule of WriteEntries and has to change together with it. Number 15 gives
// "parent:15", 13 '#' and "+grown", as 15 is a multiple of 5.
std::string Expected(const char* who, int i) {
    std::string data = std::string(who) + ":" + std::to_string(i) + std::string(size_t(i % 7) * 13, '#');
    return i % 5 == 0 ? data + "+grown" : data;
}

// The DISABLED_ prefix keeps this out of normal runs. The parent starts it through a filter and
// the switch for disabled tests, and hands over the folder and the runtime directory in two
// environment variables.
TEST(LockedWriteThroughCacheFileChild, DISABLED_WritesEntries) {
    const char* folder = std::getenv("MOVANTO_LWTCF_CHILD_FOLDER");
    const char* runtime = std::getenv("MOVANTO_LWTCF_CHILD_RUNTIME");
    if (!folder || !runtime)
        GTEST_SKIP() << "started by TwoProcessesLoseNothing only";
    setenv("XDG_RUNTIME_DIR", runtime, 1); // the parent's named mutexes
    WriteEntries(folder, "child");
}

TEST(LockedWriteThroughCacheFile, TwoProcessesLoseNothing) {
    testsupport::ScopedTempDir dir;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("MOVANTO_LWTCF_CHILD_FOLDER=" + dir.str());
    env.push_back(std::string("MOVANTO_LWTCF_CHILD_RUNTIME=") + std::getenv("XDG_RUNTIME_DIR"));
    // These pointers lead into the strings of env, so env must be complete before they are taken
    // and must stay unchanged until execve.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "test_core";
    std::string filter = "--gtest_filter=LockedWriteThroughCacheFileChild.DISABLED_WritesEntries";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {name.data(), filter.data(), disabled.data(), nullptr};
    // The arguments and the environment are built before the fork, since a child forked from a
    // program with several threads may make only async-signal-safe calls until it execs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        // Starts this same test program anew, so the child shares no cache objects or handles in
        // memory with the parent; the two meet only through the file and the named mutex.
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    // Runs while the child is writing, which is the point of the test: the two compete for the
    // lock at nearly every entry.
    WriteEntries(dir.str(), "parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A child that skipped its test would end with 0 too, but then its entries would be missing
    // below.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    bool ok = false;
    auto entries = Walk(ReadBytes(CacheFileOf(dir)), &ok);
    ASSERT_TRUE(ok);
    for (const char* who : {"parent", "child"}) {
        for (int i = 0; i < kEntries; ++i) {
            const std::string entry = std::string(who) + std::to_string(i) + ".jpg";
            // Entry 9 went when 10 was written, 20 when 21 was, and so on. 119 has remainder 9 as
            // well, but the loop ended before 120, so it must still be there.
            if (i % 11 == 9 && i + 1 < kEntries) {
                EXPECT_EQ(entries.count(entry), 0u) << entry;
                continue;
            }
            ASSERT_EQ(entries.count(entry), 1u) << entry;
            EXPECT_EQ(entries[entry][1], Expected(who, i)) << entry;
            int32_t number = -1;
            ASSERT_EQ(entries[entry][2].size(), sizeof number) << entry;
            std::memcpy(&number, entries[entry][2].data(), sizeof number);
            EXPECT_EQ(number, i) << entry;
        }
    }
}

} // namespace

// A write-back that the disk refuses (a process allowed files of 64 KB at most, as a full disk
// would): the caller gets the file exception, nothing half-written stays in the image, and the
// next lock reads the disk's file again.
TEST(LockedWriteThroughCacheFile, AWriteBackTheDiskRefusesIsReportedAndTheImageReloaded) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("full.bin");
    testsupport::WriteFileText(path, "0123456789");
    // The size limit holds for a whole process, so it is set in a child. The findings come back as
    // bits of the exit code: 1 + 2 + 4 + 8 = 15 when everything holds.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ would end the process by default; ignored, it lets the oversized write fail with
        // an error that the file class can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = 0;
        CLockedWriteThroughCacheFile file;
        if (!file.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive))
            _exit(100);
        // 10 + 200000 bytes lie far above the limit of 65536, so the write-back in Release cannot
        // succeed.
        std::vector<char> big(200000, 'b');
        file.Seek(0, CFile::end);
        file.Write(big.data(), UINT(big.size()));
        try {
            file.Release();
        } catch (CException* e) {
            result |= 1; // reported
            e->Delete();
        }
        if (file.LockState() == 0)
            result |= 2; // unlocked
        file.ClearReloaded();
        char head[4] = {};
        file.SeekToBegin();
        const UINT got = file.Read(head, 4);
        if (file.IsReloaded())
            result |= 4; // read again
        // Part of the refused write may have reached the disk up to the limit, so only the first
        // bytes and an upper bound of the length are tested.
        if (got == 4 && std::memcmp(head, "0123", 4) == 0 && file.GetLength() <= 65536)
            result |= 8; // the disk's content, not the refused image
        try {
            file.Release();
            file.Close();
        } catch (CException* e) {
            e->Delete();
        }
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 15) << "1 reported, 2 unlocked, 4 reloaded, 8 disk content";
    EXPECT_EQ(testsupport::ReadFileText(path).substr(0, 10), "0123456789");
}
