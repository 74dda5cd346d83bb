#include "online/catalogue/XmlXPath.h"

#include "core/Exceptions.h"

#include "comdef.h"
#include "objbase.h"

#include <string>

namespace {

// Where the set-up's failures say they come from.
constexpr const char* kSourceUnit = "MMDB";
constexpr LONG kSourceLine = 179;

[[noreturn]] void Raise(HRESULT hr) {
    ThrowWinApiErrException(static_cast<DWORD>(hr), "MSXML error", kSourceUnit, kSourceLine);
}

void Check(HRESULT hr) {
    if (FAILED(hr))
        Raise(hr);
}

// A BSTR of the text; _com_error when it cannot be made.
struct Bstr {
    explicit Bstr(const char* text) : value(com::Utf8ToBstr(text ? text : "")) {
        if (!value)
            _com_issue_error(E_OUTOFMEMORY);
    }
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

void SetTextProperty(IXMLDOMDocument2* document, const char* name, const char* text) {
    Bstr property(name);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = com::Utf8ToBstr(text);
    if (!value.bstrVal)
        _com_issue_error(E_OUTOFMEMORY);
    const HRESULT hr = document->setProperty(property.value, value);
    VariantClear(&value);
    Check(hr);
}

} // namespace

void PrepareXmlDocument(IXMLDOMDocument* document, const char* namespaces) {
    if (!document)
        Raise(E_POINTER);
    void* queried = nullptr;
    if (FAILED(document->QueryInterface(IID_IXMLDOMDocument2, &queried)) || !queried)
        return;
    IXMLDOMDocument2* document2 = static_cast<IXMLDOMDocument2*>(queried);
    struct Released {
        IXMLDOMDocument2* p;
        ~Released() { p->Release(); }
    } held{document2};
    {
        Bstr property("NewParser");
        VARIANT on;
        VariantInit(&on);
        on.vt = VT_I2;
        on.iVal = -1;
        Check(document2->setProperty(property.value, on));
    }
    Check(document2->put_async(VARIANT_FALSE));
    Check(document2->put_validateOnParse(VARIANT_FALSE));
    Check(document2->put_resolveExternals(VARIANT_FALSE));
    Check(document2->put_preserveWhiteSpace(VARIANT_TRUE));
    if (namespaces) {
        SetTextProperty(document2, "SelectionLanguage", "XPath");
        SetTextProperty(document2, "SelectionNamespaces", namespaces);
    }
}

CString GetXPathText(IXMLDOMNode* node, const char* expression, const char* defaultText) {
    const CString fallback(defaultText ? defaultText : "");
    if (!node || !expression)
        return fallback;
    Bstr query(expression);
    IXMLDOMNode* selected = nullptr;
    if (node->selectSingleNode(query.value, &selected) != S_OK || !selected)
        return fallback;
    VARIANT value;
    VariantInit(&value);
    const HRESULT read = selected->get_nodeTypedValue(&value);
    selected->Release();
    if (FAILED(read)) {
        VariantClear(&value);
        return fallback;
    }
    if (value.vt != VT_BSTR) {
        VARIANT text;
        VariantInit(&text);
        const HRESULT changed = VariantChangeType(&text, &value, 0, VT_BSTR);
        VariantClear(&value);
        if (FAILED(changed))
            _com_issue_error(changed);
        value = text;
    }
    const std::string result = com::BstrToUtf8(value.bstrVal);
    VariantClear(&value);
    return CString(result.c_str());
}
