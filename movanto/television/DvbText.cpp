/*
 * Turns a received text into UTF-8 in three steps: the leading bytes pick the character table and
 * are stripped, control codes are removed from the remaining raw bytes, and iconv converts the
 * result. Cleaning comes before conversion because the width of a control code depends on the
 * table, so there is one cleaner per byte layout. An unusable table or selector gives an empty
 * string; the functions share no state.
 */
#include "television/DvbText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

std::string Convert(const char* fromCode, const std::string& text) {
    if (text.empty())
        return {};
    iconv_t cd = iconv_open("UTF-8", fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Four output bytes per input byte cover the longest UTF-8 sequence even if each input byte is
    // a character; the unused tail is cut off below.
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // On failure iconv leaves in and inLeft at the offending sequence, so the next round
        // resumes after the skipped byte and the loop always ends.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            break;
        // A byte the table does not know is left out.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

bool IsControl(uint32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Also serves EUC-KR and GB2312: their two-byte characters use only bytes from 0xA1 up, so no half
// of one is taken for a control code.
std::string CleanSingleBytes(const char* text, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == 0x8A)
            out += ' ';
        else if (!IsControl(c))
            out += static_cast<char>(c);
    }
    return out;
}

// UTF-8: the control codes U+0000-U+001F, U+007F-U+009F (U+008A a space).
std::string CleanUtf8(const char* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == 0xC2 && i + 1 < size && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
            static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            if (static_cast<uint8_t>(text[i + 1]) == 0x8A)
                out += ' ';
            // Skips the second byte of the pair, which is consumed whether it became a space or
            // was dropped.
            ++i;
        } else if (!IsControl(c) || c >= 0x80) {
            // Bytes from 0x80 up must pass although IsControl matches some: U+00C4 is C3 84, and
            // dropping 84 would break it.
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Two-byte big-endian forms: control codes are 0x0000-0x001F, 0x007F-0x009F and the line break
// 0xE08A, and the private range 0xE080-0xE09F of the same codes.
std::string CleanTwoBytes(const char* text, size_t size) {
    std::string out;
    // A trailing odd byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint32_t c = (static_cast<uint8_t>(text[i]) << 8) | static_cast<uint8_t>(text[i + 1]);
        if (c == 0xE08A || c == 0x008A) {
            // The space is written as 00 20 to keep the output in two-byte units.
            out += '\0';
            out += ' ';
        } else if (!IsControl(c) && !(c >= 0xE080 && c <= 0xE09F)) {
            out += text[i];
            out += text[i + 1];
        }
    }
    return out;
}

} // namespace

CString DvbTextToUtf8(const std::string& broadcast) {
    const char* p = broadcast.data();
    size_t n = broadcast.size();
    std::string table = "ISO_6937";
    bool twoBytes = false;
    bool utf8Table = false;
    if (n > 0 && static_cast<uint8_t>(p[0]) < 0x20) {
        const auto selector = static_cast<uint8_t>(p[0]);
        if (selector >= 0x01 && selector <= 0x0B) {
            // Selector 0x01 gives ISO-8859-5, 0x0B gives ISO-8859-15.
            table = "ISO-8859-" + std::to_string(selector + 4);
            ++p, --n;
        } else if (selector == 0x10) {
            if (n < 3)
                return CString();
            // The part number is big-endian after the selector: 10 00 02 gives ISO-8859-2.
            const int part = (static_cast<uint8_t>(p[1]) << 8) | static_cast<uint8_t>(p[2]);
            if (part < 1 || part > 15 || part == 12)
                return CString();
            table = "ISO-8859-" + std::to_string(part);
            p += 3, n -= 3;
        } else if (selector == 0x11 || selector == 0x14) {
            table = "UCS-2BE";
            twoBytes = true;
            ++p, --n;
        } else if (selector == 0x12) {
            table = "EUC-KR";
            ++p, --n;
        } else if (selector == 0x13) {
            table = "GB2312";
            ++p, --n;
        } else if (selector == 0x15) {
            table = "UTF-8";
            utf8Table = true;
            ++p, --n;
        } else {
            ++p, --n; // reserved selectors: the default table
        }
    }
    const std::string cleaned = twoBytes    ? CleanTwoBytes(p, n)
                                : utf8Table ? CleanUtf8(p, n)
                                            : CleanSingleBytes(p, n);
    const std::string utf8 = Convert(table.c_str(), cleaned);
    return CString(utf8.c_str());
}
