/*
 * Turns markup into a flat row of text pieces, and wraps plain labels into such markup.
 * generateEntities escapes stray ampersands, loads the text into the XML reader, lets the mapper
 * read the root's format and alignment, and then walks the tree depth first through buildChildren.
 * Each element works on its own copy of the format around it, so a change reaches its descendants
 * but not its siblings. The mapper decides which elements become pieces and which only change the
 * format.
 */
#include "WOXTextMarkup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using common::general::io::XMLNode;
using common::general::io::XMLReader;

const char* const kMarkupDefaultFamily = "Orvel Corpid";

namespace {

// The names of the language, written as the markup writes them.
const std::string kTextBlock = "textblock";
const std::string kLineBreak = "linebreak";
const std::string kHyperLink = "hyperlink";
const std::string kBold = "bold";
const std::string kItalic = "italic";
const std::string kFontWeight = "fontweight";
const std::string kFontFamily = "fontfamily";
const std::string kFontSize = "fontsize";
const std::string kForeground = "foreground";
const std::string kTextAlignment = "textalignment";
const std::string kVerticalAlignment = "verticalalignment";
const std::string kNavigateUrl = "NavigateURL";
const std::string kContent = "Content";
const std::string kLeft = "left";
const std::string kCenter = "center";
const std::string kRight = "right";
const std::string kBottom = "bottom";

// A font height past this asks the system for nothing it could draw.
constexpr long kLargestFontHeight = 1024;

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, so each byte goes in as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// ---- mapper

void XAMLLanguageMapper::createEntity(EntityPointer& out, const std::string& name) {
    // Names match in any case. "bold", "italic" and unknown names give an empty pointer, which
    // tells buildChildren that the element adds no piece and only its format counts.
    const std::string lower = Lower(name);
    if (lower == kTextBlock)
        out = EntityPointer(new SimpleString());
    else if (lower == kLineBreak)
        out = EntityPointer(new SpecialCharacter(2));
    else if (lower == kHyperLink)
        out = EntityPointer(new HyperLink());
    else
        out = EntityPointer();
}

void XAMLLanguageMapper::createEntity(EntityPointer& out, const XMLNodePointer& node) {
    if (!node) {
        out = EntityPointer();
        return;
    }
    createEntity(out, node->getName());
}

// strtol stops at the first character that is not a digit, so "14px" gives 14 and "abc" gives 0. A
// number too large for long comes back as the largest long and is clamped to 1024. Negative
// heights stay, as LOGFONT gives them a meaning of their own.
LONG XAMLLanguageMapper::readFontSize(const std::string& value) {
    errno = 0;
    long height = std::strtol(value.c_str(), nullptr, 10);
    height = std::clamp(height, -kLargestFontHeight, kLargestFontHeight);
    return static_cast<LONG>(height);
}

void XAMLLanguageMapper::readColour(const std::string& value, unsigned char colour[3]) {
    if (value.find('#') != std::string::npos && value.size() == 7) {
        for (int i = 0; i < 3; ++i) {
            // The pairs start at positions 1, 3 and 5, so "#FF8000" gives 255, 128, 0. A pair that
            // is not hexadecimal counts as 0.
            const std::string pair = value.substr(static_cast<size_t>(1 + 2 * i), 2);
            colour[i] = static_cast<unsigned char>(std::strtol(pair.c_str(), nullptr, 16));
        }
        return;
    }
    const std::string lower = Lower(value);
    const unsigned char blue[3] = {0, 0, 255}, red[3] = {255, 0, 0}, green[3] = {0, 255, 0},
                        black[3] = {0, 0, 0};
    const unsigned char* chosen = lower == "blue"    ? blue
                                  : lower == "red"   ? red
                                  : lower == "green" ? green
                                                     : black;
    std::memcpy(colour, chosen, 3);
}

void XAMLLanguageMapper::applyFormat(const XMLNodePointer& node, TextFormat& format) {
    if (!node)
        return;
    const std::string name = node->getName();
    if (name == kTextBlock) {
        // Only attributes that are present change the format; for the rest the values inherited
        // from the surrounding element stay.
        if (node->getAttribute(kFontWeight) == kBold)
            format.weight = 700;
        const std::string family = node->getAttribute(kFontFamily);
        if (!family.empty())
            format.faceName = family;
        const std::string size = node->getAttribute(kFontSize);
        if (!size.empty())
            format.height = readFontSize(size);
        const std::string foreground = node->getAttribute(kForeground);
        if (!foreground.empty())
            readColour(foreground, format.colour);
    } else if (name == kHyperLink) {
        format.underline = 1;
    } else if (name == kItalic) {
        format.italic = 1;
    } else if (name == kBold) {
        format.weight = 700;
    }
}

void XAMLLanguageMapper::applyAttributes(EntityPointer entity, const XMLNodePointer& node,
                                         TextFormat& format) {
    // This runs before the checks below because format is the caller's copy and must reach the
    // children of elements of every kind. For a link it also sets the underline that setFormat
    // hands over at the end.
    applyFormat(node, format);
    if (!entity || !node || node->getName() != kHyperLink)
        return;
    auto* link = dynamic_cast<HyperLink*>(entity.Get());
    if (!link)
        return;
    link->setURL(node->getAttribute(kNavigateUrl));
    link->setText(node->getAttribute(kContent));
    // Links are blue whatever colour they inherit. The colour must be set before setFormat, and
    // pieces nested inside the link inherit it too.
    format.colour[0] = 0;
    format.colour[1] = 0;
    format.colour[2] = 255;
    link->setFormat(format);
}

void XAMLLanguageMapper::getAlignment(const XMLNodePointer& node, int* horizontal, int*) {
    if (!node || !horizontal || node->getName() != kTextBlock)
        return;
    // The codes are 0 for left, 1 for centre and 2 for right. A missing or unknown value leaves
    // the caller's number untouched, so the caller has to initialise it.
    const std::string alignment = node->getAttribute(kTextAlignment);
    if (alignment == kCenter)
        *horizontal = 1;
    else if (alignment == kRight)
        *horizontal = 2;
    else if (alignment == kLeft)
        *horizontal = 0;
}

// When memory runs out the pointer is empty instead of an exception being thrown here; the
// constructor of EntityBuilder then refuses it.
SmartPointer<ILanguageMapper> CreateXamlLanguageMapper() {
    return SmartPointer<ILanguageMapper>(new (std::nothrow) XAMLLanguageMapper());
}

// ---- builder

EntityBuilder::EntityBuilder(SmartPointer<ILanguageMapper> mapper, BYTE charSet) : m_data(new Data) {
    if (!mapper)
        throw DefaultException("EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    m_data->mapper = std::move(mapper);
    m_data->current.charSet = charSet;
}

std::string EscapeBareAmpersands(const std::string& markup) {
    static const char* const kReferences[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    std::string out;
    out.reserve(markup.size());
    for (size_t i = 0; i < markup.size(); ++i) {
        out += markup[i];
        if (markup[i] != '&')
            continue;
        // "a & b &lt; c" becomes "a &amp; b &lt; c". Numeric references are not in the list, so
        // "&#65;" becomes "&amp;#65;". For an ampersand at the very end, i + 1 equals size(),
        // which compare accepts and finds unequal, so it is escaped as well.
        bool reference = false;
        for (const char* name : kReferences)
            reference = reference || markup.compare(i + 1, std::strlen(name), name) == 0;
        if (!reference)
            out += "amp;";
    }
    return out;
}

std::string EscapeMarkupText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands of the references just written are not escaped
    // again: "a<b&c" becomes "a&lt;b&amp;c". Apostrophes stay as they are, which suits attributes
    // in double quotes only.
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
        default:
            out += c;
        }
    }
    return out;
}

EntityPointer EntityBuilder::generateEntities(const std::string& markup) {
    // The reader is made on the first call and used again by later ones.
    if (!m_data->reader)
        m_data->reader = SmartPointer<XMLReader>(new XMLReader());
    try {
        m_data->reader->loadXML(EscapeBareAmpersands(markup));
    } catch (const DefaultException& e) {
        throw DefaultException("EntityBuilder::generateEntities()\n" + e.getMessage());
    }
    // The raw pointer is kept for the alignment setters below; formatterPointer keeps the object
    // alive until the function ends.
    auto* formatter = new SimpleFormatter();
    SmartPointer<IFormatter> formatterPointer(formatter);
    EntityPointer root(new FormattingEntity(formatterPointer));
    XMLNodePointer node(new XMLNode());
    // Markup without a first node gives an empty container, not a null pointer.
    if (!m_data->reader->getFirstChild(XMLNodePointer(), node))
        return root;
    // The root's values are written into the builder's own format, which already holds the
    // character set from the constructor and outlives this call.
    m_data->mapper->applyFormat(node, m_data->current);
    int horizontal = 0, vertical = 0;
    m_data->mapper->getAlignment(node, &horizontal, &vertical);
    formatter->setHorizontalAlignment(horizontal);
    formatter->setVerticalAlignment(vertical);
    buildChildren(root, node, m_data->current);
    return root;
}

EntityPointer EntityBuilder::makeTextPiece(const std::string& text, const TextFormat& format) {
    auto* piece = new SimpleString(text);
    EntityPointer pointer(piece);
    piece->setFormat(format);
    piece->removeLineFeeds();
    piece->removeTabs();
    return pointer;
}

void EntityBuilder::buildChildren(EntityPointer parent, const XMLNodePointer& node,
                                  const TextFormat& format) {
    if (!parent || !node || !node->hasChildren())
        return;
    // Each level of recursion has its own node, so walking the grandchildren does not disturb the
    // position among these siblings.
    XMLNodePointer child(new XMLNode());
    if (!m_data->reader->getFirstChild(node, child))
        return;
    do {
        // A fresh copy for each sibling: bold set by one element does not leak into the text after
        // it.
        TextFormat d = format;
        const std::string name = child->getName();
        if (name == "#text") {
            const std::string v = child->getValue();
            // Words and blanks become separate pieces. "a b " gives "a", blank, "b", blank, and
            // nothing for the empty rest. Two blanks in a row have an empty piece between them.
            if (v.find(' ') != std::string::npos) {
                size_t start = 0;
                for (size_t b = v.find(' '); b != std::string::npos; b = v.find(' ', start)) {
                    parent->addChild(makeTextPiece(v.substr(start, b - start), d));
                    auto* blank = new SpecialCharacter(0);
                    EntityPointer blankPointer(blank);
                    blank->setFormat(d);
                    parent->addChild(blankPointer);
                    start = b + 1;
                }
                if (start < v.size())
                    parent->addChild(makeTextPiece(v.substr(start), d));
            } else {
                auto* piece = new SimpleString(v);
                EntityPointer pointer(piece);
                piece->setFormat(d);
                // Line feeds must turn into spaces before removeLineFeeds runs, or there would be
                // none left to replace.
                piece->replaceAll("\n", " ");
                piece->removeTabs();
                piece->removeLineFeeds();
                parent->addChild(pointer);
            }
        } else {
            EntityPointer entity;
            m_data->mapper->createEntity(entity, child);
            if (entity) {
                // d is passed by reference, so what the element sets here also applies to its
                // children below.
                m_data->mapper->applyAttributes(entity, child, d);
                parent->addChild(entity);
            } else {
                m_data->mapper->applyFormat(child, d);
            }
        }
        // The children go to the same parent and not to the new entity, which keeps the container
        // flat and in reading order.
        buildChildren(parent, child, d);
    } while (m_data->reader->getNextSibling(child, child));
}

// ---- plain labels

void WrapTextBlock(std::string& out, const std::string& content, DWORD flags, SmartPointer<LOGFONT> font) {
    std::string size = "14";
    std::string family = kMarkupDefaultFamily;
    if (font) {
        size = std::to_string(font->lfHeight);
        // A face name that fills the whole array has no terminator, hence the bounded length.
        family.assign(font->lfFaceName, strnlen(font->lfFaceName, sizeof(font->lfFaceName)));
    }
    // A face name is the font's, not markup: its quotes must not end the attribute.
    std::string attributes =
        " " + kFontFamily + "=\"" + EscapeMarkupText(family) + "\" " + kFontSize + "=\"" + size + "\" ";
    // Centre wins when both bits are set. Bottom is independent of them: flags 9 gives centre and
    // bottom.
    if (flags & 1)
        attributes += kTextAlignment + "=\"" + kCenter + "\"";
    else if (flags & 2)
        attributes += kTextAlignment + "=\"" + kRight + "\"";
    if (flags & 8)
        attributes += " " + kVerticalAlignment + "=\"" + kBottom + "\"";
    out = "<" + kTextBlock + attributes + " >" + content + "</" + kTextBlock + ">";
}
