/*
 * Turns the body of a request into a tree of XmlElement with its namespaces resolved, and refuses
 * what is malformed or out of order. ParseBody checks the content type, Parse runs the parser and
 * adds checks that it does not make, and Convert copies the nodes into elements that own their
 * strings. A caller then walks the children with CXmlSequence, from first to last, and reads
 * values with Number and OneOf.
 */
#include "rig/scanner/XmlElement.h"

#include "rig/scanner/Refusal.h"

#include <boost/property_tree/detail/rapidxml.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

namespace Rig {

namespace {

namespace rapidxml = boost::property_tree::detail::rapidxml;

// From the declaring attribute's name ("xmlns", "xmlns:p") to the URI.
using Namespaces = std::map<std::string, std::string>;

void CheckPrefix(const std::string& name, const Namespaces& namespaces)
{
    // Without a colon, find gives npos and the prefix is the whole name, which passes. "p:Width"
    // needs "xmlns:p" in the map.
    const std::string prefix = name.substr(0, name.find(':'));
    if (prefix != name && prefix != "xmlns" && prefix != "xml" && !namespaces.contains("xmlns:" + prefix))
        throw CRefusal("the prefix of " + name + " is not declared");
}

// The parser knows nothing of namespaces, and lets an attribute come twice.
void ReadAttributes(const rapidxml::xml_node<>& node, Namespaces& namespaces)
{
    std::set<std::string> names;
    for (const auto* attribute = node.first_attribute(); attribute; attribute = attribute->next_attribute()) {
        if (!names.insert(attribute->name()).second)
            throw CRefusal(std::string("a second attribute ") + attribute->name());
        namespaces[attribute->name()] = attribute->value();
    }
    // Checked only after the loop, because an attribute may use a prefix that a later one in the
    // same tag declares.
    for (const std::string& name : names)
        CheckPrefix(name, namespaces);
}

// The parser takes for text an ampersand that starts no reference.
void CheckReferences(std::string_view text)
{
    // This scans the raw document, CDATA and comments included. "A &amp; B" passes, "A & B" and
    // "&copy;" do not.
    constexpr std::string_view kReferences[] = {"&#", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        if (std::ranges::none_of(kReferences,
                                 [&](std::string_view known) { return text.substr(at).starts_with(known); }))
            throw CRefusal("the document holds a bare ampersand");
    }
}

// Takes the map by value: what an element declares reaches its descendants, but not its siblings.
XmlElement Convert(const rapidxml::xml_node<>& node, Namespaces namespaces)
{
    const std::string name = node.name();
    // Comes before the check of the element's own name, whose prefix may be declared in its own
    // attributes.
    ReadAttributes(node, namespaces);
    CheckPrefix(name, namespaces);

    const std::size_t colon = name.find(':');
    const bool prefixed = colon != std::string::npos;
    // Without a default namespace, the lookup of "xmlns" yields an empty URI.
    XmlElement element{namespaces[prefixed ? "xmlns:" + name.substr(0, colon) : "xmlns"],
                       prefixed ? name.substr(colon + 1) : name,
                       node.value(),
                       {}};
    for (const auto* child = node.first_node(); child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            element.children.push_back(Convert(*child, namespaces));
    }
    if (!element.text.empty() && !element.children.empty())
        throw CRefusal(element.name + " mixes text and elements");
    return element;
}

XmlElement Parse(std::string text)
{
    // The parser stops at a zero byte, and would silently ignore whatever follows it.
    if (text.find('\0') != std::string::npos)
        throw CRefusal("the document holds a zero byte");
    CheckReferences(text);
    const auto document = std::make_unique<rapidxml::xml_document<>>();
    try {
        // Parsing writes into `text`, and the nodes point into it, so it must live until Convert
        // has copied them. Trimming turns " 300 " into "300", which Number can read.
        document->parse<rapidxml::parse_validate_closing_tags | rapidxml::parse_trim_whitespace>(text.data());
    } catch (const rapidxml::parse_error& error) {
        throw CRefusal(std::string("the document is not well formed: ") + error.what());
    }
    // With these flags, comments and the XML declaration make no nodes, so they do not count as a
    // second root.
    const auto* root = document->first_node();
    if (!root || root->next_sibling())
        throw CRefusal("the document must have one root");
    return Convert(*root, {});
}

} // namespace

unsigned XmlElement::Number() const
{
    unsigned number = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The number must fill the whole text: "300" passes, while "", "-1", "300dpi" and "4294967296"
    // are refused, the last because it overflows 32 bits.
    if (error != std::errc{} || stop != end)
        throw CRefusal(name + " is no number: " + text);
    return number;
}

const std::string& XmlElement::OneOf(std::initializer_list<std::string_view> choices) const
{
    if (std::ranges::find(choices, text) == choices.end())
        throw CRefusal(name + " cannot be " + text);
    return text;
}

XmlElement ParseBody(const ScannerRequest& request, std::string_view namespaceUri, std::string_view rootName)
{
    const auto type = request.headers.find("content-type");
    // A prefix is enough, so that a charset may follow the type.
    if (type == request.headers.end() || !type->second.starts_with("text/xml"))
        throw CRefusal("the body is not text/xml");
    XmlElement root = Parse(request.body);
    if (root.namespaceUri != namespaceUri || root.name != rootName)
        throw CRefusal("unexpected root {" + root.namespaceUri + '}' + root.name);
    return root;
}

const XmlElement* CXmlSequence::Optional(std::string_view name, std::string_view namespaceUri)
{
    if (m_next == m_parent.children.size())
        return nullptr;
    const XmlElement& child = m_parent.children[m_next];
    // A mismatch leaves m_next alone, so the same child is offered to the next call. With children
    // A and C, asking for A, B and C in turn gives A, null and C.
    if (child.name != name || child.namespaceUri != (namespaceUri.empty() ? m_parent.namespaceUri : namespaceUri))
        return nullptr;
    ++m_next;
    return &child;
}

const XmlElement& CXmlSequence::Required(std::string_view name, std::string_view namespaceUri)
{
    const XmlElement* child = Optional(name, namespaceUri);
    if (!child)
        throw CRefusal(m_parent.name + " lacks " + std::string(name) + " in its place");
    return *child;
}

void CXmlSequence::ExpectEnd() const
{
    // Call this last; otherwise children after the last one taken go unnoticed.
    if (m_next != m_parent.children.size())
        throw CRefusal(m_parent.name + " has an unexpected " + m_parent.children[m_next].name);
}

} // namespace Rig
