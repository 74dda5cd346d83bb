/*
 * Measures, lays out, draws and handles the mouse for formatted text built as a tree of entities.
 * A formatter takes the pieces of a source, measures them through the render target and puts them
 * into line containers inside its owner. Drawing and hit testing then use the positions and sizes
 * stored by that layout, so layout has to come first. Positions are relative to the one origin
 * given to the outermost draw, because containers pass it on unchanged. Mouse events go down to
 * all children, while hover and action events climb from a link through its parents.
 */
#include "WOXTextEntities.h"

#include <afxwin.h>

#include <algorithm>
#include <cstring>

// ---- render target

void GDIRenderTarget::fillRect(int left, int top, int right, int bottom, const unsigned char colour[3]) {
    if (!m_dc)
        return;
    // FillSolidRect takes a width and a height, so the edges are converted.
    CDC::FromHandle(m_dc)->FillSolidRect(left, top, right - left, bottom - top,
                                         RGB(colour[0], colour[1], colour[2]));
}

void GDIRenderTarget::drawText(SIZE& out, const std::string& text, const TextFormat& format, const RECT& rect,
                               int* descent, unsigned flags) {
    RECT copy = rect;
    // Without a device context the caller still gets a defined size, that of the given rectangle.
    out = SIZE{copy.right - copy.left, copy.bottom - copy.top};
    if (!m_dc)
        return;
    CDC* dc = CDC::FromHandle(m_dc);
    HFONT font =
        CreateFontA(format.height, format.width, format.escapement, format.orientation, format.weight,
                    format.italic, format.underline, format.strikeOut, format.charSet, format.outPrecision,
                    format.clipPrecision, format.quality, format.pitchAndFamily, format.faceName.c_str());
    // If the font cannot be made, the text is drawn and measured with the one already selected in
    // the device context.
    HGDIOBJ previous = font ? SelectObject(dc->GetSafeHdc(), font) : nullptr;
    TEXTMETRICA metrics{};
    // Has to follow the font selection, since the metrics are those of the selected font.
    if (descent && GetTextMetricsA(dc->GetSafeHdc(), &metrics))
        *descent = metrics.tmDescent;
    SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
    SetTextColor(dc->GetSafeHdc(), RGB(format.colour[0], format.colour[1], format.colour[2]));
    // DT_NOPREFIX makes an ampersand print as itself instead of underlining the next character.
    // With DT_CALCRECT in flags nothing is drawn and copy is resized to the text, which is why out
    // is computed again below.
    DrawTextA(dc->GetSafeHdc(), text.c_str(), static_cast<int>(text.size()), &copy, flags | DT_NOPREFIX);
    if (font) {
        // The old font goes back first, because a font must not be deleted while it is selected.
        SelectObject(dc->GetSafeHdc(), previous);
        DeleteObject(font);
    }
    out = SIZE{copy.right - copy.left, copy.bottom - copy.top};
}

void GDIRenderTarget::accept(SmartPointer<IGraphicalEntity> object) {
    object.Release();
}

// ---- events

void IGraphicalEntity::fireActionEvent(const ActionEvent& event) {
    for (IGraphicalEntityActionEventListener* listener : GetListeners())
        listener->onAction(event);
    if (IGraphicalEntity* parent = getParent())
        parent->fireActionEvent(event);
}

void IGraphicalEntity::fireHoverEvent(const HoverEvent& event) {
    for (IGraphicalEntityActionEventListener* listener : GetListeners())
        listener->onHover(event);
    if (IGraphicalEntity* parent = getParent())
        parent->fireHoverEvent(event);
}

// ---- text pieces

void SimpleString::measure(RECT& out, RenderTargetPointer target) {
    // The size is cached until the text or format changes. The flag starts out false, so a new
    // piece reports 0 by 0 until setFormat or another change raises it. Without a target the last
    // known size is returned and the flag stays up for a later call.
    if (m_measure && target) {
        SIZE size{};
        int descent = 0;
        target->drawText(size, m_text, m_format, RECT{0, 0, 0, 0}, &descent, DT_CALCRECT);
        m_width = size.cx;
        m_height = size.cy;
        m_descent = descent;
        m_measure = false;
    }
    out = RECT{0, 0, m_width, m_height};
}

void SimpleString::draw(RenderTargetPointer target, const POINT& origin) {
    if (!target)
        return;
    // Uses the measured size as the clipping rectangle, so a piece has to be measured before it
    // can show.
    const RECT rect{origin.x + m_x, origin.y + m_y, origin.x + m_x + m_width, origin.y + m_y + m_height};
    SIZE size{};
    // The descent is the measured one: drawing does not ask for it again.
    target->drawText(size, m_text, m_format, rect, nullptr, 0);
}

bool SimpleString::hitTest(const EntityMouseEvent& event) {
    // The left and top edges belong to the piece, the right and bottom ones do not, so a point on
    // the border of two neighbours hits only one. A piece not yet measured is 0 by 0 and is not
    // hit.
    return event.x >= m_x && event.x < m_x + m_width && event.y >= m_y && event.y < m_y + m_height;
}

void SimpleString::setFormat(const TextFormat& format) {
    storeFormat(format);
}

void SimpleString::setText(const std::string& text) {
    storeText(text);
}

void SimpleString::replaceAll(const std::string& find, const std::string& with) {
    if (!find.empty()) {
        // The search resumes behind the inserted text, so a replacement that contains the searched
        // text cannot loop: replacing "a" by "aa" in "aba" gives "aabaa". An empty search text is
        // skipped, as it would match at every position.
        for (size_t at = m_text.find(find); at != std::string::npos; at = m_text.find(find, at + with.size()))
            m_text.replace(at, find.size(), with);
    }
    m_measure = true;
}

void SimpleString::removeTabs() {
    m_text.erase(std::remove(m_text.begin(), m_text.end(), '\t'), m_text.end());
    m_measure = true;
}

void SimpleString::removeLineFeeds() {
    m_text.erase(std::remove(m_text.begin(), m_text.end(), '\n'), m_text.end());
    m_measure = true;
}

SpecialCharacter::SpecialCharacter(int kind) : m_kind(kind) {
    // Written to the member directly because setText does nothing in this class. Any kind other
    // than 1 or 2 gets a blank.
    m_text = kind == 2 ? "\n" : kind == 1 ? "\t" : " ";
}

void SpecialCharacter::draw(RenderTargetPointer target, const POINT& origin) {
    // The underline or strike-out of neighbouring words has to run on through the gap between
    // them.
    if (m_format.underline || m_format.strikeOut)
        SimpleString::draw(std::move(target), origin);
}

void HyperLink::setFormat(const TextFormat& format) {
    // The format's own colour becomes the one the link returns to when the pointer leaves.
    std::memcpy(m_normal, format.colour, sizeof m_normal);
    storeFormat(format);
}

// Picks the colour from the event: outside the link normal, over it hover, on a click pressed. Own
// listeners are told before the parents. The result is true even for a miss, so that the view
// repaints and a link just left loses its hover colour.
bool HyperLink::onMouseEvent(const EntityMouseEvent& event) {
    TextFormat format = m_format;
    if (!hitTest(event)) {
        std::memcpy(format.colour, m_normal, sizeof format.colour);
    } else if (event.kind != 0) {
        std::memcpy(format.colour, m_hover, sizeof format.colour);
        const HoverEvent hover{event.x, event.y, event.kind, 1};
        for (IGraphicalEntityActionEventListener* listener : GetListeners())
            listener->onHover(hover);
        if (m_parent)
            m_parent->fireHoverEvent(hover);
    } else {
        std::memcpy(format.colour, m_pressed, sizeof format.colour);
        const ActionEvent action{1, m_url};
        for (IGraphicalEntityActionEventListener* listener : GetListeners())
            listener->onAction(action);
        if (m_parent)
            m_parent->fireActionEvent(action);
    }
    // Goes through storeFormat and not setFormat, which would take the hover or pressed colour as
    // the normal one.
    storeFormat(format); // the normal colour stays
    return true;
}

// ---- container

FormattingEntity::FormattingEntity() : FormattingEntity(SmartPointer<IFormatter>(new SimpleFormatter())) {}

FormattingEntity::FormattingEntity(SmartPointer<IFormatter> formatter) : m_formatter(std::move(formatter)) {
    // The formatter keeps a plain pointer to this container and fills it on layout.
    // SimpleFormatter holds one owner at a time, so sharing it between containers would send the
    // lines to the last one.
    if (m_formatter)
        m_formatter->setOwner(this);
}

void FormattingEntity::draw(RenderTargetPointer target, const POINT& origin) {
    for (const EntityPointer& child : m_children)
        child->draw(target, origin);
}

void FormattingEntity::measure(RECT& out, RenderTargetPointer target) {
    int width = 0, height = 0;
    // Adds the widths and takes the greatest height, as for pieces side by side: 40x16, 5x16 and
    // 30x20 give 75x20.
    for (const EntityPointer& child : m_children) {
        RECT r{};
        child->measure(r, target);
        width += r.right - r.left;
        height = std::max<int>(height, r.bottom - r.top);
    }
    m_width = width;
    m_height = height;
    out = RECT{0, 0, width, height};
}

bool FormattingEntity::hitTest(const EntityMouseEvent& event) {
    bool hit = false;
    for (const EntityPointer& child : m_children)
        hit = child->hitTest(event) || hit;
    return hit;
}

bool FormattingEntity::onMouseEvent(const EntityMouseEvent& event) {
    bool repaint = false;
    // The child is called before the || so that no child is skipped once one has asked for a
    // repaint; each link needs the event to update its colour.
    for (const EntityPointer& child : m_children)
        repaint = child->onMouseEvent(event) || repaint;
    return repaint;
}

void FormattingEntity::addChild(EntityPointer child) {
    if (!child)
        return;
    // The parent link is what lets events climb from the child, so it is set whenever a child is
    // added.
    child->setParent(this);
    m_children.push_back(std::move(child));
}

bool FormattingEntity::setChild(EntityPointer child, const int& index) {
    if (index < 0 || index >= getChildCount())
        return false;
    m_children[static_cast<size_t>(index)] = std::move(child);
    return true;
}

EntityPointer FormattingEntity::getChild(const int& index) {
    // The range test comes before the cast, since a negative index would turn into a huge size_t.
    // Out of range gives an empty pointer, which layout skips.
    if (index < 0 || index >= getChildCount())
        return {};
    return m_children[static_cast<size_t>(index)];
}

void FormattingEntity::format(EntityPointer source, RenderTargetPointer target, const RECT* wrapRect) {
    // Without a formatter the present children stay as they are.
    if (m_formatter)
        m_formatter->layout(std::move(target), wrapRect, std::move(source));
}

// ---- line formatter

SimpleFormatter::SimpleFormatter() : SimpleFormatter(0, 0) {}

SimpleFormatter::SimpleFormatter(int horizontal, int vertical) : m_data(new Data) {
    m_data->horizontal = horizontal;
    m_data->vertical = vertical;
}

EntityPointer SimpleFormatter::createContainer(const POINT& position) {
    EntityPointer container(new FormattingEntity());
    container->setPosition(position);
    return container;
}

// Walks the source once and fills the owner with a block that holds one container per line. The
// pieces are shared with the source, not copied, and get the line as their new parent.
void SimpleFormatter::layout(RenderTargetPointer target, const RECT* wrapRect, EntityPointer source) {
    IGraphicalEntity* owner = m_data->owner;
    if (!owner)
        return;
    // The old lines go even when there is no source. The source must be a different entity from
    // the owner, or its pieces would be gone before they are read.
    owner->removeAllChildren();
    if (!source)
        return;
    const int wrapWidth = wrapRect ? wrapRect->right - wrapRect->left : 0;
    EntityPointer block, line;
    bool newLine = true;
    int x = 0, y = 0, maxDescent = 0;
    RECT lineRect{0, 0, 0, 0};
    const int count = source->getChildCount();
    for (int i = 0; i < count; ++i) {
        EntityPointer child = source->getChild(i);
        if (!child)
            continue;
        // A nested container goes straight to the owner, without being measured or wrapped into a
        // line.
        if (child->isContainer()) {
            owner->addChild(child);
            continue;
        }
        RECT r{};
        child->measure(r, target);
        const int w = r.right - r.left, h = r.bottom - r.top;
        maxDescent = std::max(maxDescent, child->getDescent());
        const bool lineBreak = child->isLineBreak();
        // A piece that ends exactly at the wrapping width still fits. With width 100 and pieces of
        // 60, 10 and 40, the third would reach 110 and starts a new line. Without a rectangle the
        // width is 0, so each piece with a width gets its own line.
        if (wrapWidth < x + w || lineBreak)
            newLine = true;
        if (!block) {
            block = createContainer(POINT{0, 0});
            owner->addChild(block);
        }
        if (newLine) {
            // Moves down by the height of the last aligned line. A line break is not added to its
            // line and leaves lineRect alone, so two breaks after a 16 high line put the next text
            // at 32, with a blank line of the same height between.
            y += lineRect.bottom - lineRect.top;
            x = 0;
            line = createContainer(POINT{0, y});
            block->addChild(line);
            newLine = false;
        }
        if (!lineBreak && (h > 0 || w > 0)) {
            line->addChild(child);
            // Aligned again after each added piece, because the width and height of the line may
            // have changed; this also refreshes lineRect for the next step down.
            alignLine(line, target, lineRect, maxDescent, wrapRect);
        }
        x += w;
    }
}

void SimpleFormatter::alignLine(EntityPointer line, RenderTargetPointer target, RECT& lineRect,
                                const int& maxDescent, const RECT* wrapRect) {
    const POINT p = line->getPosition();
    line->measure(lineRect, target);
    const int lineWidth = lineRect.right - lineRect.left;
    const int lineHeight = lineRect.bottom - lineRect.top;
    const int wrapWidth = wrapRect ? wrapRect->right - wrapRect->left : 0;
    int x0 = 0;
    if (m_data->horizontal == 1) {
        lineRect.left = (wrapWidth - lineWidth) / 2;
        lineRect.right = lineRect.left + lineWidth;
        x0 = lineRect.left;
    } else if (m_data->horizontal == 2) {
        lineRect.left = wrapWidth - lineWidth;
        lineRect.right = wrapWidth;
        x0 = lineRect.left;
    }
    if (wrapRect && (m_data->vertical == 1 || m_data->vertical == 2)) {
        const int wrapHeight = wrapRect->bottom - wrapRect->top;
        // Top and bottom move together, so the height layout reads is unchanged, and the pieces
        // below are placed without them.
        lineRect.top = m_data->vertical == 1 ? (wrapHeight - lineHeight) / 2 : wrapHeight - lineHeight;
        lineRect.bottom = lineRect.top + lineHeight;
    }
    int x = x0;
    const int count = line->getChildCount();
    for (int i = 0; i < count; ++i) {
        EntityPointer piece = line->getChild(i);
        RECT b{};
        piece->getBounds(b);
        const int y = p.y + lineHeight - (b.bottom - b.top) + piece->getDescent() - maxDescent;
        piece->setPosition(x, y);
        x += b.right - b.left;
    }
}
