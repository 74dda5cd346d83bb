/*
 * Keeps strings in a vector together with a selected index and a walk cursor, all guarded by one
 * mutex. The mutex has to be recursive because methods call each other while holding it:
 * DeleteString runs FindStringExact, and First runs Next. Selection and cursor are plain
 * positions; adding, inserting or deleting an entry does not move them along with their text.
 */
#include "AudioEffects/NoisePrintList.h"

#include <strings.h>

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

int32_t CComboBoxList::AddString(const char* text) {
    Guard guard(mutex);
    texts.emplace_back(text ? text : "");
    return static_cast<int32_t>(texts.size()) - 1;
}

int32_t CComboBoxList::InsertString(int32_t index, const char* text) {
    Guard guard(mutex);
    const int32_t count = static_cast<int32_t>(texts.size());
    // An index equal to the count also appends: with 3 entries, both 3 and -1 put the text at
    // index 3.
    if (index < 0 || index >= count) {
        texts.emplace_back(text ? text : "");
        return count;
    }
    texts.insert(texts.begin() + index, std::string(text ? text : ""));
    return index;
}

int32_t CComboBoxList::DeleteString(const char* text) {
    Guard guard(mutex);
    const int32_t at = FindStringExact(0, text);
    if (at >= 0)
        texts.erase(texts.begin() + at);
    return at;
}

int32_t CComboBoxList::GetCount() {
    Guard guard(mutex);
    return static_cast<int32_t>(texts.size());
}

bool CComboBoxList::GetAt(int32_t index, std::string* out) {
    Guard guard(mutex);
    if (index < 0)
        index = 0;
    const bool there = index < static_cast<int32_t>(texts.size());
    if (out)
        *out = there ? texts[static_cast<size_t>(index)] : std::string();
    return there;
}

bool CComboBoxList::GetText(int32_t index, std::string* out) {
    Guard guard(mutex);
    if (index < 0 || index >= static_cast<int32_t>(texts.size()))
        return false;
    if (out)
        *out = texts[static_cast<size_t>(index)];
    return true;
}

int32_t CComboBoxList::GetCurSel() {
    Guard guard(mutex);
    return selection;
}

int32_t CComboBoxList::SetCurSel(int32_t index) {
    Guard guard(mutex);
    if (index < -1 || index >= static_cast<int32_t>(texts.size()))
        return -1;
    selection = index;
    return index;
}

int32_t CComboBoxList::FindStringExact(int32_t start, const char* text) {
    Guard guard(mutex);
    if (!text)
        return -1;
    const int32_t n = static_cast<int32_t>(texts.size());
    // With 5 entries and start 3 the order is 3, 4, 0, 1, 2. A start past the end skips the first
    // loop, and the second then covers the whole list.
    const int32_t from = start < 0 ? 0 : start;
    for (int32_t i = from; i < n; ++i)
        if (strcasecmp(texts[static_cast<size_t>(i)].c_str(), text) == 0)
            return i;
    for (int32_t i = 0; i < from && i < n; ++i)
        if (strcasecmp(texts[static_cast<size_t>(i)].c_str(), text) == 0)
            return i;
    return -1;
}

void CComboBoxList::Assign(CComboBoxList& other) {
    if (&other == this)
        return;
    // Locks both lists with deadlock avoidance, so two threads assigning in opposite directions
    // cannot block each other.
    std::scoped_lock guard(mutex, other.mutex);
    texts = other.texts;
    selection = other.selection;
    cursor = 0;
}

void CComboBoxList::RemoveAll() {
    Guard guard(mutex);
    texts.clear();
    cursor = 0;
}

void CComboBoxList::ResetContent() {
    Guard guard(mutex);
    texts.clear();
    selection = -1;
    cursor = 0;
}

std::string CComboBoxList::First() {
    Guard guard(mutex);
    cursor = 0;
    return Next();
}

std::string CComboBoxList::Next() {
    Guard guard(mutex);
    if (cursor < 0 || cursor >= static_cast<int32_t>(texts.size()))
        return std::string();
    // Returns a copy, which stays valid when the list changes during the walk.
    return texts[static_cast<size_t>(cursor++)];
}
