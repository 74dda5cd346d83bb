#include "Formate/import/WebPlayList.h"

#include "core/Logger.h"

#include <libxml/nanohttp.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Play lists are a few lines; anything far larger is no play list.
constexpr size_t kMaxPlayListBytes = 1 << 20;

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool StartsWithNoCase(const std::string& text, const char* head) {
    return strncasecmp(text.c_str(), head, std::strlen(head)) == 0;
}

bool ReadLocalFile(const std::string& path, std::string* text) {
    // Only plain files: a device or pipe named by a shortcut would never end.
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    char chunk[8192];
    text->clear();
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        if (n == 0)
            break;
        if (text->size() + n > kMaxPlayListBytes)
            return false;
        text->append(chunk, n);
    }
    return !std::ferror(file.get());
}

// One plain HTTP request for the address itself: no proxy (nothing but the host asked is
// contacted), no redirection to another address, at most kMaxPlayListBytes.
bool ReadHttp(const std::string& address, std::string* text) {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlNanoHTTPInit();
        xmlNanoHTTPScanProxy(nullptr);
    });
    char* redirected = nullptr;
    void* request = xmlNanoHTTPOpenRedir(address.c_str(), nullptr, &redirected);
    if (redirected) {
        xmlFree(redirected);
        if (request)
            xmlNanoHTTPClose(request);
        return false;
    }
    if (!request)
        return false;
    const bool ok = xmlNanoHTTPReturnCode(request) == 200;
    text->clear();
    char chunk[8192];
    int n = 0;
    while (ok && (n = xmlNanoHTTPRead(request, chunk, sizeof chunk)) > 0) {
        if (text->size() + size_t(n) > kMaxPlayListBytes) {
            xmlNanoHTTPClose(request);
            return false;
        }
        text->append(chunk, size_t(n));
    }
    xmlNanoHTTPClose(request);
    return ok && n == 0;
}

// The document text of a source: a local path, a "file://" address or an "http://" address.
bool LoadSource(const std::string& source, std::string* text) {
    if (StartsWithNoCase(source, "http://"))
        return ReadHttp(source, text);
    if (StartsWithNoCase(source, "file://")) {
        std::string path = source.substr(7);
        if (StartsWithNoCase(path, "localhost/"))
            path.erase(0, 9);
        return !path.empty() && path[0] == '/' && ReadLocalFile(path, text);
    }
    if (source.find("://") != std::string::npos)
        return false; // no other scheme is fetched
    return ReadLocalFile(source, text);
}

// An attribute's text as the document stores it: entity references stay unexpanded.
std::string AttributeText(const xmlAttr* attribute) {
    std::string value;
    for (const xmlNode* child = attribute->children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            value += reinterpret_cast<const char*>(child->content);
    return value;
}

const char* NodeName(const xmlNode* node) {
    switch (node->type) {
    case XML_DOCUMENT_NODE:
        return "#document";
    case XML_TEXT_NODE:
        return "#text";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    default:
        return node->name ? reinterpret_cast<const char*>(node->name) : "";
    }
}

// Depth first through the whole tree; the href value of a node is its address, the last one met
// in the walk is the document's.
void WalkForAddress(xmlNode* root, std::string* address) {
    xmlNode* node = root;
    while (node) {
        GlobalLogPrintfOwnLevel("XML file node name: '%s'\n", NodeName(node));
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* a = node->properties; a; a = a->next) {
                const char* name = reinterpret_cast<const char*>(a->name);
                GlobalLogPrintfOwnLevel("XML nextNode name: '%s'\t - ", name);
                if (strcasecmp(name, "href") == 0) {
                    *address = AttributeText(a);
                    GlobalLogPrintfOwnLevel("nextNode value '%s'", address->c_str());
                }
            }
        }
        // The next node in document order: first child, else the next sibling of the nearest
        // ancestor that has one.
        if (node->type != XML_ENTITY_REF_NODE && node->type != XML_DTD_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && node != root && !node->next)
            node = node->parent;
        node = node && node != root ? node->next : nullptr;
    }
}

} // namespace

bool FindPlayListAddress(const char* text, size_t length, const char* sourceName, std::string* address) {
    address->clear();
    if (!text || length > kMaxPlayListBytes)
        return false;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    // No network, no DTD loaded, no entity substituted; the parser's own messages stay quiet.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr document = xmlCtxtReadMemory(context, text, int(length), nullptr, nullptr, options);
    if (!document) {
        std::string reason = context->lastError.message ? context->lastError.message : "unknown error";
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.pop_back();
        GlobalLogPrintfOwnLevel("XML document loaded with error %s\n", reason.c_str());
        if (context->lastError.line > 0)
            GlobalLogPrintfOwnLevel("Error on line %d, position %d in \"%s\".\n", context->lastError.line,
                                    context->lastError.int2, sourceName ? sourceName : "");
        xmlFreeParserCtxt(context);
        return false;
    }
    GlobalLogPrintfOwnLevel("XML document loaded successfully\n");
    WalkForAddress(reinterpret_cast<xmlNode*>(document), address);
    xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return true;
}

HRESULT ResolveWebStreamSource(const char* path, std::string* source) {
    source->clear();
    if (!path)
        return E_FAIL;
    const std::string file = path;
    if (EndsWithNoCase(file, ".url")) {
        char value[1025] = {};
        GetPrivateProfileStringA("InternetShortcut", "URL", "", value, 1024, path);
        if (!value[0])
            GetPrivateProfileStringA("DEFAULT", "baseurl", "", value, 1024, path);
        *source = value;
        return S_OK;
    }
    if (EndsWithNoCase(file, ".asx") || EndsWithNoCase(file, ".xml")) {
        *source = file;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT ResolveWebStreamAddress(const char* path, std::string* address) {
    address->clear();
    std::string source;
    if (FAILED(ResolveWebStreamSource(path, &source)))
        return E_FAIL;
    std::string text;
    if (source.empty() || !LoadSource(source, &text)) {
        GlobalLogPrintfOwnLevel("XML document loaded with error %s\n", "the source cannot be read");
        return E_FAIL;
    }
    return FindPlayListAddress(text.data(), text.size(), source.c_str(), address) ? S_OK : E_FAIL;
}

bool WriteWebPlayList(const std::string& path, const std::string& address) {
    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    if (!document)
        return false;
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "ruvi");
    xmlDocSetRootElement(document, root);
    xmlNodePtr entry = xmlNewChild(root, nullptr, BAD_CAST "entry", nullptr);
    xmlNodePtr href = xmlNewChild(entry, nullptr, BAD_CAST "href", nullptr);
    xmlSetProp(href, BAD_CAST "href", BAD_CAST address.c_str());
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document, &text, &size, "UTF-8", 1);
    xmlFreeDoc(document);
    if (!text)
        return false;
    // A file of our own: an existing one is never written through.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    bool ok = file && std::fwrite(text, 1, size_t(size), file) == size_t(size);
    if (file)
        ok = std::fclose(file) == 0 && ok;
    xmlFree(text);
    if (!ok && file)
        std::remove(path.c_str());
    return ok;
}
