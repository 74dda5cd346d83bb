// The view item's defaults, the drop container and the library-wide settings kept beside them.
#include "WOXTLCViewItem.h"

#include "WOXTreeListBase.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Gives list rows their default behaviour, keeps the record of a running drag, and stores settings
// shared by the whole library. A row hands its text out through strings or buffers owned by the
// caller and reaches its list box with the message number stored here; while the number or the
// window is unset, notifications are dropped. The drop container collects row pointers once, at
// construction, and enumerates them with an index that is adjusted on removal. Its lifetime
// follows its reference count.
std::atomic<UINT> g_itemMessage{0};
std::atomic<BOOL> g_buttonAnimations{TRUE};
std::atomic<BOOL> g_vistaStyle{FALSE};

// A positive lfHeight asks GDI for a cell height, not a character height.
LOGFONT MakeInitialFont() {
    LOGFONT font{};
    font.lfHeight = 10;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = 0;
    font.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

LOGFONT& DefaultFont() {
    // Built on the first call; the getters and setters below share this one record through the
    // reference.
    static LOGFONT font = MakeInitialFont();
    return font;
}

} // namespace

UINT GetWOXTLCItemMessage() {
    return g_itemMessage.load();
}

void SetWOXTLCItemMessage(UINT message) {
    g_itemMessage.store(message);
}

// ---- item ---------------------------------------------------------------------------------------

CWOX_WOXTLCViewItem::~CWOX_WOXTLCViewItem() {
    delete[] m_comment;
}

void CWOX_WOXTLCViewItem::GetText(std::string* out) {
    if (out)
        *out = m_text;
}

void CWOX_WOXTLCViewItem::SetText(const char* text) {
    // A std::string must not be assigned a null pointer, so null is stored as empty text.
    m_text = text ? text : "";
}

void CWOX_WOXTLCViewItem::GetComment(std::string* out) {
    if (out)
        *out = m_comment ? m_comment : "";
}

void CWOX_WOXTLCViewItem::SetComment(const char* comment) {
    delete[] m_comment;
    // Reset before the early return, so that a null comment leaves nothing for the destructor to
    // free twice.
    m_comment = nullptr;
    if (!comment)
        return;
    const size_t n = std::strlen(comment);
    m_comment = new char[n + 1];
    // The copy includes the terminator: "abc" gives n = 3 and moves 4 bytes.
    std::memcpy(m_comment, comment, n + 1);
}

BOOL CWOX_WOXTLCViewItem::DrawPicture(HDC, int, int, int, int, UINT, RECT*) {
    return FALSE;
}

int CWOX_WOXTLCViewItem::DrawOverlay(HDC, int, int, int, int, int) {
    return 0;
}

void CWOX_WOXTLCViewItem::GetPictureSize(int* width, int* height) {
    if (width)
        *width = 16;
    if (height)
        *height = 16;
}

BOOL CWOX_WOXTLCViewItem::GetColumnText(int column, char* buffer, int size) {
    if (!buffer || size <= 0)
        return FALSE;
    const char* text = GetColumnTextData(column);
    if (!text) {
        // The buffer becomes an empty string even on failure, so a caller that ignores the result
        // still reads terminated text.
        buffer[0] = 0;
        return FALSE;
    }
    // One byte stays reserved for the terminator: with size 260 and 300 characters of text, 259
    // are copied.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return TRUE;
}

// Overriding this alone is enough to give a row column text, because GetColumnText reads it and
// DrawColumn draws what GetColumnText returns.
const char* CWOX_WOXTLCViewItem::GetColumnTextData(int) {
    return nullptr;
}

UINT CWOX_WOXTLCViewItem::GetColumnFormat(int) {
    return 0;
}

BOOL CWOX_WOXTLCViewItem::WantsCheckBox(BOOL*) {
    return ShowsCheckBox();
}

BOOL CWOX_WOXTLCViewItem::DrawColumn(HDC dc, const RECT& rect, int column) {
    char text[260];
    if (!GetColumnText(column, text, sizeof text))
        return FALSE;
    RECT r = rect;
    r.left += 3;
    r.right -= 3;
    // DT_NOPREFIX makes an ampersand print as itself instead of underlining the next character.
    DrawTextA(dc, text, -1, &r, GetColumnFormat(column) | DT_NOPREFIX);
    return TRUE;
}

BOOL CWOX_WOXTLCViewItem::GetBackgroundColour(COLORREF*, BOOL) {
    return FALSE;
}

LRESULT CWOX_WOXTLCViewItem::SendNotify(WPARAM w, LPARAM l) {
    // Read once, so the test for 0 and the send use the same number even if it is changed
    // meanwhile.
    const UINT message = GetWOXTLCItemMessage();
    if (!m_listbox || !message)
        return 0;
    return SendMessageA(m_listbox, message, w, l);
}

// Returns without waiting for the list box, whereas SendNotify blocks until the window has handled
// the message.
BOOL CWOX_WOXTLCViewItem::PostNotify(WPARAM w, LPARAM l) {
    const UINT message = GetWOXTLCItemMessage();
    if (!m_listbox || !message)
        return FALSE;
    return PostMessageA(m_listbox, message, w, l);
}

void CWOX_WOXTLCViewItem::SetPaintStarts(int picture, int text) {
    m_pictureStart = static_cast<INT16>(picture);
    m_textStart = static_cast<INT16>(text);
}

// ---- drop container -----------------------------------------------------------------------------

CWOX_WOXTLCDropContainer::CWOX_WOXTLCDropContainer(const tagsTLCNItemsData* record, UINT sourceId)
    : m_sourceId(sourceId) {
    if (!record)
        return;
    m_point = POINT{record->x, record->y};
    for (int i = 0; i < record->count && record->items; ++i) {
        TreeElement* e = record->items[i];
        if (e && e->itemData)
            m_items.push_back(reinterpret_cast<CWOX_WOXTLCViewItem*>(e->itemData));
    }
}

void CWOX_WOXTLCDropContainer::RemoveItem(CWOX_WOXTLCViewItem* item) {
    // Runs from the back, so an erase shifts only entries that were already checked.
    for (size_t i = m_items.size(); i-- > 0;) {
        if (m_items[i] != item)
            continue;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        // Keeps the index on the same entry: at index 2, removing entry 0 moves it to 1.
        if (static_cast<int>(i) < m_index)
            --m_index;
    }
    if (m_index >= static_cast<int>(m_items.size()))
        m_index = static_cast<int>(m_items.size()) - 1;
}

LONG CWOX_WOXTLCDropContainer::AddRef() {
    return InterlockedIncrement(&m_refs);
}

LONG CWOX_WOXTLCDropContainer::Release() {
    // The result is kept in a local because the members are gone after the delete. The count
    // starts at 0, so a new container needs an AddRef before its first Release.
    const LONG left = InterlockedDecrement(&m_refs);
    if (left <= 0)
        delete this;
    return left < 0 ? 0 : left;
}

CWOX_WOXTLCViewItem* CWOX_WOXTLCDropContainer::GetFirstItem() {
    if (m_items.empty()) {
        m_index = -1;
        return nullptr;
    }
    m_index = 0;
    return m_items[0];
}

CWOX_WOXTLCViewItem* CWOX_WOXTLCDropContainer::GetNextItem(CWOX_WOXTLCViewItem* item) {
    int at = -1;
    // The index is tried first because the list may hold an item twice. In A, A, B a plain search
    // from the second A would find the first one again and never reach B.
    if (m_index >= 0 && m_index < static_cast<int>(m_items.size()) && m_items[static_cast<size_t>(m_index)] == item)
        at = m_index;
    else {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end())
            return nullptr;
        at = static_cast<int>(it - m_items.begin());
    }
    if (at + 1 >= static_cast<int>(m_items.size())) {
        // Parks the index behind the last entry to mark the end of the enumeration.
        m_index = static_cast<int>(m_items.size());
        return nullptr;
    }
    m_index = at + 1;
    return m_items[static_cast<size_t>(m_index)];
}

// ---- library-wide settings ----------------------------------------------------------------------

BOOL EnableButtonAnimations(BOOL enable) {
    // Swaps in one atomic step, so the returned value is exactly the one replaced; any nonzero
    // input is stored as TRUE.
    return g_buttonAnimations.exchange(enable ? TRUE : FALSE);
}

BOOL AreButtonAnimationsEnabled() {
    return g_buttonAnimations.load();
}

BOOL EnableVistaStyle(BOOL enable) {
    return g_vistaStyle.exchange(enable ? TRUE : FALSE);
}

BOOL IsVistaStyleEnabled() {
    return g_vistaStyle.load();
}

void GetDefaultLogFont(LOGFONT* out) {
    if (out)
        *out = DefaultFont();
}

void SetDefaultLogFont(const LOGFONT* font) {
    if (font)
        DefaultFont() = *font;
}

LOGFONT GetDefaultLogFont() {
    return DefaultFont();
}

void SetDefaultLogFont(const LOGFONT& font) {
    DefaultFont() = font;
}
