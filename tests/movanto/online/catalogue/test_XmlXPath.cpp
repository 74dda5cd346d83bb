// The XML set-up and XPath text over the component's document object, beside xmllint's
// string() of the same node on the same camcorder-style profile.
#include "online/catalogue/XmlXPath.h"

#include "core/Exceptions.h"

#include "comdef.h"
#include "msxmldom.h"
#include "objbase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Sets up a document object made through COM, loads XML into it and compares the text GetXPathText
// reads with the one xmllint prints for the same node. SetUp creates the document, Load or the
// test gets the node from it, and TearDown releases both before leaving COM. The tests that read
// text call PrepareXmlDocument before loading, as it declares the prefixes their expressions use.
// The last test gives that call a null pointer, a namespace text it must refuse and a document of
// another kind.
const std::string kProfile = std::string(MOVANTO_TEST_DATA) + "/catalogue/mediapro.xml";
// In XPath 1.0 a name without a prefix means no namespace, so the profile's elements are found
// only through the m: declared here.
constexpr const char* kNamespaces = "xmlns:m='http://xmlns.example.com/pro/mediaprofile'";

// The shell gets the expression in single quotes, so an expression must use double quotes for its
// own texts, as in local-name()="System". Errors are discarded, and a failed call shows as an
// empty result.
std::string Xmllint(const std::string& expression, const std::string& file) {
    const std::string command = "xmllint --xpath 'string(" + expression + ")' '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> chunk{};
        size_t got = 0;
        // A text longer than 256 bytes arrives in several rounds. Only the bytes read are
        // appended, since fread adds no terminator.
        while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            out.append(chunk.data(), got);
        pclose(pipe);
    }
    // One line break is taken off, not all, so a text that ends in a line break itself still
    // matches.
    if (!out.empty() && out.back() == '\n') // xmllint ends its answer with a line break
        out.pop_back();
    return out;
}

class XmlXPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Msxml2.DOMDocument.4.0", &clsid), S_OK);
        void* made = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &made), S_OK);
        doc = static_cast<IXMLDOMDocument*>(made);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when either pointer may still be null. Both
        // references go back before CoUninitialize, after which the objects must not be touched.
        if (node)
            node->Release();
        if (doc)
            doc->Release();
        CoUninitialize();
    }
    bool Load(const std::string& path) {
        VARIANT source;
        VariantInit(&source);
        // The VARIANT takes over the string, so VariantClear frees it and no SysFreeString
        // follows.
        source.vt = VT_BSTR;
        source.bstrVal = com::Utf8ToBstr(path.c_str());
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc->load(source, &ok);
        VariantClear(&source);
        void* queried = nullptr;
        // QueryInterface adds a reference of its own, which is why TearDown releases node and doc
        // separately.
        if (ok && SUCCEEDED(doc->QueryInterface(IID_IXMLDOMNode, &queried)))
            node = static_cast<IXMLDOMNode*>(queried);
        return ok && node;
    }
    IXMLDOMDocument* doc = nullptr;
    IXMLDOMNode* node = nullptr;
};

TEST_F(XmlXPathTest, TextsEqualXmllintsStringOfTheSameNode) {
    PrepareXmlDocument(doc, kNamespaces);
    ASSERT_TRUE(Load(kProfile));
    struct Case {
        const char* ours;
        const char* outside; // the same node without prefixes
    } cases[] = {
        {"/m:MediaProfile/@createdAt", "/*[local-name()=\"MediaProfile\"]/@createdAt"},
        {"//m:System/@systemKind", "//*[local-name()=\"System\"]/@systemKind"},
        {"//m:Material[2]/m:Note", "//*[local-name()=\"Material\"][2]/*[local-name()=\"Note\"]"},
        {"//m:Material[1]/@dur", "//*[local-name()=\"Material\"][1]/@dur"}, // a number, as text
        {"//m:Material[1]", "//*[local-name()=\"Material\"][1]"},           // an element's white space kept
        {"//m:Contents", "//*[local-name()=\"Contents\"]"},
    };
    for (const Case& c : cases) {
        const std::string expected = Xmllint(c.outside, kProfile);
        // Catches an outside expression that selects nothing; an empty text on both sides would
        // otherwise count as a match.
        EXPECT_FALSE(expected.empty()) << c.outside;
        EXPECT_EQ(std::string(GetXPathText(node, c.ours, "?")), expected) << c.ours;
    }
}

TEST_F(XmlXPathTest, NothingSelectedOrNoExpressionGivesTheDefaultText) {
    PrepareXmlDocument(doc, kNamespaces);
    ASSERT_TRUE(Load(kProfile));
    // Five ways to end without a node: an unknown element, a name without its prefix, a syntax
    // error, an undeclared prefix, and an expression that yields a number.
    for (const char* expression :
         {"//m:Nothing", "//Material", "//m:Material[", "//x:Material", "count(//m:Material)"})
        EXPECT_EQ(std::string(GetXPathText(node, expression, "défaut")), "défaut") << expression;
}

TEST_F(XmlXPathTest, SelectionsStartAtTheGivenNode) {
    PrepareXmlDocument(doc, kNamespaces);
    ASSERT_TRUE(Load(kProfile));
    IXMLDOMNode* second = nullptr;
    BSTR expression = com::Utf8ToBstr("//m:Material[2]");
    ASSERT_EQ(node->selectSingleNode(expression, &second), S_OK);
    SysFreeString(expression);
    // @dur is relative to the node passed in, so the value comes from the second Material and not
    // from the document's root.
    EXPECT_EQ(std::string(GetXPathText(second, "@dur", "")), "1200");
    EXPECT_EQ(std::string(GetXPathText(second, "m:Note", "")),
              Xmllint("//*[local-name()=\"Note\"]", kProfile));
    second->Release();
}

TEST_F(XmlXPathTest, TextsLoadedFromMemoryReadTheSame) {
    PrepareXmlDocument(doc, "xmlns:a='urn:a'");
    // The declaration says ISO-8859-1 while a BSTR holds UTF-16. The loader has to go by the
    // string it is given, or the é would come out wrong.
    BSTR text =
        com::Utf8ToBstr("<?xml version='1.0' encoding='ISO-8859-1'?><r xmlns='urn:a'><v>été 42</v></r>");
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(doc->loadXML(text, &ok), S_OK);
    SysFreeString(text);
    void* queried = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IXMLDOMNode, &queried), S_OK);
    node = static_cast<IXMLDOMNode*>(queried);
    EXPECT_EQ(std::string(GetXPathText(node, "/a:r/a:v", "")), "été 42");
    // Not well-formed: nothing stays loaded.
    text = com::Utf8ToBstr("<r><v></r>");
    // S_FALSE counts as success for SUCCEEDED, so the exact code is compared and ok is checked as
    // well.
    EXPECT_EQ(doc->loadXML(text, &ok), S_FALSE);
    SysFreeString(text);
    EXPECT_EQ(ok, VARIANT_FALSE);
}

// A document object of another kind: no IXMLDOMDocument2, every property call would fail.
struct PlainDocument : IXMLDOMDocument {
    // Raised by the property setters only, through the comma operator, before they return E_FAIL.
    int calls = 0;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and Release deletes
    // nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP put_async(VARIANT_BOOL) override { return ++calls, E_FAIL; }
    STDMETHODIMP put_validateOnParse(VARIANT_BOOL) override { return ++calls, E_FAIL; }
    STDMETHODIMP put_resolveExternals(VARIANT_BOOL) override { return ++calls, E_FAIL; }
    STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL) override { return ++calls, E_FAIL; }
    STDMETHODIMP setProperty(BSTR, VARIANT) override { return ++calls, E_FAIL; }
    STDMETHODIMP load(VARIANT, VARIANT_BOOL*) override { return E_FAIL; }
    STDMETHODIMP get_documentElement(IXMLDOMElement**) override { return E_FAIL; }
    STDMETHODIMP selectNodes(BSTR, IXMLDOMNodeList**) override { return E_FAIL; }
    STDMETHODIMP loadXML(BSTR, VARIANT_BOOL*) override { return E_FAIL; }
    STDMETHODIMP get_parseError(IXMLDOMParseError**) override { return E_FAIL; }
};

TEST_F(XmlXPathTest, SetUpFailuresThrowTheWindowsErrorAndOtherDocumentsStayAsTheyAre) {
    PlainDocument plain;
    EXPECT_NO_THROW(PrepareXmlDocument(&plain, kNamespaces));
    // Zero calls show that the set-up stopped once the newer interface was denied, before setting
    // any property.
    EXPECT_EQ(plain.calls, 0);

    struct Expect {
        IXMLDOMDocument* document;
        const char* namespaces;
        HRESULT error;
    } cases[] = {
        {nullptr, nullptr, E_POINTER},
        {doc, "xmlns:m=unquoted", E_INVALIDARG}, // refused by the document object
    };
    for (const Expect& c : cases) {
        // Starts as S_OK, which no case expects, so a missing exception fails the comparison.
        HRESULT thrown = S_OK;
        std::string message;
        try {
            PrepareXmlDocument(c.document, c.namespaces);
        } catch (CWinApiErrException* error) {
            // The exception is caught by pointer and freed by Delete, so both members are copied
            // out first.
            thrown = static_cast<HRESULT>(error->m_error);
            message = error->m_message;
            error->Delete();
        }
        EXPECT_EQ(thrown, c.error);
        EXPECT_EQ(message, "MSXML error");
    }
}

} // namespace
