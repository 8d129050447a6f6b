/*
 * Walks and edits an MSXML tree through counted node references. The searches step from FirstChild
 * through NextSibling and test each child with IsNamed, so they see direct children only and cost
 * several COM calls per child. A CNode without a node ends those loops; elsewhere Dom turns it
 * into an exception.
 */
#include "devicemodel/bindings/Node.h"

#include "devicemodel/bindings/Msxml.h"

namespace XVXml {

using XVWinApi::ComPtr;

namespace {

constexpr wchar_t kWhiteSpace[] = L" \t\r\n";

} // namespace

// Defined here because the header only forward-declares IXMLDOMNode, whose full type the pointer
// needs to count references.
CNode::CNode() = default;
CNode::CNode(ComPtr<IXMLDOMNode> node) : m_node(std::move(node)) {}
CNode::CNode(const CNode& other) = default;
CNode& CNode::operator=(const CNode& other) = default;
CNode::~CNode() = default;

CNode CNode::FindChild(const NamespaceRecord& space, const wchar_t* name) const
{
    CNode child = FirstChild();
    while (child && !child.IsNamed(space, name))
        child = child.NextSibling();
    return child;
}

std::vector<CNode> CNode::FindChildren(const NamespaceRecord& space, const wchar_t* name) const
{
    std::vector<CNode> children;
    for (CNode child = FirstChild(); child; child = child.NextSibling()) {
        if (child.IsNamed(space, name))
            children.push_back(child);
    }
    return children;
}

std::vector<CNode> CNode::GetChildNodes() const
{
    std::vector<CNode> children;
    for (CNode child = FirstChild(); child; child = child.NextSibling()) {
        // Only blank text nodes are dropped; comments and blank CDATA sections stay.
        if (TypeOf(child.Dom()) != NODE_TEXT || !child.GetText().empty())
            children.push_back(child);
    }
    return children;
}

IXMLDOMNode& CNode::Dom() const
{
    if (!m_node)
        throw CXmlException(E_POINTER, "The element is not in the document.");
    return *m_node;
}

bool CNode::IsElement() const
{
    return TypeOf(Dom()) == NODE_ELEMENT;
}

std::wstring CNode::GetLocalName() const
{
    return ReadProperty(Dom(), &IXMLDOMNode::get_baseName);
}

std::wstring CNode::GetNamespaceUri() const
{
    return ReadProperty(Dom(), &IXMLDOMNode::get_namespaceURI);
}

CNode CNode::AppendChild(const NamespaceRecord& space, const wchar_t* name) const
{
    // The prefix is part of the qualified name: kScan and Format give scan:Format.
    const auto element = CreateNode(Dom(), NODE_ELEMENT, std::wstring(space.prefix) + L':' + name, space.uri);
    ComPtr<IXMLDOMNode> appended;
    Check(Dom().appendChild(element.get(), appended.put()));
    return CNode(appended);
}

std::wstring CNode::GetText() const
{
    std::wstring text = ReadProperty(Dom(), &IXMLDOMNode::get_text);
    // If all is white space, npos + 1 wraps to 0 and the erase empties the text.
    text.erase(text.find_last_not_of(kWhiteSpace) + 1);
    return text.erase(0, text.find_first_not_of(kWhiteSpace));
}

void CNode::SetText(const std::wstring& text) const
{
    Check(Dom().put_text(XVWinApi::MakeBstr(text).get()));
}

CNode CNode::FirstChild() const
{
    ComPtr<IXMLDOMNode> child;
    if (m_node)
        Check(m_node->get_firstChild(child.put()));
    return CNode(std::move(child));
}

CNode CNode::NextSibling() const
{
    ComPtr<IXMLDOMNode> sibling;
    // After the last sibling MSXML gives S_FALSE and a null pointer, which Check lets through.
    Check(Dom().get_nextSibling(sibling.put()));
    return CNode(std::move(sibling));
}

bool CNode::IsNamed(const NamespaceRecord& space, const wchar_t* name) const
{
    // The type test comes first, so text and comments are rejected before their names are read.
    return IsElement() && GetLocalName() == name && GetNamespaceUri() == space.uri;
}

} // namespace XVXml
