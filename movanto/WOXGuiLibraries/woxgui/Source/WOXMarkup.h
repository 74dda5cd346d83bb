// Formatted text of skinned buttons and statics: the control's text wrapped in a text block with
// the control's font and alignment, built once, laid out at the first draw with the alignment the
// markup names and drawn on every paint.
#pragma once

#include "WOXSmartPointer.h"
#include "WOXTextMarkup.h"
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

    // Wraps the text in its block and builds it; true when the markup could not be read. Meant
    // to be called once, before the first draw.
    bool SetText(const std::string& text, UINT formatFlags, const LOGFONT* font,
                 ETextSource source = TEXT_PLAIN);
    // True when the markup could not be read; the previous pieces are kept then.
    bool Parse(const std::string& markup);
    // Lays out at the first draw into a non-empty rectangle; later draws reuse that layout
    // whatever rectangle they pass, drawn from its top-left corner.
    void Draw(HDC dc, const RECT& rect);
    // Into a control's off-screen surface; nothing without one.
    void Draw(IWOXMemoryRC* target, const RECT& rect);
    void Draw(RenderTargetPointer target, const RECT& rect);

    // A new container of the built pieces' lines in the rectangle's width, aligned as the
    // builder's container says; null without pieces.
    static EntityPointer Layout(RenderTargetPointer target, const EntityPointer& built, const RECT& rect);

    int GetTag() const { return m_data->tag; }
    DWORD GetFlags() const { return m_data->flags; }
    const EntityPointer& GetEntityTree() const { return m_data->built; }
    const EntityPointer& GetLayoutRoot() const { return m_data->root; }

private:
    struct Data {
        int tag = 0;
        EntityPointer root;
        EntityPointer built;
        DWORD flags = 0;
    };
    SmartPointer<Data> m_data;
};
