/*
 * Wraps the MSXML calls behind CNode: node properties come back as strings, and new nodes are made
 * by the document that owns a given node. Failed results become CXmlException through Check, which
 * lets S_FALSE pass.
 */
#include "devicemodel/bindings/Msxml.h"

namespace XVXml {

using XVWinApi::ComPtr;
using XVWinApi::MakeBstr;

std::wstring ReadProperty(IXMLDOMNode& node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*getter)(BSTR*))
{
    XVWinApi::UniqueBstr text;
    Check((node.*getter)(text.put()));
    return XVWinApi::FromBstr(text.get());
}

DOMNodeType TypeOf(IXMLDOMNode& node)
{
    DOMNodeType type = NODE_INVALID;
    Check(node.get_nodeType(&type));
    return type;
}

// Overwrites the variant without clearing it, so pass one that owns nothing; release() hands it
// the string.
void Assign(XVWinApi::CVariant& variant, std::wstring_view text)
{
    variant.bstrVal = MakeBstr(text).release();
    variant.vt = VT_BSTR;
}

ComPtr<IXMLDOMDocument> DocumentOf(IXMLDOMNode& node)
{
    // A document has no owner document, so it must answer for itself.
    if (TypeOf(node) == NODE_DOCUMENT)
        return As<IXMLDOMDocument>(node, kDocumentId);

    ComPtr<IXMLDOMDocument> document;
    Check(node.get_ownerDocument(document.put()));
    return document;
}

ComPtr<IXMLDOMNode> CreateNode(IXMLDOMNode& relative, DOMNodeType type, std::wstring_view qualifiedName,
                               std::wstring_view namespaceUri)
{
    XVWinApi::CVariant kind;
    kind.vt = VT_I4;
    kind.lVal = type;

    ComPtr<IXMLDOMNode> node;
    Check(DocumentOf(relative)->createNode(kind, MakeBstr(qualifiedName).get(), MakeBstr(namespaceUri).get(),
                                           node.put()));
    return node;
}

} // namespace XVXml
