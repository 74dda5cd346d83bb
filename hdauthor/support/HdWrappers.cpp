// Thin wrappers of the support layer.
#include "support/HdWrappers.h"

#include "support/HdString.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// Implements string helpers for narrow and wide text, plus small wrappers over Windows calls. The
// A and W entries share the templates for length, comparison and bounded copy, and the comparisons
// differ only in the fold function passed in. Most wrappers treat a null argument as nothing to do
// and still report success.
template <typename Char> uint32_t Length(const Char* s) {
    uint32_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// Characters are compared as unsigned folded values, so the terminator is lowest and a prefix
// sorts first: "ab" against "abc" gives -1. Two nulls are equal.
template <typename Char, typename Fold> int32_t Compare(const Char* a, const Char* b, Fold fold) {
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        auto x = fold(*a), y = fold(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!*a)
            return 0;
    }
}

template <typename Char> void CopyN(Char* d, const Char* s, uint32_t count) {
    if (!d || count == 0)
        return;
    // Testing i + 1 keeps a place for the terminator: count 4 turns "abcdef" into "abc". A null
    // source leaves an empty string.
    uint32_t i = 0;
    if (s)
        for (; i + 1 < count && s[i]; ++i)
            d[i] = s[i];
    d[i] = 0;
}

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters compare unchanged.
uint32_t FoldA(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + 32 : u;
}
// Unlike FoldA, this follows the current C locale.
uint32_t FoldW(wchar_t c) {
    return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c)));
}
uint32_t SameA(char c) {
    return static_cast<unsigned char>(c);
}
uint32_t SameW(wchar_t c) {
    return static_cast<uint32_t>(c);
}

} // namespace

uint32_t HdStrLenA(const char* text) {
    return Length(text);
}
uint32_t HdStrLenW(const wchar_t* text) {
    return Length(text);
}

// The destination must have room for the source and its terminator; the two may overlap. A null
// source leaves the destination untouched, unlike the counted copy.
HdResult HdStrCopyA(char* destination, const char* source) {
    if (destination && source)
        std::memmove(destination, source, std::strlen(source) + 1);
    return HD_OK;
}

HdResult HdStrCopyW(wchar_t* destination, const wchar_t* source) {
    if (destination && source)
        std::wmemmove(destination, source, std::wcslen(source) + 1);
    return HD_OK;
}

HdResult HdStrCopyNA(char* destination, const char* source, uint32_t count) {
    CopyN(destination, source, count);
    return HD_OK;
}

HdResult HdStrCopyNW(wchar_t* destination, const wchar_t* source, uint32_t count) {
    CopyN(destination, source, count);
    return HD_OK;
}

int32_t HdStrCmpA(const char* a, const char* b) {
    return Compare(a, b, SameA);
}
int32_t HdStrCmpW(const wchar_t* a, const wchar_t* b) {
    return Compare(a, b, SameW);
}
int32_t HdStrCmpIA(const char* a, const char* b) {
    return Compare(a, b, FoldA);
}
int32_t HdStrCmpIW(const wchar_t* a, const wchar_t* b) {
    return Compare(a, b, FoldW);
}

HdResult HdStrCatA(char* destination, const char* source) {
    if (destination && source)
        HdStrCopyA(destination + std::strlen(destination), source);
    return HD_OK;
}

HdResult HdStrCatW(wchar_t* destination, const wchar_t* source) {
    if (destination && source)
        HdStrCopyW(destination + std::wcslen(destination), source);
    return HD_OK;
}

HdResult ShowMessageBox(HWND window, const wchar_t* text, const wchar_t* caption, uint32_t type) {
    std::string t = hdauthor::WideToUtf8(text), c = hdauthor::WideToUtf8(caption);
    // A null caption stays null so that Windows shows its default title; null text becomes an
    // empty message. The button pressed is not reported.
    MessageBoxA(window, t.c_str(), caption ? c.c_str() : nullptr, type);
    return HD_OK;
}

HdResult LockGlobalBlock(HGLOBAL memory, void** address) {
    if (!memory || !address)
        return HD_OK;
    *address = GlobalLock(memory);
    if (!*address) {
        // Read straight after the failed lock, before another call can change it; a zero code
        // still has to come back as a failure.
        DWORD e = GetLastError();
        return e ? e : HD_E_FAIL;
    }
    return HD_OK;
}

HdResult UnlockGlobalBlock(HGLOBAL memory) {
    // GlobalUnlock also returns zero when the last lock is released, so its result is not taken as
    // an error.
    if (memory)
        GlobalUnlock(memory);
    return HD_OK;
}

HdResult GetUtcTime(SYSTEMTIME* time) {
    if (!time)
        return HD_E_INVALIDARG;
    GetSystemTime(time);
    return HD_OK;
}
