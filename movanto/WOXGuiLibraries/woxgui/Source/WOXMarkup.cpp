#include "WOXMarkup.h"

#include "WOXMemoryRC.h"

using namespace markup;

CWOXMarkupTextDocument::CWOXMarkupTextDocument(int tag) : m_data(new Data) {
    m_data->tag = tag;
}

CWOXMarkupTextDocument::~CWOXMarkupTextDocument() = default;

bool CWOXMarkupTextDocument::SetText(const std::string& text, UINT formatFlags, const LOGFONT* font,
                                     ETextSource source) {
    std::string composed;
    ComposeTextBlockMarkup(composed, source == TEXT_SKIN_MARKUP ? text : EscapeMarkupText(text), formatFlags,
                           font);
    const bool failed = Parse(composed);
    if (!failed)
        m_data->flags |= FLAG_PARSED;
    return failed;
}

bool CWOXMarkupTextDocument::Parse(const std::string& markupText) {
    try {
        EntityBuilder builder(CreateMarkupLanguageMapper());
        m_data->tree = builder.generateEntities(markupText);
        return false;
    } catch (const DefaultException&) {
        return true; // the previous tree stays
    }
}

void CWOXMarkupTextDocument::Draw(IWOXMemoryRC* target, const RECT& rect) {
    CDC* dc = target ? target->GetDC() : nullptr;
    if (dc)
        Draw(dc->GetSafeHdc(), rect);
}

void CWOXMarkupTextDocument::Draw(HDC dc, const RECT& rect) {
    if (!dc)
        return;
    GDIRenderTarget target(dc);
    Draw(&target, rect);
}

void CWOXMarkupTextDocument::Draw(IRenderTarget* target, const RECT& rect) {
    // Nothing fits an empty rectangle; laying out there would keep the text hidden for good.
    if (!target || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    if (!(m_data->flags & FLAG_LAID_OUT)) {
        m_data->root = Layout(target, m_data->tree, rect);
        m_data->flags |= FLAG_LAID_OUT;
    }
    if (m_data->root)
        m_data->root->Draw(target, rect);
}

std::shared_ptr<IGraphicalEntity>
CWOXMarkupTextDocument::Layout(IRenderTarget* target, const std::shared_ptr<IGraphicalEntity>& tree,
                               const RECT& rect) {
    if (!tree)
        return {};
    std::shared_ptr<FormattingEntity> root;
    if (std::shared_ptr<FormattingEntity> formatting = CastToFormattingEntity(tree)) {
        if (formatting->GetProperties())
            root = std::make_shared<FormattingEntity>(
                std::make_shared<SimpleFormatter>(*formatting->GetProperties()));
    } else {
        root = std::make_shared<FormattingEntity>();
    }
    if (root) {
        try {
            root->Format(target, tree, rect);
        } catch (const DefaultException&) {
            // The root stays unformatted and draws nothing.
        }
    }
    return root;
}
