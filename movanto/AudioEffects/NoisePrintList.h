// The list of noise-print names behind the denoiser's choice of prints: the string list of a combo
// box (exact find, add, insert, delete, text of an entry, current selection) that holds its
// strings itself, since the noise-print manager never has a window. Each step takes the list's
// own lock; a walk as a whole is not atomic. GUI thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CComboBoxList {
public:
    CComboBoxList() = default;
    CComboBoxList(const CComboBoxList&) = delete;
    CComboBoxList& operator=(const CComboBoxList&) = delete;

    // The new entry's index.
    int32_t AddString(const char* text);
    // Inserts so that the entry gets `index`; an index below 0 or from the count on appends. The
    // index the entry really has, or -1 when it could not be added.
    int32_t InsertString(int32_t index, const char* text);
    // Removes the first entry equal to `text` ignoring case: the index it had, or -1.
    int32_t DeleteString(const char* text);
    int32_t GetCount();
    // The text at the index into `out`; a negative index gives the first entry. False (and "")
    // past the end.
    bool GetAt(int32_t index, std::string* out);
    // The text at the 0-based index; false past the end or for a negative index.
    bool GetText(int32_t index, std::string* out);
    // The selected index, -1 for none.
    int32_t GetCurSel();
    // Selects 0..count-1, or -1 for none: answers the index. Any other index answers -1 and keeps
    // the selection.
    int32_t SetCurSel(int32_t index);
    // The first entry equal to `text` ignoring case, searching from max(start, 0) to the end and
    // then from 0 up to the start; -1 when none.
    int32_t FindStringExact(int32_t start, const char* text);
    // This list becomes a copy of the other (texts and selection); nothing for itself.
    void Assign(CComboBoxList& other);
    // Removes every entry; the selection stays.
    void RemoveAll();
    // Removes every entry and the selection.
    void ResetContent();
    // Walking the list: First / Next give "" past the end.
    std::string First();
    std::string Next();

private:
    std::recursive_mutex mutex;
    std::vector<std::string> texts;
    int32_t selection = -1;
    int32_t cursor = 0;
};
