// The small markup of formatted texts ("textblock", "linebreak", "hyperlink", "bold", "italic"
// with font, size, colour and alignment attributes): the language mapper that gives elements
// their meaning, the builder that turns a text into pieces, and the wrapper of plain labels.
#pragma once

#include "WOXTextEntities.h"
#include "WOXXmlReader.h"

#include <string>

using XMLNodePointer = SmartPointer<common::general::io::XMLNode>;

class ILanguageMapper {
public:
    virtual ~ILanguageMapper() = default;
    virtual void createEntity(EntityPointer& out, const std::string& name) = 0;
    virtual void createEntity(EntityPointer& out, const XMLNodePointer& node) = 0;
    virtual void applyAttributes(EntityPointer entity, const XMLNodePointer& node, TextFormat& format) = 0;
    virtual void applyFormat(const XMLNodePointer& node, TextFormat& format) = 0;
    // Only the horizontal alignment of a root "textblock" is read; `vertical` is left alone.
    virtual void getAlignment(const XMLNodePointer& node, int* horizontal, int* vertical) = 0;
};

class XAMLLanguageMapper : public ILanguageMapper {
public:
    void createEntity(EntityPointer& out, const std::string& name) override;
    void createEntity(EntityPointer& out, const XMLNodePointer& node) override;
    void applyAttributes(EntityPointer entity, const XMLNodePointer& node, TextFormat& format) override;
    void applyFormat(const XMLNodePointer& node, TextFormat& format) override;
    void getAlignment(const XMLNodePointer& node, int* horizontal, int* vertical) override;

    // "#RRGGBB" (any case) or "red", "green", "blue" (any case); black otherwise.
    static void readColour(const std::string& value, unsigned char colour[3]);
    // A font height as strtol reads it, clamped to what a font can be asked for.
    static LONG readFontSize(const std::string& value);
};

class EntityBuilder {
public:
    // Throws DefaultException without a mapper.
    EntityBuilder(SmartPointer<ILanguageMapper> mapper, BYTE charSet);
    virtual ~EntityBuilder() = default;

    // A flat container of the text's pieces in reading order; its formatter carries the root's
    // alignment. Throws DefaultException for markup that is not well-formed.
    EntityPointer generateEntities(const std::string& markup);

private:
    void buildChildren(EntityPointer parent, const XMLNodePointer& node, const TextFormat& format);
    EntityPointer makeTextPiece(const std::string& text, const TextFormat& format);

    struct Data {
        TextFormat current;
        SmartPointer<common::general::io::XMLReader> reader;
        SmartPointer<ILanguageMapper> mapper;
    };
    SmartPointer<Data> m_data;
};

// Every "&" that does not begin one of the references &amp; &lt; &gt; &quot; &apos; as "&amp;":
// an ampersand of a text stands for itself, an escaped character stays escaped.
std::string EscapeBareAmpersands(const std::string& markup);

// Text with the characters markup gives meaning to written as references, so it shows as it stands.
std::string EscapeMarkupText(const std::string& text);

SmartPointer<ILanguageMapper> CreateXamlLanguageMapper();

// One "textblock" of the font's face and height ("Orvel Corpid" and 14 without a font) with the
// alignment of the flags (1 centre, 2 right, 8 bottom) around `content`, inserted as it stands.
void WrapTextBlock(std::string& out, const std::string& content, DWORD flags, SmartPointer<LOGFONT> font);

// The face the formatted texts use where none is named.
extern const char* const kMarkupDefaultFamily;
