// The XML document object of the component "msxml.dll": an in-process COM server over libxml2
// that reads a file (never a network address, a DTD or an entity) and selects its nodes by
// XPath. The program creates it by one of its ProgIDs (CLSIDFromProgID), then CoCreateInstance.
#pragma once

#include "oleauto.h"
#include "unknwn.h"

// {13255C0E-65B5-4DDF-920A-C7461F09EA38}
inline constexpr CLSID CLSID_WoxDOMDocument = {0x13255C0E, 0x65B5, 0x4DDF,
                                              {0x92, 0x0A, 0xC7, 0x46, 0x1F, 0x09, 0xEA, 0x38}};
// {A5DBF055-D496-4475-8A25-C0F78A323E56}
inline constexpr IID IID_IXMLDOMDocument = {0xA5DBF055, 0xD496, 0x4475, {0x8A, 0x25, 0xC0, 0xF7, 0x8A, 0x32, 0x3E, 0x56}};
// {D75C5CE4-A481-4053-872C-E156EBFD3AFE}
inline constexpr IID IID_IXMLDOMNodeList = {0xD75C5CE4, 0xA481, 0x4053, {0x87, 0x2C, 0xE1, 0x56, 0xEB, 0xFD, 0x3A, 0xFE}};
// {0E89DAE7-3527-43AD-8BF9-B5F56E406147}
inline constexpr IID IID_IXMLDOMElement = {0x0E89DAE7, 0x3527, 0x43AD, {0x8B, 0xF9, 0xB5, 0xF5, 0x6E, 0x40, 0x61, 0x47}};
// {6F1C2B7A-90D4-4E3B-A5C8-2D7E41B09F13}
inline constexpr IID IID_IXMLDOMNode = {
    0x6F1C2B7A, 0x90D4, 0x4E3B, {0xA5, 0xC8, 0x2D, 0x7E, 0x41, 0xB0, 0x9F, 0x13}};
// {3B8E5D21-C46A-4F70-9E12-8A5F07C3D6B4}
inline constexpr IID IID_IXMLDOMDocument2 = {
    0x3B8E5D21, 0xC46A, 0x4F70, {0x9E, 0x12, 0x8A, 0x5F, 0x07, 0xC3, 0xD6, 0xB4}};

// Any node of a document (the document itself, an element, an attribute, a text); the document
// object and its elements answer it through QueryInterface.
struct IXMLDOMNode : public IUnknown {
    // The first node an XPath expression selects, under the document's selection namespaces (one
    // reference); S_FALSE and null when it selects none, E_FAIL when it does not compile.
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR expression, IXMLDOMNode** node) = 0;
    // The node's value: without a schema always its text as a VT_BSTR (an element's or a
    // document's text is that of all its descendants).
    virtual HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* value) = 0;
    // The element's name as written, "#text", "#comment", "#cdata-section", "#document", or a
    // processing instruction's target ("xml" for the declaration a document text begins with).
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
    // The first child and the next sibling in document order (one reference); S_FALSE and null
    // when there is none. Below the document node the declaration, when the text has one, comes
    // first; white space between elements is a text node of its own while it is preserved.
    virtual HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) = 0;
};

struct IXMLDOMElement : public IUnknown {
    // The element's name as written (with its prefix).
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
    // The namespace of the element, an empty text when it has none.
    virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) = 0;
    // The attribute's value as a VT_BSTR; VT_NULL and S_FALSE when the element has no such attribute.
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
};

struct IXMLDOMNodeList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
    // The element at the index (one reference); S_FALSE and null past the end.
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMElement** item) = 0;
};

// {8C6A1E52-7D3B-4F09-B2E4-5A1C9D70E3F8}
inline constexpr IID IID_IXMLDOMParseError = {
    0x8C6A1E52, 0x7D3B, 0x4F09, {0xB2, 0xE4, 0x5A, 0x1C, 0x9D, 0x70, 0xE3, 0xF8}};

// Why the last load failed: all empty or 0 after a load that succeeded.
struct IXMLDOMParseError : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) = 0;
    // The line (from 1) and the character in it (from 1) where the parser stopped, and the text of
    // that line.
    virtual HRESULT STDMETHODCALLTYPE get_line(LONG* line) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) = 0;
};

struct IXMLDOMDocument : public IUnknown {
    // Loading is always synchronous; VARIANT_TRUE is refused with E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) = 0;
    // Validation and external resolution cannot be switched on (E_NOTIMPL); off is accepted.
    virtual HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
    // "SelectionLanguage" ("XPath"), "SelectionNamespaces" ("xmlns:p='uri' ..."), "NewParser"
    // (a VT_BOOL or VT_I2); any other name or value: E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
    // Reads the file a VT_BSTR names: S_OK and VARIANT_TRUE when it is well-formed XML, S_FALSE and
    // VARIANT_FALSE when it is not, a URL or cannot be read (nothing of an earlier load stays).
    virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* ok) = 0;
    // The root element (one reference); S_FALSE and null without a loaded document.
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) = 0;
    // The elements an XPath expression selects, under the selection namespaces; E_FAIL for an
    // expression that does not compile or a prefix without a namespace.
    virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR expression, IXMLDOMNodeList** list) = 0;
    // Reads a document from the text itself, under the same rules as load.
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR text, VARIANT_BOOL* ok) = 0;
    // The reason of the last load (one reference).
    virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
};

// The document with its properties ("NewParser", "SelectionLanguage", "SelectionNamespaces"):
// the same object as IXMLDOMDocument, answered under its own id.
struct IXMLDOMDocument2 : public IXMLDOMDocument {};

// The ProgIDs the component is registered under, in the order the explorer tries them.
inline constexpr const char* kXmlDocumentProgIds = "Msxml2.DOMDocument.4.0;MSXML2.DOMDocument;"
                                                   "MSXML2.DOMDocument.3.0;MSXML.DOMDocument;Microsoft.XMLDOM";
