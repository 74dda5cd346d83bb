// Camcorder media profiles through the XML document object (component "msxml.dll").
#include "explorer/disc/DiscFolders.h"

#include "online/catalogue/XmlXPath.h"

#include "comdef.h"
#include "msxmldom.h"
#include "objbase.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct BstrText {
    explicit BstrText(const char* text) : value(com::Utf8ToBstr(text)) {}
    ~BstrText() { SysFreeString(value); }
    BstrText(const BstrText&) = delete;
    BstrText& operator=(const BstrText&) = delete;
    BSTR value;
};

template <class T> struct Held {
    T* p = nullptr;
    ~Held() {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
};

// The document object of the first ProgID that gives one, or null.
IXMLDOMDocument* CreateXmlDocument() {
    std::string ids = kXmlDocumentProgIds;
    size_t at = 0;
    while (at <= ids.size()) {
        const size_t semicolon = ids.find(';', at);
        const std::string id = ids.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at);
        at = semicolon == std::string::npos ? ids.size() + 1 : semicolon + 1;
        if (id.empty())
            continue;
        const std::u16string wide(id.begin(), id.end());
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid)))
            continue;
        void* made = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                       IID_IXMLDOMDocument, &made)) &&
            made)
            return static_cast<IXMLDOMDocument*>(made);
    }
    return nullptr;
}

// The attribute's text ("" without one), as its XPath text.
std::string AttributeText(IXMLDOMElement* element, const char* name) {
    Held<IXMLDOMNode> node;
    if (FAILED(element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node.out()))) || !node.p)
        return {};
    return static_cast<const char*>(GetXPathText(node.p, (std::string("@") + name).c_str(), ""));
}

std::vector<std::string> ReadClips(IXMLDOMDocument* doc, const std::string& xmlPath) {
    std::vector<std::string> clips;
    // Synchronous, no validation, no outside resources, white space kept.
    PrepareXmlDocument(doc, nullptr);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = com::Utf8ToBstr(xmlPath.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = doc->load(source, &loaded);
    VariantClear(&source);
    if (hr != S_OK || loaded == VARIANT_FALSE)
        return clips;
    // The components are those of the profile's own namespace: the root element's.
    Held<IXMLDOMElement> root;
    if (doc->get_documentElement(root.out()) != S_OK || !root.p)
        return clips;
    BSTR uri = nullptr;
    std::string ns;
    if (SUCCEEDED(root.p->get_namespaceURI(&uri)))
        ns = com::BstrToUtf8(uri);
    SysFreeString(uri);
    if (ns.find('\'') != std::string::npos)
        return clips;
    std::string selection = "//Component";
    if (!ns.empty()) {
        PrepareXmlDocument(doc, ("xmlns:unnamed='" + ns + "'").c_str());
        selection = "//unnamed:Component";
    }
    BstrText expression(selection.c_str());
    Held<IXMLDOMNodeList> nodes;
    LONG count = 0;
    if (FAILED(doc->selectNodes(expression.value, nodes.out())) || !nodes.p || FAILED(nodes.p->get_length(&count)))
        return clips;
    const std::string folder = fs::path(xmlPath).parent_path().string();
    for (LONG i = 0; i < count; ++i) {
        Held<IXMLDOMElement> component;
        if (nodes.p->get_item(i, component.out()) != S_OK || !component.p)
            continue;
        const std::string clipUri = AttributeText(component.p, "uri");
        const std::string type = AttributeText(component.p, "type");
        if (clipUri.empty() || type != "MP4")
            continue;
        const std::string clip = discfolders::ResolveProfileUri(folder, clipUri);
        if (!clip.empty())
            clips.push_back(clip);
    }
    return clips;
}

} // namespace

namespace discfolders {

std::string ResolveProfileUri(const std::string& folder, const std::string& uri) {
    std::string relative = uri;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    if (relative.empty() || relative[0] == '/' || relative.find(':') != std::string::npos)
        return {};
    std::string clean;
    size_t at = 0;
    while (at <= relative.size()) {
        const size_t slash = relative.find('/', at);
        const std::string part = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        at = slash == std::string::npos ? relative.size() + 1 : slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        clean += (clean.empty() ? "" : "/") + part;
    }
    if (clean.empty())
        return {};
    // The file itself must lie inside the folder once links are followed.
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec)
        return {};
    const fs::path file = fs::canonical(base / clean, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return {};
    const std::string baseText = base.string() + "/";
    const std::string fileText = file.string();
    if (fileText.compare(0, baseText.size(), baseText) != 0)
        return {};
    return (fs::path(folder) / clean).string();
}

std::vector<std::string> ReadMediaProfileClips(const std::string& xmlPath) {
    std::vector<std::string> clips;
    const HRESULT init = CoInitialize(nullptr);
    {
        Held<IXMLDOMDocument> doc;
        doc.p = CreateXmlDocument();
        if (doc.p) {
            try {
                clips = ReadClips(doc.p, xmlPath);
            } catch (CException* error) {
                error->Delete();
                clips.clear(); // the document object cannot be prepared: this profile is skipped
            } catch (const _com_error&) {
                clips.clear();
            }
        }
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return clips;
}

} // namespace discfolders
