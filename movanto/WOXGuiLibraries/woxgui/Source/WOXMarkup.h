// Formatted text of skinned buttons and statics: the control's text in a text block with the
// control's font and alignment, parsed once, laid out at the first draw and drawn on every paint.
#pragma once

#include "WOXMarkupEngine.h"
#include "WOXSmartPointer.h"
#include "Forward.h"

class CWOXMarkupTextDocument {
public:
    // Where a text comes from: control texts (file names, titles) are shown as they stand, only
    // the skin's own texts may carry markup.
    enum ETextSource { TEXT_PLAIN, TEXT_SKIN_MARKUP };
    enum : DWORD { FLAG_PARSED = 1, FLAG_LAID_OUT = 2 };

    explicit CWOXMarkupTextDocument(int tag = 0);
    // Copies are handles to the same document.
    CWOXMarkupTextDocument(const CWOXMarkupTextDocument&) = default;
    CWOXMarkupTextDocument& operator=(const CWOXMarkupTextDocument&) = default;
    virtual ~CWOXMarkupTextDocument();

    // Composes the text block and parses it; true when the parse failed. Meant to be called once,
    // before the first draw.
    bool SetText(const std::string& text, UINT formatFlags, const LOGFONT* font,
                 ETextSource source = TEXT_PLAIN);
    // True when the markup could not be read; the previous tree is kept then.
    bool Parse(const std::string& markup);
    // Lays out at the first draw into a non-empty rectangle; later draws reuse that layout
    // whatever rectangle they pass.
    void Draw(HDC dc, const RECT& rect);
    // Into a control's off-screen surface; nothing without one.
    void Draw(IWOXMemoryRC* target, const RECT& rect);
    void Draw(markup::IRenderTarget* target, const RECT& rect);

    static std::shared_ptr<markup::IGraphicalEntity>
    Layout(markup::IRenderTarget* target, const std::shared_ptr<markup::IGraphicalEntity>& tree,
           const RECT& rect);

    int GetTag() const { return m_data->tag; }
    DWORD GetFlags() const { return m_data->flags; }
    const std::shared_ptr<markup::IGraphicalEntity>& GetEntityTree() const { return m_data->tree; }
    const std::shared_ptr<markup::IGraphicalEntity>& GetLayoutRoot() const { return m_data->root; }

private:
    struct Data {
        int tag = 0;
        std::shared_ptr<markup::IGraphicalEntity> root;
        std::shared_ptr<markup::IGraphicalEntity> tree;
        DWORD flags = 0;
    };
    SmartPointer<Data> m_data;
};
