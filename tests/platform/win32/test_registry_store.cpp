// The registry stores on disk: where they live, sharing between processes, damaged and
// unwritable stores.
#include "TestSupport.h"

#include <windows.h>

#include "win32/filereplace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The variable must be set, as a std::string cannot be built from a null pointer.
std::string Env(const char* name) {
    return std::getenv(name);
}

// Creates the path if needed, writes and closes again, so each call is one complete change. The
// first error is returned, which is how the tests see a failed save. A null name sets the unnamed
// value.
LONG SetDword(HKEY root, const char* path, const char* name, DWORD value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return rc;
}

// The value, or -1 when it cannot be read.
long long GetDword(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = 4;
    LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The wider type keeps the error apart from data: 0xFFFFFFFF comes back as 4294967295, not as
    // -1.
    return rc == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

// Runs the body in a child process; true when it exited with 0.
template <typename F> pid_t Spawn(F body) {
    // The child starts with a copy of the parent's memory and environment, including whatever the
    // registry has already loaded.
    pid_t pid = fork();
    // _exit leaves without running exit handlers or the destructors of the parent's objects, so
    // the child neither cleans up folders still in use nor runs on into the other tests.
    if (pid == 0)
        _exit(body() ? 0 : 1);
    return pid;
}

bool Succeeded(pid_t pid) {
    int status = 0;
    // Blocks until the child ends. A child killed by a signal counts as failed, like one with a
    // non-zero exit code.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Points one environment variable elsewhere for the life of the object.
class ScopedEnv {
public:
    // The old value is read before it is replaced, and must exist.
    ScopedEnv(const char* name, const std::string& value) : name_(name), old_(Env(name)) {
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { setenv(name_, old_.c_str(), 1); }

private:
    // The pointer alone is kept, so the name has to outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
};

// Nothing half-written or temporary beside the stores.
void ExpectOnlyStoresAndLocks(const std::filesystem::path& folder) {
    // The last extension counts: "user.reg.bad" has ".bad" and would fail here, as would a
    // leftover temporary file with another ending.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(e.path().extension() == ".reg" || e.path().extension() == ".lock") << e.path();
}

TEST(RegistryStore, UserAndMachineStoresLiveInTheirFolders) {
    testsupport::ScopedTempDir config, shared;
    // Declared after the folders, so destroyed before them: the variables point back to their old
    // values before the folders' objects go.
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    ScopedEnv s("MOVANTO_SHARED_DIR", shared.str());
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Orvel\\movanto\\Logging\\GlobalLogger", nullptr, 5),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Common\\Database", "Instance", 2),
              ERROR_SUCCESS);
    std::string user = testsupport::ReadFileText(config.path() / "movanto/registry/user.reg");
    // The unnamed value is written as @ directly under its key's line, and a DWORD as eight hex
    // digits, so 5 becomes 00000005.
    EXPECT_NE(user.find("[Software\\Orvel\\movanto\\Logging\\GlobalLogger]\n@=dword:00000005"),
              std::string::npos)
        << user;
    std::string machine = testsupport::ReadFileText(shared.path() / "registry/machine.reg");
    EXPECT_NE(machine.find("\"Instance\"=dword:00000002"), std::string::npos) << machine;
    // Nothing is left half-written or temporary.
    ExpectOnlyStoresAndLocks(config.path() / "movanto/registry");
}

TEST(RegistryStore, SavesKeepTheStoresModeAndAFailedOneKeepsTheStore) {
    testsupport::ScopedTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Kept", "old", 1), ERROR_SUCCESS);
    const std::string store = config.str() + "/movanto/registry/user.reg";
    // Narrows the mode after the first save, so that the second save has something to preserve.
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Kept", "second", 2), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string before = testsupport::ReadFileText(store);
    // From here the Sync step of a file replacement fails with EIO, which the registry call must
    // report as an I/O failure.
    win32::SetFileReplacementFault(win32::ReplaceStep::Sync, EIO);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Kept", "lost", 3), ERROR_REGISTRY_IO_FAILED);
    // The fault is cleared at once, before any later save could run into it.
    win32::SetFileReplacementFault(win32::ReplaceStep::Sync, 0);
    EXPECT_EQ(testsupport::ReadFileText(store), before);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Kept", "lost"), -1); // memory follows the file
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Kept", "second"), 2);
    ExpectOnlyStoresAndLocks(config.path() / "movanto/registry");
}

TEST(RegistryStore, ChildWritesParentReads) {
    testsupport::ScopedTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Shared", "before", 1), ERROR_SUCCESS);
    // This read makes the parent load the store before the child changes it, so the reads after
    // the child must notice the newer file.
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Shared", "fromChild"), -1);
    pid_t child = Spawn([] {
        return SetDword(HKEY_CURRENT_USER, "Software\\Shared", "fromChild", 42) == ERROR_SUCCESS &&
               SetDword(HKEY_CURRENT_USER, "Software\\Shared", "before", 2) == ERROR_SUCCESS;
    });
    // Waits for the child, so its writes are complete before the parent looks.
    ASSERT_TRUE(Succeeded(child));
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Shared", "fromChild"), 42);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Shared", "before"), 2);
}

TEST(RegistryStore, ConcurrentWritersKeepEachOthersValues) {
    testsupport::ScopedTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    // The parent knows the store before the children change it, and must not undo their changes.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Race", "parent", 1), ERROR_SUCCESS);
    constexpr int kValues = 40;
    auto writer = [](char prefix) {
        // The prefix is captured by value, because the returned lambda outlives this call.
        return [prefix] {
            for (int i = 0; i < kValues; ++i) {
                // The names run from a0 to a39 and b0 to b39 and never meet, so any value missing
                // at the end was overwritten by another writer's save.
                std::string name = std::string(1, prefix) + std::to_string(i);
                if (SetDword(HKEY_CURRENT_USER, "Software\\Race", name.c_str(), static_cast<DWORD>(i)) !=
                    ERROR_SUCCESS)
                    return false;
            }
            return true;
        };
    };
    pid_t a = Spawn(writer('a'));
    // Started before the first child is waited for, so that the two can write at the same time.
    pid_t b = Spawn(writer('b'));
    ASSERT_TRUE(Succeeded(a));
    ASSERT_TRUE(Succeeded(b));
    // The parent saves last, with 80 values in the file that it did not write itself. All of them
    // must still be there afterwards.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Race", "parent", 2), ERROR_SUCCESS);
    for (int i = 0; i < kValues; ++i) {
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Race", ("a" + std::to_string(i)).c_str()), i);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Race", ("b" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Race", "parent"), 2);
}

TEST(RegistryStore, DamagedStoreKeepsWhatItCanAndIsKeptAside) {
    testsupport::ScopedTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    // The folder is made by hand because the damaged store has to be there before the registry
    // first reads it.
    std::filesystem::create_directories(config.path() / "movanto/registry");
    // Three lines are bad: a DWORD that is not hex, a line of no known form and a string without
    // its closing quote. Each must cost no more than itself, so "fine" after the last one is still
    // read.
    std::string damaged = "[Software\\Good]\n"
                          "\"kept\"=dword:00000007\n"
                          "\"broken\"=dword:xyz\n"
                          "garbage line\n"
                          "[Software\\Also]\n"
                          "\"text\"=\"unterminated\n"
                          "\"fine\"=\"ok\"\n";
    testsupport::WriteFileText(config.path() / "movanto/registry/user.reg", damaged);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Good", "kept"), 7);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Good", "broken"), -1);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Also", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[16];
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(key, "fine", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "ok");
    RegCloseKey(key);

    // After this first save the damaged text must be found unchanged in the .bad file, and the
    // values that could be read must have survived in the new store.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Good", "new", 1), ERROR_SUCCESS);
    EXPECT_EQ(testsupport::ReadFileText(config.path() / "movanto/registry/user.reg.bad"), damaged);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Good", "kept"), 7);
}

// A folder of /tmp that an ordinary user may use too (the sandbox is private to its owner).
class OpenTempDir {
public:
    OpenTempDir() {
        // A writable array, because mkdtemp puts the chosen name in place of the X characters.
        char pattern[] = "/tmp/movanto-regtest-XXXXXX";
        path_ = mkdtemp(pattern);
        // mkdtemp makes the folder for its owner alone (0700); 0755 lets another user enter and
        // read it.
        chmod(path_.c_str(), 0755);
    }
    ~OpenTempDir() {
        std::error_code ec;
        // A test may have taken the write right away, and without it the contents could not be
        // removed. The error_code forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the first is in use.
    OpenTempDir(const OpenTempDir&) = delete;
    OpenTempDir& operator=(const OpenTempDir&) = delete;
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

// Runs the body as an ordinary user: a child process that gives up the super-user's rights when
// the tests run as root (root may write anywhere). The folders are handed to that user.
template <typename F> bool AsOrdinaryUser(std::initializer_list<std::string> folders, F body) {
    // Without root rights the body runs in this very process. With them it runs in a child, where
    // a failed EXPECT would not reach the parent, so the body has to report through its return
    // value.
    if (geteuid() != 0)
        return body();
    const uid_t nobody = 65534;
    // Done before the fork, while the process still has the right to change owners.
    for (const std::string& f : folders)
        if (chown(f.c_str(), nobody, nobody) != 0)
            return false;
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    pid_t pid = Spawn([&] { return setgid(nobody) == 0 && setuid(nobody) == 0 && body(); });
    return Succeeded(pid);
}

TEST(RegistryStore, UnwritableMachineStoreFallsBackToTheUser) {
    OpenTempDir shared, data, config;
    ASSERT_EQ(chmod(shared.str().c_str(), 0555), 0);
    ScopedEnv s("MOVANTO_SHARED_DIR", shared.str());
    ScopedEnv d("XDG_DATA_HOME", data.str());
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    // The shared folder is left out of the list, so the ordinary user gets neither ownership of it
    // nor the right to write there.
    EXPECT_TRUE(AsOrdinaryUser({data.str(), config.str()}, [&] {
        return SetDword(HKEY_LOCAL_MACHINE, "Software\\Orvel", "x", 3) == ERROR_SUCCESS &&
               GetDword(HKEY_LOCAL_MACHINE, "Software\\Orvel", "x") == 3;
    }));
    // The machine store must appear under the user's data folder, and nothing may have been made
    // in the shared one.
    EXPECT_TRUE(std::filesystem::exists(data.str() + "/movanto/registry/machine.reg"));
    EXPECT_FALSE(std::filesystem::exists(shared.str() + "/registry"));
}

TEST(RegistryStore, FailedSaveReportsAndKeepsNothing) {
    OpenTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str());
    EXPECT_TRUE(AsOrdinaryUser({config.str()}, [&] {
        // Saved while the folder can be written, so the folder and a good store exist before the
        // failure.
        if (SetDword(HKEY_CURRENT_USER, "Software\\Locked", "old", 1) != ERROR_SUCCESS)
            return false;
        std::string folder = config.str() + "/movanto/registry";
        // 0555 forbids making files in the folder. The save must then fail, the new value must not
        // linger in memory and the old one must remain; the && chain keeps these steps in order.
        bool ok = chmod(folder.c_str(), 0555) == 0 &&
                  SetDword(HKEY_CURRENT_USER, "Software\\Locked", "new", 2) == ERROR_ACCESS_DENIED &&
                  GetDword(HKEY_CURRENT_USER, "Software\\Locked", "new") == -1 &&
                  GetDword(HKEY_CURRENT_USER, "Software\\Locked", "old") == 1;
        // Gives the write right back whatever the outcome, so the folder can be emptied later.
        chmod(folder.c_str(), 0755);
        return ok;
    }));
}

TEST(RegistryStore, FlushWritesToDisk) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Flush", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x3)), ERROR_INVALID_HANDLE);
    RegCloseKey(key);
    // This test uses the stores of the surrounding environment, not a folder of its own, so it
    // removes its key.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Flush");
}

} // namespace
