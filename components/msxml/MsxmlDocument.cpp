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

#define MSXML_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A document shared by the document object and the node lists and elements it handed out.
struct SharedDoc {
    xmlDocPtr doc = nullptr;
    ~SharedDoc() {
        if (doc)
            xmlFreeDoc(doc);
    }
};

BSTR Bstr(const std::string& text) { return com::Utf8ToBstr(text.c_str()); }

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

template <class Interface> class Counted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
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
    virtual ~Counted() = default;

private:
    std::atomic<ULONG> m_refs{0};
};

class Element final : public Counted<IXMLDOMElement> {
public:
    Element(std::shared_ptr<SharedDoc> doc, xmlNodePtr node) : m_doc(std::move(doc)), m_node(node) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Query(riid, IID_IXMLDOMElement, object); }
    STDMETHODIMP get_nodeName(BSTR* name) override {
        if (!name)
            return E_POINTER;
        std::string text = Text(m_node->name);
        if (m_node->ns && m_node->ns->prefix)
            text = Text(m_node->ns->prefix) + ":" + text;
        *name = Bstr(text);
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
};

class NodeList final : public Counted<IXMLDOMNodeList> {
public:
    NodeList(std::shared_ptr<SharedDoc> doc, std::vector<xmlNodePtr> nodes)
        : m_doc(std::move(doc)), m_nodes(std::move(nodes)) {}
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
        if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
            return S_FALSE;
        *item = NewReferencedObject<Element>(m_doc, m_nodes[static_cast<size_t>(index)]);
        return *item ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::shared_ptr<SharedDoc> m_doc;
    std::vector<xmlNodePtr> m_nodes;
};

// No external entity, DTD or other resource is ever fetched.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void QuietErrors(void*, const char*, ...) {}

// Profiles are small; a file past this is not read.
constexpr std::streamsize kMaxDocumentBytes = 16 << 20;

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamsize size = in.tellg();
    if (size < 0 || size > kMaxDocumentBytes)
        return false;
    in.seekg(0);
    bytes->resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(bytes->data(), size)) || size == 0;
}

class Document final : public Counted<IXMLDOMDocument> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Query(riid, IID_IXMLDOMDocument, object); }
    STDMETHODIMP put_async(VARIANT_BOOL async) override { return async ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_validateOnParse(VARIANT_BOOL validate) override { return validate ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_resolveExternals(VARIANT_BOOL resolve) override { return resolve ? E_NOTIMPL : S_OK; }
    STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
        m_keepBlanks = preserve != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP setProperty(BSTR name, VARIANT value) override {
        const std::string property = com::BstrToUtf8(name);
        if (property == "NewParser")
            return value.vt == VT_BOOL ? S_OK : E_INVALIDARG;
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
        if (ok)
            *ok = VARIANT_FALSE;
        m_doc.reset();
        if (source.vt != VT_BSTR)
            return E_INVALIDARG;
        const std::string path = com::BstrToUtf8(source.bstrVal);
        if (path.empty() || path.find("://") != std::string::npos || path.rfind("file:", 0) == 0)
            return S_FALSE;
        // The file is read here; the parser gets its bytes and may open nothing itself.
        std::string bytes;
        if (!ReadWhole(path, &bytes))
            return S_FALSE;
        const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(RefuseExternal);
        xmlSetGenericErrorFunc(nullptr, QuietErrors);
        const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            (m_keepBlanks ? 0 : XML_PARSE_NOBLANKS);
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
        xmlSetExternalEntityLoader(previous);
        if (!doc)
            return S_FALSE;
        if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc)) {
            xmlFreeDoc(doc); // a document type brings DTDs and entities: not read
            return S_FALSE;
        }
        auto shared = std::make_shared<SharedDoc>();
        shared->doc = doc;
        m_doc = std::move(shared);
        if (ok)
            *ok = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP get_documentElement(IXMLDOMElement** root) override {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        if (!m_doc)
            return S_FALSE;
        *root = NewReferencedObject<Element>(m_doc, xmlDocGetRootElement(m_doc->doc));
        return *root ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP selectNodes(BSTR expression, IXMLDOMNodeList** list) override {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        std::vector<xmlNodePtr> nodes;
        if (m_doc) {
            const std::string xpath = com::BstrToUtf8(expression);
            xmlXPathContextPtr context = xmlXPathNewContext(m_doc->doc);
            if (!context)
                return E_OUTOFMEMORY;
            for (const auto& [prefix, uri] : m_namespaces)
                xmlXPathRegisterNs(context, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                                   reinterpret_cast<const xmlChar*>(uri.c_str()));
            xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
            xmlXPathFreeContext(context);
            if (!result)
                return E_FAIL;
            if (result->type == XPATH_NODESET && result->nodesetval)
                for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                    if (result->nodesetval->nodeTab[i]->type == XML_ELEMENT_NODE)
                        nodes.push_back(result->nodesetval->nodeTab[i]);
            xmlXPathFreeObject(result);
        }
        *list = NewReferencedObject<NodeList>(m_doc, std::move(nodes));
        return *list ? S_OK : E_OUTOFMEMORY;
    }

private:
    // "xmlns:a='uri' xmlns:b=\"uri\"": every declaration well-formed, else nothing changes.
    bool ParseNamespaces(const std::string& text) {
        std::map<std::string, std::string> parsed;
        size_t at = 0;
        for (;;) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
            if (at == text.size())
                break;
            if (text.compare(at, 6, "xmlns:") != 0)
                return false;
            at += 6;
            const size_t eq = text.find('=', at);
            if (eq == std::string::npos || eq == at || eq + 1 >= text.size())
                return false;
            const std::string prefix = text.substr(at, eq - at);
            const char quote = text[eq + 1];
            if (quote != '\'' && quote != '"')
                return false;
            const size_t end = text.find(quote, eq + 2);
            if (end == std::string::npos)
                return false;
            parsed[prefix] = text.substr(eq + 2, end - eq - 2);
            at = end + 1;
        }
        m_namespaces = std::move(parsed);
        return true;
    }

    std::shared_ptr<SharedDoc> m_doc;
    std::map<std::string, std::string> m_namespaces;
    bool m_keepBlanks = true;
};

} // namespace

MSXML_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return GetSimpleClassObject(clsid, CLSID_WoxDOMDocument, riid, object,
                                [] { return NewReferencedObject<Document>(); });
}

MSXML_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }
