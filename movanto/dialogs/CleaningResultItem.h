// A row of the cleaning assistant's result list: one found file (its path, its size in bytes
// with thousands separators), its icon, and the number of results depending on it.
#pragma once

#include "dialogs/CleanerEntries.h"

#include "WOXTLCViewItem.h"

#include <afxcmn.h>

#include <cstdint>
#include <string>

// The value as a signed decimal with a "." every three digits from the right (1234567 gives
// "1.234.567", 999 stays "999").
std::string FormatWithThousandsDots(int64_t value);

class CHDCleaningWOXTLCItem : public CWOX_WOXTLCViewItem {
public:
    // entry: not owned; its path becomes the item's text.
    explicit CHDCleaningWOXTLCItem(IDelFile* entry);
    ~CHDCleaningWOXTLCItem() override;

    // Paths are shortened in their middle.
    UINT GetTextFormat() override { return DT_PATH_ELLIPSIS; }
    // The icon, vertically centred; FALSE without DC, image list or icon.
    BOOL DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* used) override;
    // Column 2: the size, unless unknown; nothing for the other columns.
    BOOL GetColumnText(int column, char* buffer, int size) override;
    // The size column is right-aligned.
    UINT GetColumnFormat(int column) override { return column == 2 ? DT_RIGHT : 0; }
    BOOL MayHaveChildren() override { return m_nDependents > 0 ? TRUE : FALSE; }

    IDelFile* GetEntry() const { return m_pEntry; }
    int GetDependentCount() const { return m_nDependents; }
    void AddDependent() { ++m_nDependents; }
    void SetIcon(CImageList* images, int index) {
        m_pImages = images;
        m_nIcon = index;
    }

private:
    IDelFile* m_pEntry;
    int m_nDependents = 0;
    CImageList* m_pImages = nullptr;
    int m_nIcon = -1;
};

// The remark questions of a row; an item without entry has no remarks, is not in use and is
// used by nothing.
BOOL HasNoRemarks(CHDCleaningWOXTLCItem* item);
BOOL ItemHasRemarks(CHDCleaningWOXTLCItem* item);
BOOL IsInUse(CHDCleaningWOXTLCItem* item);
BOOL IsUsedByKeptFile(CHDCleaningWOXTLCItem* item);
