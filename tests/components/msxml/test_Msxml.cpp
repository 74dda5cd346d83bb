// The XML document object as the program reaches it: by ProgID through platform/com, loaded
// from the component folder.
#include "msxmldom.h"
#include "objbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Owns one BSTR for a scope. Calls borrow the value and must not free it. Copying one would make
// two destructors free the same string, so pass the value on instead.
struct Bstr {
    explicit Bstr(const char* text) : value(com::Utf8ToBstr(text)) {}
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

// The caller owns the result and has to pass it to VariantClear, which frees the string because vt
// says VT_BSTR.
VARIANT Text(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = com::Utf8ToBstr(text);
    return v;
}

// Each case gets its own document, used for all of that case's loads. What an earlier load or
// setProperty left in it is therefore still there for the next step, and some cases test just
// that.
class MsxmlTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, so TearDown has to cope with a
    // document that was not made.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"msxml2.domdocument", &clsid), S_OK); // any case
        void* made = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &made), S_OK);
        // The cast is valid because the pointer was asked for by IID_IXMLDOMDocument. It carries a
        // reference that TearDown gives back.
        doc = static_cast<IXMLDOMDocument*>(made);
        // ctest runs the cases side by side: each writes a file of its own
        file = ::testing::TempDir() + "msxml_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(getpid()) + ".xml";
    }
    void TearDown() override {
        if (doc)
            doc->Release();
        // Cases that work through loadXML alone write no such file; remove then just fails and its
        // result is ignored.
        std::remove(file.c_str());
        // Comes after the Release above, since the document must be gone before COM is closed for
        // this thread.
        CoUninitialize();
    }
    // Writes the text to the case's own file, then loads that file or, when given, another source.
    // The text is written in both cases, so a refused source can't be blamed on bad XML. Only the
    // flag is returned; the HRESULT of load is not looked at.
    VARIANT_BOOL Load(const std::string& text, const std::string& source = "") {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before load opens it.
        std::ofstream(file) << text;
        VARIANT v = Text(source.empty() ? file.c_str() : source.c_str());
        // Starts as true so that a false result must have been written by load.
        VARIANT_BOOL ok = VARIANT_TRUE;
        doc->load(v, &ok);
        VariantClear(&v);
        return ok;
    }
    // Gives the number of matches, or -1 when the expression itself is refused. An expression that
    // is valid but matches nothing gives 0, so the two can be told apart.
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

// A plain TEST without the fixture: the names are looked up with no CoInitialize in this case. The
// versioned name is resolved first and its id is the yardstick for the other four.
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
    // The first two c elements take urn:a from the default namespace and the third is in urn:b, so
    // the query below finds 2 of the 3, and 1 once the type is asked for as well.
    ASSERT_EQ(Load("<r xmlns='urn:a'><c uri='x' type='MP4'/><c type='JPG'/><o:c xmlns:o='urn:b'/></r>"), VARIANT_TRUE);
    // XPath names without a prefix mean no namespace, so the default namespace needs a prefix to
    // be reachable. The prefix is the query's own and need not occur in the document; only the URI
    // has to match.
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
    // Items count from 0, so this is the JPG element, the one without a uri attribute. A missing
    // attribute is answered with S_FALSE and a null variant, not with an error code.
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
    // The same document object loads again after six refusals, so a failed load doesn't spoil it.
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
    // All rows go to one document, so a refused property must not keep the later rows from giving
    // their own answer.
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

namespace {

// The node hands out a string the caller owns, so it is copied to UTF-8 and freed here.
std::string Name(IXMLDOMNode* node) {
    BSTR name = nullptr;
    node->get_nodeName(&name);
    std::string out = com::BstrToUtf8(name);
    SysFreeString(name);
    return out;
}

// "name(children)" for elements and the document, "name=value" for the rest, in document order.
std::string Walk(IXMLDOMNode* node) {
    std::string out = Name(node);
    IXMLDOMNode* child = nullptr;
    VARIANT_BOOL has = VARIANT_FALSE;
    node->hasChildNodes(&has);
    // S_OK from get_firstChild means there is a child. hasChildNodes is asked separately so that
    // the two answers are checked against each other on each node.
    if (node->get_firstChild(&child) == S_OK) {
        EXPECT_EQ(has, VARIANT_TRUE) << out;
        out += "(";
        while (child) {
            out += Walk(child);
            // The next sibling is fetched before the child is released, as the child is needed to
            // find it. After the last child next stays null and ends the loop, so one sibling
            // reference is held at a time per level.
            IXMLDOMNode* next = nullptr;
            child->get_nextSibling(&next);
            child->Release();
            child = next;
            if (child)
                out += ",";
        }
        out += ")";
    } else if (out.empty() || out[0] == '#') {
        // Only leaves whose name starts with '#', such as text and comments, show a value. An
        // empty element or a processing instruction shows its bare name. So "<r>&lt;&#65;</r>"
        // walks to "#document(r(#text=<A))".
        EXPECT_EQ(has, VARIANT_FALSE) << out;
        VARIANT value;
        VariantInit(&value);
        node->get_nodeTypedValue(&value);
        out += "=" + com::BstrToUtf8(value.bstrVal);
        VariantClear(&value);
    }
    return out;
}

std::string WalkText(IXMLDOMDocument* doc, const std::string& text) {
    Bstr source(text.c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_EQ(doc->loadXML(source.value, &ok), S_OK) << text;
    void* made = nullptr;
    EXPECT_EQ(doc->QueryInterface(IID_IXMLDOMNode, &made), S_OK);
    auto* node = static_cast<IXMLDOMNode*>(made);
    std::string out = Walk(node);
    node->Release();
    return out;
}

TEST_F(MsxmlTest, WalksNodesKeepingWhiteSpaceAsPythonsDomDoes) {
    const std::string texts[] = {
        "<a x=\"1\">\n  <b>t&amp;u</b> <!-- note --><![CDATA[<raw>]]><?pi data?><c/>\n</a>",
        "<!-- first --><textblock>w <bold>x</bold></textblock>",
        "<r>&lt;&#65;</r>",
    };
    // The outside reader: minidom, with the same notation; its document node is "#document".
    const char* script =
        "import sys, xml.dom.minidom as m\n"
        "def w(n):\n"
        "  if n.childNodes:\n"
        "    return n.nodeName + '(' + ','.join(w(c) for c in n.childNodes) + ')'\n"
        "  if n.nodeName.startswith('#'): return n.nodeName + '=' + (n.nodeValue or '')\n"
        "  return n.nodeName\n"
        "for a in sys.argv[1:]: print(w(m.parseString(bytes.fromhex(a))).replace('\\n', '|'))\n";
    // Built on the case's own file name so that cases running side by side don't share a script.
    // TearDown removes only the XML file, so the script is removed below.
    const std::string scriptPath = file + ".py";
    std::ofstream(scriptPath) << script;
    std::string command = "/usr/bin/python3 " + scriptPath;
    for (const std::string& t : texts) {
        command += " ";
        // The texts hold quotes, spaces and line breaks that the shell would act on, so each byte
        // goes as two hex digits: "<a" becomes 3c61. The unsigned type keeps a byte above 127 from
        // being widened to a negative number.
        for (unsigned char c : t) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            command += hex;
        }
    }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    // The script prints one line per argument in the order given. It turns line breaks inside
    // values into '|' so that a walk stays on one line, and the same change is made to our walk
    // before comparing.
    for (const std::string& t : texts) {
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        std::string expected(line);
        // fgets keeps the line break that print added; the walk has none.
        expected.pop_back();
        std::string walked = WalkText(doc, t);
        std::replace(walked.begin(), walked.end(), '\n', '|');
        EXPECT_EQ(walked, expected) << t;
    }
    pclose(pipe);
    std::remove(scriptPath.c_str());

    // The declaration is a node of its own before the root, as the system's parser shows it.
    EXPECT_EQ(WalkText(doc, "<?xml version=\"1.0\"?>\n<r/>"), "#document(xml,r)");
    // Attributes by their exact name, through the element of a walked node.
    Bstr source("<r NavigateURL=\"u\"/>");
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(doc->loadXML(source.value, &ok), S_OK);
    void* made = nullptr;
    doc->QueryInterface(IID_IXMLDOMNode, &made);
    auto* document = static_cast<IXMLDOMNode*>(made);
    IXMLDOMNode* root = nullptr;
    ASSERT_EQ(document->get_firstChild(&root), S_OK);
    void* element = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IXMLDOMElement, &element), S_OK);
    VARIANT value;
    // Attribute names are case-sensitive in XML, so the lower-case spelling must miss.
    Bstr exact("NavigateURL"), lower("navigateurl");
    EXPECT_EQ(static_cast<IXMLDOMElement*>(element)->getAttribute(exact.value, &value), S_OK);
    VariantClear(&value);
    EXPECT_EQ(static_cast<IXMLDOMElement*>(element)->getAttribute(lower.value, &value), S_FALSE);
    static_cast<IXMLDOMElement*>(element)->Release();
    IXMLDOMNode* none = nullptr;
    EXPECT_EQ(root->get_firstChild(&none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    root->Release();
    document->Release();
}

TEST_F(MsxmlTest, ParseErrorsGiveTheReasonAndTheLineExpatFinds) {
    // The bold element is still open when textblock is closed on the third line. That line alone,
    // not the whole text, is expected as the source text.
    const std::string text = "<textblock>\nfine\n<bold>x</textblock>";
    Bstr source(text.c_str());
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->loadXML(source.value, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    IXMLDOMParseError* error = nullptr;
    ASSERT_EQ(doc->get_parseError(&error), S_OK);
    LONG code = 0, line = 0, position = 0;
    BSTR reason = nullptr, lineText = nullptr;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&position);
    error->get_reason(&reason);
    error->get_srcText(&lineText);
    EXPECT_NE(code, 0);
    EXPECT_GT(position, 0);
    EXPECT_FALSE(com::BstrToUtf8(reason).empty());
    EXPECT_EQ(com::BstrToUtf8(lineText), "<bold>x</textblock>");
    SysFreeString(reason);
    SysFreeString(lineText);
    error->Release();
    // Python's expat parses the same bytes and prints the line where it stops, so the expected
    // number comes from outside the code under test.
    FILE* pipe = popen("/usr/bin/python3 -c \"import xml.parsers.expat as e\n"
                       "p=e.ParserCreate()\ntry: p.Parse(b'<textblock>\\nfine\\n<bold>x</textblock>', True)\n"
                       "except e.ExpatError as x: print(x.lineno)\"",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char out[64] = {};
    ASSERT_NE(fgets(out, sizeof out, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(line, std::atol(out));

    // A load that succeeds leaves no reason behind.
    Bstr good("<r/>");
    ASSERT_EQ(doc->loadXML(good.value, &ok), S_OK);
    ASSERT_EQ(doc->get_parseError(&error), S_OK);
    // Line and code still hold the values of the failed load, so the zeros checked below must come
    // from these calls.
    error->get_line(&line);
    error->get_errorCode(&code);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(code, 0);
    error->Release();
}

} // namespace
