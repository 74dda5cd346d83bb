// Path queries: full names, current and temporary folders, temporary file names.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// Runs a body with the current folder set to dir, restoring it afterwards.
template <typename F> void InFolder(const std::string& dir, F body) {
    // The current folder belongs to the whole process, so the old one is saved and put back for
    // the tests that follow. This also leaves dir before its owner cleans it up.
    char old[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    body();
    SetCurrentDirectoryA(old);
}

} // namespace

TEST(FullPathName, CleansUpLexically) {
    ScopedTempDir dir;
    std::string cwd;
    InFolder(dir.str(), [&] {
        char buf[MAX_PATH];
        // Expected paths are built from the reported folder and not from dir, since the two can
        // differ when a symbolic link lies on the way.
        GetCurrentDirectoryA(MAX_PATH, buf);
        cwd = buf;
        struct Case {
            const char* in;
            std::string out;
        };
        // In "./x/../y/b.wav" the dot drops out and x cancels against "..", leaving y/b.wav.
        // Neither x nor y exists in the new folder, so the work is done on the text alone. Going
        // above the root stays at "/", and a trailing slash is kept.
        const Case cases[] = {
            {"a.txt", cwd + "/a.txt"},       {"./x/../y/b.wav", cwd + "/y/b.wav"},
            {"/usr//lib/./x", "/usr/lib/x"}, {"/../..", "/"},
            {"sub/", cwd + "/sub/"},
        };
        for (const Case& c : cases) {
            char out[MAX_PATH];
            char* part = nullptr;
            DWORD n = GetFullPathNameA(c.in, MAX_PATH, out, &part);
            EXPECT_EQ(std::string(out), c.out) << c.in;
            // On success the result is the length without the terminator.
            EXPECT_EQ(n, c.out.size());
            // A path ending in a slash has no file part, so the pointer must be null. Otherwise it
            // points just past the last slash, at "x" for "/usr/lib/x".
            if (c.out.back() == '/')
                EXPECT_EQ(part, nullptr) << c.in;
            else
                EXPECT_STREQ(part, c.out.substr(c.out.rfind('/') + 1).c_str()) << c.in;
        }
    });
    char tiny[4] = "abc";
    // "/usr/lib" has 8 characters and needs 9 bytes, more than the 4 on offer. The buffer must
    // then keep its old text.
    EXPECT_EQ(GetFullPathNameA("/usr/lib", sizeof tiny, tiny, nullptr),
              9u); // size needed, terminator included
    EXPECT_STREQ(tiny, "abc");
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, tiny, nullptr), 0u);
}

TEST(CurrentDirectory, SetGetAndErrors) {
    ScopedTempDir dir;
    InFolder(dir.str(), [&] {
        char buf[MAX_PATH];
        DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
        EXPECT_EQ(n, std::strlen(buf));
        EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), n + 1);
        // A buffer of n bytes holds the characters but not the terminator, so the call reports the
        // size needed and not the length.
        EXPECT_EQ(GetCurrentDirectoryA(n, buf), n + 1); // one short
    });
    // These calls need no InFolder, as a refused change leaves the current folder as it was.
    EXPECT_FALSE(SetCurrentDirectoryA(dir.file("missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    WriteFileText(dir.file("file"), "");
    EXPECT_FALSE(SetCurrentDirectoryA(dir.file("file").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(TempPath, EndsWithSlashAndFollowsTmpdir) {
    const char* saved = getenv("TMPDIR");
    // Copied before setenv, because changing the variable can make the pointer from getenv
    // invalid.
    std::string keep = saved ? saved : "";
    setenv("TMPDIR", "/var/tmp/movanto", 1);
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    EXPECT_STREQ(buf, "/var/tmp/movanto/");
    // The variable holds 16 characters and the added slash makes 17. The too small buffer below
    // gets 18, which counts the terminator.
    EXPECT_EQ(n, 17u);
    EXPECT_EQ(GetTempPathA(5, buf), 18u);
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Without a folder in the environment the user gets a private folder, never the shared one.
TEST(TempPath, FallsBackToThePrivateUserFolder) {
    std::string saved[3];
    // Tells an unset variable from one set to an empty string, since saved holds the same text for
    // both.
    bool had[3];
    const char* vars[] = {"TMPDIR", "TMP", "TEMP"};
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(vars[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
        unsetenv(vars[i]);
    }
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    // The environment is restored before the first ASSERT, which could return early and leave
    // later tests without these variables.
    for (int i = 0; i < 3; ++i)
        if (had[i])
            setenv(vars[i], saved[i].c_str(), 1);
    ASSERT_GT(n, 0u);
    std::string dir(buf, n);
    EXPECT_NE(dir, "/tmp/");
    EXPECT_EQ(dir.back(), '/');
    struct stat st {};
    // The trailing slash is cut off because lstat would follow a link through it. Without the
    // slash, a link to a folder fails the directory check.
    ASSERT_EQ(lstat(dir.substr(0, dir.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    // No right may be given to the group or to others: 0700 passes, while 0750 leaves 050 and
    // fails.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(TempFileName, CreatesUniqueFilesOrJustNames) {
    ScopedTempDir dir;
    char a[MAX_PATH], b[MAX_PATH], c[MAX_PATH];
    // Number 0 asks the call to pick a free number and create the file, which is what keeps the
    // next call from returning the same name.
    UINT ua = GetTempFileNameA(dir.str().c_str(), "movanto", 0, a);
    UINT ub = GetTempFileNameA(dir.str().c_str(), "movanto", 0, b);
    ASSERT_NE(ua, 0u);
    ASSERT_NE(ub, 0u);
    EXPECT_NE(std::string(a), std::string(b));
    // rfind with position 0 tests only the start of the string, so this is a prefix check.
    EXPECT_EQ(std::string(a).rfind(dir.str() + "/mov", 0), 0u); // three letters of the prefix
    EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".tmp");
    EXPECT_NE(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);
    // A given number is returned as it is and written in hexadecimal; a prefix shorter than three
    // letters is used whole.
    EXPECT_EQ(GetTempFileNameA(dir.str().c_str(), "ab", 0x1A2B, c), 0x1A2Bu);
    EXPECT_EQ(std::string(c), dir.str() + "/ab1A2B.tmp");
    EXPECT_EQ(GetFileAttributesA(c), INVALID_FILE_ATTRIBUTES); // a given number creates nothing
    EXPECT_EQ(GetTempFileNameA(dir.file("missing").c_str(), "x", 0, c), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(LongShortPathName, IdentityForExistingPaths) {
    ScopedTempDir dir;
    std::string f = dir.file("Long File Name.avi");
    WriteFileText(f, "");
    char buf[MAX_PATH];
    EXPECT_EQ(GetLongPathNameA(f.c_str(), buf, MAX_PATH), f.size());
    EXPECT_EQ(std::string(buf), f);
    EXPECT_EQ(GetShortPathNameA(f.c_str(), buf, MAX_PATH), f.size());
    // Three bytes are too few, so the result is the size needed with the terminator, one more than
    // the length above.
    EXPECT_EQ(GetShortPathNameA(f.c_str(), buf, 3), f.size() + 1);
    EXPECT_EQ(GetLongPathNameA(dir.file("none").c_str(), buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ModuleFileName, ProgramAndLoadedObjects) {
    char buf[4096];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    char exe[4096];
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(len, 0);
    // readlink adds no terminator, so the string is built from its returned length.
    EXPECT_EQ(std::string(buf, n), std::string(exe, static_cast<size_t>(len)));
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buf, sizeof buf), n);
    char small[5];
    // When the path is cut, the result equals the buffer size. The 5 bytes hold 4 characters and a
    // terminator, so small can be read as a string.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(exe, 4));
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the test loads
    // nothing itself. The dlclose below gives back the reference taken here.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    n = GetModuleFileNameA(static_cast<HMODULE>(libc), buf, sizeof buf);
    dlclose(libc);
    ASSERT_GT(n, 0u);
    EXPECT_NE(std::string(buf, n).find("libc"), std::string::npos) << buf;
    // A handle that names no loaded object is refused, never followed.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}
