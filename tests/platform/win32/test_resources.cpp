// LoadStringA over the program's string table.
#include <windows.h>

#include "resources/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An id that the table does not have.
UINT MissingId() {
    // The search starts near the top of the id range and steps upward for as long as FindString
    // finds an entry, so the id it returns is missing whatever the table holds.
    UINT id = 0xFFFFFF00u;
    while (movanto_resources::FindString(id))
        ++id;
    return id;
}

TEST(StringResources, CopiesTruncatesAndReportsMissingIds) {
    char buffer[8] = "xxxxxxx";
    // The buffer starts as seven x's, so the empty string expected below proves that a failed load
    // still writes a terminator.
    EXPECT_EQ(LoadStringA(nullptr, MissingId(), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_STREQ(buffer, "");

    if (movanto_resources::kStringTableSize == 0)
        GTEST_SKIP() << "the string table is empty";
    const movanto_resources::StringEntry& entry = movanto_resources::kStringTable[0];
    const std::string text = entry.text;
    // The '#' filling leaves no early terminator, so the c_str comparison holds only if
    // LoadStringA ends the text itself.
    std::string big(text.size() + 16, '#');
    EXPECT_EQ(LoadStringA(win32::ProgramInstance(), entry.id, big.data(), static_cast<int>(big.size())),
              static_cast<int>(text.size()));
    EXPECT_STREQ(big.c_str(), text.c_str());

    // Four characters of text are needed to force a cut: the 4-byte buffer takes three and the
    // terminator, and the returned 3 leaves the terminator out.
    if (text.size() >= 4) {
        char small[4];
        EXPECT_EQ(LoadStringA(nullptr, entry.id, small, sizeof(small)), 3);
        EXPECT_EQ(std::string(small), text.substr(0, 3));
    }
    // Size 0: the buffer receives a pointer to the text itself.
    const char* pointer = nullptr;
    EXPECT_EQ(LoadStringA(nullptr, entry.id, reinterpret_cast<LPSTR>(&pointer), 0),
              static_cast<int>(text.size()));
    // This compares addresses, not characters, so a copy of the text would fail.
    EXPECT_EQ(pointer, entry.text);
}

TEST(StringResources, OnlyTheProgramHasStrings) {
    EXPECT_NE(win32::ProgramInstance(), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), win32::ProgramInstance());
    char buffer[8] = "xxxxxxx";
    // A foreign instance gives a different error from a missing id, so callers can tell the two
    // apart.
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x1234), 1, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(LoadStringA(nullptr, 1, nullptr, 8), 0);
}

} // namespace
