// The skinned combo box: a system combo box whose list is its drop-down menu. Separator entries
// (AddSeparator) are not counted by GetCurSel and SetCurSel; owner-drawn entries are drawn
// through the drop-down menu's draw listener, else as text.
#pragma once

#include "WOXComboBoxTemplate.h"
#include "WOXListener.h"
#include "WOXMenu.h"

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

class CWOX_ComboBox;

// What a combo box tells its listeners. Each event has its mask bit 1 << number: 0 the list
// drops down, 1 the selection changed (the new index, separators not counted), 2 the list
// closed, 3 the text of an editable box was changed by the user, 4 the text an entry shows.
class CWOX_ComboBoxListener : public CWOX_Listener {
public:
    ~CWOX_ComboBoxListener() override = default;
    virtual void OnComboNotify(const CWOX_Sender& /*sender*/) {}
    virtual void OnComboSelChange(const CWOX_Sender& /*sender*/, int /*index*/) {}
    virtual void OnComboCloseUp(const CWOX_Sender& /*sender*/) {}
    virtual void OnComboEditChange(const CWOX_Sender& /*sender*/) {}
    // TRUE when the listener replaced the text (the walk ends there); value is the raw index.
    virtual BOOL GetComboItemText(CWOX_ComboBox* /*combo*/, int /*value*/, std::string* /*text*/) {
        return FALSE;
    }
};

class CWOX_ComboBoxListenerAccu : public CWOX_ListenerAccu {
public:
    enum : unsigned { kDropDownEvent = 0, kSelChangeEvent, kCloseUpEvent, kEditChangeEvent, kItemTextEvent };
    void FireComboNotify(const CWOX_Sender& sender) {
        FireEvent<CWOX_ComboBoxListener>(kDropDownEvent, [&](CWOX_ComboBoxListener* l) { l->OnComboNotify(sender); });
    }
    void FireComboSelChange(const CWOX_Sender& sender, int index) {
        FireEvent<CWOX_ComboBoxListener>(kSelChangeEvent,
                                         [&](CWOX_ComboBoxListener* l) { l->OnComboSelChange(sender, index); });
    }
    void FireComboCloseUp(const CWOX_Sender& sender) {
        FireEvent<CWOX_ComboBoxListener>(kCloseUpEvent, [&](CWOX_ComboBoxListener* l) { l->OnComboCloseUp(sender); });
    }
    void FireComboEditChange(const CWOX_Sender& sender) {
        FireEvent<CWOX_ComboBoxListener>(kEditChangeEvent,
                                         [&](CWOX_ComboBoxListener* l) { l->OnComboEditChange(sender); });
    }
    // TRUE when a listener replaced the text.
    BOOL FireComboItemText(CWOX_ComboBox* combo, int value, std::string* text) {
        return FireQuery<CWOX_ComboBoxListener>(
                   kItemTextEvent,
                   [&](CWOX_ComboBoxListener* l) { return l->GetComboItemText(combo, value, text) != FALSE; })
                   ? TRUE
                   : FALSE;
    }
};

class CWOX_ComboBox : public CComboBox, public CWOX_ComboBoxListenerAccu {
    DECLARE_DYNAMIC(CWOX_ComboBox)
public:
    CWOX_ComboBox();
    ~CWOX_ComboBox() override;

    void ApplyTemplate(const WOXComboBoxTemplate& record);
    // A separator line at the end of the list; answers its raw index, CB_ERR on failure.
    int AddSeparator();
    bool IsSeparator(int rawIndex) const;
    // The selection counted without separators; -1 when none (or a separator) is selected.
    int GetCurSel() const;
    // Selects the index-th entry that is not a separator; CB_ERR (selection kept) out of range,
    // -1 clears the selection.
    int SetCurSel(int index);
    // The window that shows the text: the edit of an editable combo box, else the box itself.
    CWnd* GetTextWindow();
    CWOX_Menu& GetDropDownMenu() { return m_dropDown; }
    // The text the entry of the raw index shows: its own, or what a listener makes of it.
    std::string GetItemDisplayText(int rawIndex);

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The box's own notifications reach its listeners before its parent hears them.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CWOX_Sender ComboSender() { return CWOX_Sender(this, GetSafeHwnd() ? static_cast<DWORD>(GetDlgCtrlID()) : 0); }
    std::vector<char> m_separator; // per raw entry
    CWOX_Menu m_dropDown;
    CFont m_font;
};

// Registers "CWOX_ComboBox" with the control factory.
void RegisterComboBoxControlFactory();

// Where an item of the data goes among count items ordered by compare (dataAt(i) the i-th item's
// data): directly behind the last item, seen from the end, that sorts before it; 0 when none does.
template <typename DataAt>
int DataSortedInsertPosition(int count, DataAt dataAt, uint32_t data, int (*compare)(uint32_t, uint32_t)) {
    for (int i = count - 1; i >= 0; --i)
        if (compare(data, dataAt(i)) > 0)
            return i + 1;
    return 0;
}

// A combo box whose owner may install an order over the item data (two item data in, -1, 0 or 1
// out). AddItem puts a new item behind the last item, seen from the end, that sorts before it;
// without an order it appends. The box never re-sorts what it holds.
class CWOX_DataSortedComboBox : public CWOX_ComboBox {
    DECLARE_DYNAMIC(CWOX_DataSortedComboBox)
public:
    using CompareFunction = int (*)(uint32_t a, uint32_t b);
    void SetCompareFunction(CompareFunction compare) { m_compare = compare; }
    CompareFunction GetCompareFunction() const { return m_compare; }
    // The raw index the item landed at, CB_ERR on failure.
    int AddItem(const char* text, uint32_t data);

private:
    CompareFunction m_compare = nullptr;
};
