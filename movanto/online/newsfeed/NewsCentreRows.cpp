#include "online/newsfeed/NewsCentreRows.h"

#include <cstdio>

namespace {

const char* const kFace = "Orvel Corpid";

std::string Hex(COLORREF colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", ColorRefToRgb(colour) & 0xFFFFFFu);
    return text;
}

} // namespace

CWOX_NFC_WOXTLCViewItem::~CWOX_NFC_WOXTLCViewItem() = default;

uint32_t ColorRefToRgb(COLORREF colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::string BuildNewsItemMarkup(const INewsFeedItem& item, COLORREF textColour,
                                const std::string& linkLabel) {
    const std::string content = item.GetContent();
    const std::string title = EscapeMarkupText(item.GetTitle());
    const bool unread = !item.IsRead();
    const std::string boldOn = unread ? "<bold>" : "";
    const std::string boldOff = unread ? "</bold>" : "";
    const std::string colour = Hex(textColour);
    std::string out;
    if (content.empty()) {
        out = "<textblock foreground=\"#" + colour + "\" fontsize=\"16\" fontfamily=\"" + kFace + "\">";
        out += boldOn + title + boldOff;
        out += "<linebreak />";
        out += std::string("<textblock fontsize=\"15\" fontfamily=\"") + kFace + "\"> <linebreak />";
        out += EscapeMarkupText(item.GetText());
        const std::string link = item.GetLink();
        if (!link.empty() && link.size() <= kMaxNewsLinkLength)
            out += " <hyperlink NavigateURL=\"" + EscapeMarkupText(link) + "\" Content=\"" +
                   EscapeMarkupText(linkLabel) + "\"/>";
        out += "</textblock></textblock>";
    } else {
        out = std::string("<textblock fontsize=\"16\" fontfamily=\"") + kFace + "\" foreground=\"#" + colour +
              "\">";
        out += boldOn + title + boldOff;
        out += "<linebreak />";
        out += std::string("<textblock fontsize=\"15\" fontfamily=\"") + kFace + "\"><linebreak />";
        out += content; // the message's own markup
        out += "</textblock></textblock>";
    }
    return out;
}

std::string BuildNewsPlaceholderMarkup(COLORREF textColour, const std::string& placeholderText) {
    return "<textblock foreground=\"#" + Hex(textColour) + "\" fontsize=\"15\" fontfamily=\"" + kFace +
           "\">" + EscapeMarkupText(placeholderText) + "</textblock>";
}

EntityPointer BuildNewsEntity(const std::string& markup, RenderTargetPointer target, const RECT& content,
                              BYTE charSet) {
    try {
        EntityBuilder builder(SmartPointer<ILanguageMapper>(new XAMLLanguageMapper()), charSet);
        EntityPointer source = builder.generateEntities(markup);
        auto* layout = new FormattingEntity();
        EntityPointer result(layout);
        layout->format(source, target, &content);
        return result;
    } catch (const DefaultException&) {
        return {};
    }
}

bool DrawNewsRow(CWOX_NFC_WOXTLCViewItem* row, HDC dc, const RECT& rowRect, const NewsRowStyle& style) {
    if (!row || !dc)
        return false;
    const RECT content{rowRect.left + style.marginLeft, rowRect.top + style.marginTop, rowRect.right,
                       rowRect.bottom};
    RenderTargetPointer target(new GDIRenderTarget(dc));
    EntityPointer entity;
    if (row->HasValidEntity()) {
        entity = row->GetEntity();
    } else {
        std::string markup;
        if (row->IsNewsRow()) {
            if (!row->GetNewsItem())
                return false;
            markup = BuildNewsItemMarkup(*row->GetNewsItem(), style.textColour, style.linkLabel);
        } else {
            markup = BuildNewsPlaceholderMarkup(style.textColour, style.placeholderText);
        }
        entity = BuildNewsEntity(markup, target, content, style.charSet);
        if (!entity)
            return false;
        row->SetEntity(entity);
        if (style.linkListener)
            entity->AddListener(style.linkListener);
    }
    if (entity)
        entity->draw(target, POINT{content.left, content.top});
    row->SetContentRect(content);
    return true;
}
