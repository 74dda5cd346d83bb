/*
 * Pins down the Microsoft C runtime calls this platform offers: splitting and joining paths,
 * caseless comparison, number conversion, the printf family and the checked string functions. The
 * tests share no state; each calls into small buffers and compares text, return value and, where
 * it matters, the bytes behind the text. Two ways of failing recur: older forms cut the result,
 * sometimes without a terminator, while checked forms report an error and leave an empty string
 * unless _TRUNCATE or a count asks for a cut.
 */
#include <windows.h>

#include "ClassicPathSplit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// A path and its expected parts. The directory keeps its last separator and the extension its dot,
// so the three parts joined give the path again.
struct SplitCase {
    const char* path;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST(CrtSplitPath, Table) {
    const SplitCase cases[] = {
        {"/home/user/video.avi", "/home/user/", "video", ".avi"},
        {"/home/user/", "/home/user/", "", ""},             // folder only
        {"/home/user/readme", "/home/user/", "readme", ""}, // name without extension
        {"/data/v1.2/clip", "/data/v1.2/", "clip", ""},     // a dotted folder is no extension
        {"/data/v1.2/clip.tar.gz", "/data/v1.2/", "clip.tar", ".gz"},
        {"C:\\Projets\\film.mpg", "C:\\Projets\\", "film", ".mpg"}, // backslashes from descriptions
        {"skins\\dark/button.bmp", "skins\\dark/", "button", ".bmp"},
        {"name.", "", "name", "."},
        {".hidden", "", "", ".hidden"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The drive starts as "x" so that the empty result proves it was written. No drive is
        // split off here: "C:" stays in the directory part.
        char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
}

TEST(CrtSplitPath, NullOutputsAndLongPartsAreCut) {
    char fname[_MAX_FNAME];
    // A null output means that the part is not wanted; the others are still filled.
    _splitpath("/a/b.c", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "b");

    // Each part is cut on its own: the 400 letters shrink to what fits with a terminator, and the
    // extension behind them is still found.
    std::string longName(400, 'n');
    std::string path = "/x/" + longName + ".ext";
    char dir[_MAX_DIR], ext[_MAX_EXT];
    _splitpath(path.c_str(), nullptr, dir, fname, ext);
    EXPECT_EQ(std::strlen(fname), static_cast<size_t>(_MAX_FNAME - 1));
    EXPECT_STREQ(ext, ".ext");
}

// Every generated path split as the plain way does it, each part cut to its field.
TEST(CrtSplitPath, GeneratedPathsAsThePlainSplit) {
    for (const std::string& path : classicsplit::GeneratedPaths()) {
        SCOPED_TRACE(path);
        const classicsplit::Split s = classicsplit::Plain(path);
        char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(path.c_str(), drive, dir, fname, ext);
        EXPECT_STREQ(drive, "");
        // The plain split has no length limit, so its parts are cut to the field size less one for
        // the terminator. Shorter parts pass through substr unchanged.
        EXPECT_EQ(dir, s.dir.substr(0, _MAX_DIR - 1));
        EXPECT_EQ(fname, s.name.substr(0, _MAX_FNAME - 1));
        EXPECT_EQ(ext, s.ext.substr(0, _MAX_EXT - 1));
    }
}

TEST(CrtSplitPath, CheckedFormRefusesSmallBuffers) {
    // "/long/folder/" needs 14 bytes with its terminator and gets 4. That one failure empties the
    // name and extension too, though both would fit.
    char dir[4], fname[_MAX_FNAME], ext[_MAX_EXT];
    EXPECT_EQ(
        _splitpath_s("/long/folder/x.y", nullptr, 0, dir, sizeof dir, fname, sizeof fname, ext, sizeof ext),
        ERANGE);
    EXPECT_STREQ(fname, "");
    EXPECT_STREQ(ext, "");
    EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, dir, sizeof dir, fname, sizeof fname, ext, sizeof ext),
              EINVAL);
    // A null buffer with size 0 is a part left out, not an error.
    EXPECT_EQ(_splitpath_s("/a/x.y", nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext), 0);
    EXPECT_STREQ(fname, "x");
}

TEST(CrtMakePath, JoinsWithSlashAndDot) {
    char path[_MAX_PATH];
    _makepath(path, "", "/home/user", "clip", "avi");
    EXPECT_STREQ(path, "/home/user/clip.avi");
    // A separator or dot already present is not doubled: this call and the one above, which has
    // neither, give the same path.
    _makepath(path, nullptr, "/home/user/", "clip", ".avi");
    EXPECT_STREQ(path, "/home/user/clip.avi");
    // A closing backslash counts as a separator, so no slash is added after it and the others are
    // kept as they stand.
    _makepath(path, nullptr, "skins\\dark\\", "b", nullptr);
    EXPECT_STREQ(path, "skins\\dark\\b");
    // An empty extension adds no dot.
    _makepath(path, nullptr, nullptr, "b", "");
    EXPECT_STREQ(path, "b");

    char small[8];
    // "/folder/name.ext" is 16 characters and cannot fit in 8 bytes; "/a/b.c" below takes 7 with
    // its terminator.
    EXPECT_EQ(_makepath_s(small, sizeof small, nullptr, "/folder", "name", "ext"), ERANGE);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(_makepath_s(small, sizeof small, nullptr, "/a", "b", "c"), 0);
    EXPECT_STREQ(small, "/a/b.c");
}

TEST(CrtCompare, CaseInsensitive) {
    EXPECT_EQ(_stricmp("Movanto.INI", "movanto.ini"), 0);
    // The order must come from the folded letters: compared as bytes, 'a' is greater than 'A' and
    // the result would be positive.
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("abcd", "ABC"), 0);
    // The first seven letters agree apart from case; the eighth compares 1 with 2.
    EXPECT_EQ(_strnicmp("SECTION1", "section2", 7), 0);
    EXPECT_NE(_strnicmp("SECTION1", "section2", 8), 0);
    EXPECT_EQ(_stricoll("Abc", "aBC"), 0);
    char text[] = "Clip_01.avi";
    EXPECT_STREQ(_strupr(text), "CLIP_01.AVI");
    EXPECT_STREQ(_strlwr(text), "clip_01.avi");
}

TEST(CrtNumbers, RadixAndSign) {
    // Large enough for 64 binary digits, a sign and the terminator.
    char buffer[72];
    EXPECT_STREQ(_itoa(-42, buffer, 10), "-42");
    EXPECT_STREQ(_itoa(-1, buffer, 16), "ffffffff"); // other radices show the bits
    EXPECT_STREQ(_itoa(255, buffer, 2), "11111111");
    EXPECT_STREQ(_ltoa(INT32_MIN, buffer, 10), "-2147483648");
    EXPECT_STREQ(_ultoa(4000000000u, buffer, 10), "4000000000");
    EXPECT_STREQ(_i64toa(INT64_MIN, buffer, 10), "-9223372036854775808");
    EXPECT_STREQ(_i64toa(-1, buffer, 16), "ffffffffffffffff");
    EXPECT_STREQ(_ui64toa(UINT64_MAX, buffer, 36), "3w5e11264sgsf");
    EXPECT_EQ(_atoi64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_strtoi64("0x7fffffffffffffff", nullptr, 16), INT64_MAX);
    char small[3];
    // "-12" needs four bytes with its terminator, one more than there is.
    EXPECT_EQ(_itoa_s(-12, small, sizeof small, 10), ERANGE);
    EXPECT_STREQ(small, "");
}

TEST(CrtPrintf, SnprintfHasWindowsTruncation) {
    char buffer[8];
    // The '#' filling shows where writing stopped and whether a terminator followed.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, 8, "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "abc");

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, 4, "%s", "abcd"), 4); // exactly full: no terminator
    // Built from a length because the text has no terminator; the fifth byte must still be '#',
    // untouched past the limit of 4.
    EXPECT_EQ(std::string(buffer, 5), "abcd#");

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, 4, "%d", 123456), -1); // too long: cut, no terminator
    EXPECT_EQ(std::string(buffer, 5), "1234#");

    // Counts without writing: 19 digits and the sign make 20.
    EXPECT_EQ(_scprintf("%I64d", INT64_MIN), 20);
    // A null buffer of size 0 likewise only asks for the length.
    EXPECT_EQ(_snprintf(nullptr, 0, "%s", "abcdef"), 6);
}

TEST(CrtPrintf, CheckedFormsAlwaysTerminate) {
    char buffer[6];
    // The size 6 is taken from the array type: five digits and a terminator fill it exactly, and
    // the six digits below no longer fit.
    EXPECT_EQ(sprintf_s(buffer, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "12345");
    errno = 0;
    EXPECT_EQ(sprintf_s(buffer, "%d", 123456), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_STREQ(buffer, "");
    // _TRUNCATE keeps the five characters that fit and terminates them. The answer is -1 because
    // text was lost, but the buffer is not emptied.
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, _TRUNCATE, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 3, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(buffer, "abc");
}

TEST(CrtPrintf, WindowsSizePrefixes) {
    std::string out;
    // On Windows a long has 32 bits, so %ld and %lu must take LONG and ULONG values of that width,
    // and %lx a plain int.
    const LONG minusFive = -5;
    win32::FormatWindows(out, "%ld|%lu|%lx", minusFive, static_cast<ULONG>(0xFFFFFFFFu), 255);
    EXPECT_EQ(out, "-5|4294967295|ff");
    win32::FormatWindows(out, "%I64d|%I64u|%I64i|%I64x|%I64X", INT64_MIN, UINT64_MAX, INT64_MAX,
                         static_cast<uint64_t>(0xABCDEF0123ull), static_cast<uint64_t>(0xABCDEF0123ull));
    EXPECT_EQ(out, "-9223372036854775808|18446744073709551615|9223372036854775807|abcdef0123|ABCDEF0123");
    // 1 << 40 does not fit in 32 bits, so a size read too narrowly would show at once. The field
    // width 5 pads 3.14 with one space.
    win32::FormatWindows(out, "%Iu %I32d %hs %5.2f%%", static_cast<size_t>(1) << 40, -7, "narrow", 3.14159);
    EXPECT_EQ(out, "1099511627776 -7 narrow  3.14%");
    int sink = 7;
    win32::FormatWindows(out, "a%nb", &sink); // never written through
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(sink, 7);
    EXPECT_EQ(win32::TranslateWindowsFormat("%-08I64d %lld %ls %S %hs %Ix"), "%-08lld %lld %s %s %s %zx");
}

TEST(CrtSafeStrings, CopyAndConcatenate) {
    char buffer[6];
    EXPECT_EQ(strcpy_s(buffer, "abcde"), 0);
    EXPECT_STREQ(buffer, "abcde");
    // Seven bytes are needed for six letters, so the copy fails and clears what the buffer held.
    EXPECT_EQ(strcpy_s(buffer, "abcdef"), ERANGE);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(strcpy_s(buffer, sizeof buffer, nullptr), EINVAL);

    EXPECT_EQ(strncpy_s(buffer, sizeof buffer, "abcdefgh", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(buffer, "abcde");
    // A count that fits is a request for that many characters, so the answer is 0 and not
    // STRUNCATE. A count of 7 below does not fit and empties the buffer.
    EXPECT_EQ(strncpy_s(buffer, sizeof buffer, "abcdefgh", 2), 0);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(strncpy_s(buffer, sizeof buffer, "abcdefgh", 7), ERANGE);
    EXPECT_STREQ(buffer, "");

    strcpy_s(buffer, "ab");
    EXPECT_EQ(strcat_s(buffer, "cde"), 0);
    EXPECT_STREQ(buffer, "abcde");
    // The buffer is already full with five letters and a terminator. The failed append also loses
    // the text that was there.
    EXPECT_EQ(strcat_s(buffer, "f"), ERANGE);
    EXPECT_STREQ(buffer, "");
    strcpy_s(buffer, "ab");
    EXPECT_EQ(strncat_s(buffer, sizeof buffer, "cdefg", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(buffer, "abcde");
}

TEST(CrtMisc, CountofAndFloatTests) {
    char a[17];
    int b[3];
    // Elements are counted, not bytes: three ints give 3.
    EXPECT_EQ(_countof(a), 17u);
    EXPECT_EQ(_countof(b), 3u);
    EXPECT_FALSE(_finite(HUGE_VAL));
    EXPECT_TRUE(_finite(1.5));
    EXPECT_TRUE(_isnan(std::nan("")));
    EXPECT_FALSE(_isnan(0.0));
}

} // namespace
