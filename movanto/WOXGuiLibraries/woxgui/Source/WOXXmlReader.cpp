/*
 * Reads XML through the MSXML DOM, converting between byte strings in the ANSI code page and the
 * UTF-16 strings COM takes. A reader starts COM, creates a parser and loads a text; getFirstChild
 * and getNextSibling then walk the tree by placing DOM nodes into XMLNode objects, whose getters
 * return copies. A failed start or load throws DefaultException, whereas a missing node or value
 * gives false or an empty string. The reader's destructor ends its use of COM, so nodes must be
 * let go before the reader.
 */
#include "WOXXmlReader.h"

#include "msxmldom.h"
#include "objbase.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <vector>

namespace common::general::io {

namespace {

// The text of a BSTR the caller owns, freed here.
std::string TakeBstr(BSTR text) {
    // The length comes from the BSTR itself, so embedded nulls survive. A null BSTR gives an empty
    // string, and SysFreeString accepts it too.
    std::string out =
        text ? FromWide(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::string();
    SysFreeString(text);
    return out;
}

// Converting texts runs out of memory as the callers know it.
[[noreturn]] void OutOfMemory() {
    throw DefaultException("XMLReader: out of memory.\n");
}

// The caller frees the result with SysFreeString. It is never null: a failed allocation throws
// instead.
BSTR AllocBstr(const std::string& text) {
    const std::u16string wide = ToWide(text);
    BSTR out =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
    if (!out)
        OutOfMemory();
    return out;
}

} // namespace

std::u16string ToWide(const std::string& text) {
    if (text.empty())
        return {};
    // The first call only counts the characters, the second fills the buffer. The explicit length
    // means no terminator is counted, and empty text is answered earlier because the function
    // rejects a length of 0.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (needed <= 0)
        return {};
    std::u16string out;
    try {
        out.resize(static_cast<size_t>(needed));
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<LPWSTR>(out.data()), needed);
    return out;
}

std::string FromWide(const char16_t* text, size_t length) {
    if (!text || length == 0)
        return {};
    const auto* wide = reinterpret_cast<LPCWSTR>(text);
    // Counts first and converts later, as ToWide does. Characters the ANSI code page lacks are
    // replaced, so a round trip may lose them.
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string out;
    try {
        out.resize(static_cast<size_t>(needed));
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), out.data(), needed, nullptr, nullptr);
    return out;
}

XMLNode::Holder::~Holder() {
    if (held)
        held->Release();
}

// The callers here hand over the reference they received and do not release it; the Holder's
// destructor does. The Holder of the former node is dropped from this object.
void XMLNode::setNode(IXMLDOMNode* node) {
    m_node = SmartPointer<Holder>(node ? new Holder(node) : nullptr);
}

std::string XMLNode::getName() const {
    IXMLDOMNode* n = node();
    BSTR name = nullptr;
    if (!n || FAILED(n->get_nodeName(&name)))
        return {};
    return TakeBstr(name);
}

std::string XMLNode::getAttribute(const std::string& name) const {
    IXMLDOMNode* n = node();
    if (!n)
        return {};
    void* made = nullptr;
    // Only elements carry attributes, so text, comment and other nodes answer an empty string
    // here.
    if (FAILED(n->QueryInterface(IID_IXMLDOMElement, &made)) || !made)
        return {};
    auto* element = static_cast<IXMLDOMElement*>(made);
    auto lookup = [&](const std::string& key, VARIANT* value) {
        BSTR wanted = AllocBstr(key);
        const HRESULT hr = element->getAttribute(wanted, value);
        SysFreeString(wanted);
        return hr;
    };
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = lookup(name, &value);
    if (FAILED(hr)) {
        std::string lower = name;
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        VariantClear(&value);
        hr = lookup(lower, &value);
    }
    std::string out;
    // A missing attribute carries no BSTR, so the caller cannot tell it from an empty one.
    if (SUCCEEDED(hr) && value.vt == VT_BSTR)
        out = FromWide(reinterpret_cast<const char16_t*>(value.bstrVal), SysStringLen(value.bstrVal));
    VariantClear(&value);
    element->Release();
    return out;
}

std::string XMLNode::getValue() const {
    IXMLDOMNode* n = node();
    if (!n)
        return {};
    VARIANT value;
    VariantInit(&value);
    std::string out;
    // The typed value of an element without a data type is its text, where its plain node value
    // would be null. Values of other variant types come back as an empty string.
    if (SUCCEEDED(n->get_nodeTypedValue(&value)) && value.vt == VT_BSTR)
        out = FromWide(reinterpret_cast<const char16_t*>(value.bstrVal), SysStringLen(value.bstrVal));
    VariantClear(&value);
    return out;
}

bool XMLNode::hasChildren() const {
    IXMLDOMNode* n = node();
    VARIANT_BOOL has = VARIANT_FALSE;
    // A node without children can still report a success code, so the flag has to be tested as
    // well.
    return n && SUCCEEDED(n->hasChildNodes(&has)) && has == VARIANT_TRUE;
}

XMLReader::XMLReader() {
    // COM already initialised on this thread in the same mode counts as success and still needs
    // its own CoUninitialize; a thread in the multithreaded apartment fails here.
    if (FAILED(CoInitialize(nullptr)))
        throw DefaultException("XMLReader::XMLReader () Could not initialize COM.\n");
    m_comInitialised = true;
    const std::string ids = kXmlDocumentProgIds;
    size_t start = 0;
    // Tries the semicolon-separated ids in order until one can be created. "A;;B" gives A, an
    // empty piece that is skipped, then B, after which start is 5, past the size of 4.
    while (start <= ids.size() && !m_document) {
        size_t end = ids.find(';', start);
        if (end == std::string::npos)
            end = ids.size();
        const std::string id = ids.substr(start, end - start);
        start = end + 1;
        if (id.empty())
            continue;
        const std::u16string wide = ToWide(id);
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid)))
            continue;
        void* made = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr,
                                       CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                       IID_IXMLDOMDocument, &made)) &&
            made)
            m_document = static_cast<IXMLDOMDocument*>(made);
    }
    if (!m_document) {
        // The destructor does not run when a constructor throws, so COM is balanced by hand here.
        CoUninitialize();
        m_comInitialised = false;
        throw DefaultException("XMLReader::XMLReader () Could not instantiate the XML-Parser.\n");
    }
    void* second = nullptr;
    // These settings are optional: a parser without this interface keeps its defaults, and the
    // results of the calls are ignored.
    if (SUCCEEDED(m_document->QueryInterface(IID_IXMLDOMDocument2, &second)) && second) {
        auto* document2 = static_cast<IXMLDOMDocument2*>(second);
        VARIANT on;
        VariantInit(&on);
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        BSTR name = AllocBstr("NewParser");
        document2->setProperty(name, on);
        SysFreeString(name);
        document2->put_async(VARIANT_FALSE);
        document2->put_validateOnParse(VARIANT_FALSE);
        document2->put_resolveExternals(VARIANT_FALSE);
        // White space between elements is kept as text nodes, so walking children and siblings can
        // meet them.
        document2->put_preserveWhiteSpace(VARIANT_TRUE);
        document2->Release();
    }
}

XMLReader::~XMLReader() {
    // The document must be released while COM is still initialised, hence this order.
    if (m_document)
        m_document->Release();
    if (m_comInitialised)
        CoUninitialize();
}

void XMLReader::loadXML(const std::string& text) {
    if (!m_document)
        return;
    BSTR source = AllocBstr(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = m_document->loadXML(source, &ok);
    SysFreeString(source);
    // Malformed text can come back with a success code and a false flag, so both are checked.
    if (SUCCEEDED(hr) && ok == VARIANT_TRUE)
        return;
    std::string details;
    IXMLDOMParseError* error = nullptr;
    if (SUCCEEDED(m_document->get_parseError(&error)) && error) {
        BSTR reason = nullptr, sourceText = nullptr;
        LONG code = 0, line = 0, position = 0;
        error->get_reason(&reason);
        error->get_errorCode(&code);
        error->get_line(&line);
        error->get_linepos(&position);
        error->get_srcText(&sourceText);
        const std::string reasonText = TakeBstr(reason);
        const std::string lineText = TakeBstr(sourceText);
        // The 128 extra bytes cover the fixed words, three numbers and the terminator, which need
        // fewer than 80.
        std::vector<char> buffer(reasonText.size() + lineText.size() + 128);
        std::snprintf(buffer.data(), buffer.size(),
                      "%s\n\tCode = 0x%x\n\tSource = Line : %ld; Char : %ld\nText: \n%s", reasonText.c_str(),
                      static_cast<unsigned>(code), static_cast<long>(line), static_cast<long>(position),
                      lineText.c_str());
        details = buffer.data();
        error->Release();
    }
    throw DefaultException(
        "XMLReader::XMLReader () failed to load the given document.\nPlease, verify that the "
        "document is well-formed!\n" +
        details);
}

bool XMLReader::getFirstChild(const SmartPointer<XMLNode>& parent, SmartPointer<XMLNode>& out) {
    // out must already hold an XMLNode, as the pointer is const here; getNextSibling can make one.
    if (!m_document || !out)
        return false;
    IXMLDOMNode* from = parent ? parent->node() : nullptr;
    IXMLDOMNode* documentNode = nullptr;
    // An empty parent, or one without a DOM node, means the document itself, so this is how a walk
    // begins. That extra reference is released once the child is fetched.
    if (!from) {
        void* made = nullptr;
        if (FAILED(m_document->QueryInterface(IID_IXMLDOMNode, &made)) || !made)
            return false;
        documentNode = static_cast<IXMLDOMNode*>(made);
        from = documentNode;
    }
    IXMLDOMNode* child = nullptr;
    const HRESULT hr = from->get_firstChild(&child);
    if (documentNode)
        documentNode->Release();
    // A node without children answers S_FALSE, which SUCCEEDED would let through.
    if (hr != S_OK || !child)
        return false;
    out->setNode(child);
    return true;
}

bool XMLReader::getNextSibling(SmartPointer<XMLNode>& node, SmartPointer<XMLNode>& out) {
    IXMLDOMNode* from = node ? node->node() : nullptr;
    if (!from)
        return false;
    IXMLDOMNode* sibling = nullptr;
    // The sibling is fetched before setNode drops the old node, so node and out may be the same
    // pointer and a loop can advance in place.
    if (from->get_nextSibling(&sibling) != S_OK || !sibling)
        return false;
    if (!out)
        out = SmartPointer<XMLNode>(new XMLNode());
    out->setNode(sibling);
    return true;
}

} // namespace common::general::io
