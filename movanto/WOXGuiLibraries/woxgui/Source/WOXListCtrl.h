// The skinned report list: a list view of one or more columns whose rows may carry check boxes,
// with its colours and a search by label.
#pragma once

#include <afxcmn.h>

class CWOX_ListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CWOX_ListCtrl)
public:
    CWOX_ListCtrl() = default;
    ~CWOX_ListCtrl() override = default;

    // Check boxes in every row (LVS_EX_CHECKBOXES).
    void EnableCheckBoxes(bool on);
    // Background of the list, background and colour of the text.
    void SetColours(COLORREF background, COLORREF textBackground, COLORREF text);
    // The first row after `after` (-1: from the start) labelled with the text, case ignored; -1
    // when none.
    int FindItemByText(const char* text, int after = -1) const;
    // One column as wide as the client area.
    void MakeSingleColumn(const char* heading = "");
    // A row appended with the label; its index.
    int AppendItem(const char* label);
};
