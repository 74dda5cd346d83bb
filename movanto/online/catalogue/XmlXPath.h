// Reading XML documents through the XML document object: the document's set-up for reading
// (synchronous, no validation, no outside resources, white space kept, XPath under the given
// namespaces) and the text of the one node an XPath expression selects.
#pragma once

#include "msxmldom.h"

#include <afx.h>

// Sets the document up for reading; with namespaces ("xmlns:p='uri' ..."), selections run in
// XPath under them. A document that is not an IXMLDOMDocument2 is left as it is. Throws a
// CWinApiErrException* (the failing call's result, "MSXML error") when a property cannot be set,
// E_POINTER for a null document.
void PrepareXmlDocument(IXMLDOMDocument* document, const char* namespaces);

// The text of the first node the expression selects below the node (its typed value as text);
// the default text when it selects none, does not compile or has no value. Raises _com_error
// when a value cannot be turned into text.
CString GetXPathText(IXMLDOMNode* node, const char* expression, const char* defaultText);
