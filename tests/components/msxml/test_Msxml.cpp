// The XML document object as the program reaches it: by ProgID through platform/com, loaded
// from the component folder.
#include "msxmldom.h"
#include "objbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

struct Bstr {
    explicit Bstr(const char* text) : value(com::Utf8ToBstr(text)) {}
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

VARIANT Text(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = com::Utf8ToBstr(text);
    return v;
}

class MsxmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"msxml2.domdocument", &clsid), S_OK); // any case
        void* made = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &made), S_OK);
        doc = static_cast<IXMLDOMDocument*>(made);
        // ctest runs the cases side by side: each writes a file of its own
        file = ::testing::TempDir() + "msxml_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(getpid()) + ".xml";
    }
    void TearDown() override {
        if (doc)
            doc->Release();
        std::remove(file.c_str());
        CoUninitialize();
    }
    VARIANT_BOOL Load(const std::string& text, const std::string& source = "") {
        std::ofstream(file) << text;
        VARIANT v = Text(source.empty() ? file.c_str() : source.c_str());
        VARIANT_BOOL ok = VARIANT_TRUE;
        doc->load(v, &ok);
        VariantClear(&v);
        return ok;
    }
    LONG Count(const char* xpath) {
        Bstr expression(xpath);
        IXMLDOMNodeList* list = nullptr;
        if (FAILED(doc->selectNodes(expression.value, &list)) || !list)
            return -1;
        LONG n = 0;
        list->get_length(&n);
        list->Release();
        return n;
    }
    IXMLDOMDocument* doc = nullptr;
    std::string file;
};

} // namespace

TEST(ProgIds, EachNameOfTheDocumentFindsOneClassAndOthersNone) {
    CLSID first{}, clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Msxml2.DOMDocument.4.0", &first), S_OK);
    for (const char16_t* id : {u"MSXML2.DOMDocument", u"MSXML2.DOMDocument.3.0", u"MSXML.DOMDocument", u"Microsoft.XMLDOM"}) {
        ASSERT_EQ(CLSIDFromProgID(id, &clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, first));
    }
    EXPECT_EQ(CLSIDFromProgID(u"Nothing.Here", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

TEST_F(MsxmlTest, SelectsElementsOfABoundNamespaceAndReadsAttributes) {
    ASSERT_EQ(Load("<r xmlns='urn:a'><c uri='x' type='MP4'/><c type='JPG'/><o:c xmlns:o='urn:b'/></r>"), VARIANT_TRUE);
    VARIANT ns = Text("xmlns:unnamed='urn:a'");
    Bstr name("SelectionNamespaces");
    ASSERT_EQ(doc->setProperty(name.value, ns), S_OK);
    VariantClear(&ns);
    EXPECT_EQ(Count("//unnamed:c"), 2);
    EXPECT_EQ(Count("//unnamed:c[@type='MP4']"), 1);
    EXPECT_EQ(Count("//other:c"), -1); // a prefix without a namespace
    Bstr expression("//unnamed:c");
    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(doc->selectNodes(expression.value, &list), S_OK);
    IXMLDOMElement* element = nullptr;
    ASSERT_EQ(list->get_item(1, &element), S_OK);
    Bstr uri("uri");
    VARIANT value;
    EXPECT_EQ(element->getAttribute(uri.value, &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_NULL);
    element->Release();
    list->Release();
}

TEST_F(MsxmlTest, LoadsOnlyWellFormedLocalFilesWithoutDocumentType) {
    EXPECT_EQ(Load("<r><a></r>"), VARIANT_FALSE);
    EXPECT_EQ(Load(""), VARIANT_FALSE);
    EXPECT_EQ(Load("<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><r>&e;</r>"), VARIANT_FALSE);
    EXPECT_EQ(Load("<r/>", "http://127.0.0.1:9/x.xml"), VARIANT_FALSE);
    EXPECT_EQ(Load("<r/>", "file://" + file), VARIANT_FALSE);
    EXPECT_EQ(Load("<r/>", file + ".missing"), VARIANT_FALSE);
    IXMLDOMElement* root = nullptr;
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE); // nothing of a failed load stays
    EXPECT_EQ(Load("<r/>"), VARIANT_TRUE);
}

TEST_F(MsxmlTest, RefusesPropertiesAndSettingsItDoesNotServe) {
    const struct {
        const char* name;
        const char* value;
        HRESULT result;
    } cases[] = {
        {"SelectionLanguage", "XPath", S_OK},     {"SelectionLanguage", "XSLPattern", E_INVALIDARG},
        {"SelectionNamespaces", "xmlns:a='u'", S_OK}, {"SelectionNamespaces", "xmlns:a=u", E_INVALIDARG},
        {"ServerHTTPRequest", "true", E_INVALIDARG}, {"ProhibitDTD", "false", E_INVALIDARG},
    };
    for (const auto& c : cases) {
        Bstr name(c.name);
        VARIANT v = Text(c.value);
        EXPECT_EQ(doc->setProperty(name.value, v), c.result) << c.name << " " << c.value;
        VariantClear(&v);
    }
    EXPECT_EQ(doc->put_async(VARIANT_TRUE), E_NOTIMPL);
    EXPECT_EQ(doc->put_resolveExternals(VARIANT_TRUE), E_NOTIMPL);
    EXPECT_EQ(doc->put_validateOnParse(VARIANT_FALSE), S_OK);
}
