/*
 * Holds text as 8-bit characters in one std::string, m_text, so lengths and positions count bytes,
 * and wide text is converted to UTF-8 on its way in. Slicing and editing calls clamp bad counts
 * and indexes to the text, searches answer -1, while GetAt and SetAt throw. A caller who writes
 * through GetBuffer(minLength) must call ReleaseBuffer afterwards to set the real length. The
 * format methods build their result in a separate string before changing m_text. Narrow pointers
 * given to the constructor or to assignment may also carry a string resource number, which
 * LoadString resolves.
 */
#include "afxstr.h"
#include "afxexcept.h"

#include <algorithm>
#include <cstring>

namespace {

const char kWhiteSpace[] = " \t\r\n\v\f";

bool IsResourceId(LPCSTR text) {
    // A non-null pointer value below 65536 is a resource number packed into a pointer, as
    // MAKEINTRESOURCE does: 0x2A means string 42. It must not be dereferenced.
    return text && (reinterpret_cast<uintptr_t>(text) >> 16) == 0;
}

size_t WideLength(LPCWSTR text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// A length argument clamped to [0, limit].
size_t Clamp(int value, size_t limit) {
    // Tested before the cast, because -1 as a size_t would be huge and clamp to limit instead of
    // 0.
    if (value <= 0)
        return 0;
    return std::min(static_cast<size_t>(value), limit);
}

bool InSet(char c, LPCTSTR set) {
    // strchr also finds the terminator, so without the first test a NUL inside the text would
    // count as a member of every set.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

CString::CString(LPCSTR text) {
    // The number test has to come first; the text branch would read memory at that small address.
    // If the string is missing, m_text stays empty.
    if (IsResourceId(text))
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    else if (text)
        m_text = text;
}

// The length is taken as given: NULs inside it are copied, and the caller must own that many
// readable characters.
CString::CString(LPCSTR text, int length) {
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}

CString::CString(char ch, int repeat) {
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(LPCWSTR text) {
    if (text)
        AssignWide(text, static_cast<int>(WideLength(text)));
}

CString::CString(LPCWSTR text, int length) {
    if (text && length > 0)
        AssignWide(text, length);
}

void CString::AssignWide(LPCWSTR text, int length) {
    m_text.clear();
    if (length <= 0)
        return;
    // The first call only measures. As length leaves out the terminator, n does too, and
    // std::string keeps its own. One wide "é" gives n = 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return;
    m_text.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, text, length, m_text.data(), n, nullptr, nullptr);
}

CString& CString::operator=(LPCSTR text) {
    if (IsResourceId(text)) {
        // LoadString leaves m_text alone when it fails, so clearing first makes a missing resource
        // give empty text, not the old one.
        m_text.clear();
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    } else if (!text) {
        m_text.clear();
    } else if (text >= m_text.data() && text <= m_text.data() + m_text.size()) {
        // With "abcd" and text pointing at its "c", the temporary holds "cd" before m_text
        // changes.
        m_text = std::string(text); // the text may be part of this one
    } else {
        m_text = text;
    }
    return *this;
}

CString& CString::operator=(const unsigned char* text) {
    return *this = reinterpret_cast<LPCSTR>(text);
}

CString& CString::operator=(char ch) {
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator=(LPCWSTR text) {
    m_text.clear();
    if (text)
        AssignWide(text, static_cast<int>(WideLength(text)));
    return *this;
}

char CString::GetAt(int index) const {
    // An index equal to the length is refused too, so the terminator can be neither read here nor
    // overwritten through SetAt.
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    m_text[static_cast<size_t>(index)] = ch;
}

LPTSTR CString::GetBuffer() {
    return m_text.data();
}

// Growing changes the length itself, not just the capacity: "abc" with minLength 10 reports 10,
// padded with NULs, until ReleaseBuffer. After writing "hello", ReleaseBuffer(-1) brings it to 5.
// The pointer is good until the next change that reallocates.
LPTSTR CString::GetBuffer(int minLength) {
    if (minLength > 0 && static_cast<size_t>(minLength) > m_text.size())
        m_text.resize(static_cast<size_t>(minLength), '\0');
    return m_text.data();
}

// Unlike GetBuffer(minLength), this also shortens, and a length of zero or less empties the text.
LPTSTR CString::GetBufferSetLength(int length) {
    m_text.resize(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    return m_text.data();
}

// A negative length means "up to the first NUL", so the caller must have left a terminator within
// the buffer.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        m_text.resize(std::strlen(m_text.c_str()));
    else if (static_cast<size_t>(newLength) <= m_text.size())
        m_text.resize(static_cast<size_t>(newLength));
    // A length beyond the buffer would read memory that was never written: keep the buffer.
}

// Reserves capacity; the length and the text stay as they are.
void CString::Preallocate(int length) {
    if (length > 0)
        m_text.reserve(static_cast<size_t>(length));
}

void CString::Truncate(int length) {
    if (length >= 0 && static_cast<size_t>(length) < m_text.size())
        m_text.resize(static_cast<size_t>(length));
}

// Goes through operator=, so null clears, and a resource number loads its string.
void CString::SetString(LPCTSTR text) {
    *this = text;
}

// The temporary is complete before m_text is replaced, so text may point into this very string.
void CString::SetString(LPCTSTR text, int length) {
    if (!text || length <= 0)
        m_text.clear();
    else
        m_text = std::string(text, static_cast<size_t>(length));
}

// Copied first, since growing m_text may move the memory that text points into. Null adds nothing.
void CString::Append(LPCTSTR text) {
    if (text)
        m_text += std::string(text);
}

void CString::Append(LPCTSTR text, int length) {
    if (text && length > 0)
        m_text += std::string(text, static_cast<size_t>(length));
}

CString CString::Left(int count) const {
    return CString(std::string_view(m_text).substr(0, Clamp(count, m_text.size())));
}

CString CString::Right(int count) const {
    size_t n = Clamp(count, m_text.size());
    // n is at most the size, so the subtraction cannot wrap. "abcdef" with count 2 starts at 4 and
    // gives "ef".
    return CString(std::string_view(m_text).substr(m_text.size() - n));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    size_t start = Clamp(first, m_text.size());
    // Limited to what is left after start: on "hello", Mid(3, 10) has start 3 and n 2, giving
    // "lo". A negative first counts as 0 and does not shorten count.
    size_t n = Clamp(count, m_text.size() - start);
    return CString(std::string_view(m_text).substr(start, n));
}

int CString::Find(char ch, int start) const {
    if (start < 0)
        start = 0;
    if (static_cast<size_t>(start) >= m_text.size())
        return -1;
    size_t pos = m_text.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR sub, int start) const {
    if (!sub)
        return -1;
    if (start < 0)
        start = 0;
    // Equal to the size is allowed here, unlike in the search for a character, because empty text
    // is found at the end: "abc" searched for "" from 3 gives 3.
    if (static_cast<size_t>(start) > m_text.size())
        return -1;
    size_t pos = m_text.find(sub, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
    size_t pos = m_text.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCTSTR charSet) const {
    if (!charSet || !*charSet)
        return -1;
    size_t pos = m_text.find_first_of(charSet);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeUpper() {
    // Works in place on a counted length, so a NUL within the text does not stop the conversion.
    if (!m_text.empty())
        CharUpperBuffA(m_text.data(), static_cast<DWORD>(m_text.size()));
    return *this;
}

CString& CString::MakeLower() {
    if (!m_text.empty())
        CharLowerBuffA(m_text.data(), static_cast<DWORD>(m_text.size()));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

int CString::Replace(char oldChar, char newChar) {
    int count = 0;
    // Equal characters report 0 even when the character occurs, as nothing changes.
    if (oldChar == newChar)
        return 0;
    for (char& c : m_text)
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
    // An empty search text would match at every pos without moving it forward, and the loop below
    // would not end.
    if (!oldText || !*oldText)
        return 0;
    std::string from(oldText), to(newText ? newText : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_text, pos, hit - pos);
        out += to;
        // The search resumes after the match and reads m_text, not out, so inserted text is not
        // searched again. "aaa" with "aa" to "a" hits once at 0, then the tail "a" is added,
        // giving "aa" and a count of 1.
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(m_text, pos, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(char ch) {
    size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch) {
    // An index below 0 inserts at the front, one past the end appends.
    size_t at = Clamp(index, m_text.size());
    m_text.insert(m_text.begin() + static_cast<std::ptrdiff_t>(at), ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text) {
    if (text) {
        // A copy, so that text may be part of this string while the insertion shifts its
        // characters.
        std::string copy(text);
        m_text.insert(Clamp(index, m_text.size()), copy);
    }
    return GetLength();
}

int CString::Delete(int index, int count) {
    size_t at = Clamp(index, m_text.size());
    // Bounded by the characters after at, so a large count deletes to the end: "abcd" with index 1
    // and count 100 leaves "a" and returns 1.
    size_t n = Clamp(count, m_text.size() - at);
    m_text.erase(at, n);
    return GetLength();
}

CString& CString::TrimLeft(LPCTSTR targets) {
    if (!targets)
        return *this;
    size_t i = 0;
    // Counts first and erases once, so the remaining characters are shifted a single time.
    while (i < m_text.size() && InSet(m_text[i], targets))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight(LPCTSTR targets) {
    if (!targets)
        return *this;
    size_t n = m_text.size();
    while (n > 0 && InSet(m_text[n - 1], targets))
        --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimLeft(char target) {
    // A target of '\0' makes an empty set, and nothing is trimmed.
    const char set[2] = {target, '\0'};
    return TrimLeft(set);
}
CString& CString::TrimRight(char target) {
    const char set[2] = {target, '\0'};
    return TrimRight(set);
}
CString& CString::TrimLeft() {
    return TrimLeft(kWhiteSpace);
}
CString& CString::TrimRight() {
    return TrimRight(kWhiteSpace);
}
CString& CString::Trim() {
    // Trimming the right end first leaves fewer characters for TrimLeft to shift down.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char target) {
    return TrimRight(target).TrimLeft(target);
}
CString& CString::Trim(LPCTSTR targets) {
    return TrimRight(targets).TrimLeft(targets);
}

// Null compares like empty text. strcmp stops at the first NUL, and its result is reduced to -1, 0
// or 1.
int CString::Compare(LPCTSTR other) const {
    int r = std::strcmp(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCTSTR other) const {
    return lstrcmpiA(m_text.c_str(), other ? other : "");
}

// Orders by the collation rules of the current C locale, where Compare goes by byte values.
int CString::Collate(LPCTSTR other) const {
    int r = std::strcoll(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CollateNoCase(LPCTSTR other) const {
    // Both sides are lowered as copies, so neither operand changes, and a null other becomes an
    // empty string.
    CString a(*this), b(other);
    a.MakeLower();
    b.MakeLower();
    return a.Collate(b);
}

void CString::FormatV(LPCTSTR format, va_list args) {
    // Formatting into a separate string lets the arguments point into this one, as when a string
    // is formatted into itself. A failure empties the text.
    std::string out;
    if (win32::FormatWindowsV(out, format, args) >= 0)
        m_text.swap(out);
    else
        m_text.clear();
}

void CString::Format(LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    CString format;
    if (!format.LoadString(formatId)) {
        m_text.clear();
        return;
    }
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

// On failure the text stays as it was, whereas FormatV clears it.
void CString::AppendFormatV(LPCTSTR format, va_list args) {
    std::string out;
    if (win32::FormatWindowsV(out, format, args) >= 0)
        m_text += out;
}

void CString::AppendFormat(LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// windows.h names this member LoadStringA, as on Windows.
BOOL CString::LoadString(UINT id) {
    const char* text = nullptr;
    // A buffer size of 0 asks for a pointer to the resource's own text in place of a copy. The
    // returned count, not a terminator, bounds what is copied below.
    int n = ::LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
    if (n <= 0 || !text)
        return FALSE;
    m_text.assign(text, static_cast<size_t>(n));
    return TRUE;
}

// A null set gives empty text here but the whole text in SpanExcluding. For "123abc" and
// "0123456789" the result is "123".
CString CString::SpanIncluding(LPCTSTR charSet) const {
    if (!charSet)
        return CString();
    size_t n = 0;
    while (n < m_text.size() && InSet(m_text[n], charSet))
        ++n;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(LPCTSTR charSet) const {
    if (!charSet)
        return *this;
    size_t n = 0;
    while (n < m_text.size() && !InSet(m_text[n], charSet))
        ++n;
    return Left(static_cast<int>(n));
}

// start is both cursor and end signal; callers begin at 0 and loop until it is -1. For "a,,b" and
// ",": "a" sets start to 2, "b" sets it to 4, and the next call returns empty text with -1.
CString CString::Tokenize(LPCTSTR tokens, int& start) const {
    // start equal to the size passes, since that is where the last token leaves it; the scan below
    // then turns it into -1.
    if (start < 0 || static_cast<size_t>(start) > m_text.size()) {
        start = -1;
        return CString();
    }
    if (!tokens || !*tokens) {
        // Without delimiters the rest of the text is the one token.
        if (static_cast<size_t>(start) < m_text.size()) {
            CString rest = Mid(start);
            start = GetLength();
            return rest;
        }
        start = -1;
        return CString();
    }
    size_t i = static_cast<size_t>(start);
    while (i < m_text.size() && InSet(m_text[i], tokens))
        ++i;
    if (i >= m_text.size()) {
        start = -1;
        return CString();
    }
    size_t j = i;
    while (j < m_text.size() && !InSet(m_text[j], tokens))
        ++j;
    // Steps over the delimiter that ended the token, or stays at the size when the text ended it.
    start = static_cast<int>(j < m_text.size() ? j + 1 : j);
    return CString(std::string_view(m_text).substr(i, j - i));
}

CString& CString::operator+=(LPCTSTR text) {
    Append(text);
    return *this;
}

CString& CString::operator+=(LPCWSTR text) {
    *this += CString(text);
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, LPCTSTR b) {
    CString r(a);
    r.Append(b);
    return r;
}
CString operator+(LPCTSTR a, const CString& b) {
    // Uses the narrow text constructor, so a null a counts as empty and a resource number loads
    // its string.
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
