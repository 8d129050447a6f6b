#pragma once

#include "devicemodel/bindings/XmlException.h"
#include "winapi/Com.h"

#include <msxml2.h>

#include <string>
#include <string_view>

// For the bindings' own source files: calls of MSXML whose failures raise CXmlException.
namespace XVXml {

inline void Check(HRESULT result)
{
    if (FAILED(result))
        throw CXmlException(result, "An MSXML call failed.");
}

template <class Interface>
XVWinApi::ComPtr<Interface> As(IUnknown& object)
{
    XVWinApi::ComPtr<Interface> other;
    Check(object.QueryInterface(__uuidof(Interface), other.put_void()));
    return other;
}

std::wstring ReadProperty(IXMLDOMNode& node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*getter)(BSTR*));
DOMNodeType TypeOf(IXMLDOMNode& node);
void Assign(XVWinApi::CVariant& variant, std::wstring_view text);

// The document that the node belongs to, or is.
XVWinApi::ComPtr<IXMLDOMDocument> DocumentOf(IXMLDOMNode& node);

// An element or an attribute for the document of `relative`, not yet part of its tree.
XVWinApi::ComPtr<IXMLDOMNode> CreateNode(IXMLDOMNode& relative, DOMNodeType type, std::wstring_view qualifiedName,
                                         std::wstring_view namespaceUri);

} // namespace XVXml
