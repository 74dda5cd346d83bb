// The shared write-through cache file: the mutex name, write-through on unlock and at the end of
// a transaction, reloading what another handle wrote, the lock time-out, and two processes that
// fill one side-data cache at the same time.
#include "test_FileRelatedCacheSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

extern char** environ;

using namespace frctest;

namespace {

TEST(LockedWriteThroughCacheFile, MutexNameReplacesEverySeparator) {
    EXPECT_EQ(CLockedWriteThroughCacheFile::MutexNameFor("/tmp/a b/x.woxc2"),
              "WOXLWTCF_MUTEX_~tmp~a b~x.woxc2");
    EXPECT_EQ(CLockedWriteThroughCacheFile::MutexNameFor("c:\\v\\cd-1.woxc2"),
              "WOXLWTCF_MUTEX_c:~v~cd-1.woxc2");
}

TEST(LockedWriteThroughCacheFile, ChangesReachTheDiskOnUnlockOrAtTheEndOfTheTransaction) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "0123456789");
    CLockedWriteThroughCacheFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_TRUE(file.NeedsReload()); // just opened
    file.Seek(2, CFile::begin);
    file.Write("ab", 2);
    EXPECT_EQ(testsupport::ReadFileText(path), "0123456789"); // still in memory
    file.Unlock();
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab456789");

    file.BeginTransaction();
    file.Seek(0, CFile::end);
    file.Write("XY", 2);
    file.Unlock(); // held by the transaction
    file.SetLength(5);
    file.Unlock();
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab456789");
    file.EndTransaction();
    EXPECT_EQ(testsupport::ReadFileText(path), "01ab4");
    EXPECT_FALSE(file.IsLocked());

    // Seeking past the end and writing fills the gap on the disk too.
    file.Seek(8, CFile::begin);
    file.Write("Z", 1);
    file.Unlock();
    EXPECT_EQ(testsupport::ReadFileText(path), std::string("01ab4\0\0\0Z", 9));
    file.Close();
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
        a.Unlock();
        b.ClearReload();
        b.Seek(0, CFile::begin);
        ASSERT_EQ(b.Read(got, 4), 4u);
        b.Unlock();
        ASSERT_EQ(std::string(got, 4), text) << round;
        EXPECT_TRUE(b.NeedsReload());
    }
    b.ClearReload();
    EXPECT_EQ(b.GetLength(), 4u);
    b.Unlock();
    EXPECT_FALSE(b.NeedsReload()); // nothing changed since
}

TEST(LockedWriteThroughCacheFile, LockTimesOutWithALockViolation) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "x");
    std::atomic<int> stage{0};
    std::thread holder([&] {
        CLockedWriteThroughCacheFile a;
        ASSERT_TRUE(a.Open(path.c_str(), CFile::modeReadWrite));
        a.LockForWrite();
        stage = 1;
        while (stage != 2)
            Sleep(1);
        a.Unlock();
    });
    while (stage != 1)
        Sleep(1);
    CLockedWriteThroughCacheFile b(50);
    ASSERT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));
    int cause = -1;
    LONG error = 0;
    try {
        b.LockForRead();
    } catch (CFileException* e) {
        cause = e->m_cause;
        error = e->m_lOsError;
        e->Delete();
    }
    stage = 2;
    holder.join();
    EXPECT_EQ(cause, CFileException::lockViolation);
    EXPECT_EQ(error, 33);
    b.LockForRead(); // free again
    b.Unlock();
}

TEST(LockedWriteThroughCacheFile, DamagedOrMissingFilesFailCleanly) {
    testsupport::ScopedTempDir dir;
    CLockedWriteThroughCacheFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(dir.file("missing").c_str(), CFile::modeReadWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.IsOpen());
    bool threw = false;
    try {
        file.LockForRead();
    } catch (CFileException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    ASSERT_TRUE(file.Open(dir.file("made").c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
}

// ---------------------------------------------------------------------------------------------
// Two processes.

constexpr int kEntries = 120;

void WriteEntries(const std::string& folder, const char* who) {
    CLockedWriteThroughCacheFileFactory factory;
    CFileRelatedCacheObject cache(&factory);
    for (int i = 0; i < kEntries; ++i) {
        const std::string media = folder + "/" + who + std::to_string(i) + ".jpg";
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
        if (i % 11 == 10)
            cache.RemoveFile((folder + "/" + who + std::to_string(i - 1) + ".jpg").c_str(), nullptr);
    }
}

std::string Expected(const char* who, int i) {
    std::string data = std::string(who) + ":" + std::to_string(i) + std::string(size_t(i % 7) * 13, '#');
    return i % 5 == 0 ? data + "+grown" : data;
}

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
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "test_core";
    std::string filter = "--gtest_filter=LockedWriteThroughCacheFileChild.DISABLED_WritesEntries";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {name.data(), filter.data(), disabled.data(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    WriteEntries(dir.str(), "parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    bool ok = false;
    auto entries = Walk(ReadBytes(CacheFileOf(dir)), &ok);
    ASSERT_TRUE(ok);
    for (const char* who : {"parent", "child"}) {
        for (int i = 0; i < kEntries; ++i) {
            const std::string entry = std::string(who) + std::to_string(i) + ".jpg";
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
