/*
 * Splits description values into words and punctuation and builds the field parsers on top.
 * NextDescToken moves a cursor through the text, DescNumberField, DescNameField and DescExpect
 * each consume one token, and the ParseDesc functions chain them until the first error. The
 * separator passed along decides where a word ends, so a field and the check for the punctuation
 * after it are given the same one. Results are written as they are read, so an error can leave the
 * earlier outputs already changed.
 */
#include "hddvd/DescTokenizer.h"

#include <cstring>
#include <new>

namespace hdauthor {

namespace {

constexpr uint8_t kE = kDescEnd, kI = kDescInvalid, kB = kDescBlank, kD = kDescDigit, kW = kDescWord;

// Indexed by character code, so the order of the entries matters. The table ends at 0x7F;
// DescClassOf must sort out larger codes before the lookup.
constexpr uint8_t kClassTable[128] = {
    // U+0000..U+001F: tab ends a value like the terminating zero; form feed is a blank.
    kE, kI, kI, kI, kI, kI, kI, kI, kI, kE, kI, kI, kB, kI, kI, kI, //
    kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, kI, //
    // space ! " # $ % & ' ( ) * + , - . /
    kB, kW, kW, kDescComment, kW, kW, kW, kW, kDescOpen, kDescClose, kW, kW, kDescComma, kW, kDescDot, kW, //
    // 0..9 : ; < = > ?
    kD, kD, kD, kD, kD, kD, kD, kD, kD, kD, kDescColon, kW, kW, kW, kW, kW, //
    kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW,         //
    kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW,         //
    kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW,         //
    kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW, kW,         //
};

} // namespace

DescCharClass DescClassOf(char16_t c) {
    // Characters beyond ASCII count as word characters, which lets names in other scripts through.
    if (c >= 0x80)
        return kDescWord;
    return static_cast<DescCharClass>(kClassTable[c]);
}

// Reads one token at *cursor and moves the cursor behind it. Inside a word only the given
// separator, an end character or an invalid one stops the scan; other punctuation and blanks
// become part of the word. With kDescComma, "7.5,8" gives the word "7.5", then the comma, then the
// word "8".
uint32_t NextDescToken(LPCWSTR* cursor, uint32_t separator, DescToken* token) {
    if (!token)
        return kDescErrInvalidArg;
    token->kind = 0;
    token->length = 0;
    token->text.clear();
    if (!cursor || !*cursor)
        return kDescErrInvalidArg;
    LPCWSTR p = *cursor;
    for (;;) {
        uint32_t cls = DescClassOf(*p);
        // Without a separator the rest of the value is one word, so even a leading blank, comma or
        // # starts a word here.
        if (separator == 0 && cls != kDescEnd && cls != kDescInvalid && cls != kDescDigit)
            cls = kDescWord;
        switch (cls) {
        case kDescEnd:
            *cursor = p + 1;
            // If the end was the terminating zero, the cursor now points beyond the string.
            // Callers must not ask for another token after kTokEnd.
            token->kind = kTokEnd;
            return 0;
        case kDescInvalid:
            *cursor = p;
            return kDescErrUnknownChar;
        case kDescBlank:
            ++p;
            continue;
        case kDescDigit:
        case kDescWord: {
            // The start character always belongs to the word, so a word is never empty.
            LPCWSTR start = p++;
            for (;;) {
                // Trailing blanks are kept: "12 ,5" gives the word "12 ", which the number parsers
                // refuse because of the blank.
                const uint32_t c = DescClassOf(*p);
                if (c == kDescEnd || (separator != 0 && c == separator))
                    break;
                if (c == kDescInvalid) {
                    *cursor = p;
                    return kDescErrWrongCharInString;
                }
                ++p;
            }
            try {
                token->text.assign(start, static_cast<size_t>(p - start));
            } catch (const std::bad_alloc&) {
                *cursor = p;
                return static_cast<uint32_t>(E_OUTOFMEMORY);
            }
            token->length = static_cast<uint32_t>(p - start);
            token->kind = kTokWord;
            *cursor = p;
            return 0;
        }
        case kDescComment:
            // Stops on the end character without consuming it, so the next round of the outer loop
            // returns kTokEnd.
            while (DescClassOf(*p) != kDescEnd)
                ++p;
            continue;
        default: // Open, Close, Comma, Dot, Colon
            *cursor = p + 1;
            // The character class is used directly as the token kind, so the kTok values for
            // punctuation must stay equal to the matching kDesc classes.
            token->kind = cls;
            return 0;
        }
    }
}

// Accepts digits only, with no sign or blanks. Leading zeros count towards the limit of ten
// characters, and an empty text gives 0.
uint32_t ParseDecimal32(const std::u16string& text, uint32_t* value) {
    if (!value)
        return kDescErrInvalidArg;
    if (text.size() > 10)
        return kDescErrNumberExpected;
    uint64_t result = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return kDescErrNumberExpected;
        result = result * 10 + static_cast<uint64_t>(c - u'0');
    }
    // Ten digits can exceed 32 bits: an overflow is refused rather than wrapped.
    if (result > 0xFFFFFFFFull)
        return kDescErrNumberExpected;
    *value = static_cast<uint32_t>(result);
    return 0;
}

// Returns a 64-bit number as two halves. The largest value has 20 digits, so 21 characters leave
// room for a leading zero, and the check in the loop guards the range.
uint32_t ParseDecimal64(const std::u16string& text, uint32_t* low, uint32_t* high) {
    if (!low || !high)
        return kDescErrInvalidArg;
    if (text.size() > 21)
        return kDescErrNumberExpected;
    uint64_t result = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return kDescErrNumberExpected;
        const uint64_t digit = static_cast<uint64_t>(c - u'0');
        // Tests before multiplying, as the product itself could wrap. With result
        // 1844674407370955161 a final 5 is accepted, giving exactly UINT64_MAX, and a final 6 is
        // refused.
        if (result > (UINT64_MAX - digit) / 10)
            return kDescErrNumberExpected;
        result = result * 10 + digit;
    }
    *low = static_cast<uint32_t>(result);
    *high = static_cast<uint32_t>(result >> 32);
    return 0;
}

// Reads a number, or takes a comma in its place as 0. In that second case the comma has been
// consumed and the cursor is already behind it.
uint32_t DescNumberField(LPCWSTR* cursor, uint32_t separator, uint32_t* value) {
    if (!value)
        return kDescErrInvalidArg;
    DescToken token;
    uint32_t err = NextDescToken(cursor, separator, &token);
    if (err)
        return err;
    if (token.kind == kTokWord)
        return ParseDecimal32(token.text, value);
    if (token.kind == kTokComma) {
        *value = 0;
        return 0;
    }
    return kDescErrNumberExpected;
}

// Counterpart of DescNumberField for names: a comma in place of the word gives an empty name and
// is consumed. On other errors *name keeps its old value.
uint32_t DescNameField(LPCWSTR* cursor, uint32_t separator, std::u16string* name) {
    if (!name)
        return kDescErrInvalidArg;
    DescToken token;
    uint32_t err = NextDescToken(cursor, separator, &token);
    if (err)
        return err;
    if (token.kind == kTokWord) {
        name->swap(token.text);
        return 0;
    }
    if (token.kind == kTokComma) {
        name->clear();
        return 0;
    }
    return kDescErrStringExpected;
}

// Consumes one token and succeeds only if it has the wanted kind; otherwise the error names the
// punctuation that was missing. The separator must not be 0, because punctuation would then be
// read as a word and never match.
uint32_t DescExpect(LPCWSTR* cursor, uint32_t kind, uint32_t separator) {
    DescToken token;
    uint32_t err = NextDescToken(cursor, separator, &token);
    if (err)
        return err;
    if (token.kind == kind)
        return 0;
    switch (kind) {
    case kTokComma:
        return kDescErrCommaExpected;
    case kTokOpen:
        return kDescErrOpenExpected;
    case kTokClose:
        return kDescErrCloseExpected;
    case kTokDot:
        return kDescErrDotExpected;
    case kTokColon:
        return kDescErrColonExpected;
    default:
        return kDescErrInvalidArg;
    }
}

uint32_t ParseDescVersion(LPCWSTR value, uint32_t* major, uint32_t* minor) {
    if (!major || !minor)
        return kDescErrInvalidArg;
    uint32_t err = DescNumberField(&value, kDescDot, major);
    if (!err)
        err = DescExpect(&value, kTokDot, kDescDot);
    // The minor number takes everything that is left, so "1.10" gives 1 and 10, while "1.1.2"
    // fails on the second dot.
    if (!err)
        err = DescNumberField(&value, 0, minor);
    return err;
}

// Parses a name with exactly three numbers, such as "jump(1,2,3)". What follows the closing
// parenthesis is not looked at.
uint32_t ParseDescCommand(LPCWSTR value, std::u16string* name, uint32_t args[3]) {
    if (!name || !args)
        return kDescErrInvalidArg;
    uint32_t err = DescNameField(&value, kDescOpen, name);
    if (!err)
        err = DescExpect(&value, kTokOpen, kDescOpen);
    for (int i = 0; i < 3 && !err; ++i) {
        // The first two numbers end at a comma, the third at the closing parenthesis; the same
        // choice is then used to check the punctuation.
        const uint32_t sep = i < 2 ? kDescComma : kDescClose;
        err = DescNumberField(&value, sep, &args[i]);
        if (!err)
            err = DescExpect(&value, i < 2 ? kTokComma : kTokClose, sep);
    }
    return err;
}

uint32_t ParseDescList(LPCWSTR value, uint32_t count, uint32_t* values) {
    if (!values || count == 0)
        return kDescErrInvalidArg;
    uint32_t err = 0;
    for (uint32_t i = 0; i + 1 < count && !err; ++i) {
        err = DescNumberField(&value, kDescComma, &values[i]);
        if (!err)
            err = DescExpect(&value, kTokComma, kDescComma);
    }
    // The last number is read without a separator, so surplus fields are noticed: for count 2,
    // "1,2,3" leaves "2,3" as the last word, which is not a number.
    if (!err)
        err = DescNumberField(&value, 0, &values[count - 1]);
    return err;
}

// Like ParseDescList, but the final value may be missing. The caller must preset values[count -
// 1], since it is not touched in that case. For count 3, "4,5" sets two values and "4,5,6" sets
// all three.
uint32_t ParseDescListOptionalLast(LPCWSTR value, uint32_t count, uint32_t* values) {
    if (!values || count < 2)
        return kDescErrInvalidArg;
    uint32_t err = 0;
    for (uint32_t i = 0; i + 1 < count && !err; ++i) {
        // No comma is demanded after the last required field; whether one follows is what decides
        // about the optional field below.
        const bool lastRequired = i + 2 == count;
        err = DescNumberField(&value, kDescComma, &values[i]);
        if (!err && !lastRequired)
            err = DescExpect(&value, kTokComma, kDescComma);
    }
    if (err)
        return err;
    DescToken token;
    err = NextDescToken(&value, kDescComma, &token);
    if (err)
        return err;
    if (token.kind != kTokComma)
        return 0; // the optional field keeps its default
    return DescNumberField(&value, 0, &values[count - 1]);
}

// Splits "01:30:15.12" into 1, 30, 15 and 12. Only the form is checked: 75 minutes would be
// accepted, so range checks are up to the caller.
uint32_t ParseDescPlayTime(LPCWSTR value, uint32_t* hours, uint32_t* minutes, uint32_t* seconds,
                           uint32_t* frames) {
    if (!hours || !minutes || !seconds || !frames)
        return kDescErrInvalidArg;
    uint32_t err = DescNumberField(&value, kDescColon, hours);
    if (!err)
        err = DescExpect(&value, kTokColon, kDescColon);
    if (!err)
        err = DescNumberField(&value, kDescColon, minutes);
    if (!err)
        err = DescExpect(&value, kTokColon, kDescColon);
    if (!err)
        err = DescNumberField(&value, kDescDot, seconds);
    if (!err)
        err = DescExpect(&value, kTokDot, kDescDot);
    if (!err)
        err = DescNumberField(&value, 0, frames);
    return err;
}

// Values below 0x10000 are copied as they are, surrogates included, so text that is already UTF-16
// passes unchanged. Larger ones become a pair: 0x1F600 gives 0xD83D and 0xDE00.
std::u16string DescUtf16Of(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t ch : text) {
        uint32_t cp = static_cast<uint32_t>(ch);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
            continue;
        }
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
    return out;
}

std::wstring DescWideOf(const std::u16string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t hi = text[i];
        // A high surrogate counts only if a low one follows it. A lone one, also at the very end
        // of the text, is passed on unchanged instead of being dropped.
        const bool pair =
            hi >= 0xD800 && hi < 0xDC00 && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00;
        if (!pair) {
            out.push_back(static_cast<wchar_t>(hi));
            continue;
        }
        out.push_back(static_cast<wchar_t>(0x10000 + ((hi - 0xD800) << 10) + (text[++i] - 0xDC00)));
    }
    return out;
}

// Compares without regard to case, but folds only a to z, so the result does not depend on the
// locale. The whole word must match, not just its beginning.
bool DescWordIs(const std::u16string& word, const char* literal) {
    const size_t n = std::strlen(literal);
    if (word.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t a = word[i];
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into a
        // different 16-bit value.
        char16_t b = static_cast<unsigned char>(literal[i]);
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - 0x20);
        if (b >= u'a' && b <= u'z')
            b = static_cast<char16_t>(b - 0x20);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace hdauthor
