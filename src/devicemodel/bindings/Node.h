#pragma once

#include "devicemodel/bindings/Namespaces.h"
#include "winapi/Com.h"

#include <string>
#include <vector>

struct IXMLDOMNode;

namespace XVXml {

// A counted reference to one node of an MSXML tree, or to none. Copies refer to the same node.
// A tree is used by one thread at a time. Failures raise CXmlException.
class CNode {
public:
    CNode();
    explicit CNode(XVWinApi::ComPtr<IXMLDOMNode> node);
    CNode(const CNode& other);
    CNode& operator=(const CNode& other);
    ~CNode();

    explicit operator bool() const { return m_node.get() != nullptr; }

    // No node has no children, so a path of elements can be followed to its end and tested once.
    CNode FindChild(const NamespaceRecord& space, const wchar_t* name) const;
    std::vector<CNode> FindChildren(const NamespaceRecord& space, const wchar_t* name) const;
    // Children of every kind, without the white space that only lays out the document.
    std::vector<CNode> GetChildNodes() const;

    // Everything below fails with E_POINTER on no node.
    IXMLDOMNode& Dom() const;
    bool IsElement() const;
    std::wstring GetLocalName() const;
    std::wstring GetNamespaceUri() const;
    CNode AppendChild(const NamespaceRecord& space, const wchar_t* name) const;
    // Without leading and trailing white space.
    std::wstring GetText() const;
    void SetText(const std::wstring& text) const;

private:
    CNode FirstChild() const;
    CNode NextSibling() const;
    bool IsNamed(const NamespaceRecord& space, const wchar_t* name) const;

    XVWinApi::ComPtr<IXMLDOMNode> m_node;
};

} // namespace XVXml
