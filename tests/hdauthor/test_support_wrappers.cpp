// Thin string wrappers: bounded copies terminate, comparisons order and fold as Windows does.
#include "support/HdWrappers.h"

#include <gtest/gtest.h>

#include <string>

TEST(SupportWrappers, BoundedCopyAlwaysTerminates) {
    char buffer[8] = "xxxxxxx";
    // The count includes the terminator, so 5 copies four characters. The x filling would show
    // through if no terminator were written.
    HdStrCopyNA(buffer, "BDMV/STREAM", 5);
    EXPECT_EQ(std::string(buffer), "BDMV");
    // A count of 0 leaves no room even for a terminator, so the buffer must stay untouched.
    HdStrCopyNA(buffer, "abc", 0);
    EXPECT_EQ(std::string(buffer), "BDMV");
    wchar_t wide[4];
    HdStrCopyNW(wide, L"PLAYLIST", 4);
    EXPECT_EQ(std::wstring(wide), L"PLA");
    HdStrCatW(wide, L"");
    EXPECT_EQ(HdStrLenW(wide), 3u);
    EXPECT_EQ(HdStrLenA(nullptr), 0u);
}

TEST(SupportWrappers, Comparisons) {
    // Z sorts before a by code (0x5A < 0x61) but after it once case is folded. Null sorts before
    // any text.
    struct Case {
        const char* a;
        const char* b;
        int exact, folded;
    } cases[] = {{"Menu_1", "MENU_1", 1, 0}, {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1}, {"", "", 0, 0},
                 {nullptr, "a", -1, -1},     {"Z", "a", -1, 1}};
    // Only the sign of a comparison is meaningful, so results are reduced to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(HdStrCmpA(c.a, c.b)), c.exact) << (c.a ? c.a : "null") << " " << c.b;
        EXPECT_EQ(sign(HdStrCmpIA(c.a, c.b)), c.folded) << (c.a ? c.a : "null") << " " << c.b;
    }
    EXPECT_EQ(HdStrCmpIW(L"Titleset", L"TITLESET"), 0);
    SYSTEMTIME now{};
    EXPECT_EQ(GetUtcTime(&now), 0u);
    EXPECT_GE(now.wYear, 2024);
}
