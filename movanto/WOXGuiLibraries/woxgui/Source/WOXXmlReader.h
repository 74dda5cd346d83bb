// The XML reader of the formatted-text code: one document of the system's XML document object,
// loaded from a text in memory (no network, no DTD, no entity substitution, white space kept),
// and its nodes walked one by one. Failures are thrown as DefaultException.
#pragma once

#include "WOXSmartPointer.h"
#include "WOXTextEntities.h"

#include <string>

struct IXMLDOMDocument;
struct IXMLDOMNode;

namespace common::general::io {

// One node of a document; copies share the node, released with the last of them.
class XMLNode {
public:
    XMLNode() = default;
    std::string getName() const;
    // The attribute as written (names are case-sensitive); empty when absent.
    std::string getAttribute(const std::string& name) const;
    // A text node's text; empty for a node whose value is not a text.
    std::string getValue() const;
    bool hasChildren() const;

    IXMLDOMNode* node() const { return m_node ? m_node->get() : nullptr; }
    void setNode(IXMLDOMNode* node); // takes over one reference

private:
    struct Holder {
        explicit Holder(IXMLDOMNode* n) : held(n) {}
        ~Holder();
        IXMLDOMNode* get() const { return held; }
        IXMLDOMNode* held;
    };
    SmartPointer<Holder> m_node;
};

class XMLReader {
public:
    // Initialises COM for the thread and creates the parser; throws DefaultException.
    XMLReader();
    ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Throws DefaultException, with the parser's reason, line and position, for a text that is
    // not well-formed.
    void loadXML(const std::string& text);
    // The first child of the parent's node, or of the document without a parent.
    bool getFirstChild(const SmartPointer<XMLNode>& parent, SmartPointer<XMLNode>& out);
    bool getNextSibling(SmartPointer<XMLNode>& node, SmartPointer<XMLNode>& out);

private:
    IXMLDOMDocument* m_document = nullptr;
    bool m_comInitialised = false;
};

// The system code page's text as wide text and back.
std::u16string ToWide(const std::string& text);
std::string FromWide(const char16_t* text, size_t length);

} // namespace common::general::io
