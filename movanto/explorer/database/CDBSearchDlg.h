// The media database's search dialog: a quick search (one text in nine columns, limited to media
// kinds) or an advanced search of up to three rows of column, comparison and value joined by
// "et" or "ou", and the largest number of results. OK builds the search's scanner; a field that
// fails its check keeps the dialog open on that field.
#pragma once

#include "explorer/database/DBSearch.h"

#include "WOXRuviBeautyDialog.h"

#include <memory>

class CDBSearchDlg : public CWOXRuvi_BeautyDialog {
public:
    static constexpr UINT kTemplate = 6309;
    static constexpr const char* kSkinFile = "CDBSearchDlg.ini";

    explicit CDBSearchDlg(CWnd* parent = nullptr);
    ~CDBSearchDlg() override;

    // Shows the search of an earlier scanner again (the scanner stays the caller's).
    void RestoreFromScanner(IScanner* scanner);
    // The scanner the last OK built; the caller owns it from then on.
    CDBSearchResultScanner* TakeScanner() { return m_scanner.release(); }

    const dbsearch::SearchFields& Fields() const { return m_fields; }

    // The handlers, by row.
    void OnColumnChanged(int row);
    void OnLogicChanged();
    void OnSpinDelta(int row, int delta);
    void OnValueEdited(int row);

    // The controls of a row: column list, condition list, value list, value field, date field, spin.
    struct RowControls {
        int column, condition, valueList, valueField, dateField, spin;
    };
    static const RowControls kRows[3];

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnColumn0() { OnColumnChanged(0); }
    afx_msg void OnColumn1() { OnColumnChanged(1); }
    afx_msg void OnColumn2() { OnColumnChanged(2); }
    afx_msg void OnLogicClicked() { OnLogicChanged(); }
    afx_msg void OnValue0() { OnValueEdited(0); }
    afx_msg void OnValue1() { OnValueEdited(1); }
    afx_msg void OnValue2() { OnValueEdited(2); }
    afx_msg void OnSpin(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillColumnList(int row);
    void AddListItem(int list, UINT textId, LPARAM data);
    void AddListText(int list, const std::string& text, LPARAM data);
    void FillValueList(int row, int column);
    void SetValueText(int row, int position);
    int SelectedData(int list, int fallback) const;
    std::string SelectedText(int list) const;
    std::string ControlText(int id) const;
    void ReadRow(int row);
    void RestoreRow(int row, const CDBSearchResultScanner& from);
    void Restore(const CDBSearchResultScanner& from);
    void Show(int id, bool visible);

    dbsearch::SearchFields m_fields;
    CString m_quickText;
    std::unique_ptr<CDBSearchResultScanner> m_scanner;
    CDBSearchResultScanner* m_restoreSource = nullptr;
};

// Makes the dialog's template (the controls the skin description does not make) known once.
void RegisterSearchDialogTemplate();
