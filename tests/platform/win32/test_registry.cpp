// The registry API: keys, typed values, enumeration, deletion and the documented error codes.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Points the stores elsewhere for one call, so that the next call reads them back from disk.
void ReloadStores() {
    // Copies are taken because setenv may invalidate the pointers getenv returned. Both variables
    // must be set, as a std::string cannot be built from null.
    std::string config = std::getenv("XDG_CONFIG_HOME");
    std::string shared = std::getenv("MOVANTO_SHARED_DIR");
    testsupport::ScopedTempDir elsewhere;
    setenv("XDG_CONFIG_HOME", elsewhere.str().c_str(), 1);
    setenv("MOVANTO_SHARED_DIR", elsewhere.str().c_str(), 1);
    HKEY k = nullptr;
    // The key need not exist: the attempt to open it is what makes the registry look at each root
    // under the changed folders. The results are ignored for that reason.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
        RegOpenKeyExA(root, "Nothing", 0, KEY_READ, &k);
    // The old folders come back before elsewhere goes out of scope, so the variables do not go on
    // naming the temporary one.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("MOVANTO_SHARED_DIR", shared.c_str(), 1);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test works under a key of its own name, for example
        // Software\MovantoTests\QueryValueSizeProtocol, so values left by one test cannot disturb
        // another.
        base_ = std::string("Software\\MovantoTests\\") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Creates the missing parents as well. The handle stays open for the whole test, and tests
        // go on using it after ReloadStores, so a handle has to outlive a reload of its store.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        // Given a sub-key name, this removes that key with all below it; the shared parent
        // Software\MovantoTests stays.
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    }

    std::string base_;
    HKEY key_ = nullptr;
};

// The bytes of a literal with its terminator.
template <size_t N> std::string WithNul(const char (&s)[N]) {
    // N counts the terminator the compiler adds. WithNul("un\0deux\0") is therefore 9 bytes: two
    // strings with a zero each and the final zero that ends a REG_MULTI_SZ.
    return std::string(s, N);
}
// The bytes of a literal without its terminator.
template <size_t N> std::string Bytes(const char (&s)[N]) {
    // The explicit length keeps embedded zeros: Bytes("\x05\x00\x00\x80") is 4 bytes, where a
    // string built from the pointer alone would stop after the first.
    return std::string(s, N - 1);
}

// Returns the raw bytes, so a string comes back with its stored terminator and a DWORD as four
// bytes. A value larger than the buffer reads as "<missing>", just like an absent one.
std::string QueryString(HKEY key, const char* name, DWORD* type = nullptr) {
    char buffer[512] = {};
    DWORD size = sizeof(buffer);
    if (RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return "<missing>";
    return std::string(buffer, size);
}

TEST_F(RegistryTest, CreateReportsDispositionAndNamesIgnoreCase) {
    HKEY sub = nullptr;
    DWORD disposition = 0;
    // One call creates both levels; the disposition speaks of the last one, GlobalLogger.
    ASSERT_EQ(RegCreateKeyExA(key_, "Logging\\GlobalLogger", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(sub);
    // Differs from the first path in case and by a trailing backslash, and must still reach the
    // same key.
    ASSERT_EQ(RegCreateKeyExA(key_, "LOGGING\\globallogger\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(sub);

    // The spelling of the first creation is kept.
    char name[64];
    // On input the size counts the whole buffer, on return the name without its terminator, hence
    // 7 for "Logging".
    DWORD size = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(key_, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Logging");
    EXPECT_EQ(size, 7u);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (base_ + "\\logging").c_str(), 0, KEY_READ, &sub),
              ERROR_SUCCESS);
    RegCloseKey(sub);
}

TEST_F(RegistryTest, TypedValuesComeBackByteForByteAfterReload) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    // The cases are chosen to strain a text store: quotes, backslashes, line breaks and brackets
    // inside data and names, bytes that are not UTF-8, data whose length does not suit its type,
    // strings lacking a terminator, empty data, a type number outside the usual ones and the
    // unnamed value. None may be repaired or normalised on the way.
    const std::vector<Case> cases = {
        {"Text", REG_SZ, WithNul("Montage vidéo \"Orvel\" C:\\x\r\n\t;[x]=y")},
        {"Expand", REG_EXPAND_SZ, WithNul("%HOME%\\films")},
        {"Multi", REG_MULTI_SZ, WithNul("un\0deux\0")},
        {"EmptyMulti", REG_MULTI_SZ, WithNul("")},
        {"Dword", REG_DWORD, Bytes("\x05\x00\x00\x80")},
        {"Qword", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08")},
        {"Binary", REG_BINARY, Bytes("\x00\xff\"\\\n")},
        {"EmptyBinary", REG_BINARY, std::string()},
        {"TextWithoutEnd", REG_SZ, Bytes("abc")},
        {"NotUtf8", REG_SZ, WithNul("\xe9t\xe9")},
        {"ShortDword", REG_DWORD, Bytes("\x01\x02")},
        {"OddType", 0x1234, Bytes("\x01")},
        {"", REG_SZ, WithNul("unnamed")},
        {"quote\"and\\slash=", REG_DWORD, Bytes("\x07\x00\x00\x00")},
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key_, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    // The first pass reads what this process holds after writing; the second reads the same values
    // after the reload that ends the first pass. A failure in pass 1 alone points at saving or
    // parsing.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            BYTE buffer[128];
            // The size is set anew for every value because the call replaces it with the length of
            // the data.
            DWORD size = sizeof(buffer), type = 0;
            ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS) << c.name;
            EXPECT_EQ(type, c.type) << c.name;
            // Compared as counted strings, so that zero bytes and a missing or added terminator
            // make a difference.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), c.bytes)
                << c.name << " pass " << pass;
        }
        ReloadStores();
    }
}

TEST_F(RegistryTest, OddKeyNamesSurviveReload) {
    // A key's name stands between brackets on a line of the store, so a bracket, a percent sign, a
    // tab or spaces at the ends could be lost or misread there.
    const char* names[] = {"50% [fini]", " spaced ", "tab\there", "Vidéos", "a]b"};
    for (const char* name : names) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    ReloadStores();
    for (const char* name : names) {
        HKEY sub = nullptr;
        EXPECT_EQ(RegOpenKeyExA(key_, name, 0, KEY_READ, &sub), ERROR_SUCCESS) << name;
        RegCloseKey(sub);
    }
    DWORD subKeys = 0;
    RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    // Exactly as many keys as names: a name split or misread on reload would add a key even if all
    // the opens above succeeded.
    EXPECT_EQ(subKeys, 5u);
}

TEST_F(RegistryTest, QueryValueSizeProtocol) {
    const char text[] = "movanto";
    ASSERT_EQ(RegSetValueExA(key_, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    DWORD size = 0, type = 0;
    // A null buffer with a size pointer is a question for type and length. It succeeds and gives
    // 8, the seven letters and the terminator; the lower-case name finds the value too.
    EXPECT_EQ(RegQueryValueExA(key_, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(type, REG_SZ);

    BYTE small[4];
    size = sizeof(small);
    // Four bytes cannot hold eight: the call fails but still reports the full length, so a caller
    // can allocate and try again.
    EXPECT_EQ(RegQueryValueExA(key_, "Name", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(text));

    BYTE exact[sizeof(text)];
    size = sizeof(exact);
    EXPECT_EQ(RegQueryValueExA(key_, "Name", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(exact), text);

    // A buffer without a size pointer is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(key_, "Name", nullptr, nullptr, exact, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key_, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // The unnamed value answers to null and to "".
    DWORD level = 3;
    ASSERT_EQ(RegSetValueExA(key_, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), 4),
              ERROR_SUCCESS);
    DWORD read = 0;
    size = sizeof(read);
    EXPECT_EQ(RegQueryValueExA(key_, "", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(type, REG_DWORD);
}

TEST_F(RegistryTest, ErrorsForBadHandlesPathsAndRights) {
    // Starts as a non-null value to show that a failed open sets the result to null.
    HKEY sub = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(key_, "Missing", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x7777), "x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
    // A path is relative to the given key and may not begin with a backslash.
    EXPECT_EQ(RegCreateKeyExA(key_, "\\Leading", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_BAD_PATHNAME);
    // A single key name may have 255 characters; this one has 256.
    EXPECT_EQ(RegCreateKeyExA(key_, std::string(256, 'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &sub, nullptr),
              ERROR_INVALID_PARAMETER);

    HKEY readOnly = nullptr;
    // A second handle to the same key. Rights belong to the handle, so this one cannot write
    // although key_ can.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(readOnly, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    // The value does not exist, as the write before it was denied. The answer is still "access
    // denied", so rights are checked before the name is looked up.
    EXPECT_EQ(RegDeleteValueA(readOnly, "v"), ERROR_ACCESS_DENIED);
    // Null data is an error when the size says there are four bytes to read.
    EXPECT_EQ(RegSetValueExA(key_, "v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(readOnly, "v", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds and has no effect on it: TearDown goes on to use
    // HKEY_CURRENT_USER.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key_, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    // Gives C a value, so the deletion below shows that values do not stop a key from being
    // deleted, while sub-keys do.
    RegSetValueExA(sub, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);

    // A key with sub-keys is refused, as on Windows NT.
    EXPECT_EQ(RegDeleteKeyA(key_, "A"), ERROR_ACCESS_DENIED);
    // Deleted while sub is still open on it, which sets up the check on that handle.
    EXPECT_EQ(RegDeleteKeyA(key_, "A\\B\\C"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key_, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
    // The handle of a deleted key says so.
    EXPECT_EQ(RegSetValueExA(sub, "w", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    RegCloseKey(sub);

    // A and B are still there, as only C was deleted, so this adds D alone.
    ASSERT_EQ(RegCreateKeyExA(key_, "A\\B\\D", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    // Unlike RegDeleteKey, this removes the key together with its sub-keys.
    EXPECT_EQ(SHDeleteKeyA(key_, "A"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(RegOpenKeyExA(key_, "A", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);

    // RegDeleteTree without a sub-key empties the key and keeps it.
    RegSetValueExA(key_, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    ASSERT_EQ(RegCreateKeyExA(key_, "E", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(RegDeleteTreeA(key_, nullptr), ERROR_SUCCESS);
    // Start at 9 so that the zeros expected below must have been written by the call.
    DWORD subKeys = 9, values = 9;
    EXPECT_EQ(RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);

    // The value went with the tree, yet the handle still works, so the answer concerns the value
    // and not a deleted key.
    EXPECT_EQ(RegDeleteValueA(key_, "v"), ERROR_FILE_NOT_FOUND);
    // An empty name means the key itself, and a root may not be deleted; a null name is a wrong
    // parameter.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(key_, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EnumerationOrderAndSizes) {
    for (const char* name : {"beta", "Alpha", "_under", "Gamma"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    // Sub-keys in the registry's order (names compared upper-cased), values in creation order.
    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // Reset on each turn: the call leaves the length of the last name here, which would be too
        // small a buffer for a longer one.
        DWORD size = sizeof(name);
        LONG rc = RegEnumKeyExA(key_, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        keys.push_back(name);
    }
    // Upper-casing decides the place of "_under": '_' is 0x5F, after 'Z' (0x5A) but before 'a'
    // (0x61), so a lower-case comparison would put it first.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "Gamma", "_under"}));
    // "Alpha" needs six characters with its terminator.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyExA(key_, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const char* names[] = {"zeta", "Eta", "theta"};
    for (int i = 0; i < 3; ++i) {
        // Each value holds its own index, so the loop below checks that name and data belong
        // together. Sorted by name the order would be Eta, theta, zeta, which the test would
        // notice.
        DWORD v = static_cast<DWORD>(i);
        RegSetValueExA(key_, names[i], 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    }
    for (DWORD i = 0; i < 3; ++i) {
        DWORD size = sizeof(name), type = 0, data = 99, dataSize = 4;
        ASSERT_EQ(
            RegEnumValueA(key_, i, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize),
            ERROR_SUCCESS);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(data, i);
    }
    DWORD size = sizeof(name);
    EXPECT_EQ(RegEnumValueA(key_, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // Here the name fits but the data does not: one byte is offered for a DWORD, and the needed
    // four are reported back.
    BYTE tiny[1];
    DWORD tinySize = 1;
    size = sizeof(name);
    EXPECT_EQ(RegEnumValueA(key_, 0, name, &size, nullptr, nullptr, tiny, &tinySize), ERROR_MORE_DATA);
    EXPECT_EQ(tinySize, 4u);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                               &maxData, nullptr, &written),
              ERROR_SUCCESS);
    // Lengths are in characters without terminator: 6 for "_under", 5 for "theta", and 4 bytes for
    // each DWORD.
    EXPECT_EQ(subKeys, 4u);
    EXPECT_EQ(maxSub, 6u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 4u);
    // A FILETIME counts 100 ns steps from 1601, so any present-day time has a non-zero high half.
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(RegistryTest, OldFormsOnTheUnnamedValue) {
    // Creates the path and sets the unnamed value of its last key. The length argument is 0, yet
    // the whole string is stored.
    EXPECT_EQ(RegSetValueA(key_, "Shell\\open\\command", REG_SZ, "\"/usr/bin/x\" \"%1\"", 0), ERROR_SUCCESS);
    char buffer[64];
    LONG size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueA(key_, "shell\\OPEN\\command", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "\"/usr/bin/x\" \"%1\"");
    // 12 characters for the quoted path, a space, 4 for "%1" in quotes and the terminator make 18.
    EXPECT_EQ(size, 18);
    // A key without an unnamed value reads as "".
    size = sizeof(buffer);
    // Shell exists merely as a parent of the key set above. The size 1 is the terminator of the
    // empty string.
    EXPECT_EQ(RegQueryValueA(key_, "Shell", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(size, 1);
    EXPECT_EQ(RegQueryValueA(key_, "Nothing", buffer, &size), ERROR_FILE_NOT_FOUND);
    // The old form takes REG_SZ and no other type.
    EXPECT_EQ(RegSetValueA(key_, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);

    HKEY same = nullptr;
    // An empty or null path gives back the very handle passed in. It must not be closed here,
    // since that would close key_ before TearDown; the handle of "New" is a separate one.
    EXPECT_EQ(RegOpenKeyA(key_, "", &same), ERROR_SUCCESS);
    EXPECT_EQ(same, key_);
    EXPECT_EQ(RegCreateKeyA(key_, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, key_);
    EXPECT_EQ(RegCreateKeyA(key_, "New", &same), ERROR_SUCCESS);
    EXPECT_NE(same, key_);
    RegCloseKey(same);
}

TEST_F(RegistryTest, ClassesRootIsMachineSoftwareClasses) {
    HKEY ext = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ".movtest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &ext, nullptr),
        ERROR_SUCCESS);
    const char cls[] = "Movanto.Test";
    RegSetValueExA(ext, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(cls), sizeof(cls));
    RegCloseKey(ext);
    HKEY machine = nullptr;
    // The same key seen through the machine root, with other letter case on the way.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.MovTest", 0, KEY_READ, &machine),
              ERROR_SUCCESS);
    // QueryString keeps the terminator, so the expected text is built with it: 13 bytes.
    EXPECT_EQ(QueryString(machine, nullptr), std::string(cls, sizeof(cls)));
    RegCloseKey(machine);
    // This key lies outside base_, so TearDown would leave it behind.
    EXPECT_EQ(SHDeleteKeyA(HKEY_CLASSES_ROOT, ".movtest"), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(RegistryTest, VolatileKeysStayInMemory) {
    HKEY vol = nullptr, sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key_, "Session", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &vol,
                              nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(vol, "pid", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    // A key that is saved cannot hang under one that is not, because its parent would be missing
    // after a reload.
    EXPECT_EQ(RegCreateKeyExA(vol, "Saved", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &sub, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    // A persistent change next to it keeps the volatile key in this process...
    ASSERT_EQ(RegSetValueExA(key_, "saved", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(vol, "pid").size(), 4u);
    // ...but the store on disk never has it.
    std::string store =
        testsupport::ReadFileText(std::string(std::getenv("XDG_CONFIG_HOME")) + "/movanto/registry/user.reg");
    // Shows first that the store was written after the volatile key was made; without that, the
    // absence of "Session" would prove nothing.
    EXPECT_NE(store.find("\"saved\"=dword:00000001"), std::string::npos);
    EXPECT_EQ(store.find("Session"), std::string::npos);
    RegCloseKey(vol);
    ReloadStores();
    EXPECT_EQ(RegOpenKeyExA(key_, "Session", 0, KEY_READ, &vol), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryNames, CompareWithoutRegardToCase) {
    struct Case {
        const char* a;
        const char* b;
        // The expected result reduced to -1, 0 or 1.
        int sign;
    } cases[] = {
        {"Logging", "LOGGING", 0}, {"vidéo", "VIDÉO", 0}, {"Œuvre", "œuvre", 0}, {"abc", "abd", -1},
        {"_x", "Zx", 1},           {"ab", "abc", -1},     {"", "", 0},           {"\xff", "\xfe", 1},
    };
    for (const Case& c : cases) {
        int r = win32::CompareNamesNoCase(c.a, c.b);
        // Reduces a result of any size to its sign: -7 becomes 0 - 1 = -1, and 3 becomes 1 - 0 =
        // 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

} // namespace
