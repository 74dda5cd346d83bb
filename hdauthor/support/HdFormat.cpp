// Windows printf formatting. Windows reads %s in a wide format as wide text and %S as the other
// width, and 'l' on an integer as 32 bits, where the C library means something else for each;
// and the C library converts text through the locale. So conversions are taken apart here: text
// is converted as UTF-8 <-> wide by us, numbers go through snprintf one at a time.
#include "support/HdString.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

bool IsOneOf(wchar_t c, const char* set) {
    for (; *set; ++set)
        if (c == static_cast<wchar_t>(static_cast<unsigned char>(*set)))
            return true;
    return false;
}

int ReadNumber(const wchar_t*& p) {
    int n = 0;
    while (*p >= L'0' && *p <= L'9') {
        if (n < 100000)
            n = n * 10 + (*p - L'0');
        ++p;
    }
    return n;
}

void Pad(std::wstring& out, const std::wstring& text, int width, bool left) {
    size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
    if (!left)
        out.append(pad, L' ');
    out += text;
    if (left)
        out.append(pad, L' ');
}

// One numeric conversion through snprintf (conversion is plain ASCII).
template <typename T> void AppendNumber(std::wstring& out, const std::string& conversion, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out += hdauthor::Utf8ToWide(small);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    big.resize(static_cast<size_t>(n));
    out += hdauthor::Utf8ToWide(big.c_str());
}

// wideFormat: the format came as wide text, so %s takes wide text.
std::wstring FormatWindows(const wchar_t* format, bool wideFormat, va_list args) {
    std::wstring out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        const wchar_t* conversionStart = p++;
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        std::string flags;
        while (*p && IsOneOf(*p, "-+ #0"))
            flags.push_back(static_cast<char>(*p++));
        bool left = flags.find('-') != std::string::npos;
        int width = -1, precision = -1;
        if (*p == L'*') {
            width = va_arg(args, int);
            if (width < 0)
                left = true, width = -width, flags.push_back('-');
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            width = ReadNumber(p);
        }
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        std::string size;
        int textWidth = 0; // -1 narrow, 1 wide, 0 as the conversion letter says
        bool longDouble = false;
        while (*p) {
            if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                size = "ll", p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                size.clear(), p += 3;
            } else if (*p == L'I') {
                size = "z", ++p;
            } else if (p[0] == L'l' && p[1] == L'l') {
                size = "ll", p += 2;
            } else if (*p == L'l' || *p == L'w') {
                textWidth = 1, ++p; // on integers: 32 bits, the plain size
            } else if (p[0] == L'h' && p[1] == L'h') {
                size = "hh", textWidth = -1, p += 2;
            } else if (*p == L'h') {
                size = "h", textWidth = -1, ++p;
            } else if (*p == L'L') {
                longDouble = true, ++p;
            } else if (IsOneOf(*p, "zjt")) {
                size.assign(1, static_cast<char>(*p++));
            } else {
                break;
            }
        }
        if (!*p) {
            out.append(conversionStart, p); // a cut-off conversion prints as it stands
            break;
        }
        wchar_t conv = *p++;
        std::string conversion = "%" + flags;
        if (width >= 0)
            conversion += std::to_string(width);
        if (precision >= 0)
            conversion += "." + std::to_string(precision);
        if (conv == L's' || conv == L'S' || conv == L'c' || conv == L'C') {
            bool upper = conv == L'S' || conv == L'C';
            bool wideText = textWidth != 0 ? textWidth > 0 : (upper ? !wideFormat : wideFormat);
            std::wstring text;
            if (conv == L's' || conv == L'S') {
                if (wideText) {
                    const wchar_t* s = va_arg(args, const wchar_t*);
                    text = s ? s : L"(null)";
                } else {
                    const char* s = va_arg(args, const char*);
                    text = s ? hdauthor::Utf8ToWide(s) : L"(null)";
                }
                if (precision >= 0 && text.size() > static_cast<size_t>(precision))
                    text.resize(static_cast<size_t>(precision));
            } else {
                int c = va_arg(args, int);
                text.assign(1, wideText ? static_cast<wchar_t>(c)
                                        : static_cast<wchar_t>(static_cast<unsigned char>(c)));
            }
            Pad(out, text, width, left);
        } else if (conv == L'd' || conv == L'i') {
            conversion += size + static_cast<char>(conv);
            if (size == "ll")
                AppendNumber(out, conversion, va_arg(args, long long));
            else if (size == "z" || size == "t")
                AppendNumber(out, conversion, va_arg(args, ptrdiff_t));
            else if (size == "j")
                AppendNumber(out, conversion, va_arg(args, intmax_t));
            else
                AppendNumber(out, conversion, va_arg(args, int));
        } else if (IsOneOf(conv, "ouxX")) {
            conversion += size + static_cast<char>(conv);
            if (size == "ll")
                AppendNumber(out, conversion, va_arg(args, unsigned long long));
            else if (size == "z" || size == "t")
                AppendNumber(out, conversion, va_arg(args, size_t));
            else if (size == "j")
                AppendNumber(out, conversion, va_arg(args, uintmax_t));
            else
                AppendNumber(out, conversion, va_arg(args, unsigned int));
        } else if (IsOneOf(conv, "eEfFgGaA")) {
            if (longDouble)
                AppendNumber(out, conversion + "L" + static_cast<char>(conv), va_arg(args, long double));
            else
                AppendNumber(out, conversion + static_cast<char>(conv), va_arg(args, double));
        } else if (conv == L'p') {
            AppendNumber(out, conversion + "p", va_arg(args, void*));
        } else if (conv == L'n') {
            (void)va_arg(args, void*); // writing through an argument is never honoured
        } else {
            out.append(conversionStart, p); // unknown conversion: printed as text
        }
    }
    return out;
}

HdResult EmptyResultError() {
    DWORD e = GetLastError();
    return e ? e : HD_E_FAIL;
}

// Windows formatting stops at 1024 characters.
constexpr size_t kAnsiLimit = 1024;
constexpr size_t kBstrCapacity = 4096;

} // namespace

HdResult FormatAnsiV(char* buffer, uint32_t bufferSize, const char* format, va_list args) {
    if (!buffer || bufferSize == 0 || !format)
        return HD_E_INVALIDARG;
    std::wstring wideFormat = hdauthor::Utf8ToWide(format);
    std::wstring text = FormatWindows(wideFormat.c_str(), false, args);
    bool cut = text.size() > kAnsiLimit;
    if (cut)
        text.resize(kAnsiLimit);
    std::string utf8 = hdauthor::WideToUtf8(text.c_str(), text.size());
    if (utf8.size() + 1 > bufferSize) {
        size_t end = bufferSize - 1;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        utf8.resize(end);
        cut = true;
    }
    std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
    if (cut)
        return ERROR_INSUFFICIENT_BUFFER;
    return utf8.empty() ? EmptyResultError() : HD_OK;
}

HdResult FormatAnsi(char* buffer, uint32_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    HdResult r = FormatAnsiV(buffer, bufferSize, format, args);
    va_end(args);
    return r;
}

HdResult FormatBstrV(HdBstr* out, const wchar_t* format, uint32_t* length, va_list args) {
    if (length)
        *length = 0;
    if (!out || !format)
        return HD_E_INVALIDARG;
    *out = nullptr;
    std::wstring text = FormatWindows(format, true, args);
    if (text.size() >= kBstrCapacity)
        return ERROR_INSUFFICIENT_BUFFER;
    if (text.empty())
        return EmptyResultError();
    HdResult r = BstrDupLen(static_cast<uint32_t>(text.size()), text.c_str(), out);
    if (r == HD_OK && length)
        *length = static_cast<uint32_t>(text.size());
    return r;
}

HdResult FormatBstr(HdBstr* out, const wchar_t* format, uint32_t* length, ...) {
    va_list args;
    va_start(args, length);
    HdResult r = FormatBstrV(out, format, length, args);
    va_end(args);
    return r;
}
