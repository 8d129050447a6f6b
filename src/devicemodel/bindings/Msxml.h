#pragma once

#include "devicemodel/bindings/XmlException.h"
#include "winapi/Com.h"

#include <msxml2.h>

#include <string>
#include <string_view>

// For the bindings' own source files: calls of MSXML whose failures raise CXmlException.
namespace XVXml {

// The tool chain's headers and libraries lack these ids, which differ in their first field only.
constexpr IID DomInterfaceId(unsigned long first)
{
    return {first, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
}
inline constexpr IID kDocumentId = DomInterfaceId(0x2933BF81);
inline constexpr IID kAttributeId = DomInterfaceId(0x2933BF85);
inline constexpr IID kElementId = DomInterfaceId(0x2933BF86);
inline constexpr IID kDocument2Id = DomInterfaceId(0x2933BF95);

inline void Check(HRESULT result)
{
    if (FAILED(result))
        throw CXmlException(result, "An MSXML call failed.");
}

template <class Interface>
XVWinApi::ComPtr<Interface> As(IUnknown& object, REFIID id)
{
    XVWinApi::ComPtr<Interface> other;
    Check(object.QueryInterface(id, other.put_void()));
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
