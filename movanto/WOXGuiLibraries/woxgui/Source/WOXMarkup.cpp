/*
 * Carries a control's text from string to screen: SetText wraps and parses it, and the Draw
 * overloads narrow down to the one taking a render target, which lays the pieces out once and
 * draws the result. Pieces, layout and flags sit in the shared Data, so a layout made through one
 * copy of the document serves the others too.
 */
#include "WOXMarkup.h"

#include "WOXGuiLibraryOptions.h"
#include "WOXMemoryRC.h"

CWOXMarkupTextDocument::CWOXMarkupTextDocument(int tag) : m_data(new Data) {
    m_data->tag = tag;
}

CWOXMarkupTextDocument::~CWOXMarkupTextDocument() = default;

bool CWOXMarkupTextDocument::SetText(const std::string& text, UINT formatFlags, const LOGFONT* font,
                                     ETextSource source) {
    std::string composed;
    // Plain text is escaped first, so a file name with '&' or '<' in it cannot be read as markup.
    WrapTextBlock(composed, source == TEXT_SKIN_MARKUP ? text : EscapeMarkupText(text), formatFlags,
                  font ? SmartPointer<LOGFONT>(new LOGFONT(*font)) : SmartPointer<LOGFONT>());
    const bool failed = Parse(composed);
    if (!failed)
        m_data->flags |= FLAG_PARSED;
    return failed;
}

bool CWOXMarkupTextDocument::Parse(const std::string& markupText) {
    try {
        EntityBuilder builder(CreateXamlLanguageMapper(), GetWoxGuiLibraryCharset());
        // The assignment happens only after the builder returned, so an exception leaves the old
        // tree in place.
        m_data->built = builder.generateEntities(markupText);
        return false;
    } catch (const DefaultException&) {
        return true; // the previous pieces stay
    }
}

void CWOXMarkupTextDocument::Draw(IWOXMemoryRC* target, const RECT& rect) {
    CDC* dc = target ? target->GetDC() : nullptr;
    // GetSafeHdc may give null, which the HDC overload filters out.
    if (dc)
        Draw(dc->GetSafeHdc(), rect);
}

void CWOXMarkupTextDocument::Draw(HDC dc, const RECT& rect) {
    if (!dc)
        return;
    Draw(RenderTargetPointer(new GDIRenderTarget(dc)), rect);
}

void CWOXMarkupTextDocument::Draw(RenderTargetPointer target, const RECT& rect) {
    // Nothing fits an empty rectangle; laying out there would keep the text hidden for good.
    if (!target || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    if (!(m_data->flags & FLAG_LAID_OUT)) {
        m_data->root = Layout(target, m_data->built, rect);
        // Set even when Layout gave nothing, so a draw without built pieces settles an empty
        // result and later draws do not try again.
        m_data->flags |= FLAG_LAID_OUT;
    }
    if (m_data->root)
        m_data->root->draw(target, POINT{rect.left, rect.top});
}

EntityPointer CWOXMarkupTextDocument::Layout(RenderTargetPointer target, const EntityPointer& built,
                                             const RECT& rect) {
    // Only a formatting entity at the root can be laid out; another class or an empty pointer
    // gives a null root.
    auto* container = dynamic_cast<FormattingEntity*>(built.Get());
    if (!container)
        return {};
    SmartPointer<IFormatter> alignment = container->getFormatter();
    // Without a formatter both alignments are 0, which is DT_LEFT and DT_TOP.
    auto* formatter = new SimpleFormatter(alignment ? alignment->getHorizontalAlignment() : 0,
                                          alignment ? alignment->getVerticalAlignment() : 0);
    EntityPointer root(new FormattingEntity(SmartPointer<IFormatter>(formatter)));
    static_cast<FormattingEntity*>(root.Get())->format(built, target, &rect);
    return root;
}
