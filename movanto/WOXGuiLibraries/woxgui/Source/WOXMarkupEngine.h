// The markup engine behind formatted control texts: an XAML-like markup ("textblock",
// "linebreak", "hyperlink" with font, weight, colour and alignment attributes) parsed into a tree
// of graphical entities, laid out for a rectangle and drawn through a render target.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace markup {

// Thrown by the engine for markup it cannot read or content it cannot lay out.
class DefaultException {
public:
    explicit DefaultException(std::string message) : m_message(std::move(message)) {}
    const std::string& What() const { return m_message; }

private:
    std::string m_message;
};

// What an element sets for itself and its content; unset values come from the enclosing ones.
struct FormattingProperties {
    std::optional<std::string> fontFamily;
    std::optional<int> fontSize; // pixels
    std::optional<int> fontWeight;
    std::optional<COLORREF> foreground;
    std::optional<UINT> alignment; // DT_CENTER, DT_RIGHT or DT_BOTTOM; DT_LEFT for "left"
    std::optional<std::string> navigateUri;
    bool underline = false;

    // Fills what is unset here from `outer` (the underline is inherited too).
    void InheritFrom(const FormattingProperties& outer);
};

// A fully resolved text style, as a render target needs it.
struct TextStyle {
    std::string fontFamily;
    int fontSize = 14;
    int fontWeight = 400;
    COLORREF foreground = RGB(0, 0, 0);
    bool underline = false;
    bool operator==(const TextStyle&) const = default;
};

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    // Width and line height of `text` in `style`.
    virtual SIZE MeasureText(const TextStyle& style, const std::string& text) = 0;
    virtual void DrawRun(const TextStyle& style, int x, int y, const std::string& text) = 0;
};

class IGraphicalEntity {
public:
    virtual ~IGraphicalEntity() = default;
    // Draws the entity and its content; the plain entities of a parsed tree draw nothing until a
    // formatting entity laid them out.
    virtual void Draw(IRenderTarget* /*target*/, const RECT& /*rect*/) const {}
    virtual bool AcceptsContent() const { return true; }

    // Null when the entity sets no formatting of its own.
    const std::shared_ptr<FormattingProperties>& GetProperties() const { return m_properties; }
    void SetProperties(std::shared_ptr<FormattingProperties> properties) {
        m_properties = std::move(properties);
    }
    const std::vector<std::shared_ptr<IGraphicalEntity>>& GetContent() const { return m_content; }
    void AddContent(std::shared_ptr<IGraphicalEntity> entity) { m_content.push_back(std::move(entity)); }

private:
    std::shared_ptr<FormattingProperties> m_properties;
    std::vector<std::shared_ptr<IGraphicalEntity>> m_content;
};

class TextEntity : public IGraphicalEntity {
public:
    explicit TextEntity(std::string text) : m_text(std::move(text)) {}
    bool AcceptsContent() const override { return false; }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

class LineBreakEntity : public IGraphicalEntity {
public:
    bool AcceptsContent() const override { return false; }
};

// A part of the text with its own formatting ("hyperlink").
class SpanEntity : public IGraphicalEntity {};

// One run of laid-out text, relative to the top-left corner of the layout rectangle.
struct PlacedRun {
    std::string text;
    TextStyle style;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Word wrap within the rectangle's width, line breaks, the alignment of the outer properties.
class SimpleFormatter {
public:
    explicit SimpleFormatter(FormattingProperties properties) : m_properties(std::move(properties)) {}
    // Throws DefaultException for an empty rectangle or content nested too deep.
    std::vector<PlacedRun> Format(IRenderTarget* target, const IGraphicalEntity& content,
                                  const RECT& rect) const;

private:
    FormattingProperties m_properties;
};

// An entity that formats content ("textblock"); after Format it draws the laid-out text.
class FormattingEntity : public IGraphicalEntity {
public:
    FormattingEntity() = default;
    explicit FormattingEntity(std::shared_ptr<SimpleFormatter> formatter)
        : m_formatter(std::move(formatter)) {}

    // Lays `content` out; throws DefaultException when it cannot, keeping the previous layout.
    void Format(IRenderTarget* target, const std::shared_ptr<IGraphicalEntity>& content, const RECT& rect);
    // Draws the layout at the rectangle's top-left corner.
    void Draw(IRenderTarget* target, const RECT& rect) const override;
    const std::vector<PlacedRun>& GetRuns() const { return m_runs; }
    bool IsFormatted() const { return m_bFormatted; }

private:
    std::shared_ptr<SimpleFormatter> m_formatter;
    std::vector<PlacedRun> m_runs;
    bool m_bFormatted = false;
};

// The same entity as a formatting entity sharing its count, or empty for another class.
std::shared_ptr<FormattingEntity> CastToFormattingEntity(const std::shared_ptr<IGraphicalEntity>& entity);

// Maps element and attribute names of the markup to entities and formatting.
class ILanguageMapper {
public:
    virtual ~ILanguageMapper() = default;
    // Null for an element the language does not have.
    virtual std::shared_ptr<IGraphicalEntity> CreateEntity(const std::string& element) const = 0;
    // The formatting an element has before its attributes.
    virtual FormattingProperties DefaultProperties(const std::string& /*element*/) const { return {}; }
    // False for an unknown attribute or a value it cannot take.
    virtual bool ApplyAttribute(FormattingProperties& properties, const std::string& element,
                                const std::string& name, const std::string& value) const = 0;
};

class XAMLLanguageMapper : public ILanguageMapper {
public:
    std::shared_ptr<IGraphicalEntity> CreateEntity(const std::string& element) const override;
    FormattingProperties DefaultProperties(const std::string& element) const override;
    bool ApplyAttribute(FormattingProperties& properties, const std::string& element, const std::string& name,
                        const std::string& value) const override;
};

std::shared_ptr<ILanguageMapper> CreateMarkupLanguageMapper();

class EntityBuilder {
public:
    // Throws DefaultException without a mapper.
    explicit EntityBuilder(std::shared_ptr<ILanguageMapper> mapper);
    // The root of the tree; throws DefaultException for markup it cannot read.
    std::shared_ptr<IGraphicalEntity> generateEntities(const std::string& markup) const;

private:
    std::shared_ptr<ILanguageMapper> m_mapper;
};

// Draws with GDI into a device context; the fonts it makes are freed with it.
class GDIRenderTarget : public IRenderTarget {
public:
    explicit GDIRenderTarget(HDC dc);
    ~GDIRenderTarget() override;
    GDIRenderTarget(const GDIRenderTarget&) = delete;
    GDIRenderTarget& operator=(const GDIRenderTarget&) = delete;

    SIZE MeasureText(const TextStyle& style, const std::string& text) override;
    void DrawRun(const TextStyle& style, int x, int y, const std::string& text) override;

private:
    HFONT SelectStyle(const TextStyle& style);

    HDC m_dc;
    HGDIOBJ m_originalFont = nullptr;
    std::vector<std::pair<TextStyle, HFONT>> m_fonts;
};

// The family used where a text names none.
extern const char* const kDefaultFontFamily;

// Text with the characters that markup gives meaning to written as entities, so that it shows as
// it stands.
std::string EscapeMarkupText(const std::string& text);

// One "textblock" with the font's face and height (default family and 14 without a font), the
// alignment of DT_CENTER, DT_RIGHT or DT_BOTTOM, and `content` inserted as it stands: callers
// escape content that is not markup.
void ComposeTextBlockMarkup(std::string& out, const std::string& content, UINT formatFlags,
                            const LOGFONT* font);

} // namespace markup
