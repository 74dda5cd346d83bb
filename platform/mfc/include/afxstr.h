// CString: the framework's narrow (UTF-8) text with value semantics.
//
// Format and its siblings read Windows formats (see win32/crt.h): "%I64d", "%I64u", "%I64i",
// "%I64x" are 64-bit, "%ld" is 32-bit. A text may hold embedded zero characters.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

// A string-resource number passed where a text is expected.
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

class CString {
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    // A pointer below 0x10000 is a string-resource number (MAKEINTRESOURCE): the text is loaded.
    CString(LPCSTR text);
    CString(LPCSTR text, int length);
    CString(const unsigned char* text);
    CString(char ch, int repeat = 1);
    CString(LPCWSTR text);
    CString(LPCWSTR text, int length);
    explicit CString(std::string_view text) : m_text(text) {}
    ~CString() = default;

    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(LPCSTR text);
    CString& operator=(const unsigned char* text);
    CString& operator=(char ch);
    CString& operator=(LPCWSTR text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    // Indexes outside the text throw CInvalidArgException, as the framework does.
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    // A writable buffer of at least minLength characters plus a terminator; the current text
    // stays at its start. Call ReleaseBuffer before any other member.
    LPTSTR GetBuffer();
    LPTSTR GetBuffer(int minLength);
    LPTSTR GetBufferSetLength(int length);
    // newLength -1 takes the length up to the first zero character.
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
    LPTSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void Preallocate(int length);
    void FreeExtra() { m_text.shrink_to_fit(); }
    int GetAllocLength() const { return static_cast<int>(m_text.capacity()); }
    void Truncate(int length);

    void SetString(LPCTSTR text);
    void SetString(LPCTSTR text, int length);
    void Append(LPCTSTR text);
    void Append(LPCTSTR text, int length);
    void Append(const CString& text) { m_text += text.m_text; }
    void AppendChar(char ch) { m_text += ch; }

    // Out-of-range counts are clamped, as the framework does.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // -1 when not found (or start beyond the text).
    int Find(char ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCTSTR charSet) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Return the number of replacements / removals.
    int Replace(char oldChar, char newChar);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Remove(char ch);
    // Return the new length. Insert at a position beyond the end appends.
    int Insert(int index, char ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    // Without argument: white space (space, tab, CR, LF, VT, FF).
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(LPCTSTR targets);

    // Negative, 0, positive. NoCase folds the Latin letters; Collate uses the C library's
    // collation.
    int Compare(LPCTSTR other) const;
    int CompareNoCase(LPCTSTR other) const;
    int Collate(LPCTSTR other) const;
    int CollateNoCase(LPCTSTR other) const;

    void Format(LPCTSTR format, ...);
    void Format(UINT formatId, ...);
    void FormatV(LPCTSTR format, va_list args);
    void AppendFormat(LPCTSTR format, ...);
    void AppendFormatV(LPCTSTR format, va_list args);

    // Loads the string resource; FALSE (text unchanged) when it does not exist.
    BOOL LoadString(UINT id);

    // The leading characters that are (not) in the set.
    CString SpanIncluding(LPCTSTR charSet) const;
    CString SpanExcluding(LPCTSTR charSet) const;
    // The next token after start, skipping leading delimiters; start moves past it. At the end
    // an empty text and start -1.
    CString Tokenize(LPCTSTR tokens, int& start) const;

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(LPCTSTR text);
    CString& operator+=(char ch) {
        m_text += ch;
        return *this;
    }
    CString& operator+=(LPCWSTR text);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCTSTR b);
    friend CString operator+(LPCTSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
    friend bool operator!=(LPCTSTR a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }

private:
    void AssignWide(LPCWSTR text, int length);

    std::string m_text;
};

typedef CString CStringA;
