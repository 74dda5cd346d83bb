/*
 * Implements one row of the result list: its text, its icon, its size column and the questions
 * asked about its file. The row only points to its entry and asks it for size, flags and users at
 * each call, so changes in the entry show without updating the row. The free functions at the end
 * accept a null row or a row without entry, which lets callers pass the result of a failed cast.
 */
#include "dialogs/CleaningResultItem.h"

#include "dialogs/CleaningRemarks.h"

#include <afxwin.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

std::string FormatWithThousandsDots(int64_t value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    std::string text = digits;
    // The sign is never split from its digits: the position stops above the first character.
    const size_t first = text[0] == '-' ? 1 : 0;
    // Working from the right keeps the remaining positions valid after each insertion. For 1234567
    // dots go in at 4 and then 1; for -123456 one goes in at 4, and position 1 is refused because
    // it would give "-.123.456".
    for (long position = static_cast<long>(text.size()) - 3; position > static_cast<long>(first);
         position -= 3)
        text.insert(static_cast<size_t>(position), 1, '.');
    return text;
}

CHDCleaningWOXTLCItem::CHDCleaningWOXTLCItem(IDelFile* entry) : m_pEntry(entry) {
    if (entry)
        SetText(entry->GetPath());
}

CHDCleaningWOXTLCItem::~CHDCleaningWOXTLCItem() = default;

BOOL CHDCleaningWOXTLCItem::DrawPicture(HDC dc, int left, int top, int, int bottom, UINT, RECT* used) {
    // The icon index is -1 until SetIcon is called, so a row without icon draws nothing.
    if (!dc || !m_pImages || !m_pImages->GetSafeHandle() || m_nIcon < 0)
        return FALSE;
    int width = 0;
    int height = 0;
    if (!m_pImages->GetIconSize(&width, &height))
        return FALSE;
    // With top 10, bottom 30 and a 16-pixel icon, y is 10 + (30 - 16 - 10) / 2 = 12.
    const int y = top + (bottom - height - top) / 2;
    ImageList_Draw(m_pImages->GetSafeHandle(), m_nIcon, dc, left, y, ILD_TRANSPARENT);
    if (used)
        *used = RECT{left, y, left + width, y + height};
    return TRUE;
}

BOOL CHDCleaningWOXTLCItem::GetColumnText(int column, char* buffer, int size) {
    // A size of -1 means unknown and leaves the buffer untouched.
    if (column != 2 || !m_pEntry || !buffer || size <= 0 || m_pEntry->GetSize() == -1)
        return FALSE;
    const std::string text = FormatWithThousandsDots(m_pEntry->GetSize());
    // Longer text is cut to leave room for the terminating null: a buffer of 6 receives "1.234"
    // from "1.234.567".
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

BOOL HasNoRemarks(CHDCleaningWOXTLCItem* item) {
    return !item || !item->GetEntry() ? TRUE : HasNoRemarks(item->GetEntry());
}

BOOL ItemHasRemarks(CHDCleaningWOXTLCItem* item) {
    return item && item->GetEntry() && ComputeRemarkFlags(item->GetEntry()) != 0 ? TRUE : FALSE;
}

BOOL IsInUse(CHDCleaningWOXTLCItem* item) {
    return item && item->GetEntry() && (item->GetEntry()->GetFlags() & HDC_FLAG_IN_USE) ? TRUE : FALSE;
}

BOOL IsUsedByKeptFile(CHDCleaningWOXTLCItem* item) {
    if (!item || !item->GetEntry())
        return FALSE;
    for (IDelFile* user : item->GetEntry()->GetUsers())
        if (user && (user->GetFlags() & HDC_FLAG_KEPT))
            return TRUE;
    return FALSE;
}
