// Formatted text as graphical entities: the text format of one piece, the render target that
// measures and draws it, the pieces (words, blanks, line breaks, links), their container and the
// line formatter that wraps them into aligned lines on a common baseline.
#pragma once

#include <windows.h>

#include "WOXListener.h"
#include "WOXSmartPointer.h"

#include <string>
#include <vector>

class IGraphicalEntity;

// The failure of the formatted-text code: markup that cannot be read, a parser that cannot be made.
class DefaultException {
public:
    explicit DefaultException(std::string message) : m_message(std::move(message)) {}
    const std::string& getMessage() const { return m_message; }

private:
    std::string m_message;
};

// The format of one piece of text; the first fields mirror the LOGFONT fields of the same name.
struct TextFormat {
    LONG height = 16;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = 400;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE outPrecision = 0;
    BYTE clipPrecision = 0;
    BYTE quality = CLEARTYPE_QUALITY;
    BYTE pitchAndFamily = 0;
    std::string faceName = "Arial";
    unsigned char colour[3] = {0, 0, 0}; // red, green, blue
};

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    virtual void fillRect(int left, int top, int right, int bottom, const unsigned char colour[3]) = 0;
    // Draws `text` at the top left of `rect`, clipped to it, or with DT_CALCRECT only measures it;
    // `out` is the size of the rectangle afterwards and `descent` the font's descent.
    virtual void drawText(SIZE& out, const std::string& text, const TextFormat& format, const RECT& rect,
                          int* descent, unsigned flags) = 0;
    virtual void accept(SmartPointer<IGraphicalEntity> object) = 0;
};

// Draws into a device context it does not own; every text makes, selects and deletes its font.
class GDIRenderTarget : public IRenderTarget {
public:
    explicit GDIRenderTarget(HDC dc) : m_dc(dc) {}
    void fillRect(int left, int top, int right, int bottom, const unsigned char colour[3]) override;
    void drawText(SIZE& out, const std::string& text, const TextFormat& format, const RECT& rect,
                  int* descent, unsigned flags) override;
    void accept(SmartPointer<IGraphicalEntity> object) override;

private:
    HDC m_dc;
};

// Positions relative to the origin a view passes to draw; kind 0 is a click, any other a move.
struct EntityMouseEvent {
    int x = 0;
    int y = 0;
    int kind = 0;
    int reserved = 0;
};

struct HoverEvent {
    int x = 0;
    int y = 0;
    int kind = 0;
    int overLink = 1;
};

struct ActionEvent {
    int action = 1; // open the address
    std::string url;
};

class IGraphicalEntityActionEventListener {
public:
    virtual ~IGraphicalEntityActionEventListener() = default;
    virtual void onHover(const HoverEvent& event) = 0;
    virtual void onAction(const ActionEvent& event) = 0;
};

using EntityPointer = SmartPointer<IGraphicalEntity>;
using RenderTargetPointer = SmartPointer<IRenderTarget>;

class IGraphicalEntity : public CListenerAccu<IGraphicalEntityActionEventListener> {
public:
    virtual void draw(RenderTargetPointer target, const POINT& origin) = 0;
    virtual void measure(RECT& out, RenderTargetPointer target) = 0;
    virtual void getBounds(RECT& out) = 0;
    virtual bool hitTest(const EntityMouseEvent& event) = 0;
    // True when the view should repaint.
    virtual bool onMouseEvent(const EntityMouseEvent& event) = 0;
    virtual void setPosition(const POINT& position) = 0;
    virtual void setPosition(const int& x, const int& y) = 0;
    virtual POINT getPosition() = 0;
    virtual int getDescent() { return 0; }
    virtual bool isContainer() { return false; }
    virtual bool isLineBreak() { return false; }
    virtual void addChild(EntityPointer) {}
    virtual bool setChild(EntityPointer, const int&) { return false; }
    virtual bool removeChild(EntityPointer) { return false; }
    virtual void removeAllChildren() {}
    virtual EntityPointer getChild(const int&) { return {}; }
    virtual int getChildCount() { return 0; }
    virtual IGraphicalEntity* getParent() = 0;
    virtual void setParent(IGraphicalEntity* parent) = 0;
    // To this entity's listeners, then up through its parents.
    virtual void fireActionEvent(const ActionEvent& event);
    virtual void fireHoverEvent(const HoverEvent& event);
};

// One piece of text in one format.
class SimpleString : public IGraphicalEntity {
public:
    SimpleString() = default;
    explicit SimpleString(std::string text) : m_text(std::move(text)) {}

    void draw(RenderTargetPointer target, const POINT& origin) override;
    void measure(RECT& out, RenderTargetPointer target) override;
    void getBounds(RECT& out) override { out = RECT{0, 0, m_width, m_height}; }
    bool hitTest(const EntityMouseEvent& event) override;
    bool onMouseEvent(const EntityMouseEvent& event) override { return hitTest(event); }
    void setPosition(const POINT& position) override { m_x = position.x, m_y = position.y; }
    void setPosition(const int& x, const int& y) override { m_x = x, m_y = y; }
    POINT getPosition() override { return POINT{m_x, m_y}; }
    int getDescent() override { return m_descent; }
    IGraphicalEntity* getParent() override { return m_parent; }
    void setParent(IGraphicalEntity* parent) override { m_parent = parent; }

    virtual void setFormat(const TextFormat& format);
    virtual TextFormat getFormat() { return m_format; }
    virtual void setText(const std::string& text);

    const std::string& getText() const { return m_text; }
    void replaceAll(const std::string& find, const std::string& with);
    void removeTabs();
    void removeLineFeeds();

protected:
    void storeFormat(const TextFormat& format) {
        m_format = format;
        m_measure = true;
    }
    void storeText(const std::string& text) {
        m_text = text;
        m_measure = true;
    }

    IGraphicalEntity* m_parent = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0, m_descent = 0;
    TextFormat m_format;
    std::string m_text;
    bool m_measure = false;
};

// A blank (0), a tab (1) or a line break (2); its text is fixed by its kind.
class SpecialCharacter : public SimpleString {
public:
    explicit SpecialCharacter(int kind = 0);
    // A blank or a tab shows nothing unless it is underlined or struck out.
    void draw(RenderTargetPointer target, const POINT& origin) override;
    void setText(const std::string&) override {}
    bool isLineBreak() override { return m_kind == 2; }
    int getKind() const { return m_kind; }

private:
    int m_kind;
};

// Clickable text: blue, lighter while the pointer is over it, darker when clicked.
class HyperLink : public SimpleString {
public:
    bool onMouseEvent(const EntityMouseEvent& event) override;
    void setFormat(const TextFormat& format) override;
    virtual void setURL(const std::string& url) { m_url = url; }
    virtual std::string getURL() { return m_url; }

private:
    std::string m_url;
    unsigned char m_normal[3] = {0, 0, 255};
    unsigned char m_hover[3] = {80, 120, 255};
    unsigned char m_pressed[3] = {10, 0, 130};
};

class IFormatter {
public:
    virtual ~IFormatter() = default;
    virtual void layout(RenderTargetPointer target, const RECT* wrapRect, EntityPointer source) = 0;
    virtual void setOwner(IGraphicalEntity* owner) = 0;
    virtual void setHorizontalAlignment(int alignment) = 0;
    virtual void setVerticalAlignment(int alignment) = 0;
    virtual int getHorizontalAlignment() = 0;
    virtual int getVerticalAlignment() = 0;
};

// A container of entities, filled by its formatter's layout.
class FormattingEntity : public IGraphicalEntity {
public:
    FormattingEntity();
    explicit FormattingEntity(SmartPointer<IFormatter> formatter);

    void draw(RenderTargetPointer target, const POINT& origin) override;
    void measure(RECT& out, RenderTargetPointer target) override;
    void getBounds(RECT& out) override { out = RECT{0, 0, m_width, m_height}; }
    bool hitTest(const EntityMouseEvent& event) override;
    bool onMouseEvent(const EntityMouseEvent& event) override;
    void setPosition(const POINT& position) override { m_x = position.x, m_y = position.y; }
    void setPosition(const int& x, const int& y) override { m_x = x, m_y = y; }
    POINT getPosition() override { return POINT{m_x, m_y}; }
    bool isContainer() override { return true; }
    void addChild(EntityPointer child) override;
    bool setChild(EntityPointer child, const int& index) override;
    void removeAllChildren() override { m_children.clear(); }
    EntityPointer getChild(const int& index) override;
    int getChildCount() override { return static_cast<int>(m_children.size()); }
    IGraphicalEntity* getParent() override { return m_parent; }
    void setParent(IGraphicalEntity* parent) override { m_parent = parent; }

    SmartPointer<IFormatter> getFormatter() const { return m_formatter; }
    // Fills this container with the lines of `source`, wrapped at the rectangle's width.
    void format(EntityPointer source, RenderTargetPointer target, const RECT* wrapRect);

private:
    IGraphicalEntity* m_parent = nullptr;
    SmartPointer<IFormatter> m_formatter;
    std::vector<EntityPointer> m_children;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

// Breaks pieces into lines at the wrapping width, aligns each line (0 left, 1 centre, 2 right)
// and puts a line's pieces on one baseline. The vertical alignment is kept, not applied.
class SimpleFormatter : public IFormatter {
public:
    SimpleFormatter();
    SimpleFormatter(int horizontal, int vertical);

    void layout(RenderTargetPointer target, const RECT* wrapRect, EntityPointer source) override;
    void setOwner(IGraphicalEntity* owner) override { m_data->owner = owner; }
    void setHorizontalAlignment(int alignment) override { m_data->horizontal = alignment; }
    void setVerticalAlignment(int alignment) override { m_data->vertical = alignment; }
    int getHorizontalAlignment() override { return m_data->horizontal; }
    int getVerticalAlignment() override { return m_data->vertical; }

private:
    struct Data {
        IGraphicalEntity* owner = nullptr;
        int horizontal = 0;
        int vertical = 0;
    };
    EntityPointer createContainer(const POINT& position);
    void alignLine(EntityPointer line, RenderTargetPointer target, RECT& lineRect, const int& maxDescent,
                   const RECT* wrapRect);

    SmartPointer<Data> m_data;
};
