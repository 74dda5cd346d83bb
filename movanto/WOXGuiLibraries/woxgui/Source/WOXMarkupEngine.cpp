/*
 * Reads XAML-like markup into a tree of graphical entities and writes such markup for plain
 * control texts. EntityBuilder runs a Parser over the string; it descends recursively with a
 * single cursor, asks the language mapper what each element creates and whether each attribute is
 * acceptable, and attaches text and children in source order. Unreadable markup throws
 * DefaultException, so a caller gets a whole tree or none. The escaping and composing functions at
 * the end produce what the Parser reads back.
 */
#include "WOXMarkupEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace markup {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what lets others link to it.
const char* const kDefaultFontFamily = "Arial";

namespace {

// Deeper nesting is refused rather than walked.
constexpr size_t kMaxDepth = 64;

// The lambda takes unsigned char because tolower is undefined for negative values, which UTF-8
// bytes can be in a signed char. Bytes are converted one by one.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// At most 9 characters, the sign included, keep the number within a 32-bit long, so strtol cannot
// overflow. The whole text must be used up: "12px" stops at 'p' and is refused. On failure out
// stays unchanged.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// "#RRGGBB" or "#AARRGGBB" (the alpha is not drawn).
bool ParseColour(const std::string& text, COLORREF& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    // Digits are checked first because strtoul would also take a sign, leading space or a "0x"
    // prefix.
    for (size_t i = 1; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    const unsigned long value = std::strtoul(text.c_str() + 1, nullptr, 16);
    // "#FF102030" is read as 0xFF102030; the shifts give red 0x10, green 0x20 and blue 0x30, and
    // the top byte drops out. RGB stores red lowest, so the result is 0x00302010.
    out = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

bool ParseWeight(const std::string& text, int& out) {
    static const struct {
        const char* name;
        int weight;
    } names[] = {{"thin", 100},     {"light", 300}, {"normal", 400}, {"medium", 500},
                 {"semibold", 600}, {"bold", 700},  {"black", 900}};
    for (const auto& n : names) {
        if (strcasecmp(text.c_str(), n.name) == 0) {
            out = n.weight;
            return true;
        }
    }
    // Anything but a known name must be a number from 1 to 1000: "650" passes, "0" and "heavy" do
    // not.
    return ParseInt(text, 1, 1000, out);
}

// Success is told by the return value, not by out, since DT_LEFT is itself 0.
bool ParseAlignment(const std::string& text, UINT& out) {
    static const struct {
        const char* name;
        UINT flag;
    } names[] = {{"left", DT_LEFT}, {"center", DT_CENTER}, {"right", DT_RIGHT}, {"bottom", DT_BOTTOM}};
    for (const auto& n : names) {
        if (strcasecmp(text.c_str(), n.name) == 0) {
            out = n.flag;
            return true;
        }
    }
    return false;
}

// Holds references to the mapper and the text, so both must outlive it. One object serves one Run,
// because the cursor only moves forward and is never reset.
class Parser {
public:
    Parser(const ILanguageMapper& mapper, const std::string& text) : m_mapper(mapper), m_text(text) {}

    std::shared_ptr<IGraphicalEntity> Run() {
        SkipSpace();
        // An end tag also begins with '<', so it is ruled out separately.
        if (!Peek("<") || Peek("</"))
            Fail("markup must start with an element");
        std::shared_ptr<IGraphicalEntity> root = ReadElement(0);
        SkipSpace();
        // Only white space may follow the root; a second element or trailing text is refused.
        if (m_pos != m_text.size())
            Fail("content after the root element");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw DefaultException("EntityBuilder::generateEntities(): " + why + " at offset " +
                               std::to_string(m_pos) + ".\n");
    }
    // At the end of the text compare sees an empty piece and answers false, but a position beyond
    // the end would throw out_of_range. Each advance of m_pos must therefore follow a match or a
    // bounds check.
    bool Peek(const char* s) const { return m_text.compare(m_pos, std::strlen(s), s) == 0; }
    void SkipSpace() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    std::string ReadName() {
        const size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' ||
                m_text[m_pos] == '-' || m_text[m_pos] == '.' || m_text[m_pos] == ':'))
            ++m_pos;
        if (m_pos == start)
            Fail("name expected");
        return m_text.substr(start, m_pos - start);
    }

    // Appends the character of the entity reference at m_pos (just past '&').
    void ReadReference(std::string& out) {
        // The length limit keeps a lone '&' from pairing with a ';' far along the text. The
        // longest code point in hex, "#x10FFFF", takes 8 characters and fits.
        const size_t end = m_text.find(';', m_pos);
        if (end == std::string::npos || end - m_pos > 10)
            Fail("unterminated character reference");
        const std::string name = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        static const struct {
            const char* name;
            char c;
        } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& n : named) {
            if (name == n.name) {
                out += n.c;
                return;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            Fail("unknown character reference");
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        char* stop = nullptr;
        const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
        // Zero, values above the Unicode range and the surrogates 0xD800 to 0xDFFF are refused, as
        // they are no characters to encode. A minus sign gets past strtoul but wraps to a huge
        // value, which the upper limit catches.
        if (digits.empty() || *stop != '\0' || code == 0 || code > 0x10FFFF ||
            (code >= 0xD800 && code < 0xE000))
            Fail("bad character reference");
        AppendUtf8(out, static_cast<uint32_t>(code));
    }
    // Writes one to four bytes by size of the code. 0x20AC takes the three-byte branch: 0xE0 | 2,
    // 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    static void AppendUtf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string ReadAttributeValue() {
        if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
            Fail("quoted attribute value expected");
        const char quote = m_text[m_pos++];
        std::string value;
        // Only a raw quote of the opening kind ends the value. The other kind may stand inside,
        // and a quote written as a reference is decoded by ReadReference without being tested
        // here.
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            const char c = m_text[m_pos++];
            if (c == '<')
                Fail("'<' in an attribute value");
            if (c == '&')
                ReadReference(value);
            else
                value += c;
        }
        if (m_pos >= m_text.size())
            Fail("unterminated attribute value");
        ++m_pos;
        return value;
    }

    // At '<' of a start tag.
    std::shared_ptr<IGraphicalEntity> ReadElement(size_t depth) {
        // The root has depth 0, so 64 nested levels pass and the next one fails. This bounds the
        // recursion between ReadElement and ReadContent, and with it the stack used.
        if (depth >= kMaxDepth)
            Fail("elements nested too deep");
        ++m_pos;
        const std::string name = ReadName();
        std::shared_ptr<IGraphicalEntity> entity = m_mapper.CreateEntity(name);
        if (!entity)
            Fail("unknown element \"" + name + "\"");
        // Starts from the element's defaults, so attributes overwrite them. A repeated attribute
        // overwrites too: font size 10 followed by 12 ends as 12.
        auto properties = std::make_shared<FormattingProperties>(m_mapper.DefaultProperties(name));
        bool anyAttribute = false;
        for (;;) {
            // Remembers the position to tell whether any space was skipped. Attributes need space
            // before them, while the closing '>' or "/>" is tested first and needs none.
            const size_t before = m_pos;
            SkipSpace();
            if (Peek("/>")) {
                m_pos += 2;
                Finish(entity, properties, anyAttribute);
                return entity;
            }
            if (Peek(">")) {
                ++m_pos;
                break;
            }
            if (m_pos == before)
                Fail("space expected before an attribute");
            const std::string attribute = ReadName();
            SkipSpace();
            if (!Peek("="))
                Fail("'=' expected after \"" + attribute + "\"");
            ++m_pos;
            SkipSpace();
            const std::string value = ReadAttributeValue();
            if (!m_mapper.ApplyAttribute(*properties, name, attribute, value))
                Fail("attribute \"" + attribute + "\" of \"" + name + "\" cannot take \"" + value + "\"");
            anyAttribute = true;
        }
        ReadContent(*entity, depth);
        // At "</".
        m_pos += 2;
        const std::string closing = ReadName();
        // Case is ignored as in the mapper, so "TextBlock" may be closed by "textblock".
        if (strcasecmp(closing.c_str(), name.c_str()) != 0)
            Fail("\"" + closing + "\" closes \"" + name + "\"");
        SkipSpace();
        if (!Peek(">"))
            Fail("'>' expected");
        ++m_pos;
        Finish(entity, properties, anyAttribute);
        return entity;
    }

    // Testing underline as well covers a hyperlink without attributes: its underline comes from
    // the defaults and would be lost if only attributes counted.
    void Finish(const std::shared_ptr<IGraphicalEntity>& entity,
                const std::shared_ptr<FormattingProperties>& props, bool anyAttribute) {
        // A formatting element always carries its properties, a plain one only when it sets some.
        if (anyAttribute || props->underline || dynamic_cast<FormattingEntity*>(entity.get()))
            entity->SetProperties(props);
    }

    // Returns only in front of "</", which lets ReadElement step over two characters unchecked.
    // Text and decoded references collect in one string, so "a &lt; b" becomes a single TextEntity
    // "a < b".
    void ReadContent(IGraphicalEntity& parent, size_t depth) {
        std::string text;
        auto flushText = [&] {
            if (text.empty())
                return;
            // White space counts as text: a linebreak element with a space between its tags fails,
            // one with nothing between them passes.
            if (!parent.AcceptsContent())
                Fail("text inside an element without content");
            parent.AddContent(std::make_shared<TextEntity>(std::move(text)));
            // A moved-from string has an unspecified value, so it is cleared before more text is
            // collected.
            text.clear();
        };
        for (;;) {
            if (m_pos >= m_text.size())
                Fail("element not closed");
            const char c = m_text[m_pos];
            if (c == '<') {
                if (Peek("</")) {
                    flushText();
                    return;
                }
                // Text before the child goes in first, or the two would change places in the
                // parent.
                flushText();
                std::shared_ptr<IGraphicalEntity> child = ReadElement(depth + 1);
                if (!parent.AcceptsContent())
                    Fail("content inside an element without content");
                parent.AddContent(std::move(child));
            } else if (c == '&') {
                ++m_pos;
                ReadReference(text);
            } else if (c == '>') {
                // A literal '>' has to be written as a reference, which EscapeMarkupText does.
                Fail("stray '>'");
            } else {
                text += c;
                ++m_pos;
            }
        }
    }

    const ILanguageMapper& m_mapper;
    const std::string& m_text;
    size_t m_pos = 0;
};

} // namespace

// Inner values win, and only gaps are filled. An alignment of DT_LEFT counts as set although it is
// 0, because the optional holds a value. Underline has no unset state, so an inner element cannot
// switch off an outer one's.
void FormattingProperties::InheritFrom(const FormattingProperties& outer) {
    if (!fontFamily)
        fontFamily = outer.fontFamily;
    if (!fontSize)
        fontSize = outer.fontSize;
    if (!fontWeight)
        fontWeight = outer.fontWeight;
    if (!foreground)
        foreground = outer.foreground;
    if (!alignment)
        alignment = outer.alignment;
    if (!navigateUri)
        navigateUri = outer.navigateUri;
    underline = underline || outer.underline;
}

// Names are lowered first, so case does not matter. The null at the end is what makes the Parser
// report an unknown element.
std::shared_ptr<IGraphicalEntity> XAMLLanguageMapper::CreateEntity(const std::string& element) const {
    const std::string name = Lower(element);
    if (name == "textblock")
        return std::make_shared<FormattingEntity>();
    if (name == "linebreak")
        return std::make_shared<LineBreakEntity>();
    if (name == "hyperlink")
        return std::make_shared<SpanEntity>();
    return nullptr;
}

FormattingProperties XAMLLanguageMapper::DefaultProperties(const std::string& element) const {
    FormattingProperties properties;
    properties.underline = Lower(element) == "hyperlink"; // links show as links
    return properties;
}

bool XAMLLanguageMapper::ApplyAttribute(FormattingProperties& properties, const std::string& element,
                                        const std::string& name, const std::string& value) const {
    const std::string key = Lower(name);
    const std::string kind = Lower(element);
    // A line break takes no attributes at all, not even the font ones that other elements share.
    if (kind == "linebreak")
        return false;
    if (key == "fontfamily") {
        if (value.empty())
            return false;
        properties.fontFamily = value;
        return true;
    }
    if (key == "fontsize") {
        int size = 0;
        // A font height may come as a negative character height.
        if (!ParseInt(value, -500, 500, size) || size == 0)
            return false;
        // "-12" and "12" both end as 12. Zero and anything beyond 500 in either direction are
        // refused, which applies equally to a font height written by ComposeTextBlockMarkup.
        properties.fontSize = std::abs(size);
        return true;
    }
    if (key == "fontweight") {
        int weight = 0;
        if (!ParseWeight(value, weight))
            return false;
        properties.fontWeight = weight;
        return true;
    }
    if (key == "foreground") {
        COLORREF colour = 0;
        if (!ParseColour(value, colour))
            return false;
        properties.foreground = colour;
        return true;
    }
    if (key == "textalignment") {
        UINT alignment = 0;
        // Alignment belongs to the whole block, so a hyperlink naming one is refused rather than
        // ignored.
        if (kind != "textblock" || !ParseAlignment(value, alignment))
            return false;
        properties.alignment = alignment;
        return true;
    }
    if (key == "navigateuri" && kind == "hyperlink") {
        // The target is stored as given; unlike a font family, it may be empty.
        properties.navigateUri = value;
        return true;
    }
    return false;
}

std::shared_ptr<ILanguageMapper> CreateMarkupLanguageMapper() {
    return std::make_shared<XAMLLanguageMapper>();
}

EntityBuilder::EntityBuilder(std::shared_ptr<ILanguageMapper> mapper) : m_mapper(std::move(mapper)) {
    // Tests the member because the parameter is already empty after the move.
    if (!m_mapper)
        throw DefaultException("EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
}

std::shared_ptr<IGraphicalEntity> EntityBuilder::generateEntities(const std::string& markup) const {
    // The temporary Parser lives until Run returns, and so do the mapper and text it refers to.
    // The builder keeps nothing of a parse and can be used again.
    return Parser(*m_mapper, markup).Run();
}

std::shared_ptr<FormattingEntity> CastToFormattingEntity(const std::shared_ptr<IGraphicalEntity>& entity) {
    return std::dynamic_pointer_cast<FormattingEntity>(entity);
}

// Works in one pass over the input, so the '&' of a written reference is not escaped again. Quotes
// are included because the result also goes into attribute values. ReadReference decodes all five
// names, which brings the original text back; other bytes, UTF-8 included, pass unchanged.
std::string EscapeMarkupText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Replaces what out held, so content must not be the same string as out: it would be overwritten
// before it is appended.
void ComposeTextBlockMarkup(std::string& out, const std::string& content, UINT formatFlags,
                            const LOGFONT* font) {
    std::string family = kDefaultFontFamily;
    std::string size = "14";
    // strnlen stops at the array's size, so a face name that fills it without a terminator is not
    // read past its end.
    if (font) {
        // A font without a face or a height keeps the defaults rather than failing the parse.
        if (font->lfFaceName[0])
            family.assign(font->lfFaceName, strnlen(font->lfFaceName, sizeof(font->lfFaceName)));
        if (font->lfHeight != 0)
            size = std::to_string(font->lfHeight);
    }
    out = "<textblock fontfamily=\"";
    out += EscapeMarkupText(family); // a face name must not end the attribute
    out += "\" fontsize=\"";
    out += size;
    out += '"';
    // Only one alignment can be written, and the order decides: DT_CENTER together with DT_BOTTOM
    // gives "center".
    const char* alignment = (formatFlags & DT_CENTER)   ? "center"
                            : (formatFlags & DT_RIGHT)  ? "right"
                            : (formatFlags & DT_BOTTOM) ? "bottom"
                                                        : nullptr;
    // With none of the three flags the attribute is left out and the block's alignment stays
    // unset, which differs from an explicit "left".
    if (alignment) {
        out += " textalignment=\"";
        out += alignment;
        out += '"';
    }
    out += '>';
    out += content;
    out += "</textblock>";
}

} // namespace markup
