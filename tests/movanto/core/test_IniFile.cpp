// CWOXIniFile: shared objects and proxies, files told apart by their path, merged saves across
// processes, direct access, typed values and binary blocks.
#include "core/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is used to hand a copy of the environment to
// the child process.
extern char** environ;

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs a test with the registry active, so that proxies share parsed files. Tests that need the
// registry absent or failing use plain TEST instead.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitIniFileRegistry()); }
    void TearDown() override { FreeIniFileRegistry(); }

    std::string Value(CWOXIniFile& ini, const char* section, const char* key) {
        // INI_NO_ENTRY as the default lets a test tell a missing key from an empty value. The text
        // is copied into a std::string, so it does not depend on how long the returned object
        // lives.
        return static_cast<const char*>(ini.GetCString(section, key, INI_NO_ENTRY));
    }

    testsupport::ScopedTempDir dir;
};

// Opens a proxy on the path and releases it with the object.
struct Proxy {
    // The object is reference counted: AddRef here pairs with Release in the destructor. Copying
    // is deleted because two copies would release a single reference twice. The check is an EXPECT
    // since an ASSERT contains a return statement that a constructor does not accept.
    explicit Proxy(const std::string& path) {
        ini = new CWOXIniFile;
        ini->AddRef();
        EXPECT_TRUE(ini->Open(path.c_str(), nullptr));
    }
    ~Proxy() { ini->Release(); }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    CWOXIniFile* operator->() { return ini; }
    CWOXIniFile& operator*() { return *ini; }
    CWOXIniFile* ini;
};

// Byte i is (i * 7 + 3) & 0xFF, so the block starts 03, 0a, 11. As 7 is odd, 256 neighbouring
// bytes are all different, and a shifted or swapped part cannot compare equal by chance.
std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<BYTE>((i * 7 + 3) & 0xFF);
    return data;
}

} // namespace

TEST_F(IniFileTest, OpensOfOneFileShareOneParsedObject) {
    std::string path = dir.file("a.ini");
    Proxy first(path);
    // The folder "sub" is not created, so the path has to be reduced as text: "./" and "sub/.."
    // drop out and the name of the first proxy remains.
    Proxy second(dir.str() + "/./sub/../a.ini");
    ASSERT_TRUE(first->IsProxy());
    EXPECT_FALSE(first->IsDirect());
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(GetSharedIniFile(path.c_str(), nullptr),
              GetSharedIniFile((dir.str() + "//a.ini").c_str(), nullptr));
    EXPECT_TRUE(first->WriteString("Main", "key", "value"));
    // Visible through the other proxy before any save, and with other letter case in both names.
    EXPECT_EQ(Value(*second, "main", "KEY"), "value");
    // Saving through the second proxy writes the change made through the first, since both stand
    // for one object.
    EXPECT_TRUE(second->Save());
    EXPECT_NE(testsupport::ReadFileText(path).find("key=value"), std::string::npos);
}

TEST_F(IniFileTest, FilesWithTheSameHashStaySeparate) {
    // "a~" and "b]" give the same hash in any context: 33 * 'a' + '~' == 33 * 'b' + ']'.
    std::string one = dir.file("a~.ini");
    std::string two = dir.file("b].ini");
    // A precondition of the test: both pairs add 3327 to the hash, so only a comparison of the
    // paths can keep the two files apart.
    ASSERT_EQ(HashIniFilePath(one.c_str()), HashIniFilePath(two.c_str()));
    Proxy a(one);
    Proxy b(two);
    EXPECT_NE(GetSharedIniFile(one.c_str(), nullptr), GetSharedIniFile(two.c_str(), nullptr));
    a->WriteString("S", "k", "one");
    b->WriteString("S", "k", "two");
    EXPECT_EQ(Value(*a, "S", "k"), "one");
    EXPECT_EQ(Value(*b, "S", "k"), "two");
    // Letter case names different files here.
    Proxy upper(dir.file("A~.ini"));
    // The hash ignores letter case, so this path collides with "a~.ini" as well; finding no entry
    // shows that the path comparison is exact.
    EXPECT_EQ(Value(*upper, "S", "k"), INI_NO_ENTRY);
}

TEST(IniFileHash, LowerCasedDjb2WithTopBitCleared) {
    // Traced from the seed 5381: 5381 * 33 + 97 = 177670, then * 33 + 98 = 5863208, then * 33 + 99
    // = 193485963.
    EXPECT_EQ(HashIniFilePath("abc"), 193485963);
    EXPECT_EQ(HashIniFilePath("ABC"), HashIniFilePath("abc"));
    EXPECT_EQ(HashIniFilePath(""), 5381);
    // A long path overflows 32 bits many times; with the top bit cleared the result still cannot
    // be negative.
    EXPECT_GE(HashIniFilePath("/a/very/long/path/name/that/overflows/the/hash/many/times.ini"), 0);
}

TEST_F(IniFileTest, SavesMergeWithChangesMadeOnDisk) {
    std::string path = dir.file("merge.ini");
    testsupport::WriteFileText(path, "[S]\nold=1\ngone=1\n");
    {
        // The proxy loads the first version of the file here, so the keys written to disk later
        // are unknown to it until the save.
        Proxy ini(path);
        ini->WriteString("S", "mine", "A");
        // A null value deletes the key. The deletion must be remembered as a change, because the
        // file on disk still contains gone=1 when the merge happens.
        ini->WriteString("S", "gone", nullptr);
        // Another program changes the file meanwhile.
        testsupport::WriteFileText(path, "[S]\nold=1\ngone=1\ntheirs=B\n[T]\nx=1\n");
        ASSERT_TRUE(ini->Save());
        // The merged file is now what this process sees.
        EXPECT_EQ(Value(*ini, "S", "theirs"), "B");
    }
    // Read after the proxy is released, so this also shows that letting go did not undo the merge.
    std::string text = testsupport::ReadFileText(path);
    EXPECT_NE(text.find("mine=A"), std::string::npos) << text;
    EXPECT_NE(text.find("theirs=B"), std::string::npos) << text;
    EXPECT_NE(text.find("[T]"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone="), std::string::npos) << text;
}

namespace {

constexpr int kRounds = 20;

// One round of a program sharing the file: open, write one key, save, let go of the file.
bool WriteRound(const std::string& path, const char* section, int i) {
    // Each step runs only if the previous one succeeded, but the release and the registry clearing
    // happen in any case. The proxy goes first, so that clearing drops the last hold on the shared
    // object and the next round reads the other process's keys from disk.
    CWOXIniFile* ini = new CWOXIniFile;
    ini->AddRef();
    bool ok = ini->Open(path.c_str(), nullptr);
    ok = ok && ini->WriteInt(section, ("k" + std::to_string(i)).c_str(), i);
    ok = ok && ini->Save();
    ini->Release();
    ClearIniFileRegistry(); // the next round loads the file again
    return ok;
}

} // namespace

// The second program of TwoProcessesKeepEachOthersKeys, started by it as a fresh process.
TEST(IniFileChildProcess, DISABLED_WritesRounds) {
    // The DISABLED_ prefix keeps this out of normal runs. The two variables cover a run by hand
    // with disabled tests switched on: without them the test is skipped.
    const char* path = std::getenv("MOVANTO_INI_CHILD_FILE");
    const char* runtime = std::getenv("MOVANTO_INI_CHILD_RUNTIME");
    if (!path || !runtime)
        GTEST_SKIP() << "started by TwoProcessesKeepEachOthersKeys only";
    // Has to come before InitIniFileRegistry, which sets up its named mutex under this folder;
    // with another folder the two processes would not lock each other out.
    setenv("XDG_RUNTIME_DIR", runtime, 1); // the parent's named objects
    ASSERT_TRUE(InitIniFileRegistry());
    for (int i = 0; i < kRounds; ++i)
        EXPECT_TRUE(WriteRound(path, "Child", i)) << i;
    FreeIniFileRegistry();
}

TEST_F(IniFileTest, TwoProcessesKeepEachOthersKeys) {
    std::string path = dir.file("shared.ini");
    testsupport::WriteFileText(path, "[S]\nbase=0\n");
    // The child runs this test program afresh (a forked copy of a threaded process may inherit
    // locks that nobody will release).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("MOVANTO_INI_CHILD_FILE=" + path);
    env.push_back(std::string("MOVANTO_INI_CHILD_RUNTIME=") + std::getenv("XDG_RUNTIME_DIR"));
    // The pointers are taken only once env has its final size. A later push_back could move the
    // strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    // execve finds the end of the list by this null pointer.
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=IniFileChildProcess.DISABLED_WritesRounds";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string name = "test_core";
    char* argv[] = {name.data(), filter.data(), disabled.data(), nullptr};
    // The argument and environment lists are complete before the fork, so the child needs only
    // system calls and does not touch the heap, whose lock another thread might have held.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execve("/proc/self/exe", argv, envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and buffers copied from the
        // parent, and 127 fails the exit status check below.
        _exit(127);
    }
    // The parent writes for as long as the child runs, so that their saves meet.
    bool ok = true;
    int rounds = 0;
    int status = 0;
    bool childDone = false;
    // Runs at least kRounds rounds and goes on while the child is alive; the upper bound ends the
    // loop even if the child hangs.
    while ((rounds < kRounds || !childDone) && rounds < 100000) {
        // The call stands before "&& ok", so a failed round does not stop the following ones from
        // running.
        ok = WriteRound(path, "Parent", rounds++) && ok;
        // With WNOHANG the call returns 0 while the child still runs. Once it has been collected
        // it must not be waited for again, which childDone prevents.
        if (!childDone && waitpid(child, &status, WNOHANG) == child)
            childDone = true;
    }
    if (!childDone) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ok);
    Proxy check(path);
    // Looks for the key of each round, since one save that overwrote the other side's work would
    // lose just a few. The default -1 cannot be mistaken for a round number, as these start at 0.
    for (int i = 0; i < rounds; ++i)
        EXPECT_EQ(check->GetInt("Parent", ("k" + std::to_string(i)).c_str(), -1), i) << i;
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(check->GetInt("Child", ("k" + std::to_string(i)).c_str(), -1), i) << i;
    EXPECT_EQ(check->GetInt("S", "base", -1), 0);
}

TEST_F(IniFileTest, OwnerSavesWhenTheRegistryLetsGo) {
    std::string path = dir.file("late.ini");
    {
        Proxy ini(path);
        ini->WriteInt("S", "n", 5);
        ClearIniFileRegistry(); // the proxy still holds the shared object
        EXPECT_EQ(ini->GetInt("S", "n", 0), 5);
    }
    // Save was not called: the write happened when the proxy, the last holder after the registry
    // was cleared, released the object.
    EXPECT_NE(testsupport::ReadFileText(path).find("n=5"), std::string::npos);
    Proxy again(path); // registered and loaded anew
    EXPECT_EQ(again->GetInt("S", "n", 0), 5);
}

TEST_F(IniFileTest, OtherFileArgumentReachesThatFile) {
    std::string mine = dir.file("mine.ini");
    std::string other = dir.file("other.ini");
    Proxy ini(mine);
    // The fourth argument redirects this one call; the proxy's own file stays without the key, as
    // the last check shows.
    EXPECT_TRUE(ini->WriteString("S", "k", "there", other.c_str()));
    EXPECT_EQ(static_cast<const char*>(ini->GetCString("S", "k", "", other.c_str())), std::string("there"));
    EXPECT_EQ(Value(*ini, "S", "k"), INI_NO_ENTRY);
}

TEST(IniFileDirect, WithoutRegistryTheProfileFunctionsServe) {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("direct.ini");
    // A precondition: with an active registry the proxy would share a parsed file instead of
    // working directly on the disk.
    ASSERT_FALSE(IsIniFileRegistryActive());
    Proxy ini(path);
    EXPECT_TRUE(ini->IsDirect());
    EXPECT_FALSE(ini->IsLoaded());
    EXPECT_TRUE(ini->WriteInt("S", "n", 7));
    EXPECT_EQ(ini->GetInt("S", "n", 0), 7);
    EXPECT_TRUE(ini->Save()); // nothing held in memory
    // The proxy is still open here, so the value reached the file through the write and not
    // through a release.
    EXPECT_NE(testsupport::ReadFileText(path).find("n=7"), std::string::npos);
    DWORD size = 0;
    EXPECT_FALSE(ini->GetBinary("S", "none", nullptr, &size, nullptr, 0));
}

TEST(IniFileStartup, RegistryWithoutItsMutexIsAStartupError) {
    testsupport::ScopedTempDir dir;
    // The folder of the named objects cannot be made: a file stands where it should be.
    testsupport::WriteFileText(dir.file("movanto"), "");
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may no longer be valid after the setenv below.
    std::string previous = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    bool started = InitIniFileRegistry();
    // Put back before the checks, so later tests get the folder again whatever the outcome here.
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_FALSE(IsIniFileRegistryActive());
    // Freeing is allowed after a failed start as well.
    FreeIniFileRegistry();
}

TEST_F(IniFileTest, TypedValuesRoundTrip) {
    Proxy ini(dir.file("typed.ini"));
    // The smallest 64-bit value has no positive counterpart, so code that parses the digits first
    // and negates afterwards would overflow on it.
    EXPECT_TRUE(ini->WriteInt64("T", "big", INT64_MIN));
    EXPECT_TRUE(ini->WriteUInt("T", "u", 4294967295u));
    EXPECT_TRUE(ini->WriteInt("T", "i", -12));
    EXPECT_TRUE(ini->WriteDouble("T", "d", 2.5));
    EXPECT_EQ(ini->GetInt64("T", "big", 0), INT64_MIN);
    // Compared as text, since 4294967295 written through a signed int would appear as -1.
    EXPECT_EQ(Value(*ini, "T", "u"), "4294967295");
    EXPECT_EQ(ini->GetIntValue("T", "i", 0), -12);
    EXPECT_DOUBLE_EQ(ini->GetDouble("T", "d", 0.0), 2.5);
    // Doubles are stored with six decimals.
    EXPECT_EQ(Value(*ini, "T", "d"), "2.500000");
    EXPECT_EQ(ini->GetInt64("T", "missing", 77), 77);
    EXPECT_DOUBLE_EQ(ini->GetDouble("T", "missing", -1.25), -1.25);
    ini->WriteString("T", "text", "abc");
    // A text that holds no number gives the default, just like a missing key.
    EXPECT_EQ(ini->GetInt64("T", "text", 9), 9);
}

TEST_F(IniFileTest, BinaryBlocksUseTheKeyOrParts) {
    Proxy ini(dir.file("bin.ini"));
    std::vector<BYTE> small = Pattern(500);
    std::vector<BYTE> large = Pattern(501);
    // 500 bytes make 1000 hex digits, the most that one key takes. With 501 bytes the value is
    // split: large_0 has 1000 digits, large_1 has the last 2, and the plain key "large" is absent.
    ASSERT_TRUE(ini->WriteBinary("B", "small", small.data(), 500));
    ASSERT_TRUE(ini->WriteBinary("B", "large", large.data(), 501));
    EXPECT_EQ(Value(*ini, "B", "small").size(), 1000u);
    EXPECT_EQ(Value(*ini, "B", "small_0"), INI_NO_ENTRY);
    EXPECT_EQ(Value(*ini, "B", "large"), INI_NO_ENTRY);
    EXPECT_EQ(Value(*ini, "B", "large_0").size(), 1000u);
    EXPECT_EQ(Value(*ini, "B", "large_1"), "af"); // byte 500: (500 * 7 + 3) & 0xFF
    EXPECT_EQ(Value(*ini, "B", "small").substr(0, 6), "030a11");

    DWORD size = 0;
    // A null buffer asks only for the size.
    ASSERT_TRUE(ini->GetBinary("B", "large", nullptr, &size, nullptr, 0));
    EXPECT_EQ(size, 501u);
    std::vector<BYTE> back(501);
    // The size goes in as the room in the buffer and comes out as the bytes delivered, so it is
    // set again before each read.
    size = 501;
    ASSERT_TRUE(ini->GetBinary("B", "large", back.data(), &size, nullptr, 0));
    EXPECT_EQ(back, large);
    std::vector<BYTE> part(10);
    size = 10;
    // A buffer that is too small is no error: the call fills it with the first 10 of the 500
    // bytes.
    ASSERT_TRUE(ini->GetBinary("B", "small", part.data(), &size, nullptr, 0));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(part, std::vector<BYTE>(small.begin(), small.begin() + 10));

    const BYTE fallback[4] = {1, 2, 3, 4};
    BYTE two[2] = {0, 0};
    size = 2;
    // The default is cut to the buffer in the same way: 2 of its 4 bytes arrive. Without a
    // default, the missing key makes the call fail.
    ASSERT_TRUE(ini->GetBinary("B", "missing", two, &size, fallback, 4));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(two[1], 2);
    size = 2;
    EXPECT_FALSE(ini->GetBinary("B", "missing", two, &size, nullptr, 0));
}

TEST_F(IniFileTest, BinaryRewritesReplaceTheOtherForm) {
    Proxy ini(dir.file("rewrite.ini"));
    std::vector<BYTE> small = Pattern(3);
    std::vector<BYTE> large = Pattern(1200);
    ASSERT_TRUE(ini->WriteBinary("B", "k", small.data(), 3));
    // 1200 bytes become k_0, k_1 and k_2 with 500, 500 and 200 bytes. The single key "k" from the
    // first write has to disappear, or one name would stand for two values.
    ASSERT_TRUE(ini->WriteBinary("B", "k", large.data(), 1200));
    std::vector<BYTE> back(2000);
    DWORD size = 2000;
    ASSERT_TRUE(ini->GetBinary("B", "k", back.data(), &size, nullptr, 0));
    // Cut to the reported size, so the comparison checks the length along with the bytes.
    back.resize(size);
    EXPECT_EQ(back, large);
    ASSERT_TRUE(ini->WriteBinary("B", "k", small.data(), 3));
    EXPECT_EQ(Value(*ini, "B", "k_0"), INI_NO_ENTRY);
    // Back to 2000 zero bytes, because the vector had shrunk to the previous block and the buffer
    // size passed below must be true.
    back.assign(2000, 0);
    size = 2000;
    ASSERT_TRUE(ini->GetBinary("B", "k", back.data(), &size, nullptr, 0));
    back.resize(size);
    EXPECT_EQ(back, small);
}

TEST_F(IniFileTest, DamagedBinaryValuesAreRefused) {
    Proxy ini(dir.file("bad.ini"));
    // A valid, completely filled part of 1000 digits, so what makes a case bad is the entry beside
    // it.
    std::string full(1000, 'a');
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Case cases[] = {
        {"odd length", {{"k", "abc"}}},
        {"not hex", {{"k", "zz"}}},
        {"odd part", {{"k_0", full}, {"k_1", "a"}}},
        {"missing part", {{"k_0", full}, {"k_2", "aa"}}},
        {"short middle part", {{"k_0", "aaaa"}, {"k_1", "aa"}}},
    };
    for (const Case& c : cases) {
        // Deletes what the previous case left. The result is not checked, as there is no such
        // section in the first round.
        ini->WriteString("Bad", nullptr, nullptr);
        for (const auto& e : c.entries)
            ini->WriteString("Bad", e.first.c_str(), e.second.c_str());
        // Larger than the longest case, whose full part decodes to 500 bytes, so a refusal comes
        // from the data and not from lack of room.
        BYTE buffer[600];
        DWORD size = sizeof buffer;
        EXPECT_FALSE(ini->GetBinary("Bad", "k", buffer, &size, nullptr, 0)) << c.name;
    }
}

TEST_F(IniFileTest, AssignCopiesTheSharedData) {
    Proxy source(dir.file("source.ini"));
    source->WriteString("S", "k", "v");
    CWOXIniFile copy;
    copy.Assign(source.ini);
    // The copy takes the data and the path but not the ownership.
    EXPECT_FALSE(copy.IsOwner());
    EXPECT_STREQ(copy.GetPath(), source->GetPath());
    // The copy answers from its own data: later changes of the source do not reach it.
    source->WriteString("S", "k", "changed");
    char value[16];
    // The qualified name calls the reader's own lookup on the copied data, not a version that
    // CWOXIniFile may define itself.
    EXPECT_EQ(copy.CWOXIniFileReader::GetString("S", "k", "", value, sizeof value), 1);
    EXPECT_STREQ(value, "v");
}
