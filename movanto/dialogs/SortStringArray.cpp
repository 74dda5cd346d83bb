/*
 * Keeps strings in one case-insensitive order and sorts file names by extension. AddSorted relies
 * on the order that Sort or earlier sorted insertions left behind, because it looks for its place
 * by binary search. The sort by type works on index and entry lists beside the array and writes
 * names and find data back together, so that each record stays with its name.
 */
#include "dialogs/SortStringArray.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Sort, AddSorted and the name step of the type sort share this comparison; with a different one
// in AddSorted, the binary search would miss its place.
int Compare(const CString& a, const CString& b) {
    return a.CompareNoCase(b);
}

// From the last '.'; the whole text when it has none (patterns) or "" (names).
CString ExtensionOf(const CString& text, bool wholeWhenNone) {
    const int dot = text.ReverseFind('.');
    if (dot < 0)
        return wholeWhenNone ? text : CString();
    return text.Mid(dot);
}

// Bytewise by the C locale's tolower; the cast to unsigned char keeps bytes above 127 from
// reaching it as negative values.
std::string Lower(const CString& text) {
    std::string s = static_cast<const char*>(text);
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsDots(const CString& name) {
    return name == "." || name == "..";
}

} // namespace

// The array must already be in Compare's order. Null goes in as an empty text. For "b" into {"a",
// "B", "c"}: mid 1 holds "B", which is equal, so low becomes 2; mid 2 holds "c", which is greater,
// so high becomes 2, and "b" goes in at 2, behind its equal.
INT_PTR CSortStringArray::AddSorted(LPCTSTR text) {
    const CString value(text ? text : "");
    INT_PTR at = 0;
    const INT_PTR n = GetSize();
    // The first element that compares greater (binary search over a sorted array).
    INT_PTR low = 0, high = n;
    while (low < high) {
        const INT_PTR mid = low + (high - low) / 2;
        if (Compare(GetAt(mid), value) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    at = low;
    InsertAt(at, value);
    return at;
}

void CSortStringArray::Sort() {
    if (GetSize() < 2)
        return;
    CString* data = GetData();
    std::stable_sort(data, data + GetSize(),
                     [](const CString& a, const CString& b) { return Compare(a, b) < 0; });
}

bool CSortStringArray::SwapIfGreater(INT_PTR index) {
    if (index < 0 || index + 1 >= GetSize() || Compare(GetAt(index), GetAt(index + 1)) <= 0)
        return false;
    Swap(index, index + 1);
    return true;
}

void CSortStringArray::Swap(INT_PTR i, INT_PTR j) {
    if (i < 0 || j < 0 || i >= GetSize() || j >= GetSize() || i == j)
        return;
    CString keep = GetAt(i);
    SetAt(i, GetAt(j));
    SetAt(j, keep);
}

INT_PTR CSortStringArray::FindText(LPCTSTR text, INT_PTR start, bool exact) const {
    // An empty array ends here too, since no start lies below its size. An empty text that need
    // not match exactly is found at start itself.
    if (!text || start < 0 || start >= GetSize())
        return -1;
    const std::string wanted = Lower(CString(text));
    for (INT_PTR i = start; i < GetSize(); ++i) {
        const std::string element = Lower(GetAt(i));
        if (exact ? element == wanted : element.find(wanted) != std::string::npos)
            return i;
    }
    return -1;
}

void CSortStringArray::SortByFileTypeTooWithWFD(const CStringArray* patterns, CPtrArray* findData) {
    const INT_PTR n = GetSize();
    const bool withData = findData && findData->GetSize() == n;
    auto isDirectory = [&](INT_PTR i) {
        const CString& name = GetAt(i);
        // Empty names and the dot entries count as directories even without find data; other names
        // need the attribute of their record, and a null record makes the name a file.
        if (name.IsEmpty() || IsDots(name))
            return true;
        if (!withData)
            return false;
        const auto* fd = static_cast<const WIN32_FIND_DATAA*>(findData->GetAt(i));
        return fd && (fd->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    };

    // 1. By name; the find data move along.
    std::vector<INT_PTR> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](INT_PTR a, INT_PTR b) { return Compare(GetAt(a), GetAt(b)) < 0; });

    // 2. The types: from the names, or from the patterns.
    const bool fromNames =
        !patterns || (patterns->GetSize() == 1 && ExtensionOf(patterns->GetAt(0), true) != "*");
    std::vector<CString> types;
    // A single pattern with an extension, such as "*.wav", comes here as well: it removes no file,
    // and the types are those the names have.
    if (fromNames) {
        CSortStringArray found;
        for (INT_PTR i = 0; i < n; ++i) {
            if (isDirectory(i))
                continue;
            const CString extension = ExtensionOf(GetAt(i), false);
            if (extension.IsEmpty())
                continue;
            bool known = false;
            for (INT_PTR k = 0; k < found.GetSize() && !known; ++k)
                known = found.GetAt(k).CompareNoCase(extension) == 0;
            if (!known)
                found.AddSorted(extension);
        }
        // The empty type takes number 0, so files without an extension come last. With a directory
        // "sub" and the files "b.txt", "a.wav" and "c", the types are "", ".txt", ".wav" and the
        // result is sub, a.wav, b.txt, c.
        types.push_back(CString());
        for (INT_PTR k = 0; k < found.GetSize(); ++k)
            types.push_back(found.GetAt(k));
    } else {
        for (INT_PTR k = 0; k < patterns->GetSize(); ++k)
            types.push_back(ExtensionOf(patterns->GetAt(k), true));
    }

    // 3. A type number per name; files of no given pattern go.
    struct Entry {
        CString name;
        void* data;
        uint32_t type;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (INT_PTR i : order) {
        const CString& name = GetAt(i);
        // The largest unsigned number, which puts directories ahead of every type.
        uint32_t type = uint32_t(-1);
        if (!isDirectory(i)) {
            const CString own = ExtensionOf(name, !fromNames);
            int32_t found = -1;
            for (size_t k = 0; k < types.size() && found < 0; ++k)
                if (own.CompareNoCase(types[k]) == 0)
                    found = int32_t(k);
            if (fromNames) {
                type = uint32_t(found);
            } else if (found < 0) {
                continue; // no pattern takes it
            } else {
                type = uint32_t(found);
            }
        }
        // The name is moved out and leaves its element without it until the write-back below;
        // order holds each index once, so no moved name is read again.
        entries.push_back({std::move(ElementAt(i)), withData ? findData->GetAt(i) : nullptr, type});
    }

    // 5. By type number taken unsigned, the larger first; the name order stays within a type.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.type > b.type; });
    SetSize(INT_PTR(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k)
        ElementAt(INT_PTR(k)) = std::move(entries[k].name);
    if (withData) {
        // Shrinking drops the pointers of removed names but does not free their records.
        findData->SetSize(INT_PTR(entries.size()));
        for (size_t k = 0; k < entries.size(); ++k)
            findData->SetAt(INT_PTR(k), entries[k].data);
    } else if (findData && findData->GetSize() != n) {
        TraceLog("CSortableStringArray::SortByFileTypeTooWithWFD   Too many or too few extension numbers\n");
    }
}
