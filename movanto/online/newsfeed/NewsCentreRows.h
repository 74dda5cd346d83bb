// The rows of the news centre's list: one message each, or the placeholder shown without news,
// drawn from the message written into the formatted-text markup. The laid-out text stays in the
// row until the row is marked for rebuilding (its message was read: the bold title turns normal).
#pragma once

#include "online/newsfeed/NewsFeedItems.h"

#include "WOXTLCViewItem.h"
#include "WOXTextMarkup.h"

#include <string>

class CWOX_NFC_WOXTLCViewItem : public CWOX_WOXTLCViewItem {
public:
    enum : uint32_t { KIND_NEWS = 1, KIND_PLACEHOLDER = 2 };
    enum : uint32_t { CACHE_VALID = 2 };

    CWOX_NFC_WOXTLCViewItem() = default;
    explicit CWOX_NFC_WOXTLCViewItem(uint32_t kind) : m_kind(kind) {}
    ~CWOX_NFC_WOXTLCViewItem() override;

    INewsFeedItem* GetNewsItem() const { return m_item; }
    void SetNewsItem(INewsFeedItem* item) { m_item = item; }
    bool IsNewsRow() const { return (m_kind & 1) != 0; }
    void SetEntity(EntityPointer entity) {
        m_entity = std::move(entity);
        m_cache |= CACHE_VALID;
    }
    EntityPointer GetEntity() const { return m_entity; }
    bool HasValidEntity() const { return (m_cache & CACHE_VALID) != 0; }
    void InvalidateEntity() { m_cache &= ~CACHE_VALID; }
    void SetContentRect(const RECT& rect) { m_content = rect; }
    RECT GetContentRect() const { return m_content; }

private:
    uint32_t m_cache = 0;
    uint32_t m_kind = KIND_NEWS;
    EntityPointer m_entity;
    RECT m_content{};
    INewsFeedItem* m_item = nullptr;
};

// What every row of one news centre shares.
struct NewsRowStyle {
    COLORREF textColour = 0; // the list's text colour
    std::string linkLabel;
    std::string placeholderText;
    int marginLeft = 12;
    int marginTop = 8;
    BYTE charSet = DEFAULT_CHARSET;
    IGraphicalEntityActionEventListener* linkListener = nullptr; // hears the rows' links
};

// The platform's 0x00BBGGRR as 0xRRGGBB.
uint32_t ColorRefToRgb(COLORREF colour);

// The markup of one message: its title (bold while unread) in the list's colour, then its text
// and link, or its own content markup. The item's texts are escaped; a link longer than a link
// target may be is left out.
std::string BuildNewsItemMarkup(const INewsFeedItem& item, COLORREF textColour, const std::string& linkLabel);
std::string BuildNewsPlaceholderMarkup(COLORREF textColour, const std::string& placeholderText);

// The markup built and laid out into the rectangle's width; null when it cannot be read.
EntityPointer BuildNewsEntity(const std::string& markup, RenderTargetPointer target, const RECT& content,
                              BYTE charSet);

// Draws the row into its rectangle moved in by the margins, building its entity when it has no
// valid one; false without a row or a device context, or when the row's markup cannot be read.
bool DrawNewsRow(CWOX_NFC_WOXTLCViewItem* row, HDC dc, const RECT& rowRect, const NewsRowStyle& style);

// The longest address a link may carry.
inline constexpr size_t kMaxNewsLinkLength = 2047;
