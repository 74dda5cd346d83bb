// The program's version resource and the version functions.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks the version functions on the running program, on files without a version block and on
// hand-made blocks. ProgramFile finds the executable, LoadBlock asks for the block's size and then
// fills a vector, and VersionString looks a string up in that vector by way of its translation
// pair. Lookups hand back pointers into the block, so the vector must outlive them. The last test
// builds another program with objcopy and reads its block through the same calls.
std::string ProgramFile() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink writes no terminator, so the string is built from the returned length. A failed
    // call gives an empty path.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::vector<BYTE> LoadBlock(const std::string& file) {
    // Starts nonzero so that the check below proves the call itself wrote the zero.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A size of zero skips the load and returns an empty vector, which callers must test before
    // reading from the block.
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
    }
    return block;
}

// As the program asks for a string: through the first translation, "%04x%04x" in lower case.
std::string VersionString(const std::vector<BYTE>& block, const char* key) {
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < 4)
        return "<no translation>";
    char path[128];
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], key);
    char* text = nullptr;
    // The marker text keeps an absent key apart from a key whose value is empty.
    if (!VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &length))
        return "<missing>";
    EXPECT_EQ(length, std::string(text).size() + 1) << key;
    return text;
}

TEST(VersionResource, ProgramFileAnswersWithOurResource) {
    std::vector<BYTE> block = LoadBlock(ProgramFile());
    ASSERT_FALSE(block.empty());

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Exactly one pair of two WORDs. This is an ASSERT because both are read next.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x040C); // French
    EXPECT_EQ(translation[1], 0x04B0); // Unicode code page 1200

    EXPECT_EQ(VersionString(block, "CompanyName"), "Orvel");
    EXPECT_EQ(VersionString(block, "InternalName"), "movanto");
    EXPECT_EQ(VersionString(block, "ProductName"), "movanto");
    EXPECT_EQ(VersionString(block, "ProductVersion"), "4.0.0.0");
    EXPECT_EQ(VersionString(block, "FileVersion"), "4.0.0.0");
    EXPECT_FALSE(VersionString(block, "FileDescription").empty());
    EXPECT_EQ(VersionString(block, "NoSuchKey"), "<missing>");

    // The documented upper-case path works too.
    char* text = nullptr;
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040C04B0\\CompanyName",
                               reinterpret_cast<void**>(&text), &length));
    // The link and the path it resolves to must load byte for byte the same block.
    EXPECT_EQ(LoadBlock("/proc/self/exe"), block);
}

TEST(VersionResource, OtherFilesHaveNone) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "other.exe", "MZ not ours");
    DWORD handle = 0;
    // Both failures return size 0, and only the last error tells a file without a resource from a
    // file that is not there. It is read right after each call, before another call can change it.
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.file("other.exe").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.file("missing.exe").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    BYTE buffer[64];
    EXPECT_FALSE(GetFileVersionInfoA(dir.file("other.exe").c_str(), 0, sizeof(buffer), buffer));
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
}

TEST(VersionResource, CutBlocksAndMalformedBlocksAreWalkedSafely) {
    std::string program = ProgramFile();
    // A null handle pointer is accepted here.
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), nullptr);
    ASSERT_GT(size, 120u);
    // A buffer too small for the strings: what fits is there, nothing past the buffer is read.
    std::vector<BYTE> cut(120, 0xCC);
    // Loading succeeds although the block is longer than 120 bytes; the size assertion above makes
    // sure that the copy really is cut.
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(cut.size()), cut.data()));
    void* value = nullptr;
    UINT length = 0;
    // The fixed information comes early enough to survive the cut, while the translation does not.
    EXPECT_TRUE(VerQueryValueA(cut.data(), "\\", &value, &length));
    EXPECT_FALSE(VerQueryValueA(cut.data(), "\\VarFileInfo\\Translation", &value, &length));
    // The successful lookup before had set a nonzero length, so this shows that a failed one
    // clears it.
    EXPECT_EQ(length, 0u);

    BYTE tiny[4];
    // Four bytes are refused outright, unlike the 120 that take a shortened copy.
    EXPECT_FALSE(GetFileVersionInfoA(program.c_str(), 0, sizeof(tiny), tiny));

    // A block whose node claims more than its parent holds is not followed.
    std::vector<BYTE> bad = {0x20, 0, 0, 0, 0, 0, 'R', 0, 0xFF, 0x7F, 0, 0, 1, 0, 'X', 0};
    // The outer node claims 0x20 bytes, which is the 32 the vector now has, but the node inside it
    // claims 0x7FFF, or 32767.
    bad.resize(32, 0);
    EXPECT_FALSE(VerQueryValueA(bad.data(), "\\X", &value, &length));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &value, &length));
}

TEST(VersionResource, LanguageNames) {
    char buffer[64];
    DWORD n = VerLanguageNameA(0x040C, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Français (France)");
    // The return value counts bytes without the terminator. The ç takes two in UTF-8, so 17
    // characters give 18.
    EXPECT_EQ(n, std::string("Français (France)").size());
    EXPECT_EQ(VerLanguageNameA(0x0409, buffer, sizeof(buffer)), std::string("Anglais (États-Unis)").size());
    // An unknown language still gets a text, the neutral name.
    VerLanguageNameA(0x7777, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Langue neutre");
    char small[5];
    // When the buffer is too small, the result is the size needed with the terminator, 19 instead
    // of 18, and the buffer holds four characters and a terminator.
    EXPECT_EQ(VerLanguageNameA(0x040C, small, sizeof(small)), std::string("Français (France)").size() + 1);
    EXPECT_STREQ(small, "Fran");
}

} // namespace

namespace {

// Another program's version block comes from its ".movanto_version" section (added by objcopy
// to a copy of a system program); a cut ELF file has none.
TEST(VersionResource, AnotherProgramsBlockComesFromItsElfSection) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(
        dir.path() / "version.ini",
        "[Translation]\nLanguage=0x0409\nCodePage=0x04B0\n[Strings]\nFileVersion=5.2.0.7\n");
    const std::string made = dir.file("burner.exe");
    // The ini text becomes the section's raw content. Nothing below can run without the new file,
    // hence the ASSERT.
    ASSERT_EQ(testsupport::RunCommand("objcopy --add-section .movanto_version='" + dir.file("version.ini") +
                                      "' /bin/true '" + made + "'"),
              0);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(made.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(made.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    // The ini gives the version only as text, so the numbers are derived from it: 5.2 becomes
    // 0x00050002 and 0.7 becomes 0x00000007.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00050002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000007u);
    char* text = nullptr;
    // The table's name joins the ini's Language and CodePage, 0409 and 04B0.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_STREQ(text, "5.2.0.7");

    // The same program before objcopy touched it, so the added section alone makes the difference.
    EXPECT_EQ(GetFileVersionInfoSizeA("/bin/true", &handle), 0u) << "a program without the section";
    const std::string cut = testsupport::ReadFileText(made);
    // 200 bytes keep the start of the ELF file, but what its header points to further on is gone.
    testsupport::WriteFileText(dir.path() / "cut.exe", cut.substr(0, 200));
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.file("cut.exe").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

} // namespace
