// Counted strings, UTF-8 conversion and the Windows printf rules of the formatters.
#include "support/HdString.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "TestSupport.h"

#include <string>

TEST(SupportString, CountedStringsKeepLengthAndOwnership) {
    HdBstr s = nullptr;
    ASSERT_EQ(BstrDup(L"out/disc", &s), 0u);
    EXPECT_EQ(BstrLen(s), 8u);
    // A null output address is accepted and nothing is handed back.
    EXPECT_EQ(BstrDup(L"x", nullptr), 0u);
    HdBstr none = reinterpret_cast<HdBstr>(1);
    // Null text succeeds with a null string, so a result of 0 does not promise a usable pointer.
    EXPECT_EQ(BstrDup(nullptr, &none), 0u);
    EXPECT_EQ(none, nullptr);

    HdBstr old = s;
    // Append builds a new string and leaves the old one allocated; whoever kept the old pointer
    // must free it, as done below.
    ASSERT_EQ(BstrAppend(&s, L"/BDMV"), 0u);
    EXPECT_NE(s, old);
    EXPECT_EQ(std::wstring(s), L"out/disc/BDMV");
    EXPECT_EQ(BstrLen(s), 13u);
    BstrFree(&old);
    // Appending to a null string succeeds and drops the text, leaving the string null.
    EXPECT_EQ(BstrAppend(&none, L"x"), 0u);
    EXPECT_EQ(none, nullptr);

    HdBstr zeros = nullptr;
    // With no source text the string is zero-filled, yet its stored length stays 3, so BstrLen
    // does not stop at the first zero.
    ASSERT_EQ(BstrDupLen(3, nullptr, &zeros), 0u);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(BstrLen(zeros), 3u);
    BstrFree(&zeros);
    EXPECT_EQ(zeros, nullptr);
    BstrFree(&s);
    EXPECT_EQ(BstrFree(&s), 0u);
}

TEST(SupportString, EnsureBackslashAddsTheSeparatorOnce) {
    // A slash or a backslash at the end counts as a separator already present. The empty string
    // stays empty, since a lone slash would turn it into the root folder.
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"out/disc", L"out/disc/"},
                 {L"out/disc/", L"out/disc/"},
                 {L"C:\\disc\\", L"C:\\disc\\"},
                 {L"", L""}};
    for (const Case& c : cases) {
        HdBstr s = nullptr;
        ASSERT_EQ(BstrDup(c.in, &s), 0u);
        EXPECT_EQ(BstrEnsureBackslash(&s), 0u);
        EXPECT_EQ(std::wstring(s), c.out);
        BstrFree(&s);
    }
}

TEST(SupportString, Utf8ConversionRoundTripsAndReplacesBadBytes) {
    HdBstr s = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(AnsiToBstr(&s, "Vidéo 🎬", &length), 0u);
    EXPECT_EQ(std::wstring(s), L"Vid\u00e9o \U0001F3AC");
    EXPECT_EQ(length, 8u);
    char buffer[32];
    ASSERT_EQ(WideToAnsi(buffer, s, &length, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer), "Vidéo 🎬");
    // Five one-byte characters, two bytes for the accented letter and four for the emoji make 11,
    // terminator not counted.
    EXPECT_EQ(length, 11u);
    // 11 bytes hold the text but not its terminator, so the call fails and leaves an empty string
    // rather than a cut one.
    EXPECT_EQ(WideToAnsi(buffer, s, &length, 11), static_cast<HdResult>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(buffer[0], '\0');
    BstrFree(&s);

    // The literal is split because b is a hex digit and would otherwise be read into the \xff
    // escape. The stray FF and the lead byte C3 with nothing after it each become one U+FFFD.
    EXPECT_EQ(hdauthor::Utf8ToWide("a\xff"
                                   "b\xc3"),
              L"a\uFFFDb\uFFFD");
    // The two bytes together yield a single replacement character and are never decoded to a
    // slash.
    EXPECT_EQ(hdauthor::Utf8ToWide("\xc0\xaf"), L"\uFFFD"); // overlong form
}

TEST(SupportString, FormatAnsiFollowsWindowsRulesAndIsBounded) {
    char buffer[64];
    ASSERT_EQ(FormatAnsi(buffer, sizeof buffer, "Error: %08lx - %s", 0x04010BBAu, "texte"), 0u);
    EXPECT_EQ(std::string(buffer), "Error: 04010bba - texte");
    // In a narrow format %S and %C take wide arguments while %hs stays narrow. %I64d reads 64
    // bits, so the argument must be a long long: 1 << 40 is 1099511627776.
    ASSERT_EQ(FormatAnsi(buffer, sizeof buffer, "%S|%hs|%c|%C|%5d|%-4u|%I64d|%%", L"wïde", "n", 'x', L'é',
                         -42, 7u, static_cast<long long>(1) << 40),
              0u);
    EXPECT_EQ(std::string(buffer), "wïde|n|x|é|  -42|7   |1099511627776|%");

    // Output that does not fit is cut, terminated, and reported.
    char small[8];
    // Eight bytes leave room for seven characters and the terminator.
    EXPECT_EQ(FormatAnsi(small, sizeof small, "%s", "0123456789"),
              static_cast<HdResult>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), "0123456");
    // The accented letter needs two bytes but only one is free after abcdef, so it is dropped
    // whole instead of being split into invalid UTF-8.
    EXPECT_EQ(FormatAnsi(small, sizeof small, "abcdef%s", "é"),
              static_cast<HdResult>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), "abcdef");
    std::string big(3000, 'z');
    char wide[2048];
    // The buffer could take 2047 characters, but output stops at 1024 and the call reports an
    // error, so a larger buffer does not help.
    EXPECT_EQ(FormatAnsi(wide, sizeof wide, "%s", big.c_str()),
              static_cast<HdResult>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(wide).size(), 1024u);
    // %n never writes.
    int written = 12345;
    ASSERT_EQ(FormatAnsi(buffer, sizeof buffer, "ab%ncd", &written), 0u);
    EXPECT_EQ(std::string(buffer), "abcd");
    EXPECT_EQ(written, 12345);
}

TEST(SupportString, FormatBstrTakesWideTextForPercentS) {
    HdBstr s = nullptr;
    uint32_t length = 0;
    // In a wide format the roles swap: %s takes wide text and %S narrow. The star reads its width
    // from the arguments, so 4, 5 prints 5 in four columns.
    ASSERT_EQ(FormatBstr(&s, L"%sHV%.3dI01.IFO|%S|%*d", &length, L"dïsc/", 7, "nårrow", 4, 5), 0u);
    EXPECT_EQ(std::wstring(s), L"dïsc/HV007I01.IFO|nårrow|   5");
    EXPECT_EQ(length, BstrLen(s));
    BstrFree(&s);
    std::wstring big(5000, L'a');
    // Text over the limit fails as a whole: the string stays null, with no shortened result. The
    // length output may be null.
    EXPECT_EQ(FormatBstr(&s, L"%s", nullptr, big.c_str()), static_cast<HdResult>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(FormatBstr(nullptr, L"x", nullptr), HD_E_INVALIDARG);
}

TEST(SupportString, ProfileValues) {
    testsupport::ScopedTempDir dir;
    std::wstring file = hdauthor::Utf8ToWide(dir.file("disc.ini").c_str());
    ASSERT_EQ(IniWriteString(file.c_str(), L"MENU_1", L"Buttons", L"12"), 0u);
    int32_t value = 0;
    // Section and key are found whatever their case, as with Windows profile files.
    EXPECT_EQ(IniReadInt(file.c_str(), L"menu_1", L"BUTTONS", 3, &value), 0u);
    EXPECT_EQ(value, 12);
    // A missing key is not an error: the default 3 comes back with result 0.
    EXPECT_EQ(IniReadInt(file.c_str(), L"MENU_1", L"Missing", 3, &value), 0u);
    EXPECT_EQ(value, 3);
}
