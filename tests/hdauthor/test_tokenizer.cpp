/*
 * Pins down how description values are split into tokens and parsed into numbers, versions,
 * commands, lists and play times. NextDescToken moves a cursor through the text and is told which
 * character class ends a word; the value parsers are checked for the error code each malformed
 * form gives. Many odd results follow from that separator rule: a word keeps other punctuation and
 * trailing blanks, so a mistake often surfaces as a bad number. The last tests read values from a
 * profile file and write error codes to a log.
 */
#include "hddvd/DescTokenizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hdauthor;
using namespace testsupport;

namespace {

struct Tok {
    uint32_t kind;
    std::u16string text;
};

// All tokens of a value with one separator, up to End or the first error.
uint32_t Tokenize(const char16_t* value, uint32_t separator, std::vector<Tok>* out) {
    // The cursor must outlive the loop iterations, because each call advances it past the token it
    // returned.
    LPCWSTR cursor = value;
    for (;;) {
        DescToken t;
        uint32_t err = NextDescToken(&cursor, separator, &t);
        if (err)
            return err;
        // The End token is stored too, so sizes in the tests are one higher than the number of
        // real tokens. After an error the earlier tokens stay in out.
        out->push_back({t.kind, t.text});
        EXPECT_EQ(t.length, t.text.size());
        if (t.kind == kTokEnd)
            return 0;
    }
}

// Widens byte by byte, which is right for ASCII only; use u"" literals for other text.
std::u16string Utf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

TEST(Tokenizer, ErrorCodes) {
    // Spells out the numbers so that reordering or renaming the constants can't silently change
    // the codes that get reported and logged.
    const std::pair<uint32_t, uint32_t> codes[] = {
        {kDescErrInvalidArg, 0x04010057},        {kDescErrUnknownChar, 0x040103E8},
        {kDescErrWrongCharInString, 0x040103EA}, {kDescErrNumberExpected, 0x040103EB},
        {kDescErrStringExpected, 0x040103EC},    {kDescErrCommaExpected, 0x040103ED},
        {kDescErrOpenExpected, 0x040103EE},      {kDescErrCloseExpected, 0x040103EF},
        {kDescErrDotExpected, 0x040103F0},       {kDescErrColonExpected, 0x04010405},
    };
    for (const auto& [ours, expected] : codes)
        EXPECT_EQ(ours, expected);
}

TEST(Tokenizer, CharacterClasses) {
    EXPECT_EQ(DescClassOf(0), kDescEnd);
    // Tab belongs to the same class as the terminating zero, not to the blanks, so text behind a
    // tab is not read.
    EXPECT_EQ(DescClassOf(u'\t'), kDescEnd);
    EXPECT_EQ(DescClassOf(u'\n'), kDescInvalid);
    EXPECT_EQ(DescClassOf(0x0C), kDescBlank);
    EXPECT_EQ(DescClassOf(u' '), kDescBlank);
    EXPECT_EQ(DescClassOf(u'7'), kDescDigit);
    EXPECT_EQ(DescClassOf(u';'), kDescWord); // not a comment
    EXPECT_EQ(DescClassOf(0x7F), kDescWord);
    EXPECT_EQ(DescClassOf(0x80), kDescWord);
    EXPECT_EQ(DescClassOf(0xFFFF), kDescWord);
    EXPECT_EQ(DescClassOf(u'#'), kDescComment);
    EXPECT_EQ(DescClassOf(u':'), kDescColon);
}

TEST(Tokenizer, SeparatorStopsWordsAndPunctuationIsTokens) {
    std::vector<Tok> t;
    // Only the open parenthesis ends a word here, so the commas and the closing parenthesis stay
    // inside the second word. Word, open, word and End make four tokens.
    ASSERT_EQ(Tokenize(u"BTN_ACTION_JUMP_TT (1, 2,3)", kDescOpen, &t), 0u);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, kTokWord);
    EXPECT_EQ(t[0].text, u"BTN_ACTION_JUMP_TT "); // trailing blank kept
    EXPECT_EQ(t[1].kind, kTokOpen);
    EXPECT_EQ(t[2].kind, kTokWord);
    EXPECT_EQ(t[2].text, u"1, 2,3)");

    t.clear();
    // The blank before the comma belongs to the word, which is why the number parsers further down
    // reject such input.
    ASSERT_EQ(Tokenize(u"1 ,2", kDescComma, &t), 0u);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, u"1 ");
    EXPECT_EQ(t[1].kind, kTokComma);
    EXPECT_EQ(t[2].text, u"2");

    t.clear();
    // The first character is taken without testing it against the separator, otherwise the cursor
    // would not move. The 2 then ends the word.
    ASSERT_EQ(Tokenize(u"12a", kDescDigit, &t), 0u); // a word is never empty
    EXPECT_EQ(t[0].text, u"1");
    t.clear();
    // The accented letter and both halves of the surrogate pair count as word characters.
    ASSERT_EQ(Tokenize(u"a\u00e9\U0001F600b:c", kDescColon, &t), 0u);
    EXPECT_EQ(t[0].text, u"a\u00e9\U0001F600b");
}

TEST(Tokenizer, SeparatorZeroTakesTheRestOfTheValue) {
    std::vector<Tok> t;
    // With separator 0 nothing but an end or an invalid character stops the word, so the hash sign
    // and punctuation are kept as text.
    ASSERT_EQ(Tokenize(u"# note, (x)", 0, &t), 0u);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, u"# note, (x)");
    t.clear();
    ASSERT_EQ(Tokenize(u"# note", kDescComma, &t), 0u); // a comment with any separator
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, kTokEnd);
    t.clear();
    ASSERT_EQ(Tokenize(u"abc\tdef", 0, &t), 0u); // a tab ends the value
    EXPECT_EQ(t[0].text, u"abc");
    t.clear();
    ASSERT_EQ(Tokenize(u"\tabc", 0, &t), 0u);
    EXPECT_EQ(t[0].kind, kTokEnd);
}

TEST(Tokenizer, ErrorsAndNullArguments) {
    std::vector<Tok> t;
    // The same kind of bad character has two codes: unknown when it starts a token, wrong
    // character in string when it comes inside a word.
    EXPECT_EQ(Tokenize(u"\nabc", 0, &t), kDescErrUnknownChar);
    t.clear();
    EXPECT_EQ(Tokenize(u"ab\rc", 0, &t), kDescErrWrongCharInString);
    t.clear();
    // Leading blanks are skipped first, so the bad character still counts as the start of a token.
    EXPECT_EQ(Tokenize(u"  \x01", kDescComma, &t), kDescErrUnknownChar);

    DescToken token;
    LPCWSTR nullText = nullptr;
    LPCWSTR text = u"x";
    // Three separate null cases: the cursor's address, the text it points to, and the output
    // token.
    EXPECT_EQ(NextDescToken(nullptr, 0, &token), kDescErrInvalidArg);
    EXPECT_EQ(NextDescToken(&nullText, 0, &token), kDescErrInvalidArg);
    EXPECT_EQ(NextDescToken(&text, 0, nullptr), kDescErrInvalidArg);
}

TEST(Tokenizer, ParseDecimal) {
    struct Case {
        const char* text;
        uint32_t err;
        uint32_t value;
    };
    // Empty text parses as 0 without error, so a caller that needs a number must check for it.
    // Blanks and signs are not accepted.
    const Case cases32[] = {
        {"", 0, 0},
        {"0000000000", 0, 0},
        {"4294967295", 0, 4294967295u},
        {"4294967296", kDescErrNumberExpected, 0}, // overflow refused, never wrapped
        {"9999999999", kDescErrNumberExpected, 0},
        {"12345678901", kDescErrNumberExpected, 0},
        {"12a", kDescErrNumberExpected, 0},
        {" 1", kDescErrNumberExpected, 0},
        {"-1", kDescErrNumberExpected, 0},
    };
    for (const Case& c : cases32) {
        uint32_t v = 0;
        EXPECT_EQ(ParseDecimal32(Utf16(c.text), &v), c.err) << c.text;
        // The value is compared only on success; what a failed parse leaves in the output is not
        // fixed here.
        if (!c.err) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Starting both halves at 1 shows that the parser also writes the zero half.
    uint32_t lo = 1, hi = 1;
    EXPECT_EQ(ParseDecimal64(u"000000000000000000001", &lo, &hi), 0u); // 21 digits
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(ParseDecimal64(u"18446744073709551615", &lo, &hi), 0u);
    EXPECT_EQ(lo, 0xFFFFFFFFu);
    EXPECT_EQ(hi, 0xFFFFFFFFu);
    // 2^32 is the first value that reaches the high half: low 0, high 1.
    EXPECT_EQ(ParseDecimal64(u"4294967296", &lo, &hi), 0u);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(ParseDecimal64(u"18446744073709551616", &lo, &hi), kDescErrNumberExpected);
    // The value is 0, yet 22 digits are refused where 21 pass: the limit is on digits as well as
    // on size.
    EXPECT_EQ(ParseDecimal64(u"0000000000000000000000", &lo, &hi), kDescErrNumberExpected); // 22
}

TEST(Tokenizer, ValueForms) {
    uint32_t major = 9, minor = 9;
    EXPECT_EQ(ParseDescVersion(u"2.0", &major, &minor), 0u);
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(ParseDescVersion(u"2", &major, &minor), kDescErrDotExpected);
    // Only a dot ends the first word, so 2,0 is read as one word and fails as a number before the
    // dot is missed.
    EXPECT_EQ(ParseDescVersion(u"2,0", &major, &minor), kDescErrNumberExpected);

    std::u16string name;
    uint32_t args[3] = {};
    EXPECT_EQ(ParseDescCommand(u"BTN_ACTION_JUMP_TT (1,2,3)", &name, args), 0u);
    // The name keeps the blank in front of the parenthesis, so a lookup has to allow for it.
    EXPECT_EQ(name, u"BTN_ACTION_JUMP_TT ");
    EXPECT_EQ(args[0], 1u);
    EXPECT_EQ(args[2], 3u);
    // Blanks after a comma are skipped, and text behind the closing parenthesis is ignored.
    EXPECT_EQ(ParseDescCommand(u"X(1, 2, 3) trailing", &name, args), 0u);
    EXPECT_EQ(args[1], 2u);
    // The blank before the comma becomes part of the word, and "1 " is not a number.
    EXPECT_EQ(ParseDescCommand(u"X(1 ,2,3)", &name, args), kDescErrNumberExpected);
    // An empty first argument reports a missing comma, while an empty last one, below, reports a
    // missing number.
    EXPECT_EQ(ParseDescCommand(u"X(,2,3)", &name, args), kDescErrCommaExpected);
    EXPECT_EQ(ParseDescCommand(u"X(1,2,)", &name, args), kDescErrNumberExpected);
    EXPECT_EQ(ParseDescCommand(u"X 1,2,3)", &name, args), kDescErrOpenExpected);
    EXPECT_EQ(ParseDescCommand(u"X(1,2,3", &name, args), kDescErrCloseExpected);
    EXPECT_EQ(ParseDescCommand(u"(1,2,3)", &name, args), kDescErrStringExpected);

    uint32_t rgb[3] = {};
    EXPECT_EQ(ParseDescList(u"255,128,0", 3, rgb), 0u);
    EXPECT_EQ(rgb[1], 128u);
    EXPECT_EQ(ParseDescList(u"255,128", 3, rgb), kDescErrCommaExpected);
    // The last value takes the rest of the text, so trailing words spoil the number instead of
    // being ignored as after a command.
    EXPECT_EQ(ParseDescList(u"255,128,0 junk", 3, rgb), kDescErrNumberExpected);

    // The fourth entry carries the caller's default, since a missing last value leaves its slot
    // alone.
    uint32_t four[4] = {0, 0, 0, 77};
    EXPECT_EQ(ParseDescListOptionalLast(u"16,128,128", 4, four), 0u);
    EXPECT_EQ(four[2], 128u);
    EXPECT_EQ(four[3], 77u); // default kept
    EXPECT_EQ(ParseDescListOptionalLast(u"16,128,128,5", 4, four), 0u);
    EXPECT_EQ(four[3], 5u);

    uint32_t h = 0, m = 0, s = 0, f = 0;
    EXPECT_EQ(ParseDescPlayTime(u"0:01:30.12", &h, &m, &s, &f), 0u);
    EXPECT_EQ(m, 1u);
    EXPECT_EQ(s, 30u);
    EXPECT_EQ(f, 12u);
    // Hours and minutes alone lack the second colon; all parts are required.
    EXPECT_EQ(ParseDescPlayTime(u"0:01", &h, &m, &s, &f), kDescErrColonExpected);
    EXPECT_EQ(ParseDescPlayTime(u"0:01.30", &h, &m, &s, &f), kDescErrNumberExpected); // word "01.30"
}

TEST(Tokenizer, ReadDescWordFromProfile) {
    ScopedTempDir dir;
    const std::string ini = dir.file("desc.ini");
    WriteFileText(ini, "[COMMON]\nname=My Disc, part 1 # kept\nempty=\nnum=12\n");
    const std::u16string file = Utf16(ini);
    std::u16string text;
    uint32_t length = 99;
    // The value is read whole, with comma, blanks and hash sign. Section and key match in any
    // case.
    EXPECT_EQ(ReadDescWord(u"common", u"NAME", file.c_str(), &text, &length), 0u);
    EXPECT_EQ(text, u"My Disc, part 1 # kept");
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(ReadDescWord(u"COMMON", u"empty", file.c_str(), &text, &length), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(length, 0u);
    // A missing key looks just like an empty one: success with empty text, so callers can't tell
    // them apart by the result.
    EXPECT_EQ(ReadDescWord(u"COMMON", u"missing", file.c_str(), &text, &length), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(ReadDescWord(u"COMMON", nullptr, file.c_str(), &text, &length), kDescErrInvalidArg);
}

TEST(Tokenizer, AppendErrorToLogWritesUtf16Lines) {
    ScopedTempDir dir;
    const std::string log = dir.file("errors.log");
    const std::u16string file = Utf16(log);
    ASSERT_EQ(AppendErrorToLog(0x040103EB, file.c_str()), 0u);
    // The second call must add to the file and not replace it, so both lines are expected below.
    ASSERT_EQ(AppendErrorToLog(0x85000C1F, file.c_str()), 0u);
    std::string expected;
    // Each ASCII character is followed by a zero byte, giving little-endian UTF-16. No byte order
    // mark is expected at the start.
    for (char c : std::string("Error: 040103eb - \r\nError: 85000c1f - \r\n")) {
        expected.push_back(c);
        expected.push_back('\0');
    }
    EXPECT_EQ(ReadFileText(log), expected);
    const std::u16string missing = Utf16(dir.file("no/such/folder/x.log"));
    // A folder that does not exist is not created, and the failure is returned to the caller.
    EXPECT_NE(AppendErrorToLog(1, missing.c_str()), 0u);
}
