// Comparison of explorer lines.
#include "explorer/engine/ExplorerSortOrder.h"

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/ExplorerPaths.h"

#include <windows.h>

#include <algorithm>

namespace explorer {

namespace {

// The next character of a UTF-8 text; a byte that starts no valid sequence is 0xDC00 + byte.
char32_t NextCharacter(std::string_view s, size_t* i) {
    const unsigned char c = static_cast<unsigned char>(s[*i]);
    if (c < 0x80) {
        ++*i;
        return c;
    }
    const int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    const char32_t stray = 0xDC00 + c;
    if (extra < 0 || *i + static_cast<size_t>(extra) >= s.size()) {
        ++*i;
        return stray;
    }
    char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            ++*i;
            return stray;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++*i;
        return stray;
    }
    *i += static_cast<size_t>(extra) + 1;
    return cp;
}

template <class T> int Sign(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

bool Differ(BOOL a, BOOL b) {
    return (a != FALSE) != (b != FALSE);
}

inline unsigned char UpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

} // namespace

int CompareFolded(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    // Plain ASCII, the common case, needs no decoding: its characters are its bytes.
    while (i < a.size() && i < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca != cb && UpperAscii(ca) != UpperAscii(cb))
            return UpperAscii(ca) < UpperAscii(cb) ? -1 : 1;
        ++i;
    }
    j = i;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = win32::ToUpperCodePoint(NextCharacter(a, &i));
        const char32_t cb = win32::ToUpperCodePoint(NextCharacter(b, &j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return Sign(a.size() - i, b.size() - j);
}

int ComparePlain(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        unsigned char ca = static_cast<unsigned char>(a[k]);
        unsigned char cb = static_cast<unsigned char>(b[k]);
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return Sign(a.size(), b.size());
}

int CompareExplorerEntries(const CWOXExplorerFileEntry* a, const std::string& displayA,
                           const CWOXExplorerFileEntry* b, const std::string& displayB, int column,
                           int nameMode) {
    if (!a || !b)
        return 0;
    switch (column) {
    case kColumnIcon:
    case kColumnDisplayName: {
        if (nameMode != 0 && nameMode != 1)
            return 0;
        std::string_view ta = a->GetFileNameView();
        std::string_view tb = b->GetFileNameView();
        if (Differ(a->IsDrive(), b->IsDrive()))
            return a->IsDrive() ? -1 : 1;
        if (a->IsDrive()) {
            ta = displayA;
            tb = displayB;
        }
        if (Differ(a->IsFolder(), b->IsFolder()))
            return a->IsFolder() ? -1 : 1;
        if (a->IsFolder()) {
            ta = displayA;
            tb = displayB;
        }
        return nameMode == 0 ? CompareFolded(ta, tb) : CompareFolded(displayA, displayB);
    }
    case kColumnType:
    case kColumnSize: {
        if (Differ(a->IsFolder(), b->IsFolder()))
            return a->IsFolder() ? -1 : 1;
        if (a->IsFolder())
            return CompareFolded(a->GetFileNameView(), b->GetFileNameView());
        if (column == kColumnType)
            return ComparePlain(a->GetExtension(), b->GetExtension());
        return Sign(a->GetSize(), b->GetSize());
    }
    case kColumnDate: {
        if (Differ(a->IsFolder(), b->IsFolder()))
            return a->IsFolder() ? -1 : 1;
        // Whole seconds: two saves within one second are equal.
        const uint64_t sa = win32::FileTimeToUInt64(a->GetModificationTime()) / 10000000u;
        const uint64_t sb = win32::FileTimeToUInt64(b->GetModificationTime()) / 10000000u;
        return Sign(sa, sb);
    }
    default:
        return 0;
    }
}

} // namespace explorer
