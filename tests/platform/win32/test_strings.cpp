/*
 * Checks the Win32 string calls on UTF-8 text: copying and comparing, changing case, stepping by
 * character, formatting, and converting to and from UTF-16. The source literals are UTF-8, so byte
 * counts in the expectations are larger than character counts wherever accents or emoji appear.
 * Each test stands alone on local buffers; only the thread's last error outlives a call, and it is
 * read right after the call that failed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StringsLstr, CopyCatCompare) {
    char buffer[8];
    EXPECT_EQ(lstrlenA(nullptr), 0);
    // The count of 5 includes the terminator, so four characters are copied.
    EXPECT_EQ(lstrcpynA(buffer, "abcdefghij", 5), buffer);
    EXPECT_STREQ(buffer, "abcd");
    lstrcpynA(buffer, "xyz", 0); // nothing written
    EXPECT_STREQ(buffer, "abcd");
    lstrcatA(buffer, "ef");
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(lstrcmpiA("Été", "éTÉ"), 0);
    EXPECT_LT(lstrcmpA("abc", "abd"), 0);
    // Null sorts before any string and equals another null.
    EXPECT_GT(lstrcmpA("abc", nullptr), 0);
    EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
}

// The case change works in place, so each letter's other case must take as many bytes: ÿ and Ÿ lie
// in different Unicode blocks but both need two.
TEST(StringsCase, LatinLettersKeepTheirLength) {
    char text[] = "élève à l'œuvre ÿ";
    const size_t n = std::strlen(text);
    CharUpperA(text);
    EXPECT_STREQ(text, "ÉLÈVE À L'ŒUVRE Ÿ");
    EXPECT_EQ(std::strlen(text), n);
    CharLowerA(text);
    EXPECT_STREQ(text, "élève à l'œuvre ÿ");
    char part[] = "abcdef";
    // Counts bytes from the start and changes nothing after them: with 3, "def" stays in lower
    // case.
    EXPECT_EQ(CharUpperBuffA(part, 3), 3u);
    EXPECT_STREQ(part, "ABCdef");
    // A "pointer" below 0x10000 is one character.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('q')))),
              static_cast<uintptr_t>('Q'));
    char odd[] = "\xC3"; // a cut sequence is left as it is
    CharUpperA(odd);
    EXPECT_STREQ(odd, "\xC3");
}

TEST(StringsCase, NextAndPreviousCharacter) {
    // The characters take 1, 2, 3 and 4 bytes, so the steps end at offsets 1, 3, 6 and 10. Going
    // back from 10 must skip the whole emoji to 6, and going back from the start stays there.
    const char* text = "aé€😀";
    const char* p = text;
    p = CharNextA(p);
    EXPECT_EQ(p - text, 1);
    p = CharNextA(p);
    EXPECT_EQ(p - text, 3);
    p = CharNextA(p);
    EXPECT_EQ(p - text, 6);
    p = CharNextA(p);
    EXPECT_EQ(p - text, 10);
    EXPECT_EQ(CharNextA(p), p); // stays on the terminator
    EXPECT_EQ(CharPrevA(text, p) - text, 6);
    EXPECT_EQ(CharPrevA(text, text + 3) - text, 1);
    EXPECT_EQ(CharPrevA(text, text), text);
    EXPECT_TRUE(IsCharAlphaA('x'));
    EXPECT_FALSE(IsCharAlphaA('1'));
    EXPECT_TRUE(IsCharAlphaNumericA('1'));
}

TEST(StringsFormat, WsprintfStopsAt1024) {
    // Room for the 1024 characters at which output is cut, plus the terminator.
    char buffer[1100];
    std::string longText(2000, 'x');
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1024);
    EXPECT_EQ(std::strlen(buffer), 1024u);
    // 1 << 40 has 13 digits and needs the 64-bit format; with "-3-" before it the length is 16.
    EXPECT_EQ(wsprintfA(buffer, "%ld-%I64d", static_cast<LONG>(-3), static_cast<int64_t>(1) << 40), 16);
    EXPECT_STREQ(buffer, "-3-1099511627776");
}

TEST(StringsConvert, MultiByteToWide) {
    const char* text = "Vidéo 😀";
    // -1 counts the terminator; size 0 asks for the size.
    int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
    EXPECT_EQ(needed, 9); // 6 BMP units, one surrogate pair, terminator
    WCHAR wide[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 16), 9);
    EXPECT_EQ(wide[4], u'o');
    EXPECT_EQ(wide[3], u'é');
    EXPECT_EQ(wide[6], 0xD83D);
    EXPECT_EQ(wide[7], 0xDE00);
    EXPECT_EQ(wide[8], 0);
    // An explicit length converts no terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, 5, wide, 16), 4); // "Vidé"

    // Cleared first so that the error read below must come from the failing call. Four units are
    // too few for the nine needed, and the result is 0 rather than a partial count.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF7, 0, text, -1, wide, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A length of 0 is an error, not an empty string.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, wide, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(StringsConvert, MalformedInput) {
    // The lead byte \xC3 is not followed by a continuation byte, so it alone becomes U+FFFD and
    // the bracket after it survives. The six units are a, U+FFFD, (, b, U+FFFD and the terminator.
    const char bad[] = "a\xC3(b\xFF";
    WCHAR wide[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bad, -1, wide, 16), 6);
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(wide[2], u'(');
    EXPECT_EQ(wide[4], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, wide, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // A two-byte form of a character that fits in one byte is malformed, so strict conversion
    // refuses it.
    const char overlong[] = "\xC0\xAF";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, overlong, 2, wide, 16), 0);
}

TEST(StringsConvert, WideToMultiByte) {
    const WCHAR wide[] = {u'é', 0xD83D, 0xDE00, u'x', 0};
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // Two bytes for é, four for the surrogate pair, one for x and one for the terminator.
    EXPECT_EQ(needed, 8);
    char out[16];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, 16, nullptr, nullptr), 8);
    EXPECT_STREQ(out, "é😀x");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // A low surrogate without its high half, and no terminator, so the length 3 must be given.
    // CP_ACP replaces it with the one-byte "?" and reports that through used; CP_UTF8 writes the
    // three bytes of U+FFFD, making 5 in all.
    const WCHAR lone[] = {u'a', 0xDC00, u'b'};
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, 3, out, 16, "?", &used), 3);
    EXPECT_EQ(std::string(out, 3), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 16, nullptr, nullptr), 5); // U+FFFD
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // UTF-8 takes no default character.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 16, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The answers are the CSTR_ constants, which are all above 0, so 0 is left to mean failure, as for
// the null string. Explicit lengths end the comparison before X and Y are reached, and a prefix
// sorts before the longer string.
TEST(StringsCompare, CompareStringA) {
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "Clip", -1, "CLIP", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "Clip", -1, "CLIP", -1), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abcX", 3, "abcY", 3), CSTR_EQUAL);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "ab", -1, "abc", -1), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "abc", -1), 0);
}

} // namespace
