// BSTR and VARIANT. A BSTR points behind a 32-bit byte count; the text is followed by a zero
// character. Text conversions use the C locale.
#include "oleauto.h"

#include "com/comutil.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

// The platform's UTF-8 conversions (invalid input becomes U+FFFD there).
std::u16string WideFromUtf8(const char* s) {
    // A null pointer gives the same empty string as "", so callers cannot tell the two apart.
    if (!s)
        return std::u16string();
    // Length -1 makes the count include the terminating zero, so 1 means empty text and 0 means
    // the conversion failed. "ab" gives 3.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n <= 1)
        return std::u16string();
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
    // Drops the terminator that the conversion wrote into the buffer; otherwise size() would count
    // it and it would end up inside any BSTR built from this string.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

namespace {

std::u16string Utf8ToUtf16(const char* s) {
    return WideFromUtf8(s);
}

// Takes an explicit length, so zero characters inside the text are converted like any other and
// the result gets no extra terminator.
std::string Utf16ToUtf8(const char16_t* s, size_t n) {
    // The platform call treats a zero length as an error, so empty text is answered before it.
    if (n == 0)
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    return out;
}

// Days since 30 December 1899 (with the time as the fraction) as day.month.year h:m:s.
std::string DateText(DATE date) {
    // Rounding down keeps the time fraction between 0 and 1. A date of 2.5 splits into day 2 and
    // 43200 seconds, and comes out as 01.01.1900 12:00:00.
    const double whole = std::floor(date);
    long days = static_cast<long>(whole);
    long seconds = std::lround((date - whole) * 86400.0);
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds, which must
    // become day 2 at 00:00:00 rather than hour 24.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    long z = days - 25569 + 719468;
    // An era is 400 years, or 146097 days. C++ division truncates toward zero, so a negative z is
    // shifted first to make the result round down.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Years here begin on 1 March, which puts the leap day last, so month lengths need no
    // leap-year case.
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0. Day 2 gives mp 10, hence January, and the next line adds 1
    // to the year because January and February close the previous March-based year.
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%02ld.%02ld.%04ld %02ld:%02ld:%02ld", d, m, y, seconds / 3600,
                  (seconds / 60) % 60, seconds % 60);
    return text;
}

// Fifteen significant digits hide binary noise, so 0.1 prints as "0.1"; large values switch to an
// exponent, 1e20 giving "1e+20".
std::string NumberText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The source's text, or false for a type that has none.
bool ToText(const VARIANT& v, std::string* out, HRESULT* error) {
    switch (v.vt) {
    case VT_EMPTY:
        *out = "";
        return true;
    // std::to_string promotes the small integer to int, so the number is printed and not the
    // character with that code.
    case VT_I1:
        *out = std::to_string(v.cVal);
        return true;
    case VT_UI1:
        *out = std::to_string(v.bVal);
        return true;
    case VT_I2:
        *out = std::to_string(v.iVal);
        return true;
    case VT_UI2:
        *out = std::to_string(v.uiVal);
        return true;
    case VT_I4:
        *out = std::to_string(v.lVal);
        return true;
    case VT_INT:
        *out = std::to_string(v.intVal);
        return true;
    case VT_UI4:
        *out = std::to_string(v.ulVal);
        return true;
    case VT_UINT:
        *out = std::to_string(v.uintVal);
        return true;
    case VT_I8:
        *out = std::to_string(v.llVal);
        return true;
    case VT_UI8:
        *out = std::to_string(v.ullVal);
        return true;
    // The float is widened to double before printing, so its rounding shows: 0.1f gives
    // "0.100000001490116".
    case VT_R4:
        *out = NumberText(v.fltVal);
        return true;
    case VT_R8:
        *out = NumberText(v.dblVal);
        return true;
    case VT_BOOL:
        *out = v.boolVal ? "True" : "False";
        return true;
    case VT_DATE:
        *out = DateText(v.date);
        return true;
    case VT_BSTR:
        *out = com::BstrToUtf8(v.bstrVal);
        return true;
    // These are known types without a text form, hence a mismatch; a type not listed here is
    // reported as a bad type instead.
    case VT_NULL:
    case VT_ERROR:
        *error = DISP_E_TYPEMISMATCH;
        return false;
    default:
        *error = DISP_E_BADVARTYPE;
        return false;
    }
}

} // namespace

// Allocates prefix, text and terminator as one block and returns a pointer just past the prefix.
// Three characters take 4 + 8 bytes, with 6 stored in the prefix. Null text gives a zero-filled
// string of the requested length for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    auto* block =
        static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (size_t{length} + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* s = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    if (text)
        std::memcpy(s, text, size_t{length} * sizeof(OLECHAR));
    else
        std::memset(s, 0, size_t{length} * sizeof(OLECHAR));
    s[length] = 0;
    return s;
}

// Null stays null, while "" gets a real block of length 0. The text ends at its first zero
// character; use SysAllocStringLen to keep embedded zeros.
BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

// Steps back over the prefix to the address malloc returned, so it accepts only null or a pointer
// from the SysAlloc functions.
void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t));
}

// Reads the stored byte count rather than searching for a zero, so embedded zeros are counted.
// Null has length 0.
UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

// Overwrites without freeing, so a variant that owns a string must go through VariantClear
// instead.
void VariantInit(VARIANTARG* value) {
    if (!value)
        return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
    if (!value)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (!target || !source)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    // The bitwise copy still shares the source's string; the copy must get its own before it is
    // stored, or both variants would free the same block.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    // The old value is released only after the allocation succeeded, so on E_OUTOFMEMORY the
    // target is unchanged.
    VariantClear(target);
    *target = copy;
    return S_OK;
}

// Builds the converted value in a local and replaces the target last. Errors therefore leave the
// target as it was, and target and source may be the same variant. The flags argument is ignored.
HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, uint16_t, VARTYPE type) {
    if (!target || !source)
        return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    result.vt = type;
    if (source->vt == type)
        return VariantCopy(target, source);
    if (type == VT_BSTR) {
        std::string text;
        HRESULT error = S_OK;
        if (!ToText(*source, &text, &error))
            return error;
        result.bstrVal = com::Utf8ToBstr(text.c_str());
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
    } else if (source->vt == VT_BSTR || source->vt == VT_I4 || source->vt == VT_I2 || source->vt == VT_BOOL ||
               source->vt == VT_R8 || source->vt == VT_UI4) {
        double v = 0;
        if (source->vt == VT_BSTR) {
            const std::string text = com::BstrToUtf8(source->bstrVal);
            // The words match in any letter case, and True becomes -1, the same number a VT_BOOL
            // source gives below.
            if (!strcasecmp(text.c_str(), "True"))
                v = -1;
            else if (!strcasecmp(text.c_str(), "False"))
                v = 0;
            else {
                char* end = nullptr;
                v = std::strtod(text.c_str(), &end);
                // The whole text must be a number: "12" passes, but "12abc" and empty text are
                // mismatches.
                if (text.empty() || (end && *end))
                    return DISP_E_TYPEMISMATCH;
            }
        } else if (source->vt == VT_I4) {
            v = source->lVal;
        } else if (source->vt == VT_I2) {
            v = source->iVal;
        } else if (source->vt == VT_BOOL) {
            v = source->boolVal ? -1 : 0;
        } else if (source->vt == VT_UI4) {
            v = source->ulVal;
        } else {
            v = source->dblVal;
        }
        switch (type) {
        case VT_I4:
            if (v < -2147483648.0 || v > 2147483647.0)
                return DISP_E_OVERFLOW;
            // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
            result.lVal = static_cast<int32_t>(std::lround(v));
            break;
        case VT_I2:
            if (v < -32768.0 || v > 32767.0)
                return DISP_E_OVERFLOW;
            result.iVal = static_cast<int16_t>(std::lround(v));
            break;
        case VT_R8:
            result.dblVal = v;
            break;
        case VT_BOOL:
            result.boolVal = v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
    } else {
        return source->vt == VT_NULL || source->vt == VT_ERROR ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
    // Frees any string the target held; ownership of a new string in result then passes to the
    // target, so result itself is not cleared.
    VariantClear(target);
    *target = result;
    return S_OK;
}

std::string com::BstrToUtf8(BSTR text) {
    return text ? Utf16ToUtf8(text, SysStringLen(text)) : std::string();
}

// Null is treated as "", so a null result means only that the allocation failed.
BSTR com::Utf8ToBstr(const char* text) {
    const std::u16string w = Utf8ToUtf16(text ? text : "");
    return SysAllocStringLen(w.c_str(), static_cast<UINT>(w.size()));
}
