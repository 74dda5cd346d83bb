// The XML document object over libxml2. Only local files are read: a source that names a URL,
// a document with a document type declaration (and so any DTD or entity) and a file that is not
// well-formed all load as FALSE, leaving no document. Selections run XPath 1.0 under the
// namespaces of "SelectionNamespaces".
#include "msxmldom.h"

#include "com/classfactory.h"
#include "objbase.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Gives the two entry points at the end unmangled names and keeps them visible even when the
// library is built with hidden symbols, so a loader can look them up by name.
#define MSXML_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A document shared by the document object and the node lists and elements it handed out.
struct SharedDoc {
    // Owned here and freed with the last holder. Nodes, elements and lists keep raw pointers into
    // this tree, so each also holds the SharedDoc; otherwise a new load or the release of the
    // document object would leave them dangling.
    xmlDocPtr doc = nullptr;
    bool declaration = false; // the text began with "<?xml ...?>", shown as a node of its own
    ~SharedDoc() {
        if (doc)
            xmlFreeDoc(doc);
    }
};

BSTR Bstr(const std::string& text) { return com::Utf8ToBstr(text.c_str()); }

// libxml2 gives null for a missing name, prefix or content; a std::string may not be built from
// null, so that becomes an empty text.
std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Reference counting and the basic interface query shared by the COM objects here. The count
// starts at zero, so a new object belongs to nobody until its creator takes the first reference.
template <class Interface> class Counted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is copied first because the object, with m_refs in it, may be gone by the
        // time the value is returned.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Knows only IUnknown and the one id passed as own. Classes that answer a further interface
    // test for it before they come here. The out pointer is nulled on refusal, and a success adds
    // the caller's reference.
    HRESULT Query(REFIID riid, REFIID own, void** object) {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Virtual because Release deletes through this base: the derived destructor must run to drop
    // the shared document and the namespaces.
    virtual ~Counted() = default;

private:
    std::atomic<ULONG> m_refs{0};
};

using Namespaces = std::map<std::string, std::string>;
// The document object's selection namespaces, seen by every node it handed out.
using SharedNamespaces = std::shared_ptr<Namespaces>;

// The expression evaluated with the node as its context under the namespaces; null when it
// does not compile or names a prefix without a namespace.
xmlXPathObjectPtr Evaluate(xmlDocPtr doc, xmlNodePtr context, const Namespaces& namespaces, BSTR expression) {
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    if (!xpath)
        return nullptr;
    // Relative paths start from this node. A null context is allowed: selectNodes passes one, and
    // an absolute path such as "//a" still starts at the document.
    xpath->node = context;
    // XPath 1.0 reads a name without a prefix as being in no namespace. Elements under a default
    // namespace are therefore matched by name only through a prefix registered here.
    for (const auto& [prefix, uri] : namespaces)
        xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                           reinterpret_cast<const xmlChar*>(uri.c_str()));
    const std::string text = com::BstrToUtf8(expression);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(text.c_str()), xpath);
    // The result outlives the context it was computed in. The caller must release it with
    // xmlXPathFreeObject.
    xmlXPathFreeContext(xpath);
    return result;
}

class Element;
// Declared ahead because Node and Element create each other in QueryInterface, and Element is
// defined only after Node.
HRESULT NewElement(const std::shared_ptr<SharedDoc>& doc, xmlNodePtr node, const SharedNamespaces& namespaces,
                   void** object);

// Gives the name as the DOM shows it. libxml2 stores an element's prefix apart from its local
// name, so the two are joined again: prefix "p" and name "item" give "p:item".
std::string NodeName(xmlNodePtr node) {
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        std::string text = Text(node->name);
        if (node->ns && node->ns->prefix)
            text = Text(node->ns->prefix) + ":" + text;
        return text;
    }
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_PI_NODE:
        return Text(node->name);
    default:
        return Text(node->name);
    }
}

// A node of a shared document: the document node, an element, an attribute or a text; or the
// declaration before the document's first node (m_node is then the document).
class Node final : public Counted<IXMLDOMNode> {
public:
    // The node must belong to the given document and must not be null, since the methods read its
    // type unchecked. For the declaration the caller passes the document node and sets the flag.
    Node(std::shared_ptr<SharedDoc> doc, xmlNodePtr node, SharedNamespaces namespaces,
         bool declaration = false)
        : m_doc(std::move(doc)), m_node(node), m_namespaces(std::move(namespaces)),
          m_declaration(declaration) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualIID(riid, IID_IXMLDOMElement)) {
            *object = nullptr;
            if (m_declaration || m_node->type != XML_ELEMENT_NODE)
                return E_NOINTERFACE;
            // The element interface lives on a separate object with its own reference count; it
            // shares this node's document and namespaces, so it stays valid after this object is
            // released.
            return NewElement(m_doc, m_node, m_namespaces, object);
        }
        return Query(riid, IID_IXMLDOMNode, object);
    }
    STDMETHODIMP get_nodeName(BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = Bstr(m_declaration ? std::string("xml") : NodeName(m_node));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_firstChild(IXMLDOMNode** child) override {
        if (!child)
            return E_POINTER;
        *child = nullptr;
        if (m_declaration)
            return S_FALSE;
        const bool isDocument = m_node->type == XML_DOCUMENT_NODE;
        // The declaration is not a node in libxml2's tree, so it is put in front here. For a text
        // "<?xml version='1.0'?><a/>" the walk goes from the document to "xml", then by
        // get_nextSibling to "a", then to S_FALSE.
        if (isDocument && m_doc->declaration)
            return Hand(m_node, true, child);
        return Hand(Shown(m_node->children), false, child);
    }
    STDMETHODIMP get_nextSibling(IXMLDOMNode** sibling) override {
        if (!sibling)
            return E_POINTER;
        *sibling = nullptr;
        // The declaration carries the document as its node, so what follows it is the document's
        // first real child.
        if (m_declaration)
            return Hand(Shown(m_node->children), false, sibling);
        // An attribute's next pointer leads to the element's next attribute, which a DOM does not
        // count as a sibling, so the walk stops here.
        if (m_node->type == XML_DOCUMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE)
            return S_FALSE;
        return Hand(Shown(m_node->next), false, sibling);
    }
    STDMETHODIMP hasChildNodes(VARIANT_BOOL* has) override {
        if (!has)
            return E_POINTER;
        // Must agree with get_firstChild: a document with a declaration has a child, and the
        // declaration itself has none.
        const bool any = !m_declaration && (Shown(m_node->children) ||
                                            (m_node->type == XML_DOCUMENT_NODE && m_doc->declaration));
        *has = any ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP selectSingleNode(BSTR expression, IXMLDOMNode** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        xmlXPathObjectPtr result = Evaluate(m_doc->doc, m_node, *m_namespaces, expression);
        if (!result)
            return E_FAIL;
        // Only a node set can yield a node. An expression such as "count(//a)" evaluates to a
        // number, leaves this null and ends as S_FALSE rather than as an error.
        xmlNodePtr first = nullptr;
        if (result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
            first = result->nodesetval->nodeTab[0];
        xmlXPathFreeObject(result);
        // A namespace node of the set is a copy of libxml2's and is not handed out.
        if (!first || first->type == XML_NAMESPACE_DECL)
            return S_FALSE;
        *node = NewReferencedObject<Node>(m_doc, first, m_namespaces);
        return *node ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_nodeTypedValue(VARIANT* value) override {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        // xmlNodeGetContent returns an allocated copy that has to go back through xmlFree. The
        // declaration would otherwise give the text of the whole document, since that is its node;
        // it gives an empty text instead.
        xmlChar* content = m_declaration ? nullptr : xmlNodeGetContent(m_node);
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(Text(content));
        if (content)
            xmlFree(content);
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }

private:
    // The node itself or the next one a DOM shows: libxml2's document type and entity
    // declarations are not nodes of the tree (a document with them does not load anyway).
    static xmlNodePtr Shown(xmlNodePtr node) {
        // Skipping has to loop, as several hidden nodes can follow one another. Both child and
        // sibling steps pass through here, so that neither exposes such a node.
        while (node && (node->type == XML_DTD_NODE || node->type == XML_ENTITY_DECL ||
                        node->type == XML_XINCLUDE_START || node->type == XML_XINCLUDE_END))
            node = node->next;
        return node;
    }
    // Wraps a node for the caller with one reference. A null node means the end of the walk and
    // gives S_FALSE; the callers have already set the out pointer to null.
    HRESULT Hand(xmlNodePtr node, bool declaration, IXMLDOMNode** out) {
        if (!node)
            return S_FALSE;
        *out = NewReferencedObject<Node>(m_doc, node, m_namespaces, declaration);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    std::shared_ptr<SharedDoc> m_doc;
    xmlNodePtr m_node;
    SharedNamespaces m_namespaces;
    bool m_declaration = false;
};

// The element view of a node, reached from a node's QueryInterface, a list or the document's root.
// It reads the shared tree directly and copies out what it returns.
class Element final : public Counted<IXMLDOMElement> {
public:
    Element(std::shared_ptr<SharedDoc> doc, xmlNodePtr node, SharedNamespaces namespaces)
        : m_doc(std::move(doc)), m_node(node), m_namespaces(std::move(namespaces)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualIID(riid, IID_IXMLDOMNode)) {
            *object = static_cast<IXMLDOMNode*>(NewReferencedObject<Node>(m_doc, m_node, m_namespaces));
            return *object ? S_OK : E_OUTOFMEMORY;
        }
        return Query(riid, IID_IXMLDOMElement, object);
    }
    STDMETHODIMP get_nodeName(BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = Bstr(NodeName(m_node));
        return S_OK;
    }
    STDMETHODIMP get_namespaceURI(BSTR* uri) override {
        if (!uri)
            return E_POINTER;
        *uri = Bstr(m_node->ns ? Text(m_node->ns->href) : std::string());
        return S_OK;
    }
    STDMETHODIMP getAttribute(BSTR name, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        const std::string wanted = com::BstrToUtf8(name);
        // Attributes without a prefix are in no namespace.
        xmlChar* found = xmlGetNoNsProp(m_node, reinterpret_cast<const xmlChar*>(wanted.c_str()));
        // A missing attribute is told apart from an empty one: a='' gives VT_BSTR with an empty
        // text and S_OK, no attribute at all gives VT_NULL and S_FALSE.
        if (!found) {
            value->vt = VT_NULL;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(Text(found));
        xmlFree(found);
        return S_OK;
    }

private:
    std::shared_ptr<SharedDoc> m_doc; // keeps the node's document
    xmlNodePtr m_node;
    SharedNamespaces m_namespaces;
};

HRESULT NewElement(const std::shared_ptr<SharedDoc>& doc, xmlNodePtr node, const SharedNamespaces& namespaces,
                   void** object) {
    *object = static_cast<IXMLDOMElement*>(NewReferencedObject<Element>(doc, node, namespaces));
    return *object ? S_OK : E_OUTOFMEMORY;
}

// The reason of one load, as the document recorded it.
struct ParseFailure {
    LONG code = 0;
    std::string reason;
    LONG line = 0;
    LONG position = 0;
    std::string source;
};

// Holds its own copy of the failure, so an error object already handed out keeps its values when
// the document loads again.
class ParseError final : public Counted<IXMLDOMParseError> {
public:
    explicit ParseError(ParseFailure failure) : m_failure(std::move(failure)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return Query(riid, IID_IXMLDOMParseError, object);
    }
    STDMETHODIMP get_errorCode(LONG* code) override { return Put(code, m_failure.code); }
    STDMETHODIMP get_reason(BSTR* reason) override { return Put(reason, m_failure.reason); }
    STDMETHODIMP get_line(LONG* line) override { return Put(line, m_failure.line); }
    STDMETHODIMP get_linepos(LONG* position) override { return Put(position, m_failure.position); }
    STDMETHODIMP get_srcText(BSTR* text) override { return Put(text, m_failure.source); }

private:
    // Two overloads, picked by the type of the out pointer, give the getters above one shared null
    // check.
    static HRESULT Put(LONG* out, LONG value) {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT Put(BSTR* out, const std::string& value) {
        if (!out)
            return E_POINTER;
        *out = Bstr(value);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    ParseFailure m_failure;
};

// The text of the given line (from 1) of a document text, without its line end.
std::string LineOf(const std::string& bytes, int line) {
    size_t start = 0;
    for (int i = 1; i < line && start != std::string::npos; ++i) {
        start = bytes.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos || start > bytes.size())
        return {};
    size_t end = bytes.find('\n', start);
    std::string text = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// A document text that opens with the XML declaration (a byte-order mark before it allowed).
bool BeginsWithDeclaration(const std::string& bytes) {
    size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // White space must follow the five characters; without that test a text opening with
    // "<?xml-stylesheet" would count as having a declaration.
    return bytes.compare(at, 5, "<?xml") == 0 && bytes.size() > at + 5 &&
           (bytes[at + 5] == ' ' || bytes[at + 5] == '\t' || bytes[at + 5] == '\r' || bytes[at + 5] == '\n');
}

// A fixed result of one selection: it does not follow later loads. Its pointers must all be
// elements, which selectNodes ensures, because get_item wraps them as Element unchecked. The
// document may be null when the list is empty.
class NodeList final : public Counted<IXMLDOMNodeList> {
public:
    NodeList(std::shared_ptr<SharedDoc> doc, std::vector<xmlNodePtr> nodes, SharedNamespaces namespaces)
        : m_doc(std::move(doc)), m_nodes(std::move(nodes)), m_namespaces(std::move(namespaces)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Query(riid, IID_IXMLDOMNodeList, object); }
    STDMETHODIMP get_length(LONG* length) override {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }
    STDMETHODIMP get_item(LONG index, IXMLDOMElement** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned value.
        if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
            return S_FALSE;
        *item = NewReferencedObject<Element>(m_doc, m_nodes[static_cast<size_t>(index)], m_namespaces);
        return *item ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::shared_ptr<SharedDoc> m_doc;
    std::vector<xmlNodePtr> m_nodes;
    SharedNamespaces m_namespaces;
};

// No external entity, DTD or other resource is ever fetched.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// Takes the place of libxml2's default handler, which prints to standard error.
void QuietErrors(void*, const char*, ...) {}

// Profiles are small; a file past this is not read.
constexpr std::streamsize kMaxDocumentBytes = 16 << 20;

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamsize size = in.tellg();
    // tellg gives -1 on failure. A file of exactly 16,777,216 bytes is still read, one byte more
    // is not. The limit also ensures that the size fits the int that Parse hands to libxml2.
    if (size < 0 || size > kMaxDocumentBytes)
        return false;
    in.seekg(0);
    bytes->resize(static_cast<size_t>(size));
    // An empty file counts as read, and it is then Parse that rejects it.
    return static_cast<bool>(in.read(bytes->data(), size)) || size == 0;
}

// Stands in when a caller asks for the document node before anything is loaded: a tree without
// children or declaration, so that node reports no children.
std::shared_ptr<SharedDoc> EmptyDocument() {
    auto shared = std::make_shared<SharedDoc>();
    shared->doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    return shared->doc ? shared : nullptr;
}

// The object clients create. Both load methods drop the old tree, turn their source into bytes and
// go through Parse, which sets either m_doc or m_failure. A tree is replaced and never edited, so
// nodes from an earlier load keep working on their own one.
class Document final : public Counted<IXMLDOMDocument2> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualIID(riid, IID_IXMLDOMDocument2)) {
            *object = static_cast<IXMLDOMDocument2*>(this);
            AddRef();
            return S_OK;
        }
        if (object && IsEqualIID(riid, IID_IXMLDOMNode)) {
            // The document node: without a loaded document, one of an empty document.
            if (!m_doc)
                m_doc = EmptyDocument();
            *object = m_doc ? static_cast<IXMLDOMNode*>(NewReferencedObject<Node>(
                                  m_doc, reinterpret_cast<xmlNodePtr>(m_doc->doc), m_namespaces))
                            : nullptr;
            return *object ? S_OK : E_OUTOFMEMORY;
        }
        // The pointer returned is the IXMLDOMDocument2 one; it serves for the base id as well,
        // because that interface adds no methods.
        return Query(riid, IID_IXMLDOMDocument, object);
    }
    STDMETHODIMP get_parseError(IXMLDOMParseError** error) override {
        if (!error)
            return E_POINTER;
        *error = NewReferencedObject<ParseError>(m_failure);
        return *error ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP put_async(VARIANT_BOOL async) override { return async ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_validateOnParse(VARIANT_BOOL validate) override { return validate ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_resolveExternals(VARIANT_BOOL resolve) override { return resolve ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
        // Only recorded here and applied by the next Parse; a tree already loaded keeps the white
        // space it has.
        m_keepBlanks = preserve != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP setProperty(BSTR name, VARIANT value) override {
        const std::string property = com::BstrToUtf8(name);
        // Tested before the string check below because its value is not a string. It is accepted
        // for compatibility with callers and changes nothing.
        if (property == "NewParser")
            return value.vt == VT_BOOL || value.vt == VT_I2 ? S_OK : E_INVALIDARG;
        if (value.vt != VT_BSTR)
            return E_INVALIDARG;
        const std::string text = com::BstrToUtf8(value.bstrVal);
        if (property == "SelectionLanguage")
            return text == "XPath" ? S_OK : E_INVALIDARG;
        if (property == "SelectionNamespaces")
            return ParseNamespaces(text) ? S_OK : E_INVALIDARG;
        return E_INVALIDARG;
    }
    STDMETHODIMP load(VARIANT source, VARIANT_BOOL* ok) override {
        // Set first, so that each early return below already reports failure. The caller may pass
        // null if it needs only the result code.
        if (ok)
            *ok = VARIANT_FALSE;
        // Dropped before the source is even checked, so a failed load never leaves the earlier
        // document in place.
        m_doc.reset();
        m_failure = {};
        if (source.vt != VT_BSTR)
            return E_INVALIDARG;
        const std::string path = com::BstrToUtf8(source.bstrVal);
        if (path.empty() || path.find("://") != std::string::npos || path.rfind("file:", 0) == 0)
            return S_FALSE;
        // The file is read here; the parser gets its bytes and may open nothing itself.
        std::string bytes;
        if (!ReadWhole(path, &bytes))
            return S_FALSE;
        return Parse(bytes, ok);
    }
    STDMETHODIMP loadXML(BSTR text, VARIANT_BOOL* ok) override {
        if (ok)
            *ok = VARIANT_FALSE;
        m_doc.reset();
        m_failure = {};
        const std::string bytes = com::BstrToUtf8(text);
        // This text does not pass through ReadWhole, so the limit is applied again. It counts
        // UTF-8 bytes, not characters.
        if (bytes.size() > static_cast<size_t>(kMaxDocumentBytes)) {
            m_failure = {E_FAIL, "The document is too large.", 0, 0, {}};
            return S_FALSE;
        }
        return Parse(bytes, ok, "UTF-8"); // the text is already characters, whatever it declares
    }
    STDMETHODIMP get_documentElement(IXMLDOMElement** root) override {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        if (!m_doc)
            return S_FALSE;
        *root = NewReferencedObject<Element>(m_doc, xmlDocGetRootElement(m_doc->doc), m_namespaces);
        return *root ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP selectNodes(BSTR expression, IXMLDOMNodeList** list) override {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        std::vector<xmlNodePtr> nodes;
        // Without a document the expression is not evaluated, and the caller gets an empty list
        // with S_OK.
        if (m_doc) {
            xmlXPathObjectPtr result = Evaluate(m_doc->doc, nullptr, *m_namespaces, expression);
            if (!result)
                return E_FAIL;
            // The list hands out elements only, so other nodes are left out: "//a/@b" gives S_OK
            // and a list of length 0.
            if (result->type == XPATH_NODESET && result->nodesetval)
                for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                    if (result->nodesetval->nodeTab[i]->type == XML_ELEMENT_NODE)
                        nodes.push_back(result->nodesetval->nodeTab[i]);
            xmlXPathFreeObject(result);
        }
        *list = NewReferencedObject<NodeList>(m_doc, std::move(nodes), m_namespaces);
        return *list ? S_OK : E_OUTOFMEMORY;
    }

private:
    // encoding: null to follow the document's declaration.
    HRESULT Parse(const std::string& bytes, VARIANT_BOOL* ok, const char* encoding = nullptr) {
        const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
        // XML_PARSE_NONET below stops only network access; this loader also refuses local files
        // that a document refers to.
        xmlSetExternalEntityLoader(RefuseExternal);
        xmlSetGenericErrorFunc(nullptr, QuietErrors);
        // The two quiet options suppress reporting only: the parser context still records its last
        // error, which is read below. Without preserved white space, text nodes holding only
        // blanks are dropped during the parse.
        const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            (m_keepBlanks ? 0 : XML_PARSE_NOBLANKS);
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        if (!context)
            return E_OUTOFMEMORY;
        xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                          encoding, options);
        if (!doc || !context->wellFormed) {
            // The error record belongs to the parser context, so everything needed from it is
            // copied before the context is freed.
            const xmlError* error = xmlCtxtGetLastError(context);
            // The low 12 bits carry libxml2's code: 76 gives 0xC00CE04C. The fixed part keeps the
            // result nonzero even without an error record, so a failed parse cannot look like a
            // success.
            m_failure.code = static_cast<LONG>(0xC00CE000u | (error ? (error->code & 0xFFF) : 0));
            m_failure.reason = error && error->message ? error->message : "The document is not well-formed.";
            // libxml2 ends its messages with a line feed, which does not belong in the reason.
            while (!m_failure.reason.empty() && m_failure.reason.back() == '\n')
                m_failure.reason.pop_back();
            m_failure.line = error ? error->line : 0;
            // For parser errors libxml2 keeps the column in int2.
            m_failure.position = error ? error->int2 : 0;
            m_failure.source = LineOf(bytes, m_failure.line);
            if (doc)
                xmlFreeDoc(doc);
            doc = nullptr;
        }
        xmlFreeParserCtxt(context);
        xmlSetExternalEntityLoader(previous);
        if (!doc)
            return S_FALSE;
        // Even a plain "<!DOCTYPE a>" creates an internal subset, so a well-formed document with
        // one is refused too. No SharedDoc owns the tree yet, so it has to be freed by hand.
        if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc)) {
            xmlFreeDoc(doc); // a document type brings DTDs and entities: not read
            m_failure = {E_FAIL, "A document type is not read.", 1, 1, LineOf(bytes, 1)};
            return S_FALSE;
        }
        auto shared = std::make_shared<SharedDoc>();
        shared->doc = doc;
        // Noted from the bytes because the parsed tree has no node for the declaration; Node uses
        // this flag to show one.
        shared->declaration = BeginsWithDeclaration(bytes);
        m_doc = std::move(shared);
        if (ok)
            *ok = VARIANT_TRUE;
        return S_OK;
    }

    // "xmlns:a='uri' xmlns:b=\"uri\"": every declaration well-formed, else nothing changes.
    bool ParseNamespaces(const std::string& text) {
        // Filled apart and moved into the existing map only at the end. Nodes already handed out
        // share that map, so they see the new prefixes at once, and a syntax error leaves the old
        // ones in force.
        std::map<std::string, std::string> parsed;
        size_t at = 0;
        for (;;) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
            if (at == text.size())
                break;
            // A default declaration "xmlns='uri'" fails here; each namespace needs a prefix.
            if (text.compare(at, 6, "xmlns:") != 0)
                return false;
            at += 6;
            const size_t eq = text.find('=', at);
            // Refuses a missing "=", an empty prefix and a text that ends right after the "=",
            // which makes the read of the quote below stay in range.
            if (eq == std::string::npos || eq == at || eq + 1 >= text.size())
                return false;
            const std::string prefix = text.substr(at, eq - at);
            const char quote = text[eq + 1];
            if (quote != '\'' && quote != '"')
                return false;
            const size_t end = text.find(quote, eq + 2);
            if (end == std::string::npos)
                return false;
            // For "xmlns:a='u'" the "=" is at 7 and the closing quote at 10, so "a" maps to "u"
            // and scanning goes on at 11, the end. A prefix declared twice keeps its last uri.
            parsed[prefix] = text.substr(eq + 2, end - eq - 2);
            at = end + 1;
        }
        *m_namespaces = std::move(parsed);
        return true;
    }

    std::shared_ptr<SharedDoc> m_doc;
    // Created with the document and never null, since selections dereference it unchecked. Only
    // its contents change, not the pointer.
    SharedNamespaces m_namespaces = std::make_shared<Namespaces>();
    bool m_keepBlanks = true;
    ParseFailure m_failure;
};

} // namespace

MSXML_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    // Each call of the function passed here makes a separate Document, so properties set on one do
    // not affect another.
    return GetSimpleClassObject(clsid, CLSID_WoxDOMDocument, riid, object,
                                [] { return NewReferencedObject<Document>(); });
}

// Always refuses to be unloaded. No count of live objects is kept, and objects still in use need
// the code of this library.
MSXML_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }
